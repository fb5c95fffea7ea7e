// The export document type of the process: one word, set by publishing and read by the report
// engine.
#include "kelrun/FORM/exportdoc.h"

namespace {
int gExportDocType = 0;
}

int SetExportDocType(int type) { return gExportDocType = type; }
int GetExportDocType(void) { return gExportDocType; }
