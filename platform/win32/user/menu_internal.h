// The menu manager's own view of its menus: shared by the menu, menu loop, accelerator
// and MDI files of the window manager.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "win32/menus.h"

namespace vrmenu {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_* (MFT_BITMAP and MFT_OWNERDRAW as the kind of item)
  UINT state = 0;          // MFS_*
  UINT id = 0;
  HMENU submenu = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  ULONG_PTR data = 0;
  bool hasText = false;
  std::string text;
  HBITMAP bitmap = nullptr;  // MIIM_BITMAP, or the bitmap of an MFT_BITMAP item
  RECT rect{};               // where the last layout put the item, in the menu's coordinates
};

struct Menu {
  HMENU handle = nullptr;
  bool popup = false;
  std::vector<MenuItem> items;
  DWORD style = 0;
  UINT maxHeight = 0;
  HBRUSH background = nullptr;
  DWORD helpId = 0;
  ULONG_PTR menuData = 0;
  HWND window = nullptr;  // the window whose bar or loop shows the menu
  bool systemMenu = false;
  int width = 0;  // of the last layout
  int height = 0;
};

// The lock of the menu table; never held while messages are sent.
std::recursive_mutex& MenuLock();
// The menu of a handle, or null with ERROR_INVALID_MENU_HANDLE. Call with the lock held.
Menu* FindMenu(HMENU handle);
// An item by command (searching submenus depth first) or by position; null when absent.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, Menu** owner = nullptr, int* position = nullptr);

// The font menus are drawn with (owned by the menu manager).
HFONT MenuFont();
// Lays out a popup menu's items (owner-drawn ones measured through `owner`), giving the
// popup's size. Lays out a menu bar for a width, giving its height.
SIZE LayoutPopup(HMENU menu, HWND owner);
int LayoutBar(HMENU menu, HWND owner, int width);
// Draws a popup menu's items at (0, 0) of `dc` (the popup's client area) and a menu bar
// into `place`; highlighted items are those with MFS_HILITE.
void PaintPopup(HMENU menu, HWND owner, HDC dc);
void PaintBar(HMENU menu, HWND owner, HDC dc, const RECT& place);

// Runs a menu loop on the bar of `window` (from SC_KEYMENU or a click on the bar), the first
// popup at `startPosition` (-1: only the bar is selected) or a mnemonic `key`.
void TrackMenuBar(HWND window, int startPosition, char key);

// Draws the window's menu bar again (a change of its items or highlight), without a new
// layout of the frame.
void RedrawMenuBar(HWND window);

// The system's standard window menu, built afresh.
HMENU BuildSystemMenu(HWND window);

// The frame's MDI client, for a window menu of children (MDI); null when none.
void MdiRefreshWindowMenu(HWND client);

}  // namespace vrmenu
