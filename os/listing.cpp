#include "os/listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "os/fatdate.h"
#include "os/paths.h"

bool isHiddenName(std::string_view name) { return !name.empty() && name[0] == '.'; }

namespace {

// Whether the program may write the file, from its mode bits and owner
// (root may write every file).
bool writableByUs(const struct stat& info) {
    static const uid_t user = ::geteuid();
    static const gid_t group = ::getegid();
    if (user == 0) return true;
    if (info.st_uid == user) return info.st_mode & S_IWUSR;
    if (info.st_gid == group) return info.st_mode & S_IWGRP;
    return info.st_mode & S_IWOTH;
}

// Size and write permission of a found file, from its status.
void fillFileSize(const struct stat& info, FoundFile& found) {
    found.size = static_cast<int64_t>(info.st_size);
    found.readOnly = !(info.st_mode & S_IWUSR) || !writableByUs(info);
}

// Size, date and write permission of a found file, from its status.
void fillFileStatus(const struct stat& info, FoundFile& found) {
    fillFileSize(info, found);
    fatDateTimeOf(info.st_mtime, found.fatDate, found.fatTime);
}

void fillFound(std::string_view name, const struct stat& info, FoundFile& found) {
    found.name = std::string(name);
    fillFileStatus(info, found);
}

}  // namespace

bool findNormalFile(std::string_view dosPath, FoundFile& found) {
    std::string path = hostPath(dosPath);
    std::string_view name = namePart(path);
    if (name.empty() || isHiddenName(name)) return false;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    fillFound(name, info, found);
    return true;
}

namespace {

// A hash of the name with bit 5 of every byte cleared: names that differ only
// in case share it (and so do a few other pairs, which the comparison tells
// apart). Eight bytes at a time, then mixed so that every bit of the name
// reaches the low bits the table uses.
std::uint32_t nameHash(std::string_view name) {
    constexpr std::uint64_t caseBits = 0xDFDFDFDFDFDFDFDFull;
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ (word & caseBits)) * 0x100000001B3ull;
    }
    std::uint64_t tail = 0;
    if (name.size() >= 8) {
        // The last eight bytes, overlapping those already taken.
        std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
        for (std::size_t shift = 0; at < name.size(); ++at, shift += 8)
            tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[at])) << shift;
    }
    hash = (hash ^ (tail & caseBits)) * 0x100000001B3ull;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
}

// Orders names by their upper-cased form, then by their own bytes.
bool comesBefore(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        char x = upperAscii(a[i]), y = upperAscii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

// The FAT date of a found file, worked out the first time it is found.
const FoundFile& DirectoryListing::dated(const Entry& entry) const {
    if (!entry.dated) {
        fatDateTimeOf(entry.modified, entry.file.fatDate, entry.file.fatTime);
        entry.dated = true;
    }
    return entry.file;
}

const FoundFile* DirectoryListing::find(std::string_view name) const {
    if (buckets_.empty()) return nullptr;
    std::uint32_t hash = nameHash(name);
    const Entry* best = nullptr;   // the first in order of the other spellings
    for (std::uint32_t at = buckets_[hash & (buckets_.size() - 1)]; at != 0; at = entries_[at - 1].next) {
        const Entry& entry = entries_[at - 1];
        if (entry.hash != hash) continue;
        if (entry.file.name == name) return &dated(entry);
        if (sameNameIgnoringCase(entry.file.name, name) && (!best || comesBefore(entry.file.name, best->file.name)))
            best = &entry;
    }
    return best ? &dated(*best) : nullptr;
}

namespace {

// The next normal file of an open directory, with its status: a regular
// file or a link to one. Hidden names, directories and other kinds of file
// are passed over, and so is every name that `wanted` turns down, without
// being statted. false at the end of the directory.
template <typename Wanted>
bool nextNormalFile(DIR* dir, Wanted wanted, std::string_view& name, struct stat& info) {
    while (dirent* found = ::readdir(dir)) {
        name = found->d_name;
        if (isHiddenName(name)) continue;
        if (found->d_type != DT_REG && found->d_type != DT_LNK && found->d_type != DT_UNKNOWN) continue;
        if (!wanted(name)) continue;
        if (::fstatat(::dirfd(dir), found->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) return true;
    }
    return false;
}

}  // namespace

bool listDirectory(std::string_view dosDirectory, DirectoryListing& listing, ListingDetail detail) {
    listing.files.clear();
    listing.entries_.clear();
    listing.buckets_.clear();
    DIR* dir = ::opendir(hostPath(dosDirectory).c_str());
    if (!dir) return false;
    using Entry = DirectoryListing::Entry;
    // A directory's size hints at how many names it holds (some 20 to 40
    // bytes each on the usual file systems).
    struct stat info;
    if (::fstat(::dirfd(dir), &info) == 0 && info.st_size > 0)
        listing.entries_.reserve(static_cast<std::size_t>(std::min<off_t>(info.st_size / 16, 1 << 20)));
    // Each file is statted as soon as its name is read.
    std::string_view name;
    while (nextNormalFile(dir, [](std::string_view) { return true; }, name, info)) {
        Entry& entry = listing.entries_.emplace_back(name, nameHash(name));
        fillFileSize(info, entry.file);
        entry.modified = info.st_mtime;
    }
    ::closedir(dir);

    std::size_t bucketCount = 16;
    while (bucketCount < 2 * listing.entries_.size()) bucketCount *= 2;
    listing.buckets_.assign(bucketCount, 0);
    for (std::size_t i = 0; i < listing.entries_.size(); ++i) {
        Entry& entry = listing.entries_[i];
        std::uint32_t& bucket = listing.buckets_[entry.hash & (bucketCount - 1)];
        entry.next = bucket;
        bucket = static_cast<std::uint32_t>(i + 1);
    }
    if (detail == ListingDetail::LookupOnly) return true;

    for (const Entry& entry : listing.entries_) listing.files.push_back(listing.dated(entry));
    std::sort(listing.files.begin(), listing.files.end(),
              [](const FoundFile& a, const FoundFile& b) { return comesBefore(a.name, b.name); });
    return true;
}

// The names are chained by hash as a listing chains the files: a table of
// 4 bytes a bucket (a bucket a name) and 8 a name, whatever the names'
// lengths. What a name has matched so far is a byte; the name of a file that
// matches it in another spelling is kept (to compare the next one with) only
// for the names that have one.
bool findNamesInDirectory(std::string_view dosDirectory, std::size_t nameCount, NameAt nameAt, NameFound found,
                          void* context) {
    DIR* dir = ::opendir(hostPath(dosDirectory).c_str());
    if (!dir) return false;
    std::size_t bucketCount = 16;
    while (bucketCount < nameCount) bucketCount *= 2;
    std::vector<std::uint32_t> buckets(bucketCount, 0);   // first name of each bucket, + 1 (0: empty)
    struct Chained {
        std::uint32_t hash = 0;
        std::uint32_t next = 0;   // the next name of its bucket, + 1 (0: none)
    };
    std::vector<Chained> names(nameCount);
    for (std::size_t k = 0; k < nameCount; ++k) {
        std::string_view name = nameAt(k, context);
        if (name.empty()) continue;
        names[k].hash = nameHash(name);
        std::uint32_t& bucket = buckets[names[k].hash & (bucketCount - 1)];
        names[k].next = bucket;
        bucket = static_cast<std::uint32_t>(k + 1);
    }
    enum Match : unsigned char { None, OtherSpelling, ExactSpelling };
    std::vector<Match> matched(nameCount, None);
    // Of each name matched in another spelling only: the spelling that won so
    // far, spellings[winner[k] - 1] (set up at the first such match).
    std::vector<std::uint32_t> winner;
    std::vector<std::string> spellings;

    std::string_view fileName;
    std::uint32_t hash = 0;
    auto named = [&](std::string_view name) {
        hash = nameHash(name);
        for (std::uint32_t at = buckets[hash & (bucketCount - 1)]; at != 0; at = names[at - 1].next)
            if (names[at - 1].hash == hash) return true;
        return false;
    };
    struct stat info;
    FoundFile file;
    while (nextNormalFile(dir, named, fileName, info)) {
        bool statusKept = false;   // `file` holds this file, for every name it matches
        for (std::uint32_t at = buckets[hash & (bucketCount - 1)]; at != 0; at = names[at - 1].next) {
            const std::size_t k = at - 1;
            if (names[k].hash != hash || matched[k] == ExactSpelling) continue;
            std::string_view name = nameAt(k, context);
            if (!sameNameIgnoringCase(fileName, name)) continue;
            // The exact spelling wins; among the others, the first in order.
            if (fileName == name) {
                matched[k] = ExactSpelling;
            } else if (matched[k] == None) {
                if (winner.empty()) winner.assign(nameCount, 0);
                spellings.emplace_back(fileName);
                winner[k] = static_cast<std::uint32_t>(spellings.size());
                matched[k] = OtherSpelling;
            } else if (comesBefore(fileName, spellings[winner[k] - 1])) {
                spellings[winner[k] - 1] = fileName;
            } else {
                continue;
            }
            if (!statusKept) {
                fillFound(fileName, info, file);
                statusKept = true;
            }
            found(k, file, context);
        }
    }
    ::closedir(dir);
    return true;
}
