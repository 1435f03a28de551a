/*
 * Prepares a BBS in a temporary directory for batch mode and runs command lines on it, giving back
 * the console text and the exit code. SetUp has to run first, since it sets the list paths, the
 * limits and a fixed clock that the runs depend on. A run happens either inside the test process,
 * with its standard output captured, or in a forked child whose files may not grow past a limit.
 * Tests then look at the written lists through paths relative to the temporary directory.
 */
#include "tests/support/batchfixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "batch/batch.h"
#include "config/settings.h"
#include "os/clock.h"

// Puts the count at column 68: a shorter start is padded with spaces to 67 characters and a longer
// one is cut there.
std::string areaLine(std::string start, const std::string& count) {
    start.resize(67, ' ');
    return start + count + "\n";
}

void BatchFixture::SetUp() {
    BbsFixture::SetUp();
    useLists("C:\\LISTS\\ALLFILES.TXT", "C:\\LISTS\\NEWFILES.TXT");
    std::filesystem::create_directories(tempDir + "/LISTS");
    settings.newFilesDays = 7;
    settings.maxLevel = 64;
    fixDateTime(LocalDateTime{1998, 5, 20, 3, 0, 0});
}

void BatchFixture::TearDown() {
    clearFixedDateTime();
    BbsFixture::TearDown();
}

void BatchFixture::useLists(const char* allFiles, const char* newFiles) {
    std::snprintf(settings.allFilesList, sizeof settings.allFilesList, "%s", allFiles);
    std::snprintf(settings.newFilesList, sizeof settings.newFilesList, "%s", newFiles);
}

BatchResult BatchFixture::run(const char* commandLine) {
    BatchResult result;
    testing::internal::CaptureStdout();
    result.exitCode = runBatchMode(lastRun, commandLine);
    result.console = testing::internal::GetCapturedStdout();
    return result;
}

BatchResult BatchFixture::runWithFileSizeLimit(const char* commandLine, rlim_t fileSizeLimit) {
    BatchResult result;
    int ends[2];
    if (pipe(ends) != 0) return result;
    // Text still buffered here would be copied into the child and come out twice.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], 1);
        // Going over the limit normally kills the process with this signal. Ignored, it lets the
        // write fail with an error that batch mode can report. The limit is set in the child so
        // that the test process keeps its own.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        int exitCode = runBatchMode(commandLine);
        // _exit does not flush stdio, so without this the end of the console text would be lost.
        std::fflush(stdout);
        _exit(exitCode);
    }
    close(ends[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) result.console.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string BatchFixture::file(const std::string& relative) const { return readHostFile(tempDir + "/" + relative); }

bool BatchFixture::exists(const std::string& relative) const {
    return std::filesystem::exists(tempDir + "/" + relative);
}
