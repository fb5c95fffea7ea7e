// The 3-D area chart: its roof at the stacked magnitudes, the faces' hits, the bands of long
// series, and its picture.
#include "chart_fixture.h"

namespace area3d_test {

using namespace chart_fixture;

struct Area3d : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{10, 40, 20}, {30, 5, 25}};
    g.setType(14);
  }
  POINT at(int x, int y, int z) { return projectPoint3d(g.view, x, y, z, false); }
  static POINT middle(const std::vector<POINT>& q) {
    long x = 0, y = 0;
    for (POINT p : q) x += p.x, y += p.y;
    return {int(x / long(q.size())), int(y / long(q.size()))};
  }
};

TEST_F(Area3d, TheRoofStandsOnTheMagnitudesAndAnswersFour) {
  values = {{-3, -3, -3}, {2, 2, 2}};
  std::vector<Call> record;
  {
    Recording rec;
    draw();
    record = calls;
  }
  EXPECT_EQ(g.errorCode, 0);
  gkSetSeriesScale(0, g.valueAxis);
  int five = gkScaleData(5), three = gkScaleData(3);
  int W = view3dWord(g.view, 132), D = view3dWord(g.view, 124);
  EvenSpaces slots(0, W, 3);
  int s0 = slots.next(), s1 = slots.next(), x = s0 + (s1 - s0) / 2;
  // The first roof strip runs from the front plane to the back at the total 5.
  const Call* roof = nullptr;
  for (const Call& c : record)
    if (c.kind == 'p' && c.points.size() == 4 && c.points[0].x == at(x, D, five).x && c.points[0].y == at(x, D, five).y)
      roof = &c;
  ASSERT_NE(roof, nullptr);
  EXPECT_EQ(roof->points[3].y, at(x, 0, five).y);
  // The second band of the front face runs from 3 to 5.
  const Call* band = nullptr;
  for (const Call& c : record)
    if (c.kind == 'p' && c.area == &g.seriesArea[1]) band = &c;
  ASSERT_NE(band, nullptr);
  bool low = false, high = false;
  for (POINT p : band->points) {
    low |= p.y == at(x, D, three).y && p.x == at(x, D, three).x;
    high |= p.y == at(x, D, five).y && p.x == at(x, D, five).x;
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
  int series = -1, point = -1;
  EXPECT_EQ(chartHittest(middle(roof->points), &series, &point, &g, nullptr, s.dc), 43);
  EXPECT_EQ(series, 1);
  EXPECT_EQ(point, 4);
  POINT n[4];
  int count = 0;
  EXPECT_EQ(GetGraphNibs(&g, 43, 1, 0, n, &count), 1);
  EXPECT_EQ(count, 4);
}

TEST_F(Area3d, ThreeHundredPointsDrawEveryBand) {
  values.assign(2, std::vector<double>(300));
  for (int i = 0; i < 300; i++) values[0][size_t(i)] = 10 + i % 7, values[1][size_t(i)] = 5 + i % 5;
  g.setNumData(300);
  Recording rec;
  draw();
  size_t first = 0, second = 0;
  for (const Call& c : calls) {
    if (c.kind != 'p') continue;
    if (c.area == &g.seriesArea[0]) first = std::max(first, c.points.size());
    if (c.area == &g.seriesArea[1]) second = std::max(second, c.points.size());
  }
  EXPECT_GT(first, 300u);
  EXPECT_GT(second, 502u);  // beyond the fixed buffer of 502 points: drawn all the same
}

TEST_F(Area3d, Picture) {
  g.legend.shown = 1;
  draw();
  EXPECT_LE(differs("area3d_14"), 0.003);
}

}  // namespace area3d_test
