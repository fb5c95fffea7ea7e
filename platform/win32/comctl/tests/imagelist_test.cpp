// Image lists: adding strips with a mask colour or a mask bitmap, drawing in each style
// over a known background, overlays, replacing and removing.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <windows.h>

namespace imagelist_test {

// Each image list test builds its own list and source bitmaps, with MakeBitmap turning a function
// of x and y into pixels. Drawing goes into a Canvas that starts out red, and At reads single
// pixels back, so a red result means nothing was painted there. The expected coordinates follow
// from the strip layout plus the position passed to the draw call. The last test draws nothing and
// checks class registration instead.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A 32-bit bitmap of width x height filled by `colour(x, y)`.
template <typename F>
HBITMAP MakeBitmap(int width, int height, F colour) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so row 0 is the top one and y * width + x below
  // addresses the pixel that colour(x, y) describes.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF c = colour(x, y);
      // COLORREF keeps red in its low byte while a 32-bit DIB pixel keeps blue there, so the
      // channels are reassembled: kBlue, 0x00FF0000 as a COLORREF, is stored as 0x000000FF.
      pixels[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bitmap;
}

// A memory context over a red 16x8 canvas.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = MakeBitmap(16, 8, [](int, int) { return kRed; });
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// Two 4x4 images: the first blue with a key-coloured left column, the second green.
HBITMAP TwoImageStrip() {
  return MakeBitmap(8, 4, [](int x, int) { return x == 0 ? kKey : x < 4 ? kBlue : kGreen; });
}

TEST(ImageList, AddMaskedSplitsTheStripAndDrawsTransparently) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
  ASSERT_NE(list, nullptr);
  HBITMAP strip = TwoImageStrip();
  // The result is the index of the first image added. The strip is 8 wide and the images are 4, so
  // one call adds images 0 and 1.
  EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 4);
  EXPECT_EQ(cy, 4);

  Canvas canvas;
  // With the origin at (2, 2), image pixel (0, 1) lands on canvas (2, 3) and (1, 1) on (3, 3).
  ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 2, 2, ILD_TRANSPARENT));
  EXPECT_EQ(canvas.At(2, 3), kRed);                                   // masked column shows the background
  EXPECT_EQ(canvas.At(3, 3), kBlue);                                  // image
  EXPECT_EQ(canvas.At(1, 3), kRed);                                   // outside the image untouched
  ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 8, 0, ILD_NORMAL));  // no background colour: transparent too
  EXPECT_EQ(canvas.At(8, 0), kGreen);
  EXPECT_EQ(canvas.At(12, 0), kRed);
  ImageList_Destroy(list);
  DeleteObject(strip);
}

TEST(ImageList, DrawStylesTable) {
  // Created with room for one image, so adding the two-image strip also makes the list grow.
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP strip = TwoImageStrip();
  ImageList_AddMasked(list, strip, kKey);
  struct Case {
    const char* name;
    COLORREF background;  // list background colour
    UINT style;
    COLORREF masked;  // expected at the masked pixel (0,0)
    COLORREF opaque;  // expected at an image pixel (1,0)
  } cases[] = {
      {"normal with background", kGreen, ILD_NORMAL, kGreen, kBlue},
      {"transparent ignores background", kGreen, ILD_TRANSPARENT, kRed, kBlue},
      {"mask", CLR_NONE, ILD_MASK, RGB(255, 255, 255), RGB(0, 0, 0)},
      {"selected blends half", CLR_NONE, ILD_SELECTED, kRed, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    // The list is shared by all cases, so each sets its own background. The last row leaves
    // CLR_NONE behind, which the check after the loop relies on.
    ImageList_SetBkColor(list, c.background);
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, c.style));
    EXPECT_EQ(canvas.At(0, 0), c.masked);
    // The blend depends on the system highlight colour, so the table's opaque value is not used
    // here. Each channel is the mean of image and highlight: a highlight blue of 215 gives (255 +
    // 215) / 2 = 235, with 1 allowed for rounding.
    if (c.style == ILD_SELECTED) {
      COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
      COLORREF got = canvas.At(1, 0);
      EXPECT_NEAR(GetBValue(got), (255 + GetBValue(highlight)) / 2, 1);
      EXPECT_NEAR(GetRValue(got), GetRValue(highlight) / 2, 1);
    } else {
      EXPECT_EQ(canvas.At(1, 0), c.opaque);
    }
  }
  EXPECT_EQ(ImageList_GetBkColor(list), static_cast<COLORREF>(CLR_NONE));
  ImageList_Destroy(list);
  DeleteObject(strip);
}

TEST(ImageList, MaskBitmapOverlayAndPartialDraw) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP image = MakeBitmap(4, 4, [](int, int) { return kBlue; });
  // White mask pixels are transparent: here the bottom half.
  HBITMAP mask = MakeBitmap(4, 4, [](int, int y) { return y >= 2 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  EXPECT_EQ(ImageList_Add(list, image, mask), 0);
  HBITMAP dot = MakeBitmap(4, 4, [](int x, int y) { return x == 3 && y == 3 ? kGreen : kKey; });
  EXPECT_EQ(ImageList_AddMasked(list, dot, kKey), 1);
  // Image 1 becomes overlay number 1. Overlays are numbered from 1, separately from image indices.
  EXPECT_TRUE(ImageList_SetOverlayImage(list, 1, 1));
  EXPECT_FALSE(ImageList_SetOverlayImage(list, 1, 5));

  Canvas canvas;
  // The macro shifts the overlay number into its own bits of the style, so it combines with the
  // drawing flags.
  ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
  EXPECT_EQ(canvas.At(0, 0), kBlue);
  EXPECT_EQ(canvas.At(0, 3), kRed);
  EXPECT_EQ(canvas.At(3, 3), kGreen);  // the overlay's one opaque pixel
  // The size 2x2 limits drawing to x 8 to 9 and y 0 to 1. Image pixel (2, 0) is blue too, so red
  // at (10, 0) shows the clipping.
  ImageList_DrawEx(list, 0, canvas.dc, 8, 0, 2, 2, CLR_NONE, CLR_DEFAULT, ILD_NORMAL);
  EXPECT_EQ(canvas.At(9, 1), kBlue);
  EXPECT_EQ(canvas.At(10, 0), kRed);  // outside the 2x2 part
  ImageList_Destroy(list);
  for (HBITMAP b : {image, mask, dot}) DeleteObject(b);
}

TEST(ImageList, ReplaceRemoveInfoAndBadArguments) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
  HBITMAP strip = TwoImageStrip();
  HBITMAP red = MakeBitmap(4, 4, [](int, int) { return kRed; });
  EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
  EXPECT_EQ(ImageList_Add(list, red, nullptr), 2);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(list, 2, &info));
  EXPECT_NE(info.hbmImage, nullptr);
  EXPECT_EQ(info.hbmMask, nullptr);  // no ILC_MASK
  // Image 2 starts at 2 * 4 = 8.
  EXPECT_EQ(info.rcImage.left, 8);
  EXPECT_EQ(info.rcImage.right, 12);

  EXPECT_TRUE(ImageList_Replace(list, 0, red, nullptr));
  // The images are now red, green, red. Removing the green one moves the last down to index 1,
  // which leaves index 2 out of range for the draw below.
  EXPECT_TRUE(ImageList_Remove(list, 1));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  Canvas canvas;
  ImageList_Draw(list, 1, canvas.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(canvas.At(0, 0), kRed);
  EXPECT_FALSE(ImageList_Remove(list, 5));
  EXPECT_FALSE(ImageList_Draw(list, 2, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Replace(list, -2, red, nullptr));
  // Failure is -1 because 0 is a valid first index.
  EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
  EXPECT_TRUE(ImageList_SetImageCount(list, 5));
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  // Changing the icon size also discards a list's images; this one is already empty.
  EXPECT_TRUE(ImageList_SetIconSize(list, 8, 8));
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(ImageList_Create(0, 4, ILC_COLOR32, 1, 1), nullptr);
  EXPECT_EQ(ImageList_GetImageCount(nullptr), 0);
  EXPECT_FALSE(ImageList_Destroy(nullptr));
  ImageList_Destroy(list);
  DeleteObject(strip);
  DeleteObject(red);
}

TEST(CommonControls, InitRegistersTheClassesAndChecksTheSize) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&init));
  // Only the size changes, so the refusal can come from nothing else.
  init.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&init));
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
  for (const char* name : {PROGRESS_CLASSA, TRACKBAR_CLASSA, UPDOWN_CLASSA, STATUSCLASSNAMEA, WC_TABCONTROLA}) {
    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(nullptr, name, &info)) << name;
  }
}

}  // namespace imagelist_test
