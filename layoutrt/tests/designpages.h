// What the design tests do to a property page.
#pragma once

#include <windows.h>
#include "win32/commctrl.h"

namespace designpages {
// An arrow of an up-down pressed, as its notification reaches the page.
inline void pressArrow(HWND page, int id, int delta) {
  NMUPDOWN note{};
  note.hdr.hwndFrom = GetDlgItem(page, id);
  note.hdr.idFrom = UINT_PTR(id);
  note.hdr.code = UDN_DELTAPOS;
  note.iDelta = delta;
  SendMessageA(page, WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&note));
}

}  // namespace designpages
