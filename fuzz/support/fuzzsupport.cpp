#include "fuzz/support/fuzzsupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "areas/filetable.h"
#include "config/settings.h"
#include "os/paths.h"

namespace {

std::string scratch;

void removeScratch() {
    std::error_code error;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, error);
}

EndlessKeys endlessKeys;

}  // namespace

void fuzzFailure(const char* file, int line, const std::string& message) {
    std::fprintf(stderr, "%s:%d: %s\n", file, line, message.c_str());
    std::fflush(stderr);
    std::abort();
}

const std::string& scratchDirectory() {
    if (scratch.empty()) {
        // In memory where the machine offers it: a save flushes the list to
        // the disk, which would make every input wait for the disk.
        char inMemory[] = "/dev/shm/morvanti-fuzz-XXXXXX";
        char onDisk[] = "/tmp/morvanti-fuzz-XXXXXX";
        char* name = ::mkdtemp(inMemory);
        if (name == nullptr) name = ::mkdtemp(onDisk);
        if (name == nullptr) fuzzFailure(__FILE__, __LINE__, "cannot make a scratch directory");
        scratch = name;
        std::atexit(removeScratch);
        if (::chdir(scratch.c_str()) != 0) fuzzFailure(__FILE__, __LINE__, "cannot enter " + scratch);
    }
    return scratch;
}

std::string scratchPath(const std::string& name) { return scratchDirectory() + "/" + name; }

void layOutScratchBbs(const std::vector<AreaSpec>& areas) {
    const std::string& root = scratchDirectory();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzzFailure(__FILE__, __LINE__, "no /dev/null");
    setConsoleBackend(&endlessKeys);
    clearDriveMap();
    mapDrive('C', root);
    setDefaultSettings();
    if (!writeConfigDat(root + "/LORA/CONFIG.DAT", "Fuzz Sysop", "Fuzz BBS", 2, 280, 1, 0, '[', ']') ||
        !writeSysfile(root + "/LORA/SYSFILE.DAT", areas))
        fuzzFailure(__FILE__, __LINE__, "cannot lay out the BBS in " + root);
    for (const AreaSpec& area : areas) {
        std::error_code error;
        std::filesystem::create_directories(hostPath(area.downloadPath), error);
    }
    if (!allocateFileTable()) fuzzFailure(__FILE__, __LINE__, "cannot allocate the file table");
}

std::string bytesOf(const uint8_t* data, size_t size) {
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}
