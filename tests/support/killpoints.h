// Killing a piece of work at every point where it calls the system: what it
// leaves on disk must hold at each of them, as after a crash or a power cut
// at that moment.
#pragma once
#include <functional>

// Runs `work` in a child process once for each of its system calls that may
// change the disk (writes, renames, opens, closes, syncs...; between two of
// them the disk cannot change): the child is killed as it enters the first,
// then (in a fresh child, after `prepare` has set the disk up again) the
// second, and so on, until a child runs `work` to its end. After each kill
// `check` is called with the number of the call. Returns the number of kill points, or -1 when processes cannot be
// traced here (the caller then skips).
int killAtEverySystemCall(const std::function<void()>& prepare, const std::function<void()>& work,
                          const std::function<void(int point)>& check);
