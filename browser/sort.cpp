// Sorting the list by name, date or size. Comment lines keep their slots; the
// file entries are sorted among the slots that file entries hold, each with
// its description and flags.
#include "browser/sort.h"

#include <algorithm>
#include <cstdint>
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

bool sortsByName(int sortKey) { return sortKey == 'F' || sortKey == CtrlF; }

// A file entry's place in the sort: a number that orders as the key does,
// worked out once for each entry, and its slot.
struct SortItem {
    std::uint64_t key;
    int slot;
};

// The number of a name: its first eight bytes, folded as compareNames folds
// them, the first byte highest. A shorter name is filled with zero bytes,
// which come before every other byte, so that a name sorts before the longer
// names it begins; names whose numbers are equal are compared whole.
std::uint64_t nameKey(const std::string& name) {
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < 8; ++k)
        key = key << 8 | (k < name.size() ? static_cast<unsigned char>(lowerAscii(name[k])) : 0u);
    return key;
}

// Dates and sizes are signed: flipping the sign bit makes them order as
// unsigned numbers do.
std::uint64_t sortKeyOf(int sortKey, const FileRecord& record) {
    if (sortsByName(sortKey)) return nameKey(record.name);
    if (sortKey == 'D' || sortKey == CtrlD) return static_cast<std::uint32_t>(record.date) ^ 0x80000000u;
    return static_cast<std::uint64_t>(record.size) ^ (std::uint64_t{1} << 63);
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

// Puts the file entries into the slots of file entries in `order`: the k-th
// slot of a file entry receives the entry of slot order[k]. Each entry moves
// once, cycle by cycle of the permutation, with one entry held aside.
void placeInOrder(const std::vector<int>& fileSlots, const std::vector<SortItem>& order) {
    std::vector<int> from(fileTable.entries.size());   // the slot each slot receives its entry from
    for (std::size_t slot = 0; slot < from.size(); ++slot) from[slot] = static_cast<int>(slot);
    for (std::size_t k = 0; k < fileSlots.size(); ++k) from[static_cast<std::size_t>(fileSlots[k])] = order[k].slot;
    for (int start : fileSlots) {
        if (from[static_cast<std::size_t>(start)] == start) continue;   // in place, or placed already
        FileRecord held = std::move(slotRecord(start));
        int slot = start;
        for (int source = from[static_cast<std::size_t>(slot)]; source != start;
             source = from[static_cast<std::size_t>(slot)]) {
            slotRecord(slot) = std::move(slotRecord(source));
            from[static_cast<std::size_t>(slot)] = slot;
            slot = source;
        }
        slotRecord(slot) = std::move(held);
        from[static_cast<std::size_t>(slot)] = slot;
    }
}

}  // namespace

// The order among equal values is part of the result: an ascending key puts
// a later entry before the earlier ones of the same value, a descending key
// keeps their order. Sorted by value and then by slot from the last, the
// entries come in the ascending order; the descending order is the same
// turned round. Each entry's value is worked out once, and only the sort
// items move while sorting; the entries then move once each.
void sortFileTable(int sortKey) {
    if (!isSortKey(sortKey)) return;
    const bool ascending = sortKey == 'F' || sortKey == 'D' || sortKey == 'S';
    const bool byName = sortsByName(sortKey);
    std::vector<int> fileSlots;
    std::vector<SortItem> order;
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        if (slotRecord(slot).name.empty()) continue;
        fileSlots.push_back(slot);
        order.push_back({sortKeyOf(sortKey, slotRecord(slot)), slot});
    }

    std::sort(order.begin(), order.end(), [byName](const SortItem& a, const SortItem& b) {
        if (a.key != b.key) return a.key < b.key;
        if (byName) {
            int byWholeName = compareNames(slotRecord(a.slot).name, slotRecord(b.slot).name);
            if (byWholeName != 0) return byWholeName < 0;
        }
        return a.slot > b.slot;
    });
    if (!ascending) std::reverse(order.begin(), order.end());
    placeInOrder(fileSlots, order);
}

void sortList(BrowserState& state) {
    sortFileTable(readSortKey());
    setModified(state);
}
