#include "tests/support/tmuxfixture.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "os/process.h"

namespace fs = std::filesystem;

namespace {

const std::string ProgramPath = MORVANTI_BINARY_DIR "/morvanti";
const std::string DemoToolPath = MORVANTI_BINARY_DIR "/morvanti-demo";
constexpr auto PollInterval = std::chrono::milliseconds(50);
constexpr auto WaitLimit = std::chrono::seconds(20);

// A name no other test process of this run uses.
std::string uniqueName(const char* what) {
    static int counter = 0;
    return std::string("morvanti-") + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

bool waitUntil(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + WaitLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (done()) return true;
        std::this_thread::sleep_for(PollInterval);
    }
    return done();
}

void DemoBbs::SetUp() {
    base = ::testing::TempDir() + uniqueName("e2e");
    std::error_code error;
    fs::remove_all(base, error);
    bbs = base + "/bbs";
    ASSERT_EQ(shell(shellQuote(DemoToolPath) + " " + shellQuote(bbs) + " >/dev/null"), 0)
        << "morvanti-demo failed to lay out " << bbs;
}

void DemoBbs::TearDown() {
    std::error_code error;
    if (!base.empty()) fs::remove_all(base, error);
}

void ProgramInTmux::SetUp() {
    if (shell("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    DemoBbs::SetUp();
    socket_ = uniqueName("tmux");
}

void ProgramInTmux::TearDown() {
    if (started_) tmux("kill-server");
    DemoBbs::TearDown();
}

int ProgramInTmux::tmux(const std::string& arguments) {
    return shell("tmux -u -L " + socket_ + " " + arguments + " >/dev/null 2>&1");
}

std::string ProgramInTmux::tmuxOutput(const std::string& arguments) {
    return shellOutput("tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void ProgramInTmux::start(const std::string& arguments) {
    if (started_) tmux("kill-session -t e2e");
    std::string command = "env TERM=xterm-256color LANG=C.UTF-8 " + shellQuote(ProgramPath) + arguments +
                          "; echo EXIT=$?; exec sleep 120";
    ASSERT_EQ(tmux("-f /dev/null new-session -d -s e2e -x 80 -y 25 -c " + shellQuote(bbs) + " " + shellQuote(command)),
              0);
    started_ = true;
}

std::string ProgramInTmux::pane(bool escapes) {
    return tmuxOutput(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t e2e");
}

bool ProgramInTmux::waitForPane(const std::string& text) {
    return waitUntil([&] { return holds(pane(), text); });
}

void ProgramInTmux::sendKey(const std::string& key) { ASSERT_EQ(tmux("send-keys -t e2e " + key), 0); }

void ProgramInTmux::sendText(const std::string& text) { ASSERT_EQ(tmux("send-keys -t e2e -l " + shellQuote(text)), 0); }

void ProgramInTmux::press(const std::string& key, const std::string& shows) {
    sendKey(key);
    ASSERT_TRUE(waitForPane(shows)) << "after " << key << ":\n" << pane();
}

void ProgramInTmux::pressUntil(const std::string& key, const std::function<bool(const std::string&)>& shown) {
    sendKey(key);
    ASSERT_TRUE(waitUntil([&] { return shown(pane()); })) << "after " << key << ":\n" << pane();
}

void ProgramInTmux::leaveBrowser() {
    sendKey("Escape");
    ASSERT_TRUE(waitUntil([&] {
        std::string screen = pane();
        return holds(screen, "Sysop only") && !holds(screen, "MORVDEMO.ZIP");
    })) << pane();
}

void ProgramInTmux::leaveBrowserAndProgram() {
    leaveBrowser();
    if (testing::Test::HasFatalFailure()) return;
    sendKey("Escape");
    ASSERT_TRUE(waitForPane("Quit Morvanticelle [Y/n]")) << pane();
    sendKey("Enter");
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    EXPECT_TRUE(holds(pane(), "EXIT=0")) << pane();
}

std::string ProgramInTmux::lineWith(const std::string& text, bool escapes) {
    std::string screen = pane(escapes);
    size_t at = screen.find(text);
    if (at == std::string::npos) return "";
    size_t begin = screen.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return screen.substr(begin, screen.find('\n', at) - begin);
}
