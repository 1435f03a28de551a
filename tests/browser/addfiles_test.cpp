// The O key: the files of the download directory that the list lacks are
// appended, with their FILE_ID.DIZ or the no-description text (and the size
// of a picture in front of it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/scripted.h"
#include "os/fatdate.h"
#include "os/process.h"
#include "tests/support/browserfixture.h"
#include "ui/frame.h"

namespace fs = std::filesystem;

namespace {

class AddFilesTest : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        scratch = tempDir + "/scratch";
        fs::create_directories(scratch);
        ASSERT_EQ(::setenv("TMPDIR", scratch.c_str(), 1), 0);
        applyConfigurationLine("unZIP unzip");
        uploads = host("C:\\LORA\\FILES\\UPLOAD\\");
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        BrowserFixture::TearDown();
    }
    void put(const std::string& name, const std::string& content) {
        ASSERT_TRUE(writeHostFile(uploads + "/" + name, content));
        ASSERT_TRUE(setHostFileTime(uploads + "/" + name, defaultTime()));
    }
    void pressO(BrowserState& state) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        runBrowserKey(state, 'O');
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> names(const BrowserState&) const {
        std::vector<std::string> all;
        for (int slot = 0; slot <= lastSlot(); ++slot) all.push_back(slotRecord(slot).name);
        return all;
    }
    static std::string gif(int width, int height) {
        std::string out = "GIF89a";
        for (int value : {width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0, 0, 0}) out += static_cast<char>(value);
        return out;
    }

    std::string scratch;
    std::string uploads;
};

TEST_F(AddFilesTest, OnlyTheFileThatTheListLacksIsAdded) {
    put("FILES.BAK", "old list");
    put("files.fix", "fix");
    put("Listed.Txt", "listed in another case");
    put(".hidden", "hidden");
    put("a.zip", "not really an archive");
    fs::create_directories(uploads + "/SUBDIR");
    BrowserState state = loadState("LISTED.TXT   Listed\n");
    pressO(state);
    ASSERT_EQ(names(state), (std::vector<std::string>{"LISTED.TXT", "A.ZIP"}));
    const FileRecord& added = slotRecord(1);
    EXPECT_EQ(added.size, 21);
    EXPECT_EQ(added.date, fatDateOf(defaultTime()));
    EXPECT_EQ(added.flags, 0);
    EXPECT_EQ(added.description, "<No description available>");
    EXPECT_NE(state.listStatus & ModifiedStatus, 0);
    EXPECT_EQ(screenRow(12), cp437("║") + std::string(78, ' ') + cp437("║"));   // the screen drawn anew

    state.listStatus = 0;
    drawBox(20, 9, {"box"});
    pressO(state);   // nothing left to add: not modified, not redrawn
    EXPECT_EQ(lastSlot(), 1);
    EXPECT_EQ(state.listStatus, 0);
    EXPECT_EQ(screenRow(11).substr(20, 3), "box");
}

// An area whose list of its own lies in its download directory: O adds
// neither that list nor its backup, nor a second name of the list.
TEST_F(AddFilesTest, AListOfItsOwnAndItsBackupAreNotAdded) {
    std::vector<AreaSpec> list = defaultAreas();
    list[0].fileListPath = "C:\\LORA\\FILES\\UPLOAD\\AREA1.LST";
    setAreas(list);
    put("FA1.BAK", "the backup");
    put("game.zip", "a game");
    BrowserState state = loadState("OLD.ZIP      Old\n");
    fs::create_hard_link(uploads + "/AREA1.LST", uploads + "/ALIAS.TXT");
    pressO(state);
    EXPECT_EQ(names(state), (std::vector<std::string>{"OLD.ZIP", "GAME.ZIP"}));
}

TEST_F(AddFilesTest, NewEntriesGetTheirFileIdDizOrTheNoDescriptionText) {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0)
        GTEST_SKIP() << "zip and unzip are needed";
    std::string work = tempDir + "/make";
    fs::create_directories(work);
    ASSERT_TRUE(writeHostFile(work + "/FILE_ID.DIZ", "Trader 2.0\r\n a game\r\n"));
    ASSERT_EQ(std::system(("cd " + shellQuote(work) + " && zip -q " + shellQuote(uploads + "/trader.zip") +
                           " FILE_ID.DIZ")
                              .c_str()),
              0);
    put("sunset.gif", gif(640, 480));
    put("notes.txt", "just text");
    put("EMPTY.TXT", "");
    std::snprintf(settings.noDescText, sizeof settings.noDescText, "%s", "(none)");
    BrowserState state = loadState("");   // no FILES.BBS yet: the placeholder entry
    pressO(state);
    ASSERT_EQ(names(state), (std::vector<std::string>{"DUMMY.TXT", "EMPTY.TXT", "NOTES.TXT", "SUNSET.GIF", "TRADER.ZIP"}));
    const char* texts[] = {"(none)", "(none)", "(none)", "640x480 (none)", "Trader 2.0\xA7 a game\xA7"};
    for (int slot = 0; slot <= lastSlot(); ++slot) EXPECT_EQ(slotDescription(slot), texts[slot]) << slot;
    EXPECT_EQ(slotRecord(1).size, 0);   // an empty file is off-line
    EXPECT_TRUE(fs::is_empty(scratch));

    ASSERT_TRUE(writeFileList(state.area.downloadPath, state.area.fileListPath, state.area.areaNumber));
    EXPECT_EQ(readList(1), crlf("DUMMY.TXT    (none)\n"
                                "EMPTY.TXT    (none)\n"
                                "NOTES.TXT    (none)\n"
                                "SUNSET.GIF   640x480 (none)\n"
                                "TRADER.ZIP   Trader 2.0\n"
                                " > a game\n"));
}

// Files whose names FILES.BBS cannot hold as one name, or that would leave
// the area, stay out; names that differ in case only give one entry.
TEST_F(AddFilesTest, NamesTheListCannotHoldStayOut) {
    for (const char* name : {"my file.txt", "tab\tname", "back\\slash", "drive:x", "line\nbreak", "b.txt", "B.TXT"})
        put(name, "x");
    BrowserState state = loadState("OLD.TXT      Old\n");
    backend.push({'x'});   // for the box that tells of the files left out
    pressO(state);
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(names(state), (std::vector<std::string>{"OLD.TXT", "B.TXT"}));
}

// Of unusual names only those that FILES.BBS cannot hold, or that would lead
// out of the area, are left out: the commands hand every name to a program as
// one quoted word. The program's own temporary files are never added. One box
// after the walk tells how many were left out, why, and names the first.
TEST_F(AddFilesTest, FilesLeftOutAreCountedInOneBox) {
    struct Case {
        const char* name;
        const char* entry;   // "": left out
    };
    const Case cases[] = {
        {"my file.txt", ""},
        {"trailing.txt ", ""},
        {"tab\tname.txt", ""},
        {"line\nbreak.txt", ""},
        {"esc\x1b[2J.txt", ""},
        {"ctrlz\x1a.txt", ""},
        {"rubout\x7f.txt", ""},
        {"back\\slash.txt", ""},
        {"two..dots.txt", ""},
        {"drive:x.txt", ""},
        {"$(reboot).zip", "$(REBOOT).ZIP"},
        {"`id`.zip", "`ID`.ZIP"},
        {"semi;colon.zip", "SEMI;COLON.ZIP"},
        {"pipe|name.zip", "PIPE|NAME.ZIP"},
        {"amp&name.zip", "AMP&NAME.ZIP"},
        {"it's.zip", "IT'S.ZIP"},
        {"FILES.BBS.$$$", ""},   // temporary names: left alone, not counted
        {"game.zip.$$$", ""},
    };
    for (const Case& c : cases) put(c.name, "x");
    BrowserState state = loadState("OLD.TXT      Old\n");
    backend.push({'x'});
    pressO(state);
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(names(state), (std::vector<std::string>{"OLD.TXT", "$(REBOOT).ZIP", "AMP&NAME.ZIP", "IT'S.ZIP",
                                                      "PIPE|NAME.ZIP", "SEMI;COLON.ZIP", "`ID`.ZIP"}));
    const char* box[] = {
        "╔════════════════════════════════════════╗",
        "║ 10 files were left out: their names    ║",
        "║ cannot stand in FILES.BBS or would     ║",
        "║ lead out of the file-area.             ║",
        "║ The first: back\\slash.t                ║",
        "╚════════════════════════════════════════╝",
    };
    for (int k = 0; k < 6; ++k) EXPECT_EQ(windowRow(9 + k).substr(17, 42), cp437(box[k])) << k;
    EXPECT_EQ(windowRow(15).substr(17, 42), std::string(42, ' '));
}

// One reason alone is told alone; a single file is named as the file.
TEST_F(AddFilesTest, BoxSaysWhyTheFilesWereLeftOut) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> box;
    };
    const Case cases[] = {
        {{"my file.txt", "fine.txt"},
         {"╔════════════════════════════════════════╗",
          "║ 1 file was left out: its name          ║",
          "║ cannot stand in FILES.BBS.             ║",
          "║ The file: my file.txt                  ║",
          "╚════════════════════════════════════════╝"}},
        {{"drive:x", "up..x"},
         {"╔════════════════════════════════════════╗",
          "║ 2 files were left out: their names     ║",
          "║ would lead out of the file-area.       ║",
          "║ The first: drive:x                     ║",
          "╚════════════════════════════════════════╝"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(uploads);
        fs::create_directories(uploads);
        for (const std::string& name : c.files) put(name, "x");
        BrowserState state = loadState("OLD.TXT      Old\n");
        backend.push({'x'});
        pressO(state);
        EXPECT_TRUE(backend.finished());
        for (std::size_t k = 0; k < c.box.size(); ++k)
            EXPECT_EQ(windowRow(9 + static_cast<int>(k)).substr(17, 42), cp437(c.box[k])) << c.files[0] << " " << k;
    }
}

TEST_F(AddFilesTest, NothingIsAddedToAFullTable) {
    put("NEW1.TXT", "1");
    put("NEW2.TXT", "2");
    BrowserState state = loadState("OLD1.TXT     a\nOLD2.TXT     b\n");
    setFileTableLimit(2);
    pressO(state);
    EXPECT_EQ(lastSlot(), 1);
    EXPECT_EQ(fileTable.entries.size(), 2u);
    EXPECT_EQ(state.listStatus, 0);

    setFileTableLimit(3);   // room for one more: the first found goes in, the walk stops
    pressO(state);
    EXPECT_EQ(names(state), (std::vector<std::string>{"OLD1.TXT", "OLD2.TXT", "NEW1.TXT"}));
    EXPECT_NE(state.listStatus & ModifiedStatus, 0);
}

}  // namespace
