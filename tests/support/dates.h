// Moments in local time, for the file times that tests lay out and compare.
#pragma once
#include <ctime>
#include <string>

// The moment of a date and time of day in local time (daylight saving time
// as the zone has it on that day).
std::time_t localTime(int year, int month, int day, int hour, int minute, int second);

// Local noon of a day: a file time whose local date is that day in every zone.
inline std::time_t localNoon(int year, int month, int day) { return localTime(year, month, day, 12, 0, 0); }

// The date of a moment as the browser's rows show it: day, month and year of
// the century in local time, each in two columns ("17- 5-98").
std::string shownDate(std::time_t time);
