// The exit screen: help page 91 with the sysop's name, address and the BBS name.
#pragma once

void showExitScreen();
