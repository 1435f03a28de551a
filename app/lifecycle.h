// Program entry, the interactive loop and the exit screen.
#pragma once
#include <functional>

constexpr int JoinedCommandLineSize = 252;   // at most 251 characters

int runProgram(int argc, char** argv);

// Ends the program at once with the exit code (the missing SYSFILE.DAT of the
// area selector): the terminal is released with the console's rows kept.
// Tests replace the ending through setProgramEndHook.
[[noreturn]] void endProgram(int exitCode);
void setProgramEndHook(std::function<void(int)> hook);   // the hook must not return (tests throw)

// Joins argv[1..] with single spaces, cut at 251 characters.
void joinArguments(int argc, char** argv, char* joined);
