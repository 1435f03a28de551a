/*
 * Checks the conversions between code page 437 bytes, Unicode code points and UTF-8 text, in both
 * directions. Bytes below 0x20 and 0x7F have two readings, which the tests hold apart:
 * cp437ToUnicode and cp437GlyphsToUtf8 give them visible glyphs, while cp437 and cp437ToUtf8 pass
 * them through as control bytes. The lookup back from Unicode gives -1 for the glyphs of control
 * bytes such as 0x01, so its round trip begins at 0x20.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/cp437.h"

namespace {

TEST(Cp437, EveryPrintableByteRoundTrips) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        char32_t glyph = cp437ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(unicodeToCp437(glyph), b) << "byte " << b;
    }
}

TEST(Cp437, EveryByteHasItsOwnVisibleGlyph) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a blank and would share its glyph with 0x20.
    for (int b = 1; b <= 0xFF; ++b) {
        char32_t glyph = cp437ToUnicode(static_cast<unsigned char>(b));
        EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0))
            << "byte " << b << " would reach the terminal as a control code";
        EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " shares its glyph";
    }
    EXPECT_EQ(cp437ToUnicode(0x00), U' ');
    EXPECT_EQ(cp437ToUnicode(0x01), U'☺');
    EXPECT_EQ(cp437ToUnicode(0x1B), U'←');
    EXPECT_EQ(cp437ToUnicode(0x7F), U'⌂');
}

TEST(Cp437, ControlGlyphsDoNotTurnIntoControlBytes) {
    EXPECT_EQ(unicodeToCp437(U'☺'), -1);
    EXPECT_EQ(unicodeToCp437(U'←'), -1);
    EXPECT_EQ(unicodeToCp437(U'€'), -1);
}

TEST(Cp437, BoxCharactersOfTheScreens) {
    struct Box {
        char32_t glyph;
        int byte;
    };
    const Box boxes[] = {
        {U'╔', 0xC9}, {U'═', 0xCD}, {U'╗', 0xBB}, {U'║', 0xBA}, {U'╚', 0xC8}, {U'╝', 0xBC}, {U'╦', 0xCB},
        {U'╩', 0xCA}, {U'─', 0xC4}, {U'√', 0xFB}, {U'«', 0xAE}, {U'»', 0xAF}, {U'º', 0xA7},
    };
    for (const Box& box : boxes) {
        EXPECT_EQ(unicodeToCp437(box.glyph), box.byte);
        EXPECT_EQ(cp437ToUnicode(static_cast<unsigned char>(box.byte)), box.glyph);
    }
}

TEST(Cp437, SourceTextsBecomeTheirBytes) {
    EXPECT_EQ(cp437("╔═╗√«»º"), "\xC9\xCD\xBB\xFB\xAE\xAF\xA7");
    EXPECT_EQ(cp437("║ Area ║"), "\xBA Area \xBA");
    // The literal is split because b is a hex digit and would otherwise join the escape \x1b.
    EXPECT_EQ(cp437("a\a\r\n\x1b" "b"), "a\a\r\n\x1b" "b");
    EXPECT_EQ(cp437("Café"), "Caf\x82");
    EXPECT_EQ(cp437(""), "");
}

TEST(Cp437, Utf8ForStandardOutputLeavesControlBytes) {
    EXPECT_EQ(cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
    EXPECT_EQ(cp437ToUtf8("Bell\a\r\n\x1b\x01\x7F"), "Bell\a\r\n\x1b\x01\x7F");
    EXPECT_EQ(cp437ToUtf8("Caf\x82 \xFB"), "Café √");
    // The explicit length keeps the zero byte; a plain literal would end there.
    EXPECT_EQ(cp437ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp437, GlyphsForTheTerminalCoverControlBytes) {
    EXPECT_EQ(cp437GlyphsToUtf8("\x01\x1B\x7F" "A\xC9"), "☺←⌂A╔");
    EXPECT_EQ(cp437GlyphsToUtf8(std::string("\0", 1)), " ");
}

TEST(Cp437, AllBytesSurviveUtf8AndBack) {
    std::string all;
    for (int b = 0x20; b <= 0xFF; ++b) all += static_cast<char>(b);
    EXPECT_EQ(cp437(cp437ToUtf8(all)), all);
}

}  // namespace
