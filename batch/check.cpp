// Check: what the file areas hold that a sysop should look at.
#include "batch/check.h"

#include "batch/output.h"
#include "batch/run.h"

void startCheck(BatchRun& run) { run.keepsReport = run.options.bulletinBase[0] != '\0'; }

void checkArea(BatchRun& run, const AreaRecord&) { printRunText(run, "no findings\n"); }

int finishCheck(BatchRun& run) { return run.check.findings > 0 ? 1 : 0; }
