// PC key codes: a plain key reads as its character code; an extended key reads
// as 0, and the next read gives its scan code.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace key {
constexpr int Enter = 13, Esc = 27, Backspace = 8, Tab = 9;
// Ctrl with a letter gives 1 to 26: ctrl('T') is 20.
constexpr int ctrl(char letter) { return letter & 0x1F; }
// Scan codes of the extended keys.
constexpr int F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B,
              Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
constexpr int AltR = 0x13, AltT = 0x14, AltI = 0x17, AltP = 0x19, AltD = 0x20,
              AltF = 0x21, AltC = 0x2E, AltM = 0x32, AltSlash = 0x35;
// In key scripts an extended key is written as Extended + scan code.
constexpr int Extended = 0x100;
constexpr int ext(int scan) { return Extended + scan; }
}

// What decoding carries from one read to the next: the rest of an overlong
// sequence, still to be dropped when its bytes arrive.
enum class DroppedSequence : unsigned char { None, Csi, Ss3 };
struct KeyDecoder {
    DroppedSequence dropping = DroppedSequence::None;
};

// Decodes terminal input bytes into key codes (an extended key gives 0 and its
// scan code). Decoding stops before a sequence that may still be incomplete;
// `consumed` tells how many bytes were used. With `final` set (no more bytes
// came within the wait), a lone ESC is the Esc key and an unfinished sequence
// is dropped. A sequence longer than any key's is dropped whole, also when its
// end comes in a later read: `decoder` remembers it between calls.
std::vector<int> decodeKeys(std::string_view bytes, bool final, std::size_t& consumed, KeyDecoder& decoder);
// The same for bytes that follow no overlong sequence.
std::vector<int> decodeKeys(std::string_view bytes, bool final, std::size_t& consumed);
