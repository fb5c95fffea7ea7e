// Pies and columns with depth: rims only on the front, the cut faces of exploded slices, the
// faces of the column, and the pictures of the family with depth.
#include "chart_fixture.h"

namespace pie3d_test {

using namespace chart_fixture;

struct Pie3d : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    g.setType(15);
  }
  bool seriesArea(const SD_ATTRAREA* a) const { return a >= g.seriesArea && a < g.seriesArea + GK_SLOTS; }
  // Per slice (by its top face) the polygons drawn before it: cut faces (4 corners) and rims.
  struct Faces {
    int cuts = 0, rims = 0;
  };
  std::vector<Faces> slices(int n) const {
    std::vector<Faces> out(static_cast<size_t>(n), Faces{});
    Faces pending;
    for (const Call& c : calls) {
      if (c.kind != 'p') continue;
      if (seriesArea(c.area)) {
        int p = int(c.area - g.seriesArea);
        if (p < n) out[size_t(p)] = pending;
        pending = {};
      } else if (c.points.size() == 4) {
        pending.cuts++;
      } else {
        pending.rims++;
      }
    }
    return out;
  }
};

TEST_F(Pie3d, ASliceInTheBackHalfHasNoRim) {
  values = {{10, 90}};
  g.setNumSeries(1);
  g.setNumData(2);
  Recording rec;
  draw();
  auto f = slices(2);
  EXPECT_EQ(f[0].rims, 0);
  EXPECT_EQ(f[0].cuts, 0);
  EXPECT_EQ(f[1].rims, 1);
}

TEST_F(Pie3d, AnExplodedSliceCutsFacesOnItselfAndItsNeighbours) {
  values = {{20, 40, 90, 60, 90, 60}};
  g.setNumSeries(1);
  g.setNumData(6);
  {
    Recording rec;
    draw();
    for (const Faces& f : slices(6)) EXPECT_EQ(f.cuts, 0);
  }
  ASSERT_EQ(set_explode_distance(&g.pie, 3, 30), 1);
  Recording rec;
  draw();
  auto f = slices(6);
  int cuts = 0;
  for (int p = 0; p < 6; p++) {
    if (p < 2 || p > 4) EXPECT_EQ(f[size_t(p)].cuts, 0) << p;
    cuts += f[size_t(p)].cuts;
  }
  EXPECT_GE(cuts, 2);
  // The exploded slice's top answers its point.
  for (const Call& c : calls)
    if (c.kind == 'p' && c.area == &g.seriesArea[3]) {
      long x = 0, y = 0;
      for (POINT q : c.points) x += q.x, y += q.y;
      POINT m{int(x / long(c.points.size())), int(y / long(c.points.size()))};
      int series = -1, point = -1;
      EXPECT_EQ(chartHittest(m, &series, &point, &g, nullptr, s.dc), 40);
      EXPECT_EQ(point, 3);
      break;
    }
}

TEST_F(Pie3d, AColumnDrawsItsTopOnTheLastSegmentOnly) {
  g.setType(16);
  values = {{10, 20, 30, 40, 50}};
  g.setNumSeries(1);
  g.setNumData(5);
  Recording rec;
  draw();
  std::vector<RECT> boxes;
  int faces = 0;
  for (const Call& c : calls) {
    if (c.kind == 'b') boxes.push_back(c.rect);
    faces += c.kind == 'p';
  }
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(faces, 6);  // a side face per segment and the top of the fifth
  RECT b = boxes[2];
  int series = -1, point = -1;
  EXPECT_EQ(chartHittest({(b.left + b.right) / 2, (b.top + b.bottom) / 2}, &series, &point, &g, nullptr, s.dc), 20);
  EXPECT_EQ(point, 2);
}

TEST_F(Pie3d, ARingOfOnePointIsWholeAndAnswersIt) {
  g.setType(60);
  values = {{10}};
  g.setNumSeries(1);
  g.setNumData(1);
  Recording rec;
  draw();
  // The whole ring: its top filled without a pen, then its two outlines.
  int lines = 0;
  for (const Call& c : calls) lines += c.kind == 'y';
  EXPECT_EQ(lines, 2);
  RECT f = g.plotFrame.rect;
  int series = -1, point = -1;
  POINT onRing{(f.left + f.right) / 2 + (f.right - f.left) * 3 / 8, (f.top + f.bottom) / 2};
  EXPECT_EQ(chartHittest(onRing, &series, &point, &g, nullptr, s.dc), 40);
  EXPECT_EQ(point, 0);
  POINT hole{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  EXPECT_EQ(chartHittest(hole, &series, &point, &g, nullptr, s.dc), 6);
}

TEST_F(Pie3d, Pictures) {
  values = {{10, 40, 20, 30}, {30, 5, 25, 15}};
  g.setNumData(4);
  for (int type : {15, 16, 42, 43, 22, 23, 60}) {
    g.setType(type);
    clear();
    draw();
    char name[32];
    snprintf(name, sizeof name, "depth_%d", type);
    EXPECT_LE(differs(name), 0.003) << type;
  }
}

}  // namespace pie3d_test
