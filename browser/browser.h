// The area browser: one area's list, page by page, and its commands.
#pragma once

int browseArea(int areaPosition);
