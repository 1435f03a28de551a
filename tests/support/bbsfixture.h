// A test fixture for everything that works on a BBS: a fresh temporary
// directory mapped as drive C:, the default settings with the BBS in
// C:\LORA\, SYSFILE.DAT written from a list of areas, the file table
// allocated, and the temporary directory as the current directory.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/dates.h"
#include "tools/bbsbuilder.h"

class BbsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Two plain areas: 1 "Uploads" (C:\LORA\FILES\UPLOAD\, number 1) and
    // 2 "Utilities" (C:\LORA\FILES\UTIL\, number 7).
    static std::vector<AreaSpec> defaultAreas();
    // Writes SYSFILE.DAT anew and creates each area's download directory.
    void setAreas(const std::vector<AreaSpec>& areas);

    // The host path of a DOS path (through the drive map).
    std::string host(std::string_view dosPath) const;
    // Writes a list file as given (the text is written byte for byte; use crlf()
    // for CR LF line ends). The list of an area at a 1-based position.
    void writeList(int areaPosition, std::string_view bytes);
    std::string readList(int areaPosition) const;
    std::string listDosPath(int areaPosition) const;
    // Puts a file of `size` bytes with modification time `modified` into the
    // download directory of an area.
    void addFile(int areaPosition, std::string_view name, long size,
                 std::time_t modified = defaultTime());
    static std::time_t defaultTime();          // 1998-05-17 12:00 local time
    static std::string crlf(std::string_view text);   // every "\n" as "\r\n"

    std::string tempDir;                        // the host directory of C:
    std::vector<AreaSpec> areas;

private:
    std::string savedDirectory_;
};
