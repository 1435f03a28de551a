#include "os/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

std::array<std::string, 26> driveMap;

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }


// The index of a drive letter, or -1.
int driveIndex(char letter) {
    char upper = upperAscii(letter);
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string joined(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// The entry of `directory` whose name equals `name` ignoring case; the exact
// spelling wins, and among several others the first in byte order.
bool findEntryIgnoringCase(const std::string& directory, std::string_view name, std::string& found) {
    if (exists(joined(directory, name))) {
        found = std::string(name);
        return true;
    }
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return false;
    bool any = false;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (sameNameIgnoringCase(candidate, name) && (!any || candidate < found)) {
            found = std::string(candidate);
            any = true;
        }
    }
    ::closedir(dir);
    return any;
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

std::string upperCasedName(std::string_view name) {
    std::string cased(name);
    for (char& ch : cased) ch = upperAscii(ch);
    return cased;
}

void mapDrive(char driveLetter, std::string_view hostDirectory) {
    int drive = driveIndex(driveLetter);
    if (drive < 0) return;
    std::string directory(hostDirectory);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    driveMap[drive] = directory;
}

void clearDriveMap() {
    for (auto& directory : driveMap) directory.clear();
}

std::string hostPath(std::string_view dosPath) {
    std::string base;   // the directory the components are looked up in
    std::size_t start = 0;
    if (dosPath.size() >= 2 && dosPath[1] == ':' && driveIndex(dosPath[0]) >= 0) {
        const std::string& mapped = driveMap[driveIndex(dosPath[0])];
        base = mapped.empty() ? "/" : mapped;
        start = 2;
    } else if (!dosPath.empty() && isSeparator(dosPath[0])) {
        base = "/";
    }
    // Below a drive or the root, ".." never climbs above the base, so a path
    // cannot name anything outside its drive. A relative path starts in the
    // current directory, and its leading ".." climb out of it.
    const bool relative = base.empty();

    // components[0, found) exist on disk under the spelling found there; the
    // rest keep the spelling of the path.
    std::vector<std::string> components;
    std::size_t found = 0;
    std::size_t i = start;
    while (i <= dosPath.size()) {
        std::size_t end = i;
        while (end < dosPath.size() && !isSeparator(dosPath[end])) ++end;
        std::string_view component = dosPath.substr(i, end - i);
        i = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!components.empty() && components.back() != "..") {
                components.pop_back();
                found = std::min(found, components.size());
            } else if (relative) {
                components.emplace_back("..");
                if (found + 1 == components.size()) ++found;
            }
            continue;
        }
        std::string entry;
        if (found == components.size()) {
            std::string directory = base;
            for (const auto& c : components) directory = directory.empty() ? c : joined(directory, c);
            if (findEntryIgnoringCase(directory.empty() ? "." : directory, component, entry)) {
                components.push_back(entry);
                ++found;
                continue;
            }
        }
        components.emplace_back(component);   // missing: it keeps its spelling
    }

    std::string path = base;
    for (const auto& c : components) path = path.empty() ? c : joined(path, c);
    if (path.empty()) path = ".";
    bool endsWithSeparator = !dosPath.empty() && isSeparator(dosPath.back());
    if (endsWithSeparator && path.back() != '/') path += '/';
    return path;
}

std::string_view directoryPart(std::string_view dosPath) {
    std::size_t k = dosPath.find_last_of("\\/");
    return k == std::string_view::npos ? std::string_view() : dosPath.substr(0, k + 1);
}

std::string_view namePart(std::string_view dosPath) {
    std::size_t k = dosPath.find_last_of("\\/");
    return k == std::string_view::npos ? dosPath : dosPath.substr(k + 1);
}
