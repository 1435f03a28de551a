// FILE_ID.DIZ: the input is the bytes of the file as the archiver left it.
// As the import reads it, at most DizReadLimit bytes are taken, and `more`
// says that the file went on. The description never holds a line end, a
// zero byte or an end mark and is never longer than a description; what is
// not cut keeps every other byte in order, and what is cut keeps a start of
// them; a description written back as CR LF lines reads back the same. The
// text then goes behind a download counter as I and Alt-I store it, within
// a description's length.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "areas/counter.h"
#include "areas/fileiddiz.h"
#include "areas/filetable.h"
#include "config/bbsconfig.h"
#include "fuzz/support/fuzzsupport.h"

namespace {

constexpr char Separator = static_cast<char>(LineSeparator);

// The characters of the file before its end mark that are not line ends, a
// zero byte as a blank: what a description keeps between its separators.
std::string charactersOf(std::string_view bytes) {
    std::string kept;
    for (char ch : bytes.substr(0, bytes.find('\x1A'))) {
        if (ch == '\r' || ch == '\n' || ch == Separator) continue;
        kept += ch == '\0' ? ' ' : ch;
    }
    return kept;
}

std::string withoutSeparators(const std::string& text) {
    std::string kept = text;
    kept.erase(std::remove(kept.begin(), kept.end(), Separator), kept.end());
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    layOutScratchBbsWithCounters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = bytesOf(data, size);
    const std::string_view read = std::string_view(file).substr(0, DizReadLimit);
    const bool more = file.size() > DizReadLimit;
    const DizText diz = descriptionOfDiz(read, more);

    FUZZ_CHECK(diz.text.size() <= static_cast<std::size_t>(DescriptionLimit),
               "a description of " + std::to_string(diz.text.size()) + " characters");
    FUZZ_CHECK(diz.text.find_first_of(std::string("\r\n\x1A\0", 4)) == std::string::npos,
               "a line end, an end mark or a zero byte in the description");
    const std::string characters = charactersOf(read);
    const std::string kept = withoutSeparators(diz.text);
    if (!diz.cut) FUZZ_CHECK(kept == characters, "the characters of the file changed");
    else FUZZ_CHECK(characters.compare(0, kept.size(), kept) == 0, "a cut description is no start of the file");

    // Written back as lines, the description reads back as it is.
    std::string lines;
    for (char ch : diz.text) lines += ch == Separator ? std::string("\r\n") : std::string(1, ch);
    const DizText again = descriptionOfDiz(lines, false);
    FUZZ_CHECK(!again.cut && again.text == diz.text, "the description does not read back the same");

    // Behind a download counter, cut to whole lines where it is too long.
    std::string stored = keepDownloadCounter("[ 12] An old text", diz.text);
    if (stored.size() > static_cast<std::size_t>(DescriptionLimit)) stored = wholeLinesThatFit(stored);
    FUZZ_CHECK(stored.size() <= static_cast<std::size_t>(DescriptionLimit), "the stored text is too long");
    FUZZ_CHECK(stored.compare(0, 6, "[ 12] ") == 0, "the download counter was lost");
    return 0;
}
