// A line of text typed into a field of a box.
#include "browser/inputline.h"

#include <algorithm>

#include "areas/filetable.h"
#include "console/console.h"
#include "console/keys.h"
#include "ui/frame.h"

bool isTypableCharacter(int code) {
    return (code >= 32 && code <= 126) || (code >= 128 && code <= 254 && code != LineSeparator);
}

namespace {

// One key as its code, an extended key as key::ext(scan code); letters keep their case.
int readTypedKey() {
    int code = readKey();
    return code == 0 ? key::ext(readKey()) : code;
}

// The field from the character `shift` on, filled with blanks, the cursor at
// `cursor`.
void drawField(int column, int row, int width, const std::string& text, std::size_t shift, std::size_t cursor) {
    gotoXY(column, row);
    writeText(boxText(std::string_view(text).substr(std::min(shift, text.size())), static_cast<std::size_t>(width)) +
              std::string(static_cast<std::size_t>(width) - std::min(text.size() - std::min(shift, text.size()),
                                                                     static_cast<std::size_t>(width)),
                          ' '));
    gotoXY(column + static_cast<int>(cursor - shift), row);
}

}  // namespace

bool editInputLine(int column, int row, int width, std::size_t limit, std::string& text) {
    std::string edited = text.substr(0, std::min(text.size(), limit));
    std::size_t cursor = edited.size(), shift = 0;
    // The text offered is replaced by the first character typed, and kept
    // by a first key that edits or moves.
    bool offered = !edited.empty();
    usePopupColors();
    setCursorShape(CursorShape::Normal);
    for (;;) {
        // The cursor stays inside the field; the last column is kept for it
        // when it stands behind the text.
        const auto columns = static_cast<std::size_t>(width);
        if (cursor < shift) shift = cursor;
        if (cursor >= shift + columns) shift = cursor - columns + 1;
        drawField(column, row, width, edited, shift, cursor);
        const int pressed = readTypedKey();
        if (offered && isTypableCharacter(pressed)) {
            edited.clear();
            cursor = 0;
        }
        offered = false;
        switch (pressed) {
        case key::Enter:
            setCursorShape(CursorShape::Hidden);
            text = edited;
            return true;
        case key::Esc: setCursorShape(CursorShape::Hidden); return false;
        case key::Backspace:
            if (cursor > 0) edited.erase(--cursor, 1);
            break;
        case key::ext(key::Del):
            if (cursor < edited.size()) edited.erase(cursor, 1);
            break;
        case key::ext(key::Left):
            if (cursor > 0) --cursor;
            break;
        case key::ext(key::Right):
            if (cursor < edited.size()) ++cursor;
            break;
        case key::ext(key::Home): cursor = 0; break;
        case key::ext(key::End): cursor = edited.size(); break;
        default:
            if (isTypableCharacter(pressed) && edited.size() < limit) edited.insert(cursor++, 1, static_cast<char>(pressed));
            break;   // every other key is ignored
        }
    }
}
