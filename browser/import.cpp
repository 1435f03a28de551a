// Descriptions from the FILE_ID.DIZ inside archives.
#include "browser/import.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/commands.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/process.h"
#include "ui/frame.h"

namespace {

constexpr int NameFieldWidth = 12;
constexpr char Separator = static_cast<char>(LineSeparator);
constexpr char EndOfFileMark = 0x1A;

// The option text that follows the program of each archiver.
std::string optionsOf(int index) {
    switch (index) {
    case UnzipArchiver: return settings.useInfoZip ? " -e -C " : " -e ";
    case ArjArchiver: return " e ";
    case RarArchiver: return " e -ep -std ";
    case LzhArchiver: return " x ";
    default: return "";
    }
}

// The plain name under which the archiver gets the archive: a link in its
// directory, of the archive's type (archivers add their own extension to a
// name without one).
std::string archiveLinkName(int index) {
    const ArchiverDef& archiver = settings.archivers[index];
    return "ARCHIVE." + std::string(archiver.typeName, strnlen(archiver.typeName, sizeof archiver.typeName));
}

void showReadingBox(const std::string& name) {
    drawBox(20, 9, {cp437("╔═══════════════════════════════════════╗"),
                    cp437("║ Reading FILE_ID.DIZ from              ║"),
                    cp437("╚═══════════════════════════════════════╝")});
    gotoXY(47, 10);
    writeText(boxText(name, NameFieldWidth));
}

void tellDizCut(const std::string& name) {
    drawBox(20, 9, {cp437("╔═══════════════════════════════════════╗"),
                    cp437("║ FILE_ID.DIZ of              is longer ║"),
                    cp437("║ than a description: only the lines    ║"),
                    cp437("║ that fit were taken.                  ║"),
                    cp437("╚═══════════════════════════════════════╝")});
    gotoXY(37, 10);
    writeText(boxText(name, NameFieldWidth));
    waitForAnyKey();
}

// Keeps the whole lines of a text that is too long, or that was not read to
// its end (its last line may be a part); a first line longer than a
// description is cut at the description's end.
std::string wholeLinesThatFit(const std::string& text) {
    constexpr std::size_t limit = DescriptionLimit;
    std::size_t end = text.rfind(Separator, limit);
    return text.substr(0, end != std::string::npos ? end : limit);
}

}  // namespace

int extractingArchiverOf(std::string_view header) {
    for (int index = 0; index <= settings.lastArchiverIndex && index < ArchiverCount; ++index) {
        if (index == ZipArchiver) continue;
        if (holdsSignature(header, settings.archivers[index])) return index;
    }
    return -1;
}

std::string extractCommand(int index, std::string_view quotedArchive) {
    const ArchiverDef& archiver = settings.archivers[index];
    std::string command(archiver.program, strnlen(archiver.program, sizeof archiver.program));
    command += optionsOf(index);
    command += quotedArchive;
    command += " FILE_ID.DIZ";
    if (index == LzhArchiver) command += " file_id.diz";
    return command;
}

DizText descriptionOfDiz(std::string_view bytes, bool more) {
    DizText diz;
    std::string& text = diz.text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char ch = bytes[i];
        if (ch == EndOfFileMark) {
            more = false;
            break;
        }
        if (ch == '\n') {
            text += Separator;
        } else if (ch == '\r') {
            // CRs before an LF end one line together with it; CRs before
            // anything else end a line each.
            std::size_t run = i;
            while (run < bytes.size() && bytes[run] == '\r') ++run;
            if (run < bytes.size() && bytes[run] == '\n') {
                text += Separator;
                i = run;
            } else {
                text.append(run - i, Separator);
                i = run - 1;
            }
        } else {
            text += ch == '\0' ? ' ' : ch;
        }
    }
    if (more || text.size() > static_cast<std::size_t>(DescriptionLimit)) {
        diz.text = wholeLinesThatFit(text);
        diz.cut = true;
    }
    return diz;
}

std::string importFileIdDiz(const BrowserState& state, int slot) {
    const std::string name = slotRecord(slot).name;
    std::string text = slotDescription(slot);
    if (name.empty() || !nameStaysInArea(name)) return text;
    const std::string archive = slotFilePath(state, slot);
    int index = extractingArchiverOf(readFirstBytes(archive, ArchiveHeaderBytes));
    if (index < 0) return text;

    showReadingBox(name);
    refreshConsole();   // the box stays on the screen while the archiver runs
    // The archiver works in a directory of its own, so that no FILE_ID.DIZ
    // but the one it extracts now can ever be read.
    std::string work = makePrivateDirectory();
    const std::string link = archiveLinkName(index);
    if (!work.empty() && linkIntoDirectory(work, link, archive)) {
        runCapturedCommand(work, extractCommand(index, shellQuote(link)));
        std::string bytes;
        bool more = false;
        if (readPrivateFile(work, "FILE_ID.DIZ", DizReadLimit, bytes, more) == PrivateFile::Read) {
            DizText diz = descriptionOfDiz(bytes, more);
            text = std::move(diz.text);
            if (diz.cut) tellDizCut(name);
        }
        removePrivateDirectory(work);
    }
    setCursorShape(CursorShape::Hidden);
    return text;
}

void importOneDescription(BrowserState& state) {
    int slot = cursorSlot(state);
    const FileRecord& record = slotRecord(slot);
    if (record.name.empty() || record.size <= 0) return;
    storeWhenChanged(state, slot, importFileIdDiz(state, slot));
    redrawBrowserScreen(state);
}

// Entries whose description changed are untagged; the others stay tagged.
void importTaggedDescriptions(BrowserState& state) {
    for (int slot = 0; slot <= state.last; ++slot) {
        const FileRecord& record = slotRecord(slot);
        if (!testBit(record.flags, Tagged) || record.name.empty() || record.size <= 0) continue;
        if (storeWhenChanged(state, slot, importFileIdDiz(state, slot))) slotRecord(slot).flags &= ~TaggedFlag;
    }
    if (testBit(state.listStatus, Modified)) redrawBrowserScreen(state);
}
