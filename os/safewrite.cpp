#include "os/safewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"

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

// While a DirectorySyncsAtEnd lasts: the directories whose new names wait to
// be flushed to the disk.
int deferringDepth = 0;
std::set<std::string> directoriesToSync;

void syncDirectory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Flushes the directory that holds `path`, so that a name just made or
// renamed there stays after a crash; while a walk defers it, at its end.
void syncDirectoryOf(const std::string& path) {
    if (deferringDepth > 0) directoriesToSync.insert(hostParentDirectory(path));
    else syncDirectory(hostParentDirectory(path));
}

}  // namespace

DirectorySyncsAtEnd::DirectorySyncsAtEnd() { ++deferringDepth; }

DirectorySyncsAtEnd::~DirectorySyncsAtEnd() {
    if (--deferringDepth == 0) syncDeferredDirectories();
}

void syncDeferredDirectories() {
    for (const std::string& directory : directoriesToSync) syncDirectory(directory);
    directoriesToSync.clear();
}

namespace {

// false with errno telling why; a write that takes nothing counts as a full
// device.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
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
    return hostParentDirectory(path) + "/" + temporaryNameFor(namePart(path));
}

// Keeps the file at `file` under the name `backup`: a second name for it, or
// a copy where names cannot be shared (another file system). It is made
// under a temporary name and renamed over the previous backup, so that a
// crash at any moment leaves the one or the other.
bool keepBackupOf(const std::string& file, const std::string& backup) {
    struct stat info;
    if (::lstat(backup.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const std::string temporary = temporaryPathFor(backup);
    ::unlink(temporary.c_str());   // a stale one; a link there is removed, not followed
    if (::link(file.c_str(), temporary.c_str()) != 0 && (errno == EEXIST || !copyInto(file, temporary))) return false;
    bool renamed = ::rename(temporary.c_str(), backup.c_str()) == 0;
    // Renaming a name over another name of the same file leaves both.
    ::unlink(temporary.c_str());
    return renamed;
}

}  // namespace

bool replaceTextFile(std::string_view dosPath, std::string_view backupDosPath, std::string_view text) {
    return replaceFileBytes(dosPath, backupDosPath, crLfText(text));
}

bool replaceFileBytes(std::string_view dosPath, std::string_view backupDosPath, std::string_view bytes,
                      ReplaceWatch* watch) {
    std::string target = hostPath(dosPath);
    struct stat old;
    bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed) {
        if (!S_ISREG(old.st_mode)) {
            errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            return false;
        }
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
    if (watch) {
        watch->placedSure = ok && stampBelowCurrentTick(fd);
        watch->placed = stampOfOpenFile(fd);
    }
    if (::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && watch && watch->unchanged && !watch->unchanged()) {
        ::unlink(temporary.c_str());
        errno = EAGAIN;
        return false;
    }
    const std::string backup = existed && !backupDosPath.empty() ? hostPath(backupDosPath) : "";
    if (ok && !backup.empty()) {
        ok = keepBackupOf(target, backup);
        if (ok) noteNameMade(backup);
    }
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        int cause = errno;
        ::unlink(temporary.c_str());
        errno = cause;
        return false;
    }
    noteNameMade(target);
    syncDirectoryOf(target);
    return true;
}

namespace {

constexpr std::string_view TemporaryEnd = ".$$$";

// The process id that a temporary name carries, or 0.
long processOfTemporaryName(std::string_view name) {
    if (!isHiddenName(name) || !isTemporaryFileName(name)) return 0;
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

// Copies the bytes of `in` from offset `from` to its end onto `out`: in the
// kernel while it can (copy_file_range), else through a buffer, in steps of
// CopyBlockSize bytes, with the running count after each step.
CopyFault copyBytes(int in, off_t from, int out, const std::function<void(long long)>& afterBlock) {
    if (from < 0) return CopyFault::SourceUnreadable;   // ftello's errno
    long long total = 0;
    // copy_file_range refuses some pairs of files and file systems, and some
    // files read as empty through it: what it leaves goes through the buffer.
    for (;;) {
        ssize_t n = ::copy_file_range(in, &from, out, nullptr, CopyBlockSize, 0);
        if (n <= 0) break;
        total += n;
        if (afterBlock) afterBlock(total);
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(CopyBlockSize);
    for (;;) {
        ssize_t n = ::pread(in, buffer.get(), CopyBlockSize, from);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return CopyFault::SourceUnreadable;
        if (n == 0) return CopyFault::None;
        if (!writeAll(out, std::string_view(buffer.get(), static_cast<std::size_t>(n)))) return CopyFault::TargetUnwritable;
        from += n;
        total += n;
        if (afterBlock) afterBlock(total);
    }
}

}  // namespace

CopyFault copyOpenFile(FILE* source, std::string_view toDosPath, bool replaceExisting,
                       const std::function<void(long long)>& afterBlock) {
    struct stat sourceInfo;
    if (!source) errno = EBADF;
    if (!source || ::fstat(::fileno(source), &sourceInfo) != 0) return CopyFault::SourceUnreadable;
    const std::string target = hostPath(toDosPath);
    struct stat targetInfo;
    if (::lstat(target.c_str(), &targetInfo) == 0) {
        if (!replaceExisting) {
            errno = EEXIST;
            return CopyFault::TargetExists;
        }
        if (S_ISDIR(targetInfo.st_mode)) {
            errno = EISDIR;
            return CopyFault::TargetUnwritable;
        }
    }
    // A hidden name, so that a copy cut off by a crash is never listed as a
    // file of the area; a stale one of an earlier copy is removed first.
    const std::string temporary = temporaryPathFor(target);
    ::unlink(temporary.c_str());
    int out = createExclusive(temporary, 0666);
    if (out < 0) return CopyFault::TargetUnwritable;

    // The errno of the first call that failed, kept past the clean-up.
    CopyFault fault = copyBytes(::fileno(source), ::ftello(source), out, afterBlock);
    int cause = fault == CopyFault::None ? 0 : errno;
    if (fault == CopyFault::None) {
        struct timespec times[2] = {{0, UTIME_OMIT}, sourceInfo.st_mtim};
        if (::fsync(out) != 0 || ::futimens(out, times) != 0) {
            fault = CopyFault::TargetUnwritable;
            cause = errno;
        }
    }
    if (::close(out) != 0 && fault == CopyFault::None) {
        fault = CopyFault::TargetUnwritable;
        cause = errno;
    }
    if (fault == CopyFault::None && !moveIntoPlace(temporary, target, replaceExisting)) {
        cause = errno;
        fault = cause == EEXIST ? CopyFault::TargetExists : CopyFault::TargetUnwritable;
    }
    if (fault != CopyFault::None) {
        ::unlink(temporary.c_str());
        errno = cause;
        return fault;
    }
    noteNameMade(target);
    syncDirectoryOf(target);
    return CopyFault::None;
}

RenameOutcome renameFileInto(std::string_view fromDosPath, std::string_view toDosPath, bool replaceExisting) {
    const std::string from = hostPath(fromDosPath), target = hostPath(toDosPath);
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return RenameOutcome::NotRenamed;
    if (!moveIntoPlace(from, target, replaceExisting)) {
        if (errno == EXDEV) return RenameOutcome::NotRenamed;
        return errno == EEXIST ? RenameOutcome::TargetExists : RenameOutcome::Failed;
    }
    noteNameRemoved(from);
    noteNameMade(target);
    syncDirectoryOf(target);
    syncDirectoryOf(from);
    return RenameOutcome::Moved;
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
        if (n == 0) errno = ENOSPC;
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
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    noteNameMade(path);
    off_t length = 0;
    errno = EIO;   // a short read tells no reason of its own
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
    }
    // The errno of the call that failed, kept past the clean-up.
    int cause = ok ? 0 : errno;
    if (!ok && ::ftruncate(fd, length) != 0) {
        // The part that arrived cannot be taken back either.
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (!ok) errno = cause;
    return ok;
}
