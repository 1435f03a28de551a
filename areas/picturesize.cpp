// The pixel size of JPEG (JFIF) and GIF pictures, read from their headers.
#include "areas/picturesize.h"

#include <cstring>
#include <string>

#include "areas/counter.h"

PictureKind pictureKindOf(std::FILE* file) {
    unsigned char first[11];
    std::size_t got = std::fread(first, 1, 4, file);
    if (got == 4 && std::memcmp(first, "GIF8", 4) == 0) return PictureKind::Gif;
    if (got < 1 || first[0] != 0xFF) return PictureKind::None;
    got += std::fread(first + got, 1, sizeof first - got, file);
    if (got == sizeof first && std::memcmp(first + 6, "JFIF", 5) == 0) return PictureKind::Jfif;
    return PictureKind::None;
}

namespace {

constexpr int StartOfFrame = 0xC0;   // the baseline frame marker follows an 0xFF

bool readBytes(FILE* file, unsigned char* bytes, std::size_t count) {
    return std::fread(bytes, 1, count, file) == count;
}

// From offset 11 on, byte by byte, to the first 0xFF whose next byte is 0xC0
// (the byte after an 0xFF is its partner, whatever it is); then the precision
// and length are skipped and the height and width read, high byte first.
bool jfifSize(FILE* file, unsigned& width, unsigned& height) {
    if (std::fseek(file, 11, SEEK_SET) != 0) return false;
    for (;;) {
        int ch = std::getc(file);
        if (ch == EOF) return false;
        if (ch != 0xFF) continue;
        int partner = std::getc(file);
        if (partner == EOF) return false;
        if (partner == StartOfFrame) break;
    }
    unsigned char frame[7];
    if (!readBytes(file, frame, sizeof frame)) return false;
    height = frame[3] << 8 | frame[4];
    width = frame[5] << 8 | frame[6];
    return true;
}

// The logical screen size at offsets 6 to 9, low byte first.
bool gifSize(FILE* file, unsigned& width, unsigned& height) {
    unsigned char size[4];
    if (std::fseek(file, 6, SEEK_SET) != 0 || !readBytes(file, size, sizeof size)) return false;
    width = size[0] | size[1] << 8;
    height = size[2] | size[3] << 8;
    return true;
}

}  // namespace

bool pictureDimensions(std::FILE* file, PictureKind kind, unsigned& width, unsigned& height) {
    switch (kind) {
    case PictureKind::Jfif: return jfifSize(file, width, height);
    case PictureKind::Gif: return gifSize(file, width, height);
    case PictureKind::None: break;
    }
    return false;
}

std::string withPictureSize(const std::string& description, unsigned width, unsigned height) {
    std::string size = std::to_string(width) + "x" + std::to_string(height) + " ";
    return keepDownloadCounter(description, size.append(textAfterDownloadCounter(description)));
}

