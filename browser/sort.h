// Sorting the list by name, date or size.
#pragma once

#include "browser/browser.h"

void sortList(BrowserState& state);               // S
// Sorts the file entries of the table by the key ('F', 'D', 'S' ascending;
// Ctrl-F, Ctrl-D, Ctrl-S descending); comment lines keep their slots. Among
// equal values an ascending sort reverses the previous order and a
// descending one keeps it. Any other key sorts nothing.
void sortFileTable(int sortKey);
