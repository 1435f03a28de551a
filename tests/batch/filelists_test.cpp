// The all-files and new-files lists of "FileList", compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "batch/filelists.h"
#include "console/cp437.h"
#include "os/clock.h"
#include "os/fatdate.h"
#include "tests/support/batchfixture.h"

namespace {

// Compares the two lists that FileList writes with expected text built line by line, then tests
// the date and number formatting they depend on. Each list test describes areas, writes their
// FILES.BBS text and the files with fixed local times, calls run(), and reads back allList(),
// newList() and the totals in lastRun. The clock and the settings must be set before run(),
// because they decide which files count as new. The sample board and its expected entries are
// shared by the tests with and without area information. Rule lines pass through cp437() since the
// lists do not hold the UTF-8 of this source.
std::string rule(const char* utf8, int times = 78) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += cp437(utf8);
    return text;
}

const std::string S78 = rule("─");
const std::string D78 = rule("═");
// An entry is a name padded to 12 columns, a size right-aligned in 8, a space, the date in 8, the
// new mark and a space: 12 + 8 + 1 + 8 + 1 + 1 = 31. Wrapped description text starts in that
// column.
const std::string Indent(31, ' ');

// The lines of a text file, each ended with CR LF.
std::string fileOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// These texts straddle the description width of 48. Text48 just fits, Text49 loses its last word
// to a second line, and Word60 has no space to break at, so it is cut into 48 and 12 characters.
const std::string Text48 = "A description that is exactly forty-eight chars.";
const std::string Text49 = "A description line that is forty-nine chars long.";
const std::string Word60 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";
const std::string LongComment =
    "This comment line is long enough to wrap past the eightieth column of the list file, see.";

class FileListTest : public BatchFixture {
protected:
    // Uploads with every kind of FILES.BBS line, a CD-ROM area, an excluded
    // area, an area without a list and an area of old files only.
    void buildSampleBbs() {
        // writeList() and addFile() take the position in this table, counted from 1, not the area
        // number: 2 is area 12 and 5 is area 40. Position 4 gets no list, which makes area 30 the
        // empty one.
        setAreas({
            {"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false},
            {"CD-ROM Collection", 12, "C:\\CDROM\\", "", 3, 10, true},
            {"Sysop only", 20, "C:\\LORA\\FILES\\SYSOP\\", "", 0, 100, false},
            {"Empty area", 30, "C:\\LORA\\FILES\\EMPTY\\", "", 0, 0, false},
            {"Old stuff", 40, "C:\\LORA\\FILES\\OLD\\", "", 1039, 64, false},
        });
        // A line starting with a space is a comment, and one starting with " >" continues the text
        // above it. The control bytes of the AVATAR entries must vanish from the lists, and \xa7
        // breaks a description, here before its first word. The literal after \x1f is split
        // because the C of "Coloured" is a hex digit and would become part of the escape.
        writeList(1, crlf(" ----- Latest uploads -----\n"
                          "NEWFILE.ZIP  A new archive\n"
                          " > with a second line\n"
                          "OLDFILE.ZIP  Old file description\n"
                          "OFFLINE.TXT  Not on disk\n"
                          "ZERO.DAT     Zero-size file on disk\n"
                          "NAMEONLY.TXT\n"
                          "\n"
                          "EMPTY.TXT    \n"
                          "WRAP48.ZIP   " + Text48 + "\n"
                          "WRAP49.ZIP   " + Text49 + "\n"
                          "LONGWORD.ZIP " + Word60 + "\n"
                          "AVATAR.ZIP   \x16\x01\x1f" "Coloured text\n"
                          "AVATAR2.ZIP  \x16\x01\x10\x1f" "Quoted colour\n"
                          "FIRSTGAP.ZIP \xa7Second line\n"
                          " " + LongComment + "\n"
                          " > and its continuation\n"));
        // With today at 20 May 1998 and a limit of seven days, 13 May is the oldest date that is
        // still new and 12 May the first that is not.
        addFile(1, "NEWFILE.ZIP", 12345, localNoon(1998, 5, 13));
        addFile(1, "OLDFILE.ZIP", 999, localNoon(1998, 5, 12));
        // A size of zero is listed as Off-Line, like a file that is missing, and is left out of
        // the counts.
        addFile(1, "ZERO.DAT", 0, localNoon(1998, 5, 1));
        addFile(1, "NAMEONLY.TXT", 100, localNoon(1998, 1, 15));
        addFile(1, "EMPTY.TXT", 1, localNoon(1997, 12, 24));
        addFile(1, "WRAP48.ZIP", 2000000, localNoon(1998, 5, 20));
        // This date and the next lie after today. They still count as new, since the test for new
        // files has no upper limit.
        addFile(1, "WRAP49.ZIP", 48, localNoon(1999, 12, 31));
        addFile(1, "LONGWORD.ZIP", 1234567, localNoon(2000, 1, 5));
        addFile(1, "AVATAR.ZIP", 10, localNoon(1998, 3, 1));
        addFile(1, "AVATAR2.ZIP", 20, localNoon(1998, 3, 2));
        addFile(1, "FIRSTGAP.ZIP", 77, localNoon(1998, 5, 19));

        writeList(2, crlf("CDNEW.ZIP    Fresh from the disc\nCDOLD.ZIP    Classic software\n"));
        // This new file sits in the CD-ROM area, which gets no block in the new-files list but
        // does count in its grand total.
        addFile(2, "CDNEW.ZIP", 5000, localNoon(1998, 5, 18));
        addFile(2, "CDOLD.ZIP", 3000, localNoon(1990, 6, 30));

        writeList(3, crlf("SECRET.ZIP   Not for the lists\n"));
        // The file is dated today, so it would appear in both lists if the exclusion of its area
        // failed.
        addFile(3, "SECRET.ZIP", 10, localNoon(1998, 5, 20));

        writeList(5, crlf("ANCIENT.ARC  From the old days\n"));
        addFile(5, "ANCIENT.ARC", 640, localNoon(1989, 11, 11));
    }

    // An asterisk after the date marks a new file. Off-Line takes the date column and leaves the
    // size blank. Comment lines start at the left margin and wrap there, while continuation lines
    // are indented and keep the space that followed the ">".
    static std::vector<std::string> uploadEntries() {
        return {
            "----- Latest uploads -----",
            "NEWFILE.ZIP    12345 13-05-98* A new archive",
            Indent + " with a second line",
            "OLDFILE.ZIP      999 12-05-98  Old file description",
            "OFFLINE.TXT          Off-Line  Not on disk",
            "ZERO.DAT             Off-Line  Zero-size file on disk",
            // A name alone is read as the name, three spaces and the NoDesc text.
            "NAMEONLY.TXT     100 15-01-98  <No description available>",
            " ",
            "EMPTY.TXT          1 24-12-97  ",
            "WRAP48.ZIP   2000000 20-05-98* A description that is exactly forty-eight chars.",
            "WRAP49.ZIP        48 31-12-99* A description line that is forty-nine chars",
            Indent + "long.",
            "LONGWORD.ZIP 1234567 05-01-00* ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv",
            Indent + "wxyz01234567",
            "AVATAR.ZIP        10 01-03-98  Coloured text",
            "AVATAR2.ZIP       20 02-03-98  Quoted colour",
            "FIRSTGAP.ZIP      77 19-05-98* ",
            Indent + "Second line",
            "This comment line is long enough to wrap past the eightieth column of the list",
            "file, see.",
            Indent + " and its continuation",
        };
    }
    static std::vector<std::string> cdEntries() {
        return {
            "CDNEW.ZIP       5000 18-05-98* Fresh from the disc",
            "CDOLD.ZIP       3000 30-06-90  Classic software",
        };
    }
    static std::vector<std::string> oldEntries() { return {"ANCIENT.ARC      640 11-11-89  From the old days"}; }

    // The rules are 78 characters after one space, so they end in column 79, as does a full
    // description line: 31 + 48.
    static std::vector<std::string> areaHeader(const std::string& title) {
        return {"", " " + D78, "", title, "", " " + S78, ""};
    }
    static std::vector<std::string> areaFooter(const std::string& found) {
        return {"", " " + S78, "", found};
    }

    // The entries carry no asterisk here; a space takes its place, so the descriptions keep their
    // column.
    static std::vector<std::string> expectedNewList() {
        std::vector<std::string> lines = {" " + S78, "", "   Morvanticelle 0.30", ""};
        append(lines, areaHeader(" Area# 1 - Uploads"));
        append(lines, {
                          "NEWFILE.ZIP    12345 13-05-98  A new archive",
                          Indent + " with a second line",
                          "WRAP48.ZIP   2000000 20-05-98  A description that is exactly forty-eight chars.",
                          "WRAP49.ZIP        48 31-12-99  A description line that is forty-nine chars",
                          Indent + "long.",
                          "LONGWORD.ZIP 1234567 05-01-00  ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv",
                          Indent + "wxyz01234567",
                          "FIRSTGAP.ZIP      77 19-05-98  ",
                          Indent + "Second line",
                      });
        // The five sizes are 12,345 + 2,000,000 + 48 + 1,234,567 + 77 = 3,247,037. The grand total
        // below adds the one new CD-ROM file of 5,000 bytes, giving 6 files and 3,252,037 bytes.
        // The line before the double rule holds a single space, unlike the empty one in the
        // all-files list.
        append(lines, areaFooter(" 5 file(s) found, with a size of 3,247,037 bytes."));
        append(lines, {" ", " " + D78, "", " A total of 6 file(s) found, with a size of 3,252,037 bytes.", "",
                       " " + S78});
        return lines;
    }
};

TEST_F(FileListTest, ListsWithAreaInformation) {
    buildSampleBbs();
    BatchResult r = run("FileList");
    EXPECT_EQ(r.exitCode, 0);

    std::vector<std::string> all = {" " + S78, "", "   Morvanticelle 0.30", ""};
    append(all, areaHeader(" Area# 1 - Uploads"));
    append(all, uploadEntries());
    // Of the twelve names in the list, the missing file and the zero-size file are not counted,
    // which leaves 10.
    append(all, areaFooter(" 10 file(s) found, with a size of 3,248,167 bytes."));
    append(all, areaHeader(" Area# 12 - CD-ROM Collection"));
    append(all, cdEntries());
    append(all, areaFooter(" 2 file(s) found, with a size of 8,000 bytes."));
    append(all, areaHeader(" Area# 30 - Empty area"));
    append(all, areaFooter(" 0 file(s) found, with a size of 0 bytes."));
    append(all, areaHeader(" Area# 40 - Old stuff"));
    append(all, oldEntries());
    append(all, areaFooter(" 1 file(s) found, with a size of 640 bytes."));
    // The areas add up to 10 + 2 + 0 + 1 files and 3,248,167 + 8,000 + 0 + 640 bytes.
    append(all, {"", " " + D78, "", " A total of 13 file(s) found, with a size of 3,256,807 bytes.", "",
                 " " + S78});

    EXPECT_EQ(allList(), fileOf(all));
    EXPECT_EQ(newList(), fileOf(expectedNewList()));
    EXPECT_EQ(lastRun.lists.totals.newCount, 6u);

    // The console counts list lines rather than files found: Uploads has 17 lines, and its two "
    // >" lines are not counted, which gives 15. The excluded area is named here although neither
    // list mentions it.
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Uploads", "15 file(s)") +
                             areaLine("   12 - CD-ROM Collection", "2 file(s)") +
                             areaLine("   20 - Sysop only", "(excluded)") +
                             areaLine("   30 - Empty area", "0 file(s)") +
                             areaLine("   40 - Old stuff", "1 file(s)"));
}

TEST_F(FileListTest, ListsWithoutAreaInformation) {
    buildSampleBbs();
    settings.showAreaInfo = 0;
    run("filelist");

    // Without area information a single rule follows the header, each area ends with an empty
    // line, and the closing rule before the total is single instead of double.
    std::vector<std::string> all = {" " + S78, "", "   Morvanticelle 0.30", "", "", " " + S78, ""};
    append(all, uploadEntries());
    all.push_back("");
    append(all, cdEntries());
    all.push_back("");
    all.push_back("");   // the empty area
    append(all, oldEntries());
    all.push_back("");
    append(all, {" " + S78, "", " A total of 13 file(s) found, with a size of 3,256,807 bytes.", "", " " + S78});

    EXPECT_EQ(allList(), fileOf(all));
    // The new-files list carries its area blocks whatever ShowAreaInfo says.
    EXPECT_EQ(newList(), fileOf(expectedNewList()));
}

TEST_F(FileListTest, NoNewFileLeavesTheNewListWithHeaderAndTotal) {
    setAreas({{"Old stuff", 40, "C:\\LORA\\FILES\\OLD\\", "", 0, 0, false}});
    writeList(1, crlf("ANCIENT.ARC  From the old days\n"));
    // The date is one day too old for the limit of seven days, so the new-files list gets neither
    // an area block nor an entry.
    addFile(1, "ANCIENT.ARC", 640, localNoon(1998, 5, 12));   // eight days before today
    run("FileList");
    EXPECT_EQ(newList(), fileOf({" " + S78, "", "   Morvanticelle 0.30", "", "", " " + D78, "",
                                 " A total of 0 file(s) found, with a size of 0 bytes.", "", " " + S78}));
}

TEST_F(FileListTest, NewFilesDaysZeroTakesOnlyTodayAndLater) {
    // The limit is today minus zero days, and a file dated on the limit itself is new. That takes
    // in TODAY and TOMORROW, with 2 + 3 = 5 bytes.
    settings.newFilesDays = 0;
    setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
    writeList(1, crlf("YESTERDY.ZIP x\nTODAY.ZIP    x\nTOMORROW.ZIP x\n"));
    addFile(1, "YESTERDY.ZIP", 1, localNoon(1998, 5, 19));
    addFile(1, "TODAY.ZIP", 2, localNoon(1998, 5, 20));
    addFile(1, "TOMORROW.ZIP", 3, localNoon(1998, 5, 21));
    run("FileList");
    std::string all = allList();
    EXPECT_NE(all.find("YESTERDY.ZIP       1 19-05-98  x\r\n"), std::string::npos);
    EXPECT_NE(all.find("TODAY.ZIP          2 20-05-98* x\r\n"), std::string::npos);
    EXPECT_NE(all.find("TOMORROW.ZIP       3 21-05-98* x\r\n"), std::string::npos);
    EXPECT_EQ(lastRun.lists.totals.newCount, 2u);
    EXPECT_EQ(lastRun.lists.totals.newSize, 5u);
}

// December and January files at the head of an area, compared across the year
// end with the list's day count: no leap day of its own, and the year-2000
// step of the count puts 31 December 1999 three days before 1 January 2000.
TEST_F(FileListTest, MonthsAndDayNumbersAcrossTheYearEnd) {
    struct Day {
        int year, month, day;
    };
    struct Case {
        LocalDateTime today;
        int32_t days;
        std::vector<Day> files;
        std::vector<std::string> lines;
    };
    // In the first case 27 December is exactly seven days before 3 January and is new, while 26
    // December is eight. In the second, 1 January 2000 is one day back and 31 December 1999 counts
    // as 1 + 3 = 4, past the limit of three, although the calendar has it only two days before.
    const std::vector<Case> cases = {
        {{1998, 1, 3, 12, 0, 0},
         7,
         {{1997, 12, 26}, {1997, 12, 27}, {1998, 1, 1}, {1997, 12, 20}, {1998, 1, 3}},
         {"F0.ZIP             1 26-12-97  x", "F1.ZIP             1 27-12-97* x", "F2.ZIP             1 01-01-98* x",
          "F3.ZIP             1 20-12-97  x", "F4.ZIP             1 03-01-98* x"}},
        {{2000, 1, 2, 12, 0, 0},
         3,
         {{1999, 12, 30}, {1999, 12, 31}, {2000, 1, 1}, {1999, 12, 29}, {2000, 1, 2}},
         {"F0.ZIP             1 30-12-99  x", "F1.ZIP             1 31-12-99  x", "F2.ZIP             1 01-01-00* x",
          "F3.ZIP             1 29-12-99  x", "F4.ZIP             1 02-01-00* x"}},
    };
    for (const Case& c : cases) {
        // The clock and the limit are set anew for each case. Both cases use the names F0 to F4,
        // so the second one replaces the files of the first.
        fixDateTime(c.today);
        settings.newFilesDays = c.days;
        setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
        std::string list;
        for (size_t i = 0; i < c.files.size(); ++i) {
            std::string name = "F" + std::to_string(i) + ".ZIP";
            // The description in FILES.BBS starts after 13 characters: "F0.ZIP" is 6 long and gets
            // 7 spaces.
            list += name + std::string(13 - name.size(), ' ') + "x\n";
            addFile(1, name, 1, localNoon(c.files[i].year, c.files[i].month, c.files[i].day));
        }
        writeList(1, crlf(list));
        run("FileList");

        std::vector<std::string> all = {" " + S78, "", "   Morvanticelle 0.30", ""};
        append(all, areaHeader(" Area# 1 - Uploads"));
        append(all, c.lines);
        append(all, areaFooter(" 5 file(s) found, with a size of 5 bytes."));
        // Only the beginning is compared, up to the end of the area footer; the grand total after
        // it is left out.
        EXPECT_EQ(allList().substr(0, fileOf(all).size()), fileOf(all)) << c.today.year;
        size_t newFiles = 0;
        // Index 29 is the column of the new mark, after 12 + 8 + 1 + 8 characters, so the expected
        // count is read from the expected lines.
        for (const std::string& line : c.lines)
            newFiles += line[29] == '*' ? 1 : 0;
        EXPECT_EQ(lastRun.lists.totals.newCount, newFiles) << c.today.year;
    }
}

// Files of 2 GiB and more (the ISO images of a CD-ROM area) keep their
// whole size in the lines and in the totals, which add up in 64 bits.
TEST_F(FileListTest, SizesBeyondFourGigabytesAreListedAndSummedWhole) {
    setAreas({{"Big files", 5, "C:\\BIG\\", "", 0, 0, false}});
    writeList(1, crlf("HUGE1.ISO    one\nHUGE2.ISO    two\nTINY.TXT     three\n"));
    // One size is above 4,294,967,295, the largest unsigned 32-bit value, and the other is 2^31,
    // one more than a signed 32-bit value can hold.
    const std::pair<const char*, std::uintmax_t> huge[] = {{"HUGE1.ISO", 4500000000u}, {"HUGE2.ISO", 2147483648u}};
    for (const auto& [name, size] : huge) {
        std::string path = host("C:\\BIG\\") + "/" + name;
        writeHostFile(path, "");
        std::filesystem::resize_file(path, size);   // sparse: takes no room
        // The time has to be set last, because resizing the file updates its modification time.
        setHostFileTime(path, localNoon(1998, 1, 1));
    }
    addFile(1, "TINY.TXT", 2, localNoon(1998, 1, 1));
    run("FileList");
    std::string all = allList();
    // Ten digits do not fit the eight-column size field. The number is not cut; it pushes the date
    // and the description two columns to the right.
    EXPECT_NE(all.find("HUGE1.ISO   4500000000 01-01-98  one\r\n"), std::string::npos) << all;
    EXPECT_NE(all.find("HUGE2.ISO   2147483648 01-01-98  two\r\n"), std::string::npos) << all;
    EXPECT_NE(all.find(" 3 file(s) found, with a size of 6,647,483,650 bytes.\r\n"), std::string::npos);
    EXPECT_NE(all.find(" A total of 3 file(s) found, with a size of 6,647,483,650 bytes.\r\n"), std::string::npos);
    EXPECT_EQ(lastRun.lists.totals.allSize, 6647483650u);
}

// Both lists are emptied as soon as the command word is read, even when the
// options then fail.
TEST_F(FileListTest, CdAndNoCdLeaveListsWithHeadersOnly) {
    // The old text makes the emptying visible: it must be gone although the command stops at its
    // options. The lists then end after the header, with no total.
    writeHostFile(tempDir + "/LISTS/ALLFILES.TXT", "old contents");
    EXPECT_EQ(run("FileList CD NoCD").console,
              EnteringBatchMode + "\aGeneral failure! You can't use the options 'CD' and 'NoCD' together.\n");
    EXPECT_EQ(allList(), fileOf({" " + S78, "", "   Morvanticelle 0.30", ""}));
    EXPECT_EQ(newList(), fileOf({" " + S78, "", "   Morvanticelle 0.30", ""}));
}

TEST_F(FileListTest, MissingSysfileStillWritesTheTotals) {
    // With no area data the run still completes both ends of the list, and the console shows
    // nothing after the opening text.
    std::filesystem::remove(tempDir + "/LORA/SYSFILE.DAT");
    EXPECT_EQ(run("FileList").console, EnteringBatchMode);
    EXPECT_EQ(allList(), fileOf({" " + S78, "", "   Morvanticelle 0.30", "", "", " " + D78, "",
                                 " A total of 0 file(s) found, with a size of 0 bytes.", "", " " + S78}));
}

TEST_F(FileListTest, WrappedDescriptionOfTheReferenceExample) {
    fixDateTime(LocalDateTime{1996, 2, 3, 12, 0, 0});
    setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
    writeList(1, crlf("FILE.ZIP     A very useful archive of things that does many things for the sysop and "
                      "users alike\n"));
    addFile(1, "FILE.ZIP", 12345, localNoon(1996, 2, 1));
    run("FileList");
    // The first line ends after 46 characters, because " things" would bring it to 53, past the
    // width of 48. Matching the empty lines on both sides shows that nothing else belongs to the
    // entry. In the new-files list the asterisk is a space.
    EXPECT_NE(allList().find("\r\n\r\nFILE.ZIP       12345 01-02-96* A very useful archive of things that does many\r\n"
                             "                               things for the sysop and users alike\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(newList().find("\r\n\r\nFILE.ZIP       12345 01-02-96  A very useful archive of things that does many\r\n"
                             "                               things for the sysop and users alike\r\n\r\n"),
              std::string::npos);
}

// Sizes and dates come from the files the list names, looked up without
// regard to case: the exact spelling wins, then the first of the others in
// byte order; hidden files, directories, dangling links and names that leave
// the directory are not found (the entry is off-line).
TEST_F(FileListTest, FilesAreLookedUpWithoutRegardToCase) {
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false}});
    std::string dir = host("C:\\UP\\");
    // Each file gets a size of its own, so the size in a list line tells which file the lookup
    // chose.
    auto put = [&](const std::string& name, long size) {
        writeHostFile(dir + "/" + name, std::string(static_cast<size_t>(size), 'x'));
        setHostFileTime(dir + "/" + name, localNoon(1998, 1, 2));
    };
    put("Game.ZIP", 11);
    put("readme.txt", 22);
    put("README.TXT", 33);
    put("ReadMe.Txt", 44);
    put(".hidden", 55);
    put("dup.zip", 66);
    // This directory has the exact spelling of the entry and dup.zip does not, yet the entry must
    // show the 66 bytes of dup.zip: a directory does not win by its name. Names that differ only
    // in case can exist together only on a case-sensitive file system.
    std::filesystem::create_directories(dir + "/DUP.ZIP");
    std::filesystem::create_directories(dir + "/SUBDIR.ZIP");
    // A link to an existing file is followed, so link.zip shows the 11 bytes of Game.ZIP; the link
    // below has no target and stays off-line.
    std::filesystem::create_symlink(dir + "/Game.ZIP", dir + "/LINK.ZIP");
    std::filesystem::create_symlink(dir + "/nowhere", dir + "/DANGLING.ZIP");
    // This file really exists one level above the area, so the two ".." entries are off-line
    // because of their names, not because nothing is there.
    writeHostFile(tempDir + "/OUTSIDE.ZIP", "outside");
    writeList(1, crlf("GAME.ZIP     a\nreadme.txt   b\nREADME.TXT   c\nreadMe.tXt   d\n.hidden      e\n"
                      "DUP.ZIP      f\nSUBDIR.ZIP   g\nlink.zip     h\nDANGLING.ZIP i\n..\\OUTSIDE.ZIP j\n"
                      "../OUTSIDE.ZIP k\n"));
    run("FileList");
    // readMe.tXt has no exact match, and README.TXT comes first in byte order since capitals sort
    // before small letters, hence 33. The leading line break ties each entry to the start of a
    // line.
    for (const char* line : {"GAME.ZIP          11 02-01-98  a", "readme.txt        22 02-01-98  b",
                             "README.TXT        33 02-01-98  c", "readMe.tXt        33 02-01-98  d",
                             ".hidden              Off-Line  e", "DUP.ZIP           66 02-01-98  f",
                             "SUBDIR.ZIP           Off-Line  g", "link.zip          11 02-01-98  h",
                             "DANGLING.ZIP         Off-Line  i", "..\\OUTSIDE.ZIP         Off-Line  j",
                             "../OUTSIDE.ZIP         Off-Line  k"})
        EXPECT_NE(allList().find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
}

// File dates are the local dates of the files' times, on either side of a
// clock change too.
TEST(FileDates, FollowLocalTimeAcrossClockChanges) {
    const char* saved = std::getenv("TZ");
    // The value is copied because the setenv() calls below may invalidate the pointer that
    // getenv() returned.
    std::string savedZone = saved ? saved : "";
    // The zones differ in more than their distance from UTC: St John's is offset by a half hour,
    // Lord Howe moves its clocks by only half an hour, and UTC never changes.
    for (const char* zone : {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "UTC"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // localtime_r() is not required to look at TZ again by itself, so the new zone has to be
        // loaded here.
        tzset();
        std::vector<std::time_t> times;
        // Every 7 minutes through 2021 (both clock changes of the year), and
        // a spread over the years the FAT date holds.
        for (std::time_t t = 1609459200; t < 1640995200; t += 7 * 60 + 1) times.push_back(t);
        // The range runs from 1970, before the first FAT year, to the end of 2107, the last one.
        // The odd 3607 seconds on top of each week shift the time of day from sample to sample.
        for (std::time_t t = 0; t < 4354819200; t += 86400 * 7 + 3607) times.push_back(t);
        size_t wrong = 0;
        for (std::time_t t : times) {
            uint16_t date = 0, clock = 0;
            fatDateTimeOf(t, date, clock);
            std::tm local{};
            ASSERT_NE(localtime_r(&t, &local), nullptr);
            // Times before 1980 cannot be stored and are expected as 1 January 1980, midnight:
            // year 0, month 1, day 1.
            uint16_t expectedDate = (1 << 5) | 1, expectedClock = 0;
            if (local.tm_year >= 80) {
                // The year since 1980 sits above bit 9, the month above bit 5 and the day in the
                // low five bits, so 20 May 1998 is 18 * 512 + 5 * 32 + 20 = 9396. The year field
                // has seven bits, hence the limit of 127.
                expectedDate = static_cast<uint16_t>((std::min(local.tm_year - 80, 127) << 9) |
                                                     ((local.tm_mon + 1) << 5) | local.tm_mday);
                // Seconds are stored halved, so an odd second is rounded down to the even one
                // before it.
                expectedClock =
                    static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
            }
            // Taken apart again, the date gives the local day, month and year.
            bool partsRight = local.tm_year < 80 || local.tm_year > 207 ||
                              (fatDay(date) == local.tm_mday && fatMonth(date) == local.tm_mon + 1 &&
                               fatYear(date) == 1900 + local.tm_year);
            // The parts are compared only for local years 1980 to 2107, since outside them the
            // stored date is a substitute.
            if (date != expectedDate || clock != expectedClock || !partsRight) {
                // Every mismatch is counted, but only the first four in a zone are printed, which
                // keeps a broken conversion from flooding the output.
                if (++wrong < 5) ADD_FAILURE() << "time " << t << ": " << date << " " << clock;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
    // A variable that was not set before is removed again rather than left empty, and the tzset()
    // below makes the restored zone take effect for later tests.
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The parts of stored dates, damaged ones too (month 0 or 15, day 0), over
// the whole width of each field.
TEST(FileDates, PartsOfStoredDates) {
    struct Case {
        uint16_t date;
        int day, month, year;
    };
    // The fields are returned as stored, without correction: 0xFFFF has all bits set and gives day
    // 31, month 15 and year 1980 + 127 = 2107.
    for (const Case& c : std::vector<Case>{{0x0000, 0, 0, 1980},
                                           {0xFFFF, 31, 15, 2107},
                                           {(18 << 9) | (5 << 5) | 20, 20, 5, 1998},
                                           {(127 << 9) | 1, 1, 0, 2107},
                                           {(1 << 9) | (12 << 5), 0, 12, 1981}}) {
        EXPECT_EQ(fatDay(c.date), c.day) << c.date;
        EXPECT_EQ(fatMonth(c.date), c.month) << c.date;
        EXPECT_EQ(fatYear(c.date), c.year) << c.date;
    }
}

TEST(FormatThousands, GroupsOfThreeDigits) {
    struct Case {
        uint64_t value;
        const char* text;
    };
    // The values sit where grouping can go wrong: 999 and 1000 around the first comma, 100000 with
    // a full leading group that must not get a comma in front, both sides of the 32-bit limit, and
    // the largest 64-bit value with its 20 digits.
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {12, "12"},
                                           {999, "999"},
                                           {1000, "1,000"},
                                           {12345, "12,345"},
                                           {100000, "100,000"},
                                           {1234567, "1,234,567"},
                                           {4294967295u, "4,294,967,295"},
                                           {4294967296u, "4,294,967,296"},
                                           {UINT64_MAX, "18,446,744,073,709,551,615"}})
        EXPECT_EQ(formatThousands(c.value), c.text) << c.value;
}

}  // namespace
