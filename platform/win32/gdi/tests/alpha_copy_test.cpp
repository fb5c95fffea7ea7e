// Copies between 32-bit pictures keep each pixel's fourth (alpha) byte, whichever way the
// copy goes: one to one, stretched, mirrored, or through GetDIBits and SetDIBits.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <windows.h>

namespace alphacopy {

// The four bytes differ and none is 00 or FF, so a cleared alpha (0x00112233), a forced opaque one
// (0xFF112233) or swapped colours all fail the comparison.
constexpr uint32_t kPixel = 0x80112233u;  // alpha 0x80, red 0x11, green 0x22, blue 0x33

// A positive height means bottom-up rows, so the first row in memory is the picture's lowest. Rows
// of 32-bit pixels need no padding, which lets plain uint32_t arrays serve as the bits.
BITMAPINFO ThirtyTwoBitHeader(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The pixel memory belongs to the bitmap and goes with it at DeleteObject. If creation fails, the
// pointer is null and the fill is skipped, leaving the caller to check the handle.
HBITMAP Section(LONG width, LONG height, uint32_t fill, uint32_t** pixels) {
  BITMAPINFO info = ThirtyTwoBitHeader(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  *pixels = static_cast<uint32_t*>(bits);
  for (LONG i = 0; *pixels && i < width * height; ++i) (*pixels)[i] = fill;
  return bitmap;
}

TEST(AlphaCopy, ThirtyTwoBitCopiesKeepTheAlphaByte) {
  enum How { OneToOne, Stretched, Mirrored, ThroughGetDIBits, ThroughSetDIBits };
  struct Case {
    const char* name;
    How how;
  } cases[] = {
      {"one to one", OneToOne},
      {"stretched", Stretched},
      {"mirrored", Mirrored},
      {"GetDIBits", ThroughGetDIBits},
      {"SetDIBits then GetDIBits", ThroughSetDIBits},
  };
  // Each case gets new bitmaps, and the target starts at zero, so a pixel the copy never reached
  // reads 0 and fails.
  for (const Case& c : cases) {
    uint32_t* from = nullptr;
    uint32_t* to = nullptr;
    HBITMAP source = Section(2, 2, kPixel, &from);
    HBITMAP target = Section(4, 4, 0, &to);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    HDC sourceDc = CreateCompatibleDC(nullptr), targetDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(sourceDc, source), oldTarget = SelectObject(targetDc, target);
    uint32_t got = 0;
    switch (c.how) {
      case OneToOne:
        ASSERT_TRUE(BitBlt(targetDc, 0, 0, 2, 2, sourceDc, 0, 0, SRCCOPY));
        // Picture row y starts at (3 - y) * 4, so row 0 is at index 12.
        got = to[3 * 4];  // (0, 0) of the bottom-up section
        break;
      case Stretched:
        ASSERT_TRUE(StretchBlt(targetDc, 0, 0, 4, 4, sourceDc, 0, 0, 2, 2, SRCCOPY));
        got = to[2 * 4 + 1];  // (1, 1)
        break;
      case Mirrored:
        // The negative width flips the copy left to right. The source has one colour, so this
        // checks the alpha byte and not the pixel order.
        ASSERT_TRUE(StretchBlt(targetDc, 2, 0, -2, 2, sourceDc, 0, 0, 2, 2, SRCCOPY));
        got = to[3 * 4];  // (0, 0)
        break;
      case ThroughGetDIBits: {
        BITMAPINFO info = ThirtyTwoBitHeader(2, 2);
        uint32_t out[4] = {};
        // GetDIBits requires that the bitmap is not selected into a context.
        SelectObject(sourceDc, oldSource);
        ASSERT_EQ(GetDIBits(sourceDc, source, 0, 2, out, &info, DIB_RGB_COLORS), 2);
        SelectObject(sourceDc, source);
        got = out[3];
        break;
      }
      case ThroughSetDIBits: {
        // This bitmap gives no pointer to its pixels, so they are read back with GetDIBits and the
        // alpha must survive both directions.
        HBITMAP device = CreateBitmap(2, 2, 1, 32, nullptr);
        BITMAPINFO info = ThirtyTwoBitHeader(2, 2);
        uint32_t in[4] = {kPixel, kPixel, kPixel, kPixel};
        ASSERT_EQ(SetDIBits(targetDc, device, 0, 2, in, &info, DIB_RGB_COLORS), 2);
        uint32_t out[4] = {};
        ASSERT_EQ(GetDIBits(targetDc, device, 0, 2, out, &info, DIB_RGB_COLORS), 2);
        got = out[0];
        DeleteObject(device);
        break;
      }
    }
    EXPECT_EQ(got, kPixel) << c.name << std::hex << " got " << got;
    // The bitmaps must leave their contexts before they can be deleted.
    SelectObject(sourceDc, oldSource);
    SelectObject(targetDc, oldTarget);
    DeleteDC(sourceDc);
    DeleteDC(targetDc);
    DeleteObject(source);
    DeleteObject(target);
  }
}

}  // namespace alphacopy
