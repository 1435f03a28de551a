// Descriptions from FILE_ID.DIZ: recognition, command lines, the text of the
// file, the real archivers on real and freshly made archives, a stand-in
// archiver that shows what the program hands it, and the keys I and Alt-I.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/import.h"
#include "config/bbsconfig.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "os/process.h"
#include "tests/support/browserfixture.h"
#include "ui/frame.h"

namespace fs = std::filesystem;

namespace {

const std::string DataDir = MORVANTI_SOURCE_DIR "/tests/data/";
constexpr char Sep = static_cast<char>(LineSeparator);

std::string data(const std::string& relative) { return readHostFile(DataDir + relative); }

// The lines of a text with CR LF (or LF) line ends, joined as a description.
std::string joined(std::string text, const std::string& lineEnd = "\r\n") {
    std::string out;
    for (std::size_t at = 0;;) {
        std::size_t end = text.find(lineEnd, at);
        if (end == std::string::npos) return out + text.substr(at);
        out += text.substr(at, end - at) + Sep;
        at = end + lineEnd.size();
    }
}

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

void putLittleEndian(std::string& out, unsigned long value, int bytes) {
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

unsigned long crc32Of(std::string_view bytes) {
    unsigned long crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc ^ 0xFFFFFFFF;
}

// A RAR archive (the format of RAR 1.5 to 4) with its members stored, written
// here byte by byte: Debian has unrar-free to read RAR, nothing to make it.
std::string storedRar(const std::vector<std::pair<std::string, std::string>>& members) {
    auto block = [](const std::string& body) {   // a header: the low half of its CRC-32, then the header
        std::string out;
        putLittleEndian(out, crc32Of(body) & 0xFFFF, 2);
        return out + body;
    };
    std::string mainHeader = "\x73";
    putLittleEndian(mainHeader, 0, 2);    // flags
    putLittleEndian(mainHeader, 13, 2);   // header size
    putLittleEndian(mainHeader, 0, 6);    // reserved
    std::string out = std::string("Rar!\x1A\x07\0", 7) + block(mainHeader);
    for (const auto& [name, bytes] : members) {
        std::string header = "\x74";
        putLittleEndian(header, 0x8000, 2);   // flags: a data size follows
        putLittleEndian(header, 32 + name.size(), 2);
        putLittleEndian(header, bytes.size(), 4);   // packed
        putLittleEndian(header, bytes.size(), 4);   // unpacked
        header += '\0';                             // made on DOS
        putLittleEndian(header, crc32Of(bytes), 4);
        putLittleEndian(header, 0x5A8C4000, 4);     // 2025-04-12 08:00
        header += "\x14\x30";                       // version 2.0, stored
        putLittleEndian(header, name.size(), 2);
        putLittleEndian(header, 0x20, 4);           // attribute: archive
        out += block(header + name) + bytes;
    }
    std::string end = "\x7B";
    putLittleEndian(end, 0x4000, 2);
    putLittleEndian(end, 7, 2);
    return out + block(end);
}

// ---- Recognition and command lines ----

class ArchiverTable : public ::testing::Test {
protected:
    void SetUp() override {
        setDefaultSettings();
        for (const char* line : {"unZIP UNZIP", "ZIP PKZIP", "ARJ ARJ", "RAR RAR", "LZH LHA"})
            applyConfigurationLine(line);
    }
};

TEST_F(ArchiverTable, FirstBytesChooseTheFirstMatchingExtractor) {
    struct Case {
        const char* what;
        std::string header;
        int index;
    };
    const Case cases[] = {
        {"ZIP goes to unZIP, never to ZIP", std::string("PK\3\4\x14\0\0\0\x08\0", 10), UnzipArchiver},
        {"ARJ", std::string("\x60\xEA\x2A\0\x1E\x04\x01\0\x10\0", 10), ArjArchiver},
        {"RAR", std::string("Rar!\x1A\x07\0\xCF\x90\x73", 10), RarArchiver},
        {"LZH level 0/1: -lh at offset 2", std::string("\x24\x9C-lh5-\x10\x02\0", 10), LzhArchiver},
        // A level-2 header begins with its 16-bit size: the zero high byte
        // before the method name does not hide it.
        {"LZH level 2: a zero byte before -lh", std::string("\x2D\0-lh0-1\0\0", 10), LzhArchiver},
        {"a zero byte before the ARJ mark", std::string("\0\x60\xEA", 3), ArjArchiver},
        {"signature later in the bytes", "xyPK\3\4", UnzipArchiver},
        {"signature cut by the end of the bytes", "12345678-l", -1},
        {"plain text", "Hello, sysop", -1},
        {"nothing read", "", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(extractingArchiverOf(c.header), c.index) << c.what;
}

TEST_F(ArchiverTable, ArchiversWithoutTheirKeywordAreNeverChosen) {
    setDefaultSettings();
    applyConfigurationLine("ZIP zip");   // makes archives only
    applyConfigurationLine("LZH lha");
    EXPECT_EQ(extractingArchiverOf("PK\3\4"), -1);
    EXPECT_EQ(extractingArchiverOf("\x60\xEA"), -1);
    EXPECT_EQ(extractingArchiverOf("Rar!"), -1);
    EXPECT_EQ(extractingArchiverOf(std::string("\x2D\0-lh0-", 7)), LzhArchiver);
}

TEST_F(ArchiverTable, CommandLineOfEachArchiver) {
    struct Case {
        int index;
        int useInfoZip;
        const char* command;
    };
    const Case cases[] = {
        {UnzipArchiver, 1, "UNZIP -e -C '/f/X.ZIP' FILE_ID.DIZ"},
        {UnzipArchiver, 0, "UNZIP -e '/f/X.ZIP' FILE_ID.DIZ"},
        {ArjArchiver, 1, "ARJ e '/f/X.ZIP' FILE_ID.DIZ"},
        {ArjArchiver, 0, "ARJ e '/f/X.ZIP' FILE_ID.DIZ"},
        {RarArchiver, 1, "RAR e -ep -std '/f/X.ZIP' FILE_ID.DIZ"},
        {LzhArchiver, 1, "LHA x '/f/X.ZIP' FILE_ID.DIZ file_id.diz"},
    };
    for (const Case& c : cases) {
        settings.useInfoZip = static_cast<int16_t>(c.useInfoZip);
        EXPECT_EQ(extractCommand(c.index, "'/f/X.ZIP'"), c.command);
    }
}

// ---- The text of FILE_ID.DIZ ----

TEST(DizText, LinesJoinedWithEveryCharacterKept) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const std::string S(1, Sep);
    const Case cases[] = {
        {"a final line end leaves an empty last line", "A\r\nB\r\n", "A" + S + "B" + S},
        {"without the final line end", "A\r\nB", "A" + S + "B"},
        {"empty file", "", ""},
        {"LF line ends", "A\nB\n", "A" + S + "B" + S},
        {"a CR alone ends a line", "A\rB", "A" + S + "B"},
        {"CRs before an LF end one line", "A\r\r\nB", "A" + S + "B"},
        {"blanks and empty lines stay", "  A  \r\n\r\n B", "  A  " + S + S + " B"},
        {"0xA7 is a line break", "A\xA7" "B", "A" + S + "B"},
        {"Ctrl-Z ends the text", "A\r\nB\x1A" "C\r\n", "A" + S + "B"},
        {"a zero byte shows as a blank", std::string("A\0B", 3), "A B"},
        {"CP437 art stays", "\xB0\xB1\xB2\xDB x \xDB\r\n", "\xB0\xB1\xB2\xDB x \xDB" + S},
    };
    for (const Case& c : cases) {
        DizText diz = descriptionOfDiz(c.bytes, false);
        EXPECT_EQ(diz.text, c.text) << c.what;
        EXPECT_FALSE(diz.cut) << c.what;
    }
}

TEST(DizText, RealFilesKeepTheirLines) {
    std::string art = data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    EXPECT_EQ(descriptionOfDiz(art, false).text, joined(art));
    std::string lfOnly = data("diz/SuperHackerDocs_INTER54.DOC_FILE_ID.DIZ");
    EXPECT_EQ(descriptionOfDiz(lfOnly, false).text, joined(lfOnly, "\n"));
    EXPECT_EQ(descriptionOfDiz(lfOnly, false).text.rfind("x86/MS-DOS Interrupt List, Release 54" + std::string(1, Sep), 0),
              0u);
}

// A binary file (a PGP signature stored as FILE_ID.DIZ) gives a description
// that a saved FILES.BBS holds and gives back whole.
TEST(DizText, BinaryFileGivesATextTheListKeeps) {
    std::string binary = data("diz/SuperHackerDocs_PGP-SIGS.ZIP_SIG_FILE_ID.DIZ");
    ASSERT_FALSE(binary.empty());
    DizText diz = descriptionOfDiz(binary, false);
    EXPECT_EQ(diz.text.find_first_of(std::string("\0\r\n\x1A", 4)), std::string::npos);
    EXPECT_LE(diz.text.size(), static_cast<std::size_t>(DescriptionLimit));
}

TEST(DizText, LongTextIsCutAfterTheLastWholeLineThatFits) {
    std::string line99(99, 'x');
    std::string bytes;
    for (int k = 0; k < 20; ++k) bytes += line99 + "\r\n";   // 20 lines of 100 characters each
    DizText diz = descriptionOfDiz(bytes, false);
    EXPECT_TRUE(diz.cut);
    std::string fifteen;
    for (int k = 0; k < 15; ++k) fifteen += (k ? std::string(1, Sep) : "") + line99;
    EXPECT_EQ(diz.text, fifteen);   // 1499 characters; a sixteenth line would need 1599

    struct Case {
        const char* what;
        std::string bytes;
        bool more;
        std::string text;
        bool cut;
    };
    const std::string full(DescriptionLimit, 'y');
    const Case cases[] = {
        {"one line that fills the description", full, false, full, false},
        {"one line longer than a description", full + "zz", false, full, true},
        {"a line end right after the last fitting line", full + "\r\nB", false, full, true},
        {"the file goes on: its last line read may be a part", "A\r\nBB", true, "A", true},
        {"the file goes on after a whole line", "A\r\n", true, "A", true},
        {"the file goes on, but a Ctrl-Z ended it", "A\r\nB\x1A", true, "A" + std::string(1, Sep) + "B", false},
    };
    for (const Case& c : cases) {
        DizText cutDiz = descriptionOfDiz(c.bytes, c.more);
        EXPECT_EQ(cutDiz.text, c.text) << c.what;
        EXPECT_EQ(cutDiz.cut, c.cut) << c.what;
        EXPECT_LE(cutDiz.text.size(), static_cast<std::size_t>(DescriptionLimit)) << c.what;
    }
}

// ---- The private directory and the file read from it ----

class PrivateDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        char templateName[] = "/tmp/morvanti-private-test-XXXXXX";
        ASSERT_NE(::mkdtemp(templateName), nullptr);
        base = templateName;
        ASSERT_EQ(::setenv("TMPDIR", base.c_str(), 1), 0);
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        std::error_code error;
        fs::remove_all(base, error);
    }
    std::string base;
};

TEST_F(PrivateDirectory, IsMadeAfreshForThisUserAndRemovedWithItsContents) {
    std::string one = makePrivateDirectory();
    std::string two = makePrivateDirectory();
    ASSERT_FALSE(one.empty());
    EXPECT_NE(one, two);
    EXPECT_EQ(fs::path(one).parent_path(), fs::path(base));
    struct stat info;
    ASSERT_EQ(::stat(one.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // What an archive may leave: nested directories without write permission
    // and a link to a directory outside, whose contents must stay.
    std::string outside = base + "/outside";
    fs::create_directories(outside);
    ASSERT_TRUE(writeHostFile(outside + "/keep.txt", "keep"));
    fs::create_directories(one + "/a/b");
    ASSERT_TRUE(writeHostFile(one + "/a/b/f.txt", "x"));
    fs::create_symlink(outside, one + "/a/link");
    ::chmod((one + "/a/b").c_str(), 0500);
    ::chmod((one + "/a").c_str(), 0500);
    removePrivateDirectory(one);
    removePrivateDirectory(two);
    EXPECT_FALSE(fs::exists(one));
    EXPECT_FALSE(fs::exists(two));
    EXPECT_EQ(readHostFile(outside + "/keep.txt"), "keep");
}

// A run that ended without removing its private directories (a crash) leaves
// nothing for the sysop: the directory's name carries the process id, and the
// first private directory of a run in a directory for temporary files removes
// those of processes that are gone. Only this program's own names, owned by
// this user, and never through a link.
TEST_F(PrivateDirectory, NameCarriesTheProcessAndLeftoversOfEndedRunsAreRemoved) {
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string goneId = std::to_string(gone), self = std::to_string(::getpid());
    const std::string ended = "morvanti-" + goneId + "-";
    enum Kind { Directory, File, Link, OtherUsers };
    struct Case {
        const char* what;
        std::string name;
        Kind kind;
        bool removed;
    };
    const Case cases[] = {
        {"a run that ended, with what it held", ended + "aB3xY9", Directory, true},
        {"another run that ended", ended + "000000", Directory, true},
        {"this run", "morvanti-" + self + "-Qw12Er", Directory, false},
        {"process 1 runs", "morvanti-1-abcdef", Directory, false},
        {"five characters after the id", ended + "abcde", Directory, false},
        {"seven characters after the id", ended + "abcdefg", Directory, false},
        {"a dot among them", ended + "abc.ef", Directory, false},
        {"an id with a leading zero", "morvanti-0" + goneId + "-abcdef", Directory, false},
        {"no id", "morvanti--abcdef", Directory, false},
        {"a name without an id", "morvanti-abcdef", Directory, false},
        {"a name in another case", "Morvanti-" + goneId + "-abcdef", Directory, false},
        {"a regular file", ended + "fiLe01", File, false},
        {"a link to a directory", ended + "liNk01", Link, false},
        {"another user's directory", ended + "otHer1", OtherUsers, false},
    };
    const std::string outside = base + "/outside";
    fs::create_directories(outside);
    ASSERT_TRUE(writeHostFile(outside + "/keep.txt", "keep"));
    for (const Case& c : cases) {
        const std::string path = base + "/" + c.name;
        if (c.kind == Link) {
            fs::create_symlink(outside, path);
        } else if (c.kind == File) {
            ASSERT_TRUE(writeHostFile(path, "x"));
        } else {
            fs::create_directories(path + "/sub");
            ASSERT_TRUE(writeHostFile(path + "/sub/FILE_ID.DIZ", "x"));
            ::chmod((path + "/sub").c_str(), 0500);
        }
        if (c.kind == OtherUsers && (::geteuid() != 0 || ::chown(path.c_str(), 65534, 65534) != 0))
            fs::remove_all(path);   // only root can make one
    }

    std::string made = makePrivateDirectory();
    ASSERT_FALSE(made.empty());
    const std::string madeName = fs::path(made).filename().string();
    EXPECT_EQ(madeName.substr(0, madeName.size() - 6), "morvanti-" + self + "-") << madeName;
    EXPECT_EQ(madeName.size(), ("morvanti-" + self + "-XXXXXX").size()) << madeName;
    for (const Case& c : cases) {
        if (c.kind == OtherUsers && ::geteuid() != 0) continue;
        EXPECT_EQ(fs::exists(fs::symlink_status(base + "/" + c.name)), !c.removed) << c.what;
    }
    EXPECT_EQ(readHostFile(outside + "/keep.txt"), "keep");
    removePrivateDirectory(made);
    for (const Case& c : cases) ::chmod((base + "/" + c.name + "/sub").c_str(), 0700);
}

TEST_F(PrivateDirectory, FileIsReadInAnyCaseOnlyWhenRegularAndOnlyUpToTheLimit) {
    std::string dir = makePrivateDirectory();
    ASSERT_FALSE(dir.empty());
    std::string bytes;
    bool more = true;
    EXPECT_EQ(readPrivateFile(dir, "FILE_ID.DIZ", 10, bytes, more), PrivateFile::Missing);

    ASSERT_TRUE(writeHostFile(dir + "/File_id.diz", "0123456789abc"));
    EXPECT_EQ(readPrivateFile(dir, "FILE_ID.DIZ", 10, bytes, more), PrivateFile::Read);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(more);
    EXPECT_EQ(readPrivateFile(dir, "FILE_ID.DIZ", 13, bytes, more), PrivateFile::Read);
    EXPECT_EQ(bytes, "0123456789abc");
    EXPECT_FALSE(more);

    // The exact spelling wins; a link is never followed, a fifo never waited for.
    ASSERT_TRUE(writeHostFile(base + "/secret.txt", "SECRET"));
    fs::create_symlink(base + "/secret.txt", dir + "/FILE_ID.DIZ");
    EXPECT_EQ(readPrivateFile(dir, "FILE_ID.DIZ", 100, bytes, more), PrivateFile::Read);
    EXPECT_EQ(bytes, "0123456789abc");
    fs::remove(dir + "/File_id.diz");
    EXPECT_EQ(readPrivateFile(dir, "FILE_ID.DIZ", 100, bytes, more), PrivateFile::NotRegular);
    EXPECT_EQ(bytes, "");
    fs::remove(dir + "/FILE_ID.DIZ");
    ASSERT_EQ(::mkfifo((dir + "/file_id.diz").c_str(), 0600), 0);
    EXPECT_EQ(readPrivateFile(dir, "FILE_ID.DIZ", 100, bytes, more), PrivateFile::NotRegular);
    removePrivateDirectory(dir);
}

// ---- Importing in an area ----

class ImportTest : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        scratch = tempDir + "/scratch";
        fs::create_directories(scratch);
        ASSERT_EQ(::setenv("TMPDIR", scratch.c_str(), 1), 0);
        for (const char* line : {"unZIP unzip", "ZIP zip", "ARJ arj", "RAR unrar", "LZH lha"})
            applyConfigurationLine(line);
        uploads = host("C:\\LORA\\FILES\\UPLOAD\\");
        archiveFailures = {};
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        if (!savedPath.empty()) ::setenv("PATH", savedPath.c_str(), 1);
        bbsInfo = BbsSystemInfo{};
        BrowserFixture::TearDown();
    }

    // The download-counter characters of the BBS's CONFIG.DAT (0: none).
    void useCounters(char open, char close) {
        ASSERT_TRUE(writeConfigDat(tempDir + "/LORA/CONFIG.DAT", "Sysop Name", "Test BBS", 2, 280, 1, 0, open, close));
        ASSERT_TRUE(loadBbsSystemInfo());
    }
    // An archive that the stand-in archiver takes for ARJ.
    void putArchive(const std::string& name) { put(name, std::string("\x60\xEA\x2A\0", 4)); }

    void put(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(writeHostFile(uploads + "/" + name, bytes));
    }
    // Makes an archive in the area with the real zip or arj (and the options).
    void makeArchive(const std::string& tool, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& members, const std::string& options = "") {
        std::string work = tempDir + "/make";
        fs::create_directories(work);
        std::string command = "cd " + shellQuote(work) + " && " +
                              (tool == "zip" ? "zip -q -X -y " : "arj a -y ") + options + " " +
                              shellQuote(uploads + "/" + name);
        for (const auto& [member, bytes] : members) {
            if (bytes.rfind("->", 0) == 0)
                fs::create_symlink(bytes.substr(2), work + "/" + member);
            else
                ASSERT_TRUE(writeHostFile(work + "/" + member, bytes));
            command += " " + shellQuote(member);
        }
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
        fs::remove_all(work);
    }
    // The import of one slot. Whatever the archiver prints is captured: none
    // of it reaches the program's own output (the terminal).
    std::string import(const BrowserState& state, int slot) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string text = importFileIdDiz(state, slot);
        archiverOutput = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(archiverOutput, "") << slotRecord(slot).name;
        return text;
    }
    void press(BrowserState& state, int pressed) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        runBrowserKey(state, pressed);
        archiverOutput = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(archiverOutput, "");
    }
    bool scratchIsEmpty() const { return fs::is_empty(scratch); }
    // Screen row 1..25, columns 21 to 61: where the import's box stands.
    static std::string boxRow(int screenRowNumber) { return screenRow(screenRowNumber).substr(20, 41); }

    // A stand-in archiver on PATH, configured as the ARJ program: it writes
    // its working directory, arguments and input into a log, then leaves in
    // its directory what FAKEARC_MODE asks for, prints FAKEARC_SAY and ends
    // with the exit code FAKEARC_EXIT.
    void useStandInArchiver(const std::string& mode, const std::string& source = "") {
        std::string bin = tempDir + "/bin";
        fs::create_directories(bin);
        ASSERT_TRUE(writeHostFile(bin + "/fakearc",
                                  "#!/bin/sh\n"
                                  "{ pwd; echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                                  "  printf 'link:%s\\n' \"$(readlink -- \"$2\")\"\n"
                                  "  if IFS= read -r line; then echo \"input:$line\"; else echo 'no input'; fi\n"
                                  "} > \"$FAKEARC_LOG\"\n"
                                  "case \"$FAKEARC_MODE\" in\n"
                                  "  copy) cp \"$FAKEARC_SOURCE\" FILE_ID.DIZ ;;\n"
                                  "  link) ln -s \"$FAKEARC_SOURCE\" FILE_ID.DIZ ;;\n"
                                  "  fifo) mkfifo FILE_ID.DIZ ;;\n"
                                  "  killed) printf 'a cut te' > FILE_ID.DIZ; kill -KILL $$ ;;\n"
                                  "esac\n"
                                  "printf \"$FAKEARC_SAY\"\n"
                                  "exit \"${FAKEARC_EXIT:-0}\"\n"));
        ::chmod((bin + "/fakearc").c_str(), 0755);
        if (savedPath.empty()) savedPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
        ::setenv("FAKEARC_LOG", (tempDir + "/fakearc.log").c_str(), 1);
        ::setenv("FAKEARC_MODE", mode.c_str(), 1);
        ::setenv("FAKEARC_SOURCE", source.c_str(), 1);
        ::setenv("FAKEARC_SAY", "", 1);
        ::setenv("FAKEARC_EXIT", "0", 1);
        settings.archivers[ArjArchiver].program[0] = '\0';
        applyConfigurationLine("ARJ fakearc");
    }
    void useStandInForLzh() {
        settings.archivers[LzhArchiver].program[0] = '\0';
        applyConfigurationLine("LZH fakearc");
    }
    std::string standInLog() const { return readHostFile(tempDir + "/fakearc.log"); }

    std::string scratch;
    std::string uploads;
    std::string archiverOutput;
    std::string savedPath;
};

// The real archivers on real archives and on archives made now. An archive
// without FILE_ID.DIZ is no failure. Each case leaves nothing behind in the
// directory for temporary files.
TEST_F(ImportTest, RealArchiversGiveTheTextOfFileIdDiz) {
    if (!installed("zip") || !installed("arj") || !installed("unzip") || !installed("lha"))
        GTEST_SKIP() << "zip, unzip, arj and lha (lhasa) are needed";
    const std::string S(1, Sep);
    makeArchive("zip", "MADE.ZIP", {{"FILE_ID.DIZ", "A\r\nB\r\n"}, {"README.TXT", "hello"}});
    makeArchive("zip", "LOWER.ZIP", {{"file_id.diz", "lower case\r\n"}});
    makeArchive("arj", "MADE.ARJ", {{"FILE_ID.DIZ", "ARJ made\r\nnow"}, {"README.TXT", "hello"}});
    makeArchive("zip", "NODIZ.ZIP", {{"README.TXT", "hello"}});
    makeArchive("zip", "EMPTY.ZIP", {{"FILE_ID.DIZ", ""}, {"README.TXT", "hello"}});
    makeArchive("arj", "EMPTY.ARJ", {{"FILE_ID.DIZ", ""}});
    put("2ALL.ZIP", data("archives/2all.zip"));
    put("ed&d101a.zip", data("archives/ed&d101a.zip"));
    put("CHAP2.ARJ", data("archives/CHAP2.ARJ"));
    put("DEMO.LZH", data("archives/DEMO.LZH"));
    put("PGP-SIGS.ZIP", data("archives/PGP-SIGS.ZIP"));
    BrowserState state = loadState("MADE.ZIP     old\n"
                              "LOWER.ZIP    old\n"
                              "MADE.ARJ     old\n"
                              "NODIZ.ZIP    stays\n"
                              "EMPTY.ZIP    old\n"
                              "EMPTY.ARJ    old\n"
                              "2ALL.ZIP     old\n"
                              "ED&D101A.ZIP old\n"
                              "CHAP2.ARJ    stays\n"
                              "DEMO.LZH     old\n"
                              "PGP-SIGS.ZIP stays\n");
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"ZIP made now", "A" + S + "B" + S},
        {"member stored in lower case", "lower case" + S},
        {"ARJ made now", "ARJ made" + S + "now"},
        {"ZIP without FILE_ID.DIZ", "stays"},
        {"an empty FILE_ID.DIZ in a ZIP", ""},
        {"an empty FILE_ID.DIZ in an ARJ", ""},
        {"member stored as File_id.diz", joined(data("diz/BFDS_2all.zip_File_id.diz"))},
        {"\"&\" in the archive's name", joined(data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ"))},
        {"real ARJ without FILE_ID.DIZ", "stays"},
        {"LZH: lhasa gives the member a lower-case name",
         "DEMO LZH ARCHIVE" + S + "A file inside an LZH archive." + S},
        {"FILE_ID.DIZ only in a folder", "stays"},
    };
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        const Case& c = cases[slot];
        EXPECT_EQ(import(state, slot), c.text) << c.what << "\n" << archiveFailures.firstReason;
        EXPECT_EQ(archiveFailures.count, 0) << c.what << "\n" << archiveFailures.firstReason;
        EXPECT_TRUE(scratchIsEmpty()) << c.what;
    }
}

TEST_F(ImportTest, RarArchiveIsRecognisedAndGivesNothingWithoutFileIdDiz) {
    if (!installed("unrar")) GTEST_SKIP() << "unrar (unrar-free) is not installed";
    put("UNICODE.RAR", data("archives/rar/rar5_unicode.rar"));
    BrowserState state = loadState("UNICODE.RAR  A RAR 5 archive\n");
    EXPECT_EQ(import(state, 0), "A RAR 5 archive");
    EXPECT_EQ(boxRow(12), cp437("║ Reading FILE_ID.DIZ from UNICODE.RAR  ║"));
    EXPECT_TRUE(scratchIsEmpty());
}

// The box, and the archive handed over as a link of a plain name to its
// path, whatever that holds; the archiver runs in a directory of its own with
// an empty input.
TEST_F(ImportTest, ArchiverGetsALinkToTheArchiveAnEmptyInputAndAPrivateDirectory) {
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    const std::string name = "IT'S$(X)`Y`.ARJ";
    put(name, std::string("\x60\xEA\x2A\0", 4));
    BrowserState state = loadState(name + "  old\n");

    // Keys waiting on the program's input must not reach the archiver.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "y\n", 2), 2);
    ::close(pipeEnds[1]);
    int savedInput = ::dup(0);
    ::dup2(pipeEnds[0], 0);
    ::close(pipeEnds[0]);
    std::string text = import(state, 0);
    ::dup2(savedInput, 0);
    ::close(savedInput);

    EXPECT_EQ(text, joined(data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ")));
    std::string log = standInLog();
    std::string directory = log.substr(0, log.find('\n'));
    EXPECT_EQ(fs::path(directory).parent_path(), fs::path(scratch)) << log;
    EXPECT_EQ(log.substr(log.find('\n') + 1),
              "3\n[e]\n[ARCHIVE.ARJ]\n[FILE_ID.DIZ]\nlink:" + host("C:\\LORA\\FILES\\UPLOAD\\" + name) +
                  "\nno input\n");
    EXPECT_FALSE(fs::exists(directory));
    EXPECT_TRUE(scratchIsEmpty());
    EXPECT_EQ(boxRow(11), cp437("╔═══════════════════════════════════════╗"));
    EXPECT_EQ(boxRow(12), cp437("║ Reading FILE_ID.DIZ from IT'S$(X)`Y`. ║"));
    EXPECT_EQ(boxRow(13), cp437("╚═══════════════════════════════════════╝"));
    EXPECT_EQ(console.cursor, CursorShape::Hidden);
}

// A download path without a drive is relative to the program's directory;
// the link that the archiver, which runs elsewhere, gets points to it made
// absolute.
TEST_F(ImportTest, RelativeDownloadPathReachesTheArchiverAbsolute) {
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    setAreas({{"Relative", 3, "FILES\\REL\\", "", 0, 0, false}});
    ASSERT_TRUE(writeHostFile(tempDir + "/FILES/REL/X.ARJ", std::string("\x60\xEA\x2A\0", 4)));
    ASSERT_TRUE(writeHostFile(tempDir + "/FILES/REL/FILES.BBS", "X.ARJ        old\r\n"));
    BrowserState state;
    ASSERT_TRUE(readAreaRecord(1, state.area));
    readFileList(1);
    ASSERT_EQ(lastSlot(), 0);
    EXPECT_EQ(import(state, 0), joined(data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ")));
    std::string log = standInLog();
    EXPECT_EQ(log.substr(log.find('\n') + 1),
              "3\n[e]\n[ARCHIVE.ARJ]\n[FILE_ID.DIZ]\nlink:" + fs::current_path().string() + "/FILES/REL/X.ARJ\nno input\n");
}

// Only the first ten bytes are looked at; an LZH archive is asked for both
// spellings of the name.
TEST_F(ImportTest, FirstTenBytesChooseTheArchiver) {
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    useStandInForLzh();
    put("LATE.LZH", "12345678-lh5-");
    put("EARLY.LZH", data("archives/DEMO.LZH"));
    BrowserState state = loadState("LATE.LZH     stays\n"
                              "EARLY.LZH    old\n");
    EXPECT_EQ(import(state, 0), "stays");
    EXPECT_FALSE(fs::exists(tempDir + "/fakearc.log"));
    EXPECT_EQ(import(state, 1), joined(data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ")));
    std::string log = standInLog();
    EXPECT_EQ(log.substr(log.find('\n') + 1),
              "4\n[x]\n[ARCHIVE.LZH]\n[FILE_ID.DIZ]\n[file_id.diz]\nlink:" + host("C:\\LORA\\FILES\\UPLOAD\\EARLY.LZH") +
                  "\nno input\n");
}

// A FILE_ID.DIZ that an earlier run left in the current directory is never
// read, and the file is left alone; links and fifos that an archive plants
// are not read either.
TEST_F(ImportTest, OnlyARegularFileThatTheArchiverMadeNowIsRead) {
    ASSERT_TRUE(writeHostFile(tempDir + "/FILE_ID.DIZ", "STALE\r\n"));
    ASSERT_TRUE(writeHostFile(tempDir + "/secret.txt", "SECRET\r\n"));
    put("X.ARJ", std::string("\x60\xEA\x2A\0", 4));
    BrowserState state = loadState("X.ARJ        stays\n");
    for (const char* mode : {"none", "link", "fifo"}) {
        useStandInArchiver(mode, tempDir + "/secret.txt");
        EXPECT_EQ(import(state, 0), "stays") << mode;
        EXPECT_TRUE(scratchIsEmpty()) << mode;
    }
    EXPECT_EQ(readHostFile(tempDir + "/FILE_ID.DIZ"), "STALE\r\n");
}

// Archivers read their archive argument as a pattern: each must get exactly
// the archive of the entry, never another one of the directory whose name
// the entry's name matches as a pattern.
TEST_F(ImportTest, ArchiveNamesAreNeverPatterns) {
    struct Case {
        const char* archiver;
        std::string name;    // holds no FILE_ID.DIZ
        std::string other;   // matched by `name` as a pattern, holds one
    };
    const Case cases[] = {
        {"unzip", "Q[1].ZIP", "Q1.ZIP"}, {"unzip", "Z?.ZIP", "ZX.ZIP"},    {"unzip", "A*.ZIP", "AB.ZIP"},
        {"arj", "H?.ARJ", "HX.ARJ"},     {"arj", "J[1].ARJ", "J1.ARJ"},    {"arj", "K*.ARJ", "KA.ARJ"},
        {"lha", "L[1].LZH", "L1.LZH"},   {"lha", "M?.LZH", "MX.LZH"},      {"lha", "N*.LZH", "NA.LZH"},
        {"unrar", "R[1].RAR", "R1.RAR"}, {"unrar", "S?.RAR", "SX.RAR"},    {"unrar", "T*.RAR", "TA.RAR"},
    };
    std::string lzhWithout = data("archives/DEMO.LZH");
    lzhWithout[lzhWithout.find("FILE_ID.DIZ") + 10] = 'X';   // the member becomes FILE_ID.DIX
    std::string listed;
    for (const Case& c : cases) {
        const std::string tool = c.archiver;
        if (!installed(c.archiver) || (tool != "lha" && tool != "unrar" && !installed(tool == "unzip" ? "zip" : "arj")))
            continue;
        if (tool == "unzip") {
            makeArchive("zip", c.name, {{"README.TXT", "hello"}});
            makeArchive("zip", c.other, {{"FILE_ID.DIZ", "other\r\n"}});
        } else if (tool == "arj") {
            makeArchive("arj", c.name, {{"README.TXT", "hello"}});
            makeArchive("arj", c.other, {{"FILE_ID.DIZ", "other\r\n"}});
        } else if (tool == "lha") {
            put(c.name, lzhWithout);
            put(c.other, data("archives/DEMO.LZH"));
        } else {
            put(c.name, storedRar({{"README.TXT", "hello"}}));
            put(c.other, storedRar({{"FILE_ID.DIZ", "other\r\n"}}));
        }
        listed += c.name + std::string(13 - c.name.size(), ' ') + "stays\n" + c.other +
                  std::string(13 - c.other.size(), ' ') + "old\n";
    }
    if (listed.empty()) GTEST_SKIP() << "none of unzip, arj, lha and unrar is installed";
    BrowserState state = loadState(listed);
    for (int slot = 0; slot <= lastSlot(); slot += 2) {
        const std::string name = slotRecord(slot).name;
        EXPECT_EQ(import(state, slot), "stays") << name;
        EXPECT_NE(import(state, slot + 1), "old") << slotRecord(slot + 1).name;   // the other one gives its own
        EXPECT_TRUE(scratchIsEmpty()) << name;
    }
}

TEST_F(ImportTest, PlantedLinkInARealZipIsNotRead) {
    if (!installed("zip") || !installed("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    ASSERT_TRUE(writeHostFile(tempDir + "/secret.txt", "SECRET\r\n"));
    makeArchive("zip", "LINK.ZIP", {{"FILE_ID.DIZ", "->" + tempDir + "/secret.txt"}});
    BrowserState state = loadState("LINK.ZIP     stays\n");
    EXPECT_EQ(import(state, 0), "stays") << archiveFailures.firstReason;
    EXPECT_TRUE(scratchIsEmpty());
}

// A text longer than a description keeps its whole lines that fit, and the
// sysop is told in a box that waits for a key.
TEST_F(ImportTest, LongFileIdDizIsCutAndTheSysopIsTold) {
    std::string bytes, fifteen;
    for (int k = 0; k < 40; ++k) {
        char line[120];
        std::snprintf(line, sizeof line, "%02d%097d", k, 0);   // 99 characters
        bytes += std::string(line) + "\r\n";
        if (k < 15) fifteen += (k ? std::string(1, Sep) : "") + line;
    }
    ASSERT_TRUE(writeHostFile(tempDir + "/long.diz", bytes));
    useStandInArchiver("copy", tempDir + "/long.diz");
    put("LONG.ARJ", std::string("\x60\xEA\x2A\0", 4));
    BrowserState state = loadState("LONG.ARJ     old\n");
    backend.push({'x'});
    EXPECT_EQ(import(state, 0), fifteen);
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(boxRow(11), cp437("╔═══════════════════════════════════════╗"));
    EXPECT_EQ(boxRow(12), cp437("║ FILE_ID.DIZ of LONG.ARJ     is longer ║"));
    EXPECT_EQ(boxRow(13), cp437("║ than a description: only the lines    ║"));
    EXPECT_EQ(boxRow(14), cp437("║ that fit were taken.                  ║"));
    EXPECT_EQ(boxRow(15), cp437("╚═══════════════════════════════════════╝"));
}

// Names that would reach outside the download directory are never opened,
// nor handed to an archiver.
TEST_F(ImportTest, NamesThatLeaveTheAreaAreNeverExtracted) {
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    ASSERT_TRUE(writeHostFile(host("C:\\LORA\\FILES\\OUT.ARJ"), std::string("\x60\xEA\x2A\0", 4)));
    BrowserState state = loadState("..\\OUT.ARJ   stays\n"
                              "../OUT.ARJ   stays\n"
                              "C:OUT.ARJ    stays\n");
    for (int slot = 0; slot <= lastSlot(); ++slot) EXPECT_EQ(import(state, slot), "stays") << slot;
    EXPECT_FALSE(fs::exists(tempDir + "/fakearc.log"));
}

// ---- Archivers that fail ----

// The bytes of a file with one byte changed where `text` begins (+ `offset`).
std::string damaged(std::string bytes, const std::string& text, std::size_t offset = 0) {
    std::size_t at = bytes.find(text);
    if (at == std::string::npos) return "";
    bytes[at + offset] ^= 0x01;
    return bytes;
}
// The bytes of a file cut just after `text` begins.
std::string cutAfter(const std::string& bytes, const std::string& text) {
    std::size_t at = bytes.find(text);
    return at == std::string::npos ? "" : bytes.substr(0, at + 2);
}

// Damaged archives, one for each way the real archivers fail: none gives
// its text, broken or not, and the reason is the archiver's last line.
TEST_F(ImportTest, RealArchiverThatFailsGivesNoTextAndSaysWhy) {
    struct Case {
        const char* archiver;   // the program that must be installed
        std::string name;
        std::string words;      // in the reason the sysop is told
    };
    const Case cases[] = {
        {"unzip", "BADCRC.ZIP", "bad CRC"},
        {"unzip", "CUT.ZIP", "cannot find"},
        {"unzip", "LOCKED.ZIP", "unable to get password"},
        {"unzip", "BOMB.ZIP", "larger than 1 MB"},
        {"arj", "BADCRC.ARJ", "error(s)!"},
        {"arj", "CUT.ARJ", "unexpected end of file"},
        {"lha", "BADCRC.LZH", "file_id.diz - Failure"},
        {"lha", "CUT.LZH", "file_id.diz - Failure"},
        {"unrar", "CUT.RAR", "1 Failed"},
    };
    const std::string diz = "Hello from the archive\r\n";
    std::string listed;
    for (const Case& c : cases) {
        const std::string tool = c.archiver;
        if (!installed(c.archiver) || (tool == "unzip" && !installed("zip")) || (tool == "arj" && !installed("arj")))
            continue;
        if (tool == "unzip" || tool == "arj") {
            const std::string maker = tool == "unzip" ? "zip" : "arj";
            // BOMB.ZIP packs 2 MB of text into a few KB: no more than 1 MB is ever extracted.
            const std::string text = c.name == "BOMB.ZIP" ? std::string(2000000, 'x') : diz;
            makeArchive(maker, c.name, {{"FILE_ID.DIZ", text}}, c.name == "LOCKED.ZIP" ? "-P secret" : "");
            std::string made = readHostFile(uploads + "/" + c.name);
            if (c.name.rfind("BADCRC", 0) == 0) put(c.name, damaged(made, "Hello"));
            if (c.name.rfind("CUT", 0) == 0) put(c.name, cutAfter(made, "Hello"));
        } else if (tool == "lha") {
            const std::string demo = data("archives/DEMO.LZH");
            put(c.name, c.name == "CUT.LZH" ? cutAfter(demo, "DEMO LZH") : damaged(demo, "DEMO LZH"));
        } else {
            put(c.name, cutAfter(storedRar({{"FILE_ID.DIZ", diz}}), "Hello"));
        }
        ASSERT_GT(readHostFile(uploads + "/" + c.name).size(), 20u) << c.name;
        listed += c.name + std::string(13 - c.name.size(), ' ') + "stays\n";
    }
    if (listed.empty()) GTEST_SKIP() << "none of unzip, arj, lha and unrar is installed";
    BrowserState state = loadState(listed);
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        const std::string name = slotRecord(slot).name;
        const Case& c = *std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return k.name == name; });
        EXPECT_EQ(import(state, slot), "stays") << name;
        EXPECT_EQ(archiveFailures.count, 1) << name;
        EXPECT_EQ(archiveFailures.firstName, name);
        EXPECT_NE(archiveFailures.firstReason.find(c.words), std::string::npos) << name << ": " << archiveFailures.firstReason;
        EXPECT_TRUE(scratchIsEmpty()) << name;
        archiveFailures = {};
    }

    // The keys: each failed archive keeps its text. I tells of its archive;
    // Alt-I tells once, after the walk, of all of them.
    backend.push({'x'});
    press(state, 'I');
    EXPECT_TRUE(backend.finished());
    backend.push({'x'});
    for (int slot = 0; slot <= lastSlot(); ++slot) slotRecord(slot).flags |= TaggedFlag;
    press(state, key::ext(key::AltI));
    EXPECT_TRUE(backend.finished());
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        EXPECT_EQ(slotDescription(slot), "stays") << slotRecord(slot).name;
        EXPECT_NE(slotRecord(slot).flags & TaggedFlag, 0) << slotRecord(slot).name;
    }
    EXPECT_EQ(state.listStatus & ModifiedStatus, 0);
    EXPECT_EQ(archiveFailures.count, 0);
}

// A full directory for temporary files: arj and lhasa then leave an empty
// FILE_ID.DIZ and end with success, unzip and unrar-free fail. No archive
// gives a text, and the sysop is told once why. The directory is a small
// file system of its own, made full (only where this test may mount one).
TEST_F(ImportTest, FullTemporaryDirectoryGivesNoTexts) {
    if (!installed("zip") || !installed("unzip") || !installed("arj") || !installed("lha") || !installed("unrar"))
        GTEST_SKIP() << "zip, unzip, arj, lha and unrar are needed";
    const std::string diz = "A text that needs room\r\n";
    makeArchive("zip", "FULL.ZIP", {{"FILE_ID.DIZ", diz}});
    makeArchive("arj", "FULL.ARJ", {{"FILE_ID.DIZ", diz}});
    put("FULL.LZH", data("archives/DEMO.LZH"));
    put("FULL.RAR", storedRar({{"FILE_ID.DIZ", diz}}));
    BrowserState state = loadState("FULL.ZIP     one\n"
                                   "FULL.ARJ     two\n"
                                   "FULL.LZH     three\n"
                                   "FULL.RAR     four\n");
    if (::mount("tmpfs", scratch.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{scratch};
    const std::string filler = scratch + "/filler";
    {
        std::ofstream fill(filler, std::ios::binary);
        const std::string block(4096, 'x');
        for (int k = 0; k < 64 && fill.write(block.data(), block.size()); ++k) fill.flush();
    }
    for (int slot = 0; slot <= lastSlot(); ++slot) slotRecord(slot).flags |= TaggedFlag;
    backend.push({'x'});
    press(state, key::ext(key::AltI));
    EXPECT_TRUE(backend.finished());
    const char* const stored[] = {"one", "two", "three", "four"};
    for (int slot = 0; slot <= lastSlot(); ++slot) EXPECT_EQ(slotDescription(slot), stored[slot]) << slot;
    EXPECT_EQ(state.listStatus & ModifiedStatus, 0);

    for (int slot = 0; slot <= lastSlot(); ++slot) import(state, slot);
    EXPECT_EQ(archiveFailures.count, 4);
    EXPECT_EQ(archiveFailures.firstReason, "No room was left for temporary files.");
    fs::remove(filler);
    EXPECT_TRUE(scratchIsEmpty());
}

// The exit status decides, whatever the archiver left: only an archiver that
// ended normally with success gives a text, and one that says that nothing
// matched is not a failure. The sysop reads what it said last, as a terminal
// would have shown it, on two rows at most.
TEST_F(ImportTest, OnlyASuccessfulEndGivesATextAndAFailureIsToldInABox) {
    ASSERT_TRUE(writeHostFile(tempDir + "/two.diz", "New\r\ntext\r\n"));
    ASSERT_TRUE(writeHostFile(tempDir + "/empty.diz", ""));
    put("X.ARJ", std::string("\x60\xEA\x2A\0", 4));
    BrowserState state = loadState("X.ARJ        stays\n");
    const std::string S(1, Sep);
    struct Case {
        const char* what;
        std::string mode;
        std::string source;
        std::string say;
        const char* exitCode;
        std::string text;
        std::string reason;   // "": no failure
    };
    const Case cases[] = {
        {"success", "copy", "two.diz", "", "0", "New" + S + "text" + S, ""},
        {"an empty FILE_ID.DIZ of the archive", "copy", "empty.diz", "", "0", "", ""},
        {"nothing matched (ARJ: 1), a file left all the same", "copy", "two.diz", "", "1", "stays", ""},
        {"a CRC error (ARJ: 3)", "copy", "two.diz", "Extracting FILE_ID.DIZ  CRC error!\\n", "3", "stays",
         "Extracting FILE_ID.DIZ CRC error!"},
        {"killed while writing (the shell says so)", "killed", "", "", "0", "stays", "Killed"},
        {"an exit code and no words", "none", "", "", "7", "stays", "It ended with exit code 7."},
        {"a progress line with CRs, backspaces and escapes", "none", "",
         "Working\\nFILE_ID.DIZ   0%%\\rFILE_ID.DIZ  99%%\\b\\b\\b\\b 100%%\\033]2;title\\007\\tbad\\r\\n\\n", "2", "stays",
         "FILE_ID.DIZ 100% ]2;title bad"},
        {"a long last line", "none", "",
         "Error (2): cannot read the archive because it ends before its last member does\\n", "2", "stays",
         "Error (2): cannot read the archive because it ends before its last member does"},
    };
    for (const Case& c : cases) {
        useStandInArchiver(c.mode, tempDir + "/" + c.source);
        ::setenv("FAKEARC_SAY", c.say.c_str(), 1);
        ::setenv("FAKEARC_EXIT", c.exitCode, 1);
        archiveFailures = {};
        EXPECT_EQ(import(state, 0), c.text) << c.what;
        EXPECT_EQ(archiveFailures.count, c.reason.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(archiveFailures.firstReason, c.reason) << c.what;
        EXPECT_TRUE(scratchIsEmpty()) << c.what;
    }

    // The box of the last case: the name, the reason wrapped after a word.
    backend.push({'x'});
    EXPECT_TRUE(tellArchiveFailures());
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(boxRow(11), cp437("╔═══════════════════════════════════════╗"));
    EXPECT_EQ(boxRow(12), cp437("║ The archiver failed on X.ARJ          ║"));
    EXPECT_EQ(boxRow(13), cp437("║ Error (2): cannot read the archive    ║"));
    EXPECT_EQ(boxRow(14), cp437("║ because it ends before its last membe ║"));
    EXPECT_EQ(boxRow(15), cp437("║ Nothing was taken from it.            ║"));
    EXPECT_EQ(boxRow(16), cp437("╚═══════════════════════════════════════╝"));
    EXPECT_EQ(archiveFailures.count, 0);
    EXPECT_FALSE(tellArchiveFailures());   // told once only
}

// Over many archives the sysop is told once, after the walk: how many
// failed, and the first. O gives a failed archive's new entry the
// no-description text.
TEST_F(ImportTest, ManyFailuresAreToldOnceAtTheEnd) {
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    ::setenv("FAKEARC_SAY", "A 12345678901234567890123456789012345678901234567890\\n", 1);
    ::setenv("FAKEARC_EXIT", "2", 1);
    for (const char* name : {"ABCDEFGH.ARJ", "B.ARJ", "C.ARJ", "NEW1.ARJ", "NEW2.ARJ"})
        put(name, std::string("\x60\xEA\x2A\0", 4));
    BrowserState state = loadState("ABCDEFGH.ARJ one\n"
                                   "B.ARJ        two\n"
                                   "C.ARJ        three\n");
    for (int slot = 0; slot <= lastSlot(); ++slot) slotRecord(slot).flags |= TaggedFlag;
    backend.push({'x'});
    press(state, key::ext(key::AltI));
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(slotDescription(0), "one");
    EXPECT_EQ(slotDescription(2), "three");
    EXPECT_EQ(archiveFailures.count, 0);

    // The box, seen before the screen is drawn again.
    for (int slot = 0; slot <= lastSlot(); ++slot) import(state, slot);
    backend.push({'x'});
    tellArchiveFailures();
    EXPECT_EQ(boxRow(12), cp437("║ The archiver failed on 3 archives,    ║"));
    EXPECT_EQ(boxRow(13), cp437("║ first on ABCDEFGH.ARJ:                ║"));
    EXPECT_EQ(boxRow(14), cp437("║ A                                     ║"));
    EXPECT_EQ(boxRow(15), cp437("║ 1234567890123456789012345678901234567 ║"));
    EXPECT_EQ(boxRow(16), cp437("║ Nothing was taken from them.          ║"));
    EXPECT_EQ(boxRow(17), cp437("╚═══════════════════════════════════════╝"));

    backend.push({'x'});
    press(state, 'O');
    EXPECT_TRUE(backend.finished());
    ASSERT_EQ(lastSlot(), 4);
    for (int slot : {3, 4}) {
        EXPECT_EQ(slotRecord(slot).name.substr(0, 3), "NEW");
        EXPECT_EQ(slotDescription(slot), settings.noDescText);
    }
    EXPECT_EQ(screenRow(12), cp437("║") + std::string(78, ' ') + cp437("║"));   // drawn again after the box
}

// ---- The keys ----

TEST_F(ImportTest, KeyIStoresAChangedTextAndRedrawsTheScreen) {
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    std::string art = joined(data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ"));
    put("NEW.ARJ", std::string("\x60\xEA\x2A\0", 4));
    put("SAME.ARJ", std::string("\x60\xEA\x2A\0", 4));
    BrowserState state = loadState("NEW.ARJ      old\n"
                              "SAME.ARJ     x\n"
                              "GONE.ARJ     off-line\n");
    slotDescription(1) = art;
    const std::string emptyRow = cp437("║") + std::string(78, ' ') + cp437("║");

    state.cursorRow = 2;   // unchanged text: nothing stored, the screen redrawn all the same
    press(state, 'I');
    EXPECT_EQ(slotDescription(1), art);
    EXPECT_EQ(state.listStatus & ModifiedStatus, 0);
    EXPECT_EQ(screenRow(12), emptyRow);
    EXPECT_EQ(screenRow(2).substr(0, 18), cp437("╔═[ 1 - Uploads ]═"));

    state.cursorRow = 3;   // off-line: nothing runs
    fs::remove(tempDir + "/fakearc.log");
    press(state, 'I');
    EXPECT_FALSE(fs::exists(tempDir + "/fakearc.log"));
    EXPECT_EQ(slotDescription(2), "off-line");

    state.cursorRow = 1;
    press(state, 'I');
    EXPECT_EQ(slotDescription(0), art);
    EXPECT_NE(state.listStatus & ModifiedStatus, 0);
    EXPECT_EQ(screenRow(12), emptyRow);
}

TEST_F(ImportTest, AltIUntagsTheEntriesWhoseTextChanged) {
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    std::string art = joined(data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ"));
    for (const char* name : {"A.ARJ", "B.ARJ", "C.ARJ"}) put(name, std::string("\x60\xEA\x2A\0", 4));
    put("D.TXT", "plain text");
    BrowserState state = loadState("A.ARJ        old\n"
                              "B.ARJ        same\n"
                              "C.ARJ        untagged\n"
                              "D.TXT        no archive\n"
                              "E.ARJ        off-line\n"
                              " a comment\n");
    slotDescription(1) = art;
    for (int slot : {0, 1, 3, 4, 5}) slotRecord(slot).flags |= TaggedFlag;

    // Nothing changes: the list is not marked and the screen is not redrawn.
    slotDescription(0) = art;
    press(state, key::ext(key::AltI));
    EXPECT_EQ(state.listStatus & ModifiedStatus, 0);
    EXPECT_EQ(boxRow(12), cp437("║ Reading FILE_ID.DIZ from B.ARJ        ║"));

    slotDescription(0) = "old";
    press(state, key::ext(key::AltI));
    EXPECT_EQ(slotDescription(0), art);
    EXPECT_EQ(slotDescription(2), "untagged");
    EXPECT_EQ(slotDescription(3), "no archive");
    EXPECT_NE(state.listStatus & ModifiedStatus, 0);
    const int wantFlags[] = {0, TaggedFlag, 0, TaggedFlag, TaggedFlag, CommentLineFlag | TaggedFlag};
    for (int slot = 0; slot <= lastSlot(); ++slot) EXPECT_EQ(slotRecord(slot).flags, wantFlags[slot]) << slot;
    EXPECT_EQ(screenRow(12), cp437("║") + std::string(78, ' ') + cp437("║"));
}

// LoraBBS keeps a file's download count at the start of its description: an
// imported text goes behind the counter and one blank, so that the count
// stays where the BBS and BestDownload read it.
TEST_F(ImportTest, DownloadCounterStaysInFrontOfTheImportedText) {
    ASSERT_TRUE(writeHostFile(tempDir + "/new.diz", "New text"));
    useStandInArchiver("copy", tempDir + "/new.diz");
    useCounters('[', ']');
    struct Case {
        const char* stored;
        const char* imported;
    };
    const Case cases[] = {
        {"[ 12] old text", "[ 12] New text"},
        {"[12]old", "[12] New text"},
        {"[  3]", "[  3] New text"},
        {"old text", "New text"},
        {"[12 never closed", "New text"},   // not one the BBS wrote: taken for no counter
        {"[Beta] old", "New text"},
        {"[ 12] New text", "[ 12] New text"},   // nothing changes: the entry stays tagged
    };
    std::string list;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        std::string name = "A" + std::to_string(k) + ".ARJ";
        putArchive(name);
        list += name + "       x\n";
    }
    BrowserState state = loadState(list);
    for (int slot = 0; slot <= lastSlot(); ++slot) slotDescription(slot) = cases[slot].stored;

    press(state, 'I');   // the entry under the cursor
    EXPECT_EQ(slotDescription(0), cases[0].imported);
    EXPECT_NE(state.listStatus & ModifiedStatus, 0);

    for (int slot = 1; slot <= lastSlot(); ++slot) slotRecord(slot).flags |= TaggedFlag;
    press(state, key::ext(key::AltI));
    for (int slot = 1; slot <= lastSlot(); ++slot) {
        SCOPED_TRACE(cases[slot].stored);
        EXPECT_EQ(slotDescription(slot), cases[slot].imported);
        EXPECT_EQ(slotRecord(slot).flags, slot == lastSlot() ? TaggedFlag : 0);
    }

    // A BBS without counter characters has no counter to keep, whatever the
    // description begins with.
    useCounters('\0', '\0');
    for (const char* stored : {"[ 12] old text", ""}) {
        slotDescription(0) = stored;
        press(state, 'I');
        EXPECT_EQ(slotDescription(0), "New text") << stored;
    }
}

// The counter and a text that fits a description alone may together be too
// long: the counter stays, the whole lines that fit follow, and a box tells
// the sysop.
TEST_F(ImportTest, CounterAndALongTextKeepTheLinesThatFit) {
    std::string bytes, fifteen;
    for (int k = 0; k < 15; ++k) {
        char line[120];
        std::snprintf(line, sizeof line, "%02d%097d", k, 0);   // 99 characters
        bytes += std::string(line) + "\r\n";
        fifteen += (k ? std::string(1, Sep) : "") + line;
    }
    bytes += std::string(30, 'L');   // 1,530 characters in all: a description holds them
    ASSERT_TRUE(writeHostFile(tempDir + "/long.diz", bytes));
    useStandInArchiver("copy", tempDir + "/long.diz");
    useCounters('[', ']');
    putArchive("LONG.ARJ");
    BrowserState state = loadState("LONG.ARJ     [ 12] old\n");

    // Without a key the box stays on the screen as the sysop sees it.
    EXPECT_THROW(runBrowserKey(state, 'I'), ScriptExhausted);
    EXPECT_EQ(boxRow(11), cp437("╔═══════════════════════════════════════╗"));
    EXPECT_EQ(boxRow(12), cp437("║ FILE_ID.DIZ of LONG.ARJ     does not  ║"));
    EXPECT_EQ(boxRow(13), cp437("║ fit behind the download counter: only ║"));
    EXPECT_EQ(boxRow(14), cp437("║ the lines that fit were taken.        ║"));
    EXPECT_EQ(boxRow(15), cp437("╚═══════════════════════════════════════╝"));
    EXPECT_EQ(slotDescription(0), "[ 12] old");

    backend.push({'x'});
    press(state, 'I');
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(slotDescription(0), "[ 12] " + fifteen);
    EXPECT_TRUE(scratchIsEmpty());
}

// The saved list holds an imported text and gives it back whole (a final
// line end of FILE_ID.DIZ leaves no line of its own in FILES.BBS), and saving
// it again writes the same bytes.
TEST_F(ImportTest, ImportedTextSurvivesSavingAndReading) {
    useStandInArchiver("copy", DataDir + "diz/SuperHackerDocs_PGP-SIGS.ZIP_SIG_FILE_ID.DIZ");
    put("SIG.ARJ", std::string("\x60\xEA\x2A\0", 4));
    put("ART.ARJ", std::string("\x60\xEA\x2A\0", 4));
    BrowserState state = loadState("SIG.ARJ      old\n"
                              "ART.ARJ      old\n");
    press(state, 'I');
    useStandInArchiver("copy", DataDir + "diz/EDandD_ed&d101a.zip_FILE_ID.DIZ");
    state.cursorRow = 2;
    press(state, 'I');
    std::string binary = slotDescription(0), art = slotDescription(1);
    ASSERT_NE(binary, "old");
    ASSERT_EQ(art, joined(data("diz/EDandD_ed&d101a.zip_FILE_ID.DIZ")));
    auto save = [&] {
        return writeFileList(state.area.downloadPath, state.area.fileListPath, state.area.areaNumber);
    };
    ASSERT_TRUE(save());
    std::string saved = readList(1);
    EXPECT_NE(saved.find(crlf("ART.ARJ      \xB0\xB1\xB2\xDB Enhanced Dragons & Dungeons \xDB\xB2\xB1\xB0\n"
                              " >Version 1.01 ALPHA [Pre-Beta Release]\n")),
              std::string::npos)
        << saved;
    ASSERT_EQ(readFileList(1, 0), 2);
    EXPECT_EQ(fileTable.damage, ListDamage::None);
    auto withoutFinalLineEnd = [](std::string text) {
        if (!text.empty() && text.back() == Sep) text.pop_back();
        return text;
    };
    EXPECT_EQ(slotDescription(0), withoutFinalLineEnd(binary));
    EXPECT_EQ(slotDescription(1), withoutFinalLineEnd(art));
    ASSERT_TRUE(save());
    EXPECT_EQ(readList(1), saved);
}

}  // namespace
