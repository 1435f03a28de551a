/*
 * Defines the single shared day number, zero until code assigns it.
 */
#include "batch/daynumber.h"

int32_t batchToday = 0;
