// The description editor end to end: the real program in a detached tmux
// session of 80 x 25 on a fresh demo BBS, driven with typed keys and read back
// from the pane, from what the program sent to the terminal, and from the disk.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "os/process.h"
#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

class EditorInTmux : public ProgramInTmux {
protected:
    void SetUp() override {
        ProgramInTmux::SetUp();
        output = base + "/terminal.out";
    }

    // Starts the program with everything it sends to the terminal copied
    // into `output`.
    void start() {
        ProgramInTmux::start();
        ASSERT_EQ(tmux("pipe-pane -t e2e -O " + shellQuote("cat >> " + shellQuote(output))), 0);
    }

    // "visible column,row" of the pane's cursor, counted from 0.
    std::string cursor() { return tmuxOutput("display -p -t e2e '#{cursor_flag} #{cursor_x},#{cursor_y}'"); }

    // Everything the program wrote to the terminal after `from` bytes.
    std::string sentSince(size_t from) {
        std::string all = readHostFile(output);
        return all.size() > from ? all.substr(from) : "";
    }
    size_t sentSoFar() { return readHostFile(output).size(); }

    // From the selector into the Uploads area, the bar on MORVDEMO.ZIP, Enter.
    void openEditorOnTheDemoEntry() {
        ASSERT_TRUE(waitForPane("Sysop only")) << pane();
        sendKey("Enter");
        ASSERT_TRUE(waitForPane("MORVDEMO.ZIP")) << pane();
        // The bar starts on the comment line above MORVDEMO.ZIP.
        sendKey("Down");
        sendKey("Enter");
        ASSERT_TRUE(waitForPane("Editing description for MORVDEMO.ZIP")) << pane();
    }
    void leaveEditor() {
        sendKey("Escape");
        ASSERT_TRUE(waitUntil([&] { return !holds(pane(), "Editing description"); })) << pane();
    }

    // The editor's title row: the title, the characters left and the mark of
    // insert mode ("INS" or blanks).
    static std::string titleRow(int left, const std::string& mode) {
        return framed("Editing description for MORVDEMO.ZIP - Press <ESC> to exit editor.   " + std::to_string(left) +
                      " " + mode);
    }

    // The row under it: the cursor's row and column in the text area.
    static std::string positionRow(const std::string& position) { return framed(std::string(72, ' ') + position); }
    // Compares the editor's rows, 3 to 23, in insert mode: the title with
    // `left` characters left, the cursor's `position`, the text `lines`,
    // blank rows under them.
    void expectEditor(int left, const std::string& position, const std::vector<std::string>& lines,
                      std::source_location where = std::source_location::current()) {
        std::vector<std::string> rows = {titleRow(left, "INS"), positionRow(position)};
        for (const std::string& line : lines) rows.push_back(framed(line));
        rows.resize(21, framed(""));
        expectRows(3, rows, where);
    }

    std::string output;
};

// Enter on an entry, type a word, Enter to split the line, Esc, F2: the saved
// FILES.BBS holds the new line as a continuation line, and opening the
// editor again shows the same lines and changes nothing.
TEST_F(EditorInTmux, AnEditedDescriptionIsSavedAsContinuationLinesAndReadsBackTheSame) {
    const std::string list = bbs + "/FILES/UPLOADS/FILES.BBS";
    const std::string backup = bbs + "/FILES/UPLOADS/FILES.BAK";
    const std::string original = readHostFile(list);
    const std::string oldLine = "MORVDEMO.ZIP [ 12] Morvanticelle 0.30 - file-area manager\r\n";
    ASSERT_TRUE(holds(original, oldLine)) << original;
    std::string expected = original;
    expected.replace(expected.find(oldLine), oldLine.size(),
                     "MORVDEMO.ZIP [ 12] Morvanticelle 0.30 - file-area manager for\r\n > sysops\r\n");

    start();
    openEditorOnTheDemoEntry();
    expectEditor(1422, " 1, 1",
                 {"[ 12] Morvanticelle 0.30 - file-area manager", " for LoraBBS: tag, sort, copy, move,",
                  " import FILE_ID.DIZ, file lists."});
    // Insert mode: the normal cursor, visible, in column 1 of the first text row.
    EXPECT_TRUE(waitUntil([&] { return cursor() == "1 1,4\n"; })) << cursor();

    sendKey("End");
    sendText(" for sysops");
    ASSERT_TRUE(waitForPane("file-area manager for sysops")) << pane();
    for (int k = 0; k < 7; ++k) sendKey("Left");
    ASSERT_TRUE(waitForRows(4, {positionRow(" 1,49")})) << pane();
    sendKey("Enter");
    // The screen is complete once the cursor stands on its place (it is placed last).
    ASSERT_TRUE(waitUntil([&] { return paneRow(4) == positionRow(" 2, 1") && cursor() == "1 1,5\n"; })) << pane();
    const std::vector<std::string> editedLines = {"[ 12] Morvanticelle 0.30 - file-area manager for", " sysops",
                                                  " for LoraBBS: tag, sort, copy, move,",
                                                  " import FILE_ID.DIZ, file lists."};
    expectEditor(1410, " 2, 1", editedLines);

    // Ins: the mark goes and the terminal is asked for a block cursor
    // (DECSCUSR 2); Ins again: INS and an underline (DECSCUSR 4).
    size_t before = sentSoFar();
    sendKey("IC");
    expectRows(3, {titleRow(1410, "   ")});
    EXPECT_TRUE(waitUntil([&] { return holds(sentSince(before), "\x1b[2 q"); }));
    before = sentSoFar();
    sendKey("IC");
    expectRows(3, {titleRow(1410, "INS")});
    EXPECT_TRUE(waitUntil([&] { return holds(sentSince(before), "\x1b[4 q"); }));

    leaveEditor();
    // Back in the browser: the changed first line, cut as before (it still
    // goes on), the cursor hidden again.
    expectRows(3, {uploadsRow("heading"), uploadsRow("MORVDEMO.ZIP"), uploadsRow("LORAUTIL.ZIP")});
    EXPECT_TRUE(waitUntil([&] { return cursor().starts_with("0 "); })) << cursor();

    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(backup) && readHostFile(list) == expected; }))
        << readHostFile(list);
    EXPECT_EQ(readHostFile(backup), original);
    leaveBrowserAndProgram();
    // The terminal got its own cursor shape back.
    EXPECT_TRUE(waitUntil([&] { return holds(readHostFile(output), "\x1b[0 q"); }));

    // A second run: the editor shows the saved lines, and Esc changes nothing.
    start();
    openEditorOnTheDemoEntry();
    expectEditor(1410, " 1, 1", editedLines);
    leaveEditor();
    leaveBrowserAndProgram();
    EXPECT_EQ(readHostFile(list), expected);
}

}  // namespace
