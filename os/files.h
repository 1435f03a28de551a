// File services as the rest of the program relies on them: text-mode reading
// and writing, searches for normal files, FAT dates, rename that refuses to
// overwrite. Every path argument is a DOS path text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FoundFile {
    std::string name;       // as stored on disk
    int64_t size = 0;       // bytes
    uint16_t fatDate = 0;   // day bits 0-4, month 5-8, years since 1980 9-15
    uint16_t fatTime = 0;   // seconds/2 bits 0-4, minutes 5-10, hours 11-15
    bool readOnly = false;
};

// Searches one normal file (a regular file or a link to one, not hidden).
bool findNormalFile(std::string_view dosPath, FoundFile& found);

// The normal files of one directory, listed once and looked up without regard
// to case (the exact spelling wins when several names differ only in case; among
// the others the first in byte order). Hidden files and directories are never
// found. Each name's size and time are read as the name is listed, before
// anything is looked up; a FAT date is worked out when its file is first
// found. EveryFile also fills `files`; LookupOnly leaves it empty, for
// callers that only find().
enum class ListingDetail { EveryFile, LookupOnly };
class DirectoryListing {
public:
    DirectoryListing() = default;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    std::vector<FoundFile> files;   // EveryFile: sorted by upper-cased name, then by name
    const FoundFile* find(std::string_view name) const;
private:
    friend bool listDirectory(std::string_view, DirectoryListing&, ListingDetail);
    struct Entry {
        Entry(std::string_view name, std::uint32_t nameHash) : file{std::string(name)}, hash(nameHash) {}
        mutable FoundFile file;           // the name and size; the date once found
        std::time_t modified = 0;         // the time the FAT date is worked out from
        mutable bool dated = false;       // file.fatDate and fatTime are worked out
        std::uint32_t hash = 0;           // the same for every spelling of the name
        std::uint32_t next = 0;           // the next entry of its bucket, + 1 (0: none)
    };
    const FoundFile& dated(const Entry& entry) const;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> buckets_;   // first entry of each bucket, + 1 (0: empty)
};
bool listDirectory(std::string_view dosDirectory, DirectoryListing& listing,
                   ListingDetail detail = ListingDetail::EveryFile);

// Opens a file as bytes; mode as for fopen ("rb", "wb", "ab", "r+b"). Only a
// regular file is opened: for a directory errno is EISDIR, for another kind
// of file EINVAL.
FILE* openFile(std::string_view dosPath, const char* mode);

// Reads a text file line by line: a line ends at LF, at CR LF, or at a CR
// alone (a run of CRs before an LF counts as one line end); a Ctrl-Z ends the
// file. A line longer than the bound is cut there and the rest of it is
// skipped; what the reader met is kept for its caller.
constexpr std::size_t TextLineBound = 65536;
class TextReader {
public:
    explicit TextReader(std::string_view dosPath, std::size_t lineBound = TextLineBound);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    bool isOpen() const { return file_ != nullptr; }
    // Why the file could not be opened: an errno value (ENOENT: it does not
    // exist; EISDIR: a directory; EINVAL: another kind of file, not a regular one).
    int openError() const { return openError_; }
    // The next line without its line end; false at the end of the file.
    // hadLineEnd tells whether a line end followed it. The view stays valid
    // until the next call.
    bool readLine(std::string_view& line, bool* hadLineEnd = nullptr);
    bool readLine(std::string& line, bool* hadLineEnd = nullptr);
    bool lineCut() const { return lineCut_; }                    // a line was longer than the bound
    bool dataAfterEndMark() const { return dataAfterEndMark_; }  // more than Ctrl-Z bytes after the first Ctrl-Z
    bool readFailed() const { return readFailed_; }              // reading stopped at an error
    bool lineHoldsZero() const { return lineHoldsZero_; }        // the last line read holds a zero byte
private:
    bool fillBuffer();
    const char* findLineBreak(const char* from) const;
    bool takeLineEndRun();
    void lookPastEndMark();
    void findZeroByte(std::size_t from);
    FILE* file_ = nullptr;
    int openError_ = 0;
    std::size_t lineBound_;
    bool ended_ = false;
    bool lineCut_ = false, dataAfterEndMark_ = false, readFailed_ = false;
    int carriageReturns_ = 0;   // CRs of the line end being read
    char buffer_[65536];
    std::string pending_;   // a line that runs over the end of the buffer
    std::size_t position_ = 0, length_ = 0;
    std::size_t endMark_ = 0;   // the first Ctrl-Z of the buffer, or its length
    std::size_t zeroByte_ = 0;  // the next zero byte of the buffer, or its length
    bool lineHoldsZero_ = false;
};

// The name under which a file is made before one rename puts it in place:
// hidden, so that no directory search ever finds it, and carrying the
// process id, so that a later run can tell one that a process left behind
// when it was killed ("." + name + "." + pid + ".$$$").
std::string temporaryNameFor(std::string_view name);
// Whether a name is one of those temporary names, or the "NAME.$$$" that
// earlier versions made: never a file of an area.
bool isTemporaryFileName(std::string_view name);
// Removes from a directory the temporary files whose process is gone.
void removeStaleTemporaryFiles(std::string_view dosDirectory);

// Puts `text` (every LF written as CR LF) in place of the file at dosPath
// without ever losing it. The new contents are written beside the file (for
// a symbolic link: beside the file it leads to, which is the file replaced),
// into a temporary file created afresh and never through a link, flushed to
// the disk and given the old file's permissions, owner and group where the
// system allows. The old file is kept under backupDosPath (made under a
// temporary name and renamed over the previous backup, so that one of the two
// is always there), then one rename puts the new file in place. false when
// the file could not be replaced: it is then unchanged, and errno tells why.
bool replaceTextFile(std::string_view dosPath, std::string_view backupDosPath, std::string_view text);
// The same with the bytes written as they stand; an empty backupDosPath
// keeps no backup.
bool replaceFileBytes(std::string_view dosPath, std::string_view backupDosPath, std::string_view bytes);
// The text with every LF as CR LF.
std::string crLfText(std::string_view text);
// Whether `otherDosPath` names the file at fileDosPath itself: the same
// directory entry, or the entry its symbolic links lead to.
bool namesSameFile(std::string_view fileDosPath, std::string_view otherDosPath);

// The first `count` bytes of a file (fewer when it is shorter); "" when it
// cannot be read.
std::string readFirstBytes(std::string_view dosPath, std::size_t count);
// Every byte of a regular file; false when it cannot be read whole.
bool readWholeFile(std::string_view dosPath, std::string& bytes);

// Why a file could not be opened, in words for the sysop ("permission
// denied", "it is a directory", ...), from openFile's errno.
std::string openFailureText(int error);

bool fileExists(std::string_view dosPath);           // a normal file
bool directoryExists(std::string_view dosPath);      // a directory, or a link to one
bool deleteFile(std::string_view dosPath);
// Opens a regular file for reading and writing and sets its modification
// time through that open file; false when it cannot be opened so (missing,
// not a regular file, not writable) or the time cannot be set.
bool stampFileDateTime(std::string_view dosPath, uint16_t fatDate, uint16_t fatTime);

// The file a path leads to (links followed), by device and inode: two paths
// with the same identity name one file, however each is spelt.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// false when nothing is found at the path.
bool identifyFile(std::string_view dosPath, FileIdentity& identity);

// Whether two directory paths name the same directory, however each is spelt
// (letter case, separators, links); false when either does not exist.
bool sameDirectory(std::string_view firstDosDirectory, std::string_view secondDosDirectory);

// Why a copy did not arrive.
enum class CopyFault { None, SourceUnreadable, TargetUnwritable, TargetExists };
// Copies the open file `source` (read from where it stands to its end) to
// toDosPath without ever leaving a partial file there: the bytes go into a
// temporary file in the target's directory, which is flushed to the disk,
// given the source's modification time and renamed into place only when it is
// complete. An existing target is replaced only with replaceExisting (and then
// in one rename); anything that fails removes the temporary file and leaves
// the target as it was. afterBlock, when given, receives the running byte
// count after every block of CopyBlockSize bytes.
constexpr std::size_t CopyBlockSize = 1024;
CopyFault copyOpenFile(FILE* source, std::string_view toDosPath, bool replaceExisting,
                       const std::function<void(long long)>& afterBlock = {});

// Adds text (every LF written as CR LF) at the end of a text file, creating
// the file when it is missing. Ctrl-Z bytes that end the file are dropped
// first, and when the file then does not end with a line end, one is written
// before the text, so that the text starts a line of its own that a reader
// sees. The file is flushed to the disk; false when anything failed, and the
// file then holds no part of the text.
bool appendTextFile(std::string_view dosPath, std::string_view text);

// A write past the process's file-size limit (ulimit -f) then fails with
// EFBIG, as other failed writes do, instead of ending the program with
// SIGXFSZ. Outside programs get the usual action back.
void letOversizedWritesFail();

// FAT date and time of a moment in local time; before 1980 reads as 1980-01-01.
void fatDateTimeOf(std::time_t time, uint16_t& fatDate, uint16_t& fatTime);
uint16_t fatDateOf(std::time_t time);
std::time_t timeOfFat(uint16_t fatDate, uint16_t fatTime);

// The parts of a FAT date as stored, unchecked: day 0-31 (bits 0-4), month
// 0-15 (bits 5-8), year 1980-2107 (1980 + bits 9-15).
inline int fatDay(uint16_t fatDate) { return fatDate & 0x1F; }
inline int fatMonth(uint16_t fatDate) { return (fatDate >> 5) & 0x0F; }
inline int fatYear(uint16_t fatDate) { return 1980 + (fatDate >> 9); }
// The parts of a FAT time: hours (bits 11-15), minutes (5-10), seconds
// (twice bits 0-4).
inline int fatHour(uint16_t fatTime) { return fatTime >> 11; }
inline int fatMinute(uint16_t fatTime) { return (fatTime >> 5) & 0x3F; }
inline int fatSecond(uint16_t fatTime) { return (fatTime & 0x1F) * 2; }
// A FAT date and time made of their parts: a year of 1980 to 2107 (others
// are held at those ends), a month of 1 to 12, seconds in two-second units.
inline uint16_t packFatDate(int year, int month, int day) {
    int years = year < 1980 ? 0 : year > 2107 ? 127 : year - 1980;
    return static_cast<uint16_t>(years << 9 | (month & 0x0F) << 5 | (day & 0x1F));
}
inline uint16_t packFatTime(int hour, int minute, int second) {
    return static_cast<uint16_t>((hour & 0x1F) << 11 | (minute & 0x3F) << 5 | (second / 2 & 0x1F));
}
