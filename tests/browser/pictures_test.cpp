// Picture sizes from the bytes of JFIF and GIF files, the keys P and Alt-P,
// and the viewer commands of V.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/pictures.h"
#include "config/bbsconfig.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "tests/support/browserfixture.h"
#include "ui/frame.h"

namespace fs = std::filesystem;

namespace {

// Takes int because values such as 0xFF would be a narrowing error in a list of signed char.
// Appending one by one also keeps zero bytes, at which a C string would end.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out += static_cast<char>(value);
    return out;
}

// The first eleven bytes of a JFIF file: SOI, APP0 with its length, "JFIF", 0.
std::string jfifStart(int lengthHigh = 0x00, int lengthLow = 0x10) {
    // The length bytes sit at offsets 4 and 5. A test can set them to 0xFF 0xC0 to plant a false
    // marker ahead of offset 11.
    return bytes({0xFF, 0xD8, 0xFF, 0xE0, lengthHigh, lengthLow, 'J', 'F', 'I', 'F', 0});
}
// A baseline frame header: marker, length 17, precision 8, height, width.
std::string startOfFrame(int height, int width) {
    // JPEG stores the high byte first and height before width: 480 becomes 01 E0, then 640 becomes
    // 02 80.
    return bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x03});
}
// GIF is the other way round, width first and low byte first: 640 becomes 80 02, then 480 becomes
// E0 01.
std::string gif(const char* version, int width, int height) {
    return std::string(version) + bytes({width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0xF7, 0, 0});
}
std::string picture640x480Jfif() {
    // The 13 filler bytes contain no 0xFF, so the first marker pair after offset 11 is that of the
    // frame header, at offset 24.
    return jfifStart() + bytes({0x01, 0x01, 0x00, 0x00, 0x01}) + std::string(8, '\x10') + startOfFrame(480, 640) +
           bytes({0xFF, 0xD9});
}

class PictureTest : public BrowserFixture {
protected:
    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not the
    // calling test.
    void put(const std::string& name, const std::string& content) {
        ASSERT_TRUE(writeHostFile(host("C:\\LORA\\FILES\\UPLOAD\\" + name), content));
    }
    // The one-entry list PIC with the given bytes and description; the text
    // that the reader returns for it.
    std::string sizeOf(const std::string& content, const std::string& description = "Sunset") {
        // The name PIC has no extension, so the kind of picture can come only from the bytes.
        put("PIC", content);
        BrowserState state = loadState("PIC          " + description + "\n");
        return readPictureSize(state, 0);
    }
    // Columns 20 to 59 of the 80, the place of the 40-column reading box.
    static std::string boxRow(int screenRowNumber) { return screenRow(screenRowNumber).substr(20, 40); }
    // The box that tells of a size with no room: one column wider than the reading box.
    static std::string wideBoxRow(int screenRowNumber) { return screenRow(screenRowNumber).substr(20, 41); }

    void TearDown() override {
        // bbsInfo is global; without the reset, the counter characters of one test would still
        // hold in the next.
        bbsInfo = BbsSystemInfo{};
        BrowserFixture::TearDown();
    }
    // The download-counter characters of the BBS's CONFIG.DAT (0: none).
    void useCounters(char open, char close) {
        // The characters go through CONFIG.DAT and its loader instead of straight into bbsInfo, so
        // the tests cover that path as well.
        ASSERT_TRUE(writeConfigDat(tempDir + "/LORA/CONFIG.DAT", "Sysop Name", "Test BBS", 2, 280, 1, 0, open, close));
        ASSERT_TRUE(loadBbsSystemInfo());
    }
};

TEST_F(PictureTest, SizeGoesInFrontOfTheDescription) {
    struct Case {
        const char* what;
        std::string content;
        std::string text;
    };
    const std::string jfif = picture640x480Jfif();
    // 65535 is FF FF and shows that sizes are read as unsigned. In FF FF C0 the first two bytes
    // are taken as a pair, so C0 is passed over and the 9x9 behind it is not reported. With the
    // false marker at offset 4, a search from the file's start would report 65472x17920 instead of
    // 640x480. A size that ends exactly at the end of the file still counts; one cut short leaves
    // the description alone.
    const Case cases[] = {
        {"GIF89a", gif("GIF89a", 640, 480), "640x480 Sunset"},
        {"GIF87a", gif("GIF87a", 1, 65535), "1x65535 Sunset"},
        {"JFIF", jfif, "640x480 Sunset"},
        {"JFIF, the example bytes after the marker",
         jfifStart() + bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80}), "640x480 Sunset"},
        // The search goes byte by byte and does not follow segments.
        {"0xFF 0xC0 inside an earlier segment counts",
         jfifStart() + bytes({1, 2}) + startOfFrame(200, 320) + startOfFrame(480, 640), "320x200 Sunset"},
        {"in 0xFF 0xFF 0xC0 the marker is missed",
         jfifStart() + bytes({0xFF, 0xFF, 0xC0, 0, 0x11, 8, 0, 9, 0, 9}) + startOfFrame(480, 640), "640x480 Sunset"},
        {"the search begins at offset 11", jfifStart(0xFF, 0xC0) + startOfFrame(480, 640), "640x480 Sunset"},
        {"JFIF without a baseline marker (progressive)",
         jfifStart() + bytes({0xFF, 0xC2, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80}), "Sunset"},
        {"JFIF ending right after the marker", jfifStart() + bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01}), "Sunset"},
        {"JFIF ending on an 0xFF", jfifStart() + bytes({0xFF}), "Sunset"},
        {"Exif JPEG", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0}) + startOfFrame(480, 640),
         "Sunset"},
        {"PNG", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'}), "Sunset"},
        {"GIF cut before its size", "GIF89a" + bytes({0x80, 0x02, 0xE0}), "Sunset"},
        {"the first byte of a JFIF alone", bytes({0xFF}), "Sunset"},
        {"empty file", "", "Sunset"},
    };
    for (const Case& c : cases) EXPECT_EQ(sizeOf(c.content), c.text) << c.what;
    // The blank after the size is written even when no description follows.
    EXPECT_EQ(sizeOf(jfif, ""), "640x480 ");
}

TEST_F(PictureTest, BoxShowsTheNameWhileTheSizeIsRead) {
    put("LIGHTHOUSE.GIF", gif("GIF89a", 320, 200));
    put("NOTE.TXT", "text");
    BrowserState state = loadState("LIGHTHOUSE.GIF The lighthouse\nNOTE.TXT     A note\n");
    // The name is longer than the 13 columns in front of a usual description, so the text is set
    // directly and does not depend on how the line is split.
    slotDescription(0) = "The lighthouse";
    // The text file goes first: the picture's box stays on the screen and would spoil the check
    // for a blank row.
    EXPECT_EQ(readPictureSize(state, 1), "A note");
    EXPECT_EQ(boxRow(12), std::string(40, ' '));   // no box for a file that is no picture
    EXPECT_EQ(readPictureSize(state, 0), "320x200 The lighthouse");
    EXPECT_EQ(boxRow(11), cp437("╔══════════════════════════════════════╗"));
    // The box has room for 12 characters of the name, so LIGHTHOUSE.GIF loses its last two.
    EXPECT_EQ(boxRow(12), cp437("║ Reading picture size of LIGHTHOUSE.G ║"));
    EXPECT_EQ(boxRow(13), cp437("╚══════════════════════════════════════╝"));
}

TEST_F(PictureTest, NamesThatLeaveTheAreaAreNeverMeasured) {
    // A real, measurable GIF lies one directory up, so the plain descriptions below cannot be due
    // to a missing file. Both kinds of slash are tried.
    ASSERT_TRUE(writeHostFile(host("C:\\LORA\\FILES\\OUT.GIF"), gif("GIF89a", 640, 480)));
    BrowserState state = loadState("..\\OUT.GIF   a\n../OUT.GIF   b\n");
    EXPECT_EQ(readPictureSize(state, 0), "a");
    EXPECT_EQ(readPictureSize(state, 1), "b");
}

TEST_F(PictureTest, KeyPPutsTheSizeInFrontEveryTime) {
    put("DUNES.JPG", picture640x480Jfif());
    BrowserState state = loadState("DUNES.JPG    Dunes\nGONE.JPG     Off-line\n");
    runBrowserKey(state, 'P');
    EXPECT_EQ(slotDescription(0), "640x480 Dunes");
    EXPECT_NE(state.listStatus & ModifiedStatus, 0);
    // A size already in front is not recognized or replaced; a second press adds another.
    runBrowserKey(state, 'P');
    EXPECT_EQ(slotDescription(0), "640x480 640x480 Dunes");
    // The screen is not redrawn: the box stays until the page is drawn again.
    EXPECT_EQ(boxRow(12), cp437("║ Reading picture size of DUNES.JPG    ║"));

    // Cursor rows count from 1 and slots from 0: row 2 is slot 1, the file that is not on disk.
    state.cursorRow = 2;
    // The earlier presses set the modified flag; it is cleared so that the last check sees only
    // this one.
    state.listStatus = 0;
    runBrowserKey(state, 'P');
    EXPECT_EQ(slotDescription(1), "Off-line");
    EXPECT_EQ(state.listStatus, 0);
}

// The download count that LoraBBS keeps at the start of a description stays
// there: the size goes behind the counter and its blank.
TEST_F(PictureTest, SizeGoesBehindTheDownloadCounter) {
    const std::string picture = gif("GIF89a", 320, 200);
    struct Case {
        char open, close;
        const char* description;
        const char* text;
    };
    // Only the configured pair of characters makes a counter, and it must be closed. "[3]Sunset"
    // gains a blank between counter and size, while "[  3] Sunset" keeps its one blank and gets no
    // second.
    const Case cases[] = {
        {'[', ']', "[  3] Sunset", "[  3] 320x200 Sunset"},
        {'[', ']', "[3]Sunset", "[3] 320x200 Sunset"},
        {'[', ']', "[  3]", "[  3] 320x200 "},
        {'[', ']', "[  3] 320x200 Sunset", "[  3] 320x200 320x200 Sunset"},
        {'[', ']', "Sunset", "320x200 Sunset"},
        {'[', ']', "[3 never closed", "320x200 [3 never closed"},
        {'<', '>', "< 17> Sunset", "< 17> 320x200 Sunset"},
        {'<', '>', "[  3] Sunset", "320x200 [  3] Sunset"},
        {'\0', '\0', "[  3] Sunset", "320x200 [  3] Sunset"},   // no counter characters: no counter
        {'\0', '\0', "", "320x200 "},
    };
    for (const Case& c : cases) {
        // Must come before sizeOf, which places the size by the characters loaded here.
        useCounters(c.open, c.close);
        EXPECT_EQ(sizeOf(picture, c.description), c.text) << c.open << " " << c.description;
    }
}

// A description with no room for the size stays whole, and the sysop is told;
// one that the size fills exactly takes it.
TEST_F(PictureTest, SizeThatDoesNotFitLeavesTheDescriptionWhole) {
    useCounters('[', ']');
    put("SUNSET.GIF", gif("GIF89a", 320, 200));   // "320x200 ": 8 characters
    BrowserState state = loadState("SUNSET.GIF   x\n");
    struct Case {
        const char* counter;   // in front of the text
        std::size_t length;    // of the whole description
        bool fits;
    };
    // The limit is 1,535 characters, so 1,528 + 8 = 1,536 is one too many. The counter's 6
    // characters are part of the length, which is why the limit is the same with and without it.
    const Case cases[] = {
        {"", 1527, true},   // 1,527 + 8 = 1,535
        {"", 1528, false},
        {"", 1530, false},
        {"[  3] ", 1527, true},
        {"[  3] ", 1528, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.counter) + std::to_string(c.length));
        const std::string counter = c.counter;
        // Fills up to the exact length: 1,527 with the counter gives 1,516 times 'a' and "TAIL!".
        // The marked end makes a cut description visible.
        const std::string rest = std::string(c.length - counter.size() - 5, 'a') + "TAIL!";
        slotDescription(0) = counter + rest;
        state.listStatus = 0;
        // The message box waits for a key. It is queued only where the box is expected, and
        // finished() then shows that it was taken.
        if (!c.fits) backend.push({'x'});
        runBrowserKey(state, 'P');
        EXPECT_TRUE(backend.finished());
        if (c.fits) {
            EXPECT_EQ(slotDescription(0), counter + "320x200 " + rest);
            EXPECT_NE(state.listStatus & ModifiedStatus, 0);
            EXPECT_EQ(boxRow(12), cp437("║ Reading picture size of SUNSET.GIF   ║"));
        } else {
            EXPECT_EQ(slotDescription(0), counter + rest);
            // A refused size must not mark the list as modified, as nothing in it changed.
            EXPECT_EQ(state.listStatus, 0);
            EXPECT_EQ(wideBoxRow(11), cp437("╔═══════════════════════════════════════╗"));
            EXPECT_EQ(wideBoxRow(12), cp437("║ The picture size of SUNSET.GIF   does ║"));
            EXPECT_EQ(wideBoxRow(13), cp437("║ not fit into its description, which   ║"));
            EXPECT_EQ(wideBoxRow(14), cp437("║ stays as it is.                       ║"));
            EXPECT_EQ(wideBoxRow(15), cp437("╚═══════════════════════════════════════╝"));
        }
    }

    // Alt-P: a picture whose size has no room stays tagged, the others are untagged.
    put("DUNES.GIF", gif("GIF89a", 640, 480));
    state = loadState("SUNSET.GIF   x\nDUNES.GIF    Dunes\n");
    // 1,530 + 5 = 1,535 characters: exactly full, with no room for a size of any length.
    const std::string full = std::string(1530, 'a') + "TAIL!";
    slotDescription(0) = full;
    for (int slot : {0, 1}) slotRecord(slot).flags |= TaggedFlag;
    // One key for one box: only the first picture is refused, and the run must go on to the second
    // without asking again.
    backend.push({'x'});
    runBrowserKey(state, key::ext(key::AltP));
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(slotDescription(0), full);
    EXPECT_EQ(slotRecord(0).flags, TaggedFlag);
    EXPECT_EQ(slotDescription(1), "640x480 Dunes");
    EXPECT_EQ(slotRecord(1).flags, 0);
}

TEST_F(PictureTest, AltPUntagsPicturesOnlyAndLeavesOtherFilesTagged) {
    put("A.GIF", gif("GIF89a", 16, 16));
    put("B.TXT", "text");
    put("C.JPG", picture640x480Jfif());
    // Named like a picture, but an Exif file has no JFIF start, so no size is read and the tag
    // must stay.
    put("D.JPG", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0}));
    put("E.GIF", gif("GIF89a", 1, 1));
    BrowserState state = loadState("A.GIF        a\n"
                              "B.TXT        b\n"
                              "C.JPG        c\n"
                              "D.JPG        d\n"
                              "E.GIF        untagged\n"
                              " comment\n");
    // Slot 4 is left out on purpose: its GIF is measurable, and its unchanged text shows that
    // Alt-P passes over untagged files. Slot 5 is a comment line, which keeps its tag.
    for (int slot : {0, 1, 2, 3, 5}) slotRecord(slot).flags |= TaggedFlag;
    runBrowserKey(state, key::ext(key::AltP));
    const char* texts[] = {"16x16 a", "b", "640x480 c", "d", "untagged", "comment"};
    const int flags[] = {0, TaggedFlag, 0, TaggedFlag, 0, CommentLineFlag | TaggedFlag};
    // The loop runs to the last slot inclusive, so both arrays need one element for each of the
    // six lines of the list.
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        EXPECT_EQ(slotDescription(slot), texts[slot]) << slot;
        EXPECT_EQ(slotRecord(slot).flags, flags[slot]) << slot;
    }
    EXPECT_NE(state.listStatus & ModifiedStatus, 0);
}

// The viewer of the picture's kind gets the path as one argument; the
// screen is drawn anew afterwards.
TEST_F(PictureTest, KeyVRunsTheViewerOfThePicturesKind) {
    // The command is copied through "%s" because it contains a %s of its own, which snprintf would
    // otherwise take as a format. The >> collects the runs in order, and the brackets show where
    // the argument begins and ends: a path split in two would make printf repeat its format and
    // write a second pair.
    std::snprintf(settings.jpgViewer, sizeof settings.jpgViewer, "%s", "printf 'jpg[%s]\\n' >>viewed.log");
    std::snprintf(settings.gifViewer, sizeof settings.gifViewer, "%s", "printf 'gif[%s]\\n' >>viewed.log");
    // The apostrophe, the blank and $(ME) each mean something to a shell, so the name arrives
    // unchanged only if the path is quoted properly.
    put("IT'S $(ME).GIF", gif("GIF89a", 16, 16));
    put("DUNES.JPG", picture640x480Jfif());
    put("EXIF.JPG", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0}));
    // The text does begin with the letters GIF, but not with a full signature such as GIF89a, so
    // no viewer may run for it.
    put("NOTE.TXT", "GIF is not at the start");
    BrowserState state = loadState("IT'S         a\n"
                              "DUNES.JPG    b\n"
                              "EXIF.JPG     c\n"
                              "NOTE.TXT     d\n"
                              "GONE.GIF     e\n");
    slotRecord(0).name = "IT'S $(ME).GIF";   // a name FILES.BBS cannot hold, but the disk can
    slotRecord(0).size = 16;
    for (int row = 1; row <= 5; ++row) {
        state.cursorRow = row;
        // A box is put on the screen first, so that the blank row 11 afterwards proves a redraw.
        // Rows 3 and 4 are redrawn too, although no viewer runs for them.
        drawBox(20, 9, {"box"});
        runBrowserKey(state, 'V');
        if (row <= 4) {
            EXPECT_EQ(screenRow(11), cp437("║") + std::string(78, ' ') + cp437("║")) << row;
        }
    }
    // Exactly two lines in cursor order: the Exif file, the text file and the missing GONE.GIF
    // have added nothing.
    EXPECT_EQ(readHostFile(tempDir + "/viewed.log"),
              "gif[" + host("C:\\LORA\\FILES\\UPLOAD\\IT'S $(ME).GIF") + "]\n"
              "jpg[" + host("C:\\LORA\\FILES\\UPLOAD\\DUNES.JPG") + "]\n");

    settings.gifViewer[0] = '\0';   // no viewer for the kind: nothing runs
    state.cursorRow = 1;
    runBrowserKey(state, 'V');
    // The viewers only append, so an unchanged length means that nothing ran: 12 characters for
    // the two empty pairs with their newlines, plus the two paths.
    EXPECT_EQ(readHostFile(tempDir + "/viewed.log").size(),
              std::string("gif[]\njpg[]\n").size() + host("C:\\LORA\\FILES\\UPLOAD\\IT'S $(ME).GIF").size() +
                  host("C:\\LORA\\FILES\\UPLOAD\\DUNES.JPG").size());
}

}  // namespace
