// What a find matches: a text in names and every description line, or a
// DOS pattern of names, without regard to letter case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/filetable.h"
#include "areas/find.h"
#include "console/cp437.h"

namespace {

const std::string NextLine(1, static_cast<char>(LineSeparator));

struct SmallEntry {
    std::string name, description;
};

// A small list: names, two-line descriptions, CP437 letters, a comment.
const std::vector<SmallEntry> SmallList = {
    {"GAME.ZIP", "[ 12] Harbour Trader" + NextLine + "a trading game for 4 players"},
    {"Q1.ARJ", "Quake level one"},
    {"Q12.ARJ", "Quake level twelve"},
    {"README", "Read this first"},
    {"", "--- Pictures of the harbour ---"},
    {"PICS.LZH", cp437("Bilder aus Köln und Zürich, Café")},
    {"NOTES.TXT.BAK", "An old copy"},
};

// The names of the entries that match, comment lines as "(comment)".
std::string matchesOf(const std::string& typed) {
    const FindText text = findTextOf(cp437(typed));
    std::string names;
    for (const SmallEntry& entry : SmallList) {
        if (!entryMatches(text, entry.name, entry.description)) continue;
        if (!names.empty()) names += ' ';
        names += entry.name.empty() ? "(comment)" : entry.name;
    }
    return names;
}

TEST(FindMatch, TextsAndPatternsAgainstASmallList) {
    struct Case {
        const char* typed;
        const char* matches;
    };
    const Case cases[] = {
        {"harbour", "GAME.ZIP (comment)"},          // a description, a comment line
        {"HARBOUR TRADER", "GAME.ZIP"},             // case
        {"trading game", "GAME.ZIP"},               // the second line
        {"traderºa", ""},                          // never across the lines of a description (º: 0xA7)
        {"game.zip", "GAME.ZIP"},                   // the name
        {"zip a", ""},                              // never across the name and the description
        {"quake level", "Q1.ARJ Q12.ARJ"},
        {"KÖLN", "PICS.LZH"},                       // CP437 letters fold: ö and Ö
        {"zürich", "PICS.LZH"},
        {"CAFÉ", "PICS.LZH"},
        {"12]", "GAME.ZIP"},                        // the download counter is text too
        {"xyzzy", ""},
        {"*.ZIP", "GAME.ZIP"},                      // patterns match names only
        {"*.arj", "Q1.ARJ Q12.ARJ"},
        {"Q?.ARJ", "Q1.ARJ"},                       // ? is one character ...
        {"Q1?.ARJ", "Q1.ARJ Q12.ARJ"},              // ... or none at the end of a part
        {"Q??.ARJ", "Q1.ARJ Q12.ARJ"},
        {"?.ARJ", ""},
        {"*", "GAME.ZIP Q1.ARJ Q12.ARJ README PICS.LZH NOTES.TXT.BAK"},
        {"*.*", "GAME.ZIP Q1.ARJ Q12.ARJ README PICS.LZH NOTES.TXT.BAK"},   // names without an extension too
        {"*.", "README"},
        {"READ*", "README"},
        {"*.BAK", "NOTES.TXT.BAK"},                 // the last dot parts the name
        {"NOTES.*", ""},
        {"NOTES.TXT.*", "NOTES.TXT.BAK"},
        {"*harbour*", ""},                          // a pattern never looks at descriptions
    };
    for (const Case& c : cases) EXPECT_EQ(matchesOf(c.typed), c.matches) << c.typed;
}

// The text is found wherever it stands in bytes short and long, also across
// the steps of the search (16 and 32 places) and at the very end; bytes that
// look like its first two letters are no match on their own.
TEST(FindMatch, FindsATextAtEveryPlaceOfLongBytes) {
    // A text of one byte, of seven, and one longer than the copy of short bytes.
    const std::string longText = "harbour" + std::string(66, '-') + "master";
    for (const std::string& typed : {std::string("HaRbOuR"), std::string("R"), longText}) {
        const FindText text = findTextOf(typed);
        const std::size_t size = typed.size();
        for (std::size_t length = size; length <= 150; ++length) {
            for (std::size_t at = 0; at + size <= length; ++at) {
                std::string bytes(length, 'h');
                for (std::size_t k = 0; k + 1 < length; k += 2) bytes[k + 1] = 'A';   // "hAhA": first letters everywhere
                bytes.replace(at, size, size == 1 ? "r" : size == 7 ? "harbour" : longText);
                EXPECT_EQ(findFolded(text, bytes), at) << typed << " length " << length << " at " << at;
                EXPECT_EQ(findFolded(text, bytes, at + 1), std::string::npos) << typed << " length " << length << " at " << at;
                // Found from each place up to it.
                if (at > 0) {
                    EXPECT_EQ(findFolded(text, bytes, at - 1), at) << typed << " length " << length;
                }
            }
            EXPECT_EQ(findFolded(text, std::string(length, 'h')), std::string::npos);
        }
    }
    EXPECT_EQ(findFolded(findTextOf("x"), "abcx"), 3u);   // a text of one letter
    EXPECT_EQ(findFolded(findTextOf("X"), "abc"), std::string::npos);
    EXPECT_EQ(findFolded(findTextOf(""), "abc"), std::string::npos);
    EXPECT_EQ(findFolded(findTextOf("abcd"), "abc"), std::string::npos);
}

}  // namespace
