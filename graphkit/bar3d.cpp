// 3-D bar charts: one box per data point in rows of series through the depth of the world box,
// drawn back to front towards the eye with only the faces that look at it, and hit-tested by
// the same path.
#include <cstring>
#include <vector>

#include "engine.h"

namespace gkbar3d {

GraphRec* G() { return gkChart(); }

int world(int offset) { return view3dWord(G()->view, offset); }
int eyeX() { return world(44); }
int eyeY() { return world(48); }
int eyeZ() { return world(52); }

// The face codes of a box: 1 front, 2 left, 3 right, 4 cap, 5 back, 7 label.
int lastFace = 0;

bool face(const POINT* q, int code) {
  if (gkPrim().polygon(q, 4)) {
    lastFace = code;
    return true;
  }
  return false;
}

bool box3d(int x1, int x2, int yF, int yB, int zB, int zT, int slot) {
  GraphRec* g = G();
  const VIEW3D& v = g->view;
  POINT F[4] = {projectPoint3d(v, x1, yF, zB, false), projectPoint3d(v, x2, yF, zB, false),
                projectPoint3d(v, x2, yF, zT, false), projectPoint3d(v, x1, yF, zT, false)};
  POINT K[4] = {projectPoint3d(v, x1, yB, zB, false), projectPoint3d(v, x2, yB, zB, false),
                projectPoint3d(v, x2, yB, zT, false), projectPoint3d(v, x1, yB, zT, false)};
  SD_ATTRAREA& a = g->seriesArea[slot];
  bool hit = false;
  gkPrim().setArea(&a);
  if (yF < eyeY()) hit |= face(F, 1);
  SD_ATTRAREA side = a;
  side.color = gkShadeArea(&a, 128);
  side.hsfx = 0;
  side.pattern = 1;
  gkPrim().setArea(&side);
  POINT left[4] = {F[0], K[0], K[3], F[3]}, right[4] = {F[1], K[1], K[2], F[2]};
  if (eyeX() < x1) hit |= face(left, 2);
  if (x2 < eyeX()) hit |= face(right, 3);
  if (eyeY() < yB) hit |= face(K, 5);
  SD_ATTRAREA cap = a;
  cap.color = gkShadeArea(&a, 192);
  cap.hsfx = 0;
  cap.pattern = 1;
  gkPrim().setArea(&cap);
  POINT top[4] = {F[2], K[2], K[3], F[3]}, bottom[4] = {F[1], K[1], K[0], F[0]};
  if (zT < zB) {
    if (eyeZ() < zT)
      hit |= face(top, 4);
    else if (zB < eyeZ())
      hit |= face(bottom, 4);
  } else {
    if (zT < eyeZ())
      hit |= face(top, 4);
    else if (eyeZ() < zB)
      hit |= face(bottom, 4);
  }
  return hit;
}

struct Slots {
  int offset, band;
};
Slots divide(int from, int to, int n) {
  EvenSpaces e(from, to, std::max(n, 1));
  int a = e.next(), b = e.next();
  int s = b - a, bw = G()->bar.b0;
  return {s * (256 - bw) / 512, s * bw / 256};
}

bool row(int series, int yF, int yB, int* outPoint) {
  GraphRec* g = G();
  int n = g->numData(), w = world(132);
  Slots sl = divide(0, w, n);
  int slot = (g->reverseSeries ? g->numSeries() - 1 - series : series) & 15;
  gkSetSeriesScale(series, g->valueAxis);
  int base = gkScaleData(0 < gkSeriesScale.lowerClip ? gkSeriesScale.lowerClip : 0 > gkSeriesScale.upperClip ? gkSeriesScale.upperClip : 0);
  bool hit = false;
  auto one = [&](int i, int x1) {
    int zT;
    if (!gkValueToPixel(i, series, &zT)) return;
    if (box3d(x1, x1 + sl.band, yF, yB, base, zT, slot)) {
      hit = true;
      *outPoint = i;
    }
  };
  EvenSpaces cols(0, w, std::max(n, 1));
  int i = 0;
  for (; i < n; i++) {
    int x1 = cols.next() + sl.offset;
    if (x1 + sl.band > eyeX()) break;
    one(i, x1);
  }
  // The remaining columns from the last point back towards the eye.
  std::vector<int> starts;
  EvenSpaces again(0, w, std::max(n, 1));
  for (int k = 0; k < n; k++) starts.push_back(again.next());
  for (int j = n - 1; j >= i; j--) one(j, starts[size_t(j)] + sl.offset);
  return hit;
}

bool rows(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  int ns = g->numSeries(), d = world(124);
  if (ns <= 0) return false;
  Slots sl = divide(0, d, ns);
  std::vector<int> starts;
  EvenSpaces e(0, d, ns);
  for (int k = 0; k < ns; k++) starts.push_back(e.next());
  bool hit = false;
  auto draw = [&](int s) {
    int yB = starts[size_t(s)] + sl.offset, yF = yB + sl.band;
    int point = 0;
    if (row(s, yF, yB, &point)) {
      hit = true;
      *outSeries = g->reverseSeries ? ns - 1 - s : s;
      *outPoint = point;
    }
  };
  int i = 0;
  for (; i < ns && starts[size_t(i)] + sl.offset + sl.band <= eyeY(); i++) draw(i);
  for (int s = ns - 1; s >= i; s--) draw(s);
  return hit;
}

// The world box stands in for the plot rectangle while the data are drawn.
struct WorldFrame {
  RECT kept;
  WorldFrame() : kept(G()->plotFrame.rect) { G()->plotFrame.rect = {0, world(128), world(132), 0}; }
  ~WorldFrame() { G()->plotFrame.rect = kept; }
};

void compute3d() {
  GraphRec* g = G();
  g->computeFrame(230, 220);
  g->titleBox.compute();
  g->legend.compute();
  g->valueAxis.computeMaxAndMin(1);
  sizeBox3d(g->view, g->numSeries(), g->numData(), g->typeFlag(0), false);
  // The value axis scales to world heights.
  VALUEAXIS& a = g->valueAxis;
  a.pixelLow = 0;
  a.pixelHigh = world(128);
  a.calcValueAxisScale(0);
  a.compute();
  g->legend.autoPlace();
  setupView3d(g->view, g->plotFrame.rect, false);
}

void drawBars() {
  WorldFrame frame;
  int s = 0, p = 0;
  rows(&s, &p);
}

int hitBars(int, int, int* series, int* point) {
  WorldFrame frame;
  lastFace = 0;
  if (rows(series, point)) return lastFace == 7 ? 45 : 15;
  return 6;  // Not built: the parts of the 3-D frame (walls, floor and their axes) answer here
}

int hitParts(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  POINT p{x, y};
  if (g->titleBox.inside(p)) return g->titleBox.hittest(x, y);
  if (g->legend.inside(p)) return g->legend.hittest(x, y, series);
  (void)point;
  return 11;
}

void nothing() {}
int noNibs(POINT*, int* count, int, int, int) {
  *count = 0;
  return 0;  // Not built: the nibs of the 3-D frame and its boxes
}

}  // namespace gkbar3d

void gkBindBar3d(ChartDescriptor& d) {
  using namespace gkbar3d;
  d.compute = compute3d;
  d.draw1 = nothing;  // Not built: the walls and floor of the 3-D frame
  d.draw2 = nothing;  // Not built: the wall and floor axes
  d.draw3 = drawBars;
  d.begin = gkInstallDrawPrimitives;
  d.end = nothing;
  d.nibs = noNibs;
  d.hit1 = hitParts;
  d.hit2 = hitBars;
}
