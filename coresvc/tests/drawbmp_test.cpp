// DrawBmp: the bitmap's top-left part copied to a device context.
#include <gtest/gtest.h>

#include "coresvc/dosfile.h"

namespace drawbmp_test {

TEST(DrawBmp, CopiesTheTopLeftPartToThePosition) {
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ oldCanvas = SelectObject(target, canvas);
  RECT all{0, 0, 20, 20};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(target, &all, white);

  // A 6 x 6 picture: red at (0, 0), blue elsewhere in its first 3 x 3, green beyond.
  HDC source = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, 6, 6);
  HGDIOBJ oldPicture = SelectObject(source, picture);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++)
      SetPixel(source, x, y, x == 0 && y == 0 ? RGB(255, 0, 0) : x < 3 && y < 3 ? RGB(0, 0, 255) : RGB(0, 255, 0));
  SelectObject(source, oldPicture);  // DrawBmp selects it into a context of its own
  DeleteDC(source);

  DrawBmpRect rect{5, 7, 3, 3};
  EXPECT_TRUE(DrawBmp(target, picture, &rect));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(target, 5, 7));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(target, 7, 9));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(target, 8, 7));   // right of the copied part
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(target, 5, 10));  // below it
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(target, 4, 7));

  // The bitmap is free again: it can be selected elsewhere and deleted.
  EXPECT_FALSE(DrawBmp(target, nullptr, &rect));
  EXPECT_FALSE(DrawBmp(target, picture, nullptr));
  EXPECT_TRUE(DeleteObject(picture));

  SelectObject(target, oldCanvas);
  DeleteObject(canvas);
  DeleteObject(white);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
}

}  // namespace drawbmp_test
