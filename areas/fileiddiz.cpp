// The FILE_ID.DIZ inside an archive.
#include "areas/fileiddiz.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "config/settings.h"
#include "os/files.h"
#include "os/process.h"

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
    std::string failure;
    bool found = false;
    std::string bytes;
    bool more = false;
};

Extraction extractIntoPrivateDirectory(int index, const std::string& archive) {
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

}  // namespace

int extractingArchiverOf(std::string_view header) {
    for (int index = 0; index <= settings.lastArchiverIndex && index < ArchiverCount; ++index) {
        if (index == ZipArchiver) continue;
        if (holdsSignature(header, settings.archivers[index])) return index;
    }
    return -1;
}

int extractingArchiverOfFile(const std::string& dosPath) {
    return extractingArchiverOf(readFirstBytes(dosPath, ArchiveHeaderBytes));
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

std::string wholeLinesThatFit(const std::string& text) {
    constexpr std::size_t limit = DescriptionLimit;
    std::size_t end = text.rfind(Separator, limit);
    return text.substr(0, end != std::string::npos ? end : limit);
}

DizExtraction extractFileIdDiz(int index, const std::string& archivePath) {
    Extraction extraction = extractIntoPrivateDirectory(index, archivePath);
    DizExtraction result;
    result.failure = std::move(extraction.failure);
    result.found = extraction.found;
    if (result.found) result.diz = descriptionOfDiz(extraction.bytes, extraction.more);
    return result;
}
