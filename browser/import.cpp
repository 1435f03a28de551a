// Descriptions from the FILE_ID.DIZ inside archives.
#include "browser/import.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "areas/counter.h"
#include "browser/commands.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/process.h"
#include "ui/frame.h"

namespace {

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

// How each archiver tells by its exit code that it extracted what it was
// asked for: codes 0 to lastExtracted. nothingMatched (-1: none) says that
// the archive holds no such member; an archiver without that code ends with
// success and extracts nothing. Every other code, and an end by a signal, is
// a failure, and whatever it left is not read. As the Debian archivers do:
// - Info-ZIP unzip: 1 is a warning after a complete extraction (bytes before
//   the archive); 11 nothing matched; 2 a damaged member (bad CRC), 5 no
//   password (no terminal to ask on), 9 a cut archive, 50 a full disk, 80-82
//   an interrupt, a method or a password it cannot handle.
// - arj: 1 nothing matched (an encrypted member is skipped the same way);
//   2 a fatal error (a cut archive), 3 a CRC error.
// - unrar-free: 1 an archive it cannot read or a member it could not write.
// - lhasa: 1 a CRC error or a cut archive (the cut file is left behind).
// arj and lhasa end with success on a full disk after writing an empty or
// cut file: the room left in the directory is looked at as well.
struct ExitCodes {
    int lastExtracted;
    int nothingMatched;
};
constexpr ExitCodes exitCodesOf[ArchiverCount] = {
    {1, 11},   // unZIP
    {0, -1},   // ZIP (never extracts)
    {0, 1},    // ARJ
    {0, -1},   // RAR
    {0, -1},   // LZH
    {0, -1},
};

enum class Outcome { Extracted, NothingMatched, Failed };

Outcome outcomeOf(int index, const CapturedRun& run) {
    if (!run.exited) return Outcome::Failed;
    if (run.exitCode >= 0 && run.exitCode <= exitCodesOf[index].lastExtracted) return Outcome::Extracted;
    if (run.exitCode == exitCodesOf[index].nothingMatched) return Outcome::NothingMatched;
    return Outcome::Failed;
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
    writeText(boxName(name));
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

constexpr std::size_t BoxWidth = 37;   // the text inside the boxes of 41 columns

// The last line that a program printed, as a terminal would have left it: a
// CR starts the line again, a backspace takes back a character, every other
// control byte is a blank, and runs of blanks are one.
std::string lastLineOf(std::string_view output) {
    std::size_t end = output.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return "";
    std::size_t begin = output.rfind('\n', end);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    std::string line;
    for (char ch : output.substr(begin, end + 1 - begin)) {
        if (ch == '\r') {
            line.clear();
        } else if (ch == '\b') {
            if (!line.empty()) line.pop_back();
        } else if (static_cast<unsigned char>(ch) <= ' ' || ch == 0x7F) {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += ch;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

constexpr const char* NoRoomLeft = "No room was left for temporary files.";

// No file an archiver extracts grows past this: far more than a FILE_ID.DIZ
// that is read (DizReadLimit), so that an archive made to fill the disk
// (a zip bomb) fails at once and fills nothing.
constexpr std::uint64_t ExtractedFileLimit = 1 << 20;

// Why an archiver's run failed, or "" when it did not.
std::string failureOf(int index, const CapturedRun& run, const std::string& work) {
    if (!privateDirectoryHasRoom(work)) return NoRoomLeft;
    if (outcomeOf(index, run) != Outcome::Failed) return "";
    // The archiver itself, or the shell that reports its end (128 + signal).
    if (run.signal == SIGXFSZ || (run.exited && run.exitCode == 128 + SIGXFSZ))
        return "It extracted a file larger than 1 MB.";
    std::string said = lastLineOf(run.output);
    if (!said.empty()) return said;
    if (run.signal != 0) return "It was ended by signal " + std::to_string(run.signal) + ".";
    return "It ended with exit code " + std::to_string(run.exitCode) + ".";
}

// What the archiver gave: the bytes of FILE_ID.DIZ, none, or a failure.
struct Extraction {
    std::string failure;   // why it failed; "" when it did not
    bool found = false;    // FILE_ID.DIZ was extracted and read
    std::string bytes;
    bool more = false;
};

// Runs the archiver in a directory of its own, so that no FILE_ID.DIZ but
// the one it extracts now can ever be read, on a link to the archive.
Extraction extractFileIdDiz(int index, const std::string& archive) {
    Extraction result;
    std::string work = makePrivateDirectory();
    if (work.empty()) {
        result.failure = "No directory for temporary files could be made.";
        return result;
    }
    const std::string link = archiveLinkName(index);
    if (!linkIntoDirectory(work, link, archive)) {
        result.failure = privateDirectoryHasRoom(work) ? "No link to the archive could be made." : NoRoomLeft;
    } else {
        CapturedRun run = runCapturedCommand(work, extractCommand(index, shellQuote(link)), ExtractedFileLimit);
        result.failure = failureOf(index, run, work);
        result.found = result.failure.empty() && outcomeOf(index, run) == Outcome::Extracted &&
                       readPrivateFile(work, "FILE_ID.DIZ", DizReadLimit, result.bytes, result.more) ==
                           PrivateFile::Read;
    }
    removePrivateDirectory(work);
    return result;
}

// A text on two rows of a box, the first ending after a whole word where
// one fits; what the second cannot hold is cut.
std::pair<std::string, std::string> twoRowsOf(const std::string& text) {
    if (text.size() <= BoxWidth) return {text, ""};
    std::size_t cut = text.rfind(' ', BoxWidth);
    if (cut == std::string::npos || cut == 0) return {text.substr(0, BoxWidth), text.substr(BoxWidth)};
    return {text.substr(0, cut), text.substr(cut + 1)};
}

void noteArchiveFailure(const std::string& name, const std::string& reason) {
    if (archiveFailures.count++ == 0) {
        archiveFailures.firstName = name;
        archiveFailures.firstReason = reason;
    }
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
    Extraction extraction = extractFileIdDiz(index, archive);
    if (!extraction.failure.empty()) {
        noteArchiveFailure(name, extraction.failure);
    } else if (extraction.found) {
        DizText diz = descriptionOfDiz(extraction.bytes, extraction.more);
        text = std::move(diz.text);
        if (diz.cut) tellDizCut(name);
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
