/*
 * Finds, skips, keeps and reads the download counter at the start of a description.
 * downloadCounterLength alone decides whether there is one and where it ends; the other functions
 * on whole descriptions cut by its result, so they agree on the same text.
 */
#include "areas/counter.h"

#include <algorithm>

#include "config/bbsconfig.h"

namespace {

bool isCounterText(char ch) { return ch == ' ' || ch == '+' || ch == '-' || (ch >= '0' && ch <= '9'); }

}  // namespace

bool opensDownloadCounter(char first) { return opensCounterWith(counterOpen(), first); }

std::size_t downloadCounterLength(std::string_view description) {
    if (description.empty() || !opensDownloadCounter(description[0])) return 0;
    const char close = static_cast<char>(counterClose());
    if (close == '\0') return 0;
    std::size_t at = 1;
    // The blanks after the opening character belong to the counter whatever
    // the closing character is, as BestDownload skips them.
    while (at < description.size() && description[at] == ' ') ++at;
    while (at < description.size() && description[at] != close && isCounterText(description[at])) ++at;
    return at < description.size() && description[at] == close ? at + 1 : 0;
}

std::string_view textAfterDownloadCounter(std::string_view description) {
    std::size_t counter = downloadCounterLength(description);
    if (counter == 0) return description;
    std::string_view rest = description.substr(counter);
    // Only one blank goes; further ones belong to the text.
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    return rest;
}

std::string keepDownloadCounter(std::string_view description, std::string_view text) {
    std::size_t counter = downloadCounterLength(description);
    if (counter == 0) return std::string(text);
    std::string kept(description.substr(0, counter));
    kept += ' ';
    kept += text;
    return kept;
}

long long downloadCountOf(std::string_view description) {
    std::size_t counter = downloadCounterLength(description);
    if (counter == 0) return NoDownloadCount;
    // Drops both counter characters: length 5 leaves the three characters " 17".
    std::string_view digits = description.substr(1, counter - 2);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    long long count = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') break;
        // Capping at each step keeps the next multiplication by ten within range.
        count = std::min(count * 10 + (ch - '0'), 1LL << 40);   // a count no BBS reaches, and no overflow
    }
    // A negative count becomes 0, so it cannot be mistaken for NoDownloadCount.
    return negative ? 0 : count;
}
