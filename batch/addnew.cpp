// AddNew: new uploads into the areas' lists.
#include "batch/addnew.h"

#include "batch/output.h"
#include "batch/run.h"

void addNewFilesOfArea(BatchRun& run, const AreaRecord&) { printRunText(run, "0 added\n"); }

void finishAddNew(BatchRun&) {}
