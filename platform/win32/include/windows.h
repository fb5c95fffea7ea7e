// The Windows substitute's umbrella header: every area the system's code calls. The test
// hooks are not here; tests include win32/testhooks.h.
#pragma once
#include "win32/types.h"
#include "win32/errors.h"
#include "win32/module.h"
#if __has_include("win32/file.h")
#include "win32/file.h"
#endif
#if __has_include("win32/memory.h")
#include "win32/memory.h"
#endif
#if __has_include("win32/sysinfo.h")
#include "win32/sysinfo.h"
#endif
#if __has_include("win32/string.h")
#include "win32/string.h"
#endif
#if __has_include("win32/locale.h")
#include "win32/locale.h"
#endif
#if __has_include("win32/time.h")
#include "win32/time.h"
#endif
#if __has_include("win32/profile.h")
#include "win32/profile.h"
#endif
#if __has_include("win32/registry.h")
#include "win32/registry.h"
#endif
#if __has_include("win32/resource.h")
#include "win32/resource.h"
#endif
#if __has_include("win32/user.h")
#include "win32/user.h"
#endif
#if __has_include("win32/menus.h")
#include "win32/menus.h"
#endif
#if __has_include("win32/dialogs.h")
#include "win32/dialogs.h"
#endif
#if __has_include("win32/controls.h")
#include "win32/controls.h"
#endif
#if __has_include("win32/commctrl.h")
#include "win32/commctrl.h"
#endif
#if __has_include("win32/gdi.h")
#include "win32/gdi.h"
#endif
#if __has_include("win32/ole.h")
#include "win32/ole.h"
#endif
