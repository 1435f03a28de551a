// The demo tool: its refusals, and that the BBS it lays out is what the
// program and the end-to-end tests expect of it: a configuration the program
// reads, lists that load and save back byte for byte, areas of every kind,
// archives from which the configured unzip extracts FILE_ID.DIZ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "batch/batch.h"
#include "browser/browser.h"
#include "browser/import.h"
#include "browser/pictures.h"
#include "os/paths.h"
#include "os/process.h"
#include "tests/support/shell.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

const std::string DemoToolPath = MORVANTI_BINARY_DIR "/morvanti-demo";

struct ToolRun {
    int exitCode;
    std::string output;   // standard output and standard error
};

ToolRun runTool(const std::string& arguments) {
    ToolRun run{-1, ""};
    run.exitCode = runShell(shellQuote(DemoToolPath) + " " + arguments + " 2>&1", &run.output);
    return run;
}

class DemoTool : public ::testing::Test {
protected:
    void SetUp() override {
        char templateName[] = "/tmp/morvanti-demo-test-XXXXXX";
        ASSERT_NE(::mkdtemp(templateName), nullptr);
        base = templateName;
        char current[4096];
        ASSERT_NE(::getcwd(current, sizeof current), nullptr);
        savedDirectory_ = current;
    }
    void TearDown() override {
        if (!savedDirectory_.empty() && ::chdir(savedDirectory_.c_str()) != 0) std::perror("chdir");
        clearDriveMap();
        std::error_code error;
        fs::remove_all(base, error);
    }

    // Lays out a BBS with the tool and reads its configuration as the
    // program's start-up does, with the BBS as the current directory.
    void layOutAndEnter(const std::string& options) {
        bbs = base + "/bbs";
        ToolRun run = runTool(options + " " + shellQuote(bbs));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_EQ(::chdir(bbs.c_str()), 0);
        clearDriveMap();
        testing::internal::CaptureStdout();
        bool read = readConfiguration();
        std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(read) << printed;
        clearFileTable();
    }

    std::vector<AreaRecord> areaRecords() {
        std::vector<AreaRecord> records;
        for (int position = 1; position <= countAreaRecords(); ++position) {
            AreaRecord record{};
            EXPECT_TRUE(readAreaRecord(position, record));
            records.push_back(record);
        }
        return records;
    }

    std::string base;
    std::string bbs;

private:
    std::string savedDirectory_;
};

TEST_F(DemoTool, RefusesBadArgumentsWithAMessageAndExitCodeOne) {
    std::string file = base + "/plain-file";
    ASSERT_TRUE(writeHostFile(file, "x"));
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"", "no directory given"},
        {shellQuote(file), "is not a directory"},
        {shellQuote(file + "/sub"), "cannot create"},
        {"--areas 0 --files 5 " + shellQuote(base + "/a"), "--areas needs a number"},
        {"--areas 5 --files 3000 " + shellQuote(base + "/b"), "--files needs a number"},
        {"--areas 5 " + shellQuote(base + "/c"), "go together"},
        {"--unique " + shellQuote(base + "/g"), "--unique goes with --areas and --files"},
        {"--colour " + shellQuote(base + "/d"), "unknown option"},
        {shellQuote(base + "/e") + " " + shellQuote(base + "/f"), "more than one directory"},
    };
    for (const Case& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
    }
}

// A directory that holds anything (a real BBS, say) is left as it is unless
// --force is given; an empty one is used as it stands.
TEST_F(DemoTool, RefusesADirectoryThatIsNotEmptyUnlessForced) {
    const std::string cfg = "Drive C: /srv/lora\r\nLoraConfig C:\\LORA\\CONFIG.DAT\r\n";
    struct Case {
        std::string arguments;   // in front of the directory
        bool hidden;             // the only entry is a hidden file
    };
    const Case cases[] = {{"", false}, {"", true}, {"--areas 2 --files 3", false}};
    int n = 0;
    for (const Case& c : cases) {
        std::string dir = base + "/bbs" + std::to_string(++n);
        std::string file = dir + (c.hidden ? "/.profile" : "/MORVANTI.CFG");
        ASSERT_TRUE(writeHostFile(file, cfg));
        ToolRun run = runTool(c.arguments + " " + shellQuote(dir));
        EXPECT_EQ(run.exitCode, 1) << c.arguments << run.output;
        EXPECT_NE(run.output.find("is not empty"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("--force"), std::string::npos) << run.output;
        EXPECT_EQ(readHostFile(file), cfg);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << c.arguments;
    }

    std::string forced = base + "/bbs1";
    ToolRun run = runTool("--force " + shellQuote(forced));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(readHostFile(forced + "/MORVANTI.CFG"), cfg);
    EXPECT_TRUE(fs::exists(forced + "/LORA/SYSFILE.DAT"));

    std::string empty = base + "/empty";
    fs::create_directories(empty);
    run = runTool(shellQuote(empty));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(empty + "/LORA/SYSFILE.DAT"));
}

TEST_F(DemoTool, ConfigurationNamesTheBbsAndTheArchivers) {
    layOutAndEnter("");
    EXPECT_STREQ(settings.bbsConfigPath, "C:\\LORA\\CONFIG.DAT");
    EXPECT_STREQ(settings.archivers[UnzipArchiver].program, "unzip");
    EXPECT_STREQ(settings.archivers[ZipArchiver].program, "zip");
    EXPECT_STREQ(settings.archivers[ArjArchiver].program, "arj");
    EXPECT_STREQ(settings.archivers[LzhArchiver].program, "lha");
    EXPECT_STREQ(settings.jpgViewer, "sh VIEWPIC.SH");
    EXPECT_STREQ(settings.gifViewer, "sh VIEWPIC.SH");
    EXPECT_STREQ(settings.archiveShell, "sh VIEWARC.SH");
    EXPECT_TRUE(fs::exists(bbs + "/VIEWPIC.SH"));
    EXPECT_TRUE(fs::exists(bbs + "/VIEWARC.SH"));
    EXPECT_STREQ(settings.allFilesList, "C:\\LORA\\ALLFILES.TXT");
    EXPECT_EQ(settings.newFilesDays, 30);
    EXPECT_EQ(settings.maxLevel, 64);
    EXPECT_EQ(sysopName(), "Joan Verhoeven");
    EXPECT_EQ(systemName(), "The Harbour Light BBS");
    EXPECT_EQ(bbsZone(), 2);
    EXPECT_EQ(bbsNet(), 280);
    EXPECT_EQ(bbsNode(), 1);
    EXPECT_EQ(counterOpen(), '[');
    EXPECT_EQ(counterClose(), ']');
    EXPECT_TRUE(fs::exists(bbs + "/MORVANTI.HLP"));
}

// The areas cover what the demo is for: scrolling, CD-ROM, a separate list
// file, a missing list, several groups and access levels.
TEST_F(DemoTool, AreasOfEveryKind) {
    layOutAndEnter("");
    std::vector<AreaRecord> records = areaRecords();
    ASSERT_GE(records.size(), 8u);
    bool cdRom = false, separateList = false, missingList = false, scrolls = false;
    std::set<unsigned> groups, levels;
    for (size_t i = 0; i < records.size(); ++i) {
        const AreaRecord& area = records[i];
        groups.insert(area.groupNumber);
        levels.insert(area.accessLevel);
        cdRom = cdRom || (area.areaFlags & 1);
        separateList = separateList || area.fileListPath[0] != '\0';
        std::string list = listFilePath(area.downloadPath, area.fileListPath);
        EXPECT_TRUE(fs::is_directory(hostPath(area.downloadPath))) << area.areaName;
        if (!fs::exists(hostPath(list))) {
            missingList = true;
            continue;
        }
        scrolls = scrolls || readFileList(static_cast<int>(i + 1), 0) > 21;
    }
    EXPECT_TRUE(cdRom);
    EXPECT_TRUE(separateList);
    EXPECT_TRUE(missingList);
    EXPECT_TRUE(scrolls);
    EXPECT_GE(groups.size(), 3u);
    EXPECT_GE(levels.size(), 3u);
}

// Every list is in the form the program writes: loading and saving it gives
// the same bytes, and the backup holds the list as it was. The end-to-end
// test relies on this when it compares the list before and after a save.
TEST_F(DemoTool, EveryListSavesBackByteForByte) {
    layOutAndEnter("");
    std::vector<AreaRecord> records = areaRecords();
    int lists = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const AreaRecord& area = records[i];
        std::string list = hostPath(listFilePath(area.downloadPath, area.fileListPath));
        if (!fs::exists(list)) continue;
        ++lists;
        std::string original = readHostFile(list);
        int count = readFileList(static_cast<int>(i + 1), 0);
        ASSERT_GT(count, 0) << area.areaName;
        ASSERT_TRUE(writeFileList(area.downloadPath, area.fileListPath, area.areaNumber)) << area.areaName;
        EXPECT_EQ(readHostFile(list), original) << area.areaName;
        std::string backup = hostPath(backupFilePath(area.downloadPath, area.fileListPath, area.areaNumber));
        EXPECT_EQ(readHostFile(backup), original) << area.areaName;
    }
    EXPECT_GE(lists, 7);
}

// The first area has what the browser's commands are tried on: an off-line
// entry, download counters, continuation and comment lines, and a file on
// disk that the list lacks.
TEST_F(DemoTool, UploadsAreaHoldsTheCasesToTry) {
    layOutAndEnter("");
    int count = readFileList(1, 0);
    ASSERT_GT(count, 5);
    bool offLine = false, comment = false, continued = false, counter = false;
    std::set<std::string> listed;
    for (int slot = 0; slot < count; ++slot) {
        const FileRecord& record = slotRecord(slot);
        const char* description = slotDescription(slot).c_str();
        if (record.flags & CommentLineFlag) {
            comment = true;
            continue;
        }
        listed.insert(record.name);
        offLine = offLine || record.size == 0;
        continued = continued || std::strchr(description, static_cast<char>(LineSeparator)) != nullptr;
        counter = counter || description[0] == '[';
    }
    EXPECT_TRUE(offLine);
    EXPECT_TRUE(comment);
    EXPECT_TRUE(continued);
    EXPECT_TRUE(counter);
    EXPECT_EQ(listed.count("NEWGAME.ZIP"), 0u);
    EXPECT_TRUE(fs::exists(bbs + "/FILES/UPLOADS/NEWGAME.ZIP"));
}

// The archives are real: the configured unzip, with the switches the program
// adds, extracts their FILE_ID.DIZ into the current directory.
TEST_F(DemoTool, ArchivesGiveTheirFileIdDizToUnzip) {
    if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
    layOutAndEnter("");
    std::string work = base + "/extract";
    fs::create_directories(work);
    std::string archive = bbs + "/FILES/UPLOADS/MORVDEMO.ZIP";
    std::string command = "cd " + shellQuote(work) + " && unzip -e -C " + shellQuote(archive) + " FILE_ID.DIZ >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string diz = readHostFile(work + "/FILE_ID.DIZ");
    EXPECT_EQ(diz.rfind("Morvanticelle 0.30 - file-area manager\r\n", 0), 0u) << diz;
}

// The import, picture and add keys have something to work on: the program's
// own import gets FILE_ID.DIZ out of a ZIP, an ARJ and an LZH archive of the
// Uploads area, which also holds files the list lacks, among them a picture;
// the Pictures area has a GIF and a JFIF picture whose sizes are read.
TEST_F(DemoTool, ImportAndPictureKeysHaveSomethingToWorkOn) {
    if (std::system("command -v unzip >/dev/null && command -v arj >/dev/null && command -v lha >/dev/null") != 0)
        GTEST_SKIP() << "unzip, arj and lha (lhasa) are needed";
    layOutAndEnter("");
    BrowserState uploads;
    ASSERT_TRUE(readAreaRecord(1, uploads.area));
    readFileList(1);
    std::set<std::string> listed;
    for (int slot = 0; slot <= lastSlot(); ++slot) listed.insert(slotRecord(slot).name);
    for (const char* missing : {"NEWGAME.ZIP", "TIDES.LZH", "QUAYSIDE.JPG"}) {
        EXPECT_EQ(listed.count(missing), 0u) << missing;
        EXPECT_TRUE(fs::exists(bbs + "/FILES/UPLOADS/" + missing)) << missing;
    }
    ASSERT_TRUE(appendSlot());
    int probe = lastSlot();
    struct Case {
        const char* name;
        const char* firstLine;
    };
    const Case archives[] = {{"NEWGAME.ZIP", "Harbour Trader - a trading game door"},
                             {"HARBMAP.ARJ", "Harbour Map 2.0 - charts of the harbour"},
                             {"TIDES.LZH", "Tide tables 1998 for the harbour"}};
    testing::internal::CaptureStdout();
    for (const Case& c : archives) {
        slotRecord(probe).name = c.name;
        slotDescription(probe) = "none";
        std::string text = importFileIdDiz(uploads, probe);
        EXPECT_EQ(text.substr(0, text.find(static_cast<char>(LineSeparator))), c.firstLine) << c.name;
    }
    testing::internal::GetCapturedStdout();

    BrowserState pictures;
    ASSERT_TRUE(readAreaRecord(3, pictures.area));
    readFileList(3);
    std::set<std::string> measured;
    for (int slot = 0; slot <= lastSlot(); ++slot)
        if (readPictureSize(pictures, slot) != slotDescription(slot)) measured.insert(slotRecord(slot).name);
    EXPECT_EQ(measured.count("LIGHTHSE.GIF"), 1u);
    EXPECT_EQ(measured.count("DUNES.JPG"), 1u);
}

// Pictures carry the size fields where the picture reader looks for them.
TEST_F(DemoTool, PicturesCarryTheirSizeFields) {
    layOutAndEnter("");
    std::string gif = readHostFile(bbs + "/FILES/PICTURES/LIGHTHSE.GIF");
    ASSERT_GE(gif.size(), 10u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    auto le16 = [](const std::string& s, size_t at) {
        return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
    };
    auto be16 = [](const std::string& s, size_t at) {
        return static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]);
    };
    EXPECT_EQ(le16(gif, 6), 320);
    EXPECT_EQ(le16(gif, 8), 200);

    std::string jpg = readHostFile(bbs + "/FILES/PICTURES/DUNES.JPG");
    ASSERT_GE(jpg.size(), 11u);
    EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF);
    EXPECT_EQ(jpg.substr(6, 5), std::string("JFIF\0", 5));
    size_t sof = jpg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(be16(jpg, sof + 5), 480);   // height
    EXPECT_EQ(be16(jpg, sof + 7), 640);   // width
}

// The demo's FileList writes web pages that can be opened: its
// configuration names their directory, which the tool makes, and every page
// the index links to is there and parses. The synthetic BBS writes none, so
// that the benchmark's FileList rows measure the lists alone.
TEST_F(DemoTool, FileListWritesWebPagesThatCanBeOpened) {
    layOutAndEnter("");
    EXPECT_STREQ(settings.htmlDirectory, "C:\\LORA\\WWW");
    const std::string pages = bbs + "/LORA/WWW";
    EXPECT_TRUE(fs::is_directory(pages));
    testing::internal::CaptureStdout();
    int exitCode = runBatchMode("FileList");
    std::string console = testing::internal::GetCapturedStdout();
    ASSERT_EQ(exitCode, 0) << console;
    std::string index = readHostFile(pages + "/index.html");
    EXPECT_NE(index.find("<h1>The Harbour Light BBS</h1>"), std::string::npos) << index;
    EXPECT_EQ(index.find("Sysop only"), std::string::npos);   // above MaxLevel
    std::set<std::string> linked;
    for (size_t at = index.find("href=\""); at != std::string::npos; at = index.find("href=\"", at + 1))
        linked.insert(index.substr(at + 6, index.find('"', at + 6) - at - 6));
    EXPECT_EQ(linked, (std::set<std::string>{"index.html", "new.html", "area-1.html", "area-2.html", "area-3.html",
                                             "area-4.html", "area-10.html", "area-12.html", "area-20.html"}));
    for (const std::string& page : linked) {
        SCOPED_TRACE(page);
        std::string errors;
        EXPECT_EQ(runShell("xmllint --noout " + shellQuote(pages + "/" + page) + " 2>&1", &errors), 0) << errors;
        EXPECT_TRUE(errors.empty()) << errors;
    }
    EXPECT_NE(readHostFile(pages + "/area-4.html").find("Übersicht über die Dateibereiche (deutsch)"),
              std::string::npos);

    clearDriveMap();
    ASSERT_EQ(::chdir(base.c_str()), 0);
    layOutAndEnter("--force --areas 2 --files 3");
    EXPECT_STREQ(settings.htmlDirectory, "");
}

// The synthetic BBS: N areas of M entries, comment and continuation lines,
// real files, a few off-line entries.
TEST_F(DemoTool, SyntheticBbsHasTheAskedSize) {
    layOutAndEnter("--areas 3 --files 120");
    ASSERT_EQ(countAreaRecords(), 3);
    for (int position = 1; position <= 3; ++position) {
        ASSERT_EQ(readFileList(position, 0), 120);
        int comments = 0, offLine = 0, continued = 0;
        for (int slot = 0; slot < 120; ++slot) {
            if (slotRecord(slot).flags & CommentLineFlag)
                ++comments;
            else if (slotRecord(slot).size == 0)
                ++offLine;
            if (slotDescription(slot).find(static_cast<char>(LineSeparator)) != std::string::npos) ++continued;
        }
        EXPECT_GT(comments, 0);
        EXPECT_GT(offLine, 0);
        EXPECT_LT(offLine, 10);
        EXPECT_GT(continued, 20);
    }
}

// With --unique, every name is in one area and every size is there once, but
// for three files of one size and other bytes in each area: Check finds the
// off-line entries and nothing over all areas.
TEST_F(DemoTool, UniqueSyntheticBbsGivesCheckOnlyItsOffLineEntries) {
    layOutAndEnter("--unique --areas 3 --files 120");
    std::map<uintmax_t, int> filesOfSize;
    std::set<std::string> names;
    size_t files = 0;
    for (const auto& area : fs::directory_iterator(bbs + "/FILES")) {
        for (const auto& file : fs::directory_iterator(area.path())) {
            if (file.path().filename() == "FILES.BBS") continue;
            ++files;
            ++filesOfSize[file.file_size()];
            names.insert(file.path().filename().string());
        }
    }
    EXPECT_EQ(names.size(), files);
    std::map<int, int> sizesShared;   // files of one size -> how many sizes
    for (const auto& [size, count] : filesOfSize) ++sizesShared[count];
    EXPECT_EQ(sizesShared, (std::map<int, int>{{1, static_cast<int>(files) - 9}, {3, 3}}));

    testing::internal::CaptureStdout();
    int exitCode = runBatchMode("Check");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 1);
    std::istringstream lines(console);
    int findings = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("        ", 0) != 0) continue;
        ++findings;
        EXPECT_NE(line.find(": listed, not in the download directory: "), std::string::npos) << line;
    }
    EXPECT_EQ(findings, 6);
    EXPECT_NE(console.find("Over all areas" + std::string(53, ' ') + "no findings\n"), std::string::npos) << console;
}

}  // namespace
