#include "areas/filetable.h"
FileTable fileTable;
bool allocateFileTable() { return false; }
void releaseFileTable() {}
int testBit(int, int) { return 0; }
int removeEntry(int, int, int) { return 0; }
void stripAvatarCodes(char*) {}
