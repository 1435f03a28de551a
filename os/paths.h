// DOS path texts (drive letters, backslashes, any letter case) turned into host
// paths at the moment a file-system call is made.
#pragma once
#include <string>
#include <string_view>

// Maps drive letter X: to a host directory (from the "Drive X: /dir" lines).
void mapDrive(char driveLetter, std::string_view hostDirectory);
void clearDriveMap();

// The host path for a DOS path. Every existing component is matched without
// regard to case; a component that does not exist keeps its spelling, and so
// does everything after it until a ".." takes it back. ".." never climbs above
// a drive's directory or the root; in a path without a drive, a leading ".."
// climbs from the current directory.
std::string hostPath(std::string_view dosPath);
// The host path of a DOS path as it is spelt: its drive mapped, its
// separators made '/', and nothing looked up on disk. It is what hostPath
// gives whenever every component exists in that spelling, so that a file
// opened by it is the file hostPath names, found with one lookup instead of
// one per component. "" for a path with a "." or ".." component, which
// hostPath reads apart from the disk, and for an empty path.
std::string spelledHostPath(std::string_view dosPath);

// While one lasts, a name that is not on disk in the spelling asked for is
// looked up in one listing of its directory, made at the first such lookup
// there, instead of a scan of the directory for each name: a command that
// walks over many files holds one. The listing answers for the names it
// holds; the program's own changes keep it true (noteNameMade,
// noteNameRemoved, with the host path hostPath gave), and a name it does not
// hold (made meanwhile by another program) is found in the exact spelling.
class NamesWalk {
public:
    NamesWalk();
    ~NamesWalk();
    NamesWalk(const NamesWalk&) = delete;
    NamesWalk& operator=(const NamesWalk&) = delete;
};
void noteNameMade(std::string_view hostPath);
void noteNameRemoved(std::string_view hostPath);

// The width of a DOS name: eight characters, a dot and three. Rows of lists
// pad names to it, and boxes leave a field of it for a name.
constexpr int DosNameWidth = 12;

// Letters a to z as A to Z (lowerAscii: the other way round), whatever the
// locale; every other byte as it is. The one way letter case is folded.
constexpr char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
constexpr char lowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Names on disk match without regard to the case of ASCII letters only,
// whatever the locale.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
// The name with a to z as A to Z, the form in which names are compared.
std::string upperCasedName(std::string_view name);

// The directory part of a DOS path, up to and including its last separator
// ("" when it holds none), and the name behind it.
std::string_view directoryPart(std::string_view dosPath);
std::string_view namePart(std::string_view dosPath);
