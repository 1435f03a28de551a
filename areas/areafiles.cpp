/*
 * Tells the files that belong to an area from the list files that describe them, by name and by
 * identity on disk. listFilesOf looks up the list, its backup and their directory once, and the
 * later checks compare against that snapshot, so a list made or replaced afterwards is noticed
 * only when it is taken again.
 */
#include "areas/areafiles.h"

#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/safewrite.h"

bool nameStaysInArea(std::string_view name) {
    return name.find_first_of("\\/:") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

bool isListFileName(std::string_view name) {
    return sameNameIgnoringCase(name, "FILES.BBS") || sameNameIgnoringCase(name, "FILES.BAK") ||
           sameNameIgnoringCase(name, "FILES.FIX");
}

ListFiles listFilesOf(const AreaRecord& area) {
    ListFiles files;
    files.listPath = listFilePath(area.downloadPath, area.fileListPath);
    files.backupPath = backupPathInUse(area.downloadPath, area.fileListPath, area.areaNumber);
    files.listFound = identifyFile(files.listPath, files.list);
    files.backupFound = identifyFile(files.backupPath, files.backup);
    // One directory serves for both files, because the backup's path is built beside the list.
    files.directoryFound = identifyFile(directoryPart(files.listPath), files.directory);
    return files;
}

bool isListFileOf(const ListFiles& files, std::string_view dosPath) {
    FileIdentity file;
    // A file that exists is decided by identity alone; its name no longer counts.
    if (identifyFile(dosPath, file))
        return (files.listFound && file == files.list) || (files.backupFound && file == files.backup);
    // A missing file is the list or the backup while that is missing too and
    // it would be made under this name: the same name in the same directory.
    std::string_view name = namePart(dosPath);
    bool missingList = !files.listFound && sameNameIgnoringCase(name, namePart(files.listPath));
    bool missingBackup = !files.backupFound && sameNameIgnoringCase(name, namePart(files.backupPath));
    FileIdentity directory;
    return (missingList || missingBackup) && files.directoryFound &&
           identifyFile(directoryPart(dosPath), directory) && directory == files.directory;
}

bool belongsToTheLists(const AreaRecord& area, const ListFiles& files, std::string_view name) {
    // The name is appended as it stands, so downloadPath must end in its separator.
    return isListFileName(name) || isTemporaryFileName(name) ||
           isListFileOf(files, std::string(area.downloadPath) + std::string(name));
}
