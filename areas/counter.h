// The download counter that LoraBBS keeps at the start of a description,
// between the two counter characters of CONFIG.DAT: "[ 17] Sunset".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Whether a description whose first character is `first` begins with a
// download counter: `first` is the opening counter character. A BBS without
// counter characters (the opening one is 0) keeps no counters, so that no
// description begins with one there, an empty one neither. BestDownload reads
// a count from every description this is true for.
bool opensDownloadCounter(char first);
// The same with the opening character given, for callers that read it once
// for many descriptions.
constexpr bool opensCounterWith(unsigned char open, char first) {
    return open != 0 && static_cast<unsigned char>(first) == open;
}

// The length of the counter that a description begins with: the opening
// character, blanks, then nothing but blanks, digits and signs up to the
// first closing character, which ends it. 0 when the description begins with
// no counter, or with an opening character that no closing one follows in
// this way ("[12 text", "[Beta] text"). BestDownload still reads a number
// from such a text, but the BBS writes its counters closed, so this one was
// typed by hand and where it would end cannot be told: rather than guess
// which characters to keep in front, the commands treat the text as one
// without a counter.
std::size_t downloadCounterLength(std::string_view description);

// What follows the description's counter and the one blank after it; the
// whole description when it begins with no counter.
std::string_view textAfterDownloadCounter(std::string_view description);

// The description's counter, one blank and then `text`: a command that
// replaces a description keeps the BBS's count in front. Without a counter,
// `text` alone.
std::string keepDownloadCounter(std::string_view description, std::string_view text);

// The count of the counter a description begins with (as downloadCounterLength
// finds it); NoDownloadCount when it begins with none.
constexpr long long NoDownloadCount = -1;
long long downloadCountOf(std::string_view description);
