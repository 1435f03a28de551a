// The area selector's find over all areas.
#include "browser/findareas.h"

#include <cstdio>
#include <string>
#include <vector>

#include "areas/arearecord.h"
#include "areas/find.h"
#include "areas/listfind.h"
#include "browser/find.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "os/paths.h"
#include "ui/frame.h"

namespace {

constexpr int ListRows = 21;
constexpr std::size_t AreaNameWidth = 20;
// More matches than anyone pages through: the find stops there, and the
// title says that there may be more.
constexpr std::size_t MatchLimit = 10000;

struct FoundEntry {
    int areaPosition;
    int areaNumber;
    std::string areaName;
    ListMatch match;
};

// What a find over the areas came to.
struct AreaFind {
    std::vector<FoundEntry> found;
    bool cut = false;                   // it stopped at MatchLimit
    std::vector<int> notWhole;          // numbers of the areas whose lists were not read whole
};

void showSearching(int position, int count, ProgressPace& pace) {
    char text[48];
    std::snprintf(text, sizeof text, "Searching the list of area %d of %d", position, count);
    showInFindBox({text}, false);
    pace.presentWhenDue();
}

AreaFind searchAllAreas(const FindText& text) {
    AreaFind result;
    AreaFile areas;
    if (!openAreaFile(areas)) return result;
    const int count = countAreaRecords(areas);
    ProgressPace pace;
    ListFind listFind;
    AreaRecord area{};
    for (int position = 1; position <= count && !result.cut; ++position) {
        showSearching(position, count, pace);
        if (!readAreaRecordAt(areas, position, area)) continue;
        findInAreaList(area, text, listFind);
        if (listFind.damage != ListDamage::None) result.notWhole.push_back(area.areaNumber);
        for (ListMatch& match : listFind.matches) {
            if (result.found.size() == MatchLimit) {
                result.cut = true;
                break;
            }
            result.found.push_back({position, area.areaNumber, area.areaName, std::move(match)});
        }
    }
    closeAreaFile(areas);
    return result;
}

// "3, 12 and 40"
std::string areaNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0) text += k + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[k]);
    }
    return text;
}

// Tells which lists were searched only as far as they were read, and that
// nothing matched when nothing did; waits for a key when it told anything.
void tellAboutTheFind(const AreaFind& result, const FindText& text) {
    std::vector<std::string> rows;
    if (result.found.empty())
        rows.push_back((text.namePattern ? "No name matches \"" : "No entry holds \"") + lastFindText + "\".");
    if (!result.notWhole.empty()) {
        if (!rows.empty()) rows.emplace_back();
        const bool one = result.notWhole.size() == 1;
        rows.push_back(one ? "The list of area " + areaNumbers(result.notWhole) + " was not read whole:"
                           : "The lists of areas " + areaNumbers(result.notWhole) + " were not read whole:");
        rows.push_back(one ? "it was searched as far as it was read." : "they were searched as far as they were read.");
    }
    if (!rows.empty()) showInFindBox(rows, true);
}

// The list of matches, in the selector's style.
struct ResultList {
    const AreaFind* result;
    int first = 0;    // match on row 1
    int barRow = 1;
};

int matchCount(const ResultList& list) { return static_cast<int>(list.result->found.size()); }
int barMatch(const ResultList& list) { return list.first + list.barRow - 1; }

std::string resultRow(const FoundEntry& entry) {
    char number[16];
    std::snprintf(number, sizeof number, " %5d  ", entry.areaNumber);
    std::string row = number;
    row += entry.areaName.substr(0, AreaNameWidth);
    row.append(AreaNameWidth + 1 - std::min(entry.areaName.size(), AreaNameWidth), ' ');
    row += entry.match.name;
    if (entry.match.name.size() < DosNameWidth) row.append(DosNameWidth - entry.match.name.size(), ' ');
    row += ' ';
    std::string firstLine = entry.match.firstLine;
    stripAvatarCodes(firstLine);
    return row + firstLine;
}

void writeResultTitle(const ResultList& list) {
    std::string title = "[ Find \"" + lastFindText + "\": " + std::to_string(matchCount(list)) +
                        (list.result->cut ? "+" : "") + (matchCount(list) == 1 ? " entry ]" : " entries ]");
    setWindow(1, 1, 80, 25);
    useDefaultColors();
    gotoXY(3, 2);
    writeWithinRow(title.substr(0, 76));
    setWindow(2, 3, 79, 23);
}

void showResultRows(const ResultList& list) {
    for (int row = 1; row <= ListRows; ++row) {
        const int index = list.first + row - 1;
        const bool holds = index < matchCount(list);
        if (holds && row == list.barRow) useBarColors(); else useDefaultColors();
        gotoXY(1, row);
        if (!holds || !writeWithinRow(resultRow(list.result->found[static_cast<std::size_t>(index)])))
            clearToEndOfRow();
    }
}

// The list's moves, as the selector makes them.
void moveResultTo(ResultList& list, int index) {
    const int count = matchCount(list);
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    if (index < list.first || index >= list.first + ListRows) {
        const int lastFirst = count > ListRows ? count - ListRows : 0;
        list.first = index < lastFirst ? index : lastFirst;
    }
    list.barRow = index - list.first + 1;
}

// A page move shifts the list by 20 rows and the bar keeps its row; with
// less than a page to go, the bar goes to the first or the last match.
void pageResults(ResultList& list, int direction) {
    const int count = matchCount(list);
    if (direction < 0 && list.first >= ListRows) list.first -= ListRows - 1;
    else if (direction > 0 && count - (list.first + ListRows) >= ListRows) list.first += ListRows - 1;
    else moveResultTo(list, direction < 0 ? 0 : count - 1);
}

bool chooseResult(const AreaFind& result, int& chosen) {
    ResultList list{&result};
    drawScreenFrame(true);
    writeResultTitle(list);
    for (;;) {
        showResultRows(list);
        switch (readListKey()) {
        case key::ext(key::Up): moveResultTo(list, barMatch(list) - 1); break;
        case key::ext(key::Down): moveResultTo(list, barMatch(list) + 1); break;
        case key::ext(key::PgUp): pageResults(list, -1); break;
        case key::ext(key::PgDn): pageResults(list, 1); break;
        case key::ext(key::Home): moveResultTo(list, 0); break;
        case key::ext(key::End): moveResultTo(list, matchCount(list) - 1); break;
        case key::Enter:
            chosen = barMatch(list);
            drawScreenFrame(true);   // the area's browser draws its own title
            return true;
        case key::Esc: return false;
        default: break;
        }
    }
}

}  // namespace

bool findInAllAreas(int& areaPosition, EntryToShow& entry) {
    if (!askFindText()) return false;
    const FindText text = findTextOf(lastFindText);
    const AreaFind result = searchAllAreas(text);
    tellAboutTheFind(result, text);
    int chosen = 0;
    if (result.found.empty() || !chooseResult(result, chosen)) return false;
    const FoundEntry& found = result.found[static_cast<std::size_t>(chosen)];
    areaPosition = found.areaPosition;
    entry.slot = found.match.slot;
    entry.name = found.match.name;
    return true;
}
