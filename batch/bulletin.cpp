#include "batch/bulletin.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "config/bbsconfig.h"
#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/counter.h"
#include "areas/filelist.h"
#include "batch/output.h"
#include "batch/run.h"
#include "console/cp437.h"
#include "os/safewrite.h"

namespace {

// Puts an entry at place index `at` (0-based), moving the places below it down.
void enterAt(TopDownloadEntry (&places)[TopDownloadPlaces], int at, std::string_view name, uint32_t downloads,
             int32_t area) {
    for (int place = TopDownloadPlaces - 1; place > at; --place)
        places[place] = places[place - 1];
    TopDownloadEntry& entry = places[at];
    entry.fileName = name;
    entry.downloads = downloads;
    entry.area = area;
}

// The fields of one place: NAME, GAP, COUNT and AREA.
struct PlaceFields {
    std::string name;
    const char* gap;
    char count[16];
    char area[16];
};

PlaceFields placeFields(const TopDownloadEntry& entry) {
    PlaceFields fields;
    fields.name = entry.fileName;
    if (fields.name.size() < 12) fields.name.resize(12, ' ');
    fields.gap = entry.downloads > 999 ? " " : "  ";
    std::snprintf(fields.count, sizeof fields.count, "%3d", static_cast<int32_t>(entry.downloads));
    std::snprintf(fields.area, sizeof fields.area, "%5d", entry.area);
    return fields;
}

std::string placeNumber(int place) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d. ", place);
    return text;
}

std::string ansiCell(const DownloadRanking& ranking, int place) {
    PlaceFields f = placeFields(ranking.places[place - 1]);
    return std::string(" \x1b[0;1;35m") + placeNumber(place) + "\x1b[0;1;32m" + f.name + f.gap +
           "\x1b[0;34m[\x1b[0;1;33m" + f.count + "\x1b[0;34m]" + "  area#" + "\x1b[0;1;36m" + f.area +
           "  \x1b[0;1;34m" + cp437("║");
}

std::string plainCell(const DownloadRanking& ranking, int place) {
    PlaceFields f = placeFields(ranking.places[place - 1]);
    return " " + placeNumber(place) + f.name + f.gap + "[" + f.count + "]" + "  area#" + f.area + "  " +
           cp437("║");
}

// Both bulletins are put together in memory and each written in one go.
struct Bulletin {
    std::string ansi;
    std::string plain;
    void line(const std::string& ansiText, const std::string& plainText) {
        ansi += ansiText;
        plain += plainText;
    }
};

// The count ends at the closing character or the end of the text. Sign and
// digits stop at any other character anyway, so the closing one is looked
// for only when it could be taken for a sign or a digit.
bool closingMayEndDigits(unsigned char close) {
    return (close >= '0' && close <= '9') || close == '+' || close == '-';
}

// readDownloadCount with the BBS's counter characters given, made inline in
// the ranking of every entry of every area; made for each answer of
// closingMayEndDigits(close), so that the usual ranking calls nothing.
template <bool ClosingMayEndDigits>
[[gnu::always_inline]] inline bool countAtStart(std::string_view description, unsigned char open, unsigned char close,
                                                uint32_t& count) {
    if (description.empty() || !opensCounterWith(open, description[0]))
        return false;
    const char* text = description.data() + 1;
    const char* end = description.data() + description.size();
    while (text < end && *text == ' ')
        ++text;
    if constexpr (ClosingMayEndDigits) {
        const void* closing = std::memchr(text, close, static_cast<std::size_t>(end - text));
        if (closing) end = static_cast<const char*>(closing);
    }
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-')) {
        negative = *text == '-';
        ++text;
    }
    uint32_t value = 0;
    // The usual count of up to three digits, where the text runs on past it,
    // is read without looking for the end of the text at each digit; a
    // count that ends within them ends the reading there.
    auto digitAt = [](const char* at) { return static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0'; };
    if (end - text > 3) {
        unsigned first = digitAt(text), second = digitAt(text + 1), third = digitAt(text + 2);
        if (first > 9) {
            end = text;
        } else if (second > 9) {
            value = first;
            end = text;
        } else if (third > 9) {
            value = first * 10 + second;
            end = text;
        } else {
            value = first * 100 + second * 10 + third;
            text += 3;
        }
    }
    for (unsigned digit; text < end && (digit = static_cast<unsigned char>(*text) - '0') <= 9; ++text)
        value = value * 10u + digit;
    count = negative ? 0u - value : value;
    return true;
}

// Puts an entry whose count beats the last place at its place.
[[gnu::noinline]] void enterDownloads(DownloadRanking& ranking, std::string_view name, uint32_t count) {
    for (int place = 0; place < TopDownloadPlaces; ++place) {
        if (ranking.places[place].downloads < count) {
            enterAt(ranking.places, place, name, count, ranking.areaNumber);
            return;
        }
    }
}

// rankEntryDownloads, made inline in the ranking of every entry of every area.
template <bool ClosingMayEndDigits>
[[gnu::always_inline]] inline void rankDownloads(DownloadRanking& ranking, std::string_view name,
                                                 std::string_view description) {
    uint32_t count = 0;
    if (!countAtStart<ClosingMayEndDigits>(description, ranking.counterOpen, ranking.counterClose, count))
        return;
    // The places are in falling order: a count that does not beat the last
    // one beats none.
    if (count > ranking.places[TopDownloadPlaces - 1].downloads)
        enterDownloads(ranking, name, count);
}

// Ranks one entry of the area that rankAreaEntries reads.
template <bool ClosingMayEndDigits>
void rankScannedEntry(std::string_view name, std::string_view description, void* ranking) {
    rankDownloads<ClosingMayEndDigits>(*static_cast<DownloadRanking*>(ranking), name, description);
}

}  // namespace

void clearDownloadRanking(DownloadRanking& ranking) {
    for (TopDownloadEntry& entry : ranking.places) {
        entry.fileName.clear();
        entry.downloads = 0;
        entry.area = 0;
    }
}

bool readDownloadCount(const char* description, uint32_t& count) {
    unsigned char close = counterClose();
    return closingMayEndDigits(close) ? countAtStart<true>(description, counterOpen(), close, count)
                                      : countAtStart<false>(description, counterOpen(), close, count);
}

int rankAreaEntries(BatchRun& run, const AreaRecord& area) {
    startAreaRanking(run.downloads, area);
    EntryHeadTaker rank = closingMayEndDigits(run.downloads.counterClose) ? rankScannedEntry<true>
                                                                           : rankScannedEntry<false>;
    return scanAreaListHeads(area, rank, &run.downloads);
}

void startAreaRanking(DownloadRanking& ranking, const AreaRecord& area) {
    ranking.areaNumber = area.areaNumber;
    ranking.counterOpen = counterOpen();
    ranking.counterClose = counterClose();
}

void rankEntryDownloads(DownloadRanking& ranking, std::string_view name, std::string_view description) {
    if (closingMayEndDigits(ranking.counterClose))
        rankDownloads<true>(ranking, name, description);
    else
        rankDownloads<false>(ranking, name, description);
}

void writeDownloadBulletin(BatchRun& run, const char* baseName) {
    const DownloadRanking& ranking = run.downloads;
    std::string base = (baseName != nullptr && baseName[0] != '\0') ? baseName : "TOP25D";
    Bulletin out;

    std::string name = systemName();
    size_t length = name.size();
    size_t half = length / 2;
    std::string center((length % 2 == 0 ? 1 : 0) + (half < 23 ? 23 - half : 0), ' ');
    std::string title = center + "The 25 most popular files of " + name + "\n";
    out.line("\f\x1b[255D\n\x1b[0;1;36m" + title, "\f\n" + title);

    std::string smallTop = cp437("╔") + cp437Repeated("═", 39) + cp437("╗") + "\n";
    out.line("\x1b[18C\x1b[0;1;34m" + smallTop, std::string(18, ' ') + smallTop);

    PlaceFields first = placeFields(ranking.places[0]);
    out.line(std::string("\x1b[18C") + cp437("║  ") + "\x1b[0;1;35m1. \x1b[0;1;32m" + first.name + first.gap +
                 "\x1b[0;34m[\x1b[0;1;33m" + first.count + "\x1b[0;34m]" + "  area# " + "\x1b[0;1;36m" +
                 first.area + "  \x1b[0;1;34m" + cp437("║") + "\n",
             std::string(18, ' ') + cp437("║  ") + "1. " + first.name + first.gap + "[" + first.count + "]" +
                 "  area# " + first.area + "  " + cp437("║") + "\n");

    std::string boxTop = cp437("╔") + cp437Repeated("═", 17) + cp437("╩") + cp437Repeated("═", 20) +
                         cp437("╦") + cp437Repeated("═", 18) + cp437("╩") + cp437Repeated("═", 19) +
                         cp437("╗") + "\n";
    out.line(boxTop, boxTop);

    for (int place = 2; place <= 24; place += 2) {
        out.line(cp437("║") + ansiCell(ranking, place) + ansiCell(ranking, place + 1) + "\n",
                 cp437("║") + plainCell(ranking, place) + plainCell(ranking, place + 1) + "\n");
    }

    std::string boxBottom = cp437("╚") + cp437Repeated("═", 38) + cp437("╩") + cp437Repeated("═", 38) +
                            cp437("╝") + "\n";
    out.line(boxBottom, boxBottom);

    std::string credit = std::string("Bulletin created by Morvanticelle version ") + ProgramVersion + "\n";
    out.line("\x1b[16C\x1b[0;1;33m" + credit, std::string(16, ' ') + credit);
    out.line("\x1b[0;1;30m\x1b[D\x01\x01\x1b[0m", "\x01\x01");

    // A bulletin that cannot be written is reported and left out.
    writeOutputFile(run, base + ".ANS", crLfText(out.ansi));
    writeOutputFile(run, base + ".ASC", crLfText(out.plain));
}
