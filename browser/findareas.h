// The area selector's find: a text or a pattern of names looked for in the
// list of every area, and the list of what was found, to open one of them.
#pragma once

#include "browser/browser.h"

// Asks for the text, reads the list of every area of SYSFILE.DAT (a box
// tells how far it got) and shows the matches. true when the sysop chose
// one with Enter: `areaPosition` and `entry` then tell where it stands.
// false when nothing matched or the sysop left the list with Esc.
bool findInAllAreas(int& areaPosition, EntryToShow& entry);
