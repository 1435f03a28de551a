// Finding entries in the area browser.
#include "browser/find.h"

#include <string>
#include <vector>

#include "areas/filetable.h"
#include "areas/find.h"
#include "browser/inputline.h"
#include "console/console.h"
#include "console/cp437.h"
#include "ui/frame.h"

// Asks for a text, then moves the bar to a matching entry or tags the matching file entries.
// askFindText leaves the text in lastFindText, and the commands build their FindText from it anew,
// so it must be set before they search. The messages quote the same string. The question and its
// answer are drawn at the same place, one over the other.
std::string lastFindText;

namespace {

constexpr int BoxColumn = 13, BoxRow = 10;
constexpr std::size_t BoxWidth = 50;   // the text rows of the box
constexpr int FieldWidth = 44;
constexpr std::size_t FindTextLimit = 60;

// Tells in a box what the find came to, and waits for a key.
void tellInBox(const std::vector<std::string>& rows) { showInFindBox(rows, true); }

void tellNothingMatches(const FindText& text) {
    tellInBox({(text.namePattern ? "No name matches \"" : "No entry holds \"") + lastFindText + "\"."});
}

void moveToNextMatch(BrowserState& state) {
    const FindText text = findTextOf(lastFindText);
    const int slot = nextMatchingSlot(text, cursorSlot(state));
    // Slot 0 can be a match; a negative result means none, and the bar then stays where it is.
    if (slot < 0) {
        tellNothingMatches(text);
        return;
    }
    moveBrowserTo(state, slot);
}

}  // namespace

void showInFindBox(const std::vector<std::string>& rows, bool wait) {
    drawBoxOfRows(BoxColumn, BoxRow, rows, BoxWidth);
    if (wait) waitForAnyKey();
}

bool askFindText() {
    drawBox(BoxColumn, BoxRow, {cp437("╔════════════════════════════════════════════════════╗"),
                                cp437("║ Find:                                              ║"),
                                cp437("╚════════════════════════════════════════════════════╝")});
    std::string text = lastFindText;
    // Esc and an emptied field both return before the assignment, so the earlier text is kept for
    // the next find.
    if (!editInputLine(BoxColumn + 8, BoxRow + 1, FieldWidth, FindTextLimit, text) || text.empty()) return false;
    lastFindText = text;
    return true;
}

void findInArea(BrowserState& state) {
    if (askFindText()) moveToNextMatch(state);
}

void findNextInArea(BrowserState& state) {
    // The box comes up only while lastFindText is still empty; otherwise the search starts at
    // once.
    if (!lastFindText.empty() || askFindText()) moveToNextMatch(state);
}

// Only file entries are tagged, as Alt-T tags them.
void tagMatchingEntries(BrowserState&) {
    if (!askFindText()) return;
    const FindText text = findTextOf(lastFindText);
    int tagged = 0;
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        FileRecord& record = slotRecord(slot);
        if (record.name.empty() || !entryMatches(text, record)) continue;
        setTagged(record, true);
        // Counts matches, so an entry that was already tagged is included in the number told.
        ++tagged;
    }
    if (tagged == 0) tellNothingMatches(text);
    else tellInBox({tagged == 1 ? "1 entry was tagged." : std::to_string(tagged) + " entries were tagged."});
}
