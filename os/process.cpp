#include "os/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

std::string absoluteCommandPath(std::string_view dosPath) {
    std::string path = hostPath(dosPath);
    if (path.empty() || path[0] != '/') {
        char current[4096];
        if (::getcwd(current, sizeof current)) path = std::string(current) + "/" + path;
    }
    return shellQuote(path);
}

namespace {

// Runs the command in a child and waits for it. workDirectory and emptyInput
// change only the child: a directory that cannot be entered runs nothing.
void runShell(const std::string& commandLine, const char* workDirectory, bool emptyInput) {
    std::fflush(stdout);
    suspendConsole();
    // Ctrl-C and Ctrl-\ while the outside program runs reach the whole
    // process group: they end that program, never this one (whose list may
    // hold unsaved changes). The child gets the default actions back.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction savedInterrupt, savedQuit;
    ::sigaction(SIGINT, &ignore, &savedInterrupt);
    ::sigaction(SIGQUIT, &ignore, &savedQuit);
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        if (workDirectory && ::chdir(workDirectory) != 0) ::_exit(127);
        if (emptyInput) {
            int nothing = ::open("/dev/null", O_RDONLY);
            if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0) ::_exit(127);
            if (nothing != STDIN_FILENO) ::close(nothing);
        }
        ::execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0) {
        int status;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::sigaction(SIGINT, &savedInterrupt, nullptr);
    ::sigaction(SIGQUIT, &savedQuit, nullptr);
    resumeConsole();
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Empties the directory open as directoryFd (and closes it): entries are
// unlinked, directories emptied first, links never followed.
void removeEntriesOf(int directoryFd) {
    DIR* dir = ::fdopendir(directoryFd);
    if (!dir) {
        ::close(directoryFd);
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    int fd = ::dirfd(dir);
    for (const std::string& name : names) {
        struct stat info;
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // An archive may have made a directory that even its owner may not write.
            ::fchmodat(fd, name.c_str(), S_IRWXU, 0);
            int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) removeEntriesOf(inner);
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

// Private directories are named "morvanti-<process id>-" and six letters or
// digits (mkdtemp's), so that a later run knows whose they were.
constexpr std::string_view PrivatePrefix = "morvanti-";

bool isAsciiDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isAsciiLetterOrDigit(char ch) { return isAsciiDigit(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// The process id in the name of a private directory, or 0 when the name is
// not exactly one of this program's.
pid_t processOfPrivateName(std::string_view name) {
    if (name.substr(0, PrivatePrefix.size()) != PrivatePrefix) return 0;
    name.remove_prefix(PrivatePrefix.size());
    std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || name[0] == '0') return 0;
    pid_t process = 0;
    for (char ch : name.substr(0, dash)) {
        if (!isAsciiDigit(ch)) return 0;
        process = process * 10 + (ch - '0');
    }
    std::string_view unique = name.substr(dash + 1);
    if (unique.size() != 6 || !std::all_of(unique.begin(), unique.end(), isAsciiLetterOrDigit)) return 0;
    return process;
}

// Removes the private directories in `base` that runs which are gone left
// behind (a crash, a kill): this user's own directories of the program's
// name whose process no longer exists. Links are never followed.
void removeLeftPrivateDirectories(const std::string& base) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        pid_t process = processOfPrivateName(entry->d_name);
        if (process > 0 && ::kill(process, 0) != 0 && errno == ESRCH) names.emplace_back(entry->d_name);
    }
    int baseFd = ::dirfd(dir);
    for (const std::string& name : names) {
        int fd = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        removeEntriesOf(fd);
        ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(dir);
}

}  // namespace

void runCommand(const std::string& commandLine) { runShell(commandLine, nullptr, false); }

void runCommandWithoutInput(const std::string& workDirectory, const std::string& commandLine) {
    runShell(commandLine, workDirectory.c_str(), true);
}

std::string makePrivateDirectory() {
    const char* configured = std::getenv("TMPDIR");
    std::string base = configured && *configured ? configured : "/tmp";
    static std::string swept;   // the directory for temporary files swept in this run
    if (base != swept) {
        removeLeftPrivateDirectories(base);
        swept = base;
    }
    std::string pattern = base;
    if (pattern.back() != '/') pattern += '/';
    pattern += PrivatePrefix;
    pattern += std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return "";   // mkdtemp makes it with mode 0700
    return pattern;
}

void removePrivateDirectory(const std::string& directory) {
    if (directory.empty()) return;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) removeEntriesOf(fd);
    ::rmdir(directory.c_str());
}

PrivateFile readPrivateFile(const std::string& directory, std::string_view name, std::size_t limit,
                            std::string& bytes, bool& more) {
    bytes.clear();
    more = false;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return PrivateFile::Missing;
    std::vector<std::string> candidates;   // the exact spelling first, then byte order
    while (dirent* entry = ::readdir(dir)) {
        std::string_view found = entry->d_name;
        if (sameIgnoringCase(found, name)) candidates.emplace_back(found);
    }
    ::closedir(dir);
    std::sort(candidates.begin(), candidates.end(), [&](const std::string& a, const std::string& b) {
        if ((a == name) != (b == name)) return a == name;
        return a < b;
    });
    if (candidates.empty()) return PrivateFile::Missing;

    for (const std::string& candidate : candidates) {
        std::string path = directory + "/" + candidate;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            continue;
        }
        bytes.resize(limit + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        more = got > limit;
        bytes.resize(got > limit ? limit : got);
        return PrivateFile::Read;
    }
    return PrivateFile::NotRegular;
}
