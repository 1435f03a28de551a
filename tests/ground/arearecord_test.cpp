// SYSFILE.DAT records decoded from hand-made bytes, and the look-ups over the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "areas/arearecord.h"
#include "tests/support/bbsfixture.h"

namespace {

// A blank record with text placed at an offset, byte for byte.
struct RawRecord {
    // Starts out all zero, so a field that a test does not set decodes as an empty text or as 0.
    unsigned char bytes[AreaRecordSize] = {};
    // Copies the characters without a closing zero, so a value as long as its field leaves that
    // field unterminated. The offset plus the length must stay within AreaRecordSize. Returning
    // the record lets calls be chained.
    RawRecord& text(int offset, std::string_view value) {
        std::memcpy(bytes + offset, value.data(), value.size());
        return *this;
    }
    RawRecord& byte(int offset, unsigned char value) {
        bytes[offset] = value;
        return *this;
    }
    // The length is passed explicitly because the record is full of zero bytes, at which a plain C
    // string would end.
    std::string asString() const { return std::string(reinterpret_cast<const char*>(bytes), AreaRecordSize); }
};

TEST(AreaRecordDecode, FieldsAtTheirOffsets) {
    RawRecord raw;
    raw.text(0, "Games for DOS")
        .byte(70, 0x34).byte(71, 0x12)                 // area number 0x1234
        .text(72, "ignored bytes")
        .text(112, "C:\\FILES\\GAMES\\")
        .text(152, "D:\\LISTS\\AREA7.BBS")
        .byte(203, 37).byte(204, 0)                    // group 37
        .byte(205, 200)                                // access level
        .byte(533, 0x81);                              // CD-ROM bit and an uninterpreted bit
    AreaRecord record;
    // Bytes 0x34 and 0x12 at offsets 70 and 71 must come out as 0x1234, so the low byte stands
    // first.
    decodeAreaRecord(raw.bytes, record);
    EXPECT_STREQ(record.areaName, "Games for DOS");
    EXPECT_EQ(record.areaNumber, 0x1234);
    EXPECT_STREQ(record.downloadPath, "C:\\FILES\\GAMES\\");
    EXPECT_STREQ(record.fileListPath, "D:\\LISTS\\AREA7.BBS");
    EXPECT_EQ(record.groupNumber, 37);
    EXPECT_EQ(record.accessLevel, 200);
    // The whole flag byte is kept, including the bit that has no meaning here, instead of being
    // reduced to the CD-ROM bit.
    EXPECT_EQ(record.areaFlags, 0x81);
}

TEST(AreaRecordDecode, NumbersAreLittleEndianAndSignedWhereSaid) {
    RawRecord raw;
    // Both fields hold high bytes, but they are read differently: FE FF is -2 as a signed area
    // number, while FF FF is 65535 as an unsigned group number.
    raw.byte(70, 0xFE).byte(71, 0xFF).byte(203, 0xFF).byte(204, 0xFF);
    AreaRecord record;
    decodeAreaRecord(raw.bytes, record);
    EXPECT_EQ(record.areaNumber, -2);
    EXPECT_EQ(record.groupNumber, 65535);
}

TEST(AreaRecordDecode, TextsThatFillTheirWholeFieldEndAtTheField) {
    // The lengths are the full field widths: the name covers bytes 0 to 69, the download path 112
    // to 151 and the list path 152 to 202. With no zero in any of them, the decoder has to stop at
    // the field's width and add the zero itself. Otherwise the name would run on into "XY" and the
    // download path into the list path.
    const std::string name(70, 'N'), download(40, 'D'), list(51, 'L');
    RawRecord raw;
    raw.text(0, name).byte(70, 'X').byte(71, 'Y')      // number bytes right after the name
        .text(112, download)                           // followed directly by the list path
        .text(152, list).byte(203, 'G').byte(204, 'H');
    AreaRecord record;
    decodeAreaRecord(raw.bytes, record);
    EXPECT_EQ(std::string(record.areaName), name);
    EXPECT_EQ(std::string(record.downloadPath), download);
    EXPECT_EQ(std::string(record.fileListPath), list);
}

TEST(AreaRecordDecode, EncoderWritesWhatTheDecoderReads) {
    AreaSpec area{"CD-ROM shareware", 12, "C:\\CDROM\\", "C:\\LISTS\\CD12.BBS", 33, 50, true};
    unsigned char bytes[AreaRecordSize];
    // The area description goes through areaRecordOf and the encoder before it is decoded, so a
    // wrong offset on either side shows up as a changed field.
    encodeAreaRecord(areaRecordOf(area), bytes);
    AreaRecord record;
    decodeAreaRecord(bytes, record);
    EXPECT_STREQ(record.areaName, "CD-ROM shareware");
    EXPECT_EQ(record.areaNumber, 12);
    EXPECT_STREQ(record.downloadPath, "C:\\CDROM\\");
    EXPECT_STREQ(record.fileListPath, "C:\\LISTS\\CD12.BBS");
    EXPECT_EQ(record.groupNumber, 33);
    EXPECT_EQ(record.accessLevel, 50);
    // The spec's closing true, its CD-ROM mark, becomes bit 0 of the flags.
    EXPECT_EQ(record.areaFlags, 1);
}

class AreaFileTest : public BbsFixture {
protected:
    // Replaces the whole file at the place where sysfilePath() looks for it. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void writeSysfileBytes(const std::string& bytes) {
        ASSERT_TRUE(writeHostFile(tempDir + "/LORA/SYSFILE.DAT", bytes));
    }
    // `count` records named "Area 1", "Area 2", ... and `extra` bytes after them.
    void writeNumberedAreas(int count, int extra) {
        std::string bytes;
        for (int n = 1; n <= count; ++n) {
            RawRecord raw;
            // Only the low byte of the area number is set, so the numbers are right for counts up
            // to 255.
            raw.text(0, "Area " + std::to_string(n)).byte(70, static_cast<unsigned char>(n));
            bytes += raw.asString();
        }
        // The filler is not zero, so a record wrongly decoded from the remainder could not pass
        // isZeroed.
        bytes += std::string(static_cast<size_t>(extra), 'z');
        writeSysfileBytes(bytes);
    }
    // For the texts only the first character is looked at, so this proves that they are empty, not
    // that every byte behind it was cleared.
    static bool isZeroed(const AreaRecord& record) {
        return record.areaName[0] == '\0' && record.areaNumber == 0 && record.downloadPath[0] == '\0' &&
               record.fileListPath[0] == '\0' && record.groupNumber == 0 && record.accessLevel == 0 &&
               record.areaFlags == 0;
    }
};

TEST_F(AreaFileTest, PathIsInTheBbsDirectory) {
    EXPECT_STREQ(sysfilePath(), "C:\\LORA\\SYSFILE.DAT");
}

TEST_F(AreaFileTest, ARemainderAfterTheLastWholeRecordIsIgnored) {
    writeNumberedAreas(30, 100);
    EXPECT_EQ(countAreaRecords(), 30);
    AreaRecord record;
    ASSERT_TRUE(readAreaRecord(30, record));
    EXPECT_STREQ(record.areaName, "Area 30");
    EXPECT_EQ(record.areaNumber, 30);
    // Position 31 would begin in the 100 left-over bytes. The record still holds area 30 from the
    // read before, so the failing call itself must clear it.
    EXPECT_FALSE(readAreaRecord(31, record));
    EXPECT_TRUE(isZeroed(record));
}

TEST_F(AreaFileTest, PositionsWithoutAWholeRecordAreNoSuchArea) {
    writeNumberedAreas(2, 0);
    AreaRecord record;
    // Positions count from 1, so 0 and -1 lie before the file, 3 is the first one past its two
    // records and 1000 is far beyond.
    for (int position : {0, -1, 3, 1000}) {
        // Fills the record with junk before each call, so that finding zeros afterwards proves
        // that the failed read wrote them.
        std::memset(&record, 0x55, sizeof record);
        EXPECT_FALSE(readAreaRecord(position, record)) << position;
        EXPECT_TRUE(isZeroed(record)) << position;
    }
    ASSERT_TRUE(readAreaRecord(1, record));
    EXPECT_STREQ(record.areaName, "Area 1");
}

TEST_F(AreaFileTest, MissingOrEmptyFileHoldsNoAreas) {
    std::filesystem::remove(tempDir + "/LORA/SYSFILE.DAT");
    EXPECT_EQ(countAreaRecords(), 0);
    AreaRecord record;
    EXPECT_FALSE(readAreaRecord(1, record));
    AreaFile areas;
    EXPECT_FALSE(openAreaFile(areas));

    // An existing file of length zero must give the same answers as a missing one.
    writeSysfileBytes("");
    EXPECT_EQ(countAreaRecords(), 0);
    EXPECT_FALSE(readAreaRecord(1, record));
}

TEST_F(AreaFileTest, SequentialReadingStopsBeforeAShortRecord) {
    // The 639 bytes after the third record are too few for a fourth, so they must not be counted
    // or returned.
    writeNumberedAreas(3, 639);
    AreaFile areas;
    ASSERT_TRUE(openAreaFile(areas));
    EXPECT_EQ(countAreaRecords(areas), 3);
    AreaRecord record;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(readNextAreaRecord(areas, record));
        EXPECT_EQ(record.areaNumber, n);
    }
    EXPECT_FALSE(readNextAreaRecord(areas, record));
    EXPECT_TRUE(isZeroed(record));

    // Positioned reads work on the same open file, in any order.
    ASSERT_TRUE(readAreaRecordAt(areas, 2, record));
    EXPECT_STREQ(record.areaName, "Area 2");
    ASSERT_TRUE(readAreaRecordAt(areas, 1, record));
    EXPECT_STREQ(record.areaName, "Area 1");
    // A positioned read has the same limit as a sequential one: position 4 holds only part of a
    // record.
    EXPECT_FALSE(readAreaRecordAt(areas, 4, record));
    // Closing also resets the handle, so a closed AreaFile can be recognised by its null file
    // pointer.
    closeAreaFile(areas);
    EXPECT_EQ(areas.file, nullptr);
}

TEST_F(AreaFileTest, BuilderAreasReadBackInOrder) {
    setAreas({{"First", 5, "C:\\A\\", "", 0, 0, false}, {"Second", 0, "C:\\B\\", "C:\\L\\B.BBS", 2, 3, true}});
    ASSERT_EQ(countAreaRecords(), 2);
    AreaRecord record;
    // Areas are found by their position in the file, not by their area number: the second one has
    // number 0 and is still read as 2.
    ASSERT_TRUE(readAreaRecord(2, record));
    EXPECT_STREQ(record.areaName, "Second");
    EXPECT_EQ(record.areaNumber, 0);
    EXPECT_STREQ(record.fileListPath, "C:\\L\\B.BBS");
    // CdRomAreaFlag is a bit number, not a mask, so it has to be shifted before the test.
    EXPECT_TRUE(record.areaFlags & (1 << CdRomAreaFlag));
}

}  // namespace
