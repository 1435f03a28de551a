// MORVANTI.CFG: defaults, the keyword table and the grammar of its lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "os/paths.h"
#include "tools/bbsbuilder.h"

namespace {

// Checks how MORVANTI.CFG is turned into the shared settings. ConfigTest gives each test its own
// directory, and readWith writes a configuration there, runs readConfiguration and keeps the
// printed text. Most of the grammar is covered by one table, whose entries hold some lines, a
// function that fetches a setting and the expected text. The remaining tests deal with what a
// single line cannot show: the messages, the location of CONFIG.DAT, the early handling of Drive
// lines, repeated reading and random input. Since settings and the drive map are shared by the
// whole process, values must be looked at after the read they belong to.
std::string pair(const ColorPair& c) { return std::to_string(c.foreground) + "," + std::to_string(c.background); }

// A fresh temporary directory as the current directory, with drive C: mapped
// to it through the configuration's first line and C:\LORA\CONFIG.DAT present.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        savedDirectory = buffer;
        // The template must be a writable array, as mkdtemp puts the real name in place of the X
        // characters.
        char pattern[] = "/tmp/morvanti-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        // The configuration file is looked for in the current directory, so the test has to move
        // there before any reading.
        ASSERT_EQ(chdir(tempDir.c_str()), 0);
        // readConfiguration also loads CONFIG.DAT and fails without it. With this file in place, a
        // test needs only a line that maps C: to get a successful read.
        ASSERT_TRUE(writeConfigDat(tempDir + "/LORA/CONFIG.DAT", "Sysop", "Board", 2, 280, 1, 0, '[', ']'));
    }
    // Drive lines read by a test fill the shared drive map, so it is emptied here to keep the next
    // test from finding C: already mapped. The directory is left before it is deleted.
    void TearDown() override {
        clearDriveMap();
        EXPECT_EQ(chdir(savedDirectory.c_str()), 0);
        std::string command = "rm -rf '" + tempDir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Maps C: to the temporary directory, which makes the default path C:\LORA\CONFIG.DAT lead to
    // the file written in SetUp.
    std::string driveLine() const { return "Drive C: " + tempDir + "\n"; }

    // Writes MORVANTI.CFG byte for byte and reads the configuration; returns
    // its result and keeps what it printed.
    bool readWith(const std::string& bytes) {
        // EXPECT is used because an ASSERT cannot stand in a function that returns bool.
        EXPECT_TRUE(writeHostFile(tempDir + "/MORVANTI.CFG", bytes));
        testing::internal::CaptureStdout();
        bool result = readConfiguration();
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    std::string savedDirectory;
    std::string tempDir;
    // Holds what the latest readWith printed; each call replaces it.
    std::string output;
};

// One row of the grammar table. The name appears in the trace when a row fails, so it should say
// which rule the row is about.
struct GrammarCase {
    const char* name;
    std::string lines;                      // MORVANTI.CFG after the Drive line
    // A function and not a value, because the table is built before any configuration has been
    // read. It is called after the read and so sees the new settings.
    std::function<std::string()> field;     // the setting looked at
    std::string expected;
};

// Copies the field into a string, which lets the rows join several fields and compare contents
// instead of pointers.
std::string text(const char* field) { return field; }

const std::string hundredA(100, 'A');

// Each row is read from fresh defaults, so only its own lines count. Values that are not
// understood do not fail the read: "many" gives 0, while UseInfoZIP Off-like words follow the
// switch's default. A flag that starts as 1 is turned off only by a value beginning with "no", so
// "N" leaves it on; ShowAvatar starts as 0 and needs "yes". Once on, a later "No" does not turn it
// off. When adding a row with a zero byte, give the string's length, as the "ab\0cd" row does with
// 13.
const GrammarCase grammarCases[] = {
    // Defaults.
    {"default bbs directory", "", [] { return text(settings.bbsDirectory); }, "C:\\LORA\\"},
    {"default config path", "", [] { return text(settings.bbsConfigPath); }, "C:\\LORA\\CONFIG.DAT"},
    {"default no-desc", "", [] { return text(settings.noDescText); }, "<No description available>"},
    {"default colours", "", [] { return pair(settings.defaultColor) + " " + pair(settings.barColor) + " " + pair(settings.popupColor); }, "11,1 14,3 15,4"},
    {"default flags", "", [] { return std::to_string(settings.showAvatar) + std::to_string(settings.useInfoZip) + std::to_string(settings.showAreaInfo); }, "011"},
    {"default numbers", "", [] { return std::to_string(settings.maxLevel) + " " + std::to_string(settings.newFilesDays) + " " + std::to_string(settings.compressLists) + " " + std::to_string(settings.lastArchiverIndex); }, "0 0 0 5"},
    {"default archivers empty", "", [] { std::string all; for (auto& a : settings.archivers) all += std::string(a.program) + a.typeName + a.signature; return all; }, ""},

    // Every keyword.
    {"NoDesc", "NoDesc No text here\n", [] { return text(settings.noDescText); }, "No text here"},
    {"JPG-View", "JPG-View jpgview -q\n", [] { return text(settings.jpgViewer); }, "jpgview -q"},
    {"GIF-View", "GIF-View gifview\n", [] { return text(settings.gifViewer); }, "gifview"},
    {"ArchiveShell", "ArchiveShell ashell /v\n", [] { return text(settings.archiveShell); }, "ashell /v"},
    {"DefaultColor", "DefaultColor 14 0\n", [] { return pair(settings.defaultColor); }, "14,0"},
    {"BarColor", "BarColor 15 1\n", [] { return pair(settings.barColor); }, "15,1"},
    {"PopupColor", "PopupColor 0 7\n", [] { return pair(settings.popupColor); }, "0,7"},
    {"UseInfoZIP No", "UseInfoZIP No\n", [] { return std::to_string(settings.useInfoZip); }, "0"},
    {"UseInfoZIP nOT", "UseInfoZIP nOT\n", [] { return std::to_string(settings.useInfoZip); }, "0"},
    {"UseInfoZIP Yes", "UseInfoZIP Yes\n", [] { return std::to_string(settings.useInfoZip); }, "1"},
    {"UseInfoZIP N", "UseInfoZIP N\n", [] { return std::to_string(settings.useInfoZip); }, "1"},
    {"ShowAreaInfo no", "ShowAreaInfo no\n", [] { return std::to_string(settings.showAreaInfo); }, "0"},
    {"ShowAreaInfo Off", "ShowAreaInfo Off\n", [] { return std::to_string(settings.showAreaInfo); }, "1"},
    {"ShowAvatar yes", "ShowAvatar yes\n", [] { return std::to_string(settings.showAvatar); }, "1"},
    {"ShowAvatar then No", "ShowAvatar YES\nShowAvatar No\n", [] { return std::to_string(settings.showAvatar); }, "1"},
    {"ShowAvatar Ye", "ShowAvatar Ye\n", [] { return std::to_string(settings.showAvatar); }, "0"},
    {"AllFilesList upper-cased", "AllFilesList c:\\lora\\allfiles.txt\n", [] { return text(settings.allFilesList); }, "C:\\LORA\\ALLFILES.TXT"},
    {"NewFilesList upper-cased", "NewFilesList d:\\new.txt\n", [] { return text(settings.newFilesList); }, "D:\\NEW.TXT"},
    {"NewFilesDays", "NewFilesDays 14\n", [] { return std::to_string(settings.newFilesDays); }, "14"},
    {"CompressLists", "CompressLists 1\n", [] { return std::to_string(settings.compressLists); }, "1"},

    // Archivers append, and get their type and signature.
    {"ZIP fills entry 1", "ZIP ZIP.EXE\n", [] { auto& a = settings.archivers[ZipArchiver]; return std::string(a.program) + "|" + a.typeName + "|" + a.signature; }, "ZIP.EXE|ZIP|PK\x03\x04"},
    {"ZIP leaves unZIP empty", "ZIP ZIP.EXE\n", [] { auto& a = settings.archivers[UnzipArchiver]; return std::string(a.program) + a.typeName + a.signature; }, ""},
    {"unZIP", "unZIP unzip\n", [] { auto& a = settings.archivers[UnzipArchiver]; return std::string(a.program) + "|" + a.typeName + "|" + a.signature; }, "unzip|ZIP|PK\x03\x04"},
    {"ARJ", "ARJ arj\n", [] { auto& a = settings.archivers[ArjArchiver]; return std::string(a.program) + "|" + a.typeName + "|" + a.signature; }, "arj|ARJ|\x60\xEA"},
    {"RAR", "RAR rar\n", [] { auto& a = settings.archivers[RarArchiver]; return std::string(a.program) + "|" + a.typeName + "|" + a.signature; }, "rar|RAR|Rar!"},
    {"LZH", "LZH lha\n", [] { auto& a = settings.archivers[LzhArchiver]; return std::string(a.program) + "|" + a.typeName + "|" + a.signature; }, "lha|LZH|-lh"},
    {"archiver keyword appends", "ARJ arj \nARJ x -y\n", [] { return text(settings.archivers[ArjArchiver].program); }, "arj x -y"},
    {"appending is cut at 12", "ARJ arj x -y \nARJ -v -w -z\n", [] { return text(settings.archivers[ArjArchiver].program); }, "arj x -y -v "},
    {"spare entry never filled", "ZIP a\nunZIP b\nARJ c\nRAR d\nLZH e\n", [] { auto& a = settings.archivers[5]; return std::string(a.program) + a.typeName + a.signature; }, ""},

    // MaxLevel: a number or an access-level name.
    {"MaxLevel Sysop", "MaxLevel Sysop\n", [] { return std::to_string(settings.maxLevel); }, "176"},
    {"MaxLevel privileged", "MaxLevel privileged\n", [] { return std::to_string(settings.maxLevel); }, "96"},
    {"MaxLevel 100", "MaxLevel 100\n", [] { return std::to_string(settings.maxLevel); }, "100"},
    {"MaxLevel Guest", "MaxLevel Guest\n", [] { return std::to_string(settings.maxLevel); }, "0"},
    {"MaxLevel TWIT", "MaxLevel TWIT\n", [] { return std::to_string(settings.maxLevel); }, "16"},
    {"MaxLevel Hidden", "MaxLevel Hidden\n", [] { return std::to_string(settings.maxLevel); }, "192"},
    {"MaxLevel Asstsysop", "MaxLevel asstsysop\n", [] { return std::to_string(settings.maxLevel); }, "160"},
    {"MaxLevel name cut short", "MaxLevel Sys\n", [] { return std::to_string(settings.maxLevel); }, "0"},
    {"MaxLevel 0 then a name", "MaxLevel 0Clerk\n", [] { return std::to_string(settings.maxLevel); }, "0"},

    // The grammar.
    {"keyword ignores case", "defaultcolor 14 0\n", [] { return pair(settings.defaultColor); }, "14,0"},
    {"four spaces separate", "DefaultColor    7    0\n", [] { return pair(settings.defaultColor); }, "7,0"},
    {"one colour keeps the background", "DefaultColor 12\n", [] { return pair(settings.defaultColor); }, "12,1"},
    {"one colour and spaces keeps the background", "BarColor 9   \n", [] { return pair(settings.barColor); }, "9,3"},
    {"colour not a number", "PopupColor red blue\n", [] { return pair(settings.popupColor); }, "0,0"},
    {"comment", ";NoDesc commented\n", [] { return text(settings.noDescText); }, "<No description available>"},
    {"semicolon inside is text", "NoDesc a ; b\n", [] { return text(settings.noDescText); }, "a ; b"},
    {"leading space skips the line", " NoDesc indented\n", [] { return text(settings.noDescText); }, "<No description available>"},
    {"tab is no separator", "NoDesc\ttabbed\n", [] { return text(settings.noDescText); }, "<No description available>"},
    {"line without space", "NoDesc\n", [] { return text(settings.noDescText); }, "<No description available>"},
    {"unknown keyword", "Colour 1 2\nNoDescription x\n", [] { return text(settings.noDescText) + pair(settings.defaultColor); }, "<No description available>11,1"},
    {"NoDesc with one space is empty", "NoDesc \n", [] { return text(settings.noDescText); }, ""},
    {"trailing spaces belong to the value", "NoDesc none  \n", [] { return text(settings.noDescText); }, "none  "},
    {"later line wins", "NoDesc first\nNoDesc second\n", [] { return text(settings.noDescText); }, "second"},
    {"last line without line end", "NoDesc the very last", [] { return text(settings.noDescText); }, "the very last"},
    {"CR LF line ends", "NoDesc dos\r\nNewFilesDays 3\r\n", [] { return text(settings.noDescText) + std::to_string(settings.newFilesDays); }, "dos3"},
    {"Ctrl-Z ends the file", "NoDesc kept\n\x1aNoDesc lost\n", [] { return text(settings.noDescText); }, "kept"},
    {"NUL ends the line's text", std::string("NoDesc ab\0cd\n", 13), [] { return text(settings.noDescText); }, "ab"},
    {"binary bytes", "\xff\xfe\x01 \x80\x90\nNoDesc \xb0\xb1\xb2\n", [] { return text(settings.noDescText); }, "\xb0\xb1\xb2"},

    // Numbers.
    {"number with sign", "NewFilesDays -5\n", [] { return std::to_string(settings.newFilesDays); }, "-5"},
    {"number with plus", "NewFilesDays +7\n", [] { return std::to_string(settings.newFilesDays); }, "7"},
    {"number stops at a letter", "NewFilesDays 30days\n", [] { return std::to_string(settings.newFilesDays); }, "30"},
    {"not a number", "NewFilesDays many\n", [] { return std::to_string(settings.newFilesDays); }, "0"},
    {"huge number stays at the limit", "NewFilesDays 99999999999999999999\n", [] { return std::to_string(settings.newFilesDays); }, "2147483647"},
    {"huge negative number", "NewFilesDays -99999999999999999999\n", [] { return std::to_string(settings.newFilesDays); }, "-2147483648"},
    {"16-bit number stays at its limit", "CompressLists 70000\n", [] { return std::to_string(settings.compressLists); }, "32767"},

    // Pieces of 100 characters.
    {"a 100-character line is whole", "NoDesc " + std::string(93, 'x') + "\nNewFilesDays 4\n", [] { return std::to_string(settings.newFilesDays); }, "4"},
    {"a long line's second piece is a line", std::string(100, 'y') + "NoDesc piece two\n", [] { return text(settings.noDescText); }, "piece two"},
    {"the first piece ends the value", "ArchiveShell " + std::string(87, 'q') + "NewFilesDays 9\n", [] { return std::to_string(settings.newFilesDays) + " " + std::to_string(std::strlen(settings.archiveShell)); }, "9 79"},
    {"huge line", std::string(200000, 'z') + "\nNoDesc after\n", [] { return text(settings.noDescText); }, "after"},

    // Values longer than their field are cut at the field.
    {"NoDesc cut at 44", "NoDesc " + std::string(60, 'n') + "\n", [] { return text(settings.noDescText); }, std::string(44, 'n')},
    {"viewer cut at 79", "JPG-View " + std::string(91, 'v') + "\n", [] { return text(settings.jpgViewer); }, std::string(79, 'v')},
    {"archiver cut at 12", "RAR " + std::string(50, 'r') + "\n", [] { return text(settings.archivers[RarArchiver].program); }, std::string(12, 'r')},
};

TEST_F(ConfigTest, GrammarTable) {
    // The rows also fix how long lines are split. Lines are taken in pieces of 100 characters:
    // "ArchiveShell " is 13 characters, and 87 letters fill the first piece, so "NewFilesDays 9"
    // behind them is read as a line of its own. Of the 87 letters the field keeps 79.
    for (const GrammarCase& c : grammarCases) {
        SCOPED_TRACE(c.name);
        // The Drive line comes first so that CONFIG.DAT is found; the row's lines then decide only
        // the setting. ASSERT ends the table at the first failed read, as the settings would mean
        // nothing after it.
        ASSERT_TRUE(readWith(driveLine() + c.lines)) << output;
        // Archiver lines add to the program text until 12 characters are reached. "arj x -y " has
        // 9, so of "-v -w -z" only "-v " still fits and the result is "arj x -y -v ". Other text
        // settings are replaced by a later line.
        EXPECT_EQ(c.field(), c.expected);
    }
}

TEST_F(ConfigTest, FieldsAreNeverWrittenPast) {
    // The fields behind a long value keep what they held.
    ASSERT_TRUE(readWith(driveLine() + "DefaultColor 3 5\nNoDesc " + std::string(92, 'n') + "\n"));
    EXPECT_EQ(std::strlen(settings.noDescText), 44u);
    // The colour was set before the overlong text, so it would have changed if the text had been
    // written past its field.
    EXPECT_EQ(pair(settings.defaultColor), "3,5");
    // The first ZIP line already fills the 12 characters, so the second one finds no room and must
    // add nothing.
    ASSERT_TRUE(readWith(driveLine() + "ZIP " + std::string(96, 'z') + "\nZIP more\n"));
    EXPECT_EQ(std::strlen(settings.archivers[ZipArchiver].program), 12u);
    // The type name and the next archiver's program are checked as well, since an overrun of the
    // program text could reach them.
    EXPECT_STREQ(settings.archivers[ZipArchiver].typeName, "ZIP");
    EXPECT_STREQ(settings.archivers[ArjArchiver].program, "");
}

TEST_F(ConfigTest, BannerComesFirst) {
    ASSERT_TRUE(readWith(driveLine()));
    // The comparison is for the whole output, so a successful read must print nothing besides the
    // banner.
    EXPECT_EQ(output, "\nMorvanticelle 0.30\n");
}

TEST_F(ConfigTest, EmptyFileLooksForTheDefaultConfigDat) {
    // An empty configuration is valid in itself. The read fails later, because no Drive line leads
    // C: to the temporary directory and the default CONFIG.DAT is not found, although SetUp wrote
    // one there.
    EXPECT_FALSE(readWith(""));
    EXPECT_EQ(output,
              "\nMorvanticelle 0.30\n"
              "Unable to find C:\\LORA\\CONFIG.DAT\n"
              "Please correct this by using the 'LoraConfig' option in MORVANTI.CFG\n");
    // The defaults are in place even when the read as a whole fails.
    EXPECT_STREQ(settings.noDescText, "<No description available>");
}

TEST_F(ConfigTest, MissingFile) {
    testing::internal::CaptureStdout();
    // No configuration was written, so this fails with a message of its own, different from the
    // one for a missing CONFIG.DAT. The banner still comes first.
    EXPECT_FALSE(readConfiguration());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nMorvanticelle 0.30\nUnable to find the configuration file MORVANTI.CFG.\n");
}

TEST_F(ConfigTest, FileNameIgnoresCase) {
    // Written directly and not through readWith, which would create the file under its upper-case
    // name.
    ASSERT_TRUE(writeHostFile(tempDir + "/morvanti.cfg", driveLine() + "NoDesc lower\n"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfiguration());
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(settings.noDescText, "lower");
}

TEST_F(ConfigTest, LoraConfigSetsPathAndDirectory) {
    ASSERT_TRUE(writeConfigDat(tempDir + "/bbs/config.dat", "Other Sysop", "Other", 1, 2, 3, 4, '(', ')'));
    // Drive D: is mapped to the same directory, and C: not at all, so success shows that the path
    // from LoraConfig is used and not the default one.
    ASSERT_TRUE(readWith("Drive D: " + tempDir + "\nLoraConfig d:\\bbs\\config.dat\n")) << output;
    EXPECT_STREQ(settings.bbsConfigPath, "D:\\BBS\\CONFIG.DAT");
    // The directory is the path up to and including its last backslash, taken after the change to
    // upper case.
    EXPECT_STREQ(settings.bbsDirectory, "D:\\BBS\\");
    EXPECT_EQ(sysopName(), "Other Sysop");
}

TEST_F(ConfigTest, LoraConfigWithoutDirectoryNamesTheCurrentDirectory) {
    ASSERT_TRUE(writeConfigDat(tempDir + "/CONFIG.DAT", "Here", "Here", 1, 2, 3, 4, '(', ')'));
    // No Drive line is needed here: a name without a drive is looked up in the current directory.
    // As it has no backslash either, the directory setting becomes empty and not "C:\LORA\".
    ASSERT_TRUE(readWith("LoraConfig config.dat\n")) << output;
    EXPECT_STREQ(settings.bbsConfigPath, "CONFIG.DAT");
    EXPECT_STREQ(settings.bbsDirectory, "");
    EXPECT_EQ(sysopName(), "Here");
}

TEST_F(ConfigTest, LoraConfigNamingNoFileStopsTheReading) {
    const char* const values[] = {"C:\\NOWHERE\\CONFIG.DAT", "C:\\LORA"};   // missing, and a directory
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // The C: drive is mapped and its default CONFIG.DAT exists, so only the LoraConfig value
        // can cause the failure. A directory counts as no file, just like a missing path.
        EXPECT_FALSE(readWith(driveLine() + "LoraConfig " + value + "\nNoDesc not read\n"));
        EXPECT_EQ(output, "\nMorvanticelle 0.30\nError reading MORVANTI.CFG -> Keyword LoraConfig\n");
        // The NoDesc line stands after the faulty one and must have no effect, which shows that
        // reading ends right there.
        EXPECT_STREQ(settings.noDescText, "<No description available>");
    }
}

TEST_F(ConfigTest, DriveLinesApplyBeforeEveryOtherLine) {
    // The Drive line stands after LoraConfig, is longer than 100 characters
    // and its keyword is written in another case.
    std::string longDir = tempDir + "/" + std::string(120, 'd');
    ASSERT_TRUE(writeConfigDat(longDir + "/CONFIG.DAT", "Far", "Far", 1, 2, 3, 4, '(', ')'));
    // Makes sure that the test still does its work: "Drive E: " is 9 characters, and together with
    // the directory the line must be longer than one piece of 100.
    ASSERT_GT(longDir.size() + 9, 100u);
    // LoraConfig stands first and needs E:, so this succeeds only if the Drive lines are gathered
    // in a pass before the other keywords.
    ASSERT_TRUE(readWith("LoraConfig E:\\CONFIG.DAT\nNoDesc x\ndRIVE e:    " + longDir + "\n")) << output;
    EXPECT_EQ(sysopName(), "Far");
    EXPECT_STREQ(settings.noDescText, "x");   // no piece of the long Drive line was read as a line
}

TEST_F(ConfigTest, DriveLinePiecesAreNotLines) {
    // The part of a long Drive line behind its first 100 characters must not
    // be handled as a line of its own.
    std::string tail = "NoDesc from the tail";
    // "Drive Q: /" has 10 characters and the 90 letters fill up the first 100, so the tail starts
    // exactly where a second piece would. For other keywords such a piece is read as a line, but a
    // Drive line is taken whole.
    std::string line = "Drive Q: /" + std::string(90, 'p') + tail + "\n";
    ASSERT_TRUE(readWith(driveLine() + line)) << output;
    EXPECT_STREQ(settings.noDescText, "<No description available>");
}

TEST_F(ConfigTest, TrailingBlanksOfADriveLineAreNotPartOfTheDirectory) {
    // C:\LORA\CONFIG.DAT is found only when drive C: names tempDir itself.
    for (const char* blanks : {"   ", "\t", " \t \r"}) {
        SCOPED_TRACE(testing::PrintToString(blanks));
        // The NoDesc line ends in two spaces on purpose: blanks are cut from the end of a Drive
        // line only and remain part of an ordinary value.
        EXPECT_TRUE(readWith("Drive C: " + tempDir + "/" + blanks + "\nNoDesc kept as it stands  \n")) << output;
        // The sysop's name comes from the CONFIG.DAT of SetUp, so it proves that the directory was
        // found despite the blanks and the slash before them.
        EXPECT_EQ(sysopName(), "Sysop");
        EXPECT_STREQ(settings.noDescText, "kept as it stands  ");
    }
}

TEST_F(ConfigTest, ReadingAgainStartsFromTheDefaults) {
    ASSERT_TRUE(readWith(driveLine() + "NoDesc one\nARJ arj\n"));
    // ARJ appends to what is there, so without a reset the second read would give "arjarj". The
    // NoDesc of the first read must be gone too, as this file does not set it.
    ASSERT_TRUE(readWith(driveLine() + "ARJ arj\n"));
    EXPECT_STREQ(settings.noDescText, "<No description available>");
    EXPECT_STREQ(settings.archivers[ArjArchiver].program, "arj");
}

// Random files built from keywords, spaces, digits and arbitrary bytes: the
// reading never fails on them (no LoraConfig) and every text field ends inside
// itself (the sanitizers watch the rest).
TEST_F(ConfigTest, RandomFilesKeepEveryFieldInside) {
    const char* const words[] = {"NoDesc ", "ZIP ", "unZIP ", "ARJ ", "RAR ", "LZH ", "JPG-View ", "GIF-View ",
                                 "ArchiveShell ", "DefaultColor ", "BarColor ", "PopupColor ", "MaxLevel ",
                                 "AllFilesList ", "NewFilesList ", "NewFilesDays ", "CompressLists ",
                                 "ShowAvatar ", "UseInfoZIP ", "ShowAreaInfo ", "Drive ", ";", " ", "\n",
                                 "\r\n", "-", "99999", "Sysop", "No", "Yes"};
    // A fixed seed makes every run build the same files, so a failure can be repeated from its
    // round number.
    unsigned seed = 12345;
    // A small linear congruential generator. Unsigned arithmetic wraps without undefined
    // behaviour, and the shift takes the higher bits, which vary better than the low ones; results
    // lie between 0 and 32767.
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 150; ++round) {
        // Starts with the Drive line, so that CONFIG.DAT is found and the read can succeed
        // whatever follows.
        std::string bytes = driveLine();
        int pieces = static_cast<int>(next() % 80);
        for (int i = 0; i < pieces; ++i) {
            if (next() % 3 == 0) {
                // Runs of up to 149 bytes can pass the 100-character limit, so keywords also end
                // up at the edges of pieces and values outgrow their fields.
                int run = static_cast<int>(next() % 150);
                for (int k = 0; k < run; ++k) {
                    char c = static_cast<char>(next() & 0xFF);
                    bytes += c == 0x1A ? 'x' : c;   // a Ctrl-Z would end the file early
                }
            } else {
                // The words hold keywords as well as line ends, signs and numbers, so by chance
                // they form complete lines, broken ones and values that contain another keyword.
                bytes += words[next() % (sizeof words / sizeof words[0])];
            }
        }
        ASSERT_TRUE(readWith(bytes)) << "round " << round;
        // strnlen returns the full size when it meets no zero, so a result below the size proves
        // that the text ends inside its field.
        EXPECT_LT(strnlen(settings.noDescText, sizeof settings.noDescText), sizeof settings.noDescText);
        EXPECT_LT(strnlen(settings.jpgViewer, sizeof settings.jpgViewer), sizeof settings.jpgViewer);
        EXPECT_LT(strnlen(settings.allFilesList, sizeof settings.allFilesList), sizeof settings.allFilesList);
        // Goes through every entry, including the spare one that no keyword fills.
        for (const ArchiverDef& a : settings.archivers)
            EXPECT_LT(strnlen(a.program, sizeof a.program), sizeof a.program);
    }
}

}  // namespace
