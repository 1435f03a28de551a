// The file table's shared operations: testBit, removeEntry, stripAvatarCodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "areas/filetable.h"
#include "tests/support/bbsfixture.h"

namespace {

// Checks three operations on the file table. testBit and stripAvatarCodes are driven by tables of
// inputs and expected results, while removeEntry works on the shared fileTable and is tested
// through FileTableTest, which builds on BbsFixture. There setSlot fills slots with recognisable
// values, removeEntry moves the later slots down, and the tests read the result back through
// slotRecord and slotDescription.
struct BitCase {
    int word;
    int bit;
    int expected;
};

// Only bits 0 to 15 count. Bit 16 and bit -1 must give 0, although shifting by -1 would be
// undefined in C++. The word is cut to 16 bits too, so 65536 has no bit 0 and -1 has bit 15 set.
TEST(TestBit, MatchesTheOrdinaryBitTest) {
    const BitCase cases[] = {
        {6, 1, 1},      {6, 0, 0},     {6, 2, 1},     {32768, 15, 1}, {32768, 14, 0},
        {65535, 16, 0}, {65535, 0, 1}, {65535, 15, 1}, {0, 0, 0},     {1, -1, 0},
        {3, 0, 1},      {2, 1, 1},     {3, 1, 1},     {65536, 0, 0},  {-1, 15, 1},  // taken as 16 bits
    };
    for (const BitCase& c : cases)
        EXPECT_EQ(testBit(c.word, c.bit), c.expected) << "word " << c.word << " bit " << c.bit;
    // 257 is 0x0101, so the 256 words tried run 0x0000, 0x0101, 0x0202 and so on, and end exactly
    // at 0xFFFF.
    for (int word = 0; word <= 65535; word += 257)
        for (int bit = 0; bit < 16; ++bit)
            ASSERT_EQ(testBit(word, bit), (word >> bit) & 1) << word << " " << bit;
}

struct AvatarCase {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(StripAvatarCodes, RemovesSequencesAndKeepsTheRest) {
    const std::string quoted = std::string("\x16\x01\x10\x1F", 4);
    // Literals are split after some codes because a hex escape takes in every hex digit that
    // follows: "\x0EB" would be one escape, not 0x0E and 'B'. In the bytes 10 16 01 10 'X' the
    // first 0x10 stays as text but uses up the quote, so the sequence ends at the second 0x10 and
    // the 'X' survives.
    const AvatarCase cases[] = {
        {"plain text", "Plain text", "Plain text"},
        {"colour code", "\x16\x01\x1F" "Text", "Text"},
        {"quoted colour", quoted + "Text", "Text"},
        {"two sequences", "A\x16\x01\x0E" "B\x16\x01\x0F" "C", "ABC"},
        {"quote only counts once since the last sequence",
         std::string("\x10\x16\x01\x10X", 5), std::string("\x10X", 2)},
        {"quote after a sequence counts again",
         std::string("\x16\x01\x0E\x16\x01\x10\x1FY", 8), "Y"},
        {"quote as command", std::string("\x16\x10\x10Z", 4), "Z"},
        {"sequence at the very end", "End\x16\x01\x1F", "End"},
        {"0x16 and one char at the end", "End\x16\x01", "End"},
        {"0x16 alone at the end", "End\x16", "End"},
        {"quoted sequence cut at the end", std::string("End\x16\x01\x10", 6), "End"},
        {"only codes", "\x16\x01\x1F\x16\x01\x0E", ""},
        {"empty", "", ""},
    };
    for (const AvatarCase& c : cases) {
        char buffer[64];
        std::memset(buffer, 'q', sizeof buffer);    // whatever lies after the zero must stay out
        // The extra byte copies the closing zero, so a text in the table may be at most 63 bytes
        // long.
        std::memcpy(buffer, c.text.c_str(), c.text.size() + 1);
        stripAvatarCodes(buffer);
        EXPECT_EQ(std::string(buffer), c.expected) << c.name;
    }
}

class FileTableTest : public BbsFixture {
protected:
    // The date is the size plus one and the four sort numbers are 100 plus the slot, so a value
    // that ends up in the wrong slot can be told by its number.
    void setSlot(int slot, const char* name, int32_t size, int32_t flags, const char* description) {
        FileRecord& record = slotRecord(slot);
        std::snprintf(record.name, NameSize, "%s", name);
        std::snprintf(record.sortName, NameSize, "sort%d", slot);
        record.size = size;
        record.date = size + 1;
        record.flags = flags;
        record.sortSize = record.sortDate = record.sortSource = record.sortLink = 100 + slot;
        std::snprintf(slotDescription(slot), DescriptionSize, "%s", description);
    }
};

TEST_F(FileTableTest, AllocatedOnceWithEverySlotAndBuffer) {
    for (int slot = 0; slot < FileSlots; ++slot) {
        ASSERT_NE(fileTable.records[slot], nullptr);
        ASSERT_NE(fileTable.descriptions[slot], nullptr);
    }
    EXPECT_NE(fileTable.lineBuffer, nullptr);
    EXPECT_NE(fileTable.pathBuffer, nullptr);
    EXPECT_NE(fileTable.textBuffer, nullptr);
    // A slot holds a name longer than 12 characters whole.
    std::string longName(NameSize - 1, 'L');
    // NameSize - 1 letters and the zero fill the name array to its last byte.
    std::memcpy(slotRecord(FileSlots - 1).name, longName.c_str(), longName.size() + 1);
    EXPECT_EQ(std::string(slotRecord(FileSlots - 1).name), longName);
}

TEST_F(FileTableTest, RemovingTheFirstOfThreeMovesTheOthersDown) {
    setSlot(0, "A.ZIP", 10, 1, "first");
    setSlot(1, "", 0, 2, "a comment");
    setSlot(2, "C.ZIP", 30, 0, "third\xA7line two");
    // Rows count from 1, so top 0 with row 1 is slot 0, and the last argument is the last slot in
    // use. Slots 1 and 2 are copied to 0 and 1.
    EXPECT_EQ(removeEntry(0, 1, 2), 0);
    EXPECT_STREQ(slotRecord(0).name, "");
    EXPECT_EQ(slotRecord(0).flags, 2);
    EXPECT_STREQ(slotDescription(0), "a comment");
    EXPECT_STREQ(slotRecord(1).name, "C.ZIP");
    EXPECT_EQ(slotRecord(1).size, 30);
    EXPECT_EQ(slotRecord(1).date, 31);
    EXPECT_EQ(slotRecord(1).flags, 0);
    EXPECT_STREQ(slotDescription(1), "third\xA7line two");
    // Sort scratch stays where it was; the last slot keeps its old contents.
    EXPECT_STREQ(slotRecord(0).sortName, "sort0");
    EXPECT_EQ(slotRecord(1).sortLink, 101);
    EXPECT_STREQ(slotRecord(2).name, "C.ZIP");
    EXPECT_STREQ(slotDescription(2), "third\xA7line two");
}

TEST_F(FileTableTest, RemovingThroughPageAndRowAddressing) {
    for (int slot = 0; slot < 30; ++slot)
        setSlot(slot, ("F" + std::to_string(slot)).c_str(), slot, 0, "d");
    removeEntry(21, 3, 29);   // page top 21, row 3: slot 23
    EXPECT_STREQ(slotRecord(22).name, "F22");
    // Slots 24 to 29 have moved to 23 to 28. Slot 29 is not cleared, so F29 is found twice.
    EXPECT_STREQ(slotRecord(23).name, "F24");
    EXPECT_STREQ(slotRecord(28).name, "F29");
    EXPECT_STREQ(slotRecord(29).name, "F29");
}

TEST_F(FileTableTest, RemovingTheLastSlotChangesNothing) {
    setSlot(0, "A.ZIP", 10, 0, "first");
    setSlot(1, "B.ZIP", 20, 1, "second");
    // Slot 1 is both the removed slot and the last one, so no later slot is left to copy over it,
    // and its contents stay.
    removeEntry(1, 1, 1);
    EXPECT_STREQ(slotRecord(0).name, "A.ZIP");
    EXPECT_STREQ(slotRecord(1).name, "B.ZIP");
    EXPECT_STREQ(slotDescription(1), "second");
}

TEST_F(FileTableTest, RemovingAtTheTableEndStaysInsideIt) {
    setSlot(FileSlots - 2, "Y.ZIP", 1, 0, "y");
    setSlot(FileSlots - 1, "Z.ZIP", 2, 0, "z");
    // The last slot given lies beyond the table. The move must stop at slot FileSlots - 1, whose
    // entry still has to arrive one slot lower.
    removeEntry(FileSlots - 2, 1, FileSlots + 5);
    EXPECT_STREQ(slotRecord(FileSlots - 2).name, "Z.ZIP");
}

}  // namespace
