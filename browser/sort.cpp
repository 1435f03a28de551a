// Sorting the list by name, date or size. Comment lines keep their slots; the
// file entries are sorted among the slots that file entries hold, each with
// its description and flags.
#include "browser/sort.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "areas/filetable.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "os/paths.h"
#include "ui/frame.h"

namespace {

constexpr int CtrlD = key::ctrl('D'), CtrlF = key::ctrl('F'), CtrlS = key::ctrl('S');

// Names compare byte by byte with the letters A to Z taken as a to z.
int compareNames(const std::string& a, const std::string& b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < common; ++k) {
        auto x = static_cast<unsigned char>(lowerAscii(a[k])), y = static_cast<unsigned char>(lowerAscii(b[k]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T>
int compareValues(T a, T b) {
    return a == b ? 0 : (a < b ? -1 : 1);
}

// The order of two entries by the key's value alone; 0 when they are equal.
int compareByKey(int sortKey, const FileRecord& a, const FileRecord& b) {
    switch (sortKey) {
    case 'F': case CtrlF: return compareNames(a.name, b.name);
    case 'D': case CtrlD: return compareValues(a.date, b.date);
    case 'S': case CtrlS: return compareValues(a.size, b.size);
    }
    return 0;
}

bool isSortKey(int sortKey) {
    return sortKey == 'F' || sortKey == 'D' || sortKey == 'S' || sortKey == CtrlF || sortKey == CtrlD ||
           sortKey == CtrlS;
}

int readSortKey() {
    drawBox(25, 8, {cp437("╔════════════════════════════╗"),
                    cp437("║ F - Filename ^F ─ Filename ║"),
                    cp437("║ D - Date     ^D ─ Date     ║"),
                    cp437("║ S - Size     ^S ─ Size     ║"),
                    cp437("╚════════════════════════════╝")});
    int code = readListKey();
    return code >= key::Extended ? 0 : code;   // an extended key chooses nothing
}

}  // namespace

// The order among equal values is part of the result: an ascending key puts
// a later entry before the earlier ones of the same value, a descending key
// keeps their order. Sorting the slot numbers with the slot as the last word
// gives exactly that order in n log n steps.
void sortFileTable(int sortKey) {
    if (!isSortKey(sortKey)) return;
    const bool ascending = sortKey == 'F' || sortKey == 'D' || sortKey == 'S';
    std::vector<int> fileSlots;
    for (int slot = 0; slot <= lastSlot(); ++slot)
        if (!slotRecord(slot).name.empty()) fileSlots.push_back(slot);

    std::vector<int> order = fileSlots;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        int byKey = compareByKey(sortKey, slotRecord(a), slotRecord(b));
        if (byKey != 0) return ascending ? byKey < 0 : byKey > 0;
        return ascending ? a > b : a < b;
    });

    std::vector<FileRecord> sorted;
    sorted.reserve(order.size());
    for (int slot : order) sorted.push_back(std::move(slotRecord(slot)));
    for (std::size_t k = 0; k < fileSlots.size(); ++k) slotRecord(fileSlots[k]) = std::move(sorted[k]);
}

void sortList(BrowserState& state) {
    sortFileTable(readSortKey());
    setModified(state);
}
