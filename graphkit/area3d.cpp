// The 3-D area chart: the stacked magnitudes of all series as one block through the depth of
// the box; the running total makes its roof, the bands of the series its front face and the
// stack at the last category its end face. The line and band routines of the 2-D charts draw
// it through primitives that project their points.
#include <cmath>
#include <vector>

#include "chartctx.h"
#include "engine.h"

namespace gkarea3d {

// The data call-back the readers stand in for.
GKDataProc displaced = nullptr;

int absValueReader(void* ref, unsigned point, unsigned series, double* v) {
  if (displaced && displaced(ref, point, series, v))
    *v = std::fabs(*v);
  else
    *v = 0;
  return 1;
}

int stackTopReader(void* ref, unsigned point, unsigned, double* v) {
  double sum = 0, one;
  int n = G()->numSeries();
  for (int s = 0; s < n; s++)
    if (displaced && displaced(ref, point, unsigned(s), &one)) sum += std::fabs(one);
  *v = sum;
  return 1;
}

struct Reader {
  GKDataProc kept;
  explicit Reader(GKDataProc r) : kept(G()->cb.data) {
    displaced = kept;
    G()->cb.data = r;
  }
  void use(GKDataProc r) { G()->cb.data = r; }
  ~Reader() { G()->cb.data = kept; }
};

// The height of a value on the current scale, in world units.
int clampedHeight(double v) {
  const GKSeriesScale& ss = gkSeriesScale;
  if (ss.logarithmic) v = v > 0 ? std::log10(v) : (setChartError(GKERR_LOG), 0.0);
  if (v > ss.upperClip)
    v = ss.upperClip;
  else if (v < ss.lowerClip)
    v = ss.lowerClip;
  return gkScaleData(v);
}
int inHeight(int z) { return std::max(0, std::min(z, world(128))); }

int x0 = 0, z0 = 0;
int roofMove(int x, int z) {
  x0 = x;
  z0 = z;
  return 0;
}
int roofLine(int x, int z) {
  int d = world(124);
  POINT q[4] = {P(x0, d, z0), P(x, d, z), P(x, 0, z), P(x0, 0, z0)};
  x0 = x;
  z0 = z;
  return gkPrim().polygon(q, 4);
}

// The front face's bands come in world x and height; each is projected onto the front plane,
// in a buffer as large as the band.
int (*bandPolygon)(const POINT*, int) = nullptr;
int frontFacePolygon(const POINT* p, int n) {
  static std::vector<POINT> device;
  device.resize(size_t(std::max(n, 0)));
  int d = world(124);
  for (int i = 0; i < n; i++) device[size_t(i)] = P(p[i].x, d, p[i].y);
  return bandPolygon(device.data(), n);
}

struct Shaded {
  SD_ATTRAREA area;
  Shaded(const SD_ATTRAREA& a, int k) : area(a) {
    area.color = gkShadeArea(&a, k);
    area.hsfx = 0;
    area.pattern = 1;
  }
};

bool faces(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  int ns = g->numSeries(), nd = g->numData();
  if (ns <= 0 || nd <= 0) return false;
  bool logarithmic = g->valueAxis.logScale == 1, hit = false;
  int w = world(132), d = world(124);
  EvenSpaces slots(0, w, nd);
  int s0 = slots.next(), s1 = slots.next();
  int half = (s0 - s1) / 2, xEnd = w + half;
  RECT keptRect = g->plotFrame.rect;
  g->plotFrame.rect = {0, world(128), w, 0};
  Reader reader(stackTopReader);
  // The roof, in the last series' area shaded, from the front plane to the back.
  {
    int k = (ns - 1) % 16;
    Shaded roof(g->seriesArea[k], 192);
    gkPrim().setArea(&roof.area);
    gkSetSeriesScale(0, g->valueAxis);
    SD_ATTRLINE& line = g->seriesLine[k];
    SD_ATTRLINE keptLine = line;
    const SD_ATTRAREA& a = g->seriesArea[k];
    line = {a.borderStyle, a.borderWidth, a.borderColor};
    int point = 0;
    if (gkDrawSeriesLine(k, &point)) {
      hit = true;
      *outPoint = 4;
      *outSeries = ns - 1;
    }
    line = keptLine;
  }
  reader.use(absValueReader);
  increment_catch_level();
  if (world(48) > d) {
    int labels = g->dataLabels.showDataLabels, margin = g->categoryMargin;
    g->dataLabels.showDataLabels = 0;
    g->categoryMargin = 0;
    bandPolygon = gkPrim().polygon;
    gkPrim().polygon = frontFacePolygon;
    gkSetSeriesScale(0, g->valueAxis);
    int baseline = logarithmic ? 0 : inHeight(gkScaleData(0));
    int s = 0;
    if (gkDrawAreaBands(&s, g->valueAxis, baseline, true)) {
      hit = true;
      *outSeries = s;
      *outPoint = 1;
    }
    gkPrim().polygon = bandPolygon;
    g->categoryMargin = margin;
    g->dataLabels.showDataLabels = labels;
  }
  gkSetSeriesScale(0, g->valueAxis);
  if (world(44) > xEnd) {
    double sum = 0;
    int base = logarithmic ? 0 : inHeight(gkScaleData(g->valueAxis.originValue));
    for (int s = 0; s < ns; s++) {
      double v;
      if (!g->getData(nd - 1, s, &v)) continue;
      sum += v;
      int z = inHeight(clampedHeight(sum));
      POINT q[4] = {P(xEnd, d, base), P(xEnd, 0, base), P(xEnd, 0, z), P(xEnd, d, z)};
      SD_ATTRAREA& a = g->seriesArea[s & 15];
      Shaded end(a, 128);
      gkPrim().setArea(&end.area);
      if (gkPrim().polygon(q, 4)) {
        hit = true;
        *outPoint = 3;
        *outSeries = s;
      }
      base = z;
    }
  }
  decrement_catch_level();
  g->plotFrame.rect = keptRect;
  return hit;
}

struct RoofPrimitives {
  int (*move)(int, int), (*line)(int, int);
  RoofPrimitives() : move(gkPrim().moveTo), line(gkPrim().lineTo) {
    gkPrim().moveTo = roofMove;
    gkPrim().lineTo = roofLine;
  }
  ~RoofPrimitives() {
    gkPrim().moveTo = move;
    gkPrim().lineTo = line;
  }
};

void compute() {
  GraphRec* g = G();
  if (g->numData() < 2) setChartError(0xFF0C);
  pushSaved(g->value2Axis.shown);
  g->value2Axis.shown = 0;
  increment_catch_level();
  {
    Reader reader(absValueReader);
    g->valueAxis.computeAreaMaxAndMin();
  }
  decrement_catch_level();
  gkCompute3d(false);
  g->categoryAxis.axisFlags = (g->categoryAxis.axisFlags & ~16u) | (g->typeFlag(7) ? 16u : 0u);
  g->value2Axis.shown = popSaved();
  g->legend.autoPlace();
}

void draw() {
  RoofPrimitives roof;
  int s = 0, p = 0;
  faces(&s, &p);
}

int hit(int x, int y, int* series, int* point) {
  {
    RoofPrimitives roof;
    int s = 0, p = 0;
    if (faces(&s, &p)) {
      *series = s;
      *point = p;
      return 43;
    }
  }
  return gkHitParts3d(x, y, series, point);
}

// The nibs of a series: the bottom and top of its band on the front plane at both ends.
int nibs(POINT* p, int* count, int kind, int series, int point) {
  if (kind != 10 && kind != 43 && kind != 48) return gkNibs3d(p, count, kind, series, point);
  GraphRec* g = G();
  *count = 0;
  int ns = g->numSeries(), nd = g->numData();
  if (ns <= 0 || nd <= 0 || series < 0 || series >= ns) return 0;
  int s = g->reverseSeries ? ns - 1 - series : series;
  RECT kept = g->plotFrame.rect;
  g->plotFrame.rect = {0, world(128), world(132), 0};
  const VALUEAXIS& axis = g->seriesInfo[s & 15].axis ? g->value2Axis : g->valueAxis;
  gkSetSeriesScale(s, axis);
  int half = world(132) / (2 * nd), d = world(124);
  for (int x : {half, world(132) - half}) {
    int i = x == half ? 0 : nd - 1;
    double sum = 0, v;
    for (int j = 0; j < s; j++)
      if (g->getData(i, j, &v)) sum += std::fabs(v);
    p[(*count)++] = P(x, d, clampedHeight(sum));
    if (g->getData(i, s, &v) && v != 0) p[(*count)++] = P(x, d, clampedHeight(sum + std::fabs(v)));
  }
  g->plotFrame.rect = kept;
  return 1;
}

}  // namespace gkarea3d

void gkBindArea3d(ChartDescriptor& d) {
  using namespace gkarea3d;
  d.compute = compute;
  d.draw1 = gkDrawWalls3d;
  d.draw2 = gkDrawWallAxes3d;
  d.draw3 = draw;
  d.begin = gkBegin3d;
  d.end = gkEnd3d;
  d.nibs = nibs;
  d.hit1 = hit;
  d.hit2 = undecided;
}
