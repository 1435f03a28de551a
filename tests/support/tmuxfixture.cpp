/*
 * Runs the program in a tmux pane of 80 by 25 on a freshly laid out demo BBS, and compares what
 * the pane shows with rows built here. Keys go in through tmux send-keys and the screen comes back
 * through capture-pane. As the program draws in its own time, checks poll the pane until it
 * matches or a time limit passes. Expected rows are padded by UTF-8 characters, not bytes, and
 * take file sizes and dates from the disk. start() must come before keys are sent or the pane is
 * read.
 */
#include "tests/support/tmuxfixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <source_location>
#include <thread>
#include <utility>

#include "os/process.h"
#include "tests/support/dates.h"

namespace fs = std::filesystem;

namespace {

const std::string DemoToolPath = MORVANTI_BINARY_DIR "/morvanti-demo";
constexpr auto PollInterval = std::chrono::milliseconds(50);
constexpr auto WaitLimit = std::chrono::seconds(20);

// A name no other test process of this run uses.
std::string uniqueName(const char* what) {
    // The process id separates test processes running at once, the counter the calls within one
    // process.
    static int counter = 0;
    return std::string("morvanti-") + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Where the character that starts column `column` (from 1) begins in a UTF-8
// text; the text's size when it has fewer columns.
size_t offsetOfColumn(const std::string& text, int column) {
    // Bytes of the form 10xxxxxx continue a character and are skipped with it. In "║ab" column 2
    // begins at byte 3, because the box character takes three bytes.
    size_t at = 0;
    for (int seen = 1; seen < column && at < text.size(); ++seen) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

int columnCount(const std::string& text) {
    int count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// Both sides are padded to the pane's width, so trailing blanks make no difference and a row
// missing from the screen equals an empty one.
bool showsRows(const std::string& screen, int first, const std::vector<std::string>& rows) {
    for (size_t k = 0; k < rows.size(); ++k)
        if (rowOf(screen, first + static_cast<int>(k)) != paneWide(rows[k])) return false;
    return true;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + WaitLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (done()) return true;
        std::this_thread::sleep_for(PollInterval);
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

// Both ends are column numbers from 1 and are included. Columns past the end give a shorter or
// empty text, since the offset stops at the text's size.
std::string columns(const std::string& text, int first, int last) {
    size_t begin = offsetOfColumn(text, first);
    return text.substr(begin, offsetOfColumn(text, last + 1) - begin);
}

// Text that is already wider is returned uncut.
std::string filledTo(int width, std::string text) {
    int count = columnCount(text);
    if (count < width) text.append(static_cast<size_t>(width - count), ' ');
    return text;
}

std::string paneWide(std::string text) { return filledTo(PaneColumns, std::move(text)); }

std::string rowOf(const std::string& screen, int row) {
    std::vector<std::string> rows = textLines(screen);
    // capture-pane drops trailing blanks, so the row is filled up again; a row number outside the
    // screen gives a blank row.
    return paneWide(row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : "");
}

void expectRowsOf(const std::function<std::string()>& capture, int first, const std::vector<std::string>& rows,
                  std::source_location where) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "the rows compared here");
    std::string screen;
    // The lambda stores each capture in `screen`, so the comparison below judges the very screen
    // that ended the wait and not a newer one.
    bool shown = waitUntil([&] {
        screen = capture();
        return showsRows(screen, first, rows);
    });
    // Compared row by row even after a match, so that a failure names each row that differs.
    for (size_t k = 0; k < rows.size(); ++k) {
        int row = first + static_cast<int>(k);
        EXPECT_EQ(rowOf(screen, row), paneWide(rows[k])) << "row " << row;
    }
    if (!shown) ADD_FAILURE() << "the pane shows:\n" << screen;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int k = 0; k < times; ++k) all += text;
    return all;
}

std::string framed(const std::string& inside) { return "║" + filledTo(PaneColumns - 2, inside) + "║"; }

const std::string TitleRow = "    Morvanticelle 0.30";
const std::string FrameTop = "╔" + repeated("═", 78) + "╗";
const std::string FrameBottom = "╚" + repeated("═", 78) + "╝";
const std::string HelpKeyRow = std::string(70, ' ') + "F1 = Help";

// The expected row follows the file on disk: its real size and date, or the off-line mark when
// stat fails. Both forms are 18 columns wide (1 + 7 + 1 + 8 + 1 for size and date), so the field
// after them starts at the same column.
std::string fileRow(const std::string& hostPath, const std::string& field, const std::string& mark) {
    std::string name = filledTo(12, fs::path(hostPath).filename().string());
    struct stat info {};
    char sizeAndDate[80];
    if (::stat(hostPath.c_str(), &info) != 0)
        std::snprintf(sizeAndDate, sizeof sizeAndDate, "    *Off-Line*    ");
    else
        std::snprintf(sizeAndDate, sizeof sizeAndDate, " %7lld %s ", static_cast<long long>(info.st_size),
                      shownDate(info.st_mtime).c_str());
    return framed(mark + name + sizeAndDate + field);
}

// Column 1 is the frame; the tag replaces column 2, the first one inside it.
std::string tagged(const std::string& row) { return columns(row, 1, 1) + "√" + columns(row, 3, PaneColumns); }

std::string browserTopRow(const std::string& area) {
    std::string row = "╔═[ " + area + " ]";
    // For "Uploads" the start is 13 columns wide, so 66 rule characters and the corner fill the
    // 80.
    return row + repeated("═", PaneColumns - 1 - columnCount(row)) + "╗";
}

std::vector<std::string> demoSelectorScreen() {
    std::vector<std::string> rows = {TitleRow, FrameTop};
    for (const char* area : {"     1 - Uploads", "     2 - BBS utilities", "     3 - Pictures (GIF and JPEG)",
                             "     4 - Text files and documents", "    10 - Shareware CD-ROM, disc 1",
                             "    12 - FidoNet nodelists", "    20 - Incoming (no list yet)", "    99 - Sysop only"})
        rows.push_back(framed(area));
    // Title, top border and 21 inner rows make 23; the bottom border and the key row complete the
    // 25.
    rows.resize(23, framed(""));
    rows.push_back(FrameBottom);
    rows.push_back(HelpKeyRow);
    return rows;
}

void DemoBbs::SetUp() {
    base = ::testing::TempDir() + uniqueName("e2e");
    std::error_code error;
    // A process id can come round again, so a directory left under the same name is cleared first.
    fs::remove_all(base, error);
    bbs = base + "/bbs";
    ASSERT_EQ(shell(shellQuote(DemoToolPath) + " " + shellQuote(bbs) + " >/dev/null"), 0)
        << "morvanti-demo failed to lay out " << bbs;
}

void DemoBbs::TearDown() {
    std::error_code error;
    // base is still empty when the test was skipped before the demo was laid out.
    if (!base.empty()) fs::remove_all(base, error);
}

void ProgramInTmux::SetUp() {
    // The skip returns before anything is created; TearDown still runs, and therefore checks
    // started_ and base.
    if (shell("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    DemoBbs::SetUp();
    socket_ = uniqueName("tmux");
}

void ProgramInTmux::TearDown() {
    // The server goes first, because the program in its pane works in the directory removed next.
    if (started_) tmux("kill-server");
    DemoBbs::TearDown();
}

int ProgramInTmux::tmux(const std::string& arguments) {
    // -L gives the test a tmux server of its own, so kill-server leaves other sessions alone; -u
    // makes tmux use UTF-8.
    return shell("tmux -u -L " + socket_ + " " + arguments + " >/dev/null 2>&1");
}

std::string ProgramInTmux::tmuxOutput(const std::string& arguments) {
    return shellOutput("tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void ProgramInTmux::start(const std::string& arguments) {
    // Frees the session name, so a test can start the program a second time.
    if (started_) tmux("kill-session -t " + session);
    // After the program ends, the shell prints its exit code and sleep keeps the pane open, so
    // that the last screen can still be read. `arguments` is appended as it stands: it needs a
    // leading space and any quoting from the caller.
    std::string command = "env TERM=xterm-256color LANG=C.UTF-8 " + shellQuote(ProgramPath) + arguments +
                          "; echo EXIT=$?; exec sleep 120";
    // -f /dev/null keeps the user's tmux configuration out. The command is quoted once more as a
    // whole because it passes through two shells, the one that runs tmux and the one tmux starts.
    ASSERT_EQ(tmux("-f /dev/null new-session -d -s " + session + " -x 80 -y 25 -c " + shellQuote(bbs) + " " + shellQuote(command)),
              0);
    started_ = true;
}

std::string ProgramInTmux::pane(bool escapes) {
    // -e keeps the escape sequences for colours and attributes, which plain text comparisons do
    // not want.
    return tmuxOutput(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t " + session);
}

bool ProgramInTmux::waitForPane(const std::string& text) {
    return waitUntil([&] { return holds(pane(), text); });
}

std::string ProgramInTmux::paneRow(int row) { return rowOf(pane(), row); }

bool ProgramInTmux::waitForRows(int first, const std::vector<std::string>& rows) {
    return waitUntil([&] { return showsRows(pane(), first, rows); });
}

void ProgramInTmux::expectRows(int first, const std::vector<std::string>& rows, std::source_location where) {
    expectRowsOf([&] { return pane(); }, first, rows, where);
}

void ProgramInTmux::expectBrowserScreen(const std::string& area, const std::vector<std::string>& rows,
                                        std::source_location where) {
    std::vector<std::string> screen = {TitleRow, browserTopRow(area)};
    screen.insert(screen.end(), rows.begin(), rows.end());
    // Unused window rows are expected to be empty frames; more than 21 given rows would be cut off
    // here.
    screen.resize(23, framed(""));
    screen.push_back(FrameBottom);
    screen.push_back(HelpKeyRow);
    expectRows(1, screen, where);
}

// "heading" and "off-line" select the two comment rows of the list, other names a file. An unknown
// name gives a text that matches no framed row, so the comparison fails and shows the name.
std::string ProgramInTmux::uploadsRow(const std::string& name) {
    static const std::map<std::string, std::string> fields = {
        {"MORVDEMO.ZIP", "[ 12] Morvanticelle 0.30 - file-area manager »"},
        {"LORAUTIL.ZIP", "[007] LoraBBS sysop utilities 2.1            »"},
        {"QWKMAIL.ZIP", "[ 31] QWK off-line mail door for LoraBBS"},
        {"HARBMAP.ARJ", "[  6] Map of the harbour"},
        {"HARBOUR.GIF", "[  3] The harbour at night"},
        {"README.TXT", "Read this first: how to use this BBS"},
        {"FIDOBOOK.ZIP", "[  2] The FidoNet handbook (on tape, ask the »"},
    };
    const std::string rule = repeated("─", 15);
    if (name == "heading") return commentRow(rule + " Recent uploads, checked by the sysop " + rule);
    if (name == "off-line") return commentRow("Off-line files can be requested from the sysop:");
    auto field = fields.find(name);
    return field == fields.end() ? "no entry " + name : fileRow(bbs + "/FILES/UPLOADS/" + name, field->second);
}

std::vector<std::string> ProgramInTmux::uploadsRows() {
    return uploadsRows({"heading", "MORVDEMO.ZIP", "LORAUTIL.ZIP", "QWKMAIL.ZIP", "HARBMAP.ARJ", "HARBOUR.GIF",
                        "README.TXT", "off-line", "FIDOBOOK.ZIP"});
}

std::vector<std::string> ProgramInTmux::uploadsRows(const std::vector<std::string>& names,
                                                    const std::vector<std::string>& tags) {
    std::vector<std::string> rows;
    for (const std::string& name : names) {
        // Tags are matched by name, so one that is not among `names` has no effect.
        bool isTagged = std::find(tags.begin(), tags.end(), name) != tags.end();
        rows.push_back(isTagged ? tagged(uploadsRow(name)) : uploadsRow(name));
    }
    return rows;
}

// The key is passed unquoted, so tmux reads names such as Escape and Enter as keys.
void ProgramInTmux::sendKey(const std::string& key) { ASSERT_EQ(tmux("send-keys -t " + session + " " + key), 0); }

// -l sends the characters literally, so a text that spells a key name is typed out.
void ProgramInTmux::sendText(const std::string& text) { ASSERT_EQ(tmux("send-keys -t " + session + " -l " + shellQuote(text)), 0); }

// `shows` should be text that is not yet on the pane before the key; otherwise the wait ends at
// once on the old screen.
void ProgramInTmux::press(const std::string& key, const std::string& shows) {
    sendKey(key);
    ASSERT_TRUE(waitForPane(shows)) << "after " << key << ":\n" << pane();
}

// For changes that one new text cannot prove, such as something disappearing: the condition gets
// the whole screen at each poll.
void ProgramInTmux::pressUntil(const std::string& key, const std::function<bool(const std::string&)>& shown) {
    sendKey(key);
    ASSERT_TRUE(waitUntil([&] { return shown(pane()); })) << "after " << key << ":\n" << pane();
}

void ProgramInTmux::leaveBrowser() {
    sendKey("Escape");
    ASSERT_TRUE(waitUntil([&] {
        std::string screen = pane();
        // Both halves are needed: the selector's last area must be back and the browser's entry
        // gone, so a half-drawn screen does not pass.
        return holds(screen, "Sysop only") && !holds(screen, "MORVDEMO.ZIP");
    })) << pane();
}

void ProgramInTmux::leaveBrowserAndProgram() {
    leaveBrowser();
    // A failed ASSERT returns only from leaveBrowser itself, so the failure is checked here before
    // more keys are sent.
    if (testing::Test::HasFatalFailure()) return;
    sendKey("Escape");
    ASSERT_TRUE(waitForPane("Quit Morvanticelle [Y/n]")) << pane();
    sendKey("Enter");
    // Waiting for the marker first separates a program that never ended from one that ended with
    // another code.
    ASSERT_TRUE(waitForPane("EXIT=")) << pane();
    EXPECT_TRUE(holds(pane(), "EXIT=0")) << pane();
}

// Gives the first line that contains the text, or an empty string. With escapes kept, a colour
// change inside the text would prevent a match.
std::string ProgramInTmux::lineWith(const std::string& text, bool escapes) {
    std::string screen = pane(escapes);
    size_t at = screen.find(text);
    if (at == std::string::npos) return "";
    size_t begin = screen.rfind('\n', at);
    // No LF before the match means it stands on the first line.
    begin = begin == std::string::npos ? 0 : begin + 1;
    return screen.substr(begin, screen.find('\n', at) - begin);
}
