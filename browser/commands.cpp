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
#include "os/files.h"
#include "os/process.h"
#include "ui/frame.h"

namespace {

constexpr int NameFieldWidth = 12;   // the blank field of a question's name

bool isTagged(int slot) { return testBit(slotRecord(slot).flags, Tagged) == 1; }
void setTag(int slot) { slotRecord(slot).flags |= TaggedFlag; }
void clearTag(int slot) { slotRecord(slot).flags &= ~TaggedFlag; }
bool hasName(int slot) { return !slotRecord(slot).name.empty(); }
bool onCdRom(const BrowserState& state) { return isCdRomArea(state.area); }

// Writes a name into the blank field of a box row, cut at the field.
void writeNameAt(int column, int row, const std::string& name) {
    gotoXY(column, row);
    writeText(boxText(name, NameFieldWidth));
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

void tellNotDeleted(const std::string& name) {
    drawBox(18, 9, {cp437("╔════════════════════════════════════════╗"),
                    cp437("║ The file              was not deleted; ║"),
                    cp437("║ its entry stays in the list.           ║"),
                    cp437("╚════════════════════════════════════════╝")});
    writeNameAt(29, 10, name);
    waitForAnyKey();
}

void tellTaggedNotDeleted(int count) {
    drawBox(18, 9, {cp437("╔════════════════════════════════════════╗"),
                    cp437("║       file(s) could not be deleted;    ║"),
                    cp437("║ their entries stay in the list.        ║"),
                    cp437("╚════════════════════════════════════════╝")});
    gotoXY(20, 10);
    consolePrintf("%5d", count);
    waitForAnyKey();
}

// What the list and the page do after one slot went: the page stays full at
// the end of the list, and the cursor never stands past the last entry.
void followRemoval(BrowserState& state) {
    if (state.top + PageRows > state.last && state.last >= PageRows) --state.top;
    else if (state.cursorRow - 1 == state.last) --state.cursorRow;
    --state.last;
}

// After the last removal: a list that lost every entry holds the placeholder.
void finishRemoval(BrowserState& state) {
    if (state.last < 0) {
        putPlaceholderEntry();
        state.last = 0;
        state.top = 0;
        state.cursorRow = 1;
    }
    setModified(state);
}

void removeSlot(BrowserState& state, int slot) {
    removeEntry(slot, 1, state.last);
    followRemoval(state);
}

}  // namespace

bool nameStaysInArea(std::string_view name) {
    return name.find_first_of("\\/:") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

std::string slotFilePath(const BrowserState& state, int slot) {
    return std::string(state.area.downloadPath) + slotRecord(slot).name;
}

void toggleTagAndMoveDown(BrowserState& state) {
    int slot = cursorSlot(state);
    if (isTagged(slot)) clearTag(slot);
    else setTag(slot);
    moveBrowserDown(state);
}

void tagAllFiles(BrowserState& state) {
    for (int slot = 0; slot <= state.last; ++slot)
        if (hasName(slot)) setTag(slot);
}

// A tagged comment line stays tagged: only entries with a name are untagged.
void untagAllFiles(BrowserState& state) {
    for (int slot = 0; slot <= state.last; ++slot)
        if (hasName(slot)) clearTag(slot);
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
    int removed = removeTaggedEntries(state.last);
    for (int k = 0; k < removed; ++k) followRemoval(state);
    finishRemoval(state);
}

// A file that is no longer there counts as deleted: its entry may go.
bool deleteFileFromDisk(const BrowserState& state, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (record.size <= 0 || record.name.empty()) return true;   // off-line, or a comment line
    if (!nameStaysInArea(record.name)) return false;
    const std::string path = slotFilePath(state, slot);
    return deleteFile(path) || !fileExists(path);
}

void deleteOneEntry(BrowserState& state, bool confirmed) {
    int slot = cursorSlot(state);
    if (!confirmed && !askAboutOne("Delete", slotRecord(slot).name)) {
        useDefaultColors();
        return;
    }
    if (state.area.fileListPath[0] == '\0' && !deleteFileFromDisk(state, slot)) {
        tellNotDeleted(slotRecord(slot).name);
        useDefaultColors();
        return;
    }
    removeOneEntry(state, true);
}

// Files that could not be deleted keep their entries: they are untagged, so
// that removing the tagged entries passes them by (in a CD-ROM area nothing
// is removed, and they stay tagged with the others).
void deleteTaggedEntries(BrowserState& state, bool confirmed) {
    if (!confirmed && !askAboutTagged("Delete")) {
        useDefaultColors();
        return;
    }
    int failed = 0;
    if (state.area.fileListPath[0] == '\0') {
        for (int slot = 0; slot <= state.last; ++slot) {
            if (!isTagged(slot) || deleteFileFromDisk(state, slot)) continue;
            ++failed;
            if (!onCdRom(state)) clearTag(slot);
        }
    }
    if (failed > 0) tellTaggedNotDeleted(failed);
    useDefaultColors();
    removeTaggedEntriesOf(state, true);
}

namespace {

// Now as a FAT date and time: seconds in two-second units, years from 1980.
void fatDateTimeNow(uint16_t& fatDate, uint16_t& fatTime) {
    LocalDateTime now = currentDateTime();
    int years = std::clamp(now.year - 1980, 0, 127);
    fatDate = static_cast<uint16_t>(years << 9 | (now.month & 0x0F) << 5 | (now.day & 0x1F));
    fatTime = static_cast<uint16_t>((now.hour & 0x1F) << 11 | (now.minute & 0x3F) << 5 | (now.second / 2 & 0x1F));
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
    for (int slot = 0; slot <= state.last; ++slot) {
        if (!isTagged(slot)) continue;
        touchFile(state, slot);
        clearTag(slot);
    }
}

// Counts and sizes are summed in 64 bits: an area may hold more than 2 GB.
void showAreaInformation(BrowserState& state) {
    long long files = 0, size = 0, taggedFiles = 0, taggedSize = 0;
    for (int slot = 0; slot <= state.last; ++slot) {
        const FileRecord& record = slotRecord(slot);
        size += record.size;
        if (record.name.empty()) continue;
        ++files;
        if (!isTagged(slot)) continue;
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
