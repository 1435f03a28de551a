// Which files of an area the commands may act on. A name in FILES.BBS is
// outside input, and a list may name its own list file: the commands that
// delete, copy, move or add files keep to the area's own files.
#pragma once
#include <string>
#include <string_view>

#include "os/files.h"

struct AreaRecord;

// A name that holds a path ("\", "/", ":" or "..") would reach outside the
// download directory: such a file is never deleted, dated, copied, opened or
// run. Removing its entry from the list still works.
bool nameStaysInArea(std::string_view name);
// FILES.BBS, FILES.BAK or FILES.FIX, in any case: the list files of an area.
bool isListFileName(std::string_view name);

// An area's list file and the list's backup, as found on disk once, for a
// walk over many files to compare each with.
struct ListFiles {
    std::string listPath, backupPath;
    FileIdentity list{}, backup{}, directory{};   // directory: the one the list lies in
    bool listFound = false, backupFound = false, directoryFound = false;
};
ListFiles listFilesOf(const AreaRecord& area);
// Whether the file at dosPath is the list file or its backup, by any
// spelling, link or second name that reaches the same file (for a file that
// does not exist: the same name in the same directory).
bool isListFileOf(const ListFiles& files, std::string_view dosPath);
// Whether a file of the area's download directory belongs to the lists
// rather than to the area: a list file name, a temporary file of the program,
// or the area's own list or backup by any spelling.
bool belongsToTheLists(const AreaRecord& area, const ListFiles& files, std::string_view name);
