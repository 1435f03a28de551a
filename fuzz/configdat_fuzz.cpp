// CONFIG.DAT: the input is the BBS's configuration, loaded as at start-up.
// Its names are read inside their fields; the exit screen writes the
// sysop's name, address and BBS name inside the help box and nowhere else;
// and the download bulletin, titled with the BBS name, is written whole.
#include <cstdint>
#include <cstring>
#include <string>

#include "batch/bulletin.h"
#include "batch/run.h"
#include "config/bbsconfig.h"
#include "config/settings.h"
#include "console/console.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/bbsbuilder.h"
#include "tools/helpcompiler.h"
#include "ui/exitscreen.h"

namespace {

// Page 91 of the help: the exit screen's text, with room for the names.
const char* ExitPageSource =
    "@page 91\n"
    "\n"
    "   Thank you for using Morvanticelle,\n"
    "\n"
    "\n"
    "   Sysop:\n"
    "   BBS:\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({});
    std::string help, error;
    if (!compileHelpSource(ExitPageSource, help, error)) fuzzFailure(__FILE__, __LINE__, error);
    writeHostFile(scratchPath("MORVANTI.HLP"), help);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeHostFile(scratchPath("LORA/CONFIG.DAT"), bytesOf(data, size));
    std::memset(bbsInfo.image, 0xEE, sizeof bbsInfo.image);   // nothing of an earlier input may stay
    FUZZ_CHECK(loadBbsSystemInfo(), "CONFIG.DAT is there");
    if (size < sizeof bbsInfo.image)
        for (size_t at = size; at < sizeof bbsInfo.image; ++at)
            FUZZ_CHECK(bbsInfo.image[at] == 0, "a short CONFIG.DAT leaves the rest zero");

    FUZZ_CHECK(sysopName().size() <= 36, "the sysop's name runs past its field of 36 bytes");
    // The BBS name (at 2895) ends at the latest where the network address begins (3077).
    FUZZ_CHECK(systemName().size() <= 3077 - 2895, "the BBS name runs into the network address");

    // The exit screen: outside its box (screen columns 3 to 78, rows 3 to
    // 21) the screen stays blank.
    resetConsole();
    showExitScreen();
    for (int row = 1; row <= ScreenRows; ++row) {
        std::string text = screenRow(row);
        bool insideRows = row >= 3 && row <= 21;
        for (int column = 1; column <= ScreenColumns; ++column) {
            bool inside = insideRows && column >= 3 && column <= 78;
            if (!inside) FUZZ_CHECK(text[column - 1] == ' ', "the exit screen wrote outside its box");
        }
    }

    BatchRun run;   // an empty ranking
    writeDownloadBulletin(run, "TOP");
    const std::string plain = readHostFile(scratchPath("TOP.ASC"));
    FUZZ_CHECK(plain.find("The 25 most popular files of") != std::string::npos, "the bulletin has no title");
    FUZZ_CHECK(plain.size() >= 2 && plain.substr(plain.size() - 2) == "\x01\x01", "the bulletin is not whole");
    return 0;
}
