/*
 * Holds the shared settings object; reading reports success, changing nothing.
 */
#include "app/settings.h"
ProgramSettings settings;
int readConfiguration() { return 1; }
void setDefaultSettings() {}
int applyConfigurationLine(const char*) { return 0; }
