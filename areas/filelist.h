// FILES.BBS: reading an area's list into the file table and writing it back.
#pragma once
#include <cstddef>
#include <string>

struct AreaRecord;
struct FileRecord;

// A name is written left-aligned in a field of 13 characters, so that the
// description begins in column 14. A longer name (a long name on Linux) is
// followed by one space. The reader drops as many leading spaces of a
// description as the writer puts there: up to this many.
constexpr size_t NameFieldWidth = 13;
constexpr size_t nameFiller(size_t nameLength) {
    return nameLength < NameFieldWidth ? NameFieldWidth - nameLength : 1;
}

// Loads the list of the area at a 1-based SYSFILE.DAT position into the file
// table, which then holds exactly its entries; returns their number. With
// showProgress the "Reading line #" box is drawn. A list that cannot be held
// whole (see ListDamage) is loaded as far as it fits and fileTable.damage
// tells why; such a list is never written back.
int readFileList(int areaPosition, int showProgress);
// The same for an area whose record has been read already.
int readAreaList(const AreaRecord& area, int showProgress);
// Reads the area's list as readAreaList does, but hands each entry to
// takeEntry as soon as it is complete (a file entry with all its
// continuation lines) instead of keeping the list: the table holds one entry
// at a time and is empty afterwards. Returns the number of entries handed
// over; fileTable.damage tells whether the list was read whole. With
// ListTextOnly the download directory is not read at all: every size and
// date is left 0, for callers that need only the list's own text.
using EntryTaker = void (*)(FileRecord& entry);
enum class EntryFacts { SizesAndDates, ListTextOnly };
int streamAreaList(const AreaRecord& area, EntryTaker takeEntry, EntryFacts facts = EntryFacts::SizesAndDates);

// The list file of an area: fileListPath, or downloadPath + "FILES.BBS".
std::string listFilePath(const char* downloadPath, const char* fileListPath);
// Its backup: FILES.BAK beside it, or FA<number>.BAK beside a separate list file.
std::string backupFilePath(const char* downloadPath, const char* fileListPath, int areaNumber);
// The text of slots 0..last in the FILES.BBS layout, lines ended by "\n".
std::string fileListText(int last);

// Writes slots 0..last as the area's list, keeping the previous list as the
// backup. 0 when the list was saved; otherwise the old list is left as it was,
// the sysop has been told, and -1 is returned. A list that was not read whole
// is never written: -1 at once, nothing touched, no box.
int writeFileList(const char* downloadPath, const char* fileListPath, int areaNumber, int last);
