// The web pages of "FileList" with HtmlDirectory: read back by a real
// parser (libxml2's xmllint, which takes the pages as XML and so refuses
// anything that is not well-formed, a control character or a byte that is
// not UTF-8), opened in headless Chromium, written safely, and the page
// text of descriptions with their AVATAR codes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "areas/filetable.h"
#include "batch/webpages.h"
#include "config/bbsconfig.h"
#include "config/settings.h"
#include "console/cp437.h"
#include "os/process.h"
#include "tests/support/batchfixture.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

// What a query of xmllint gives: the value of an XPath expression over a
// page, and whether the page parsed.
struct PageQuery {
    bool parsed = false;
    std::string value;
};

bool xmllintInstalled() { return shell("command -v xmllint >/dev/null 2>&1") == 0; }

// The string value of `expression` (XPath 1.0) over the page at hostPath.
PageQuery queryPage(const std::string& hostPath, const std::string& expression) {
    PageQuery query;
    query.parsed = runShell("xmllint --xpath " + shellQuote("string(" + expression + ")") + " " +
                                shellQuote(hostPath) + " 2>/dev/null",
                            &query.value) == 0;
    if (!query.value.empty() && query.value.back() == '\n') query.value.pop_back();
    return query;
}

// What xmllint says of a page that is not well-formed ("" for a good one).
std::string pageParseErrors(const std::string& hostPath) {
    std::string errors;
    int code = runShell("xmllint --noout " + shellQuote(hostPath) + " 2>&1", &errors);
    return code == 0 && errors.empty() ? "" : errors + " (exit code " + std::to_string(code) + ")";
}

const std::string Bell = "\x07";

class WebPagesTest : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        std::snprintf(settings.htmlDirectory, sizeof settings.htmlDirectory, "%s", "C:\\WWW");
        fs::create_directories(tempDir + "/WWW");
        ASSERT_TRUE(loadBbsSystemInfo());
    }

    std::string pagePath(const std::string& name) const { return tempDir + "/WWW/" + name; }
    std::string page(const std::string& name) const { return file("WWW/" + name); }
    std::set<std::string> namesInPages() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(tempDir + "/WWW")) names.insert(entry.path().filename());
        return names;
    }
    std::string query(const std::string& name, const std::string& expression) const {
        PageQuery answer = queryPage(pagePath(name), expression);
        EXPECT_TRUE(answer.parsed) << name << ": " << expression;
        return answer.value;
    }
    // The text of each cell of a column of a page's file table, in order.
    std::vector<std::string> column(const std::string& name, const std::string& rows, const std::string& cell) const {
        std::vector<std::string> cells;
        std::string count = query(name, "count(" + rows + ")");
        for (int k = 1; k <= std::atoi(count.c_str()); ++k) cells.push_back(query(name, "(" + rows + ")[" + std::to_string(k) + "]/" + cell));
        return cells;
    }

    // A page as this program writes it, with its generator mark, but a text
    // of its own.
    static std::string markedPage(const std::string& text) {
        return "<!DOCTYPE html>\n<html><head>" + std::string(GeneratorMark) + " 0.29\"/></head><body>" + text +
               "</body></html>\n";
    }
    // Uploads with one new file and `oldFiles` old ones.
    void buildLongUploads(int oldFiles) {
        std::string list = "NEW.ZIP      [12] The newest file\r\n";
        addFile(1, "NEW.ZIP", 100);   // 1998-05-17: new
        for (int i = 0; i < oldFiles; ++i) {
            std::string name = "OLD" + std::to_string(i) + ".ZIP";
            list += name + std::string(13 - name.size(), ' ') + "[3] An old file with a description of some length\r\n";
            addFile(1, name, 10 + i, defaultTime() - 100 * 86400);
        }
        writeList(1, list);
    }

    // Uploads with every kind of entry and of byte, a CD-ROM area, an
    // excluded area, an empty area and an area whose name holds <, & and
    // control bytes.
    void buildPagesBbs() {
        setAreas({
            {"Uploads", 1, "C:\\LORA\\FILES\\UPLOAD\\", "", 0, 0, false},
            {"CD-ROM Collection", 12, "C:\\CDROM\\", "", 3, 10, true},
            {"Sysop only", 20, "C:\\LORA\\FILES\\SYSOP\\", "", 0, 100, false},
            {"Empty area", 30, "C:\\LORA\\FILES\\EMPTY\\", "", 0, 0, false},
            {cp437("Bits <&> Bytes \x01 für Sie"), 40, "C:\\LORA\\FILES\\BITS\\", "", 1, 0, false},
        });
        writeList(1, crlf(cp437(" ═══ Fresh <uploads> & more ═══\n"
                                "NEWFILE.ZIP  [ 12] A new archive\n"
                                " >  with a second line\n"
                                "R&D<1>.ZIP   Research & development: <b>bold</b> \"quoted\" 'single'\n"
                                "OFFLINE.TXT  [  3] Not on disk\n"
                                "GERMAN.TXT   Übersicht für Düsseldorf, ½ Preis\n"
                                "BOXES.TXT    ╔══╗ ║ab║ ╚══╝ ░▒▓█\n"
                                "CONTROL.TXT  Bell" + Bell + " escape\x1B tab\t delete\x7F end\n"
                                "AVATAR.ZIP   \x16\x01\x1E" "Yellow on blue\x16\x01\x07 grey\n"
                                "OLDFILE.ZIP  Old file\n")));
        addFile(1, "NEWFILE.ZIP", 12345, localNoon(1998, 5, 13));
        addFile(1, "R&D<1>.ZIP", 1234567, localNoon(1998, 5, 19));
        addFile(1, "GERMAN.TXT", 100, localNoon(1998, 1, 15));
        addFile(1, "BOXES.TXT", 200, localNoon(1998, 5, 20));
        addFile(1, "CONTROL.TXT", 300, localNoon(1997, 12, 24));
        addFile(1, "AVATAR.ZIP", 10, localNoon(1998, 3, 1));
        addFile(1, "OLDFILE.ZIP", 999, localNoon(1990, 5, 12));

        writeList(2, crlf("CDNEW.ZIP    Fresh from the disc\nCDOLD.ZIP    Classic software\n"));
        addFile(2, "CDNEW.ZIP", 5000, localNoon(1998, 5, 18));
        addFile(2, "CDOLD.ZIP", 3000, localNoon(1990, 6, 30));
        writeList(3, crlf("SECRET.ZIP   Not for the lists\n"));
        addFile(3, "SECRET.ZIP", 10, localNoon(1998, 5, 20));
        writeList(5, crlf("BITS.ZIP     Bits\n"));
        addFile(5, "BITS.ZIP", 64, localNoon(1998, 5, 16));
    }
};

// Every page parses, holds no control byte, and names every taken area and
// every entry, with its letters, box characters and <&> as the list has them.
TEST_F(WebPagesTest, PagesParseAndShowEveryAreaAndEntry) {
    ASSERT_TRUE(xmllintInstalled()) << "xmllint (Debian's libxml2-utils) reads the pages back";
    buildPagesBbs();
    BatchResult r = run("FileList");
    EXPECT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(namesInPages(), (std::set<std::string>{"index.html", "new.html", "area-1.html", "area-12.html",
                                                     "area-30.html", "area-40.html"}));
    for (const std::string& name : namesInPages()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pageParseErrors(pagePath(name)), "");
        std::string bytes = page(name);
        EXPECT_TRUE(bytes.starts_with("<!DOCTYPE html>\n"));
        EXPECT_TRUE(carriesGeneratorMark(bytes.substr(0, 1024)));
        EXPECT_NE(bytes.find("<meta name=\"viewport\""), std::string::npos);
        EXPECT_EQ(bytes.find("<script"), std::string::npos);
        EXPECT_EQ(bytes.find("http"), std::string::npos);   // nothing from outside
        for (unsigned char c : bytes) ASSERT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int(c);
    }

    // The index: a row per taken area, linking to its page, in SYSFILE.DAT's order.
    const std::string areaRows = "//table[@class='areas']/tbody/tr";
    EXPECT_EQ(column("index.html", areaRows, "td[1]"), (std::vector<std::string>{"1", "12", "30", "40"}));
    EXPECT_EQ(column("index.html", areaRows, "td[2]"),
              (std::vector<std::string>{"Uploads", "CD-ROM Collection", "Empty area", "Bits <&> Bytes ☺ für Sie"}));
    EXPECT_EQ(column("index.html", areaRows, "td[2]/a/@href"),
              (std::vector<std::string>{"area-1.html", "area-12.html", "area-30.html", "area-40.html"}));
    EXPECT_EQ(column("index.html", areaRows, "td[3]"), (std::vector<std::string>{"7", "2", "0", "1"}));
    EXPECT_EQ(column("index.html", areaRows, "td[4]"),
              (std::vector<std::string>{"1,248,521", "8,000", "0", "64"}));
    EXPECT_EQ(column("index.html", areaRows, "td[5]"), (std::vector<std::string>{"3", "1", "0", "1"}));
    EXPECT_EQ(query("index.html", "//h1"), "Test BBS");
    EXPECT_EQ(query("index.html", "//title"), "Test BBS");
    EXPECT_NE(query("index.html", "//header").find("1998-05-20"), std::string::npos);
    // The totals say what the all-files list says.
    std::string total = query("index.html", "//p[@class='sum']");
    EXPECT_EQ(total, "A total of 10 file(s) found, with a size of 1,256,585 bytes.");
    EXPECT_NE(allList().find(" " + total + "\r\n"), std::string::npos);
    EXPECT_EQ(column("index.html", "//tfoot/tr", "th[3]"), std::vector<std::string>{"10"});

    // The area's page: its entries in list order, comments as the list has
    // them, the download counter as stored, off-line files marked.
    const std::string rows = "//table[@class='files']/tbody/tr";
    EXPECT_EQ(column("area-1.html", rows, "td[1]"),
              (std::vector<std::string>{"═══ Fresh <uploads> & more ═══", "NEWFILE.ZIP", "R&D<1>.ZIP", "OFFLINE.TXT",
                                        "GERMAN.TXT", "BOXES.TXT", "CONTROL.TXT", "AVATAR.ZIP", "OLDFILE.ZIP"}));
    EXPECT_EQ(query("area-1.html", rows + "[1]/@class"), "c");
    EXPECT_EQ(query("area-1.html", rows + "[1]/td/@colspan"), "4");
    struct Entry {
        const char* name;
        const char* size;
        const char* date;
        const char* description;
    };
    const Entry entries[] = {
        {"NEWFILE.ZIP", "12,345", "1998-05-13new", "[ 12] A new archive\n  with a second line"},
        {"R&D<1>.ZIP", "1,234,567", "1998-05-19new", "Research & development: <b>bold</b> \"quoted\" 'single'"},
        {"OFFLINE.TXT", "Off-Line", "", "[  3] Not on disk"},
        {"GERMAN.TXT", "100", "1998-01-15", "Übersicht für Düsseldorf, ½ Preis"},
        {"BOXES.TXT", "200", "1998-05-20new", "╔══╗ ║ab║ ╚══╝ ░▒▓█"},
        {"CONTROL.TXT", "300", "1997-12-24", "Bell• escape← tab○ delete⌂ end"},
        {"AVATAR.ZIP", "10", "1998-03-01", "Yellow on blue grey"},
        {"OLDFILE.ZIP", "999", "1990-05-12", "Old file"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        std::string row = rows + "[td[@class='n']=\"" + e.name + "\"]";
        EXPECT_EQ(query("area-1.html", row + "/td[@class='s']"), e.size);
        EXPECT_EQ(query("area-1.html", row + "/td[@class='d']"), e.date);
        EXPECT_EQ(query("area-1.html", row + "/td[@class='t']"), e.description);
    }
    EXPECT_EQ(query("area-1.html", rows + "[td[@class='n']='OFFLINE.TXT']/@class"), "off");
    EXPECT_EQ(query("area-1.html", "//p[@class='sum']"), "7 file(s) found, with a size of 1,248,521 bytes. 3 of them new.");
    EXPECT_EQ(query("area-1.html", "//h1"), "Area 1: Uploads");
    EXPECT_EQ(query("area-1.html", "//title"), "Area 1: Uploads - Test BBS");
    EXPECT_EQ(query("area-40.html", "//h1"), "Area 40: Bits <&> Bytes ☺ für Sie");
    EXPECT_EQ(query("area-30.html", "count(" + rows + ")"), "0");
    // A CD-ROM area's new file is marked on its page, as the list marks it.
    EXPECT_EQ(column("area-12.html", rows, "td[3]"), (std::vector<std::string>{"1998-05-18new", "1990-06-30"}));
}

// new.html holds the new files of the new-files list, grouped by area under
// headings that link to the areas' pages; CD-ROM areas stay out of it, as
// they stay out of the list, and the total is the list's.
TEST_F(WebPagesTest, NewFilesPageGroupsTheNewListsFilesByArea) {
    ASSERT_TRUE(xmllintInstalled());
    buildPagesBbs();
    ASSERT_EQ(run("FileList").exitCode, 0);
    EXPECT_EQ(column("new.html", "//h2", "a"),
              (std::vector<std::string>{"Area 1: Uploads", "Area 40: Bits <&> Bytes ☺ für Sie"}));
    EXPECT_EQ(column("new.html", "//h2", "a/@href"), (std::vector<std::string>{"area-1.html", "area-40.html"}));
    std::vector<std::string> listed = column("new.html", "//table[@class='files']/tbody/tr", "td[1]");
    EXPECT_EQ(listed, (std::vector<std::string>{"NEWFILE.ZIP", "R&D<1>.ZIP", "BOXES.TXT", "BITS.ZIP"}));
    // The same files, in the same order, as the new-files list.
    std::string list = newList();
    size_t at = 0;
    for (const std::string& name : listed) {
        std::string inList = cp437(name);
        at = list.find("\r\n" + inList + " ", at);
        EXPECT_NE(at, std::string::npos) << name;
    }
    EXPECT_EQ(column("new.html", "//p[@class='sum']", "."),
              (std::vector<std::string>{"3 file(s) found, with a size of 1,247,112 bytes.",
                                        "1 file(s) found, with a size of 64 bytes.",
                                        "A total of 5 file(s) found, with a size of 1,252,176 bytes."}));
    EXPECT_NE(list.find(" A total of 5 file(s) found, with a size of 1,252,176 bytes.\r\n"), std::string::npos);
    EXPECT_EQ(query("new.html", "string(//table[1]/tbody/tr[1]/td[@class='t'])"), "[ 12] A new archive\n  with a second line");
}

// A page that cannot be written is named on the console after its area's
// line and the run ends with 1; the page stays as it was, whole, and no
// temporary file is left. The other pages are written.
TEST_F(WebPagesTest, PageThatCannotBeWrittenIsNamedAndLeftWhole) {
    useLists("", "");   // the pages alone
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false}, {"Small", 2, "C:\\SMALL\\", "", 0, 0, false}});
    buildLongUploads(300);
    writeList(2, "ONE.ZIP      One file\r\n");
    addFile(2, "ONE.ZIP", 1);
    ASSERT_EQ(run("FileList").exitCode, 0);
    const std::string before = page("area-1.html");
    ASSERT_GT(before.size(), 40000u);
    writeList(2, "ONE.ZIP      One file, described anew\r\n");

    BatchResult r = runWithFileSizeLimit("FileList", 20000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Uploads", "301 file(s)") +
                             "\aUnable to write the file C:\\WWW\\area-1.html (File too large).\n" +
                             areaLine("    2 - Small", "1 file(s)"));
    EXPECT_TRUE(page("area-1.html") == before);
    EXPECT_NE(page("area-2.html").find("described anew"), std::string::npos);
    EXPECT_EQ(namesInPages(), (std::set<std::string>{"index.html", "new.html", "area-1.html", "area-2.html"}));

    // A directory in a page's place: that page alone is missing.
    fs::remove(pagePath("area-2.html"));
    fs::create_directories(pagePath("area-2.html"));
    r = run("FileList");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Uploads", "301 file(s)") +
                             areaLine("    2 - Small", "1 file(s)") +
                             "\aUnable to write the file C:\\WWW\\area-2.html (Is a directory).\n");
    EXPECT_TRUE(fs::is_directory(pagePath("area-2.html")));
    EXPECT_TRUE(page("area-1.html") == before);
    EXPECT_EQ(namesInPages(), (std::set<std::string>{"index.html", "new.html", "area-1.html", "area-2.html"}));
}

// A file of a page's name that this program did not write is the sysop's:
// it is never written over, and the run says so and ends with 1. A page
// that carries the mark is replaced.
TEST_F(WebPagesTest, SysopsFileOfAPagesNameIsKept) {
    const std::string own = "<html><body>The sysop's own front page</body></html>\n";
    ASSERT_TRUE(writeHostFile(pagePath("index.html"), own));
    ASSERT_TRUE(writeHostFile(pagePath("new.html"), markedPage("an earlier run's")));
    BatchResult r = run("FileList");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Uploads", "0 file(s)") +
                             areaLine("    7 - Utilities", "0 file(s)") +
                             "\aUnable to write the file C:\\WWW\\index.html (a file of that name that "
                             "Morvanticelle did not write is there; it is kept).\n");
    EXPECT_EQ(page("index.html"), own);
    EXPECT_NE(page("new.html").find("No new files."), std::string::npos);
    EXPECT_TRUE(exists("WWW/area-1.html"));
}

// The pages of areas that are gone or no longer taken go when they carry the
// generator mark; any other file stays, whatever its name.
TEST_F(WebPagesTest, PagesOfAreasNoLongerTakenGoOnlyWithTheMark) {
    ASSERT_EQ(run("FileList").exitCode, 0);
    EXPECT_TRUE(exists("WWW/area-7.html"));
    const std::string unmarked = "<html><body>kept</body></html>";
    ASSERT_TRUE(writeHostFile(pagePath("area-99.html"), markedPage("a gone area")));
    ASSERT_TRUE(writeHostFile(pagePath("AREA-97.HTML"), markedPage("a gone area, in capitals")));
    ASSERT_TRUE(writeHostFile(pagePath("area-98.html"), unmarked));
    ASSERT_TRUE(writeHostFile(pagePath("notes.html"), markedPage("not an area's page")));
    ASSERT_TRUE(writeHostFile(pagePath(".area-96.html"), markedPage("hidden")));
    // What a killed run left while it wrote a page goes too.
    ASSERT_TRUE(writeHostFile(pagePath(".area-1.html.2147483647.$$$"), "<!DOCTYPE html>\n<html><head>"));

    BatchResult r = run("FileList Group:0");   // Utilities (area 7) is of group 1
    EXPECT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(namesInPages(), (std::set<std::string>{"index.html", "new.html", "area-1.html", "area-98.html",
                                                     "notes.html", ".area-96.html"}));
    EXPECT_EQ(page("area-98.html"), unmarked);
    EXPECT_EQ(page("index.html").find("area-7.html"), std::string::npos);
}

// A directory that is not there (or is a file) is told once, before the
// areas, and no page is tried; the lists are written, and the run ends with 1.
TEST_F(WebPagesTest, MissingDirectoryIsToldOnceAndTheListsAreWritten) {
    ASSERT_TRUE(writeHostFile(tempDir + "/AFILE", "not a directory"));
    struct Case {
        const char* directory;
        const char* told;
    };
    for (const Case& c : {Case{"C:\\NOWEB", "C:\\NOWEB\\ (No such file or directory"},
                          Case{"C:\\AFILE\\", "C:\\AFILE\\ (Not a directory"}}) {
        SCOPED_TRACE(c.directory);
        std::snprintf(settings.htmlDirectory, sizeof settings.htmlDirectory, "%s", c.directory);
        BatchResult r = run("FileList");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.console, EnteringBatchMode + "\aUnable to write the file " + c.told +
                                 "; no web page is written).\n" + areaLine("    1 - Uploads", "0 file(s)") +
                                 areaLine("    7 - Utilities", "0 file(s)"));
        EXPECT_NE(allList().find(" A total of 0 file(s) found"), std::string::npos);
        EXPECT_FALSE(exists("NOWEB"));
    }
    // Without HtmlDirectory no page is written, and nothing is told.
    settings.htmlDirectory[0] = '\0';
    BatchResult r = run("FileList");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.console, EnteringBatchMode + areaLine("    1 - Uploads", "0 file(s)") +
                             areaLine("    7 - Utilities", "0 file(s)"));
    EXPECT_TRUE(namesInPages().empty());
}

// Odd BBSes: two areas of one number keep a page each; a list that was not
// read whole says so on its page; a BBS without a name titles its index
// "File areas".
TEST_F(WebPagesTest, OddAreasAndAnUnnamedBbs) {
    ASSERT_TRUE(xmllintInstalled());
    ASSERT_TRUE(writeConfigDat(tempDir + "/LORA/CONFIG.DAT", "Sysop Name", "", 2, 280, 1, 0, '[', ']'));
    ASSERT_TRUE(loadBbsSystemInfo());
    setAreas({{"First five", 5, "C:\\A\\", "", 0, 0, false},
              {"Second five", 5, "C:\\B\\", "", 0, 0, false},
              {"Broken", -3, "C:\\C\\", "", 0, 0, false}});
    writeList(1, "A.ZIP        a\r\n");
    writeList(2, "B.ZIP        b\r\n");
    writeList(3, std::string("C.ZIP        c\r\nD.ZIP        d\0\r\n", 33));
    BatchResult r = run("FileList");
    EXPECT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(column("index.html", "//tbody/tr", "td[2]/a/@href"),
              (std::vector<std::string>{"area-5.html", "area-5-2.html", "area--3.html"}));
    EXPECT_EQ(query("area-5.html", "//tbody/tr/td[1]"), "A.ZIP");
    EXPECT_EQ(query("area-5-2.html", "//tbody/tr/td[1]"), "B.ZIP");
    EXPECT_EQ(query("area--3.html", "//tbody/tr/td[1]"), "C.ZIP");
    EXPECT_EQ(query("area--3.html", "//p[@class='note']"),
              "This area's list was not read whole: a line holds a zero byte (a binary file?).");
    EXPECT_EQ(query("index.html", "//h1"), "File areas");
    EXPECT_EQ(query("area-5.html", "//title"), "Area 5: First five");
    EXPECT_EQ(query("area-5.html", "count(//p[@class='bbs'])"), "0");
}

// Headless Chromium: the command that runs it, with a private profile and
// home under `directory` (it keeps its crash settings in the home's
// configuration whatever the profile), without the sandbox for root, whom
// Chromium's sandbox refuses, and ended after two minutes should it hang;
// "" when it is not installed.
std::string chromiumCommand(const std::string& directory) {
    std::string program;
    for (const char* name : {"chromium", "chromium-browser"})
        if (program.empty() && shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0) program = name;
    if (program.empty()) return "";
    const std::string home = shellQuote(directory);
    return "HOME=" + home + " XDG_CONFIG_HOME=" + home + "/config XDG_CACHE_HOME=" + home + "/cache timeout 120 " + program +
           " --headless --user-data-dir=" + home + "/profile --no-first-run --disable-gpu --hide-scrollbars" +
           (::geteuid() == 0 ? " --no-sandbox" : "");
}

// The width and height in a PNG's header, 0 for a file that is no PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        unsigned value = 0;
        for (size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
        return value;
    };
    return {be32(16), be32(20)};
}

// A real browser opens the index and an area's page: the document it builds
// holds the areas and the entries with their letters, boxes and <&>, and it
// draws the page into a screenshot.
TEST_F(WebPagesTest, ChromiumOpensTheIndexAndAnAreasPage) {
    const std::string chromium = chromiumCommand(tempDir + "/chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
    buildPagesBbs();
    ASSERT_EQ(run("FileList").exitCode, 0);

    std::string index, area;
    ASSERT_EQ(runShell(chromium + " --dump-dom " + shellQuote("file://" + pagePath("index.html")) + " 2>/dev/null", &index), 0);
    ASSERT_EQ(runShell(chromium + " --dump-dom " + shellQuote("file://" + pagePath("area-1.html")) + " 2>/dev/null", &area), 0);
    for (const char* shown : {"<h1>Test BBS</h1>", "<a href=\"area-1.html\">Uploads</a>", "CD-ROM Collection",
                              "Bits &lt;&amp;&gt; Bytes ☺ für Sie", "A total of 10 file(s) found, with a size of 1,256,585 bytes."})
        EXPECT_NE(index.find(shown), std::string::npos) << shown << "\n" << index;
    EXPECT_EQ(index.find("Sysop only"), std::string::npos);
    for (const char* shown : {"<h1>Area 1: Uploads</h1>", "═══ Fresh &lt;uploads&gt; &amp; more ═══", "R&amp;D&lt;1&gt;.ZIP",
                              "Research &amp; development: &lt;b&gt;bold&lt;/b&gt; \"quoted\" 'single'",
                              "Übersicht für Düsseldorf, ½ Preis", "╔══╗ ║ab║ ╚══╝ ░▒▓█", "Bell• escape← tab○ delete⌂ end",
                              "<td class=\"s\" colspan=\"2\">Off-Line</td>", "1998-05-13<mark>new</mark>",
                              "[ 12] A new archive\n  with a second line"})
        EXPECT_NE(area.find(shown), std::string::npos) << shown << "\n" << area;

    const std::string screenshot = tempDir + "/area-1.png";
    ASSERT_EQ(runShell(chromium + " --window-size=1000,700 --screenshot=" + shellQuote(screenshot) + " " +
                           shellQuote("file://" + pagePath("area-1.html")) + " >/dev/null 2>&1"),
              0);
    std::string png = readHostFile(screenshot);
    EXPECT_EQ(pngSize(png), (std::pair<unsigned, unsigned>{1000, 700}));
    EXPECT_GT(png.size(), 10000u);   // a blank page of that size is about 4 KB
}

// The page text of descriptions: AVATAR codes read by the one rule of
// areas/filetable.h, left out or shown as the colours they set.
TEST(PageDescription, CodesAreLeftOutOrShownAsColours) {
    struct Case {
        const char* name;
        std::string stored;
        std::string plain;     // the page text without colours
        std::string coloured;  // with ShowAvatar Yes
    };
    const std::string quoted = std::string("\x16\x01\x10\x1F", 4);
    const Case cases[] = {
        {"plain text", "Plain text", "Plain text", "Plain text"},
        {"references", "<a href=\"x\">&amp;'", "&lt;a href=&quot;x&quot;&gt;&amp;amp;&#39;",
         "&lt;a href=&quot;x&quot;&gt;&amp;amp;&#39;"},
        {"line separator", "one\xA7two\xA7", "one\ntwo\n", "one\ntwo\n"},
        {"letters and boxes", "\x81\xE1\xC9\xCD\xBB\xB0", "üß╔═╗░", "üß╔═╗░"},
        {"control bytes", std::string("a\x00\x01\x09\x0D\x1B\x7F" "b", 8), "a ☺○♪←⌂b", "a ☺○♪←⌂b"},
        {"colour code", "\x16\x01\x1E" "Text", "Text", "<span class=\"f14 b1\">Text</span>"},
        {"quoted colour", quoted + "Text", "Text", "<span class=\"f15 b1\">Text</span>"},
        {"two colours", "A\x16\x01\x0E" "B\x16\x01\xCF" "C", "ABC",
         "A<span class=\"f14 b0\">B</span><span class=\"f15 b4\">C</span>"},
        {"colour over lines", "\x16\x01\x0A" "one\xA7two", "one\ntwo", "<span class=\"f10 b0\">one\ntwo</span>"},
        {"another command", "A\x16\x07\x01" "B", "AB", "AB"},
        {"code cut at the end", "End\x16\x01", "End", "End"},
        {"0x16 alone at the end", "End\x16", "End", "End"},
        {"quote counts once since the last code", std::string("\x10\x16\x01\x10X", 5), "►X",
         "►<span class=\"f0 b1\">X</span>"},
        {"only codes", "\x16\x01\x1F\x16\x01\x0E", "", "<span class=\"f15 b1\"></span><span class=\"f14 b0\"></span>"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageDescription(c.stored, false), c.plain) << c.name;
        EXPECT_EQ(pageDescription(c.stored, true), c.coloured) << c.name;
    }
    EXPECT_EQ(pageText("\xA7 <&>\x16"), "º &lt;&amp;&gt;▬");   // a name: no separator, no codes
}

// The pages and the lists leave out the same bytes: over texts made of the
// bytes that codes are made of, the page text of a description is the page
// text of the description the lists write.
TEST(PageDescription, LeavesOutWhatTheListsLeaveOut) {
    const char alphabet[] = {'\x16', '\x10', '\x01', 'a', '\xA7'};
    std::mt19937 random(1998);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (size_t length = random() % 9; length > 0; --length) text += alphabet[random() % sizeof alphabet];
        std::string stripped = text;
        stripAvatarCodes(stripped);
        ASSERT_EQ(pageDescription(text, false), pageDescription(stripped, false)) << testing::PrintToString(text);
    }
}

// Descriptions that give the most page text for their bytes, as long as a
// description may be, and a name of every byte: the pages stay well-formed.
TEST_F(WebPagesTest, LongestPageTextOfAnEntryStaysWellFormed) {
    ASSERT_TRUE(xmllintInstalled());
    settings.showAvatar = 1;
    setAreas({{"Uploads", 1, "C:\\UP\\", "", 0, 0, false}});
    std::string codes;
    while (codes.size() + 3 <= static_cast<size_t>(DescriptionLimit)) codes += "\x16\x01\x7F";
    std::string quotes(static_cast<size_t>(DescriptionLimit), '"');
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        if (b != ' ' && b != '\r' && b != '\n' && b != 0x1A) everyByte += static_cast<char>(b);
    writeList(1, "CODES.ZIP    " + codes + "\r\nQUOTES.ZIP   " + quotes + "\r\n" + everyByte + " every byte\r\n");
    addFile(1, "CODES.ZIP", 1);
    addFile(1, "QUOTES.ZIP", 2);
    BatchResult r = run("FileList");
    EXPECT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(pageParseErrors(pagePath("area-1.html")), "");
    EXPECT_EQ(query("area-1.html", "//tr[td[@class='n']='QUOTES.ZIP']/td[@class='t']"), std::string(quotes));
    EXPECT_EQ(query("area-1.html", "count(//tr[td[@class='n']='CODES.ZIP']/td[@class='t']/span[@class='f15 b7'])"),
              std::to_string(codes.size() / 3));
    EXPECT_EQ(query("area-1.html", "//tbody/tr[3]/td[@class='n']"), cp437GlyphsToUtf8(everyByte));
    EXPECT_NE(page("area-1.html").find(".f15{color:#fff}"), std::string::npos);   // the colours' style sheet
}

}  // namespace
