#include "batch/compress.h"

#include "config/settings.h"
#include "batch/filelists.h"
#include "batch/output.h"
#include "batch/run.h"
#include "console/cp437.h"
#include "os/files.h"
#include "os/process.h"

namespace {

// The switches that move a list into the archive without its directory path.
const char* switchText(int index) {
    switch (index) {
    case ZipArchiver: return " -mj ";
    case ArjArchiver: return " m -e ";
    case RarArchiver: return " mf -ep -std ";
    case LzhArchiver: return " m ";
    default: return "";
    }
}

void packList(int index, const char* listPath) {
    std::string command = compressCommand(index, listPath);
    printStdout("\nExecuting '");
    printDataText(command);
    printStdout("'\n\n");
    runCommand(command);
}

}  // namespace

// A "." counts as the start of an extension only inside the file name itself:
// one in a directory name never cuts the path.
std::string archiveName(std::string_view listPath) {
    size_t dot = listPath.rfind('.');
    if (dot == std::string_view::npos || listPath.size() < 4 || listPath.size() - dot - 1 > 3)
        return std::string(listPath);
    if (listPath.find_first_of("\\/", dot) != std::string_view::npos)
        return std::string(listPath);
    return std::string(listPath.substr(0, dot));
}

std::string compressCommand(int index, std::string_view listPath) {
    std::string command = settings.archivers[index].program;
    command += switchText(index);
    command += commandPath(archiveName(listPath));
    command += ' ';
    command += commandPath(listPath);
    return command;
}

void compressFileLists(const BatchRun& run) {
    int archiverIndex = run.options.archiverIndex;
    if (archiverIndex <= 0 || archiverIndex >= ArchiverCount)
        return;
    // A list without a path, or one that could not be written, is not packed.
    if (allFilesListWritten(run.lists))
        packList(archiverIndex, settings.allFilesList);
    if (!newFilesListWritten(run.lists))
        return;
    if (run.lists.totals.newCount > 0)
        packList(archiverIndex, settings.newFilesList);
    else
        deleteFile(settings.newFilesList);
}
