// Own and class display contexts (CS_OWNDC, CS_CLASSDC): one context per window or class
// whose settings last between GetDC, BeginPaint and their releases, and that goes with its
// window or class; cache contexts for contrast.
#include <gtest/gtest.h>
#include <windows.h>
#include "dc_fixture.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace owndc_test {

using namespace dctest;

using OwnDC = DcClasses;

TEST_F(OwnDC, SettingsLastBetweenGetDCAndBeginPaint) {
  HWND window = Shown(kOwnClass);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(10, 20, 30));
  SelectObject(dc, pen);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, TRANSPARENT);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, 5, 6, nullptr);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC)) << "releasing leaves the window's context alone";

  HDC again = GetDC(window);
  EXPECT_EQ(again, dc);
  EXPECT_EQ(GetTextColor(again), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(again), TRANSPARENT);
  EXPECT_EQ(GetMapMode(again), MM_ANISOTROPIC);
  POINT origin;
  GetViewportOrgEx(again, &origin);
  EXPECT_EQ(origin.x, 5);
  EXPECT_EQ(origin.y, 6);
  EXPECT_EQ(GetCurrentObject(again, OBJ_PEN), pen);
  EXPECT_EQ(WindowFromDC(again), window);
  EXPECT_FALSE(DeleteDC(again)) << "the window's context is not the caller's to delete";
  ReleaseDC(window, again);

  InvalidateRect(window, nullptr, TRUE);
  PAINTSTRUCT ps;
  HDC painting = BeginPaint(window, &ps);
  EXPECT_EQ(painting, dc);
  EXPECT_EQ(GetTextColor(painting), RGB(1, 2, 3));
  EndPaint(window, &ps);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3)) << "EndPaint keeps the settings";

  // DCX_CACHE asks for a context of the cache instead.
  HDC cache = GetDCEx(window, nullptr, DCX_CACHE);
  EXPECT_NE(cache, dc);
  EXPECT_EQ(GetTextColor(cache), RGB(0, 0, 0));
  EXPECT_EQ(ReleaseDC(window, cache), 1);
  // A second window of the class has a context of its own.
  HWND second = Shown(kOwnClass, 200);
  HDC secondDc = GetDC(second);
  EXPECT_NE(secondDc, dc);
  EXPECT_EQ(ReleaseDC(window, secondDc), 0) << "released by the wrong window";
  ReleaseDC(second, secondDc);

  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  DestroyWindow(window);
  EXPECT_EQ(GetObjectType(dc), 0u) << "the context goes with its window";
  DestroyWindow(second);
  EXPECT_EQ(GetObjectType(secondDc), 0u);
}

TEST_F(OwnDC, KeptContextFollowsTheWindowAndLosesThePaintLimit) {
  HWND window = Shown(kOwnClass);
  HDC dc = GetDC(window);
  ReleaseDC(window, dc);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // A paint of a small part; after EndPaint the kept context draws everywhere again.
  RECT part{0, 0, 10, 10};
  InvalidateRect(window, &part, TRUE);
  PAINTSTRUCT ps;
  ASSERT_EQ(BeginPaint(window, &ps), dc);
  EndPaint(window, &ps);
  RECT all{0, 0, 100, 80};
  FillRect(dc, &all, red);
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 50, 40), RGB(255, 0, 0));
  // The window grows: its surface is new, and the kept context draws into it.
  SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Drain();
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 250, 150), RGB(255, 255, 255));
  RECT grown{200, 100, 300, 200};
  FillRect(dc, &grown, red);
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 250, 150), RGB(255, 0, 0));
  // Also when nothing is painted after the change.
  SetWindowPos(window, nullptr, 0, 0, 400, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  RECT corner{350, 220, 400, 260};
  FillRect(dc, &corner, red);
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 380, 240), RGB(255, 0, 0));
  DeleteObject(red);
  DestroyWindow(window);
}

TEST_F(OwnDC, ClassContextIsSharedAndGoesWithTheClass) {
  HWND a = Shown(kClassDcClass, 10);
  HWND b = Shown(kClassDcClass, 200);
  HDC dc = GetDC(a);
  ASSERT_NE(dc, nullptr);
  SetTextColor(dc, RGB(9, 8, 7));
  ReleaseDC(a, dc);
  HDC fromB = GetDC(b);
  EXPECT_EQ(fromB, dc) << "one context for the class";
  EXPECT_EQ(WindowFromDC(fromB), b) << "pointed at the window that asks";
  EXPECT_EQ(GetTextColor(fromB), RGB(9, 8, 7));
  // It draws into b's surface now, at b's origin.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT r{0, 0, 20, 20};
  FillRect(fromB, &r, blue);
  EXPECT_EQ(vrplat::ui::ReadPixel(b, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(vrplat::ui::ReadPixel(a, 5, 5), RGB(255, 255, 255));
  ReleaseDC(b, fromB);
  DeleteObject(blue);
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC)) << "the class still exists";
  EXPECT_TRUE(UnregisterClassA(kClassDcClass, kInstance));
  EXPECT_EQ(GetObjectType(dc), 0u) << "the context goes with its class";
}

TEST_F(OwnDC, CacheContextsStartAfresh) {
  HWND window = Shown(kCacheClass);
  HDC dc = GetDC(window);
  SetTextColor(dc, RGB(1, 2, 3));
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  HDC again = GetDC(window);
  EXPECT_EQ(GetTextColor(again), RGB(0, 0, 0));
  ReleaseDC(window, again);
  DestroyWindow(window);
}

}  // namespace owndc_test

namespace owndc_test {

const char* const kParentDcClass = "VrParentDcChild";

// CS_PARENTDC: a child's cache context draws over its parent's area (and its siblings),
// unless the parent clips its children; other children are held to their own area.
TEST(ParentDC, ChildDrawsWithinItsParent) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DcWindowProc;
  wc.hInstance = kInstance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kCacheClass;
  ASSERT_NE(RegisterClassA(&wc), 0);
  wc.style = CS_PARENTDC;
  wc.lpszClassName = kParentDcClass;
  ASSERT_NE(RegisterClassA(&wc), 0);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  for (bool parentClipsChildren : {false, true}) {
    SCOPED_TRACE(parentClipsChildren ? "parent clips children" : "parent does not clip");
    HWND parent =
        CreateWindowExA(0, kCacheClass, "", WS_POPUP | WS_VISIBLE | (parentClipsChildren ? WS_CLIPCHILDREN : 0), 10, 10,
                        200, 100, nullptr, nullptr, kInstance, nullptr);
    HWND child = CreateWindowExA(0, kParentDcClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, parent, nullptr,
                                 kInstance, nullptr);
    HWND plain =
        CreateWindowExA(0, kCacheClass, "", WS_CHILD | WS_VISIBLE, 10, 50, 30, 30, parent, nullptr, kInstance, nullptr);
    Drain();
    HDC dc = GetDC(child);
    RECT wide{0, 0, 120, 20};
    FillRect(dc, &wide, green);
    ReleaseDC(child, dc);
    EXPECT_EQ(vrplat::ui::ReadPixel(child, 5, 5), RGB(0, 255, 0));
    EXPECT_EQ(vrplat::ui::ReadPixel(parent, 100, 15), parentClipsChildren ? RGB(255, 255, 255) : RGB(0, 255, 0));
    dc = GetDC(plain);
    FillRect(dc, &wide, green);
    ReleaseDC(plain, dc);
    EXPECT_EQ(vrplat::ui::ReadPixel(plain, 5, 5), RGB(0, 255, 0));
    EXPECT_EQ(vrplat::ui::ReadPixel(parent, 100, 55), RGB(255, 255, 255)) << "held to its own area";
    DestroyWindow(parent);
  }
  DeleteObject(green);
  Drain();
  EXPECT_TRUE(UnregisterClassA(kCacheClass, kInstance));
  EXPECT_TRUE(UnregisterClassA(kParentDcClass, kInstance));
}

}  // namespace owndc_test
