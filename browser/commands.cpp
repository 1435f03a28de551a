// Tagging, removing entries, deleting files, file dates, the area information
// and the archive view.
#include "browser/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "areas/filetable.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/clock.h"
#include "os/fatdate.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"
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

// A box that tells, at column 18 from row 9, then the wait for a key.
void tellInBox(const std::vector<std::string>& rows) {
    drawBoxOfRows(18, 9, rows, TellWidth);
    waitForAnyKey();
}

// "The file GAME.ZIP     was not deleted:", the name in a field of its own.
std::string fileNotDoneRow(const std::string& name, const char* done) {
    std::string field = boxName(name);
    field.resize(DosNameWidth, ' ');
    return "The file " + field + " was not " + done + ":";
}

// A sentence of a box, broken into its rows.
void addSentence(std::vector<std::string>& rows, const std::string& sentence) {
    for (std::string& row : wordRows(sentence, TellWidth)) rows.push_back(std::move(row));
}

// The file stays, and why; `after` tells what that means for its entry.
void tellFileStays(const std::string& name, const char* done, const FileResult& why, const char* after) {
    std::vector<std::string> rows = {fileNotDoneRow(name, done)};
    addSentence(rows, whyFileStays(why) + ".");
    rows.push_back(after);
    tellInBox(rows);
}

// A count of files that stay, and why the first of them does.
void tellFilesStay(int count, const char* done, const char* after, const std::string& firstName,
                   const FileResult& firstWhy) {
    char first[48];
    std::snprintf(first, sizeof first, "%5d file(s) could not be %s;", count, done);
    std::vector<std::string> rows = {first, after};
    addSentence(rows, "The first, " + boxName(firstName) + ": " + whyFileStays(firstWhy) + ".");
    tellInBox(rows);
}

void tellNotTouched(const std::string& name, const FileResult& why) {
    tellFileStays(name, "touched", why, "Its date stays as it was.");
}

void tellFilesNotTouched(int count, const std::string& firstName, const FileResult& firstWhy) {
    if (count == 1) tellNotTouched(firstName, firstWhy);
    else tellFilesStay(count, "touched", "they stay tagged.", firstName, firstWhy);
}

}  // namespace

std::string whyFileStays(const FileResult& result) {
    switch (result.outcome) {
    case FileOutcome::ListFile: return "it belongs to the file lists";
    case FileOutcome::NameLeavesArea: return "its name leads out of the file area";
    case FileOutcome::Failed: return fileFailureText(result.error);
    case FileOutcome::Done:
    case FileOutcome::NoFile: break;
    }
    return "";
}

void tellNotDeleted(const std::string& name, const FileResult& why) {
    tellFileStays(name, "deleted", why, "Its entry stays in the list.");
}

void tellFilesNotDeleted(int count, const std::string& firstName, const FileResult& firstWhy) {
    if (count == 1) tellNotDeleted(firstName, firstWhy);
    else tellFilesStay(count, "deleted", "their entries stay in the list.", firstName, firstWhy);
}

void tellOnCdRom(const std::string& what) {
    std::vector<std::string> rows;
    addSentence(rows, "This area is on CD-ROM: " + what);
    tellInBox(rows);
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

// In an area on CD-ROM the tagged entries stay, and the sysop is told.
void removeTaggedEntriesOf(BrowserState& state, bool confirmed) {
    if (onCdRom(state)) {
        tellOnCdRom("its tagged entries stay in the list.");
        useDefaultColors();
        return;
    }
    if (!confirmed && !askAboutTagged("Remove")) return;
    const int lastBefore = lastSlot();
    followRemovals(state, lastBefore, removeTaggedEntries());
    finishRemoval(state);
}

// A file that is no longer there counts as deleted: its entry may go. The
// area's own list files are never deleted, whatever name an entry gives them.
FileResult deleteFileFromDisk(BrowserState& state, const ListFiles& lists, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (record.size <= 0 || record.name.empty()) return {FileOutcome::NoFile};   // off-line, or a comment line
    if (!nameStaysInArea(record.name)) return {FileOutcome::NameLeavesArea};
    if (belongsToTheLists(state.area, lists, record.name)) return {FileOutcome::ListFile};
    if (deleteFile(slotFilePath(state, slot))) {
        state.filesDeleted = true;
        return {FileOutcome::Done};
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return {FileOutcome::NoFile};
    return {FileOutcome::Failed, error};
}

bool areaKeepsItsFiles(const BrowserState& state) { return state.area.fileListPath[0] != '\0'; }

void deleteOneEntry(BrowserState& state, bool confirmed) {
    int slot = cursorSlot(state);
    if (!confirmed && !askAboutOne("Delete", slotRecord(slot).name)) {
        useDefaultColors();
        return;
    }
    if (!areaKeepsItsFiles(state)) {
        const FileResult deletion = deleteFileFromDisk(state, listFilesOf(state.area), slot);
        if (fileStays(deletion)) {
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
        tellOnCdRom("its files and their entries stay.");
        useDefaultColors();
        return;
    }
    if (!confirmed && !askAboutTagged("Delete")) {
        useDefaultColors();
        return;
    }
    int failed = 0;
    std::string firstName;
    FileResult firstWhy;
    if (!areaKeepsItsFiles(state)) {
        const ListFiles lists = listFilesOf(state.area);
        for (int slot = 0; slot <= lastSlot(); ++slot) {
            if (!isTagged(slotRecord(slot))) continue;
            const FileResult deletion = deleteFileFromDisk(state, lists, slot);
            if (!fileStays(deletion)) continue;
            if (deletion.outcome == FileOutcome::ListFile) {
                tellNotDeleted(slotRecord(slot).name, deletion);
            } else if (failed++ == 0) {
                firstName = slotRecord(slot).name;
                firstWhy = deletion;
            }
            setTagged(slotRecord(slot), false);
        }
    }
    if (failed > 0) tellFilesNotDeleted(failed, firstName, firstWhy);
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

FileResult touchFile(BrowserState& state, int slot) {
    FileRecord& record = slotRecord(slot);
    if (record.name.empty() || record.size <= 0) return {FileOutcome::NoFile};   // a comment line, or off-line
    if (!nameStaysInArea(record.name)) return {FileOutcome::NameLeavesArea};
    const std::string path = slotFilePath(state, slot);
    uint16_t fatDate, fatTime;
    fatDateTimeNow(fatDate, fatTime);
    if (!stampFileDateTime(path, fatDate, fatTime)) return {FileOutcome::Failed, errno};
    FoundFile found;
    if (findNormalFile(path, found)) record.date = found.fatDate;
    return {FileOutcome::Done};
}

namespace {

constexpr const char* DatesStayOnCdRom = "the dates of its files stay as they are.";

}  // namespace

void touchOneFile(BrowserState& state) {
    if (onCdRom(state)) {
        tellOnCdRom(DatesStayOnCdRom);
    } else {
        const int slot = cursorSlot(state);
        const FileResult touch = touchFile(state, slot);
        if (fileStays(touch)) tellNotTouched(slotRecord(slot).name, touch);
    }
    useDefaultColors();
}

// The files that were dated are untagged; every other entry stays tagged:
// files that could not be dated (a box tells why), comment lines and
// off-line entries, which have no file to date.
void touchTaggedFiles(BrowserState& state) {
    if (onCdRom(state)) {
        tellOnCdRom(DatesStayOnCdRom);
        useDefaultColors();
        return;
    }
    int failed = 0;
    std::string firstName;
    FileResult firstWhy;
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        if (!isTagged(slotRecord(slot))) continue;
        const FileResult touch = touchFile(state, slot);
        if (touch.outcome == FileOutcome::Done) {
            setTagged(slotRecord(slot), false);
        } else if (fileStays(touch) && failed++ == 0) {
            firstName = slotRecord(slot).name;
            firstWhy = touch;
        }
    }
    if (failed > 0) tellFilesNotTouched(failed, firstName, firstWhy);
    useDefaultColors();
}

// Counts and sizes are summed in 64 bits: an area may hold more than 2 GB.
// The tagged entries are those that Alt-R would remove, comment lines
// included; they are counted apart.
void showAreaInformation(BrowserState& state) {
    long long files = 0, size = 0, taggedEntries = 0, taggedComments = 0, taggedSize = 0;
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        const FileRecord& record = slotRecord(slot);
        size += record.size;
        if (isTagged(record)) {
            ++taggedEntries;
            taggedSize += record.size;
        }
        if (record.name.empty()) {
            if (isTagged(record)) ++taggedComments;
            continue;
        }
        ++files;
    }
    drawInformationBox();
    writeInformation(4, 6, "General information for file-area %lld.", state.area.areaNumber);
    gotoXY(4, 8);
    writeText(boxText(std::string("Area name: '") + state.area.areaName + "'", InfoTextWidth));
    writeInformation(4, 10, "Total files in this area       : %lld", files);
    writeInformation(4, 11, "Total size of the files on-line: %lld", size);
    writeInformation(4, 13, "Number of entries tagged: %lld", taggedEntries);
    if (taggedComments > 0) {
        const char* format = taggedComments == 1 ? " (%lld of them a comment line)" : " (%lld of them comment lines)";
        writeInformation(whereX(), 13, format, taggedComments);
    }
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
