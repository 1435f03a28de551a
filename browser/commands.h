// The commands of the area browser's keys. Each works on the entry under the
// cursor (slot top + cursorRow - 1) or on every tagged entry, and returns to
// the browser, which redraws the page.
#pragma once
#include <string>
#include <string_view>

#include "browser/browser.h"

// A name from FILES.BBS is outside input: one that holds a path ("\", "/",
// ":" or "..") would reach outside the download directory and is never
// deleted, dated, copied, opened or run. Removing it from the list still works.
bool nameStaysInArea(std::string_view name);
// The file of a slot: the area's download path followed by the name.
std::string slotFilePath(const BrowserState& state, int slot);

// Tagging (commands.cpp).
void toggleTagAndMoveDown(BrowserState& state);   // Space, T
void tagAllFiles(BrowserState& state);            // Alt-T
void untagAllFiles(BrowserState& state);          // Ctrl-T

// Removing entries from the list and deleting files (commands.cpp). With
// `confirmed` the question has been answered yes by the step that hands over.
void removeOneEntry(BrowserState& state, bool confirmed);      // R
void removeTaggedEntriesOf(BrowserState& state, bool confirmed);   // Alt-R
void deleteOneEntry(BrowserState& state, bool confirmed);      // D, Del
void deleteTaggedEntries(BrowserState& state, bool confirmed); // Alt-D
// Deletes the slot's file from the download directory when the entry is on
// line (size above 0); false when that file could not be deleted.
bool deleteFileFromDisk(const BrowserState& state, int slot);

// File dates, area information, archive view (commands.cpp).
void touchOneFile(BrowserState& state);           // F
void touchTaggedFiles(BrowserState& state);       // Alt-F
void showAreaInformation(BrowserState& state);    // ?
void viewArchiveUnderCursor(BrowserState& state); // A
// Sets the date and time of the slot's file to now (in FAT precision) and
// takes the file's new date into the entry; nothing when it cannot be opened.
void touchFile(BrowserState& state, int slot);
// The archiver entry (1 up to the last configured) whose signature the first
// ten bytes of the file hold; -1 when none does or the file cannot be read.
int archiverOfFile(const std::string& dosPath);
// Runs the archive shell on the slot's file when it is an archive.
void viewArchive(const BrowserState& state, int slot);

// Sorting (sort.cpp).
void sortList(BrowserState& state);               // S
// Sorts the file entries of slots 0..last by the key ('F', 'D', 'S' ascending;
// Ctrl-F, Ctrl-D, Ctrl-S descending); comment lines keep their slots. Among
// equal values an ascending sort reverses the previous order and a
// descending one keeps it. Any other key sorts nothing.
int sortFileTable(int sortKey, int last);

// The description editor (editor.cpp).
void editEntryUnderCursor(BrowserState& state);   // Enter

// Copy and move into another area (copymove.cpp).
void copyOneEntry(BrowserState& state);           // C
void moveOneEntry(BrowserState& state);           // M
void copyTaggedEntries(BrowserState& state);      // Alt-C
void moveTaggedEntries(BrowserState& state);      // Alt-M
// Copies ('C') or moves ('M') the entry of slot first + row - 1 of the area at
// currentArea (its files in sourceDirectory) into the destination area, which
// the sysop chooses in the selector when destinationArea is 0: the file
// (none for an off-line entry) and the entry, appended to the destination's
// list. Returns the destination for a walk over tagged entries to go on with,
// or 0 when the walk is to stop. carriedOver tells whether the entry arrived;
// only then may a move delete its source.
int copyOrMoveEntry(int first, int row, char operation, int currentArea, int destinationArea,
                    const char* sourceDirectory, bool& carriedOver);

// Descriptions from FILE_ID.DIZ, picture sizes and the picture viewer
// (import.cpp, pictures.cpp).
void importOneDescription(BrowserState& state);       // I
void importTaggedDescriptions(BrowserState& state);   // Alt-I
void pictureSizeOfOne(BrowserState& state);           // P
void pictureSizesOfTagged(BrowserState& state);       // Alt-P
void viewPictureUnderCursor(BrowserState& state);     // V

// Adding the files of the download directory that the list lacks (addfiles.cpp).
void addMissingFiles(BrowserState& state);            // O
