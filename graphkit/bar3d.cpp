// 3-D bar charts: one box per data point in rows of series through the depth of the world box,
// stacks of boxes through the whole depth, steps, and boxes standing side by side in one row;
// each drawn back to front towards the eye with only the faces that look at it, and hit-tested
// by the same path. The rotated forms exchange the box's category and value directions.
#include <cmath>
#include <cstring>
#include <vector>

#include "chartctx.h"
#include "engine.h"

namespace gkbar3d {

int eyeX() { return world(44); }
int eyeY() { return world(48); }
int eyeZ() { return world(52); }
int fontHeight() {
  const TEXTMETRICA* tm = gkDevice()->qcGetTextMetrics();
  return tm ? tm->tmHeight : 0;
}
int averageCharWidth() {
  const TEXTMETRICA* tm = gkDevice()->qcGetTextMetrics();
  return tm ? tm->tmAveCharWidth : 0;
}

// The rotated types: the category direction runs up the world's z and the values along its x.
bool exchanged = false;
// The face codes of a box: 1 front, 2 left, 3 right, 4 cap, 5 back, 7 label.
int lastFace = 0;
// The point and series whose label the box drawer writes.
int labelPoint = 0, labelSeries = 0;
bool withLabels = false;

bool face(const POINT* q, int code) {
  if (gkPrim().polygon(q, 4)) {
    lastFace = code;
    return true;
  }
  return false;
}

// A box in world units: x1..x2 across the categories, yF (front) and yB (back), zB (base) and
// zT (value end).
struct Box {
  int x1, x2, yF, yB, zB, zT;
};

struct Faces {
  POINT F[4], K[4];
  explicit Faces(const Box& b) {
    const VIEW3D& v = G()->view;
    bool front = gkEngine().frontView;
    int xs[4] = {b.x1, b.x2, b.x2, b.x1}, zs[4] = {b.zB, b.zB, b.zT, b.zT};
    for (int k = 0; k < 4; k++) {
      F[k] = projectPoint3d(v, xs[k], b.yF, zs[k], front);
      K[k] = projectPoint3d(v, xs[k], b.yB, zs[k], front);
    }
  }
  void left(POINT* q) const { q[0] = F[0], q[1] = K[0], q[2] = K[3], q[3] = F[3]; }
  void right(POINT* q) const { q[0] = F[1], q[1] = K[1], q[2] = K[2], q[3] = F[2]; }
  void top(POINT* q) const { q[0] = F[2], q[1] = K[2], q[2] = K[3], q[3] = F[3]; }
  void bottom(POINT* q) const { q[0] = F[1], q[1] = K[1], q[2] = K[0], q[3] = F[0]; }
};

// The series area with its colour shaded, solid and without fill effect, for the side faces.
struct Shaded {
  SD_ATTRAREA area;
  Shaded(const SD_ATTRAREA& a, int k) : area(a) {
    area.color = gkShadeArea(&a, k);
    area.hsfx = 0;
    area.pattern = 1;
  }
};

// The label of a box, placed on its cap (upright) or beside its value end (rotated).
bool boxLabel(const Faces& f, const Box& b) {
  GraphRec* g = G();
  char text[40];
  if (!withLabels || !g->getLabel(labelPoint, labelSeries, text, 39, g->dataLabels.labelFormat)) return false;
  text[39] = 0;
  int x, y;
  if (!exchanged) {
    POINT top[4];
    f.top(top);
    x = (top[0].x + top[1].x + top[2].x + top[3].x) / 4;
    if (b.zT < b.zB)
      y = std::max(std::max(f.F[2].y, f.F[3].y), std::max(f.K[2].y, f.K[1].y));
    else
      y = (top[0].y + top[1].y + top[2].y + top[3].y) / 4 - fontHeight();
  } else {
    POINT e = gkPrim().textExtent(text);
    POINT r[4];
    f.right(r);
    x = (r[0].x + r[1].x + r[2].x + r[3].x) / 4;
    y = (r[0].y + r[1].y + r[2].y + r[3].y) / 4;
    int l = f.F[2].x - f.F[3].x, m = f.F[2].y - f.F[3].y;
    int q = std::min(std::abs(l), std::abs(m)), d = std::abs(l) + std::abs(m) - (q >> 1);
    if (d != 0) x += (averageCharWidth() + int(e.x) / 2) * l / d;
    y -= fontHeight() / 2;
  }
  if (gkPrim().text(x, y, text, int(strlen(text)))) {
    lastFace = 7;
    return true;
  }
  return false;
}

// The box drawer: the faces that look at the eye, from the back, then the label.
bool box3d(const Box& b, int slot) {
  GraphRec* g = G();
  Faces f(b);
  SD_ATTRAREA& a = g->seriesArea[slot & 15];
  bool hit = false;
  POINT q[4];
  gkPrim().setArea(&a);
  if (b.yF < eyeY()) hit |= face(f.F, 1);
  Shaded side(a, 128);
  gkPrim().setArea(&side.area);
  if (eyeX() < b.x1) f.left(q), hit |= face(q, 2);
  if (b.x2 < eyeX()) f.right(q), hit |= face(q, 3);
  if (eyeY() < b.yB) hit |= face(f.K, 5);
  Shaded cap(a, 192);
  gkPrim().setArea(&cap.area);
  if (b.zT < b.zB) {
    if (eyeZ() < b.zT)
      f.top(q), hit |= face(q, 4);
    else if (b.zB < eyeZ())
      f.bottom(q), hit |= face(q, 4);
  } else {
    if (b.zT < eyeZ())
      f.top(q), hit |= face(q, 4);
    else if (eyeZ() < b.zB)
      f.bottom(q), hit |= face(q, 4);
  }
  hit |= boxLabel(f, b);
  return hit;
}

// A box of the row drawing in the directions of the type: the rotated types exchange the
// category and value extents (x1 <= x2 after the exchange).
Box turned(Box b) {
  if (!exchanged) return b;
  Box t{b.zB, b.zT, b.yF, b.yB, b.x1, b.x2};
  if (t.x1 > t.x2) std::swap(t.x1, t.x2);
  return t;
}

// The length of the world box across the categories and the eye's place along it.
int categorySpan() { return exchanged ? world(128) : world(132); }
int categoryEye() { return exchanged ? eyeZ() : eyeX(); }

struct Slots {
  int offset, band;
};
Slots divide(int from, int to, int n) {
  EvenSpaces e(from, to, std::max(n, 1));
  int a = e.next(), b = e.next();
  int s = b - a, bw = G()->bar.b0;
  return {s * (256 - bw) / 512, s * bw / 256};
}

// The starts of n slots over 0..span.
void slotStarts(int span, int n, std::vector<int>& out) {
  out.clear();
  EvenSpaces e(0, span, std::max(n, 1));
  for (int k = 0; k < n; k++) out.push_back(e.next());
}

// Runs `one` over the columns in painter's order: from the left while a column's far end does
// not pass the eye, then from the last column back to the first not yet drawn.
template <typename One>
void columns(const std::vector<int>& starts, const Slots& sl, One one) {
  int n = int(starts.size()), i = 0, limit = categoryEye();
  for (; i < n && starts[size_t(i)] + sl.offset + sl.band <= limit; i++) one(i, starts[size_t(i)] + sl.offset);
  for (int j = n - 1; j >= i; j--) one(j, starts[size_t(j)] + sl.offset);
}

int originOf() {
  double lo = gkSeriesScale.lowerClip, hi = gkSeriesScale.upperClip;
  return gkScaleData(0 < lo ? lo : 0 > hi ? hi : 0);
}

std::vector<int> columnStarts, rowStarts;

bool row(int series, int yF, int yB, int* outPoint) {
  GraphRec* g = G();
  int n = g->numData();
  Slots sl = divide(0, categorySpan(), n);
  int slot = (g->reverseSeries ? g->numSeries() - 1 - series : series) & 15;
  gkSetSeriesScale(series, g->valueAxis);
  int base = originOf();
  bool hit = false;
  columns(columnStarts, sl, [&](int i, int x1) {
    int zT;
    if (!gkValueToPixel(i, series, &zT)) return;
    labelPoint = i;
    labelSeries = series;
    if (box3d(turned({x1, x1 + sl.band, yF, yB, base, zT}), slot)) {
      hit = true;
      *outPoint = i;
    }
  });
  return hit;
}

bool rows(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  int ns = g->numSeries(), d = world(124);
  if (ns <= 0) return false;
  Slots sl = divide(0, d, ns);
  slotStarts(categorySpan(), g->numData(), columnStarts);
  std::vector<int> starts;
  slotStarts(d, ns, starts);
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

// The world box stands in for the plot rectangle while the data are drawn; the rotated types
// are drawn with their category and value directions exchanged.
struct WorldFrame {
  RECT kept;
  bool wasExchanged;
  explicit WorldFrame(bool turn = false) : kept(G()->plotFrame.rect), wasExchanged(exchanged) {
    G()->plotFrame.rect = {0, world(128), world(132), 0};
    exchanged = turn;
  }
  ~WorldFrame() {
    G()->plotFrame.rect = kept;
    exchanged = wasExchanged;
  }
};

// Labels in their own text attributes, centred on their boxes; the alignment comes back after.
struct LabelText {
  UINT old = 0;
  bool on;
  explicit LabelText(bool allowed = true) : on(allowed && G()->dataLabels.showDataLabels != 0) {
    withLabels = on;
    if (!on) return;
    gkPrim().setText(&G()->dataLabels.labelText);
    old = gkDevice()->qcSetTextAlign(TA_CENTER);
  }
  ~LabelText() {
    withLabels = false;
    if (on) gkDevice()->qcSetTextAlign(old);
  }
};

bool rotatedType() { return G()->typeFlag(2) != 0; }

// Bars (types 11 and 26).

void drawBars() {
  WorldFrame frame(rotatedType());
  LabelText labels;
  int s = 0, p = 0;
  rows(&s, &p);
}

int hitBars(int x, int y, int* series, int* point) {
  {
    WorldFrame frame(rotatedType());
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

// Stacks (types 24, 25, 53 and 54).

bool percentType() { return G()->type == 53 || G()->type == 54; }

// A segment of a stack: its faces without label; a hit at the first face that holds the point.
bool stackSegment(const Box& b, int slot, bool negative, int series) {
  GraphRec* g = G();
  Faces f(b);
  SD_ATTRAREA& a = g->seriesArea[slot & 15];
  POINT q[4];
  bool turn = exchanged;
  gkPrim().setArea(&a);
  bool hit = false;
  auto one = [&](const POINT* p) {
    if (!hit && gkPrim().polygon(p, 4)) hit = true;
  };
  if (b.yF < eyeY()) one(f.F);
  Shaded side(a, 128);
  gkPrim().setArea(&side.area);
  if (eyeX() < b.x1) f.left(q), one(q);
  if (b.x2 < eyeX() && !(turn && negative && series != 0)) f.right(q), one(q);
  if (eyeY() < b.yB) one(f.K);
  if (turn && b.zT < eyeZ()) {
    if (b.zT < b.zB)
      f.bottom(q);
    else
      f.top(q);
    one(q);
  }
  return hit;
}

bool stacks(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  int ns = g->numSeries(), nd = g->numData(), d = world(124);
  if (ns <= 0 || nd <= 0) return false;
  Slots sl = divide(0, categorySpan(), nd);
  slotStarts(categorySpan(), nd, columnStarts);
  gkSetSeriesScale(0, g->valueAxis);
  bool percent = percentType(), hit = false;
  auto slotOf = [&](int s) { return (g->reverseSeries ? ns - 1 - s : s) & 15; };
  auto z = [&](double v) { return gkScaleData(gkClampedValue(v)); };
  columns(columnStarts, sl, [&](int i, int x1) {
    int x2 = x1 + sl.band;
    double total = 0;
    if (percent) {
      for (int s = 0; s < ns; s++) {
        double v;
        if (g->getData(i, s, &v)) total += std::fabs(v);
      }
    }
    double up = 0, down = 0;
    int firstUp = -1, lastUp = -1, firstDown = -1, lastDown = -1;
    for (int s = 0; s < ns; s++) {
      double v;
      if (!g->getData(i, s, &v)) continue;
      if (percent) v = total != 0 ? v / total : 0;
      bool negative = v < 0;
      double& sum = negative ? down : up;
      double from = sum;
      sum += v;
      checkFinite(sum, GKERR_AREASUM);
      (negative ? lastDown : lastUp) = s;
      int& first = negative ? firstDown : firstUp;
      if (first < 0) first = s;
      if (stackSegment(turned({x1, x2, d, 0, z(from), z(sum)}), slotOf(s), negative, s)) {
        hit = true;
        *outSeries = s;
        *outPoint = i;
      }
    }
    if (exchanged) return;
    // The caps: the top of the stack or the base of the negative one, then the bottom.
    auto cap = [&](int level, int series) {
      SD_ATTRAREA& a = g->seriesArea[slotOf(series)];
      Shaded shade(a, 192);
      gkPrim().setArea(&shade.area);
      const VIEW3D& v = g->view;
      bool front = gkEngine().frontView;
      POINT q[4] = {projectPoint3d(v, x1, d, level, front), projectPoint3d(v, x1, 0, level, front),
                    projectPoint3d(v, x2, 0, level, front), projectPoint3d(v, x2, d, level, front)};
      if (gkPrim().polygon(q, 4)) {
        hit = true;
        *outSeries = series;
        *outPoint = i;
      }
    };
    int zero = z(0), top = z(up), bottom = z(down);
    if (lastUp >= 0 && top < eyeZ())
      cap(top, lastUp);
    else if (firstDown >= 0 && zero < eyeZ())
      cap(zero, firstDown);
    if (firstDown < 0) {
      if (lastUp >= 0 && eyeZ() < zero) cap(zero, firstUp);
    } else if (eyeZ() < bottom) {
      cap(bottom, lastDown);
    }
  });
  return hit;
}

void drawStacks() {
  WorldFrame frame(rotatedType());
  int s = 0, p = 0;
  stacks(&s, &p);
}

int hitStacks(int x, int y, int* series, int* point) {
  {
    WorldFrame frame(rotatedType());
    int s = 0, p = 0;
    if (stacks(&s, &p)) {
      GraphRec* g = G();
      *series = rotatedType() && g->reverseSeries ? g->numSeries() - 1 - s : s;
      *point = p;
      return 15;
    }
  }
  return gkHitParts3d(x, y, series, point);
}

// Boxes in one row (types 18 and 28): the series side by side inside each category's slot.

bool boxesOfCategory(int x1, int x2, int point, int* outSeries, int limit) {
  GraphRec* g = G();
  int w = x2 - x1, n = g->numSeries(), d = world(124);
  int base = gkSeriesScale.baseline;
  bool hit = false;
  auto one = [&](int s) {
    gkSeriesScale.series = s;
    int v;
    if (!gkValueToPixel(point, s, &v)) return;
    labelPoint = point;
    labelSeries = s;
    int a = x1 + w * s / n, b = x1 + w * (s + 1) / n;
    if (box3d(turned({a, b, d, 0, base, v}), s)) {
      hit = true;
      *outSeries = s;
    }
  };
  int s = 0;
  for (; s < n && x1 + w * (s + 1) / n <= limit; s++) one(s);
  for (int k = n - 1; k >= s; k--) one(k);
  return hit;
}

bool boxesByCategory(int* outSeries, int* outPoint, int limit) {
  GraphRec* g = G();
  int nd = g->numData();
  if (nd <= 0 || g->numSeries() <= 0) return false;
  slotStarts(categorySpan(), nd, columnStarts);
  gkSetSeriesScale(0, g->valueAxis);
  bool hit = false;
  auto one = [&](int i) {
    int x1 = columnStarts[size_t(i)], x2 = i + 1 < nd ? columnStarts[size_t(i) + 1] : categorySpan();
    if (boxesOfCategory(x1, x2, i, outSeries, limit)) {
      hit = true;
      *outPoint = i;
    }
  };
  int i = 0;
  for (; i < nd && (i + 1 < nd ? columnStarts[size_t(i) + 1] : categorySpan()) <= limit; i++) one(i);
  for (int j = nd - 1; j >= i; j--) one(j);
  return hit;
}

void drawRow() {
  WorldFrame frame(rotatedType());
  LabelText labels;
  int s = 0, p = 0;
  boxesByCategory(&s, &p, categoryEye());
}

int hitRow(int x, int y, int* series, int* point) {
  {
    WorldFrame frame(rotatedType());
    LabelText labels;
    lastFace = 0;
    int s = 0, p = 0;
    if (boxesByCategory(&s, &p, categoryEye())) {
      GraphRec* g = G();
      // The upright row answers in the chart's series order, the rotated one as drawn.
      *series = !rotatedType() && g->reverseSeries ? g->numSeries() - 1 - s : s;
      *point = p;
      return lastFace == 7 ? 45 : 15;
    }
  }
  return gkHitParts3d(x, y, series, point);
}

// Layouts.

void compute3d() { gkCompute3d(true); }
void compute3dRotated() { gkCompute3dRotated(true); }

void computeStacked() {
  GraphRec* g = G();
  pushSaved(g->bar.w1);
  g->bar.w1 = 0;
  g->valueAxis.computeStackedMaxAndMin();
  g->valueAxis.axisFlags2 &= ~8u;
  gkCompute3d(false);
  g->bar.w1 = popSaved();
  g->legend.autoPlace();
}

// The percentage axis of types 53 and 54, scaled before the layout, which then keeps it.
void percentScale() {
  GraphRec* g = G();
  VALUEAXIS& a = g->valueAxis;
  const RECT& f = g->plotFrame.rect;
  a.autoScale = 1;
  a.axisFlags2 |= 8;
  a.computeStackedSpecialMaxAndMin();
  a.compute();
  a.position(f.left, f.bottom, f.right, f.top);
  a.calcValueAxisScale(0);
  a.autoScale = 0;
}

void pushThree() {
  GraphRec* g = G();
  pushSaved(g->bar.w1);
  pushSaved(g->valueAxis.autoScale);
  pushSaved(g->value2Axis.shown);
}
void popThree() {
  GraphRec* g = G();
  g->value2Axis.shown = popSaved();
  g->valueAxis.autoScale = popSaved();
  g->bar.w1 = popSaved();
}

void computePercent() {
  GraphRec* g = G();
  pushThree();
  percentScale();
  g->bar.w1 = 0;
  g->value2Axis.shown = 0;
  gkCompute3d(true);
  popThree();
}

void computeStackedRotated() {
  GraphRec* g = G();
  g->computeFrame(230, 220);
  pushThree();
  VALUEAXIS& a = g->valueAxis;
  if (a.autoScale) {
    const RECT& f = g->plotFrame.rect;
    a.computeStackedMaxAndMin();
    a.compute();
    a.position(f.left, f.bottom, f.right, f.top);
    a.calcValueAxisScale(0);
    a.autoScale = 0;
  }
  g->bar.w1 = 0;
  g->value2Axis.shown = 0;
  a.axisFlags2 &= ~8u;
  gkCompute3dRotated(true);
  popThree();
}

void computePercentRotated() {
  GraphRec* g = G();
  g->computeFrame(230, 220);
  pushThree();
  percentScale();
  g->bar.w1 = 0;
  g->value2Axis.shown = 0;
  gkCompute3dRotated(true);
  popThree();
}

void computeRow() {
  gkCompute3d(true);
  G()->legend.autoPlace();
}

// Nibs.

// The handles of a series (its first and last boxes' ends at the value) and of its labels.
int barNibs(POINT* p, int* count, int kind, int series, int) {
  GraphRec* g = G();
  *count = 0;
  int ns = g->numSeries(), nd = g->numData();
  if (ns <= 0 || nd <= 0 || series < 0 || series >= ns) return 0;
  int s = g->reverseSeries ? ns - 1 - series : series;
  bool turn = rotatedType();
  WorldFrame frame(turn);
  int bw = g->bar.b0;
  int per = world(124) / ns, band = bw * per / 256, off = (per - band) / 2;
  int slot = categorySpan() / nd, cband = bw * slot / 256, coff = (slot - cband) / 2;
  int yb = s * per;
  gkSetSeriesScale(s, g->valueAxis);
  int base = originOf();
  LabelText labels;
  int fh = fontHeight();
  auto at = [&](int x, int y, int z) {
    return turn ? gkProject3d(z, y, x) : gkProject3d(x, y, z);
  };
  int ends[2] = {0, nd - 1};
  for (int k = 0; k < (nd >= 2 ? 2 : 1); k++) {
    int i = ends[k], z;
    if (!gkValueToPixel(i, s, &z)) continue;
    int x1 = coff + i * slot, x2 = x1 + cband, y1 = yb + off, y2 = y1 + band;
    POINT u[4] = {at(x1, y1, z), at(x1, y2, z), at(x2, y2, z), at(x2, y1, z)};
    if (kind != 45) {
      for (POINT q : u) p[(*count)++] = q;
      continue;
    }
    char text[40];
    if (!g->getLabel(i, s, text, 39, g->dataLabels.labelFormat)) continue;
    text[39] = 0;
    if (!turn) {
      int x = (u[0].x + u[1].x + u[2].x + u[3].x) / 4, y;
      if (z < base)
        y = std::max(std::max(u[0].y, u[1].y), std::max(u[2].y, u[3].y)) + fh / 2;
      else
        y = (u[0].y + u[1].y + u[2].y + u[3].y) / 4 - fh / 2;
      p[(*count)++] = {x, y};
      continue;
    }
    // The rotated label beside the face at the value end.
    POINT l[4] = {at(x1, y1, base), at(x1, y2, base), at(x2, y2, base), at(x2, y1, base)};
    int ex = gkPrim().textExtent(text).x, x, y, e, f;
    if (x1 < x2) {
      x = (u[2].x + u[3].x + l[2].x + l[3].x) / 4;
      y = (u[2].y + u[3].y + l[2].y + l[3].y) / 4;
      e = u[3].x - u[0].x;
      f = u[3].y - u[0].y;
    } else {
      x = (u[0].x + u[1].x + l[0].x + l[1].x) / 4;
      y = (u[0].y + u[1].y + l[0].y + l[1].y) / 4;
      e = u[0].x - u[3].x;
      f = u[0].y - u[3].y;
    }
    int q = std::min(std::abs(e), std::abs(f)), r = std::abs(e) + std::abs(f) - (q >> 1);
    if (r != 0) x += (averageCharWidth() + ex / 2) * e / r;
    p[(*count)++] = {x, y};
  }
  return *count ? 1 : 0;
}

int stackNibs(POINT* p, int* count, int kind, int series, int point) {
  if (kind != 15 && kind != 48) return gkNibs3d(p, count, kind, series, point);
  GraphRec* g = G();
  *count = 0;
  int ns = g->numSeries(), nd = g->numData();
  if (ns <= 0 || nd <= 0 || series < 0 || series >= ns) return 0;
  bool turn = rotatedType();
  int s = turn && g->reverseSeries ? ns - 1 - series : series;
  WorldFrame frame(turn);
  int bw = g->bar.b0, d = world(124);
  int slot = categorySpan() / nd, cband = bw * slot / 256, coff = (slot - cband) / 2;
  gkSetSeriesScale(0, g->valueAxis);
  bool percent = (g->valueAxis.axisFlags2 & 8) != 0;
  auto z = [&](double v) { return gkScaleData(gkClampedValue(v)); };
  int ends[2] = {0, nd - 1};
  for (int k = 0; k < (nd >= 2 ? 2 : 1); k++) {
    int i = ends[k];
    double up = 0, down = 0, total = 0, v;
    for (int j = 0; j < ns; j++)
      if (g->getData(i, j, &v)) total += std::fabs(v);
    if (total == 0) total = 1;
    for (int j = 0; j < s; j++) {
      if (!g->getData(i, j, &v)) continue;
      if (percent) v /= total;
      (v < 0 ? down : up) += v;
    }
    if (!g->getData(i, s, &v)) continue;
    if (percent) v /= total;
    double from = v < 0 ? down : up;
    checkFinite(from + v, GKERR_AREASUM);
    int zB = z(from), zE = z(from + v), x1 = coff + i * slot, x2 = x1 + cband;
    for (int level : {zB, zE})
      for (int x : {x1, x2}) p[(*count)++] = turn ? gkProject3d(level, d, x) : gkProject3d(x, d, level);
  }
  return *count ? 1 : 0;
}

// The handles of a row series: the front corners of its first and last boxes, or its labels.
int rowNibs(POINT* p, int* count, int kind, int series, int point) {
  if (kind != 15 && kind != 45 && kind != 48) return gkNibs3d(p, count, kind, series, point);
  GraphRec* g = G();
  *count = 0;
  int ns = g->numSeries(), nd = g->numData();
  if (ns <= 0 || nd <= 0 || series < 0 || series >= ns) return 0;
  bool turn = rotatedType();
  int s = !turn && g->reverseSeries ? ns - 1 - series : series;
  WorldFrame frame(turn);
  LabelText labels(kind == 45);
  gkSetSeriesScale(0, g->valueAxis);
  int b = gkSeriesScale.baseline, d = world(124), span = categorySpan();
  int ends[2] = {0, nd - 1};
  for (int k = 0; k < (nd >= 2 ? 2 : 1); k++) {
    int i = ends[k], v;
    if (!gkValueToPixel(i, s, &v)) continue;
    int c1 = i == 0 ? 0 : span * (nd - 1) / nd, c2 = i == 0 ? span / nd : span;
    int w = c2 - c1, x1 = c1 + w * s / ns, x2 = c1 + w * (s + 1) / ns;
    if (kind == 45) {
      labelPoint = i;
      labelSeries = s;
      // The label's place as the box drawer finds it, taken from its text call.
      GKPrimitives keep = gkPrim();
      static POINT found;
      static bool got;
      got = false;
      gkPrim().text = +[](int x, int y, const char*, int) {
        found = {x, y};
        got = true;
        return 0;
      };
      gkPrim().polygon = +[](const POINT*, int) { return 0; };
      gkPrim().setArea = +[](const SD_ATTRAREA*) { return 0; };
      Box box = turned({x1, x2, d, 0, b, v});
      box3d(box, s);
      gkPrim() = keep;
      if (got) p[(*count)++] = found;
      continue;
    }
    if (turn) {
      for (POINT q : {gkProject3d(v, d, x1), gkProject3d(v, d, x2), gkProject3d(b, d, x1), gkProject3d(b, d, x2)})
        p[(*count)++] = q;
    } else {
      for (POINT q : {gkProject3d(x1, d, v), gkProject3d(x2, d, v), gkProject3d(x1, d, b), gkProject3d(x2, d, b)})
        p[(*count)++] = q;
    }
  }
  return *count ? 1 : 0;
}

int nibs(POINT* p, int* count, int kind, int series, int point) {
  if (kind == 15 || kind == 48 || kind == 45) return barNibs(p, count, kind, series, point);
  return gkNibs3d(p, count, kind, series, point);
}

// Steps (type 13): the bars with their boxes filling their slots.
struct FullWidth {
  uint8_t kept;
  FullWidth() : kept(G()->bar.b0) { G()->bar.b0 = 255; }
  ~FullWidth() { G()->bar.b0 = kept; }
};
void computeSteps() {
  {
    FullWidth full;
    gkCompute3d(true);
  }
  G()->legend.autoPlace();
}
void drawSteps() {
  FullWidth full;
  drawBars();
}
int hitSteps(int x, int y, int* series, int* point) {
  FullWidth full;
  return hitBars(x, y, series, point);
}
int stepNibs(POINT* p, int* count, int kind, int series, int point) {
  GraphRec* g = G();
  pushSaved(g->bar.b0);
  g->bar.b0 = 255;
  int r = nibs(p, count, kind, series, point);
  g->bar.b0 = uint8_t(popSaved());
  return r;
}

}  // namespace gkbar3d

void gkBindBar3d(int type, ChartDescriptor& d) {
  using namespace gkbar3d;
  d.draw1 = gkDrawWalls3d;
  bool turned = type == 25 || type == 26 || type == 28 || type == 54;
  d.draw2 = turned ? gkDrawWallAxes3dRotated : gkDrawWallAxes3d;
  d.begin = gkBegin3d;
  d.end = gkEnd3d;
  d.hit2 = undecided;
  switch (type) {
    case 11:
    case 26:
      d.compute = type == 11 ? compute3d : compute3dRotated;
      d.draw3 = drawBars;
      d.nibs = nibs;
      d.hit1 = hitBars;
      break;
    case 13:
      d.compute = computeSteps;
      d.draw3 = drawSteps;
      d.nibs = stepNibs;
      d.hit1 = hitSteps;
      break;
    case 18:
    case 28:
      d.compute = type == 18 ? computeRow : compute3dRotated;
      d.draw3 = drawRow;
      d.nibs = rowNibs;
      d.hit1 = hitRow;
      break;
    default:
      d.compute = type == 24 ? computeStacked : type == 53 ? computePercent : type == 25 ? computeStackedRotated
                                                                                       : computePercentRotated;
      d.draw3 = drawStacks;
      d.nibs = stackNibs;
      d.hit1 = hitStacks;
      break;
  }
}
