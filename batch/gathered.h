// Text gathered in memory for an output file: a buffer that only grows, so
// that the next list or page reuses its memory, and whose first `length`
// bytes are the text. Bytes are put in place through a pointer, in blocks,
// never a character at a time through the string.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

struct GatheredText {
    std::string buffer;
    std::size_t length = 0;
    std::string_view text() const { return std::string_view(buffer.data(), length); }
};

constexpr std::size_t GatheredPieceSize = std::size_t{1} << 16;

[[gnu::noinline]] inline void growGathered(GatheredText& gathered, std::size_t count) {
    gathered.buffer.resize(std::max(2 * gathered.buffer.size(), gathered.length + count + GatheredPieceSize));
}

// Room for `count` more bytes after the text, left out of it: the caller
// writes at most that many and then ends the text with endGatheredAt.
inline char* roomAfterGathered(GatheredText& gathered, std::size_t count) {
    if (gathered.length + count > gathered.buffer.size()) growGathered(gathered, count);
    return gathered.buffer.data() + gathered.length;
}
inline void endGatheredAt(GatheredText& gathered, const char* end) {
    gathered.length = static_cast<std::size_t>(end - gathered.buffer.data());
}

// `count` more bytes of text; they go where it points.
inline char* extendGathered(GatheredText& gathered, std::size_t count) {
    char* at = roomAfterGathered(gathered, count);
    gathered.length += count;
    return at;
}

inline void appendGathered(GatheredText& gathered, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(extendGathered(gathered, bytes.size()), bytes.data(), bytes.size());
}
