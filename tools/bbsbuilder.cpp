/*
 * Builds the BBS's binary files in memory and writes each to the host in one piece. An AreaSpec
 * becomes an AreaRecord in areaRecordOf, and encodeAreaRecord then places its fields at explicit
 * offsets, so that neither struct padding nor the host's byte order reaches the file. Both format
 * writers end in writeHostFile and pass on its result. No state is kept between calls.
 */
#include "tools/bbsbuilder.h"

#include <utime.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Stops at the first NUL or at width, so a text that fills the field is stored without a
// terminator.
void putText(unsigned char* out, int offset, int width, const char* text) {
    size_t length = strnlen(text, static_cast<size_t>(width));
    std::memcpy(out + offset, text, length);
    std::memset(out + offset + length, 0, static_cast<size_t>(width) - length);
}

void putText(unsigned char* out, int offset, int width, std::string_view text) {
    size_t length = std::min(text.size(), static_cast<size_t>(width));
    std::memcpy(out + offset, text.data(), length);
    std::memset(out + offset + length, 0, static_cast<size_t>(width) - length);
}

// Low byte first: net 280 (0x0118) is stored as 18 01.
void putUint16(unsigned char* out, int offset, unsigned value) {
    out[offset] = static_cast<unsigned char>(value & 0xFF);
    out[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

template <size_t N>
void copyField(char (&field)[N], std::string_view text) {
    // One byte is kept for the terminator, so at most N - 1 characters survive.
    size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

void encodeAreaRecord(const AreaRecord& record, unsigned char out[AreaRecordSize]) {
    // Bytes that no field below covers stay zero, and a buffer used again carries nothing over
    // from the record before.
    std::memset(out, 0, AreaRecordSize);
    putText(out, 0, 70, record.areaName);
    putUint16(out, 70, static_cast<uint16_t>(record.areaNumber));
    putText(out, 112, 40, record.downloadPath);
    putText(out, 152, 51, record.fileListPath);
    putUint16(out, 203, record.groupNumber);
    out[205] = record.accessLevel;
    out[533] = record.areaFlags;
}

// An empty fileListPath stays empty here; the default list path is not filled in.
AreaRecord areaRecordOf(const AreaSpec& area) {
    AreaRecord record{};
    copyField(record.areaName, area.name);
    record.areaNumber = static_cast<int16_t>(area.number);
    copyField(record.downloadPath, area.downloadPath);
    copyField(record.fileListPath, area.fileListPath);
    record.groupNumber = static_cast<uint16_t>(area.group);
    record.accessLevel = static_cast<uint8_t>(area.accessLevel);
    record.areaFlags = area.cdRom ? 1 << CdRomAreaFlag : 0;
    return record;
}

bool writeSysfile(const std::string& hostPath, const std::vector<AreaSpec>& areas) {
    std::string bytes;
    unsigned char record[AreaRecordSize];
    // The position in the file follows the vector's order, not area.number; no areas give an empty
    // file.
    for (const AreaSpec& area : areas) {
        encodeAreaRecord(areaRecordOf(area), record);
        bytes.append(reinterpret_cast<const char*>(record), AreaRecordSize);
    }
    return writeHostFile(hostPath, bytes);
}

bool writeConfigDat(const std::string& hostPath, std::string_view sysopName,
                    std::string_view bbsName, int zone, int net, int node, int point,
                    char counterOpen, char counterClose) {
    std::string image(ConfigDatSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(image.data());
    putText(out, 2859, 36, sysopName);
    // The name may take the 182 bytes up to the zone number at 3077.
    putText(out, 2895, 3077 - 2895, bbsName);
    putUint16(out, 3077, static_cast<uint16_t>(zone));
    putUint16(out, 3079, static_cast<uint16_t>(net));
    putUint16(out, 3081, static_cast<uint16_t>(node));
    putUint16(out, 3083, static_cast<uint16_t>(point));
    out[5955] = static_cast<unsigned char>(counterOpen);
    out[5956] = static_cast<unsigned char>(counterClose);
    return writeHostFile(hostPath, image);
}

bool writeHostFile(const std::string& hostPath, std::string_view bytes) {
    std::filesystem::path path(hostPath);
    std::error_code error;
    // An error here is not reported by itself: the open below then fails and returns false.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error, such as a full disk, still shows
    // in fail().
    out.close();
    return !out.fail();
}

std::string readHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    // An unreadable file and an empty one look the same to the caller.
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool setHostFileTime(const std::string& hostPath, std::time_t modified) {
    // Sets the access time as well; call it after the last write, which would change the time
    // again.
    utimbuf times{modified, modified};
    return utime(hostPath.c_str(), &times) == 0;
}
