// Lays out the BBS's own files (CONFIG.DAT, SYSFILE.DAT) for the demo BBS and tests.
#pragma once
