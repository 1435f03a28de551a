#include "batch/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/run.h"
#include "console/cp437.h"
#include "os/files.h"

void putDataText(std::string_view bytes) {
    std::string utf8 = cp437GlyphsToUtf8(bytes);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void printDataText(std::string_view bytes) {
    putDataText(bytes);
    std::fflush(stdout);
}

void reportOutputFailure(BatchRun& run, std::string_view dosPath, int error, bool removed) {
    run.outputFailed = true;
    printStdout("\aUnable to write the file ");
    printDataText(dosPath);
    // No error number, or the one openFile gives for a device or a pipe.
    std::string cause = error != 0 && error != EINVAL ? std::strerror(error) : "not a regular file";
    printStdout(" (" + cause + (removed ? "); what was written has been removed.\n" : ").\n"));
}

bool writeOutputFile(BatchRun& run, std::string_view dosPath, std::string_view bytes) {
    errno = 0;
    FILE* file = openFile(dosPath, "wb");
    if (!file) {
        reportOutputFailure(run, dosPath, errno, false);
        return false;
    }
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = written ? 0 : errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return true;
    reportOutputFailure(run, dosPath, error, deleteFile(dosPath));
    return false;
}
