// The all-files and new-files lists of the FileList command.
#pragma once
#include <cstdint>
#include <string>

struct AreaRecord;

struct ListTotals {
    uint32_t allCount;
    uint64_t allSize;
    uint32_t newCount;   // new files, those of CD-ROM areas included
    uint64_t newSize;
};

extern ListTotals listTotals;

// Creates or empties both lists, writes their headers and clears the totals.
// A list without a path is not written at all. A list that cannot be written
// is reported (batch/output.h), what was written of it is removed, and it
// takes nothing more in this run.
void startFileLists();
// An area's block in the lists: its header, each of its entries in the
// order of its list, then its footer. The area's record stays in place until
// finishAreaInLists. A list that cannot be written meanwhile is told of by
// finishAreaInLists, once the area's console line is complete.
void startAreaInLists(const AreaRecord& area);
// Reads the area's list and writes each of its entries; the number of entries.
int listAreaEntries(const AreaRecord& area);
void finishAreaInLists();
// Appends the grand totals and the closing rule.
void finishFileLists();

// Unsigned decimal text with "," between groups of three digits.
std::string formatThousands(uint64_t value);

// Whether the list was written whole by this run: false for a list without a
// path and for one that could not be written (and was removed).
bool allFilesListWritten();
bool newFilesListWritten();
