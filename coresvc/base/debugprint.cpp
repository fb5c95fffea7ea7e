// The debug print: output is discarded.
#include "debugprint.h"

SRVAPI void dfprintf(const char* format, ...) {}
