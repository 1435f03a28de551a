// Finding entries in the area browser: "/" asks for a text and moves the bar
// to the next entry that holds it, F3 finds the next one again, Alt-/ tags
// every file entry that matches (areas/find.h says what matches).
#pragma once
#include <string>
#include <vector>

#include "browser/browser.h"

void findInArea(BrowserState& state);          // /
void findNextInArea(BrowserState& state);      // F3
void tagMatchingEntries(BrowserState& state);  // Alt-/

// The text of the last find, kept from area to area and shared with the
// area selector's find, so that the box offers it again.
extern std::string lastFindText;
// The "Find:" box, with the last text in its field: false when the sysop
// pressed Esc or left the field empty; else the text is the last find's.
bool askFindText();
// A box where the "Find:" box stood, which it covers, with rows of text;
// waits for a key when told to.
void showInFindBox(const std::vector<std::string>& rows, bool wait);
