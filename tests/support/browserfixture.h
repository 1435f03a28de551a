// A test fixture for the area browser and its commands: a BBS (BbsFixture),
// the scripted key backend on a blank console with the screen frame drawn as
// the selector leaves it, and the browser run on area 1 with scripted keys.
#pragma once
#include <string>
#include <vector>

#include "browser/browser.h"
#include "console/scripted.h"
#include "tests/support/bbsfixture.h"

class BrowserFixture : public BbsFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the browser on area 1 until the keys run out; the screen then shows
    // what was drawn before the next key would have been read.
    void browseUntilKeysRunOut(std::vector<int> keys);
    // Runs the browser on area 1 to its end, every key used.
    void browse(std::vector<int> keys);

    // Writes `list` (LF line ends, written as CR LF; nothing when empty) as
    // the list of area 1 and loads it as the browser does, the placeholder
    // entry for a list without one. The browser's state for it, with the list
    // window current, for commands run directly.
    BrowserState loadState(const std::string& list);
    // A list of n files F000.TXT ... in area 1, file k of k + 1 bytes and
    // with the description "File k".
    void makeList(int n);

    // Row 1..21 of the list window: screen columns 2 to 79 as CP437 bytes.
    // Puts an entry straight into a slot of the file table, making the table
    // that long.
    static void setSlot(int slot, const std::string& name, long long size, int date, int flags,
                        const std::string& description);
    static std::string windowRow(int row);
    // Text of the list window at window column and row, as UTF-8.
    static std::string windowText(int column, int row, int width);
    // A text filled with blanks to the window's 78 columns.
    static std::string padded(std::string text);

    ScriptedBackend backend;
};
