// Dragging a window with the left mouse button: the window's picture or its outline follows the
// mouse on the screen until the button goes up, and the caller learns the corner it was left at.
#include <windows.h>

#include "coresvc/drawprim.h"

namespace {

// Every message waiting is handled (what lies below a hidden window repaints).
void DispatchPending() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// 0 when not positive, the limit when at or above it.
LONG Clamped(LONG v, LONG limit) { return v <= 0 ? 0 : v >= limit ? limit : v; }

}  // namespace

SRVAPI int UIpinTrackMouse(HWND window, POINT* point, BOOL solid) {
  if (!IsWindow(window) || !point) return 0;
  HDC screen = GetDC(nullptr);
  LONG screenWidth = GetDeviceCaps(screen, HORZRES), screenHeight = GetDeviceCaps(screen, VERTRES);
  SetCapture(window);
  RECT place{};
  GetWindowRect(window, &place);
  LONG width = place.right - place.left, height = place.bottom - place.top;
  POINT offset{point->x - place.left, point->y - place.top};
  LONG limitX = screenWidth - width, limitY = screenHeight - height;
  POINT corner{place.left, place.top};
  // Solid: the window's picture (a) goes over the screen, the background under it is kept in b.
  BitmapDC picture{}, background{};
  if (solid) {
    UIcreateBitmapDC(screen, &picture, width, height);
    if (picture.hdc) BitBlt(picture.hdc, 0, 0, width, height, screen, corner.x, corner.y, SRCCOPY);
    ShowWindow(window, SW_HIDE);
    DispatchPending();
    UIcreateBitmapDC(screen, &background, width, height);
    if (background.hdc) BitBlt(background.hdc, 0, 0, width, height, screen, corner.x, corner.y, SRCCOPY);
    ShowWindow(window, SW_SHOWNA);
    ValidateRect(window, nullptr);
    DispatchPending();
    if (picture.hdc) BitBlt(screen, corner.x, corner.y, width, height, picture.hdc, 0, 0, SRCCOPY);
  } else {
    UIxorRect(screen, &place);
  }
  for (;;) {
    MSG m;
    if (!PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
      // A drag whose capture was taken away gets no button-up: it ends where it is.
      if (GetCapture() != window) break;
      WaitMessage();
      continue;
    }
    POINT next{Clamped(m.pt.x - offset.x, limitX), Clamped(m.pt.y - offset.y, limitY)};
    LONG dx = next.x - corner.x, dy = next.y - corner.y;
    if (!solid) {
      RECT outline{corner.x, corner.y, corner.x + width, corner.y + height};
      UIxorRect(screen, &outline);
      if (dx || dy) {
        corner = next;
        outline = RECT{corner.x, corner.y, corner.x + width, corner.y + height};
        UIxorRect(screen, &outline);
      }
    } else if (dx || dy) {
      // The background comes back at the old place, the new place's is kept, the picture goes on.
      if (background.hdc) {
        BitBlt(screen, corner.x, corner.y, width, height, background.hdc, 0, 0, SRCCOPY);
        BitBlt(background.hdc, 0, 0, width, height, screen, next.x, next.y, SRCCOPY);
      }
      corner = next;
      if (picture.hdc) BitBlt(screen, corner.x, corner.y, width, height, picture.hdc, 0, 0, SRCCOPY);
    }
    if (m.message == WM_LBUTTONUP) break;
  }
  if (solid) {
    UIdeleteBitmapDC(&picture);
    UIdeleteBitmapDC(&background);
  }
  ReleaseDC(nullptr, screen);
  if (GetCapture() == window) ReleaseCapture();
  *point = corner;
  return 0;
}
