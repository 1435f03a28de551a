/*
 * Builds a BBS on disk for one test and takes it away again. SetUp maps C: to a new temporary
 * directory before any DOS path is resolved, then writes the config and the areas and moves into
 * that directory. The list and file helpers look an area up by position in the areas last set,
 * turn its DOS path into a host path through the drive map and write there.
 */
#include "tests/support/bbsfixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "config/settings.h"
#include "areas/filetable.h"
#include "os/paths.h"

void BbsFixture::SetUp() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char templateName[] = "/tmp/morvanti-test-XXXXXX";
    ASSERT_NE(mkdtemp(templateName), nullptr);
    tempDir = templateName;
    clearDriveMap();   // a drive an earlier test mapped leads nowhere now
    mapDrive('C', tempDir);

    setDefaultSettings();
    std::snprintf(settings.bbsDirectory, sizeof settings.bbsDirectory, "%s", "C:\\LORA\\");
    std::snprintf(settings.bbsConfigPath, sizeof settings.bbsConfigPath, "%s", "C:\\LORA\\CONFIG.DAT");
    std::filesystem::create_directories(tempDir + "/LORA");
    writeConfigDat(tempDir + "/LORA/CONFIG.DAT", "Sysop Name", "Test BBS", 2, 280, 1, 0, '[', ']');
    setAreas(defaultAreas());

    clearFileTable();
    setFileTableLimit(SIZE_MAX);

    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    savedDirectory_ = current;
    ASSERT_EQ(chdir(tempDir.c_str()), 0);
}

void BbsFixture::TearDown() {
    // The directory is left before it is removed. savedDirectory_ is still empty when SetUp
    // stopped early.
    if (!savedDirectory_.empty() && chdir(savedDirectory_.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << savedDirectory_;
    clearDriveMap();
    std::error_code error;
    if (!tempDir.empty())
        std::filesystem::remove_all(tempDir, error);
}

std::vector<AreaSpec> BbsFixture::defaultAreas() {
    return {
        {"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false},
        {"Utilities", 7, "C:\\LORA\\FILES\\UTIL\\", "", 1, 10, false},
    };
}

void BbsFixture::setAreas(const std::vector<AreaSpec>& newAreas) {
    // Kept because the helpers below find an area's paths here, not in SYSFILE.DAT.
    areas = newAreas;
    ASSERT_TRUE(writeSysfile(tempDir + "/LORA/SYSFILE.DAT", areas));
    for (const AreaSpec& area : areas) {
        std::error_code error;
        std::filesystem::create_directories(host(area.downloadPath), error);
        // A list with a path of its own may lie outside the download directory, so its directory
        // is made too.
        if (!area.fileListPath.empty())
            std::filesystem::create_directories(host(directoryPart(area.fileListPath)), error);
    }
}

std::string BbsFixture::host(std::string_view dosPath) const {
    return hostPath(dosPath);
}

std::string BbsFixture::listDosPath(int areaPosition) const {
    // Position 0 or one past the last area makes at() throw.
    const AreaSpec& area = areas.at(static_cast<size_t>(areaPosition - 1));
    // The download path must end in a backslash: default area 1 gives
    // C:\LORA\FILES\UPLOAD\FILES.BBS.
    return area.fileListPath.empty() ? area.downloadPath + "FILES.BBS" : area.fileListPath;
}

void BbsFixture::writeList(int areaPosition, std::string_view bytes) {
    ASSERT_TRUE(writeHostFile(host(listDosPath(areaPosition)), bytes));
}

std::string BbsFixture::readList(int areaPosition) const {
    return readHostFile(host(listDosPath(areaPosition)));
}

void BbsFixture::addFile(int areaPosition, std::string_view name, long size, std::time_t modified) {
    const AreaSpec& area = areas.at(static_cast<size_t>(areaPosition - 1));
    std::string path = host(area.downloadPath) + "/" + std::string(name);
    ASSERT_TRUE(writeHostFile(path, std::string(static_cast<size_t>(size), 'x')));
    // Set after the write, which would itself change the modification time.
    ASSERT_TRUE(setHostFileTime(path, modified));
}

std::time_t BbsFixture::defaultTime() { return localNoon(1998, 5, 17); }

std::string BbsFixture::crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A "\r\n" already in the text would become "\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
