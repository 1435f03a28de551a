// The area browser: one area's list, page by page, and its commands.
#pragma once
#include <string>
#include <string_view>

#include "areas/arearecord.h"
#include "areas/filetable.h"

constexpr int PageRows = 21;

// Bits of BrowserState::listStatus.
constexpr int ModifiedStatus = 1;       // the list differs from the file
constexpr int ReadOnlyListStatus = 4;   // the list file is not written at the exit

// Everything the browser knows about the area it works on, for one call.
struct BrowserState {
    int areaPosition = 0;       // 1-based position in SYSFILE.DAT
    AreaRecord area{};
    int top = 0;                // slot on row 1
    int cursorRow = 1;          // 1..21; the entry under the cursor is top + cursorRow - 1
    int listStatus = 0;         // Modified, ReadOnlyList
    bool filesDeleted = false;  // D, Alt-D, M or Alt-M deleted files since the list was last saved
    ListDamage listDamage = ListDamage::None;   // the list was not read whole: never written back
};

// An entry for the bar to start on: its slot in the list and its name, as a
// find over the areas found it.
struct EntryToShow {
    int slot = -1;
    std::string name;
};
// Works on the area at a 1-based SYSFILE.DAT position until the sysop leaves
// it; the bar starts on `start` when given and the list still holds it.
void browseArea(int areaPosition, const EntryToShow* start = nullptr);

// The "Reading line #" box while a list loads: drawn with line 1, then the
// number of each line (a LineProgress of the list reader).
void showLineRead(int lineNumber);

// The slot under the cursor.
inline int cursorSlot(const BrowserState& state) { return state.top + state.cursorRow - 1; }
void setModified(BrowserState& state);
inline bool isModified(const BrowserState& state) { return (state.listStatus & ModifiedStatus) != 0; }
inline bool isReadOnlyList(const BrowserState& state) { return (state.listStatus & ReadOnlyListStatus) != 0; }
// Stores a description that a command produced when it differs from the
// slot's, and marks the list modified; true when it was stored.
bool storeWhenChanged(BrowserState& state, int slot, std::string_view text);

// Makes the table the one placeholder entry DUMMY.TXT (off-line, with the
// no-description text) of a list that has no entry.
void putPlaceholderEntry();

// Drawing, from the state alone.
void writeBrowserTitle(const BrowserState& state);     // "[ number - name ]" over the top border
void drawBrowserPage(const BrowserState& state);       // the 21 rows of the list window
// After a command that drew over the screen: a fresh frame and the title.
void redrawBrowserScreen(const BrowserState& state);

// Cursor movement (also used by commands that move on after acting).
void moveBrowserUp(BrowserState& state);
void moveBrowserDown(BrowserState& state);
void pageBrowserUp(BrowserState& state);
void pageBrowserDown(BrowserState& state);
void moveBrowserHome(BrowserState& state);
void moveBrowserEnd(BrowserState& state);
// Puts the bar on a slot: on its row when the page shows it, else with the
// page moved to start at it (the last page stops at the list's end).
void moveBrowserTo(BrowserState& state, int slot);

// Runs the command bound to a key (plain code, or key::ext(scan)); a key
// without a command does nothing.
void runBrowserKey(BrowserState& state, int pressed);

// Saves the list now (F2): refused, with the box that says why, for a list
// that did not fit the table; Modified is cleared only when the list was saved.
void saveListNow(BrowserState& state);
// The question on leaving; false when the browser has to stay open (the
// sysop asked for a save that failed).
bool leaveBrowser(BrowserState& state);
