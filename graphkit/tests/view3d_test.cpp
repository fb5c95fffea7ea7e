// The 3-D view: the sine table and fixed multiply, the default matrix, the clamps of the
// angles, the box sizes from the data counts, the front view's corners, and the extent.
#include "chart_fixture.h"

namespace view3d_test {
using namespace chart_fixture;

TEST(View3d, SineTableAndFixedMultiply) {
  struct Case {
    int angle, sine;
  } sines[] = {{0, 0}, {900, 32767}, {450, 23170}, {305, 16631}, {1800 + 300, -16384}, {-900, -32767}, {3600, 0}};
  for (const Case& c : sines) EXPECT_EQ(sinTenths(c.angle), c.sine) << c.angle;
  int c, s;
  sinCosTenths(0, &c, &s);
  EXPECT_EQ(c, 32767);
  sinCosTenths(1800, &c, &s);
  EXPECT_EQ(c, -32767);
  EXPECT_EQ(fixMul(1024, 32767), 1024);
  EXPECT_EQ(fixMul(1024, 16384), 512);
  EXPECT_EQ(fixMul(-1024, 16384), -512);
}

TEST(View3d, DefaultMatrixAndClampedAngles) {
  VIEW3D v{};
  v.init();
  sizeBox3d(v, 1, 1, false, false);
  // Before the fit the matrix is the rotation alone: set up on an empty plot, which leaves it
  // unscaled.
  setupView3d(v, RECT{0, 0, 0, 0}, false);
  int expected[6] = {887, -512, 0, 256, 443, -887};
  for (int k = 0; k < 6; k++) EXPECT_EQ(view3dWord(v, 68 + 4 * k), expected[k]) << k;
  v.angle1 = -0.1f;
  v.angle2 = 2.0f;
  setupView3d(v, RECT{0, 0, 0, 0}, false);
  EXPECT_EQ(v.angle1, 0.0f);
  EXPECT_EQ(v.angle2, 1.5707964f);
  // 1.5607963267948965 stays below the clamp.
  v.angle2 = float(1.5607963267948965);
  setupView3d(v, RECT{0, 0, 0, 0}, false);
  EXPECT_LT(v.angle2, 1.5707964f);
  // Fitted into a plot, the projected box stays inside it.
  v.init();
  sizeBox3d(v, 3, 7, false, false);
  RECT plot{40, 30, 360, 270};
  setupView3d(v, plot, false);
  int w = view3dWord(v, 132), d = view3dWord(v, 124), h = view3dWord(v, 128);
  for (int x : {0, w})
    for (int y : {0, d})
      for (int z : {0, h}) {
        POINT p = projectPoint3d(v, x, y, z, false);
        EXPECT_GE(p.x, plot.left - 1);
        EXPECT_LE(p.x, plot.right + 1);
        EXPECT_GE(p.y, plot.top - 1);
        EXPECT_LE(p.y, plot.bottom + 1);
      }
}

TEST(View3d, BoxSizesFromTheDataCounts) {
  struct Case {
    int series, points;
    bool oneRow;
    int depth;
  } cases[] = {{3, 7, false, 710}, {3, 7, true, 236}, {100, 2, false, 2000}, {1, 0, false, 1000}, {0, 5, false, 1}};
  for (const Case& c : cases) {
    VIEW3D v{};
    v.init();
    sizeBox3d(v, c.series, c.points, c.oneRow, false);
    EXPECT_EQ(view3dWord(v, 124), c.depth) << c.series << "x" << c.points;
    EXPECT_EQ(view3dWord(v, 132), 1000);
    EXPECT_EQ(view3dWord(v, 128), 1000);
    EXPECT_GE(view3dWord(v, 12), 2000);
  }
}

TEST(View3d, FrontViewCorners) {
  VIEW3D v{};
  v.init();
  sizeBox3d(v, 2, 4, false, true);
  RECT plot{40, 30, 360, 270};
  setupView3d(v, plot, true);
  int w = view3dWord(v, 132), d = view3dWord(v, 124), h = view3dWord(v, 128);
  POINT a = projectPoint3d(v, 0, d, 0, true);
  EXPECT_EQ(a.x, plot.left);
  EXPECT_EQ(a.y, plot.bottom);
  POINT b = projectPoint3d(v, w, 0, h, true);
  EXPECT_EQ(b.x, plot.right);
  EXPECT_EQ(b.y, plot.top);
}

struct Extent : Pictures {};

TEST_F(Extent, TheThreeDExtentIsTheLastComputeRectangle) {
  g.setType(11);
  RECT first{10, 20, 300, 200};
  ASSERT_EQ(chartCompute(s.dc, nullptr, &first, &g, nullptr), 1);
  RECT out{};
  GetGraphExtent(&g, &out);
  EXPECT_TRUE(EqualRect(&out, &first));
}

}  // namespace view3d_test

namespace view3d_test {

struct Bars3d : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{10, 40, 20}, {30, 5, 25}};
    g.setType(11);
  }
};

TEST_F(Bars3d, BoxesFromTheBackAndTheirFacesHit) {
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  // Every box of the default view shows its front, right and top faces: three polygons per
  // box, drawn from the back row (series 0) forwards.
  std::vector<Call> faces;  // copies: the hit-tests below add to the record
  for (const Call& c : calls)
    if (c.kind == 'p' && !(c.area >= g.walls.area && c.area < g.walls.area + 3)) faces.push_back(c);
  ASSERT_EQ(faces.size(), 18u);
  EXPECT_EQ(faces[0].area, &g.seriesArea[0]);
  EXPECT_EQ(faces[9].area, &g.seriesArea[1]);
  // The middle of every front face answers its box.
  for (int k = 0; k < 18; k += 3) {
    const auto& q = faces[size_t(k)].points;
    POINT m{(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2};
    int series = -1, point = -1;
    EXPECT_EQ(chartHittest(m, &series, &point, &g, nullptr, s.dc), 15) << k;
    EXPECT_EQ(series, k / 9) << k;
    EXPECT_EQ(point, (k % 9) / 3) << k;
  }
  RECT out{};
  GetGraphExtent(&g, &out);
  EXPECT_TRUE(EqualRect(&out, &r));
}

TEST_F(Bars3d, Picture) {
  g.legend.shown = 1;
  draw();
  EXPECT_LE(differs("bar3d_11"), 0.003);
}

}  // namespace view3d_test
