// The combo box's state, shared with its painting.
#pragma once
#include "win32/controls.h"
#include "win32/gdi.h"

namespace vrctl {

struct ComboState {
  DWORD style = 0;
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  bool extendedUI = false;
  bool focused = false;
  bool quietEdit = false;  // the field's text is set by the combo box itself
  int selectionAtDrop = -1;
  int itemHeight = 13;
  int dropHeight = 0;
  int droppedWidth = 0;
  HFONT font = nullptr;
  RECT buttonRect{};
};

ComboState* ComboOf(HWND window);

}  // namespace vrctl
