#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>

#include "os/paths.h"

namespace {

bool isHidden(std::string_view name) { return !name.empty() && name[0] == '.'; }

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

std::string parentDirectory(const std::string& path) {
    std::size_t k = path.find_last_of('/');
    if (k == std::string::npos) return ".";
    return k == 0 ? "/" : path.substr(0, k);
}

bool syncDirectoryOf(const std::string& path) {
    int fd = ::open(parentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool findNormalFile(std::string_view dosPath, FoundFile& found) {
    std::string path = hostPath(dosPath);
    std::string_view name = namePart(path);
    if (name.empty() || isHidden(name)) return false;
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
    // Only normal files are listed: regular files and links to them. Each is
    // statted as soon as its name is read.
    while (dirent* found = ::readdir(dir)) {
        std::string_view name = found->d_name;
        if (isHidden(name)) continue;
        if (found->d_type != DT_REG && found->d_type != DT_LNK && found->d_type != DT_UNKNOWN) continue;
        if (::fstatat(::dirfd(dir), found->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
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

FILE* openFile(std::string_view dosPath, const char* mode) {
    std::string path = hostPath(dosPath);
    struct stat info;
    // Only files: a directory or a device is never opened as one.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

TextReader::TextReader(std::string_view dosPath, std::size_t lineBound) : lineBound_(lineBound) {
    file_ = openFile(dosPath, "rb");
    if (!file_) openError_ = errno;
}

TextReader::~TextReader() {
    if (file_) std::fclose(file_);
}

bool TextReader::fillBuffer() {
    length_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    position_ = 0;
    if (length_ == 0 && std::ferror(file_)) readFailed_ = true;
    const void* mark = std::memchr(buffer_, 0x1A, length_);
    endMark_ = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_) : length_;
    findZeroByte(0);
    return length_ > 0;
}

// Zero bytes are rare: the buffer is searched for the next one only when a
// line has passed the one found before.
void TextReader::findZeroByte(std::size_t from) {
    const void* zero = std::memchr(buffer_ + from, '\0', length_ - from);
    zeroByte_ = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer_) : length_;
}

// The first byte from `from` on that ends a line or the file: LF, CR, or the
// Ctrl-Z found when the buffer was filled; the end of the buffer when none.
const char* TextReader::findLineBreak(const char* from) const {
    const char* end = buffer_ + endMark_;
#if defined(__SSE2__)
    // Sixteen bytes at a time, looking for both line-end bytes in one pass.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - from >= 16; from += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (found != 0) return from + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    for (; from < end; ++from)
        if (*from == '\n' || *from == '\r') return from;
    return end;
}

// Reads on over the CRs after the one that ended a line. CRs followed by an LF
// are one line end together with it; CRs followed by anything else each end a
// line, so true is returned while empty lines are still owed.
bool TextReader::takeLineEndRun() {
    for (;;) {
        if (position_ == length_ && !fillBuffer()) break;
        char ch = buffer_[position_];
        if (ch == '\r') {
            ++carriageReturns_;
            ++position_;
        } else if (ch == '\n') {
            ++position_;
            carriageReturns_ = 0;
            return false;
        } else {
            break;
        }
    }
    return --carriageReturns_ > 0;
}

// After the Ctrl-Z that ends the file: more Ctrl-Z bytes are padding, anything
// else is text that was cut off.
void TextReader::lookPastEndMark() {
    do {
        for (; position_ < length_; ++position_) {
            if (buffer_[position_] != 0x1A) {
                dataAfterEndMark_ = true;
                return;
            }
        }
    } while (fillBuffer());
}

bool TextReader::readLine(std::string_view& line, bool* hadLineEnd) {
    // The usual line lies whole in the buffer, holds no zero byte and ends in
    // LF or CR LF: it is taken at once.
    if (!ended_ && carriageReturns_ == 0 && position_ < endMark_) {
        const char* start = buffer_ + position_;
        const char* stop = findLineBreak(start);
        std::size_t at = static_cast<std::size_t>(stop - buffer_);
        std::size_t take = at - position_;
        bool endsHere = at < endMark_ && (*stop == '\n' || (at + 1 < length_ && stop[1] == '\n'));
        if (endsHere && take <= lineBound_ && zeroByte_ > at) {
            line = std::string_view(start, take);
            lineHoldsZero_ = false;
            position_ = at + (*stop == '\n' ? 1 : 2);
            if (hadLineEnd) *hadLineEnd = true;
            return true;
        }
    }
    line = {};
    lineHoldsZero_ = false;
    if (hadLineEnd) *hadLineEnd = false;
    if (!file_ || ended_) return false;
    if (carriageReturns_ > 0 && takeLineEndRun()) {
        if (hadLineEnd) *hadLineEnd = true;
        return true;   // an empty line between two CRs
    }
    // A line that lies whole in the buffer is handed out where it lies; one
    // that runs on into the next buffer is gathered in `pending_`.
    pending_.clear();
    bool gathered = false, cut = false;
    for (;;) {
        if (position_ == length_ && !fillBuffer()) {
            ended_ = true;
            line = pending_;
            return gathered || cut;
        }
        const char* start = buffer_ + position_;
        const char* end = buffer_ + length_;
        const char* stop = findLineBreak(start);
        std::size_t take = static_cast<std::size_t>(stop - start);
        std::size_t room = lineBound_ - pending_.size();
        if (take > room) {
            cut = lineCut_ = true;
            take = room;
        }
        position_ = static_cast<std::size_t>(stop - buffer_);
        if (zeroByte_ < position_) {
            lineHoldsZero_ = lineHoldsZero_ || zeroByte_ < static_cast<std::size_t>(start - buffer_) + take;
            findZeroByte(position_);
        }
        if (stop == end || *stop == 0x1A || gathered) {
            pending_.append(start, take);
            gathered = gathered || take > 0;
            line = pending_;
        } else {
            line = std::string_view(start, take);
        }
        if (stop == end) continue;
        ++position_;
        if (*stop == 0x1A) {
            ended_ = true;
            lookPastEndMark();   // reads on: the line is in pending_ by now
            return gathered || cut;
        }
        if (*stop == '\r') {
            if (position_ < length_ && buffer_[position_] == '\n')
                ++position_;   // CR LF, the usual line end, taken at once
            else
                carriageReturns_ = 1;
        }
        if (hadLineEnd) *hadLineEnd = true;
        return true;
    }
}

bool TextReader::readLine(std::string& line, bool* hadLineEnd) {
    std::string_view view;
    bool read = readLine(view, hadLineEnd);
    line.assign(view);
    return read;
}

namespace {

void appendCrLfText(std::string& converted, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t lineEnd; (lineEnd = text.find('\n', start)) != std::string_view::npos; start = lineEnd + 1) {
        converted.append(text.data() + start, lineEnd - start);
        converted += "\r\n";
    }
    converted.append(text.data() + start, text.size() - start);
}

}  // namespace

std::string crLfText(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    appendCrLfText(converted, text);
    return converted;
}

namespace {

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The new file gets the old one's owner and group where the system allows it
// (an ordinary user can at best keep the group).
void keepOwner(int fd, const struct stat& old) {
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither is allowed: the file keeps the saver's owner and group.
    }
}

// A new file that never follows a link planted under its name.
int createExclusive(const std::string& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool copyInto(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = createExclusive(to, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (::fsync(out) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// The path of the temporary file made for `path`, beside it.
std::string temporaryPathFor(const std::string& path) {
    return parentDirectory(path) + "/" + temporaryNameFor(namePart(path));
}

// Keeps the file at `file` under the name `backup`: a second name for it, or
// a copy where names cannot be shared (another file system). It is made
// under a temporary name and renamed over the previous backup, so that a
// crash at any moment leaves the one or the other.
bool keepBackupOf(const std::string& file, const std::string& backup) {
    struct stat info;
    if (::lstat(backup.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
    const std::string temporary = temporaryPathFor(backup);
    ::unlink(temporary.c_str());   // a stale one; a link there is removed, not followed
    if (::link(file.c_str(), temporary.c_str()) != 0 && (errno == EEXIST || !copyInto(file, temporary))) return false;
    bool renamed = ::rename(temporary.c_str(), backup.c_str()) == 0;
    // Renaming a name over another name of the same file leaves both.
    ::unlink(temporary.c_str());
    return renamed;
}

// A path with its directory part resolved through every link, the name itself
// left as it is: the directory entry the path names.
std::string entryPath(const std::string& path) {
    std::string directory = parentDirectory(path);
    char* real = ::realpath(directory.c_str(), nullptr);
    if (!real) return path;
    std::string entry = real;
    std::free(real);
    std::string_view name = namePart(path);
    if (entry.back() != '/') entry += '/';
    return entry + std::string(name);
}

}  // namespace

bool replaceTextFile(std::string_view dosPath, std::string_view backupDosPath, std::string_view text) {
    return replaceFileBytes(dosPath, backupDosPath, crLfText(text));
}

bool replaceFileBytes(std::string_view dosPath, std::string_view backupDosPath, std::string_view bytes) {
    std::string target = hostPath(dosPath);
    struct stat old;
    bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed) {
        if (!S_ISREG(old.st_mode)) return false;
        char* real = ::realpath(target.c_str(), nullptr);   // through links to the file they lead to
        if (!real) return false;
        target = real;
        std::free(real);
    }
    const std::string temporary = temporaryPathFor(target);
    ::unlink(temporary.c_str());   // a stale one; a link there is removed, not followed
    int fd = createExclusive(temporary, existed ? old.st_mode & 07777 : 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    if (existed) {
        keepOwner(fd, old);
        if (::fchmod(fd, old.st_mode & 07777) != 0) ok = false;
    }
    if (::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && existed && !backupDosPath.empty()) ok = keepBackupOf(target, hostPath(backupDosPath));
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        int cause = errno;
        ::unlink(temporary.c_str());
        errno = cause;
        return false;
    }
    syncDirectoryOf(target);
    return true;
}

bool namesSameFile(std::string_view fileDosPath, std::string_view otherDosPath) {
    std::string file = hostPath(fileDosPath);
    std::string other = entryPath(hostPath(otherDosPath));
    if (other == entryPath(file)) return true;
    char* real = ::realpath(file.c_str(), nullptr);
    if (!real) return false;
    bool same = other == real;
    std::free(real);
    return same;
}

std::string readFirstBytes(std::string_view dosPath, std::size_t count) {
    FILE* file = openFile(dosPath, "rb");
    if (!file) return "";
    std::string bytes(count, '\0');
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

namespace {

constexpr std::string_view TemporaryEnd = ".$$$";

// The process id that a temporary name carries, or 0.
long processOfTemporaryName(std::string_view name) {
    if (!isHidden(name) || !isTemporaryFileName(name)) return 0;
    name.remove_suffix(TemporaryEnd.size());
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() || name.size() - dot > 11) return 0;
    long pid = 0;
    for (char ch : name.substr(dot + 1)) {
        if (ch < '0' || ch > '9') return 0;
        pid = pid * 10 + (ch - '0');
    }
    return pid;
}

// A process that cannot be signalled for want of permission is alive.
bool processIsGone(long pid) { return pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

std::string temporaryNameFor(std::string_view name) {
    return "." + std::string(name) + "." + std::to_string(::getpid()) + std::string(TemporaryEnd);
}

bool isTemporaryFileName(std::string_view name) {
    return name.size() > TemporaryEnd.size() && name.substr(name.size() - TemporaryEnd.size()) == TemporaryEnd;
}

void removeStaleTemporaryFiles(std::string_view dosDirectory) {
    DIR* dir = ::opendir(hostPath(dosDirectory).c_str());
    if (!dir) return;
    int fd = ::dirfd(dir);
    while (dirent* found = ::readdir(dir)) {
        if (!processIsGone(processOfTemporaryName(found->d_name))) continue;
        struct stat info;
        // Files and links only; a link is removed, never followed.
        if (::fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            ::unlinkat(fd, found->d_name, 0);
    }
    ::closedir(dir);
}

std::string openFailureText(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "it is a directory";
    case EINVAL: return "it is not a regular file";
    }
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = lowerAscii(text[0]);
    return text;
}

void letOversizedWritesFail() { ::signal(SIGXFSZ, SIG_IGN); }

bool readWholeFile(std::string_view dosPath, std::string& bytes) {
    bytes.clear();
    FILE* file = openFile(dosPath, "rb");
    if (!file) return false;
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool directoryExists(std::string_view dosPath) {
    struct stat info;
    return ::stat(hostPath(dosPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool fileExists(std::string_view dosPath) {
    FoundFile found;
    return findNormalFile(dosPath, found);
}

bool deleteFile(std::string_view dosPath) {
    std::string path = hostPath(dosPath);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

namespace {

// Local time is asked for every file of every listed directory. Within one
// UTC day whose two ends lie the same distance from UTC no clock change
// happens, so every moment of it is turned into local time by adding that
// distance; the C library is asked twice per such day (and for every moment
// of a day that holds a change). Such a day spans two local dates, which
// change at local midnight; both are kept with the day. The days are kept for
// the time zone in use.
struct SteadyDay {
    long long day = LLONG_MIN;   // days since 1970-01-01 UTC
    bool steady = false;
    uint32_t midnight = 0;       // seconds into the UTC day when the local date changes
    uint32_t sinceMidnight = 0;  // seconds since local midnight when the UTC day begins
    uint16_t dateBefore = 0;     // FAT date before local midnight (0: before 1980)
    uint16_t dateAfter = 0;      // FAT date after it
};
SteadyDay steadyDays[1024];
const char* steadyDaysZone[2] = {nullptr, nullptr};   // tzname when the days were kept

constexpr uint16_t FirstFatDate = (1 << 5) | 1;   // 1980-01-01, for every earlier moment

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Whole days since 1970-01-01 of a count of seconds, rounded down.
long long daysOf(long long seconds) {
    long long days = seconds / 86400;
    return days - (seconds - days * 86400 < 0);
}

// The FAT date of a year (since 1900), month (0-11) and day of struct tm;
// 0 before 1980.
uint16_t fatDateOfTm(int year, int month, int day) { return year < 80 ? 0 : packFatDate(1900 + year, month + 1, day); }

// The FAT date of a count of days since 1970-01-01 (the civil calendar).
uint16_t fatDateOfDay(long long days) {
    long long z = days + 719468;
    long long era = floorDiv(z, 146097);
    long long dayOfEra = z - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0) - 1900;
    return fatDateOfTm(static_cast<int>(std::clamp(year, -1LL, 1000LL)), month - 1, day);
}

// Works out the steady day `day`, asking the C library.
[[gnu::noinline]] void learnDay(SteadyDay& known, long long day) {
    std::time_t first = static_cast<std::time_t>(day * 86400), last = first + 86399;
    struct tm atFirst, atLast;
    bool asked = ::localtime_r(&first, &atFirst) && ::localtime_r(&last, &atLast);
    known.day = day;
    known.steady = asked && atFirst.tm_gmtoff == atLast.tm_gmtoff;
    if (!known.steady) return;
    long long localStart = static_cast<long long>(first) + atFirst.tm_gmtoff;
    long long localDay = daysOf(localStart);
    known.sinceMidnight = static_cast<uint32_t>(localStart - localDay * 86400);
    known.midnight = 86400 - known.sinceMidnight;
    known.dateBefore = fatDateOfDay(localDay);
    known.dateAfter = fatDateOfDay(localDay + 1);
}

// The steady day that holds `time`, asked of the C library the first time.
const SteadyDay& steadyDayOf(std::time_t time) {
    if (steadyDaysZone[0] != tzname[0] || steadyDaysZone[1] != tzname[1]) {
        for (SteadyDay& day : steadyDays) day = SteadyDay();
        steadyDaysZone[0] = tzname[0];
        steadyDaysZone[1] = tzname[1];
    }
    long long day = daysOf(static_cast<long long>(time));
    SteadyDay& known = steadyDays[static_cast<unsigned long long>(day) % 1024];
    if (known.day != day) learnDay(known, day);
    return known;
}

}  // namespace

void fatDateTimeOf(std::time_t time, uint16_t& fatDate, uint16_t& fatTime) {
    const SteadyDay& steady = steadyDayOf(time);
    if (steady.steady) {
        uint32_t second = static_cast<uint32_t>(static_cast<long long>(time) - steady.day * 86400);
        uint32_t inDay;
        if (second < steady.midnight) {
            fatDate = steady.dateBefore;
            inDay = second + steady.sinceMidnight;
        } else {
            fatDate = steady.dateAfter;
            inDay = second - steady.midnight;
        }
        fatTime = packFatTime(static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                              static_cast<int>(inDay % 60));
    } else {
        struct tm local;
        bool known = ::localtime_r(&time, &local) != nullptr;
        fatDate = known ? fatDateOfTm(local.tm_year, local.tm_mon, local.tm_mday) : 0;
        fatTime = known ? packFatTime(local.tm_hour, local.tm_min, local.tm_sec) : 0;
    }
    if (fatDate == 0) {
        fatDate = FirstFatDate;
        fatTime = 0;
    }
}

uint16_t fatDateOf(std::time_t time) {
    uint16_t date, clock;
    fatDateTimeOf(time, date, clock);
    return date;
}

std::time_t timeOfFat(uint16_t fatDate, uint16_t fatTime) {
    struct tm local {};
    local.tm_year = fatYear(fatDate) - 1900;
    local.tm_mon = std::max(fatMonth(fatDate) - 1, 0);
    local.tm_mday = std::max(fatDay(fatDate), 1);
    local.tm_hour = fatHour(fatTime);
    local.tm_min = fatMinute(fatTime);
    local.tm_sec = fatSecond(fatTime);
    local.tm_isdst = -1;
    return std::mktime(&local);
}

bool stampFileDateTime(std::string_view dosPath, uint16_t fatDate, uint16_t fatTime) {
    FILE* file = openFile(dosPath, "r+b");
    if (!file) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = timeOfFat(fatDate, fatTime);
    times[1].tv_nsec = 0;
    bool ok = ::futimens(::fileno(file), times) == 0;
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

bool identifyFile(std::string_view dosPath, FileIdentity& identity) {
    struct stat info;
    if (::stat(hostPath(dosPath).c_str(), &info) != 0) return false;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool sameDirectory(std::string_view firstDosDirectory, std::string_view secondDosDirectory) {
    struct stat first, second;
    if (::stat(hostPath(firstDosDirectory).c_str(), &first) != 0 || !S_ISDIR(first.st_mode)) return false;
    if (::stat(hostPath(secondDosDirectory).c_str(), &second) != 0 || !S_ISDIR(second.st_mode)) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// Puts a finished temporary file in place under `target`. Without
// replaceExisting a target that exists (or appears meanwhile) is never
// replaced: the rename refuses it where the file system can, and the name is
// looked at just before where it cannot.
bool moveIntoPlace(const std::string& temporary, const std::string& target, bool replaceExisting) {
    if (replaceExisting) return ::rename(temporary.c_str(), target.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    struct stat info;
    if (::lstat(target.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace

CopyFault copyOpenFile(FILE* source, std::string_view toDosPath, bool replaceExisting,
                       const std::function<void(long long)>& afterBlock) {
    struct stat sourceInfo;
    if (!source || ::fstat(::fileno(source), &sourceInfo) != 0) return CopyFault::SourceUnreadable;
    const std::string target = hostPath(toDosPath);
    struct stat targetInfo;
    if (::lstat(target.c_str(), &targetInfo) == 0) {
        if (!replaceExisting) return CopyFault::TargetExists;
        if (S_ISDIR(targetInfo.st_mode)) return CopyFault::TargetUnwritable;
    }
    // A hidden name, so that a copy cut off by a crash is never listed as a
    // file of the area; a stale one of an earlier copy is removed first.
    const std::string temporary = temporaryPathFor(target);
    ::unlink(temporary.c_str());
    int out = createExclusive(temporary, 0666);
    if (out < 0) return CopyFault::TargetUnwritable;

    CopyFault fault = CopyFault::None;
    long long total = 0;
    char block[CopyBlockSize];
    for (;;) {
        std::size_t n = std::fread(block, 1, sizeof block, source);
        if (n > 0) {
            if (!writeAll(out, std::string_view(block, n))) {
                fault = CopyFault::TargetUnwritable;
                break;
            }
            total += static_cast<long long>(n);
            if (afterBlock) afterBlock(total);
        }
        if (n < sizeof block) {
            if (std::ferror(source)) fault = CopyFault::SourceUnreadable;
            break;
        }
    }
    if (fault == CopyFault::None) {
        struct timespec times[2] = {{0, UTIME_OMIT}, sourceInfo.st_mtim};
        if (::fsync(out) != 0 || ::futimens(out, times) != 0) fault = CopyFault::TargetUnwritable;
    }
    if (::close(out) != 0 && fault == CopyFault::None) fault = CopyFault::TargetUnwritable;
    if (fault == CopyFault::None && !moveIntoPlace(temporary, target, replaceExisting))
        fault = errno == EEXIST ? CopyFault::TargetExists : CopyFault::TargetUnwritable;
    if (fault != CopyFault::None) {
        ::unlink(temporary.c_str());
        return fault;
    }
    syncDirectoryOf(target);
    return CopyFault::None;
}

namespace {

// The length of a file's text without the Ctrl-Z bytes that end it.
bool textLength(int fd, off_t size, off_t& length) {
    length = size;
    char tail[512];
    while (length > 0) {
        off_t from = length > static_cast<off_t>(sizeof tail) ? length - static_cast<off_t>(sizeof tail) : 0;
        std::size_t want = static_cast<std::size_t>(length - from);
        if (::pread(fd, tail, want, from) != static_cast<ssize_t>(want)) return false;
        std::size_t k = want;
        while (k > 0 && tail[k - 1] == 0x1A) --k;
        length = from + static_cast<off_t>(k);
        if (k > 0) break;
    }
    return true;
}

bool writeAllAt(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

}  // namespace

bool appendTextFile(std::string_view dosPath, std::string_view text) {
    const std::string path = hostPath(dosPath);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    off_t length = 0;
    bool ok = ::fstat(fd, &info) == 0 && textLength(fd, info.st_size, length);
    std::string bytes;
    if (ok && length > 0) {
        char lastByte = 0;
        ok = ::pread(fd, &lastByte, 1, length - 1) == 1;
        if (lastByte != '\n' && lastByte != '\r') bytes = "\r\n";
    }
    if (ok) {
        bytes += crLfText(text);
        ok = writeAllAt(fd, bytes, length) && ::ftruncate(fd, length + static_cast<off_t>(bytes.size())) == 0 &&
             ::fsync(fd) == 0;
        if (!ok && ::ftruncate(fd, length) != 0) {
            // The part that arrived cannot be taken back either.
        }
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}
