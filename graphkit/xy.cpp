// XY charts: every point at its X and Y value, each series a line with markers clipped at the
// limits of both axes; and the paired-series XY charts, whose series 2k and 2k + 1 hold the X
// and the Y values of the k-th line. One path draws and hit-tests.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace gkxy {


bool pairedType() { return G()->type == 0 || G()->type == 44; }

// The value reader of one axis: the data call-back of a series (or the X value of the XY-data
// call-back), and its logarithm on a logarithmic scale.
struct Reader {
  int series = 0;
  bool xyPair = false, logarithmic = false;
  bool read(int point, double* v) const {
    GraphRec* g = G();
    if (xyPair) {
      double pair[2];
      if (!g->getXYData(point, series, pair)) return false;
      *v = pair[0];
    } else if (!g->getData(point, series, v)) {
      return false;
    }
    if (logarithmic) *v = log10OfValue(*v);
    return true;
  }
};

// The scale contexts of the two directions and their readers.
struct Frame {
  GKSeriesScale x, y;
  Reader rx, ry;
  POINT pixel(double vx, double vy) const {
    double px = (vx - (x.offsetUsed ? x.offset : 0)) * x.scale, py = (vy - (y.offsetUsed ? y.offset : 0)) * y.scale;
    auto whole = [](double v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? int(v) : 0; };
    return {whole(px) + x.pixelOrigin, whole(py) + y.pixelOrigin};
  }
  void window() const { setXYClipWindow(x.upperClip, x.lowerClip, y.upperClip, y.lowerClip); }
} fr;

void setContexts(int xSlot, const VALUEAXIS& xAxis, int ySeries, Reader rx, Reader ry) {
  gkSetSeriesScale(xSlot, xAxis);
  fr.x = gkSeriesScale;
  GraphRec* g = G();
  gkSetSeriesScale(ySeries, g->seriesInfo[ySeries & 15].axis ? g->value2Axis : g->valueAxis);
  fr.y = gkSeriesScale;
  rx.logarithmic = fr.x.logarithmic;
  ry.logarithmic = fr.y.logarithmic;
  fr.rx = rx;
  fr.ry = ry;
  fr.window();
}

struct Drawn {
  int shape, size, half, slot;
};

void marker(const Drawn& d, POINT p, int point, int* outPoint, bool* hit) {
  gkPrim().setArea(&G()->seriesArea[d.slot]);
  if (gkPrim().marker(d.shape, p.x - d.half, p.y - d.half, d.size)) {
    *hit = true;
    *outPoint = point;
  }
}

// The visible part of a segment from the previous pair (x2, y2) to the current (x1, y1).
bool clippedSegment(double x1, double y1, double x2, double y2, POINT* current, const Drawn& d) {
  GraphRec* g = G();
  int c1 = clipCode(x1, y1), c2 = clipCode(x2, y2);
  bool previousInside = c2 == 0;
  POINT previousPixel = previousInside ? fr.pixel(x2, y2) : POINT{};
  if (c1 == 0) *current = fr.pixel(x1, y1);
  for (int round = 0; (c1 || c2) && round < 8; round++) {
    if (c1 & c2) return false;
    int u = c1 ? c1 : c2;
    double x, y;
    if (u & 5) {
      double L = u & 1 ? fr.y.upperClip : fr.y.lowerClip;
      x = x1 + (x2 - x1) * (L - y1) / (y2 - y1);
      y = L;
    } else {
      double L = u & 8 ? fr.x.upperClip : fr.x.lowerClip;
      y = y1 + (y2 - y1) * (L - x1) / (x2 - x1);
      x = L;
    }
    if (u == c2) {
      x2 = x;
      y2 = y;
      c2 = clipCode(x2, y2);
    } else {
      x1 = x;
      y1 = y;
      c1 = clipCode(x1, y1);
    }
  }
  if (c1 || c2) return false;
  POINT a = fr.pixel(x2, y2), b = fr.pixel(x1, y1);
  gkPrim().moveTo(a.x, a.y);
  gkPrim().setLine(&g->seriesLine[d.slot]);
  bool hit = gkPrim().lineTo(b.x, b.y) != 0;
  if (previousInside) {
    gkPrim().setArea(&g->seriesArea[d.slot]);
    if (gkPrim().marker(d.shape, previousPixel.x - d.half, previousPixel.y - d.half, d.size)) hit = true;
  }
  return hit;
}

// One line with its markers, attributes of `slot`.
bool xyLine(int slot, int* outPoint) {
  GraphRec* g = G();
  int n = g->numData();
  double px = 0, py = 0;
  int i = 0;
  for (; i < n; i++) {
    // A first point with a value that is not finite is passed over like any later one.
    if (fr.rx.read(i, &px) && fr.ry.read(i, &py) && std::isfinite(px) && std::isfinite(py)) break;
  }
  if (i >= n) return false;
  int prevCode = clipCode(px, py), prevIndex = i;
  bool drawn = true, hit = false;
  POINT current = fr.pixel(px, py);
  if (prevCode == 0) gkPrim().moveTo(current.x, current.y);
  Drawn d{g->markers[slot].shape, g->getMarkerSizeRelative(slot), 0, slot};
  d.half = d.size / 2;
  gkPrim().setArea(&g->seriesArea[slot]);
  for (i++; i < n; i++) {
    double x, y;
    if (fr.rx.read(i, &x) && fr.ry.read(i, &y)) {
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      int code = clipCode(x, y);
      if (drawn && code == 0 && prevCode == 0) {
        gkPrim().setLine(&g->seriesLine[slot]);
        gkPrim().moveTo(current.x, current.y);
        POINT next = fr.pixel(x, y);
        if (gkPrim().lineTo(next.x, next.y)) {
          hit = true;
          *outPoint = i;
        }
        marker(d, current, prevIndex, outPoint, &hit);
        current = next;
      } else if (drawn) {
        if (clippedSegment(x, y, px, py, &current, d)) {
          hit = true;
          *outPoint = i;
        }
      } else if (code == 0) {
        current = fr.pixel(x, y);
        gkPrim().setLine(&g->seriesLine[slot]);
        gkPrim().moveTo(current.x, current.y);
      }
      px = x;
      py = y;
      prevCode = code;
      prevIndex = i;
      drawn = true;
    } else {
      if (drawn && prevCode == 0) marker(d, current, prevIndex, outPoint, &hit);
      drawn = false;
    }
  }
  if (drawn && prevCode == 0) marker(d, current, prevIndex, outPoint, &hit);
  return hit;
}

// The labels of a line beside its points inside the plot.
bool xyLabels(int labelSeries, int placementSeries, int* outPoint) {
  GraphRec* g = G();
  gkPrim().setText(&g->dataLabels.labelText);
  GKLabelPlacement pl = gkLineLabelPlacement(placementSeries, g->dataLabels.labelPosition);
  UINT old = gkDevice()->qcSetTextAlign(pl.align | TA_TOP);
  const RECT& f = g->plotFrame.rect;
  bool hit = false;
  char text[40];
  for (int i = 0; i < g->numData(); i++) {
    double x, y;
    if (!fr.rx.read(i, &x) || !fr.ry.read(i, &y) || !std::isfinite(x) || !std::isfinite(y) || clipCode(x, y)) continue;
    POINT p = fr.pixel(x, y);
    if (p.x < std::min(f.left, f.right) || p.x > std::max(f.left, f.right) || p.y < std::min(f.top, f.bottom) ||
        p.y > std::max(f.top, f.bottom))
      continue;
    text[0] = 0;
    if (!g->getLabel(i, labelSeries, text, 39, g->dataLabels.labelFormat) || !text[0]) continue;
    if (gkPrim().text(p.x + pl.dx, p.y + pl.dy, text, int(strlen(text)))) {
      hit = true;
      *outPoint = i;
    }
  }
  gkDevice()->qcSetTextAlign(old);
  return hit;
}


bool labelHit = false;

int xySeries(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  labelHit = false;
  int result = 0;
  for (int s = 0; s < g->numSeries(); s++) {
    int k = s & 15;
    setContexts(0, g->categoryAxis, s, Reader{0, true}, Reader{s, false});
    gkPushMarkerPen(k);
    int point = 0;
    if (xyLine(k, &point)) {
      *outSeries = s;
      *outPoint = point;
      labelHit = false;
      result = 1;
    }
    if (g->dataLabels.showDataLabels && xyLabels(s, s, &point)) {
      *outSeries = s;
      *outPoint = point;
      labelHit = true;
      result = 1;
    }
    gkPopMarkerPen(k);
  }
  return result;
}

int pairedSeries(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  labelHit = false;
  int result = 0;
  for (int i = 0; i + 1 < g->numSeries(); i += 2) {
    int slot = i & 15, p = (i / 2) & 15;
    setContexts(slot, g->categoryAxis, i + 1, Reader{i, false}, Reader{i + 1, false});
    gkPushMarkerPen(slot);
    int style = g->seriesInfo[slot].third ? g->seriesInfo[slot].third : 1;
    if (style == 1) {
      // The pair's markers are outlined with its line colour while it is drawn.
      SD_ATTRAREA& a = g->seriesArea[p];
      pushSaved(int(a.borderColor & 0xFFFF));
      pushSaved(int(a.borderColor >> 16));
      pushSaved(a.borderStyle);
      a.borderColor = g->seriesLine[p].color;
      a.borderStyle = 0;
      int point = 0;
      bool lineHit = xyLine(p, &point);
      a.borderStyle = popSaved();
      uint32_t hi = uint32_t(popSaved()), lo = uint32_t(popSaved());
      a.borderColor = (hi << 16) | (lo & 0xFFFF);
      if (lineHit) {
        *outSeries = i;
        *outPoint = point;
        labelHit = false;
        result = 1;
      }
      if (g->dataLabels.showDataLabels && xyLabels(i / 2, i / 2, &point)) {
        *outSeries = i;
        *outPoint = point;
        labelHit = true;
        result = 1;
      }
    }
    gkPopMarkerPen(slot);
  }
  return result;
}

void setRoles() {
  GraphRec* g = G();
  g->valueAxis.axisRole = 0;
  g->value2Axis.axisRole = 1;
  g->categoryAxis.axisRole = 2;
  g->valueAxis.axisFlags2 &= ~4u;
  g->value2Axis.axisFlags2 &= ~4u;
  g->categoryAxis.axisFlags2 |= 4;
}

void xyCompute() {
  GraphRec* g = G();
  if (g->numSeries() <= 0) {
    gkEngine().computeRefused = true;
    return;
  }
  g->computeFrame(230, 220);
  setRoles();
  g->titleBox.compute();
  g->legend.compute();
  gkXYExtremes();
  RECT& f = g->plotFrame.rect;
  bool automatic = g->plotFrame.flags & 1;
  if (automatic) {
    gkPrim().setText(&g->categoryAxis.axisText);
    int h = int(gkDevice()->qcGetTextMetrics()->tmHeight) * 3 / 2 + gkEngine().spacingY;
    g->categoryTitle.setLine2String(" ");
    g->categoryTitle.compute();
    f.bottom -= h + g->categoryTitle.height();
  }
  VALUEAXIS* axes[2] = {&g->valueAxis, &g->value2Axis};
  TEXTOBJECT* titles[2] = {&g->valueTitle, &g->value2Title};
  for (int k = 0; k < 2; k++) {
    axes[k]->pixelHigh = f.top;
    axes[k]->pixelLow = f.bottom;
    axes[k]->calcValueAxisScale(0);
    axes[k]->compute();
    char units[16];
    axes[k]->getUnitString(units);
    titles[k]->setLine2String(units);
    titles[k]->compute();
  }
  if (automatic) {
    f.left += g->valueAxis.roomWidth + g->valueTitle.width();
    f.right -= g->value2Title.width() + g->value2Axis.roomWidth;
  }
  g->plotFrame.orderCorners();
  VALUEAXIS& x = g->categoryAxis;
  x.pixelHigh = f.right;
  x.pixelLow = f.left;
  x.calcValueAxisScale(0);
  x.compute();
  char units[16];
  x.getUnitString(units);
  g->categoryTitle.setLine2String(units);
  g->categoryTitle.compute();
  g->valueAxis.position(f.left, f.bottom, f.right, f.top);
  g->value2Axis.position(f.right, f.bottom, f.left, f.top);
  x.position(f.bottom, f.left, f.top, f.right);
  g->legend.autoPlace();
  gkPlaceAxisTitles();
}

void pairedCompute() {
  GraphRec* g = G();
  g->computeFrame(230, 220);
  setRoles();
  g->titleBox.compute();
  int n = g->numSeries();
  g->setNumSeries(n / 2);
  g->legend.compute();
  g->setNumSeries(n);
  VALUEAXIS* axes[3] = {&g->valueAxis, &g->value2Axis, &g->categoryAxis};
  TEXTOBJECT* titles[4] = {&g->valueTitle, &g->value2Title, &g->categoryTitle, &g->seriesTitle};
  for (VALUEAXIS* a : axes) a->computeXYMaxAndMin();
  for (VALUEAXIS* a : axes) a->compute();
  for (int k = 0; k < 4; k++)
    if (g->axis(k)->axisFlags & 8) titles[k]->setLine2String("");
  for (int k = 0; k < 3; k++) titles[k]->compute();
  RECT& f = g->plotFrame.rect;
  if (g->plotFrame.flags & 1) {
    f.left += g->valueAxis.roomWidth + g->valueTitle.width();
    f.right -= g->value2Title.width() + g->value2Axis.roomWidth;
    f.bottom -= g->categoryTitle.height() + g->categoryAxis.roomHeight;
  }
  g->plotFrame.orderCorners();
  g->valueAxis.position(f.left, f.bottom, f.right, f.top);
  g->value2Axis.position(f.right, f.bottom, f.left, f.top);
  g->categoryAxis.position(f.bottom, f.left, f.top, f.right);
  for (int k = 0; k < 3; k++) {
    axes[k]->calcValueAxisScale(0);
    char units[16];
    axes[k]->getUnitString(units);
    titles[k]->setLine2String(units);
  }
  g->legend.autoPlace();
  gkPlaceAxisTitles();
}

void xyAxes() {
  GraphRec* g = G();
  g->valueAxis.draw();
  g->valueTitle.draw();
  g->value2Axis.draw();
  g->value2Title.draw();
  g->categoryAxis.draw();
  g->categoryTitle.draw();
  g->seriesAxis.draw();
  g->seriesTitle.draw();
}

void draw() {
  int s = 0, p = 0;
  gkClipToPlotFrame(nullptr);
  pairedType() ? pairedSeries(&s, &p) : xySeries(&s, &p);
  gkUnclip();
}

int hit(int, int, int* series, int* point) {
  int r = pairedType() ? pairedSeries(series, point) : xySeries(series, point);
  if (!r) return 11;
  return labelHit ? 45 : 19;
}

// The legend of the paired types has one entry per pair.
void pairedLegend(LEGEND* l) {
  GraphRec* g = G();
  int n = g->numSeries();
  g->setNumSeries(n / 2);
  l->draw();
  g->setNumSeries(n);
}
int pairedHitParts(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  int n = g->numSeries();
  g->setNumSeries(n / 2);
  int r = gkCategoryHit(x, y, series, point);
  g->setNumSeries(n);
  return r;
}

// Nibs at the first, middle and last point where they can be drawn.
int lineNibs(POINT* p, int* count, int tag, int series) {
  GraphRec* g = G();
  int n = g->numData();
  int pts[3] = {0, n / 2, n - 1};
  int m = n > 2 ? 3 : n;
  const RECT& f = g->plotFrame.rect;
  POINT centre{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  bool paired = pairedType();
  *count = 0;
  char text[40];
  for (int j = 0; j < m; j++) {
    double x, y;
    bool ok = fr.rx.read(pts[j], &x) && fr.ry.read(pts[j], &y) && std::isfinite(x) && std::isfinite(y) &&
              clipCode(x, y) == 0;
    if (!ok) {
      if (paired) p[(*count)++] = centre;
      continue;
    }
    POINT q = fr.pixel(x, y);
    if (tag == 45) {
      text[0] = 0;
      if (g->getLabel(pts[j], series, text, 39, g->dataLabels.labelFormat) && text[0]) {
        gkPrim().setText(&g->dataLabels.labelText);
        GKLabelPlacement pl = gkLineLabelPlacement(series, g->dataLabels.labelPosition);
        POINT e = gkPrim().textExtent(text);
        int w = int(e.x), h = int(e.y);
        q.x += pl.align == TA_LEFT ? w / 2 + pl.dx : pl.align == TA_RIGHT ? pl.dx - w / 2 : pl.dx;
        q.y += h / 2 + pl.dy;
      }
    }
    p[(*count)++] = q;
  }
  return paired || *count > 0 ? 1 : 0;
}

int xyNibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  if (tag != 19 && tag != 45 && tag != 48) return gkCategoryNibs(p, count, tag, series, point);
  setContexts(0, g->categoryAxis, series, Reader{0, true}, Reader{series, false});
  return lineNibs(p, count, tag, series);
}

int pairedNibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  if (tag != 19 && tag != 48) return gkCategoryNibs(p, count, tag, series, point);
  setContexts(series & 15, g->categoryAxis, series + 1, Reader{series, false}, Reader{series + 1, false});
  return lineNibs(p, count, tag, series);
}

}  // namespace gkxy

void gkBindXY(int type, ChartDescriptor& d) {
  using namespace gkxy;
  d.compute = type == 19 ? xyCompute : pairedCompute;
  d.draw1 = gkCategoryDrawFrame;
  d.draw2 = xyAxes;
  d.draw3 = draw;
  d.begin = gkCategoryBegin;
  d.end = gkCategoryEnd;
  if (type != 19) d.drawLegend = pairedLegend;
  d.nibs = type == 19 ? xyNibs : type == 0 ? pairedNibs : gkCategoryNibs;
  d.hit1 = type == 19 ? gkCategoryHit : pairedHitParts;
  d.hit2 = hit;
  d.extent = Get2dExtent;
}

// The XY extremes: X of series 0 from the XY-data call-back, Y of every series on its axis.
void gkXYExtremes() {
  GraphRec* g = gkChart();
  VALUEAXIS& xa = g->categoryAxis;
  bool any = false;
  double lo = 0, hi = 0;
  for (int p = 0; p < g->numData(); p++) {
    double pair[2];
    if (!g->getXYData(p, 0, pair)) continue;
    if (!any || pair[0] < lo) lo = pair[0];
    if (!any || pair[0] > hi) hi = pair[0];
    any = true;
  }
  xa.dataMin = any ? lo : 1;
  xa.dataMax = any ? hi : 100;
  bool found[2] = {false, false};
  double low[2] = {1, 1}, high[2] = {100, 100};
  for (int s = 0; s < g->numSeries(); s++) {
    int k = g->seriesInfo[s & 15].axis ? 1 : 0;
    for (int p = 0; p < g->numData(); p++) {
      double v;
      if (!g->getData(p, s, &v)) continue;
      if (!found[k] || v < low[k]) low[k] = v;
      if (!found[k] || v > high[k]) high[k] = v;
      found[k] = true;
    }
  }
  g->valueAxis.dataMin = low[0];
  g->valueAxis.dataMax = high[0];
  g->value2Axis.dataMin = low[1];
  g->value2Axis.dataMax = high[1];
}
