// MORVANTI.CFG: defaults, the keyword table and the reading of the file.
#include "config/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "config/bbsconfig.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/paths.h"

ProgramSettings settings;

namespace {

// ---------------------------------------------------------------------------
// Text helpers

bool equalsIgnoringCase(const char* a, std::size_t aLength, const char* b) {
    std::size_t bLength = std::strlen(b);
    if (aLength != bLength) return false;
    for (std::size_t i = 0; i < aLength; ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// True when `text` begins with `prefix`, compared without regard to case.
bool startsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text == 0) return false;
        if (upperAscii(*text) != upperAscii(*prefix)) return false;
    }
    return true;
}

// Copies text into a field of `size` bytes, cut at the field.
void storeText(char* field, std::size_t size, const char* text) {
    std::size_t n = std::strlen(text);
    if (n > size - 1) n = size - 1;
    std::memcpy(field, text, n);
    field[n] = 0;
}

void storeUpperText(char* field, std::size_t size, const char* text) {
    storeText(field, size, text);
    for (char* p = field; *p; ++p) *p = upperAscii(*p);
}

// Appends text behind what the field holds, cut at the field.
void appendText(char* field, std::size_t size, const char* text) {
    std::size_t used = std::strlen(field);
    if (used < size - 1) storeText(field + used, size - used, text);
}

// A decimal number read the usual way: leading white space, an optional sign
// and digits; the reading stops at the first other character, no digits give
// 0. Values beyond the 32-bit range stay at its ends.
long readNumber(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<long>(value);
}

int16_t readShortNumber(const char* text) {
    long value = readNumber(text);
    if (value > INT16_MAX) value = INT16_MAX;
    if (value < INT16_MIN) value = INT16_MIN;
    return static_cast<int16_t>(value);
}

// ---------------------------------------------------------------------------
// The keyword table

enum class ValueKind {
    Text,           // replaces a text field
    UpperText,      // replaces a text field, upper-cased
    Archiver,       // appends to an archiver's program; sets its type and signature
    Colors,         // two numbers: foreground, background
    Number32,
    Number16,
    NoFlag,         // a value starting with "No" clears the flag
    YesFlag,        // a value starting with "Yes" sets the flag
    AccessLevel,    // a number or an access-level name
    BbsConfig,      // LoraConfig
};

struct KeywordRow {
    const char* keyword;
    ValueKind kind;
    void* field;
    std::size_t size;     // text fields: bytes; archivers: the entry
};

const KeywordRow keywordTable[] = {
    {"LoraConfig", ValueKind::BbsConfig, nullptr, 0},
    {"DefaultColor", ValueKind::Colors, &settings.defaultColor, 0},
    {"BarColor", ValueKind::Colors, &settings.barColor, 0},
    {"PopupColor", ValueKind::Colors, &settings.popupColor, 0},
    {"NoDesc", ValueKind::Text, settings.noDescText, sizeof settings.noDescText},
    {"JPG-View", ValueKind::Text, settings.jpgViewer, sizeof settings.jpgViewer},
    {"GIF-View", ValueKind::Text, settings.gifViewer, sizeof settings.gifViewer},
    {"ArchiveShell", ValueKind::Text, settings.archiveShell, sizeof settings.archiveShell},
    {"ZIP", ValueKind::Archiver, nullptr, ZipArchiver},
    {"unZIP", ValueKind::Archiver, nullptr, UnzipArchiver},
    {"UseInfoZIP", ValueKind::NoFlag, &settings.useInfoZip, 0},
    {"ARJ", ValueKind::Archiver, nullptr, ArjArchiver},
    {"RAR", ValueKind::Archiver, nullptr, RarArchiver},
    {"LZH", ValueKind::Archiver, nullptr, LzhArchiver},
    {"ShowAvatar", ValueKind::YesFlag, &settings.showAvatar, 0},
    {"MaxLevel", ValueKind::AccessLevel, &settings.maxLevel, 0},
    {"AllFilesList", ValueKind::UpperText, settings.allFilesList, sizeof settings.allFilesList},
    {"NewFilesList", ValueKind::UpperText, settings.newFilesList, sizeof settings.newFilesList},
    {"NewFilesDays", ValueKind::Number32, &settings.newFilesDays, 0},
    {"CompressLists", ValueKind::Number16, &settings.compressLists, 0},
    {"ShowAreaInfo", ValueKind::NoFlag, &settings.showAreaInfo, 0},
    {"HtmlDirectory", ValueKind::UpperText, settings.htmlDirectory, sizeof settings.htmlDirectory},
};

struct ArchiverType {
    const char* typeName;
    const char* signature;
};

// Type name and signature that each archiver keyword gives its entry.
const ArchiverType archiverTypes[] = {
    {"ZIP", "PK\x03\x04"},   // unZIP
    {"ZIP", "PK\x03\x04"},   // ZIP
    {"ARJ", "\x60\xEA"},
    {"RAR", "Rar!"},
    {"LZH", "-lh"},
};

struct AccessLevelName {
    const char* name;
    int32_t level;
};

const AccessLevelName accessLevelNames[] = {
    {"Twit", 16},   {"Disgraced", 32}, {"Limited", 48}, {"Normal", 64},
    {"Worthy", 80}, {"Privil", 96},    {"Favored", 112}, {"Extra", 128},
    {"Clerk", 144}, {"Asstsysop", 160}, {"Sysop", 176},  {"Hidden", 192},
};

// The first number is the text up to the next space, the second the text
// behind the spaces that follow it. When no second number follows, the
// background keeps the value it had (the default unless an earlier line set it).
void storeColors(ColorPair& pair, const char* value) {
    pair.foreground = readShortNumber(value);
    const char* rest = std::strchr(value, ' ');
    if (rest == nullptr) return;
    while (*rest == ' ') ++rest;
    if (*rest == 0) return;
    pair.background = readShortNumber(rest);
}

void storeArchiver(int index, const char* value) {
    ArchiverDef& entry = settings.archivers[index];
    appendText(entry.program, sizeof entry.program, value);
    storeText(entry.typeName, sizeof entry.typeName, archiverTypes[index].typeName);
    storeText(entry.signature, sizeof entry.signature, archiverTypes[index].signature);
}

void storeAccessLevel(const char* value) {
    settings.maxLevel = readNumber(value);
    if (settings.maxLevel != 0) return;
    for (const AccessLevelName& level : accessLevelNames)
        if (startsWithIgnoringCase(value, level.name)) settings.maxLevel = level.level;
}

// The directory of CONFIG.DAT: the path up to and including its last
// separator. A path without one names a file of the current directory (or of
// a drive's current directory), so the directory is empty (or the drive).
void storeBbsDirectory() {
    std::string_view path = settings.bbsConfigPath;
    std::string_view directory = directoryPart(path);
    if (directory.empty() && path.size() >= 2 && path[1] == ':') directory = path.substr(0, 2);
    std::string text(directory);
    storeText(settings.bbsDirectory, sizeof settings.bbsDirectory, text.c_str());
}

// false when the value names no existing file.
bool storeBbsConfigPath(const char* value) {
    storeUpperText(settings.bbsConfigPath, sizeof settings.bbsConfigPath, value);
    storeBbsDirectory();
    if (!fileExists(settings.bbsConfigPath)) {
        printStdout("Error reading MORVANTI.CFG -> Keyword LoraConfig\n");
        return false;
    }
    return true;
}

bool applyKeyword(const KeywordRow& row, const char* value) {
    switch (row.kind) {
    case ValueKind::Text:
        storeText(static_cast<char*>(row.field), row.size, value);
        break;
    case ValueKind::UpperText:
        storeUpperText(static_cast<char*>(row.field), row.size, value);
        break;
    case ValueKind::Archiver:
        storeArchiver(static_cast<int>(row.size), value);
        break;
    case ValueKind::Colors:
        storeColors(*static_cast<ColorPair*>(row.field), value);
        break;
    case ValueKind::Number32:
        *static_cast<int32_t*>(row.field) = readNumber(value);
        break;
    case ValueKind::Number16:
        *static_cast<int16_t*>(row.field) = readShortNumber(value);
        break;
    case ValueKind::NoFlag:
        if (startsWithIgnoringCase(value, "No")) *static_cast<int16_t*>(row.field) = 0;
        break;
    case ValueKind::YesFlag:
        if (startsWithIgnoringCase(value, "Yes")) *static_cast<int16_t*>(row.field) = 1;
        break;
    case ValueKind::AccessLevel:
        storeAccessLevel(value);
        break;
    case ValueKind::BbsConfig:
        return storeBbsConfigPath(value);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading the file

constexpr int PieceLength = 100;

// Splits a line into its keyword (the text before the first space) and its
// value (behind that space and the spaces that follow). False when the line
// has no keyword: a comment, no space, or a space first.
bool splitLine(const char* line, std::size_t& keywordLength, const char*& value) {
    if (line[0] == ';') return false;
    const char* space = std::strchr(line, ' ');
    if (space == nullptr || space == line) return false;
    keywordLength = static_cast<std::size_t>(space - line);
    value = space;
    while (*value == ' ') ++value;
    return true;
}

bool isDriveLine(const char* line) {
    std::size_t keywordLength;
    const char* value;
    return splitLine(line, keywordLength, value) && equalsIgnoringCase(line, keywordLength, "Drive");
}

// "Drive X: /host/dir": maps drive X to the host directory. Blanks at the end
// of the line are not part of the directory. A line of another form changes
// nothing.
void applyDriveLine(const char* line) {
    std::size_t keywordLength;
    const char* value;
    if (!splitLine(line, keywordLength, value)) return;
    if (!std::isalpha(static_cast<unsigned char>(value[0])) || value[1] != ':') return;
    std::string_view directory = value + 2;
    while (!directory.empty() && directory.front() == ' ') directory.remove_prefix(1);
    while (!directory.empty() && (directory.back() == ' ' || directory.back() == '\t')) directory.remove_suffix(1);
    if (directory.empty()) return;
    mapDrive(value[0], directory);
}

// MORVANTI.CFG read as text (every CR dropped, a Ctrl-Z ends it) in pieces
// of at most 100 characters; a longer line gives several pieces.
struct PieceReader {
    FILE* file;
    bool ended = false;
    bool atLineStart = true;

    int nextChar() {
        if (ended) return EOF;
        for (;;) {
            int c = std::fgetc(file);
            if (c == '\r') continue;
            if (c == EOF || c == 0x1A) {
                ended = true;
                return EOF;
            }
            return c;
        }
    }

    // The next piece; `lineStart` tells whether it begins a line. False at
    // the end of the file.
    bool readPiece(std::string& piece, bool& lineStart) {
        piece.clear();
        lineStart = atLineStart;
        atLineStart = false;
        for (;;) {
            int c = nextChar();
            if (c == EOF) return !piece.empty();
            if (c == '\n') {
                atLineStart = true;
                return true;
            }
            // Kept as read: a NUL byte ends the piece's text where it stands.
            piece += static_cast<char>(c);
            if (piece.size() == PieceLength) {
                int after = nextChar();
                if (after == '\n') atLineStart = true;
                else if (after != EOF) std::ungetc(after, file);
                return true;
            }
        }
    }

    // The rest of the current line, whatever its length, appended to `line`.
    void readRestOfLine(std::string& line) {
        if (atLineStart) return;
        for (;;) {
            int c = nextChar();
            if (c == EOF) return;
            if (c == '\n') {
                atLineStart = true;
                return;
            }
            line += static_cast<char>(c);
        }
    }
};

// First pass: every "Drive" line, read whole, so that the drive map holds
// before any other line (LoraConfig) is looked at.
void applyDriveLines(FILE* file) {
    PieceReader reader{file};
    std::string piece;
    bool lineStart;
    while (reader.readPiece(piece, lineStart)) {
        if (!lineStart || !isDriveLine(piece.c_str())) continue;
        reader.readRestOfLine(piece);
        applyDriveLine(piece.c_str());
    }
}

// Second pass: every other line, piece by piece. 1 when a line ends the
// reading with a failure.
bool applySettingLines(FILE* file) {
    PieceReader reader{file};
    std::string piece;
    bool lineStart;
    while (reader.readPiece(piece, lineStart)) {
        if (lineStart && isDriveLine(piece.c_str())) {
            std::string rest;
            reader.readRestOfLine(rest);
            continue;
        }
        if (!applyConfigurationLine(piece.c_str())) return false;
    }
    return true;
}

}  // namespace

void setDefaultSettings() {
    std::memset(&settings, 0, sizeof settings);
    storeText(settings.bbsDirectory, sizeof settings.bbsDirectory, "C:\\LORA\\");
    storeText(settings.bbsConfigPath, sizeof settings.bbsConfigPath, "C:\\LORA\\CONFIG.DAT");
    storeText(settings.noDescText, sizeof settings.noDescText, "<No description available>");
    settings.defaultColor = {11, 1};
    settings.barColor = {14, 3};
    settings.popupColor = {15, 4};
    settings.lastArchiverIndex = 5;
    settings.showAvatar = 0;
    settings.useInfoZip = 1;
    settings.showAreaInfo = 1;
    settings.maxLevel = 0;
    settings.newFilesDays = 0;
    settings.compressLists = 0;
}

bool applyConfigurationLine(const char* line) {
    std::size_t keywordLength;
    const char* value;
    if (!splitLine(line, keywordLength, value)) return true;
    for (const KeywordRow& row : keywordTable)
        if (equalsIgnoringCase(line, keywordLength, row.keyword)) return applyKeyword(row, value);
    return true;
}

bool readConfiguration() {
    printfStdout("\nMorvanticelle %s\n", ProgramVersion);
    setDefaultSettings();
    clearDriveMap();

    FILE* file = openFile("MORVANTI.CFG", "rb");
    if (file == nullptr) {
        printStdout("Unable to find the configuration file MORVANTI.CFG.\n");
        return false;
    }
    applyDriveLines(file);
    std::rewind(file);
    bool applied = applySettingLines(file);
    std::fclose(file);
    return applied && loadBbsSystemInfo();
}

bool holdsSignature(std::string_view header, const ArchiverDef& archiver) {
    std::string_view signature(archiver.signature, strnlen(archiver.signature, sizeof archiver.signature));
    return !signature.empty() && header.find(signature) != std::string_view::npos;
}
