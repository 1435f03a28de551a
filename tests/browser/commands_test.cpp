// The browser's commands on the in-memory console with scripted keys: tagging,
// removing entries, deleting files, file dates, the area information and the
// archive view.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/commands.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "os/clock.h"
#include "tests/support/browserfixture.h"
#include "tests/support/smallfs.h"
#include "tests/support/unprivileged.h"
#include "tests/support/typedkeys.h"
#include "ui/frame.h"

namespace fs = std::filesystem;

namespace {

using namespace typed;

// Supplies the expected-text helpers and file layouts the tests share. The row helpers build CP437
// bytes to compare with windowRow, while the box texts in the tests are UTF-8 and compare with
// windowText. The file helpers work on area 1, whose directory is C:\LORA\FILES\UPLOAD.
class CommandsTest : public BrowserFixture {
protected:


    // Name and size have fixed widths, 12 columns to the left and 7 to the right, so the text
    // starts at index 31: 1 + 12 + 1 + 7 + 1 + 8 + 1. The default date is the one a row shows
    // while its file still has defaultTime(); tests that date a file pass the new one.
    static std::string fileRow(const char* name, int size, const std::string& text, const char* date = "17- 5-98") {
        char row[200];
        std::snprintf(row, sizeof row, " %-12s %7d %s %s", name, size, date, text.c_str());
        return padded(row);
    }
    // The mark replaces the blank in the first column. It must go through cp437 first: there it is
    // one byte, so the row keeps its length, while in UTF-8 it takes three.
    static std::string tagged(const std::string& row) { return cp437("√") + row.substr(1); }
    // The off-line mark with its blanks fills the size and date columns: 1 + 12 + 4 + 10 + 4 is
    // again 31, so the text starts where it does in fileRow.
    static std::string offLineRow(const char* name, const std::string& text) {
        char row[200];
        std::snprintf(row, sizeof row, " %-12s    *Off-Line*    %s", name, text.c_str());
        return padded(row);
    }
    // Background goes into the high four bits and foreground into the low four, as in a text-mode
    // attribute byte: background 1 with foreground 15 would give 31. It is computed at each call,
    // so it follows the settings of the moment.
    static unsigned char barAttr() {
        return static_cast<unsigned char>(settings.barColor.background << 4 | settings.barColor.foreground);
    }
    // Matches only the narrow box with the plain question. The wider box that also tells of
    // deleted files starts at column 11 and has other text at column 23, so this returns false for
    // it.
    bool saveQuestionShown() const { return windowText(23, 10, 34) == "║ Save modified FILES.BBS? [Y/n] ║"; }

    // With an empty name this gives the directory itself, which several tests use to change its
    // mode or lay it out anew.
    std::string uploadFile(const std::string& name) const { return host("C:\\LORA\\FILES\\UPLOAD\\" + name); }
    // A file that cannot be examined gives 0, so a check against defaultTime() fails for a missing
    // file instead of passing by chance.
    std::time_t modified(const std::string& hostFile) const {
        struct stat info {};
        return ::stat(hostFile.c_str(), &info) == 0 ? info.st_mtime : 0;
    }

    // Three files A.ZIP, B.ZIP, C.ZIP of 10, 20 and 30 bytes.
    void threeFiles() {
        writeList(1, crlf("A.ZIP        First\nB.ZIP        Second\nC.ZIP        Third\n"));
        addFile(1, "A.ZIP", 10);
        addFile(1, "B.ZIP", 20);
        addFile(1, "C.ZIP", 30);
    }
    // Takes a window row from 1 to 3, not a slot from 0, and depends on the sizes and texts of
    // threeFiles: row 2 is B.ZIP with 2 * 10 = 20 bytes and "Second". Change both together.
    static std::string threeFilesRow(int row) {
        static const char* names[] = {"A.ZIP", "B.ZIP", "C.ZIP"};
        static const char* texts[] = {"First", "Second", "Third"};
        return fileRow(names[row - 1], row * 10, texts[row - 1]);
    }

    // The row makeList is expected to produce for a slot counted from 0: slot 7 is F007.TXT with 8
    // bytes and the text "File 7". The size is one more than the slot, so a row shown in the wrong
    // place differs in name, size and text.
    static std::string listRow(int slot) {
        char name[20];
        std::snprintf(name, sizeof name, "F%03d.TXT", slot);
        return fileRow(name, slot + 1, "File " + std::to_string(slot));
    }
    // Checks all 21 rows of the page, with slot top on row 1, and wants blank rows past slot last.
    // With top 8 and last 28 the page is exactly full; with top 0 and last 3 rows 5 to 21 must be
    // blank. This also catches remains of removed entries.
    void expectPage(int top, int last, int cursorRow) {
        for (int row = 1; row <= 21; ++row) {
            SCOPED_TRACE("window row " + std::to_string(row));
            int slot = top + row - 1;
            EXPECT_EQ(windowRow(row), slot <= last ? listRow(slot) : padded(""));
        }
        // The window starts on screen row 3, so window row n is screen row n + 2. One column in
        // the middle is enough to find the bar.
        EXPECT_EQ(screenAttr(40, cursorRow + 2), barAttr());
    }

    // The browser's state on area 1 with its list loaded, for commands run
    // directly.
    BrowserState loadedState() {
        // Only the area record is read here. The entries live in the file table that setSlot and
        // slotRecord use, so a caller fills the slots itself.
        BrowserState state;
        state.areaPosition = 1;
        // This has to be EXPECT_TRUE: the ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_TRUE(readAreaRecord(1, state.area));
        return state;
    }

    // Opens the BBS to the unprivileged child: the list stays writable, the
    // download directory is made read-only.
    void openToOthers(const std::string& downloadDirectory) {
        // The child needs to pass through the temporary directory to reach anything below it.
        // Deleting a file needs write permission on its directory, not on the file, so mode 0555
        // is what makes a delete fail. Callers set the directory back to 0755 when they are done.
        ASSERT_EQ(::chmod(tempDir.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(host(listDosPath(1)).c_str(), 0666), 0);
        ASSERT_EQ(::chmod(downloadDirectory.c_str(), 0555), 0);
    }

    // list[0] is area 1. The flag is set on the default areas, so a change to the areas made
    // earlier in the same test is lost.
    void useCdRomArea() {
        std::vector<AreaSpec> list = defaultAreas();
        list[0].cdRom = true;
        setAreas(list);
    }

};

// ---- Tagging ----

struct TagCase {
    // The expected tags and the cursor are given as window rows counted from 1. They are the state
    // after all keys of the case, before the final Esc.
    const char* what;
    std::vector<int> keys;
    std::set<int> taggedRows;
    int cursorRow;
};

TEST_F(CommandsTest, TaggingTogglesAndMoves) {
    writeList(1, crlf("A.ZIP        First\n -- a comment --\nC.ZIP        Third\n"));
    addFile(1, "A.ZIP", 10);
    addFile(1, "C.ZIP", 30);
    const std::string rows[] = {fileRow("A.ZIP", 10, "First"), padded(" -- a comment --"), fileRow("C.ZIP", 30, "Third")};
    // The last case step by step: Down goes to the comment, Space tags it and moves to row 3,
    // Alt-T adds rows 1 and 3, and Ctrl-T takes those two away again, leaving only row 2. Tags are
    // not stored in the list, so each case starts with none.
    const TagCase cases[] = {
        {"Space on the last entry tags it and stays", {End, ' '}, {3}, 3},
        {"Space moves down as Down does", {' '}, {1}, 2},
        {"T works like Space, in either case", {'T', 't'}, {1, 2}, 3},
        {"Space again untags", {' ', Up, ' '}, {}, 2},
        {"Alt-T tags the files, not the comment", {AltT}, {1, 3}, 1},
        {"Ctrl-T leaves a tagged comment tagged", {Down, ' ', AltT, CtrlT}, {2}, 3},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetConsole();
        std::vector<int> keys = c.keys;
        keys.push_back(key::Esc);   // tagging alone leaves nothing to save: no question
        browse(keys);
        for (int row = 1; row <= 3; ++row) {
            const std::string& plain = rows[row - 1];
            EXPECT_EQ(windowRow(row), c.taggedRows.count(row) ? tagged(plain) : plain) << row;
        }
        EXPECT_EQ(screenAttr(40, c.cursorRow + 2), barAttr());
    }
}

// ---- Removing entries ----

TEST_F(CommandsTest, RemoveAsksWithTheNameInItsFieldAndOnlyYesRemoves) {
    // A name of exactly 12 characters fills the field in the question, so its full width is seen.
    // B.ZIP is there to move up to row 1 when the first entry goes.
    writeList(1, crlf("ABCDEFGH.ZIP Twelve characters\nB.ZIP        Second\n"));
    addFile(1, "ABCDEFGH.ZIP", 10);
    addFile(1, "B.ZIP", 20);
    browseUntilKeysRunOut({'R'});
    EXPECT_EQ(windowText(24, 9, 31), "╔═════════════════════════════╗");
    EXPECT_EQ(windowText(24, 10, 31), "║ Remove ABCDEFGH.ZIP ? [y/N] ║");
    EXPECT_EQ(windowText(24, 11, 31), "╚═════════════════════════════╝");

    struct Answer {
        std::vector<int> keys;
        bool removed;
    };
    // Enter takes the default, which is no, and a key that is no answer at all, such as Down, also
    // counts as no. Nothing is saved between the rounds, so each one loads the same two entries.
    for (const Answer& answer : std::vector<Answer>{{{'n'}, false},
                                                    {{key::Enter}, false},
                                                    {{key::Esc}, false},
                                                    {{Down}, false},
                                                    {{'y'}, true},
                                                    {{'Y'}, true}}) {
        SCOPED_TRACE(answer.keys[0]);
        resetConsole();
        std::vector<int> keys = {'R'};
        keys.insert(keys.end(), answer.keys.begin(), answer.keys.end());
        browseUntilKeysRunOut(keys);
        // Thirteen characters cover the tag column and the 12 columns of the name, which is enough
        // to tell which entry is on row 1.
        EXPECT_EQ(windowRow(1).substr(0, 13), answer.removed ? " B.ZIP       " : " ABCDEFGH.ZIP");
    }
    EXPECT_EQ(fs::file_size(uploadFile("ABCDEFGH.ZIP")), 10u);   // removing keeps the file
}

// The list is never left without an entry: the placeholder takes slot 0 and the cursor stays on
// it. It shows as off-line since the directory has no file of that name. The second run adds Esc,
// and the save question proves that the change was noted.
TEST_F(CommandsTest, RemovingTheOnlyEntryLeavesThePlaceholderMarkedModified) {
    writeList(1, crlf("ONLY.ZIP     The only one\n"));
    addFile(1, "ONLY.ZIP", 10);
    browseUntilKeysRunOut({'R', 'y'});
    EXPECT_EQ(windowRow(1), offLineRow("DUMMY.TXT", "<No description available>"));
    EXPECT_EQ(windowRow(2), padded(""));
    EXPECT_EQ(screenAttr(40, 3), barAttr());

    resetConsole();
    browseUntilKeysRunOut({'R', 'y', key::Esc});
    EXPECT_TRUE(saveQuestionShown());
}

TEST_F(CommandsTest, RemovingKeepsThePageFullAtTheEndOfTheList) {
    makeList(30);
    // The last entry of 30, with slots 9 to 29 shown: slots 8 to 28 afterwards.
    browseUntilKeysRunOut({End, 'R', 'y'});
    expectPage(8, 28, 21);

    // The last three tagged on that page and removed together.
    resetConsole();
    // End puts the cursor on slot 29 and two Ups on slot 27. Three Spaces tag slots 27, 28 and 29,
    // the last without moving. Slots 0 to 26 remain, so a full page of 21 starts at 26 - 20 = 6.
    browseUntilKeysRunOut({End, Up, Up, ' ', ' ', ' ', AltR, 'y'});
    expectPage(6, 26, 21);

    // A short list with the cursor on its last entry: the cursor moves up.
    resetConsole();
    // Slots 0 to 4 fit on one page. Removing slot 4 leaves slot 3 as the last, which is window row
    // 4, while the page still starts at slot 0.
    makeList(5);
    browseUntilKeysRunOut({End, 'R', 'y'});
    expectPage(0, 3, 4);
}

TEST_F(CommandsTest, RemoveTaggedAsksOnceAndMarksModifiedEvenWithNothingTagged) {
    threeFiles();
    browseUntilKeysRunOut({AltR});
    EXPECT_EQ(windowText(25, 9, 29), "╔═══════════════════════════╗");
    EXPECT_EQ(windowText(25, 10, 29), "║ Remove tagged files [y/N] ║");
    EXPECT_EQ(windowText(25, 11, 29), "╚═══════════════════════════╝");

    resetConsole();
    // A yes with no tags removes nothing, yet leaving asks whether to save. The run after this one
    // stops before Esc, so the page itself can be compared: all three rows are as before.
    browseUntilKeysRunOut({AltR, 'y', key::Esc});
    EXPECT_TRUE(saveQuestionShown());
    resetConsole();
    browseUntilKeysRunOut({AltR, 'y'});
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(windowRow(row), threeFilesRow(row));

    // Answered no: nothing changes and leaving asks nothing.
    browse({AltR, 'n', key::Esc});
}

TEST_F(CommandsTest, RemoveTaggedTakesTaggedCommentLinesAlong) {
    writeList(1, crlf("A.ZIP        First\n -- a comment --\nC.ZIP        Third\nD.ZIP        Fourth\n"));
    addFile(1, "A.ZIP", 10);
    addFile(1, "C.ZIP", 30);
    addFile(1, "D.ZIP", 40);
    // The two Spaces tag the comment and C.ZIP, and the cursor ends on D.ZIP, which stays
    // untagged. Both tagged lines go and D.ZIP moves up to row 2. The file C.ZIP stays on disk, as
    // removing changes only the list.
    browseUntilKeysRunOut({Down, ' ', ' ', AltR, 'y'});
    EXPECT_EQ(windowRow(1), fileRow("A.ZIP", 10, "First"));
    EXPECT_EQ(windowRow(2), fileRow("D.ZIP", 40, "Fourth"));
    EXPECT_EQ(windowRow(3), padded(""));
    EXPECT_TRUE(fs::exists(uploadFile("C.ZIP")));
}

// ---- Deleting files ----

TEST_F(CommandsTest, DeleteAsksThenDeletesTheFileAndTheEntry) {
    threeFiles();
    browseUntilKeysRunOut({Down, 'D'});
    EXPECT_EQ(windowText(24, 10, 31), "║ Delete B.ZIP        ? [y/N] ║");

    // Both keys must act alike. The files and the list are laid out again in every round, because
    // the round before deleted B.ZIP.
    for (int deleteKey : std::vector<int>{'D', Del}) {
        SCOPED_TRACE(deleteKey);
        threeFiles();
        resetConsole();
        // Two refusals in one run, an explicit no and then Enter for the default. Were either
        // taken as yes, B.ZIP would be gone from the disk.
        browseUntilKeysRunOut({Down, deleteKey, 'n', deleteKey, key::Enter});
        EXPECT_TRUE(fs::exists(uploadFile("B.ZIP")));
        // The final n answers the save question, so the list on disk keeps its three lines. The
        // rows checked below are those of the page as it stood on leaving.
        browse({Down, deleteKey, 'y', key::Esc, 'n'});
        EXPECT_FALSE(fs::exists(uploadFile("B.ZIP")));
        EXPECT_EQ(windowRow(1), threeFilesRow(1));
        EXPECT_EQ(windowRow(2), threeFilesRow(3));
        EXPECT_EQ(windowRow(3), padded(""));
    }
}

TEST_F(CommandsTest, DeleteTaggedDeletesTheirFilesAndEntries) {
    writeList(1, crlf("A.ZIP        First\nB.ZIP        Second\nGONE.ZIP     Not on disk\nC.ZIP        Third\n"));
    addFile(1, "A.ZIP", 10);
    addFile(1, "B.ZIP", 20);
    addFile(1, "C.ZIP", 30);
    // Space tags A.ZIP and moves to B.ZIP, Down passes over it, and two Spaces tag GONE.ZIP and
    // C.ZIP. The keys end at the question, so A.ZIP must still be on disk at this point.
    browseUntilKeysRunOut({' ', Down, ' ', ' ', AltD});
    EXPECT_EQ(windowText(25, 10, 29), "║ Delete tagged files [y/N] ║");
    EXPECT_TRUE(fs::exists(uploadFile("A.ZIP")));

    resetConsole();
    browse({' ', Down, ' ', ' ', AltD, 'y', F2, key::Esc});
    EXPECT_FALSE(fs::exists(uploadFile("A.ZIP")));
    EXPECT_TRUE(fs::exists(uploadFile("B.ZIP")));
    EXPECT_FALSE(fs::exists(uploadFile("C.ZIP")));
    // GONE.ZIP had no file to delete, but its entry goes with the others. Only the untagged B.ZIP
    // is left in the saved list.
    EXPECT_EQ(readList(1), crlf("B.ZIP        Second\n"));
}

TEST_F(CommandsTest, DeleteInAnAreaWithASeparateListKeepsTheFile) {
    std::vector<AreaSpec> list = defaultAreas();
    // The list now lies outside the download directory. In such an area D and Alt-D take away only
    // the entries.
    list[0].fileListPath = "C:\\LORA\\LISTS\\UPLOAD.LST";
    setAreas(list);
    threeFiles();
    // D removes the entry of B.ZIP and the cursor is then on C.ZIP, which Space tags for Alt-D. F2
    // saves, so the list on disk names only A.ZIP while all three files remain.
    browse({Down, 'D', 'y', ' ', AltD, 'y', F2, key::Esc});
    EXPECT_TRUE(fs::exists(uploadFile("A.ZIP")));
    EXPECT_TRUE(fs::exists(uploadFile("B.ZIP")));
    EXPECT_TRUE(fs::exists(uploadFile("C.ZIP")));
    EXPECT_EQ(readList(1), crlf("A.ZIP        First\n"));
}

// An entry may name the area's own list, its backup, a list file of another
// spelling or a temporary file of the lists: D and Alt-D never delete such
// a file, tell the sysop its name, and keep its entry.
TEST_F(CommandsTest, ListFilesAreNeverDeleted) {
    struct Case {
        const char* name;
        std::function<void(const std::string& list)> make;   // puts the named file in place
    };
    // Builds a maker that puts an ordinary file of 7 bytes under the given name and ignores the
    // list path. The pointer is captured by value and points to a string literal, so it stays
    // valid after this lambda returns.
    auto plain = [this](const char* file) { return [this, file](const std::string&) { addFile(1, file, 7); }; };
    // Some entries are spelled in another case than the file on disk, so the comparison has to
    // ignore case. The last two have names of no special form: a hard link and a symbolic link to
    // the list can be recognised only by the file they lead to.
    const std::vector<Case> cases = {
        {"FILES.BBS", [](const std::string&) {}},
        {"files.bak", plain("FILES.BAK")},
        {"Files.Fix", plain("FILES.FIX")},
        {"FILES.BBS.$$$", plain("FILES.BBS.$$$")},
        {"SAME.TXT", [this](const std::string& list) { fs::create_hard_link(list, uploadFile("SAME.TXT")); }},
        {"LINK.TXT", [this](const std::string& list) { fs::create_symlink(list, uploadFile("LINK.TXT")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAreas(defaultAreas());
        // Pads the name to 13 columns but keeps at least one blank: FILES.BBS gets 4, and
        // FILES.BBS.$$$, already 13 long, gets 1 where the difference is 0. Without that blank the
        // name and the description would run together.
        const std::string entry = std::string(c.name) + std::string(std::max<int>(1, 13 - std::strlen(c.name)), ' ') +
                                  "the list\n";
        const std::string listText = crlf(entry + "TETRIS.ZIP   ok\n");
        writeList(1, listText);
        addFile(1, "TETRIS.ZIP", 5);
        const std::string list = host(listDosPath(1));
        c.make(list);
        const std::string named = uploadFile(c.name);
        // Read after the maker ran, so that it holds the bytes the file must still have once both
        // delete commands were refused.
        const std::string namedBytes = readHostFile(named);

        resetConsole();
        browseUntilKeysRunOut({'D', 'y'});
        // The box shows a name in exactly 12 columns, so a longer one is cut: FILES.BBS.$$$
        // appears as FILES.BBS.$$.
        std::string field = std::string(c.name).substr(0, 12);
        field.resize(12, ' ');
        EXPECT_EQ(windowText(18, 10, 42), "║ The file " + field + " was not deleted: ║");
        EXPECT_EQ(windowText(18, 11, 42), "║ it belongs to the file lists.          ║");
        EXPECT_EQ(windowText(18, 12, 42), "║ Its entry stays in the list.           ║");

        resetConsole();
        // Each x closes a refusal box. Alt-T tags both entries, so Alt-D has to delete TETRIS.ZIP
        // and refuse only the other one. Leaving with n keeps the list on disk unwritten, which
        // lets it be compared byte for byte.
        browse({'D', 'y', 'x', AltT, AltD, 'y', 'x', key::Esc, 'n'});
        EXPECT_EQ(readHostFile(named), namedBytes);
        EXPECT_EQ(readList(1), listText);
        EXPECT_FALSE(fs::exists(uploadFile("TETRIS.ZIP")));
        EXPECT_EQ(windowRow(1).substr(1, std::strlen(c.name)), c.name);   // the entry stays
        EXPECT_EQ(windowRow(2), padded(""));
        // The files of one case must not be found by the next, whose list and directory are
        // expected to hold only what it makes itself. fs::remove reports false for a missing file
        // without throwing, so names that a case did not make do no harm.
        fs::remove(uploadFile("FILES.BAK"));
        for (const char* leftover : {"SAME.TXT", "LINK.TXT", "FILES.FIX", "FILES.BBS.$$$"}) fs::remove(uploadFile(leftover));
    }
}

// After D, Alt-D or a move deleted files, leaving without a save would keep
// a list that names them: the question says so, until the list is saved.
TEST_F(CommandsTest, TheSaveQuestionSaysWhenFilesWereDeleted) {
    threeFiles();
    browseUntilKeysRunOut({'D', 'y', key::Esc});
    EXPECT_EQ(windowText(11, 9, 58), "╔════════════════════════════════════════════════════════╗");
    EXPECT_EQ(windowText(11, 10, 58), "║ Save modified FILES.BBS? [Y/n]                         ║");
    EXPECT_EQ(windowText(11, 11, 58), "║ Files were already deleted; the list still names them. ║");
    EXPECT_EQ(windowText(11, 12, 58), "╚════════════════════════════════════════════════════════╝");

    // Saved, the list names only what is there: a later change asks as usual.
    threeFiles();
    resetConsole();
    // F2 writes the list after the delete, which ends the warning. R then changes only the list,
    // so leaving brings the plain question.
    browseUntilKeysRunOut({'D', 'y', F2, 'R', 'y', key::Esc});
    EXPECT_TRUE(saveQuestionShown());

    // A list that will not be saved says so on leaving.
    threeFiles();
    // The list is laid out before its write permission is taken away. With the list read-only
    // there is no question to answer on leaving, only a notice, and it still has to tell of the
    // deleted file.
    ASSERT_EQ(::chmod(host(listDosPath(1)).c_str(), 0444), 0);
    resetConsole();
    browseUntilKeysRunOut({'x', 'D', 'y', key::Esc});
    EXPECT_EQ(windowText(11, 10, 58), "║ FILES.BBS will not be saved:                           ║");
    EXPECT_EQ(windowText(11, 11, 58), "║ Files were already deleted; the list still names them. ║");
}

// A file that cannot be deleted is told, and its entry stays in the list.
TEST_F(CommandsTest, AFailedDeleteIsToldAndTheEntryStays) {
    writeList(1, crlf("A.ZIP        First\nB.ZIP        Second\nGONE.ZIP     Not on disk\n"));
    addFile(1, "A.ZIP", 10);
    addFile(1, "B.ZIP", 20);
    const std::string directory = host("C:\\LORA\\FILES\\UPLOAD\\");
    openToOthers(directory);

    std::vector<std::string> screen;
    // The screen of the unprivileged run comes back as CP437 rows counted from 0, so screen[11] is
    // window row 10 and index 18 is window column 18. The keys end while the box is open, which
    // leaves it on the captured screen; the next run closes it with x to see the page.
    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({'D', 'y'});
        browseArea(1);
    }, screen));
    EXPECT_EQ(cp437ToUtf8(screen[10].substr(18, 42)), "╔════════════════════════════════════════╗");
    EXPECT_EQ(cp437ToUtf8(screen[11].substr(18, 42)), "║ The file A.ZIP        was not deleted: ║");
    EXPECT_EQ(cp437ToUtf8(screen[12].substr(18, 42)), "║ permission denied.                     ║");
    EXPECT_EQ(cp437ToUtf8(screen[13].substr(18, 42)), "║ Its entry stays in the list.           ║");
    EXPECT_EQ(cp437ToUtf8(screen[14].substr(18, 42)), "╚════════════════════════════════════════╝");

    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({'D', 'y', 'x'});
        browseArea(1);
    }, screen));
    EXPECT_EQ(screen[2].substr(1, 78), fileRow("A.ZIP", 10, "First"));

    // Tagged: the two files stay, untagged; the off-line entry goes.
    ASSERT_TRUE(runUnprivileged([&] {
        // Alt-T tags all three entries. The deletes of A.ZIP and B.ZIP fail, which gives the count
        // of 2, while GONE.ZIP has no file and its entry simply goes. The reason shown belongs to
        // the first failure.
        backend.push({AltT, AltD, 'y'});
        browseArea(1);
    }, screen));
    EXPECT_EQ(cp437ToUtf8(screen[11].substr(18, 42)), "║     2 file(s) could not be deleted;    ║");
    EXPECT_EQ(cp437ToUtf8(screen[12].substr(18, 42)), "║ their entries stay in the list.        ║");
    EXPECT_EQ(cp437ToUtf8(screen[13].substr(18, 42)), "║ The first, A.ZIP: permission denied.   ║");
    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({AltT, AltD, 'y', 'x'});
        browseArea(1);
    }, screen));
    EXPECT_EQ(screen[2].substr(1, 78), fileRow("A.ZIP", 10, "First"));
    EXPECT_EQ(screen[3].substr(1, 78), fileRow("B.ZIP", 20, "Second"));
    EXPECT_EQ(screen[4].substr(1, 78), padded(""));

    ASSERT_EQ(::chmod(directory.c_str(), 0755), 0);
    EXPECT_TRUE(fs::exists(uploadFile("A.ZIP")));
    EXPECT_TRUE(fs::exists(uploadFile("B.ZIP")));
}

// The system's reason comes from the call that failed: a directory where
// the file stood, a read-only file system, a file this user may not write.
// D and F tell it with the file's name; the entry and the file stay.
TEST_F(CommandsTest, FailedDeletesAndDatesTellTheSystemsReason) {
    struct Case {
        const char* what;
        char command;
        std::string rows[4];   // the box's text rows, from window row 10
    };
    // Gives the three text rows without borders; boxRow adds those when they are compared. The
    // blanks after A.ZIP are its 12-column name field plus one separating blank.
    auto rowsOf = [](const char* done, const char* reason, const char* after) {
        char first[64], second[64];
        std::snprintf(first, sizeof first, "The file A.ZIP        was not %s:", done);
        std::snprintf(second, sizeof second, "%s.", reason);
        return std::vector<std::string>{first, second, after};
    };
    struct Maker {
        const char* reason;
        // Lays out A.ZIP and B.ZIP (loaded into the state), then makes the
        // failure; false when this machine cannot make it.
        std::function<bool(BrowserState&)> make;
    };
    // Held outside the loop so that the mount lasts through the checks of a round, after the maker
    // has returned.
    std::unique_ptr<SmallFileSystem> mounted;
    const std::string directory = uploadFile("");
    const std::vector<Maker> makers = {
        {"it is a directory",
         [&](BrowserState& state) {
             // The list is loaded while A.ZIP is still an ordinary file, and only then is a
             // directory put in its place. So the entry counts as on-line and the command gets as
             // far as the system call that fails.
             state = loadState("A.ZIP        First\nB.ZIP        Second\n");
             fs::remove(uploadFile("A.ZIP"));
             fs::create_directory(uploadFile("A.ZIP"));
             return true;
         }},
        {"read-only file system",
         [&](BrowserState& state) {
             // The order matters: mount first, then create the files on the mount and load them,
             // and make it read-only last. Made read-only earlier, it would not take the files;
             // filled before mounting, the directory would have its files hidden by the mount.
             mounted = std::make_unique<SmallFileSystem>(directory, 256);
             if (!mounted->mounted()) return false;
             threeFiles();
             state = loadState("");
             return mounted->makeReadOnly();
         }},
    };
    for (const Maker& maker : makers) {
        for (char command : {'D', 'F'}) {
            SCOPED_TRACE(std::string(maker.reason) + ", " + command);
            // The mount of the round before has to go before the directory is emptied, since a
            // mounted or read-only directory cannot be removed.
            mounted.reset();
            fs::remove_all(directory);
            fs::create_directories(directory);
            threeFiles();
            BrowserState state;
            if (!maker.make(state)) {
                mounted.reset();
                GTEST_SKIP() << "no small file system can be mounted here";
            }
            resetConsole();
            // The commands are called directly here, without browseArea, so the test sets the page
            // window itself. The box positions below count from it.
            setWindow(2, 3, 79, 23);
            backend.push({'x'});
            if (command == 'D') deleteOneEntry(state, true);
            else touchOneFile(state);
            // The single x was taken by the box. No y is queued, so a question would have used up
            // that key and left the box without one.
            EXPECT_TRUE(backend.finished());
            const std::vector<std::string> rows =
                command == 'D' ? rowsOf("deleted", maker.reason, "Its entry stays in the list.")
                               : rowsOf("touched", maker.reason, "Its date stays as it was.");
            for (std::size_t k = 0; k < rows.size(); ++k)
                EXPECT_EQ(windowText(18, 10 + static_cast<int>(k), 42), cp437ToUtf8(boxRow(rows[k], 38))) << k;
            EXPECT_EQ(slotRecord(0).name, "A.ZIP");
            EXPECT_TRUE(fs::exists(uploadFile("A.ZIP")));
            // A failed delete must not set this flag, or leaving would claim that files were
            // deleted when none were.
            EXPECT_FALSE(state.filesDeleted);
        }
    }
}

// Alt-F dates what it can and untags it; the files it could not date stay
// tagged, and one box gives their count and the first one's reason.
TEST_F(CommandsTest, TaggedDatesThatFailAreCountedAndStayTagged) {
    threeFiles();
    fixDateTime({2024, 2, 29, 13, 45, 31});
    BrowserState state = loadState("");
    // The entries are loaded already, so both still count as on-line although a directory now
    // stands under each name. C.ZIP stays a file and is the one that can be dated.
    for (const char* name : {"A.ZIP", "B.ZIP"}) {
        fs::remove(uploadFile(name));
        fs::create_directory(uploadFile(name));
    }
    for (int slot = 0; slot <= 2; ++slot) setTagged(slotRecord(slot), true);
    backend.push({'x'});
    touchTaggedFiles(state);
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(windowText(18, 10, 42), "║     2 file(s) could not be touched;    ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ they stay tagged.                      ║");
    EXPECT_EQ(windowText(18, 12, 42), "║ The first, A.ZIP: it is a directory.   ║");
    EXPECT_TRUE(isTagged(slotRecord(0)));
    EXPECT_TRUE(isTagged(slotRecord(1)));
    EXPECT_FALSE(isTagged(slotRecord(2)));
    // Only a change from the default date is checked, as proof that two failures before it did not
    // keep C.ZIP from being dated.
    EXPECT_NE(modified(uploadFile("C.ZIP")), defaultTime());

    // One that fails alone gets the box of one file.
    resetConsole();
    setWindow(2, 3, 79, 23);
    // With B.ZIP untagged and C.ZIP untagged by the first call, A.ZIP is the only one left to
    // fail. The count box gives way to the box that names the file.
    setTagged(slotRecord(1), false);
    backend.push({'x'});
    touchTaggedFiles(state);
    EXPECT_EQ(windowText(18, 10, 42), "║ The file A.ZIP        was not touched: ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ it is a directory.                     ║");
}

// A file this user may not write keeps its date; F says why.
TEST_F(CommandsTest, AFileThatMayNotBeWrittenIsNotDated) {
    threeFiles();
    openToOthers(uploadFile(""));
    std::vector<std::string> screen;
    // Setting a date depends on the owner and mode of the file itself, not on those of its
    // directory. No key follows F, so the box is still open on the captured screen.
    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({'F'});
        browseArea(1);
    }, screen));
    EXPECT_EQ(cp437ToUtf8(screen[11].substr(18, 42)), "║ The file A.ZIP        was not touched: ║");
    EXPECT_EQ(cp437ToUtf8(screen[12].substr(18, 42)), "║ permission denied.                     ║");
    EXPECT_EQ(cp437ToUtf8(screen[13].substr(18, 42)), "║ Its date stays as it was.              ║");
    ASSERT_EQ(::chmod(uploadFile("").c_str(), 0755), 0);
    EXPECT_EQ(modified(uploadFile("A.ZIP")), defaultTime());
}

// A file that is gone already counts as deleted: its entry goes without a box.
TEST_F(CommandsTest, AFileAlreadyGoneCountsAsDeleted) {
    // The slot claims a size of 100 but no such file was ever created, which is the state after
    // another program deleted it behind the browser's back.
    setSlot(0, "VANISHED.ZIP", 100, 0, 0, "Was here at loading");
    setSlot(1, "B.ZIP", 20, 0, 0, "Second");
    BrowserState state = loadedState();
    deleteOneEntry(state, true);
    // No key read means neither a question nor a box appeared. The backend has no keys queued
    // either.
    EXPECT_EQ(backend.keysRead, 0);
    EXPECT_EQ(lastSlot(), 0);
    EXPECT_EQ(slotRecord(0).name, "B.ZIP");
}

// ---- CD-ROM areas ----

TEST_F(CommandsTest, ACdRomAreaRefusesRemoveTaggedAndFileDatesAndSaysWhy) {
    useCdRomArea();
    threeFiles();
    fixDateTime({2024, 2, 29, 13, 45, 31});
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::vector<std::string> rows;   // of the box, from window row 9
    };
    const std::string top = "╔════════════════════════════════════════╗";
    const std::string bottom = "╚════════════════════════════════════════╝";
    const Case cases[] = {
        {"Alt-R", {' ', ' ', AltR},
         {top, "║ This area is on CD-ROM: its tagged     ║", "║ entries stay in the list.              ║", bottom}},
        {"F", {'F'},
         {top, "║ This area is on CD-ROM: the dates of   ║", "║ its files stay as they are.            ║", bottom}},
        {"Alt-F", {' ', ' ', AltF},
         {top, "║ This area is on CD-ROM: the dates of   ║", "║ its files stay as they are.            ║", bottom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetConsole();
        browseUntilKeysRunOut(c.keys);
        for (std::size_t k = 0; k < c.rows.size(); ++k) EXPECT_EQ(windowText(18, 9 + static_cast<int>(k), 42), c.rows[k]);
    }
    // Alt-R asks nothing and removes nothing; F and Alt-F date nothing and
    // Alt-F leaves the tags; nothing is left to save.
    resetConsole();
    // Two Spaces tag A.ZIP and B.ZIP and leave the cursor on C.ZIP. F is tried there and, after
    // Up, on the tagged B.ZIP, and each x closes a refusal. Esc is the last key, so a save
    // question would find no answer.
    browse({' ', ' ', AltR, 'x', 'F', 'x', Up, 'F', 'x', AltF, 'x', key::Esc});
    EXPECT_EQ(windowRow(1), tagged(threeFilesRow(1)));
    EXPECT_EQ(windowRow(2), tagged(threeFilesRow(2)));
    EXPECT_EQ(windowRow(3), threeFilesRow(3));
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) EXPECT_EQ(modified(uploadFile(name)), defaultTime()) << name;

    // Removing one entry still works there.
    resetConsole();
    browseUntilKeysRunOut({'R', 'y'});
    EXPECT_EQ(windowRow(1), threeFilesRow(2));
}

// In a CD-ROM area the entries stay, so their files stay too: Alt-D says so
// at once and deletes nothing, even where the disk would allow it.
TEST_F(CommandsTest, DeleteTaggedOnACdRomDeletesNothingAndSaysWhy) {
    useCdRomArea();
    threeFiles();
    browseUntilKeysRunOut({' ', ' ', AltD});
    EXPECT_EQ(windowText(18, 9, 42), "╔════════════════════════════════════════╗");
    EXPECT_EQ(windowText(18, 10, 42), "║ This area is on CD-ROM: its files and  ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ their entries stay.                    ║");
    EXPECT_EQ(windowText(18, 12, 42), "╚════════════════════════════════════════╝");
    resetConsole();
    browse({' ', ' ', AltD, 'x', key::Esc});   // nothing is left to save
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) EXPECT_TRUE(std::filesystem::exists(uploadFile(name))) << name;
    EXPECT_EQ(windowRow(1), tagged(threeFilesRow(1)));
    EXPECT_EQ(windowRow(2), tagged(threeFilesRow(2)));
    EXPECT_EQ(windowRow(3), threeFilesRow(3));
}

// ---- File dates ----

TEST_F(CommandsTest, FileDatesBecomeNowInFatPrecision) {
    threeFiles();
    // Replaces the list that threeFiles wrote by one with a comment and an off-line entry added.
    // The three files stay as they are.
    writeList(1, crlf("A.ZIP        First\nB.ZIP        Second\nC.ZIP        Third\n -- comment --\nGONE.ZIP     Off-line\n"));
    fixDateTime({2024, 2, 29, 13, 45, 31});
    std::tm when{};
    // tm counts years from 1900 and months from 0, so 124 and 1 mean February 2024. The fixed
    // clock stands at 31 seconds, but FAT keeps seconds in steps of two, hence 30 below. The -1
    // lets mktime find out about summer time itself.
    when.tm_year = 124;
    when.tm_mon = 1;
    when.tm_mday = 29;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 30;   // even seconds
    when.tm_isdst = -1;
    const std::time_t now = std::mktime(&when);

    // F on A.ZIP, on the comment and on the off-line entry; nothing to save.
    browse({'F', Down, Down, Down, 'F', Down, 'F', Home, key::Esc});
    EXPECT_EQ(windowRow(1), fileRow("A.ZIP", 10, "First", "29- 2-24"));
    EXPECT_EQ(windowRow(2), threeFilesRow(2));
    EXPECT_EQ(windowRow(4), padded(" -- comment --"));
    EXPECT_EQ(windowRow(5), offLineRow("GONE.ZIP", "Off-line"));
    EXPECT_EQ(modified(uploadFile("A.ZIP")), now);
    EXPECT_EQ(modified(uploadFile("B.ZIP")), defaultTime());
    EXPECT_FALSE(fs::exists(uploadFile("GONE.ZIP")));

    // Alt-F dates the tagged files and untags them.
    addFile(1, "A.ZIP", 10);
    resetConsole();
    browse({Down, ' ', ' ', AltF, key::Esc});
    EXPECT_EQ(windowRow(1), threeFilesRow(1));
    EXPECT_EQ(windowRow(2), fileRow("B.ZIP", 20, "Second", "29- 2-24"));
    EXPECT_EQ(windowRow(3), fileRow("C.ZIP", 30, "Third", "29- 2-24"));
    EXPECT_EQ(modified(uploadFile("A.ZIP")), defaultTime());
    EXPECT_EQ(modified(uploadFile("C.ZIP")), now);
}

// ---- Area information ----

TEST_F(CommandsTest, AreaInformationCountsFilesAndSizes) {
    writeList(1, crlf(" -- comment --\nA.ZIP        First\nB.ZIP        Second\nGONE.ZIP     Off-line\n"));
    addFile(1, "A.ZIP", 100);
    addFile(1, "B.ZIP", 100);
    // The cursor ends on B.ZIP, which gets the only tag. The off-line entry counts as a file but
    // adds no size, and the comment counts as neither: 3 files with 100 + 100 = 200 bytes.
    browseUntilKeysRunOut({Down, Down, ' ', '?'});
    auto border = [](const char* left, const char* right) {
        std::string line = left;
        for (int k = 0; k < 74; ++k) line += "═";
        return line + right;
    };
    const std::string blank = "║" + std::string(74, ' ') + "║";
    // Column is a window column. The box starts at column 2 and its inside at 3, so column 4 is
    // index 1, and 48 is index 45. Text replaces as many blanks as it is long, which keeps the
    // inside at 74. This counts bytes, so the text must be plain ASCII.
    auto boxRow = [](const std::string& text, int column = 4) {
        std::string inner(74, ' ');
        inner.replace(static_cast<size_t>(column - 3), text.size(), text);
        return "║" + inner + "║";
    };
    const std::vector<std::string> rows = {
        border("╔", "╗"),
        boxRow("General information for file-area 1."),
        blank,
        boxRow("Area name: 'Uploads'"),
        blank,
        boxRow("Total files in this area       : 3"),
        boxRow("Total size of the files on-line: 200"),
        blank,
        boxRow("Number of entries tagged: 1"),
        boxRow("Size of the files tagged: 100"),
        blank,
        boxRow("Press any key to continue...", 48),
        border("╚", "╝"),
    };
    for (int row = 5; row <= 17; ++row) EXPECT_EQ(windowText(2, row, 76), rows[static_cast<size_t>(row - 5)]) << row;
    // Screen column 3 and row 7 are the top left corner of the box, window column 2 and row 5.
    EXPECT_EQ(screenAttr(3, 7), static_cast<unsigned char>(settings.popupColor.background << 4 | settings.popupColor.foreground));

    // Any key returns to the page; nothing is left to save.
    resetConsole();
    browse({Down, Down, ' ', '?', Down, key::Esc});
    EXPECT_EQ(windowRow(3), tagged(fileRow("B.ZIP", 100, "Second")));
}

// `?` counts what Alt-R would remove: tagged entries, comment lines
// included, and says how many of them are comment lines.
TEST_F(CommandsTest, AreaInformationCountsTaggedCommentLines) {
    writeList(1, crlf(" -- one --\nA.ZIP        First\n -- two --\nB.ZIP        Second\n"));
    addFile(1, "A.ZIP", 100);
    addFile(1, "B.ZIP", 100);
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::string tagged;
    };
    // In the first case Alt-T tags the two files and Ctrl-T untags them, leaving only the comment
    // that Space tagged. In the second, three Spaces tag the first three lines, two of them
    // comments. The singular and plural forms are both covered, and with no comment tagged the
    // part in brackets is left out.
    const Case cases[] = {
        {"a comment line alone, after Ctrl-T", {' ', AltT, CtrlT}, "Number of entries tagged: 1 (1 of them a comment line)"},
        {"two comments and a file", {' ', ' ', ' '}, "Number of entries tagged: 3 (2 of them comment lines)"},
        {"files alone", {AltT}, "Number of entries tagged: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetConsole();
        std::vector<int> keys = c.keys;
        keys.push_back('?');
        browseUntilKeysRunOut(keys);
        std::string expected = c.tagged;
        // Padding to 72 columns also checks that nothing else follows on the row, such as brackets
        // after a count of files alone.
        expected.resize(72, ' ');
        EXPECT_EQ(windowText(4, 13, 72), expected);
    }
}

TEST_F(CommandsTest, AreaInformationSumsBeyondTwoGigabytesAndKeepsALongNameInTheBox) {
    std::vector<AreaSpec> list = defaultAreas();
    list[0].name = std::string(70, 'N');
    setAreas(list);
    // Each size is the largest a signed 32-bit number holds, and the sum 4294967294 no longer fits
    // one, so the totals need a wider type. The slots are filled directly, as files of that size
    // are not needed on disk.
    setSlot(0, "HUGE1.ISO", 2147483647, 0, TaggedFlag, "one");
    setSlot(1, "HUGE2.ISO", 2147483647, 0, TaggedFlag, "two");
    BrowserState state = loadedState();
    backend.push({'x'});
    showAreaInformation(state);
    EXPECT_EQ(windowText(4, 11, 44), "Total size of the files on-line: 4294967294 ");
    EXPECT_EQ(windowText(4, 14, 37), "Size of the files tagged: 4294967294 ");
    // The row has 72 columns for text and "Area name: '" takes 12, so 60 of the 70 letters fit and
    // the closing quote is cut off too. The next row must be blank, which shows that the rest was
    // not wrapped onto it.
    EXPECT_EQ(windowText(2, 8, 76), "║ Area name: '" + std::string(60, 'N') + " ║");
    EXPECT_EQ(windowText(2, 9, 76), "║" + std::string(74, ' ') + "║");
}

// ---- Archive view ----

class ArchiveView : public CommandsTest {
protected:
    // The base fixture is set up first, because the lines after it change settings and must not be
    // overwritten. The path follows the redirection in the command, and the shell still passes it
    // to printf as an argument.
    void SetUp() override {
        CommandsTest::SetUp();
        // The shell writes the argument it received into a log.
        std::snprintf(settings.archiveShell, sizeof settings.archiveShell, "%s", "printf '%s\\n' >>SHELL.LOG");
        for (const char* line : {"unZIP unzip", "ZIP zip", "ARJ arj", "RAR unrar", "LZH lha"})
            applyConfigurationLine(line);
    }
    // The command names the log without a path and it is read from tempDir, so this depends on the
    // shell running there. When nothing ran there is no log, and the tests expect an empty string.
    std::string shellLog() const { return readHostFile(tempDir + "/SHELL.LOG"); }
    void putArchive(const std::string& realFile, const std::string& name) {
        ASSERT_TRUE(writeHostFile(uploadFile(name), readHostFile(std::string(MORVANTI_REALDATA_DIR) + "/archives/" + realFile)));
    }
};

TEST_F(ArchiveView, RunsTheShellForArchivesByTheirSignature) {
    putArchive("adf_146.zip", "ADF_146.ZIP");
    putArchive("CHAP2.ARJ", "CHAP2.ARJ");
    putArchive("DEMO.LZH", "DEMO.LZH");   // its header holds a zero byte before "-lh"
    putArchive("rar/rar5_unicode.rar", "RAR5.RAR");
    // A quote, a semicolon, an ampersand and $( ) all mean something to a shell. The logged line
    // must equal the path exactly, which holds only if the name arrives as one quoted argument.
    putArchive("ed&d101a.zip", "ED&D'1;$(X).ZIP");
    // The letters PK stand in the text but not at its start, so only a look at the proper place of
    // the signature tells this from an archive.
    ASSERT_TRUE(writeHostFile(uploadFile("README.TXT"), "Not an archive: PK is not enough\r\n"));
    writeList(1, crlf("ADF_146.ZIP  a\nCHAP2.ARJ    b\nDEMO.LZH     c\nRAR5.RAR     d\nED&D'1;$(X).ZIP e\nREADME.TXT   f\n"));

    struct Case {
        int row;
        std::string logged;   // the path as the shell received it, or nothing
    };
    const Case cases[] = {{1, uploadFile("ADF_146.ZIP")}, {2, uploadFile("CHAP2.ARJ")}, {3, uploadFile("DEMO.LZH")},
                          {4, uploadFile("RAR5.RAR")},   {5, uploadFile("ED&D'1;$(X).ZIP")}, {6, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The command appends to the log, so without this a round would also see the paths of the
        // rounds before it.
        fs::remove(tempDir + "/SHELL.LOG");
        resetConsole();
        // The cursor starts on row 1, so row 4 needs 3 Downs.
        std::vector<int> keys(static_cast<size_t>(c.row - 1), Down);
        keys.push_back('A');
        browseUntilKeysRunOut(keys);
        EXPECT_EQ(shellLog(), c.logged.empty() ? "" : c.logged + "\n");
        // The whole screen is drawn anew, also when nothing ran.
        EXPECT_EQ(cp437ToUtf8(screenRow(1)).substr(4, 18), "Morvanticelle 0.30");
        EXPECT_EQ(screenRow(2).substr(0, 18), cp437("╔═[ 1 - Uploads ]═"));
        EXPECT_EQ(cp437ToUtf8(screenRow(25)).substr(70, 9), "F1 = Help");
        EXPECT_EQ(console.cursor, CursorShape::Hidden);
    }
}

TEST_F(ArchiveView, LooksOnlyAtTheConfiguredArchiversAfterTheFirst) {
    putArchive("adf_146.zip", "ADF_146.ZIP");
    putArchive("rar/rar2_v20.rar", "OLD.RAR");
    writeList(1, crlf("ADF_146.ZIP  a\nOLD.RAR      b\n"));
    // Kept so that every case starts from the full configuration and changes just one thing.
    const ProgramSettings configured = settings;
    struct Case {
        const char* what;
        void (*configure)();
        int row;
    };
    // The first case empties the ZIP signature while entry 0 keeps its own, and the ZIP file is
    // still not recognised. The second ends the search one entry before RAR, and the third leaves
    // the archivers intact but has no command to run.
    const Case cases[] = {
        {"entry 0 (unZIP) alone is not consulted", [] { settings.archivers[ZipArchiver].signature[0] = '\0'; }, 1},
        {"RAR lies past the last archiver", [] { settings.lastArchiverIndex = RarArchiver - 1; }, 2},
        {"no archive shell", [] { settings.archiveShell[0] = '\0'; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings = configured;
        c.configure();
        std::vector<int> keys(static_cast<size_t>(c.row - 1), Down);
        keys.push_back('A');
        browseUntilKeysRunOut(keys);
        EXPECT_EQ(shellLog(), "");
    }
    // With the RAR entry in reach, the same file runs the shell.
    settings = configured;
    // The counter-check: with nothing taken away OLD.RAR does run the shell, so the empty logs
    // above come from the changed settings and not from a file that is never recognised.
    browseUntilKeysRunOut({Down, 'A'});
    EXPECT_EQ(shellLog(), uploadFile("OLD.RAR") + "\n");
}

// ---- Names that would leave the area ----

// A FILES.BBS line may name a path. Such an entry is never deleted, dated or
// opened on disk; removing it from the list still works.
TEST_F(CommandsTest, NamesLeavingTheAreaTouchNothingOnDisk) {
    // A shell and the ZIP archiver are set up so that A could really run something. Without them
    // the empty log would prove nothing.
    std::snprintf(settings.archiveShell, sizeof settings.archiveShell, "%s", "printf '%s\\n' >>SHELL.LOG");
    applyConfigurationLine("ZIP zip");
    // Two levels up from C:\LORA\FILES\UPLOAD is C:\LORA, so "..\..\VICTIM.ZIP" names exactly this
    // file.
    const std::string victim = host("C:\\LORA\\VICTIM.ZIP");
    const std::string inSub = uploadFile("SUB") + "/X.ZIP";
    // Both files begin with the ZIP signature, so opening either with A would start the shell and
    // leave a line in the log.
    ASSERT_TRUE(writeHostFile(victim, "PK\x03\x04 victim"));
    ASSERT_TRUE(writeHostFile(inSub, "PK\x03\x04 sub"));
    ASSERT_TRUE(setHostFileTime(victim, defaultTime()));
    ASSERT_TRUE(setHostFileTime(inSub, defaultTime()));
    fixDateTime({2024, 2, 29, 13, 45, 31});
    // Contents, dates and the log together cover the three ways of touching a file here: deleting,
    // dating and viewing. It is run after each group of commands.
    auto untouched = [&] {
        EXPECT_EQ(readHostFile(victim), "PK\x03\x04 victim");
        EXPECT_EQ(readHostFile(inSub), "PK\x03\x04 sub");
        EXPECT_EQ(modified(victim), defaultTime());
        EXPECT_EQ(modified(inSub), defaultTime());
        EXPECT_EQ(readHostFile(tempDir + "/SHELL.LOG"), "");
    };

    // As the reader loads them (off-line: the names are not in the directory).
    writeList(1, crlf("..\\..\\VICTIM.ZIP evil\nSUB/X.ZIP    evil\nC:VICTIM.ZIP evil\n"));
    // F is tried on each of the three rows, then Alt-F on all of them tagged, and A on the third
    // and second row. Esc is the last key, so none of this may leave something to save.
    browse({'F', Down, 'F', Down, 'F', AltT, AltF, 'A', Up, 'A', key::Esc});
    untouched();
    browse({AltT, AltD, 'y', F2, key::Esc});
    untouched();
    // All three entries were off-line and go from the list without a file being deleted. The saved
    // list then holds only the placeholder.
    EXPECT_EQ(readList(1), crlf("DUMMY.TXT    <No description available>\n"));

    // As if the files had been found: on line, every command that reaches the
    // disk refuses them and tells it where a delete was asked for.
    for (const char* name : {"..\\..\\VICTIM.ZIP", "SUB/X.ZIP", "SUB\\X.ZIP", "..", "C:\\LORA\\VICTIM.ZIP"}) {
        SCOPED_TRACE(name);
        clearFileTable();
        // A size and a tag written straight into the slot make the entry look on-line, so the
        // commands have to refuse it because of its name alone.
        setSlot(0, name, 10, 0, TaggedFlag, "evil");
        BrowserState state = loadedState();
        backend.push({'x'});
        touchOneFile(state);
        EXPECT_EQ(windowText(18, 11, 42), "║ its name leads out of the file area.   ║");
        backend.push({'x'});
        touchTaggedFiles(state);
        EXPECT_TRUE(isTagged(slotRecord(0)));   // not dated: it stays tagged
        setSlot(0, name, 10, 0, TaggedFlag, "evil");
        // No key is queued for this one, since it refuses without a box. The two date commands and
        // the two delete commands around it each get an x to close theirs.
        viewArchiveUnderCursor(state);
        backend.push({'x'});
        deleteOneEntry(state, true);
        backend.push({'x'});
        deleteTaggedEntries(state, true);
        // Both deletes were refused, so the entry is still there under its unchanged name and is
        // the only one.
        EXPECT_EQ(lastSlot(), 0);
        EXPECT_EQ(slotRecord(0).name, name);
        untouched();
        // Removing works on the list alone and needs no file, so the odd name does not matter, and
        // the emptied list gets its placeholder.
        removeOneEntry(state, true);
        EXPECT_EQ(slotRecord(0).name, "DUMMY.TXT");
    }
}

}  // namespace
