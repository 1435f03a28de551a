/*
 * Runs a test's work in a forked child that first gives up root, and carries the child's screen
 * back over a pipe. The child sends its rows as one run of bytes and tells by its exit code
 * whether they went out; the parent reads them, checks code and length, and cuts them into rows
 * again.
 */
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console.h"

namespace {

constexpr uid_t Nobody = 65534;

void dropPrivileges() {
    if (::geteuid() != 0) return;
    // The groups and the group id go first: after setuid the process is no longer root and may
    // change neither.
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(3);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool runUnprivileged(const std::function<void()>& work, std::vector<std::string>& screen) {
    screen.clear();
    int channel[2];
    if (::pipe(channel) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(channel[0]);
        dropPrivileges();
        try {
            work();
        } catch (...) {
            // The key script ran out: the screen shows where the work stood.
        }
        std::string rows;
        for (int row = 1; row <= ScreenRows; ++row) rows += screenRow(row);
        ::_exit(writeAll(channel[1], rows) ? 0 : 4);
    }
    ::close(channel[1]);
    // Reading comes before waitpid, so a child that fills the pipe is not left blocked while the
    // parent waits for it.
    std::string rows;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) rows.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    if (rows.size() != static_cast<std::size_t>(ScreenRows * ScreenColumns)) return false;
    for (int row = 0; row < ScreenRows; ++row) screen.push_back(rows.substr(static_cast<std::size_t>(row) * ScreenColumns, ScreenColumns));
    return true;
}
