// The file layer's copy into place, appending to a text file, the directory
// comparison and setting a file's time through the open file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "os/fatdate.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/safewrite.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

// Runs the file layer against real files in a fresh temporary directory that is mapped as drive E.
// The calls under test get DOS paths, while the helpers reach the same files by host path, so that
// a check sees what really lies on disk, in its exact spelling. Tests that copy put the source
// under FROM, open it themselves and look at TO afterwards; copyOpenFile works on the open stream
// and leaves closing it to the caller. The test of the failure texts touches no files and does
// without the fixture.
class OsCopy : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvanti-copy-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        mapDrive('E', root);
        fs::create_directories(root + "/FROM");
        fs::create_directories(root + "/TO");
    }
    void TearDown() override {
        // The drive map is shared by the whole program: left alone, E would still lead to the
        // removed directory in the next test.
        clearDriveMap();
        std::error_code error;
        // With an error_code a removal that fails does not throw out of the clean-up.
        fs::remove_all(root, error);
    }
    void put(const std::string& relative, const std::string& bytes) {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(writeHostFile(root + "/" + relative, bytes));
    }
    std::string get(const std::string& relative) const { return readHostFile(root + "/" + relative); }
    bool exists(const std::string& relative) const {
        std::error_code error;
        // symlink_status looks at the link itself, so a dangling link counts as present too.
        return fs::exists(fs::symlink_status(root + "/" + relative, error));
    }
    // What the directory holds, hidden names included.
    std::vector<std::string> namesIn(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root + "/" + relative)) names.push_back(entry.path().filename());
        // The iterator promises no order; sorting lets a test compare the whole directory with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    static struct timespec mtimeOf(const std::string& path) {
        // Zeroed first, so that a failed stat gives time 0 instead of stray bytes.
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mtim;
    }
    FILE* open(const std::string& relative) { return std::fopen((root + "/" + relative).c_str(), "rb"); }

    std::string root;
};

TEST_F(OsCopy, CopiesTheBytesAndTheTimeIntoPlace) {
    std::string bytes;
    // The values wrap at 256 (k = 37 gives 259, stored as 3). As 7 is odd, every byte value turns
    // up, zero, CR, LF and Ctrl-Z among them, so a copy that treated the file as text would show.
    for (int k = 0; k < 2500; ++k) bytes += static_cast<char>(k * 7);
    put("FROM/GAME.ZIP", bytes);
    // The first element is the access time, left as it is; the second is the modification time,
    // with a fraction of a second that the copy must carry over as well.
    struct timespec when[2] = {{0, UTIME_OMIT}, {895406400, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/FROM/GAME.ZIP").c_str(), when, 0), 0);

    FILE* source = open("FROM/GAME.ZIP");
    ASSERT_NE(source, nullptr);
    std::vector<long long> counts;
    EXPECT_EQ(copyOpenFile(source, "E:\\TO\\GAME.ZIP", false, [&](long long total) { counts.push_back(total); }),
              CopyFault::None);
    std::fclose(source);
    EXPECT_EQ(get("TO/GAME.ZIP"), bytes);
    EXPECT_EQ(counts.back(), 2500);   // the running count ends at the size
    struct timespec copied = mtimeOf(root + "/TO/GAME.ZIP");
    EXPECT_EQ(copied.tv_sec, 895406400);
    EXPECT_EQ(copied.tv_nsec, 123456789);
    // The exact list also shows that no temporary file stayed behind.
    EXPECT_EQ(namesIn("TO"), (std::vector<std::string>{"GAME.ZIP"}));

    // An empty file arrives too, without a block.
    put("FROM/EMPTY.TXT", "");
    source = open("FROM/EMPTY.TXT");
    // Totals left from the first copy would hide whether this one reports any.
    counts.clear();
    EXPECT_EQ(copyOpenFile(source, "E:\\TO\\EMPTY.TXT", false, [&](long long total) { counts.push_back(total); }),
              CopyFault::None);
    std::fclose(source);
    EXPECT_TRUE(exists("TO/EMPTY.TXT"));
    EXPECT_TRUE(counts.empty());
}

TEST_F(OsCopy, AnExistingTargetIsReplacedOnlyWhenAsked) {
    put("FROM/GAME.ZIP", "new contents");
    put("TO/game.zip", "old");   // the same name in another case
    FILE* source = open("FROM/GAME.ZIP");
    // GAME.ZIP is found as game.zip, so the target counts as existing although the spelling
    // differs.
    EXPECT_EQ(copyOpenFile(source, "E:\\TO\\GAME.ZIP", false), CopyFault::TargetExists);
    EXPECT_EQ(get("TO/game.zip"), "old");
    EXPECT_EQ(namesIn("TO"), (std::vector<std::string>{"game.zip"}));

    // The second try has to start at the first byte, wherever the refused one left the stream.
    std::rewind(source);
    EXPECT_EQ(copyOpenFile(source, "E:\\TO\\GAME.ZIP", true), CopyFault::None);
    std::fclose(source);
    EXPECT_EQ(get("TO/game.zip"), "new contents");
    // The replaced file keeps the spelling it had on disk; a second name differing only in case
    // would show up here.
    EXPECT_EQ(namesIn("TO"), (std::vector<std::string>{"game.zip"}));
}

// A copy that fails on the way leaves nothing under the real name, and no
// temporary file either.
TEST_F(OsCopy, AFailedCopyLeavesNoFile) {
    put("TO/KEEP.ZIP", "kept");
    // Reading a directory fails after it was opened.
    FILE* unreadable = open("FROM");
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(copyOpenFile(unreadable, "E:\\TO\\DIR.ZIP", false), CopyFault::SourceUnreadable);
    // Even when replacing is allowed, the old file must survive until the new bytes have been read
    // in full.
    EXPECT_EQ(copyOpenFile(unreadable, "E:\\TO\\KEEP.ZIP", true), CopyFault::SourceUnreadable);
    std::fclose(unreadable);
    EXPECT_EQ(namesIn("TO"), (std::vector<std::string>{"KEEP.ZIP"}));
    EXPECT_EQ(get("TO/KEEP.ZIP"), "kept");

    put("FROM/GAME.ZIP", "bytes");
    FILE* source = open("FROM/GAME.ZIP");
    // errno tells why, past the clean-up.
    errno = 0;
    EXPECT_EQ(copyOpenFile(source, "E:\\MISSING\\GAME.ZIP", false), CopyFault::TargetUnwritable);
    EXPECT_EQ(errno, ENOENT);
    // A directory that bears the target's name is not replaced, even when replacing is asked for.
    fs::create_directories(root + "/TO/SUB.ZIP");
    errno = 0;
    EXPECT_EQ(copyOpenFile(source, "E:\\TO\\SUB.ZIP", true), CopyFault::TargetUnwritable);
    EXPECT_EQ(errno, EISDIR);
    std::fclose(source);
    EXPECT_FALSE(exists("MISSING"));
    EXPECT_EQ(namesIn("TO"), (std::vector<std::string>{"KEEP.ZIP", "SUB.ZIP"}));
}

// A temporary file left by an interrupted copy is replaced; a link planted
// under its name is removed, never followed.
TEST_F(OsCopy, AStaleTemporaryFileOrLinkIsNotFollowed) {
    put("FROM/GAME.ZIP", "bytes");
    put("ELSEWHERE.TXT", "must stay");
    // The link lies exactly where the copy makes its temporary file. Writing through it would put
    // "bytes" into ELSEWHERE.TXT.
    ASSERT_EQ(::symlink((root + "/ELSEWHERE.TXT").c_str(), (root + "/TO/" + temporaryNameFor("GAME.ZIP")).c_str()), 0);
    FILE* source = open("FROM/GAME.ZIP");
    EXPECT_EQ(copyOpenFile(source, "E:\\TO\\GAME.ZIP", false), CopyFault::None);
    std::fclose(source);
    EXPECT_EQ(get("ELSEWHERE.TXT"), "must stay");
    EXPECT_EQ(get("TO/GAME.ZIP"), "bytes");
    EXPECT_EQ(namesIn("TO"), (std::vector<std::string>{"GAME.ZIP"}));
}

// Only the end of the old text matters: trailing end marks are dropped, then CR LF is added if the
// last line is still open. "A.ZIP  a" with 600 marks after it keeps its 8 bytes, gets CR LF and
// then the entry. A lone CR or LF already counts as a line end and is left unconverted.
TEST_F(OsCopy, AppendingStartsALineOfItsOwn) {
    struct Case {
        const char* what;
        bool exists;
        std::string before;
        std::string after;
    };
    const std::string entry = "NEW.ZIP      New\n >second\n";
    const std::string written = "NEW.ZIP      New\r\n >second\r\n";
    const Case cases[] = {
        {"missing list", false, "", written},
        {"empty list", true, "", written},
        {"ends with CR LF", true, "A.ZIP  a\r\n", "A.ZIP  a\r\n" + written},
        {"no line end at the end", true, "A.ZIP  a", "A.ZIP  a\r\n" + written},
        {"ends with LF alone", true, "A.ZIP  a\n", "A.ZIP  a\n" + written},
        {"ends with CR alone", true, "A.ZIP  a\r", "A.ZIP  a\r" + written},
        {"end-of-file mark", true, "A.ZIP  a\r\n\x1a", "A.ZIP  a\r\n" + written},
        {"end-of-file marks after an open line", true, "A.ZIP  a" + std::string(600, '\x1a'), "A.ZIP  a\r\n" + written},
        {"only end-of-file marks", true, "\x1a\x1a", written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a list, so "missing" is true whatever ran before it.
        fs::remove(root + "/TO/FILES.BBS");
        if (c.exists) put("TO/FILES.BBS", c.before);
        EXPECT_TRUE(appendTextFile("E:\\TO\\FILES.BBS", entry));
        EXPECT_EQ(get("TO/FILES.BBS"), c.after);
    }
    EXPECT_FALSE(appendTextFile("E:\\TO", entry));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(appendTextFile("E:\\MISSING\\FILES.BBS", entry));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(exists("MISSING"));
}

TEST_F(OsCopy, SameDirectoryByAnySpelling) {
    fs::create_directories(root + "/Files/Upload");
    ASSERT_EQ(::symlink((root + "/Files/Upload").c_str(), (root + "/LINKED").c_str()), 0);
    EXPECT_TRUE(sameDirectory("E:\\FILES\\UPLOAD\\", "e:/files/upload"));
    EXPECT_TRUE(sameDirectory("E:\\FILES\\UPLOAD\\", "E:\\FILES\\..\\FILES\\UPLOAD\\"));
    EXPECT_TRUE(sameDirectory("E:\\LINKED\\", "E:\\Files\\Upload\\"));
    EXPECT_FALSE(sameDirectory("E:\\FILES\\UPLOAD\\", "E:\\FILES\\"));
    EXPECT_FALSE(sameDirectory("E:\\FILES\\UPLOAD\\", "E:\\MISSING\\"));
    // Both directories must exist to be the same: a missing one does not even match itself.
    EXPECT_FALSE(sameDirectory("E:\\MISSING\\", "E:\\MISSING\\"));
}

// One file has one identity, whatever the spelling or the links that lead to it.
TEST_F(OsCopy, FileIdentityFollowsSpellingsAndLinks) {
    put("LISTS/ALLFILES.TXT", "all");
    put("LISTS/NEWFILES.TXT", "new");
    ASSERT_EQ(::symlink((root + "/LISTS/ALLFILES.TXT").c_str(), (root + "/LINK.TXT").c_str()), 0);
    ASSERT_EQ(::link((root + "/LISTS/ALLFILES.TXT").c_str(), (root + "/HARD.TXT").c_str()), 0);
    // `other` is filled again by each call, so every result is checked first; otherwise a failed
    // call could be compared by an older identity.
    FileIdentity all, other;
    ASSERT_TRUE(identifyFile("E:\\LISTS\\ALLFILES.TXT", all));
    for (const char* same : {"e:/lists/allfiles.txt", "E:\\LINK.TXT", "E:\\HARD.TXT"}) {
        ASSERT_TRUE(identifyFile(same, other)) << same;
        EXPECT_EQ(other, all) << same;
    }
    ASSERT_TRUE(identifyFile("E:\\LISTS\\NEWFILES.TXT", other));
    EXPECT_FALSE(other == all);
    EXPECT_FALSE(identifyFile("E:\\LISTS\\MISSING.TXT", other));
}

TEST_F(OsCopy, StampingSetsTheTimeOfARegularFileOnly) {
    put("FROM/GAME.ZIP", "bytes");
    // FAT packing: the date is 44 years after 1980, month 2, day 29; the time is 13:45 and 15
    // two-second steps, which makes 30 seconds.
    const uint16_t date = (2024 - 1980) << 9 | 2 << 5 | 29, time = 13 << 11 | 45 << 5 | 15;
    EXPECT_TRUE(stampFileDateTime("E:\\FROM\\game.zip", date, time));
    EXPECT_EQ(mtimeOf(root + "/FROM/GAME.ZIP").tv_sec, timeOfFat(date, time));
    EXPECT_EQ(get("FROM/GAME.ZIP"), "bytes");
    // Taken after the file was stamped, so that only the refused call on the directory could
    // change it.
    const std::time_t directoryTime = mtimeOf(root + "/FROM").tv_sec;
    EXPECT_FALSE(stampFileDateTime("E:\\FROM", date, time));
    EXPECT_EQ(mtimeOf(root + "/FROM").tv_sec, directoryTime);
    EXPECT_FALSE(stampFileDateTime("E:\\FROM\\MISSING.ZIP", date, time));
    EXPECT_FALSE(exists("FROM/MISSING.ZIP"));
}

// The words the sysop reads for the errno of a failed call: the program's
// own for the commonest, the system's (lower-cased) for the rest.
TEST(FileFailureText, PutsTheSystemsReasonsInWords) {
    struct Case {
        int error;
        const char* text;
    };
    // Two error numbers may share one text, and 0 gets words of its own, for a failure that left
    // no errno.
    const Case cases[] = {
        {EACCES, "permission denied"},
        {EPERM, "permission denied"},
        {EISDIR, "it is a directory"},
        {EINVAL, "it is not a regular file"},
        {EROFS, "read-only file system"},
        {ENOSPC, "no space left on device"},
        {EDQUOT, "the disk quota is used up"},
        {ENOENT, "no such file or directory"},
        {EFBIG, "file too large"},
        {0, "the system gave no reason"},
    };
    // The number is printed on a mismatch, since it alone tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(fileFailureText(c.error), c.text) << c.error;
}

}  // namespace
