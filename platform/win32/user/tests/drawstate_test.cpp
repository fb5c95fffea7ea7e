// Items drawn in a state and grey text: which colours reach the pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

namespace drawstate_test {

struct Canvas {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 40);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Canvas() {
    RECT all{0, 0, 120, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  std::set<COLORREF> Colours() const {
    std::set<COLORREF> seen;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) seen.insert(GetPixel(dc, x, y));
    return seen;
  }
};

TEST(DrawState, TextInEachStateTakesItsColours) {
  const char text[] = "Frozen";
  {
    Canvas c;
    SetTextColor(c.dc, RGB(0, 0, 255));
    EXPECT_TRUE(DrawStateA(c.dc, nullptr, nullptr, (LPARAM)text, 0, 2, 2, 0, 0, DST_TEXT | DSS_NORMAL));
    EXPECT_EQ((std::set<COLORREF>{RGB(255, 255, 255), RGB(0, 0, 255)}), c.Colours());
  }
  {
    Canvas c;
    EXPECT_TRUE(DrawStateA(c.dc, nullptr, nullptr, (LPARAM)text, 0, 2, 2, 0, 0, DST_TEXT | DSS_DISABLED));
    std::set<COLORREF> seen = c.Colours();
    EXPECT_TRUE(seen.count(GetSysColor(COLOR_3DSHADOW)));
    EXPECT_FALSE(seen.count(RGB(0, 0, 0)));
  }
  {
    Canvas c;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_TRUE(DrawStateA(c.dc, red, nullptr, (LPARAM)text, 0, 2, 2, 0, 0, DST_TEXT | DSS_MONO));
    EXPECT_EQ((std::set<COLORREF>{RGB(255, 255, 255), RGB(255, 0, 0)}), c.Colours());
    DeleteObject(red);
  }
  // No context, no text: refused.
  EXPECT_FALSE(DrawStateA(nullptr, nullptr, nullptr, (LPARAM)text, 0, 0, 0, 0, 0, DST_TEXT));
  Canvas c;
  EXPECT_FALSE(DrawStateA(c.dc, nullptr, nullptr, 0, 0, 0, 0, 10, 10, DST_TEXT));
}

TEST(GrayString, DrawsInTheGreyTextColourOrThroughTheCallback) {
  Canvas c;
  EXPECT_TRUE(GrayStringA(c.dc, nullptr, nullptr, (LPARAM) "Disabled", 0, 2, 2, 0, 0));
  EXPECT_EQ((std::set<COLORREF>{RGB(255, 255, 255), GetSysColor(COLOR_GRAYTEXT)}), c.Colours());
  Canvas d;
  static int calls = 0;
  EXPECT_TRUE(GrayStringA(
      d.dc, nullptr,
      [](HDC dc, LPARAM, int) -> BOOL {
        ++calls;
        RECT r{0, 0, 5, 5};
        return FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      },
      0, 0, 10, 10, 20, 20));
  EXPECT_EQ(1, calls);
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), GetPixel(d.dc, 12, 12));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(d.dc, 17, 17));
}

}  // namespace drawstate_test
