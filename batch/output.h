// What batch mode puts out besides its lists' contents: console text that
// comes from the BBS's files, and the reporting of output files that could
// not be written.
#pragma once
#include <string_view>

// Writes bytes of the BBS's data (an area name, a path of the configuration)
// to standard output, every byte as its code page 437 glyph: a control byte
// in the data never reaches the terminal as a control code.
void printDataText(std::string_view bytes);

// Says on the console that the output file could not be written, with the
// cause (an errno value; 0 for a name that is no regular file) and whether
// its unfinished contents were removed, and marks the run as failed.
void reportOutputFailure(std::string_view dosPath, int error, bool removed);

// Whether an output of this run could not be written; the run then ends with
// exit code 1.
bool outputFailed();
void clearOutputFailure();

// Creates or empties the file at dosPath and writes `bytes` into it as they
// are. On failure the failure is reported, whatever was written is removed,
// and false is returned.
bool writeOutputFile(std::string_view dosPath, std::string_view bytes);
