// FILES.BBS: the input is an area's list. FileList writes the area's web
// page from it: UTF-8 without a control byte, whole, with a row for each
// entry. Then the list is read, saved and read again. A list that is saved
// is saved faithfully from the first save on: reading what the first save
// wrote and saving that again gives the same bytes, the same text that
// fileListText gives. A list that is not saved (one that did not fit, or a
// save that failed) stays on the disk byte for byte, and no backup appears.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "areas/filelist.h"
#include "batch/batch.h"
#include "config/settings.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/bbsbuilder.h"

namespace {

const AreaSpec Area{"Uploads", 1, "C:\\FILES\\", "", 0, 0, false};

bool save() { return writeFileList(Area.downloadPath.c_str(), Area.fileListPath.c_str(), Area.number); }

// Whether the bytes are UTF-8 of characters from U+0020 on, line ends
// aside: what a page may hold.
bool pageCharacters(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        unsigned char lead = static_cast<unsigned char>(bytes[at]);
        size_t extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : 3;
        if ((lead < 0x20 && lead != '\n') || lead == 0x7F || lead >= 0xF5 || (lead >= 0x80 && lead < 0xC2))
            return false;
        if (at + extra >= bytes.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80) return false;
        at += extra + 1;
    }
    return true;
}

size_t occurrences(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({Area});
    // FileList writes the web pages alone, with the AVATAR colours.
    std::strcpy(settings.htmlDirectory, "C:\\WWW");
    settings.showAvatar = 1;
    std::filesystem::create_directories(scratchPath("WWW"));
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

    FUZZ_CHECK(runBatchMode("FileList") == 0, "FileList failed");
    const std::string page = readHostFile(scratchPath("WWW/area-1.html"));
    FUZZ_CHECK(page.ends_with("</html>\n"), "the area's page is not whole");
    FUZZ_CHECK(pageCharacters(page), "the area's page holds a control byte or a byte that is not UTF-8");

    int count = readFileList(1, 0);
    FUZZ_CHECK(count >= 0, "negative count");
    FUZZ_CHECK(occurrences(page, "<tr") == static_cast<size_t>(count) + 1,   // and the table's head
               "the area's page has " + std::to_string(occurrences(page, "<tr")) + " rows for " +
                   std::to_string(count) + " entries");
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
