// The files of a download directory that the area's list lacks.
#include "areas/newfiles.h"

#include <algorithm>
#include <cstdio>

#include "areas/areafiles.h"
#include "areas/fileiddiz.h"
#include "areas/filetable.h"
#include "areas/picturesize.h"
#include "config/settings.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"
#include "os/safewrite.h"

NameFit fitOfName(std::string_view name) {
    if (name.empty()) return NameFit::NotInTheList;
    for (unsigned char ch : name)
        if (ch <= ' ' || ch == 0x7F) return NameFit::NotInTheList;
    return nameStaysInArea(name) ? NameFit::Fits : NameFit::OutOfTheArea;
}

ListedNames listedNamesOfTable() {
    ListedNames names;
    names.reserve(fileTable.entries.size());
    for (const FileRecord& record : fileTable.entries)
        if (!record.name.empty()) names.push_back(upperCasedName(record.name));
    sortListedNames(names);
    return names;
}

void sortListedNames(ListedNames& names) { std::sort(names.begin(), names.end()); }

std::vector<UnlistedFile> unlistedFiles(const AreaRecord& area, const DirectoryListing& listing,
                                        const ListedNames& listed) {
    std::vector<UnlistedFile> unlisted;
    // The list file and its backup are looked up on disk only when a file
    // that no name rule leaves out is to be told from them: most areas hold
    // none but their own list.
    ListFiles lists;
    bool listsLookedUp = false;
    // The listing is sorted by upper-cased name: the spellings of one name
    // follow each other, and the first of them is taken.
    std::string previous;
    for (const FoundFile& file : listing.files) {
        std::string name = upperCasedName(file.name);
        if (name == previous) continue;
        previous = name;
        if (std::binary_search(listed.begin(), listed.end(), name) || isListFileName(file.name) ||
            isTemporaryFileName(file.name))
            continue;
        if (!listsLookedUp) {
            lists = listFilesOf(area);
            listsLookedUp = true;
        }
        if (belongsToTheLists(area, lists, file.name)) continue;
        unlisted.push_back({&file, fitOfName(file.name)});
    }
    return unlisted;
}

namespace {

// The no-description text, with the picture's size in front of it for a
// JPEG or GIF whose header holds one.
std::string noDescriptionText(const std::string& dosPath) {
    std::string text = settings.noDescText;
    std::FILE* file = openFile(dosPath, "rb");
    if (!file) return text;
    unsigned width = 0, height = 0;
    PictureKind kind = pictureKindOf(file);
    bool found = kind != PictureKind::None && pictureDimensions(file, kind, width, height);
    std::fclose(file);
    if (!found) return text;
    std::string sized = withPictureSize(text, width, height);
    return sized.size() <= static_cast<std::size_t>(DescriptionLimit) ? sized : text;
}

}  // namespace

NewFileDescription describeNewFile(const std::string& dosPath, std::string_view name, ArchiverStarting starting) {
    NewFileDescription described;
    int index = extractingArchiverOfFile(dosPath);
    if (index >= 0) {
        if (starting) starting(name);
        DizExtraction extraction = extractFileIdDiz(index, dosPath);
        described.archiveFailure = std::move(extraction.failure);
        if (extraction.found && !extraction.diz.text.empty()) {
            described.text = std::move(extraction.diz.text);
            described.dizCut = extraction.diz.cut;
            return described;
        }
    }
    described.text = noDescriptionText(dosPath);
    return described;
}
