// A list that the BBS writes while it is open here. The BBS raises download
// counters and adds the entries of new uploads at any moment, so before a
// list is written the file on disk is looked at again; when it changed since
// it was read, three versions are merged entry by entry: the list as read
// (the base), the table (the sysop's changes) and the list on disk (the
// BBS's). File entries are matched by name without regard to case, comment
// lines by their text and the file entry before them.
#pragma once
#include <string>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "os/files.h"

// The base of a merge is the table as read or saved, with the list's stamp
// (rememberListAsRead, areas/filetable.h). Its entries are taken from the
// table when something may change it, not before: most lists are saved or
// left unchanged. This takes them if they are still owed; it is called
// before anything may change the table after a load or a save (each key of
// the browser), and by a merge.
void settleListAsRead();
// Whether the list file is surely the one the table was read from or saved
// as: one look at its stamp.
bool listStillAsRead(const std::string& listPath);

// Reads the list on disk and merges it into the table, which then holds the
// merged list and takes the list on disk as its base. A list caught in the
// middle of a write (changing while it is read, its last line not ended,
// stamped in the clock's current tick) is read again after a pause, a few
// times at most. NotWhole: the list on disk cannot be read whole (`read`
// tells why); KeptChanging: it never held still. Either way the table is as
// it was. A list that is gone from disk is not merged: the table is written
// as it stands.
enum class DiskMerge { Merged, NotWhole, KeptChanging };
DiskMerge mergeListOnDisk(const std::string& listPath, const char* downloadPath, ListMerge& merge,
                          ListFileRead& read);

