#include "browser/browser.h"
int browseArea(int) { return 0; }
