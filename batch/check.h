// Check: what the file areas hold that a sysop should look at. It reads the
// lists and the download directories and writes nothing but its report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "os/files.h"

struct AreaRecord;
struct BatchRun;

// Check's exit code when the run itself failed (no SYSFILE.DAT, an OutFile
// that cannot be written); 1 says that something was found, 0 nothing.
constexpr int CheckFailedExit = 2;

// A taken area, as the findings over all areas name it and reach its files.
struct CheckedArea {
    int16_t number = 0;
    std::string downloadPath;   // as SYSFILE.DAT gives it
    FileIdentity directory{};   // of the download directory, when it was found
    bool directoryFound = false;
};

// A file of a download directory, for the comparison of contents: its name
// as on disk, its area (an index into CheckFindings::areas) and its size.
// Some 400,000 of them are kept at once: a name is an offset into the
// names that all of them share.
struct CheckedFile {
    uint32_t nameAt = 0;
    uint32_t area = 0;
    int64_t size = 0;
};

// A name that an area's list gives, upper-cased, for the names listed in
// more than one area. `prefix` holds its first eight bytes (big-endian,
// zeros after its end): names are put in order by it, and by their whole
// text only where it is the same.
struct CheckedEntry {
    uint64_t prefix = 0;
    uint32_t nameAt = 0;
    uint32_t area = 0;
};

// What the areas hold, gathered area by area for the findings over all
// areas, and what was found.
struct CheckFindings {
    int64_t findings = 0;
    std::vector<CheckedArea> areas;
    std::string names;   // the names of `files` and `entries`, each ended by a zero byte
    std::vector<CheckedFile> files;
    std::vector<CheckedEntry> entries;
};

// Before the walk: the report is kept when an OutFile was given.
void startCheck(BatchRun& run);
// The area's findings, after its line up to the count column.
void checkArea(BatchRun& run, const AreaRecord& area);
// After the walk: the findings over all areas, the report file; the exit code.
int finishCheck(BatchRun& run);

// The count at the end of an area's line, within the 12 columns from 68 on:
// "no findings", "1 finding", "27 findings", from 1,000 on "1234 found",
// from a million on "over 999999" (the report's lines tell them all).
std::string findingsCountText(int64_t findings);
