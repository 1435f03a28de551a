// FILES.BBS: reading an area's list into the file table and writing it back.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areas/filetable.h"
#include "os/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The kinds of line of FILES.BBS. A file line begins a file entry (its
// first character is not a blank), a continuation line (" >") adds a line
// to the entry before it, every other line is a comment; an empty line is
// read as a comment of one blank.
enum class ListLine { File, Continuation, Comment };
inline ListLine kindOfListLine(std::string_view line) {
    if (line.empty()) return ListLine::Comment;
    if (line[0] != ' ') return ListLine::File;
    return line.size() >= 2 && line[1] == '>' ? ListLine::Continuation : ListLine::Comment;
}
// The name of a file line: everything before its first blank. Names are
// short: the first sixteen bytes are looked at at once, and a longer name a
// byte at a time (a search call would take longer than either).
inline std::string_view nameOfFileLine(std::string_view line) {
    std::size_t end = 0;
#if defined(__SSE2__)
    if (line.size() >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data()));
        int blanks = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
        if (blanks != 0) return line.substr(0, static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(blanks))));
        end = 16;
    }
#endif
    while (end < line.size() && line[end] != ' ') ++end;
    return line.substr(0, end);
}

// Told the number of each line of a list before the line is read, once the
// list is open (the browser shows it).
using LineProgress = void (*)(int lineNumber);
// Loads the list of the area at a 1-based SYSFILE.DAT position into the file
// table, which then holds exactly its entries; returns their number. A list
// that cannot be held whole (see ListDamage) is loaded as far as it fits and
// fileTable.damage tells why; such a list is never written back.
int readFileList(int areaPosition, LineProgress progress = nullptr);
// The same for an area whose record has been read already.
int readAreaList(const AreaRecord& area, LineProgress progress = nullptr);
// Reads the area's list as readAreaList does, but hands each entry to
// takeEntry, with `context`, as soon as it is complete (a file entry with all
// its continuation lines) instead of keeping the list: the table holds one
// entry at a time and is empty afterwards. Returns the number of entries
// handed over; fileTable.damage tells whether the list was read whole. With
// ListTextOnly the download directory is not read at all: every size and
// date is left 0, for callers that need only the list's own text.
using EntryTaker = void (*)(FileRecord& entry, void* context);
enum class EntryFacts { SizesAndDates, ListTextOnly };
int streamAreaList(const AreaRecord& area, EntryTaker takeEntry, void* context,
                   EntryFacts facts = EntryFacts::SizesAndDates);
// Reads the area's list as streamAreaList does with ListTextOnly, for callers
// that need only the start of each entry: each entry's name (empty for a
// comment) and the first line of its description as the table would hold it
// go to takeHead as soon as its line is read, as views valid for that call.
// Nothing is kept; continuation lines are only measured, so that a list that
// could not be held whole is told as streamAreaList tells it. Returns the
// number of entries.
using EntryHeadTaker = void (*)(std::string_view name, std::string_view firstLine, void* context);
int scanAreaListHeads(const AreaRecord& area, EntryHeadTaker takeHead, void* context);

// A list file read entry by entry beside the table, which it leaves as it
// is (the list on disk read again while the sysop's table is open): each
// complete entry goes to takeEntry, its size and date left 0. What the read
// met comes back: the entries handed over, whether the list was read whole
// (damage; openError with CannotOpen), the stamps of the open file before
// and after (opened.exists is false when there is no list), whether its last
// line was ended, and whether it was read steadily: nothing wrote or
// replaced it meanwhile.
struct ListFileRead {
    int entries = 0;
    ListDamage damage = ListDamage::None;
    int openError = 0;
    FileStamp opened, read;
    bool lastLineEnded = true;
    bool steady = true;
};
ListFileRead streamListFileAside(const std::string& listPath, EntryTaker takeEntry, void* context);
// The pause that a list found in the middle of a write is given before it is
// read again.
void waitForListWriter();

// Gives the table's entries the sizes and dates of their files, from one
// reading of the download directory.
void findSizesAndDates(const char* downloadPath);

// The list file of an area: fileListPath, or downloadPath + "FILES.BBS".
std::string listFilePath(const char* downloadPath, const char* fileListPath);
// Its backup: FILES.BAK beside it, or FA<number>.BAK beside a separate list file.
std::string backupFilePath(const char* downloadPath, const char* fileListPath, int areaNumber);
// The backup a save makes: backupFilePath, unless the separate list itself
// carries that name (FA12.BAK); its backup then goes beside it with ".BAK"
// added.
std::string backupPathInUse(const char* downloadPath, const char* fileListPath, int areaNumber);
// The lines of one entry in the FILES.BBS layout, each ended by lineEnd: a
// file entry's name in its field and the first description line, every
// further line after " >"; a comment's lines each after a blank. Separators
// at the end of a description give no lines.
void appendEntryLines(std::string& text, const FileRecord& record, std::string_view lineEnd = "\n");
// The text of the whole table in the FILES.BBS layout, as a save writes it:
// every line ended by CR LF.
std::string fileListText();

// Changing the list of an area that is not loaded (the destination of a copy).
// The names of the file entries of a list file, upper-cased; false when the
// list cannot be read whole (a missing list names nothing): nothing is then
// added to it. With `openError`, the errno of an open that failed (0 when
// the list was opened, or when there is none).
bool readListedNames(std::string_view listDosPath, std::set<std::string>& names, int* openError = nullptr);
// Puts entryText (lines ended by "\n", written as CR LF) in place of the
// first file entry of the list's bytes named `name` in any case, with its
// continuation lines; every other byte stays as it is. false when the list
// names no such file.
bool replaceEntryInListBytes(std::string& bytes, std::string_view name, std::string_view entryText);

// What a save took from the list on disk, which the BBS changed while the
// table was open (areas/listmerge.h), for the sysop.
struct ListMerge {
    int added = 0;           // entries the disk added
    int countsKept = 0;      // download counts that the disk raised
    int takenFromDisk = 0;   // entries whose text only the disk changed
    int removed = 0;         // entries the disk removed that were not changed here
    std::vector<std::string> bothChanged;   // entries whose text both changed (the sysop's kept)
};
bool mergedAnything(const ListMerge& merge);

// How a save of the table came out. TableNotWhole: the table's own list was
// not read whole, and a list that was not read whole is never written.
// DiskNotWhole: the list on disk changed and can no longer be read whole, so
// it is not written over. DiskKeptChanging: it changed on every look. Failed:
// the writing failed (error: errno). In each of these the list on disk stays
// as it was and the table keeps the sysop's changes.
enum class SaveOutcome { Saved, TableNotWhole, DiskNotWhole, DiskKeptChanging, Failed };
struct ListSave {
    SaveOutcome outcome = SaveOutcome::Failed;
    int error = 0;
    ListDamage diskDamage = ListDamage::None;   // with DiskNotWhole
    int diskOpenError = 0;                      // with DiskNotWhole and CannotOpen
    ListMerge merged;                           // what came from the list on disk
};
// Writes the table as the area's list, keeping the list as it was on disk
// just before as the backup. When the list on disk changed since the table
// was read (or last saved), it is merged into the table first; the window
// between the last look and the rename is looked at again, and a list that
// changed in it is merged again, a few times at most.
ListSave saveFileList(const char* downloadPath, const char* fileListPath, int areaNumber);
// The table's bytes put in place as the list file, with its backup, and no
// look at what the list on disk holds: the last step of saveFileList, which
// hands it its watch (os/safewrite.h).
struct ReplaceWatch;
bool writeTableBytes(const std::string& listPath, const std::string& backupPath, ReplaceWatch* watch = nullptr);
// The same, telling only whether the list was saved.
bool writeFileList(const char* downloadPath, const char* fileListPath, int areaNumber);
