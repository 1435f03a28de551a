// Day numbers of the batch lists: a run takes today's (BatchRun::today), the
// list writer compares each file's with it.
#pragma once
#include <cstdint>

// Day count of a date (y = year - 1900) as the lists compare them. The rule
// adds y / 100 instead of subtracting it and counts no leap day of the current
// year: only differences between two day numbers matter.
inline int32_t dayNumber(int y, int month, int day) {
    static constexpr int daysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int before = (month >= 1 && month <= 12) ? daysBefore[month] : 0;
    return day + before + 365 * y - 365 + y / 4 + y / 100;
}
