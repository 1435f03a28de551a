#include "tools/bbsbuilder.h"
