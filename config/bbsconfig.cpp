// CONFIG.DAT: the BBS's system configuration, loaded once into an image.
#include "config/bbsconfig.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/paths.h"

BbsSystemInfo bbsInfo;

namespace {

constexpr int SysopNameOffset = 2859;
constexpr int SysopNameWidth = 36;
constexpr int SystemNameOffset = 2895;
constexpr int ZoneOffset = 3077;
constexpr int NetOffset = 3079;
constexpr int NodeOffset = 3081;
constexpr int PointOffset = 3083;
constexpr int CounterOpenOffset = 5955;
constexpr int CounterCloseOffset = 5956;

// The BBS name is zero-terminated without a width of its own; it is read at
// most up to the network address that follows it, so a name without its zero
// never runs into other fields.
constexpr int SystemNameWidth = ZoneOffset - SystemNameOffset;

static_assert(CounterCloseOffset < BbsConfigImageSize, "fields lie inside the image");

// A text field: up to its first zero or to the end of the field.
std::string textField(int offset, int width) {
    const char* start = reinterpret_cast<const char*>(bbsInfo.image + offset);
    const void* zero = std::memchr(start, 0, static_cast<std::size_t>(width));
    std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start)
                              : static_cast<std::size_t>(width);
    return std::string(start, length);
}

int16_t int16Field(int offset) {
    uint16_t value = static_cast<uint16_t>(bbsInfo.image[offset] | (bbsInfo.image[offset + 1] << 8));
    return static_cast<int16_t>(value);
}

// The file-name part of the CONFIG.DAT path: the text behind its directory,
// so that directory and name together show the path once.
std::string_view configFileName() {
    std::string_view name = namePart(settings.bbsConfigPath);
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    return name;
}

}  // namespace

bool loadBbsSystemInfo() {
    std::memset(bbsInfo.image, 0, sizeof bbsInfo.image);
    FILE* file = openFile(settings.bbsConfigPath, "rb");
    if (file == nullptr) {
        std::string name(configFileName());
        printfStdout("Unable to find %s%s\n", settings.bbsDirectory, name.c_str());
        printStdout("Please correct this by using the 'LoraConfig' option in MORVANTI.CFG\n");
        return false;
    }
    std::size_t total = 0;
    while (total < sizeof bbsInfo.image) {
        std::size_t n = std::fread(bbsInfo.image + total, 1, sizeof bbsInfo.image - total, file);
        if (n == 0) break;
        total += n;
    }
    std::fclose(file);
    return true;
}

std::string sysopName() { return textField(SysopNameOffset, SysopNameWidth); }
std::string systemName() { return textField(SystemNameOffset, SystemNameWidth); }
int16_t bbsZone() { return int16Field(ZoneOffset); }
int16_t bbsNet() { return int16Field(NetOffset); }
int16_t bbsNode() { return int16Field(NodeOffset); }
int16_t bbsPoint() { return int16Field(PointOffset); }
unsigned char counterOpen() { return bbsInfo.image[CounterOpenOffset]; }
unsigned char counterClose() { return bbsInfo.image[CounterCloseOffset]; }
