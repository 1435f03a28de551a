// Adding the files of the download directory that the list lacks.
#include "browser/addfiles.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areas/filetable.h"
#include "browser/commands.h"
#include "browser/import.h"
#include "browser/pictures.h"
#include "config/settings.h"
#include "console/console.h"
#include "os/listing.h"
#include "os/paths.h"
#include "ui/frame.h"

namespace {


enum class NameFit { Fits, NotInTheList, OutOfTheArea };

// Whether FILES.BBS can hold a name as one: a blank would end the name there
// and a control byte could end the line; and a name that holds a path would
// lead out of the download directory. Such files are left out of the list.
NameFit fitOfName(std::string_view name) {
    if (name.empty()) return NameFit::NotInTheList;
    for (unsigned char ch : name)
        if (ch <= ' ' || ch == 0x7F) return NameFit::NotInTheList;
    return nameStaysInArea(name) ? NameFit::Fits : NameFit::OutOfTheArea;
}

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

// The new entry's description: the FILE_ID.DIZ text when there is one, else
// the no-description text with the picture size in front for a picture.
void describeNewEntry(const BrowserState& state, int slot) {
    std::string fromArchive = importFileIdDiz(state, slot);
    if (fromArchive != slotRecord(slot).name) {
        slotDescription(slot) = std::move(fromArchive);
        return;
    }
    slotDescription(slot) = settings.noDescText;
    slotDescription(slot) = readPictureSize(state, slot);
}

}  // namespace

// New entries come at the end of the list, in the order of the directory
// listing; the walk stops when the table can take no more.
void addMissingFiles(BrowserState& state) {
    DirectoryListing listing;
    if (!listDirectory(state.area.downloadPath, listing)) return;
    std::set<std::string> listed;
    for (int slot = 0; slot <= lastSlot(); ++slot)
        if (!slotRecord(slot).name.empty()) listed.insert(upperCasedName(slotRecord(slot).name));

    // The list files and the program's temporary files are never added.
    const ListFiles lists = listFilesOf(state.area);
    LeftOutFiles leftOut;
    for (const FoundFile& file : listing.files) {
        std::string name = upperCasedName(file.name);
        if (listed.count(name) != 0 || belongsToTheLists(state.area, lists, file.name)) continue;
        NameFit fit = fitOfName(file.name);
        if (fit != NameFit::Fits) {
            noteLeftOut(leftOut, file.name, fit);
            continue;
        }
        if (!appendSlot()) break;
        int slot = lastSlot();
        FileRecord& record = slotRecord(slot);
        record.name = name;
        record.size = file.size;
        record.date = file.fatDate;
        record.flags = 0;
        record.description = name;
        listed.insert(name);
        describeNewEntry(state, slot);
        setModified(state);
    }
    if (tellArchiveFailures() || isModified(state)) redrawBrowserScreen(state);
    if (leftOut.count > 0) tellLeftOut(leftOut);
}
