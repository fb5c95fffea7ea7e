// Three-dimensional edges, focus rectangles and the frames and glyphs of the standard
// controls (buttons, check boxes, radio buttons, scroll arrows, caption buttons, menu
// marks) in the classic look, drawn in the system colours.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include "draw.h"

namespace {

std::atomic<vrplat::gdi::SystemColourSource> g_source{nullptr};

}  // namespace

namespace vrplat::gdi {

void SetSystemColourSource(SystemColourSource source) { g_source.store(source); }

bool RecolourSystemBrush(HBRUSH brush, COLORREF color) {
  vrgdi::Guard guard(vrgdi::TableLock());
  auto* found = vrgdi::FindAs<vrgdi::BrushObject>(brush, OBJ_BRUSH);
  if (found == nullptr || !found->stock || found->log.lbStyle != BS_SOLID) return false;
  found->log.lbColor = color & 0x00FFFFFF;
  return true;
}

// The window manager registers its answer when it is loaded. Without it (gdi used on its
// own) the colours are those of a plain grey face with black text.
COLORREF SystemColour(int index) {
  SystemColourSource source = g_source.load();
  if (source != nullptr) return COLORREF(source(index)) & 0x00FFFFFF;
  switch (index) {
    case 5:
    case 14:
    case 20: return RGB(255, 255, 255);  // window, highlight text, highlight
    case 16:
    case 17: return RGB(128, 128, 128);  // shadow, grey text
    case 21: return RGB(64, 64, 64);     // dark shadow
    case 6:
    case 7:
    case 8:
    case 18:
    case 23: return RGB(0, 0, 0);
    default: return RGB(212, 208, 200);
  }
}

}  // namespace vrplat::gdi

using namespace vrgdi;

namespace {

// System colour indexes used here.
constexpr int kWindow = 5, kWindowFrame = 6, kWindowText = 8, kFace = 15, kShadow = 16, kGrayText = 17,
              kButtonText = 18, kHighlight = 20, kDarkShadow = 21, kLight = 22;

struct Canvas {
  DcObject* dc = nullptr;
  Raster raster;
  uint32_t Value(int colourIndex) const { return raster.FromColour(vrplat::gdi::SystemColour(colourIndex)); }
  // Device-pixel painting, clipped.
  void Box(int l, int t, int r, int b, int colourIndex) { FillBox(raster, R2_COPYPEN, l, t, r, b, Value(colourIndex)); }
  void Pixel(int x, int y, int colourIndex) { Plot(raster, R2_COPYPEN, x, y, Value(colourIndex)); }
  void Area(const Rects& region, int colourIndex) { ValueRects(raster, R2_COPYPEN, Value(colourIndex), region); }
};

bool Open(HDC dc, Canvas& canvas) {
  canvas.dc = FindDc(dc);
  return canvas.dc != nullptr && RasterOf(canvas.dc, canvas.raster);
}

// The colours of one ring of an edge: top-left and bottom-right.
struct RingColours {
  int topLeft;
  int bottomRight;
};

// One ring one pixel wide just inside `r` on the sides in `flags`: the top and left lines
// first, then the bottom and right lines over their whole length, so that the top-right
// and bottom-left corners take the bottom-right colour.
void Ring(Canvas& c, const RECT& r, UINT flags, RingColours colours) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (flags & BF_TOP) c.Box(r.left, r.top, r.right - 1, r.top + 1, colours.topLeft);
  if (flags & BF_LEFT) c.Box(r.left, r.top, r.left + 1, r.bottom - 1, colours.topLeft);
  if (flags & BF_BOTTOM) c.Box(r.left, r.bottom - 1, r.right, r.bottom, colours.bottomRight);
  if (flags & BF_RIGHT) c.Box(r.right - 1, r.top, r.right, r.bottom, colours.bottomRight);
}

void Inset(RECT& r, UINT flags) {
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// The colours of an edge's outer and inner rings for its kind and flags.
void EdgeColours(UINT outer, UINT inner, UINT flags, RingColours& outerColours, RingColours& innerColours) {
  if (flags & BF_MONO) {
    outerColours = {kWindowFrame, kWindowFrame};
    innerColours = {kWindow, kWindow};
  } else if (flags & BF_FLAT) {
    outerColours = {kShadow, kShadow};
    innerColours = {kFace, kFace};
  } else {
    bool soft = (flags & BF_SOFT) != 0;
    if (outer & BDR_RAISEDOUTER)
      outerColours = {soft ? kHighlight : kLight, kDarkShadow};
    else
      outerColours = {soft ? kDarkShadow : kShadow, kHighlight};
    if (inner & BDR_RAISEDINNER)
      innerColours = {soft ? kLight : kHighlight, kShadow};
    else
      innerColours = {soft ? kShadow : kDarkShadow, kLight};
  }
}

// An edge on a device rectangle; `r` comes back as the part inside it.
void Edge(Canvas& c, RECT& r, UINT edge, UINT flags) {
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  RingColours outerColours{}, innerColours{};
  EdgeColours(outer, inner, flags, outerColours, innerColours);
  if (outer) {
    Ring(c, r, flags, outerColours);
    Inset(r, flags);
  }
  if (inner) {
    Ring(c, r, flags, innerColours);
    Inset(r, flags);
  }
  if (flags & BF_MIDDLE) c.Box(r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? kWindow : kFace);
}

// A diagonal edge from one corner of `r` to the opposite one. The flags name the end
// corner: BF_DIAGONAL_ENDTOPRIGHT runs from the bottom-left corner up to the top-right one.
// The lit side is the one a clockwise walk round the shape keeps on its right, so a line
// that runs upwards takes the top-left colour of its ring and one that runs downwards the
// bottom-right colour. The inner ring is the line one pixel further into that side; both
// end pixels are drawn, and BF_MIDDLE fills the triangle beyond the inner ring in the face
// colour first.
void DiagonalEdge(Canvas& c, const RECT& r, UINT edge, UINT flags) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  bool endTop = (flags & BF_TOP) != 0, endRight = (flags & BF_RIGHT) != 0;
  // Origin and end pixels, and the side of the shape (towards ix, iy).
  POINT from{endRight ? l : rr, endTop ? b : t}, to{endRight ? rr : l, endTop ? t : b};
  int dirX = endRight ? 1 : -1, dirY = endTop ? -1 : 1;
  int ix = -dirY, iy = dirX;  // the walk's right-hand side (y runs down)
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  RingColours outerColours{}, innerColours{};
  EdgeColours(outer, inner, flags, outerColours, innerColours);
  // An end moves into the shape along the side of the rectangle on which it points inwards.
  auto inward = [&](POINT p) {
    int inX = p.x == l ? 1 : -1, inY = p.y == t ? 1 : -1;
    if (inX == ix)
      p.x += inX;
    else if (inY == iy)
      p.y += inY;
    return p;
  };
  auto line = [&](POINT a, POINT z, int colourIndex) {
    int n = std::max(std::abs(z.x - a.x), std::abs(z.y - a.y));
    for (int i = 0; i <= n; ++i) {
      // Rounded to the nearest pixel, halves away from the origin.
      long long px = n == 0 ? a.x : a.x + ((2LL * i * (z.x - a.x) + (z.x > a.x ? n : -n)) / (2LL * n));
      long long py = n == 0 ? a.y : a.y + ((2LL * i * (z.y - a.y) + (z.y > a.y ? n : -n)) / (2LL * n));
      if (px >= l && px <= rr && py >= t && py <= b) c.Pixel(int(px), int(py), colourIndex);
    }
  };
  std::vector<std::pair<POINT, POINT>> rings;
  POINT a = from, z = to;
  if (outer) {
    rings.push_back({a, z});
    a = inward(a);
    z = inward(z);
  }
  if (inner) {
    rings.push_back({a, z});
    a = inward(a);
    z = inward(z);
  }
  if (flags & BF_MIDDLE) {
    // Pixels of the shape's side of the last line, the line itself included.
    long long ex = z.x - a.x, ey = z.y - a.y;
    long long sign = (ex * iy - ey * ix) > 0 ? 1 : -1;
    for (int y = t; y <= b; ++y) {
      for (int x = l; x <= rr; ++x) {
        if (sign * (ex * (y - a.y) - ey * (x - a.x)) >= 0) c.Pixel(x, y, (flags & BF_MONO) ? kWindow : kFace);
      }
    }
  }
  bool up = dirY < 0;
  for (size_t k = 0; k < rings.size(); ++k) {
    const RingColours& colours = (outer && k == 0) ? outerColours : innerColours;
    line(rings[k].first, rings[k].second, up ? colours.topLeft : colours.bottomRight);
  }
}

// Device rectangle of a logical one, and back for the caller's adjusted rectangle.
RECT DeviceRect(const DcObject* dc, const RECT& logical) { return ToDeviceRect(dc, logical); }
RECT LogicalRect(const DcObject* dc, const RECT& device) {
  int l = device.left, t = device.top, r = device.right, b = device.bottom;
  DeviceToLogical(dc, l, t);
  DeviceToLogical(dc, r, b);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return RECT{l, t, r, b};
}

// A glyph given as rows of '#' at (x, y).
void Glyph(Canvas& c, int x, int y, const char* const* rows, int count, int colourIndex) {
  for (int j = 0; j < count; ++j) {
    for (int i = 0; rows[j][i] != 0; ++i) {
      if (rows[j][i] == '#') c.Pixel(x + i, y + j, colourIndex);
    }
  }
}

const char* const kCheck[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};

// A triangle pointing in one of four directions, `rows` rows deep, centred in r.
void Arrow(Canvas& c, const RECT& r, int direction, int rows, int colourIndex, int shift) {
  int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
  for (int k = 0; k < rows; ++k) {
    int span = k;  // row k from the tip holds 2k+1 pixels
    int depth = k - rows / 2;
    switch (direction) {
      case DFCS_SCROLLUP: c.Box(cx - span, cy + depth, cx + span + 1, cy + depth + 1, colourIndex); break;
      case DFCS_SCROLLDOWN: c.Box(cx - span, cy - depth, cx + span + 1, cy - depth + 1, colourIndex); break;
      case DFCS_SCROLLLEFT: c.Box(cx + depth, cy - span, cx + depth + 1, cy + span + 1, colourIndex); break;
      default: c.Box(cx - depth, cy - span, cx - depth + 1, cy + span + 1, colourIndex); break;
    }
  }
}

// A glyph drawn in grey with a white copy one pixel down and right, as for disabled items.
template <class Draw>
void MaybeDisabled(Canvas& c, UINT state, int colourIndex, Draw draw) {
  if (state & DFCS_INACTIVE) {
    draw(kHighlight, 1);
    draw(kGrayText, 0);
  } else {
    draw(colourIndex, 0);
  }
}

// The square a check box or radio button glyph fills: 13 pixels (or the smaller side),
// centred vertically at the left of the rectangle.
RECT GlyphSquare(const RECT& r) {
  int size = std::min<int>({13, r.right - r.left, r.bottom - r.top});
  int top = r.top + (r.bottom - r.top - size) / 2;
  int left = r.left + (r.right - r.left - size) / 2;
  return RECT{left, top, left + size, top + size};
}

void CheckBox(Canvas& c, const RECT& r, UINT state) {
  RECT box = GlyphSquare(r);
  bool flat = (state & (DFCS_FLAT | DFCS_MONO)) != 0;
  RECT inner = box;
  Edge(c, inner, EDGE_SUNKEN, BF_RECT | (flat ? BF_MONO : 0));
  bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  bool indeterminate = (state & 0xFF) == DFCS_BUTTON3STATE && (state & DFCS_CHECKED);
  if (indeterminate) {
    // The third state: a grey check on a dither of the face and highlight colours.
    for (int y = inner.top; y < inner.bottom; ++y) {
      for (int x = inner.left; x < inner.right; ++x) c.Pixel(x, y, ((x + y) & 1) ? kHighlight : kFace);
    }
  } else {
    c.Box(inner.left, inner.top, inner.right, inner.bottom, grey ? kFace : kWindow);
  }
  if (state & DFCS_CHECKED) {
    int colour = (state & DFCS_INACTIVE) || (state & 0xFF) == DFCS_BUTTON3STATE ? kGrayText : kWindowText;
    int w = inner.right - inner.left;
    Glyph(c, inner.left + (w - 7) / 2, inner.top + (w - 7) / 2, kCheck, 7, colour);
  }
}

void RadioButton(Canvas& c, const RECT& r, UINT state) {
  RECT box = GlyphSquare(r);
  int size = std::min<int>(12, box.right - box.left);
  int l = box.left, t = box.top;
  Rects outer = RoundRegion(l, t, l + size, t + size, size, size);
  Rects second = RoundRegion(l + 1, t + 1, l + size - 1, t + size - 1, size - 2, size - 2);
  Rects middle = RoundRegion(l + 2, t + 2, l + size - 2, t + size - 2, size - 4, size - 4);
  // Each ring: its upper-left half in the first colour, the rest in the second.
  auto ring = [&](const Rects& a, const Rects& b, int upperLeft, int lowerRight) {
    Rects band = Combine(a, b, RGN_DIFF);
    for (const RECT& q : band) {
      for (int y = q.top; y < q.bottom; ++y) {
        for (int x = q.left; x < q.right; ++x) {
          c.Pixel(x, y, (x - l) + (y - t) < size - 1 ? upperLeft : lowerRight);
        }
      }
    }
  };
  bool flat = (state & (DFCS_FLAT | DFCS_MONO)) != 0;
  if (flat) {
    ring(outer, second, kWindowFrame, kWindowFrame);
  } else {
    ring(outer, second, kShadow, kHighlight);
    ring(second, middle, kDarkShadow, kLight);
  }
  c.Area(flat ? second : middle, (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? kFace : kWindow);
  if (state & DFCS_CHECKED) {
    int d = size / 3 + (size >= 12 ? 0 : 1);
    int o = (size - d) / 2;
    c.Area(RoundRegion(l + o, t + o, l + o + d, t + o + d, d, d), (state & DFCS_INACTIVE) ? kGrayText : kWindowText);
  }
}

// A push-button frame: raised, sunken when pushed or checked, or flat.
void ButtonFrame(Canvas& c, RECT& r, UINT state) {
  UINT flags = BF_RECT | BF_MIDDLE;
  if (state & DFCS_TRANSPARENT) flags &= ~UINT(BF_MIDDLE);
  if (state & DFCS_MONO)
    flags |= BF_MONO;
  else if (state & DFCS_FLAT)
    flags |= BF_FLAT;
  if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
    Edge(c, r, EDGE_SUNKEN, flags);
  } else {
    Edge(c, r, EDGE_RAISED, flags | BF_SOFT);
  }
}

// A scroll-bar arrow button: a pushed one is flat with a shadow frame and its glyph moves
// one pixel down and right.
void ScrollButton(Canvas& c, RECT r, UINT state) {
  UINT kind = state & 0xFF;
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    if (!(state & DFCS_TRANSPARENT)) c.Box(r.left, r.top, r.right, r.bottom, kFace);
    int size = std::min<int>(r.right - r.left, r.bottom - r.top);
    for (int k = 0; k < 3; ++k) {
      int off = 4 * k + 1;  // three pairs of diagonal lines towards the corner
      for (int i = 0; i < size - off; ++i) {
        int x = r.right - 1 - i, y = r.bottom - size + off + i - 1;
        if (kind == DFCS_SCROLLSIZEGRIPRIGHT) x = r.left + i;
        // The lines end at the edge of the grip's rectangle.
        auto inside = [&](int py) { return py >= r.top && py < r.bottom && x >= r.left && x < r.right; };
        if (inside(y + 1)) c.Pixel(x, y + 1, kHighlight);
        if (inside(y + 2)) c.Pixel(x, y + 2, kShadow);
        if (inside(y + 3)) c.Pixel(x, y + 3, kShadow);
      }
    }
    return;
  }
  int shift = 0;
  // The glyph's size follows the whole button: four rows for the usual sixteen pixels.
  int size = std::min<int>(r.right - r.left, r.bottom - r.top);
  int rows = std::max(1, size / 4);
  if (state & DFCS_PUSHED) {
    UINT flags = BF_RECT | BF_MIDDLE | BF_FLAT;
    if (state & DFCS_MONO) flags = BF_RECT | BF_MIDDLE | BF_MONO;
    Edge(c, r, BDR_SUNKENOUTER, flags);
    shift = 1;
  } else {
    ButtonFrame(c, r, state & ~UINT(DFCS_CHECKED));
  }
  int direction = kind == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : int(kind);
  MaybeDisabled(c, state, kButtonText, [&](int colour, int offset) {
    RECT moved{r.left + offset, r.top + offset, r.right + offset, r.bottom + offset};
    Arrow(c, moved, direction, rows, colour, shift);
  });
}

// Caption buttons: a raised button with a close cross, minimise bar, maximise box,
// restore boxes or a question mark, scaled to the button.
void CaptionButton(Canvas& c, RECT r, UINT state) {
  ButtonFrame(c, r, state);
  int shift = (state & DFCS_PUSHED) ? 1 : 0;
  int w = r.right - r.left, h = r.bottom - r.top;
  // The small buttons of tool windows (less than eight pixels inside their frame) draw their
  // cross over the whole inside, one row shorter than it is wide.
  bool small = std::min(w, h) < 8;
  int size = small ? std::max(3, std::min(w, h)) : std::max(3, std::min(w, h) - 4);
  int rows = small ? size - 1 : size;
  int l = r.left + (w - size) / 2 + shift, t = r.top + (h - rows) / 2 + shift;
  UINT kind = state & 0xFF;
  MaybeDisabled(c, state, kButtonText, [&](int colour, int o) {
    int x0 = l + o, y0 = t + o;
    switch (kind) {
      case DFCS_CAPTIONCLOSE:
        // Two strokes two pixels wide; the small cross is mirrored both ways.
        for (int i = 0; i < rows; ++i) {
          c.Box(x0 + i, y0 + i, x0 + i + 2, y0 + i + 1, colour);
          c.Box(x0 + size - 2 - i, y0 + i, x0 + size - i, y0 + i + 1, colour);
        }
        break;
      case DFCS_CAPTIONMIN: c.Box(x0 + 1, y0 + size - 2, x0 + size - 2, y0 + size, colour); break;
      case DFCS_CAPTIONMAX:
        c.Box(x0, y0, x0 + size, y0 + 2, colour);
        c.Box(x0, y0 + 2, x0 + 1, y0 + size, colour);
        c.Box(x0 + size - 1, y0 + 2, x0 + size, y0 + size, colour);
        c.Box(x0, y0 + size - 1, x0 + size, y0 + size, colour);
        break;
      case DFCS_CAPTIONRESTORE: {
        int s = std::max(3, size * 2 / 3);
        auto frame = [&](int x, int y) {
          c.Box(x, y, x + s, y + 2, colour);
          c.Box(x, y + 2, x + 1, y + s, colour);
          c.Box(x + s - 1, y + 2, x + s, y + s, colour);
          c.Box(x, y + s - 1, x + s, y + s, colour);
        };
        frame(x0 + size - s, y0);
        c.Box(x0, y0 + size - s, x0 + s, y0 + size, kFace);
        frame(x0, y0 + size - s);
        break;
      }
      default: {  // DFCS_CAPTIONHELP
        static const char* const kQuestion[] = {".####.", "##..##", "....##", "...##.", "..##..",
                                                "..##..", "......", "..##..", "..##.."};
        Glyph(c, x0 + (size - 6) / 2, y0 + (size - 9) / 2, kQuestion, 9, colour);
        break;
      }
    }
  });
}

// Menu marks are drawn in black on white, as a mask the menu code colours.
void MenuMark(Canvas& c, const RECT& r, UINT state) {
  c.Box(r.left, r.top, r.right, r.bottom, kWindow);
  int w = r.right - r.left, h = r.bottom - r.top;
  switch (state & 0xFF) {
    case DFCS_MENUCHECK: Glyph(c, r.left + (w - 7) / 2, r.top + (h - 7) / 2, kCheck, 7, kWindowFrame); break;
    case DFCS_MENUBULLET: {
      int d = std::max(2, std::min(w, h) / 3);
      int l = r.left + (w - d) / 2, t = r.top + (h - d) / 2;
      c.Area(RoundRegion(l, t, l + d, t + d, d, d), kWindowFrame);
      break;
    }
    default: {  // DFCS_MENUARROW and DFCS_MENUARROWRIGHT: a triangle pointing right
      int rows = std::max(2, std::min(w, h) / 4 + 1);
      Arrow(c, r, (state & 0xFF) == DFCS_MENUARROWRIGHT ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT, rows, kWindowFrame, 0);
      break;
    }
  }
}

}  // namespace

// BF_ADJUST hands back the rectangle inside the edge. BF_DIAGONAL is not drawn: it is
// refused with ERROR_CALL_NOT_IMPLEMENTED.
WINBASEAPI BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  Guard guard(TableLock());
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Canvas c;
  if (!Open(dc, c)) return FALSE;
  if (!BoxInRange(rect->left, rect->top, rect->right, rect->bottom)) return FALSE;
  RECT r = DeviceRect(c.dc, *rect);
  if (flags & BF_DIAGONAL) {
    DiagonalEdge(c, r, edge, flags);  // the rectangle stays as it is
    return TRUE;
  }
  Edge(c, r, edge, flags);
  if (flags & BF_ADJUST) *rect = LogicalRect(c.dc, r);
  return TRUE;
}

// A dotted frame drawn by inverting every other pixel, so that drawing it twice restores
// what was there.
WINBASEAPI BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
  Guard guard(TableLock());
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Canvas c;
  if (!Open(dc, c)) return FALSE;
  if (!BoxInRange(rect->left, rect->top, rect->right, rect->bottom)) return FALSE;
  RECT r = DeviceRect(c.dc, *rect);
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  auto flip = [&](int x, int y) {
    if (((x + y) & 1) == 0 && c.raster.Inside(x, y)) c.raster.Put(x, y, ~c.raster.Get(x, y));
  };
  for (int x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  Guard guard(TableLock());
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Canvas c;
  if (!Open(dc, c)) return FALSE;
  if (!BoxInRange(rect->left, rect->top, rect->right, rect->bottom)) return FALSE;
  RECT r = DeviceRect(c.dc, *rect);
  switch (type) {
    case DFC_BUTTON: {
      UINT kind = state & 0xFF;
      if (kind & DFCS_BUTTONPUSH) {
        ButtonFrame(c, r, state);
        if (state & DFCS_ADJUSTRECT) *rect = LogicalRect(c.dc, r);
      } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        RadioButton(c, r, state);
      } else {
        CheckBox(c, r, state);
      }
      return TRUE;
    }
    case DFC_SCROLL: ScrollButton(c, r, state); return TRUE;
    case DFC_CAPTION: CaptionButton(c, r, state); return TRUE;
    case DFC_MENU:
    case DFC_POPUPMENU: MenuMark(c, r, state); return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}
