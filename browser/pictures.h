// Picture sizes in front of descriptions, and the picture viewer.
#pragma once
#include <string>

#include "browser/browser.h"

// The slot's description with the picture's size ("640x480 ") in front of it
// for a JFIF or GIF file, else the description unchanged.
std::string readPictureSize(const BrowserState& state, int slot);
// Shows the slot's picture with the viewer configured for its kind.
void viewPicture(const BrowserState& state, int slot);
