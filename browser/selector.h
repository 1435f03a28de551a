// The area selector: a scrolling list of all areas of SYSFILE.DAT.
#pragma once
#include <string_view>

constexpr int SelectForBrowsing = 1;     // quitting asks the quit question
constexpr int SelectDestination = 0;     // quitting returns 0 at once

constexpr int AreaFileMissing = -1;     // SYSFILE.DAT is not there

// Returns the 1-based position of the chosen area, 0 when the sysop quits, or
// AreaFileMissing (before any key is read) when SYSFILE.DAT is not there.
int selectArea(int start, int mode);

// Reads one key of a list screen: a plain key as its code with a to z folded
// to A to Z, an extended key as key::ext(scan code).
int readListKey();

// Writes text at the cursor up to the window's right edge (the rest is cut)
// without ever scrolling the window, also on its last row; control bytes show
// as their glyphs. Returns true when the text filled the row to its last column.
bool writeWithinRow(std::string_view text);
