// The area selector: a scrolling list of all areas of SYSFILE.DAT.
#pragma once

constexpr int SelectForBrowsing = 1;     // quitting asks the quit question
constexpr int SelectDestination = 0;     // quitting returns 0 at once

// Returns the 1-based position of the chosen area, or 0 when the sysop quits.
int selectArea(int start, int mode);
