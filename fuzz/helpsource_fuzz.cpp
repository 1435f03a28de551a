// The help compiler: the input is a help source. A source it refuses gets a
// reason; a source it takes gives a help file of the documented layout (an
// index of 16 entries, records of 77 bytes ending with "<EOH>", texts of at
// most 72 characters ending inside their field) that the help viewer shows
// inside its box.
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/bbsbuilder.h"
#include "tools/helpcompiler.h"
#include "ui/help.h"
#include "ui/helpformat.h"

namespace {

int int16At(const std::string& bytes, size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                      static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbs({});
    setInstalledHelpDirectory(scratchPath("no-installed-help"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source = bytesOf(data, size);
    std::string help, error;
    if (!compileHelpSource(source, help, error)) {
        FUZZ_CHECK(!error.empty(), "a refused source without a reason");
        return 0;
    }
    const size_t index = HelpIndexEntries * 4;
    FUZZ_CHECK(help.size() >= index + HelpRecordSize && (help.size() - index) % HelpRecordSize == 0,
               "the file is not an index and whole records");
    const size_t records = (help.size() - index) / HelpRecordSize;
    for (size_t record = 0; record < records; ++record) {
        const char* text = help.data() + index + record * HelpRecordSize + 4;
        size_t length = strnlen(text, HelpRecordSize - 4);
        FUZZ_CHECK(length <= HelpLineMax, "record " + std::to_string(record) + " holds more than 72 characters");
    }
    FUZZ_CHECK(std::string(help.data() + help.size() - (HelpRecordSize - 4)) == "<EOH>", "the file does not end with <EOH>");
    for (int entry = 0; entry < HelpIndexEntries; ++entry) {
        int first = int16At(help, entry * 4 + 2);
        FUZZ_CHECK(first >= 0 && static_cast<size_t>(first) < records, "an index entry points past the records");
    }

    // Every page of the index shown from the compiled file.
    writeHostFile(scratchPath("MORVANTI.HLP"), help);
    for (int entry = 0; entry < HelpIndexEntries; ++entry) {
        int page = int16At(help, entry * 4);
        resetConsole();
        setWindow(2, 3, 79, 23);
        showHelpPage(page);
        FUZZ_CHECK(screenRow(23) == std::string(ScreenColumns, ' '), "page " + std::to_string(page) +
                                                                            " wrote below its box");
    }
    return 0;
}
