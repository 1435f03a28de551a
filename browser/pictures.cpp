// Picture sizes in front of descriptions, and the picture viewer.
#include "browser/pictures.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "areas/filetable.h"
#include "areas/picturesize.h"
#include "browser/commands.h"
#include "browser/import.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/process.h"
#include "ui/frame.h"

namespace {

// The name goes into the gap of the middle row: with the box at column 20, the text up to "of"
// ends in column 44, so the name starts in column 46.
void showReadingBox(const std::string& name) {
    drawBox(20, 9, {cp437("╔══════════════════════════════════════╗"),
                    cp437("║ Reading picture size of              ║"),
                    cp437("╚══════════════════════════════════════╝")});
    gotoXY(46, 10);
    writeText(boxName(name));
}

// Drawn over the reading box, which it covers.
void tellSizeDoesNotFit(const std::string& name) {
    drawBox(20, 9, {cp437("╔═══════════════════════════════════════╗"),
                    cp437("║ The picture size of              does ║"),
                    cp437("║ not fit into its description, which   ║"),
                    cp437("║ stays as it is.                       ║"),
                    cp437("╚═══════════════════════════════════════╝")});
    gotoXY(42, 10);
    writeText(boxName(name));
    waitForAnyKey();
}

// An entry with an empty name is a comment line and has no file. Both functions that open a
// picture ask this before they build a path from the name.
bool opensFile(const FileRecord& record) { return !record.name.empty() && nameStaysInArea(record.name); }

}  // namespace

// Nothing is stored here: every way out returns a text, and the callers hand it to
// storeWhenChanged.
std::string readPictureSize(const BrowserState& state, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (!opensFile(record)) return record.description;
    FILE* file = openFile(slotFilePath(state, slot), "rb");
    if (!file) return record.description;
    PictureKind kind = pictureKindOf(file);
    unsigned width = 0, height = 0;
    bool found = false;
    if (kind != PictureKind::None) {
        // Drawn only once the kind is known, so files that are no pictures bring up no box.
        showReadingBox(record.name);
        found = pictureDimensions(file, kind, width, height);
    }
    std::fclose(file);
    if (!found) return record.description;
    std::string text = withPictureSize(record.description, width, height);
    // A description with no room left for the size stays whole.
    if (text.size() > static_cast<std::size_t>(DescriptionLimit)) {
        // A text of exactly DescriptionLimit characters still fits and does not come here.
        tellSizeDoesNotFit(record.name);
        return record.description;
    }
    return text;
}

void viewPicture(const BrowserState& state, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (!opensFile(record)) return;
    std::string path = slotFilePath(state, slot);
    FILE* file = openFile(path, "rb");
    if (!file) return;
    PictureKind kind = pictureKindOf(file);
    std::fclose(file);
    // Another kind of file gives the empty text, as does a viewer left out of the configuration,
    // and then no command runs.
    const char* viewer = kind == PictureKind::Jfif ? settings.jpgViewer
                         : kind == PictureKind::Gif ? settings.gifViewer
                                                    : "";
    // The configured value may carry options: "VIEW /F" becomes "VIEW /F " followed by the path.
    if (*viewer) runCommand(std::string(viewer) + " " + commandPath(path));
}

void pictureSizeOfOne(BrowserState& state) {
    int slot = cursorSlot(state);
    if (slotRecord(slot).size <= 0) return;
    storeWhenChanged(state, slot, readPictureSize(state, slot));
}

// Pictures are untagged when their size went in; other files stay tagged.
void pictureSizesOfTagged(BrowserState& state) {
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        if (!isTagged(slotRecord(slot))) continue;
        // When a size does not fit, the box waits for a key in the middle of this loop before the
        // next tagged entry is read.
        if (storeWhenChanged(state, slot, readPictureSize(state, slot))) setTagged(slotRecord(slot), false);
    }
}

void viewPictureUnderCursor(BrowserState& state) {
    int slot = cursorSlot(state);
    if (slotRecord(slot).size <= 0) return;
    viewPicture(state, slot);
    // The viewer may have drawn over the screen; the redraw also happens when none was started.
    redrawBrowserScreen(state);
}
