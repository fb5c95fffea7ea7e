// Stacked bar charts and the rotated stacked area: where the segments of the stacks end, the
// 100 % shares, the connecting lines, the hits and nibs of the segments, and their pictures.
#include "chart_fixture.h"

namespace stacked_test {
using namespace chart_fixture;

int numberLabels(void*, int first, int second, char* buffer, unsigned size, long) {
  if (first >= 0) return snprintf(buffer, size, "L%d.%d", first, second) > 0;
  return names(nullptr, first, second, buffer, size, 0);
}

struct Stacks : Pictures {
  // The pixel of a value on the chart's value axis.
  int pixelOf(double v) {
    SetGRAPHREC(&g);
    gkSetSeriesScale(0, g.valueAxis);
    return gkScaleData(v);
  }
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
};

TEST_F(Stacks, PositiveAndNegativeStacksMeetAtZero) {
  values = {{10, 20}, {-5, 30}, {8, -4}};
  g.setNumSeries(3);
  g.setNumData(2);
  g.setType(6);
  Recording rec;
  draw();
  auto boxes = rec.seriesBoxes(g);
  ASSERT_EQ(boxes.size(), 6u);
  int zero = pixelOf(0);
  // Point 0: 10 up from zero, -5 down from zero, 8 on top of the 10.
  EXPECT_EQ(boxes[0].first.bottom, zero);
  EXPECT_EQ(boxes[0].first.top, pixelOf(10));
  EXPECT_EQ(boxes[1].first.top, zero);
  EXPECT_EQ(boxes[1].first.bottom, pixelOf(-5));
  EXPECT_EQ(boxes[2].first.bottom, pixelOf(10));
  EXPECT_EQ(boxes[2].first.top, pixelOf(18));
  // Point 1: 20 and 30 stack to 50, the -4 hangs below zero.
  EXPECT_EQ(boxes[4].first.top, pixelOf(50));
  EXPECT_EQ(boxes[5].first.top, zero);
  EXPECT_EQ(boxes[5].first.bottom, pixelOf(-4));
  for (int k = 0; k < 6; k++) EXPECT_EQ(boxes[size_t(k)].second, k % 3);
  // The axis reaches the positive and the negative sums.
  EXPECT_GE(g.valueAxis.maxValue, 50);
  EXPECT_LE(g.valueAxis.minValue, -5);
  EXPECT_EQ(g.valueAxis.axisFlags2 & 8, 0u);
  EXPECT_TRUE(savedEmpty());
}

TEST_F(Stacks, HundredPercentSharesOfTheAbsoluteTotalWithoutLabels) {
  values = {{1}, {1}, {-2}};
  g.setNumSeries(3);
  g.setNumData(1);
  g.cb.label = numberLabels;
  g.dataLabels.showDataLabels = 1;
  for (int type : {51, 57}) {
    g.setType(type);
    Recording rec;
    draw();
    auto boxes = rec.seriesBoxes(g);
    ASSERT_EQ(boxes.size(), 3u) << type;
    EXPECT_EQ(boxes[0].first.top, pixelOf(0.25)) << type;
    EXPECT_EQ(boxes[1].first.top, pixelOf(0.5)) << type;
    EXPECT_EQ(boxes[2].first.bottom, pixelOf(-0.5)) << type;
    for (const Call& c : calls) EXPECT_NE(c.text.rfind("L", 0), 0u) << type << " drew the label " << c.text;
    EXPECT_NE(g.valueAxis.axisFlags2 & 8, 0u) << type;
    int series = -1, point = -1;
    int y = (boxes[1].first.top + boxes[1].first.bottom) / 2, x = (boxes[1].first.left + boxes[1].first.right) / 2;
    EXPECT_EQ(hit({x, y}, &series, &point), 49) << type;
    EXPECT_EQ(series, 1);
    EXPECT_EQ(point, 0);
  }
  // The plain stack of the same values shows its label above the positive stack and hits it.
  g.setType(6);
  g.valueAxis.autoScale = 0;
  g.valueAxis.maxValue = 10;
  g.valueAxis.minValue = -5;
  g.valueAxis.step = 5;
  Recording rec;
  draw();
  EXPECT_EQ(g.valueAxis.axisFlags2 & 8, 0u);
  const Call* label = nullptr;
  for (const Call& c : calls)
    if (c.kind == 't' && c.text == "L0.2") label = &c;
  ASSERT_NE(label, nullptr);
  EXPECT_LT(label->points[0].y, pixelOf(2));
  int series = -1, point = -1;
  POINT at{label->points[0].x, label->points[0].y + 3};
  EXPECT_EQ(hit(at, &series, &point), 45);
  EXPECT_EQ(series, 2);
}

TEST_F(Stacks, SegmentsFromTheTwentiethShareOneConnectingLevel) {
  values.assign(25, {1, 1});
  g.setNumSeries(25);
  g.setNumData(2);
  g.setType(55);
  g.bar.w14 = PS_SOLID;  // the connecting line
  g.bar.w22 = 0x123456;
  Recording rec;
  draw();
  auto boxes = rec.seriesBoxes(g);
  ASSERT_EQ(boxes.size(), 50u);
  // The connecting lines of point 1, one per segment: a move and a line drawn with the bars'
  // connecting-line attributes.
  std::vector<std::pair<POINT, POINT>> lines;
  for (size_t i = 0; i + 1 < calls.size(); i++)
    if (calls[i].kind == 'm' && calls[i + 1].kind == 'l' && calls[i].line.style == PS_SOLID &&
        calls[i].line.width == 1 && calls[i].line.color == 0x123456)
      lines.push_back({calls[i].points[0], calls[i + 1].points[0]});
  ASSERT_EQ(lines.size(), 25u);
  const RECT first = boxes[0].first, second = boxes[25].first;
  for (int k = 0; k < 25; k++) {
    // Up to the twentieth the line runs from the previous stack's segment of the same level;
    // later segments start from the level-20 segment of their own stack.
    EXPECT_EQ(lines[size_t(k)].first.x, k < 20 ? first.right : second.right) << k;
    EXPECT_EQ(lines[size_t(k)].second.x, second.left) << k;
    EXPECT_EQ(lines[size_t(k)].second.y, boxes[size_t(25 + k)].first.top) << k;
  }
}

TEST_F(Stacks, EverySegmentHitsItsSeriesAndPointAndGivesNibs) {
  values = {{10, 20, 5}, {-5, 30, 15}, {8, -4, 12}};
  g.setNumSeries(3);
  for (int type : {6, 51, 55, 57}) {
    g.setType(type);
    Recording rec;
    draw();
    auto boxes = rec.seriesBoxes(g);
    ASSERT_EQ(boxes.size(), 9u) << type;
    int expected = (type == 51 || type == 57) ? 49 : 13;
    for (size_t k = 0; k < boxes.size(); k++) {
      const RECT& b = boxes[k].first;
      if (b.bottom - b.top < 3) continue;
      int series = -1, point = -1;
      EXPECT_EQ(hit({(b.left + b.right) / 2, (b.top + b.bottom) / 2}, &series, &point), expected) << type << " " << k;
      EXPECT_EQ(series, int(k % 3)) << type;
      EXPECT_EQ(point, int(k / 3)) << type;
    }
    // Nibs of series 1: the middles of its segments at points 0, 1 and 2.
    POINT nibs[8];
    int count = 0;
    ASSERT_EQ(GetGraphNibs(&g, 13, 1, 0, nibs, &count), 1);
    ASSERT_EQ(count, 3);
    for (int j = 0; j < 3; j++) {
      const RECT& b = boxes[size_t(j * 3 + 1)].first;
      EXPECT_NEAR(nibs[j].y, (b.top + b.bottom) / 2, 1) << type << " " << j;
      EXPECT_NEAR(nibs[j].x, (b.left + b.right) / 2, 1) << type << " " << j;
    }
  }
  // Two points give two nibs, one point one.
  for (int n : {1, 2}) {
    g.setNumData(n);
    draw();
    POINT nibs[8];
    int count = 0;
    GetGraphNibs(&g, 13, 0, 0, nibs, &count);
    EXPECT_EQ(count, n);
  }
}

TEST_F(Stacks, RotatedStacksHitTheirSegments) {
  values = {{10, 20, 5}, {-5, 30, 15}};
  for (int type : {50, 52, 56, 58}) {
    g.setType(type);
    draw();
    EXPECT_EQ(g.errorCode, 0) << type;
    // Series 1 at point 1 (30) is the longest segment: its nib is its middle and hits it.
    POINT nibs[8];
    int count = 0;
    ASSERT_EQ(GetGraphNibs(&g, 13, 1, 1, nibs, &count), 1) << type;
    ASSERT_EQ(count, 3);
    int series = -1, point = -1;
    int expected = (type == 52 || type == 58) ? 49 : 13;
    EXPECT_EQ(hit(nibs[1], &series, &point), expected) << type;
    EXPECT_EQ(series, 1) << type;
    EXPECT_EQ(point, 1) << type;
  }
}

TEST_F(Stacks, Pictures) {
  values = {{10, 20, 5, 12}, {-5, 30, 15, 8}, {8, -4, 12, 10}};
  g.setNumSeries(3);
  g.setNumData(4);
  g.legend.shown = 1;
  g.cb.label = numberLabels;
  struct Case {
    int type;
    const char* name;
    bool labels;
  } cases[] = {{6, "stacked_6", true},     {50, "stacked_50", true},   {51, "stacked_51", true},
               {52, "stacked_52", false},  {55, "stacked_55", false},  {56, "stacked_56", false},
               {57, "stacked_57", false},  {58, "stacked_58", false},  {34, "stacked_area_34", false}};
  g.bar.w14 = PS_SOLID;
  for (const Case& c : cases) {
    clear();
    g.setType(c.type);
    g.dataLabels.showDataLabels = c.labels;
    draw();
    EXPECT_EQ(g.errorCode, 0) << c.type;
    EXPECT_LE(differs(c.name), 0.003) << c.name;
  }
}

}  // namespace stacked_test
