// The help compiler: its binary output, the round trip through the viewer, its
// refusals, the shipped help source and the morvanti-help tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "tests/support/consolefixture.h"
#include "tools/bbsbuilder.h"
#include "tools/helpcompiler.h"
#include "ui/help.h"

namespace {

// Puts together a little-endian number of 2 or 4 bytes. The cast to a signed type of the same
// width makes FF FF come out as -1, which marks an unused index entry and the page of the closing
// record.
int leAt(const std::string& bytes, std::size_t offset, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return size == 2 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
}

// One record of the help file: the page it belongs to (-1 for the closing one) and its text up to
// the first zero byte.
struct Record {
    int page;
    std::string text;
};

// Splits what follows the 64 bytes of index into records of 77 bytes: 4 for the page number, 73
// for the text. A file of 64 + 8 * 77 = 680 bytes gives 8 records; a rest shorter than 77 bytes is
// passed over.
std::vector<Record> recordsOf(const std::string& helpFile) {
    std::vector<Record> records;
    for (std::size_t at = 64; at + 77 <= helpFile.size(); at += 77) {
        std::string text = helpFile.substr(at + 4, 73);
        records.push_back({leAt(helpFile, at, 4), text.substr(0, text.find('\0'))});
    }
    return records;
}

// The lines of one page, markers included.
std::vector<std::string> pageLines(const std::string& helpFile, int page) {
    // The closing <EOH> record carries page -1, so it does not turn up among the lines of a real
    // page.
    std::vector<std::string> lines;
    for (const Record& r : recordsOf(helpFile))
        if (r.page == page) lines.push_back(r.text);
    return lines;
}

// A refused source marks the test as failed with the compiler's message but does not stop it: the
// caller goes on with whatever helpFile holds.
std::string compile(const std::string& source) {
    std::string helpFile, error;
    EXPECT_TRUE(compileHelpSource(source, helpFile, error)) << error;
    return helpFile;
}

std::string readSource(const std::string& path) { return readHostFile(path); }

// Small enough to count by hand: page 5 has two screens, characters outside ASCII and a doubled @
// for a line that starts with one; page 91 has no <EOP> and its lines end in CR LF. The blank line
// after the second <EOP> must vanish.
const char* const SmallSource =
    "@# a comment\n"
    "@page 5\n"
    "Title \xE2\x94\x80 line\n"      // ─
    "\xE2\x88\x9A tagged\n"          // √
    "<EOP>\n"
    "second screen\n"
    "@@at sign\n"
    "<EOP>\n"
    "\n"
    "@page 91\r\n"
    "bye\r\n";

TEST(HelpCompiler, WritesIndexRecordsAndTheEnd) {
    std::string helpFile = compile(SmallSource);
    // Eight records: six lines of page 5 with its two <EOP> markers, one line of page 91, and
    // <EOH>.
    ASSERT_EQ(helpFile.size(), 64u + 8 * 77);
    EXPECT_EQ(leAt(helpFile, 0, 2), 5);
    // An index entry is two 16-bit numbers: the page, then the number of its first record, counted
    // from 0. Page 5 fills records 0 to 5, so page 91 starts at 6.
    EXPECT_EQ(leAt(helpFile, 2, 2), 0);
    EXPECT_EQ(leAt(helpFile, 4, 2), 91);
    EXPECT_EQ(leAt(helpFile, 6, 2), 6);
    for (int entry = 2; entry < 16; ++entry) EXPECT_EQ(leAt(helpFile, entry * 4, 2), -1) << entry;

    // The text is stored in code page 437, one byte a character: ─ becomes C4 and √ becomes FB. Of
    // the doubled @ one is left.
    std::vector<std::string> five = {"Title \xC4 line", "\xFB tagged", "<EOP>", "second screen", "@at sign", "<EOP>"};
    EXPECT_EQ(pageLines(helpFile, 5), five);
    EXPECT_EQ(pageLines(helpFile, 91), std::vector<std::string>{"bye"});
    auto records = recordsOf(helpFile);
    EXPECT_EQ(records.back().text, "<EOH>");
    EXPECT_EQ(records.back().page, -1);
    // Every text field is zero-filled after its text.
    for (std::size_t at = 64; at < helpFile.size(); at += 77) {
        std::string field = helpFile.substr(at + 4, 73);
        std::size_t zero = field.find('\0');
        // A zero byte must stand within the 73 bytes of the field, which leaves at most 72 for the
        // text.
        ASSERT_NE(zero, std::string::npos);
        EXPECT_EQ(field.find_first_not_of('\0', zero), std::string::npos);
    }
}

// Blank lines between or before text are part of the layout and stay, as the empty first line of
// page 91 shows. Those after the last text or <EOP> of a page go.
TEST(HelpCompiler, KeepsInnerBlankLinesAndDropsThoseAtAPageEnd) {
    std::string helpFile = compile("@page 5\na\n\nb\n<EOP>\n\n\n@page 91\n\nx\n\n\n");
    EXPECT_EQ(pageLines(helpFile, 5), (std::vector<std::string>{"a", "", "b", "<EOP>"}));
    EXPECT_EQ(pageLines(helpFile, 91), (std::vector<std::string>{"", "x"}));
}

// Goes up to each limit but not past it: 17 lines on a screen, 72 characters in a line, and 16
// pages, which are page 5 and pages 10 to 24. Those fifteen have no lines, so they need no <EOP>
// either.
TEST(HelpCompiler, AcceptsTheLimits) {
    std::string source = "@page 5\n";
    for (int n = 0; n < 17; ++n) source += std::string(72, 'x') + "\n";
    source += "<EOP>\n";
    std::string boxLine;
    for (int n = 0; n < 72; ++n) boxLine += "\xE2\x95\x90";   // 72 x ═: 216 bytes of UTF-8, 72 characters
    source += boxLine + "\n<EOP>\n";
    for (int page = 10; page < 25; ++page) source += "@page " + std::to_string(page) + "\n";
    std::string helpFile = compile(source);
    EXPECT_EQ(pageLines(helpFile, 5).size(), 20u);
    EXPECT_EQ(pageLines(helpFile, 5)[18], std::string(72, '\xCD'));
}

// One refused source. The name becomes part of the test's name, so it must be unique and made of
// letters and digits; says is a piece of the message, not the whole of it.
struct BadSource {
    const char* name;
    std::string source;
    int line;            // 0: the message names no line
    const char* says;
};

// Each copy gets its own line end, so count is also the number of source lines added, which the
// line numbers in the table rest on.
std::string repeatLines(const std::string& line, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line + "\n";
    return out;
}

std::vector<BadSource> badSources() {
    std::string seventeenPages;
    for (int page = 1; page <= 17; ++page) seventeenPages += "@page " + std::to_string(page) + "\n";
    return {
        {"ScreenOf18Lines", "@page 5\n" + repeatLines("text", 18) + "<EOP>\n", 19, "more than 17 lines"},
        {"SecondScreenOf18Lines", "@page 5\nfirst\n<EOP>\n" + repeatLines("text", 18) + "<EOP>\n", 21,
         "more than 17 lines"},
        {"LineOf73Characters", "@page 5\n" + std::string(73, 'x') + "\n<EOP>\n", 2, "more than 72"},
        {"LineOf73Cp437Bytes", "@page 5\nok\n" + std::string(71, 'x') + "\xE2\x94\x80\xE2\x94\x80\n<EOP>\n", 3,
         "73 characters"},
        {"SeventeenPages", seventeenPages, 17, "more than 16 pages"},
        {"Page91EndsWithEop", "@page 91\nbye\n<EOP>\n\n", 3, "page 91 ends with <EOP>"},
        // A page from 90 on has one screen: an <EOP> anywhere in it is refused at its line.
        {"EopInsidePage91", "@page 91\nfirst\n<EOP>\nsecond\n", 3, "page 91 has one screen"},
        {"EopOpensPage95", "@page 95\n<EOP>\n\nlater\n", 2, "page 95 has one screen"},
        {"TwoEopsInPage90", "@page 5\na\n<EOP>\n@page 90\nx\n<EOP>\ny\n<EOP>\n", 6, "page 90 has one screen"},
        {"EopRunsPage91PastOneScreen", "@page 91\n" + repeatLines("text", 17) + "<EOP>\n" + repeatLines("more", 17), 19,
         "page 91 has one screen"},
        {"PageBelow90WithoutEop", "@page 5\nhello\nworld\n\n@page 91\nbye\n", 3, "must end with <EOP>"},
        {"TextBeforeTheFirstPage", "hello\n@page 5\n<EOP>\n", 1, "before the first"},
        {"PageTwice", "@page 5\n<EOP>\n@page 5\n<EOP>\n", 3, "twice"},
        {"PageWithoutNumber", "@page\n", 1, "page number"},
        {"PageNumberTooLarge", "@page 40000\n", 1, "page number"},
        {"NegativePage", "@page -1\n", 1, "page number"},
        {"UnknownDirective", "@page 5\n@include other\n<EOP>\n", 2, "directive"},
        {"Tab", "@page 5\na\tb\n<EOP>\n", 2, "control character"},
        {"NotInCodePage437", "@page 5\nsnow \xE2\x98\x83\n<EOP>\n", 2, "code page 437"},
        {"EndOfHelpInTheSource", "@page 5\n<EOH>\n", 2, "<EOH>"},
        {"NoPageAtAll", "\n\n", 0, "@page"},
    };
}

class BadSourceTest : public ::testing::TestWithParam<BadSource> {};

TEST_P(BadSourceTest, IsRefusedNamingTheLine) {
    const BadSource& c = GetParam();
    std::string helpFile, error;
    EXPECT_FALSE(compileHelpSource(c.source, helpFile, error));
    if (c.line > 0) {
        EXPECT_TRUE(error.starts_with("line " + std::to_string(c.line) + ": ")) << error;
    }
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Refusals, BadSourceTest, ::testing::ValuesIn(badSources()),
                         [](const ::testing::TestParamInfo<BadSource>& info) { return info.param.name; });

// Runs the viewer on compiled help in a temporary current directory.
class SnapshotBackend : public ScriptedBackend {
public:
    // Copies the screen before the scripted key is handed over, so each snapshot shows what a user
    // would see while the viewer waits.
    int readKey() override {
        std::vector<std::string> rows;
        for (int r = 1; r <= ScreenRows; ++r) rows.push_back(screenRow(r));
        snapshots.push_back(rows);
        return ScriptedBackend::readKey();
    }
    // One entry for each key wait, in order; within an entry, index 0 is screen row 1.
    std::vector<std::vector<std::string>> snapshots;
};

class HelpRoundTrip : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Comes after the base class's set-up, so that the backend which records the screens is
        // the one in force during the test.
        setConsoleBackend(&snap);
        char templateName[] = "/tmp/morvanti-helpc-XXXXXX";
        ASSERT_NE(mkdtemp(templateName), nullptr);
        dir_ = templateName;
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The process leaves the temporary directory before it is removed, so that later tests do
        // not start in a directory that is gone.
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(dir_);
        ConsoleTest::TearDown();
    }
    // The assertion returns from this helper alone; a test whose help file could not be written is
    // marked as failed but runs on.
    void install(const std::string& helpFile) { ASSERT_TRUE(writeHostFile(dir_ + "/MORVANTI.HLP", helpFile)); }

    // What a page showed: the text rows of the box at each key wait, and at the
    // end. Inner window: line n stands at screen row n + 4 from column 5.
    std::vector<std::vector<std::string>> screensOf(int page, int keysToGive) {
        setWindow(2, 3, 79, 23);
        // One key for each wait expected. The tests compare keysRead as well, so a page that waits
        // less often than that is noticed.
        for (int i = 0; i < keysToGive; ++i) snap.push({' '});
        // Snapshots of an earlier page would otherwise be counted among this one's screens, as a
        // test may show several pages.
        snap.snapshots.clear();
        showHelpPage(page);
        auto all = snap.snapshots;
        std::vector<std::string> now;
        for (int r = 1; r <= ScreenRows; ++r) now.push_back(screenRow(r));
        // The screen after the return comes last, so a page that waits for two keys gives three
        // entries.
        all.push_back(now);
        std::vector<std::vector<std::string>> screens;
        for (const auto& screen : all) {
            std::vector<std::string> lines;
            for (int n = 1; n <= 17; ++n) {
                std::string text = screen[n + 3].substr(4, 72);
                // The prompt stands on the last row, at window column 48.
                if (n == 17 && text.substr(44).starts_with("Press any key to continue...")) text.resize(44);
                // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole text
                // is erased.
                text.erase(text.find_last_not_of(' ') + 1);
                lines.push_back(text);
            }
            while (!lines.empty() && lines.back().empty()) lines.pop_back();
            screens.push_back(lines);
        }
        return screens;
    }

    // The fixture owns the backend, and each test gets a fresh one with no keys and no snapshots
    // left over.
    SnapshotBackend snap;
    std::string dir_;
    std::filesystem::path saved_;
};

TEST_F(HelpRoundTrip, SourceComesBackThroughTheViewer) {
    install(compile(SmallSource));

    // Page 5 has two <EOP> markers and so waits twice; page 91 has none and returns without a key.
    auto five = screensOf(5, 2);
    ASSERT_EQ(snap.keysRead, 2);
    ASSERT_EQ(five.size(), 3u);
    EXPECT_EQ(five[0], (std::vector<std::string>{"Title \xC4 line", "\xFB tagged"}));
    EXPECT_EQ(five[1], (std::vector<std::string>{"second screen", "@at sign"}));
    EXPECT_TRUE(five[2].empty());   // blanked after the last key

    auto ninetyOne = screensOf(91, 0);
    EXPECT_EQ(ninetyOne.back(), std::vector<std::string>{"bye"});
}

// The help that ships with the program.
std::string shippedSource() { return readSource(MORVANTI_SOURCE_DIR "/tools/morvanti-help.txt"); }

// Every screen of a page in the order shown, as the source's lines.
std::vector<std::string> keyNamesOf(const std::vector<std::string>& lines) {
    // Key lines read "   KEYS            what they do": the keys stand before two spaces.
    std::vector<std::string> keys;
    for (const std::string& line : lines) {
        // The fourth character must not be a blank: lines indented deeper carry on a description
        // and name no key.
        if (!line.starts_with("   ") || line.size() < 4 || line[3] == ' ') continue;
        std::size_t end = line.find("  ", 3);
        if (end == std::string::npos) continue;
        // For "   Up, Down   move" the part cut out is "Up, Down", which the commas split into Up
        // and Down. A single blank inside the part does not end it.
        std::stringstream names(line.substr(3, end - 3));
        std::string name;
        while (std::getline(names, name, ',')) {
            name.erase(0, name.find_first_not_of(' '));
            keys.push_back(name);
        }
    }
    return keys;
}

TEST_F(HelpRoundTrip, ShippedHelpHasEveryPageAndShowsEachScreenWhole) {
    std::string helpFile = compile(shippedSource());
    install(helpFile);
    for (int page : {5, 10, 20, 30}) {
        SCOPED_TRACE(page);
        auto lines = pageLines(helpFile, page);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "<EOP>");
        int screens = static_cast<int>(std::count(lines.begin(), lines.end(), std::string("<EOP>")));
        // The count of keys read runs on over the pages of this test, so each page is judged by
        // the difference.
        int keysBefore = snap.keysRead;
        auto shown = screensOf(page, screens);
        EXPECT_EQ(snap.keysRead - keysBefore, screens);
        // Screen by screen, the page's lines stand in the box (the prompt shares row 19).
        std::vector<std::vector<std::string>> expected(1);
        // Each <EOP> opens a new expected screen. The one opened by the last <EOP> stays empty and
        // stands for the box blanked after the last key, so there is one screen more than there
        // are markers.
        for (const std::string& line : lines) {
            if (line == "<EOP>") {
                expected.emplace_back();
                continue;
            }
            // Blanks at the end of a line cannot be told from the empty box on the screen;
            // screensOf cuts them, so they are cut here too.
            std::string trimmed = line;
            trimmed.erase(trimmed.find_last_not_of(' ') + 1);
            expected.back().push_back(trimmed);
        }
        for (auto& screen : expected)
            while (!screen.empty() && screen.back().empty()) screen.pop_back();
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << "screen " << i + 1;
    }
    auto last = pageLines(helpFile, 91);
    ASSERT_FALSE(last.empty());
    EXPECT_NE(last.back(), "<EOP>");
}

TEST(ShippedHelp, NamesEveryKeyOfItsScreens) {
    std::string helpFile = compile(shippedSource());
    struct Expect {
        int page;
        std::set<std::string> keys;
    };
    // A key added to one of these screens must be added both here and in the help source: the sets
    // are compared whole, so a name too many fails as well as one missing. A name given twice in
    // the help counts once.
    const Expect pages[] = {
        {10, {"Up", "Down", "PgUp", "PgDn", "Home", "End", "Enter", "/", "F1", "Esc", "Q"}},
        {20, {"F1", "F2", "Up", "Down", "PgUp", "PgDn", "Home", "End", "Del", "Alt-T", "Alt-C", "Alt-M",
              "Alt-D", "Alt-R", "Alt-P", "Alt-I", "Alt-F", "Enter", "Ctrl-T", "Space", "T", "?", "C", "M",
              "D", "R", "O", "F", "I", "P", "V", "A", "S", "Esc", "Q", "/", "F3", "Alt-/"}},
        {30, {"Left", "Right", "Up", "Down", "Home", "End", "Ins", "Del", "Backspace", "Enter", "Ctrl-Y",
              "F1", "Esc"}},
    };
    for (const Expect& e : pages) {
        auto names = keyNamesOf(pageLines(helpFile, e.page));
        std::set<std::string> found(names.begin(), names.end());
        EXPECT_EQ(found, e.keys) << "page " << e.page;
    }
    // The lines are joined with line ends between them, so a word or the sample command must stand
    // unbroken on one line to be found.
    std::string five;
    for (const std::string& line : pageLines(helpFile, 5)) five += line + "\n";
    for (const char* word : {"Help", "FileList", "BestDownload", "CD", "NoCD", "Compress:", "OutFile:", "Group:",
                             "morvanti FileList NoCD Compress:ZIP Group:1,3-5", "HtmlDirectory", "index.html",
                             "area-NN.html", "new.html"})
        EXPECT_NE(five.find(word), std::string::npos) << word;
}

TEST_F(HelpRoundTrip, ShippedPage91LeavesTheNamePlacesBlank) {
    install(compile(shippedSource()));
    // The exit screen's window: the box at screen column 3, row 3; its lines from
    // column 5, row 4. The names go to screen column 10, row 8 and column 20, row 9.
    setWindow(2, 2, 79, 23);
    showHelpPage(91);
    // No key was put in the script: the page must appear and return without waiting.
    EXPECT_EQ(snap.keysRead, 0);
    std::string nameRow = screenRow(8), bbsRow = screenRow(9);
    // Offset 8 is screen column 9, so the blank part runs from one column before the name's place
    // up to column 77. On the next row it starts at column 19 in the same way.
    EXPECT_EQ(nameRow.substr(8, 77 - 8), std::string(77 - 8, ' ')) << cp437ToUtf8(nameRow);
    EXPECT_EQ(bbsRow.substr(18, 77 - 18), std::string(77 - 18, ' ')) << cp437ToUtf8(bbsRow);
    EXPECT_NE(bbsRow.substr(4, 14), std::string(14, ' '));   // the words before the BBS name
}

TEST(ShippedHelp, BuiltHelpFileMatchesTheSource) {
    std::string built = readHostFile(MORVANTI_BINARY_DIR "/MORVANTI.HLP");
    if (built.empty()) GTEST_SKIP() << "MORVANTI.HLP is not built in " MORVANTI_BINARY_DIR;
    // Comparing the bytes catches a built file that is older than the help source or the compiler.
    EXPECT_EQ(built, compile(shippedSource()));
}

// The morvanti-help tool itself.
class HelpTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes before the directory is made. GoogleTest still calls TearDown after it,
        // which is why that looks for an empty dir_.
        if (!std::filesystem::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
        char templateName[] = "/tmp/morvanti-helptool-XXXXXX";
        ASSERT_NE(mkdtemp(templateName), nullptr);
        dir_ = templateName;
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Writes the source, runs the tool on it through the shell and hands back its exit code, or -1
    // when the shell did not end normally. What the tool writes to standard error goes through a
    // file into messages.
    int run(const std::string& source, std::string& messages) {
        writeHostFile(dir_ + "/help.txt", source);
        std::string command = tool_ + " '" + dir_ + "/help.txt' '" + dir_ + "/OUT.HLP' 2>'" + dir_ + "/err.txt'";
        int status = std::system(command.c_str());
        messages = readHostFile(dir_ + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string tool_ = MORVANTI_BINARY_DIR "/morvanti-help";
    std::string dir_;
};

TEST_F(HelpTool, CompilesAGoodSource) {
    std::string messages;
    EXPECT_EQ(run(SmallSource, messages), 0) << messages;
    // The tool must write the same bytes as the compiler called directly.
    EXPECT_EQ(readHostFile(dir_ + "/OUT.HLP"), compile(SmallSource));
}

TEST_F(HelpTool, RefusesABadSourceNamingTheLine) {
    std::string messages;
    EXPECT_NE(run("@page 91\nbye\n<EOP>\n", messages), 0);
    // The tool puts the file's name in front of the compiler's own message, which starts with the
    // line.
    EXPECT_NE(messages.find("help.txt: line 3: page 91 ends with <EOP>"), std::string::npos) << messages;
    // The directory is new for each test, so an OUT.HLP found here could only come from the
    // refused run.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/OUT.HLP"));
}

TEST_F(HelpTool, RefusesAnEopInsideAPageFrom90NamingItsLine) {
    std::string messages;
    EXPECT_NE(run("@page 5\nhello\n<EOP>\n@page 91\nfirst\n<EOP>\nsecond\n", messages), 0);
    EXPECT_NE(messages.find("help.txt: line 6: page 91 has one screen"), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/OUT.HLP"));
}

}  // namespace
