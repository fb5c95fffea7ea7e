// The system icons: colour pictures with a mask, their information, drawing them over a
// background that shows through round them, and a PNG of them all in the test home.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <windows.h>
#include "win32/gdisurface.h"
#include "win32/testhooks.h"
#include "sheet.h"

namespace sysicons_test {

// Loads the predefined icons by identifier, checks the bitmaps GetIconInfo returns, then draws
// each icon on a Sheet filled with kGreen and compares single pixels. Because the fill is also an
// expected value, a spot that still reads kGreen shows that the mask kept the icon off it. The
// first test also collects the icons on one wide sheet and saves it under VANDREL_HOME, which must
// be set.
constexpr COLORREF kGreen = RGB(0, 128, 128);

TEST(SystemIcons, EachHasAColourPictureAndMaskAndDrawsOverTheBackground) {
  struct Spot {
    int x, y;
    COLORREF colour;
  };
  // The first two spots lie on the picture, the third near a corner where the background must
  // remain.
  struct Case {
    LPCSTR id;
    Spot spots[3];
  };
  const Case cases[] = {
      {IDI_APPLICATION, {{15, 18, RGB(255, 255, 255)}, {10, 7, RGB(0, 0, 128)}, {1, 1, kGreen}}},
      {IDI_ERROR, {{15, 15, RGB(255, 255, 255)}, {15, 5, RGB(255, 0, 0)}, {0, 0, kGreen}}},
      {IDI_QUESTION, {{6, 13, RGB(255, 255, 255)}, {15, 7, RGB(0, 0, 255)}, {31, 0, kGreen}}},
      {IDI_WARNING, {{16, 12, RGB(0, 0, 0)}, {8, 25, RGB(255, 255, 0)}, {2, 2, kGreen}}},
      {IDI_INFORMATION, {{16, 6, RGB(0, 0, 255)}, {8, 13, RGB(255, 255, 255)}, {31, 0, kGreen}}},
      {IDI_WINLOGO, {{6, 8, RGB(255, 0, 0)}, {25, 23, RGB(255, 255, 0)}, {0, 31, kGreen}}},
  };
  // Six slots of 34 pixels, each a 32-pixel icon with a one-pixel margin: slot 2 draws from x = 2
  // * 34 + 1 = 69. Another case needs a wider sheet.
  Sheet all(6 * 34, 34, kGreen);
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(c.id));
    HICON icon = LoadIconA(nullptr, c.id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, LoadIconA(nullptr, c.id));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 16u);
    ASSERT_NE(info.hbmColor, nullptr);
    BITMAP colour{}, mask{};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(colour.bmWidth, 32);
    EXPECT_EQ(colour.bmHeight, 32);
    EXPECT_GT(colour.bmBitsPixel, 1);
    EXPECT_EQ(mask.bmHeight, 32);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    // GetIconInfo makes new bitmaps for the caller, so they are deleted on each round.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    Sheet one(32, 32, kGreen);
    ASSERT_TRUE(DrawIcon(one.dc, 0, 0, icon));
    for (const Spot& spot : c.spots) {
      EXPECT_EQ(GetPixel(one.dc, spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
    }
    ASSERT_TRUE(DrawIconEx(all.dc, slot * 34 + 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_TRUE(DestroyIcon(icon));  // the system's: stays
    EXPECT_TRUE(DrawIcon(one.dc, 0, 0, icon));
    ++slot;
  }
  vrplat::SaveSurfacePng(all.dc, (std::string(std::getenv("VANDREL_HOME")) + "/system_icons.png").c_str());
  EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), LoadIconA(nullptr, IDI_ERROR));
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(32600)), nullptr);
}

TEST(SystemIcons, DrawnAtAnotherSizeOrOnlyTheMask) {
  HICON icon = LoadIconA(nullptr, IDI_ERROR);
  Sheet big(64, 64, kGreen);
  ASSERT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 64, 64, 0, nullptr, DI_NORMAL));
  // At double size (31, 10) falls on source pixel (15, 5), red in the table above.
  EXPECT_EQ(GetPixel(big.dc, 31, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(big.dc, 0, 0), kGreen);
  Sheet masked(32, 32, RGB(255, 255, 255));
  ASSERT_TRUE(DrawIconEx(masked.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK));
  // The colour picture is white here, so black can only come from the mask.
  EXPECT_EQ(GetPixel(masked.dc, 15, 15), RGB(0, 0, 0));  // opaque
  EXPECT_EQ(GetPixel(masked.dc, 0, 0), RGB(255, 255, 255));
}

}  // namespace sysicons_test
