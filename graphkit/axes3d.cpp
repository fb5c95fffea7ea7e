// The axes of the 3-D charts on their walls and floor: the 2-D axis code draws them through
// primitives that project its axis coordinates onto the wall or floor, so that ticks become
// grid lines round the walls or across the floor and labels land beside the projected edges.
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace {

// The three save slots of the primitive set.
struct SavedPrimitives {
  int (*moveTo)(int, int);
  int (*lineTo)(int, int);
  int (*text)(int, int, const char*, int);
} saved;

void savePrimitives() { saved = {gkPrim().moveTo, gkPrim().lineTo, gkPrim().text}; }
void restorePrimitives() {
  gkPrim().moveTo = saved.moveTo;
  gkPrim().lineTo = saved.lineTo;
  gkPrim().text = saved.text;
}

int fontHeight() {
  const TEXTMETRICA* tm = dev()->qcGetTextMetrics();
  return tm ? tm->tmHeight : 0;
}
void move(POINT p) { saved.moveTo(p.x, p.y); }
void line(POINT p) { saved.lineTo(p.x, p.y); }
int none(int, int) { return 0; }
bool steep() { return double(G()->view.angle1) > 0.7853981633974483; }

// The wall value set: a grid line round the left and back walls at a height.
int wallMove(int a, int b) {
  move(P(0, a, b));
  return 0;
}
int wallGridLine(int, int z) {
  const WALLS3D& wl = G()->walls;
  int t = T(), d = D(), w = W();
  move(P(-t, d, z));
  (wl.w[0] ? line : move)(P(0, d, z));
  (wl.w[0] ? line : move)(P(0, 0, z));
  (wl.w[1] ? line : move)(P(w, 0, z));
  (wl.w[1] ? line : move)(P(w, -t, z));
  return 0;
}
int wallValueText(int, int y, const char* s, int n) {
  int q = fontHeight() / 2;
  POINT p = P(-T(), D(), y + q);
  return saved.text(p.x - G()->valueAxis.tickGap, p.y - q, s, n);
}

// The floor category set: a grid line across the floor at a category position.
int floorCategoryGrid(int x, int) {
  if (!G()->walls.w[2]) return 0;
  move(P(x, D(), -T()));
  line(P(x, D(), 0));
  line(P(x, 0, 0));
  return 0;
}
int floorCategoryText(int x, int y, const char* s, int n) {
  POINT p = P(x, y, -T());
  if (steep()) {
    dev()->qcSetTextAlign(TA_RIGHT);
    p.y -= fontHeight() / 2;
  } else {
    dev()->qcSetTextAlign(TA_CENTER);
  }
  return saved.text(p.x, p.y, s, n);
}
int plainText(int x, int y, const char* s, int n) { return saved.text(x, y, s, n); }

// The front view's wall category grid: along the oblique edge of the floor.
int frontWallCategoryGrid(int a, int) {
  int t = T(), d = D();
  int shift = world(68 + 16);
  saved.moveTo(a, P(0, d, -t).y);
  saved.lineTo(a, P(0, d, 0).y);
  saved.lineTo(a + shift, P(0, 0, 0).y);
  return 0;
}

// The floor series set: a grid line along a row of the floor, names at its right edge.
int floorSeriesGrid(int y, int) {
  if (!G()->walls.w[2]) return 0;
  move(P(0, y, 0));
  line(P(W(), y, 0));
  line(P(W(), y, -T()));
  return 0;
}
int floorSeriesText(int y, int, const char* s, int n) {
  POINT p = P(W(), y, -T());
  if (double(G()->view.angle1) < 0.7853981633974483) {
    dev()->qcSetTextAlign(TA_LEFT);
  } else {
    dev()->qcSetTextAlign(TA_CENTER);
    p.y += fontHeight() / 2;
  }
  return saved.text(p.x, p.y, s, n);
}

void install(int (*m)(int, int), int (*l)(int, int), int (*t)(int, int, const char*, int)) {
  gkPrim().moveTo = m;
  gkPrim().lineTo = l;
  gkPrim().text = t;
}

void drawWallValueAxis(VALUEAXIS& a) {
  savePrimitives();
  install(wallMove, wallGridLine, wallValueText);
  pushSaved(a.tickStyle);
  pushSaved(a.majorGrid);
  a.tickStyle = a.majorGrid = 0;
  SD_ATTRLINE tick = a.tickLine;
  a.tickLine = a.gridLine;
  a.draw();
  a.tickLine = tick;
  a.majorGrid = popSaved();
  a.tickStyle = popSaved();
  restorePrimitives();
}

void drawFloorValueAxis(VALUEAXIS& a) {
  savePrimitives();
  install(floorCategoryGrid, none, floorCategoryText);
  SD_ATTRLINE tick = a.tickLine, minor = a.minorTickLine;
  a.tickLine = a.gridLine;
  a.minorTickLine = a.minorGridLine;
  a.draw();
  a.tickLine = tick;
  a.minorTickLine = minor;
  restorePrimitives();
}

void drawFloorCategoryAxis(VALUEAXIS& a) {
  GraphRec* g = G();
  pushSaved(a.tickStyle);
  a.tickStyle = 0;
  savePrimitives();
  if (gkEngine().frontView) {
    POINT A = P(0, D(), -T()), B = P(W(), D(), -T());
    a.position(A.y, A.x, B.y, B.x);
    EvenSpaces slots(A.x, B.x, std::max(g->numData(), 1));
    install(none, none, plainText);
    a.drawCategoryAxis(slots);
  } else {
    install(floorCategoryGrid, none, floorCategoryText);
    EvenSpaces slots(0, W(), std::max(g->numData(), 1));
    int skip = a.autoSkip;
    a.autoSkip = 0;
    a.drawCategoryAxis(slots);
    a.autoSkip = skip;
  }
  restorePrimitives();
  a.tickStyle = popSaved();
}

void drawWallCategoryAxis(VALUEAXIS& a) {
  GraphRec* g = G();
  savePrimitives();
  if (gkEngine().frontView) {
    POINT A = P(-T(), D(), H()), B = P(-T(), D(), 0);
    a.position(B.x, B.y, A.x, A.y);
    EvenSpaces slots(B.y, A.y, std::max(g->numData(), 1));
    install(frontWallCategoryGrid, none, plainText);
    SD_ATTRLINE tick = a.tickLine, minor = a.minorTickLine;
    a.tickLine = a.gridLine;
    a.minorTickLine = a.minorGridLine;
    a.drawCategoryAxis(slots);
    a.tickLine = tick;
    a.minorTickLine = minor;
  } else {
    install(wallMove, wallGridLine, wallValueText);
    EvenSpaces slots(0, H(), std::max(g->numData(), 1));
    int skip = a.autoSkip;
    a.autoSkip = 0;
    a.drawCategoryAxis(slots);
    a.autoSkip = skip;
  }
  restorePrimitives();
}

// The series names asked for as category labels while they stand along the floor.
struct SeriesNames {
  GKLabelProc host = nullptr;
} names;
int seriesNameLabels(void* ref, int kind, int c, char* buffer, unsigned size, long format) {
  GraphRec* g = G();
  if (kind != -2 || !names.host) return 0;
  int n = g->numSeries();
  int s = g->reverseSeries ? n - 1 - c : c;
  return names.host(ref, -1, n - 1 - s, buffer, size, format);
}

void drawFloorSeriesLabels(VALUEAXIS& a) {
  GraphRec* g = G();
  saved.text = gkPrim().text;
  int at = a.axisPos, low = a.pixelLow, far = a.farEdge, high = a.pixelHigh;
  uint32_t flags = a.axisFlags;
  int points = g->numData();
  a.position(W(), 0, 0, D());
  a.axisFlags = (a.axisFlags & ~1u) | (g->legend.flags & 1);
  names.host = g->cb.label;
  g->cb.label = seriesNameLabels;
  g->setNumData(g->numSeries());
  EvenSpaces slots(D(), 0, std::max(g->numSeries(), 1));
  a.axisFlags = (a.axisFlags & ~16u) | (g->typeFlag(3) ? 16u : 0u);
  install(floorSeriesGrid, none, floorSeriesText);
  int autoSkip = a.autoSkip, labelSkip = a.labelSkip;
  a.autoSkip = a.labelSkip = 0;
  pushSaved(a.tickStyle);
  a.tickStyle = 0;
  SD_ATTRTEXT text = a.axisText;
  a.axisText = g->legend.text;
  a.drawCategoryAxis(slots);
  a.axisText = text;
  a.tickStyle = popSaved();
  a.autoSkip = autoSkip;
  a.labelSkip = labelSkip;
  a.axisFlags = (a.axisFlags & ~1u) | (flags & 1);
  g->setNumData(points);
  a.axisFlags = (a.axisFlags & ~16u) | (flags & 16);
  g->cb.label = names.host;
  a.position(at, low, far, high);
  gkPrim().text = saved.text;
}

void drawTitle(TEXTOBJECT& t) {
  if (t.shown) gkPrim().setText(&t.text);
  t.draw();
}

}  // namespace

void gkDrawWallAxes3d() {
  GraphRec* g = G();
  RECT kept = g->categoryAxis.rect;
  // The primitives the axes draw through and come back to.
  SavedPrimitives outer{gkPrim().moveTo, gkPrim().lineTo, gkPrim().text};
  drawWallValueAxis(g->valueAxis);
  drawTitle(g->valueTitle);
  drawFloorCategoryAxis(g->categoryAxis);
  drawTitle(g->categoryTitle);
  if (!gkHasLegendKey()) {
    int chars = g->categoryAxis.labelMaxChars;
    g->categoryAxis.labelMaxChars = 0;
    drawFloorSeriesLabels(g->categoryAxis);
    g->categoryAxis.labelMaxChars = chars;
  }
  install(outer.moveTo, outer.lineTo, outer.text);
  g->categoryAxis.rect = kept;
}

void gkDrawWallAxes3dRotated() {
  GraphRec* g = G();
  g->value2Title.text.angle = g->valueTitle.text.angle = 0;
  g->categoryTitle.text.angle = 900;
  drawFloorValueAxis(g->valueAxis);
  drawTitle(g->valueTitle);
  drawWallCategoryAxis(g->categoryAxis);
  drawTitle(g->categoryTitle);
}
