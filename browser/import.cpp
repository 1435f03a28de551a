// Descriptions from the FILE_ID.DIZ inside archives.
#include "browser/commands.h"

void importOneDescription(BrowserState&) {}
void importTaggedDescriptions(BrowserState&) {}
