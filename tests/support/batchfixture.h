// A test fixture for batch runs: the BBS of BbsFixture with the two lists of
// FileList at C:\LISTS\ALLFILES.TXT and C:\LISTS\NEWFILES.TXT (their directory
// made), files of the last 7 days counted new, areas up to access level 64
// taken, and today fixed at 1998-05-20 03:00. run() runs a command line as the
// program does and keeps what the run told and left.
#pragma once
#include <sys/resource.h>

#include <string>

#include "batch/run.h"
#include "tests/support/bbsfixture.h"

// What a batch run told: its console text and its exit code.
struct BatchResult {
    std::string console;
    int exitCode = -1;
};

// The console's first lines in every batch run but Help.
inline const std::string EnteringBatchMode = "Entering command-line processing mode.\n\n";

// An area's console line: the start ("    1 - Uploads") filled to the count
// column, then the count or "(excluded)".
std::string areaLine(std::string start, const std::string& count);

class BatchFixture : public BbsFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the paths of the all-files and the new-files list; no directory is made.
    static void useLists(const char* allFiles, const char* newFiles);

    // Runs a command line into lastRun, with the console captured.
    BatchResult run(const char* commandLine);
    // Runs a command line in a child process whose files may grow to
    // `fileSizeLimit` bytes at most: a write past it fails as on a full disk.
    static BatchResult runWithFileSizeLimit(const char* commandLine, rlim_t fileSizeLimit);

    // The lists at their usual paths, and any file below the directory of C:.
    std::string allList() const { return file("LISTS/ALLFILES.TXT"); }
    std::string newList() const { return file("LISTS/NEWFILES.TXT"); }
    std::string file(const std::string& relative) const;
    bool exists(const std::string& relative) const;

    BatchRun lastRun;   // handed to every run(), as the program's record of its run
};
