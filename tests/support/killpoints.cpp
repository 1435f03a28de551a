#include "tests/support/killpoints.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

namespace {

constexpr int NoTracing = 99;

// The system calls that can change what lies on disk (or what a later call
// writes there). Between two of them the disk stays as it is, so a kill at
// any other call leaves what a kill at the next one of these leaves: only
// these are kill points, which keeps the runs few where a process makes
// many calls of its own (the sanitizers' memory mappings, reads, stats).
bool mayChangeTheDisk(long call) {
    for (long changing : {
#ifdef SYS_open
             long{SYS_open}, long{SYS_creat}, long{SYS_rename}, long{SYS_unlink}, long{SYS_link},
             long{SYS_symlink}, long{SYS_mkdir}, long{SYS_rmdir}, long{SYS_chmod},
#endif
             long{SYS_openat}, long{SYS_write}, long{SYS_pwrite64}, long{SYS_writev}, long{SYS_pwritev},
             long{SYS_close}, long{SYS_renameat}, long{SYS_renameat2}, long{SYS_unlinkat}, long{SYS_linkat},
             long{SYS_symlinkat}, long{SYS_mkdirat}, long{SYS_ftruncate}, long{SYS_truncate},
             long{SYS_fsync}, long{SYS_fdatasync}, long{SYS_sync}, long{SYS_syncfs}, long{SYS_fchmod},
             long{SYS_fchmodat}, long{SYS_utimensat}, long{SYS_copy_file_range}, long{SYS_sendfile},
             long{SYS_fallocate}, long{SYS_dup2}, long{SYS_dup3}, long{SYS_execve}, long{SYS_clone},
             long{SYS_fork}, long{SYS_vfork}, long{SYS_clone3}}) {
        if (call == changing) return true;
    }
    return false;
}

// Whether the child, stopped at the entry of a system call, is about to make
// one that may change the disk. When the kernel cannot say, every call counts.
bool enteringAChangingCall(pid_t child) {
    __ptrace_syscall_info info{};
    long size = ::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info);
    if (size <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY) return true;
    return mayChangeTheDisk(static_cast<long>(info.entry.nr));
}

// Whether the child ran to its end; otherwise it was killed as it entered
// the `point`th system call that may change the disk.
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
    bool entering = false;   // entries and exits alternate
    int changingCalls = 0;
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
        entering = !entering;
        if (entering && enteringAChangingCall(child) && ++changingCalls == point) {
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
