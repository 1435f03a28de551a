// Batch mode: the nightly file lists and the download bulletin.
#pragma once
#include <cstdint>

int runBatchMode(const char* commandLine);

// Day count of a date (y = year - 1900) as the lists compare them.
int32_t dayNumber(int y, int month, int day);
