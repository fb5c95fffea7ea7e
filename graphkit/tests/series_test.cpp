// What the axes and series hand to the primitives: labels and ticks of a value axis, the
// label rows of a category axis, bar spans, clipped lines with gaps, area samples, markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine.h"

namespace series_test {

// Primitives that record what they are given.
struct Log {
  std::vector<std::string> texts;
  std::vector<RECT> boxes;
  std::vector<std::pair<char, POINT>> pen;  // 'm' move, 'l' line
  std::vector<int> polygonSizes;
  std::vector<std::vector<POINT>> polylines;
} rec;

// The text comes with its length, so the copy takes exactly n characters and does not look for a
// terminator.
int logText(int, int, const char* s, int n) {
  rec.texts.emplace_back(s, n);
  return 0;
}
int logBox(const RECT* r) {
  rec.boxes.push_back(*r);
  return 0;
}
int logMove(int x, int y) {
  rec.pen.push_back({'m', {x, y}});
  return 0;
}
int logLine(int x, int y) {
  rec.pen.push_back({'l', {x, y}});
  return 0;
}
// Only the vertex count is kept, which is what the area test compares; the coordinates are
// dropped.
int logPolygon(const POINT*, int n) {
  rec.polygonSizes.push_back(n);
  return 0;
}
// Six pixels a character and ten high, whatever the font, so label fitting does not depend on the
// fonts installed: "L10" is 18 wide.
POINT fixedExtent(const char* s) { return {int(strlen(s)) * 6, 10}; }
// The attribute setters and the marker do nothing, so the log holds geometry and text only.
int quietArea(const SD_ATTRAREA*) { return 0; }
int quietLine(const SD_ATTRLINE*) { return 0; }
int quietText(const SD_ATTRTEXT*) { return 0; }
int quietMarker(int, int, int, int) { return 0; }

std::vector<std::vector<double>> values;
// Answers 0 and leaves *v untouched for a NaN or an index outside the table, which is how a test
// makes a gap. The indexes arrive as point, then series, while the table is stored by series
// first.
int tableData(void*, unsigned p, unsigned s, double* v) {
  if (s >= values.size() || p >= values[s].size() || std::isnan(values[s][p])) return 0;
  *v = values[s][p];
  return 1;
}
int categoryLabel(void*, int kind, int i, char* buffer, unsigned size, long) {
  if (kind != -2) return 0;
  snprintf(buffer, size, "L%d", i);
  return 1;
}

// Drives the axes and series without a chart layout, so each test sets by hand the plot rectangle,
// pixel range and data limits it needs. The global table is not cleared between tests; a test that
// draws data fills it first.
struct Series : ::testing::Test {
  GraphRec g;
  HDC dc = nullptr;
  void SetUp() override {
    gkResetEngine();
    rec = Log();
    g.init(1, "");
    g.cb.data = tableData;
    g.cb.label = categoryLabel;
    g.dataRef = &values;
    dc = CreateCompatibleDC(nullptr);
    RECT r{0, 0, 400, 300};
    g.ownDriver.InitOVDriver(dc, nullptr, nullptr, nullptr, nullptr, &r);
    g.extentRect = r;
    g.becomeCurrent(0);
    gkInstallDrawPrimitives();
    // The recorders go in after the install call, so theirs are the last entries written to the
    // table.
    GKPrimitives& p = gkPrim();
    p.text = logText;
    p.box = logBox;
    p.moveTo = logMove;
    p.lineTo = logLine;
    p.polygon = logPolygon;
    p.textExtent = fixedExtent;
    p.setArea = quietArea;
    p.setLine = quietLine;
    p.setText = quietText;
    p.marker = quietMarker;
  }
  void TearDown() override {
    // The engine is reset while the DC still exists, because the driver was set up with that DC.
    gkResetEngine();
    DeleteDC(dc);
  }
};

TEST_F(Series, ValueAxisLabelsAndTheirLastTick) {
  VALUEAXIS& a = g.valueAxis;
  a.autoScale = 0;
  a.minValue = 0;
  a.maxValue = 100;
  a.step = 30;
  // Pixel y grows downwards, so the axis maximum gets the smaller pixel.
  a.pixelHigh = 0;
  a.pixelLow = 300;
  a.calcValueAxisScale(0);
  a.draw();
  ASSERT_FALSE(rec.texts.empty());
  EXPECT_EQ(rec.texts.front(), "0.00");
  EXPECT_EQ(rec.texts.back(), "90.00");  // six minor steps of 15 cover 90 of the 100
  // A label within 1e-8 of a step from zero is written as zero.
  rec = Log();
  a.minValue = 1e-17 - 0.2;
  a.maxValue = 0.3;
  a.step = 0.1;
  a.calcValueAxisScale(0);
  a.draw();
  ASSERT_GE(rec.texts.size(), 3u);
  // The labels start at -0.20 and -0.10, so the third is the one at zero; the exact text also
  // rules out "-0.00".
  EXPECT_EQ(rec.texts[2], "0.00");
  // A negative minor tick count draws nothing and records its error.
  rec = Log();
  // The scale is not computed again, so draw() itself meets the negative count.
  a.minorTicks = -1;
  a.draw();
  EXPECT_TRUE(rec.texts.empty());
  EXPECT_EQ(g.errorCode, GKERR_TICKS);
}

TEST_F(Series, CategoryLabelsSkipWhenTheyDoNotFit) {
  VALUEAXIS& c = g.categoryAxis;
  g.setNumData(12);
  c.axisFlags2 |= 4;  // horizontal
  c.labelWidth = 30;
  c.autoSkip = 1;
  EvenSpaces slots(0, 240, 12);
  c.drawCategoryAxis(slots);
  // A skip of 1 leaves one label out after each one drawn: 12 categories in slots of 20 pixels
  // give the six even labels.
  EXPECT_EQ(c.labelSkip, 1);
  std::vector<std::string> want = {"L0", "L2", "L4", "L6", "L8", "L10"};
  EXPECT_EQ(rec.texts, want);
}

TEST_F(Series, BarWidthSharesTheSlot) {
  values = {{10, 20, 30, 40}};
  g.setNumSeries(1);
  g.setNumData(4);
  g.plotFrame.rect = {0, 0, 400, 300};
  g.barSeriesCount = 1;
  VALUEAXIS& a = g.valueAxis;
  a.pixelHigh = 0;
  a.pixelLow = 300;
  a.dataMin = 0;
  a.dataMax = 40;
  a.calcValueAxisScale(0);
  // Four categories share 400 pixels, 100 each. Width 255 fills the slot; 128 is about half of it,
  // 50 pixels centred with 25 free on either side.
  struct {
    int width, left0, right0;
  } cases[] = {{255, 0, 100}, {128, 25, 75}};
  for (auto& c : cases) {
    rec = Log();
    g.bar.b0 = uint8_t(c.width);
    gkCategoryDrawData();
    ASSERT_EQ(rec.boxes.size(), 4u) << c.width;
    EXPECT_EQ(rec.boxes[0].left, c.left0) << c.width;
    EXPECT_EQ(rec.boxes[0].right, c.right0) << c.width;
    EXPECT_EQ(rec.boxes[1].left, c.left0 + 100) << c.width;
  }
}

TEST_F(Series, BarLayoutsPlaceTheSeriesOfACategory) {
  values = {{10}, {20}, {30}};
  g.setNumSeries(3);
  g.setNumData(1);
  g.plotFrame.rect = {0, 0, 300, 300};
  g.barSeriesCount = 3;
  g.bar.b0 = 255;
  VALUEAXIS& a = g.valueAxis;
  a.pixelHigh = 0;
  a.pixelLow = 300;
  a.dataMin = 0;
  a.dataMax = 30;
  a.calcValueAxisScale(0);
  // One category owns all 300 pixels. Layout 0 lays the three bars over each other at full width,
  // layout 1 gives each its own third, and layout 2 makes each bar overlap half of the one before:
  // 150 wide, shifted by 75, so 150 + 2 * 75 = 300.
  struct {
    int layout;
    std::vector<std::pair<int, int>> spans;
  } cases[] = {{0, {{0, 300}, {0, 300}, {0, 300}}},
               {1, {{0, 100}, {100, 200}, {200, 300}}},
               {2, {{0, 150}, {75, 225}, {150, 300}}}};
  for (auto& c : cases) {
    rec = Log();
    g.bar.w1 = c.layout;
    gkCategoryDrawData();
    ASSERT_EQ(rec.boxes.size(), 3u);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(rec.boxes[k].left, c.spans[k].first) << c.layout << " " << k;
      EXPECT_EQ(rec.boxes[k].right, c.spans[k].second) << c.layout << " " << k;
    }
  }
}

TEST_F(Series, LineBreaksAtGapsAndIsCutAtTheLimits) {
  values = {{50, NAN, 60, 200, -100, 40}};
  g.setType(5);
  g.setNumSeries(1);
  g.setNumData(6);
  g.legendSymbol[0] = 3;
  g.plotFrame.rect = {0, 0, 600, 100};
  VALUEAXIS& a = g.valueAxis;
  a.autoScale = 0;
  a.minValue = 0;
  a.maxValue = 100;
  a.step = 20;
  a.pixelHigh = 0;
  a.pixelLow = 100;
  a.calcValueAxisScale(0);
  gkCategoryDrawData();
  // Points sit at slot centres 50, 150, ...; y = 100 - value.
  // 50 -> (gap) -> 60: a move, no line, from the first point to the third.
  std::vector<std::pair<char, POINT>> lines;
  for (auto& p : rec.pen)
    if (p.first == 'l') lines.push_back(p);
  ASSERT_FALSE(lines.empty());
  for (auto& l : lines) {
    EXPECT_GE(l.second.y, 0);  // nothing beyond the limits
    EXPECT_LE(l.second.y, 100);
  }
  // 60 at x 250 rises past 100: the line ends where it crosses the maximum.
  EXPECT_EQ(lines[0].second.x, 250 + int(100 * (100 - 60) / 140.0));
  // From 60 to 200 the value rises 140 over 100 pixels and reaches 100 after 40 of them, so the
  // cut is at x = 250 + 28 = 278, on the top edge.
  EXPECT_EQ(lines[0].second.y, 0);
  // From above the maximum to below the minimum only the stretch between the crossings.
  bool between = false;
  // The fall from 200 to -100 enters at the top edge and leaves at the bottom one, so a move at y
  // = 0 must be followed directly by a line to y = 100.
  for (size_t i = 0; i + 1 < rec.pen.size(); i++)
    if (rec.pen[i].first == 'm' && rec.pen[i].second.y == 0 && rec.pen[i + 1].first == 'l' &&
        rec.pen[i + 1].second.y == 100)
      between = true;
  EXPECT_TRUE(between);
  // No segment joins the first point to the third across the gap.
  for (auto& l : lines) EXPECT_NE(l.second.x, 250 + 0) << "a line into the point after the gap";
}

TEST_F(Series, AreaSamplesAtMostFiveHundredPoints) {
  values.assign(1, std::vector<double>(800, 5.0));
  g.setType(3);
  g.setNumSeries(1);
  g.setNumData(800);
  // The plot is 1000 pixels wide, more than the 800 points, so the limit of 500 samples does not
  // come from a lack of pixels.
  g.plotFrame.rect = {0, 0, 1000, 300};
  VALUEAXIS& a = g.valueAxis;
  a.pixelHigh = 0;
  a.pixelLow = 300;
  a.dataMin = 0;
  a.dataMax = 10;
  a.calcValueAxisScale(0);
  gkAreaDrawData();
  ASSERT_EQ(rec.polygonSizes.size(), 1u);
  EXPECT_EQ(rec.polygonSizes[0], 500 + 2);
}

TEST_F(Series, MarkersAndPatternsDraw) {
  BITMAPINFO info{};
  // The negative height makes the rows run top-down, at 32 bits a pixel. A new memory DC holds
  // only a 1 by 1 monochrome bitmap, so this one must be selected before anything drawn can be
  // read back.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  auto* px = static_cast<uint32_t*>(bits);
  for (int shape = 0; shape < 16; shape++) {
    std::fill(px, px + 32 * 32, 0xFFFFFFu);
    // An arbitrary pen position that the marker must leave as it found it.
    MoveToEx(dc, 3, 4, nullptr);
    gkDrawMarker(shape, 8, 8, 12);
    POINT at;
    GetCurrentPositionEx(dc, &at);
    EXPECT_EQ(at.x, 3) << shape;
    EXPECT_EQ(at.y, 4) << shape;
    int inked = 0;
    for (int i = 0; i < 32 * 32; i++) inked += (px[i] & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(inked, 5) << shape;
  }
  std::fill(px, px + 32 * 32, 0xFFFFFFu);
  // Shapes run from 0 to 15; 16 is the first number outside and must leave the bitmap white.
  gkDrawMarker(16, 8, 8, 12);
  for (int i = 0; i < 32 * 32; i++) ASSERT_EQ(px[i] & 0xFFFFFF, 0xFFFFFFu);
  // Every pattern fill mixes its two colours.
  OVDriverForQC& d = g.ownDriver;
  for (int code = 2; code <= 29; code++) {
    SD_ATTRAREA a{code, RGB(255, 0, 0), RGB(0, 0, 255), 5, 1, 0, 0};
    d.qcSetArea(&a);
    RECT r{0, 0, 32, 32};
    FillRect(dc, &r, d.brush);
    int red = 0, blue = 0;
    // DIB pixels hold red in the high colour byte, the reverse of a COLORREF, so RGB(255, 0, 0)
    // reads back as 0xFF0000. The mask drops the unused top byte.
    for (int i = 0; i < 32 * 32; i++) {
      red += (px[i] & 0xFFFFFF) == 0xFF0000u;
      blue += (px[i] & 0xFFFFFF) == 0x0000FFu;
    }
    EXPECT_GT(red, 0) << code;
    EXPECT_GT(blue, 0) << code;
  }
  d.qcResetFilters();
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bm);
}

}  // namespace series_test
