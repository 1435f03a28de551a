/*
 * Converts between CP437 bytes and Unicode by one glyph table; the map for the other direction is
 * built from it on first use. Source text enters through a UTF-8 decoder and becomes one byte per
 * character. On the way out there are two forms, which differ below 0x80: one passes those bytes
 * through, so line ends keep working, the other turns them into glyphs. The printing functions use
 * the first form and bypass the in-memory screen.
 */
#include "console/cp437.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

namespace {

// The glyph of every byte as the PC's character generator draws it.
constexpr char32_t Glyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Built once, on the first call; later calls only look up.
const std::unordered_map<char32_t, unsigned char>& reverseTable() {
    static const std::unordered_map<char32_t, unsigned char> table = [] {
        std::unordered_map<char32_t, unsigned char> t;
        // Starts at 0x20, so the glyphs of control bytes have no way back: U+263A gives -1 and not
        // byte 0x01. Running downwards would let the lowest byte win if a glyph occurred twice.
        for (int b = 255; b >= 0x20; --b) t[Glyphs[b]] = static_cast<unsigned char>(b);
        t[U' '] = 0x20;
        // The system writes ─ for its rules; ASCII characters are themselves.
        for (int b = 0x20; b < 0x7F; ++b) t[static_cast<char32_t>(b)] = static_cast<unsigned char>(b);
        // Common stand-ins that typed text may hold.
        t[0x00A6] = 0xB3;   // broken bar
        t[0x03B2] = 0xE1;   // beta for sharp s
        t[0x2205] = 0xED;   // empty set for phi
        t[0x2208] = 0xEE;   // element of for epsilon
        t[0x2126] = 0xEA;   // ohm for omega
        return t;
    }();
    return table;
}

// The lead byte tells the length and each later byte carries six bits: U+2550 becomes E2 95 90.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at text[i]; a byte that starts no valid
// sequence stands for itself.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // How many continuation bytes the lead byte announces; 0 for ASCII and for a stray
    // continuation byte.
    std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A sequence cut short by the end of the text gives up only its lead byte; the bytes after it
    // are then decoded one by one.
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return b;
    }
    // Keeps the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for one, two and three
    // continuation bytes.
    char32_t c = b & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        unsigned char cont = static_cast<unsigned char>(text[i + k]);
        if ((cont & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so the byte that broke the sequence is still read as
            // a possible start.
            ++i;
            return b;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    i += extra + 1;
    return c;
}

}  // namespace

char32_t cp437ToUnicode(unsigned char byte) { return byte == 0 ? U' ' : Glyphs[byte]; }

int unicodeToCp437(char32_t codePoint) {
    const auto& table = reverseTable();
    auto it = table.find(codePoint);
    return it == table.end() ? -1 : it->second;
}

std::string cp437(std::string_view utf8) {
    std::string out;
    // Enough for the whole result, since every character takes at least one input byte and gives
    // exactly one output byte.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = nextCodePoint(utf8, i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // "é" arrives as C3 A9, decodes to U+00E9 and becomes 0x82. A character without a CP437
        // byte, such as U+20AC, turns into a question mark.
        int b = unicodeToCp437(c);
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

std::string cp437Repeated(std::string_view utf8, int times) {
    std::string piece = cp437(utf8);
    std::string text;
    // A negative count is raised to 0 before the cast, which would otherwise ask for an enormous
    // size; the loop then adds nothing and the result is empty.
    text.reserve(piece.size() * static_cast<std::size_t>(std::max(times, 0)));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (unsigned char b : text) {
        // A line feed stays a line feed here, while cp437GlyphsToUtf8 turns it into U+25D9.
        if (b < 0x80)
            out += static_cast<char>(b);
        else
            appendUtf8(out, Glyphs[b]);
    }
    return out;
}

std::string cp437GlyphsToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char b : text) appendUtf8(out, cp437ToUnicode(b));
    return out;
}

void printStdout(std::string_view text) {
    std::string utf8 = cp437ToUtf8(text);
    // Written by length, so a zero byte in the text does not end the output.
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

// Formats first and converts afterwards, so string arguments must already be CP437. Field widths
// then count characters, as each is one byte.
void printfStdout(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // Cuts at 4095 CP437 bytes, before the text grows into UTF-8, so no character is split.
    printStdout(std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1)));
}
