// Finding entries by a text or a pattern of names.
#include "areas/find.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "areas/filetable.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// The pairs of code page 437 letters, upper-case form first.
constexpr unsigned char LetterPairs[][2] = {
    {0x80, 0x87},   // Ç ç
    {0x9A, 0x81},   // Ü ü
    {0x90, 0x82},   // É é
    {0x8E, 0x84},   // Ä ä
    {0x8F, 0x86},   // Å å
    {0x92, 0x91},   // Æ æ
    {0x99, 0x94},   // Ö ö
    {0xA5, 0xA4},   // Ñ ñ
};

struct CaseTables {
    std::array<unsigned char, 256> lower{}, upper{};
};

constexpr CaseTables makeCaseTables() {
    CaseTables tables;
    for (int ch = 0; ch < 256; ++ch) tables.lower[ch] = tables.upper[ch] = static_cast<unsigned char>(ch);
    for (int ch = 'A'; ch <= 'Z'; ++ch) {
        tables.lower[ch] = static_cast<unsigned char>(ch - 'A' + 'a');
        tables.upper[ch - 'A' + 'a'] = static_cast<unsigned char>(ch);
    }
    for (const auto& pair : LetterPairs) {
        tables.lower[pair[0]] = pair[1];
        tables.upper[pair[1]] = pair[0];
    }
    return tables;
}

constexpr CaseTables Cases = makeCaseTables();

// The other form of a folded letter (its upper-case form); the byte itself
// when it has none.
unsigned char otherForm(unsigned char folded) { return Cases.upper[folded]; }

bool foldedEqualAt(std::string_view bytes, std::size_t at, std::string_view folded) {
    for (std::size_t k = 0; k < folded.size(); ++k)
        if (Cases.lower[static_cast<unsigned char>(bytes[at + k])] != static_cast<unsigned char>(folded[k]))
            return false;
    return true;
}

// One part of a name against one part of a pattern: "*" any run, "?" one
// character; "*" and "?" left over at the end match nothing.
bool partMatches(std::string_view pattern, std::string_view name) {
    constexpr std::size_t None = std::string_view::npos;
    std::size_t p = 0, n = 0, star = None, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || static_cast<unsigned char>(pattern[p]) ==
                                             Cases.lower[static_cast<unsigned char>(name[n])])) {
            ++p;
            ++n;
        } else if (star != None) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

}  // namespace

unsigned char foldedLetter(unsigned char ch) { return Cases.lower[ch]; }

FindText findTextOf(std::string_view typed) {
    FindText text;
    text.folded.reserve(typed.size());
    for (char ch : typed) {
        text.folded += static_cast<char>(Cases.lower[static_cast<unsigned char>(ch)]);
        if (ch == '*' || ch == '?') text.namePattern = true;
        if (static_cast<unsigned char>(ch) == LineSeparator) text.acrossLines = true;
    }
    if (!text.folded.empty()) {
        text.first = static_cast<unsigned char>(text.folded.front());
        text.firstOther = otherForm(text.first);
        text.last = static_cast<unsigned char>(text.folded.back());
        text.lastOther = otherForm(text.last);
    }
    return text;
}

namespace {

constexpr std::size_t Nowhere = std::string_view::npos;

// The first place from `at` on (up to `last`) among the candidates whose
// bits are set in `candidates` (bit k: place base + k) where the whole text
// stands; Nowhere when none.
template <typename Bits>
std::size_t firstWholeMatch(const FindText& text, std::string_view bytes, std::size_t base, Bits candidates) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::size_t place = base + static_cast<std::size_t>(__builtin_ctzll(candidates));
        if (foldedEqualAt(bytes, place, text.folded)) return place;
    }
    return Nowhere;
}

#if defined(__SSE2__)
// Bit k set: the first byte of the text, in either form, stands at p + k and
// its last byte at p + k + length - 1. Reads p[0 .. length + 14].
unsigned candidatesOf16(const FindText& text, const char* p) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i found = _mm_or_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(static_cast<char>(text.first))),
                                 _mm_cmpeq_epi8(here, _mm_set1_epi8(static_cast<char>(text.firstOther))));
    if (text.folded.size() > 1) {
        const __m128i end = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + text.folded.size() - 1));
        found = _mm_and_si128(found, _mm_or_si128(_mm_cmpeq_epi8(end, _mm_set1_epi8(static_cast<char>(text.last))),
                                                  _mm_cmpeq_epi8(end, _mm_set1_epi8(static_cast<char>(text.lastOther)))));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(found));
}

// As candidatesOf16, for 32 places: reads p[0 .. length + 30].
[[gnu::target("avx2")]] inline std::uint32_t candidatesOf32(const FindText& text, const char* p) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i found = _mm256_or_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8(static_cast<char>(text.first))),
                                    _mm256_cmpeq_epi8(here, _mm256_set1_epi8(static_cast<char>(text.firstOther))));
    if (text.folded.size() > 1) {
        const __m256i end = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + text.folded.size() - 1));
        found = _mm256_and_si256(found,
                                 _mm256_or_si256(_mm256_cmpeq_epi8(end, _mm256_set1_epi8(static_cast<char>(text.last))),
                                                 _mm256_cmpeq_epi8(end, _mm256_set1_epi8(static_cast<char>(text.lastOther)))));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
}

// Thirty-two places at a time, where the processor can, from `at` up to
// `last`, which is 31 places or more further on; the places left, fewer than
// 32, in one block that ends at the last place.
[[gnu::target("avx2")]] std::size_t findWithAvx2(const FindText& text, std::string_view bytes, std::size_t at,
                                                 std::size_t last) {
    for (; at + 31 <= last; at += 32) {
        const std::uint32_t candidates = candidatesOf32(text, bytes.data() + at);
        if (candidates == 0) continue;
        const std::size_t place = firstWholeMatch(text, bytes, at, candidates);
        if (place != Nowhere) return place;
    }
    if (at > last) return Nowhere;
    const std::size_t base = last - 31;
    return firstWholeMatch(text, bytes, base, candidatesOf32(text, bytes.data() + base) & (~std::uint32_t{0} << (at - base)));
}

// As candidatesOf16, for 64 places: reads p[0 .. length + 62].
[[gnu::target("avx512f,avx512bw")]] inline std::uint64_t candidatesOf64(const FindText& text, const char* p) {
    const __m512i here = _mm512_loadu_si512(p);
    __mmask64 found = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(static_cast<char>(text.first))) |
                      _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(static_cast<char>(text.firstOther)));
    if (text.folded.size() > 1) {
        const __m512i end = _mm512_loadu_si512(p + text.folded.size() - 1);
        found &= _mm512_cmpeq_epi8_mask(end, _mm512_set1_epi8(static_cast<char>(text.last))) |
                 _mm512_cmpeq_epi8_mask(end, _mm512_set1_epi8(static_cast<char>(text.lastOther)));
    }
    return static_cast<std::uint64_t>(found);
}

// Sixty-four places at a time, where the processor can, from `at` up to
// `last`, which is 63 places or more further on; the places left, fewer than
// 64, in one block that ends at the last place.
[[gnu::target("avx512f,avx512bw")]] std::size_t findWithAvx512(const FindText& text, std::string_view bytes,
                                                               std::size_t at, std::size_t last) {
    for (; at + 63 <= last; at += 64) {
        const std::uint64_t candidates = candidatesOf64(text, bytes.data() + at);
        if (candidates == 0) continue;
        const std::size_t place = firstWholeMatch(text, bytes, at, candidates);
        if (place != Nowhere) return place;
    }
    if (at > last) return Nowhere;
    const std::size_t base = last - 63;
    return firstWholeMatch(text, bytes, base, candidatesOf64(text, bytes.data() + base) & (~std::uint64_t{0} << (at - base)));
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
const bool hasAvx512 = __builtin_cpu_supports("avx512bw");
#endif

}  // namespace

// The candidates are the places where the first and the last byte of the
// text stand in either form, many places at a time; each is then compared
// whole. The last places, fewer than a block, are looked at in one block that
// ends at the last place (over places looked at already), or in a copy of
// bytes too short for a block.
std::size_t findFolded(const FindText& text, std::string_view bytes, std::size_t from) {
    const std::size_t length = text.folded.size();
    if (length == 0 || text.acrossLines || bytes.size() < length || from > bytes.size() - length) return Nowhere;
    const std::size_t last = bytes.size() - length;   // the last place the text can start
    std::size_t at = from;
#if defined(__SSE2__)
    if (hasAvx512 && last - at >= 63) return findWithAvx512(text, bytes, at, last);
    if (hasAvx2 && last - at >= 31) return findWithAvx2(text, bytes, at, last);
    for (; at + 15 <= last; at += 16) {
        const unsigned candidates = candidatesOf16(text, bytes.data() + at);
        if (candidates == 0) continue;
        const std::size_t place = firstWholeMatch(text, bytes, at, candidates);
        if (place != Nowhere) return place;
    }
    if (at > last) return Nowhere;
    if (last >= 15) {
        const std::size_t base = last - 15;
        return firstWholeMatch(text, bytes, base, candidatesOf16(text, bytes.data() + base) & (~0u << (at - base)));
    }
    // Short bytes: a block reads up to 15 bytes past the last place, and the
    // last byte of the text.
    char copy[96];
    if (bytes.size() + 16 <= sizeof copy) {
        std::memcpy(copy, bytes.data(), bytes.size());
        std::memset(copy + bytes.size(), 0, 16);
        const unsigned places = ((1u << (last + 1)) - 1) & (~0u << at);
        return firstWholeMatch(text, bytes, 0, candidatesOf16(text, copy) & places);
    }
    for (; at <= last; ++at)
        if (foldedEqualAt(bytes, at, text.folded)) return at;
    return Nowhere;
#else
    for (; at <= last; ++at) {
        const auto ch = static_cast<unsigned char>(bytes[at]);
        if ((ch == text.first || ch == text.firstOther) && foldedEqualAt(bytes, at, text.folded)) return at;
    }
    return Nowhere;
#endif
}

bool nameMatchesPattern(std::string_view foldedPattern, std::string_view name) {
    const std::size_t patternDot = foldedPattern.rfind('.');
    if (patternDot == std::string_view::npos) return partMatches(foldedPattern, name);
    const std::size_t nameDot = name.rfind('.');
    const std::string_view base = nameDot == std::string_view::npos ? name : name.substr(0, nameDot);
    const std::string_view extension = nameDot == std::string_view::npos ? std::string_view() : name.substr(nameDot + 1);
    return partMatches(foldedPattern.substr(0, patternDot), base) &&
           partMatches(foldedPattern.substr(patternDot + 1), extension);
}

// Most names are shorter than the text looked for: they are passed over
// without a call.
bool entryMatches(const FindText& text, std::string_view name, std::string_view description) {
    if (text.namePattern) return !name.empty() && nameMatchesPattern(text.folded, name);
    return (name.size() >= text.folded.size() && findFolded(text, name) != std::string_view::npos) ||
           findFolded(text, description) != std::string_view::npos;
}

bool entryMatches(const FindText& text, const FileRecord& record) {
    return entryMatches(text, record.name, record.description);
}

namespace {

// The first slot from `first` up to `last` whose entry matches; -1 when none.
int firstMatchingSlot(const FindText& text, int first, int last) {
    const std::vector<FileRecord>& entries = fileTable.entries;
    for (int slot = first; slot <= last; ++slot) {
        fetchEntriesAhead(entries, static_cast<std::size_t>(slot));
        if (entryMatches(text, entries[static_cast<std::size_t>(slot)])) return slot;
    }
    return -1;
}

}  // namespace

int nextMatchingSlot(const FindText& text, int slot) {
    const int found = firstMatchingSlot(text, slot + 1, lastSlot());
    return found >= 0 ? found : firstMatchingSlot(text, 0, std::min(slot, lastSlot()));
}
