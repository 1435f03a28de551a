// The description editor on the in-memory console with scripted keys: whole
// rows of the list window are compared after the keys, the text it returns is
// compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "areas/filelist.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/editor.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "tests/support/bbsfixture.h"
#include "tests/support/typedkeys.h"
#include "tools/bbsbuilder.h"
#include "ui/frame.h"

namespace {

using namespace typed;

const std::string Separator(1, static_cast<char>(LineSeparator));

// Keys put together from pieces.
std::vector<int> keys(std::initializer_list<std::vector<int>> pieces) {
    std::vector<int> all;
    for (const std::vector<int>& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}
std::vector<int> typed(std::string_view text) {
    std::vector<int> codes;
    for (char ch : text) codes.push_back(static_cast<unsigned char>(ch));
    return codes;
}
std::vector<int> times(int count, int code) { return std::vector<int>(static_cast<size_t>(count), code); }

// A line of `length` characters in which neighbouring places differ.
std::string patternLine(int length) {
    static const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string line;
    for (int k = 0; k < length; ++k) line += alphabet[static_cast<size_t>(k) % alphabet.size()];
    return line;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t k = 0; k < lines.size(); ++k) text += (k ? Separator : "") + lines[k];
    return text;
}

// Remembers, at every key wait, the cursor's shape and screen place and the screen.
class RecordingBackend : public ScriptedBackend {
public:
    struct Seen {
        CursorShape shape;
        int column;   // screen column and row
        int row;
        std::vector<std::string> screen;
    };
    int readKey() override {
        Seen now{console.cursor, console.left + console.x - 1, console.top + console.y - 1, {}};
        for (int r = 1; r <= ScreenRows; ++r) now.screen.push_back(screenRow(r));
        seen.push_back(std::move(now));
        return ScriptedBackend::readKey();
    }
    std::vector<Seen> seen;
};

class EditorTest : public BbsFixture {
protected:
    void SetUp() override {
        BbsFixture::SetUp();
        resetConsole();
        setConsoleBackend(&backend);
        drawScreenFrame(true);   // the list window is current, as the browser leaves it
    }
    void TearDown() override {
        setConsoleBackend(nullptr);
        resetConsole();
        BbsFixture::TearDown();
    }

    void setEntry(int slot, const std::string& name, const std::string& description, int flags = 0) {
        if (fileTable.entries.size() <= static_cast<size_t>(slot))
            fileTable.entries.resize(static_cast<size_t>(slot) + 1);
        FileRecord& record = slotRecord(slot);
        record.name = name;
        record.description = description;
        record.size = name.empty() ? 0 : 1000;
        record.flags = flags;
    }

    // Edits `description` (entry GAME.ZIP) with the keys and then Esc.
    std::string edit(const std::string& description, std::vector<int> pressed, const std::string& name = "GAME.ZIP") {
        setEntry(0, name, description);
        pressed.push_back(Esc);
        backend.push(pressed);
        std::string result = editDescription(0, 1);
        EXPECT_TRUE(backend.finished());
        EXPECT_EQ(slotDescription(0), description) << "the editor changed the slot itself";
        return result;
    }

    // Row 1..21 of the list window, screen columns 2 to 79.
    static std::string windowRow(int row) { return screenRow(row + 2).substr(1, 78); }
    static std::string textRow(int row) { return windowRow(row + 2); }
    static std::string padded(std::string text) {
        text.resize(78, ' ');
        return text;
    }
    static std::string titleRow(const std::string& name, int counter, bool insert) {
        std::string row = padded("Editing description for " + name + " - Press <ESC> to exit editor.");
        char number[16];
        std::snprintf(number, sizeof number, "%4d", counter);
        row.replace(69, 4, number);
        row.replace(74, 3, insert ? "INS" : "   ");
        return row;
    }
    static std::string positionRow(int row, int column) {
        char text[32];
        std::snprintf(text, sizeof text, "%2d,%2d ", row, column);
        return std::string(72, ' ') + text;
    }
    static std::string scrolled(const std::string& line, int offset) {
        std::string shown = cp437("«") + line.substr(static_cast<size_t>(offset), 76);
        if (line.size() >= static_cast<size_t>(offset) + 77) shown += cp437("»");
        return padded(shown);
    }
    static std::string cut(const std::string& line) { return line.substr(0, 77) + cp437("»"); }

    // The whole list window as the editor drew it before Esc.
    void expectWindow(const std::string& name, int counter, bool insert, int row, int column,
                      const std::vector<std::string>& text) {
        EXPECT_EQ(windowRow(1), titleRow(name, counter, insert));
        EXPECT_EQ(windowRow(2), positionRow(row, column));
        for (int r = 1; r <= 19; ++r) {
            SCOPED_TRACE("text row " + std::to_string(r));
            bool shown = r <= static_cast<int>(text.size());
            EXPECT_EQ(textRow(r), padded(shown ? text[static_cast<size_t>(r) - 1] : ""));
        }
    }
    // The cursor as shown at the last key (Esc): its shape and window place.
    void expectCursor(CursorShape shape, int row, int column) {
        ASSERT_FALSE(backend.seen.empty());
        const RecordingBackend::Seen& last = backend.seen.back();
        EXPECT_EQ(last.shape, shape);
        EXPECT_EQ(last.column, column + 1);
        EXPECT_EQ(last.row, row + 4);
    }
    // The cursor's row and column as the position row shows them.
    static std::string position() { return windowRow(2).substr(72); }

    static unsigned char editorAttr() {
        return static_cast<unsigned char>((settings.defaultColor.background & 0x0F) << 4 |
                                          (settings.barColor.foreground & 0x0F));
    }

    RecordingBackend backend;
};

// ---- Opening, drawing and closing ----

TEST_F(EditorTest, OpensTheEntryInTheListWindowInOneColour) {
    setEntry(0, "OTHER.ZIP", "not this one");
    setEntry(3, "GAME.ZIP", "A game" + Separator + "for two players" + Separator + patternLine(100));
    backend.push({Esc});
    // The browser passes (top, cursor row): slot 2 + 2 - 1.
    EXPECT_EQ(editDescription(2, 2), slotDescription(3));
    expectWindow("GAME.ZIP", 1536 - 123, true, 1, 1, {"A game", "for two players", cut(patternLine(100))});
    expectCursor(CursorShape::Normal, 1, 1);
    for (int row = 1; row <= 21; ++row)
        for (int column = 2; column <= 79; ++column)
            ASSERT_EQ(screenAttr(column, row + 2), editorAttr()) << column << "," << row;
    // The frame stays as it was; the editor leaves the cursor hidden.
    EXPECT_EQ(screenRow(2), cp437("╔") + cp437Repeated("═", 78) + cp437("╗"));
    for (int row = 3; row <= 23; ++row) {
        EXPECT_EQ(cp437ToUtf8(screenRow(row).substr(0, 1)), "║");
        EXPECT_EQ(cp437ToUtf8(screenRow(row).substr(79)), "║");
    }
    EXPECT_EQ(console.cursor, CursorShape::Hidden);
    EXPECT_EQ(console.left, 2);
    EXPECT_EQ(console.top, 3);
    EXPECT_EQ(console.right, 79);
    EXPECT_EQ(console.bottom, 23);
}

TEST_F(EditorTest, EmptyDescriptionOpensAsOneEmptyLine) {
    EXPECT_EQ(edit("", {}), "");
    expectWindow("GAME.ZIP", 1536, true, 1, 1, {});
    expectCursor(CursorShape::Normal, 1, 1);
}

TEST_F(EditorTest, OpeningAndClosingGivesTheTextBack) {
    struct RoundTrip {
        std::string stored;
        std::string returned;
        std::vector<std::string> shown;
    };
    const std::vector<RoundTrip> cases = {
        {"abc" + Separator, "abc", {"abc"}},                        // a separator at the very end goes
        {Separator + "abc", Separator + "abc", {"", "abc"}},              // an empty first line stays
        {"a" + Separator + Separator + "b", "a" + Separator + Separator + "b", {"a", "", "b"}},
        {"abc" + Separator + Separator, "abc" + Separator, {"abc", ""}},        // only the last separator goes
        {Separator, "", {}},
        {"ring\a\b\r\nend", "ring\a\b\r\nend", {"ring\a\b\r\nend"}},   // control bytes show as glyphs
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(cp437ToUtf8(c.stored));
        EXPECT_EQ(edit(c.stored, {}), c.returned);
        expectWindow("GAME.ZIP", 1536 - static_cast<int>(c.returned.size()), true, 1, 1, c.shown);
    }
    EXPECT_EQ(backend.bells, 0);
}

TEST_F(EditorTest, ACommentLineHasNoNameInItsTitle) {
    setEntry(0, "", "--- a comment ---", CommentLineFlag);
    backend.push({End, '!', Esc});
    EXPECT_EQ(editDescription(0, 1), "--- a comment ---!");
    EXPECT_EQ(windowRow(1).substr(0, 55), "Editing description for  - Press <ESC> to exit editor. ");
    expectWindow("", 1536 - 18, true, 1, 19, {"--- a comment ---!"});
}

// The title ends before the counter with a blank between them: a long name
// leaves out the words about Esc, and a name too long even for that is cut,
// "»" marking the cut.
TEST_F(EditorTest, ALongNameStopsBeforeTheCounter) {
    struct Case {
        std::string name;
        std::string title;   // columns 1 to 69
    };
    const std::string lead = "Editing description for ";
    const std::string longest(44, 'N');   // the lead and this name fill columns 1 to 68
    const Case cases[] = {
        {"FOURTEEN.CHARS", lead + "FOURTEEN.CHARS - Press <ESC> to exit editor."},   // to column 68
        {"FIFTEEN-CHARS.Z", lead + "FIFTEEN-CHARS.Z"},   // with the words it would reach column 69
        {"TWENTY-CHARACTERS.GZ", lead + "TWENTY-CHARACTERS.GZ"},
        {std::string(30, 'N') + "\a", lead + std::string(30, 'N') + "\a"},   // a control byte as its glyph
        {longest, lead + longest},
        {longest + "XY", lead + std::string(43, 'N') + cp437("»")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit("x", {}, c.name);
        std::string title = c.title;
        title.resize(69, ' ');
        EXPECT_EQ(windowRow(1), title + "1535 INS ");
    }
    EXPECT_EQ(backend.bells, 0);
}

// ---- Keys ----

TEST_F(EditorTest, DelAndBackspaceOnTheOnlyCharacterLeaveOneSpace) {
    EXPECT_EQ(edit("x", {Del}), " ");
    expectWindow("GAME.ZIP", 1535, true, 1, 1, {" "});
    EXPECT_EQ(edit("x", {End, Bs}), " ");
    expectWindow("GAME.ZIP", 1535, true, 1, 1, {" "});
    expectCursor(CursorShape::Normal, 1, 1);
    // Del past the end and Backspace at the start do nothing; lines are never joined.
    EXPECT_EQ(edit("ab" + Separator + "cd", {End, Del, Down, Home, Bs}), "ab" + Separator + "cd");
    expectWindow("GAME.ZIP", 1531, true, 2, 1, {"ab", "cd"});
}

TEST_F(EditorTest, DelAndBackspaceInsideALine) {
    EXPECT_EQ(edit("abcdef", {Right, Right, Del}), "abdef");
    expectWindow("GAME.ZIP", 1531, true, 1, 3, {"abdef"});
    EXPECT_EQ(edit("abcdef", {Right, Right, Bs}), "acdef");
    expectWindow("GAME.ZIP", 1531, true, 1, 2, {"acdef"});
}

TEST_F(EditorTest, CtrlYOnTheOnlyLineGivesTheNoDescriptionText) {
    EXPECT_EQ(edit("only line", {CtrlY}), "<No description available>");
    expectWindow("GAME.ZIP", 1536 - 26, true, 1, 1, {"<No description available>"});
    std::snprintf(settings.noDescText, sizeof settings.noDescText, "%s", "n/a");
    EXPECT_EQ(edit("", {CtrlY}), "n/a");
}

TEST_F(EditorTest, CtrlYRemovesTheCursorsLine) {
    EXPECT_EQ(edit("one" + Separator + "two" + Separator + "three", {Down, CtrlY}), "one" + Separator + "three");
    expectWindow("GAME.ZIP", 1536 - 9, true, 2, 1, {"one", "three"});
    // The last line: the cursor moves up to the new last line.
    EXPECT_EQ(edit("one" + Separator + "two" + Separator + "three", {Down, Down, CtrlY}), "one" + Separator + "two");
    expectWindow("GAME.ZIP", 1536 - 7, true, 2, 1, {"one", "two"});
}

TEST_F(EditorTest, CtrlYOfTheLastLineOnRowOneScrollsBack) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 20; ++k) lines.push_back("line " + std::to_string(k));
    // Down 19 times scrolls the text one line; Ctrl+Y on the last line 18
    // times leaves line 2, the last, on row 1.
    EXPECT_EQ(edit(joined(lines), keys({times(19, Down), times(18, CtrlY)})), "line 1" + Separator + "line 2");
    expectWindow("GAME.ZIP", 1536 - 13, true, 1, 1, {"line 2"});
    EXPECT_EQ(edit(joined(lines), keys({times(19, Down), times(19, CtrlY)})), "line 1");
    expectWindow("GAME.ZIP", 1536 - 6, true, 1, 1, {"line 1"});
}

TEST_F(EditorTest, EnterSplitsTheLineAtTheCursor) {
    struct Split {
        std::vector<int> pressed;
        std::string result;
        int row;
    };
    for (const Split& c : std::vector<Split>{
             {{Right, Right, Right, Enter}, "abc" + Separator + "def", 2},
             {{Enter}, " " + Separator + "abcdef", 2},           // either half, when empty, becomes one space
             {{End, Enter}, "abcdef" + Separator + " ", 2},
             {{Right, Enter, 'x'}, "a" + Separator + "xbcdef", 2},
         }) {
        SCOPED_TRACE(cp437ToUtf8(c.result));
        EXPECT_EQ(edit("abcdef", c.pressed), c.result);
        EXPECT_EQ(position(), c.result == "a" + Separator + "xbcdef" ? " 2, 2 " : " 2, 1 ");
    }
    // Enter on row 19 scrolls the text one line.
    std::vector<std::string> lines;
    for (int k = 1; k <= 19; ++k) lines.push_back("line " + std::to_string(k));
    std::string result = edit(joined(lines), keys({times(18, Down), {End, Left, Enter}}));
    lines[18] = "line 1";
    lines.push_back("9");
    EXPECT_EQ(result, joined(lines));
    expectWindow("GAME.ZIP", 1536 - static_cast<int>(result.size()), true, 19, 1,
                 {lines.begin() + 1, lines.end()});
}

TEST_F(EditorTest, UpAndDownScrollAtTheEdgesAndFitTheColumn) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 25; ++k) lines.push_back(k == 21 ? "short" : "line number " + std::to_string(k));
    const std::string text = joined(lines);
    const int counter = 1536 - static_cast<int>(text.size());
    // Down on row 19 moves the text; on the last line it stays.
    edit(text, times(30, Down));
    expectWindow("GAME.ZIP", counter, true, 19, 1, {lines.begin() + 6, lines.end()});
    // Up on row 1 moves the text back; on line 1 it stays.
    edit(text, keys({times(30, Down), times(40, Up)}));
    expectWindow("GAME.ZIP", counter, true, 1, 1, {lines.begin(), lines.begin() + 19});
    // The column stays while the new line reaches past it, else goes just past its end.
    struct Fit {
        std::vector<int> pressed;
        int row;
        int column;
    };
    for (const Fit& c : std::vector<Fit>{
             {keys({times(19, Down), times(9, Right)}), 19, 10},   // line 20, place 10
             {keys({times(19, Down), times(9, Right), {Down}}), 19, 6},   // "short": just past its end
             {keys({times(19, Down), times(9, Right), {Down, Down}}), 19, 6},
             {keys({times(19, Down), times(4, Right), {Down}}), 19, 6},   // place 5 = length: to the end
             {keys({times(19, Down), times(3, Right), {Down}}), 19, 4},   // place 4 < length: stays
             {keys({{End, Down}}), 2, 14},
         }) {
        SCOPED_TRACE(std::to_string(c.pressed.size()) + " keys");
        edit(text, c.pressed);
        EXPECT_EQ(position(), positionRow(c.row, c.column).substr(72));
    }
}

TEST_F(EditorTest, UpAndDownFromAScrolledLineGoToColumnOneUnscrolled) {
    const std::string longLine = patternLine(100);
    // End on the long line 2 scrolls it; Up lands in column 1 of line 1.
    edit("first" + Separator + longLine, {Down, End, Up});
    expectWindow("GAME.ZIP", 1536 - 106, true, 1, 1, {"first", cut(longLine)});
    edit(longLine + Separator + "second", {End, Down});
    expectWindow("GAME.ZIP", 1536 - 107, true, 2, 1, {cut(longLine), "second"});
    // Up on line 1 of a scrolled view: the same line, back to column 1.
    edit(longLine, {End});
    expectWindow("GAME.ZIP", 1436, true, 1, 41, {scrolled(longLine, 61)});
    edit(longLine, {End, Up});
    expectWindow("GAME.ZIP", 1436, true, 1, 1, {cut(longLine)});
    edit(longLine, {End, Down});
    expectWindow("GAME.ZIP", 1436, true, 1, 1, {cut(longLine)});
}

TEST_F(EditorTest, OnlyTheCursorsLineIsShownScrolled) {
    const std::string a = patternLine(150), b = std::string(90, 'b');
    edit(a + Separator + b, {End});
    expectWindow("GAME.ZIP", 1536 - 241, true, 1, 51, {scrolled(a, 101), cut(b)});
}

TEST_F(EditorTest, TypingAtColumnSeventySevenThenOneMoreScrollsTheLine) {
    const std::string line = patternLine(76);
    EXPECT_EQ(edit(line, {End, 'x'}), line + "x");
    expectWindow("GAME.ZIP", 1536 - 77, true, 1, 78, {line + "x"});
    expectCursor(CursorShape::Normal, 1, 78);
    EXPECT_EQ(edit(line, {End, 'x', 'y'}), line + "xy");
    expectWindow("GAME.ZIP", 1536 - 78, true, 1, 59, {scrolled(line + "xy", 21)});
    EXPECT_EQ(textRow(1).substr(0, 1), cp437("«"));
    expectCursor(CursorShape::Normal, 1, 59);
}

TEST_F(EditorTest, RightAtColumnSeventyEightShiftsAndLeftShiftsBack) {
    const std::string line = patternLine(100);
    edit(line, times(77, Right));
    expectWindow("GAME.ZIP", 1436, true, 1, 78, {cut(line)});
    edit(line, times(78, Right));
    expectWindow("GAME.ZIP", 1436, true, 1, 58, {scrolled(line, 21)});
    // The cursor stays on its character: place 78 in both views.
    EXPECT_EQ(textRow(1)[57], line[77]);
    edit(line, keys({times(78, Right), times(56, Left)}));
    expectWindow("GAME.ZIP", 1436, true, 1, 2, {scrolled(line, 21)});
    edit(line, keys({times(78, Right), times(57, Left)}));
    expectWindow("GAME.ZIP", 1436, true, 1, 22, {cut(line)});
    EXPECT_EQ(textRow(1)[21], line[21]);
    edit(line, keys({times(78, Right), times(57 + 40, Left)}));
    expectWindow("GAME.ZIP", 1436, true, 1, 1, {cut(line)});
}

TEST_F(EditorTest, HomeAndEnd) {
    edit("abc", {End});
    EXPECT_EQ(position(), " 1, 4 ");
    edit(patternLine(300), {End, Home});
    expectWindow("GAME.ZIP", 1236, true, 1, 1, {cut(patternLine(300))});
}

TEST_F(EditorTest, OtherKeysAreIgnored) {
    const std::vector<int> ignored = {key::Tab, LineSeparator, 127, 255, 0x01, 0x07, 0x1A, 0x1F,
                                      ext(key::PgUp), ext(key::PgDn), ext(key::F2), ext(key::AltT), ext(0x44)};
    for (int pressed : ignored) {
        SCOPED_TRACE(pressed);
        EXPECT_EQ(edit("abc" + Separator + "def", {Down, Right, pressed}), "abc" + Separator + "def");
        expectWindow("GAME.ZIP", 1529, true, 2, 2, {"abc", "def"});
    }
    // The typable characters around them are taken.
    EXPECT_EQ(edit("", typed("\x20\x7E\x80\xA6\xA8\xFE")), "\x20\x7E\x80\xA6\xA8\xFE");
}

TEST_F(EditorTest, InsToggleModeMarkAndCursorShape) {
    EXPECT_EQ(edit("abc", {Ins}), "abc");
    expectWindow("GAME.ZIP", 1533, false, 1, 1, {"abc"});
    expectCursor(CursorShape::Block, 1, 1);
    EXPECT_EQ(edit("abc", {Ins, Ins}), "abc");
    expectWindow("GAME.ZIP", 1533, true, 1, 1, {"abc"});
    expectCursor(CursorShape::Normal, 1, 1);
    // Overwrite replaces, and at the end of the line appends, staying in overwrite mode.
    EXPECT_EQ(edit("abc", {Ins, 'X', 'Y', 'Z', 'W', 'V'}), "XYZWV");
    expectWindow("GAME.ZIP", 1531, false, 1, 6, {"XYZWV"});
    expectCursor(CursorShape::Block, 1, 6);
    // Insert mode inserts.
    EXPECT_EQ(edit("abc", {Right, 'X'}), "aXbc");
    // Each call starts in insert mode.
    EXPECT_EQ(edit("abc", {'1'}), "1abc");
    expectCursor(CursorShape::Normal, 1, 2);
}

TEST_F(EditorTest, AHundredLinesRefuseEnter) {
    std::vector<std::string> lines(100, "a");
    const std::string text = joined(lines);
    EXPECT_EQ(edit(text, {Enter, End, Enter, Down, Enter}), text);
    expectWindow("GAME.ZIP", 1536 - 199, true, 2, 2, std::vector<std::string>(19, "a"));
    // Typing still works.
    lines[0] = "ab";
    EXPECT_EQ(edit(text, {End, 'b', Enter}), joined(lines));
}

TEST_F(EditorTest, FifteenHundredThirtyFiveCharactersRefuseTypingAndEnter) {
    std::vector<std::string> lines(8, patternLine(191));   // 8 x 191 + 7 separators = 1535
    const std::string full = joined(lines);
    ASSERT_EQ(full.size(), 1535u);
    EXPECT_EQ(edit(full, {Right, 'x', Enter, End, 'y', Enter}), full);
    EXPECT_EQ(windowRow(1), titleRow("GAME.ZIP", 1, true));
    // Overwriting does not lengthen the text.
    EXPECT_EQ(edit(full, {Ins, 'x'}), "x" + full.substr(1));
    EXPECT_EQ(windowRow(1), titleRow("GAME.ZIP", 1, false));

    // One character short: one more is taken, and then no more.
    const std::string almost = full.substr(1);
    EXPECT_EQ(edit(almost, {'x', 'y'}), "x" + almost);
    EXPECT_EQ(windowRow(1), titleRow("GAME.ZIP", 1, true));
    // Enter at the end needs two places (separator and a blank line): refused
    // one place short, taken with two.
    EXPECT_EQ(edit(almost, {End, Enter}), almost);
    EXPECT_EQ(edit(almost.substr(1), keys({times(7, Down), {End, Enter}})), almost.substr(1) + Separator + " ");
    EXPECT_EQ(windowRow(1), titleRow("GAME.ZIP", 1, true));
    // Enter inside a line needs the separator alone.
    EXPECT_EQ(edit(almost, {Right, Enter}), almost.substr(0, 1) + Separator + almost.substr(1));
}

TEST_F(EditorTest, HelpShowsPageThirtyAndTheEditorComesBack) {
    std::filesystem::copy_file(MORVANTI_BINARY_DIR "/MORVANTI.HLP", tempDir + "/MORVANTI.HLP");
    const std::string text = "first" + Separator + "second";
    EXPECT_EQ(edit(text, {Down, End, F1, 'x', 'y', '!'}), "first" + Separator + "second!");
    // At the wait after the help's first screen: the box over window rows 2 to 20.
    ASSERT_GE(backend.seen.size(), 6u);
    const RecordingBackend::Seen& help = backend.seen[backend.seen.size() - 4];
    EXPECT_EQ(help.shape, CursorShape::Hidden);
    EXPECT_EQ(help.screen[3].substr(1, 78), " " + cp437("╔") + cp437Repeated("═", 74) + cp437("╗") + " ");
    std::string firstLine = "  Description editor: moving";
    firstLine.resize(74, ' ');
    EXPECT_EQ(help.screen[4].substr(1, 78), "f" + cp437("║") + firstLine + cp437("║") + " ");
    EXPECT_EQ(help.screen[20].substr(48, 28), "Press any key to continue...");
    // After the help the editor draws itself again, whole.
    expectWindow("GAME.ZIP", 1536 - 13, true, 2, 8, {"first", "second!"});
    expectCursor(CursorShape::Normal, 2, 8);
    for (int row = 1; row <= 21; ++row) EXPECT_EQ(screenAttr(40, row + 2), editorAttr()) << row;
}

// ---- The End rule and the shift rules, line length by line length ----

struct ShiftCase {
    int length;
    int endOffset, endColumn;        // End
    int typedOffset, typedColumn;    // the line typed into an empty line
    int rightOffset, rightColumn;    // Home, then Right until nothing moves
    int backOffset, backColumn;      // End, then Backspace
    int leftOffset, leftColumn;      // End, then Left (End column - 1) times
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << "L = " << c.length; }

class EditorShifts : public EditorTest, public ::testing::WithParamInterface<ShiftCase> {
protected:
    // The cursor's line as the editor shows it with this offset.
    static std::string shown(const std::string& line, int offset) {
        if (line.size() <= 77) return padded(line);
        return offset == 1 ? padded(cut(line)) : scrolled(line, offset);
    }
    void expectView(const std::string& line, int offset, int column) {
        EXPECT_EQ(position(), positionRow(1, column).substr(72));
        EXPECT_EQ(textRow(1), shown(line, offset));
    }
};

TEST_P(EditorShifts, KeepTheCursorOnItsPlace) {
    const ShiftCase& c = GetParam();
    const std::string line = patternLine(c.length);
    {
        SCOPED_TRACE("End");
        edit(line, {End});
        expectView(line, c.endOffset, c.endColumn);
        EXPECT_EQ(c.endOffset + c.endColumn - 1, c.length + 1);
    }
    {
        SCOPED_TRACE("typed");
        EXPECT_EQ(edit("", typed(line)), line);
        expectView(line, c.typedOffset, c.typedColumn);
    }
    {
        SCOPED_TRACE("Right");
        edit(line, keys({{Home}, times(c.length + 30, Right)}));
        expectView(line, c.rightOffset, c.rightColumn);
    }
    {
        SCOPED_TRACE("Backspace");
        EXPECT_EQ(edit(line, {End, Bs}), line.substr(0, line.size() - 1));
        expectView(line.substr(0, line.size() - 1), c.backOffset, c.backColumn);
    }
    {
        SCOPED_TRACE("Left");
        edit(line, keys({{End}, times(c.endColumn - 1, Left)}));
        expectView(line, c.leftOffset, c.leftColumn);
        // Typing there inserts in front of the character the cursor stands on.
        int place = c.leftOffset + c.leftColumn - 1;
        std::string expected = line;
        expected.insert(static_cast<size_t>(place) - 1, "#");
        if (c.length < 255) {
            EXPECT_EQ(edit(line, keys({{End}, times(c.endColumn - 1, Left), {'#'}})), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, EditorShifts,
    ::testing::Values(
        // A line that fits: Right at its end does not scroll it (it would show
        // the cursor 20 columns away from where typing goes).
        ShiftCase{77, 1, 78, 1, 78, 1, 78, 1, 77, 1, 1},
        // Backspace that leaves 77 characters shows the line unscrolled, the
        // cursor just past its end.
        ShiftCase{78, 21, 59, 21, 59, 21, 59, 1, 78, 1, 22},
        ShiftCase{98, 41, 59, 41, 59, 41, 59, 41, 58, 21, 22},
        ShiftCase{99, 61, 40, 41, 60, 41, 60, 61, 39, 41, 22},
        ShiftCase{255, 201, 56, 181, 76, 181, 76, 201, 55, 181, 22}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return "L" + std::to_string(info.param.length); });

// ---- Long texts: opened whole, limits refuse only what would grow ----

TEST_F(EditorTest, ALineOfTwoHundredFiftyFiveRefusesOneMore) {
    const std::string line = patternLine(255);
    EXPECT_EQ(edit(line, {'x', End, 'y'}), line);
    // Overwrite replaces within the line, but appends no 256th character.
    EXPECT_EQ(edit(line, {Ins, 'x', End, 'y'}), "x" + line.substr(1));
    EXPECT_EQ(position(), " 1,56 ");
}

TEST_F(EditorTest, ALineLongerThanTwoHundredFiftyFiveOpensWholeAndCanBeShortened) {
    const std::string line = patternLine(600);
    EXPECT_EQ(edit(line, {}), line);
    expectWindow("GAME.ZIP", 936, true, 1, 1, {cut(line)});
    // End: the smallest k with 600 <= 58 + 20k is 28.
    edit(line, {End});
    expectWindow("GAME.ZIP", 936, true, 1, 41, {scrolled(line, 561)});
    // Typing that would lengthen it is refused; overwriting, Backspace, Del and Enter work.
    EXPECT_EQ(edit(line, {'x', End, 'y'}), line);
    EXPECT_EQ(edit(line, {Ins, 'x'}), "x" + line.substr(1));
    EXPECT_EQ(edit(line, {End, Bs, Home, Del}), line.substr(1, 598));
    // 300 times Right: 77 steps, then 10 times a shift and 20 steps, then a
    // shift and 12 steps: place 290.
    std::string split = edit(line, keys({times(300, Right), {Enter}}));
    EXPECT_EQ(split, line.substr(0, 289) + Separator + line.substr(289));
    expectWindow("GAME.ZIP", 935, true, 2, 1, {cut(line), cut(line.substr(289))});
}

TEST_F(EditorTest, MoreThanAHundredLinesOpenWhole) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 150; ++k) lines.push_back(std::to_string(k));
    const std::string text = joined(lines);
    EXPECT_EQ(edit(text, {}), text);
    // Down reaches the last line (each line as long as the place or shorter:
    // the cursor goes to its end); Enter is refused, Ctrl+Y and typing work.
    edit(text, times(160, Down));
    expectWindow("GAME.ZIP", 1536 - static_cast<int>(text.size()), true, 19, 4, {lines.begin() + 131, lines.end()});
    EXPECT_EQ(edit(text, {Enter}), text);
    std::vector<std::string> fewer(lines.begin() + 1, lines.end());
    EXPECT_EQ(edit(text, {CtrlY}), joined(fewer));
    lines[0] = "x1";
    EXPECT_EQ(edit(text, {'x'}), joined(lines));
}

// ---- Past the end of a shorter line after Ctrl+Y ----

TEST_F(EditorTest, AfterCtrlYTheCursorCanStandPastTheEndOfTheLine) {
    const std::string text = patternLine(40) + Separator + "short";
    edit(text, {End, CtrlY});
    expectWindow("GAME.ZIP", 1531, true, 1, 41, {"short"});
    struct PastEnd {
        const char* what;
        std::vector<int> pressed;   // after End and Ctrl+Y
        std::string result;
        int column;
        bool insert;
    };
    for (const PastEnd& c : std::vector<PastEnd>{
             {"Right does nothing", {Right, Right}, "short", 41, true},
             {"Del does nothing", {Del}, "short", 41, true},
             {"Backspace moves left over the blanks", {Bs, Bs}, "short", 39, true},
             {"Backspace at the end removes again", keys({times(35, Bs), {Bs}}), "shor", 5, true},
             {"typing appends and the cursor follows", typed("XY"), "shortXY", 8, true},
             {"overwrite appends too", {Ins, 'X'}, "shortX", 7, false},
             {"Enter keeps the line and adds a blank one", {Enter}, "short" + Separator + " ", 1, true},
             {"Left moves left", {Left}, "short", 40, true},
             {"Up fits the column", {Up}, "short", 6, true},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edit(text, keys({{End, CtrlY}, c.pressed})), c.result);
        EXPECT_EQ(windowRow(1), titleRow("GAME.ZIP", 1536 - static_cast<int>(c.result.size()), c.insert));
        EXPECT_EQ(position().substr(3), positionRow(1, c.column).substr(75));
    }
}

TEST_F(EditorTest, AfterCtrlYInAScrolledViewTheLinesStayInTheTable) {
    // A shorter, still long line under a scrolled cursor: shown scrolled, blank.
    const std::string longLine = patternLine(200), shorter = patternLine(100);
    edit(longLine + Separator + shorter, {End, CtrlY});
    expectWindow("GAME.ZIP", 1436, true, 1, 41, {cp437("«")});
    EXPECT_EQ(edit(longLine + Separator + shorter, {End, CtrlY, Right, Del, Bs, Bs}), shorter);
    EXPECT_EQ(position(), " 1,39 ");
    // Typing appends; the cursor follows, just past the end as End puts it.
    EXPECT_EQ(edit(longLine + Separator + shorter, {End, CtrlY, 'x'}), shorter + "x");
    expectWindow("GAME.ZIP", 1435, true, 1, 42, {scrolled(shorter + "x", 61)});
    // Right in column 78 past the end does not scroll either.
    const std::string ninety = patternLine(90);
    edit(shorter + Separator + ninety, keys({times(98, Right), {CtrlY, Right}}));
    expectWindow("GAME.ZIP", 1446, true, 1, 78, {scrolled(ninety, 21)});
    // A line that fits is shown unscrolled, the cursor at most in column 78.
    edit(longLine + Separator + "short", {End, CtrlY});
    expectWindow("GAME.ZIP", 1531, true, 1, 78, {"short"});
    EXPECT_EQ(edit(longLine + Separator + "short", {End, CtrlY, 'x'}), "shortx");
    expectWindow("GAME.ZIP", 1530, true, 1, 7, {"shortx"});
}

TEST_F(EditorTest, BackspaceThatLeavesSeventySevenCharactersGoesJustPastTheEnd) {
    const std::string line = patternLine(78);
    EXPECT_EQ(edit(line, keys({times(39, Right), {Bs}})), line.substr(0, 38) + line.substr(39));
    expectWindow("GAME.ZIP", 1536 - 77, true, 1, 78, {line.substr(0, 38) + line.substr(39)});
    // With more left, the cursor just goes one column left.
    EXPECT_EQ(edit(line + "x", keys({times(39, Right), {Bs}})), line.substr(0, 38) + line.substr(39) + "x");
    EXPECT_EQ(position(), " 1,39 ");
}

TEST_F(EditorTest, DelThatShortensAScrolledLineToSeventySevenUnscrollsIt) {
    const std::string line = patternLine(78);
    // End (offset 21, column 59), Left: place 78, the last character; Del removes it.
    EXPECT_EQ(edit(line, {End, Left, Del}), line.substr(0, 77));
    expectWindow("GAME.ZIP", 1536 - 77, true, 1, 78, {line.substr(0, 77)});
    EXPECT_EQ(edit(line, {End, Left, Del, 'z'}), line.substr(0, 77) + "z");
}

// ---- Enter in the browser ----

class EditorInBrowser : public EditorTest {
protected:
    void browse(std::vector<int> pressed) {
        backend.push(std::move(pressed));
        browseArea(1);
        EXPECT_TRUE(backend.finished());
    }
};

TEST_F(EditorInBrowser, EnterEditsTheEntryUnderTheCursorAndTheChangeIsSaved) {
    writeList(1, crlf("README.TXT   Read me\nGAME.ZIP     A game\n >for two\n"));
    addFile(1, "README.TXT", 10);
    addFile(1, "GAME.ZIP", 20);
    backend.push(keys({{ext(key::Down), Enter, End, '!', Down, Home, Enter, Esc}}));
    EXPECT_THROW(browseArea(1), ScriptExhausted);
    // Back in the browser: the list is drawn again over the editor.
    EXPECT_EQ(windowRow(2), padded(" GAME.ZIP          20 17- 5-98 A game!" + std::string(38, ' ') + cp437("»")));
    EXPECT_EQ(windowRow(3), padded(""));
    EXPECT_EQ(slotDescription(1), "A game!" + Separator + " " + Separator + "for two");

    browse(keys({{ext(key::Down), Enter, End, '!', Esc, Esc, 'y'}}));
    EXPECT_EQ(readList(1), crlf("README.TXT   Read me\nGAME.ZIP     A game!\n >for two\n"));
}

TEST_F(EditorInBrowser, AnUnchangedTextLeavesTheListUnmodified) {
    const std::string list = crlf("README.TXT   Read me\n >" + std::string(600, 'w') + "\n");
    writeList(1, list);
    // Enter, Esc, and leaving asks nothing.
    browse({Enter, Esc, Esc});
    EXPECT_EQ(readList(1), list);
    EXPECT_FALSE(std::filesystem::exists(host("C:\\LORA\\FILES\\UPLOAD\\FILES.BAK")));

    std::string many = "LIST.TXT     line 1\n";
    for (int k = 2; k <= 150; ++k) many += " >line " + std::to_string(k) + "\n";
    writeList(1, crlf(many));
    browse({Enter, Esc, Esc});
    EXPECT_EQ(readList(1), crlf(many));
}

TEST_F(EditorInBrowser, ASeparatorAtTheEndIsDroppedAndCountsAsAChange) {
    writeList(1, crlf("README.TXT   Read me\n >\n"));
    // The reader keeps the empty last line; the editor returns the text without it.
    browse({Enter, Esc, Esc, 'n'});
    EXPECT_EQ(windowRow(10).substr(22, 34), cp437("║ Save modified FILES.BBS? [Y/n] ║"));
}

}  // namespace
