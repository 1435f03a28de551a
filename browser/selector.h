// The area selector: a scrolling list of all areas of SYSFILE.DAT.
#pragma once
#include <string_view>

constexpr int SelectForBrowsing = 1;     // quitting asks the quit question
constexpr int SelectDestination = 0;     // quitting returns 0 at once

constexpr int AreaFileMissing = -1;     // SYSFILE.DAT is not there

struct EntryToShow;

// Returns the 1-based position of the chosen area, 0 when the sysop quits, or
// AreaFileMissing (before any key is read) when SYSFILE.DAT is not there.
// With `found` (when choosing an area to browse), "/" finds entries over all
// areas; when the sysop opens one of them, its area is returned and `found`
// tells the entry, else found->slot stays -1. A `title` (what the area is
// chosen for, as "[ Copy GAME.ZIP to: ]") stands in the top border while
// the list is shown; the plain border is drawn again on the way out.
int selectArea(int start, int mode, EntryToShow* found = nullptr, std::string_view title = {});

