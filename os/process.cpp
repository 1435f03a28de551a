#include "os/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/console.h"
#include "os/paths.h"

std::string shellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char ch : text) {
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    quoted += '\'';
    return quoted;
}

std::string commandPath(std::string_view dosPath) { return shellQuote(hostPath(dosPath)); }

void runCommand(const std::string& commandLine) {
    std::fflush(stdout);
    suspendConsole();
    pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0) {
        int status;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    resumeConsole();
}
