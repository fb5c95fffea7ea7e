// Export markers of the runtime service library. Plain functions are exported with C
// names so that other libraries and GetProcAddress find them; classes are exported as
// C++ with default visibility.
#pragma once
#include "win32/types.h"

#define SRVAPI extern "C" __attribute__((visibility("default")))
#define SRVCLASS __attribute__((visibility("default")))
// C++ functions of the public headers that other libraries and tests call.
#define SRVCPPAPI __attribute__((visibility("default")))
// Internals that only the library's own tests call (declared in its private headers).
#define SRVTESTAPI __attribute__((visibility("default")))
