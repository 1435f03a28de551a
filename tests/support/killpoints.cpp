#include "tests/support/killpoints.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int NoTracing = 99;

// Whether the child ran to its end; otherwise it was killed as it entered
// system call number `point`.
enum class Run { Killed, Finished, NotTraced };

Run runUntilCall(const std::function<void()>& work, int point) {
    pid_t child = ::fork();
    if (child < 0) return Run::NotTraced;
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(NoTracing);
        ::raise(SIGSTOP);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return Run::NotTraced;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int callStops = 0;   // entries and exits alternate
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        signal = 0;
        if (::waitpid(child, &status, 0) != child) return Run::NotTraced;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return Run::Finished;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);   // the child's own signal goes on to it
            continue;
        }
        if (++callStops == 2 * point - 1) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return Run::Killed;
        }
    }
}

}  // namespace

int killAtEverySystemCall(const std::function<void()>& prepare, const std::function<void()>& work,
                          const std::function<void(int point)>& check) {
    for (int point = 1;; ++point) {
        prepare();
        switch (runUntilCall(work, point)) {
        case Run::NotTraced: return -1;
        case Run::Finished: return point - 1;
        case Run::Killed: check(point); break;
        }
    }
}
