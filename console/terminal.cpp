#include "console/terminal.h"
bool startTerminal() { return false; }
void stopTerminal(bool) {}
bool terminalRunning() { return false; }
