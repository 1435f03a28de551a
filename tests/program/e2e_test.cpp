// End-to-end tests: the real program, started in a detached tmux session of
// 80 x 25 on a fresh demo BBS laid out by morvanti-demo, driven with typed keys
// and read back from the pane and from the disk.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "os/process.h"
#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

const std::string ProgramPath = MORVANTI_BINARY_DIR "/morvanti";

// Select an area, move the bar, save with F2, leave the browser, quit the
// selector: the exit screen stays on the terminal, FILES.BAK holds the list as
// it was, and the saved list reads back byte for byte (the demo's lists are
// written in the form the program writes).
TEST_F(ProgramInTmux, BrowsingAnAreaAndSavingKeepsTheList) {
    const std::string list = bbs + "/FILES/UPLOADS/FILES.BBS";
    const std::string backup = bbs + "/FILES/UPLOADS/FILES.BAK";
    const std::string original = readHostFile(list);
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(fs::exists(backup));

    start("");
    ASSERT_TRUE(waitForPane("Sysop only")) << pane();
    EXPECT_TRUE(holds(pane(), "1 - Uploads")) << pane();

    sendKey("Enter");
    ASSERT_TRUE(waitForPane("MORVDEMO.ZIP")) << pane();
    EXPECT_TRUE(holds(pane(), "[ 1 - Uploads ]")) << pane();
    EXPECT_TRUE(holds(pane(), "*Off-Line*")) << pane();

    // The bar starts on the comment line above MORVDEMO.ZIP; Down moves it there.
    const std::string before = lineWith("MORVDEMO.ZIP", true);
    sendKey("Down");
    ASSERT_TRUE(waitUntil([&] { return lineWith("MORVDEMO.ZIP", true) != before; })) << pane(true);

    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(backup); })) << pane();
    EXPECT_EQ(readHostFile(backup), original);
    ASSERT_TRUE(waitUntil([&] { return readHostFile(list) == original; }));

    leaveBrowserAndProgram();
    std::string screen = pane();
    EXPECT_TRUE(holds(screen, "EXIT=0")) << screen;
    EXPECT_TRUE(holds(screen, "Joan Verhoeven (2:280/1)")) << screen;
    EXPECT_TRUE(holds(screen, "The Harbour Light BBS")) << screen;
    EXPECT_EQ(readHostFile(list), original);
    EXPECT_EQ(readHostFile(backup), original);
}

// "morvanti Help": the frame and help page 5, screen by screen, then the exit
// screen with the sysop's name, address and BBS name; exit code 0.
TEST_F(ProgramInTmux, HelpShowsPageFiveThenTheExitScreen) {
    start(" Help");
    ASSERT_TRUE(waitForPane("Morvanticelle from the command line")) << pane();
    std::string first = pane();
    EXPECT_TRUE(holds(first, "╔")) << first;
    EXPECT_TRUE(holds(first, "╝")) << first;

    bool sawOptions = false;
    for (int screens = 0; screens < 10 && !holds(pane(), "EXIT="); ++screens) {
        std::string shown = pane();
        sendKey("Enter");
        ASSERT_TRUE(waitUntil([&] { return pane() != shown; })) << shown;
        sawOptions = sawOptions || holds(pane(), "NoCD");
    }
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    EXPECT_TRUE(sawOptions) << "the second screen of page 5 (the options) never showed";

    std::string screen = pane();
    EXPECT_TRUE(holds(screen, "EXIT=0")) << screen;
    EXPECT_TRUE(holds(screen, "Joan Verhoeven (2:280/1)")) << screen;
    EXPECT_TRUE(holds(screen, "The Harbour Light BBS")) << screen;
}

// A missing SYSFILE.DAT ends the program at the selector with its three
// lines left readable on the terminal, and exit code 1.
TEST_F(ProgramInTmux, MissingSysfileEndsWithItsMessage) {
    fs::remove(bbs + "/LORA/SYSFILE.DAT");
    start("");
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    std::string screen = pane();
    EXPECT_TRUE(holds(screen, "EXIT=1")) << screen;
    EXPECT_TRUE(holds(screen, "Unable to find the file-area description of LoraBBS!")) << screen;
    EXPECT_TRUE(holds(screen, "Please run Lora Setup, and re-configure your BBS.")) << screen;
    EXPECT_TRUE(holds(screen, "Exiting with error-level 1...")) << screen;
}

// Interactive mode without a terminal says so and ends with exit code 1
// instead of drawing into a pipe.
TEST_F(DemoBbs, InteractiveModeWithoutATerminalEndsWithExitCodeOne) {
    std::string output = bbs + "/../output.txt";
    int code = shell("cd " + shellQuote(bbs) + " && " + shellQuote(ProgramPath) + " </dev/null >" +
                     shellQuote(output) + " 2>&1");
    std::string text = readHostFile(output);
    EXPECT_EQ(code, 1) << text;
    EXPECT_TRUE(holds(text, "terminal")) << text;
    EXPECT_FALSE(holds(text, "\x1b[")) << "screen output went into the pipe: " << text;
}

}  // namespace
