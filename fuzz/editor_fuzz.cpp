// The description editor: the input holds a stored description and the keys
// typed into the editor. Its first two bytes give the description's length
// (low byte first, cut to the bytes there are), the description follows,
// and every byte after it is a key: 0 starts an extended key whose scan code
// is the next byte, as a terminal's keys reach the editor. Esc keys are
// added at the end, one for each F1 (the help page waits for one) and one
// for the editor. The editor draws inside the list window only; it ends on
// Esc without reading past its keys; the text it returns keeps the editor's
// limits (1535 characters, 100 lines of 255 characters) or, for a stored
// description beyond them, stays within what it was.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/filetable.h"
#include "browser/editor.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/scripted.h"
#include "fuzz/support/fuzzsupport.h"
#include "ui/help.h"

namespace {

constexpr char Separator = static_cast<char>(LineSeparator);

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char ch : text) {
        if (ch == Separator) lines.emplace_back();
        else lines.back() += ch;
    }
    return lines;
}

std::size_t longestLine(const std::vector<std::string>& lines) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    return longest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({});
    // The help page is looked for and not found: no help file is there.
    setInstalledHelpDirectory(scratchPath("no-installed-help"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = bytesOf(data, size);
    const std::size_t stated = input.size() >= 2 ? (static_cast<unsigned char>(input[0]) | static_cast<unsigned char>(input[1]) << 8) : 0;
    const std::size_t length = std::min(stated, input.size() - std::min<std::size_t>(input.size(), 2));
    const std::string description = input.substr(std::min<std::size_t>(input.size(), 2), length);
    std::vector<int> keys;
    int helpPages = 0;
    for (std::size_t at = 2 + length; at < input.size(); ++at) {
        int code = static_cast<unsigned char>(input[at]);
        if (code == 0) {
            if (++at >= input.size()) break;
            code = key::ext(static_cast<unsigned char>(input[at]));
        }
        if (code == key::ext(key::F1)) ++helpPages;
        keys.push_back(code);
    }
    keys.insert(keys.end(), static_cast<std::size_t>(helpPages) + 1, key::Esc);

    clearFileTable();
    appendSlot();
    FileRecord& record = slotRecord(0);
    record.name = "GAME.ZIP";
    record.size = 1234;
    record.description = description;

    // The frame's inner window over a screen of letters.
    const std::vector<std::string> before = screenOfLetters();
    setWindow(2, 3, 79, 23);

    ScriptedBackend backend(keys);
    setConsoleBackend(&backend);
    std::string text;
    bool ranOut = false;
    try {
        text = editDescription(0, 1);
    } catch (const ScriptExhausted&) {
        ranOut = true;
    }
    setConsoleBackend(nullptr);
    FUZZ_CHECK(!ranOut, "the editor read past its keys and the Esc that ends it");
    FUZZ_CHECK(slotRecord(0).description == description, "the editor changed the slot itself");

    for (int row = 1; row <= ScreenRows; ++row) {
        const std::string now = screenRow(row);
        for (int column = 1; column <= ScreenColumns; ++column) {
            const bool inWindow = row >= 3 && row <= 23 && column >= 2 && column <= 79;
            if (!inWindow)
                FUZZ_CHECK(now[column - 1] == before[row - 1][column - 1],
                           "the editor wrote outside the list window at row " + std::to_string(row) + ", column " +
                               std::to_string(column));
        }
    }

    const std::vector<std::string> storedLines = linesOf(description), lines = linesOf(text);
    FUZZ_CHECK(text.size() <= std::max<std::size_t>(DescriptionLimit, description.size()),
               "a text of " + std::to_string(text.size()) + " characters");
    FUZZ_CHECK(lines.size() <= std::max<std::size_t>(100, storedLines.size()),
               std::to_string(lines.size()) + " lines");
    FUZZ_CHECK(longestLine(lines) <= std::max({std::size_t{255}, longestLine(storedLines),
                                               std::string_view(settings.noDescText).size()}),
               "a line of " + std::to_string(longestLine(lines)) + " characters");
    return 0;
}
