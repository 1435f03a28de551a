// The help viewer over MORVANTI.HLP (its layout: ui/helpformat.h; its
// compiler: tools/helpcompiler.h).
#pragma once
#include <string>

// Shows a help page in a popup box in the current window (pages below 90 wait
// for a key at each screen's end). The pages come from MORVANTI.HLP of the
// current directory or, when it has none, from the installed copy.
void showHelpPage(int page);

// The directory of the installed MORVANTI.HLP: share/morvanti beside the bin/
// directory that holds the running program ("" when the program's place is
// unknown). Tests set another directory; an empty text returns to the default.
std::string installedHelpDirectory();
void setInstalledHelpDirectory(const std::string& directory);
