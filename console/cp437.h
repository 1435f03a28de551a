// Code page 437: the one table between the system's bytes and Unicode.
#pragma once
#include <string>
#include <string_view>

char32_t cp437ToUnicode(unsigned char byte);       // the glyph of every byte, 0x00-0x1F and 0x7F included
int unicodeToCp437(char32_t codePoint);            // -1 when the character has no CP437 byte

// A text written in the source as UTF-8 ("╔══╗", "√") as CP437 bytes. ASCII
// (control characters included) stays as it is.
std::string cp437(std::string_view utf8);

// A source text (one CP437 character, say "═") repeated `times` times, as CP437.
std::string cp437Repeated(std::string_view utf8, int times);

// CP437 bytes as UTF-8 for standard output: 0x80-0xFF become their characters,
// bytes below 0x80 (control bytes included) go out as they are.
std::string cp437ToUtf8(std::string_view text);

// Every byte as its glyph, control bytes included (for the terminal).
std::string cp437GlyphsToUtf8(std::string_view text);

// Writes CP437 text to standard output as cp437ToUtf8 does.
void printStdout(std::string_view text);
void printfStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
