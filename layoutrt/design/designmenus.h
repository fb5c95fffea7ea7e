// The design window's toolbar entries of its Properties menu (designmenus.cpp).
#pragma once
#include <cstdint>

#include "internal.h"

namespace layoutrt::lrdesignmenus {
// 7902 and 7901: the desktop's "Design Object" or "Design Align" toolbar shown when hidden,
// hidden when shown: 1.
int toggleDesktopToolbar(UIManager* d, std::uint32_t command);
// The desk bar's request for the design's part of the toolbar sheet (kind 1, for the contexts 0,
// 7100 and 7101): the object toolbars' page in the request's page field, 1; else 0.
LRESULT toolbarContext(UIManager* d, WPARAM context, LPARAM record);
// The menu flags of 7902 and 7901: checked while their toolbar shows.
void markToolbarEntries(UIManager* d);
}  // namespace layoutrt::lrdesignmenus
