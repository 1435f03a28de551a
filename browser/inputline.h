// A line of text typed into a field of a box.
#pragma once
#include <cstddef>
#include <string>

// The codes that are typed into a text: the printable ASCII characters and
// the code page 437 characters, but never the byte that joins the lines of a
// description.
bool isTypableCharacter(int code);

// Lets the sysop edit `text` in the field of `width` columns at window
// column `column`, row `row`, in the popup colours: typed characters go in
// at the cursor, Backspace and Del take one out, Left, Right, Home and End
// move the cursor. A text given at the start is offered: the first character
// typed replaces it, a first key that edits or moves keeps it. The text holds
// at most `limit` characters; a longer one scrolls in its field. Enter ends
// with true, Esc with false and the text as it was.
bool editInputLine(int column, int row, int width, std::size_t limit, std::string& text);
