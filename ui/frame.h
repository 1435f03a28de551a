// The screen frame, the three colour roles and the popup-box convention.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

void drawScreenFrame(bool clearFirst);
// Writes a title into the frame's top border: the border is drawn anew, then
// the title from column 3 on, at most BorderTitleWidth characters (the
// border's corner stays), control bytes shown as glyphs. The window is the
// whole screen afterwards.
constexpr std::size_t BorderTitleWidth = 77;
void writeBorderTitle(std::string_view title);

// Colours by role.
void useDefaultColors();
void useBarColors();
void usePopupColors();

// Writes a popup box in the popup colours: each line (CP437) whole at window
// column `column`, rows `row`, row + 1, ...
void drawBox(int column, int row, std::initializer_list<std::string_view> lines);

// A text to be written inside a box: cut to `width` characters, with the bytes
// that would move the cursor or beep shown as blanks, so that it stays on its
// row and inside the box.
std::string boxText(std::string_view text, std::size_t width);

// A name for the field that a box leaves for it: cut to DosNameWidth.
std::string boxName(std::string_view name);

// The lines of a box whose text rows hold `width` characters between "║ "
// and " ║": the top border, a text row (the text cut or filled with blanks
// to the width), the bottom border. All CP437.
std::string boxTop(std::size_t width);
std::string boxRow(std::string_view text, std::size_t width);
std::string boxBottom(std::size_t width);
// A box of such text rows at window column `column`, from row `row` down (each
// text shown as boxText shows it); the row of its bottom border.
int drawBoxOfRows(int column, int row, const std::vector<std::string>& texts, std::size_t width);
// A text broken into rows of at most `width` characters at its blanks; a word
// longer than a row is broken where the row ends. No rows for an empty text.
std::vector<std::string> wordRows(std::string_view text, std::size_t width);

// Reads one key of a list screen: a plain key as its code with a to z folded
// to A to Z, an extended key as key::ext(scan code).
int readListKey();

enum class Answer { DefaultYes, DefaultNo };
// Reads one key of a question: [Y/n] (DefaultYes: Y or Enter is yes) or
// [y/N] (DefaultNo: only Y is yes). An extended key is always no.
bool readYesNo(Answer convention);
// Waits for any key (an extended key's scan code is read too).
void waitForAnyKey();
