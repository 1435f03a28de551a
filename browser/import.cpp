// Descriptions from the FILE_ID.DIZ inside archives.
#include "browser/import.h"

#include <string>
#include <utility>

#include "areas/counter.h"
#include "browser/commands.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "ui/frame.h"

void showDizReadingBox(std::string_view name) {
    drawBox(20, 9, {cp437("╔═══════════════════════════════════════╗"),
                    cp437("║ Reading FILE_ID.DIZ from              ║"),
                    cp437("╚═══════════════════════════════════════╝")});
    gotoXY(47, 10);
    writeText(boxName(name));
    refreshConsole();   // the box stays on the screen while the archiver runs
}

void tellDizCut(const std::string& name) {
    drawBox(20, 9, {cp437("╔═══════════════════════════════════════╗"),
                    cp437("║ FILE_ID.DIZ of              is longer ║"),
                    cp437("║ than a description: only the lines    ║"),
                    cp437("║ that fit were taken.                  ║"),
                    cp437("╚═══════════════════════════════════════╝")});
    gotoXY(37, 10);
    writeText(boxName(name));
    waitForAnyKey();
}

namespace {

constexpr std::size_t BoxWidth = 37;   // the text inside the boxes of 41 columns

// A text on two rows of a box, the first ending after a whole word where
// one fits; what the second cannot hold is cut.
std::pair<std::string, std::string> twoRowsOf(const std::string& text) {
    if (text.size() <= BoxWidth) return {text, ""};
    std::size_t cut = text.rfind(' ', BoxWidth);
    if (cut == std::string::npos || cut == 0) return {text.substr(0, BoxWidth), text.substr(BoxWidth)};
    return {text.substr(0, cut), text.substr(cut + 1)};
}

}  // namespace

void noteArchiveFailure(const std::string& name, const std::string& reason) {
    if (archiveFailures.count++ == 0) {
        archiveFailures.firstName = name;
        archiveFailures.firstReason = reason;
    }
}

std::string importFileIdDiz(const BrowserState& state, int slot) {
    const std::string name = slotRecord(slot).name;
    std::string text = slotDescription(slot);
    if (name.empty() || !nameStaysInArea(name)) return text;
    const std::string archive = slotFilePath(state, slot);
    int index = extractingArchiverOfFile(archive);
    if (index < 0) return text;

    showDizReadingBox(name);
    DizExtraction extraction = extractFileIdDiz(index, archive);
    if (!extraction.failure.empty()) {
        noteArchiveFailure(name, extraction.failure);
    } else if (extraction.found) {
        text = std::move(extraction.diz.text);
        if (extraction.diz.cut) tellDizCut(name);
    }
    setCursorShape(CursorShape::Hidden);
    return text;
}

ArchiveFailures archiveFailures;

bool tellArchiveFailures() {
    if (archiveFailures.count == 0) return false;
    const auto [first, second] = twoRowsOf(archiveFailures.firstReason);
    const std::string name = boxName(archiveFailures.firstName);
    const std::string top = boxTop(BoxWidth), bottom = boxBottom(BoxWidth);
    auto row = [](const std::string& text) { return boxRow(text, BoxWidth); };
    if (archiveFailures.count == 1) {
        drawBox(20, 9, {top, row("The archiver failed on " + name), row(first), row(second),
                        row("Nothing was taken from it."), bottom});
    } else {
        drawBox(20, 9, {top, row("The archiver failed on " + std::to_string(archiveFailures.count) + " archives,"),
                        row("first on " + name + ":"), row(first), row(second), row("Nothing was taken from them."),
                        bottom});
    }
    archiveFailures = {};
    waitForAnyKey();
    return true;
}

namespace {

void tellCounterCut(const std::string& name) {
    drawBox(20, 9, {cp437("╔═══════════════════════════════════════╗"),
                    cp437("║ FILE_ID.DIZ of              does not  ║"),
                    cp437("║ fit behind the download counter: only ║"),
                    cp437("║ the lines that fit were taken.        ║"),
                    cp437("╚═══════════════════════════════════════╝")});
    gotoXY(37, 10);
    writeText(boxName(name));
    waitForAnyKey();
}

// The text that I and Alt-I store: the FILE_ID.DIZ text behind the download
// counter that the description begins with, so that the BBS's count stays.
// Together they may be longer than a description: then the whole lines that
// fit are kept, the counter first, and the sysop is told.
std::string importedDescription(const BrowserState& state, int slot) {
    const std::string stored = slotDescription(slot);
    std::string text = importFileIdDiz(state, slot);
    if (text == stored) return text;   // nothing was imported
    text = keepDownloadCounter(stored, text);
    if (text.size() > static_cast<std::size_t>(DescriptionLimit)) {
        text = wholeLinesThatFit(text);
        tellCounterCut(slotRecord(slot).name);
    }
    return text;
}

}  // namespace

void importOneDescription(BrowserState& state) {
    int slot = cursorSlot(state);
    const FileRecord& record = slotRecord(slot);
    if (record.name.empty() || record.size <= 0) return;
    storeWhenChanged(state, slot, importedDescription(state, slot));
    tellArchiveFailures();
    redrawBrowserScreen(state);
}

// Entries whose description changed are untagged; the others stay tagged.
void importTaggedDescriptions(BrowserState& state) {
    for (int slot = 0; slot <= lastSlot(); ++slot) {
        const FileRecord& record = slotRecord(slot);
        if (!isTagged(record) || record.name.empty() || record.size <= 0) continue;
        if (storeWhenChanged(state, slot, importedDescription(state, slot))) setTagged(slotRecord(slot), false);
    }
    if (tellArchiveFailures() || isModified(state)) redrawBrowserScreen(state);
}
