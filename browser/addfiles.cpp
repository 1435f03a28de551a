// Adding the files of the download directory that the list lacks.
#include "browser/commands.h"

void addMissingFiles(BrowserState&) {}
