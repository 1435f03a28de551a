// morvanti-bench: measures the program's costly paths against the floor of
// the work they cannot avoid, and prints one compact table.
//
//  (a) readFileList of a FILES.BBS of 2,048 and of 100,000 entries with their
//      directories, against reading that file and listing that directory once;
//      sorting the 100,000 entries by name, against sorting the indices of
//      their names with strcasecmp; saving them (F2), against the least a save
//      can do (laying the bytes out in memory of their own, writing them into
//      a new file with an fsync, keeping the old file as the backup, renaming
//      the new one over it and flushing the directory); the peak
//      memory of loading each list (and the real list BFDS_FILES.BBS), each in
//      a process of its own, for 100,000 entries against twice the list file
//      and 4 MB;
//  (b) the bytes the terminal backend (xterm-256color, output to a file) sends
//      for a full redraw of the browser on the 2,048-entry list, one Down and
//      one PgDn, and for Alt-I over 30 ZIP archives (made by the real zip);
//  (c) FileList and BestDownload on a synthetic BBS of 200 areas x 2,000
//      files, against reading every FILES.BBS and writing as many bytes as
//      the command writes (for FileList also listing every download
//      directory once; BestDownload lists none); the peak memory of the
//      program as the BBS grows; FileList with HtmlDirectory set (the
//      lists and the web pages), against FileList without it; Check on such
//      a BBS of names and sizes found once (morvanti-demo --unique), against
//      FileList on it;
//  (d) in the temporary directory on disk: Alt-D of 2,500, 5,000 and 10,000
//      files whose list names them in another case than the disk, against
//      unlinking them; Alt-C of 200 files into an area of 20,000, against
//      copying them as cp does; C of a 1 GiB file, against that copy and a
//      sync; M of it within one file system, which must take milliseconds.
//
// Times are CPU time (user + system) of this process, with floor and measured
// runs taken in turn: the machine is shared, and wall-clock time would mostly
// measure what else runs on it. (a) keeps the fastest of each; the long runs
// of (c) keep the run whose ratio to the floor run beside it is the median,
// each command taken in a turn of its own with its floor.
//
// The BBSes are laid out in a temporary directory (in /dev/shm when there is
// room) that is removed at the end. "morvanti-bench --areas N" makes the
// large synthetic BBS of (c) N areas instead of 200, "--batch" runs (c)
// alone and "--files" (d) alone (quick runs).
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/filetable.h"
#include "areas/listmerge.h"
#include "areas/find.h"
#include "batch/batch.h"
#include "batch/run.h"
#include "browser/browser.h"
#include "browser/sort.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "tools/bbsbuilder.h"
#include "ui/frame.h"

namespace fs = std::filesystem;

namespace {

std::string toolDirectory;
std::string workDirectory;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double cpuSecondsOf(const std::function<void()>& work) {
    double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

// Runs each piece of work `runs` times, the pieces in turn: times[piece][run].
std::vector<std::vector<double>> timesInTurn(int runs, const std::vector<std::function<void()>>& pieces) {
    std::vector<std::vector<double>> times(pieces.size());
    for (int run = 0; run < runs; ++run)
        for (size_t i = 0; i < pieces.size(); ++i) times[i].push_back(cpuSecondsOf(pieces[i]));
    return times;
}

// The fastest time of each piece, run in turn: a disturbance from outside
// then hits one run of one piece, not all runs of it.
std::vector<double> fastestInTurn(int runs, const std::vector<std::function<void()>>& pieces) {
    std::vector<double> best;
    for (const std::vector<double>& times : timesInTurn(runs, pieces))
        best.push_back(*std::min_element(times.begin(), times.end()));
    return best;
}

// A measured run and the floor run taken just before it.
struct RunPair {
    double measured = 0, floor = 0;
};

// Of the runs taken in turn with their floor, the one whose ratio to its
// floor is the median. Long runs on a shared machine meet slow spells that
// last seconds: a run and its floor, taken side by side, mostly meet the
// same, while the fastest of each may come from different spells.
RunPair medianPair(const std::vector<double>& floors, const std::vector<double>& measured) {
    std::vector<RunPair> pairs;
    for (size_t run = 0; run < floors.size() && run < measured.size(); ++run)
        pairs.push_back({measured[run], floors[run]});
    if (pairs.empty()) return {};
    auto middle = pairs.begin() + static_cast<long>(pairs.size() / 2);
    std::nth_element(pairs.begin(), middle, pairs.end(), [](const RunPair& a, const RunPair& b) {
        return a.measured / a.floor < b.measured / b.floor;
    });
    return *middle;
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

// Peak memory (the resident set, KB) of a program run on its own, its output
// sent to /dev/null; -1 when it failed. A process's peak counts what it held
// before it replaced itself with the program, so the program is started by a
// fresh, small process ("morvanti-bench --peak PROGRAM ARGS...") which waits
// for it and prints its peak.
long peakKbOfRun(const std::vector<std::string>& arguments, const std::string& directory) {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::close(ends[1]);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        std::string self = toolDirectory + "/morvanti-bench";
        std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>("--peak")};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    std::string answer;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atol(answer.c_str());
}

// "--peak PROGRAM ARGS...": runs the program with its output sent to
// /dev/null and prints its peak memory in KB; fails when the program did.
int printPeakOfRun(char** programArguments) {
    pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(programArguments[0], programArguments);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

// A file name from a printf pattern and a number.
std::string fileName(const char* pattern, int k) {
    char name[16];
    std::snprintf(name, sizeof name, pattern, k);
    return name;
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
    bool read = false;
    withoutStdout([&] { read = readConfiguration(); });
    return read;
}

// ---------------------------------------------------------------------------
// The floor: the work no program can avoid.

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

// Every name of the directory with its size and date.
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

// Writes `sizes[i]` bytes into file i of the work directory, in large pieces.
void writeFloor(const std::vector<size_t>& sizes) {
    static const std::string piece(1 << 16, 'x');
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string path = workDirectory + "/floor-output-" + std::to_string(i);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        for (size_t left = sizes[i]; left > 0;) {
            ssize_t n = ::write(fd, piece.data(), std::min(left, piece.size()));
            if (n <= 0) break;
            left -= static_cast<size_t>(n);
        }
        ::close(fd);
    }
}

size_t hostFileSize(const std::string& dosPath) {
    std::error_code error;
    std::uintmax_t size = fs::file_size(hostPath(dosPath), error);
    return error ? 0 : static_cast<size_t>(size);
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

std::string formatMegabytes(long kb) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kb) / 1024.0);
    return text;
}

void addTimeRow(const std::string& what, double measured, double floor, double goal,
                const std::string& floorName = "") {
    double ratio = measured / floor;
    char goalText[32];
    std::snprintf(goalText, sizeof goalText, "<= %.1fx", goal);
    std::string floorText = floorName.empty() ? formatSeconds(floor) : floorName + " " + formatSeconds(floor);
    rows.push_back({what, formatSeconds(measured), floorText, formatRatio(ratio), goalText,
                    ratio <= goal ? "met" : "MISSED"});
}

// A peak memory with its goal: below (or at most) goalMb; no goal when goalMb is 0.
void addMemoryRow(const std::string& what, long kb, double goalMb, bool below) {
    if (kb < 0) {
        rows.push_back({what, "the run failed", "", "", "", ""});
        return;
    }
    if (goalMb <= 0) {
        rows.push_back({what, formatMegabytes(kb), "", "", "", ""});
        return;
    }
    char goalText[32];
    std::snprintf(goalText, sizeof goalText, "%s %.0f MB", below ? "<" : "<=", goalMb);
    double mb = static_cast<double>(kb) / 1024.0;
    bool met = below ? mb < goalMb : mb <= goalMb;
    rows.push_back({what, formatMegabytes(kb), "", "", goalText, met ? "met" : "MISSED"});
}

void addNoteRow(const std::string& what, const std::string& note) { rows.push_back({what, note, "", "", "", ""}); }

void printTable() {
    std::printf("\n%-50s %12s %16s %8s %10s  %s\n", "benchmark", "measured", "floor", "ratio", "goal", "");
    std::printf("%s\n", std::string(106, '-').c_str());
    for (const Row& row : rows)
        std::printf("%-50s %12s %16s %8s %10s  %s\n", row.what.c_str(), row.measured.c_str(), row.floor.c_str(),
                    row.ratio.c_str(), row.goal.c_str(), row.verdict.c_str());
}

// ---------------------------------------------------------------------------
// (a) Loading one list.

// A BBS of one area whose FILES.BBS holds `entries` entries in the manner of
// the demo's synthetic areas: descriptions with download counters, every
// fourth with a second and every eighth with a third line, every fiftieth
// entry a comment, every ninety-seventh file off-line. The files are sparse:
// they have their sizes and dates and take no room.
bool makeListBbs(const std::string& dir, int entries) {
    if (!makeBbs(dir, 1, 1)) return false;
    std::string area = dir + "/FILES/A0001";
    std::error_code error;
    fs::remove_all(area, error);
    fs::create_directories(area, error);
    if (error) return false;
    static const char* topics[] = {"utility", "game",   "text",    "picture", "door",  "archiver",
                                   "editor",  "viewer", "nodelist", "source", "music", "driver"};
    std::time_t now = std::time(nullptr);
    std::string list;
    list.reserve(static_cast<size_t>(entries) * 120);
    for (int f = 0; f < entries; ++f) {
        if (f % 50 == 0) {
            list += " ---- Entries " + std::to_string(f + 1) + " and on ----\r\n";
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "F%07d.%s", f, f % 3 == 0 ? "ZIP" : f % 3 == 1 ? "TXT" : "GIF");
        if (f % 97 != 5) {
            int fd = ::open((area + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) return false;
            std::time_t when = now - static_cast<std::time_t>((f * 3) % 900) * 86400;
            timespec times[2] = {{when, 0}, {when, 0}};
            bool ok = ::ftruncate(fd, 1 + (f * 17) % 400000) == 0 && ::futimens(fd, times) == 0;
            if (::close(fd) != 0 || !ok) return false;
        }
        char line[200];
        std::snprintf(line, sizeof line, "%-13s[%3d] %s number %d of area 1, a description long enough to wrap\r\n",
                      name, (f * 11) % 1000, topics[f % 12], f);
        list += line;
        if (f % 4 == 0) list += " > second line of the description for this file\r\n";
        if (f % 8 == 0) list += " > third line, with more words: sysop, upload, archive\r\n";
    }
    return writeHostFile(area + "/FILES.BBS", list);
}

// The child process of a memory measurement: loads the list of area 1 of
// the BBS in the current directory once, as the program does.
int loadListOnce() {
    clearDriveMap();
    if (!readConfiguration()) return 1;
    readFileList(1, 0);
    return 0;
}

long peakKbOfLoading(const std::string& dir) {
    return peakKbOfRun({toolDirectory + "/morvanti-bench", "--load-list"}, dir);
}

struct ListLoad {
    bool ok = false;
    double load = 0, floor = 0;
};

ListLoad timeListLoad(const std::string& dir, int entries, int runs) {
    ListLoad result;
    if (!enterBbs(dir)) return result;
    std::vector<AreaOnDisk> areas = areasOnDisk();
    readFloor(areas);   // warm the cache
    if (readFileList(1, 0) != entries || fileTable.damage != ListDamage::None) return result;
    std::vector<double> best = fastestInTurn(runs, {[&] { readFloor(areas); }, [] { readFileList(1, 0); }});
    result.floor = best[0];
    result.load = best[1];
    result.ok = true;
    return result;
}

// The floor of sorting by name: the indices of the names, held side by side
// in a vector of their own, sorted with strcasecmp; nothing else worked out,
// nothing moved.
void sortIndicesWithStrcasecmp(const std::vector<std::string>& names) {
    std::vector<int> indices(names.size());
    for (size_t k = 0; k < names.size(); ++k) indices[k] = static_cast<int>(k);
    std::sort(indices.begin(), indices.end(), [&names](int a, int b) {
        return ::strcasecmp(names[static_cast<size_t>(a)].c_str(), names[static_cast<size_t>(b)].c_str()) < 0;
    });
}

// Sorting 100,000 entries by name, against sorting the indices of the same
// names with strcasecmp. The list is laid out in name order, so each timed
// sort (and its floor) starts from the order a sort by size left: a real
// reordering, not an already sorted list. The sort by size is a piece of its
// own in the turn, untimed.
void benchmarkSortByName(const std::string& dir) {
    const char* what = "(a) sort by name, 100,000 entries";
    if (!enterBbs(dir) || readFileList(1, 0) != 100000) {
        addNoteRow(what, "the list did not load whole");
        return;
    }
    sortFileTable('S');
    std::vector<std::string> names;
    for (const FileRecord& record : fileTable.entries)
        if (!record.name.empty()) names.push_back(record.name);
    std::vector<double> best = fastestInTurn(7, {[&names] { sortIndicesWithStrcasecmp(names); },
                                                 [] { sortFileTable('F'); }, [] { sortFileTable('S'); }});
    addTimeRow(what, best[1], best[0], 2.0, "strcasecmp");
}

// The least a save of the list can do: lay its bytes out in memory of their
// own (here one copy of them into a block set aside for it), write them into
// a new file beside the list with an fsync, keep the list it replaces as the
// backup (a second name for it, made under a name of its own and renamed over
// the previous backup), rename the new file over the list and flush the
// directory, so that the new names stay after a crash. A save never writes
// over the list in place, so that the list is never lost, and never goes
// without its backup; and safewrite writes a file from its whole bytes.
void copyWriteBackUpAndRename(const std::string& bytes, const std::string& path) {
    std::unique_ptr<char[]> copy = std::make_unique_for_overwrite<char[]>(bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    const std::string temporary = path + ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, copy.get(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
    ::fsync(fd);
    ::close(fd);
    const std::string backup = path + ".bak", backupTemporary = backup + ".new";
    if (::link(path.c_str(), backupTemporary.c_str()) == 0 && ::rename(backupTemporary.c_str(), backup.c_str()) != 0)
        std::perror("rename");
    if (::rename(temporary.c_str(), path.c_str()) != 0) std::perror("rename");
    int directory = ::open(workDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

// F2 on the list of 100,000 entries (writeFileList: the list's text, a new
// file flushed to the disk, the backup and the rename), against the least a
// save can do (copyWriteBackUpAndRename).
void benchmarkSave(const std::string& dir) {
    const char* what = "(a) save of 100,000 entries (F2)";
    AreaRecord area{};
    if (!enterBbs(dir) || readFileList(1, 0) != 100000 || !readAreaRecord(1, area)) {
        addNoteRow(what, "the list did not load whole");
        return;
    }
    auto save = [&area] {
        if (!writeFileList(area.downloadPath, area.fileListPath, area.areaNumber)) std::perror("writeFileList");
    };
    save();
    save();   // the list and its backup are both saves now: each run replaces them alike
    const std::string listPath = hostPath(listFilePath(area.downloadPath, area.fileListPath));
    const std::string bytes = readHostFile(listPath);
    const std::string floorPath = workDirectory + "/floor-save";
    copyWriteBackUpAndRename(bytes, floorPath);
    copyWriteBackUpAndRename(bytes, floorPath);   // the floor's backup is there too, as the save's is
    std::vector<double> best = fastestInTurn(7, {[&] { copyWriteBackUpAndRename(bytes, floorPath); }, save});
    if (readHostFile(listPath) != bytes) return addNoteRow(what, "a save changed the saved list");
    addTimeRow(what, best[1], best[0], 1.5, "copy+write+bak");
}

// A save when the BBS changed the list while it was open: 1,000 file
// entries of the 100,000 edited in the table and 1,000 others changed on
// disk (their counters raised), merged and written; against one save of the list when
// nothing changed on disk. And that save, which looks at the list's stamp
// first, against writing the same table without the look.
void benchmarkSaveMerged(const std::string& dir) {
    const char* what = "(a) save merging 1,000 + 1,000 changes of 100,000";
    AreaRecord area{};
    if (!enterBbs(dir) || !readAreaRecord(1, area)) return addNoteRow(what, "the list did not load");
    const std::string listPath = listFilePath(area.downloadPath, area.fileListPath);
    const std::string backupPath = backupPathInUse(area.downloadPath, area.fileListPath, area.areaNumber);
    const std::string hostList = hostPath(listPath);
    const std::string base = readHostFile(hostList);
    // The disk's version: the counter of every hundredth entry raised.
    std::string changed;
    changed.reserve(base.size() + 4096);
    int line = 0, raised = 0;
    for (std::size_t at = 0; at < base.size();) {
        std::size_t end = std::min(base.find('\n', at), base.size() - 1) + 1;
        std::string text = base.substr(at, end - at);
        std::size_t open = text.find(" [");
        if (text[0] != ' ' && line++ % 98 == 50 && open != std::string::npos) {
            text.insert(open + 2, "1");
            ++raised;
        }
        changed += text;
        at = end;
    }
    // Each run starts from the list as read, the table edited and the list
    // changed on disk a while ago (its stamp tells it at once).
    auto prepare = [&](bool diskChanged) {
        writeHostFile(hostList, base);
        setHostFileTime(hostList, std::time(nullptr) - 60);
        readFileList(1, 0);
        settleListAsRead();
        int files = 0;
        for (FileRecord& entry : fileTable.entries)
            if (!isCommentLine(entry) && files++ % 98 == 10) entry.description += " (edited)";
        if (!diskChanged) return;
        writeHostFile(hostList, changed);
        setHostFileTime(hostList, std::time(nullptr) - 30);
    };
    std::vector<double> merged, plain, unlooked;
    ListMerge counts;
    for (int run = 0; run < 9; ++run) {
        prepare(true);
        ListSave save;
        merged.push_back(cpuSecondsOf([&] { save = saveFileList(area.downloadPath, area.fileListPath, area.areaNumber); }));
        if (save.outcome != SaveOutcome::Saved) return addNoteRow(what, "the merged save failed");
        counts = save.merged;
        prepare(false);
        plain.push_back(cpuSecondsOf([&] { saveFileList(area.downloadPath, area.fileListPath, area.areaNumber); }));
        prepare(false);
        unlooked.push_back(cpuSecondsOf([&] { writeTableBytes(listPath, backupPath); }));
    }
    if (counts.countsKept != raised) return addNoteRow(what, "the merge did not keep the raised counts");
    auto fastest = [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); };
    addTimeRow("(a) save of 100,000 entries, unchanged on disk", fastest(plain), fastest(unlooked), 1.1,
               "save, no look");
    addTimeRow(what, fastest(merged), fastest(plain), 3.0, "one save");
}

// The floor of a find in the table: one pass over every name and
// description, each byte looked at (memchr for a byte that none holds).
size_t passOverTable() {
    size_t found = 0;
    for (const FileRecord& record : fileTable.entries) {
        found += std::memchr(record.name.data(), '\x01', record.name.size()) != nullptr;
        found += std::memchr(record.description.data(), '\x01', record.description.size()) != nullptr;
    }
    return found;
}

// "/" in an area of 100,000 entries for a text that none holds: every entry
// is looked at once.
void benchmarkFindInTable(const std::string& dir) {
    const char* what = "(a) find in 100,000 entries, nothing matches";
    if (!enterBbs(dir) || readFileList(1, 0) != 100000) return addNoteRow(what, "the list did not load whole");
    const FindText text = findTextOf("harbour master");
    if (nextMatchingSlot(text, 0) != -1) return addNoteRow(what, "the text was found");
    volatile size_t sink = 0;
    std::vector<double> best = fastestInTurn(20, {[&] { sink = sink + passOverTable(); },
                                                  [&] { sink = sink + static_cast<size_t>(nextMatchingSlot(text, 0)); }});
    addTimeRow(what, best[1], best[0], 1.2, "one pass");
}

void benchmarkListLoads() {
    std::string small = workDirectory + "/list";
    std::string large = workDirectory + "/list100k";
    std::printf("laying out lists of 2,048 and 100,000 entries ...\n");
    std::fflush(stdout);
    bool smallMade = makeListBbs(small, 2048);
    bool largeMade = makeListBbs(large, 100000);

    ListLoad smallLoad = smallMade ? timeListLoad(small, 2048, 20) : ListLoad{};
    if (smallLoad.ok)
        addTimeRow("(a) readFileList, 2,048 entries", smallLoad.load, smallLoad.floor, 2.0);
    else
        addNoteRow("(a) readFileList, 2,048 entries", "the list did not load whole");
    ListLoad largeLoad = largeMade ? timeListLoad(large, 100000, 5) : ListLoad{};
    if (largeLoad.ok)
        addTimeRow("(a) readFileList, 100,000 entries", largeLoad.load, largeLoad.floor, 2.0);
    else
        addNoteRow("(a) readFileList, 100,000 entries", "the list did not load whole");

    benchmarkSortByName(large);
    benchmarkSave(large);
    benchmarkSaveMerged(large);
    benchmarkFindInTable(large);

    if (smallMade) addMemoryRow("(a) peak memory, loading 2,048 entries", peakKbOfLoading(small), 10, false);
    // Memory grows with the list: at most twice the list file, and a few MB
    // that do not grow (the program itself, buffers).
    if (largeMade) {
        std::error_code error;
        double listMb = static_cast<double>(fs::file_size(large + "/FILES/A0001/FILES.BBS", error)) / (1024.0 * 1024.0);
        char what[80];
        std::snprintf(what, sizeof what, "(a) peak memory, loading 100,000 entries (list %.1f MB)", listMb);
        addMemoryRow(what, peakKbOfLoading(large), 2 * listMb + 4, false);
    }

    // The real list of a BBS (6,249 entries), copied into the work directory.
    std::string real;
    const std::string candidate = MORVANTI_SOURCE_DIR "/tests/data/files_bbs/BFDS_FILES.BBS";
    if (fs::exists(candidate)) real = candidate;
    std::string realDir = workDirectory + "/reallist";
    if (real.empty() || !makeBbs(realDir, 1, 1) ||
        !writeHostFile(realDir + "/FILES/A0001/FILES.BBS", readHostFile(real))) {
        addNoteRow("(a) peak memory, real list BFDS_FILES.BBS", "(the real list was not found)");
        return;
    }
    addMemoryRow("(a) peak memory, real list BFDS_FILES.BBS", peakKbOfLoading(realDir), 20, true);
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

// Browses area 1 of the BBS in `dir` on the terminal backend (xterm-256color,
// output to a file) with a key script (raw key bytes). The size of the
// output each time a key byte was read, after the size before the first
// screen; empty (after a note row) when the terminal did not start.
std::vector<long> terminalOutputAtKeys(const std::string& dir, const std::vector<int>& keyBytes, const char* what) {
    if (!enterBbs(dir)) {
        addNoteRow(what, "no BBS (demo tool or configuration failed)");
        return {};
    }
    FILE* in = std::fopen("/dev/null", "r");
    FILE* out = std::fopen((workDirectory + "/terminal.out").c_str(), "w+");
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    if (!in || !out || !startTerminalOn(in, out, "xterm-256color")) {
        addNoteRow(what, "the terminal backend did not start");
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        return {};
    }
    CountingBackend counting(consoleBackend(), out, keyBytes);
    long start = counting.outputSize();
    setConsoleBackend(&counting);
    resetConsole();
    drawScreenFrame(true);
    browseArea(1);
    stopTerminal(false);
    std::fclose(in);
    std::fclose(out);
    std::vector<long> sizes = {start};
    sizes.insert(sizes.end(), counting.sizeAtRead.begin(), counting.sizeAtRead.end());
    if (sizes.size() < keyBytes.size() + 1) {
        addNoteRow(what, "the browser read " + std::to_string(sizes.size() - 1) + " of the " +
                             std::to_string(keyBytes.size()) + " key bytes");
        return {};
    }
    return sizes;
}

std::string byteCount(long n) { return std::to_string(n) + " B"; }

void benchmarkTerminalBytes() {
    const int Extended = 0, DownScan = 80, PgDnScan = 81, Esc = 27;
    // Key bytes: 0 80 (Down), 0 81 (PgDn), 27. What a key costs is what was
    // sent between reading its last byte and reading the next key's first.
    const std::vector<long> at = terminalOutputAtKeys(workDirectory + "/list", {Extended, DownScan, Extended, PgDnScan, Esc},
                                                      "(b) terminal bytes");
    if (at.empty()) return;
    long full = at[1] - at[0];
    long down = at[3] - at[2];
    long pageDown = at[5] - at[4];
    rows.push_back({"(b) terminal bytes: full redraw of the browser", byteCount(full), "", "", "", ""});
    rows.push_back({"(b) terminal bytes: Down", byteCount(down), "", "", "<= 200 B", down <= 200 ? "met" : "MISSED"});
    rows.push_back({"(b) terminal bytes: PgDn", byteCount(pageDown), "", "", "<= 4096 B", pageDown <= 4096 ? "met" : "MISSED"});
}

// Alt-T and Alt-I over 30 ZIP archives that each hold a FILE_ID.DIZ, made by
// the real zip: what reaches the terminal is the reading box as it changes
// and the browser's page once, never a page per archive.
void benchmarkImportBytes() {
    const char* what = "(b) terminal bytes: Alt-I over 30 archives";
    const int archives = 30;
    const std::string dir = workDirectory + "/import", area = dir + "/FILES/A0001/", scratch = workDirectory + "/diz";
    std::error_code error;
    if (!makeBbs(dir, 1, 1)) return addNoteRow(what, "no BBS (demo tool failed)");
    fs::remove_all(area, error);
    fs::create_directories(area, error);
    fs::create_directories(scratch, error);
    std::string list;
    for (int k = 0; k < archives; ++k) {
        const std::string name = fileName("ARC%05d.ZIP", k);
        writeHostFile(scratch + "/FILE_ID.DIZ", "Archive number " + std::to_string(k) + "\r\nwith two lines\r\n");
        const std::string command = "cd " + shellQuote(scratch) + " && zip -q -X " + shellQuote(area + name) +
                                    " FILE_ID.DIZ >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return addNoteRow(what, "zip could not make the archives");
        list += name + "   No description\r\n";
    }
    writeHostFile(area + "FILES.BBS", list);
    const int Extended = 0, AltTScan = 0x14, AltIScan = 0x17, Esc = 27;
    const std::vector<long> at = terminalOutputAtKeys(dir, {Extended, AltTScan, Extended, AltIScan, Esc, 'N'}, what);
    if (at.empty()) return;
    const long full = at[1] - at[0], importing = at[5] - at[4];
    const long goal = full + 200L * archives;
    rows.push_back({what, byteCount(importing), "", "", "<= " + byteCount(goal), importing <= goal ? "met" : "MISSED"});
}

// ---------------------------------------------------------------------------
// (c) The batch commands over a synthetic BBS.

struct BatchResult {
    bool ok = false;
    double fileList = 0, fileListFloor = 0, bestDownload = 0, bestDownloadFloor = 0;
    double addNew = 0, addNewFileList = 0;
    double find = 0, findFloor = 0;
    bool findFoundOne = false;   // the text of the find is in one entry of the BBS
    bool addNewFoundNothing = false;   // AddNew found the lists complete, as laid out
    long peakKb = 0;
};

// The floor of BestDownload: reading every area's list file whole. The
// ranking needs nothing from the download directories.
void readListsFloor(const std::vector<AreaOnDisk>& areas) {
    for (const AreaOnDisk& area : areas) readWholeFile(area.listFile);
}

// Find for a text that one entry of the last area holds, beside reading
// every list file whole; whether it found the entry.
RunPair timeFindCommand(const std::vector<AreaOnDisk>& areas, int areaCount, int runs, bool& foundOne) {
    const std::string findCommand = "Find number 1234 of area " + std::to_string(areaCount) + ",";
    int findExit = -1;
    withoutStdout([&] { findExit = runBatchMode(findCommand.c_str()); });
    foundOne = findExit == 0;
    std::vector<std::vector<double>> findTimes;
    withoutStdout([&] {
        findTimes = timesInTurn(runs, {[&] { readListsFloor(areas); }, [&] { runBatchMode(findCommand.c_str()); }});
    });
    return medianPair(findTimes[0], findTimes[1]);
}

void addFindCommandRow(const std::string& size, double measured, double floor, bool foundOne) {
    if (foundOne)
        addTimeRow("(c) Find, one match, " + size, measured, floor, 1.5);
    else
        addNoteRow("(c) Find, one match, " + size, "the text was not found");
}

BatchResult runBatchBenchmark(const std::string& dir, int areaCount, int fileCount, int runs) {
    BatchResult result;
    if (!makeBbs(dir, areaCount, fileCount) || !enterBbs(dir)) return result;
    std::vector<AreaOnDisk> areas = areasOnDisk();
    // One run of each first: it warms the cache and tells how many bytes
    // each command writes.
    readFloor(areas);
    withoutStdout([] { runBatchMode("FileList"); });
    std::vector<size_t> listBytes = {hostFileSize(settings.allFilesList), hostFileSize(settings.newFilesList)};
    withoutStdout([] { runBatchMode("BestDownload"); });
    std::vector<size_t> bulletinBytes = {hostFileSize("TOP25D.ANS"), hostFileSize("TOP25D.ASC")};
    if (listBytes[0] < 1000 || bulletinBytes[1] < 1000) return result;

    // Each command in a turn of its own with its floor, so that both run
    // after the same kind of work: a floor run just after FileList would
    // start from caches that FileList filled, and run slower than beside
    // BestDownload.
    std::vector<std::vector<double>> fileListTimes, bestDownloadTimes;
    withoutStdout([&] {
        fileListTimes = timesInTurn(runs, {[&] { readFloor(areas); writeFloor(listBytes); },
                                           [] { runBatchMode("FileList"); }});
        bestDownloadTimes = timesInTurn(runs, {[&] { readListsFloor(areas); writeFloor(bulletinBytes); },
                                               [] { runBatchMode("BestDownload"); }});
    });
    // AddNew over areas with nothing new, beside the FileList run of the same
    // areas: it reads each list and each directory as FileList does, and
    // writes nothing.
    BatchRun addNewRun;
    withoutStdout([&] { runBatchMode(addNewRun, "AddNew"); });
    result.addNewFoundNothing = addNewRun.added.files == 0 && addNewRun.added.leftOut == 0 && !addNewRun.outputFailed;
    std::vector<std::vector<double>> addNewTimes;
    withoutStdout([&] {
        addNewTimes = timesInTurn(runs, {[] { runBatchMode("FileList"); }, [] { runBatchMode("AddNew"); }});
    });
    RunPair addNew = medianPair(addNewTimes[0], addNewTimes[1]);
    RunPair find = timeFindCommand(areas, areaCount, runs, result.findFoundOne);
    result.findFloor = find.floor;
    result.find = find.measured;
    result.addNewFileList = addNew.floor;
    result.addNew = addNew.measured;
    RunPair fileList = medianPair(fileListTimes[0], fileListTimes[1]);
    RunPair bestDownload = medianPair(bestDownloadTimes[0], bestDownloadTimes[1]);
    result.fileListFloor = fileList.floor;
    result.fileList = fileList.measured;
    result.bestDownloadFloor = bestDownload.floor;
    result.bestDownload = bestDownload.measured;
    result.peakKb = peakKbOfRun({toolDirectory + "/morvanti", "FileList"}, dir);
    result.ok = result.peakKb > 0;
    return result;
}

int largeAreaCount = 200;

void benchmarkBatch() {
    const int fileCount = 2000;
    std::printf("laying out synthetic BBSes of 20 and %d areas x %d files ...\n", largeAreaCount, fileCount);
    std::fflush(stdout);
    BatchResult small = runBatchBenchmark(workDirectory + "/small", 20, fileCount, 1);
    BatchResult large = runBatchBenchmark(workDirectory + "/large", largeAreaCount, fileCount, 9);
    std::string size = std::to_string(largeAreaCount) + " areas x 2,000 files";
    if (!small.ok || !large.ok) {
        addNoteRow("(c) batch on " + size, "no lists written (demo tool, configuration or program failed)");
        return;
    }
    addTimeRow("(c) FileList, " + size, large.fileList, large.fileListFloor, 1.3);
    addTimeRow("(c) BestDownload, " + size, large.bestDownload, large.bestDownloadFloor, 2.0);
    addFindCommandRow(size, large.find, large.findFloor, large.findFoundOne);
    if (large.addNewFoundNothing)
        addTimeRow("(c) AddNew, nothing new, " + size, large.addNew, large.addNewFileList, 1.3, "FileList");
    else
        addNoteRow("(c) AddNew, nothing new, " + size, "it added files to the lists as laid out");
    double grown = static_cast<double>(large.peakKb - small.peakKb) / 1024.0;
    char growth[32];
    std::snprintf(growth, sizeof growth, "%+.1f MB", grown);
    rows.push_back({"(c) peak memory of FileList, 20 -> " + std::to_string(largeAreaCount) + " areas",
                    formatMegabytes(large.peakKb), formatMegabytes(small.peakKb), growth, "flat",
                    grown <= 4.0 ? "met" : "MISSED"});
}

// FileList with HtmlDirectory set, beside FileList without it, in turns, on
// the large synthetic BBS that benchmarkBatch laid out: the pages come from
// the same walk, and cost what making and writing their text costs.
void benchmarkWebPages() {
    const std::string dir = workDirectory + "/large";
    const std::string what = "(c) FileList + web pages, " + std::to_string(largeAreaCount) + " areas x 2,000 files";
    const std::string pages = dir + "/WWW";
    std::error_code error;
    fs::create_directories(pages, error);
    if (error || !enterBbs(dir)) return addNoteRow(what, "no BBS");
    const std::string pagesPath = "C:\\WWW";
    auto withPages = [&](bool on) {
        std::snprintf(settings.htmlDirectory, sizeof settings.htmlDirectory, "%s", on ? pagesPath.c_str() : "");
    };
    // One run of each first: it warms the cache and makes the pages.
    int exitCode = -1;
    withoutStdout([&] {
        withPages(false);
        runBatchMode("FileList");
        withPages(true);
        exitCode = runBatchMode("FileList");
    });
    if (exitCode != 0 || !fs::exists(pages + "/index.html") ||
        !fs::exists(pages + "/area-" + std::to_string(largeAreaCount) + ".html"))
        return addNoteRow(what, "no pages written");
    std::vector<std::vector<double>> times;
    withoutStdout([&] {
        times = timesInTurn(9, {[&] {
                                    withPages(false);
                                    runBatchMode("FileList");
                                },
                                [&] {
                                    withPages(true);
                                    runBatchMode("FileList");
                                }});
    });
    withPages(false);
    RunPair pair = medianPair(times[0], times[1]);
    addTimeRow(what, pair.measured, pair.floor, 1.6, "FileList");
}

// The two finds alone (--find): in a table of 100,000 entries, and the Find
// command over the synthetic BBS.
void benchmarkFinds() {
    const std::string list = workDirectory + "/list100k";
    std::printf("laying out a list of 100,000 entries and a BBS of %d areas x 2,000 files ...\n", largeAreaCount);
    std::fflush(stdout);
    if (makeListBbs(list, 100000)) benchmarkFindInTable(list);
    const std::string bbs = workDirectory + "/large";
    const std::string size = std::to_string(largeAreaCount) + " areas x 2,000 files";
    if (!makeBbs(bbs, largeAreaCount, 2000) || !enterBbs(bbs)) return addNoteRow("(c) Find, " + size, "no BBS");
    std::vector<AreaOnDisk> areas = areasOnDisk();
    readFloor(areas);
    bool foundOne = false;
    RunPair find = timeFindCommand(areas, largeAreaCount, 9, foundOne);
    addFindCommandRow(size, find.measured, find.floor, foundOne);
}

// Check on a synthetic BBS where no name and no content is in two places
// (morvanti-demo --unique), beside FileList on the same BBS, in turns: both
// read every list and list every download directory once; Check also reads
// the three files of each area whose sizes collide, and gathers every name
// and size for the findings over all areas.
void benchmarkCheck() {
    const int fileCount = 2000;
    const std::string dir = workDirectory + "/unique";
    const std::string size = std::to_string(largeAreaCount) + " areas x 2,000 files";
    std::printf("laying out a synthetic BBS of %d areas x %d files of unique names and sizes ...\n", largeAreaCount,
                fileCount);
    std::fflush(stdout);
    std::string command = shellQuote(toolDirectory + "/morvanti-demo") + " --unique --areas " +
                          std::to_string(largeAreaCount) + " --files " + std::to_string(fileCount) + " " +
                          shellQuote(dir) + " >/dev/null";
    int checked = -1;
    if (std::system(command.c_str()) == 0 && enterBbs(dir)) {
        // One run of each first: it warms the cache.
        withoutStdout([&] {
            runBatchMode("FileList");
            checked = runBatchMode("Check");
        });
    }
    // The off-line entries are its only findings.
    if (checked != 1) {
        addNoteRow("(c) Check, " + size, "no check run (demo tool, configuration or program failed)");
    } else {
        std::vector<std::vector<double>> times;
        withoutStdout([&] {
            times = timesInTurn(9, {[] { runBatchMode("FileList"); }, [] { runBatchMode("Check"); }});
        });
        RunPair check = medianPair(times[0], times[1]);
        addTimeRow("(c) Check, " + size, check.measured, check.floor, 1.5, "FileList");
    }
    if (::chdir(workDirectory.c_str()) != 0) std::perror("chdir");
    std::error_code error;
    fs::remove_all(dir, error);
}

// ---------------------------------------------------------------------------
// (d) Commands over many files and over large files, in the temporary
// directory on disk.

// Hands the browser a key script as the terminal would send it (an extended
// key as 0 and its scan code); when the script is done, leaves without
// saving, whatever is asked. Draws nothing.
class ScriptBackend : public ConsoleBackend {
public:
    explicit ScriptBackend(const std::vector<int>& keys) {
        for (int k : keys) {
            if (k >= key::Extended) bytes_.push_back(0);
            bytes_.push_back(k >= key::Extended ? k - key::Extended : k);
        }
    }
    void present(const Console&) override {}
    int readKey() override { return next_ < bytes_.size() ? bytes_[next_++] : (++extra_ % 2 ? key::Esc : 'N'); }
    void bell() override {}

private:
    std::vector<int> bytes_;
    size_t next_ = 0;
    unsigned extra_ = 0;
};

// Browses area 1 of the current BBS with a key script.
void browseWithKeys(const std::vector<int>& keys) {
    ScriptBackend script(keys);
    setConsoleBackend(&script);
    resetConsole();
    browseArea(1);
    setConsoleBackend(nullptr);
}

// The directory made afresh, empty.
void emptyDirectory(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
    fs::create_directories(path, error);
}

bool makeEmptyFile(const std::string& path, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = size == 0 || ::ftruncate(fd, size) == 0;
    return ::close(fd) == 0 && ok;
}

// The list of `count` files F0000000.ZIP ... with one-line descriptions.
std::string upperCaseList(int count) {
    std::string list;
    for (int k = 0; k < count; ++k) list += fileName("F%07d.ZIP", k) + "  File number " + std::to_string(k) + "\r\n";
    return list;
}

// Area 1 lists `count` files in upper case that lie on disk in lower case.
bool layOutLowerCaseArea(const std::string& bbs, int count) {
    const std::string area = bbs + "/FILES/A0001/";
    emptyDirectory(area);
    for (int k = 0; k < count; ++k)
        if (!makeEmptyFile(area + fileName("f%07d.zip", k), 1000)) return false;
    return writeHostFile(area + "FILES.BBS", upperCaseList(count));
}

// Alt-T, Alt-D and Y over N files named in another case than on disk,
// against unlinking the same files one by one.
void benchmarkDeleteInAnotherCase(const std::string& bbs, int count) {
    const std::string area = bbs + "/FILES/A0001/";
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) paths.push_back(area + fileName("f%07d.zip", k));
    std::vector<double> floors, measured;
    for (int run = 0; run < 3; ++run) {
        if (!layOutLowerCaseArea(bbs, count)) return addNoteRow("(d) Alt-D", "the area could not be laid out");
        floors.push_back(cpuSecondsOf([&] {
            for (const std::string& path : paths) ::unlinkat(AT_FDCWD, path.c_str(), 0);
        }));
        if (!layOutLowerCaseArea(bbs, count)) return addNoteRow("(d) Alt-D", "the area could not be laid out");
        measured.push_back(cpuSecondsOf([] { browseWithKeys({key::ext(key::AltT), key::ext(key::AltD), 'Y'}); }));
    }
    if (fs::exists(paths.front())) return addNoteRow("(d) Alt-D", "the files were not deleted");
    RunPair pair = medianPair(floors, measured);
    char what[80];
    std::snprintf(what, sizeof what, "(d) Alt-D of %d files named in another case", count);
    addTimeRow(what, pair.measured, pair.floor, 2.5, "unlinkat");
}

// Copies each file with copy_file_range, as cp does, and flushes each copy
// to the disk: a copy that must survive a crash cannot do less. With a list,
// each file's line is then appended to it and flushed too, as a copied entry
// must be.
void copyFilesAsCpAndSync(const std::vector<std::string>& from, const std::string& toDirectory,
                          const std::string& list = "") {
    for (const std::string& path : from) {
        const std::string name = fs::path(path).filename().string();
        int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int out = ::open((toDirectory + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (in >= 0 && out >= 0) {
            while (::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) > 0) {
            }
            ::fsync(out);
        }
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        if (list.empty()) continue;
        int entries = ::open(list.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (entries < 0) continue;
        const std::string line = name + "  File\r\n";
        if (::write(entries, line.data(), line.size()) > 0) ::fsync(entries);
        ::close(entries);
    }
}

// Alt-T and Alt-C of 200 files into area 2 of 20,000 files, against copying
// the same files with copy_file_range and a sync of each, and appending each
// one's line to the list with a sync.
void benchmarkCopyIntoLargeArea(const std::string& bbs) {
    const int copied = 200, present = 20000;
    const std::string source = bbs + "/FILES/A0001/", destination = bbs + "/FILES/A0002/";
    emptyDirectory(source);
    emptyDirectory(destination);
    std::vector<std::string> sources, targets;
    for (int k = 0; k < copied; ++k) {
        sources.push_back(source + fileName("F%07d.ZIP", k));
        targets.push_back(destination + fileName("F%07d.ZIP", k));
        if (!writeHostFile(sources.back(), std::string(4096, 'x'))) return addNoteRow("(d) Alt-C", "no files");
    }
    for (int k = copied; k < copied + present; ++k)
        if (!makeEmptyFile(destination + fileName("F%07d.ZIP", k), 1000)) return addNoteRow("(d) Alt-C", "no files");
    const std::string destinationList = upperCaseList(copied + present).substr(upperCaseList(copied).size());
    writeHostFile(source + "FILES.BBS", upperCaseList(copied));
    auto clearCopies = [&] {
        for (const std::string& target : targets) ::unlink(target.c_str());
        writeHostFile(destination + "FILES.BBS", destinationList);
    };
    std::vector<double> floors, measured;
    for (int run = 0; run < 3; ++run) {
        clearCopies();
        floors.push_back(cpuSecondsOf([&] { copyFilesAsCpAndSync(sources, destination, destination + "FILES.BBS"); }));
        clearCopies();
        measured.push_back(cpuSecondsOf([] {
            browseWithKeys({key::ext(key::AltT), key::ext(key::AltC), key::ext(key::Down), key::Enter});
        }));
    }
    if (readHostFile(targets.back()).size() != 4096) return addNoteRow("(d) Alt-C", "the files were not copied");
    RunPair pair = medianPair(floors, measured);
    addTimeRow("(d) Alt-C of 200 files into an area of 20,000", pair.measured, pair.floor, 2.0, "cp+sync+list");
}

// Writes `size` bytes of one pattern into a file.
bool writeLargeFile(const std::string& path, long long size) {
    static const std::string piece(1 << 20, 'x');
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (long long left = size; left > 0 && ok;) {
        ssize_t n = ::write(fd, piece.data(), static_cast<size_t>(std::min<long long>(left, piece.size())));
        ok = n > 0;
        left -= n;
    }
    return ::close(fd) == 0 && ok;
}

// C of one 1 GiB file into area 2 (CPU time), against copy_file_range and a
// sync of the file; then M of it into area 2 again (wall-clock time), which
// within one file system must take milliseconds.
void benchmarkLargeFile(const std::string& bbs) {
    const long long size = 1ll << 30;
    const std::string source = bbs + "/FILES/A0001/", destination = bbs + "/FILES/A0002/";
    emptyDirectory(source);
    emptyDirectory(destination);
    if (!writeLargeFile(source + "LARGE.BIN", size) ||
        !writeHostFile(source + "FILES.BBS", "LARGE.BIN    One gibibyte\r\n"))
        return addNoteRow("(d) copy of 1 GiB", "the file could not be written");
    std::vector<double> floors, measured;
    for (int run = 0; run < 3; ++run) {
        ::unlink((destination + "LARGE.BIN").c_str());
        floors.push_back(cpuSecondsOf([&] { copyFilesAsCpAndSync({source + "LARGE.BIN"}, destination); }));
        ::unlink((destination + "LARGE.BIN").c_str());
        writeHostFile(destination + "FILES.BBS", "");
        measured.push_back(cpuSecondsOf([] { browseWithKeys({'C', key::ext(key::Down), key::Enter}); }));
    }
    std::error_code sizeError;
    if (fs::file_size(destination + "LARGE.BIN", sizeError) != static_cast<std::uintmax_t>(size))
        return addNoteRow("(d) copy of 1 GiB", "the file was not copied");
    RunPair pair = medianPair(floors, measured);
    addTimeRow("(d) C of a 1 GiB file", pair.measured, pair.floor, 1.2, "cp+sync");

    ::unlink((destination + "LARGE.BIN").c_str());
    writeHostFile(destination + "FILES.BBS", "");
    double start = wallSeconds();
    browseWithKeys({'M', key::ext(key::Down), key::Enter});
    double moved = wallSeconds() - start;
    const bool arrived = fs::file_size(destination + "LARGE.BIN", sizeError) == static_cast<std::uintmax_t>(size) &&
                         !fs::exists(source + "LARGE.BIN");
    if (!arrived) return addNoteRow("(d) M of a 1 GiB file", "the file was not moved");
    rows.push_back({"(d) M of a 1 GiB file within one file system (wall)", formatSeconds(moved), "", "", "< 100 ms",
                    moved < 0.1 ? "met" : "MISSED"});
    fs::remove_all(source, sizeError);
    fs::remove_all(destination, sizeError);
}

void benchmarkFileCommands() {
    std::error_code error;
    std::string base = (fs::temp_directory_path(error) / "morvanti-bench-files-XXXXXX").string();
    if (!::mkdtemp(base.data())) return addNoteRow("(d) file commands", "no temporary directory");
    std::printf("running the file commands in %s ...\n", base.c_str());
    std::fflush(stdout);
    const std::string bbs = base + "/bbs";
    if (!makeBbs(bbs, 2, 1) || !enterBbs(bbs)) {
        fs::remove_all(base, error);
        return addNoteRow("(d) file commands", "no BBS (demo tool or configuration failed)");
    }
    for (int count : {2500, 5000, 10000}) benchmarkDeleteInAnotherCase(bbs, count);
    benchmarkCopyIntoLargeArea(bbs);
    benchmarkLargeFile(bbs);
    if (::chdir("/") != 0) std::perror("chdir");
    fs::remove_all(base, error);
}

// The synthetic BBSes hold some 540,000 small files: in memory (/dev/shm) when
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
    if (argc == 2 && std::string(argv[1]) == "--load-list") return loadListOnce();
    if (argc >= 3 && std::string(argv[1]) == "--peak") return printPeakOfRun(argv + 2);
    // --areas N: a smaller (or larger) synthetic BBS for (c); --batch: (c) alone.
    bool batchOnly = false, filesOnly = false, findsOnly = false;
    for (int k = 1; k < argc; ++k) {
        std::string option = argv[k];
        if (option == "--batch") {
            batchOnly = true;
        } else if (option == "--files") {
            filesOnly = true;
        } else if (option == "--find") {
            findsOnly = true;
        } else if (option == "--areas" && k + 1 < argc) {
            largeAreaCount = std::max(20, std::atoi(argv[++k]));
        } else {
            std::fprintf(stderr, "usage: morvanti-bench [--areas N] [--batch | --files | --find]\n");
            return 2;
        }
    }
    std::error_code error;
    toolDirectory = fs::read_symlink("/proc/self/exe", error).parent_path().string();
    if (error || !fs::exists(toolDirectory + "/morvanti-demo") || !fs::exists(toolDirectory + "/morvanti")) {
        std::fprintf(stderr, "morvanti-bench: morvanti and morvanti-demo are not beside this program\n");
        return 1;
    }
    workDirectory = makeWorkDirectory();
    if (workDirectory.empty()) {
        std::fprintf(stderr, "morvanti-bench: cannot make a temporary directory\n");
        return 1;
    }
    std::printf("Morvanticelle benchmarks (work directory %s)\n", workDirectory.c_str());
    double start = wallSeconds();
    if (findsOnly) {
        benchmarkFinds();
    } else if (!batchOnly && !filesOnly) {
        benchmarkListLoads();
        benchmarkTerminalBytes();
        benchmarkImportBytes();
    }
    if (!batchOnly && !findsOnly) benchmarkFileCommands();
    if (!filesOnly && !findsOnly) {
        benchmarkBatch();
        benchmarkWebPages();
        benchmarkCheck();
    }
    printTable();
    std::printf("\ntimes (a): CPU time (user + system), the fastest of several runs taken in turn with their floor\n");
    std::printf("times (c): CPU time of the run, of nine taken in turn with their floor (each command in a turn of\n");
    std::printf("           its own), whose ratio is the median\n");
    std::printf("floor (a): readFileList: reading the list file whole and listing its directory once (with sizes\n");
    std::printf("           and dates); sort: the indices of the same names sorted with strcasecmp; save: a\n");
    std::printf("           copy of the saved bytes in memory of its own, written into a new file with an fsync,\n");
    std::printf("           the earlier file kept as the backup (a second name renamed over the previous backup),\n");
    std::printf("           the new file renamed over it and the directory flushed: what every save must do; save\n");
    std::printf("           unchanged on disk: the same table written without the look at the list's stamp;\n");
    std::printf("           save merging: one save of the list unchanged on disk\n");
    std::printf("memory (a): the 100,000 entries within twice the list file and 4 MB that do not grow\n");
    std::printf("floor (c): FileList: reading every list file, listing every download directory once and writing\n");
    std::printf("           as many bytes as the command writes; BestDownload: reading every list file and writing\n");
    std::printf("           as many bytes as the command writes (the ranking needs no directory); Find: reading\n");
    std::printf("           every list file whole; find in 100,000 entries: memchr over every name and description;\n");
    std::printf("           Check: FileList on the same BBS (morvanti-demo --unique), in turn with it;\n");
    std::printf("           FileList + web pages: FileList without HtmlDirectory, in turn with it\n");
    std::printf("times (d): CPU time of the run, of three taken in turn with their floor, whose ratio is the median\n");
    std::printf("floor (d): unlinkat of each file; copy_file_range of each file as cp does, and an fsync of each\n");
    std::printf("           (for Alt-C also appending each file's line to the list with an fsync, as a listed copy must)\n");
    std::printf("peak memory: of a process of its own for each case (the bench itself loading the list, or the program)\n");
    std::printf("total time %.1f s\n", wallSeconds() - start);
    releaseFileTable();
    if (::chdir("/") != 0) std::perror("chdir");
    fs::remove_all(workDirectory, error);
    return 0;
}
