// Input through the real message path, as a person gives it with the mouse and the
// keyboard: the X11 presenter hands the display's input on through it, and test drivers
// work windows with it.
#pragma once
#include "win32/types.h"

namespace vrplat::ui {

// Mouse input at a screen point, as the mouse would give it: the window under the point
// (or the capture) is hit tested with WM_NCHITTEST and gets WM_SETCURSOR, an inactive
// window is activated on a click (WM_MOUSEACTIVATE), and the mouse message is posted to
// its queue (client or non-client, double clicks by CS_DBLCLKS and the double-click time
// and size). `button`: one of the values below.
enum MouseButtonId { kLeftButton = 0, kRightButton = 1, kMiddleButton = 2 };
VRPLATAPI void MouseMove(int x, int y);
VRPLATAPI void MouseButton(int x, int y, int button, bool down);
// A key going down or up: WM_KEYDOWN/WM_KEYUP to the focus window, WM_SYSKEYDOWN/UP with
// Alt (or without a focus window, to the active window). The key state follows.
VRPLATAPI void Key(UINT vk, bool down);
// Types text on the US layout: each character as its key presses (with Shift as needed
// and Caps Lock in mind); characters without a key come as WM_CHAR alone.
VRPLATAPI void Type(const char* text);

}  // namespace vrplat::ui
