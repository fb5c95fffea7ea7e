// Shared helpers of the common controls: per-window state, notifications and fonts.
#pragma once
#include <windows.h>
#include "win32/gditext.h"

namespace vrcomctl {

// Each control keeps a C++ state object behind window word 0.
template <typename T>
T* StateOf(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongA(window, 0));
}
template <typename T>
void SetState(HWND window, T* state) {
  SetWindowLongA(window, 0, reinterpret_cast<LONG>(state));
}

// WM_PAINT: paints into the context that wParam gives, else between BeginPaint and EndPaint.
template <typename PaintFn>
LRESULT PaintMessage(HWND window, WPARAM wParam, PaintFn paint) {
  PAINTSTRUCT ps;
  HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(window, &ps);
  paint(dc);
  if (!wParam) EndPaint(window, &ps);
  return 0;
}

// WM_SETFONT (redrawing when lParam asks) and WM_GETFONT of a control that keeps its font.
inline LRESULT FontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font) {
  if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
  font = reinterpret_cast<HFONT>(wParam);
  if (lParam) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

// Sends WM_NOTIFY with the header filled in from `from` to its parent; the parent's answer.
LRESULT SendNotify(HWND from, UINT code, NMHDR* header);
LRESULT SendNotify(HWND from, UINT code);  // a bare NMHDR

// The font a control draws with: the one given by WM_SETFONT, else the GUI font.
HFONT ControlFont(HFONT set);
// Height of one text line of the font.
int FontHeight(HFONT font);
int TextWidth(HFONT font, const char* text);

// Registers a control class (global, 4 bytes of window words for the state).
void RegisterControlClass(const char* name, WNDPROC proc, UINT style, int backgroundColor);

void EnsureRegistered();

LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StatusProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace vrcomctl
