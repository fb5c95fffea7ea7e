// Export markers of the runtime service library. Plain functions are exported with C
// names so that other libraries and GetProcAddress find them; classes are exported as
// C++ with default visibility.
#pragma once
#include "win32/types.h"

#define SRVAPI extern "C" __attribute__((visibility("default")))
#define SRVCLASS __attribute__((visibility("default")))
