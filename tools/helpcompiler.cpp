#include "tools/helpcompiler.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "ui/helpformat.h"

namespace {

// A page of the index: its number and its first record.
struct HelpPage {
    int number;
    int firstRecord;
};

// What is known of the page being compiled.
struct OpenPage {
    int screenLines = 0;          // lines of the current screen
    bool endsWithEop = false;
    int pendingBlanks = 0;        // empty lines not yet known to be inside the page
    int lastLine = 0;             // source line of the page's last line
    int firstEopLine = 0;         // source line of the page's first <EOP>, 0 while it has none
};

// The help file as far as the source is compiled.
struct HelpCompilation {
    std::vector<HelpPage> pages;
    std::string records;
    int recordCount = 0;
    OpenPage page;                // the last page of `pages`
    std::string error;            // why the source is refused
};

// Refuses the source at a line; returns false.
bool refuse(HelpCompilation& help, int lineNumber, const std::string& message) {
    help.error = "line " + std::to_string(lineNumber) + ": " + message;
    return false;
}

std::string pageName(int page) { return "page " + std::to_string(page); }

// ---------------------------------------------------------------- source text

// The lines of the source, without their line ends ("\n" or "\r\n"); a last
// line end opens no further line.
std::vector<std::string_view> sourceLines(const std::string& source) {
    std::vector<std::string_view> lines;
    std::size_t position = 0;
    while (position < source.size()) {
        std::size_t end = source.find('\n', position);
        if (end == std::string::npos) end = source.size();
        std::string_view line(source.data() + position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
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
    return page <= HelpPageMax;
}

// "@page N": the page number after a blank.
bool parsePageDirective(std::string_view line, int& page) {
    std::string_view rest = line.substr(std::string_view("@page").size());
    return parsePageNumber(rest, page) && (rest.empty() || rest.front() == ' ');
}

// ---------------------------------------------------------------- records

// A record of the open page, as the page's last line.
bool addRecord(HelpCompilation& help, int lineNumber, std::string_view text) {
    if (help.recordCount >= HelpRecordsMax) return refuse(help, lineNumber, "the help file holds too many lines");
    appendHelpRecord(help.records, help.pages.back().number, text);
    ++help.recordCount;
    help.page.lastLine = lineNumber;
    return true;
}

// A line shown on the current screen of the open page (CP437 text or empty).
bool addScreenLine(HelpCompilation& help, int lineNumber, std::string_view text) {
    int page = help.pages.back().number;
    if (page >= HelpFirstPageWithoutWait && help.page.firstEopLine > 0)
        return refuse(help, help.page.firstEopLine,
                      pageName(page) + " has one screen, so <EOP> cannot stand inside it");
    if (++help.page.screenLines > HelpScreenLines)
        return refuse(help, lineNumber, "a screen holds more than 17 lines (end it with <EOP>)");
    help.page.endsWithEop = false;
    return addRecord(help, lineNumber, text);
}

// The empty lines held back, now that a line follows them on the page.
bool addPendingBlankLines(HelpCompilation& help, int lineNumber) {
    for (; help.page.pendingBlanks > 0; --help.page.pendingBlanks)
        if (!addScreenLine(help, lineNumber - help.page.pendingBlanks, "")) return false;
    return true;
}

// "<EOP>": the end of the current screen.
bool endScreen(HelpCompilation& help, int lineNumber) {
    if (!addRecord(help, lineNumber, HelpEndOfPage)) return false;
    help.page.screenLines = 0;
    help.page.endsWithEop = true;
    if (help.page.firstEopLine == 0) help.page.firstEopLine = lineNumber;
    return true;
}

// A line of text of the source (not empty, no marker of the source).
bool addTextLine(HelpCompilation& help, int lineNumber, std::string_view line) {
    if (line == HelpEndOfHelp)
        return refuse(help, lineNumber, "<EOH> is written by the compiler at the end of the file");
    if (hasControlCharacter(line)) return refuse(help, lineNumber, "a control character (a tab?) in the text");
    std::string text;
    if (!toCp437(line, text)) return refuse(help, lineNumber, "a character that code page 437 does not have");
    if (text.size() > static_cast<std::size_t>(HelpLineMax))
        return refuse(help, lineNumber, "the line has " + std::to_string(text.size()) + " characters, more than 72");
    return addScreenLine(help, lineNumber, text);
}

// ---------------------------------------------------------------- pages

// The checks at the end of the open page (at the next "@page" and at the end
// of the source): a page below 90 ends with <EOP>, a page from 90 upward never.
bool closePage(HelpCompilation& help) {
    if (help.pages.empty()) return true;
    const HelpPage& page = help.pages.back();
    bool hasText = help.recordCount > page.firstRecord;
    if (page.number >= HelpFirstPageWithoutWait && help.page.endsWithEop)
        return refuse(help, help.page.firstEopLine,
                      pageName(page.number) + " ends with <EOP>, which would blank it at once");
    if (page.number < HelpFirstPageWithoutWait && hasText && !help.page.endsWithEop)
        return refuse(help, help.page.lastLine,
                      pageName(page.number) + " must end with <EOP>, or its last screen vanishes at once");
    return true;
}

bool isDefined(const std::vector<HelpPage>& pages, int number) {
    return std::any_of(pages.begin(), pages.end(), [number](const HelpPage& page) { return page.number == number; });
}

// "@page N": closes the open page and opens page N.
bool openPage(HelpCompilation& help, int lineNumber, std::string_view line) {
    int number = 0;
    if (!parsePageDirective(line, number))
        return refuse(help, lineNumber, "\"@page\" needs a page number from 0 to 32767");
    if (!closePage(help)) return false;
    if (isDefined(help.pages, number)) return refuse(help, lineNumber, pageName(number) + " is defined twice");
    if (static_cast<int>(help.pages.size()) == HelpIndexEntries)
        return refuse(help, lineNumber, "more than 16 pages");
    help.pages.push_back({number, help.recordCount});
    help.page = OpenPage{.lastLine = lineNumber};
    return true;
}

// One line of the source: a directive, an empty line, <EOP> or text.
bool compileLine(HelpCompilation& help, int lineNumber, std::string_view line) {
    if (line.starts_with("@#")) return true;
    if (line.starts_with("@page")) return openPage(help, lineNumber, line);
    if (line.starts_with("@")) {
        if (!line.starts_with("@@"))
            return refuse(help, lineNumber, "unknown directive (\"@page N\", \"@#\" comment, \"@@\" for a leading @)");
        line.remove_prefix(1);
    }
    if (line.empty()) {
        if (!help.pages.empty()) ++help.page.pendingBlanks;
        return true;
    }
    if (help.pages.empty()) return refuse(help, lineNumber, "text before the first \"@page\"");
    if (!addPendingBlankLines(help, lineNumber)) return false;
    if (line == HelpEndOfPage) return endScreen(help, lineNumber);
    return addTextLine(help, lineNumber, line);
}

// ---------------------------------------------------------------- the file

// The index of the pages, their records and the closing "<EOH>".
std::string helpFileBytes(const HelpCompilation& help) {
    std::string bytes;
    for (int entry = 0; entry < HelpIndexEntries; ++entry) {
        if (entry < static_cast<int>(help.pages.size()))
            appendHelpIndexEntry(bytes, help.pages[entry].number, help.pages[entry].firstRecord);
        else
            appendHelpIndexEntry(bytes, HelpNoPage, 0);
    }
    bytes += help.records;
    appendHelpRecord(bytes, HelpNoPage, HelpEndOfHelp);
    return bytes;
}

// Compiles every line and closes the last page; false with `help.error` at a fault.
bool compileSource(HelpCompilation& help, const std::string& source) {
    int lineNumber = 0;
    for (std::string_view line : sourceLines(source))
        if (!compileLine(help, ++lineNumber, line)) return false;
    if (!closePage(help)) return false;
    if (help.pages.empty()) {
        help.error = "the source holds no \"@page\"";
        return false;
    }
    return true;
}

}  // namespace

bool compileHelpSource(const std::string& source, std::string& helpFile, std::string& error) {
    HelpCompilation help;
    if (!compileSource(help, source)) {
        error = help.error;
        return false;
    }
    helpFile = helpFileBytes(help);
    return true;
}
