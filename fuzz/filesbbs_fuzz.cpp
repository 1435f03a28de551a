// FILES.BBS: the input is an area's list. It is read, saved and read again.
// A list that is saved is saved faithfully from the first save on: reading
// what the first save wrote and saving that again gives the same bytes, the
// same text that fileListText gives. A list that is not saved (one that did
// not fit, or a save that failed) stays on the disk byte for byte, and no
// backup appears.
#include <cstdint>
#include <filesystem>
#include <string>

#include "areas/filelist.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/bbsbuilder.h"

namespace {

const AreaSpec Area{"Uploads", 1, "C:\\FILES\\", "", 0, 0, false};

bool save() { return writeFileList(Area.downloadPath.c_str(), Area.fileListPath.c_str(), Area.number); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({Area});
    // Some files of the list are on disk, so that entries get sizes and dates.
    for (const char* name : {"A.ZIP", "GAME.ZIP", "README.TXT", "a.zip"})
        writeHostFile(scratchPath(std::string("FILES/") + name), std::string(100, 'x'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string list = scratchPath("FILES/FILES.BBS");
    static const std::string backup = scratchPath("FILES/FILES.BAK");
    const std::string input = bytesOf(data, size);
    writeHostFile(list, input);
    std::filesystem::remove(backup);

    int count = readFileList(1, 0);
    FUZZ_CHECK(count >= 0, "negative count");
    if (count == 0) return 0;   // the browser puts its placeholder here

    if (!save()) {
        FUZZ_CHECK(readHostFile(list) == input, "a list that was not saved changed on the disk");
        FUZZ_CHECK(!std::filesystem::exists(backup), "a list that was not saved left a backup");
        return 0;
    }
    FUZZ_CHECK(readHostFile(backup) == input, "the backup is not the list as it was");
    const std::string firstSave = readHostFile(list);

    int again = readFileList(1, 0);
    FUZZ_CHECK(again > 0, "the saved list reads back empty");
    FUZZ_CHECK(fileListText() == firstSave, "the saved list reads back as another list");
    FUZZ_CHECK(save(), "the saved list cannot be saved again");
    FUZZ_CHECK(readHostFile(list) == firstSave, "saving the saved list again changed it");
    return 0;
}
