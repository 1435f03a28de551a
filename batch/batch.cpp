#include "batch/batch.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "areas/arearecord.h"
#include "areas/filetable.h"
#include "batch/addnew.h"
#include "batch/bulletin.h"
#include "batch/check.h"
#include "batch/compress.h"
#include "batch/daynumber.h"
#include "batch/filelists.h"
#include "batch/find.h"
#include "batch/output.h"
#include "batch/run.h"
#include "console/cp437.h"
#include "os/clock.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/safewrite.h"
#include "ui/frame.h"
#include "ui/help.h"

namespace {

constexpr int CountColumn = 68;

// An option word of the form "Key:value" with at least one character of value.
bool hasValueAfter(std::string_view word, std::string_view key) {
    return word.size() > key.size() && sameNameIgnoringCase(word.substr(0, key.size()), key);
}

std::string_view valueAfterColon(std::string_view word) {
    size_t colon = word.find(':');
    return colon == std::string_view::npos ? std::string_view() : word.substr(colon + 1);
}

// The decimal number at the start of a text; no digits give 0. Values above
// the highest group are held at a bound so that no loop runs for long.
unsigned leadingNumber(std::string_view text) {
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 100000)
            value = 100000;
    }
    return value;
}

void addGroup(GroupSet& groups, unsigned group) {
    if (group <= HighestGroup)
        groups.words[group / 16] = static_cast<uint16_t>(groups.words[group / 16] | (1u << (group % 16)));
}

void readGroups(std::string_view list, GroupSet& groups) {
    std::memset(groups.words, 0, sizeof groups.words);
    groups.allGroups = false;
    while (true) {
        size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        size_t hyphen = item.find('-');
        unsigned first = leadingNumber(item.substr(0, hyphen));
        unsigned last = hyphen == std::string_view::npos ? first : leadingNumber(item.substr(hyphen + 1));
        for (unsigned group = first; group <= last && group <= HighestGroup; ++group)
            addGroup(groups, group);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

void chooseArchiver(std::string_view type, BatchOptions& options) {
    int last = settings.lastArchiverIndex < ArchiverCount ? settings.lastArchiverIndex : ArchiverCount - 1;
    for (int index = 1; index <= last; ++index) {
        if (sameNameIgnoringCase(type, settings.archivers[index].typeName)) {
            options.archiverIndex = static_cast<int16_t>(index);
            return;
        }
    }
}

// Option words, like the command words, are matched as names on disk are:
// without regard to the case of ASCII letters.
void applyOptionWord(std::string_view word, BatchOptions& options) {
    if (sameNameIgnoringCase(word, "CD")) {
        options.takeOtherAreas = false;
    } else if (sameNameIgnoringCase(word, "NoCD")) {
        options.takeCdAreas = false;
    } else if (hasValueAfter(word, "Compress:")) {
        chooseArchiver(valueAfterColon(word), options);
    } else if (hasValueAfter(word, "OutFile:")) {
        std::string_view base = valueAfterColon(word).substr(0, BulletinBaseSize - 1);
        std::memcpy(options.bulletinBase, base.data(), base.size());
        options.bulletinBase[base.size()] = '\0';
    } else if (hasValueAfter(word, "Group:")) {
        readGroups(valueAfterColon(word), options.groups);
    } else if (sameNameIgnoringCase(word, "Preview")) {
        options.preview = true;
    }
}

// The option words that choose areas: all that Find takes; its other words
// are the text it looks for.
bool choosesAreas(std::string_view word) {
    return sameNameIgnoringCase(word, "CD") || sameNameIgnoringCase(word, "NoCD") || hasValueAfter(word, "Group:");
}

// Find's words: the options that choose areas, and the text, which is every
// other word (typed in UTF-8, looked for in code page 437) joined by blanks.
void parseFindWords(std::string_view rest, BatchRun& run) {
    std::string text;
    while (!rest.empty()) {
        size_t space = rest.find(' ');
        std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (word.empty())
            continue;
        if (choosesAreas(word)) {
            applyOptionWord(word, run.options);
        } else {
            if (!text.empty())
                text += ' ';
            text += word;
        }
    }
    run.findText = cp437(text);
}

}  // namespace

bool areaTaken(const AreaRecord& area, const BatchOptions& options) {
    if (!groupTaken(options.groups, area.groupNumber))
        return false;
    if (!options.takeOtherAreas && !isCdRomArea(area))
        return false;
    if (!options.takeCdAreas && isCdRomArea(area))
        return false;
    return static_cast<int32_t>(area.accessLevel) <= settings.maxLevel;
}

namespace {

// Writes the area's line up to the count: "%5d - %s", then spaces up to the
// count column (a line that already reaches past it gets one space). Every
// byte of the name is shown as its glyph, control bytes included. A sysop
// who watches the run sees it before the area's list is read; output that
// goes elsewhere gets it together with the count, in one write.
void printAreaLine(BatchRun& run, const AreaRecord& area, bool watched) {
    char number[16];
    int written = std::snprintf(number, sizeof number, "%5d - ", area.areaNumber);
    std::string line(number, static_cast<size_t>(written));
    line += area.areaName;
    size_t countAt = CountColumn - 1;
    if (line.size() < countAt)
        line.append(countAt - line.size(), ' ');
    else if (line.size() > countAt)
        line += ' ';
    printRunData(run, line, watched);
}

// The work of one taken area, after its line up to the count column.
void workOnArea(BatchRun& run, const AreaRecord& area) {
    switch (run.options.command) {
    case BatchCommand::FileList:
        // Each entry is written as soon as it is read.
        startAreaInLists(run, area);
        printfStdout("%d file(s)\n", listAreaEntries(run, area));
        printListDamageNote(run);
        finishAreaInLists(run);
        break;
    case BatchCommand::BestDownload:
        // The ranking needs only the list's text, not the files on disk.
        printfStdout("%d file(s)\n", rankAreaEntries(run, area));
        printListDamageNote(run);
        break;
    case BatchCommand::AddNew: addNewFilesOfArea(run, area); break;
    case BatchCommand::Check: checkArea(run, area); break;
    case BatchCommand::Find: findInArea(run, area); break;
    case BatchCommand::None: break;
    }
}

// false when SYSFILE.DAT cannot be opened.
bool walkAreas(BatchRun& run) {
    AreaRecord area{};
    AreaFile areas;
    if (!openAreaFile(areas))
        return false;
    const bool watched = ::isatty(STDOUT_FILENO) == 1;
    // Find prints its matches alone, one line each, as grep does.
    const bool areaLines = run.options.command != BatchCommand::Find;
    while (readNextAreaRecord(areas, area)) {
        const bool taken = areaTaken(area, run.options);
        if (areaLines)
            printAreaLine(run, area, watched);
        if (taken)
            workOnArea(run, area);
        else if (areaLines)
            printRunText(run, "(excluded)\n");
    }
    closeAreaFile(areas);
    return true;
}

// AddNew, Check and Find have nothing to work on without the areas: the run
// fails.
int exitWithoutTheAreas(BatchCommand command) {
    switch (command) {
    case BatchCommand::AddNew: return 1;
    case BatchCommand::Check: return CheckFailedExit;
    case BatchCommand::Find: return FindFailedExit;
    default: return 0;
    }
}

}  // namespace

bool groupTaken(const GroupSet& groups, unsigned group) {
    if (group > HighestGroup)
        return groups.allGroups;
    return testBit(groups.words[group / 16], static_cast<int>(group % 16)) == 1;
}

void resetBatchOptions(BatchOptions& options) {
    options.command = BatchCommand::None;
    options.takeCdAreas = true;
    options.takeOtherAreas = true;
    for (uint16_t& word : options.groups.words)
        word = 0xFFFF;
    options.groups.allGroups = true;
    options.archiverIndex = 0;
    options.bulletinBase[0] = '\0';
    options.preview = false;
}

void parseBatchOptions(const char* remainder, BatchOptions& options) {
    std::string_view rest(remainder);
    while (!rest.empty()) {
        size_t space = rest.find(' ');
        std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (!word.empty())
            applyOptionWord(word, options);
    }
}

int runBatchMode(const char* commandLine) {
    BatchRun run;
    return runBatchMode(run, commandLine);
}

int runBatchMode(BatchRun& run, const char* commandLine) {
    std::string_view line(commandLine);
    if (sameNameIgnoringCase(line, "Help")) {
        drawScreenFrame(true);
        showHelpPage(5);
        return 0;
    }

    printStdout("Entering command-line processing mode.\n\n");
    run.outputFailed = false;
    LocalDateTime now = currentDateTime();
    run.today = dayNumber(now.year - 1900, now.month, now.day);

    BatchOptions& options = run.options;
    resetBatchOptions(options);
    size_t space = line.find(' ');
    std::string_view command = line.substr(0, space);
    std::string remainder(space == std::string_view::npos ? std::string_view() : line.substr(space + 1));

    // FileList puts each web page in place with a rename; their directory is
    // flushed to the disk once, when the run ends.
    std::optional<DirectorySyncsAtEnd> pageDirectorySync;
    if (sameNameIgnoringCase(command, "FileList")) {
        pageDirectorySync.emplace();
        startFileLists(run);
        options.command = BatchCommand::FileList;
    }
    if (sameNameIgnoringCase(command, "BestDownload"))
        options.command = BatchCommand::BestDownload;
    if (sameNameIgnoringCase(command, "AddNew"))
        options.command = BatchCommand::AddNew;
    if (sameNameIgnoringCase(command, "Check"))
        options.command = BatchCommand::Check;
    if (sameNameIgnoringCase(command, "Find"))
        options.command = BatchCommand::Find;
    if (options.command == BatchCommand::None) {
        printStdout("\aGeneral failure! No command arguments entered.\n");
        return 0;
    }

    if (options.command == BatchCommand::Find)
        parseFindWords(remainder, run);
    else
        parseBatchOptions(remainder.c_str(), options);
    if (!options.takeCdAreas && !options.takeOtherAreas) {
        printStdout("\aGeneral failure! You can't use the options 'CD' and 'NoCD' together.\n");
        // AddNew, Check and Find did nothing of what they were asked: their
        // runs failed. FileList and BestDownload end as they always have.
        if (exitWithoutTheAreas(options.command) != 0)
            return exitWithoutTheAreas(options.command);
        return run.outputFailed ? 1 : 0;   // the lists were emptied: their failure counts
    }

    if (options.command == BatchCommand::Find && !startFind(run))
        return FindFailedExit;
    if (options.command == BatchCommand::BestDownload)
        clearDownloadRanking(run.downloads);
    if (options.command == BatchCommand::Check)
        startCheck(run);
    if (!walkAreas(run) && exitWithoutTheAreas(options.command) != 0) {
        printStdout("\aUnable to find the file-area description of LoraBBS!\n");
        return exitWithoutTheAreas(options.command);
    }

    switch (options.command) {
    case BatchCommand::FileList:
        finishFileLists(run);
        if (options.archiverIndex > 0)
            compressFileLists(run);
        break;
    case BatchCommand::BestDownload: writeDownloadBulletin(run, options.bulletinBase); break;
    case BatchCommand::AddNew: finishAddNew(run); break;
    case BatchCommand::Check: return finishCheck(run);
    case BatchCommand::Find: return finishFind(run);
    case BatchCommand::None: break;
    }
    // An output or a list that could not be written has been reported; the
    // run failed.
    return run.outputFailed ? 1 : 0;
}
