/*
 * Draws text into the cells of one shared in-memory screen, through a window whose columns and
 * rows count from 1. Writing, clearing and scrolling change only those cells, in the colours set
 * at that moment. The backend gets the screen when a key is read, a refresh is asked for, progress
 * is due or the console is suspended; a bell goes to it at once. With no backend set, drawing
 * still works and can be read back row by row.
 */
#include "console/console.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

Console console;

namespace {

// Not owned: nothing here deletes it, and each use allows for null.
ConsoleBackend* backend = nullptr;

// Background 1 with foreground 14 gives 0x1E.
unsigned char currentAttr() {
    return static_cast<unsigned char>(((console.background & 0x0F) << 4) | (console.foreground & 0x0F));
}

int windowWidth() { return console.right - console.left + 1; }
int windowHeight() { return console.bottom - console.top + 1; }

// The window origin and the cursor both count from 1, hence the 2: left 10, column 1 is index 9.
// Nothing is checked here, so callers must stay inside the window.
Cell& cellAt(int column, int row) {   // window coordinates
    return console.cells[console.top + row - 2][console.left + column - 2];
}

void fillRow(int row, int fromColumn, int toColumn) {
    Cell blank{' ', currentAttr()};
    for (int c = fromColumn; c <= toColumn; ++c) cellAt(c, row) = blank;
}

// Copies from the top down, so each row is read before it is overwritten. Cells outside the window
// stay as they are.
void scrollWindowUp() {
    for (int row = 1; row < windowHeight(); ++row)
        for (int c = 1; c <= windowWidth(); ++c) cellAt(c, row) = cellAt(c, row + 1);
    fillRow(windowHeight(), 1, windowWidth());
}

void newLine() {
    console.x = 1;
    if (console.y < windowHeight())
        ++console.y;
    else
        scrollWindowUp();
}

void putCharacter(unsigned char ch) {
    switch (ch) {
    case '\a':
        if (backend) backend->bell();
        return;
    case '\b':
        if (console.x > 1) --console.x;
        return;
    case '\n':
        newLine();
        return;
    case '\r':
        console.x = 1;
        return;
    default:
        break;
    }
    // Wrapping waits for the next printable character. After column 80 of a full-width window x is
    // 81, so text that exactly fills the last row does not scroll, and a "\n" after it moves down
    // only once.
    if (console.x > windowWidth()) newLine();
    cellAt(console.x, console.y) = Cell{ch, currentAttr()};
    ++console.x;
}

}  // namespace

void setConsoleBackend(ConsoleBackend* newBackend) { backend = newBackend; }
ConsoleBackend* consoleBackend() { return backend; }

// The backend is kept, as it lives outside Console.
void resetConsole() {
    console = Console{};
}

void setWindow(int left, int top, int right, int bottom) {
    // Each far edge is clamped against its near edge, which must therefore come first: left 70
    // with right 60 gives a window one column wide at 70.
    left = std::clamp(left, 1, ScreenColumns);
    right = std::clamp(right, left, ScreenColumns);
    top = std::clamp(top, 1, ScreenRows);
    bottom = std::clamp(bottom, top, ScreenRows);
    console.left = left;
    console.top = top;
    console.right = right;
    console.bottom = bottom;
    console.x = 1;
    console.y = 1;
}

void gotoXY(int column, int row) {
    // A position outside the window is ignored, not clamped; the cursor stays where it was.
    if (column < 1 || row < 1 || column > windowWidth() || row > windowHeight()) return;
    console.x = column;
    console.y = row;
}

void setTextColor(int color) { console.foreground = color & 0x0F; }
void setBackgroundColor(int color) { console.background = color & 0x0F; }

// A cursor that stands just past the right edge (the last column was written)
// reports the last column, as the console does.
int whereX() { return std::min(console.x, windowWidth()); }
int whereY() { return console.y; }

void clearWindow() {
    for (int row = 1; row <= windowHeight(); ++row) fillRow(row, 1, windowWidth());
    console.x = 1;
    console.y = 1;
}

void clearToEndOfRow() {
    // Past the right edge, with a wrap pending, there is nothing left to clear.
    if (console.x <= windowWidth()) fillRow(console.y, console.x, windowWidth());
}

void setCursorShape(CursorShape shape) { console.cursor = shape; }

void writeText(std::string_view text) {
    for (char ch : text) putCharacter(static_cast<unsigned char>(ch));
}

void consolePrintf(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length it wanted, which may exceed the buffer: of 3000 characters,
    // 2047 are written.
    writeText(std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1)));
}

int readKey() {
    // 27 is the Esc code, returned at once instead of waiting.
    if (!backend) return 27;
    backend->present(console);
    return backend->readKey();
}

void refreshConsole() {
    if (backend) backend->present(console);
}

namespace {
constexpr auto ProgressInterval = std::chrono::milliseconds(250);
}

ProgressPace::ProgressPace() : last_(std::chrono::steady_clock::now()) {}

void ProgressPace::presentWhenDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < ProgressInterval) return;
    // Counts from now, not from the missed deadline, so a step that comes late causes one
    // presentation and no burst of them.
    last_ = now;
    refreshConsole();
}

void suspendConsole() {
    if (!backend) return;
    // Shows what was drawn so far before the terminal is handed over.
    backend->present(console);
    backend->suspend();
}

void resumeConsole() {
    if (backend) backend->resume();
}

// Takes a screen row, not a window row; one out of range reads as 80 spaces.
std::string screenRow(int row) {
    std::string text(ScreenColumns, ' ');
    if (row < 1 || row > ScreenRows) return text;
    for (int c = 0; c < ScreenColumns; ++c) text[c] = static_cast<char>(console.cells[row - 1][c].ch);
    return text;
}

unsigned char screenAttr(int column, int row) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return 0;
    return console.cells[row - 1][column - 1].attr;
}

namespace {

// Bytes that writeText would act on instead of showing their glyphs.
bool isConsoleControl(char ch) { return ch == '\a' || ch == '\b' || ch == '\n' || ch == '\r'; }

// Puts one byte as its glyph into the cell at the cursor, in the current colours.
void putGlyph(char ch) {
    Cell& cell = console.cells[console.top + whereY() - 2][console.left + whereX() - 2];
    cell.ch = static_cast<unsigned char>(ch);
    cell.attr = static_cast<unsigned char>((console.background & 0x0F) << 4 | (console.foreground & 0x0F));
}

}  // namespace

bool writeWithinRow(std::string_view text) {
    int width = console.right - console.left + 1;
    // With width 10 and the cursor at 8, room is 3: "ABCDE" writes "AB" as a run, puts "C"
    // straight into column 10, leaves the cursor there and returns true.
    int room = width - console.x + 1;
    if (room <= 0) return true;
    std::size_t shown = text.size() < static_cast<std::size_t>(room) ? text.size() : static_cast<std::size_t>(room);
    // Ordinary runs go through the console; a control byte of a description
    // (a bell, a backspace) shows as its glyph, and the last column is filled
    // in its cell, so the cursor never passes the edge and nothing scrolls.
    std::size_t k = 0;
    while (k < shown) {
        std::size_t run = k;
        while (run < shown && !isConsoleControl(text[run]) && console.x + static_cast<int>(run - k) < width) ++run;
        if (run > k) {
            writeText(text.substr(k, run - k));
            k = run;
            continue;
        }
        putGlyph(text[k]);
        ++k;
        if (console.x < width) gotoXY(console.x + 1, console.y);
    }
    return static_cast<int>(shown) == room;
}
