// Painting of text objects: the box, the laid-out lines with runs matched to their printer
// width, the background behind the text, the caret and the selection highlight, layout width,
// extent and the frame's negotiation with the text when the object is sized.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace textobj {
namespace {

void (*gRunRecorder)(int) = nullptr;
bool gCaretShown = false;

std::uint32_t frameFirst(const FormFrame& f) { return f.style | (f.colour & 0xFFFFFF) << 8; }
std::uint32_t frameSecond(const FormFrame& f) {
  return (f.colour >> 24) | std::uint32_t(std::uint16_t(f.thickness)) << 8;
}

bool isSystemColour(std::uint32_t c) { return (c & 0xB0000000u) == 0x80000000u; }
std::uint32_t resolve(std::uint32_t c) {
  if (isSystemColour(c)) return GetSysColor(int(c & 0xFFFFFF)) & 0xFFFFFF;
  return c & 0xFFFFFF;
}

UIManager* managerOf(TEXTOBJ* t) { return UIOmanager(t); }

void toPixels(UIManager* m, LongPoint* p, int n) { UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, p, p, n); }
RECT toPixelRect(UIManager* m, const LongRect& r) {
  LongPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  toPixels(m, p, 2);
  return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

// A composed copy being drawn, and the place on its page it is drawn at: the page instance that
// holds a copy stands apart from the page, which draws it at its band's place.
const TEXTOBJ* gPlacedCopy = nullptr;
LongRect gPlacedAt{};

// The object's bounds in the coordinates of its window (twips): a copy being drawn where it is
// drawn, any other object where its containers place it.
void placedBounds(TEXTOBJ* t, LongRect* r) {
  if (t && t == gPlacedCopy)
    *r = gPlacedAt;
  else
    GlobalObjectBounds(t, r);
}

// The object's inner box in the coordinates of its window (twips).
void globalInner(TEXTOBJ* t, LongRect* r) {
  placedBounds(t, r);
  FOBinnerBox(t, r, frameFirst(t->frame), frameSecond(t->frame));
}

}  // namespace

void innerBox(TEXTOBJ* t, LongRect* r) {
  *r = LongRect{0, 0, t->width, t->height};
  FOBinnerBox(t, r, frameFirst(t->frame), frameSecond(t->frame));
}

int measureDevice(RichTextStore* s) {
  TEXTOBJ* t = txtObjectOf(s);
  if (s->state & 0x2) return 2;  // a print copy
  FormMgr* f = t ? recordOf(t) : nullptr;
  return !f || (f->displayFlags & kFMDispScreen) ? 1 : 2;
}

void relayout(TEXTOBJ* t) { txtRelayout(t, -1); }

// Texts being drawn (a text draws the texts embedded in it).
static int gPainting = 0;

// Lines laid out again: the band of the text that changed is drawn again where it shows, and a
// text scrolled past its top keeps its place when a change above the view moved its end.
int txtLinesChanged(RichTextStore* s, int32_t top, int32_t oldEnd, int32_t newEnd, int mode) {
  if (!(mode & 0x3) || gPainting > 0) return 0;  // a text being drawn draws its lines itself
  TEXTOBJ* t = txtObjectOf(s);
  if (!t) return 0;
  const FormMgr* f = recordOf(t);
  if (f && (f->state & 0x100)) return 0;
  UIManager* m = managerOf(t);
  LongRect inner;
  innerBox(t, &inner);
  const int32_t shown = inner.bottom - inner.top;
  if (m && oldEnd > t->scrollY && top < t->scrollY + shown) {
    int32_t bottom = t->scrollY + shown;
    if (oldEnd == newEnd && newEnd < bottom) bottom = newEnd;
    LongRect g;
    globalInner(t, &g);
    LongRect band{g.left, g.top + std::max<int32_t>(top - t->scrollY, 0), g.right,
                  g.top + std::min<int32_t>(bottom - t->scrollY, shown)};
    if (band.bottom > band.top) UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, t, &band, 1);
  }
  if (top <= t->scrollY && oldEnd != newEnd && t->extentH > t->height && t->scrollY > t->height) {
    t->scrollY = std::max<int32_t>(0, t->scrollY + newEnd - oldEnd);
    UIop<UIOmovedOp>(t, kSlotMoved)(t);
  }
  return 0;
}

void invalidate(TEXTOBJ* t) {
  if (UIManager* m = managerOf(t)) {
    LongRect r;
    GlobalObjectBounds(t, &r);
    UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, t, &r, 1);
  }
}

void caretOnOff(TEXTOBJ* t, int on, int scroll) {
  if (!t || !isEditing(t)) return;
  UIManager* m = managerOf(t);
  if (!m || !m->window) return;
  if (!on) {
    if (gCaretShown) DestroyCaret();
    gCaretShown = false;
    return;
  }
  int32_t x = 0, y = 0, h = 0;
  if (esCaretPoint(&t->store, &x, &y, &h)) return;
  // The caret stays within the laid-out text; an aligned line is laid out across the whole
  // width it is aligned in, wider than the text's own extent.
  const int32_t limit = std::max(t->extentW, t->store.wrapWidth);
  if (x > limit && limit > 0) x = limit;
  (void)scroll;  // Not built: scrolling the caret into view (the container's scroll request)
  LongRect inner;
  globalInner(t, &inner);
  LongPoint p[2] = {{inner.left + x - t->scrollX, inner.top + y - t->scrollY},
                    {inner.left + x - t->scrollX, inner.top + y + h - t->scrollY}};
  toPixels(m, p, 2);
  if (p[1].y - p[0].y <= 0) return;
  if (gCaretShown) DestroyCaret();
  CreateCaret(m->window, nullptr, 1, p[1].y - p[0].y);
  SetCaretPos(p[0].x, p[0].y);
  ShowCaret(m->window);
  gCaretShown = true;
}

// The selection highlight: the eight-point outline between the anchor and the caret inverted.
void highlight(TEXTOBJ* t, int on) {
  (void)on;  // inverting twice takes it away again
  if (!t || !esHasSelection(&t->store)) return;
  UIManager* m = managerOf(t);
  if (!m || !m->dc || (m->managerFlags & kUIMgrPrinter)) return;
  int32_t ax, ay, ah, cx, cy, ch;
  if (esAnchorPoint(&t->store, &ax, &ay, &ah) || esCaretPoint(&t->store, &cx, &cy, &ch)) return;
  if (ay > cy || (ay == cy && ax > cx)) {
    std::swap(ax, cx), std::swap(ay, cy), std::swap(ah, ch);
  }
  LongRect inner;
  globalInner(t, &inner);
  const int32_t ox = inner.left - t->scrollX, oy = inner.top - t->scrollY;
  const int32_t left = 0, right = inner.right - inner.left;
  LongPoint pts[8] = {{ax, ay}, {right, ay}, {right, cy}, {cx, cy}, {cx, cy + ch}, {left, cy + ch}, {left, ay + ah},
                      {ax, ay + ah}};
  if (ay == cy) {
    pts[1] = {cx, ay};
    pts[2] = {cx, ay};
    pts[5] = {ax, cy + ch};
    pts[6] = {ax, cy + ch};
  }
  for (LongPoint& p : pts) {
    p.x = std::clamp(p.x, left, right) + ox;
    p.y = std::clamp(p.y + oy, inner.top, inner.bottom);
  }
  toPixels(m, pts, 8);
  POINT px[8];
  for (int i = 0; i < 8; ++i) px[i] = POINT{pts[i].x, pts[i].y};
  HRGN rgn = CreatePolygonRgn(px, 8, WINDING);
  if (!rgn) return;
  if (t->textFlags & kTxObjectsAbove && !(t->textFlags & kTxPainting))
    InvalidateRgn(m->window, rgn, TRUE);
  else
    InvertRgn(m->dc, rgn);
  DeleteObject(rgn);
}

}  // namespace textobj

using namespace textobj;

void txtSetRunRecorder(void (*record)(int)) { gRunRecorder = record; }

// An opaque run fills the background of its own characters only (the clip's band across them),
// so that the runs before it on the line stay.
void txtDrawRun(HDC dc, int x, int y, UINT options, const RECT* clip, const char* text, int count, const INT* widths) {
  while (count > 0) {
    const int n = count > 255 ? 255 : count;
    int advance = 0;
    if (widths)
      for (int i = 0; i < n; ++i) advance += widths[i];
    else {
      SIZE sz{};
      GetTextExtentPoint32A(dc, text, n, &sz);
      advance = sz.cx;
    }
    RECT cell{};
    const RECT* r = clip;
    if ((options & ETO_OPAQUE) && clip) {
      cell = RECT{std::max<LONG>(clip->left, x), clip->top, std::min<LONG>(clip->right, x + advance), clip->bottom};
      if (cell.right < cell.left) cell.right = cell.left;
      r = &cell;
    }
    ExtTextOutA(dc, x, y, options, r, text, UINT(n), widths);
    if (gRunRecorder) gRunRecorder(n);
    x += advance;
    text += n;
    count -= n;
    if (widths) widths += n;
  }
}

namespace textobj {
namespace {

// One run measured for the screen: each character gets the screen width that makes the run as
// wide as the layout measured it (on the measuring device), the difference spread evenly.
std::vector<INT> matchedWidths(HDC dc, const char* text, int count, int pixels) {
  std::vector<INT> w(std::size_t(count), 0);
  int total = 0;
  for (int i = 0; i < count; ++i) {
    SIZE sz{};
    GetTextExtentPoint32A(dc, text + i, 1, &sz);
    w[std::size_t(i)] = sz.cx;
    total += sz.cx;
  }
  int diff = pixels - total;
  if (count > 0 && diff != 0) {
    const int each = diff / count;
    int rest = diff - each * count;
    for (int i = 0; i < count; ++i) w[std::size_t(i)] += each;
    // The remainder goes to the last characters.
    for (int i = count - 1; rest != 0 && i >= 0; --i) {
      w[std::size_t(i)] += rest > 0 ? 1 : -1;
      rest += rest > 0 ? -1 : 1;
    }
  }
  return w;
}

// The hot-key character of the last line that holds one: where it was drawn (pixels), in which
// font and colour, for its underline.
struct HotKeyMark {
  bool found;
  int x, width, lineTop, textHeight, descent;
  FontId font;
  COLORREF colour;
};

// A label with a hot-key target shows its "&"s as underlines: every "&" of a run is taken out
// (of "&&" one "&" stays) with its width, and a letter or digit after one is the hot key.
bool showsHotKey(TEXTOBJ* t) {
  if (!t->hotKeyTarget[0]) return false;
  const FormMgr* f = recordOf(t);
  return !f || !(f->documentFlags & (kFMDocDesign | kFMDocReport));
}

void drawHotKey(HDC dc, const HotKeyMark& k, int zoom) {
  int width = fonGetPointSize(k.font) * zoom / 8192;
  if (width < 1) width = 1;
  LOGBRUSH brush{BS_SOLID, k.colour, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, DWORD(width), &brush, 0, nullptr);
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  const int y = k.lineTop + k.textHeight - 2 * k.descent / 3;
  MoveToEx(dc, k.x + k.width / 5, y, nullptr);
  LineTo(dc, k.x + 9 * k.width / 10, y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A line of the store the text shows, `dy` above where the store has it (a composed copy shows
// its part of the text from its first shown line down).
void drawLine(TEXTOBJ* t, RichTextStore* s, int32_t dy, UIManager* m, const LineImage* im, const LongRect& inner,
              bool opaque, HotKeyMark* hotKey) {
  HDC dc = m->dc;
  const bool hotKeys = showsHotKey(t);
  int removed = 0;  // pixels of the "&"s taken out of this line so far
  const int32_t ox = inner.left - t->scrollX, oy = inner.top - t->scrollY - dy;
  if (im->top - dy - t->scrollY > inner.bottom - inner.top) return;
  LongPoint clipPts[2] = {{inner.left, inner.top}, {inner.right, inner.bottom}};
  toPixels(m, clipPts, 2);
  RECT clip{clipPts[0].x, clipPts[0].y, clipPts[1].x, clipPts[1].y};
  if (opaque) {
    // The background goes behind this line's characters: its band within the box.
    LongPoint band[2] = {{0, oy + im->top}, {0, oy + im->top + im->height}};
    toPixels(m, band, 2);
    clip.top = std::max<LONG>(clip.top, band[0].y);
    clip.bottom = std::min<LONG>(clip.bottom, band[1].y);
  }
  const UINT options = opaque ? ETO_CLIPPED | ETO_OPAQUE : ETO_CLIPPED;
  FontId font = 0;
  HFONT open = nullptr, old = nullptr;
  int32_t ascent = im->ascent;
  // The line was measured on one device; its runs draw in fonts of the device drawn on.
  const int device = measureDevice(s);
  const int drawnOn = (m->managerFlags & kUIMgrPrinter) ? FON_PRINTER : FON_SCREEN;
  int unitsY = 0;
  fonLogPixels(device, nullptr, &unitsY);
  if (unitsY <= 0) unitsY = 96;
  for (int i = 0; i < im->itemCount; ++i) {
    const LineItem& it = im->items[i];
    if (it.kind == 0 && FontId(it.value) != font) {
      font = FontId(it.value);
      HFONT f = fonOpenFont(font, drawnOn, FMrecord(m) ? FMrecord(m)->zoomScale : 1024);
      if (f) {
        HGDIOBJ prev = SelectObject(dc, f);
        if (!old) old = static_cast<HFONT>(prev);
        if (open) DeleteObject(open);
        open = f;
      }
    } else if (it.kind == 3) {
      SetTextColor(dc, resolve(std::uint32_t(it.value)));
    }
    int32_t from = it.offset + (it.kind == 1 || it.kind == 2 ? 1 : 0);
    int32_t to = i + 1 < im->itemCount ? im->items[i + 1].offset : im->textLength;
    while (to > from && (im->text[to - 1] == '\r' || im->text[to - 1] == '\n')) --to;
    // An embedded object's reference keeps its place in the line; the object draws itself.
    if (to <= from) continue;
    const int32_t x0 = esImageX(s, im, from), x1 = esImageX(s, im, to);
    const TEXTMETRICA* tm = fonGetTextMetrics(font, device);
    int32_t fontAscent = tm ? tm->tmAscent * 1440 / unitsY : ascent;
    LongPoint p[2] = {{ox + x0, oy + im->top + ascent - fontAscent}, {ox + x1, 0}};
    toPixels(m, p, 2);
    std::string text(im->text + from, std::size_t(to - from));
    std::vector<INT> widths = matchedWidths(dc, text.data(), int(text.size()), p[1].x - p[0].x);
    p[0].x -= removed;
    if (hotKeys) {
      std::string shown;
      std::vector<INT> kept;
      int x = p[0].x;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
          removed += widths[i];
          t->hotKeyWidth += widths[i];
          if (++i == text.size()) break;
          // The character after it is drawn as it is: a second "&", or the hot key.
          const unsigned char c = static_cast<unsigned char>(text[i]);
          if (std::isalnum(c) && tm) {
            *hotKey = HotKeyMark{true, x, widths[i], 0, tm->tmHeight, tm->tmDescent, font, GetTextColor(dc)};
            LongPoint top{0, oy + im->top + ascent - fontAscent};
            toPixels(m, &top, 1);
            hotKey->lineTop = top.y;
          }
        }
        shown += text[i];
        kept.push_back(widths[i]);
        x += widths[i];
      }
      text.swap(shown);
      widths.swap(kept);
    }
    if (t->modeBits & kUIMDisabled) {
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      if (hotKey->found) hotKey->colour = GetSysColor(COLOR_GRAYTEXT);
    }
    // A composed copy's lines were laid out in the measuring device's metrics and its box
    // fitted to them; the font drawn with may reach further below the baseline. A line whose
    // baseline lies in the box keeps its descenders.
    RECT runClip = clip;
    TEXTMETRICA drawn{};
    if (!opaque && (t->textFlags & kTxComposed) && GetTextMetricsA(dc, &drawn) && p[0].y + drawn.tmAscent < clip.bottom)
      runClip.bottom = std::max<LONG>(clip.bottom, p[0].y + drawn.tmHeight);
    txtDrawRun(dc, p[0].x, p[0].y, options, &runClip, text.data(), int(text.size()), widths.data());
  }
  if (old) SelectObject(dc, old);
  if (open) DeleteObject(open);
}

}  // namespace
}  // namespace textobj

void txtPaint(TEXTOBJ* t, const LongRect* area) {
  UIManager* m = managerOf(t);
  if (!m || !m->dc) return;
  ++gPainting;
  struct Painted {
    ~Painted() { --gPainting; }
  } painted;
  if (t == gPlacedCopy) {
    t->globalBounds = gPlacedAt;
    t->textFlags |= kTxBoundsStale;  // found again when it is painted elsewhere
  } else if (t->textFlags & kTxBoundsStale) {
    GlobalObjectBounds(t, &t->globalBounds);
    t->textFlags &= ~kTxBoundsStale;
  }
  LongRect bounds = t->globalBounds, inner;
  globalInner(t, &inner);
  LongRect shown = inner;
  if (area && !IntersectLongRect(&shown, &inner, area)) return;
  RichTextStore* s = &t->store;
  // A composed copy shows the lines of the store in use from its first shown line to its lower
  // limit, below the embedded copies continued at its top; the composition laid them out.
  int32_t dy = 0, first = 0, limit = 0x7FFFFFFF;
  if (t->textFlags & kTxComposed) {
    s = composedView(t, &dy, &first, &limit);
    if (!s) return;
  } else {
    if (!(s->mode & kTsWrapFixed)) txtSetLayoutWidth(t);
    txtRelayoutAll(t);
  }
  ComposedOwner lent(t, s);
  const bool opaque = (t->textFlags & kTxOpaque) != 0;
  HDC dc = m->dc;
  const int oldMode = SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
  const COLORREF oldBack = SetBkColor(dc, resolve(t->background));
  const COLORREF oldText = GetTextColor(dc);
  if (isEditing(t)) caretOnOff(t, 0, 0);
  if (opaque) {
    LongPoint p[2] = {{shown.left, shown.top}, {shown.right, shown.bottom}};
    toPixels(m, p, 2);
    RECT r{p[0].x, p[0].y, p[1].x, p[1].y};
    HBRUSH b = CreateSolidBrush(resolve(t->background));
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  t->hotKeyWidth = 0;
  const int32_t top = shown.top - inner.top + t->scrollY + dy;
  const int32_t bottom = std::min(shown.bottom - inner.top + t->scrollY + dy, limit);
  HotKeyMark hotKey{};
  if (bottom > top && esBeginLineImages(s, top - 2000 < 0 ? 0 : top - 2000, bottom) == 0) {
    LineImage* im = nullptr;
    while (esNextLineImage(s, &im) == 0 && im) {
      if (im->top + im->height >= top && im->top >= first && im->top < limit) drawLine(t, s, dy, m, im, inner, opaque, &hotKey);
      esFreeLineImage(im);
      im = nullptr;
    }
    esEndLineImages(s);
  }
  if (hotKey.found) drawHotKey(dc, hotKey, FMrecord(m) ? FMrecord(m)->zoomScale : 1024);
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  t->modeBits &= ~kUIMRepaintPending;
  if (isEditing(t) || (t->textFlags & kTxShowSelection)) {
    t->textFlags |= kTxPainting;
    highlight(t, 1);
    t->textFlags &= ~kTxPainting;
  }
  if (isEditing(t)) caretOnOff(t, 1, 0);
  (void)bounds;
}

namespace textobj {
namespace {
// The embedded objects, each by its own class at the place its reference holds (the layout
// placed them), inside the text's inner box.
void drawEmbedded(TEXTOBJ* t, const LongRect* area) {
  UIManager* m = managerOf(t);
  if (!t->first || !m || !m->dc) return;
  LongRect inner, shown;
  globalInner(t, &inner);
  if (!IntersectLongRect(&shown, &inner, area ? area : &inner)) return;
  RECT px = toPixelRect(m, shown), saved{};
  if (UIMintersectClipRgn(m, &px, &saved))
    for (UIObject* c = t->first; c; c = c->next) {
      const bool visible = (c->objectFlags & kUIOVisible) || (m->managerFlags & kUIMgrShowHidden);
      if (!visible || (c->objectFlags & kUIODestroyed)) continue;
      LongRect placed, meet;
      GlobalObjectBounds(c, &placed);
      if (IntersectLongRect(&meet, &placed, &shown)) UIop<UIOdrawOp>(c, kSlotDraw)(c, &placed);
    }
  UIMrestoreClipRgn(m, &saved);
}
}  // namespace

void txtDraw(UIObject* o, const LongRect* area) {
  TEXTOBJ* t = asText(o);
  // A composed copy draws at the place its page gives it.
  struct Placed {
    const TEXTOBJ* copy;
    LongRect at;
    ~Placed() { gPlacedCopy = copy, gPlacedAt = at; }
  } placed{gPlacedCopy, gPlacedAt};
  if ((t->textFlags & kTxComposed) && area) gPlacedCopy = t, gPlacedAt = *area;
  LongRect bounds;
  placedBounds(t, &bounds);
  if ((t->store.mode & kTsSizing) != 0) t->formFlags &= ~kFODesignFrame;
  FOBdrawBox(o, &bounds, t->colour, t->patternColour, t->patternStyle, t->frame);
  if (!(t->scrollFlags & 0x4000)) txtPaint(t, area);
  if (!(t->textFlags & kTxComposed)) drawEmbedded(t, area);
  if ((t->formFlags & 0x1) || (t->scrollFlags & 0x30) || (t->textFlags & kTxComposed)) {
    // The base draws selection marks and the design frame; embedded objects are the text's.
    UIObject* children = t->first;
    if (!(t->textFlags & kTxComposed)) t->first = nullptr;
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    t->first = children;
  }
}
}  // namespace textobj

// The colour behind the text, looked for from the object up through its containers.
void txtComputeBackground(TEXTOBJ* t) {
  if (!isEditing(t)) return;
  bool opaque = true;
  std::uint32_t colour = t->colour;
  auto translucentWhite = [](std::uint32_t c) { return (c & 0x40000000u) && (c & 0xFFFFFF) == 0xFFFFFF; };
  if (translucentWhite(colour) || colour == 0xFFFFFFFFu) {
    for (UIObject* c = t->container; c; c = c->container) {
      std::uint32_t cc = 0;
      if (UIOgetProperty(c, 37, &cc) != 0) {
        if (DescendedFrom(c, kFMTypeButton))
          cc = 0x40808080;
        else
          cc = 0xFFFFFF;  // a band, or a page without a colour of its own
        colour = cc;
        break;
      }
      std::uint8_t style = 0;
      if (UIOgetProperty(c, 0x20026, &style) == 0 && style) {
        opaque = false;
        break;
      }
      colour = cc;
      if (!translucentWhite(cc)) break;
    }
  }
  if (opaque) {
    if (translucentWhite(colour))
      colour = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    else if (colour & 0x40000000u)
      opaque = false;
  }
  FormMgr* f = recordOf(t);
  if (f && (f->documentFlags & kFMDocDesign) && (f->displayFlags & kFMDispShowGrid)) opaque = false;
  if (opaque) {
    t->textFlags |= kTxOpaque;
    t->background = colour & 0xFFFFFF;
  } else {
    t->textFlags &= ~kTxOpaque;
  }
}

void txtSetLayoutWidth(TEXTOBJ* t) {
  if (!t) return;
  LongRect r;
  innerBox(t, &r);
  const int32_t width = r.right - r.left;
  if (width <= 0) return;
  RichTextStore* s = &t->store;
  if ((s->mode & kTsWrapFixed) && s->wrapWidth == width) return;
  esSetWrapWidth(s, width);
  if (!(t->textFlags & kTxRelayoutDue))
    for (UIObject* c = t->first; c; c = c->next) c->modeBits |= kUIMRepaintPending;
}

int txtRelayout(TEXTOBJ* t, int from) {
  (void)from;
  // A large text in a window is laid out round the caret now and the rest in idle time.
  if (t && !(t->textFlags & kTxComposed) && t->store.text.count >= kTxIdleLayoutLength && UIOmanager(t) &&
      UIOmanager(t)->window) {
    RichTextStore* s = &t->store;
    if (!(s->mode & kTsWrapFixed)) txtSetLayoutWidth(t);
    int done = 0;
    if (const int rc = esLayoutFromCaret(s, &done)) return rc;
    txtComputeExtent(t, nullptr);
    if (!done) {
      txtRequestIdleRelayout(t, kTxIdleRelayout);
    } else {
      s->state &= ~ES_LAYOUTPENDING;
      txtPlaceEmbedded(t);
    }
    return 0;
  }
  return txtRelayoutAll(t);
}

int txtRelayoutAll(TEXTOBJ* t) {
  if (!t || (t->textFlags & kTxComposed)) return 0;
  RichTextStore* s = &t->store;
  if (!(s->mode & kTsWrapFixed)) txtSetLayoutWidth(t);
  // Only a store that needs it is laid out (a change or a new width marks it): painting lays out
  // nothing, so it does not report lines changed and draw again.
  if (!(s->state & ES_LAYOUTPENDING)) return 0;
  const int rc = esLayoutAll(s);
  if (rc) return rc;
  txtComputeExtent(t, nullptr);
  s->state &= ~ES_LAYOUTPENDING;
  txtPlaceEmbedded(t);
  return 0;
}

int txtComputeExtent(TEXTOBJ* t, LongPoint* needed) {
  RichTextStore* s = &t->store;
  int32_t w = 0, h = 0;
  esGetExtent(s, 1, &w, &h);
  const bool changed = h != t->extentH;
  LongRect in;
  innerBox(t, &in);
  const int32_t insetX = t->width - (in.right - in.left), insetY = t->height - (in.bottom - in.top);
  const int sizing = s->mode & kTsSizing;
  if (!needed) {
    t->extentW = w;
    t->extentH = h;
    if (sizing == 2) {
      t->extentW = std::max(w, in.right - in.left);
      t->extentH = std::max(h, in.bottom - in.top);
    }
  }
  if (sizing == 0) return changed ? 1 : 0;
  LongPoint need{(s->mode & kTsWrapFixed) ? t->width : w + insetX, h + insetY};
  if (sizing == 2) {
    need.x = std::max(need.x, t->width);
    need.y = std::max(need.y, t->height);
  }
  if (needed) {
    *needed = need;
    return 0;
  }
  if (need.x != t->width || need.y != t->height) {
    UIObject* c = t->container;
    // A text being drawn, or one its container is placing, takes the frame itself.
    if ((t->textFlags & kTxNoNegotiate) || !c || gPainting > 0) {
      t->width = need.x;
      t->height = need.y;
      t->textFlags |= kTxBoundsStale;
    } else {
      // The new frame goes through the container, which places it as it places its children (a
      // button centres its label); when it moved or changed size, what it left is drawn again,
      // and what it now takes.
      LongRect was;
      GlobalObjectBounds(t, &was);
      const LongRect r{t->left, t->top, t->left + need.x, t->top + need.y};
      const std::uint32_t kept = t->textFlags & kTxNoNegotiate;
      t->textFlags |= kTxNoNegotiate;
      UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, t, &r);
      t->textFlags = (t->textFlags & ~kTxNoNegotiate) | kept | kTxBoundsStale;
      LongRect now;
      GlobalObjectBounds(t, &now);
      if (std::memcmp(&was, &now, sizeof was) != 0)
        if (UIManager* m = managerOf(t)) {
          UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, t, &was, 1);
          UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, t, &now, 1);
        }
    }
  }
  return changed ? 1 : 0;
}

namespace textobj {
// Sizing a new object as it is dragged out: a frame wide and tall enough becomes a fixed-size,
// word-wrapped text, a narrower one fits its text.
void txtSetBounds(UIObject* o, const LongRect* previous) {
  TEXTOBJ* t = asText(o);
  RichTextStore* s = &t->store;
  FormMgr* f = recordOf(o);
  if ((t->textFlags & kTxMayEmbed) && f) {
    if ((f->interactionFlags & 0x12) == 0x2 && f->currentSelection == o && esTextSize(s) == 0) {
      s->mode = std::uint8_t((s->mode & ~(kTsSizing | kTsWrapFixed)) | 1);
      esLayoutAll(s);
      int32_t w = 0, h = 0;
      esGetExtent(s, 0, &w, &h);
      if (t->width > 360 && t->height > h) {
        s->mode = std::uint8_t((s->mode & ~kTsSizing) | kTsWordWrap | kTsWrapFixed);
        txtSetLayoutWidth(t);
        esInvalidateLayout(s);
        txtRelayoutAll(t);
      } else {
        esSetWrapWidth(s, 0);  // the text keeps fitting its frame
      }
    }
    t->textFlags |= kTxBoundsStale;
    if ((t->textFlags & kTxWidthChanged) || (s->mode & kTsWrapFixed)) {
      t->textFlags &= ~kTxWidthChanged;
      txtSetLayoutWidth(t);
      esInvalidateLayout(s);
      txtRelayoutAll(t);
    }
  }
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
}
}  // namespace textobj

// Mouse input ------------------------------------------------------------------------------

namespace textobj {
namespace {
// The mouse-drag memory: one text is dragged in at a time.
bool gDragging = false;

// A point relative to the object (as its mouse operations get it) in the text's coordinates.
void toText(TEXTOBJ* t, LongPoint p, std::int32_t* x, std::int32_t* y) {
  LongRect inner;
  innerBox(t, &inner);
  *x = p.x - inner.left + t->scrollX;
  *y = p.y - inner.top + t->scrollY;
  if (*y < 0) *y = 0;
}

void caretTo(TEXTOBJ* t, LongPoint p, int extend) {
  std::int32_t x = 0, y = 0;
  toText(t, p, &x, &y);
  txtRelayoutAll(t);
  esCaretToPoint(&t->store, extend, 0, x, y);
}
}  // namespace

int txtMouseOp(UIObject* o, int message, LongPoint point, int keys) {
  TEXTOBJ* t = asText(o);
  UIManager* d = documentOf(t);
  if (d) FMgetDC(d);
  RichTextStore* s = &t->store;
  switch (message) {
    case 0x8002:  // left button down
      caretOnOff(t, 0, 0);
      if (keys & 0x4) {
        highlight(t, 0);
        caretTo(t, point, 1);
        highlight(t, 1);
      } else {
        highlight(t, 0);
        caretTo(t, point, 0);
        gDragging = true;
        t->editWord |= kTeSelecting;
      }
      break;
    case 0x2:
    case 0x4002:  // left button up
      if (!gDragging) {
        // An up without a down in the text places the caret.
        highlight(t, 0);
        caretTo(t, point, 0);
      }
      gDragging = false;
      caretOnOff(t, 1, 1);
      t->editWord &= ~kTeSelecting;
      if (FormMgr* f = recordOf(t)) f->interactionFlags &= ~0x200u;
      afterMove(t, false);
      break;
    case 0xC002:  // double click: the word at the point
      caretOnOff(t, 0, 0);
      highlight(t, 0);
      caretTo(t, point, 0);
      esSelect(s, 2);
      highlight(t, 1);
      gDragging = true;
      t->editWord |= kTeSelecting;
      afterMove(t, false);
      break;
    default: break;
  }
  if (d) FMreleaseDC(d);
  return 1;
}

int txtMouseMoveOp(UIObject* o, LongPoint point, int keys) {
  TEXTOBJ* t = asText(o);
  if ((keys & 0x1) && (t->editWord & kTeSelecting)) {
    highlight(t, 0);
    caretTo(t, point, 1);
    highlight(t, 1);
  }
  return 1;
}

}  // namespace textobj

int txtMouseClick(RichTextStore* s, int message, LongPoint point, int keys) {
  TEXTOBJ* t = txtObjectOf(s);
  return t ? txtMouseOp(t, message, point, keys) : 0;
}

int txtMouseMove(RichTextStore* s, LongPoint point, int keys) {
  TEXTOBJ* t = txtObjectOf(s);
  return t ? txtMouseMoveOp(t, point, keys) : 0;
}

namespace textobj {
// The scroll bar's steps of a text go by its caret's line: codes 0x4000 to 0x4003 scroll up or
// down by one line, or by the visible height less one line, after the lines around the view
// are laid out; every other code is the container's.
int txtScrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, void* record) {
  auto base = baseOp<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, void*)>(kSlotScrollBar);
  const std::uint32_t step = code & 0xF;
  if ((code & 0xC000) != 0x4000 || step > 3) return base(o, code, x, y, record);
  TEXTOBJ* t = asText(o);
  txtRelayout(t, -2 - int(step));
  std::int32_t cx = 0, cy = 0, line = 0;
  if (esCaretPoint(&t->store, &cx, &cy, &line) || line <= 0) line = 210;
  LongRect inner;
  innerBox(t, &inner);
  const std::int32_t page = std::max<std::int32_t>(inner.bottom - inner.top - line, line);
  const std::int32_t by = step < 2 ? line : page;
  return base(o, 0x400A, 0, (step & 1) ? by : -by, record);
}
}  // namespace textobj
