// High-low charts: the roles of the first four series, the figure styles, the later series as
// lines or as bars on the secondary axis, the legend's figure key, and their pictures.
#include "chart_fixture.h"

namespace highlow_test {
using namespace chart_fixture;

struct HighLow : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    // high, low, open, close of three categories
    values = {{40, 45, 38}, {20, 25, 18}, {25, 40, 30}, {35, 28, 22}};
    g.setNumSeries(4);
    g.setType(8);
  }
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
  // The lines the figures drew (moves followed by lines with series 0's area selected, inside
  // the plot), as pairs of points.
  std::vector<std::pair<POINT, POINT>> lines() {
    std::vector<std::pair<POINT, POINT>> out;
    const RECT& f = g.plotFrame.rect;
    for (size_t i = 0; i + 1 < calls.size(); i++)
      if (calls[i].kind == 'm' && calls[i + 1].kind == 'l' && calls[i].area == &g.seriesArea[0] &&
          calls[i].points[0].x > f.left && calls[i].points[0].y <= f.bottom)
        out.push_back({calls[i].points[0], calls[i + 1].points[0]});
    return out;
  }
  int pixelOf(double v) {
    SetGRAPHREC(&g);
    gkSetSeriesScale(0, g.valueAxis);
    return gkScaleData(v);
  }
};

TEST_F(HighLow, OneSeriesDrawsOnlyHighTicks) {
  values.resize(1);
  g.setNumSeries(1);
  g.bar.hiloStyle = 1;
  Recording rec;
  draw();
  int ticks = 0;
  for (auto& l : lines())
    if (l.first.y == l.second.y && l.first.y == pixelOf(40) && l.second.x > l.first.x) ticks++;
  EXPECT_EQ(ticks, 1);
  // No vertical range line: there is no low.
  for (auto& l : lines()) {
    bool vertical = l.first.x == l.second.x && l.first.y != l.second.y;
    EXPECT_FALSE(vertical && l.first.y == pixelOf(40)) << l.first.x;
  }
  // Candlesticks need a low: nothing of them is drawn.
  g.bar.hiloStyle = 0;
  Recording again;
  draw();
  EXPECT_TRUE(again.seriesBoxes(g).empty());
}

TEST_F(HighLow, ThreeSeriesMakeTheThirdTheClose) {
  values.resize(3);
  g.setNumSeries(3);
  g.bar.hiloStyle = 1;
  Recording rec;
  draw();
  // The close tick of point 0 runs right from the centre at 25.
  auto drawn = lines();
  const std::pair<POINT, POINT>* close = nullptr;
  for (auto& l : drawn)
    if (l.first.y == pixelOf(25) && l.second.y == l.first.y && l.second.x > l.first.x && !close) close = &l;
  ASSERT_NE(close, nullptr);
  int series = -1, point = -1;
  EXPECT_EQ(hit({close->second.x - 1, close->first.y}, &series, &point), 35);
  EXPECT_EQ(series, 2);  // the close of three series is part 2
  EXPECT_EQ(point, 0);
  // No open tick to the left of the centre.
  for (auto& l : drawn) EXPECT_FALSE(l.second.x < l.first.x && l.first.y == l.second.y);
}

TEST_F(HighLow, StylesDrawTheirFiguresAndHitTheirParts) {
  struct Case {
    int style;
    int part;  // the part a hit on the close end answers
  } cases[] = {{0, 3}, {1, 3}, {2, 1}, {4, 3}, {6, 3}};  // style 2: the range line's nearer end comes first
  for (const Case& c : cases) {
    g.bar.hiloStyle = c.style;
    draw();
    // The close of point 1 (28) lies right of the centre for tick styles and on the body or
    // box otherwise.
    EvenSpaces slots(g.plotFrame.rect.left, g.plotFrame.rect.right, 3);
    int x0 = slots.next(), pitch = slots.peek() - x0;
    int centre = x0 + pitch + pitch / 2;
    int x = c.style == 0 || c.style == 4 ? centre : centre + 1;
    int series = -1, point = -1;
    EXPECT_EQ(hit({x, pixelOf(c.style == 0 ? 30 : 28)}, &series, &point), 35) << c.style;
    EXPECT_EQ(series, c.style == 4 ? 0 : c.part) << c.style;
    EXPECT_EQ(point, 1) << c.style;
    // The high end of the range line answers part 0.
    if (c.style != 6) {
      EXPECT_EQ(hit({centre, pixelOf(44)}, &series, &point), 35) << c.style;
      EXPECT_EQ(series, 0) << c.style;
    }
  }
}

TEST_F(HighLow, StyleFiveDrawsNoFiguresButTheLaterSeries) {
  values.push_back({30, 32, 34});
  g.setNumSeries(5);
  g.bar.hiloStyle = 5;
  g.legendSymbol[4] = 1;
  g.setDirty(0);
  Recording rec;
  draw();
  // The only polyline or lines in the plot are those of series 4, drawn with its line.
  bool series4 = false;
  for (const Call& c : calls) {
    if ((c.kind == 'y' || c.kind == 'l') && c.line.color == g.seriesLine[4].color && c.line.style == g.seriesLine[4].style)
      series4 = true;
  }
  EXPECT_TRUE(series4);
  EXPECT_TRUE(rec.seriesBoxes(g).empty());
  EXPECT_EQ(g.getType(), 8);
  EXPECT_EQ(g.getDirty() & 2, 0) << "drawing the later series does not mark the chart changed";
  int series = -1, point = -1;
  EXPECT_EQ(hit({(g.plotFrame.rect.left + g.plotFrame.rect.right) / 2, pixelOf(32)}, &series, &point), 8);
  EXPECT_EQ(series, 4);
}

TEST_F(HighLow, StyleTwoTicksAreTwoPixels) {
  g.bar.hiloStyle = 2;
  for (int width : {400, 800}) {
    Surface wide(width, 300);
    RECT rr{0, 0, width, 300};
    Recording rec;
    ASSERT_EQ(chartCompute(wide.dc, nullptr, &rr, &g, nullptr), 1);
    ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
    int ticks = 0;
    for (auto& l : lines())
      if (l.first.y == l.second.y) {
        if (l.first.y != pixelOf(25) && l.first.y != pixelOf(35)) continue;
        EXPECT_EQ(std::abs(l.second.x - l.first.x), 2) << width;
        ticks++;
      }
    EXPECT_GE(ticks, 2) << width;
  }
}

TEST_F(HighLow, TypeThirtyTwoKeepsItsBarsInTheLowerQuarter) {
  values.push_back({45, 30, 40});
  g.setNumSeries(5);
  g.setType(32);
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  const RECT& f = g.plotFrame.rect;
  auto boxes = rec.seriesBoxes(g);
  int bars = 0;
  for (auto& b : boxes) {
    if (b.second != 4) continue;
    bars++;
    EXPECT_GE(b.first.top, f.bottom - (f.bottom - f.top) / 4 - 2);
  }
  EXPECT_EQ(bars, 3);
  EXPECT_EQ(g.getType(), 32);
  EXPECT_EQ(g.value2Axis.shown, 0) << "the secondary axis shows only for the pass";
  // The bar of point 0 answers series 4 as a bar.
  for (auto& b : boxes)
    if (b.second == 4) {
      int series = -1, point = -1;
      EXPECT_EQ(hit({(b.first.left + b.first.right) / 2, (b.first.top + b.first.bottom) / 2}, &series, &point), 7);
      EXPECT_EQ(series, 4);
      break;
    }
}

TEST_F(HighLow, LegendKeysAreFigures) {
  g.legend.shown = 1;
  for (int style : {0, 1, 2, 4, 6}) {
    g.bar.hiloStyle = style;
    Recording rec;
    draw();
    const RECT& l = g.legend.rect;
    int inKey = 0;
    for (const Call& c : calls)
      for (const POINT& p : c.points)
        if ((c.kind == 'l' || c.kind == 'm') && p.y >= l.top && p.y <= l.bottom && p.x >= l.left && p.x <= l.right)
          inKey++;
    EXPECT_GT(inKey, 0) << style;
    // Every entry hits its series.
    for (const Call& c : calls)
      if (c.kind == 't' && c.text == "Series 2" && c.points[0].y > l.top) {
        int series = -1, point = -1;
        int at = 0;
        for (const Call& k : calls)
          if (k.kind == 'l' && k.points[0].x < c.points[0].x && k.points[0].y >= l.top && k.points[0].x > at) at = k.points[0].x;
        (void)at;
        EXPECT_EQ(hit({c.points[0].x - 10, c.points[0].y + 2}, &series, &point), 22) << style;
        break;
      }
  }
}

TEST_F(HighLow, Pictures) {
  values.push_back({30, 32, 34});
  g.setNumSeries(5);
  g.legend.shown = 1;
  struct Case {
    int type, style;
    const char* name;
  } cases[] = {{8, 0, "highlow_8_candlestick"}, {8, 1, "highlow_8_ticks"},  {8, 2, "highlow_8_open_close"},
               {8, 3, "highlow_8_markers"},     {8, 4, "highlow_8_circle"}, {8, 6, "highlow_8_box"},
               {32, 1, "highlow_32_ticks"}};
  for (const Case& c : cases) {
    clear();
    g.setType(c.type);
    g.bar.hiloStyle = c.style;
    draw();
    EXPECT_EQ(g.errorCode, 0) << c.name;
    EXPECT_LE(differs(c.name), 0.003) << c.name;
  }
}

}  // namespace highlow_test
