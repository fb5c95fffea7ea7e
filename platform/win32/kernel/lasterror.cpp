// The thread's last-error slot.
#include "win32/errors.h"

namespace {
// Holds a separate error code per thread, zero until first set.
thread_local DWORD lastError = 0;
}

WINBASEAPI DWORD WINAPI GetLastError(void) { return lastError; }
WINBASEAPI void WINAPI SetLastError(DWORD code) { lastError = code; }
