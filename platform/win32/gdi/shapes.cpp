// Lines and shapes: pens (styled, wide with round ends, PS_INSIDEFRAME), rectangles,
// ellipses, rounded rectangles, polygons, arcs, chords and pies, rectangle fills, flood
// fills and scrolling. Every coordinate goes through the context's mapping, and every pixel
// through its clip.
#include <algorithm>
#include <cmath>
#include <deque>
#include "draw.h"
#include "rowpaths.h"
#include "emfrecord.h"

namespace vrgdi {

bool CoordInRange(long long v) { return v >= -(1 << 27) && v <= (1 << 27); }

bool BoxInRange(int left, int top, int right, int bottom) {
  if (CoordInRange(left) && CoordInRange(top) && CoordInRange(right) && CoordInRange(bottom)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

bool MakePen(DcObject* dc, const Raster& raster, PenDraw& pen) {
  auto* object = FindAs<PenObject>(dc->pen, OBJ_PEN);
  if (object == nullptr) return false;
  pen = PenDraw{};
  pen.style = int(object->log.lopnStyle & PS_STYLE_MASK);
  pen.none = pen.style == PS_NULL;
  pen.inside = pen.style == PS_INSIDEFRAME;
  pen.value = raster.InkValue(ResolveColour(dc, object->log.lopnColor), ResolveColour(dc, dc->bkColor));
  pen.gap = raster.FromColour(dc->bkColor);
  pen.opaqueGaps = dc->bkMode == OPAQUE;
  int width = object->log.lopnWidth.x;
  if (width > 1) width = std::abs(ScaleX(dc, width));
  pen.width = std::max(1, std::min(width, 1 << 12));
  // Styles draw only with one-pixel pens; wider ones are solid.
  if (pen.width > 1 && pen.style != PS_INSIDEFRAME) pen.style = PS_SOLID;
  pen.squareEnds = object->squareEnds;
  if (pen.width > 1) pen.disc = PenDisc(pen.width, pen.squareEnds);
  return true;
}

Rects PenDisc(int width, bool squareEnds) {
  int before = width / 2;
  if (squareEnds) return Rects{RECT{-before, -before, width - before, width - before}};
  return RoundRegion(-before, -before, width - before, width - before, width, width);
}

void Plot(Raster& raster, int rop2, int x, int y, uint32_t value) {
  if (!raster.Inside(x, y)) return;
  if (Drawings(raster) && IgnoresDestination2(rop2)) {
    RecordFill(raster, x, y, x + 1, y + 1, Rop2(rop2, value, 0));
    return;
  }
  raster.Put(x, y, Rop2(rop2, value, raster.Get(x, y)));
}

namespace {

// Dash patterns of the styled one-pixel pens, in pixels on and off.
bool StyleOn(int style, int step) {
  static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
  const int* pattern;
  int count;
  switch (style) {
    case PS_DASH:
      pattern = dash;
      count = 2;
      break;
    case PS_DOT:
      pattern = dot;
      count = 2;
      break;
    case PS_DASHDOT:
      pattern = dashDot;
      count = 4;
      break;
    case PS_DASHDOTDOT:
      pattern = dashDotDot;
      count = 6;
      break;
    default: return true;
  }
  int total = 0;
  for (int i = 0; i < count; ++i) total += pattern[i];
  int at = step % total;
  for (int i = 0; i < count; ++i) {
    if (at < pattern[i]) return (i % 2) == 0;
    at -= pattern[i];
  }
  return true;
}

// One pixel of a one-pixel pen, dashed by its style.
void PenPixel(Raster& raster, int rop2, const PenDraw& pen, int x, int y, int& step) {
  bool on = StyleOn(pen.style, step++);
  if (!on && !pen.opaqueGaps) return;
  Plot(raster, rop2, x, y, on ? pen.value : pen.gap);
}

}  // namespace

namespace {

// The pixels of a Bresenham line from (x0,y0) towards (x1,y1), without the last one,
// that fall within `window`; visit(x, y, i) gets the pixel's index along the line. Pixel i
// is i steps along the major axis and k(i) = floor((2 m i + n - t) / 2n) along the minor
// one (n, m the major and minor lengths; t is 0 when a tie steps, which it does when the
// major axis runs backwards), so the parts outside the window are skipped, not walked.
template <class Visit>
void Walk(int x0, int y0, int x1, int y1, const RECT& window, Visit visit) {
  long long dx = std::llabs((long long)x1 - x0), dy = std::llabs((long long)y1 - y0);
  bool xMajor = dx >= dy;
  long long n = xMajor ? dx : dy, m = xMajor ? dy : dx;
  if (n == 0) return;
  long long a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
  int sa = (xMajor ? x0 < x1 : y0 < y1) ? 1 : -1;
  int sb = (xMajor ? y0 < y1 : x0 < x1) ? 1 : -1;
  long long tie = sa < 0 ? 0 : 1;
  auto k = [&](long long i) { return (2 * m * i + n - tie) / (2 * n); };
  long long loA = xMajor ? window.left : window.top, hiA = (xMajor ? window.right : window.bottom) - 1;
  long long loB = xMajor ? window.top : window.left, hiB = (xMajor ? window.bottom : window.right) - 1;
  if (loA > hiA || loB > hiB) return;
  // Along the major axis: a0 + sa*i within [loA, hiA].
  long long from = 0, to = n - 1;
  if (sa > 0) {
    from = std::max(from, loA - a0);
    to = std::min(to, hiA - a0);
  } else {
    from = std::max(from, a0 - hiA);
    to = std::min(to, a0 - loA);
  }
  // Along the minor axis k(i) grows with i: b0 + sb*k(i) within [loB, hiB].
  long long kLo = sb > 0 ? loB - b0 : b0 - hiB, kHi = sb > 0 ? hiB - b0 : b0 - loB;
  auto first = [&](long long target) {  // the first i in [from, to+1] with k(i) >= target
    long long lo = from, hi = to + 1;
    while (lo < hi) {
      long long mid = lo + (hi - lo) / 2;
      if (k(mid) >= target)
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  };
  if (from > to) return;
  long long begin = first(kLo), end = first(kHi + 1);
  for (long long i = begin; i < end; ++i) {
    long long a = a0 + sa * i, b = b0 + sb * k(i);
    if (xMajor)
      visit(int(a), int(b), i);
    else
      visit(int(b), int(a), i);
  }
}

}  // namespace

// A wide line is the union of its round brush at each point, painted once, so that an
// inverting raster operation leaves no seams where the brushes overlap.
void Line(Raster& raster, int rop2, const PenDraw& pen, int x0, int y0, int x1, int y1, int& step) {
  if (pen.none) return;
  if (!CoordInRange(x0) || !CoordInRange(y0) || !CoordInRange(x1) || !CoordInRange(y1)) return;
  int length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  const RECT& c = raster.clip;
  bool solid = pen.style != PS_DASH && pen.style != PS_DOT && pen.style != PS_DASHDOT && pen.style != PS_DASHDOTDOT;
  if (Drawings(raster) && IgnoresDestination2(rop2) && (solid || pen.width > 1)) {
    // A printer page keeps it as a line, for the print path to draw as one.
    RecordLine(raster, pen, Rop2(rop2, pen.value, 0), x0, y0, x1, y1);
    step += length;
    return;
  }
  if (Drawings(raster) && !IgnoresDestination2(rop2)) {
    // Over what lies beneath (an inverting pen): a picture of the line's box, not of the page.
    int reach = pen.width;
    RECT box{std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach + 1,
             std::max(y0, y1) + reach + 1};
    int from = step;
    // A solid pen at the device's resolution; a styled one keeps its dashes' lengths.
    if (RecordOver(raster, box, solid ? DeviceScale(raster) : 1, [&](Raster& part, int scale) {
          int at = from, o = 0;
          PenDraw fine = scale > 1 ? ScaledPen(pen, pen.width, pen.squareEnds, scale, o) : pen;
          Line(part, rop2, fine, x0 * scale + o, y0 * scale + o, x1 * scale + o, y1 * scale + o, at);
        })) {
      step += length;
      return;
    }
  }
  if (pen.width <= 1) {
    int base = step;
    if (gFastPaths && solid && !Drawings(raster) && (raster.surface != nullptr || raster.bpp == 32)) {
      // A solid pen on 32-bit pixels: each pixel written in place.
      uint32_t value = pen.value;
      Walk(x0, y0, x1, y1, c, [&](int x, int y, long long) {
        if (raster.region && !RegionContains(*raster.region, x, y)) return;
        int px = x + raster.originX, py = y + raster.originY;
        BYTE* at = raster.surface != nullptr
                       ? reinterpret_cast<BYTE*>(raster.surface + size_t(py) * size_t(raster.stride) + size_t(px))
                       : raster.bits + size_t(raster.topDown ? py : raster.height - 1 - py) * size_t(raster.stride) +
                             size_t(px) * 4;
        uint32_t d;
        std::memcpy(&d, at, 4);
        uint32_t v = (rop2 == R2_COPYPEN ? value : Rop2(rop2, value, d & 0x00FFFFFFu)) & 0x00FFFFFFu;
        std::memcpy(at, &v, 4);
      });
      step = base + length;
      return;
    }
    Walk(x0, y0, x1, y1, c, [&](int x, int y, long long i) {
      int at = base + int(i);
      PenPixel(raster, rop2, pen, x, y, at);
    });
    step = base + length;
    return;
  }
  int reach = pen.width;
  int top = std::max(std::min(y0, y1) - reach, int(c.top)), bottom = std::min(std::max(y0, y1) + reach, int(c.bottom));
  if (top >= bottom) return;
  std::vector<std::vector<Span>> rows(static_cast<size_t>(bottom - top));
  RECT window{c.left - reach, c.top - reach, c.right + reach, c.bottom + reach};
  Walk(x0, y0, x1, y1, window, [&](int x, int y, long long) {
    for (const RECT& r : pen.disc) {
      for (int py = y + r.top; py < y + r.bottom; ++py) {
        if (py < top || py >= bottom) continue;
        rows[size_t(py - top)].push_back(Span{x + int(r.left), x + int(r.right)});
      }
    }
  });
  step += length;
  ValueRects(raster, rop2, pen.value, RowsRegion(top, rows));
}

// A pen of `width` picture pixels drawn at `scale` raster pixels a picture pixel: as wide, a
// one-pixel pen with square ends, and placed so that it covers what the picture pixels it runs
// through cover (the raster centres an even brush half a pixel before its point).
PenDraw ScaledPen(PenDraw pen, int width, bool squareEnds, int scale, int& offset) {
  pen.width = std::max(1, width) * scale;
  pen.squareEnds = squareEnds || width <= 1;
  pen.disc = pen.width > 1 ? PenDisc(pen.width, pen.squareEnds) : Rects{};
  offset = std::max(1, width) % 2 == 1 ? scale / 2 : 0;
  return pen;
}

void PaintPrintedLine(Raster& raster, const vrplat::gdi::PrintedDrawing& d, int scale) {
  PenDraw pen;
  pen.none = false;
  pen.value = d.colour;
  int o = 0;
  pen = ScaledPen(pen, d.penWidth, d.squareEnds, scale, o);
  int step = 0;
  for (size_t i = 0; i + 1 < d.line.size(); ++i)
    Line(raster, R2_COPYPEN, pen, d.line[i].x * scale + o, d.line[i].y * scale + o, d.line[i + 1].x * scale + o,
         d.line[i + 1].y * scale + o, step);
}

void FillBox(Raster& raster, int rop2, int left, int top, int right, int bottom, uint32_t value) {
  if (Drawings(raster) && IgnoresDestination2(rop2)) {
    RecordFill(raster, left, top, right, bottom, Rop2(rop2, value, 0));
    return;
  }
  if (gFastPaths) {
    FastFillBox(raster, rop2, left, top, right, bottom, value);
    return;
  }
  for (int y = std::max<int>(top, raster.clip.top); y < std::min<int>(bottom, raster.clip.bottom); ++y) {
    for (int x = std::max<int>(left, raster.clip.left); x < std::min<int>(right, raster.clip.right); ++x) {
      if (raster.region && !raster.Inside(x, y)) continue;
      raster.Put(x, y, Rop2(rop2, value, raster.Get(x, y)));
    }
  }
}

void BrushPixel(Raster& raster, int rop2, const BrushFill& fill, int x, int y) {
  uint32_t value;
  if (Drawings(raster) && IgnoresDestination2(rop2)) {
    if (raster.Inside(x, y) && fill.At(x, y, value)) RecordFill(raster, x, y, x + 1, y + 1, Rop2(rop2, value, 0));
    return;
  }
  if (raster.Inside(x, y) && fill.At(x, y, value)) raster.Put(x, y, Rop2(rop2, value, raster.Get(x, y)));
}

void BrushBox(Raster& raster, int rop2, const BrushFill& fill, int left, int top, int right, int bottom) {
  if (fill.none) return;
  if (Drawings(raster) && IgnoresDestination2(rop2)) {
    if (fill.w == 1 && fill.h == 1 && fill.skip.empty()) {
      RecordFill(raster, left, top, right, bottom, Rop2(rop2, fill.values[0], 0));
    } else {
      // A pattern or hatch: a picture of the box at the device's resolution, so that each of
      // the pattern's pixels is a device pixel; one with gaps over what lies beneath it,
      // one without its own.
      auto draw = [&](Raster& box, int s) { BrushBox(box, rop2, fill, left * s, top * s, right * s, bottom * s); };
      if (fill.skip.empty() || !RecordOver(raster, RECT{left, top, right, bottom}, DeviceScale(raster), draw))
        RecordDrawnAt(raster, RECT{left, top, right, bottom}, fill.skip.empty() ? DeviceScale(raster) : 1, draw);
    }
    return;
  }
  if (gFastPaths) {
    FastBrushBox(raster, rop2, fill, left, top, right, bottom);
    return;
  }
  for (int y = std::max<int>(top, raster.clip.top); y < std::min<int>(bottom, raster.clip.bottom); ++y) {
    for (int x = std::max<int>(left, raster.clip.left); x < std::min<int>(right, raster.clip.right); ++x) {
      BrushPixel(raster, rop2, fill, x, y);
    }
  }
}

void BrushRects(Raster& raster, int rop2, const BrushFill& fill, const Rects& region) {
  for (const RECT& r : region) BrushBox(raster, rop2, fill, r.left, r.top, r.right, r.bottom);
}

void ValueRects(Raster& raster, int rop2, uint32_t value, const Rects& region) {
  for (const RECT& r : region) FillBox(raster, rop2, r.left, r.top, r.right, r.bottom, value);
}

bool Begin(HDC handle, Shape& shape) {
  shape.dc = FindDc(handle);
  if (shape.dc == nullptr) return false;
  if (!RasterOf(shape.dc, shape.raster)) return false;
  return MakePen(shape.dc, shape.raster, shape.pen) &&
         MakeBrushFill(shape.dc, shape.dc->brush, shape.raster, shape.fill);
}

bool MakeAnyBrushFill(DcObject* dc, HBRUSH brush, const Raster& raster, BrushFill& fill) {
  auto value = reinterpret_cast<ULONG_PTR>(brush);
  if (value >= 1 && value <= 31) {
    fill = BrushFill{};
    fill.none = false;
    fill.values.assign(1, raster.FromColour(vrplat::gdi::SystemColour(int(value) - 1)));
    return true;
  }
  return MakeBrushFill(dc, brush, raster, fill);
}

}  // namespace vrgdi

using namespace vrgdi;

namespace {

// A logical box in device pixels, ordered.
void BoxToDevice(const DcObject* dc, int& left, int& top, int& right, int& bottom) {
  RECT r = ToDeviceRect(dc, RECT{left, top, right, bottom});
  left = r.left;
  top = r.top;
  right = r.right;
  bottom = r.bottom;
}

// The outer box of a shape's outline (exclusive right and bottom): centred on the
// one-pixel outline, or within the box for PS_INSIDEFRAME.
void OuterBox(const PenDraw& pen, int& left, int& top, int& right, int& bottom) {
  if (pen.inside || pen.width <= 1) return;
  int before = pen.width / 2, after = pen.width - 1 - before;
  left -= before;
  top -= before;
  right += after;
  bottom += after;
}

// The pixels of a region that have all four neighbours in it.
Rects Interior(const Rects& region) {
  Rects inner = region;
  const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& m : moves) {
    Rects moved = region;
    OffsetRects(moved, m[0], m[1]);
    inner = Combine(inner, moved, RGN_AND);
  }
  return inner;
}

// The outline and the inside of an ellipse or rounded rectangle with the context's pen.
struct RoundParts {
  Rects outline;
  Rects inside;
};

RoundParts RoundPartsOf(const Shape& s, int left, int top, int right, int bottom, int cornerW, int cornerH,
                        bool ellipse) {
  RoundParts parts;
  RECT near{s.raster.clip.left - 1, s.raster.clip.top - 1, s.raster.clip.right + 1, s.raster.clip.bottom + 1};
  const RECT* within = &near;
  if (s.pen.none) {
    // Without a pen the inside is one pixel smaller on the right and at the bottom.
    parts.inside = RoundRegion(left, top, right - 1, bottom - 1, ellipse ? right - 1 - left : cornerW,
                               ellipse ? bottom - 1 - top : cornerH, within);
    return parts;
  }
  int l = left, t = top, r = right, b = bottom;
  OuterBox(s.pen, l, t, r, b);
  int w = s.pen.width;
  Rects outer = RoundRegion(l, t, r, b, ellipse ? r - l : cornerW, ellipse ? b - t : cornerH, within);
  if (w <= 1) {
    parts.inside = Interior(outer);
  } else {
    parts.inside = RoundRegion(l + w, t + w, r - w, b - w, ellipse ? r - l - 2 * w : cornerW - 2 * w,
                               ellipse ? b - t - 2 * w : cornerH - 2 * w, within);
    parts.inside = Combine(parts.inside, outer, RGN_AND);
  }
  parts.outline = Combine(outer, parts.inside, RGN_DIFF);
  return parts;
}

void DrawRound(Shape& s, int left, int top, int right, int bottom, int cornerW, int cornerH, bool ellipse) {
  BoxToDevice(s.dc, left, top, right, bottom);
  cornerW = std::abs(ScaleX(s.dc, cornerW));
  cornerH = std::abs(ScaleY(s.dc, cornerH));
  RoundParts parts = RoundPartsOf(s, left, top, right, bottom, cornerW, cornerH, ellipse);
  BrushRects(s.raster, s.dc->rop2, s.fill, parts.inside);
  ValueRects(s.raster, s.dc->rop2, s.pen.value, parts.outline);
}

std::vector<POINT> PointsToDevice(const DcObject* dc, const POINT* points, size_t count) {
  std::vector<POINT> out(points, points + count);
  for (POINT& p : out) p = ToDevice(dc, p);
  return out;
}

bool PointsInRange(const POINT* points, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!CoordInRange(points[i].x) || !CoordInRange(points[i].y)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  return true;
}

// Polygons in device pixels: the inside by the fill mode, then each outline closed.
void DrawPolygons(Shape& s, const std::vector<POINT>& points, const std::vector<int>& counts) {
  bool solid = !s.fill.none && s.fill.w == 1 && s.fill.h == 1 && s.fill.skip.empty();
  if (solid && Drawings(s.raster) && IgnoresDestination2(s.dc->rop2)) {
    RecordPolygons(s.raster, points, counts, s.dc->polyFillMode, Rop2(s.dc->rop2, s.fill.values[0], 0));
  } else if (!s.fill.none) {
    RECT near{s.raster.clip.left - 1, s.raster.clip.top - 1, s.raster.clip.right + 1, s.raster.clip.bottom + 1};
    Rects inside = PolygonRegion(points.data(), counts.data(), int(counts.size()), s.dc->polyFillMode, &near);
    BrushRects(s.raster, s.dc->rop2, s.fill, inside);
  }
  size_t at = 0;
  for (int n : counts) {
    int step = 0;
    for (int i = 0; i < n; ++i) {
      const POINT& a = points[at + size_t(i)];
      const POINT& b = points[at + size_t((i + 1) % n)];
      Line(s.raster, s.dc->rop2, s.pen, a.x, a.y, b.x, b.y, step);
    }
    at += size_t(n);
  }
}

// Arcs, chords and pies on the ellipse of a box, from the ray through the start point to
// the ray through the end point, counterclockwise on the screen (or clockwise).
enum class ArcKind { Arc, Chord, Pie };

struct ArcGeometry {
  double cx, cy, rx, ry;
  double start, sweep;  // radians, counterclockwise as seen on the screen
  POINT startPoint, endPoint;
};

double AngleOf(const ArcGeometry& g, double x, double y) {
  double a = std::atan2(-(y - g.cy) / std::max(g.ry, 0.5), (x - g.cx) / std::max(g.rx, 0.5));
  return a < 0 ? a + 2 * M_PI : a;
}

bool InSweep(const ArcGeometry& g, double angle) {
  double d = angle - g.start;
  while (d < 0) d += 2 * M_PI;
  while (d >= 2 * M_PI) d -= 2 * M_PI;
  return d <= g.sweep + 1e-9;
}

// The pixel of the ellipse's outline on the ray at `angle`.
POINT PointAt(const ArcGeometry& g, double angle) {
  double x = std::floor(g.cx + g.rx * std::cos(angle) - 0.5 + 0.5);
  double y = std::floor(g.cy - g.ry * std::sin(angle) - 0.5 + 0.5);
  x = std::max(g.cx - g.rx, std::min(x, g.cx + g.rx - 1));
  y = std::max(g.cy - g.ry, std::min(y, g.cy + g.ry - 1));
  return POINT{LONG(x), LONG(y)};
}

// The end pixel of an arc on the ray at `angle`: the pixel of the one-pixel outline of the
// ellipse whose centre is nearest to where the ray cuts the ellipse through the outline's
// pixel centres, so that arcs end, and radial and chord lines meet them, on the outline.
POINT EndPixel(const Shape& s, const ArcGeometry& g, int left, int top, int right, int bottom, double angle) {
  double px = g.cx + std::max(g.rx - 0.5, 0.0) * std::cos(angle);
  double py = g.cy - std::max(g.ry - 0.5, 0.0) * std::sin(angle);
  int ix = int(std::floor(px)), iy = int(std::floor(py));
  Shape probe;
  probe.pen = s.pen;
  probe.pen.none = false;
  probe.pen.inside = false;
  probe.pen.width = 1;
  probe.raster.clip = RECT{ix - 3, iy - 3, ix + 4, iy + 4};
  RoundParts near = RoundPartsOf(probe, left, top, right, bottom, 0, 0, true);
  POINT best = PointAt(g, angle);
  double bestDistance = -1;
  for (const RECT& r : near.outline) {
    for (int y = std::max<int>(r.top, iy - 2); y < std::min<int>(r.bottom, iy + 3); ++y) {
      for (int x = std::max<int>(r.left, ix - 2); x < std::min<int>(r.right, ix + 3); ++x) {
        double dx = x + 0.5 - px, dy = y + 0.5 - py, distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance - 1e-9) {
          bestDistance = distance;
          best = POINT{x, y};
        }
      }
    }
  }
  return best;
}

BOOL DrawArc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, ArcKind kind,
             bool moveTo) {
  Guard guard(TableLock());
  Shape s;
  if (!Begin(dc, s) || !BoxInRange(left, top, right, bottom) || !BoxInRange(xs, ys, xe, ye)) return FALSE;
  BoxToDevice(s.dc, left, top, right, bottom);
  LogicalToDevice(s.dc, xs, ys);
  LogicalToDevice(s.dc, xe, ye);
  ArcGeometry g{};
  g.cx = (left + right) / 2.0;
  g.cy = (top + bottom) / 2.0;
  g.rx = (right - left) / 2.0;
  g.ry = (bottom - top) / 2.0;
  double a0 = AngleOf(g, xs + 0.5, ys + 0.5), a1 = AngleOf(g, xe + 0.5, ye + 0.5);
  // The direction is kept in logical terms: a mapping that flips one axis turns it round.
  bool flipped = (s.dc->mapping.viewportExt.cx < 0) != (s.dc->mapping.windowExt.cx < 0);
  flipped = flipped != ((s.dc->mapping.viewportExt.cy < 0) != (s.dc->mapping.windowExt.cy < 0));
  bool clockwise = (s.dc->arcDirection == AD_CLOCKWISE) != flipped;
  if (clockwise) std::swap(a0, a1);
  g.start = a0;
  g.sweep = a1 - a0;
  if (g.sweep <= 0) g.sweep += 2 * M_PI;
  g.startPoint = EndPixel(s, g, left, top, right, bottom, clockwise ? a1 : a0);
  g.endPoint = EndPixel(s, g, left, top, right, bottom, clockwise ? a0 : a1);
  // A one-pixel outline always reaches its end pixels.
  auto isEnd = [&](int x, int y) {
    return s.pen.width <= 1 &&
           ((x == g.startPoint.x && y == g.startPoint.y) || (x == g.endPoint.x && y == g.endPoint.y));
  };

  // The ellipse with a one-pixel outline, cut to the sweep.
  Shape thin = s;
  if (!thin.pen.none) thin.pen.width = std::max(1, s.pen.width);
  RoundParts parts = RoundPartsOf(thin, left, top, right, bottom, 0, 0, true);
  if (kind == ArcKind::Arc) {
    int step = 0;
    if (moveTo)
      Line(s.raster, s.dc->rop2, s.pen, s.dc->position.x, s.dc->position.y, g.startPoint.x, g.startPoint.y, step);
  }
  auto keepFill = [&](int x, int y) {
    double px = x + 0.5, py = y + 0.5;
    if (kind == ArcKind::Pie) return InSweep(g, AngleOf(g, px, py));
    // Chord: the side of the line from start to end that holds the middle of the arc.
    double mid = g.start + g.sweep / 2;
    double mx = g.cx + g.rx * std::cos(mid), my = g.cy - g.ry * std::sin(mid);
    double ex = g.endPoint.x - g.startPoint.x, ey = g.endPoint.y - g.startPoint.y;
    double side = ex * (py - g.startPoint.y - 0.5) - ey * (px - g.startPoint.x - 0.5);
    double want = ex * (my - g.startPoint.y - 0.5) - ey * (mx - g.startPoint.x - 0.5);
    return (side >= 0) == (want >= 0);
  };
  if (kind != ArcKind::Arc && !s.fill.none) {
    Rects inside = s.pen.none ? parts.inside : Combine(parts.inside, parts.outline, RGN_OR);
    const BrushFill& fill = s.fill;
    const int rop2 = s.dc->rop2;
    // Each page pixel the fill keeps, as `scale` by `scale` pixels of the raster.
    auto draw = [&](Raster& to, int scale) {
      for (const RECT& r : inside)
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x)
            if (keepFill(x, y))
              for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i) BrushPixel(to, rop2, fill, x * scale + i, y * scale + j);
    };
    const bool pattern = !(fill.w == 1 && fill.h == 1 && fill.skip.empty());
    if (pattern && !inside.empty() && Drawings(s.raster) && IgnoresDestination2(rop2)) {
      // A pattern or hatch on a page kept as drawings: one picture of the shape's box at the
      // device's resolution, as a box's fill is.
      const RECT box = BoxOf(inside);
      if (fill.skip.empty() || !RecordOver(s.raster, box, DeviceScale(s.raster), draw))
        RecordDrawnAt(s.raster, box, fill.skip.empty() ? DeviceScale(s.raster) : 1, draw);
    } else {
      draw(s.raster, 1);
    }
  }
  if (!s.pen.none) {
    for (const RECT& r : parts.outline) {
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
          if (InSweep(g, AngleOf(g, x + 0.5, y + 0.5)) || isEnd(x, y)) Plot(s.raster, s.dc->rop2, x, y, s.pen.value);
        }
      }
    }
    int step = 0;
    if (kind == ArcKind::Chord) {
      Line(s.raster, s.dc->rop2, s.pen, g.endPoint.x, g.endPoint.y, g.startPoint.x, g.startPoint.y, step);
    } else if (kind == ArcKind::Pie) {
      int cx = int(std::floor(g.cx)), cy = int(std::floor(g.cy));
      Line(s.raster, s.dc->rop2, s.pen, g.endPoint.x, g.endPoint.y, cx, cy, step);
      Line(s.raster, s.dc->rop2, s.pen, cx, cy, g.startPoint.x, g.startPoint.y, step);
    }
  }
  if (moveTo) {
    int x = g.endPoint.x, y = g.endPoint.y;
    DeviceToLogical(s.dc, x, y);
    s.dc->position = POINT{x, y};
  }
  return TRUE;
}

// FillRect, FrameRect and InvertRect ignore the context's binary raster operation.
bool RectWith(HDC dc, const RECT* rect, HBRUSH brush, int mode) {
  Guard guard(TableLock());
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster)) return false;
  RECT r = *rect;
  if (!BoxInRange(r.left, r.top, r.right, r.bottom)) return false;
  // Rectangles empty or turned round on the device draw nothing (in the metric modes a
  // rectangle from top to bottom has top > bottom in logical units).
  int l = r.left, t = r.top, rr = r.right, b = r.bottom;
  LogicalToDevice(context, l, t);
  LogicalToDevice(context, rr, b);
  if (l >= rr || t >= b) return true;
  r = RECT{l, t, rr, b};
  if (mode == 2) {  // invert; on a page kept as drawings, a picture of the box at the device's resolution
    if (Drawings(raster)) {
      int dl = rect->left, dt = rect->top, dr = rect->right, db = rect->bottom;
      LogicalToReported(context, dl, dt);
      LogicalToReported(context, dr, db);
      int d = PictureDivisor(context);
      auto at = [d](int v, int scale) {  // a device coordinate in pixels of `scale` a picture pixel
        long long n = (long long)v * scale;
        return int(n >= 0 ? n / d : -((-n + d - 1) / d));
      };
      RECT box{r.left, r.top, std::max(r.right, at(dr, 1) + (at(dr, 1) * d < dr)),
               std::max(r.bottom, at(db, 1) + (at(db, 1) * d < db))};
      if (RecordOver(raster, box, DeviceScale(raster), [&](Raster& part, int scale) {
            FillBox(part, R2_NOT, at(dl, scale), at(dt, scale), at(dr, scale), at(db, scale), 0);
          }))
        return true;
    }
    FillBox(raster, R2_NOT, r.left, r.top, r.right, r.bottom, 0);
    return true;
  }
  BrushFill fill;
  if (!MakeAnyBrushFill(context, brush, raster, fill)) return false;
  if (mode == 0) {
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.top, r.right, r.bottom);
  } else {
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.top, r.right, r.top + 1);
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.bottom - 1, r.right, r.bottom);
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.top + 1, r.left + 1, r.bottom - 1);
    BrushBox(raster, R2_COPYPEN, fill, r.right - 1, r.top + 1, r.right, r.bottom - 1);
  }
  return true;
}

}  // namespace

WINBASEAPI BOOL WINAPI LineTo(HDC dc, int x, int y) {
  Guard guard(TableLock());
  if (DcObject* m = MetafileDc(dc)) return EmfLineTo(m, x, y);
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  int step = 0;
  POINT from = ToDevice(s.dc, s.dc->position), to = ToDevice(s.dc, POINT{x, y});
  Line(s.raster, s.dc->rop2, s.pen, from.x, from.y, to.x, to.y, step);
  s.dc->position = POINT{x, y};
  return TRUE;
}

WINBASEAPI BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
  Guard guard(TableLock());
  if (points == nullptr || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (DcObject* m = MetafileDc(dc)) return EmfPoly(m, EMR_POLYLINE, points, count);
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  std::vector<POINT> device = PointsToDevice(s.dc, points, size_t(count));
  int step = 0;
  for (int i = 0; i + 1 < count; ++i) {
    Line(s.raster, s.dc->rop2, s.pen, device[i].x, device[i].y, device[i + 1].x, device[i + 1].y, step);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines) {
  Guard guard(TableLock());
  if (points == nullptr || counts == nullptr || polylines == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t total = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    if (counts[i] < 2 || counts[i] > (1u << 24)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    total += counts[i];
  }
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  std::vector<POINT> device = PointsToDevice(s.dc, points, total);
  size_t at = 0;
  for (DWORD k = 0; k < polylines; ++k) {
    int step = 0;
    for (DWORD i = 0; i + 1 < counts[k]; ++i) {
      const POINT& a = device[at + i];
      const POINT& b = device[at + i + 1];
      Line(s.raster, s.dc->rop2, s.pen, a.x, a.y, b.x, b.y, step);
    }
    at += counts[k];
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI Polygon(HDC dc, const POINT* points, int count) {
  Guard guard(TableLock());
  if (points == nullptr || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!PointsInRange(points, size_t(count))) return FALSE;
  if (DcObject* m = MetafileDc(dc)) return EmfPoly(m, EMR_POLYGON, points, count);
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  DrawPolygons(s, PointsToDevice(s.dc, points, size_t(count)), std::vector<int>{count});
  return TRUE;
}

WINBASEAPI BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  Guard guard(TableLock());
  if (points == nullptr || counts == nullptr || polygons <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2 || counts[i] > (1 << 24)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    total += size_t(counts[i]);
  }
  if (!PointsInRange(points, total)) return FALSE;
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  DrawPolygons(s, PointsToDevice(s.dc, points, total), std::vector<int>(counts, counts + polygons));
  return TRUE;
}

// Cubic Bézier pieces: the first point, then three points for each piece.
WINBASEAPI BOOL WINAPI PolyBezier(HDC dc, const POINT* points, DWORD count) {
  Guard guard(TableLock());
  if (points == nullptr || count < 4 || (count - 1) % 3 != 0 || count > (1u << 20)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!PointsInRange(points, count)) return FALSE;
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  std::vector<POINT> p = PointsToDevice(s.dc, points, count);
  std::vector<POINT> line{p[0]};
  for (DWORD i = 0; i + 3 < count; i += 3) {
    double length = 0;
    for (int k = 0; k < 3; ++k) length += std::hypot(p[i + k + 1].x - p[i + k].x, p[i + k + 1].y - p[i + k].y);
    int steps = std::max(1, std::min(4096, int(length / 2)));
    for (int k = 1; k <= steps; ++k) {
      double t = double(k) / steps, u = 1 - t;
      double x = u * u * u * p[i].x + 3 * u * u * t * p[i + 1].x + 3 * u * t * t * p[i + 2].x + t * t * t * p[i + 3].x;
      double y = u * u * u * p[i].y + 3 * u * u * t * p[i + 1].y + 3 * u * t * t * p[i + 2].y + t * t * t * p[i + 3].y;
      POINT q{LONG(std::lround(x)), LONG(std::lround(y))};
      if (q.x != line.back().x || q.y != line.back().y) line.push_back(q);
    }
  }
  int step = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    Line(s.raster, s.dc->rop2, s.pen, line[i].x, line[i].y, line[i + 1].x, line[i + 1].y, step);
  }
  // The last point is drawn: a curve ends on its end point.
  if (line.size() > 1) {
    int last = step;
    Line(s.raster, s.dc->rop2, s.pen, line.back().x, line.back().y, line.back().x + 1, line.back().y, last);
  }
  return TRUE;
}

// The outline covers left..right-1 and top..bottom-1; without a pen the inside is one
// pixel smaller on the right and at the bottom.
WINBASEAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  if (DcObject* m = MetafileDc(dc))
    return BoxInRange(left, top, right, bottom) ? EmfBox(m, EMR_RECTANGLE, left, top, right, bottom) : FALSE;
  Shape s;
  if (!Begin(dc, s) || !BoxInRange(left, top, right, bottom)) return FALSE;
  BoxToDevice(s.dc, left, top, right, bottom);
  int rop2 = s.dc->rop2;
  if (s.pen.none) {
    BrushBox(s.raster, rop2, s.fill, left, top, right - 1, bottom - 1);
    return TRUE;
  }
  int l = left, t = top, r = right, b = bottom;
  OuterBox(s.pen, l, t, r, b);
  r -= 1;  // inclusive outline from here
  b -= 1;
  int w = s.pen.width;
  BrushBox(s.raster, rop2, s.fill, l + w, t + w, r + 1 - w, b + 1 - w);
  if (s.pen.style == PS_SOLID || s.pen.style == PS_INSIDEFRAME || w > 1) {
    FillBox(s.raster, rop2, l, t, r + 1, std::min(t + w, b + 1), s.pen.value);
    FillBox(s.raster, rop2, l, std::max(b + 1 - w, t + w), r + 1, b + 1, s.pen.value);
    FillBox(s.raster, rop2, l, t + w, std::min(l + w, r + 1), b + 1 - w, s.pen.value);
    FillBox(s.raster, rop2, std::max(r + 1 - w, l + w), t + w, r + 1, b + 1 - w, s.pen.value);
  } else {
    int step = 0;
    Line(s.raster, rop2, s.pen, l, t, r, t, step);
    Line(s.raster, rop2, s.pen, r, t, r, b, step);
    Line(s.raster, rop2, s.pen, r, b, l, b, step);
    Line(s.raster, rop2, s.pen, l, b, l, t, step);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  if (DcObject* m = MetafileDc(dc))
    return BoxInRange(left, top, right, bottom) ? EmfBox(m, EMR_ELLIPSE, left, top, right, bottom) : FALSE;
  Shape s;
  if (!Begin(dc, s) || !BoxInRange(left, top, right, bottom)) return FALSE;
  DrawRound(s, left, top, right, bottom, 0, 0, true);
  return TRUE;
}

WINBASEAPI BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  Guard guard(TableLock());
  Shape s;
  if (!Begin(dc, s) || !BoxInRange(left, top, right, bottom) || !CoordInRange(width) || !CoordInRange(height)) {
    return FALSE;
  }
  DrawRound(s, left, top, right, bottom, std::abs(width), std::abs(height), false);
  return TRUE;
}

WINBASEAPI int WINAPI SetArcDirection(HDC dc, int direction) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return 0;
  if (direction != AD_CLOCKWISE && direction != AD_COUNTERCLOCKWISE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = context->arcDirection;
  context->arcDirection = direction;
  return previous;
}

WINBASEAPI int WINAPI GetArcDirection(HDC dc) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  return context ? context->arcDirection : 0;
}

WINBASEAPI BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  {
    Guard guard(TableLock());
    if (DcObject* m = MetafileDc(dc)) {
      if (!BoxInRange(left, top, right, bottom)) return FALSE;
      return EmfArc(m, left, top, right, bottom, xs, ys, xe, ye);
    }
  }
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Arc, false);
}
WINBASEAPI BOOL WINAPI ArcTo(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Arc, true);
}
WINBASEAPI BOOL WINAPI Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Chord, false);
}
WINBASEAPI BOOL WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Pie, false);
}

WINBASEAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  {
    Guard guard(TableLock());
    if (DcObject* m = MetafileDc(dc)) {
      if (rect == nullptr) return 0;
      return EmfFillRect(m, rect, brush);
    }
  }
  return RectWith(dc, rect, brush, 0);
}
WINBASEAPI int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return RectWith(dc, rect, brush, 1); }
WINBASEAPI BOOL WINAPI InvertRect(HDC dc, const RECT* rect) { return RectWith(dc, rect, nullptr, 2); }

// Fills the 4-connected area around the point with the brush: up to pixels of the border
// colour (FLOODFILLBORDER), or over pixels of the given colour (FLOODFILLSURFACE). False
// when the point is outside the clip or already stops the fill.
WINBASEAPI BOOL WINAPI ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
  Guard guard(TableLock());
  if (type != FLOODFILLBORDER && type != FLOODFILLSURFACE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  LogicalToDevice(s.dc, x, y);
  Raster& r = s.raster;
  if (!r.Inside(x, y)) return FALSE;
  uint32_t target = r.FromColour(color);
  auto fillable = [&](int px, int py) {
    uint32_t v = r.Get(px, py);
    return type == FLOODFILLBORDER ? v != target : v == target;
  };
  if (!fillable(x, y)) return FALSE;
  int w = r.clip.right - r.clip.left, h = r.clip.bottom - r.clip.top;
  std::vector<BYTE> seen(size_t(w) * size_t(h), 0);
  std::deque<POINT> todo{POINT{x, y}};
  std::vector<POINT> area;
  seen[size_t(y - r.clip.top) * size_t(w) + size_t(x - r.clip.left)] = 1;
  while (!todo.empty()) {
    POINT p = todo.front();
    todo.pop_front();
    area.push_back(p);
    const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& m : moves) {
      int nx = p.x + m[0], ny = p.y + m[1];
      if (!r.Inside(nx, ny)) continue;
      BYTE& mark = seen[size_t(ny - r.clip.top) * size_t(w) + size_t(nx - r.clip.left)];
      if (mark || !fillable(nx, ny)) continue;
      mark = 1;
      todo.push_back(POINT{nx, ny});
    }
  }
  // Painted after the search, so that the brush's own colour does not stop it.
  for (const POINT& p : area) BrushPixel(r, R2_COPYPEN, s.fill, p.x, p.y);
  return TRUE;
}

WINBASEAPI BOOL WINAPI FloodFill(HDC dc, int x, int y, COLORREF color) {
  return ExtFloodFill(dc, x, y, color, FLOODFILLBORDER);
}
