// The display contexts that belong to a window (CS_OWNDC) or to a class (CS_CLASSDC): the
// window manager frees them with their window or class.
#pragma once
#include "win32/types.h"

namespace vruser {

struct WindowClass;

// A window that is being freed: its own context goes with it.
void ForgetOwnDC(HWND window);
// A class that is being unregistered: its class context goes with it.
void ForgetClassDC(const WindowClass* cls);

}  // namespace vruser
