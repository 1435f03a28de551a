// Reading FILES.BBS into the file table and writing it back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/listmerge.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "os/safewrite.h"
#include "tests/support/bbsfixture.h"

namespace {

// The part of a FileRecord that the tests compare. The date is left out, so a test that cares
// about dates must look at the record itself.
struct Entry {
    std::string name;
    std::string description;
    int32_t flags = 0;
    int64_t size = 0;
    bool operator==(const Entry&) const = default;
};

// The quotes make spaces at the ends of a description visible in a failure message, which matters
// because several cases differ only in those.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.name << ", \"" << e.description << "\", flags " << e.flags << ", size " << e.size << "}";
}

// Compares two tables entry by entry, naming the first difference.
::testing::AssertionResult sameEntries(const std::vector<Entry>& actual, const std::vector<Entry>& expected) {
    // The common slots are compared before the lengths, so an entry lost in the middle is reported
    // at the slot where the tables part and not just as a wrong count.
    for (size_t k = 0; k < std::min(actual.size(), expected.size()); ++k)
        if (!(actual[k] == expected[k]))
            return ::testing::AssertionFailure() << "slot " << k << ": " << actual[k] << " instead of " << expected[k];
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " entries instead of " << expected.size();
    return ::testing::AssertionSuccess();
}

// The entries are copied out, so the result outlives the next load or stream, which replaces the
// table. The count must not exceed the slots the table holds; callers pass what the load returned.
std::vector<Entry> tableEntries(int count) {
    std::vector<Entry> entries;
    for (int slot = 0; slot < count; ++slot) {
        const FileRecord& record = slotRecord(slot);
        entries.push_back({record.name, slotDescription(slot), record.flags, record.size});
    }
    return entries;
}

// The entries that streamAreaList hands over, in order.
std::vector<Entry> streamed;
// Streaming takes a plain function, so the entries are gathered in a variable at namespace scope
// and the context pointer stays unused.
void takeStreamed(FileRecord& record, void*) { streamed.push_back({record.name, record.description, record.flags, record.size}); }

// Streams the list of the area at a SYSFILE.DAT position; the table holds
// nothing afterwards.
std::vector<Entry> streamEntries(int area = 1, EntryFacts facts = EntryFacts::SizesAndDates) {
    // The vector is shared by all streams, so it must be emptied first or the entries of the
    // stream before would count again. The return hands out a copy, which the next stream leaves
    // alone.
    streamed.clear();
    AreaRecord record;
    EXPECT_TRUE(readAreaRecord(area, record));
    int count = streamAreaList(record, takeStreamed, nullptr, facts);
    EXPECT_EQ(static_cast<size_t>(count), streamed.size());
    EXPECT_TRUE(fileTable.entries.empty());
    return streamed;
}

void setSlot(int slot, const Entry& entry) {
    // The slot has to exist before slotRecord is asked for it. The table only grows here, never
    // shrinks: a test that needs exactly its own entries must clear the table first.
    if (fileTable.entries.size() <= static_cast<size_t>(slot)) fileTable.entries.resize(slot + 1);
    FileRecord& record = slotRecord(slot);
    record.name = entry.name;
    record.flags = entry.flags;
    record.size = entry.size;
    record.description = entry.description;
}

// The sysop opens area 1 (its list is read as the browser reads it) and
// makes its table these entries.
void openListAs(const std::vector<Entry>& entries) {
    // The read comes first because it also sets the table's damage mark. Below only the entries
    // are cleared, not that mark, so a list that could not be read properly stays unsaveable even
    // after its entries have been replaced.
    readFileList(1, 0);
    settleListAsRead();
    fileTable.entries.clear();
    for (size_t slot = 0; slot < entries.size(); ++slot)
        setSlot(static_cast<int>(slot), entries[slot]);
}

// The text the reader gives to a line that holds a name and nothing after it, not even a space. A
// name followed by spaces gets an empty description instead.
const std::string NoDesc = "<No description available>";
constexpr int32_t Comment = CommentLineFlag;

// Joins a list on disk with the global file table. A test writes list bytes, reads them into the
// table with load or sets the entries with openListAs, then compares the table or saves it and
// compares the bytes on disk. The table is global, so what one step leaves there is what the next
// one sees.
class ListFileTest : public BbsFixture {
protected:
    void SetUp() override {
        BbsFixture::SetUp();
        setConsoleBackend(&keys);
        resetConsole();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the console lets go of the key script before the
        // base fixture takes down its part.
        setConsoleBackend(nullptr);
        BbsFixture::TearDown();
    }
    // Writes the list of area 1 and reads it; the count of entries.
    int load(std::string_view listBytes, int area = 1) {
        writeList(area, listBytes);
        return readFileList(area, 0);
    }
    bool save(int area = 1) {
        // The area argument is a position counted from 1, while spec.number is the area's own
        // number. They can differ: an area at position 1 with number 12 has its backup named
        // FA12.BAK.
        const AreaSpec& spec = areas.at(static_cast<size_t>(area - 1));
        return writeFileList(spec.downloadPath.c_str(), spec.fileListPath.c_str(), spec.number);
    }
    std::string uploadDir() { return host("C:\\LORA\\FILES\\UPLOAD\\"); }

    ScriptedBackend keys;   // no keys: any key wait fails the test
};

// One list as raw bytes and the entries it must give, whether it is loaded or streamed; the name
// labels a failure.
struct ReadCase {
    const char* name;
    std::string list;
    std::vector<Entry> expected;
};

TEST_F(ListFileTest, ReadsEachKindOfLine) {
    addFile(1, "README.TXT", 1200);
    addFile(1, "GAME.ZIP", 5000);
    // The hidden file and the directory do exist on disk, so their expected size of 0 shows that
    // the reader passes them over, not that they are absent.
    addFile(1, ".HIDDEN.ZIP", 7);
    std::filesystem::create_directories(uploadDir() + "/SUBDIR.ZIP");
    // A name ends at the first space, and the description of a short name starts at column 14.
    // GAME.ZIP with 8 spaces is 16 characters; 13 belong to the name column, so 3 spaces stay in
    // the description. A longer name loses one space only. A line starting with a space is a
    // comment, unless > comes second: then it joins the entry before it with 0xA7, or is dropped
    // when there is none. A blank line becomes a comment holding one space.
    const ReadCase cases[] = {
        {"file, continuation with a space, comment",
         "README.TXT   Read me first\r\n > and more\r\n ------\r\n",
         {{"README.TXT", "Read me first\xA7 and more", 0, 1200}, {"", "------", Comment, 0}}},
        {"one space between name and description", "GAME.ZIP A game for all\r\n",
         {{"GAME.ZIP", "A game for all", 0, 5000}}},
        {"name alone", "GAME.ZIP\r\n", {{"GAME.ZIP", NoDesc, 0, 5000}}},
        {"12-character name alone", "ABCDEFGH.ZIP\r\n", {{"ABCDEFGH.ZIP", NoDesc, 0, 0}}},
        {"long name alone", "LONGERNAME1.ZIP\r\n", {{"LONGERNAME1.ZIP", NoDesc, 0, 0}}},
        {"name followed only by spaces", "GAME.ZIP     \r\n", {{"GAME.ZIP", "", 0, 5000}}},
        {"description after column 14 keeps its extra spaces", "GAME.ZIP        Indented\r\n",
         {{"GAME.ZIP", "   Indented", 0, 5000}}},
        {"a long name drops the one space the writer puts after it", "LONGERNAME1.ZIP  two spaces\r\n",
         {{"LONGERNAME1.ZIP", " two spaces", 0, 0}}},
        {"a long name and an empty description", "LONGERNAME1.ZIP \r\n", {{"LONGERNAME1.ZIP", "", 0, 0}}},
        {"empty list", "", {}},
        {"only continuation lines", " >one\r\n >two\r\n", {}},
        {"blank line in the middle", "GAME.ZIP a\r\n\r\nREADME.TXT b\r\n",
         {{"GAME.ZIP", "a", 0, 5000}, {"", " ", Comment, 0}, {"README.TXT", "b", 0, 1200}}},
        {"last line without a line end", "GAME.ZIP a\r\nREADME.TXT last line",
         {{"GAME.ZIP", "a", 0, 5000}, {"README.TXT", "last line", 0, 1200}}},
        {"space, space, > is a comment", "  >not a continuation\r\n",
         {{"", " >not a continuation", Comment, 0}}},
        {"continuations join a comment", " Header\r\n >second\r\n",
         {{"", "Header\xA7second", Comment, 0}}},
        {"empty continuation", "GAME.ZIP a\r\n >\r\n", {{"GAME.ZIP", "a\xA7", 0, 5000}}},
        {"0xA7 inside a line is a line break", "GAME.ZIP one\xA7two\r\n",
         {{"GAME.ZIP", "one\xA7two", 0, 5000}}},
        {"LF line ends alone", "GAME.ZIP a\n >b\n", {{"GAME.ZIP", "a\xA7" "b", 0, 5000}}},
        {"CR line ends alone", "GAME.ZIP a\r >b\rREADME.TXT c\r",
         {{"GAME.ZIP", "a\xA7" "b", 0, 5000}, {"README.TXT", "c", 0, 1200}}},
        {"CRs before an LF are one line end", "GAME.ZIP a\r\r\nREADME.TXT c\r\r\n",
         {{"GAME.ZIP", "a", 0, 5000}, {"README.TXT", "c", 0, 1200}}},
        {"two CRs alone make a blank line", "GAME.ZIP a\r\rREADME.TXT c",
         {{"GAME.ZIP", "a", 0, 5000}, {"", " ", Comment, 0}, {"README.TXT", "c", 0, 1200}}},
        {"Ctrl-Z ends the list", "GAME.ZIP a\r\n\x1A", {{"GAME.ZIP", "a", 0, 5000}}},
        {"a run of Ctrl-Z at the end is padding", "GAME.ZIP a\r\n" + std::string(300, '\x1A'),
         {{"GAME.ZIP", "a", 0, 5000}}},
        {"a name of 300 characters is held whole", std::string(300, 'N') + " x\r\n",
         {{std::string(300, 'N'), "x", 0, 0}}},
        {"lower-case name finds the upper-case file, name kept", "game.zip found\r\n",
         {{"game.zip", "found", 0, 5000}}},
        {"not on disk, hidden, directory", "MISSING.ZIP m\r\n.HIDDEN.ZIP h\r\nSUBDIR.ZIP d\r\n",
         {{"MISSING.ZIP", "m", 0, 0}, {".HIDDEN.ZIP", "h", 0, 0}, {"SUBDIR.ZIP", "d", 0, 0}}},
        {"a path in the name finds nothing outside the directory", "..\\..\\LORA\\SYSFILE.DAT x\r\n",
         {{"..\\..\\LORA\\SYSFILE.DAT", "x", 0, 0}}},
    };
    for (const ReadCase& c : cases) {
        int count = load(c.list);
        EXPECT_TRUE(sameEntries(tableEntries(count), c.expected)) << c.name;
        EXPECT_EQ(fileTable.damage, ListDamage::None) << c.name;
        // Streamed, the same entries come one at a time.
        EXPECT_TRUE(sameEntries(streamEntries(), c.expected)) << c.name;
        // Streaming sets the damage mark anew, so it is checked again and not only after the load.
        EXPECT_EQ(fileTable.damage, ListDamage::None) << c.name;
    }
}

TEST_F(ListFileTest, FoundFilesGetSizeAndDate) {
    addFile(1, "GAME.ZIP", 5000);
    addFile(1, "Other.Zip", 700);
    // Fills the first two slots with flags 3 and size 77, so that the zeros expected below prove
    // that a load resets what the slots held before.
    openListAs({{"OLD.ZIP", "old", 3, 77}, {"OLD2.ZIP", "old", 3, 77}});
    ASSERT_EQ(load("GAME.ZIP here\r\nGONE.ZIP gone\r\nOTHER.ZIP other\r\n"), 3);
    const FileRecord& found = slotRecord(0);
    EXPECT_EQ(found.size, 5000);
    // This is the DOS packed date: years since 1980 from bit 9, the month from bit 5 and the day
    // below, here 18 for 1998, giving 9216 + 160 + 17 = 9393.
    EXPECT_EQ(found.date, (18 << 9) | (5 << 5) | 17);   // 1998-05-17
    EXPECT_EQ(found.flags, 0);
    const FileRecord& missing = slotRecord(1);
    EXPECT_EQ(missing.size, 0);
    EXPECT_EQ(missing.date, 0);
    EXPECT_EQ(missing.flags, 0);
    EXPECT_EQ(slotRecord(2).size, 700);   // found in another case
    EXPECT_EQ(slotRecord(2).date, found.date);

    // Streamed for the list's text alone, the directory is not read.
    static int32_t datesSeen;
    // The variable is static because a lambda passed as a plain function cannot capture. Each
    // entry's date is or-ed in, so a single date that is not zero would show.
    datesSeen = 0;
    AreaRecord area;
    ASSERT_TRUE(readAreaRecord(1, area));
    EXPECT_EQ(streamAreaList(area, [](FileRecord& entry, void*) { datesSeen |= entry.date; }, nullptr,
                             EntryFacts::ListTextOnly),
              3);
    EXPECT_EQ(datesSeen, 0);
    EXPECT_TRUE(sameEntries(streamEntries(1, EntryFacts::ListTextOnly),
                            {{"GAME.ZIP", "here", 0, 0}, {"GONE.ZIP", "gone", 0, 0}, {"OTHER.ZIP", "other", 0, 0}}));
    // Streamed with sizes and dates, each entry gets what the table gets.
    EXPECT_TRUE(sameEntries(streamEntries(1), {{"GAME.ZIP", "here", 0, 5000}, {"GONE.ZIP", "gone", 0, 0},
                                                {"OTHER.ZIP", "other", 0, 700}}));
}

TEST_F(ListFileTest, MissingListOrAreaReadsNothing) {
    // An entry of another area lies in the table beforehand; both failed reads must leave the
    // table empty and not show the old entry.
    setSlot(0, {"OLD.ZIP", "from the area before", 0, 1});
    EXPECT_EQ(readFileList(1, 0), 0);
    EXPECT_EQ(readFileList(99, 0), 0);
    EXPECT_TRUE(fileTable.entries.empty());
    EXPECT_EQ(fileTable.damage, ListDamage::None);
}

TEST_F(ListFileTest, SeparateListFileIsReadWithSizesFromTheDownloadPath) {
    // The list and the files lie in different directories. The file is put in the download
    // directory alone, so its size of 321 can be found only by looking there and not beside the
    // list.
    setAreas({{"Listed apart", 12, "C:\\LORA\\FILES\\APART\\", "C:\\LISTS\\AREA12.LST", 0, 0, false}});
    addFile(1, "APART.ZIP", 321);
    ASSERT_EQ(load("APART.ZIP kept elsewhere\r\n"), 1);
    EXPECT_EQ(slotRecord(0).size, 321);
    EXPECT_TRUE(std::filesystem::exists(host("C:\\LISTS\\AREA12.LST")));
}

// The reader tells the number of each line before it reads it, the last
// read being the one that finds the end.
std::vector<int> linesTold;
TEST_F(ListFileTest, ProgressIsToldEveryLineNumber) {
    writeList(1, "A.ZIP a\r\nB.ZIP b\r\n C\r\n");
    linesTold.clear();
    ASSERT_EQ(readFileList(1, [](int line) { linesTold.push_back(line); }), 3);
    EXPECT_EQ(linesTold, (std::vector<int>{1, 2, 3, 4}));
    linesTold.clear();
    writeList(1, "");
    // Only the file is taken away, so the read meets a missing list in an area that is still
    // there. The callback must then stay silent, without even a first line number.
    std::filesystem::remove(host(listDosPath(1)));
    EXPECT_EQ(readFileList(1, [](int line) { linesTold.push_back(line); }), 0);
    EXPECT_TRUE(linesTold.empty());   // a missing list is not read
}

TEST_F(ListFileTest, ALongLineIsReadWhole) {
    // The name column takes 13 characters, so the line has 13 + 1487 = 1500. The different first
    // and last letters reveal a text that is cut or shifted by one.
    std::string description(1487, 'd');
    description[0] = 'S';
    description.back() = 'E';
    ASSERT_EQ(load("LONG.ZIP     " + description + "\r\nNEXT.ZIP n\r\n"), 2);
    EXPECT_EQ(slotDescription(0), description);
    EXPECT_EQ(slotRecord(1).name, "NEXT.ZIP");
    EXPECT_EQ(fileTable.damage, ListDamage::None);
}

// A list that cannot be held whole: how many entries the load still gives, and the damage it must
// mark.
struct DamageCase {
    const char* name;
    std::string list;
    int expectedCount;
    ListDamage damage;
};

TEST_F(ListFileTest, AListThatCannotBeHeldWholeIsLoadedAsFarAsItFitsAndNeverSaved) {
    // Neither line is too long alone, but joined they make 1000 + 1 + 600 = 1601 characters, more
    // than the 1536 that are already too many in the first case.
    std::string longContinuations = "A.ZIP " + std::string(1000, 'a') + "\r\n >" + std::string(600, 'b') + "\r\nB.ZIP b\r\n";
    // Names F0 to F102. With room for 100 entries the last one held is F99, which is looked up
    // after the loop.
    std::string hundredAndThree;
    for (int n = 0; n < 103; ++n) hundredAndThree += "F" + std::to_string(n) + ".ZIP x\r\n";
    // The zero byte needs an explicit length, or the string would end at it. The literal after the
    // Ctrl-Z bytes is split because the B of the name is a hex digit and would join the escape.
    // Only text after the end mark and a full table cut entries off; in the other cases the
    // entries that follow the damage are still read.
    const DamageCase cases[] = {
        {"a description line of 1536 characters", "A.ZIP        " + std::string(1536, 'a') + "\r\nB.ZIP b\r\n", 2,
         ListDamage::LongDescription},
        {"continuations make the description too long", longContinuations, 2, ListDamage::LongDescription},
        {"a zero byte in a line", std::string("A.ZIP a\0b\r\nB.ZIP b\r\n", 19), 2, ListDamage::ZeroByte},
        {"text after Ctrl-Z", "A.ZIP a\r\n\x1A\x1A" "B.ZIP b\r\n", 1, ListDamage::DataAfterEndMark},
        {"a line longer than 64 KB; reading goes on", "A.ZIP " + std::string(70000, 'a') + "\r\nB.ZIP b\r\nC.ZIP c\r\n", 3,
         ListDamage::LongLine},
        {"more entries than memory holds", hundredAndThree, 100, ListDamage::OutOfMemory},
    };
    setFileTableLimit(100);
    for (const DamageCase& c : cases) {
        EXPECT_EQ(load(c.list), c.expectedCount) << c.name;
        EXPECT_EQ(fileTable.damage, c.damage) << c.name;
        // In the cases with an overlong description slot 0 is the damaged entry, so this shows
        // that its text is cut to the limit and not dropped or held over it.
        EXPECT_LE(slotDescription(0).size(), static_cast<size_t>(DescriptionLimit)) << c.name;
        // Never written back: the list stays byte for byte, no backup, no box.
        EXPECT_FALSE(save()) << c.name;
        EXPECT_EQ(readList(1), c.list) << c.name;
        EXPECT_FALSE(std::filesystem::exists(uploadDir() + "/FILES.BAK")) << c.name;
        // Streamed, the list reads as far and meets the same damage; only the
        // list longer than the table's room is read whole.
        bool longerThanTheTable = c.damage == ListDamage::OutOfMemory;
        EXPECT_EQ(streamEntries().size(), longerThanTheTable ? 103u : static_cast<size_t>(c.expectedCount)) << c.name;
        EXPECT_EQ(fileTable.damage, longerThanTheTable ? ListDamage::None : c.damage) << c.name;
        // Streaming has emptied the table and cleared the mark. The list is loaded again so that
        // slot 99 can be checked after the loop, and so that the last load has damage to clear.
        if (longerThanTheTable) load(c.list);
    }
    EXPECT_EQ(slotRecord(99).name, "F99.ZIP");
    // The next list that fits clears the mark.
    EXPECT_EQ(load("A.ZIP a\r\n"), 1);
    EXPECT_EQ(fileTable.damage, ListDamage::None);
}

// The text a save writes is set aside from the entries' lengths; a list of
// many short further lines outgrows that room and still comes out whole, as
// the entries' lines laid out one by one.
TEST_F(ListFileTest, AListOfManyShortFurtherLinesIsWrittenWhole) {
    std::string description = "x";
    for (int line = 0; line < 40; ++line) description += static_cast<char>(LineSeparator) + std::string("y");
    std::string expected;
    // setSlot never removes entries, so without this any left beyond slot 2999 would turn up in
    // the saved text.
    clearFileTable();
    for (int slot = 0; slot < 3000; ++slot) {
        setSlot(slot, {slot % 7 == 0 ? "" : "F" + std::to_string(slot) + ".ZIP", description,
                       slot % 7 == 0 ? Comment : 0, 0});
        appendEntryLines(expected, slotRecord(slot), "\r\n");
    }
    // Some 200 bytes an entry, where their lengths promise some 110.
    EXPECT_EQ(expected.size(), 2571u * (13 + 3 + 40 * 5) + 429u * (4 + 40 * 4));
    EXPECT_EQ(fileListText(), expected);
}

// A save puts its text together from the entries a few bytes at a time:
// whatever the lengths of the names and the descriptions and wherever the
// separators fall, the text holds each entry's lines laid out the plain way.
TEST_F(ListFileTest, SavedTextHoldsEveryPieceWhateverItsLength) {
    const char sep = static_cast<char>(LineSeparator);
    // A second, simple layout to compare the writer with. It drops separators at the end, fills up
    // the name column and turns every other separator into a line end with the continuation mark.
    // It knows nothing of comments, so the entries below all have names.
    auto plainLines = [&](const std::string& name, std::string description) {
        while (!description.empty() && description.back() == sep) description.pop_back();
        std::string lines = name + std::string(nameFiller(name.size()), ' ');
        for (char ch : description) lines += ch == sep ? std::string("\r\n >") : std::string(1, ch);
        return lines + "\r\n";
    };
    std::string expected;
    clearFileTable();
    int slot = 0;
    // The lengths lie on both sides of 8, 16 and 24 and of the 12-character limit of the name
    // column. A name of 1 gets 12 spaces after it; names of 12 or more get one.
    for (size_t nameLength : {1, 7, 8, 12, 13, 16, 17, 24})
        for (size_t length = 0; length <= 40; ++length)
            for (size_t separatorAt : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, length - 1, length}) {
                std::string description;
                for (size_t k = 0; k < length; ++k) description += static_cast<char>('a' + k % 26);
                // A separator position at or past the end means a description without one. For
                // length 0 the position length - 1 wraps round to the largest size_t, which this
                // test also turns away. A separator on the last character must vanish from the
                // text.
                if (separatorAt < length) description[separatorAt] = sep;
                const std::string name(nameLength, 'N');
                setSlot(slot++, {name, description, 0, 0});
                expected += plainLines(name, description);
            }
    EXPECT_EQ(fileListText(), expected);
}

// The heads that scanAreaListHeads hands over: name and description's first line.
std::vector<std::pair<std::string, std::string>> heads;
// Both views are copied into strings, so the heads stay valid after the scan has moved on to later
// lines.
void takeHead(std::string_view name, std::string_view firstLine, void*) { heads.emplace_back(name, firstLine); }

// Scanning only the heads of the entries meets the entries that streaming
// them whole meets, with their names and the starts of their descriptions,
// and the same damage: the continuation lines it only measures count to the
// description limit as the joined lines do. Both take the plain lines of the
// reader's buffer together; a load that tells its progress reads each line
// by itself, and meets the same, wherever a line falls against the end of
// the buffer.
TEST_F(ListFileTest, ScanningTheHeadsMeetsWhatStreamingMeets) {
    const std::string sep(1, static_cast<char>(LineSeparator));
    auto atLength = [](size_t length) { return std::string(length, 'd'); };
    // Entries with counters whose line "B.ZIP        [7] b" (18 bytes and CR
    // LF) begins `before` bytes before the end of the reader's first buffer.
    auto overTheBufferEnd = [](size_t before) {
        // The size of the reader's buffer, which the cases below rely on: if the reader's size
        // changes, this must change too, or the lines no longer fall on the boundary they are
        // meant to test.
        const size_t buffer = 262144;
        std::string list;
        while (list.size() + 200 < buffer - before) list += "A.ZIP        [1] filler\r\n >more\r\n";
        // One comment line fills the gap exactly: a space, the letters and CR LF make n - 3 + 3
        // bytes. The loop stops with between 168 and 200 bytes to go, so the subtraction cannot go
        // below zero. The line of B.ZIP then starts at buffer - before.
        list += " " + std::string(buffer - before - list.size() - 3, 'c') + "\r\n";
        return list + "B.ZIP        [7] b\r\n >continued\r\nC.ZIP        [8] c\r\n";
    };
    // A separator counts as one character, so 1000 + 1 + 534 = 1535 just fits and 535 is one too
    // many. In the buffer cases the line of B.ZIP has 18 bytes and then CR and LF: with 15 bytes
    // before the end the buffer stops between 7 and ], with 19 after the CR and with 20 after the
    // LF. With 0 the line before it ends the buffer.
    const std::pair<const char*, std::string> cases[] = {
        {"each kind of line", " > before any entry\r\n -- head --\r\nA.ZIP        [12] a\r\n > more\r\n"
                              "\r\nNAMEALONE.ZIP\r\nLONGER-THAN-TWELVE.ZIP   [3] x\r\nB.ZIP   \t  [4]\r\n c\r\n >>x\r\n"},
        {"a first line at the limit", "A.ZIP        " + atLength(1535) + "\r\nB.ZIP b\r\n"},
        {"a first line over it", "A.ZIP        " + atLength(1536) + "\r\nB.ZIP b\r\n"},
        {"joined lines at the limit", "A.ZIP        " + atLength(1000) + "\r\n >" + atLength(534) + "\r\nB.ZIP b\r\n"},
        {"joined lines over it", "A.ZIP        " + atLength(1000) + "\r\n >" + atLength(535) + "\r\nB.ZIP b\r\n"},
        {"a line after the limit was reached", "A.ZIP        " + atLength(1535) + "\r\n >\r\n"},
        {"a comment over it", " " + atLength(1200) + "\r\n >" + atLength(400) + "\r\n"},
        {"zero bytes", std::string("A.ZIP [5] a\0b\r\n\0rest\r\nB.ZIP b\r\n", 30)},
        {"a line over 64 KB", "A.ZIP " + atLength(70000) + "\r\nB.ZIP [9] b\r\n"},
        {"a line over 64 KB after another", "B.ZIP [9] b\r\nA.ZIP " + atLength(70000) + "\r\nC.ZIP c\r\n"},
        {"text after the end mark", "A.ZIP a\r\n\x1A" "B.ZIP b\r\n"},
        {"CRs alone", "A.ZIP a\rB.ZIP b\r\r\nC.ZIP c\r\r"},
        {"the first byte of a line last in the buffer", overTheBufferEnd(1)},
        {"a counter over the buffer's end", overTheBufferEnd(15)},
        {"CR last in the buffer", overTheBufferEnd(19)},
        {"LF last in the buffer", overTheBufferEnd(20)},
        {"a line ending at the buffer's end", overTheBufferEnd(0)},
    };
    AreaRecord area;
    ASSERT_TRUE(readAreaRecord(1, area));
    for (const auto& [what, list] : cases) {
        SCOPED_TRACE(what);
        writeList(1, list);
        // The callback does nothing, but passing one makes the reader go line by line. The entries
        // and the damage are copied before the next call, because streaming empties the table and
        // sets the mark again.
        int loaded = readFileList(1, [](int) {});
        std::vector<Entry> lineByLine = tableEntries(loaded);
        ListDamage damageLineByLine = fileTable.damage;
        // Without facts from the disk the sizes are 0. They match the loaded ones because this
        // test puts none of the listed files in the download directory.
        std::vector<Entry> whole = streamEntries(1, EntryFacts::ListTextOnly);
        ListDamage damage = fileTable.damage;
        EXPECT_TRUE(sameEntries(whole, lineByLine));
        EXPECT_EQ(damage, damageLineByLine);
        heads.clear();
        EXPECT_EQ(scanAreaListHeads(area, takeHead, nullptr), static_cast<int>(whole.size()));
        EXPECT_EQ(fileTable.damage, damage);
        // Must stop the test on a difference, since the loop indexes both vectors with the same k.
        ASSERT_EQ(heads.size(), whole.size());
        for (size_t k = 0; k < heads.size(); ++k) {
            EXPECT_EQ(heads[k].first, whole[k].name) << k;
            // Without a separator find gives npos, and substr then takes the whole description,
            // which is right for a single line.
            std::string firstLine = whole[k].description.substr(0, whole[k].description.find(sep));
            EXPECT_EQ(heads[k].second, firstLine) << k;
        }
    }
}

// A list that cannot be read to its end (here a file whose first read fails)
// is never written back either.
TEST_F(ListFileTest, AReadErrorMakesTheListUnsaveable) {
    std::filesystem::create_directories(uploadDir());
    // On Linux this file can be opened, but a read at its start fails because nothing is mapped at
    // address 0. That gives a read error without needing a broken disk.
    std::filesystem::create_symlink("/proc/self/mem", uploadDir() + "/FILES.BBS");
    EXPECT_EQ(readFileList(1, 0), 0);
    EXPECT_EQ(fileTable.damage, ListDamage::ReadError);
    // Opening the list meets the read error again, and the entries put in afterwards do not lift
    // it. The link and the missing backup show that the save gave up before touching anything.
    openListAs({{"A.ZIP", "a", 0, 0}});
    EXPECT_FALSE(save());
    EXPECT_TRUE(std::filesystem::is_symlink(uploadDir() + "/FILES.BBS"));
    EXPECT_FALSE(std::filesystem::exists(uploadDir() + "/FILES.BAK"));
}

// The two path settings and the number of an area, with the list and backup names that must follow
// from them.
struct BackupCase {
    const char* download;
    const char* listPath;
    int number;
    const char* list;
    const char* backup;
};

TEST(FileListNames, ListAndBackupNames) {
    // Without a list path both names lie in the download directory and the number goes unused.
    // With one, the backup takes the directory of the list and the name FA, the number and .BAK,
    // whatever the list's extension. A list path without a directory gives a bare backup name.
    const BackupCase cases[] = {
        {"C:\\FILES\\UP\\", "", 3, "C:\\FILES\\UP\\FILES.BBS", "C:\\FILES\\UP\\FILES.BAK"},
        {"C:\\FILES\\UP\\", "D:\\LISTS\\AREA12.LST", 12, "D:\\LISTS\\AREA12.LST", "D:\\LISTS\\FA12.BAK"},
        {"C:\\FILES\\UP\\", "D:\\LISTS\\AREA7.BBS", 0, "D:\\LISTS\\AREA7.BBS", "D:\\LISTS\\FA0.BAK"},
        {"C:\\FILES\\UP\\", "AREA7.BBS", 7, "AREA7.BBS", "FA7.BAK"},
    };
    for (const BackupCase& c : cases) {
        EXPECT_EQ(listFilePath(c.download, c.listPath), c.list);
        EXPECT_EQ(backupFilePath(c.download, c.listPath, c.number), c.backup);
    }
}

// One entry and the lines it must be saved as, written with LF alone; the test turns them into CR
// LF before comparing.
struct WriteCase {
    const char* name;
    Entry entry;
    std::string expected;
};

TEST_F(ListFileTest, WritesEachKindOfEntry) {
    // Further lines of a file start with a space and >, those of a comment with a space only. The
    // exception is a comment line that itself begins with >: written with a space alone it would
    // read back as a continuation and lose its >, so it gets the full mark and becomes space, >,
    // >x. Flags such as the tag leave no trace in the text.
    const WriteCase cases[] = {
        {"one-line description", {"README.TXT", "Read me", 0, 1}, "README.TXT   Read me\n"},
        {"12-character name", {"ABCDEFGH.ZIP", "Twelve", 0, 1}, "ABCDEFGH.ZIP Twelve\n"},
        {"a longer name gets one space", {"ABCDEFGHI.ZIP", "Long", 0, 1}, "ABCDEFGHI.ZIP Long\n"},
        {"a longer name, empty description", {"ABCDEFGHI.ZIP", "", 0, 1}, "ABCDEFGHI.ZIP \n"},
        {"two lines", {"A.ZIP", "one\xA7two", 0, 1}, "A.ZIP        one\n >two\n"},
        {"empty description", {"A.ZIP", "", 0, 1}, "A.ZIP        \n"},
        {"separator at the end", {"A.ZIP", "one\xA7", 0, 1}, "A.ZIP        one\n"},
        {"separators at the end", {"A.ZIP", "one\xA7two\xA7\xA7\xA7", 0, 1}, "A.ZIP        one\n >two\n"},
        {"only separators", {"A.ZIP", "\xA7\xA7", 0, 1}, "A.ZIP        \n"},
        {"comment with separators at the end", {"", "c\xA7\xA7", Comment, 0}, " c\n"},
        {"two separators in a row", {"A.ZIP", "one\xA7\xA7three", 0, 1}, "A.ZIP        one\n >\n >three\n"},
        {"comment of two lines", {"", "Header\xA7 second", Comment, 0}, " Header\n  second\n"},
        {"comment line that begins with >", {"", "Header\xA7>x", Comment, 0}, " Header\n >>x\n"},
        {"tagged comment", {"", "----", Comment | TaggedFlag, 0}, " ----\n"},
        {"empty comment", {"", "", Comment, 0}, " \n"},
        {"tagged file", {"A.ZIP", "t", TaggedFlag, 1}, "A.ZIP        t\n"},
    };
    for (const WriteCase& c : cases) {
        // Each case overwrites slot 0, so the text holds the lines of that one entry.
        setSlot(0, c.entry);
        EXPECT_EQ(fileListText(), crlf(c.expected)) << c.name;
    }
    openListAs({{"A.ZIP", "a", 0, 0}, {"", "c", Comment, 0}});
    EXPECT_EQ(fileListText(), "A.ZIP        a\r\n c\r\n");
    clearFileTable();
    EXPECT_EQ(fileListText(), "");
}

TEST_F(ListFileTest, WriteThenReadGivesTheSameTable) {
    addFile(1, "README.TXT", 1200);
    addFile(1, "GAME.ZIP", 5000);
    // Chosen so that reading gives back exactly what was written: no separators at the end, no
    // comment of several lines, and an empty line held as a comment of one space. The literal
    // before "after" is split because a is a hex digit and would join the escape.
    const std::vector<Entry> entries = {
        {"", "Uploads of this week", Comment, 0},
        {"README.TXT", "Read me first\xA7 with a second line\xA7\xA7" "after an empty one", 0, 1200},
        {"", " ", Comment, 0},
        {"game.zip", "[3] A game,   spaced", 0, 5000},
        {"ABCDEFGH.ZIP", "   leading spaces kept", 0, 0},
        {"LONGERNAME12345.TAR.GZ", "a long Linux name", 0, 0},
        {"LONGER.NAME.WITH.EMPTY", "", 0, 0},
        {"LONGER.NAME.WITH.SPACES", "  two more spaces", 0, 0},
        {"EMPTY.ZIP", "", 0, 0},
        {"DUMMY.TXT", NoDesc, 0, 0},
    };
    openListAs(entries);
    ASSERT_TRUE(save());
    int count = readFileList(1, 0);
    EXPECT_TRUE(sameEntries(tableEntries(count), entries));
    const std::string text = readList(1);
    // The comment takes 21 characters with its leading space, CR LF makes 23, and the R of the
    // next entry is the 24th.
    EXPECT_EQ(text.substr(0, 24), " Uploads of this week\r\nR");
    EXPECT_FALSE(std::filesystem::exists(host("C:\\LORA\\FILES\\UPLOAD\\") + "/" + temporaryNameFor("FILES.BBS")));
}

TEST_F(ListFileTest, ACommentOfTwoLinesIsSavedAsTwoCommentLines) {
    // The exception to an unchanged round trip: the joined comment is one entry, but it is written
    // without the > and therefore reads back as two.
    ASSERT_EQ(load(" Header\r\n >second\r\n"), 1);
    ASSERT_TRUE(save());
    EXPECT_EQ(readList(1), " Header\r\n second\r\n");
    EXPECT_TRUE(sameEntries(tableEntries(readFileList(1, 0)), {{"", "Header", Comment, 0}, {"", "second", Comment, 0}}));
}

TEST_F(ListFileTest, SavingTwiceLeavesTheFirstSaveAsBackup) {
    writeList(1, "ORIGINAL.ZIP the list before any save\r\n");
    openListAs({{"FIRST.ZIP", "first save", 0, 0}});
    ASSERT_TRUE(save());
    EXPECT_EQ(readHostFile(uploadDir() + "/FILES.BAK"), "ORIGINAL.ZIP the list before any save\r\n");
    // Only one older list is kept: the second save puts the first save's list in the backup, and
    // the text from before any save is gone.
    openListAs({{"SECOND.ZIP", "second save", 0, 0}});
    ASSERT_TRUE(save());
    EXPECT_EQ(readHostFile(uploadDir() + "/FILES.BAK"), "FIRST.ZIP    first save\r\n");
    EXPECT_EQ(readList(1), "SECOND.ZIP   second save\r\n");
}

TEST_F(ListFileTest, SavingASeparateListKeepsFaNumberBakBesideIt) {
    setAreas({{"Listed apart", 12, "C:\\LORA\\FILES\\APART\\", "C:\\LISTS\\AREA12.LST", 0, 0, false}});
    writeList(1, "OLD.ZIP old\r\n");
    openListAs({{"NEW.ZIP", "new", 0, 0}});
    ASSERT_TRUE(save());
    EXPECT_EQ(readHostFile(host("C:\\LISTS\\FA12.BAK")), "OLD.ZIP old\r\n");
    EXPECT_EQ(readHostFile(host("C:\\LISTS\\AREA12.LST")), "NEW.ZIP      new\r\n");
    // The download directory must get no list of its own when the area names a separate one.
    EXPECT_FALSE(std::filesystem::exists(host("C:\\LORA\\FILES\\APART\\FILES.BBS")));
}

TEST_F(ListFileTest, FirstSaveOfANewListMakesNoBackup) {
    // There is no list to back up, so an older backup must be left alone and not replaced by an
    // empty file or deleted.
    writeHostFile(uploadDir() + "/FILES.BAK", "an older backup\r\n");
    openListAs({{"DUMMY.TXT", NoDesc, 0, 0}});
    ASSERT_TRUE(save());
    EXPECT_EQ(readList(1), "DUMMY.TXT    " + NoDesc + "\r\n");
    EXPECT_EQ(readHostFile(uploadDir() + "/FILES.BAK"), "an older backup\r\n");
}

TEST_F(ListFileTest, SavedListKeepsThePermissionBitsAndTheNameOnDisk) {
    writeHostFile(uploadDir() + "/files.bbs", "A.ZIP a\r\n");
    ::chmod((uploadDir() + "/files.bbs").c_str(), 0640);
    openListAs({{"B.ZIP", "b", 0, 0}});
    ASSERT_TRUE(save());
    struct stat info;
    ASSERT_EQ(::stat((uploadDir() + "/files.bbs").c_str(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readHostFile(uploadDir() + "/files.bbs"), "B.ZIP        b\r\n");
    // File names on the host differ by case, so a save under the upper-case name would leave two
    // lists side by side.
    EXPECT_FALSE(std::filesystem::exists(uploadDir() + "/FILES.BBS"));
}

// A separate list that carries its own backup's name (FA12.BAK for area 12)
// is never deleted as the old backup: its backup goes beside it.
TEST_F(ListFileTest, AListNamedLikeItsBackupIsKeptAndBackedUpBesideIt) {
    // The area names the file in upper case both times; the second round has it in lower case on
    // disk, so a comparison of the names that minds case would miss that list and backup are the
    // same file.
    for (const char* onDisk : {"FA12.BAK", "fa12.bak"}) {
        SCOPED_TRACE(onDisk);
        std::filesystem::remove_all(host("C:\\LISTS\\"));
        setAreas({{"Backup-named", 12, "C:\\LORA\\FILES\\APART\\", "C:\\LISTS\\FA12.BAK", 0, 0, false}});
        std::filesystem::create_directories(host("C:\\LISTS\\"));
        writeHostFile(host("C:\\LISTS\\") + "/" + onDisk, "OLD.ZIP      old\r\n");
        openListAs({{"NEW.ZIP", "new", 0, 0}});
        ASSERT_TRUE(save());
        EXPECT_EQ(readHostFile(host("C:\\LISTS\\") + "/" + onDisk), "NEW.ZIP      new\r\n");
        EXPECT_EQ(readHostFile(host("C:\\LISTS\\FA12.BAK.BAK")), "OLD.ZIP      old\r\n");
        ASSERT_TRUE(save());
        EXPECT_EQ(readHostFile(host("C:\\LISTS\\") + "/" + onDisk), "NEW.ZIP      new\r\n");
        // After two saves only the list and its one backup may be there; a third file would be a
        // temporary or a further backup left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host("C:\\LISTS\\")),
                                std::filesystem::directory_iterator()), 2);
    }
}

// A FILES.BBS that is a symbolic link is saved through it: the file it leads
// to gets the new list, the link stays, and the backup holds the old list.
TEST_F(ListFileTest, AListThatIsALinkIsSavedThroughIt) {
    const std::string shared = tempDir + "/SHARED";
    std::filesystem::create_directories(shared);
    writeHostFile(shared + "/LIST.BBS", "OLD.ZIP      old\r\n");
    std::filesystem::create_directories(uploadDir());
    // Putting a new file in the link's place would leave a plain file here and the old text in the
    // shared list; the checks below tell both apart.
    std::filesystem::create_symlink(shared + "/LIST.BBS", uploadDir() + "/FILES.BBS");
    openListAs({{"NEW.ZIP", "new", 0, 0}});
    ASSERT_TRUE(save());
    EXPECT_TRUE(std::filesystem::is_symlink(uploadDir() + "/FILES.BBS"));
    EXPECT_EQ(readHostFile(shared + "/LIST.BBS"), "NEW.ZIP      new\r\n");
    EXPECT_EQ(readHostFile(uploadDir() + "/FILES.BAK"), "OLD.ZIP      old\r\n");
    // The leftover is looked for beside the file the link leads to, not beside the link.
    EXPECT_FALSE(std::filesystem::exists(shared + "/" + temporaryNameFor("LIST.BBS")));
}

// The new list is never written through a link planted under its temporary
// name, and it keeps the owner and group of the list it replaces.
TEST_F(ListFileTest, TheNewListIsCreatedAfreshWithTheOldOwner) {
    writeList(1, "OLD.ZIP      old\r\n");
    const std::string victim = tempDir + "/VICTIM.TXT";
    writeHostFile(victim, "not yours\r\n");
    // The link stands where the save wants to create its temporary file. Opening that name for
    // writing would follow the link and overwrite the other file, so the save has to create the
    // file anew.
    std::filesystem::create_symlink(victim, uploadDir() + "/" + temporaryNameFor("FILES.BBS"));
    // Giving a file to another owner needs root. Other users still run the checks on the link and
    // the list; the skip comes after those because it leaves the test at once.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((uploadDir() + "/FILES.BBS").c_str(), 4321, 4322), 0);
    }
    openListAs({{"NEW.ZIP", "new", 0, 0}});
    ASSERT_TRUE(save());
    EXPECT_EQ(readHostFile(victim), "not yours\r\n");
    EXPECT_EQ(readList(1), "NEW.ZIP      new\r\n");
    EXPECT_FALSE(std::filesystem::exists(uploadDir() + "/" + temporaryNameFor("FILES.BBS")));
    if (!root) GTEST_SKIP() << "only root can give the saved list another owner";
    struct stat info;
    ASSERT_EQ(::stat((uploadDir() + "/FILES.BBS").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
}

TEST_F(ListFileTest, FailedSaveLeavesTheOldList) {
    const std::string original = "ORIGINAL.ZIP keep me\r\n";
    writeList(1, original);
    writeHostFile(uploadDir() + "/FILES.BAK", "the old backup\r\n");
    openListAs({{"NEW.ZIP", "new", 0, 0}});

    // The new list cannot be created: a directory holds its name.
    std::filesystem::create_directories(uploadDir() + "/" + temporaryNameFor("FILES.BBS"));
    // The old backup must survive as well: it may not be replaced before the new list has been
    // written.
    EXPECT_FALSE(save());
    EXPECT_EQ(readList(1), original);
    EXPECT_EQ(readHostFile(uploadDir() + "/FILES.BAK"), "the old backup\r\n");
    // The directory has to go, or the next save would fail for the same reason again and never
    // reach the backup.
    std::filesystem::remove(uploadDir() + "/" + temporaryNameFor("FILES.BBS"));

    // The backup cannot be made: the list is not replaced without one.
    std::filesystem::remove(uploadDir() + "/FILES.BAK");
    std::filesystem::create_directories(uploadDir() + "/FILES.BAK");
    EXPECT_FALSE(save());
    EXPECT_EQ(readList(1), original);
    // By now the new list had its temporary file, so a failure at the backup must also clear that
    // away.
    EXPECT_FALSE(std::filesystem::exists(uploadDir() + "/" + temporaryNameFor("FILES.BBS")));
}

TEST_F(ListFileTest, SaveIntoAMissingDirectoryFails) {
    setAreas({{"Gone", 3, "C:\\LORA\\FILES\\GONE\\", "", 0, 0, false}});
    // Makes sure that the directory is really gone before the save, which must report failure and
    // not create it.
    std::filesystem::remove_all(host("C:\\LORA\\FILES\\GONE\\"));
    openListAs({{"A.ZIP", "a", 0, 0}});
    EXPECT_FALSE(save());
    EXPECT_FALSE(std::filesystem::exists(host("C:\\LORA\\FILES\\GONE\\")));
}

TEST_F(ListFileTest, ALineOf1500CharactersSurvivesASaveUnchanged) {
    std::string description;
    // Numbered words differ from place to place, so a piece that is lost, doubled or moved shows
    // in the comparison. Cut to 1487 they make a line of 1500 characters, and with the
    // continuation the description has 1487 + 1 + 9 = 1497, still within the limit.
    for (int n = 0; description.size() < 1487; ++n)
        description += "word" + std::to_string(n) + " ";
    description.resize(1487);
    const std::string line = "LONGDESC.ZIP " + description;
    ASSERT_EQ(line.size(), 1500u);
    const std::string list = "FIRST.ZIP    first\r\n" + line + "\r\n >continued\r\n";
    ASSERT_EQ(load(list), 2);
    ASSERT_TRUE(save());
    EXPECT_EQ(readList(1), list);
}

// The lines of a text, CR LF or LF ended.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line end and then runs to the end of the text. Empty lines
        // are kept as empty strings, but a line end at the very end adds none, so the line counts
        // of two texts can be compared.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A line with its runs of spaces as one space and no spaces at its ends: what
// a save may change of a line is only how many spaces stand between its words.
std::string wordsOf(const std::string& line) {
    std::string words;
    for (char c : line) {
        // Skips spaces at the start and every space after the first of a run, so at most one is
        // left at the end for the check below. A line of one space becomes empty, which lets a
        // blank line match the way it is saved.
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// Every real list loads whole, and a save changes nothing but the documented
// normalisations (spaces before column 14, blank lines, a name alone given
// the placeholder text, CR LF line ends); what it saved reads back the same.
TEST_F(ListFileTest, RealListsLoadWholeAndSaveWithOnlyTheNormalisations) {
    const std::filesystem::path realLists = std::filesystem::path(MORVANTI_REALDATA_DIR) / "files_bbs";
    ASSERT_TRUE(std::filesystem::is_directory(realLists));
    // The list lies apart from the download directory, so that saving it
    // changes no size that the reader takes from the disk.
    setAreas({{"Real", 5, "C:\\LORA\\FILES\\REAL\\", "C:\\LISTS\\REAL.BBS", 0, 0, false}});
    // Counts the lists that got through, so that an empty or incomplete directory cannot pass
    // unnoticed.
    int saved = 0;
    for (const auto& file : std::filesystem::directory_iterator(realLists)) {
        SCOPED_TRACE(file.path().filename().string());
        const std::string original = readHostFile(file.path().string());
        int count = load(original);
        EXPECT_EQ(fileTable.damage, ListDamage::None);
        if (file.path().filename() == "BFDS_FILES.BBS") {
            EXPECT_EQ(count, 6249);
        }
        const std::vector<Entry> firstRead = tableEntries(count);
        ASSERT_TRUE(save());
        const std::string normalised = readList(1);
        // The backup must hold the list byte for byte as it was before normalising. Its name comes
        // from the area number 5.
        EXPECT_EQ(readHostFile(host("C:\\LISTS\\FA5.BAK")), original);

        const std::vector<std::string> before = linesOf(original), after = linesOf(normalised);
        // Lines are compared in pairs below, so a save that split, joined or dropped one must stop
        // the test here.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t k = 0; k < before.size(); ++k) {
            // A line without any space is a name alone, and the save writes the placeholder text
            // after it. For example GAME.ZIP becomes GAME.ZIP and <No description available>; any
            // other line must keep its words.
            const bool nameAlone = !before[k].empty() && before[k].find(' ') == std::string::npos;
            const std::string expected = nameAlone ? before[k] + " " + NoDesc : wordsOf(before[k]);
            EXPECT_EQ(wordsOf(after[k]), expected) << "line " << k + 1;
        }

        count = readFileList(1, 0);
        EXPECT_TRUE(sameEntries(tableEntries(count), firstRead));
        // The first save has done all the normalising, so a second one from the list read back
        // must give the same bytes.
        ASSERT_TRUE(save());
        EXPECT_EQ(readList(1), normalised);
        ++saved;
    }
    EXPECT_EQ(saved, 7);
}

}  // namespace
