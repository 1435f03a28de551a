// FAT dates and times, as DOS keeps a file's date: the calendar of local
// time in the packed 16-bit forms, and their parts.
#pragma once
#include <cstdint>
#include <ctime>

// FAT date and time of a moment in local time; before 1980 reads as 1980-01-01.
void fatDateTimeOf(std::time_t time, uint16_t& fatDate, uint16_t& fatTime);
uint16_t fatDateOf(std::time_t time);
std::time_t timeOfFat(uint16_t fatDate, uint16_t fatTime);

// The parts of a FAT date as stored, unchecked: day 0-31 (bits 0-4), month
// 0-15 (bits 5-8), year 1980-2107 (1980 + bits 9-15).
inline int fatDay(uint16_t fatDate) { return fatDate & 0x1F; }
inline int fatMonth(uint16_t fatDate) { return (fatDate >> 5) & 0x0F; }
inline int fatYear(uint16_t fatDate) { return 1980 + (fatDate >> 9); }
// The parts of a FAT time: hours (bits 11-15), minutes (5-10), seconds
// (twice bits 0-4).
inline int fatHour(uint16_t fatTime) { return fatTime >> 11; }
inline int fatMinute(uint16_t fatTime) { return (fatTime >> 5) & 0x3F; }
inline int fatSecond(uint16_t fatTime) { return (fatTime & 0x1F) * 2; }
// A FAT date and time made of their parts: a year of 1980 to 2107 (others
// are held at those ends), a month of 1 to 12, seconds in two-second units.
inline uint16_t packFatDate(int year, int month, int day) {
    int years = year < 1980 ? 0 : year > 2107 ? 127 : year - 1980;
    return static_cast<uint16_t>(years << 9 | (month & 0x0F) << 5 | (day & 0x1F));
}
inline uint16_t packFatTime(int hour, int minute, int second) {
    return static_cast<uint16_t>((hour & 0x1F) << 11 | (minute & 0x3F) << 5 | (second / 2 & 0x1F));
}
