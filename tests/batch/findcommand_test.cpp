// "Find": the file entries of the chosen areas that match, one line each,
// with grep's exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/batchfixture.h"

namespace {

// Runs Find over a small BBS laid out on disk and compares its console text and exit code. Each
// test first describes the areas with setAreas, then gives them lists with writeList and files
// with addFile, and only then calls run, which searches what stands there. The exit code is 0 with
// a match, 1 without one and 2 for an error. A listed name with no file on disk is shown as
// Off-Line.
class FindCommandTest : public BatchFixture {
protected:
    // writeList and addFile take the area's place in the setAreas list, counted from 1, not its
    // number: area 12 is place 2. The third area, of level 100, is left out of the search, so its
    // matching SECRET.ZIP must not be printed.
    void layOutThreeAreas() {
        setAreas({
            {"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false},
            {"CD-ROM Collection", 12, "C:\\CDROM\\", "", 3, 0, true},
            {"Sysop only", 20, "C:\\LORA\\FILES\\SYSOP\\", "", 0, 100, false},
        });
        writeList(1, crlf(" Harbour files\n"
                          "HARBMAP.ARJ  [  6] Map of the harbour\n"
                          "GAME.ZIP     Trader\n"
                          " >A harbour trading game\n"
                          "GONE.ZIP     Harbour tides, off-line\n"
                          "OTHER.TXT    Nothing here\n"));
        addFile(1, "HARBMAP.ARJ", 1234);
        // Stored in small letters while the list has GAME.ZIP: the file is found all the same, and
        // the output keeps the list's spelling.
        addFile(1, "game.zip", 567890);
        writeList(2, crlf("HARBOUR.GIF  The harbour at night\n"));
        addFile(2, "HARBOUR.GIF", 36181);
        writeList(3, crlf("SECRET.ZIP   The harbour master's files\n"));
        addFile(3, "SECRET.ZIP", 10);
    }
};

TEST_F(FindCommandTest, PrintsEachMatchLikeTheAllFilesList) {
    layOutThreeAreas();
    BatchResult result = run("Find harbour");
    EXPECT_EQ(result.exitCode, 0);
    // GAME.ZIP matches through its second description line, yet only the first, "Trader", is
    // printed.
    EXPECT_EQ(result.console, EnteringBatchMode +
                                  "    1  HARBMAP.ARJ      1234 17-05-98  [  6] Map of the harbour\n"
                                  "    1  GAME.ZIP       567890 17-05-98  Trader\n"
                                  "    1  GONE.ZIP              Off-Line  Harbour tides, off-line\n"
                                  "   12  HARBOUR.GIF     36181 17-05-98  The harbour at night\n"
                                  "\n4 file(s) found in 2 area(s).\n");
}

TEST_F(FindCommandTest, OptionsChooseAreasAndEveryOtherWordIsTheText) {
    layOutThreeAreas();
    struct Case {
        const char* commandLine;
        int exitCode;
        std::string matches;
    };
    const Case cases[] = {
        {"find HARBOUR nocd", 0, "    1  HARBMAP.ARJ", },
        {"Find harbour CD", 0, "   12  HARBOUR.GIF"},
        {"Find harbour Group:3", 0, "   12  HARBOUR.GIF"},
        {"Find map of the", 0, "    1  HARBMAP.ARJ"},          // words joined by one blank
        {"Find *.gif", 0, "   12  HARBOUR.GIF"},
        {"Find Compress:ZIP", 1, ""},                            // a text, not an option
        {"Find xyzzy", 1, ""},
        {"Find", 2, "\aGeneral failure! Find needs a text or a pattern of names to look for.\n"},
        {"Find harbour CD NoCD", 2, "\aGeneral failure! You can't use the options 'CD' and 'NoCD' together.\n"},
    };
    for (const Case& c : cases) {
        BatchResult result = run(c.commandLine);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.commandLine;
        // Compares just as many characters after the opening text as the row expects. With an
        // empty text nothing is compared, and the exit code alone decides.
        EXPECT_EQ(result.console.substr(EnteringBatchMode.size(), c.matches.size()), c.matches) << c.commandLine;
    }
}

// The list's bytes are looked through a block of 64 KB at a time: a text
// across two blocks is found.
TEST_F(FindCommandTest, ATextAcrossTwoBlocksOfTheListIsFound) {
    setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
    std::string list;
    // Each line is 21 bytes, so the loop ends after 3116 lines, at 65436 bytes. 78 blanks bring
    // that to 65514, the line end to 65516, and the 17 bytes before "harbour" to 65533: three of
    // its letters lie in the first block, four in the second.
    for (int k = 0; list.size() < 65536 - 100; ++k) list += "F" + std::to_string(100000 + k) + ".TXT  Filler\r\n";
    const std::string entry = "LAST.ZIP     The harbour\r\n";
    list.append(65536 - 22 - list.size(), ' ');   // a comment of blanks: "harbour" then starts at 65533
    list += "\r\n" + entry;
    ASSERT_EQ(list.find("harbour"), 65533u);
    writeList(1, list);
    BatchResult result = run("Find harbour");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console, EnteringBatchMode + "    1  LAST.ZIP              Off-Line  The harbour\n" +
                                  "\n1 file(s) found in 1 area(s).\n");
}

TEST_F(FindCommandTest, AListNotReadWholeIsSearchedAsFarAsItWasReadAndTold) {
    setAreas({{"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false}});
    // The length is given because a zero byte would end a plain C string. The 50 bytes stop after
    // "two", before the last line end; B.ZIP's description is cut at the zero byte.
    writeList(1, std::string("A.ZIP        harbour one\r\nB.ZIP        harbour\0two\r\n", 50));
    addFile(1, "A.ZIP", 3);
    BatchResult result = run("Find harbour");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console, EnteringBatchMode +
                                  "    1  A.ZIP               3 17-05-98  harbour one\n"
                                  "    1  B.ZIP                 Off-Line  harbour\n"
                                  "       Area 1: its list was not read whole (a line holds a zero byte (a binary "
                                  "file?)); it was searched as far as it was read.\n"
                                  "\n2 file(s) found in 1 area(s).\n");

    // Without the area file nothing can be searched: an error, not "no match".
    std::filesystem::remove(tempDir + "/LORA/SYSFILE.DAT");
    result = run("Find harbour");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.console, EnteringBatchMode + "\aUnable to find the file-area description of LoraBBS!\n");
}

}  // namespace
