// The area browser on the in-memory console with scripted keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "os/safewrite.h"
#include "tests/support/browserfixture.h"
#include "tests/support/unprivileged.h"
#include "tests/support/typedkeys.h"
#include "ui/frame.h"

namespace {

using namespace typed;

// Drives the area browser with pushed key codes and compares the resulting console cells, list
// files and backups with expected ones. The helpers here build expected rows and colour bytes from
// plain values, so a change to the row layout has to be repeated in them. Window row r is screen
// row r + 2, and window text starts in screen column 2. The derived classes enter at other levels:
// BrowserMoves runs keys on a bare state, and BrowserPage draws pages from slots set by hand.
class BrowserTest : public BrowserFixture {
protected:
    // The fixed part takes 31 columns: a mark column, 12 for the name, 7 for the size, 8 for the
    // date and the spaces between them. The text therefore starts in column 32. Numbers are padded
    // with spaces, so 17 May 1998 reads "17- 5-98". A longer name or size is not cut here and
    // pushes the rest to the right, as %-12s and %7d set only minimum widths.
    static std::string fileRow(const char* name, int size, int day, int month, int year, const std::string& text) {
        char row[200];
        std::snprintf(row, sizeof row, " %-12s %7d %2d-%2d-%2d %s", name, size, day, month, year, text.c_str());
        return padded(row);
    }
    // Packs a pair into one attribute byte, background in the high four bits and foreground in the
    // low four: background 1 with foreground 14 gives 0x1E. The masks keep a larger value from
    // spilling into the other half.
    static unsigned char pairAttr(const ColorPair& pair) {
        return static_cast<unsigned char>((pair.background & 0x0F) << 4 | (pair.foreground & 0x0F));
    }
    static unsigned char barAttr() { return pairAttr(settings.barColor); }
    static unsigned char defaultAttr() { return pairAttr(settings.defaultColor); }

    // The row expected for one entry of a makeList list, worked out from its slot number alone:
    // slot 7 is F007.TXT with 8 bytes and the text "File 7". The size is slot + 1, so neighbouring
    // rows differ in name, size and text, and a page that is off by one row fails.
    static std::string listRow(int slot) {
        char name[20];
        std::snprintf(name, sizeof name, "F%03d.TXT", slot);
        return fileRow(name, slot + 1, 17, 5, 98, "File " + std::to_string(slot));
    }
    // The page shows slots from `top`, the cursor on `cursorRow`.
    void expectPage(int top, int entries, int cursorRow) {
        // Checks the 21 rows of the window, also those past the end of the list, which must be
        // blank and in the default colour. With top 79 and 100 entries, row 21 holds slot 99, the
        // last one.
        for (int row = 1; row <= 21; ++row) {
            SCOPED_TRACE("window row " + std::to_string(row));
            int slot = top + row - 1;
            EXPECT_EQ(windowRow(row), slot < entries ? listRow(slot) : padded(""));
            unsigned char wanted = row == cursorRow ? barAttr() : defaultAttr();
            // Columns 2 and 79 are the two ends of the window row, so the bar has to cover its
            // full width.
            EXPECT_EQ(screenAttr(2, row + 2), wanted);
            EXPECT_EQ(screenAttr(79, row + 2), wanted);
        }
    }
    // A save leaves FILES.BAK next to the list of area 1, so its presence shows that a save took
    // place even when the list's text came out the same. Tests that save more than once remove it
    // in between.
    bool backupExists() const { return std::filesystem::exists(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BAK")); }

};

// ---- Navigation, as the key table runs it on the state alone ----

struct MoveCase {
    // Names the case in listings and, with other characters turned into underscores, in the test's
    // name, so it must differ between cases even after that change.
    const char* what;
    // The highest slot, not the number of entries: 99 stands for a list of 100.
    int last;
    int top;
    int cursorRow;
    // Pressed in this order on one state, each key starting from where the one before left it.
    std::vector<int> keys;
    int wantTop;
    int wantRow;
};

// The case's own words, in test listings instead of the object's bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class BrowserMoves : public BrowserTest, public ::testing::WithParamInterface<MoveCase> {};

// Calls runBrowserKey directly, without the key loop or a drawn page, so a failure here points at
// the movement arithmetic and not at the drawing.
TEST_P(BrowserMoves, KeepTheCursorOnAnEntry) {
    const MoveCase& c = GetParam();
    // A list of comment lines in an area whose directory is not there: the
    // commands of plain keys that share a scan code find nothing to act on.
    fileTable.entries.assign(static_cast<size_t>(c.last) + 1, FileRecord{"", "comment", 0, 0, CommentLineFlag});
    BrowserState state;
    std::snprintf(state.area.downloadPath, sizeof state.area.downloadPath, "C:\\NOWHERE\\");
    state.top = c.top;
    state.cursorRow = c.cursorRow;
    for (int pressed : c.keys) runBrowserKey(state, pressed);
    EXPECT_EQ(state.top, c.wantTop);
    EXPECT_EQ(state.cursorRow, c.wantRow);
    // Moving about must not mark the list as modified, or leaving it would raise the save
    // question.
    EXPECT_EQ(state.listStatus, 0);
}

// A page has 21 rows and PgUp and PgDn move by 20, so one row stays in view. With 100 entries End
// gives top 100 - 21 = 79, and PgUp from there gives 59. From top 40, two PgDn reach 60 and then
// 80, which is past 79, so the view stops at 79 with the cursor on row 21. The last case presses
// the letters whose character codes equal the scan codes of End, Down and PgUp (79, 80 and 73);
// they must not move the cursor.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserMoves,
    ::testing::Values(
        MoveCase{"5 End", 4, 0, 1, {End}, 0, 5},
        MoveCase{"5 PgDn", 4, 0, 1, {PgDn}, 0, 5},
        MoveCase{"5 Down on the last", 4, 0, 5, {Down}, 0, 5},
        MoveCase{"5 Up on the first", 4, 0, 1, {Up}, 0, 1},
        MoveCase{"5 PgUp", 4, 0, 4, {PgUp}, 0, 1},
        MoveCase{"1 entry", 0, 0, 1, {Down, End, PgDn, Up}, 0, 1},
        MoveCase{"21 PgDn", 20, 0, 3, {PgDn}, 0, 21},
        MoveCase{"21 End", 20, 0, 3, {End}, 0, 21},
        MoveCase{"21 Down on row 21", 20, 0, 21, {Down}, 0, 21},
        MoveCase{"22 End", 21, 0, 1, {End}, 1, 21},
        MoveCase{"22 Down on row 21 scrolls", 21, 0, 21, {Down, Down}, 1, 21},
        MoveCase{"100 End", 99, 0, 1, {End}, 79, 21},
        MoveCase{"100 End PgUp", 99, 0, 1, {End, PgUp}, 59, 21},
        MoveCase{"100 End PgUp Home", 99, 0, 1, {End, PgUp, Home}, 0, 1},
        MoveCase{"100 PgDn keeps the row", 99, 0, 5, {PgDn}, 20, 5},
        MoveCase{"100 PgDn to the end", 99, 40, 5, {PgDn, PgDn}, 79, 21},
        MoveCase{"100 PgUp near the start", 99, 20, 5, {PgUp}, 0, 1},
        MoveCase{"100 Up on row 1 scrolls", 99, 30, 1, {Up}, 29, 1},
        MoveCase{"100 Up at the start", 99, 0, 1, {Up}, 0, 1},
        MoveCase{"plain codes that share a scan code", 99, 30, 1, {'O', 'P', 'I'}, 30, 1}),
    [](const ::testing::TestParamInfo<MoveCase>& info) {
        // Googletest takes only letters, digits and underscores in a parameter name, so "5 PgDn"
        // becomes "5_PgDn". The cast to unsigned char is needed because isalnum is undefined for
        // negative values other than EOF.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// ---- Whole pages drawn by the browser ----

TEST_F(BrowserTest, PageOfFiveEntries) {
    // GONE.ZIP gets no file below, so its row must show the off-line text, while the line that
    // starts with a space is kept as a comment without size or date.
    writeList(1, crlf("README.TXT   Read this first\n"
                      "GAME.ZIP     A game\n"
                      " -- a comment line --\n"
                      "GONE.ZIP     Not on disk\n"
                      "TOOL.ARJ     A tool\n"));
    addFile(1, "README.TXT", 1234);
    addFile(1, "GAME.ZIP", 1048576);
    addFile(1, "TOOL.ARJ", 5);
    // Down goes to row 2, End to row 5, and the last Down has nowhere to go, so the bar is
    // expected on row 5.
    browseUntilKeysRunOut({Down, End, Down});
    // cp437 turns the UTF-8 literal into one byte per character, so byte positions in a screen row
    // are also column positions.
    EXPECT_EQ(screenRow(2).substr(0, 18), cp437("╔═[ 1 - Uploads ]═"));
    EXPECT_EQ(windowRow(1), padded(" README.TXT      1234 17- 5-98 Read this first"));
    EXPECT_EQ(windowRow(2), fileRow("GAME.ZIP", 1048576, 17, 5, 98, "A game"));
    EXPECT_EQ(windowRow(3), padded(" -- a comment line --"));
    // The off-line text takes the same 18 columns as size, date and their spaces, so the
    // description still starts in column 32.
    EXPECT_EQ(windowRow(4), padded(" GONE.ZIP        *Off-Line*    Not on disk"));
    EXPECT_EQ(windowRow(5), fileRow("TOOL.ARJ", 5, 17, 5, 98, "A tool"));
    for (int row = 6; row <= 21; ++row) EXPECT_EQ(windowRow(row), padded(""));
    for (int row = 1; row <= 21; ++row)
        EXPECT_EQ(screenAttr(40, row + 2), row == 5 ? barAttr() : defaultAttr()) << row;
}

TEST_F(BrowserTest, PageOfAHundredEntries) {
    makeList(100);
    struct Step {
        std::vector<int> keys;
        int top;
        int cursorRow;
    };
    // The movement rules once more, now through the real key loop and the drawn page. After PgDn
    // the top is 20 with the cursor on row 1, so two Up keys scroll to 18. After End the cursor is
    // on row 21, so two Up keys only move it to 19 and the top stays at 79.
    for (const Step& step : std::vector<Step>{{{}, 0, 1},
                                              {{End}, 79, 21},
                                              {{End, PgUp}, 59, 21},
                                              {{End, PgUp, Home}, 0, 1},
                                              {{Down, Down, PgDn}, 20, 3},
                                              {{End, Up, Up}, 79, 19},
                                              {{PgDn, Up, Up}, 18, 1},
                                              {{PgDn, PgDn, PgDn, PgDn, PgDn}, 79, 21}}) {
        SCOPED_TRACE("after " + std::to_string(step.keys.size()) + " keys, top " + std::to_string(step.top));
        // Each step opens the area anew on a cleared console, so rows left by the step before
        // cannot satisfy the checks.
        resetConsole();
        browseUntilKeysRunOut(step.keys);
        expectPage(step.top, 100, step.cursorRow);
    }
}

TEST_F(BrowserTest, PlaceholderForAMissingList) {
    // No list is written first, so the browser has to supply a single entry of its own to keep the
    // cursor on something.
    browseUntilKeysRunOut({});
    EXPECT_EQ(windowRow(1), padded(" DUMMY.TXT       *Off-Line*    <No description available>"));
    EXPECT_EQ(windowRow(2), padded(""));
}

TEST_F(BrowserTest, APositionWithoutAnAreaReturnsAtOnce) {
    browseArea(3);
    // Zero keys read shows that the return comes before the key loop. The next check makes sure
    // that no list was created directly in the temporary directory either.
    EXPECT_EQ(backend.keysRead, 0);
    EXPECT_FALSE(std::filesystem::exists(tempDir + "/FILES.BBS"));
}

TEST_F(BrowserTest, HelpRedrawsTheFrameTitleAndPage) {
    makeList(30);
    // With 30 entries PgDn stops at top 30 - 21 = 9 with the cursor on row 21. That place must
    // survive the help screen, along with the border, title and bottom line.
    browseUntilKeysRunOut({PgDn, F1});
    EXPECT_EQ(cp437ToUtf8(screenRow(1)).substr(4, 18), "Morvanticelle 0.30");
    EXPECT_EQ(screenRow(2).substr(0, 18), cp437("╔═[ 1 - Uploads ]═"));
    EXPECT_EQ(cp437ToUtf8(screenRow(25)).substr(70, 9), "F1 = Help");
    expectPage(9, 30, 21);
}

TEST_F(BrowserTest, ALongAreaNameStopsBeforeTheBorderCorner) {
    std::vector<AreaSpec> list = defaultAreas();
    list[0].name = std::string(70, 'L');
    list[0].number = 32000;
    setAreas(list);
    browseUntilKeysRunOut({});
    std::string top = screenRow(2);
    // The title starts after the corner and one border character. "[ 32000 - " takes 10 of the 77
    // columns up to the right corner, which leaves room for 67 of the 70 letters; the closing
    // bracket is cut off as well.
    EXPECT_EQ(top.substr(2, 77), "[ 32000 - " + std::string(67, 'L'));
    EXPECT_EQ(cp437ToUtf8(top.substr(79)), "╗");
    // The left border of the next row is intact, so the long title did not wrap.
    EXPECT_EQ(cp437ToUtf8(screenRow(3).substr(0, 1)), "║");
}

TEST_F(BrowserTest, ControlBytesOfAnAreaNameShowAsGlyphsInTheTitle) {
    std::vector<AreaSpec> list = defaultAreas();
    list[0].name = "Up\aloads\nnew\r";
    setAreas(list);
    browseUntilKeysRunOut({Down, Up});   // the title is written again before every key
    EXPECT_EQ(backend.bells, 0);
    // The bell, line feed and carriage return each take one column like a letter: 2 border cells,
    // 21 of title and 1 more border cell make the 24 compared. Had they been acted on, the bell
    // count or the start of row 3 would differ.
    EXPECT_EQ(screenRow(2).substr(0, 24), cp437("╔═") + "[ 1 - Up\aloads\nnew\r ]" + cp437("═"));
    EXPECT_EQ(screenRow(3).substr(0, 1), cp437("║"));
}

// While a list loads, the box shows the number of the line being read.
TEST_F(BrowserTest, TheLoadingBoxShowsTheLineNumber) {
    writeList(1, "A.ZIP a\r\nB.ZIP b\r\n C\r\n");
    // The browser's window: columns 2 to 79 and rows 3 to 23, thus 78 by 21 cells inside the
    // border. It is set here because readFileList is called without browseArea.
    setWindow(2, 3, 79, 23);
    ASSERT_EQ(readFileList(1, showLineRead), 3);
    EXPECT_EQ(screenRow(11).substr(28, 23), cp437("╔═════════════════════╗"));
    // The list has three lines, and the last number reported is 4, one past them.
    EXPECT_EQ(screenRow(12).substr(28, 23), cp437("║ Reading line # 4    ║"));
    EXPECT_EQ(screenRow(13).substr(28, 23), cp437("╚═════════════════════╝"));
    // Column 46 is the cell of the digit 4, so this checks the colour of the number itself and not
    // only of the box around it.
    EXPECT_EQ(screenAttr(46, 12), pairAttr(settings.popupColor));
    // The number has six columns after the # sign, which 123456 fills up to the border.
    showLineRead(123456);   // a six-digit number stays inside the box
    EXPECT_EQ(screenRow(12).substr(28, 23), cp437("║ Reading line #123456║"));
}

// ---- Rows drawn from a state set up directly ----

class BrowserPage : public BrowserTest {
protected:
    // Compared with screen row 24, just below the window. If writing the last cell of the window
    // scrolled or wrapped, this line would no longer match.
    static std::string bottomBorder() {
        std::string border = cp437("╚");
        for (int k = 0; k < 78; ++k) border += cp437("═");
        return border + cp437("╝");
    }
    // Packs a date in the FAT format: years since 1980 from bit 9 up, the month from bit 5, the
    // day in the low five bits. 17 May 1998 is 18 << 9 | 5 << 5 | 17 = 9393. Nothing is
    // range-checked; the seven year bits end at 2107.
    static int fatDate(int year, int month, int day) { return (year - 1980) << 9 | month << 5 | day; }
    // Draws the page of a list whose last slot is `last` (the table is cut
    // there: a shorter list than the one before).
    void draw(int last, int top = 0, int cursorRow = 1) {
        // Slots have to be set before this call, as resizing drops the ones after `last`.
        fileTable.entries.resize(static_cast<std::size_t>(last) + 1);
        state.top = top;
        state.cursorRow = cursorRow;
        // These tests do not go through browseArea, so the window must be set before the page is
        // drawn.
        setWindow(2, 3, 79, 23);
        drawBrowserPage(state);
    }
    // Googletest builds a new object for each test, so no test sees the top or cursor row another
    // one left.
    BrowserState state;
};

TEST_F(BrowserPage, DescriptionFieldCutsAndMarksFurtherLines) {
    const std::string sep(1, static_cast<char>(LineSeparator));
    const std::string more = cp437("»");
    // Both strings have 45 characters, the width of the description field. The cases add one more
    // b to d46 to get 46.
    const std::string d45(45, 'a'), d46(45, 'b');
    const int date = fatDate(1998, 5, 17);
    struct RowCase {
        const char* name;
        int flags;
        std::string description;
        std::string shown;   // the field as written after name, size and date
    };
    // The field shows up to 45 columns of the first line, then the mark in the 46th if more
    // follows. 46 characters are cut to 45 and marked even without a second line, while a
    // separator with nothing after it gives no mark. The three bytes in front of "Coloured" are
    // dropped from the row. That literal is split because C is a hex digit and would otherwise be
    // read as part of \x1f.
    const std::vector<RowCase> cases = {
        {"ONE.TXT", 0, "one line", "one line"},
        {"TWO.TXT", 0, "first" + sep + "second", "first" + std::string(40, ' ') + more},
        {"L45.TXT", 0, d45 + sep + "second", d45 + more},
        {"L46.TXT", 0, d46 + "b" + sep + "second", d46 + more},
        {"L46ONLY.TXT", 0, d46 + "b", d46 + more},
        {"TRAIL.TXT", 0, "ends in a separator" + sep, "ends in a separator"},
        {"EMPTY2.TXT", 0, "" + sep + "second", std::string(45, ' ') + more},
        {"AVATAR.TXT", 0, "\x16\x01\x1f" "Coloured", "Coloured"},
    };
    for (size_t k = 0; k < cases.size(); ++k)
        setSlot(static_cast<int>(k), cases[k].name, 100, date, cases[k].flags, cases[k].description);
    draw(static_cast<int>(cases.size()) - 1, 0, 21);
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(windowRow(static_cast<int>(k) + 1), fileRow(cases[k].name, 100, 17, 5, 98, cases[k].shown));
    }
}

TEST_F(BrowserPage, AvatarCodesAreShownWhenAsked) {
    // With this setting the same three bytes stay in the row and take a column each.
    settings.showAvatar = 1;
    setSlot(0, "AVATAR.TXT", 100, fatDate(1998, 5, 17), 0, "\x16\x01\x1f" "Coloured");
    draw(0);
    EXPECT_EQ(windowRow(1), fileRow("AVATAR.TXT", 100, 17, 5, 98, "\x16\x01\x1f" "Coloured"));
}

TEST_F(BrowserPage, ControlBytesOfADescriptionShowAsGlyphs) {
    setSlot(0, "BELL.TXT", 100, fatDate(1998, 5, 17), 0, "ring\a\bbell\rend");
    draw(0);
    // Bell, backspace and carriage return each fill one cell and the text goes on to the right. A
    // backspace or return that was acted on would overwrite earlier columns.
    EXPECT_EQ(windowRow(1), fileRow("BELL.TXT", 100, 17, 5, 98, "ring\a\bbell\rend"));
    EXPECT_EQ(backend.bells, 0);
}

TEST_F(BrowserPage, DatesWithTwoDigitYears) {
    // The year is shown modulo 100 and padded with a space, not a zero: 2000 gives " 0" and 2107
    // gives " 7". 1980 and 2107 are the two ends of the FAT year range, and 9999999 is the largest
    // size that fits its seven columns.
    setSlot(0, "Y2K.TXT", 1, fatDate(2000, 1, 1), 0, "new year");
    setSlot(1, "OLD.TXT", 1, fatDate(1980, 12, 31), 0, "oldest");
    setSlot(2, "NEW.TXT", 1, fatDate(2107, 10, 9), 0, "latest");
    setSlot(3, "BIG.TXT", 9999999, fatDate(2024, 2, 29), 0, "big");
    draw(3);
    EXPECT_EQ(windowRow(1), padded(" Y2K.TXT            1  1- 1- 0 new year"));
    EXPECT_EQ(windowRow(2), padded(" OLD.TXT            1 31-12-80 oldest"));
    EXPECT_EQ(windowRow(3), padded(" NEW.TXT            1  9-10- 7 latest"));
    EXPECT_EQ(windowRow(4), padded(" BIG.TXT      9999999 29- 2-24 big"));
}

TEST_F(BrowserPage, TaggedRowsShowTheMarkInTheBarForeground) {
    const int date = fatDate(1998, 5, 17);
    setSlot(0, "PLAIN.TXT", 10, date, 0, "plain");
    setSlot(1, "TAGGED.TXT", 10, date, TaggedFlag, "tagged");
    setSlot(2, "CURSOR.TXT", 10, date, TaggedFlag, "tagged under the cursor");
    setSlot(3, "", 0, 0, CommentLineFlag | TaggedFlag, "a tagged comment");
    draw(3, 0, 3);
    const std::string mark = cp437("√");
    // The mark replaces the blank first column, so the expected row is the plain one without its
    // first character and nothing else moves.
    EXPECT_EQ(windowRow(2), mark + fileRow("TAGGED.TXT", 10, 17, 5, 98, "tagged").substr(1));
    EXPECT_EQ(windowRow(3), mark + fileRow("CURSOR.TXT", 10, 17, 5, 98, "tagged under the cursor").substr(1));
    EXPECT_EQ(windowRow(4), padded(mark + "a tagged comment"));
    // A tagged row keeps the default background and takes the foreground of the bar. On the
    // cursor's row the full bar colour wins, so there only the mark shows the tag. Tagged comment
    // lines follow the same rule.
    const unsigned char tagged =
        static_cast<unsigned char>((settings.defaultColor.background & 0x0F) << 4 | (settings.barColor.foreground & 0x0F));
    EXPECT_EQ(screenAttr(2, 3), defaultAttr());
    EXPECT_EQ(screenAttr(2, 4), tagged);
    EXPECT_EQ(screenAttr(40, 4), tagged);
    EXPECT_EQ(screenAttr(79, 4), tagged);
    EXPECT_EQ(screenAttr(2, 5), barAttr());
    EXPECT_EQ(screenAttr(79, 5), barAttr());
    EXPECT_EQ(screenAttr(79, 6), tagged);
}

TEST_F(BrowserPage, AShorterPageClearsTheRowsOfALongerOne) {
    for (int slot = 0; slot < 40; ++slot) setSlot(slot, "", 0, 0, CommentLineFlag, "comment " + std::to_string(slot));
    // Top 10 puts slot 30 on row 21, with the bar on it. The shorter page that follows must clear
    // both the text and the bar's colour from that row.
    draw(39, 10, 21);
    EXPECT_EQ(windowRow(21), padded(" comment 30"));
    draw(2, 0, 3);
    EXPECT_EQ(windowRow(3), padded(" comment 2"));
    for (int row = 4; row <= 21; ++row) {
        EXPECT_EQ(windowRow(row), padded("")) << row;
        EXPECT_EQ(screenAttr(79, row + 2), defaultAttr()) << row;
    }
}

TEST_F(BrowserPage, AFullCommentRowOnTheLastRowDoesNotScroll) {
    for (int slot = 0; slot < 21; ++slot) setSlot(slot, "", 0, 0, CommentLineFlag, "comment " + std::to_string(slot));
    // A comment has 76 columns between the blank first one and the mark in column 78. 80
    // characters are therefore cut and marked, which writes the lower right cell of the window,
    // the one that could make the console scroll.
    setSlot(20, "", 0, 0, CommentLineFlag, std::string(80, 'c'));
    // Exactly 76 characters fit, and here the text after the separator brings no mark.
    setSlot(19, "", 0, 0, CommentLineFlag, std::string(76, 'd') + std::string(1, static_cast<char>(LineSeparator)) + "x");
    draw(20, 0, 21);
    EXPECT_EQ(windowRow(1), padded(" comment 0"));
    EXPECT_EQ(windowRow(20), padded(" " + std::string(76, 'd')));
    EXPECT_EQ(windowRow(21), " " + std::string(76, 'c') + cp437("»"));
    EXPECT_EQ(screenAttr(79, 23), barAttr());
    // The right border next to the last row must survive the write into column 79, and the line
    // below it must not have moved.
    EXPECT_EQ(screenRow(23).substr(79), cp437("║"));
    EXPECT_EQ(screenRow(24), bottomBorder());
}

TEST_F(BrowserPage, ALongNameIsWrittenWholeButTheRowStopsAtTheEdge) {
    std::string name(40, 'N');
    setSlot(0, name.c_str(), 5, fatDate(1998, 5, 17), 0, std::string(45, 'z'));
    for (int slot = 1; slot < 21; ++slot) setSlot(slot, "A.TXT", 5, fatDate(1998, 5, 17), 0, "a");
    setSlot(20, name.c_str(), 0, 0, 0, "off-line with a long name");
    draw(20);
    // The 40-letter name pushes size and date to the right, so the text starts after 59 columns
    // and 19 of its 45 letters fit into the 78.
    EXPECT_EQ(windowRow(1), (" " + name + "       5 17- 5-98 " + std::string(45, 'z')).substr(0, 78));
    // The last row of the window gets the same treatment with the off-line text, so a cut that
    // came too late would show as a damaged border or a scrolled page.
    EXPECT_EQ(windowRow(21), (" " + name + "    *Off-Line*    off-line with a long name").substr(0, 78));
    EXPECT_EQ(windowRow(20), fileRow("A.TXT", 5, 17, 5, 98, "a"));
    EXPECT_EQ(screenRow(23).substr(79), cp437("║"));
    EXPECT_EQ(screenRow(24), bottomBorder());
}

// ---- Leaving, saving and the boxes ----

TEST_F(BrowserTest, LeavingAnUnchangedListAsksNothing) {
    makeList(5);
    const std::string before = readList(1);
    browse({Down, 'q'});
    // Two keys read means that 'q' closed the browser without waiting for an answer. Esc alone
    // must do the same.
    EXPECT_EQ(backend.keysRead, 2);
    browse({key::Esc});
    EXPECT_EQ(readList(1), before);
    EXPECT_FALSE(backupExists());
}

TEST_F(BrowserTest, SaveQuestionForAModifiedList) {
    writeList(1, "");   // an empty list: the placeholder entry marks it modified
    browseUntilKeysRunOut({key::Esc});
    EXPECT_EQ(cp437ToUtf8(screenRow(11).substr(23, 34)), "╔════════════════════════════════╗");
    EXPECT_EQ(cp437ToUtf8(screenRow(12).substr(23, 34)), "║ Save modified FILES.BBS? [Y/n] ║");
    EXPECT_EQ(cp437ToUtf8(screenRow(13).substr(23, 34)), "╚════════════════════════════════╝");
    EXPECT_EQ(screenAttr(24, 12), pairAttr(settings.popupColor));
    // The question is still open here, and nothing may be written before it is answered.
    EXPECT_EQ(readList(1), "");

    struct Answer {
        std::vector<int> keys;
        bool saved;
    };
    // Only Enter and 'y' save among these answers. Esc, an arrow key and an unrelated letter count
    // as no, even though the prompt shows Y as the default.
    for (const Answer& answer : std::vector<Answer>{{{key::Esc, 'n'}, false},
                                                    {{key::Esc, key::Esc}, false},
                                                    {{key::Esc, Up}, false},
                                                    {{'Q', 'x'}, false},
                                                    {{key::Esc, key::Enter}, true},
                                                    {{'q', 'y'}, true}}) {
        SCOPED_TRACE(std::to_string(answer.keys[1]));
        // A round that saved would leave a backup and a filled list behind, so both are put back
        // before the next answer is tried.
        std::filesystem::remove(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BAK"));
        writeList(1, "");
        browse(answer.keys);
        EXPECT_EQ(readList(1), answer.saved ? "DUMMY.TXT    <No description available>\r\n" : "");
        EXPECT_EQ(backupExists(), answer.saved);
    }
}

TEST_F(BrowserTest, SavingAtTheExitRewritesTheList) {
    writeList(1, crlf("README.TXT Read me\n >more text\n"));
    const std::string original = readList(1);
    // Builds by hand the state that browseArea would normally set up, so that leaveBrowser and its
    // result can be checked directly.
    BrowserState state;
    state.areaPosition = 1;
    ASSERT_TRUE(readAreaRecord(1, state.area));
    readFileList(1);
    // The line starting with " >" belongs to the description of the entry above it, so two lines
    // make a single entry in slot 0.
    ASSERT_EQ(lastSlot(), 0);
    state.listStatus = ModifiedStatus;
    backend.push({key::Enter});
    EXPECT_TRUE(leaveBrowser(state));
    // Saving pads the name to 12 columns and a space, so the new text differs from the old one,
    // and the backup must hold the old one byte for byte.
    EXPECT_EQ(readList(1), crlf("README.TXT   Read me\n >more text\n"));
    EXPECT_EQ(readHostFile(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BAK")), original);

    // A read-only list is not asked about and not written.
    state.listStatus = ModifiedStatus | ReadOnlyListStatus;
    EXPECT_TRUE(leaveBrowser(state));
    // Still only the Enter from the first call: the read-only flag outweighs the modified one, so
    // no second key was needed.
    EXPECT_EQ(backend.keysRead, 1);
}

TEST_F(BrowserTest, AFailedSaveAtTheExitKeepsTheBrowserOpen) {
    writeList(1, "");
    // A directory where the new list would be written makes the save fail.
    std::filesystem::create_directories(host("C:\\LORA\\FILES\\UPLOAD\\") + "/" + temporaryNameFor("FILES.BBS"));
    // Esc asks, Enter says yes and the save fails, 'x' closes the message. The browser must then
    // still be open, so that the second Esc asks again and 'n' leaves.
    browse({key::Esc, key::Enter, 'x', key::Esc, 'n'});
    EXPECT_EQ(readList(1), "");
}

TEST_F(BrowserTest, F2SavesAtOnceAndClearsModified) {
    writeList(1, "");
    browse({F2, key::Esc});   // nothing left to ask about
    EXPECT_EQ(readList(1), "DUMMY.TXT    <No description available>\r\n");
    EXPECT_TRUE(backupExists());

    makeList(3);
    // The backup from the first half has to go, or the check below could not tell whether this F2
    // wrote anything. F2 writes an unmodified list too, and its text must come out unchanged.
    std::filesystem::remove(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BAK"));
    const std::string before = readList(1);
    browse({Down, F2, key::Esc});
    EXPECT_EQ(readList(1), before);
    EXPECT_EQ(readHostFile(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BAK")), before);
}

TEST_F(BrowserTest, AFailedF2KeepsModified) {
    writeList(1, "");
    std::filesystem::create_directories(host("C:\\LORA\\FILES\\UPLOAD\\") + "/" + temporaryNameFor("FILES.BBS"));
    // F2 is the last key, so the failure box is still on the screen when its rows are compared.
    browseUntilKeysRunOut({F2});
    EXPECT_EQ(screenRow(11).substr(21, 38), cp437("╔════════════════════════════════════╗"));
    EXPECT_EQ(screenRow(12).substr(21, 38), cp437("║ Unable to save FILES.BBS! The list ║"));
    EXPECT_EQ(screenRow(13).substr(21, 38), cp437("║ on disk has not been changed.      ║"));
    EXPECT_EQ(screenRow(14).substr(21, 38), cp437("╚════════════════════════════════════╝"));
    browse({F2, 'x', key::Esc, 'n'});   // the failure box, then the question still comes
    EXPECT_EQ(readList(1), "");
}

// The BBS wrote the list while it was open: F2 keeps both sides' changes and
// says what came from disk; the browser then shows the merged list.
TEST_F(BrowserTest, F2TellsWhatCameFromTheListOnDisk) {
    ASSERT_TRUE(loadBbsSystemInfo());   // counters between [ and ]
    // The starting point of the merge. Afterwards B.ZIP is edited here, while the file on disk
    // gets a new counter for A.ZIP, another text for B.ZIP and two new entries.
    BrowserState state = loadState("A.ZIP        [ 1] Alpha\nB.ZIP        [ 2] Beta\n");
    storeWhenChanged(state, 1, "[ 2] Beta, edited here");
    writeList(1, crlf("A.ZIP        [ 5] Alpha\nB.ZIP        [ 2] Beta, edited there\nNEW1.ZIP     [ 0] New\n"
                      "NEW2.ZIP     [ 0] Newer\n"));
    backend.push({key::Enter});
    saveListNow(state);
    // A box as wide as its widest row, in the middle of the window.
    const std::vector<std::string> rows = {"FILES.BBS was changed on disk while it was open here.",
                                           "2 entries added and 1 download count kept from the list on disk",
                                           "Changed here and on disk, your text kept:", "B.ZIP"};
    // The box is sized by its second text row, the widest. Border and space on both sides add 4
    // columns, and half of what remains of the 78 goes to the left.
    const std::size_t width = rows[1].size();
    const std::string left((78 - (width + 4)) / 2, ' ');
    EXPECT_EQ(windowRow(7), padded(""));
    EXPECT_EQ(windowRow(8), padded(left + cp437("╔") + cp437Repeated("═", width + 2) + cp437("╗")));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        std::string text = rows[k] + std::string(width - rows[k].size(), ' ');
        EXPECT_EQ(windowRow(9 + static_cast<int>(k)), padded(left + cp437("║ ") + text + cp437(" ║")));
    }
    EXPECT_EQ(windowRow(13), padded(left + cp437("╚") + cp437Repeated("═", width + 2) + cp437("╝")));
    EXPECT_EQ(windowRow(14), padded(""));
    // The merged list is now both on disk and in memory, so nothing is left to save. A.ZIP has the
    // counter from disk, B.ZIP the text edited here, and the two new entries bring the last slot
    // from 1 to 3.
    EXPECT_FALSE(isModified(state));
    EXPECT_EQ(readList(1), crlf("A.ZIP        [ 5] Alpha\nB.ZIP        [ 2] Beta, edited here\nNEW1.ZIP     [ 0] New\n"
                                "NEW2.ZIP     [ 0] Newer\n"));
    EXPECT_EQ(lastSlot(), 3);
}

TEST_F(BrowserTest, ReadOnlyListShowsItsBoxAndAsksNothingAtExit) {
    makeList(3);
    const std::string listHost = host(listDosPath(1));
    ASSERT_EQ(chmod(listHost.c_str(), 0444), 0);
    browseUntilKeysRunOut({});
    EXPECT_EQ(cp437ToUtf8(screenRow(11).substr(23, 33)), "╔═══════════════════════════════╗");
    EXPECT_EQ(cp437ToUtf8(screenRow(12).substr(23, 33)), "║ FILES.BBS is Read-Only! All   ║");
    EXPECT_EQ(cp437ToUtf8(screenRow(13).substr(23, 33)), "║ changes will be lost at exit! ║");
    EXPECT_EQ(cp437ToUtf8(screenRow(14).substr(23, 33)), "╚═══════════════════════════════╝");
    EXPECT_EQ(screenAttr(24, 12), pairAttr(settings.popupColor));

    // 'x' closes the box, Down moves and Esc leaves, so a fourth key would mean that a question
    // was asked.
    browse({'x', Down, key::Esc});
    EXPECT_EQ(backend.keysRead, 3);
    EXPECT_FALSE(backupExists());

    // F2 still writes a read-only list.
    browse({'x', F2, key::Esc});
    EXPECT_TRUE(backupExists());
}

TEST_F(BrowserTest, AnEmptyReadOnlyListGetsThePlaceholderButIsNotSavedAtExit) {
    writeList(1, "");
    ASSERT_EQ(chmod(host(listDosPath(1)).c_str(), 0444), 0);
    // The placeholder alone would mark the list as modified and bring up the question, as it does
    // for a writable empty list. Read-only has to win over that.
    browse({'x', key::Esc});   // the read-only box, then leaving asks nothing
    EXPECT_EQ(backend.keysRead, 2);
    EXPECT_EQ(readList(1), "");
    EXPECT_FALSE(backupExists());
}

// A list that cannot be held whole is shown as far as it was read, with a box
// that names the cause; F2 refuses with the same box and leaving asks nothing.
TEST_F(BrowserTest, AListNotReadWholeSaysWhyAndIsNeverSaved) {
    struct Case {
        const char* what;
        std::string list;
        const char* firstRow;
        const char* secondRow;
    };
    // One character over the limit of 1535 named in the box.
    const std::string longText(1536, 'd');
    // The first list is built with an explicit length, because a string made from a plain literal
    // would end at the zero byte. The Ctrl-Z literal is split because B is a hex digit and would
    // become part of the escape.
    const Case cases[] = {
        {"zero byte", std::string("A.ZIP  one\r\nB.ZIP  t\0wo\r\n", 24), "FILES.BBS holds a zero byte; is it", "a binary file?"},
        {"long description", "A.ZIP        " + longText + "\r\n", "FILES.BBS has a description longer", "than 1535 characters."},
        {"line of 64 KB", "A.ZIP " + std::string(70000, 'x') + "\r\nB.ZIP  b\r\n", "FILES.BBS has a line longer than", "64 KB."},
        {"text after Ctrl-Z", "A.ZIP  one\r\n\x1a" "B.ZIP  two\r\n", "FILES.BBS goes on after an end-of-", "file mark (Ctrl-Z)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeList(1, c.list);
        resetConsole();
        drawScreenFrame(true);
        browseUntilKeysRunOut({});
        std::string first = c.firstRow, second = c.secondRow;
        // The box is 40 columns wide, of which a border and a space on each side leave 36 for the
        // text. Shorter causes are filled up with blanks.
        first.resize(36, ' ');
        second.resize(36, ' ');
        EXPECT_EQ(screenRow(10).substr(20, 40), cp437("╔══════════════════════════════════════╗"));
        EXPECT_EQ(screenRow(11).substr(20, 40), cp437("║ ") + first + cp437(" ║"));
        EXPECT_EQ(screenRow(12).substr(20, 40), cp437("║ ") + second + cp437(" ║"));
        EXPECT_EQ(screenRow(13).substr(20, 40), cp437("║ Only what was read is shown, and it  ║"));
        EXPECT_EQ(screenRow(14).substr(20, 40), cp437("║ will not be saved.                   ║"));

        resetConsole();
        browseUntilKeysRunOut({'x', F2});
        EXPECT_EQ(screenRow(11).substr(22, 36), first);
        // 'x' closes the first box, F2 brings it up again, the second 'x' closes that, and Esc
        // leaves without a question. The list must still have the exact bytes written above.
        browse({'x', F2, 'x', key::Esc});
        EXPECT_EQ(readList(1), c.list);
        EXPECT_FALSE(backupExists());
    }
}

// A list that is there but cannot be opened is not an empty one: the box
// says why, and neither F2 nor the question on leaving ever replaces it (or
// its backup) with the placeholder's list.
TEST_F(BrowserTest, AListThatCannotBeOpenedIsNeverReplaced) {
    const std::string upload = host("C:\\LORA\\FILES\\UPLOAD\\");
    // Takes the rows as a vector, so the same check works for this process's console and for the
    // rows that runUnprivileged hands back. The index counts from 0: screen[10] is screen row 11.
    auto expectBox = [&](const std::vector<std::string>& screen, const std::string& second) {
        std::string cause = second;
        cause.resize(36, ' ');
        EXPECT_EQ(screen[10].substr(20, 40), cp437("║ FILES.BBS cannot be opened:          ║"));
        EXPECT_EQ(screen[11].substr(20, 40), cp437("║ ") + cause + cp437(" ║"));
    };
    auto screenRows = [] {
        std::vector<std::string> rows;
        for (int row = 1; row <= 25; ++row) rows.push_back(screenRow(row));
        return rows;
    };

    // A directory where the list should be.
    std::filesystem::create_directories(upload + "/FILES.BBS");
    browseUntilKeysRunOut({});
    expectBox(screenRows(), "it is a directory.");
    // 'R' and 'y' try to change the entries as well, and even then Esc must leave without offering
    // a save.
    browse({'x', F2, 'x', 'R', 'y', key::Esc});   // F2 refuses; leaving asks nothing
    EXPECT_TRUE(std::filesystem::is_directory(upload + "/FILES.BBS"));
    EXPECT_FALSE(backupExists());
    // The directory has to go before a list file can be written under the same name.
    std::filesystem::remove(upload + "/FILES.BBS");

    // A list that this user may write but not read.
    const std::string list = "KEEP.ZIP     the BBS's own list\r\n";
    writeList(1, list);
    writeHostFile(upload + "/FILES.BAK", "the backup\r\n");
    ASSERT_EQ(::chmod(tempDir.c_str(), 0755), 0);
    // The other user may create and rename files here, so the directory's permissions would not
    // stop a save. Only the browser's own refusal keeps the list and its backup as they are.
    ASSERT_EQ(::chmod(upload.c_str(), 0777), 0);
    for (const char* file : {"FILES.BBS", "FILES.BAK"}) {
        // When the tests run as root the files are handed to user 65534; otherwise they stay with
        // the current user. Mode 0200 then lets the owner write but not read them, and -1 leaves
        // the group alone.
        ASSERT_EQ(::chown((upload + "/" + file).c_str(), ::geteuid() == 0 ? 65534 : ::geteuid(), -1), 0);
        ASSERT_EQ(::chmod((upload + "/" + file).c_str(), 0200), 0);
    }
    std::vector<std::string> screen;
    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({});
        browseArea(1);
    }, screen));
    expectBox(screen, "permission denied.");
    ASSERT_TRUE(runUnprivileged([&] {
        // If Esc did bring up the save question, the Enter after it would say yes, and the checks
        // below would find the list or the backup replaced.
        backend.push({'x', key::Esc, key::Enter, F2, 'x', key::Esc});
        browseArea(1);
    }, screen));
    EXPECT_EQ(readList(1), list);
    EXPECT_EQ(readHostFile(upload + "/FILES.BAK"), "the backup\r\n");
}

// An area whose download directory is missing says so on opening, and the
// sysop leaves it without being asked to save a list that cannot be made.
TEST_F(BrowserTest, AMissingDownloadDirectoryIsToldAndNothingIsAsked) {
    std::filesystem::remove_all(host("C:\\LORA\\FILES\\UPLOAD\\"));
    browseUntilKeysRunOut({});
    EXPECT_EQ(cp437ToUtf8(screenRow(11).substr(20, 40)), "║ The download directory of this area  ║");
    EXPECT_EQ(cp437ToUtf8(screenRow(12).substr(20, 40)), "║ does not exist: its files show as    ║");
    EXPECT_EQ(cp437ToUtf8(screenRow(13).substr(20, 40)), "║ off-line, and nothing can be saved.  ║");
    browse({'x', key::Esc});
    // The placeholder entry is there, but with no directory to save into Esc must leave unasked.
    // The next check makes sure that the browser did not create the directory itself.
    EXPECT_EQ(backend.keysRead, 2);
    EXPECT_FALSE(std::filesystem::exists(host("C:\\LORA\\FILES\\UPLOAD\\")));

    // With a list of its own elsewhere the area is worked on as usual.
    std::vector<AreaSpec> list = defaultAreas();
    list[0].fileListPath = "C:\\LORA\\LISTS\\UPLOAD.LST";
    setAreas(list);
    // Removed again after setAreas, so the second half starts without the directory whatever
    // setAreas prepared.
    std::filesystem::remove_all(host("C:\\LORA\\FILES\\UPLOAD\\"));
    writeList(1, "GAME.ZIP     A game\r\n");
    resetConsole();
    browseUntilKeysRunOut({});
    // The box now ends after "off-line.", without the words about saving, because the list lies in
    // a directory that exists.
    EXPECT_EQ(cp437ToUtf8(screenRow(13).substr(20, 40)), "║ off-line.                            ║");
    // 'R' and 'y' take out the only entry, so the placeholder takes its place, and this time Esc
    // asks and Enter saves it.
    browse({'x', 'R', 'y', key::Esc, key::Enter});
    EXPECT_EQ(readList(1), "DUMMY.TXT    <No description available>\r\n");
}

// Temporary files of saves and copies that a killed run left behind go when
// the area is opened, those of a process that still runs stay, and nothing
// else is touched.
TEST_F(BrowserTest, TemporaryFilesOfProcessesThatAreGoneAreRemoved) {
    // Gets a process number that no longer belongs to a running process: the child ends at once
    // and is then waited for, since a child that was not waited for would still hold its number.
    // The child uses _exit so that it does not run the test program's exit handlers or flush its
    // buffers a second time.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "." + std::to_string(gone) + ".$$$";
    std::vector<AreaSpec> list = defaultAreas();
    // The list lies apart from the files, so the clean-up has to visit both directories.
    list[0].fileListPath = "C:\\LORA\\LISTS\\UPLOAD.LST";
    setAreas(list);
    writeList(1, "");
    const std::string upload = host("C:\\LORA\\FILES\\UPLOAD\\") + "/";
    const std::string lists = host("C:\\LORA\\LISTS\\") + "/";
    // The first two carry the number of the ended child and must go. The third has the name this
    // running process would use. The others do not fit the pattern of a dot, a name, a process
    // number and .$$$: "x1" is no number, FILES.BBS.$$$ has neither the leading dot nor a number,
    // and .hidden has no ending.
    for (const std::string& path : {upload + ".GAME.ZIP" + dead, lists + ".UPLOAD.LST" + dead,
                                    upload + temporaryNameFor("LIVE.ZIP"), upload + ".NOTOURS.ZIP.x1.$$$",
                                    upload + "FILES.BBS.$$$", upload + ".hidden"})
        writeHostFile(path, "left");
    browse({key::Esc, 'n'});
    EXPECT_FALSE(std::filesystem::exists(upload + ".GAME.ZIP" + dead));
    EXPECT_FALSE(std::filesystem::exists(lists + ".UPLOAD.LST" + dead));
    for (const std::string& path : {upload + temporaryNameFor("LIVE.ZIP"), upload + ".NOTOURS.ZIP.x1.$$$",
                                    upload + "FILES.BBS.$$$", upload + ".hidden"})
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

// Files of 2 GiB and more (the ISO images of a CD-ROM) show their whole
// size; a size wider than its column pushes the rest of the row on.
TEST_F(BrowserTest, SizesBeyondTwoGigabytesShowWhole) {
    writeList(1, crlf("DISC.ISO     The whole disc\nSMALL.ZIP    Small\n"));
    const std::string iso = host("C:\\LORA\\FILES\\UPLOAD\\") + "/DISC.ISO";
    writeHostFile(iso, "");
    // 4500000000 is more than an unsigned 32-bit number can hold, so a size cut to 32 bits would
    // show a different figure. Its ten digits push the date and text three columns to the right.
    std::filesystem::resize_file(iso, 4500000000u);   // sparse: takes no room
    // Set after the resize, because changing the size also changes the file's time and the row is
    // expected to show the default date.
    setHostFileTime(iso, defaultTime());
    addFile(1, "SMALL.ZIP", 2147483);
    browseUntilKeysRunOut({});
    EXPECT_EQ(windowRow(1), padded(" DISC.ISO     4500000000 17- 5-98 The whole disc"));
    EXPECT_EQ(windowRow(2), fileRow("SMALL.ZIP", 2147483, 17, 5, 98, "Small"));
}

// A list of 10,000 entries is held whole: End reaches its last entry, and F2
// saves it as it was written.
TEST_F(BrowserTest, AListOfTenThousandEntriesPagesToItsEndAndSaves) {
    std::string list;
    for (int k = 0; k < 10000; ++k) {
        char line[40];
        std::snprintf(line, sizeof line, "G%05d.TXT    Entry %d\n", k, k);
        list += line;
    }
    writeList(1, crlf(list));
    // End gives top 10000 - 21 = 9979, so the last page runs from G09979 to G09999. Esc leaves
    // unasked because the list is unmodified after F2.
    browse({End, F2, key::Esc});
    EXPECT_EQ(windowRow(21).substr(0, 11), " G09999.TXT");
    EXPECT_EQ(windowRow(1).substr(0, 11), " G09979.TXT");
    // The list is already written in the form a save produces, with the name padded to 12 columns
    // and a space, so saving must give back the same bytes.
    EXPECT_EQ(readList(1), crlf(list));
    EXPECT_TRUE(backupExists());
}

}  // namespace
