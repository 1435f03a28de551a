// The FILES.BBS reader: the one place where the list's grammar is read.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/textreader.h"

namespace {

struct ListReading {
    const DirectoryListing* listing = nullptr;   // the download directory: sizes and dates
    EntryTaker takeEntry = nullptr;       // set: each complete entry goes there, not into the table
    EntryHeadTaker takeHead = nullptr;    // set: only each entry's head goes there, nothing is kept
    void* context = nullptr;              // what takeEntry or takeHead is handed with each entry
    int handedOver = 0;
    bool started = false;   // an entry has begun: continuation lines belong to it
    // With takeHead: the length the current entry's description would have,
    // its continuation lines joined, up to the limit.
    std::size_t descriptionLength = 0;
    // What was read: the open list's stamp before and after, and whether its
    // last line was ended.
    ListFileRead* read = nullptr;
};

// The first cause met is the one the sysop is told.
void markDamaged(ListDamage cause) {
    if (fileTable.damage == ListDamage::None) fileTable.damage = cause;
}

FileRecord& currentSlot() { return fileTable.entries.back(); }

// An entry is complete when the next one begins or the list ends; it is
// then handed over (beginEntry empties its slot for the next one).
void handOverEntry(ListReading& reading) {
    reading.takeEntry(currentSlot(), reading.context);
    ++reading.handedOver;
}

// Makes the slot of a new file or comment entry; false when memory runs out.
bool beginEntry(ListReading& reading) {
    if (reading.takeEntry && !fileTable.entries.empty()) {
        handOverEntry(reading);
        emptyRecord(currentSlot());
        return true;
    }
    if (!appendSlot()) {
        markDamaged(ListDamage::OutOfMemory);
        return false;
    }
    reading.started = true;
    return true;
}

// A description longer than a description can be is cut, and the list marked.
void limitDescription(std::string& description) {
    if (description.size() > static_cast<std::size_t>(DescriptionLimit)) {
        description.resize(DescriptionLimit);
        markDamaged(ListDamage::LongDescription);
    }
}

// The head of an entry (its name, empty for a comment, and its
// description's first line, cut to the limit) goes to takeHead at once;
// its continuation lines are only measured.
[[gnu::always_inline]] inline bool handOverHead(ListReading& reading, std::string_view name,
                                                std::string_view description) {
    reading.started = true;
    reading.descriptionLength = description.size();
    if (description.size() > static_cast<std::size_t>(DescriptionLimit)) {
        description = description.substr(0, DescriptionLimit);
        reading.descriptionLength = DescriptionLimit;
        markDamaged(ListDamage::LongDescription);
    }
    reading.takeHead(name, description, reading.context);
    ++reading.handedOver;
    return true;
}

// The first line of a file entry's description: what follows the name and
// the blanks of its field. A name alone gets the placeholder text, whatever
// the name's length.
[[gnu::always_inline]] inline std::string_view firstDescriptionLine(std::string_view line, std::string_view name) {
    if (name.size() == line.size()) return settings.noDescText;
    // As many of the blanks after the name as the writer puts there.
    std::size_t start = name.size(), most = std::min(name.size() + nameFiller(name.size()), line.size());
    while (start < most && line[start] == ' ') ++start;
    return line.substr(start);
}

bool takeFileLine(ListReading& reading, std::string_view line) {
    std::string_view name = nameOfFileLine(line);
    std::string_view description = firstDescriptionLine(line, name);
    if (!beginEntry(reading)) return false;

    // A new slot's strings are empty (and may hold memory from an earlier list).
    FileRecord& record = currentSlot();
    record.name.append(name);
    record.description.append(description);
    limitDescription(record.description);
    record.flags = 0;
    const FoundFile* found = reading.listing->find(record.name);
    record.size = found ? found->size : 0;
    record.date = found ? found->fatDate : 0;
    return true;
}

// A continuation line adds a separator and the text after " >": the
// description grows by one character less than the line's length.
[[gnu::always_inline]] inline void measureContinuationLine(ListReading& reading, std::string_view line) {
    if (!reading.started) return;   // nothing to belong to
    std::size_t joined = reading.descriptionLength + line.size() - 1;
    if (joined > static_cast<std::size_t>(DescriptionLimit)) markDamaged(ListDamage::LongDescription);
    reading.descriptionLength = std::min(joined, static_cast<std::size_t>(DescriptionLimit));
}

void takeContinuationLine(ListReading& reading, std::string_view line) {
    if (!reading.started) return;   // nothing to belong to
    std::string& description = currentSlot().description;
    if (description.size() >= static_cast<std::size_t>(DescriptionLimit)) {
        markDamaged(ListDamage::LongDescription);
        return;
    }
    std::string_view added = line.substr(2, DescriptionLimit - description.size());
    std::size_t length = description.size() + 1 + added.size();
    if (length > description.capacity()) {
        // Grown to its length: a string that grows by itself doubles its
        // room, which would leave the descriptions of a list held whole a
        // good part larger than their text.
        std::string grown;
        grown.reserve(length);
        grown += description;
        description.swap(grown);
    }
    description += static_cast<char>(LineSeparator);
    description += added;
    limitDescription(description);
}

bool takeCommentLine(ListReading& reading, std::string_view line) {
    if (!beginEntry(reading)) return false;
    FileRecord& record = currentSlot();
    record.flags = CommentLineFlag;
    record.description.append(line.substr(1));
    limitDescription(record.description);
    return true;
}

// A line of a head scan, sorted as takeLine sorts it: a file's or a
// comment's head is handed over, a continuation line only measured.
[[gnu::always_inline]] inline bool takeHeadLine(ListReading& reading, std::string_view line) {
    switch (kindOfListLine(line)) {
    case ListLine::File: {
        std::string_view name = nameOfFileLine(line);
        return handOverHead(reading, name, firstDescriptionLine(line, name));
    }
    case ListLine::Continuation: measureContinuationLine(reading, line); return true;
    case ListLine::Comment: break;
    }
    return handOverHead(reading, {}, line.substr(1));
}

// A line as the list holds it: an empty line is read as a comment of one blank.
constexpr std::string_view EmptyLine = "  ";

// Sorts one line into its kind and stores it; false when the table is full.
bool takeLine(ListReading& reading, std::string_view line, bool holdsZero) {
    std::size_t zero = holdsZero ? line.find('\0') : std::string_view::npos;
    if (zero != std::string_view::npos) {
        // A zero byte cannot be held in a description: the rest of the line is lost.
        line = line.substr(0, zero);
        markDamaged(ListDamage::ZeroByte);
    }
    if (line.empty()) line = EmptyLine;
    if (reading.takeHead) return takeHeadLine(reading, line);
    switch (kindOfListLine(line)) {
    case ListLine::File: return takeFileLine(reading, line);
    case ListLine::Continuation: takeContinuationLine(reading, line); return true;
    case ListLine::Comment: break;
    }
    return takeCommentLine(reading, line);
}

}  // namespace

int readFileList(int areaPosition, LineProgress progress) {
    AreaRecord area;
    if (!readAreaRecord(areaPosition, area)) {
        clearFileTable();
        return 0;
    }
    return readAreaList(area, progress);
}

// A list held whole gets its sizes and dates after it is read, in one
// reading of the download directory that keeps nothing but what it finds
// for the table: a listing of the directory and the table would take
// memory side by side.
void findSizesAndDates(const char* downloadPath) {
    auto nameAt = [](std::size_t slot, void*) { return std::string_view(fileTable.entries[slot].name); };
    auto found = [](std::size_t slot, const FoundFile& file, void*) {
        FileRecord& record = fileTable.entries[slot];
        record.size = file.size;
        record.date = file.fatDate;
    };
    findNamesInDirectory(downloadPath, fileTable.entries.size(), nameAt, found, nullptr);
}

namespace {

// Whether the file's last byte ends a line (LF, CR or the end mark), or it
// has none: a list whose last line is not ended may be one that is still
// being written.
bool lastLineEnded(int fd, const FileStamp& stamp) {
    if (stamp.size <= 0) return true;
    char last = 0;
    if (::pread(fd, &last, 1, stamp.size - 1) != 1) return true;
    return last == '\n' || last == '\r' || last == 0x1A;
}

// Reads the area's list into the table or, with a taker in `reading`, entry
// by entry to that taker; returns the number of entries.
int readList(const std::string& listPath, const char* downloadPath, LineProgress progress, ListReading& reading,
             EntryFacts facts) {
    clearFileTable();
    TextReader reader(listPath);
    if (reading.read) reading.read->opened = reader.isOpen() ? stampOfOpenFile(reader.descriptor()) : FileStamp{};
    if (!reader.isOpen()) {
        // Only a list that does not exist is an empty one; a list that is
        // there but cannot be opened is not read whole, and never replaced.
        if (reader.openError() != ENOENT) {
            markDamaged(ListDamage::CannotOpen);
            fileTable.openError = reader.openError();
        }
        return 0;
    }

    // Entries handed over one by one get their sizes and dates from one
    // listing of the download directory, read before the list: each file
    // line gets its size and date as it is read. The listing keeps its
    // memory from area to area (a batch run reads one per area).
    static DirectoryListing listing;
    static const DirectoryListing nothingListed;
    bool listed = facts == EntryFacts::SizesAndDates && reading.takeEntry;
    if (listed) listDirectory(downloadPath, listing, ListingDetail::LookupOnly);
    reading.listing = listed ? &listing : &nothingListed;
    std::string_view line;
    bool taking = true;
    for (int lineNumber = 1; taking; ++lineNumber) {
        // Without a progress to tell, the plain lines of the buffer are
        // taken together, and readLine reads only the others.
        if (!progress && reading.takeHead)
            reader.readPlainLines([&reading](std::string_view plain) {
                return takeHeadLine(reading, plain.empty() ? EmptyLine : plain);
            });
        else if (!progress)
            reader.readPlainLines([&reading, &taking](std::string_view plain) {
                return taking = takeLine(reading, plain, false);
            });
        if (!taking) break;
        if (progress) progress(lineNumber);
        if (!reader.readLine(line)) break;
        if (reader.lineCut()) markDamaged(ListDamage::LongLine);
        taking = takeLine(reading, line, reader.lineHoldsZero());
    }
    if (reader.dataAfterEndMark()) markDamaged(ListDamage::DataAfterEndMark);
    if (reader.readFailed()) markDamaged(ListDamage::ReadError);
    if (reading.read) {
        reading.read->read = stampOfOpenFile(reader.descriptor());
        reading.read->lastLineEnded = lastLineEnded(reader.descriptor(), reading.read->read);
    }
    if (reading.takeHead) return reading.handedOver;
    if (!reading.takeEntry) {
        if (facts == EntryFacts::SizesAndDates) findSizesAndDates(downloadPath);
        return static_cast<int>(fileTable.entries.size());
    }

    if (!fileTable.entries.empty()) handOverEntry(reading);
    ListDamage damage = fileTable.damage;
    clearFileTable();
    fileTable.damage = damage;
    return reading.handedOver;
}

// Whether a list was read steadily: nothing wrote or replaced the file while
// it was read. A missing list and one that cannot be opened count as read.
bool readSteadily(const ListFileRead& read, const std::string& listPath) {
    if (!read.opened.exists) return true;
    return read.read == read.opened && stampOfFile(listPath) == read.opened;
}

// How often a list that is being written while it is read is read again,
// and how long the BBS is given to finish its write before each.
constexpr int ReadAttempts = 4;
constexpr auto WriterPause = std::chrono::milliseconds(50);

}  // namespace

void waitForListWriter() { std::this_thread::sleep_for(WriterPause); }

int readAreaList(const AreaRecord& area, LineProgress progress) {
    const std::string listPath = listFilePath(area.downloadPath, area.fileListPath);
    for (int attempt = 1;; ++attempt) {
        ListFileRead read;
        ListReading reading;
        reading.read = &read;
        int entries = readList(listPath, area.downloadPath, progress, reading, EntryFacts::SizesAndDates);
        bool steady = readSteadily(read, listPath);
        if (steady || attempt == ReadAttempts) {
            // A list read while it changed, or stamped within the clock's
            // current tick, is looked at whole again before it is saved.
            rememberListAsRead(read.opened, steady && !stampMayStillChange(read.opened));
            return entries;
        }
        waitForListWriter();
    }
}

int streamAreaList(const AreaRecord& area, EntryTaker takeEntry, void* context, EntryFacts facts) {
    ListReading reading;
    reading.takeEntry = takeEntry;
    reading.context = context;
    return readList(listFilePath(area.downloadPath, area.fileListPath), area.downloadPath, nullptr, reading, facts);
}

int scanAreaListHeads(const AreaRecord& area, EntryHeadTaker takeHead, void* context) {
    ListReading reading;
    reading.takeHead = takeHead;
    reading.context = context;
    return readList(listFilePath(area.downloadPath, area.fileListPath), area.downloadPath, nullptr, reading,
                    EntryFacts::ListTextOnly);
}

ListFileRead streamListFileAside(const std::string& listPath, EntryTaker takeEntry, void* context) {
    FileTable loaded;
    std::swap(loaded, fileTable);
    fileTable.entryLimit = loaded.entryLimit;
    ListFileRead read;
    ListReading reading;
    reading.takeEntry = takeEntry;
    reading.context = context;
    reading.read = &read;
    read.entries = readList(listPath, "", nullptr, reading, EntryFacts::ListTextOnly);
    read.damage = fileTable.damage;
    read.openError = fileTable.openError;
    read.steady = readSteadily(read, listPath);
    std::swap(loaded, fileTable);
    return read;
}
