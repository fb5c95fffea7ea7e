// The pie family without depth: pies (plain, and coloured by a second series), the single
// stacked column and the ring; their slice geometry from 12 o'clock clockwise, the exploded
// slices' list, the slice labels with their leader lines, the hits and the nibs.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chartctx.h"
#include "engine.h"

namespace gkpie {

constexpr double kPi = 3.14159265358979323846;

// One entry per data point, so the index in the table is the point number; points without data
// stay in place with valid at 0. The rim, inner and midpoint positions are those before explosion,
// and drawing code adds explodeOffset to them, while the leader and label positions already
// include it.
struct PieSlice {
  double value = 0, midAngle = 0;
  POINT rimStart{}, rimEnd{}, rimMid{};
  POINT leaderStart{}, leaderBend{}, labelAnchor{};
  POINT explodeOffset{};
  int valid = 0;
  POINT innerStart{}, innerEnd{};
};

POINT add(POINT a, POINT b) { return {a.x + b.x, a.y + b.y}; }

// The largest rectangle inside r that is square in physical size, centred.
RECT squareOnDevice(const RECT& r) {
  // The comparison is made in inches, as pixels divided by dots per inch, because the two axes may
  // differ in resolution. With 600 by 300 pixels at 100 dpi across and 200 dpi down, the sizes are
  // 6 and 1.5 inches, so the half sizes become 75 and 150 pixels.
  OVDriverForQC* d = dev();
  POINT c[2] = {{r.left, r.top}, {r.right, r.bottom}};
  d->qcLPtoDP(c, 2);
  int dpx = std::max(d->qcGetDeviceCaps(LOGPIXELSX), 1), dpy = std::max(d->qcGetDeviceCaps(LOGPIXELSY), 1);
  double w = std::abs(c[1].x - c[0].x) / double(dpx), h = std::abs(c[1].y - c[0].y) / double(dpy);
  double side = std::min(w, h);
  int hw = int(side * dpx) / 2, hh = int(side * dpy) / 2;
  int mx = (c[0].x + c[1].x) / 2, my = (c[0].y + c[1].y) / 2;
  POINT q[2] = {{mx - hw, my - hh}, {mx + hw, my + hh}};
  d->qcDPtoLP(q, 2);
  // Mapping back to logical units can flip an axis, so the corners are sorted; callers may rely on
  // left <= right and top <= bottom.
  return {std::min(q[0].x, q[1].x), std::min(q[0].y, q[1].y), std::max(q[0].x, q[1].x), std::max(q[0].y, q[1].y)};
}

// Needs rimMid, midAngle and explodeOffset to be set already. The leader starts on the exploded
// rim and bends two spacings further out along the slice's middle angle.
void labelAnchors(PieSlice& s, const RECT& rect) {
  GKEngine& e = gkEngine();
  s.leaderStart = add(s.rimMid, s.explodeOffset);
  s.leaderBend = add(s.leaderStart, {polarX(s.midAngle, 2 * e.spacingX), polarY(s.midAngle, 2 * e.spacingY)});
  s.labelAnchor = s.leaderBend;
  // With leader lines on, a level stretch of two spacings is added, pointing away from the middle
  // of the rectangle.
  if (G()->pie.word128) s.labelAnchor.x += s.labelAnchor.x >= (rect.left + rect.right) / 2 ? 2 * e.spacingX : -2 * e.spacingX;
}

// Fills t from series 0 and returns false, with t empty, when the values add up to zero. Negative
// values count by their size: 1 and -3 give a total of 4, so the first slice sweeps 90 degrees and
// the second 270. Only leaders and labels depend on depth.
bool sliceGeometry(std::vector<PieSlice>& t, double* total, const RECT& rect, int depth) {
  GraphRec* g = G();
  int n = g->numData();
  t.assign(size_t(std::max(n, 0)), PieSlice{});
  *total = 0;
  for (int i = 0; i < n; i++) {
    double v;
    if (!g->getData(i, 0, &v)) continue;
    t[size_t(i)].valid = 1;
    t[size_t(i)].value = std::fabs(v);
    *total += t[size_t(i)].value;
    checkFinite(*total, 0xFF0F);
  }
  // There is nothing to divide by here, so the sweeps below are never computed with a zero total.
  // Type flag 5 suppresses the error but not the false result.
  if (*total == 0) {
    if (!g->typeFlag(5)) setChartError(GKERR_PIETOTAL);
    t.clear();
    return false;
  }
  int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  int rx = rect.right - cx, ry = rect.bottom - cy, hx = rx >> 1, hy = ry >> 1;
  // Angles start at 12 o'clock and decrease, from pi/2 towards -3*pi/2. The quadrant tests here
  // and in spreadLabels depend on this range, so the angles must not be normalised.
  double theta = kPi / 2;
  POINT P{cx + polarX(theta, rx), cy + polarY(theta, ry)}, Q{cx + polarX(theta, hx), cy + polarY(theta, hy)};
  bool deep = g->typeFlag(4);
  for (int i = 0; i < n; i++) {
    PieSlice& s = t[size_t(i)];
    if (!s.valid) continue;
    double sweep = s.value / *total * 2 * kPi;
    checkFinite(sweep, 0xFF10);
    // Each slice starts on the very point where the previous valid one ended, so rounding cannot
    // open a gap between neighbours. The inner points lie at half the radius and serve the ring.
    s.rimStart = P;
    s.innerStart = Q;
    double t1 = theta - sweep, tm = theta - sweep / 2;
    s.rimEnd = P = {cx + polarX(t1, rx), cy + polarY(t1, ry)};
    s.innerEnd = Q = {cx + polarX(t1, hx), cy + polarY(t1, hy)};
    s.rimMid = {cx + polarX(tm, rx), cy + polarY(tm, ry)};
    s.midAngle = tm;
    int d = get_explode_distance(&g->pie, i);
    // The distance is a percentage of each radius: 20 with a radius of 200 moves the slice 40
    // units along its middle angle.
    if (d) s.explodeOffset = {polarX(tm, d * rx / 100), polarY(tm, d * ry / 100)};
    labelAnchors(s, rect);
    // On the lower half of a chart with depth the leader leaves from the middle of the rim wall,
    // so everything drops by half the depth. In the bottom quarter the bend and label drop by the
    // other half too, which puts them clear of the wall.
    if (deep && tm >= -kPi && tm <= 0) {
      int half = depth >> 1;
      s.leaderStart.y += half;
      s.leaderBend.y += half;
      s.labelAnchor.y += half;
      if (tm >= -3 * kPi / 4 && tm <= -kPi / 4) {
        s.leaderBend.y += half;
        s.labelAnchor.y += half;
      }
    }
    theta = t1;
  }
  return true;
}

// Keeps neighbouring labels a text height apart (up to 50 slices).
void spreadLabels(std::vector<PieSlice>& t) {
  int n = int(t.size());
  if (n > 50) return;
  // The height is that of the font currently selected, so the label text attributes must be set
  // before this runs.
  int h = std::abs(int(dev()->qcGetTextMetrics()->tmHeight));
  auto set = [&](int i, int y) { t[size_t(i)].leaderBend.y = t[size_t(i)].labelAnchor.y = y; };
  auto y = [&](int i) { return t[size_t(i)].labelAnchor.y; };
  auto th = [&](int i) { return t[size_t(i)].midAngle; };
  auto ok = [&](int i) { return i >= 0 && i < n && t[size_t(i)].valid; };
  // Moving a label against the direction of the scan can crowd one already passed, so those cases
  // restart from the first slice by setting i to -1. The guard bounds the total number of steps,
  // and the limits of 10000 either way stop labels from drifting without end.
  for (int i = 0, guard = 0; i < n && guard < 100000; i++, guard++) {
    if (!t[size_t(i)].valid) continue;
    double a = th(i);
    if (a >= 0) {
      // In the upper right the next label lies lower, so this one is pushed up. With a height of
      // 10 and labels at 100 and 104, this one moves to 94; the strict comparison then finds the
      // pair settled.
      if (ok(i + 1) && y(i + 1) - h < y(i) && th(i + 1) >= -kPi / 2) {
        int v = y(i + 1) - h;
        if (v > -10000) {
          set(i, v);
          i = -1;
        } else {
          set(i, -10000);
        }
      }
    } else if (a >= -kPi / 2) {
      // In the lower right the previous label is the fixed one and this one moves down. The change
      // goes with the scan, so no restart is needed.
      if (ok(i - 1) && y(i) - h < y(i - 1) && th(i - 1) <= 0) set(i, std::min(y(i - 1) + h, 10000));
    } else if (a >= -kPi) {
      // In the lower left the next label lies higher, so this one is pushed down below it and the
      // scan restarts.
      if (ok(i + 1) && y(i) - h < y(i + 1) && th(i + 1) >= -3 * kPi / 2) {
        int v = y(i + 1) + h;
        if (v < 10000) {
          set(i, v);
          i = -1;
        } else {
          set(i, 10000);
        }
      }
    } else if (a >= -3 * kPi / 2) {
      if (ok(i - 1) && y(i - 1) - h < y(i) && th(i - 1) <= -kPi / 2) set(i, std::max(y(i - 1) - h, -10000));
    }
  }
}

// Compares in device pixels, so it holds both for a slice that fills the circle and for one too
// thin to see. Callers must ask isWhole to tell the two apart.
bool endsMeet(const PieSlice& s) {
  POINT p[2] = {s.rimStart, s.rimEnd};
  dev()->qcLPtoDP(p, 2);
  return p[0].x == p[1].x && p[0].y == p[1].y;
}

// Only meaningful once endsMeet holds. It compares the distance from start to rim middle with that
// from start to centre: at radius 100 a full circle gives 200 against 100, while a vanishing slice
// gives about 0 against 100.
bool isWhole(const PieSlice& s, const RECT& rect) {
  int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  int a = std::abs(s.rimMid.x - s.rimStart.x) + std::abs(s.rimMid.y - s.rimStart.y);
  int c = std::abs(cx - s.rimStart.x) + std::abs(cy - s.rimStart.y);
  return c < a;
}

// labelText returns a pointer to this buffer, so each call overwrites the text of the one before.
char labelBuffer[80];

// Joins the point's label with an optional detail chosen by word124. A label "North" with value 25
// of a total of 200 becomes "North (12.50%)" in case 2. A failed or empty detail leaves the label
// alone.
const char* labelText(int point, int series, double value, double total) {
  GraphRec* g = G();
  labelBuffer[0] = 0;
  if (!g->getLabel(-2, point, labelBuffer, sizeof labelBuffer, 0)) labelBuffer[0] = 0;
  char detail[256] = "";
  bool got = false;
  switch (g->pie.word124) {
    case 1: got = g->getStringData(unsigned(point), unsigned(series), detail) != 0; break;
    case 2: got = snprintf(detail, sizeof detail, "%.2f%%", value / total * 100) > 0; break;
    case 3: got = g->realToStr(value, detail, 48) != 0; break;
    case 4: got = g->realToStr(value, detail, g->dataLabels.labelFormat) != 0; break;
    default: break;
  }
  if (got && detail[0]) {
    size_t used = strlen(labelBuffer);
    // The size passed is what remains of the buffer, so a long detail is cut off and the text
    // stays terminated.
    snprintf(labelBuffer + used, sizeof labelBuffer - used, " (%s)", detail);
  }
  return labelBuffer;
}

// Returns the hit result of the text alone; the results of the leader lines are dropped. A zero
// value gets neither label nor leader. The caller must have set centred, top-based text alignment,
// which the position arithmetic assumes.
int sliceLabel(int point, int series, double value, double total, POINT centre, const PieSlice& s) {
  GraphRec* g = G();
  OVDriverForQC* d = dev();
  const char* text = labelText(point, series, value, total);
  if (!text[0] || value == 0) return 0;
  d->qcSetTextColor(g->dataLabels.labelText.color);
  int gap = d->qcStrWd("  ", 2) / 4, half = d->qcStrWd(text, int(strlen(text))) >> 1;
  int y = s.labelAnchor.y - int(d->qcGetTextMetrics()->tmAscent) / 2;
  // Text is centred on x, so half its width is added to make it begin a small gap beyond the
  // anchor. With the anchor at 300, a gap of 2 and a width of 40, x is 322 and the text spans 302
  // to 342.
  int x = s.labelAnchor.x >= centre.x ? s.labelAnchor.x + gap + half : s.labelAnchor.x - gap - half;
  int hit = gkPrim().text(x, y, text, int(strlen(text)));
  if (g->pie.word128) {
    gkPrim().moveTo(s.leaderStart.x, s.leaderStart.y);
    gkPrim().lineTo(s.leaderBend.x, s.leaderBend.y);
    gkPrim().lineTo(s.labelAnchor.x, s.labelAnchor.y);
  }
  return hit;
}

// The outline pen of every slice: series slot 0's border.
void slotZeroPen() {
  const SD_ATTRAREA& a = G()->seriesArea[0];
  dev()->qcSetPen(a.borderColor, a.borderStyle, a.borderWidth);
}

// The same walk serves drawing and hit testing, through whatever primitives are installed. It does
// not stop at a hit, so where slices or labels overlap the last one painted wins.
int pieSlices(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  gkPrim().setText(&g->dataLabels.labelText);
  *outSeries = 0;
  RECT rect = squareOnDevice(g->plotFrame.rect);
  POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  std::vector<PieSlice> t;
  double total;
  if (!sliceGeometry(t, &total, rect, 0)) return 0;
  spreadLabels(t);
  UINT align = dev()->qcSetTextAlign(TA_CENTER | TA_TOP);
  int result = 0;
  for (int i = 0; i < int(t.size()); i++) {
    const PieSlice& s = t[size_t(i)];
    if (!s.valid) continue;
    // There are sixteen area slots, so point 16 takes the colours of point 0 again. Type 40 picks
    // the slot from the second series instead.
    gkPrim().setArea(g->type == 40 ? gkSliceAreaByValue(i) : &g->seriesArea[i & 15]);
    slotZeroPen();
    POINT o = s.explodeOffset;
    int hit;
    if (endsMeet(s)) {
      if (isWhole(s, rect)) {
        hit = gkPrim().ellipse(rect.left, rect.top, rect.right, rect.bottom);
      } else {
        gkPrim().moveTo(centre.x + o.x, centre.y + o.y);
        hit = gkPrim().lineTo(s.rimEnd.x + o.x, s.rimEnd.y + o.y);
      }
    } else {
      POINT corner = gkOnePixelOut({rect.right + o.x, rect.bottom + o.y});
      // The end point goes before the start point because slices are laid out clockwise, while the
      // arc is taken counter-clockwise from the first point to the second.
      hit = gkPrim().pie(rect.left + o.x, rect.top + o.y, corner.x, corner.y, s.rimEnd.x + o.x, s.rimEnd.y + o.y,
                         s.rimStart.x + o.x, s.rimStart.y + o.y);
    }
    hit |= sliceLabel(i, 0, s.value, total, centre, s);
    if (hit) {
      *outPoint = i;
      result = 1;
    }
  }
  dev()->qcSetTextAlign(align);
  return result;
}

void pieCompute() {
  GraphRec* g = G();
  g->computeFrame(160, 160);
  g->zeroAxisExtents();
  g->titleBox.compute();
}

// Hides the legend until pieEnd puts the setting back. There is one saved value, so the two must
// run in pairs and must not be nested.
void pieBegin() {
  GraphRec* g = G();
  gkEngine().savedLegendShown = g->legend.shown;
  g->legend.shown = 0;
}
void pieEnd() { G()->legend.shown = gkEngine().savedLegendShown; }
void nothing() {}

// The legend here lists points rather than series, so the two are swapped around the draw. The
// second swap undoes the first and must not be skipped.
void pieLegend(LEGEND* l) {
  gkSwapSeriesAndPoints();
  l->draw();
  gkSwapSeriesAndPoints();
}

void pieDraw() {
  int s = 0, p = 0;
  pieSlices(&s, &p);
}

bool inTitle(int x, int y) {
  GraphRec* g = G();
  return g->titleBox.shown && g->titleBox.inside({x, y});
}

int pieHitParts(int x, int y, int* series, int* point) {
  if (inTitle(x, y)) return 4;
  return pieSlices(series, point) ? 40 : 6;
}

int titleNibs(POINT* p, int* count) {
  gkRectNibs(p, &G()->titleBox.rect);
  *count = 4;
  return 1;
}

// Nibs of a slice: its rim start and the centre, or six points round a slice that has an angle.
int sliceNibs(POINT* p, int* count, int point) {
  GraphRec* g = G();
  *count = 0;
  gkPrim().setText(&g->dataLabels.labelText);
  // The rectangle must be chosen as the drawing code chooses it, squared without depth and the
  // full plot frame with depth, or the nibs would not sit on the slice.
  RECT rect = g->typeFlag(4) ? g->plotFrame.rect : squareOnDevice(g->plotFrame.rect);
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  std::vector<PieSlice> t;
  double total;
  if (!sliceGeometry(t, &total, rect, 0)) return 0;
  if (point < 0 || point >= int(t.size())) return 0;
  const PieSlice& s = t[size_t(point)];
  POINT o = s.explodeOffset;
  POINT c = add({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, o);
  p[0] = add(s.rimStart, o);
  if (endsMeet(s)) {
    p[1] = c;
    *count = 2;
    return 1;
  }
  p[1] = add(s.rimEnd, o);
  p[2] = add(s.rimMid, o);
  // The last three nibs lie halfway between the rim points and the centre. On the ring this is the
  // inner edge, since its inner radius is half the outer one. The caller's array must hold six
  // points.
  for (int k = 0; k < 3; k++) p[3 + k] = {(c.x + p[k].x) / 2, (c.y + p[k].y) / 2};
  if (g->type != 59) p[5] = c;  // the pie's last nib is the centre itself
  *count = 6;
  return 1;
}

int pieNibs(POINT* p, int* count, int tag, int series, int point) {
  *count = 0;
  if (tag == 4) return titleNibs(p, count);
  if (tag == 40 || tag == 48) return sliceNibs(p, count, point);
  return 0;
}

// The single stacked column.

struct ColumnLabel {
  POINT edge, bend, label;
  double value;
  int counted;
};

// What columnSegments does with each segment's rectangle; a nonzero return marks a hit. It is
// shared state, so a function that installs another callback puts fillSegment back before it
// returns.
int (*segment)(int point, int last, const RECT& r) = nullptr;
int wantedPoint = -1;
RECT wantedRect{};
bool wantedFound = false;

int fillSegment(int, int, const RECT& r) { return gkPrim().box(&r); }
// Records the rectangle of wantedPoint for columnNibs. It returns 0 even on a match, so the walk
// runs on to the end.
int findSegment(int point, int, const RECT& r) {
  if (point == wantedPoint) {
    wantedRect = r;
    wantedFound = true;
  }
  return 0;
}

// Segments stack upwards, so label i normally lies above label i-1. Only bend and label move; edge
// stays on its segment and the leader slants. Here c is the highest position allowed, below the
// title if there is one, and e is the lowest.
void deOverlap(std::vector<ColumnLabel>& rec) {
  GraphRec* g = G();
  int t = int(dev()->qcGetTextMetrics()->tmHeight), gap = std::abs(t);
  int c = (g->titleBox.shown && (g->titleBox.flags & 1)) ? g->titleBox.rect.bottom : g->extentRect.top + t / 2;
  int e = g->extentRect.bottom - t / 2;
  int n = int(rec.size());
  auto set = [&](int i, int y) { rec[size_t(i)].bend.y = rec[size_t(i)].label.y = y; };
  auto y = [&](int i) { return rec[size_t(i)].label.y; };
  auto counted = [&](int i) { return i >= 0 && i < n && rec[size_t(i)].counted; };
  for (int i = 0; i < n; i++) {
    if (!rec[size_t(i)].counted) continue;
    // Too close to the label below, so this one moves up: with a gap of 12 and labels at 200 and
    // 195, it goes to 188.
    if (counted(i - 1) && y(i - 1) < y(i) + gap) {
      set(i, std::max(y(i - 1) - gap, c));
    } else if (e < y(i) + gap) {
      set(i, std::max(g->plotFrame.rect.bottom - gap, c));
    } else if (counted(i + 1) && std::abs(y(i + 1) - y(i)) < gap) {
      // The next label is too close. This one moves down if there is room for it above the
      // previous label and the bottom of the extent; otherwise the next one moves up.
      int f = y(i + 1) + gap;
      if (i == 0 || !counted(i - 1) || (y(i - 1) >= f + gap && g->extentRect.bottom >= f + gap))
        set(i, std::min(f, e));
      else
        set(i + 1, std::max(y(i) - gap, c));
    }
  }
}

// Works in two passes: the first stacks the segments and notes a label position for each, the
// second writes the labels. They cannot be merged, because deOverlap needs all the positions
// first.
bool columnSegments(int* outPoint) {
  GraphRec* g = G();
  OVDriverForQC* d = dev();
  gkPrim().setText(&g->dataLabels.labelText);
  int n = std::max(g->numData(), 0);
  std::vector<ColumnLabel> rec(size_t(n), ColumnLabel{});
  double sum = 0;
  int last = -1;
  for (int i = 0; i < n; i++) {
    double v;
    if (!g->getData(i, 0, &v)) continue;
    rec[size_t(i)].counted = 1;
    rec[size_t(i)].value = std::fabs(v);
    sum += rec[size_t(i)].value;
    checkFinite(sum, 0xFF0F);
    last = i;
  }
  if (sum == 0) setChartError(GKERR_PIETOTAL);
  const RECT& f = g->plotFrame.rect;
  // Two fifths are taken off each side, so the column fills the middle fifth of the frame: a width
  // of 500 leaves a column of 100.
  int dx = 2 * (f.right - f.left) / 5;
  int left = f.left + dx, right = f.right - dx;
  int H = f.bottom - f.top;
  RECT r{left, f.bottom, right, f.bottom};
  int labelX = left + (g->extentRect.left - left) / 6, middleX = (labelX + left) / 2;
  bool hit = false;
  for (int p = 0; p < n; p++) {
    if (!rec[size_t(p)].counted) continue;
    // Each height is rounded on its own, so the stack can miss the frame's top slightly: three
    // equal values in a height of 100 give 33 each, 99 in all.
    double h = H * rec[size_t(p)].value / sum + 0.5;
    checkFinite(h, 0xFF0F);
    // A zero sum makes the quotient not finite, and converting that to int would be undefined, so
    // the height is taken as 0.
    r.top = r.bottom - (std::isfinite(h) ? int(h) : 0);
    // A copy, so that giving every segment slot 0's border does not alter the chart's own areas.
    SD_ATTRAREA a = g->type == 41 ? *gkSliceAreaByValue(p) : g->seriesArea[p & 15];
    a.borderStyle = g->seriesArea[0].borderStyle;
    a.borderWidth = g->seriesArea[0].borderWidth;
    a.borderColor = g->seriesArea[0].borderColor;
    gkPrim().setArea(&a);
    if (segment && segment(p, last, r)) {
      hit = true;
      *outPoint = p;
    }
    int y = (r.bottom + r.top) / 2;
    rec[size_t(p)].edge = {left, y};
    rec[size_t(p)].bend = {middleX, y};
    rec[size_t(p)].label = {labelX, y};
    r.bottom = r.top;
  }
  deOverlap(rec);
  UINT align = d->qcSetTextAlign(TA_CENTER | TA_TOP);
  int mode = d->qcSetBkMode(TRANSPARENT);
  SD_ATTRLINE line{g->seriesArea[0].borderStyle, g->seriesArea[0].borderWidth, g->seriesArea[0].borderColor};
  gkPrim().setLine(&line);
  for (int p = 0; p < n; p++) {
    const ColumnLabel& c = rec[size_t(p)];
    if (!c.counted) continue;
    const char* text = labelText(p, 0, c.value, sum);
    if (!text[0]) continue;
    int w = int(gkPrim().textExtent(text).x), rr = int(d->qcGetTextMetrics()->tmAscent) / 2;
    // Centred text is shifted left so that its right edge ends half an ascent before the label
    // point, where the leader stops.
    if (gkPrim().text(c.label.x - rr - w / 2, c.label.y - rr, text, int(strlen(text)))) {
      hit = true;
      *outPoint = p;
    }
    if (g->pie.word128) {
      gkPrim().moveTo(c.edge.x, c.edge.y);
      gkPrim().lineTo(c.bend.x, c.bend.y);
      gkPrim().lineTo(c.label.x, c.label.y);
    }
  }
  d->qcSetBkMode(mode);
  d->qcSetTextAlign(align);
  return hit;
}

void drawColumn() {
  gkPrim().setText(&G()->dataLabels.labelText);
  segment = fillSegment;
  int p = 0;
  columnSegments(&p);
}

int hitColumn(int x, int y, int* series, int* point) {
  if (inTitle(x, y)) return 4;
  segment = fillSegment;
  gkInstallHitPrimitives();
  if (columnSegments(point)) {
    *series = 0;
    return 21;
  }
  return 6;
}

int columnNibs(POINT* p, int* count, int tag, int series, int point) {
  *count = 0;
  if (tag == 4) return titleNibs(p, count);
  if (tag != 21 && tag != 48) return 0;
  // With the hit primitives installed the walk paints nothing while findSegment looks for the
  // rectangle. The drawing primitives and the usual callback are put back before the first return
  // that follows.
  gkInstallHitPrimitives();
  segment = findSegment;
  wantedPoint = point;
  wantedFound = false;
  int ignored = 0;
  columnSegments(&ignored);
  segment = fillSegment;
  gkInstallDrawPrimitives();
  if (!wantedFound) return 0;
  gkRectNibs(p, &wantedRect);
  *count = 4;
  return 1;
}

// Pies and columns with depth, drawn by shifting their outlines down in device units.

// The area with its colour shaded, solid and without fill effect.
SD_ATTRAREA shadedArea(const SD_ATTRAREA& a, int k) {
  SD_ATTRAREA s = a;
  s.color = gkShadeArea(&a, k);
  s.pattern = 1;
  s.hsfx = 0;
  return s;
}
// Scratch area shared by the slice and segment functions with depth; each refills it before
// passing it to setArea.
SD_ATTRAREA edgeArea;

void depthCompute() {
  GraphRec* g = G();
  g->computeFrame(100, 100);
  g->zeroAxisExtents();
  g->titleBox.compute();
}

// Three tenths of half the width, rounded: a width of 200 gives a depth of 30.
int depthOf(const RECT& r) { return (3 * ((r.right - r.left) / 2) + 5) / 10; }
RECT shifted(const RECT& r, POINT o) { return {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}; }

// A polygon of an outline and the same outline moved down by d, closed.
int wall(const std::vector<POINT>& upper, int d) {
  std::vector<POINT> q = upper;
  for (auto it = upper.rbegin(); it != upper.rend(); ++it) q.push_back({it->x, it->y + d});
  if (!upper.empty()) q.push_back(upper.front());
  return q.size() >= 3 ? gkPrim().polygon(q.data(), int(q.size())) : 0;
}

// Paints from back to front: cut faces, then the rim wall, then the top. Each step returns at the
// first hit, so a drawing pass reaches the top only if the primitives return 0 while drawing.
int pieSlice3d(int p, const PieSlice& s, const RECT& rect, int d) {
  GraphRec* g = G();
  int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  SD_ATTRAREA& area = g->seriesArea[p & 15];
  edgeArea = shadedArea(area, 128);
  gkPrim().setArea(&edgeArea);
  slotZeroPen();
  POINT o = s.explodeOffset;
  bool meet = endsMeet(s), whole = meet && isWhole(s, rect);
  auto quad = [&](POINT edge) {
    POINT q[4] = {add({cx, cy}, o), add({cx, cy + d}, o), add({edge.x, edge.y + d}, o), add(edge, o)};
    return gkPrim().polygon(q, 4);
  };
  auto exploded = [&](int k) { return k >= 0 && get_explode_distance(&g->pie, k) != 0; };
  if (!meet) {
    // A cut face shows only where this slice or its neighbour is pulled out, and only if it faces
    // the viewer. Going clockwise, that is the start edge left of the centre and the end edge
    // right of it.
    if ((exploded(p) || exploded(p - 1)) && s.rimStart.x < cx && quad(s.rimStart)) return 1;
    if ((exploded(p) || exploded(p + 1)) && cx < s.rimEnd.x && quad(s.rimEnd)) return 1;
  }
  // A slice that ends in the upper right, or starts in the upper left, lies wholly on the far half
  // because slices begin at 12 o'clock. Its rim wall is hidden.
  bool back = (cx < s.rimEnd.x && cy >= s.rimEnd.y) || (s.rimStart.x < cx && cy >= s.rimStart.y);
  RECT r = shifted(rect, o);
  if (!back && (!meet || whole)) {
    int my = (r.top + r.bottom) / 2;
    POINT p1 = whole ? POINT{r.left, my} : add(s.rimEnd, o), p2 = whole ? POINT{r.right, my} : add(s.rimStart, o);
    if (wall(gkArcPoints(r, p1, p2, false, 3, true), d)) return 1;
  }
  gkPrim().setArea(&area);
  slotZeroPen();
  if (meet && !whole) {
    // A slice of no size: its radius.
    gkPrim().moveTo(cx + o.x, cy + o.y);
    return gkPrim().lineTo(s.rimEnd.x + o.x, s.rimEnd.y + o.y);
  }
  // For a whole pie both points are the same, which gkArcPoints takes as a full turn.
  POINT p1 = add(s.rimEnd, o), p2 = whole ? p1 : add(s.rimStart, o);
  std::vector<POINT> top = gkArcPoints(r, p1, p2, true, 3, false);
  return gkPrim().polygon(top.data(), int(top.size()));
}

// An arc of a closed outline without its centre and closing point (a whole ellipse has none).
std::vector<POINT> openedArc(const RECT& r, POINT p1, POINT p2, bool whole) {
  std::vector<POINT> a = gkArcPoints(r, p1, p2, true, 3);
  if (!whole && !(p1.x == p2.x && p1.y == p2.y) && a.size() >= 2) a.resize(a.size() - 2);
  return a;
}

int ringSlice3d(int p, const PieSlice& s0, const RECT& rect, int d) {
  GraphRec* g = G();
  PieSlice s = s0;
  int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  int qw = (rect.right - rect.left) / 4, qh = (rect.bottom - rect.top) / 4;
  SD_ATTRAREA& area = g->seriesArea[p & 15];
  edgeArea = shadedArea(area, 128);
  gkPrim().setArea(&edgeArea);
  slotZeroPen();
  POINT o = s.explodeOffset;
  RECT r = shifted(rect, o), in = shifted({cx - qw, cy - qh, cx + qw, cy + qh}, o);
  bool meet = endsMeet(s), whole = meet && isWhole(s, rect);
  if (meet && !whole) {
    // A slice of no size: its radius between the rings.
    gkPrim().setArea(&area);
    gkPrim().moveTo(s.innerEnd.x + o.x, s.innerEnd.y + o.y);
    return gkPrim().lineTo(s.rimEnd.x + o.x, s.rimEnd.y + o.y);
  }
  // endsMeet compares pixels, so the logical points may still differ slightly. Making them equal
  // ensures that the arcs are built as full turns.
  if (whole) s.rimEnd = s.rimStart, s.innerEnd = s.innerStart;
  auto quad = [&](POINT inner, POINT rim) {
    POINT q[4] = {add(inner, o), add({inner.x, inner.y + d}, o), add({rim.x, rim.y + d}, o), add(rim, o)};
    return gkPrim().polygon(q, 4);
  };
  // Unlike the pie, the ring tries its facing cut faces whether or not a slice is pulled out.
  if (!meet) {
    if (s.rimStart.x < cx && quad(s.innerStart, s.rimStart)) return 1;
    if (cx < s.rimEnd.x && quad(s.innerEnd, s.rimEnd)) return 1;
  }
  // On a narrow slice the inner ends can coincide while the outer ones do not. Equal points would
  // give a full inner circle, so the single point is used instead.
  bool innerPoint = !whole && s.innerStart.x == s.innerEnd.x && s.innerStart.y == s.innerEnd.y;
  std::vector<POINT> inner =
      innerPoint ? std::vector<POINT>{add(s.innerStart, o)} : openedArc(in, add(s.innerEnd, o), add(s.innerStart, o), whole);
  // The inner wall goes first, so that the rim wall and the top painted later cover the parts of
  // it that are hidden.
  if (wall(inner, d)) return 1;
  bool back = (cx < s.rimEnd.x && cy >= s.rimEnd.y) || (s.rimStart.x < cx && cy >= s.rimStart.y);
  if (!back) {
    int my = (r.top + r.bottom) / 2;
    POINT p1 = whole ? POINT{r.left, my} : add(s.rimEnd, o), p2 = whole ? POINT{r.right, my} : add(s.rimStart, o);
    if (wall(gkArcPoints(r, p1, p2, false, 3, true), d)) return 1;
  }
  gkPrim().setArea(&area);
  slotZeroPen();
  std::vector<POINT> outer = openedArc(r, add(s.rimEnd, o), add(s.rimStart, o), whole);
  std::vector<POINT> top = outer;
  top.insert(top.end(), inner.rbegin(), inner.rend());
  if (!top.empty()) top.push_back(top.front());
  // A whole ring's outline crosses from the outer circle to the inner one and back. It is
  // therefore only filled as a polygon, and its border is drawn as two separate polylines.
  if (!whole) return gkPrim().polygon(top.data(), int(top.size()));
  SD_ATTRAREA plain = area;
  plain.borderStyle = 5;
  plain.borderWidth = 0;
  gkPrim().setArea(&plain);
  int hit = gkPrim().polygon(top.data(), int(top.size()));
  SD_ATTRLINE border{g->seriesArea[0].borderStyle, g->seriesArea[0].borderWidth, g->seriesArea[0].borderColor};
  gkPrim().setLine(&border);
  int index = 0;
  gkPrim().polyline(outer.data(), int(outer.size()), &index);
  gkPrim().polyline(inner.data(), int(inner.size()), &index);
  return hit;
}

// Walks the slices in painting order and calls the given function for each, so pie and ring share
// geometry, labels and hit logic. A later hit replaces an earlier one, which favours the slice
// nearer the viewer.
int pieSlices3d(int* outPoint, int (*slice)(int, const PieSlice&, const RECT&, int)) {
  GraphRec* g = G();
  gkPrim().setText(&g->dataLabels.labelText);
  UINT align = dev()->qcSetTextAlign(TA_CENTER | TA_TOP);
  RECT rect = g->plotFrame.rect;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  int d = depthOf(rect), cx = (rect.left + rect.right) / 2;
  POINT centre{cx, (rect.top + rect.bottom) / 2};
  std::vector<PieSlice> t;
  double total;
  int result = 0;
  if (sliceGeometry(t, &total, rect, d)) {
    spreadLabels(t);
    int n = int(t.size()), i = 0;
    auto one = [&](int k) {
      const PieSlice& s = t[size_t(k)];
      int hit = slice(k, s, rect, d);
      hit |= sliceLabel(k, 0, s.value, total, centre, s);
      if (hit) {
        result = 1;
        *outPoint = k;
      }
    };
    // Goes clockwise down the right side and stops at the first slice that ends left of the
    // centre. Slices of 30, 40 and 30 percent are painted in the order 0, 2, 1, so the one across
    // the front comes last.
    for (; i < n; i++) {
      if (!t[size_t(i)].valid) continue;
      if (t[size_t(i)].rimEnd.x < cx) break;
      one(i);
    }
    // Comes down the left side from the last slice back to the one where the first loop stopped.
    // If that loop ran to the end, i equals n and nothing is left.
    for (int k = n - 1; k >= i; k--)
      if (t[size_t(k)].valid) one(k);
  }
  dev()->qcSetTextAlign(align);
  return result;
}

void drawPie3d() {
  int p = 0;
  pieSlices3d(&p, pieSlice3d);
}

int hitPie3d(int x, int y, int* series, int* point) {
  if (inTitle(x, y)) return 4;
  *series = 0;
  return pieSlices3d(point, pieSlice3d) ? 40 : 6;
}

void drawRing3d() {
  int p = 0;
  pieSlices3d(&p, ringSlice3d);
}

int hitRing3d(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  if (inTitle(x, y)) return 4;
  if (g->valueTitle.shown && g->valueTitle.inside({x, y})) return 26;
  if (g->value2Title.shown && g->value2Title.inside({x, y})) return 27;
  *series = 0;
  return pieSlices3d(point, ringSlice3d) ? 40 : 6;
}

// The front face uses the area columnSegments has just set, so it must come before the shaded area
// is installed.
int columnSegment3d(int p, int last, const RECT& r) {
  GraphRec* g = G();
  if (gkPrim().box(&r)) return 1;
  SD_ATTRAREA& area = g->seriesArea[p & 15];
  edgeArea = shadedArea(area, 192);
  edgeArea.borderStyle = g->seriesArea[0].borderStyle;
  edgeArea.borderWidth = g->seriesArea[0].borderWidth;
  edgeArea.borderColor = g->seriesArea[0].borderColor;
  gkPrim().setArea(&edgeArea);
  // The faces recede by about 0.866 and 0.5 of the half width, a slant of 30 degrees: a half width
  // of 100 gives dx 86 and dy 50.
  int a = (r.right - r.left) / 2, dx = ((6 * a + 6 * a / 10) / 10 + 8 * a) / 10, dy = (a + 1) / 2;
  int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
  // Only the topmost segment shows its top face; on the others the segment above covers it.
  if (p == last) {
    POINT q[4] = {{r.left, top}, {r.right, top}, {r.right + dx, top - dy}, {r.left + dx, top - dy}};
    if (gkPrim().polygon(q, 4)) return 1;
  }
  // The side is darker than the top. Only the brush colour changes, so the border set with
  // edgeArea remains, and a hit test has no need of it.
  if (!G()->hitTesting) dev()->qcSetBrushColor(gkShadeArea(&area, 128));
  POINT q[4] = {{r.right, top}, {r.right, bottom}, {r.right + dx, bottom - dy}, {r.right + dx, top - dy}};
  return gkPrim().polygon(q, 4);
}

void drawColumn3d() {
  gkPrim().setText(&G()->dataLabels.labelText);
  segment = columnSegment3d;
  int p = 0;
  columnSegments(&p);
  segment = fillSegment;
}

int hitColumn3d(int x, int y, int* series, int* point) {
  if (inTitle(x, y)) return 4;
  gkPrim().setText(&G()->dataLabels.labelText);
  segment = columnSegment3d;
  bool hit = columnSegments(point);
  segment = fillSegment;
  if (hit) {
    *series = 0;
    return 20;
  }
  return 6;
}

// The ring.

int ringSlices(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  gkPrim().setText(&g->dataLabels.labelText);
  *outSeries = 0;
  RECT S = squareOnDevice(g->plotFrame.rect);
  POINT centre{(S.left + S.right) / 2, (S.top + S.bottom) / 2};
  int qw = (S.right - S.left) / 4, qh = (S.bottom - S.top) / 4;
  RECT inner{centre.x - qw, centre.y - qh, centre.x + qw, centre.y + qh};
  std::vector<PieSlice> t;
  double total;
  if (!sliceGeometry(t, &total, S, 0)) return 0;
  spreadLabels(t);
  UINT align = dev()->qcSetTextAlign(TA_CENTER | TA_TOP);
  int result = 0;
  for (int i = 0; i < int(t.size()); i++) {
    // A copy, because the end point of a whole ring is changed below.
    PieSlice s = t[size_t(i)];
    if (!s.valid) continue;
    const SD_ATTRAREA& area = g->seriesArea[i & 15];
    gkPrim().setArea(&area);
    slotZeroPen();
    POINT o = s.explodeOffset;
    auto shift = [&](POINT q) { return add(q, o); };
    RECT So{S.left + o.x, S.top + o.y, S.right + o.x, S.bottom + o.y};
    RECT Io{inner.left + o.x, inner.top + o.y, inner.right + o.x, inner.bottom + o.y};
    bool full = false, hit = false;
    bool drawShape = true;
    if (endsMeet(s)) {
      if (isWhole(s, S)) {
        full = true;
        s.rimEnd = s.rimStart;
      } else {
        drawShape = false;
        // A slice too thin for a band is drawn as a line between the rings, and not at all if its
        // ends coincide exactly in logical units.
        if (s.rimStart.x != s.rimEnd.x || s.rimStart.y != s.rimEnd.y) {
          gkPrim().moveTo(s.innerEnd.x + o.x, s.innerEnd.y + o.y);
          hit = gkPrim().lineTo(s.rimEnd.x + o.x, s.rimEnd.y + o.y) != 0;
        }
      }
    }
    if (drawShape) {
      std::vector<POINT> outer = gkArcPoints(So, shift(s.rimEnd), shift(s.rimStart), false, 3);
      std::vector<POINT> in;
      // Equal inner points would be read as a full turn by gkArcPoints, so a narrow slice gets one
      // inner point.
      if (!full && s.innerStart.x == s.innerEnd.x && s.innerStart.y == s.innerEnd.y)
        in = {shift(s.innerStart)};
      else
        in = gkArcPoints(Io, full ? shift(s.innerStart) : shift(s.innerEnd), shift(s.innerStart), false, 3);
      std::vector<POINT> poly = outer;
      poly.insert(poly.end(), in.rbegin(), in.rend());
      if (full) {
        SD_ATTRAREA plain = area;
        plain.borderStyle = 5;
        plain.borderWidth = 0;
        gkPrim().setArea(&plain);
        hit = gkPrim().polygon(poly.data(), int(poly.size())) != 0;
        SD_ATTRLINE border{g->seriesArea[0].borderStyle, g->seriesArea[0].borderWidth, g->seriesArea[0].borderColor};
        gkPrim().setLine(&border);
        int index = 0;
        gkPrim().polyline(outer.data(), int(outer.size()), &index);
        gkPrim().polyline(in.data(), int(in.size()), &index);
      } else {
        hit = gkPrim().polygon(poly.data(), int(poly.size())) != 0;
      }
    }
    // The label is skipped once the band is hit, so drawing relies on the polygon returning 0. The
    // centre moves with the slice, so that the label's side is judged from the slice's own middle.
    if (!hit) hit = sliceLabel(i, 0, s.value, total, add(centre, o), s) != 0;
    if (hit) {
      *outPoint = i;
      result = 1;
    }
  }
  dev()->qcSetTextAlign(align);
  return result;
}

void drawRing() {
  int s = 0, p = 0;
  ringSlices(&s, &p);
}

int hitRing(int x, int y, int* series, int* point) {
  if (inTitle(x, y)) return 4;
  return ringSlices(series, point) ? 40 : 6;
}

int ringNibs(POINT* p, int* count, int tag, int series, int point) {
  *count = 0;
  if (tag == 4) return titleNibs(p, count);
  if (tag == 40 || tag == 48) return sliceNibs(p, count, point);
  return 0;
}

int neverHit(int, int, int*, int*) { return 11; }

}  // namespace gkpie

// The whole-degree angle of a point on an ellipse about its centre, searched in the sine table
// in steps of m degrees.
namespace {
// Expects dy to point upwards and returns an angle counter-clockwise from 3 o'clock. Angles
// between steps round up in every quadrant, so the table points in gkArcPoints neither fall behind
// the start nor pass the end.
int arcAngle(int dx, int dy, int rx, int ry, int m) {
  auto T = [](int deg) { return isin(deg * 10); };
  int a;
  // Below 30 degrees the sine is searched, above it the cosine, since each changes fast enough
  // there to tell the steps apart. The offsets are scaled by 32768 to match the table.
  if (2 * std::abs(dy) < ry) {
    int E = ry ? int(int64_t(std::abs(dy)) * 32768 / ry) : 0;
    a = 0;
    while (a < 91 && T(a) < E) a += m;
    // The search finds an angle within one quadrant, which is mirrored afterwards. Mirroring turns
    // rounding up into rounding down in two quadrants, so one step is taken back there: 29.3
    // degrees below the right axis becomes 29, then 331.
    if (E < T(a) && ((dx >= 0 && dy < 0) || (dx <= 0 && dy > 0))) a -= m;
  } else if (std::abs(dx) >= rx) {
    a = dx <= 0 ? 180 : 0;
  } else {
    int E = rx ? int(int64_t(std::abs(dx)) * 32768 / rx) : 0;
    a = 90;
    while (a >= 0 && T(90 - a) < E) a -= m;
    if (E < T(90 - a) && ((dx < 0 && dy < 0) || (dx > 0 && dy > 0))) a += m;
  }
  if (dx < 0) a = 180 - a;
  if (dy < 0) a = 360 - a;
  return a;
}
// The product is formed in 64 bits, so a large radius cannot overflow before the shift.
int fixMul15(int a, int b) { return int((int64_t(a) * b) >> 15); }
}  // namespace

// Runs counter-clockwise from p1 to p2, keeping both points exactly as given and filling in table
// points every m degrees. Equal points mean a full turn. A closed arc that is not a full turn also
// gets the centre and p1 again, ready for a polygon.
std::vector<POINT> gkArcPoints(const RECT& r, POINT p1, POINT p2, bool closed, int m, bool frontHalf) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, rx = (r.right - r.left) / 2, ry = (r.bottom - r.top) / 2;
  int dx1 = p1.x - cx, dy1 = cy - p1.y, dx2 = p2.x - cx, dy2 = cy - p2.y;
  int alpha = arcAngle(dx1, dy1, rx, ry, m), beta = arcAngle(dx2, dy2, rx, ry, m);
  bool same = p1.x == p2.x && p1.y == p2.y;
  // The sign of the cross product tells whether the sweep is at most half a turn, which the
  // rounded angles alone cannot show when they come out equal.
  int J = (same || int64_t(dx1) * dy2 - int64_t(dy1) * dx2 < 0) ? 0 : 1;
  // From 300 to 30 degrees the end becomes 390. If two close points both round to 45 and J is 1,
  // adding 360 would turn a sliver into a full circle, so the end stays and only p1 and p2 are
  // output.
  if (alpha >= beta && (J == 0 || beta + 360 - alpha <= 180)) beta += 360;
  // An open arc of a rim shows only its front half.
  bool first = true, last = true;
  if (frontHalf && !closed) {
    // An end cut off by this range lies on the far half, so its exact point is left out as well.
    if (alpha < 180) alpha = 180, first = false;
    if (beta > 360) beta = 360, last = false;
  }
  std::vector<POINT> out;
  if (first) out.push_back(p1);
  for (int th = 10 * alpha; th < 10 * beta; th += 10 * m)
    out.push_back({cx + fixMul15(rx, icos(th)), cy - fixMul15(ry, isin(th))});
  if (last) out.push_back(p2);
  if (closed && alpha + 360 != beta) {
    out.push_back({cx, cy});
    out.push_back(p1);
  }
  return out;
}

// Takes the slot from series 1, wrapped into 0 to 15 for negative values too: 17 gives slot 1 and
// -1 gives slot 15. A missing value, or one outside the int range, falls back to the point number.
const SD_ATTRAREA* gkSliceAreaByValue(int point) {
  GraphRec* g = gkChart();
  double v;
  int n = point;
  if (g->getData(point, 1, &v) && std::isfinite(v) && std::trunc(v) >= -2147483648.0 && std::trunc(v) <= 2147483647.0)
    n = int(std::trunc(v));
  return &g->seriesArea[((n % 16) + 16) % 16];
}

int get_explode_distance(PIEATTRIB* p, int slice) {
  if (!p) return 0;
  // The count is limited to the 20 entries used here before it serves as an index.
  int n = std::min(std::max(p->count, 0), 20);
  for (int i = 0; i < n; i++)
    if (p->list[i].key == slice) return p->list[i].distance;
  return 0;
}

// Returns 1 when the list now reflects the request, including removal of a slice that was not
// listed, and 0 for a null list, a slice number outside 0 to 255 or a full list. Changing an
// existing entry works even when the list is full.
int set_explode_distance(PIEATTRIB* p, int slice, int distance) {
  if (!p) return 0;
  // The entry keeps the slice number in 8 bits: a larger one cannot be stored.
  if (slice < 0 || slice > 255) return 0;
  int n = std::min(std::max(p->count, 0), 20);
  for (int i = 0; i < n; i++) {
    if (p->list[i].key != slice) continue;
    if (distance > 0) {
      p->list[i].distance = distance;
    } else {
      // Later entries move down so the list stays free of gaps, and the freed one is cleared.
      // Removing 5 from keys 3, 5, 8 leaves 3, 8 and a count of 2.
      for (int k = i; k + 1 < n; k++) p->list[k] = p->list[k + 1];
      p->list[n - 1] = ExplodeInfo{};
      p->count = n - 1;
    }
    return 1;
  }
  if (distance <= 0) return 1;
  if (n >= 20) return 0;
  p->list[n] = ExplodeInfo{uint8_t(slice), 0, distance};
  p->count = n + 1;
  return 1;
}

// The entries common to the family are set first and the switch then overrides them, so that order
// matters. Types not named in a case are bound as flat pies.
void gkBindPie(int type, ChartDescriptor& d, bool pieLegend) {
  using namespace gkpie;
  // The parameter hides the function of the same name, hence the qualified name. When it is false,
  // the descriptor keeps the legend drawer it came with.
  if (pieLegend) d.drawLegend = gkpie::pieLegend;
  d.draw1 = nothing;
  d.draw2 = nothing;
  d.begin = pieBegin;
  d.end = pieEnd;
  d.hit2 = neverHit;
  d.compute = pieCompute;  // the column lays out in the pie's frame
  switch (type) {
    case 7:
    case 41:
      d.draw3 = drawColumn;
      d.nibs = type == 7 ? columnNibs : gkCategoryNibs;
      d.hit1 = hitColumn;
      break;
    case 15:
    case 42:
      d.compute = depthCompute;
      d.draw3 = drawPie3d;
      d.nibs = type == 15 ? pieNibs : gkCategoryNibs;
      d.hit1 = hitPie3d;
      break;
    case 60:
      d.compute = depthCompute;
      d.draw3 = drawRing3d;
      d.nibs = ringNibs;
      d.hit1 = hitRing3d;
      break;
    case 16:
    case 43:
      d.draw3 = drawColumn3d;
      d.nibs = type == 16 ? columnNibs : gkCategoryNibs;
      d.hit1 = hitColumn3d;
      break;
    case 59:
      d.draw3 = drawRing;
      d.nibs = ringNibs;
      d.hit1 = hitRing;
      break;
    default:
      d.draw3 = pieDraw;
      d.nibs = type == 2 ? pieNibs : gkCategoryNibs;
      d.hit1 = pieHitParts;
      break;
  }
}

RECT gkSquareOnDevice(const RECT& r) { return gkpie::squareOnDevice(r); }
