// Finding entries by a text or a pattern of names.
#include "areas/find.h"

#include <array>

#include "areas/filetable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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
    return text;
}

// The candidates are the places where the first two bytes of the text stand
// in either form, sixteen places at a time; each is then compared whole.
std::size_t findFolded(const FindText& text, std::string_view bytes, std::size_t from) {
    constexpr std::size_t Nowhere = std::string_view::npos;
    const std::string& folded = text.folded;
    const std::size_t length = folded.size();
    if (length == 0 || text.acrossLines || bytes.size() < length || from > bytes.size() - length) return Nowhere;
    const std::size_t last = bytes.size() - length;   // the last place the text can start
    const auto first = static_cast<unsigned char>(folded[0]);
    const unsigned char firstOther = otherForm(first);
    const auto second = static_cast<unsigned char>(length > 1 ? folded[1] : 0);
    const unsigned char secondOther = otherForm(second);
    std::size_t at = from;
#if defined(__SSE2__)
    if (length > 1) {
        const __m128i a = _mm_set1_epi8(static_cast<char>(first)), aOther = _mm_set1_epi8(static_cast<char>(firstOther));
        const __m128i b = _mm_set1_epi8(static_cast<char>(second)),
                      bOther = _mm_set1_epi8(static_cast<char>(secondOther));
        // Sixteen places at `at` need the bytes up to at + 16.
        for (; at + 16 <= last + 1 && at + 17 <= bytes.size(); at += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at + 1));
            const __m128i both = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(here, a), _mm_cmpeq_epi8(here, aOther)),
                                               _mm_or_si128(_mm_cmpeq_epi8(next, b), _mm_cmpeq_epi8(next, bOther)));
            for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(both)); bits != 0; bits &= bits - 1) {
                const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(bits));
                if (foldedEqualAt(bytes, place, folded)) return place;
            }
        }
    }
#endif
    for (; at <= last; ++at) {
        const auto ch = static_cast<unsigned char>(bytes[at]);
        if ((ch == first || ch == firstOther) && foldedEqualAt(bytes, at, folded)) return at;
    }
    return Nowhere;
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

bool entryMatches(const FindText& text, std::string_view name, std::string_view description) {
    if (text.namePattern) return !name.empty() && nameMatchesPattern(text.folded, name);
    return findFolded(text, name) != std::string_view::npos ||
           findFolded(text, description) != std::string_view::npos;
}

bool entryMatches(const FindText& text, const FileRecord& record) {
    return entryMatches(text, record.name, record.description);
}

int nextMatchingSlot(const FindText& text, int slot) {
    const int count = lastSlot() + 1;
    for (int step = 1; step <= count; ++step) {
        const int next = (slot + step) % count;
        if (entryMatches(text, slotRecord(next))) return next;
    }
    return -1;
}
