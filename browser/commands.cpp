// Tagging, removing entries, deleting files, file dates, the area information
// and the archive view.
#include "browser/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "areas/filetable.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/clock.h"
#include "os/fatdate.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/process.h"
#include "ui/frame.h"

namespace {


bool hasName(int slot) { return !slotRecord(slot).name.empty(); }
bool onCdRom(const BrowserState& state) { return isCdRomArea(state.area); }

// Writes a name into the blank field of a box row, cut at the field.
void writeNameAt(int column, int row, const std::string& name) {
    gotoXY(column, row);
    writeText(boxName(name));
}

bool askAboutOne(const char* verb, const std::string& name) {
    std::string middle = std::string("║ ") + verb + "              ? [y/N] ║";
    drawBox(24, 9, {cp437("╔═════════════════════════════╗"), cp437(middle),
                    cp437("╚═════════════════════════════╝")});
    writeNameAt(33, 10, name);
    return readYesNo(Answer::DefaultNo);
}

bool askAboutTagged(const char* verb) {
    std::string middle = std::string("║ ") + verb + " tagged files [y/N] ║";
    drawBox(25, 9, {cp437("╔═══════════════════════════╗"), cp437(middle),
                    cp437("╚═══════════════════════════╝")});
    return readYesNo(Answer::DefaultNo);
}

constexpr int TellWidth = 38;   // the text rows of the boxes that tell, at column 18

void tellCdRomKeepsFiles() {
    drawBox(18, 9, {boxTop(TellWidth), boxRow("This area is on CD-ROM: its files and", TellWidth),
                    boxRow("their entries stay.", TellWidth), boxBottom(TellWidth)});
    waitForAnyKey();
}

}  // namespace

void tellNotDeleted(const std::string& name, FileDeletion why) {
    if (why == FileDeletion::ListFile) {
        drawBox(18, 9, {boxTop(TellWidth), boxRow("The file              was not deleted:", TellWidth),
                        boxRow("it belongs to the file lists. Its", TellWidth),
                        boxRow("entry stays in the list.", TellWidth), boxBottom(TellWidth)});
    } else {
        drawBox(18, 9, {boxTop(TellWidth), boxRow("The file              was not deleted;", TellWidth),
                        boxRow("its entry stays in the list.", TellWidth), boxBottom(TellWidth)});
    }
    writeNameAt(29, 10, name);
    waitForAnyKey();
}

void tellTaggedNotDeleted(int count) {
    char first[48];
    std::snprintf(first, sizeof first, "%5d file(s) could not be deleted;", count);
    drawBox(18, 9, {boxTop(TellWidth), boxRow(first, TellWidth), boxRow("their entries stay in the list.", TellWidth),
                    boxBottom(TellWidth)});
    waitForAnyKey();
}

namespace {

// What the page does after `removed` slots went from a list whose last slot
// was lastBefore: one at a time, the page stays full at the end of the
// list, and the cursor never stands past the last entry.
void followRemovals(BrowserState& state, int lastBefore, int removed) {
    for (int last = lastBefore; last > lastBefore - removed; --last) {
        if (state.top + PageRows > last && last >= PageRows) --state.top;
        else if (state.cursorRow - 1 == last) --state.cursorRow;
    }
}

// After the last removal: a list that lost every entry holds the placeholder.
void finishRemoval(BrowserState& state) {
    if (lastSlot() < 0) {
        putPlaceholderEntry();
        state.top = 0;
        state.cursorRow = 1;
    }
    setModified(state);
}

void removeSlot(BrowserState& state, int slot) {
    const int lastBefore = lastSlot();
    removeEntry(slot, 1);
    followRemovals(state, lastBefore, 1);
}

}  // namespace

void removeMarkedSlots(BrowserState& state, const std::vector<bool>& marked) {
    const int lastBefore = lastSlot();
    followRemovals(state, lastBefore, removeMarkedEntries(marked));
    finishRemoval(state);
}

std::string slotFilePath(const BrowserState& state, int slot) {
    return std::string(state.area.downloadPath) + slotRecord(slot).name;
}

void toggleTagAndMoveDown(BrowserState& state) {
    int slot = cursorSlot(state);
    setTagged(slotRecord(slot), !isTagged(slotRecord(slot)));
    moveBrowserDown(state);
}

void tagAllFiles(BrowserState&) {
    for (int slot = 0; slot <= lastSlot(); ++slot)
        if (hasName(slot)) setTagged(slotRecord(slot), true);
}

// A tagged comment line stays tagged: only entries with a name are untagged.
void untagAllFiles(BrowserState&) {
    for (int slot = 0; slot <= lastSlot(); ++slot)
        if (hasName(slot)) setTagged(slotRecord(slot), false);
}

void removeOneEntry(BrowserState& state, bool confirmed) {
    int slot = cursorSlot(state);
    bool yes = confirmed || askAboutOne("Remove", slotRecord(slot).name);
    useDefaultColors();
    if (!yes) return;
    removeSlot(state, slot);
    finishRemoval(state);
}

void removeTaggedEntriesOf(BrowserState& state, bool confirmed) {
    if (onCdRom(state)) return;
    if (!confirmed && !askAboutTagged("Remove")) return;
    const int lastBefore = lastSlot();
    followRemovals(state, lastBefore, removeTaggedEntries());
    finishRemoval(state);
}

// A file that is no longer there counts as deleted: its entry may go. The
// area's own list files are never deleted, whatever name an entry gives them.
FileDeletion deleteFileFromDisk(BrowserState& state, const ListFiles& lists, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (record.size <= 0 || record.name.empty()) return FileDeletion::NoFile;   // off-line, or a comment line
    if (!nameStaysInArea(record.name)) return FileDeletion::Failed;
    if (belongsToTheLists(state.area, lists, record.name)) return FileDeletion::ListFile;
    const std::string path = slotFilePath(state, slot);
    if (deleteFile(path)) {
        state.filesDeleted = true;
        return FileDeletion::Deleted;
    }
    return fileExists(path) ? FileDeletion::Failed : FileDeletion::NoFile;
}

bool areaKeepsItsFiles(const BrowserState& state) { return state.area.fileListPath[0] != '\0'; }

void deleteOneEntry(BrowserState& state, bool confirmed) {
    int slot = cursorSlot(state);
    if (!confirmed && !askAboutOne("Delete", slotRecord(slot).name)) {
        useDefaultColors();
        return;
    }
    if (!areaKeepsItsFiles(state)) {
        FileDeletion deletion = deleteFileFromDisk(state, listFilesOf(state.area), slot);
        if (deletion == FileDeletion::ListFile || deletion == FileDeletion::Failed) {
            tellNotDeleted(slotRecord(slot).name, deletion);
            useDefaultColors();
            return;
        }
    }
    removeOneEntry(state, true);
}

// Files that are not deleted keep their entries: they are untagged, so that
// removing the tagged entries passes them by. In a CD-ROM area, where no
// entry is removed, no file is deleted either.
void deleteTaggedEntries(BrowserState& state, bool confirmed) {
    if (onCdRom(state)) {
        tellCdRomKeepsFiles();
        useDefaultColors();
        return;
    }
    if (!confirmed && !askAboutTagged("Delete")) {
        useDefaultColors();
        return;
    }
    int failed = 0;
    if (!areaKeepsItsFiles(state)) {
        const ListFiles lists = listFilesOf(state.area);
        for (int slot = 0; slot <= lastSlot(); ++slot) {
            if (!isTagged(slotRecord(slot))) continue;
            FileDeletion deletion = deleteFileFromDisk(state, lists, slot);
            if (deletion == FileDeletion::ListFile) tellNotDeleted(slotRecord(slot).name, deletion);
            if (deletion == FileDeletion::Failed) ++failed;
            if (deletion == FileDeletion::ListFile || deletion == FileDeletion::Failed) setTagged(slotRecord(slot), false);
        }
    }
    if (failed > 0) tellTaggedNotDeleted(failed);
    useDefaultColors();
    removeTaggedEntriesOf(state, true);
}

namespace {

// Now as a FAT date and time.
void fatDateTimeNow(uint16_t& fatDate, uint16_t& fatTime) {
    LocalDateTime now = currentDateTime();
    fatDate = packFatDate(now.year, now.month, now.day);
    fatTime = packFatTime(now.hour, now.minute, now.second);
}

constexpr int InfoBoxWidth = 76;
constexpr int InfoTextWidth = 72;   // from column 4 up to the blank before the border

void drawInformationBox() {
    usePopupColors();
    const std::string blank = cp437("║") + std::string(InfoBoxWidth - 2, ' ') + cp437("║");
    gotoXY(2, 5);
    writeText(cp437("╔") + cp437Repeated("═", InfoBoxWidth - 2) + cp437("╗"));
    for (int row = 6; row <= 16; ++row) {
        gotoXY(2, row);
        writeText(blank);
    }
    gotoXY(2, 17);
    writeText(cp437("╚") + cp437Repeated("═", InfoBoxWidth - 2) + cp437("╝"));
}

void writeInformation(int column, int row, const char* format, long long value) {
    char text[100];
    std::snprintf(text, sizeof text, format, value);
    gotoXY(column, row);
    writeText(text);
}

}  // namespace

void touchFile(BrowserState& state, int slot) {
    FileRecord& record = slotRecord(slot);
    if (record.name.empty() || !nameStaysInArea(record.name)) return;
    const std::string path = slotFilePath(state, slot);
    uint16_t fatDate, fatTime;
    fatDateTimeNow(fatDate, fatTime);
    if (!stampFileDateTime(path, fatDate, fatTime)) return;
    FoundFile found;
    if (findNormalFile(path, found)) record.date = found.fatDate;
}

void touchOneFile(BrowserState& state) {
    if (onCdRom(state)) return;
    touchFile(state, cursorSlot(state));
}

void touchTaggedFiles(BrowserState& state) {
    if (onCdRom(state)) return;
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        if (!isTagged(slotRecord(slot))) continue;
        touchFile(state, slot);
        setTagged(slotRecord(slot), false);
    }
}

// Counts and sizes are summed in 64 bits: an area may hold more than 2 GB.
void showAreaInformation(BrowserState& state) {
    long long files = 0, size = 0, taggedFiles = 0, taggedSize = 0;
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        const FileRecord& record = slotRecord(slot);
        size += record.size;
        if (record.name.empty()) continue;
        ++files;
        if (!isTagged(slotRecord(slot))) continue;
        ++taggedFiles;
        taggedSize += record.size;
    }
    drawInformationBox();
    writeInformation(4, 6, "General information for file-area %lld.", state.area.areaNumber);
    gotoXY(4, 8);
    writeText(boxText(std::string("Area name: '") + state.area.areaName + "'", InfoTextWidth));
    writeInformation(4, 10, "Total files in this area       : %lld", files);
    writeInformation(4, 11, "Total size of the files on-line: %lld", size);
    writeInformation(4, 13, "Number of files tagged  : %lld", taggedFiles);
    writeInformation(4, 14, "Size of the files tagged: %lld", taggedSize);
    gotoXY(48, 16);
    writeText("Press any key to continue...");
    waitForAnyKey();
}

int archiverOfFile(const std::string& dosPath) {
    const std::string header = readFirstBytes(dosPath, ArchiveHeaderBytes);
    const int last = std::min<int>(settings.lastArchiverIndex, ArchiverCount - 1);
    for (int index = 1; index <= last; ++index)
        if (holdsSignature(header, settings.archivers[index])) return index;
    return -1;
}

void viewArchive(const BrowserState& state, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (!record.name.empty() && nameStaysInArea(record.name)) {
        const std::string path = slotFilePath(state, slot);
        if (archiverOfFile(path) > 0) runCommand(std::string(settings.archiveShell) + " " + commandPath(path));
    }
    setCursorShape(CursorShape::Hidden);
}

void viewArchiveUnderCursor(BrowserState& state) {
    int slot = cursorSlot(state);
    if (slotRecord(slot).size <= 0 || settings.archiveShell[0] == '\0') return;
    viewArchive(state, slot);
    redrawBrowserScreen(state);
}
