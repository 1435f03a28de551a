/*
 * Puts text on the console, copies it into the run's report when one is kept, and writes whole
 * output files. Data bytes are converted from code page 437 to UTF-8 before they reach either
 * place. Both failure reporters end in tellUnwritable, which marks the run as failed, and
 * writeOutputFile reports its own failures through them.
 */
#include "batch/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/run.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/textreader.h"

void putDataText(std::string_view bytes) {
    std::string utf8 = cp437GlyphsToUtf8(bytes);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void printDataText(std::string_view bytes) {
    putDataText(bytes);
    std::fflush(stdout);
}

void printRunText(BatchRun& run, std::string_view text) {
    printStdout(text);
    if (run.keepsReport) run.report += text;
}

void printRunData(BatchRun& run, std::string_view bytes, bool flush) {
    std::string utf8 = cp437GlyphsToUtf8(bytes);
    // Converted once, so the report gets the same UTF-8 as the console, not the raw bytes.
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    if (flush) std::fflush(stdout);
    if (run.keepsReport) run.report += utf8;
}

// openError matters only for CannotOpen; the other cases ignore it.
std::string listDamageText(ListDamage damage, int openError) {
    switch (damage) {
    case ListDamage::CannotOpen: return "it cannot be opened (" + fileFailureText(openError) + ")";
    case ListDamage::ZeroByte: return "a line holds a zero byte (a binary file?)";
    case ListDamage::LongDescription:
        return "a description is longer than " + std::to_string(DescriptionLimit) + " characters";
    case ListDamage::LongLine: return "a line is longer than " + std::to_string(TextLineBound / 1024) + " KB";
    case ListDamage::DataAfterEndMark: return "text follows its end-of-file mark (Ctrl-Z)";
    case ListDamage::ReadError: return "it could not be read to its end";
    case ListDamage::OutOfMemory: return "it does not fit in memory";
    case ListDamage::None: break;
    }
    return "";
}

// Reads the shared fileTable, so call it before another list is read into that.
void printListDamageNote(BatchRun& run) {
    if (fileTable.damage != ListDamage::None)
        printRunText(run, "        This area's list was not read whole: " +
                              listDamageText(fileTable.damage, fileTable.openError) + ".\n");
}

namespace {

// "Unable to write the file PATH (CAUSE)" and what follows the cause.
void tellUnwritable(BatchRun& run, std::string_view dosPath, std::string_view cause, std::string_view after) {
    run.outputFailed = true;
    printStdout("\aUnable to write the file ");
    printDataText(dosPath);
    // The parenthesis opened here is closed by `after`, which must therefore begin with ")".
    printStdout(" (" + std::string(cause) + std::string(after));
}

}  // namespace

void reportOutputFailure(BatchRun& run, std::string_view dosPath, int error, bool removed) {
    // No error number, or the one openFile gives for a device or a pipe.
    std::string cause = error != 0 && error != EINVAL ? std::strerror(error) : "not a regular file";
    tellUnwritable(run, dosPath, cause, removed ? "); what was written has been removed.\n" : ").\n");
}

void reportOutputFailure(BatchRun& run, std::string_view dosPath, std::string_view cause) {
    tellUnwritable(run, dosPath, cause, ").\n");
}

bool writeOutputFile(BatchRun& run, std::string_view dosPath, std::string_view bytes) {
    // Cleared so that a refusal that sets no errno is reported as 0, not as a stale error.
    errno = 0;
    FILE* file = openFile(dosPath, "wb");
    if (!file) {
        reportOutputFailure(run, dosPath, errno, false);
        return false;
    }
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = written ? 0 : errno;
    // Closing flushes buffered bytes, so a full disk may show only here. The file is closed even
    // after a failed write, whose earlier error is then kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return true;
    // The error was saved beforehand, so deleting cannot change the cause told.
    reportOutputFailure(run, dosPath, error, deleteFile(dosPath));
    return false;
}
