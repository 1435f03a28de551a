/*
 * Turns the walk over the areas into linked HTML pages. startWebPages decides whether pages are
 * wanted; then startAreaPage opens a page in the areaPage buffer, addEntryToPages appends one row
 * per entry, and finishAreaPage closes the page and writes it. Meanwhile index rows and new-file
 * blocks gather in buffers of their own, which finishWebPages turns into index.html and new.html
 * once the totals are known. The calls must keep this order, because pageName, areaHeading and
 * areaPage hold one area at a time. Text goes through glyph tables straight into room reserved
 * beforehand for its worst case.
 */
#include "batch/webpages.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "areas/arearecord.h"
#include "areas/filetable.h"
#include "batch/filelists.h"
#include "batch/output.h"
#include "batch/run.h"
#include "config/bbsconfig.h"
#include "config/settings.h"
#include "console/cp437.h"
#include "os/clock.h"
#include "os/fatdate.h"
#include "os/files.h"
#include "os/listing.h"
#include "os/paths.h"
#include "os/safewrite.h"

namespace {

// ---------------------------------------------------------------------------
// Text as page text

// The page text of one byte: at most six bytes ("&quot;"), and all eight
// bytes of the record are copied at once, its length after them.
struct PageGlyph {
    char bytes[7];
    unsigned char length;
};
// putText copies a whole glyph with one fixed-size copy, and GlyphCopySlack counts on the same
// size; padding or a longer array would change both.
static_assert(sizeof(PageGlyph) == 8);

// Both tables are indexed by the unsigned value of a code page 437 byte and differ in one entry
// only, that of LineSeparator.
struct PageGlyphs {
    PageGlyph text[256];          // names, area names, the BBS's name
    PageGlyph description[256];   // the same, with the line separator as a line end
};

// There is no check here: bytes must hold at most seven characters. The array is zeroed first so
// that a shorter text leaves nothing of the glyph it replaces.
void setGlyph(PageGlyph& glyph, std::string_view bytes) {
    std::memset(glyph.bytes, 0, sizeof glyph.bytes);
    std::memcpy(glyph.bytes, bytes.data(), bytes.size());
    glyph.length = static_cast<unsigned char>(bytes.size());
}

PageGlyphs makePageGlyphs() {
    PageGlyphs glyphs{};
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte) {
        const char single = static_cast<char>(byte);
        setGlyph(glyphs.text[byte], cp437GlyphsToUtf8(std::string_view(&single, 1)));
    }
    // The five references come after the loop, since they replace the plain characters it has just
    // stored. They keep names and descriptions from being read as markup, inside quoted attributes
    // too.
    setGlyph(glyphs.text[static_cast<unsigned char>('<')], "&lt;");
    setGlyph(glyphs.text[static_cast<unsigned char>('>')], "&gt;");
    setGlyph(glyphs.text[static_cast<unsigned char>('&')], "&amp;");
    setGlyph(glyphs.text[static_cast<unsigned char>('"')], "&quot;");
    setGlyph(glyphs.text[static_cast<unsigned char>('\'')], "&#39;");
    // Copied after the references are set, so both tables have them, and before the line end is
    // set, so that only descriptions break lines there.
    std::memcpy(glyphs.description, glyphs.text, sizeof glyphs.text);
    setGlyph(glyphs.description[LineSeparator], "\n");
    return glyphs;
}

const PageGlyphs& pageGlyphs() {
    // Built at the first call and kept to the end of the program; later calls only return the
    // reference.
    static const PageGlyphs glyphs = makePageGlyphs();
    return glyphs;
}

// The most page text one byte of text can give: a reference of six bytes,
// or for a colour code of three bytes the end of a span and the start of
// the next. Room for text is made for that, and for the eight bytes that
// each glyph's copy writes.
constexpr size_t PageBytesPerByte = 12;
// The copy of the last glyph writes eight bytes although its text may be one byte long, so up to
// seven bytes beyond the text are touched and must belong to the buffer.
constexpr size_t GlyphCopySlack = sizeof(PageGlyph);

// Writes without a bounds check: the caller has reserved the room. Like the other put functions it
// returns the new end, so that calls can be chained.
inline char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// Copies all eight bytes of each glyph but moves on by its length only, so the next glyph or
// markup overwrites the surplus. For "&a" the first copy lays down "&amp;", two zeros and the
// length 5; out moves five bytes and "a" lands on the first zero. The caller must have
// GlyphCopySlack bytes left after the last glyph.
char* putText(char* out, std::string_view text, const PageGlyph* glyphs) {
    for (char c : text) {
        const PageGlyph& glyph = glyphs[static_cast<unsigned char>(c)];
        std::memcpy(out, &glyph, sizeof glyph);
        out += glyph.length;
    }
    return out;
}

// `<span class="fF bB">`: the foreground and background of a PC text
// attribute (the style sheet's colour classes); blinking is not shown.
char* putColourSpan(char* out, unsigned char attribute) {
    static constexpr std::string_view Foregrounds[16] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                                         "8", "9", "10", "11", "12", "13", "14", "15"};
    // The low four bits choose the foreground and the next three the background: 0x1E gives class
    // "f14 b1". The mask 7 drops the top bit, so 0x9E gives the same span.
    out = put(out, "<span class=\"f");
    out = put(out, Foregrounds[attribute & 15]);
    out = put(out, " b");
    *out++ = static_cast<char>('0' + ((attribute >> 4) & 7));
    return put(out, "\">");
}

// A description's text. AVATAR codes are read with the rule of
// areas/filetable.h: most descriptions hold none and are copied glyph by
// glyph at once.
char* putDescription(char* out, std::string_view text, bool colours) {
    const PageGlyph* glyphs = pageGlyphs().description;
    // Without a code start byte there can be no span to open, so `colours` makes no difference on
    // this path.
    if (std::memchr(text.data(), AvatarCodeStart, text.size()) == nullptr) return putText(out, text, glyphs);
    bool quoteSeen = false;   // a 0x10 since the end of the previous code
    bool spanOpen = false;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == AvatarCodeStart) {
            // quoteSeen tells avatarCodeAt whether a quote byte came before this code, which the
            // code's own bytes cannot show; so it is tracked across the plain text and cleared
            // after each code.
            AvatarCode code = avatarCodeAt(text, at, quoteSeen);
            if (colours && code.whole && code.command == AvatarColourCommand) {
                // The open span is closed before the next begins, so spans do not nest. One code
                // costs at most 28 bytes, 7 for an end and 21 for a start, within the 36 reserved
                // for its three bytes.
                if (spanOpen) out = put(out, "</span>");
                out = putColourSpan(out, code.argument);
                spanOpen = true;
            }
            // The code's bytes are skipped whether or not it opened a span; other commands, and
            // colours when they are not wanted, leave nothing on the page.
            at += code.length;
            quoteSeen = false;
            continue;
        }
        // The quote byte is only noted here; the next line still copies its glyph like any other
        // character.
        if (text[at] == AvatarQuote) quoteSeen = true;
        out = putText(out, text.substr(at, 1), glyphs);
        ++at;
    }
    // Without this the last colour would run on into the markup after the description, as the span
    // would still be open when the cell ends.
    if (spanOpen) out = put(out, "</span>");
    return out;
}

// Decimal digits with "," between groups of three, written by hand: this
// runs for every file of every area.
char* putThousands(char* out, uint64_t value) {
    // Filled from the back. The largest 64-bit value has 20 digits and 6 commas, 26 characters in
    // all, so 32 are enough.
    char digits[32];
    char* end = digits + sizeof digits;
    char* at = end;
    for (int count = 0;; ++count) {
        // The comma is written only when a further digit follows, so none leads the number: 999
        // stays "999" and 1234567 becomes "1,234,567". The test for zero comes after the first
        // digit is stored, so that 0 gives "0".
        if (count > 0 && count % 3 == 0) *--at = ',';
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
        if (value == 0) break;
    }
    return put(out, std::string_view(at, static_cast<size_t>(end - at)));
}

// Writes exactly `width` digits from right to left: 7 in width 2 gives "07". A value with more
// digits loses its leading ones, so the width must fit the value.
char* putDigits(char* out, unsigned value, int width) {
    for (int k = width - 1; k >= 0; --k, value /= 10) out[k] = static_cast<char>('0' + value % 10);
    return out + width;
}

// yyyy-mm-dd
char* putDate(char* out, unsigned year, unsigned month, unsigned day) {
    // Takes ten bytes for a year of up to four digits and adds no terminating zero; callers use
    // the returned end.
    out = putDigits(out, year, 4);
    *out++ = '-';
    out = putDigits(out, month, 2);
    *out++ = '-';
    return putDigits(out, day, 2);
}

// The worst-case room is asked for first, putText writes into it unchecked, and the end it returns
// is handed back as the new end of the page.
void appendPageText(GatheredText& page, std::string_view text) {
    endGatheredAt(page, putText(roomAfterGathered(page, text.size() * PageBytesPerByte + GlyphCopySlack), text,
                                pageGlyphs().text));
}

// The 32 bytes cover the 26 of the longest number; putThousands copies just its own characters, so
// no glyph slack is needed.
void appendThousands(GatheredText& page, uint64_t value) {
    endGatheredAt(page, putThousands(roomAfterGathered(page, 32), value));
}

// ---------------------------------------------------------------------------
// The parts of a page

constexpr std::string_view StyleSheet =
    "body{margin:0 auto;max-width:80em;padding:0 1em 1em;font:100%/1.45 system-ui,sans-serif;"
    "color:#1b1b1b;background:#fcfcfa}\n"
    "header{border-bottom:2px solid #24507a;margin-bottom:1em;padding-top:.8em}\n"
    ".bbs{margin:0;font-weight:bold}\n"
    "h1{font-size:1.5em;margin:.1em 0 .2em}\n"
    "h2{font-size:1.2em;margin:1.6em 0 .4em}\n"
    "a{color:#1d56a0}\n"
    "table{border-collapse:collapse;width:100%}\n"
    "th{text-align:left;border-bottom:2px solid #999;padding:.3em .5em}\n"
    "td{vertical-align:top;padding:.3em .5em;border-bottom:1px solid #ddd}\n"
    ".s{text-align:right}\n"
    ".n,.s,.d{white-space:nowrap}\n"
    ".n{font-weight:bold}\n"
    ".t,.c td{font-family:ui-monospace,\"DejaVu Sans Mono\",monospace;white-space:pre-wrap;line-height:1.2}\n"
    ".c td{color:#444;background:#f0f0ea}\n"
    ".off .s{color:#9a2a2a}\n"
    "mark{background:#ffd84d;color:#000;padding:0 .3em;margin-left:.4em;border-radius:.3em;font-size:.85em}\n"
    "tfoot th{border-top:2px solid #999;border-bottom:0}\n"
    ".sum{font-weight:bold}\n"
    ".note{color:#9a2a2a}\n"
    "footer{margin-top:2em;color:#666;font-size:.85em}\n"
    "@media (max-width:40em){th,td{padding:.3em .25em}.files thead{display:none}.files tr,.files td{display:block}"
    ".files tr{border-bottom:1px solid #ccc;padding:.4em 0}.files td{border:0;padding:0}"
    ".files .n,.files .s,.files .d{display:inline;margin-right:.6em}.files .t{margin-top:.2em}}\n";

// The PC's sixteen colours, for descriptions shown with their AVATAR colours.
constexpr std::string_view ColourSheet =
    ".f0{color:#000}.f1{color:#00a}.f2{color:#0a0}.f3{color:#0aa}.f4{color:#a00}.f5{color:#a0a}"
    ".f6{color:#a50}.f7{color:#aaa}.f8{color:#555}.f9{color:#55f}.f10{color:#5f5}.f11{color:#5ff}"
    ".f12{color:#f55}.f13{color:#f5f}.f14{color:#ff5}.f15{color:#fff}\n"
    ".b0{background:#000}.b1{background:#00a}.b2{background:#0a0}.b3{background:#0aa}.b4{background:#a00}"
    ".b5{background:#a0a}.b6{background:#a50}.b7{background:#aaa}\n";

// Used for area pages and for each block of new.html. It has four columns, so each row of
// addEntryToPages must fill four, with colspan where it has fewer cells.
constexpr std::string_view FilesTableHead =
    "<table class=\"files\">\n"
    "<thead><tr><th>File</th><th class=\"s\">Size</th><th>Date</th><th>Description</th></tr></thead>\n"
    "<tbody>\n";
constexpr std::string_view TableTail = "</tbody>\n</table>\n";

// Everything up to the page's own content; title and heading are page text.
void appendPageHead(GatheredText& page, const WebPages& pages, std::string_view title, std::string_view heading) {
    appendGathered(page,
                   "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n");
    // The mark ends inside the content attribute, which the version and the closing quote
    // complete. It must stay this early in the head: carriesGeneratorMark is given only the first
    // MarkSearchBytes of a file, and a mark beyond them would make the program take its own page
    // for the sysop's.
    appendGathered(page, GeneratorMark);
    appendGathered(page, " ");
    appendGathered(page, ProgramVersion);
    appendGathered(page, "\"/>\n<title>");
    appendGathered(page, title);
    appendGathered(page, "</title>\n<style>\n");
    appendGathered(page, StyleSheet);
    // The colour classes are left out when colours are off, as putDescription then writes no spans
    // that use them.
    if (pages.colours) appendGathered(page, ColourSheet);
    appendGathered(page, "</style>\n</head>\n<body>\n<header>\n");
    if (!pages.bbsName.empty() && heading != pages.bbsName) {   // index.html has it as its heading
        appendGathered(page, "<p class=\"bbs\"><a href=\"index.html\">");
        appendGathered(page, pages.bbsName);
        appendGathered(page, "</a></p>\n");
    }
    appendGathered(page, "<h1>");
    appendGathered(page, heading);
    appendGathered(page, "</h1>\n<p>Files as of ");
    appendGathered(page, pages.runDate);
    appendGathered(page, " · <a href=\"index.html\">All areas</a> · <a href=\"new.html\">New files</a></p>\n"
                         "</header>\n<main>\n");
}

void appendPageTail(GatheredText& page) {
    appendGathered(page, "</main>\n<footer>Written by Morvanticelle ");
    appendGathered(page, ProgramVersion);
    appendGathered(page, "</footer>\n</body>\n</html>\n");
}

// A paragraph of the program's own text (ASCII).
void appendParagraph(GatheredText& page, std::string_view className, std::string_view text) {
    // The class name goes in as it stands and must be plain; the text is converted, so it must not
    // be page text already.
    appendGathered(page, "<p class=\"");
    appendGathered(page, className);
    appendGathered(page, "\">");
    appendPageText(page, text);
    appendGathered(page, "</p>\n");
}

// The title of a page: its heading and the BBS's name.
std::string pageTitle(const WebPages& pages, const std::string& heading) {
    // Both parts are page text already. Converting the result again would turn "&amp;" into
    // "&amp;amp;".
    return pages.bbsName.empty() ? heading : heading + " - " + pages.bbsName;
}

// ---------------------------------------------------------------------------
// Writing the pages

constexpr size_t MarkSearchBytes = 1024;

// "area-12.html"; a number that an earlier area of the run had already
// ("area-12-2.html") keeps both pages.
std::string pageNameFor(WebPages& pages, int number) {
    std::string stem = "area-" + std::to_string(number);
    std::string name = stem + ".html";
    // The set holds upper-cased names, so names that differ only in case count as the same, and
    // removeStalePages can look up the names it finds on disk in the same form.
    for (int again = 2; pages.pageNames.contains(upperCasedName(name)); ++again)
        name = stem + "-" + std::to_string(again) + ".html";
    pages.pageNames.insert(upperCasedName(name));
    return name;
}

// The prefix and the ending have five characters each, so more than ten means at least one between
// them. Expects an upper-cased name. It also accepts names without a number, such as
// AREA-LIST.HTML; the mark inside the file decides about those.
bool isAreaPageName(std::string_view upperCased) {
    return upperCased.size() > 10 && upperCased.starts_with("AREA-") && upperCased.ends_with(".HTML");
}

// Puts a page in place in the directory: written aside and renamed, without
// a backup, so that a reader sees the old page or the new one whole. A file
// of its name that does not carry the generator mark is the sysop's and is
// left as it is. false, after telling why, when it was not written.
bool placePage(BatchRun& run, const std::string& name, std::string_view bytes) {
    std::string path = run.pages.directory + name;
    // An empty file holds no mark either, so it is kept as well.
    if (fileExists(path) && !carriesGeneratorMark(readFirstBytes(path, MarkSearchBytes))) {
        reportOutputFailure(run, path, "a file of that name that Morvanticelle did not write is there; it is kept");
        return false;
    }
    // Cleared so that the cause reported below comes from this write and not from an earlier call.
    errno = 0;
    if (replaceFileBytes(path, "", bytes)) return true;
    reportOutputFailure(run, path, errno, false);
    return false;
}

// Removes the area pages that this program wrote for areas that are no
// longer there or no longer taken; any other file stays.
void removeStalePages(const WebPages& pages) {
    DirectoryListing listing;
    // When the directory cannot be listed nothing is removed.
    if (!listDirectory(pages.directory, listing)) return;
    for (const FoundFile& file : listing.files) {
        std::string upperCased = upperCasedName(file.name);
        // pageNames must be complete by now, or pages written in this run would be removed. A page
        // that could not be replaced is in the set too, since its name was entered when the area
        // began, so its older copy stays. Testing the name first avoids opening unrelated files.
        if (!isAreaPageName(upperCased) || pages.pageNames.contains(upperCased)) continue;
        std::string path = pages.directory + file.name;
        if (carriesGeneratorMark(readFirstBytes(path, MarkSearchBytes))) deleteFile(path);
    }
}

// new.html's block of the area begun last: its heading, linking to its page.
void beginAreaInNewPage(WebPages& pages) {
    appendGathered(pages.newPage, "<h2><a href=\"");
    appendGathered(pages.newPage, pages.pageName);
    appendGathered(pages.newPage, "\">");
    appendGathered(pages.newPage, pages.areaHeading);
    appendGathered(pages.newPage, "</a></h2>\n");
    appendGathered(pages.newPage, FilesTableHead);
    // Keeps the heading from being written twice and tells finishAreaPage that a table is open and
    // has to be closed.
    pages.areaInNewPage = true;
}

void appendIndexRow(WebPages& pages, const AreaRecord& area, const AreaCounters& counters) {
    GatheredText& rows = pages.indexRows;
    appendGathered(rows, "<tr><td class=\"s\">");
    appendGathered(rows, std::to_string(area.areaNumber));
    appendGathered(rows, "</td><td><a href=\"");
    // This is the name pageNameFor chose, so when two areas share a number each row links to its
    // own page.
    appendGathered(rows, pages.pageName);
    appendGathered(rows, "\">");
    appendPageText(rows, area.areaName);
    appendGathered(rows, "</a></td><td class=\"s\">");
    appendThousands(rows, counters.allCount);
    appendGathered(rows, "</td><td class=\"s\">");
    appendThousands(rows, counters.allSize);
    appendGathered(rows, "</td><td class=\"s\">");
    appendThousands(rows, counters.newCount);
    appendGathered(rows, "</td></tr>\n");
}

void writeIndexPage(BatchRun& run) {
    WebPages& pages = run.pages;
    const ListTotals& totals = run.lists.totals;
    // The last area's page has been written by now, so its buffer is free; setting the length to 0
    // starts it afresh.
    GatheredText& page = pages.areaPage;   // its memory serves again
    page.length = 0;
    // Passing the BBS's name itself as the heading makes appendPageHead leave out the linked name
    // above it.
    std::string heading = pages.bbsName.empty() ? "File areas" : pages.bbsName;
    appendPageHead(page, pages, heading, heading);
    appendGathered(page,
                   "<table class=\"areas\">\n<thead><tr><th class=\"s\">Area</th><th>Name</th>"
                   "<th class=\"s\">Files</th><th class=\"s\">Bytes</th><th class=\"s\">New</th></tr></thead>\n"
                   "<tbody>\n");
    appendGathered(page, pages.indexRows.text());
    appendGathered(page, "</tbody>\n<tfoot><tr><th></th><th>Total</th><th class=\"s\">");
    appendThousands(page, totals.allCount);
    appendGathered(page, "</th><th class=\"s\">");
    appendThousands(page, totals.allSize);
    appendGathered(page, "</th><th class=\"s\">");
    appendThousands(page, totals.newCount);
    appendGathered(page, "</th></tr></tfoot>\n</table>\n");
    appendParagraph(page, "sum", "A total of " + foundFilesText(totals.allCount, totals.allSize));
    appendGathered(page, "<p><a href=\"new.html\">New files</a>: ");
    appendPageText(page, foundFilesText(totals.newCount, totals.newSize));
    appendGathered(page, "</p>\n");
    appendPageTail(page);
    // The result is not needed: placePage has reported a failure itself, and new.html is still
    // attempted.
    placePage(run, "index.html", page.text());
}

void writeNewPage(BatchRun& run) {
    WebPages& pages = run.pages;
    const ListTotals& totals = run.lists.totals;
    GatheredText& page = pages.areaPage;
    page.length = 0;
    appendPageHead(page, pages, pageTitle(pages, "New files"), "New files");
    // An empty buffer means that beginAreaInNewPage was not called for any area in this run.
    if (pages.newPage.length == 0) appendParagraph(page, "none", "No new files.");
    appendGathered(page, pages.newPage.text());
    appendParagraph(page, "sum", "A total of " + foundFilesText(totals.newCount, totals.newSize));
    appendPageTail(page);
    placePage(run, "new.html", page.text());
}

}  // namespace

// The mark stops before the version number, so a page written by another version of the program is
// recognised too.
bool carriesGeneratorMark(std::string_view head) { return head.find(GeneratorMark) != std::string_view::npos; }

std::string pageText(std::string_view cp437Text) {
    GatheredText page;
    appendPageText(page, cp437Text);
    // Copied into a string of its own because the buffer ends with this function.
    return std::string(page.text());
}

std::string pageDescription(std::string_view description, bool colours) {
    GatheredText page;
    endGatheredAt(page, putDescription(roomAfterGathered(page, description.size() * PageBytesPerByte + GlyphCopySlack),
                                       description, colours));
    return std::string(page.text());
}

void startWebPages(BatchRun& run) {
    WebPages& pages = run.pages;
    // Set first, so that each early return below leaves pages off and the other entry points
    // return at once.
    pages.wanted = false;
    pages.areaPage.length = pages.newPage.length = pages.indexRows.length = 0;
    pages.pageNames.clear();
    std::string_view directory = settings.htmlDirectory;
    if (directory.empty()) return;
    pages.directory = directory;
    // Page names are simply appended to the directory later, so it must end in a separator; either
    // kind is accepted.
    if (pages.directory.back() != '\\' && pages.directory.back() != '/') pages.directory += '\\';
    if (!directoryExists(pages.directory)) {
        // Looked up without the separator to tell the two causes apart: a file of that name gives
        // "not a directory", nothing there gives "no such file or directory".
        std::string_view named(pages.directory.data(), pages.directory.size() - 1);   // without the separator
        std::string cause = std::strerror(fileExists(named) ? ENOTDIR : ENOENT);
        reportOutputFailure(run, pages.directory, cause + "; no web page is written");
        return;
    }
    // Only now, with the directory known to exist, do the calls for areas and entries take effect.
    pages.wanted = true;
    pages.colours = settings.showAvatar != 0;
    // Converted once here, as each page uses it in its head; from now on it must not be converted
    // again.
    pages.bbsName = pageText(systemName());
    LocalDateTime now = currentDateTime();
    char date[16];
    // putDate writes ten characters into the array and returns their end, so assign receives a
    // begin and an end and needs no terminating zero.
    pages.runDate.assign(date, putDate(date, static_cast<unsigned>(now.year), static_cast<unsigned>(now.month),
                                       static_cast<unsigned>(now.day)));
    removeStaleTemporaryFiles(pages.directory);
}

void startAreaPage(BatchRun& run, const AreaRecord& area) {
    WebPages& pages = run.pages;
    if (!pages.wanted) return;
    pages.pageName = pageNameFor(pages, area.areaNumber);
    // Only the name needs converting, the rest being plain ASCII. The heading has to be ready
    // before appendPageHead, which takes it as page text.
    pages.areaHeading = "Area " + std::to_string(area.areaNumber) + ": " + pageText(area.areaName);
    // Cleared for each area, so that its first new entry begins a block with its own heading.
    pages.areaInNewPage = false;
    pages.areaPage.length = 0;
    appendPageHead(pages.areaPage, pages, pageTitle(pages, pages.areaHeading), pages.areaHeading);
    appendGathered(pages.areaPage, FilesTableHead);
}

void addEntryToPages(BatchRun& run, const FileRecord& record, bool isNew, bool toNewList) {
    WebPages& pages = run.pages;
    if (!pages.wanted) return;
    GatheredText& page = pages.areaPage;
    // Kept as an offset and not as a pointer, so that it still holds if the buffer moves when it
    // grows.
    const size_t rowStart = page.length;
    // Covers everything in a row but name and description. The longest case is a new file: 102
    // bytes of tags and mark, up to 26 for the size and 10 for the date, 138 in all. Longer markup
    // below needs a larger value here, as put does not check.
    constexpr size_t RowMarkup = 160;
    char* out = roomAfterGathered(
        page, RowMarkup + (record.name.size() + record.description.size()) * PageBytesPerByte + GlyphCopySlack);
    // An entry without a name is a comment line of the list: its text takes one cell across all
    // four columns.
    if (record.name.empty()) {
        out = put(out, "<tr class=\"c\"><td colspan=\"4\">");
    } else if (record.size <= 0) {
        // A size of zero or less means off-line. One cell spans the size and date columns, and no
        // mark for new is shown whatever isNew says.
        out = put(out, "<tr class=\"off\"><td class=\"n\">");
        out = putText(out, record.name, pageGlyphs().text);
        out = put(out, "</td><td class=\"s\" colspan=\"2\">Off-Line</td><td class=\"t\">");
    } else {
        out = put(out, "<tr><td class=\"n\">");
        out = putText(out, record.name, pageGlyphs().text);
        out = put(out, "</td><td class=\"s\">");
        // The cast cannot turn a negative size into a huge number, because the branch above has
        // taken those.
        out = putThousands(out, static_cast<uint64_t>(record.size));
        out = put(out, "</td><td class=\"d\">");
        // The date is cut to the 16 bits of a FAT date, from which the year, month and day are
        // unpacked.
        uint16_t date = static_cast<uint16_t>(record.date);
        out = putDate(out, static_cast<unsigned>(fatYear(date)), static_cast<unsigned>(fatMonth(date)),
                      static_cast<unsigned>(fatDay(date)));
        if (isNew) out = put(out, "<mark>new</mark>");
        out = put(out, "</td><td class=\"t\">");
    }
    out = putDescription(out, record.description, pages.colours);
    out = put(out, "</td></tr>\n");
    // Up to here the page does not count the new row; its text can be taken from the page only
    // after this.
    endGatheredAt(page, out);
    if (!toNewList) return;
    // The block begins with the first entry meant for the new list, so areas without one do not
    // appear in new.html.
    if (!pages.areaInNewPage) beginAreaInNewPage(pages);
    // Copies the finished row, from rowStart to the end of the page, so both pages show the entry
    // alike without building it twice.
    appendGathered(pages.newPage, page.text().substr(rowStart));
}

void finishAreaPage(BatchRun& run) {
    WebPages& pages = run.pages;
    if (!pages.wanted) return;
    const AreaCounters& counters = run.lists.areaCounters;
    GatheredText& page = pages.areaPage;
    appendGathered(page, TableTail);
    std::string found = foundFilesText(counters.allCount, counters.allSize);
    // Adds, for three new files, " 3 of them new."; nothing is added when there are none.
    if (counters.newCount > 0) found += " " + std::to_string(counters.newCount) + " of them new.";
    appendParagraph(page, "sum", found);
    // fileTable still describes the reading of this area, so this must run before another list is
    // read. The note tells the reader that the rows above may be incomplete.
    if (fileTable.damage != ListDamage::None)
        appendParagraph(page, "note", "This area's list was not read whole: " +
                                          listDamageText(fileTable.damage, fileTable.openError) + ".");
    appendPageTail(page);
    placePage(run, pages.pageName, page.text());
    // The row is added even when the page could not be written; its counts belong to the index all
    // the same.
    appendIndexRow(pages, *run.lists.area, counters);
    // Only a block that was begun has a table to close; otherwise stray end tags and a sum would
    // land in new.html.
    if (pages.areaInNewPage) {
        appendGathered(pages.newPage, TableTail);
        appendParagraph(pages.newPage, "sum", foundFilesText(counters.newCount, counters.newSize));
    }
}

void finishWebPages(BatchRun& run) {
    if (!run.pages.wanted) return;
    // The old area pages go last: the set of names is complete by then, and a newly written
    // index.html no longer links to them.
    writeIndexPage(run);
    writeNewPage(run);
    removeStalePages(run.pages);
}
