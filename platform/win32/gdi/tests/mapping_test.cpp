// Mapping modes: the fixed modes at 96 dpi, window and viewport origins and extents,
// the isotropic adjustment, and drawing through the mapping.
#include <gtest/gtest.h>
#include "testsupport/canvas.h"

using namespace vrtest;

namespace mapping_test {

POINT ToDevice(HDC dc, int x, int y) {
  POINT p{x, y};
  EXPECT_TRUE(LPtoDP(dc, &p, 1));
  return p;
}

TEST(Mapping, FixedModesAtNinetySixDpi) {
  struct Case {
    int mode;
    int unitsPerInch;
  } cases[] = {{MM_TWIPS, 1440}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}};
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(SetMapMode(dc, c.mode), MM_TEXT);
    POINT p = ToDevice(dc, c.unitsPerInch, c.unitsPerInch);
    EXPECT_EQ(p.x, 96) << c.mode;
    EXPECT_EQ(p.y, -96) << c.mode;  // the y axis points up
    p = ToDevice(dc, c.unitsPerInch / 2, -3 * c.unitsPerInch);
    EXPECT_EQ(p.x, 48) << c.mode;
    EXPECT_EQ(p.y, 288) << c.mode;
    POINT back{96, -96};
    DPtoLP(dc, &back, 1);
    EXPECT_EQ(back.x, c.unitsPerInch);
    // The extents of a fixed mode cannot be changed.
    SIZE before, after;
    GetWindowExtEx(dc, &before);
    EXPECT_TRUE(SetWindowExtEx(dc, 7, 7, nullptr));
    GetWindowExtEx(dc, &after);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), c.mode);
  }
  EXPECT_EQ(SetMapMode(dc, 0), 0);
  EXPECT_EQ(SetMapMode(dc, 9), 0);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  DeleteDC(dc);
}

TEST(Mapping, TwipsDrawNinetySixPixelsAnInch) {
  Canvas canvas(100, 60);
  SetMapMode(canvas.dc, MM_TWIPS);
  RECT inch{0, 0, 1440, -720};  // one inch across, half an inch down
  ASSERT_TRUE(FillRect(canvas.dc, &inch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(canvas.Count(kBlack), 96 * 48);
  EXPECT_EQ(canvas.At(95, 47), kBlack);
  EXPECT_EQ(canvas.At(96, 0), kWhite);
  EXPECT_EQ(canvas.At(0, 48), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 15, -15), kBlack);  // logical (15,-15) is pixel (1,1)
  EXPECT_EQ(GetPixel(canvas.dc, 1440, 0), kWhite);
}

TEST(Mapping, AnisotropicCases) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
  EXPECT_TRUE(SetWindowExtEx(dc, 100, 100, nullptr));
  EXPECT_TRUE(SetViewportExtEx(dc, 200, 50, nullptr));
  struct Case {
    POINT windowOrg, viewportOrg, logical, device;
  } cases[] = {
      {{0, 0}, {0, 0}, {10, 10}, {20, 5}},
      {{10, 20}, {5, 5}, {10, 20}, {5, 5}},
      {{10, 20}, {5, 5}, {60, 120}, {105, 55}},
      {{0, 0}, {0, 0}, {-7, 3}, {-14, 2}},  // 1.5 rounds away from zero
  };
  for (const Case& c : cases) {
    SetWindowOrgEx(dc, c.windowOrg.x, c.windowOrg.y, nullptr);
    SetViewportOrgEx(dc, c.viewportOrg.x, c.viewportOrg.y, nullptr);
    POINT p = ToDevice(dc, c.logical.x, c.logical.y);
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
  }
  // Flipped axes, scaling and offsets; zero extents are refused.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetViewportExtEx(dc, -200, 50, nullptr);
  EXPECT_EQ(ToDevice(dc, 10, 0).x, -20);
  SIZE previous;
  EXPECT_TRUE(ScaleViewportExtEx(dc, 1, 2, 2, 1, &previous));
  EXPECT_EQ(previous.cx, -200);
  SIZE now;
  GetViewportExtEx(dc, &now);
  EXPECT_EQ(now.cx, -100);
  EXPECT_EQ(now.cy, 100);
  EXPECT_FALSE(SetViewportExtEx(dc, 0, 5, nullptr));
  EXPECT_FALSE(ScaleWindowExtEx(dc, 1, 0, 1, 1, nullptr));
  POINT org;
  OffsetViewportOrgEx(dc, 3, 4, nullptr);
  OffsetViewportOrgEx(dc, 3, 4, &org);
  EXPECT_EQ(org.x, 3);
  OffsetWindowOrgEx(dc, -10, 0, nullptr);
  EXPECT_EQ(ToDevice(dc, -10, 0).x, 6);
  // Entering MM_ANISOTROPIC from a fixed mode keeps its extents.
  SetMapMode(dc, MM_LOENGLISH);
  SetMapMode(dc, MM_ANISOTROPIC);
  SIZE window, viewport;
  GetWindowExtEx(dc, &window);
  GetViewportExtEx(dc, &viewport);
  EXPECT_EQ(window.cx, 100);
  EXPECT_EQ(viewport.cy, -96);
  DeleteDC(dc);
}

// A point mapped far outside the coordinate space (a damaged metafile's extents) saturates at its
// edge, on the side it lies, in both directions.
TEST(Mapping, FarPointsSaturate) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 1000000, -1000000, nullptr);
  POINT p = ToDevice(dc, 12666400, 12666400);
  EXPECT_EQ(1 << 30, p.x);
  EXPECT_EQ(-(1 << 30), p.y);
  SetViewportExtEx(dc, 1, 1, nullptr);
  SetWindowOrgEx(dc, -2000000000, 0, nullptr);
  SetViewportOrgEx(dc, 2000000000, 0, nullptr);
  EXPECT_EQ(1 << 30, ToDevice(dc, 2000000000, 0).x);
  POINT back{-2000000000, 0};
  EXPECT_TRUE(DPtoLP(dc, &back, 1));
  EXPECT_EQ(-(1 << 30), back.x);
  DeleteDC(dc);
}

TEST(Mapping, IsotropicKeepsUnitsSquare) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 200, -50, nullptr);
  SIZE viewport;
  GetViewportExtEx(dc, &viewport);
  EXPECT_EQ(viewport.cx, 50);  // shrunk on the longer axis, signs kept
  EXPECT_EQ(viewport.cy, -50);
  SetWindowExtEx(dc, 100, 400, nullptr);
  GetViewportExtEx(dc, &viewport);
  EXPECT_EQ(viewport.cx, 13);  // 50 / 400 per unit on y: 100 units are 12.5 pixels on x
  EXPECT_EQ(viewport.cy, -50);
  DeleteDC(dc);
}

TEST(Mapping, ShapesAndPenWidthsScale) {
  Canvas canvas(40, 30);
  HDC dc = canvas.dc;
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 2, 2, nullptr);
  SetViewportOrgEx(dc, 4, 2, nullptr);
  // A two-unit pen is four pixels wide on the device.
  HPEN wide = CreatePen(PS_SOLID, 2, kBlack);
  HGDIOBJ old = SelectObject(dc, wide);
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 10, 5);
  int thickness = 0;
  for (int y = 0; y < 30; ++y) thickness += canvas.At(10, y) == kBlack;
  EXPECT_EQ(thickness, 4);
  EXPECT_EQ(canvas.At(10, 12), kBlack);  // (5 * 2 + 2) is the middle of the line
  SelectObject(dc, old);
  DeleteObject(wide);
  canvas.Clear();
  // A rectangle of logical 0..5 covers device pixels 4..13.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 6, 6);  // without a pen: one pixel less at the right and bottom
  EXPECT_EQ(canvas.At(4, 2), kBlack);
  EXPECT_EQ(canvas.At(14, 12), kBlack);
  EXPECT_EQ(canvas.At(15, 13), kWhite);
  EXPECT_EQ(canvas.At(3, 2), kWhite);
  // Blits map both sides.
  canvas.Clear();
  EXPECT_TRUE(PatBlt(dc, 1, 1, 2, 2, BLACKNESS));
  EXPECT_EQ(canvas.Count(kBlack), 16);
  EXPECT_EQ(canvas.At(6, 4), kBlack);
}

}  // namespace mapping_test
