// Sorting the list: the sort box, the six keys, comment lines in their slots,
// and the order among equal values.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/sort.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "tests/support/browserfixture.h"
#include "tests/support/typedkeys.h"
#include "ui/frame.h"

namespace {

using namespace typed;

// Adds nothing to BrowserFixture; it names the suite of the screen tests and is the base of
// SortKeys.
class SortTest : public BrowserFixture {
protected:

};

// ---- The sort box and the keys, on the screen ----

// S is 83, the scan code of Del: the plain key opens the sort box, never the
// delete question.
TEST_F(SortTest, TheSortBox) {
    writeList(1, crlf("A.ZIP        a\n"));
    // The keys run out while the box waits for its answer, so it is still on the screen to be
    // read.
    browseUntilKeysRunOut({'S'});
    EXPECT_EQ(windowText(25, 8, 30), "╔════════════════════════════╗");
    EXPECT_EQ(windowText(25, 9, 30), "║ F - Filename ^F ─ Filename ║");
    EXPECT_EQ(windowText(25, 10, 30), "║ D - Date     ^D ─ Date     ║");
    EXPECT_EQ(windowText(25, 11, 30), "║ S - Size     ^S ─ Size     ║");
    EXPECT_EQ(windowText(25, 12, 30), "╚════════════════════════════╝");
    EXPECT_EQ(screenAttr(27, 11),
              static_cast<unsigned char>(settings.popupColor.background << 4 | settings.popupColor.foreground));
}

// One list for every key: two comment lines, equal sizes (X, Y, M), equal
// dates (X, M), two off-line entries, two names that differ only in case, and
// a tagged entry (M).
class SortKeys : public SortTest {
protected:
    struct File {
        const char* name;
        int size;        // 0: off-line, not on disk
        int year, month, day;
        const char* date;   // as the row shows it
    };
    // The list names all seven files, but only those with a size are put on the disk, which makes
    // OFF1.ZIP and OFF2.ZIP off-line. X.ZIP and M.ZIP get the same time, so their dates tie.
    void SetUp() override {
        SortTest::SetUp();
        writeList(1, crlf(" -- head --\n"
                          "X.ZIP        desc X.ZIP\n"
                          "Y.ZIP        desc Y.ZIP\n"
                          "OFF1.ZIP     desc OFF1.ZIP\n"
                          " -- middle --\n"
                          "abc.zip      desc abc.zip\n"
                          "ABC.ZIP      desc ABC.ZIP\n"
                          "OFF2.ZIP     desc OFF2.ZIP\n"
                          "M.ZIP        desc M.ZIP\n"));
        for (const File& file : files)
            if (file.size > 0) addFile(1, file.name, file.size, localNoon(file.year, file.month, file.day));
    }
    // Turns a short name from a case table into the full row expected on the screen; "head" and
    // "middle" stand for the comment lines. Names are matched with case, so abc.zip and ABC.ZIP
    // each find their own size and date.
    std::string rowOf(const std::string& name) const {
        if (name == "head" || name == "middle") return padded(" -- " + name + " --");
        for (const File& file : files) {
            if (name != file.name) continue;
            char row[120];
            if (file.size == 0)
                std::snprintf(row, sizeof row, " %-12s    *Off-Line*    desc %s", file.name, file.name);
            else
                std::snprintf(row, sizeof row, " %-12s %7d %s desc %s", file.name, file.size, file.date, file.name);
            std::string text = padded(row);
            // M.ZIP is the entry the tests tag. The mark is a single CP437 byte that takes the
            // place of the leading space, so the row keeps its width.
            return name == "M.ZIP" ? cp437("√") + text.substr(1) : text;
        }
        // A name misspelt in a case table gives a row that cannot match, so the check fails
        // visibly.
        return "?";
    }
    const std::vector<File> files = {
        {"X.ZIP", 50, 1998, 5, 17, "17- 5-98"},   {"Y.ZIP", 50, 1998, 5, 10, "10- 5-98"},
        {"OFF1.ZIP", 0, 0, 0, 0, ""},               {"abc.zip", 10, 1999, 1, 1, " 1- 1-99"},
        {"ABC.ZIP", 70, 1997, 1, 1, " 1- 1-97"},    {"OFF2.ZIP", 0, 0, 0, 0, ""},
        {"M.ZIP", 50, 1998, 5, 17, "17- 5-98"},
    };
};

struct KeyCase {
    const char* what;
    int sortKey;
    std::vector<std::string> rows;   // names, or the comment words
};

TEST_F(SortKeys, EachKeyGivesItsOrder) {
    // For 'S' the files come as OFF2, OFF1 (no size), abc (10), M, Y, X (50 each, last listed
    // first), ABC (70). They fill rows 2 to 4 and 6 to 9, because the comments hold rows 1 and 5.
    const KeyCase cases[] = {
        {"F: equal names, the later first", 'F',
         {"head", "ABC.ZIP", "abc.zip", "M.ZIP", "middle", "OFF1.ZIP", "OFF2.ZIP", "X.ZIP", "Y.ZIP"}},
        {"f folds to F", 'f', {"head", "ABC.ZIP", "abc.zip", "M.ZIP", "middle", "OFF1.ZIP", "OFF2.ZIP", "X.ZIP", "Y.ZIP"}},
        {"Ctrl-F: equal names keep their order", CtrlF,
         {"head", "Y.ZIP", "X.ZIP", "OFF2.ZIP", "middle", "OFF1.ZIP", "M.ZIP", "abc.zip", "ABC.ZIP"}},
        {"S: off-line first, equal sizes reversed", 'S',
         {"head", "OFF2.ZIP", "OFF1.ZIP", "abc.zip", "middle", "M.ZIP", "Y.ZIP", "X.ZIP", "ABC.ZIP"}},
        {"Ctrl-S: equal sizes and off-line last in their order", CtrlS,
         {"head", "ABC.ZIP", "X.ZIP", "Y.ZIP", "middle", "M.ZIP", "abc.zip", "OFF1.ZIP", "OFF2.ZIP"}},
        {"D: off-line first, equal dates reversed", 'D',
         {"head", "OFF2.ZIP", "OFF1.ZIP", "ABC.ZIP", "middle", "Y.ZIP", "M.ZIP", "X.ZIP", "abc.zip"}},
        {"Ctrl-D: equal dates and off-line last in their order", CtrlD,
         {"head", "abc.zip", "X.ZIP", "M.ZIP", "middle", "Y.ZIP", "ABC.ZIP", "OFF1.ZIP", "OFF2.ZIP"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetConsole();
        // End puts the bar on the last entry, M.ZIP, and the space tags it, so its mark must
        // travel with it. No case saves, so each run starts again from the order in FILES.BBS.
        browseUntilKeysRunOut({End, ' ', 'S', c.sortKey});
        for (int row = 1; row <= 9; ++row) EXPECT_EQ(windowRow(row), rowOf(c.rows[static_cast<size_t>(row - 1)])) << row;
    }
}

TEST_F(SortKeys, AnyOtherKeySortsNothingButMarksTheListModified) {
    const std::vector<std::string> unchanged = {"head", "X.ZIP", "Y.ZIP", "OFF1.ZIP", "middle",
                                                "abc.zip", "ABC.ZIP", "OFF2.ZIP", "M.ZIP"};
    // Down, F1 and Esc have a meaning in the list as well; here the sort box takes them as its
    // answer, so the bar and the rows stay put.
    for (int other : std::vector<int>{'X', key::Esc, key::Enter, Down, ext(key::F1)}) {
        SCOPED_TRACE(other);
        resetConsole();
        browseUntilKeysRunOut({End, ' ', 'S', other});
        for (int row = 1; row <= 9; ++row) EXPECT_EQ(windowRow(row), rowOf(unchanged[static_cast<size_t>(row - 1)])) << row;
        resetConsole();
        // The Esc at the end leaves the browser, and the save question appears although no row
        // moved. When the other key is itself Esc, the first one closes the box and the second one
        // leaves.
        browseUntilKeysRunOut({'S', other, key::Esc});
        EXPECT_EQ(windowText(23, 10, 34), "║ Save modified FILES.BBS? [Y/n] ║");
    }
}

TEST_F(SortKeys, ASavedSortReadsBackInItsOrder) {
    // The first S opens the box and the second picks the size. Esc is the last key: a save
    // question would find the script empty, so a plain return shows that F2 left nothing to save.
    backend.push({'S', 'S', ext(key::F2), key::Esc});
    browseArea(1);
    EXPECT_EQ(readList(1), crlf(" -- head --\n"
                                "OFF2.ZIP     desc OFF2.ZIP\n"
                                "OFF1.ZIP     desc OFF1.ZIP\n"
                                "abc.zip      desc abc.zip\n"
                                " -- middle --\n"
                                "M.ZIP        desc M.ZIP\n"
                                "Y.ZIP        desc Y.ZIP\n"
                                "X.ZIP        desc X.ZIP\n"
                                "ABC.ZIP      desc ABC.ZIP\n"));
}

// ---- The file table, sorted directly ----

class SortTable : public BrowserFixture {
protected:
};

TEST_F(SortTable, TheFirstExampleKeepsCommentsDescriptionsAndTags) {
    // One byte parts the lines of a description inside the string, so a description of two lines
    // must move as one value.
    const std::string sep(1, static_cast<char>(LineSeparator));
    setSlot(0, "", 0, 0, CommentLineFlag, "first comment");
    setSlot(1, "C.ZIP", 3, 3, 0, "about C" + sep + "more about C");
    // The tag on a comment line checks that its flags stay in the slot together with its text.
    setSlot(2, "", 0, 0, CommentLineFlag | TaggedFlag, "second comment");
    setSlot(3, "A.ZIP", 1, 1, 0, "about A");
    setSlot(4, "B.ZIP", 2, 2, TaggedFlag, "about B");
    // Comments hold slots 0 and 2, so A, B and C go to the free slots 1, 3 and 4.
    sortFileTable('F');
    struct Want {
        const char* name;
        int flags;
        std::string description;
    };
    const Want want[] = {{"", CommentLineFlag, "first comment"},
                         {"A.ZIP", 0, "about A"},
                         {"", CommentLineFlag | TaggedFlag, "second comment"},
                         {"B.ZIP", TaggedFlag, "about B"},
                         {"C.ZIP", 0, "about C" + sep + "more about C"}};
    for (int slot = 0; slot <= 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(slotRecord(slot).name, want[slot].name);
        EXPECT_EQ(slotRecord(slot).flags, want[slot].flags);
        EXPECT_EQ(slotRecord(slot).description, want[slot].description);
    }
    // C.ZIP had 3 in both fields while in slot 1; finding them in slot 4 shows that size and date
    // move along with the name.
    EXPECT_EQ(slotRecord(4).size, 3);
    EXPECT_EQ(slotRecord(4).date, 3);
}

TEST_F(SortTable, CommentsAndThePlaceholderAloneStayAsTheyAre) {
    for (int sortKey : std::vector<int>{'F', 'D', 'S', CtrlF, CtrlD, CtrlS}) {
        // Each key starts from an empty table, so the result of one sort cannot hide a fault of
        // the next.
        clearFileTable();
        setSlot(0, "", 0, 0, CommentLineFlag, "one");
        // The only named entry has no other to change places with, and it must not push the
        // comments out of their slots.
        setSlot(1, "DUMMY.TXT", 0, 0, 0, "<No description available>");
        setSlot(2, "", 0, 0, CommentLineFlag, "two");
        sortFileTable(sortKey);
        EXPECT_EQ(slotRecord(0).description, "one");
        EXPECT_EQ(slotRecord(1).name, "DUMMY.TXT");
        EXPECT_EQ(slotRecord(2).description, "two");
    }
}

TEST_F(SortTable, NamesCompareWithoutRegardToCaseOnly) {
    // Letters fold as the C library's case-blind comparison folds them (to
    // lower case), so "_" sorts before letters; other bytes by their value.
    const std::vector<std::string> names = {"b.zip", "A_B.ZIP", "\x9A" "BER.ZIP", "AZB.ZIP", "a.zip", "1.ZIP"};
    for (size_t k = 0; k < names.size(); ++k) setSlot(static_cast<int>(k), names[k], 1, 1, 0, names[k]);
    sortFileTable('F');
    // "_" is 0x5F and a folded "z" is 0x7A, so A_B.ZIP comes before AZB.ZIP; folding to upper case
    // would turn them round, as "Z" is 0x5A. The byte 0x9A counts as unsigned and comes last.
    const std::vector<std::string> want = {"1.ZIP", "a.zip", "A_B.ZIP", "AZB.ZIP", "b.zip", "\x9A" "BER.ZIP"};
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(slotRecord(static_cast<int>(k)).name, want[k]) << k;
}

// The order the list had before, built the long way: every file entry in
// turn inserted into a growing list (ascending: after the last smaller value
// from the end; descending: before the first smaller value from the front).
std::vector<int> insertionOrder(int sortKey, const std::vector<FileRecord>& records) {
    // Gives a negative, zero or positive number, as strcasecmp does. Dates and sizes are compared
    // and not subtracted, so no difference can overflow.
    auto compare = [sortKey](const FileRecord& a, const FileRecord& b) {
        switch (sortKey) {
        case 'F': case CtrlF: return ::strcasecmp(a.name.c_str(), b.name.c_str());
        case 'D': case CtrlD: return a.date < b.date ? -1 : a.date > b.date;
        default: return a.size < b.size ? -1 : a.size > b.size;
        }
    };
    // The plain letters sort upwards and the Ctrl keys downwards.
    const bool ascending = sortKey == 'F' || sortKey == 'D' || sortKey == 'S';
    std::vector<int> list;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        // An empty name marks a comment line, so the list returned holds the indices of file
        // entries only and can be shorter than the table.
        if (records[static_cast<size_t>(i)].name.empty()) continue;
        const FileRecord& item = records[static_cast<size_t>(i)];
        size_t j;
        if (ascending) {
            // Equal values are stepped over as well, so a new entry goes in front of its equals
            // and ties end up reversed. Sizes 3, 1, 3 at indices 0, 1, 2 give the list 1, 2, 0.
            j = list.size();
            while (j > 0 && compare(records[static_cast<size_t>(list[j - 1])], item) >= 0) --j;
        } else {
            // Here too the step passes equal values, but from the front, so a new entry goes
            // behind its equals and ties keep their order: sizes 3, 1, 3 give 0, 2, 1.
            j = 0;
            while (j < list.size() && compare(records[static_cast<size_t>(list[j])], item) >= 0) ++j;
        }
        list.insert(list.begin() + static_cast<long>(j), i);
    }
    return list;
}

TEST_F(SortTable, EveryKeyGivesTheInsertionOrderOnListsFullOfEqualValues) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failure can
    // be repeated.
    std::mt19937 random(20240229);
    const char* names[] = {"a.zip", "A.ZIP", "B.ZIP", "b.Zip", "GAME.ZIP", "game.zip", "Z.ARJ", "_X.ZIP", "Ä.ZIP"};
    for (int sortKey : std::vector<int>{'F', 'D', 'S', CtrlF, CtrlD, CtrlS}) {
        SCOPED_TRACE(sortKey);
        clearFileTable();
        for (int slot = 0; slot < 600; ++slot) {
            bool comment = random() % 9 == 0;
            // Five round sizes over 600 slots make many ties. About one in forty is 7 less, such
            // as 93, or -7 where the size was 0, which brings negative values into the sort.
            int size = static_cast<int>(random() % 5) * 100 - (random() % 40 == 0 ? 7 : 0);
            // The slot number in the description is unique, so entries with equal names, sizes and
            // dates can still be told apart after the sort.
            setSlot(slot, comment ? "" : names[random() % 9], size, size == 0 ? 0 : static_cast<int>(random() % 4),
                    (comment ? CommentLineFlag : 0) | (random() % 3 == 0 ? TaggedFlag : 0), "slot " + std::to_string(slot));
        }
        // The copy must be taken before the sort, which changes the table in place; the expected
        // order is worked out from it.
        const std::vector<FileRecord> before = fileTable.entries;
        std::vector<int> order = insertionOrder(sortKey, before);
        sortFileTable(sortKey);
        size_t next = 0;
        for (int slot = 0; slot <= lastSlot(); ++slot) {
            const FileRecord& now = slotRecord(slot);
            // A slot that held a comment must hold the same one still. Any other slot takes the
            // next index from the order, and only that branch advances `next`, so the comments use
            // up none of it.
            const FileRecord& want = before[static_cast<size_t>(before[static_cast<size_t>(slot)].name.empty()
                                                                     ? slot
                                                                     : order[next++])];
            ASSERT_EQ(now.description, want.description) << "slot " << slot;
            ASSERT_EQ(now.name, want.name);
            ASSERT_EQ(now.size, want.size);
            ASSERT_EQ(now.date, want.date);
            ASSERT_EQ(now.flags, want.flags);
        }
    }
}

// The sort works out a number from each name's first eight bytes and
// compares whole names only where those are equal: names that share them
// and differ later (in case too), names that begin others, and CP437
// letters (which do not fold) still come in the insertion order.
TEST_F(SortTable, NamesAlikeInTheirFirstEightBytesSortAsWholeNames) {
    std::mt19937 random(19960521);
    // FILENAM ends inside the eight bytes, FILENAME fills them exactly, and FILENAME.ZI goes on
    // beyond them. Z and z are equal once folded, while 0x8E and 0x84 stay apart.
    const char* names[] = {"FILENAME.ZIP", "filename.zip", "FILENAME",   "FILENAM",      "filenamea.zip",
                           "FILENAMEB.ZIP", "FILENAME_.ZIP", "FILENAME.ZI", "FileNamE.Zip",  "\x8E" "BER.ZIP",
                           "\x84" "ber.zip", "\x8E" "BERLANGER.ZIP", "ABCDEFGHIJ", "abcdefgh", "ABCDEFGH.",
                           "Z",            "z",             "~TILDE.TXT", "\xFF" "END.ZIP"};
    for (int sortKey : std::vector<int>{'F', CtrlF}) {
        SCOPED_TRACE(sortKey);
        clearFileTable();
        for (int slot = 0; slot < 400; ++slot) {
            bool comment = random() % 11 == 0;
            // Size and date are 1 throughout, so only the name can decide the order.
            setSlot(slot, comment ? "" : names[random() % std::size(names)], 1, 1, comment ? CommentLineFlag : 0,
                    "slot " + std::to_string(slot));
        }
        const std::vector<FileRecord> before = fileTable.entries;
        std::vector<int> order = insertionOrder(sortKey, before);
        sortFileTable(sortKey);
        size_t next = 0;
        for (int slot = 0; slot <= lastSlot(); ++slot) {
            const FileRecord& want = before[static_cast<size_t>(before[static_cast<size_t>(slot)].name.empty()
                                                                     ? slot
                                                                     : order[next++])];
            // The description names the slot an entry came from, so comparing it alone settles
            // which entry arrived here.
            ASSERT_EQ(slotRecord(slot).description, want.description) << "slot " << slot;
        }
    }
}

// 100,000 entries sort in n log n steps; the result is checked pair by pair.
TEST_F(SortTable, AHundredThousandEntries) {
    const int count = 100000;
    // The table gets its full size at once, so the loop only fills slots that already exist.
    fileTable.entries.resize(count);
    // The remainder by 1009 gives each size 99 or 100 times, spread over the whole table, so long
    // runs of equal values have to be put together.
    for (int slot = 0; slot < count; ++slot)
        setSlot(slot, "F" + std::to_string(slot % 977) + ".ZIP", slot % 1009, 0, 0, std::to_string(slot));
    sortFileTable('S');
    for (int slot = 1; slot < count; ++slot) {
        const FileRecord& a = slotRecord(slot - 1);
        const FileRecord& b = slotRecord(slot);
        ASSERT_LE(a.size, b.size) << slot;
        // Ascending order reverses ties, so among equal sizes the old slot numbers must fall: size
        // 0 begins with slot 99891 and ends with slot 0. The strict comparison also fails if an
        // entry turns up twice in a row.
        if (a.size == b.size) {
            ASSERT_GT(std::stoi(a.description), std::stoi(b.description)) << slot;
        }
    }
}

}  // namespace
