// Picture sizes in front of descriptions, and the picture viewer.
#include "browser/commands.h"

void pictureSizeOfOne(BrowserState&) {}
void pictureSizesOfTagged(BrowserState&) {}
void viewPictureUnderCursor(BrowserState&) {}
