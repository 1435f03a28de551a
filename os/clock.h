// The local date and time, behind a seam that tests set.
#pragma once

struct LocalDateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

LocalDateTime currentDateTime();

// Tests fix "now"; clearFixedDateTime returns to the real clock.
void fixDateTime(const LocalDateTime& now);
void clearFixedDateTime();
