// The documents that are installed with the program: the manual morvanti(1)
// renders without a warning of the man tools and names every keyword of the
// configuration, and the example MORVANTI.CFG names every keyword with its
// default.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "tests/support/bbsfixture.h"
#include "tests/support/shell.h"
#include "tools/bbsbuilder.h"

namespace {

const std::string ManualPath = MORVANTI_SOURCE_DIR "/doc/morvanti.1";
const std::string ExampleConfigPath = MORVANTI_SOURCE_DIR "/doc/MORVANTI.CFG";

// Runs a shell command; its exit code and everything it wrote on standard
// output and standard error.
int run(const std::string& command, std::string& output) { return runShell(command + " 2>&1", &output); }

bool installed(const std::string& tool) {
    std::string ignored;
    return run("command -v " + tool, ignored) == 0;
}

// The keywords of the configuration table, as the reader's source names them.
std::vector<std::string> configurationKeywords() {
    std::string source = readHostFile(MORVANTI_SOURCE_DIR "/config/settings.cpp");
    size_t begin = source.find("keywordTable[] = {");
    size_t end = source.find("};", begin);
    std::vector<std::string> keywords;
    if (begin == std::string::npos || end == std::string::npos) return keywords;
    // Each row: {"Keyword", ValueKind::...
    const std::string table = source.substr(begin, end - begin);
    for (size_t at = table.find("{\""); at != std::string::npos; at = table.find("{\"", at + 2)) {
        size_t close = table.find('"', at + 2);
        if (close == std::string::npos) break;
        if (close + 1 >= table.size() || table[close + 1] != ',') continue;
        size_t kind = table.find_first_not_of(" \t\r\n", close + 2);
        if (kind != std::string::npos && table.compare(kind, 11, "ValueKind::") == 0)
            keywords.push_back(table.substr(at + 2, close - at - 2));
    }
    return keywords;
}

// The text with each "-" as "\-", as a manual page writes a hyphen.
std::string escapedHyphens(const std::string& text) {
    std::string escaped;
    for (char ch : text) {
        if (ch == '-') escaped += '\\';
        escaped += ch;
    }
    return escaped;
}

// groff with all warnings, and mandoc's checker: neither may say anything.
TEST(Manual, RendersWithoutAWarning) {
    struct Checker {
        const char* tool;
        std::string command;
    };
    const Checker checkers[] = {
        {"groff", "groff -man -ww -z " + ManualPath},
        {"mandoc", "mandoc -Tlint -W all " + ManualPath},
    };
    int ran = 0;
    for (const Checker& checker : checkers) {
        if (!installed(checker.tool)) continue;   // .ci/run installs both
        ++ran;
        std::string output;
        EXPECT_EQ(run(checker.command, output), 0) << checker.command << "\n" << output;
        EXPECT_EQ(output, "") << checker.command;
    }
    ASSERT_GT(ran, 0) << "neither groff nor mandoc is installed";
}

// Every keyword of the configuration table, and the Drive lines, stand in
// the manual as a term of their own (".BI Keyword value" under ".TP").
TEST(Manual, DescribesEveryConfigurationKeyword) {
    std::vector<std::string> keywords = configurationKeywords();
    ASSERT_FALSE(keywords.empty()) << "no keyword table found in config/settings.cpp";
    keywords.push_back("Drive");
    const std::vector<std::string> manual = textLines(readHostFile(ManualPath));
    for (const std::string& keyword : keywords) {
        std::string escaped = escapedHyphens(keyword);
        bool described = false;
        for (size_t i = 1; i < manual.size() && !described; ++i)
            described = manual[i - 1] == ".TP" &&
                        (manual[i] == ".BI " + escaped || manual[i].starts_with(".BI " + escaped + " "));
        EXPECT_TRUE(described) << keyword << " has no entry in the manual";
    }
}

TEST(Manual, CarriesTheProgramsVersion) {
    std::string manual = readHostFile(ManualPath);
    // .TH MORVANTI 1 DATE "SOURCE"
    size_t heading = manual.find("\n.TH MORVANTI 1 ");
    ASSERT_NE(heading, std::string::npos);
    size_t open = manual.find(" \"", heading + 16), close = manual.find('"', open + 2);
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(manual.substr(heading + 16, open - heading - 16).find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(manual.substr(open + 2, close - open - 2), std::string("Morvanticelle ") + ProgramVersion);
}

// The example configuration: each keyword once as a commented setting line
// (";Keyword value"). Taken in, that line leaves the settings at their
// defaults, except for the keywords that have none, whose line is an example.
class ExampleConfiguration : public BbsFixture {};

TEST_F(ExampleConfiguration, NamesEveryKeywordWithItsDefault) {
    const std::set<std::string> examplesWithoutDefault = {
        "unZIP", "ZIP", "ARJ", "RAR", "LZH", "JPG-View", "GIF-View", "ArchiveShell", "AllFilesList", "NewFilesList",
        "HtmlDirectory"};
    const std::vector<std::string> example = textLines(readHostFile(ExampleConfigPath));
    ASSERT_FALSE(example.empty());

    setDefaultSettings();
    std::snprintf(settings.bbsConfigPath, sizeof settings.bbsConfigPath, "%s", "C:\\LORA\\CONFIG.DAT");
    // Copied as bytes, so that the comparison below sees the same padding.
    ProgramSettings defaults;
    std::memcpy(&defaults, &settings, sizeof defaults);

    std::vector<std::string> keywords = configurationKeywords();
    ASSERT_FALSE(keywords.empty());
    for (const std::string& keyword : keywords) {
        SCOPED_TRACE(keyword);
        std::vector<std::string> settingLines;
        for (const std::string& line : example)
            if (line.starts_with(";" + keyword + " ")) settingLines.push_back(line.substr(1));
        ASSERT_EQ(settingLines.size(), 1u) << "a commented \";" << keyword << " value\" line";

        std::memcpy(&settings, &defaults, sizeof settings);
        testing::internal::CaptureStdout();
        bool applied = applyConfigurationLine(settingLines[0].c_str());
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(applied) << printed;
        bool unchanged = std::memcmp(&settings, &defaults, sizeof settings) == 0;
        EXPECT_EQ(unchanged, !examplesWithoutDefault.contains(keyword)) << settingLines[0];
    }
}

// Every other line is a comment or empty, so that the example read as it is
// changes nothing, and the Drive lines are there to be taken in.
TEST_F(ExampleConfiguration, IsAllCommentsAndShowsTheDriveLines) {
    bool driveLine = false;
    for (const std::string& line : textLines(readHostFile(ExampleConfigPath))) {
        EXPECT_TRUE(line.empty() || line[0] == ';') << line;
        driveLine = driveLine || line.starts_with(";Drive C: ");
    }
    EXPECT_TRUE(driveLine);
}

}  // namespace
