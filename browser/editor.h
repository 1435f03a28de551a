// The description editor: a full-screen editor over the list window for the
// description of one entry.
#pragma once
#include <string>

#include "browser/browser.h"

void editEntryUnderCursor(BrowserState& state);   // Enter

// Edits the description of slot first + row - 1 until Esc and returns the text
// as it then stands, its lines joined by LineSeparator (at most 1535
// characters unless the stored text was longer). The slot itself is not
// changed: the browser stores the result when it differs. The editor draws in
// the current window (the list window) and leaves the cursor hidden.
std::string editDescription(int first, int row);
