// Work killed at every system call it makes that may change the disk, as by
// a crash or a power cut at that moment: a save keeps the list and a backup,
// a copy leaves no part of a file, a move loses no file, and what a killed
// run leaves behind goes with the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/listmerge.h"
#include "browser/browser.h"
#include "console/keys.h"
#include "os/files.h"
#include "os/safewrite.h"
#include "tests/support/browserfixture.h"
#include "tests/support/killpoints.h"

namespace fs = std::filesystem;

namespace {

// Each test gives killAtEverySystemCall a prepare, a work and a check lambda; the check judges the
// host directories alone, since a killed run can report nothing itself. The expectations after the
// call then ask for the finished result on disk.
class KillPoints : public BrowserFixture {
protected:
    // Both paths end in a slash, so tests append a bare file name.
    std::string upload() const { return host("C:\\LORA\\FILES\\UPLOAD\\") + "/"; }
    std::string util() const { return host("C:\\LORA\\FILES\\UTIL\\") + "/"; }

    // Directory order is unspecified; a set makes the comparison independent of it.
    static std::set<std::string> namesIn(const std::string& directory) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
        return names;
    }
    static void empty(const std::string& directory) {
        for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
    }
    // What a later run finds: the temporary files of the killed process go.
    static std::set<std::string> namesAfterCleanUp(const std::string& directory) {
        // Cleaning comes before listing, so a leftover that the cleanup does not remove shows up
        // as an extra name and fails the check.
        removeStaleTemporaryFiles(directory);
        return namesIn(directory);
    }
};

// A macro, because GTEST_SKIP returns from the function it stands in: in a helper it would leave
// only the helper and the test would go on.
#define SKIP_UNLESS_TRACED(points)                           \
    if ((points) < 0) {                                      \
        GTEST_SKIP() << "processes cannot be traced here"; \
    }

// The three texts differ, so each file shows which stage it is in. Allowed pairs of list and
// backup are old/older, old/old and new/old.
TEST_F(KillPoints, ASaveAlwaysLeavesTheListAndABackup) {
    const std::string oldList = "OLD.ZIP      the list before\r\n";
    const std::string oldBackup = "OLDER.ZIP    the backup before\r\n";
    const std::string newList = "NEW.ZIP      the list after\r\n";
    auto prepare = [&] {
        empty(upload());
        writeHostFile(upload() + "FILES.BBS", oldList);
        writeHostFile(upload() + "FILES.BAK", oldBackup);
    };
    // The sysop opens the area, makes its one entry NEW.ZIP and saves.
    auto save = [] {
        // These calls share the list through global state rather than arguments, so the read has
        // to come before the slot is changed and written.
        readFileList(1, 0);
        settleListAsRead();
        setSlot(0, "NEW.ZIP", 0, 0, 0, "the list after");
        writeFileList("C:\\LORA\\FILES\\UPLOAD\\", "", 1);
    };
    int points = killAtEverySystemCall(prepare, save, [&](int point) {
        SCOPED_TRACE("killed at kill point " + std::to_string(point));
        const std::string list = readHostFile(upload() + "FILES.BBS");
        const std::string backup = readHostFile(upload() + "FILES.BAK");
        EXPECT_TRUE(list == oldList || list == newList) << list;
        EXPECT_TRUE(backup == oldBackup || backup == oldList) << backup;
        // A new list beside the older backup would mean that the old list is gone from both files.
        if (list == newList) {
            EXPECT_EQ(backup, oldList);
        }
        EXPECT_EQ(namesAfterCleanUp(upload()), (std::set<std::string>{"FILES.BAK", "FILES.BBS"}));
    });
    SKIP_UNLESS_TRACED(points);
    // Without a minimum, the test could pass with the check hardly ever run.
    EXPECT_GT(points, 5);
    EXPECT_EQ(readHostFile(upload() + "FILES.BBS"), newList);
    EXPECT_EQ(readHostFile(upload() + "FILES.BAK"), oldList);
}

TEST_F(KillPoints, ACopyIsWholeOrNotThere) {
    const std::string bytes(5000, 'c');   // a few blocks
    writeHostFile(upload() + "GAME.ZIP", bytes);
    // Only the destination is emptied; the source was written once and serves every run.
    auto prepare = [&] { empty(util()); };
    auto copy = [] {
        FILE* source = openFile("C:\\LORA\\FILES\\UPLOAD\\GAME.ZIP", "rb");
        copyOpenFile(source, "C:\\LORA\\FILES\\UTIL\\GAME.ZIP", false);
        std::fclose(source);
    };
    int points = killAtEverySystemCall(prepare, copy, [&](int point) {
        SCOPED_TRACE("killed at kill point " + std::to_string(point));
        std::set<std::string> left = namesAfterCleanUp(util());
        // A missing copy is acceptable, but one under the final name must have all 5,000 bytes.
        if (left.count("GAME.ZIP")) {
            EXPECT_EQ(readHostFile(util() + "GAME.ZIP"), bytes);
        }
        left.erase("GAME.ZIP");
        // The text after << is evaluated only on failure, so begin() is not dereferenced for an
        // empty set.
        EXPECT_TRUE(left.empty()) << *left.begin();
    });
    SKIP_UNLESS_TRACED(points);
    EXPECT_EQ(readHostFile(util() + "GAME.ZIP"), bytes);
}

// Alt-M of two files: wherever the program dies, each file is whole in the
// source or the destination, and the destination's list holds whole entries.
TEST_F(KillPoints, AMoveLosesNoFile) {
    const std::vector<std::string> names = {"A.ZIP", "B.ZIP"};
    const std::string entries = "A.ZIP        Alpha\r\nB.ZIP        Bravo\r\n";
    auto prepare = [&] {
        empty(upload());
        empty(util());
        writeList(1, entries);
        // The content carries the name, so a mix-up of the two files would be noticed too.
        for (const std::string& name : names) writeHostFile(upload() + name, "the file " + name);
    };
    auto move = [&] {
        backend.push({key::ext(key::AltT), key::ext(key::AltM), key::ext(key::Down), key::Enter, key::Esc, 'n'});
        // An exception ends the session here; the test judges only what is on disk.
        try {
            browseArea(1);
        } catch (...) {
        }
    };
    int points = killAtEverySystemCall(prepare, move, [&](int point) {
        SCOPED_TRACE("killed at kill point " + std::to_string(point));
        std::set<std::string> source = namesAfterCleanUp(upload()), destination = namesAfterCleanUp(util());
        for (const std::string& name : names) {
            // Having the file in both places is allowed in the middle of a move; having it in
            // neither is the loss.
            bool here = source.count(name) != 0, there = destination.count(name) != 0;
            EXPECT_TRUE(here || there) << name << " is lost";
            if (here) {
                EXPECT_EQ(readHostFile(upload() + name), "the file " + name);
            }
            if (there) {
                EXPECT_EQ(readHostFile(util() + name), "the file " + name);
            }
            source.erase(name);
            destination.erase(name);
        }
        source.erase("FILES.BBS");
        destination.erase("FILES.BBS");
        EXPECT_TRUE(source.empty()) << *source.begin();
        EXPECT_TRUE(destination.empty()) << *destination.begin();
        const std::string list = fs::exists(util() + "FILES.BBS") ? readHostFile(util() + "FILES.BBS") : "";
        // The list must be a beginning of the full text: empty, the 20 characters of the A.ZIP
        // line, or both lines. A list cut inside a line would pass this too, so the next check
        // asks for a newline at its end.
        EXPECT_EQ(entries.substr(0, list.size()), list);
        EXPECT_TRUE(list.empty() || list.back() == '\n') << list;
    });
    SKIP_UNLESS_TRACED(points);
    EXPECT_EQ(readHostFile(util() + "FILES.BBS"), entries);
    // The finished move must also have removed the sources, which the checks at the kill points do
    // not demand.
    for (const std::string& name : names) EXPECT_FALSE(fs::exists(upload() + name)) << name;
}

}  // namespace
