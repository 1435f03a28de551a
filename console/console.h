// The text console: one in-memory 80 x 25 screen with a current window,
// cursor, colours and cursor shape. Screens draw into it only; a backend shows
// it and reads keys.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;   // background << 4 | foreground
};

enum class CursorShape { Hidden, Normal, Block };

struct Console {
    Cell cells[ScreenRows][ScreenColumns];
    int left = 1, top = 1, right = ScreenColumns, bottom = ScreenRows;   // window, screen coordinates
    int x = 1, y = 1;                                                    // cursor, window coordinates
    int foreground = 7, background = 0;
    CursorShape cursor = CursorShape::Normal;
};

extern Console console;

// Shows the screen and reads keys: the terminal, or a script in tests.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    virtual void present(const Console& screen) = 0;   // make the terminal show the screen
    virtual int readKey() = 0;                          // one code; an extended key gives 0, then its scan code
    virtual void bell() = 0;
    virtual void suspend() {}                           // hand the terminal back (outside program runs)
    virtual void resume() {}
};

void setConsoleBackend(ConsoleBackend* backend);       // nullptr: no backend (output is kept in memory only)
ConsoleBackend* consoleBackend();
void resetConsole();                                   // blank screen, full window, colours 7 on 0

void setWindow(int left, int top, int right, int bottom);
void gotoXY(int column, int row);
void setTextColor(int color);
void setBackgroundColor(int color);
int whereX();
int whereY();
void clearWindow();
void clearToEndOfRow();
void setCursorShape(CursorShape shape);

// Writes text at the cursor: "\a" beeps, backspace moves left (not past the
// window's edge), "\n" goes to column 1 of the next row, "\r" to column 1;
// past the right edge output wraps, below the last row the window scrolls.
void writeText(std::string_view text);
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text at the cursor up to the window's right edge (the rest is cut)
// without ever scrolling the window, also on its last row; control bytes show
// as their glyphs. Returns true when the text filled the row to its last column.
bool writeWithinRow(std::string_view text);

int readKey();                                          // presents the screen, then reads
void refreshConsole();                                  // presents the screen now
// Long work shows its progress at a bounded rate: a quarter of a second
// after it began and every quarter of a second after that, the screen is
// presented. The bytes sent to the terminal do not grow with the work, and
// short work sends nothing more than it did.
class ProgressPace {
public:
    ProgressPace();          // the work begins
    void presentWhenDue();   // after each step of it
private:
    std::chrono::steady_clock::time_point last_;
};

// Hands the terminal back while an outside program runs.
void suspendConsole();
void resumeConsole();

// Reading the in-memory screen (tests, and what stays in the terminal at exit).
std::string screenRow(int row);                         // 80 CP437 bytes of screen row 1..25
unsigned char screenAttr(int column, int row);
