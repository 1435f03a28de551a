// Adding the files of the download directory that the list lacks.
#include <set>
#include <string>
#include <string_view>

#include "areas/filetable.h"
#include "browser/commands.h"
#include "browser/import.h"
#include "browser/pictures.h"
#include "config/settings.h"
#include "os/files.h"

namespace {

std::string upperCased(std::string_view name) {
    std::string upper(name);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return upper;
}

bool isListFile(const std::string& upperName) {
    return upperName == "FILES.BBS" || upperName == "FILES.BAK" || upperName == "FILES.FIX";
}

// A name that FILES.BBS can hold as one: a blank would end the name there and
// a control byte could end the line, so such files are left out of the list.
bool fitsTheList(std::string_view name) {
    for (unsigned char ch : name)
        if (ch <= ' ' || ch == 0x7F) return false;
    return !name.empty() && nameStaysInArea(name);
}

// The new entry's description: the FILE_ID.DIZ text when there is one, else
// the no-description text with the picture size in front for a picture.
void describeNewEntry(const BrowserState& state, int slot) {
    std::string fromArchive = importFileIdDiz(state, slot);
    if (fromArchive != slotRecord(slot).name) {
        slotDescription(slot) = std::move(fromArchive);
        return;
    }
    slotDescription(slot) = settings.noDescText;
    slotDescription(slot) = readPictureSize(state, slot).substr(0, DescriptionLimit);
}

}  // namespace

// New entries come at the end of the list, in the order of the directory
// listing; the walk stops when the table can take no more.
void addMissingFiles(BrowserState& state) {
    DirectoryListing listing;
    if (!listDirectory(state.area.downloadPath, listing)) return;
    std::set<std::string> listed;
    for (int slot = 0; slot <= state.last; ++slot)
        if (!slotRecord(slot).name.empty()) listed.insert(upperCased(slotRecord(slot).name));

    for (const FoundFile& file : listing.files) {
        std::string name = upperCased(file.name);
        if (isListFile(name) || listed.count(name) != 0 || !fitsTheList(file.name)) continue;
        if (!appendSlot()) break;
        int slot = ++state.last;
        FileRecord& record = slotRecord(slot);
        record.name = name;
        record.size = file.size;
        record.date = file.fatDate;
        record.flags = 0;
        record.description = name;
        listed.insert(name);
        describeNewEntry(state, slot);
        setModified(state);
    }
    if (tellArchiveFailures() || testBit(state.listStatus, Modified)) redrawBrowserScreen(state);
}
