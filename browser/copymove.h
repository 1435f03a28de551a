// Copying and moving entries into another area.
#pragma once
#include <set>
#include <string>

#include "areas/areafiles.h"
#include "areas/arearecord.h"
#include "browser/browser.h"
#include "console/console.h"

void copyOneEntry(BrowserState& state);           // C
void moveOneEntry(BrowserState& state);           // M
void copyTaggedEntries(BrowserState& state);      // Alt-C
void moveTaggedEntries(BrowserState& state);      // Alt-M
// What a walk of copies or moves carries from one entry to the next: the
// destination that the sysop chose once, and the names its list holds.
struct CopyWalk {
    char operation = 'C';       // 'C' copy, 'M' move
    int currentArea = 0;        // the browsed area, at its SYSFILE.DAT position
    std::string selectorTitle{};   // over the selector that chooses the destination
    int destinationArea = 0;    // 0 until chosen
    AreaRecord destination{};
    bool areasLookedAt = false;               // the rest is found before the first file
    ListFiles sourceLists{}, destinationLists{};
    std::set<std::string> destinationNames{};   // the file names of the destination's list, upper-cased
    bool filesRenamed = false;   // a move renamed files out of the source directory
    ProgressPace pace{};         // the progress box reaches the terminal a few times a second
};
// What became of one entry of a walk.
enum class EntryOutcome {
    Arrived,      // its file (none for an off-line entry) and its entry are in the destination
    PassedOver,   // it stays, untagged: a declined replacement, a file of the lists, a name out of the area
    WalkEnds,     // nothing arrived, and the walk stops: no area chosen or one refused, or a failure told
};
// Copies or moves the entry of a slot of the area `source` into the walk's
// destination, which the sysop chooses in the selector the first time: the
// file, and the entry, which takes the place of the destination list's entry
// for the file when it has one and is appended otherwise. A move deletes its
// source (finishMove) only for entries that arrived.
EntryOutcome copyOrMoveEntry(int slot, const AreaRecord& source, CopyWalk& walk);
