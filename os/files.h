// File services as the rest of the program relies on them: opening and
// reading files, their existence and identity, dates, deleting. Every path
// argument is a DOS path text (host paths are named so). Searching lies in
// os/listing.h, text reading in os/textreader.h, safe writing in
// os/safewrite.h, the FAT calendar in os/fatdate.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Opens a file as bytes; mode as for fopen ("rb", "wb", "ab", "r+b"). Only a
// regular file is opened: for a directory errno is EISDIR, for another kind
// of file EINVAL.
FILE* openFile(std::string_view dosPath, const char* mode);
// Opens a regular file for reading as a file descriptor; -1 when it cannot
// be opened so, errno as for openFile. The kind of file is looked at through
// the open descriptor (opened without waiting, so that a FIFO or a device
// never holds the program up), so that what is read is what was looked at.
int openFileToRead(std::string_view dosPath);

// Whether `otherDosPath` names the file at fileDosPath itself: the same
// directory entry, or the entry its symbolic links lead to.
bool namesSameFile(std::string_view fileDosPath, std::string_view otherDosPath);

// The first `count` bytes of a file (fewer when it is shorter); "" when it
// cannot be read.
std::string readFirstBytes(std::string_view dosPath, std::size_t count);
// Every byte of a regular file; false when it cannot be read whole.
bool readWholeFile(std::string_view dosPath, std::string& bytes);

// Why a file could not be opened, read, written, renamed, deleted or dated,
// in words for the sysop ("permission denied", "read-only file system", "no
// space left on device", "it is a directory", ...), from the errno of the
// call that failed (as openFile and the writers of os/safewrite.h leave it).
// The one place where the system's reasons are put in words.
std::string fileFailureText(int error);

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

// What tells whether a file is still the one that was looked at: the file a
// path leads to, its length and its modification time to the nanosecond.
// Another program that writes the file (the BBS raising a counter) changes
// its length or its time; one that puts a new file in its place changes its
// identity.
struct FileStamp {
    bool exists = false;   // nothing (or nothing that can be looked at) is there
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at a path (links followed), or of an open file.
FileStamp stampOfFile(std::string_view dosPath);
FileStamp stampOfOpenFile(int fd);
// Whether the file may still be written without its stamp changing: its time
// is the clock's current tick, so a write in the same tick leaves the same
// time (the size may stay too). Such a stamp tells nothing yet.
bool stampMayStillChange(const FileStamp& stamp);
// Sets the open file's time just below the clock's current tick: any later
// write gives it a time of its own, so that its stamp tells at once whether
// anything wrote it since. false when the time cannot be set.
bool stampBelowCurrentTick(int fd);

// Whether two directory paths name the same directory, however each is spelt
// (letter case, separators, links); false when either does not exist.
bool sameDirectory(std::string_view firstDosDirectory, std::string_view secondDosDirectory);

// A write past the process's file-size limit (ulimit -f) then fails with
// EFBIG, as other failed writes do, instead of ending the program with
// SIGXFSZ. Outside programs get the usual action back.
void letOversizedWritesFail();

// The directory of a host path: "." for a bare name, "/" for a name at the root.
std::string hostParentDirectory(const std::string& hostPath);
