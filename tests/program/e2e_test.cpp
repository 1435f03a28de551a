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
#include <vector>

#include "os/process.h"
#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

// The exit screen the program leaves on the terminal, rows 5 to 24 of the
// pane: the program's first two lines stand above it, and the shell's line
// with the exit code under it.
std::vector<std::string> exitScreen() {
    const std::string inside = "  ║" + std::string(74, ' ') + "║";
    auto line = [](const std::string& text) { return "  ║" + filledTo(74, text) + "║"; };
    std::vector<std::string> rows = {"  ╔" + repeated("═", 74) + "╗",
                                     inside,
                                     line("    Thank you for using Morvanticelle 0.30,"),
                                     line("    the file-area manager for LoraBBS,"),
                                     inside,
                                     line("      Joan Verhoeven (2:280/1)"),
                                     line("       who runs The Harbour Light BBS"),
                                     inside,
                                     line("    Until next time!")};
    rows.resize(18, inside);
    rows.push_back("  ╚" + repeated("═", 74) + "╝");
    rows.push_back("EXIT=0");
    return rows;
}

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
    expectRows(1, demoSelectorScreen());

    sendKey("Enter");
    ASSERT_TRUE(waitForPane("MORVDEMO.ZIP")) << pane();
    expectBrowserScreen("1 - Uploads", uploadsRows());

    // The bar starts on the comment line above MORVDEMO.ZIP; Down moves it there.
    const std::string before = lineWith("MORVDEMO.ZIP", true);
    sendKey("Down");
    ASSERT_TRUE(waitUntil([&] { return lineWith("MORVDEMO.ZIP", true) != before; })) << pane(true);

    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(backup); })) << pane();
    EXPECT_EQ(readHostFile(backup), original);
    ASSERT_TRUE(waitUntil([&] { return readHostFile(list) == original; }));

    leaveBrowserAndProgram();
    expectRows(5, exitScreen());
    EXPECT_EQ(readHostFile(list), original);
    EXPECT_EQ(readHostFile(backup), original);
}

// "morvanti Help": the frame and help page 5, screen by screen, then the exit
// screen with the sysop's name, address and BBS name; exit code 0.
TEST_F(ProgramInTmux, HelpShowsPageFiveThenTheExitScreen) {
    // The help box in the frame.
    const std::string boxTop = "║ ╔" + repeated("═", 74) + "╗ ║";
    const std::string boxBottom = "║ ╚" + repeated("═", 74) + "╝ ║";
    auto line = [](const std::string& text) { return "║ ║" + filledTo(74, text) + "║ ║"; };
    start(" Help");
    ASSERT_TRUE(waitForPane("Morvanticelle from the command line")) << pane();
    expectRows(1, {TitleRow, FrameTop, framed(""), boxTop, line("  Morvanticelle from the command line")});
    expectRows(21, {line(std::string(45, ' ') + "Press any key to continue..."), boxBottom, framed(""), FrameBottom,
                    HelpKeyRow});

    // The second screen of page 5: the options.
    sendKey("Enter");
    ASSERT_TRUE(waitForRows(5, {line("  Options")})) << pane();
    expectRows(4, {boxTop, line("  Options"), line("  ───────"),
                   line("    CD              take only the areas on CD-ROM"),
                   line("    NoCD            leave the areas on CD-ROM out")});
    expectRows(22, {boxBottom});

    // The third: examples; the fourth: web pages; the fifth and last:
    // Check. Enter ends the program; no key may follow, for the terminal
    // would echo it under the exit screen.
    sendKey("Enter");
    ASSERT_TRUE(waitForRows(5, {line("  Examples")})) << pane();
    sendKey("Enter");
    ASSERT_TRUE(waitForRows(5, {line("  Web pages")})) << pane();
    sendKey("Enter");
    ASSERT_TRUE(waitForRows(5, {line("  Check")})) << pane();
    sendKey("Enter");
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    expectRows(5, exitScreen());
}

// A missing SYSFILE.DAT ends the program at the selector with its three
// lines left readable on the terminal, and exit code 1.
TEST_F(ProgramInTmux, MissingSysfileEndsWithItsMessage) {
    fs::remove(bbs + "/LORA/SYSFILE.DAT");
    start("");
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    // The program's screen, scrolled up by the two rows above it.
    expectRows(1, {framed("Unable to find the file-area description of LoraBBS!"),
                   framed("Please run Lora Setup, and re-configure your BBS."),
                   framed("Exiting with error-level 1...")});
    expectRows(22, {FrameBottom, HelpKeyRow, "EXIT=1"});
}

// Interactive mode without a terminal says so and ends with exit code 1
// instead of drawing into a pipe.
// In a real terminal, with only its input or its output redirected, the
// program says which of them is not a terminal.
TEST_F(ProgramInTmux, ARedirectedInputOrOutputIsNamed) {
    const struct {
        const char* redirection;
        const char* message;
    } cases[] = {
        {" </dev/null", "Its standard input is not a terminal."},
        {" | cat", "Its standard output is not a terminal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirection);
        start(c.redirection);
        ASSERT_TRUE(waitForPane("EXIT=")) << pane();
        expectRows(2, {paneWide("Morvanticelle 0.30"), paneWide("Morvanticelle needs a terminal for interactive use."),
                       paneWide(c.message)});
    }
}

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
