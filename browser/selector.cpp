#include "browser/selector.h"
int selectArea(int, int) { return 0; }
