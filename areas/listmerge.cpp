#include "areas/listmerge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "areas/counter.h"
#include "os/paths.h"

namespace {

std::uint64_t hashOf(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// Two hashes made one (the finaliser of splitmix64 over their mix).
std::uint64_t mixed(std::uint64_t first, std::uint64_t second) {
    std::uint64_t z = first ^ (second * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A comment's identity has its lowest bit set, a file entry's has it clear.
constexpr std::uint64_t CommentBit = 1;
bool isCommentIdentity(std::uint64_t identity) { return (identity & CommentBit) != 0; }

// Which entry a record is: a file entry by its name without regard to case,
// a comment by its text.
std::uint64_t identityOf(const FileRecord& record) {
    if (isCommentLine(record)) return hashOf(record.description) | CommentBit;
    char upper[32];
    if (record.name.size() > sizeof upper) return hashOf(upperCasedName(record.name)) & ~CommentBit;
    for (std::size_t k = 0; k < record.name.size(); ++k) upper[k] = upperAscii(record.name[k]);
    return hashOf(std::string_view(upper, record.name.size())) & ~CommentBit;
}

EntryAsRead entryAsRead(const FileRecord& record) {
    EntryAsRead entry;
    entry.identity = identityOf(record);
    if (isCommentLine(record)) {
        entry.text = entry.identity;
        return entry;
    }
    entry.text = hashOf(textAfterDownloadCounter(record.description));
    entry.count = downloadCountOf(record.description);
    return entry;
}

// 64-bit keys to places, by open addressing; a key is never 0. It grows as
// keys are added, so that it stays at most half full.
class KeyTable {
public:
    explicit KeyTable(std::size_t expected = 0) { grow(std::bit_ceil(std::max<std::size_t>(expected * 2, 64))); }
    // The place stored for the key, or -1.
    int find(std::uint64_t key) const {
        for (std::size_t slot = home(key);; slot = (slot + 1) & mask_) {
            if (keys_[slot] == key) return values_[slot];
            if (keys_[slot] == 0) return -1;
        }
    }
    // Where the key's place is stored, or nullptr.
    int* place(std::uint64_t key) {
        for (std::size_t slot = home(key);; slot = (slot + 1) & mask_) {
            if (keys_[slot] == key) return &values_[slot];
            if (keys_[slot] == 0) return nullptr;
        }
    }
    bool empty() const { return count_ == 0; }
    // The place stored for the key, made `fresh` when the key is new.
    int& at(std::uint64_t key, int fresh) {
        if ((count_ + 1) * 2 > keys_.size()) grow(keys_.size() * 2);
        std::size_t slot = home(key);
        for (; keys_[slot] != 0; slot = (slot + 1) & mask_)
            if (keys_[slot] == key) return values_[slot];
        keys_[slot] = key;
        values_[slot] = fresh;
        ++count_;
        return values_[slot];
    }

private:
    // A key's first slot, from its high bits: the low bit tells comments
    // from file entries, so it would leave half the slots unused.
    std::size_t home(std::uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    void grow(std::size_t size) {
        std::vector<std::uint64_t> keys(size, 0);
        std::vector<int> values(size, -1);
        keys.swap(keys_);
        values.swap(values_);
        mask_ = size - 1;
        shift_ = 64 - std::countr_zero(size);
        count_ = 0;
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k] != 0) at(keys[k], values[k]);
    }
    std::vector<std::uint64_t> keys_;
    std::vector<int> values_;
    std::size_t mask_ = 0, count_ = 0;
    int shift_ = 64;
};

std::uint64_t nonZero(std::uint64_t key) { return key == 0 ? 1 : key; }

// A bit per key, chosen by its high bits: a set that fits the cache and
// tells most keys that are not in it without a look at any table.
class KeyBits {
public:
    bool mayHave(std::uint64_t key) const { return (words_[bit(key) / 64] & mask(key)) != 0; }
    void add(std::uint64_t key) { words_[bit(key) / 64] |= mask(key); }

private:
    static constexpr int Bits = 21;
    static std::uint64_t bit(std::uint64_t key) { return key >> (64 - Bits); }
    static std::uint64_t mask(std::uint64_t key) { return std::uint64_t{1} << (bit(key) % 64); }
    std::vector<std::uint64_t> words_ = std::vector<std::uint64_t>(std::size_t{1} << (Bits - 6), 0);
};

// The keys of the entries of one version of the list, in order: a file entry
// is keyed by its name, a comment by its text and the name of the file entry
// before it; the second and later entries with one key are told apart by
// their number. Names occur once as a rule: a bit per hashed key (the bits
// fit the cache) finds the few that may occur again, and only those are
// counted in a table.
std::vector<std::uint64_t> keysOf(const std::vector<std::uint64_t>& identities) {
    std::vector<std::uint64_t> keys(identities.size());
    std::uint64_t fileBefore = 0;
    for (std::size_t k = 0; k < identities.size(); ++k) {
        const std::uint64_t identity = identities[k];
        keys[k] = nonZero(isCommentIdentity(identity) ? mixed(identity, fileBefore) : identity);
        if (!isCommentIdentity(identity)) fileBefore = identity;
    }
    KeyBits seen;
    KeyTable again;
    for (std::uint64_t key : keys) {
        if (seen.mayHave(key)) again.at(key, 0);
        seen.add(key);
    }
    if (again.empty()) return keys;
    for (std::uint64_t& key : keys) {
        int* earlier = again.place(key);
        if (!earlier) continue;
        if (*earlier > 0) key = nonZero(mixed(key, static_cast<std::uint64_t>(*earlier)));
        ++*earlier;
    }
    return keys;
}

std::vector<std::uint64_t> identitiesOf(const std::vector<EntryAsRead>& entries) {
    std::vector<std::uint64_t> identities;
    identities.reserve(entries.size());
    for (const EntryAsRead& entry : entries) identities.push_back(entry.identity);
    return identities;
}

// Whether two versions hold the same entries in the same order (whatever
// their texts): then their keys are the same too.
template <typename Identity>
bool sameIdentities(const std::vector<Identity>& some, const std::vector<EntryAsRead>& entries) {
    if (some.size() != entries.size()) return false;
    for (std::size_t k = 0; k < some.size(); ++k) {
        std::uint64_t identity;
        if constexpr (std::is_same_v<Identity, EntryAsRead>) identity = some[k].identity;
        else identity = some[k];
        if (identity != entries[k].identity) return false;
    }
    return true;
}

// The entries of one version found by their keys: most lookups come in the
// list's order, so the entry after the one found last is tried first, and
// the table of all keys is made only when that fails.
class KeyedEntries {
public:
    explicit KeyedEntries(const std::vector<std::uint64_t>& entryKeys) : keys(entryKeys) {}
    // The entry with the key, or -1.
    int find(std::uint64_t key) {
        if (next_ < keys.size() && keys[next_] == key) return static_cast<int>(next_++);
        // A key that no entry has (a comment whose text changed) is mostly
        // told by its bit alone.
        if (!present_) {
            present_ = std::make_unique<KeyBits>();
            for (std::uint64_t k : keys) present_->add(k);
        }
        if (!present_->mayHave(key)) return -1;
        if (!indexed_) {
            index_ = KeyTable(keys.size());
            for (std::size_t k = 0; k < keys.size(); ++k) index_.at(keys[k], static_cast<int>(k));
            indexed_ = true;
        }
        int found = index_.find(key);
        if (found >= 0) next_ = static_cast<std::size_t>(found) + 1;
        return found;
    }
    const std::vector<std::uint64_t>& keys;

private:
    std::unique_ptr<KeyBits> present_;
    KeyTable index_;
    bool indexed_ = false;
    std::size_t next_ = 0;
};

// The list on disk as it is read entry by entry: every entry's hashes, and
// a copy of the entries that differ from the base entry they stand beside
// (the others are known by their hashes alone).
struct DiskSide {
    const std::vector<EntryAsRead>* base = nullptr;
    const std::vector<std::uint64_t>* baseKeys = nullptr;
    std::size_t besideBase = 0;   // the base entry that the next one on disk is compared with
    std::vector<EntryAsRead> asRead;
    std::vector<int> kept;        // per entry: its place in `records`, or -1
    std::vector<FileRecord> records;
};

bool sameEntry(const EntryAsRead& a, const EntryAsRead& b) {
    return a.identity == b.identity && a.text == b.text && a.count == b.count;
}

void takeDiskEntry(FileRecord& record, void* context) {
    DiskSide& disk = *static_cast<DiskSide*>(context);
    const EntryAsRead entry = entryAsRead(record);
    const std::vector<EntryAsRead>& base = *disk.base;
    // Beside the base entry in the same place, or the one after it (an
    // entry that the disk removed); an entry that the disk added leaves the
    // place as it is.
    bool asInBase = false;
    for (std::size_t ahead = 0; ahead < 2 && !asInBase; ++ahead) {
        std::size_t b = disk.besideBase + ahead;
        if (b < base.size() && base[b].identity == entry.identity) {
            asInBase = sameEntry(base[b], entry);
            disk.besideBase = b + 1;
            break;
        }
    }
    disk.asRead.push_back(entry);
    if (asInBase) {
        disk.kept.push_back(-1);
    } else {
        disk.kept.push_back(static_cast<int>(disk.records.size()));
        disk.records.push_back(record);
    }
}

// The description with the other one's download counter in front of its text.
void takeCounterOf(FileRecord& record, const FileRecord& from) {
    record.description = keepDownloadCounter(from.description, textAfterDownloadCounter(record.description));
}
// The description with its own counter in front of the other one's text.
void takeTextOf(FileRecord& record, const FileRecord& from) {
    record.name = from.name;
    record.description = keepDownloadCounter(record.description, textAfterDownloadCounter(from.description));
}

std::string entryLabel(const FileRecord& record) {
    if (!isCommentLine(record)) return record.name;
    return std::string(std::string_view(record.description).substr(0, record.description.find(char(LineSeparator))));
}

// One entry that is in the base, the table and on disk: what only one side
// changed is taken from it; where both changed the text, the sysop's stays;
// a counter that both changed keeps the higher count.
void mergeEntry(FileRecord& mine, const EntryAsRead& base, const EntryAsRead& ours, const FileRecord& theirs,
                const EntryAsRead& disk, ListMerge& merge) {
    const bool diskText = disk.text != base.text, diskCount = disk.count != base.count;
    if (!diskText && !diskCount) return;
    const bool ourText = ours.text != base.text, ourCount = ours.count != base.count;
    if (!ourText && !ourCount) {
        mine.name = theirs.name;
        mine.description = theirs.description;
        if (diskText) ++merge.takenFromDisk;
        if (diskCount) ++merge.countsKept;
        return;
    }
    if (diskText) {
        if (!ourText) {
            takeTextOf(mine, theirs);
            ++merge.takenFromDisk;
        } else if (disk.text != ours.text) {
            merge.bothChanged.push_back(entryLabel(mine));
        }
    }
    if (diskCount && disk.count != ours.count && (!ourCount || disk.count > ours.count)) {
        takeCounterOf(mine, theirs);
        ++merge.countsKept;
    }
}

// An entry that both sides added: the sysop's text, the higher count.
void mergeAddedTwice(FileRecord& mine, const EntryAsRead& ours, const FileRecord& theirs, const EntryAsRead& disk,
                     ListMerge& merge) {
    if (disk.text != ours.text) merge.bothChanged.push_back(entryLabel(mine));
    if (disk.count > ours.count) {
        takeCounterOf(mine, theirs);
        ++merge.countsKept;
    }
}

// Where an entry that the disk added goes: at the front, after a table
// entry (its place), or at the end.
constexpr int AtFront = -1;

// Merges the list on disk into the table (see the header), with the base's
// entries settled. The table's order stays; the disk's new entries go after
// the entry before them on disk, or at the end when that one is gone or the
// sysop reordered the list.
std::vector<std::uint64_t> mergeSides(DiskSide& disk, ListMerge& merge) {
    const std::vector<EntryAsRead>& baseEntries = *disk.base;
    std::vector<FileRecord>& table = fileTable.entries;
    const int tableSize = static_cast<int>(table.size());
    const int atEnd = tableSize;
    // The table's entries are keyed by their names alone: an entry's text
    // is looked at only where the disk changed it. Most lists keep their
    // entries, so that the table's keys are the base's.
    std::vector<std::uint64_t> tableIdentities;
    tableIdentities.reserve(table.size());
    for (const FileRecord& record : table) tableIdentities.push_back(identityOf(record));
    const std::vector<std::uint64_t>& baseKeys = *disk.baseKeys;
    std::vector<std::uint64_t> diskKeys =
        sameIdentities(disk.asRead, baseEntries) ? baseKeys : keysOf(identitiesOf(disk.asRead));
    std::vector<std::uint64_t> ownTableKeys;
    if (!sameIdentities(tableIdentities, baseEntries)) ownTableKeys = keysOf(tableIdentities);
    const std::vector<std::uint64_t>& tableKeys = ownTableKeys.empty() ? baseKeys : ownTableKeys;
    KeyedEntries base(baseKeys), onDisk(diskKeys);

    std::vector<bool> dropped(table.size(), false);
    std::vector<int> tableOfDisk(disk.asRead.size(), -1);
    bool reordered = false;
    int lastBase = -1;
    for (int t = 0; t < tableSize; ++t) {
        FileRecord& mine = table[static_cast<std::size_t>(t)];
        const std::uint64_t key = tableKeys[static_cast<std::size_t>(t)];
        const int b = base.find(key);
        const int d = onDisk.find(key);
        if (b >= 0) {
            if (b < lastBase) reordered = true;
            lastBase = b;
        }
        if (d >= 0) tableOfDisk[static_cast<std::size_t>(d)] = t;
        if (b < 0 && d < 0) continue;   // added here
        if (d < 0) {
            // The disk removed it: it stays gone unless the sysop changed it.
            const EntryAsRead& before = baseEntries[static_cast<std::size_t>(b)];
            const EntryAsRead ours = entryAsRead(mine);
            if (ours.text == before.text && ours.count == before.count) {
                dropped[static_cast<std::size_t>(t)] = true;
                ++merge.removed;
            }
            continue;
        }
        const int copy = disk.kept[static_cast<std::size_t>(d)];
        if (copy < 0) continue;   // the disk's entry is as in the base
        const FileRecord& theirs = disk.records[static_cast<std::size_t>(copy)];
        const EntryAsRead& theirsAsRead = disk.asRead[static_cast<std::size_t>(d)];
        const EntryAsRead ours = entryAsRead(mine);
        if (b < 0)
            mergeAddedTwice(mine, ours, theirs, theirsAsRead, merge);
        else
            mergeEntry(mine, baseEntries[static_cast<std::size_t>(b)], ours, theirs, theirsAsRead, merge);
    }

    // The entries the disk added, each with the place it goes to.
    std::vector<std::pair<int, int>> added;   // (place, disk entry)
    std::vector<int> placeOfDisk(disk.asRead.size(), atEnd);
    for (std::size_t d = 0; d < disk.asRead.size(); ++d) {
        if (tableOfDisk[d] >= 0 || disk.kept[d] < 0 || base.find(diskKeys[d]) >= 0)
            continue;   // matched, as in the base, or removed here
        int place = atEnd;
        if (!reordered) {
            if (d == 0) {
                place = AtFront;
            } else if (tableOfDisk[d - 1] >= 0) {
                int before = tableOfDisk[d - 1];
                place = dropped[static_cast<std::size_t>(before)] ? atEnd : before;
            } else {
                place = placeOfDisk[d - 1];   // after the new entry before it, or the end
            }
        }
        placeOfDisk[d] = place;
        added.emplace_back(place, static_cast<int>(d));
    }
    if (added.empty() && merge.removed == 0) return diskKeys;   // the table keeps its entries
    std::stable_sort(added.begin(), added.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });

    std::vector<FileRecord> merged;
    merged.reserve(table.size() + added.size());
    std::size_t next = 0;
    auto putAddedAt = [&](int place) {
        for (; next < added.size() && added[next].first == place; ++next) {
            const std::size_t d = static_cast<std::size_t>(added[next].second);
            FileRecord& record = disk.records[static_cast<std::size_t>(disk.kept[d])];
            record.flags &= CommentLineFlag;
            merged.push_back(std::move(record));
            ++merge.added;
        }
    };
    putAddedAt(AtFront);
    for (int t = 0; t < tableSize; ++t) {
        if (!dropped[static_cast<std::size_t>(t)]) merged.push_back(std::move(table[static_cast<std::size_t>(t)]));
        putAddedAt(t);
    }
    putAddedAt(atEnd);
    table.swap(merged);
    return diskKeys;
}

// Whether a read of the list on disk caught it at rest.
bool readAtRest(const ListFileRead& read) {
    return read.steady && read.lastLineEnded && !stampMayStillChange(read.opened);
}

}  // namespace

bool mergedAnything(const ListMerge& merge) {
    return merge.added > 0 || merge.countsKept > 0 || merge.takenFromDisk > 0 || merge.removed > 0 ||
           !merge.bothChanged.empty();
}

void settleListAsRead() {
    ListAsRead& asRead = fileTable.asRead;
    if (!asRead.pending) return;
    asRead.entries.clear();
    asRead.entries.reserve(fileTable.entries.size());
    forEachEntryFetchingAhead(fileTable.entries,
                              [&asRead](const FileRecord& record) { asRead.entries.push_back(entryAsRead(record)); });
    asRead.keys = keysOf(identitiesOf(asRead.entries));
    asRead.pending = false;
}

bool listStillAsRead(const std::string& listPath) {
    return fileTable.asRead.sure && stampOfFile(listPath) == fileTable.asRead.stamp;
}

DiskMerge mergeListOnDisk(const std::string& listPath, const char* downloadPath, ListMerge& merge,
                          ListFileRead& read) {
    settleListAsRead();
    // The base's entries are held here while the list on disk is read
    // beside the table.
    std::vector<EntryAsRead> asRead;
    std::vector<std::uint64_t> keys;
    asRead.swap(fileTable.asRead.entries);
    keys.swap(fileTable.asRead.keys);
    struct PutBack {
        std::vector<EntryAsRead>& entries;
        std::vector<std::uint64_t>& keys;
        ~PutBack() {
            if (entries.empty() && keys.empty()) return;
            fileTable.asRead.entries.swap(entries);
            fileTable.asRead.keys.swap(keys);
        }
    } putBack{asRead, keys};
    constexpr int Attempts = 4;
    for (int attempt = 1;; ++attempt) {
        DiskSide disk;
        disk.base = &asRead;
        disk.baseKeys = &keys;
        disk.asRead.reserve(asRead.size() + 64);
        disk.kept.reserve(asRead.size() + 64);
        read = streamListFileAside(listPath, takeDiskEntry, &disk);
        // A list that was there when it was read and is gone now may be in
        // the middle of being written anew.
        const bool gone = !read.opened.exists && read.openError == 0 && fileTable.asRead.stamp.exists;
        if ((gone || !readAtRest(read)) && attempt < Attempts) {
            waitForListWriter();
            continue;
        }
        if (!read.steady) return DiskMerge::KeptChanging;
        if (read.damage != ListDamage::None) return DiskMerge::NotWhole;
        if (gone) {
            // Nothing to merge: the table is written as it stands, over nothing.
            rememberListAsRead(read.opened, true);
            return DiskMerge::Merged;
        }
        std::vector<std::uint64_t> diskKeys = mergeSides(disk, merge);
        if (merge.added > 0) findSizesAndDates(downloadPath);   // of the entries that came from disk
        asRead.clear();
        keys.clear();
        fileTable.asRead.entries.swap(disk.asRead);
        fileTable.asRead.keys.swap(diskKeys);
        fileTable.asRead.stamp = read.opened;
        fileTable.asRead.sure = !stampMayStillChange(read.opened);
        fileTable.asRead.pending = false;
        return DiskMerge::Merged;
    }
}
