// morvanti-demo: lays out a small, realistic LoraBBS in a directory, so that
// the program can be tried on it, or (with --areas N --files M) a large
// synthetic BBS for the benchmarks (with --unique one in which no name and
// no content is found in two places, for the benchmark of Check).
//
//   morvanti-demo [--force] DIR
//   morvanti-demo [--force] --areas N --files M [--unique] DIR
//
// DIR is created when it does not exist. A DIR that holds anything (it may be
// a real BBS) is refused, unless --force asks to lay the demo out over what
// is there. DIR receives MORVANTI.CFG (with a "Drive C:" line naming DIR, so
// that the DOS paths of the BBS files such as C:\LORA\CONFIG.DAT lie inside
// it), MORVANTI.HLP, the BBS's CONFIG.DAT and SYSFILE.DAT, and the file areas
// with their FILES.BBS lists and files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "os/fatdate.h"
#include "os/process.h"
#include "tools/bbsbuilder.h"
#include "ui/help.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* SysopName = "Joan Verhoeven";
constexpr const char* BbsName = "The Harbour Light BBS";
constexpr long Day = 24L * 60 * 60;

std::string demoRoot;   // absolute host path of DIR
std::time_t now = 0;

std::string scratchDirectory;   // where the ZIP archives are put together

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "morvanti-demo: %s\n", message.c_str());
    if (!scratchDirectory.empty()) {
        std::error_code error;
        fs::remove_all(scratchDirectory, error);
    }
    std::exit(1);
}

// The host path of a DOS path below drive C:, that is below DIR. The demo
// writes every name in the upper case that the BBS files give it.
std::string host(std::string_view dosPath) {
    std::string path = demoRoot;
    std::string_view rest = dosPath.substr(2);   // after "C:"
    for (char ch : rest) path += ch == '\\' ? '/' : ch;
    return path;
}

void writeFile(const std::string& hostPath, std::string_view bytes) {
    if (!writeHostFile(hostPath, bytes)) fail("cannot write " + hostPath + ": " + std::strerror(errno));
}

void stamp(const std::string& hostPath, std::time_t when) {
    if (!setHostFileTime(hostPath, when)) fail("cannot set the date of " + hostPath);
}

std::time_t daysAgo(int days) { return now - days * Day; }

std::time_t dateOf(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Text lines (written in the source as UTF-8) as CP437 with CR LF line ends.
std::string dosText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += cp437(line) + "\r\n";
    return text;
}

// ---------------------------------------------------------------------------
// FILES.BBS in the form the program writes it, so that loading and saving a
// demo list gives back the same bytes.

struct ListLine {
    std::string name;                 // empty: a comment line
    std::vector<std::string> lines;   // description (or comment) lines, UTF-8 in the source
};

ListLine fileLine(std::string name, std::vector<std::string> lines) { return {std::move(name), std::move(lines)}; }
ListLine commentLine(std::string text) { return {"", {std::move(text)}}; }

std::string filesBbs(const std::vector<ListLine>& list) {
    std::string out;
    for (const ListLine& entry : list) {
        for (size_t i = 0; i < entry.lines.size(); ++i) {
            std::string line;
            if (entry.name.empty())
                line = " ";
            else if (i == 0)
                line = entry.name + std::string(entry.name.size() < 13 ? 13 - entry.name.size() : 0, ' ');
            else
                line = " >";
            out += line + cp437(entry.lines[i]) + "\r\n";
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Pictures, written byte by byte.

void put16le(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put16be(std::string& out, unsigned value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// A GIF89a of width x height in four colours (diagonal stripes). The LZW data
// sends a clear code before every two pixels, so that the code width stays at
// three bits and no string table is needed: valid, simple, not small.
std::string gifPicture(unsigned width, unsigned height) {
    std::string out = "GIF89a";
    put16le(out, width);
    put16le(out, height);
    out += static_cast<char>(0x81);   // global colour table of 4 entries
    out += '\0';                       // background colour
    out += '\0';                       // pixel aspect
    const unsigned char palette[12] = {0x10, 0x20, 0x60, 0xF0, 0xC0, 0x40, 0xFF, 0xE0, 0x80, 0x20, 0x90, 0x40};
    out.append(reinterpret_cast<const char*>(palette), sizeof palette);
    out += ',';                        // image descriptor
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, width);
    put16le(out, height);
    out += '\0';
    out += '\x02';                     // LZW minimum code size

    std::string data;
    unsigned long bits = 0;
    int bitCount = 0;
    auto emit = [&](unsigned code) {
        bits |= static_cast<unsigned long>(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    const unsigned clearCode = 4, endCode = 5;
    unsigned long pixels = static_cast<unsigned long>(width) * height;
    for (unsigned long p = 0; p < pixels; ++p) {
        if (p % 2 == 0) emit(clearCode);
        unsigned x = static_cast<unsigned>(p % width), y = static_cast<unsigned>(p / width);
        emit(((x + y) / 16) % 4);
    }
    emit(endCode);
    if (bitCount > 0) data += static_cast<char>(bits & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t block = std::min<size_t>(255, data.size() - at);
        out += static_cast<char>(block);
        out.append(data, at, block);
    }
    out += '\0';                       // end of the image data
    out += ';';                        // trailer
    return out;
}

// A baseline JFIF of width x height, one grey component of a single flat
// colour. Both Huffman tables hold one code of one bit (DC difference 0, end
// of block), so every 8 x 8 block is the two bits 00.
std::string jfifPicture(unsigned width, unsigned height) {
    std::string out = "\xFF\xD8";
    out += "\xFF\xE0";                                 // APP0 JFIF
    put16be(out, 16);
    out.append("JFIF\0", 5);
    out += "\x01\x01";                                 // version 1.1
    out += '\0';                                       // no units
    put16be(out, 1);
    put16be(out, 1);
    out += '\0';
    out += '\0';                                       // no thumbnail
    out += "\xFF\xDB";                                 // quantisation table 0
    put16be(out, 67);
    out += '\0';
    out.append(64, '\x01');
    out += "\xFF\xC0";                                 // SOF0: baseline frame
    put16be(out, 11);
    out += '\x08';
    put16be(out, height);
    put16be(out, width);
    out += "\x01\x01\x11";                             // one component, 1x1 sampling
    out += '\0';                                       // quantisation table 0
    for (int tableClass = 0; tableClass < 2; ++tableClass) {
        out += "\xFF\xC4";                             // DHT
        put16be(out, 3 + 16 + 1);
        out += static_cast<char>(tableClass << 4);
        out += '\x01';                                 // one code of length 1
        out.append(15, '\0');
        out += '\0';                                   // symbol 0: DC category 0 / AC end of block
    }
    out += "\xFF\xDA";                                 // SOS
    put16be(out, 8);
    out += "\x01\x01";
    out += '\0';                                       // DC table 0, AC table 0
    out += '\0';
    out += '\x3F';
    out += '\0';
    unsigned long blocks = static_cast<unsigned long>((width + 7) / 8) * ((height + 7) / 8);
    unsigned long bitsNeeded = blocks * 2;
    out.append(bitsNeeded / 8, '\0');
    if (bitsNeeded % 8) out += static_cast<char>(0xFF >> (bitsNeeded % 8));   // pad with one bits
    out += "\xFF\xD9";
    return out;
}

// ---------------------------------------------------------------------------
// ZIP archives with a FILE_ID.DIZ, made by the real zip in a scratch directory.

struct Member {
    std::string name;
    std::string bytes;
};

void makeZip(const std::string& hostArchive, const std::vector<Member>& members) {
    std::error_code error;
    fs::create_directories(fs::path(hostArchive).parent_path(), error);
    fs::remove(hostArchive, error);
    std::string command = "cd " + shellQuote(scratchDirectory) + " && /usr/bin/zip -q -X " + shellQuote(hostArchive);
    for (const Member& member : members) {
        writeFile(scratchDirectory + "/" + member.name, member.bytes);
        command += " " + shellQuote(member.name);
    }
    int status = std::system(command.c_str());
    for (const Member& member : members) fs::remove(scratchDirectory + "/" + member.name, error);
    if (status != 0 || !fs::exists(hostArchive))
        fail("zip could not make " + hostArchive + " (is /usr/bin/zip installed?)");
}

// An ARJ archive, made by the real arj in the same way.
void makeArj(const std::string& hostArchive, const std::vector<Member>& members) {
    std::error_code error;
    fs::create_directories(fs::path(hostArchive).parent_path(), error);
    fs::remove(hostArchive, error);
    std::string command = "cd " + shellQuote(scratchDirectory) + " && arj a -y " + shellQuote(hostArchive);
    for (const Member& member : members) {
        writeFile(scratchDirectory + "/" + member.name, member.bytes);
        command += " " + shellQuote(member.name);
    }
    int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
    for (const Member& member : members) fs::remove(scratchDirectory + "/" + member.name, error);
    if (status != 0 || !fs::exists(hostArchive))
        fail("arj could not make " + hostArchive + " (is arj installed?)");
}

// The CRC of LZH archives (CRC-16, polynomial 0xA001 reflected, start 0).
unsigned lzhCrc(const std::string& bytes) {
    unsigned crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc & 0xFFFF;
}

void put32le(std::string& out, unsigned long value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// An LZH archive written here byte by byte (Debian's lhasa reads LZH but
// cannot make it): level-0 headers, members stored with the method -lh0-,
// DOS names in upper case as an LHA of the time wrote them.
std::string lzhArchive(const std::vector<Member>& members, std::time_t when) {
    uint16_t dosDate, dosTime;
    fatDateTimeOf(when, dosDate, dosTime);
    std::string out;
    for (const Member& member : members) {
        std::string header = "-lh0-";
        put32le(header, member.bytes.size());   // packed size
        put32le(header, member.bytes.size());   // original size
        put32le(header, dosTime | static_cast<unsigned long>(dosDate) << 16);
        header += '\x20';                       // attribute: archive
        header += '\0';                         // header level 0
        header += static_cast<char>(member.name.size());
        header += member.name;
        put16le(header, lzhCrc(member.bytes));
        unsigned sum = 0;
        for (unsigned char byte : header) sum += byte;
        out += static_cast<char>(header.size());
        out += static_cast<char>(sum & 0xFF);
        out += header + member.bytes;
    }
    out += '\0';   // end of the archive
    return out;
}

// ---------------------------------------------------------------------------
// The configuration files.

// The viewer and the archive shell of MORVANTI.CFG: programs that draw in
// the terminal return at once, so each script waits for Enter before the
// program repaints its screen.
void writeViewerScripts() {
    writeFile(demoRoot + "/VIEWPIC.SH",
              "#!/bin/sh\n"
              "# Picture viewer of the demo BBS (JPG-View, GIF-View): draws the picture\n"
              "# in the terminal with chafa or catimg, then waits for Enter.\n"
              "if command -v chafa >/dev/null 2>&1; then\n"
              "    chafa --size=80x23 \"$1\"\n"
              "elif command -v catimg >/dev/null 2>&1; then\n"
              "    catimg -w 160 \"$1\"\n"
              "else\n"
              "    echo \"$1\"\n"
              "    echo \"No picture viewer for the terminal: install chafa or catimg.\"\n"
              "fi\n"
              "printf 'Press Enter to return. '\n"
              "read answer\n");
    writeFile(demoRoot + "/VIEWARC.SH",
              "#!/bin/sh\n"
              "# Archive shell of the demo BBS (ArchiveShell): lists the archive's members\n"
              "# with the archiver of its kind, then waits for Enter.\n"
              "kind=$(od -An -tx1 -N5 \"$1\" | tr -d ' \\n')\n"
              "case \"$kind\" in\n"
              "    504b0304*) unzip -l \"$1\" ;;\n"
              "    60ea*) arj l \"$1\" ;;\n"
              "    52617221*) unrar l \"$1\" ;;\n"
              "    ????2d6c68) lha l \"$1\" ;;\n"
              "    *) echo \"$1: no lister for this kind of archive\" ;;\n"
              "esac 2>&1 | more\n"
              "printf 'Press Enter to return. '\n"
              "read answer\n");
}

void writeMorvantiCfg(const std::string& extra) {
    std::string cfg =
        "; MORVANTI.CFG of the demo BBS. Keywords ignore case; a line that\r\n"
        "; starts with a semicolon is a comment.\r\n"
        ";\r\n"
        "; Drive letters of the BBS's DOS paths and the host directory they stand for.\r\n"
        "Drive C: " + demoRoot + "\r\n"
        "LoraConfig C:\\LORA\\CONFIG.DAT\r\n"
        "DefaultColor 11 1\r\n"
        "BarColor 14 3\r\n"
        "PopupColor 15 4\r\n"
        "NoDesc <No description available>\r\n"
        "; The archivers; the program adds its own switches.\r\n"
        "unZIP unzip\r\n"
        "ZIP zip\r\n"
        "UseInfoZIP Yes\r\n"
        "ARJ arj\r\n"
        "; lha is Debian's lhasa: it extracts FILE_ID.DIZ, but makes no archives.\r\n"
        "LZH lha\r\n"
        "; unrar-free extracts from RAR archives; Debian has no program that makes\r\n"
        "; them. Remove the semicolon once it is installed:\r\n"
        ";RAR unrar\r\n"
        "; Viewers and the archive shell: small scripts beside this file that run\r\n"
        "; chafa or catimg, or the archivers' listers, and wait for Enter.\r\n"
        "JPG-View sh VIEWPIC.SH\r\n"
        "GIF-View sh VIEWPIC.SH\r\n"
        "ArchiveShell sh VIEWARC.SH\r\n"
        "ShowAvatar No\r\n"
        "; Areas above this access level stay out of the batch lists.\r\n"
        "MaxLevel Normal\r\n"
        "AllFilesList C:\\LORA\\ALLFILES.TXT\r\n"
        "NewFilesList C:\\LORA\\NEWFILES.TXT\r\n"
        "NewFilesDays 30\r\n"
        "ShowAreaInfo Yes\r\n" + extra;
    writeFile(demoRoot + "/MORVANTI.CFG", cfg);
    writeViewerScripts();
}

// The help file the program would show: the one beside the tools (a build
// tree), else the installed one, where the program itself looks for it.
void copyHelpFile() {
    std::error_code error;
    fs::path tool = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> places;
    if (!error) places.push_back(tool.parent_path() / "MORVANTI.HLP");
    const std::string installed = installedHelpDirectory();
    if (!installed.empty()) places.push_back(fs::path(installed) / "MORVANTI.HLP");
    for (const fs::path& help : places) {
        std::string bytes = readHostFile(help.string());
        if (bytes.empty()) continue;
        writeFile(demoRoot + "/MORVANTI.HLP", bytes);
        return;
    }
    std::fprintf(stderr,
                 "morvanti-demo: warning: no MORVANTI.HLP beside the tool nor installed (%s); the demo has no help "
                 "pages\n",
                 installed.c_str());
}

// A path as the shell takes it: as it stands when it holds nothing the shell
// would read otherwise, else quoted.
std::string shellWord(const std::string& text) {
    for (char ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && std::strchr("/._-+,:@%", ch) == nullptr)
            return shellQuote(text);
    return text;
}

// How the sysop starts the program: by its name when the tool was found
// along PATH, else by the path of the program beside the tool, which holds
// after a cd into the demo.
std::string programToStart(const char* toolAsRun) {
    if (std::strchr(toolAsRun, '/') == nullptr) return "morvanti";
    std::error_code error;
    fs::path tool = fs::read_symlink("/proc/self/exe", error);
    if (error) tool = fs::absolute(toolAsRun, error);
    return (tool.parent_path() / "morvanti").string();
}

void writeBbsFiles(const std::vector<AreaSpec>& areas) {
    if (!writeConfigDat(host("C:\\LORA\\CONFIG.DAT"), SysopName, BbsName, 2, 280, 1, 0, '[', ']'))
        fail("cannot write " + host("C:\\LORA\\CONFIG.DAT"));
    if (!writeSysfile(host("C:\\LORA\\SYSFILE.DAT"), areas)) fail("cannot write " + host("C:\\LORA\\SYSFILE.DAT"));
}

AreaSpec area(std::string name, int number, std::string downloadPath, unsigned group, unsigned level,
              bool cdRom = false, std::string fileListPath = "") {
    AreaSpec spec;
    spec.name = std::move(name);
    spec.number = number;
    spec.downloadPath = std::move(downloadPath);
    spec.fileListPath = std::move(fileListPath);
    spec.group = group;
    spec.accessLevel = level;
    spec.cdRom = cdRom;
    return spec;
}

// ---------------------------------------------------------------------------
// The small demo BBS.

std::string diz(const std::vector<std::string>& lines) { return dosText(lines); }

std::string filler(const std::string& title, size_t size) {
    std::string text = cp437(title) + "\r\n";
    static const char* words[] = {"harbour", "light", "message", "echomail", "nodelist", "sysop", "caller",
                                  "upload", "archive", "modem", "baud", "door", "bulletin", "netmail"};
    unsigned n = 0;
    while (text.size() < size) {
        text += words[n % 14];
        text += (++n % 11 == 0) ? "\r\n" : " ";
    }
    text.resize(size);
    return text;
}

void zipFile(const std::string& dir, const std::string& name, const std::vector<std::string>& dizLines,
             const std::string& memberName, size_t memberSize, std::time_t when) {
    std::string path = host(dir + name);
    makeZip(path, {{"FILE_ID.DIZ", diz(dizLines)}, {memberName, filler(memberName, memberSize)}});
    stamp(path, when);
}

void arjFile(const std::string& dir, const std::string& name, const std::vector<std::string>& dizLines,
             const std::string& memberName, size_t memberSize, std::time_t when) {
    std::string path = host(dir + name);
    makeArj(path, {{"FILE_ID.DIZ", diz(dizLines)}, {memberName, filler(memberName, memberSize)}});
    stamp(path, when);
}

void lzhFile(const std::string& dir, const std::string& name, const std::vector<std::string>& dizLines,
             const std::string& memberName, size_t memberSize, std::time_t when) {
    std::string path = host(dir + name);
    writeFile(path, lzhArchive({{"FILE_ID.DIZ", diz(dizLines)}, {memberName, filler(memberName, memberSize)}}, when));
    stamp(path, when);
}

void plainFile(const std::string& dir, const std::string& name, const std::string& bytes, std::time_t when) {
    std::string path = host(dir + name);
    writeFile(path, bytes);
    stamp(path, when);
}

void listFile(const std::string& dosPath, const std::vector<ListLine>& list, std::time_t when) {
    std::string path = host(dosPath);
    writeFile(path, filesBbs(list));
    stamp(path, when);
}

void uploadsArea() {
    const std::string dir = "C:\\FILES\\UPLOADS\\";
    zipFile(dir, "MORVDEMO.ZIP",
            {"Morvanticelle 0.30 - file-area manager", "for LoraBBS: tag, sort, copy, move,", "import FILE_ID.DIZ, file lists."},
            "MORVANTI.DOC", 5200, daysAgo(2));
    zipFile(dir, "LORAUTIL.ZIP", {"LoraBBS sysop utilities 2.1", "Packs the user base, purges old mail."},
            "LORAUTIL.DOC", 3100, daysAgo(12));
    zipFile(dir, "QWKMAIL.ZIP", {"QWK off-line mail door for LoraBBS"}, "QWKMAIL.DOC", 2400, dateOf(1996, 3, 14));
    // Its FILE_ID.DIZ is newer than the list's description: the I key takes it.
    arjFile(dir, "HARBMAP.ARJ", {"Harbour Map 2.0 - charts of the harbour", "and the coast, for Harbour Trader."},
            "HARBMAP.DOC", 2200, daysAgo(6));
    plainFile(dir, "HARBOUR.GIF", gifPicture(320, 200), daysAgo(5));
    plainFile(dir, "README.TXT", filler("Welcome to The Harbour Light BBS", 1800), dateOf(1995, 11, 2));
    // On disk, not yet in the list: the O key of the browser adds them, with
    // the FILE_ID.DIZ of the archives and the size of the picture.
    zipFile(dir, "NEWGAME.ZIP", {"Harbour Trader - a trading game door", "for 1 to 4 players."}, "TRADER.DOC", 4000,
            daysAgo(1));
    lzhFile(dir, "TIDES.LZH", {"Tide tables 1998 for the harbour", "High and low water, day by day."}, "TIDES.TXT",
            3000, daysAgo(1));
    plainFile(dir, "QUAYSIDE.JPG", jfifPicture(640, 480), daysAgo(1));
    listFile(dir + "FILES.BBS",
             {
                 commentLine("─────────────── Recent uploads, checked by the sysop ───────────────"),
                 fileLine("MORVDEMO.ZIP", {"[ 12] Morvanticelle 0.30 - file-area manager", " for LoraBBS: tag, sort, copy, move,",
                                           " import FILE_ID.DIZ, file lists."}),
                 fileLine("LORAUTIL.ZIP", {"[007] LoraBBS sysop utilities 2.1",
                                           " Packs the user base, purges old mail."}),
                 fileLine("QWKMAIL.ZIP", {"[ 31] QWK off-line mail door for LoraBBS"}),
                 fileLine("HARBMAP.ARJ", {"[  6] Map of the harbour"}),
                 fileLine("HARBOUR.GIF", {"[  3] The harbour at night"}),
                 fileLine("README.TXT", {"Read this first: how to use this BBS"}),
                 commentLine("Off-line files can be requested from the sysop:"),
                 fileLine("FIDOBOOK.ZIP", {"[  2] The FidoNet handbook (on tape, ask the sysop)"}),
             },
             daysAgo(1));
}

void utilitiesArea() {
    const std::string dir = "C:\\FILES\\UTILS\\";
    struct Util {
        const char* name;
        const char* title;
        const char* second;
        int downloads;
        int age;
    };
    const Util utils[] = {
        {"ARCFIX.ZIP", "Repairs damaged archives", "Works on ZIP, ARJ and LZH.", 44, 400},
        {"BBSLIST.ZIP", "List of BBSes in region 28", "", 120, 20},
        {"CALLSTAT.ZIP", "Caller statistics for LoraBBS", "Daily and weekly graphs.", 9, 700},
        {"DIRSORT.ZIP", "Sorts directories by date", "", 3, 900},
        {"DOORKIT.ZIP", "Toolkit for writing BBS doors", "C and Pascal sources.", 67, 300},
        {"ECHOTOSS.ZIP", "Echomail tosser for FidoNet", "Handles PKT and ARCmail.", 210, 10},
        {"FASTLIST.ZIP", "Fast nodelist compiler", "", 15, 800},
        {"FILEMGR.ZIP", "File manager for sysops", "", 5, 1200},
        {"GAMEDOOR.ZIP", "Collection of game doors", "Trivia, poker, hangman.", 333, 25},
        {"HUDSON.ZIP", "Hudson message base tools", "", 22, 1500},
        {"INSTALL.ZIP", "Installation guide for LoraBBS", "", 8, 60},
        {"JAMUTIL.ZIP", "JAM message base utilities", "Pack, renumber, link.", 41, 450},
        {"KEYGEN.ZIP", "Registration key checker", "", 2, 1000},
        {"LOGVIEW.ZIP", "Views and trims LORA.LOG", "", 17, 200},
        {"MAILER.ZIP", "Front-end mailer setup notes", "", 30, 90},
        {"NETMGR.ZIP", "Netmail manager", "Routes netmail by node.", 12, 365},
        {"OFFLINE.ZIP", "Off-line reader for QWK packets", "", 150, 15},
        {"PACKER.ZIP", "Message base packer", "", 7, 600},
        {"QUOTES.ZIP", "Quote of the day for the logon", "", 4, 100},
        {"RATIO.ZIP", "Upload/download ratio checker", "", 11, 250},
        {"SCANNER.ZIP", "Virus scanner front end", "Scans every upload.", 88, 5},
        {"TIMEBANK.ZIP", "Time bank door", "", 19, 330},
        {"USERED.ZIP", "User editor for LoraBBS", "", 55, 40},
        {"VOTING.ZIP", "Voting booth door", "", 6, 1100},
        {"WEATHER.ZIP", "Weather report bulletin maker", "", 1, 28},
        {"XFERLOG.ZIP", "Transfer log analyser", "Top uploaders and downloaders.", 24, 75},
        {"ZMODEM.ZIP", "Zmodem protocol driver", "", 480, 1600},
    };
    std::vector<ListLine> list;
    list.push_back(commentLine("═══════════════════ BBS utilities for LoraBBS sysops ═══════════════════"));
    for (const Util& util : utils) {
        std::vector<std::string> dizLines = {util.title};
        if (*util.second) dizLines.push_back(util.second);
        std::string stem(util.name, std::strchr(util.name, '.'));
        zipFile(dir, util.name, dizLines, stem + ".DOC", 600 + std::strlen(util.title) * 37, daysAgo(util.age));
        char counter[16];
        std::snprintf(counter, sizeof counter, "[%3d] ", util.downloads);
        std::vector<std::string> lines = {counter + std::string(util.title)};
        if (*util.second) lines.push_back(std::string(" ") + util.second);
        list.push_back(fileLine(util.name, lines));
        if (std::string(util.name) == "HUDSON.ZIP") list.push_back(commentLine("Message base tools:"));
    }
    list.push_back(commentLine("Uploads of utilities are welcome in the Uploads area."));
    listFile(dir + "FILES.BBS", list, daysAgo(3));
}

void picturesArea() {
    const std::string dir = "C:\\FILES\\PICTURES\\";
    plainFile(dir, "LIGHTHSE.GIF", gifPicture(320, 200), daysAgo(4));
    plainFile(dir, "BOATS.GIF", gifPicture(160, 100), dateOf(1997, 6, 21));
    plainFile(dir, "DUNES.JPG", jfifPicture(640, 480), daysAgo(9));
    plainFile(dir, "PORTRAIT.JPG", jfifPicture(480, 640), dateOf(1998, 1, 30));
    plainFile(dir, "SUNRISE.JPG", jfifPicture(1024, 768), daysAgo(40));
    listFile(dir + "FILES.BBS",
             {
                 commentLine("Pictures: press P in the browser to put their size in front."),
                 fileLine("LIGHTHSE.GIF", {"[ 14] The lighthouse at the harbour entrance"}),
                 fileLine("BOATS.GIF", {"[  5] Fishing boats, small version"}),
                 fileLine("DUNES.JPG", {"[ 22] Dunes in the evening light", " Taken from the old watch tower."}),
                 fileLine("PORTRAIT.JPG", {"The sysop at the 1997 BBS meeting"}),
                 fileLine("SUNRISE.JPG", {"[ 9] Sunrise over the sea"}),
             },
             daysAgo(4));
}

void textArea() {
    const std::string dir = "C:\\FILES\\TEXT\\";
    plainFile(dir, "FIDONET.TXT", filler("What is FidoNet?", 6200), dateOf(1994, 9, 1));
    plainFile(dir, "MODEMS.TXT", filler("Modem initialisation strings", 3300), dateOf(1996, 2, 29));
    plainFile(dir, "RULES.TXT", filler("Rules of The Harbour Light BBS", 1200), daysAgo(7));
    plainFile(dir, "GERMAN.TXT", filler("Übersicht über die Dateibereiche", 2100), daysAgo(15));
    plainFile(dir, "EMPTY.TXT", "", dateOf(1999, 12, 31));
    listFile(dir + "FILES.BBS",
             {
                 fileLine("FIDONET.TXT", {"[105] What FidoNet is and how to join it"}),
                 fileLine("MODEMS.TXT", {"Init strings for 40 modems, from 2400 to 33600 baud"}),
                 fileLine("RULES.TXT", {"The rules of this BBS (please read)"}),
                 fileLine("GERMAN.TXT", {"Übersicht über die Dateibereiche (deutsch)", " Für Anrufer aus Düsseldorf."}),
                 fileLine("EMPTY.TXT", {"A file of zero bytes shows as off-line"}),
             },
             daysAgo(7));
}

void cdromArea() {
    const std::string dir = "C:\\CDROM\\DISC1\\";
    zipFile(dir, "PKZ204G.ZIP", {"PKZIP 2.04g archiver"}, "PKZIP.DOC", 2600, dateOf(1993, 2, 1));
    zipFile(dir, "ARJ241.ZIP", {"ARJ 2.41 archiver by R. Jung"}, "ARJ.DOC", 2900, dateOf(1995, 5, 5));
    zipFile(dir, "LHA255.ZIP", {"LHA 2.55 archiver"}, "LHA.DOC", 2100, dateOf(1994, 7, 7));
    plainFile(dir, "DISC1.TXT", filler("Contents of disc 1", 900), dateOf(1996, 1, 1));
    listFile(dir + "FILES.BBS",
             {
                 commentLine("Shareware CD-ROM, disc 1 (read-only medium)"),
                 fileLine("PKZ204G.ZIP", {"[ 77] PKZIP 2.04g archiver"}),
                 fileLine("ARJ241.ZIP", {"[ 51] ARJ 2.41 archiver"}),
                 fileLine("LHA255.ZIP", {"[ 19] LHA 2.55 archiver"}),
                 fileLine("DISC1.TXT", {"Contents of this disc"}),
             },
             dateOf(1996, 1, 1));
}

void nodelistArea() {
    const std::string dir = "C:\\FILES\\NODELIST\\";
    zipFile(dir, "NODELIST.Z45", {"FidoNet nodelist, day 045"}, "NODELIST.045", 7000, daysAgo(6));
    zipFile(dir, "NODEDIFF.Z52", {"FidoNet nodediff, day 052"}, "NODEDIFF.052", 1500, daysAgo(1));
    zipFile(dir, "R28LIST.ZIP", {"Region 28 pointlist"}, "R28LIST.TXT", 1900, daysAgo(20));
    // This area keeps its list outside the download directory.
    listFile("C:\\LISTS\\NODELIST.LST",
             {
                 fileLine("NODELIST.Z45", {"[  4] FidoNet nodelist, day 045"}),
                 fileLine("NODEDIFF.Z52", {"[  8] FidoNet nodediff, day 052"}),
                 fileLine("R28LIST.ZIP", {"[  1] Region 28 pointlist"}),
             },
             daysAgo(1));
}

void incomingArea() {
    // Files on disk and no FILES.BBS yet: the browser starts a new list.
    const std::string dir = "C:\\FILES\\INCOMING\\";
    zipFile(dir, "TETRIS.ZIP", {"Falling blocks game for DOS"}, "TETRIS.DOC", 1700, daysAgo(0));
    plainFile(dir, "NOTE.TXT", filler("Uploaded without a description", 500), daysAgo(0));
    fs::create_directories(host(dir));
}

void sysopArea() {
    const std::string dir = "C:\\FILES\\SYSOP\\";
    zipFile(dir, "BACKUP.ZIP", {"Backup of the user base"}, "USERS.BBS", 3000, daysAgo(2));
    listFile(dir + "FILES.BBS", {fileLine("BACKUP.ZIP", {"Backup of the user base (sysop only)"})}, daysAgo(2));
}

void makeSmallDemo() {
    std::vector<AreaSpec> areas = {
        area("Uploads", 1, "C:\\FILES\\UPLOADS\\", 0, 0),
        area("BBS utilities", 2, "C:\\FILES\\UTILS\\", 1, 0),
        area("Pictures (GIF and JPEG)", 3, "C:\\FILES\\PICTURES\\", 2, 0),
        area("Text files and documents", 4, "C:\\FILES\\TEXT\\", 2, 32),
        area("Shareware CD-ROM, disc 1", 10, "C:\\CDROM\\DISC1\\", 3, 0, true),
        area("FidoNet nodelists", 12, "C:\\FILES\\NODELIST\\", 1, 64, false, "C:\\LISTS\\NODELIST.LST"),
        area("Incoming (no list yet)", 20, "C:\\FILES\\INCOMING\\", 0, 48),
        area("Sysop only", 99, "C:\\FILES\\SYSOP\\", 15, 176),
    };
    // FileList writes the web pages too, into a directory made here.
    writeMorvantiCfg(
        "; FileList also writes web pages here: open LORA/WWW/index.html in a\r\n"
        "; browser after \"morvanti FileList\".\r\n"
        "HtmlDirectory C:\\LORA\\WWW\r\n");
    fs::create_directories(host("C:\\LORA\\WWW\\"));
    copyHelpFile();
    writeBbsFiles(areas);
    uploadsArea();
    utilitiesArea();
    picturesArea();
    textArea();
    cdromArea();
    nodelistArea();
    incomingArea();
    sysopArea();
}

// ---------------------------------------------------------------------------
// The large synthetic BBS: N areas of M files each, real files of small sizes,
// descriptions with continuation lines and download counters.

void writeRaw(const std::string& path, const char* bytes, size_t size, std::time_t when, off_t fullSize = -1) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot write " + path + ": " + std::strerror(errno));
    bool ok = ::write(fd, bytes, size) == static_cast<ssize_t>(size);
    // A file longer than its bytes is sparse: its size costs no room.
    if (fullSize > static_cast<off_t>(size)) ok = ok && ::ftruncate(fd, fullSize) == 0;
    timespec times[2] = {{when, 0}, {when, 0}};
    ok = ok && ::futimens(fd, times) == 0;
    if (::close(fd) != 0 || !ok) fail("cannot write " + path + ": " + std::strerror(errno));
}

// With --unique every name is found in one area only ("A" + the area and
// the entry in hexadecimal: A00C87FF.ZIP) and every size once, but for the
// first three files of each area, which share a size and differ in their
// bytes: a BBS on which Check finds only the off-line entries, after it has
// compared the contents of those three. The sizes run from 100,000 bytes
// up, sparse beyond the first 4,096.
struct SyntheticFile {
    std::string name;
    size_t size = 0;        // the file's size
    size_t written = 0;     // the bytes written at its start; the rest is a hole
    size_t offset = 0;      // where in the content they start
};

SyntheticFile syntheticFile(int area, int file, int fileCount, bool unique, size_t contentSize) {
    SyntheticFile made;
    char name[16];
    if (!unique) {
        std::snprintf(name, sizeof name, "F%07d.%s", file, file % 3 == 0 ? "ZIP" : file % 3 == 1 ? "TXT" : "GIF");
        made.name = name;
        made.size = made.written = 1 + static_cast<size_t>((area * 131 + file * 17) % 4000);
        return made;
    }
    std::snprintf(name, sizeof name, "A%04X%03X.%s", static_cast<unsigned>(area) & 0xFFFF,
                  static_cast<unsigned>(file) & 0xFFF, file % 3 == 0 ? "ZIP" : file % 3 == 1 ? "TXT" : "GIF");
    made.name = name;
    if (file >= 1 && file <= 3) {
        made.size = 10000 + static_cast<size_t>(area);
        made.offset = static_cast<size_t>(file);
    } else {
        made.size = 100000 + 7 * (static_cast<size_t>(area - 1) * static_cast<size_t>(fileCount) + static_cast<size_t>(file));
    }
    made.written = std::min(made.size, contentSize - made.offset);
    return made;
}

void makeSyntheticDemo(int areaCount, int fileCount, bool unique) {
    static const char* topics[] = {"utility", "game",   "text",    "picture", "door",  "archiver",
                                   "editor",  "viewer", "nodelist", "source", "music", "driver"};
    std::vector<AreaSpec> areas;
    std::string content(4096, 'x');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('A' + i % 26);
    for (int a = 1; a <= areaCount; ++a) {
        char dir[40];
        std::snprintf(dir, sizeof dir, "C:\\FILES\\A%04d\\", a);
        char name[64];
        std::snprintf(name, sizeof name, "Synthetic area %d (%s files)", a, topics[a % 12]);
        areas.push_back(area(name, a, dir, static_cast<unsigned>(a % 8), 0, a % 10 == 0));
        std::string hostDir = host(dir);
        std::error_code error;
        fs::create_directories(hostDir, error);
        if (error) fail("cannot create " + hostDir + ": " + error.message());
        std::string list;
        list.reserve(static_cast<size_t>(fileCount) * 120);
        for (int f = 0; f < fileCount; ++f) {
            if (f % 50 == 0) {   // every fiftieth entry is a comment line
                list += " ---- Entries " + std::to_string(f + 1) + " and on ----\r\n";
                continue;
            }
            const SyntheticFile file = syntheticFile(a, f, fileCount, unique, content.size());
            std::time_t when = now - static_cast<std::time_t>((a * 7 + f * 3) % 900) * Day;
            if (f % 97 != 5)   // a few entries stay off-line
                writeRaw(hostDir + file.name, content.data() + file.offset, file.written, when,
                         static_cast<off_t>(file.size));
            char line[200];
            std::snprintf(line, sizeof line, "%-13s[%3d] %s number %d of area %d, a description long enough to wrap\r\n",
                          file.name.c_str(), (a * 37 + f * 11) % 1000, topics[f % 12], f, a);
            list += line;
            if (f % 4 == 0) list += " > second line of the description for this file\r\n";
            if (f % 8 == 0) list += " > third line, with more words: sysop, upload, archive\r\n";
        }
        writeRaw(hostDir + "FILES.BBS", list.data(), list.size(), now - Day);
    }
    // No web pages: the benchmark's FileList rows measure the lists alone,
    // and the pages have a row of their own.
    writeMorvantiCfg("");
    copyHelpFile();
    writeBbsFiles(areas);
}

// ---------------------------------------------------------------------------

void usage() {
    std::fprintf(stderr,
                 "usage: morvanti-demo [--force] DIR\n"
                 "       morvanti-demo [--force] --areas N --files M [--unique] DIR\n"
                 "Lays out a demo LoraBBS in DIR (created when missing); with --areas and\n"
                 "--files a large synthetic one of N areas with M files each. A DIR that is\n"
                 "not empty is refused; --force lays the demo out over what it holds.\n"
                 "--unique gives every file a name and a size of its own (but for three\n"
                 "files of one size in each area), sparse from 100,000 bytes up.\n");
}

bool readCount(const char* text, int& value, int limit) {
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < 1 || number > limit) return false;
    value = static_cast<int>(number);
    return true;
}

void prepareDirectory(const std::string& dir, bool force) {
    std::error_code error;
    fs::path path(dir);
    if (fs::exists(path, error) && !fs::is_directory(path, error)) fail(dir + " exists and is not a directory");
    if (fs::is_directory(path, error) && !force) {
        fs::directory_iterator entries(path, error);
        if (error) fail("cannot read " + dir + ": " + error.message());
        if (entries != fs::directory_iterator())
            fail(dir + " exists and is not empty (--force lays the demo out over what it holds)");
    }
    fs::create_directories(path, error);
    if (error) fail("cannot create " + dir + ": " + error.message());
    demoRoot = fs::canonical(path, error).string();
    if (error) fail("cannot resolve " + dir + ": " + error.message());
    if (::access(demoRoot.c_str(), W_OK | X_OK) != 0) fail(dir + " is not writable");
    // Where demoRoot is not writable even for a privileged user (a read-only
    // file system), the first real write fails with its own message.
    std::string probe = demoRoot + "/.morvanti-demo-probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail(dir + " is not writable: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

void makeScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "morvanti-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fail(std::string("cannot make a scratch directory: ") + std::strerror(errno));
    scratchDirectory = pattern;
}

}  // namespace

int main(int argc, char** argv) {
    int areaCount = 0, fileCount = 0;
    bool force = false, unique = false;
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if ((arg == "--areas" || arg == "--files") && i + 1 < argc) {
            int& target = arg == "--areas" ? areaCount : fileCount;
            if (!readCount(argv[++i], target, arg == "--areas" ? 30000 : 2048)) {
                std::fprintf(stderr, "morvanti-demo: %s needs a number from 1 to %d\n", argv[i - 1],
                             arg == "--areas" ? 30000 : 2048);
                return 1;
            }
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--unique") {
            unique = true;
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "morvanti-demo: unknown option %s\n", argv[i]);
            usage();
            return 1;
        } else if (!dir) {
            dir = argv[i];
        } else {
            std::fprintf(stderr, "morvanti-demo: more than one directory given\n");
            usage();
            return 1;
        }
    }
    if (!dir || !*dir) {
        std::fprintf(stderr, "morvanti-demo: no directory given\n");
        usage();
        return 1;
    }
    if ((areaCount > 0) != (fileCount > 0)) {
        std::fprintf(stderr, "morvanti-demo: --areas and --files go together\n");
        return 1;
    }
    if (unique && areaCount == 0) {
        std::fprintf(stderr, "morvanti-demo: --unique goes with --areas and --files\n");
        return 1;
    }

    now = std::time(nullptr);
    prepareDirectory(dir, force);
    if (areaCount > 0) {
        makeSyntheticDemo(areaCount, fileCount, unique);
        std::printf("Synthetic BBS of %d areas with %d files each laid out in %s\n", areaCount, fileCount,
                    demoRoot.c_str());
    } else {
        makeScratchDirectory();
        makeSmallDemo();
        std::error_code error;
        fs::remove_all(scratchDirectory, error);
        std::printf("Demo BBS laid out in %s\nStart it with: cd %s && %s\n", demoRoot.c_str(),
                    shellWord(demoRoot).c_str(), shellWord(programToStart(argv[0])).c_str());
    }
    return 0;
}
