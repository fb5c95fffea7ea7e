// Pixel access, context state, pixels, lines and shapes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/win32/gdi/raster.h"

namespace vrgdi {
namespace {

RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// The screen that display contexts and the screen's window context draw into.
std::vector<uint32_t>& Screen() {
  static auto* pixels = new std::vector<uint32_t>(
      size_t(vrplat::gdi::Display().width) * size_t(vrplat::gdi::Display().height), 0x00FFFFFFu);
  return *pixels;
}

}  // namespace

const RGBQUAD* DefaultColours(int bpp, int& count) {
  static const RGBQUAD mono[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
  static const RGBQUAD vga[16] = {
      Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
      Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
      Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
      Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
  // 8 bits: the first ten static colours at the start, the last ten at the end.
  static const RGBQUAD* eight = [] {
    static RGBQUAD table[256] = {};
    static const BYTE statics[20][3] = {
        {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00}, {0x00, 0x00, 0x80},
        {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0},
        {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00},
        {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
    for (int i = 0; i < 10; ++i) {
      table[i] = Quad(statics[i][0], statics[i][1], statics[i][2]);
      table[246 + i] = Quad(statics[10 + i][0], statics[10 + i][1], statics[10 + i][2]);
    }
    return table;
  }();
  switch (bpp) {
    case 1: count = 2; return mono;
    case 4: count = 16; return vga;
    case 8: count = 256; return eight;
    default: count = 0; return nullptr;
  }
}

uint32_t Raster::Get(int x, int y) const {
  int px = x + originX;
  int py = y + originY;
  if (surface != nullptr) return surface[size_t(py) * size_t(stride) + size_t(px)] & 0x00FFFFFFu;
  const BYTE* row = bits + size_t(topDown ? py : height - 1 - py) * size_t(stride);
  switch (bpp) {
    case 1: return (row[px >> 3] >> (7 - (px & 7))) & 1u;
    case 4: return (px & 1) ? (row[px >> 1] & 0x0Fu) : (row[px >> 1] >> 4);
    case 8: return row[px];
    case 16: return uint32_t(row[px * 2]) | uint32_t(row[px * 2 + 1]) << 8;
    case 24: return uint32_t(row[px * 3]) | uint32_t(row[px * 3 + 1]) << 8 | uint32_t(row[px * 3 + 2]) << 16;
    default:
      return (uint32_t(row[px * 4]) | uint32_t(row[px * 4 + 1]) << 8 | uint32_t(row[px * 4 + 2]) << 16);
  }
}

void Raster::Put(int x, int y, uint32_t value) {
  int px = x + originX;
  int py = y + originY;
  value &= Mask();
  if (surface != nullptr) {
    surface[size_t(py) * size_t(stride) + size_t(px)] = value;
    return;
  }
  BYTE* row = bits + size_t(topDown ? py : height - 1 - py) * size_t(stride);
  switch (bpp) {
    case 1: {
      BYTE bit = BYTE(0x80 >> (px & 7));
      row[px >> 3] = BYTE(value ? (row[px >> 3] | bit) : (row[px >> 3] & ~bit));
      break;
    }
    case 4:
      if (px & 1) row[px >> 1] = BYTE((row[px >> 1] & 0xF0) | value);
      else row[px >> 1] = BYTE((row[px >> 1] & 0x0F) | (value << 4));
      break;
    case 8: row[px] = BYTE(value); break;
    case 16: row[px * 2] = BYTE(value); row[px * 2 + 1] = BYTE(value >> 8); break;
    case 24:
      row[px * 3] = BYTE(value); row[px * 3 + 1] = BYTE(value >> 8); row[px * 3 + 2] = BYTE(value >> 16);
      break;
    default:
      row[px * 4] = BYTE(value); row[px * 4 + 1] = BYTE(value >> 8); row[px * 4 + 2] = BYTE(value >> 16);
      row[px * 4 + 3] = 0;
      break;
  }
}

// Indexed rasters take the nearest colour of their table (the first of equals).
uint32_t Raster::FromColour(COLORREF colour) const {
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if (bpp >= 24) return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  if (bpp == 16) return uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
  uint32_t best = 0;
  long bestDistance = -1;
  for (int i = 0; i < colourCount; ++i) {
    long dr = r - colours[i].rgbRed, dg = g - colours[i].rgbGreen, db = b - colours[i].rgbBlue;
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = uint32_t(i);
    }
  }
  return best;
}

COLORREF Raster::ToColour(uint32_t value) const {
  if (bpp >= 24) return RGB(value >> 16, value >> 8, value);
  if (bpp == 16) {
    auto expand = [](uint32_t v) { return BYTE((v << 3) | (v >> 2)); };
    return RGB(expand((value >> 10) & 31), expand((value >> 5) & 31), expand(value & 31));
  }
  if (int(value) >= colourCount) return RGB(0, 0, 0);
  return RGB(colours[value].rgbRed, colours[value].rgbGreen, colours[value].rgbBlue);
}

Raster RasterOf(BitmapImage& image) {
  Raster raster;
  raster.bits = image.bits.data();
  raster.width = image.width;
  raster.height = image.height;
  raster.stride = image.widthBytes;
  raster.bpp = image.bitsPixel;
  raster.topDown = !image.dib || image.topDown;
  raster.dib = image.dib;
  if (image.bitsPixel <= 8) {
    if (image.dib && !image.colours.empty()) {
      raster.colours = image.colours.data();
      raster.colourCount = int(image.colours.size());
    } else {
      raster.colours = DefaultColours(image.bitsPixel, raster.colourCount);
    }
  }
  raster.clip = RECT{0, 0, image.width, image.height};
  return raster;
}

bool RasterOf(DcObject* dc, Raster& raster) {
  if (dc->kind == DcKind::Memory) {
    auto* bitmap = FindAs<BitmapObject>(dc->bitmap, OBJ_BITMAP);
    if (bitmap == nullptr) return false;
    raster = RasterOf(bitmap->image);
    return true;
  }
  if (dc->kind == DcKind::Information) {
    SetLastError(ERROR_INVALID_HANDLE);  // an information context never draws
    return false;
  }
  raster = Raster{};
  raster.bpp = 32;
  if (dc->surface != nullptr) {
    raster.surface = dc->surface;
    raster.width = dc->surfaceWidth;
    raster.height = dc->surfaceHeight;
    raster.stride = dc->surfaceStride;
    raster.originX = dc->originX;
    raster.originY = dc->originY;
    raster.clip.left = std::max(0, -dc->originX);
    raster.clip.top = std::max(0, -dc->originY);
    raster.clip.right = std::min(dc->width, dc->surfaceWidth - dc->originX);
    raster.clip.bottom = std::min(dc->height, dc->surfaceHeight - dc->originY);
    if (raster.clip.right < raster.clip.left) raster.clip.right = raster.clip.left;
    if (raster.clip.bottom < raster.clip.top) raster.clip.bottom = raster.clip.top;
    return true;
  }
  if (dc->kind == DcKind::Window && dc->window != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);  // the window has not been given a surface
    return false;
  }
  raster.surface = Screen().data();
  raster.width = raster.stride = vrplat::gdi::Display().width;
  raster.height = vrplat::gdi::Display().height;
  raster.clip = RECT{0, 0, raster.width, raster.height};
  return true;
}

namespace {

// The 8 by 8 hatch patterns: true where the hatch line runs.
bool HatchBit(int style, int x, int y) {
  switch (style) {
    case HS_HORIZONTAL: return y == 3;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return y == 3 || x == 4;
    default: return x == y || x == 7 - y;  // HS_DIAGCROSS
  }
}

}  // namespace

bool BrushFill::At(int x, int y, uint32_t& value) const {
  if (none) return false;
  int px = ((x - orgX) % w + w) % w;
  int py = ((y - orgY) % h + h) % h;
  size_t index = size_t(py) * size_t(w) + size_t(px);
  if (!skip.empty() && skip[index]) return false;
  value = values[index];
  return true;
}

// A monochrome pattern takes the context's text colour for its 0 bits and its background
// colour for its 1 bits; hatch gaps take the background colour only in OPAQUE mode.
bool MakeBrushFill(DcObject* dc, HGDIOBJ handle, const Raster& raster, BrushFill& fill) {
  auto* brush = FindAs<BrushObject>(handle, OBJ_BRUSH);
  if (brush == nullptr) return false;
  fill = BrushFill{};
  fill.orgX = dc->brushOrg.x;
  fill.orgY = dc->brushOrg.y;
  switch (brush->log.lbStyle) {
    case BS_SOLID:
      fill.none = false;
      fill.values.assign(1, raster.FromColour(brush->log.lbColor));
      return true;
    case BS_HATCHED: {
      fill.none = false;
      fill.w = fill.h = 8;
      uint32_t line = raster.FromColour(brush->log.lbColor);
      uint32_t gap = raster.FromColour(dc->bkColor);
      bool transparent = dc->bkMode == TRANSPARENT;
      fill.values.resize(64);
      fill.skip.assign(64, 0);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          bool on = HatchBit(int(brush->log.lbHatch), x, y);
          fill.values[size_t(y * 8 + x)] = on ? line : gap;
          fill.skip[size_t(y * 8 + x)] = !on && transparent;
        }
      }
      return true;
    }
    case BS_PATTERN: {
      BitmapImage& image = brush->pattern;
      if (image.width <= 0 || image.height <= 0) return true;
      Raster source = RasterOf(image);
      fill.none = false;
      fill.w = image.width;
      fill.h = image.height;
      fill.values.resize(size_t(fill.w) * size_t(fill.h));
      for (int y = 0; y < fill.h; ++y) {
        for (int x = 0; x < fill.w; ++x) {
          uint32_t v = source.Get(x, y);
          COLORREF colour = (source.bpp == 1 && !source.dib) ? (v ? dc->bkColor : dc->textColor)
                                                             : source.ToColour(v);
          fill.values[size_t(y * fill.w + x)] = raster.FromColour(colour);
        }
      }
      return true;
    }
    default:
      return true;  // BS_NULL and the rest paint nothing
  }
}

}  // namespace vrgdi

using namespace vrgdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Coordinates are kept to 27 bits, so that no sum of them overflows; shapes beyond are
// refused.
bool InRange(long long v) { return v >= -(1 << 27) && v <= (1 << 27); }
bool BoxInRange(int left, int top, int right, int bottom) {
  if (InRange(left) && InRange(top) && InRange(right) && InRange(bottom)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// A pen as the drawing code uses it.
struct PenDraw {
  bool none = true;
  uint32_t value = 0;
  uint32_t gap = 0;
  bool opaqueGaps = false;
  int width = 1;
  int style = PS_SOLID;
  bool inside = false;
};

bool MakePen(DcObject* dc, const Raster& raster, PenDraw& pen) {
  auto* object = FindAs<PenObject>(dc->pen, OBJ_PEN);
  if (object == nullptr) return false;
  pen = PenDraw{};
  pen.style = int(object->log.lopnStyle & PS_STYLE_MASK);
  pen.none = pen.style == PS_NULL;
  pen.inside = pen.style == PS_INSIDEFRAME;
  pen.value = raster.FromColour(object->log.lopnColor);
  pen.gap = raster.FromColour(dc->bkColor);
  pen.opaqueGaps = dc->bkMode == OPAQUE;
  pen.width = std::max<int>(1, object->log.lopnWidth.x);
  // Styles draw only with one-pixel pens; wider ones are solid.
  if (pen.width > 1 && pen.style != PS_INSIDEFRAME) pen.style = PS_SOLID;
  return true;
}

void Plot(Raster& raster, int rop2, int x, int y, uint32_t value) {
  if (!raster.Inside(x, y)) return;
  raster.Put(x, y, Rop2(rop2, value, raster.Get(x, y)));
}

// Dash patterns of the styled one-pixel pens, in pixels on and off.
bool StyleOn(int style, int step) {
  static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
  const int* pattern;
  int count;
  switch (style) {
    case PS_DASH: pattern = dash; count = 2; break;
    case PS_DOT: pattern = dot; count = 2; break;
    case PS_DASHDOT: pattern = dashDot; count = 4; break;
    case PS_DASHDOTDOT: pattern = dashDotDot; count = 6; break;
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

void PenPixel(Raster& raster, int rop2, const PenDraw& pen, int x, int y, int& step) {
  bool on = StyleOn(pen.style, step++);
  if (!on && !pen.opaqueGaps) return;
  uint32_t value = on ? pen.value : pen.gap;
  if (pen.width <= 1) {
    Plot(raster, rop2, x, y, value);
    return;
  }
  int from = -(pen.width / 2);
  for (int dy = from; dy < from + pen.width; ++dy) {
    for (int dx = from; dx < from + pen.width; ++dx) Plot(raster, rop2, x + dx, y + dy, value);
  }
}

// Bresenham from (x0,y0) towards (x1,y1), leaving out the last pixel.
void Line(Raster& raster, int rop2, const PenDraw& pen, int x0, int y0, int x1, int y1, int& step) {
  if (pen.none) return;
  if (!InRange(x0) || !InRange(y0) || !InRange(x1) || !InRange(y1)) return;
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int x = x0, y = y0;
  if (dx >= dy) {
    int error = 2 * dy - dx;
    for (int i = 0; i < dx; ++i) {
      PenPixel(raster, rop2, pen, x, y, step);
      if (error > 0 || (error == 0 && sx < 0)) {
        y += sy;
        error -= 2 * dx;
      }
      error += 2 * dy;
      x += sx;
    }
  } else {
    int error = 2 * dx - dy;
    for (int i = 0; i < dy; ++i) {
      PenPixel(raster, rop2, pen, x, y, step);
      if (error > 0 || (error == 0 && sy < 0)) {
        x += sx;
        error -= 2 * dy;
      }
      error += 2 * dx;
      y += sy;
    }
  }
}

void FillBox(Raster& raster, int rop2, int left, int top, int right, int bottom, uint32_t value) {
  for (int y = std::max<int>(top, raster.clip.top); y < std::min<int>(bottom, raster.clip.bottom); ++y) {
    for (int x = std::max<int>(left, raster.clip.left); x < std::min<int>(right, raster.clip.right); ++x) {
      raster.Put(x, y, Rop2(rop2, value, raster.Get(x, y)));
    }
  }
}

void BrushPixel(Raster& raster, int rop2, const BrushFill& fill, int x, int y) {
  uint32_t value;
  if (raster.Inside(x, y) && fill.At(x, y, value)) raster.Put(x, y, Rop2(rop2, value, raster.Get(x, y)));
}

void BrushBox(Raster& raster, int rop2, const BrushFill& fill, int left, int top, int right, int bottom) {
  if (fill.none) return;
  for (int y = std::max<int>(top, raster.clip.top); y < std::min<int>(bottom, raster.clip.bottom); ++y) {
    for (int x = std::max<int>(left, raster.clip.left); x < std::min<int>(right, raster.clip.right); ++x) {
      BrushPixel(raster, rop2, fill, x, y);
    }
  }
}

// Everything a shape needs from its context.
struct Shape {
  DcObject* dc = nullptr;
  Raster raster;
  PenDraw pen;
  BrushFill fill;
};

bool Begin(HDC handle, Shape& shape) {
  shape.dc = FindDc(handle);
  if (shape.dc == nullptr) return false;
  if (!RasterOf(shape.dc, shape.raster)) return false;
  return MakePen(shape.dc, shape.raster, shape.pen) &&
         MakeBrushFill(shape.dc, shape.dc->brush, shape.raster, shape.fill);
}

void Normalise(int& left, int& top, int& right, int& bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// The outer box of a shape's outline: centred on the one-pixel outline, or within the
// box for PS_INSIDEFRAME.
void OuterBox(const PenDraw& pen, int& left, int& top, int& right, int& bottom) {
  if (pen.inside || pen.width <= 1) return;
  int before = pen.width / 2, after = pen.width - 1 - before;
  left -= before;
  top -= before;
  right += after;
  bottom += after;
}

// The pixel span of row y of a box (inclusive pixel bounds) with rounded corners of the
// given full width and height; false when the row has none.
bool RoundSpan(int left, int top, int right, int bottom, double cornerW, double cornerH, int y, int& from, int& to) {
  if (y < top || y > bottom || right < left) return false;
  double rx = std::min((cornerW - 1) / 2.0, (right - left) / 2.0);
  double ry = std::min((cornerH - 1) / 2.0, (bottom - top) / 2.0);
  if (rx < 0) rx = 0;
  if (ry < 0) ry = 0;
  double cyTop = top + ry, cyBottom = bottom - ry;
  double d = y < cyTop ? cyTop - y : (y > cyBottom ? y - cyBottom : 0);
  double half = rx;
  if (ry > 0 && d > 0) half = rx * std::sqrt(std::max(0.0, 1.0 - (d / ry) * (d / ry)));
  from = int(std::lround(left + rx - half));
  to = int(std::lround(right - rx + half));
  return from <= to;
}

// Ellipses and rounded rectangles: outline pixels in the pen, the inside in the brush.
void RoundShape(Shape& s, int left, int top, int right, int bottom, int cornerW, int cornerH, bool ellipse) {
  int rop2 = s.dc->rop2;
  Normalise(left, top, right, bottom);
  if (s.pen.none) {
    right -= 1;
    bottom -= 1;
  }
  int l = left, t = top, r = right - 1, b = bottom - 1;
  if (!s.pen.none) OuterBox(s.pen, l, t, r, b);
  double cw = ellipse ? r - l + 1 : cornerW, ch = ellipse ? b - t + 1 : cornerH;
  int w = s.pen.none ? 0 : s.pen.width;
  for (int y = std::max<int>(t, s.raster.clip.top); y <= std::min<int>(b, s.raster.clip.bottom - 1); ++y) {
    int from, to;
    if (!RoundSpan(l, t, r, b, cw, ch, y, from, to)) continue;
    int innerFrom = 0, innerTo = -1;
    bool inner = false;
    if (w == 0) {
      inner = true;
      innerFrom = from;
      innerTo = to;
    } else if (w == 1) {
      int aFrom, aTo, bFrom, bTo;
      bool above = RoundSpan(l, t, r, b, cw, ch, y - 1, aFrom, aTo);
      bool below = RoundSpan(l, t, r, b, cw, ch, y + 1, bFrom, bTo);
      if (above && below) {
        inner = true;
        innerFrom = std::max({from + 1, aFrom, bFrom});
        innerTo = std::min({to - 1, aTo, bTo});
      }
    } else {
      inner = RoundSpan(l + w, t + w, r - w, b - w, ellipse ? cw - 2 * w : cornerW - 2 * w,
                        ellipse ? ch - 2 * w : cornerH - 2 * w, y, innerFrom, innerTo);
    }
    from = std::max<int>(from, s.raster.clip.left);
    to = std::min<int>(to, s.raster.clip.right - 1);
    for (int x = from; x <= to; ++x) {
      if (inner && x >= innerFrom && x <= innerTo) BrushPixel(s.raster, rop2, s.fill, x, y);
      else if (w > 0) Plot(s.raster, rop2, x, y, s.pen.value);
    }
  }
}

// Scan-line fill of a closed polygon at pixel rows: a pixel is inside when its point is,
// with left and top edges in and right and bottom edges out.
void FillPolygon(Shape& s, const POINT* points, int count) {
  if (s.fill.none || count < 3) return;
  int top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min<int>(top, points[i].y);
    bottom = std::max<int>(bottom, points[i].y);
  }
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (int y = std::max<int>(top, s.raster.clip.top); y < std::min<int>(bottom, s.raster.clip.bottom); ++y) {
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      POINT a = points[i], b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      int direction = a.y < b.y ? 1 : -1;
      if (a.y > b.y) std::swap(a, b);
      if (y < a.y || y >= b.y) continue;
      double x = a.x + double(y - a.y) * double(b.x - a.x) / double(b.y - a.y);
      crossings.push_back({x, direction});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].direction;
      bool inside = s.dc->polyFillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      int from = std::max<int>(int(std::ceil(crossings[i].x)), s.raster.clip.left);
      int to = std::min<int>(int(std::ceil(crossings[i + 1].x)) - 1, s.raster.clip.right - 1);
      for (int x = from; x <= to; ++x) BrushPixel(s.raster, s.dc->rop2, s.fill, x, y);
    }
  }
}

template <class T>
T SwapState(HDC dc, T DcObject::*member, T value, T failure) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return failure;
  T previous = context->*member;
  context->*member = value;
  return previous;
}

template <class T>
T ReadState(HDC dc, T DcObject::*member, T failure) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  return context ? context->*member : failure;
}

}  // namespace

WINBASEAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  return SwapState<COLORREF>(dc, &DcObject::bkColor, color & 0x00FFFFFF, CLR_INVALID);
}
WINBASEAPI COLORREF WINAPI GetBkColor(HDC dc) { return ReadState<COLORREF>(dc, &DcObject::bkColor, CLR_INVALID); }
WINBASEAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  return SwapState<COLORREF>(dc, &DcObject::textColor, color & 0x00FFFFFF, CLR_INVALID);
}
WINBASEAPI COLORREF WINAPI GetTextColor(HDC dc) { return ReadState<COLORREF>(dc, &DcObject::textColor, CLR_INVALID); }

WINBASEAPI int WINAPI SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::bkMode, mode, 0);
}
WINBASEAPI int WINAPI GetBkMode(HDC dc) { return ReadState<int>(dc, &DcObject::bkMode, 0); }

WINBASEAPI int WINAPI SetROP2(HDC dc, int rop) {
  if (rop < R2_BLACK || rop > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::rop2, rop, 0);
}
WINBASEAPI int WINAPI GetROP2(HDC dc) { return ReadState<int>(dc, &DcObject::rop2, 0); }

WINBASEAPI int WINAPI SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::polyFillMode, mode, 0);
}
WINBASEAPI int WINAPI GetPolyFillMode(HDC dc) { return ReadState<int>(dc, &DcObject::polyFillMode, 0); }

WINBASEAPI int WINAPI SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::stretchMode, mode, 0);
}
WINBASEAPI int WINAPI GetStretchBltMode(HDC dc) { return ReadState<int>(dc, &DcObject::stretchMode, 0); }

WINBASEAPI BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  if (previous != nullptr) *previous = context->brushOrg;
  context->brushOrg = POINT{x, y};
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetBrushOrgEx(HDC dc, LPPOINT origin) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr || origin == nullptr) return FALSE;
  *origin = context->brushOrg;
  return TRUE;
}

// The colour actually set (the nearest the surface holds), or CLR_INVALID outside it.
WINBASEAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster) || !raster.Inside(x, y)) return CLR_INVALID;
  uint32_t value = raster.FromColour(color);
  raster.Put(x, y, value);
  return raster.ToColour(value);
}

WINBASEAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster) || !raster.Inside(x, y)) return CLR_INVALID;
  return raster.ToColour(raster.Get(x, y));
}

WINBASEAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  if (previous != nullptr) *previous = context->position;
  context->position = POINT{x, y};
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT position) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr || position == nullptr) return FALSE;
  *position = context->position;
  return TRUE;
}

WINBASEAPI BOOL WINAPI LineTo(HDC dc, int x, int y) {
  Guard guard(TableLock());
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  int step = 0;
  Line(s.raster, s.dc->rop2, s.pen, s.dc->position.x, s.dc->position.y, x, y, step);
  s.dc->position = POINT{x, y};
  return TRUE;
}

WINBASEAPI BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
  Guard guard(TableLock());
  if (points == nullptr || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  int step = 0;
  for (int i = 0; i + 1 < count; ++i) {
    Line(s.raster, s.dc->rop2, s.pen, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, step);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI Polygon(HDC dc, const POINT* points, int count) {
  Guard guard(TableLock());
  if (points == nullptr || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < count; ++i) {
    if (!InRange(points[i].x) || !InRange(points[i].y)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  Shape s;
  if (!Begin(dc, s)) return FALSE;
  FillPolygon(s, points, count);
  int step = 0;
  for (int i = 0; i < count; ++i) {
    const POINT& a = points[i];
    const POINT& b = points[(i + 1) % count];
    Line(s.raster, s.dc->rop2, s.pen, a.x, a.y, b.x, b.y, step);
  }
  return TRUE;
}

// The outline covers left..right-1 and top..bottom-1; without a pen the inside is one
// pixel smaller on the right and at the bottom.
WINBASEAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  Shape s;
  if (!Begin(dc, s) || !BoxInRange(left, top, right, bottom)) return FALSE;
  Normalise(left, top, right, bottom);
  int rop2 = s.dc->rop2;
  if (s.pen.none) {
    BrushBox(s.raster, rop2, s.fill, left, top, right - 1, bottom - 1);
    return TRUE;
  }
  int l = left, t = top, r = right - 1, b = bottom - 1;  // inclusive one-pixel outline
  OuterBox(s.pen, l, t, r, b);
  int w = s.pen.width;
  BrushBox(s.raster, rop2, s.fill, l + w, t + w, r + 1 - w, b + 1 - w);
  if (s.pen.style == PS_SOLID || s.pen.style == PS_INSIDEFRAME || w > 1) {
    FillBox(s.raster, rop2, l, t, r + 1, std::min(t + w, b + 1), s.pen.value);
    FillBox(s.raster, rop2, l, std::max(b + 1 - w, t), r + 1, b + 1, s.pen.value);
    FillBox(s.raster, rop2, l, t + w, std::min(l + w, r + 1), b + 1 - w, s.pen.value);
    FillBox(s.raster, rop2, std::max(r + 1 - w, l), t + w, r + 1, b + 1 - w, s.pen.value);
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
  Shape s;
  if (!Begin(dc, s) || !BoxInRange(left, top, right, bottom)) return FALSE;
  RoundShape(s, left, top, right, bottom, 0, 0, true);
  return TRUE;
}

WINBASEAPI BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  Guard guard(TableLock());
  Shape s;
  if (!Begin(dc, s) || !BoxInRange(left, top, right, bottom) || !InRange(width) || !InRange(height)) return FALSE;
  RoundShape(s, left, top, right, bottom, std::abs(width), std::abs(height), false);
  return TRUE;
}

namespace {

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
  if (mode == 2) {  // invert
    for (int y = std::max<int>(r.top, raster.clip.top); y < std::min<int>(r.bottom, raster.clip.bottom); ++y) {
      for (int x = std::max<int>(r.left, raster.clip.left); x < std::min<int>(r.right, raster.clip.right); ++x) {
        raster.Put(x, y, ~raster.Get(x, y));
      }
    }
    return true;
  }
  BrushFill fill;
  if (!MakeBrushFill(context, brush, raster, fill)) return false;
  if (mode == 0) {
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.top, r.right, r.bottom);
  } else if (r.left < r.right && r.top < r.bottom) {
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.top, r.right, r.top + 1);
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.bottom - 1, r.right, r.bottom);
    BrushBox(raster, R2_COPYPEN, fill, r.left, r.top + 1, r.left + 1, r.bottom - 1);
    BrushBox(raster, R2_COPYPEN, fill, r.right - 1, r.top + 1, r.right, r.bottom - 1);
  }
  return true;
}

}  // namespace

WINBASEAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return RectWith(dc, rect, brush, 0); }
WINBASEAPI int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return RectWith(dc, rect, brush, 1); }
WINBASEAPI BOOL WINAPI InvertRect(HDC dc, const RECT* rect) { return RectWith(dc, rect, nullptr, 2); }
