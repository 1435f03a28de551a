// The file, path and process layer on a real temporary directory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <thread>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "console/console.h"
#include "os/clock.h"
#include "os/fatdate.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/safewrite.h"
#include "os/textreader.h"

namespace {

class OsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvanti-os-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        clearDriveMap();
        mapDrive('d', root);
    }
    void TearDown() override {
        clearDriveMap();
        std::system(("rm -rf '" + root + "'").c_str());
    }
    void makeDir(const std::string& relative) { ::mkdir((root + "/" + relative).c_str(), 0755); }
    void put(const std::string& relative, const std::string& bytes) {
        std::ofstream(root + "/" + relative, std::ios::binary) << bytes;
    }
    std::string get(const std::string& relative) {
        std::ifstream in(root + "/" + relative, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string root;
};

TEST_F(OsTest, PathsTranslateThroughTheDriveMapIgnoringCase) {
    makeDir("Lora");
    makeDir("Lora/files");
    put("Lora/files/Game.zip", "x");
    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"D:\\LORA\\FILES\\GAME.ZIP", root + "/Lora/files/Game.zip"},
        {"d:/lora/Files/game.ZIP", root + "/Lora/files/Game.zip"},
        {"D:\\LORA\\FILES\\", root + "/Lora/files/"},
        // A component that does not exist keeps its spelling, and so does the rest.
        {"D:\\LORA\\NEW\\FILES.BBS", root + "/Lora/NEW/FILES.BBS"},
        {"D:\\LORA\\FILES\\NEW.TXT", root + "/Lora/files/NEW.TXT"},
        // ".." never climbs above the drive's directory.
        {"D:\\..\\..\\LORA\\FILES\\GAME.ZIP", root + "/Lora/files/Game.zip"},
        // ".." takes back a missing component, and what follows is matched
        // without regard to case again.
        {"D:\\NEW\\..\\LORA\\FILES\\GAME.ZIP", root + "/Lora/files/Game.zip"},
        {"D:\\LORA\\NEW\\OLD\\..\\..\\FILES\\", root + "/Lora/files/"},
        {"D:\\LORA\\NEW\\..\\NEWER\\GAME.ZIP", root + "/Lora/NEWER/GAME.ZIP"},
        {"D:\\NEW\\..\\..\\lora\\files\\game.zip", root + "/Lora/files/Game.zip"},
        // An unmapped drive stands for the host's root.
        {"Q:\\TMP", "/tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(hostPath(c.dos), c.host) << c.dos;
}

// A path without a drive starts in the current directory, and a leading ".."
// climbs out of it; only the host's root cannot be climbed above.
TEST_F(OsTest, DotDotClimbsFromTheCurrentDirectory) {
    makeDir("Lora");
    put("Lora/CONFIG.DAT", "above");
    makeDir("work");
    makeDir("work/LORA");
    put("work/LORA/CONFIG.DAT", "here");   // must not be taken for ..\LORA\CONFIG.DAT
    makeDir("work/Sub");
    ASSERT_EQ(::chdir((root + "/work").c_str()), 0);
    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"..\\LORA\\CONFIG.DAT", "../Lora/CONFIG.DAT"},
        {"../lora/config.dat", "../Lora/CONFIG.DAT"},
        {"SUB\\..\\..\\LORA\\CONFIG.DAT", "../Lora/CONFIG.DAT"},
        {"NEW\\..\\..\\LORA\\CONFIG.DAT", "../Lora/CONFIG.DAT"},
        {"LORA\\CONFIG.DAT", "LORA/CONFIG.DAT"},
        {"..", ".."},
        {"..\\", "../"},
        {"SUB\\..", "."},
        {"..\\WORK\\..\\..\\", "../../"},
        {"\\..\\TMP", "/tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(hostPath(c.dos), c.host) << c.dos;
    std::string bytes;
    {
        TextReader reader("..\\LORA\\CONFIG.DAT");
        ASSERT_TRUE(reader.isOpen());
        EXPECT_TRUE(reader.readLine(bytes));
    }
    EXPECT_EQ(bytes, "above");
    ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(OsTest, ExactSpellingWinsOverOtherCase) {
    put("readme.txt", "lower");
    put("README.TXT", "upper");
    EXPECT_EQ(hostPath("D:\\README.TXT"), root + "/README.TXT");
    EXPECT_EQ(hostPath("D:\\readme.txt"), root + "/readme.txt");
    DirectoryListing listing;
    ASSERT_TRUE(listDirectory("D:\\", listing));
    ASSERT_NE(listing.find("readme.txt"), nullptr);
    EXPECT_EQ(listing.find("readme.txt")->name, "readme.txt");
    EXPECT_EQ(listing.find("README.TXT")->name, "README.TXT");
}

// A file is opened for reading by its spelling first: whatever the path, the
// file read is the one hostPath names, or none when that cannot be read.
TEST_F(OsTest, FilesAreReadWhereHostPathLeads) {
    put("readme.txt", "lower");
    put("README.TXT", "upper");
    makeDir("Lora");
    put("Lora/Game.zip", "game");
    // ".." is taken back from the path's text, not from where a link leads.
    put("Lora/readme.txt", "beside the link's directory");
    makeDir("Lora/Sub");
    ASSERT_EQ(::symlink((root + "/Lora/Sub").c_str(), (root + "/Link").c_str()), 0);
    const char* paths[] = {"D:\\Link\\..\\readme.txt", "D:\\README.TXT", "D:\\readme.txt", "D:\\ReadMe.Txt",
                           "d:/lora/GAME.ZIP", "D:\\Lora\\Game.zip", "D:\\LORA\\..\\readme.txt",
                           "D:\\NEW\\..\\Lora\\Game.zip", "D:\\Lora\\.\\Game.zip", "D:\\readme.txt\\",
                           "D:\\Lora\\Game.zip\\x", "D:\\MISSING"};
    for (const char* dos : paths) {
        std::ifstream named(hostPath(dos), std::ios::binary);
        std::string expected, line;
        if (named) std::getline(named, expected);
        TextReader reader(dos);
        EXPECT_EQ(reader.isOpen(), named.is_open()) << dos;
        if (reader.readLine(line)) {
            EXPECT_EQ(line, expected) << dos;
        }
    }
}

// Looking many names up in one reading of a directory finds, for each name,
// what a listing of it finds: the exact spelling first, else the first of
// the other spellings in order; never a hidden file, a directory or a
// dangling link.
TEST_F(OsTest, NamesLookedUpTogetherFindWhatAListingFinds) {
    makeDir("dir");
    const char* files[] = {"gAmE.zip", "Game.zip", "GAME.ZIP", "readme.TXT", "Readme.txt", "only.arj", "_x.zip"};
    for (size_t k = 0; k < std::size(files); ++k) put(std::string("dir/") + files[k], std::string(k + 1, 'x'));
    makeDir("dir/SUB.ZIP");
    put("dir/.hidden", "h");
    ::symlink((root + "/dir/only.arj").c_str(), (root + "/dir/LINK.ARJ").c_str());
    ::symlink((root + "/nowhere").c_str(), (root + "/dir/gone.zip").c_str());
    const std::vector<std::string> names = {"game.zip", "GAME.ZIP", "Game.Zip", "gAmE.zip", "README.TXT", "readme.TXT",
                                            "ONLY.ARJ", "link.arj", "sub.zip", ".hidden", "GONE.ZIP", "_X.ZIP",
                                            "", "missing.zip", "game.zip"};
    DirectoryListing listing;
    ASSERT_TRUE(listDirectory("D:\\DIR\\", listing));

    std::vector<std::vector<FoundFile>> found(names.size());
    struct Lookup {
        const std::vector<std::string>* names;
        std::vector<std::vector<FoundFile>>* found;
    } lookup{&names, &found};
    auto nameAt = [](size_t k, void* context) { return std::string_view((*static_cast<Lookup*>(context)->names)[k]); };
    auto take = [](size_t k, const FoundFile& file, void* context) {
        (*static_cast<Lookup*>(context)->found)[k].push_back(file);
    };
    ASSERT_TRUE(findNamesInDirectory("D:\\DIR\\", names.size(), nameAt, take, &lookup));
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const FoundFile* listed = names[k].empty() ? nullptr : listing.find(names[k]);
        if (!listed) {
            EXPECT_TRUE(found[k].empty());
            continue;
        }
        ASSERT_FALSE(found[k].empty());
        EXPECT_EQ(found[k].back().name, listed->name);
        EXPECT_EQ(found[k].back().size, listed->size);
        EXPECT_EQ(found[k].back().fatDate, listed->fatDate);
    }
    EXPECT_EQ(found[0].back().name, "GAME.ZIP");   // of three other spellings, the first in order
    EXPECT_EQ(found[6].back().name, "only.arj");
    EXPECT_EQ(found[7].back().name, "LINK.ARJ");
    EXPECT_FALSE(findNamesInDirectory("D:\\NOPE\\", names.size(), nameAt, take, &lookup));
}

// A command over many files looks names up in one listing of each directory:
// it finds what a lookup of its own would find, follows the program's own
// changes, and does not read the directory again for each name.
TEST_F(OsTest, AWalkLooksNamesUpInOneListingOfEachDirectory) {
    makeDir("files");
    put("files/game.zip", "lower");
    put("files/Game.zip", "mixed");
    put("files/README.TXT", "exact");
    const std::vector<std::string> asked = {"D:\\FILES\\GAME.ZIP", "D:\\files\\game.zip", "D:\\Files\\readme.txt",
                                            "D:\\FILES\\README.TXT", "D:\\FILES\\NEW.ZIP", "D:\\NEW\\GAME.ZIP"};
    std::vector<std::string> alone;
    for (const std::string& path : asked) alone.push_back(hostPath(path));
    {
        NamesWalk walk;
        for (size_t k = 0; k < asked.size(); ++k) EXPECT_EQ(hostPath(asked[k]), alone[k]) << asked[k];

        EXPECT_EQ(hostPath("D:\\FILES\\GAME.ZIP"), root + "/files/Game.zip");
        ASSERT_TRUE(deleteFile("D:\\FILES\\GAME.ZIP"));
        EXPECT_EQ(hostPath("D:\\FILES\\GAME.ZIP"), root + "/files/game.zip");
        ASSERT_TRUE(deleteFile("D:\\FILES\\GAME.ZIP"));
        EXPECT_EQ(hostPath("D:\\FILES\\GAME.ZIP"), root + "/files/GAME.ZIP");

        FILE* source = std::fopen((root + "/files/README.TXT").c_str(), "rb");
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(copyOpenFile(source, "D:\\FILES\\new.zip", false), CopyFault::None);
        std::fclose(source);
        EXPECT_EQ(hostPath("D:\\FILES\\NEW.ZIP"), root + "/files/new.zip");
        ASSERT_EQ(renameFileInto("D:\\FILES\\NEW.ZIP", "D:\\FILES\\moved.zip", false), RenameOutcome::Moved);
        EXPECT_EQ(hostPath("D:\\FILES\\MOVED.ZIP"), root + "/files/moved.zip");
        EXPECT_EQ(hostPath("D:\\FILES\\NEW.ZIP"), root + "/files/NEW.ZIP");

        // A name made by another program meanwhile is not seen in another
        // case: the directory is not read again.
        put("files/other.zip", "outside");
        EXPECT_EQ(hostPath("D:\\FILES\\OTHER.ZIP"), root + "/files/OTHER.ZIP");
        EXPECT_EQ(hostPath("D:\\FILES\\other.zip"), root + "/files/other.zip");
    }
    EXPECT_EQ(hostPath("D:\\FILES\\OTHER.ZIP"), root + "/files/other.zip");
}

TEST_F(OsTest, DirectorySearchFindsNormalFilesOnly) {
    makeDir("dir");
    makeDir("sub");
    put("dir/Game.ZIP", std::string(1234, 'g'));
    put("dir/.hidden", "h");
    ::mkdir((root + "/dir/SUBDIR").c_str(), 0755);
    ::symlink((root + "/dir/Game.ZIP").c_str(), (root + "/dir/link.zip").c_str());
    ::symlink((root + "/nowhere").c_str(), (root + "/dir/dangling.zip").c_str());
    put("dir/ro.txt", "r");
    ::chmod((root + "/dir/ro.txt").c_str(), 0444);

    DirectoryListing listing;
    ASSERT_TRUE(listDirectory("D:\\DIR\\", listing));
    std::vector<std::string> names;
    for (const auto& f : listing.files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Game.ZIP", "link.zip", "ro.txt"}));
    const FoundFile* game = listing.find("game.zip");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->size, 1234);
    EXPECT_FALSE(game->readOnly);
    EXPECT_TRUE(listing.find("RO.TXT")->readOnly);
    EXPECT_EQ(listing.find("SUBDIR"), nullptr);
    EXPECT_EQ(listing.find(".hidden"), nullptr);

    FoundFile found;
    EXPECT_TRUE(findNormalFile("D:\\DIR\\GAME.ZIP", found));
    EXPECT_EQ(found.name, "Game.ZIP");
    EXPECT_FALSE(findNormalFile("D:\\DIR\\SUBDIR", found));
    EXPECT_FALSE(findNormalFile("D:\\DIR\\.HIDDEN", found));
    EXPECT_FALSE(findNormalFile("D:\\DIR\\MISSING.ZIP", found));
    EXPECT_FALSE(findNormalFile("D:\\NOPE\\GAME.ZIP", found));
    EXPECT_FALSE(listDirectory("D:\\NOPE\\", listing));
    EXPECT_EQ(openFile("D:\\DIR\\SUBDIR", "rb"), nullptr);
}

TEST_F(OsTest, TextReadingEndsLinesAtLfCrLfOrCrAndStopsAtCtrlZ) {
    std::string line;
    bool lineEnd;
    std::string seen;
    const auto readAll = [&](TextReader& reader) {
        seen.clear();
        while (reader.readLine(line, &lineEnd)) seen += "[" + line + (lineEnd ? "|" : "") + "]";
        return seen;
    };
    // A run of CRs before an LF is one line end; CRs alone each end a line.
    const std::pair<std::string, std::string> cases[] = {
        {"one\r\ntwo\r\r\n\r\nlast\x1A", "[one|][two|][|][last]"},
        {"x\ry\r", "[x|][y|]"},
        {"x\r\ry", "[x|][|][y]"},
        {"x\r\n\r", "[x|][|]"},
        {"x\r\x1A\x1A", "[x|]"},
        {"\r", "[|]"},
        {"a\nb", "[a|][b]"},
        {"", ""},
    };
    for (const auto& [bytes, expected] : cases) {
        put("list.bbs", bytes);
        TextReader reader("D:\\LIST.BBS");
        ASSERT_TRUE(reader.isOpen());
        EXPECT_EQ(readAll(reader), expected) << bytes.size() << " bytes";
        EXPECT_FALSE(reader.dataAfterEndMark() || reader.lineCut() || reader.readFailed());
    }

    // CR and LF split over two reads of the buffer are still one line end.
    put("split.bbs", std::string(65535, 'a') + "\r\nb\r\n");
    TextReader split("D:\\SPLIT.BBS");
    EXPECT_EQ(readAll(split), "[" + std::string(65535, 'a') + "|][b|]");

    // A line handed out as a view stays whole until the next line is asked
    // for: one that runs over the end of the buffer, and one before a Ctrl-Z
    // whose padding runs on over more than a buffer.
    put("views.bbs", std::string(65530, 'a') + "\r\n0123456789\r\nx\r\ntail" + std::string(70000, '\x1A'));
    TextReader views("D:\\VIEWS.BBS");
    std::string_view view;
    std::vector<std::string> viewed;
    while (views.readLine(view)) viewed.emplace_back(view);
    EXPECT_EQ(viewed, (std::vector<std::string>{std::string(65530, 'a'), "0123456789", "x", "tail"}));
    EXPECT_FALSE(views.dataAfterEndMark());

    // The reader tells which lines hold a zero byte: only those, wherever the
    // byte lies (in a line over two buffers too), and not one cut off past
    // the bound.
    put("zeros.bbs", std::string("a\0b\r\n\r\rc\r\n", 10) + std::string(65530, 'x') + std::string("y\0z\nw\r\n", 7));
    TextReader zeros("D:\\ZEROS.BBS");
    std::string zeroLines;
    while (zeros.readLine(view)) zeroLines += zeros.lineHoldsZero() ? '0' : '-';
    EXPECT_EQ(zeroLines, "0---0-");
    put("cutzero.bbs", std::string(5000, 'a') + std::string("\0\nb\0\n", 5));
    TextReader cutZero("D:\\CUTZERO.BBS", 4096);
    zeroLines.clear();
    while (cutZero.readLine(view)) zeroLines += cutZero.lineHoldsZero() ? '0' : '-';
    EXPECT_EQ(zeroLines, "-0");

    // Anything but Ctrl-Z after the first Ctrl-Z is text that was cut off.
    put("after.bbs", "x\r\n\x1A\x1A" "after\r\n");
    TextReader after("D:\\AFTER.BBS");
    EXPECT_EQ(readAll(after), "[x|]");
    EXPECT_TRUE(after.dataAfterEndMark());

    // A line longer than the bound is cut there; the next line is read whole.
    put("long.bbs", std::string(5000, 'a') + "\nend");
    TextReader longReader("D:\\long.bbs", 4096);
    ASSERT_TRUE(longReader.readLine(line, &lineEnd));
    EXPECT_EQ(line.size(), 4096u);
    EXPECT_TRUE(longReader.lineCut());
    ASSERT_TRUE(longReader.readLine(line, &lineEnd));
    EXPECT_EQ(line, "end");
    EXPECT_FALSE(lineEnd);
    EXPECT_FALSE(longReader.readLine(line));

    // A read that fails is not the end of the file.
    ASSERT_EQ(::symlink("/proc/self/mem", (root + "/mem.bbs").c_str()), 0);
    TextReader failing("D:\\MEM.BBS");
    ASSERT_TRUE(failing.isOpen());
    EXPECT_FALSE(failing.readLine(line));
    EXPECT_TRUE(failing.readFailed());

    TextReader missing("D:\\MISSING.BBS");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.readLine(line));
}

// What the reader gives for some bytes, worked out the plain way, a byte at
// a time: the lines (with whether a line end followed and whether a zero
// byte lies in what is kept of them), and whether a line was cut or text
// follows the end mark.
struct ReadText {
    std::vector<std::string> lines;   // each as "[text|]", "|" when a line end followed, "0" when it holds a zero
    bool lineCut = false, dataAfterEndMark = false;
    bool operator==(const ReadText&) const = default;
};

ReadText readThePlainWay(const std::string& bytes, size_t bound) {
    ReadText read;
    size_t endMark = bytes.find('\x1A');
    std::string text = bytes.substr(0, endMark);
    if (endMark != std::string::npos)
        read.dataAfterEndMark = bytes.find_first_not_of('\x1A', endMark) != std::string::npos;
    auto take = [&](std::string line, bool lineEnd) {
        if (line.size() > bound) {
            line.resize(bound);
            read.lineCut = true;
        }
        bool zero = line.find('\0') != std::string::npos;
        read.lines.push_back("[" + line + (lineEnd ? "|" : "") + "]" + (zero ? "0" : ""));
    };
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            take(text.substr(at), false);
            break;
        }
        take(text.substr(at, end - at), true);
        if (text[end] == '\n') {
            at = end + 1;
            continue;
        }
        size_t afterRun = text.find_first_not_of('\r', end);
        if (afterRun != std::string::npos && text[afterRun] == '\n') {
            at = afterRun + 1;   // CRs before an LF: one line end
            continue;
        }
        size_t run = (afterRun == std::string::npos ? text.size() : afterRun) - end;
        for (size_t k = 1; k < run; ++k) take("", true);   // CRs alone: a line end each
        at = end + run;
    }
    return read;
}

ReadText readWithTextReader(TextReader& reader) {
    ReadText read;
    std::string_view line;
    bool lineEnd = false;
    while (reader.readLine(line, &lineEnd))
        read.lines.push_back("[" + std::string(line) + (lineEnd ? "|" : "") + "]" + (reader.lineHoldsZero() ? "0" : ""));
    read.lineCut = reader.lineCut();
    read.dataAfterEndMark = reader.dataAfterEndMark();
    return read;
}

// The reader takes most lines at once, finding their ends in a map of the
// control bytes of its buffer, and the rest a byte at a time: both give what
// the plain way gives, wherever the line ends, control bytes (tabs, zero
// bytes), runs of CRs, long lines and the end mark fall, within a buffer or
// across two.
TEST_F(OsTest, TextReadingGivesThePlainWaysLinesWhereverTheBytesFall) {
    std::mt19937 random(20240611);
    const std::string pieces[] = {"a", "b", " ", "text ", "\t", "\x16", "\r\n", "\n", "\r", "\r\r\n", std::string(1, '\0'), "\xE4"};
    const size_t buffer = 262144;   // what the reader reads at a time
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Lines of ordinary text up to somewhere near a buffer's end, then a
        // stretch of mixed bytes over it; now and then an end mark late on.
        std::string bytes;
        size_t ordinary = round % 3 == 0 ? random() % 300 : buffer - 200 + random() % 400;
        while (bytes.size() < ordinary) bytes += std::string(random() % 120, 'x') + (random() % 2 ? "\r\n" : "\n");
        size_t mixed = random() % 600;
        for (size_t k = 0; k < mixed; ++k) {
            const std::string& piece = pieces[random() % std::size(pieces)];
            bytes += random() % 40 == 0 ? std::string(random() % 5000, 'y') : piece;
        }
        if (random() % 4 == 0) bytes += "\x1A" + std::string(random() % 3, random() % 2 ? '\x1A' : 'z');
        put("mixed.bbs", bytes);
        const size_t bound = round % 2 ? 4096 : TextLineBound;
        TextReader reader("D:\\MIXED.BBS", bound);
        ASSERT_TRUE(reader.isOpen());
        ASSERT_EQ(readWithTextReader(reader), readThePlainWay(bytes, bound));
    }
}

// The map of a buffer that is read short is not taken for the one before:
// here the last read ends on a tab at a word's end, where the first
// buffer's map still marks line ends.
TEST_F(OsTest, TextReadingEndsWhereTheLastReadEnds) {
    const size_t buffer = 262144;
    std::string bytes;
    while (bytes.size() < buffer) bytes += "line\r\n";
    bytes.resize(buffer);
    const std::string last = std::string(127, 'z') + "\t";
    put("short.bbs", bytes + last);
    TextReader reader("D:\\SHORT.BBS");
    ReadText read = readWithTextReader(reader);
    ASSERT_FALSE(read.lines.empty());
    EXPECT_EQ(read, readThePlainWay(bytes + last, TextLineBound));
}

// Only a regular file is read: a directory and a FIFO are refused at once,
// without waiting for a FIFO's writer.
TEST_F(OsTest, TextReadingOpensRegularFilesOnly) {
    makeDir("dir.bbs");
    ASSERT_EQ(::mkfifo((root + "/fifo.bbs").c_str(), 0600), 0);
    TextReader directory("D:\\DIR.BBS");
    EXPECT_FALSE(directory.isOpen());
    EXPECT_EQ(directory.openError(), EISDIR);
    TextReader fifo("D:\\FIFO.BBS");
    EXPECT_FALSE(fifo.isOpen());
    EXPECT_EQ(fifo.openError(), EINVAL);
    TextReader missing("D:\\MISSING.BBS");
    EXPECT_EQ(missing.openError(), ENOENT);
}

TEST_F(OsTest, TextWritingEndsLinesWithCrLf) {
    EXPECT_EQ(crLfText("a\nb\xC4\xC4 42\n\n"), "a\r\nb\xC4\xC4 42\r\n\r\n");
    EXPECT_EQ(crLfText("no line end"), "no line end");
}

TEST_F(OsTest, DeleteRemovesAFileOnce) {
    put("b.txt", "B");
    EXPECT_TRUE(deleteFile("D:\\B.TXT"));
    EXPECT_FALSE(fileExists("D:\\B.TXT"));
    EXPECT_FALSE(deleteFile("D:\\B.TXT"));
}

TEST_F(OsTest, FatDatesRoundTripAndClampBefore1980) {
    put("dated.txt", "d");
    uint16_t date = (19 << 9) | (12 << 5) | 31;   // 1999-12-31
    uint16_t time = (23 << 11) | (59 << 5) | 29;   // 23:59:58
    ASSERT_TRUE(stampFileDateTime("D:\\DATED.TXT", date, time));
    FoundFile found;
    ASSERT_TRUE(findNormalFile("D:\\DATED.TXT", found));
    EXPECT_EQ(found.fatDate, date);
    EXPECT_EQ(found.fatTime, time);
    EXPECT_EQ(fatDateOf(0), (1 << 5) | 1);   // 1970 reads as 1980-01-01
}

TEST_F(OsTest, ClockSeamFixesToday) {
    fixDateTime({2001, 2, 3, 4, 5, 6});
    LocalDateTime now = currentDateTime();
    EXPECT_EQ(now.year, 2001);
    EXPECT_EQ(now.day, 3);
    clearFixedDateTime();
    EXPECT_GE(currentDateTime().year, 2024);
}

TEST_F(OsTest, PathInCommandIsOneArgumentAndRunsNothing) {
    makeDir("odd");
    const std::string nasty = "it's a; touch PWNED $(touch PWNED2) `touch PWNED3` \"q\".txt";
    put("odd/" + nasty, "content");
    ::chdir(root.c_str());
    runCommand("cat " + commandPath("D:\\ODD\\" + nasty) + " > copied.txt");
    EXPECT_EQ(get("copied.txt"), "content");
    EXPECT_EQ(::access((root + "/PWNED").c_str(), F_OK), -1);
    EXPECT_EQ(::access((root + "/PWNED2").c_str(), F_OK), -1);
    EXPECT_EQ(::access((root + "/PWNED3").c_str(), F_OK), -1);
    EXPECT_EQ(shellQuote("a'b"), "'a'\\''b'");
    ::chdir("/");
}

// Ctrl-C in an outside program reaches the whole process group: the program
// waits on, while the outside program gets the default actions.
TEST_F(OsTest, InterruptsEndTheCommandNotTheProgram) {
    ::chdir(root.c_str());
    runCommand("kill -INT $PPID; kill -QUIT $PPID; echo waited > parent.txt");
    EXPECT_EQ(get("parent.txt"), "waited\n");
    runCommand("kill -INT $$; echo survived > child.txt");
    EXPECT_EQ(::access((root + "/child.txt").c_str(), F_OK), -1);
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);   // the program's own action is back
    ::chdir("/");
}

// Under a file-size limit a write that goes past it fails like any other,
// so that the sysop is told, instead of the program being ended by SIGXFSZ;
// outside programs get the usual action back.
TEST_F(OsTest, WritesPastTheFileSizeLimitFailAndEndNothing) {
    ::chdir(root.c_str());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {300, 300};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        letOversizedWritesFail();
        bool failed = !replaceTextFile("D:\\BIG.TXT", "D:\\BIG.BAK", std::string(1000, 'x') + "\n");
        bool small = replaceTextFile("D:\\SMALL.TXT", "D:\\SMALL.BAK", "fits\n");
        runCommand("kill -XFSZ $$; echo survived > child.txt");
        ::_exit(failed && small ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(::access((root + "/BIG.TXT").c_str(), F_OK), -1);
    EXPECT_EQ(get("SMALL.TXT"), "fits\r\n");
    EXPECT_EQ(::access((root + "/child.txt").c_str(), F_OK), -1);
    ::chdir("/");
}

// A console backend that counts what the process layer asks of it.
struct CountingBackend : ConsoleBackend {
    void present(const Console&) override { ++presents; }
    int readKey() override { return 27; }
    void bell() override {}
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    int presents = 0, suspends = 0, resumes = 0;
};

// An archiver's run: in its directory, in a session of its own (so without
// the sysop's terminal), with an empty input even when keys wait on the
// program's, and with no other descriptor of the program; what it prints on
// either output is captured, and the console is neither handed over nor
// repainted.
TEST_F(OsTest, CapturedRunHasItsOwnSessionNoInputAndPrintsNothing) {
    makeDir("work");
    int extra = ::open("/dev/null", O_RDONLY);   // without close-on-exec
    ASSERT_GE(extra, 3);
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    ASSERT_EQ(::write(keys[1], "y\n", 2), 2);
    ::close(keys[1]);
    int savedInput = ::dup(STDIN_FILENO);
    ::dup2(keys[0], STDIN_FILENO);
    ::close(keys[0]);
    ConsoleBackend* saved = consoleBackend();
    CountingBackend counting;
    setConsoleBackend(&counting);
    CapturedRun run = runCapturedCommand(
        root + "/work",
        "pwd; read -r pid name state parent group session rest < /proc/$$/stat; "
        "[ \"$session\" = $$ ] && echo own session; "
        "if IFS= read -r line; then echo \"input:$line\"; else echo no input; fi; "
        "[ -e /proc/$$/fd/" + std::to_string(extra) + " ] && echo inherited; "
        "if (: < /dev/tty) 2>/dev/null; then echo terminal; else echo no terminal; fi; "
        "echo to stderr >&2; exit 3");
    setConsoleBackend(saved);
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(extra);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.output, root + "/work\nown session\nno input\nno terminal\nto stderr\n");
    EXPECT_EQ(counting.suspends, 0);
    EXPECT_EQ(counting.resumes, 0);
    EXPECT_EQ(counting.presents, 0);
}

TEST_F(OsTest, CapturedRunTellsHowItEnded) {
    struct Case {
        const char* command;
        std::string directory;
        bool exited;
        int exitCode;
        int signal;
    };
    const Case cases[] = {
        {"exit 0", root, true, 0, 0},
        {"exit 2", root, true, 2, 0},
        {"kill -TERM $$", root, false, -1, SIGTERM},
        {"printf cut > FILE_ID.DIZ; kill -KILL $$", root, false, -1, SIGKILL},
        {"exit 0", root + "/missing", true, 127, 0},   // a directory it cannot enter runs nothing
    };
    for (const Case& c : cases) {
        CapturedRun run = runCapturedCommand(c.directory, c.command);
        EXPECT_EQ(run.exited, c.exited) << c.command;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(run.signal, c.signal) << c.command;
    }
}

// A child whose end the program cannot learn (its children are reaped
// elsewhere, here because SIGCHLD is ignored) never counts as a success.
TEST_F(OsTest, CapturedRunWhoseEndIsUnknownIsNoSuccess) {
    struct sigaction ignore {}, saved;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGCHLD, &ignore, &saved);
    CapturedRun run = runCapturedCommand(root, "echo done; exit 0");
    ::sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.output, "done\n");
}

// A chatty program neither fills the memory nor waits on a full pipe: its
// last bytes are kept.
TEST_F(OsTest, CapturedOutputKeepsOnlyItsEnd) {
    CapturedRun run = runCapturedCommand(root, "head -c 3000000 /dev/zero | tr '\\0' x; echo; echo LAST >&2");
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.output.size(), CapturedOutputLimit);
    EXPECT_EQ(run.output.substr(run.output.size() - 9), "xxx\nLAST\n");
}

// A program that the command leaves running (holding the output open) ends
// with it, and the run does not wait for it.
TEST_F(OsTest, CapturedRunEndsWhatItLeftRunning) {
    auto started = std::chrono::steady_clock::now();
    CapturedRun run = runCapturedCommand(root, "sleep 60 & echo $! > sleeper.pid; echo started");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(run.output, "started\n");
    const std::string stat = "/proc/" + std::to_string(std::atoi(get("sleeper.pid").c_str())) + "/stat";
    auto state = [&] {
        std::ifstream in(stat);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ASSERT_NE(stat, "/proc/0/stat");
    auto gone = [&] {   // gone, or a zombie waiting for its reaper
        std::string now = state();
        return now.empty() || now.find(") Z ") != std::string::npos;
    };
    for (int k = 0; k < 100 && !gone(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(gone()) << state();
}

}  // namespace
