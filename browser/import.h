// Descriptions from the FILE_ID.DIZ inside archives: the archive type from
// the first bytes, the archiver's command line, and the text of the file.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "areas/filetable.h"
#include "browser/browser.h"
#include "config/settings.h"

// The most of a FILE_ID.DIZ that is read: enough for a full description even
// when every line is empty and ends in CR LF.
constexpr std::size_t DizReadLimit = 2 * DescriptionSize;

// The archiver that extracts from a file with these first bytes: the first
// configured entry from index 0 on whose signature they hold, or -1. The ZIP
// entry (index 1) makes archives and never extracts.
int extractingArchiverOf(std::string_view header);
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

void importOneDescription(BrowserState& state);       // I
void importTaggedDescriptions(BrowserState& state);   // Alt-I

// The description from the FILE_ID.DIZ of the slot's archive, or the stored
// description when no archiver matched, the archive holds none, or the
// archiver failed; a failure is noted in archiveFailures.
std::string importFileIdDiz(const BrowserState& state, int slot);

// The archives whose archiver failed since the sysop was last told.
struct ArchiveFailures {
    int count = 0;
    std::string firstName;
    std::string firstReason;   // the archiver's last line, or what went wrong around it
};
extern ArchiveFailures archiveFailures;
// Tells the sysop about them in one box, waits for a key and forgets them;
// false (and no box) when none failed. The commands that import call it once
// at their end.
bool tellArchiveFailures();
