// Find: the file entries of the chosen areas that hold a text or whose names
// match a pattern, one line each, as grep prints what it finds.
#pragma once

struct BatchRun;

// Find's exit codes: something was found, nothing was, the run failed (no
// text to look for, no SYSFILE.DAT).
constexpr int FindFoundExit = 0, FindNothingExit = 1, FindFailedExit = 2;

struct AreaRecord;

// What a run found over all areas.
struct FindTotals {
    int files = 0;
    int areas = 0;   // areas with a match
};

// Before the walk: false (and the failure told) when there is no text.
bool startFind(BatchRun& run);
// The area's matches, one line each; nothing is printed for an area without.
void findInArea(BatchRun& run, const AreaRecord& area);
// After the walk: the totals; the exit code.
int finishFind(BatchRun& run);
