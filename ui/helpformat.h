// MORVANTI.HLP, the help file: its layout, read by the help viewer
// (ui/help.cpp) and written by the help compiler (tools/helpcompiler.cpp).
//
// An index of 16 entries (page number and first record, 16 bits each; an
// unused entry holds page -1), then records of 77 bytes (page number, 32 bits,
// and 73 bytes of text ending at a zero, or a marker). The last record is
// "<EOH>" of page -1. All numbers are little-endian.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int HelpIndexEntries = 16;
constexpr int HelpIndexEntrySize = 4;
constexpr long HelpIndexSize = HelpIndexEntries * HelpIndexEntrySize;
constexpr int HelpRecordSize = 77;
constexpr int HelpTextOffset = 4;                            // after the record's page number
constexpr int HelpTextSize = HelpRecordSize - HelpTextOffset;
constexpr int HelpLineMax = 72;                              // characters of a shown line
constexpr int HelpScreenLines = 17;                          // lines of one screen of a page

// Page numbers: 0 to 32767 (16 bits in the index); -1 marks an unused index
// entry and the "<EOH>" record. A first record is 16 bits too.
constexpr int HelpPageMax = 32767;
constexpr int HelpNoPage = -1;
constexpr int HelpRecordsMax = 32767;

// A page below 90 waits for a key at the end of each screen ("<EOP>"); a page
// from 90 upward has one screen and waits for nothing.
constexpr int HelpFirstPageWithoutWait = 90;

// The markers, each a record's whole text: the end of a screen, the end of the file.
constexpr const char* HelpEndOfPage = "<EOP>";
constexpr const char* HelpEndOfHelp = "<EOH>";

// An index entry's page number and first record.
inline int helpEntryPage(const unsigned char* entry) {
    return static_cast<int16_t>(static_cast<uint16_t>(entry[0] | entry[1] << 8));
}
inline int helpEntryFirstRecord(const unsigned char* entry) {
    return static_cast<int16_t>(static_cast<uint16_t>(entry[2] | entry[3] << 8));
}

// A record's page number.
inline int32_t helpRecordPage(const unsigned char* record) {
    return static_cast<int32_t>(static_cast<uint32_t>(record[0]) | static_cast<uint32_t>(record[1]) << 8 |
                                static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[3]) << 24);
}

inline void appendHelpIndexEntry(std::string& out, int page, int firstRecord) {
    for (int value : {page, firstRecord}) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    }
}

// A record of `page` whose text field holds `text` (at most 73 bytes), zero-filled.
inline void appendHelpRecord(std::string& out, int32_t page, std::string_view text) {
    uint32_t bits = static_cast<uint32_t>(page);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((bits >> shift) & 0xFF);
    std::string field(text);
    field.resize(HelpTextSize, '\0');
    out += field;
}
