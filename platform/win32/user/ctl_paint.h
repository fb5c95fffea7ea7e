// Painting of the standard controls in the look of Windows 2000: 3-D edges, the system
// colours and the control's font.
#pragma once
#include <string>
#include "win32/controls.h"
#include "win32/gdi.h"

namespace vrctl {

// WM_PAINT's context of a control, and its release.
HDC BeginControlPaint(HWND window, PAINTSTRUCT* paint);
void EndControlPaint(HWND window, const PAINTSTRUCT* paint);

// WM_PAINT (between BeginPaint and EndPaint, or into the context wParam gives) and
// WM_PRINTCLIENT (into wParam's context) of a control that paints all of itself with `paint(dc)`.
template <typename PaintFn>
LRESULT PaintControlMessage(HWND window, UINT message, WPARAM wParam, PaintFn paint) {
  if (message == WM_PRINTCLIENT || wParam != 0) {
    paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginControlPaint(window, &ps);
  if (dc != nullptr) paint(dc);
  EndControlPaint(window, &ps);
  return 0;
}

// `image` and `imageType` (IMAGE_ICON, IMAGE_BITMAP) are BM_SETIMAGE's picture; `action` is
// what an owner-drawn button's WM_DRAWITEM says changed (ODA_DRAWENTIRE, ODA_FOCUS, ODA_SELECT).
void PaintButton(HWND window, HDC dc, UINT check, bool pushed, bool focused, HFONT font, HANDLE image, UINT imageType,
                 UINT action = ODA_DRAWENTIRE);
void PaintStatic(HWND window, HDC dc, HFONT font, HANDLE image);
void PaintEdit(HWND window, HDC dc);
void PaintListBox(HWND window, HDC dc);
void PaintComboBox(HWND window, HDC dc);
void PaintScrollBar(HWND window, HDC dc);
// A window's own bar (SB_HORZ, SB_VERT) at `place`, in window coordinates of `dc`.
void PaintWindowScrollBar(HWND window, HDC dc, int bar, const RECT& place);

}  // namespace vrctl
