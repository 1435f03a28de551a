// The in-memory console: windows, formatted output, wrapping and scrolling.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "console/scripted.h"

namespace {

// Screen columns count from 1 and string indexes from 0, so from 11 and count 10 take indexes 10
// to 19.
std::string rowText(int row, int from, int count) { return screenRow(row).substr(from - 1, count); }

class ConsoleOutput : public ::testing::Test {
protected:
    void SetUp() override {
        resetConsole();
        setConsoleBackend(&backend);
    }
    // The console holds a pointer to the backend member, so it is cleared before the fixture is
    // destroyed.
    void TearDown() override { setConsoleBackend(nullptr); }
    ScriptedBackend backend;
};

TEST_F(ConsoleOutput, WritesInTheWindowWithItsColours) {
    setWindow(11, 6, 20, 8);
    setTextColor(14);
    setBackgroundColor(1);
    clearWindow();
    // The cursor counts from the window's corner: (3, 2) in a window at (11, 6) is screen column
    // 13, row 7. Five characters later whereX is 3 + 5 = 8.
    gotoXY(3, 2);
    consolePrintf("%d-%s", 42, "ab");
    EXPECT_EQ(rowText(7, 11, 10), "  42-ab   ");
    EXPECT_EQ(screenAttr(13, 7), 0x1E);
    EXPECT_EQ(screenAttr(10, 7), 0x07);   // outside the window: untouched
    EXPECT_EQ(whereX(), 8);
    EXPECT_EQ(whereY(), 2);
}

TEST_F(ConsoleOutput, ControlCharactersMoveTheCursor) {
    setWindow(1, 1, 10, 3);
    clearWindow();
    // X overwrites a, and the line feed also returns to column 1. There F replaces e, four
    // backspaces stop at column 1, and G replaces d.
    writeText("abc\rX\nde\bF\b\b\b\bG\a");
    EXPECT_EQ(rowText(1, 1, 10), "Xbc       ");
    EXPECT_EQ(rowText(2, 1, 10), "GF        ");   // backspace stops at the window's edge
    EXPECT_EQ(backend.bells, 1);
}

TEST_F(ConsoleOutput, OutputWrapsAndTheWindowScrolls) {
    setWindow(5, 10, 9, 11);
    clearWindow();
    writeText("12345");   // fills the row exactly: no wrap yet
    EXPECT_EQ(whereY(), 1);
    // The wrap put off by the full row happens now: 67890 fills the second row, and the a after it
    // forces the scroll.
    writeText("67890abc");
    EXPECT_EQ(rowText(10, 5, 5), "67890");   // scrolled up by one
    EXPECT_EQ(rowText(11, 5, 5), "abc  ");
    EXPECT_EQ(rowText(9, 5, 5), "     ");
}

TEST_F(ConsoleOutput, FillingTheLastCellDoesNotScroll) {
    setWindow(2, 3, 79, 23);
    clearWindow();
    gotoXY(1, 21);
    writeText(std::string(78, 'x'));
    EXPECT_EQ(rowText(23, 2, 78), std::string(78, 'x'));
    EXPECT_EQ(rowText(22, 2, 78), std::string(78, ' '));
    clearToEndOfRow();   // nothing left to clear
    EXPECT_EQ(rowText(23, 2, 78), std::string(78, 'x'));
}

TEST_F(ConsoleOutput, NewLineAtTheBottomScrollsAndClearToEndOfRowKeepsTheLeft) {
    setWindow(1, 1, 4, 2);
    clearWindow();
    writeText("ab\ncd\nef");
    EXPECT_EQ(rowText(1, 1, 4), "cd  ");
    EXPECT_EQ(rowText(2, 1, 4), "ef  ");
    gotoXY(2, 1);
    clearToEndOfRow();
    EXPECT_EQ(rowText(1, 1, 4), "c   ");
}

TEST_F(ConsoleOutput, ScriptedKeysGiveExtendedKeysAsZeroThenScanCode) {
    // The extended key is one scripted key but takes two reads, so four reads succeed while
    // keysRead stays at 3.
    backend.push({'a', key::ext(key::Down), key::Enter});
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), key::Down);
    EXPECT_EQ(readKey(), 13);
    EXPECT_THROW(readKey(), ScriptExhausted);
    EXPECT_EQ(backend.keysRead, 3);
}

}  // namespace
