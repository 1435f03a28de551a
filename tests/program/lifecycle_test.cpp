// Program entry: the built program's output and exit code at start-up, the
// joined command line and the program-end hook.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "tools/bbsbuilder.h"

namespace {

// The directory macro and the name join as adjacent string literals, so the path is fixed when the
// tests are compiled.
const std::string programPath = MORVANTI_BINARY_DIR "/morvanti";
// Starts with an empty line, which the output of --version does not have.
const std::string banner = "\nMorvanticelle 0.30\n";
const std::string exiting = "Exiting with error-level 1...\n";
// The tests run the program with standard input from /dev/null and standard
// output into a pipe.
const std::string needsTerminal =
    "Morvanticelle needs a terminal for interactive use.\nIts standard input and output are not a terminal.\n";
const std::string helpNeedsTerminal =
    "Morvanticelle needs a terminal to show its help.\nIts standard input and output are not a terminal.\n";

// One run of the program as the tests see it. The exit code stays -1 when the pipe could not be
// made or a signal ended the program, so it never matches an expected 0 or 1.
struct RunResult {
    std::string output;   // standard output
    int exitCode = -1;
};

// Runs the built program in `directory` with standard input from /dev/null
// and standard output into a pipe (so no terminal is there).
RunResult runProgramIn(const std::string& directory, const std::vector<std::string>& arguments) {
    RunResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return result;
    // The child leaves only through execv or _exit. A plain exit would run the test program's own
    // exit handlers and write its buffered output a second time.
    pid_t child = fork();
    if (child == 0) {
        int input = open("/dev/null", O_RDONLY);
        // Standard error is discarded, so the compared output holds only what the program wrote to
        // standard output.
        int errors = open("/dev/null", O_WRONLY);
        dup2(input, 0);
        dup2(pipeEnds[1], 1);
        dup2(errors, 2);
        close(pipeEnds[0]);
        // Exit code 126 means the directory could not be entered and 127 below that the program
        // could not be started, which keeps both apart from the 0 and 1 the tests expect.
        if (chdir(directory.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(programPath.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(programPath.c_str(), argv.data());
        _exit(127);
    }
    // The parent has to give up its own write end before it reads. While any copy stays open, read
    // waits for more instead of returning 0, and the loop would never end.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained. A program that writes more than the pipe holds
    // would block, and waiting for it first would hang both sides.
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

class LifecycleTest : public ::testing::Test {
protected:
    // Gives each test an empty current directory of its own. The old directory is recorded before
    // the change so that TearDown can return to it.
    void SetUp() override {
        ASSERT_EQ(access(programPath.c_str(), X_OK), 0) << "build the morvanti program first: " << programPath;
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        savedDirectory = buffer;
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/morvanti-lifecycle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        ASSERT_EQ(chdir(tempDir.c_str()), 0);
    }
    // Leaves the temporary directory before removing it, so that the test process is not left in a
    // directory that no longer exists.
    void TearDown() override {
        EXPECT_EQ(chdir(savedDirectory.c_str()), 0);
        std::string command = "rm -rf '" + tempDir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // A configuration whose drive C: is the temporary directory, with CONFIG.DAT in C:\LORA\.
    void writeWorkingConfiguration() {
        // No LoraConfig line is needed, because the program looks for C:\LORA\CONFIG.DAT by
        // default. A failed assertion here ends only this helper, and the calling test goes on.
        ASSERT_TRUE(writeHostFile(tempDir + "/MORVANTI.CFG", "Drive C: " + tempDir + "\n"));
        ASSERT_TRUE(writeConfigDat(tempDir + "/LORA/CONFIG.DAT", "Sysop", "Board", 2, 280, 1, 0, '[', ']'));
    }

    RunResult run(const std::vector<std::string>& arguments = {}) { return runProgramIn(tempDir, arguments); }

    std::string savedDirectory;
    std::string tempDir;
};

TEST_F(LifecycleTest, WithoutConfigurationFile) {
    RunResult r = run();
    EXPECT_EQ(r.output, banner + "Unable to find the configuration file MORVANTI.CFG.\n" + exiting);
    EXPECT_EQ(r.exitCode, 1);
    RunResult batch = run({"FileList"});   // the same before any mode is chosen
    EXPECT_EQ(batch.output, r.output);
    EXPECT_EQ(batch.exitCode, 1);
}

TEST_F(LifecycleTest, LoraConfigNamingNoFile) {
    // The expected output names only the first line's error, so the run has to stop at LoraConfig
    // without a word about the line after it.
    ASSERT_TRUE(writeHostFile(tempDir + "/MORVANTI.CFG", "LoraConfig C:\\NO\\SUCH\\CONFIG.DAT\nNoDesc x\n"));
    RunResult r = run();
    EXPECT_EQ(r.output, banner + "Error reading MORVANTI.CFG -> Keyword LoraConfig\n" + exiting);
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(LifecycleTest, MissingConfigDat) {
    // With no LoraConfig line the default path is tried, and the message shows it as the DOS path,
    // not as the Linux path under the temporary directory.
    ASSERT_TRUE(writeHostFile(tempDir + "/MORVANTI.CFG", "Drive C: " + tempDir + "\n"));
    RunResult r = run();
    EXPECT_EQ(r.output, banner + "Unable to find C:\\LORA\\CONFIG.DAT\n"
                                 "Please correct this by using the 'LoraConfig' option in MORVANTI.CFG\n" + exiting);
    EXPECT_EQ(r.exitCode, 1);
}

// Each mode that draws screens says what it needs the terminal for.
TEST_F(LifecycleTest, ScreensNeedATerminal) {
    writeWorkingConfiguration();
    // Both spellings of the word are tried because its case must not matter.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {{{}, needsTerminal}, {{"help"}, helpNeedsTerminal}, {{"HELP"}, helpNeedsTerminal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "interactive" : c.arguments[0]);
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.output, banner + c.message);
        EXPECT_EQ(r.exitCode, 1);
    }
}

TEST_F(LifecycleTest, OtherCommandLinesGoToBatchMode) {
    writeWorkingConfiguration();
    // The word for the help page counts only when it stands alone: with "now" after it, the
    // command line belongs to batch mode. An unknown command still ends with 0.
    const std::vector<std::string> commandLines[] = {{"Help", "now"}, {"NoSuchCommand"}};
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments[0]);
        RunResult r = run(arguments);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(r.output.rfind(banner, 0), 0u) << r.output;
        EXPECT_EQ(r.output.find(needsTerminal), std::string::npos);
        EXPECT_EQ(r.output.find(helpNeedsTerminal), std::string::npos);
        EXPECT_EQ(r.exitCode, 0);
    }
}

// "--help", "-h", "--version" and "-V" print and end with 0, as Linux
// programs do, before any configuration is read; the words of the command
// line keep their meaning ("help" shows the page on the screen).
TEST_F(LifecycleTest, ConventionalFlagsPrintTheHelpAndTheVersion) {
    // The temporary directory holds no configuration yet, so these runs also show that the flags
    // are handled before it is looked for.
    for (const char* flag : {"--version", "-V"}) {
        RunResult r = run({flag});
        EXPECT_EQ(r.output, "Morvanticelle 0.30\n") << flag;
        EXPECT_EQ(r.exitCode, 0) << flag;
    }
    // No help file here nor installed beside the built program.
    RunResult missing = run({"--help"});
    EXPECT_EQ(missing.output, "The help of Morvanticelle, MORVANTI.HLP, is neither in the current directory nor installed.\n");
    EXPECT_EQ(missing.exitCode, 1);

    // The program runs in the temporary directory, so a copy placed there is found as the help
    // file of the current directory.
    ASSERT_TRUE(writeHostFile(tempDir + "/MORVANTI.HLP", readHostFile(MORVANTI_BINARY_DIR "/MORVANTI.HLP")));
    for (const char* flag : {"--help", "-h"}) {
        RunResult r = run({flag});
        EXPECT_EQ(r.exitCode, 0) << flag;
        EXPECT_EQ(r.output.rfind(" Morvanticelle from the command line\n"
                                 " ───────────────────────────────────\n", 0), 0u) << r.output;
        EXPECT_NE(r.output.find("\n   morvanti Find TEXT      lists the files whose names or descriptions\n"),
                  std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("<EOP>"), std::string::npos);
    }
    // Any other word is the batch mode's, as before.
    writeWorkingConfiguration();
    // Unlike the word "help", the flag is matched with its case. The configuration had to be
    // written first because batch mode, unlike the flags, needs it.
    RunResult other = run({"--HELP"});
    EXPECT_EQ(other.output, banner + "Entering command-line processing mode.\n\n"
                                     "\aGeneral failure! No command arguments entered.\n");
    EXPECT_EQ(other.exitCode, 0);
}

// A batch run ends with 1 when an output could not be written, else with 0.
TEST_F(LifecycleTest, BatchExitCodeTellsWhetherTheOutputsWereWritten) {
    writeWorkingConfiguration();
    // Kept so that each case below adds its lines to the same base. Appending to the file itself
    // would carry the first case's AllFilesList into the second.
    std::string configuration = readHostFile(tempDir + "/MORVANTI.CFG");
    struct Case {
        const char* allFilesList;
        int exitCode;
    };
    for (const Case& c : {Case{"C:\\ALLFILES.TXT", 0}, Case{"C:\\NO\\SUCH\\DIR\\ALLFILES.TXT", 1}}) {
        SCOPED_TRACE(c.allFilesList);
        ASSERT_TRUE(writeHostFile(tempDir + "/MORVANTI.CFG", configuration + "AllFilesList " + c.allFilesList +
                                                                 "\nNewFilesList C:\\NEWFILES.TXT\n"));
        RunResult r = run({"FileList"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // Checked both ways: the message must appear when the run ends with 1 and must be absent
        // when it ends with 0.
        bool reported = r.output.find(std::string("Unable to write the file ") + c.allFilesList) != std::string::npos;
        EXPECT_EQ(reported, c.exitCode == 1) << r.output;
    }
}

// Calls joinArguments as main would and returns the joined text. The arguments are taken by value
// so that data() gives the writable pointers argv needs, and 16 guard bytes behind the allowed
// size reveal a write past the end.
std::string joined(std::vector<std::string> arguments) {
    std::vector<char*> argv{const_cast<char*>("morvanti")};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    char buffer[JoinedCommandLineSize + 16];
    std::memset(buffer, '#', sizeof buffer);
    // The closing null pointer is not counted: for "Help now" the vector holds four pointers and
    // the count passed is 3, program name included.
    joinArguments(static_cast<int>(argv.size()) - 1, argv.data(), buffer);
    for (std::size_t i = JoinedCommandLineSize; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '#') << "written past the joined command line at " << i;
    return buffer;
}

// The limit counts the separating spaces. After 250 characters the space is the 251st and "y" is
// lost; after 249 the space is the 250th, "y" the 251st and "z" is lost. An empty argument still
// gets its space, hence two between "a" and "b".
TEST(JoinArguments, JoinsWithOneSpaceAndCutsAt251) {
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"Help"}, "Help"},
        {{"Help", "now"}, "Help now"},
        {{"FileList", "Group:1", "NoCD"}, "FileList Group:1 NoCD"},
        {{"a", "", "b"}, "a  b"},
        {{std::string(251, 'x')}, std::string(251, 'x')},
        {{std::string(300, 'x')}, std::string(251, 'x')},
        {{std::string(250, 'x'), "y"}, std::string(250, 'x') + " "},
        {{std::string(249, 'x'), "yz"}, std::string(249, 'x') + " y"},
        {{std::string(251, 'x'), "y", "z"}, std::string(251, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 20));
        EXPECT_EQ(joined(c.arguments), c.expected);
    }
}

// Thrown by the hook to carry the exit code out of endProgram, so that the test process survives
// the call.
struct ProgramEnded {
    int exitCode;
};

TEST(ProgramEnd, HookReceivesTheExitCode) {
    setProgramEndHook([](int code) { throw ProgramEnded{code}; });
    try {
        endProgram(1);
        // Reached only if endProgram comes back normally, which the test counts as a failure.
        ADD_FAILURE() << "endProgram returned";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 1);
    }
    // The hook belongs to the whole process, so it is removed before other tests run.
    setProgramEndHook(nullptr);
}

}  // namespace
