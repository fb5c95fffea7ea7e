// The row paths of fills, transfers and text against the per-pixel paths: the same random
// operations on twin bitmaps, one drawn each way, must leave the same bits.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "rowpaths.h"
#include "win32/gdi.h"
#include "win32/gditext.h"

namespace rowpaths_test {

// Runs 200 random drawing operations per bitmap format on two bitmaps that start out equal, and
// compares their raw bytes after each one. Twin owns a bitmap and its context; Pair joins the two
// targets with a source that both read. A trial picks its random values first, then Both replays
// one callback on the two contexts, with vrgdi::gFastPaths on and then off. The bitmaps are not
// reset between trials, so each trial relies on the equality asserted by the one before.
constexpr int kW = 53;
constexpr int kH = 41;

// A memory context over a section of one depth (top-down or bottom-up), or over a
// device-dependent monochrome bitmap (depth 0).
struct Twin {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // Points into the section's own memory; null marks the device-dependent bitmap, whose bytes go
  // through GetBitmapBits and SetBitmapBits.
  BYTE* bits = nullptr;
  size_t bytes = 0;
  Twin(int depth, bool bottomUp) {
    dc = CreateCompatibleDC(nullptr);
    if (depth == 0) {
      bitmap = CreateBitmap(kW, kH, 1, 1, nullptr);
      // Rows are padded to 16 bits here: 53 pixels take (53 + 15) / 16 * 2 = 8 bytes.
      bytes = size_t((kW + 15) / 16 * 2) * kH;
    } else {
      // BITMAPINFO itself has room for one colour, so the storage adds a table of 256. The
      // vector's zeros also leave biCompression at BI_RGB.
      std::vector<BYTE> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
      auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
      info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info->bmiHeader.biWidth = kW;
      info->bmiHeader.biHeight = bottomUp ? kH : -kH;
      info->bmiHeader.biPlanes = 1;
      info->bmiHeader.biBitCount = WORD(depth);
      RGBQUAD* table = reinterpret_cast<RGBQUAD*>(storage.data() + sizeof(BITMAPINFOHEADER));
      // As 37 is odd, i * 37 differs modulo 256 for each i, so no two entries are the same colour.
      for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i * 37), BYTE(i * 91), BYTE(255 - i * 13), 0};
      void* p = nullptr;
      bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &p, nullptr, 0);
      bits = static_cast<BYTE*>(p);
      // Section rows are padded to 32 bits: at depth 24 a row is (1272 + 31) / 32 * 4 = 160 bytes,
      // 159 of them pixels. The padding is compared too.
      bytes = size_t((kW * depth + 31) / 32 * 4) * kH;
    }
    old = SelectObject(dc, bitmap);
  }
  ~Twin() {
    // A bitmap has to leave its context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<BYTE> Bits() const {
    std::vector<BYTE> out(bytes);
    if (bits != nullptr)
      std::memcpy(out.data(), bits, bytes);
    else
      GetBitmapBits(bitmap, LONG(bytes), out.data());
    return out;
  }
  void Fill(std::mt19937& random) {
    std::vector<BYTE> noise(bytes);
    for (BYTE& b : noise) b = BYTE(random());
    if (bits != nullptr)
      std::memcpy(bits, noise.data(), bytes);
    else
      SetBitmapBits(bitmap, DWORD(bytes), noise.data());
  }
};

struct Pair {
  Twin fast, slow, source;
  Pair(int depth, bool bottomUp) : fast(depth, bottomUp), slow(depth, bottomUp), source(depth, bottomUp) {}
};

// The code with the source's bit made irrelevant (as PatBlt takes them).
BYTE WithoutSource(BYTE code) {
  // Bit 4 * pattern + 2 * source + destination of a ternary code holds the result. Bits 0, 1, 4
  // and 5 are those with source 0; copied over bits 2, 3, 6 and 7 they give one answer for either
  // source. 0xB8 has low 0 and high 3, and becomes 0xF0.
  int low = code & 3, high = (code >> 4) & 3;
  return BYTE((low | low << 2) | (high | high << 2) << 4);
}

int Rand(std::mt19937& random, int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

RECT RandomRect(std::mt19937& random) {
  // Corners may lie outside the bitmap, and a right or bottom edge up to 3 before its opposite
  // gives empty and reversed rectangles.
  int l = Rand(random, -8, kW + 4), t = Rand(random, -8, kH + 4);
  return RECT{l, t, l + Rand(random, -3, kW), t + Rand(random, -3, kH)};
}

// One random operation, the same on both contexts of the pair: `draw` is called with each.
template <class Draw>
void Both(Pair& pair, Draw draw) {
  vrgdi::gFastPaths = true;
  draw(pair.fast.dc, true);
  vrgdi::gFastPaths = false;
  draw(pair.slow.dc, false);
  // The switch is global, so it goes back on for whatever draws next.
  vrgdi::gFastPaths = true;
}

TEST(FastPaths, MatchThePixelPathsOnRandomOperationsAndClips) {
  const BYTE common[] = {0x00, 0xFF, 0xCC, 0xEE, 0x88, 0x66, 0xF0, 0x5A, 0x55, 0xB8, 0xE2, 0x1D, 0xAA};
  struct Format {
    int depth;
    bool bottomUp;
  } formats[] = {{32, false}, {32, true}, {24, false}, {16, true}, {8, false}, {4, true}, {1, false}, {0, false}};
  // The fixed seed repeats the same trials on each run of a build, so a reported trial can be
  // found again.
  std::mt19937 random(20261215);
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
  const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  SetBitmapBits(mono, sizeof checker, checker);
  HFONT font = CreateFontA(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  for (const Format& format : formats) {
    SCOPED_TRACE(testing::Message() << "depth " << format.depth << (format.bottomUp ? " bottom-up" : ""));
    Pair pair(format.depth, format.bottomUp);
    pair.fast.Fill(random);
    pair.slow.Fill(random);
    // The fast twin's noise replaces the slow twin's, so both start with the same bytes.
    std::vector<BYTE> start = pair.fast.Bits();
    if (pair.slow.bits != nullptr)
      std::memcpy(pair.slow.bits, start.data(), start.size());
    else
      SetBitmapBits(pair.slow.bitmap, DWORD(start.size()), start.data());
    pair.source.Fill(random);
    // Only a 32-bit target gets a 1-bit source, so operation 8 converts between depths for every
    // format.
    Twin other(format.depth == 32 ? 1 : 32, false);  // a source of another format
    other.Fill(random);
    HBITMAP colourPattern = CreateCompatibleBitmap(pair.source.dc, 5, 3);
    {
      HDC paint = CreateCompatibleDC(nullptr);
      HGDIOBJ was = SelectObject(paint, colourPattern);
      // i walks the 5 by 3 tile row by row: i = 7 is pixel (2, 1).
      for (int i = 0; i < 15; ++i) SetPixel(paint, i % 5, i / 5, RGB(i * 17, 255 - i * 9, i * 40));
      SelectObject(paint, was);
      DeleteDC(paint);
    }
    for (int trial = 0; trial < 200; ++trial) {
      SCOPED_TRACE(testing::Message() << "trial " << trial);
      // A clip: none, a rectangle, or a union of rectangles with a hole.
      int clipKind = Rand(random, 0, 2);
      HRGN clip = nullptr;
      if (clipKind > 0) {
        RECT a = RandomRect(random);
        clip = CreateRectRgn(a.left, a.top, a.right, a.bottom);
        if (clipKind == 2) {
          for (int k = 0; k < 3; ++k) {
            RECT b = RandomRect(random);
            HRGN more = CreateRectRgn(b.left, b.top, b.right, b.bottom);
            CombineRgn(clip, clip, more, k == 2 ? RGN_DIFF : RGN_OR);
            DeleteObject(more);
          }
        }
      }
      // A brush: solid, hatched (either background mode), monochrome or colour pattern.
      HBRUSH brush;
      switch (Rand(random, 0, 3)) {
        case 0: brush = CreateSolidBrush(RGB(Rand(random, 0, 255), Rand(random, 0, 255), Rand(random, 0, 255))); break;
        case 1: brush = CreateHatchBrush(Rand(random, HS_HORIZONTAL, HS_DIAGCROSS), RGB(200, 10, 90)); break;
        case 2: brush = CreatePatternBrush(mono); break;
        default: brush = CreatePatternBrush(colourPattern); break;
      }
      int bkMode = Rand(random, 0, 1) ? OPAQUE : TRANSPARENT;
      int orgX = Rand(random, -9, 9), orgY = Rand(random, -9, 9);
      int op = Rand(random, 0, 9);
      // Negative extents mirror the source, and zero can come up too.
      int sw = Rand(random, -kW, kW), sh = Rand(random, -kH, kH);
      int stretchMode = Rand(random, BLACKONWHITE, HALFTONE);
      RECT r = RandomRect(random);
      // One time in three this is any of the 256 codes, otherwise one from the table, whose last
      // index is 12.
      BYTE code = Rand(random, 0, 2) == 0 ? BYTE(Rand(random, 0, 255)) : common[Rand(random, 0, 12)];
      int sx = Rand(random, -10, kW), sy = Rand(random, -10, kH);
      int rop2 = Rand(random, R2_BLACK, R2_WHITE);
      // A polygon outlined by a one-pixel pen, solid or dashed, and a line beside it.
      POINT corners[5];
      for (POINT& c : corners) c = POINT{Rand(random, -10, kW + 10), Rand(random, -10, kH + 10)};
      int penStyle = Rand(random, 0, 1) ? PS_SOLID : PS_DASH;
      COLORREF penColour = RGB(Rand(random, 0, 255), Rand(random, 0, 255), Rand(random, 0, 255));
      // Rand must not be called in here: the callback runs twice, and the second context would get
      // other values.
      Both(pair, [&](HDC dc, bool) {
        // A null region removes the clip left by the previous trial.
        SelectClipRgn(dc, clip);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        SetBkMode(dc, bkMode);
        SetBkColor(dc, RGB(20, 240, 60));
        SetTextColor(dc, RGB(250, 30, 0));
        SetBrushOrgEx(dc, orgX, orgY, nullptr);
        DWORD rop = DWORD(code) << 16;
        switch (op) {
          case 0: FillRect(dc, &r, brush); break;
          case 1: InvertRect(dc, &r); break;
          case 2:
            PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DWORD(WithoutSource(code)) << 16);
            break;
          case 3: BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pair.source.dc, sx, sy, rop); break;
          // Source and target are the same bitmap and may overlap, so the order in which pixels
          // are copied matters.
          case 4: BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, dc, sx, sy, rop); break;
          case 5: {
            SetROP2(dc, rop2);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
            // The swapped axes give a second shape elsewhere: {5, 10, 30, 20} is drawn as 10, 5,
            // 20, 30.
            Rectangle(dc, r.top, r.left, r.bottom, r.right);
            SelectObject(dc, oldPen);
            // The mode would outlast the trial in the context, so each case that changes it sets
            // it back.
            SetROP2(dc, R2_COPYPEN);
            break;
          }
          case 7:  // stretched or mirrored, in each stretch mode
            SetStretchBltMode(dc, stretchMode);
            StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pair.source.dc, sx, sy, sw, sh, rop);
            SetStretchBltMode(dc, BLACKONWHITE);
            break;
          case 8: BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, other.dc, sx, sy, rop); break;
          case 6: {
            SetROP2(dc, rop2);
            HPEN pen = CreatePen(penStyle, 1, penColour);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            Polygon(dc, corners, 5);
            MoveToEx(dc, r.left, r.top, nullptr);
            LineTo(dc, r.right, r.bottom);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            SetROP2(dc, R2_COPYPEN);
            break;
          }
          default: {
            HGDIOBJ oldFont = SelectObject(dc, font);
            TextOutA(dc, r.left, r.top, "Quiz Wg#", 8);
            SelectObject(dc, oldFont);
            break;
          }
        }
        // The brush must be out of both contexts before it is deleted below.
        SelectObject(dc, oldBrush);
      });
      // The first difference ends the test, since later trials would only carry it along.
      ASSERT_EQ(pair.fast.Bits(), pair.slow.Bits()) << "operation " << op << " code " << int(code);
      DeleteObject(brush);
      if (clip != nullptr) DeleteObject(clip);
    }
    DeleteObject(colourPattern);
  }
  DeleteObject(font);
  DeleteObject(mono);
}

}  // namespace rowpaths_test
