#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace {

using Codes = std::vector<int>;

Codes ext(int scan) { return {0, scan}; }

// Decoding after the wait: every byte is used.
Codes decodeAll(std::string_view bytes) {
    std::size_t consumed = 0;
    Codes codes = decodeKeys(bytes, true, consumed);
    EXPECT_EQ(consumed, bytes.size());
    return codes;
}

struct KeyCase {
    const char* name;
    std::string bytes;
    Codes codes;
};

class DecodeKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodeKeyTable, GivesPcCodes) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(decodeAll(c.bytes), c.codes);
}

const KeyCase KeyCases[] = {
    // Function keys in xterm, VT220 and Linux console forms.
    {"F1_ss3", "\x1bOP", ext(key::F1)},
    {"F1_tilde", "\x1b[11~", ext(key::F1)},
    {"F1_linux", "\x1b[[A", ext(key::F1)},
    {"F1_shifted", "\x1b[1;2P", ext(key::F1)},
    {"F2_ss3", "\x1bOQ", ext(key::F2)},
    {"F2_tilde", "\x1b[12~", ext(key::F2)},
    {"F2_linux", "\x1b[[B", ext(key::F2)},
    {"F5_linux", "\x1b[[E", ext(0x3F)},
    {"F10_tilde", "\x1b[21~", ext(0x44)},
    // Cursor keys, normal and application mode, with modifiers.
    {"Up", "\x1b[A", ext(key::Up)},
    {"Down", "\x1b[B", ext(key::Down)},
    {"Right", "\x1b[C", ext(key::Right)},
    {"Left", "\x1b[D", ext(key::Left)},
    {"Up_app", "\x1bOA", ext(key::Up)},
    {"Down_app", "\x1bOB", ext(key::Down)},
    {"Right_app", "\x1bOC", ext(key::Right)},
    {"Left_app", "\x1bOD", ext(key::Left)},
    {"CtrlUp", "\x1b[1;5A", ext(key::Up)},
    {"ShiftDown", "\x1b[1;2B", ext(key::Down)},
    {"AltLeft_prefixed", "\x1b\x1b[D", ext(key::Left)},
    {"Home_csi", "\x1b[H", ext(key::Home)},
    {"Home_1", "\x1b[1~", ext(key::Home)},
    {"Home_7", "\x1b[7~", ext(key::Home)},
    {"Home_ss3", "\x1bOH", ext(key::Home)},
    {"End_csi", "\x1b[F", ext(key::End)},
    {"End_4", "\x1b[4~", ext(key::End)},
    {"End_8", "\x1b[8~", ext(key::End)},
    {"End_ss3", "\x1bOF", ext(key::End)},
    {"PgUp", "\x1b[5~", ext(key::PgUp)},
    {"PgDn", "\x1b[6~", ext(key::PgDn)},
    {"CtrlPgDn", "\x1b[6;5~", ext(key::PgDn)},
    {"Ins", "\x1b[2~", ext(key::Ins)},
    {"Del", "\x1b[3~", ext(key::Del)},
    {"ShiftDel_rxvt", "\x1b[3$", ext(key::Del)},
    // The Alt keys of the program, both cases, and others by their PC scan code.
    {"AltR", "\x1br", ext(key::AltR)},
    {"AltT", "\x1bT", ext(key::AltT)},
    {"AltI", "\x1bi", ext(key::AltI)},
    {"AltP", "\x1bP", ext(key::AltP)},
    {"AltD", "\x1b" "d", ext(key::AltD)},
    {"AltF", "\x1b" "f", ext(key::AltF)},
    {"AltC", "\x1b" "C", ext(key::AltC)},
    {"AltM", "\x1bm", ext(key::AltM)},
    {"AltA", "\x1b" "a", ext(0x1E)},
    {"AltZ", "\x1bZ", ext(0x2C)},
    {"AltO_alone", "\x1bO", ext(0x18)},
    {"Alt1", "\x1b" "1", ext(0x78)},
    {"AltComma_dropped", "\x1b,", {}},
    {"AltSlash", "\x1b/", ext(0x35)},
    {"AltUmlaut_dropped", "\x1b\xc3\xa9", {}},
    // Meta bytes that are not UTF-8: Alt with the low seven bits.
    {"MetaR", "\xd2x", Codes{0, key::AltR, 'x'}},
    {"MetaA_invalid_lead", "\xc1", ext(0x1E)},
    // Plain keys.
    {"Esc_alone", "\x1b", {key::Esc}},
    {"Esc_twice", "\x1b\x1b", {key::Esc, key::Esc}},
    // A control byte continues no sequence: Esc, then that key.
    {"Esc_then_enter", "\x1b\r", {key::Esc, key::Enter}},
    {"Esc_then_tab", "\x1b\t", {key::Esc, key::Tab}},
    {"Esc_then_backspace_del", "\x1b\x7f", {key::Esc, key::Backspace}},
    {"Esc_then_backspace_bs", "\x1b\x08", {key::Esc, key::Backspace}},
    {"Esc_then_ctrl_s", "\x1b\x13", {key::Esc, 19}},
    {"Esc_then_ctrl_space", std::string("\x1b\0", 2), {key::Esc}},
    {"Enter_cr", "\r", {key::Enter}},
    // Ctrl with a letter gives 1 to 26; in raw mode Enter sends CR, Ctrl-J LF.
    {"CtrlJ_lf", "\n", {10}},
    {"CtrlM_is_enter", "\x0d", {13}},
    {"CtrlJ_after_enter", "\r\n", {13, 10}},
    {"Backspace_del", "\x7f", {key::Backspace}},
    {"Backspace_bs", "\x08", {key::Backspace}},
    {"Tab", "\t", {key::Tab}},
    {"CtrlA", "\x01", {1}},
    {"CtrlS_CtrlQ_CtrlY", "\x13\x11\x19", {19, 17, 25}},
    {"CtrlZ", "\x1a", {26}},
    {"CtrlSpace_dropped", std::string(1, '\0'), {}},
    {"Letters", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
    // UTF-8 characters in CP437 give their byte; others are ignored.
    {"e_acute", "\xc3\xa9", {0x82}},
    {"u_umlaut", "\xc3\xbc", {0x81}},
    {"pound", "\xc2\xa3", {0x9C}},
    {"box_corner", "\xe2\x95\x94", {0xC9}},
    {"square_root", "\xe2\x88\x9a", {0xFB}},
    {"nbsp", "\xc2\xa0", {0xFF}},
    {"euro_ignored", "\xe2\x82\xac", {}},
    {"emoji_ignored", "\xf0\x9f\x98\x80", {}},
    {"overlong_slash_not_a_character", "\xc0\xaf", {}},
    {"smiley_glyph_is_no_control_code", "\xe2\x98\xba", {}},
    // Unknown sequences are swallowed whole.
    {"unknown_tilde", "\x1b[99~x", {'x'}},
    {"focus_in", "\x1b[I", {}},
    {"kitty_u", "\x1b[97;5u", {}},
    {"private_mode_reply", "\x1b[?1;2c", {}},
    {"unknown_ss3", "\x1bOz", {}},
    {"csi_broken_by_control", "\x1b[1\r", {key::Enter}},
    {"unfinished_csi_at_end", "\x1b[1;5", {}},
    {"csi_intermediate_then_parameter", "\x1b[1 2~x", {'x'}},
    // Overlong sequences (more than 32 bytes) are dropped whole, final byte
    // included; 32 bytes are still a key.
    {"overlong_ss3", "\x1bO" + std::string(40, '1') + "Qx", {'x'}},
    {"overlong_csi", "\x1b[" + std::string(40, '1') + "~x", {'x'}},
    {"overlong_csi_letter", "\x1b[1;" + std::string(38, '5') + "Ay", {'y'}},
    {"longest_csi", "\x1b[1;" + std::string(26, '0') + "5A", ext(key::Up)},
    {"longest_ss3", "\x1bO" + std::string(29, '5') + "P", ext(key::F1)},
    {"overlong_broken_by_enter", "\x1b[" + std::string(40, '1') + "\r", {key::Enter}},
    {"cut_utf8_at_end", "\xe2\x95", {}},
    // Several keys in one read.
    {"mixed", "a\x1b[Ab\x1bOP\r", Codes{'a', 0, key::Up, 'b', 0, key::F1, 13}},
    {"keypad_app_digits", "\x1bOq\x1bOM", {'1', key::Enter}},
};

INSTANTIATE_TEST_SUITE_P(Keys, DecodeKeyTable, ::testing::ValuesIn(KeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the wait is over, anything that may still grow is left for later.
struct PendingCase {
    const char* name;
    std::string bytes;
    Codes codes;             // decoded before the wait
    std::size_t consumed;    // bytes used before the wait
};

class PendingKeys : public ::testing::TestWithParam<PendingCase> {};

TEST_P(PendingKeys, StayUnconsumed) {
    const PendingCase& c = GetParam();
    std::size_t consumed = 99;
    EXPECT_EQ(decodeKeys(c.bytes, false, consumed), c.codes);
    EXPECT_EQ(consumed, c.consumed);
}

const PendingCase PendingCases[] = {
    {"lone_esc", "\x1b", {}, 0},
    {"esc_bracket", "\x1b[", {}, 0},
    {"csi_parameters", "\x1b[1;5", {}, 0},
    {"ss3", "\x1bO", {}, 0},
    {"linux_f", "\x1b[[", {}, 0},
    {"esc_esc", "\x1b\x1b", {}, 0},
    {"utf8_lead", "\xe2\x95", {}, 0},
    {"after_keys", "ab\x1b", {'a', 'b'}, 2},
    {"after_arrow", "\x1b[A\x1b[", ext(key::Up), 3},
    {"esc_enter_at_once", "\x1b\r", {key::Esc, key::Enter}, 2},
    {"esc_tab_then_esc", "\x1b\t\x1b", {key::Esc, key::Tab}, 2},
    {"csi_of_31_bytes", "\x1b[" + std::string(29, '1'), {}, 0},
    {"complete_alt_key", "\x1bm", ext(key::AltM), 2},
};

INSTANTIATE_TEST_SUITE_P(Keys, PendingKeys, ::testing::ValuesIn(PendingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sequence split over two reads decodes as one key once the rest arrives.
TEST(DecodeKeys, SequenceSplitAcrossReads) {
    const std::string sequences[] = {"\x1b[1;5A", "\x1bOP", "\x1b[[B", "\x1b[6~", "\xe2\x95\x94", "\x1bm"};
    for (const std::string& whole : sequences) {
        Codes expected = decodeAll(whole);
        for (std::size_t cut = 1; cut < whole.size(); ++cut) {
            std::string buffer = whole.substr(0, cut);
            std::size_t consumed = 0;
            Codes codes = decodeKeys(buffer, false, consumed);
            buffer.erase(0, consumed);
            buffer += whole.substr(cut);
            Codes rest = decodeKeys(buffer, false, consumed);
            codes.insert(codes.end(), rest.begin(), rest.end());
            EXPECT_EQ(codes, expected) << "cut at " << cut << " of " << testing::PrintToString(whole);
            EXPECT_EQ(consumed, buffer.size());
        }
    }
}

// An overlong sequence split over reads: the part that came is dropped at
// once and the rest, final byte included, when it comes; bytes after it are
// keys again. Whatever the cut, nothing of the sequence reads as a key.
TEST(DecodeKeys, OverlongSequenceSplitAcrossReadsIsDroppedWhole) {
    const std::string sequences[] = {"\x1b[" + std::string(45, '1') + "~",
                                     "\x1bO" + std::string(41, '1') + "Q",
                                     "\x1b[1;" + std::string(30, '2') + " 3$"};
    for (const std::string& sequence : sequences) {
        const std::string whole = "a" + sequence + "q";
        for (std::size_t cut = 1; cut < whole.size(); ++cut) {
            KeyDecoder decoder;
            std::string buffer = whole.substr(0, cut);
            std::size_t consumed = 0;
            Codes codes = decodeKeys(buffer, false, consumed, decoder);
            buffer.erase(0, consumed);
            buffer += whole.substr(cut);
            Codes rest = decodeKeys(buffer, false, consumed, decoder);
            codes.insert(codes.end(), rest.begin(), rest.end());
            EXPECT_EQ(codes, (Codes{'a', 'q'})) << "cut at " << cut << " of " << testing::PrintToString(whole);
            EXPECT_EQ(consumed, buffer.size());
            EXPECT_EQ(decoder.dropping, DroppedSequence::None);
        }
    }
}

// The rest of an overlong sequence that is broken off, or that never comes
// within the wait, takes no key with it.
TEST(DecodeKeys, DroppingEndsAtABreakOrAfterTheWait) {
    const std::string head = "\x1b[" + std::string(40, '1');
    std::size_t consumed = 0;

    KeyDecoder broken;
    EXPECT_TRUE(decodeKeys(head, false, consumed, broken).empty());
    EXPECT_EQ(consumed, head.size());
    EXPECT_EQ(decodeKeys("22\rq", false, consumed, broken), (Codes{key::Enter, 'q'}));

    KeyDecoder waited;
    EXPECT_TRUE(decodeKeys(head, false, consumed, waited).empty());
    EXPECT_NE(waited.dropping, DroppedSequence::None);
    EXPECT_TRUE(decodeKeys("", true, consumed, waited).empty());
    EXPECT_EQ(waited.dropping, DroppedSequence::None);
    EXPECT_EQ(decodeKeys("q", false, consumed, waited), Codes{'q'});

    KeyDecoder ss3;   // ESC O takes parameters only: a space breaks it off
    EXPECT_TRUE(decodeKeys("\x1bO" + std::string(40, '5'), false, consumed, ss3).empty());
    EXPECT_EQ(decodeKeys("55 q", false, consumed, ss3), (Codes{' ', 'q'}));
}

// Esc alone is Esc only once the wait found no more bytes; with a letter
// following in the same burst it is Alt with that letter.
TEST(DecodeKeys, EscAloneVersusAltLetter) {
    std::size_t consumed = 0;
    EXPECT_TRUE(decodeKeys("\x1b", false, consumed).empty());
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(decodeKeys("\x1b", true, consumed), Codes{key::Esc});
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(decodeKeys("\x1b" "c", false, consumed), ext(key::AltC));
    EXPECT_EQ(consumed, 2u);
}

// Whatever bytes come in, a final decoding uses them all and never produces
// a stray 0 that is not followed by a scan code.
TEST(DecodeKeys, ArbitraryBytesAlwaysDecodeWhole) {
    unsigned seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        int length = 1 + round % 12;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            unsigned char b = static_cast<unsigned char>(seed >> 16);
            if (b % 4 == 0) b = 0x1B;
            bytes += static_cast<char>(b);
        }
        std::size_t consumed = 0;
        Codes codes = decodeKeys(bytes, true, consumed);
        ASSERT_EQ(consumed, bytes.size());
        for (std::size_t i = 0; i < codes.size(); ++i) {
            ASSERT_GE(codes[i], 0);
            ASSERT_LE(codes[i], 0xFF);
            if (codes[i] == 0) {
                ASSERT_LT(i + 1, codes.size());
                ASSERT_NE(codes[i + 1], 0);
                ++i;
            }
        }
    }
}

}  // namespace
