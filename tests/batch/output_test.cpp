// What a batch run tells on the console besides its area lines: outputs that
// could not be written (and the exit code that follows), lists that were not
// read whole, and the BBS's bytes shown as glyphs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "areas/filetable.h"
#include "batch/batch.h"
#include "tests/support/batchfixture.h"

namespace {

namespace fs = std::filesystem;

class BatchOutputTest : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        applyConfigurationLine("ZIP zip");
        setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false}});
        // Many old files and one new one: the all-files list is long, the
        // new-files list short.
        std::string list = "NEW.ZIP      [12] The newest file\r\n";
        addFile(1, "NEW.ZIP", 100);   // 1998-05-17: new
        for (int i = 0; i < 300; ++i) {
            std::string name = "OLD" + std::to_string(i) + ".ZIP";
            list += name + std::string(13 - name.size(), ' ') + "[3] An old file with a description of some length\r\n";
            addFile(1, name, 10 + i, defaultTime() - 100 * 86400);
        }
        writeList(1, list);
    }

    std::set<std::string> namesIn(const std::string& relative) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(tempDir + "/" + relative))
            names.insert(entry.path().filename().string());
        return names;
    }

    static size_t occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }
};

const std::string UploadsLine = areaLine("    1 - Uploads", "301 file(s)");

// A list that cannot be created is named on the console; the other list is
// written whole, and the run ends with 1.
TEST_F(BatchOutputTest, ListInAMissingDirectory) {
    struct Case {
        const char* all;
        const char* fresh;
        const char* failed;   // the list that cannot be written
        const char* good;     // the host path of the one that can
    };
    for (const Case& c : std::vector<Case>{
             {"C:\\NOWHERE\\ALLFILES.TXT", "C:\\LISTS\\NEWFILES.TXT", "C:\\NOWHERE\\ALLFILES.TXT", "LISTS/NEWFILES.TXT"},
             {"C:\\LISTS\\ALLFILES.TXT", "C:\\NOWHERE\\NEWFILES.TXT", "C:\\NOWHERE\\NEWFILES.TXT", "LISTS/ALLFILES.TXT"},
         }) {
        SCOPED_TRACE(c.failed);
        fs::remove_all(tempDir + "/LISTS");
        fs::create_directories(tempDir + "/LISTS");
        useLists(c.all, c.fresh);
        BatchResult r = run("FileList");
        EXPECT_EQ(r.console, EnteringBatchMode + "\aUnable to write the file " + c.failed +
                                 " (No such file or directory).\n" + UploadsLine);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(exists("NOWHERE"));
        std::string good = file(c.good);
        EXPECT_NE(good.find("NEW.ZIP"), std::string::npos);
        EXPECT_NE(good.find(" A total of "), std::string::npos);   // finished
    }
}

// A list that stops mid-line (the disk is full) is removed and not packed;
// the new-files list, which fitted, is packed as usual.
TEST_F(BatchOutputTest, FullDiskRemovesTheUnfinishedListAndPacksOnlyTheOther) {
    BatchResult whole = run("FileList");
    ASSERT_EQ(whole.exitCode, 0);
    std::string newList = file("LISTS/NEWFILES.TXT");
    ASSERT_GT(file("LISTS/ALLFILES.TXT").size(), 8000u);
    ASSERT_LT(newList.size(), 4000u);

    BatchResult r = runWithFileSizeLimit("FileList", 8000);
    EXPECT_EQ(r.console, EnteringBatchMode + UploadsLine +
                             "\aUnable to write the file C:\\LISTS\\ALLFILES.TXT (File too large); "
                             "what was written has been removed.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(exists("LISTS/ALLFILES.TXT"));
    EXPECT_EQ(file("LISTS/NEWFILES.TXT"), newList);

    r = runWithFileSizeLimit("FileList Compress:ZIP", 8000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(occurrences(r.console, "ALLFILES"), 1u);   // in the message alone
    EXPECT_EQ(occurrences(r.console, "\nExecuting '"), 1u);
    EXPECT_EQ(namesIn("LISTS"), (std::set<std::string>{"NEWFILES.zip"}));
}

// The run goes on after a failed list: an area line follows the message, and
// a failure at the very start (the lists are emptied before the options are
// read) still counts when the options then fail.
TEST_F(BatchOutputTest, FailedListsCountAfterAnOptionFailure) {
    useLists("C:\\NOWHERE\\ALLFILES.TXT", "C:\\LISTS\\NEWFILES.TXT");
    BatchResult r = run("FileList CD NoCD");
    EXPECT_EQ(r.console, EnteringBatchMode +
                             "\aUnable to write the file C:\\NOWHERE\\ALLFILES.TXT (No such file or directory).\n"
                             "\aGeneral failure! You can't use the options 'CD' and 'NoCD' together.\n");
    EXPECT_EQ(r.exitCode, 1);
    useLists("C:\\LISTS\\ALLFILES.TXT", "C:\\LISTS\\NEWFILES.TXT");
    EXPECT_EQ(run("FileList CD NoCD").exitCode, 0);
}

// A list path that names a directory is no list: it is reported, and the
// directory stays.
TEST_F(BatchOutputTest, ListPathNamingADirectory) {
    useLists("C:\\LISTS", "C:\\LISTS\\NEWFILES.TXT");
    BatchResult r = run("FileList Compress:ZIP");
    std::string start = EnteringBatchMode + "\aUnable to write the file C:\\LISTS (Is a directory).\n" + UploadsLine;
    EXPECT_EQ(r.console.substr(0, start.size()), start);
    EXPECT_EQ(occurrences(r.console, "\nExecuting '"), 1u);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(fs::is_directory(tempDir + "/LISTS"));
    EXPECT_EQ(namesIn("LISTS"), (std::set<std::string>{"NEWFILES.zip"}));
}

// Without a configured path a list is not wanted: nothing is written or
// packed for it, and the run succeeds.
TEST_F(BatchOutputTest, ListWithoutAPathIsNotWritten) {
    std::set<std::string> before = namesIn("");
    useLists("", "C:\\LISTS\\NEWFILES.TXT");
    BatchResult r = run("FileList Compress:ZIP");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.console.find("Unable"), std::string::npos);
    EXPECT_EQ(occurrences(r.console, "\nExecuting '"), 1u);   // one list packed
    EXPECT_NE(r.console.find("NEWFILES.TXT'"), std::string::npos);
    EXPECT_EQ(namesIn(""), before);
    EXPECT_EQ(namesIn("LISTS"), (std::set<std::string>{"NEWFILES.zip"}));

    useLists("", "");
    r = run("FileList Compress:ZIP");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.console, EnteringBatchMode + UploadsLine);
    EXPECT_EQ(namesIn(""), before);
}

TEST_F(BatchOutputTest, BulletinsThatCannotBeWritten) {
    BatchResult r = run("BestDownload OutFile:C:\\NOWHERE\\TOP");
    EXPECT_EQ(r.console, EnteringBatchMode + UploadsLine +
                             "\aUnable to write the file C:\\NOWHERE\\TOP.ANS (No such file or directory).\n"
                             "\aUnable to write the file C:\\NOWHERE\\TOP.ASC (No such file or directory).\n");
    EXPECT_EQ(r.exitCode, 1);

    r = runWithFileSizeLimit("BestDownload OutFile:C:\\LISTS\\TOP", 1000);
    EXPECT_EQ(r.console,
              EnteringBatchMode + UploadsLine +
                  "\aUnable to write the file C:\\LISTS\\TOP.ANS (File too large); what was written has been removed.\n"
                  "\aUnable to write the file C:\\LISTS\\TOP.ASC (File too large); what was written has been removed.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(namesIn("LISTS").empty());

    r = run("BestDownload OutFile:C:\\LISTS\\TOP");
    EXPECT_EQ(r.console, EnteringBatchMode + UploadsLine);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(namesIn("LISTS"), (std::set<std::string>{"TOP.ANS", "TOP.ASC"}));
}

// Control bytes of the BBS's data reach the console as their glyphs: an area
// name cannot clear the screen, ring the bell or break the line. Only the
// program's own line ends and bells stay control codes.
TEST_F(BatchOutputTest, ControlBytesOfTheBbsAreShownAsGlyphs) {
    const std::string raw = "Clear\x1b[2J\a\x7f\r\n\t\x01!";
    setAreas({{raw, 1, "C:\\UP\\", "", 0, 0, false}});
    useLists("C:\\NOWHERE\\\x1b]0;title\a.TXT", "C:\\LISTS\\NEWFILES.TXT");
    BatchResult r = run("FileList");
    std::string name = "Clear\xe2\x86\x90[2J\xe2\x80\xa2\xe2\x8c\x82\xe2\x99\xaa\xe2\x97\x99\xe2\x97\x8b\xe2\x98\xba!";
    EXPECT_EQ(r.console, EnteringBatchMode +
                             "\aUnable to write the file C:\\NOWHERE\\\xe2\x86\x90]0;title\xe2\x80\xa2.TXT "
                             "(No such file or directory).\n" +
                             "    1 - " + name + std::string(67 - 8 - raw.size(), ' ') + "301 file(s)\n");
    for (char ch : r.console) {
        unsigned char byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(byte >= 0x20 || ch == '\n' || ch == '\a') << "control byte " << int(byte);
    }
}

// A list that could not be read whole is listed as far as it was read, and
// the sysop is told why on the line after the area's; the run succeeds.
TEST_F(BatchOutputTest, ListsNotReadWholeAreNamed) {
    struct Case {
        std::string list;
        int entries;
        const char* cause;
    };
    const std::string fine = "GOOD.ZIP     A file\r\n";
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {fine + "ZERO.ZIP     nul\0byte\r\n"s + fine, 3, "a line holds a zero byte (a binary file?)"},
        {fine + "LONG.ZIP     " + std::string(1600, 'd') + "\r\n", 2,
         "a description is longer than 1535 characters"},
        {fine + "HUGE.ZIP     " + std::string(70000, 'h') + "\r\n" + fine, 3, "a line is longer than 64 KB"},
        {fine + "\x1a" "CUT.ZIP      after the end mark\r\n", 1,
         "text follows its end-of-file mark (Ctrl-Z)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        setAreas({{"Damaged", 1, "C:\\UP\\", "", 0, 0, false}, {"Next", 2, "C:\\NEXT\\", "", 0, 0, false}});
        writeList(1, c.list);
        writeList(2, fine);
        for (const char* command : {"FileList", "BestDownload"}) {
            BatchResult r = run(command);
            EXPECT_EQ(r.console, EnteringBatchMode +
                                     areaLine("    1 - Damaged", std::to_string(c.entries) + " file(s)") +
                                     "        This area's list was not read whole: " + c.cause + ".\n" +
                                     areaLine("    2 - Next", "1 file(s)"))
                << command;
            EXPECT_EQ(r.exitCode, 0) << command;
        }
    }
}

// A list that is there but cannot be opened is named with the reason.
TEST_F(BatchOutputTest, AListThatCannotBeOpenedIsNamedWithItsCause) {
    setAreas({{"Damaged", 1, "C:\\UP\\", "", 0, 0, false}, {"Next", 2, "C:\\NEXT\\", "", 0, 0, false}});
    std::filesystem::remove(host("C:\\UP\\FILES.BBS"));
    std::filesystem::create_directories(host("C:\\UP\\FILES.BBS"));
    writeList(2, "GOOD.ZIP     A file\r\n");
    BatchResult r = run("FileList");
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Damaged", "0 file(s)") +
                             "        This area's list was not read whole: it cannot be opened (it is a directory).\n" +
                             areaLine("    2 - Next", "1 file(s)"));
}

// A list of `count` files F0000000.ZIP on, every tenth with a second line.
std::string numberedList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "F%07d.ZIP [%d] file number %d\r\n", i, i % 100, i);
        list += line;
        if (i % 10 == 0) list += " > and a second line\r\n";
    }
    return list;
}

// No entry is left out: an area of 3,000 entries is listed whole, even where
// the table could hold only two of them, since each entry is written as soon
// as it is read.
TEST_F(BatchOutputTest, LongListIsListedWhole) {
    writeList(1, numberedList(3000));
    for (int i = 2990; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%07d.ZIP", i);
        addFile(1, name, 5);
    }
    setFileTableLimit(2);
    BatchResult r = run("FileList");
    BatchResult ranked = run("BestDownload");
    setFileTableLimit(SIZE_MAX);
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Uploads", "3000 file(s)"));
    EXPECT_EQ(ranked.console, r.console);
    std::string all = file("LISTS/ALLFILES.TXT");
    size_t listed = 0;
    for (int i = 0; i < 3000; ++i) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "\r\nF%07d.ZIP%s", i, i >= 2990 ? "       5 17-05-98*" : "         Off-Line ");
        listed += all.find(entry) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(listed, 3000u);
    EXPECT_NE(all.find(" 10 file(s) found, with a size of 50 bytes."), std::string::npos);
}

// A list that cannot be written while an area's entries go out is told of
// once the area's console line is complete.
TEST_F(BatchOutputTest, FailureWithinALongAreaIsToldAfterItsLine) {
    writeList(1, numberedList(3000));
    BatchResult r = runWithFileSizeLimit("FileList", 100000);
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Uploads", "3000 file(s)") +
                             "\aUnable to write the file C:\\LISTS\\ALLFILES.TXT (File too large); "
                             "what was written has been removed.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(exists("LISTS/ALLFILES.TXT"));
}

// An area whose list file is itself the all-files list (a slip in the setup)
// is listed as that file stood when the area began, and the run ends; it does
// not go on reading what it appends. The size limit only keeps a fault from
// filling the disk.
TEST_F(BatchOutputTest, AListThatIsAlsoAnOutputIsReadAsItStood) {
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false},
              {"Lists", 2, "C:\\LISTS\\", "C:\\LISTS\\ALLFILES.TXT", 0, 0, false}});
    writeList(1, numberedList(3000));
    BatchResult r = runWithFileSizeLimit("FileList", 16 << 20);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(occurrences(r.console, "Unable"), 0u) << r.console;
    std::string all = file("LISTS/ALLFILES.TXT");
    EXPECT_LT(all.size(), 2u << 20);
    EXPECT_NE(all.find(" A total of "), std::string::npos);   // finished
}

}  // namespace
