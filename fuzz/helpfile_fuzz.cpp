// MORVANTI.HLP: the input is the help file of the current directory. Every
// page the program asks for is shown (each wait for a key answered) inside
// its box: nothing outside the box changes, the box keeps its border, and
// the viewer returns.
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/bbsbuilder.h"
#include "ui/help.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({});
    // The installed copy is never used: this directory holds none.
    setInstalledHelpDirectory(scratchPath("no-installed-help"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeHostFile(scratchPath("MORVANTI.HLP"), bytesOf(data, size));
    for (int page : {5, 10, 20, 30, 91, 0, -1}) {
        // The frame's inner window over a screen of letters.
        const std::vector<std::string> before = screenOfLetters();
        setWindow(2, 3, 79, 23);

        showHelpPage(page);

        // The box covers screen columns 3 to 78 and rows 4 to 22.
        for (int row = 1; row <= ScreenRows; ++row) {
            std::string now = screenRow(row);
            for (int column = 1; column <= ScreenColumns; ++column) {
                bool inBox = row >= 4 && row <= 22 && column >= 3 && column <= 78;
                if (!inBox)
                    FUZZ_CHECK(now[column - 1] == before[row - 1][column - 1],
                               "page " + std::to_string(page) + " wrote outside its box at row " +
                                   std::to_string(row) + ", column " + std::to_string(column));
            }
            if (row > 4 && row < 22)
                FUZZ_CHECK(now[2] == '\xBA' && now[77] == '\xBA', "the box lost its border");
        }
    }
    return 0;
}
