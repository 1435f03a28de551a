// Finding entries in the list of an area that is not loaded.
#include "areas/listfind.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/find.h"
#include "os/files.h"

namespace {

// Whether the bytes of the list file hold the text anywhere: the file is
// read a block at a time and each block looked through while it is fresh in
// the cache, the end of one block kept in front of the next, so that a text
// across two blocks is seen. false, with errno, when it cannot be read.
bool listBytesHold(const std::string& listPath, const FindText& text, bool& holds) {
    constexpr std::size_t Block = 65536;
    static std::vector<char> buffer;
    holds = false;
    if (text.folded.empty()) return true;
    const std::size_t keep = text.folded.size() - 1;
    if (buffer.size() < Block + keep) buffer.resize(Block + keep);
    const int fd = openFileToRead(listPath);
    if (fd < 0) return false;
    std::size_t kept = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data() + kept, Block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return got == 0;
        }
        const std::size_t have = kept + static_cast<std::size_t>(got);
        if (findFolded(text, std::string_view(buffer.data(), have)) != std::string_view::npos) {
            holds = true;
            ::close(fd);
            return true;
        }
        kept = std::min(keep, have);
        std::memmove(buffer.data(), buffer.data() + have - kept, kept);
    }
}

struct Search {
    const FindText* text;
    ListFind* found;
    int slot = 0;
};

void takeMatch(Search& search, std::string_view name, std::string_view firstLine) {
    search.found->matches.push_back({search.slot, std::string(name), std::string(firstLine)});
}

std::string_view firstLineOf(const std::string& description) {
    return std::string_view(description).substr(0, description.find(static_cast<char>(LineSeparator)));
}

}  // namespace

void findInAreaList(const AreaRecord& area, const FindText& text, ListFind& found) {
    found.matches.clear();
    found.damage = ListDamage::None;
    found.openError = 0;
    Search search{&text, &found};
    if (text.namePattern) {
        // The names stand at the starts of the lines: the heads of the
        // entries are enough.
        scanAreaListHeads(
            area,
            [](std::string_view name, std::string_view firstLine, void* context) {
                Search& search = *static_cast<Search*>(context);
                if (!name.empty() && nameMatchesPattern(search.text->folded, name)) takeMatch(search, name, firstLine);
                ++search.slot;
            },
            &search);
    } else {
        bool holds = false;
        if (!listBytesHold(listFilePath(area.downloadPath, area.fileListPath), text, holds)) {
            // Only a list that does not exist is an empty one.
            if (errno != ENOENT) {
                found.damage = ListDamage::CannotOpen;
                found.openError = errno;
            }
            return;
        }
        if (!holds) return;
        streamAreaList(
            area,
            [](FileRecord& entry, void* context) {
                Search& search = *static_cast<Search*>(context);
                if (!entry.name.empty() && entryMatches(*search.text, entry))
                    takeMatch(search, entry.name, firstLineOf(entry.description));
                ++search.slot;
            },
            &search, EntryFacts::ListTextOnly);
    }
    found.damage = fileTable.damage;
    found.openError = fileTable.openError;
}
