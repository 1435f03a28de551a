/*
 * Holds one area's list in a single global table and recycles its slots from list to list.
 * Clearing moves the used slots to a spare pool, and appending draws on that pool before it makes
 * new ones. Removal closes the gaps in place and frees the removed slots instead of pooling them.
 * All of it works on the shared table without locking.
 */
#include "areas/filetable.h"

#include <algorithm>
#include <cstring>
#include <new>

FileTable fileTable;

void releaseFileTable() {
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<FileRecord>().swap(fileTable.entries);
    std::vector<FileRecord>().swap(fileTable.spare);
    std::vector<EntryAsRead>().swap(fileTable.asRead.entries);
    std::vector<std::uint64_t>().swap(fileTable.asRead.keys);
    fileTable.asRead.pending = false;
}

// The slots of the list read before are kept aside, so that the next list (a
// batch run reads one per area) reuses their strings' memory instead of
// allocating each description afresh.
void clearFileTable() {
    std::vector<FileRecord>& spare = fileTable.spare;
    if (spare.empty()) {
        spare.swap(fileTable.entries);   // the usual case: the last list used every spare slot
    } else {
        try {
            // Reserving first means a failed allocation strikes before any slot has been moved.
            spare.reserve(spare.size() + fileTable.entries.size());
            for (FileRecord& slot : fileTable.entries)
                spare.push_back(std::move(slot));
        } catch (const std::bad_alloc&) {
            // Without room to keep them the slots are simply freed.
        }
    }
    fileTable.entries.clear();
    // entryLimit is not reset, so a limit set earlier also holds for the next list.
    fileTable.damage = ListDamage::None;
    fileTable.openError = 0;
    fileTable.asRead.stamp = {};
    fileTable.asRead.sure = false;
    fileTable.asRead.pending = false;
    fileTable.asRead.entries.clear();
    fileTable.asRead.keys.clear();
}

bool appendSlot() {
    if (fileTable.entries.size() >= fileTable.entryLimit)
        return false;
    try {
        if (fileTable.spare.empty()) {
            fileTable.entries.emplace_back();
            return true;
        }
        // The spare is popped only after the append succeeds, so a failed growth leaves both
        // vectors as they were.
        FileRecord& slot = fileTable.entries.emplace_back(std::move(fileTable.spare.back()));
        fileTable.spare.pop_back();
        // A spare slot still carries its former entry's text, size and flags.
        emptyRecord(slot);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void setFileTableLimit(std::size_t entries) { fileTable.entryLimit = entries; }

int testBit(int word, int bit) {
    return bit >= 0 && bit <= 15 ? (static_cast<uint16_t>(word) >> bit) & 1 : 0;
}

void removeEntry(int first, int row) {
    // Rows count from 1: first 10 and row 3 give slot 12.
    long removed = static_cast<long>(first) + row - 1;
    if (removed < 0 || removed > lastSlot()) return;
    fileTable.entries.erase(fileTable.entries.begin() + removed);
}

int removeTaggedEntries() {
    std::vector<bool> tagged(fileTable.entries.size());
    for (std::size_t k = 0; k < tagged.size(); ++k) tagged[k] = isTagged(fileTable.entries[k]);
    return removeMarkedEntries(tagged);
}

int removeMarkedEntries(const std::vector<bool>& marked) {
    std::vector<FileRecord>& entries = fileTable.entries;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Slots beyond the end of a shorter `marked` are kept.
        if (k < marked.size() && marked[k]) continue;
        // With b and d marked, A b C d E becomes A C E d b, and the last two are then erased.
        if (kept != k) std::swap(entries[kept], entries[k]);
        ++kept;
    }
    int removed = static_cast<int>(entries.size() - kept);
    entries.erase(entries.begin() + static_cast<long>(kept), entries.end());
    return removed;
}

void stripAvatarCodes(std::string& text) {
    if (text.find(AvatarCodeStart) == std::string::npos)
        return;   // most descriptions hold no codes
    size_t length = text.size();
    size_t read = 0, write = 0;
    bool quoteSeen = false;   // a 0x10 since the end of the previous code
    while (read < length) {
        if (text[read] != AvatarCodeStart) {
            if (text[read] == AvatarQuote)
                quoteSeen = true;
            text[write++] = text[read++];
            continue;
        }
        // 16 01 10 1F (hex) goes whole, but after an earlier 0x10 only three bytes go and 1F stays
        // as text.
        read += avatarCodeAt(text, read, quoteSeen).length;
        quoteSeen = false;
    }
    text.resize(write);
}

void rememberListAsRead(const FileStamp& stamp, bool sure) {
    ListAsRead& asRead = fileTable.asRead;
    asRead.stamp = stamp;
    asRead.sure = sure;
    asRead.pending = true;
}
