// Stacked bar charts (plain and 100 %, upright and rotated, with or without connecting lines
// between the segments of neighbouring stacks) and the rotated stacked area chart. Positive
// values stack up from the zero line, negative ones down; one path draws and hit-tests.
#include <cmath>
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace gkstack {

// The type sets overlap: 52 is both percent and rotated, and 58 is percent, connected and rotated
// at once, so a chain of tests on them depends on its order.
bool percentType(int t) { return t == 51 || t == 52 || t == 57 || t == 58; }
bool connectedType(int t) { return t >= 55 && t <= 58; }
bool rotatedType(int t) { return t == 50 || t == 52 || t == 56 || t == 58 || t == 34; }
// percentCompute sets this bit and both plain layouts clear it, so a layout must have run before
// drawing, hit testing or nibs ask for it.
bool percentAxis() { return (G()->valueAxis.axisFlags2 & 8) != 0; }

// The state of one pass over the stacks.
struct Pass {
  // The -1 matches no point, so the first segment of a pass starts at level 0.
  int point = 0, series = 0, previousPoint = -1;
  double total = 0;
  bool labelHit = false;
  // Place of the segment within its stack, used as index into the two arrays below and held at 19,
  // their last element.
  int level = 0;
  RECT previous[20]{}, current[20]{};
} pass;

// One segment from the running sum s to s + v; R's free end moves to the new sum.
int segment(double& s, double v, RECT& r) {
  // On entry r.bottom is the pixel of the old sum. Callers keep one sum and one rectangle for each
  // sign, so positive and negative segments grow apart from the same baseline.
  GraphRec* g = G();
  GKSeriesScale& ss = gkSeriesScale;
  // Values 30, -10 and 60 have the absolute total 100 and become 0.3, -0.1 and 0.6, so the
  // positive side ends at 0.9 and the negative one at -0.1. A zero total skips the division.
  if (percentType(g->type) && pass.total != 0) v /= pass.total;
  s += v;
  checkFinite(s, GKERR_STACK);
  int y;
  if (ss.logarithmic) {
    // A sum of zero or less has no logarithm: it raises the chart error and is drawn at the lower
    // clip, so the pass still goes on.
    double l = s > 0 ? std::log10(s) : (setChartError(GKERR_LOG), ss.lowerClip);
    if (!std::isfinite(l)) l = ss.lowerClip;
    y = gkScaleData(std::min(std::max(l, ss.lowerClip), ss.upperClip));
  } else {
    y = gkScaleData(std::isfinite(s) ? s : 0);
  }
  r.top = y;
  bool flipped = false;
  // The box needs top <= bottom, which a segment growing towards larger pixels breaks. With bottom
  // 100, a new sum at 80 gives 80..100 directly, while one at 120 is swapped to 100..120.
  if (r.top > r.bottom) {
    std::swap(r.top, r.bottom);
    flipped = true;
  }
  int hit = gkPrim().box(&r);
  if (pass.point != pass.previousPoint)
    pass.level = 0;
  else if (pass.level < 19)
    pass.level++;
  int k = pass.level;
  pass.current[k] = r;
  // previous[k] still holds the same level of the preceding point here, so the line must be drawn
  // before the copy below replaces it. The first point has no neighbour to its left.
  if (connectedType(g->type) && pass.point >= 1) {
    int origin = g->valueAxis.originPixel;
    // The edge away from the origin: with the origin at pixel 100, a segment 60..80 gives 60 and a
    // segment 100..130 gives 130.
    auto outer = [origin](const RECT& q) { return origin < q.bottom ? q.bottom : q.top; };
    // The connecting line's attributes are the last three words of the bar attributes.
    SD_ATTRLINE line{g->bar.w14, g->bar.w18, uint32_t(g->bar.w22)};
    gkPrim().setLine(&line);
    gkPrim().moveTo(pass.previous[k].right, outer(pass.previous[k]));
    gkPrim().lineTo(pass.current[k].left, outer(pass.current[k]));
  }
  pass.previous[k] = pass.current[k];
  pass.previousPoint = pass.point;
  // After a swap r.bottom already is the new sum. Either way it ends there, and the next segment
  // of this sign starts from it.
  if (!flipped) r.bottom = r.top;
  return hit;
}

// All stacks with their labels; answers 1 on a hit with its series and point.
int stackedBars(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  bool labels = g->dataLabels.showDataLabels && !percentAxis();
  bool turned = rotatedType(g->type);
  OVDriverForQC* d = gkDevice();
  UINT align = 0;
  if (labels) {
    gkPrim().setText(&g->dataLabels.labelText);
    align = d->qcSetTextAlign(turned ? TA_LEFT | TA_TOP : TA_CENTER | TA_TOP);
  }
  EvenSpaces slots = gkCategorySlots();
  int x = slots.next(), x2 = slots.next(), w = x2 - x;
  int r = g->bar.b0;
  // The bar takes r/256 of its slot and dx is half of what remains. With w = 64 and r = 192 the
  // bar is 48 wide with 8 free on each side. The offset moves the later slot edges by the same
  // amount.
  int dx = w * (256 - r) / 512;
  slots.offset(dx);
  x += dx;
  x2 += dx;
  int right = x + w * r / 256;
  gkSetSeriesScale(0, g->valueAxis);
  // A logarithmic axis has no zero to stand on, so its stacks start at the bottom of the frame.
  int baseline = g->valueAxis.logScale ? g->plotFrame.rect.bottom : gkScaleData(0);
  pass = Pass{};
  int result = 0;
  for (int i = 0; i < g->numData(); i++) {
    RECT P{x, baseline, right, baseline}, N = P;
    double p = 0, n = 0;
    pass.total = 0;
    // The total has to be complete before the first segment is drawn, as each segment divides by
    // it.
    if (percentType(g->type))
      for (int s = 0; s < g->numSeries(); s++) {
        double v;
        if (g->getData(i, s, &v)) pass.total += std::fabs(v);
      }
    for (int s = 0; s < g->numSeries(); s++) {
      gkPrim().setArea(&g->seriesArea[s & 15]);
      pass.series = s;
      double v;
      // A missing value still makes a segment of no height. Skipping it would shift the levels of
      // the later series, and the connecting lines would join different series.
      if (!g->getData(i, s, &v)) v = 0;
      pass.point = i;
      // Zero counts as positive. The loop goes on after a hit, so the last segment hit wins, and
      // it clears an earlier label hit to keep the answer consistent.
      if (v >= 0 ? segment(p, v, P) : segment(n, v, N)) {
        *outPoint = i;
        *outSeries = s;
        pass.labelHit = false;
        result = 1;
      }
    }
    char text[40] = "";
    int last = g->numSeries() - 1;
    if (labels && g->getLabel(i, last, text, 39, g->dataLabels.labelFormat) && text[0]) {
      gkPrim().setText(&g->dataLabels.labelText);
      d->qcSetTextAlign(turned ? TA_LEFT | TA_TOP : TA_CENTER | TA_TOP);
      int h = int(d->qcGetTextExtent(text).y);
      int n2 = int(strlen(text));
      int hit;
      if (!turned) {
        // The label stands half a text height above the stack: with the top at 200 and h = 12 it
        // starts at 182 and ends at 194.
        hit = gkPrim().text((P.left + P.right) / 2, P.top - h - h / 2, text, n2);
      } else {
        // Beyond the end of the bar, centred across it, in device coordinates; the rotated
        // text primitive exchanges what it is given, so it gets them exchanged.
        int beyond = P.bottom + int(d->qcGetTextExtent("X").x), across = (P.left + P.right) / 2 - h / 2;
        hit = gkIsRotatedText() ? gkPrim().text(across, beyond, text, n2) : gkPrim().text(beyond, across, text, n2);
      }
      if (hit) {
        *outPoint = i;
        *outSeries = last;
        pass.labelHit = true;
        result = 1;
      }
    }
    x = x2;
    x2 = slots.next();
    right = x + (x2 - x) * r / 256;
  }
  if (labels) d->qcSetTextAlign(align);
  return result;
}

// The layout of the upright plain and connected types.
void stackCompute() {
  // Saved values come back last in, first out, so the pops must mirror the pushes. The second
  // value axis is hidden only while the layout runs.
  GraphRec* g = G();
  pushSaved(g->bar.w1);
  g->bar.w1 = 0;
  g->valueAxis.computeStackedMaxAndMin();
  g->valueAxis.axisFlags2 &= ~8u;
  pushSaved(g->value2Axis.shown);
  g->value2Axis.shown = 0;
  gkCategoryLayout(false);
  g->value2Axis.shown = popSaved();
  g->bar.w1 = popSaved();
}

// The 100 % layouts: shares of the category's absolute total on an automatic linear axis.
void percentCompute() {
  GraphRec* g = G();
  bool turned = rotatedType(g->type);
  if (turned) g->computeFrame(230, 220);
  VALUEAXIS& a = g->valueAxis;
  pushSaved(g->bar.w1);
  g->bar.w1 = 0;
  if (turned) a.computeStackedSpecialMaxAndMin();
  pushSaved(a.autoScale);
  pushSaved(a.logScale);
  // This bit stays set after the layout, whereas the forced linear scale is undone below. Drawing
  // and hit testing therefore switch logScale off again for themselves.
  a.axisFlags2 |= 8;
  a.autoScale = 1;
  a.logScale = 0;
  pushSaved(g->value2Axis.shown);
  g->value2Axis.shown = 0;
  if (turned) {
    gkCategoryLayoutRotated(false);
  } else {
    a.computeStackedSpecialMaxAndMin();
    gkCategoryLayout(false);
  }
  g->value2Axis.shown = popSaved();
  a.logScale = popSaved();
  a.autoScale = popSaved();
  g->bar.w1 = popSaved();
}

// The rotated plain and connected types: the stacked scale is fixed before the rotated layout.
void stackComputeRotated() {
  GraphRec* g = G();
  g->computeFrame(230, 220);
  VALUEAXIS& a = g->valueAxis;
  int layout = g->bar.w1, automatic = a.autoScale, shown2 = g->value2Axis.shown;
  if (a.autoScale) {
    // The axis is positioned from this rectangle, so computeFrame has to come first.
    const RECT& f = g->plotFrame.rect;
    a.computeStackedMaxAndMin();
    a.compute();
    a.position(f.left, f.bottom, f.right, f.top);
    a.calcValueAxisScale(0);
    // With automatic scaling off, the layout works on the stacked scale just computed. The chart's
    // own setting is put back at the end, so the next layout computes the scale anew.
    a.autoScale = 0;
  }
  g->bar.w1 = 0;
  g->value2Axis.shown = 0;
  a.axisFlags2 &= ~8u;
  gkCategoryLayoutRotated(true);
  g->bar.w1 = layout;
  a.autoScale = automatic;
  g->value2Axis.shown = shown2;
}

void stackDrawAxes() {
  GraphRec* g = G();
  pushSaved(g->value2Axis.shown);
  pushSaved(g->valueAxis.logScale);
  if (percentAxis()) g->valueAxis.logScale = 0;
  g->value2Axis.shown = 0;
  if (!rotatedType(g->type))
    g->categoryAxis.axisFlags = (g->categoryAxis.axisFlags & ~16u) | (g->typeFlag(7) ? 16u : 0u);
  gkCategoryDrawAxes();
  g->valueAxis.logScale = popSaved();
  g->value2Axis.shown = popSaved();
}

void stackDrawBars() {
  GraphRec* g = G();
  bool turned = rotatedType(g->type);
  // The rotated types run the same upright code on a transposed frame, and both changes are undone
  // after drawing.
  if (turned) {
    gkInstallRotated();
    gkTransposeFrame();
  }
  gkClipToPlotFrame(nullptr);
  pushSaved(g->valueAxis.logScale);
  if (percentAxis()) g->valueAxis.logScale = 0;
  int s = 0, p = 0;
  stackedBars(&s, &p);
  g->valueAxis.logScale = popSaved();
  gkUnclip();
  if (turned) {
    gkTransposeFrame();
    gkInstallDrawPrimitives();
  }
}

int stackHitBars(int, int, int* series, int* point) {
  // The position is not used here: the primitives report the hits while stackedBars runs as it
  // does for drawing. The answer is 11 for a miss, 45 for a label, 49 for a percent bar and 13 for
  // another bar.
  GraphRec* g = G();
  bool turned = rotatedType(g->type);
  if (turned) {
    gkTransposeFrame();
    gkInstallRotatedHits();
  }
  pushSaved(g->valueAxis.logScale);
  if (percentAxis()) g->valueAxis.logScale = 0;
  int hit = stackedBars(series, point);
  g->valueAxis.logScale = popSaved();
  if (turned) gkTransposeFrame();
  if (!hit) return 11;
  if (pass.labelHit) return 45;
  return percentAxis() ? 49 : 13;
}

// The positive and negative sums of series 0 .. last - 1 at a point, and the point's own value.
void sumsBefore(int point, int last, double* pos, double* neg, double* own) {
  GraphRec* g = G();
  *pos = *neg = 0;
  for (int s = 0; s < last; s++) {
    double v;
    if (!g->getData(point, s, &v)) continue;
    (v > 0 ? *pos : *neg) += v;
  }
  if (!g->getData(point, last, own)) *own = 0;
}

double pointTotal(int point) {
  GraphRec* g = G();
  double pos = 0, neg = 0;
  for (int s = 0; s < g->numSeries(); s++) {
    double v;
    if (g->getData(point, s, &v)) (v > 0 ? pos : neg) += v;
  }
  // Equals the sum of absolute values that stackedBars divides by. An empty or all-zero point
  // gives 1, so midY can divide by it.
  double t = std::fabs(neg) + pos;
  return t == 0 ? 1 : t;
}

int midY(int series, int point, bool percent) {
  double pos, neg, c;
  sumsBefore(point, series, &pos, &neg, &c);
  // For the values 10, -4 and 6, series 2 spans 10 to 16 and its middle is 6 / 2 + 10 = 13; as a
  // share of the total 20 that is 0.65.
  double m = c / 2 + (c < 0 ? neg : pos);
  if (percent) m /= pointTotal(point);
  checkFinite(m, GKERR_STACK);
  return gkScaleData(std::isfinite(m) ? m : 0);
}

int topY(int series, int point) {
  GraphRec* g = G();
  double pos = 0;
  // Includes the series itself, unlike sumsBefore, and leaves out negative values. No share is
  // taken, since stackedBars draws no labels on a percent axis.
  for (int s = 0; s <= series; s++) {
    double v;
    if (g->getData(point, s, &v) && v > 0) pos += v;
  }
  checkFinite(pos, GKERR_STACK);
  return gkScaleData(std::isfinite(pos) ? pos : 0);
}

// Nibs at the first, middle and last point of a series: the middle of its segments or the top
// of the stack (labels).
int stackNibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  bool bars = tag == 10 || tag == 13 || tag == 48 || tag == 49;
  if (!bars && tag != 45) return gkCategoryNibs(p, count, tag, series, point);
  bool turned = rotatedType(g->type);
  if (turned) gkTransposeFrame();
  int n = g->numData();
  int result = 0;
  if (n > 0) {
    gkSetSeriesScale(series, g->valueAxis);
    EvenSpaces slots = gkCategorySlots();
    int first = slots.next(), second = slots.next();
    int x0 = (first + second) / 2, pitch = second - first;
    // Seven points give nibs at 0, 3 and 6; one or two points give one nib each, so p needs room
    // for three.
    int pts[3] = {0, n / 2, n - 1};
    int m = n == 1 ? 1 : n == 2 ? 2 : 3;
    if (n == 2) pts[1] = 1;
    int lift = 0;
    if (tag == 45) {
      gkPrim().setText(&g->dataLabels.labelText);
      lift = int(gkPrim().textExtent("X").y);
    }
    for (int j = 0; j < m; j++) {
      int at = pts[j];
      int y = tag == 45 ? topY(series, at) - lift : midY(series, at, percentAxis());
      p[j] = {x0 + pitch * at, y};
      // The nib was computed in the transposed frame, so its coordinates are exchanged to return
      // to the device.
      if (turned) std::swap(p[j].x, p[j].y);
    }
    *count = m;
    result = 1;
  }
  if (turned) gkTransposeFrame();
  return result;
}

// Type 34: the stacked area chart in the transposed frame.
void rotatedAreaCompute() {
  GraphRec* g = G();
  // Too few points only record the error; the layout still runs to its end.
  if (g->numData() < 2) setChartError(0xFF0C);
  pushSaved(g->value2Axis.shown);
  g->value2Axis.shown = 0;
  g->valueAxis.computeAreaMaxAndMin();
  gkCategoryLayoutRotated(false);
  g->categoryAxis.axisFlags |= 16;
  g->value2Axis.shown = popSaved();
}

void rotatedAreaAxes() {
  GraphRec* g = G();
  pushSaved(g->value2Axis.shown);
  g->value2Axis.shown = 0;
  gkCategoryDrawAxes();
  g->value2Axis.shown = popSaved();
}

void rotatedAreaDraw() {
  GraphRec* g = G();
  gkInstallRotated();
  gkTransposeFrame();
  gkClipToPlotFrame(nullptr);
  gkDrawAreaBands(nullptr, g->valueAxis, gkAreaBaseline(g->valueAxis), true);
  gkUnclip();
  gkTransposeFrame();
}

int rotatedAreaHit(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  gkTransposeFrame();
  gkInstallRotatedHits();
  *point = 0;
  // Passing series makes the band routine report the series it hit. A band covers all points of
  // its series, so the point stays 0.
  bool hit = gkDrawAreaBands(series, g->valueAxis, gkAreaBaseline(g->valueAxis), true);
  gkTransposeFrame();
  (void)x;
  (void)y;
  return hit ? 44 : 6;
}

int rotatedAreaNibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  if (tag == 45) return 0;
  if (tag != 10 && tag != 44 && tag != 48) return gkCategoryNibs(p, count, tag, series, point);
  // The upright area nibs of the category family on the transposed frame, exchanged back.
  int keep = g->type;
  g->type = 4;
  g->desc = gkDescriptor(4);
  gkTransposeFrame();
  int r = gkCategoryNibs(p, count, 10, series, point);
  gkTransposeFrame();
  // Type and descriptor are restored before the result is tested, so a failed call leaves the
  // chart unchanged too.
  g->type = keep;
  g->desc = gkDescriptor(keep);
  if (!r) return 0;
  for (int j = 0; j < *count; j++) std::swap(p[j].x, p[j].y);
  return 1;
}

}  // namespace gkstack

void gkBindStacked(int type, ChartDescriptor& d) {
  using namespace gkstack;
  d.draw1 = gkCategoryDrawFrame;
  d.begin = gkCategoryBegin;
  d.end = gkCategoryEnd;
  d.hit1 = gkCategoryHit;
  d.extent = Get2dExtent;
  if (type == 34) {
    d.compute = rotatedAreaCompute;
    d.draw2 = rotatedAreaAxes;
    d.draw3 = rotatedAreaDraw;
    d.nibs = rotatedAreaNibs;
    d.hit2 = rotatedAreaHit;
    return;
  }
  // The percent test comes first because 52 and 58 are rotated as well; percentCompute handles
  // both directions itself.
  d.compute = percentType(type) ? percentCompute : rotatedType(type) ? stackComputeRotated : stackCompute;
  d.draw2 = stackDrawAxes;
  d.draw3 = stackDrawBars;
  d.nibs = stackNibs;
  d.hit2 = stackHitBars;
}
