// Installing as a Debian sysop would: `cmake --install` of this build into a
// scratch root gives every installed file; the installed program finds its
// help in a BBS directory that has none; the nightly crontab line and the
// systemd service run as written; and the Debian package unpacks into a
// scratch root and runs from there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "os/process.h"
#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

const std::string BinaryDir = MORVANTI_BINARY_DIR;
const std::string SourceDir = MORVANTI_SOURCE_DIR;

// Runs a shell command; its exit code and, when asked, everything it wrote
// on standard output and standard error.
int runWithErrors(const std::string& command, std::string* output = nullptr) {
    return runShell(command + " 2>&1", output);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A scratch directory of the test's own, with this build installed into
// root/ as `DESTDIR=root cmake --install build --prefix /usr` does it.
class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        base = ::testing::TempDir() + "morvanti-install-" + std::to_string(::getpid()) + "-" +
               std::to_string(++counter);
        std::error_code error;
        fs::remove_all(base, error);
        fs::create_directories(base);
        root = base + "/root";
        std::string output;
        ASSERT_EQ(runWithErrors("DESTDIR=" + shellQuote(root) + " cmake --install " + shellQuote(BinaryDir) +
                            " --prefix /usr",
                        &output),
                  0)
            << output;
        bin = root + "/usr/bin";
    }
    void TearDown() override {
        std::error_code error;
        if (!base.empty()) fs::remove_all(base, error);
    }

    // A fresh demo BBS laid out by the installed morvanti-demo, without a
    // MORVANTI.HLP of its own.
    std::string demoBbs(const std::string& name) {
        std::string bbs = base + "/" + name;
        std::string output;
        EXPECT_EQ(runWithErrors(shellQuote(bin + "/morvanti-demo") + " " + shellQuote(bbs), &output), 0) << output;
        std::error_code error;
        fs::remove(bbs + "/MORVANTI.HLP", error);
        return bbs;
    }

    // Builds the Debian package of this build into `directory`: the path of
    // the .deb, "" (and a failure) when none was made.
    std::string packageInto(const std::string& directory) {
        std::string output;
        EXPECT_EQ(runWithErrors("cpack -G DEB --config " + shellQuote(BinaryDir + "/CPackConfig.cmake") + " -B " +
                                    shellQuote(directory),
                                &output),
                  0)
            << output;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(directory, error))
            if (entry.path().extension() == ".deb") return entry.path().string();
        ADD_FAILURE() << "no package made: " << output;
        return "";
    }

    std::string base, root, bin;
};

bool executable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) != 0;
}

TEST_F(InstalledTree, HoldsTheProgramsHelpConfigurationManualAndExamples) {
    struct Installed {
        const char* path;      // below root/usr
        std::string original;  // the file it is a copy of
        bool isProgram;
    };
    const Installed files[] = {
        {"bin/morvanti", BinaryDir + "/morvanti", true},
        {"bin/morvanti-help", BinaryDir + "/morvanti-help", true},
        {"bin/morvanti-demo", BinaryDir + "/morvanti-demo", true},
        {"share/morvanti/MORVANTI.HLP", BinaryDir + "/MORVANTI.HLP", false},
        {"share/morvanti/MORVANTI.CFG", SourceDir + "/doc/MORVANTI.CFG", false},
        {"share/man/man1/morvanti.1.gz", BinaryDir + "/morvanti.1.gz", false},
        {"share/man/man1/morvanti-help.1.gz", BinaryDir + "/morvanti-help.1.gz", false},
        {"share/man/man1/morvanti-demo.1.gz", BinaryDir + "/morvanti-demo.1.gz", false},
        {"share/doc/morvanticelle/copyright", SourceDir + "/contrib/debian/copyright", false},
        {"share/doc/morvanticelle/changelog.gz", BinaryDir + "/changelog.gz", false},
        {"share/doc/morvanticelle/examples/morvanti.crontab", SourceDir + "/contrib/morvanti.crontab", false},
        {"share/doc/morvanticelle/examples/morvanti-nightly.service",
         SourceDir + "/contrib/morvanti-nightly.service", false},
        {"share/doc/morvanticelle/examples/morvanti-nightly.timer", SourceDir + "/contrib/morvanti-nightly.timer",
         false},
    };
    for (const Installed& file : files) {
        SCOPED_TRACE(file.path);
        std::string path = root + "/usr/" + file.path;
        std::string bytes = readHostFile(path);
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == readHostFile(file.original)) << "differs from " << file.original;
        EXPECT_EQ(executable(path), file.isProgram);
    }
    // The manual is the compressed page itself.
    std::string page;
    ASSERT_EQ(runWithErrors("gzip -dc " + shellQuote(root + "/usr/share/man/man1/morvanti.1.gz"), &page), 0);
    EXPECT_TRUE(page == readHostFile(SourceDir + "/doc/morvanti.1"));
}

// The installed program in a BBS directory without MORVANTI.HLP: F1 in the
// selector shows the installed help, and the exit screen its page 91.
TEST_F(InstalledTree, ProgramShowsTheInstalledHelpInABbsDirectoryWithoutOne) {
    if (runWithErrors("tmux -V") != 0) GTEST_SKIP() << "tmux is not installed";
    std::string bbs = demoBbs("bbs");
    ASSERT_FALSE(fs::exists(bbs + "/MORVANTI.HLP"));

    const std::string socket = "morvanti-install-" + std::to_string(::getpid());
    auto tmux = [&](const std::string& arguments) {
        return runWithErrors("tmux -u -L " + socket + " " + arguments + " >/dev/null");
    };
    auto pane = [&] {
        std::string text;
        runWithErrors("tmux -u -L " + socket + " capture-pane -p -t help", &text);
        return text;
    };
    auto waitFor = [&](const std::string& text) { return waitUntil([&] { return holds(pane(), text); }); };

    std::string command = "env TERM=xterm-256color LANG=C.UTF-8 " + shellQuote(bin + "/morvanti") +
                          "; echo EXIT=$?; exec sleep 120";
    ASSERT_EQ(tmux("-f /dev/null new-session -d -s help -x 80 -y 25 -c " + shellQuote(bbs) + " " +
                   shellQuote(command)),
              0);
    ASSERT_TRUE(waitFor("F1 = Help")) << pane();
    tmux("send-keys -t help F1");
    EXPECT_TRUE(waitFor("Choose the file area to work on")) << pane();
    tmux("send-keys -t help Escape");
    ASSERT_TRUE(waitUntil([&] { return !holds(pane(), "Choose the file area"); })) << pane();
    tmux("send-keys -t help Escape");
    ASSERT_TRUE(waitFor("Quit Morvanticelle")) << pane();
    tmux("send-keys -t help Enter");
    EXPECT_TRUE(waitFor("EXIT=0")) << pane();
    EXPECT_TRUE(holds(pane(), "Thank you for using Morvanticelle")) << pane();
    tmux("kill-server");
}

// The installed demo tool lays out the help that the installed program
// shows, and names the program by the path it was run from.
TEST_F(InstalledTree, DemoToolLaysOutTheInstalledHelpAndNamesTheProgram) {
    const std::string bbs = base + "/bbs-demo";
    std::string output;
    ASSERT_EQ(runWithErrors(shellQuote(bin + "/morvanti-demo") + " " + shellQuote(bbs) + " 2>&1", &output), 0) << output;
    EXPECT_EQ(output, "Demo BBS laid out in " + bbs + "\nStart it with: cd " + bbs + " && " + bin + "/morvanti\n");
    const std::string installedHelp = readHostFile(root + "/usr/share/morvanti/MORVANTI.HLP");
    ASSERT_FALSE(installedHelp.empty());
    EXPECT_TRUE(readHostFile(bbs + "/MORVANTI.HLP") == installedHelp);
}

// The commands of the crontab line and of the systemd service, taken from
// the installed examples with the BBS directory and the installed programs
// put in: they write the packed lists and the bulletin.
TEST_F(InstalledTree, NightlyExamplesRunInTheBbsDirectory) {
    if (runWithErrors("zip -v >/dev/null") != 0) GTEST_SKIP() << "zip is not installed";
    const std::string examples = root + "/usr/share/doc/morvanticelle/examples/";

    struct Example {
        const char* name;
        std::function<std::vector<std::string>(const std::string& bbs)> commands;
    };
    const Example cases[] = {
        {"crontab line",
         [&](const std::string& bbs) {
             std::vector<std::string> out;
             for (std::string line : textLines(readHostFile(examples + "morvanti.crontab"))) {
                 if (line.empty() || line[0] == '#') continue;
                 // Five time fields, then the command.
                 size_t at = 0;
                 for (int field = 0; field < 5; ++field) at = line.find(' ', line.find_first_not_of(' ', at));
                 std::string command = line.substr(line.find_first_not_of(' ', at));
                 replaceAll(command, "/srv/lora", shellQuote(bbs));
                 out.push_back("PATH=" + shellQuote(bin) + ":$PATH; " + command);
             }
             return out;
         }},
        {"systemd service",
         [&](const std::string& bbs) {
             std::vector<std::string> out;
             std::string directory;
             for (const std::string& line : textLines(readHostFile(examples + "morvanti-nightly.service"))) {
                 if (line.starts_with("WorkingDirectory=")) directory = line.substr(17);
                 if (!line.starts_with("ExecStart=")) continue;
                 std::string command = line.substr(10);
                 replaceAll(command, "/usr/bin/", bin + "/");
                 out.push_back(command);
             }
             EXPECT_EQ(directory, "/srv/lora");
             for (std::string& command : out) command = "cd " + shellQuote(bbs) + " && " + command;
             return out;
         }},
    };
    for (const Example& example : cases) {
        SCOPED_TRACE(example.name);
        std::string bbs = demoBbs(std::string("bbs-") + (example.name[0] == 'c' ? "cron" : "systemd"));
        std::vector<std::string> commands = example.commands(bbs);
        ASSERT_FALSE(commands.empty());
        for (const std::string& command : commands) {
            std::string output;
            EXPECT_EQ(runWithErrors("cd / && " + command, &output), 0) << command << "\n" << output;
        }
        // zip moved each list into its archive; the bulletin lies beside MORVANTI.CFG.
        EXPECT_FALSE(fs::exists(bbs + "/LORA/ALLFILES.TXT"));
        std::string list;
        EXPECT_EQ(runWithErrors("unzip -p " + shellQuote(bbs + "/LORA/ALLFILES.zip"), &list), 0) << list;
        EXPECT_TRUE(holds(list, "Morvanticelle " + std::string(ProgramVersion))) << list;
        EXPECT_TRUE(fs::exists(bbs + "/TOP25D.ANS"));
        EXPECT_TRUE(holds(readHostFile(bbs + "/TOP25D.ASC"), "The 25 most popular files of"));
    }
}

// The Debian package of this build: its control fields, and the programs
// unpacked from it into a scratch root run a batch command.
TEST_F(InstalledTree, PackageUnpacksIntoAScratchRootAndRuns) {
    if (runWithErrors("command -v dpkg-deb") != 0) GTEST_SKIP() << "dpkg-deb is not installed";
    std::string output;
    const std::string deb = packageInto(base + "/package");
    ASSERT_FALSE(deb.empty());

    struct Field {
        const char* name;
        std::string expected;   // a part of the value
    };
    const Field fields[] = {
        {"Package", "morvanticelle"},
        {"Version", ProgramVersion},
        {"Depends", "libncursesw6"},
        {"Suggests", "unzip, zip, arj, lhasa"},
    };
    for (const Field& field : fields) {
        std::string value;
        EXPECT_EQ(runWithErrors("dpkg-deb -f " + shellQuote(deb) + " " + field.name, &value), 0) << value;
        EXPECT_TRUE(holds(value, field.expected)) << field.name << ": " << value;
    }

    const std::string unpacked = base + "/unpacked";
    ASSERT_EQ(runWithErrors("dpkg-deb -x " + shellQuote(deb) + " " + shellQuote(unpacked), &output), 0) << output;
    for (const char* file : {"usr/share/morvanti/MORVANTI.HLP", "usr/share/morvanti/MORVANTI.CFG",
                             "usr/share/man/man1/morvanti.1.gz"})
        EXPECT_TRUE(fs::exists(unpacked + "/" + file)) << file;

    std::string bbs = demoBbs("bbs");
    int code = runWithErrors("cd " + shellQuote(bbs) + " && " + shellQuote(unpacked + "/usr/bin/morvanti") + " FileList",
                     &output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_TRUE(output.starts_with("\nMorvanticelle " + std::string(ProgramVersion) + "\n")) << output;
    EXPECT_TRUE(holds(output, "Entering command-line processing mode.")) << output;
}

// lintian, Debian's own check of a package, finds no error and no warning in
// it (nor a note of lesser kinds that it is told to fail on).
TEST_F(InstalledTree, PackagePassesLintian) {
    if (runWithErrors("command -v lintian") != 0) GTEST_SKIP() << "lintian is not installed";
    const std::string deb = packageInto(base + "/lintian");
    ASSERT_FALSE(deb.empty());
    // Its notes on standard output; a word about running as root goes to
    // standard error, which is not looked at.
    std::string tags;
    const int code = runShell("lintian --fail-on error,warning " + shellQuote(deb) + " 2>/dev/null", &tags);
    EXPECT_EQ(code, 0) << tags;
    EXPECT_EQ(tags, "");
    // The changelog names the version the package has.
    std::string changelog;
    ASSERT_EQ(runWithErrors("gzip -dc " + shellQuote(BinaryDir + "/changelog.gz"), &changelog), 0);
    EXPECT_TRUE(changelog.starts_with("morvanticelle (" + std::string(ProgramVersion) + ") ")) << changelog;
}

}  // namespace
