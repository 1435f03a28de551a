// The ncursesw terminal backend.
#pragma once
#include <cstdio>
#include <string>

#include "console/console.h"

enum class TerminalStart { Started, NoTerminal, UnknownType };

// Starts the terminal backend on standard input and output and makes it the
// console's backend. NoTerminal when either is not a terminal, UnknownType
// when $TERM names no terminal known here; then nothing is changed.
TerminalStart startTerminal();
// Tells the user that $TERM names no known terminal type.
std::string unknownTerminalTypeMessage();
// Ends it and restores the terminal; with keepScreen the console's rows are
// written to the normal screen so they stay readable. Safe to call twice.
void stopTerminal(bool keepScreen);
bool terminalRunning();

// Starts the backend on the given streams with the given terminal type
// (nullptr: $TERM), whether or not they are terminals. When `out` is not a
// terminal the screen counts as 80 x 25. Lets a benchmark send the output to
// a file and count the bytes each screen update costs. Keys are read from
// `in` as raw bytes; when `in` ends, the terminal is restored and the program
// ends with exit code 1. False when the terminal type is unknown; then
// everything is left as it was.
bool startTerminalOn(FILE* in, FILE* out, const char* termType);
