// Finding entries in the list of an area that is not loaded: the area
// selector's find over all areas and the Find command of batch mode.
#pragma once
#include <string>
#include <vector>

#include "areas/filetable.h"

struct AreaRecord;
struct FindText;

// A file entry of a list that a find matched.
struct ListMatch {
    int slot = 0;            // its place in the list, comment lines counted, as the browser loads it
    std::string name;
    std::string firstLine;   // the first line of its description
};

// What a find in one area's list came to: the matches in list order, and
// whether the list was read whole (damage; openError with CannotOpen).
struct ListFind {
    std::vector<ListMatch> matches;
    ListDamage damage = ListDamage::None;
    int openError = 0;
};

// The file entries of the area's list that match, the list read as the
// browser reads it; a list that was not read whole is searched as far as it
// was read. For a text, the list's bytes are looked through at once first: a
// list whose bytes nowhere hold the text holds no entry that does, and is
// not read entry by entry (nor told of when it could not have been read
// whole). A pattern looks at the names only.
void findInAreaList(const AreaRecord& area, const FindText& text, ListFind& found);
