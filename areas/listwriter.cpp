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

namespace {

void appendEntry(std::string& text, int slot) {
    const FileRecord& record = slotRecord(slot);
    const bool comment = testBit(record.flags, CommentLine);
    std::string_view description = slotDescription(slot);
    if (comment) {
        text += ' ';
    } else {
        text += record.name;
        text.append(nameFiller(std::strlen(record.name)), ' ');
    }
    size_t separator = description.find(static_cast<char>(LineSeparator));
    text += description.substr(0, separator);
    text += '\n';
    while (separator != std::string_view::npos) {
        description.remove_prefix(separator + 1);
        if (description.empty())
            break;   // a separator at the end gives no extra line
        // A comment's further line is written as a comment line, unless it
        // begins with ">": that line would read back as a continuation
        // without its ">", so it is written as one and keeps it.
        text += comment && description.front() != '>' ? " " : " >";
        separator = description.find(static_cast<char>(LineSeparator));
        text += description.substr(0, separator);
        text += '\n';
    }
}

// Writes the new list beside the old one, keeps the old one as the backup and
// puts the new one in its place. false when the list could not be replaced;
// the list is then as it was.
bool replaceList(const std::string& listPath, const std::string& backupPath,
                 const std::string& newPath, const std::string& text) {
    deleteFile(newPath);   // a stale one from an interrupted save
    TextWriter writer(newPath, "w");
    if (!writer.isOpen())
        return false;
    writer.write(text);
    if (!writer.close(true))
        return false;
    if (fileExists(listPath)) {
        if (!copyPermissions(listPath, newPath))
            return false;
        deleteFile(backupPath);
        if (!copyFile(listPath, backupPath))
            return false;
    }
    return replaceFile(newPath, listPath);
}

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
    last = std::min(last, FileSlots - 1);
    for (int slot = 0; slot <= last; ++slot)
        appendEntry(text, slot);
    return text;
}

int writeFileList(const char* downloadPath, const char* fileListPath, int areaNumber, int last) {
    if (fileTable.listTruncated)
        return -1;
    const std::string listPath = listFilePath(downloadPath, fileListPath);
    const std::string newPath = newListFilePath(listPath);
    const std::string text = fileListText(last);
    if (!replaceList(listPath, backupFilePath(downloadPath, fileListPath, areaNumber), newPath, text)) {
        deleteFile(newPath);
        tellSaveFailed();
        return -1;
    }
    return 0;
}
