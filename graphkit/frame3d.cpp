// The frame of the 3-D charts: the begin and end of a pass, the upright and rotated layouts of
// the box with its axes and titles, the left wall, back wall and floor with their rims, the
// hit-test of the frame's parts and their selection nibs.
#include <cmath>
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace {

// Sizes the box of a 3-D plot, fits the view to the frame, and derives axis rectangles, titles,
// walls and nibs from projected box points. It works on the current chart and the engine record,
// so a chart must be current. A pass starts with gkBegin3d(), which stores settings and overrides
// them, and closes with gkEnd3d(). In between, one of the two compute routines must set up the
// view before anything projected is used. Drawing and hit-testing send the same polygons through
// the primitives, so what is seen and what is hit agree.
void orientAxes(bool rotated) {
  GraphRec* g = G();
  g->valueAxis.axisRole = 0;
  g->value2Axis.axisRole = 1;
  g->categoryAxis.axisRole = 2;
  // Flag 4 is on for the category axis in the upright layout and for both value axes in the
  // rotated one, so the two kinds never carry it together.
  for (VALUEAXIS* a : {&g->valueAxis, &g->value2Axis}) a->axisFlags2 = rotated ? a->axisFlags2 | 4 : a->axisFlags2 & ~4u;
  g->categoryAxis.axisFlags2 = rotated ? g->categoryAxis.axisFlags2 & ~4u : g->categoryAxis.axisFlags2 | 4;
  bool onTicks = !rotated && g->typeFlag(7);
  g->categoryAxis.axisFlags = (g->categoryAxis.axisFlags & ~16u) | (onTicks ? 16u : 0u);
}

template <typename Where>
void placeTitle(TEXTOBJECT& t, Where where) {
  // A hidden title gets an empty rectangle, while a shown one without flag 1 keeps the position it
  // has.
  if (!t.shown) {
    t.rect = {};
    return;
  }
  if (!(t.flags & 1)) return;
  int w = t.width(), h = t.height();
  // `where` receives the measured size and answers the top left corner, so the title must have
  // been computed before it is placed.
  POINT at = where(w, h);
  t.rect = {at.x, at.y, at.x + w, at.y + h};
}

void placeTitles() {
  GraphRec* g = G();
  int t = T();
  float rotation = g->view.angle1;
  placeTitle(g->valueTitle, [&](int w, int h) {
    POINT a = P(-t, D(), H()), b = P(-t, D(), 0);
    return POINT{(a.x + b.x) / 2 - g->valueAxis.roomWidth - w, (a.y + b.y - h) / 2};
  });
  placeTitle(g->categoryTitle, [&](int w, int h) {
    POINT a = P(0, D(), -t), b = P(W(), D(), -t);
    int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const VALUEAXIS& ca = g->categoryAxis;
    // Below pi/4 the title is centred under the middle of the front edge. From pi/4 on it moves to
    // the left of that middle, clear of the labels and the tick gap.
    if (double(rotation) < 0.7853981633974483) return POINT{mx - w / 2, my + ca.roomHeight + h / 2};
    return POINT{mx - (ca.labelWidth + ca.tickGap + w), my + h / 2};
  });
}

void placeTitlesRotated() {
  GraphRec* g = G();
  int t = T();
  float rotation = g->view.angle1;
  placeTitle(g->categoryTitle, [&](int w, int h) {
    POINT a = P(-t, D(), H()), b = P(-t, D(), 0);
    return POINT{(a.x + b.x) / 2 - (w + g->categoryAxis.roomWidth), (a.y + b.y) / 2 - h / 2};
  });
  placeTitle(g->valueTitle, [&](int w, int) {
    POINT a = P(0, D(), -t), b = P(W(), D(), -t);
    int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const VALUEAXIS& va = g->valueAxis;
    // There are three positions by angle: centred on the edge's middle below pi/8, ending at the
    // middle up to pi/4, and beyond that left of the labels. With the middle at 200 and a width of
    // 40, the first two start at 180 and 160.
    if (double(rotation) < 0.7853981633974483)
      return POINT{double(rotation) < 0.39269908169872414 ? mx - w / 2 : mx - w, my + va.roomHeight};
    return POINT{mx - (va.labelWidth + 2 * va.tickGap + w), my};
  });
}

// A rectangle from two projected corners, both pairs in ascending order.
RECT between(POINT a, POINT b) {
  RECT r{a.x, b.y, b.x, a.y};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool rotatedType() { return G()->typeFlag(2) != 0; }

// One polygon of four projected world points.
bool face4(const int (*q)[3]) {
  POINT p[4];
  // The points are projected with the present view, so the same corners give other pixels after
  // setupView3d().
  for (int k = 0; k < 4; k++) p[k] = P(q[k][0], q[k][1], q[k][2]);
  return gkPrim().polygon(p, 4) != 0;
}

// The walls and floor; in a hit pass answers whether one was hit and which (0 left, 1 back, 2 floor).
bool walls(bool hit, int* which) {
  GraphRec* g = G();
  WALLS3D& wl = g->walls;
  int t = T(), d = D(), h = H(), w = W();
  // The eye position in world units decides which rims face the viewer: tops show when it is above
  // h, right sides when it is beyond w, and the floor's front when it is beyond d.
  POINT eye{world(44), world(48)};
  int eyeZ = world(52);
  // The patterns are changed below, so all three are saved first. The function must run through to
  // the pops at its end, or the stack is left with extra entries.
  for (auto& a : wl.area) pushSaved(a.pattern);
  if (t == 0 && dev() && dev()->qcMonochrome())
    for (auto& a : wl.area) a.pattern = 0;
  bool found = false;
  // Testing goes on after a hit and a later hit overwrites `which`, so where faces overlap the one
  // painted last, on top, wins.
  auto test = [&](bool inside, int index) {
    if (inside) {
      found = true;
      *which = index;
    }
  };
  // The area of a rim: solid, without fill effect (the fill effect is put back at once).
  auto rimArea = [&](SD_ATTRAREA& a) {
    if (hit) return;
    uint16_t fx = a.hsfx;
    a.hsfx = 0;
    // Unlike the fill effect, the pattern stays 1 until the pops at the end. A wall's main face
    // must therefore be drawn before its rim is prepared.
    a.pattern = 1;
    gkPrim().setArea(&a);
    a.hsfx = fx;
  };
  auto brush = [&](uint32_t c) {
    if (!hit) dev()->qcSetBrushColor(c);
  };
  SD_ATTRAREA& left = wl.area[0];
  SD_ATTRAREA& back = wl.area[1];
  SD_ATTRAREA& floor = wl.area[2];
  if (wl.w[0]) {
    if (!hit) {
      gkPrim().setArea(&left);
      if (t != 0 && left.hsfx == 0) brush(gkShadeArea(&left, 128));
    }
    const int L[4][3] = {{0, 0, 0}, {0, d, 0}, {0, d, h}, {0, 0, h}};
    test(face4(L), 0);
    if (t > 0) {
      // With the back wall shown, the left wall's top reaches behind it to close the corner: for t
      // = 10 it ends at y = -10 instead of 0.
      int y0 = wl.w[1] ? -t : 0;
      rimArea(left);
      const int top[4][3] = {{0, d, h}, {-t, d, h}, {-t, y0, h}, {0, y0, h}};
      if (eyeZ > h) test(face4(top), 0);
      const int front[4][3] = {{0, d, 0}, {0, d, h}, {-t, d, h}, {-t, d, 0}};
      test(face4(front), 0);
    }
  }
  if (wl.w[1]) {
    if (!hit) gkPrim().setArea(&back);
    const int B[4][3] = {{0, 0, 0}, {0, 0, h}, {w, 0, h}, {w, 0, 0}};
    test(face4(B), 1);
    if (t > 0) {
      rimArea(back);
      const int top[4][3] = {{w, 0, h}, {w, -t, h}, {0, -t, h}, {0, 0, h}};
      if (eyeZ > h) test(face4(top), 1);
      brush(gkShadeArea(&back, 128));
      const int right[4][3] = {{w, 0, 0}, {w, -t, 0}, {w, -t, h}, {w, 0, h}};
      if (eye.x > w) test(face4(right), 1);
    }
  }
  if (wl.w[2]) {
    if (!hit) gkPrim().setArea(&floor);
    const int F[4][3] = {{0, 0, 0}, {0, d, 0}, {w, d, 0}, {w, 0, 0}};
    test(face4(F), 2);
    if (t > 0) {
      rimArea(floor);
      // The floor's rims run on under the walls that are shown, by t behind the back wall and by t
      // outside the left one.
      int y0 = wl.w[1] ? -t : 0, x0 = wl.w[0] ? -t : 0;
      brush(gkShadeArea(&floor, 128));
      const int right[4][3] = {{w, d, -t}, {w, d, 0}, {w, y0, 0}, {w, y0, -t}};
      if (eye.x > w) test(face4(right), 2);
      // The right rim has left the shaded colour in the brush, so the front rim needs the floor's
      // own colour set again.
      brush(floor.color);
      const int front[4][3] = {{x0, d, -t}, {w, d, -t}, {w, d, 0}, {x0, d, 0}};
      if (eye.y > d) test(face4(front), 2);
    }
  }
  // The patterns were pushed in the order 0, 1, 2, so they must come off from 2 down to 0.
  for (int k = 2; k >= 0; k--) wl.area[k].pattern = popSaved();
  return found;
}

}  // namespace

bool gkHasLegendKey() {
  GraphRec* g = G();
  return g->descriptor() && g->typeFlag(1) && g->descriptor()->legendKey != 0;
}

POINT gkProject3d(int x, int y, int z) { return projectPoint3d(G()->view, x, y, z, eng().frontView); }

// Prepares an area for solid edges without a fill effect. Each call needs a gkPopArea() on the
// same area, with anything pushed in between already popped.
void gkPushAreaForEdges(SD_ATTRAREA* a) {
  pushSaved(a->hsfx);
  pushSaved(a->pattern);
  a->hsfx = 0;
  a->pattern = 1;
}

void gkPopArea(SD_ATTRAREA* a) {
  // The pattern was pushed last, so it comes off before the fill effect.
  a->pattern = popSaved();
  a->hsfx = uint16_t(popSaved());
}

// Saves to single fields in the engine and chart records, not to a stack. A second call before
// gkEnd3d() would store the values already overridden, so passes must not nest.
void gkBegin3d() {
  GraphRec* g = G();
  GKEngine& e = eng();
  gkInstallDrawPrimitives();
  for (int k = 0; k < 2; k++) {
    VALUEAXIS& a = *g->axis(k);
    // The reversed state is kept as 0 or 1 and the flag cleared, so both value axes run forward
    // during the pass.
    e.savedReversed3d[k] = (a.axisFlags >> 5) & 1;
    a.axisFlags &= ~32u;
  }
  g->savedValueOrigin = g->valueAxis.originValue;
  g->savedValue2Origin = g->value2Axis.originValue;
  g->valueAxis.originValue = g->value2Axis.originValue = 0;
  g->value2Title.text.angle = g->valueTitle.text.angle = 900;
  g->categoryTitle.text.angle = 0;
  // The legend shows only for the types with a legend key; the chart's own flag comes back at the end.
  e.savedLegendShown = g->legend.shown;
  g->legend.shown = g->legend.shown && gkHasLegendKey() ? 1 : 0;
  if (g->walls.word90 != 0) g->walls.word90 = 60;
  VIEW3D& v = g->view;
  float rotation = v.angle1, elevation = v.angle2;
  // Compared in single precision: the stored angle of exactly 1.5607963267948965 is no front view.
  e.frontView = v.w16 && elevation > 1.5607963267948965f && rotation == 0;
  int t = g->type;
  bool ownOrder = t == 11 || t == 12 || t == 13 || t == 18 || t == 26 || t == 29;
  // Taken before reverseSeries may be cleared below, so for type 28 savedFlagsA still holds the
  // chart's setting. The types with an order of their own store 0 instead.
  g->savedFlagsA = ownOrder ? 0 : g->reverseSeries;
  g->savedFlagsB = g->reversePoints;
  if ((t == 18 || t == 26 || t == 28) && g->reverseSeries && g->legend.shown && g->legend.layoutCount)
    g->reverseSeries = 0;
}

void gkEnd3d() {
  GraphRec* g = G();
  GKEngine& e = eng();
  for (int k = 0; k < 2; k++) {
    VALUEAXIS& a = *g->axis(k);
    // Only flag 32 is replaced; other axis flags changed during the pass keep their new state.
    a.axisFlags = (a.axisFlags & ~32u) | (e.savedReversed3d[k] ? 32u : 0u);
  }
  g->legend.shown = e.savedLegendShown;
  g->valueAxis.originValue = g->savedValueOrigin;
  g->value2Axis.originValue = g->savedValue2Origin;
}

// Lays out the upright box in a fixed order. Axes and titles are measured first because their room
// comes off an automatic frame, then the view is fitted to what remains, and only then can the
// projected axis rectangles and titles be placed. Without `extremes` the value axis keeps the data
// range it has.
void gkCompute3d(bool extremes) {
  GraphRec* g = G();
  VIEW3D& v = g->view;
  if (v.w12 < 2000) v.w12 = 2000;
  g->zeroAxisExtents();
  orientAxes(false);
  g->computeFrame(220, 220);
  g->titleBox.compute();
  int shown = g->legend.shown;
  // The legend is switched off only while it is computed, so a type without a legend key reserves
  // no room for it. The flag returns right after.
  if (shown && !gkHasLegendKey()) g->legend.shown = 0;
  g->legend.compute();
  g->legend.shown = shown;
  RECT& f = g->plotFrame.rect;
  bool automatic = g->plotFrame.flags & 1;
  VALUEAXIS& va = g->valueAxis;
  VALUEAXIS& ca = g->categoryAxis;
  ca.computeCategoryAxis();
  // Set before compute(), so the title is measured with a second line although the scale is not
  // yet worked out.
  if (va.axisFlags & 8) g->valueTitle.setLine2String("(X)");
  g->valueTitle.compute();
  g->categoryTitle.setLine2String("");
  g->categoryTitle.compute();
  if (automatic) {
    // `f` refers to the chart's own plot frame, so these subtractions shrink the frame that
    // setupView3d() later fills.
    f.bottom -= 2 * g->categoryTitle.height();
    f.bottom -= ca.roomHeight;
  }
  if (extremes) va.computeMaxAndMin(1);
  sizeBox3d(v, g->numSeries(), g->numData(), g->typeFlag(0), eng().frontView);
  va.position(D(), 0, 0, H());
  // The axis length is unknown until the view is set up, so the first scale assumes half the
  // frame's height.
  int h = std::abs((f.top - f.bottom) / 2);
  va.calcValueAxisScale(h);
  unitCaption(va, g->valueTitle);
  va.compute();
  if (automatic) f.left += g->valueTitle.width() + va.roomWidth;
  setupView3d(v, f, eng().frontView);
  gkSetLeftWallExtent(va);
  int l = std::abs(va.rect.top - va.rect.bottom);
  // Now the projected length is known. A frame 400 high gave 200 above: an axis of 150 is scaled
  // again for 150, while one of 260 keeps the first scale.
  if (va.autoScale && l < h) {
    va.calcValueAxisScale(l);
    unitCaption(va, g->valueTitle);
  }
  ca.position(D(), 0, H(), W());
  gkSetFrontFloorExtent(ca);
  placeTitles();
  if (gkHasLegendKey()) g->legend.autoPlace();
}

// The counterpart of gkCompute3d() for horizontal values: the value axis takes the box's width and
// the floor edge, and the category axis the height and the left wall. The order of measuring,
// fitting the view and projecting is the same.
void gkCompute3dRotated(bool extremes) {
  GraphRec* g = G();
  VIEW3D& v = g->view;
  g->zeroAxisExtents();
  g->computeFrame(200, 200);
  orientAxes(true);
  g->titleBox.compute();
  g->legend.compute();
  RECT& f = g->plotFrame.rect;
  bool automatic = g->plotFrame.flags & 1;
  VALUEAXIS& va = g->valueAxis;
  VALUEAXIS& ca = g->categoryAxis;
  // Values run across here, so the first guess at the axis length is half the frame's width.
  int h = std::abs((f.right - f.left) / 2);
  if (extremes) va.computeMaxAndMin(1);
  sizeBox3d(v, g->numSeries(), g->numData(), g->typeFlag(0), eng().frontView);
  va.position(D(), 0, 0, W());
  va.calcValueAxisScale(h);
  unitCaption(va, g->valueTitle);
  va.compute();
  ca.computeCategoryAxis();
  // The title angles from gkBegin3d() suit the upright layout and are swapped before the titles
  // are measured, since the angle affects their width and height.
  g->value2Title.text.angle = g->valueTitle.text.angle = 0;
  g->categoryTitle.text.angle = 900;
  if (va.axisFlags & 8) g->valueTitle.setLine2String(" ");
  g->valueTitle.compute();
  g->categoryTitle.compute();
  if (automatic) {
    f.left += g->categoryTitle.width() + ca.roomWidth;
    f.bottom -= g->valueTitle.height() + va.roomHeight;
  }
  setupView3d(v, f, eng().frontView);
  gkSetFrontFloorExtent(va);
  unitCaption(va, g->valueTitle);
  ca.position(D(), 0, 0, H());
  gkSetLeftWallExtent(ca);
  int l = std::abs(va.rect.right - va.rect.left);
  if (va.autoScale && l < h) {
    va.calcValueAxisScale(l);
    unitCaption(va, g->valueTitle);
  }
  placeTitlesRotated();
  g->legend.autoPlace();
}

void gkSetLeftWallExtent(VALUEAXIS& a) {
  a.rect = between(P(0, D(), 0), P(-T(), D(), H()));
  // The labels stand outside the wall, so the rectangle grows by their room, and roomWidth must be
  // computed before this call.
  a.rect.left -= a.roomWidth;
}

void gkSetFrontFloorExtent(VALUEAXIS& a) { a.rect = between(P(W(), D(), -T()), P(0, D(), 0)); }

void gkSetRightFloorExtent(VALUEAXIS& a) { a.rect = between(P(W(), 0, 0), P(W(), D(), 0)); }

void gkDrawWalls3d() {
  int which = 0;
  walls(false, &which);
}

// The order of the tests is the priority where parts overlap: walls and floor come first, then
// legend, axis titles, box edges, title box and plot frame. A point that meets none of them
// answers 6.
int gkHitParts3d(int x, int y, int* series, int* point) {
  GraphRec* g = G();
  GKEngine& e = eng();
  // polygon() is given no point to test, so the point has to be in the engine record before
  // walls() runs.
  e.hitPoint = {x, y};
  POINT p{x, y};
  int which = 0;
  if (walls(true, &which)) {
    *point = which;
    return 16;
  }
  if (gkHasLegendKey() && g->legend.shown && g->legend.inside(p)) return g->legend.hittest(x, y, series);
  if (g->valueTitle.shown && g->valueTitle.inside(p)) return 26;
  if (g->categoryTitle.shown && g->categoryTitle.inside(p)) return 24;
  int t = T(), d = D(), h = H(), w = W(), tol = 2 * e.tolerance;
  bool rotated = rotatedType();
  // The same edge carries the value axis in the upright layout and the category axis in the
  // rotated one, so codes 2 and 12 trade places.
  if (ptNearSegment(p, P(-t, d, h), P(-t, d, 0), tol)) return rotated ? 2 : 12;
  if (ptNearSegment(p, P(-t, d, -t), P(w, d, -t), tol)) return rotated ? 12 : 2;
  if (!rotated && ptNearSegment(p, P(w, d, -t), P(w, 0, -t), tol)) return 46;
  if (g->titleBox.shown && g->titleBox.inside(p)) return g->titleBox.hittest(x, y);
  if (g->plotFrame.inside(p)) return 11;
  return 6;
}

int gkNibs3d(POINT* p, int* count, int kind, int, int point) {
  GraphRec* g = G();
  *count = 0;
  // Undoes the swap made in gkHitParts3d(), so a code from a hit leads back to the edge that was
  // hit.
  if (rotatedType()) kind = kind == 2 ? 12 : kind == 12 ? 2 : kind;
  int t = T(), d = D(), h = H(), w = W();
  // An edge has three nibs, at its ends and its middle, so `p` needs room for three points here
  // and for four with a wall or the legend.
  auto edge = [&](POINT a, POINT b) {
    p[0] = a;
    p[1] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    p[2] = b;
    *count = 3;
    return 1;
  };
  switch (kind) {
    case 12: return edge(P(-t, d, h), P(-t, d, 0));
    case 2: return edge(P(-t, d, -t), P(w, d, -t));
    case 46: return edge(P(w, d, -t), P(w, 0, -t));
    case 5:
      if (!gkHasLegendKey()) return edge(P(w, d, -t), P(w, 0, -t));
      gkRectNibs(p, &g->legend.rect);
      *count = 4;
      return 1;
    case 16: {
      // Corners are given as 0 or 1 and multiplied by the box size, so {1, 0, 1} of the back wall
      // becomes (w, 0, h). The rows follow the wall numbers of walls().
      static const int kWall[3][4][3] = {
          {{0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}},
          {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}},
          {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
      };
      // Any number other than 0 or 1 counts as the floor, which keeps the index within the table.
      int k = point == 0 || point == 1 ? point : 2;
      for (int i = 0; i < 4; i++) p[i] = P(kWall[k][i][0] * w, kWall[k][i][1] * d, kWall[k][i][2] * h);
      *count = 4;
      return 1;
    }
    default: return 0;
  }
}
