// The FILES.BBS writer. A save never loses the list: the new list is written
// beside it and flushed to disk, the old list is kept as the backup, and the
// new file then replaces the list in one rename.
#include <string>
#include <string_view>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "os/safewrite.h"

void appendEntryLines(std::string& text, const FileRecord& record, std::string_view lineEnd) {
    const bool comment = isCommentLine(record);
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
    text += lineEnd;
    while (separator != std::string_view::npos) {
        description.remove_prefix(separator + 1);
        // A comment's further line is written as a comment line, unless it
        // begins with ">": that line would read back as a continuation
        // without its ">", so it is written as one and keeps it.
        text += comment && description.front() != '>' ? " " : " >";
        separator = description.find(static_cast<char>(LineSeparator));
        text += description.substr(0, separator);
        text += lineEnd;
    }
}

// The text is made in one piece, in the form it is written: room for it is
// set aside first, from the lengths of the entries (with some to spare for
// the further lines of descriptions), so that it is not copied as it grows.
std::string fileListText() {
    std::size_t room = 0;
    for (const FileRecord& record : fileTable.entries)
        room += NameFieldWidth + record.name.size() + record.description.size() + record.description.size() / 8 + 2;
    std::string text;
    text.reserve(room);
    for (const FileRecord& record : fileTable.entries) appendEntryLines(text, record, "\r\n");
    return text;
}

bool writeFileList(const char* downloadPath, const char* fileListPath, int areaNumber) {
    if (fileTable.damage != ListDamage::None) return false;
    const std::string listPath = listFilePath(downloadPath, fileListPath);
    const std::string backupPath = backupPathInUse(downloadPath, fileListPath, areaNumber);
    return replaceFileBytes(listPath, backupPath, fileListText());
}
