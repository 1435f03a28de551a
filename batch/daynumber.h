// Day numbers of the batch lists: the walk sets today's, the workers compare.
#pragma once
#include <cstdint>

// Day count of a date (y = year - 1900) as the lists compare them.
int32_t dayNumber(int y, int month, int day);

// Today's day number, set by the batch run before any worker is called.
extern int32_t batchToday;
