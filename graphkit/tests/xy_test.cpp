// XY and paired-series XY charts: lines clipped at the limits of both axes, gaps, series
// without X values, the pairs and their legend, and their pictures.
#include "chart_fixture.h"

namespace xy_test {
using namespace chart_fixture;

std::vector<double> xs;
int xyTable(void*, unsigned p, unsigned, double* pair) {
  if (p >= xs.size() || std::isnan(xs[p])) return 0;
  pair[0] = xs[p];
  pair[1] = 0;
  return 1;
}

// A host's XY-data call-back that writes the X value alone, as the default one does.
int onlyX(void*, unsigned p, unsigned, double* x) {
  *x = p == 1 ? HUGE_VAL : 2.5 * p;
  return 1;
}

TEST(XYData, TheXValueIsTheOneRealTheCallBackAnswers) {
  GraphRec g;
  g.init(1, "");
  // The default call-back (the point's number) first, then a host's.
  for (bool host : {false, true}) {
    if (host) g.cb.xyData = onlyX;
    for (double after : {0.0, std::nan(""), HUGE_VAL}) {
      double pair[2] = {-1, after};  // whatever lies after the answered real decides nothing
      ASSERT_EQ(g.getXYData(2, 0, pair), 1) << host << " " << after;
      EXPECT_EQ(pair[0], host ? 5.0 : 2.0);
      EXPECT_EQ(g.wErrCode, 0);
    }
  }
  double pair[2] = {0, 0};
  EXPECT_EQ(g.getXYData(1, 0, pair), 0);  // an infinite X is no value
  EXPECT_EQ(g.wErrCode, 1);
}

struct XY : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    g.cb.xyData = xyTable;
    g.setType(19);
    for (int k = 0; k < 4; k++) g.seriesLine[k] = {PS_SOLID, 1, RGB(0, 0, 40 + 50 * k)};
  }
  // The pixel of a value pair of series 0 as the chart scales it.
  POINT pixelOf(double x, double y, const VALUEAXIS& xAxis, const VALUEAXIS& yAxis) {
    SetGRAPHREC(&g);
    gkSetSeriesScale(0, xAxis);
    GKSeriesScale sx = gkSeriesScale;
    gkSetSeriesScale(0, yAxis);
    GKSeriesScale sy = gkSeriesScale;
    return {int((x - sx.offset) * sx.scale) + sx.pixelOrigin, int((y - sy.offset) * sy.scale) + sy.pixelOrigin};
  }
  POINT pixelOf(double x, double y) { return pixelOf(x, y, g.categoryAxis, g.valueAxis); }
  // The segments drawn in a series' line colour inside the plot (the legend's keys are not).
  std::vector<std::pair<POINT, POINT>> segments(int slot) {
    std::vector<std::pair<POINT, POINT>> out;
    RECT f = g.plotFrame.rect;
    InflateRect(&f, 1, 1);
    for (size_t i = 0; i + 1 < calls.size(); i++)
      if (calls[i].kind == 'm' && calls[i + 1].kind == 'l' && calls[i + 1].line.color == g.seriesLine[slot].color &&
          PtInRect(&f, calls[i].points[0]))
        out.push_back({calls[i].points[0], calls[i + 1].points[0]});
    return out;
  }
  int markers() {
    int n = 0;
    for (const Call& c : calls) n += c.kind == 'k';
    return n;
  }
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
};

TEST_F(XY, SegmentsEndAtTheLimitsAndVanishBeyondThem) {
  xs = {0, 1, 2, 3, 4};
  values = {{10, 60, 20, 70, 80}};
  g.setNumSeries(1);
  g.setNumData(5);
  g.valueAxis.autoScale = 0;
  g.valueAxis.minValue = 0;
  g.valueAxis.maxValue = 50;
  g.valueAxis.step = 10;
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  auto lines = segments(0);
  ASSERT_EQ(lines.size(), 3u);
  // 10 -> 60 ends where it crosses 50, at x 0.8; 60 -> 20 starts at x 1.25; 20 -> 70 ends at 2.6.
  auto near = [](POINT a, POINT b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; };
  EXPECT_TRUE(near(lines[0].first, pixelOf(0, 10)));
  EXPECT_TRUE(near(lines[0].second, pixelOf(0.8, 50)));
  EXPECT_TRUE(near(lines[1].first, pixelOf(1.25, 50)));
  EXPECT_TRUE(near(lines[1].second, pixelOf(2, 20)));
  EXPECT_TRUE(near(lines[2].second, pixelOf(2.6, 50)));
  // 70 -> 80 lies above the limit: nothing; only the points inside get markers.
  EXPECT_EQ(markers(), 2);
  // A hit on the first segment answers the line.
  int series = -1, point = -1;
  POINT mid = pixelOf(0.4, 30);
  EXPECT_EQ(hit(mid, &series, &point), 19);
  EXPECT_EQ(series, 0);
  EXPECT_EQ(point, 1);
}

TEST_F(XY, GapsBreakTheLineAndANonFiniteFirstPointIsSkipped) {
  const double gap = std::nan("");
  xs = {0, 1, 2, 3, 4, 5};
  values = {{INFINITY, 10, 20, gap, 30, 40}};
  g.setNumSeries(1);
  g.setNumData(6);
  g.valueAxis.autoScale = 0;  // the infinite value would make the automatic range infinite
  g.valueAxis.minValue = 0;
  g.valueAxis.maxValue = 50;
  g.valueAxis.step = 10;
  Recording rec;
  draw();
  auto lines = segments(0);
  ASSERT_EQ(lines.size(), 2u);  // 1-2 and 4-5; the gap at 3 breaks the line
  EXPECT_EQ(lines[0].first.x, pixelOf(1, 10).x);
  EXPECT_EQ(lines[1].first.x, pixelOf(4, 30).x);
  EXPECT_EQ(markers(), 4);  // the points beside the gap keep their markers
}

TEST_F(XY, ASeriesWithoutXValuesNeitherDrawsNorHits) {
  xs = {std::nan(""), std::nan(""), std::nan("")};
  g.setNumSeries(2);
  Recording rec;
  draw();
  EXPECT_TRUE(segments(0).empty());
  EXPECT_EQ(markers(), 0);
  const RECT& f = g.plotFrame.rect;
  int series = -1, point = -1;
  for (int y = f.top + 2; y < f.bottom; y += 7)
    EXPECT_EQ(hit({(f.left + f.right) / 2, y}, &series, &point), 11) << y;
}

TEST_F(XY, NoSeriesComputesNothing) {
  g.setNumSeries(0);
  values.clear();
  EXPECT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 0);
  g.setNumSeries(2);
  values = {{1, 2, 3}, {3, 2, 1}};
  xs = {0, 1, 2};
  EXPECT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  // The X axis scales to the XY data, the value axis to the Y values.
  EXPECT_LE(g.categoryAxis.minValue, 0);
  EXPECT_GE(g.categoryAxis.maxValue, 2);
  EXPECT_LE(g.valueAxis.minValue, 1);
  EXPECT_GE(g.valueAxis.maxValue, 3);
}

TEST_F(XY, FiveSeriesDrawTwoPairsWithALegendOfTwo) {
  // Pairs: series 0 (X) with 1 (Y), 2 with 3; series 4 is left over.
  values = {{0, 1, 2}, {5, 9, 7}, {0, 2, 4}, {8, 3, 6}, {1, 1, 1}};
  g.setNumSeries(5);
  g.legend.shown = 1;
  g.setType(0);
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  EXPECT_EQ(segments(0).size(), 2u);
  EXPECT_EQ(segments(1).size(), 2u);
  EXPECT_TRUE(segments(2).empty());
  int entries = 0;
  for (const Call& c : calls) entries += c.kind == 't' && c.text.rfind("Series ", 0) == 0;
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(g.numSeries(), 5);
  EXPECT_LE(g.categoryAxis.minValue, 0);
  EXPECT_GE(g.categoryAxis.maxValue, 4);
  // A hit on the second pair's first segment reports its X series.
  POINT a = pixelOf(0, 8), b = pixelOf(2, 3);
  int series = -1, point = -1;
  EXPECT_EQ(hit({(a.x + b.x) / 2, (a.y + b.y) / 2}, &series, &point), 19);
  EXPECT_EQ(series, 2);
  // Nibs of the pair; type 44 answers the category nibs instead.
  POINT nibs[8];
  int count = 0;
  ASSERT_EQ(GetGraphNibs(&g, 19, 2, 0, nibs, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(nibs[0].x, a.x);
  EXPECT_EQ(nibs[0].y, a.y);
  // xyStyle 2 on the first pair: neither drawn nor hit.
  g.seriesInfo[0].third = 2;
  Recording again;
  draw();
  EXPECT_TRUE(segments(0).empty());
  a = pixelOf(1, 9);
  b = pixelOf(2, 7);
  EXPECT_EQ(hit({(a.x + b.x) / 2, (a.y + b.y) / 2}, &series, &point), 11);
}

TEST_F(XY, Pictures) {
  const double gap = std::nan("");
  xs = {0, 1, 2.5, 3, 4.5, 6, 7};
  values = {{10, 25, 18, gap, 30, 42, 35}, {5, 8, 30, 22, 12, 15, 20}};
  g.setNumData(7);
  g.legend.shown = 1;
  g.legendSymbol[0] = g.legendSymbol[1] = 3;
  draw();
  EXPECT_LE(differs("xy_19"), 0.003);
  clear();
  values = {{0, 1, 3, 4}, {5, 9, 7, 12}, {0.5, 2, 2.5, 5}, {8, 3, 6, 4}};
  g.setNumSeries(4);
  g.setNumData(4);
  g.setType(0);
  draw();
  EXPECT_LE(differs("xy_paired_0"), 0.003);
  clear();
  g.setType(44);
  draw();
  EXPECT_LE(differs("xy_paired_44"), 0.003);
}

}  // namespace xy_test
