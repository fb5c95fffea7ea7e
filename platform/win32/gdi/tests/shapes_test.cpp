// Shapes: wide and inside-frame pens, exact ellipses, arcs, chords and pies, several
// polygons at once, flood fills and scrolling with the area it leaves to repaint.
#include <gtest/gtest.h>
#include <vector>
#include <array>
#include "testsupport/canvas.h"

using namespace vrtest;

namespace shapes_test {

TEST(Shapes, RectangleWithAThreePixelPen) {
  Canvas canvas(11, 10);
  HPEN pen = CreatePen(PS_SOLID, 3, kBlack);
  SelectObject(canvas.dc, pen);
  ASSERT_TRUE(Rectangle(canvas.dc, 2, 2, 9, 8));
  // The pen is centred on the one-pixel outline 2..8 by 2..7.
  EXPECT_EQ(canvas.Picture(), Rows({"...........", ".#########.", ".#########.", ".#########.", ".###...###.",
                                    ".###...###.", ".#########.", ".#########.", ".#########.", "..........."}));
  // PS_INSIDEFRAME keeps the whole figure inside the box.
  canvas.Clear();
  HPEN inside = CreatePen(PS_INSIDEFRAME, 3, kBlack);
  SelectObject(canvas.dc, inside);
  ASSERT_TRUE(Rectangle(canvas.dc, 1, 1, 10, 9));
  EXPECT_EQ(canvas.Picture(), Rows({"...........", ".#########.", ".#########.", ".#########.", ".###...###.",
                                    ".###...###.", ".#########.", ".#########.", ".#########.", "..........."}));
  canvas.Clear();
  ASSERT_TRUE(Ellipse(canvas.dc, 1, 1, 10, 9));
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(canvas.At(0, y), kWhite);
    EXPECT_EQ(canvas.At(10, y), kWhite);
  }
  EXPECT_EQ(canvas.At(5, 1), kBlack);
  EXPECT_EQ(canvas.At(5, 8), kBlack);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  DeleteObject(inside);
}

TEST(Shapes, EllipsesAreSymmetricWithinTheirBounds) {
  for (RECT box : {RECT{0, 0, 9, 7}, RECT{0, 0, 12, 12}, RECT{0, 0, 5, 16}, RECT{0, 0, 2, 2}}) {
    Canvas canvas(box.right, box.bottom);
    SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Ellipse(canvas.dc, box.left, box.top, box.right, box.bottom));
    std::string picture = canvas.Picture();
    // Every row is a mirror of itself, and the rows mirror top to bottom.
    for (int y = 0; y < box.bottom; ++y) {
      for (int x = 0; x < box.right; ++x) {
        EXPECT_EQ(canvas.At(x, y), canvas.At(box.right - 1 - x, y)) << picture;
        EXPECT_EQ(canvas.At(x, y), canvas.At(x, box.bottom - 1 - y)) << picture;
      }
    }
    // The outline touches all four sides of the box.
    EXPECT_EQ(canvas.At(box.right / 2, 0), kBlack) << picture;
    EXPECT_EQ(canvas.At(0, box.bottom / 2), kBlack) << picture;
  }
  Canvas canvas(9, 7);
  ASSERT_TRUE(Ellipse(canvas.dc, 0, 0, 9, 7));
  EXPECT_EQ(canvas.Picture(),
            Rows({"..#####..", ".#.....#.", "#.......#", "#.......#", "#.......#", ".#.....#.", "..#####.."}));
}

TEST(Shapes, WidePensHaveRoundEnds) {
  Canvas canvas(22, 11);
  HPEN pen = CreatePen(PS_SOLID, 5, kBlack);
  SelectObject(canvas.dc, pen);
  MoveToEx(canvas.dc, 5, 5, nullptr);
  LineTo(canvas.dc, 15, 5);
  // A round brush five pixels across at every point from (5,5) to (14,5).
  EXPECT_EQ(canvas.Picture(), Rows({"......................", "......................", "......................",
                                    "....############......", "...##############.....", "...##############.....",
                                    "...##############.....", "....############......", "......................",
                                    "......................", "......................"}));
  // Inverted, the overlapping brushes still change each pixel once.
  std::string copied = canvas.Picture();
  canvas.Clear();
  SetROP2(canvas.dc, R2_NOT);
  MoveToEx(canvas.dc, 5, 5, nullptr);
  LineTo(canvas.dc, 15, 5);
  EXPECT_EQ(canvas.Picture(), copied);
  EXPECT_EQ(canvas.Count(kBlack) + canvas.Count(kWhite), 22 * 11);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

// A geometric pen with square ends: the brush is a square, so a frame has square corners
// and a line reaches half the width past its ends. Cosmetic pens are one pixel wide.
TEST(Shapes, GeometricPensWithSquareEnds) {
  Canvas canvas(22, 11);
  LOGBRUSH brush{BS_SOLID, kBlack, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 5, &brush, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  SelectObject(canvas.dc, pen);
  MoveToEx(canvas.dc, 5, 5, nullptr);
  LineTo(canvas.dc, 15, 5);
  EXPECT_EQ(canvas.Picture(), Rows({"......................", "......................", "......................",
                                    "...##############.....", "...##############.....", "...##############.....",
                                    "...##############.....", "...##############.....", "......................",
                                    "......................", "......................"}));
  canvas.Clear();
  HPEN three = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 3, &brush, 0, nullptr);
  SelectObject(canvas.dc, three);
  SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(Rectangle(canvas.dc, 2, 2, 9, 8));
  EXPECT_EQ(canvas.At(1, 1), kBlack);  // a square corner, where a round pen leaves white
  EXPECT_EQ(canvas.At(4, 4), kWhite);
  HPEN cosmetic = ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &brush, 0, nullptr);
  EXPECT_NE(cosmetic, nullptr);
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 4, &brush, 0, nullptr), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 4, nullptr, 0, nullptr), nullptr);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  DeleteObject(three);
  DeleteObject(cosmetic);
}

TEST(Shapes, ClippedLinesKeepTheirPixelsAndDashes) {
  // The same lines drawn whole and through a small clip agree inside the clip, for every
  // direction and slope (the clipped walk starts part way along the line).
  Canvas whole(40, 40), part(40, 40);
  HPEN dotted = CreatePen(PS_DASHDOT, 1, kBlack);
  SelectObject(whole.dc, dotted);
  SelectObject(part.dc, dotted);
  IntersectClipRect(part.dc, 11, 9, 27, 30);
  const POINT ends[] = {{39, 3}, {39, 36}, {2, 39}, {0, 20}, {35, 0}, {0, 1}, {20, 39}, {39, 20}};
  for (POINT from : {POINT{1, 1}, POINT{38, 38}, POINT{3, 30}}) {
    for (POINT to : ends) {
      whole.Clear();
      part.Clear();
      for (HDC dc : {whole.dc, part.dc}) {
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
      }
      for (int y = 9; y < 30; ++y)
        for (int x = 11; x < 27; ++x)
          ASSERT_EQ(part.At(x, y), whole.At(x, y)) << from.x << "," << from.y << " to " << to.x << "," << to.y;
    }
  }
  SelectObject(whole.dc, GetStockObject(BLACK_PEN));
  SelectObject(part.dc, GetStockObject(BLACK_PEN));
  DeleteObject(dotted);
  // A line far beyond the context is not walked pixel by pixel.
  MoveToEx(part.dc, -100000000, 12, nullptr);
  EXPECT_TRUE(LineTo(part.dc, 100000000, 13));
  EXPECT_EQ(part.At(20, 13), kBlack);  // past the middle (x = 0) the line is on its second row
}

// The pixels that are not white in each quarter around (10, 10): upper right, upper left,
// lower left, lower right.
std::array<int, 4> Quarters(const Canvas& canvas) {
  std::array<int, 4> n{};
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 21; ++x) {
      if (canvas.At(x, y) == kWhite || x == 10 || y == 10) continue;
      n[y < 10 ? (x > 10 ? 0 : 1) : (x < 10 ? 2 : 3)]++;
    }
  }
  return n;
}

TEST(Shapes, ArcsChordsAndPies) {
  Canvas canvas(21, 21);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  // From the ray to the right counterclockwise to the ray up: the upper right quarter.
  ASSERT_TRUE(Arc(canvas.dc, 0, 0, 21, 21, 21, 10, 10, 0));
  std::array<int, 4> q = Quarters(canvas);
  EXPECT_GT(q[0], 10);
  EXPECT_EQ(q[1] + q[2] + q[3], 0) << canvas.Picture();
  EXPECT_EQ(canvas.At(14, 14), kWhite);
  canvas.Clear();
  EXPECT_EQ(SetArcDirection(canvas.dc, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
  ASSERT_TRUE(Arc(canvas.dc, 0, 0, 21, 21, 21, 10, 10, 0));
  q = Quarters(canvas);
  EXPECT_LE(q[0], 2) << canvas.Picture();
  EXPECT_GT(q[1], 10);
  EXPECT_GT(q[2], 10);
  EXPECT_GT(q[3], 10);
  EXPECT_EQ(GetArcDirection(canvas.dc), AD_CLOCKWISE);
  EXPECT_EQ(SetArcDirection(canvas.dc, 3), 0);
  SetArcDirection(canvas.dc, AD_COUNTERCLOCKWISE);
  // A pie holds the centre side of the chord line; a chord does not.
  canvas.Clear();
  ASSERT_TRUE(Pie(canvas.dc, 0, 0, 21, 21, 21, 10, 10, 0));
  EXPECT_EQ(canvas.At(12, 8), kBlack);
  EXPECT_EQ(canvas.At(16, 4), kBlack);
  EXPECT_EQ(canvas.At(8, 12), kWhite);
  canvas.Clear();
  ASSERT_TRUE(Chord(canvas.dc, 0, 0, 21, 21, 21, 10, 10, 0));
  EXPECT_EQ(canvas.At(12, 8), kWhite);
  EXPECT_EQ(canvas.At(16, 4), kBlack);
  // ArcTo draws from the current position and ends on the arc's end.
  canvas.Clear();
  MoveToEx(canvas.dc, 20, 20, nullptr);
  ASSERT_TRUE(ArcTo(canvas.dc, 0, 0, 21, 21, 21, 10, 10, 0));
  EXPECT_EQ(canvas.At(20, 18), kBlack);  // the line up to the arc's start
  POINT at;
  GetCurrentPositionEx(canvas.dc, &at);
  EXPECT_EQ(at.x, 10);
  EXPECT_EQ(at.y, 0);
}

// The ends of arcs, chords and pies: where the rays from the box's centre through the
// given points cut the ellipse, with the radial and chord lines drawn to those pixels.
TEST(Shapes, ArcEndPointsAndRadialLines) {
  Canvas canvas(21, 21);
  SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
  struct Case {
    int kind;  // 0 Arc, 1 Chord, 2 Pie
    int xs, ys, xe, ye;
    std::vector<POINT> black, white;
  } cases[] = {
      // The ray to the right and the ray up: the end pixels at the right and at the top.
      {0, 21, 10, 10, 0, {{20, 10}, {10, 0}, {17, 3}}, {{10, 20}, {0, 10}, {10, 10}, {15, 5}}},
      {1, 21, 10, 10, 0, {{20, 10}, {10, 0}, {15, 5}, {13, 3}}, {{10, 10}, {12, 8}, {10, 20}}},
      {2, 21, 10, 10, 0, {{20, 10}, {10, 0}, {10, 10}, {15, 10}, {10, 5}}, {{5, 10}, {10, 15}, {15, 5}, {12, 8}}},
      // The ray through (21, 0) (from pixel centre to pixel centre) cuts the circle through
      // the outline's pixel centres at (17.90, 3.77): outline pixel (17, 3) is the nearest,
      // and the radial line runs from the centre pixel to it.
      {2, 21, 0, 10, 0, {{17, 3}, {14, 6}, {12, 8}, {10, 10}, {10, 5}}, {{18, 3}, {14, 7}, {15, 10}, {19, 10}}},
      // The points need not lie on the ellipse: far out along the same rays.
      {2, 1000, 10, 10, -500, {{20, 10}, {10, 0}, {10, 10}}, {{5, 10}, {10, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " from " << c.xs << "," << c.ys);
    canvas.Clear();
    BOOL ok = c.kind == 0   ? Arc(canvas.dc, 0, 0, 21, 21, c.xs, c.ys, c.xe, c.ye)
              : c.kind == 1 ? Chord(canvas.dc, 0, 0, 21, 21, c.xs, c.ys, c.xe, c.ye)
                            : Pie(canvas.dc, 0, 0, 21, 21, c.xs, c.ys, c.xe, c.ye);
    ASSERT_TRUE(ok);
    for (const POINT& p : c.black)
      EXPECT_EQ(canvas.At(p.x, p.y), kBlack) << p.x << "," << p.y << "\n" << canvas.Picture();
    for (const POINT& p : c.white)
      EXPECT_EQ(canvas.At(p.x, p.y), kWhite) << p.x << "," << p.y << "\n" << canvas.Picture();
  }
}

TEST(Shapes, PolyPolygonsPolyPolylinesAndBeziers) {
  Canvas canvas(12, 6);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  const POINT squares[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {6, 1}, {10, 1}, {10, 5}, {6, 5}};
  const INT counts[] = {4, 4};
  ASSERT_TRUE(PolyPolygon(canvas.dc, squares, counts, 2));
  EXPECT_EQ(canvas.Count(kBlack), 32);
  EXPECT_EQ(canvas.At(3, 3), kBlack);
  EXPECT_EQ(canvas.At(9, 4), kBlack);
  EXPECT_EQ(canvas.At(5, 2), kWhite);
  const INT bad[] = {4, 1};
  EXPECT_FALSE(PolyPolygon(canvas.dc, squares, bad, 2));
  canvas.Clear();
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  const POINT lines[] = {{0, 0}, {5, 0}, {0, 2}, {0, 5}};
  const DWORD lineCounts[] = {2, 2};
  ASSERT_TRUE(PolyPolyline(canvas.dc, lines, lineCounts, 2));
  EXPECT_EQ(canvas.Count(kBlack), 8);
  // A Bézier runs from its first to its last point, both drawn.
  canvas.Clear();
  const POINT curve[] = {{0, 5}, {3, 0}, {8, 0}, {11, 5}};
  ASSERT_TRUE(PolyBezier(canvas.dc, curve, 4));
  EXPECT_EQ(canvas.At(0, 5), kBlack);
  EXPECT_EQ(canvas.At(11, 5), kBlack);
  EXPECT_EQ(canvas.At(5, 5), kWhite);
  EXPECT_FALSE(PolyBezier(canvas.dc, curve, 3));
}

TEST(Shapes, FloodFills) {
  Canvas canvas(10, 10);
  Rectangle(canvas.dc, 2, 2, 8, 8);  // black outline 2..7, white inside
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(canvas.dc, red);
  ASSERT_TRUE(FloodFill(canvas.dc, 4, 4, kBlack));
  EXPECT_EQ(canvas.Count(RGB(255, 0, 0)), 16);
  EXPECT_EQ(canvas.At(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(1, 1), kWhite);
  // The surface fill spreads over one colour: here the white outside the outline.
  ASSERT_TRUE(ExtFloodFill(canvas.dc, 0, 0, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(canvas.Count(kWhite), 0);
  EXPECT_EQ(canvas.Count(kBlack), 20);
  // Starting on the border, or outside the context, fills nothing.
  EXPECT_FALSE(FloodFill(canvas.dc, 2, 2, kBlack));
  EXPECT_FALSE(ExtFloodFill(canvas.dc, 0, 0, kWhite, FLOODFILLSURFACE));
  EXPECT_FALSE(FloodFill(canvas.dc, 50, 50, kBlack));
  EXPECT_FALSE(ExtFloodFill(canvas.dc, 4, 4, kBlack, 7));
  SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(Shapes, ScrollDCMovesPixelsAndNamesWhatToRepaint) {
  Canvas canvas(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) SetPixel(canvas.dc, x, y, RGB(x * 20, y * 20, 0));
  RECT all{0, 0, 10, 10}, update;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_TRUE(ScrollDC(canvas.dc, 0, 3, &all, &all, region, &update));
  EXPECT_EQ(canvas.At(4, 5), RGB(80, 40, 0));
  EXPECT_EQ(canvas.At(4, 3), RGB(80, 0, 0));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.right, 10);
  EXPECT_EQ(update.bottom, 3);
  RECT box;
  EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
  EXPECT_EQ(box.bottom, 3);
  // Left by two within a part: only the part changes; its right edge is to repaint.
  RECT part{2, 0, 8, 10};
  ASSERT_TRUE(ScrollDC(canvas.dc, -2, 0, &part, nullptr, region, &update));
  EXPECT_EQ(canvas.At(2, 5), RGB(80, 40, 0));
  EXPECT_EQ(canvas.At(1, 5), RGB(20, 40, 0));  // outside the part: unchanged
  EXPECT_EQ(canvas.At(8, 5), RGB(160, 40, 0));
  EXPECT_EQ(update.left, 6);
  EXPECT_EQ(update.right, 8);
  // Pixels brought in from a clipped-away part are to repaint too.
  IntersectClipRect(canvas.dc, 0, 0, 10, 5);
  ASSERT_TRUE(ScrollDC(canvas.dc, 0, -2, &all, nullptr, region, &update));
  EXPECT_EQ(update.top, 3);
  EXPECT_EQ(update.bottom, 5);
  EXPECT_FALSE(ScrollDC(canvas.dc, 0, 1, &all, nullptr, reinterpret_cast<HRGN>(GetStockObject(BLACK_PEN)), nullptr));
  DeleteObject(region);
}

}  // namespace shapes_test
