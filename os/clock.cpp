/*
 * Gives the local time of the system clock, or the fixed moment while one is set.
 */
#include "os/clock.h"

#include <ctime>
#include <optional>

namespace {
std::optional<LocalDateTime> fixedNow;
}

LocalDateTime currentDateTime() {
    if (fixedNow) return *fixedNow;
    std::time_t now = std::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void fixDateTime(const LocalDateTime& now) { fixedNow = now; }
void clearFixedDateTime() { fixedNow.reset(); }
