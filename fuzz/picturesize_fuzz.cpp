// The picture-size reader: the input is the bytes of a file, read through a
// stream over them as P and Alt-P read the file. The kind comes from the
// first bytes alone (GIF8; an 0xFF with JFIF and a zero byte at offset 6); a GIF's size is
// the four bytes at offset 6, a JFIF's the height and width after the first
// start-of-frame marker that follows offset 11 in the pairing of its bytes,
// and a cut header gives none. Each is checked against the bytes, and the
// size then goes in front of a description.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "areas/picturesize.h"
#include "config/bbsconfig.h"
#include "fuzz/support/fuzzsupport.h"

namespace {

unsigned byteAt(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

PictureKind expectedKind(const std::string& bytes) {
    if (bytes.compare(0, 4, "GIF8") == 0) return PictureKind::Gif;
    if (bytes.size() >= 11 && byteAt(bytes, 0) == 0xFF && bytes.compare(6, 5, std::string("JFIF\0", 5)) == 0) return PictureKind::Jfif;
    return PictureKind::None;
}

// The size the header holds, as the formats put it; false for a cut header.
bool expectedSize(const std::string& bytes, PictureKind kind, unsigned& width, unsigned& height) {
    if (kind == PictureKind::Gif) {
        if (bytes.size() < 10) return false;
        width = byteAt(bytes, 6) | byteAt(bytes, 7) << 8;
        height = byteAt(bytes, 8) | byteAt(bytes, 9) << 8;
        return true;
    }
    for (std::size_t at = 11; at + 1 < bytes.size(); ++at) {
        if (byteAt(bytes, at) != 0xFF) continue;
        if (byteAt(bytes, ++at) != 0xC0) continue;
        if (at + 7 >= bytes.size()) return false;
        height = byteAt(bytes, at + 4) << 8 | byteAt(bytes, at + 5);
        width = byteAt(bytes, at + 6) << 8 | byteAt(bytes, at + 7);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbsWithCounters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = bytesOf(data, size);
    // A stream over the bytes; an empty file is an empty stream.
    std::vector<char> buffer(bytes.begin(), bytes.end());
    std::FILE* file = bytes.empty() ? std::fopen("/dev/null", "rb") : ::fmemopen(buffer.data(), buffer.size(), "rb");
    FUZZ_CHECK(file != nullptr, "no stream over the bytes");

    const PictureKind kind = pictureKindOf(file);
    unsigned width = 0, height = 0;
    const bool found = kind != PictureKind::None && pictureDimensions(file, kind, width, height);
    std::fclose(file);

    FUZZ_CHECK(kind == expectedKind(bytes), "the wrong kind of picture");
    if (kind == PictureKind::None) return 0;
    unsigned expectedWidth = 0, expectedHeight = 0;
    const bool expected = expectedSize(bytes, kind, expectedWidth, expectedHeight);
    FUZZ_CHECK(found == expected, found ? "a size from a cut header" : "no size from a whole header");
    if (!found) return 0;
    FUZZ_CHECK(width == expectedWidth && height == expectedHeight,
               "size " + std::to_string(width) + "x" + std::to_string(height) + " instead of " +
                   std::to_string(expectedWidth) + "x" + std::to_string(expectedHeight));
    FUZZ_CHECK(width <= 0xFFFF && height <= 0xFFFF, "a size wider than its 16 bits");
    const std::string described = withPictureSize("[  3] Sunset", width, height);
    FUZZ_CHECK(described == "[  3] " + std::to_string(width) + "x" + std::to_string(height) + " Sunset",
               "the size is not behind the counter: " + described);
    return 0;
}
