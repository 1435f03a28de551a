#include "ui/help.h"
void showHelpPage(int) {}
bool compileHelpSource(const std::string&, std::string&, std::string& error) { error = "not built"; return false; }
