// The System procedures that the interpreter gives the class library's routine registry, and
// the process-wide state they keep.
#pragma once
#include <windows.h>

#include <cstdint>

#include "kelexec/kelexec.h"

namespace kelexec {

// Adds the procedures to the registry (the interpreter's library entry does it).
KXAPI void kelAddSystemProcedures();
// The text that Message showed last, and how it is shown.
KXAPI void kelSetStatusText(const char* text);
KXAPI const char* kelLastStatusText();
// The tick count when the run time's library was loaded.
KXAPI DWORD kelStartUpTime();
// The switches that EnableExtendedCharacters and SQLupdates set.
KXAPI bool kelExtendedCharacters();
KXAPI std::int32_t kelSqlUpdates();

}  // namespace kelexec
