// A test picture of 640 by 480 pixels for a person to judge: shapes and pens, raster
// operations and brushes, edges and control frames, mapping and clipping, with captions.
// It is saved beside the test folder as gdi_picture.png; a few pixels are checked.
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "win32/gdisurface.h"
#include "win32/testhooks.h"

namespace picture_test {

// Paints a whole picture through one device context and then reads single pixels back from the
// array behind it. The grey face goes down first, the four drawing functions follow in their own
// areas, and the captions come last. The functions share the context's state, so pens, text
// colour, raster mode and clipping left behind by one would show in the next. Most of the picture
// is for the eye; the pixel checks cover pen width, scaling, clipping and filling.
constexpr COLORREF kFace = RGB(212, 208, 200);

// The length is counted without the terminating zero. Transparent mode lets the face show between
// the letters, and it stays set on the context afterwards.
void Caption(HDC dc, int x, int y, const char* text) {
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, x, y, text, int(std::string(text).size()));
}

void Shapes(HDC dc) {
  HPEN thick = CreatePen(PS_SOLID, 3, RGB(0, 0, 128));
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  // The objects selected before are kept, because a pen or brush must be out of the context before
  // it is deleted.
  HGDIOBJ oldPen = SelectObject(dc, thick);
  HGDIOBJ oldBrush = SelectObject(dc, yellow);
  Rectangle(dc, 10, 20, 70, 80);
  Ellipse(dc, 80, 20, 140, 80);
  RoundRect(dc, 150, 20, 210, 80, 20, 20);
  // The arc runs counter-clockwise from the first radial point to the second: from the right (280,
  // 50) to the top (250, 20), so the upper right quarter is drawn.
  Pie(dc, 220, 20, 280, 80, 280, 50, 250, 20);
  // Right to left counter-clockwise gives the upper half, closed by a straight line and filled.
  // The arc after it takes the same half but is neither closed nor filled.
  Chord(dc, 290, 20, 350, 80, 350, 50, 290, 50);
  Arc(dc, 360, 20, 420, 80, 420, 50, 360, 50);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // The outline crosses itself, so the middle of the star is enclosed twice. ALTERNATE leaves that
  // middle empty, WINDING fills it.
  const POINT star[] = {{460, 20}, {478, 78}, {430, 42}, {490, 42}, {442, 78}};
  SetPolyFillMode(dc, ALTERNATE);
  Polygon(dc, star, 5);
  POINT star2[5];
  for (int i = 0; i < 5; ++i) star2[i] = POINT{star[i].x + 70, star[i].y};
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star2, 5);
  for (int style = PS_SOLID; style <= PS_DASHDOTDOT; ++style) {
    HPEN pen = CreatePen(style, 1, RGB(128, 0, 0));
    SelectObject(dc, pen);
    MoveToEx(dc, 580, 22 + style * 12, nullptr);
    LineTo(dc, 630, 22 + style * 12);
    // The styled pen is swapped out before it is deleted, each time round the loop.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(thick);
  DeleteObject(yellow);
}

void RasterOperations(HDC dc) {
  // The sixteen binary operations of a blue pen over a red-to-green ramp.
  for (int x = 0; x < 320; ++x) {
    // Red and green always add up to 255: x = 0 gives (255, 0, 0), x = 160 gives (128, 127, 0) and
    // x = 319 gives (1, 254, 0).
    HPEN ramp = CreatePen(PS_SOLID, 1, RGB(255 - x * 255 / 320, x * 255 / 320, 0));
    HGDIOBJ old = SelectObject(dc, ramp);
    MoveToEx(dc, 10 + x, 110, nullptr);
    LineTo(dc, 10 + x, 190);
    SelectObject(dc, old);
    DeleteObject(ramp);
  }
  HPEN blue = CreatePen(PS_SOLID, 4, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(dc, blue);
  // The modes run from 1 to 16, so the strokes stand at x = 18, 38 and so on to 318, all within
  // the ramp's 10 to 329.
  for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    SetROP2(dc, rop);
    MoveToEx(dc, 10 + (rop - 1) * 20 + 8, 115, nullptr);
    LineTo(dc, 10 + (rop - 1) * 20 + 8, 186);
  }
  // The raster mode stays with the context; without this, later pens and brushes would be combined
  // with what lies beneath.
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, old);
  DeleteObject(blue);
  // Hatches, a checkerboard pattern in text and background colours, and PATINVERT.
  for (int style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
    HBRUSH hatch = CreateHatchBrush(style, RGB(0, 0, 128));
    RECT r{340 + style * 40, 110, 375 + style * 40, 145};
    FillRect(dc, &r, hatch);
    DeleteObject(hatch);
  }
  // Rows of a bitmap given to CreateBitmap are padded to 16 bits, hence a WORD for a row of eight
  // pixels.
  const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH checker = CreatePatternBrush(bits);
  // A monochrome pattern takes its colours from the context when it is painted: 0 bits the text
  // colour, 1 bits the background colour. Both are therefore set before the fill.
  SetTextColor(dc, RGB(128, 0, 128));
  SetBkColor(dc, RGB(255, 255, 255));
  RECT board{340, 150, 420, 190};
  FillRect(dc, &board, checker);
  HGDIOBJ oldBrush = SelectObject(dc, checker);
  // PatBlt uses the selected brush. XOR with the face 0xD4D0C8 turns the white squares into
  // 0x2B2F37 and the purple ones into 0x54D048.
  PatBlt(dc, 430, 150, 80, 40, PATINVERT);
  SelectObject(dc, oldBrush);
  // The captions are written later with this colour.
  SetTextColor(dc, RGB(0, 0, 0));
  DeleteObject(checker);
  DeleteObject(bits);
}

void Controls(HDC dc) {
  const UINT edges[] = {EDGE_RAISED, EDGE_SUNKEN, EDGE_ETCHED, EDGE_BUMP};
  for (int i = 0; i < 4; ++i) {
    RECT r{10 + i * 50, 220, 50 + i * 50, 260};
    // BF_RECT draws all four sides and BF_MIDDLE fills the inside.
    DrawEdge(dc, &r, edges[i], BF_RECT | BF_MIDDLE);
  }
  RECT push{220, 220, 295, 243}, pushed{220, 247, 295, 270};
  DrawFrameControl(dc, &push, DFC_BUTTON, DFCS_BUTTONPUSH);
  DrawFrameControl(dc, &pushed, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  const UINT checks[] = {
      DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE,
      DFCS_BUTTONRADIO, DFCS_BUTTONRADIO | DFCS_CHECKED, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_INACTIVE};
  for (int i = 0; i < 6; ++i) {
    RECT r{305 + i * 20, 225, 318 + i * 20, 238};
    DrawFrameControl(dc, &r, DFC_BUTTON, checks[i]);
  }
  const UINT scrolls[] = {DFCS_SCROLLUP,
                          DFCS_SCROLLDOWN,
                          DFCS_SCROLLLEFT,
                          DFCS_SCROLLRIGHT,
                          DFCS_SCROLLCOMBOBOX,
                          DFCS_SCROLLDOWN | DFCS_PUSHED,
                          DFCS_SCROLLUP | DFCS_INACTIVE};
  for (int i = 0; i < 7; ++i) {
    RECT r{305 + i * 20, 250, 321 + i * 20, 266};
    DrawFrameControl(dc, &r, DFC_SCROLL, scrolls[i]);
  }
  const UINT captions[] = {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP};
  for (int i = 0; i < 5; ++i) {
    RECT r{450 + i * 20, 225, 466 + i * 20, 239};
    DrawFrameControl(dc, &r, DFC_CAPTION, captions[i]);
  }
  RECT focus{450, 250, 550, 266};
  // The focus rectangle is XOR-ed, so drawing it a second time would remove it.
  DrawFocusRect(dc, &focus);
}

void MappingAndClipping(HDC dc) {
  // One inch square in MM_LOENGLISH, from a viewport origin at (10, 300).
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_LOENGLISH);
  SetViewportOrgEx(dc, 10, 300, nullptr);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  // A unit is a hundredth of an inch and y grows upwards, so -100 reaches one inch down the
  // picture.
  RECT inch{0, 0, 100, -100};
  FillRect(dc, &inch, green);
  RestoreDC(dc, saved);
  // Stripes clipped to an ellipse with a hole.
  saved = SaveDC(dc);
  HRGN clip = CreateEllipticRgn(130, 300, 290, 396);
  HRGN hole = CreateRectRgn(190, 330, 230, 366);
  // The ellipse loses the rectangle, and the result replaces the ellipse in the same region.
  CombineRgn(clip, clip, hole, RGN_DIFF);
  // The context takes a copy of the region, so it can still be framed below and has to be deleted
  // here.
  SelectClipRgn(dc, clip);
  for (int y = 300; y < 400; y += 6) {
    // Three rows painted, three left out. The stripes are wider than the ellipse, so their visible
    // ends come from the clipping.
    RECT stripe{120, y, 300, y + 3};
    FillRect(dc, &stripe, green);
  }
  // This lifts the clipping, which would otherwise also cut the frame and the shapes after it.
  RestoreDC(dc, saved);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRgn(dc, clip, black, 1, 1);
  DeleteObject(clip);
  DeleteObject(hole);
  DeleteObject(green);
  // A flood fill inside an outline, and an anisotropic ellipse.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, 320, 300, 420, 396);
  HBRUSH orange = CreateSolidBrush(RGB(255, 128, 0));
  HGDIOBJ old = SelectObject(dc, orange);
  // The fill spreads from the centre until it meets black, so the outline has to be closed and
  // black.
  FloodFill(dc, 370, 348, RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(orange);
  saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  // The extents count only once the mapping mode is set. 100 units become 180 pixels across and 90
  // down, so the circle below is an ellipse from (440, 300) to (620, 390).
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 180, 90, nullptr);
  SetViewportOrgEx(dc, 440, 300, nullptr);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Ellipse(dc, 0, 0, 100, 100);
  RestoreDC(dc, saved);
}

TEST(Picture, TestPicture) {
  std::vector<uint32_t> pixels(640 * 480, 0);
  HDC dc = vrplat::gdi::CreateSurfaceDC(nullptr, pixels.data(), 640, 480, 640, 0, 0, 640, 480);
  ASSERT_NE(dc, nullptr);
  HBRUSH face = CreateSolidBrush(kFace);
  RECT all{0, 0, 640, 480};
  FillRect(dc, &all, face);
  DeleteObject(face);
  Shapes(dc);
  RasterOperations(dc);
  Controls(dc);
  MappingAndClipping(dc);
  // Captions; the band at the bottom is the text code's own.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  Caption(dc, 10, 4, "Shapes, 3-pixel pen, fill modes, pen styles");
  Caption(dc, 10, 94, "Binary raster operations, hatches, pattern brush, PATINVERT");
  Caption(dc, 10, 204, "Edges and frame controls");
  Caption(dc, 10, 284, "Mapping, clipping, flood fill");
  // Pixels read as 0x00RRGGBB, the reverse byte order of a COLORREF, with the top row first.
  auto at = [&](int x, int y) { return pixels[size_t(y) * 640 + size_t(x)]; };
  EXPECT_EQ(at(9, 19), 0x000080u);              // the 3-pixel pen reaches one pixel outside the box
  EXPECT_EQ(at(40, 50), 0xFFFF00u);             // the rectangle's inside
  EXPECT_EQ(at(3, 300), 0xD4D0C8u);             // the face around the inch
  EXPECT_EQ(at(10 + 95, 300 + 95), 0x00A000u);  // one inch is 96 pixels
  // The right edge is left out: the inch fills x = 10 to 105, and 106 is face again.
  EXPECT_EQ(at(10 + 96, 300 + 10), 0xD4D0C8u);
  // Row 348 lies in a stripe (300 + 8 * 6), so without the hole this pixel would be green.
  EXPECT_EQ(at(210, 348), 0xD4D0C8u);  // the clip region's hole
  EXPECT_EQ(at(370, 348), 0xFF8000u);  // the flood fill
  const char* home = std::getenv("VANDREL_HOME");
  // Without the variable no picture is saved, but the pixel checks still count.
  if (home != nullptr) {
    // The test's home may not exist yet when this test runs first.
    std::filesystem::create_directories(home);
    std::string path = std::string(home) + "/../gdi_picture.png";
    EXPECT_TRUE(vrplat::SaveSurfacePng(dc, path.c_str()));
  }
  EXPECT_TRUE(vrplat::gdi::ReleaseWindowDC(nullptr, dc));
}

}  // namespace picture_test
