// Saving a list that the BBS changed on disk while it was open: the list as
// read, the sysop's table and the list on disk merged entry by entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/listmerge.h"
#include "config/bbsconfig.h"
#include "os/files.h"
#include "tests/support/bbsfixture.h"

namespace {

void collectEntry(FileRecord& record, void* entries) { static_cast<std::vector<FileRecord>*>(entries)->push_back(record); }

class ListMergeTest : public BbsFixture {
protected:
    // Download counters between "[" and "]", as the fixture's CONFIG.DAT has them.
    void SetUp() override {
        BbsFixture::SetUp();
        ASSERT_TRUE(loadBbsSystemInfo());
    }
    // The sysop opens area 1 on `base` (the list is read as the browser reads
    // it) and makes the table the entries of `sysop`, a list in the same
    // layout; then the BBS leaves `disk` as the list.
    void openEditAndLetTheBbsWrite(const std::string& base, const std::string& sysop, const std::string& disk) {
        writeList(1, crlf(base));
        readFileList(1, 0);
        settleListAsRead();
        ASSERT_TRUE(writeHostFile(tempDir + "/sysop.bbs", crlf(sysop)));
        std::vector<FileRecord> table;
        streamListFileAside("C:\\sysop.bbs", collectEntry, &table);
        for (FileRecord& record : table) {
            if (record.name != "*") continue;
            setTagged(record, true);
            record.name = "TAGGED.ZIP";
        }
        fileTable.entries = table;
        writeList(1, crlf(disk));
    }
    ListSave save() { return saveFileList("C:\\LORA\\FILES\\UPLOAD\\", "", 1); }
};

struct MergeCase {
    const char* what;
    std::string base, sysop, disk;
    std::string saved;
    int added, countsKept, takenFromDisk, removed;
    std::vector<std::string> bothChanged;
};

TEST_F(ListMergeTest, EachSideKeepsWhatOnlyItChanged) {
    const std::vector<MergeCase> cases = {
        {"a counter raised on disk while the sysop edited that entry's text",
         "A.ZIP        [ 3] Alpha\nB.ZIP        [ 1] Beta\n",
         "A.ZIP        [ 3] Alpha, edited\nB.ZIP        [ 1] Beta\n",
         "A.ZIP        [ 4] Alpha\nB.ZIP        [ 1] Beta\n",
         "A.ZIP        [ 4] Alpha, edited\nB.ZIP        [ 1] Beta\n", 0, 1, 0, 0, {}},
        {"an upload appended on disk while the sysop sorted",
         "B.ZIP        [ 0] Beta\nA.ZIP        [ 0] Alpha\n",
         "A.ZIP        [ 0] Alpha\nB.ZIP        [ 0] Beta\n",
         "B.ZIP        [ 0] Beta\nA.ZIP        [ 0] Alpha\nNEW.ZIP      [ 0] Uploaded\n",
         "A.ZIP        [ 0] Alpha\nB.ZIP        [ 0] Beta\nNEW.ZIP      [ 0] Uploaded\n", 1, 0, 0, 0, {}},
        {"an entry removed by the sysop whose counter the disk raised stays gone",
         "A.ZIP        [ 1] Alpha\nB.ZIP        [ 1] Beta\n",
         "B.ZIP        [ 1] Beta\n",
         "A.ZIP        [ 9] Alpha\nB.ZIP        [ 1] Beta\n",
         "B.ZIP        [ 1] Beta\n", 0, 0, 0, 0, {}},
        {"both edited one entry: the sysop's text, the disk's higher count",
         "A.ZIP        [ 2] Alpha\n",
         "A.ZIP        [ 2] Alpha by the sysop\n",
         "A.ZIP        [ 5] Alpha from elsewhere\n",
         "A.ZIP        [ 5] Alpha by the sysop\n", 0, 1, 0, 0, {"A.ZIP"}},
        {"comment lines added on both sides",
         " Header\nA.ZIP        Alpha\n",
         " Header\n The sysop's note\nA.ZIP        Alpha\n",
         " Header\nA.ZIP        Alpha\n The BBS's note\n",
         " Header\n The sysop's note\nA.ZIP        Alpha\n The BBS's note\n", 1, 0, 0, 0, {}},
        {"only the disk changed a description: the disk's text",
         "A.ZIP        [ 1] Alpha\nB.ZIP        Beta\n",
         "A.ZIP        [ 1] Alpha\nB.ZIP        Beta\n",
         "A.ZIP        [ 1] Alpha\n >  and a second line\nB.ZIP        Beta\n",
         "A.ZIP        [ 1] Alpha\n >  and a second line\nB.ZIP        Beta\n", 0, 0, 1, 0, {}},
        {"the disk removed an entry nobody changed here: it stays gone",
         "A.ZIP        Alpha\nB.ZIP        Beta\n",
         "A.ZIP        Alpha\nB.ZIP        Beta\n",
         "B.ZIP        Beta\n",
         "B.ZIP        Beta\n", 0, 0, 0, 1, {}},
        {"the disk removed an entry that the sysop edited: the sysop's stays",
         "A.ZIP        Alpha\nB.ZIP        Beta\n",
         "A.ZIP        Alpha, kept\nB.ZIP        Beta\n",
         "B.ZIP        Beta\n",
         "A.ZIP        Alpha, kept\nB.ZIP        Beta\n", 0, 0, 0, 0, {}},
        {"an entry the disk added goes after the entry before it on disk",
         "A.ZIP        Alpha\nB.ZIP        Beta\nC.ZIP        Gamma\n",
         "A.ZIP        Alpha\nB.ZIP        Beta, edited\nC.ZIP        Gamma\nS.ZIP        Sysop's\n",
         "A.ZIP        Alpha\nB.ZIP        Beta\nN1.ZIP       First new\nN2.ZIP       Second new\nC.ZIP        Gamma\n",
         "A.ZIP        Alpha\nB.ZIP        Beta, edited\nN1.ZIP       First new\nN2.ZIP       Second new\n"
         "C.ZIP        Gamma\nS.ZIP        Sysop's\n", 2, 0, 0, 0, {}},
        {"an entry the disk added after one the sysop deleted goes to the end",
         "A.ZIP        Alpha\nB.ZIP        Beta\n",
         "B.ZIP        Beta\n",
         "A.ZIP        Alpha\nN.ZIP        New\nB.ZIP        Beta\n",
         "B.ZIP        Beta\nN.ZIP        New\n", 1, 0, 0, 0, {}},
        {"one name added on both sides: the sysop's text, the higher count",
         "A.ZIP        Alpha\n",
         "A.ZIP        Alpha\nN.ZIP        [ 0] Added here\n",
         "A.ZIP        Alpha\nn.zip        [ 7] Uploaded\n",
         "A.ZIP        Alpha\nN.ZIP        [ 7] Added here\n", 0, 1, 0, 0, {"N.ZIP"}},
        {"names match without regard to case",
         "Game.Zip     [ 1] A game\n",
         "Game.Zip     [ 1] A game for two\n",
         "GAME.ZIP     [ 2] A game\n",
         "Game.Zip     [ 2] A game for two\n", 0, 1, 0, 0, {}},
        {"a name listed twice is matched entry for entry",
         "A.ZIP        [ 1] First\nA.ZIP        [ 1] Second\n",
         "A.ZIP        [ 1] First\nA.ZIP        [ 1] Second, edited\n",
         "A.ZIP        [ 1] First\nA.ZIP        [ 3] Second\n",
         "A.ZIP        [ 1] First\nA.ZIP        [ 3] Second, edited\n", 0, 1, 0, 0, {}},
        {"a tagged entry keeps its text and takes the raised count",
         "TAGGED.ZIP   [ 1] Tagged\n",
         "*            [ 1] Tagged\n",
         "TAGGED.ZIP   [ 2] Tagged\n",
         "TAGGED.ZIP   [ 2] Tagged\n", 0, 1, 0, 0, {}},
        {"the list rewritten on disk as it was: the sysop's table",
         "A.ZIP        Alpha\nB.ZIP        Beta\n",
         "B.ZIP        Beta\nA.ZIP        Alpha, edited\n",
         "A.ZIP        Alpha\nB.ZIP        Beta\n",
         "B.ZIP        Beta\nA.ZIP        Alpha, edited\n", 0, 0, 0, 0, {}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        openEditAndLetTheBbsWrite(c.base, c.sysop, c.disk);
        const std::string diskBefore = readList(1);
        ListSave saved = save();
        ASSERT_EQ(saved.outcome, SaveOutcome::Saved);
        EXPECT_EQ(readList(1), crlf(c.saved));
        EXPECT_EQ(readHostFile(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BAK")), diskBefore);
        EXPECT_EQ(saved.merged.added, c.added);
        EXPECT_EQ(saved.merged.countsKept, c.countsKept);
        EXPECT_EQ(saved.merged.takenFromDisk, c.takenFromDisk);
        EXPECT_EQ(saved.merged.removed, c.removed);
        EXPECT_EQ(saved.merged.bothChanged, c.bothChanged);
        // The table is the list as saved, and the next save changes nothing.
        EXPECT_EQ(fileListText(), readList(1));
        ASSERT_EQ(save().outcome, SaveOutcome::Saved);
        EXPECT_EQ(readList(1), crlf(c.saved));
    }
}

// A list on disk that can no longer be read whole is never written over, and
// the table keeps the sysop's changes for another try.
TEST_F(ListMergeTest, AListOnDiskThatIsNotWholeIsNotWrittenOver) {
    const std::vector<std::string> damaged = {
        "A.ZIP        Alpha\r\n\x1a" "B.ZIP        text after the end mark\r\n",
        std::string("A.ZIP        Alpha\r\nB.ZIP        a zero \0 byte\r\n", 44),
    };
    for (const std::string& disk : damaged) {
        openEditAndLetTheBbsWrite("A.ZIP        Alpha\n", "A.ZIP        Alpha, edited\n", "");
        writeList(1, disk);
        ListSave saved = save();
        EXPECT_EQ(saved.outcome, SaveOutcome::DiskNotWhole);
        EXPECT_NE(saved.diskDamage, ListDamage::None);
        EXPECT_EQ(readList(1), disk);
        ASSERT_EQ(fileTable.entries.size(), 1u);
        EXPECT_EQ(fileTable.entries[0].description, "Alpha, edited");
        // Mended on disk, the next save merges and writes.
        writeList(1, crlf("A.ZIP        Alpha\nB.ZIP        Beta\n"));
        ASSERT_EQ(save().outcome, SaveOutcome::Saved);
        EXPECT_EQ(readList(1), crlf("A.ZIP        Alpha, edited\nB.ZIP        Beta\n"));
    }
}

// A list that nothing wrote since it was read or saved is written without
// being read again; one written in the same clock tick as the save is not
// taken for unchanged.
TEST_F(ListMergeTest, AnUnchangedListIsLookedAtByItsStampAlone) {
    openEditAndLetTheBbsWrite("A.ZIP        Alpha\n", "A.ZIP        Alpha, edited\n", "A.ZIP        Alpha\n");
    ASSERT_EQ(save().outcome, SaveOutcome::Saved);
    const std::string list = host("C:\\LORA\\FILES\\UPLOAD\\FILES.BBS");
    EXPECT_TRUE(listStillAsRead("C:\\LORA\\FILES\\UPLOAD\\FILES.BBS"));
    // The BBS rewrites the list in place at once, with as many bytes.
    std::string bytes = readList(1);
    bytes[bytes.find("Alpha")] = 'a';
    FILE* file = std::fopen(list.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    EXPECT_FALSE(listStillAsRead("C:\\LORA\\FILES\\UPLOAD\\FILES.BBS"));
    ListSave saved = save();
    ASSERT_EQ(saved.outcome, SaveOutcome::Saved);
    EXPECT_EQ(saved.merged.takenFromDisk, 1);
    EXPECT_EQ(readList(1), crlf("A.ZIP        alpha, edited\n"));
}

// A list whose last line is not ended may be in the middle of a write: it is
// read again after a pause, and taken as it stands when it stays so.
TEST_F(ListMergeTest, AListWithItsLastLineUnendedIsReadAgainAndThenTaken) {
    openEditAndLetTheBbsWrite("A.ZIP        Alpha\n", "A.ZIP        Alpha, edited\n", "");
    writeList(1, "A.ZIP        Alpha\r\nB.ZIP        Be");
    ListSave saved = save();
    ASSERT_EQ(saved.outcome, SaveOutcome::Saved);
    EXPECT_EQ(readList(1), crlf("A.ZIP        Alpha, edited\nB.ZIP        Be\n"));
}

// A list that is gone from disk when it is saved is written as the table stands.
TEST_F(ListMergeTest, AListGoneFromDiskIsWrittenFromTheTable) {
    openEditAndLetTheBbsWrite("A.ZIP        Alpha\nB.ZIP        Beta\n", "A.ZIP        Alpha\nB.ZIP        Beta\n",
                              "");
    std::filesystem::remove(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BBS"));
    ASSERT_EQ(save().outcome, SaveOutcome::Saved);
    EXPECT_EQ(readList(1), crlf("A.ZIP        Alpha\nB.ZIP        Beta\n"));
}

}  // namespace
