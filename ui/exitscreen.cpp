#include "ui/exitscreen.h"
void showExitScreen() {}
