#include "ui/help.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "ui/frame.h"

// MORVANTI.HLP: an index of 16 entries (page number and first record, 16 bits
// each), then records of 77 bytes (page number, 32 bits, and 73 bytes of text
// ending at a zero, or a marker). All numbers are little-endian.

namespace {

constexpr long HelpIndexSize = HelpIndexEntries * 4;
constexpr int HelpTextSize = HelpRecordSize - 4;
constexpr int HelpBoxWidth = 74;          // inside the box's border
constexpr int HelpPromptRow = 19;         // the last text row of the box
constexpr int FirstPageWithoutWait = 90;
constexpr const char* EndOfPage = "<EOP>";
constexpr const char* EndOfHelp = "<EOH>";

int16_t int16At(const unsigned char* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

int32_t int32At(const unsigned char* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void putInt16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void putInt32(std::string& out, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

void drawHelpBox() {
    std::string top = cp437("╔") + cp437Repeated("═", HelpBoxWidth) + cp437("╗");
    std::string middle = cp437("║") + std::string(HelpBoxWidth, ' ') + cp437("║");
    std::string bottom = cp437("╚") + cp437Repeated("═", HelpBoxWidth) + cp437("╝");
    gotoXY(2, 2);
    writeText(top);
    for (int row = 3; row <= HelpPromptRow; ++row) {
        gotoXY(2, row);
        writeText(middle);
    }
    gotoXY(2, 20);
    writeText(bottom);
}

void blankHelpText() {
    const std::string blanks(HelpBoxWidth, ' ');
    for (int row = 3; row <= HelpPromptRow; ++row) {
        gotoXY(3, row);
        writeText(blanks);
    }
}

// Where the records of a page begin: its first record when the index names
// the page, else the first record of the file (the page is found by reading on).
long pageStart(FILE* file, int page) {
    unsigned char index[HelpIndexSize];
    std::size_t got = std::fread(index, 1, sizeof index, file);
    for (std::size_t entry = 0; (entry + 1) * 4 <= got; ++entry) {
        if (int16At(index + entry * 4) != page) continue;
        int first = int16At(index + entry * 4 + 2);
        if (first < 0) break;   // a broken index entry: look for the page from the start
        return HelpIndexSize + static_cast<long>(first) * HelpRecordSize;
    }
    return HelpIndexSize;
}

// The text of a record: up to its first zero, at most 72 characters, kept on
// its row of the box.
std::string recordText(const unsigned char* record) {
    const char* text = reinterpret_cast<const char*>(record + 4);
    return boxText(std::string_view(text, strnlen(text, HelpLineMax)), HelpLineMax);
}

// The installed help lies at this path from the program's own directory
// (set by the build from the install layout).
#ifndef MORVANTI_HELP_FROM_PROGRAM
#define MORVANTI_HELP_FROM_PROGRAM "../share/morvanti"
#endif

std::string chosenHelpDirectory;   // set by tests

// MORVANTI.HLP of the current directory; when there is none, the installed
// copy, so that help works in any BBS directory.
FILE* openHelpFile() {
    if (FILE* file = openFile("MORVANTI.HLP", "rb")) return file;
    std::string directory = installedHelpDirectory();
    return directory.empty() ? nullptr : openFile(directory + "/MORVANTI.HLP", "rb");
}

}  // namespace

std::string installedHelpDirectory() {
    if (!chosenHelpDirectory.empty()) return chosenHelpDirectory;
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return "";
    return (program.parent_path() / MORVANTI_HELP_FROM_PROGRAM).lexically_normal().string();
}

void setInstalledHelpDirectory(const std::string& directory) { chosenHelpDirectory = directory; }

void showHelpPage(int page) {
    usePopupColors();
    drawHelpBox();

    FILE* file = openHelpFile();
    if (!file) return;
    if (std::fseek(file, pageStart(file, page), SEEK_SET) != 0) {
        std::fclose(file);
        return;
    }

    int lineCounter = 1;
    unsigned char record[HelpRecordSize];
    while (std::fread(record, 1, sizeof record, file) == sizeof record) {
        std::string text = recordText(record);
        bool endOfHelp = text == EndOfHelp;
        if (int32At(record) == page) {
            if (endOfHelp || text == EndOfPage) {
                if (page < FirstPageWithoutWait) {
                    gotoXY(48, HelpPromptRow);
                    writeText("Press any key to continue...");
                    waitForAnyKey();
                }
                if (!endOfHelp) {
                    blankHelpText();
                    lineCounter = 1;
                }
            } else {
                // A screen of more than 17 lines (a broken file) stops at the box's last row.
                if (lineCounter + 2 <= HelpPromptRow) {
                    gotoXY(4, lineCounter + 2);
                    writeText(text);
                    ++lineCounter;
                }
            }
        }
        if (endOfHelp) break;
    }
    std::fclose(file);
}

// The help source, one file of UTF-8 text:
//   @page N      starts page N (0 to 32767); its lines follow as they are shown
//   <EOP>        ends a screen of the current page
//   @# ...       a comment
//   @@...        a text line that begins with "@" (the first "@" is dropped)
// Empty lines at the end of a page are dropped; the compiler ends the file
// with "<EOH>". A page below 90 ends with "<EOP>" (its last screen waits for a
// key); a page from 90 upward has one screen and no "<EOP>" at all (it would
// be blanked at once, and nothing waits between its screens).
namespace {

struct HelpPage {
    int number;
    int firstRecord;
};

std::string lineError(int lineNumber, const std::string& message) {
    return "line " + std::to_string(lineNumber) + ": " + message;
}

void appendRecord(std::string& records, int page, std::string_view text) {
    putInt32(records, page);
    std::string field(text);
    field.resize(HelpTextSize, '\0');
    records += field;
}

bool hasControlCharacter(std::string_view text) {
    for (unsigned char ch : text)
        if (ch < 0x20 || ch == 0x7F) return true;
    return false;
}

// Turns a source line (UTF-8) into CP437; false when a character has no CP437 byte.
bool toCp437(std::string_view utf8, std::string& out) {
    out = cp437(utf8);
    auto questionMarks = [](std::string_view s) { return std::count(s.begin(), s.end(), '?'); };
    return questionMarks(out) == questionMarks(utf8);
}

bool parsePageNumber(std::string_view text, int& page) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 5) return false;
    page = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        page = page * 10 + (ch - '0');
    }
    return page <= 32767;
}

}  // namespace

bool compileHelpSource(const std::string& source, std::string& helpFile, std::string& error) {
    std::vector<HelpPage> pages;
    std::string records;
    int recordCount = 0;
    int screenLines = 0;          // lines of the current screen
    bool pageEndsWithEop = false;
    int pendingBlanks = 0;        // empty lines not yet known to be inside the page
    int lastPageLine = 0;         // source line of the current page's last line
    int firstEopLine = 0;         // source line of the current page's first <EOP>

    auto finishPage = [&]() -> bool {
        int lineNumber = lastPageLine;
        if (pages.empty()) return true;
        int page = pages.back().number;
        bool hasText = recordCount > pages.back().firstRecord;
        if (page >= FirstPageWithoutWait && pageEndsWithEop) {
            error = lineError(firstEopLine, "page " + std::to_string(page) +
                                                " ends with <EOP>, which would blank it at once");
            return false;
        }
        if (page < FirstPageWithoutWait && hasText && !pageEndsWithEop) {
            error = lineError(lineNumber, "page " + std::to_string(page) +
                                              " must end with <EOP>, or its last screen vanishes at once");
            return false;
        }
        return true;
    };
    auto addRecord = [&](int lineNumber, std::string_view text) -> bool {
        if (recordCount >= 32767) {
            error = lineError(lineNumber, "the help file holds too many lines");
            return false;
        }
        appendRecord(records, pages.back().number, text);
        ++recordCount;
        lastPageLine = lineNumber;
        return true;
    };
    auto addTextLine = [&](int lineNumber, std::string_view text) -> bool {
        if (pages.back().number >= FirstPageWithoutWait && firstEopLine > 0) {
            error = lineError(firstEopLine, "page " + std::to_string(pages.back().number) +
                                                " has one screen, so <EOP> cannot stand inside it");
            return false;
        }
        if (++screenLines > HelpScreenLines) {
            error = lineError(lineNumber, "a screen holds more than 17 lines (end it with <EOP>)");
            return false;
        }
        pageEndsWithEop = false;
        return addRecord(lineNumber, text);
    };

    int lineNumber = 0;
    std::size_t position = 0;
    while (position < source.size()) {
        std::size_t end = source.find('\n', position);
        if (end == std::string::npos) end = source.size();
        std::string_view line(source.data() + position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.starts_with("@#")) continue;
        if (line.starts_with("@page")) {
            int page = 0;
            if (!parsePageNumber(line.substr(5), page) || (line.size() > 5 && line[5] != ' ')) {
                error = lineError(lineNumber, "\"@page\" needs a page number from 0 to 32767");
                return false;
            }
            if (!finishPage()) return false;
            for (const HelpPage& earlier : pages)
                if (earlier.number == page) {
                    error = lineError(lineNumber, "page " + std::to_string(page) + " is defined twice");
                    return false;
                }
            if (static_cast<int>(pages.size()) == HelpIndexEntries) {
                error = lineError(lineNumber, "more than 16 pages");
                return false;
            }
            pages.push_back({page, recordCount});
            lastPageLine = lineNumber;
            screenLines = 0;
            pageEndsWithEop = false;
            firstEopLine = 0;
            pendingBlanks = 0;
            continue;
        }
        if (line.starts_with("@") && !line.starts_with("@@")) {
            error = lineError(lineNumber, "unknown directive (\"@page N\", \"@#\" comment, \"@@\" for a leading @)");
            return false;
        }
        if (line.starts_with("@@")) line.remove_prefix(1);

        if (line.empty()) {
            if (!pages.empty()) ++pendingBlanks;
            continue;
        }
        if (pages.empty()) {
            error = lineError(lineNumber, "text before the first \"@page\"");
            return false;
        }
        for (; pendingBlanks > 0; --pendingBlanks)
            if (!addTextLine(lineNumber - pendingBlanks, "")) return false;

        if (line == EndOfPage) {
            if (!addRecord(lineNumber, EndOfPage)) return false;
            screenLines = 0;
            pageEndsWithEop = true;
            if (firstEopLine == 0) firstEopLine = lineNumber;
            continue;
        }
        if (line == EndOfHelp) {
            error = lineError(lineNumber, "<EOH> is written by the compiler at the end of the file");
            return false;
        }
        if (hasControlCharacter(line)) {
            error = lineError(lineNumber, "a control character (a tab?) in the text");
            return false;
        }
        std::string text;
        if (!toCp437(line, text)) {
            error = lineError(lineNumber, "a character that code page 437 does not have");
            return false;
        }
        if (text.size() > static_cast<std::size_t>(HelpLineMax)) {
            error = lineError(lineNumber, "the line has " + std::to_string(text.size()) +
                                              " characters, more than 72");
            return false;
        }
        if (!addTextLine(lineNumber, text)) return false;
    }
    if (!finishPage()) return false;
    if (pages.empty()) {
        error = "the source holds no \"@page\"";
        return false;
    }

    helpFile.clear();
    for (int entry = 0; entry < HelpIndexEntries; ++entry) {
        bool used = entry < static_cast<int>(pages.size());
        putInt16(helpFile, used ? pages[entry].number : -1);
        putInt16(helpFile, used ? pages[entry].firstRecord : 0);
    }
    helpFile += records;
    appendRecord(helpFile, -1, EndOfHelp);
    return true;
}
