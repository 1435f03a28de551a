// Check: what the file areas hold that a sysop should look at. It reads the
// lists and the download directories and writes nothing but its report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AreaRecord;
struct BatchRun;

// Check's exit code when the run itself failed (no SYSFILE.DAT, an OutFile
// that cannot be written); 1 says that something was found, 0 nothing.
constexpr int CheckFailedExit = 2;

// What the areas hold, gathered area by area for the findings over all
// areas, and what was found.
struct CheckFindings {
    int findings = 0;
};

// Before the walk: the report is kept when an OutFile was given.
void startCheck(BatchRun& run);
// The area's findings, after its line up to the count column.
void checkArea(BatchRun& run, const AreaRecord& area);
// After the walk: the findings over all areas, the report file; the exit code.
int finishCheck(BatchRun& run);
