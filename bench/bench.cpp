// morvanti-bench: measures the program's costly paths against the floor of
// the work they cannot avoid, and prints one compact table.
//
//  (a) readFileList of a FILES.BBS of 2,048 entries with its directory, against
//      reading that file and listing that directory once;
//  (b) the bytes the terminal backend (xterm-256color, output to a file) sends
//      for a full redraw of the browser on that list, one Down and one PgDn;
//  (c) FileList and BestDownload on a synthetic BBS of 200 areas x 2,000
//      files, against reading every FILES.BBS and listing every download
//      directory once, and the peak memory as the BBS grows.
//
// The BBSes are laid out by morvanti-demo (found beside this program) in a
// temporary directory that is removed at the end. "morvanti-bench --areas N"
// makes the large synthetic BBS of (c) N areas instead of 200 (quick runs).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "batch/batch.h"
#include "browser/browser.h"
#include "console/console.h"
#include "console/terminal.h"
#include "os/paths.h"
#include "os/process.h"
#include "tools/bbsbuilder.h"
#include "ui/frame.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string toolDirectory;
std::string workDirectory;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fastest of `runs` runs of `work`, in seconds.
double fastestOf(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        work();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs `work` with standard output sent to /dev/null.
void withoutStdout(const std::function<void()>& work) {
    std::fflush(stdout);
    int saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::close(null);
    work();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
}

// Lays out a synthetic BBS with the demo tool; false when that failed.
bool makeBbs(const std::string& dir, int areas, int files) {
    std::string command = shellQuote(toolDirectory + "/morvanti-demo") + " --areas " + std::to_string(areas) +
                          " --files " + std::to_string(files) + " " + shellQuote(dir) + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

// Makes the BBS in `dir` the current one: its MORVANTI.CFG is read with the
// program's own reader, as start-up does.
bool enterBbs(const std::string& dir) {
    if (::chdir(dir.c_str()) != 0) return false;
    clearDriveMap();
    int result = 1;
    withoutStdout([&] { result = readConfiguration(); });
    return result == 0;
}

// The floor of loading one area: read its list whole, list its directory once
// with the size and date of every entry.
struct AreaOnDisk {
    std::string listFile;
    std::string directory;
};

size_t readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    static char buffer[1 << 16];
    size_t total = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(n);
    ::close(fd);
    return total;
}

size_t listWholeDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return 0;
    size_t count = 0;
    struct stat info;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) ++count;
    }
    ::closedir(dir);
    return count;
}

void readFloor(const std::vector<AreaOnDisk>& areas) {
    for (const AreaOnDisk& area : areas) {
        readWholeFile(area.listFile);
        listWholeDirectory(area.directory);
    }
}

// The areas of the current BBS's SYSFILE.DAT, as host paths (worked out
// before any timing starts).
std::vector<AreaOnDisk> areasOnDisk() {
    std::vector<AreaOnDisk> areas;
    std::string sysfile = readHostFile(hostPath(std::string(settings.bbsDirectory) + "SYSFILE.DAT"));
    for (size_t at = 0; at + AreaRecordSize <= sysfile.size(); at += AreaRecordSize) {
        std::string downloadPath(sysfile.c_str() + at + 112, strnlen(sysfile.c_str() + at + 112, 40));
        std::string listPath(sysfile.c_str() + at + 152, strnlen(sysfile.c_str() + at + 152, 51));
        if (listPath.empty()) listPath = downloadPath + "FILES.BBS";
        areas.push_back({hostPath(listPath), hostPath(downloadPath)});
    }
    return areas;
}

// ---------------------------------------------------------------------------
// The table.

struct Row {
    std::string what;
    std::string measured;
    std::string floor;
    std::string ratio;
    std::string goal;
    std::string verdict;
};
std::vector<Row> rows;

std::string formatSeconds(double seconds) {
    char text[32];
    if (seconds < 1.0)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string formatRatio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}

void addTimeRow(const std::string& what, double measured, double floor, double goal) {
    double ratio = measured / floor;
    char goalText[32];
    std::snprintf(goalText, sizeof goalText, "<= %.1fx", goal);
    rows.push_back({what, formatSeconds(measured), formatSeconds(floor), formatRatio(ratio), goalText,
                    ratio <= goal ? "met" : "MISSED"});
}

void addNoteRow(const std::string& what, const std::string& note) { rows.push_back({what, note, "", "", "", ""}); }

void printTable() {
    std::printf("\n%-48s %12s %12s %8s %10s  %s\n", "benchmark", "measured", "floor", "ratio", "goal", "");
    std::printf("%s\n", std::string(100, '-').c_str());
    for (const Row& row : rows)
        std::printf("%-48s %12s %12s %8s %10s  %s\n", row.what.c_str(), row.measured.c_str(), row.floor.c_str(),
                    row.ratio.c_str(), row.goal.c_str(), row.verdict.c_str());
}

// ---------------------------------------------------------------------------
// (a) Loading one list of 2,048 entries.

void benchmarkListLoad() {
    std::string dir = workDirectory + "/list";
    if (!makeBbs(dir, 1, 2048) || !enterBbs(dir)) {
        addNoteRow("(a) readFileList, 2,048 entries", "no BBS (demo tool or configuration failed)");
        return;
    }
    std::vector<AreaOnDisk> areas = areasOnDisk();
    readFloor(areas);   // warm the cache
    int count = readFileList(1, 0);
    if (count != 2048) {
        addNoteRow("(a) readFileList, 2,048 entries", "read " + std::to_string(count) + " entries: not built yet?");
        return;
    }
    double floor = fastestOf(20, [&] { readFloor(areas); });
    double measured = fastestOf(20, [] { readFileList(1, 0); });
    addTimeRow("(a) readFileList, 2,048 entries", measured, floor, 2.0);
}

// ---------------------------------------------------------------------------
// (b) Bytes sent to the terminal.

// Stands between the console and the terminal backend: hands the browser its
// keys from a script and notes how many bytes the terminal output holds each
// time a key byte is read (the screen has just been brought up to date).
class CountingBackend : public ConsoleBackend {
public:
    CountingBackend(ConsoleBackend* terminal, FILE* out, std::vector<int> keys)
        : terminal_(terminal), out_(out), keys_(std::move(keys)) {}
    void present(const Console& screen) override { terminal_->present(screen); }
    int readKey() override {
        if (next_ < keys_.size()) {
            sizeAtRead.push_back(outputSize());
            return keys_[next_++];
        }
        // The script is done: leave without saving, whatever is asked.
        return ++extra_ % 2 ? 27 : 'N';
    }
    void bell() override { terminal_->bell(); }
    long outputSize() {
        std::fflush(out_);
        struct stat info;
        return ::fstat(::fileno(out_), &info) == 0 ? static_cast<long>(info.st_size) : 0;
    }
    std::vector<long> sizeAtRead;   // one per scripted key byte

private:
    ConsoleBackend* terminal_;
    FILE* out_;
    std::vector<int> keys_;
    size_t next_ = 0;
    unsigned extra_ = 0;
};

void benchmarkTerminalBytes() {
    const char* what = "(b) terminal bytes";
    if (!enterBbs(workDirectory + "/list")) {
        addNoteRow(what, "no BBS (demo tool or configuration failed)");
        return;
    }
    FILE* in = std::fopen("/dev/null", "r");
    FILE* out = std::fopen((workDirectory + "/terminal.out").c_str(), "w+");
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    if (!in || !out || !startTerminalOn(in, out, "xterm-256color")) {
        addNoteRow(what, "the terminal backend did not start");
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        return;
    }
    const int Extended = 0, DownScan = 80, PgDnScan = 81, Esc = 27;
    CountingBackend counting(consoleBackend(), out, {Extended, DownScan, Extended, PgDnScan, Esc});
    long start = counting.outputSize();
    setConsoleBackend(&counting);
    resetConsole();
    drawScreenFrame(true);
    browseArea(1);
    stopTerminal(false);
    std::fclose(in);
    std::fclose(out);
    const std::vector<long>& at = counting.sizeAtRead;
    if (at.size() < 5) {
        addNoteRow(what, "the browser read " + std::to_string(at.size()) + " of the 5 key bytes");
        return;
    }
    // Key bytes: 0 80 (Down), 0 81 (PgDn), 27. What a key costs is what was
    // sent between reading its last byte and reading the next key's first.
    long full = at[0] - start;
    long down = at[2] - at[1];
    long pageDown = at[4] - at[3];
    auto bytes = [](long n) { return std::to_string(n) + " B"; };
    rows.push_back({"(b) terminal bytes: full redraw of the browser", bytes(full), "", "", "", ""});
    rows.push_back({"(b) terminal bytes: Down", bytes(down), "", "", "<= 200 B", down <= 200 ? "met" : "MISSED"});
    rows.push_back({"(b) terminal bytes: PgDn", bytes(pageDown), "", "", "<= 4096 B", pageDown <= 4096 ? "met" : "MISSED"});
}

// ---------------------------------------------------------------------------
// (c) The batch commands over a synthetic BBS.

struct BatchResult {
    bool ok = false;
    double floor = 0, fileList = 0, bestDownload = 0;
    long peakKb = 0;
};

BatchResult runBatchBenchmark(const std::string& dir, int areaCount, int fileCount, int runs) {
    BatchResult result;
    if (!makeBbs(dir, areaCount, fileCount) || !enterBbs(dir)) return result;
    std::vector<AreaOnDisk> areas = areasOnDisk();
    readFloor(areas);   // warm the cache
    result.floor = fastestOf(runs, [&] { readFloor(areas); });
    withoutStdout([&] {
        result.fileList = fastestOf(runs, [] { runBatchMode("FileList"); });
        result.bestDownload = fastestOf(runs, [] { runBatchMode("BestDownload"); });
    });
    result.peakKb = peakMemoryKb();
    result.ok = true;
    return result;
}

int largeAreaCount = 200;

void benchmarkBatch() {
    const int fileCount = 2000;
    std::printf("laying out synthetic BBSes of 20 and %d areas x %d files ...\n", largeAreaCount, fileCount);
    std::fflush(stdout);
    BatchResult small = runBatchBenchmark(workDirectory + "/small", 20, fileCount, 2);
    BatchResult large = runBatchBenchmark(workDirectory + "/large", largeAreaCount, fileCount, 1);
    if (!small.ok || !large.ok) {
        addNoteRow("(c) batch on 200 areas x 2,000 files", "no BBS (demo tool or configuration failed)");
        return;
    }
    if (!fs::exists(hostPath(settings.allFilesList)) || fs::file_size(hostPath(settings.allFilesList)) < 1000) {
        addNoteRow("(c) batch on 200 areas x 2,000 files", "FileList wrote no list: not built yet?");
        return;
    }
    addTimeRow("(c) FileList, " + std::to_string(largeAreaCount) + " areas x 2,000 files", large.fileList, large.floor, 1.3);
    addTimeRow("(c) BestDownload, " + std::to_string(largeAreaCount) + " areas x 2,000 files", large.bestDownload, large.floor, 1.3);
    char small_[32], large_[32], growth[32];
    std::snprintf(small_, sizeof small_, "%.1f MB", small.peakKb / 1024.0);
    std::snprintf(large_, sizeof large_, "%.1f MB", large.peakKb / 1024.0);
    double grown = (large.peakKb - small.peakKb) / 1024.0;
    std::snprintf(growth, sizeof growth, "+%.1f MB", grown);
    rows.push_back({"(c) peak memory, 20 -> " + std::to_string(largeAreaCount) + " areas", large_, small_, growth, "flat",
                    grown <= 4.0 ? "met" : "MISSED"});
}

// The synthetic BBSes hold some 440,000 small files: in memory (/dev/shm) when
// there is room, so that writing them back to disk does not disturb the runs.
std::string makeWorkDirectory() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    fs::space_info shm = fs::space("/dev/shm", error);
    if (!error && shm.available > (4ull << 30)) base = "/dev/shm";
    std::string pattern = (base / "morvanti-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return "";
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    // --areas N: a smaller (or larger) synthetic BBS for (c), for quick runs.
    if (argc == 3 && std::string(argv[1]) == "--areas") largeAreaCount = std::max(20, std::atoi(argv[2]));
    std::error_code error;
    toolDirectory = fs::read_symlink("/proc/self/exe", error).parent_path().string();
    if (error || !fs::exists(toolDirectory + "/morvanti-demo")) {
        std::fprintf(stderr, "morvanti-bench: morvanti-demo is not beside this program\n");
        return 1;
    }
    workDirectory = makeWorkDirectory();
    if (workDirectory.empty()) {
        std::fprintf(stderr, "morvanti-bench: cannot make a temporary directory\n");
        return 1;
    }
    if (!allocateFileTable()) {
        std::fprintf(stderr, "morvanti-bench: the file table cannot be allocated\n");
        fs::remove_all(workDirectory, error);
        return 1;
    }
    std::printf("Morvanticelle benchmarks (work directory %s)\n", workDirectory.c_str());
    Clock::time_point start = Clock::now();
    benchmarkListLoad();
    benchmarkTerminalBytes();
    benchmarkBatch();
    printTable();
    std::printf("\nfloor: reading each list file whole and listing its directory once (with sizes and dates)\n");
    std::printf("total time %.1f s\n", secondsSince(start));
    releaseFileTable();
    if (::chdir("/") != 0) std::perror("chdir");
    fs::remove_all(workDirectory, error);
    return 0;
}
