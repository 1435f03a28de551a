// Program entry: start-up order, the choice of mode, the interactive loop and
// the end of the run.
#include "app/lifecycle.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "areas/filetable.h"
#include "batch/batch.h"
#include "browser/browser.h"
#include "browser/selector.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/terminal.h"
#include "os/files.h"
#include "ui/exitscreen.h"
#include "ui/frame.h"
#include "ui/help.h"

namespace {

std::function<void(int)> programEndHook;

// Ends a run that failed before any work was done.
int failedStart() {
    if (terminalRunning()) stopTerminal(true);
    setCursorShape(CursorShape::Normal);
    return 1;
}

[[noreturn]] void reportMissingSysfile() {
    writeText("\aUnable to find the file-area description of LoraBBS!\n");
    writeText("Please run Lora Setup, and re-configure your BBS.\n");
    writeText("Exiting with error-level 1...\n");
    setCursorShape(CursorShape::Normal);
    endProgram(1);
}

constexpr int CommandLineHelpPage = 5;

bool isArgument(const char* argument, const char* longForm, const char* shortForm) {
    return std::strcmp(argument, longForm) == 0 || std::strcmp(argument, shortForm) == 0;
}

// "--help" and "-h": the help page of the command line as text on standard
// output, as Linux programs give theirs; no configuration and no terminal
// are needed.
int printCommandLineHelp() {
    std::vector<std::string> lines;
    if (!helpPageLines(CommandLineHelpPage, lines)) {
        printStdout("The help of Morvanticelle, MORVANTI.HLP, is neither in the current directory nor installed.\n");
        return 1;
    }
    for (const std::string& line : lines) printStdout(line + "\n");
    return 0;
}

// Why the screens cannot be shown: which of standard input and output is not
// a terminal (a file, a pipe, /dev/null).
std::string noTerminalMessage(bool help) {
    const bool input = ::isatty(STDIN_FILENO) == 1, output = ::isatty(STDOUT_FILENO) == 1;
    const char* which = !input && !output ? "Its standard input and output are not a terminal.\n"
                        : !input         ? "Its standard input is not a terminal.\n"
                                         : "Its standard output is not a terminal.\n";
    return std::string(help ? "Morvanticelle needs a terminal to show its help.\n"
                            : "Morvanticelle needs a terminal for interactive use.\n") +
           which;
}

// Area selector and area browser until the sysop quits the selector; the
// selector reopens on the area worked on last.
void runInteractiveLoop() {
    drawScreenFrame(true);
    int start = 1;
    for (;;) {
        EntryToShow found;
        int area = selectArea(start, SelectForBrowsing, &found);
        if (area == AreaFileMissing) reportMissingSysfile();
        if (area == 0) break;
        browseArea(area, found.slot >= 0 ? &found : nullptr);
        start = area;
    }
}

}  // namespace

void joinArguments(int argc, char** argv, char* joined) {
    std::size_t length = 0;
    joined[0] = 0;
    for (int i = 1; i < argc; ++i) {
        if (i > 1 && length < JoinedCommandLineSize - 1) joined[length++] = ' ';
        for (const char* p = argv[i]; *p && length < JoinedCommandLineSize - 1; ++p) joined[length++] = *p;
    }
    joined[length] = 0;
}

int runProgram(int argc, char** argv) {
    letOversizedWritesFail();
    if (argc == 2 && isArgument(argv[1], "--help", "-h")) return printCommandLineHelp();
    if (argc == 2 && isArgument(argv[1], "--version", "-V")) {
        printStdout(std::string("Morvanticelle ") + ProgramVersion + "\n");
        return 0;
    }
    setCursorShape(CursorShape::Hidden);
    if (!readConfiguration()) {
        printStdout("Exiting with error-level 1...\n");
        return failedStart();
    }

    char joined[JoinedCommandLineSize];
    joinArguments(argc, argv, joined);
    bool interactive = argc < 2;
    bool help = !interactive && strcasecmp(joined, "Help") == 0;

    // The interactive mode and the help page draw screens: they need a terminal.
    TerminalStart terminal = interactive || help ? startTerminal() : TerminalStart::Started;
    if (terminal == TerminalStart::UnknownType) {
        printStdout(unknownTerminalTypeMessage());
        return failedStart();
    }
    if (terminal == TerminalStart::NoTerminal) {
        printStdout(noTerminalMessage(help));
        return failedStart();
    }
    int exitCode = 0;
    if (interactive)
        runInteractiveLoop();
    else
        exitCode = runBatchMode(joined);

    releaseFileTable();
    bool exitScreen = interactive || help;
    if (exitScreen) showExitScreen();
    setCursorShape(CursorShape::Normal);
    if (terminalRunning()) stopTerminal(exitScreen);
    return exitCode;
}

void endProgram(int exitCode) {
    if (programEndHook) programEndHook(exitCode);
    if (terminalRunning()) stopTerminal(true);
    setCursorShape(CursorShape::Normal);
    std::exit(exitCode);
}

void setProgramEndHook(std::function<void(int)> hook) { programEndHook = std::move(hook); }
