// Killing a piece of work at every point where it calls the system: what it
// leaves on disk must hold at each of them, as after a crash or a power cut
// at that moment.
#pragma once
#include <functional>

// Runs `work` in a child process once for each of its system calls: the
// child is killed as it enters call 1, then (in a fresh child, after
// `prepare` has set the disk up again) call 2, and so on, until a child runs
// `work` to its end. After each kill `check` is called with the number of
// the call. Returns the number of kill points, or -1 when processes cannot be
// traced here (the caller then skips).
int killAtEverySystemCall(const std::function<void()>& prepare, const std::function<void()>& work,
                          const std::function<void(int point)>& check);
