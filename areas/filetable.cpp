#include "areas/filetable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/console.h"
#include "console/cp437.h"

FileTable fileTable;

namespace {

// The message goes to the console; before any backend exists the console is
// in memory only, so it goes to standard output as well.
void reportMissingMemory(const char* message) {
    consolePrintf("%s", message);
    if (!consoleBackend())
        printStdout(message);
}

char* newBuffer() {
    char* buffer = new (std::nothrow) char[WorkBufferSize];
    if (buffer)
        buffer[0] = '\0';
    return buffer;
}

}  // namespace

bool allocateFileTable() {
    if (fileTable.lineBuffer)
        return true;   // made already
    fileTable.lineBuffer = newBuffer();
    fileTable.pathBuffer = newBuffer();
    fileTable.textBuffer = newBuffer();
    fileTable.listTruncated = false;
    if (!fileTable.lineBuffer || !fileTable.pathBuffer || !fileTable.textBuffer) {
        reportMissingMemory("Niet genoeg geheugen voor file-description\n");
        releaseFileTable();
        return false;
    }
    for (int slot = 0; slot < FileSlots; ++slot) {
        fileTable.records[slot] = new (std::nothrow) FileRecord{};
        if (!fileTable.records[slot]) {
            reportMissingMemory("Niet genoeg geheugen voor file-records\n");
            releaseFileTable();
            return false;
        }
        fileTable.descriptions[slot] = new (std::nothrow) char[DescriptionSize]();
        if (!fileTable.descriptions[slot]) {
            reportMissingMemory("Niet genoeg geheugen voor file-description\n");
            releaseFileTable();
            return false;
        }
    }
    return true;
}

void releaseFileTable() {
    delete[] fileTable.lineBuffer;
    delete[] fileTable.pathBuffer;
    delete[] fileTable.textBuffer;
    fileTable.lineBuffer = fileTable.pathBuffer = fileTable.textBuffer = nullptr;
    for (int slot = 0; slot < FileSlots; ++slot) {
        delete fileTable.records[slot];
        delete[] fileTable.descriptions[slot];
        fileTable.records[slot] = nullptr;
        fileTable.descriptions[slot] = nullptr;
    }
}

// Walks the bit values from 32768 down: the asked bit is set when the walk
// meets it while the remaining value still reaches its power of two.
int testBit(int word, int bit) {
    unsigned remaining = static_cast<uint16_t>(word);
    for (int number = 15; number >= 0; --number) {
        unsigned power = 1u << number;
        if (remaining >= power) {
            if (number == bit)
                return 1;
            remaining -= power;
        }
    }
    return 0;
}

int removeEntry(int first, int row, int last) {
    int removed = first + row - 1;
    if (last >= FileSlots)
        last = FileSlots - 1;
    if (removed < 0)
        return 0;
    for (int slot = removed; slot < last; ++slot) {
        FileRecord& to = slotRecord(slot);
        const FileRecord& from = slotRecord(slot + 1);
        std::memcpy(to.name, from.name, NameSize);
        to.size = from.size;
        to.date = from.date;
        to.flags = from.flags;
        std::memcpy(slotDescription(slot), slotDescription(slot + 1), DescriptionSize);
    }
    return 0;
}

// An AVATAR sequence is 0x16, a command and an argument; it is four characters
// when the argument place holds 0x10 (quoting the argument) and that 0x10 is
// the first one since the previous sequence. A sequence cut off by the end of
// the text is removed up to the end.
void stripAvatarCodes(char* text) {
    constexpr char Avatar = 0x16;
    constexpr char Quote = 0x10;
    if (!std::strchr(text, Avatar))
        return;   // most descriptions hold no codes
    size_t length = std::strlen(text);
    size_t read = 0, write = 0;
    bool quoteSeen = false;   // a 0x10 since the end of the previous sequence
    while (read < length) {
        if (text[read] != Avatar) {
            if (text[read] == Quote)
                quoteSeen = true;
            text[write++] = text[read++];
            continue;
        }
        size_t sequence = 3;
        if (read + 2 < length && text[read + 2] == Quote && text[read + 1] != Quote && !quoteSeen)
            sequence = 4;
        read = std::min(read + sequence, length);
        quoteSeen = false;
    }
    text[write] = '\0';
}
