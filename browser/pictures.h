// Picture sizes in front of descriptions, and the picture viewer.
#pragma once
#include <string>

#include "browser/browser.h"

void pictureSizeOfOne(BrowserState& state);           // P
void pictureSizesOfTagged(BrowserState& state);       // Alt-P
void viewPictureUnderCursor(BrowserState& state);     // V

// The slot's description with the picture's size ("640x480 ") in front of it
// for a JFIF or GIF file, behind a download counter that the description
// begins with; else the description unchanged. A description that has no room
// for the size stays unchanged as well, and a box tells the sysop so.
std::string readPictureSize(const BrowserState& state, int slot);
// Shows the slot's picture with the viewer configured for its kind.
void viewPicture(const BrowserState& state, int slot);
