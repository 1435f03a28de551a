// The area selector on the in-memory console with scripted keys.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "browser/selector.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "tests/support/bbsfixture.h"
#include "tests/support/typedkeys.h"

namespace {

using namespace typed;

// The tests run the real selectArea against a console held in memory. The keys are scripted before
// the call and the screen is read back after it, so the checks see the last picture selectArea
// left.
class SelectorTest : public BbsFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because the area file lies under its tempDir. The reset
        // then gives the test a screen without rows from the one before.
        BbsFixture::SetUp();
        resetConsole();
        setConsoleBackend(&backend);
    }
    void TearDown() override {
        // The backend is a member of this fixture, so the console's pointer to it is cleared while
        // the object still exists; otherwise it would dangle once the test object is gone.
        setConsoleBackend(nullptr);
        resetConsole();
        BbsFixture::TearDown();
    }

    // n areas, area k named "Area k" with number k.
    void makeAreas(int n) {
        std::vector<AreaSpec> list;
        // Number and position are equal here, and areaRow relies on that: it prints one value in
        // both places.
        for (int k = 1; k <= n; ++k)
            list.push_back({"Area " + std::to_string(k), k, "C:\\FILES\\A" + std::to_string(k) + "\\", "", 0, 0, false});
        setAreas(list);
    }

    // The result is a position in the list counted from 1, or 0 when the user leaves without
    // choosing. The keys must lead to a return: a script that runs dry ends in ScriptExhausted
    // instead.
    int select(int start, int mode, std::vector<int> keys) {
        backend.push(std::move(keys));
        return selectArea(start, mode);
    }

    // Row 1..21 of the inner window: screen columns 2 to 79 as CP437 bytes.
    static std::string windowRow(int row) { return screenRow(row + 2).substr(1, 78); }
    // resize also cuts, so a text longer than the 78 columns loses its tail.
    static std::string padded(std::string text) {
        text.resize(78, ' ');
        return text;
    }
    // Position 7 gives "     7 - Area 7": a space, the number right-aligned in five columns, then
    // the name. It fits only lists built by makeAreas.
    static std::string areaRow(int position) {
        char text[100];
        std::snprintf(text, sizeof text, " %5d - Area %d", position, position);
        return padded(text);
    }
    // Background 1 with foreground 15 gives 0x1F: the background goes into the high four bits.
    static unsigned char pairAttr(const ColorPair& pair) {
        return static_cast<unsigned char>((pair.background & 0x0F) << 4 | (pair.foreground & 0x0F));
    }

    // The list shows `shown` areas from position `first`, the bar on `barRow`.
    void expectList(int first, int shown, int barRow) {
        // The blank rows below a short list are checked too, so remains of a box or an earlier
        // page show up. Window row r lies on screen row r + 2, and testing screen columns 2 and 79
        // shows that the bar reaches both edges.
        for (int row = 1; row <= 21; ++row) {
            SCOPED_TRACE("window row " + std::to_string(row));
            EXPECT_EQ(windowRow(row), row <= shown ? areaRow(first + row - 1) : padded(""));
            unsigned char wanted = row == barRow ? pairAttr(settings.barColor) : pairAttr(settings.defaultColor);
            EXPECT_EQ(screenAttr(2, row + 2), wanted);
            EXPECT_EQ(screenAttr(79, row + 2), wanted);
        }
    }

    ScriptedBackend backend;
};

struct PagingCase {
    const char* what;
    int areas;
    int start;
    std::vector<int> keys;   // Enter follows
    int first;               // position on row 1 when Enter is read
    int barRow;
};

// The case's own words, in test listings instead of the object's bytes.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.what; }

class SelectorPaging : public SelectorTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(SelectorPaging, ShowsTheRowsAndReturnsThePositionUnderTheBar) {
    const PagingCase& c = GetParam();
    makeAreas(c.areas);
    std::vector<int> keys = c.keys;
    keys.push_back(key::Enter);
    // Row 1 holds position `first`, hence the minus 1: with 100 areas and start 95 the list begins
    // at 80 and the bar is on row 16, so 80 + 16 - 1 = 95.
    EXPECT_EQ(select(c.start, SelectForBrowsing, keys), c.first + c.barRow - 1);
    // This fails if selectArea returned before reading the whole script, which a correct position
    // alone could hide.
    EXPECT_TRUE(backend.finished());
    expectList(c.first, c.areas < 21 ? c.areas : 21, c.barRow);
}

// The last page of 100 areas begins at 100 - 21 + 1 = 80, so start 95 lands on row 16, while start
// 60 still goes on row 1. A page key moves the list by 20 and keeps the bar row, as from 1 to 21.
// Where fewer than 20 are left, the list stops at its end and the bar goes to row 21, or to row 1
// for PgUp.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectorPaging,
    ::testing::Values(
        PagingCase{"5 areas start 3", 5, 3, {}, 1, 3},
        PagingCase{"5 areas Down stops at the last", 5, 3, {Down, Down, Down}, 1, 5},
        PagingCase{"5 areas Up stops at the first", 5, 1, {Up}, 1, 1},
        PagingCase{"5 areas PgDn and End go to the last row", 5, 1, {PgDn}, 1, 5},
        PagingCase{"5 areas End", 5, 2, {End}, 1, 5},
        PagingCase{"5 areas PgUp goes to row 1", 5, 4, {PgUp}, 1, 1},
        PagingCase{"21 areas start 7", 21, 7, {}, 1, 7},
        PagingCase{"21 areas PgDn", 21, 7, {PgDn}, 1, 21},
        PagingCase{"22 areas Down on row 21 scrolls once", 22, 1,
                   {Home, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down,
                    Down, Down, Down, Down, Down, Down, Down},
                   2, 21},
        PagingCase{"22 areas Down at the last area does nothing", 22, 22, {Down}, 2, 21},
        PagingCase{"22 areas End", 22, 1, {Home, End}, 2, 21},
        PagingCase{"22 areas PgUp with one area above", 22, 1, {End, PgUp}, 1, 1},
        PagingCase{"100 areas start 95", 100, 95, {}, 80, 16},
        PagingCase{"100 areas Up on row 1 scrolls", 100, 80, {Up}, 79, 1},
        PagingCase{"100 areas PgDn keeps the bar row", 100, 1, {Down, Down, Down, Down, PgDn}, 21, 5},
        PagingCase{"100 areas PgDn then PgUp", 100, 1, {Down, Down, Down, Down, PgDn, PgUp}, 1, 1},
        PagingCase{"100 areas PgUp 20 back keeps the bar row", 100, 30, {Down, PgUp}, 10, 2},
        PagingCase{"100 areas PgDn near the end", 100, 1, {PgDn, PgDn, PgDn, PgDn}, 80, 21},
        PagingCase{"100 areas PgDn at the end", 100, 90, {PgDn}, 80, 21},
        PagingCase{"100 areas PgUp at the start", 100, 1, {Down, Down, PgUp}, 1, 1},
        PagingCase{"100 areas End then Up", 100, 1, {End, Up}, 80, 20},
        PagingCase{"100 areas Home", 100, 60, {Home}, 1, 1},
        PagingCase{"a key without action", 100, 60, {'X', ext(key::Del), ' '}, 60, 1},
        PagingCase{"start 0 selects the first", 30, 0, {}, 1, 1},
        PagingCase{"start beyond the last selects the last", 30, 500, {}, 10, 21},
        PagingCase{"start beyond the last of a short list", 4, 9, {}, 1, 4}),
    [](const ::testing::TestParamInfo<PagingCase>& info) {
        // gtest takes only letters, digits and underscores in these names, and they must be
        // unique: "5 areas End" becomes "5_areas_End". Two titles that differ only in punctuation
        // would clash.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(SelectorTest, FormatsNumberAndNameInTheirColumns) {
    setAreas({{"Utilities", 7, "C:\\U\\", "", 0, 0, false},
              {"Zero", 0, "C:\\Z\\", "", 0, 0, false},
              {"Big", 32767, "C:\\B\\", "", 0, 0, false},
              {"Negative", -12345, "C:\\N\\", "", 0, 0, false}});
    // The result is the position 1, not the area's own number 7.
    EXPECT_EQ(select(1, SelectForBrowsing, {key::Enter}), 1);
    EXPECT_EQ(windowRow(1), padded("     7 - Utilities"));
    EXPECT_EQ(windowRow(2), padded("     0 - Zero"));
    EXPECT_EQ(windowRow(3), padded(" 32767 - Big"));
    // Six characters overflow the five-column field, so the name moves one column to the right and
    // the number stays whole.
    EXPECT_EQ(windowRow(4), padded(" -12345 - Negative"));
}

TEST_F(SelectorTest, ALongNameOnTheLastRowIsCutWithoutScrolling) {
    std::vector<AreaSpec> list;
    for (int k = 1; k <= 21; ++k) list.push_back({"Area " + std::to_string(k), k, "C:\\F\\", "", 0, 0, false});
    // A space, five digits and " - " take 9 of the 78 columns and leave 69 for the name. The M
    // name fits exactly; this one loses a letter.
    std::string longName(70, 'N');
    list[20].name = longName;
    list[19].name = std::string(69, 'M');
    setAreas(list);
    EXPECT_EQ(select(21, SelectForBrowsing, {key::Enter}), 21);
    // Filling the last cell of the last row could wrap and scroll the window. Area 1 still on row
    // 1, and the borders below and to the right, show that it did not.
    EXPECT_EQ(windowRow(1), areaRow(1));
    EXPECT_EQ(windowRow(20), "    20 - " + std::string(69, 'M'));
    EXPECT_EQ(windowRow(21), "    21 - " + std::string(69, 'N'));
    EXPECT_EQ(cp437ToUtf8(screenRow(24)).substr(0, 3), "╚");
    EXPECT_EQ(cp437ToUtf8(screenRow(23).substr(79)), "║");
}

TEST_F(SelectorTest, QuitQuestionInTheInteractiveMode) {
    makeAreas(5);
    // The box, drawn over the list while the answer is awaited.
    backend.push({'q'});
    // The script ends while the question is open, and the exception leaves the screen as it stood,
    // so the box can be read.
    EXPECT_THROW(selectArea(2, SelectForBrowsing), ScriptExhausted);
    // The cut covers columns 27 to 54. It comes before the conversion because a border is one byte
    // in CP437 but three in UTF-8.
    EXPECT_EQ(cp437ToUtf8(screenRow(11).substr(26, 28)), "╔══════════════════════════╗");
    EXPECT_EQ(cp437ToUtf8(screenRow(12).substr(26, 28)), "║ Quit Morvanticelle [Y/n] ║");
    EXPECT_EQ(cp437ToUtf8(screenRow(13).substr(26, 28)), "╚══════════════════════════╝");
    EXPECT_EQ(screenAttr(27, 12), pairAttr(settings.popupColor));

    struct Answer {
        std::vector<int> keys;
        int result;
    };
    // Enter, y and Y quit with 0; the other keys tried close the question and the list goes on. In
    // Esc, Down, Down, Enter the first Down only answers the question, and the second moves the
    // bar from 2 to 3.
    for (const Answer& a : std::vector<Answer>{{{key::Esc, key::Enter}, 0},
                                               {{key::Esc, 'y'}, 0},
                                               {{'Q', 'Y'}, 0},
                                               {{'q', key::Enter}, 0},
                                               {{key::Esc, 'N', key::Enter}, 2},
                                               {{key::Esc, key::Esc, key::Enter}, 2},
                                               {{key::Esc, Down, Down, key::Enter}, 3},
                                               {{key::Esc, 'x', Down, key::Enter}, 3}}) {
        // This wipes the picture of the run before; the backend stays installed, as the next
        // select reads its keys from it.
        resetConsole();
        EXPECT_EQ(select(2, SelectForBrowsing, a.keys), a.result) << "keys " << a.keys.size();
        EXPECT_TRUE(backend.finished());
    }
    // After N the list is back, painted over the box.
    expectList(1, 5, 3);
}

TEST_F(SelectorTest, EscInTheDestinationModeReturnsAtOnce) {
    makeAreas(5);
    // A question would need a second key and the script would run dry, so a return after one key
    // shows that none is asked.
    EXPECT_EQ(select(3, SelectDestination, {key::Esc}), 0);
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(select(3, SelectDestination, {'q'}), 0);
    EXPECT_EQ(select(3, SelectDestination, {Down, key::Enter}), 4);
    expectList(1, 5, 4);
}

TEST_F(SelectorTest, MissingSysfileIsReportedToTheCallerBeforeAnyKey) {
    std::filesystem::remove(tempDir + "/LORA/SYSFILE.DAT");
    for (int mode : {SelectForBrowsing, SelectDestination})
        EXPECT_EQ(selectArea(1, mode), AreaFileMissing);
    // No key read and a blank window show that the file is looked for before rows are drawn or
    // input is awaited.
    EXPECT_EQ(backend.keysRead, 0);
    EXPECT_EQ(backend.bells, 0);
    EXPECT_EQ(windowRow(1), padded(""));
}

TEST_F(SelectorTest, EmptySysfileShowsNoRowsAndEnterChoosesNothing) {
    setAreas({});
    // Neither Enter makes selectArea return, and the movement keys find nothing to move to; only
    // the end of the script stops it.
    backend.push({key::Enter, Down, End, PgDn, PgUp, Home, Up, key::Enter});
    EXPECT_THROW(selectArea(1, SelectForBrowsing), ScriptExhausted);
    for (int row = 1; row <= 21; ++row) {
        EXPECT_EQ(windowRow(row), padded(""));
        EXPECT_EQ(screenAttr(2, row + 2), pairAttr(settings.defaultColor));
    }
    EXPECT_EQ(select(3, SelectForBrowsing, {key::Esc, 'Y'}), 0);
    EXPECT_EQ(select(1, SelectDestination, {key::Enter, key::Esc}), 0);
}

TEST_F(SelectorTest, ARemainderBeyondTheLastRecordIsIgnored) {
    makeAreas(3);
    // Append mode keeps the three records whole and puts 100 stray bytes behind them. End landing
    // on 3 shows that they do not count as a fourth area.
    std::FILE* file = std::fopen((tempDir + "/LORA/SYSFILE.DAT").c_str(), "ab");
    ASSERT_NE(file, nullptr);
    std::fputs(std::string(100, 'z').c_str(), file);
    std::fclose(file);
    EXPECT_EQ(select(1, SelectForBrowsing, {End, key::Enter}), 3);
    expectList(1, 3, 3);
}

TEST_F(SelectorTest, HelpKeyLeavesTheListInPlace) {
    makeAreas(30);
    // The last page of 30 areas begins at 10, so position 12 is on row 3. The Enter after F1 must
    // reach the list for 12 to come back.
    EXPECT_EQ(select(12, SelectForBrowsing, {ext(key::F1), key::Enter}), 12);
    expectList(10, 21, 3);
}

TEST_F(SelectorTest, DrawsTheFrameAroundTheList) {
    makeAreas(2);
    EXPECT_EQ(select(1, SelectForBrowsing, {key::Enter}), 1);
    EXPECT_EQ(cp437ToUtf8(screenRow(1)).substr(4, 18), "Morvanticelle 0.30");
    EXPECT_EQ(cp437ToUtf8(screenRow(2).substr(0, 1)), "╔");
    EXPECT_EQ(cp437ToUtf8(screenRow(25)).substr(70, 9), "F1 = Help");
}

}  // namespace
