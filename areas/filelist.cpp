#include "areas/filelist.h"
int readFileList(int, int) { return 0; }
std::string listFilePath(const char*, const char*) { return {}; }
std::string backupFilePath(const char*, const char*, int) { return {}; }
int writeFileList(const char*, const char*, int, int) { return -1; }
