#include "areas/areafiles.h"

#include <string>

#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "os/files.h"
#include "os/paths.h"

namespace {

// Two paths reach one file: the same file on disk, or, while either is
// missing, the same name in the same directory.
bool reachSameFile(std::string_view path, std::string_view other) {
    FileIdentity first, second;
    if (identifyFile(path, first) && identifyFile(other, second)) return first == second;
    return sameNameIgnoringCase(namePart(path), namePart(other)) &&
           sameDirectory(directoryPart(path), directoryPart(other));
}

}  // namespace

bool nameStaysInArea(std::string_view name) {
    return name.find_first_of("\\/:") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

bool isListFileName(std::string_view name) {
    return sameNameIgnoringCase(name, "FILES.BBS") || sameNameIgnoringCase(name, "FILES.BAK") ||
           sameNameIgnoringCase(name, "FILES.FIX");
}

bool isListFileOfArea(const AreaRecord& area, std::string_view dosPath) {
    return reachSameFile(dosPath, listFilePath(area.downloadPath, area.fileListPath)) ||
           reachSameFile(dosPath, backupPathInUse(area.downloadPath, area.fileListPath, area.areaNumber));
}

bool belongsToTheLists(const AreaRecord& area, std::string_view name) {
    return isListFileName(name) || isTemporaryFileName(name) ||
           isListFileOfArea(area, std::string(area.downloadPath) + std::string(name));
}
