// Finding entries: "/", F3 and Alt-/ in the browser, "/" in the area
// selector over all areas.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/find.h"
#include "browser/selector.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/scripted.h"
#include "tests/support/browserfixture.h"
#include "tests/support/typedkeys.h"

namespace {

using namespace typed;

// The keys that type a text, then more keys.
std::vector<int> findKeys(const std::string& text, const std::vector<int>& more) {
    std::vector<int> keys(text.begin(), text.end());
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

const std::string FindBoxTop = cp437("╔════════════════════════════════════════════════════╗");
const std::string FindBoxBottom = cp437("╚════════════════════════════════════════════════════╝");

std::string padded50(const std::string& text) {
    std::string out = text;
    out.resize(50, ' ');
    return out;
}

class FindTest : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        lastFindText.clear();
    }
    // Thirty entries F000.TXT ... F029.TXT; entries 3 and 25 and the comment
    // in slot 10 hold "harbour" in some case, entry 6 on its second line.
    BrowserState harbourList() {
        std::string list;
        for (int k = 0; k < 30; ++k) {
            char line[80];
            if (k == 10) std::snprintf(line, sizeof line, " --- Harbour pictures ---\n");
            else if (k == 3) std::snprintf(line, sizeof line, "F%03d.TXT     Harbour map\n", k);
            else if (k == 6) std::snprintf(line, sizeof line, "F%03d.ZIP     A door game\n >for the harbour master\n", k);
            else if (k == 25) std::snprintf(line, sizeof line, "F%03d.TXT     Tides of the HARBOUR\n", k);
            else std::snprintf(line, sizeof line, "F%03d.TXT     File %d\n", k, k);
            list += line;
        }
        return loadState(list);
    }
    void press(BrowserState& state, int pressed, const std::vector<int>& keys) {
        backend.push(keys);
        runBrowserKey(state, pressed);
        EXPECT_TRUE(backend.finished());
    }
};

TEST_F(FindTest, SlashAndF3MoveTheBarToTheNextMatchGoingRoundTheEnd) {
    BrowserState state = harbourList();
    press(state, '/', findKeys("harbour", {Enter}));
    EXPECT_EQ(lastFindText, "harbour");
    struct Step {
        int slot, top;
    };
    // Entry 3, its second line (6), the comment (10), entry 25 (on the last
    // page, which stops at the list's end), then round to 3 again.
    const Step steps[] = {{3, 0}, {6, 0}, {10, 0}, {25, 9}, {3, 3}};
    EXPECT_EQ(cursorSlot(state), steps[0].slot);
    for (std::size_t k = 1; k < std::size(steps); ++k) {
        press(state, F3, {});
        EXPECT_EQ(cursorSlot(state), steps[k].slot) << k;
        EXPECT_EQ(state.top, steps[k].top) << k;
    }
    // The cursor's own entry is found last: the only one that matches.
    press(state, '/', findKeys("map", {Enter}));
    EXPECT_EQ(cursorSlot(state), 3);
}

TEST_F(FindTest, TheBoxOffersTheLastTextAndEscLeavesAllAsItWas) {
    BrowserState state = loadState("A.ZIP        Alpha\nB.ZIP        Beta\n");
    lastFindText = "alp";
    backend.push({'b', 'e'});
    EXPECT_THROW(runBrowserKey(state, '/'), ScriptExhausted);
    EXPECT_EQ(windowRow(9), padded(""));
    EXPECT_EQ(windowRow(10), padded(std::string(12, ' ') + FindBoxTop));
    EXPECT_EQ(windowRow(11), padded(std::string(12, ' ') + cp437("║ ") + padded50("Find: be") + cp437(" ║")));
    EXPECT_EQ(windowRow(12), padded(std::string(12, ' ') + FindBoxBottom));

    // Home and editing keep the offered text; Esc changes nothing.
    state.top = 0;
    state.cursorRow = 1;
    press(state, '/', {Home, Del, 'A', End, 'x', Left, Bs, Esc});
    EXPECT_EQ(lastFindText, "alp");
    EXPECT_EQ(cursorSlot(state), 0);
    press(state, '/', {Home, Del, 'B', Enter, 'x'});   // "Blp": nothing matches, a box says so
    EXPECT_EQ(lastFindText, "Blp");
}

TEST_F(FindTest, NothingMatchingIsToldAndTheBarStays) {
    BrowserState state = harbourList();
    moveBrowserTo(state, 12);
    backend.push(findKeys("xyzzy", {Enter}));
    EXPECT_THROW(runBrowserKey(state, '/'), ScriptExhausted);   // the box waits for a key
    EXPECT_EQ(windowText(13, 10, 54), cp437ToUtf8(FindBoxTop));
    EXPECT_EQ(windowText(13, 11, 54), "║ " + padded50("No entry holds \"xyzzy\".") + " ║");
    EXPECT_EQ(windowText(13, 12, 54), cp437ToUtf8(FindBoxBottom));
    EXPECT_EQ(cursorSlot(state), 12);
}

TEST_F(FindTest, AltSlashTagsTheFileEntriesThatMatch) {
    BrowserState state = harbourList();
    press(state, AltSlash, findKeys("harbour", {Enter, 'x'}));
    std::vector<int> tagged;
    for (int slot = 0; slot <= lastSlot(); ++slot)
        if (isTagged(slotRecord(slot))) tagged.push_back(slot);
    EXPECT_EQ(tagged, (std::vector<int>{3, 6, 25}));   // the comment line is not tagged

    backend.push(findKeys("*.zip", {Enter}));
    EXPECT_THROW(runBrowserKey(state, AltSlash), ScriptExhausted);
    EXPECT_EQ(windowText(13, 11, 54), "║ " + padded50("1 entry was tagged.") + " ║");
}

// Two areas: "/" in the selector finds in both, lists what it found, and
// Enter gives the area and the entry to open.
TEST_F(FindTest, TheSelectorFindsInEveryAreaAndGivesTheChosenEntry) {
    writeList(1, crlf("GAME.ZIP     Harbour Trader\nOTHER.ZIP    Nothing\n"));
    writeList(2, crlf(" Tools for the harbour master\nTIDES.ARJ    Tide tables\n >of the harbour\n"));
    EntryToShow found;
    backend.push({'/'});
    backend.push(findKeys("harbour", {Enter}));
    EXPECT_THROW(selectArea(1, SelectForBrowsing, &found), ScriptExhausted);
    EXPECT_EQ(cp437ToUtf8(screenRow(2).substr(0, 40)), "╔═[ Find \"harbour\": 2 entries ]═════════");
    EXPECT_EQ(windowRow(1), padded("     1  Uploads              GAME.ZIP     Harbour Trader"));
    EXPECT_EQ(windowRow(2), padded("     7  Utilities            TIDES.ARJ    Tide tables"));
    EXPECT_EQ(windowRow(3), padded(""));

    backend.push({'/', Enter, Down, Enter});   // the last text is offered again
    EXPECT_EQ(selectArea(1, SelectForBrowsing, &found), 2);
    EXPECT_EQ(found.slot, 1);
    EXPECT_EQ(found.name, "TIDES.ARJ");
    EXPECT_TRUE(backend.finished());

    // While a destination is chosen, "/" finds nothing.
    EntryToShow none;
    backend.push({'/', Enter});
    EXPECT_EQ(selectArea(1, SelectDestination, &none), 1);
    EXPECT_EQ(none.slot, -1);
}

}  // namespace
