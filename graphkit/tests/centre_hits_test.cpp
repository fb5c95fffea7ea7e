// A hit at the centre of each drawn slice, box and segment answers its own series and point,
// over every type that draws them, with the fixture's data.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "chart_fixture.h"

namespace centre_hits_test {
using namespace chart_fixture;

bool inside(const std::vector<POINT>& q, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = q.size() - 1; i < q.size(); j = i++)
    if ((q[i].y > y) != (q[j].y > y) &&
        x < double(q[j].x - q[i].x) * (y - q[i].y) / double(q[j].y - q[i].y) + q[i].x)
      in = !in;
  return in;
}

// The centre of a polygon: the mean of its corners where that lies inside it (a face, a box),
// else the middle of the widest span across it (a ring's segment or a large slice bends round
// a point outside itself).
POINT polygonCentre(const std::vector<POINT>& q) {
  long sx = 0, sy = 0;
  for (POINT p : q) sx += p.x, sy += p.y;
  POINT mean{int(sx / long(q.size())), int(sy / long(q.size()))};
  if (inside(q, mean.x + 0.5, mean.y + 0.5)) return mean;
  int top = q[0].y, bottom = q[0].y;
  for (POINT p : q) top = std::min(top, int(p.y)), bottom = std::max(bottom, int(p.y));
  POINT best = mean;
  double widest = -1;
  for (int k = 1; k < 16; k++) {
    double y = top + (bottom - top) * k / 16.0 + 0.5;
    std::vector<double> xs;
    for (size_t i = 0, j = q.size() - 1; i < q.size(); j = i++)
      if ((q[i].y > y) != (q[j].y > y))
        xs.push_back(double(q[j].x - q[i].x) * (y - q[i].y) / double(q[j].y - q[i].y) + q[i].x);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      if (xs[i + 1] - xs[i] > widest) widest = xs[i + 1] - xs[i], best = {int((xs[i] + xs[i + 1]) / 2), int(y)};
  }
  return best;
}

// The centre of a pie slice: on the line halfway round its arc (drawn anticlockwise from the
// first point to the second), at 0.6 of the radius.
POINT sliceCentre(const Call& c) {
  double cx = (c.rect.left + c.rect.right) / 2.0, cy = (c.rect.top + c.rect.bottom) / 2.0;
  double a1 = std::atan2(cy - c.points[0].y, c.points[0].x - cx);
  double a2 = std::atan2(cy - c.points[1].y, c.points[1].x - cx);
  double sweep = a2 - a1;
  while (sweep <= 0) sweep += 2 * M_PI;
  double a = a1 + sweep / 2;
  return {int(cx + 0.3 * (c.rect.right - c.rect.left) * std::cos(a)),
          int(cy - 0.3 * (c.rect.bottom - c.rect.top) * std::sin(a))};
}

// What a type's drawn elements answer. The elements are the boxes, polygons and slices filled
// with any area but the chart's own backgrounds and walls; `slot` says what the index of a
// series area that fills one names (its series, its point, or nothing when the colours follow
// something else). Every element answers `part` with one of the `series` x `points` pairs, and
// every pair is answered.
struct Row {
  int type;
  int part;
  int firstSeries, series, points;
  char slot;               // 's' series, 'p' point, '-' neither
  bool hitPass;            // the elements are taken from a hit pass (see below)
  const char* exception;   // why a centre may answer another element, or null
};
const Row kRows[] = {
    {1, 7, 0, 2, 3, 's', false, nullptr},
    {2, 40, 0, 1, 3, 'p', false, nullptr},
    {6, 13, 0, 2, 3, 's', false, nullptr},
    {7, 21, 0, 1, 3, '-', false, nullptr},
    {9, 7, 0, 2, 3, 's', true, nullptr},
    {11, 15, 0, 2, 3, 's', false, nullptr},
    {13, 15, 0, 2, 3, 's', false,
     "the steps stand in one row, so a lower step of the series behind is covered by the front series' face, "
     "which its centre answers"},
    {15, 40, 0, 1, 3, 'p', false, nullptr},
    {16, 20, 0, 1, 3, '-', false, nullptr},
    {18, 15, 0, 2, 3, 's', false, nullptr},
    {20, 40, 0, 2, 3, 'p', false, nullptr},
    {21, 21, 0, 2, 3, '-', false, nullptr},
    {22, 40, 0, 2, 3, 'p', false, nullptr},
    {23, 20, 0, 2, 3, '-', false, nullptr},
    {24, 15, 0, 2, 3, 's', false, nullptr},
    {25, 15, 0, 2, 3, 's', false, nullptr},
    {26, 15, 0, 2, 3, 's', false, nullptr},
    {28, 15, 0, 2, 3, 's', false, nullptr},
    {30, 7, 1, 1, 3, 's', false, nullptr},  // the first series is the line
    {35, 7, 0, 2, 3, 's', false, nullptr},
    {36, 7, 0, 2, 3, '-', false, nullptr},  // one series to a cell, each in the first colour
    {40, 40, 0, 1, 3, '-', false, nullptr},  // slices coloured by the rank of their values
    {41, 21, 0, 1, 3, '-', false, nullptr},
    {42, 40, 0, 1, 3, 'p', false, nullptr},
    {43, 20, 0, 1, 3, '-', false, nullptr},
    {46, 7, 0, 2, 3, 's', true, nullptr},
    {47, 7, 0, 2, 3, 's', true, nullptr},
    {48, 7, 0, 2, 3, 's', true, nullptr},
    {49, 7, 0, 2, 3, 's', true, nullptr},
    {50, 13, 0, 2, 3, 's', true, nullptr},
    {51, 49, 0, 2, 3, 's', false, nullptr},
    {52, 49, 0, 2, 3, 's', true, nullptr},
    {53, 15, 0, 2, 3, 's', false, nullptr},
    {54, 15, 0, 2, 3, 's', false, nullptr},
    {55, 13, 0, 2, 3, 's', false, nullptr},
    {56, 13, 0, 2, 3, 's', true, nullptr},
    {57, 49, 0, 2, 3, 's', false, nullptr},
    {58, 49, 0, 2, 3, 's', true, nullptr},
    {59, 40, 0, 1, 3, 'p', false, nullptr},
    {60, 40, 0, 1, 3, 'p', false, nullptr},
};

struct CentreHits : Draw {
  int hit(POINT p, int* series, int* point) { return chartHittest(p, series, point, &g, nullptr, s.dc); }
  // The chart's own areas that are not a series' (backgrounds, walls and floor).
  bool chartsOwn(const SD_ATTRAREA* a) const {
    const char* p = reinterpret_cast<const char*>(a);
    const char* begin = reinterpret_cast<const char*>(&g);
    bool series = a >= g.seriesArea && a < g.seriesArea + GK_SLOTS;
    return !series && p >= begin && p < begin + sizeof(GraphRec);
  }
};

TEST_F(CentreHits, EachDrawnElementAnswersItsOwnSeriesAndPoint) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.type);
    g.setType(row.type);
    std::vector<Call> drawn;
    {
      Recording rec;
      ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
      ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
      if (row.hitPass) {
        // The rotated set draws on the device past the recording set; its hit set passes the
        // boxes, turned onto the screen, through it, and a hit pass walks them all.
        calls.clear();
        int series, point;
        hit({r.right / 2, r.bottom / 2}, &series, &point);
      }
      drawn = calls;
    }
    std::set<std::pair<int, int>> answered;
    int elements = 0;
    for (const Call& c : drawn) {
      if ((c.kind != 'b' && c.kind != 'p' && c.kind != 'i') || c.area == nullptr || chartsOwn(c.area)) continue;
      POINT at = c.kind == 'b'   ? POINT{(c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2}
                 : c.kind == 'p' ? polygonCentre(c.points)
                                 : sliceCentre(c);
      elements++;
      int series = -1, point = -1;
      int part = hit(at, &series, &point);
      if (row.exception != nullptr) {
        EXPECT_EQ(part, row.part) << at.x << "," << at.y;
        continue;
      }
      EXPECT_EQ(part, row.part) << c.kind << " at " << at.x << "," << at.y;
      EXPECT_GE(series, row.firstSeries) << at.x << "," << at.y;
      EXPECT_LT(series, row.firstSeries + row.series) << at.x << "," << at.y;
      EXPECT_GE(point, 0) << at.x << "," << at.y;
      EXPECT_LT(point, row.points) << at.x << "," << at.y;
      bool bySlot = c.area >= g.seriesArea && c.area < g.seriesArea + GK_SLOTS;
      if (bySlot && row.slot == 's') EXPECT_EQ(series, int(c.area - g.seriesArea)) << at.x << "," << at.y;
      if (bySlot && row.slot == 'p') EXPECT_EQ(point, int(c.area - g.seriesArea)) << at.x << "," << at.y;
      answered.insert({series, point});
    }
    EXPECT_GE(elements, row.series * row.points);
    if (row.exception == nullptr) EXPECT_EQ(int(answered.size()), row.series * row.points);
  }
}

}  // namespace centre_hits_test
