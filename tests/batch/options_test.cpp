// The batch command line: options, the walk over the areas and the console lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "batch/batch.h"
#include "batch/daynumber.h"
#include "console/console.h"
#include "tests/support/batchfixture.h"

namespace {

// Checks how option words change a BatchOptions, how a date becomes a day number, and what whole
// runs print for each area. The option tests call resetBatchOptions before parseBatchOptions,
// since an option that is absent or ignored leaves its starting value in place. The runs go
// through BatchRunTest, which compares the complete console text. Archivers are numbered from 1 in
// the order they are configured here, ZIP 1 and ARJ 2, with 0 for none.
void configureArchivers() {
    setDefaultSettings();
    applyConfigurationLine("ZIP zip");
    applyConfigurationLine("ARJ arj");
}

struct OptionCase {
    const char* options;
    bool takeCd;
    bool takeOther;
    int archiver;
    const char* base;
    std::set<unsigned> groups;   // empty: the initial set of all groups
};

TEST(BatchOptions, EachOptionAndItsIgnoredForms) {
    configureArchivers();
    const std::string longBase(150, 'B');
    const std::string longOption = "OutFile:" + longBase;
    // Of a repeated option the last valid one counts: "group:2 Group:4" leaves group 4 alone,
    // while the unknown archiver XYZ leaves the earlier ARJ in place. Group numbers end at 1039,
    // so 1030-5000 gives ten groups, and a group without digits reads as 0.
    const std::vector<OptionCase> cases = {
        {"", true, true, 0, "", {}},
        {"CD", true, false, 0, "", {}},
        {"cd", true, false, 0, "", {}},
        {"CD CD", true, false, 0, "", {}},
        {"NoCD", false, true, 0, "", {}},
        {"NOCD", false, true, 0, "", {}},
        {"CDROM NoCDs C", true, true, 0, "", {}},
        {"Compress:ZIP", true, true, 1, "", {}},
        {"compress:arj", true, true, 2, "", {}},
        {"Compress:RAR", true, true, 0, "", {}},          // keyword absent from the configuration
        {"Compress:", true, true, 0, "", {}},
        {"Compress:ZIP Compress:ARJ", true, true, 2, "", {}},
        {"Compress:ARJ Compress:XYZ", true, true, 2, "", {}},
        {"Compres:ZIP", true, true, 0, "", {}},
        {"OutFile:X", true, true, 0, "X", {}},
        {"outfile:a OUTFILE:b", true, true, 0, "b", {}},
        {"OutFile:", true, true, 0, "", {}},
        {"OutFile:C:\\BBS\\TOP", true, true, 0, "C:\\BBS\\TOP", {}},
        {"Group:", true, true, 0, "", {}},
        {"Group:3", true, true, 0, "", {3}},
        {"group:2 Group:4", true, true, 0, "", {4}},
        {"Group:1,5-7,1039,1040", true, true, 0, "", {1, 5, 6, 7, 1039}},
        {"Group:1030-5000", true, true, 0, "", {1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039}},
        {"Group:x", true, true, 0, "", {0}},
        {"Group:12abc-14", true, true, 0, "", {12, 13, 14}},
        {"  CD   Compress:ZIP  ", true, false, 1, "", {}},
    };
    for (const OptionCase& c : cases) {
        BatchOptions options;
        resetBatchOptions(options);
        parseBatchOptions(c.options, options);
        EXPECT_EQ(options.takeCdAreas, c.takeCd) << c.options;
        EXPECT_EQ(options.takeOtherAreas, c.takeOther) << c.options;
        EXPECT_EQ(options.archiverIndex, c.archiver) << c.options;
        EXPECT_STREQ(options.bulletinBase, c.base) << c.options;
        for (unsigned group : {0u, 1u, 3u, 4u, 5u, 8u, 12u, 14u, 1030u, 1039u, 1040u, 65535u}) {
            // Without a chosen group every number is taken, even 1040 and 65535, which the Group
            // lists above leave out.
            bool expected = c.groups.empty() || c.groups.count(group) == 1;
            EXPECT_EQ(groupTaken(options.groups, group), expected) << c.options << " group " << group;
        }
    }

    BatchOptions options;
    resetBatchOptions(options);
    parseBatchOptions(longOption.c_str(), options);
    // The 150 characters are cut to the first 99 rather than refused.
    EXPECT_EQ(std::string(options.bulletinBase), longBase.substr(0, 99));
}

// The range 7-3 holds no number, but the option still replaces the initial set of all groups, so
// nothing is left, not even 3 or 7.
TEST(BatchOptions, BackwardRangeLeavesNoGroup) {
    BatchOptions options;
    resetBatchOptions(options);
    parseBatchOptions("Group:7-3", options);
    for (unsigned group : {0u, 3u, 5u, 7u, 1039u, 1040u})
        EXPECT_FALSE(groupTaken(options.groups, group)) << group;
}

// The number is the day, the days of the months before it, 365 * y - 365, and y / 4 in whole
// numbers: 98-5-20 gives 20 + 120 + 35770 - 365 + 24 = 35569. Year 100 gets one more, and month 0
// or 13 adds no month days.
TEST(DayNumber, FollowsTheListRule) {
    struct Case {
        int y, month, day;
        int32_t number;
    };
    for (const Case& c : std::vector<Case>{
             {98, 5, 20, 20 + 120 + 365 * 98 - 365 + 24},
             {80, 1, 1, 1 + 365 * 80 - 365 + 20},
             {100, 1, 5, 5 + 36500 - 365 + 25 + 1},
             {96, 12, 31, 31 + 334 + 365 * 96 - 365 + 24},
             {96, 13, 1, 1 + 365 * 96 - 365 + 24},
             {96, 0, 1, 1 + 365 * 96 - 365 + 24},
         })
        EXPECT_EQ(dayNumber(c.y, c.month, c.day), c.number) << c.y << "-" << c.month << "-" << c.day;
    // No leap day is counted: 28 February and 1 March 2000 are one day apart.
    EXPECT_EQ(dayNumber(100, 3, 1) - dayNumber(100, 2, 28), 1);
}

class BatchRunTest : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        useLists("C:\\ALLFILES.TXT", "C:\\NEWFILES.TXT");
    }
    // The console of a run, which must succeed.
    std::string console(const char* commandLine) {
        BatchResult result = run(commandLine);
        EXPECT_EQ(result.exitCode, 0);
        return result.console;
    }
};

// An unknown word is told with a bell, but the run still ends with 0, which console() expects, and
// no list is created. Words must match whole: "FileLists" and "Best" are refused, and so is "Help"
// with a second word.
TEST_F(BatchRunTest, UnknownCommandWords) {
    for (const char* line : {"Help FileList", "Foo", "FileLists", "File List", "Best"}) {
        EXPECT_EQ(console(line), EnteringBatchMode + "\aGeneral failure! No command arguments entered.\n") << line;
        EXPECT_FALSE(std::filesystem::exists(tempDir + "/ALLFILES.TXT")) << line;
    }
}

TEST_F(BatchRunTest, HelpShowsTheHelpPageAndPrintsNothing) {
    // The console is reset before each run, so that text in row 1 can only come from that run.
    resetConsole();
    for (const char* line : {"Help", "help", "HELP"}) {
        EXPECT_EQ(console(line), "") << line;
        EXPECT_NE(screenRow(1), std::string(80, ' ')) << line;   // the frame was drawn
        resetConsole();
    }
    EXPECT_FALSE(std::filesystem::exists(tempDir + "/ALLFILES.TXT"));
    EXPECT_FALSE(std::filesystem::exists(tempDir + "/TOP25D.ASC"));
}

// The reference example: the count stands in column 68.
TEST_F(BatchRunTest, AreaLinesPutTheCountInColumn68) {
    setAreas({
        {"Uploads", 1, "C:\\UP\\", "", 0, 0, false},
        {"Sysop only", 2, "C:\\SYSOP\\", "", 0, 200, false},
    });
    std::string list;
    for (int i = 0; i < 12; ++i)
        list += "FILE" + std::to_string(i) + ".ZIP  text\r\n";
    // No file is put on disk, yet the area line says 12: it counts the entries of the list, not
    // the files present.
    writeList(1, list);
    EXPECT_EQ(console("FileList"),
              EnteringBatchMode + "    1 - Uploads                                                    12 file(s)\n"
                                  "    2 - Sysop only                                                 (excluded)\n");
}

// The count is padded to column 68 only while there is room. The first line is 8 + 59 = 67 long,
// so the count follows with no blank; the second, at 9 + 70 = 79, gets a single blank.
TEST_F(BatchRunTest, LongAreaNames) {
    const std::string name59(59, 'N');   // "    1 - " and the name end in column 67
    const std::string name70(70, 'L');
    setAreas({
        {name59, 1, "C:\\A\\", "", 0, 0, false},
        {name70, -32768, "C:\\B\\", "", 0, 0, false},
    });
    EXPECT_EQ(console("BestDownload"), EnteringBatchMode + "    1 - " + name59 + "0 file(s)\n" +
                                           "-32768 - " + name70 + " 0 file(s)\n");
}

TEST_F(BatchRunTest, AreaFilters) {
    setAreas({
        {"Plain", 1, "C:\\A\\", "", 2, 0, false},
        {"Disc", 2, "C:\\B\\", "", 4, 0, true},
        {"Normal level", 3, "C:\\C\\", "", 4, 64, false},
        {"High group", 4, "C:\\D\\", "", 2000, 0, false},
    });
    struct Case {
        const char* line;
        int32_t maxLevel;
        const char* taken;   // one letter per area: t taken, x excluded
    };
    // An area is taken when its level is at most MaxLevel and the options choose its kind and
    // group: level 64 is out at 48 and in at 64. Group 2000 passes while no Group option is given,
    // but not with 0-1039.
    for (const Case& c : std::vector<Case>{
             {"FileList", 0, "ttxt"},
             {"FileList", 48, "ttxt"},
             {"FileList", 64, "tttt"},
             {"filelist cd", 64, "xtxx"},
             {"FileList NoCD", 64, "txtt"},
             {"BestDownload CD CD", 64, "xtxx"},
             {"FileList Group:4", 64, "xttx"},
             {"FileList Group:2 Group:4", 64, "xttx"},
             {"FileList Group:7-3", 64, "xxxx"},
             {"FileList Group:0-1039", 64, "tttx"},
         }) {
        settings.maxLevel = c.maxLevel;
        std::string expected = EnteringBatchMode;
        const char* names[] = {"Plain", "Disc", "Normal level", "High group"};
        for (int i = 0; i < 4; ++i)
            expected += areaLine("    " + std::to_string(i + 1) + " - " + names[i],
                                 c.taken[i] == 't' ? "0 file(s)" : "(excluded)");
        EXPECT_EQ(console(c.line), expected) << c.line << " MaxLevel " << c.maxLevel;
    }
}

// A trailing piece shorter than a record is not an area.
TEST_F(BatchRunTest, PartialRecordIsNotAnArea) {
    setAreas({{"One", 1, "C:\\A\\", "", 0, 0, false}, {"Two", 2, "C:\\B\\", "", 0, 0, false}});
    std::string sysfile = readHostFile(tempDir + "/LORA/SYSFILE.DAT");
    // Two areas make 1280 bytes, so a record is 640. The 20 bytes added give 1300, still two whole
    // records, and must not bring a third line.
    ASSERT_EQ(sysfile.size(), 1280u);
    sysfile += std::string(20, 'Z');
    writeHostFile(tempDir + "/LORA/SYSFILE.DAT", sysfile);
    EXPECT_EQ(console("FileList"),
              EnteringBatchMode + areaLine("    1 - One", "0 file(s)") + areaLine("    2 - Two", "0 file(s)"));
}

TEST_F(BatchRunTest, AreaNamesReachStandardOutputAsUtf8) {
    setAreas({{"Caf\x82 \xc4\xc4", 1, "C:\\A\\", "", 0, 0, false}});
    // The padding counts the 15 characters shown, not their UTF-8 bytes: the accented letter is
    // one stored byte but two in the output, and each box line is three. Counting bytes would put
    // the count left of column 68.
    std::string expected = "    1 - Caf\xc3\xa9 \xe2\x94\x80\xe2\x94\x80" + std::string(67 - 15, ' ') + "0 file(s)\n";
    EXPECT_EQ(console("FileList"), EnteringBatchMode + expected);
}

}  // namespace
