// Running outside programs through the shell.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One shell word holding the text exactly, whatever it contains.
std::string shellQuote(std::string_view text);

// The host path of a DOS path, quoted as one shell word: the form in which
// every path goes into a command line.
std::string commandPath(std::string_view dosPath);
// A symbolic link `name` in the host directory `directory` to the file of a
// DOS path made absolute from the current directory: an archive handed to an
// archiver under a plain name, since archivers read their archive argument
// as a pattern ([ ? *). False when it cannot be made.
bool linkIntoDirectory(const std::string& directory, const std::string& name, std::string_view dosPath);

// Runs /bin/sh -c commandLine and waits for it; the exit status is not looked
// at. The terminal is handed back in its normal mode while the program runs;
// an interrupt typed meanwhile ends that program only. For the interactive
// programs: viewers and the archive shell.
void runCommand(const std::string& commandLine);

// How a captured run ended, and the end of what it printed.
struct CapturedRun {
    bool exited = false;   // it ended normally, with exitCode
    int exitCode = -1;
    int signal = 0;        // the signal that ended it; 0 when it exited or never started
    std::string output;    // the last CapturedOutputLimit bytes of its standard output and error
};
constexpr std::size_t CapturedOutputLimit = 4096;

// Runs /bin/sh -c commandLine for its result, as an archiver is run: in the
// host directory workDirectory, in a session of its own without a terminal
// and with an empty input, so that a question it asks (a password, an
// overwrite) fails at once and never takes the sysop's keys; what it prints
// is captured, never shown. The screen and the terminal stay as they are.
// Whatever it started that runs on after it is ended with it. With a
// fileSizeLimit above 0 no file it writes grows past that many bytes: it is
// ended (SIGXFSZ) when it tries.
CapturedRun runCapturedCommand(const std::string& workDirectory, const std::string& commandLine,
                               std::uint64_t fileSizeLimit = 0);

// A private directory for what an outside program leaves behind: made afresh,
// readable by this user only, in the system's directory for temporary files
// (TMPDIR, else /tmp), named "morvanti-<process id>-XXXXXX". The first one
// made in a run there removes those that runs which are gone left behind.
// Its host path, or "" when it cannot be made.
std::string makePrivateDirectory();
// Whether the file system of such a directory has room left for this user.
// An archiver that met a full disk may have left an empty or cut file and
// still ended with success.
bool privateDirectoryHasRoom(const std::string& directory);
// Removes such a directory with everything in it; links in it are removed,
// never followed.
void removePrivateDirectory(const std::string& directory);

// What readPrivateFile found.
enum class PrivateFile { Missing, NotRegular, Read };
// Reads the file of `directory` whose name equals `name` ignoring the case of
// ASCII letters (the exact spelling first). It is read only when it is a
// regular file itself, never through a link, and then at most `limit` bytes;
// `more` tells whether the file goes on after them.
PrivateFile readPrivateFile(const std::string& directory, std::string_view name, std::size_t limit,
                            std::string& bytes, bool& more);
