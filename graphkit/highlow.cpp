// High-low charts: series 0 to 3 are high, low, open and close, drawn per category as one
// figure of six styles; later series are a line chart (type 8) or bars on the secondary axis
// kept in the lower quarter of the plot (type 32). The legend draws its key with the same
// figure routines.
#include <cmath>

#include "chartctx.h"
#include "engine.h"

// Turns the values of each category into a figure of pixel positions and passes it to the routine
// of the chosen style. Drawing and hit-testing both run highLowSeries(), and the answers of the
// primitives tell whether a part was hit. An AxisChoice forces the series onto their axes
// meanwhile. gkBindHighLow() enters the routines in a chart descriptor, with variants for type 32.
// The tick size is shared by the figure routines and must be set before they run.
int gkHighLowTick = 0;

namespace gkhilo {

// A line from a to b through the primitives; answers the line-to's hit.
bool line(int x1, int y1, int x2, int y2) {
  gkPrim().moveTo(x1, y1);
  return gkPrim().lineTo(x2, y2) != 0;
}

// The part of the nearer end of the high-low line: 1 low, 0 high.
int nearerEnd(const GKHighLowFigure& f) {
  int y = gkEngine().hitPoint.y;
  // At equal distance the high end wins: a hit at 60 between high 20 and low 100 answers 0.
  return std::abs(y - f.low) < std::abs(y - f.high) ? 1 : 0;
}

// Needs both ends, so a category lacking its high or low value draws no line and cannot be hit
// here.
bool rangeLine(GKHighLowFigure& f) {
  if (!f.highOn || !f.lowOn) return false;
  if (!line(f.c, f.low, f.c, f.high)) return false;
  f.part = nearerEnd(f);
  return true;
}

bool candlestick(GKHighLowFigure& f) {
  bool hit = rangeLine(f);
  if (f.openOn && f.closeOn) {
    int t = gkHighLowTick;
    // With y growing downwards, a close above the open takes the second colour and any other body
    // the first.
    gkDevice()->qcSetBrushColor(f.close < f.open ? f.second : f.first);
    RECT body{f.c - t, f.open, f.c + t, f.close};
    if (gkPrim().box(&body)) {
      int y = gkEngine().hitPoint.y;
      // The body is drawn over the line, so its part replaces the line's: the nearer of close (3)
      // and open (2), with close winning a tie.
      f.part = std::abs(y - f.close) <= std::abs(y - f.open) ? 3 : 2;
      hit = true;
    }
  }
  return hit;
}

bool ticks(GKHighLowFigure& f, int series) {
  bool hit = false;
  int w = f.half;
  if (f.lowOn && line(f.c - w, f.low, f.c + w, f.low)) f.part = 1, hit = true;
  if (f.highOn && line(f.c - w, f.high, f.c + w, f.high)) f.part = 0, hit = true;
  if (f.openOn && line(f.c, f.open, f.c - 2 * w, f.open)) f.part = 2, hit = true;
  // The part is the index of the closing series, which is 3 with four or more series but 2 with
  // three, where there is no open. A later tick overrides an earlier hit.
  if (f.closeOn && line(f.c, f.close, f.c + 2 * w, f.close)) f.part = series >= 4 ? 3 : 2, hit = true;
  if (!hit && rangeLine(f)) hit = true;
  return hit;
}

bool openClose(GKHighLowFigure& f) {
  if (rangeLine(f)) return true;
  int w = f.half;
  if (f.openOn && line(f.c, f.open, f.c - 2 * w, f.open)) return f.part = 2, true;
  if (f.closeOn && line(f.c, f.close, f.c + 2 * w, f.close)) return f.part = 3, true;
  return false;
}

bool circle(GKHighLowFigure& f, int series) {
  bool hit = false;
  int t = gkHighLowTick;
  if (f.openOn && gkPrim().ellipse(f.c - t, f.open - t, f.c + t, f.open + t)) f.part = 3, hit = true;
  int openOn = f.openOn, closeOn = f.closeOn;
  // With open and close switched off, ticks() handles only the high and low ticks and the range
  // line. It works on a copy, and any hit there counts as part 0; the flags are put back
  // afterwards.
  f.openOn = f.closeOn = 0;
  GKHighLowFigure plain = f;
  if (ticks(plain, series)) f.part = 0, hit = true;
  f.openOn = openOn;
  f.closeOn = closeOn;
  return hit;
}

bool box(GKHighLowFigure& f) {
  if (!f.highOn || !f.lowOn) return false;
  bool hit = false;
  int t = gkHighLowTick;
  RECT r{f.c - t, f.low, f.c + t, f.high};
  if (gkPrim().box(&r)) f.part = 0, hit = true;
  if (f.openOn && line(f.c, f.open, f.c - 2 * t, f.open)) f.part = 2, hit = true;
  if (f.closeOn && line(f.c, f.close, f.c + 2 * t, f.close)) f.part = 3, hit = true;
  return hit;
}

// The axis words of the sixteen series slots, forced while the figures are laid out or drawn.
struct AxisChoice {
  int kept[GK_SLOTS];
  // Series 0 to 3 go to the primary axis. Later ones go to the secondary axis for type 32 and
  // otherwise keep their own.
  AxisChoice() {
    GraphRec* g = G();
    for (int k = 0; k < GK_SLOTS; k++) {
      kept[k] = g->seriesInfo[k].axis;
      if (k < 4)
        g->seriesInfo[k].axis = 0;
      else if (g->type == 32)
        g->seriesInfo[k].axis = 1;
    }
  }
  // Runs on every way out of the caller's scope. The same chart must still be current, because
  // both ends reach it through G().
  ~AxisChoice() {
    for (int k = 0; k < GK_SLOTS; k++) G()->seriesInfo[k].axis = kept[k];
  }
};

int highLowSeries(int* outSeries, int* outPoint) {
  GraphRec* g = G();
  // The layout word is zeroed for the whole routine and popped at its end, so a return added in
  // between would unbalance the stack.
  pushSaved(g->bar.w1);
  g->bar.w1 = 0;
  gkPrim().setText(&g->dataLabels.labelText);
  gkPrim().setArea(&g->seriesArea[0]);
  gkSetSeriesScale(0, g->valueAxis);
  int result = 11;
  int n = g->numSeries(), style = g->bar.hiloStyle;
  // Two series are high and low, three are high, low and close, and four or more also have an
  // open. -1 marks a missing one.
  int lowSeries = n >= 2 ? 1 : -1, openSeries = n >= 4 ? 2 : -1, closeSeries = n >= 4 ? 3 : n == 3 ? 2 : -1;
  EvenSpaces slots = gkCategorySlots();
  // The distance between the first two slots gives the pitch. The reset is needed so that the loop
  // starts again at the first category.
  int first = slots.next(), pitch = slots.peek() - first;
  slots.reset();
  gkHighLowTick = pitch * g->bar.b0 / 512;
  GKHighLowFigure f{};
  // For a pitch of 64 this gives 64 * 76 / 512 = 9, rounded down.
  f.half = style == 2 ? 1 : pitch * 76 / 512;
  f.first = g->seriesArea[0].color;
  f.second = g->seriesArea[0].bkColor;
  // A missing series or value switches its part off, so the figure routines must check the flag
  // before they use the position.
  auto pixel = [&](int point, int series, int* on, int* y) {
    *on = series >= 0 && gkValueToPixel(point, series, y);
    if (!*on) *y = 0;
  };
  bool drawn = style == 0 || style == 1 || style == 2 || style == 3 || style == 4 || style == 6;
  for (int i = 0; drawn && i < g->numData(); i++) {
    f.c = slots.next() + pitch / 2;
    pixel(i, 0, &f.highOn, &f.high);
    pixel(i, lowSeries, &f.lowOn, &f.low);
    pixel(i, openSeries, &f.openOn, &f.open);
    pixel(i, closeSeries, &f.closeOn, &f.close);
    if (gkHighLowFigureOf(style, f, n)) {
      *outSeries = f.part;
      *outPoint = i;
      result = 35;
      break;
    }
  }
  if (style == 3 && result == 11) {
    for (int s = 0; s < std::min(n, 4); s++) {
      gkSetSeriesScale(s, g->valueAxis);
      int point = 0;
      if (gkDrawSeriesMarkers(s, &point)) {
        *outSeries = s;
        *outPoint = point;
        result = 35;
      }
    }
  }
  if (n > 1 && g->dataLabels.showDataLabels) {
    // The marker loop may have left the scale of another series, so series 0 is selected again.
    gkSetSeriesScale(0, g->valueAxis);
    int point = 0;
    if (gkDrawLineLabels(0, &point)) {
      *outSeries = 0;
      *outPoint = point;
      result = 45;
    }
  }
  if (n > 4) {
    // The later series as an ordinary category chart; the switch of type does not mark the
    // chart changed.
    int type = g->type;
    // setType() is called twice below, so the changed state is read before the first call and
    // written back after the second.
    uint16_t dirty = g->getDirty();
    g->setType(type == 32 ? 1 : 5);
    int s = 0, p = 0;
    int code = gkSeriesLoop(&s, &p, 4);
    g->setType(type);
    g->setDirty(dirty);
    // A label hit outranks the later series, but a hit on them replaces a hit on a figure, since
    // they are drawn over the figures.
    if (result != 45 && code != 11) {
      result = code;
      *outSeries = s;
      *outPoint = p;
    }
  }
  g->bar.w1 = popSaved();
  return result;
}

void highLowCompute() {
  GraphRec* g = G();
  AxisChoice forced;
  pushSaved(g->bar.w1);
  g->bar.w1 = 0;
  gkCategoryLayout(true);
  g->bar.w1 = popSaved();
}

void highLowAxis2Compute() {
  highLowCompute();
  GraphRec* g = G();
  VALUEAXIS& a = g->value2Axis;
  if (!a.autoScale) return;
  // Four times the maximum keeps the bars in the lower quarter: data up to 50 is scaled for 200,
  // and 50 reaches a quarter of that.
  a.dataMax *= 4.0;
  if (!std::isfinite(a.dataMax)) setChartError(0xFF06);
  a.dataMin = 0;
  a.calcValueAxisScale(0);
  if (a.axisFlags & 8) {
    char units[16];
    a.getUnitString(units);
    g->value2Title.setLine2String(units);
  }
  a.autoScale = 1;
}

void highLowBegin() {
  GraphRec* g = G();
  gkCategoryBegin();
  g->valueAxis.originValue = g->value2Axis.originValue = 0;
  pushSaved(g->value2Axis.shown);
  g->value2Axis.shown = 1;
}

void highLowEnd() {
  GraphRec* g = G();
  // Pushed after gkCategoryBegin(), so it must be popped before gkCategoryEnd() to keep the stack
  // in order.
  g->value2Axis.shown = popSaved();
  gkCategoryEnd();
}

void drawHighLow() {
  AxisChoice forced;
  int s = 0, p = 0;
  highLowSeries(&s, &p);
}

// The coordinates are unused, because the hit primitives and the figures go by the point in the
// engine record.
int hitHighLow(int, int, int* series, int* point) {
  AxisChoice forced;
  return highLowSeries(series, point);
}

int highLowHitParts(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  if (g->legend.shown && g->legend.inside({x, y})) return g->legend.hittest(x, y, series);
  return gkCategoryHit(x, y, series, point);
}

int highLowNibs(POINT* p, int* count, int tag, int series, int point) {
  *count = 0;
  // 35 is the code highLowSeries() answers for a figure; the shared nib routine is asked for 8
  // instead.
  if (tag == 35) tag = 8;
  AxisChoice forced;
  return gkCategoryNibs(p, count, tag, series, point);
}

int highLowAxis2Nibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  int slot = series & 15;
  // For a series of kind 0, tag 48 is turned into 7 for the later series and 35 for the first
  // four.
  if (tag == 48 && g->seriesInfo[slot].kind == 0) tag = series > 3 ? 7 : 35;
  if (tag == 35) {
    AxisChoice forced;
    return gkCategoryNibs(p, count, 8, series, point);
  }
  int axis = g->seriesInfo[slot].axis, layout = g->bar.w1;
  // Later series sit on the secondary axis with the layout word at 0, so both are forced for the
  // call and put back before returning.
  g->seriesInfo[slot].axis = 1;
  g->bar.w1 = 0;
  int r = gkCategoryNibs(p, count, tag, series, point);
  g->seriesInfo[slot].axis = axis;
  g->bar.w1 = layout;
  return r;
}

}  // namespace gkhilo

int gkHighLowFigureOf(int style, GKHighLowFigure& f, int series) {
  using namespace gkhilo;
  switch (style) {
    case 0: return candlestick(f);
    case 1: return ticks(f, series);
    case 2: return openClose(f);
    case 3: return rangeLine(f);
    case 4: return circle(f, series);
    case 6: return box(f);
    // Styles without a routine, such as 5, draw nothing and report no hit.
    default: return 0;
  }
}

void gkBindHighLow(int type, ChartDescriptor& d) {
  using namespace gkhilo;
  d.compute = type == 32 ? highLowAxis2Compute : highLowCompute;
  d.draw1 = gkCategoryDrawFrame;
  d.draw2 = gkCategoryDrawAxes;
  d.draw3 = drawHighLow;
  d.begin = type == 32 ? highLowBegin : gkCategoryBegin;
  d.end = type == 32 ? highLowEnd : gkCategoryEnd;
  d.nibs = type == 32 ? highLowAxis2Nibs : highLowNibs;
  d.hit1 = highLowHitParts;
  d.hit2 = hitHighLow;
  d.extent = Get2dExtent;
}
