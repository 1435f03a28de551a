// The area selector: a scrolling list of all areas of SYSFILE.DAT.
#pragma once
#include <string_view>

constexpr int SelectForBrowsing = 1;     // quitting asks the quit question
constexpr int SelectDestination = 0;     // quitting returns 0 at once

constexpr int AreaFileMissing = -1;     // SYSFILE.DAT is not there

// Returns the 1-based position of the chosen area, 0 when the sysop quits, or
// AreaFileMissing (before any key is read) when SYSFILE.DAT is not there.
int selectArea(int start, int mode);

