// Copying and moving entries into another area. The file is always copied
// byte by byte into the destination directory (a move deletes the source
// afterwards, in the browser), and the entry is appended to the list that the
// destination area uses.
#include "browser/copymove.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/areafiles.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/commands.h"
#include "browser/selector.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"
#include "os/safewrite.h"
#include "ui/frame.h"

namespace {

// Why an entry was not carried over.
enum class CopyProblem {
    NameLeavesArea,
    ListFile,
    ListUnreadable,
    ListUnopenable,
    SharedDirectory,
    SourceUnreadable,
    TargetUnwritable,
    TargetAppeared,
    ListUnwritable,
    ListKeptChanging,
};

// The problem, and for those that a failed call of the system caused, the
// errno of that call, kept from the failure to the box.
struct CopyFailure {
    CopyProblem problem;
    int error = 0;
};

// Whether the system's reason belongs in the box.
bool toldWithReason(CopyProblem problem) {
    return problem == CopyProblem::ListUnopenable || problem == CopyProblem::SourceUnreadable ||
           problem == CopyProblem::TargetUnwritable || problem == CopyProblem::ListUnwritable;
}

struct ProblemText {
    const char* first;
    const char* second;
};

// Problems told with a reason end on a colon; the reason follows.
ProblemText problemText(CopyProblem problem) {
    switch (problem) {
    case CopyProblem::NameLeavesArea: return {"Its name leads out of the file area;", "it is skipped."};
    case CopyProblem::ListFile: return {"It belongs to the file lists; it is", "skipped."};
    case CopyProblem::ListUnreadable: return {"The destination list cannot be", "read whole."};
    case CopyProblem::ListUnopenable: return {"The destination list cannot be opened:", ""};
    case CopyProblem::SharedDirectory: return {"Both areas use the same directory", "or the same list."};
    case CopyProblem::SourceUnreadable: return {"It cannot be read:", ""};
    case CopyProblem::TargetUnwritable: return {"It cannot be written into the", "destination directory:"};
    case CopyProblem::TargetAppeared: return {"A file of that name has appeared in", "the destination directory."};
    case CopyProblem::ListUnwritable: return {"Its entry cannot be added to the", "destination list:"};
    case CopyProblem::ListKeptChanging: return {"The destination list kept changing", "while the entry was put in."};
    }
    return {"", ""};
}

const char* operationWord(char operation) { return operation == 'C' ? "copied." : "moved. "; }

void writeAt(int column, int row, std::string_view text) {
    gotoXY(column, row);
    writeText(text);
}

const char* operationVerb(char operation) { return operation == 'C' ? "copy" : "move"; }

void refuseCurrentArea(char operation) {
    std::string middle = std::string("║ You can't ") + operationVerb(operation) + " to the current file-area! ║";
    drawBox(17, 9, {cp437("╔") + cp437Repeated("═", 42) + cp437("╗"), cp437(middle),
                    cp437("╚") + cp437Repeated("═", 42) + cp437("╝")});
    waitForAnyKey();
}

constexpr std::size_t ProblemWidth = 38;   // the text rows of the boxes at column 18

// Nothing goes into an area on CD-ROM: its files and its list stay as they are.
void refuseCdRomArea(char operation) {
    const std::string why = std::string("You can't ") + operationVerb(operation) +
                            " to a CD-ROM file-area: its files and list stay as they are.";
    drawBoxOfRows(18, 9, wordRows(why, ProblemWidth), ProblemWidth);
    waitForAnyKey();
}

// Tells why the entry was not carried over, naming its file, with the
// system's reason where a failed call caused it.
void tellProblem(const std::string& name, char operation, const CopyFailure& failure) {
    std::string field = boxName(name);
    field.resize(DosNameWidth, ' ');
    const ProblemText text = problemText(failure.problem);
    std::vector<std::string> rows = {"The file " + field + " was not " + operationWord(operation), text.first};
    if (*text.second) rows.push_back(text.second);
    if (toldWithReason(failure.problem))
        for (std::string& row : wordRows(fileFailureText(failure.error) + ".", ProblemWidth)) rows.push_back(row);
    while (rows.size() < 3) rows.emplace_back();
    drawBoxOfRows(18, 8, rows, ProblemWidth);
    waitForAnyKey();
}

bool askReplace(const std::string& name) {
    drawBox(18, 8, {cp437("╔") + cp437Repeated("═", 40) + cp437("╗"),
                    cp437("║ Caution! The file              already ║"),
                    cp437("║ exists in the destination directory.   ║"),
                    cp437("║ Replace it with the new file? [Y/n]    ║"),
                    cp437("╚") + cp437Repeated("═", 40) + cp437("╝")});
    writeAt(38, 9, boxName(name));
    return readYesNo(Answer::DefaultYes);
}

// A byte count of the progress box: right-aligned in seven columns, a
// longer one running on into the blanks after them, never onto the border.
std::string byteCountField(long long count) {
    constexpr int FieldWidth = 16;   // from column 43 up to the border
    constexpr long long Widest = 9999999999999999LL;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%7lld", std::min(std::max(count, 0LL), Widest));
    std::string field = digits;
    field.resize(FieldWidth, ' ');
    return field;
}

void drawProgressBox(const FileRecord& record, char operation) {
    std::string fileRow = std::string("║ File              is being ") + operationWord(operation) + "     ║";
    drawBox(18, 8, {cp437("╔") + cp437Repeated("═", 40) + cp437("╗"), cp437(fileRow),
                    cp437("║ Total file-size      : ") + byteCountField(record.size) + cp437("║"),
                    cp437("║ Total bytes processed: ") + byteCountField(0) + cp437("║"),
                    cp437("╚") + cp437Repeated("═", 40) + cp437("╝")});
    writeAt(25, 9, boxName(record.name));
}

void showBytesProcessed(long long total) { writeAt(43, 11, byteCountField(total)); }

// Whether the destination works on this area's own files: the same download
// directory, or the same list, however the paths are spelt.
bool sharesSourceArea(const AreaRecord& source, const AreaRecord& destination) {
    return sameDirectory(source.downloadPath, destination.downloadPath) ||
           namesSameFile(listFilePath(source.downloadPath, source.fileListPath),
                         listFilePath(destination.downloadPath, destination.fileListPath));
}

// A file that belongs to the lists of either area is never copied or moved,
// nor is any file copied over one of them.
bool touchesTheLists(const AreaRecord& source, const CopyWalk& walk, const std::string& name) {
    const std::string sourcePath = std::string(source.downloadPath) + name;
    const std::string targetPath = std::string(walk.destination.downloadPath) + name;
    return belongsToTheLists(source, walk.sourceLists, name) || isListFileOf(walk.destinationLists, sourcePath) ||
           isListFileOf(walk.destinationLists, targetPath);
}

CopyFailure failureOf(CopyFault fault, int error) {
    switch (fault) {
    case CopyFault::SourceUnreadable: return {CopyProblem::SourceUnreadable, error};
    case CopyFault::TargetExists: return {CopyProblem::TargetAppeared};
    case CopyFault::TargetUnwritable:
    case CopyFault::None: break;
    }
    return {CopyProblem::TargetUnwritable, error};
}


}  // namespace

namespace {

// Chooses the destination (once per walk) and reads its record; false when
// the walk is to stop before any entry. The current area and an area on
// CD-ROM are refused with a box.
bool chooseDestination(CopyWalk& walk) {
    if (walk.destinationArea == 0) {
        int chosen = selectArea(walk.currentArea, SelectDestination, nullptr, walk.selectorTitle);
        walk.destinationArea = chosen == AreaFileMissing ? 0 : chosen;
        if (walk.destinationArea == walk.currentArea) {
            refuseCurrentArea(walk.operation);
            walk.destinationArea = 0;
            return false;
        }
        if (walk.destinationArea == 0) return false;
        if (!readAreaRecord(walk.destinationArea, walk.destination)) {
            walk.destinationArea = 0;
            return false;
        }
    }
    if (!isCdRomArea(walk.destination)) return true;
    refuseCdRomArea(walk.operation);
    walk.destinationArea = 0;
    return false;
}

// What the walk finds on disk once, before its first file: both areas' list
// files, whether the areas share their files, the names the destination's
// list holds. false (after the box) when the walk cannot go on.
bool lookAtBothAreas(const AreaRecord& source, CopyWalk& walk, const std::string& name) {
    if (walk.areasLookedAt) return true;
    if (sharesSourceArea(source, walk.destination)) {
        tellProblem(name, walk.operation, {CopyProblem::SharedDirectory});
        return false;
    }
    walk.sourceLists = listFilesOf(source);
    walk.destinationLists = listFilesOf(walk.destination);
    int openError = 0;
    if (!readListedNames(walk.destinationLists.listPath, walk.destinationNames, &openError)) {
        if (openError != 0) tellProblem(name, walk.operation, {CopyProblem::ListUnopenable, openError});
        else tellProblem(name, walk.operation, {CopyProblem::ListUnreadable});
        return false;
    }
    walk.areasLookedAt = true;
    return true;
}

// Puts the entry into the destination's list: in place of the entry that
// names the file already (the list names each file once), else at its end.
// The failure that kept it out, if any.
std::optional<CopyFailure> addToDestinationList(CopyWalk& walk, const FileRecord& record) {
    std::string entry;
    appendEntryLines(entry, record);
    const std::string& listPath = walk.destinationLists.listPath;
    std::string name = upperCasedName(record.name);
    if (walk.destinationNames.count(name) != 0) {
        // The entry is put in place of the old one in the bytes read just
        // before; a list that the BBS wrote meanwhile is read again.
        constexpr int Attempts = 4;
        bool entryGone = false;
        for (int attempt = 1; attempt <= Attempts && !entryGone; ++attempt) {
            std::string bytes;
            FoundFile list;
            const FileStamp read = stampOfFile(listPath);
            if (!findNormalFile(listPath, list)) return CopyFailure{CopyProblem::ListUnwritable, ENOENT};
            if (list.readOnly) return CopyFailure{CopyProblem::ListUnwritable, EACCES};
            if (!readWholeFile(listPath, bytes)) return CopyFailure{CopyProblem::ListUnwritable, errno};
            entryGone = !replaceEntryInListBytes(bytes, record.name, entry);
            if (entryGone) break;   // the file is listed anew
            ReplaceWatch watch;
            watch.unchanged = [&listPath, &read] { return stampOfFile(listPath) == read; };
            if (replaceFileBytes(listPath, "", bytes, &watch)) return std::nullopt;
            if (errno != EAGAIN) return CopyFailure{CopyProblem::ListUnwritable, errno};
        }
        if (!entryGone) return CopyFailure{CopyProblem::ListKeptChanging};
    }
    if (!appendTextFile(listPath, entry)) return CopyFailure{CopyProblem::ListUnwritable, errno};
    walk.destinationNames.insert(std::move(name));
    return std::nullopt;
}

}  // namespace

namespace {

// Copies the entry's file with the progress box's byte count running (on the
// terminal at the walk's pace); the source is opened and closed here. The
// failure, if any, with its errno.
std::optional<CopyFailure> copyEntryFile(const std::string& sourcePath, const std::string& targetPath,
                                         bool replaceExisting, ProgressPace& pace) {
    FILE* source = openFile(sourcePath, "rb");
    if (!source) return CopyFailure{CopyProblem::SourceUnreadable, errno};
    CopyFault fault = copyOpenFile(source, targetPath, replaceExisting, [&pace](long long total) {
        showBytesProcessed(total);
        pace.presentWhenDue();
    });
    const int error = errno;
    std::fclose(source);
    if (fault == CopyFault::None) return std::nullopt;
    return failureOf(fault, error);
}

// A move out of an area that gives up its files renames each file into the
// destination, where both lie on one file system and no file is replaced.
RenameOutcome renameForMove(const AreaRecord& source, const CopyWalk& walk, const std::string& sourcePath,
                            const std::string& targetPath, bool replaceExisting) {
    const bool givesUpFiles = source.fileListPath[0] == '\0' && !isCdRomArea(source);
    if (walk.operation != 'M' || !givesUpFiles || replaceExisting) return RenameOutcome::NotRenamed;
    return renameFileInto(sourcePath, targetPath, false);
}

// Carries the entry over: its file (none for an off-line entry), renamed or
// copied, then its entry in the destination's list. When the entry cannot be
// listed, a file renamed just now goes back and a copy made just now goes
// again (one that replaced a file cannot be taken back, and stays). The
// problem that kept it from arriving, if any.
std::optional<CopyFailure> carryOver(const AreaRecord& source, CopyWalk& walk, const FileRecord& record,
                                     bool replaceExisting) {
    drawProgressBox(record, walk.operation);
    walk.pace.presentWhenDue();
    const std::string sourcePath = std::string(source.downloadPath) + record.name;
    const std::string targetPath = std::string(walk.destination.downloadPath) + record.name;
    const bool carriesFile = record.size > 0;
    RenameOutcome renamed = RenameOutcome::NotRenamed;
    if (carriesFile) {
        renamed = renameForMove(source, walk, sourcePath, targetPath, replaceExisting);
        if (renamed == RenameOutcome::Moved) showBytesProcessed(record.size);
        if (renamed == RenameOutcome::TargetExists) return CopyFailure{CopyProblem::TargetAppeared};
        if (renamed == RenameOutcome::Failed) return CopyFailure{CopyProblem::TargetUnwritable, errno};
        if (renamed == RenameOutcome::NotRenamed) {
            if (std::optional<CopyFailure> failure = copyEntryFile(sourcePath, targetPath, replaceExisting, walk.pace))
                return failure;
        }
    }
    if (std::optional<CopyFailure> failure = addToDestinationList(walk, record)) {
        if (renamed == RenameOutcome::Moved) renameFileInto(targetPath, sourcePath, false);
        else if (carriesFile && !replaceExisting) deleteFile(targetPath);
        return failure;
    }
    if (renamed == RenameOutcome::Moved) walk.filesRenamed = true;
    return std::nullopt;
}

// The problem that keeps the walk from carrying this entry at all: a name
// that leads out of the area, or a file of the lists.
std::optional<CopyFailure> refusalOf(const AreaRecord& source, const CopyWalk& walk, const std::string& name) {
    if (!nameStaysInArea(name)) return CopyFailure{CopyProblem::NameLeavesArea};
    if (touchesTheLists(source, walk, name)) return CopyFailure{CopyProblem::ListFile};
    return std::nullopt;
}

}  // namespace

EntryOutcome copyOrMoveEntry(int slot, const AreaRecord& source, CopyWalk& walk) {
    if (slot < 0 || slot > lastSlot()) return EntryOutcome::WalkEnds;
    FileRecord& record = slotRecord(slot);
    if (!chooseDestination(walk) || !lookAtBothAreas(source, walk, record.name)) return EntryOutcome::WalkEnds;
    // An entry passed over is untagged, so that a move leaves it where it is.
    if (std::optional<CopyFailure> refusal = refusalOf(source, walk, record.name)) {
        tellProblem(record.name, walk.operation, *refusal);
        setTagged(record, false);
        return EntryOutcome::PassedOver;
    }
    const bool targetExists = fileExists(std::string(walk.destination.downloadPath) + record.name);
    if (targetExists && !askReplace(record.name)) {
        setTagged(record, false);
        return EntryOutcome::PassedOver;
    }
    if (std::optional<CopyFailure> failure = carryOver(source, walk, record, targetExists)) {
        tellProblem(record.name, walk.operation, *failure);
        return EntryOutcome::WalkEnds;
    }
    return EntryOutcome::Arrived;
}

namespace {

// A move out of an area that never deletes its files is a copy: the file
// and its entry stay, and the sysop is told.
void tellMoveKeptFiles(const BrowserState& state, int count, const std::string& name) {
    constexpr int Width = 38;
    char first[48];
    if (count == 1)
        std::snprintf(first, sizeof first, "The file              was copied;");
    else
        std::snprintf(first, sizeof first, "%5d files were copied;", count);
    const char* why = isCdRomArea(state.area) ? "this area lies on CD-ROM." : "this area has a list of its own.";
    drawBox(18, 9, {boxTop(Width), boxRow(first, Width), boxRow("they stay here with their entries, as", Width),
                    boxRow(why, Width), boxBottom(Width)});
    if (count == 1) writeAt(29, 10, boxName(name));
    waitForAnyKey();
}

// Finishes a move: each entry that arrived has its source file deleted and
// leaves the list, whether or not the walk went through to its end. Where
// the file stays (an area that keeps its files, a file that could not be
// deleted), its entry stays too, untagged, and the sysop is told why.
void finishMove(BrowserState& state, const std::vector<int>& arrived) {
    std::vector<bool> leaving(fileTable.entries.size(), false);
    const bool keepsFiles = areaKeepsItsFiles(state) || isCdRomArea(state.area);
    const ListFiles lists = listFilesOf(state.area);
    int kept = 0, failed = 0;
    std::string firstFailed;
    FileResult firstWhy;
    for (int slot : arrived) {
        const FileResult deletion = keepsFiles ? FileResult{FileOutcome::NoFile} : deleteFileFromDisk(state, lists, slot);
        if (!keepsFiles && !fileStays(deletion)) {
            leaving[static_cast<std::size_t>(slot)] = true;
            continue;
        }
        setTagged(slotRecord(slot), false);
        if (keepsFiles) {
            ++kept;
        } else if (failed++ == 0) {
            firstFailed = slotRecord(slot).name;
            firstWhy = deletion;
        }
    }

    const std::string firstName = arrived.empty() ? "" : slotRecord(arrived.front()).name;
    if (kept > 0) tellMoveKeptFiles(state, kept, firstName);
    if (failed > 0) tellFilesNotDeleted(failed, firstFailed, firstWhy);
    useDefaultColors();
    if (std::find(leaving.begin(), leaving.end(), true) != leaving.end()) removeMarkedSlots(state, leaving);
}

// A move carries files with their entries; a tagged comment line has no
// file, so it stays where it is, tagged, and the sysop is told.
void tellCommentLinesStay(int count) {
    constexpr int Width = 38;
    const std::string what = count == 1 ? "The tagged comment line stays"
                                        : std::to_string(count) + " tagged comment lines stay";
    std::vector<std::string> rows = wordRows(what + " in this list: a move carries files with their entries only.",
                                             Width);
    drawBoxOfRows(18, 9, rows, Width);
    waitForAnyKey();
}

// What the selector's title says is being done: "[ Copy GAME.ZIP to: ]", or
// "[ Move 12 tagged files to: ]". A long name is cut, "»" marking the cut,
// so that the title ends inside the border.
std::string selectorTitleFor(char operation, const std::string& what) {
    const std::string before = std::string("[ ") + (operation == 'C' ? "Copy " : "Move ");
    const std::string after = " to: ]";
    std::string shown = what;
    if (before.size() + shown.size() + after.size() > BorderTitleWidth) {
        shown.resize(BorderTitleWidth - before.size() - after.size() - 1);
        shown += cp437("»");
    }
    return before + shown + after;
}

void copyOrMoveUnderCursor(BrowserState& state, char operation) {
    const int slot = cursorSlot(state);
    if (slotRecord(slot).name.empty()) return;
    CopyWalk walk{operation, state.areaPosition};
    walk.selectorTitle = selectorTitleFor(operation, slotRecord(slot).name);
    if (copyOrMoveEntry(slot, state.area, walk) == EntryOutcome::Arrived && operation == 'M')
        finishMove(state, {slot});
    if (walk.filesRenamed) state.filesDeleted = true;
}

// The destination is chosen once, by the first entry. A copied entry is
// untagged; a moved one leaves the list (finishMove), also when the walk
// ends early. Tagged comment lines are passed by: they stay, tagged, and a
// move says so.
void copyOrMoveTagged(BrowserState& state, char operation) {
    int taggedFiles = 0, taggedComments = 0;
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        const FileRecord& record = slotRecord(slot);
        if (isTagged(record)) ++(record.name.empty() ? taggedComments : taggedFiles);
    }
    if (taggedFiles == 0) {
        if (operation == 'M' && taggedComments > 0) tellCommentLinesStay(taggedComments);
        useDefaultColors();
        return;
    }
    DirectorySyncsAtEnd directorySyncs;
    CopyWalk walk{operation, state.areaPosition};
    walk.selectorTitle = selectorTitleFor(operation, std::to_string(taggedFiles) +
                                                         (taggedFiles == 1 ? " tagged file" : " tagged files"));
    std::vector<int> arrived;
    bool wentThrough = true;
    for (int slot = 0; slot <= lastSlot() && wentThrough; ++slot) {
        const FileRecord& record = slotRecord(slot);
        if (!isTagged(record) || record.name.empty()) continue;
        switch (copyOrMoveEntry(slot, state.area, walk)) {
        case EntryOutcome::Arrived:
            arrived.push_back(slot);
            if (operation == 'C') setTagged(slotRecord(slot), false);
            break;
        case EntryOutcome::PassedOver: break;
        case EntryOutcome::WalkEnds: wentThrough = false; break;
        }
    }
    // The copies' names are on the disk before any source file goes.
    syncDeferredDirectories();
    if (operation == 'M' && walk.destinationArea != 0) {
        if (!arrived.empty()) finishMove(state, arrived);
        if (taggedComments > 0 && wentThrough) tellCommentLinesStay(taggedComments);
    }
    useDefaultColors();
    if (walk.filesRenamed) state.filesDeleted = true;
}

}  // namespace

void copyOneEntry(BrowserState& state) { copyOrMoveUnderCursor(state, 'C'); }
void moveOneEntry(BrowserState& state) { copyOrMoveUnderCursor(state, 'M'); }
void copyTaggedEntries(BrowserState& state) { copyOrMoveTagged(state, 'C'); }
void moveTaggedEntries(BrowserState& state) { copyOrMoveTagged(state, 'M'); }
