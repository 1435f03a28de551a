// The FILES.BBS writer. A save never loses the list: the new list is written
// beside it and flushed to disk, the old list is kept as the backup, and the
// new file then replaces the list in one rename.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/listmerge.h"
#include "os/safewrite.h"

namespace {

// The place of the first separator in a description, or npos: sixteen
// bytes at a time, the last sixteen (when there are that many) taken over
// the ones before them rather than a byte at a time.
std::size_t separatorIn(std::string_view text) {
    std::size_t at = 0;
#if defined(__SSE2__)
    if (text.size() >= 16) {
        const __m128i separator = _mm_set1_epi8(static_cast<char>(LineSeparator));
        auto foundIn = [&](std::size_t from) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separator)));
        };
        for (; at + 16 <= text.size(); at += 16)
            if (unsigned found = foundIn(at)) return at + static_cast<std::size_t>(__builtin_ctz(found));
        if (at == text.size()) return std::string_view::npos;
        std::size_t last = text.size() - 16;
        unsigned found = foundIn(last) >> (at - last);
        return found ? at + static_cast<std::size_t>(__builtin_ctz(found)) : std::string_view::npos;
    }
#endif
    for (; at < text.size(); ++at)
        if (text[at] == static_cast<char>(LineSeparator)) return at;
    return std::string_view::npos;
}

// Copies n bytes as a few loads and stores of fixed sizes (the short pieces
// of a list's lines would spend more on a call than on the copy).
void copyBytes(char* to, const char* from, std::size_t n) {
    auto copyFixed = [](char* out, const char* in, auto size) { std::memcpy(out, in, decltype(size)::value); };
    using Sixteen = std::integral_constant<std::size_t, 16>;
    using Eight = std::integral_constant<std::size_t, 8>;
    using Four = std::integral_constant<std::size_t, 4>;
    using Two = std::integral_constant<std::size_t, 2>;
    if (n >= 16) {
        // Whole sixteens, then the last sixteen over the ones before them.
        for (std::size_t at = 0; at + 16 < n; at += 16) copyFixed(to + at, from + at, Sixteen{});
        copyFixed(to + n - 16, from + n - 16, Sixteen{});
    } else if (n >= 8) {
        copyFixed(to, from, Eight{});
        copyFixed(to + n - 8, from + n - 8, Eight{});
    } else if (n >= 4) {
        copyFixed(to, from, Four{});
        copyFixed(to + n - 4, from + n - 4, Four{});
    } else if (n >= 2) {
        copyFixed(to, from, Two{});
        copyFixed(to + n - 2, from + n - 2, Two{});
    } else if (n == 1) {
        *to = *from;
    }
}

// Lays out the lines of one entry, handing each piece of text to `put` in
// order. The one place of the layout that appendEntryLines describes.
template <typename Put>
void layOutEntry(const FileRecord& record, std::string_view lineEnd, Put put) {
    const bool comment = isCommentLine(record);
    std::string_view description = record.description;
    // Separators at the end give no lines: an empty further line at the end
    // of a description would read back as one more separator, so each save
    // would change the list again.
    while (!description.empty() && description.back() == static_cast<char>(LineSeparator))
        description.remove_suffix(1);
    if (comment) {
        put(" ");
    } else {
        static constexpr char blanks[NameFieldWidth + 1] = "             ";
        put(record.name);
        put(std::string_view(blanks, nameFiller(record.name.size())));
    }
    size_t separator = separatorIn(description);
    put(description.substr(0, separator));
    put(lineEnd);
    while (separator != std::string_view::npos) {
        description.remove_prefix(separator + 1);
        // A comment's further line is written as a comment line, unless it
        // begins with ">": that line would read back as a continuation
        // without its ">", so it is written as one and keeps it.
        put(comment && description.front() != '>' ? " " : " >");
        separator = separatorIn(description);
        put(description.substr(0, separator));
        put(lineEnd);
    }
}

// The most bytes the lines of an entry can take: its name in its field,
// every byte of its description, and for each separator instead of its byte
// a line end and " >".
std::size_t mostEntryBytes(const FileRecord& record) {
    return std::max(record.name.size() + 1, NameFieldWidth) + 4 * record.description.size() + 2;
}

// The bytes of the whole table as a save writes them, in a buffer of their
// own.
struct ListBytes {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::string_view view() const { return {bytes.get(), size}; }
};

// The room is worked out from the lengths of the entries alone (with some to
// spare for the further lines of descriptions, and the room of the largest
// entry beyond that), so that the bytes are put in place in one pass over
// the descriptions and are copied only when a list full of short further
// lines outgrows it. Only the room the text takes is ever touched.
ListBytes listBytes() {
    std::size_t room = 0, largest = 0;
    for (const FileRecord& record : fileTable.entries) {
        room += NameFieldWidth + record.name.size() + record.description.size() + record.description.size() / 8 + 2;
        largest = std::max(largest, mostEntryBytes(record));
    }
    room += largest;
    ListBytes list{std::make_unique_for_overwrite<char[]>(room), 0};
    forEachEntryFetchingAhead(fileTable.entries, [&](const FileRecord& record) {
        if (room - list.size < mostEntryBytes(record)) {
            room *= 2;   // at least the largest entry's room beyond what is written
            std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(room);
            std::memcpy(larger.get(), list.bytes.get(), list.size);
            list.bytes = std::move(larger);
        }
        char* out = list.bytes.get() + list.size;
        layOutEntry(record, "\r\n", [&out](std::string_view piece) {
            copyBytes(out, piece.data(), piece.size());
            out += piece.size();
        });
        list.size = static_cast<std::size_t>(out - list.bytes.get());
    });
    return list;
}

}  // namespace

void appendEntryLines(std::string& text, const FileRecord& record, std::string_view lineEnd) {
    layOutEntry(record, lineEnd, [&text](std::string_view piece) { text += piece; });
}

std::string fileListText() { return std::string(listBytes().view()); }

bool writeTableBytes(const std::string& listPath, const std::string& backupPath, ReplaceWatch* watch) {
    return replaceFileBytes(listPath, backupPath, listBytes().view(), watch);
}

ListSave saveFileList(const char* downloadPath, const char* fileListPath, int areaNumber) {
    ListSave save;
    if (fileTable.damage != ListDamage::None) {
        save.outcome = SaveOutcome::TableNotWhole;
        return save;
    }
    const std::string listPath = listFilePath(downloadPath, fileListPath);
    const std::string backupPath = backupPathInUse(downloadPath, fileListPath, areaNumber);
    // A list that changes between the merge and the rename is merged again.
    constexpr int MergeRounds = 4;
    for (int round = 1; round <= MergeRounds; ++round) {
        if (!listStillAsRead(listPath)) {
            ListFileRead read;
            DiskMerge merge = mergeListOnDisk(listPath, downloadPath, save.merged, read);
            if (merge == DiskMerge::KeptChanging) {
                save.outcome = SaveOutcome::DiskKeptChanging;
                return save;
            }
            if (merge == DiskMerge::NotWhole) {
                save.outcome = SaveOutcome::DiskNotWhole;
                save.diskDamage = read.damage;
                save.diskOpenError = read.openError;
                return save;
            }
        }
        ReplaceWatch watch;
        watch.unchanged = [&listPath] { return listStillAsRead(listPath); };
        if (writeTableBytes(listPath, backupPath, &watch)) {
            rememberListAsRead(watch.placed, watch.placedSure);
            save.outcome = SaveOutcome::Saved;
            return save;
        }
        if (errno != EAGAIN) {
            save.outcome = SaveOutcome::Failed;
            save.error = errno;
            return save;
        }
    }
    save.outcome = SaveOutcome::DiskKeptChanging;
    return save;
}

bool writeFileList(const char* downloadPath, const char* fileListPath, int areaNumber) {
    return saveFileList(downloadPath, fileListPath, areaNumber).outcome == SaveOutcome::Saved;
}
