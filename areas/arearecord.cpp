#include "areas/arearecord.h"
void decodeAreaRecord(const unsigned char*, AreaRecord&) {}
const char* sysfilePath() { return ""; }
bool readAreaRecord(int, AreaRecord&) { return false; }
int countAreaRecords() { return 0; }
bool openAreaFile(AreaFile&) { return false; }
bool readNextAreaRecord(AreaFile&, AreaRecord&) { return false; }
bool readAreaRecordAt(AreaFile&, int, AreaRecord&) { return false; }
int countAreaRecords(AreaFile&) { return 0; }
void closeAreaFile(AreaFile&) {}
