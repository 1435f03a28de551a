#include "browser/selector.h"

#include <cstdio>
#include <cstring>

#include "areas/arearecord.h"
#include "browser/findareas.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "os/files.h"
#include "ui/frame.h"
#include "ui/help.h"

namespace {

constexpr int ListRows = 21;
constexpr int SelectorHelpPage = 10;

struct SelectorRow {
    char areaName[71];
    int areaNumber;
    int position;
};

// Only the visible rows are held; SYSFILE.DAT stays open while the list is shown.
struct SelectorState {
    AreaFile areas;
    int count = 0;          // areas in SYSFILE.DAT
    int first = 1;          // position shown on row 1
    int barRow = 1;
    SelectorRow rows[ListRows];
};

int visibleRows(const SelectorState& s) { return s.count < ListRows ? s.count : ListRows; }

void readRow(SelectorState& s, int row) {
    AreaRecord record;
    SelectorRow& entry = s.rows[row - 1];
    entry.position = s.first + row - 1;
    if (!readAreaRecordAt(s.areas, entry.position, record)) std::memset(&record, 0, sizeof record);
    std::memcpy(entry.areaName, record.areaName, sizeof entry.areaName);
    entry.areaName[sizeof entry.areaName - 1] = '\0';
    entry.areaNumber = record.areaNumber;
}

void readAllRows(SelectorState& s) {
    for (int row = 1; row <= visibleRows(s); ++row) readRow(s, row);
}

// The first visible position and the bar row that put `start` under the bar.
void placeBar(SelectorState& s, int start) {
    if (start > s.count) start = s.count;
    if (start < 1) start = 1;
    if (s.count <= ListRows) {
        s.first = 1;
        s.barRow = start;
    } else {
        s.first = start <= s.count - (ListRows - 1) ? start : s.count - (ListRows - 1);
        s.barRow = start - s.first + 1;
    }
}

void showRows(const SelectorState& s) {
    char text[100];
    for (int row = 1; row <= ListRows; ++row) {
        bool holdsArea = row <= visibleRows(s);
        if (holdsArea && row == s.barRow) useBarColors(); else useDefaultColors();
        gotoXY(1, row);
        bool filled = false;
        if (holdsArea) {
            const SelectorRow& entry = s.rows[row - 1];
            std::snprintf(text, sizeof text, " %5d - %s", entry.areaNumber, entry.areaName);
            filled = writeWithinRow(text);
        }
        if (!filled) clearToEndOfRow();
    }
}

void scrollDownOne(SelectorState& s) {
    std::memmove(&s.rows[1], &s.rows[0], sizeof(SelectorRow) * (ListRows - 1));
    --s.first;
    readRow(s, 1);
}

void scrollUpOne(SelectorState& s) {
    std::memmove(&s.rows[0], &s.rows[1], sizeof(SelectorRow) * (ListRows - 1));
    ++s.first;
    readRow(s, ListRows);
}

void moveUp(SelectorState& s) {
    if (s.barRow > 1) --s.barRow;
    else if (s.first > 1) scrollDownOne(s);
}

void moveDown(SelectorState& s) {
    if (s.barRow < visibleRows(s)) ++s.barRow;
    else if (s.barRow == ListRows && s.first + ListRows - 1 < s.count) scrollUpOne(s);
}

void goHome(SelectorState& s) {
    s.first = 1;
    s.barRow = 1;
    readAllRows(s);
}

void goEnd(SelectorState& s) {
    if (s.count <= ListRows) {
        if (s.count > 0) s.barRow = s.count;
        return;
    }
    s.first = s.count - (ListRows - 1);
    s.barRow = ListRows;
    readAllRows(s);
}

// A page move shifts the list by 20 positions, so that one row stays in view,
// and the bar keeps its row. With less than a page to go, the list stops at
// its first or last page as Home and End leave it.
void pageUp(SelectorState& s) {
    if (s.first - 1 >= ListRows) {
        s.first -= ListRows - 1;
        readAllRows(s);
    } else {
        goHome(s);
    }
}

void pageDown(SelectorState& s) {
    if (s.count - (s.first + ListRows - 1) >= ListRows) {
        s.first += ListRows - 1;
        readAllRows(s);
    } else {
        goEnd(s);
    }
}

bool confirmQuit() {
    drawBox(26, 9, {cp437("╔══════════════════════════╗"),
                    cp437("║ Quit Morvanticelle [Y/n] ║"),
                    cp437("╚══════════════════════════╝")});
    return readYesNo(Answer::DefaultYes);
}

// The selector's title over its list, with the list window current again.
void writeSelectorTitle(std::string_view title) {
    if (title.empty()) return;
    writeBorderTitle(title);
    setWindow(2, 3, 79, 23);
}

// The list as the sysop moves through it, until an area is chosen or none.
int chooseArea(SelectorState& s, int mode, EntryToShow* found, std::string_view title) {
    for (;;) {
        writeSelectorTitle(title);
        showRows(s);
        int pressed = readListKey();
        switch (pressed) {
        case key::ext(key::F1): showHelpPage(SelectorHelpPage); break;
        case '/':
            // Not while a destination is chosen: the find opens an area.
            if (mode == SelectForBrowsing && found) {
                int position = 0;
                if (findInAllAreas(position, *found)) {
                    closeAreaFile(s.areas);
                    return position;
                }
                drawScreenFrame(true);
                setWindow(2, 3, 79, 23);
            }
            break;
        case key::ext(key::Up): moveUp(s); break;
        case key::ext(key::Down): moveDown(s); break;
        case key::ext(key::PgUp): pageUp(s); break;
        case key::ext(key::PgDn): pageDown(s); break;
        case key::ext(key::Home): goHome(s); break;
        case key::ext(key::End): goEnd(s); break;
        case key::Enter:
            if (s.count > 0) {
                closeAreaFile(s.areas);
                return s.first + s.barRow - 1;
            }
            break;
        case key::Esc:
        case 'Q':
            if (mode != SelectForBrowsing || confirmQuit()) {
                closeAreaFile(s.areas);
                return 0;
            }
            break;
        default: break;
        }
    }
}

}  // namespace

int selectArea(int start, int mode, EntryToShow* found, std::string_view title) {
    drawScreenFrame(false);
    setWindow(2, 3, 79, 23);
    useDefaultColors();
    clearWindow();

    if (!fileExists(sysfilePath())) return AreaFileMissing;

    SelectorState s;
    if (openAreaFile(s.areas)) s.count = countAreaRecords(s.areas);
    placeBar(s, start);
    readAllRows(s);
    const int chosen = chooseArea(s, mode, found, title);
    if (!title.empty()) {
        writeBorderTitle("");
        setWindow(2, 3, 79, 23);
    }
    return chosen;
}
