// A hook of the profile functions: called before WIN.INI is read through them with the
// section and key asked for (null: all), so that what keeps lines of it (the spooler its
// printer lines) can put them in step first. One hook; null removes it.
#pragma once
#include "win32/types.h"

namespace vrplat {
typedef void (*WinIniReadHook)(LPCSTR section, LPCSTR key);
VRPLATAPI void SetWinIniReadHook(WinIniReadHook hook);
}  // namespace vrplat
