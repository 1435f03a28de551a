// The file table: the current area's list in memory, created once at start-up.
#pragma once
#include <cstdint>

constexpr int FileSlots = 2048;
constexpr int DescriptionSize = 1536;     // at most 1535 characters
constexpr int WorkBufferSize = 1536;
constexpr int NameSize = 256;             // names of up to 12 characters are the rule; longer ones are held whole
constexpr unsigned char LineSeparator = 0xA7;

// Bits of FileRecord::flags.
constexpr int Tagged = 0;        // bit numbers, for testBit
constexpr int CommentLine = 1;
constexpr int32_t TaggedFlag = 1;
constexpr int32_t CommentLineFlag = 2;

struct FileRecord {
    char name[NameSize];       // empty for a comment line
    char sortName[NameSize];   // sort scratch
    int32_t size;              // 0: off-line
    int32_t sortSize;
    int32_t date;              // FAT date, 0 when not on disk
    int32_t sortDate;
    int32_t flags;
    int32_t sortSource;
    int32_t sortLink;
};

struct FileTable {
    FileRecord* records[FileSlots];
    char* descriptions[FileSlots];
    char* lineBuffer;
    char* pathBuffer;
    char* textBuffer;
    // Set by the list reader when the list did not fit (too many entries, a
    // description or name too long, a zero byte in a line): such a list must
    // never be written back.
    bool listTruncated;
};

extern FileTable fileTable;

// Allocates every slot and work buffer; false (after the message) when memory is missing.
bool allocateFileTable();
void releaseFileTable();

inline FileRecord& slotRecord(int index) { return *fileTable.records[index]; }
inline char* slotDescription(int index) { return fileTable.descriptions[index]; }

// 1 when bit `bit` (0..15) of the 16-bit word is set, else 0.
int testBit(int word, int bit);
// Removes slot first + row - 1 by moving the slots after it up to `last` one down.
int removeEntry(int first, int row, int last);
// Removes AVATAR colour codes from a description, in place.
void stripAvatarCodes(char* text);
