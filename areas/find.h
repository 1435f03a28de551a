// Finding entries: a text in names and descriptions, or a pattern of names
// in the DOS way ("*.ZIP", "Q?.ARJ"), without regard to letter case.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct FileRecord;

// A letter in its lower-case form: a to z, and the letters of code page 437
// that have both forms (Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ); every other
// byte as it is.
unsigned char foldedLetter(unsigned char ch);

// What is looked for, as typed: with a "*" or "?" in it, a pattern that
// names are matched against; else a text looked for in names and in every
// line of descriptions.
struct FindText {
    std::string folded;         // the typed text, every letter folded
    bool namePattern = false;
    bool acrossLines = false;   // it holds the byte that parts description lines: it matches nothing
    // Its first and its last byte in both forms: the places where both stand
    // are the candidates of a search.
    unsigned char first = 0, firstOther = 0, last = 0, lastOther = 0;
};
FindText findTextOf(std::string_view typed);

// Where the text first stands in `bytes` at or after `from`, letters folded
// on both sides; npos when nowhere. Not for patterns.
std::size_t findFolded(const FindText& text, std::string_view bytes, std::size_t from = 0);
// Whether a name matches a folded pattern. A pattern with a dot matches the
// part of the name before its last dot and the part after it each on its
// own, as DOS does ("*.*" takes names without an extension too); "*" stands
// for any run of characters, "?" for one character or, at the end of a part,
// for none.
bool nameMatchesPattern(std::string_view foldedPattern, std::string_view name);

// Whether an entry matches: a text in its name or its description, a
// pattern with its name (a comment line, which has none, never matches one).
bool entryMatches(const FindText& text, std::string_view name, std::string_view description);
bool entryMatches(const FindText& text, const FileRecord& record);

// The slot of the table's next entry after `slot` that matches, going round
// to the first after the last; `slot` itself comes last. -1 when none does.
int nextMatchingSlot(const FindText& text, int slot);
