// Picture sizes in front of descriptions, and the picture viewer.
#include "browser/pictures.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "areas/counter.h"
#include "areas/filetable.h"
#include "browser/commands.h"
#include "browser/import.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/process.h"
#include "ui/frame.h"

namespace {

constexpr int StartOfFrame = 0xC0;   // the baseline frame marker follows an 0xFF

enum class PictureKind { None, Jfif, Gif };

// A JPEG with the JFIF identifier, or a GIF, by its first bytes; the file
// stands after the bytes read.
PictureKind pictureKindOf(FILE* file) {
    unsigned char first[11];
    std::size_t got = std::fread(first, 1, 4, file);
    if (got == 4 && std::memcmp(first, "GIF8", 4) == 0) return PictureKind::Gif;
    if (got < 1 || first[0] != 0xFF) return PictureKind::None;
    got += std::fread(first + got, 1, sizeof first - got, file);
    if (got == sizeof first && std::memcmp(first + 6, "JFIF", 5) == 0) return PictureKind::Jfif;
    return PictureKind::None;
}

bool readBytes(FILE* file, unsigned char* bytes, std::size_t count) {
    return std::fread(bytes, 1, count, file) == count;
}

// From offset 11 on, byte by byte, to the first 0xFF whose next byte is 0xC0
// (the byte after an 0xFF is its partner, whatever it is); then the precision
// and length are skipped and the height and width read, high byte first.
bool jfifSize(FILE* file, unsigned& width, unsigned& height) {
    if (std::fseek(file, 11, SEEK_SET) != 0) return false;
    for (;;) {
        int ch = std::getc(file);
        if (ch == EOF) return false;
        if (ch != 0xFF) continue;
        int partner = std::getc(file);
        if (partner == EOF) return false;
        if (partner == StartOfFrame) break;
    }
    unsigned char frame[7];
    if (!readBytes(file, frame, sizeof frame)) return false;
    height = frame[3] << 8 | frame[4];
    width = frame[5] << 8 | frame[6];
    return true;
}

// The logical screen size at offsets 6 to 9, low byte first.
bool gifSize(FILE* file, unsigned& width, unsigned& height) {
    unsigned char size[4];
    if (std::fseek(file, 6, SEEK_SET) != 0 || !readBytes(file, size, sizeof size)) return false;
    width = size[0] | size[1] << 8;
    height = size[2] | size[3] << 8;
    return true;
}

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

// The size goes in front of the text, but behind a download counter, which
// has to stay at the start for the BBS to find it.
std::string withPictureSize(const std::string& description, unsigned width, unsigned height) {
    std::string size = std::to_string(width) + "x" + std::to_string(height) + " ";
    return keepDownloadCounter(description, size.append(textAfterDownloadCounter(description)));
}

bool opensFile(const FileRecord& record) { return !record.name.empty() && nameStaysInArea(record.name); }

}  // namespace

std::string readPictureSize(const BrowserState& state, int slot) {
    const FileRecord& record = slotRecord(slot);
    if (!opensFile(record)) return record.description;
    FILE* file = openFile(slotFilePath(state, slot), "rb");
    if (!file) return record.description;
    PictureKind kind = pictureKindOf(file);
    unsigned width = 0, height = 0;
    bool found = false;
    if (kind != PictureKind::None) {
        showReadingBox(record.name);
        found = kind == PictureKind::Jfif ? jfifSize(file, width, height) : gifSize(file, width, height);
    }
    std::fclose(file);
    if (!found) return record.description;
    std::string text = withPictureSize(record.description, width, height);
    // A description with no room left for the size stays whole.
    if (text.size() > static_cast<std::size_t>(DescriptionLimit)) {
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
    const char* viewer = kind == PictureKind::Jfif ? settings.jpgViewer
                         : kind == PictureKind::Gif ? settings.gifViewer
                                                    : "";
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
        if (storeWhenChanged(state, slot, readPictureSize(state, slot))) setTagged(slotRecord(slot), false);
    }
}

void viewPictureUnderCursor(BrowserState& state) {
    int slot = cursorSlot(state);
    if (slotRecord(slot).size <= 0) return;
    viewPicture(state, slot);
    redrawBrowserScreen(state);
}
