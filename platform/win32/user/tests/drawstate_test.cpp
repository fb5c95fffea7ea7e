// Images in a state and grey text: normal text and bitmaps as they are, disabled ones
// embossed in the highlight and shadow colours, mono ones in the brush's colour, the caller's
// drawing through its procedure, and grey text in the grey-text colour.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <vector>

#include "testsupport/canvas.h"

namespace drawstate_test {

// A white picture and the colours it holds.
struct Picture : vrtest::Canvas {
  using Canvas::Canvas;
  std::set<DWORD> Colours() const {
    std::set<DWORD> c;
    for (int i = 0; i < w * h; ++i) c.insert(pixels[i] & 0xFFFFFF);
    return c;
  }
};

DWORD Quad(COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); }

BOOL CALLBACK Square(HDC dc, LPARAM, WPARAM, int, int) {
  RECT r{2, 2, 6, 6};
  return FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

BOOL CALLBACK GreyText(HDC dc, LPARAM data, int count) {
  return TextOutA(dc, 0, 0, reinterpret_cast<const char*>(data), count);
}

TEST(StateDrawing, TextBitmapsAndTheCallersDrawing) {
  // Disabled text: the shadow colour, and the highlight one pixel down and right.
  Picture disabled(60, 20);
  ASSERT_TRUE(DrawStateA(disabled.dc, nullptr, nullptr, LPARAM("Hello"), 0, 2, 2, 0, 0, DST_TEXT | DSS_DISABLED));
  std::set<DWORD> colours = disabled.Colours();
  EXPECT_TRUE(colours.count(Quad(GetSysColor(COLOR_BTNSHADOW))));
  EXPECT_FALSE(colours.count(0));
  // Mono text in the brush's colour.
  Picture mono(60, 20);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ASSERT_TRUE(DrawStateA(mono.dc, red, nullptr, LPARAM("Hello"), 0, 2, 2, 0, 0, DST_TEXT | DSS_MONO));
  EXPECT_EQ(std::set<DWORD>({0xFF0000, 0xFFFFFF}), mono.Colours());
  // A normal bitmap is copied; the caller's procedure draws at the place given.
  Picture copy(20, 20);
  HBITMAP blue = CreateBitmap(4, 4, 1, 32, std::vector<DWORD>(16, 0x0000FF).data());
  ASSERT_TRUE(DrawStateA(copy.dc, nullptr, nullptr, LPARAM(blue), 0, 3, 3, 0, 0, DST_BITMAP));
  EXPECT_EQ(0x0000FFu, copy.pixels[3 * 20 + 3] & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, copy.pixels[7 * 20 + 7] & 0xFFFFFF);
  Picture complex(20, 20);
  ASSERT_TRUE(DrawStateA(complex.dc, nullptr, Square, 0, 0, 10, 10, 8, 8, DST_COMPLEX));
  EXPECT_EQ(0u, complex.pixels[13 * 20 + 13] & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, complex.pixels[5 * 20 + 5] & 0xFFFFFF);
  EXPECT_FALSE(DrawStateA(complex.dc, nullptr, nullptr, 0, 0, 0, 0, 8, 8, DST_COMPLEX));
  DeleteObject(blue);
  DeleteObject(red);
}

TEST(StateDrawing, GreyText) {
  Picture grey(60, 20);
  ASSERT_TRUE(GrayStringA(grey.dc, nullptr, nullptr, LPARAM("Grey"), 0, 1, 1, 0, 0));
  EXPECT_EQ(std::set<DWORD>({Quad(GetSysColor(COLOR_GRAYTEXT)), 0xFFFFFF}), grey.Colours());
  Picture through(60, 20);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  ASSERT_TRUE(GrayStringA(through.dc, green, GreyText, LPARAM("Grey"), 4, 1, 1, 50, 16));
  EXPECT_EQ(std::set<DWORD>({0x00FF00, 0xFFFFFF}), through.Colours());
  EXPECT_FALSE(GrayStringA(through.dc, green, GreyText, LPARAM("Grey"), 4, 1, 1, 0, 0));
  DeleteObject(green);
}

// A text shorter than its count is drawn to its end and no further; no text draws nothing.
TEST(StateDrawing, TextCountsStopAtTheText) {
  Picture exact(60, 20), counted(60, 20), none(60, 20);
  char text[] = "Ab";
  ASSERT_TRUE(DrawStateA(exact.dc, nullptr, nullptr, LPARAM(text), 0, 1, 1, 50, 16, DST_TEXT));
  ASSERT_TRUE(DrawStateA(counted.dc, nullptr, nullptr, LPARAM(text), 40, 1, 1, 50, 16, DST_TEXT));
  DrawStateA(none.dc, nullptr, nullptr, 0, 40, 1, 1, 50, 16, DST_TEXT);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(GetPixel(exact.dc, x, y), GetPixel(counted.dc, x, y)) << x << "," << y;
  EXPECT_EQ(std::set<DWORD>({0xFFFFFF}), none.Colours());
}

}  // namespace drawstate_test
