#include "batch/filelists.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "batch/daynumber.h"
#include "batch/output.h"
#include "batch/run.h"
#include "batch/webpages.h"
#include "console/cp437.h"
#include "os/fatdate.h"
#include "os/files.h"
#include "os/paths.h"

namespace {

constexpr size_t PrefixWidth = 31;     // name field, size, date and marker
constexpr size_t NameWidth = DosNameWidth;   // the name field, wider for a longer name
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

// Both lists, the all-files list first.
std::array<OutputList*, 2> bothLists(FileLists& lists) { return {&lists.allFiles, &lists.newFiles}; }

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
    list.gathered.length = 0;
}

// Tells the failures not told yet, once the console line in progress is
// complete: an area's entries are written while its list is read, but its
// console line is finished only afterwards.
void tellFailures(BatchRun& run) {
    for (OutputList* list : bothLists(run.lists)) {
        if (!list->failureUntold) continue;
        reportOutputFailure(run, list->path, list->failureError, list->failureRemoved);
        list->failureUntold = false;
    }
}

// Writes the gathered text, opening the list for appending first.
void writeGathered(OutputList& list) {
    if (!list.wanted()) {
        list.gathered.length = 0;
        return;
    }
    if (list.gathered.length == 0) return;
    errno = 0;
    if (!list.file) {
        if (!(list.file = openFile(list.path, "ab"))) {
            failList(list, errno);
            return;
        }
        std::setvbuf(list.file, nullptr, _IONBF, 0);
    }
    std::string_view text = list.gathered.text();
    if (std::fwrite(text.data(), 1, text.size(), list.file) != text.size()) {
        failList(list, errno);
        return;
    }
    list.gathered.length = 0;
}

void writeGatheredPiece(OutputList& list) {
    if (list.gathered.length >= GatheredPieceSize) writeGathered(list);
}

inline char* extendText(OutputList& list, size_t count) { return extendGathered(list.gathered, count); }

void appendBytes(OutputList& list, std::string_view bytes) { appendGathered(list.gathered, bytes); }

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
    addText(list, "\n ");
    appendBytes(list, singleRule());
    addText(list, "\n\n ");
    appendBytes(list, foundFilesText(count, size));
    addText(list, "\n");
}

void appendTotal(std::string& text, uint32_t count, uint64_t size) {
    text += " A total of ";
    text += foundFilesText(count, size);
    text += "\n\n";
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
inline void emitLine(FileLists& lists, std::string_view prefix, std::string_view piece, bool toNewList) {
    size_t length = prefix.size() + piece.size() + 2;
    char* line = extendText(lists.allFiles, length);
    copyMostly<PrefixWidth>(line, prefix);
    if (!piece.empty()) std::memcpy(line + prefix.size(), piece.data(), piece.size());
    line[length - 2] = '\r';
    line[length - 1] = '\n';
    if (toNewList) {
        char* fresh = extendText(lists.newFiles, length);
        std::memcpy(fresh, line, length);
        if (length > MarkerColumn && fresh[MarkerColumn - 1] == '*' && fresh[MarkerColumn] == ' ')
            fresh[MarkerColumn - 1] = ' ';
    }
}

// Writes one stored line of a description, wrapped at 48 characters in a
// file entry, at 80 in a comment, at the last blank that fits (or hard at the
// width when none does); the lines after the first start after 31 spaces in a
// file entry, at once in a comment. Made once for each kind of entry, so that
// the width and the indent are constants in this loop over every line.
template <bool IsFile>
void emitStoredLine(FileLists& lists, std::string_view text, std::string_view prefix, bool toNewList) {
    constexpr size_t width = IsFile ? FileTextWidth : CommentTextWidth;
    for (;;) {
        std::string_view piece = text;
        size_t taken = text.size();
        if (text.size() > width) {
            const void* blank = ::memrchr(text.data(), ' ', width);
            taken = blank ? static_cast<size_t>(static_cast<const char*>(blank) - text.data()) : width;
            piece = text.substr(0, taken);
            if (blank) ++taken;
        }
        emitLine(lists, prefix, piece, toNewList);
        if (piece.size() == text.size()) return;
        text.remove_prefix(taken);
        prefix = IsFile ? indentPrefix : std::string_view();
    }
}

// Every stored line of a description; the first follows the entry's prefix,
// the others start after 31 spaces. An empty first line still carries the
// prefix, so the entry's name, size and date are never lost.
template <bool IsFile>
void emitDescription(FileLists& lists, std::string_view prefix, std::string_view description, bool toNewList) {
    while (true) {
        size_t separator = description.find(static_cast<char>(LineSeparator));
        emitStoredLine<IsFile>(lists, description.substr(0, separator), prefix, toNewList);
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
// the string is mostly not even resized. Inlined where it is used: this runs
// for every file of every area.
[[gnu::always_inline]] inline void prefixEntry(std::string& entryPrefix, const std::string& name,
                                               std::string_view afterName) {
    size_t nameWidth = std::max(name.size(), NameWidth);
    entryPrefix.resize(nameWidth + afterName.size());
    char* at = entryPrefix.data();
    std::memset(at, ' ', NameWidth);   // the blanks after a shorter name
    std::memcpy(at, name.data(), name.size());
    copyMostly<PrefixWidth - NameWidth>(at + nameWidth, afterName);
}

// Builds the prefix of a dated file entry, counts it, and tells whether it is new.
bool prefixDatedFile(BatchRun& run, const FileRecord& record) {
    FileLists& lists = run.lists;
    AreaCounters& counters = lists.areaCounters;
    uint16_t date = static_cast<uint16_t>(record.date);
    int day = fatDay(date);
    int month = fatMonth(date);
    int year = fatYear(date);
    uint64_t size = static_cast<uint64_t>(record.size);

    lists.totals.allCount += 1;
    lists.totals.allSize += size;
    counters.allCount += 1;
    counters.allSize += size;

    bool isNew = static_cast<int64_t>(dayNumber(year - 1900, month, day)) + settings.newFilesDays >= run.today;
    if (isNew) {
        if (!counters.newHeaderWritten && !lists.areaIsCdRom) {
            appendAreaHeader(lists.newFiles, *lists.area);
            counters.newHeaderWritten = true;
        }
        lists.totals.newCount += 1;
        lists.totals.newSize += size;
        counters.newCount += 1;
        counters.newSize += size;
    }

    char field[32];
    prefixEntry(lists.entryPrefix, record.name,
                sizeDateAndMarker(field, size, static_cast<unsigned>(day), static_cast<unsigned>(month),
                                  static_cast<unsigned>(year % 100), isNew));
    return isNew;
}

// Writes one entry of the area begun last. The pages take the description
// as stored, since they may show its AVATAR codes as colours; the lists
// never carry them. A new file of a CD-ROM area is marked, but it is not
// one of the new files listed.
void writeEntryToLists(BatchRun& run, FileRecord& record) {
    FileLists& lists = run.lists;
    bool entryIsNew = false;
    if (!record.name.empty()) {
        if (record.size <= 0)
            prefixEntry(lists.entryPrefix, record.name, "         Off-Line  ");
        else
            entryIsNew = prefixDatedFile(run, record);
    }
    const bool toNewList = entryIsNew && !lists.areaIsCdRom;
    addEntryToPages(run, record, entryIsNew, toNewList);
    stripAvatarCodes(record.description);
    if (record.name.empty()) {
        // A comment: its first line starts at once.
        emitDescription<false>(lists, std::string_view(), record.description, false);
    } else {
        emitDescription<true>(lists, lists.entryPrefix, record.description, toNewList);
    }
    writeGatheredPiece(lists.allFiles);
    writeGatheredPiece(lists.newFiles);
}

// Whether a file is one of the lists that this run writes.
bool isOutputList(FileLists& lists, const std::string& dosPath) {
    FileIdentity identity;
    if (!identifyFile(dosPath, identity))
        return false;
    for (const OutputList* list : bothLists(lists))
        if (list->identified && list->identity == identity)
            return true;
    return false;
}

}  // namespace

std::string foundFilesText(uint32_t count, uint64_t size) {
    return std::to_string(count) + " file(s) found, with a size of " + formatThousands(size) + " bytes.";
}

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

void startFileLists(BatchRun& run) {
    std::string header = " " + singleRule() + "\n\n   Morvanticelle " + ProgramVersion + "\n\n";
    std::string allHeader = header;
    if (settings.showAreaInfo == 0)
        allHeader += "\n " + singleRule() + "\n\n";
    FileLists& lists = run.lists;
    lists.allFiles = OutputList();
    lists.allFiles.path = settings.allFilesList;
    lists.newFiles = OutputList();
    lists.newFiles.path = settings.newFilesList;
    for (OutputList* list : bothLists(lists)) {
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
        addText(*list, list == &lists.allFiles ? allHeader : header);
        closeList(*list);
        list->identified = identifyFile(list->path, list->identity);
    }
    tellFailures(run);
    lists.totals = ListTotals{};
    startWebPages(run);
}

void startAreaInLists(BatchRun& run, const AreaRecord& area) {
    FileLists& lists = run.lists;
    lists.area = &area;
    lists.areaIsCdRom = isCdRomArea(area);
    lists.areaCounters = AreaCounters{};
    if (settings.showAreaInfo == 1)
        appendAreaHeader(lists.allFiles, area);
    startAreaPage(run, area);
}

int listAreaEntries(BatchRun& run, const AreaRecord& area) {
    // An area's list file that is one of the lists being written (a slip in
    // the setup) is read whole first: read entry by entry, it would go on
    // reading what is appended to it.
    if (!isOutputList(run.lists, listFilePath(area.downloadPath, area.fileListPath)))
        return streamAreaIntoRun<writeEntryToLists>(run, area, EntryFacts::SizesAndDates);
    int entries = readAreaList(area, 0);
    for (int k = 0; k < entries; ++k)
        writeEntryToLists(run, slotRecord(k));
    return entries;
}

void finishAreaInLists(BatchRun& run) {
    FileLists& lists = run.lists;
    const AreaCounters& counters = lists.areaCounters;
    if (settings.showAreaInfo == 1)
        appendAreaFooter(lists.allFiles, counters.allCount, counters.allSize);
    else
        addText(lists.allFiles, "\n");
    if (counters.newHeaderWritten) {
        appendAreaFooter(lists.newFiles, counters.newCount, counters.newSize);
        appendBytes(lists.newFiles, " ");
    }
    writeGatheredPiece(lists.allFiles);
    writeGatheredPiece(lists.newFiles);
    tellFailures(run);
    finishAreaPage(run);
    lists.area = nullptr;   // the walk's record of it goes now
}

void finishFileLists(BatchRun& run) {
    FileLists& lists = run.lists;
    std::string allEnd;
    std::string newEnd;
    if (settings.showAreaInfo == 0)
        allEnd += " " + singleRule() + "\n\n";
    newEnd += "\n " + doubleRule() + "\n\n";
    if (settings.showAreaInfo == 1)
        allEnd += "\n " + doubleRule() + "\n\n";
    appendTotal(allEnd, lists.totals.allCount, lists.totals.allSize);
    appendTotal(newEnd, lists.totals.newCount, lists.totals.newSize);
    allEnd += " " + singleRule() + "\n";
    newEnd += " " + singleRule() + "\n";
    addText(lists.allFiles, allEnd);
    addText(lists.newFiles, newEnd);
    closeList(lists.allFiles);
    closeList(lists.newFiles);
    tellFailures(run);
    finishWebPages(run);
}

bool allFilesListWritten(const FileLists& lists) { return lists.allFiles.wanted() && lists.allFiles.created; }

bool newFilesListWritten(const FileLists& lists) { return lists.newFiles.wanted() && lists.newFiles.created; }
