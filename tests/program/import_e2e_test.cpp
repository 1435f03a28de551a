// End to end in tmux on the demo BBS: O adds the files the Uploads list
// lacks with the FILE_ID.DIZ of their archives and the size of the picture,
// I takes the FILE_ID.DIZ of an ARJ archive, F2 saves; the saved list holds
// the imported lines and, loaded and saved again, gives the same bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/process.h"
#include "tests/support/shell.h"
#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

class ImportInTmux : public ProgramInTmux {
protected:
    void SetUp() override {
        if (shell("command -v unzip >/dev/null && command -v arj >/dev/null && command -v lha >/dev/null") != 0)
            GTEST_SKIP() << "unzip, arj and lha (lhasa) are needed";
        ProgramInTmux::SetUp();
    }
};

TEST_F(ImportInTmux, AddMissingFilesImportFromArjAndSave) {
    const std::string list = bbs + "/FILES/UPLOADS/FILES.BBS";
    const std::string backup = bbs + "/FILES/UPLOADS/FILES.BAK";
    const std::string original = readHostFile(list);
    const std::string oldArjLine = "HARBMAP.ARJ  [  6] Map of the harbour\r\n";
    ASSERT_TRUE(holds(original, oldArjLine)) << original;

    start();
    ASSERT_TRUE(waitForPane("Sysop only")) << pane();
    sendKey("Enter");
    ASSERT_TRUE(waitForPane("MORVDEMO.ZIP")) << pane();

    // While an archiver runs, its box names the archive; the rows of the new
    // entries come with the page drawn after the last one.
    sendKey("O");
    ASSERT_TRUE(waitUntil([&] {
        std::string shown = pane();
        return holds(shown, "Tide tables 1998 for the harbour") && !holds(shown, "Reading FILE_ID.DIZ");
    })) << pane();
    const std::string uploads = bbs + "/FILES/UPLOADS/";
    std::vector<std::string> rows = uploadsRows();
    rows.push_back(fileRow(uploads + "NEWGAME.ZIP", "Harbour Trader - a trading game door         »"));
    rows.push_back(fileRow(uploads + "QUAYSIDE.JPG", "640x480 <No description available>"));
    rows.push_back(fileRow(uploads + "TIDES.LZH", "Tide tables 1998 for the harbour             »"));
    expectBrowserScreen("1 - Uploads", rows);

    // The bar starts on the comment line; HARBMAP.ARJ is the fifth entry.
    const std::string before = lineWith("HARBMAP.ARJ", true);
    for (int k = 0; k < 4; ++k) sendKey("Down");
    ASSERT_TRUE(waitUntil([&] { return lineWith("HARBMAP.ARJ", true) != before; })) << pane(true);
    sendKey("I");
    // The text goes behind the download counter, which the BBS keeps.
    ASSERT_TRUE(waitForPane("[  6] Harbour Map 2.0 - charts of the harbour")) << pane();
    rows[4] = fileRow(uploads + "HARBMAP.ARJ", "[  6] Harbour Map 2.0 - charts of the harbour»");   // HARBMAP.ARJ
    expectBrowserScreen("1 - Uploads", rows);

    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(backup) && readHostFile(list) != original; })) << pane();
    EXPECT_EQ(readHostFile(backup), original);
    std::string expected = original;
    expected.replace(expected.find(oldArjLine), oldArjLine.size(),
                     "HARBMAP.ARJ  [  6] Harbour Map 2.0 - charts of the harbour\r\n"
                     " >and the coast, for Harbour Trader.\r\n");
    expected += "NEWGAME.ZIP  Harbour Trader - a trading game door\r\n"
                " >for 1 to 4 players.\r\n"
                "QUAYSIDE.JPG 640x480 <No description available>\r\n"
                "TIDES.LZH    Tide tables 1998 for the harbour\r\n"
                " >High and low water, day by day.\r\n";
    const std::string saved = readHostFile(list);
    EXPECT_EQ(saved, expected);

    // Leave (nothing unsaved), open the area again and save: the same bytes,
    // and the backup is the first save.
    leaveBrowser();
    if (HasFatalFailure()) return;
    sendKey("Enter");
    ASSERT_TRUE(waitForPane("TIDES.LZH")) << pane();
    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return readHostFile(backup) == saved; })) << pane();
    EXPECT_EQ(readHostFile(list), saved);

    leaveBrowserAndProgram();
    // No FILE_ID.DIZ was left in the program's directory.
    EXPECT_FALSE(fs::exists(bbs + "/FILE_ID.DIZ"));
    EXPECT_FALSE(fs::exists(bbs + "/file_id.diz"));
}

// An archive of the Uploads area made now with the real zip or arj, holding
// a FILE_ID.DIZ, with an entry of its own at the end of the list; `options`
// go to zip, `comment` becomes the ARJ archive's comment.
class ArchiveInTmux : public ImportInTmux {
protected:
    void addArchive(const std::string& tool, const std::string& name, const std::string& options,
                    const std::string& comment, const std::string& description) {
        const std::string archive = shellQuote(uploads + name);
        const std::string work = base + "/make";
        fs::create_directories(work);
        ASSERT_TRUE(writeHostFile(work + "/FILE_ID.DIZ", "Taken from " + name + "\r\n"));
        ASSERT_TRUE(writeHostFile(work + "/comment", comment));
        const std::string make = tool == "zip" ? "zip -q " + options + " " + archive + " FILE_ID.DIZ"
                                               : "arj a -y " + archive + " FILE_ID.DIZ && arj c -y " + archive +
                                                     " -zcomment";
        ASSERT_EQ(shell("cd " + shellQuote(work) + " && { " + make + "; } >/dev/null"), 0) << make;
        fs::remove_all(work);
        std::string entry = name;
        entry.resize(13, ' ');
        ASSERT_TRUE(writeHostFile(list, readHostFile(list) + entry + description + "\r\n"));
    }
    // Starts the program in the Uploads area with the bar on the last entry.
    void openUploadsAtTheEnd(const std::string& lastName) {
        start();
        ASSERT_TRUE(waitForPane("Sysop only")) << pane();
        sendKey("Enter");
        ASSERT_TRUE(waitForPane(lastName)) << pane();
        const std::string before = lineWith(lastName, true);
        sendKey("End");
        ASSERT_TRUE(waitUntil([&] { return lineWith(lastName, true) != before; })) << pane(true);
    }
    std::string paneTitle() { return tmuxOutput("display -p -t e2e '#{pane_title}'"); }

    std::string uploads, list;   // the area's directory, with its "/", and its list
    void SetUp() override {
        ImportInTmux::SetUp();
        uploads = bbs + "/FILES/UPLOADS/";
        list = uploads + "FILES.BBS";
    }
};

// unzip asks for the password of an encrypted member on the terminal, not on
// its input. It runs without a terminal, so it fails at once: the sysop is
// told, the screen stays, and keys typed meanwhile reach the program.
TEST_F(ArchiveInTmux, PasswordQuestionFailsAtOnceAndKeysTypedAheadReachTheProgram) {
    addArchive("zip", "LOCKED.ZIP", "-P secret", "", "Locked away");
    if (HasFatalFailure()) return;
    openUploadsAtTheEnd("LOCKED.ZIP");
    if (HasFatalFailure()) return;

    sendKey("I");
    ASSERT_TRUE(waitForPane("The archiver failed on LOCKED.ZIP")) << pane();
    // The box over the list from row 11 on, in columns 21 to 61, with what
    // unzip said: no question for a password.
    std::vector<std::string> rows = uploadsRows();
    rows.push_back(fileRow(uploads + "LOCKED.ZIP", "Locked away"));
    const std::vector<std::string> box = {"╔" + repeated("═", 39) + "╗",
                                          "║ The archiver failed on LOCKED.ZIP     ║",
                                          "║ skipping: FILE_ID.DIZ unable to get   ║",
                                          "║ password                              ║",
                                          "║ Nothing was taken from it.            ║",
                                          "╚" + repeated("═", 39) + "╝"};
    std::vector<std::string> boxed = rows;
    boxed.resize(8 + box.size(), framed(""));
    for (size_t k = 0; k < box.size(); ++k)
        boxed[8 + k] = columns(boxed[8 + k], 1, 20) + box[k] + columns(boxed[8 + k], 62, PaneColumns);
    expectBrowserScreen("1 - Uploads", boxed);
    sendKey("x");
    expectBrowserScreen("1 - Uploads", rows);

    // I, a key for the box and Home typed at once: Home moves the bar to the
    // first line.
    const std::string top = lineWith("Recent uploads", true);
    sendKey("I x Home");
    ASSERT_TRUE(waitUntil([&] { return lineWith("Recent uploads", true) != top; })) << pane();
    expectBrowserScreen("1 - Uploads", rows);
    leaveBrowserAndProgram();
}

// arj prints an archive's comment as it stands; one that sets the terminal's
// title (or the clipboard) reaches no terminal, and the FILE_ID.DIZ is taken
// as usual.
TEST_F(ArchiveInTmux, ArchiverOutputNeverReachesTheTerminal) {
    addArchive("arj", "TITLED.ARJ", "", "Look:\x1b]2;PWNED-TITLE\x07\x1b]52;c;UFdORUQ=\x07 done\n", "Titled");
    if (HasFatalFailure()) return;
    openUploadsAtTheEnd("TITLED.ARJ");
    if (HasFatalFailure()) return;
    const std::string title = paneTitle();
    ASSERT_FALSE(holds(title, "PWNED"));

    sendKey("I");
    ASSERT_TRUE(waitForPane("Taken from TITLED.ARJ")) << pane();
    EXPECT_EQ(paneTitle(), title);
    // Nothing of arj's output shows anywhere on the screen.
    std::vector<std::string> rows = uploadsRows();
    rows.push_back(fileRow(uploads + "TITLED.ARJ", "Taken from TITLED.ARJ"));
    expectBrowserScreen("1 - Uploads", rows);
    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return holds(readHostFile(list), "TITLED.ARJ   Taken from TITLED.ARJ"); })) << pane();
    leaveBrowserAndProgram();
}

}  // namespace
