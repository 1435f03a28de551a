// The screen frame, the colour roles and the popup-box convention.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "tests/support/consolefixture.h"
#include "ui/frame.h"

namespace {

// Checks what the drawing routines leave on an 80 by 25 text screen, and how questions and key
// waits use up queued keys. A test draws, then compares whole rows through row() as UTF-8 text, or
// through screenRow() as CP437 bytes where one byte is one cell, and colours through attr().
// Columns and rows count from 1, but an index into a row string counts from 0. Drawing the frame
// also sets the current window, so later positions are relative to its inner area.
std::string repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Each is 1 + 78 + 1 = 80 cells wide, but longer in bytes, as a line sign takes three in UTF-8.
// That is why repeat() takes a string and not a char.
const std::string TopBorder = "╔" + repeat("═", 78) + "╗";
const std::string SideRow = "║" + std::string(78, ' ') + "║";
const std::string BottomBorder = "╚" + repeat("═", 78) + "╝";

using FrameTest = ConsoleTest;

TEST_F(FrameTest, ClearedFrameWithDefaultColours) {
    writeText("left over from before");
    drawScreenFrame(true);

    EXPECT_EQ(row(1), "    Morvanticelle 0.30" + std::string(58, ' '));
    // An attribute holds the background in its high four bits and the foreground in its low four:
    // 0x1E is 14 on 1. The title has 18 characters, in columns 5 to 22.
    for (int column = 5; column < 5 + 18; ++column) EXPECT_EQ(attr(column, 1), 0x1E) << column;
    EXPECT_EQ(row(2), TopBorder);
    for (int r = 3; r <= 23; ++r) EXPECT_EQ(row(r), SideRow) << "row " << r;
    EXPECT_EQ(row(24), BottomBorder);
    EXPECT_EQ(row(25), std::string(70, ' ') + "F1 = Help ");
    for (int r : {2, 12, 24}) {
        EXPECT_EQ(attr(1, r), 0x1B) << "row " << r;
        EXPECT_EQ(attr(80, r), 0x1B) << "row " << r;
    }
    EXPECT_EQ(attr(40, 2), 0x1B);
    EXPECT_EQ(attr(71, 25), 0x1B);
    EXPECT_EQ(attr(79, 25), 0x1B);
    // Everything else lies on the blue background.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(attr(c, r) >> 4, 1) << c << "," << r;
}

TEST_F(FrameTest, LeavesTheInnerWindowCurrentWithTheDefaultBackground) {
    drawScreenFrame(true);
    EXPECT_EQ(console.left, 2);
    EXPECT_EQ(console.top, 3);
    EXPECT_EQ(console.right, 79);
    EXPECT_EQ(console.bottom, 23);
    EXPECT_EQ(console.background, 1);

    // The window starts at column 2, row 3 of the screen, so its 1,1 lands on screen row 3 at
    // string index 1.
    gotoXY(1, 1);
    writeText("x");
    EXPECT_EQ(screenRow(3)[1], 'x');
    clearWindow();
    EXPECT_EQ(attr(2, 3) >> 4, 1);
    EXPECT_EQ(attr(79, 23) >> 4, 1);
}

TEST_F(FrameTest, WithoutClearingKeepsTheInnerWindow) {
    drawScreenFrame(true);
    // Window position 10,5 is screen column 11, row 7, hence index 10 of screenRow(7) below.
    gotoXY(10, 5);
    writeText("still here");
    // The title row lies outside the inner window, so the whole screen must be made current to
    // write there.
    setWindow(1, 1, 80, 25);
    gotoXY(10, 1);
    writeText("garbage on the title row");

    drawScreenFrame(false);
    EXPECT_EQ(screenRow(7).substr(10, 10), "still here");
    EXPECT_EQ(row(2), TopBorder);
    EXPECT_EQ(screenRow(7)[0], cp437("║")[0]);
    // The title is written over what stands there; the rest of row 1 is left.
    EXPECT_EQ(screenRow(1).substr(4, 18), "Morvanticelle 0.30");
}

TEST_F(FrameTest, ColoursFollowTheConfiguredPairs) {
    settings.defaultColor = {2, 0};
    settings.barColor = {12, 5};
    settings.popupColor = {0, 7};
    drawScreenFrame(true);
    EXPECT_EQ(attr(5, 1), 0x0C);   // bar foreground on the default background
    EXPECT_EQ(attr(1, 2), 0x02);
    EXPECT_EQ(attr(71, 25), 0x02);

    useBarColors();
    EXPECT_EQ(console.foreground, 12);
    EXPECT_EQ(console.background, 5);
    usePopupColors();
    EXPECT_EQ(console.foreground, 0);
    EXPECT_EQ(console.background, 7);
    useDefaultColors();
    EXPECT_EQ(console.foreground, 2);
    EXPECT_EQ(console.background, 0);
}

TEST_F(FrameTest, BoxLinesStandWholeOnConsecutiveRowsInPopupColours) {
    drawScreenFrame(true);
    // Window position 26,9 is screen column 26 + 2 - 1 = 27, row 9 + 3 - 1 = 11. The middle line
    // has 8 cells, columns 27 to 34, so column 34 has popup colours and column 26 keeps the
    // background. Lines of different length are drawn as they are, not padded to a common width.
    drawBox(26, 9, {cp437("╔══╗"), cp437("║ Quit ║"), cp437("╚══╝")});
    EXPECT_EQ(row(11), "║" + std::string(25, ' ') + "╔══╗" + std::string(49, ' ') + "║");
    EXPECT_EQ(screenRow(12).substr(26, 8), cp437("║ Quit ║"));
    EXPECT_EQ(screenRow(13).substr(26, 4), cp437("╚══╝"));
    EXPECT_EQ(attr(27, 11), 0x4F);
    EXPECT_EQ(attr(34, 12), 0x4F);
    EXPECT_EQ(attr(26, 12) >> 4, 1);   // left of the box: untouched
}

struct QuestionCase {
    const char* name;
    Answer convention;
    int key;
    bool yes;
};

class YesNoTest : public ConsoleTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(YesNoTest, AnswersByItsConvention) {
    const QuestionCase& c = GetParam();
    // The 'z' is a marker: if only the first half of an extended key were taken, the next read
    // would return its scan code instead. The count of keys read is checked before that read,
    // which would change it.
    keys({c.key, 'z'});
    EXPECT_EQ(readYesNo(c.convention), c.yes);
    // One key was answered; an extended key's scan code went with it.
    EXPECT_EQ(backend.keysRead, 1);
    EXPECT_EQ(readKey(), 'z');
}

// The last argument names each test after its case; GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Questions, YesNoTest,
    ::testing::Values(QuestionCase{"YesY", Answer::DefaultYes, 'Y', true},
                      QuestionCase{"YesLowerY", Answer::DefaultYes, 'y', true},
                      QuestionCase{"YesEnter", Answer::DefaultYes, key::Enter, true},
                      QuestionCase{"YesN", Answer::DefaultYes, 'N', false},
                      QuestionCase{"YesEsc", Answer::DefaultYes, key::Esc, false},
                      QuestionCase{"YesArrow", Answer::DefaultYes, key::ext(key::Up), false},
                      // F1 and Alt-... read as 0 then a scan code that is no letter Y (0x15 is Alt-Y).
                      QuestionCase{"YesAltY", Answer::DefaultYes, key::ext(0x15), false},
                      QuestionCase{"NoY", Answer::DefaultNo, 'Y', true},
                      QuestionCase{"NoLowerY", Answer::DefaultNo, 'y', true},
                      QuestionCase{"NoEnter", Answer::DefaultNo, key::Enter, false},
                      QuestionCase{"NoN", Answer::DefaultNo, 'n', false},
                      QuestionCase{"NoArrow", Answer::DefaultNo, key::ext(key::Down), false},
                      // Scan code 'Y' (0x59) of an extended key is not a yes.
                      QuestionCase{"NoExtendedWithScanY", Answer::DefaultNo, key::ext('Y'), false}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

TEST_F(FrameTest, WaitForAnyKeyReadsAnExtendedKeyWhole) {
    keys({key::ext(key::F1), 'a'});
    waitForAnyKey();
    EXPECT_EQ(readKey(), 'a');
    keys({'q', 'b'});
    waitForAnyKey();
    EXPECT_EQ(readKey(), 'b');
}

// Box texts are broken at blanks; a word longer than a row is broken where
// the row ends.
TEST(WordRows, BreakTextsAtBlanks) {
    struct Case {
        const char* text;
        std::size_t width;
        std::vector<std::string> rows;
    };
    // An empty text gives no rows at all, not one empty row. A text that fills the width exactly
    // stays whole, and the blank at a break is dropped. At width 8 the 21-letter word splits into
    // 8 + 8 + 5, and "and" gets its own row because "gword and" would need 9.
    const Case cases[] = {
        {"", 10, {}},
        {"short", 10, {"short"}},
        {"exactly10!", 10, {"exactly10!"}},
        {"two words here", 9, {"two words", "here"}},
        {"averyveryverylongword and", 8, {"averyver", "yverylon", "gword", "and"}},
        {"no space left on device.", 38, {"no space left on device."}},
    };
    for (const Case& c : cases) EXPECT_EQ(wordRows(c.text, c.width), c.rows) << c.text;
}

// A title in the top border replaces whatever stood there before, and a
// long one stops before the corner.
TEST_F(FrameTest, ABorderTitleReplacesTheOneBefore) {
    drawScreenFrame(true);
    // Longer than the title that follows, so any part of it not wiped would show. The second title
    // has 15 characters: 2 + 15 + 62 border signs reach column 79, and the corner is column 80.
    // For the long title that leaves columns 3 to 79, 77 characters.
    writeBorderTitle("[ Copy A.ZIP to: the longest title of all ]");
    writeBorderTitle("[ 1 - Uploads ]");
    EXPECT_EQ(row(2), "╔═[ 1 - Uploads ]" + repeat("═", 62) + "╗");
    writeBorderTitle(std::string(100, 'x'));
    EXPECT_EQ(row(2), "╔═" + std::string(77, 'x') + "╗");
}

}  // namespace
