// Writing files so that nothing is ever lost: a file is replaced by one
// written beside it and renamed into place, with its backup; a copy arrives
// whole or not at all; an append adds whole lines. Every path argument is a
// DOS path text.
#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "os/files.h"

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
// What a replacement of a file that another program also writes checks and
// tells. `unchanged` is asked once the new contents are written beside the
// file and flushed, just before the backup and the rename: when it answers
// false nothing is replaced (errno EAGAIN). The new file's time is set just
// below the clock's tick (stampBelowCurrentTick), and `placed` receives its
// stamp as it was put in place; `placedSure` is false when its time could
// not be set, so that the stamp cannot tell a later write of the same tick.
struct ReplaceWatch {
    std::function<bool()> unchanged;
    FileStamp placed;
    bool placedSure = false;
};
// The same with the bytes written as they stand; an empty backupDosPath
// keeps no backup.
bool replaceFileBytes(std::string_view dosPath, std::string_view backupDosPath, std::string_view bytes,
                      ReplaceWatch* watch = nullptr);
// The text with every LF as CR LF.
std::string crLfText(std::string_view text);
// Why a copy did not arrive.
enum class CopyFault { None, SourceUnreadable, TargetUnwritable, TargetExists };
// Copies the open file `source` (read from where it stands to its end) to
// toDosPath without ever leaving a partial file there: the bytes go into a
// temporary file in the target's directory, which is flushed to the disk,
// given the source's modification time and renamed into place only when it is
// complete. An existing target is replaced only with replaceExisting (and then
// in one rename); anything that fails removes the temporary file and leaves
// the target as it was, with errno telling why. afterBlock, when given,
// receives the running byte count after every step of at most CopyBlockSize
// bytes.
constexpr std::size_t CopyBlockSize = std::size_t{8} << 20;
CopyFault copyOpenFile(FILE* source, std::string_view toDosPath, bool replaceExisting,
                       const std::function<void(long long)>& afterBlock = {});

// Moves the regular file at fromDosPath to toDosPath in one rename, so that
// it is in the one place or the other at every moment and keeps its date and
// its bytes; an existing target is replaced only with replaceExisting. Both
// directories are flushed to the disk. NotRenamed when it is no regular file
// or the two lie on different file systems (the caller then copies and
// deletes); TargetExists or Failed (errno tells why) when it stays where it
// was.
enum class RenameOutcome { Moved, NotRenamed, TargetExists, Failed };
RenameOutcome renameFileInto(std::string_view fromDosPath, std::string_view toDosPath, bool replaceExisting);

// Each file written or renamed into place is followed by a flush of its
// directory, so that its new name stays after a crash. While one of these
// lasts, those flushes wait and each directory is flushed once, at its end or
// at syncDeferredDirectories(): a walk over many files holds one, and flushes
// before it deletes anything whose copy must be kept. A crash before that
// loses no file: a name not yet flushed is a copy or a rename whose source
// is still there.
class DirectorySyncsAtEnd {
public:
    DirectorySyncsAtEnd();
    ~DirectorySyncsAtEnd();
    DirectorySyncsAtEnd(const DirectorySyncsAtEnd&) = delete;
    DirectorySyncsAtEnd& operator=(const DirectorySyncsAtEnd&) = delete;
};
void syncDeferredDirectories();

// Adds text (every LF written as CR LF) at the end of a text file, creating
// the file when it is missing. Ctrl-Z bytes that end the file are dropped
// first, and when the file then does not end with a line end, one is written
// before the text, so that the text starts a line of its own that a reader
// sees. The file is flushed to the disk; false when anything failed (errno
// tells why), and the file then holds no part of the text.
bool appendTextFile(std::string_view dosPath, std::string_view text);
