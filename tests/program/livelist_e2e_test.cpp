// A list that the BBS (or a second copy of the program) writes while it is
// open, end to end: the real program in tmux on the demo BBS, the list
// changed from outside, and what lands on disk after F2.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

namespace {

class LiveListInTmux : public ProgramInTmux {
protected:
    std::string uploads() const { return bbs + "/FILES/UPLOADS/"; }

    // From the selector into Uploads, then down to the entry on row `row` of
    // the list window.
    void openUploadsAt(int row) {
        ASSERT_TRUE(waitForPane("Sysop only")) << pane();
        press("Enter", "MORVDEMO.ZIP");
        for (int k = 1; k < row; ++k) sendKey("Down");
    }
    // Appends `text` to the description of the entry under the bar.
    void appendToDescription(const std::string& text, const std::string& name) {
        press("Enter", "Editing description for " + name);
        sendKey("End");
        sendText(text);
        sendKey("Escape");
        ASSERT_TRUE(waitUntil([&] { return !holds(pane(), "Editing description"); })) << pane();
    }
    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
};

// The BBS raises a counter and lists a new upload while the sysop edits
// another entry: F2 keeps all three, says what came from disk, and keeps the
// list as it was on disk just before as the backup.
TEST_F(LiveListInTmux, ASaveKeepsWhatTheBbsWroteMeanwhile) {
    const std::string original = readHostFile(uploads() + "FILES.BBS");
    start();
    openUploadsAt(7);   // README.TXT

    const std::string byTheBbs =
        replaced(original, "QWKMAIL.ZIP  [ 31]", "QWKMAIL.ZIP  [ 32]") + "NEWUP.ZIP    [  0] A fresh upload\r\n";
    ASSERT_TRUE(writeHostFile(uploads() + "FILES.BBS", byTheBbs));
    appendToDescription(" (edited)", "README.TXT");
    press("F2", "kept from the list on disk");
    EXPECT_TRUE(holds(pane(), "1 entry added and 1 download count kept from the list on disk")) << pane();
    sendKey("Enter");

    EXPECT_EQ(readHostFile(uploads() + "FILES.BBS"),
              replaced(byTheBbs, "how to use this BBS\r\n", "how to use this BBS (edited)\r\n"));
    EXPECT_EQ(readHostFile(uploads() + "FILES.BAK"), byTheBbs);
    ASSERT_TRUE(waitForPane("NEWUP.ZIP")) << pane();
    leaveBrowserAndProgram();
}

// Two copies of the program on one area, each saving a change of its own:
// both changes survive.
TEST_F(LiveListInTmux, TwoCopiesOnOneAreaBothKeepTheirChanges) {
    const std::string original = readHostFile(uploads() + "FILES.BBS");
    start();
    openUploadsAt(7);   // README.TXT
    session = "second";
    start();
    openUploadsAt(5);   // HARBMAP.ARJ

    session = "e2e";
    appendToDescription(" (first)", "README.TXT");
    press("F2", "1 - Uploads");
    ASSERT_TRUE(waitUntil([&] { return holds(readHostFile(uploads() + "FILES.BBS"), "(first)"); }));

    session = "second";
    appendToDescription(" (second)", "HARBMAP.ARJ");
    press("F2", "changed on disk taken over");
    sendKey("Enter");
    const std::string both = replaced(replaced(original, "how to use this BBS\r\n", "how to use this BBS (first)\r\n"),
                                      "Map of the harbour\r\n", "Map of the harbour (second)\r\n");
    EXPECT_EQ(readHostFile(uploads() + "FILES.BBS"), both);
    leaveBrowserAndProgram();
    session = "e2e";
    leaveBrowserAndProgram();
}

}  // namespace
