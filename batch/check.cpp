// Check: what the file areas hold that a sysop should look at.
#include "batch/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "areas/areafiles.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/newfiles.h"
#include "batch/filelists.h"
#include "batch/output.h"
#include "batch/run.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"
#include "os/safewrite.h"

namespace {

constexpr int CountColumn = 68;
constexpr std::string_view FindingIndent = "        ";

// One finding of an area: what was found, then what it concerns (a name, a
// path or a cause), which may be the BBS's data and ends the line.
struct FindingLine {
    std::string what;
    std::string subject;
};

// What the check of one area works with.
struct AreaCheck {
    CheckFindings& check;
    uint32_t index;                   // into check.areas
    DirectoryListing listing;
    bool listed = false;              // the download directory was listed
    bool looksForFiles = false;       // an entry whose file is not in the listing is a finding
    ListedNames listedNames;          // the list's names, upper-cased
    std::vector<FindingLine> lines;
};

// Adds a name, ended by a zero byte, to the names kept over all areas
// (upper-cased for the names of lists); false when no offset can reach it.
bool keepName(CheckFindings& check, std::string_view name, bool upperCased, uint32_t& at) {
    if (check.names.size() + name.size() + 1 > UINT32_MAX) return false;
    at = static_cast<uint32_t>(check.names.size());
    check.names.append(name);
    if (upperCased)
        for (size_t k = at; k < check.names.size(); ++k) check.names[k] = upperAscii(check.names[k]);
    check.names.push_back('\0');
    return true;
}

const char* keptName(const CheckFindings& check, uint32_t at) { return check.names.c_str() + at; }

// The first eight bytes of a name as a number that orders names as strcmp
// does.
uint64_t namePrefix(const char* name) {
    uint64_t prefix = 0;
    int taken = 0;
    for (; taken < 8 && name[taken] != '\0'; ++taken)
        prefix = prefix << 8 | static_cast<unsigned char>(name[taken]);
    return taken == 0 ? 0 : prefix << 8 * (8 - taken);
}

uint32_t rememberArea(CheckFindings& check, const AreaRecord& area) {
    CheckedArea& kept = check.areas.emplace_back();
    kept.number = area.areaNumber;
    kept.downloadPath = area.downloadPath;
    kept.directoryFound = area.downloadPath[0] != '\0' && identifyFile(area.downloadPath, kept.directory);
    return static_cast<uint32_t>(check.areas.size() - 1);
}

// Lists the area's download directory once. A directory that is missing or
// cannot be read is a finding, except on CD-ROM, whose disc may be out.
void listDownloadDirectory(const AreaRecord& area, AreaCheck& at) {
    if (area.downloadPath[0] == '\0') {
        at.lines.push_back({"no download directory is set", ""});
        return;
    }
    errno = 0;
    at.listed = listDirectory(area.downloadPath, at.listing);
    if (at.listed || isCdRomArea(area)) return;
    int error = errno;
    if (error == ENOENT)
        at.lines.push_back({"the download directory does not exist: ", area.downloadPath});
    else
        at.lines.push_back(
            {"the download directory cannot be read (" + std::string(std::strerror(error)) + "): ", area.downloadPath});
}

// One entry of the area's list, as the list is read: its name is kept for
// the findings over all areas and for the files the list lacks, and its
// file is looked for. A comment names nothing.
void checkEntry(std::string_view name, std::string_view, void* context) {
    if (name.empty()) return;
    AreaCheck& at = *static_cast<AreaCheck*>(context);
    uint32_t nameAt = 0;
    if (keepName(at.check, name, true, nameAt)) {
        at.check.entries.push_back({namePrefix(keptName(at.check, nameAt)), nameAt, at.index});
        at.listedNames.emplace_back(keptName(at.check, nameAt), name.size());
    } else {
        at.listedNames.push_back(upperCasedName(name));
    }
    if (!nameStaysInArea(name))
        at.lines.push_back({"listed, its name leads out of the download directory: ", std::string(name)});
    else if (at.looksForFiles && !at.listing.find(name))
        at.lines.push_back({"listed, not in the download directory: ", std::string(name)});
}

std::string unlistedWhat(NameFit fit) {
    switch (fit) {
    case NameFit::NotInTheList: return "not listed, its name cannot stand in FILES.BBS: ";
    case NameFit::OutOfTheArea: return "not listed, its name would lead out of the download directory: ";
    case NameFit::Fits: break;
    }
    return "in the download directory, not listed: ";
}

// The files of the directory for the comparison of contents: every file
// with bytes in it, but the lists and the program's temporary files.
void keepFilesOfDirectory(AreaCheck& at) {
    for (const FoundFile& file : at.listing.files) {
        if (file.size <= 0 || isListFileName(file.name) || isTemporaryFileName(file.name)) continue;
        uint32_t nameAt = 0;
        if (keepName(at.check, file.name, false, nameAt)) at.check.files.push_back({nameAt, at.index, file.size});
    }
}

void printAreaFinding(BatchRun& run, int areaNumber, const FindingLine& line) {
    printRunText(run, std::string(FindingIndent) + "Area " + std::to_string(areaNumber) + ": " + line.what);
    printRunData(run, line.subject, false);
    printRunText(run, "\n");
}

// ---------------------------------------------------------------------------
// Over all areas.

// A name that the lists of more than one download directory give, and the
// areas whose lists give it.
struct NameInAreas {
    uint32_t nameAt;
    std::vector<uint32_t> areas;
};

// Files of one size whose bytes are the same (CheckFindings::files indices).
struct SameContent {
    int64_t size;
    std::vector<uint32_t> files;
};

// For each area, the first area whose download directory is the same
// directory: areas that share a directory list the same files, and a name
// they both give names one file.
std::vector<uint32_t> placesOfAreas(const CheckFindings& check) {
    std::vector<uint32_t> order(check.areas.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    auto key = [&](uint32_t k) {
        const CheckedArea& area = check.areas[k];
        return std::make_tuple(!area.directoryFound, area.directory.device, area.directory.inode, k);
    };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    std::vector<uint32_t> places(check.areas.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const CheckedArea& area = check.areas[order[k]];
        bool shared = k > 0 && area.directoryFound && check.areas[order[k - 1]].directoryFound &&
                      check.areas[order[k - 1]].directory == area.directory;
        places[order[k]] = shared ? places[order[k - 1]] : order[k];
    }
    return places;
}

std::vector<NameInAreas> namesInSeveralAreas(CheckFindings& check) {
    std::vector<CheckedEntry>& entries = check.entries;
    const char* names = check.names.c_str();
    std::sort(entries.begin(), entries.end(), [names](const CheckedEntry& a, const CheckedEntry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        int order = std::strcmp(names + a.nameAt, names + b.nameAt);
        return order != 0 ? order < 0 : a.area < b.area;
    });
    const std::vector<uint32_t> places = placesOfAreas(check);
    std::vector<NameInAreas> found;
    std::vector<uint32_t> areas, placesSeen;
    for (size_t first = 0, end; first < entries.size(); first = end) {
        const char* name = names + entries[first].nameAt;
        areas.clear();
        placesSeen.clear();
        for (end = first; end < entries.size() && entries[end].prefix == entries[first].prefix &&
                          std::strcmp(names + entries[end].nameAt, name) == 0;
             ++end) {
            uint32_t area = entries[end].area;
            if (!areas.empty() && areas.back() == area) continue;   // listed twice in one list
            areas.push_back(area);
            if (std::find(placesSeen.begin(), placesSeen.end(), places[area]) == placesSeen.end())
                placesSeen.push_back(places[area]);
        }
        if (placesSeen.size() > 1) found.push_back({entries[first].nameAt, areas});
    }
    return found;
}

struct IdentityHash {
    size_t operator()(const FileIdentity& identity) const {
        return std::hash<uint64_t>()(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
    }
};

// Reads the open file to its end, at most one byte past the size it is
// expected to have; its checksum (CRC-32 in the high half, Adler-32 in the
// low half, both over the same bytes) and the bytes read. false when it
// could not be read.
bool checksumOfOpenFile(int fd, int64_t expected, std::vector<unsigned char>& buffer, uint64_t& checksum,
                        int64_t& length) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    uLong adler = ::adler32(0L, Z_NULL, 0);
    length = 0;
    while (length <= expected) {
        size_t wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), expected + 1 - length));
        ssize_t n = ::read(fd, buffer.data(), wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        crc = ::crc32(crc, buffer.data(), static_cast<uInt>(n));
        adler = ::adler32(adler, buffer.data(), static_cast<uInt>(n));
        length += n;
    }
    checksum = static_cast<uint64_t>(crc & 0xFFFFFFFFu) << 32 | (adler & 0xFFFFFFFFu);
    return true;
}

// A file of a size that others share: its checksum, once read.
struct Summed {
    uint64_t checksum;
    uint32_t file;
};

// Reads the files of one size (files[first] to files[end - 1]), each once:
// a file reached a second time (a directory that two areas share, a second
// link) is the same file and not read again. Those of the same checksum
// have the same content.
void compareFilesOfOneSize(const CheckFindings& check, size_t first, size_t end, std::vector<unsigned char>& buffer,
                           std::vector<SameContent>& found) {
    std::unordered_set<FileIdentity, IdentityHash> reached;
    std::vector<Summed> summed;
    const int64_t size = check.files[first].size;
    for (size_t k = first; k < end; ++k) {
        const CheckedFile& file = check.files[k];
        int fd = openFileToRead(check.areas[file.area].downloadPath + keptName(check, file.nameAt));
        if (fd < 0) continue;
        struct stat info;
        bool fresh = ::fstat(fd, &info) == 0 &&
                     reached.insert({static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)}).second;
        uint64_t checksum = 0;
        int64_t length = 0;
        if (fresh) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            // A file that changed since its directory was listed is left out.
            if (checksumOfOpenFile(fd, size, buffer, checksum, length) && length == size)
                summed.push_back({checksum, static_cast<uint32_t>(k)});
        }
        ::close(fd);
    }
    std::sort(summed.begin(), summed.end(), [](const Summed& a, const Summed& b) {
        return a.checksum != b.checksum ? a.checksum < b.checksum : a.file < b.file;
    });
    for (size_t at = 0, next; at < summed.size(); at = next) {
        for (next = at + 1; next < summed.size() && summed[next].checksum == summed[at].checksum;) ++next;
        if (next - at < 2) continue;
        SameContent same{size, {}};
        for (size_t k = at; k < next; ++k) same.files.push_back(summed[k].file);
        found.push_back(std::move(same));
    }
}

// Files of the same size and checksum. Only files whose size another file
// shares are read at all.
std::vector<SameContent> filesOfSameContent(CheckFindings& check) {
    std::vector<CheckedFile>& files = check.files;
    std::sort(files.begin(), files.end(), [](const CheckedFile& a, const CheckedFile& b) {
        if (a.size != b.size) return a.size < b.size;
        return a.area != b.area ? a.area < b.area : a.nameAt < b.nameAt;
    });
    std::vector<SameContent> found;
    std::vector<unsigned char> buffer;
    NamesWalk walk;
    for (size_t first = 0, end; first < files.size(); first = end) {
        for (end = first + 1; end < files.size() && files[end].size == files[first].size;) ++end;
        if (end - first < 2) continue;
        if (buffer.empty()) buffer.resize(size_t{1} << 18);
        compareFilesOfOneSize(check, first, end, buffer, found);
    }
    return found;
}

void printNameInAreas(BatchRun& run, const NameInAreas& found) {
    const CheckFindings& check = run.check;
    std::string text = std::string(FindingIndent) + "Listed in ";
    for (size_t k = 0; k < found.areas.size(); ++k) {
        if (k > 0) text += k + 1 == found.areas.size() ? " and " : ", ";
        text += "area " + std::to_string(check.areas[found.areas[k]].number);
    }
    printRunText(run, text + ": ");
    printRunData(run, keptName(check, found.nameAt), false);
    printRunText(run, "\n");
}

void printSameContent(BatchRun& run, const SameContent& found) {
    const CheckFindings& check = run.check;
    printRunText(run, std::string(FindingIndent) + "Same content (" + formatThousands(static_cast<uint64_t>(found.size)) +
                          (found.size == 1 ? " byte): " : " bytes): "));
    for (size_t k = 0; k < found.files.size(); ++k) {
        const CheckedFile& file = check.files[found.files[k]];
        printRunText(run, (k > 0 ? ", area " : "area ") + std::to_string(check.areas[file.area].number) + " ");
        printRunData(run, keptName(check, file.nameAt), false);
    }
    printRunText(run, "\n");
}

// A line that starts a block of findings, with their count from the count
// column on, as the walk starts an area's line.
std::string countedHeading(std::string heading, int64_t findings) {
    heading.resize(std::max<size_t>(heading.size() + 1, CountColumn - 1), ' ');
    return heading + findingsCountText(findings) + "\n";
}

std::string totalText(int64_t findings) {
    if (findings == 0) return "No findings.\n";
    return std::to_string(findings) + (findings == 1 ? " finding" : " findings") + " in all.\n";
}

// Why the report may not take the place of the file at dosPath: a file that
// the BBS needs and Check reads (an area's list, SYSFILE.DAT); "" when it
// may.
std::string fileToKeep(std::string_view dosPath) {
    if (isListFileName(namePart(dosPath))) return "it is named as a file list";
    FileIdentity target, other;
    if (!identifyFile(dosPath, target)) return "";
    if (identifyFile(sysfilePath(), other) && other == target) return "it is SYSFILE.DAT";
    AreaFile areas;
    if (!openAreaFile(areas)) return "";
    AreaRecord area{};
    std::string reason;
    while (reason.empty() && readNextAreaRecord(areas, area)) {
        if (identifyFile(listFilePath(area.downloadPath, area.fileListPath), other) && other == target)
            reason = "it is the file list of area " + std::to_string(area.areaNumber);
    }
    closeAreaFile(areas);
    return reason;
}

// The report file of "Check OutFile:NAME": written beside its place and
// renamed into it, so that it is there whole or not at all. false, after
// telling why on the console, when it could not be written.
bool writeReportFile(BatchRun& run) {
    const char* path = run.options.bulletinBase;
    if (path[0] == '\0') return true;
    std::string kept = fileToKeep(path);
    if (!kept.empty()) {
        run.outputFailed = true;
        printStdout("\aUnable to write the file ");
        printDataText(path);
        printStdout(" (" + kept + ").\n");
        return false;
    }
    if (directoryExists(path)) {
        reportOutputFailure(run, path, EISDIR, false);
        return false;
    }
    errno = 0;
    if (replaceFileBytes(path, "", run.report)) return true;
    reportOutputFailure(run, path, errno, false);
    return false;
}

// What was gathered is let go once the findings over all areas are told.
void releaseGathered(CheckFindings& check) {
    std::vector<CheckedArea>().swap(check.areas);
    std::string().swap(check.names);
    std::vector<CheckedFile>().swap(check.files);
    std::vector<CheckedEntry>().swap(check.entries);
}

}  // namespace

std::string findingsCountText(int64_t findings) {
    if (findings <= 0) return "no findings";
    if (findings == 1) return "1 finding";
    if (findings < 1000) return std::to_string(findings) + " findings";
    if (findings < 1000000) return std::to_string(findings) + " found";
    return "over 999999";
}

void startCheck(BatchRun& run) {
    releaseGathered(run.check);
    run.check.findings = 0;
    run.report.clear();
    run.keepsReport = run.options.bulletinBase[0] != '\0';
}

void checkArea(BatchRun& run, const AreaRecord& area) {
    // Names looked for in other spellings (a list's backup that is not
    // there) are looked up in one listing of their directory.
    NamesWalk names;
    AreaCheck at{run.check, rememberArea(run.check, area), {}, false, false, {}, {}};
    listDownloadDirectory(area, at);
    at.looksForFiles = at.listed && !isCdRomArea(area);
    const size_t directoryLines = at.lines.size();
    scanAreaListHeads(area, checkEntry, &at);
    const bool readWhole = fileTable.damage == ListDamage::None;
    // A list in a download directory that cannot be read cannot be opened
    // either: the directory's finding tells why (on CD-ROM, the disc is out).
    const bool openedWithDirectory =
        at.listed || area.fileListPath[0] != '\0' || fileTable.damage != ListDamage::CannotOpen;
    if (!readWhole && openedWithDirectory)
        at.lines.insert(at.lines.begin() + static_cast<long>(directoryLines),
                        {"its list was not read whole: ", listDamageText(fileTable.damage, fileTable.openError)});
    // A list that was not read whole may name more than was read: the
    // files it seems to lack are not told.
    if (at.listed && readWhole) {
        sortListedNames(at.listedNames);
        for (const UnlistedFile& unlisted : unlistedFiles(area, at.listing, at.listedNames))
            at.lines.push_back({unlistedWhat(unlisted.fit), unlisted.file->name});
    }
    if (at.listed) keepFilesOfDirectory(at);

    const int64_t found = static_cast<int64_t>(at.lines.size());
    run.check.findings += found;
    printRunText(run, findingsCountText(found) + "\n");
    for (const FindingLine& line : at.lines) printAreaFinding(run, area.areaNumber, line);
}

int finishCheck(BatchRun& run) {
    CheckFindings& check = run.check;
    const std::vector<NameInAreas> names = namesInSeveralAreas(check);
    const std::vector<SameContent> contents = filesOfSameContent(check);
    const int64_t overAll = static_cast<int64_t>(names.size() + contents.size());
    check.findings += overAll;
    printRunText(run, "\n" + countedHeading("Over all areas", overAll));
    for (const NameInAreas& found : names) printNameInAreas(run, found);
    for (const SameContent& found : contents) printSameContent(run, found);
    printRunText(run, "\n" + totalText(check.findings));
    releaseGathered(check);
    if (!writeReportFile(run)) return CheckFailedExit;
    return check.findings > 0 ? 1 : 0;
}
