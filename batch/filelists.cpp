#include "batch/filelists.h"

#include <cstdio>
#include <string_view>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filetable.h"
#include "batch/daynumber.h"
#include "console/cp437.h"
#include "os/files.h"

ListTotals listTotals;

namespace {

constexpr size_t PrefixWidth = 31;
constexpr size_t FileTextWidth = 48;
constexpr size_t CommentTextWidth = 80;
constexpr size_t MarkerColumn = 30;   // 1-based column of the new-file marker

const std::string& singleRule() {
    static const std::string rule = cp437Repeated("─", 78);
    return rule;
}

const std::string& doubleRule() {
    static const std::string rule = cp437Repeated("═", 78);
    return rule;
}

// What one area adds to each list, written in one go when the area is done.
// The texts keep their capacity from area to area.
std::string allText;
std::string newText;
std::string lineText;
std::string entryPrefix;
const std::string indentPrefix(PrefixWidth, ' ');
const std::string noPrefix;

struct AreaCounters {
    uint32_t allCount;
    uint32_t allSize;
    uint32_t newCount;
    uint32_t newSize;
    bool newHeaderWritten;
};

void appendAreaHeader(std::string& text, const AreaRecord& area) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", area.areaNumber);
    text += "\n ";
    text += doubleRule();
    text += "\n\n Area# ";
    text += number;
    text += " - ";
    text += area.areaName;
    text += "\n\n ";
    text += singleRule();
    text += "\n\n";
}

void appendAreaFooter(std::string& text, uint32_t count, uint32_t size) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", count);
    text += "\n ";
    text += singleRule();
    text += "\n\n ";
    text += number;
    text += " file(s) found, with a size of ";
    text += formatThousands(size);
    text += " bytes.\n";
}

void appendTotal(std::string& text, uint32_t count, uint64_t size) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", count);
    text += " A total of ";
    text += number;
    text += " file(s) found, with a size of ";
    text += formatThousands(static_cast<uint32_t>(size));
    text += " bytes.\n\n";
}

void appendToList(const char* path, const std::string& text) {
    TextWriter list(path, "a");
    if (list.isOpen())
        list.write(text);
    list.close();
}

// One output line of an entry: to the all-files list, and for a listed new
// file also to the new-files list without its "*" marker.
void emitLine(const std::string& prefix, std::string_view piece, bool toNewList) {
    lineText.assign(prefix);
    lineText.append(piece);
    lineText += '\n';
    allText += lineText;
    if (toNewList) {
        if (lineText.size() > MarkerColumn && lineText[MarkerColumn - 1] == '*' && lineText[MarkerColumn] == ' ')
            lineText[MarkerColumn - 1] = ' ';
        newText += lineText;
    }
}

// Writes one stored line of a description, wrapped at `width` characters.
void emitStoredLine(std::string_view text, const std::string* prefix, size_t width, bool isFile, bool toNewList) {
    while (text.size() > width) {
        std::string_view window = text.substr(0, width);
        size_t space = window.rfind(' ');
        if (space != std::string_view::npos) {
            emitLine(*prefix, text.substr(0, space), toNewList);
            text.remove_prefix(space + 1);
        } else {
            emitLine(*prefix, window, toNewList);
            text.remove_prefix(width);
        }
        prefix = isFile ? &indentPrefix : &noPrefix;
    }
    emitLine(*prefix, text, toNewList);
}

// Every stored line of a description; the first follows the entry's prefix,
// the others start after 31 spaces. An empty first line still carries the
// prefix, so the entry's name, size and date are never lost.
void emitDescription(std::string_view description, bool isFile, bool toNewList) {
    size_t width = isFile ? FileTextWidth : CommentTextWidth;
    std::string_view rest(description);
    const std::string* prefix = &entryPrefix;
    while (true) {
        size_t separator = rest.find(static_cast<char>(LineSeparator));
        emitStoredLine(rest.substr(0, separator), prefix, width, isFile, toNewList);
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
        prefix = &indentPrefix;
    }
}

// Appends a number right-aligned in `width` columns, filled with `fill`.
void appendNumber(std::string& text, uint32_t value, size_t width, char fill) {
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    if (count < width)
        text.append(width - count, fill);
    while (count > 0)
        text += digits[--count];
}

void startPrefixWithName(const std::string& name) {
    entryPrefix.assign(name);
    if (entryPrefix.size() < 12)
        entryPrefix.append(12 - entryPrefix.size(), ' ');
}

// Builds the prefix of a dated file entry, counts it, and tells whether it is new.
bool prefixDatedFile(const FileRecord& record, const AreaRecord& area, bool cdRom, AreaCounters& counters) {
    unsigned date = static_cast<unsigned>(record.date) & 0xFFFF;
    int day = static_cast<int>(date & 0x1F);
    int month = static_cast<int>((date >> 5) & 0x0F);
    int y = 80 + static_cast<int>(date >> 9);
    uint32_t size = static_cast<uint32_t>(record.size);

    listTotals.allCount += 1;
    listTotals.allSize += size;
    counters.allCount += 1;
    counters.allSize += size;

    bool isNew = static_cast<int64_t>(dayNumber(y, month, day)) + settings.newFilesDays >= batchToday;
    if (isNew) {
        if (!counters.newHeaderWritten && !cdRom) {
            appendAreaHeader(newText, area);
            counters.newHeaderWritten = true;
        }
        listTotals.newCount += 1;
        listTotals.newSize += size;
        counters.newCount += 1;
        counters.newSize += size;
    }

    // "%8d %02d-%02d-%02d" and the marker, formatted by hand: this runs for
    // every file of every area.
    startPrefixWithName(record.name);
    appendNumber(entryPrefix, static_cast<uint32_t>(record.size), 8, ' ');
    entryPrefix += ' ';
    appendNumber(entryPrefix, static_cast<uint32_t>(day), 2, '0');
    entryPrefix += '-';
    appendNumber(entryPrefix, static_cast<uint32_t>(month), 2, '0');
    entryPrefix += '-';
    appendNumber(entryPrefix, static_cast<uint32_t>((1900 + y) % 100), 2, '0');
    entryPrefix += isNew ? "* " : "  ";
    return isNew;
}

}  // namespace

std::string formatThousands(uint32_t value) {
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%u", value);
    std::string text;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

void startFileLists() {
    std::string header = " " + singleRule() + "\n\n   Morvanticelle " + ProgramVersion + "\n\n";
    std::string allHeader = header;
    if (settings.showAreaInfo == 0)
        allHeader += "\n " + singleRule() + "\n\n";
    for (int list = 0; list < 2; ++list) {
        TextWriter file(list == 0 ? settings.allFilesList : settings.newFilesList, "w");
        if (file.isOpen())
            file.write(list == 0 ? allHeader : header);
        file.close();
    }
    listTotals = ListTotals{};
}

void writeAreaToLists(const AreaRecord& area, int entries) {
    AreaCounters counters{};
    allText.clear();
    newText.clear();
    bool cdRom = isCdRomArea(area);
    if (settings.showAreaInfo == 1)
        appendAreaHeader(allText, area);

    for (int k = 0; k < entries; ++k) {
        FileRecord& record = slotRecord(k);
        stripAvatarCodes(record.description);
        bool isFile = !record.name.empty();
        bool entryIsNew = false;
        if (!isFile) {
            entryPrefix.clear();
        } else if (record.size <= 0) {
            startPrefixWithName(record.name);
            entryPrefix += "         Off-Line  ";
        } else {
            entryIsNew = prefixDatedFile(record, area, cdRom, counters);
        }
        emitDescription(record.description, isFile, entryIsNew && !cdRom);
    }

    if (settings.showAreaInfo == 1)
        appendAreaFooter(allText, counters.allCount, counters.allSize);
    else
        allText += "\n";
    if (counters.newHeaderWritten) {
        appendAreaFooter(newText, counters.newCount, counters.newSize);
        newText += " ";
    }

    appendToList(settings.allFilesList, allText);
    if (!newText.empty())
        appendToList(settings.newFilesList, newText);
}

void finishFileLists() {
    std::string allEnd;
    std::string newEnd;
    if (settings.showAreaInfo == 0)
        allEnd += " " + singleRule() + "\n\n";
    newEnd += "\n " + doubleRule() + "\n\n";
    if (settings.showAreaInfo == 1)
        allEnd += "\n " + doubleRule() + "\n\n";
    appendTotal(allEnd, listTotals.allCount, listTotals.allSize);
    appendTotal(newEnd, listTotals.newCount, listTotals.newSize);
    allEnd += " " + singleRule() + "\n";
    newEnd += " " + singleRule() + "\n";
    appendToList(settings.allFilesList, allEnd);
    appendToList(settings.newFilesList, newEnd);
}
