#include "os/clock.h"
LocalDateTime currentDateTime() { return {}; }
void fixDateTime(const LocalDateTime&) {}
void clearFixedDateTime() {}
