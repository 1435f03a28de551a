// The ncursesw terminal backend.
#pragma once
#include "console/console.h"

// Starts the terminal backend and makes it the console's backend; false when
// standard input or output is not a terminal.
bool startTerminal();
// Ends it and restores the terminal; with keepScreen the console's rows are
// written to the normal screen so they stay readable. Safe to call twice.
void stopTerminal(bool keepScreen);
bool terminalRunning();
