// The terminal backend in a real terminal: this test program starts itself
// inside a detached tmux session (as the disabled test below), draws a screen,
// reads keys that tmux types, and leaves its exit screen; the test reads the
// pane and the codes the program wrote down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <clocale>
#include <csignal>

#include <unistd.h>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminal.h"

namespace {

// Environment variable that carries the result file's path from the outer test to the program in
// tmux. That file is their only channel back: a "ready" line, one line per key code, then "done".
const char* const ResultVariable = "MORVANTI_TERMINAL_RESULT";

// ---------------------------------------------------------------- the program in tmux

void note(const std::string& path, const std::string& line) {
    // Each call opens, appends and closes, so a line has reached the file before the program goes
    // on and the polling test can see it.
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

TEST(TerminalProgram, DISABLED_DrawAndReadKeys) {
    const char* result = std::getenv(ResultVariable);
    ASSERT_NE(result, nullptr);
    if (startTerminal() != TerminalStart::Started) {
        note(result, "no terminal");
        return;
    }
    resetConsole();
    setTextColor(14);
    setBackgroundColor(1);
    // The three control bytes must appear as glyphs rather than act on the terminal; the test
    // looks for them as ☺←⌂.
    writeText(cp437("╔═╗") + "\x01\x1b\x7f");
    setTextColor(7);
    setBackgroundColor(0);
    gotoXY(1, 25);
    writeText("Bottom row");
    gotoXY(1, 3);
    refreshConsole();
    // Written only after the refresh, so no key is sent before the first screen has been drawn.
    note(result, "ready");
    for (;;) {
        int code = readKey();
        // An extended key arrives as two codes, 0 and then its own, and so takes two lines. The
        // closing q is noted too, before the loop ends.
        note(result, std::to_string(code));
        if (code == 'q') break;
    }
    resetConsole();
    writeText("Bye " + cp437("√"));
    stopTerminal(true);
    note(result, "done");
}

// ---------------------------------------------------------------- the test

class TerminalInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns before socket_ is set. TearDown still runs, and the empty socket_ tells
        // it that there is no server to stop.
        if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        std::string base = ::testing::TempDir() + "morvanti-terminal-" + std::to_string(getpid());
        socket_ = base + ".sock";
        result_ = base + ".result";
        // note() appends, so a file left by an earlier process with the same id would put stale
        // lines in front.
        std::remove(result_.c_str());
    }
    void TearDown() override {
        // The private socket limits this to the test's own server; it also ends a shell still in
        // its sleep.
        if (!socket_.empty()) tmux("kill-server");
        std::remove(result_.c_str());
    }

    int tmux(const std::string& arguments) {
        return std::system(("tmux -S '" + socket_ + "' " + arguments + " >/dev/null 2>&1").c_str());
    }

    void startProgram() {
        char self[4096];
        // readlink writes no terminator, so one byte is kept free for it.
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        self[n] = '\0';
        // The program runs one test of its own, whichever shard started it.
        std::string command = std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ") + ResultVariable +
                              "='" + result_ + "' '" + self +
                              "' --gtest_also_run_disabled_tests --gtest_filter=TerminalProgram.*; sleep 30";
        // The outer shell strips the double quotes; the single quotes around the paths reach the
        // shell inside tmux. The trailing sleep keeps the pane open for 30 seconds after the
        // program ends, so the exit screen can still be read.
        ASSERT_EQ(tmux("-f /dev/null new-session -d -x 80 -y 25 \"" + command + "\""), 0);
        ASSERT_TRUE(waitForLine("ready")) << readResult();
    }

    // Returns the visible pane as text, by way of a temporary file; a failed capture gives text
    // that matches nothing.
    std::string pane() {
        std::string file = result_ + ".pane";
        std::system(("tmux -S '" + socket_ + "' capture-pane -p > '" + file + "' 2>/dev/null").c_str());
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(file.c_str());
        return text.str();
    }

    std::string readResult() {
        std::ifstream in(result_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> resultLines() {
        std::vector<std::string> lines;
        std::istringstream in(readResult());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    bool waitForLine(const std::string& line) {
        // 200 polls 50 ms apart: gives up after about ten seconds.
        for (int i = 0; i < 200; ++i) {
            for (const std::string& l : resultLines())
                if (l == line) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool waitForPane(const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The text goes to the shell unchanged, so callers do their own quoting. The pause separates
    // one key from the next.
    void sendKeys(const std::string& keys) {
        ASSERT_EQ(tmux("send-keys -t 0 " + keys), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    std::string socket_;
    std::string result_;
};

TEST_F(TerminalInTmux, ShowsGlyphsReadsKeysAndKeepsTheExitScreen) {
    startProgram();
    ASSERT_TRUE(waitForPane("╔═╗☺←⌂")) << pane();
    EXPECT_NE(pane().find("Bottom row"), std::string::npos);

    // Too small: a plain message; large again: the screen comes back.
    ASSERT_EQ(tmux("resize-window -t 0 -x 60 -y 20"), 0);
    EXPECT_TRUE(waitForPane("Please enlarge the terminal to 80 x 25 (now 60x20)")) << pane();
    ASSERT_EQ(tmux("resize-window -t 0 -x 80 -y 25"), 0);
    EXPECT_TRUE(waitForPane("╔═╗☺←⌂")) << pane();

    sendKeys("F1");
    sendKeys("F2");
    sendKeys("Up");
    sendKeys("C-Down");
    sendKeys("Home");
    sendKeys("End");
    sendKeys("PPage");
    sendKeys("NPage");
    sendKeys("IC");
    sendKeys("DC");
    sendKeys("M-r");
    sendKeys("M-C");
    sendKeys("Escape");
    // Alt keys reach a terminal as Escape plus a character, so the extra wait keeps Enter from
    // being taken as part of the Escape.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sendKeys("Enter");
    sendKeys("BSpace");
    sendKeys("C-s");
    // With -l tmux types the characters literally; each must come back as one CP437 byte, é as
    // 0x82 and ╔ as 0xC9.
    sendKeys("-l 'é╔'");
    sendKeys("q");
    ASSERT_TRUE(waitForLine("done")) << readResult();

    std::vector<std::string> expected = {"ready"};
    // Same order as the keys above. Ctrl-Down gives the same code as Down, and Alt works with
    // either letter case. Ctrl-S must arrive as 19 instead of pausing the terminal's output.
    for (int code : {0, key::F1, 0, key::F2, 0, key::Up, 0, key::Down, 0, key::Home, 0, key::End, 0, key::PgUp,
                     0, key::PgDn, 0, key::Ins, 0, key::Del, 0, key::AltR, 0, key::AltC, 27, 13, 8, 19, 0x82, 0xC9,
                     int('q')})
        expected.push_back(std::to_string(code));
    expected.push_back("done");
    // Comparing the whole list also catches extra, missing or reordered codes.
    EXPECT_EQ(resultLines(), expected);

    // The exit screen stays on the normal screen once the program has ended.
    EXPECT_TRUE(waitForPane("Bye √")) << pane();
}

// ---------------------------------------------------------------- start-up

// An unknown terminal type leaves everything as it was before the attempt:
// the locale, the signal handlers, the console's backend and the output.
TEST(TerminalStartOn, UnknownTypeChangesNothing) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    struct sigaction before {};
    // With no new action given, sigaction only reports the current one.
    sigaction(SIGTERM, nullptr, &before);
    ConsoleBackend* backend = consoleBackend();
    FILE* in = std::fopen("/dev/null", "r");
    FILE* out = std::tmpfile();
    ASSERT_TRUE(in && out);

    EXPECT_FALSE(startTerminalOn(in, out, "morvanti-no-such-terminal"));
    EXPECT_FALSE(terminalRunning());
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(consoleBackend(), backend);
    // Position 0 in the fresh temporary file shows that the failed start wrote nothing.
    EXPECT_EQ(std::ftell(out), 0);

    // A known type starts afterwards as usual.
    EXPECT_TRUE(startTerminalOn(in, out, "vt100"));
    EXPECT_TRUE(terminalRunning());
    stopTerminal(false);
    std::fclose(in);
    std::fclose(out);
}

}  // namespace
