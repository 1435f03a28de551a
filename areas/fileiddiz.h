// The FILE_ID.DIZ inside an archive: the archive type from the first bytes,
// the archiver's command line, its run in a private directory, and the text
// of the file as a description.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "areas/filetable.h"

// The most of a FILE_ID.DIZ that is read: enough for a full description even
// when every line is empty and ends in CR LF.
constexpr std::size_t DizReadLimit = 2 * DescriptionSize;

// The archiver that extracts from a file with these first bytes: the first
// configured entry from index 0 on whose signature they hold, or -1. The ZIP
// entry (index 1) makes archives and never extracts.
int extractingArchiverOf(std::string_view header);
// The same for the file at dosPath, by its first bytes.
int extractingArchiverOfFile(const std::string& dosPath);
// The command that extracts FILE_ID.DIZ with archiver `index` from the
// archive given as one quoted shell word. LZH archives are asked for the
// lower-case spelling as well, the one lhasa gives DOS names.
std::string extractCommand(int index, std::string_view quotedArchive);

struct DizText {
    std::string text;   // the lines joined by LineSeparator
    bool cut = false;   // the file held more than a description can
};
// The description that the bytes of a FILE_ID.DIZ make: every line end
// (LF, CR LF, a CR alone) becomes a LineSeparator, a Ctrl-Z ends the text, a
// zero byte shows as a blank. A longer text is cut after the last whole line
// that fits; `more` says that the file went on after these bytes.
DizText descriptionOfDiz(std::string_view bytes, bool more);
// The whole lines of a text that fit in a description; a first line longer
// than a description is cut at the description's end.
std::string wholeLinesThatFit(const std::string& text);

// What archiver `index` gave from the archive at dosPath. It runs without a
// terminal in a directory of its own, on a link to the archive, so that no
// FILE_ID.DIZ but the one it extracts now is ever read; whatever it left is
// removed with the directory.
struct DizExtraction {
    std::string failure;   // why the archiver failed; "" when it did not
    bool found = false;    // FILE_ID.DIZ was extracted and read: `diz` holds it
    DizText diz;
};
DizExtraction extractFileIdDiz(int index, const std::string& archivePath);
