// Radar charts: one spoke per data point round the centre of a circular plot, each series a
// closed figure whose radius follows the value along the spokes, its sides arcs stepped by the
// degree; the value axis repeated on every spoke as a web of ticks and grid ellipses, and the
// category labels round the outside.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chartctx.h"
#include "engine.h"

namespace gkradar {


// The centre of the plot, shared by the functions below. radarBegin and radarCompute set it, and
// the points are wrong if the plot frame changes afterwards.
int cx = 0, cy = 0;
// Where the figure being traced has got to. radarFigure sets the start and radarSegment moves it
// on, so the segments of one figure must be taken in order.
int previousAngle = 0, previousRadius = 0;
// Holds the plot frame from radarBegin to radarEnd, when the begin step squares a frame whose
// automatic flag is off.
RECT savedPlot{};


double aspect() {
  const RECT& f = G()->plotFrame.rect;
  int h = f.bottom - f.top;
  // Radii are measured vertically and widened by this ratio to give x. A frame without height
  // counts as square.
  return h ? double(f.right - f.left) / h : 1;
}

POINT place(int angle, int r, double asp) {
  double w = r * asp;
  // Turning a value that is not finite or too large for an int into one is undefined, so it
  // becomes 0 and the point falls on the vertical through the centre. For r = 100 and a ratio of
  // 1.5, the horizontal radius is 150.
  int rw = std::isfinite(w) && std::fabs(w) < 2e9 ? int(w) : 0;
  return {cx + mulDiv(rw, icos(angle), 32768), cy + mulDiv(r, isin(angle), 32668)};
}

std::vector<int> spokes() {
  int n = G()->numData();
  std::vector<int> a;
  if (n <= 0) return a;
  // A full turn in tenths of a degree, starting straight up at -900. Four points give -900, -1800,
  // -2700 and -3600; the end at -4500 is the first spoke again and is not taken.
  EvenSpaces e(-900, -4500, n);
  for (int i = 0; i < n; i++) a.push_back(e.next());
  return a;
}

// The radius of a point's value; a point without one sits at the centre.
int radiusOf(int point, int series, bool* has = nullptr) {
  GraphRec* g = G();
  double v;
  bool ok = g->getData(point, series, &v);
  if (has) *has = ok;
  // Callers that must tell a missing value from one lying at the centre have to pass has, as both
  // give radius 0.
  if (!ok) return 0;
  if (gkSeriesScale.logarithmic) v = log10OfValue(v);
  // gkScaleData gives a height on the upright axis, which starts at the centre, so the distance
  // from cy is the radius. The scale of the series must have been set with gkSetSeriesScale
  // before.
  return cy - gkScaleData(v);
}

int radarSegment(int A, int R, double asp, POINT* end) {
  // One step for each degree. From -900 to -1800 there are 90 steps and 91 points, the start
  // included.
  int steps = std::abs((A - previousAngle) / -10);
  // With more than 360 points, neighbours can fall on the same degree. No arc is drawn then, and
  // the figure stays where it is.
  if (steps == 0) {
    *end = place(previousAngle, previousRadius, asp);
    return 0;
  }
  // The radius changes evenly along with the angle, so a side between two different values bends
  // as a spiral and one between equal values follows the grid ellipse.
  EvenSpaces radii(previousRadius, R, steps);
  std::vector<POINT> pts;
  pts.reserve(size_t(steps) + 1);
  for (int k = 0; k <= steps; k++) {
    if (k > 0) previousAngle -= 10;
    previousRadius = radii.next();
    pts.push_back(place(previousAngle, previousRadius, asp));
  }
  *end = pts.back();
  int index = 0;
  // Zero when drawing. In the hit test it tells whether any part of the arc was hit; which degree
  // it was does not matter to the caller.
  return gkPrim().polyline(pts.data(), int(pts.size()), &index);
}

bool radarFigure(int s, int* outPoint) {
  GraphRec* g = G();
  int n = g->numData();
  int j = 0;
  bool has = false;
  int r0 = 0;
  for (; j < n; j++) {
    r0 = radiusOf(j, s, &has);
    if (has) break;
  }
  // A series without a single value has no figure.
  if (j >= n) return false;
  double asp = aspect();
  previousAngle = -900;
  previousRadius = r0;
  POINT vertex{cx, cy - r0};
  // There are 16 sets of formatting, and series beyond them start again at the first. In reverse
  // order, series 1 of 5 takes slot 3.
  int slot = (g->reverseSeries ? g->numSeries() - 1 - s : s) & 15;
  int shape = g->markers[slot].shape, size = g->getMarkerSizeRelative(slot), half = size / 2;
  bool hit = false;
  for (int i = j + 1; i < n; i++) {
    // A later point without a value has radius 0, so the figure runs in to the centre there and is
    // not broken.
    int r = radiusOf(i, s);
    gkPrim().setLine(&g->seriesLine[slot]);
    // Rounded to whole degrees, so the steps of 10 in radarSegment land exactly on it. For point 1
    // of 7, 360 / 7 gives 51 and the angle is -1410.
    int angle = -10 * (i * 360 / n) - 900;
    POINT end;
    if (radarSegment(angle, r, asp, &end)) {
      *outPoint = i;
      hit = true;
    }
    gkPrim().setArea(&g->seriesArea[slot]);
    // The marker belongs to the start of the arc just drawn, so it covers the beginning of that
    // arc as well as the end of the one before. In the hit test the marker is tried after the arc
    // and wins: at i = 3 the arc reports 3, but a hit marker changes that to 2.
    if (gkPrim().marker(shape, vertex.x - half, vertex.y - half, size)) {
      *outPoint = i - 1;
      hit = true;
    }
    vertex = end;
  }
  // The loop has left the area and line of a marker selected, or has not run at all, so the line
  // is chosen again. A single point goes straight to the closing segment, which is then a full
  // turn at one radius.
  gkPrim().setLine(&g->seriesLine[slot]);
  POINT end;
  // The closing segment belongs to the last point.
  if (radarSegment(-4500, r0, asp, &end)) {
    *outPoint = n - 1;
    hit = true;
  }
  gkPrim().setArea(&g->seriesArea[slot]);
  if (gkPrim().marker(shape, vertex.x - half, vertex.y - half, size)) {
    *outPoint = n - 1;
    hit = true;
  }
  return hit;
}

bool radarLabels(int s, int* outPoint) {
  GraphRec* g = G();
  if (!g->dataLabels.showDataLabels) return false;
  gkPrim().setText(&g->dataLabels.labelText);
  // The alignment and the offsets belong together: both are needed to put the text on the chosen
  // side of the point.
  GKLabelPlacement pl = gkLineLabelPlacement(s, g->dataLabels.labelPosition);
  UINT old = dev()->qcSetTextAlign(pl.align | TA_TOP);
  std::vector<int> a = spokes();
  double asp = aspect();
  bool hit = false;
  char text[40];
  for (int p = 0; p < int(a.size()); p++) {
    bool has;
    int r = radiusOf(p, s, &has);
    text[0] = 0;
    // The length of 39 leaves room for the closing zero in text. A point without a value gets no
    // label, although the figure passes through the centre for it.
    if (!has || !g->getLabel(p, s, text, 39, g->dataLabels.labelFormat) || !text[0]) continue;
    POINT q = place(a[size_t(p)], r, asp);
    if (gkPrim().text(q.x + pl.dx, q.y + pl.dy, text, int(strlen(text)))) {
      *outPoint = p;
      hit = true;
      // Leaves the loop and not the function, so the alignment is still put back below.
      break;
    }
  }
  dev()->qcSetTextAlign(old);
  return hit;
}


int radarSeries(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  // The answer if nothing is hit, the same code radarHitParts gives for the plot area; 8 is a
  // figure and 45 a data label. Series and point are written on a hit alone.
  int result = 11;
  gkPrim().setText(&g->dataLabels.labelText);
  for (int s = 0; s < g->numSeries(); s++) {
    int k = s & 15;
    // The scale has to be set before radarFigure and radarLabels, as both turn values into radii
    // through it.
    gkSetSeriesScale(s, g->valueAxis);
    gkPushMarkerPen(k);
    int point = 0;
    if (radarFigure(s, &point)) {
      *outSeries = s;
      *outPoint = point;
      result = 8;
    }
    gkPopMarkerPen(k);
    // Labels are tried after the figure, and later series after earlier ones. A later hit replaces
    // the one before, so what was drawn on top is what gets picked.
    if (radarLabels(s, &point)) {
      *outSeries = s;
      *outPoint = point;
      result = 45;
    }
  }
  return result;
}

void radarBegin() {
  GraphRec* g = G();
  // A frame with the flag set was already squared by radarCompute. Any other keeps its own shape
  // outside the pass, so it is saved, squared for the pass and given back by radarEnd.
  if (!(g->plotFrame.flags & 1)) {
    savedPlot = g->plotFrame.rect;
    g->plotFrame.rect = gkSquareOnDevice(g->plotFrame.rect);
  }
  gkCategoryBegin();
  const RECT& f = g->plotFrame.rect;
  // Taken after the squaring, or the centre would be that of the old frame.
  cx = (f.left + f.right) / 2;
  cy = (f.top + f.bottom) / 2;
}

void radarEnd() {
  GraphRec* g = G();
  gkCategoryEnd();
  if (!(g->plotFrame.flags & 1)) g->plotFrame.rect = savedPlot;
}

void radarCompute() {
  GraphRec* g = G();
  bool below = g->legend.shown && (g->legend.flags & 1) && g->legend.placement == 0;
  // The frame is asked for with 140 in place of 180 when an automatic legend with placement 0 is
  // shown.
  g->computeFrame(below ? 140 : 180, below ? 140 : 180);
  g->zeroAxisExtents();
  // The title may push the top of the plot frame down, so it must be done before the frame is
  // squared and the centre taken.
  g->titleBox.compute();
  g->legend.compute();
  VALUEAXIS& a = g->valueAxis;
  a.computeMaxAndMin(1);
  a.compute();
  RECT& f = g->plotFrame.rect;
  if (g->plotFrame.flags & 1) f = gkSquareOnDevice(f);
  cx = (f.left + f.right) / 2;
  cy = (f.top + f.bottom) / 2;
  // The axis stands on the upper radius, from the centre to the top of the frame. The ticks and
  // radiusOf measure from cy and rely on this.
  a.position(cx, cy, cx + 10, f.top);
  a.calcValueAxisScale(0);
  char units[16];
  a.getUnitString(units);
  // The unit text is part of the title, so it is set before the title is measured and placed.
  g->valueTitle.setLine2String(units);
  g->valueTitle.compute();
  g->valueTitle.moveTo(a.rect.left - g->valueTitle.width() - a.tickGap,
                       (a.rect.top + a.rect.bottom - g->valueTitle.height()) / 2);
}

void radarBackground() {
  GraphRec* g = G();
  OVDriverForQC* d = dev();
  GRAPHFRAME& f = g->plotFrame;
  // The pattern is changed in the chart itself for a monochrome device, so the old value is saved
  // and put back at the end.
  pushSaved(f.area.pattern);
  if (d->qcMonochrome()) f.area.pattern = 0;
  d->qcSetArea(&f.area);
  POINT far = gkOnePixelOut({f.rect.right, f.rect.bottom});
  d->qcEllipse(f.rect.left, f.rect.top, far.x, far.y);
  d->qcSetArea(&f.area);
  f.area.pattern = popSaved();
}

// A tick across spoke a at (x, y) in the chart's tick style.
void radarTick(int x, int y, int a, int d1, int d2) {
  int style = G()->valueAxis.tickStyle;
  // The two ends lie a quarter turn to either side of the spoke, d1 away on one side and d2 on the
  // other. Style 1 draws the first half, 2 the second and 5 the whole; any other leaves a line of
  // no length.
  POINT p1{x - d1 * icos(a - 900) / 32768, y + d1 * isin(a - 900) / 32668};
  POINT p2{x - d2 * icos(a + 900) / 32768, y + d2 * isin(a + 900) / 32668};
  switch (style) {
    case 1:
      gkPrim().moveTo(p1.x, p1.y);
      gkPrim().lineTo(x, y);
      break;
    case 2:
      gkPrim().moveTo(x, y);
      gkPrim().lineTo(p2.x, p2.y);
      break;
    case 5:
      gkPrim().moveTo(p1.x, p1.y);
      gkPrim().lineTo(p2.x, p2.y);
      break;
    default:
      gkPrim().moveTo(x, y);
      gkPrim().lineTo(x, y);
      break;
  }
}

// The grid ellipse of radius d round the centre, not filled.
void gridEllipse(int d, const SD_ATTRLINE& line, double f) {
  OVDriverForQC* o = dev();
  gkPrim().setLine(&line);
  // With the null brush selected, the ellipse leaves the plot and the smaller ellipses visible.
  // The old brush has to go back, since the device context is shared.
  HGDIOBJ old = SelectObject(o->drawDC, GetStockObject(NULL_BRUSH));
  // A radius of 50 with a ratio of 1.5 gives a box 75 either way across and 50 either way down.
  int w = int(d * f);
  gkPrim().ellipse(cx - w, cy - d, cx + w, cy + d);
  SelectObject(o->drawDC, old);
}

// The logarithmic value axis on every spoke: a tick and a grid ellipse per decade, the minor
// ticks and ellipses between decades at the logarithms of 2 to 9, the labels beside the first.
void drawLogRadarAxis() {
  GraphRec* g = G();
  VALUEAXIS& a = g->valueAxis;
  OVDriverForQC* d = dev();
  int mnF, mnT, mjF, mjT;
  a.computeTicks(&mnF, &mnT, &mjF, &mjT);
  gkPrim().setText(&a.axisText);
  uint16_t align;
  int labelX;
  a.computeAxisLabels(std::min(mjF, mjT), std::max(mjF, mjT), &align, &labelX);
  UINT oldAlign = d->qcSetTextAlign(align);
  const TEXTMETRICA* tm = d->qcGetTextMetrics();
  int halfLabel = tm ? tm->tmHeight / 2 : 0;
  gkPrim().setLine(&a.tickLine);
  int showMinor = 0, count = 0, decadeStep = 1;
  double mult = 10;
  a.setupLogLabels(&showMinor, &count, &mult, &decadeStep);
  // Without a usable number of decades, no tick or label is drawn, but the alignment is still
  // restored and the title drawn.
  if (count > 0 && count <= 8192) {
    double f = aspect();
    std::vector<int> angles = spokes();
    // With no data there are no spokes; one pointing straight up lets the axis still appear.
    if (angles.empty()) angles.push_back(-900);
    for (size_t sp = 0; sp < angles.size(); sp++) {
      bool first = sp == 0;
      int angle = angles[sp];
      // The number of decades marked is one more than the spaces between them. At least one space
      // is asked for, even when there is a single mark.
      EvenSpaces pos(cy, a.pixelHigh, std::max(count - 1, 1));
      double v = std::pow(10.0, a.logLow);
      int e = a.logLow;
      auto tick = [&](int y, int from, int to, const SD_ATTRLINE& line) {
        gkPrim().setLine(&line);
        // The first spoke is the upright axis itself, so its ticks use the axis positions as they
        // are. On the others, the same distances from the axis are turned to cross the spoke.
        if (first) {
          gkPrim().moveTo(from, y);
          gkPrim().lineTo(to, y);
        } else {
          POINT at = place(angle, cy - y, f);
          radarTick(at.x, at.y, angle, std::abs(a.axisPos - from), std::abs(a.axisPos - to));
        }
      };
      for (int j = 0; j < count; j++) {
        int y = pos.next(), dist = cy - y;
        if (!first || j >= 1) tick(y, mjF, mjT, a.tickLine);
        // Each ellipse goes round all the spokes, so it is drawn with the first one alone; at
        // distance 0 there is nothing to draw.
        if (a.majorGrid && first && dist != 0) gridEllipse(dist, a.gridLine, f);
        if ((a.axisFlags & 1) && first) {
          char text[64] = "";
          // Beyond three decades from 1 the label shows the power: 10000 is written as 1E4, while
          // 1000 goes through the number format.
          if (e < -3 || e > 3)
            snprintf(text, sizeof text, "1E%d", e);
          else
            g->realToStr(v, text, a.numberFormat);
          v *= mult;
          e += decadeStep;
          gkPrim().text(labelX, y - halfLabel, text, int(strlen(text)));
        }
        // After the last decade there is no next one to take the span from.
        if (j == count - 1) break;
        if (!showMinor) continue;
        int span = pos.peek() - y;
        for (int p = 2; p <= 9; p++) {
          // For p = 2 with decades at y = 300 and 200, the span is -100, the offset -30.1 + 0.5 is
          // cut to -29, and the tick stands at 271.
          int ym = int(span * std::log10(double(p)) + 0.5) + y;
          if (a.tickStyle != 0) tick(ym, mnF, mnT, a.minorTickLine);
          if (a.minorGrid && first) gridEllipse(cy - ym, a.minorGridLine, f);
        }
      }
    }
  }
  d->qcSetTextAlign(oldAlign);
  g->valueTitle.draw();
}

// The value axis on every spoke: ticks, grid ellipses and the labels beside the first spoke.
void drawRadarAxis() {
  GraphRec* g = G();
  VALUEAXIS& a = g->valueAxis;
  if (!a.shown) return;
  if (a.logScale) return drawLogRadarAxis();
  OVDriverForQC* d = dev();
  if (!(a.step > 0)) setChartError(GKERR_STEP);
  if (a.minorTicks < 0) setChartError(GKERR_TICKS);
  double range = std::fabs(a.maxValue - a.minValue), step = std::fabs(a.step);
  // Range and step are both divided, so the number of ticks stays the same and the step fits the
  // labels. With a divisor of 1000, a step of 2000 counts as 2.
  if (a.axisFlags & 8 && a.unitDivisor != 0) {
    range /= a.unitDivisor;
    step /= a.unitDivisor;
  }
  // Four minor ticks cut each step into five parts.
  double minor = step / (std::max(a.minorTicks, 0) + 1);
  // Kept as a float so that a quotient such as 9.9999999999 becomes 10 and the last tick is not
  // lost when it is cut to an int.
  float m = float(range / minor);
  if (!(step > 0) || !std::isfinite(m) || range == 0) {
    g->valueTitle.draw();
    return;
  }
  // The count sets the length of the loop on each spoke, so a tiny step is stopped here and just
  // the title is drawn.
  if (m > 8192) {
    setChartError(GKERR_TICKS);
    g->valueTitle.draw();
    return;
  }
  int k = int(m);
  int outer = a.pixelHigh;
  // The last whole step may fall short of the rim. With a range of 10, parts of 3 and a length of
  // 100, three parts fit and the last tick is 90 from the centre.
  int lastY = int((outer - cy) * std::floor(range / minor) * minor / range) + cy;
  int mnF, mnT, mjF, mjT;
  a.computeTicks(&mnF, &mnT, &mjF, &mjT);
  gkPrim().setText(&a.axisText);
  uint16_t align;
  int labelX;
  a.computeAxisLabels(std::min(mjF, mjT), std::max(mjF, mjT), &align, &labelX);
  UINT oldAlign = d->qcSetTextAlign(align);
  double v = a.minValue;
  if (a.axisFlags & 8 && a.unitDivisor != 1 && a.unitDivisor != 0) v /= a.unitDivisor;
  int halfLabel = int(d->qcGetTextExtent("X").y) / 2;
  // Adding up steps can leave a tiny remainder where zero is meant. A label value smaller than
  // this counts as 0.
  double t = step * 1e-8;
  if (!std::isfinite(t)) t = 2.2250738585072014e-308;
  double f = aspect();
  std::vector<int> angles = spokes();
  if (angles.empty()) angles.push_back(-900);
  bool reversed = a.reversed();
  for (size_t sp = 0; sp < angles.size(); sp++) {
    bool first = sp == 0;
    int angle = angles[sp];
    // On a reversed axis the positions run from the outside in while the values still rise, so the
    // smallest value lies outermost.
    EvenSpaces pos(reversed ? lastY : cy, reversed ? cy : lastY, std::max(k, 1));
    // Zero means a major tick is due. That tick sets the counter to the number of minor ticks, so
    // with four of them the major ones fall at i = 0, 5, 10.
    int counter = 0;
    double value = v;
    for (int i = 0; i <= k; i++) {
      int y = pos.next(), dist = cy - y;
      POINT at = place(angle, dist, f);
      if (counter > 0) {
        counter--;
        if (a.minorGrid && first && a.minorGridLine.style != 5) gridEllipse(dist, a.minorGridLine, f);
        if (a.tickStyle != 0 && a.minorGridLine.style == 5) {
          gkPrim().setLine(&a.minorTickLine);
          if (first) {
            gkPrim().moveTo(mnF, y);
            gkPrim().lineTo(mnT, y);
          } else {
            radarTick(at.x, at.y, angle, std::abs(a.axisPos - mnF), std::abs(a.axisPos - mnT));
          }
        }
      } else {
        counter = std::max(a.minorTicks, 0);
        // No ellipse is drawn at the first and the last position. A grid line of style 5 gets
        // ticks on the spokes in place of the ellipses.
        if (a.majorGrid && i > 0 && i < k && first && a.gridLine.style != 5) gridEllipse(dist, a.gridLine, f);
        if (a.gridLine.style == 5) {
          gkPrim().setLine(&a.tickLine);
          if (first) {
            gkPrim().moveTo(mjF, y);
            gkPrim().lineTo(mjT, y);
          } else {
            radarTick(at.x, at.y, angle, std::abs(a.axisPos - mjF), std::abs(a.axisPos - mjT));
          }
        }
        if ((a.axisFlags & 1) && first) {
          if (std::fabs(value) < t) value = 0;
          char text[64];
          if (g->realToStr(value, text, a.numberFormat)) gkPrim().text(labelX, y - halfLabel, text, int(strlen(text)));
          // Moved on along with the labels, which are written beside the first spoke; the other
          // spokes have no use for it.
          value += step;
        }
      }
    }
  }
  d->qcSetTextAlign(oldAlign);
  g->valueTitle.draw();
}

// The category labels round the outside; answers whether one was hit.
int drawCategoryRadarAxis() {
  GraphRec* g = G();
  VALUEAXIS& c = g->categoryAxis;
  if (!c.shown || !(c.axisFlags & 1)) return 0;
  OVDriverForQC* d = dev();
  gkPrim().setText(&c.axisText);
  const RECT& f = g->plotFrame.rect;
  int hw = (f.right - f.left) / 2, hh = (f.bottom - f.top) / 2;
  // The labels stand the width of one letter outside the rim.
  int gap = int(d->qcGetTextExtent("X").x);
  std::vector<int> a = spokes();
  int hit = 0;
  char text[40];
  for (int i = 0; i < int(a.size()); i++) {
    text[0] = 0;
    if (!g->getLabel(-2, i, text, 39, 0) || !text[0]) continue;
    int co = icos(a[size_t(i)]), si = isin(a[size_t(i)]);
    POINT p{cx + mulDiv(hw + gap, co, 32768), cy + mulDiv(hh + gap, si, 32668)};
    // The text is aligned to grow away from the plot: a label right of the centre starts at its
    // point, one on the left ends there. Within one unit of the vertical it is centred.
    UINT align = (p.x > cx + 1 ? TA_LEFT : p.x < cx - 1 ? TA_RIGHT : TA_CENTER) | (p.y > cy + 1 ? TA_TOP : TA_BOTTOM);
    UINT old = d->qcSetTextAlign(align);
    // The loop does not stop at a hit, and with the drawing set installed the answer stays 0.
    if (gkPrim().text(p.x, p.y, text, int(strlen(text)))) hit = 1;
    d->qcSetTextAlign(old);
  }
  return hit;
}

void radarAxes() {
  GraphRec* g = G();
  const RECT& f = g->plotFrame.rect;
  int hw = (f.right - f.left) / 2, hh = (f.bottom - f.top) / 2;
  gkPrim().setLine(&g->categoryAxis.gridLine);
  for (int a : spokes()) {
    gkPrim().moveTo(cx, cy);
    gkPrim().lineTo(cx + mulDiv(hw, icos(a), 32768), cy + mulDiv(hh, isin(a), 32668));
  }
  // The settings changed for the drawing are saved and restored in pairs, each pop before the next
  // push, so the tick style and the units position cannot change places.
  pushSaved(g->valueAxis.tickStyle);
  g->valueAxis.originPixel = cy;
  drawRadarAxis();
  g->valueAxis.tickStyle = popSaved();
  pushSaved(g->categoryAxis.unitsPosition);
  g->categoryAxis.unitsPosition = 0;
  drawCategoryRadarAxis();
  g->categoryAxis.unitsPosition = popSaved();
}

void radarDraw() {
  int s = 0, p = 0;
  radarSeries(&s, &p);
}

// The coordinates are not used: the hit primitives read the point from the engine, so it must be
// set there and the hit-test set installed before the call.
int radarHitSeries(int, int, int* series, int* point) { return radarSeries(series, point); }

int radarHitParts(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  POINT p{x, y};
  if (g->valueAxis.shown && g->valueAxis.inside(p)) return 12;
  if (g->valueTitle.inside(p)) return 26;
  // Retraces the labels through the installed primitives, while the other tests here compare
  // rectangles. The smaller parts come first and the plot frame last, as it would otherwise claim
  // what lies over it.
  if (drawCategoryRadarAxis()) return 2;
  if (g->titleBox.inside(p)) return g->titleBox.hittest(x, y);
  if (g->legend.inside(p)) return g->legend.hittest(x, y, series);
  if (g->plotFrame.inside(p)) return 11;
  (void)point;
  return 6;
}

int radarNibs(POINT* out, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  if (tag == 48) tag = 8;
  int n = g->numData();
  // The first, middle and last points carry the nibs: 0, 4 and 7 of 8. With fewer than three
  // points m limits how many are read, and with none the answer is 0.
  int pts[3] = {0, n / 2, n - 1};
  int m = n >= 3 ? 3 : n;
  if (n == 2) pts[1] = 1;
  std::vector<int> a = spokes();
  const RECT& f = g->plotFrame.rect;
  switch (tag) {
    case 2: {
      int hw = (f.right - f.left) / 2, hh = (f.bottom - f.top) / 2;
      for (int j = 0; j < m; j++) {
        int an = a[size_t(pts[j])];
        out[j] = {cx + mulDiv(hw, icos(an), 32768), cy + mulDiv(hh, isin(an), 32668)};
      }
      *count = m;
      return m > 0;
    }
    case 4:
    case 5:
    case 11:
    case 12: {
      const RECT& r = tag == 4 ? g->titleBox.rect : tag == 5 ? g->legend.rect : tag == 11 ? f : g->valueAxis.rect;
      // Four corners are written here, so out must have room for at least four points.
      gkRectNibs(out, &r);
      *count = 4;
      return 1;
    }
    case 8:
    case 9:
    case 45: {
      // radiusOf below needs the scale of this series, which may not be the one set last.
      gkSetSeriesScale(series, g->valueAxis);
      double asp = aspect();
      if (tag == 45) gkPrim().setText(&g->dataLabels.labelText);
      GKLabelPlacement pl = gkLineLabelPlacement(series, g->dataLabels.labelPosition);
      char text[40];
      for (int j = 0; j < m; j++) {
        int p = pts[j];
        POINT q = place(a[size_t(p)], radiusOf(p, series), asp);
        if (tag == 45) {
          text[0] = 0;
          if (g->getLabel(p, series, text, 39, g->dataLabels.labelFormat) && text[0]) {
            POINT e = gkPrim().textExtent(text);
            int w = int(e.x), h = int(e.y);
            // Moves the nib from the anchor to the middle of the label. A left-aligned label 40
            // wide puts it 20 to the right of the offset position, a right-aligned one 20 to the
            // left. Without a label text it stays on the point.
            q.x += pl.align == TA_LEFT ? w / 2 + pl.dx : pl.align == TA_RIGHT ? pl.dx - w / 2 : pl.dx;
            q.y += h / 2 + pl.dy;
          }
        }
        out[j] = q;
      }
      *count = m;
      return m > 0;
    }
    default: return 0;
  }
}

}  // namespace gkradar

void gkBindRadar(ChartDescriptor& d) {
  using namespace gkradar;
  // draw3 and hit2 both end in radarSeries, so a change to how a series is traced affects drawing
  // and picking alike.
  d.compute = radarCompute;
  d.draw1 = radarBackground;
  d.draw2 = radarAxes;
  d.draw3 = radarDraw;
  d.begin = radarBegin;
  d.end = radarEnd;
  d.nibs = radarNibs;
  d.hit1 = radarHitParts;
  d.hit2 = radarHitSeries;
}
