// Radar charts: the figure's vertices on the spokes and its arc sides, the plot's share beside
// a legend, the grid ellipses, a missing point, the closing segment's hit, the step error, and
// the picture.
#include "chart_fixture.h"

namespace radar_test {
using namespace chart_fixture;

struct Radar : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{10, 10, 10, 10}};
    g.setNumSeries(1);
    g.setNumData(4);
    g.setType(45);
    g.valueAxis.autoScale = 0;
    g.valueAxis.minValue = 0;
    g.valueAxis.maxValue = 20;
    g.valueAxis.step = 5;
  }
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
  // The polylines drawn (copies: hit-tests append to the record).
  std::vector<Call> figure() {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == 'y') out.push_back(c);
    return out;
  }
};

TEST_F(Radar, EqualPointsSitOnTheFourSpokesWithArcSides) {
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  auto sides = figure();
  ASSERT_EQ(sides.size(), 4u);
  const RECT& f = g.plotFrame.rect;
  int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
  // Each side runs 90 degrees in one-degree steps: 91 points.
  for (auto& side : sides) EXPECT_EQ(side.points.size(), 91u);
  // The vertices: up (-900), left (-1800), down (-2700), right (-3600), back up.
  POINT up = sides[0].points.front(), left = sides[0].points.back(), down = sides[1].points.back(),
        right = sides[2].points.back();
  EXPECT_EQ(up.x, cx);
  EXPECT_LT(up.y, cy);
  EXPECT_LT(left.x, cx);
  EXPECT_NEAR(left.y, cy, 1);
  EXPECT_EQ(down.x, cx);
  EXPECT_GT(down.y, cy);
  EXPECT_GT(right.x, cx);
  EXPECT_NEAR(right.y, cy, 1);
  EXPECT_EQ(sides[3].points.back().x, up.x);
  EXPECT_EQ(sides[3].points.back().y, up.y);
  // Arcs: the middle of a side is as far from the centre as its ends, not nearer.
  POINT mid = sides[0].points[45];
  double r = std::hypot(up.x - cx, up.y - cy), rm = std::hypot(mid.x - cx, mid.y - cy);
  EXPECT_NEAR(rm, r, 2);
  // Half the axis: value 10 of 0..20 lies half way from the centre to the plot top.
  EXPECT_NEAR(cy - up.y, (cy - f.top) / 2, 2);
  // A hit on the middle of a side answers the series line and its point; on the closing side
  // the last point.
  int series = -1, point = -1;
  EXPECT_EQ(hit(sides[1].points[45], &series, &point), 8);
  EXPECT_EQ(point, 2);
  EXPECT_EQ(hit(sides[3].points[45], &series, &point), 8);
  EXPECT_EQ(point, 3);
}

TEST_F(Radar, APointWithoutAValueSitsAtTheCentre) {
  values = {{10, std::nan(""), 10, 10}};
  Recording rec;
  draw();
  auto sides = figure();
  ASSERT_EQ(sides.size(), 4u);
  const RECT& f = g.plotFrame.rect;
  POINT v = sides[0].points.back();
  EXPECT_EQ(v.x, (f.left + f.right) / 2);
  EXPECT_EQ(v.y, (f.top + f.bottom) / 2);
}

TEST_F(Radar, ALegendBelowShrinksThePlot) {
  draw();
  int alone = g.plotFrame.rect.bottom - g.plotFrame.rect.top;
  g.legend.shown = 1;
  g.legend.placement = 0;
  g.legend.flags |= 1;
  draw();
  int beside = g.plotFrame.rect.bottom - g.plotFrame.rect.top;
  EXPECT_NEAR(alone, 300 * 180 / 256, 2);
  EXPECT_NEAR(beside, 300 * 140 / 256, 2);
}

TEST_F(Radar, GridEllipsesAreDrawnOnce) {
  g.valueAxis.gridLine = {PS_SOLID, 1, RGB(128, 128, 128)};
  g.valueAxis.minorGridLine.style = 5;
  Recording rec;
  draw();
  int ellipses = 0;
  for (const Call& c : calls) ellipses += c.kind == 'e';
  // Steps 5, 10 and 15 inside the 0..20 axis: three ellipses, not one per spoke.
  EXPECT_EQ(ellipses, 3);
}

TEST_F(Radar, ALogarithmicWebHasADecadeEllipseAndItsMinorsAtTheLogarithms) {
  values = {{2, 20, 200, 50}, {5, 500, 30, 8}};
  g.setNumSeries(2);
  g.valueAxis.logScale = 1;
  g.valueAxis.autoScale = 1;
  g.valueAxis.gridLine = {PS_SOLID, 1, RGB(128, 128, 128)};
  g.valueAxis.minorGridLine = {PS_DOT, 1, RGB(200, 200, 200)};
  g.valueAxis.minorGrid = 1;
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  std::vector<int> major, minor;
  for (const Call& c : calls) {
    if (c.kind != 'e') continue;
    (c.line.style == PS_SOLID ? major : minor).push_back((c.rect.bottom - c.rect.top) / 2);
  }
  // Decades 1, 10, 100 and 1000 from the centre to the rim: three ellipses, equally spaced,
  // and 8 minor ones in each of the three decades, the first at log 2 of the way.
  ASSERT_EQ(major.size(), 3u);
  EXPECT_NEAR(major[1] - major[0], major[0], 1);
  EXPECT_NEAR(major[2] - major[1], major[0], 1);
  ASSERT_EQ(minor.size(), 24u);
  EXPECT_NEAR(minor[0], int(major[0] * std::log10(2.0) + 0.5), 1);
  // The labels of the decades beside the first spoke.
  int labels = 0;
  for (const Call& c : calls) labels += c.kind == 't' && (c.text == "1.00" || c.text == "10.00" || c.text == "100.00");
  EXPECT_EQ(labels, 3);
}

TEST_F(Radar, StepZeroShowsTheErrorBoxNextTime) {
  g.valueAxis.step = 0;
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  g.valueAxis.step = 0;  // a manual axis keeps what the host set
  chartDraw(nullptr, &g, nullptr);
  EXPECT_EQ(g.errorCode, GKERR_STEP);
  // The next draw is the error box (the pass answers 0 and draws no chart).
  Recording rec;
  EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 0);
  for (const Call& c : calls) EXPECT_NE(c.kind, 'y');
}

TEST_F(Radar, Picture) {
  values = {{10, 14, 8, 16, 12, 9}, {6, 8, 12, 5, 9, 15}};
  g.setNumSeries(2);
  g.setNumData(6);
  g.legend.shown = 1;
  g.legend.flags |= 1;
  g.legendSymbol[0] = g.legendSymbol[1] = 3;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  EXPECT_LE(differs("radar_45"), 0.003);
}

}  // namespace radar_test
