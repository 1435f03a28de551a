#include "areas/counter.h"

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
