#include "ui/frame.h"
void drawScreenFrame(bool) {}
void useDefaultColors() {}
void useBarColors() {}
void usePopupColors() {}
void drawBox(int, int, std::initializer_list<std::string_view>) {}
bool readYesNo(Answer) { return false; }
void waitForAnyKey() {}
