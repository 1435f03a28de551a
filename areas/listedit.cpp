// Changing one entry of a list that is not loaded: the destination list of a
// copy or move. Only the entry changes; every other byte of the list stays.
#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "areas/filelist.h"
#include "os/paths.h"
#include "os/safewrite.h"
#include "os/textreader.h"

namespace {

void addListedName(FileRecord& record, void* names) {
    if (!isCommentLine(record)) static_cast<std::set<std::string>*>(names)->insert(upperCasedName(record.name));
}

constexpr char EndOfFileMark = 0x1A;

// Where the line after the one that ends at `stop` begins: a run of CRs
// before an LF is one line end with it; a CR before anything else ends a
// line of its own, as the reader takes them.
std::size_t nextLineStart(const std::string& bytes, std::size_t stop, std::size_t end) {
    if (stop >= end) return end;
    if (bytes[stop] == '\n') return stop + 1;
    std::size_t run = stop;
    while (run < end && bytes[run] == '\r') ++run;
    return run < end && bytes[run] == '\n' ? run + 1 : stop + 1;
}

}  // namespace

bool readListedNames(std::string_view listDosPath, std::set<std::string>& names, int* openError) {
    names.clear();
    const ListFileRead read = streamListFileAside(std::string(listDosPath), addListedName, &names);
    if (openError) *openError = read.damage == ListDamage::CannotOpen ? read.openError : 0;
    return read.damage == ListDamage::None;
}

bool replaceEntryInListBytes(std::string& bytes, std::string_view name, std::string_view entryText) {
    const std::size_t end = std::min(bytes.find(EndOfFileMark), bytes.size());
    std::size_t entryStart = std::string::npos, entryEnd = 0;
    for (std::size_t start = 0; start < end;) {
        std::size_t stop = std::min(bytes.find_first_of("\r\n", start), end);
        std::string_view line(bytes.data() + start, stop - start);
        line = line.substr(0, line.find('\0'));
        std::size_t next = nextLineStart(bytes, stop, end);
        ListLine kind = kindOfListLine(line);
        if (entryStart != std::string::npos) {
            if (kind != ListLine::Continuation) break;
            entryEnd = next;
        } else if (kind == ListLine::File && sameNameIgnoringCase(nameOfFileLine(line), name)) {
            entryStart = start;
            entryEnd = next;
        }
        start = next;
    }
    if (entryStart == std::string::npos) return false;
    bytes.replace(entryStart, entryEnd - entryStart, crLfText(entryText));
    return true;
}
