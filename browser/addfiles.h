// Adding the files of the download directory that the list lacks.
#pragma once

#include "browser/browser.h"

void addMissingFiles(BrowserState& state);            // O
