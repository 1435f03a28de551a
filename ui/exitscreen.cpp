#include "ui/exitscreen.h"

#include <string>

#include "config/bbsconfig.h"
#include "console/console.h"
#include "ui/frame.h"
#include "ui/help.h"

namespace {

// The help box's text area ends at window column 76: the names are cut there.
constexpr int BoxTextEnd = 76;

void writeInBox(int column, int row, const std::string& text) {
    gotoXY(column, row);
    writeText(boxText(text, static_cast<std::size_t>(BoxTextEnd - column + 1)));
}

}  // namespace

void showExitScreen() {
    setWindow(1, 1, ScreenColumns, ScreenRows);
    setTextColor(7);
    setBackgroundColor(0);
    clearWindow();

    setWindow(2, 2, 79, 23);
    showHelpPage(91);

    // Page 91 leaves blanks for these from the 6th character of its 5th line
    // and the 16th character of its 6th line.
    usePopupColors();
    std::string sysop = sysopName() + " (" + std::to_string(bbsZone()) + ":" + std::to_string(bbsNet()) + "/" +
                        std::to_string(bbsNode());
    if (bbsPoint() > 0) sysop += "." + std::to_string(bbsPoint());
    sysop += ")";
    writeInBox(9, 7, sysop);
    writeInBox(19, 8, systemName());

    setTextColor(7);
    setBackgroundColor(0);
    setWindow(1, 1, ScreenColumns, ScreenRows);
    gotoXY(1, 22);
}
