// MORVANTI.CFG: the input is the configuration file of the current
// directory, read with CONFIG.DAT as at start-up. Whatever it holds, every
// text of the settings stays terminated inside its own field (the fields lie
// side by side, so a text that ran over would spoil the next one unseen by
// the sanitizers), and reading the same file twice gives the same settings.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "fuzz/support/fuzzsupport.h"
#include "os/paths.h"
#include "tools/bbsbuilder.h"

namespace {

template <size_t N>
bool terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

void checkFields() {
    FUZZ_CHECK(terminated(settings.bbsDirectory), "bbsDirectory");
    FUZZ_CHECK(terminated(settings.bbsConfigPath), "bbsConfigPath");
    FUZZ_CHECK(terminated(settings.noDescText), "noDescText");
    FUZZ_CHECK(terminated(settings.jpgViewer), "jpgViewer");
    FUZZ_CHECK(terminated(settings.gifViewer), "gifViewer");
    FUZZ_CHECK(terminated(settings.archiveShell), "archiveShell");
    FUZZ_CHECK(terminated(settings.allFilesList), "allFilesList");
    FUZZ_CHECK(terminated(settings.newFilesList), "newFilesList");
    for (const ArchiverDef& archiver : settings.archivers) {
        FUZZ_CHECK(terminated(archiver.program), "archiver program");
        FUZZ_CHECK(terminated(archiver.typeName), "archiver type");
        FUZZ_CHECK(terminated(archiver.signature), "archiver signature");
    }
    FUZZ_CHECK(settings.lastArchiverIndex == ArchiverCount - 1, "lastArchiverIndex");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeHostFile(scratchPath("MORVANTI.CFG"), bytesOf(data, size));

    bool first = readConfiguration();
    checkFields();
    ProgramSettings firstSettings;
    std::memcpy(&firstSettings, &settings, sizeof settings);
    sysopName();
    systemName();

    bool second = readConfiguration();
    FUZZ_CHECK(second == first, "the same file read twice gave another result");
    FUZZ_CHECK(std::memcmp(&firstSettings, &settings, sizeof settings) == 0,
               "the same file read twice gave other settings");
    clearDriveMap();
    return 0;
}
