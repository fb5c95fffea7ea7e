// Layout and drawing of the axes: the room a value axis takes for its labels and ticks, its
// rectangle, ticks, grid lines, origin line, labels and units caption, and the category axis
// with its rows of host labels along the category slots.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace {

// Move and line primitives along the axis: a horizontal axis works in (along, across)
// coordinates and exchanges them on the way to the primitives.
struct AxisPen {
  // True for a horizontal axis, where the position along the axis is x; otherwise it is y.
  bool swap;
  void move(int along, int across) const {
    if (swap)
      gkPrim().moveTo(along, across);
    else
      gkPrim().moveTo(across, along);
  }
  void line(int along, int across) const {
    if (swap)
      gkPrim().lineTo(along, across);
    else
      gkPrim().lineTo(across, along);
  }
  // Draws a tick or grid line: it stays at one place along the axis and runs from one across
  // position to the other.
  void across(int at, int from, int to) const {
    move(at, from);
    line(at, to);
  }
};

int textHeight() {
  const TEXTMETRICA* tm = dev()->qcGetTextMetrics();
  return tm ? tm->tmHeight : 0;
}

POINT extentOf(const char* s) { return gkPrim().textExtent(s); }

void writeText(int x, int y, const char* s) { gkPrim().text(x, y, s, int(strlen(s))); }

// Labels of chart types whose values are shares are written as percentages.
int labelFormat(const VALUEAXIS& a) {
  int t = gkChart() ? gkChart()->type : 0;
  return (t >= 51 && t <= 54) || t == 57 || t == 58 ? 64 : a.numberFormat;
}

}  // namespace

// Formats each label as it will be written and keeps the widest in labelWidth. The widths stay 0
// when the axis or its labels are off. The font is set first because the extents depend on it.
void VALUEAXIS::computeValueAxisLabelWidth() {
  labelWidth = labelWidth2 = labelWidth3 = 0;
  if (!shown || !(axisFlags & 1)) return;
  GraphRec* g = gkChart();
  gkPrim().setText(&axisText);
  char buffer[256];
  if (logScale) {
    int showMinor, count, decadeStep;
    double mult;
    setupLogLabels(&showMinor, &count, &mult, &decadeStep);
    double v = std::pow(10.0, logLow);
    int e = logLow;
    for (int i = 0; i < count && i <= 8192; i++, e += decadeStep) {
      if (e < -3 || e > 3) {
        snprintf(buffer, sizeof buffer, "1E%d", e);
        // v is not multiplied while labels have the exponent form, so it is set here for the first
        // plain label. From logLow -5 in single decades, 1E-5 and 1E-4 are followed by 0.001.
        if (e == -4) v = 0.001;
      } else {
        buffer[0] = 0;
        g->realToStr(v, buffer, labelFormat(*this));
        v *= mult;
      }
      labelWidth = std::max(labelWidth, int(extentOf(buffer).x));
    }
    return;
  }
  double lo = minValue, hi = maxValue, st = step;
  if (!std::isfinite(lo) || !std::isfinite(hi)) setChartError(GKERR_LIMIT);
  if (!std::isfinite(st)) setChartError(GKERR_STEP);
  // Labels show values in display units: with a divisor of 1000, 5000 is measured as 5. The step
  // is divided too, so the number of labels stays the same.
  if ((axisFlags & 8) && unitDivisor != 0) {
    lo /= unitDivisor;
    hi /= unitDivisor;
    st /= unitDivisor;
  }
  st = std::fabs(st);
  // Repeats the checks above, so that the loop does not run on bad limits even if setChartError
  // returns.
  if (st == 0 || !std::isfinite(st) || !std::isfinite(lo) || !std::isfinite(hi)) return;
  int guard = 0;
  // The guard ends the loop when the step is too small to move v or would give thousands of
  // labels.
  for (double v = lo; v <= hi && guard <= 8192; v += st, guard++) {
    // Repeated addition leaves noise at zero: -0.3 plus three times 0.1 ends near 3e-17, which is
    // below 0.1 * 1e-8 and is taken as 0.
    if (std::fabs(v) < st * 1e-8) v = 0;
    buffer[0] = 0;
    g->realToStr(v, buffer, labelFormat(*this));
    labelWidth = std::max(labelWidth, int(extentOf(buffer).x));
  }
}

// Works out the room the axis needs; position() builds its rectangle from these values, so this
// has to run first. A hidden axis takes no room.
void VALUEAXIS::compute() {
  if (!shown) {
    labelWidth = tickGap = roomHeight = roomWidth = 0;
    return;
  }
  computeValueAxisLabelWidth();
  gkPrim().setText(&axisText);
  POINT m = extentOf("M");
  GraphRec* g = gkChart();
  if (horizontal()) {
    tickGap = (axisFlags & 1) ? m.y / 2 : 0;
    roomHeight = eng().spacingY + tickGap + m.y;
    roomWidth = labelWidth;
  } else {
    // The gap between ticks and labels is a quarter of an M, or half of one for charts with type
    // flag 4, and nothing without labels.
    tickGap = (axisFlags & 1) ? m.x / ((g && g->typeFlag(4)) ? 2 : 4) : 0;
    roomWidth = labelWidth + eng().spacingX + tickGap;
    roomHeight = m.y;
  }
}

// The pixel places are stored before the test of shown, so a hidden axis still has them, with an
// empty rectangle. The rectangle reaches past both ends, by a label width or a text height,
// because labels at the end ticks stick out. On a vertical axis high is the smaller y.
void VALUEAXIS::position(int at, int low, int far, int high) {
  axisPos = at;
  pixelLow = low;
  farEdge = far;
  pixelHigh = high;
  if (!shown) {
    rect = {};
    return;
  }
  gkPrim().setText(&axisText);
  int h = textHeight();
  bool farSide = axisFlags2 & 1;
  if (horizontal()) {
    rect.left = low - labelWidth;
    rect.right = high + labelWidth;
    rect.top = farSide ? at - roomHeight : at;
    rect.bottom = farSide ? at : at + roomHeight;
  } else {
    rect.top = high - h;
    rect.bottom = low + h;
    rect.left = farSide ? at : at - roomWidth;
    rect.right = farSide ? at + roomWidth : at;
  }
}

// Gives the across positions where minor and major ticks begin and end. Style 0 and unknown styles
// leave all four on the axis, which makes ticks of no length; an unknown style also returns 0. For
// a horizontal axis the offsets are negative, which draw() and drawCategoryAxis() turn round for
// an axis on the near side.
int VALUEAXIS::computeTicks(int* minorFrom, int* minorTo, int* majorFrom, int* majorTo) const {
  int g1 = horizontal() ? -eng().spacingY : eng().spacingX;
  int g2 = horizontal() ? -eng().smallSpacingY : eng().smallSpacingX;
  int p = axisPos;
  *minorFrom = *minorTo = *majorFrom = *majorTo = p;
  switch (tickStyle) {
    case 0: return 1;
    case 1:
    case 4:
      *majorFrom = p - g1;
      *minorFrom = p - g2;
      return 1;
    case 2:
    case 3:
      *majorTo = p + g1;
      *minorTo = p + g2;
      return 1;
    case 5:
      *majorFrom = p - g1;
      *majorTo = p + g1;
      *minorFrom = p - g2;
      *minorTo = p + g2;
      return 1;
    default: return 0;
  }
}

// Expects from to be the smaller and to the larger end of the major ticks, as draw() passes them,
// since the gap is added outwards from these ends.
void VALUEAXIS::computeAxisLabels(int from, int to, uint16_t* align, int* at) const {
  bool farSide = axisFlags2 & 1;
  if (!(axisFlags & 1)) {
    *align = 2;
    *at = from;
  } else if (horizontal()) {
    *align = 6;
    *at = farSide ? to - tickGap - textHeight() : from + tickGap;
  } else if (farSide) {
    *align = 0;
    *at = to + tickGap;
  } else {
    *align = 2;
    *at = from - tickGap;
  }
}

void VALUEAXIS::draw() {
  if (!shown) return;
  GraphRec* g = gkChart();
  OVDriverForQC* d = dev();
  AxisPen pen{horizontal()};
  int mnF, mnT, mjF, mjT;
  computeTicks(&mnF, &mnT, &mjF, &mjT);
  // In the horizontal form the tick offsets run upwards from the axis: flip them below it.
  if (horizontal() && !(axisFlags2 & 1)) {
    // Mirrors each end about the axis: with the axis at 200, a tick from 200 to 194 becomes 200 to
    // 206, and the swap makes it run from 206 to 200.
    mnF = 2 * axisPos - mnF;
    mnT = 2 * axisPos - mnT;
    mjF = 2 * axisPos - mjF;
    mjT = 2 * axisPos - mjT;
    std::swap(mnF, mnT);
    std::swap(mjF, mjT);
  }
  uint16_t align;
  int labelAt;
  gkPrim().setText(&axisText);
  computeAxisLabels(std::min(mjF, mjT), std::max(mjF, mjT), &align, &labelAt);
  UINT oldAlign = d->qcSetTextAlign(align);
  // Half the text height, despite the name; it centres a label on its tick along a vertical axis.
  int halfX = extentOf("X").y / 2;
  char buffer[256];
  // Writes whatever stands in buffer, so the text must be formatted before the call.
  auto writeLabel = [&](int at) {
    if (horizontal())
      writeText(at, labelAt, buffer);
    else
      writeText(labelAt, at - halfX, buffer);
  };
  if (logScale) {
    int showMinor, count, decadeStep;
    double mult;
    setupLogLabels(&showMinor, &count, &mult, &decadeStep);
    if (count > 0 && count <= 8192) {
      // The labels stand at the ends of the slots, so count labels need count - 1 slots: 5 labels
      // over 400 pixels are 100 apart. A single label still needs one slot.
      EvenSpaces pos(pixelLow, pixelHigh, std::max(count - 1, 1));
      // Chosen once for the whole axis, so that plain and exponent labels are not mixed. With
      // number format 2, logLow 0 and 5 single decades, 5 > 3 selects 1E0 to 1E4.
      bool expForm = std::abs(decadeStep * count + logLow) > 3 && numberFormat == 2;
      double v = std::pow(10.0, logLow);
      int e = logLow;
      // The base-10 logarithms of 2 to 9, which place the minor ticks inside a decade: over 100
      // pixels the tick for 2 stands at 30 and that for 5 at 70.
      static const double t[8] = {0.30103, 0.477121, 0.60206, 0.69897, 0.778151, 0.845098, 0.90309, 0.954243};
      for (int i = 0; i < count; i++) {
        int p = pos.next();
        gkPrim().setLine(&tickLine);
        pen.across(p, mjF, mjT);
        if (majorGrid) {
          gkPrim().setLine(&gridLine);
          pen.across(p, axisPos, farEdge);
        }
        if (axisFlags & 1) {
          buffer[0] = 0;
          if (expForm)
            snprintf(buffer, sizeof buffer, "1E%d", e);
          else
            g->realToStr(v, buffer, labelFormat(*this)), v *= mult;
          writeLabel(p);
          e += decadeStep;
        }
        // No decade follows the last label, so it gets no minor ticks.
        if (i == count - 1) break;
        if (showMinor) {
          int dist = pos.peek() - p;
          for (int k = 0; k < 8; k++) {
            int mp = p + int(dist * t[k] + 0.5);
            if (tickStyle) {
              gkPrim().setLine(&minorTickLine);
              pen.across(mp, mnF, mnT);
            }
            if (minorGrid) {
              gkPrim().setLine(&minorGridLine);
              pen.across(mp, axisPos, farEdge);
            }
          }
        }
      }
    }
  } else if (minorTicks < 0) {
    // A negative count is refused before minorTicks + 1 is used as a divisor.
    setChartError(GKERR_TICKS);
  } else {
    if (!(step > 0)) setChartError(GKERR_STEP);
    double span = std::fabs(maxValue - minValue), major = step;
    if ((axisFlags & 8) && unitDivisor != 0) {
      span /= unitDivisor;
      major /= unitDivisor;
    }
    major = std::fabs(major);
    // Four minor ticks divide a major step into five parts.
    double minor = major / (minorTicks + 1);
    if (!std::isfinite(minor)) setChartError(GKERR_LIMIT);
    // Narrowing to float removes division noise before the cut to an integer: 0.3 / 0.1 is
    // 2.9999999999999996 as a double but 3 as a float, so the last tick is kept.
    double n = float(span / minor);
    if (!std::isfinite(n) || n > 8192) {
      setChartError(GKERR_TICKS);
    } else {
      int count = int(n);
      // Ticks end at the last whole minor step, not at the end of the axis. With a span of 10, a
      // minor step of 3 and 100 pixels, covered is 9 and the last tick falls at pixel 90.
      double covered = std::floor(n + 1e-8) * minor;
      double endD = std::floor((pixelHigh - pixelLow) * covered / span + 1e-8) + pixelLow;
      // A span of 0 makes endD not a number; the end of the axis is used then.
      int end = std::isfinite(endD) && std::fabs(endD) < 2e9 ? int(endD) : pixelHigh;
      // A reversed axis exchanges the pixel ends, while the values in the loop still rise from
      // minValue.
      EvenSpaces pos(reversed() ? end : pixelLow, reversed() ? pixelLow : end, std::max(count, 1));
      double v = minValue;
      if ((axisFlags & 8) && unitDivisor != 1 && unitDivisor != 0) v /= unitDivisor;
      double zero = std::isfinite(major * 1e-8) ? major * 1e-8 : DBL_MIN;
      // Counts the minor ticks left before the next major one. It starts at 0, so the first tick
      // is major; with minorTicks 4 the next major tick is at i = 5.
      int counter = 0;
      for (int i = 0; i <= count; i++) {
        int p = pos.next();
        if (counter == 0) {
          counter = minorTicks;
          if (axisFlags & 1) {
            if (std::fabs(v) < zero) v = 0;
            buffer[0] = 0;
            g->realToStr(v, buffer, labelFormat(*this));
          }
          gkPrim().setLine(&tickLine);
          pen.across(p, mjF, mjT);
          // The first and last ticks get no grid line.
          if (majorGrid && i != 0 && i != count) {
            gkPrim().setLine(&gridLine);
            pen.across(p, axisPos, farEdge);
          }
          gkPrim().setLine(&minorGridLine);
          if (axisFlags & 1) writeLabel(p);
          v += major;
        } else {
          counter--;
          if (tickStyle) {
            gkPrim().setLine(&minorTickLine);
            pen.across(p, mnF, mnT);
          }
          if (minorGrid) {
            gkPrim().setLine(&minorGridLine);
            pen.across(p, axisPos, farEdge);
          }
        }
      }
      int lo = std::min(pixelHigh, pixelLow), hi = std::max(pixelHigh, pixelLow);
      // The origin line is drawn in the style of the plot frame's border, and only when the origin
      // lies on the axis and not at its start.
      if ((axisFlags & 2) && originPixel >= lo && originPixel <= hi && originPixel != pixelLow) {
        const SD_ATTRAREA& fa = g->plotFrame.area;
        SD_ATTRLINE border{fa.borderStyle, fa.borderWidth, fa.borderColor};
        gkPrim().setLine(&border);
        pen.across(originPixel, axisPos, farEdge);
      }
    }
  }
  drawValueAxisUnits();
  d->qcSetTextAlign(oldAlign);
}

// Writes the second line of the axis title as the units caption near the high end of the axis. It
// sets its own alignment and puts back the one it found.
void VALUEAXIS::drawValueAxisUnits() {
  if (!(axisFlags & 8)) return;
  GraphRec* g = gkChart();
  bool farSide = axisFlags2 & 1;
  const char* caption = (farSide ? g->value2Title : g->valueTitle).getLine2String();
  if (!caption || !*caption) return;
  POINT c = extentOf(caption);
  int A = axisPos, H = pixelHigh;
  bool hz = horizontal();
  UINT align = 0;
  POINT at{};
  switch (unitsPosition & 3) {
    case 0:
      align = farSide ? (hz ? 0 : 10) : 8;
      at = hz ? POINT{H, A} : POINT{A, H};
      break;
    case 1:
      at = farSide ? (hz ? POINT{H, A + int(c.y)} : POINT{A - int(c.x), H}) : (hz ? POINT{H, A} : POINT{A, H});
      break;
    // Positions 2 and 3 both come here and move the caption by its own extent. For a vertical near
    // axis at x 40 with pixelHigh 20, a caption of 30 by 12 goes to (70, 8).
    default:
      at = farSide ? (hz ? POINT{H + int(c.x), A} : POINT{A, H - int(c.y)})
                   : (hz ? POINT{H + int(c.x), A - int(c.y)} : POINT{A + int(c.x), H - int(c.y)});
      break;
  }
  UINT old = dev()->qcSetTextAlign(align);
  writeText(at.x, at.y, caption);
  dev()->qcSetTextAlign(old);
}

// The category axis.

namespace {
// Width of one host label, or 0 if the host gives none. A maxChars of 0 means no limit.
int labelWidthOf(GraphRec* g, int kind, int i, int maxChars) {
  char buffer[256];
  if (!g->getLabel(kind, i, buffer, sizeof buffer, 0)) return 0;
  if (maxChars > 0 && int(strlen(buffer)) > maxChars) buffer[maxChars] = 0;
  return extentOf(buffer).x;
}
}  // namespace

// Measures the host's labels and derives the room for one to three rows. Like compute(), it must
// run before position(), and drawCategoryAxis() uses its widths to decide how many labels to skip.
void VALUEAXIS::computeCategoryAxis() {
  if (!shown) {
    labelWidth = tickGap = roomHeight = roomWidth = 0;
    return;
  }
  GraphRec* g = gkChart();
  gkPrim().setText(&axisText);
  labelWidth = labelWidth2 = labelWidth3 = 0;
  if (!horizontal()) {
    for (int i = 0; i < g->numData(); i++) {
      labelWidth = std::max(labelWidth, labelWidthOf(g, -2, i, 0));
      if (g->typeFlag(2)) {
        labelWidth2 = std::max(labelWidth2, labelWidthOf(g, -4, i, 0));
        labelWidth3 = std::max(labelWidth3, labelWidthOf(g, -5, i, 0));
      }
    }
    roomHeight = textHeight();
    tickGap = extentOf("X").x;
    roomWidth = labelWidth + tickGap;
    // On a vertical axis the further rows are columns, each indented by four M widths, the same
    // step drawCategoryAxis() uses. Widths of 50 and 60, a gap of 8 and an M of 10 need max(58, 60
    // + 40) = 100 in layout 1.
    int w = 4 * extentOf("M").x;
    if (labelLayout == 1 || labelLayout == 2) roomWidth = std::max(roomWidth, labelWidth2 + w);
    if (labelLayout == 2) roomWidth = std::max(roomWidth, labelWidth3 + 2 * w);
    roomWidth += eng().spacingX;
    return;
  }
  int r = extentOf("M").y;
  // The label buffers hold 255 characters and the terminator.
  if (labelMaxChars >= 256) labelMaxChars = 255;
  for (int i = 0; i < g->numData(); i++) {
    labelWidth = std::max(labelWidth, labelWidthOf(g, -2, i, labelMaxChars));
    if (!(axisFlags & 4)) {
      if (labelLayout == 1 || labelLayout == 2)
        labelWidth2 = std::max(labelWidth2, labelWidthOf(g, -4, i, labelMaxChars));
      if (labelLayout == 2) labelWidth3 = std::max(labelWidth3, labelWidthOf(g, -5, i, labelMaxChars));
    }
  }
  tickGap = 0;
  roomHeight = r + eng().spacingY;
  if (labelLayout == 1) roomHeight += r;
  // Three rows are needed both for layout 2 and for labels in levels.
  if (labelLayout == 2 || (labelLayout == 0 && (axisFlags & 4))) roomHeight += 2 * r;
  roomWidth = 0;
}

namespace {
// The label call-back while rows 2 and 3 of a category axis are drawn.
struct RowLabels {
  // The host's call-back, to which rowLabel() passes each request; drawCategoryAxis() sets it just
  // before putting rowLabel in its place.
  GKLabelProc host = nullptr;
  bool levels = false;
  int points = 0;
} rowLabels;

// Turns the row kinds -4 and -5 into ordinary labels of kind -2. With levels, the host numbers the
// rows one after the other: for 12 points, point 3 takes label 15 in the second row and 27 in the
// third. Without levels all rows ask for the label of the point itself.
int rowLabel(void* ref, int kind, int i, char* buffer, unsigned size, long format) {
  if (kind == -4 || kind == -5) {
    if (rowLabels.levels)
      return rowLabels.host(ref, -2, i + (kind == -4 ? 1 : 2) * rowLabels.points, buffer, size, format);
    return rowLabels.host(ref, -2, i, buffer, size, format);
  }
  return rowLabels.host(ref, kind, i, buffer, size, format);
}
}  // namespace

// Walks the slots once and draws ticks, grid lines and labels for each category. The label
// call-back, the grid settings and the text alignment are changed meanwhile and restored at the
// end, so a new early return must restore them too.
void VALUEAXIS::drawCategoryAxis(EvenSpaces& slots) {
  if (!shown) return;
  GraphRec* g = gkChart();
  OVDriverForQC* d = dev();
  int keepStyle = gridLine.style, keepGrid = majorGrid;
  // Line style 5 switches the grid off for this drawing, except with type flag 4.
  if (gridLine.style == 5 && !g->typeFlag(4)) majorGrid = gridLine.style = 0;
  gkPrim().setLine(&gridLine);
  // Starts the slots afresh, so a caller may pass a set already walked.
  slots.reset();
  int first = slots.next();
  // c is the middle of the current slot: slots at 0 and 30 give 15. A falling axis gives a
  // negative s and half.
  int s = slots.peek() - first, half = s / 2, c = first + half;
  int mnF, mnT, mjF, mjT;
  computeTicks(&mnF, &mnT, &mjF, &mjT);
  AxisPen pen{horizontal()};
  if (horizontal() && !(axisFlags2 & 1)) {
    mjF = 2 * axisPos - mjF;
    mjT = 2 * axisPos - mjT;
    std::swap(mjF, mjT);
  }
  gkPrim().setText(&axisText);
  int t = extentOf("X").y, q = t / 4;
  bool levels = (axisFlags & 4) && labelLayout == 0;
  int rows = levels ? 3 : labelLayout + 1;
  if (g->typeFlag(2) && !(axisFlags & 4)) rows = 1;
  if (rows > 3) rows = 3;
  GKLabelProc hostLabel = g->cb.label;
  // The wrapper is installed only when there is a host call-back for it to call.
  if (rows > 1 && hostLabel) {
    rowLabels = {hostLabel, levels, g->numData()};
    g->cb.label = rowLabel;
  }
  if (autoSkip) {
    int h = horizontal() ? std::max(labelWidth, std::max(labelWidth2, labelWidth3)) : textHeight();
    // Measured by the exact pitch: the first slot's whole pixels can be wider than the rest
    // on average (800 categories on 300 pixels), and labels skipped by it would still overlap.
    double pitch = std::fabs(slots.pitch());
    // Labels 50 wide at a pitch of 30 give a skip of 1, so every second category is labelled, 60
    // pixels apart. The lower bound of 1/64 avoids a division by zero.
    labelSkip = pitch < h ? int(h / std::max(pitch, 1.0 / 64)) : 0;
  }
  // Without levels, several rows share the labels in turn, so each row waits longer. Two rows with
  // no skip have period 1 and counters 0 and 1: the first row takes points 0, 2, 4 and the second
  // 1, 3, 5. With levels, all rows label the same points.
  int period = levels ? labelSkip : rows == 1 ? labelSkip : rows == 2 ? 2 * labelSkip + 1 : 3 * labelSkip + 2;
  int counter[3] = {0, levels ? 0 : labelSkip + 1, levels ? 0 : 2 * labelSkip + 2};
  int rowAt[3];
  UINT oldAlign;
  int x1 = axisPos, x2 = axisPos, x3 = axisPos;
  if (!horizontal()) {
    int w = 4 * extentOf("M").x;
    bool farSide = axisFlags2 & 1;
    x1 = axisPos;
    UINT align = 2;
    if (farSide) {
      align = 0;
      x1 += eng().spacingX;
    } else if (g->typeFlag(4) && g->typeFlag(2)) {
      // For this type the labels run to the right of the axis even on the near side.
      x1 += eng().spacingX;
    } else {
      x1 -= eng().spacingX;
      w = -w;
    }
    x2 = x1 + w;
    x3 = x2 + w;
    oldAlign = d->qcSetTextAlign(align);
  } else {
    bool farSide = axisFlags2 & 1;
    // Rows are stacked away from the plot: upwards on the far side, downwards otherwise.
    for (int r = 0; r < 3; r++)
      rowAt[r] = farSide ? axisPos - (r + 1) * t - r * tickGap : axisPos + eng().spacingY + r * (t + tickGap);
    oldAlign = d->qcSetTextAlign(6);
  }
  bool onTicks = (axisFlags & 16) != 0;
  // When ticks stand between categories, the loop draws only the inner boundaries, so both ends
  // are drawn here.
  if (!onTicks && tickStyle) {
    pen.across(pixelLow, mjF, mjT);
    pen.across(pixelHigh, mjF, mjT);
  }
  char buffer[256], expanded[256];
  static const int kKinds[3] = {-2, -4, -5};
  for (int i = 0; i < g->numData(); i++) {
    // A tick stands at the middle of its slot or at the boundary to the next one; the last
    // category has no such inner boundary.
    int tickAt = onTicks ? c : c + half;
    bool hasTick = onTicks || i < g->numData() - 1;
    if (hasTick) {
      if (tickStyle) pen.across(tickAt, mjF, mjT);
      if (majorGrid) pen.across(tickAt, farEdge, axisPos);
    }
    if (axisFlags & 1) {
      if (horizontal()) {
        for (int r = 0; r < rows; r++) {
          if (counter[r] == 0) {
            if (g->getLabel(kKinds[r], i, buffer, sizeof buffer, 0) && g->expandString(buffer, expanded, 256)) {
              if (labelMaxChars > 0 && int(strlen(expanded)) > labelMaxChars) expanded[labelMaxChars] = 0;
              writeText(c, rowAt[r], expanded);
            }
            // The count restarts even when the host gave no label, so a gap does not shift the
            // labels after it.
            counter[r] = period;
          } else {
            counter[r]--;
          }
        }
      } else if (counter[0] == 0) {
        // Only the first column is moved back by the tick gap. It is also centred on the category,
        // while the others start a quarter of a text height below.
        int xs[3] = {x1 - tickGap, x2, x3};
        for (int r = 0; r < rows; r++) {
          if (g->getLabel(kKinds[r], i, buffer, sizeof buffer, 0) && g->expandString(buffer, expanded, 256))
            writeText(xs[r], r == 0 ? c - textHeight() / 2 : c + q, expanded);
        }
        counter[0] = period;
      } else {
        counter[0]--;
      }
    }
    c = slots.next() + half;
  }
  d->qcSetTextAlign(oldAlign);
  // Puts the host's own call-back back, whether or not the wrapper was installed.
  g->cb.label = hostLabel;
  majorGrid = keepGrid;
  gridLine.style = keepStyle;
}
