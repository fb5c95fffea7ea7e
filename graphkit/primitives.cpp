// The drawing primitives a chart draws through: the drawing set paints on the device, the
// hit-test set retraces the same shapes against the hit point. Also the clipping of a pass,
// the marker shapes, the title box and text objects, and the error box.
#include <cstring>

#include "chartctx.h"
#include "engine.h"

namespace {

// The logical point one device pixel to the right and one down.
POINT growPixel(POINT p) {
  // The step is made in device units and turned back, so the growth is one real pixel under
  // whatever mapping the device uses. Adding 1 to the logical point could amount to several pixels
  // or to none.
  OVDriverForQC* d = dev();
  d->qcLPtoDP(&p, 1);
  p.x++;
  p.y++;
  d->qcDPtoLP(&p, 1);
  return p;
}

int drawBox(const RECT* r) {
  OVDriverForQC* d = dev();
  // The corners are put in order first, because a rectangle may arrive with its edges swapped and
  // the far corner must grow away from the near one.
  int l = std::min(r->left, r->right), rr = std::max(r->left, r->right);
  int t = std::min(r->top, r->bottom), b = std::max(r->top, r->bottom);
  POINT far = growPixel({rr, b});
  int mode = d->qcSetBkMode(OPAQUE);
  d->qcRectangle(l, t, far.x, far.y);
  d->qcSetBkMode(mode);
  // Zero means no hit. The drawing primitives that return an int all answer 0, so a chart can run
  // the same code in both passes and test the result without asking which set is installed.
  return 0;
}
int drawMove(int x, int y) {
  gkEngine().penPos = {x, y};
  dev()->qcMoveTo(x, y);
  return 0;
}
int drawLine(int x, int y) {
  OVDriverForQC* d = dev();
  // The line starts from penPos and not from wherever the device last stood, and leaves penPos at
  // its end. A run of drawLine calls therefore joins up even if something else moved the device in
  // between.
  POINT& p = gkEngine().penPos;
  d->qcMoveTo(p.x, p.y);
  d->qcLineTo(x, y);
  p = {x, y};
  return 0;
}
int drawText(int x, int y, const char* s, int n) {
  OVDriverForQC* d = dev();
  // The mode is put back afterwards, but the white background colour stays set on the device.
  int mode = d->qcSetBkMode(TRANSPARENT);
  d->qcSetBkColor(0xFFFFFF);
  d->qcTextOut(x, y, s, n);
  d->qcSetBkMode(mode);
  return 0;
}
POINT textExtent(const char* s) {
  GraphRec* g = gkChart();
  char buffer[256];
  // The extent is that of the expanded string, not of the raw one. With no chart, or when the
  // expansion fails, it is {0, 0}, so callers must cope with a text of no size.
  if (!g || !g->expandString(s, buffer, sizeof buffer)) return {0, 0};
  return dev()->qcGetTextExtent(buffer);
}
int drawMarker(int shape, int x, int y, int size) {
  gkDrawMarker(shape, x, y, size);
  return 0;
}
int drawPolygon(const POINT* p, int n) {
  OVDriverForQC* d = dev();
  int mode = d->qcSetBkMode(OPAQUE);
  d->qcPolygon(p, n);
  d->qcSetBkMode(mode);
  return 0;
}
int drawPie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  dev()->qcPie(l, t, r, b, x1, y1, x2, y2);
  return 0;
}
int drawEllipse(int l, int t, int r, int b) {
  dev()->qcEllipse(l, t, r, b);
  return 0;
}
int drawPolyline(const POINT* p, int n, int*) {
  dev()->qcPolyline(p, n);
  return 0;
}
int setArea(const SD_ATTRAREA* a) {
  dev()->qcSetArea(a);
  return 0;
}
int setLine(const SD_ATTRLINE* l) {
  dev()->qcSetLine(l);
  return 0;
}
int setText(const SD_ATTRTEXT* t) {
  dev()->qcSetText(t);
  return 0;
}

POINT hitPt() { return gkEngine().hitPoint; }

int hitBox(const RECT* r) {
  POINT p = hitPt();
  int l = std::min(r->left, r->right), rr = std::max(r->left, r->right);
  int t = std::min(r->top, r->bottom), b = std::max(r->top, r->bottom);
  return p.x >= l && p.x <= rr && p.y >= t && p.y < b;
}
int hitMove(int x, int y) {
  gkEngine().penPos = {x, y};
  return 0;
}
int hitLine(int x, int y) {
  // A reference, so the assignment below moves the shared pen. It must come after the distance
  // test, which still needs the old start point.
  POINT& from = gkEngine().penPos;
  int r = ptNearSegment(hitPt(), from, {x, y}, gkEngine().tolerance);
  from = {x, y};
  return r;
}
int hitText(int x, int y, const char* s, int n) {
  OVDriverForQC* d = dev();
  POINT e = d->qcGetTextExtent(s, n);
  // These two bits hold the horizontal alignment: 2 is TA_RIGHT and 6 is TA_CENTER. The x given is
  // the anchor of the text, so it is moved back to the left edge: an extent of 40 at x = 100
  // starts at 60 when right-aligned and at 80 when centred.
  UINT align = d->textAlign & 6;
  if (align == 2)
    x -= e.x;
  else if (align == 6)
    x -= e.x >> 1;
  // An extent may be negative, so each side takes the smaller or larger of the two ends.
  RECT box{std::min(x, x + int(e.x)), std::min(y, y + int(e.y)), std::max(x, x + int(e.x)), std::max(y, y + int(e.y))};
  POINT p = hitPt();
  return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}
int hitMarker(int, int x, int y, int size) {
  POINT p = hitPt();
  return std::abs(p.x - x) < size && std::abs(p.y - y) < size;
}
int hitPolygon(const POINT* pts, int n) { return ptInPolygon(pts, n, hitPt()); }
int hitEllipse(int l, int t, int r, int b) {
  int cx = (l + r) >> 1, cy = (t + b) >> 1;
  int64_t rx = r - cx, ry = b - cy;
  // A box with no width or height would divide by zero below; it cannot be hit.
  if (rx == 0 || ry == 0) return 0;
  POINT p = hitPt();
  int64_t dx = p.x - cx, dy = p.y - cy;
  // The ellipse equation in whole numbers, with 1024 standing for 1. In a box 0, 0, 100, 50 the
  // centre is (50, 25) and the radii are 50 and 25; the point (80, 40) gives 368 + 368 = 736,
  // which is inside. The 64-bit operands keep the squares from overflowing.
  return (dx * dx * 1024) / (rx * rx) + (dy * dy * 1024) / (ry * ry) < 1024;
}
int hitPie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  int cx = (l + r) / 2, cy = (t + b) / 2;
  // The polygon goes from the centre to the end point, along the bounding box to the start point
  // and back to the centre. The longest path adds 10 points, so a new branch must stay within 12.
  POINT poly[12];
  int n = 0;
  auto add = [&](int x, int y) { poly[n++] = {x, y}; };
  add(cx, cy);
  add(xe, ye);
  if (xe >= cx) {
    add(r, ye);
    if (xs > cx) {
      // With both points on the right half, their heights tell a wide slice from a narrow one. A
      // start above the end means the slice goes round the other three sides, so all four corners
      // are added; otherwise the right side alone joins the two.
      if (ys < ye) {
        add(r, b), add(l, b), add(l, t), add(r, t), add(r, ys);
      } else {
        add(r, ys);
      }
    } else {
      add(r, b), add(l, b), add(l, ys);
    }
  } else {
    add(l, ye);
    if (xs < cx) {
      if (ye < ys) {
        add(l, t), add(r, t), add(r, b), add(l, b), add(l, ys);
      } else {
        add(l, ys);
      }
    } else {
      // For a box 0, 0, 100, 100 with start (50, 0) and end (0, 50), the path runs (0, 50), (0,
      // 0), (100, 0), (50, 0) and closes at (50, 50), which encloses the upper left quarter.
      add(l, t), add(r, t), add(r, ys);
    }
  }
  add(xs, ys);
  add(cx, cy);
  // The polygon follows the box and so takes in its corners; the ellipse test cuts these off
  // again.
  return ptInPolygon(poly, n, hitPt()) && hitEllipse(l, t, r, b);
}
int hitPolyline(const POINT* p, int n, int* index) {
  if (n <= 0) return 0;
  int hit = 0;
  // Starting on the first point makes the first pass of the loop a segment of no length, which
  // ptNearSegment rejects. An index reported is therefore at least 1 and names the point at which
  // the segment ends.
  gkEngine().penPos = p[0];
  for (int i = 0; i < n; i++) {
    if (hitLine(p[i].x, p[i].y)) {
      hit = 1;
      // The loop goes on after a hit, so the last segment hit is the one reported.
      if (index) *index = i;
    }
  }
  return hit;
}
}  // namespace

// True when the table holds the plain drawing versions of both calls. It turns false once the
// hit-test set is installed or either entry has been replaced.
bool gkPlainLines() { return gkPrim().lineTo == drawLine && gkPrim().moveTo == drawMove; }

void gkInstallDrawPrimitives() {
  // The values are matched to the fields by position, so this list must follow the order in which
  // GKPrimitives declares them.
  gkPrim() = {drawBox, drawMove,    drawLine,     drawText, textExtent, drawMarker, drawPolygon,
              drawPie, drawEllipse, drawPolyline, setArea,  setLine,    setText};
  // The hook runs last, when the table is complete; called earlier, it would see old entries.
  if (gkEngine().primitivesInstalled) gkEngine().primitivesInstalled(gkPrim());
}

void gkInstallHitPrimitives() {
  GKPrimitives& p = gkPrim();
  p.box = hitBox;
  p.moveTo = hitMove;
  p.lineTo = hitLine;
  p.text = hitText;
  p.textExtent = textExtent;
  p.marker = hitMarker;
  p.polygon = hitPolygon;
  p.pie = hitPie;
  p.ellipse = hitEllipse;
  p.polyline = hitPolyline;
  // Areas and lines leave no mark on a hit test, so selecting them does nothing here.
  p.setArea = +[](const SD_ATTRAREA*) { return 0; };
  p.setLine = +[](const SD_ATTRLINE*) { return 0; };
  // Fonts are selected while hit-testing too, so that texts measure as they draw.
  p.setText = setText;
  if (gkEngine().primitivesInstalled) gkEngine().primitivesInstalled(p);
}

int ptInPolygon(const POINT* p, int n, POINT pt) {
  // Fewer than three points enclose nothing.
  if (n < 3) return 0;
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    // A vertex on the scan line counts with the edge above it only.
    bool yi = p[i].y > pt.y, yj = p[j].y > pt.y;
    // An edge that does not cross the scan line is skipped. This drops horizontal edges too, so
    // the division below cannot be by zero.
    if (yi == yj) continue;
    int64_t x = p[j].x + int64_t(pt.y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y);
    // Each crossing to the right of the point flips the answer, and an odd number means inside.
    // For the square (0, 0) to (10, 10) and the point (5, 5), the side at x = 10 counts and the
    // one at x = 0 does not, so the point is inside.
    if (pt.x < x) inside = !inside;
  }
  return inside;
}

int ptNearSegment(POINT pt, POINT a, POINT b, int tol) {
  int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  // The distance is measured along y for flat segments and along x for steep ones, not at right
  // angles. From (0, 0) to (10, 5), the point (4, 3) is compared with y = 2, a distance of 1.
  // Choosing the longer direction keeps the divisor from being zero.
  if (dx >= dy) {
    // Both differences are zero here, so the segment is a single point and is not hit.
    if (dx == 0) return 0;
    if (pt.x < std::min(a.x, b.x) || pt.x > std::max(a.x, b.x)) return 0;
    int y = a.y + int(int64_t(pt.x - a.x) * (b.y - a.y) / (b.x - a.x));
    return std::abs(pt.y - y) < tol;
  }
  if (pt.y < std::min(a.y, b.y) || pt.y > std::max(a.y, b.y)) return 0;
  int x = a.x + int(int64_t(pt.y - a.y) * (b.x - a.x) / (b.y - a.y));
  return std::abs(pt.x - x) < tol;
}

void gkClipToPlotFrame(const RECT* r) {
  GKEngine& e = gkEngine();
  GraphRec* g = gkChart();
  OVDriverForQC* d = dev();
  // Hit-testing and metafiles go unclipped. As clipping then stays unset, a later gkUnclip has
  // nothing to undo.
  if (!g || !d || g->hitTesting || d->qcGetDeviceCaps(TECHNOLOGY) == DT_METAFILE) return;
  // One saved context is kept, so an earlier clip is undone first; otherwise its handle would be
  // overwritten and the two regions would intersect.
  if (e.clipping) gkUnclip();
  d->qcResetFilters();
  e.savedContext = d->qcSaveContext();
  RECT c = r ? *r : g->plotFrame.rect;
  // For this chart type the plot frame is held with x and y exchanged. A frame with left 10, top
  // 20, right 110, bottom 70 becomes, once sorted below, left 20, top 10, right 70, bottom 110. A
  // rectangle passed by the caller is taken as it is.
  if (!r && g->typeFlag(2)) {
    std::swap(c.left, c.bottom);
    std::swap(c.top, c.right);
  }
  RECT o{std::min(c.left, c.right), std::min(c.top, c.bottom), std::max(c.left, c.right), std::max(c.top, c.bottom)};
  d->qcIntersectClipRect(&o);
  e.clipping = true;
}

void gkUnclip() {
  GKEngine& e = gkEngine();
  GraphRec* g = gkChart();
  OVDriverForQC* d = dev();
  if (!g || !d || g->hitTesting || !e.clipping) return;
  // Zero stands for no saved context, and it is set back to zero so that the same one is not
  // restored twice.
  if (e.savedContext) d->qcRestoreContext(e.savedContext);
  e.savedContext = 0;
  d->qcResetFilters();
  e.clipping = false;
}

void gkRectNibs(POINT* p, const RECT* r) {
  // The corners go round from the top left; p must have room for four points.
  p[0] = {r->left, r->top};
  p[1] = {r->right, r->top};
  p[2] = {r->right, r->bottom};
  p[3] = {r->left, r->bottom};
}

void gkDrawMarker(int shape, int x, int y, int size) {
  OVDriverForQC* d = dev();
  // A shape outside 0 to 15 or a size of zero or less draws nothing.
  if (!d || size <= 0 || shape < 0 || shape > 15) return;
  POINT keep{};
  // The GDI position is kept and put back at the end, so a marker drawn in the middle of a line
  // does not move the point the line goes on from.
  GetCurrentPositionEx(d->drawDC, &keep);
  // (x, y) is the top left corner, not the middle. For x = 100, y = 50 and size 8, the far corner
  // is (108, 58) and the middle (104, 54).
  int R = x + size, B = y + size, cx = x + (size >> 1), cy = y + (size >> 1);
  auto lines = [&](std::initializer_list<POINT> pts) {
    const POINT* p = pts.begin();
    d->qcMoveTo(p[0].x, p[0].y);
    for (size_t i = 1; i < pts.size(); i++) d->qcLineTo(p[i].x, p[i].y);
  };
  auto poly = [&](std::initializer_list<POINT> pts) { d->qcPolygon(pts.begin(), int(pts.size())); };
  auto hollowBox = [&] { lines({{x, y}, {R, y}, {R, B}, {x, B}, {x, y}}); };
  auto plus = [&] {
    lines({{x, cy}, {R, cy}});
    lines({{cx, y}, {cx, B}});
  };
  auto cross = [&] {
    lines({{x, y}, {R, B}});
    lines({{R, y}, {x, B}});
  };
  switch (shape) {
    case 0: d->qcRectangle(x, y, R, B); break;
    case 1: hollowBox(); break;
    case 2: poly({{x, y}, {cx, B}, {R, y}}); break;
    case 3: lines({{x, y}, {cx, B}, {R, y}, {x, y}}); break;
    case 4: d->qcEllipse(x, y, R, B); break;
    // An arc whose start and end are the same point runs all the way round, which gives the
    // outline of the ellipse with no fill.
    case 5: Arc(d->drawDC, x, y, R, B, cx, y, cx, y); break;
    case 6: poly({{x, B}, {cx, y}, {R, B}}); break;
    case 7: lines({{x, B}, {cx, y}, {R, B}, {x, B}}); break;
    case 8: plus(); break;
    case 9: plus(), hollowBox(); break;
    case 10: cross(); break;
    case 11: cross(), hollowBox(); break;
    case 12:
      lines({{x, y}, {cx, cy}, {R, y}, {x, y}});
      lines({{x, B}, {cx, cy}, {R, B}, {x, B}});
      break;
    case 13:
      poly({{x, y}, {cx, cy}, {R, y}});
      poly({{x, B}, {cx, cy}, {R, B}});
      break;
    case 14: lines({{cx, y}, {cx, B}}); break;
    case 15: lines({{x, cy}, {R, cy}}); break;
  }
  d->qcMoveTo(keep.x, keep.y);
}

// Text objects and the title box.

namespace {
// Expands a line through the host; an empty answer leaves the line empty.
bool expandLine(const char* line, char* out) {
  GraphRec* g = gkChart();
  // Cleared first, so out is a valid empty string on every path. It must hold 256 bytes.
  out[0] = 0;
  if (!g || !line || !g->expandString(line, out, 256)) return false;
  return out[0] != 0;
}
}  // namespace

void TEXTOBJECT::compute() {
  if (!shown) {
    textWidth = textHeight = 0;
    return;
  }
  // The font has to be selected before anything is measured, or the extents would be those of the
  // font used last.
  gkPrim().setText(&text);
  char b1[256], b2[256];
  POINT e1{0, 0}, e2{0, 0};
  if (expandLine(line1, b1)) e1 = dev()->qcGetTextExtent(b1);
  if (expandLine(line2, b2)) e2 = dev()->qcGetTextExtent(b2);
  // The angle is in tenths of a degree, so 900 is text turned upright. The two lines then stand
  // side by side: widths add up and the larger height counts, the reverse of level text.
  if (text.angle == 900) {
    textWidth = e1.x + e2.x;
    textHeight = std::max(e1.y, e2.y);
  } else {
    textWidth = std::max(e1.x, e2.x);
    textHeight = e1.y + e2.y;
  }
}

void TEXTOBJECT::draw() {
  if (!shown) return;
  OVDriverForQC* d = dev();
  // The positions below are worked out as left edges, so the alignment must be left while they are
  // used; the old one comes back at the end.
  UINT old = d->qcSetTextAlign(TA_LEFT);
  gkPrim().setText(&text);
  char b1[256], b2[256];
  POINT e1{0, 0};
  int x1 = 0, y1 = 0;
  bool has1 = expandLine(line1, b1);
  if (has1) e1 = d->qcGetTextExtent(b1);
  if (text.angle == 900) {
    x1 = rect.left;
    // Upright text runs upwards from its start, so it begins half its length below the middle.
    // With top 100, bottom 300 and a length of 80, it starts at 240 and ends at 160.
    y1 = (rect.top + rect.bottom + e1.y) >> 1;
  } else {
    x1 = (rect.left + rect.right - e1.x) >> 1;
    y1 = rect.top;
  }
  if (has1) gkPrim().text(x1, y1, b1, int(strlen(b1)));
  if (expandLine(line2, b2)) {
    POINT e2 = d->qcGetTextExtent(b2);
    int x2, y2;
    if (text.angle == 900) {
      // The second line follows the extent of the first. If the first is empty, e1 is zero and the
      // second takes its place.
      x2 = x1 + e1.x;
      y2 = (rect.top + rect.bottom + e2.y) >> 1;
    } else {
      x2 = (rect.left + rect.right - e2.x) >> 1;
      y2 = y1 + e1.y;
    }
    gkPrim().text(x2, y2, b2, int(strlen(b2)));
  }
  d->qcSetTextAlign(old);
}

void TITLEBOX::compute() {
  GraphRec* g = gkChart();
  if (!g) return;
  auto hide = [&] {
    width = height = 0;
    rect = {};
  };
  if (!shown) return hide();
  g->titleText.compute();
  g->subtitleText.compute();
  width = std::max(g->titleText.width(), g->subtitleText.width());
  height = g->titleText.height() + g->subtitleText.height();
  if (width == 0 || height == 0) {
    // Clearing shown makes the box stay hidden in later passes too, until something sets it again.
    shown = 0;
    return hide();
  }
  // The position 500, 500 does not matter, since just the size of the result is used: it is the
  // text size enlarged by what the box style needs.
  RECT face{500, 500, 500 + width, 500 + height}, ext;
  dev()->qcFaceToExtent(&ext, &face, boxStyle);
  width = ext.right - ext.left;
  height = ext.bottom - ext.top;
  int gap = height / 4;
  RECT& f = g->plotFrame.rect;
  // With this flag the box is placed automatically, centred over the plot frame; without it, the
  // left and top already in rect are kept.
  if (flags & 1) {
    rect.left = (f.left + f.right - width) >> 1;
    rect.top = gkEngine().outerBox.top + gap;
  }
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  // A plot frame with its own flag set makes room by moving its top below the title. With a height
  // of 40 the gap is 10, so a box from 10 to 50 pushes the frame down to 60. The limit at f.bottom
  // keeps the frame from turning inside out.
  if ((g->plotFrame.flags & 1) && f.top < rect.bottom + gap) f.top = std::min(rect.bottom + gap, f.bottom);
  g->titleText.moveTo((rect.left + rect.right - g->titleText.width()) / 2, rect.top + 2);
  g->subtitleText.moveTo((rect.left + rect.right - g->subtitleText.width()) / 2, rect.top + g->titleText.height());
}

int TITLEBOX::hittest(int x, int y) const {
  GraphRec* g = gkChart();
  POINT p{x, y};
  // The texts come before the box because they lie inside it. The answer 4 is for the rest of the
  // box, and the caller must already have checked that the point is in it.
  if (g && g->titleText.inside(p)) return 36;
  if (g && g->subtitleText.inside(p)) return 37;
  return 4;
}

void gkDrawTitles() {
  GraphRec* g = gkChart();
  if (!g || !g->titleBox.shown) return;
  const char* t = g->titleText.getLine1String();
  const char* s = g->subtitleText.getLine1String();
  if (!((t && *t) || (s && *s))) return;
  gkPrim().setArea(&g->titleBox.area);
  // This call goes straight to the device and not through the primitives, so it has to be skipped
  // by hand while hit-testing.
  if (!g->hitTesting) dev()->qcDrawBox(&g->titleBox.rect, g->titleBox.boxStyle);
  g->titleText.draw();
  g->subtitleText.draw();
}

// The error box: a white box over the chart with a heading and the message of the code.

namespace {
int errorTextId(int code) {
  switch (code) {
    case 65281:
    case 65283: return 8196;
    case 65282:
    case 65284:
    case 65285:
    case 65286: return 8197;
    case 65287:
    case 65288: return 8198;
    case 65289: return 8199;
    case 65290: return 8200;
    case 65291: return 8202;
    case 65292: return 8201;
    case 65293: return 8203;
    case 65294: return 8204;
    case 65295: return 8205;
    case 65296: return 8206;
    case 65297: return 8207;
    case 65298: return 8208;
    case 65299:
    case 65300:
    case 65307: return 8195;
    case 65301: return 8209;
    case 65302: return 8194;
    case 65304: return 8210;
    case 65305: return 8211;
    case 65306: return 8212;
    case 65308: return 8213;
    case 65309: return 8214;
    // Zero means no text for the code; loadText then fails and the box shows the heading alone.
    default: return 0;
  }
}
int loadText(int id, char* buffer) {
  if (!id) return 0;
  // The address of a function in this code finds the module that holds it, so the strings come
  // from there and not from the host program. The buffer must hold 80 bytes, and callers read it
  // only if the answer is not zero.
  HMODULE m = vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&gkErrorBox));  // the engine's own
  return m ? LoadStringA(m, id, buffer, 80) : 0;
}
}  // namespace

int gkErrorBox(void*, int code, RECT* where) {
  GraphRec* g = gkChart();
  OVDriverForQC* d = dev();
  if (!g || !d || !d->drawDC || !where) return 0;
  // Saved after the early return, so that each push has its pop at the end.
  pushSaved(int(d->qcSetTextAlign(TA_CENTER)));
  char heading[80], message[80];
  int hasHeading = loadText(8193, heading);
  d->qcSetBkColor(0xFFFFFF);
  d->qcSetBrush(0xFFFFFF, 1);
  d->qcDrawBox(&g->extentRect, 0);
  // Stays zero without a heading, and the message then starts right at the middle.
  int h = 0;
  if (hasHeading) {
    d->qcSetTextColor(0x404040);
    d->qcSetText(&g->titleText.text);
    POINT e = d->qcGetTextExtent(heading);
    h = e.y;
    MessageBeep(MB_OK);
    d->qcTextOut((where->left + where->right - e.x) / 2, (where->top + where->bottom) / 2 - h, heading,
                 int(strlen(heading)));
  }
  if (loadText(errorTextId(code), message)) {
    d->qcSetText(&g->subtitleText.text);
    POINT e = d->qcGetTextExtent(message);
    d->qcTextOut((where->left + where->right - e.x) / 2, (where->top + where->bottom) / 2 + h, message,
                 int(strlen(message)));
  }
  d->qcSetTextAlign(UINT(popSaved()));
  return 0;
}

POINT gkOnePixelOut(POINT p) { return growPixel(p); }
