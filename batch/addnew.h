// AddNew: the files that callers and file echoes put into the download
// directories are added to the areas' lists, with their FILE_ID.DIZ or the
// no-description text, as the browser's O adds them.
#pragma once

struct AreaRecord;
struct BatchRun;

// What a run added over all areas.
struct AddNewTotals {
    int files = 0;            // entries added (or, in a preview, to be added)
    int lists = 0;            // lists saved with new entries (or to be)
    int leftOut = 0;          // files whose names cannot stand in a list
    int archiveFailures = 0;  // archives whose archiver failed
    int listsNotSaved = 0;    // lists with new files that could not be saved
};

// The area's new files, after its line up to the count column.
void addNewFilesOfArea(BatchRun& run, const AreaRecord& area);
// After the walk: the totals.
void finishAddNew(BatchRun& run);
