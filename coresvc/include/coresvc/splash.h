// The splash window of the desktop's start and the thermometer progress control
// ("CORESVCThermoClass32": WM_SETTEXT with a decimal number sets the percentage).
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// Creates and shows the splash window; the caller destroys it when start-up is done.
SRVAPI HWND MakeSplashWnd(void);
