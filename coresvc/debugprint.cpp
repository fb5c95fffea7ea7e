// The debug print: output is discarded.
#include "coresvc/debugprint.h"

SRVAPI void dfprintf(const char* format, ...) {}
