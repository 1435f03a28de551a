// The files of a download directory that the area's list lacks, and the
// description each gets when it is added: the rules that the browser's O
// and the nightly AddNew share.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct AreaRecord;
struct FoundFile;
class DirectoryListing;

// Whether FILES.BBS can hold a file's name as one: a blank would end the
// name there and a control byte could end the line; and a name that holds
// a path would lead out of the download directory. Such files are left out
// of the list.
enum class NameFit { Fits, NotInTheList, OutOfTheArea };
NameFit fitOfName(std::string_view name);

// The upper-cased names of a list's file entries, sorted, for the files of
// the directory to be looked up in.
using ListedNames = std::vector<std::string>;
// Those of the file table.
ListedNames listedNamesOfTable();
// Sorts names added one by one, once they are all in.
void sortListedNames(ListedNames& names);

// A file of the directory that the list lacks, and whether its name can
// stand in the list.
struct UnlistedFile {
    const FoundFile* file;
    NameFit fit;
};
// The files of the listing that the list names in no spelling, in name
// order; never the list files nor the program's temporary files, and one
// file of names that differ only in case.
std::vector<UnlistedFile> unlistedFiles(const AreaRecord& area, const DirectoryListing& listing,
                                        const ListedNames& listed);

// The description of a file that is added to a list: the text of the
// FILE_ID.DIZ inside it when it is an archive that holds one, else the
// no-description text, with the size of a picture in front of it.
struct NewFileDescription {
    std::string text;
    std::string archiveFailure;   // why the archiver failed; "" when it did not
    bool dizCut = false;          // only the lines of FILE_ID.DIZ that fit were taken
};
// Told just before the archiver runs (the browser shows a box meanwhile).
using ArchiverStarting = void (*)(std::string_view name);
NewFileDescription describeNewFile(const std::string& dosPath, std::string_view name,
                                   ArchiverStarting starting = nullptr);
