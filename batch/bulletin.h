// The bulletin of the 25 most downloaded files (BestDownload).
#pragma once
#include <cstdint>
#include <string>

struct AreaRecord;
struct FileRecord;

constexpr int TopDownloadPlaces = 25;

struct TopDownloadEntry {
    std::string fileName;
    uint32_t downloads;
    int32_t area;
};

// Places 1 to 25 at indices 0 to 24.
extern TopDownloadEntry topDownloads[TopDownloadPlaces];

// Empties every place (empty name, 0 downloads, area 0).
void clearDownloadTable();
// Enters the download counts of an area's entries, one by one after
// startAreaRanking, as batch mode reads them.
void startAreaRanking(const AreaRecord& area);
void rankEntryDownloads(FileRecord& entry);
// Writes base.ANS and base.ASC ("TOP25D" when the base is empty).
void writeDownloadBulletin(const char* baseName);

// The download count at the start of a description; false when it carries none.
bool readDownloadCount(const char* description, uint32_t& count);
