// Adding the files of the download directory that the list lacks.
#include "browser/addfiles.h"

#include <string>
#include <string_view>
#include <vector>

#include "areas/filetable.h"
#include "areas/newfiles.h"
#include "browser/commands.h"
#include "browser/import.h"
#include "config/settings.h"
#include "console/console.h"
#include "os/listing.h"
#include "os/paths.h"
#include "ui/frame.h"

namespace {

// The files of one walk that were left out, and why.
struct LeftOutFiles {
    int count = 0;
    bool notInTheList = false;   // some names cannot stand in FILES.BBS
    bool outOfTheArea = false;   // some would lead out of the file-area
    std::string first;           // the name of the first one, as on disk
};

void noteLeftOut(LeftOutFiles& leftOut, const std::string& name, NameFit fit) {
    if (leftOut.count++ == 0) leftOut.first = name;
    if (fit == NameFit::NotInTheList) leftOut.notInTheList = true;
    else leftOut.outOfTheArea = true;
}

// One box after the walk: how many files were left out, why, and the name of
// the first (cut at its field, control bytes as blanks).
void tellLeftOut(const LeftOutFiles& leftOut) {
    constexpr int Column = 18, Width = 38;
    const bool one = leftOut.count == 1;
    const std::string label = one ? "The file: " : "The first: ";
    std::vector<std::string> rows;
    rows.push_back(std::to_string(leftOut.count) +
                   (one ? " file was left out: its name" : " files were left out: their names"));
    if (leftOut.notInTheList && leftOut.outOfTheArea) {
        rows.push_back("cannot stand in FILES.BBS or would");
        rows.push_back("lead out of the file-area.");
    } else if (leftOut.notInTheList) {
        rows.push_back("cannot stand in FILES.BBS.");
    } else {
        rows.push_back("would lead out of the file-area.");
    }
    rows.push_back(label);

    const int bottom = drawBoxOfRows(Column, 9, rows, Width);
    gotoXY(Column + 2 + static_cast<int>(label.size()), bottom - 1);
    writeText(boxName(leftOut.first));
    waitForAnyKey();
}

// The new entry's description; the sysop is told of an archiver's failure
// and of a FILE_ID.DIZ that was cut.
void describeNewEntry(const BrowserState& state, int slot) {
    const std::string name = slotRecord(slot).name;
    NewFileDescription described = describeNewFile(slotFilePath(state, slot), name, showDizReadingBox);
    if (!described.archiveFailure.empty()) noteArchiveFailure(name, described.archiveFailure);
    if (described.dizCut) tellDizCut(name);
    slotDescription(slot) = std::move(described.text);
    setCursorShape(CursorShape::Hidden);
}

}  // namespace

// New entries come at the end of the list, in name order; the walk stops
// when the table can take no more.
void addMissingFiles(BrowserState& state) {
    DirectoryListing listing;
    if (!listDirectory(state.area.downloadPath, listing)) return;
    LeftOutFiles leftOut;
    for (const UnlistedFile& unlisted : unlistedFiles(state.area, listing, listedNamesOfTable())) {
        const FoundFile& file = *unlisted.file;
        if (unlisted.fit != NameFit::Fits) {
            noteLeftOut(leftOut, file.name, unlisted.fit);
            continue;
        }
        if (!appendSlot()) break;
        int slot = lastSlot();
        FileRecord& record = slotRecord(slot);
        record.name = upperCasedName(file.name);
        record.size = file.size;
        record.date = file.fatDate;
        record.flags = 0;
        describeNewEntry(state, slot);
        setModified(state);
    }
    if (tellArchiveFailures() || isModified(state)) redrawBrowserScreen(state);
    if (leftOut.count > 0) tellLeftOut(leftOut);
}
