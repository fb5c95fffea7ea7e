// The text of a tree control's item, as the designer's palettes and pages read it.
#pragma once
#include <string>

#include "win32/commctrl.h"

namespace layoutrt {
inline std::string TreeItemText(HWND tree, HTREEITEM item) {
  char buffer[262] = {};
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = sizeof buffer - 1;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return buffer;
}
}  // namespace layoutrt
