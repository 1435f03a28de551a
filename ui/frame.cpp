/*
 * Draws the screen frame and popup boxes in CP437 text and reads single keys for lists and
 * questions. Colours come from the global settings and stay set after a call, so whatever is
 * written next inherits them. Box drawing sets no window of its own: its columns and rows count
 * within whichever window is current. Widths are counted in bytes, one per column, which is why
 * text is cut and cleaned before borders go round it.
 */
#include "ui/frame.h"

#include <string>

#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "os/paths.h"

void useDefaultColors() {
    setTextColor(settings.defaultColor.foreground);
    setBackgroundColor(settings.defaultColor.background);
}

void useBarColors() {
    setTextColor(settings.barColor.foreground);
    setBackgroundColor(settings.barColor.background);
}

void usePopupColors() {
    setTextColor(settings.popupColor.foreground);
    setBackgroundColor(settings.popupColor.background);
}

namespace {

// A border row of the frame: the two corners with 78 double lines between.
std::string borderRow(const char* leftCorner, const char* rightCorner) {
    return cp437(leftCorner) + cp437Repeated("═", ScreenColumns - 2) + cp437(rightCorner);
}

}  // namespace

// Leaves the default colours set and the window on the frame's inside, so that column 1, row 1 is
// then screen column 2, row 3.
void drawScreenFrame(bool clearFirst) {
    setWindow(1, 1, ScreenColumns, ScreenRows);
    setBackgroundColor(settings.defaultColor.background);
    if (clearFirst) clearWindow();

    setTextColor(settings.barColor.foreground);
    gotoXY(5, 1);
    consolePrintf("Morvanticelle %s", ProgramVersion);

    setTextColor(settings.defaultColor.foreground);
    gotoXY(71, 25);
    writeText("F1 = Help");

    gotoXY(1, 2);
    writeText(borderRow("╔", "╗"));
    const std::string side = cp437("║");
    for (int row = 3; row <= 23; ++row) {
        gotoXY(1, row);
        writeText(side);
        gotoXY(ScreenColumns, row);
        writeText(side);
    }
    gotoXY(1, 24);
    writeText(borderRow("╚", "╝"));

    setWindow(2, 3, 79, 23);
}

void writeBorderTitle(std::string_view title) {
    setWindow(1, 1, ScreenColumns, ScreenRows);
    useDefaultColors();
    gotoXY(1, 2);
    writeText(borderRow("╔", "╗"));
    gotoXY(3, 2);
    writeWithinRow(title.substr(0, BorderTitleWidth));
}

void drawBox(int column, int row, std::initializer_list<std::string_view> lines) {
    usePopupColors();
    for (std::string_view line : lines) {
        gotoXY(column, row++);
        writeText(line);
    }
}

std::string boxText(std::string_view text, std::size_t width) {
    std::string shown(text.substr(0, width));
    // Each byte is replaced one for one, so the length stays within the width.
    for (char& ch : shown)
        if (ch == '\a' || ch == '\b' || ch == '\n' || ch == '\r') ch = ' ';
    return shown;
}

std::string boxName(std::string_view name) { return boxText(name, DosNameWidth); }

// The two extra columns match the blanks boxRow puts beside the text: width 10 gives 14 columns in
// both.
std::string boxTop(std::size_t width) { return cp437("╔") + cp437Repeated("═", static_cast<int>(width) + 2) + cp437("╗"); }

std::string boxRow(std::string_view text, std::size_t width) {
    std::string row = boxText(text, width);
    row.resize(width, ' ');
    return cp437("║ ") + row + cp437(" ║");
}

// With row 5 and three texts, the top is on 5, the texts on 6 to 8, and 9 is returned.
int drawBoxOfRows(int column, int row, const std::vector<std::string>& texts, std::size_t width) {
    drawBox(column, row++, {boxTop(width)});
    for (const std::string& text : texts) drawBox(column, row++, {boxRow(boxText(text, width), width)});
    drawBox(column, row, {boxBottom(width)});
    return row;
}

std::vector<std::string> wordRows(std::string_view text, std::size_t width) {
    std::vector<std::string> rows;
    // A zero width would remove nothing per pass and loop forever.
    if (width == 0) return rows;
    while (!text.empty()) {
        if (text.size() <= width) {
            rows.emplace_back(text);
            break;
        }
        // The search includes the position just past the row, so "hello world" at width 5 gives
        // "hello" and "world".
        std::size_t cut = text.rfind(' ', width);
        // A cut at 0 would add an empty row, so a leading blank stays with its word.
        if (cut == std::string_view::npos || cut == 0) {
            rows.emplace_back(text.substr(0, width));
            text.remove_prefix(width);
        } else {
            rows.emplace_back(text.substr(0, cut));
            text.remove_prefix(cut + 1);
        }
    }
    return rows;
}

std::string boxBottom(std::size_t width) { return cp437("╚") + cp437Repeated("═", static_cast<int>(width) + 2) + cp437("╝"); }

int readListKey() {
    int code = readKey();
    if (code == 0) return key::ext(readKey());
    // The unsigned cast keeps codes from 128 to 255 from turning negative.
    return code >= 0 && code <= 0xFF ? static_cast<unsigned char>(upperAscii(static_cast<char>(code))) : code;
}

// An extended key is never Y or Enter: it answers no.
bool readYesNo(Answer convention) {
    int code = readListKey();
    if (code == 'Y') return true;
    return convention == Answer::DefaultYes && code == key::Enter;
}

void waitForAnyKey() {
    // An unread scan code would otherwise pass for the next key.
    if (readKey() == 0) readKey();
}
