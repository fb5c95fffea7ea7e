// The debug print: output is discarded.
#include "coresvc/apputil.h"

SRVAPI void dfprintf(const char* format, ...) {}
