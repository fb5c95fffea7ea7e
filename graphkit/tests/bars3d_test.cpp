// The 3-D bar family: painter's order, labels, stacks, steps, boxes in one row and the rotated
// forms, checked against the calls the primitives receive and against reference pictures.
#include "chart_fixture.h"

namespace bars3d_test {

using namespace chart_fixture;

int labels(void* ref, int first, int second, char* buffer, unsigned size, long format) {
  if (first >= 0) return snprintf(buffer, size, "S%dP%d", second, first) > 0;
  return names(ref, first, second, buffer, size, format);
}

struct Bars3dFamily : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{10, 40, 20}, {30, 5, 25}};
  }
  bool isSeriesArea(const SD_ATTRAREA* a) const { return a >= g.seriesArea && a < g.seriesArea + GK_SLOTS; }
  bool isWallArea(const SD_ATTRAREA* a) const { return a >= g.walls.area && a < g.walls.area + 3; }
  // The polygons of the data (not of the walls), in drawing order.
  std::vector<Call> dataFaces() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == 'p' && !isWallArea(c.area)) out.push_back(c);
    return out;
  }
  static POINT middle(const std::vector<POINT>& q) {
    long x = 0, y = 0;
    for (POINT p : q) x += p.x, y += p.y;
    return {int(x / long(q.size())), int(y / long(q.size()))};
  }
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
};

TEST_F(Bars3dFamily, PainterOrderFollowsTheEye) {
  g.setType(11);
  values = {{10, 40, 20, 30}, {30, 5, 25, 15}, {20, 10, 30, 35}};
  g.setNumSeries(3);
  g.setNumData(4);
  struct Case {
    float rotation;
    int parallel;
    std::vector<int> pointOrder;
  } cases[] = {
      {0.5235988f, 1, {0, 1, 2, 3}},  // the default view: left to right
      {0.03f, 0, {0, 1, 3, 2}},       // an eye above the third column splits the order there
  };
  // Every box writes its label "S<series>P<point>" after its faces: the labels give the drawing order.
  g.cb.label = labels;
  for (const Case& k : cases) {
    g.view.angle1 = k.rotation;
    g.view.w16 = k.parallel;
    Recording rec;
    draw();
    std::vector<std::pair<int, int>> order;
    for (const Call& c : calls) {
      int series, point;
      if (c.kind == 't' && sscanf(c.text.c_str(), "S%dP%d", &series, &point) == 2) order.push_back({series, point});
    }
    ASSERT_EQ(order.size(), 12u) << k.rotation;
    for (size_t i = 0; i < 12; i++) {
      EXPECT_EQ(order[i].first, int(i / 4)) << k.rotation << " " << i;  // rows from the back
      EXPECT_EQ(order[i].second, k.pointOrder[i % 4]) << k.rotation << " " << i;
    }
    if (k.parallel == 0) {
      int eye = view3dWord(g.view, 44);
      EXPECT_GT(eye, 0);
      EXPECT_LT(eye, view3dWord(g.view, 132));
    }
  }
}

TEST_F(Bars3dFamily, LabelsAndFacesHit) {
  g.setType(11);
  g.cb.label = labels;
  Recording rec;
  draw();
  std::vector<Call> texts;
  for (const Call& c : calls)
    if (c.kind == 't' && c.text[0] == 'S' && c.text.size() == 4) texts.push_back(c);
  ASSERT_EQ(texts.size(), 6u);
  // The label of series 1, point 2 stands above its box, centred: a hit inside it answers 45.
  const Call* label = nullptr;
  for (const Call& c : texts)
    if (c.text == "S1P2") label = &c;
  ASSERT_NE(label, nullptr);
  int series = -1, point = -1;
  EXPECT_EQ(hit({label->points[0].x, label->points[0].y + 4}, &series, &point), 45);
  EXPECT_EQ(series, 1);
  EXPECT_EQ(point, 2);
  // The label is centred on its place, and is hit on both sides of it.
  int half = int(gkDevice()->qcGetTextExtent("S1P2").x) / 2;
  EXPECT_EQ(hit({label->points[0].x - half + 2, label->points[0].y + 4}, &series, &point), 45);
  EXPECT_NE(hit({label->points[0].x + half + 3, label->points[0].y + 4}, &series, &point), 45);
  std::vector<Call> faces = dataFaces();
  EXPECT_EQ(hit(middle(faces[0].points), &series, &point), 15);
  EXPECT_EQ(series, 0);
  EXPECT_EQ(point, 0);
}

TEST_F(Bars3dFamily, RotatedStacksNeverAnswerALabel) {
  g.cb.label = labels;
  for (int type : {25, 54}) {
    g.setType(type);
    std::vector<Call> record;
    {
      Recording rec;
      draw();
      record = calls;
    }
    int faces = 0;
    for (const Call& c : record) {
      if (c.kind != 'p' && c.kind != 't') continue;
      POINT p = c.kind == 'p' ? middle(c.points) : c.points[0];
      int series = -1, point = -1;
      EXPECT_NE(hit(p, &series, &point), 45) << type;
      faces += c.kind == 'p' && !isWallArea(c.area);
    }
    EXPECT_GT(faces, 6) << type;
  }
}

TEST_F(Bars3dFamily, StepsAreBarsFillingTheirSlots) {
  g.setType(11);
  g.bar.b0 = 255;
  std::vector<Call> bars, steps;
  {
    Recording rec;
    draw();
    bars = dataFaces();
  }
  g.bar.b0 = 141;
  g.setType(13);
  {
    Recording rec;
    draw();
    steps = dataFaces();
  }
  EXPECT_EQ(+g.bar.b0, 141);
  ASSERT_EQ(bars.size(), steps.size());
  for (size_t k = 0; k < bars.size(); k++) {
    ASSERT_EQ(bars[k].points.size(), steps[k].points.size());
    for (size_t i = 0; i < bars[k].points.size(); i++) {
      EXPECT_EQ(bars[k].points[i].x, steps[k].points[i].x) << k;
      EXPECT_EQ(bars[k].points[i].y, steps[k].points[i].y) << k;
    }
  }
  POINT n[8];
  int count = 0;
  EXPECT_EQ(GetGraphNibs(&g, 15, 0, 0, n, &count), 1);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(+g.bar.b0, 141);
}

TEST_F(Bars3dFamily, StacksHitTheirSegmentsAndCaps) {
  values = {{10, -20, 20}, {30, 5, -25}};
  for (int type : {24, 53}) {
    g.setType(type);
    std::vector<Call> faces;
    {
      Recording rec;
      draw();
      faces = dataFaces();
    }
    EXPECT_EQ(g.errorCode, 0);
    // Every face answers 15 with a series that has a value of that sign at the point.
    int answered = 0;
    for (const Call& c : faces) {
      int series = -1, point = -1;
      if (hit(middle(c.points), &series, &point) != 15) continue;
      answered++;
      ASSERT_GE(series, 0);
      ASSERT_LT(series, 2);
      ASSERT_GE(point, 0);
      ASSERT_LT(point, 3);
    }
    EXPECT_GT(answered, 6) << type;
    POINT n[8];
    int count = 0;
    EXPECT_EQ(GetGraphNibs(&g, 15, 1, 0, n, &count), 1);
    EXPECT_EQ(count, 8);
  }
  // A percentage stack: the top of (10, 30) reaches the axis' 100 %.
  g.setType(53);
  values = {{10}, {30}};
  g.setNumData(1);
  draw();
  EXPECT_DOUBLE_EQ(g.valueAxis.maxValue, 1.0);
}

TEST_F(Bars3dFamily, BoxesInOneRowStandSideBySide) {
  for (int type : {18, 28}) {
    g.setType(type);
    std::vector<Call> faces;
    {
      Recording rec;
      draw();
      faces = dataFaces();
    }
    int boxes = 0;
    for (const Call& c : faces) {
      if (!isSeriesArea(c.area)) continue;
      int series = -1, point = -1;
      ASSERT_EQ(hit(middle(c.points), &series, &point), 15) << type;
      EXPECT_EQ(c.area, &g.seriesArea[series]) << type;
      boxes++;
    }
    EXPECT_EQ(boxes, 6) << type;
    POINT n[8];
    int count = 0;
    EXPECT_EQ(GetGraphNibs(&g, 15, 1, 0, n, &count), 1);
    EXPECT_EQ(count, 8);
  }
}

TEST_F(Bars3dFamily, Pictures) {
  g.legend.shown = 1;
  for (int type : {13, 18, 24, 25, 26, 28, 53, 54}) {
    g.setType(type);
    clear();
    draw();
    char name[32];
    snprintf(name, sizeof name, "bar3d_%d", type);
    EXPECT_LE(differs(name), 0.003) << type;
  }
}

}  // namespace bars3d_test
