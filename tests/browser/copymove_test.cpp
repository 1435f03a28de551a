// Copy and move between areas on a small BBS of three areas (the third on
// CD-ROM), with scripted keys: the selector chooses the destination, the
// boxes ask and tell, files and lists are compared by bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/commands.h"
#include "browser/copymove.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "os/paths.h"
#include "tests/support/browserfixture.h"
#include "tests/support/dates.h"
#include "tests/support/smallfs.h"
#include "tests/support/unprivileged.h"
#include "tests/support/typedkeys.h"
#include "ui/frame.h"

namespace fs = std::filesystem;

namespace {

using namespace typed;

class CopyMoveTest : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        setAreas(threeAreas());
    }

    // 1 Uploads, 2 Utilities, 3 a CD-ROM; the selector opens on area 1, so
    // Down Enter chooses Utilities, Down Down Enter the CD-ROM.
    static std::vector<AreaSpec> threeAreas() {
        std::vector<AreaSpec> list = defaultAreas();
        list.push_back({"Shareware CD", 30, "C:\\CDROM\\", "", 0, 0, true});
        return list;
    }


    std::string uploadFile(const std::string& name) const { return host("C:\\LORA\\FILES\\UPLOAD\\" + name); }
    std::string utilFile(const std::string& name) const { return host("C:\\LORA\\FILES\\UTIL\\" + name); }
    static std::time_t modified(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
    }
    static bool exists(const std::string& path) { return fs::exists(path); }
    void emptyUtil() const {
        for (const auto& entry : fs::directory_iterator(host("C:\\LORA\\FILES\\UTIL\\"))) fs::remove_all(entry.path());
    }

    // Five files in area 1, each with its own time, and an untagged sixth
    // behind a comment line.
    struct Five {
        const char* name;
        int size;
        std::string line;   // as the list holds it
    };
    const std::vector<Five> five = {
        {"ABCDEFGH.ZIP", 1200, "ABCDEFGH.ZIP Twelve characters\r\n > second line\r\n > third line\r\n"},
        {"A.Z", 3, "A.Z          Three characters\r\n"},
        {"C.ZIP", 1500, "C.ZIP        Charlie\r\n"},
        {"D.ZIP", 2049, "D.ZIP        Delta\r\n"},
        {"E.ZIP", 1, "E.ZIP        Echo\r\n"},
    };
    std::time_t timeOf(size_t k) const { return localTime(1996, 3, static_cast<int>(k) + 1, 10, 20, 30 + 2 * static_cast<int>(k)); }
    void layOutFive() {
        std::string list;
        for (size_t k = 0; k < five.size(); ++k) {
            list += five[k].line;
            addFile(1, five[k].name, five[k].size, timeOf(k));
        }
        list += crlf(" -- not moved --\nKEEP.TXT     Stays here\n");
        addFile(1, "KEEP.TXT", 10);
        writeList(1, list);
    }
    std::string fiveAppended() const {
        std::string text;
        for (const Five& file : five) text += file.line;
        return text;
    }
    // copyOrMoveEntry on a slot of area 1's loaded list, as one entry of a
    // walk into `destination` (0: the sysop chooses).
    EntryOutcome copyOrMove(int slot, char operation, int destination) {
        AreaRecord source{};
        readAreaRecord(1, source);
        CopyWalk walk{operation, 1};
        walk.destinationArea = destination;
        if (destination != 0) readAreaRecord(destination, walk.destination);
        return copyOrMoveEntry(slot, source, walk);
    }
    void expectFiveArrived() {
        for (size_t k = 0; k < five.size(); ++k) {
            SCOPED_TRACE(five[k].name);
            EXPECT_EQ(fs::file_size(utilFile(five[k].name)), static_cast<uintmax_t>(five[k].size));
            EXPECT_EQ(modified(utilFile(five[k].name)), timeOf(k));
        }
    }

};

// ---- The destination ----

TEST_F(CopyMoveTest, TheCurrentAreaIsRefusedAndNothingIsTouched) {
    layOutFive();
    const std::string list = readList(1);
    browseUntilKeysRunOut({'M', key::Enter});
    EXPECT_EQ(windowText(17, 9, 44), "╔══════════════════════════════════════════╗");
    EXPECT_EQ(windowText(17, 10, 44), "║ You can't move to the current file-area! ║");
    EXPECT_EQ(windowText(17, 11, 44), "╚══════════════════════════════════════════╝");
    resetConsole();
    browseUntilKeysRunOut({'c', key::Enter});
    EXPECT_EQ(windowText(17, 10, 44), "║ You can't copy to the current file-area! ║");

    // A tagged walk stops at once: every entry stays, tagged; nothing to save.
    resetConsole();
    browse({AltT, AltM, key::Enter, 'x', key::Esc});
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(windowRow(row).substr(0, 1), cp437("√")) << row;
    for (const Five& file : five) EXPECT_TRUE(exists(uploadFile(file.name))) << file.name;
    EXPECT_EQ(readList(1), list);
    EXPECT_FALSE(exists(utilFile("FILES.BBS")));
}

// No choice does nothing; a CD-ROM destination is refused with a box that
// says why, and nothing is copied, moved or removed.
TEST_F(CopyMoveTest, NoChoiceOrACdRomDestinationDoesNothing) {
    layOutFive();
    const std::string list = readList(1);
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* verb;   // of the box; none for Esc
    };
    const Case cases[] = {
        {"Esc in the selector", {AltT, AltM, key::Esc}, nullptr},
        {"a tagged move into a CD-ROM", {AltT, AltM, Down, Down, key::Enter}, "move"},
        {"a tagged copy into a CD-ROM", {AltT, AltC, Down, Down, key::Enter}, "copy"},
        {"one entry moved into a CD-ROM", {'M', Down, Down, key::Enter}, "move"},
        {"one entry copied into a CD-ROM", {'C', Down, Down, key::Enter}, "copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetConsole();
        browseUntilKeysRunOut(c.keys);
        if (c.verb) {
            EXPECT_EQ(windowText(18, 9, 42), "╔════════════════════════════════════════╗");
            EXPECT_EQ(windowText(18, 10, 42), "║ You can't " + std::string(c.verb) + " to a CD-ROM file-area:  ║");
            EXPECT_EQ(windowText(18, 11, 42), "║ its files and list stay as they are.   ║");
            EXPECT_EQ(windowText(18, 12, 42), "╚════════════════════════════════════════╝");
        }
        resetConsole();
        std::vector<int> keys = c.keys;
        if (c.verb) keys.push_back('x');
        keys.push_back(key::Esc);
        browse(keys);   // nothing to save
        for (int row = 1; row <= 5; ++row) EXPECT_EQ(windowRow(row).substr(0, 1), c.keys[0] == AltT ? cp437("√") : " ") << row;
        for (const Five& file : five) EXPECT_TRUE(exists(uploadFile(file.name))) << file.name;
        EXPECT_TRUE(fs::is_empty(host("C:\\CDROM\\")));
        EXPECT_EQ(readList(1), list);
    }
}

// A missing SYSFILE.DAT when the selector opens counts as no choice.
TEST_F(CopyMoveTest, AMissingAreaFileIsNoChoice) {
    layOutFive();
    readFileList(1, 0);
    fs::remove(tempDir + "/LORA/SYSFILE.DAT");
    EXPECT_EQ(copyOrMove(0, 'M', 0), EntryOutcome::WalkEnds);
    EXPECT_EQ(backend.keysRead, 0);
}

// ---- Walks over tagged entries ----

TEST_F(CopyMoveTest, ATaggedCopyOfFiveAsksOnceAndUntagsThem) {
    layOutFive();
    const std::string list = readList(1);
    browse({AltT, End, ' ', AltC, Down, key::Enter, key::Esc});   // one choice, nothing to save
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(windowRow(row).substr(0, 1), " ") << row;
    expectFiveArrived();
    EXPECT_FALSE(exists(utilFile("KEEP.TXT")));
    EXPECT_EQ(readList(2), fiveAppended());
    EXPECT_EQ(readList(1), list);
}

TEST_F(CopyMoveTest, ATaggedMoveOfFiveMovesAllFive) {
    layOutFive();
    browse({AltT, End, ' ', AltM, Down, key::Enter, F2, key::Esc});
    expectFiveArrived();
    for (const Five& file : five) EXPECT_FALSE(exists(uploadFile(file.name))) << file.name;
    EXPECT_EQ(readList(1), crlf(" -- not moved --\nKEEP.TXT     Stays here\n"));
    EXPECT_EQ(readList(2), fiveAppended());
    EXPECT_TRUE(exists(uploadFile("KEEP.TXT")));
}

TEST_F(CopyMoveTest, DecliningAReplacementInATaggedMoveKeepsThatEntryUntagged) {
    layOutFive();
    addFile(2, "C.ZIP", 7, localTime(2001, 1, 1, 0, 0, 0));
    browseUntilKeysRunOut({AltT, End, ' ', AltM, Down, key::Enter});
    EXPECT_EQ(windowText(18, 8, 42), "╔════════════════════════════════════════╗");
    EXPECT_EQ(windowText(18, 9, 42), "║ Caution! The file C.ZIP        already ║");
    EXPECT_EQ(windowText(18, 10, 42), "║ exists in the destination directory.   ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ Replace it with the new file? [Y/n]    ║");
    EXPECT_EQ(windowText(18, 12, 42), "╚════════════════════════════════════════╝");

    emptyUtil();
    addFile(2, "C.ZIP", 7, localTime(2001, 1, 1, 0, 0, 0));
    resetConsole();
    browse({AltT, End, ' ', AltM, Down, key::Enter, 'n', F2, key::Esc});
    EXPECT_EQ(windowRow(1).substr(0, 13), " C.ZIP       ");
    EXPECT_TRUE(exists(uploadFile("C.ZIP")));
    EXPECT_EQ(fs::file_size(utilFile("C.ZIP")), 7u);
    EXPECT_EQ(modified(utilFile("C.ZIP")), localTime(2001, 1, 1, 0, 0, 0));
    for (const char* gone : {"ABCDEFGH.ZIP", "A.Z", "D.ZIP", "E.ZIP"}) EXPECT_FALSE(exists(uploadFile(gone))) << gone;
    EXPECT_EQ(readList(1), crlf("C.ZIP        Charlie\n -- not moved --\nKEEP.TXT     Stays here\n"));
    EXPECT_EQ(readList(2), five[0].line + five[1].line + five[3].line + five[4].line);
}

// A move stopped partway (here by a file that went after the list was
// loaded) finishes what arrived: its file leaves the source and its entry
// the list. What the walk did not reach stays, tagged; a second walk then
// carries it, and the destination names every file once.
TEST_F(CopyMoveTest, AMoveThatStopsFinishesWhatArrived) {
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) addFile(1, name, 10);
    BrowserState state = loadState("A.ZIP        Alpha\nB.ZIP        Bravo\nC.ZIP        Charlie\n");
    tagAllFiles(state);
    fs::remove(uploadFile("B.ZIP"));
    backend.push({Down, key::Enter, 'x'});   // Utilities; the box that B.ZIP cannot be read
    moveTaggedEntries(state);
    EXPECT_FALSE(exists(uploadFile("A.ZIP")));
    EXPECT_TRUE(exists(utilFile("A.ZIP")));
    EXPECT_TRUE(exists(uploadFile("C.ZIP")));
    ASSERT_EQ(lastSlot(), 1);
    EXPECT_EQ(slotRecord(0).name, "B.ZIP");
    EXPECT_EQ(slotRecord(1).name, "C.ZIP");
    EXPECT_TRUE(isTagged(slotRecord(0)));
    EXPECT_TRUE(isTagged(slotRecord(1)));
    EXPECT_TRUE(isModified(state));
    EXPECT_TRUE(state.filesDeleted);
    EXPECT_EQ(readList(2), crlf("A.ZIP        Alpha\n"));

    // Once B.ZIP is back, a second walk carries the rest.
    addFile(1, "B.ZIP", 10);
    backend.push({Down, key::Enter});
    moveTaggedEntries(state);
    EXPECT_EQ(readList(2), crlf("A.ZIP        Alpha\nB.ZIP        Bravo\nC.ZIP        Charlie\n"));
    EXPECT_EQ(lastSlot(), 0);   // the placeholder
    EXPECT_EQ(slotRecord(0).name, "DUMMY.TXT");
    EXPECT_TRUE(backend.finished());
}

// Replacing a file that the destination's list names already: the entry
// takes the carried-over text where it stands, in any case of its name and
// with all its lines, and every other byte of that list stays as it was.
TEST_F(CopyMoveTest, AReplacedFileTakesItsEntryInPlace) {
    writeList(1, crlf("A.ZIP        New text\n > second line\n"));
    addFile(1, "A.ZIP", 10);
    addFile(2, "A.ZIP", 3);
    const std::string before = "TOP.ZIP  odd layout\r\n -- comment\r\n";
    const std::string after = "  >a comment, not a further line\rLAST.ZIP     last\n";
    writeList(2, before + "a.zip        Old text\r\n > old second\n >old third\r\n" + after);
    browse({'C', Down, key::Enter, key::Enter, key::Esc});
    EXPECT_EQ(readList(2), before + "A.ZIP        New text\r\n > second line\r\n" + after);
    EXPECT_FALSE(exists(utilFile("FILES.BAK")));
}

// The destination list's entry is found by the reader's grammar alone.
TEST(ListEdit, EntryReplacedInTheBytesOfAList) {
    struct Case {
        const char* what;
        std::string list;
        std::string expected;   // "" when the list names no such file
    };
    const std::string entry = "X.ZIP        new\n";
    const std::vector<Case> cases = {
        {"first entry", "X.ZIP old\r\nY.ZIP y\r\n", "X.ZIP        new\r\nY.ZIP y\r\n"},
        {"name in another case", "Y.ZIP y\nx.zip old\n", "Y.ZIP y\nX.ZIP        new\r\n"},
        {"with continuation lines", "X.ZIP old\r\n >two\r\n >\r\n comment\r\n", "X.ZIP        new\r\n comment\r\n"},
        {"last line without its end", "Y.ZIP y\r\nX.ZIP old", "Y.ZIP y\r\nX.ZIP        new\r\n"},
        {"before an end mark", "X.ZIP old\x1aX.ZIP not read", "X.ZIP        new\r\n\x1aX.ZIP not read"},
        {"lone CRs end lines", "Y.ZIP y\rX.ZIP old\r >two\rZ.ZIP z\r", "Y.ZIP y\rX.ZIP        new\r\nZ.ZIP z\r"},
        {"only the first of two", "X.ZIP a\nX.ZIP b\n", "X.ZIP        new\r\nX.ZIP b\n"},
        {"a comment that looks like it", " X.ZIP old\n", ""},
        {"a longer name", "X.ZIPS old\n", ""},
        {"after the end mark only", "\x1aX.ZIP old\n", ""},
    };
    for (const Case& c : cases) {
        std::string bytes = c.list;
        bool replaced = replaceEntryInListBytes(bytes, "X.ZIP", entry);
        EXPECT_EQ(replaced, !c.expected.empty()) << c.what;
        EXPECT_EQ(bytes, replaced ? c.expected : c.list) << c.what;
    }
}

// An entry whose description ends in empty lines is appended as the list
// writer writes it: without them.
TEST_F(CopyMoveTest, ACopiedEntryHasTheWritersForm) {
    writeList(1, crlf("A.ZIP        first\n >\n >\n"));
    addFile(1, "A.ZIP", 5);
    browse({'C', Down, key::Enter, F2, key::Esc});
    EXPECT_EQ(readList(2), crlf("A.ZIP        first\n"));
    EXPECT_EQ(readList(1), readList(2));
}

// An entry that names the list of either area, its backup or a temporary
// file of the lists is skipped with a box: nothing is copied over a list,
// and no list leaves its area.
TEST_F(CopyMoveTest, ListFilesAreNeitherCopiedNorMoved) {
    std::vector<AreaSpec> list = threeAreas();
    list[1].fileListPath = "C:\\LORA\\FILES\\UTIL\\UTIL.LST";
    setAreas(list);
    const std::string utilList = "OLD.ZIP      Old\r\n";
    writeHostFile(utilFile("UTIL.LST"), utilList);
    for (const char* name : {"FILES.BBS", "files.bak", "UTIL.LST", "FA7.BAK", "FILES.BBS.$$$"}) {
        SCOPED_TRACE(name);
        const std::string sourceList = crlf(std::string(name) + std::string(std::max<int>(1, 13 - std::strlen(name)), ' ') +
                                            "x\nTETRIS.ZIP   ok\n");
        writeList(1, sourceList);
        addFile(1, "TETRIS.ZIP", 4);
        if (std::string(name) != "FILES.BBS") writeHostFile(uploadFile(name), "a file of its own\r\n");
        resetConsole();
        browseUntilKeysRunOut({'M', Down, key::Enter});
        std::string field = std::string(name).substr(0, 12);
        field.resize(12, ' ');
        EXPECT_EQ(windowText(18, 9, 42), "║ The file " + field + " was not moved.   ║");
        EXPECT_EQ(windowText(18, 10, 42), "║ It belongs to the file lists; it is    ║");

        resetConsole();
        browse({'M', Down, key::Enter, 'x', AltT, AltC, Down, key::Enter, 'x', key::Esc});
        EXPECT_EQ(readList(1), sourceList);
        EXPECT_EQ(readHostFile(utilFile("UTIL.LST")), utilList + "TETRIS.ZIP   ok\r\n");
        writeHostFile(utilFile("UTIL.LST"), utilList);
        fs::remove(utilFile("TETRIS.ZIP"));
        if (std::string(name) != "FILES.BBS") fs::remove(uploadFile(name));
    }
    EXPECT_FALSE(exists(utilFile("FILES.BBS")));
    EXPECT_FALSE(exists(utilFile("FILES.BAK")));
}

// A move out of an area that keeps its files (on CD-ROM, or with a list of
// its own) copies them; file and entry stay, and the sysop is told.
TEST_F(CopyMoveTest, AMoveOutOfAnAreaThatKeepsItsFilesIsACopy) {
    for (bool cdRom : {true, false}) {
        SCOPED_TRACE(cdRom ? "CD-ROM" : "separate list");
        std::vector<AreaSpec> list = threeAreas();
        if (cdRom) list[0].cdRom = true;
        else list[0].fileListPath = "C:\\LORA\\LISTS\\UPLOAD.LST";
        setAreas(list);
        emptyUtil();
        writeList(1, crlf("A.ZIP        Alpha\nB.ZIP        Bravo\n"));
        addFile(1, "A.ZIP", 10);
        addFile(1, "B.ZIP", 20);
        resetConsole();
        browseUntilKeysRunOut({'M', Down, key::Enter});
        EXPECT_EQ(windowText(18, 10, 42), "║ The file A.ZIP        was copied;      ║");
        EXPECT_EQ(windowText(18, 11, 42), "║ they stay here with their entries, as  ║");
        EXPECT_EQ(windowText(18, 12, 42), cdRom ? "║ this area lies on CD-ROM.              ║"
                                                : "║ this area has a list of its own.       ║");
        resetConsole();
        browseUntilKeysRunOut({AltT, AltM, Down, key::Enter, key::Enter});
        EXPECT_EQ(windowText(18, 10, 42), "║     2 files were copied;               ║");
        resetConsole();
        browse({AltT, AltM, Down, key::Enter, key::Enter, key::Enter, 'x', key::Esc});   // nothing to save
        EXPECT_TRUE(exists(uploadFile("A.ZIP")));
        EXPECT_TRUE(exists(uploadFile("B.ZIP")));
        EXPECT_EQ(readList(1), crlf("A.ZIP        Alpha\nB.ZIP        Bravo\n"));
        EXPECT_EQ(readList(2), crlf("A.ZIP        Alpha\nB.ZIP        Bravo\n"));
        EXPECT_EQ(windowRow(1).substr(0, 1), " ");   // untagged
    }
}

// ---- The entry under the cursor ----

TEST_F(CopyMoveTest, TheEntryUnderTheCursor) {
    layOutFive();
    addFile(2, "C.ZIP", 7, localTime(2001, 1, 1, 0, 0, 0));
    // Declined: the file and the entry stay, nothing is written or asked.
    browse({Down, Down, 'M', Down, key::Enter, 'x', key::Esc});
    EXPECT_EQ(windowRow(3).substr(0, 13), " C.ZIP       ");
    EXPECT_TRUE(exists(uploadFile("C.ZIP")));
    EXPECT_EQ(fs::file_size(utilFile("C.ZIP")), 7u);
    EXPECT_FALSE(exists(utilFile("FILES.BBS")));

    // Replaced with Enter: the new file with its own time, the entry moved.
    browse({Down, Down, 'M', Down, key::Enter, key::Enter, F2, key::Esc});
    EXPECT_FALSE(exists(uploadFile("C.ZIP")));
    EXPECT_EQ(fs::file_size(utilFile("C.ZIP")), 1500u);
    EXPECT_EQ(modified(utilFile("C.ZIP")), timeOf(2));
    EXPECT_EQ(readList(2), five[2].line);
    EXPECT_EQ(windowRow(3).substr(0, 13), " D.ZIP       ");

    // C copies and leaves the entry, untouched and not modified.
    browse({'C', Down, key::Enter, key::Esc});
    EXPECT_TRUE(exists(uploadFile("ABCDEFGH.ZIP")));
    EXPECT_EQ(readList(2), five[2].line + five[0].line);
}

TEST_F(CopyMoveTest, AnOffLineEntryIsCarriedAsAListEntryOnly) {
    writeList(1, crlf("GONE.ZIP     Not on disk\nA.ZIP        Here\n"));
    addFile(1, "A.ZIP", 5);
    browse({'C', Down, key::Enter, key::Esc});
    EXPECT_EQ(readList(2), crlf("GONE.ZIP     Not on disk\n"));
    EXPECT_FALSE(exists(utilFile("GONE.ZIP")));

    // The destination names the file once: its entry takes the text in place.
    browse({'M', Down, key::Enter, F2, key::Esc});
    EXPECT_EQ(readList(2), crlf("GONE.ZIP     Not on disk\n"));
    EXPECT_EQ(readList(1), crlf("A.ZIP        Here\n"));
}

TEST_F(CopyMoveTest, TheProgressBoxCountsTheBytes) {
    layOutFive();
    readFileList(1, 0);
    EXPECT_EQ(copyOrMove(2, 'C', 2), EntryOutcome::Arrived);
    EXPECT_EQ(windowText(18, 8, 42), "╔════════════════════════════════════════╗");
    EXPECT_EQ(windowText(18, 9, 42), "║ File C.ZIP        is being copied.     ║");
    EXPECT_EQ(windowText(18, 10, 42), "║ Total file-size      :    1500         ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ Total bytes processed:    1500         ║");
    EXPECT_EQ(windowText(18, 12, 42), "╚════════════════════════════════════════╝");
    EXPECT_EQ(copyOrMove(3, 'M', 2), EntryOutcome::Arrived);
    EXPECT_EQ(windowText(18, 9, 42), "║ File D.ZIP        is being moved.      ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ Total bytes processed:    2049         ║");
    EXPECT_EQ(backend.keysRead, 0);
    // On one file system the file is renamed into the destination, whole.
    EXPECT_FALSE(exists(uploadFile("D.ZIP")));
    EXPECT_EQ(readHostFile(utilFile("D.ZIP")).size(), 2049u);

    // A size wider than the field runs on into its blanks, never onto the border.
    for (long long size : {4500000000LL, 9999999999999999LL, 123456789012345678LL}) {
        emptyUtil();
        slotRecord(4).size = size;
        EXPECT_EQ(copyOrMove(4, 'C', 2), EntryOutcome::Arrived);
        std::string field = std::to_string(std::min(size, 9999999999999999LL));
        field.resize(16, ' ');
        EXPECT_EQ(windowText(18, 10, 42), "║ Total file-size      : " + field + "║") << size;
    }
}

// On one file system a move is one rename: the very file arrives (its inode
// and its date), in an instant whatever its size. When the destination list
// cannot take the entry, the file is renamed back.
TEST_F(CopyMoveTest, AMoveWithinOneFileSystemRenamesTheFile) {
    layOutFive();
    struct stat before {}, after {};
    ASSERT_EQ(::stat(uploadFile("C.ZIP").c_str(), &before), 0);
    browse({Down, Down, 'M', Down, key::Enter, F2, key::Esc});
    ASSERT_EQ(::stat(utilFile("C.ZIP").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_FALSE(exists(uploadFile("C.ZIP")));
    EXPECT_EQ(readList(2), five[2].line);

    // A destination list that this user may read but not write.
    ASSERT_EQ(::chmod(tempDir.c_str(), 0755), 0);
    for (const std::string& directory : {uploadFile(""), utilFile("")}) ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(uploadFile("FILES.BBS").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(utilFile("FILES.BBS").c_str(), 0444), 0);
    ASSERT_EQ(::stat(uploadFile("D.ZIP").c_str(), &before), 0);
    std::vector<std::string> screen;
    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({Down, Down, 'M', Down, key::Enter});
        browseArea(1);
    }, screen));
    EXPECT_EQ(cp437ToUtf8(screen[10].substr(18, 42)), "║ The file D.ZIP        was not moved.   ║");
    EXPECT_EQ(cp437ToUtf8(screen[11].substr(18, 42)), "║ Its entry cannot be added to the       ║");
    EXPECT_EQ(cp437ToUtf8(screen[12].substr(18, 42)), "║ destination list:                      ║");
    EXPECT_EQ(cp437ToUtf8(screen[13].substr(18, 42)), "║ permission denied.                     ║");
    ASSERT_EQ(::stat(uploadFile("D.ZIP").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(exists(utilFile("D.ZIP")));
    EXPECT_EQ(readList(2), five[2].line);
}

// Across file systems a move copies the file (its bytes and its date) and
// deletes it when the entry is in the destination's list. /dev/shm stands
// for the other file system where it is one.
TEST_F(CopyMoveTest, AMoveAcrossFileSystemsCopiesAndDeletes) {
    char other[] = "/dev/shm/morvanti-other-XXXXXX";
    struct stat here {}, there {};
    if (::mkdtemp(other) == nullptr) GTEST_SKIP() << "no /dev/shm";
    ASSERT_EQ(::stat(tempDir.c_str(), &here), 0);
    ASSERT_EQ(::stat(other, &there), 0);
    if (here.st_dev == there.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    mapDrive('D', other);
    std::vector<AreaSpec> list = threeAreas();
    list[1].downloadPath = "D:\\UTIL\\";
    setAreas(list);
    fs::create_directories(std::string(other) + "/UTIL");
    layOutFive();
    struct stat before {}, after {};
    ASSERT_EQ(::stat(uploadFile("C.ZIP").c_str(), &before), 0);
    browse({Down, Down, 'M', Down, key::Enter, F2, key::Esc});
    const std::string arrived = std::string(other) + "/UTIL/C.ZIP";
    ASSERT_EQ(::stat(arrived.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, 1500);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_FALSE(exists(uploadFile("C.ZIP")));
    EXPECT_EQ(readHostFile(std::string(other) + "/UTIL/FILES.BBS"), five[2].line);
    fs::remove_all(other);
}

// ---- The destination list ----

TEST_F(CopyMoveTest, TheDestinationListIsTheOneTheAreaUses) {
    std::vector<AreaSpec> list = threeAreas();
    list[1].fileListPath = "C:\\LORA\\LISTS\\UTIL.LST";
    setAreas(list);
    layOutFive();
    ASSERT_TRUE(writeHostFile(host("C:\\LORA\\LISTS\\UTIL.LST"), "OLD.ZIP      No line end"));
    browse({Down, 'C', Down, key::Enter, key::Esc});
    EXPECT_EQ(readHostFile(host("C:\\LORA\\LISTS\\UTIL.LST")), "OLD.ZIP      No line end\r\n" + five[1].line);
    EXPECT_FALSE(exists(utilFile("FILES.BBS")));
    EXPECT_TRUE(exists(utilFile("A.Z")));
}

TEST_F(CopyMoveTest, AListWithoutAFinalLineEndOrWithAnEndMarkKeepsItsLastEntry) {
    layOutFive();
    for (const std::string& before : {std::string("OLD.ZIP      Old"), std::string("OLD.ZIP      Old\r\n\x1a")}) {
        emptyUtil();
        writeList(2, before);
        browse({Down, 'C', Down, key::Enter, key::Esc});
        EXPECT_EQ(readList(2), "OLD.ZIP      Old\r\n" + five[1].line);
        // The list reads back whole, with both entries.
        EXPECT_EQ(readFileList(2, 0), 2);
    }
}

// ---- Faults ----

TEST_F(CopyMoveTest, AReadOnlyDestinationIsToldAndTheMoveDeletesNothing) {
    layOutFive();
    const std::string sourceList = readList(1);
    writeList(2, crlf("OLD.ZIP      Old\n"));
    ASSERT_EQ(::chmod(tempDir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(host(listDosPath(1)).c_str(), 0666), 0);
    ASSERT_EQ(::chmod(host("C:\\LORA\\FILES\\UTIL\\").c_str(), 0555), 0);
    std::vector<std::string> screen;
    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({AltT, AltM, Down, key::Enter});
        browseArea(1);
    }, screen));
    EXPECT_EQ(cp437ToUtf8(screen[9].substr(18, 42)), "╔════════════════════════════════════════╗");
    EXPECT_EQ(cp437ToUtf8(screen[10].substr(18, 42)), "║ The file ABCDEFGH.ZIP was not moved.   ║");
    EXPECT_EQ(cp437ToUtf8(screen[11].substr(18, 42)), "║ It cannot be written into the          ║");
    EXPECT_EQ(cp437ToUtf8(screen[12].substr(18, 42)), "║ destination directory:                 ║");
    EXPECT_EQ(cp437ToUtf8(screen[13].substr(18, 42)), "║ permission denied.                     ║");
    EXPECT_EQ(cp437ToUtf8(screen[14].substr(18, 42)), "╚════════════════════════════════════════╝");

    // The walk ends there: nothing arrives, nothing is deleted or removed.
    ASSERT_TRUE(runUnprivileged([&] {
        backend.push({AltT, AltM, Down, key::Enter, 'x'});
        browseArea(1);
    }, screen));
    EXPECT_EQ(screen[2].substr(1, 13), cp437("√") + "ABCDEFGH.ZIP");
    ASSERT_EQ(::chmod(host("C:\\LORA\\FILES\\UTIL\\").c_str(), 0755), 0);
    for (const Five& file : five) {
        EXPECT_TRUE(exists(uploadFile(file.name))) << file.name;
        EXPECT_FALSE(exists(utilFile(file.name))) << file.name;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(host("C:\\LORA\\FILES\\UTIL\\"))) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"FILES.BBS"});
    EXPECT_EQ(readList(2), crlf("OLD.ZIP      Old\n"));
    EXPECT_EQ(readList(1), sourceList);
}

// Appending to a list that cannot be read whole would bury the entry where
// no reader finds it (after an end mark) or beside a line that is lost: the
// copy does not start.
TEST_F(CopyMoveTest, ADestinationListNotReadWholeGetsNothing) {
    const std::vector<std::string> damaged = {
        "OLD.ZIP      Old\r\n\x1aLOST.ZIP     after the end mark\r\n",
        std::string("OLD.ZIP      Old \0 with a zero byte\r\n", 37),
    };
    for (const std::string& list : damaged) {
        layOutFive();
        writeList(2, list);
        browseUntilKeysRunOut({' ', AltC, Down, key::Enter});
        EXPECT_EQ(windowText(18, 9, 42), "║ The file ABCDEFGH.ZIP was not copied.  ║");
        EXPECT_EQ(windowText(18, 11, 42), "║ read whole.                            ║");
        EXPECT_FALSE(exists(utilFile("ABCDEFGH.ZIP")));
        EXPECT_EQ(readList(2), list);
    }
}

TEST_F(CopyMoveTest, AListThatCannotBeWrittenKeepsTheSource) {
    layOutFive();
    fs::create_directories(utilFile("FILES.BBS"));   // no list can be read or written there
    browseUntilKeysRunOut({' ', AltM, Down, key::Enter});
    EXPECT_EQ(windowText(18, 9, 42), "║ The file ABCDEFGH.ZIP was not moved.   ║");
    EXPECT_EQ(windowText(18, 10, 42), "║ The destination list cannot be opened: ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ it is a directory.                     ║");
    // Nothing is copied, deleted or removed.
    EXPECT_FALSE(exists(utilFile("ABCDEFGH.ZIP")));
    browse({' ', AltM, Down, key::Enter, 'x', 'M', Down, key::Enter, 'x', key::Esc});
    EXPECT_TRUE(exists(uploadFile("ABCDEFGH.ZIP")));
    EXPECT_TRUE(exists(uploadFile("A.Z")));
    EXPECT_FALSE(exists(utilFile("ABCDEFGH.ZIP")));
    EXPECT_FALSE(exists(utilFile("A.Z")));
    EXPECT_EQ(windowRow(1).substr(0, 13), cp437("√") + "ABCDEFGH.ZIP");
    EXPECT_EQ(windowRow(2).substr(0, 13), " A.Z         ");
}

// Two areas on one directory: copying would put a file onto itself, and a
// move would then delete it. However the path is spelt, the entry is refused.
TEST_F(CopyMoveTest, TwoAreasSharingOneDirectoryAreRefused) {
    for (const char* spelling : {"C:\\LORA\\FILES\\UPLOAD\\", "c:/lora/files/../files/upload/", "C:\\LINKED\\"}) {
        SCOPED_TRACE(spelling);
        std::vector<AreaSpec> list = threeAreas();
        list[1].downloadPath = spelling;
        list[1].fileListPath = "C:\\LORA\\LISTS\\UTIL.LST";
        setAreas(list);
        fs::remove(tempDir + "/LINKED");
        fs::create_directory_symlink(host("C:\\LORA\\FILES\\UPLOAD\\"), tempDir + "/LINKED");
        layOutFive();
        const std::string before = readHostFile(uploadFile("C.ZIP"));
        resetConsole();
        browseUntilKeysRunOut({Down, Down, 'M', Down, key::Enter});
        EXPECT_EQ(windowText(18, 9, 42), "║ The file C.ZIP        was not moved.   ║");
        EXPECT_EQ(windowText(18, 10, 42), "║ Both areas use the same directory      ║");
        EXPECT_EQ(windowText(18, 11, 42), "║ or the same list.                      ║");
        browse({Down, Down, 'M', Down, key::Enter, 'x', AltT, AltM, Down, key::Enter, 'x', key::Esc});
        EXPECT_EQ(readHostFile(uploadFile("C.ZIP")), before);
        EXPECT_EQ(modified(uploadFile("C.ZIP")), timeOf(2));
        EXPECT_FALSE(exists(host("C:\\LORA\\LISTS\\UTIL.LST")));
        EXPECT_EQ(windowRow(3).substr(0, 6), cp437("√") + "C.ZIP");
    }

    // Another directory, but this area's own list.
    std::vector<AreaSpec> list = threeAreas();
    list[1].fileListPath = "c:\\lora\\files\\upload\\files.bbs";
    setAreas(list);
    layOutFive();
    const std::string sourceList = readList(1);
    browseUntilKeysRunOut({'C', Down, key::Enter});
    EXPECT_EQ(windowText(18, 10, 42), "║ Both areas use the same directory      ║");
    EXPECT_EQ(readList(1), sourceList);
    EXPECT_FALSE(exists(utilFile("ABCDEFGH.ZIP")));
}

TEST_F(CopyMoveTest, NamesLeavingTheAreaAreSkippedWithABox) {
    layOutFive();
    ASSERT_TRUE(writeHostFile(host("C:\\LORA\\FILES\\X.ZIP"), "outside"));
    writeList(1, crlf("..\\X.ZIP     Outside\nC.ZIP        Charlie\n"));
    browseUntilKeysRunOut({AltT, AltM, Down, key::Enter});
    EXPECT_EQ(windowText(18, 9, 42), "║ The file ..\\X.ZIP     was not moved.   ║");
    EXPECT_EQ(windowText(18, 10, 42), "║ Its name leads out of the file area;   ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ it is skipped.                         ║");

    // The walk goes on with the next entry; the skipped one stays, untagged.
    browse({AltT, AltM, Down, key::Enter, 'x', F2, key::Esc});
    EXPECT_EQ(readList(1), crlf("..\\X.ZIP     Outside\n"));
    EXPECT_EQ(readList(2), crlf("C.ZIP        Charlie\n"));
    EXPECT_EQ(readHostFile(host("C:\\LORA\\FILES\\X.ZIP")), "outside");
    EXPECT_FALSE(exists(utilFile("X.ZIP")));
    EXPECT_EQ(windowRow(1).substr(0, 1), " ");
}

// A file that went away after the list was loaded: told, and nothing arrives.
TEST_F(CopyMoveTest, AnUnreadableSourceIsTold) {
    layOutFive();
    readFileList(1, 0);
    fs::remove(uploadFile("C.ZIP"));
    backend.push({'x'});
    EXPECT_EQ(copyOrMove(2, 'M', 2), EntryOutcome::WalkEnds);
    EXPECT_EQ(windowText(18, 9, 42), "║ The file C.ZIP        was not moved.   ║");
    EXPECT_EQ(windowText(18, 10, 42), "║ It cannot be read:                     ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ no such file or directory.             ║");
    EXPECT_FALSE(exists(utilFile("C.ZIP")));
    EXPECT_FALSE(exists(utilFile("FILES.BBS")));
}


// The reason of a copy that the destination's file system refused, as the
// system gave it: no space left, or a file system mounted read-only. The
// destination directory is a small file system of its own (only where this
// test may mount one).
TEST_F(CopyMoveTest, ACopyRefusedByTheFileSystemTellsItsReason) {
    struct Case {
        const char* what;
        bool readOnly;
        const char* reason;
    };
    const Case cases[] = {
        {"a full file system", false, "║ no space left on device.               ║"},
        {"a read-only file system", true, "║ read-only file system.                 ║"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layOutFive();
        SmallFileSystem destination(utilFile(""), 64);
        if (!destination.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
        if (c.readOnly) ASSERT_TRUE(destination.makeReadOnly());
        else destination.fill();
        resetConsole();
        browseUntilKeysRunOut({'C', Down, key::Enter});
        EXPECT_EQ(windowText(18, 8, 42), "╔════════════════════════════════════════╗");
        EXPECT_EQ(windowText(18, 9, 42), "║ The file ABCDEFGH.ZIP was not copied.  ║");
        EXPECT_EQ(windowText(18, 10, 42), "║ It cannot be written into the          ║");
        EXPECT_EQ(windowText(18, 11, 42), "║ destination directory:                 ║");
        EXPECT_EQ(windowText(18, 12, 42), c.reason);
        EXPECT_EQ(windowText(18, 13, 42), "╚════════════════════════════════════════╝");
        EXPECT_FALSE(exists(utilFile("ABCDEFGH.ZIP")));
        EXPECT_FALSE(exists(utilFile("FILES.BBS")));
    }
}

// The selector that chooses the destination says what is being done, in
// the top border; the browser's own title is back in a plain border after.
TEST_F(CopyMoveTest, TheSelectorSaysWhatIsBeingDone) {
    layOutFive();
    auto border = [](const std::string& title) {
        return cp437("╔═") + title + cp437Repeated("═", 77 - static_cast<int>(title.size())) + cp437("╗");
    };
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::string title;
    };
    const Case cases[] = {
        {"C", {'C'}, "[ Copy ABCDEFGH.ZIP to: ]"},
        {"M", {Down, 'M'}, "[ Move A.Z to: ]"},
        {"Alt-C", {AltT, AltC}, "[ Copy 6 tagged files to: ]"},
        {"Alt-M", {AltT, AltM}, "[ Move 6 tagged files to: ]"},
        {"Alt-M on one", {' ', AltM}, "[ Move 1 tagged file to: ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetConsole();
        browseUntilKeysRunOut(c.keys);
        EXPECT_EQ(screenRow(2), border(c.title));
        EXPECT_EQ(windowRow(1), padded("     1 - Uploads"));   // the selector's list below it
    }
    resetConsole();
    browse({AltT, AltM, key::Esc, key::Esc});
    EXPECT_EQ(screenRow(2), border("[ 1 - Uploads ]"));

    // A long name is cut inside the border, the cut marked; control bytes
    // of the name show as glyphs.
    const std::string name = "LONG\x01" + std::string(80, 'N') + ".ZIP";
    writeList(1, crlf(name + " A long name\n"));
    resetConsole();
    browseUntilKeysRunOut({'C'});
    EXPECT_EQ(screenRow(2), border("[ Copy " + name.substr(0, 63) + cp437("»") + " to: ]"));
}

// What each tagged walk does with a tagged comment line. A walk that acts on
// files passes it by and leaves it tagged; a move, which cannot carry it,
// leaves it in the list and says so; Alt-D and Alt-R remove it.
TEST_F(CopyMoveTest, EveryTaggedWalkOnATaggedCommentLine) {
    const std::string list = crlf("A.ZIP        Alpha\n -- a comment --\nB.ZIP        Bravo\n");
    struct Case {
        const char* what;
        std::vector<int> keys;
        bool commentStays;
        std::string destinationList;
    };
    const std::string carried = crlf("A.ZIP        Alpha\nB.ZIP        Bravo\n");
    const Case cases[] = {
        {"Alt-C", {AltC, Down, key::Enter}, true, carried},
        {"Alt-M", {AltM, Down, key::Enter, 'x'}, true, carried},
        {"Alt-F", {AltF}, true, ""},
        {"Alt-I", {AltI}, true, ""},
        {"Alt-P", {AltP}, true, ""},
        {"Alt-D", {AltD, 'y'}, false, ""},
        {"Alt-R", {AltR, 'y'}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyUtil();
        writeList(1, list);
        addFile(1, "A.ZIP", 10);
        addFile(1, "B.ZIP", 20);
        resetConsole();
        std::vector<int> keys = {' ', ' ', ' '};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.push_back(F2);
        keys.push_back(key::Esc);
        browse(keys);
        const std::string saved = readList(1);
        EXPECT_EQ(saved.find(" -- a comment --") != std::string::npos, c.commentStays) << saved;
        if (c.commentStays) {
            bool shown = false;
            for (int row = 1; row <= 3; ++row)
                if (windowRow(row).substr(1, 15) == "-- a comment --") {
                    shown = true;
                    EXPECT_EQ(windowRow(row).substr(0, 1), cp437("√"));   // still tagged
                }
            EXPECT_TRUE(shown);
        }
        EXPECT_EQ(exists(utilFile("FILES.BBS")) ? readList(2) : "", c.destinationList);
    }
}

// A move never drops a tagged comment line: not after the files went, not
// when only comment lines are tagged (no area is asked for), and not out of
// an area that keeps its files.
TEST_F(CopyMoveTest, AMoveNeverDropsATaggedCommentLine) {
    const std::string list = crlf(" -- first --\nA.ZIP        Alpha\n -- second --\n");
    writeList(1, list);
    addFile(1, "A.ZIP", 10);
    browseUntilKeysRunOut({' ', ' ', ' ', AltM, Down, key::Enter});
    EXPECT_EQ(windowText(18, 9, 42), "╔════════════════════════════════════════╗");
    EXPECT_EQ(windowText(18, 10, 42), "║ 2 tagged comment lines stay in this    ║");
    EXPECT_EQ(windowText(18, 11, 42), "║ list: a move carries files with their  ║");
    EXPECT_EQ(windowText(18, 12, 42), "║ entries only.                          ║");
    EXPECT_EQ(windowText(18, 13, 42), "╚════════════════════════════════════════╝");
    emptyUtil();   // the file went there before the box
    addFile(1, "A.ZIP", 10);
    resetConsole();
    browse({' ', ' ', ' ', AltM, Down, key::Enter, 'x', F2, key::Esc});
    EXPECT_EQ(readList(1), crlf(" -- first --\n -- second --\n"));
    EXPECT_EQ(readList(2), crlf("A.ZIP        Alpha\n"));

    // Only a comment line tagged: the box at once, no selector, no change.
    writeList(1, list);
    addFile(1, "A.ZIP", 10);
    emptyUtil();
    resetConsole();
    browseUntilKeysRunOut({' ', AltM});
    EXPECT_EQ(windowText(18, 10, 42), "║ The tagged comment line stays in this  ║");
    resetConsole();
    browse({' ', AltM, 'x', key::Esc});   // nothing to save
    EXPECT_EQ(readList(1), list);
    EXPECT_FALSE(exists(utilFile("FILES.BBS")));

    // Out of an area with a list of its own the files are copied, and the
    // comment line stays as well.
    std::vector<AreaSpec> areas = threeAreas();
    areas[0].fileListPath = "C:\\LORA\\LISTS\\UPLOAD.LST";
    setAreas(areas);
    writeList(1, list);
    addFile(1, "A.ZIP", 10);
    resetConsole();
    browse({' ', ' ', AltM, Down, key::Enter, 'x', 'x', F2, key::Esc});
    EXPECT_EQ(readList(1), list);
    EXPECT_EQ(readList(2), crlf("A.ZIP        Alpha\n"));
}

}  // namespace
