#include "batch/batch.h"
int runBatchMode(const char*) { return 0; }
int32_t dayNumber(int, int, int) { return 0; }
