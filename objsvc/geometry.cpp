// Long rectangles (32-bit twips), object bounds in container and window coordinates, and the
// diagnostic entry points that do nothing in this system.
#include "coresvc/fonts.h"
#include "internal.h"

using namespace objsvc;

int LongPtInRect(const LongPoint* p, const LongRect* r) {
  return p->x >= r->left && p->x <= r->right && p->y >= r->top && p->y <= r->bottom;
}

int EqualLongRect(const LongRect* a, const LongRect* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

void InflateLongRect(LongRect* r, std::int32_t dx, std::int32_t dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

void OffsetLongRect(LongRect* r, std::int32_t dx, std::int32_t dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void NormalizeLongRect(LongRect* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

int IntersectLongRect(LongRect* out, const LongRect* a, const LongRect* b) {
  const LongRect x{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                   a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
  out->left = x.left;
  out->right = x.right;
  if (x.right < x.left) return 0;
  out->top = x.top;
  out->bottom = x.bottom;
  return x.top <= x.bottom;
}

void UnionLongRect(LongRect* out, const LongRect* a, const LongRect* b) {
  *out = {a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
          a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
}

void ObjectBounds(const UIObject* o, LongRect* out) {
  std::int32_t width = o->width;
  if (std::strcmp(o->cls->className, "Text") == 0) {
    // Not built: the Text class's vertical scroll bar; until it exists the bar takes no width.
  }
  *out = {o->left, o->top, o->left + width, o->top + o->height};
}

void GlobalObjectBounds(UIObject* o, LongRect* out) {
  LongPoint origin{o->left, o->top};
  if (o->container) UIop<UICchildOriginOp>(o->container, kSlotChildOrigin)(o->container, o, &origin);
  *out = {origin.x, origin.y, origin.x + o->width, origin.y + o->height};
}

int ScrollObjectOffsets(UIObject* o, std::int32_t* dx, std::int32_t* dy) {
  *dx = *dy = 0;
  if (!o->container) return 0;
  LongRect a, c;
  GlobalObjectBounds(o, &a);
  GlobalObjectBounds(o->container, &c);
  if (a.left < c.left) *dx = a.left - c.left;
  if (a.right > c.right) *dx = a.right - c.right;
  if (a.top < c.top) *dy = a.top - c.top;
  if (a.bottom > c.bottom) *dy = a.bottom - c.bottom;
  return *dx || *dy;
}

int insideObj(const UIObject* outer, const UIObject* o, const UIObject* stop) {
  for (const UIObject* p = o; p; p = p->container) {
    if (p == outer) return 1;
    if (p == stop || isManager(p)) return 0;
  }
  return 0;
}

void DumpObjects() {}
void CheckObjects() {}
void ProfOpen() {}
void ProfEnter() {}
void ProfExit() {}
void ProfClose() {}

int GlobalContainerClipRect(UIObject* o, LongRect* out) {
  if (!o->container) {
    ObjectBounds(o, out);
    if (isContainer(o)) UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, out);
    return 1;
  }
  LongPoint origin;
  return UIop<UICchildClipRectOp>(o->container, kSlotChildClipRect)(o->container, out, &origin);
}

void GlobalFullSizeBounds(UIObject* c, LongRect* out) {
  LongRect r;
  GlobalObjectBounds(c, &r);
  UIop<UICinnerRectOp>(c, kSlotInnerRect)(c, &r);
  const UIContainer* k = asContainer(c);
  if (!k) {
    *out = r;
    return;
  }
  out->left = r.left - k->scrollX;
  out->top = r.top - k->scrollY;
  out->right = out->left + k->extentW;
  out->bottom = out->top + k->extentH;
}

namespace {
struct AboveSearch {
  UIObject* object;
  LongRect area;
};
std::uint16_t aboveCallback(UIObject* o, void* data) {
  auto* s = static_cast<AboveSearch*>(data);
  if (o == s->object) return 0xFFFF;
  if (o->modeBits & (kUIMNotDrawn | kUIMHiddenByContainer | kUIMNotDrawn2 | 0x20000)) return 0xFFFF;
  if (insideObj(o, s->object, nullptr)) return 0;  // the object's own containers do not count
  LongRect r, meet;
  GlobalObjectBounds(o, &r);
  return IntersectLongRect(&meet, &r, &s->area) ? 1 : 0;
}
}  // namespace

int ObjectAbove(UIObject* root, UIObject* o, const LongRect* area) {
  if (!root || !area) return 0;
  AboveSearch s{o, *area};
  return UIOenumerate(root, aboveCallback, &s, 0, 1) == 1;
}

int UICinView(UIObject* c, const LongRect* area) {
  if (!c) return 0;
  LongRect r, visible, meet;
  if (area)
    r = *area;
  else
    GlobalObjectBounds(c, &r);
  LongPoint origin;
  if (!UIop<UICchildClipRectOp>(c, kSlotChildClipRect)(c, &visible, &origin)) return 0;
  if (!IntersectLongRect(&meet, &r, &visible) || !EqualLongRect(&meet, &r)) return 0;
  UIManager* m = UIOmanager(c);
  if (!m || !m->window) return 1;
  LongPoint in[2] = {{r.left, r.top}, {r.right, r.bottom}}, px[2];
  UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, px, in, 2);
  RECT client;
  GetClientRect(m->window, &client);
  return px[0].x >= client.left && px[0].y >= client.top && px[1].x <= client.right && px[1].y <= client.bottom;
}

int UIMintersectClipRgn(UIManager* m, const RECT* area, RECT* saved) {
  if (!m || !m->dc) return 0;
  GetClipBox(m->dc, saved);
  RECT meet;
  if (!IntersectRect(&meet, saved, area)) return 0;
  if (IntersectClipRect(m->dc, meet.left, meet.top, meet.right, meet.bottom) == NULLREGION) {
    UIMrestoreClipRgn(m, saved);
    return 0;
  }
  return 1;
}

void UIMrestoreClipRgn(UIManager* m, const RECT* saved) {
  if (!m || !m->dc || !saved) return;
  if (!(m->managerFlags & kUIMgrPrinter)) {
    SelectClipRgn(m->dc, nullptr);
    IntersectClipRect(m->dc, saved->left, saved->top, saved->right, saved->bottom);
    return;
  }
  HRGN region = CreateRectRgn(saved->left, saved->top, saved->right, saved->bottom);
  SelectClipRgn(m->dc, region);
  DeleteObject(region);
}

// ---------------------------------------------------------------------------------------------
// The manager's one-font cache while objects draw: the font is opened only when the id changes,
// the device context's first font is put back at the end.
void UIinitGDIcache(UIManager* m, UIFontCache* saved) {
  if (!m) return;
  if (saved) *saved = m->fontCache;
  m->fontCache = {};
}

void UIselectFontDevice(UIManager* m, FontId font, int device) {
  if (!m) return;
  UIFontCache& c = m->fontCache;
  if ((c.flags & kUIFontSelected) && c.fontId == font) return;
  const DsvtDocumentInfo* doc = DsvtDocumentOf(m);
  const LONG zoom = doc && doc->zoom ? doc->zoom : 1024;
  HFONT opened = fonOpenFont(font, device, zoom);
  if (!opened) return;
  c.fontId = font;
  c.flags |= kUIFontSelected;
  if (!m->dc) {
    DeleteObject(opened);
    return;
  }
  HGDIOBJ replaced = SelectObject(m->dc, opened);
  if (!(c.flags & kUIFontFirstSaved)) {
    c.savedFirst = static_cast<HFONT>(replaced);
    c.flags |= kUIFontFirstSaved;
  } else if (replaced) {
    DeleteObject(replaced);
  }
}

void UIselectFont(UIManager* m, FontId font) {
  if (m) UIselectFontDevice(m, font, (m->managerFlags & kUIMgrPrinter) ? FON_PRINTER : FON_SCREEN);
}

void UIdiscardGDIcache(UIManager* m, const UIFontCache* saved) {
  if (!m) return;
  UIFontCache& c = m->fontCache;
  if ((c.flags & kUIFontFirstSaved) && m->dc) {
    HGDIOBJ last = SelectObject(m->dc, c.savedFirst);
    if (last && last != c.savedFirst) DeleteObject(last);
  }
  if (c.flags & kUIFontSelected) fonCloseFont(m->window, FontId(c.fontId));
  c = saved ? *saved : UIFontCache{};
}

void UIInvalidateFontCache(UIManager* m) {
  if (!m) return;
  m->fontCache.flags &= ~kUIFontSelected;
  m->fontCache.fontId = 0;
}
