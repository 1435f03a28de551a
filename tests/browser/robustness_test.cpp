// Hostile input for every reader of an outside file: seeded random bytes and
// hand-made worst cases. Under the sanitizers nothing may crash or write past
// a buffer, fixed fields stay terminated inside themselves, and the sysop's
// FILES.BBS is either saved faithfully or left byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/selector.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "os/textreader.h"
#include "console/scripted.h"
#include "os/paths.h"
#include "tests/support/batchfixture.h"
#include "tests/support/typedkeys.h"
#include "tools/bbsbuilder.h"
#include "ui/exitscreen.h"
#include "ui/frame.h"
#include "ui/help.h"
#include "ui/helpformat.h"

namespace {

using namespace typed;

// The bound must be at least 1, because a distribution from 0 to -1 is undefined; callers that may
// pass a size of zero add 1 first, as in below(rng, width + 1). The engine's sequence is fixed by
// the standard but the distribution's mapping is not, so a seed repeats its input only with the
// same standard library.
int below(std::mt19937& rng, int bound) {   // 0 .. bound - 1
    return std::uniform_int_distribution<int>(0, bound - 1)(rng);
}

// Random bytes, drawn often from the bytes the readers act on. Ctrl-Z, which
// ends a text file, and the zero byte, which makes a list too hostile to be
// saved, come only when asked for.
std::string hostileBytes(std::mt19937& rng, size_t length, bool withCtrlZ, bool withZeros = true) {
    // Space and line feed stand here twice, so each is drawn 2 times in 10 and the others once in
    // 10.
    static const char meaningful[] = {' ', ' ', '>', '\r', '\n', '\n', '\0', '\xA7', '\x16', '\x10'};
    std::string out;
    out.reserve(length);
    while (out.size() < length) {
        // Out of 2000 draws, 0 is the Ctrl-Z (when asked for), below 900 gives a byte from the
        // table (about 45%), below 1600 one of 13 name characters (35%), and the last 400 any byte
        // at all (20%). Without withCtrlZ a pick of 0 falls through to the table.
        int pick = below(rng, 2000);
        char c;
        if (pick == 0 && withCtrlZ) c = '\x1A';
        else if (pick < 900) c = meaningful[below(rng, sizeof meaningful)];
        else if (pick < 1600) c = "ABCZ.abz09-_\\"[below(rng, 13)];
        else c = static_cast<char>(below(rng, 256));
        // The any-byte branch can also come up with 0x1A or zero, so both are filtered after the
        // choice. Only the deliberate pick of 0 lets a Ctrl-Z through; otherwise a list could end
        // early in a run that counts on its being read whole.
        if (c == '\x1A' && !(pick == 0 && withCtrlZ)) c = 'x';
        if (c == '\0' && !withZeros) c = '>';
        out += c;
    }
    return out;
}

// A list made line by line from the kinds of FILES.BBS lines, each with a
// hostile tail.
std::string hostileListLines(std::mt19937& rng, bool withZeros) {
    static const char* const starts[] = {"A.ZIP ", "a.zip", "GAME.ZIP     ", " ", " >", "  >", ">", "",
                                         "LONGERNAME12345.TAR.GZ  ", "..\\..\\LORA\\SYSFILE.DAT ", "\xA7",
                                         "\x16\x01", "FILES.BBS ", "A.ZIP\t"};
    std::string out;
    int lines = below(rng, 60);
    for (int n = 0; n < lines; ++n) {
        out += starts[below(rng, sizeof starts / sizeof starts[0])];
        // One line in eight gets a tail of up to 1699 bytes, enough to pass the 1535 characters a
        // description can hold; the others stay below 60, so that many lists remain undamaged and
        // reach the save path.
        size_t length = static_cast<size_t>(below(rng, 8) == 0 ? below(rng, 1700) : below(rng, 60));
        std::string tail = hostileBytes(rng, length, false, withZeros);
        // Line feeds go so that each start keeps its tail on one line. Carriage returns stay, so
        // stray ones turn up in the middle of lines.
        tail.erase(std::remove(tail.begin(), tail.end(), '\n'), tail.end());
        out += tail;
        // About a quarter of the lines end in a bare line feed, which mixes both kinds of line end
        // in one list.
        out += below(rng, 4) == 0 ? "\n" : "\r\n";
    }
    return out;
}

// ---------------------------------------------------------------- FILES.BBS

class ListRobustness : public BbsFixture {
protected:
    void SetUp() override {
        BbsFixture::SetUp();
        resetConsole();
        setConsoleBackend(&noKeys);
        addFile(1, "A.ZIP", 10);
        addFile(1, "GAME.ZIP", 20);
    }
    // The backend is taken out before the fixture object, and noKeys inside it, is destroyed; the
    // console would otherwise keep a pointer to a dead member.
    void TearDown() override {
        setConsoleBackend(nullptr);
        resetConsole();
        BbsFixture::TearDown();
    }
    // Writes whatever the file table holds at the moment to area 1, so a readFileList must come
    // first. Nothing here passes the entries along.
    bool save() {
        const AreaSpec& spec = areas.at(0);
        return writeFileList(spec.downloadPath.c_str(), spec.fileListPath.c_str(), spec.number);
    }
    std::string backupPath() { return host("C:\\LORA\\FILES\\UPLOAD\\") + "/FILES.BAK"; }

    // Reads `list` as the list of area 1 and checks that every slot stayed
    // inside its fields; the count of entries.
    int readChecked(const std::string& list) {
        writeList(1, list);
        // The table is global and stays filled after the return; expectNoDataLost and save work on
        // what this call left in it.
        int count = readFileList(1, 0);
        EXPECT_GE(count, 0);
        EXPECT_EQ(static_cast<size_t>(count), fileTable.entries.size());
        for (int slot = 0; slot < count; ++slot) {
            EXPECT_LE(slotDescription(slot).size(), static_cast<size_t>(DescriptionLimit)) << "slot " << slot;
            EXPECT_LE(slotRecord(slot).name.size(), TextLineBound) << "slot " << slot;
        }
        return count;
    }

    // A list marked truncated is refused and stays as it was, with no backup;
    // any other list is saved with the original as backup, and saving what
    // the saved list reads back as gives the same bytes again.
    void expectNoDataLost(const std::string& original) {
        // A backup left by an earlier seed or case would make the check for its absence fail, or
        // would be compared with the wrong original. Removing a file that does not exist is no
        // error.
        std::filesystem::remove(backupPath());
        // The damage mark belongs to the last list read, so the caller must have read `original`
        // just before.
        if (fileTable.damage != ListDamage::None) {
            EXPECT_FALSE(save());
            EXPECT_TRUE(sameText(readList(1), original));
            EXPECT_FALSE(std::filesystem::exists(backupPath()));
            return;
        }
        ++savedLists;
        // ASSERT leaves only this helper, not the test, which is why the callers look at
        // HasFatalFailure after each list.
        ASSERT_TRUE(save());
        EXPECT_TRUE(sameText(readHostFile(backupPath()), original));
        // The first save is not compared with the original, since saving may normalise a list, for
        // example by dropping empty lines at the end of a description. What must hold is that a
        // second round changes nothing more.
        const std::string firstSave = readList(1);
        readFileList(1);
        EXPECT_EQ(fileTable.damage, ListDamage::None);
        ASSERT_TRUE(save());
        EXPECT_TRUE(sameText(readList(1), firstSave));
    }

    // Bytes outside printable ASCII as \xNN.
    static std::string escaped(const std::string& text) {
        std::string out;
        // The loop variable is unsigned so that a byte such as 0xA7 prints as two digits; a
        // negative char would be widened to FFFFFFA7 and no longer fit the form.
        for (unsigned char c : text) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        return out;
    }

    // Equal texts, or the first line where they differ (lists are too long to print whole).
    static ::testing::AssertionResult sameText(const std::string& actual, const std::string& expected) {
        if (actual == expected) return ::testing::AssertionSuccess();
        size_t at = 0;
        while (at < std::min(actual.size(), expected.size()) && actual[at] == expected[at]) ++at;
        // Steps back from the difference to the start of its line and then to the start of the
        // line before. With expected "ab\ncd\nef" and a difference at byte 7, the line feed at 5
        // gives lineStart 6, and the one at 2 gives prevStart 3, so the message begins at "cd".
        size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        // The search starts at lineStart - 2 to skip the line feed that ends the previous line.
        // Below 2 there is no room for such a step, and the text is shown from its beginning.
        // prevStart never passes the difference, so it is a valid position in both texts.
        size_t prevStart = lineStart < 2 ? 0 : expected.rfind('\n', lineStart - 2);
        prevStart = prevStart == std::string::npos || lineStart < 2 ? 0 : prevStart + 1;
        return ::testing::AssertionFailure()
               << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte " << at
               << "; from the line before: \"" << escaped(actual.substr(prevStart, 120)) << "\" instead of \""
               << escaped(expected.substr(prevStart, 120)) << "\"";
    }

    ScriptedBackend noKeys;   // a save that fails waits for a key: that throws
    // The framework builds a new fixture for each test, so this counts the saves of one test only.
    int savedLists = 0;
};

// Odd seeds give loose bytes, even seeds give list-like lines. Zero bytes come in every fifth
// seed, and Ctrl-Z only in the odd seeds that are multiples of three. A failure names its seed,
// which is enough to rebuild the same list.
TEST_F(ListRobustness, RandomListsStayInsideTheTableAndAreSavedFaithfullyOrNotAtAll) {
    for (unsigned seed = 1; seed <= 240; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const bool withZeros = seed % 5 == 0;
        std::string list = seed % 2 ? hostileBytes(rng, static_cast<size_t>(below(rng, 6000)), seed % 3 == 0, withZeros)
                                    : hostileListLines(rng, withZeros);
        readChecked(list);
        expectNoDataLost(list);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(savedLists, 120);   // most lists are saved, not only refused
}

// One list with what reading it must give: the number of entries, whether it is marked as damaged,
// and the lengths of the name and description in slot 0. Comment lines take a slot too, with a
// name of length 0.
struct SizedList {
    const char* name;
    std::string list;
    int count;
    bool damaged;
    size_t firstNameLength;
    size_t firstDescriptionLength;
};

// A file entry whose description of `length` characters (at least 100) is
// made of a first line and continuation lines.
std::string continuedDescription(size_t length) {
    std::string out = "A.ZIP        " + std::string(100, 'f') + "\r\n";
    size_t made = 100;
    for (int n = 0; made < length; ++n) {
        // Each continuation line adds its text and one separator that joins it to the rest, hence
        // the - 1. For 1535 the first 100 characters are followed by 14 lines of 101, which makes
        // 1514, and a last line of 20 plus its separator makes 1535 exactly.
        size_t piece = std::min<size_t>(100, length - made - 1);
        out += " >" + std::string(piece, static_cast<char>('a' + n % 26)) + "\r\n";
        made += piece + 1;
    }
    return out;
}

// The first name is F0.ZIP, 6 characters, with a description of 1; the table of cases relies on
// both lengths.
std::string entries(int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += "F" + std::to_string(k) + ".ZIP x\r\n";
    return out;
}

TEST_F(ListRobustness, OversizedListsAtTheEdgesOfTheTable) {
    const std::string huge(100000, 'h');
    // A normal line behind the oversized one: a count of 2 shows that the reader skipped the rest
    // of the long line and found the next entry in its right place.
    const std::string next = "B.ZIP b\r\n";
    // An entry without a description shows the configured text instead, so the expected length is
    // taken from the settings and not written as a number.
    const size_t noDesc = std::strlen(settings.noDescText);
    // The pairs sit on either side of a limit. A description of 1535 is kept whole and undamaged,
    // while 1536 is cut to 1535 and marked. A name of 256 fits, while one of 100,000 is cut to
    // TextLineBound and marked. The number of entries alone is no damage: 2048, 3000 and even
    // 100,000 are all kept.
    const SizedList cases[] = {
        {"description of 1535 from continuation lines", continuedDescription(1535) + next, 2, false, 5, 1535},
        {"description of 1536 from continuation lines", continuedDescription(1536) + next, 2, true, 5, 1535},
        {"file line of 100,000 characters", "A.ZIP " + huge + "\r\n" + next, 2, true, 5, 1535},
        {"comment line of 100,000 characters", " " + huge + "\r\n" + next, 2, true, 0, 1535},
        {"continuation of 100,000 characters", "A.ZIP a\r\n >" + huge + "\r\n" + next, 2, true, 5, 1535},
        {"name of 100,000 characters", huge + "\r\n" + next, 2, true, TextLineBound, noDesc},
        {"line of 100,000 spaces", std::string(100000, ' ') + "\r\n" + next, 2, true, 0, 1535},
        {"line of 100,000 separators", "A.ZIP " + std::string(100000, '\xA7') + "\r\n", 1, true, 5, 1535},
        {"100,000 line ends", std::string(100000, '\n'), 100000, false, 0, 1},
        {"name of 256 characters", std::string(256, 'N') + " n\r\n", 1, false, 256, 1},
        {"2048 entries", entries(2048), 2048, false, 6, 1},
        {"3000 entries", entries(3000), 3000, false, 6, 1},
    };
    for (const SizedList& c : cases) {
        SCOPED_TRACE(c.name);
        int count = readChecked(c.list);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(fileTable.damage != ListDamage::None, c.damaged);
        EXPECT_EQ(slotRecord(0).name.size(), c.firstNameLength);
        EXPECT_EQ(slotDescription(0).size(), c.firstDescriptionLength);
        expectNoDataLost(c.list);
        if (HasFatalFailure()) return;
    }
}

// A comment's further line that begins with '>' keeps it through saves.
TEST_F(ListRobustness, ACommentPieceThatBeginsWithQuoteSurvivesTwoSaves) {
    // Two spellings of the same comment: a continuation line whose text itself begins with '>',
    // and a separator inside one line. In the first, the '>' after the space marks the
    // continuation and the second one is text, so both must read as "Header", separator, ">x".
    for (const std::string list : {" Header\r\n >>x\r\n", " Header\xA7>x\r\n"}) {
        int count = readChecked(list);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(slotDescription(0), "Header\xA7>x");
        ASSERT_TRUE(save());
        // If the save wrote the piece without a continuation mark of its own, this reading would
        // take the '>' of the text for the mark and lose it.
        EXPECT_EQ(readFileList(1, 0), 1);
        EXPECT_EQ(slotDescription(0), "Header\xA7>x");
        const std::string firstSave = readList(1);
        ASSERT_TRUE(save());
        EXPECT_EQ(readList(1), firstSave);
    }
}

// Empty continuation lines at the end of a description are dropped by the
// first save, and the saved list then stays as it is.
TEST_F(ListRobustness, EmptyContinuationLinesAtTheEndGoAtTheFirstSave) {
    // The two empty lines between a and b carry meaning and must stay; the two separators behind b
    // would only open empty pieces at the end, and these are what the first save drops.
    ASSERT_EQ(readChecked("A.ZIP        a\r\n >\r\n >\r\n >b\xA7\xA7\r\n"), 1);
    ASSERT_TRUE(save());
    EXPECT_EQ(readList(1), "A.ZIP        a\r\n >\r\n >\r\n >b\r\n");
    ASSERT_EQ(readFileList(1, 0), 1);
    ASSERT_TRUE(save());
    EXPECT_EQ(readList(1), "A.ZIP        a\r\n >\r\n >\r\n >b\r\n");
}

// The browser shows hostile lists page by page and never writes them when
// only moved around in.
TEST_F(ListRobustness, BrowsingHostileListsTouchesNothing) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(1000 + seed);
        // Zero bytes come only with seeds that are multiples of four, which are even and so always
        // use the list-like lines.
        std::string list = seed % 2 ? hostileBytes(rng, static_cast<size_t>(below(rng, 5000)), false, seed % 4 == 0)
                                    : hostileListLines(rng, seed % 4 == 0);
        // Every eighth seed puts 3000 ordinary entries in front, so that paging also runs through
        // a long table before it meets the hostile part.
        if (seed % 8 == 0) list = entries(3000) + list;
        writeList(1, list);
        settings.showAvatar = static_cast<int16_t>(seed % 3 == 0);
        ScriptedBackend keys({'x', PgDn, End, Up, PgUp, Down, Down, PgDn, Home, End, PgUp});
        setConsoleBackend(&keys);
        resetConsole();
        drawScreenFrame(true);
        // The script holds no key that leaves the browser, so running out of keys is the expected
        // end. A normal return would mean that some key closed it early.
        EXPECT_THROW(browseArea(1), ScriptExhausted);
        // keys lives only for this pass of the loop, so the backend is switched back before it
        // goes out of scope.
        setConsoleBackend(&noKeys);
        EXPECT_TRUE(sameText(readList(1), list));
        EXPECT_FALSE(std::filesystem::exists(backupPath()));
    }
}

// ---------------------------------------------------------------- SYSFILE.DAT

// Field offsets of a SYSFILE.DAT record.
constexpr int NameOffset = 0, NameWidth = 70, NumberOffset = 70, DownloadOffset = 112, DownloadWidth = 40,
              ListOffset = 152, ListWidth = 51, GroupOffset = 203, LevelOffset = 205, FlagsOffset = 533;

// Cuts the text or pads it with zeros to exactly `width`, so the record keeps its length and later
// offsets stay right. A 12-character path in a field of 40 is followed by 28 zeros, while a text
// of 40 or more fills the field and leaves no terminator.
void putField(std::string& record, int offset, int width, const std::string& text) {
    std::string field = text;
    field.resize(static_cast<size_t>(width), '\0');
    record.replace(static_cast<size_t>(offset), static_cast<size_t>(width), field);
}

// Draws from 1 to 255, so a text as long as its field has no zero anywhere, and a reader that
// looks for one would run on into the next field.
std::string noZeros(std::mt19937& rng, size_t length) {
    std::string out;
    for (size_t k = 0; k < length; ++k) out += static_cast<char>(1 + below(rng, 255));
    return out;
}

// One hostile record: a sane area with some of its fields made hostile, or
// random bytes throughout.
std::string hostileAreaRecord(std::mt19937& rng, int position) {
    std::string record(AreaRecordSize, '\0');
    if (below(rng, 6) == 0) {
        for (char& c : record) c = static_cast<char>(below(rng, 256));
        return record;
    }
    // The same A<position> directory that hostileSysfile fills with lists, so a record with this
    // path leads the reader on to a hostile FILES.BBS.
    const std::string sane = "C:\\FILES\\A" + std::to_string(position) + "\\";
    // Paths that climb above the root, lack the backslash after the drive or at the end, name a
    // share or another drive, use forward slashes, or are empty.
    static const char* const paths[] = {
        "C:\\..\\..\\..\\",          "C:\\FILES\\..\\..\\..\\..\\..\\..\\..\\..\\",
        "C:\\FILES\\A1\\..\\A2\\",   "C:..\\",
        "\\\\server\\share\\",      "Z:\\NOWHERE\\",
        "C:",                        "",
        "C:\\FILES\\\xA7\x81\xFF\\", "C:\\FILES\\A1",
        "C:/FILES/A1/",              "..\\..\\",
    };
    auto pathText = [&](int width) -> std::string {
        switch (below(rng, 4)) {
        case 0: return sane;
        case 1: return paths[below(rng, sizeof paths / sizeof paths[0])];
        // Three characters and then `width` more are longer than the field, so putField cuts the
        // text and the path has no terminator.
        case 2: return "C:\\" + noZeros(rng, static_cast<size_t>(width));
        default: return noZeros(rng, static_cast<size_t>(below(rng, width + 1)));
        }
    };
    putField(record, NameOffset, NameWidth,
             below(rng, 2) ? noZeros(rng, NameWidth) : "Area " + std::to_string(position));
    uint16_t number = static_cast<uint16_t>(below(rng, 65536));
    // Low byte first: 1039 is 0x040F and is stored as 0F 04.
    record[NumberOffset] = static_cast<char>(number & 0xFF);
    record[NumberOffset + 1] = static_cast<char>(number >> 8);
    putField(record, DownloadOffset, DownloadWidth, below(rng, 2) ? sane : pathText(DownloadWidth));
    putField(record, ListOffset, ListWidth, below(rng, 2) ? std::string() : pathText(ListWidth));
    record[GroupOffset] = static_cast<char>(below(rng, 256));
    record[GroupOffset + 1] = static_cast<char>(below(rng, 256));
    record[LevelOffset] = static_cast<char>(below(rng, 256));
    record[FlagsOffset] = static_cast<char>(below(rng, 256));
    return record;
}

// A SYSFILE.DAT of hostile records, sometimes with a cut record at its end;
// some of the sane download directories get a hostile FILES.BBS.
std::string hostileSysfile(std::mt19937& rng, const std::string& tempDir) {
    std::string file;
    int records = below(rng, 30);
    for (int position = 1; position <= records; ++position) file += hostileAreaRecord(rng, position);
    // The tail is 1 to AreaRecordSize - 1 bytes, never a whole record, so dividing the file size
    // by the record size still gives the number of complete records.
    if (below(rng, 3) == 0) file += std::string(static_cast<size_t>(1 + below(rng, AreaRecordSize - 1)), '\x41');
    // Steps of 1 to 4 leave some areas without a directory or list, so missing directories are met
    // as well as hostile ones.
    for (int position = 1; position <= records; position += 1 + below(rng, 4)) {
        std::string list = below(rng, 2) ? hostileBytes(rng, static_cast<size_t>(below(rng, 3000)), true, below(rng, 2))
                                         : hostileListLines(rng, below(rng, 2));
        writeHostFile(tempDir + "/FILES/A" + std::to_string(position) + "/FILES.BBS", list);
        writeHostFile(tempDir + "/FILES/A" + std::to_string(position) + "/A.ZIP", "zip");
    }
    return file;
}

class SysfileRobustness : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        resetConsole();
        setConsoleBackend(&noKeys);
        settings.newFilesDays = 30;
        // The level byte of a record is random, and 255 is the highest value it can hold.
        settings.maxLevel = 255;
    }
    void TearDown() override {
        setConsoleBackend(nullptr);
        resetConsole();
        BatchFixture::TearDown();
    }
    void writeSysfileBytes(const std::string& bytes) {
        ASSERT_TRUE(writeHostFile(tempDir + "/LORA/SYSFILE.DAT", bytes));
    }
    ScriptedBackend noKeys;
};

TEST_F(SysfileRobustness, BatchRunsWalkHostileAreas) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(2000 + seed);
        // Must come before hostileSysfile, which writes the lists of this seed below the same
        // directory; otherwise areas of an earlier seed would linger, or the new ones would be
        // deleted.
        std::filesystem::remove_all(tempDir + "/FILES");
        writeSysfileBytes(hostileSysfile(rng, tempDir));
        for (const char* command : {"FileList", "BestDownload", "FileList NoCD Group:0-1039", "BestDownload CD"}) {
            SCOPED_TRACE(command);
            // noKeys is still the backend, so a batch command that waits for a key throws and
            // fails here too.
            EXPECT_NO_THROW(run(command));
        }
    }
}

TEST_F(SysfileRobustness, SelectorReturnsOnlyRealPositions) {
    // A selector that asked for more keys than its script holds would throw out of the test, so
    // these scripts also bound how long it may run.
    const std::vector<std::vector<int>> scripts = {
        {End, PgUp, key::Enter, key::Esc},
        {PgDn, PgDn, Up, key::Enter, key::Esc},
        {Home, Up, PgUp, Down, key::Enter, key::Esc},
        {End, Down, PgDn, key::Enter, key::Esc},
    };
    // Start positions inside the list, at its edge and far outside. A SYSFILE.DAT here has at most
    // 29 areas, so 1000 and INT_MAX lie always beyond it, and INT_MIN shows up any arithmetic that
    // is done before clamping.
    const int starts[] = {1, 0, -7, 25, 1000, INT_MAX, INT_MIN};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(3000 + seed);
        std::string bytes = hostileSysfile(rng, tempDir);
        writeSysfileBytes(bytes);
        // The division rounds down, so a cut record at the end does not count as an area that may
        // be chosen.
        const int count = static_cast<int>(bytes.size() / AreaRecordSize);
        for (const auto& script : scripts) {
            int start = starts[below(rng, sizeof starts / sizeof starts[0])];
            ScriptedBackend keys(script);
            setConsoleBackend(&keys);
            resetConsole();
            int chosen = selectArea(start, SelectDestination);
            setConsoleBackend(&noKeys);
            if (count == 0) {
                EXPECT_EQ(chosen, 0) << "start " << start;
            } else {
                EXPECT_GE(chosen, 1) << "start " << start;
                EXPECT_LE(chosen, count) << "start " << start;
            }
        }
    }
}

// ---------------------------------------------------------------- MORVANTI.HLP

void putLe(std::string& out, uint32_t value, int bytes) {
    // Negative values arrive as their two's complement bits: -1 in 2 bytes is FF FF. The page 5 +
    // 65536 in 4 bytes is 05 00 01 00.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A whole index whose entries name the pages asked for, or nonsense, and
// records with hostile page numbers and texts; or random bytes throughout.
std::string hostileHelpFile(std::mt19937& rng) {
    if (below(rng, 4) == 0) return hostileBytes(rng, static_cast<size_t>(below(rng, 4000)), false);
    const int records = below(rng, 80);
    const int pages[] = {5, 20, 91, 0, -1, -32768, 32767};
    // First-record numbers at the edges: negative ones, the number of records itself, one more,
    // and values far beyond the end of the file.
    const int firsts[] = {0, 1, -1, -32768, 32767, records, records + 1, 850};
    std::string out;
    for (int entry = 0; entry < HelpIndexEntries; ++entry) {
        putLe(out, static_cast<uint32_t>(pages[below(rng, sizeof pages / sizeof pages[0])]), 2);
        int first = below(rng, 2) ? firsts[below(rng, sizeof firsts / sizeof firsts[0])] : below(rng, records + 1);
        putLe(out, static_cast<uint32_t>(first), 2);
    }
    // 5 + 65536 has the same low 16 bits as 5, so a reader that compared only those would take the
    // record for page 5.
    const int32_t recordPages[] = {5, 5, 20, 20, 91, 91, -5, INT32_MIN, INT32_MAX, 5 + 65536};
    for (int n = 0; n < records; ++n) {
        int32_t page = below(rng, 8) ? recordPages[below(rng, sizeof recordPages / sizeof recordPages[0])]
                                     : static_cast<int32_t>(rng());
        putLe(out, static_cast<uint32_t>(page), 4);
        std::string text;
        // Marks come alone or with a tail that fills the text behind them. "<EOH>" is drawn in
        // about one record of 32. Case 2 fills the whole text without a zero.
        switch (below(rng, 8)) {
        case 0: text = "<EOP>"; break;
        case 1: text = below(rng, 4) ? "<EOP>" + noZeros(rng, 68) : "<EOH>"; break;
        case 2: text = noZeros(rng, HelpRecordSize - 4); break;
        default: text = hostileBytes(rng, static_cast<size_t>(below(rng, HelpRecordSize - 4)), true); break;
        }
        // Brings each record to its fixed size, 4 bytes of page number and the text, so that the
        // next one starts where the reader expects it.
        text.resize(HelpRecordSize - 4, '\0');
        out += text;
    }
    // The last record may be cut short at any byte.
    if (below(rng, 3) == 0) out += hostileBytes(rng, static_cast<size_t>(below(rng, HelpRecordSize)), false);
    return out;
}

// The whole screen filled with a pattern the help box must not touch outside itself.
void fillScreen() {
    // Neighbouring cells hold different letters, so a scroll or a shift by one row or one column
    // changes every letter it moves, not only those it overwrites.
    for (int r = 0; r < ScreenRows; ++r)
        for (int c = 0; c < ScreenColumns; ++c)
            console.cells[r][c] = Cell{static_cast<unsigned char>('a' + (r + c) % 26), 0x12};
}

// The array sits in a struct so that a copy can be returned by value and kept while the console
// goes on changing.
struct ScreenCopy {
    Cell cells[ScreenRows][ScreenColumns];
};

ScreenCopy copyScreen() {
    ScreenCopy copy;
    std::memcpy(copy.cells, console.cells, sizeof copy.cells);
    return copy;
}

// Column and row count from 1, the arrays from 0. The colour is compared as well as the character,
// since a stray write could change only one of them.
bool sameCell(const ScreenCopy& before, int column, int row) {
    const Cell& a = before.cells[row - 1][column - 1];
    const Cell& b = console.cells[row - 1][column - 1];
    return a.ch == b.ch && a.attr == b.attr;
}

class HelpRobustness : public BbsFixture {
protected:
    void SetUp() override {
        BbsFixture::SetUp();
        resetConsole();
    }
    void TearDown() override {
        setConsoleBackend(nullptr);
        resetConsole();
        // bbsInfo is global, and the exit screen test loads random images into it; cleared here,
        // they do not reach later tests.
        std::fill(std::begin(bbsInfo.image), std::end(bbsInfo.image), 0);
        BbsFixture::TearDown();
    }
};

TEST_F(HelpRobustness, HostileHelpFilesStayInsideTheBox) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(4000 + seed);
        const std::string file = hostileHelpFile(rng);
        ASSERT_TRUE(writeHostFile(tempDir + "/MORVANTI.HLP", file));
        for (int page : {5, 20, 91}) {
            SCOPED_TRACE("page " + std::to_string(page));
            // A page waits at most once for each of its records.
            ScriptedBackend keys(std::vector<int>(file.size() / HelpRecordSize + 1, ' '));
            setConsoleBackend(&keys);
            resetConsole();
            // The pattern has to be laid after resetConsole, which blanks the screen, and before
            // the copy that serves as the reference.
            fillScreen();
            setWindow(2, 3, 79, 23);   // the frame's inner window
            const ScreenCopy before = copyScreen();
            // The number of spaces is bounded by the file size, so a page that loops among hostile
            // records runs out of keys, throws and fails instead of hanging.
            EXPECT_NO_THROW(showHelpPage(page));
            setConsoleBackend(nullptr);
            // The box covers screen rows 4 to 22, columns 3 to 78.
            for (int row = 1; row <= ScreenRows; ++row)
                for (int column = 1; column <= ScreenColumns; ++column) {
                    bool insideBox = row >= 4 && row <= 22 && column >= 3 && column <= 78;
                    if (!insideBox) {
                        ASSERT_TRUE(sameCell(before, column, row)) << "column " << column << ", row " << row;
                    }
                }
            // 0xBA is the double vertical line of code page 437. Array columns 2 and 77 are screen
            // columns 3 and 78, the sides of the box.
            for (int row = 5; row <= 21; ++row) {
                ASSERT_EQ(console.cells[row - 1][2].ch, 0xBA) << "row " << row;
                ASSERT_EQ(console.cells[row - 1][77].ch, 0xBA) << "row " << row;
            }
            // 76 columns from column 3 on: one corner, 74 double horizontal lines and the other
            // corner.
            ASSERT_EQ(screenRow(4).substr(2, 76), cp437("╔") + std::string(74, '\xCD') + cp437("╗"));
            ASSERT_EQ(screenRow(22).substr(2, 76), cp437("╚") + std::string(74, '\xCD') + cp437("╝"));
        }
    }
}

// ------------------------------------------------------ CONFIG.DAT, MORVANTI.CFG

// CONFIG.DAT images of every length with random fields, texts mostly without
// their zero: the exit screen (the compiled help page 91) keeps inside its box.
TEST_F(HelpRobustness, ExitScreenFromARandomConfigDatStaysInsideItsBox) {
    std::filesystem::copy_file(std::string(MORVANTI_BINARY_DIR) + "/MORVANTI.HLP", tempDir + "/MORVANTI.HLP");
    for (unsigned seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(5000 + seed);
        // Two images in three have the full size; the others have any length from 0 to 8999, so
        // they may be empty, cut short or too long.
        size_t size = static_cast<size_t>(below(rng, 3) ? BbsConfigImageSize : below(rng, 9000));
        std::string image = seed % 2 ? noZeros(rng, size) : hostileBytes(rng, size, true);
        ASSERT_TRUE(writeHostFile(host(settings.bbsConfigPath), image));
        // Captured only to keep messages of the loader out of the test's output; the text is
        // thrown away.
        testing::internal::CaptureStdout();
        bool loaded = loadBbsSystemInfo();
        testing::internal::GetCapturedStdout();
        // Loading must succeed even for an empty or short image, as long as the file itself can be
        // read.
        EXPECT_TRUE(loaded);

        ScriptedBackend keys;   // page 91 never waits
        setConsoleBackend(&keys);
        resetConsole();
        EXPECT_NO_THROW(showExitScreen());
        setConsoleBackend(nullptr);
        // The box covers screen rows 3 to 21, columns 3 to 78; the rest is blank.
        for (int row = 1; row <= ScreenRows; ++row)
            for (int column = 1; column <= ScreenColumns; ++column) {
                bool insideBox = row >= 3 && row <= 21 && column >= 3 && column <= 78;
                if (insideBox) continue;
                const Cell& cell = console.cells[row - 1][column - 1];
                // Blank with attribute 0x07 is how resetConsole leaves a cell, so anything else
                // outside the box was written by the exit screen.
                ASSERT_TRUE(cell.ch == ' ' && cell.attr == 0x07) << "column " << column << ", row " << row;
            }
        for (int row = 4; row <= 20; ++row) {
            ASSERT_EQ(console.cells[row - 1][2].ch, 0xBA) << "row " << row;
            ASSERT_EQ(console.cells[row - 1][77].ch, 0xBA) << "row " << row;
        }
        // The cursor is left on the row right below the box, whose last row is 21.
        EXPECT_EQ(whereY(), 22);
    }
}

// MORVANTI.CFG lines the keyword fuzzing elsewhere does not make: LoraConfig
// and Drive lines with hostile values. Every text field ends inside itself and
// the reading ends with 0 or 1.
TEST_F(HelpRobustness, HostileLoraConfigAndDriveLinesKeepTheFieldsInside) {
    const std::string drive = "Drive C: " + tempDir + "\n";
    // 315 characters in all: 3 for the drive and root, 150, a backslash, 150 and 11 for the file
    // name.
    const std::string longPath = "C:\\" + std::string(150, 'D') + "\\" + std::string(150, 'E') + "\\CONFIG.DAT";
    const std::string cases[] = {
        drive + "LoraConfig " + longPath + "\n",
        drive + "LoraConfig C:\\LORA\\..\\LORA\\CONFIG.DAT\n",
        drive + "LoraConfig C:" + std::string(200, '\\') + "\n",
        drive + "LoraConfig " + std::string(98, 'x') + "\\CONFIG.DAT\n",
        drive + "LoraConfig\n",
        drive + "LoraConfig \xFF\xFE:\\\x01\n",
        "Drive \xFF: /tmp\nDrive : \nDrive C:\nDrive CC: " + tempDir + "\n" + drive + "LoraConfig C:\\LORA\\CONFIG.DAT\n",
        "Drive C: " + tempDir + std::string(300, '/') + "\nLoraConfig C:\\LORA\\CONFIG.DAT\n",
        "Drive C: " + std::string(5000, 'p') + "\n" + drive,
    };
    auto checkFields = [] {
        // strnlen gives the full size when it finds no zero, so a smaller result proves that the
        // text ends inside its field, without reading past it.
        EXPECT_LT(strnlen(settings.bbsDirectory, sizeof settings.bbsDirectory), sizeof settings.bbsDirectory);
        EXPECT_LT(strnlen(settings.bbsConfigPath, sizeof settings.bbsConfigPath), sizeof settings.bbsConfigPath);
        EXPECT_LT(strnlen(settings.noDescText, sizeof settings.noDescText), sizeof settings.noDescText);
    };
    // The fields are checked after each file, so a field left without its end is reported with the
    // case or seed that did it.
    auto readWith = [&](const std::string& bytes) {
        EXPECT_TRUE(writeHostFile(tempDir + "/MORVANTI.CFG", bytes));
        testing::internal::CaptureStdout();
        readConfiguration();
        testing::internal::GetCapturedStdout();
        checkFields();
    };
    for (const std::string& bytes : cases) {
        // Some cases run to thousands of characters; the first 80 are enough to tell them apart.
        SCOPED_TRACE(bytes.substr(0, 80));
        readWith(bytes);
    }
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(6000 + seed);
        // The good Drive line comes first, so the random lines after it act on a configuration
        // that already has its drive.
        std::string bytes = drive;
        for (int n = below(rng, 6); n > 0; --n) {
            bytes += below(rng, 2) ? "LoraConfig " : "Drive ";
            std::string value = hostileBytes(rng, static_cast<size_t>(below(rng, 300)), false);
            // Without its line feeds the value stays on the line of its keyword, so each pass adds
            // exactly one LoraConfig or Drive line.
            value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
            bytes += value + "\n";
        }
        readWith(bytes);
    }
}

}  // namespace
