// The Windows substitute's test hooks: what tests and test drivers set up and look at that
// the system's own code never calls. The umbrella header leaves them out; tests include
// this header. Each hook is defined by the area it belongs to.
#pragma once
#include "win32/gdi.h"
#include "win32/headless.h"
#include "win32/locale.h"
#include "win32/time.h"
#include "win32/types.h"

// ---- kernel: the clock and the locale -----------------------------------------------------
namespace vrplat {

// Sets the clock to a UTC time; it stands still until advanced or set again. The tick
// count stands still too, at its value when the clock was set.
VRPLATAPI void SetClock(const SYSTEMTIME& utc);
// Moves a set clock (and the tick count) forward; on the running clock it adds an offset.
VRPLATAPI void AdvanceClock(DWORD ms);
// Sets the tick count of a set clock (for tests of the 2^32 wrap).
VRPLATAPI void SetTickCount64(ULONGLONG ms);
// Back to the host's running clock and time zone.
VRPLATAPI void UseRealClock();
// Fixes the time zone: UTC = local + minutes, no daylight saving time.
VRPLATAPI void SetTimeZoneBias(LONG minutes);
VRPLATAPI void UseHostTimeZone();

// Overrides a user value of the locale, as a user's setting in the control panel would
// (null restores the default). LOCALE_NOUSEROVERRIDE still returns the default.
VRPLATAPI void SetLocaleValue(LCTYPE type, const char* text);
VRPLATAPI void ResetLocaleValues();

}  // namespace vrplat

// ---- drawing layer: pictures ----------------------------------------------------------------
namespace vrplat {

// Saves what the context shows (its selected bitmap, its surface part, or the screen) as
// a PNG file; false when the context is unknown or the file cannot be written.
VRPLATAPI bool SaveSurfacePng(HDC dc, const char* path);
// Saves a bitmap as a PNG file (monochrome and paletted ones through their colours).
VRPLATAPI bool SaveBitmapPng(HBITMAP bitmap, const char* path);

// Switches the drawing layer's row paths (whole rows at a time where the clip allows) on
// (the default) or off (everything pixel by pixel), to compare or time the two; answers
// whether they were on.
VRPLATAPI bool SetRowPaths(bool on);

// Off (the default): a printer page whose pixels a drawing needs is painted for it and, once
// the call has drawn, kept again as its drawings with what the call changed as a picture. On:
// the page stays its picture from then on, drawn pixel by pixel (what the kept drawings are
// compared with). Answers whether it was on.
VRPLATAPI bool SetPrinterPagesStayPictures(bool on);

// Adds a face to the face enumeration (drawn with the Arial stand-in): its font type
// (RASTER_FONTTYPE lists the given point sizes, one enumeration record each), the character
// sets it offers (none: the stand-in's). RemoveTestFaces takes every added face away.
VRPLATAPI void AddTestFace(const char* name, DWORD fontType, const int* points, int pointCount, const BYTE* charSets,
                           int charSetCount);
VRPLATAPI void RemoveTestFaces();

}  // namespace vrplat

// ---- window manager: pictures of windows, dialog and menu loops -----------------------------
namespace vrplat::ui {

// Paints what is pending in the window and its children, then saves the window (its
// non-client area and its children too) as a PNG file. The screen (the desktop window)
// is saved with the top-level windows on it. False for an unknown window or an unwritable
// file.
VRPLATAPI bool CaptureWindowPng(HWND window, const char* path);

// The colour of one pixel of a window after its pending painting, in client coordinates
// (window coordinates when `windowCoordinates`); CLR_INVALID (0xFFFFFFFF) outside its
// surface or for an unknown window.
VRPLATAPI COLORREF ReadPixel(HWND window, int x, int y, bool windowCoordinates = false);

// What a modal dialog is: its window, the template it came from (a resource id, or 0 for
// a template in memory or a name) and its title.
struct ModalDialogInfo {
  HWND dialog;
  HMODULE module;
  UINT templateId;
  const char* title;
};

// Called once by each modal dialog loop when the dialog has shown and the loop is first
// idle (its queue empty), and again each time the loop goes idle while the hook's last
// call returned true. Test drivers install it to answer dialogs; null removes it.
typedef bool (*ModalDialogHook)(const ModalDialogInfo& info, void* context);
VRPLATAPI void SetModalDialogHook(ModalDialogHook hook, void* context);
// Ends an open modal dialog as closing it would: Cancel where that ends it, else its default
// button, else OK; one that has set a timer of its own is left to it. With `say` its caption
// and the texts of its labels go to the error output ("vandrel: <caption>: <text>"), as for a
// dialog that nobody is there to answer.
VRPLATAPI void EndAsClosed(HWND dialog, bool say);

// What an open popup menu is: its menu, the window that owns the loop and the popup
// window showing it (null while only an item of the menu bar is selected; `menu` is then
// the bar).
struct PopupMenuInfo {
  HMENU menu;
  HWND owner;
  HWND popup;
};

// Called by a menu loop when it goes idle, with its innermost open menu.
// The hook answers by choosing an item (ChooseMenuItem), cancelling (EndMenu) or giving
// input; returning true asks to be called at the next idle, false waits for real input
// first. Without a hook the headless display cancels an idle menu, as nobody is there to
// choose. Test drivers install it; null removes it.
typedef bool (*PopupMenuHook)(const PopupMenuInfo& info, void* context);
VRPLATAPI void SetPopupMenuHook(PopupMenuHook hook, void* context);

// Chooses the item of the open menu loop with this command (searched in the open menus
// and their submenus) as a click would: false when no enabled item has it.
VRPLATAPI bool ChooseMenuItem(UINT command);

// Calls the procedure while the calling thread holds the lock of the global atom table (the
// table of property names), as a window-layer call does while it looks a name up.
VRPLATAPI void RunWithAtomTableLocked(void (*procedure)(void* argument), void* argument);

}  // namespace vrplat::ui
