/*
 * Runs commands through the system shell, with or without catching their output, and reduces both
 * kinds of wait status to one exit code.
 */
#include "tests/support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace {

// -1 is the error return of system and pclose, not a status to decode.
int exitCodeOf(int status) { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

int shell(const std::string& command) { return exitCodeOf(std::system(command.c_str())); }

int runShell(const std::string& command, std::string* output) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    // Closed only after reading to the end, so the command can write everything.
    int status = ::pclose(pipe);
    if (output) *output = text;
    return exitCodeOf(status);
}

std::string shellOutput(const std::string& command) {
    std::string text;
    runShell(command, &text);
    return text;
}

std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // A final LF adds no empty line: "a\n\nb\n" gives "a", "" and "b".
        start = end + 1;
    }
    return lines;
}
