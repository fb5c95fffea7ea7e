// Charts computed, drawn and hit-tested on a memory bitmap: the passes, the error box, the
// hit tags and nibs of the parts, and the device's object cache.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "chart_fixture.h"

namespace draw_test {
using namespace chart_fixture;

TEST_F(Draw, BarChartDrawsBarsInSeriesColours) {
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  EXPECT_EQ(g.errorCode, 0);
  ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  EXPECT_TRUE(savedEmpty());
  // The bar of series 0 at point 1 (value 40) is the tallest of its category.
  const RECT& f = g.plotFrame.rect;
  EXPECT_LT(f.left, f.right);
  int counted[2] = {0, 0};
  for (int y = f.top; y < f.bottom; y++)
    for (int x = f.left; x < f.right; x++) {
      if (s.At(x, y) == g.seriesArea[0].color) counted[0]++;
      if (s.At(x, y) == g.seriesArea[1].color) counted[1]++;
    }
  EXPECT_GT(counted[0], 100);
  EXPECT_GT(counted[1], 100);
  // The frame is not filled by default; its left edge is drawn with the frame's black border.
  EXPECT_EQ(s.At(f.left + 1, f.top + 1), 0x00FF00FFu);
  EXPECT_EQ(s.At(f.left, (f.top + f.bottom) / 2), 0u);

  // Hit the middle of the tallest bar.
  EvenSpaces slots(f.left, f.right, 3);
  slots.next();
  int x1 = slots.next();
  int x2 = slots.next();
  int found = -1;
  for (int x = x1; x < x2 && found < 0; x++) {
    int y = f.bottom - 5;
    if (s.At(x, y) == g.seriesArea[0].color) found = x;
  }
  ASSERT_GE(found, 0);
  int series = -1, point = -1;
  EXPECT_EQ(chartHittest({found + 1, f.bottom - 5}, &series, &point, &g, nullptr, s.dc), 7);
  EXPECT_EQ(series, 0);
  EXPECT_EQ(point, 1);
  // The empty plot above the bars answers the frame's tag from the series loop.
  EXPECT_EQ(chartHittest({(f.left + f.right) / 2, f.top + 1}, &series, &point, &g, nullptr, s.dc), 11);
  // Nibs of the frame: its four corners.
  POINT nibs[8];
  int count = 0;
  EXPECT_EQ(GetGraphNibs(&g, 11, 0, 0, nibs, &count), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(nibs[0].x, f.left);
  RECT extent;
  SetGRAPHREC(&g);
  GetGraphExtent(&g, &extent);
  EXPECT_EQ(extent.right, 400);
}

TEST_F(Draw, TitlesAndLegendHitTheirTags) {
  g.titleText.setLine1String("Sales");
  g.subtitleText.setLine1String("by quarter");
  g.valueTitle.setLine1String("Amount");
  g.categoryTitle.setLine1String("Quarter");
  g.legend.shown = 1;
  g.legend.placement = 1;
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  if (getenv("GK_PNG")) vrplat::SaveBitmapPng(s.bitmap, getenv("GK_PNG"));
  const RECT& t = g.titleText.rect;
  const RECT& st = g.subtitleText.rect;
  ASSERT_LT(t.left, t.right);
  int series = -1, point = -1;
  EXPECT_EQ(chartHittest({(t.left + t.right) / 2, (t.top + t.bottom) / 2}, &series, &point, &g, nullptr, s.dc), 36);
  EXPECT_EQ(chartHittest({(st.left + st.right) / 2, (st.top + st.bottom) / 2}, &series, &point, &g, nullptr, s.dc), 37);
  const LEGEND& l = g.legend;
  ASSERT_LT(l.rect.left, l.rect.right);
  EXPECT_GT(l.rect.left, g.plotFrame.rect.right);
  // The first entry's key box; the legend is listed last series first at the right.
  RECT face = l.rect;
  int kx = face.left + l.marginX + 1, ky = face.top + l.marginY + 1;
  EXPECT_EQ(chartHittest({kx, ky}, &series, &point, &g, nullptr, s.dc), 22);
  EXPECT_EQ(series, 0);
  EXPECT_EQ(chartHittest({l.rect.right - 1, l.rect.bottom - 1}, &series, &point, &g, nullptr, s.dc), 5);
  // The value axis's title runs up beside the axis: its ink is a tall, narrow column left of the
  // plot frame.
  const RECT& vt = g.valueTitle.rect;
  ASSERT_LT(vt.top, vt.bottom);
  RECT ink{400, 300, 0, 0};
  for (int y = vt.top; y < vt.bottom; y++)
    for (int x = vt.left; x < vt.right; x++)
      if (s.At(x, y) != 0x00FF00FFu) {
        ink.left = std::min<LONG>(ink.left, x), ink.right = std::max<LONG>(ink.right, x + 1);
        ink.top = std::min<LONG>(ink.top, y), ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
  EXPECT_LT(ink.right, g.plotFrame.rect.left);
}

TEST_F(Draw, AnErrorShowsTheErrorBoxUntilTheNextGoodCompute) {
  values = {{0, 10, 100}};
  g.setNumSeries(1);
  g.valueAxis.logScale = 1;
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  EXPECT_EQ(g.errorCode, GKERR_LOG);
  EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 0);
  EXPECT_EQ(s.At(5, 5), RGB(255, 255, 255));  // the white box over the chart
  // The heading and the message of the code are written in it.
  int dark = 0;
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 400; x++) dark += s.At(x, y) != RGB(255, 255, 255);
  EXPECT_GT(dark, 50);
  char text[80];
  HMODULE engine = vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&gkErrorBox));
  ASSERT_GT(LoadStringA(engine, 8196, text, sizeof text), 0);
  EXPECT_STREQ(text, "A logarithmic axis cannot show zero or negative values.");
  int series = 0, point = 0;
  // The type's hit-test is never called on a chart holding an error.
  EXPECT_EQ(chartHittest({200, 150}, &series, &point, &g, nullptr, s.dc), 0);
  POINT nibs[8];
  int count = 5;
  EXPECT_EQ(GetGraphNibs(&g, 11, 0, 0, nibs, &count), 0);
  EXPECT_EQ(count, 0);
  values = {{1, 10, 100}};
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  EXPECT_EQ(g.errorCode, 0);
  EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  // Type 1000 is never computed.
  g.setType(1000);
  EXPECT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 0);
  EXPECT_EQ(g.errorCode, GKERR_NOCHART);
}

int labelled(void* ref, int first, int second, char* buffer, unsigned size, long format) {
  if (first >= 0) return snprintf(buffer, size, "L%d", first) > 0;
  return names(ref, first, second, buffer, size, format);
}

// Data labels: placed by the label position beside their bars and points, hit as part 45 with
// their series and point, and their nibs at the labels.
TEST_F(Draw, DataLabelsSitByTheirBarsAndPointsAndHit) {
  g.cb.label = labelled;
  values = {{10, 20, 1}, {30, 5, 25}};  // series 0's labels stay inside the plot frame
  struct Case {
    int position, point;
    bool inside;  // the label's middle lies within the bar, not above it
  } cases[] = {{2, 1, false}, {6, 1, true}, {6, 2, false}, {7, 1, true}, {7, 2, false}, {5, 2, false}};
  for (const Case& c : cases) {
    g.dataLabels.labelPosition = c.position;
    ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
    ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
    POINT bar[3], label[3];
    int nb = 0, nl = 0;
    ASSERT_EQ(GetGraphNibs(&g, 7, 0, 0, bar, &nb), 1);
    ASSERT_EQ(GetGraphNibs(&g, 45, 0, 0, label, &nl), 1);
    ASSERT_EQ(nb, 3);
    ASSERT_EQ(nl, 3);
    int base = g.plotFrame.rect.bottom;
    int top = 2 * bar[c.point].y - base;  // the nib sits half-way up the bar
    EXPECT_EQ(label[c.point].x, bar[c.point].x) << c.position;
    if (c.inside) {
      EXPECT_GT(label[c.point].y, top) << c.position;
      EXPECT_LT(label[c.point].y, base) << c.position;
    } else {
      EXPECT_LT(label[c.point].y, top) << c.position << " " << c.point;
    }
    int series = -1, point = -1;
    EXPECT_EQ(chartHittest(label[c.point], &series, &point, &g, nullptr, s.dc), 45) << c.position;
    EXPECT_EQ(series, 0);
    EXPECT_EQ(point, c.point);
  }
  // The label text is drawn: ink of the label colour above the tallest bar at position 2.
  g.dataLabels.labelPosition = 2;
  g.dataLabels.labelText.color = RGB(200, 0, 0);
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  POINT label[3];
  int nl = 0;
  GetGraphNibs(&g, 45, 0, 0, label, &nl);
  int red = 0;
  for (int y = std::max(0, int(label[1].y) - 8); y <= std::min(299, int(label[1].y) + 8); y++)
    for (int x = std::max(0, int(label[1].x) - 10); x <= std::min(399, int(label[1].x) + 10); x++)
      red += s.At(x, y) == RGB(200, 0, 0);
  EXPECT_GT(red, 5);
  // Without the flag nothing is labelled.
  g.dataLabels.showDataLabels = 0;
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  int series = -1, point = -1;
  EXPECT_NE(chartHittest(label[1], &series, &point, &g, nullptr, s.dc), 45);
}

TEST_F(Draw, LineLabelsSitAboveTheirPoints) {
  g.cb.label = labelled;
  g.setType(5);
  g.dataLabels.labelPosition = 2;
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  POINT line[3], label[3];
  int n1 = 0, n2 = 0;
  ASSERT_EQ(GetGraphNibs(&g, 8, 1, 0, line, &n1), 1);
  ASSERT_EQ(GetGraphNibs(&g, 45, 1, 0, label, &n2), 1);
  ASSERT_EQ(n2, 3);
  for (int j = 0; j < 3; j++) {
    EXPECT_EQ(label[j].x, line[j].x);
    EXPECT_LT(label[j].y, line[j].y);
  }
  int series = -1, point = -1;
  EXPECT_EQ(chartHittest(label[2], &series, &point, &g, nullptr, s.dc), 45);
  EXPECT_EQ(series, 1);
  EXPECT_EQ(point, 2);
}

TEST_F(Draw, RotatedBarsLeaveTheFrameAsItWas) {
  g.setType(9);
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  RECT before = g.plotFrame.rect;
  int layout = g.categoryAxis.labelLayout;
  double origin = g.valueAxis.originValue;
  ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  EXPECT_TRUE(EqualRect(&before, &g.plotFrame.rect));
  EXPECT_EQ(g.categoryAxis.labelLayout, layout);
  EXPECT_EQ(g.valueAxis.originValue, origin);
  EXPECT_TRUE(savedEmpty());
  int series = 0, point = 0;
  chartHittest({10, 10}, &series, &point, &g, nullptr, s.dc);
  EXPECT_TRUE(EqualRect(&before, &g.plotFrame.rect));
}

TEST_F(Draw, LinesAreaAndAnUnbuiltTypeDraw) {
  for (int type : {5, 4, 3, 10, 33, 35, 46}) {
    g.setType(type);
    ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1) << type;
    EXPECT_EQ(g.errorCode, 0) << type;
    EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 1) << type;
  }
  g.setType(11);  // a type of the later families draws nothing and says so
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 1);
}

TEST_F(Draw, DeviceKeepsItsFontAndResolvesColours) {
  OVDriverForQC& d = g.ownDriver;
  d.InitOVDriver(s.dc, nullptr, nullptr, nullptr, nullptr, &r);
  g.becomeCurrent(0);
  SD_ATTRTEXT t = g.titleText.text;
  HFONT first = d.qcSetText(&t);
  HFONT second = d.qcSetText(&t);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(gkResolveColor(0x80000005u), GetSysColor(5));
  EXPECT_EQ(gkResolveColor(0x00123456u), 0x00123456u);
  EXPECT_EQ(gkShade(RGB(255, 0, 200), 128), RGB(127, 0, 100));
  // Fill code 1 with black is the stock black brush, never deleted.
  SD_ATTRAREA a{};
  a.pattern = 1;
  a.color = 0;
  a.borderStyle = 0;
  a.borderWidth = 1;
  d.qcSetArea(&a);
  EXPECT_EQ(d.brush, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(d.stockBrush, 1);
  a.pattern = 30;
  d.qcSetArea(&a);
  EXPECT_EQ(d.brush, GetStockObject(WHITE_BRUSH));
  // A pattern fill with a system colour takes the colour's low bits as they are.
  a.pattern = 24;
  a.color = 0x80000005u;
  a.bkColor = 0xFFFFFF;
  d.qcSetArea(&a);
  EXPECT_NE(d.brush, GetStockObject(WHITE_BRUSH));
  RECT box{0, 0, 8, 8};
  FillRect(s.dc, &box, d.brush);
  bool sawLowBits = false;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) sawLowBits |= s.At(x, y) == 0x000005u;
  EXPECT_TRUE(sawLowBits);
  // In hit-testing mode the attributes stay.
  HBRUSH kept = d.brush;
  d.qcSetDrawMode(1);
  a.pattern = 1;
  a.color = RGB(1, 2, 3);
  d.qcSetArea(&a);
  EXPECT_EQ(d.brush, kept);
  EXPECT_EQ(d.qcStrWd("abc", 3), 0);
  d.qcSetDrawMode(0);
  d.qcResetFilters();
}

TEST_F(Draw, HitPrimitivesRetraceTheShapes) {
  g.ownDriver.InitOVDriver(s.dc, nullptr, nullptr, nullptr, nullptr, &r);
  g.becomeCurrent(0);
  gkInstallHitPrimitives();
  RECT box{10, 10, 20, 20};
  struct {
    POINT p;
    int hit;
  } cases[] = {{{20, 15}, 1}, {{15, 20}, 0}, {{10, 10}, 1}, {{21, 15}, 0}};
  for (auto& c : cases) {
    gkEngine().hitPoint = c.p;
    EXPECT_EQ(gkPrim().box(&box), c.hit) << c.p.x << "," << c.p.y;
  }
  gkEngine().hitPoint = {5, 5};
  EXPECT_EQ(gkPrim().ellipse(0, 0, 0, 10), 0);
  int index = 77;
  EXPECT_EQ(gkPrim().polyline(nullptr, 0, &index), 0);
  EXPECT_EQ(index, 77);
  // Right-aligned text 40 wide at x = 100 covers 60..100.
  SD_ATTRTEXT t = g.titleText.text;
  g.ownDriver.qcSetText(&t);
  g.ownDriver.qcSetTextAlign(TA_RIGHT);
  std::string text = "W";
  while (g.ownDriver.qcGetTextExtent(text.c_str()).x < 40) text += "W";
  int width = g.ownDriver.qcGetTextExtent(text.c_str()).x;
  gkEngine().hitPoint = {100 - width + 5, 12};
  EXPECT_EQ(gkPrim().text(100, 5, text.c_str(), int(text.size())), 1);
  gkEngine().hitPoint = {110, 12};
  EXPECT_EQ(gkPrim().text(100, 5, text.c_str(), int(text.size())), 0);
  POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_EQ(ptInPolygon(tri, 3, {2, 2}), 1);
  EXPECT_EQ(ptInPolygon(tri, 3, {9, 9}), 0);
  EXPECT_EQ(ptInPolygon(tri, 2, {1, 0}), 0);
  EXPECT_EQ(ptNearSegment({5, 6}, {0, 5}, {10, 5}, 3), 1);
  EXPECT_EQ(ptNearSegment({5, 9}, {0, 5}, {10, 5}, 3), 0);
  EXPECT_EQ(ptNearSegment({0, 0}, {3, 3}, {3, 3}, 3), 0);
}

TEST_F(Pictures, BarChartWithTitlesLegendAndGrids) {
  g.titleText.setLine1String("Sales");
  g.subtitleText.setLine1String("by quarter");
  g.valueTitle.setLine1String("Amount");
  g.categoryTitle.setLine1String("Quarter");
  g.legend.shown = 1;
  g.legend.placement = 1;
  draw();
  EXPECT_LE(differs("bar_titles_legend"), 0.003);
}

TEST_F(Pictures, BarWidthsAndLayouts) {
  values = {{10, 40, 20}, {30, 5, 25}, {15, 25, 35}};
  g.setNumSeries(3);
  struct Case {
    const char* name;
    int width, layout;
  } cases[] = {
      {"bar_width_255", 255, 1}, {"bar_width_128", 128, 1}, {"bar_layout_0", 141, 0}, {"bar_layout_2", 141, 2}};
  for (const Case& c : cases) {
    clear();
    g.bar.b0 = uint8_t(c.width);
    g.bar.w1 = c.layout;
    draw();
    EXPECT_LE(differs(c.name), 0.003) << c.name;
  }
}

TEST_F(Pictures, LineWithMarkersAGapAndAJumpPastBothLimits) {
  const double gap = std::nan("");
  values = {{10, 20, gap, 30, 80, -30, 25, 40}, {5, 8, 12, 15, 18, 22, 26, 30}};
  g.setType(5);
  g.setNumData(8);
  g.legendSymbol[0] = 3;  // line with markers
  g.legendSymbol[1] = 1;  // line only
  g.valueAxis.autoScale = 0;
  g.valueAxis.minValue = 0;
  g.valueAxis.maxValue = 50;
  g.valueAxis.step = 10;
  draw();
  EXPECT_LE(differs("line_markers_gap_jump"), 0.003);
}

TEST_F(Pictures, AnAreaOfEightHundredPoints) {
  values.assign(1, std::vector<double>(800));
  for (int i = 0; i < 800; i++) values[0][size_t(i)] = 50 + 40 * std::sin(i / 40.0) + (i % 7);
  g.setType(4);
  g.setNumSeries(1);
  g.setNumData(800);
  draw();
  EXPECT_LE(differs("area_800_points"), 0.003);
}

TEST_F(Pictures, RotatedBars) {
  g.setType(9);
  draw();
  EXPECT_LE(differs("rotated_bars"), 0.003);
}

// The 28 fill patterns as boxes and the 16 marker shapes, through the chart's own device.
TEST_F(Pictures, PatternsAndMarkers) {
  OVDriverForQC& d = g.ownDriver;
  d.InitOVDriver(s.dc, nullptr, nullptr, nullptr, nullptr, &r);
  g.becomeCurrent(0);
  for (int code = 2; code <= 29; code++) {
    int k = code - 2, x = 10 + (k % 7) * 54, y = 10 + (k / 7) * 44;
    SD_ATTRAREA a{code, RGB(0, 0, 160), RGB(255, 255, 255), 0, 1, RGB(0, 0, 0), 0};
    d.qcSetArea(&a);
    RECT box{x, y, x + 48, y + 38};
    FillRect(s.dc, &box, d.brush);
  }
  d.qcResetFilters();
  SD_ATTRAREA markerArea{1, RGB(200, 0, 0), RGB(255, 255, 255), 0, 1, RGB(0, 0, 0), 0};
  g.becomeCurrent(0);
  gkInstallDrawPrimitives();
  gkPrim().setArea(&markerArea);
  for (int shape = 0; shape < 16; shape++) gkDrawMarker(shape, 14 + shape * 24, 200, 16);
  EXPECT_LE(differs("patterns_markers"), 0.003);
}

}  // namespace draw_test
