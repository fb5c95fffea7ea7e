// The graphics library: transforms, the geometry of arcs, splines and curves, the stacks saved
// and restored together, and shapes, regions and clips drawn on a memory context.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <vector>

#include "maker/gfxi110.h"

namespace gfxi110_test {

TEST(Geometry, TransformsComposeAndInvert) {
  CTFMMATRIX m(2, 0, 0, 3, 10, 20);
  m.Concat(CTFMMATRIX(0, 1, -1, 0, 5, 0));  // a quarter turn and a shift, applied first
  WTFMPOINT p[2] = {{1, 0}, {0, 1}}, q[2];
  m.TransformPoints(p, q, 2);
  // (1, 0) -> (5, 1) -> (20, 23); (0, 1) -> (4, 0) -> (18, 20).
  EXPECT_EQ(q[0].x, 20);
  EXPECT_EQ(q[0].y, 23);
  EXPECT_EQ(q[1].x, 18);
  EXPECT_EQ(q[1].y, 20);
  CTFMMATRIX inverse = m;
  ASSERT_TRUE(inverse.Invert());
  WTFMPOINT back[2];
  inverse.TransformPoints(q, back, 2);
  EXPECT_EQ(back[0].x, 1);
  EXPECT_EQ(back[1].y, 1);
  EXPECT_NEAR(m.Scale(), std::sqrt(6.0), 1e-9);
  CTFMMATRIX flat(1, 2, 2, 4, 0, 0);
  EXPECT_FALSE(flat.Invert());
  EXPECT_EQ(flat.a, 1) << "unchanged";
  // Points past the device's reach are held at it.
  CTFMMATRIX huge(1e12, 0, 0, 1, 0, 0);
  huge.TransformPoints(p, q, 1);
  EXPECT_EQ(q[0].x, 1000000000);
}

TEST(Geometry, ArcsSplinesAndCurves) {
  std::vector<double> c;
  // A half circle of radius 100: two pieces ending on the circle, the last at 180 degrees.
  ASSERT_EQ(giArcToCurve(0, 0, 100, 100, 0, 180, &c), 0);
  ASSERT_EQ(c.size(), 12u);
  EXPECT_NEAR(c[4], 0, 1e-9);
  EXPECT_NEAR(c[5], 100, 1e-9);
  EXPECT_NEAR(c[10], -100, 1e-9);
  EXPECT_NEAR(c[11], 0, 1e-9);
  EXPECT_EQ(giArcToCurve(0, 0, 100, 100, 30, 30, &c), GIERR_CURVE) << "no sweep";
  EXPECT_TRUE(c.empty());
  // A quarter flattened within a quarter of a unit stays on the circle.
  double p0[2] = {100, 0};
  std::vector<double> quarter;
  giArcToCurve(0, 0, 100, 100, 0, 90, &quarter);
  double a[2] = {quarter[0], quarter[1]}, b[2] = {quarter[2], quarter[3]}, e[2] = {quarter[4], quarter[5]};
  std::vector<POINT> line;
  giCurveToPolyline(p0, a, b, e, 0.25, &line);
  ASSERT_GT(line.size(), 8u);
  EXPECT_EQ(line.back().x, 0);
  EXPECT_EQ(line.back().y, 100);
  for (const POINT& pt : line) EXPECT_NEAR(std::hypot(double(pt.x), double(pt.y)), 100, 1.0);
  std::vector<POINT> coarse;
  giCurveToPolyline(p0, a, b, e, 8, &coarse);
  EXPECT_LT(coarse.size(), line.size()) << "a looser tolerance, fewer segments";

  // A quadratic spline of two controls: two cubics, the middle on-point implied half way, the
  // controls two thirds of the way to the quadratic's.
  const double spline[] = {30, 30, 60, 0, 90, 0};
  std::vector<double> cubic;
  ASSERT_EQ(giBSplineToCurve(0, 0, spline, 3, &cubic), 0);
  ASSERT_EQ(cubic.size(), 12u);
  EXPECT_EQ((std::vector<double>(cubic.begin(), cubic.begin() + 6)), (std::vector<double>{20, 20, 35, 25, 45, 15}));
  EXPECT_EQ(cubic[10], 90);
  EXPECT_EQ(giBSplineToCurve(0, 0, spline, 1, &cubic), GIERR_CURVE);
}

TEST(Geometry, PolylinesLengthsAndAngles) {
  WTFMPOINT line[] = {{0, 0}, {0, 0}, {3, 4}, {3, 4}, {3, 4}, {0, 0}};
  ASSERT_EQ(giPolylineCompress(line, 6), 3u);
  EXPECT_EQ(line[1].x, 3);
  EXPECT_EQ(line[2].x, 0);
  EXPECT_EQ(giPolylineCompress(line, 0), 0u);
  EXPECT_EQ(giLineLength({0, 0}, {3, 4}), 5);
  struct Case {
    WTFMPOINT to;
    double degrees;
  } cases[] = {{{10, 0}, 0}, {{0, 10}, 90}, {{-10, 0}, 180}, {{0, -10}, 270}, {{5, 5}, 45}, {{0, 0}, 0}};
  for (const Case& k : cases) EXPECT_NEAR(giPointsToAngle({0, 0}, k.to), k.degrees, 1e-9) << k.to.x << "," << k.to.y;
}

// A drawing state whose clip stack fails when asked, to show a save giving back what it took.
struct FailingClip : CGIBASE {
  FailingClip() : CGIBASE(0) {}
  bool fail = false;
  int ClipPush() override { return fail ? GIERR_ARGUMENT : 0; }
  int ClipPop() override { return fail ? GIERR_ARGUMENT : 0; }
  size_t Attributes() const { return attrStack_.size(); }
};

TEST(DrawingState, StacksSavedTogetherAndGivenBackOnFailure) {
  FailingClip s;
  s.PageSetUnits(600, 300);
  CTFMMATRIX m;
  s.TfmQuery(1, &m);
  EXPECT_EQ(m.a, 0.5);
  EXPECT_EQ(m.d, 0.25);
  s.TfmTranslate(1, 100, 0);
  ASSERT_EQ(s.SaveState(), 0);
  EXPECT_EQ(s.TfmDepth(), 1u);
  EXPECT_EQ(s.Attributes(), 1u);
  s.ColorSetRgbt(300, 0, 0, 0, 0, 2);
  EXPECT_EQ(s.AttrsQuery().line, RGB(255, 0, 0)) << "components held at 255";
  s.TfmScale(1, 2, 2);
  // Set over the transform saved; the state restored.
  s.TfmSet(1, CTFMMATRIX(1, 0, 0, 1, 0, 10));
  s.TfmQuery(1, &m);
  EXPECT_EQ(m.e, 50);
  EXPECT_EQ(m.f, 2.5);
  ASSERT_EQ(s.RestoreState(), 0);
  s.TfmQuery(1, &m);
  EXPECT_EQ(m.a, 0.5);
  EXPECT_EQ(m.e, 50);
  EXPECT_EQ(s.AttrsQuery().line, 0u);
  // A failed clip push pops what the save pushed; a restore stops at the failed clip pop.
  s.fail = true;
  EXPECT_EQ(s.SaveState(), GIERR_ARGUMENT);
  EXPECT_EQ(s.TfmDepth(), 0u);
  EXPECT_EQ(s.Attributes(), 0u);
  s.TfmPush(1);
  s.AttrsPush();
  EXPECT_EQ(s.RestoreState(), GIERR_ARGUMENT);
  EXPECT_EQ(s.TfmDepth(), 1u);
  EXPECT_EQ(s.Attributes(), 1u);
  // Pops of empty stacks and pushes past the depth are refused.
  s.fail = false;
  s.TfmPop(1);
  EXPECT_EQ(s.TfmPop(1), GIERR_ARGUMENT);
  s.AttrsPop();
  EXPECT_EQ(s.AttrsPop(), GIERR_ARGUMENT);
  for (size_t i = 0; i < CGIBASE::kDepth; ++i) ASSERT_EQ(s.TfmPush(1), 0);
  EXPECT_EQ(s.TfmPush(1), GIERR_ARGUMENT);
  EXPECT_EQ(s.ColorSetRgbt(0, 0, 0, 0, 0, 4), GIERR_ARGUMENT);
}

// A white 24-bit memory context of 200 by 200 pixels at 1200 dpi units.
struct Canvas {
  Canvas() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -200, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<uint32_t*>(bits);
    old = SelectObject(dc, bitmap);
    for (int i = 0; i < 200 * 200; ++i) pixels[i] = 0xFFFFFF;
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return pixels[y * 200 + x] & 0xFFFFFF; }
  int Inked() const {
    int n = 0;
    for (int i = 0; i < 200 * 200; ++i) n += (pixels[i] & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* pixels;
};

TEST(WinPrinter, ShapesRegionsAndClipsOnTheContext) {
  Canvas canvas;
  CGIWINPRINTER g(0);
  EXPECT_EQ(g.Initialize(nullptr, 0, 0), 0);
  ASSERT_NE(g.Initialize(canvas.dc, 0, 0), 0);
  EXPECT_EQ(g.ColoursQuery(), 256) << "without a count, 256";
  g.PageSetUnits(1200, 1200);  // one unit a pixel
  g.ColorSetRgbt(255, 0, 0, 0, 0, 1);
  // A box with its far edges.
  ASSERT_EQ(g.RectSqr(10, 10, 19, 19), 0);
  EXPECT_EQ(canvas.At(10, 10), 0xFF0000u);
  EXPECT_EQ(canvas.At(19, 19), 0xFF0000u);
  EXPECT_EQ(canvas.At(20, 20), 0xFFFFFFu);
  // Under a transform of twice the size, shifted.
  g.TfmPush(1);
  g.TfmTranslate(1, 100, 0);
  g.TfmScale(1, 2, 2);
  g.RectSqr(0, 0, 9, 9);
  EXPECT_EQ(canvas.At(119, 19), 0xFF0000u);
  EXPECT_EQ(canvas.At(121, 21), 0xFFFFFFu);
  g.TfmPop(1);

  // Shapes drawn while a region is open are collected, then filled together.
  int before = canvas.Inked();
  ASSERT_EQ(g.RgnOpen(), 0);
  EXPECT_TRUE(g.RgnIsOpen());
  EXPECT_EQ(g.FlagsQuery() & 0x100, 0x100u);
  g.RectSqr(10, 100, 29, 119);
  g.Arc(0x2000, 60, 110, 10, 10, 0, 0);
  EXPECT_EQ(canvas.Inked(), before) << "nothing drawn yet";
  g.ColorSetRgbt(0, 0, 255, 0, 0, 1);
  ASSERT_EQ(g.RgnDraw(0x2000), 0);
  EXPECT_FALSE(g.RgnIsOpen());
  EXPECT_EQ(canvas.At(20, 110), 0x0000FFu);
  EXPECT_EQ(canvas.At(60, 110), 0x0000FFu);
  EXPECT_EQ(canvas.At(45, 110), 0xFFFFFFu);

  // A region made the clip keeps later drawing inside it; the pop gives the clip back.
  ASSERT_EQ(g.ClipPush(), 0);
  g.RgnOpen();
  g.RectSqr(150, 150, 159, 159);
  ASSERT_EQ(g.RgnSetClip(), 0);
  g.ColorSetRgbt(0, 128, 0, 0, 0, 1);
  g.RectSqr(140, 140, 179, 179);
  EXPECT_EQ(canvas.At(155, 155), 0x008000u);
  EXPECT_EQ(canvas.At(145, 145), 0xFFFFFFu);
  ASSERT_EQ(g.ClipPop(), 0);
  g.RectSqr(140, 140, 144, 144);
  EXPECT_EQ(canvas.At(142, 142), 0x008000u);
  EXPECT_EQ(g.ClipPop(), GIERR_ARGUMENT) << "no clip left";

  // A B-spline runs through its curve, not its control point.
  g.ColorSetRgbt(0, 0, 0, 0, 0, 0);
  const WTFMPOINT spline[] = {{100, 190}, {140, 130}, {180, 190}};
  ASSERT_EQ(g.BSpline(1, spline, 3), 0);
  EXPECT_EQ(canvas.At(140, 160), 0u) << "the curve's middle";
  EXPECT_EQ(canvas.At(140, 130), 0xFFFFFFu) << "its control";
  EXPECT_EQ(g.PointQuery().x, 180);
  EXPECT_EQ(g.BSpline(1, spline, 2), GIERR_ARGUMENT);

  // Arguments a shape cannot have.
  EXPECT_EQ(g.Arc(0, 50, 50, 0, 10, 0, 90), GIERR_ARGUMENT);
  WTFMPOINT four[4] = {};
  EXPECT_EQ(g.Curve(0, four, 4), GIERR_ARGUMENT);
  EXPECT_EQ(g.BitmapSet(1, 4, 4, 24, false, nullptr, 0), GIERR_ARGUMENT);
  const uint8_t bits[64] = {};
  EXPECT_EQ(g.BitmapSet(1, 4, 4, 5, false, bits, sizeof bits), GIERR_ARGUMENT) << "no such depth";
  EXPECT_EQ(g.BitmapSet(1, 4, 4, 24, false, bits, 47), GIERR_ARGUMENT) << "fewer bytes than its rows";
  EXPECT_EQ(g.BitmapSet(1, 4, 4, 24, false, bits, 48), 0);
}

TEST(WinPrinter, LineStylesEndsAndJoins) {
  Canvas canvas;
  CGIWINPRINTER g(0);
  ASSERT_NE(g.Initialize(canvas.dc, 0, 0), 0);
  g.PageSetUnits(1200, 1200);
  g.PenSetSize(4, 4);
  // Dashes of 10 on, 10 off along y = 10: ink in the dashes, paper in the gaps.
  const uint16_t dash[] = {10, 10};
  ASSERT_EQ(g.LineSetStyle(dash, 2, 0, 0, 0), 0);
  EXPECT_TRUE(g.LineQueryIsStyle());
  g.MoveTo(0, 10);
  ASSERT_EQ(g.LineTo(100, 10), 0);
  for (int x : {5, 25, 45, 85}) EXPECT_EQ(canvas.At(x, 10), 0u) << x;
  for (int x : {15, 35, 55, 95}) EXPECT_EQ(canvas.At(x, 10), 0xFFFFFFu) << x;
  ASSERT_EQ(g.LineSetStyle(nullptr, 0, 0, 0, 0), 0);
  EXPECT_FALSE(g.LineQueryIsStyle()) << "no dashes: the device's plain pen";

  // Ends: flat stops at the end point, square goes half the width past it, an arrowhead is
  // wider than the line at its base.
  struct EndCase {
    uint8_t end;
    int y;
    uint32_t pastEnd;  // two pixels beyond the line's end
  } ends[] = {{0, 40, 0xFFFFFFu}, {2, 60, 0u}, {1, 80, 0u}};
  for (const EndCase& e : ends) {
    ASSERT_EQ(g.LineSetEnds(e.end, e.end, 0), 0);
    g.MoveTo(20, e.y);
    g.LineTo(100, e.y);
    EXPECT_EQ(canvas.At(101, e.y), e.pastEnd) << int(e.end);
    EXPECT_EQ(canvas.At(60, e.y), 0u);
  }
  ASSERT_EQ(g.LineSetEnds(0, 10, 0), 0);
  g.MoveTo(20, 110);
  g.LineTo(150, 110);
  EXPECT_EQ(canvas.At(140, 106), 0u) << "the arrowhead's side, past the line's width";
  EXPECT_EQ(canvas.At(60, 106), 0xFFFFFFu) << "the line itself is 4 wide";
  EXPECT_EQ(canvas.At(148, 110), 0u) << "the tip";
  EXPECT_EQ(g.LineSetEnds(7, 0, 0), GIERR_ARGUMENT);

  // Joins of a right angle: mitred fills the outer corner, bevelled cuts it off.
  g.LineSetEnds(0, 0, 0);
  g.PenSetSize(10, 10);
  const WTFMPOINT corner[] = {{20, 150}, {60, 150}, {60, 190}};
  g.LineSetJoin(2, 0);
  g.Polyline(0, corner, 3);
  EXPECT_EQ(canvas.At(64, 146), 0u) << "mitred corner";
  const WTFMPOINT corner2[] = {{120, 150}, {160, 150}, {160, 190}};
  g.LineSetJoin(1, 0);
  g.Polyline(0, corner2, 3);
  EXPECT_EQ(canvas.At(164, 146), 0xFFFFFFu) << "bevelled corner";
  EXPECT_EQ(canvas.At(160, 150), 0u);
}

TEST(WinPrinter, FillModesMixesPatternsGradientsAndPictures) {
  Canvas canvas;
  CGIWINPRINTER g(0);
  ASSERT_NE(g.Initialize(canvas.dc, 0, 0), 0);
  g.PageSetUnits(1200, 1200);
  // A star drawn as one region: alternate leaves its middle empty, winding fills it.
  const WTFMPOINT star[] = {{30, 5}, {45, 55}, {5, 22}, {55, 22}, {15, 55}, {30, 5}};
  g.ColorSetRgbt(0, 0, 255, 0, 0, 1);
  for (int mode : {ALTERNATE, WINDING}) {
    ASSERT_EQ(g.FillMethodSet(uint8_t(mode), 0), 0);
    g.TfmPush(1);
    g.TfmTranslate(1, mode == ALTERNATE ? 0 : 60, 0);
    g.RgnOpen();
    g.Polyline(0, star, 6);
    g.RgnDraw(0x2000);
    g.TfmPop(1);
  }
  EXPECT_EQ(canvas.At(30, 30), 0xFFFFFFu) << "alternate";
  EXPECT_EQ(canvas.At(90, 30), 0x0000FFu) << "winding";
  EXPECT_EQ(g.FillMethodSet(3, 0), GIERR_ARGUMENT);

  // An exclusive-or mix drawn twice leaves the paper as it was.
  ASSERT_EQ(g.MixSet(R2_XORPEN, 0), 0);
  g.RectSqr(130, 5, 149, 24);
  EXPECT_EQ(canvas.At(140, 15), 0xFFFF00u) << "white xor blue";
  g.RectSqr(130, 5, 149, 24);
  EXPECT_EQ(canvas.At(140, 15), 0xFFFFFFu);
  g.MixSet(R2_COPYPEN, 0);
  EXPECT_EQ(g.MixSet(0, 0), GIERR_ARGUMENT);

  // A pattern of alternate columns: the fill colour where a bit is set, white where not.
  const uint8_t stripes[] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  ASSERT_EQ(g.PatternSet(stripes, 8, 8, 0, 0, 0), 0);
  g.RectSqr(0, 70, 39, 89);
  int blue = 0, white = 0;
  for (int x = 0; x < 40; ++x) {
    blue += canvas.At(x, 80) == 0x0000FFu;
    white += canvas.At(x, 80) == 0xFFFFFFu;
  }
  EXPECT_EQ(blue, 20);
  EXPECT_EQ(white, 20);
  g.PatternSet(nullptr, 0, 0, 0, 0, 0);

  // A gradient from red to blue left to right, within its shape only.
  const uint32_t two[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
  ASSERT_EQ(g.ColorSetGradient(1, two, 2, nullptr, 0, 0, 0, 0), 0);
  g.RectSqr(50, 70, 177, 89);
  uint32_t left = canvas.At(51, 80), middle = canvas.At(114, 80), right = canvas.At(176, 80);
  EXPECT_GT(GetBValue(left), 0xF0);  // COLORREF read back as 0x00RRGGBB: blue is red here
  EXPECT_LT(GetRValue(left), 0x10);
  EXPECT_GT(GetRValue(right), 0xF0);
  EXPECT_NEAR(GetRValue(middle), 128, 12);
  EXPECT_EQ(canvas.At(114, 91), 0xFFFFFFu) << "nothing past the shape";
  // Over a box of its own, a shape covering its left half shows only the first half.
  const int32_t wide[4] = {50, 0, 177, 10};
  ASSERT_EQ(g.ColorSetGradient(1, two, 2, nullptr, 0, 0, 0, 0, wide), 0);
  g.RectSqr(50, 92, 113, 97);
  EXPECT_NEAR(GetRValue(canvas.At(112, 95)), 128, 12) << "half way at the shape's end";
  // Round a centre: the first colour at it, the last at the corners.
  ASSERT_EQ(g.ColorSetGradient(3, two, 2, nullptr, 0, 50, 50, 0), 0);
  g.RectSqr(150, 150, 189, 189);
  EXPECT_GT(GetBValue(canvas.At(170, 170)), 0xE0);
  EXPECT_GT(GetRValue(canvas.At(151, 151)), 0xE0);
  EXPECT_LT(GetBValue(canvas.At(151, 151)), 0x20);
  EXPECT_NEAR(GetRValue(canvas.At(170, 156)), GetRValue(canvas.At(184, 170)), 16) << "alike all round";
  g.ColorSetGradient(0, nullptr, 0, nullptr, 0, 0, 0, 0);
  EXPECT_EQ(g.ColorSetGradient(2, two, 2, nullptr, 0, 0, 0, 0), GIERR_ARGUMENT);

  // A 1-bit picture through the palette, sent in two chunks of two rows.
  const uint32_t palette[] = {RGB(0, 255, 0), RGB(255, 0, 0)};
  ASSERT_EQ(g.ColorSetPalette(0, palette, 2), 0);
  const uint8_t rows[8] = {0x00, 0, 0, 0, 0xF0, 0, 0, 0};  // bottom-up: row 3 green, row 2 red
  const int32_t box[4] = {0, 100, 39, 139};
  ASSERT_EQ(g.BitmapCreateChunk(box, 4, 4, 1, false, rows, 8, nullptr, 0), 0);
  EXPECT_EQ(canvas.At(5, 135), 0x00FF00u) << "the bottom row, first sent";
  EXPECT_EQ(canvas.At(5, 125), 0xFF0000u);
  EXPECT_EQ(canvas.At(5, 105), 0xFFFFFFu) << "rows not sent yet";
  EXPECT_EQ(g.BitmapContinueChunk(3, rows, 8), GIERR_ARGUMENT) << "rows out of order";
  ASSERT_EQ(g.BitmapContinueChunk(2, rows, 8), 0);
  EXPECT_EQ(canvas.At(5, 105), 0xFF0000u);
  EXPECT_EQ(g.BitmapContinueChunk(4, rows, 4), GIERR_ARGUMENT) << "past the picture";

  // A texture tiles from its reference point; 16-bit colours are scaled down.
  const uint8_t texel[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // one row: red, blue
  ASSERT_EQ(g.TextureCreateAndSet(2, 1, 24, false, texel, 8, nullptr, 0), 0);
  g.TextureSetReference(100, 100);
  g.RectSqr(100, 100, 109, 109);
  EXPECT_EQ(canvas.At(100, 105), 0xFF0000u);
  EXPECT_EQ(canvas.At(101, 105), 0x0000FFu);
  EXPECT_EQ(canvas.At(102, 105), 0xFF0000u);
  g.TextureCreateAndSet(0, 0, 24, false, nullptr, 0, nullptr, 0);
  g.ColorSet16Flag(1);
  g.ColorSetRgbt(0, 65535, 0, 0, 0, 1);
  g.RectSqr(120, 100, 129, 109);
  EXPECT_EQ(canvas.At(125, 105), 0x00FF00u);
}

}  // namespace gfxi110_test
