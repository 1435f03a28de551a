// Tagging, removing entries, deleting files, file dates, the area information
// and the archive view.
#include "browser/commands.h"

#include <cstdio>
#include <string>

#include "areas/filetable.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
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
    drawBox(20, 9, {cp437("╔══════════════════════════════════════╗"),
                    cp437("║ The file              was not        ║"),
                    cp437("║ deleted; its entry stays in the list.║"),
                    cp437("╚══════════════════════════════════════╝")});
    writeNameAt(31, 10, name);
    waitForAnyKey();
}

void tellTaggedNotDeleted(int count) {
    drawBox(20, 9, {cp437("╔══════════════════════════════════════╗"),
                    cp437("║       file(s) could not be deleted;  ║"),
                    cp437("║ they stay in the list, untagged.     ║"),
                    cp437("╚══════════════════════════════════════╝")});
    gotoXY(22, 10);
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

bool deleteFileFromDisk(const BrowserState& state, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (record.size <= 0 || record.name.empty()) return true;   // off-line, or a comment line
    if (!nameStaysInArea(record.name)) return false;
    return deleteFile(slotFilePath(state, slot));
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

void touchOneFile(BrowserState&) {}
void touchTaggedFiles(BrowserState&) {}
void showAreaInformation(BrowserState&) {}
void viewArchiveUnderCursor(BrowserState&) {}
