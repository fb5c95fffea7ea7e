// The debug print. It takes a printf format and its values and discards them: the
// libraries call it at points worth printing, and nothing is printed in this system.
#pragma once
#include "coresvc/coresvcapi.h"

SRVAPI void dfprintf(const char* format, ...);
