// What the non-client area needs of the menu bar: its height, its drawing, hit testing
// and the keyboard and mouse menu commands.
#pragma once
#include "win32/types.h"

namespace vruser {

// The height of the window's menu bar (its items wrap at `width`), 0 for a child window or
// a window without a menu.
VRPLATTESTAPI int MenuBarHeight(HWND window, int width);
// Draws the menu bar into `place` (window coordinates of the window's own DC).
void DrawMenuBarInto(HWND window, HDC dc, const RECT& place);
// Whether a point in window coordinates is on the menu bar within `place`; the item's
// position (or -1) in `item`.
bool MenuBarHitTest(HWND window, const RECT& place, POINT point, int* item);
// The default WM_SYSCOMMAND SC_KEYMENU / SC_MOUSEMENU: runs the menu loop of the bar (or
// of the system menu). Returns false for other commands.
VRPLATTESTAPI bool MenuSysCommand(HWND window, WPARAM command, LPARAM lParam);
// DestroyWindow's part for menus, while the window still exists: a top-level window's menu
// and its copy of the system menu are destroyed with it.
void DestroyWindowMenus(HWND window);
// CreateWindowExA's part for menus, before WM_NCCREATE: a window that is not a child shows
// the menu it was given or else its class's menu (loaded from the class's instance); the
// menu's bar is then the window's. Returns the window's menu (null: none).
HMENU WindowMenuAtCreation(HWND window, HMENU given);

}  // namespace vruser
