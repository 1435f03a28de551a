// Copying and moving entries into another area. The file is always copied
// byte by byte into the destination directory (a move deletes the source
// afterwards, in the browser), and the entry is appended to the list that the
// destination area uses.
#include "browser/commands.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/selector.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "ui/frame.h"

namespace {

constexpr int NameWidth = 12;            // the blank field of a box's name
constexpr int ProgressRefreshBlocks = 64;   // the byte count reaches the terminal every 64 KB

// Why an entry was not carried over.
enum class CopyProblem {
    NameLeavesArea,
    SharedDirectory,
    SourceUnreadable,
    TargetUnwritable,
    TargetAppeared,
    ListUnwritable,
};

struct ProblemText {
    const char* first;
    const char* second;
};

ProblemText problemText(CopyProblem problem) {
    switch (problem) {
    case CopyProblem::NameLeavesArea: return {"Its name leads out of the file area;", "it is skipped."};
    case CopyProblem::SharedDirectory: return {"Both areas use the same directory", "or the same list."};
    case CopyProblem::SourceUnreadable: return {"It cannot be read.", ""};
    case CopyProblem::TargetUnwritable: return {"It cannot be written into the", "destination directory."};
    case CopyProblem::TargetAppeared: return {"A file of that name has appeared in", "the destination directory."};
    case CopyProblem::ListUnwritable: return {"Its entry cannot be added to the", "destination list."};
    }
    return {"", ""};
}

const char* operationWord(char operation) { return operation == 'C' ? "copied." : "moved. "; }

void writeAt(int column, int row, std::string_view text) {
    gotoXY(column, row);
    writeText(text);
}

void refuseCurrentArea(char operation) {
    std::string middle = std::string("║ You can't ") + (operation == 'C' ? "copy" : "move") + " to the current file-area! ║";
    drawBox(17, 9, {cp437("╔") + cp437Repeated("═", 42) + cp437("╗"), cp437(middle),
                    cp437("╚") + cp437Repeated("═", 42) + cp437("╝")});
    waitForAnyKey();
}

// Tells why the entry was not carried over, naming its file.
void tellProblem(const std::string& name, char operation, CopyProblem problem) {
    std::string notDone = std::string("║ The file              was not ") + operationWord(operation) + "  ║";
    drawBox(18, 8, {cp437("╔") + cp437Repeated("═", 40) + cp437("╗"), cp437(notDone),
                    cp437("║                                        ║"),
                    cp437("║                                        ║"),
                    cp437("╚") + cp437Repeated("═", 40) + cp437("╝")});
    writeAt(29, 9, boxText(name, NameWidth));
    ProblemText text = problemText(problem);
    writeAt(20, 10, text.first);
    writeAt(20, 11, text.second);
    waitForAnyKey();
}

bool askReplace(const std::string& name) {
    drawBox(18, 8, {cp437("╔") + cp437Repeated("═", 40) + cp437("╗"),
                    cp437("║ Caution! The file              already ║"),
                    cp437("║ exists in the destination directory.   ║"),
                    cp437("║ Replace it with the new file? [Y/n]    ║"),
                    cp437("╚") + cp437Repeated("═", 40) + cp437("╝")});
    writeAt(38, 9, boxText(name, NameWidth));
    return readYesNo(Answer::DefaultYes);
}

void drawProgressBox(const FileRecord& record, char operation) {
    char sizeRow[60];
    std::snprintf(sizeRow, sizeof sizeRow, "║ Total file-size      : %7d         ║", static_cast<int>(record.size));
    std::string fileRow = std::string("║ File              is being ") + operationWord(operation) + "     ║";
    drawBox(18, 8, {cp437("╔") + cp437Repeated("═", 40) + cp437("╗"), cp437(fileRow), cp437(sizeRow),
                    cp437("║ Total bytes processed:       0         ║"),
                    cp437("╚") + cp437Repeated("═", 40) + cp437("╝")});
    writeAt(25, 9, boxText(record.name, NameWidth));
}

void showBytesProcessed(long long total) {
    char count[24];
    std::snprintf(count, sizeof count, "%7lld", total);
    writeAt(43, 11, count);
}

// The entry as the list writer writes a file entry: the name in its field,
// the first description line, then every further line after " >".
std::string appendedEntry(const FileRecord& record) {
    std::string text = record.name;
    text.append(nameFiller(record.name.size()), ' ');
    std::string_view description = record.description;
    std::size_t separator = description.find(static_cast<char>(LineSeparator));
    text += description.substr(0, separator);
    text += '\n';
    while (separator != std::string_view::npos) {
        description.remove_prefix(separator + 1);
        if (description.empty()) break;   // a separator at the end gives no line
        separator = description.find(static_cast<char>(LineSeparator));
        text += " >";
        text += description.substr(0, separator);
        text += '\n';
    }
    return text;
}

// Whether the destination works on this area's own files: the same download
// directory, or the same list, however the paths are spelt.
bool sharesSourceArea(int currentArea, const char* sourceDirectory, const AreaRecord& destination) {
    if (sameDirectory(sourceDirectory, destination.downloadPath)) return true;
    AreaRecord source;
    if (!readAreaRecord(currentArea, source)) return false;
    return namesSameFile(listFilePath(source.downloadPath, source.fileListPath),
                         listFilePath(destination.downloadPath, destination.fileListPath));
}

CopyProblem problemOf(CopyFault fault) {
    switch (fault) {
    case CopyFault::SourceUnreadable: return CopyProblem::SourceUnreadable;
    case CopyFault::TargetExists: return CopyProblem::TargetAppeared;
    case CopyFault::TargetUnwritable:
    case CopyFault::None: break;
    }
    return CopyProblem::TargetUnwritable;
}

// Copies the open source file with the progress box's byte count running.
CopyFault copyWithProgress(FILE* source, const std::string& targetPath, bool replaceExisting) {
    int blocks = 0;
    return copyOpenFile(source, targetPath, replaceExisting, [&blocks](long long total) {
        showBytesProcessed(total);
        if (++blocks % ProgressRefreshBlocks == 0) refreshConsole();
    });
}

}  // namespace

int copyOrMoveEntry(int first, int row, char operation, int currentArea, int destinationArea,
                    const char* sourceDirectory, bool& carriedOver) {
    carriedOver = false;
    if (destinationArea == 0) {
        destinationArea = selectArea(currentArea, SelectDestination);
        if (destinationArea == AreaFileMissing) destinationArea = 0;
    }
    if (destinationArea == currentArea) {
        refuseCurrentArea(operation);
        return 0;
    }
    if (destinationArea == 0) return 0;
    AreaRecord destination;
    if (!readAreaRecord(destinationArea, destination) || isCdRomArea(destination)) return 0;

    const int slot = first + row - 1;
    if (slot < 0 || slot >= static_cast<int>(fileTable.entries.size())) return 0;
    FileRecord& record = slotRecord(slot);
    const bool tagged = testBit(record.flags, Tagged) != 0;
    // A skipped entry is untagged, so that a move leaves it where it is.
    if (!nameStaysInArea(record.name)) {
        tellProblem(record.name, operation, CopyProblem::NameLeavesArea);
        record.flags &= ~TaggedFlag;
        return destinationArea;
    }
    if (sharesSourceArea(currentArea, sourceDirectory, destination)) {
        tellProblem(record.name, operation, CopyProblem::SharedDirectory);
        return 0;
    }

    FILE* source = nullptr;
    if (record.size > 0) {
        source = openFile(std::string(sourceDirectory) + record.name, "rb");
        if (!source) {
            tellProblem(record.name, operation, CopyProblem::SourceUnreadable);
            return 0;
        }
    }
    const std::string targetPath = std::string(destination.downloadPath) + record.name;
    const bool targetExists = fileExists(targetPath);
    if (targetExists && !askReplace(record.name)) {
        if (source) std::fclose(source);
        if (!tagged) return 0;
        record.flags &= ~TaggedFlag;
        return destinationArea;
    }

    drawProgressBox(record, operation);
    if (source) {
        CopyFault fault = copyWithProgress(source, targetPath, targetExists);
        std::fclose(source);
        refreshConsole();
        if (fault != CopyFault::None) {
            tellProblem(record.name, operation, problemOf(fault));
            return 0;
        }
    }
    if (!appendTextFile(listFilePath(destination.downloadPath, destination.fileListPath), appendedEntry(record))) {
        // Nothing arrives: a copy made just now goes again (one that
        // replaced a file cannot be taken back, and stays).
        if (source && !targetExists) deleteFile(targetPath);
        tellProblem(record.name, operation, CopyProblem::ListUnwritable);
        return 0;
    }
    carriedOver = true;
    return destinationArea;
}

namespace {

void copyOrMoveUnderCursor(BrowserState& state, char operation) {
    if (slotRecord(cursorSlot(state)).name.empty()) return;
    bool carriedOver = false;
    copyOrMoveEntry(state.top, state.cursorRow, operation, state.areaPosition, 0, state.area.downloadPath,
                    carriedOver);
    if (operation == 'M' && carriedOver) deleteOneEntry(state, true);
}

// The destination is chosen once, by the first entry; a result of 0 ends the
// walk, and a move then deletes nothing. A move deletes the entries still
// tagged when the walk went through: those carried over (and any tagged
// comment lines, which the walk passed by).
void copyOrMoveTagged(BrowserState& state, char operation) {
    int destination = 0;
    for (int slot = 0; slot <= state.last; ++slot) {
        const FileRecord& record = slotRecord(slot);
        if (!testBit(record.flags, Tagged) || record.name.empty()) continue;
        bool carriedOver = false;
        destination = copyOrMoveEntry(slot, 1, operation, state.areaPosition, destination, state.area.downloadPath,
                                      carriedOver);
        if (destination == 0) return;
        if (operation == 'C') slotRecord(slot).flags &= ~TaggedFlag;
    }
    if (operation == 'M' && destination != 0) deleteTaggedEntries(state, true);
}

}  // namespace

void copyOneEntry(BrowserState& state) { copyOrMoveUnderCursor(state, 'C'); }
void moveOneEntry(BrowserState& state) { copyOrMoveUnderCursor(state, 'M'); }
void copyTaggedEntries(BrowserState& state) { copyOrMoveTagged(state, 'C'); }
void moveTaggedEntries(BrowserState& state) { copyOrMoveTagged(state, 'M'); }
