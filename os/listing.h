// Searching for normal files: one by its path, or the files of a directory,
// listed once and looked up without regard to case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct FoundFile {
    std::string name;       // as stored on disk
    int64_t size = 0;       // bytes
    uint16_t fatDate = 0;   // day bits 0-4, month 5-8, years since 1980 9-15
    uint16_t fatTime = 0;   // seconds/2 bits 0-4, minutes 5-10, hours 11-15
    bool readOnly = false;
};

// Names beginning with "." count as hidden: no search finds them.
bool isHiddenName(std::string_view name);

// Searches one normal file (a regular file or a link to one, not hidden).
bool findNormalFile(std::string_view dosPath, FoundFile& found);

// The normal files of one directory, listed once and looked up without regard
// to case (the exact spelling wins when several names differ only in case; among
// the others the first in byte order). Hidden files and directories are never
// found. Each name's size and time are read as the name is listed, before
// anything is looked up; a FAT date is worked out when its file is first
// found. EveryFile also fills `files`; LookupOnly leaves it empty, for
// callers that only find().
enum class ListingDetail { EveryFile, LookupOnly };
class DirectoryListing {
public:
    DirectoryListing() = default;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    std::vector<FoundFile> files;   // EveryFile: sorted by upper-cased name, then by name
    const FoundFile* find(std::string_view name) const;
private:
    friend bool listDirectory(std::string_view, DirectoryListing&, ListingDetail);
    struct Entry {
        Entry(std::string_view name, std::uint32_t nameHash) : file{std::string(name)}, hash(nameHash) {}
        mutable FoundFile file;           // the name and size; the date once found
        std::time_t modified = 0;         // the time the FAT date is worked out from
        mutable bool dated = false;       // file.fatDate and fatTime are worked out
        std::uint32_t hash = 0;           // the same for every spelling of the name
        std::uint32_t next = 0;           // the next entry of its bucket, + 1 (0: none)
    };
    const FoundFile& dated(const Entry& entry) const;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> buckets_;   // first entry of each bucket, + 1 (0: empty)
};
bool listDirectory(std::string_view dosDirectory, DirectoryListing& listing,
                   ListingDetail detail = ListingDetail::EveryFile);

// Looks many names up in one reading of a directory without holding a
// listing of it: the names are hashed once, then the directory's names are
// read one by one, and only those that match one of them are statted. Each
// name gets the file that DirectoryListing::find would give it:
// found(index, file, context) is called for a name whenever a file that
// matches it better turns up, so the last call for a name is the one that
// counts. Empty names are not looked up. false when the directory cannot be
// read.
using NameAt = std::string_view (*)(std::size_t index, void* context);
using NameFound = void (*)(std::size_t index, const FoundFile& file, void* context);
bool findNamesInDirectory(std::string_view dosDirectory, std::size_t nameCount, NameAt nameAt, NameFound found,
                          void* context);
