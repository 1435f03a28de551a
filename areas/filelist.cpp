/*
 * Builds the paths of an area's list and its backup by plain appending, so downloadPath must
 * already end in its separator.
 */
#include "areas/filelist.h"

#include "os/files.h"
#include "os/paths.h"

std::string listFilePath(const char* downloadPath, const char* fileListPath) {
    if (fileListPath[0] != '\0')
        return fileListPath;
    return std::string(downloadPath) + "FILES.BBS";
}

std::string backupFilePath(const char* downloadPath, const char* fileListPath, int areaNumber) {
    if (fileListPath[0] == '\0')
        return std::string(downloadPath) + "FILES.BAK";
    return std::string(directoryPart(fileListPath)) + "FA" + std::to_string(areaNumber) + ".BAK";
}

std::string backupPathInUse(const char* downloadPath, const char* fileListPath, int areaNumber) {
    std::string backupPath = backupFilePath(downloadPath, fileListPath, areaNumber);
    // Keeps the backup off the list's own path: for area 12, a list named FA12.BAK is backed up as
    // FA12.BAK.BAK.
    if (namesSameFile(listFilePath(downloadPath, fileListPath), backupPath)) backupPath += ".BAK";
    return backupPath;
}
