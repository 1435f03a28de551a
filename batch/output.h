// What batch mode puts out besides its lists' contents: console text that
// comes from the BBS's files, and the reporting of output files that could
// not be written.
#pragma once
#include <string>
#include <string_view>

#include "areas/filetable.h"

struct BatchRun;

// Writes bytes of the BBS's data (an area name, a path of the configuration)
// to standard output, every byte as its code page 437 glyph: a control byte
// in the data never reaches the terminal as a control code.
void printDataText(std::string_view bytes);
// The same, left in standard output's buffer: it goes out with the next text
// that is printed.
void putDataText(std::string_view bytes);

// The console text of a run: the program's own text, and bytes of the BBS's
// data shown as printDataText shows them (left in the buffer unless
// `flush`). When the run keeps a report (run.keepsReport: Check with an
// OutFile), the same text is also added to run.report.
void printRunText(BatchRun& run, std::string_view text);
void printRunData(BatchRun& run, std::string_view bytes, bool flush = true);

// Why an area's list could not be read whole ("it cannot be opened (No such
// file or directory)"), or "" when it was.
std::string listDamageText(ListDamage damage, int openError);
// A list that was not read whole (fileTable.damage) is worked on as far as it
// was read; the sysop is told so on a line of its own.
void printListDamageNote(BatchRun& run);

// Says on the console that the output file could not be written, with the
// cause (an errno value; 0 for a name that is no regular file) and whether
// its unfinished contents were removed, and marks the run as failed
// (BatchRun::outputFailed: the run then ends with exit code 1).
void reportOutputFailure(BatchRun& run, std::string_view dosPath, int error, bool removed);
// The same with the cause in words: an output that was not even tried.
void reportOutputFailure(BatchRun& run, std::string_view dosPath, std::string_view cause);

// Creates or empties the file at dosPath and writes `bytes` into it as they
// are. On failure the failure is reported, whatever was written is removed,
// and false is returned.
bool writeOutputFile(BatchRun& run, std::string_view dosPath, std::string_view bytes);
