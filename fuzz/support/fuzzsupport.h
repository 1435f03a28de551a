// What the fuzz targets share: a scratch BBS in a temporary directory, a key
// source that never runs out, and the check that stops a run when a property
// of the program does not hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "tools/bbsbuilder.h"

// Ends the run with a message; libFuzzer and the corpus driver both report
// the input that did it.
[[noreturn]] void fuzzFailure(const char* file, int line, const std::string& message);
#define FUZZ_CHECK(condition, message) \
    ((condition) ? (void)0 : fuzzFailure(__FILE__, __LINE__, std::string("failed: " #condition ": ") + (message)))

// A temporary directory made once for the process (in /dev/shm when there
// is one) and removed at its end; those that crashed runs left behind are
// removed by the next run. It is the current directory from the first call on.
const std::string& scratchDirectory();

// Once per process: drive C: is the scratch directory, the settings are the
// defaults with the BBS in C:\LORA\ (CONFIG.DAT and SYSFILE.DAT of `areas`
// written there, each download directory made), the file table is
// allocated, every key wait gets Esc, and standard output goes nowhere (the
// banner and batch lines would flood the fuzzer's own output).
void layOutScratchBbs(const std::vector<AreaSpec>& areas);
// The same without areas, with the BBS's CONFIG.DAT loaded: its download
// counters stand between "[" and "]".
void layOutScratchBbsWithCounters();

// A fresh console whose every cell holds a letter (a to z over and over), so
// that what a screen draws, and where, shows against it; its 25 rows as
// they stand.
std::vector<std::string> screenOfLetters();

// The host path of a file in the scratch directory.
std::string scratchPath(const std::string& name);

// Answers every key wait with Esc: help screens go on, questions are
// answered no, selectors and browsers are left.
class EndlessKeys : public ConsoleBackend {
public:
    void present(const Console&) override {}
    int readKey() override { return 27; }
    void bell() override {}
};

std::string bytesOf(const uint8_t* data, size_t size);
