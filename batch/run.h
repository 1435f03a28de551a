// One batch run: what a run of FileList or BestDownload keeps from its start
// to its end. runBatchMode makes it and hands it down to the functions that
// need it; nothing of a run outlives it.
#pragma once
#include <cstdint>
#include <string>

#include "areas/filelist.h"
#include "batch/addnew.h"
#include "batch/batch.h"
#include "batch/bulletin.h"
#include "batch/check.h"
#include "batch/filelists.h"
#include "batch/find.h"
#include "batch/webpages.h"

struct BatchRun {
    BatchOptions options{};
    int32_t today = 0;           // today's day number (batch/daynumber.h)
    FileLists lists;             // FileList: the all-files and new-files lists, their totals
    WebPages pages;              // FileList: the pages of HtmlDirectory
    DownloadRanking downloads;   // BestDownload: the 25 places
    bool outputFailed = false;   // an output file or a list could not be written: the run ends with 1
    AddNewTotals added;          // AddNew: what was added over all areas
    CheckFindings check;         // Check: what the areas hold, and what was found in them
    std::string findText;        // Find: what to look for (code page 437)
    FindTotals found;            // Find: what it found
    bool keepsReport = false;    // the console text is also kept in `report` (Check's OutFile)
    std::string report;
};

// Reads the area's list as streamAreaList does and hands each entry, with the
// run, to Take as soon as it is read; the number of entries. Take is called
// directly: this runs for every entry of every area.
template <void (*Take)(BatchRun&, FileRecord&)>
int streamAreaIntoRun(BatchRun& run, const AreaRecord& area, EntryFacts facts) {
    return streamAreaList(
        area, [](FileRecord& entry, void* taker) { Take(*static_cast<BatchRun*>(taker), entry); }, &run, facts);
}
