/*
 * Converts between calendar dates and time_t in the time zone of the process.
 */
#include "tests/support/dates.h"

#include <cstdio>

std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    // With -1 mktime itself works out whether daylight saving time applies on that day.
    when.tm_isdst = -1;
    return std::mktime(&when);
}

std::string shownDate(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr) return "";
    char text[40];
    std::snprintf(text, sizeof text, "%2d-%2d-%2d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
    return text;
}
