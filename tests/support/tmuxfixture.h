// End-to-end tests: the real program in a detached tmux session of 80 x 25 on
// a fresh demo BBS laid out by morvanti-demo, driven with typed keys and read
// back from the pane and from the disk.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "tests/support/shell.h"

// The program under test, as this build made it.
inline const std::string ProgramPath = MORVANTI_BINARY_DIR "/morvanti";

// Polls until `done` holds or 20 seconds are up.
bool waitUntil(const std::function<bool()>& done);
inline bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- Rows of a pane, numbered 1 to 25 from the top as the screen tests
// number the screen's rows. The pane is UTF-8: a column is a character
// (a box-drawing character or √ is one), not a byte.

constexpr int PaneColumns = 80;

// Columns `first` to `last` of a UTF-8 text, counted from 1 (fewer where the
// text ends before).
std::string columns(const std::string& text, int first, int last);
// A UTF-8 text filled with blanks to `width` columns, or to the pane's 80.
std::string filledTo(int width, std::string text);
std::string paneWide(std::string text);
// Row 1..25 of a captured pane, filled with blanks to 80 columns.
std::string rowOf(const std::string& screen, int row);
// Waits until the rows from `first` on of the screen `capture` gives show
// `rows` (each filled with blanks to 80 columns), then compares each of them;
// a failure names the test's line `where`.
void expectRowsOf(const std::function<std::string()>& capture, int first, const std::vector<std::string>& rows,
                  std::source_location where = std::source_location::current());

// ---- Rows of the program's screens.

// `text` `times` over, as the frame's lines are drawn.
std::string repeated(const std::string& text, int times);
// The rows of the program's frame: the title above it, its top and bottom
// lines, the help key under it.
extern const std::string TitleRow, FrameTop, FrameBottom, HelpKeyRow;
// A row of the frame: ║, `inside` filled with blanks to 78 columns, ║.
std::string framed(const std::string& inside);
// The browser's row of a file entry: the tag mark, the name, the size and the
// date of the file at `hostPath` (off-line when there is none), and the
// description field as shown.
std::string fileRow(const std::string& hostPath, const std::string& field, const std::string& mark = " ");
// The browser's row of a comment line.
inline std::string commentRow(const std::string& text) { return framed(" " + text); }
// A browser row with the tag mark.
std::string tagged(const std::string& row);
// The browser's top line of the frame, with the area's title ("1 - Uploads").
std::string browserTopRow(const std::string& area);
// The area selector on the demo BBS, the whole screen (rows 1 to 25).
std::vector<std::string> demoSelectorScreen();

// A fresh demo BBS in a temporary directory of its own.
class DemoBbs : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string bbs;    // the host directory of drive C: and the program's current directory
    std::string base;   // the temporary directory that holds it, removed afterwards
};

// The program running in a tmux pane of 80 x 25 (TERM=xterm-256color,
// LANG=C.UTF-8). When it ends, the shell writes "EXIT=" and its exit code
// under what the program left on the screen and keeps the pane open.
class ProgramInTmux : public DemoBbs {
protected:
    void SetUp() override;
    void TearDown() override;

    // The tmux session that start, pane and the keys work on: a test may
    // run a second copy of the program beside the first in another one.
    std::string session = "e2e";
    int tmux(const std::string& arguments);                 // its exit code
    std::string tmuxOutput(const std::string& arguments);   // what it prints
    // Starts the program with `arguments` (each after a space) in a new
    // session, after the last one ended.
    void start(const std::string& arguments = "");
    // The pane as text; with escapes, colours included.
    std::string pane(bool escapes = false);
    bool waitForPane(const std::string& text);
    // Row 1..25 of the pane, 80 columns.
    std::string paneRow(int row);
    // Waits until the rows from `first` on show `rows` (each filled with
    // blanks to 80 columns); whether they did.
    bool waitForRows(int first, const std::vector<std::string>& rows);
    // Waits as waitForRows, then compares each row (expectRowsOf).
    void expectRows(int first, const std::vector<std::string>& rows,
                    std::source_location where = std::source_location::current());
    // Compares the whole screen with the browser's on `area` (as its title
    // names it): its list window, rows 3 to 23, shows `rows`, then blank rows.
    void expectBrowserScreen(const std::string& area, const std::vector<std::string>& rows,
                             std::source_location where = std::source_location::current());
    void sendKey(const std::string& key);          // tmux key names: Enter, Escape, F2, C-t, M-d ...
    void sendText(const std::string& text);        // typed as it stands
    // Sends a key and waits until the pane shows its effect.
    void press(const std::string& key, const std::string& shows);
    void pressUntil(const std::string& key, const std::function<bool(const std::string&)>& shown);
    // The pane line that holds `text` (with its colour escapes when asked).
    std::string lineWith(const std::string& text, bool escapes = false);
    // The row of an entry of the demo's Uploads list as the browser first
    // shows it: a file's by its name, the comment lines as "heading" and
    // "off-line" (any other name gives a row that no screen shows).
    std::string uploadsRow(const std::string& name);
    // The rows of all entries of the demo's Uploads list, in its order; or of
    // the entries `names` in that order, those in `tags` with the tag mark.
    std::vector<std::string> uploadsRows();
    std::vector<std::string> uploadsRows(const std::vector<std::string>& names,
                                         const std::vector<std::string>& tags = {});
    // Leaves the browser for the area selector (nothing is left unsaved, so
    // no question comes).
    void leaveBrowser();
    // Leaves the browser and the program, which ends with 0.
    void leaveBrowserAndProgram();

private:
    std::string socket_;
    bool started_ = false;
};
