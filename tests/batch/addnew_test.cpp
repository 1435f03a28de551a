// "AddNew": the files that the areas' lists lack are added with their
// FILE_ID.DIZ or the no-description text, on made BBSes with real archives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "areas/filetable.h"
#include "config/settings.h"
#include "os/process.h"
#include "tests/support/batchfixture.h"
#include "tests/support/shell.h"

namespace fs = std::filesystem;

namespace {

// Runs the AddNew command on upload areas built afresh for a test and checks its exit code, its
// console text and the bytes of the lists it leaves. The fixture points TMPDIR at a scratch
// directory and names the archivers; a test then lays out its areas, fills the upload directory,
// runs the command and reads the lists back. The areas come first, since the helpers that write
// files ask for the host path of the upload directory. Snapshots of whole directory trees show
// where a run must change nothing.
const std::string AddNewDataDir = MORVANTI_SOURCE_DIR "/tests/data/";

// The shell's exit status gives the answer: "command -v" ends with 0 only when it finds the name.
// The name goes into the command unquoted, so it must be a plain word.
bool archiverInstalled(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Every file below a directory with its bytes and modification time.
std::map<std::string, std::pair<std::string, long>> snapshotOf(const std::string& directory) {
    // Keyed by the full path, so comparing two snapshots shows a file that came, went or was
    // renamed as well as one whose bytes or time changed.
    std::map<std::string, std::pair<std::string, long>> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        // Directories are passed over: one that was made and left empty does not show in a
        // comparison.
        if (!entry.is_regular_file()) continue;
        struct stat info {};
        ::stat(entry.path().c_str(), &info);
        files[entry.path().string()] = {readHostFile(entry.path().string()), static_cast<long>(info.st_mtime)};
    }
    return files;
}

class AddNewTest : public BatchFixture {
protected:
    // The base class goes first, since scratch is built from tempDir.
    void SetUp() override {
        BatchFixture::SetUp();
        scratch = tempDir + "/scratch";
        fs::create_directories(scratch);
        // Set in the environment, so that programs started from here inherit it too; what they
        // leave behind then shows in scratchIsEmpty.
        ASSERT_EQ(::setenv("TMPDIR", scratch.c_str(), 1), 0);
        for (const char* line : {"unZIP unzip", "ZIP zip", "ARJ arj", "LZH lha"}) applyConfigurationLine(line);
    }
    // TMPDIR goes before the base class cleans up, so that no later test in this process is
    // pointed at this test's directory.
    void TearDown() override {
        ::unsetenv("TMPDIR");
        BatchFixture::TearDown();
    }

    // Uploads (a list of one entry), a CD-ROM area, an area of a group left
    // out, and an area whose list cannot be read whole; each directory holds
    // files that its list lacks.
    void layOutAreas() {
        // The second value is the number shown on the console, while the helpers count areas by
        // their place here: writeList(2) writes the list of area 12. The 5 is the group that
        // "Group:0" leaves out, and the final true marks the CD-ROM area.
        setAreas({
            {"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false},
            {"CD-ROM Collection", 12, "C:\\CDROM\\", "", 0, 0, true},
            {"Group five", 20, "C:\\LORA\\FILES\\FIVE\\", "", 5, 0, false},
            {"Damaged list", 30, "C:\\LORA\\FILES\\DAMAGED\\", "", 0, 0, false},
        });
        writeList(1, crlf("LISTED.TXT   Listed already\n"));
        // Differs from its list entry in case only, so a comparison that minded case would add it
        // a second time.
        addFile(1, "Listed.Txt", 10);
        for (int area : {2, 3, 4}) {
            // The length is given because the text holds a zero byte: 13 characters up to the
            // description, "an", the zero, "entry" and CR LF make 23. Without it the string would
            // end after "an" and the list would be read whole.
            writeList(area, area == 4 ? std::string("OLD.ZIP      an\0entry\r\n", 23) : crlf("OLD.ZIP      Old\n"));
            addFile(area, "OLD.ZIP", 5);
            // Missing from all three lists, so that an area worked on by mistake gains an entry
            // and is noticed.
            addFile(area, "NEWONE.TXT", 7);
        }
    }
    // A failed ASSERT in this helper marks the test as failed but returns only from the helper;
    // the test itself goes on.
    void put(const std::string& name, const std::string& bytes) {
        const std::string path = host("C:\\LORA\\FILES\\UPLOAD\\") + name;
        ASSERT_TRUE(writeHostFile(path, bytes));
        ASSERT_TRUE(setHostFileTime(path, defaultTime()));
    }
    // An archive made now with the real zip or arj, in the upload area.
    void makeArchive(const std::string& tool, const std::string& name, const std::string& diz,
                     const std::string& options = "") {
        const std::string work = tempDir + "/make";
        fs::create_directories(work);
        ASSERT_TRUE(writeHostFile(work + "/FILE_ID.DIZ", diz));
        const std::string archive = host("C:\\LORA\\FILES\\UPLOAD\\") + name;
        // The archiver runs inside the work directory so that the entry is stored as plain
        // FILE_ID.DIZ, without a path. The options stand before the archive's name, where "-P
        // secret" makes zip lock the entry. Any tool other than "zip" is taken as arj.
        const std::string command = "cd " + shellQuote(work) + " && " +
                                    (tool == "zip" ? "zip -q -X " : "arj a -y ") + options + " " +
                                    shellQuote(archive) + " FILE_ID.DIZ >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(setHostFileTime(archive, defaultTime()));
        // Removed so that the next archive starts afresh and a snapshot of tempDir does not hold
        // it.
        fs::remove_all(work);
    }
    // Only the 13 bytes of signature and screen size, without any picture, so the size must be
    // read from the header. Each measure goes low byte first: 320 is 0x140 and gives 0x40, 0x01.
    static std::string gif(int width, int height) {
        std::string out = "GIF89a";
        for (int value : {width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0, 0, 0}) out += static_cast<char>(value);
        return out;
    }
    bool scratchIsEmpty() const { return fs::is_empty(scratch); }

    // Lies under tempDir but beside LORA, so a snapshot of tempDir covers it and one of LORA does
    // not.
    std::string scratch;
};

TEST_F(AddNewTest, AddsExactlyTheMissingFilesAndLeavesOtherAreasAlone) {
    if (!archiverInstalled("zip") || !archiverInstalled("unzip") || !archiverInstalled("arj") ||
        !archiverInstalled("lha"))
        GTEST_SKIP() << "zip, unzip, arj and lha (lhasa) are needed";
    layOutAreas();
    makeArchive("zip", "GAME.ZIP", "A game\r\nfor two players\r\n");
    makeArchive("arj", "TOOL.ARJ", "A tool");
    put("DEMO.LZH", readHostFile(AddNewDataDir + "archives/DEMO.LZH"));
    // Ends up with the no-description text, yet the console expected below names no archiver
    // failure for it.
    put("CHAP2.ARJ", readHostFile(AddNewDataDir + "archives/CHAP2.ARJ"));
    put("SHOT.GIF", gif(320, 200));
    put("README", "text");
    // Must not be listed as an upload, and its bytes must give way to the backup of the list.
    put("FILES.BAK", "an old list");
    put("two words.txt", "a name with a blank");
    const std::string cdList = readList(2), fiveList = readList(3), damagedList = readList(4);

    BatchResult result = run("AddNew Group:0");
    EXPECT_EQ(result.exitCode, 0);
    // Eight files were put beside the listed one; without FILES.BAK and the name with a blank, six
    // are added. An area that is passed over, even one whose list is damaged, leaves the exit code
    // at 0.
    EXPECT_EQ(result.console, EnteringBatchMode + areaLine("    1 - Uploads", "6 added") +
                                  "        Left out two words.txt: its name cannot stand in FILES.BBS.\n" +
                                  areaLine("   12 - CD-ROM Collection", "(CD-ROM)") +
                                  areaLine("   20 - Group five", "(excluded)") +
                                  areaLine("   30 - Damaged list", "(not read whole)") +
                                  "        This area's list was not read whole: a line holds a zero byte (a binary "
                                  "file?).\n"
                                  "\n6 file(s) added to 1 list(s).\n");
    const std::string S(1, static_cast<char>(LineSeparator));
    // New entries follow the old ones in order of name, whatever order the files were made in. The
    // second line of a FILE_ID.DIZ becomes a line starting with " >", and a picture's size stands
    // before its text.
    EXPECT_EQ(readList(1), crlf("LISTED.TXT   Listed already\n"
                                "CHAP2.ARJ    <No description available>\n"
                                "DEMO.LZH     DEMO LZH ARCHIVE\n"
                                " >A file inside an LZH archive.\n"
                                "GAME.ZIP     A game\n"
                                " >for two players\n"
                                "README       <No description available>\n"
                                "SHOT.GIF     320x200 <No description available>\n"
                                "TOOL.ARJ     A tool\n"));
    EXPECT_EQ(file("LORA/FILES/UPLOAD/FILES.BAK"), crlf("LISTED.TXT   Listed already\n"));
    EXPECT_EQ(readList(2), cdList);
    EXPECT_EQ(readList(3), fiveList);
    EXPECT_EQ(readList(4), damagedList);
    EXPECT_TRUE(scratchIsEmpty());

    // A second run finds nothing more to add and writes nothing.
    const auto before = snapshotOf(tempDir + "/LORA");
    // Written in small letters this time: the command and its option are taken in any case.
    result = run("addnew group:0");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.console.find(areaLine("    1 - Uploads", "0 added")), std::string::npos) << result.console;
    // Covers FILES.BAK too, which another save would have replaced with the longer list.
    EXPECT_EQ(snapshotOf(tempDir + "/LORA"), before);
}

TEST_F(AddNewTest, PreviewShowsTheDescriptionsAndChangesNoByte) {
    if (!archiverInstalled("zip") || !archiverInstalled("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    layOutAreas();
    makeArchive("zip", "GAME.ZIP", "A game\r\nfor two players\r\n");
    put("SHOT.GIF", gif(640, 480));
    // Taken of the whole tempDir, so a list, a backup or a file left in scratch would all show.
    const auto before = snapshotOf(tempDir);

    BatchResult result = run("AddNew Preview NoCD");
    EXPECT_EQ(result.exitCode, 0);
    // Only the first line of a description is shown. NoCD turns the note on area 12 into
    // "(excluded)", and without a Group option area 20 takes part: 2 and 1 make the 3 files in 2
    // lists.
    EXPECT_EQ(result.console, EnteringBatchMode + areaLine("    1 - Uploads", "2 to add") +
                                  "        GAME.ZIP     A game\n"
                                  "        SHOT.GIF     640x480 <No description available>\n" +
                                  areaLine("   12 - CD-ROM Collection", "(excluded)") +
                                  areaLine("   20 - Group five", "1 to add") +
                                  "        NEWONE.TXT   <No description available>\n" +
                                  areaLine("   30 - Damaged list", "(not read whole)") +
                                  "        This area's list was not read whole: a line holds a zero byte (a binary "
                                  "file?).\n"
                                  "\n3 file(s) would be added to 2 list(s).\n");
    EXPECT_EQ(snapshotOf(tempDir), before);
}

// A ZIP with a bad CRC and one locked by a password: the entry comes with
// the no-description text, and the console names the archive and the reason.
TEST_F(AddNewTest, AFailingArchiverAddsTheEntryWithTheNoDescriptionText) {
    if (!archiverInstalled("zip") || !archiverInstalled("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
    makeArchive("zip", "LOCKED.ZIP", "Secret text\r\n", "-P secret");
    makeArchive("zip", "BADCRC.ZIP", "Hello from the archive\r\n");
    std::string bytes = file("LORA/FILES/UPLOAD/BADCRC.ZIP");
    // Turns the "H" into an "I" while the checksum stays that of the old text. This relies on zip
    // storing so short a text uncompressed, as "Hello" must be found in the archive's bytes.
    bytes[bytes.find("Hello")] ^= 0x01;
    put("BADCRC.ZIP", bytes);

    BatchResult result = run("AddNew");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readList(1), crlf("BADCRC.ZIP   <No description available>\n"
                                "LOCKED.ZIP   <No description available>\n"));
    const std::vector<std::string> lines = textLines(result.console);
    // Two lines of opening, the area's line, two for each failing archive, an empty one and the
    // total make nine. An ASSERT, since the indexes below would otherwise run past the end.
    ASSERT_EQ(lines.size(), 9u) << result.console;
    EXPECT_EQ(lines[2] + "\n", areaLine("    1 - Uploads", "2 added"));
    // Searching backwards from place 0 can match only at the start, so this checks how the line
    // begins. The rest is the archiver's own wording, of which only a telling word is looked for.
    EXPECT_EQ(lines[3].rfind("        The archiver failed on BADCRC.ZIP: ", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("bad CRC"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "        Nothing was taken from it; it has the no-description text.");
    EXPECT_EQ(lines[5].rfind("        The archiver failed on LOCKED.ZIP: ", 0), 0u) << lines[5];
    EXPECT_NE(lines[5].find("password"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[8], "2 file(s) added to 1 list(s).");
    EXPECT_TRUE(scratchIsEmpty());
}

// The backup cannot be made (a directory holds its name): the list stays as
// it was, the run names it and ends with 1; the other areas are still done.
TEST_F(AddNewTest, AListThatCannotBeSavedIsNamedAndEndsTheRunWithOne) {
    setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false},
              {"Utilities", 7, "C:\\LORA\\FILES\\UTIL\\", "", 0, 0, false}});
    writeList(1, crlf("OLD.TXT      Old\n"));
    writeList(2, crlf("OLD.TXT      Old\n"));
    for (int area : {1, 2}) addFile(area, "NEW.TXT", 3);
    // A file cannot be renamed over a directory; the system answers EISDIR, whose text "Is a
    // directory" the console must show.
    fs::create_directories(tempDir + "/LORA/FILES/UPLOAD/FILES.BAK");

    BatchResult result = run("AddNew");
    EXPECT_EQ(result.exitCode, 1);
    // The totals count only what was saved: the entry meant for the first list is in neither
    // number.
    EXPECT_EQ(result.console, EnteringBatchMode + areaLine("    1 - Uploads", "not saved") +
                                  "        \aThe list C:\\LORA\\FILES\\UPLOAD\\FILES.BBS was not saved (Is a "
                                  "directory): nothing was added to it.\n" +
                                  areaLine("    7 - Utilities", "1 added") +
                                  "\n1 file(s) added to 1 list(s).\n"
                                  "\a1 list(s) could not be saved.\n");
    EXPECT_EQ(readList(1), crlf("OLD.TXT      Old\n"));
    EXPECT_EQ(readList(2), crlf("OLD.TXT      Old\nNEW.TXT      <No description available>\n"));
}

// An area without a list yet gets one; an area without a directory and a
// BBS without SYSFILE.DAT are told.
TEST_F(AddNewTest, NewListsMissingDirectoriesAndAMissingSysfile) {
    setAreas({{"Incoming", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false},
              {"Gone", 7, "C:\\LORA\\FILES\\GONE\\", "", 0, 0, false}});
    addFile(1, "FIRST.TXT", 3);
    fs::remove_all(tempDir + "/LORA/FILES/GONE");

    BatchResult result = run("AddNew");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console, EnteringBatchMode + areaLine("    1 - Incoming", "1 added") +
                                  areaLine("    7 - Gone", "(no directory)") + "\n1 file(s) added to 1 list(s).\n");
    EXPECT_EQ(readList(1), crlf("FIRST.TXT    <No description available>\n"));
    // There was no earlier list, so there is nothing to back up.
    EXPECT_FALSE(exists("LORA/FILES/UPLOAD/FILES.BAK"));

    fs::remove(tempDir + "/LORA/SYSFILE.DAT");
    result = run("AddNew");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.console, EnteringBatchMode + "\aUnable to find the file-area description of LoraBBS!\n");

    // CD and NoCD together take no area: the run did nothing it was asked.
    result = run("AddNew CD NoCD");
    EXPECT_EQ(result.exitCode, 1);
    // SYSFILE.DAT is still missing here, yet only the clash of options is told: it is found before
    // the areas are looked for.
    EXPECT_EQ(result.console,
              EnteringBatchMode + "\aGeneral failure! You can't use the options 'CD' and 'NoCD' together.\n");
}

// The BBS writes the list while AddNew works on it (here while the archiver
// runs, between the load and the save): what it wrote is kept beside the
// new entry.
TEST_F(AddNewTest, WhatTheBbsWritesMeanwhileIsKept) {
    setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
    writeList(1, crlf("OLD.TXT      [ 2] Old\n"));
    addFile(1, "OLD.TXT", 3);
    // The length keeps the closing zero byte, which a plain literal would lose.
    put("TOOL.ARJ", std::string("\x60\xEA\x2A\0", 4));
    // A stand-in for arj on PATH: it writes the list as the BBS would, then
    // extracts a FILE_ID.DIZ.
    const std::string bin = tempDir + "/bin";
    fs::create_directories(bin);
    // Ignores its arguments. It overwrites the list with a raised counter and a new entry, then
    // leaves FILE_ID.DIZ in the directory it was started in.
    ASSERT_TRUE(writeHostFile(bin + "/bbswrites", "#!/bin/sh\n"
                                                  "printf 'OLD.TXT      [ 3] Old\\r\\nUPLOAD.ZIP   From a caller\\r\\n' "
                                                  "> \"$BBS_LIST\"\n"
                                                  "printf 'A tool\\r\\n' > FILE_ID.DIZ\n"));
    ASSERT_EQ(::chmod((bin + "/bbswrites").c_str(), 0755), 0);
    // Copied before PATH is changed, since the pointer from getenv may not outlive setenv; the
    // copy also restores PATH after the run.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ASSERT_EQ(::setenv("PATH", (bin + ":" + path).c_str(), 1), 0);
    ASSERT_EQ(::setenv("BBS_LIST", host(listDosPath(1)).c_str(), 1), 0);
    settings.archivers[ArjArchiver].program[0] = '\0';
    applyConfigurationLine("ARJ bbswrites");

    BatchResult result = run("AddNew");
    ::unsetenv("BBS_LIST");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console,
              EnteringBatchMode + areaLine("    1 - Uploads", "1 added") + "\n1 file(s) added to 1 list(s).\n");
    // The counter reads 3 and UPLOAD.ZIP is there: writing back the list as first loaded would
    // restore the 2 and lose the caller's entry.
    EXPECT_EQ(readList(1), crlf("OLD.TXT      [ 3] Old\n"
                                "UPLOAD.ZIP   From a caller\n"
                                "TOOL.ARJ     A tool\n"));
}

}  // namespace
