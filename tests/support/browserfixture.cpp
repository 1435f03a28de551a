/*
 * Runs the area browser against a BBS on disk with queued keys in place of a keyboard, and reads
 * the result back from the console's screen cells. The base fixture is set up first and torn down
 * last, so the console work happens while the BBS exists.
 */
#include "tests/support/browserfixture.h"

#include "areas/listmerge.h"

#include <cstdio>

#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/listmerge.h"
#include "browser/browser.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/clock.h"
#include "ui/frame.h"

void BrowserFixture::SetUp() {
    BbsFixture::SetUp();
    resetConsole();
    setConsoleBackend(&backend);
    drawScreenFrame(true);
}

void BrowserFixture::TearDown() {
    clearFixedDateTime();
    // The backend is a member of this fixture, so the console must let go of it before it is
    // destroyed.
    setConsoleBackend(nullptr);
    resetConsole();
    BbsFixture::TearDown();
}

void BrowserFixture::browseUntilKeysRunOut(std::vector<int> keys) {
    backend.push(std::move(keys));
    // The exception for a missing key is what ends the browser here; a normal return fails the
    // test.
    EXPECT_THROW(browseArea(1), ScriptExhausted);
}

void BrowserFixture::browse(std::vector<int> keys) {
    backend.push(std::move(keys));
    browseArea(1);
    EXPECT_TRUE(backend.finished());
}

BrowserState BrowserFixture::loadState(const std::string& list) {
    if (!list.empty()) writeList(1, crlf(list));
    BrowserState state;
    state.areaPosition = 1;
    EXPECT_TRUE(readAreaRecord(1, state.area));
    int entries = readFileList(1);
    settleListAsRead();   // as the browser does before the placeholder goes in
    if (entries == 0) putPlaceholderEntry();
    setWindow(2, 3, 79, 23);
    return state;
}

void BrowserFixture::makeList(int n) {
    std::string list;
    for (int k = 0; k < n; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "F%03d.TXT     File %d\n", k, k);
        list += line;
        std::snprintf(line, sizeof line, "F%03d.TXT", k);
        addFile(1, line, k + 1);
    }
    writeList(1, crlf(list));
}

void BrowserFixture::setSlot(int slot, const std::string& name, long long size, int date, int flags,
                             const std::string& description) {
    // The table only grows: setting slot 5 in a table of 2 makes it 6 long, with default records
    // between.
    if (fileTable.entries.size() <= static_cast<size_t>(slot)) fileTable.entries.resize(static_cast<size_t>(slot) + 1);
    FileRecord& record = slotRecord(slot);
    record.name = name;
    record.size = size;
    record.date = date;
    record.flags = flags;
    record.description = description;
}

// Window row 1 is screen row 3; index 0 of that row is the frame, so the 78 columns start at index
// 1.
std::string BrowserFixture::windowRow(int row) { return screenRow(row + 2).substr(1, 78); }

std::string BrowserFixture::windowText(int column, int row, int width) {
    // Cut while one byte is one column; in UTF-8 a box character takes several bytes.
    return cp437ToUtf8(screenRow(row + 2).substr(static_cast<size_t>(column), static_cast<size_t>(width)));
}

std::string BrowserFixture::padded(std::string text) {
    // Longer text is cut to 78.
    text.resize(78, ' ');
    return text;
}
