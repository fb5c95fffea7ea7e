// The desktop's preferences sheet (command 30636).
#pragma once
#include "win32/types.h"

namespace deskrun {

// Runs the sheet of the General page and the two database pages, owned by the desktop's focus
// window; answers the sheet's result. After OK the desktop re-reads its Alt-keypad property
// and saves its settings at once.
INT_PTR OpenPreferences(HWND desktop);

}  // namespace deskrun
