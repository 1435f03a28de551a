// The all-files and new-files lists of the FileList command.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "batch/gathered.h"
#include "os/files.h"

struct AreaRecord;
struct BatchRun;

struct ListTotals {
    uint32_t allCount = 0;
    uint64_t allSize = 0;
    uint32_t newCount = 0;   // new files, those of CD-ROM areas included
    uint64_t newSize = 0;
};

// One of the two lists. Its text is gathered (with CR LF line ends, as the
// file holds them) and goes to the file in large pieces, written straight
// through; the file stays open from the first area to the end of the run.
struct OutputList {
    const char* path = "";
    GatheredText gathered;
    FILE* file = nullptr;    // open (unbuffered) while the areas are appended
    bool created = false;    // this run created or emptied the file
    bool failed = false;     // it could not be written: it takes nothing more
    FileIdentity identity;   // of the file, once this run has created it
    bool identified = false;
    bool failureUntold = false;   // the failure waits for the end of the area's console line
    int failureError = 0;
    bool failureRemoved = false;
    bool wanted() const { return path[0] != '\0' && !failed; }
};

// What an area has put into the lists so far.
struct AreaCounters {
    uint32_t allCount = 0;
    uint64_t allSize = 0;
    uint32_t newCount = 0;
    uint64_t newSize = 0;
    bool newHeaderWritten = false;
};

// The lists of one FileList run.
struct FileLists {
    OutputList allFiles;
    OutputList newFiles;
    ListTotals totals;
    // The area whose entries are being written (from startAreaInLists to
    // finishAreaInLists), and what it has put in.
    const AreaRecord* area = nullptr;
    bool areaIsCdRom = false;
    AreaCounters areaCounters;
    std::string entryPrefix;   // of the entry being written, kept from entry to entry
};

// Creates or empties both lists, writes their headers and clears the totals.
// A list without a path is not written at all. A list that cannot be written
// is reported (batch/output.h), what was written of it is removed, and it
// takes nothing more in this run.
void startFileLists(BatchRun& run);
// An area's block in the lists: its header, each of its entries in the
// order of its list, then its footer. The area's record stays in place until
// finishAreaInLists. A list that cannot be written meanwhile is told of by
// finishAreaInLists, once the area's console line is complete.
void startAreaInLists(BatchRun& run, const AreaRecord& area);
// Reads the area's list and writes each of its entries; the number of entries.
int listAreaEntries(BatchRun& run, const AreaRecord& area);
void finishAreaInLists(BatchRun& run);
// Appends the grand totals and the closing rule.
void finishFileLists(BatchRun& run);

// Unsigned decimal text with "," between groups of three digits.
std::string formatThousands(uint64_t value);
// "12 file(s) found, with a size of 3,456 bytes.": an area's count and its
// size in the lists and the pages, and after "A total of " their totals.
std::string foundFilesText(uint32_t count, uint64_t size);

// Whether the list was written whole by this run: false for a list without a
// path and for one that could not be written (and was removed).
bool allFilesListWritten(const FileLists& lists);
bool newFilesListWritten(const FileLists& lists);
