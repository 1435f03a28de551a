// CONFIG.DAT: the fields at their offsets, the short-file rule and the failure lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "os/paths.h"
#include "tools/bbsbuilder.h"

namespace {

// A CONFIG.DAT image written byte by byte at the field offsets.
struct Image {
    std::string bytes = std::string(BbsConfigImageSize, '\0');
    // Replaces as many characters as it inserts, so the image keeps its size and later offsets
    // stay right as long as the value ends within the image.
    void text(int offset, const std::string& value) { bytes.replace(offset, value.size(), value); }
    // Stores the low byte first. Masking also works for negative values: -1 becomes FF FF and
    // -32768 becomes 00 80.
    void int16(int offset, int value) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
};

// Gives each field a different value, so a field read from a neighbour's offset would be noticed.
// The counter characters lie far behind the other fields, which the short-file test makes use of.
Image sampleImage() {
    Image image;
    image.text(2859, "Jan de Sysop");
    image.text(2895, "The Morvanti Board");
    image.int16(3077, 2);
    image.int16(3079, 280);
    image.int16(3081, 1);
    image.int16(3083, 5);
    image.bytes[5955] = '[';
    image.bytes[5956] = ']';
    return image;
}

class BbsConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        savedDirectory = buffer;
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/morvanti-bbsconfig-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        // Some tests use paths without a drive or directory, which are looked up in the current
        // directory.
        ASSERT_EQ(chdir(tempDir.c_str()), 0);
        // The drive map outlives a single test, so old entries are dropped before C: is pointed at
        // the new directory.
        clearDriveMap();
        mapDrive('C', tempDir);
        setDefaultSettings();   // CONFIG.DAT at C:\LORA\CONFIG.DAT
    }
    void TearDown() override {
        clearDriveMap();
        // Goes back to the old directory before the temporary one is deleted, so the process is
        // not left standing in a removed directory.
        EXPECT_EQ(chdir(savedDirectory.c_str()), 0);
        std::string command = "rm -rf '" + tempDir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Writes the bytes as CONFIG.DAT, loads them and keeps what was printed in output. It uses
    // EXPECT because the ASSERT macros need a function that returns void.
    bool load(const std::string& bytes) {
        EXPECT_TRUE(writeHostFile(tempDir + "/LORA/CONFIG.DAT", bytes));
        testing::internal::CaptureStdout();
        bool result = loadBbsSystemInfo();
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    std::string savedDirectory;
    std::string tempDir;
    std::string output;
};

TEST_F(BbsConfigTest, FieldsAtTheirOffsets) {
    Image image = sampleImage();
    ASSERT_TRUE(load(image.bytes));
    EXPECT_EQ(output, "");
    EXPECT_EQ(sysopName(), "Jan de Sysop");
    EXPECT_EQ(systemName(), "The Morvanti Board");
    EXPECT_EQ(bbsZone(), 2);
    EXPECT_EQ(bbsNet(), 280);
    EXPECT_EQ(bbsNode(), 1);
    EXPECT_EQ(bbsPoint(), 5);
    EXPECT_EQ(counterOpen(), '[');
    EXPECT_EQ(counterClose(), ']');
    // Besides the single fields, the raw image must be held in memory byte for byte.
    EXPECT_EQ(std::memcmp(bbsInfo.image, image.bytes.data(), BbsConfigImageSize), 0);
}

TEST_F(BbsConfigTest, NumbersAreSignedLittleEndian) {
    Image image;
    image.int16(3077, -1);
    image.int16(3079, 0x1234);
    image.int16(3081, 32767);
    image.int16(3083, -32768);
    ASSERT_TRUE(load(image.bytes));
    EXPECT_EQ(bbsZone(), -1);
    EXPECT_EQ(bbsNet(), 0x1234);
    EXPECT_EQ(bbsNode(), 32767);
    EXPECT_EQ(bbsPoint(), -32768);
}

TEST_F(BbsConfigTest, ShortFileLeavesTheRestZero) {
    Image image = sampleImage();
    // 200 letters from offset 2895 run over the address at 3077. Cutting the file at byte 3000
    // leaves 3000 - 2895 = 105 of them, and everything from there on, address and counter
    // characters included, must read as zero.
    image.text(2895, std::string(200, 'B'));   // the name runs past byte 3000
    ASSERT_TRUE(load(image.bytes.substr(0, 3000)));
    EXPECT_EQ(sysopName(), "Jan de Sysop");
    EXPECT_EQ(systemName(), std::string(3000 - 2895, 'B'));
    EXPECT_EQ(bbsZone(), 0);
    EXPECT_EQ(bbsNet(), 0);
    EXPECT_EQ(bbsNode(), 0);
    EXPECT_EQ(bbsPoint(), 0);
    EXPECT_EQ(counterOpen(), 0);
    EXPECT_EQ(counterClose(), 0);
}

TEST_F(BbsConfigTest, LoadingAgainClearsTheOldImage) {
    ASSERT_TRUE(load(sampleImage().bytes));
    // An empty file still loads with success. As it supplies no bytes, the old values disappear
    // only if the image is cleared before reading.
    ASSERT_TRUE(load(""));
    EXPECT_EQ(sysopName(), "");
    EXPECT_EQ(systemName(), "");
    EXPECT_EQ(counterOpen(), 0);
}

TEST_F(BbsConfigTest, LongerFileReadsOnlyTheImage) {
    Image image = sampleImage();
    // The surplus bytes are 0xEE, so they would show in the comparison if they got into the image.
    ASSERT_TRUE(load(image.bytes + std::string(5000, '\xee')));
    EXPECT_EQ(std::memcmp(bbsInfo.image, image.bytes.data(), BbsConfigImageSize), 0);
}

TEST_F(BbsConfigTest, TextsWithoutTheirZeroStayInsideTheirField) {
    Image image;
    image.text(2859, std::string(36, 'S'));        // no zero: the name fills its field
    // 2895 + 182 = 3077, so the name touches the first address byte. The 0x4141 there reads as
    // "AA" and would lengthen the name if it were not cut at its field. The sysop's name touches
    // the system name in the same way, as 2859 + 36 = 2895.
    image.text(2895, std::string(182, 'N'));       // runs up to the address
    image.int16(3077, 0x4141);                     // "AA" right behind the name
    ASSERT_TRUE(load(image.bytes));
    EXPECT_EQ(sysopName(), std::string(36, 'S'));
    EXPECT_EQ(systemName(), std::string(182, 'N'));
}

TEST_F(BbsConfigTest, MissingFilePrintsItsPathOnce) {
    struct Case {
        const char* path;
        const char* directory;
        const char* expected;
    } cases[] = {
        {"C:\\LORA\\CONFIG.DAT", "C:\\LORA\\", "Unable to find C:\\LORA\\CONFIG.DAT\n"},
        {"C:\\BBS\\SYS\\LORA.DAT", "C:\\BBS\\SYS\\", "Unable to find C:\\BBS\\SYS\\LORA.DAT\n"},
        {"CONFIG.DAT", "", "Unable to find CONFIG.DAT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The settings are written directly, so no configuration file takes part and only the path
        // set here can appear in the message.
        std::strcpy(settings.bbsConfigPath, c.path);
        std::strcpy(settings.bbsDirectory, c.directory);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(loadBbsSystemInfo());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(c.expected) + "Please correct this by using the 'LoraConfig' option in MORVANTI.CFG\n");
    }
}

TEST_F(BbsConfigTest, ReadThroughTheConfiguration) {
    Image image = sampleImage();
    // The file is written as bbs/Config.Dat but asked for as C:\BBS\CONFIG.DAT, so the look-up
    // must ignore case in the directory as well as in the file name.
    ASSERT_TRUE(writeHostFile(tempDir + "/bbs/Config.Dat", image.bytes));
    ASSERT_TRUE(writeHostFile(tempDir + "/MORVANTI.CFG", "Drive C: " + tempDir + "\r\nLoraConfig C:\\BBS\\CONFIG.DAT\r\n"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfiguration());
    // A successful read prints the banner and nothing more, so loading CONFIG.DAT adds no line of
    // its own.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nMorvanticelle 0.30\n");
    EXPECT_EQ(sysopName(), "Jan de Sysop");
    EXPECT_EQ(bbsNet(), 280);
}

}  // namespace
