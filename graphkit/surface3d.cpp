// The 3-D surfaces: the values of neighbouring series and points span triangles inside the 3-D
// box, painted in one colour, by series strip, in value bands or shaded by the light; the
// outline surface draws the same triangles without fills.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chartctx.h"
#include "engine.h"

namespace gksurface3d {

// The words of the packed surface record, read and written by value.
int edgesWord() { return G()->surface.w[0]; }
int colouringWord() { return G()->surface.w[1]; }
int shadingWord() { return G()->surface.w[2]; }
void setColouring(int v) { G()->surface.w[1] = v; }
void setShading(int v) { G()->surface.w[2] = v; }

// While a surface is drawn a value counts only when it lies within the value axis's limits (on
// a logarithmic axis: above 0, its logarithm within the decades).
GKDataProc displaced = nullptr;
int surfaceReader(void* ref, unsigned point, unsigned series, double* v) {
  if (!displaced || !displaced(ref, point, series, v)) return 0;
  const VALUEAXIS& a = G()->valueAxis;
  double x = *v, lo = a.minValue, hi = a.maxValue;
  if (a.logScale) {
    if (!(x > 0)) return 0;
    x = std::log10(x);
    lo = a.logLow;
    hi = a.logHigh;
  }
  if (lo > hi) std::swap(lo, hi);
  return x >= lo && x <= hi ? 1 : 0;
}

// A corner of a cell: world point and the value on the axis's scale (logarithm on a log axis).
struct Corner {
  double x, y, z, v;
};

struct Output {
  int series = 0, point = 0;
  bool hit = false;
};

SD_ATTRAREA fill;

bool polygon(const std::vector<Corner>& c) {
  std::vector<POINT> q;
  for (const Corner& k : c) q.push_back(P(int(std::lround(k.x)), int(std::lround(k.y)), int(std::lround(k.z))));
  return q.size() >= 3 && gkPrim().polygon(q.data(), int(q.size())) != 0;
}

void edges(const Corner* t) {
  if (G()->hitTesting || edgesWord() != 1) return;
  const SD_ATTRAREA& a = G()->seriesArea[0];
  SD_ATTRLINE line{a.borderStyle, a.borderWidth, a.borderColor};
  gkPrim().setLine(&line);
  POINT q[3];
  for (int k = 0; k < 3; k++) q[k] = P(int(std::lround(t[k].x)), int(std::lround(t[k].y)), int(std::lround(t[k].z)));
  gkPrim().moveTo(q[0].x, q[0].y);
  gkPrim().lineTo(q[1].x, q[1].y);
  gkPrim().lineTo(q[2].x, q[2].y);
  gkPrim().lineTo(q[0].x, q[0].y);
}

// The part of a polygon where the value is at least (above) or at most (!above) a level.
std::vector<Corner> clip(const std::vector<Corner>& in, double level, bool above) {
  std::vector<Corner> out;
  auto inside = [&](const Corner& c) { return above ? c.v >= level : c.v <= level; };
  for (size_t i = 0; i < in.size(); i++) {
    const Corner& a = in[i];
    const Corner& b = in[(i + 1) % in.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      double t = (level - a.v) / (b.v - a.v);
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), level});
    }
  }
  return out;
}

int lightFactor(const Corner* t) {
  double ax = t[1].x - t[0].x, ay = t[1].y - t[0].y, az = t[1].z - t[0].z;
  double bx = t[2].x - t[0].x, by = t[2].y - t[0].y, bz = t[2].z - t[0].z;
  double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (len < 0.0001) return 0;
  double l[3];
  memcpy(l, reinterpret_cast<const char*>(&G()->view) + 20, sizeof l);  // the light source (the record is packed)
  double dot = nx * l[0] + ny * l[1] + nz * l[2];
  int f = std::abs(int(256 * dot / len + 0.5)) + 20;
  return std::min(f, 256);
}

// One triangle; answers whether the strip ends here (a hit of a one-colour or strip surface).
bool triangle(const Corner* t, int s, Output& out) {
  GraphRec* g = G();
  if (colouringWord() == 1) {
    double step = std::fabs(g->valueAxis.step);
    double lo = std::min({t[0].v, t[1].v, t[2].v}), hi = std::max({t[0].v, t[1].v, t[2].v});
    if (!(step > 0) || !std::isfinite(lo) || (hi - lo) / step > 4096) return false;
    int k = int(lo / step);
    std::vector<Corner> tri(t, t + 3);
    for (double from = lo; from <= hi; k++) {
      double to = (k + 1) * step;
      std::vector<Corner> part = clip(clip(tri, from, true), to, false);
      fill = g->seriesArea[k & 15];
      if (edgesWord() != 2) fill.borderStyle = 5;
      gkPrim().setArea(&fill);
      if (part.size() >= 3 && polygon(part)) {
        out = {k, s + 1, true};
      }
      if (to <= from) break;
      from = to;
    }
    edges(t);
    return false;
  }
  fill = g->seriesArea[colouringWord() ? s & 15 : 0];
  if (edgesWord() != 2) fill.borderStyle = 5;
  gkPrim().setArea(&fill);
  if (shadingWord() == 1 && !g->hitTesting) dev()->qcSetBrushColor(gkShade(fill.color, lightFactor(t)));
  std::vector<Corner> tri(t, t + 3);
  bool hit = polygon(tri);
  edges(t);
  if (hit) {
    out = {colouringWord() ? s : 0, out.point, true};
    return true;
  }
  return false;
}

bool surface(Output& out) {
  GraphRec* g = G();
  int ns = g->numSeries(), nd = g->numData();
  if (ns < 2 || nd < 2) return false;
  displaced = g->cb.data;
  g->cb.data = surfaceReader;
  gkSetSeriesScale(0, g->valueAxis);
  std::vector<int> xs, ys;
  EvenSpaces px(0, world(132), nd - 1), py(0, world(124), ns - 1);
  for (int k = 0; k < nd; k++) xs.push_back(px.next());
  for (int j = 0; j < ns; j++) ys.push_back(py.next());
  bool any = false;
  auto corner = [&](int k, int j, Corner& c) {
    double v;
    if (!g->getData(k, j, &v)) return false;
    double scaled = gkClampedValue(v);
    c = {double(xs[size_t(k)]), double(ys[size_t(j)]), double(gkScaleData(scaled)), scaled};
    return true;
  };
  auto strip = [&](int s) {
    for (int k = 1; k < nd; k++) {
      Corner a, b, c, d;
      if (!corner(k - 1, s, a) || !corner(k, s, b) || !corner(k, s + 1, c) || !corner(k - 1, s + 1, d)) continue;
      Corner first[3] = {a, b, c}, second[3] = {a, c, d};
      Output o = out;
      o.hit = false;
      bool stop = triangle(first, s, o) || triangle(second, s, o);
      if (o.hit) {
        out = o;
        if (colouringWord() != 1) out.point = k;
        any = true;
      }
      if (stop) return;
    }
  };
  int s = 0, eye = world(48);
  for (; s < ns - 1 && ys[size_t(s) + 1] <= eye; s++) strip(s);
  for (int k = ns - 2; k >= s; k--) strip(k);
  g->cb.data = displaced;
  return any;
}

// The settings of the types: 38 in value bands, 39 in one shaded colour.
struct TypeSettings {
  int colouring, shading;
  TypeSettings() : colouring(colouringWord()), shading(shadingWord()) {
    int t = G()->type;
    if (t == 38) setColouring(1);
    if (t == 39) setShading(1), setColouring(0);
  }
  ~TypeSettings() {
    setColouring(colouring);
    setShading(shading);
  }
};

void compute() {
  GraphRec* g = G();
  if (g->numSeries() < 2) setChartError(65290);
  if (g->numData() < 2) setChartError(0xFF0C);
  gkCompute3d(true);
}

void draw() {
  TypeSettings settings;
  Output out;
  surface(out);
}

// The outline surface: the same triangles with no fills.
void drawOutline() {
  GraphRec* g = G();
  int n = std::min(g->numSeries(), GK_SLOTS);
  std::vector<int> kept;
  for (int k = 0; k < n; k++) kept.push_back(int(g->seriesArea[k].pattern)), g->seriesArea[k].pattern = 0;
  {
    Output out;
    surface(out);
  }
  for (int k = 0; k < n; k++) g->seriesArea[k].pattern = kept[size_t(k)];
}

int hit(int x, int y, int* series, int* point) {
  {
    TypeSettings settings;
    Output out;
    if (surface(out)) {
      bool clear = G()->type == 39;
      *series = clear ? 0 : out.series;
      *point = clear ? 0 : out.point;
      return 18;
    }
  }
  return gkHitParts3d(x, y, series, point);
}

int nibs(POINT* p, int* count, int kind, int series, int point) {
  if (kind != 18 && kind != 48) return gkNibs3d(p, count, kind, series, point);
  GraphRec* g = G();
  *count = 0;
  int ns = g->numSeries(), nd = g->numData();
  if (ns < 2 || nd < 1 || series < 0 || series + 1 >= ns) return 0;
  gkSetSeriesScale(0, g->valueAxis);
  int last = nd - 1, w = world(132), d = world(124);
  const int xs[2] = {0, w}, ps[2] = {0, last};
  for (int e = 0; e < 2; e++)
    for (int j = series; j <= series + 1; j++) {
      double v;
      if (!g->getData(ps[e], j, &v)) continue;
      p[(*count)++] = P(xs[e], j * d / (ns - 1), gkScaleData(gkClampedValue(v)));
    }
  return *count ? 1 : 0;
}

}  // namespace gksurface3d

void gkBindSurface3d(int type, ChartDescriptor& d) {
  using namespace gksurface3d;
  d.compute = compute;
  d.draw1 = gkDrawWalls3d;
  d.draw2 = gkDrawWallAxes3d;
  d.draw3 = type == 27 ? drawOutline : draw;
  d.begin = gkBegin3d;
  d.end = gkEnd3d;
  d.nibs = nibs;
  d.hit1 = hit;
  d.hit2 = undecided;
}
