// Terminal input bytes to PC key codes.
//
// Terminals send function and cursor keys as escape sequences (CSI "ESC [",
// SS3 "ESC O", the Linux console's "ESC [ ["), Alt with a key as ESC followed
// by the key (or, in 8-bit terminals, the key with its high bit set), and
// characters as UTF-8. Every sequence is consumed whole: an unknown, broken
// or overlong one is dropped, so no part of it ever reads as typed characters.
#include "console/keys.h"

#include "console/cp437.h"

namespace {

constexpr unsigned char Escape = 0x1B;

// No key's sequence is longer than this, ESC and final byte included.
constexpr std::size_t LongestSequence = 32;

enum class Step { Done, Incomplete };

struct Decoder {
    std::string_view bytes;
    bool final;
    KeyDecoder& state;
    std::size_t pos = 0;
    std::vector<int> codes;

    bool has(std::size_t offset) const { return pos + offset < bytes.size(); }
    unsigned char at(std::size_t offset) const { return static_cast<unsigned char>(bytes[pos + offset]); }

    void extended(int scan) {
        codes.push_back(0);
        codes.push_back(scan);
    }
};

// The PC scan code of a letter, digit or the few other keys that give one with
// Alt; 0 for keys that give nothing with Alt.
int altScanCode(unsigned char c) {
    static constexpr unsigned char Letters[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,   // A..M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,   // N..Z
    };
    if (c >= 'a' && c <= 'z') return Letters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return Letters[c - 'A'];
    if (c >= '1' && c <= '9') return 0x78 + (c - '1');
    if (c == '0') return 0x81;
    if (c == '-') return 0x82;
    if (c == '=') return 0x83;
    return 0;
}

// Key of "ESC [ n ~" by its first parameter.
int tildeKey(int number) {
    switch (number) {
    case 1: case 7: return key::Home;
    case 2: return key::Ins;
    case 3: return key::Del;
    case 4: case 8: return key::End;
    case 5: return key::PgUp;
    case 6: return key::PgDn;
    case 11: return key::F1;
    case 12: return key::F2;
    case 13: return key::F3;
    case 14: return 0x3E;   // F4
    case 15: return 0x3F;   // F5
    case 17: return 0x40;   // F6
    case 18: return 0x41;   // F7
    case 19: return 0x42;   // F8
    case 20: return 0x43;   // F9
    case 21: return 0x44;   // F10
    case 23: return 0x85;   // F11
    case 24: return 0x86;   // F12
    default: return 0;
    }
}

// Key of a CSI or SS3 sequence by its final byte (modifiers are ignored:
// Ctrl-Up is Up).
int letterKey(unsigned char finalByte) {
    switch (finalByte) {
    case 'A': return key::Up;
    case 'B': return key::Down;
    case 'C': return key::Right;
    case 'D': return key::Left;
    case 'H': return key::Home;
    case 'F': return key::End;
    case 'P': return key::F1;
    case 'Q': return key::F2;
    case 'R': return key::F3;
    case 'S': return 0x3E;   // F4
    case 'Z': return 0x0F;   // Shift-Tab
    default: return 0;
    }
}

// The character that an SS3 keypad key stands for (application keypad mode).
int keypadCharacter(unsigned char finalByte) {
    if (finalByte >= 'p' && finalByte <= 'y') return '0' + (finalByte - 'p');
    switch (finalByte) {
    case 'M': return key::Enter;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return 0;
    }
}

bool isParameterByte(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(unsigned char c) { return c >= 0x20 && c <= 0x2F && c != '$'; }
// rxvt ends its shifted keys with '$', which is otherwise an intermediate byte.
bool isFinalByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }

// Bytes that may come between "ESC [" or "ESC O" and the final byte.
bool continuesSequence(DroppedSequence kind, unsigned char c) {
    return isParameterByte(c) || (kind == DroppedSequence::Csi && isIntermediateByte(c));
}

bool endsSequence(DroppedSequence kind, unsigned char c) {
    return isFinalByte(c) && (kind == DroppedSequence::Csi || c != '$');
}

// A CSI or SS3 sequence at pos of `length` bytes so far, without its final
// byte in the input yet.
Step unfinishedSequence(Decoder& d, std::size_t length, DroppedSequence kind) {
    if (d.final) {
        d.pos += length;   // never finished: dropped
        return Step::Done;
    }
    if (length < LongestSequence) return Step::Incomplete;
    // Already longer than any key: dropped now, and its rest as it comes.
    d.pos += length;
    d.state.dropping = kind;
    return Step::Done;
}

// At the start of the input: the rest of an overlong sequence from an earlier
// read, up to and with its final byte.
void dropRestOfSequence(Decoder& d) {
    DroppedSequence kind = d.state.dropping;
    while (d.has(0) && continuesSequence(kind, d.at(0))) ++d.pos;
    if (d.has(0)) {
        // Ended, or broken off by a byte that is read on its own.
        if (endsSequence(kind, d.at(0))) ++d.pos;
        d.state.dropping = DroppedSequence::None;
    } else if (d.final) {
        d.state.dropping = DroppedSequence::None;   // the wait passed: it never ended
    }
}

// First numeric parameter of a sequence's parameter bytes, 0 when none.
int firstParameter(std::string_view parameters) {
    int value = 0;
    for (char c : parameters) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 9999) return 0;
    }
    return value;
}

// "ESC [" at pos. Parameters, intermediates, then one final byte.
Step decodeCsi(Decoder& d) {
    // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
    if (d.has(2) && d.at(2) == '[') {
        if (!d.has(3)) return d.final ? (d.pos = d.bytes.size(), Step::Done) : Step::Incomplete;
        unsigned char c = d.at(3);
        if (c >= 'A' && c <= 'E') d.extended(key::F1 + (c - 'A'));
        d.pos += isFinalByte(c) ? 4 : 3;
        return Step::Done;
    }
    std::size_t i = 2;
    while (d.has(i) && isParameterByte(d.at(i))) ++i;
    std::size_t parametersEnd = i;
    while (d.has(i) && isIntermediateByte(d.at(i))) ++i;
    // A parameter after an intermediate byte makes it no key; it still ends
    // at its final byte.
    bool wellFormed = !d.has(i) || !isParameterByte(d.at(i));
    while (d.has(i) && continuesSequence(DroppedSequence::Csi, d.at(i))) ++i;
    if (!d.has(i)) return unfinishedSequence(d, i, DroppedSequence::Csi);
    unsigned char c = d.at(i);
    if (!endsSequence(DroppedSequence::Csi, c)) {
        // Broken off by a control byte, ESC or a non-ASCII byte: drop what
        // came so far and read that byte on its own.
        d.pos += i;
        return Step::Done;
    }
    std::string_view parameters = d.bytes.substr(d.pos + 2, parametersEnd - 2);
    d.pos += i + 1;
    if (i + 1 > LongestSequence || !wellFormed) return Step::Done;   // no key: dropped whole
    // rxvt ends the shifted and Ctrl forms with '$', '^' and '@'.
    bool numbered = c == '~' || c == '$' || c == '^' || c == '@';
    int scan = numbered ? tildeKey(firstParameter(parameters)) : letterKey(c);
    if (scan != 0) d.extended(scan);
    return Step::Done;
}

// "ESC O" at pos: SS3 function, cursor and keypad keys; alone it is Alt-O.
Step decodeSs3(Decoder& d) {
    std::size_t i = 2;
    while (d.has(i) && isParameterByte(d.at(i))) ++i;
    if (!d.has(i)) {
        if (i > 2) return unfinishedSequence(d, i, DroppedSequence::Ss3);
        if (!d.final) return Step::Incomplete;
        d.extended(altScanCode('O'));
        d.pos += 2;
        return Step::Done;
    }
    unsigned char c = d.at(i);
    if (!endsSequence(DroppedSequence::Ss3, c)) {
        // Not a sequence after all: Alt-O, then that byte on its own.
        if (i == 2) d.extended(altScanCode('O'));
        d.pos += i;
        return Step::Done;
    }
    d.pos += i + 1;
    if (i + 1 > LongestSequence) return Step::Done;   // overlong: no key, dropped whole
    if (int scan = letterKey(c); scan != 0)
        d.extended(scan);
    else if (int ch = keypadCharacter(c); ch != 0)
        d.codes.push_back(ch);
    return Step::Done;
}

// Length of the UTF-8 sequence that lead byte c starts, 0 when c starts none.
std::size_t utf8Length(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Checks the UTF-8 character at pos + offset. Returns its length and code
// point, 0 when the bytes there are not a valid character, or sets
// `incomplete` when they are a valid beginning that the input cuts short.
std::size_t readUtf8(const Decoder& d, std::size_t offset, char32_t& codePoint, bool& incomplete) {
    incomplete = false;
    unsigned char lead = d.at(offset);
    std::size_t length = utf8Length(lead);
    if (length == 0) return 0;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!d.has(offset + k)) {
            incomplete = true;
            return 0;
        }
        unsigned char next = d.at(offset + k);
        if (!isContinuation(next)) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not characters.
    static constexpr char32_t Smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Smallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    codePoint = c;
    return length;
}

// ESC at pos.
Step decodeEscape(Decoder& d) {
    if (!d.has(1)) {
        if (!d.final) return Step::Incomplete;
        d.codes.push_back(key::Esc);
        d.pos += 1;
        return Step::Done;
    }
    unsigned char next = d.at(1);
    if (next == '[') return decodeCsi(d);
    if (next == 'O') return decodeSs3(d);
    if (next == Escape) {
        // Some terminals send Alt with a cursor key as ESC before its
        // sequence; the key counts as itself.
        if (d.has(2) && (d.at(2) == '[' || d.at(2) == 'O')) {
            d.pos += 1;
            return Step::Done;
        }
        if (!d.has(2) && !d.final) return Step::Incomplete;
        d.codes.push_back(key::Esc);   // Esc pressed twice: the first one
        d.pos += 1;
        return Step::Done;
    }
    if (next < 0x20 || next == 0x7F) {
        // Enter, Tab, Backspace and the other control keys continue no
        // sequence: Esc was pressed, then that key (a fast typist, a paste).
        d.codes.push_back(key::Esc);
        d.pos += 1;
        return Step::Done;
    }
    if (next >= 0x80) {
        // Alt with a non-ASCII character: no PC key, dropped whole.
        char32_t ignored;
        bool incomplete;
        std::size_t length = readUtf8(d, 1, ignored, incomplete);
        if (incomplete && !d.final) return Step::Incomplete;
        d.pos += 1 + (incomplete ? d.bytes.size() - d.pos - 1 : length == 0 ? 1 : length);
        return Step::Done;
    }
    // Alt with an ASCII key; keys without an Alt code are dropped. Alt-/ is
    // read only so: as a meta byte, 0xAF, it could be the rest of a broken
    // UTF-8 character.
    if (next == '/') d.extended(key::AltSlash);
    else if (int scan = altScanCode(next); scan != 0) d.extended(scan);
    d.pos += 2;
    return Step::Done;
}

// A byte below 0x80 outside any sequence.
void decodeAscii(Decoder& d, unsigned char c) {
    d.pos += 1;
    switch (c) {
    case '\r': d.codes.push_back(key::Enter); return;   // LF (10) is Ctrl-J
    case 0x7F: case 0x08: d.codes.push_back(key::Backspace); return;
    case 0x00: return;   // Ctrl-Space: no key of its own
    default: d.codes.push_back(c); return;
    }
}

// A byte of 0x80 or more: a UTF-8 character, or else a meta byte (Alt with
// the key of its low seven bits).
Step decodeHighByte(Decoder& d) {
    char32_t codePoint = 0;
    bool incomplete;
    std::size_t length = readUtf8(d, 0, codePoint, incomplete);
    if (incomplete) {
        if (!d.final) return Step::Incomplete;
        d.pos = d.bytes.size();   // cut short for good: dropped
        return Step::Done;
    }
    if (length > 0) {
        int byte = unicodeToCp437(codePoint);
        if (byte >= 0x80 || byte == 0x7F) d.codes.push_back(byte);
        d.pos += length;
        return Step::Done;
    }
    if (int scan = altScanCode(d.at(0) & 0x7F); scan != 0) d.extended(scan);
    d.pos += 1;
    return Step::Done;
}

}  // namespace

std::vector<int> decodeKeys(std::string_view bytes, bool final, std::size_t& consumed, KeyDecoder& decoder) {
    Decoder d{bytes, final, decoder, 0, {}};
    if (decoder.dropping != DroppedSequence::None) dropRestOfSequence(d);
    while (d.pos < bytes.size()) {
        unsigned char c = d.at(0);
        Step step;
        if (c == Escape) {
            step = decodeEscape(d);
        } else if (c >= 0x80) {
            step = decodeHighByte(d);
        } else {
            decodeAscii(d, c);
            step = Step::Done;
        }
        if (step == Step::Incomplete) break;
    }
    consumed = d.pos;
    return std::move(d.codes);
}

std::vector<int> decodeKeys(std::string_view bytes, bool final, std::size_t& consumed) {
    KeyDecoder decoder;
    return decodeKeys(bytes, final, consumed, decoder);
}
