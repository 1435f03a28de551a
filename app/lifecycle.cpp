#include "app/lifecycle.h"
#include <cstdlib>
int runProgram(int, char**) { return 1; }
void endProgram(int exitCode) { std::exit(exitCode); }
void setProgramEndHook(std::function<void(int)>) {}
void joinArguments(int, char**, char* joined) { joined[0] = 0; }
