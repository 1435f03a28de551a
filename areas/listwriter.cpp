// The FILES.BBS writer. A save never loses the list: the new list is written
// beside it and flushed to disk, the old list is kept as the backup, and the
// new file then replaces the list in one rename.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "console/cp437.h"
#include "os/files.h"
#include "ui/frame.h"

void appendEntryLines(std::string& text, const FileRecord& record) {
    const bool comment = testBit(record.flags, CommentLine);
    std::string_view description = record.description;
    // Separators at the end give no lines: an empty further line at the end
    // of a description would read back as one more separator, so each save
    // would change the list again.
    while (!description.empty() && description.back() == static_cast<char>(LineSeparator))
        description.remove_suffix(1);
    if (comment) {
        text += ' ';
    } else {
        text += record.name;
        text.append(nameFiller(record.name.size()), ' ');
    }
    size_t separator = description.find(static_cast<char>(LineSeparator));
    text += description.substr(0, separator);
    text += '\n';
    while (separator != std::string_view::npos) {
        description.remove_prefix(separator + 1);
        // A comment's further line is written as a comment line, unless it
        // begins with ">": that line would read back as a continuation
        // without its ">", so it is written as one and keeps it.
        text += comment && description.front() != '>' ? " " : " >";
        separator = description.find(static_cast<char>(LineSeparator));
        text += description.substr(0, separator);
        text += '\n';
    }
}

namespace {

void tellSaveFailed() {
    drawBox(21, 9, {cp437("╔════════════════════════════════════╗"),
                    cp437("║ Unable to save FILES.BBS! The list ║"),
                    cp437("║ on disk has not been changed.      ║"),
                    cp437("╚════════════════════════════════════╝")});
    waitForAnyKey();
}

}  // namespace

std::string fileListText(int last) {
    std::string text;
    last = std::min(last, static_cast<int>(fileTable.entries.size()) - 1);
    for (int slot = 0; slot <= last; ++slot) appendEntryLines(text, slotRecord(slot));
    return text;
}

int writeFileList(const char* downloadPath, const char* fileListPath, int areaNumber, int last) {
    if (fileTable.damage != ListDamage::None) return -1;
    const std::string listPath = listFilePath(downloadPath, fileListPath);
    const std::string backupPath = backupPathInUse(downloadPath, fileListPath, areaNumber);
    if (!replaceTextFile(listPath, backupPath, fileListText(last))) {
        tellSaveFailed();
        return -1;
    }
    return 0;
}
