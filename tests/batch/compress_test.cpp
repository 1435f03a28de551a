// Packing the file lists with the real archivers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "batch/compress.h"
#include "os/process.h"
#include "tests/support/batchfixture.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

// Checks how an archive name is derived from a list path, then runs whole batch commands and looks
// at what the packing step leaves on disk. The fixture sets up one area with two new files and
// configures a zip and an arj command. A test adjusts the settings first, calls run() with a
// command line, and then inspects the console text and the list directory. The archivers are
// really executed, so zip, unzip and arj must be present where the tests run.
TEST(ArchiveName, DropsAnExtensionOfUpToThreeCharacters) {
    struct Case {
        const char* path;
        const char* archive;
    };
    // The dot must be near the end and have enough name before it: "AB.C" is cut to "AB" while
    // "A.B" stays whole. In "C:\A.B\X" the dot is the fourth character from the end, so a look at
    // the last four characters alone would cut the path to "C:\A".
    for (const Case& c : std::vector<Case>{
             {"C:\\BBS\\ALLFILES.TXT", "C:\\BBS\\ALLFILES"},
             {"C:\\BBS\\NEWFILES.LS", "C:\\BBS\\NEWFILES"},
             {"C:\\BBS\\NEWFILES.", "C:\\BBS\\NEWFILES"},
             {"C:\\BBS\\ALLFILES", "C:\\BBS\\ALLFILES"},
             {"C:\\BBS\\ALLFILES.TEXT", "C:\\BBS\\ALLFILES.TEXT"},
             {"AB.C", "AB"},
             {"A.B", "A.B"},
             {"", ""},
             // A dot in a directory name is no extension of the list.
             {"C:\\BBS.D\\ALL", "C:\\BBS.D\\ALL"},
             {"C:\\A.B\\X", "C:\\A.B\\X"},
         })
        EXPECT_EQ(archiveName(c.path), c.archive) << c.path;
}

class CompressTest : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        // The setting gives the program name; compressCommand() adds the switches and the two
        // paths.
        applyConfigurationLine("ZIP zip");
        applyConfigurationLine("ARJ arj");
        setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
        writeList(1, crlf("NEW.ZIP      A new file\nOLD.ZIP      An old file\n"));
        addFile(1, "OLD.ZIP", 100);   // 1998-05-17: new by default
        addFile(1, "NEW.ZIP", 200);
    }
    // A file is new from today minus newFilesDays onwards, so -30 puts the limit thirty days after
    // today and both fixture files fall before it.
    void noNewFile() { settings.newFilesDays = -30; }

    // The member names of an archive, as the archiver's own lister shows them.
    static std::string members(const std::string& command) { return shellOutput(command); }
};

TEST_F(CompressTest, ZipPacksBothLists) {
    std::string console = run("FileList Compress:ZIP").console;
    EXPECT_NE(console.find("\nExecuting '" + compressCommand(1, settings.allFilesList) + "'\n\n"), std::string::npos);
    EXPECT_NE(console.find("\nExecuting '" + compressCommand(1, settings.newFilesList) + "'\n\n"), std::string::npos);
    // The console checks above build their text with compressCommand() itself, so this literal is
    // what pins the switches: -m removes the list once it is packed, -j stores it without its
    // directory.
    EXPECT_EQ(compressCommand(1, settings.allFilesList),
              "zip -mj " + commandPath("C:\\LISTS\\ALLFILES") + " " + commandPath("C:\\LISTS\\ALLFILES.TXT"));
    EXPECT_TRUE(exists("LISTS/ALLFILES.zip"));
    EXPECT_TRUE(exists("LISTS/NEWFILES.zip"));
    EXPECT_FALSE(exists("LISTS/ALLFILES.TXT"));
    EXPECT_FALSE(exists("LISTS/NEWFILES.TXT"));
    EXPECT_NE(members("unzip -Z1 " + tempDir + "/LISTS/ALLFILES.zip").find("ALLFILES.TXT\n"), std::string::npos);
}

TEST_F(CompressTest, ArjPacksBothLists) {
    std::string console = run("filelist compress:arj").console;
    // The m command of arj moves the list into the archive, as zip -m does. The command line is
    // lower case here, so the option must match without regard to case.
    EXPECT_NE(console.find("\nExecuting 'arj m -e " + commandPath("C:\\LISTS\\ALLFILES") + " " +
                           commandPath("C:\\LISTS\\ALLFILES.TXT") + "'\n\n"),
              std::string::npos);
    EXPECT_TRUE(exists("LISTS/ALLFILES.arj"));
    EXPECT_TRUE(exists("LISTS/NEWFILES.arj"));
    EXPECT_FALSE(exists("LISTS/ALLFILES.TXT"));
    EXPECT_FALSE(exists("LISTS/NEWFILES.TXT"));
    EXPECT_NE(members("arj l " + tempDir + "/LISTS/NEWFILES.arj").find("NEWFILES.TXT"), std::string::npos);
}

TEST_F(CompressTest, WithoutNewFilesTheNewListIsDeleted) {
    noNewFile();
    std::string console = run("FileList Compress:ZIP").console;
    EXPECT_EQ(console.find("NEWFILES"), std::string::npos);
    EXPECT_TRUE(exists("LISTS/ALLFILES.zip"));
    EXPECT_FALSE(exists("LISTS/NEWFILES.zip"));
    EXPECT_FALSE(exists("LISTS/NEWFILES.TXT"));
}

TEST_F(CompressTest, NothingIsPackedWithoutAConfiguredArchiver) {
    noNewFile();
    // SetUp() configures ZIP and ARJ, so RAR and LZH find no archiver, just like a missing or
    // empty option.
    for (const char* line : {"FileList", "FileList Compress:RAR", "FileList Compress:", "FileList Compress:LZH"}) {
        std::string console = run(line).console;
        EXPECT_EQ(console.find("Executing"), std::string::npos) << line;
        EXPECT_TRUE(exists("LISTS/ALLFILES.TXT")) << line;
        EXPECT_TRUE(exists("LISTS/NEWFILES.TXT")) << line;   // kept even with no new file
        EXPECT_FALSE(exists("LISTS/ALLFILES.zip")) << line;
    }
}

TEST_F(CompressTest, BestDownloadPacksNothing) {
    std::string console = run("BestDownload Compress:ZIP").console;
    EXPECT_EQ(console.find("Executing"), std::string::npos);
    EXPECT_FALSE(exists("LISTS/ALLFILES.zip"));
}

// List paths are passed to the archiver as single arguments: spaces, quotes
// and semicolons in them run nothing.
TEST_F(CompressTest, ListPathsAreSingleArguments) {
    fs::create_directories(tempDir + "/MY LISTS");
    // A touch that reached a shell would leave a file behind. The final .TXT is still cut as an
    // extension, so the first archive is "ALL'S;touch pwned;.zip".
    useLists("C:\\MY LISTS\\ALL'S;touch pwned;.TXT", "C:\\MY LISTS\\NEW $(touch pwned2) `touch pwned3`.TXT");
    std::string console = run("FileList Compress:ZIP").console;
    EXPECT_TRUE(exists("MY LISTS/ALL'S;touch pwned;.zip"));
    EXPECT_TRUE(exists("MY LISTS/NEW $(touch pwned2) `touch pwned3`.zip"));
    EXPECT_FALSE(exists("MY LISTS/ALL'S;touch pwned;.TXT"));
    for (const char* name : {"pwned", "pwned2", "pwned3", "MY LISTS/pwned", "LISTS/pwned"})
        EXPECT_FALSE(exists(name)) << name;
    // This path is relative to the working directory of the test process, not to tempDir.
    EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
