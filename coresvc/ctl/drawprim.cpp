// The drawing primitives: colour values, brushes from the pattern byte, frame pens, boxes
// with their fifteen frame styles, the space a frame takes, 3-D edges, ellipses, polygons,
// arcs and polylines, outline rectangles and the recolouring blit of button bitmaps.
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "coresvc/drawprim.h"
#include "coresvc/startup.h"

namespace {

// Paints boxes, ellipses, polygons and lines with GDI from packed colours, a pattern byte and a
// frame record. DrawBox chooses between a pen rectangle, a borderless fill, two nested rectangles
// and a 3-D edge, and sends transparent white boxes to Outline, which draws the frame alone.
// UIinnerBox must agree with both about the room a frame takes. Several frame styles change the
// caller's rectangle while drawing, so it mustn't be reused as if untouched. Ellipses and polygons
// go through Shape, arcs and polylines through WithLinePen, and these put the device context back
// as they found it.
const BYTE kPatterns[22][8] = {
#include "patterns.inc"
};

constexpr int kShadow = COLOR_BTNSHADOW, kHighlight = COLOR_BTNHIGHLIGHT, kFace = COLOR_BTNFACE,
              kFrame = COLOR_WINDOWFRAME;

COLORREF Cached(int index) { return coresvc::SystemColour(index); }

void Band(HDC dc, HBRUSH brush, int x, int y, int w, int h) {
  // Empty or negative sizes draw nothing, which lets callers pass lengths that run down to zero.
  if (w <= 0 || h <= 0) return;
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, brush);
}

// Bottom, right, left and top bands of thickness t (limited to the rectangle), the bottom
// and right in `a`, the left and top in `b`.
void Bands(HDC dc, const RECT& r, int t, HBRUSH a, HBRUSH b) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // Limits the thickness to the rectangle, so that opposite bands can't reach past its edges.
  t = std::min({t, w, h});
  if (t <= 0) return;
  Band(dc, a, r.left, r.bottom - t, w, t);
  Band(dc, a, r.right - t, r.top, t, h - t);
  Band(dc, b, r.left, r.top, t, h - t);
  // Stops short of the right edge, as the left band stops short of the bottom, so these two
  // corners stay in the first brush until Bevel cuts them.
  Band(dc, b, r.left, r.top, w - t, t);
}

void Bevel(HDC dc, const RECT& r, int h, COLORREF a, COLORREF b) {
  int w = r.right - r.left, ht = r.bottom - r.top;
  h = std::min({h, w, ht});
  if (h <= 0) return;
  HBRUSH ba = CreateSolidBrush(a), bb = CreateSolidBrush(b);
  Bands(dc, r, h, ba, bb);
  // The bottom-left and top-right corners are cut diagonally.
  for (int i = 0; i <= h; ++i) {
    // Lays rows of shrinking width over both corners. A thickness of 3 gives widths 3, 2, 1 and 0,
    // a staircase in the left and top colour; Band drops the last.
    Band(dc, bb, r.left, r.bottom - h + i, h - i, 1);
    Band(dc, bb, r.right - h, r.top + i, h - i, 1);
  }
  DeleteObject(ba);
  DeleteObject(bb);
}

void Fill(HDC dc, COLORREF c, int x, int y, int w, int h) {
  HBRUSH b = CreateSolidBrush(c);
  Band(dc, b, x, y, w, h);
  DeleteObject(b);
}

void FieldEdge(HDC dc, const RECT& r, int h, bool light) {
  int W = r.right - r.left, H = r.bottom - r.top;
  // Later fills overwrite the corners of earlier ones, so the order decides which colour a corner
  // gets. A width of 1 gives an edge two pixels deep, matching the 2 * a in UIinnerBox.
  Fill(dc, Cached(kShadow), r.left, r.top, W, h);
  Fill(dc, Cached(kShadow), r.left, r.top, h, H - h);
  Fill(dc, Cached(kHighlight), r.right - h, r.top + h, h, H - h);
  Fill(dc, Cached(kHighlight), r.left, r.bottom - h, W, h);
  Fill(dc, Cached(kFace), r.left + h, r.bottom - 2 * h, W - 2 * h, h);
  Fill(dc, Cached(kFace), r.right - 2 * h, light ? r.top + h : r.top + 2 * h, h, H - 3 * h);
  COLORREF inner = light ? Cached(kHighlight) : Cached(kFrame);
  Fill(dc, inner, r.left + h, r.top + h, W - 2 * h, h);
  Fill(dc, inner, r.left + h, r.top + h, h, H - 3 * h);
}

void Shrink(RECT* r, int by) { InflateRect(r, -by, -by); }

// The outline method: the frame alone, in bands and lines, for transparent white boxes.
void Outline(HDC dc, RECT* r, FrameRec f, DWORD rop) {
  int w = f.width;
  // A zero width moves the right and bottom out by one, so the line falls on those coordinates
  // themselves. DrawBox does the same for its plain frames, and the caller's rectangle keeps the
  // change.
  if (w <= 0) {
    r->right += 1;
    r->bottom += 1;
  }
  int w1 = std::max(w, 1);
  HBRUSH brush = UIsolidBrush(f.colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  auto bandFrame = [&](int t) {
    // Reads the rectangle anew at each call, so a Shrink between two calls puts the second frame
    // inside the first.
    int W = r->right - r->left, H = r->bottom - r->top;
    t = std::min({t, W, H});
    if (t <= 0) return;
    PatBlt(dc, r->left, r->bottom - t, W, t, PATCOPY);
    PatBlt(dc, r->right - t, r->top, t, H - t, PATCOPY);
    PatBlt(dc, r->left, r->top, t, H - t, PATCOPY);
    PatBlt(dc, r->left, r->top, W - t, t, PATCOPY);
  };
  switch (f.style) {
    case 0: bandFrame(w1); break;
    case 1:
    case 2:
    case 3:
    case 4: {
      HPEN pen = UIframePen(f);
      HGDIOBJ old = SelectObject(dc, pen);
      // Polyline draws on the points themselves while a RECT excludes its right and bottom, hence
      // the - 1. The fifth point closes the figure.
      POINT p[5] = {{r->left, r->top},
                    {r->right - 1, r->top},
                    {r->right - 1, r->bottom - 1},
                    {r->left, r->bottom - 1},
                    {r->left, r->top}};
      Polyline(dc, p, 5);
      SelectObject(dc, old);
      DeleteObject(pen);
      break;
    }
    case FRAME_DOUBLE:
      bandFrame(2 * w1);
      Shrink(r, 4 * w1);
      bandFrame(2 * w1);
      break;
    case FRAME_THICK_THIN:
      bandFrame(3 * w1);
      Shrink(r, 5 * w1);
      bandFrame(w1);
      break;
    case FRAME_THIN_THICK:
      bandFrame(w1);
      Shrink(r, 4 * w1);
      bandFrame(3 * w1);
      break;
    case FRAME_SHADOW: {
      // The shadow takes four widths from the right and bottom. A box of 100 x 50 at (0, 0) with
      // width 1 shrinks to 96 x 46; the right band then runs from y 5 to 50 and the bottom one
      // from x 5 to 100.
      int s = 4 * w1;
      r->right -= s;
      r->bottom -= s;
      PatBlt(dc, r->right, r->top + s + w1, s, (r->bottom - r->top) - w1, PATCOPY);
      PatBlt(dc, r->left + s + w1, r->bottom, (r->right - r->left) - w1, s, PATCOPY);
      bandFrame(w1);
      break;
    }
    default:
      if (f.style >= FRAME_SUNKEN) UIdraw3dFrame(dc, f.style, r, w1);
      break;
  }
  (void)rop;
  // The brush has to be out of the device context before it can be deleted.
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

}  // namespace

SRVAPI COLORREF UIresolveColour(DWORD colour) {
  // A system colour has bit 31 set and bits 29 and 28 clear, while bit 30 is ignored. So
  // 0x8000000F and 0xC000000F both give GetSysColor(15), but 0x90000005 is the plain colour 5.
  if ((colour & 0xB0000000u) == 0x80000000u) return GetSysColor(int(colour & 0xFFFFFF));
  return colour & 0xFFFFFF;
}

SRVAPI HBRUSH UIsolidBrush(DWORD colour) { return CreateSolidBrush(UIresolveColour(colour)); }

SRVAPI HBRUSH UIgetBrush(DWORD fill, DWORD pattern, BYTE patternByte) {
  // The low two bits choose the kind and the upper six the index: 0x12 is kind 2 with index 4. The
  // caller owns the brush that comes back.
  int kind = patternByte & 3, index = patternByte >> 2;
  if (kind == PATTERN_HATCH) return CreateHatchBrush(index, UIresolveColour(pattern));
  if (kind == PATTERN_BITMAP) {
    // Index 16 stands for the shared bitmap instead of a table row, and without that bitmap the
    // result is a solid brush.
    if (index == 16 && hBmpOutline) return CreatePatternBrush(hBmpOutline);
    if (index < 22 && index != 16) {
      WORD rows[8];
      // CreateBitmap expects each scan line to fill a whole WORD, so the eight pixels go in its
      // low byte, which comes first in memory.
      for (int i = 0; i < 8; ++i) rows[i] = kPatterns[index][i];
      if (HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows)) {
        HBRUSH brush = CreatePatternBrush(bits);
        // The brush doesn't depend on the bitmap, which can be deleted at once.
        DeleteObject(bits);
        if (brush) return brush;
      }
    }
  }
  return UIsolidBrush(fill);  // solid, kind 3, and the indexes beyond the table
}

SRVAPI HPEN UIframePen(FrameRec f) {
  // A stock object, not the caller's own, so callers check the style before deleting the pen.
  if (f.style == FRAME_NONE) return static_cast<HPEN>(GetStockObject(NULL_PEN));
  COLORREF c = UIresolveColour(f.colour);
  if (f.width > 1 && f.style >= FRAME_NONE) {
    LOGBRUSH brush{BS_SOLID, c, 0};
    // Square caps and mitred joins keep the corners of wide frames sharp.
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, DWORD(f.width), &brush, 0, nullptr);
  }
  // Styles 0 to 4 go to GDI as they are. A negative width becomes 0, which gives a one pixel pen.
  return CreatePen(f.style <= 4 ? f.style : PS_SOLID, f.width > 0 ? f.width : 0, c);
}

// The 3-D edges take their colours through Cached, so they depend on this call after a change of
// system colours. UIresolveColour asks GetSysColor each time.
SRVAPI void UIcolorChange(void) { coresvc::RefreshSystemColours(); }

SRVAPI int DrawBox(HDC dc, RECT* r, DWORD fill, DWORD pattern, BYTE patternByte, FrameRec f) {
  if (!dc || !r) return 0;
  // The saved state covers everything selected or set below. RestoreDC therefore has to come
  // before the pen and brush are deleted.
  int saved = SaveDC(dc);
  bool transparent = (fill & COLOUR_TRANSPARENT) != 0;
  DWORD rop = 0xF00021;  // PATCOPY
  int w = f.width;
  if (transparent) {
    rop = 0xA000C9;  // pattern AND destination
    SetBkMode(dc, TRANSPARENT);
    // White ANDed with the destination changes nothing, so just the frame needs drawing. Bit 0x80
    // of the pattern byte forces the full path instead, and it is masked off below so that
    // UIgetBrush doesn't take it as part of the index.
    if (f.style != FRAME_NONE && UIresolveColour(fill) == 0xFFFFFF && (patternByte & 3) == 0 && !(patternByte & 0x80)) {
      Outline(dc, r, f, rop);
      RestoreDC(dc, saved);
      return 0;
    }
    SetROP2(dc, R2_MASKPEN);
  } else {
    SetBkColor(dc, UIresolveColour(fill));
    SetBkMode(dc, OPAQUE);
  }
  patternByte &= 0x7F;
  // In a monochrome pattern the 0 bits appear in the text colour and the 1 bits in the background
  // colour, so both must be set before the brush is used.
  SetTextColor(dc, UIresolveColour(pattern));
  HBRUSH brush = UIgetBrush(fill, pattern, patternByte);
  HPEN pen = nullptr;
  if (f.style <= 4) {
    pen = UIframePen(f);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    if (w <= 0) {
      r->right += 1;
      r->bottom += 1;
    }
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
  } else if (f.style == FRAME_NONE) {
    SelectObject(dc, brush);
    PatBlt(dc, r->left, r->top, r->right - r->left, r->bottom - r->top, rop);
  } else if (f.style <= FRAME_SHADOW) {
    int w1 = std::max(w, 1);
    // The outer rectangle is filled with the plain colour and the inner one, drawn last, with the
    // pattern, so the gap between the two lines stays free of pattern.
    HBRUSH solid = UIsolidBrush(fill);
    SelectObject(dc, solid);
    auto framePen = [&](int width) {
      FrameRec p = f;
      p.style = FRAME_NONE + 1;  // a solid line
      p.width = SHORT(width);
      HPEN made = width > 1 ? UIframePen(p) : CreatePen(PS_SOLID, 0, UIresolveColour(f.colour));
      // The new pen is selected first, because the previous one can't be deleted while it is still
      // in the device context.
      SelectObject(dc, made);
      if (pen) DeleteObject(pen);
      pen = made;
    };
    switch (f.style) {
      case FRAME_DOUBLE:
        framePen(2 * w1);
        Rectangle(dc, r->left, r->top, r->right, r->bottom);
        Shrink(r, 4 * w1);
        break;
      case FRAME_THICK_THIN:
        framePen(3 * w1);
        Rectangle(dc, r->left, r->top, r->right, r->bottom);
        // Leaves the thin pen selected for the inner rectangle drawn after the switch.
        framePen(w1);
        Shrink(r, 5 * w1);
        break;
      case FRAME_THIN_THICK:
        framePen(w1);
        Rectangle(dc, r->left, r->top, r->right, r->bottom);
        framePen(3 * w1);
        Shrink(r, 4 * w1);
        break;
      default: {  // the drop shadow
        int s = 4 * w1;
        r->right -= s;
        r->bottom -= s;
        HBRUSH shadow = UIsolidBrush(f.colour);
        SelectObject(dc, shadow);
        PatBlt(dc, r->right, r->top + s + w1, s, (r->bottom - r->top) - w1, rop);
        PatBlt(dc, r->left + s + w1, r->bottom, (r->right - r->left) - w1, s, rop);
        // Puts the plain brush back, both to release the shadow brush for deletion and to leave
        // the final rectangle's setup as in the other styles.
        SelectObject(dc, solid);
        DeleteObject(shadow);
        framePen(w1);
        break;
      }
    }
    SelectObject(dc, brush);
    DeleteObject(solid);
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
  } else {
    // With a null pen Rectangle comes out one pixel smaller at the right and bottom; the edge
    // drawn afterwards covers that strip.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, brush);
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
    if (transparent) {
      SetROP2(dc, R2_COPYPEN);
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, UIresolveColour(fill));
    }
    UIdraw3dFrame(dc, f.style, r, std::max(w, 1));
  }
  RestoreDC(dc, saved);
  if (pen && f.style != FRAME_NONE) DeleteObject(pen);
  DeleteObject(brush);
  return 0;
}

// Here a is the line width across and b the one down. An unknown style or a null rectangle returns
// 33026 and changes nothing.
SRVAPI int UIinnerBox(RECT* r, int style, int a, int b) {
  if (!r) return 33026;
  switch (style) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case FRAME_SUNKEN:
    case FRAME_RAISED: InflateRect(r, -a, -b); return 0;
    case FRAME_NONE: return 0;
    case FRAME_DOUBLE:
    // Two lines and the gap between them: 2 + 2 + 2 for the double frame and 3 + 2 + 1 for thick
    // and thin. Thin and thick needs 1 + 3 + 3 = 7.
    case FRAME_THICK_THIN: InflateRect(r, -6 * a, -6 * b); return 0;
    case FRAME_THIN_THICK: InflateRect(r, -7 * a, -7 * b); return 0;
    case FRAME_SHADOW:
      // The line takes one width on each side, and the shadow adds four more at the right and
      // bottom.
      r->left += a;
      r->top += b;
      r->right -= 5 * a;
      r->bottom -= 5 * b;
      return 0;
    case FRAME_FIELD:
    case FRAME_ETCHED:
    case 15: InflateRect(r, -2 * a, -2 * b); return 0;
    default: return 33026;
  }
}

SRVAPI void UIdraw3dFrame(HDC dc, int style, RECT* r, int width) {
  if (!dc || !r) return;
  style &= 0xFF;
  switch (style) {
    // Bevel takes the bottom and right colour first, so light below and shadow above make the box
    // look pressed in. The raised style swaps the two.
    case FRAME_SUNKEN: Bevel(dc, *r, width, Cached(kHighlight), Cached(kShadow)); break;
    case FRAME_RAISED: Bevel(dc, *r, width, Cached(kShadow), Cached(kHighlight)); break;
    case FRAME_FIELD: FieldEdge(dc, *r, width, false); break;
    case FRAME_ETCHED:
      Bevel(dc, *r, width, Cached(kHighlight), Cached(kShadow));
      // The second, opposite bevel sits directly inside the first. The caller's rectangle stays
      // smaller by one width on each side.
      Shrink(r, width);
      Bevel(dc, *r, width, Cached(kShadow), Cached(kHighlight));
      break;
    case FRAME_FIELD_LIGHT: FieldEdge(dc, *r, width, true); break;
    default: break;
  }
}

namespace {

// What the ellipse and polygon share: the fill and pen set for the call, then restored.
template <class Draw>
int Shape(HDC dc, DWORD fill, DWORD pattern, BYTE patternByte, FrameRec f, Draw draw) {
  if (!dc) return 0;
  bool transparent = (fill & COLOUR_TRANSPARENT) != 0;
  // Read before anything is set, so that the four values can be put back after drawing.
  int rop2 = GetROP2(dc), mode = GetBkMode(dc);
  COLORREF bk = GetBkColor(dc), text = GetTextColor(dc);
  if (transparent) {
    SetROP2(dc, R2_MASKPEN);
    SetBkMode(dc, TRANSPARENT);
  } else {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, UIresolveColour(fill));
  }
  SetTextColor(dc, UIresolveColour(pattern));
  HBRUSH brush = UIgetBrush(fill, pattern, patternByte);
  HPEN pen = UIframePen(f);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  draw();
  // The old objects go back first, since a selected brush or pen can't be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  if (f.style != FRAME_NONE) DeleteObject(pen);
  SetROP2(dc, rop2);
  SetBkMode(dc, mode);
  SetBkColor(dc, bk);
  SetTextColor(dc, text);
  return 0;
}

}  // namespace

SRVAPI int DrawEllipse(HDC dc, const RECT* r, DWORD fill, DWORD pattern, BYTE patternByte, FrameRec f) {
  if (!r) return 0;
  return Shape(dc, fill, pattern, patternByte, f, [&] { Ellipse(dc, r->left, r->top, r->right, r->bottom); });
}

SRVAPI int DrawPolygon(HDC dc, DWORD fill, DWORD pattern, BYTE patternByte, FrameRec f, const POINT* points, int count,
                       int fillMode) {
  if (!points || count <= 0) return 0;
  return Shape(dc, fill, pattern, patternByte, f, [&] {
    int old = SetPolyFillMode(dc, fillMode);
    Polygon(dc, points, count);
    SetPolyFillMode(dc, old);
  });
}

namespace {

template <class Draw>
int WithLinePen(HDC dc, FrameRec f, Draw draw) {
  if (!dc) return 0;
  HPEN pen = UIframePen(f);
  HGDIOBJ old = SelectObject(dc, pen);
  // Transparent mode lets the background show through the gaps of a dashed line.
  int mode = SetBkMode(dc, TRANSPARENT);
  draw();
  SetBkMode(dc, mode);
  SelectObject(dc, old);
  if (f.style != FRAME_NONE) DeleteObject(pen);
  return 0;
}

}  // namespace

SRVAPI int DrawEllLine(HDC dc, int x0, int y0, int x1, int y1, FrameRec f) {
  // The arc is a quarter of an ellipse, so its bounding box is twice the distance between the
  // points. From (0, 0) to (10, 5) the box is (-10, 0) to (10, 10), and the arc runs from the
  // rightmost point up to the top.
  int dx = 2 * std::abs(x1 - x0), dy = 2 * std::abs(y1 - y0);
  int left, right, top, bottom;
  if (y0 > y1 && x0 > x1) {
    left = x1, right = x1 + dx, top = y0 - dy, bottom = y0;
  } else if (y0 > y1) {
    left = x0, right = x0 + dx, top = y1, bottom = y1 + dy;
  } else if (x0 > x1) {
    left = x0 - dx, right = x0, top = y1 - dy, bottom = y1;
  } else {
    left = x1 - dx, right = x1, top = y0, bottom = y0 + dy;
  }
  // Arc runs counterclockwise by default, so the end point is given as its start to get the short
  // quarter.
  return WithLinePen(dc, f, [&] { Arc(dc, left, top, right, bottom, x1, y1, x0, y0); });
}

SRVAPI int DrawPolyLine(HDC dc, const POINT* points, int count, FrameRec f) {
  if (!points || count <= 0) return 0;
  return WithLinePen(dc, f, [&] { Polyline(dc, points, count); });
}

SRVAPI void UIropFrameRect(HDC dc, const RECT* r, DWORD rop) {
  // A rectangle with swapped edges counts as empty too and draws nothing; UInormalizeRect puts
  // such edges in order.
  if (!dc || !r || IsRectEmpty(r)) return;
  int W = r->right - r->left, H = r->bottom - r->top;
  // The strips use whichever brush the caller has selected; the grey serves as background for a
  // monochrome pattern.
  COLORREF bk = SetBkColor(dc, 0x808080);
  PatBlt(dc, r->left, r->top, W, 1, rop);
  // A negative height runs upwards from the bottom edge, and the last strip likewise runs
  // leftwards from the right edge.
  PatBlt(dc, r->left, r->bottom, 1, r->top - r->bottom, rop);
  PatBlt(dc, r->right - 1, r->top, 1, H, rop);
  PatBlt(dc, r->right, r->bottom - 1, r->left - r->right, 1, rop);
  SetBkColor(dc, bk);
}

SRVAPI RECT* UInormalizeRect(RECT* r) {
  if (!r) return r;
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
  return r;
}

// The button bitmap goes through its own bits: light grey becomes the button face, black the
// button text, and white the button shadow when the face itself is white.
SRVAPI BOOL UIblitButtonBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int sx, int sy, DWORD rop) {
  if (!dc || !bitmap || width <= 0 || height <= 0) return FALSE;
  COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT), shadow = GetSysColor(COLOR_BTNSHADOW);
  BITMAPINFO info{};
  // The negative height makes the section top-down, and rows of 32-bit pixels have no padding, so
  // one loop over width times height reaches every pixel.
  info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return FALSE;
  // The area in 32-bit pixels: the source bitmap drawn into a section.
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ oldSource = source ? SelectObject(source, bitmap) : nullptr;
  // Selecting the bitmap can fail, for instance while another device context holds it. Whatever
  // was created so far is freed before returning.
  if (!section || !source || !oldSource) {
    if (source) DeleteDC(source);
    if (section) DeleteObject(section);
    DeleteDC(memory);
    return FALSE;
  }
  HGDIOBJ oldSection = SelectObject(memory, section);
  BitBlt(memory, 0, 0, width, height, source, sx, sy, SRCCOPY);
  auto* p = static_cast<DWORD*>(bits);
  // A COLORREF keeps red in its low byte, but a 32-bit pixel keeps blue there, so the two are
  // exchanged: RGB(1, 2, 3) is 0x030201 and becomes 0x010203.
  auto quad = [](COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); };
  const DWORD grey = 0xC0C0C0, black = 0, white = 0xFFFFFF;
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    // The top byte of such a pixel is unused and could hold anything, so it is left out of the
    // comparison. Only exact matches are recoloured; near shades stay.
    DWORD v = p[i] & 0xFFFFFF;
    if (v == grey)
      p[i] = quad(face);
    else if (v == black)
      p[i] = quad(text);
    else if (v == white && face == RGB(255, 255, 255))
      p[i] = quad(shadow);
  }
  BOOL done = BitBlt(dc, x, y, width, height, memory, 0, 0, rop);
  // Both bitmaps leave their device contexts first: the section so that it can be deleted, the
  // caller's so that it can be selected elsewhere again.
  SelectObject(memory, oldSection);
  SelectObject(source, oldSource);
  DeleteDC(source);
  DeleteObject(section);
  DeleteDC(memory);
  return done;
}
