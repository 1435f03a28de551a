// Sorting the list by name, date or size.
#include "browser/commands.h"

void sortList(BrowserState&) {}
