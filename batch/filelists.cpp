#include "batch/filelists.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "batch/daynumber.h"
#include "console/cp437.h"
#include "batch/output.h"
#include "os/files.h"

ListTotals listTotals;

namespace {

constexpr size_t PrefixWidth = 31;     // name field, size, date and marker
constexpr size_t NameWidth = 12;       // the name field, wider for a longer name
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

// One of the two lists. Its text is gathered in `text` (with CR LF line ends,
// as the file holds them) and goes to the file in large pieces, written
// straight through; the file stays open from the first area to the end of the
// run.
struct OutputList {
    const char* path = "";
    std::string text;        // its first `length` bytes are the gathered text
    size_t length = 0;
    FILE* file = nullptr;    // open (unbuffered) while the areas are appended
    bool created = false;    // this run created or emptied the file
    bool failed = false;     // it could not be written: it takes nothing more
    FileIdentity identity;   // of the file, once this run has created it
    bool identified = false;
    bool failureUntold = false;   // the failure waits for the end of the area's console line
    int failureError = 0;
    bool failureRemoved = false;
    bool wanted() const { return path[0] != '\0' && !failed; }
};

OutputList allList;
OutputList newList;
OutputList* const outputLists[] = {&allList, &newList};

constexpr size_t PieceSize = 1 << 16;   // gathered text is written once it reaches this

std::string entryPrefix;
constexpr std::string_view indentPrefix = "                               ";
static_assert(indentPrefix.size() == PrefixWidth);

// The list could not be written: the unfinished file is removed (never one
// that this run did not create), the list takes no more text, and the sysop
// is told once, by tellFailures.
void failList(OutputList& list, int error) {
    if (list.file) std::fclose(list.file);
    list.file = nullptr;
    list.failureRemoved = list.created && deleteFile(list.path);
    list.failureError = error;
    list.failureUntold = true;
    list.failed = true;
    list.length = 0;
}

// Tells the failures not told yet, once the console line in progress is
// complete: an area's entries are written while its list is read, but its
// console line is finished only afterwards.
void tellFailures() {
    for (OutputList* list : outputLists) {
        if (!list->failureUntold) continue;
        reportOutputFailure(list->path, list->failureError, list->failureRemoved);
        list->failureUntold = false;
    }
}

// Writes the gathered text, opening the list for appending first.
void writeGathered(OutputList& list) {
    if (!list.wanted()) {
        list.length = 0;
        return;
    }
    if (list.length == 0) return;
    errno = 0;
    if (!list.file) {
        if (!(list.file = openFile(list.path, "ab"))) {
            failList(list, errno);
            return;
        }
        std::setvbuf(list.file, nullptr, _IONBF, 0);
    }
    if (std::fwrite(list.text.data(), 1, list.length, list.file) != list.length) {
        failList(list, errno);
        return;
    }
    list.length = 0;
}

void writeGatheredPiece(OutputList& list) {
    if (list.length >= PieceSize) writeGathered(list);
}

[[gnu::noinline]] void growText(OutputList& list, size_t count) {
    list.text.resize(std::max(2 * list.text.size(), list.length + count + PieceSize));
}

// Room for `count` more bytes of gathered text; the bytes go where it points.
inline char* extendText(OutputList& list, size_t count) {
    if (list.length + count > list.text.size()) growText(list, count);
    char* at = list.text.data() + list.length;
    list.length += count;
    return at;
}

void appendBytes(OutputList& list, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(extendText(list, bytes.size()), bytes.data(), bytes.size());
}

// Writes what is left and closes the list: the file on disk is complete.
void closeList(OutputList& list) {
    writeGathered(list);
    if (!list.file) return;
    errno = 0;
    int closed = std::fclose(list.file);
    list.file = nullptr;
    if (closed != 0) failList(list, errno);
}

// Adds template text whose lines end in "\n" as the file's CR LF lines.
void addText(OutputList& list, std::string_view lines) {
    for (size_t lineEnd; (lineEnd = lines.find('\n')) != std::string_view::npos; lines.remove_prefix(lineEnd + 1)) {
        appendBytes(list, lines.substr(0, lineEnd));
        appendBytes(list, "\r\n");
    }
    appendBytes(list, lines);
}

struct AreaCounters {
    uint32_t allCount;
    uint64_t allSize;
    uint32_t newCount;
    uint64_t newSize;
    bool newHeaderWritten;
};

// The area whose entries are being written.
const AreaRecord* listedArea = nullptr;
bool listedAreaIsCdRom = false;
AreaCounters areaCounters;

void appendAreaHeader(OutputList& list, const AreaRecord& area) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", area.areaNumber);
    addText(list, "\n ");
    appendBytes(list, doubleRule());
    addText(list, "\n\n Area# ");
    appendBytes(list, number);
    appendBytes(list, " - ");
    appendBytes(list, area.areaName);
    addText(list, "\n\n ");
    appendBytes(list, singleRule());
    addText(list, "\n\n");
}

void appendAreaFooter(OutputList& list, uint32_t count, uint64_t size) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", count);
    addText(list, "\n ");
    appendBytes(list, singleRule());
    addText(list, "\n\n ");
    appendBytes(list, number);
    appendBytes(list, " file(s) found, with a size of ");
    appendBytes(list, formatThousands(size));
    addText(list, " bytes.\n");
}

void appendTotal(std::string& text, uint32_t count, uint64_t size) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", count);
    text += " A total of ";
    text += number;
    text += " file(s) found, with a size of ";
    text += formatThousands(size);
    text += " bytes.\n\n";
}

// Copies a short text whose length is mostly `Usual`: that length is copied
// as one block of known size, which the compiler writes out in place. This
// runs for every line of every list.
template <size_t Usual>
inline void copyMostly(char* to, std::string_view text) {
    if (text.size() == Usual)
        std::memcpy(to, text.data(), Usual);
    else if (!text.empty())
        std::memcpy(to, text.data(), text.size());
}

// One output line of an entry: to the all-files list, and for a listed new
// file also to the new-files list without its "*" marker.
inline void emitLine(std::string_view prefix, std::string_view piece, bool toNewList) {
    size_t length = prefix.size() + piece.size() + 2;
    char* line = extendText(allList, length);
    copyMostly<PrefixWidth>(line, prefix);
    if (!piece.empty()) std::memcpy(line + prefix.size(), piece.data(), piece.size());
    line[length - 2] = '\r';
    line[length - 1] = '\n';
    if (toNewList) {
        char* fresh = extendText(newList, length);
        std::memcpy(fresh, line, length);
        if (length > MarkerColumn && fresh[MarkerColumn - 1] == '*' && fresh[MarkerColumn] == ' ')
            fresh[MarkerColumn - 1] = ' ';
    }
}

// Writes one stored line of a description, wrapped at `width` characters at
// the last blank that fits (or hard at the width when none does); the lines
// after the first start after 31 spaces in a file entry, at once in a comment.
void emitStoredLine(std::string_view text, std::string_view prefix, size_t width, bool isFile, bool toNewList) {
    for (;;) {
        std::string_view piece = text;
        size_t taken = text.size();
        if (text.size() > width) {
            const void* blank = ::memrchr(text.data(), ' ', width);
            taken = blank ? static_cast<size_t>(static_cast<const char*>(blank) - text.data()) : width;
            piece = text.substr(0, taken);
            if (blank) ++taken;
        }
        emitLine(prefix, piece, toNewList);
        if (piece.size() == text.size()) return;
        text.remove_prefix(taken);
        prefix = isFile ? indentPrefix : std::string_view();
    }
}

// Every stored line of a description; the first follows the entry's prefix,
// the others start after 31 spaces. An empty first line still carries the
// prefix, so the entry's name, size and date are never lost.
void emitDescription(std::string_view description, bool isFile, bool toNewList) {
    size_t width = isFile ? FileTextWidth : CommentTextWidth;
    std::string_view prefix = entryPrefix;
    while (true) {
        size_t separator = description.find(static_cast<char>(LineSeparator));
        emitStoredLine(description.substr(0, separator), prefix, width, isFile, toNewList);
        if (separator == std::string_view::npos)
            break;
        description.remove_prefix(separator + 1);
        prefix = indentPrefix;
    }
}

// "00" to "99", two characters each.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* putTwoDigits(char* out, unsigned value) {
    std::memcpy(out, DigitPairs + 2 * (value % 100), 2);
    return out + 2;
}

// "%8u %02u-%02u-%02u" and the marker, formatted by hand into `field`: this
// runs for every file of every area.
std::string_view sizeDateAndMarker(char (&field)[32], uint64_t size, unsigned day, unsigned month, unsigned year,
                                   bool isNew) {
    char* sizeEnd = field + 20;   // the digits of any 64-bit size fit in front of it
    std::memset(sizeEnd - 8, ' ', 8);
    char* at = sizeEnd;
    for (; size >= 100; size /= 100) putTwoDigits(at -= 2, static_cast<unsigned>(size % 100));
    if (size >= 10)
        putTwoDigits(at -= 2, static_cast<unsigned>(size));
    else
        *--at = static_cast<char>('0' + size);
    at = std::min(at, sizeEnd - 8);
    char* out = sizeEnd;
    *out++ = ' ';
    out = putTwoDigits(out, day);
    *out++ = '-';
    out = putTwoDigits(out, month);
    *out++ = '-';
    out = putTwoDigits(out, year);
    *out++ = isNew ? '*' : ' ';
    *out++ = ' ';
    return std::string_view(at, static_cast<size_t>(out - at));
}

// The prefix of a file entry: its name, filled with blanks to 12 characters,
// and what follows the name. Entries' prefixes are mostly of one length, so
// the string is mostly not even resized.
void prefixEntry(const std::string& name, std::string_view afterName) {
    size_t nameWidth = std::max(name.size(), NameWidth);
    entryPrefix.resize(nameWidth + afterName.size());
    char* at = entryPrefix.data();
    std::memset(at, ' ', NameWidth);   // the blanks after a shorter name
    std::memcpy(at, name.data(), name.size());
    copyMostly<PrefixWidth - NameWidth>(at + nameWidth, afterName);
}

// Builds the prefix of a dated file entry, counts it, and tells whether it is new.
bool prefixDatedFile(const FileRecord& record) {
    AreaCounters& counters = areaCounters;
    unsigned date = static_cast<unsigned>(record.date) & 0xFFFF;
    int day = static_cast<int>(date & 0x1F);
    int month = static_cast<int>((date >> 5) & 0x0F);
    int y = 80 + static_cast<int>(date >> 9);
    uint64_t size = static_cast<uint64_t>(record.size);

    listTotals.allCount += 1;
    listTotals.allSize += size;
    counters.allCount += 1;
    counters.allSize += size;

    bool isNew = static_cast<int64_t>(dayNumber(y, month, day)) + settings.newFilesDays >= batchToday;
    if (isNew) {
        if (!counters.newHeaderWritten && !listedAreaIsCdRom) {
            appendAreaHeader(newList, *listedArea);
            counters.newHeaderWritten = true;
        }
        listTotals.newCount += 1;
        listTotals.newSize += size;
        counters.newCount += 1;
        counters.newSize += size;
    }

    char field[32];
    prefixEntry(record.name, sizeDateAndMarker(field, size, static_cast<unsigned>(day), static_cast<unsigned>(month),
                                               static_cast<unsigned>((1900 + y) % 100), isNew));
    return isNew;
}

// Writes one entry of the area begun last.
void writeEntryToLists(FileRecord& record) {
    stripAvatarCodes(record.description);
    bool isFile = !record.name.empty();
    bool entryIsNew = false;
    if (!isFile) {
        entryPrefix.clear();
    } else if (record.size <= 0) {
        prefixEntry(record.name, "         Off-Line  ");
    } else {
        entryIsNew = prefixDatedFile(record);
    }
    emitDescription(record.description, isFile, entryIsNew && !listedAreaIsCdRom);
    writeGatheredPiece(allList);
    writeGatheredPiece(newList);
}

// Whether a file is one of the lists that this run writes.
bool isOutputList(const std::string& dosPath) {
    FileIdentity identity;
    if (!identifyFile(dosPath, identity))
        return false;
    for (const OutputList* list : outputLists)
        if (list->identified && list->identity == identity)
            return true;
    return false;
}

}  // namespace

std::string formatThousands(uint64_t value) {
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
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
    allList = OutputList();
    allList.path = settings.allFilesList;
    newList = OutputList();
    newList.path = settings.newFilesList;
    for (OutputList* list : outputLists) {
        // A list without a path is not wanted: nothing is written for it.
        if (!list->wanted())
            continue;
        errno = 0;
        list->file = openFile(list->path, "wb");
        if (!list->file) {
            failList(*list, errno);
            continue;
        }
        list->created = true;
        addText(*list, list == &allList ? allHeader : header);
        closeList(*list);
        list->identified = identifyFile(list->path, list->identity);
    }
    tellFailures();
    listTotals = ListTotals{};
}

void startAreaInLists(const AreaRecord& area) {
    listedArea = &area;
    listedAreaIsCdRom = isCdRomArea(area);
    areaCounters = AreaCounters{};
    if (settings.showAreaInfo == 1)
        appendAreaHeader(allList, area);
}

int listAreaEntries(const AreaRecord& area) {
    // An area's list file that is one of the lists being written (a slip in
    // the setup) is read whole first: read entry by entry, it would go on
    // reading what is appended to it.
    if (!isOutputList(listFilePath(area.downloadPath, area.fileListPath)))
        return streamAreaList(area, writeEntryToLists);
    int entries = readAreaList(area, 0);
    for (int k = 0; k < entries; ++k)
        writeEntryToLists(slotRecord(k));
    return entries;
}

void finishAreaInLists() {
    if (settings.showAreaInfo == 1)
        appendAreaFooter(allList, areaCounters.allCount, areaCounters.allSize);
    else
        addText(allList, "\n");
    if (areaCounters.newHeaderWritten) {
        appendAreaFooter(newList, areaCounters.newCount, areaCounters.newSize);
        appendBytes(newList, " ");
    }
    writeGatheredPiece(allList);
    writeGatheredPiece(newList);
    tellFailures();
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
    addText(allList, allEnd);
    addText(newList, newEnd);
    closeList(allList);
    closeList(newList);
    tellFailures();
}

bool allFilesListWritten() { return allList.wanted() && allList.created; }

bool newFilesListWritten() { return newList.wanted() && newList.created; }
