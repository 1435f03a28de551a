// The help viewer over MORVANTI.HLP (its layout: ui/helpformat.h; its
// compiler: tools/helpcompiler.h).
#pragma once
#include <string>
#include <vector>

// Shows a help page in a popup box in the current window (pages below 90 wait
// for a key at each screen's end). The pages come from MORVANTI.HLP of the
// current directory or, when it has none, from the installed copy.
void showHelpPage(int page);

// The lines of a help page as text, for standard output: each screen's
// lines, an empty line between two screens. false when no help file holds
// the page.
bool helpPageLines(int page, std::vector<std::string>& lines);

// The directory of the installed MORVANTI.HLP: share/morvanti beside the bin/
// directory that holds the running program ("" when the program's place is
// unknown). Tests set another directory; an empty text returns to the default.
std::string installedHelpDirectory();
void setInstalledHelpDirectory(const std::string& directory);
