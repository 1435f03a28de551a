// The terminal layer in a real terminal: tmux panes of 80 x 25 with a chosen
// TERM. Some tests run this test program itself in the pane (a disabled test
// below) to read the key codes it decodes or to end it by a signal; others
// run the real program on a fresh demo BBS. Each command in a pane writes the
// terminal's modes (stty -g) before and after it, and its exit code.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "os/process.h"
#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

// The terminal description curses works from (declared in term.h, whose
// capability macros would clash with ordinary names here).
struct term;
extern "C" struct term* cur_term;

namespace fs = std::filesystem;

namespace {

const std::string DemoToolPath = MORVANTI_BINARY_DIR "/morvanti-demo";
const char* const ModeVariable = "MORVANTI_TERMINAL_MODE";
const char* const ResultVariable = "MORVANTI_TERMINAL_RESULT";

// ---------------------------------------------------------------- this program in a pane

void note(const std::string& line) {
    std::ofstream out(std::getenv(ResultVariable), std::ios::app);
    out << line << "\n";
}

// A screen in the program's colours: the frame's background and a bar.
void drawSomething() {
    resetConsole();
    setBackgroundColor(1);
    setTextColor(11);
    clearWindow();
    writeText("Terminal test");
    gotoXY(5, 5);
    setBackgroundColor(3);
    setTextColor(14);
    writeText(" Bar ");
    refreshConsole();
}

// "keys": writes down every code read until 'q'. "damaged": overwrites the
// terminal description curses keeps in memory (as a stray write in a faulty
// program could) and waits for a signal to end it.
TEST(TerminalE2eProgram, DISABLED_RunInPane) {
    const char* mode = std::getenv(ModeVariable);
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(std::getenv(ResultVariable), nullptr);
    if (startTerminal() != TerminalStart::Started) {
        note("no terminal");
        return;
    }
    drawSomething();
    if (std::strcmp(mode, "damaged") == 0) {
        std::memset(cur_term, 0xA5, malloc_usable_size(cur_term));
        note("ready");
        for (;;) pause();
    }
    note("ready");
    for (;;) {
        int code = readKey();
        note(std::to_string(code));
        if (code == 'q') break;
    }
    stopTerminal(false);
    note("done");
}

// ---------------------------------------------------------------- panes

std::vector<std::string> fileLines(const std::string& path) { return textLines(readHostFile(path)); }

// The pane's text with, for each byte of it, whether it shows in reverse video
// (from the attribute sequences of capture-pane -e; only SGR is sent there).
struct StyledText {
    std::string text;
    std::vector<bool> reverse;
};

StyledText parseStyledPane(const std::string& escaped) {
    StyledText styled;
    bool reverse = false;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\x1b' && i + 1 < escaped.size() && escaped[i + 1] == '[') {
            std::size_t end = escaped.find('m', i + 2);
            if (end == std::string::npos) break;
            std::vector<int> parameters;
            std::istringstream in(escaped.substr(i + 2, end - i - 2));
            for (std::string p; std::getline(in, p, ';');) parameters.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
            if (parameters.empty()) parameters.push_back(0);
            for (std::size_t k = 0; k < parameters.size(); ++k) {
                int p = parameters[k];
                if (p == 0) reverse = false;
                if (p == 7) reverse = true;
                if (p == 27) reverse = false;
                if ((p == 38 || p == 48) && k + 1 < parameters.size()) k += parameters[k + 1] == 5 ? 2 : 4;
            }
            i = end;
            continue;
        }
        styled.text += escaped[i];
        styled.reverse.push_back(reverse);
    }
    return styled;
}

// A tmux server of its own; the pane runs `command` wrapped so that the
// terminal's modes before and after it, and its exit code, are written down.
class TmuxPane : public ::testing::Test {
protected:
    void SetUp() override {
        if (shell("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        static int counter = 0;
        std::string name = "morvanti-term-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        base_ = ::testing::TempDir() + name;
        std::error_code error;
        fs::remove_all(base_, error);
        ASSERT_TRUE(fs::create_directories(base_));
        socket_ = name;
    }
    void TearDown() override {
        if (started_) tmux("kill-server");
        std::error_code error;
        if (!base_.empty()) fs::remove_all(base_, error);
    }

    int tmux(const std::string& arguments) {
        return shell("tmux -u -L " + socket_ + " " + arguments + " >/dev/null 2>&1");
    }

    // Runs `program` (already quoted, with its arguments) in `directory` under
    // the terminal type `term`, with more `environment` if given.
    void start(const std::string& directory, const std::string& term, const std::string& program,
               const std::string& environment = "") {
        // Whichever shard of the tests started it, a test program started
        // here runs the one test it is asked for.
        std::string inner = "echo $$ > " + shellQuote(path("pid")) +
                            "; exec env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX TERM=" + shellQuote(term) +
                            " LANG=C.UTF-8 " + environment + " " + program;
        std::string command = "stty -g > " + shellQuote(path("modes-before")) + "; sh -c " + shellQuote(inner) +
                              "; echo EXIT=$?; stty -g > " + shellQuote(path("modes-after")) +
                              "; echo MODES-WRITTEN; exec sleep 120";
        ASSERT_EQ(tmux("-f /dev/null new-session -d -s term -x 80 -y 25 -c " + shellQuote(directory) + " " +
                       shellQuote(command)),
                  0);
        started_ = true;
    }

    // This test program in "keys" or "damaged" mode.
    void startSelf(const std::string& mode, const std::string& term) {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        self[n] = '\0';
        start(base_, term,
              shellQuote(self) + " --gtest_also_run_disabled_tests --gtest_filter=TerminalE2eProgram.*",
              std::string(ModeVariable) + "=" + mode + " " + ResultVariable + "=" + shellQuote(path("result")));
        ASSERT_TRUE(waitForResult("ready")) << readHostFile(path("result")) << pane();
    }

    std::string path(const std::string& name) const { return base_ + "/" + name; }

    std::string pane(bool escapes = false) {
        return shellOutput("tmux -u -L " + socket_ + " capture-pane -p " + (escapes ? "-e " : "") +
                           "-t term 2>/dev/null");
    }

    // A tmux format of the pane, such as #{alternate_on}.
    std::string paneFormat(const std::string& format) {
        std::string text = shellOutput("tmux -L " + socket_ + " display-message -p -t term " + shellQuote(format));
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    bool waitForPane(const std::string& text) {
        return waitUntil([&] { return holds(pane(), text); });
    }
    // Waits until the rows from `first` on show `rows`, then compares each.
    void expectRows(int first, const std::vector<std::string>& rows,
                    std::source_location where = std::source_location::current()) {
        expectRowsOf([&] { return pane(); }, first, rows, where);
    }

    bool waitForResult(const std::string& line) {
        return waitUntil([&] {
            for (const std::string& l : fileLines(path("result")))
                if (l == line) return true;
            return false;
        });
    }

    void sendKeys(const std::string& keys) { ASSERT_EQ(tmux("send-keys -t term " + keys), 0); }

    // Sends `text` as raw bytes, in one write.
    void sendBytes(const std::string& bytes) {
        std::string hex;
        char digits[4];
        for (unsigned char b : bytes) {
            std::snprintf(digits, sizeof digits, " %02x", b);
            hex += digits;
        }
        sendKeys("-H" + hex);
    }

    // Whether the first place where `text` shows is in reverse video.
    bool showsReversed(const std::string& text) {
        StyledText styled = parseStyledPane(pane(true));
        std::size_t at = styled.text.find(text);
        EXPECT_NE(at, std::string::npos) << text << " is not on the screen:\n" << styled.text;
        return at != std::string::npos && styled.reverse[at];
    }

    // After the command ended: the terminal is as it was before it.
    void expectTerminalGivenBack() {
        ASSERT_TRUE(waitForPane("MODES-WRITTEN")) << pane();
        std::string before = readHostFile(path("modes-before"));
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(readHostFile(path("modes-after")), before) << "the terminal's modes were not set back";
        EXPECT_EQ(paneFormat("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(paneFormat("#{cursor_flag}"), "1") << "the cursor stays hidden";
    }

    std::string base_;

private:
    std::string socket_;
    bool started_ = false;
};

// ---------------------------------------------------------------- keys

// Esc with Enter, Tab or Backspace in one burst (a fast typist, a paste) gives
// both keys; Ctrl-J is 10 and Enter 13; overlong sequences, in one read or
// more than one, take no key with them.
TEST_F(TmuxPane, KeysAsARealTerminalSendsThem) {
    startSelf("keys", "xterm-256color");
    sendKeys("Escape Enter");
    sendKeys("Escape Tab");
    sendKeys("Escape BSpace");
    sendKeys("C-j");
    sendKeys("Enter");
    sendBytes("\x1bO" + std::string(41, '1') + "Q");    // 44 bytes, ending like F2
    sendKeys("x");
    sendBytes("\x1b[" + std::string(298, '1') + "~");   // longer than one read of the backend
    sendKeys("y");
    sendKeys("q");
    ASSERT_TRUE(waitForResult("done")) << readHostFile(path("result"));

    std::vector<std::string> expected = {"ready"};
    for (int code : {27, 13, 27, 9, 27, 8, 10, 13, int('x'), int('y'), int('q')})
        expected.push_back(std::to_string(code));
    expected.push_back("done");
    EXPECT_EQ(fileLines(path("result")), expected);
}

// ---------------------------------------------------------------- signals

// SIGTERM ends the program with the terminal given back even when curses'
// memory is damaged: the handler works only from what was prepared at the
// start, with write and tcsetattr.
TEST_F(TmuxPane, SigtermGivesTheTerminalBackWithoutCurses) {
    startSelf("damaged", "xterm-256color");
    EXPECT_EQ(paneFormat("#{alternate_on}"), "1");
    std::string pid = readHostFile(path("pid"));
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(shell("kill -TERM " + pid), 0);
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    EXPECT_TRUE(holds(pane(), "EXIT=143")) << pane();
    expectTerminalGivenBack();
}

// ---------------------------------------------------------------- the program

// The real program on a fresh demo BBS.
class ProgramPane : public TmuxPane {
protected:
    void SetUp() override {
        TmuxPane::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bbs = path("bbs");
        ASSERT_EQ(shell(shellQuote(DemoToolPath) + " " + shellQuote(bbs) + " >/dev/null"), 0);
    }

    void startProgram(const std::string& term) { start(bbs, term, shellQuote(ProgramPath)); }

    std::string bbs;
};

// Without colours the frame keeps the terminal's own background, and the bar
// and the popups show in reverse video wherever they are.
TEST_F(ProgramPane, BarAndPopupsShowOnATerminalWithoutColours) {
    startProgram("vt100");
    ASSERT_TRUE(waitForPane("1 - Uploads")) << pane();
    // The frame's lines as on any other terminal.
    expectRows(1, demoSelectorScreen());
    EXPECT_FALSE(showsReversed("Morvanticelle 0.30"));
    EXPECT_FALSE(showsReversed("F1 = Help"));
    EXPECT_TRUE(showsReversed("1 - Uploads"));
    EXPECT_FALSE(showsReversed("2 - BBS utilities"));

    sendKeys("Down");
    ASSERT_TRUE(waitUntil([&] { return showsReversed("2 - BBS utilities"); })) << pane(true);
    EXPECT_FALSE(showsReversed("1 - Uploads"));

    sendKeys("Escape");
    ASSERT_TRUE(waitForPane("Quit Morvanticelle [Y/n]")) << pane();
    expectRows(11, {framed(std::string(25, ' ') + "╔" + repeated("═", 26) + "╗"),
                    framed(std::string(25, ' ') + "║ Quit Morvanticelle [Y/n] ║"),
                    framed(std::string(25, ' ') + "╚" + repeated("═", 26) + "╝")});
    EXPECT_TRUE(showsReversed("Quit Morvanticelle [Y/n]"));
    sendKeys("Enter");
    ASSERT_TRUE(waitForPane("EXIT=0")) << pane();
    expectTerminalGivenBack();
}

// A terminal type without a description is named as the cause; the
// terminal is left as it was.
TEST_F(ProgramPane, UnknownTerminalTypeIsSaidSo) {
    startProgram("no-such-terminal");
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    // Under the line the program starts with, and nothing else.
    expectRows(1, {"", "Morvanticelle 0.30",
                   "Morvanticelle does not know the terminal type \"no-such-terminal\" (TERM).", "EXIT=1"});
    expectTerminalGivenBack();
}

// SIGTERM while a screen is shown: the normal screen, the cursor and the
// terminal's modes are back when the program has ended.
TEST_F(ProgramPane, SigtermGivesTheTerminalBack) {
    startProgram("xterm-256color");
    ASSERT_TRUE(waitForPane("1 - Uploads")) << pane();
    EXPECT_EQ(paneFormat("#{alternate_on}"), "1");
    std::string pid = readHostFile(path("pid"));
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(shell("kill -TERM " + pid), 0);
    ASSERT_TRUE(waitForPane("EXIT=143")) << pane();
    EXPECT_FALSE(holds(pane(), "1 - Uploads")) << pane();
    expectTerminalGivenBack();
}

}  // namespace
