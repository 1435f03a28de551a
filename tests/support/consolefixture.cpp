/*
 * Gives each test a freshly reset console fed by scripted keys, and detaches the backend before
 * the fixture that owns it goes away.
 */
#include "tests/support/consolefixture.h"

#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"

void ConsoleTest::SetUp() {
    setDefaultSettings();
    resetConsole();
    setConsoleBackend(&backend);
}

void ConsoleTest::TearDown() {
    setConsoleBackend(nullptr);
    resetConsole();
}

std::string ConsoleTest::row(int n) const { return cp437ToUtf8(screenRow(n)); }

unsigned char ConsoleTest::attr(int column, int row) const { return screenAttr(column, row); }
