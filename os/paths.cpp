#include "os/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <unordered_map>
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

// The spellings on disk of the names of one directory, by upper-cased name,
// each group in byte order.
using NameSpellings = std::unordered_map<std::string, std::vector<std::string>>;

// While a NamesWalk lasts (walkDepth > 0): the directories listed so far, by
// the host path hostPath looks names up in.
int walkDepth = 0;
std::unordered_map<std::string, NameSpellings> walkListings;
// The host directories of the DOS directories a walk's names were looked up
// in, each of which exists (the program never renames a directory), so that
// only the last component of a path is looked up.
std::unordered_map<std::string, std::string> walkDirectories;

bool listSpellings(const std::string& directory, NameSpellings& spellings) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        spellings[upperCasedName(name)].emplace_back(name);
    }
    ::closedir(dir);
    for (auto& [upper, group] : spellings) std::sort(group.begin(), group.end());
    return true;
}

// The walk's listing of a directory, made at its first lookup there that the
// disk does not answer in the exact spelling; nullptr when there is none yet.
const NameSpellings* walkListingOf(const std::string& directory) {
    auto listing = walkListings.find(directory);
    return listing == walkListings.end() ? nullptr : &listing->second;
}

// A name looked up during a walk: a name its listing knows is answered from
// it (the exact spelling first, else the first in byte order); a name it does
// not know (one made meanwhile by another program) only in the exact
// spelling, from the disk.
bool findInWalk(const std::string& directory, std::string_view name, std::string& found) {
    const NameSpellings* listing = walkListingOf(directory);
    if (!listing) {
        if (exists(joined(directory, name))) {
            found = std::string(name);
            return true;
        }
        NameSpellings spellings;
        if (!listSpellings(directory, spellings)) return false;
        listing = &walkListings.emplace(directory, std::move(spellings)).first->second;
    }
    auto group = listing->find(upperCasedName(name));
    if (group == listing->end() || group->second.empty()) {
        if (!exists(joined(directory, name))) return false;
        found = std::string(name);
        return true;
    }
    const std::vector<std::string>& spellings = group->second;
    found = std::find(spellings.begin(), spellings.end(), name) != spellings.end() ? std::string(name) : spellings.front();
    return true;
}

// The first spelling in byte order of a name, from a scan of its directory.
bool scanForName(const std::string& directory, std::string_view name, std::string& found) {
    DIR* dir = ::opendir(directory.c_str());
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

// The entry of `directory` whose name equals `name` ignoring case; the exact
// spelling wins, and among several others the first in byte order.
bool findEntryIgnoringCase(const std::string& directory, std::string_view name, std::string& found) {
    if (walkDepth > 0) return findInWalk(directory, name, found);
    if (exists(joined(directory, name))) {
        found = std::string(name);
        return true;
    }
    return scanForName(directory, name, found);
}

// The directory a host path lies in, as hostPath spells the directories it
// looks names up in, and the name.
std::pair<std::string, std::string_view> directoryAndName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", path};
    return {std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)), path.substr(slash + 1)};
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

NamesWalk::NamesWalk() { ++walkDepth; }

NamesWalk::~NamesWalk() {
    if (--walkDepth > 0) return;
    walkListings.clear();
    walkDirectories.clear();
}

void noteNameMade(std::string_view path) {
    if (walkDepth == 0) return;
    auto [directory, name] = directoryAndName(path);
    auto listing = walkListings.find(directory);
    if (listing == walkListings.end()) return;
    std::vector<std::string>& group = listing->second[upperCasedName(name)];
    auto place = std::lower_bound(group.begin(), group.end(), name);
    if (place == group.end() || *place != name) group.emplace(place, name);
}

void noteNameRemoved(std::string_view path) {
    if (walkDepth == 0) return;
    auto [directory, name] = directoryAndName(path);
    auto listing = walkListings.find(directory);
    if (listing == walkListings.end()) return;
    auto group = listing->second.find(upperCasedName(name));
    if (group == listing->second.end()) return;
    std::erase(group->second, name);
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

namespace {

// The host directory a DOS path's components are looked up in: its drive's,
// the root, or "" for a relative path; `start` is set to where its first
// component begins.
std::string baseDirectory(std::string_view dosPath, std::size_t& start) {
    start = 0;
    if (dosPath.size() >= 2 && dosPath[1] == ':' && driveIndex(dosPath[0]) >= 0) {
        const std::string& mapped = driveMap[driveIndex(dosPath[0])];
        start = 2;
        return mapped.empty() ? "/" : mapped;
    }
    return !dosPath.empty() && isSeparator(dosPath[0]) ? "/" : "";
}

// The host path of a DOS path; allFound tells whether every component
// exists on disk.
std::string resolvedPath(std::string_view dosPath, bool& allFound) {
    std::size_t start = 0;
    std::string base = baseDirectory(dosPath, start);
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

    allFound = found == components.size();
    std::string path = base;
    for (const auto& c : components) path = path.empty() ? c : joined(path, c);
    if (path.empty()) path.push_back('.');   // the current directory
    bool endsWithSeparator = !dosPath.empty() && isSeparator(dosPath.back());
    if (endsWithSeparator && path.back() != '/') path += '/';
    return path;
}

// The host path of a file in a directory that a walk already found, or ""
// when the path is not one of those.
std::string walkHostPath(std::string_view dosPath) {
    std::size_t separator = dosPath.find_last_of("\\/");
    if (separator == std::string_view::npos) return "";
    std::string_view name = dosPath.substr(separator + 1);
    if (name.empty() || name == "." || name == "..") return "";
    std::string dosDirectory(dosPath.substr(0, separator + 1));
    auto known = walkDirectories.find(dosDirectory);
    if (known == walkDirectories.end()) {
        bool allFound = false;
        std::string directory = resolvedPath(dosDirectory, allFound);
        if (!allFound) return "";
        if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
        known = walkDirectories.emplace(std::move(dosDirectory), std::move(directory)).first;
    }
    std::string entry;
    return joined(known->second, findEntryIgnoringCase(known->second, name, entry) ? std::string_view(entry) : name);
}

}  // namespace

std::string hostPath(std::string_view dosPath) {
    if (walkDepth > 0) {
        std::string path = walkHostPath(dosPath);
        if (!path.empty()) return path;
    }
    bool allFound = false;
    return resolvedPath(dosPath, allFound);
}

std::string spelledHostPath(std::string_view dosPath) {
    std::size_t start = 0;
    std::string path = baseDirectory(dosPath, start);
    for (std::size_t i = start; i <= dosPath.size();) {
        std::size_t end = i;
        while (end < dosPath.size() && !isSeparator(dosPath[end])) ++end;
        std::string_view component = dosPath.substr(i, end - i);
        i = end + 1;
        if (component.empty()) continue;
        if (component == "." || component == "..") return "";
        path = path.empty() ? std::string(component) : joined(path, component);
    }
    // A path that ends in a separator names a directory, as hostPath keeps it.
    if (!path.empty() && isSeparator(dosPath.back()) && path.back() != '/') path += '/';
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
