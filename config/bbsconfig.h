// The BBS's CONFIG.DAT, read once and never written.
#pragma once
#include <cstdint>
#include <string>

constexpr int BbsConfigImageSize = 7618;

struct BbsSystemInfo {
    unsigned char image[BbsConfigImageSize];   // the first bytes of CONFIG.DAT, zero past its end
};

extern BbsSystemInfo bbsInfo;

// Loads CONFIG.DAT from settings.bbsConfigPath; false after printing the reason.
bool loadBbsSystemInfo();

// The fields the program uses, decoded from the image.
std::string sysopName();
std::string systemName();
int16_t bbsZone();
int16_t bbsNet();
int16_t bbsNode();
int16_t bbsPoint();
unsigned char counterOpen();
unsigned char counterClose();
