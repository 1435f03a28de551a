// SYSFILE.DAT: the BBS's file-area records, read only.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int AreaRecordSize = 640;

struct AreaRecord {
    char areaName[71];        // 70 bytes on disk
    int16_t areaNumber;
    char downloadPath[41];    // 40 bytes on disk
    char fileListPath[52];    // offsets 152 to 202
    uint16_t groupNumber;
    uint8_t accessLevel;
    uint8_t areaFlags;        // bit 0: the files lie on CD-ROM
};

constexpr int CdRomAreaFlag = 0;   // bit number in areaFlags

// Whether the area's files lie on CD-ROM (read-only media).
bool isCdRomArea(const AreaRecord& area);

// Decodes one record of 640 bytes.
void decodeAreaRecord(const unsigned char* bytes, AreaRecord& record);

// The path of SYSFILE.DAT (bbsDirectory + "SYSFILE.DAT").
const char* sysfilePath();

// Reads the area at a 1-based position; false (record left zeroed) when there
// is no whole record there.
bool readAreaRecord(int position, AreaRecord& record);
// The number of whole records; 0 when the file is missing.
int countAreaRecords();

// Sequential and positioned reading over an open SYSFILE.DAT.
struct AreaFile {
    FILE* file = nullptr;
};
bool openAreaFile(AreaFile& areas);
bool readNextAreaRecord(AreaFile& areas, AreaRecord& record);      // false at the end
bool readAreaRecordAt(AreaFile& areas, int position, AreaRecord& record);
int countAreaRecords(AreaFile& areas);
void closeAreaFile(AreaFile& areas);
