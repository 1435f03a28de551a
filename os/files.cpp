/*
 * Turns DOS paths into host paths and does the file work on them with POSIX calls. The openers
 * accept regular files only and leave the reason for a refusal in errno, which fileFailureText
 * puts into words; a caller must take errno before another call changes it. Identity and change
 * checks compare what stat reports. A stamp taken in the clock's current tick proves nothing yet,
 * so stampMayStillChange detects that case and stampBelowCurrentTick avoids it by moving the
 * file's time back.
 */
#include "os/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/fatdate.h"
#include "os/listing.h"
#include "os/paths.h"

// "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
std::string hostParentDirectory(const std::string& path) {
    std::size_t k = path.find_last_of('/');
    if (k == std::string::npos) return ".";
    return k == 0 ? "/" : path.substr(0, k);
}

namespace {

// A path with its directory part resolved through every link, the name itself
// left as it is: the directory entry the path names.
std::string entryPath(const std::string& path) {
    std::string directory = hostParentDirectory(path);
    char* real = ::realpath(directory.c_str(), nullptr);
    // A directory that cannot be resolved leaves the path as given, so it can still be compared by
    // its spelling.
    if (!real) return path;
    std::string entry = real;
    std::free(real);
    std::string_view name = namePart(path);
    // The root is the one resolved path that already ends in a slash.
    if (entry.back() != '/') entry += '/';
    return entry + std::string(name);
}

}  // namespace

FILE* openFile(std::string_view dosPath, const char* mode) {
    std::string path = hostPath(dosPath);
    // A failed stat is let through: "wb" may create a missing file, and in other cases fopen sets
    // errno itself.
    struct stat info;
    // Only files: a directory or a device is never opened as one.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

namespace {

int openHostFileToRead(const std::string& path) {
    // O_NOCTTY keeps a terminal named by the path from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

int openFileToRead(std::string_view dosPath) {
    // Most paths are spelt as their files are on disk: opened as spelt, the
    // file is the one hostPath would name, found without a lookup of each
    // component (a batch run opens a list in every area).
    std::string spelled = spelledHostPath(dosPath);
    int fd = spelled.empty() ? -1 : openHostFileToRead(spelled);
    // Any failure of the spelled path leads to the full lookup, so the errno a caller sees comes
    // from this second open.
    if (fd < 0) fd = openHostFileToRead(hostPath(dosPath));
    if (fd < 0) return -1;
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (error == 0) return fd;
    ::close(fd);
    // Set after the close, which may overwrite errno.
    errno = error;
    return -1;
}

bool namesSameFile(std::string_view fileDosPath, std::string_view otherDosPath) {
    std::string file = hostPath(fileDosPath);
    std::string other = entryPath(hostPath(otherDosPath));
    // Only the directory part of the other path is resolved. If /a/x is a link to /b/y and is the
    // file asked about, /a/x matches here and /b/y matches below, but another link /c/z to /b/y
    // matches neither.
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
    // Cuts the zero-filled string down to the bytes that were really read.
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

std::string fileFailureText(int error) {
    // EISDIR and EINVAL are worded for what openFile means by them, not for their general sense.
    switch (error) {
    case 0: return "the system gave no reason";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "it is a directory";
    case EINVAL: return "it is not a regular file";
    case EDQUOT: return "the disk quota is used up";
    }
    std::string text = std::strerror(error);
    // Lower case lets the reason stand inside a sentence, like the fixed texts above.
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
    // fread returns 0 both at the end and on an error; ferror tells them apart. After an error,
    // bytes still holds the part read before it.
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
    // unlink refuses a directory.
    if (::unlink(path.c_str()) != 0) return false;
    // Noted only after unlink succeeded, so a name still on disk is not reported as removed.
    noteNameRemoved(path);
    return true;
}

bool stampFileDateTime(std::string_view dosPath, uint16_t fatDate, uint16_t fatTime) {
    FILE* file = openFile(dosPath, "r+b");
    if (!file) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    // The FAT parts are read as local time in two-second steps, so a time packed from 12:00:05
    // sets 12:00:04.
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

namespace {

FileStamp stampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.identity.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.identity.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

// The kernel stamps a written file with its coarse clock (or a finer time,
// never an earlier one).
struct timespec currentTick() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

}  // namespace

FileStamp stampOfFile(std::string_view dosPath) {
    struct stat info;
    // The empty stamp has exists false, so two stamps of a missing file compare equal and a file
    // that appears later differs.
    if (::stat(hostPath(dosPath).c_str(), &info) != 0) return {};
    return stampOf(info);
}

FileStamp stampOfOpenFile(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return {};
    return stampOf(info);
}

bool stampMayStillChange(const FileStamp& stamp) {
    if (!stamp.exists) return false;
    struct timespec tick = currentTick();
    // A time ahead of the clock counts too. At tick 100 s 8000000 ns, a stamp of that very time
    // may still change, while one of 100 s 4000000 ns is settled.
    return stamp.modifiedSeconds > tick.tv_sec ||
           (stamp.modifiedSeconds == tick.tv_sec && stamp.modifiedNanoseconds >= tick.tv_nsec);
}

bool stampBelowCurrentTick(int fd) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = currentTick();
    // Steps back one nanosecond, borrowing from the seconds: 100 s 0 ns becomes 99 s 999999999 ns.
    if (times[1].tv_nsec > 0) {
        --times[1].tv_nsec;
    } else {
        --times[1].tv_sec;
        times[1].tv_nsec = 999999999;
    }
    return ::futimens(fd, times) == 0;
}

bool sameDirectory(std::string_view firstDosDirectory, std::string_view secondDosDirectory) {
    struct stat first, second;
    if (::stat(hostPath(firstDosDirectory).c_str(), &first) != 0 || !S_ISDIR(first.st_mode)) return false;
    if (::stat(hostPath(secondDosDirectory).c_str(), &second) != 0 || !S_ISDIR(second.st_mode)) return false;
    // Inode numbers are unique only within one device, so both must match.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
