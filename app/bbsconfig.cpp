/*
 * Answers each query with a fixed value: empty names, zero numbers and zero counter characters,
 * which mean no counters.
 */
#include "app/bbsconfig.h"
BbsSystemInfo bbsInfo;
int loadBbsSystemInfo() { return 1; }
std::string sysopName() { return {}; }
std::string systemName() { return {}; }
int16_t bbsZone() { return 0; }
int16_t bbsNet() { return 0; }
int16_t bbsNode() { return 0; }
int16_t bbsPoint() { return 0; }
unsigned char counterOpen() { return 0; }
unsigned char counterClose() { return 0; }
