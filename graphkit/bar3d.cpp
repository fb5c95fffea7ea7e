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

// The label of the box being drawn: its point and series, set by the row.
int labelPoint = 0, labelSeries = 0;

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
  char text[40];
  if (g->dataLabels.showDataLabels &&
      g->getLabel(labelPoint, labelSeries, text, 39, g->dataLabels.labelFormat)) {
    text[39] = 0;
    int x = (top[0].x + top[1].x + top[2].x + top[3].x) / 4, y;
    if (zT < zB) {
      y = std::max(std::max(F[2].y, F[3].y), std::max(K[2].y, K[1].y));
    } else {
      const TEXTMETRICA* tm = gkDevice()->qcGetTextMetrics();
      y = (top[0].y + top[1].y + top[2].y + top[3].y) / 4 - (tm ? tm->tmHeight : 0);
    }
    if (gkPrim().text(x, y, text, int(strlen(text)))) {
      lastFace = 7;
      hit = true;
    }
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
    labelPoint = i;
    labelSeries = series;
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

// Labels in their own text attributes, centred on their boxes; the alignment comes back after.
struct LabelText {
  UINT old = 0;
  bool on;
  LabelText() : on(G()->dataLabels.showDataLabels != 0) {
    if (!on) return;
    gkPrim().setText(&G()->dataLabels.labelText);
    old = gkDevice()->qcSetTextAlign(TA_CENTER);
  }
  ~LabelText() {
    if (on) gkDevice()->qcSetTextAlign(old);
  }
};

void compute3d() { gkCompute3d(true); }

void drawBars() {
  WorldFrame frame;
  LabelText labels;
  int s = 0, p = 0;
  rows(&s, &p);
}

int hitBars(int x, int y, int* series, int* point) {
  {
    WorldFrame frame;
    LabelText labels;
    lastFace = 0;
    int s = 0, p = 0;
    if (rows(&s, &p)) {
      *series = s;
      *point = p;
      return lastFace == 7 ? 45 : 15;
    }
  }
  return gkHitParts3d(x, y, series, point);
}

int undecided(int, int, int*, int*) { return 11; }
void nothing() {}

// The handles of a series (the ends of its first and last boxes) and of its labels.
int barNibs(POINT* p, int* count, int kind, int series, int) {
  GraphRec* g = G();
  *count = 0;
  int ns = g->numSeries(), nd = g->numData();
  if (ns <= 0 || nd <= 0 || series < 0 || series >= ns) return 0;
  int s = g->reverseSeries ? ns - 1 - series : series;
  int bw = g->bar.b0;
  int per = world(124) / ns, band = bw * per / 256, off = (per - band) / 2;
  int slot = world(132) / nd, cband = bw * slot / 256, coff = (slot - cband) / 2;
  int yb = s * per;
  WorldFrame frame;
  gkSetSeriesScale(s, g->valueAxis);
  int base = gkScaleData(0 < gkSeriesScale.lowerClip ? gkSeriesScale.lowerClip
                         : 0 > gkSeriesScale.upperClip ? gkSeriesScale.upperClip
                                                       : 0);
  LabelText labels;
  const TEXTMETRICA* tm = gkDevice()->qcGetTextMetrics();
  int fh = tm ? tm->tmHeight : 0;
  int ends[2] = {0, nd - 1};
  for (int k = 0; k < (nd >= 2 ? 2 : 1); k++) {
    int i = ends[k], z;
    if (!gkValueToPixel(i, s, &z)) continue;
    int x1 = coff + i * slot, x2 = x1 + cband, y1 = yb + off, y2 = y1 + band;
    POINT u[4] = {gkProject3d(x1, y1, z), gkProject3d(x1, y2, z), gkProject3d(x2, y2, z), gkProject3d(x2, y1, z)};
    if (kind == 45) {
      char text[40];
      if (!g->getLabel(i, s, text, 39, g->dataLabels.labelFormat)) continue;
      int x = (u[0].x + u[1].x + u[2].x + u[3].x) / 4, y;
      if (z < base)
        y = std::max(std::max(u[0].y, u[1].y), std::max(u[2].y, u[3].y)) + fh / 2;
      else
        y = (u[0].y + u[1].y + u[2].y + u[3].y) / 4 - fh / 2;
      p[(*count)++] = {x, y};
    } else {
      for (POINT q : u) p[(*count)++] = q;
    }
  }
  return *count ? 1 : 0;
}

int nibs(POINT* p, int* count, int kind, int series, int point) {
  if (kind == 15 || kind == 48 || kind == 45) return barNibs(p, count, kind, series, point);
  return gkNibs3d(p, count, kind, series, point);
}

}  // namespace gkbar3d

void gkBindBar3d(ChartDescriptor& d) {
  using namespace gkbar3d;
  d.compute = compute3d;
  d.draw1 = gkDrawWalls3d;
  d.draw2 = gkDrawWallAxes3d;
  d.draw3 = drawBars;
  d.begin = gkBegin3d;
  d.end = gkEnd3d;
  d.nibs = nibs;
  d.hit1 = hitBars;
  d.hit2 = undecided;
}
