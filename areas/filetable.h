// The file table: the current area's list in memory. Slots are made as the
// list needs them, so a list of any length that fits in memory is held whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/files.h"

constexpr int DescriptionSize = 1536;     // a description holds at most 1535 characters
constexpr int DescriptionLimit = DescriptionSize - 1;
constexpr unsigned char LineSeparator = 0xA7;

// Bits of FileRecord::flags.
constexpr int32_t TaggedFlag = 1;
constexpr int32_t CommentLineFlag = 2;

struct FileRecord {
    std::string name;          // as written in FILES.BBS; empty for a comment line
    std::string description;   // lines joined by LineSeparator; the comment text of a comment line
    int64_t size = 0;          // bytes; 0: off-line
    int32_t date = 0;          // FAT date, 0 when not on disk
    int32_t flags = 0;         // Tagged, CommentLine
};

// Why a list could not be loaded whole. Such a list is shown as far as it
// was read and is never written back.
enum class ListDamage {
    None,
    CannotOpen,          // the list exists but cannot be opened (FileTable::openError tells why)
    ZeroByte,            // a zero byte in a line: a binary file, most likely
    LongDescription,     // a description longer than DescriptionLimit
    LongLine,            // a line longer than a text line is read
    DataAfterEndMark,    // text after the end-of-file mark (Ctrl-Z)
    ReadError,           // the file could not be read to its end
    OutOfMemory,         // no memory (or the table's limit) for one more entry
};

// What the table was read from, or saved as: the base against which a save
// tells what the sysop changed and what the BBS changed in the list file
// meanwhile (areas/listmerge.h).
struct EntryAsRead {
    std::uint64_t identity = 0;   // a file entry's name without regard to case, or a comment's text (hashed)
    std::uint64_t text = 0;       // the description without the download counter (hashed)
    long long count = -1;         // the download count; -1 without a counter
};
struct ListAsRead {
    FileStamp stamp;        // of the list file as read or saved (exists false: there was none)
    bool sure = false;      // the stamp tells every later write of the file
    bool pending = false;   // `entries` are still to be taken from the table, unchanged since
    std::vector<EntryAsRead> entries;
    std::vector<std::uint64_t> keys;   // the entries' keys: names told apart where they repeat
};

struct FileTable {
    std::vector<FileRecord> entries;   // slot 0 up to the last slot in use, in FILES.BBS order
    std::vector<FileRecord> spare;     // emptied slots whose strings keep their memory for the next list
    ListDamage damage = ListDamage::None;   // of the list read last
    int openError = 0;                      // with CannotOpen: the errno of the failed open
    std::size_t entryLimit = SIZE_MAX;      // the most slots the table makes
    ListAsRead asRead;                      // of the list loaded whole last
};

extern FileTable fileTable;

// Frees every slot, those kept aside included.
void releaseFileTable();

inline bool isTagged(const FileRecord& record) { return (record.flags & TaggedFlag) != 0; }
inline void setTagged(FileRecord& record, bool tagged) {
    record.flags = tagged ? record.flags | TaggedFlag : record.flags & ~TaggedFlag;
}
inline bool isCommentLine(const FileRecord& record) { return (record.flags & CommentLineFlag) != 0; }

inline FileRecord& slotRecord(int index) { return fileTable.entries[static_cast<std::size_t>(index)]; }
// The last slot in use; -1 for an empty table.
inline int lastSlot() { return static_cast<int>(fileTable.entries.size()) - 1; }
inline std::string& slotDescription(int index) { return slotRecord(index).description; }

// Empties one slot; its strings keep their memory.
inline void emptyRecord(FileRecord& record) {
    record.name.clear();
    record.description.clear();
    record.size = record.date = record.flags = 0;
}

// Asks for what a walk over the entries in order needs before it needs it.
// A sort leaves the entries' descriptions scattered over memory: each is
// fetched some entries ahead (its first two lines of the cache and its last,
// where a save looks first), and the entries themselves further ahead still,
// so that the place of each description is known by then and it has arrived
// when its turn comes. Called with the entry about to be worked on.
[[gnu::always_inline]] inline void fetchEntriesAhead(const std::vector<FileRecord>& entries, std::size_t k) {
    constexpr std::size_t ahead = 32;
    if (k + 2 * ahead < entries.size()) {
        const char* entry = reinterpret_cast<const char*>(&entries[k + 2 * ahead]);
        __builtin_prefetch(entry);
        __builtin_prefetch(entry + sizeof(FileRecord) - 1);
    }
    if (k + ahead < entries.size()) {
        const std::string& description = entries[k + ahead].description;
        __builtin_prefetch(description.data());
        if (description.size() > 64) __builtin_prefetch(description.data() + 64);
        if (description.size() > 128) __builtin_prefetch(description.data() + description.size() - 1);
    }
}

// Calls `each` for every entry in order, each fetched ahead.
template <typename Each>
void forEachEntryFetchingAhead(const std::vector<FileRecord>& entries, Each each) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        fetchEntriesAhead(entries, k);
        each(entries[k]);
    }
}

// The table is now the list file with this stamp, as read or as saved: it
// becomes the base of the next save's merge (areas/listmerge.h). `sure`: the
// stamp tells every later write of the file; otherwise the file is read
// again before a save. The base's entries are still owed (settleListAsRead).
void rememberListAsRead(const FileStamp& stamp, bool sure);

// Empties the table (the reader starts every list this way).
void clearFileTable();
// Makes one more slot at the end, empty; false when memory (or the table's
// limit) runs out: the table is then unchanged.
bool appendSlot();
// The most slots the table will make; tests set a small limit to stand for
// memory running out. SIZE_MAX: as many as memory holds.
void setFileTableLimit(std::size_t entries);

// 1 when bit `bit` (0..15) of the 16-bit word is set, else 0.
int testBit(int word, int bit);
// Removes slot first + row - 1; the slots after it move one down.
void removeEntry(int first, int row);
// Removes every tagged slot in one pass, keeping the order of the others;
// returns how many were removed.
int removeTaggedEntries();
// The same for the slots whose place in `marked` is true.
int removeMarkedEntries(const std::vector<bool>& marked);
// AVATAR codes in descriptions. A code is 0x16, a command and an argument;
// it is four bytes when the argument place holds 0x10 (quoting the argument)
// and that 0x10 is the first one since the previous code. A code cut off by
// the end of the text reaches to the end. Command 0x01 sets the colour: its
// argument is a PC text attribute (foreground in bits 0-3, background in
// bits 4-6, blink in bit 7).
constexpr char AvatarCodeStart = 0x16;
constexpr char AvatarQuote = 0x10;
constexpr unsigned char AvatarColourCommand = 0x01;
struct AvatarCode {
    std::size_t length;       // bytes of the code
    bool whole;               // command and argument are there
    unsigned char command;    // with `whole`
    unsigned char argument;   // with `whole`
};
// The code that starts at text[at] (which holds AvatarCodeStart);
// `quoteSeen`: a 0x10 stood outside any code since the previous code. The
// one rule of what a code is: every reader of codes walks the text with it.
inline AvatarCode avatarCodeAt(std::string_view text, std::size_t at, bool quoteSeen) {
    std::size_t length = 3;
    if (at + 2 < text.size() && text[at + 2] == AvatarQuote && text[at + 1] != AvatarQuote && !quoteSeen) length = 4;
    if (at + length > text.size())
        return {text.size() - at, false, 0, 0};
    return {length, true, static_cast<unsigned char>(text[at + 1]), static_cast<unsigned char>(text[at + length - 1])};
}
// Removes AVATAR codes from a description, in place.
void stripAvatarCodes(std::string& text);
