// Composite chart types: a grid of small charts, one cell per series, each drawn by another
// chart type while the chart is narrowed to that one series (pies, columns, bars laid out once
// at cell size); the placeholder cross; and the mixed charts, bar charts whose first series is
// a line or an area.
#include <cmath>
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace gkcomposite {

// Types not listed give 1, but 36 never gets here because setUp sends it down its own path.
int subType(int type) {
  switch (type) {
    case 20: return 2;
    case 21: return 7;
    case 22: return 15;
    case 23: return 16;
    default: return 1;
  }
}

struct Grid {
  int n, rows, cols, cellW, cellH;
};

// Rows are the square root of n rounded up, and columns the fewest that then hold n. For n = 5,
// floor(2.236) = 2 is raised to 3 because 4 < 5, and (5 + 2) / 3 gives 2 columns, so the sixth
// cell stays empty. For n of zero or less the grid stays 1 by 1, which keeps the divisions below
// defined. Cell sizes are truncated, so a remainder stays blank at the right and bottom.
Grid gridOf(int n, const RECT& r) {
  Grid g{n, 1, 1, 0, 0};
  if (n > 0) {
    g.rows = int(std::floor(std::sqrt(double(n))));
    if (g.rows * g.rows < n) g.rows++;
    g.cols = (n + g.rows - 1) / g.rows;
  }
  g.cellW = (r.right - r.left) / g.cols;
  g.cellH = (r.bottom - r.top) / g.rows;
  return g;
}

// The cell being drawn and the host's call-backs the cells stand in front of.
int cell = 0;
GKCallBacks host{};

// The series argument is dropped and the current cell put in its place, since the narrowed chart
// knows only one series while the host still counts them all.
int cellData(void* ref, unsigned point, unsigned, double* v) { return host.data(ref, point, unsigned(cell), v); }
int cellString(void* ref, unsigned a, unsigned, char* buffer) { return host.stringData(ref, a, unsigned(cell), buffer); }
int cellLabel(void* ref, int first, int second, char* buffer, unsigned size, long format) {
  // For these three values the second argument reaches the host as it came; for every other value
  // the cell replaces it.
  if (first == -5 || first == -4 || first == -2) return host.label(ref, first, second, buffer, size, format);
  return host.label(ref, first, cell, buffer, size, format);
}

// What entering the sub-chart mode changes, to be put back on leaving it.
struct SubChart {
  RECT plot{}, extent{}, titleRect{};
  char title[40]{}, subtitle[40]{};
  SD_ATTRTEXT titleText{};
  int plotAuto = 0, titleAuto = 0, boxStyle = 0, fill = 0, last = 0, boxShown = 0, titleShown = 0;
  int count = 0, legendShown = 0;
  GKCallBacks callbacks{};

  // Runs after setUp and needs one leave before undo. It must not be nested: a second enter would
  // copy the cell call-backs into `host`, and cellData would then call itself.
  void enter() {
    GraphRec* g = G();
    plot = g->plotFrame.rect;
    extent = g->extentRect;
    titleRect = g->titleBox.rect;
    snprintf(title, sizeof title, "%s", g->titleText.getLine1String() ? g->titleText.getLine1String() : "");
    snprintf(subtitle, sizeof subtitle, "%s", g->subtitleText.getLine1String() ? g->subtitleText.getLine1String() : "");
    g->subtitleText.setLine1String("");
    titleText = g->titleText.text;
    g->titleText.text = g->legend.text;
    plotAuto = g->plotFrame.flags & 1;
    titleAuto = g->titleBox.flags & 1;
    g->plotFrame.flags |= 1;
    g->titleBox.flags |= 1;
    boxStyle = g->titleBox.boxStyle;
    g->titleBox.boxStyle = 0;
    fill = g->titleBox.area.pattern;
    g->titleBox.area.pattern = 0;
    last = g->titleBox.area.hsfx;
    g->titleBox.area.hsfx = 0;
    boxShown = g->titleBox.shown;
    titleShown = g->titleText.shown;
    // Cell titles appear just when the legend would, in the legend's font. The legend's flag must
    // be read here and saved below before it is cleared.
    g->titleBox.shown = g->titleText.shown = g->legend.shown;
    callbacks = g->cb;
    host = g->cb;
    // A call-back the host left null stays null, so its absence can still be seen while the cells
    // are drawn.
    if (g->cb.data) g->cb.data = cellData;
    if (g->cb.label) g->cb.label = cellLabel;
    if (g->cb.stringData) g->cb.stringData = cellString;
    count = g->numSeries();
    g->setNumSeries(1);
    legendShown = g->legend.shown;
    g->legend.shown = 0;
  }
  void leave() {
    GraphRec* g = G();
    g->plotFrame.rect = plot;
    g->extentRect = extent;
    g->titleBox.rect = titleRect;
    g->cb = callbacks;
    g->legend.shown = legendShown;
    g->setNumSeries(count);
    g->titleText.shown = titleShown;
    g->titleBox.shown = boxShown;
    g->titleBox.area.hsfx = uint16_t(last);
    g->titleBox.area.pattern = fill;
    g->titleBox.boxStyle = boxStyle;
    // Only bit 0 is put back; the other flag bits keep what they hold at this moment.
    g->plotFrame.flags = (g->plotFrame.flags & ~1u) | uint32_t(plotAuto);
    g->titleBox.flags = (g->titleBox.flags & ~1u) | uint32_t(titleAuto);
    g->titleText.setLine1String(title);
    g->subtitleText.setLine1String(subtitle);
    g->titleText.text = titleText;
  }
};

// Needs `cell` set already and must run before cellCompute, so that the layout works with this
// cell's title. A failed label or expansion gives an empty title, and longer text is cut to 38
// characters.
void cellTitle(int k) {
  GraphRec* g = G();
  if (!g->titleBox.shown) return;
  char name[80] = "", expanded[256] = "";
  if (!g->getLabel(-1, k, name, sizeof name, 0) || !g->expandString(name, expanded, sizeof expanded)) expanded[0] = 0;
  expanded[38] = 0;
  g->titleText.setLine1String(expanded);
}

// The chart type of the cells, switched to and back through the number stack.
void pushType(int to) {
  GraphRec* g = G();
  // The dirty word is carried across setType, so borrowing another type for one pass leaves it as
  // it was.
  uint16_t dirty = g->getDirty();
  pushSaved(g->type);
  g->setType(to);
  g->setDirty(dirty);
}
void popType() {
  GraphRec* g = G();
  // An empty stack leaves the type as it is.
  bool empty = savedEmpty();
  int t = popSaved();
  if (empty) return;
  uint16_t dirty = g->getDirty();
  g->setType(t);
  g->setDirty(dirty);
}

struct Setup36 {
  int axisWords[GK_SLOTS]{};
};
// One shared record, filled by setUp and read back by undo, so two passes over a type 36 chart
// must not overlap.
Setup36 kept36;

void setUp() {
  GraphRec* g = G();
  if (g->type != 36) {
    pushType(subType(g->type));
    return;
  }
  // These three go on the number stack in this order because undo takes them off in reverse, the
  // type last through popType.
  pushSaved(g->type);
  pushSaved(g->valueAxis.autoScale);
  pushSaved(g->value2Axis.shown);
  for (int k = 0; k < GK_SLOTS; k++) {
    kept36.axisWords[k] = g->seriesInfo[k].axis;
    g->seriesInfo[k].axis = 0;
  }
  uint16_t dirty = g->getDirty();
  g->setType(1);
  g->setDirty(dirty);
  // One layout runs at the size of a cell while the series count is still whole, before
  // SubChart::enter cuts it to 1. Turning autoScale off afterwards lets the cells keep the scale
  // found here instead of each finding its own.
  Grid grid = gridOf(g->numSeries(), g->extentRect);
  RECT extent = g->extentRect;
  SD_ATTRTEXT title = g->titleText.text;
  g->titleText.text = g->legend.text;
  g->extentRect = {0, 0, grid.cellW, grid.cellH};
  gkCategoryCompute();
  g->extentRect = extent;
  g->titleText.text = title;
  g->valueAxis.autoScale = 0;
  g->value2Axis.shown = 0;
}

// The caller passes the type it read before setUp, because g->type holds the cell type by now.
void undo(int type) {
  GraphRec* g = G();
  if (type != 36) {
    popType();
    return;
  }
  for (int k = 0; k < GK_SLOTS; k++) g->seriesInfo[k].axis = kept36.axisWords[k];
  g->value2Axis.shown = popSaved();
  g->valueAxis.autoScale = popSaved();
  popType();
}

// Runs the layout of the cell type; answers whether it can be drawn.
bool cellCompute() {
  GraphRec* g = G();
  GKEngine& e = gkEngine();
  // The flag is cleared first so that an old refusal does not count against this cell, and again
  // afterwards so that one cell's refusal does not pass for the whole chart's.
  e.computeRefused = false;
  g->desc->compute();
  bool ok = !e.computeRefused;
  e.computeRefused = false;
  return ok;
}

void composeCompute() {
  GraphRec* g = G();
  g->computeFrame(255, 255);
  g->zeroAxisExtents();
  g->titleBox.compute();
  // The plot frame left after the titles becomes the area that the cell routines divide into the
  // grid.
  g->extentRect = g->plotFrame.rect;
}

void drawCells() {
  GraphRec* g = G();
  int n = g->numSeries();
  if (n <= 0) return;
  int type = g->type;
  // The type is switched while the real series count and rectangle still stand; the way out is the
  // reverse, leave and then undo.
  setUp();
  Grid grid = gridOf(n, g->extentRect);
  SubChart mode;
  mode.enter();
  increment_catch_level();
  RECT r = mode.extent;
  int x = r.left, y = r.top;
  for (int k = 0; k < n; k++) {
    // With 2 columns, cells 2 and 4 go back to the left edge, one cell height lower.
    if (k && k % grid.cols == 0) {
      x = r.left;
      y += grid.cellH;
    }
    g->extentRect = {x, y, x + grid.cellW, y + grid.cellH};
    cell = k;
    cellTitle(k);
    // A cell that refuses its layout stays blank, and the walk goes on to the next one.
    if (cellCompute()) {
      const ChartDescriptor* d = g->desc;
      d->draw1();
      d->draw2();
      d->draw3();
      d->drawLast();
    }
    x += grid.cellW;
  }
  mode.leave();
  decrement_catch_level();
  undo(type);
}

// Rebuilds the one cell of the series as drawCells lays it out, so the nibs match the drawing:
// with 2 columns, series 4 sits in column 0 of row 2. The cell type is asked about series 0, the
// only one it has.
int cellNibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  *count = 0;
  int n = g->numSeries(), type = g->type;
  setUp();
  Grid grid = gridOf(n, g->extentRect);
  SubChart mode;
  mode.enter();
  int k = series;
  RECT r = mode.extent;
  int x = r.left + (k % grid.cols) * grid.cellW, y = r.top + (k / grid.cols) * grid.cellH;
  g->extentRect = {x, y, x + grid.cellW, y + grid.cellH};
  cell = k;
  increment_catch_level();
  cellTitle(k);
  int result = 0;
  if (k >= 0 && k < n && cellCompute()) result = g->desc->nibs(p, count, tag, 0, point);
  mode.leave();
  decrement_catch_level();
  undo(type);
  return result;
}

int cellHit(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  int n = g->numSeries(), type = g->type;
  setUp();
  int answer;
  // The chart's own title is tested before SubChart::enter, which gives the title box over to the
  // cells.
  if (g->titleBox.shown && g->titleBox.inside({x, y})) {
    answer = g->titleBox.hittest(x, y);
  } else {
    Grid grid = gridOf(n, g->extentRect);
    const RECT& r = g->extentRect;
    int row = grid.cellH ? (y - r.top) / grid.cellH : 0, col = grid.cellW ? (x - r.left) / grid.cellW : 0;
    SubChart mode;
    mode.enter();
    g->extentRect = {r.left + col * grid.cellW, r.top + row * grid.cellH, r.left + (col + 1) * grid.cellW,
                     r.top + (row + 1) * grid.cellH};
    int k = row * grid.cols + col;
    answer = 6;
    // An empty cell keeps answer 6: with 5 series in 3 rows of 2, row 2 and column 1 give k = 5,
    // which is not below n.
    if (k >= 0 && k < n) {
      cell = k;
      increment_catch_level();
      cellTitle(k);
      if (cellCompute()) {
        answer = g->desc->hit1(x, y, series, point);
        if (answer == 11) answer = g->desc->hit2(x, y, series, point);
      }
      decrement_catch_level();
    }
    mode.leave();
    *series = k;
  }
  if (answer == 36 || answer == 37 || answer == 4) answer = 5;
  undo(type);
  return answer;
}

void nothing() {}
void accept() {}

// The diagonals go through the primitive table, so they are drawn or hit-tested according to the
// set installed.
void cross() {
  GraphRec* g = G();
  const RECT& r = g->extentRect;
  gkPrim().moveTo(r.left, r.top);
  gkPrim().lineTo(r.right, r.bottom);
  gkPrim().moveTo(r.left, r.bottom);
  gkPrim().lineTo(r.right, r.top);
}

// The mixed types: type 1 with the first series as a line (30) or an area (31).
struct AsBars {
  int kept;
  // The style is chosen before setType, after which g->type would read 1. Only a kind of 0 is
  // replaced, so a kind already set on the first series wins. The destructor puts back kind and
  // type on every way out of the routine.
  explicit AsBars(GraphRec* g) {
    int style = g->type == 30 ? 2 : 3;
    pushSaved(g->type);
    g->setType(1);
    kept = g->seriesInfo[0].kind;
    if (kept == 0) g->seriesInfo[0].kind = style;
  }
  ~AsBars() {
    GraphRec* g = G();
    g->seriesInfo[0].kind = kept;
    bool empty = savedEmpty();
    int t = popSaved();
    if (!empty) g->setType(t);
  }
};

void mixedCompute() {
  AsBars bars(G());
  gkCategoryCompute();
}
void mixedDraw() {
  AsBars bars(G());
  gkCategoryDrawData();
}
int mixedHit(int x, int y, int* series, int* point) {
  AsBars bars(G());
  return gkCategoryHit2(x, y, series, point);
}
int mixedNibs(POINT* p, int* count, int tag, int series, int point) {
  GraphRec* g = G();
  // No type switch is made here; the tag is translated instead, and other tags and series pass
  // through unchanged.
  if (tag == 48 && series == 0) tag = g->type == 30 ? 8 : 10;
  return gkCategoryNibs(p, count, tag, series, point);
}

}  // namespace gkcomposite

// The unit rectangle only feeds the cell sizes, which are dropped; the counts depend on n alone.
int gkGridRows(int n) { return gkcomposite::gridOf(n, RECT{0, 0, 1, 1}).rows; }
int gkGridColumns(int n) { return gkcomposite::gridOf(n, RECT{0, 0, 1, 1}).cols; }

void gkBindComposite(int type, ChartDescriptor& d) {
  using namespace gkcomposite;
  d.draw1 = nothing;
  d.draw2 = nothing;
  if (type == 37) {
    d.compute = accept;
    d.draw3 = cross;
    d.begin = nothing;
    d.end = nothing;
    d.nibs = gkCategoryNibs;
    d.hit1 = gkCategoryHit;
    d.hit2 = undecided;
    return;
  }
  if (type == 30 || type == 31) {
    d.compute = mixedCompute;
    d.draw1 = gkCategoryDrawFrame;
    d.draw2 = gkCategoryDrawAxes;
    d.draw3 = mixedDraw;
    d.begin = gkCategoryBegin;
    d.end = gkCategoryEnd;
    d.nibs = mixedNibs;
    d.hit1 = gkCategoryHit;
    d.hit2 = mixedHit;
    d.extent = Get2dExtent;
    return;
  }
  d.compute = type == 36 ? gkCategoryCompute : composeCompute;
  // All drawing steps of a cell happen inside drawCells, cell by cell, which is why draw1 and
  // draw2 stay empty.
  d.draw3 = drawCells;
  d.begin = type == 36 ? gkCategoryBegin : nothing;
  d.end = type == 36 ? gkCategoryEnd : nothing;
  d.nibs = cellNibs;
  d.hit1 = cellHit;
  d.hit2 = undecided;
}
