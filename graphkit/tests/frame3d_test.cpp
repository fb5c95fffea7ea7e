// The frame of the 3-D charts: walls, floor and rims, the parts' hit-test and nibs, the axes on
// the walls and floor, checked against the calls the primitives receive.
#include "chart_fixture.h"

namespace frame3d_test {

using namespace chart_fixture;

struct Frame3d : Pictures {
  void SetUp() override {
    Pictures::SetUp();
    values = {{10, 40, 20}, {30, 5, 25}};
    g.setType(11);
  }
  POINT at(int x, int y, int z) { return projectPoint3d(g.view, x, y, z, false); }
  int w() { return view3dWord(g.view, 132); }
  int d() { return view3dWord(g.view, 124); }
  int h() { return view3dWord(g.view, 128); }
  // The polygons filled with one of the wall areas, with the index of that area.
  std::vector<std::pair<std::vector<POINT>, int>> wallFaces() {
    std::vector<std::pair<std::vector<POINT>, int>> out;
    for (const Call& c : calls)
      if (c.kind == 'p' && c.area >= g.walls.area && c.area < g.walls.area + 3)
        out.push_back({c.points, int(c.area - g.walls.area)});
    return out;
  }
  static bool same(const std::vector<POINT>& a, std::vector<POINT> b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++)
      if (a[k].x != b[k].x || a[k].y != b[k].y) return false;
    return true;
  }
};

TEST_F(Frame3d, TheDefaultViewShowsEveryWallWithItsRims) {
  Recording rec;
  draw();
  int t = 60, W = w(), D = d(), H = h();
  auto faces = wallFaces();
  ASSERT_EQ(faces.size(), 9u);
  // Left wall, its top and front rims; back wall, its top and right rims; floor, its right and
  // front rims (the eye is above, right of and in front of the box).
  const std::vector<std::vector<POINT>> expected = {
      {at(0, 0, 0), at(0, D, 0), at(0, D, H), at(0, 0, H)},
      {at(0, D, H), at(-t, D, H), at(-t, -t, H), at(0, -t, H)},
      {at(0, D, 0), at(0, D, H), at(-t, D, H), at(-t, D, 0)},
      {at(0, 0, 0), at(0, 0, H), at(W, 0, H), at(W, 0, 0)},
      {at(W, 0, H), at(W, -t, H), at(0, -t, H), at(0, 0, H)},
      {at(W, 0, 0), at(W, -t, 0), at(W, -t, H), at(W, 0, H)},
      {at(0, 0, 0), at(0, D, 0), at(W, D, 0), at(W, 0, 0)},
      {at(W, D, -t), at(W, D, 0), at(W, -t, 0), at(W, -t, -t)},
      {at(-t, D, -t), at(W, D, -t), at(W, D, 0), at(-t, D, 0)},
  };
  const int area[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  for (size_t k = 0; k < 9; k++) {
    EXPECT_TRUE(same(faces[k].first, expected[k])) << k;
    EXPECT_EQ(faces[k].second, area[k]) << k;
  }
  // The wall areas are whole again after the pass.
  EXPECT_EQ(+g.walls.area[0].pattern, 1);
}

TEST_F(Frame3d, ThicknessZeroDrawsNoRimsAndAHiddenBackWallShortensThem) {
  g.walls.word90 = 0;
  {
    Recording rec;
    draw();
    auto faces = wallFaces();
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].second, 0);
    EXPECT_EQ(faces[1].second, 1);
    EXPECT_EQ(faces[2].second, 2);
  }
  g.walls.word90 = 25;  // a thickness of its own comes back as 60
  g.walls.w[1] = 0;
  Recording rec;
  draw();
  EXPECT_EQ(+g.walls.word90, 60);
  auto faces = wallFaces();
  ASSERT_EQ(faces.size(), 6u);
  int t = 60, W = w(), D = d(), H = h();
  EXPECT_TRUE(same(faces[1].first, {at(0, D, H), at(-t, D, H), at(-t, 0, H), at(0, 0, H)}));
  EXPECT_TRUE(same(faces[4].first, {at(W, D, -t), at(W, D, 0), at(W, 0, 0), at(W, 0, -t)}));
}

TEST_F(Frame3d, PartsHitInTheirOrder) {
  g.categoryTitle.setLine1String("Categories");
  g.categoryTitle.shown = 1;
  draw();
  int t = 60, W = w(), D = d(), H = h();
  POINT floor = at(W - 30, 30, 0);  // right of the last column's boxes
  POINT a = at(-t, D, H), b = at(-t, D, 0);
  POINT c = at(-t, D, -t), e = at(W, D, -t), f = at(W, 0, -t);
  struct Case {
    POINT p;
    int tag, point;
  } cases[] = {
      {{(a.x + b.x) / 2 - 12, (a.y + b.y) / 2}, 12, -1},  // beside the left wall's edge: the value axis
      {{(c.x + e.x) / 2, (c.y + e.y) / 2 + 8}, 2, -1},   // below the floor's front edge: the categories
      {{(e.x + f.x) / 2 + 6, (e.y + f.y) / 2 + 6}, 46, -1},
      {floor, 16, 2},
      {{5, 5}, 6, -1},
  };
  for (const Case& k : cases) {
    int series = -1, point = -1;
    EXPECT_EQ(chartHittest(k.p, &series, &point, &g, nullptr, s.dc), k.tag) << k.p.x << "," << k.p.y;
    if (k.point >= 0) EXPECT_EQ(point, k.point);
  }
  // A title laid over the floor: the floor is tested first.
  g.categoryTitle.flags &= ~1u;
  g.categoryTitle.rect = {floor.x - 20, floor.y - 5, floor.x + 20, floor.y + 5};
  draw();
  int series = -1, point = -1;
  EXPECT_EQ(chartHittest(floor, &series, &point, &g, nullptr, s.dc), 16);
  EXPECT_EQ(point, 2);
  POINT onTitle{20, 150};  // left of the walls and their labels
  g.categoryTitle.rect = {onTitle.x - 5, onTitle.y - 5, onTitle.x + 5, onTitle.y + 5};
  draw();
  EXPECT_EQ(chartHittest(onTitle, &series, &point, &g, nullptr, s.dc), 24);
}

TEST_F(Frame3d, NibsOfWallsAxesAndSeries) {
  draw();
  int t = 60, W = w(), D = d(), H = h();
  POINT n[8];
  int count = 0;
  ASSERT_EQ(GetGraphNibs(&g, 16, 0, 2, n, &count), 1);
  ASSERT_EQ(count, 4);
  EXPECT_TRUE(same({n, n + 4}, {at(0, 0, 0), at(0, D, 0), at(W, D, 0), at(W, 0, 0)}));
  ASSERT_EQ(GetGraphNibs(&g, 12, 0, 0, n, &count), 1);
  ASSERT_EQ(count, 3);
  POINT a = at(-t, D, H), b = at(-t, D, 0);
  EXPECT_TRUE(same({n, n + 3}, {a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b}));
  // The series' handles: the four top corners of its first and last boxes.
  ASSERT_EQ(GetGraphNibs(&g, 15, 1, 0, n, &count), 1);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(GetGraphNibs(&g, 33, 0, 0, n, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Frame3d, TheFrontViewNeedsAnElevationAboveItsLimit) {
  g.view.angle1 = 0;
  struct Case {
    float rotation, elevation;
    bool front;
  } cases[] = {{0, 1.5607963267948965f, false}, {0, 1.5707963f, true}, {0.0001f, 1.5707963f, false}};
  for (const Case& k : cases) {
    g.view.angle1 = k.rotation;
    g.view.angle2 = k.elevation;
    draw();
    EXPECT_EQ(gkEngine().frontView, k.front) << k.rotation << " " << k.elevation;
  }
}

TEST_F(Frame3d, WithoutABackWallTheGridStandsOnTheLeftWallOnly) {
  for (int back : {1, 0}) {
    g.walls.w[1] = back;
    Recording rec;
    draw();
    int t = 60, W = w(), D = d();
    // Every grid line of the value axis starts at the left wall's front edge and runs round the walls.
    int gridLines = 0;
    for (size_t k = 0; k + 4 < calls.size(); k++) {
      const Call& c = calls[k];
      if (c.kind != 'm') continue;
      POINT p = c.points[0];
      // A height whose line runs round the walls from this move.
      char far = back ? 'l' : 'm';
      for (int z = 0; z <= view3dWord(g.view, 128); z++) {
        POINT q = at(-t, D, z);
        if (q.x != p.x || q.y != p.y) continue;
        const POINT ends[4] = {at(0, D, z), at(0, 0, z), at(W, 0, z), at(W, -t, z)};
        const char kinds[4] = {'l', 'l', far, far};
        bool round = true;
        for (int i = 0; i < 4 && round; i++)
          round = calls[k + 1 + size_t(i)].kind == kinds[i] && same(calls[k + 1 + size_t(i)].points, {ends[i]});
        if (round) {
          gridLines++;
          break;
        }
      }
    }
    EXPECT_GE(gridLines, 4) << back;
  }
}

TEST_F(Frame3d, SeriesNamesStandBesideTheirRows) {
  for (int reversed : {0, 1}) {
    g.reverseSeries = reversed;
    Recording rec;
    draw();
    POINT first{}, second{};
    int found = 0;
    for (const Call& c : calls) {
      if (c.kind != 't') continue;
      if (c.text == "Series 0") first = c.points[0], found |= 1;
      if (c.text == "Series 1") second = c.points[0], found |= 2;
    }
    ASSERT_EQ(found, 3) << reversed;
    // The rows run from the back (up and right on the screen) to the front; series 0 is the
    // back row, the last series with the option set.
    int t = 60, W = w(), D = d();
    POINT back = at(W, D / 4, -t), front = at(W, 3 * D / 4, -t);
    POINT s0 = reversed ? front : back, s1 = reversed ? back : front;
    EXPECT_LT(std::abs(first.x - s0.x), std::abs(first.x - s1.x)) << reversed;
    EXPECT_LT(std::abs(second.x - s1.x), std::abs(second.x - s0.x)) << reversed;
    EXPECT_NE(first.y, second.y);
  }
  // A type with a legend (stacks) names its series there, not along the floor.
  g.reverseSeries = 0;
  g.setType(24);
  g.legend.shown = 1;
  Recording rec;
  draw();
  int t = 60, W = w(), D = d();
  POINT back = at(W, 0, -t), front = at(W, D, -t);
  for (const Call& c : calls) {
    if (c.kind != 't' || c.text.rfind("Series", 0) != 0) continue;
    POINT p = c.points[0];
    bool onEdge = p.x >= std::min(back.x, front.x) - 2 && p.x <= std::max(back.x, front.x) + 2 &&
                  p.y >= std::min(back.y, front.y) - 2 && p.y <= std::max(back.y, front.y) + 2;
    EXPECT_FALSE(onEdge) << c.text << " at " << p.x << "," << p.y;
  }
}

}  // namespace frame3d_test
