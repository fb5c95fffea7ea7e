// The status bar's size grip: where the pointer sizes the window.
#include "comctl_fixture.h"
#include "win32/commctrl.h"

#include <algorithm>

namespace comctltest {
namespace statusgrip {

// Checks two sides of the grip: what the hit test answers along the bar's right end, and which
// pixels the bar paints. Both tests take the grip's size from SM_CXVSCROLL and send messages
// straight to the window, so no pointer or message loop is involved. The painting test draws into
// a bitmap larger than the bar, where stray pixels can be counted.
class StatusGrip : public ComctlTest {};

TEST_F(StatusGrip, HitZoneIsTheBarsFullHeightAtItsRightEnd) {
  HWND bar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent, 40);
  ASSERT_NE(bar, nullptr);
  RECT client;
  GetClientRect(bar, &client);
  int grip = GetSystemMetrics(SM_CXVSCROLL);
  // With a lower bar, the point at y 0 would fall inside the drawn square and prove nothing about
  // the strip above it.
  ASSERT_GT(client.bottom, grip + 2) << "the bar is taller than the drawn square";
  // The zone is exactly grip pixels wide: with a client width of 400 and a grip of 16, x 384 hits
  // it and x 383 does not.
  struct Case {
    const char* where;
    int x, y;
    LRESULT hit;
  } cases[] = {
      {"bottom right corner", client.right - 1, client.bottom - 1, HTBOTTOMRIGHT},
      {"top of the right end, above the square", client.right - 2, 0, HTBOTTOMRIGHT},
      {"middle of the right end", client.right - grip, client.bottom / 2, HTBOTTOMRIGHT},
      {"just left of the zone", client.right - grip - 1, client.bottom - 1, HTCLIENT},
      {"middle of the bar", client.right / 2, client.bottom / 2, HTCLIENT},
  };
  for (const Case& c : cases) {
    POINT at{c.x, c.y};
    // WM_NCHITTEST carries screen coordinates, while the cases are in client coordinates.
    ClientToScreen(bar, &at);
    EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), c.hit) << c.where;
  }
  // Without the style there is no zone.
  HWND plain = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Plain", parent, 41);
  POINT corner{client.right - 1, client.bottom - 1};
  ClientToScreen(plain, &corner);
  EXPECT_EQ(SendMessageA(plain, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTCLIENT);
}

// A bar lower or narrower than the grip's square draws the grip within itself: painted into a
// larger context at an offset, nothing lands outside the bar, and the grip is still there.
TEST_F(StatusGrip, GripIsDrawnWithinTheBar) {
  const int grip = GetSystemMetrics(SM_CXVSCROLL);
  // With a grip of 16 the bars are 200x10, 10x32 and 200x22.
  struct Case {
    const char* what;
    int width, height;
  } cases[] = {
      {"lower than the grip", 200, grip / 2 + 2},
      {"narrower than the grip", grip / 2 + 2, grip * 2},
      {"larger than the grip", 200, grip + 6},
  };
  const COLORREF white = RGB(255, 255, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // CCS_NORESIZE keeps the requested size; otherwise the bar would fit itself to the parent.
    HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "Ready", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE,
                               0, 0, c.width, c.height, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    RECT client;
    GetClientRect(bar, &client);
    ASSERT_EQ(client.right, c.width);
    ASSERT_EQ(client.bottom, c.height);
    const int margin = 20, canvasWidth = c.width + 2 * margin, canvasHeight = c.height + 2 * margin;
    HDC screen = GetDC(bar);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and
    // would yield another one, losing the colours compared below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, canvasWidth, canvasHeight);
    ReleaseDC(bar, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, canvasWidth, canvasHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bar's own 0,0 now lands at 20,20 of the canvas, so drawing left of or above the bar is
    // caught too.
    SetViewportOrgEx(dc, margin, margin, nullptr);
    SendMessageA(bar, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    // GetPixel takes logical coordinates, so the origin goes back before the canvas is scanned.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    int outside = 0;
    for (int y = 0; y < canvasHeight; ++y)
      for (int x = 0; x < canvasWidth; ++x) {
        bool inBar = x >= margin && x < margin + c.width && y >= margin && y < margin + c.height;
        if (!inBar && GetPixel(dc, x, y) != white) ++outside;
      }
    EXPECT_EQ(outside, 0);
    // The grip's lines in the bar's bottom right corner.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // The grip shrinks to the bar's smaller side: 10 for a 200x10 bar with a grip of 16.
    const int square = std::min({grip, c.width, c.height});
    int drawn = 0;
    for (int y = margin + c.height - square; y < margin + c.height; ++y)
      for (int x = margin + c.width - square; x < margin + c.width; ++x)
        if (GetPixel(dc, x, y) != face) ++drawn;
    EXPECT_GT(drawn, 0);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(bar);
  }
}

}  // namespace statusgrip
}  // namespace comctltest
