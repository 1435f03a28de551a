// The file table's shared operations: testBit, removeEntry, stripAvatarCodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "areas/filetable.h"
#include "tests/support/bbsfixture.h"

namespace {

// Checks the file table's helpers against worked results: the bit test and the code stripper
// through tables of input and expected output, the slot operations through a fixture. The slot
// tests share the one fileTable: they fill it with setSlot or appendSlot, change it, then read
// back what is left. Since setSlot never shrinks the table, the counts expected after a removal
// hold only if the test began with no more slots than it fills.
struct BitCase {
    int word;
    int bit;
    int expected;
};

TEST(TestBit, MatchesTheOrdinaryBitTest) {
    // Bits outside 0 to 15 count as unset, as with bit 16 of 65535 and bit -1 of 1; the sweep
    // below stays inside that range.
    const BitCase cases[] = {
        {6, 1, 1},      {6, 0, 0},     {6, 2, 1},     {32768, 15, 1}, {32768, 14, 0},
        {65535, 16, 0}, {65535, 0, 1}, {65535, 15, 1}, {0, 0, 0},     {1, -1, 0},
        {3, 0, 1},      {2, 1, 1},     {3, 1, 1},     {65536, 0, 0},  {-1, 15, 1},  // taken as 16 bits
    };
    for (const BitCase& c : cases)
        EXPECT_EQ(testBit(c.word, c.bit), c.expected) << "word " << c.word << " bit " << c.bit;
    // 257 is 0x0101, so each word has the same value in both bytes, from 0x0000 and 0x0101 up to
    // 0xFFFF: 256 words that put every byte value in both halves.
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
    // A sequence is 0x16, a command byte and one more byte; a 0x10 in it can quote the byte after
    // it, making four. In 10 16 01 10 58 the leading 0x10 has used up the quote, so 16 01 10 goes
    // and 10 58 stays. The literal is split before B because a hex escape takes in every hex digit
    // that follows.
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
        std::string text = c.text;
        stripAvatarCodes(text);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

class FileTableTest : public BbsFixture {
protected:
    void setSlot(int slot, const std::string& name, int32_t size, int32_t flags, const char* description) {
        if (fileTable.entries.size() <= static_cast<size_t>(slot)) fileTable.entries.resize(slot + 1);
        FileRecord& record = slotRecord(slot);
        record.name = name;
        record.size = size;
        // One more than the size, so that mixing up the two fields would show: size 30 goes with
        // date 31.
        record.date = size + 1;
        record.flags = flags;
        record.description = description;
    }
    static std::vector<std::string> names() {
        std::vector<std::string> all;
        for (const FileRecord& record : fileTable.entries) all.push_back(record.name);
        return all;
    }
};

TEST_F(FileTableTest, SlotsGrowWithTheList) {
    clearFileTable();
    for (int n = 0; n < 100000; ++n) ASSERT_TRUE(appendSlot());
    EXPECT_EQ(fileTable.entries.size(), 100000u);
    // A limit stands for memory running out: no slot beyond it, the table unchanged.
    setFileTableLimit(100000);
    EXPECT_FALSE(appendSlot());
    EXPECT_EQ(fileTable.entries.size(), 100000u);
}

// Slots of an earlier list are used again: every one comes back empty,
// whether the next list is shorter or longer than the one before.
TEST_F(FileTableTest, SlotsOfAnEarlierListComeBackEmpty) {
    // Covers a shorter, a longer and an equally long list; in the third round, slot 2 was last
    // written in the first.
    for (std::size_t count : {3u, 2u, 5u, 5u}) {
        clearFileTable();
        for (std::size_t n = 0; n < count; ++n) {
            ASSERT_TRUE(appendSlot());
            FileRecord& slot = fileTable.entries.back();
            EXPECT_TRUE(slot.name.empty() && slot.description.empty()) << count << " " << n;
            EXPECT_EQ(slot.size | slot.date | slot.flags, 0) << count << " " << n;
            // Gives every field a value that is not empty, so that anything carried over fails the
            // check in a later round.
            slot = FileRecord{"NAME" + std::to_string(n), std::string(100, 'd'), 7, 8, TaggedFlag | CommentLineFlag};
        }
        EXPECT_EQ(fileTable.entries.size(), count);
    }
}

TEST_F(FileTableTest, RemovingTheFirstOfThreeMovesTheOthersDown) {
    setSlot(0, "A.ZIP", 10, 1, "first");
    setSlot(1, "", 0, 2, "a comment");
    setSlot(2, "C.ZIP", 30, 0, "third\xA7line two");
    // Rows count from 1, so the slot is page top + row - 1, here 0.
    removeEntry(0, 1);
    ASSERT_EQ(fileTable.entries.size(), 2u);
    EXPECT_EQ(slotRecord(0).name, "");
    EXPECT_EQ(slotRecord(0).flags, 2);
    EXPECT_EQ(slotDescription(0), "a comment");
    EXPECT_EQ(slotRecord(1).name, "C.ZIP");
    EXPECT_EQ(slotRecord(1).size, 30);
    EXPECT_EQ(slotRecord(1).date, 31);
    EXPECT_EQ(slotRecord(1).flags, 0);
    EXPECT_EQ(slotDescription(1), "third\xA7line two");
}

TEST_F(FileTableTest, RemovingThroughPageAndRowAddressing) {
    for (int slot = 0; slot < 30; ++slot) setSlot(slot, "F" + std::to_string(slot), slot, 0, "d");
    removeEntry(21, 3);   // page top 21, row 3: slot 23
    ASSERT_EQ(fileTable.entries.size(), 29u);
    EXPECT_EQ(slotRecord(22).name, "F22");
    EXPECT_EQ(slotRecord(23).name, "F24");
    EXPECT_EQ(slotRecord(28).name, "F29");
}

TEST_F(FileTableTest, RemovingTheLastSlotMovesNothing) {
    setSlot(0, "A.ZIP", 10, 0, "first");
    setSlot(1, "B.ZIP", 20, 1, "second");
    removeEntry(1, 1);
    ASSERT_EQ(fileTable.entries.size(), 1u);
    EXPECT_EQ(slotRecord(0).name, "A.ZIP");
    EXPECT_EQ(slotDescription(0), "first");
    // Slots that are not there are never touched.
    removeEntry(5, 1);
    removeEntry(-3, 1);
    EXPECT_EQ(names(), std::vector<std::string>{"A.ZIP"});
}

TEST_F(FileTableTest, RemovingTaggedEntriesKeepsTheOrderOfTheOthers) {
    for (int slot = 0; slot < 10000; ++slot)
        setSlot(slot, "F" + std::to_string(slot), slot, slot % 3 == 0 ? TaggedFlag : 0, "d");
    // Slots 0 to 9999 hold 3334 multiples of 3; the tagged comment line makes 3335, and 10001 -
    // 3335 leaves 6666. F(3k+1) and F(3k+2) end up at slots 2k and 2k+1, so slot 6665 (k = 3332)
    // holds F9998.
    setSlot(10000, "", 0, CommentLineFlag | TaggedFlag, "a tagged comment");
    EXPECT_EQ(removeTaggedEntries(), 3335);
    ASSERT_EQ(fileTable.entries.size(), 6666u);
    EXPECT_EQ(slotRecord(0).name, "F1");
    EXPECT_EQ(slotRecord(1).name, "F2");
    EXPECT_EQ(slotRecord(2).name, "F4");
    EXPECT_EQ(slotRecord(6665).name, "F9998");
}

}  // namespace
