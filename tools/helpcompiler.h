// The help compiler: the readable help source (tools/morvanti-help.txt) into
// MORVANTI.HLP (ui/helpformat.h). Used by morvanti-help, the tests and the
// fuzz targets; the program itself only reads the compiled file.
//
// The help source, one file of UTF-8 text:
//   @page N      starts page N (0 to 32767); its lines follow as they are shown
//   <EOP>        ends a screen of the current page
//   @# ...       a comment
//   @@...        a text line that begins with "@" (the first "@" is dropped)
// Empty lines at the end of a page are dropped; the compiler ends the file
// with "<EOH>". A page below 90 ends with "<EOP>" (its last screen waits for a
// key); a page from 90 upward has one screen and no "<EOP>" at all (it would
// be blanked at once, and nothing waits between its screens).
#pragma once
#include <string>

// Compiles the help source into the bytes of MORVANTI.HLP. On a fault returns
// false with `error` naming the line (and `helpFile` untouched).
bool compileHelpSource(const std::string& source, std::string& helpFile, std::string& error);
