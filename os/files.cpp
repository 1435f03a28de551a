#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstring>
#include <numeric>

#include "os/paths.h"

namespace {

// Names match without regard to the case of ASCII letters.
std::string upperCased(std::string_view text) {
    std::string upper(text);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return upper;
}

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

void fillFound(std::string_view name, const struct stat& info, FoundFile& found) {
    found.name = std::string(name);
    found.size = info.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.st_size);
    fatDateTimeOf(info.st_mtime, found.fatDate, found.fatTime);
    found.readOnly = !(info.st_mode & S_IWUSR) || !writableByUs(info);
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

void appendWithoutCarriageReturns(std::string& line, const char* text, std::size_t length) {
    const char* end = text + length;
    while (text < end) {
        const char* cr = static_cast<const char*>(std::memchr(text, '\r', static_cast<std::size_t>(end - text)));
        const char* stop = cr ? cr : end;
        line.append(text, static_cast<std::size_t>(stop - text));
        text = cr ? cr + 1 : end;
    }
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

const FoundFile* DirectoryListing::find(std::string_view name) const {
    std::string key = upperCased(name);
    auto first = std::lower_bound(keys.begin(), keys.end(), key);
    const FoundFile* match = nullptr;
    for (auto it = first; it != keys.end() && *it == key; ++it) {
        const FoundFile& file = files[static_cast<std::size_t>(it - keys.begin())];
        if (file.name == name) return &file;
        if (!match) match = &file;
    }
    return match;
}

bool listDirectory(std::string_view dosDirectory, DirectoryListing& listing) {
    listing.files.clear();
    listing.keys.clear();
    std::string path = hostPath(dosDirectory);
    int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) return false;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    std::vector<FoundFile> files;
    std::vector<std::string> keys;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (isHidden(name)) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        struct stat info;
        if (::fstatat(dirFd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        files.emplace_back();
        fillFound(name, info, files.back());
        keys.push_back(upperCased(name));
    }
    ::closedir(dir);

    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : files[a].name < files[b].name;
    });
    listing.files.reserve(files.size());
    listing.keys.reserve(files.size());
    for (std::size_t i : order) {
        listing.keys.push_back(std::move(keys[i]));
        listing.files.push_back(std::move(files[i]));
    }
    return true;
}

FILE* openFile(std::string_view dosPath, const char* mode) {
    std::string path = hostPath(dosPath);
    struct stat info;
    // Only files: a directory or a device is never opened as one.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return nullptr;
    return std::fopen(path.c_str(), mode);
}

TextReader::TextReader(std::string_view dosPath) { file_ = openFile(dosPath, "rb"); }

TextReader::~TextReader() {
    if (file_) std::fclose(file_);
}

bool TextReader::fillBuffer() {
    length_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    position_ = 0;
    return length_ > 0;
}

bool TextReader::readLine(std::string& line, bool* hadLineEnd) {
    line.clear();
    if (hadLineEnd) *hadLineEnd = false;
    if (!file_ || ended_) return false;
    // At the end of the file a line exists only when it holds a byte: the
    // carriage returns that are dropped make none.
    for (;;) {
        if (position_ == length_ && !fillBuffer()) {
            ended_ = true;
            return !line.empty();
        }
        const char* start = buffer_ + position_;
        std::size_t available = length_ - position_;
        const char* lineEnd = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t take = lineEnd ? static_cast<std::size_t>(lineEnd - start) : available;
        // A Ctrl-Z ends the file.
        if (const char* endOfFile = static_cast<const char*>(std::memchr(start, 0x1A, take))) {
            appendWithoutCarriageReturns(line, start, static_cast<std::size_t>(endOfFile - start));
            ended_ = true;
            return !line.empty();
        }
        appendWithoutCarriageReturns(line, start, take);
        position_ += take;
        if (lineEnd) {
            ++position_;
            if (hadLineEnd) *hadLineEnd = true;
            return true;
        }
    }
}

TextWriter::TextWriter(std::string_view dosPath, const char* mode) {
    std::string binaryMode = std::string(mode[0] == 'a' ? "ab" : "wb");
    file_ = openFile(dosPath, binaryMode.c_str());
}

TextWriter::~TextWriter() { close(); }

void TextWriter::write(std::string_view text) {
    if (!file_) return;
    converted_.clear();
    std::size_t start = 0;
    for (std::size_t lineEnd; (lineEnd = text.find('\n', start)) != std::string_view::npos; start = lineEnd + 1) {
        converted_.append(text.data() + start, lineEnd - start);
        converted_ += "\r\n";
    }
    converted_.append(text.data() + start, text.size() - start);
    if (std::fwrite(converted_.data(), 1, converted_.size(), file_) != converted_.size()) failed_ = true;
}

void TextWriter::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n >= 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.pop_back();
        write(text);
    }
    va_end(args);
}

bool TextWriter::close(bool syncToDisk) {
    if (!file_) return false;
    if (std::fflush(file_) != 0) failed_ = true;
    if (syncToDisk && ::fsync(::fileno(file_)) != 0) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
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

bool renameFile(std::string_view fromDosPath, std::string_view toDosPath) {
    std::string from = hostPath(fromDosPath);
    std::string to = hostPath(toDosPath);
    struct stat info;
    if (::lstat(to.c_str(), &info) == 0) return false;
    if (::lstat(from.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool replaceFile(std::string_view fromDosPath, std::string_view toDosPath) {
    std::string from = hostPath(fromDosPath);
    std::string to = hostPath(toDosPath);
    struct stat info;
    if (::lstat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    syncDirectoryOf(to);
    return true;
}

bool copyPermissions(std::string_view fromDosPath, std::string_view toDosPath) {
    struct stat info;
    if (::stat(hostPath(fromDosPath).c_str(), &info) != 0) return false;
    return ::chmod(hostPath(toDosPath).c_str(), info.st_mode & 07777) == 0;
}

bool copyFile(std::string_view fromDosPath, std::string_view toDosPath) {
    std::string from = hostPath(fromDosPath);
    std::string to = hostPath(toDosPath);
    struct stat info;
    if (::lstat(to.c_str(), &info) == 0) return false;
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) ok = false;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0) ok = false;
    if (std::fclose(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

bool setFileDateTime(std::string_view dosPath, uint16_t fatDate, uint16_t fatTime) {
    std::string path = hostPath(dosPath);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = timeOfFat(fatDate, fatTime);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void fatDateTimeOf(std::time_t time, uint16_t& fatDate, uint16_t& fatTime) {
    struct tm local;
    if (!::localtime_r(&time, &local) || local.tm_year < 80) {
        fatDate = (1 << 5) | 1;
        fatTime = 0;
        return;
    }
    int years = std::min(local.tm_year - 80, 127);
    fatDate = static_cast<uint16_t>((years << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    fatTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

uint16_t fatDateOf(std::time_t time) {
    uint16_t date, clock;
    fatDateTimeOf(time, date, clock);
    return date;
}

std::time_t timeOfFat(uint16_t fatDate, uint16_t fatTime) {
    struct tm local {};
    local.tm_year = 80 + (fatDate >> 9);
    local.tm_mon = std::max(((fatDate >> 5) & 0x0F) - 1, 0);
    local.tm_mday = std::max(fatDate & 0x1F, 1);
    local.tm_hour = fatTime >> 11;
    local.tm_min = (fatTime >> 5) & 0x3F;
    local.tm_sec = (fatTime & 0x1F) * 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}
