// The description editor.
#include "browser/commands.h"

void editEntryUnderCursor(BrowserState&) {}
