// Copying and moving entries into another area.
#include "browser/commands.h"

void copyOneEntry(BrowserState&) {}
void moveOneEntry(BrowserState&) {}
void copyTaggedEntries(BrowserState&) {}
void moveTaggedEntries(BrowserState&) {}
