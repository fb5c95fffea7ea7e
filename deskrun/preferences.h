// The desktop's preferences sheet (command 30636).
#pragma once
#include "win32/types.h"

namespace deskrun {

// Runs the sheet of the General page, the two database pages and the designer's page, owned by
// the desktop's focus window, open on the page asked for (0 the General page, 3 the designer's);
// answers the sheet's result. After OK the desktop re-reads its Alt-keypad property and saves its
// settings at once.
constexpr int kPreferencesDesignerPage = 3;
INT_PTR OpenPreferences(HWND desktop, int startPage = 0);

}  // namespace deskrun
