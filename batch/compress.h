// Packing the file lists with a configured archiver.
#pragma once
#include <string>
#include <string_view>

struct BatchRun;

// The list path without its extension of at most three characters.
std::string archiveName(std::string_view listPath);

// The command that packs one list with archiver entry `index`.
std::string compressCommand(int index, std::string_view listPath);

// Packs the all-files list with the run's archiver (none: nothing is done),
// then packs the new-files list or deletes it when no file was new.
void compressFileLists(const BatchRun& run);
