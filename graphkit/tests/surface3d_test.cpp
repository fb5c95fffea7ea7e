// The 3-D surfaces: the errors of too little data, value bands, holes, and their pictures.
#include "chart_fixture.h"

namespace surface3d_test {

using namespace chart_fixture;

struct Surface3d : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    g.setType(17);
  }
  std::vector<Call> dataFaces() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == 'p' && !(c.area >= g.walls.area && c.area < g.walls.area + 3)) out.push_back(c);
    return out;
  }
  static POINT middle(const std::vector<POINT>& q) {
    long x = 0, y = 0;
    for (POINT p : q) x += p.x, y += p.y;
    return {int(x / long(q.size())), int(y / long(q.size()))};
  }
};

TEST_F(Surface3d, TooLittleDataRecordsItsError) {
  struct Case {
    int series, points, code;
  } cases[] = {{3, 1, 65292}, {1, 3, 65290}};
  for (const Case& k : cases) {
    values.assign(size_t(k.series), std::vector<double>(size_t(k.points), 10.0));
    g.setNumSeries(k.series);
    g.setNumData(k.points);
    ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
    EXPECT_EQ(g.errorCode, k.code);
    EXPECT_EQ(chartDraw(nullptr, &g, nullptr), 0);
  }
}

TEST_F(Surface3d, ValueBandsCutATriangleIntoTheSlotsItSpans) {
  g.setType(38);
  values = {{5, 15}, {5, 25}};  // the first triangle of the cell: 5, 15 and 25
  g.setNumData(2);
  g.valueAxis.autoScale = 0;
  g.valueAxis.minValue = 0;
  g.valueAxis.maxValue = 30;
  g.valueAxis.step = 10;
  std::vector<Call> faces;
  {
    Recording rec;
    draw();
    faces = dataFaces();
  }
  EXPECT_EQ(g.errorCode, 0);
  ASSERT_GE(faces.size(), 3u);
  // The three parts of the first triangle answer their bands 0, 1 and 2.
  for (int k = 0; k < 3; k++) {
    int series = -1, point = -1;
    EXPECT_EQ(chartHittest(middle(faces[size_t(k)].points), &series, &point, &g, nullptr, s.dc), 18) << k;
    EXPECT_EQ(series, k);
    EXPECT_EQ(point, 1);
  }
}

TEST_F(Surface3d, AZeroOnALogarithmicAxisLeavesAHole) {
  values = {{10, 100, 1000}, {20, 200, 2000}};
  size_t whole;
  {
    Recording rec;
    g.valueAxis.logScale = 1;
    g.valueAxis.autoScale = 0;  // a fixed range of decades: the extremes are not searched
    g.valueAxis.minValue = 1;
    g.valueAxis.maxValue = 10000;
    draw();
    whole = dataFaces().size();
  }
  EXPECT_EQ(whole, 4u);  // two cells of two triangles
  values[1][0] = 0;
  Recording rec;
  draw();
  EXPECT_EQ(dataFaces().size(), 2u);  // the cell at the zero is left out
}

TEST_F(Surface3d, Pictures) {
  values = {{10, 40, 20, 30}, {30, 5, 25, 15}, {20, 30, 35, 25}};
  g.setNumSeries(3);
  g.setNumData(4);
  for (int type : {17, 27, 38, 39}) {
    g.setType(type);
    clear();
    draw();
    char name[32];
    snprintf(name, sizeof name, "surface3d_%d", type);
    EXPECT_LE(differs(name), 0.003) << type;
  }
}

}  // namespace surface3d_test
