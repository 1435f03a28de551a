/*
 * Reads fixed-size area records from SYSFILE.DAT and turns their bytes into AreaRecord. A caller
 * either asks for one record by position, which opens and closes the file around the read, or
 * keeps an AreaFile open and walks it. Both ways end in readRecord, which reads a whole record or
 * fails, and decodeAreaRecord, which picks the fields out by offset.
 */
#include "areas/arearecord.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "areas/filetable.h"
#include "config/settings.h"
#include "os/files.h"

namespace {

// Copies a text field that ends at its first zero or at the field's end.
template <size_t N>
void takeText(char (&field)[N], const unsigned char* bytes, int offset, int width) {
    static_assert(N > 0);
    // One byte of the field is kept for the ending zero, which a text filling its whole width on
    // disk does not have.
    size_t limit = std::min(static_cast<size_t>(width), N - 1);
    const void* zero = std::memchr(bytes + offset, 0, limit);
    size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - (bytes + offset)) : limit;
    std::memcpy(field, bytes + offset, length);
    field[length] = '\0';
}

uint16_t takeUint16(const unsigned char* bytes, int offset) {
    // The low byte comes first: 0x2C, 0x01 gives 0x012C, which is 300.
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Reads one whole record from the file's current position.
bool readRecord(FILE* file, AreaRecord& record) {
    unsigned char bytes[AreaRecordSize];
    // Cleared before the read, so that a failed or short read never leaves the previous area's
    // values.
    record = AreaRecord{};
    if (!file || std::fread(bytes, 1, AreaRecordSize, file) != AreaRecordSize)
        return false;
    decodeAreaRecord(bytes, record);
    return true;
}

bool seekRecord(FILE* file, int position) {
    if (!file || position < 1)
        return false;
    // Position 3 starts at byte 1280. Seeking past the end can succeed; the read that follows is
    // what fails there.
    return std::fseek(file, static_cast<long>(position - 1) * AreaRecordSize, SEEK_SET) == 0;
}

int countRecords(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    long length = std::ftell(file);
    // Put back where it was, so that counting does not disturb a sequential walk.
    std::fseek(file, here, SEEK_SET);
    // A cut record at the end is not counted: 1300 bytes make 2 records.
    return length < 0 ? 0 : static_cast<int>(length / AreaRecordSize);
}

}  // namespace

void decodeAreaRecord(const unsigned char* bytes, AreaRecord& record) {
    record = AreaRecord{};
    takeText(record.areaName, bytes, 0, 70);
    record.areaNumber = static_cast<int16_t>(takeUint16(bytes, 70));
    takeText(record.downloadPath, bytes, 112, 40);
    takeText(record.fileListPath, bytes, 152, 203 - 152);
    record.groupNumber = takeUint16(bytes, 203);
    record.accessLevel = bytes[205];
    record.areaFlags = bytes[533];
}

const char* sysfilePath() {
    // The text lives until the next call, which rebuilds it; a caller that keeps the path must
    // copy it.
    static std::string path;
    path = std::string(settings.bbsDirectory) + "SYSFILE.DAT";
    return path.c_str();
}

bool readAreaRecord(int position, AreaRecord& record) {
    AreaFile areas;
    record = AreaRecord{};
    if (!openAreaFile(areas))
        return false;
    bool ok = readAreaRecordAt(areas, position, record);
    closeAreaFile(areas);
    return ok;
}

int countAreaRecords() {
    AreaFile areas;
    if (!openAreaFile(areas))
        return 0;
    int count = countAreaRecords(areas);
    closeAreaFile(areas);
    return count;
}

bool openAreaFile(AreaFile& areas) {
    // Closes a file still open from earlier use, so that its handle is not lost.
    closeAreaFile(areas);
    areas.file = openFile(sysfilePath(), "rb");
    return areas.file != nullptr;
}

bool readNextAreaRecord(AreaFile& areas, AreaRecord& record) {
    return readRecord(areas.file, record);
}

bool readAreaRecordAt(AreaFile& areas, int position, AreaRecord& record) {
    record = AreaRecord{};
    if (!seekRecord(areas.file, position))
        return false;
    return readRecord(areas.file, record);
}

int countAreaRecords(AreaFile& areas) {
    return areas.file ? countRecords(areas.file) : 0;
}

void closeAreaFile(AreaFile& areas) {
    if (areas.file)
        std::fclose(areas.file);
    // Marks the file as closed, so that closing again does nothing and later reads fail.
    areas.file = nullptr;
}

bool isCdRomArea(const AreaRecord& area) {
    return testBit(area.areaFlags, CdRomAreaFlag) == 1;
}
