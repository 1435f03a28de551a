// The terminal's key decoder: the input is the bytes a terminal sends.
// Decoded at once, every byte is used and each key is a code of 1 to 255,
// or 0 followed by a scan code of 1 to 255. Decoded as the terminal reads it,
// in pieces with the undecided rest kept for the next piece, the same keys
// come out, and what is kept waiting never grows past a short sequence.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "fuzz/support/fuzzsupport.h"

namespace {

// Longer than any key's sequence: a decoder that keeps more is stuck.
constexpr size_t LongestKept = 40;

void checkCodes(const std::vector<int>& codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == 0) {
            FUZZ_CHECK(i + 1 < codes.size(), "an extended key without its scan code");
            ++i;
        }
        FUZZ_CHECK(codes[i] >= 1 && codes[i] <= 255, "key code " + std::to_string(codes[i]));
    }
}

// A run of sequence bytes (parameters and intermediates) so long that a
// decoder reading in pieces must give the sequence up before its end, while
// one that sees the whole input does not: such input decodes differently in
// pieces by design.
bool holdsOverlongSequence(std::string_view bytes) {
    size_t run = 0;
    for (char c : bytes) {
        run = c >= 0x20 && c <= 0x3F ? run + 1 : 0;
        if (run >= LongestKept - 10) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the size of the pieces, the rest is the input.
    const size_t piece = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    size_t consumed = 0;
    const std::vector<int> whole = decodeKeys(bytes, true, consumed);
    FUZZ_CHECK(consumed == bytes.size(), "a final decode left bytes over");
    checkCodes(whole);

    std::string pending;
    std::vector<int> inPieces;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        pending += bytes.substr(at, piece);
        std::vector<int> codes = decodeKeys(pending, false, consumed);
        FUZZ_CHECK(consumed <= pending.size(), "consumed more than it got");
        pending.erase(0, consumed);
        FUZZ_CHECK(pending.size() <= LongestKept, "kept " + std::to_string(pending.size()) + " bytes waiting");
        inPieces.insert(inPieces.end(), codes.begin(), codes.end());
    }
    std::vector<int> last = decodeKeys(pending, true, consumed);
    FUZZ_CHECK(consumed == pending.size(), "a final decode left bytes over");
    inPieces.insert(inPieces.end(), last.begin(), last.end());
    checkCodes(inPieces);
    if (!holdsOverlongSequence(bytes))
        FUZZ_CHECK(inPieces == whole, "decoding in pieces gave other keys than decoding at once");
    return 0;
}
