// The static control: text, icons, bitmaps, rectangles, frames and etched lines. It
// takes no focus; with SS_NOTIFY it reports clicks.
#include "ctl_common.h"
#include "ctl_paint.h"

namespace vrctl {
namespace {

// Implements the static control's window procedure around a small per-window state of font and
// image handle. Setters store a handle and invalidate the window, and WM_PAINT or WM_PRINTCLIENT
// later passes both handles to PaintStatic. The style, read anew for each message, decides which
// images are accepted and whether the parent hears of clicks and enabling.
struct StaticState {
  HFONT font = nullptr;
  HANDLE image = nullptr;  // the icon of SS_ICON, the bitmap of SS_BITMAP
};

// The type bits hold one number, not separate flags, so callers compare the whole value.
DWORD Kind(HWND window) { return StyleOf(window) & SS_TYPEMASK; }

}  // namespace

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT kept = 0;
  if (KeepState<StaticState>(window, message, wParam, lParam, kept)) return kept;
  StaticState* state = StateOf<StaticState>(window);
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  DWORD kind = Kind(window);
  switch (message) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY a static is transparent to the mouse.
      if (!(StyleOf(window) & SS_NOTIFY)) return -1;  // HTTRANSPARENT
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
      // A message sent straight to the window skips hit testing, so the style is checked here as
      // well.
      if (StyleOf(window) & SS_NOTIFY) Notify(window, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(window) & SS_NOTIFY) Notify(window, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (StyleOf(window) & SS_NOTIFY) Notify(window, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
      bool isIcon = message == STM_SETICON;
      // STM_SETICON carries the handle in wParam; STM_SETIMAGE has the image type there and the
      // handle in lParam.
      HANDLE image = reinterpret_cast<HANDLE>(isIcon ? wParam : lParam);
      if (!isIcon) {
        // The image type must match the style.
        if ((wParam == IMAGE_BITMAP && kind != SS_BITMAP) ||
            ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && kind != SS_ICON) ||
            (wParam == IMAGE_ENHMETAFILE && kind != SS_ENHMETAFILE))
          return 0;
      } else if (kind != SS_ICON) {
        return 0;
      }
      // The previous handle goes back to the sender; neither it nor the new one is deleted here.
      HANDLE old = state->image;
      state->image = image;
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return kind == SS_ICON ? reinterpret_cast<LRESULT>(state->image) : 0;
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(state->image);
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
      // The default procedure stores the text first, so the repaint that follows shows the new
      // one.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_ERASEBKGND: return 1;  // painted with the text
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintControlMessage(window, message, wParam,
                                 [&](HDC dc) { PaintStatic(window, dc, state->font, state->image); });
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace vrctl
