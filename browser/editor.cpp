// The description editor. It works on a copy of the description split into
// lines; every key changes the editor's state, and the whole text area,
// counter and position are then drawn again from that state.
//
// A stored description is opened whole, whatever its number of lines or the
// length of its lines: the limits of 100 lines, 255 characters a line and
// 1535 characters in all only refuse the keys that would go past them.
#include "browser/editor.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "areas/filetable.h"
#include "browser/browser.h"
#include "browser/commands.h"
#include "browser/inputline.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "ui/help.h"

namespace {

constexpr int EditorHelpPage = 30;
constexpr int TextRows = 19;          // window rows 3 to 21
constexpr int FirstTextRow = 3;
constexpr int LastColumn = 78;        // the window's width
constexpr int ShownWidth = 77;        // characters of a line shown before "»"
constexpr int Shift = 20;             // columns a long line scrolls at a time
constexpr int MaxLines = 100;
constexpr int MaxLineLength = 255;
constexpr std::size_t TitleWidth = 68;   // a blank, then the counter at column 70
constexpr int CounterColumn = 70;
constexpr int ModeColumn = 75;
constexpr int PositionColumn = 73;
constexpr int CtrlY = key::ctrl('Y');

struct EditorState {
    std::vector<std::string> lines;   // never empty
    int topLine = 1;                  // line shown on text row 1 (lines count from 1)
    int cursorRow = 1;                // 1..19
    int column = 1;                   // 1..78
    int offset = 1;                   // 1, 21, 41, ...: how far the cursor's line is scrolled
    bool insert = true;
};

int lineCount(const EditorState& s) { return static_cast<int>(s.lines.size()); }
int cursorLineNumber(const EditorState& s) { return s.topLine + s.cursorRow - 1; }
std::string& cursorLine(EditorState& s) { return s.lines[static_cast<std::size_t>(cursorLineNumber(s) - 1)]; }
int lineLength(EditorState& s) { return static_cast<int>(cursorLine(s).size()); }
// The cursor's place in its line, from 1; length + 1 is just past the end.
int place(const EditorState& s) { return s.offset + s.column - 1; }

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) == LineSeparator) lines.emplace_back();
        else lines.back() += ch;
    }
    // A separator at the very end starts no further line.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text += static_cast<char>(LineSeparator);
        text += lines[k];
    }
    return text;
}

int joinedLength(const EditorState& s) {
    std::size_t length = s.lines.size() - 1;
    for (const std::string& line : s.lines) length += line.size();
    return static_cast<int>(length);
}

// ---------------------------------------------------------------- drawing

void useEditorColors() {
    setBackgroundColor(settings.defaultColor.background);
    setTextColor(settings.barColor.foreground);
}

void writeModeMark(const EditorState& s) {
    gotoXY(ModeColumn, 1);
    writeText(s.insert ? "INS" : "   ");
}

// The title ends before the counter, a blank apart from it. A name too long
// for the whole title leaves out the words about Esc; one too long even for
// "Editing description for " and the name is cut, "»" marking the cut as on a
// long text line.
std::string editorTitle(const std::string& name) {
    std::string title = "Editing description for " + name;
    std::string whole = title + " - Press <ESC> to exit editor.";
    if (whole.size() <= TitleWidth) return whole;
    if (title.size() <= TitleWidth) return title;
    title.resize(TitleWidth - 1);
    return title + cp437("»");
}

void drawTitle(const std::string& name) {
    gotoXY(1, 1);
    writeWithinRow(editorTitle(name));   // control bytes of the name show as glyphs
}

// What text row r shows of line k: a line's beginning, and only the cursor's
// line scrolled ("«" in front, characters offset + 1 onward).
std::string shownLine(const EditorState& s, int k) {
    if (k > lineCount(s)) return "";
    const std::string& line = s.lines[static_cast<std::size_t>(k - 1)];
    const std::string more = cp437("»");
    if (static_cast<int>(line.size()) <= ShownWidth) return line;
    if (k != cursorLineNumber(s) || s.offset == 1) return line.substr(0, ShownWidth) + more;
    std::string shown = cp437("«");
    auto from = static_cast<std::size_t>(s.offset);   // place offset + 1
    if (from < line.size()) shown += line.substr(from, ShownWidth - 1);
    if (line.size() >= from + ShownWidth) shown += more;
    return shown;
}

void drawTextArea(const EditorState& s) {
    for (int r = 1; r <= TextRows; ++r) {
        gotoXY(1, r + FirstTextRow - 1);
        if (!writeWithinRow(shownLine(s, s.topLine + r - 1))) clearToEndOfRow();
    }
}

void drawCounterAndPosition(const EditorState& s) {
    gotoXY(CounterColumn, 1);
    consolePrintf("%4d", DescriptionSize - joinedLength(s));
    gotoXY(PositionColumn, 2);
    consolePrintf("%2d,%2d ", s.cursorRow, s.column);
}

// ---------------------------------------------------------------- moving

// Just past the last character; a long line is scrolled so that the cursor
// lands between columns 40 and 59.
void goToEndOfLine(EditorState& s) {
    int length = lineLength(s);
    s.offset = 1;
    if (length <= ShownWidth) {
        s.column = length + 1;
        return;
    }
    int k = (length - (LastColumn - Shift) + Shift - 1) / Shift;   // smallest k with length <= 58 + 20k
    s.offset = 1 + Shift * k;
    s.column = length - Shift * k + 1;
}

void goToStartOfLine(EditorState& s) {
    s.column = 1;
    s.offset = 1;
}

// After Up and Down: an unscrolled cursor keeps its column while the new line
// reaches past it, else goes just past its end; a scrolled one goes to column 1.
void fitColumn(EditorState& s, int placeBefore) {
    if (s.offset > 1) goToStartOfLine(s);
    else if (lineLength(s) <= placeBefore) goToEndOfLine(s);
}

void moveUp(EditorState& s) {
    int before = place(s);
    if (s.cursorRow > 1) --s.cursorRow;
    else if (s.topLine > 1) --s.topLine;
    fitColumn(s, before);
}

void moveDown(EditorState& s) {
    int before = place(s);
    if (cursorLineNumber(s) < lineCount(s)) {
        if (s.cursorRow < TextRows) ++s.cursorRow;
        else ++s.topLine;
    }
    fitColumn(s, before);
}

// To the next line below, scrolling the text on the last row.
void stepToNextRow(EditorState& s) {
    if (s.cursorRow < TextRows) ++s.cursorRow;
    else ++s.topLine;
}

void moveLeft(EditorState& s) {
    if (s.column > 2 || (s.column == 2 && s.offset == 1)) {
        --s.column;
    } else if (s.offset > 1) {   // the view shifts; the cursor stays on its character
        s.offset -= Shift;
        s.column += Shift;
    }
}

void moveRight(EditorState& s) {
    int p = place(s);
    int length = lineLength(s);
    if (p > length + 1) return;   // past the end of a shorter line (after Ctrl+Y): nothing to go to
    if (s.column < LastColumn && p <= length) {
        ++s.column;
    } else if (s.column == LastColumn && length > s.offset + LastColumn - Shift) {
        s.offset += Shift;
        s.column -= Shift;
    }
}

// A line of at most 77 characters is never shown scrolled. When the cursor's
// line is that short while the view is scrolled (Right at the end of a line of
// 77, Del, or Ctrl+Y bringing a shorter line under the cursor), the view goes
// back to the line's beginning and the cursor stays on its place in the line,
// or, past column 78, stands in column 78.
void keepShortLineUnscrolled(EditorState& s) {
    if (s.offset == 1 || lineLength(s) > ShownWidth) return;
    s.column = std::min(place(s), LastColumn);
    s.offset = 1;
}

// ---------------------------------------------------------------- changing

void removeCharacterAt(EditorState& s, int p) {
    std::string& line = cursorLine(s);
    line.erase(static_cast<std::size_t>(p - 1), 1);
    if (line.empty()) line = " ";   // a line is never left empty
}

void deleteUnderCursor(EditorState& s) {
    if (place(s) <= lineLength(s)) removeCharacterAt(s, place(s));
}

void deleteLeftOfCursor(EditorState& s) {
    int p = place(s);
    if (p == 1) return;   // lines are never joined
    if (p > lineLength(s) + 1) {
        // Past the end of a shorter line (after Ctrl+Y) there is nothing to
        // remove: the cursor moves left over the blanks, as Left does.
        moveLeft(s);
        return;
    }
    removeCharacterAt(s, p - 1);
    if (s.column > 2 || (s.column == 2 && s.offset == 1)) {
        --s.column;
        if (lineLength(s) == ShownWidth) {
            s.offset = 1;
            s.column = LastColumn;
        }
    } else {   // column 1 or 2 of a scrolled view: p keeps its value
        s.offset -= Shift;
        s.column += Shift;
    }
}

void splitLine(EditorState& s) {
    if (lineCount(s) >= MaxLines) return;
    std::string& line = cursorLine(s);
    std::size_t cut = std::min(static_cast<std::size_t>(place(s) - 1), line.size());
    std::string head = line.substr(0, cut);
    std::string tail = line.substr(cut);
    if (head.empty()) head = " ";
    if (tail.empty()) tail = " ";
    int grows = 1 + static_cast<int>(head.size() + tail.size() - line.size());   // the separator and any blank
    if (joinedLength(s) + grows > DescriptionLimit) return;
    line = head;
    s.lines.insert(s.lines.begin() + cursorLineNumber(s), tail);
    stepToNextRow(s);
    goToStartOfLine(s);
}

void deleteLine(EditorState& s) {
    bool wasLast = cursorLineNumber(s) == lineCount(s);
    s.lines.erase(s.lines.begin() + (cursorLineNumber(s) - 1));
    if (s.lines.empty()) {
        s.lines.emplace_back(settings.noDescText);
        s.topLine = 1;
        s.cursorRow = 1;
    } else if (wasLast) {
        if (s.cursorRow > 1) --s.cursorRow;
        else --s.topLine;
    }
    // The column and the offset stay, so the cursor may now stand past the
    // end of a shorter line.
}

void typeCharacter(EditorState& s, char c) {
    int p = place(s);
    int length = lineLength(s);
    bool lengthens = s.insert || p > length;
    if (lengthens && (length >= MaxLineLength || joinedLength(s) >= DescriptionLimit)) return;
    // Past the end of a shorter line (after Ctrl+Y) the character is appended
    // to the line, and the cursor follows it.
    if (p > length + 1) {
        goToEndOfLine(s);
        p = length + 1;
    }
    std::string& line = cursorLine(s);
    if (lengthens) line.insert(static_cast<std::size_t>(p - 1), 1, c);
    else line[static_cast<std::size_t>(p - 1)] = c;
    if (s.column < LastColumn) {
        ++s.column;
    } else if (static_cast<int>(line.size()) > s.offset + LastColumn - Shift) {
        s.offset += Shift;
        s.column = LastColumn - Shift + 1;
    }
}

void toggleMode(EditorState& s) {
    s.insert = !s.insert;
    writeModeMark(s);
    setCursorShape(s.insert ? CursorShape::Normal : CursorShape::Block);
}

void showEditorHelp() {
    setCursorShape(CursorShape::Hidden);
    showHelpPage(EditorHelpPage);
    useEditorColors();
    const std::string blanks(LastColumn, ' ');
    for (int row = 2; row <= 20; ++row) {   // where the help box stood
        gotoXY(1, row);
        writeText(blanks);
    }
    setCursorShape(CursorShape::Normal);
}

void runEditorKey(EditorState& s, int pressed) {
    switch (pressed) {
    case key::ext(key::F1): showEditorHelp(); break;
    case key::ext(key::Home): goToStartOfLine(s); break;
    case key::ext(key::End): goToEndOfLine(s); break;
    case key::ext(key::Up): moveUp(s); break;
    case key::ext(key::Down): moveDown(s); break;
    case key::ext(key::Left): moveLeft(s); break;
    case key::ext(key::Right): moveRight(s); break;
    case key::ext(key::Ins): toggleMode(s); break;
    case key::ext(key::Del): deleteUnderCursor(s); break;
    case key::Backspace: deleteLeftOfCursor(s); break;
    case key::Enter: splitLine(s); break;
    case CtrlY: deleteLine(s); break;
    default:
        if (isTypableCharacter(pressed)) typeCharacter(s, static_cast<char>(pressed));
        break;   // every other key is ignored
    }
    keepShortLineUnscrolled(s);
}

// One key as its code, an extended key as key::ext(scan code); letters keep their case.
int readEditorKey() {
    int code = readKey();
    return code == 0 ? key::ext(readKey()) : code;
}

}  // namespace

std::string editDescription(int first, int row) {
    int slot = first + row - 1;
    std::string name;
    EditorState s;
    if (slot >= 0 && static_cast<std::size_t>(slot) < fileTable.entries.size()) {
        name = slotRecord(slot).name;
        s.lines = splitLines(slotDescription(slot));
    } else {
        s.lines = splitLines("");
    }

    useEditorColors();
    clearWindow();
    drawTitle(name);
    writeModeMark(s);

    for (;;) {
        setCursorShape(CursorShape::Hidden);
        drawTextArea(s);
        drawCounterAndPosition(s);
        setCursorShape(s.insert ? CursorShape::Normal : CursorShape::Block);
        gotoXY(s.column, s.cursorRow + FirstTextRow - 1);
        int pressed = readEditorKey();
        if (pressed == key::Esc) break;
        runEditorKey(s, pressed);
    }
    setCursorShape(CursorShape::Hidden);
    return joinLines(s.lines);
}

void editEntryUnderCursor(BrowserState& state) {
    int slot = cursorSlot(state);
    if (slot < 0 || slot > lastSlot()) return;
    std::string text = editDescription(state.top, state.cursorRow);
    storeWhenChanged(state, slot, text);
}
