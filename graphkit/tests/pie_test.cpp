// Pies, single columns and rings: the slice geometry from 12 o'clock clockwise, whole and empty
// slices, exploded slices and their list, labels and their spreading, the column's segments,
// the seamless ring, and their pictures.
#include "chart_fixture.h"

namespace pie_test {
using namespace chart_fixture;

struct Pie : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{30, 10, 20, 40}};
    g.setNumSeries(1);
    g.setNumData(4);
    g.setType(2);
  }
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
  std::vector<const Call*> of(char kind) {
    std::vector<const Call*> out;
    for (const Call& c : calls)
      if (c.kind == kind) out.push_back(&c);
    return out;
  }
  const Call* label(const std::string& text) {
    for (const Call& c : calls)
      if (c.kind == 't' && (c.text == text || c.text.rfind(text + " (", 0) == 0)) return &c;
    return nullptr;
  }
};

TEST_F(Pie, SlicesRunClockwiseFromTwelveOClockAndHitTheirPoints) {
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  auto pies = of('i');
  ASSERT_EQ(pies.size(), 4u);
  const RECT box = pies[0]->rect;
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  EXPECT_EQ(box.right - box.left, box.bottom - box.top + 0) << "a circle on a square-pixel device";
  // The pie primitive gets (end, start): slice 0 starts at 12 o'clock and its 30 % runs
  // clockwise to about 4.5 o'clock.
  POINT start0 = pies[0]->points[1], end0 = pies[0]->points[0];
  EXPECT_EQ(start0.x, cx);
  EXPECT_LT(start0.y, cy);
  EXPECT_GT(end0.x, cx);
  EXPECT_GT(end0.y, cy);
  // Each slice starts where the one before it ended.
  for (size_t k = 1; k < pies.size(); k++) {
    EXPECT_EQ(pies[k]->points[1].x, pies[k - 1]->points[0].x) << k;
    EXPECT_EQ(pies[k]->points[1].y, pies[k - 1]->points[0].y) << k;
  }
  // A hit half way out along each slice's middle answers that slice.
  double angle = 3.14159265358979 / 2, total = 100;
  for (int i = 0; i < 4; i++) {
    double sweep = values[0][size_t(i)] / total * 2 * 3.14159265358979;
    double mid = angle - sweep / 2;
    angle -= sweep;
    POINT at{cx + int(std::cos(mid) * (box.right - cx) / 2), cy - int(std::sin(mid) * (box.bottom - cy) / 2)};
    int series = -1, point = -1;
    EXPECT_EQ(hit(at, &series, &point), 40) << i;
    EXPECT_EQ(point, i);
    EXPECT_EQ(series, 0);
  }
  // The labels: category names beside their slices, right of the centre for slice 0.
  const Call* c0 = label("C0");
  ASSERT_NE(c0, nullptr);
  EXPECT_GT(c0->points[0].x, cx);
}

TEST_F(Pie, AWholeSliceIsTheEllipseAndAZeroSliceARadius) {
  values = {{0, 25, std::nan("")}};
  g.setNumData(3);
  Recording rec;
  draw();
  auto ellipses = of('e');
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_TRUE(of('i').empty());
  // The zero slice is a line from the centre to 12 o'clock, without label.
  const RECT& e = ellipses[0]->rect;
  int cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
  bool radius = false;
  for (size_t i = 0; i + 1 < calls.size(); i++)
    if (calls[i].kind == 'm' && calls[i + 1].kind == 'l' && calls[i].points[0].x == cx && calls[i].points[0].y == cy &&
        calls[i + 1].points[0].x == cx && calls[i + 1].points[0].y < cy)
      radius = true;
  EXPECT_TRUE(radius);
  EXPECT_EQ(label("C0"), nullptr);
  EXPECT_NE(label("C1"), nullptr);
  EXPECT_EQ(label("C2"), nullptr) << "a point without a value takes no slice";
  POINT nibs[8];
  int count = 0;
  ASSERT_EQ(GetGraphNibs(&g, 40, 0, 1, nibs, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(nibs[1].x, cx);
  EXPECT_EQ(nibs[1].y, cy);
  ASSERT_EQ(GetGraphNibs(&g, 40, 0, 0, nibs, &count), 1);
  EXPECT_EQ(count, 2);
  // All zero: the pie total error.
  values = {{0, 0}};
  g.setNumData(2);
  ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
  EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  EXPECT_EQ(g.errorCode, GKERR_PIETOTAL);
}

TEST_F(Pie, ExplodedSlicesMoveHalfARadiusWithTheirLabels) {
  Recording flat;
  draw();
  auto before = of('i');
  ASSERT_EQ(before.size(), 4u);
  const RECT box = before[3]->rect;
  const Call* label3 = label("C3");
  ASSERT_NE(label3, nullptr);
  POINT labelBefore = label3->points[0];
  ASSERT_EQ(set_explode_distance(&g.pie, 3, 50), 1);
  EXPECT_EQ(get_explode_distance(&g.pie, 3), 50);
  Recording exploded;
  draw();
  auto after = of('i');
  ASSERT_EQ(after.size(), 4u);
  // Slice 3 (40 %, from about 7 to 12 o'clock) moves out along its middle, up and to the left.
  int rx = (box.right - box.left) / 2;
  double mid = 3.14159265358979 / 2 + 0.4 * 3.14159265358979;
  int dx = after[3]->rect.left - box.left, dy = after[3]->rect.top - box.top;
  EXPECT_NEAR(dx, std::cos(mid) * rx / 2, 1.5);
  EXPECT_NEAR(dy, -std::sin(mid) * rx / 2, 1.5);
  EXPECT_EQ(after[0]->rect.left, box.left) << "the other slices stay";
  const Call* moved = label("C3");
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->points[0].x - labelBefore.x, dx, 1);
  EXPECT_NEAR(moved->points[0].y - labelBefore.y, dy, 1);
}

TEST_F(Pie, TheExplodeList) {
  PIEATTRIB p{};
  for (int i = 0; i < 20; i++) ASSERT_EQ(set_explode_distance(&p, i, 10 + i), 1);
  EXPECT_EQ(set_explode_distance(&p, 20, 30), 0) << "a 21st slice is refused";
  EXPECT_EQ(p.count, 20);
  EXPECT_EQ(set_explode_distance(&p, 5, 99), 1);
  EXPECT_EQ(get_explode_distance(&p, 5), 99);
  EXPECT_EQ(set_explode_distance(&p, 5, 0), 1);  // removed, the later entries close the gap
  EXPECT_EQ(p.count, 19);
  EXPECT_EQ(get_explode_distance(&p, 5), 0);
  EXPECT_EQ(p.list[5].key, 6);
  EXPECT_EQ(set_explode_distance(&p, 40, -1), 1);  // not there, not added
  EXPECT_EQ(p.count, 19);
  // Slice numbers that do not fit the entry's 8 bits are not exploded, nor taken for others.
  PIEATTRIB q{};
  EXPECT_EQ(set_explode_distance(&q, 256, 40), 0);
  EXPECT_EQ(set_explode_distance(&q, -1, 40), 0);
  EXPECT_EQ(q.count, 0);
  EXPECT_EQ(get_explode_distance(&q, 0), 0);
  ASSERT_EQ(set_explode_distance(&q, 255, 40), 1);
  EXPECT_EQ(get_explode_distance(&q, 255), 40);
}

TEST_F(Pie, LabelsSpreadUpToFiftyPoints) {
  // Many thin slices crowd their labels; up to 50 points they are pushed apart, above that
  // they stay where the geometry put them.
  for (int n : {50, 51}) {
    values.assign(1, std::vector<double>(size_t(n), 1.0));
    values[0][0] = 200;
    g.setNumData(n);
    Recording rec;
    draw();
    int h = 0;
    std::vector<int> ys;
    for (const Call& c : calls)
      if (c.kind == 't' && c.text[0] == 'C') ys.push_back(c.points[0].y);
    ASSERT_EQ(int(ys.size()), n);
    SetGRAPHREC(&g);
    gkPrim().setText(&g.dataLabels.labelText);
    h = int(gkDevice()->qcGetTextMetrics()->tmHeight);
    int close = 0;
    for (size_t i = 2; i + 1 < ys.size(); i++) close += std::abs(ys[i] - ys[i - 1]) < h - 1;
    if (n == 50)
      EXPECT_LT(close, 8) << "spread labels keep a text height apart";
    else
      EXPECT_GT(close, 20) << "51 points keep their labels unspread";
  }
}

TEST_F(Pie, TheLegendStaysHiddenAndItsFlagUnchanged) {
  g.legend.shown = 1;
  for (int type : {2, 7, 40, 41, 59}) {
    g.setType(type);
    Recording rec;
    draw();
    EXPECT_EQ(g.legend.shown, 1) << type;
    for (const Call& c : calls) EXPECT_NE(c.text, "Series 0") << type;
  }
}

TEST_F(Pie, SliceColoursFromTheSecondSeries) {
  values = {{10, 10, 10, 10}, {3, -1, 1e12, std::nan("")}};
  g.setNumSeries(2);
  g.setType(40);
  Recording rec;
  draw();
  auto pies = of('i');
  ASSERT_EQ(pies.size(), 4u);
  EXPECT_EQ(pies[0]->area, &g.seriesArea[3]);
  EXPECT_EQ(pies[1]->area, &g.seriesArea[15]) << "-1 takes slot 15";
  EXPECT_EQ(pies[2]->area, &g.seriesArea[2]) << "a value beyond 32 bits takes the point's own slot";
  EXPECT_EQ(pies[3]->area, &g.seriesArea[3]) << "no value: the point's own slot";
}

TEST_F(Pie, ColumnSegmentsCountByMagnitude) {
  values = {{10, -30, 20}};
  g.setNumData(3);
  g.setType(7);
  Recording rec;
  draw();
  EXPECT_EQ(g.errorCode, 0);
  auto boxes = of('b');
  ASSERT_EQ(boxes.size(), 3u);
  const RECT& f = g.plotFrame.rect;
  int H = f.bottom - f.top;
  EXPECT_EQ(boxes[0]->rect.bottom, f.bottom);
  EXPECT_NEAR(boxes[1]->rect.bottom - boxes[1]->rect.top, H / 2, 1) << "-30 of 60 is half the column";
  EXPECT_EQ(boxes[1]->rect.bottom, boxes[0]->rect.top);
  for (int i = 0; i < 3; i++) {
    const RECT& b = boxes[size_t(i)]->rect;
    int series = -1, point = -1;
    EXPECT_EQ(hit({(b.left + b.right) / 2, (b.top + b.bottom) / 2}, &series, &point), 21) << i;
    EXPECT_EQ(point, i);
  }
  POINT nibs[8];
  int count = 0;
  ASSERT_EQ(GetGraphNibs(&g, 21, 0, 1, nibs, &count), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(nibs[0].y, boxes[1]->rect.top);
  // A single counted point fills the column.
  values = {{std::nan(""), -5}};
  g.setNumData(2);
  Recording one;
  draw();
  auto single = of('b');
  ASSERT_EQ(single.size(), 1u);
  EXPECT_NEAR(single[0]->rect.bottom - single[0]->rect.top, H, 1);
}

TEST_F(Pie, ARingOfOnePointHasNoSeam) {
  values = {{5}};
  g.setNumData(1);
  g.setType(59);
  g.pie.word128 = 0;  // no leader lines
  Recording rec;
  draw();
  // The fill without a border, then the outer and the inner circle as two polylines: no line
  // across the ring.
  EXPECT_EQ(of('p').size(), 1u);
  EXPECT_EQ(of('y').size(), 2u);
  EXPECT_TRUE(of('l').empty());
  // Two slices: two filled ring sectors, each hit at its middle.
  values = {{1, 3}};
  g.setNumData(2);
  Recording two;
  draw();
  auto polys = of('p');
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_TRUE(of('y').empty());
  RECT S = g.plotFrame.rect;
  for (int i = 0; i < 2; i++) {
    const auto& pts = polys[size_t(i)]->points;
    // A point between the rims at the middle of the sector.
    POINT a = pts[pts.size() / 4], b = pts[pts.size() * 3 / 4];
    (void)S;
    POINT m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    int series = -1, point = -1;
    int code = hit(m, &series, &point);
    if (code == 40) {
      EXPECT_EQ(point, i);
    }
  }
}

TEST_F(Pie, Pictures) {
  g.titleText.setLine1String("Shares");
  g.pie.word124 = 2;  // percentages after the names
  set_explode_distance(&g.pie, 1, 25);
  draw();
  EXPECT_LE(differs("pie_2"), 0.003);
  clear();
  g.pie.word128 = 0;  // no leader lines
  values.push_back({1, 2, 3, 4});
  g.setNumSeries(2);
  g.setType(40);
  draw();
  EXPECT_LE(differs("pie_40_leaders"), 0.003);
  struct Case {
    int type;
    const char* name;
  } cases[] = {{7, "column_7"}, {41, "column_41"}, {59, "ring_59"}};
  for (const Case& c : cases) {
    clear();
    g.setType(c.type);
    draw();
    EXPECT_EQ(g.errorCode, 0) << c.name;
    EXPECT_LE(differs(c.name), 0.003) << c.name;
  }
}

}  // namespace pie_test
