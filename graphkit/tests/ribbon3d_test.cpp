// 3-D ribbons and row areas: rows from the back, gaps, the faces of the slabs, the error of a
// single point, and their pictures.
#include "chart_fixture.h"

namespace ribbon3d_test {

using namespace chart_fixture;

struct Ribbons : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{10, 40, 20}, {30, 5, 25}};
    g.setType(12);
  }
  std::vector<Call> seriesFaces() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == 'p' && c.area >= g.seriesArea && c.area < g.seriesArea + GK_SLOTS) out.push_back(c);
    return out;
  }
  static POINT middle(const std::vector<POINT>& q) {
    long x = 0, y = 0;
    for (POINT p : q) x += p.x, y += p.y;
    return {int(x / long(q.size())), int(y / long(q.size()))};
  }
};

TEST_F(Ribbons, RowsFromTheBackAndGapsBreakTheRibbon) {
  values = {{10, 40, 20, 30}, {30, NAN, 25, 15}};
  g.setNumData(4);
  // Whatever the view, the first series is drawn first.
  for (float rotation : {0.5235988f, 1.4f}) {
    g.view.angle1 = rotation;
    std::vector<Call> faces;
    {
      Recording rec;
      draw();
      faces = seriesFaces();
    }
    // Three ribbons of series 0, one of series 1 (its gap leaves only the segment from 2 to 3).
    ASSERT_EQ(faces.size(), 4u) << rotation;
    for (size_t k = 0; k < 3; k++) EXPECT_EQ(faces[k].area, &g.seriesArea[0]);
    EXPECT_EQ(faces[3].area, &g.seriesArea[1]);
    int series = -1, point = -1;
    EXPECT_EQ(chartHittest(middle(faces[3].points), &series, &point, &g, nullptr, s.dc), 17);
    EXPECT_EQ(series, 1);
    EXPECT_EQ(point, 3);
  }
}

TEST_F(Ribbons, OneDataPointRecordsTheError) {
  for (int type : {12, 29}) {
    g.setType(type);
    values = {{10}, {30}};
    g.setNumData(1);
    ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
    EXPECT_EQ(g.errorCode, 65292) << type;
    // The layout completes; the next draw shows the error box instead of the chart.
    EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 0);
  }
}

TEST_F(Ribbons, SlabsAnswerTheirTopFrontAndEndFaces) {
  g.setType(29);
  g.view.angle1 = 0.3f;
  std::vector<Call> faces;
  {
    Recording rec;
    draw();
    for (const Call& c : calls)
      if (c.kind == 'p' && !(c.area >= g.walls.area && c.area < g.walls.area + 3)) faces.push_back(c);
  }
  // Per segment a top and a front face, then the end face: 5 faces for each series.
  ASSERT_EQ(faces.size(), 10u);
  // The front row (series 1): every face answers it; the end face its last point.
  for (size_t k = 5; k < 10; k++) {
    int series = -1, point = -1;
    EXPECT_EQ(chartHittest(middle(faces[k].points), &series, &point, &g, nullptr, s.dc), 43) << k;
    EXPECT_EQ(series, 1) << k;
    EXPECT_EQ(point, k == 9 ? 2 : int(k - 5) / 2 + 1) << k;
  }
  POINT n[4];
  int count = 0;
  EXPECT_EQ(GetGraphNibs(&g, 43, 1, 0, n, &count), 1);
  EXPECT_EQ(count, 4);
}

TEST_F(Ribbons, Pictures) {
  for (int type : {12, 29}) {
    g.setType(type);
    clear();
    draw();
    char name[32];
    snprintf(name, sizeof name, "ribbon3d_%d", type);
    EXPECT_LE(differs(name), 0.003) << type;
  }
}

}  // namespace ribbon3d_test
