#include "console/console.h"
Console console;
void setConsoleBackend(ConsoleBackend*) {}
ConsoleBackend* consoleBackend() { return nullptr; }
void resetConsole() {}
void setWindow(int, int, int, int) {}
void gotoXY(int, int) {}
void setTextColor(int) {}
void setBackgroundColor(int) {}
int whereX() { return 1; }
int whereY() { return 1; }
void clearWindow() {}
void clearToEndOfRow() {}
void setCursorShape(CursorShape) {}
void writeText(std::string_view) {}
void consolePrintf(const char*, ...) {}
int readKey() { return 27; }
void refreshConsole() {}
void suspendConsole() {}
void resumeConsole() {}
std::string screenRow(int) { return std::string(80, ' '); }
unsigned char screenAttr(int, int) { return 7; }
