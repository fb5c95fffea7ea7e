// Printer pages kept as what was drawn on them: painted, they are the picture the same
// drawing gives pixel by pixel; drawing that depends on the pixels beneath becomes a picture
// of what it changed, and the page stays its drawings.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "win32/errors.h"
#include "win32/gdisurface.h"
#include "win32/testhooks.h"
#include "testsupport/canvas.h"

namespace printer_drawings_test {

int KeepDocument(HDC, const char*, int) { return 1; }

HBITMAP Picture(HDC dc) {
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 30);
  HGDIOBJ old = SelectObject(memory, bitmap);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) SetPixel(memory, x, y, RGB(x * 6, y * 8, (x + y) * 3));
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}

void Blit(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop, int mode = COLORONCOLOR) {
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = Picture(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SetStretchBltMode(dc, mode);
  StretchBlt(dc, x, y, w, h, memory, sx, sy, sw, sh, rop);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

void Shapes(HDC dc) {
  Rectangle(dc, 100, 100, 900, 500);
  HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, 12, RGB(200, 0, 0)));
  HGDIOBJ brush = SelectObject(dc, CreateSolidBrush(RGB(0, 90, 200)));
  Rectangle(dc, 1000, 100, 1800, 700);
  Ellipse(dc, 200, 800, 1200, 1400);
  POINT star[] = {{2000, 800}, {2300, 1500}, {1700, 1000}, {2400, 1000}, {1800, 1500}};
  Polygon(dc, star, 5);
  MoveToEx(dc, 100, 1600, nullptr);
  LineTo(dc, 2500, 2100);  // a wide diagonal
  DeleteObject(SelectObject(dc, pen));
  DeleteObject(SelectObject(dc, brush));
  RECT r{2600, 100, 3400, 600};
  FillRect(dc, &r, HBRUSH(GetStockObject(GRAY_BRUSH)));
  FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  PatBlt(dc, 2700, 700, 400, 100, BLACKNESS);
  pen = SelectObject(dc, CreatePen(PS_DASH, 1, RGB(0, 120, 0)));
  MoveToEx(dc, 100, 2300, nullptr);
  LineTo(dc, 3000, 2450);
  DeleteObject(SelectObject(dc, pen));
}

void Pictures(HDC dc) {
  Blit(dc, 100, 100, 160, 120, 0, 0, 40, 30, SRCCOPY);
  Blit(dc, 900, 100, -400, 300, 0, 0, 40, 30, SRCCOPY);      // mirrored
  Blit(dc, 100, 1000, 400, 300, -20, -10, 40, 30, SRCCOPY);  // partly beyond the source: left alone
  // Through a clip region of two parts.
  HRGN a = CreateRectRgn(1000, 900, 1300, 1600), b = CreateRectRgn(1500, 1100, 2200, 1300);
  CombineRgn(a, a, b, RGN_OR);
  SelectClipRgn(dc, a);
  Blit(dc, 900, 900, 1400, 800, 0, 0, 40, 30, SRCCOPY);
  RECT r{900, 1400, 2400, 1500};
  FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  SelectClipRgn(dc, nullptr);
  DeleteObject(a);
  DeleteObject(b);
}

// Shrunk below their own size (the page picture has a quarter of the device's pixels).
void ShrunkPictures(HDC dc) {
  Blit(dc, 100, 100, 80, 60, 0, 0, 40, 30, SRCCOPY, BLACKONWHITE);
  Blit(dc, 400, 100, 100, 40, 0, 0, 40, 30, SRCCOPY, WHITEONBLACK);
  Blit(dc, 700, 100, 60, 100, 0, 0, 40, 30, SRCCOPY, COLORONCOLOR);
  Blit(dc, 100, 400, 2000, 1500, 0, 0, 40, 30, SRCCOPY, BLACKONWHITE);  // enlarged: nothing to combine
}

void Texts(HDC dc) {
  HFONT font = CreateFontA(-120, 0, 0, 0, FW_BOLD, 0, TRUE, TRUE, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{100, 100, 2000, 400};
  FillRect(dc, &r, HBRUSH(GetStockObject(GRAY_BRUSH)));
  SetBkColor(dc, RGB(255, 255, 0));
  TextOutA(dc, 150, 150, "Underlined and struck", 21);
  SelectObject(dc, old);
  DeleteObject(font);
}

// Texts turned up, down and aslant over a fill: transparent, on an opaque cell, underlined.
void TurnedTexts(HDC dc) {
  RECT r{100, 100, 3000, 3000};
  FillRect(dc, &r, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
  struct Turn {
    int tenths, x, y, mode;
    BOOL underline;
  } turns[] = {{900, 400, 2800, TRANSPARENT, FALSE}, {2700, 1200, 300, OPAQUE, FALSE}, {450, 1600, 2800, TRANSPARENT, TRUE}};
  SetBkColor(dc, RGB(255, 255, 0));
  for (const Turn& t : turns) {
    HFONT font = CreateFontA(-120, 0, t.tenths, t.tenths, FW_NORMAL, 0, t.underline, 0, ANSI_CHARSET, 0, 0, 0, 0,
                             "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, t.mode);
    TextOutA(dc, t.x, t.y, "Turned words", 12);
    DeleteObject(SelectObject(dc, old));
  }
}

void Inverted(HDC dc) {
  Shapes(dc);
  RECT r{100, 100, 4000, 4500};  // most of the page
  InvertRect(dc, &r);
  Rectangle(dc, 600, 2600, 1600, 3000);  // drawn after: a drawing again
}

// An inverted box and XOR-ed pictures and patterns, each a small part of the page: pictures
// of their own boxes.
void InvertedBoxes(HDC dc) {
  Shapes(dc);
  RECT r{500, 300, 2000, 1200};
  InvertRect(dc, &r);
  Blit(dc, 1500, 1000, 800, 600, 0, 0, 40, 30, SRCINVERT);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
  PatBlt(dc, 2500, 1500, 600, 900, PATINVERT);
  SelectObject(dc, brush);
  Rectangle(dc, 600, 2600, 1600, 3000);
}

void Xored(HDC dc) {
  Pictures(dc);
  SetROP2(dc, R2_XORPEN);
  HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, 20, RGB(255, 255, 0)));
  MoveToEx(dc, 0, 1000, nullptr);
  LineTo(dc, 2500, 1200);
  DeleteObject(SelectObject(dc, pen));
  SetROP2(dc, R2_COPYPEN);
  Blit(dc, 200, 2000, 800, 600, 0, 0, 40, 30, SRCINVERT);
}

// An XOR-ed ellipse (drawn on the page's pixels) and a page read, then more drawn.
void OnThePixels(HDC dc) {
  Shapes(dc);
  SetROP2(dc, R2_XORPEN);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Ellipse(dc, 600, 600, 1400, 1200);
  SelectObject(dc, brush);
  SetROP2(dc, R2_COPYPEN);
  GetPixel(dc, 700, 900);
  Rectangle(dc, 600, 2600, 1600, 3000);
}

// Each page is drawn twice: kept as its drawings, and as the picture the raster draws pixel
// by pixel; painted, the first is the second. Pictures of boxes made at the device's
// resolution (four of the page picture's pixels each way) are painted at the page's, so they
// may differ along the edges of what they show (a wide pen's, a polygon's): at most
// `perMille` of the inked pixels (measured: 466 of 198 882, 600 of 1 044 659, 430 of 64 993).
// Patterns, drawn at the device's resolution, are below.
TEST(PrinterDrawings, PagesPaintAsTheyAreDrawnPixelByPixel) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  struct Case {
    const char* name;
    void (*draw)(HDC);
    size_t perMille;
  } cases[] = {{"boxes, frames, fills, shapes and lines", Shapes, 0},
               {"pictures, mirrored, beyond their source and clipped", Pictures, 0},
               {"pictures shrunk, their pixels combined by the stretch mode", ShrunkPictures, 0},
               {"text backgrounds, underline and strike-out", Texts, 0},
               {"turned texts, on opaque cells and underlined", TurnedTexts, 0},
               {"inverted and XOR-ed boxes", InvertedBoxes, 10},
               {"most of the page inverted", Inverted, 10},
               {"an XOR pen and an XOR picture, each a picture of its box", Xored, 10},
               {"an XOR-ed ellipse and a page read, then more drawn", OnThePixels, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "Drawings", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    c.draw(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    vrplat::SetPrinterPagesStayPictures(true);
    GetPixel(dc, 0, 0);  // the second page is its picture from the start
    c.draw(dc);
    ASSERT_GT(EndPage(dc), 0);
    vrplat::SetPrinterPagesStayPictures(false);
    ASSERT_GT(EndDoc(dc), 0);

    vrplat::gdi::PrintedPage page;
    const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
    ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn));
    EXPECT_EQ(page.pixels, nullptr);
    EXPECT_FALSE(drawn->empty());
    ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 1, page, drawn));
    EXPECT_NE(page.pixels, nullptr);
    EXPECT_TRUE(drawn->empty());

    vrplat::gdi::PrintedPage kept, pixelled;
    ASSERT_TRUE(vrplat::gdi::GetPrintedPage(dc, 0, kept));
    ASSERT_TRUE(vrplat::gdi::GetPrintedPage(dc, 1, pixelled));
    ASSERT_EQ(kept.width, pixelled.width);
    ASSERT_EQ(kept.height, pixelled.height);
    size_t differing = 0, inked = 0;
    for (size_t i = 0; i < size_t(kept.width) * size_t(kept.height); i++) {
      differing += (kept.pixels[i] & 0xFFFFFF) != (pixelled.pixels[i] & 0xFFFFFF);
      inked += (pixelled.pixels[i] & 0xFFFFFF) != 0xFFFFFF;
    }
    EXPECT_LE(differing, inked * c.perMille / 1000);
    EXPECT_GT(inked, 10000u);  // the case drew something
    DeleteDC(dc);
  }
  vrplat::gdi::SetPrintPath(nullptr);
}

// A brush's pattern is drawn at the device's resolution, a pattern pixel a device pixel:
// each fill of a pattern or hatch is a picture of its box with the device's pixels, whatever
// fills it (a box, a polygon, a pattern transfer, a pie or chord); a hatch's gaps show the grey
// beneath.
TEST(PrinterDrawings, PatternsArePicturesAtTheDevicesResolution) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const int scale = GetDeviceCaps(dc, LOGPIXELSX) / vrplat::gdi::PrinterPictureDpi();
  ASSERT_GT(scale, 1);
  DOCINFOA info{sizeof(DOCINFOA), "Patterns", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  // Columns a device pixel wide: a monochrome pattern of 0xAA rows, black and white.
  const WORD rows[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH columns = CreatePatternBrush(bits);
  SetTextColor(dc, RGB(0, 0, 160));
  SetBkColor(dc, RGB(255, 255, 255));
  RECT box{400, 400, 800, 600};
  FillRect(dc, &box, columns);
  HGDIOBJ old = SelectObject(dc, columns);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  POINT triangle[] = {{1000, 400}, {1400, 400}, {1000, 800}};
  Polygon(dc, triangle, 3);
  PatBlt(dc, 1600, 400, 400, 200, PATCOPY);
  Pie(dc, 2200, 400, 2600, 800, 2600, 600, 2400, 400);
  Chord(dc, 2800, 400, 3200, 800, 3200, 800, 2800, 400);
  SelectObject(dc, pen);
  SelectObject(dc, old);
  RECT grey{400, 1000, 1200, 1400};
  FillRect(dc, &grey, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(160, 0, 160));
  RECT hatched{600, 1100, 1000, 1300};
  FillRect(dc, &hatched, hatch);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(hatch);
  DeleteObject(columns);
  DeleteObject(bits);

  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn));
  int columned = 0, hatches = 0, shown = 0, alike = 0, rounded = 0;
  for (const vrplat::gdi::PrintedDrawing& d : *drawn) {
    if (!d.picture) {
      // Nothing of a pattern is a plain fill of the page's pixels.
      for (const RECT& r : d.rects) EXPECT_GE(r.top, 1000 / scale) << "a fill at " << r.left << "," << r.top;
      continue;
    }
    const LONG w = d.box.right - d.box.left, h = d.box.bottom - d.box.top;
    ASSERT_EQ(d.width, w * scale) << "a picture with the device's pixels";
    ASSERT_EQ(d.height, h * scale);
    const uint32_t* px = d.Pixels();
    const LONG y = d.height / 2;
    const uint32_t* row = px + size_t(y) * size_t(d.width);
    if (d.box.top < 1000 / scale) {
      // Each drawn pixel unlike the next: the columns alternate at every device pixel.
      auto shows = [&](LONG x) {
        POINT p{d.box.left + x / scale, d.box.top + y / scale};
        for (const RECT& r : d.rects)
          if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
        return false;
      };
      for (LONG x = 0; x + 1 < d.width; ++x) {
        if (!shows(x) || !shows(x + 1)) continue;
        ++shown;
        alike += row[x] == row[x + 1];
      }
      ++columned;
      rounded += d.box.left >= 2200 / scale;
    } else {
      // The hatch's lines a device pixel across, the grey between them.
      int line = 0, runs = 0;
      for (LONG x = 0; x < d.width; ++x) {
        bool on = (row[x] & 0xFFFFFF) == 0xA000A0;
        EXPECT_TRUE(on || (row[x] & 0xFFFFFF) == 0xC0C0C0) << std::hex << row[x];
        line += on;
        runs += on && (x == 0 || (row[x - 1] & 0xFFFFFF) != 0xA000A0);
      }
      EXPECT_EQ(line, runs) << "lines wider than a pixel";
      EXPECT_EQ(line, d.width / 8);
      ++hatches;
    }
  }
  EXPECT_GE(columned, 5) << "the box, the polygon's rows, the transfer, the pie and the chord";
  EXPECT_EQ(rounded, 2) << "the pie and the chord a picture each";
  EXPECT_GT(shown, 1000);
  EXPECT_EQ(alike, 0) << "columns wider than a pixel";
  EXPECT_EQ(hatches, 1);
  DeleteDC(dc);
  vrplat::gdi::SetPrintPath(nullptr);
}

// A drawing on the page's pixels leaves the page its drawings: the texts and fills before and
// after it keep their form, the pixels it changed (and only those) become a picture, and a
// page read adds nothing.
TEST(PrinterDrawings, ADrawingOnThePixelsKeepsThePageItsDrawings) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Pixels", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  TextOutA(dc, 100, 100, "before", 6);
  RECT black{400, 400, 1200, 800};
  FillRect(dc, &black, HBRUSH(GetStockObject(BLACK_BRUSH)));
  SetROP2(dc, R2_NOT);
  Ellipse(dc, 800, 600, 1600, 1400);
  SetROP2(dc, R2_COPYPEN);
  EXPECT_EQ(GetPixel(dc, 500, 500), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1000, 700), RGB(255, 255, 255)) << "the black box inverted within the ellipse";
  EXPECT_EQ(GetPixel(dc, 1400, 1000), RGB(0, 0, 0)) << "white inverted";
  RECT after{2000, 400, 2400, 800};
  FillRect(dc, &after, HBRUSH(GetStockObject(GRAY_BRUSH)));
  TextOutA(dc, 100, 2000, "after", 5);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);

  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn));
  EXPECT_EQ(page.pixels, nullptr);
  const std::vector<vrplat::gdi::PrintedText>* texts = nullptr;
  ASSERT_TRUE(vrplat::gdi::GetPrintedTexts(dc, 0, texts));
  EXPECT_EQ(texts->size(), 2u);
  ASSERT_EQ(drawn->size(), 3u);
  EXPECT_FALSE((*drawn)[0].picture);
  EXPECT_FALSE((*drawn)[2].picture) << "drawn after: a fill again";
  const vrplat::gdi::PrintedDrawing& changed = (*drawn)[1];
  ASSERT_TRUE(changed.picture);
  int scale = 600 / vrplat::gdi::PrinterPictureDpi();
  EXPECT_EQ(changed.box.left, 800 / scale);
  EXPECT_EQ(changed.box.bottom, 1400 / scale);
  // The ellipse's pixels, not its box's corners.
  long long shown = 0, box = (long long)(changed.box.right - changed.box.left) * (changed.box.bottom - changed.box.top);
  for (const RECT& r : changed.rects) shown += (long long)(r.right - r.left) * (r.bottom - r.top);
  EXPECT_LT(shown, box * 85 / 100);
  EXPECT_GT(shown, box * 70 / 100);
  DeleteDC(dc);
  vrplat::gdi::SetPrintPath(nullptr);
}

// A page painted for 32 drawings on its pixels stays its picture from the 33rd on.
TEST(PrinterDrawings, APageOfManyDrawingsOnItsPixelsStaysItsPicture) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Many", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  SetROP2(dc, R2_NOT);
  for (int count : {32, 33}) {
    ASSERT_GT(StartPage(dc), 0);
    for (int i = 0; i < count; i++) Ellipse(dc, 100 + 100 * i, 100, 180 + 100 * i, 180);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn));
  EXPECT_EQ(page.pixels, nullptr);
  EXPECT_EQ(drawn->size(), 32u);
  ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 1, page, drawn));
  EXPECT_NE(page.pixels, nullptr);
  EXPECT_TRUE(drawn->empty());
  DeleteDC(dc);
  vrplat::gdi::SetPrintPath(nullptr);
}

// A picture copied whole keeps its own pixels for the print path, whatever the size of the
// box it is shown in; a mirrored one is a picture of its box.
TEST(PrinterDrawings, ACopiedPictureKeepsItsOwnPixels) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Pictures", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  Blit(dc, 400, 400, 1600, 1200, 0, 0, 40, 30, SRCCOPY);
  Blit(dc, 400, 2000, 80, 60, 0, 0, 40, 30, SRCCOPY, BLACKONWHITE);
  Blit(dc, 2400, 400, -400, 300, 0, 0, 40, 30, SRCCOPY);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn));
  ASSERT_EQ(drawn->size(), 3u);
  int scale = 600 / vrplat::gdi::PrinterPictureDpi();
  for (int i = 0; i < 2; i++) {
    const vrplat::gdi::PrintedDrawing& d = (*drawn)[size_t(i)];
    EXPECT_TRUE(d.picture);
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 30);
    ASSERT_NE(d.Pixels(), nullptr);
    // the source's pixel (31, 2) as 0x00RRGGBB
    EXPECT_EQ(d.Pixels()[2 * 40 + 31], (31u * 6) << 16 | (2u * 8) << 8 | 33u * 3);
  }
  EXPECT_EQ((*drawn)[0].Pixels(), (*drawn)[1].Pixels()) << "the same pixels copied twice are kept once";
  EXPECT_EQ((*drawn)[0].box.right - (*drawn)[0].box.left, 1600 / scale);
  EXPECT_EQ((*drawn)[1].stretchMode, BLACKONWHITE);
  EXPECT_EQ((*drawn)[2].width, 0);  // mirrored: the picture of its box
  DeleteDC(dc);
  vrplat::gdi::SetPrintPath(nullptr);
}

}  // namespace printer_drawings_test

namespace printer_drawings_test {

// Lines of solid pens are kept as lines (in picture pixels, a quarter of the device's), a
// polyline as one; a dashed pen's dots stay fills, an XOR pen's line a picture of its box;
// polygons of a solid brush are kept as polygons with their fill mode.
TEST(PrinterDrawings, SolidLinesAndPolygonsAreKeptAsPaths) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Lines", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  POINT bend[] = {{400, 400}, {2000, 400}, {2400, 1600}};
  Polyline(dc, bend, 3);
  HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, 12, RGB(200, 0, 0)));
  MoveToEx(dc, 100, 2000, nullptr);
  LineTo(dc, 2500, 2100);
  DeleteObject(SelectObject(dc, CreatePen(PS_DOT, 1, RGB(0, 0, 0))));
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 100, 2400, nullptr);
  LineTo(dc, 2000, 2400);
  SetBkMode(dc, OPAQUE);
  DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0))));
  SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, 100, 2800, nullptr);
  LineTo(dc, 2000, 3000);
  SetROP2(dc, R2_COPYPEN);
  DeleteObject(SelectObject(dc, pen));
  HGDIOBJ noPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SetPolyFillMode(dc, WINDING);
  POINT star[] = {{2000, 800}, {2300, 1500}, {1700, 1000}, {2400, 1000}, {1800, 1500}};
  Polygon(dc, star, 5);
  SelectObject(dc, noPen);
  SelectObject(dc, brush);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);

  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn));
  EXPECT_EQ(page.pixels, nullptr);
  ASSERT_EQ(drawn->size(), 5u);
  const auto& polyline = (*drawn)[0];
  ASSERT_EQ(polyline.line.size(), 3u);
  EXPECT_EQ(polyline.line[0].x, 100);
  EXPECT_EQ(polyline.line[1].x, 500);
  EXPECT_EQ(polyline.line[2].y, 400);
  EXPECT_EQ(polyline.penWidth, 1);
  EXPECT_EQ(polyline.colour, 0u);
  const auto& wide = (*drawn)[1];
  ASSERT_EQ(wide.line.size(), 2u);
  EXPECT_EQ(wide.penWidth, 3);
  EXPECT_EQ(wide.colour, 0xC80000u);
  EXPECT_FALSE(wide.picture);
  EXPECT_TRUE((*drawn)[2].line.empty() && !(*drawn)[2].picture) << "the dots as fills";
  EXPECT_TRUE((*drawn)[3].picture) << "the XOR line as a picture";
  EXPECT_LE((*drawn)[3].box.right - (*drawn)[3].box.left, 500);
  const auto& polygon = (*drawn)[4];
  ASSERT_EQ(polygon.polygon.size(), 5u);
  EXPECT_EQ(polygon.polygon[1].x, 575);
  EXPECT_EQ(polygon.counts, std::vector<int>{5});
  EXPECT_EQ(polygon.fillMode, WINDING);
  EXPECT_EQ(polygon.colour, 0u);
  DeleteDC(dc);
  vrplat::gdi::SetPrintPath(nullptr);
}

}  // namespace printer_drawings_test

namespace printer_drawings_test {

HFONT BigFont() { return CreateFontA(-160, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"); }

// A document of one page that `draw` draws on the office printer, ended and kept: whether it
// printed, and its page's drawings and texts.
struct OnePage {
  HDC dc = nullptr;
  bool ok = false;
  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
  const std::vector<vrplat::gdi::PrintedText>* texts = nullptr;
  OnePage(const char* name, void (*draw)(HDC)) : dc(CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr)) {
    DOCINFOA info{sizeof(DOCINFOA), name, nullptr, nullptr, 0};
    if (dc == nullptr || StartDocA(dc, &info) <= 0 || StartPage(dc) <= 0) return;
    draw(dc);
    ok = EndPage(dc) > 0 && EndDoc(dc) > 0 && vrplat::gdi::GetPrintedDrawings(dc, 0, page, drawn) &&
         vrplat::gdi::GetPrintedTexts(dc, 0, texts);
  }
  ~OnePage() {
    if (dc != nullptr) DeleteDC(dc);
  }
};

// Texts lie among the drawings where they were drawn: one under an inverted box (or beneath
// a fill drawn over it later, white too) is set before that drawing, and the box's picture
// holds it inverted; texts that nothing covers later lie over everything.
void TextsUnderAndOver(HDC dc) {
  HGDIOBJ old = SelectObject(dc, BigFont());
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 2500, 3000, "gone", 4);  // 0: beneath white, where nothing else is drawn
  RECT blank{2400, 2900, 3400, 3300};
  FillRect(dc, &blank, HBRUSH(GetStockObject(WHITE_BRUSH)));
  RECT a{2000, 1000, 2400, 1400};
  FillRect(dc, &a, HBRUSH(GetStockObject(BLACK_BRUSH)));
  TextOutA(dc, 2450, 1050, "hid", 3);  // 1: beneath the fill that goes on from the one before
  RECT b{2400, 1000, 3000, 1400};
  FillRect(dc, &b, HBRUSH(GetStockObject(BLACK_BRUSH)));
  TextOutA(dc, 200, 200, "under", 5);  // 2: inverted
  RECT box{100, 100, 1500, 500};
  InvertRect(dc, &box);
  TextOutA(dc, 200, 300, "over", 4);    // 3: after the box, over it
  TextOutA(dc, 200, 3000, "aside", 5);  // 4: nothing over it
  RECT c{200, 3600, 600, 3700};
  FillRect(dc, &c, HBRUSH(GetStockObject(GRAY_BRUSH)));  // beside "aside": leaves it on top
  DeleteObject(SelectObject(dc, old));
}

TEST(PrinterDrawings, TextsLieBeneathWhatIsDrawnOverThem) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  OnePage printed("Texts", TextsUnderAndOver);
  ASSERT_TRUE(printed.ok);
  const auto* drawn = printed.drawn;
  const auto* texts = printed.texts;
  ASSERT_EQ(texts->size(), 5u);
  ASSERT_EQ(drawn->size(), 5u) << "the white fill, the two black fills apart, the box's picture, the grey fill";
  EXPECT_EQ((*texts)[0].after, 0) << "beneath the white fill";
  EXPECT_EQ((*texts)[1].after, 2) << "beneath the second black fill, over the first";
  EXPECT_EQ((*texts)[2].after, 3) << "beneath the box's picture";
  EXPECT_EQ((*texts)[3].after, -1);
  EXPECT_EQ((*texts)[4].after, -1);
  EXPECT_EQ((*drawn)[1].rects.size(), 1u);
  EXPECT_EQ((*drawn)[2].rects.size(), 1u);

  // The box's picture, at the device's resolution, is black with the text in white.
  const vrplat::gdi::PrintedDrawing& inverted = (*drawn)[3];
  ASSERT_TRUE(inverted.picture);
  ASSERT_GT(inverted.width, inverted.box.right - inverted.box.left) << "finer than the page's picture";
  size_t white = 0, all = size_t(inverted.width) * size_t(inverted.height);
  for (size_t i = 0; i < all; i++) white += inverted.Pixels()[i] == 0xFFFFFFu;
  EXPECT_GT(white, all / 50) << "the inverted glyphs";
  EXPECT_LT(white, all / 3);
  vrplat::gdi::SetPrintPath(nullptr);
}

// A text is in the page's pixels for what reads or changes them there: a page read finds its
// ink, and an XOR-ed ellipse over it turns it white.
TEST(PrinterDrawings, TextsAreInThePixelsOfDrawingOverThem) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  HDC dc = CreateDCA("WINSPOOL", "Office Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "Pixels", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, BigFont());
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 200, 200, "IIII", 4);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "I", 1, &size));
  int stemX = 200 + size.cx / 2, stemY = 200 + size.cy / 2;
  EXPECT_EQ(GetPixel(dc, stemX, stemY), RGB(0, 0, 0)) << "in the stem of the first I";
  EXPECT_EQ(GetPixel(dc, 150, stemY), RGB(255, 255, 255));
  SetROP2(dc, R2_NOT);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 100, 100, 1200, 600);
  SelectObject(dc, pen);
  SetROP2(dc, R2_COPYPEN);
  EXPECT_EQ(GetPixel(dc, stemX, stemY), RGB(255, 255, 255)) << "the stem inverted";
  EXPECT_EQ(GetPixel(dc, 150, stemY), RGB(0, 0, 0));
  DeleteObject(SelectObject(dc, old));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  const std::vector<vrplat::gdi::PrintedText>* texts = nullptr;
  ASSERT_TRUE(vrplat::gdi::GetPrintedTexts(dc, 0, texts));
  ASSERT_EQ(texts->size(), 1u);
  EXPECT_EQ((*texts)[0].after, 0) << "beneath the picture of what the ellipse changed";
  DeleteDC(dc);
  vrplat::gdi::SetPrintPath(nullptr);
}

// A turned text is kept as text turned with its baseline, not as the page's pixels: its
// glyphs' pens run up the page for a text turned 90 degrees, and its opaque cell is a picture
// beneath it.
// Two texts turned up, at `scale` device pixels a unit: transparent, and on an opaque cell.
void TurnedUpAt(HDC dc, int scale) {
  HFONT up = CreateFontA(-160 / scale, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, up);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 400 / scale, 2000 / scale, "Up", 2);
  SetBkMode(dc, OPAQUE);
  TextOutA(dc, 1400 / scale, 2000 / scale, "Cell", 4);
  DeleteObject(SelectObject(dc, old));
}
void TurnedUp(HDC dc) { TurnedUpAt(dc, 1); }
// The same, and then the page painted into its picture, texts and all, for a page read.
void TurnedUpPainted(HDC dc) {
  TurnedUp(dc);
  vrplat::SetPrinterPagesStayPictures(true);
  GetPixel(dc, 0, 0);
  vrplat::SetPrinterPagesStayPictures(false);
}

TEST(PrinterDrawings, TurnedTextsAreKeptAsText) {
  vrplat::gdi::SetPrintPath(&KeepDocument);
  OnePage printed("Turned", TurnedUp);
  ASSERT_TRUE(printed.ok);
  const auto* drawn = printed.drawn;
  const auto* texts = printed.texts;
  EXPECT_EQ(printed.page.pixels, nullptr) << "the page is its drawings";
  ASSERT_EQ(texts->size(), 2u);
  for (const auto& text : *texts) {
    EXPECT_EQ(text.escapement, 900);
    ASSERT_GE(text.glyphs.size(), 2u);
    EXPECT_NEAR(text.glyphs[1].x, text.glyphs[0].x, 1) << "one above the other";
    EXPECT_LT(text.glyphs[1].y, text.glyphs[0].y) << "going up";
  }
  EXPECT_EQ((*texts)[0].glyphs[0].unicode, U'U');
  EXPECT_EQ((*texts)[0].after, -1);
  EXPECT_EQ((*texts)[1].after, -1) << "over its cell";
  ASSERT_EQ(drawn->size(), 1u) << "the opaque cell";
  EXPECT_TRUE((*drawn)[0].picture);

  // Painted into the page's picture, the texts are those drawn on a memory context at the
  // picture's resolution.
  OnePage painted("Turned and painted", TurnedUpPainted);
  ASSERT_TRUE(painted.ok);
  EXPECT_TRUE(painted.texts->empty()) << "in the picture";
  vrplat::gdi::PrintedPage kept;
  ASSERT_TRUE(vrplat::gdi::GetPrintedPage(painted.dc, 0, kept));
  int scale = GetDeviceCaps(painted.dc, LOGPIXELSX) / vrplat::gdi::PrinterPictureDpi();
  vrtest::Canvas same(kept.width, kept.height);
  TurnedUpAt(same.dc, scale);
  size_t differing = 0, inked = 0;
  for (size_t i = 0; i < size_t(kept.width) * size_t(kept.height); i++) {
    differing += (kept.pixels[i] & 0xFFFFFF) != (same.pixels[i] & 0xFFFFFF);
    inked += (same.pixels[i] & 0xFFFFFF) == 0;
  }
  EXPECT_GT(inked, 1000u);
  EXPECT_EQ(differing, 0u);
  vrplat::gdi::SetPrintPath(nullptr);
}

// A page recorder keeps each page's drawings and texts for its owner, with no print path
// registered, letting the page before go as the next one ends; a geometry without a page
// makes none.
TEST(PrinterDrawings, APageRecorderKeepsItsLastPageWithoutAPrintPath) {
  vrplat::gdi::PrinterGeometry none;
  none.printableWidth = 0;
  SetLastError(0);
  EXPECT_EQ(vrplat::gdi::CreatePageRecorderDC(none), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  vrplat::gdi::PrinterGeometry g;
  g.dpiX = g.dpiY = 1200;
  g.paperWidth = g.printableWidth = 10200;
  g.paperHeight = g.printableHeight = 13200;
  g.offsetX = g.offsetY = 0;
  HDC dc = vrplat::gdi::CreatePageRecorderDC(g);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 1200);
  DOCINFOA info{sizeof(DOCINFOA), "recorded", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    RECT r{800, 800, 1600 + 800 * page, 1600};
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    TextOutA(dc, 2000, 2000, "Kept", 4);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_EQ(vrplat::gdi::PrintedPageCount(dc), page + 1);
    vrplat::gdi::PrintedPage picture;
    const std::vector<vrplat::gdi::PrintedDrawing>* drawn = nullptr;
    const std::vector<vrplat::gdi::PrintedText>* texts = nullptr;
    ASSERT_TRUE(vrplat::gdi::GetPrintedDrawings(dc, page, picture, drawn));
    ASSERT_TRUE(vrplat::gdi::GetPrintedTexts(dc, page, texts));
    EXPECT_EQ(picture.pixels, nullptr);
    ASSERT_EQ(drawn->size(), 1u);
    EXPECT_EQ((*drawn)[0].colour, 0u);
    // Picture pixels at 150 dpi: an eighth of the device's.
    EXPECT_EQ((*drawn)[0].rects[0].right, (1600 + 800 * page) / 8);
    ASSERT_EQ(texts->size(), 1u);
    EXPECT_EQ((*texts)[0].glyphs.size(), 4u);
    if (page == 1) {
      EXPECT_FALSE(vrplat::gdi::GetPrintedTexts(dc, 0, texts)) << "the first page has gone";
    }
  }
  EXPECT_EQ(EndDoc(dc), 2);
  DeleteDC(dc);
}

}  // namespace printer_drawings_test
