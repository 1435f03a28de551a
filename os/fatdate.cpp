#include "os/fatdate.h"

#include <algorithm>
#include <climits>

namespace {

// Local time is asked for every file of every listed directory. Within one
// UTC day whose two ends lie the same distance from UTC no clock change
// happens, so every moment of it is turned into local time by adding that
// distance; the C library is asked twice per such day (and for every moment
// of a day that holds a change). Such a day spans two local dates, which
// change at local midnight; both are kept with the day. The days are kept for
// the time zone in use.
struct SteadyDay {
    long long day = LLONG_MIN;   // days since 1970-01-01 UTC
    bool steady = false;
    uint32_t midnight = 0;       // seconds into the UTC day when the local date changes
    uint32_t sinceMidnight = 0;  // seconds since local midnight when the UTC day begins
    uint16_t dateBefore = 0;     // FAT date before local midnight (0: before 1980)
    uint16_t dateAfter = 0;      // FAT date after it
};
SteadyDay steadyDays[1024];
const char* steadyDaysZone[2] = {nullptr, nullptr};   // tzname when the days were kept

constexpr uint16_t FirstFatDate = (1 << 5) | 1;   // 1980-01-01, for every earlier moment

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Whole days since 1970-01-01 of a count of seconds, rounded down.
long long daysOf(long long seconds) {
    long long days = seconds / 86400;
    return days - (seconds - days * 86400 < 0);
}

// The FAT date of a year (since 1900), month (0-11) and day of struct tm;
// 0 before 1980.
uint16_t fatDateOfTm(int year, int month, int day) { return year < 80 ? 0 : packFatDate(1900 + year, month + 1, day); }

// The FAT date of a count of days since 1970-01-01 (the civil calendar).
uint16_t fatDateOfDay(long long days) {
    long long z = days + 719468;
    long long era = floorDiv(z, 146097);
    long long dayOfEra = z - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0) - 1900;
    return fatDateOfTm(static_cast<int>(std::clamp(year, -1LL, 1000LL)), month - 1, day);
}

// Works out the steady day `day`, asking the C library.
[[gnu::noinline]] void learnDay(SteadyDay& known, long long day) {
    std::time_t first = static_cast<std::time_t>(day * 86400), last = first + 86399;
    struct tm atFirst, atLast;
    bool asked = ::localtime_r(&first, &atFirst) && ::localtime_r(&last, &atLast);
    known.day = day;
    known.steady = asked && atFirst.tm_gmtoff == atLast.tm_gmtoff;
    if (!known.steady) return;
    long long localStart = static_cast<long long>(first) + atFirst.tm_gmtoff;
    long long localDay = daysOf(localStart);
    known.sinceMidnight = static_cast<uint32_t>(localStart - localDay * 86400);
    known.midnight = 86400 - known.sinceMidnight;
    known.dateBefore = fatDateOfDay(localDay);
    known.dateAfter = fatDateOfDay(localDay + 1);
}

// The steady day that holds `time`, asked of the C library the first time.
const SteadyDay& steadyDayOf(std::time_t time) {
    if (steadyDaysZone[0] != tzname[0] || steadyDaysZone[1] != tzname[1]) {
        for (SteadyDay& day : steadyDays) day = SteadyDay();
        steadyDaysZone[0] = tzname[0];
        steadyDaysZone[1] = tzname[1];
    }
    long long day = daysOf(static_cast<long long>(time));
    SteadyDay& known = steadyDays[static_cast<unsigned long long>(day) % 1024];
    if (known.day != day) learnDay(known, day);
    return known;
}

}  // namespace

void fatDateTimeOf(std::time_t time, uint16_t& fatDate, uint16_t& fatTime) {
    const SteadyDay& steady = steadyDayOf(time);
    if (steady.steady) {
        uint32_t second = static_cast<uint32_t>(static_cast<long long>(time) - steady.day * 86400);
        uint32_t inDay;
        if (second < steady.midnight) {
            fatDate = steady.dateBefore;
            inDay = second + steady.sinceMidnight;
        } else {
            fatDate = steady.dateAfter;
            inDay = second - steady.midnight;
        }
        fatTime = packFatTime(static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                              static_cast<int>(inDay % 60));
    } else {
        struct tm local;
        bool known = ::localtime_r(&time, &local) != nullptr;
        fatDate = known ? fatDateOfTm(local.tm_year, local.tm_mon, local.tm_mday) : 0;
        fatTime = known ? packFatTime(local.tm_hour, local.tm_min, local.tm_sec) : 0;
    }
    if (fatDate == 0) {
        fatDate = FirstFatDate;
        fatTime = 0;
    }
}

uint16_t fatDateOf(std::time_t time) {
    uint16_t date, clock;
    fatDateTimeOf(time, date, clock);
    return date;
}

std::time_t timeOfFat(uint16_t fatDate, uint16_t fatTime) {
    struct tm local {};
    local.tm_year = fatYear(fatDate) - 1900;
    local.tm_mon = std::max(fatMonth(fatDate) - 1, 0);
    local.tm_mday = std::max(fatDay(fatDate), 1);
    local.tm_hour = fatHour(fatTime);
    local.tm_min = fatMinute(fatTime);
    local.tm_sec = fatSecond(fatTime);
    local.tm_isdst = -1;
    return std::mktime(&local);
}

