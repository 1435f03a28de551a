// The web pages of the FileList command, written in HtmlDirectory from the
// same walk as the lists: index.html (the taken areas with their counts),
// area-NUMBER.html (an area's entries in list order) and new.html (the new
// files, grouped by area as the new-files list groups them). Plain HTML5
// in UTF-8 with one small style sheet, no script and nothing from outside.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "batch/gathered.h"

struct AreaRecord;
struct BatchRun;
struct FileRecord;

// The mark in the head of every page this program writes. A file of a
// page's name without it is never written over nor removed.
inline constexpr std::string_view GeneratorMark = "<meta name=\"generator\" content=\"Morvanticelle";
// Whether the first bytes of a file carry the mark.
bool carriesGeneratorMark(std::string_view head);

struct WebPages {
    bool wanted = false;             // HtmlDirectory is set and is a directory
    std::string directory;           // its DOS path, ending in a separator
    std::string bbsName;             // the BBS's name as page text
    std::string runDate;             // the date of the run, yyyy-mm-dd
    bool colours = false;            // AVATAR colour codes are shown as colours
    GatheredText areaPage;           // the page of the area being listed
    GatheredText newPage;            // the blocks of new.html so far
    GatheredText indexRows;          // the rows of index.html so far
    std::string pageName;            // of the area being listed
    std::string areaHeading;         // its heading ("Area 12: Name") as page text
    bool areaInNewPage = false;      // its block of new.html is begun
    std::set<std::string> pageNames;   // of every taken area, upper-cased
};

// Called by the lists (batch/filelists.h) at the same steps as their own
// work: the start of the run, each taken area, each entry as it is read
// (with its description as stored, AVATAR codes and all), the end of the
// area and the end of the run. Each area's page is put in place when the
// area is done; index.html and new.html at the end, when the pages of areas
// that are no longer taken are removed. Every page is written aside and
// renamed into place; one that cannot be written is named on the console
// (batch/output.h) and the run ends with exit code 1.
void startWebPages(BatchRun& run);
void startAreaPage(BatchRun& run, const AreaRecord& area);
void addEntryToPages(BatchRun& run, const FileRecord& record, bool isNew, bool toNewList);
void finishAreaPage(BatchRun& run);
void finishWebPages(BatchRun& run);

// Code page 437 text as page text: UTF-8, with <, >, &, " and ' as
// references and every control byte as its glyph.
std::string pageText(std::string_view cp437Text);
// A description as page text: its lines separated by LF, AVATAR codes left
// out, or with `colours` each colour code opening a span of its colours
// that lasts to the next colour code or the end.
std::string pageDescription(std::string_view description, bool colours);
