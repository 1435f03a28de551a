// FILES.BBS: reading an area's list into the file table and writing it back.
#pragma once
#include <string>

// Loads the list of the area at a 1-based SYSFILE.DAT position; returns the
// number of slots filled. With showProgress the "Reading line #" box is drawn.
int readFileList(int areaPosition, int showProgress);

// The list file of an area: fileListPath, or downloadPath + "FILES.BBS".
std::string listFilePath(const char* downloadPath, const char* fileListPath);
// Its backup: FILES.BAK beside it, or FA<number>.BAK beside a separate list file.
std::string backupFilePath(const char* downloadPath, const char* fileListPath, int areaNumber);

// Writes slots 0..last as the area's list, keeping the previous list as the
// backup. 0 when the list was saved; otherwise the old list is left as it was,
// the sysop has been told, and -1 is returned.
int writeFileList(const char* downloadPath, const char* fileListPath, int areaNumber, int last);
