// DeleteDC of the contexts the window manager hands out: a cache context is given back as
// ReleaseDC would give it back; a window's own context stays with its window.
#include <gtest/gtest.h>
#include <windows.h>

#include "dc_fixture.h"

namespace deletedc_test {

using namespace dctest;

using DeleteWindowDC = DcClasses;

TEST_F(DeleteWindowDC, CacheContextsAreGivenBack) {
  HWND window = Shown(kCacheClass);
  struct Case {
    const char* how;
    HWND owner;  // what ReleaseDC would be given
    HDC dc;
  } cases[] = {
      {"GetDC", window, GetDC(window)},
      {"GetWindowDC", window, GetWindowDC(window)},
      {"GetDCEx", window, GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS)},
      {"GetDC of the screen", nullptr, GetDC(nullptr)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.dc, nullptr) << c.how;
    EXPECT_TRUE(DeleteDC(c.dc)) << c.how;
    EXPECT_EQ(GetObjectType(c.dc), 0u) << c.how;
    EXPECT_EQ(WindowFromDC(c.dc), nullptr) << c.how << ": the window manager forgot it too";
    EXPECT_EQ(ReleaseDC(c.owner, c.dc), 0) << c.how << ": already given back";
    EXPECT_FALSE(DeleteDC(c.dc)) << c.how;
  }
  // The window still hands out contexts that draw.
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS));
  EXPECT_EQ(ReleaseDC(window, dc), 1);

  // A painting context deleted before EndPaint: EndPaint still ends the paint.
  InvalidateRect(window, nullptr, TRUE);
  PAINTSTRUCT ps;
  HDC painting = BeginPaint(window, &ps);
  ASSERT_NE(painting, nullptr);
  EXPECT_TRUE(DeleteDC(painting));
  EXPECT_TRUE(EndPaint(window, &ps));
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  DestroyWindow(window);
}

TEST_F(DeleteWindowDC, OwnContextsStay) {
  HWND window = Shown(kOwnClass);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
  EXPECT_EQ(WindowFromDC(dc), window);
  EXPECT_EQ(GetDC(window), dc);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  DestroyWindow(window);
}

}  // namespace deletedc_test
