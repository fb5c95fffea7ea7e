// Pattern brushes from packed device-independent bitmaps, and the escape query.
#include <gtest/gtest.h>
#include <cstring>
#include <windows.h>

namespace dibpattern_test {

struct Packed1 {
  BITMAPINFOHEADER h;
  RGBQUAD colors[2];
  uint32_t rows[8];
};

TEST(DibPatternBrush, OneBitPatternTakesItsColoursFromItsTable) {
  Packed1 p{};
  p.h.biSize = sizeof(BITMAPINFOHEADER);
  p.h.biWidth = 8;
  p.h.biHeight = 8;  // bottom-up: the last row in memory is the top row
  p.h.biPlanes = 1;
  p.h.biBitCount = 1;
  p.colors[0] = {0x30, 0x20, 0x10, 0};                           // clear bits: RGB(0x10, 0x20, 0x30)
  p.colors[1] = {0xFF, 0xFF, 0xFF, 0};                           // set bits: white
  for (int r = 0; r < 8; r++) p.rows[r] = r == 7 ? 0x0F : 0xFF;  // top row: left half clear
  HBRUSH brush = CreateDIBPatternBrushPt(&p, DIB_RGB_COLORS);
  ASSERT_NE(brush, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  SetTextColor(dc, RGB(255, 0, 0));  // the context's colours play no part
  RECT all{0, 0, 8, 8};
  FillRect(dc, &all, brush);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(GetPixel(dc, 7, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteObject(brush);
  DeleteDC(dc);
}

TEST(DibPatternBrush, RefusesWhatIsNoPattern) {
  EXPECT_EQ(CreateDIBPatternBrushPt(nullptr, DIB_RGB_COLORS), nullptr);
  Packed1 p{};
  p.h.biSize = sizeof(BITMAPINFOHEADER);
  p.h.biWidth = 8;
  p.h.biHeight = 8;
  p.h.biPlanes = 1;
  p.h.biBitCount = 3;  // no such depth
  EXPECT_EQ(CreateDIBPatternBrushPt(&p, DIB_RGB_COLORS), nullptr);
  p.h.biBitCount = 1;
  p.h.biWidth = -4;
  EXPECT_EQ(CreateDIBPatternBrushPt(&p, DIB_RGB_COLORS), nullptr);
}

TEST(Escape, QuerySaysNoEscapeIsServed) {
  HDC dc = CreateCompatibleDC(nullptr);
  int path = 4096;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof path, reinterpret_cast<LPCSTR>(&path), nullptr), 0);
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 0, nullptr, nullptr), -1);
  EXPECT_EQ(Escape(dc, 4096, 0, nullptr, nullptr), 0);
  DeleteDC(dc);
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof path, reinterpret_cast<LPCSTR>(&path), nullptr), -1);
}

}  // namespace dibpattern_test
