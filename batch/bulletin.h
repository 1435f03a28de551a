// The bulletin of the 25 most downloaded files (BestDownload).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct AreaRecord;
struct BatchRun;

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
    unsigned char counterOpen = 0, counterClose = 0;   // the BBS's counter characters, read at the area's start
};

// Empties every place (empty name, 0 downloads, area 0).
void clearDownloadRanking(DownloadRanking& ranking);
// Reads the area's list (only the start of each entry's text) and ranks each
// of its entries as it is read; the number of entries.
int rankAreaEntries(BatchRun& run, const AreaRecord& area);
// Enters the download counts of an area's entries, one by one after
// startAreaRanking, as rankAreaEntries hands them over: each entry's name
// (empty for a comment) and the first line of its description, where the
// count stands.
void startAreaRanking(DownloadRanking& ranking, const AreaRecord& area);
void rankEntryDownloads(DownloadRanking& ranking, std::string_view name, std::string_view description);
// Writes base.ANS and base.ASC ("TOP25D" when the base is empty).
void writeDownloadBulletin(BatchRun& run, const char* baseName);

// The download count at the start of a description; false when it carries none.
bool readDownloadCount(const char* description, uint32_t& count);
