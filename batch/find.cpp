// Find: the file entries of the chosen areas that match, one line each.
#include "batch/find.h"

#include <cstdio>
#include <string>
#include <vector>

#include "areas/arearecord.h"
#include "areas/filelist.h"
#include "areas/find.h"
#include "areas/listfind.h"
#include "batch/output.h"
#include "batch/run.h"
#include "console/cp437.h"
#include "os/fatdate.h"
#include "os/listing.h"

namespace {

constexpr std::size_t NameWidth = 12;

// The sizes and dates of the area's matches, from one reading of its
// download directory; a file that is not there stays off-line (size 0).
struct MatchFiles {
    const std::vector<ListMatch>* matches;
    std::vector<FoundFile> files;
};

void findMatchFiles(const AreaRecord& area, const std::vector<ListMatch>& matches, MatchFiles& found) {
    found.matches = &matches;
    found.files.assign(matches.size(), FoundFile{});
    findNamesInDirectory(
        area.downloadPath, matches.size(),
        [](std::size_t index, void* context) -> std::string_view {
            return (*static_cast<MatchFiles*>(context)->matches)[index].name;
        },
        [](std::size_t index, const FoundFile& file, void* context) {
            static_cast<MatchFiles*>(context)->files[index] = file;
        },
        &found);
}

// A match as the all-files list shows an entry, behind the area's number:
// the name in its field, the size and the date (or "Off-Line"), the first
// line of the description.
std::string matchLine(const AreaRecord& area, const ListMatch& match, const FoundFile& file) {
    char text[64];
    std::string line;
    std::snprintf(text, sizeof text, "%5d  ", area.areaNumber);
    line += text;
    line += match.name;
    if (match.name.size() < NameWidth) line.append(NameWidth - match.name.size(), ' ');
    if (file.size > 0) {
        const auto date = file.fatDate;
        std::snprintf(text, sizeof text, " %8lld %02d-%02d-%02d  ", static_cast<long long>(file.size), fatDay(date),
                      fatMonth(date), fatYear(date) % 100);
        line += text;
    } else {
        line += "          Off-Line  ";   // under the date
    }
    std::string firstLine = match.firstLine;
    stripAvatarCodes(firstLine);
    return line + firstLine;
}

void printAreaMatches(BatchRun& run, const AreaRecord& area, const ListFind& found) {
    MatchFiles files;
    if (!found.matches.empty()) findMatchFiles(area, found.matches, files);
    for (std::size_t k = 0; k < found.matches.size(); ++k) {
        printRunData(run, matchLine(area, found.matches[k], files.files[k]), false);
        printRunText(run, "\n");
    }
    if (found.damage != ListDamage::None)
        printRunText(run, "       Area " + std::to_string(area.areaNumber) + ": its list was not read whole (" +
                              listDamageText(found.damage, found.openError) + "); it was searched as far as it was read.\n");
}

}  // namespace

bool startFind(BatchRun& run) {
    run.found = FindTotals{};
    if (!run.findText.empty()) return true;
    printStdout("\aGeneral failure! Find needs a text or a pattern of names to look for.\n");
    return false;
}

void findInArea(BatchRun& run, const AreaRecord& area) {
    static ListFind found;   // its matches keep their memory from area to area
    findInAreaList(area, findTextOf(run.findText), found);
    printAreaMatches(run, area, found);
    run.found.files += static_cast<int>(found.matches.size());
    if (!found.matches.empty()) ++run.found.areas;
}

int finishFind(BatchRun& run) {
    std::fflush(stdout);
    printfStdout("\n%d file(s) found in %d area(s).\n", run.found.files, run.found.areas);
    return run.found.files > 0 ? FindFoundExit : FindNothingExit;
}
