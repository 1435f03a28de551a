// The commands of the area browser's keys. Each works on the entry under the
// cursor (slot top + cursorRow - 1) or on every tagged entry, and returns to
// the browser, which redraws the page.
#pragma once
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
// What a command that works on an entry's file (deleting it, setting its
// date) came to.
enum class FileOutcome {
    Done,
    NoFile,           // off-line, a comment line, or the file is gone already
    ListFile,         // the file belongs to the lists (areafiles.h): never deleted
    NameLeavesArea,   // its name leads out of the download directory: never opened
    Failed,           // the system refused: `error` holds the errno of the call
};
struct FileResult {
    FileOutcome outcome = FileOutcome::NoFile;
    int error = 0;   // with Failed
};
// Whether the file was left as it was, for a reason the sysop is told.
inline bool fileStays(const FileResult& result) {
    return result.outcome == FileOutcome::ListFile || result.outcome == FileOutcome::NameLeavesArea ||
           result.outcome == FileOutcome::Failed;
}
// Why the file stays, in words for the sysop ("it belongs to the file lists",
// "permission denied", ...).
std::string whyFileStays(const FileResult& result);
// Deletes the slot's file from the download directory when the entry is on
// line (size above 0) and is not one of `lists` (listFilesOf the area, found
// at the start of the command), and notes in the state that files were
// deleted. A file that is gone already counts as NoFile.
FileResult deleteFileFromDisk(BrowserState& state, const ListFiles& lists, int slot);
// Whether the area never deletes its files: it has a separate list, whose
// download directory other areas may share.
bool areaKeepsItsFiles(const BrowserState& state);
// The boxes that tell why files stay, with the reason: one file, or a count
// of them with the reason of the first.
void tellNotDeleted(const std::string& name, const FileResult& why);
void tellFilesNotDeleted(int count, const std::string& firstName, const FileResult& firstWhy);
// The box that tells why a command changed nothing in an area on CD-ROM
// ("This area is on CD-ROM: " and `what`).
void tellOnCdRom(const std::string& what);
// Removes the slots marked in `marked` from the list, the page following as
// for every removal; the list is marked modified.
void removeMarkedSlots(BrowserState& state, const std::vector<bool>& marked);

// File dates, area information, archive view (commands.cpp).
void touchOneFile(BrowserState& state);           // F
void touchTaggedFiles(BrowserState& state);       // Alt-F
void showAreaInformation(BrowserState& state);    // ?
void viewArchiveUnderCursor(BrowserState& state); // A
// Sets the date and time of the slot's file to now (in FAT precision) and
// takes the file's new date into the entry. NoFile for a comment line and an
// off-line entry without a file; NameLeavesArea and Failed leave the file as
// it was.
FileResult touchFile(BrowserState& state, int slot);
// The archiver entry (1 up to the last configured) whose signature the first
// ten bytes of the file hold; -1 when none does or the file cannot be read.
int archiverOfFile(const std::string& dosPath);
// Runs the archive shell on the slot's file when it is an archive.
void viewArchive(const BrowserState& state, int slot);
