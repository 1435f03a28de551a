// The FILES.BBS reader: the one place where the list's grammar is read.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "ui/frame.h"

namespace {

struct ListReading {
    const DirectoryListing& listing;
    int slot = 0;
    bool started = false;
    size_t descriptionLength = 0;   // of the current slot
};

// Copies text into a fixed field, cut at the field; false when it was cut.
bool putText(char* field, size_t fieldSize, std::string_view text, size_t& length) {
    length = std::min(text.size(), fieldSize - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
    return length == text.size();
}

void markTruncated() { fileTable.listTruncated = true; }

// Moves on to the next slot for a new file or comment entry; false when the
// table is full.
bool beginEntry(ListReading& reading) {
    if (reading.started) {
        if (reading.slot + 1 >= FileSlots) {
            markTruncated();
            return false;
        }
        ++reading.slot;
    }
    reading.started = true;
    return true;
}

void setDescription(ListReading& reading, std::string_view text) {
    if (!putText(slotDescription(reading.slot), DescriptionSize, text, reading.descriptionLength))
        markTruncated();
}

bool takeFileLine(ListReading& reading, std::string_view line) {
    if (!beginEntry(reading))
        return false;
    std::string_view text = line;
    size_t space = text.find(' ');
    std::string_view name = text.substr(0, space);
    // A name alone gets the placeholder text, whatever the name's length.
    std::string_view description = settings.noDescText;
    if (space != std::string_view::npos) {
        description = text.substr(space);
        size_t leadingSpaces = std::min(description.find_first_not_of(' '), description.size());
        description.remove_prefix(std::min(nameFiller(name.size()), leadingSpaces));
    }

    FileRecord& record = slotRecord(reading.slot);
    size_t nameLength;
    if (!putText(record.name, NameSize, name, nameLength))
        markTruncated();
    setDescription(reading, description);
    record.flags = 0;
    if (const FoundFile* found = reading.listing.find(record.name)) {
        record.size = found->size;
        record.date = found->fatDate;
        record.sortName[0] = '\0';
        record.sortSize = record.sortDate = record.sortSource = record.sortLink = 0;
    } else {
        record.size = 0;
        record.date = 0;
    }
    return true;
}

void takeContinuationLine(ListReading& reading, std::string_view line) {
    if (!reading.started)
        return;   // nothing to belong to
    std::string_view text = line.substr(2);
    char* description = slotDescription(reading.slot);
    size_t room = DescriptionSize - 1 - reading.descriptionLength;
    if (room == 0 || text.size() > room - 1)
        markTruncated();
    if (room == 0)
        return;
    description[reading.descriptionLength++] = static_cast<char>(LineSeparator);
    size_t length = std::min(text.size(), room - 1);
    std::memcpy(description + reading.descriptionLength, text.data(), length);
    reading.descriptionLength += length;
    description[reading.descriptionLength] = '\0';
}

bool takeCommentLine(ListReading& reading, std::string_view line) {
    if (!beginEntry(reading))
        return false;
    FileRecord& record = slotRecord(reading.slot);
    record.name[0] = '\0';
    record.size = 0;
    record.date = 0;
    record.flags = CommentLineFlag;
    setDescription(reading, line.substr(1));
    return true;
}

// Sorts one line into its kind and stores it; false when the table is full.
bool takeLine(ListReading& reading, std::string& line) {
    size_t zero = line.find('\0');
    if (zero != std::string::npos) {
        // A zero byte cannot be held in a description: the rest of the line is lost.
        line.resize(zero);
        markTruncated();
    }
    if (line.empty())
        line = "  ";
    if (line[0] != ' ')
        return takeFileLine(reading, line);
    if (line.size() >= 2 && line[1] == '>') {
        takeContinuationLine(reading, line);
        return true;
    }
    return takeCommentLine(reading, line);
}

void drawProgressBox() {
    drawBox(28, 9, {cp437("╔═════════════════════╗"),
                    cp437("║ Reading line #      ║"),
                    cp437("╚═════════════════════╝")});
}

void showLineNumber(int lineNumber) {
    usePopupColors();
    gotoXY(45, 10);
    consolePrintf("%d", lineNumber);
}

}  // namespace

int readFileList(int areaPosition, int showProgress) {
    fileTable.listTruncated = false;
    AreaRecord area;
    if (!readAreaRecord(areaPosition, area))
        return 0;
    TextReader reader(listFilePath(area.downloadPath, area.fileListPath));
    if (!reader.isOpen())
        return 0;
    if (showProgress)
        drawProgressBox();

    // Sizes and dates come from one listing of the download directory.
    DirectoryListing listing;
    listDirectory(area.downloadPath, listing);
    ListReading reading{listing};
    std::string line;
    for (int lineNumber = 1;; ++lineNumber) {
        if (showProgress)
            showLineNumber(lineNumber);
        if (!reader.readLine(line))
            break;
        if (!takeLine(reading, line))
            break;
    }
    return reading.started ? reading.slot + 1 : 0;
}
