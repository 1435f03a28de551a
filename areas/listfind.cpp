// Finding entries in the list of an area that is not loaded.
#include "areas/listfind.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/find.h"
#include "os/files.h"

namespace {

// The bytes of a list file, in a buffer that keeps its memory from list to
// list; false when it cannot be read (errno says why).
bool readListBytes(const std::string& listPath, std::vector<char>& buffer, std::string_view& bytes) {
    const int fd = openFileToRead(listPath);
    if (fd < 0) return false;
    std::size_t have = 0;
    for (;;) {
        if (buffer.size() - have < 65536) buffer.resize(buffer.size() + (buffer.size() < 65536 ? 65536 : buffer.size()));
        const ssize_t got = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            if (got < 0) return false;
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    bytes = std::string_view(buffer.data(), have);
    return true;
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
        static std::vector<char> buffer;
        std::string_view bytes;
        const std::string listPath = listFilePath(area.downloadPath, area.fileListPath);
        if (!readListBytes(listPath, buffer, bytes)) {
            // Only a list that does not exist is an empty one.
            if (errno != ENOENT) {
                found.damage = ListDamage::CannotOpen;
                found.openError = errno;
            }
            return;
        }
        if (findFolded(text, bytes) == std::string_view::npos) return;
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
