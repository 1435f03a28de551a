// The program's settings from MORVANTI.CFG, and the BBS values from CONFIG.DAT.
#pragma once
#include <cstdint>
#include <string_view>

inline constexpr const char* ProgramVersion = "0.30";

struct ColorPair {
    int16_t foreground;
    int16_t background;
};

struct ArchiverDef {
    char program[13];     // as written in the configuration; repeated keywords append
    char typeName[4];     // "ZIP", "ARJ", "RAR" or "LZH"
    char signature[10];   // bytes that mark an archive of this type
};

constexpr int ArchiverCount = 6;
// How many first bytes of a file are compared with the signatures.
constexpr int ArchiveHeaderBytes = 10;
enum ArchiverIndex { UnzipArchiver = 0, ZipArchiver = 1, ArjArchiver = 2, RarArchiver = 3, LzhArchiver = 4 };

struct ProgramSettings {
    char bbsDirectory[80];
    char bbsConfigPath[100];
    char noDescText[45];
    ColorPair defaultColor;
    ColorPair barColor;
    ColorPair popupColor;
    int16_t lastArchiverIndex;
    int16_t showAvatar;
    int16_t useInfoZip;
    int16_t showAreaInfo;
    ArchiverDef archivers[ArchiverCount];
    char jpgViewer[80];
    char gifViewer[80];
    char archiveShell[80];
    int32_t maxLevel;
    int32_t newFilesDays;
    char allFilesList[100];
    char newFilesList[100];
    int16_t compressLists;
    char htmlDirectory[100];   // FileList's web pages go here; "" writes none
};

extern ProgramSettings settings;

// Whether the first bytes of a file hold the archiver's signature anywhere
// (all of them are looked at: an LZH header's second byte is often zero);
// an empty signature never matches.
bool holdsSignature(std::string_view header, const ArchiverDef& archiver);

// Prints the banner, sets the defaults (the drive map starts empty), reads
// MORVANTI.CFG from the current directory (its "Drive X: /dir" lines first,
// wherever they stand) and then CONFIG.DAT. Whether both were read; false
// after printing the reason.
bool readConfiguration();

// Sets every default (also used by tests).
void setDefaultSettings();

// Handles one line of MORVANTI.CFG (a piece of at most 100 characters,
// without its line end); false when the line ends the reading with a
// failure (LoraConfig naming no file). "Drive" lines are not handled here.
bool applyConfigurationLine(const char* line);
