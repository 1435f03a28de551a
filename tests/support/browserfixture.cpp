#include "tests/support/browserfixture.h"

#include "browser/browser.h"
#include "console/console.h"
#include "console/cp437.h"
#include "os/clock.h"
#include "ui/frame.h"

void BrowserFixture::SetUp() {
    BbsFixture::SetUp();
    resetConsole();
    setConsoleBackend(&backend);
    drawScreenFrame(true);
}

void BrowserFixture::TearDown() {
    clearFixedDateTime();
    setConsoleBackend(nullptr);
    resetConsole();
    BbsFixture::TearDown();
}

void BrowserFixture::browseUntilKeysRunOut(std::vector<int> keys) {
    backend.push(std::move(keys));
    EXPECT_THROW(browseArea(1), ScriptExhausted);
}

void BrowserFixture::browse(std::vector<int> keys) {
    backend.push(std::move(keys));
    EXPECT_EQ(browseArea(1), 0);
    EXPECT_TRUE(backend.finished());
}

std::string BrowserFixture::windowRow(int row) { return screenRow(row + 2).substr(1, 78); }

std::string BrowserFixture::windowText(int column, int row, int width) {
    return cp437ToUtf8(screenRow(row + 2).substr(static_cast<size_t>(column), static_cast<size_t>(width)));
}

std::string BrowserFixture::padded(std::string text) {
    text.resize(78, ' ');
    return text;
}
