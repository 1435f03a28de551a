// The BestDownload bulletin: counts, ranking and both bulletin files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/counter.h"
#include "batch/bulletin.h"
#include "batch/run.h"
#include "console/cp437.h"
#include "tests/support/batchfixture.h"

namespace {

// Checks how download counts are read from file descriptions, ranked into a table of 25 places and
// written out as a plain and an ANSI bulletin. Some tests lay out areas and lists, start a whole
// batch run and compare the resulting files byte for byte; others call the reading and ranking
// functions directly. Both kinds depend on the counter characters of the loaded BBS configuration,
// which the fixture sets to square brackets before each test and which several tests replace
// midway. Tests that rank directly must clear the table first.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class BulletinTest : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        useBbs("My BBS", '[', ']');
    }

    // Writes the name and counter characters to CONFIG.DAT and loads them back, so the functions
    // under test see them without being passed them. It may be called repeatedly within a test;
    // the last call counts. A failed ASSERT here leaves this helper, not the test that called it.
    void useBbs(const char* name, char open, char close) {
        ASSERT_TRUE(writeConfigDat(tempDir + "/LORA/CONFIG.DAT", "Sysop Name", name, 2, 280, 1, 0, open, close));
        ASSERT_TRUE(loadBbsSystemInfo());
    }

    // Ranks the (name, description) entries of the area numbered `number` into
    // `ranking`, as a batch run hands them over.
    void rankEntries(int number, const std::vector<std::pair<const char*, const char*>>& entries) {
        // The braces zero all the other fields; the ranking is given nothing but the area number
        // to work with.
        AreaRecord area{};
        area.areaNumber = static_cast<int16_t>(number);
        startAreaRanking(ranking, area);
        for (const auto& [name, description] : entries) rankEntryDownloads(ranking, name, description);
    }

    // Successive rankEntries calls add to this table and do not empty it, so a test can imitate a
    // walk over several areas. clearDownloadRanking has to come before the first of them.
    DownloadRanking ranking;
};

// The plain bulletin of the reference example, line for line.
TEST_F(BulletinTest, PlainBulletinOfTheReferenceExample) {
    // The areas are numbered 1, 3 and 12 but stand at positions 1, 2 and 3. writeList takes the
    // position, while the bulletin shows the number, so the list written as 3 appears under area
    // 12.
    setAreas({
        {"Tools", 1, "C:\\TOOLS\\", "", 0, 0, false},
        {"Utilities", 3, "C:\\UTILS\\", "", 0, 0, false},
        {"Games", 12, "C:\\GAMES\\", "", 0, 0, false},
    });
    writeList(1, crlf("TOOLS.ZIP    [456] Handy tools\nNOCOUNT.ZIP  Never downloaded\n"));
    // SPACED.ZIP is missing from the expected table: its counter stands two columns further right
    // than the others, so the description starts with a blank and has no count.
    writeList(2, crlf("UTILS.ZIP    [1234] Utilities\nSPACED.ZIP     [99] a space before the counter\n"));
    writeList(3, crlf("GAME.ZIP     [ 78] A game\n"));
    run("BestDownload");

    // Place 1 has a box of its own with an area field one column wider than in the paired cells
    // below. Counts are padded to three characters, and a fourth digit uses up one of the two
    // blanks before the bracket.
    std::vector<std::string> lines = {
        "\f",
        "                     The 25 most popular files of My BBS",
        "                  ╔═══════════════════════════════════════╗",
        "                  ║  1. UTILS.ZIP    [1234]  area#     3  ║",
        "╔═════════════════╩════════════════════╦══════════════════╩═══════════════════╗",
        "║  2. TOOLS.ZIP     [456]  area#    1  ║  3. GAME.ZIP      [ 78]  area#   12  ║",
    };
    // Places 2 and 3 are already in the lines above, so the pairs 4 and 5 up to 24 and 25 give
    // eleven rows. Places nobody took are still printed, with no name, count 0 and area 0.
    for (int place = 4; place <= 24; place += 2) {
        // A row is 79 columns wide but 85 bytes long here, because each of its three border
        // characters takes three bytes in UTF-8 until cp437 converts it.
        char row[160];
        std::snprintf(row, sizeof row, "║ %2d.               [  0]  area#    0  ║ %2d.               [  0]  area#    0  ║",
                      place, place + 1);
        lines.push_back(row);
    }
    lines.push_back("╚══════════════════════════════════════╩══════════════════════════════════════╝");
    lines.push_back("                Bulletin created by Morvanticelle version 0.30");
    std::string expected;
    for (const std::string& line : lines)
        expected += cp437(line) + "\r\n";
    // The two closing bytes follow the last line break and have none of their own.
    expected += "\x01\x01";

    EXPECT_EQ(file("TOP25D.ASC"), expected);
}

TEST_F(BulletinTest, AnsiBulletin) {
    setAreas({{"Utilities", 3, "C:\\UTILS\\", "", 0, 0, false}});
    writeList(1, crlf("UTILS.ZIP    [1234] Utilities\nTOOLS.ZIP    [5]\n"));
    run("BestDownload");

    const std::string esc = "\x1b";
    // Builds one half of a paired row, up to and including its right border. Each colour sequence
    // begins with 0, which resets the attributes before setting new ones. The last one stays in
    // force after the border, so the next border or row can be written without a colour of its
    // own.
    auto cell = [&](const char* place, const char* name, const char* gap, const char* count, const char* area) {
        return " " + esc + "[0;1;35m" + place + esc + "[0;1;32m" + name + gap + esc + "[0;34m[" + esc + "[0;1;33m" +
               count + esc + "[0;34m]  area#" + esc + "[0;1;36m" + area + "  " + esc + "[0;1;34m" + cp437("║");
    };
    std::string expected = "\f" + esc + "[255D\r\n" + esc + "[0;1;36m" + std::string(21, ' ') +
                           "The 25 most popular files of My BBS\r\n";
    // Cursor movements replace the leading blanks of the plain bulletin: 18 columns right for the
    // box and 16 for the footer. The title keeps real blanks.
    expected += esc + "[18C" + esc + "[0;1;34m" + cp437("╔") + repeated(cp437("═"), 39) + cp437("╗") + "\r\n";
    expected += esc + "[18C" + cp437("║  ") + esc + "[0;1;35m1. " + esc + "[0;1;32mUTILS.ZIP   " + " " + esc +
                "[0;34m[" + esc + "[0;1;33m1234" + esc + "[0;34m]  area# " + esc + "[0;1;36m    3  " + esc +
                "[0;1;34m" + cp437("║") + "\r\n";
    expected += cp437("╔═════════════════╩════════════════════╦══════════════════╩═══════════════════╗") + "\r\n";
    expected += cp437("║") + cell(" 2. ", "TOOLS.ZIP   ", "  ", "  5", "    3") +
                cell(" 3. ", "            ", "  ", "  0", "    0") + "\r\n";
    for (int place = 4; place <= 24; place += 2) {
        char left[8], right[8];
        std::snprintf(left, sizeof left, "%2d. ", place);
        std::snprintf(right, sizeof right, "%2d. ", place + 1);
        expected += cp437("║") + cell(left, "            ", "  ", "  0", "    0") +
                    cell(right, "            ", "  ", "  0", "    0") + "\r\n";
    }
    expected += cp437("╚══════════════════════════════════════╩══════════════════════════════════════╝") + "\r\n";
    expected += esc + "[16C" + esc + "[0;1;33mBulletin created by Morvanticelle version 0.30\r\n";
    // Unlike in the plain file, something follows the two closing bytes: a reset, so that the last
    // colour does not carry over to whatever is shown next.
    expected += esc + "[0;1;30m" + esc + "[D\x01\x01" + esc + "[0m";

    EXPECT_EQ(file("TOP25D.ANS"), expected);
}

TEST_F(BulletinTest, ReadingTheCount) {
    struct Case {
        const char* description;
        bool counted;
        uint32_t count;
    };
    // The opening character must come first in the description; after it, even missing digits
    // count as a reading of 0. A sign is accepted, and a negative number wraps around in 32 bits:
    // -5 becomes 4294967296 - 5 = 4294967291.
    for (const Case& c : std::vector<Case>{
             {"[17] text", true, 17},
             {"[ 17] text", true, 17},
             {"[   17]", true, 17},
             {" [17] text", false, 0},
             {"[12345] five digits", true, 12345},
             {"[12 no closing character", true, 12},
             {"[+7]", true, 7},
             {"[-5] negative", true, 4294967291u},
             {"[abc] no digits", true, 0},
             {"[]", true, 0},
             {"[", true, 0},
             {"[4]2", true, 4},
             {"", false, 0},
             {"17 downloads", false, 0},
         }) {
        // No case expects 99, so a reading that reports success without storing a count is
        // noticed. After a reported failure the variable's value is left open.
        uint32_t count = 99;
        EXPECT_EQ(readDownloadCount(c.description, count), c.counted) << c.description;
        if (c.counted) {
            EXPECT_EQ(count, c.count) << c.description;
        }
    }
}

// A closing character that is a digit or a sign still ends the count there,
// in a description read alone and in an area's list that is ranked.
TEST_F(BulletinTest, AClosingDigitOrSignEndsTheCount) {
    struct Case {
        char close;
        const char* description;
        uint32_t count;
    };
    setAreas({{"Tools", 1, "C:\\TOOLS\\", "", 0, 0, false}});
    AreaRecord area{};
    ASSERT_TRUE(readAreaRecord(1, area));
    // The closing character is tested before a character is taken as digit or sign: with '1'
    // closing, "<217" stops after the 2, and with '-' closing, "<-5-" ends at once and gives 0. A
    // blank is the exception at the start: in "< 4 8" the first one is skipped and the second one
    // closes.
    for (const Case& c : std::vector<Case>{
             {'1', "<2 17", 2}, {'1', "<217", 2}, {'7', "<12345", 12345}, {'-', "<-5-", 0}, {'+', "<+5", 0},
             {'+', "<-5+", 4294967291u}, {'>', "<9>9", 9}, {' ', "< 4 8", 4}}) {
        useBbs("My BBS", '<', c.close);
        uint32_t count = 99;
        EXPECT_TRUE(readDownloadCount(c.description, count)) << c.description;
        EXPECT_EQ(count, c.count) << c.close << " " << c.description;
        writeList(1, crlf(std::string("TOOL.ZIP     ") + c.description + "\n"));
        BatchRun run;
        // Without a cleared table for each round, a higher count from an earlier round would keep
        // the first place.
        clearDownloadRanking(run.downloads);
        // The result is 1 even in the rounds whose count is 0, although such an entry takes no
        // place; it is not the number of places filled.
        EXPECT_EQ(rankAreaEntries(run, area), 1);
        EXPECT_EQ(run.downloads.places[0].downloads, c.count) << c.close << " " << c.description;
    }
}

// A BBS without counter characters keeps no counts: nothing is read, not even
// from an empty description.
TEST_F(BulletinTest, NoCounterCharactersCountNothing) {
    useBbs("My BBS", '\0', '\0');
    uint32_t count = 0;
    // The first character of an empty string is its terminating zero, which equals the unset
    // opening character. A bare comparison would take it for a counter and read on past the end.
    EXPECT_FALSE(readDownloadCount("", count));
    EXPECT_FALSE(readDownloadCount("[5]", count));
}

// The counter that I and P keep at the start of a description is one that
// BestDownload reads a count from, and only a closed one: a text whose
// counter's end cannot be told is taken for one without a counter.
TEST_F(BulletinTest, CounterThatCommandsKeepInFront) {
    struct Case {
        char open, close;
        const char* description;
        std::size_t length;   // of the counter; 0: none
        const char* after;    // what follows it and its one blank
    };
    // The length includes both counter characters, so "[ -5 ]" gives 6. At most one blank after it
    // is dropped: "[12]old" leaves "old", while two blanks leave one in front of the text.
    for (const Case& c : std::vector<Case>{
             {'[', ']', "[ 12] old text", 5, "old text"},
             {'[', ']', "[12]old", 4, "old"},
             {'[', ']', "[  3]", 5, ""},
             {'[', ']', "[ -5 ]  two blanks", 6, " two blanks"},
             {'[', ']', "[]", 2, ""},
             {'[', ']', "[12 no closing character", 0, "[12 no closing character"},
             {'[', ']', "[Beta] a word, no count", 0, "[Beta] a word, no count"},
             {'[', ']', "[12x] other text before the closing one", 0, "[12x] other text before the closing one"},
             {'[', ']', " [12] a blank first", 0, " [12] a blank first"},
             {'[', ']', "", 0, ""},
             {'<', '1', "<217 closing digit", 3, "7 closing digit"},
             {'<', ' ', "< 4 8", 4, "8"},
             {'[', '\0', "[12] no closing character configured", 0, "[12] no closing character configured"},
             {'\0', '\0', "[12] no counter characters", 0, "[12] no counter characters"},
             {'\0', '\0', "", 0, ""},
         }) {
        useBbs("My BBS", c.open, c.close);
        SCOPED_TRACE(c.description);
        EXPECT_EQ(downloadCounterLength(c.description), c.length);
        EXPECT_EQ(textAfterDownloadCounter(c.description), c.after);
        std::string kept = keepDownloadCounter(c.description, "New");
        // A kept counter is joined to the new text by one blank, so "[12]old" becomes "[12] New".
        // Without a counter the old description is replaced entirely.
        EXPECT_EQ(kept, c.length == 0 ? std::string("New") : std::string(c.description, c.length) + " New");
        uint32_t count = 0;
        if (c.length > 0) {   // what is kept in front still gives BestDownload its count
            uint32_t before = 0;
            ASSERT_TRUE(readDownloadCount(c.description, before));
            EXPECT_TRUE(readDownloadCount(kept.c_str(), count));
            EXPECT_EQ(count, before);
        }
        // Opening a counter is a weaker condition than having one to keep: "[Beta]" opens one and
        // reads as 0, yet its counter length is 0. For an empty description the character passed
        // is the terminating zero.
        EXPECT_EQ(opensDownloadCounter(c.description[0]), readDownloadCount(c.description, count));
    }
}

TEST_F(BulletinTest, TiesKeepTheOrderOfTheWalk) {
    clearDownloadRanking(ranking);
    // An entry without a file name is ranked like the others, so the comment line with 20 takes
    // the first place under an empty name.
    rankEntries(4, {{"FIRST.ZIP", "[10]"}, {"SECOND.ZIP", "[10]"}, {"", "[20] a comment line"}, {"ZERO.ZIP", "[0]"}});
    // THIRD.ZIP goes behind the two earlier entries with 10, while BIG.ZIP with 11 moves ahead of
    // all three.
    rankEntries(9, {{"THIRD.ZIP", "[10]"}, {"BIG.ZIP", "[11]"}});

    const char* names[] = {"", "BIG.ZIP", "FIRST.ZIP", "SECOND.ZIP", "THIRD.ZIP"};
    const uint32_t counts[] = {20, 11, 10, 10, 10};
    const int32_t areas[] = {4, 9, 4, 4, 9};
    for (int place = 0; place < 5; ++place) {
        EXPECT_EQ(ranking.places[place].fileName, names[place]) << place;
        EXPECT_EQ(ranking.places[place].downloads, counts[place]) << place;
        EXPECT_EQ(ranking.places[place].area, areas[place]) << place;
    }
    EXPECT_EQ(ranking.places[5].downloads, 0u);   // a count of 0 never enters
    EXPECT_EQ(ranking.places[5].fileName, "");
}

TEST_F(BulletinTest, FullTableTakesOnlyHigherCounts) {
    clearDownloadRanking(ranking);
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i)
        names.push_back("F" + std::to_string(i) + ".ZIP");
    for (int i = 0; i < 25; ++i) {
        rankEntries(1, {{names[static_cast<size_t>(i)].c_str(), "[10]"}});
    }
    // The table is full of tens, so EQUAL.ZIP finds no lower count to displace. HIGHER.ZIP goes to
    // the front and shifts the rest down one place, which moves F23.ZIP from index 23 to 24 and
    // pushes F24.ZIP out.
    rankEntries(2, {{"EQUAL.ZIP", "[10]"}, {"HIGHER.ZIP", "[11]"}});
    EXPECT_EQ(ranking.places[0].fileName, "HIGHER.ZIP");
    EXPECT_EQ(ranking.places[24].fileName, "F23.ZIP");   // F24 dropped out
    for (const TopDownloadEntry& entry : ranking.places)
        EXPECT_NE(entry.fileName, "EQUAL.ZIP");
}

TEST_F(BulletinTest, WideAndNegativeCountsInTheirCells) {
    setAreas({{"Uploads", 5, "C:\\UP\\", "", 0, 0, false}});
    writeList(1, crlf("ONE.ZIP      [1]\nFIVE.ZIP     [12345]\nNEG.ZIP      [-5]\nFOUR.ZIP     [1234]\n"));
    run("BestDownload");
    std::string plain = file("TOP25D.ASC");
    // -5 is compared unsigned and so goes first; it is shown with its sign.
    EXPECT_NE(plain.find(cp437("║  1. NEG.ZIP      [ -5]  area#     5  ║")), std::string::npos);
    // Five digits are not cut off: the cell grows by one column and pushes the right-hand one
    // along.
    EXPECT_NE(plain.find(cp437("║  2. FIVE.ZIP     [12345]  area#    5  ║  3. FOUR.ZIP     [1234]  area#    5  ║")),
              std::string::npos);
    EXPECT_NE(plain.find(cp437("║  4. ONE.ZIP       [  1]  area#    5  ║")), std::string::npos);
}

TEST_F(BulletinTest, TitleIsCentredOnTheBbsName) {
    struct Case {
        const char* name;
        size_t spaces;
    };
    // The blanks are half of what the title leaves of 77 columns, rounded down and not below 0.
    // The words before the name take 29, so 21 characters give (77 - 50) / 2 = 13, and an empty
    // name gives 24.
    for (const Case& c : std::vector<Case>{{"Twenty characters...", 14},
                                           {"Twenty-one characters", 13},
                                           {"", 24},
                                           {"A name long enough to need no centring at all, none", 0}}) {
        useBbs(c.name, '[', ']');
        run("BestDownload");
        std::string expected = "\f\r\n" + std::string(c.spaces, ' ') + "The 25 most popular files of " + c.name + "\r\n";
        EXPECT_EQ(file("TOP25D.ASC").substr(0, expected.size()), expected) << c.name;
    }
}

TEST_F(BulletinTest, OutFileNamesTheBulletins) {
    // Command and option are recognised in any mix of case. The given name replaces the default
    // for both files, and each gets its own extension.
    run("bestdownload outfile:X");
    EXPECT_TRUE(std::filesystem::exists(tempDir + "/X.ANS"));
    EXPECT_TRUE(std::filesystem::exists(tempDir + "/X.ASC"));
    EXPECT_FALSE(std::filesystem::exists(tempDir + "/TOP25D.ASC"));

    // Drive C: is mapped to the test's directory, so a full DOS path ends up below it.
    run("BestDownload OutFile:C:\\LORA\\BEST");
    EXPECT_TRUE(std::filesystem::exists(tempDir + "/LORA/BEST.ASC"));
}

TEST_F(BulletinTest, FailedRunLeavesEarlierBulletinsAlone) {
    writeHostFile(tempDir + "/TOP25D.ASC", "earlier");
    // The conflicting options end the run before a bulletin is opened for writing, so the old file
    // is not even emptied.
    EXPECT_EQ(run("BestDownload NoCD CD").console,
              EnteringBatchMode + "\aGeneral failure! You can't use the options 'CD' and 'NoCD' together.\n");
    EXPECT_EQ(file("TOP25D.ASC"), "earlier");
}

// Every run starts from an empty table.
TEST_F(BulletinTest, SecondRunStartsAfresh) {
    setAreas({{"Uploads", 5, "C:\\UP\\", "", 0, 0, false}});
    writeList(1, crlf("ONE.ZIP      [7]\n"));
    run("BestDownload");
    run("BestDownload");
    // Had the table survived the first run, the second would have ranked ONE.ZIP again and put it
    // in the second place as well.
    EXPECT_EQ(lastRun.downloads.places[0].fileName, "ONE.ZIP");
    EXPECT_EQ(lastRun.downloads.places[1].fileName, "");
}

}  // namespace
