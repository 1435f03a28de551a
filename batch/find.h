// Find: the file entries of the chosen areas that hold a text or whose names
// match a pattern, one line each, as grep prints what it finds.
#pragma once

struct BatchRun;

// Find's exit codes: something was found, nothing was, the run failed (no
// text to look for, no SYSFILE.DAT).
constexpr int FindFoundExit = 0, FindNothingExit = 1, FindFailedExit = 2;

// Looks for the run's find text in every area the options take; the exit code.
int runFind(BatchRun& run);
