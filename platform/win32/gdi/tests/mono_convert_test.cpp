// Copies between monochrome bitmaps and 1-bpp device-independent ones: the contexts' text
// and background colours decide, not the nearest colour.
#include <gtest/gtest.h>
#include <cstring>
#include <windows.h>

namespace monoconvert {

// A 1-bpp section of four pixels in a row, with a two-colour table; the pixels are the
// top four bits of `bits`.
HBITMAP OneBitSection(COLORREF zero, COLORREF one, BYTE bits, BYTE** pixels) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 4;
  info.header.biHeight = 1;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.colours[0] = RGBQUAD{GetBValue(zero), GetGValue(zero), GetRValue(zero), 0};
  info.colours[1] = RGBQUAD{GetBValue(one), GetGValue(one), GetRValue(one), 0};
  void* bits0 = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits0, nullptr, 0);
  *pixels = static_cast<BYTE*>(bits0);
  if (*pixels) (*pixels)[0] = bits;
  return section;
}

TEST(MonoConvert, OneBitSectionToMonochromeByTheSourceBackground) {
  struct Case {
    const char* name;
    COLORREF zero, one;  // the section's table
    BYTE pixels;         // the section's four pixels (top bits)
    COLORREF sourceBk;   // the source context's background colour
    BYTE expected;       // the monochrome bitmap's four pixels (top bits)
  } cases[] = {
      {"black and white, white background", RGB(0, 0, 0), RGB(255, 255, 255), 0x50, RGB(255, 255, 255), 0x50},
      {"black and white, black background", RGB(0, 0, 0), RGB(255, 255, 255), 0x50, RGB(0, 0, 0), 0xA0},
      {"inverted table, white background", RGB(255, 255, 255), RGB(0, 0, 0), 0x50, RGB(255, 255, 255), 0xA0},
      {"two colours, red background", RGB(255, 0, 0), RGB(0, 0, 255), 0x50, RGB(255, 0, 0), 0xA0},
      {"two colours, background in neither", RGB(255, 0, 0), RGB(0, 0, 255), 0x50, RGB(255, 255, 255), 0x00},
  };
  for (const Case& c : cases) {
    BYTE* pixels = nullptr;
    HBITMAP section = OneBitSection(c.zero, c.one, c.pixels, &pixels);
    ASSERT_NE(section, nullptr) << c.name;
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
    HDC source = CreateCompatibleDC(nullptr), target = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, section), oldTarget = SelectObject(target, mono);
    SetBkColor(source, c.sourceBk);
    ASSERT_TRUE(BitBlt(target, 0, 0, 4, 1, source, 0, 0, SRCCOPY)) << c.name;
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    BYTE row[2] = {};
    ASSERT_EQ(GetBitmapBits(mono, sizeof row, row), 2) << c.name;
    EXPECT_EQ(row[0] & 0xF0, c.expected) << c.name;
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(mono);
    DeleteObject(section);
  }
}

TEST(MonoConvert, MonochromeToOneBitSectionByTheTargetColours) {
  struct Case {
    const char* name;
    COLORREF text, bk;  // the target context's colours: monochrome 0 is text, 1 background
    BYTE expected;      // the section's pixels (table black, white)
  } cases[] = {
      {"black text on white", RGB(0, 0, 0), RGB(255, 255, 255), 0x50},
      {"white text on black", RGB(255, 255, 255), RGB(0, 0, 0), 0xA0},
  };
  for (const Case& c : cases) {
    BYTE* pixels = nullptr;
    HBITMAP section = OneBitSection(RGB(0, 0, 0), RGB(255, 255, 255), 0x00, &pixels);
    ASSERT_NE(section, nullptr);
    BYTE monoBits[2] = {0x50, 0};
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, monoBits);
    HDC source = CreateCompatibleDC(nullptr), target = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, mono), oldTarget = SelectObject(target, section);
    SetTextColor(target, c.text);
    SetBkColor(target, c.bk);
    ASSERT_TRUE(BitBlt(target, 0, 0, 4, 1, source, 0, 0, SRCCOPY)) << c.name;
    EXPECT_EQ(pixels[0] & 0xF0, c.expected) << c.name;
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(mono);
    DeleteObject(section);
  }
}

// Pens, brushes and patterns on a monochrome bitmap: a colour that is black or white draws
// itself; any other colour draws what the background colour is not nearest to.
TEST(MonoConvert, InkOnMonochromeByTheBackground) {
  struct Case {
    const char* name;
    COLORREF ink, bk;
    BYTE expected;  // the pixel drawn: 0 black, 1 white
  } cases[] = {
      {"black on white", RGB(0, 0, 0), RGB(255, 255, 255), 0},
      {"white on white", RGB(255, 255, 255), RGB(255, 255, 255), 1},
      {"light grey on white shows", RGB(200, 200, 200), RGB(255, 255, 255), 0},
      {"dark grey on black shows", RGB(60, 60, 60), RGB(0, 0, 0), 1},
      {"red on a light grey background", RGB(255, 0, 0), RGB(192, 192, 192), 0},
  };
  enum Tool { Pen, Brush, Pattern };
  for (Tool tool : {Pen, Brush, Pattern}) {
    for (const Case& c : cases) {
      HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, mono);
      PatBlt(dc, 0, 0, 8, 8, c.expected ? BLACKNESS : WHITENESS);  // the other colour first
      SetBkColor(dc, c.bk);
      HGDIOBJ made = nullptr;
      if (tool == Pen) {
        made = CreatePen(PS_SOLID, 1, c.ink);
        HGDIOBJ previous = SelectObject(dc, made);
        MoveToEx(dc, 0, 2, nullptr);
        LineTo(dc, 8, 2);
        SelectObject(dc, previous);
      } else {
        HBITMAP colour = nullptr;
        if (tool == Brush) {
          made = CreateSolidBrush(c.ink);
        } else {
          // An 8 x 8 pattern of the ink colour, from a 24-bit section.
          BITMAPINFO info{};
          info.bmiHeader.biSize = sizeof info.bmiHeader;
          info.bmiHeader.biWidth = 8;
          info.bmiHeader.biHeight = 8;
          info.bmiHeader.biPlanes = 1;
          info.bmiHeader.biBitCount = 24;
          void* bits = nullptr;
          colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
          ASSERT_NE(colour, nullptr);
          BYTE* p = static_cast<BYTE*>(bits);
          for (int i = 0; i < 64; ++i) {
            p[i * 3] = GetBValue(c.ink);
            p[i * 3 + 1] = GetGValue(c.ink);
            p[i * 3 + 2] = GetRValue(c.ink);
          }
          made = CreatePatternBrush(colour);
        }
        RECT all{0, 0, 8, 8};
        FillRect(dc, &all, static_cast<HBRUSH>(made));
        if (colour) DeleteObject(colour);
      }
      SelectObject(dc, old);
      BYTE rows[16] = {};
      ASSERT_EQ(GetBitmapBits(mono, sizeof rows, rows), 16);
      EXPECT_EQ((rows[2 * 2] >> 7) & 1, c.expected) << c.name << " tool " << tool;
      DeleteObject(made);
      DeleteDC(dc);
      DeleteObject(mono);
    }
  }
}

}  // namespace monoconvert
