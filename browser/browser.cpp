#include "browser/browser.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "browser/addfiles.h"
#include "browser/copymove.h"
#include "browser/editor.h"
#include "browser/find.h"
#include "browser/import.h"
#include "browser/pictures.h"
#include "browser/sort.h"
#include "config/settings.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/listmerge.h"
#include "browser/commands.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "os/fatdate.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"
#include "os/safewrite.h"
#include "os/textreader.h"
#include "ui/frame.h"
#include "ui/help.h"

namespace {

constexpr int BrowserHelpPage = 20;
constexpr int FileFieldWidth = 45;      // first description line of a file entry
constexpr int CommentFieldWidth = 76;   // first line of a comment

void useListWindow() { setWindow(2, 3, 79, 23); }

// The description field of a row, built from a copy of the stored
// description: codes removed, first line, cut or padded with "»".
std::string descriptionField(const std::string& description, bool comment) {
    std::string field = description;
    if (!settings.showAvatar) stripAvatarCodes(field);
    std::size_t separator = field.find(static_cast<char>(LineSeparator));
    bool moreLines = separator != std::string::npos && separator + 1 < field.size();
    if (separator != std::string::npos) field.resize(separator);
    std::size_t width = comment ? CommentFieldWidth : FileFieldWidth;
    const char moreMark = cp437("»").front();   // the line goes on, or more lines follow
    if (field.size() > width) {
        field.resize(width);
        field += moreMark;
    } else if (moreLines && field.size() <= FileFieldWidth) {
        field.resize(FileFieldWidth, ' ');
        field += moreMark;
    }
    return field;
}

void drawBrowserRow(const BrowserState& state, int row) {
    int slot = state.top + row - 1;
    if (row == state.cursorRow) useBarColors(); else useDefaultColors();
    if (slot > lastSlot()) return;

    const FileRecord& record = slotRecord(slot);
    bool comment = isCommentLine(record);
    std::string text;
    if (!comment) {
        text = record.name;
        if (text.size() < DosNameWidth) text.resize(DosNameWidth, ' ');
        char sizeAndDate[40];
        if (record.size == 0) {
            std::snprintf(sizeAndDate, sizeof sizeAndDate, "    *Off-Line*    ");
        } else {
            const uint16_t date = static_cast<uint16_t>(record.date);
            int day = fatDay(date), month = fatMonth(date), year = fatYear(date) % 100;
            // A size wider than its column pushes the rest of the row on.
            std::snprintf(sizeAndDate, sizeof sizeAndDate, " %7lld %2d-%2d-%2d ", static_cast<long long>(record.size),
                          day, month, year);
        }
        text += sizeAndDate;
    }
    text += descriptionField(record.description, comment);

    gotoXY(1, row);
    if (isTagged(record)) {
        setTextColor(settings.barColor.foreground);
        writeText(cp437("√"));
    } else {
        writeText(" ");
    }
    if (!writeWithinRow(text)) clearToEndOfRow();
}

void showHelp(BrowserState& state) {
    showHelpPage(BrowserHelpPage);
    redrawBrowserScreen(state);
}

// Why the list could not be loaded whole, in two rows of the box.
std::pair<std::string, std::string> damageText(ListDamage damage, int openError) {
    switch (damage) {
    case ListDamage::CannotOpen: return {"FILES.BBS cannot be opened:", fileFailureText(openError) + "."};
    case ListDamage::ZeroByte: return {"FILES.BBS holds a zero byte; is it", "a binary file?"};
    case ListDamage::LongDescription:
        return {"FILES.BBS has a description longer", "than " + std::to_string(DescriptionLimit) + " characters."};
    case ListDamage::LongLine:
        return {"FILES.BBS has a line longer than", std::to_string(TextLineBound / 1024) + " KB."};
    case ListDamage::DataAfterEndMark: return {"FILES.BBS goes on after an end-of-", "file mark (Ctrl-Z)."};
    case ListDamage::ReadError: return {"FILES.BBS could not be read to its", "end."};
    case ListDamage::OutOfMemory: return {"FILES.BBS does not fit in memory.", ""};
    case ListDamage::None: break;
    }
    return {"", ""};
}

void showListNotWhole(ListDamage damage) {
    auto [first, second] = damageText(damage, fileTable.openError);
    drawBox(20, 8, {cp437("╔══════════════════════════════════════╗"),
                    cp437("║                                      ║"),
                    cp437("║                                      ║"),
                    cp437("║ Only what was read is shown, and it  ║"),
                    cp437("║ will not be saved.                   ║"),
                    cp437("╚══════════════════════════════════════╝")});
    gotoXY(22, 9);
    writeText(boxText(first, 36));
    gotoXY(22, 10);
    writeText(boxText(second, 36));
    waitForAnyKey();
}

// The area's download directory is missing: every file shows as off-line,
// and a list that would have to be made there cannot be saved.
void showDirectoryMissing(bool listCanBeSaved) {
    drawBox(20, 8, {cp437("╔══════════════════════════════════════╗"),
                    cp437("║ The download directory of this area  ║"),
                    cp437("║ does not exist: its files show as    ║"),
                    listCanBeSaved ? cp437("║ off-line.                            ║")
                                   : cp437("║ off-line, and nothing can be saved.  ║"),
                    cp437("╚══════════════════════════════════════╝")});
    waitForAnyKey();
}

void showListReadOnly() {
    drawBox(23, 9, {cp437("╔═══════════════════════════════╗"),
                    cp437("║ FILES.BBS is Read-Only! All   ║"),
                    cp437("║ changes will be lost at exit! ║"),
                    cp437("╚═══════════════════════════════╝")});
    waitForAnyKey();
}

constexpr const char* FilesDeletedText = "Files were already deleted; the list still names them.";

// After files were deleted the question says so: not saving leaves a list
// that names files which are gone.
bool askSave(bool filesDeleted) {
    if (filesDeleted) {
        const std::size_t width = std::strlen(FilesDeletedText);
        drawBox(11, 9, {boxTop(width), boxRow("Save modified FILES.BBS? [Y/n]", width), boxRow(FilesDeletedText, width),
                        boxBottom(width)});
    } else {
        drawBox(23, 9, {cp437("╔════════════════════════════════╗"),
                        cp437("║ Save modified FILES.BBS? [Y/n] ║"),
                        cp437("╚════════════════════════════════╝")});
    }
    return readYesNo(Answer::DefaultYes);
}

// A list that is not saved at the exit after files were deleted.
void tellListNotSaved() {
    const std::size_t width = std::strlen(FilesDeletedText);
    drawBox(11, 9, {boxTop(width), boxRow("FILES.BBS will not be saved:", width), boxRow(FilesDeletedText, width),
                    boxBottom(width)});
    waitForAnyKey();
}

void tellSaveFailed() {
    drawBox(21, 9, {cp437("╔════════════════════════════════════╗"),
                    cp437("║ Unable to save FILES.BBS! The list ║"),
                    cp437("║ on disk has not been changed.      ║"),
                    cp437("╚════════════════════════════════════╝")});
    waitForAnyKey();
}

// "1 entry", "3 entries".
std::string counted(int count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

// A box of text rows, as wide as its widest row, in the middle of the window.
void drawTextBox(const std::vector<std::string>& rows) {
    std::size_t width = 0;
    for (const std::string& row : rows) width = std::max(width, row.size());
    width = std::min<std::size_t>(width, 74);
    drawBoxOfRows(static_cast<int>(78 - (width + 4)) / 2 + 1, 8, rows, width);
}

// The names of entries, joined and wrapped into rows of the box.
void addNameRows(std::vector<std::string>& rows, const std::vector<std::string>& names) {
    constexpr std::size_t Width = 70;
    constexpr std::size_t MostRows = 4;
    std::string row;
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::string name = names[k] + (k + 1 < names.size() ? "," : "");
        if (!row.empty() && row.size() + 1 + name.size() > Width) {
            if (rows.size() + 1 >= MostRows + 2) {
                rows.push_back(row + " and " + std::to_string(names.size() - k) + " more");
                return;
            }
            rows.push_back(row);
            row.clear();
        }
        row += (row.empty() ? "" : " ") + name;
    }
    if (!row.empty()) rows.push_back(row);
}

// After a save that merged what the BBS wrote into the list meanwhile.
void tellMergedFromDisk(const ListMerge& merge) {
    std::vector<std::string> rows = {"FILES.BBS was changed on disk while it was open here.",
                                     counted(merge.added, "entry", "entries") + " added and " +
                                         counted(merge.countsKept, "download count", "download counts") +
                                         " kept from the list on disk"};
    if (merge.takenFromDisk > 0)
        rows.push_back(counted(merge.takenFromDisk, "description", "descriptions") + " changed on disk taken over");
    if (merge.removed > 0)
        rows.push_back(counted(merge.removed, "entry", "entries") + " removed on disk left out");
    if (!merge.bothChanged.empty()) {
        rows.push_back("Changed here and on disk, your text kept:");
        addNameRows(rows, merge.bothChanged);
    }
    drawTextBox(rows);
    waitForAnyKey();
}

// A save that left the list on disk as it was because of what is on disk.
void tellDiskListNotWritten(const ListSave& save) {
    std::vector<std::string> rows;
    if (save.outcome == SaveOutcome::DiskNotWhole) {
        auto [first, second] = damageText(save.diskDamage, save.diskOpenError);
        rows = {"FILES.BBS was changed on disk and can no longer be read whole:", first + " " + second};
    } else {
        rows = {"FILES.BBS kept changing on disk while it was saved."};
    }
    rows.push_back("It was not written over. Your changes are kept: F2 saves again.");
    drawTextBox(rows);
    waitForAnyKey();
}

// After the table changed in a save: the cursor stays where it was, within
// the list.
void fitCursorToList(BrowserState& state) {
    if (lastSlot() < 0) {
        putPlaceholderEntry();
        state.top = 0;
        state.cursorRow = 1;
    } else if (cursorSlot(state) > lastSlot()) {
        moveBrowserEnd(state);
    }
}

// Saves the table; a list that was not saved is told of (the old list is as
// it was). A list that was not read whole is never given to the writer.
bool writeList(BrowserState& state) {
    ListSave save = saveFileList(state.area.downloadPath, state.area.fileListPath, state.area.areaNumber);
    if (save.outcome == SaveOutcome::DiskNotWhole || save.outcome == SaveOutcome::DiskKeptChanging) {
        tellDiskListNotWritten(save);
        fitCursorToList(state);
        return false;
    }
    if (save.outcome != SaveOutcome::Saved) {
        tellSaveFailed();
        return false;
    }
    state.filesDeleted = false;
    fitCursorToList(state);
    if (mergedAnything(save.merged)) tellMergedFromDisk(save.merged);
    return true;
}


// Temporary files that a killed run left in the area's directories go
// before the area is worked on.
void removeLeftovers(const AreaRecord& area) {
    removeStaleTemporaryFiles(area.downloadPath);
    const std::string listPath = listFilePath(area.downloadPath, area.fileListPath);
    std::string_view listDirectory = directoryPart(listPath);
    if (!listDirectory.empty() && !sameDirectory(listDirectory, area.downloadPath))
        removeStaleTemporaryFiles(listDirectory);
}

// Loads the list into the table and sets the state up for browsing.
void loadList(BrowserState& state) {
    removeLeftovers(state.area);
    readFileList(state.areaPosition, showLineRead);
    settleListAsRead();   // before the placeholder entry of an empty list goes in
    state.top = 0;
    state.cursorRow = 1;
    state.listStatus = 0;

    const std::string listPath = listFilePath(state.area.downloadPath, state.area.fileListPath);
    FoundFile list;
    if (findNormalFile(listPath, list) && list.readOnly) {
        state.listStatus |= ReadOnlyListStatus;
        showListReadOnly();
    }
    state.listDamage = fileTable.damage;
    if (state.listDamage != ListDamage::None) {
        state.listStatus |= ReadOnlyListStatus;
        showListNotWhole(state.listDamage);
    }
    if (!directoryExists(state.area.downloadPath)) {
        // A list can only be made where its directory exists.
        bool listCanBeSaved = directoryExists(directoryPart(listPath));
        if (!listCanBeSaved) state.listStatus |= ReadOnlyListStatus;
        showDirectoryMissing(listCanBeSaved);
    }

    if (lastSlot() < 0) {
        putPlaceholderEntry();
        // A read-only list stays read-only: its box has told the sysop that
        // nothing will be saved.
        state.listStatus |= ModifiedStatus;
    }
}

}  // namespace

void showLineRead(int lineNumber) {
    static ProgressPace pace;
    if (lineNumber == 1) {
        pace = ProgressPace();
        drawBox(28, 9, {cp437("╔═════════════════════╗"), cp437("║ Reading line #      ║"),
                        cp437("╚═════════════════════╝")});
    }
    usePopupColors();
    // A six-digit number starts one column earlier so that it stays inside.
    gotoXY(lineNumber > 99999 ? 44 : 45, 10);
    consolePrintf("%d", std::min(lineNumber, 999999));
    pace.presentWhenDue();
}

void setModified(BrowserState& state) { state.listStatus |= ModifiedStatus; }

bool storeWhenChanged(BrowserState& state, int slot, std::string_view text) {
    std::string& description = slotDescription(slot);
    if (description == text) return false;
    description.assign(text.substr(0, DescriptionLimit));
    setModified(state);
    return true;
}

void putPlaceholderEntry() {
    fileTable.entries.resize(1);
    FileRecord& dummy = slotRecord(0);
    dummy.name = "DUMMY.TXT";
    dummy.size = 0;
    dummy.date = 0;
    dummy.flags = 0;
    dummy.description = settings.noDescText;
}

namespace {

constexpr int CtrlT = key::ctrl('T');

struct BrowserCommand {
    int key;
    void (*run)(BrowserState&);
};

// Every key of the browser and its command; Esc and Q (leaving) are the loop's.
const BrowserCommand browserCommands[] = {
    {key::ext(key::F1), showHelp},
    {key::ext(key::F2), saveListNow},
    {key::ext(key::Up), moveBrowserUp},
    {key::ext(key::Down), moveBrowserDown},
    {key::ext(key::PgUp), pageBrowserUp},
    {key::ext(key::PgDn), pageBrowserDown},
    {key::ext(key::Home), moveBrowserHome},
    {key::ext(key::End), moveBrowserEnd},
    {' ', toggleTagAndMoveDown},
    {'T', toggleTagAndMoveDown},
    {key::ext(key::AltT), tagAllFiles},
    {CtrlT, untagAllFiles},
    {'R', [](BrowserState& state) { removeOneEntry(state, false); }},
    {key::ext(key::AltR), [](BrowserState& state) { removeTaggedEntriesOf(state, false); }},
    {'D', [](BrowserState& state) { deleteOneEntry(state, false); }},
    {key::ext(key::Del), [](BrowserState& state) { deleteOneEntry(state, false); }},
    {key::ext(key::AltD), [](BrowserState& state) { deleteTaggedEntries(state, false); }},
    {'F', touchOneFile},
    {key::ext(key::AltF), touchTaggedFiles},
    {'?', showAreaInformation},
    {'A', viewArchiveUnderCursor},
    {'S', sortList},
    {key::Enter, editEntryUnderCursor},
    {'C', copyOneEntry},
    {'M', moveOneEntry},
    {key::ext(key::AltC), copyTaggedEntries},
    {key::ext(key::AltM), moveTaggedEntries},
    {'I', importOneDescription},
    {key::ext(key::AltI), importTaggedDescriptions},
    {'P', pictureSizeOfOne},
    {key::ext(key::AltP), pictureSizesOfTagged},
    {'V', viewPictureUnderCursor},
    {'O', addMissingFiles},
    {'/', findInArea},
    {key::ext(key::F3), findNextInArea},
    {key::ext(key::AltSlash), tagMatchingEntries},
};

}  // namespace

void writeBrowserTitle(const BrowserState& state) {
    char title[100];
    std::snprintf(title, sizeof title, "[ %d - %s ]", state.area.areaNumber, state.area.areaName);
    // A long name stops before the border's corner; control bytes of the name
    // show as glyphs, as in the selector's rows.
    writeBorderTitle(title);
    useListWindow();
}

void drawBrowserPage(const BrowserState& state) {
    for (int row = 1; row <= PageRows; ++row) drawBrowserRow(state, row);
    if (lastSlot() <= PageRows) {
        useDefaultColors();
        for (int row = lastSlot() + 2; row <= PageRows; ++row) {
            gotoXY(1, row);
            clearToEndOfRow();
        }
    }
}

void redrawBrowserScreen(const BrowserState& state) {
    drawScreenFrame(true);
    writeBrowserTitle(state);
}

void moveBrowserUp(BrowserState& state) {
    if (state.cursorRow > 1) --state.cursorRow;
    else if (state.top > 0) --state.top;
}

void moveBrowserDown(BrowserState& state) {
    if (state.cursorRow < PageRows && state.cursorRow < lastSlot() + 1) ++state.cursorRow;
    else if (state.top + PageRows - 1 < lastSlot()) ++state.top;
}

void moveBrowserHome(BrowserState& state) {
    state.top = 0;
    state.cursorRow = 1;
}

void moveBrowserEnd(BrowserState& state) {
    if (lastSlot() >= PageRows) {
        state.top = lastSlot() - (PageRows - 1);
        state.cursorRow = PageRows;
    } else {
        state.cursorRow = lastSlot() + 1;
    }
}

void moveBrowserTo(BrowserState& state, int slot) {
    if (slot < 0 || slot > lastSlot()) return;
    if (slot < state.top || slot >= state.top + PageRows) {
        const int lastTop = lastSlot() >= PageRows ? lastSlot() - (PageRows - 1) : 0;
        state.top = slot < lastTop ? slot : lastTop;
    }
    state.cursorRow = slot - state.top + 1;
}

// A page move shifts the list by 20 slots, so that one row stays in view,
// and the cursor keeps its row. With less than a page to go, the list stops
// at its first or last page as Home and End leave it.
void pageBrowserUp(BrowserState& state) {
    if (state.top > PageRows - 1) state.top -= PageRows - 1;
    else moveBrowserHome(state);
}

void pageBrowserDown(BrowserState& state) {
    if (state.top + 2 * PageRows - 1 <= lastSlot()) state.top += PageRows - 1;
    else moveBrowserEnd(state);
}

void runBrowserKey(BrowserState& state, int pressed) {
    // The table as read or saved is the base of the next save's merge: it
    // is taken before a command may change the table.
    settleListAsRead();
    // A command over many files looks their names up in one listing of each
    // directory.
    NamesWalk names;
    for (const BrowserCommand& command : browserCommands) {
        if (command.key == pressed) {
            command.run(state);
            return;
        }
    }
}

void saveListNow(BrowserState& state) {
    if (state.listDamage != ListDamage::None) {
        showListNotWhole(state.listDamage);
        return;
    }
    if (writeList(state)) state.listStatus &= ~ModifiedStatus;
}

bool leaveBrowser(BrowserState& state) {
    if (!isModified(state)) return true;
    if (isReadOnlyList(state)) {
        if (state.filesDeleted) tellListNotSaved();
        return true;
    }
    if (!askSave(state.filesDeleted)) return true;
    return writeList(state);
}

// The slot of the entry that the bar is to start on: its slot when the list
// still holds it there, else the first file entry of that name.
int slotOfEntry(const EntryToShow& entry) {
    if (entry.slot >= 0 && entry.slot <= lastSlot() && sameNameIgnoringCase(slotRecord(entry.slot).name, entry.name))
        return entry.slot;
    for (int slot = 0; slot <= lastSlot(); ++slot)
        if (!entry.name.empty() && sameNameIgnoringCase(slotRecord(slot).name, entry.name)) return slot;
    return -1;
}

void browseArea(int areaPosition, const EntryToShow* start) {
    BrowserState state;
    state.areaPosition = areaPosition;
    useListWindow();
    useDefaultColors();
    clearWindow();
    if (!readAreaRecord(areaPosition, state.area)) return;
    writeBrowserTitle(state);
    loadList(state);
    if (start) moveBrowserTo(state, slotOfEntry(*start));

    for (;;) {
        useDefaultColors();
        writeBrowserTitle(state);
        drawBrowserPage(state);
        int pressed = readListKey();
        if (pressed == key::Esc || pressed == 'Q') {
            if (leaveBrowser(state)) return;
            continue;
        }
        runBrowserKey(state, pressed);
    }
}
