// Batch mode: the nightly file lists and the download bulletin, the adding
// of new uploads to the lists, and the check of the file areas.
#pragma once
#include <cstdint>

struct AreaRecord;
struct BatchRun;

// Runs one batch command line; the result is the program's exit code: 1 when
// an output file or a list could not be written, else 0 (failure messages
// included). Check ends with 0 when it found nothing, 1 when it found
// something, 2 when the run itself failed; Find with 0 when it found
// something, 1 when it found nothing, 2 when it failed.
int runBatchMode(const char* commandLine);
// The same with the caller's run record (batch/run.h), which keeps what the
// run left (its totals, its ranking) for the caller to read afterwards.
int runBatchMode(BatchRun& run, const char* commandLine);

// Groups 0 to 1039, one bit each: bit r of word q is group 16 q + r.
constexpr int GroupWords = 65;
constexpr int HighestGroup = GroupWords * 16 - 1;

struct GroupSet {
    uint16_t words[GroupWords];
    bool allGroups;   // the initial set, which also holds every group above 1039
};

enum class BatchCommand { None, FileList, BestDownload, AddNew, Check, Find };

constexpr int BulletinBaseSize = 100;   // at most 99 characters

struct BatchOptions {
    BatchCommand command;
    bool takeCdAreas;
    bool takeOtherAreas;
    GroupSet groups;
    int16_t archiverIndex;               // 0: no compression, else an index into settings.archivers
    char bulletinBase[BulletinBaseSize]; // OutFile: the bulletin's base name ("" stands for TOP25D), or Check's report file
    bool preview;                        // AddNew: show what would be added, write nothing
};

// Everything taken, no command, no compression, no preview.
void resetBatchOptions(BatchOptions& options);

// Reads the option words of the remainder of the command line (after the
// command word) into `options`; words that fit no option are ignored.
void parseBatchOptions(const char* remainder, BatchOptions& options);

// Whether an area passes the options' filters: its group, CD-ROM or not,
// and an access level not above MaxLevel.
bool areaTaken(const AreaRecord& area, const BatchOptions& options);

// Whether a group is in the set.
bool groupTaken(const GroupSet& groups, unsigned group);

