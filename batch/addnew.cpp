// AddNew: new uploads into the areas' lists.
#include "batch/addnew.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "areas/areafiles.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/listmerge.h"
#include "areas/newfiles.h"
#include "batch/output.h"
#include "batch/run.h"
#include "console/cp437.h"
#include "os/listing.h"
#include "os/paths.h"

namespace {

constexpr char Separator = static_cast<char>(LineSeparator);

// The names the area's list holds, from one pass over its text; false when
// the list was not read whole (fileTable.damage tells why).
bool namesInTheList(const AreaRecord& area, ListedNames& names) {
    names.clear();
    scanAreaListHeads(
        area,
        [](std::string_view name, std::string_view, void* context) {
            if (!name.empty()) static_cast<ListedNames*>(context)->push_back(upperCasedName(name));
        },
        &names);
    sortListedNames(names);
    return fileTable.damage == ListDamage::None;
}

// A line of its own under the area's line: the text around a file's name.
void printFileNote(BatchRun& run, std::string_view before, std::string_view name, std::string_view after) {
    printRunText(run, "        ");
    printRunText(run, before);
    printRunData(run, name, false);
    printRunText(run, after);
}

void printLeftOut(BatchRun& run, const UnlistedFile& unlisted) {
    printFileNote(run, "Left out ", unlisted.file->name,
                  unlisted.fit == NameFit::NotInTheList ? ": its name cannot stand in FILES.BBS.\n"
                                                        : ": its name would lead out of the file-area.\n");
    ++run.added.leftOut;
}

// What became of the description of a new file, on lines of their own.
void printDescriptionNotes(BatchRun& run, std::string_view name, const NewFileDescription& described) {
    if (!described.archiveFailure.empty()) {
        printFileNote(run, "The archiver failed on ", name, ": ");
        printRunData(run, described.archiveFailure, false);
        printRunText(run, "\n        Nothing was taken from it; it has the no-description text.\n");
        ++run.added.archiveFailures;
    }
    if (described.dizCut)
        printFileNote(run, "FILE_ID.DIZ of ", name, " is longer than a description: only the lines that fit were taken.\n");
}

// A preview line: the name in its field and the description's first line.
void printPreviewLine(BatchRun& run, std::string_view name, const std::string& description) {
    std::string line(name);
    line.append(nameFiller(line.size()), ' ');
    line.append(description, 0, description.find(Separator));
    printRunText(run, "        ");
    printRunData(run, line, false);
    printRunText(run, "\n");
}

std::string countText(int count, const char* what) { return std::to_string(count) + " " + what + "\n"; }

// Preview: what would be added, with the descriptions; nothing is written.
void previewNewFiles(BatchRun& run, const AreaRecord& area, const std::vector<UnlistedFile>& unlisted) {
    int toAdd = 0;
    for (const UnlistedFile& file : unlisted)
        if (file.fit == NameFit::Fits) ++toAdd;
    printRunText(run, countText(toAdd, "to add"));
    for (const UnlistedFile& file : unlisted) {
        if (file.fit != NameFit::Fits) {
            printLeftOut(run, file);
            continue;
        }
        const std::string name = upperCasedName(file.file->name);
        NewFileDescription described = describeNewFile(std::string(area.downloadPath) + file.file->name, name);
        printPreviewLine(run, name, described.text);
        printDescriptionNotes(run, name, described);
    }
    run.added.files += toAdd;
    if (toAdd > 0) ++run.added.lists;
}

// Why a list kept its old contents, on the line under the area's.
std::string whyNotSaved(const ListSave& save) {
    switch (save.outcome) {
    case SaveOutcome::TableNotWhole:
    case SaveOutcome::DiskNotWhole:
        return "it can no longer be read whole: " +
               listDamageText(save.outcome == SaveOutcome::DiskNotWhole ? save.diskDamage : fileTable.damage,
                              save.diskOpenError);
    case SaveOutcome::DiskKeptChanging: return "it kept changing on disk while it was saved";
    case SaveOutcome::Failed: return std::strerror(save.error);
    case SaveOutcome::Saved: break;
    }
    return "";
}

void reportListNotSaved(BatchRun& run, const AreaRecord& area, const std::string& why) {
    run.outputFailed = true;
    ++run.added.listsNotSaved;
    printRunText(run, "        \aThe list ");
    printRunData(run, listFilePath(area.downloadPath, area.fileListPath), false);
    printRunText(run, " was not saved (");
    printRunData(run, why, false);
    printRunText(run, "): nothing was added to it.\n");
}

// Loads the list whole, appends the new files with their descriptions and
// saves it through the merge with what the BBS wrote meanwhile. The files
// the list lacks are worked out again from the loaded list: the BBS may
// have added some since the first look.
void addNewFiles(BatchRun& run, const AreaRecord& area, const DirectoryListing& listing) {
    readAreaList(area);
    if (fileTable.damage != ListDamage::None) {
        printRunText(run, "not saved\n");
        reportListNotSaved(run, area, "it can no longer be read whole: " +
                                          listDamageText(fileTable.damage, fileTable.openError));
        return;
    }
    settleListAsRead();
    std::vector<UnlistedFile> unlisted = unlistedFiles(area, listing, listedNamesOfTable());
    int added = 0, tableFull = 0;
    struct Described {
        std::string name;
        NewFileDescription described;
    };
    std::vector<Described> described;
    for (const UnlistedFile& file : unlisted) {
        if (file.fit != NameFit::Fits) continue;
        if (!appendSlot()) {
            ++tableFull;
            continue;
        }
        FileRecord& record = slotRecord(lastSlot());
        record.name = upperCasedName(file.file->name);
        record.size = file.file->size;
        record.date = file.file->fatDate;
        record.flags = 0;
        NewFileDescription text = describeNewFile(std::string(area.downloadPath) + file.file->name, record.name);
        slotDescription(lastSlot()) = text.text;
        described.push_back({record.name, std::move(text)});
        ++added;
    }

    ListSave save;
    if (added > 0) save = saveFileList(area.downloadPath, area.fileListPath, area.areaNumber);
    const bool saved = added == 0 || save.outcome == SaveOutcome::Saved;
    printRunText(run, saved ? countText(added, "added") : "not saved\n");
    for (const UnlistedFile& file : unlisted)
        if (file.fit != NameFit::Fits) printLeftOut(run, file);
    for (const Described& file : described) printDescriptionNotes(run, file.name, file.described);
    if (tableFull > 0) {
        printRunText(run, "        The list can hold no more entries: " + std::to_string(tableFull) +
                              " file(s) were not added.\n");
        run.outputFailed = true;
    }
    if (!saved) {
        reportListNotSaved(run, area, whyNotSaved(save));
        return;
    }
    run.added.files += added;
    if (added > 0) ++run.added.lists;
}

}  // namespace

void addNewFilesOfArea(BatchRun& run, const AreaRecord& area) {
    if (isCdRomArea(area)) {
        printRunText(run, "(CD-ROM)\n");
        return;
    }
    // A first look that reads the list's names only: most areas have
    // nothing new, and cost no more than that.
    DirectoryListing listing;
    if (!listDirectory(area.downloadPath, listing)) {
        printRunText(run, "(no directory)\n");
        return;
    }
    ListedNames listed;
    if (!namesInTheList(area, listed)) {
        printRunText(run, "(not read whole)\n");
        printListDamageNote(run);
        return;
    }
    std::vector<UnlistedFile> unlisted = unlistedFiles(area, listing, listed);
    if (run.options.preview) {
        previewNewFiles(run, area, unlisted);
        return;
    }
    bool anyFits = false;
    for (const UnlistedFile& file : unlisted) anyFits = anyFits || file.fit == NameFit::Fits;
    if (anyFits) {
        addNewFiles(run, area, listing);
        return;
    }
    printRunText(run, countText(0, "added"));
    for (const UnlistedFile& file : unlisted) printLeftOut(run, file);
}

void finishAddNew(BatchRun& run) {
    const AddNewTotals& added = run.added;
    printRunText(run, "\n" + std::to_string(added.files) + " file(s) " +
                          (run.options.preview ? "would be added to " : "added to ") +
                          std::to_string(added.lists) + " list(s).\n");
    if (added.listsNotSaved > 0)
        printRunText(run, "\a" + std::to_string(added.listsNotSaved) + " list(s) could not be saved.\n");
}
