// The bulletin of the 25 most downloaded files (BestDownload).
#pragma once
#include <cstdint>
#include <string>

struct AreaRecord;
struct BatchRun;
struct FileRecord;

constexpr int TopDownloadPlaces = 25;

struct TopDownloadEntry {
    std::string fileName;
    uint32_t downloads = 0;
    int32_t area = 0;
};

// The ranking of one BestDownload run.
struct DownloadRanking {
    TopDownloadEntry places[TopDownloadPlaces];   // places 1 to 25 at indices 0 to 24
    int32_t areaNumber = 0;                       // of the area whose entries are being ranked
};

// Empties every place (empty name, 0 downloads, area 0).
void clearDownloadRanking(DownloadRanking& ranking);
// Reads the area's list (its text alone) and ranks each of its entries as it
// is read; the number of entries.
int rankAreaEntries(BatchRun& run, const AreaRecord& area);
// Enters the download counts of an area's entries, one by one after
// startAreaRanking, as rankAreaEntries hands them over.
void startAreaRanking(DownloadRanking& ranking, const AreaRecord& area);
void rankEntryDownloads(DownloadRanking& ranking, const FileRecord& entry);
// Writes base.ANS and base.ASC ("TOP25D" when the base is empty).
void writeDownloadBulletin(BatchRun& run, const char* baseName);

// The download count at the start of a description; false when it carries none.
bool readDownloadCount(const char* description, uint32_t& count);
