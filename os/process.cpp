#include "os/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

bool linkIntoDirectory(const std::string& directory, const std::string& name, std::string_view dosPath) {
    std::string path = hostPath(dosPath);
    if (path.empty() || path[0] != '/') {
        char current[4096];
        if (!::getcwd(current, sizeof current)) return false;
        path = std::string(current) + "/" + path;
    }
    return ::symlink(path.c_str(), (directory + "/" + name).c_str()) == 0;
}

namespace {

// Runs the command in a child on the sysop's terminal and waits for it.
void runOnTerminal(const std::string& commandLine) {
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
        ::signal(SIGXFSZ, SIG_DFL);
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

// The child of a captured run, between fork and exec: only calls that are
// safe after a fork. It leaves the sysop's session (and so the terminal),
// reads nothing, writes into `output`, and keeps no other descriptor.
[[noreturn]] void execCaptured(const char* workDirectory, const char* commandLine, int output,
                               std::uint64_t fileSizeLimit) {
    ::setsid();
    if (fileSizeLimit > 0) {
        struct rlimit limit {fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int number : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGXFSZ}) ::sigaction(number, &standard, nullptr);
    ::sigprocmask(SIG_SETMASK, &standard.sa_mask, nullptr);
    int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(output, STDERR_FILENO) < 0 || ::chdir(workDirectory) != 0)
        ::_exit(127);
    if (::close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execl("/bin/sh", "sh", "-c", commandLine, static_cast<char*>(nullptr));
    ::_exit(127);
}

// Keeps the last CapturedOutputLimit bytes of what arrives.
void keepEndOf(std::string& kept, const char* bytes, std::size_t count) {
    kept.append(bytes, count);
    if (kept.size() > 2 * CapturedOutputLimit) kept.erase(0, kept.size() - CapturedOutputLimit);
}

// Whether the child has ended, without reaping it: while it is not reaped its
// process id, the id of its process group too, cannot be given to another.
bool hasEnded(pid_t child, bool wait) {
    siginfo_t info{};
    int options = WEXITED | WNOWAIT | (wait ? 0 : WNOHANG);
    while (::waitid(P_PID, static_cast<id_t>(child), &info, options) != 0)
        if (errno != EINTR) return true;   // no such child: nothing to wait for
    return info.si_pid == child;
}

// Reads the child's output until it ends; reading all along, the child never
// waits on a full pipe. A program it started may hold the pipe open after it
// ended: the end of the child, seen between reads, ends the reading too.
void collectOutput(pid_t child, int output, std::string& kept) {
    char buffer[4096];
    for (;;) {
        pollfd ready{output, POLLIN, 0};
        int events = ::poll(&ready, 1, 100);
        if (events < 0 && errno != EINTR) break;
        if (events > 0) {
            ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got > 0) {
                keepEndOf(kept, buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0 || errno != EINTR) break;   // the end: no writer is left
        } else if (events == 0 && hasEnded(child, false)) {
            break;
        }
    }
}

// What is still in the pipe after every writer has gone, without waiting.
void drainOutput(int output, std::string& kept) {
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(output, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) keepEndOf(kept, buffer, static_cast<std::size_t>(got));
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

void runCommand(const std::string& commandLine) { runOnTerminal(commandLine); }

CapturedRun runCapturedCommand(const std::string& workDirectory, const std::string& commandLine,
                               std::uint64_t fileSizeLimit) {
    CapturedRun run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
    pid_t child = ::fork();
    if (child == 0) execCaptured(workDirectory.c_str(), commandLine.c_str(), pipeEnds[1], fileSizeLimit);
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return run;
    }
    collectOutput(child, pipeEnds[0], run.output);
    hasEnded(child, true);
    ::kill(-child, SIGKILL);   // what it left running in its session
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    drainOutput(pipeEnds[0], run.output);
    ::close(pipeEnds[0]);
    if (run.output.size() > CapturedOutputLimit) run.output.erase(0, run.output.size() - CapturedOutputLimit);
    if (reaped != child) return run;   // its end is unknown: never a success
    run.exited = WIFEXITED(status);
    if (run.exited) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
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

bool privateDirectoryHasRoom(const std::string& directory) {
    struct statvfs room;
    if (::statvfs(directory.c_str(), &room) != 0) return false;
    // The blocks kept for the superuser are room for the superuser only.
    return ::geteuid() == 0 ? room.f_bfree > 0 : room.f_bavail > 0;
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
        if (sameNameIgnoringCase(found, name)) candidates.emplace_back(found);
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
