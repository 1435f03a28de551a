// "Check": the findings of each area and over all areas, compared whole, the
// exit codes, and the report file of OutFile.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/check.h"
#include "tests/support/batchfixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The report's last line.
std::string checkTotal(size_t findings) {
    if (findings == 0) return "No findings.";
    return std::to_string(findings) + (findings == 1 ? " finding in all." : " findings in all.");
}

// Finding lines, indented under their area's line.
std::string checkFindingLines(const std::vector<std::string>& findings) {
    std::string text;
    for (const std::string& line : findings) text += "        " + line + "\n";
    return text;
}

// An area's line as Check ends it, and its finding lines.
std::string checkedAreaLines(const std::string& start, const std::vector<std::string>& findings) {
    return areaLine(start, findingsCountText(static_cast<int64_t>(findings.size()))) + checkFindingLines(findings);
}

// The block of findings over all areas and the total that end the report.
std::string checkEnding(const std::vector<std::string>& overAll, const std::string& total) {
    return "\n" + areaLine("Over all areas", findingsCountText(static_cast<int64_t>(overAll.size()))) +
           checkFindingLines(overAll) + "\n" + total + "\n";
}

// Each file below a directory with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> checkTreeState(const std::string& root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> state;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::error_code error;
        if (entry.is_regular_file(error))
            state[entry.path().string()] = {entry.file_size(error), fs::last_write_time(entry.path(), error)};
        else
            state[entry.path().string()] = {};
    }
    return state;
}

class CheckTest : public BatchFixture {
protected:
    // Puts a file of exactly these bytes into an area's download directory.
    void putFile(int areaPosition, const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(writeHostFile(host(areas.at(static_cast<size_t>(areaPosition - 1)).downloadPath) + "/" + name, bytes));
    }
    // A list naming each of the names, one line each.
    static std::string listNaming(const std::vector<std::string>& names) {
        std::string list = " A comment line\r\n";
        for (const std::string& name : names) list += name + "  A file\r\n";
        return list;
    }
};

// Lists that name exactly their files: nothing is found, and the run ends
// with 0. An area above MaxLevel is not looked at.
TEST_F(CheckTest, CleanAreasGiveNoFindings) {
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false},
              {"Utilities", 7, "C:\\UTIL\\", "", 1, 10, false},
              {"Sysop only", 9, "C:\\SYSOP\\", "", 0, 100, false}});
    writeList(1, listNaming({"ONE.ZIP", "two.zip"}));
    putFile(1, "ONE.ZIP", "first");
    putFile(1, "TWO.ZIP", "second file");
    writeList(2, listNaming({"UTIL.ZIP"}));
    putFile(2, "UTIL.ZIP", "a utility");
    putFile(3, "GONE.ZIP", "unlisted, but the area is left out");
    BatchResult r = run("check");
    EXPECT_EQ(r.console, EnteringBatchMode + checkedAreaLines("    1 - Uploads", {}) +
                             checkedAreaLines("    7 - Utilities", {}) + areaLine("    9 - Sysop only", "(excluded)") +
                             checkEnding({}, "No findings."));
    EXPECT_EQ(r.exitCode, 0);
}

// Each kind of finding of one area, on an area of its own; the run ends
// with 1 whenever something was found.
TEST_F(CheckTest, FindingsOfAnArea) {
    struct Case {
        const char* what;
        std::function<void()> build;   // lays out area 1 in its directory (C:\CASE\)
        std::vector<std::string> findings;
    };
    const std::vector<Case> cases = {
        {"a listed file that is not there, another spelt in another case",
         [&] {
             writeList(1, listNaming({"GONE.ZIP", "here.zip"}));
             putFile(1, "HERE.ZIP", "here");
         },
         {"Area 4: listed, not in the download directory: GONE.ZIP"}},
        {"files the list lacks, in name order; the list files and temporary files are no such files",
         [&] {
             writeList(1, listNaming({"LISTED.ZIP"}));
             putFile(1, "LISTED.ZIP", "listed");
             putFile(1, "ZNEW.ZIP", "new");
             putFile(1, "anew.txt", "new too");
             putFile(1, "FILES.BAK", "an old list");
             putFile(1, "files.fix", "a list being fixed");
             putFile(1, "UPLOAD.$$$", "a temporary file");
         },
         {"Area 4: in the download directory, not listed: anew.txt",
          "Area 4: in the download directory, not listed: ZNEW.ZIP"}},
        {"a directory without a list: each of its files",
         [&] { putFile(1, "ALONE.ZIP", "alone"); },
         {"Area 4: in the download directory, not listed: ALONE.ZIP"}},
        {"files whose names cannot be listed",
         [&] {
             writeList(1, listNaming({}));
             putFile(1, "TWO WORDS.ZIP", "a blank");
             putFile(1, "BACK\\SLASH.ZIP", "a path");
         },
         {"Area 4: not listed, its name would lead out of the download directory: BACK\\SLASH.ZIP",
          "Area 4: not listed, its name cannot stand in FILES.BBS: TWO WORDS.ZIP"}},
        {"entries whose names lead out of the area, whatever is on disk",
         [&] {
             writeList(1, listNaming({"..\\SECRET.ZIP", "C:SYSTEM.INI", "SUB/FILE.ZIP"}));
             putFile(1, "C:SYSTEM.INI", "a colon");
         },
         {"Area 4: listed, its name leads out of the download directory: ..\\SECRET.ZIP",
          "Area 4: listed, its name leads out of the download directory: C:SYSTEM.INI",
          "Area 4: listed, its name leads out of the download directory: SUB/FILE.ZIP"}},
        {"a list not read whole: what it names is looked for, what it seems to lack is not told",
         [&] {
             writeList(1, "GOOD.ZIP     fine\r\nLOST.ZIP     nul\0byte\r\nAFTER.ZIP    more\r\n"s);
             putFile(1, "GOOD.ZIP", "good");
             putFile(1, "UNREAD.ZIP", "perhaps listed further on");
         },
         {"Area 4: its list was not read whole: a line holds a zero byte (a binary file?)",
          "Area 4: listed, not in the download directory: LOST.ZIP",
          "Area 4: listed, not in the download directory: AFTER.ZIP"}},
        {"a list that cannot be opened",
         [&] {
             fs::create_directories(host("C:\\CASE\\FILES.BBS"));
             putFile(1, "SOME.ZIP", "some");
         },
         {"Area 4: its list was not read whole: it cannot be opened (it is a directory)"}},
        {"a missing download directory: one finding, not one per entry",
         [&] {
             writeList(1, listNaming({"ONE.ZIP", "TWO.ZIP"}));
             fs::remove_all(host("C:\\CASE\\"));
         },
         {"Area 4: the download directory does not exist: C:\\CASE\\"}},
        {"a download directory that is a file",
         [&] {
             fs::remove_all(host("C:\\CASE\\"));
             ASSERT_TRUE(writeHostFile(tempDir + "/CASE", "a file"));
         },
         {"Area 4: the download directory cannot be read (Not a directory): C:\\CASE\\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tempDir + "/CASE");
        setAreas({{"Case", 4, "C:\\CASE\\", "", 0, 0, false}});
        c.build();
        BatchResult r = run("Check");
        EXPECT_EQ(r.console, EnteringBatchMode + checkedAreaLines("    4 - Case", c.findings) +
                                 checkEnding({}, checkTotal(c.findings.size())));
        EXPECT_EQ(r.exitCode, 1);
    }
}

// A CD-ROM area's disc may be out: neither its missing files nor a
// directory that is not there are findings. What a disc that is in holds
// beside its list still is.
TEST_F(CheckTest, CdRomAreasMissNothing) {
    setAreas({{"Disc in", 10, "C:\\CD1\\", "", 0, 0, true},
              {"Disc out", 11, "C:\\CD2\\", "", 0, 0, true},
              {"Drive gone", 12, "C:\\CD3\\", "", 0, 0, true}});
    writeList(1, listNaming({"ON.ZIP", "MISSING.ZIP"}));
    putFile(1, "ON.ZIP", "on the disc");
    putFile(1, "EXTRA.ZIP", "on the disc, not listed");
    fs::remove_all(host("C:\\CD2\\"));
    fs::remove_all(host("C:\\CD3\\"));
    ASSERT_TRUE(writeHostFile(tempDir + "/CD3", "no directory"));
    BatchResult r = run("Check");
    EXPECT_EQ(r.console,
              EnteringBatchMode +
                  checkedAreaLines("   10 - Disc in", {"Area 10: in the download directory, not listed: EXTRA.ZIP"}) +
                  checkedAreaLines("   11 - Disc out", {}) + checkedAreaLines("   12 - Drive gone", {}) +
                  checkEnding({}, "1 finding in all."));
    EXPECT_EQ(r.exitCode, 1);
}

// A name given by the lists of two or more download directories, in any
// case; a name listed twice in one list, or in two areas of one directory,
// names one file. Names that begin alike are told apart.
TEST_F(CheckTest, NamesListedInSeveralAreas) {
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false},
              {"Games", 2, "C:\\GAMES\\", "", 0, 0, false},
              {"More games", 3, "C:\\MORE\\", "", 0, 0, false},
              {"Games again", 4, "C:\\games\\", "C:\\LISTS\\GAMES4.LST", 0, 0, false}});
    writeList(1, listNaming({"SAME.ZIP", "TWICE.ZIP", "twice.zip", "DOOM.ZIP", "LONGNAME.ZIP"}));
    putFile(1, "SAME.ZIP", "1");
    putFile(1, "TWICE.ZIP", "22");
    putFile(1, "DOOM.ZIP", "333");
    putFile(1, "LONGNAME.ZIP", "88888888");
    writeList(2, listNaming({"same.zip", "QUAKE.ZIP"}));
    putFile(2, "SAME.ZIP", "4444");
    putFile(2, "QUAKE.ZIP", "55555");
    writeList(3, listNaming({"SAME.ZIP", "DOOM.ZIP", "LONGNAME.TXT", "longname.zip"}));
    putFile(3, "SAME.ZIP", "666666");
    putFile(3, "DOOM.ZIP", "7777777");
    putFile(3, "LONGNAME.TXT", "999999999");
    putFile(3, "LONGNAME.ZIP", "0000000000");
    writeList(4, listNaming({"SAME.ZIP", "QUAKE.ZIP"}));
    BatchResult r = run("Check");
    EXPECT_EQ(r.console, EnteringBatchMode + checkedAreaLines("    1 - Uploads", {}) +
                             checkedAreaLines("    2 - Games", {}) + checkedAreaLines("    3 - More games", {}) +
                             checkedAreaLines("    4 - Games again", {}) +
                             checkEnding({"Listed in area 1 and area 3: DOOM.ZIP",
                                          "Listed in area 1 and area 3: LONGNAME.ZIP",
                                          "Listed in area 1, area 2, area 3 and area 4: SAME.ZIP"},
                                         "3 findings in all."));
    EXPECT_EQ(r.exitCode, 1);
}

// Files of the same bytes, under two names or in two areas, are told once
// per content; files of one size and other bytes, empty files, and one
// file reached twice (a directory that two areas share, a second link) are
// not.
TEST_F(CheckTest, FilesOfTheSameContent) {
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false},
              {"Shared", 2, "C:\\SHARED\\", "", 0, 0, false},
              {"Shared again", 3, "C:\\shared\\", "", 0, 0, false},
              {"Copies", 4, "C:\\COPIES\\", "", 0, 0, false}});
    const std::string content = "the same twenty bytes";
    writeList(1, listNaming({"A.ZIP", "B.ZIP", "OTHER.ZIP", "EMPTY1.TXT", "LINKED.ZIP", "LINK2.ZIP"}));
    putFile(1, "A.ZIP", content);
    putFile(1, "B.ZIP", content);
    putFile(1, "OTHER.ZIP", "the same size, other!");
    putFile(1, "EMPTY1.TXT", "");
    putFile(1, "LINKED.ZIP", "one file with two names");
    fs::create_hard_link(tempDir + "/UP/LINKED.ZIP", tempDir + "/UP/LINK2.ZIP");
    writeList(2, listNaming({"SHARED.ZIP", "EMPTY2.TXT", "POINTER.ZIP"}));
    putFile(2, "SHARED.ZIP", "reached through two areas");
    putFile(2, "EMPTY2.TXT", "");
    fs::create_symlink(tempDir + "/UP/LINKED.ZIP", tempDir + "/SHARED/POINTER.ZIP");
    writeList(4, listNaming({"A-COPY.ZIP", "SHARED2.ZIP"}));
    putFile(4, "A-COPY.ZIP", content);
    putFile(4, "SHARED2.ZIP", "reached through two areas");
    BatchResult r = run("Check");
    EXPECT_EQ(r.console,
              EnteringBatchMode + checkedAreaLines("    1 - Uploads", {}) + checkedAreaLines("    2 - Shared", {}) +
                  checkedAreaLines("    3 - Shared again", {}) + checkedAreaLines("    4 - Copies", {}) +
                  checkEnding({"Same content (21 bytes): area 1 A.ZIP, area 1 B.ZIP, area 4 A-COPY.ZIP",
                               "Same content (25 bytes): area 2 SHARED.ZIP, area 4 SHARED2.ZIP"},
                              "2 findings in all."));
    EXPECT_EQ(r.exitCode, 1);
}

// Names of the BBS reach the console and the report as their glyphs: a
// name cannot move the cursor or clear the screen.
TEST_F(CheckTest, ControlBytesOfNamesAreShownAsGlyphs) {
    setAreas({{"Uploads\x1b[2J", 1, "C:\\UP\\", "", 0, 0, false}});
    writeList(1, listNaming({"GONE\x07.ZIP"}));
    putFile(1, "NEW\x1b[H.ZIP", "escape");
    BatchResult r = run("Check OutFile:C:\\REPORT.TXT");
    const std::string name = "Uploads\xe2\x86\x90[2J";
    EXPECT_EQ(r.console,
              EnteringBatchMode + "    1 - " + name + std::string(67 - 8 - 11, ' ') + "2 findings\n" +
                  checkFindingLines({"Area 1: listed, not in the download directory: GONE\xe2\x80\xa2.ZIP",
                                    "Area 1: not listed, its name cannot stand in FILES.BBS: NEW\xe2\x86\x90[H.ZIP"}) +
                  checkEnding({}, "2 findings in all."));
    EXPECT_EQ(file("REPORT.TXT"), r.console.substr(EnteringBatchMode.size()));
}

// The report file holds what the console showed after its first line; it
// is replaced whole by the next run. Check writes no other file.
TEST_F(CheckTest, OutFileKeepsTheReport) {
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false}, {"Games", 2, "C:\\GAMES\\", "", 0, 0, false}});
    writeList(1, listNaming({"GONE.ZIP", "SAME.ZIP"}));
    putFile(1, "SAME.ZIP", "x");
    writeList(2, listNaming({"SAME.ZIP"}));
    putFile(2, "SAME.ZIP", "x");
    ASSERT_TRUE(writeHostFile(tempDir + "/LISTS/CHECK.TXT", std::string(100000, 'o')));
    const auto before = checkTreeState(tempDir);
    BatchResult r = run("Check OutFile:C:\\LISTS\\CHECK.TXT");
    const std::string report = checkedAreaLines("    1 - Uploads", {"Area 1: listed, not in the download directory: GONE.ZIP"}) +
                               checkedAreaLines("    2 - Games", {}) +
                               checkEnding({"Listed in area 1 and area 2: SAME.ZIP",
                                            "Same content (1 byte): area 1 SAME.ZIP, area 2 SAME.ZIP"},
                                           "3 findings in all.");
    EXPECT_EQ(r.console, EnteringBatchMode + report);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(file("LISTS/CHECK.TXT"), report);
    auto after = checkTreeState(tempDir);
    after.erase(tempDir + "/LISTS/CHECK.TXT");
    auto unchanged = before;
    unchanged.erase(tempDir + "/LISTS/CHECK.TXT");
    EXPECT_EQ(after, unchanged);

    putFile(1, "GONE.ZIP", "here now");
    fs::remove(tempDir + "/GAMES/SAME.ZIP");
    writeList(2, listNaming({}));
    r = run("Check OutFile:C:\\LISTS\\CHECK.TXT");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(file("LISTS/CHECK.TXT"), r.console.substr(EnteringBatchMode.size()));
}

// A report that cannot be written is told on the console and ends the run
// with 2; no part of it is left, and an earlier report stays whole. The
// report never takes the place of a list or of SYSFILE.DAT.
TEST_F(CheckTest, OutFileThatCannotBeWritten) {
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false}, {"Nodelist", 2, "C:\\NODES\\", "C:\\LISTS\\NODES.LST", 0, 0, false}});
    writeList(1, listNaming({"GONE.ZIP"}));
    writeList(2, listNaming({}));
    const std::string report =
        checkedAreaLines("    1 - Uploads", {"Area 1: listed, not in the download directory: GONE.ZIP"}) +
        checkedAreaLines("    2 - Nodelist", {}) + checkEnding({}, "1 finding in all.");
    struct Case {
        const char* outFile;
        const char* told;
    };
    const std::vector<Case> cases = {
        {"C:\\NOWHERE\\CHECK.TXT", "C:\\NOWHERE\\CHECK.TXT (No such file or directory)"},
        {"C:\\LISTS", "C:\\LISTS (Is a directory)"},
        {"C:\\UP\\files.bbs", "C:\\UP\\files.bbs (it is named as a file list)"},
        {"C:\\lists\\nodes.lst", "C:\\lists\\nodes.lst (it is the file list of area 2)"},
        {"C:\\LORA\\SYSFILE.DAT", "C:\\LORA\\SYSFILE.DAT (it is SYSFILE.DAT)"},
    };
    const std::string uploadsList = readList(1), nodesList = readList(2);
    const std::string sysfile = file("LORA/SYSFILE.DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outFile);
        BatchResult r = run(("Check OutFile:" + std::string(c.outFile)).c_str());
        EXPECT_EQ(r.console, EnteringBatchMode + report + "\aUnable to write the file " + c.told + ".\n");
        EXPECT_EQ(r.exitCode, CheckFailedExit);
    }
    EXPECT_FALSE(exists("NOWHERE"));
    EXPECT_EQ(readList(1), uploadsList);
    EXPECT_EQ(readList(2), nodesList);
    EXPECT_EQ(file("LORA/SYSFILE.DAT"), sysfile);

    // A disk that fills up: the earlier report stays, and no temporary file.
    ASSERT_TRUE(writeHostFile(tempDir + "/LISTS/CHECK.TXT", "the earlier report"));
    BatchResult r = runWithFileSizeLimit("Check OutFile:C:\\LISTS\\CHECK.TXT", 100);
    EXPECT_EQ(r.console, EnteringBatchMode + report + "\aUnable to write the file C:\\LISTS\\CHECK.TXT (File too large).\n");
    EXPECT_EQ(r.exitCode, CheckFailedExit);
    EXPECT_EQ(file("LISTS/CHECK.TXT"), "the earlier report");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tempDir + "/LISTS")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CHECK.TXT", "NODES.LST"}));
}

// Without SYSFILE.DAT there is nothing to check: the run fails with 2 and
// writes no report.
TEST_F(CheckTest, MissingSysfileFailsTheRun) {
    fs::remove(tempDir + "/LORA/SYSFILE.DAT");
    BatchResult r = run("Check OutFile:C:\\LISTS\\CHECK.TXT");
    EXPECT_EQ(r.console, EnteringBatchMode + "\aUnable to find the file-area description of LoraBBS!\n");
    EXPECT_EQ(r.exitCode, CheckFailedExit);
    EXPECT_FALSE(exists("LISTS/CHECK.TXT"));
}

// CD and NoCD together take no area: the run did nothing it was asked.
TEST_F(CheckTest, CdAndNoCdTogetherFailTheRun) {
    BatchResult r = run("Check CD NoCD");
    EXPECT_EQ(r.console, EnteringBatchMode + "\aGeneral failure! You can't use the options 'CD' and 'NoCD' together.\n");
    EXPECT_EQ(r.exitCode, CheckFailedExit);
}

// The count fits the twelve columns from 68 to 79, however large.
TEST_F(CheckTest, CountsFitTheirColumns) {
    const std::vector<std::pair<int64_t, std::string>> counts = {
        {0, "no findings"},         {1, "1 finding"},          {2, "2 findings"},
        {999, "999 findings"},      {1000, "1000 found"},      {999999, "999999 found"},
        {1000000, "over 999999"},   {INT64_MAX, "over 999999"},
    };
    for (const auto& [findings, text] : counts) {
        EXPECT_EQ(findingsCountText(findings), text);
        EXPECT_LE(text.size(), 12u);
    }
}

}  // namespace
