// I and Alt-I: descriptions from the FILE_ID.DIZ inside archives
// (areas/fileiddiz.h), with the boxes that tell the sysop what happened.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "areas/fileiddiz.h"
#include "areas/filetable.h"
#include "browser/browser.h"
#include "config/settings.h"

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
// Notes an archive whose archiver failed, for tellArchiveFailures.
void noteArchiveFailure(const std::string& name, const std::string& reason);

// The box shown while the archiver extracts the FILE_ID.DIZ of a file.
void showDizReadingBox(std::string_view name);
// Tells the sysop that only the lines of the file's FILE_ID.DIZ that fit
// were taken, and waits for a key.
void tellDizCut(const std::string& name);
