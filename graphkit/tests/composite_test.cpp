// Composite charts (a grid of small charts, one per series), the placeholder cross and the
// mixed bar charts with a line or an area first series.
#include <algorithm>

#include "chart_fixture.h"

namespace composite_test {
using namespace chart_fixture;

struct Composite : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{3, 1, 2}, {1, 1, 1}, {5, 2, 1}, {2, 2, 4}, {1, 3, 1}};
    g.setNumSeries(5);
    g.setNumData(3);
    g.setType(20);
  }
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
};

TEST_F(Composite, GridsOfCells) {
  struct Case {
    int n, rows, cols;
  } cases[] = {{5, 3, 2}, {2, 2, 1}, {1, 1, 1}, {0, 1, 1}, {9, 3, 3}, {10, 4, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(gkGridRows(c.n), c.rows) << c.n;
    EXPECT_EQ(gkGridColumns(c.n), c.cols) << c.n;
  }
}

TEST_F(Composite, FiveSeriesDrawThreeRowsOfTwoAndLeaveTheChartAsItWas) {
  g.titleText.setLine1String("Regions");
  g.legend.shown = 1;
  g.setDirty(0);
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  // Five cells of pies: three slices each, in cells of 2 columns and 3 rows.
  std::vector<RECT> pies;
  for (const Call& c : calls)
    if (c.kind == 'i') pies.push_back(c.rect);
  ASSERT_EQ(pies.size(), 15u);
  const RECT& f = g.plotFrame.rect;
  int cw = (f.right - f.left) / 2, ch = (f.bottom - f.top) / 3;
  for (int k = 0; k < 5; k++) {
    const RECT& p = pies[size_t(k * 3)];
    int col = (p.left + p.right) / 2 >= f.left + cw ? 1 : 0, row = ((p.top + p.bottom) / 2 - f.top) / ch;
    EXPECT_EQ(col, k % 2) << k;
    EXPECT_EQ(row, k / 2) << k;
  }
  EXPECT_EQ(g.numSeries(), 5);
  EXPECT_EQ(g.legend.shown, 1);
  EXPECT_STREQ(g.titleText.getLine1String(), "Regions");
  EXPECT_EQ(g.getType(), 20);
  EXPECT_EQ(g.getDirty() & 2, 0);
  EXPECT_TRUE(savedEmpty());
  // A point in the sixth position (row 2, column 1) is no cell: 6, with the cell index 5.
  int series = -1, point = -1;
  EXPECT_EQ(hit({f.left + cw + cw / 2, f.top + 2 * ch + ch / 2}, &series, &point), 6);
  EXPECT_EQ(series, 5);
  // The middle of cell 3's first slice answers its slice in cell 3.
  const RECT& p3 = pies[9];
  POINT c3{(p3.left + p3.right) / 2 + (p3.right - p3.left) / 5, (p3.top + p3.bottom) / 2 - (p3.bottom - p3.top) / 3};
  EXPECT_EQ(hit(c3, &series, &point), 40);
  EXPECT_EQ(series, 3);
  EXPECT_EQ(point, 0);
  EXPECT_EQ(g.numSeries(), 5);
  EXPECT_EQ(g.getType(), 20);
}

TEST_F(Composite, MixedChartWithItsFirstSeriesOverriddenToBars) {
  values = {{10, 40, 20}, {30, 5, 25}};
  g.setNumSeries(2);
  g.setType(30);
  g.seriesInfo[0].kind = 1;
  g.setDirty(0);
  Recording rec;
  draw();
  EXPECT_EQ(g.getType(), 30);
  EXPECT_NE(g.getDirty() & 2, 0) << "the switch of type marks the chart changed";
  int bars[2] = {0, 0};
  for (auto& b : rec.seriesBoxes(g))
    if (b.second < 2) bars[b.second]++;
  EXPECT_EQ(bars[0], 3);
  EXPECT_EQ(bars[1], 3);
  // Without the override series 0 is the line of type 30.
  g.seriesInfo[0].kind = 0;
  Recording line;
  draw();
  int bars0 = 0;
  for (auto& b : line.seriesBoxes(g)) bars0 += b.second == 0;
  EXPECT_EQ(bars0, 0);
  EXPECT_EQ(g.seriesInfo[0].kind, 0);
}

TEST_F(Composite, Pictures) {
  g.legend.shown = 1;
  struct Case {
    int type, series;
    const char* name;
  } cases[] = {{20, 5, "composite_20"}, {21, 4, "composite_21"}, {36, 4, "composite_36"},
               {37, 2, "placeholder_37"}, {30, 2, "mixed_30"},    {31, 2, "mixed_31"}};
  for (const Case& c : cases) {
    clear();
    g.setNumSeries(c.series);
    g.setType(c.type);
    draw();
    EXPECT_EQ(g.errorCode, 0) << c.name;
    EXPECT_LE(differs(c.name), 0.003) << c.name;
  }
}

}  // namespace composite_test

namespace composite_test {

// Every chart type computes and draws the fixture's data without an error and draws something
// inside the chart.
TEST_F(Composite, EveryTypeDrawsTheFixtureData) {
  values = {{10, 40, 20}, {30, 5, 25}, {15, 25, 35}, {20, 30, 10}};
  g.setNumSeries(4);
  for (int type = 0; type < GK_TYPES; type++) {
    g.setType(type);
    Recording rec;
    ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1) << type;
    EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 1) << type;
    EXPECT_EQ(g.errorCode, 0) << type;
    EXPECT_TRUE(savedEmpty()) << type;
    bool drawn = false;
    for (const Call& c : calls) drawn |= c.kind == 'b' || c.kind == 'p' || c.kind == 'i' || c.kind == 'y' || c.kind == 'e' || (type == 37 && c.kind == 'l');
    EXPECT_TRUE(drawn) << type;
    int series = -1, point = -1;
    chartHittest({200, 150}, &series, &point, &g, nullptr, s.dc);
    EXPECT_EQ(g.getType(), type);
  }
}

}  // namespace composite_test
