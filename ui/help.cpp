#include "ui/help.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "ui/frame.h"
#include "ui/helpformat.h"

namespace {

constexpr int HelpBoxWidth = 74;          // inside the box's border
constexpr int HelpPromptRow = 19;         // the last text row of the box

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
    for (std::size_t entry = 0; (entry + 1) * HelpIndexEntrySize <= got; ++entry) {
        const unsigned char* bytes = index + entry * HelpIndexEntrySize;
        if (helpEntryPage(bytes) != page) continue;
        int first = helpEntryFirstRecord(bytes);
        if (first < 0) break;   // a broken index entry: look for the page from the start
        return HelpIndexSize + static_cast<long>(first) * HelpRecordSize;
    }
    return HelpIndexSize;
}

// The text of a record: up to its first zero, at most 72 characters, kept on
// its row of the box.
std::string recordText(const unsigned char* record) {
    const char* text = reinterpret_cast<const char*>(record + HelpTextOffset);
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

bool helpPageLines(int page, std::vector<std::string>& lines) {
    lines.clear();
    FILE* file = openHelpFile();
    if (!file) return false;
    bool found = false;
    if (std::fseek(file, pageStart(file, page), SEEK_SET) == 0) {
        unsigned char record[HelpRecordSize];
        while (std::fread(record, 1, sizeof record, file) == sizeof record) {
            const std::string text = recordText(record);
            if (text == HelpEndOfHelp) break;
            if (helpRecordPage(record) != page) continue;
            found = true;
            if (text != HelpEndOfPage) lines.push_back(text);
            else lines.emplace_back();
        }
    }
    std::fclose(file);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return found;
}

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
        bool endOfHelp = text == HelpEndOfHelp;
        if (helpRecordPage(record) == page) {
            if (endOfHelp || text == HelpEndOfPage) {
                if (page < HelpFirstPageWithoutWait) {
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
