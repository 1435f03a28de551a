// The help viewer over hand-made MORVANTI.HLP files, and the exit screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/bbsconfig.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "tests/support/consolefixture.h"
#include "tools/bbsbuilder.h"
#include "ui/exitscreen.h"
#include "ui/help.h"

namespace {

// Remembers the screen at every key wait.
class SnapshotBackend : public ScriptedBackend {
public:
    // The rows are stored before the scripted key is handed out, so snapshots[i] holds what stood
    // on the screen when wait i began, before the key could clear it.
    int readKey() override {
        snapshots.push_back(std::vector<std::string>());
        for (int r = 1; r <= ScreenRows; ++r) snapshots.back().push_back(screenRow(r));
        return ScriptedBackend::readKey();
    }
    std::vector<std::vector<std::string>> snapshots;   // [wait][row - 1]
};

// Writes the low byte first: value 95 with 4 bytes gives 5F 00 00 00. The parameter is unsigned,
// so callers cast negative numbers first and their two's complement bytes go out.
void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The index: (page, first record) pairs; the rest of the 16 entries hold page -1.
std::string helpIndex(std::vector<std::pair<int, int>> entries) {
    // Sixteen entries of two 16-bit numbers make the index 64 bytes long, and the first record
    // follows at offset 64. Pairs beyond the sixteenth are not written.
    std::string out;
    for (int i = 0; i < 16; ++i) {
        bool used = i < static_cast<int>(entries.size());
        putLe(out, static_cast<uint16_t>(used ? entries[i].first : -1), 2);
        putLe(out, static_cast<uint16_t>(used ? entries[i].second : 0), 2);
    }
    return out;
}

// A record is 77 bytes: the page in 4 bytes, then a text field of 73. The markers <EOP> and <EOH>
// are ordinary records with the marker as their text.
std::string helpRecord(int page, const std::string& text) {
    std::string out;
    putLe(out, static_cast<uint32_t>(page), 4);
    std::string field = text;
    // Shorter text is filled with zeros and longer text is cut. Text of exactly 73 characters
    // leaves no zero at the end of the field.
    field.resize(73, '\0');
    return out + field;
}

std::string lineText(int n) { return "Line " + std::to_string(n) + " of the page"; }

// Text longer than width is cut, so the result has exactly width characters.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

class HelpTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Set after the base SetUp, so that the key waits of the test reach snap and are recorded.
        setConsoleBackend(&snap);
        // mkdtemp writes the name it chose over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char templateName[] = "/tmp/morvanti-help-XXXXXX";
        ASSERT_NE(mkdtemp(templateName), nullptr);
        dir_ = templateName;
        // The current directory belongs to the whole process, so it is kept here and put back in
        // TearDown.
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        // The installed help lies in a directory of the test's own, empty
        // unless a test puts a file there.
        installed_ = dir_ + "/installed";
        std::filesystem::create_directory(installed_);
        setInstalledHelpDirectory(installed_);
        // The frame's inner window, as the interactive callers leave it.
        setWindow(2, 3, 79, 23);
    }
    void TearDown() override {
        setInstalledHelpDirectory("");
        // The test's directory is left before it is removed, so the process does not stay in a
        // deleted directory.
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(dir_);
        ConsoleTest::TearDown();
    }
    void writeHelp(const std::string& bytes) { ASSERT_TRUE(writeHostFile(dir_ + "/MORVANTI.HLP", bytes)); }
    void writeInstalledHelp(const std::string& bytes) {
        ASSERT_TRUE(writeHostFile(installed_ + "/MORVANTI.HLP", bytes));
    }

    // The text of help line n (1-based) as it stands on the screen (inner window):
    // window column 4, row n + 2 -> screen column 5, row n + 4.
    static std::string shownLine(const std::vector<std::string>& screen, int n, std::size_t width) {
        return screen[n + 3].substr(4, width);
    }
    std::vector<std::string> screenNow() const {
        std::vector<std::string> rows;
        for (int r = 1; r <= ScreenRows; ++r) rows.push_back(screenRow(r));
        return rows;
    }
    // The box text area (screen rows 5 to 21, columns 4 to 77) is blank.
    static bool textAreaBlank(const std::vector<std::string>& screen) {
        for (int r = 5; r <= 21; ++r)
            if (screen[r - 1].substr(3, 74) != std::string(74, ' ')) return false;
        return true;
    }

    // A member, so it still exists while the base TearDown runs.
    SnapshotBackend snap;
    std::string dir_;
    std::string installed_;
    std::filesystem::path saved_;
};

// The box pieces are CP437 bytes, one per screen cell: a corner or side, 74 cells between, and the
// other corner or side. That makes the 76 columns compared with substr(2, 76).
const std::string BoxTop = cp437("╔") + std::string(74, '\xCD') + cp437("╗");
const std::string BoxSide = cp437("║") + std::string(74, ' ') + cp437("║");
const std::string BoxBottom = cp437("╚") + std::string(74, '\xCD') + cp437("╝");
const std::string Prompt = "Press any key to continue...";

// Compares whole rows of the box, so leftover text or a broken border in any of its 19 rows fails.
void expectEmptyBox(const std::vector<std::string>& screen) {
    // Window column 2 is screen column 3; rows 2..20 are screen rows 4..22.
    EXPECT_EQ(screen[3].substr(2, 76), BoxTop);
    for (int r = 5; r <= 21; ++r) EXPECT_EQ(screen[r - 1].substr(2, 76), BoxSide) << "row " << r;
    EXPECT_EQ(screen[21].substr(2, 76), BoxBottom);
}

TEST_F(HelpTest, PageOfTwoScreensWaitsAtEachEnd) {
    std::string file = helpIndex({{20, 0}});
    for (int n = 1; n <= 30; ++n) {
        file += helpRecord(20, lineText(n));
        if (n == 15 || n == 30) file += helpRecord(20, "<EOP>");
    }
    // This marker carries page 0, not 20, and must still end the reading. Otherwise the page 20
    // record after it would be shown.
    file += helpRecord(0, "<EOH>");
    file += helpRecord(20, "after the end of the help");
    writeHelp(file);
    // One ordinary and one extended key: either kind ends a wait, and each is taken by a single
    // read.
    snap.push({'x', key::ext(key::PgDn)});

    showHelpPage(20);

    // Has to be an ASSERT, since snapshots[0] and snapshots[1] are used below and exist only if
    // both waits took place.
    ASSERT_EQ(snap.keysRead, 2);
    ASSERT_TRUE(snap.finished());
    const auto& first = snap.snapshots[0];
    // The text has 18 characters for a one-digit number and 19 for two digits, so comparing 20
    // columns also checks that a blank follows it.
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(shownLine(first, n, 20), (lineText(n) + "    ").substr(0, 20));
    EXPECT_EQ(first[20].substr(48, Prompt.size()), Prompt);   // window column 48, row 19
    // Fifteen lines fill screen rows 5 to 19, so row 20 stays free between the text and the prompt
    // on row 21.
    EXPECT_EQ(first[19].substr(3, 74), std::string(74, ' ')); // row 18 of the box is empty

    const auto& second = snap.snapshots[1];
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(shownLine(second, n, 20), (lineText(n + 15) + "    ").substr(0, 20));
    EXPECT_EQ(second[20].substr(48, Prompt.size()), Prompt);

    // The key at the second <EOP> clears the text but leaves the box standing.
    auto after = screenNow();
    EXPECT_TRUE(textAreaBlank(after));
    expectEmptyBox(after);
    // 0x4F is background 4 in the high half and foreground 15 in the low half, the same pair that
    // the console fields are checked for below.
    EXPECT_EQ(attr(10, 10), 0x4F);
    EXPECT_EQ(console.foreground, 15);   // the popup colours stay set
    EXPECT_EQ(console.background, 4);
}

TEST_F(HelpTest, IndexEntrySeeksToTheFirstRecord) {
    // First record 12: reading starts at 64 + 12 * 77 = 988. The records before
    // it also carry the page, so reading from 64 would show them.
    std::string file = helpIndex({{3, 0}, {95, 12}});
    for (int n = 0; n < 12; ++n) file += helpRecord(95, "not this one");
    ASSERT_EQ(file.size(), 988u);
    file += helpRecord(95, "first line");
    file += helpRecord(95, "second line");
    file += helpRecord(-1, "<EOH>");
    writeHelp(file);

    showHelpPage(95);

    auto screen = screenNow();
    EXPECT_EQ(shownLine(screen, 1, 12), "first line  ");
    EXPECT_EQ(shownLine(screen, 2, 12), "second line ");
    EXPECT_EQ(shownLine(screen, 3, 12), std::string(12, ' '));
    EXPECT_EQ(snap.keysRead, 0);
}

TEST_F(HelpTest, PageMissingFromTheIndexIsFoundByReadingOn) {
    // Page 30 has no index entry, so the viewer has to pass over page 5. The <EOP> of page 5 must
    // not wait: only one key is scripted, and it belongs to page 30.
    std::string file = helpIndex({{5, 0}});
    file += helpRecord(5, "page five");
    file += helpRecord(5, "<EOP>");
    file += helpRecord(30, "editor help");
    file += helpRecord(30, "<EOP>");
    file += helpRecord(-1, "<EOH>");
    writeHelp(file);
    snap.push({' '});

    showHelpPage(30);

    EXPECT_EQ(snap.keysRead, 1);
    EXPECT_EQ(shownLine(snap.snapshots[0], 1, 12), "editor help ");
    EXPECT_TRUE(textAreaBlank(screenNow()));
}

TEST_F(HelpTest, PagesFrom90OnNeverWait) {
    std::string file = helpIndex({{91, 0}});
    file += helpRecord(91, "good bye");
    file += helpRecord(91, "<EOH>");
    writeHelp(file);

    showHelpPage(91);   // no keys are scripted: a wait would throw

    EXPECT_EQ(snap.keysRead, 0);
    EXPECT_EQ(shownLine(screenNow(), 1, 8), "good bye");
    EXPECT_EQ(screenRow(21).find(Prompt), std::string::npos);
}

TEST_F(HelpTest, MissingHelpFileDrawsTheEmptyBoxOnly) {
    showHelpPage(20);
    EXPECT_EQ(snap.keysRead, 0);
    expectEmptyBox(screenNow());
    // Column 3, row 4 is the top left corner of the box.
    EXPECT_EQ(attr(3, 4), 0x4F);
}

TEST_F(HelpTest, PageNotInTheFileShowsNothingAndDoesNotWait) {
    // Page 10 is in neither the index nor the records. The search meets the <EOP> of page 5 on its
    // way and must not stop for a key there.
    std::string file = helpIndex({{5, 0}});
    file += helpRecord(5, "page five");
    file += helpRecord(5, "<EOP>");
    file += helpRecord(-1, "<EOH>");
    writeHelp(file);
    showHelpPage(10);
    EXPECT_EQ(snap.keysRead, 0);
    expectEmptyBox(screenNow());
}

// A help file of one page 95 holding one line.
std::string oneLineHelp(const std::string& line) {
    return helpIndex({{95, 0}}) + helpRecord(95, line) + helpRecord(-1, "<EOH>");
}

// A sysop who installed the program gets help in any BBS directory; a
// MORVANTI.HLP in the current directory still wins.
TEST_F(HelpTest, InstalledHelpServesWhenTheCurrentDirectoryHasNone) {
    struct Case {
        const char* name;
        bool inCurrentDirectory;
        bool installed;
        const char* shown;
    };
    const Case cases[] = {
        {"installed only", false, true, "installed page"},
        {"both", true, true, "local page"},
        {"current directory only", true, false, "local page"},
        {"neither", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files of the previous case are removed first, so that each case starts with only
        // what it writes itself.
        std::filesystem::remove(dir_ + "/MORVANTI.HLP");
        std::filesystem::remove(installed_ + "/MORVANTI.HLP");
        if (c.inCurrentDirectory) writeHelp(oneLineHelp("local page"));
        if (c.installed) writeInstalledHelp(oneLineHelp("installed page"));
        // Clears the page shown by the previous case, which could otherwise pass for this one's.
        // The window is then set again for the next call.
        resetConsole();
        setWindow(2, 3, 79, 23);

        showHelpPage(95);

        // The blanks added to 16 columns also make the "neither" case meaningful: it expects the
        // whole stretch to be empty.
        EXPECT_EQ(shownLine(screenNow(), 1, 16), padded(c.shown, 16));
    }
}

// Without a directory set by a test, the installed help is looked for in
// share/morvanti beside the bin/ directory of the running program (here the
// build directory stands in for bin/).
TEST_F(HelpTest, InstalledHelpLiesBesideTheProgramsBinDirectory) {
    setInstalledHelpDirectory("");
    // Resolves the link to the real path of the running test program. The first parent_path below
    // drops the file name and the second its directory, so /x/build/prog leads to
    // /x/share/morvanti.
    std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(installedHelpDirectory(), (program.parent_path().parent_path() / "share" / "morvanti").string());
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. An empty string in lines demands a blank row, which shows that nothing follows the
// expected text.
struct BadFileCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;   // expected lines 1.. of the box (first 72 columns)
    int waits;
};

std::vector<BadFileCase> badFiles() {
    std::string noZero(73, 'x');
    std::string noZeroRecord;
    putLe(noZeroRecord, 95, 4);
    // The 72 letters and the "b" fill all 73 bytes without a zero. The "b" must not appear, as a
    // line shows at most 72 characters.
    noZeroRecord += std::string(72, 'a') + "b";

    std::string longScreen = helpIndex({{95, 0}});
    for (int n = 1; n <= 25; ++n) longScreen += helpRecord(95, lineText(n));
    std::vector<std::string> first17;
    for (int n = 1; n <= 17; ++n) first17.push_back(lineText(n));

    // A record cut to 40 of its 77 bytes is not shown at all. A first record of -5 would lie
    // before the file, so the page is found by reading on; 32767 gives offset 64 + 32767 * 77 =
    // 2523123, past the end, and shows nothing. In the last case the <EOP> of page 20 causes no
    // wait for page 95, but the <EOH> of page 20 does end the reading, so "never" stays hidden.
    return {
        {"TruncatedRecord",
         helpIndex({{95, 0}}) + helpRecord(95, "whole") + helpRecord(95, "cut short").substr(0, 40),
         {"whole", ""}, 0},
        {"LineWithoutZeroIsCutAt72", helpIndex({{95, 0}}) + noZeroRecord + helpRecord(95, "next"),
         {std::string(72, 'a'), "next"}, 0},
        {"NegativeFirstRecord", helpIndex({{95, -5}}) + helpRecord(1, "other") + helpRecord(95, "found"),
         {"found", ""}, 0},
        {"FirstRecordPastTheEnd", helpIndex({{95, 32767}}) + helpRecord(95, "never"), {"", ""}, 0},
        {"ShorterThanTheIndex", helpIndex({{95, 0}}).substr(0, 10), {""}, 0},
        {"EmptyFile", "", {""}, 0},
        {"ScreenOfMoreThan17Lines", longScreen, first17, 0},
        {"ControlBytesShowAsBlanks", helpIndex({{95, 0}}) + helpRecord(95, "a\nb\rc\bd\ae") + helpRecord(95, "z"),
         {"a b c d e", "z"}, 0},
        {"MarkerOfAnotherPageIsNoEnd",
         helpIndex({}) + helpRecord(20, "<EOP>") + helpRecord(95, "shown") + helpRecord(20, "<EOH>") +
             helpRecord(95, "never"),
         {"shown", ""}, 0},
    };
}

class BadHelpFileTest : public HelpTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadHelpFileTest, NeverLeavesTheBox) {
    const BadFileCase& c = GetParam();
    writeHelp(c.bytes);
    // Rows below the box must stay as they were.
    setWindow(1, 1, 80, 25);
    // Row 23 is directly below the bottom border on row 22, so one line feed too many in the
    // viewer would hit it. The full window is needed to address it by its screen row.
    gotoXY(1, 23);
    writeText("row 23 stays");
    setWindow(2, 3, 79, 23);

    showHelpPage(95);

    auto screen = screenNow();
    EXPECT_EQ(snap.keysRead, c.waits);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        std::string expected = c.lines[i];
        expected.resize(72, ' ');
        EXPECT_EQ(shownLine(screen, static_cast<int>(i) + 1, 72), expected) << "line " << i + 1;
    }
    EXPECT_EQ(screen[21].substr(2, 76), BoxBottom);
    EXPECT_EQ(screen[22].substr(0, 12), "row 23 stays");
    for (int r = 5; r <= 21; ++r) {
        // The sides are checked alone because the rows between them may hold text. Offsets 2 and
        // 77 are screen columns 3 and 78.
        EXPECT_EQ(screen[r - 1][2], '\xBA') << "row " << r;
        EXPECT_EQ(screen[r - 1][77], '\xBA') << "row " << r;
    }
}

// The generator names each test after its case, so a failure tells which file caused it.
INSTANTIATE_TEST_SUITE_P(BadFiles, BadHelpFileTest, ::testing::ValuesIn(badFiles()),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

// The exit screen over a page 91 with blanks where the names go.
class ExitScreenTest : public HelpTest {
protected:
    // Builds a CONFIG.DAT in the test's directory and copies its bytes into the global bbsInfo,
    // where the exit screen finds the names. The fixed numbers make the address 2:280/1, followed
    // by the point.
    void setBbs(int point, std::string_view sysop = "Joe Sysop", std::string_view bbs = "The Morvan BBS") {
        ASSERT_TRUE(writeConfigDat(dir_ + "/CONFIG.DAT", sysop, bbs, 2, 280, 1, point, '[', ']'));
        std::string image = readHostFile(dir_ + "/CONFIG.DAT");
        // Checked before the copy, which would run past the end of the image if the file were
        // larger.
        ASSERT_EQ(image.size(), sizeof bbsInfo.image);
        std::copy(image.begin(), image.end(), bbsInfo.image);
    }
    void TearDown() override {
        // bbsInfo is shared by all tests in the program, so the names are wiped before the next
        // one runs.
        std::fill(std::begin(bbsInfo.image), std::end(bbsInfo.image), 0);
        HelpTest::TearDown();
    }
};

TEST_F(ExitScreenTest, WritesNameAddressAndBbsIntoPage91) {
    // Line n of the page lands on screen row n + 3. The blank fifth line is row 8, where the
    // sysop's name goes, and "Sysop:" is row 9, where the BBS name is added behind it.
    std::string file = helpIndex({{91, 0}});
    for (const char* line : {"", "Thank you", "", "", "", "Sysop:", "", "The end"})
        file += helpRecord(91, line);
    writeHelp(file);

    struct Case {
        int point;
        const char* address;
    };
    // Only a point above 0 is written: 5 gives "2:280/1.5", while 0 and -3 both leave the address
    // without a point.
    for (Case c : {Case{0, "2:280/1"}, Case{5, "2:280/1.5"}, Case{-3, "2:280/1"}}) {
        SCOPED_TRACE(c.point);
        resetConsole();
        setBbs(c.point);
        showExitScreen();

        // Box at screen column 3, rows 3 to 21; the page's lines from column 5, row 4.
        EXPECT_EQ(row(1), std::string(80, ' '));
        // BoxTop holds CP437 bytes and is compared with screenRow(), while the rows written here
        // with a UTF-8 "║" are compared with row().
        EXPECT_EQ(screenRow(3), "  " + BoxTop + "  ");
        EXPECT_EQ(row(5), "  ║" + padded(" Thank you", 74) + "║  ");
        EXPECT_EQ(row(8), "  ║" + padded(std::string(6, ' ') + "Joe Sysop (" + c.address + ")", 74) + "║  ");
        // " Sysop:" takes 7 cells and 9 blanks follow, so the BBS name starts 16 cells into the
        // box, at screen column 20.
        EXPECT_EQ(row(9), "  ║" + padded(" Sysop:" + std::string(9, ' ') + "The Morvan BBS", 74) + "║  ");
        EXPECT_EQ(row(11), "  ║" + padded(" The end", 74) + "║  ");
        EXPECT_EQ(row(22), std::string(80, ' '));
        EXPECT_EQ(attr(10, 8), 0x4F);
        EXPECT_EQ(attr(20, 9), 0x4F);
        EXPECT_EQ(attr(1, 1), 0x07);
        EXPECT_EQ(attr(1, 22), 0x07);

        // Left for the program's end: whole screen, 7 on 0, cursor at column 1, row 22.
        EXPECT_EQ(console.left, 1);
        EXPECT_EQ(console.top, 1);
        EXPECT_EQ(console.right, 80);
        EXPECT_EQ(console.bottom, 25);
        EXPECT_EQ(whereX(), 1);
        EXPECT_EQ(whereY(), 22);
        EXPECT_EQ(console.foreground, 7);
        EXPECT_EQ(console.background, 0);
    }
    // Counted over all three passes: the exit screen waits for no key.
    EXPECT_EQ(snap.keysRead, 0);
}

// The names keep the same rows and columns as over a page, so their places do not depend on the
// help text.
TEST_F(ExitScreenTest, WithoutHelpFileTheNamesStandInTheEmptyBox) {
    setBbs(0);
    showExitScreen();
    EXPECT_EQ(row(8), "  ║" + padded(std::string(6, ' ') + "Joe Sysop (2:280/1)", 74) + "║  ");
    EXPECT_EQ(row(9), "  ║" + padded(std::string(16, ' ') + "The Morvan BBS", 74) + "║  ");
    EXPECT_EQ(snap.keysRead, 0);
}

TEST_F(ExitScreenTest, NamesThatFillTheirFieldsStayInsideTheBox) {
    // A BBS name of the whole CONFIG.DAT field, a sysop name with a line feed.
    std::string bbs(182, 'B');
    setBbs(32767, "Joe\nSysop" + std::string(26, 'S'), bbs);
    showExitScreen();
    std::string address = " (2:280/1.32767)";
    // The line feed shows as a blank. With 6 blanks, 35 characters of name and 16 of address, the
    // row uses 57 of its 74 cells and nothing is cut.
    EXPECT_EQ(row(8), "  ║" + padded(std::string(6, ' ') + "Joe Sysop" + std::string(26, 'S') + address, 74) + "║  ");
    // The name starts 16 cells in, so 74 - 16 = 58 of its 182 characters fit.
    EXPECT_EQ(row(9), "  ║" + std::string(16, ' ') + std::string(58, 'B') + "║  ");
    // The part of the BBS name that was cut must not wrap onto the next row.
    EXPECT_EQ(row(10), "  ║" + std::string(74, ' ') + "║  ");
}

}  // namespace
