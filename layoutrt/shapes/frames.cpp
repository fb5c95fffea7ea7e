// Frames and boxes of placed objects: the grey design frame of objects that would not show, the
// inner box of an object for a frame, drawing an object's box at screen or printer resolution,
// the checks of frame changes and frame menus, and moving an object's contents.
#include <algorithm>
#include <cstring>

#include "coresvc/drawprim.h"
#include "coresvc/printing.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "objsvc/propids.h"

namespace layoutrt {
namespace lrframes {
// Converts frames between their stored form and pixels: it finds the box left inside a frame,
// draws an object's box and decides whether a frame change fits. Callers pass a frame as a
// FormFrame or as two packed words, which are unpacked before use. Inner boxes are answered from a
// small shared table when the manager uses the default conversions. A property change runs from
// FOBputFrameProperty to FOBframeChanged, which compares the inner boxes of both frames and can
// then shift the contents through FOBmoveChildren. Menus run the same check without the shift. The
// new frame itself is not stored here.
constexpr std::uint8_t kStyleNone = 5, kStyleFlat = 15;
constexpr std::uint32_t kFlatLook = 0x10000;

// Gives the manager only when it has a form record, so a null result means the object is not on a
// form. The cast is unchecked, so the object must really be a UIContainer.
UIManager* formOf(UIObject* o) {
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  return FMrecord(m) ? m : nullptr;
}
void toPixels(UIManager* m, LongPoint* p, int n) { UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, p, p, n); }
void toTwips(UIManager* m, LongPoint* p, int n) { UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, p, p, n); }
RECT pixelRect(UIManager* m, const LongRect& r) {
  LongPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  toPixels(m, p, 2);
  return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}
// The colour straddles both words: its low 24 bits follow the style in the first, its top byte
// starts the second. For example, 0x0000FF03 and 0x00001E80 give style 3, colour 0x800000FF and
// thickness 30.
FormFrame frameOf(std::uint32_t first, std::uint32_t second) {
  FormFrame f{};
  f.style = std::uint8_t(first);
  f.colour = (first >> 8) | ((second & 0xFF) << 24);
  f.thickness = std::int16_t(second >> 8);
  return f;
}
// Both parts are needed: 0x40FFFFFF is transparent, but 0x40FF0000 is not, although bit 30 is set.
bool transparent(std::uint32_t colour) { return (colour & 0x40000000u) && (colour & 0xFFFFFF) == 0xFFFFFF; }
// With bit 31 set and bits 28 and 29 clear, the low 24 bits are a system colour index, so
// 0x80000005 becomes GetSysColor(5). Values such as 0x000000FF come back unchanged.
std::uint32_t resolved(std::uint32_t colour) {
  return (colour & 0xB0000000u) == 0x80000000u ? std::uint32_t(GetSysColor(int(colour & 0xFFFFFF))) : colour;
}
bool printerDesign(UIObject* o) {
  const FormMgr* f = FMrecord(formOf(o));
  return f && !(f->displayFlags & kFMDispScreen);
}
// Broken-line styles allow at most one screen pixel, or 5 twips on a printer design.
bool thicknessAllowed(UIObject* o, std::uint8_t style, std::int32_t thickness) {
  if (style < 1 || style > 4) return true;
  // Thickness is in twips, 1440 to the inch, so a 96 dpi screen allows 1440 / 96 = 15. A zero
  // resolution falls back to 96, and the lower bound of 1 keeps the divisor positive.
  const std::int32_t limit = printerDesign(o) ? 5 : 1440 / std::max(1, ScreenLogPixelsX ? ScreenLogPixelsX : 96);
  return thickness <= limit;
}
// The frame a change gives, for the ids whose thickness limit applies.
bool newFrame(const FormFrame& current, std::uint32_t id, const FormFrame& value, FormFrame* out) {
  *out = FormFrame{};
  // A whole frame replaces everything, while a style or thickness change keeps the other fields of
  // the current frame. Any other id answers false and leaves the result zeroed.
  switch (id) {
    case kPRidFrame:
    case kPRidLine: *out = value; return true;
    case kPRidStyle:
    case kPRidLineStyle:
      *out = current;
      out->style = value.style;
      return true;
    case kPRidThickness:
      *out = current;
      out->thickness = value.thickness;
      return true;
    default: return false;
  }
}
}  // namespace lrframes
}  // namespace layoutrt

using namespace layoutrt;

int FOBframeObject(UIObject* o, const LongRect* r) {
  UIManager* m = lrframes::formOf(o);
  const FormMgr* f = FMrecord(m);
  // The grey frame is a design aid, so printer managers and documents outside design are turned
  // away, as are calls without a device context or rectangle.
  if (!f || !(f->displayFlags & kFMDispFrameObjects) || !(f->documentFlags & kFMDocDesign) ||
      (m->managerFlags & kUIMgrPrinter) || !m->dc || !r)
    return 0;
  RECT px = lrframes::pixelRect(m, *r);
  HBRUSH grey = CreateSolidBrush(RGB(0xBF, 0xBF, 0xBF));
  FrameRect(m->dc, &px, grey);
  DeleteObject(grey);
  return 1;
}

namespace layoutrt {
namespace lrframes {
// The inner box of a rectangle for a frame, through the document's pixel grid.
int innerBoxOf(UIManager* m, const FormFrame& frame, bool exact, bool flat, LongRect* r) {
  // The thickness is converted as a point because the horizontal and vertical scales can differ.
  // An axis that comes out at zero pixels or less is raised to 1, and the return value reports
  // that.
  LongPoint t{frame.thickness, frame.thickness};
  toPixels(m, &t, 1);
  int raised = 0;
  if (t.x <= 0) t.x = 1, raised = 1;
  if (t.y <= 0) t.y = 1, raised = 1;
  LongPoint p[2] = {{r->left, r->top}, {r->right, r->bottom}};
  toPixels(m, p, 2);
  // Rounding to pixels can push an edge outside the given rectangle. Converting back to twips
  // reveals this, and each edge that strayed is pulled in by one pixel before the frame is taken
  // off.
  if (exact && frame.style != kStyleNone) {
    LongPoint back[2] = {p[0], p[1]};
    toTwips(m, back, 2);
    if (back[0].x < r->left) ++p[0].x;
    if (back[0].y < r->top) ++p[0].y;
    if (back[1].x > r->right) --p[1].x;
    if (back[1].y > r->bottom) --p[1].y;
  }
  RECT px{p[0].x, p[0].y, p[1].x, p[1].y};
  UIinnerBox(&px, flat ? kStyleFlat : frame.style, t.x, t.y);
  LongPoint out[2] = {{px.left, px.top}, {px.right, px.bottom}};
  toTwips(m, out, 2);
  *r = LongRect{out[0].x, out[0].y, out[1].x, out[1].y};
  return raised;
}

// Text copies on report pages ask for the inner box of the same few rectangles over and over
// (to fit, measure and place each one). With the manager's own conversions the answer depends
// only on the scale, the frame and the rectangle, so the last answers are kept by those.
struct InnerBoxKey {
  // Keys are compared byte by byte with memcmp, so the fields must leave no padding between them.
  // If innerBoxOf comes to depend on anything further, it must be added here or stale boxes will
  // be returned.
  std::int32_t scaleX, scaleY;
  LongRect in;
  std::int16_t thickness;
  std::uint8_t style, options;  // options: 1 exact edges, 2 flat look, 4 in use
};
struct InnerBoxEntry {
  InnerBoxKey key;
  LongRect out;
  int raised;
};
// Each key has exactly one possible slot, and a new answer overwrites whatever was there. The
// table starts zeroed, and the in-use bit in real keys stops an empty slot from matching.
InnerBoxEntry gInnerBoxes[16];

bool plainConversions(const UIManager* m) {
  return m->cls->ops[kSlotPos2Pix] == reinterpret_cast<UIOpSlot>(UIM_def_pos2Pix) &&
         m->cls->ops[kSlotPix2Pos] == reinterpret_cast<UIOpSlot>(UIM_def_pix2Pos);
}
}  // namespace lrframes
}  // namespace layoutrt

int FOBinnerBoxDrawn(UIObject* o, LongRect* r, std::uint32_t first, std::uint32_t second) {
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  const FormMgr* f = FMrecord(m);
  if (!f || !r) return 0;
  const FormFrame frame = lrframes::frameOf(first, second);
  const bool exact = (f->drawingOptions & 0x4) != 0;
  const bool flat = (static_cast<FormObj*>(o)->formFlags & lrframes::kFlatLook) != 0;
  // A manager with its own conversion may depend on more than the two scales, so its answers are
  // computed afresh and never enter the table.
  if (!lrframes::plainConversions(m)) return lrframes::innerBoxOf(m, frame, exact, flat, r);
  lrframes::InnerBoxKey key{};
  key.scaleX = m->scaleX;
  key.scaleY = m->scaleY;
  key.in = *r;
  key.thickness = frame.thickness;
  key.style = frame.style;
  key.options = std::uint8_t((exact ? 1 : 0) | (flat ? 2 : 0) | 4);
  // Coordinates may be negative or large; unsigned arithmetic wraps where signed overflow would be
  // undefined. With a rectangle of 0, 0, 1440, 720, thickness 15, style 1 and both scales 1, the
  // hash is 18030 and the slot is 8.
  auto u = [](std::int32_t v) { return std::uint32_t(v); };
  const std::uint32_t hash = u(r->left) * 3 + u(r->top) * 5 + u(r->right) * 7 + u(r->bottom) * 11 +
                             u(frame.thickness) + frame.style + u(m->scaleX) * 13 + u(m->scaleY);
  lrframes::InnerBoxEntry& e = lrframes::gInnerBoxes[(hash ^ (hash >> 4)) & 15];
  if (std::memcmp(&e.key, &key, sizeof key) == 0) {
    *r = e.out;
    return e.raised;
  }
  const int raised = lrframes::innerBoxOf(m, frame, exact, flat, r);
  e = lrframes::InnerBoxEntry{key, *r, raised};
  return raised;
}

int FOBinnerBox(UIObject* o, LongRect* r, std::uint32_t first, std::uint32_t second) {
  return FOBinnerBoxDrawn(o, r, first, second & 0xFFFFFF);
}

int FOBdrawBox(UIObject* o, const LongRect* r, std::uint32_t fill, std::uint32_t patternColour,
               std::uint8_t patternStyle, FormFrame frame) {
  auto* p = static_cast<FormObj*>(o);
  const bool noPattern = lrframes::resolved(patternColour) == 0xFFFFFF || patternStyle == 0;
  const bool invisible =
      lrframes::transparent(fill) && noPattern && (frame.style == lrframes::kStyleNone || frame.thickness == 0);
  // An object with nothing to show is marked for the design frame unless it has the flat look. The
  // flag is updated before the rectangle is tested, so a call with a null rectangle still
  // refreshes it.
  if (invisible && !(p->formFlags & lrframes::kFlatLook)) {
    p->formFlags |= kFODesignFrame;
    return 0;
  }
  p->formFlags &= ~kFODesignFrame;
  if (invisible) return 0;
  // From here the result says that the object is visible, not that it was drawn: a missing
  // rectangle, form or device context still gives 1.
  if (!r) return 1;
  UIManager* m = lrframes::formOf(o);
  if (!m || !m->dc) return 1;
  LongPoint t{frame.thickness, frame.thickness};
  lrframes::toPixels(m, &t, 1);
  RECT px = lrframes::pixelRect(m, *r);
  if (m->managerFlags & kUIMgrPrinter) {
    HWND owner = static_cast<FormDocument*>(static_cast<UIObject*>(m))->owner;
    if (prnGetPrnType(owner) == 2) {
      // For this printer type a transparent fill under a pattern is made opaque: masking
      // 0x40FFFFFF to 24 bits leaves plain white.
      if (lrframes::transparent(fill) && (patternStyle & 0x3)) fill = lrframes::resolved(fill) & 0xFFFFFF;
    } else {
      LONG dpi[2] = {0, 0};
      // One coarse axis is enough to set the pattern bit, so 300 by 150 dpi qualifies. The
      // resolution is ignored when the query answers 35845.
      if (prnGetResolution(owner, dpi) != 35845 && (dpi[0] <= 150 || dpi[1] <= 150)) patternStyle |= 0x80;
    }
  }
  FrameRec line{frame.style, frame.colour, SHORT(std::max<std::int32_t>(1, t.x))};
  DrawBox(m->dc, &px, fill, patternColour, patternStyle, line);
  return 1;
}

bool layoutrt::FOBisFrameProperty(std::uint32_t code) {
  constexpr std::uint32_t kFrame = 5, kStyle = 38, kThickness = 40;
  // The low 16 bits hold the property and the five bits above them the enclosing one. So 5 alone
  // qualifies, as do 0x50026 and 0x50028, but 38 by itself does not.
  const std::uint32_t id = code & 0xFFFF, outer = (code >> 16) & 31;
  return (code <= 0xFFFF && id == kFrame) || (outer == kFrame && (id == kStyle || id == kThickness));
}

int layoutrt::FOBputFrameProperty(UIObject* o, const FormFrame* current, std::uint32_t code, const void* value,
                                  int options) {
  constexpr std::uint32_t kFrame = 5, kStyle = 38;
  // Starting from the current frame keeps the fields the change does not name. An id other than
  // frame or style is read as a thickness, so callers should pass only codes FOBisFrameProperty
  // accepts.
  FormFrame v = *current;
  const std::uint32_t id = code & 0xFFFF;
  if (id == kFrame)
    std::memcpy(&v, value, sizeof v);
  else if (id == kStyle)
    v.style = *static_cast<const std::uint8_t*>(value);
  else
    std::memcpy(&v.thickness, value, sizeof v.thickness);
  return FOBframeChanged(o, current, id, &v, options);
}

int FOBframeChanged(UIObject* o, const FormFrame* current, std::uint32_t id, const FormFrame* value, int options) {
  if (o->objectFlags & kUIOPrototype) return 1;
  if (id == kPRidColor) return 1;
  FormFrame next{};
  lrframes::newFrame(*current, id, *value, &next);
  // This is the reverse of frameOf; the two layouts must stay in step. Going through uint16_t
  // stops a negative thickness from spreading its sign bits.
  auto words = [](const FormFrame& f, std::uint32_t* a, std::uint32_t* b) {
    *a = f.style | (f.colour & 0xFFFFFF) << 8;
    *b = (f.colour >> 24) | std::uint32_t(std::uint16_t(f.thickness)) << 8;
  };
  std::uint32_t na, nb, ca, cb;
  words(next, &na, &nb);
  words(*current, &ca, &cb);
  // An empty rectangle at the origin turns the inner box into the insets themselves. If the left
  // inset grows from 15 to 30, dx is 15.
  LongRect fresh{0, 0, 0, 0}, old{0, 0, 0, 0};
  FOBinnerBox(o, &fresh, na, nb);
  FOBinnerBox(o, &old, ca, cb);
  const std::int32_t dx = fresh.left - old.left, dy = fresh.top - old.top;
  if (options & 0x1) {
    auto* c = static_cast<UIContainer*>(o);
    if ((c->scrollFlags & kUICExtentIsInner) && (o->objectFlags & kUIOContainer) && c->first) {
      LongRect all{}, b;
      bool any = false;
      for (UIObject* child = c->first; child; child = child->next) {
        ObjectBounds(child, &b);
        if (any)
          UnionLongRect(&all, &all, &b);
        else
          all = b, any = true;
      }
      // The children must still fit after being shifted, with the far inset kept free. With a
      // right edge at 1000, dx 15 and fresh.right -30, the object must be at least 1045 wide.
      if (o->width < all.right + dx - fresh.right || o->height < all.bottom + dy - fresh.bottom) return 0;
    } else {
      LongRect inner{0, 0, o->width, o->height};
      FOBinnerBox(o, &inner, na, nb);
      if (inner.right - inner.left < 1 || inner.bottom - inner.top < 1) return 0;
    }
    if (!lrframes::thicknessAllowed(o, next.style, next.thickness)) return 0;
  }
  // The shift comes after the checks, so a change they refuse leaves the children where they were.
  if ((options & 0x2) && dx && dy) FOBmoveChildren(o, nullptr, LongPoint{dx, dy});
  return 1;
}

void FOBcheckFrameValues(UIObject* o, const FormFrame* current, std::uint32_t id, FormMenuItem* items,
                         int thicknessOnly) {
  for (FormMenuItem* i = items; i && i->id != -1; ++i) {
    bool enabled = true;
    if (!(o->objectFlags & kUIOPrototype)) {
      if (thicknessOnly) {
        enabled = lrframes::thicknessAllowed(o, current->style, i->value.thickness);
      } else {
        // Only the checking option is passed, so trying out each menu value does not move the
        // object's contents.
        enabled = FOBframeChanged(o, current, id, &i->value, 0x1) != 0;
      }
      if (id == kPRidThickness) {
        // When a broken line is already at its limit, or there is no frame, every thickness item
        // is disabled, whatever its own value.
        const bool broken = current->style >= 1 && current->style <= 4;
        const std::int32_t pixel = 1440 / std::max(1, ScreenLogPixelsX ? ScreenLogPixelsX : 96);
        const bool thin = lrframes::printerDesign(o) ? current->thickness < 6 : current->thickness <= pixel;
        if (current->style == lrframes::kStyleNone || (broken && thin)) enabled = false;
      }
    }
    i->state = enabled ? i->state & ~0x20u : i->state | 0x20u;
  }
}

void FOBmoveChildren(UIObject* o, const LongRect* r, LongPoint offset) {
  if (!(o->objectFlags & kUIOContainer)) return;
  // The operation is taken from the parent class, so an override in the object's own class is
  // bypassed.
  auto setBounds = reinterpret_cast<UICsetChildBoundsOp>(o->cls->parent->ops[kSlotSetChildBounds]);
  for (UIObject* child = static_cast<UIContainer*>(o)->first; child; child = child->next) {
    LongRect b, meet;
    ObjectBounds(child, &b);
    // A null rectangle moves every child; otherwise only those whose bounds meet it before the
    // move.
    if (r && !IntersectLongRect(&meet, &b, r)) continue;
    OffsetLongRect(&b, offset.x, offset.y);
    std::uint32_t saved = 0;
    const bool placed = DescendedFrom(child, kFMTypeFormObj);
    if (placed) {
      // The bit is held clear while the bounds are set and put back only if it was set before.
      saved = static_cast<FormObj*>(child)->formFlags & kFONewBit;
      static_cast<FormObj*>(child)->formFlags &= ~kFONewBit;
    }
    setBounds(o, child, &b);
    if (placed) static_cast<FormObj*>(child)->formFlags |= saved;
  }
}
