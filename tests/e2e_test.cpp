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
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

const std::string ProgramPath = MORVANTI_BINARY_DIR "/morvanti";
const std::string DemoToolPath = MORVANTI_BINARY_DIR "/morvanti-demo";
constexpr auto PollInterval = std::chrono::milliseconds(50);
constexpr auto WaitLimit = std::chrono::seconds(20);

// Runs a shell command; its exit code (-1 when it did not end normally).
int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Everything a shell command writes on standard output.
std::string shellOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Polls until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + WaitLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (done()) return true;
        std::this_thread::sleep_for(PollInterval);
    }
    return done();
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A fresh demo BBS in a temporary directory of its own.
class DemoBbs : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        base_ = ::testing::TempDir() + "morvanti-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        std::error_code error;
        fs::remove_all(base_, error);
        bbs = base_ + "/bbs";
        ASSERT_EQ(shell(shellQuote(DemoToolPath) + " " + shellQuote(bbs) + " >/dev/null"), 0)
            << "morvanti-demo failed to lay out " << bbs;
    }
    void TearDown() override {
        std::error_code error;
        if (!base_.empty()) fs::remove_all(base_, error);
    }

    std::string bbs;   // the host directory of drive C: and the program's current directory

private:
    std::string base_;
};

// The program running in a tmux pane of 80 x 25 (TERM=xterm-256color,
// LANG=C.UTF-8). When it ends, the shell writes "EXIT=" and its exit code
// under what the program left on the screen and keeps the pane open.
class ProgramInTmux : public DemoBbs {
protected:
    void SetUp() override {
        if (shell("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        DemoBbs::SetUp();
        static int counter = 0;
        socket_ = "morvanti-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    }
    void TearDown() override {
        if (started_) tmux("kill-server");
        DemoBbs::TearDown();
    }

    int tmux(const std::string& arguments) {
        return shell("tmux -u -L " + socket_ + " " + arguments + " >/dev/null 2>&1");
    }

    void start(const std::string& arguments) {
        std::string command = "env TERM=xterm-256color LANG=C.UTF-8 " + shellQuote(ProgramPath) + arguments +
                              "; echo EXIT=$?; exec sleep 120";
        ASSERT_EQ(tmux("-f /dev/null new-session -d -s e2e -x 80 -y 25 -c " + shellQuote(bbs) + " " +
                       shellQuote(command)),
                  0);
        started_ = true;
    }

    // The pane as text; with escapes, colours included.
    std::string pane(bool escapes = false) {
        return shellOutput("tmux -u -L " + socket_ + " capture-pane -p " + (escapes ? "-e " : "") + "-t e2e 2>/dev/null");
    }

    bool waitForPane(const std::string& text) {
        return waitUntil([&] { return holds(pane(), text); });
    }

    void sendKey(const std::string& key) { ASSERT_EQ(tmux("send-keys -t e2e " + key), 0); }

    // The pane line (with its colour escapes) that holds `text`.
    std::string lineWith(const std::string& text) {
        std::string screen = pane(true);
        size_t at = screen.find(text);
        if (at == std::string::npos) return "";
        size_t begin = screen.rfind('\n', at);
        begin = begin == std::string::npos ? 0 : begin + 1;
        return screen.substr(begin, screen.find('\n', at) - begin);
    }

private:
    std::string socket_;
    bool started_ = false;
};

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
    const std::string before = lineWith("MORVDEMO.ZIP");
    sendKey("Down");
    ASSERT_TRUE(waitUntil([&] { return lineWith("MORVDEMO.ZIP") != before; })) << pane(true);

    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(backup); })) << pane();
    EXPECT_EQ(readHostFile(backup), original);
    ASSERT_TRUE(waitUntil([&] { return readHostFile(list) == original; }));

    sendKey("Escape");
    ASSERT_TRUE(waitUntil([&] {
        std::string screen = pane();
        return holds(screen, "Sysop only") && !holds(screen, "MORVDEMO.ZIP");
    })) << pane();

    sendKey("Escape");
    ASSERT_TRUE(waitForPane("Quit Morvanticelle [Y/n]")) << pane();
    sendKey("Enter");
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();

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
