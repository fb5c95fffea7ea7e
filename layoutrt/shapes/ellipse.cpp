// The Ellipse: an oval with an outline, a fill and a pattern inside its bounds. It may hold
// objects, but only where they lie wholly inside the oval; a point hits it only inside the
// oval. The oval tests are done in pixels, or in units of 16 twips when zoomed in, with wide
// integers so that no size overflows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "coresvc/biostream.h"
#include "coresvc/drawprim.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "fasttext.h"
#include "reportcalls.h"

namespace layoutrt {
namespace lrellipse {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gEllipseProperties[] = {
    {37, std::uint32_t(offsetof(FormBox, fill)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(FormBox, fill) + 3), nullptr, 0xB03},
    {1, std::uint32_t(offsetof(FormBox, frame)), nullptr, 0xB07},
    {2, std::uint32_t(offsetof(FormBox, pattern)), nullptr, 0xB07},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {181, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
};
#pragma GCC diagnostic pop
const std::uint16_t kRefused[] = {33, 55, 56, 97, 139, 141, 144, 187};

FormBox* asEllipse(UIObject* o) { return static_cast<FormBox*>(o); }

// The oval units: 16 twips when the document is zoomed above 100 %, else pixels.
struct OvalUnits {
  UIManager* m;
  bool sixteenths;
  LongPoint in(LongPoint p) const {
    if (sixteenths || !m) return LongPoint{p.x >> 4, p.y >> 4};
    toPixels(m, &p, 1);
    return p;
  }
  LongRect in(const LongRect& r) const {
    const LongPoint a = in(LongPoint{r.left, r.top}), b = in(LongPoint{r.right, r.bottom});
    return LongRect{a.x, a.y, b.x, b.y};
  }
  // A length in oval units back to twips.
  std::int32_t twips(std::int32_t units) const {
    if (sixteenths || !m) return units * 16;
    LongPoint p{units, units}, out{};
    UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &out, &p, 1);
    return out.x;
  }
};
OvalUnits unitsOf(UIObject* o) {
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  return OvalUnits{m, !m || (f && f->zoomScale > 1024)};
}

__extension__ typedef __int128 Wide;
bool insideOval(const LongRect& r, LongPoint p) {
  // Products of four coordinates: 128 bits, so that no size overflows.
  const Wide a = (Wide(r.right) - r.left) >> 1, b = (Wide(r.bottom) - r.top) >> 1;
  const Wide dx = p.x - r.left - a, dy = p.y - r.top - b;
  return b * b * dx * dx + a * a * dy * dy < a * a * b * b;
}
// Whether the corner (relative to the centre) lies in the oval of half axes a and b.
bool cornerInside(std::int64_t x0, std::int64_t y0, std::int64_t a0, std::int64_t b0) {
  if (a0 <= 0 || b0 <= 0) return false;
  const Wide x = x0, y = y0, a = a0, b = b0;
  return x * x * b * b + a * a * y * y <= a * a * b * b;
}

UIObject* ellipseCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormBox* e = asEllipse(o);
  e->fill = 0xFFFFFFFFu;
  e->frame = FormFrame{0, 0, 0};
  e->pattern = FormPattern{0, 0};
  o->layoutFlags |= kFOFitWidth | kFOFitHeight;
  return o;
}
int ellipseLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = loadPlacedPart(o, s, 1)) return rc;
  if (phase != 1) return 0;
  std::uint8_t bytes[16];
  if (int rc = readBytes(s, bytes, sizeof bytes)) return rc;
  unpackBox(asEllipse(o), bytes);
  return keepRecordRest(o, s);
}
int ellipseSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  std::uint8_t bytes[16];
  packBox(asEllipse(o), bytes);
  if (int rc = bioWrite(s, bytes, sizeof bytes)) return rc;
  return writeRecordRest(o, s);
}
UIObject* ellipseClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  return cloneBoxFields(baseOp<UIOcloneOp>(kSlotClone)(o, flags, target), o);
}
int ellipsePut(UIObject* o, std::uint32_t code, void* value) {
  if (refusedId(code, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
int ellipseGet(UIObject* o, std::uint32_t code, void* value) {
  if (refusedId(code, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}
void ellipseDraw(UIObject* o, const LongRect* area) {
  FormBox* e = asEllipse(o);
  UIManager* m = shapeForm(o);
  if (m && m->dc) {
    RECT px = pixelRectOf(m, *area);
    const std::uint32_t patternColour =
        e->pattern.colour == 0xFFFFFFFFu && e->fill != 0xFFFFFFFFu ? e->fill : e->pattern.colour;
    FrameRec line{e->frame.style, e->frame.colour, SHORT(penPixels(m, e->frame.thickness))};
    DrawEllipse(m->dc, &px, e->fill, patternColour, e->pattern.style, line);
  }
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
}
UIObject* ellipseHitTest(UIObject* o, LongPoint p) {
  UIObject* hit = baseOp<UIOhitTestOp>(kSlotHitTest)(o, p);
  if (hit != o) return hit;
  LongRect r;
  ObjectBounds(o, &r);
  return ELLpointInOval(o, &r, p) ? o : nullptr;
}
// The ellipse's bounds shrunk by its outline, in oval units.
LongRect ovalOf(UIObject* o, const OvalUnits& u) {
  LongRect r{0, 0, o->width, o->height};
  const std::int32_t t = asEllipse(o)->frame.thickness;
  InflateLongRect(&r, -t, -t);
  return u.in(r);
}
int ellipseCanContain(UIObject* o, UIObject* child, int check) {
  const int rc = baseOp<UICcanContainOp>(kSlotCanContain)(o, child, check);
  if (rc || !check) return rc;
  const OvalUnits u = unitsOf(o);
  const LongRect oval = ovalOf(o, u);
  LongRect b;
  ObjectBounds(child, &b);
  const LongRect c = u.in(b);
  const std::int64_t a = (std::int64_t(oval.right) - oval.left) / 2, bb = (std::int64_t(oval.bottom) - oval.top) / 2;
  const std::int64_t cx = oval.left + a, cy = oval.top + bb;
  if (child->cls->key == kFMTypeEllipse) {
    // The child's oval lies inside ours when every point of its outline does: its extreme
    // points along each axis and at every 1/16 turn are tested.
    const double ca = (double(c.right) - c.left) / 2, cb = (double(c.bottom) - c.top) / 2;
    const double ccx = c.left + ca, ccy = c.top + cb;
    for (int i = 0; i < 64; ++i) {
      const double t = i * 3.14159265358979 / 32;
      const std::int64_t x = std::int64_t(std::lround(ccx + ca * std::cos(t))) - cx;
      const std::int64_t y = std::int64_t(std::lround(ccy + cb * std::sin(t))) - cy;
      if (!cornerInside(x, y, a, bb)) return kUIDoesNotFit;
    }
    return 0;
  }
  const std::int64_t xs[2] = {c.left - cx, c.right - cx}, ys[2] = {c.top - cy, c.bottom - cy};
  for (std::int64_t x : xs)
    for (std::int64_t y : ys)
      if (!cornerInside(x, y, a, bb)) return kUIDoesNotFit;
  return 0;
}
// Pulls a child's move back to the oval's edge: a vertical or horizontal move stops where the
// leading corners touch the edge; a diagonal move out of the oval is cancelled.
int ellipseChildMove(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int adjust) {
  int result = baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(o, child, delta, r, adjust);
  UIManager* m = shapeForm(o);
  if ((result & 0x2) || !m) return result;
  const OvalUnits u = unitsOf(o);
  const LongRect oval = ovalOf(o, u);
  const std::int64_t a = (std::int64_t(oval.right) - oval.left) / 2, b = (std::int64_t(oval.bottom) - oval.top) / 2;
  const std::int64_t cx = oval.left + a, cy = oval.top + b;
  LongRect n = *r;
  NormalizeLongRect(&n);
  const LongRect c = u.in(n);
  const std::int64_t x1 = c.left - cx, x2 = c.right - cx, y1 = c.top - cy, y2 = c.bottom - cy;
  if (cornerInside(x1, y1, a, b) && cornerInside(x2, y1, a, b) && cornerInside(x1, y2, a, b) &&
      cornerInside(x2, y2, a, b))
    return result;
  result |= 0x2 | (delta->x ? 0x8 : 0) | (delta->y ? 0x10 : 0);
  if (!adjust) return result;
  result |= 0x4;
  const FormMgr* f = FMrecord(m);
  const bool whole = f && (f->interactionFlags & 0x4);
  if (delta->x && delta->y) {
    ObjectBounds(child, r);
    *delta = LongPoint{0, 0};
    return result;
  }
  if (delta->x == 0 && delta->y != 0) {
    const bool up = delta->y < 1;
    const std::int64_t y = up ? y1 : y2;
    std::int64_t excess = 0;
    for (std::int64_t x : {x1, x2}) {
      if (cornerInside(x, y - excess, a, b)) continue;
      const double allowed = a > 0 ? std::sqrt(std::max(0.0, double(b * b) - double(b * b) * double(x * x) / double(a * a))) : 0;
      const std::int64_t limit = std::int64_t(allowed) * (y < 0 ? -1 : 1);
      excess = y - limit;
    }
    const std::int32_t back = u.twips(std::int32_t(excess));
    delta->y -= back;
    if (up)
      r->top -= back;
    else
      r->bottom -= back;
    if (whole) (up ? r->bottom : r->top) -= back;
  } else if (delta->y == 0 && delta->x != 0) {
    const bool left = delta->x < 1;
    const std::int64_t x = left ? x1 : x2;
    std::int64_t excess = 0;
    for (std::int64_t y : {y1, y2}) {
      if (cornerInside(x - excess, y, a, b)) continue;
      const double allowed = b > 0 ? std::sqrt(std::max(0.0, double(a * a) - double(a * a) * double(y * y) / double(b * b))) : 0;
      const std::int64_t limit = std::int64_t(allowed) * (x < 0 ? -1 : 1);
      excess = x - limit;
    }
    const std::int32_t back = u.twips(std::int32_t(excess));
    delta->x -= back;
    if (left)
      r->left -= back;
    else
      r->right -= back;
    if (whole) (left ? r->right : r->left) -= back;
  }
  return result;
}
// Without children only in the RTF and XML exports; with HTML publishing or those exports as
// itself; otherwise as the base has it.
int ellipseExportDispatch(UIObject* o, std::uint32_t kinds, void* node, void* buffer) {
  const bool children = static_cast<UIContainer*>(o)->first != nullptr;
  if (!children && !(kinds & kFOExportPages)) return 0;
  if (kinds & (kFOExportPublish | kFOExportPages)) return int(FOexportBase(o, kinds | kFOExportSelf, node, buffer));
  return int(FOexportBase(o, kinds, node, buffer));
}
// The outline and fill as a metafile picture at the ellipse's size: the outline in the picture's
// pixels, a styled outline wider than a pixel drawn solid.
int ellipseRtf(UIObject* o, BIOSTRUCT* s, RtfDoc*, std::uint32_t) {
  const FormBox* e = asEllipse(o);
  return FOshapeRtf(o, s, [e](HDC dc, const RECT& page) {
    FrameRec line{e->frame.style, e->frame.colour,
                  SHORT(std::int32_t(e->frame.thickness) * GetDeviceCaps(dc, LOGPIXELSX) / 1440)};
    if (line.style <= 4 && line.width > 1) line.style = 0;
    const RECT r{0, 0, page.right - page.left, page.bottom - page.top};
    DrawEllipse(dc, &r, e->fill, e->pattern.colour, e->pattern.style, line);
  });
}
}  // namespace lrellipse

void setupEllipse(UIClassInfo* c) {
  lrellipse::gEllipseProperties[0].choices = PRchoiceTable("PRcolorValue");
  c->objectSize = sizeof(FormBox);
  c->flags = 0x801;
  c->properties = lrellipse::gEllipseProperties;
  c->propertyCount = int(std::size(lrellipse::gEllipseProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseDraw);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseHitTest);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrellipse::ellipsePut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseGet);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseCanContain);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseChildMove);
  FMreportCallsOf().setupPlacedOps(c);
  c->ops[kFOSlotExportDispatch] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseExportDispatch);
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(FOellipseHtml);
  c->ops[kFOSlotExportRtf] = reinterpret_cast<UIOpSlot>(lrellipse::ellipseRtf);
  c->ops[kFOSlotExportXml] = reinterpret_cast<UIOpSlot>(FOshapeXmlElement);
  c->ops[kFOSlotExportIndented] = reinterpret_cast<UIOpSlot>(FOellipseIndentedHtml);
  // Not built: the drag outline and the handles' new bounds with the children following.
}
}  // namespace layoutrt

using namespace layoutrt;

int ELLpointInOval(UIObject* ellipse, const LongRect* bounds, LongPoint point) {
  if (!ellipse || !bounds) return 0;
  const lrellipse::OvalUnits u = lrellipse::unitsOf(ellipse);
  LongRect r = *bounds;
  // Relative to the bounds, so that the units do not depend on the scroll position.
  const LongPoint p = u.in(LongPoint{point.x - r.left, point.y - r.top});
  const LongRect inUnits = u.in(LongRect{0, 0, r.right - r.left, r.bottom - r.top});
  return lrellipse::insideOval(inUnits, p) ? 1 : 0;
}
