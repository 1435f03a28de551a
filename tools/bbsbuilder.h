// Lays out the BBS's own files (CONFIG.DAT, SYSFILE.DAT) for the demo BBS and
// the tests. These are tools: they write host paths directly, never through the
// program's DOS path layer, and the program itself never writes these files.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "areas/arearecord.h"

// One file area as the builder takes it.
struct AreaSpec {
    std::string name;
    int number = 0;
    std::string downloadPath;       // DOS path ending in a backslash
    std::string fileListPath;       // empty: downloadPath + "FILES.BBS"
    unsigned group = 0;
    unsigned accessLevel = 0;
    bool cdRom = false;
};

// The 640 bytes of one SYSFILE.DAT record, little-endian at the record's
// offsets; texts are cut at their field and the rest of the field is zero.
void encodeAreaRecord(const AreaRecord& record, unsigned char out[AreaRecordSize]);
AreaRecord areaRecordOf(const AreaSpec& area);

// Writes SYSFILE.DAT holding the areas in order (position 1 first).
bool writeSysfile(const std::string& hostPath, const std::vector<AreaSpec>& areas);

// Writes a CONFIG.DAT image of 7618 bytes with the fields the program reads.
constexpr int ConfigDatSize = 7618;
bool writeConfigDat(const std::string& hostPath, std::string_view sysopName,
                    std::string_view bbsName, int zone, int net, int node, int point,
                    char counterOpen, char counterClose);

// Writes bytes to a host file, creating its parent directories.
bool writeHostFile(const std::string& hostPath, std::string_view bytes);
// Reads a whole host file ("" when it cannot be read).
std::string readHostFile(const std::string& hostPath);
// Sets a host file's modification time.
bool setHostFileTime(const std::string& hostPath, std::time_t modified);
