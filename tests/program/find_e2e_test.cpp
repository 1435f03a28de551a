// Finding a file in another area from the area selector of the real program
// on the demo BBS, and opening it there.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmuxfixture.h"

namespace {

TEST_F(ProgramInTmux, SlashInTheSelectorFindsAFileInAnotherAreaAndOpensIt) {
    start("");
    ASSERT_TRUE(waitForPane("Sysop only")) << pane();

    sendKey("/");
    ASSERT_TRUE(waitForPane("Find:")) << pane();
    sendText("LIGHTHOUSE");
    sendKey("Enter");
    ASSERT_TRUE(waitForPane("1 entry ]")) << pane();
    const std::string found =
        columns("     3  Pictures (GIF and JP LIGHTHSE.GIF [ 14] The lighthouse at the harbour entrance", 1, 78);
    expectRows(1, {TitleRow, "╔═[ Find \"LIGHTHOUSE\": 1 entry ]" + repeated("═", 47) + "╗", framed(found),
                   framed("")});

    // Enter opens the area with the bar on the file.
    sendKey("Enter");
    ASSERT_TRUE(waitForPane("3 - Pictures")) << pane();
    expectRows(2, {browserTopRow("3 - Pictures (GIF and JPEG)")});
    ASSERT_TRUE(waitUntil([&] { return holds(lineWith("LIGHTHSE.GIF", true), "\x1b[46m"); })) << pane(true);

    leaveBrowserAndProgram();
}

}  // namespace
