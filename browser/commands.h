// The commands of the area browser's keys. Each works on the entry under the
// cursor (slot top + cursorRow - 1) or on every tagged entry, and returns to
// the browser, which redraws the page.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areas/areafiles.h"
#include "browser/browser.h"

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
// What deleting an entry's file came to.
enum class FileDeletion {
    Deleted,
    NoFile,     // off-line, a comment line, or the file is gone already
    ListFile,   // the file belongs to the lists (areafiles.h): never deleted
    Failed,     // it could not be deleted, or its name leads out of the area
};
// Deletes the slot's file from the download directory when the entry is on
// line (size above 0) and is not one of `lists` (listFilesOf the area, found
// at the start of the command), and notes in the state that files were
// deleted.
FileDeletion deleteFileFromDisk(BrowserState& state, const ListFiles& lists, int slot);
// Whether the area never deletes its files: it has a separate list, whose
// download directory other areas may share.
bool areaKeepsItsFiles(const BrowserState& state);
// The boxes that tell why files stay: one file, or a count of them.
void tellNotDeleted(const std::string& name, FileDeletion why);
void tellTaggedNotDeleted(int count);
// Removes the slots marked in `marked` from the list, the page following as
// for every removal; the list is marked modified.
void removeMarkedSlots(BrowserState& state, const std::vector<bool>& marked);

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
// Sorts the file entries of the table by the key ('F', 'D', 'S' ascending;
// Ctrl-F, Ctrl-D, Ctrl-S descending); comment lines keep their slots. Among
// equal values an ascending sort reverses the previous order and a
// descending one keeps it. Any other key sorts nothing.
void sortFileTable(int sortKey);

// The description editor (editor.cpp).
void editEntryUnderCursor(BrowserState& state);   // Enter

// Copy and move into another area (copymove.cpp).
void copyOneEntry(BrowserState& state);           // C
void moveOneEntry(BrowserState& state);           // M
void copyTaggedEntries(BrowserState& state);      // Alt-C
void moveTaggedEntries(BrowserState& state);      // Alt-M
// What a walk of copies or moves carries from one entry to the next: the
// destination that the sysop chose once, and the names its list holds.
struct CopyWalk {
    char operation = 'C';       // 'C' copy, 'M' move
    int currentArea = 0;        // the browsed area, at its SYSFILE.DAT position
    int destinationArea = 0;    // 0 until chosen
    AreaRecord destination{};
    bool areasLookedAt = false;               // the rest is found before the first file
    ListFiles sourceLists{}, destinationLists{};
    std::set<std::string> destinationNames{};   // the file names of the destination's list, upper-cased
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

// Descriptions from FILE_ID.DIZ, picture sizes and the picture viewer
// (import.cpp, pictures.cpp).
void importOneDescription(BrowserState& state);       // I
void importTaggedDescriptions(BrowserState& state);   // Alt-I
void pictureSizeOfOne(BrowserState& state);           // P
void pictureSizesOfTagged(BrowserState& state);       // Alt-P
void viewPictureUnderCursor(BrowserState& state);     // V

// Adding the files of the download directory that the list lacks (addfiles.cpp).
void addMissingFiles(BrowserState& state);            // O
