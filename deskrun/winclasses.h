// The desktop's own control classes: "VandrelButton" (push buttons, check boxes and radio
// buttons drawn flat, with hot tracking), "VandrelEdit" and "VandrelCombo" (the system's edit and
// combo box with a flat frame that lights up under the mouse). They are global classes, so the
// dialogs of every module of the process that name them get them.
#pragma once

#include "win32/user.h"

namespace deskrun {

// Registered once a process, in this order at the start; each answers whether its class exists.
BOOL RegisterVandrelButton(HINSTANCE instance);
BOOL RegisterVandrelCombo(HINSTANCE instance);
BOOL RegisterVandrelEdit(HINSTANCE instance);
// At the end, in the order edit, combo, button: their bitmaps freed and the classes removed.
void UnregisterVandrelEdit(HINSTANCE instance);
void UnregisterVandrelCombo(HINSTANCE instance);
void UnregisterVandrelButton(HINSTANCE instance);

// A property sheet's callback: once the sheet is made, its OK, Cancel, Help and Apply Now
// buttons become "VandrelButton" windows of the same text, style, place, id and font. Answers 0.
int CALLBACK ReplaceSheetButtons(HWND sheet, UINT message, LPARAM parameter);

// The state words of the classes, for their tests.
enum : LONG_PTR {
  kButtonCheckMask = 0x03,
  kButtonPushed = 0x04,
  kButtonFocus = 0x08,
  kButtonHot = 0x10,
  kButtonCaptured = 0x20,
  kButtonSpaceDown = 0x80,
};
enum : LONG_PTR { kComboArrowPressed = 0x01, kComboHot = 0x04, kComboArrowDown = 0x08, kComboHighlighted = 0x40 };
// The message that lights a combo box or an edit up (wParam nonzero) or puts it out.
constexpr UINT kHighlightControl = 1124;
// A window with this extended style bit looks and behaves as the system's control.
constexpr DWORD kSystemLook = 0x40000000;
LONG_PTR VandrelButtonState(HWND button);
LONG_PTR VandrelComboState(HWND combo);
LONG_PTR VandrelEditState(HWND edit);

}  // namespace deskrun
