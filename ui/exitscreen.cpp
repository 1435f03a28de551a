#include "ui/exitscreen.h"

#include "app/bbsconfig.h"
#include "console/console.h"
#include "ui/frame.h"
#include "ui/help.h"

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
    gotoXY(9, 7);
    consolePrintf("%s (", sysopName().c_str());
    consolePrintf("%d:%d/%d", bbsZone(), bbsNet(), bbsNode());
    if (bbsPoint() > 0) consolePrintf(".%d", bbsPoint());
    writeText(")");
    gotoXY(19, 8);
    consolePrintf("%s", systemName().c_str());

    setTextColor(7);
    setBackgroundColor(0);
    setWindow(1, 1, ScreenColumns, ScreenRows);
    gotoXY(1, 22);
}
