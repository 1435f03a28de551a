/*
 * Sets up the surroundings a fuzz target runs in: one scratch directory for the process, a DOS
 * drive mapped onto it, and a console that needs no keyboard. The path helpers and the layout
 * functions go through scratchDirectory, which makes the directory on the first call and hands
 * back the same path afterwards. That first call also changes the current directory, so relative
 * paths from the command line must be resolved before it. Failing to make the directory or the
 * BBS's system files ends the process through fuzzFailure.
 */
#include "fuzz/support/fuzzsupport.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "areas/filetable.h"
#include "config/bbsconfig.h"
#include "config/settings.h"
#include "os/paths.h"

namespace {

std::string scratch;

void removeScratch() {
    std::error_code error;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, error);
}

// Static, because layOutScratchBbs hands out its address, which must stay valid after that
// function returns.
EndlessKeys endlessKeys;

constexpr const char* ScratchPrefix = "morvanti-fuzz-";

// A run that crashed leaves its scratch directory behind (a crash does not
// run the exit handlers); the next run removes those whose process is gone.
// Their names are morvanti-fuzz-PID-XXXXXX.
void removeStaleScratch(const std::string& parent) {
    std::error_code error;
    // Gathered first and deleted after the loop, so that the directory does not change under its
    // own iterator.
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(ScratchPrefix)) continue;
        // strtol stops at the dash behind the digits: "morvanti-fuzz-4711-Ab12Cd" gives 4711. A
        // name without digits gives 0, which must not reach kill, where 0 means the caller's own
        // process group.
        long pid = std::strtol(name.c_str() + std::strlen(ScratchPrefix), nullptr, 10);
        // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM means
        // it runs under another user, so its directory stays.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(entry.path());
    }
    for (const auto& path : stale) std::filesystem::remove_all(path, error);
}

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
        std::string parent = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        removeStaleScratch(parent);
        std::string pattern = parent + "/" + ScratchPrefix + std::to_string(::getpid()) + "-XXXXXX";
        // mkdtemp writes the final name over the six X's, so it needs a writable buffer with a
        // closing zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (::mkdtemp(name.data()) == nullptr) fuzzFailure(__FILE__, __LINE__, "cannot make a scratch directory");
        scratch = name.data();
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
}

void layOutScratchBbsWithCounters() {
    layOutScratchBbs({});
    // The counter characters are looked at only once the load has succeeded.
    if (!loadBbsSystemInfo() || counterOpen() != '[' || counterClose() != ']')
        fuzzFailure(__FILE__, __LINE__, "no CONFIG.DAT with counters");
}

std::vector<std::string> screenOfLetters() {
    resetConsole();
    // Neighbouring cells differ both across and down: row 2, column 25 gives 27 % 26 = 1, a "b",
    // and the cell below it a "c".
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column)
            console.cells[row][column] = Cell{static_cast<unsigned char>('a' + (row + column) % 26), 0x12};
    std::vector<std::string> rows;
    for (int row = 1; row <= ScreenRows; ++row) rows.push_back(screenRow(row));
    return rows;
}

std::string bytesOf(const uint8_t* data, size_t size) {
    // The data pointer of an empty input may be null, so it is not handed to the string.
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}
