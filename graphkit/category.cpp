// The category chart family: begin and end, the layout of frame, titles, legend and axes, the
// plot frame and axes drawing, the series as bars, lines, markers and areas, the stacked area
// chart, the part hit-test and the selection nibs. Drawing and hit-testing share one path
// through the primitive table.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "chartctx.h"
#include "engine.h"

// Each series is turned into pixels through one shared scale record: setSeriesScale fills it from
// a value axis, and valueToPixel, scaleData, clamp and stateOf read it, so it has to be set for
// the current series before they run. Layout fixes the plot frame and the axis scales first, since
// the drawing and hit code reads both. Rotated charts reuse the same upright arithmetic: the frame
// is transposed for the duration of a call, and rotated primitives exchange x and y at the last
// step. The primitives' return values tell drawing from hit-testing, with nonzero meaning that the
// tested position was met. Begin and End, and the marker pen pair, keep borrowed settings on a
// save stack that must be popped in reverse order.
GKTESTAPI GKSeriesScale gkSeriesScale;

namespace {

GKSeriesScale& ss = gkSeriesScale;

// Loads the shared scale from one axis. On a logarithmic axis the offset and both clip limits are
// in log10 units, so values have to go through prepared() before they are compared or scaled. On a
// linear axis the clip range is the overlap of the axis range and the clip settings: an axis of 0
// to 100 with clips 20 and 500 gives 20 to 100.
void setSeriesScale(int series, const VALUEAXIS& a) {
  ss.series = series;
  ss.baseline = a.originPixel;
  ss.origin = a.originValue;
  // This is the pixel where the offset value lands, so a reversed axis starts counting from its
  // high end.
  ss.pixelOrigin = a.reversed() ? a.pixelHigh : a.pixelLow;
  ss.logarithmic = a.logScale;
  ss.offset = a.logScale ? a.logLow : a.minValue;
  ss.offsetUsed = ss.offset != 0;
  ss.scale = a.scale;
  if (a.logScale) {
    ss.upperClip = a.logHigh;
    ss.lowerClip = a.logLow;
  } else {
    ss.upperClip = std::min(a.maxValue, a.clipHigh);
    ss.lowerClip = std::max(a.minValue, a.clipLow);
  }
}

// Per-series tables have 16 slots, so the index is masked: series 16 shares the settings of series
// 0.
const VALUEAXIS& axisOf(int series) {
  GraphRec* g = G();
  return g->seriesInfo[series & 15].axis ? g->value2Axis : g->valueAxis;
}

void setSeriesScaleFor(int series) { setSeriesScale(series, axisOf(series)); }

// Expects a value already in axis units, that is, log10 on a logarithmic axis. With offset 100,
// scale -2 and pixelOrigin 400, the value 150 gives 50 * -2 + 400 = 300. There is no clipping
// here; callers clamp or test the range first.
int scaleData(double v) {
  if (ss.offsetUsed) v -= ss.offset;
  return roundHalfAway(v * ss.scale) + ss.pixelOrigin;
}

double prepared(double v) {
  if (ss.logarithmic) v = log10OfValue(v);
  return v;
}

double clamp(double v) { return v > ss.upperClip ? ss.upperClip : v < ss.lowerClip ? ss.lowerClip : v; }

// Reads the series named in the shared scale, not one passed in. A point without a value returns
// false and leaves *y untouched; a value beyond the axis is clamped to its end.
bool valueToPixel(int point, int* y) {
  double v;
  if (!G()->getData(point, ss.series, &v)) return false;
  *y = scaleData(clamp(prepared(v)));
  return true;
}

// Successive next() calls give the slot boundaries, starting with the left edge of the first
// category. The same expression serves the transposed frame: there left is greater than right, and
// the negated margin still moves both ends inwards.
EvenSpaces categorySlots() {
  GraphRec* g = G();
  const RECT& f = g->plotFrame.rect;
  return EvenSpaces(f.left + g->categoryMargin, f.right - g->categoryMargin, g->numData());
}

// Answers 1 for bars, 2 for a line or markers, 3 for an area. An explicit kind of 1 to 3 on the
// series wins; otherwise types 30 and 31 make slot 0 a line or an area, and what remains takes the
// chart's default.
int seriesStyle(int i) {
  GraphRec* g = G();
  int o = g->seriesInfo[i & 15].kind;
  if (o >= 1 && o <= 3) return o;
  int slot = i & 15;
  if (slot == 0 && g->type == 30) return 2;
  if (slot == 0 && g->type == 31) return 3;
  return g->defaultSeriesStyle();
}

// Turns the frame for rotated charts and, applied a second time, turns it back, so calls must come
// in pairs. A frame with left 10, top 20, right 200, bottom 120 becomes left 120, top 200, right
// 20, bottom 10. While it is transposed, left and right hold device y, top and bottom hold device
// x, and left is normally the larger of its pair.
void transposeFrame() {
  GraphRec* g = G();
  g->categoryMargin = -g->categoryMargin;
  RECT& r = g->plotFrame.rect;
  r = {r.bottom, r.right, r.top, r.left};
}

// The rotated primitive set: x and y exchanged on the way to the device.
int rotBox(const RECT* r) {
  RECT t{r->top, r->left, r->bottom, r->right};
  OVDriverForQC* d = dev();
  // After the exchange the corners may be in either order, as a bar runs from its value to the
  // baseline in both directions, so they are sorted. The sorting also ensures that the extra pixel
  // below is added on the far sides.
  int l = std::min(t.left, t.right), rr = std::max(t.left, t.right);
  int tp = std::min(t.top, t.bottom), b = std::max(t.top, t.bottom);
  int mode = d->qcSetBkMode(OPAQUE);
  d->qcRectangle(l, tp, rr + 1, b + 1);
  d->qcSetBkMode(mode);
  // Zero means no hit. The series code treats nonzero as a hit, so the drawing primitives here
  // return zero throughout.
  return 0;
}
int rotMove(int x, int y) {
  // The recorded pen position is in device coordinates, after the exchange.
  gkEngine().penPos = {y, x};
  dev()->qcMoveTo(y, x);
  return 0;
}
int rotLine(int x, int y) {
  dev()->qcLineTo(y, x);
  gkEngine().penPos = {y, x};
  return 0;
}
int rotText(int x, int y, const char* s, int n) {
  OVDriverForQC* d = dev();
  int mode = d->qcSetBkMode(TRANSPARENT);
  d->qcSetBkColor(0xFFFFFF);
  d->qcTextOut(y, x, s, n);
  d->qcSetBkMode(mode);
  return 0;
}
POINT (*plainExtent)(const char*) = nullptr;
// Layout code asks for extents in chart coordinates, so width and height are exchanged as well.
// Needs plainExtent, which installRotated sets.
POINT rotExtent(const char* s) {
  POINT p = plainExtent(s);
  return {p.y, p.x};
}
int rotMarker(int shape, int x, int y, int size) {
  gkDrawMarker(shape, y, x, size);
  return 0;
}
int rotPolygon(const POINT* p, int n) {
  // The caller's points are const and may be used again, for instance as the lower edge of the
  // next band, so the exchange is made on a copy.
  std::vector<POINT> q(p, p + n);
  for (auto& pt : q) std::swap(pt.x, pt.y);
  OVDriverForQC* d = dev();
  int mode = d->qcSetBkMode(OPAQUE);
  d->qcPolygon(q.data(), n);
  d->qcSetBkMode(mode);
  return 0;
}
// Hit tests with x and y exchanged first.
int (*plainHitBox)(const RECT*) = nullptr;
int (*plainHitMove)(int, int) = nullptr;
int (*plainHitLine)(int, int) = nullptr;
int (*plainHitMarker)(int, int, int, int) = nullptr;
int rotHitBox(const RECT* r) {
  RECT t{r->top, r->left, r->bottom, r->right};
  return plainHitBox(&t);
}
int rotHitMove(int x, int y) { return plainHitMove(y, x); }
int rotHitLine(int x, int y) { return plainHitLine(y, x); }
int rotHitMarker(int s, int x, int y, int size) { return plainHitMarker(s, y, x, size); }

bool rotated() { return G()->typeFlag(2) != 0; }

// The plain set has to be installed first. It makes p.textExtent the plain function at the moment
// it is captured; without it a second call would capture rotExtent itself, which would then call
// itself without end.
void installRotated() {
  gkInstallDrawPrimitives();
  GKPrimitives& p = gkPrim();
  plainExtent = p.textExtent;
  p.box = rotBox;
  p.moveTo = rotMove;
  p.lineTo = rotLine;
  p.text = rotText;
  p.textExtent = rotExtent;
  p.marker = rotMarker;
  p.polygon = rotPolygon;
}

// Wraps the hit primitives that are installed at this moment. The plain ones must be in the table
// beforehand: wrapping the wrappers would make them recurse. The text entry is left alone, which
// is why putLabel compares it with rotText instead of asking whether the chart is rotated.
void installRotatedHits() {
  GKPrimitives& p = gkPrim();
  plainHitBox = p.box;
  plainHitMove = p.moveTo;
  plainHitLine = p.lineTo;
  plainHitMarker = p.marker;
  p.box = rotHitBox;
  p.moveTo = rotHitMove;
  p.lineTo = rotHitLine;
  p.marker = rotHitMarker;
}

// Needs the axes' room sizes and the titles' measured sizes, so it runs at the end of a layout.
// For a rotated chart it runs while the frame is transposed: the branches for horizontal value
// axes therefore take x from f.top and f.bottom, and y from f.left or f.right. With those at 500
// and 100 and a title 60 wide, x is (500 + 100 - 60) / 2 = 270.
void placeAxisTitles() {
  GraphRec* g = G();
  const RECT& f = g->plotFrame.rect;
  // The category family gives the series axis and its title no place, so rectangles left from an
  // earlier layout are emptied.
  g->seriesAxis.rect = {};
  g->seriesTitle.rect = {};
  auto place = [&](TEXTOBJECT& t, auto where) {
    if (!t.shown) {
      t.rect = {};
      return;
    }
    // A shown title without flag bit 0 keeps the rectangle it already has.
    if (!(t.flags & 1)) return;
    where(t.width(), t.height());
  };
  const VALUEAXIS& va = g->valueAxis;
  place(g->valueTitle, [&](int w, int h) {
    int x, y;
    if (va.horizontal()) {
      x = (f.top + f.bottom - w) / 2;
      y = f.left + va.roomHeight;
    } else {
      x = f.left - va.roomWidth - w - va.tickGap;
      y = (f.top + f.bottom - h) / 2;
    }
    g->valueTitle.rect = {x, y, x + w, y + h};
  });
  const VALUEAXIS& v2 = g->value2Axis;
  place(g->value2Title, [&](int w, int h) {
    if (v2.horizontal()) {
      int x = (f.top + f.bottom - w) / 2, b = f.right - v2.roomHeight;
      g->value2Title.rect = {x, b - h, x + w, b};
    } else {
      int x = f.right + v2.roomWidth + v2.tickGap, y = (f.top + f.bottom - h) / 2;
      g->value2Title.rect = {x, y, x + w, y + h};
    }
  });
  const VALUEAXIS& ca = g->categoryAxis;
  place(g->categoryTitle, [&](int w, int h) {
    if (ca.horizontal()) {
      int x = (f.left + f.right - w) / 2, y = f.bottom + ca.roomHeight;
      g->categoryTitle.rect = {x, y, x + w, y + h};
    } else {
      int right = f.bottom - ca.roomWidth, y = (f.left + f.right - h) / 2;
      g->categoryTitle.rect = {right - w, y, right, y + h};
    }
  });
}

int countBarSeries() {
  GraphRec* g = G();
  int n = 0;
  for (int i = 0; i < g->numSeries(); i++)
    if (seriesStyle(i) == 1) n++;
  return n;
}

// The order matters. Room for the category labels comes off the bottom before the value axes get
// their pixel range, since calcValueAxisScale works from pixelHigh and pixelLow. The widths of the
// value axes are known after compute(), so left and right shrink later; that leaves the vertical
// scale valid. With extremes false the caller must already have set the axis limits.
void categoryLayout(bool extremes) {
  GraphRec* g = G();
  RECT& f = g->plotFrame.rect;
  // Flag bit 0 lets the layout shrink the frame to make room; without it the frame keeps its place
  // and labels and titles go around it.
  bool automatic = g->plotFrame.flags & 1;
  g->computeFrame(230, 220);
  g->titleBox.compute();
  g->legend.compute();
  g->categoryAxis.computeCategoryAxis();
  g->categoryTitle.setLine2String("");
  g->categoryTitle.compute();
  if (automatic) {
    f.bottom -= g->categoryTitle.height() + g->categoryAxis.roomHeight;
    // With very tall labels the frame collapses to zero height instead of turning upside down.
    if (f.bottom < f.top) f.bottom = f.top;
  }
  if (extremes) {
    g->valueAxis.computeMaxAndMin(0);
    g->value2Axis.computeMaxAndMin(0);
  }
  VALUEAXIS* axes[2] = {&g->valueAxis, &g->value2Axis};
  TEXTOBJECT* titles[2] = {&g->valueTitle, &g->value2Title};
  for (int k = 0; k < 2; k++) {
    axes[k]->pixelHigh = f.top;
    axes[k]->pixelLow = f.bottom;
    axes[k]->calcValueAxisScale(0);
    unitCaption(*axes[k], *titles[k]);
    axes[k]->compute();
    titles[k]->compute();
  }
  if (automatic) {
    f.left += g->valueAxis.roomWidth + g->valueTitle.width() + g->valueAxis.tickGap;
    f.right -= g->value2Title.width() + g->value2Axis.roomWidth + g->valueAxis.tickGap;
  }
  g->plotFrame.orderCorners();
  g->valueAxis.position(f.left, f.bottom, f.right, f.top);
  g->value2Axis.position(f.right, f.bottom, f.left, f.top);
  g->categoryAxis.position(f.bottom, f.left, f.top, f.right);
  g->legend.autoPlace();
  placeAxisTitles();
  // At least 1, because the count is used as a divisor for bar widths.
  g->barSeriesCount = std::max(countBarSeries(), 1);
}

// The counterpart of categoryLayout with the frame transposed between the two transposeFrame
// calls. Read the adjustments in device terms: adding to f.bottom moves the left edge right,
// subtracting from f.left moves the bottom edge up, adding to f.right moves the top edge down. The
// legend is placed after the frame is turned back.
void categoryLayoutRotated(bool extremes = true) {
  GraphRec* g = G();
  installRotated();
  g->computeFrame(230, 220);
  bool automatic = g->plotFrame.flags & 1;
  g->valueAxis.axisRole = 0;
  g->value2Axis.axisRole = 1;
  g->categoryAxis.axisRole = 2;
  // Bit 4 is set on both value axes and cleared on the category axis, the reverse of what
  // gkCategoryBegin does for an upright chart.
  g->valueAxis.axisFlags2 |= 4;
  g->value2Axis.axisFlags2 |= 4;
  g->categoryAxis.axisFlags2 &= ~4u;
  g->categoryAxis.axisFlags = (g->categoryAxis.axisFlags & ~16u) | (g->typeFlag(7) ? 16u : 0u);
  g->titleBox.compute();
  g->legend.compute();
  transposeFrame();
  RECT& f = g->plotFrame.rect;
  g->categoryAxis.computeCategoryAxis();
  g->categoryTitle.setLine2String("");
  g->categoryTitle.compute();
  if (automatic) f.bottom += g->categoryTitle.width() + g->categoryAxis.roomWidth;
  if (extremes) {
    g->valueAxis.computeMaxAndMin(0);
    g->value2Axis.computeMaxAndMin(0);
  }
  VALUEAXIS& va = g->valueAxis;
  va.pixelHigh = f.top;
  va.pixelLow = f.bottom;
  va.calcValueAxisScale(0);
  va.compute();
  if (automatic) {
    f.left -= va.roomHeight;
    // f.top is the right edge on the device, and the label at the end of the axis is centred
    // there, so half of it sticks out. With the extent ending at 600, labels 40 wide and f.top at
    // 590, the label would reach 610, so the edge moves to 580. The scale is then computed again
    // for the shorter axis, before the second axis takes over f.top.
    if (f.top + va.labelWidth / 2 > g->extentRect.right) {
      f.top = g->extentRect.right - va.labelWidth / 2;
      va.pixelHigh = f.top;
      va.calcValueAxisScale(0);
    }
  }
  unitCaption(va, g->valueTitle);
  g->valueTitle.compute();
  if (automatic) f.left -= g->valueTitle.height();
  VALUEAXIS& v2 = g->value2Axis;
  v2.pixelHigh = f.top;
  v2.pixelLow = f.bottom;
  v2.calcValueAxisScale(0);
  v2.compute();
  if (automatic) f.right += v2.roomHeight;
  unitCaption(v2, g->value2Title);
  g->value2Title.compute();
  if (automatic) f.right += g->value2Title.height();
  // This may be zero here, unlike in categoryLayout; users of the count replace it with 1 before
  // dividing.
  g->barSeriesCount = countBarSeries();
  va.position(f.left, f.bottom, f.right, f.top);
  v2.position(f.right, f.bottom, f.left, f.top);
  g->categoryAxis.position(f.bottom, f.left, f.top, f.right);
  placeAxisTitles();
  transposeFrame();
  g->legend.autoPlace();
}

// Bars.

struct BarSlot {
  EvenSpaces slots{0, 0, 1};
  int x = 0, next = 0, w = 0, r = 255;
  void start() {
    slots = categorySlots();
    x = slots.next();
    next = slots.next();
    w = next - x;
    r = G()->bar.b0 ? G()->bar.b0 : 1;
    if (r != 255) {
      // Half of the unused width goes before the bars, which centres them. A slot 60 wide with r =
      // 128 gives d = 60 * 128 / 512 = 15 and w = 30, so the bars fill 15 to 45. Both x and next
      // were read before the offset, so they are moved by hand.
      int d = w * (256 - r) / 512;
      slots.offset(d);
      x += d;
      next += d;
      w = w * r / 256;
    }
  }
  void advance() {
    x = next;
    next = slots.next();
    // Measured from the full distance between boundaries and then reduced again; scaling the
    // previous w would shrink the bars from category to category.
    w = next - x;
    if (r != 255) w = w * r / 256;
  }
};

// Splits the share of a slot among n bar series; k counts bar series, not series. For x = 100, w =
// 60 and n = 2, mode 1 puts the bars side by side at 100-130 and 130-160, mode 2 overlaps them at
// 100-140 and 120-160, and the default lays them on top of each other at 100-160. Multiplying
// before dividing makes the neighbours in mode 1 share an exact edge.
void barSpan(const BarSlot& b, int k, int* left, int* right) {
  int n = G()->barSeriesCount > 0 ? G()->barSeriesCount : 1;
  switch (G()->bar.w1) {
    case 1:
      *left = b.x + b.w * k / n;
      *right = b.x + b.w * (k + 1) / n;
      break;
    case 2:
      *left = b.x + b.w * k / (n + 1);
      *right = b.x + b.w * (k + 2) / (n + 1);
      break;
    default:
      *left = b.x;
      *right = b.x + b.w;
      break;
  }
}

// The shared scale must be set for this series. Of several bars hit, the last one is reported,
// being the one drawn on top.
bool drawBars(int series, int k, int* point) {
  GraphRec* g = G();
  gkPrim().setArea(&g->seriesArea[series & 15]);
  BarSlot b;
  b.start();
  bool hit = false;
  for (int i = 0; i < g->numData(); i++) {
    if (i) b.advance();
    int y;
    if (!valueToPixel(i, &y)) continue;
    int l, r;
    barSpan(b, k, &l, &r);
    // Runs from the value to the baseline, so top lies below bottom on the screen when the bar
    // points down; the box primitives receive it unsorted.
    RECT rc{l, y, r, ss.baseline};
    if (gkPrim().box(&rc)) {
      hit = true;
      *point = i;
    }
  }
  return hit;
}

// Data labels.

bool labelsShown() { return G()->dataLabels.showDataLabels != 0; }

// The label text of a point (at most 38 characters); false when the host gives none.
bool labelOf(int point, int series, char* buffer) {
  GraphRec* g = G();
  // Terminated first, so the buffer reads as an empty string if getLabel writes nothing. An empty
  // label counts as none.
  buffer[0] = 0;
  return g->getLabel(point, series, buffer, 39, g->dataLabels.labelFormat) && buffer[0];
}

int textHeight(const char* s) { return gkPrim().textExtent(s).y; }

// A label at device coordinates: the rotated primitive set exchanges x and y, so it gets them
// exchanged beforehand.
int putLabel(int x, int y, const char* s) {
  int n = int(strlen(s));
  auto text = gkPrim().text;
  return text == rotText ? text(y, x, s, n) : text(x, y, s, n);
}

// The top of a bar label for a bar from a (baseline) to b (value end), t the text height.
int barLabelY(int a, int b, int t, int position) {
  // For text 12 high, h = 6 is the gap. A bar from a = 300 up to b = 200 gives top 206 at position
  // 5 (inside the end), 244 at 6 (the middle), 282 at 7 (inside the baseline) and 182 otherwise
  // (beyond the end). When the bar is too short for the text, the label goes above the bar
  // instead.
  int h = t / 2;
  bool down = b >= a;
  int len = std::abs(a - b);
  int above = (down ? a : b) - t - h;
  switch (position) {
    case 5: return len < t + h ? std::min(a, b) - t - h : down ? b - t - h : b + h;
    case 6: return len >= t ? (a + b - t) / 2 : above;
    case 7: return len >= t + h ? (down ? a + h : a - t - h) : above;
    default: return len < t ? above : down ? b + h : b - t - h;
  }
}

// The label's centre along the value direction of a rotated chart.
int barLabelRotated(int a, int b, int position, const char* text) {
  POINT e = gkPrim().textExtent(text);
  // Half the width plus half the height: the text's own half plus a margin. For text 30 by 10, c =
  // 20, and a bar from 100 to 300 puts the centre at 280, 200, 120 or 320 for positions 5, 6, 7
  // and the rest. Using the sum gives the same answer whether or not the extent primitive
  // exchanges x and y.
  int c = (int(e.x) + int(e.y)) / 2;
  int len = std::abs(a - b);
  bool down = a >= b;
  // Too short a bar: the label goes to the right of its right-hand end, whichever way the bar
  // points.
  if (len < e.x + e.y) return c + (down ? a : b);
  switch (position) {
    case 5: return down ? b + c : b - c;
    case 6: return (a + b) / 2;
    case 7: return down ? a - c : a + c;
    default: return down ? b - c : b + c;
  }
}

using LinePlacement = GKLabelPlacement;

// Offsets are in device pixels from the point to the top of the text, clear of half a marker. The
// metrics come from the device's current font, so the label text has to be selected first. With
// height 16, average width 6 and marker size 8, position 1 gives dx = -7, dy = -8, and position 2
// gives dy = -20.
LinePlacement lineLabelPlacement(int series, int position) {
  GraphRec* g = G();
  const TEXTMETRICA* tm = dev()->qcGetTextMetrics();
  int t = tm->tmHeight, a = tm->tmAveCharWidth;
  int m = g->getMarkerSizeRelative(series & 15) / 2;
  switch (position) {
    case 0: return {TA_CENTER, 0, -t / 2};
    case 1: return {TA_RIGHT, -m - a / 2, -t / 2};
    case 2:
    case 5:
    case 6:
    case 7: return {TA_CENTER, 0, -m - t};
    case 3: return {TA_LEFT, m + a / 2, -t / 2};
    default: return {TA_CENTER, 0, m};
  }
}

// The point's pixel on the value axis, or the middle of the plot when it has no value.
int pixelOrMiddle(int point, bool* has = nullptr) {
  int y;
  bool ok = valueToPixel(point, &y);
  if (has) *has = ok;
  if (ok) return y;
  const RECT& f = G()->plotFrame.rect;
  return (f.top + f.bottom) / 2;
}

// Lines.

enum State { kInside, kHigh, kLow };

// Takes a value in axis units, after prepared(). A value exactly on a limit counts as inside.
State stateOf(double v) { return v > ss.upperClip ? kHigh : v < ss.lowerClip ? kLow : kInside; }

// The x at which the segment between two points meets a clip level: from 50 at x = 100 to 130 at x
// = 140, level 100 is met at 100 + 40 * 50 / 80 = 125. The interpolation uses axis units, so on a
// logarithmic axis it follows the straight line on the screen. A result that is not finite or
// would not fit an int reports an error and falls back to xb.
int crossing(int xa, double va, int xb, double vb, double level) {
  double x = xa + (xb - xa) * (level - va) / (vb - va);
  if (!std::isfinite(x) || std::fabs(x) > 2e9) {
    setChartError(GKERR_LIMIT);
    return xb;
  }
  return int(x);
}

bool lineTo(int (*line)(int, int), int x, int y) { return line(x, y) != 0; }

// Draws or hit-tests one series as segments between neighbouring points, cutting each at the clip
// limits. Points sit in the middle of their slots. Leading points without a value are skipped
// first; the same slot iterator then carries on, so next() must be called exactly once per point,
// gaps included. A series with no values returns false.
bool drawSeriesLine(int series, int* point, bool markers) {
  GraphRec* g = G();
  int slot = series & 15;
  EvenSpaces slots = categorySlots();
  slots.reset();
  int x0 = slots.next();
  int half = (slots.peek() - x0) / 2;
  slots.reset();
  int n = g->numData();
  int i = 0;
  double v = 0;
  int x = 0;
  for (; i < n; i++) {
    x = slots.next() + half;
    if (g->getData(i, series, &v)) break;
  }
  if (i >= n) return false;
  bool hit = false;
  v = prepared(v);
  State st = stateOf(v);
  int lastX = x, lastY = scaleData(clamp(v));
  gkPrim().moveTo(lastX, lastY);
  int shape = g->markers[slot].shape, size = g->getMarkerSizeRelative(slot), mh = size / 2;
  // Taken from the table once, so the same code draws or tests depending on what is installed.
  auto line = gkPrim().lineTo;
  auto marker = [&](int px, int py, int index) {
    if (!markers) return;
    gkPrim().setArea(&g->seriesArea[slot]);
    if (gkPrim().marker(shape, px - mh, py - mh, size)) {
      hit = true;
      *point = index;
    }
  };
  int prevIndex = i;
  bool gap = false;
  // Drawn without markers, a run of joined segments goes to the device as one polyline.
  std::vector<POINT> run;
  // Batching bypasses the primitive table and gives no hit result, so it is tried only when
  // gkPlainLines() agrees and there are no markers to draw between segments.
  bool batch = !markers && gkPlainLines();
  auto flush = [&] {
    if (run.size() >= 2) dev()->qcPolyline(run.data(), int(run.size()));
    run.clear();
  };
  if (batch) gkPrim().setLine(&g->seriesLine[slot]);
  for (i++; i < n; i++) {
    int xb = slots.next() + half;
    double vb;
    if (!g->getData(i, series, &vb)) {
      gap = true;
      continue;
    }
    vb = prepared(vb);
    State nbState = stateOf(vb);
    if (batch) {
      // A gap or a point outside the limits ends the run, and that segment takes the general path
      // below. A later run starts again from lastX, lastY.
      if (gap || st != kInside || nbState != kInside) {
        flush();
      } else {
        if (run.empty()) run.push_back({lastX, lastY});
        int yb = scaleData(vb);
        run.push_back({xb, yb});
        st = nbState;
        v = vb;
        lastX = xb;
        lastY = yb;
        prevIndex = i;
        continue;
      }
    }
    // After a gap the segment is a move, so nothing joins the points on either side while the
    // clipping code stays the same.
    auto segLine = gap ? gkPrim().moveTo : line;
    gap = false;
    // Set again for each segment, because drawing a marker selects the area attributes. The move
    // is needed too: a clipped segment ends at the plot's edge, not at the last point.
    gkPrim().setLine(&g->seriesLine[slot]);
    gkPrim().moveTo(lastX, lastY);
    State nb = stateOf(vb);
    int yb = scaleData(clamp(vb));
    bool segHit = false;
    if (st == kInside) {
      if (nb == kHigh)
        segHit = lineTo(segLine, crossing(lastX, v, xb, vb, ss.upperClip), scaleData(ss.upperClip));
      else if (nb == kLow)
        segHit = lineTo(segLine, crossing(lastX, v, xb, vb, ss.lowerClip), scaleData(ss.lowerClip));
      else
        segHit = lineTo(segLine, xb, yb);
      // The marker of the starting point comes after both segments that touch it, so it lies on
      // top of them. Points outside the limits get none.
      marker(lastX, lastY, prevIndex);
    } else if (st == kHigh && nb != kHigh) {
      gkPrim().moveTo(crossing(lastX, v, xb, vb, ss.upperClip), scaleData(ss.upperClip));
      if (nb == kLow)
        segHit = lineTo(segLine, crossing(lastX, v, xb, vb, ss.lowerClip), scaleData(ss.lowerClip));
      else
        segHit = lineTo(segLine, xb, yb);
    } else if (st == kLow && nb != kLow) {
      gkPrim().moveTo(crossing(lastX, v, xb, vb, ss.lowerClip), scaleData(ss.lowerClip));
      if (nb == kHigh)
        segHit = lineTo(segLine, crossing(lastX, v, xb, vb, ss.upperClip), scaleData(ss.upperClip));
      else
        segHit = lineTo(segLine, xb, yb);
    }
    if (segHit) {
      // A hit on a segment is credited to the point at its end.
      hit = true;
      *point = i;
    }
    st = nb;
    v = vb;
    lastX = xb;
    lastY = yb;
    prevIndex = i;
  }
  if (batch) flush();
  // The loop marks a point when it draws the segment leaving it, so the last point, or a single
  // one, is marked here.
  if (st == kInside) marker(lastX, lastY, prevIndex);
  return hit;
}

bool drawSeriesMarkers(int series, int* point) {
  GraphRec* g = G();
  int slot = series & 15;
  EvenSpaces slots = categorySlots();
  int x0 = slots.next();
  int firstW = slots.peek() - x0;
  slots.reset();
  // Skips the first boundary, so next() in the loop gives a slot's right edge. With slots 40 wide
  // from x = 100 and markers of size 8, the first marker starts at 140 - 20 - 4 = 116.
  slots.next();
  int shape = g->markers[slot].shape, size = g->getMarkerSizeRelative(slot), mh = size / 2;
  gkPrim().setArea(&g->seriesArea[slot]);
  const RECT& f = g->plotFrame.rect;
  bool hit = false;
  for (int i = 0; i < g->numData(); i++) {
    int x = slots.next() - firstW / 2 - mh;
    double v;
    if (!g->getData(i, series, &v)) continue;
    v = prepared(v);
    // Values out of range are left out, not clamped, so no marker sits on the edge for a value
    // that is not there.
    if (v < ss.lowerClip || v > ss.upperClip) continue;
    int y = scaleData(v);
    // Top and bottom are compared through min and max because they are in reverse order while the
    // frame is transposed.
    if (y < std::min(f.top, f.bottom) || y > std::max(f.top, f.bottom)) continue;
    if (gkPrim().marker(shape, x, y - mh, size)) {
      hit = true;
      *point = i;
    }
  }
  return hit;
}

// The labels of a bar series, at the bars' places (bar index k): answers whether one was hit.
bool drawBarLabels(int series, int k, int* point) {
  GraphRec* g = G();
  BarSlot b;
  b.start();
  int r = g->bar.b0 ? g->bar.b0 : 1;
  // Fresh slots are needed, as BarSlot has already narrowed its own. For a slot of 60, r = 128 and
  // two bar series, half is 60 * 128 / 256 / 2 / 2 = 7, the middle of a bar 15 wide in integer
  // arithmetic.
  EvenSpaces first = categorySlots();
  int x0 = first.next();
  int fullW = first.peek() - x0;  // the first slot before the bars' share of it
  int n = std::max(g->barSeriesCount, 1);
  int half = fullW * r / 256 / n / 2;
  gkPrim().setText(&g->dataLabels.labelText);
  const TEXTMETRICA* tm = dev()->qcGetTextMetrics();
  if (rotated()) half -= tm->tmHeight;
  // Centred alignment makes the x passed to putLabel the middle of the text. The old alignment is
  // put back at the end, as the device is shared.
  UINT oldAlign = dev()->qcSetTextAlign(TA_CENTER | TA_TOP);
  bool hit = false;
  char text[40];
  for (int i = 0; i < g->numData(); i++) {
    if (i) b.advance();
    int y;
    if (!valueToPixel(i, &y) || !labelOf(i, series, text)) continue;
    int l, rr;
    barSpan(b, k, &l, &rr);
    int t = textHeight(text);
    int got;
    if (rotated())
      got = putLabel(barLabelRotated(ss.baseline, y, g->dataLabels.labelPosition, text), (l + rr - t) / 2, text);
    else
      got = putLabel(l + half, barLabelY(ss.baseline, y, t, g->dataLabels.labelPosition), text);
    if (got) {
      hit = true;
      *point = i;
    }
  }
  dev()->qcSetTextAlign(oldAlign);
  return hit;
}

// The labels of a line or area series beside its points; the first hit ends the loop.
bool drawLineLabels(int series, int* point) {
  GraphRec* g = G();
  gkPrim().setText(&g->dataLabels.labelText);
  LinePlacement pl = lineLabelPlacement(series, g->dataLabels.labelPosition);
  UINT oldAlign = dev()->qcSetTextAlign(pl.align | TA_TOP);
  EvenSpaces slots = categorySlots();
  int x0 = slots.next();
  int half = (slots.peek() - x0) / 2;
  slots.reset();
  bool hit = false;
  char text[40];
  for (int i = 0; i < g->numData(); i++) {
    int x = slots.next() + half, y;
    if (!valueToPixel(i, &y) || !labelOf(i, series, text)) continue;
    // Exchanged before the offsets are added, since dx and dy are in device directions. Upright
    // text keeps its place beside the point in a rotated chart as well.
    if (rotated()) std::swap(x, y);
    if (putLabel(x + pl.dx, y + pl.dy, text)) {
      hit = true;
      *point = i;
      break;
    }
  }
  dev()->qcSetTextAlign(oldAlign);
  return hit;
}

// Areas: the band of one series (style 3) or the stacked bands of the area chart.

int areaBaseline(const VALUEAXIS& a) {
  GraphRec* g = G();
  if (a.logScale) return a.reversed() ? g->plotFrame.rect.top : g->plotFrame.rect.bottom;
  setSeriesScale(0, a);
  return scaleData(0 < ss.lowerClip ? ss.lowerClip : 0 > ss.upperClip ? ss.upperClip : 0);
}

// Sample positions shared by the edges of an area chart, plus the running total per sample. Totals
// are plain values, before any logarithm. The three vectors have c entries each.
struct AreaEdges {
  int c = 0;
  std::vector<int> sampleX;
  std::vector<int> samplePoint;
  std::vector<float> totals;
};

AreaEdges areaSamples() {
  GraphRec* g = G();
  AreaEdges e;
  int n = g->numData();
  // At most 500 samples: with more points the index is thinned, so 1000 points use every second
  // one. The x positions are spaced over the samples, not the points, and thus still fill the
  // plot.
  e.c = std::min(n, 500);
  if (e.c <= 0) return e;
  EvenSpaces index(0, n, e.c);
  const RECT& f = g->plotFrame.rect;
  EvenSpaces xs(f.left + g->categoryMargin, f.right - g->categoryMargin, e.c);
  int x0 = xs.next();
  int shift = (xs.peek() - x0) / 2;
  xs.reset();
  for (int j = 0; j < e.c; j++) {
    e.sampleX.push_back(xs.next() + shift);
    e.samplePoint.push_back(index.next());
  }
  e.totals.assign(e.c, 0.0f);
  return e;
}

// One edge: the running totals after adding `series`, clipped to the axis with crossings.
std::vector<POINT> buildAreaEdge(AreaEdges& e, int series, bool accumulate) {
  GraphRec* g = G();
  std::vector<POINT> out;
  State prev = kInside;
  bool start = true;
  double pv = 0;
  int px = 0;
  auto add = [&](int x, double v) {
    if (out.size() >= 525) {
      setChartError(GKERR_MEMORY);
      return;
    }
    out.push_back({x, scaleData(clamp(v))});
  };
  for (int j = 0; j < e.c; j++) {
    double v;
    if (g->getData(e.samplePoint[j], series, &v)) {
      // When stacking, a missing value keeps the total, giving the band no thickness there;
      // otherwise it counts as zero.
      float t = accumulate ? e.totals[j] + float(v) : float(v);
      if (!std::isfinite(t)) setChartError(0xFF0B);
      e.totals[j] = t;
    } else if (!accumulate) {
      e.totals[j] = 0;
    }
    // The logarithm is taken of the finished total, since adding logarithms would multiply the
    // values.
    double tv = prepared(e.totals[j]);
    State st = stateOf(tv);
    int x = e.sampleX[j];
    // Where the edge enters or leaves the range, the crossing is added as its own point, so the
    // outline bends at the limit and not at the next sample. Going straight from one side to the
    // other adds both crossings, in the order in which they are met.
    if (!start && st != prev) {
      if (prev == kInside || st == kInside) {
        double level = (st == kHigh || prev == kHigh) ? ss.upperClip : ss.lowerClip;
        add(crossing(px, pv, x, tv, level), level);
      } else {
        double first = prev == kHigh ? ss.upperClip : ss.lowerClip;
        double second = prev == kHigh ? ss.lowerClip : ss.upperClip;
        add(crossing(px, pv, x, tv, first), first);
        add(crossing(px, pv, x, tv, second), second);
      }
    }
    add(x, tv);
    start = false;
    prev = st;
    pv = tv;
    px = x;
  }
  return out;
}

// A negative last means up to the final series. Every band is scaled by the one axis passed in,
// and the shared scale is left on series 0. The last band hit is the one reported through
// outSeries, which may be null.
bool drawAreaBands(int* outSeries, const VALUEAXIS& axis, int baseline, int first, int last, bool stacked) {
  GraphRec* g = G();
  if (g->numData() < 1) setChartError(0xFF0C);
  if (g->numSeries() <= 0) return false;
  if (last < 0) last = g->numSeries() - 1;
  AreaEdges e = areaSamples();
  if (e.c <= 0) return false;
  setSeriesScale(0, axis);
  bool hit = false;
  std::vector<POINT> prevEdge;
  // Stacking starts at series 0 even if first is higher, because the lower series contribute to
  // the totals. Their edges are built but not drawn.
  for (int s = stacked ? 0 : first; s <= last; s++) {
    if (!stacked) std::fill(e.totals.begin(), e.totals.end(), 0.0f);
    std::vector<POINT> edge = buildAreaEdge(e, s, stacked);
    if (s < first) {
      prevEdge = edge;
      continue;
    }
    std::vector<POINT> poly;
    // The lowest band closes along the baseline. A higher one runs back along the previous edge
    // from right to left and then forward along its own, which makes a closed ring without
    // crossing itself at the ends.
    if (prevEdge.empty() || !stacked) {
      if (edge.empty()) continue;
      poly.push_back({edge.front().x, baseline});
      poly.insert(poly.end(), edge.begin(), edge.end());
      poly.push_back({edge.back().x, baseline});
    } else {
      poly.assign(prevEdge.rbegin(), prevEdge.rend());
      poly.insert(poly.end(), edge.begin(), edge.end());
    }
    gkPrim().setArea(&g->seriesArea[s & 15]);
    if (gkPrim().polygon(poly.data(), int(poly.size()))) {
      hit = true;
      if (outSeries) *outSeries = s;
    }
    prevEdge = edge;
  }
  return hit;
}

// The series loop of the category charts: answers the tag of the last hit, 11 for none.
int drawSeriesLoop(int* outSeries, int* outPoint, int first) {
  GraphRec* g = G();
  gkPrim().setText(&g->dataLabels.labelText);
  int k = 0;
  // Bar series before the first one drawn still take up their places in each slot, so k has to
  // count them.
  for (int i = 0; i < first; i++)
    if (seriesStyle(i) == 1) k++;
  // Each hit overwrites the earlier one, so the result is the item drawn last, and a label wins
  // over its own series. Codes are 7 for a bar, 8 a line, 9 a marker, 10 an area and 45 a label.
  // An area hit sets the series and leaves the point as it was.
  int code = 11;
  for (int i = first; i < g->numSeries(); i++) {
    int slot = i & 15;
    int style = seriesStyle(i);
    setSeriesScaleFor(i);
    int point = 0;
    if (style == 1) {
      if (drawBars(i, k, &point)) {
        code = 7;
        *outSeries = i;
        *outPoint = point;
      }
      if (labelsShown() && drawBarLabels(i, k, &point)) {
        code = 45;
        *outSeries = i;
        *outPoint = point;
      }
      k++;
    } else if (style == 2) {
      // Push and pop enclose the drawing. The labels come after the pop, when the area's own
      // border is back.
      gkPushMarkerPen(slot);
      int kind = g->legendSymbol[slot];
      bool hitHere = false;
      // Kind 2 draws markers alone, 3 a line with markers, anything else a plain line.
      if (kind == 2) {
        hitHere = drawSeriesMarkers(i, &point);
        if (hitHere) code = 9;
      } else {
        hitHere = drawSeriesLine(i, &point, kind == 3);
        if (hitHere) code = 8;
      }
      if (hitHere) {
        *outSeries = i;
        *outPoint = point;
      }
      gkPopMarkerPen(slot);
      if (labelsShown() && drawLineLabels(i, &point)) {
        code = 45;
        *outSeries = i;
        *outPoint = point;
      }
    } else if (style == 3) {
      if (g->numData() < 2) setChartError(0xFF0C);
      const VALUEAXIS& axis = axisOf(i);
      int base = areaBaseline(axis);
      gkClipToPlotFrame(nullptr);
      int s = i;
      if (drawAreaBands(&s, axis, base, i, i, false)) {
        code = 10;
        *outSeries = i;
      }
      gkUnclip();
      // areaBaseline and drawAreaBands leave the shared scale on series 0, so without this the
      // labels would read the wrong values.
      setSeriesScaleFor(i);
      if (!rotated() && labelsShown() && drawLineLabels(i, &point)) {
        code = 45;
        *outSeries = i;
        *outPoint = point;
      }
    }
  }
  return code;
}

}  // namespace

// Slot routines.

void gkCategoryBegin() {
  // Saves the settings that this family changes and prepares the axes' flags, roles and title
  // angles. gkCategoryEnd undoes the saved part, and the rotated answer must not change in
  // between: a rotated chart pushes two entries that only the rotated branch of End pops.
  GraphRec* g = G();
  if (rotated()) {
    installRotated();
    g->savedValueOrigin = g->valueAxis.originValue;
    g->savedValue2Origin = g->value2Axis.originValue;
    g->valueAxis.originValue = g->value2Axis.originValue = 0;
    pushSaved(int((g->categoryAxis.axisFlags >> 2) & 1));
    pushSaved(g->categoryAxis.labelLayout);
    g->categoryAxis.axisFlags &= ~4u;
    g->categoryAxis.labelLayout = 0;
    g->value2Title.text.angle = g->valueTitle.text.angle = 0;
    g->seriesTitle.text.angle = g->categoryTitle.text.angle = 900;
    for (int k = 0; k < 4; k++)
      g->axis(k)->axisFlags = (g->axis(k)->axisFlags & ~2u) | ((g->plotFrame.frameFlags & 16) ? 2u : 0u);
    g->savedFlagsA = g->reverseSeries;
    g->savedFlagsB = g->reversePoints;
    return;
  }
  gkInstallDrawPrimitives();
  g->valueTitle.text.angle = g->value2Title.text.angle = 900;
  g->valueTitle.shown = g->value2Title.shown = 1;
  g->savedValueOrigin = g->valueAxis.originValue;
  g->savedValue2Origin = g->value2Axis.originValue;
  VALUEAXIS* order[4] = {&g->seriesAxis, &g->categoryAxis, &g->value2Axis, &g->valueAxis};
  // Type 35 keeps its own origin values and has bit 2 set on its axes; the other types use origin
  // 0 and copy that bit from frame flag 16.
  if (g->type != 35) {
    g->categoryAxis.originValue = g->value2Axis.originValue = g->valueAxis.originValue = 0;
    for (VALUEAXIS* a : order) a->axisFlags = (a->axisFlags & ~2u) | ((g->plotFrame.frameFlags & 16) ? 2u : 0u);
  } else {
    for (VALUEAXIS* a : order) a->axisFlags |= 2;
  }
  g->categoryTitle.text.angle = 0;
  g->valueAxis.axisRole = 0;
  g->value2Axis.axisRole = 1;
  g->categoryAxis.axisRole = 2;
  g->valueAxis.axisFlags2 &= ~4u;
  g->value2Axis.axisFlags2 &= ~4u;
  g->categoryAxis.axisFlags2 |= 4;
  g->categoryAxis.axisFlags = (g->categoryAxis.axisFlags & ~16u) | (g->typeFlag(7) ? 16u : 0u);
  g->savedFlagsA = g->reverseSeries;
  g->savedFlagsB = g->reversePoints;
}

void gkCategoryEnd() {
  GraphRec* g = G();
  if (rotated()) {
    // Popped in the reverse of the order in gkCategoryBegin: labelLayout was pushed last, so it
    // comes off first.
    g->categoryAxis.labelLayout = popSaved();
    g->categoryAxis.axisFlags = (g->categoryAxis.axisFlags & ~4u) | (popSaved() ? 4u : 0u);
    g->valueAxis.originValue = g->savedValueOrigin;
    g->value2Axis.originValue = g->savedValue2Origin;
    return;
  }
  if (g->type != 35) {
    g->valueAxis.originValue = g->savedValueOrigin;
    g->value2Axis.originValue = g->savedValue2Origin;
  }
}

void gkCategoryCompute() {
  if (rotated())
    categoryLayoutRotated();
  else
    categoryLayout(true);
}

// The limits come from computeAreaMaxAndMin, so the layout is called with extremes false;
// otherwise its own computeMaxAndMin would replace them. The second value axis is hidden during
// the layout and shown again afterwards as before.
void gkAreaCompute() {
  GraphRec* g = G();
  if (g->numData() < 2) setChartError(0xFF0C);
  pushSaved(g->value2Axis.shown);
  g->value2Axis.shown = 0;
  g->valueAxis.computeAreaMaxAndMin();
  categoryLayout(false);
  g->categoryAxis.axisFlags |= 16;
  g->value2Axis.shown = popSaved();
}

void gkCategoryDrawFrame() {
  GraphRec* g = G();
  // The frame rectangle is in device coordinates at this point, so it has to be drawn with the
  // plain primitives. The rotated set goes back in at the end for the data.
  if (rotated()) gkInstallDrawPrimitives();
  GRAPHFRAME& f = g->plotFrame;
  pushSaved(f.area.pattern);
  if (dev()->qcMonochrome()) f.area.pattern = 0;
  int border = f.area.borderStyle;
  // The box is filled with style 5, which draws no border, because the four edges are switched
  // separately. Setting the area again with the real style then selects the pen for them.
  f.area.borderStyle = 5;
  gkPrim().setArea(&f.area);
  gkPrim().box(&f.rect);
  f.area.borderStyle = border;
  gkPrim().setArea(&f.area);
  f.area.pattern = popSaved();
  const RECT& r = f.rect;
  // Bits 1, 2, 4 and 8 stand for the left, bottom, right and top edges. An edge that is off
  // becomes a move, so the pen still reaches the next corner: flags 3 draw the left and bottom
  // alone.
  uint32_t e = f.frameFlags;
  gkPrim().moveTo(r.left, r.top);
  (e & 1 ? gkPrim().lineTo : gkPrim().moveTo)(r.left, r.bottom);
  (e & 2 ? gkPrim().lineTo : gkPrim().moveTo)(r.right, r.bottom);
  (e & 4 ? gkPrim().lineTo : gkPrim().moveTo)(r.right, r.top);
  if (e & 8) gkPrim().lineTo(r.left, r.top);
  if (rotated()) installRotated();
}

namespace {
void drawCategoryAxes() {
  GraphRec* g = G();
  if (g->type != 3 || true) {
    g->valueAxis.draw();
    g->valueTitle.draw();
    g->value2Axis.draw();
    g->value2Title.draw();
  }
  const RECT& f = g->plotFrame.rect;
  EvenSpaces slots(f.left + g->categoryMargin, f.right - g->categoryMargin, g->numData());
  g->categoryAxis.drawCategoryAxis(slots);
  g->categoryTitle.draw();
}
}  // namespace

void gkCategoryDrawAxes() {
  GraphRec* g = G();
  int keep2 = g->value2Axis.shown;
  if (g->type == 3) g->value2Axis.shown = 0;
  if (rotated()) {
    // The category slots are taken from f.left to f.right, so the frame is transposed to run them
    // along the device's vertical. The axes themselves draw in device coordinates and need the
    // plain primitives; the rotated set is put back before the data is drawn.
    transposeFrame();
    gkInstallDrawPrimitives();
    g->value2Title.text.angle = g->valueTitle.text.angle = 0;
    g->categoryTitle.text.angle = 900;
    drawCategoryAxes();
    installRotated();
    transposeFrame();
  } else {
    drawCategoryAxes();
  }
  g->value2Axis.shown = keep2;
}

void gkCategoryDrawData() {
  int s = 0, p = 0;
  // Relies on the rotated primitives that the frame and axes drawing left installed; only the
  // transposition is done here. The hit results are of no interest while drawing.
  if (rotated()) {
    transposeFrame();
    drawSeriesLoop(&s, &p, 0);
    transposeFrame();
  } else {
    drawSeriesLoop(&s, &p, 0);
  }
}

void gkAreaDrawData() {
  GraphRec* g = G();
  int base = areaBaseline(g->valueAxis);
  gkClipToPlotFrame(nullptr);
  drawAreaBands(nullptr, g->valueAxis, base, 0, -1, true);
  gkUnclip();
}

// Code 11 from gkCategoryHit means that the position is inside the plot frame and no title or
// legend covers it. Only then are the bands tested, giving 44 for a band and 6 for none.
int gkAreaHit(int x, int y, int* series, int* point) {
  int r = gkCategoryHit(x, y, series, point);
  if (r != 11) return r;
  GraphRec* g = G();
  *point = 0;
  int base = areaBaseline(g->valueAxis);
  if (drawAreaBands(series, g->valueAxis, base, 0, -1, true)) return 44;
  return 6;
}

// The first part that contains the position wins. Title and legend are asked before the frame
// because they may lie over it. Answer 11 says only that the position is in the plot;
// gkCategoryHit2 finds the series item there. 6 means that no part was met.
int gkCategoryHit(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  POINT p{x, y};
  if (g->titleBox.inside(p)) return g->titleBox.hittest(x, y);
  if (g->legend.inside(p)) return g->legend.hittest(x, y, series);
  if (g->plotFrame.inside(p)) return 11;
  struct {
    const Chart_Object* part;
    int tag;
  } parts[] = {{&g->valueAxis, 12},  {&g->value2Axis, 1},   {&g->categoryAxis, 2},  {&g->seriesAxis, 3},
               {&g->valueTitle, 26}, {&g->value2Title, 27}, {&g->categoryTitle, 24}};
  for (auto& e : parts) {
    if (!e.part->inside(p)) continue;
    int tag = e.tag;
    // On a rotated chart the value and category axes change places, so their tags are exchanged;
    // gkCategoryNibs exchanges them back.
    if (rotated()) tag = tag == 2 ? 12 : tag == 12 ? 2 : tag;
    return tag;
  }
  (void)point;
  return 6;
}

// Runs the drawing loop with hit primitives in the table, which must be the plain ones on entry,
// as installRotatedHits wraps them. Answers the code of drawSeriesLoop.
int gkCategoryHit2(int x, int y, int* series, int* point) {
  int r;
  if (rotated()) {
    transposeFrame();
    installRotatedHits();
    r = drawSeriesLoop(series, point, 0);
    transposeFrame();
  } else {
    r = drawSeriesLoop(series, point, 0);
  }
  return r == 11 ? 11 : r;
}

// Fills p with the handle positions for a tag and sets the count; an unknown tag or a chart
// without points answers 0 with count 0. The array must hold at least five points: an area uses up
// to three samples and two corners.
int gkCategoryNibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  // Tag 48 stands for a whole series and becomes the bar, line or area tag that suits its style.
  if (tag == 48) {
    int st = seriesStyle(series);
    tag = st == 1 ? 7 : st == 2 ? 8 : 10;
  }
  if (rotated()) {
    if (tag == 2)
      tag = 12;
    else if (tag == 12)
      tag = 2;
    else if (tag == 1)
      tag = 3;
  }
  const RECT& f = g->plotFrame.rect;
  auto three = [&](POINT a, POINT b) {
    p[0] = a;
    p[1] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    p[2] = b;
    *count = 3;
    return 1;
  };
  switch (tag) {
    case 12: return three({f.left, f.bottom}, {f.left, f.top});
    case 1: return three({f.right, f.bottom}, {f.right, f.top});
    case 2: return three({f.left, f.bottom}, {f.right, f.bottom});
    case 3: return three({f.left, f.top}, {f.right, f.top});
    case 4:
    case 5:
    case 11: {
      const RECT& r = tag == 4 ? g->titleBox.rect : tag == 5 ? g->legend.rect : f;
      gkRectNibs(p, &r);
      *count = 4;
      return 1;
    }
    case 7:
    case 8:
    case 9:
    case 10:
    case 45: {
      int n = g->numData();
      if (n <= 0) return 0;
      setSeriesScaleFor(series);
      EvenSpaces slots = categorySlots();
      int x0 = slots.next();
      int pitch = slots.peek() - x0;
      bool bars = tag == 7 || (tag == 45 && seriesStyle(series) == 1);
      int cx;
      if (bars) {
        BarSlot b;
        b.start();
        int k = 0;
        for (int i = 0; i < series; i++)
          if (seriesStyle(i) == 1) k++;
        int nb = std::max(g->barSeriesCount, 1);
        // The centres of the spans from barSpan. For x = 100, w = 60, two bar series and k = 1,
        // mode 1 gives 100 + 60 * 3 / 4 = 145, the middle of 130-160, and mode 2 gives 100 + 60 *
        // 4 / 6 = 140, the middle of 120-160.
        cx = g->bar.w1 == 1   ? b.x + b.w * (2 * k + 1) / (2 * nb)
             : g->bar.w1 == 2 ? b.x + b.w * (2 * k + 2) / (2 * nb + 2)
                              : b.x + b.w / 2;
      } else {
        cx = x0 + pitch / 2;
      }
      // Handles go on the first, middle and last points, such as 0, 4 and 8 of nine. With one or
      // two points m drops, so that no point gets two handles.
      int pts[3] = {0, n / 2, n - 1};
      int m = n == 1 ? 1 : n == 2 ? 2 : 3;
      if (n == 2) pts[1] = n - 1;
      // The label font must be current before extents and metrics are read below.
      if (tag == 45) gkPrim().setText(&g->dataLabels.labelText);
      int position = g->dataLabels.labelPosition;
      for (int j = 0; j < m; j++) {
        int at = pts[j];
        bool has;
        int y = pixelOrMiddle(at, &has);
        // The handle of a bar sits halfway between baseline and value, inside the bar.
        if (tag == 7 && has) y = (ss.baseline + y) / 2;
        p[j] = {cx + at * pitch, y};
        if (tag != 45) continue;
        // The label's anchor.
        char text[40];
        bool labelled = has && labelOf(at, series, text);
        if (!labelled) text[0] = 0;
        // A point without a label still gets a handle, using zero width and the font's height.
        POINT e = labelled ? gkPrim().textExtent(text) : POINT{0, dev()->qcGetTextMetrics()->tmHeight};
        if (bars) {
          // barLabelY gives the top of the text, so half its height is added to reach the centre;
          // barLabelRotated already answers a centre.
          if (!rotated())
            p[j].y = barLabelY(ss.baseline, y, int(e.y), position) + int(e.y) / 2;
          else if (labelled)
            p[j].y = barLabelRotated(ss.baseline, y, position, text);
        } else {
          LinePlacement pl = lineLabelPlacement(series, position);
          int w = int(e.x);
          // Left-aligned text extends to the right of its anchor and right-aligned text to the
          // left, so half the width is added or taken away to find the middle.
          p[j].x += pl.align == TA_LEFT ? w / 2 + pl.dx : pl.align == TA_RIGHT ? pl.dx - w / 2 : pl.dx;
          p[j].y += int(e.y) / 2 + pl.dy;
        }
      }
      *count = m;
      // An area also gets handles at both ends of its axis origin line.
      if (tag == 10) {
        p[m] = {f.left + g->categoryMargin, ss.pixelOrigin};
        p[m + 1] = {f.right - g->categoryMargin, ss.pixelOrigin};
        *count = m + 2;
      }
      if (rotated())
        for (int j = 0; j < *count; j++) std::swap(p[j].x, p[j].y);
      return 1;
    }
    default: return 0;
  }
}

void Get2dExtent(RECT* r) {
  // Without a current graph the caller's rectangle stays as it was.
  if (GraphRec* g = G()) *r = g->extentRect;
}

// The category family's helpers that the other 2-D families share.
void gkSetSeriesScale(int series, const VALUEAXIS& a) { setSeriesScale(series, a); }
int gkScaleData(double v) { return scaleData(v); }
// The result is in axis units, thus a log10 on a logarithmic axis, and needs the scale to be set
// before.
double gkClampedValue(double v) { return clamp(prepared(v)); }
bool gkValueToPixel(int point, int series, int* y) {
  // Changes the series alone; scale and clip limits stay as last set, so a series on the other
  // axis needs gkSetSeriesScale first.
  ss.series = series;
  return valueToPixel(point, y);
}
EvenSpaces gkCategorySlots() { return categorySlots(); }
void gkTransposeFrame() { transposeFrame(); }
void gkInstallRotated() { installRotated(); }
void gkInstallRotatedHits() { installRotatedHits(); }
bool gkIsRotatedText() { return gkPrim().text == rotText; }
void gkCategoryLayout(bool extremes) { categoryLayout(extremes); }
void gkCategoryLayoutRotated(bool extremes) { categoryLayoutRotated(extremes); }
int gkSeriesLoop(int* series, int* point, int first) { return drawSeriesLoop(series, point, first); }
bool gkDrawLineLabels(int series, int* point) { return drawLineLabels(series, point); }
bool gkDrawSeriesLine(int series, int* point) { return drawSeriesLine(series, point, false); }
bool gkDrawSeriesMarkers(int series, int* point) { return drawSeriesMarkers(series, point); }
int gkAreaBaseline(const VALUEAXIS& a) { return areaBaseline(a); }
bool gkDrawAreaBands(int* series, const VALUEAXIS& a, int baseline, bool stacked) {
  return drawAreaBands(series, a, baseline, 0, -1, stacked);
}
void gkPlaceAxisTitles() { placeAxisTitles(); }
GKLabelPlacement gkLineLabelPlacement(int series, int position) { return lineLabelPlacement(series, position); }

// The series area's border becomes the line's pen for the markers (solid unless the area draws
// no border, width 0), kept on the save stack.
void gkPushMarkerPen(int slot) {
  // Overwrites the area's border in the graph record itself, so a gkPopMarkerPen for the same slot
  // must follow, with the save stack balanced in between. The colour goes on as two 16-bit halves:
  // 0x00FF8040 is pushed as 0x8040 and then 0x00FF.
  GraphRec* g = G();
  SD_ATTRAREA& a = g->seriesArea[slot & 15];
  pushSaved(int(a.borderColor & 0xFFFF));
  pushSaved(int(a.borderColor >> 16));
  pushSaved(a.borderStyle);
  pushSaved(a.borderWidth);
  a.borderColor = g->seriesLine[slot & 15].color;
  if (a.borderStyle != 5) a.borderStyle = 0;
  a.borderWidth = 0;
}
void gkPopMarkerPen(int slot) {
  SD_ATTRAREA& a = G()->seriesArea[slot & 15];
  // Reverse order of the pushes: width, style, high half, low half. The initialisers of hi and lo
  // run from left to right, so their order in the declaration matters. Masking the low half keeps
  // a sign-extended entry from spilling into the high bits.
  a.borderWidth = popSaved();
  a.borderStyle = popSaved();
  uint32_t hi = uint32_t(popSaved()), lo = uint32_t(popSaved());
  a.borderColor = (hi << 16) | (lo & 0xFFFF);
}
