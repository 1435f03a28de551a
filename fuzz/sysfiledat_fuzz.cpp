// SYSFILE.DAT: the input is the BBS's table of file areas. Every whole
// record reads with its texts terminated inside their fields; the area
// selector, driven to the end of the list and back, returns only positions
// that exist; and both batch commands walk all areas, FileList writing
// an index page of them that is whole and holds no control byte.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "areas/arearecord.h"
#include "batch/batch.h"
#include "browser/selector.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/bbsbuilder.h"

namespace {

template <size_t N>
bool terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({});
    // The lists of batch mode go to the scratch directory; areas up to the
    // highest level are taken.
    std::strcpy(settings.allFilesList, "C:\\ALLFILES.TXT");
    std::strcpy(settings.newFilesList, "C:\\NEWFILES.TXT");
    settings.maxLevel = 255;
    settings.newFilesDays = 30;
    std::strcpy(settings.htmlDirectory, "C:\\WWW");
    std::filesystem::create_directories(scratchPath("WWW"));
    // One area that the records may name, with a list and a file.
    writeHostFile(scratchPath("FILES/A1/FILES.BBS"), "A.ZIP        [ 12] An archive\r\n >more\r\n comment\r\n");
    writeHostFile(scratchPath("FILES/A1/A.ZIP"), "PK");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeHostFile(scratchPath("LORA/SYSFILE.DAT"), bytesOf(data, size));
    const int records = static_cast<int>(size / AreaRecordSize);
    FUZZ_CHECK(countAreaRecords() == records, "the count of whole records");

    for (int position = 1; position <= records + 1; ++position) {
        AreaRecord record;
        bool read = readAreaRecord(position, record);
        FUZZ_CHECK(read == (position <= records), "record " + std::to_string(position));
        FUZZ_CHECK(terminated(record.areaName) && terminated(record.downloadPath) &&
                       terminated(record.fileListPath),
                   "record " + std::to_string(position) + " has a text without its end");
    }

    const std::vector<int> scripts[] = {
        {key::ext(key::End), key::ext(key::PgUp), key::ext(key::Up), key::Enter, key::Esc},
        {key::ext(key::PgDn), key::ext(key::PgDn), key::ext(key::Down), key::Enter, key::Esc},
    };
    for (const std::vector<int>& script : scripts) {
        ScriptedBackend keys(script);
        ConsoleBackend* endless = consoleBackend();
        setConsoleBackend(&keys);
        resetConsole();
        int chosen = selectArea(1, SelectDestination);
        setConsoleBackend(endless);
        FUZZ_CHECK(records == 0 ? chosen == 0 : chosen >= 1 && chosen <= records,
                   "the selector chose position " + std::to_string(chosen) + " of " + std::to_string(records));
    }

    FUZZ_CHECK(runBatchMode("FileList") == 0, "FileList failed");
    const std::string index = readHostFile(scratchPath("WWW/index.html"));
    FUZZ_CHECK(index.ends_with("</html>\n"), "the index page is not whole");
    for (unsigned char c : index) FUZZ_CHECK(c >= 0x20 || c == '\n', "the index page holds a control byte");
    runBatchMode("BestDownload OutFile:TOP");
    return 0;
}
