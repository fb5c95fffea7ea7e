// The Line: a straight or curved line across its bounds from one corner to the opposite one,
// the start corner kept as two direction signs; arrowheads at one or both ends; hit test along
// the line; its record in documents (version 1 files carry 16 more bytes, dropped).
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
namespace lrline {
// Types 0 and 2 are on offer; type 1 has no row here. The row of -1 with null names ends the
// table.
const PRchoiceRow kLineTypes[] = {
    {4860, 0, 0x1, 2, "Straight", "Straight"},
    {4862, 2, 0x1, 2, "Curved", "Curved"},
    {-1, 0, 0, 0, nullptr, nullptr},
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Not const, because setupLine fills in the choice tables of rows 2, 3, 5 and 6 by position: a row
// moved or inserted here needs those indices changed too. The pen's offsets rest on a packed
// frame: the style byte at 0, the four bytes of colour at 1, the thickness at 5.
PRpropEntry gLineProperties[] = {
    {176, 0, nullptr, 0x303},
    {177, 0, nullptr, 0x303},
    {37, std::uint32_t(offsetof(FormLine, pen) + 1), nullptr, 0xB07},
    {44, std::uint32_t(offsetof(FormLine, pen)), nullptr, 0xB07},
    {45, std::uint32_t(offsetof(FormLine, type)), kLineTypes, 0xB07},
    {46, std::uint32_t(offsetof(FormLine, ends)), nullptr, 0xB07},
    {40, std::uint32_t(offsetof(FormLine, pen) + 5), nullptr, 0xB07},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {55, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
};
#pragma GCC diagnostic pop
// Property ids that linePut and lineGet answer with kPRNotValid before the base operation is
// asked.
const std::uint16_t kRefused[] = {33, 53, 54, 97, 127, 139, 141, 144, 181, 187};
constexpr std::uint8_t kCurved = 2;
// The length of an arrowhead and the reach of each barb to the side, in the units of the bounds: a
// full head is 225 long and 150 across.
constexpr std::int64_t kHead = 225, kBarb = 75;

// Unchecked: the object must have been made with the class record that setupLine fills in, whose
// objectSize leaves room for a FormLine.
FormLine* asLine(UIObject* o) { return static_cast<FormLine*>(o); }

// The square root rounded down, 0 for zero and negative input: 8 gives 2, since 3 * 3 is more than
// 8.
std::int64_t isqrt(std::int64_t v) {
  if (v <= 0) return 0;
  // A double holds 53 bits, so a large v is rounded and the root may be off; the loops step it to
  // the exact whole number.
  std::int64_t r = std::int64_t(std::sqrt(double(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}
// The handle size of the document in twips (the tolerance of the hit test).
std::int32_t handleSize(UIObject* o) {
  // Always more than 0, which nearLine relies on: 60 stands in when there is no form record or its
  // size is not positive.
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && f->minInvalidW > 0 ? f->minInvalidW : 60;
}

UIObject* lineCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormLine* l = asLine(o);
  // The thickness stays 0 until a property or a loaded record sets it; lineClone gives a copy that
  // still has 0 the default of its document.
  l->pen = FormFrame{0, 0, 0};
  l->type = 0;
  l->ends = 0;
  l->directionX = l->directionY = 1;
  l->formFlags &= ~(kFODesignFrame | kFOEditsText | kFOContainObjects);
  return o;
}
// The 11 bytes of a line in a document: style, colour (1-4), thickness (5-6), type, ends and the
// two directions. lineLoad reads the same offsets, so the two change together.
void packLine(const FormLine* l, std::uint8_t* out) {
  out[0] = l->pen.style;
  const std::uint32_t colour = l->pen.colour;
  const std::int16_t thickness = l->pen.thickness;
  std::memcpy(out + 1, &colour, 4);
  std::memcpy(out + 5, &thickness, 2);
  out[7] = l->type;
  out[8] = l->ends;
  out[9] = std::uint8_t(l->directionX);
  out[10] = std::uint8_t(l->directionY);
}
// Reads in the order lineSave writes: the placed part, the 11 bytes, then the rest of the record.
// The line's fields are set only after all 11 bytes are in, so a failed read of them leaves the
// fields as they were.
int lineLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  const std::uint16_t version = FMgetLoadVersion(kFMTypeLine);
  // A version of 0 ends the reading after the placed part; none of the line's own bytes are taken
  // and its fields keep their values.
  if (version == 0) return kFMContinueRead;
  std::uint8_t in[11];
  if (int rc = readBytes(s, in, sizeof in)) return rc;
  FormLine* l = asLine(o);
  std::uint32_t colour;
  std::int16_t thickness;
  std::memcpy(&colour, in + 1, 4);
  std::memcpy(&thickness, in + 5, 2);
  l->pen = FormFrame{in[0], colour, thickness};
  l->type = in[7];
  l->ends = in[8];
  // A direction is a sign: anything but -1 reads as +1.
  l->directionX = std::int8_t(in[9]) < 0 ? -1 : 1;
  l->directionY = std::int8_t(in[10]) < 0 ? -1 : 1;
  // These bytes have no use here but must be taken off the stream, or keepRecordRest would start
  // 16 bytes too early.
  if (version == 1) {
    std::uint8_t old[16];
    if (int rc = readBytes(s, old, sizeof old)) return rc;
  }
  return keepRecordRest(o, s);
}
// The placed part is given each phase, the line's own bytes are written in phase 1 only.
int lineSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  std::uint8_t out[11];
  packLine(asLine(o), out);
  if (int rc = writeStream(s, out, sizeof out)) return rc;
  return writeRecordRest(o, s);
}
UIObject* lineClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormLine* a = asLine(o);
  FormLine* b = asLine(copy);
  b->pen = a->pen;
  b->type = a->type;
  b->ends = a->ends;
  b->directionX = a->directionX;
  b->directionY = a->directionY;
  if (b->pen.thickness == 0) b->pen.thickness = FMgetDefaultThickness(shapeForm(copy));
  // The copy then runs from the top left to the bottom right corner whichever way the original
  // ran. The same mode bit makes linePut leave the end points alone.
  if ((flags & 0x20) || (o->modeBits & 0x20)) b->directionX = b->directionY = 1;
  return copy;
}

// Moves the start or the end point: the other point stays, the bounds are normalised and the
// directions follow the new corner.
int moveEndPoint(UIObject* o, bool start, LongPoint p) {
  FormLine* l = asLine(o);
  LongRect r;
  ObjectBounds(o, &r);
  LongPoint s{}, e{};
  LNendPoints(l, &r, &s, &e);
  (start ? s : e) = p;
  // Bounds (0,0)-(100,50) with both signs +1 and the end moved to (-20,30) give the bounds
  // (-20,0)-(0,30) and the signs -1, +1, from which LNendPoints finds the start (0,0) and the end
  // (-20,30) again. Points level with each other count as +1.
  LongRect n{std::min(s.x, e.x), std::min(s.y, e.y), std::max(s.x, e.x), std::max(s.y, e.y)};
  l->directionX = e.x >= s.x ? 1 : -1;
  l->directionY = e.y >= s.y ? 1 : -1;
  UIManager* m = shapeForm(o);
  FormMgr* f = FMrecord(m);
  // Both bits are set for the length of the move. Only their earlier state is kept, so that other
  // flags changed by the calls below survive the restoring.
  const std::uint32_t kept = f ? f->interactionFlags & 0x18 : 0;
  if (f) f->interactionFlags |= 0x18;
  // Invalidated twice: here while the object still has its old bounds, and again at the end with
  // the new ones.
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  // Within a container the bounds go through the container's operations, the move request before
  // the setting; an object without one has its fields written directly.
  if (UIObject* c = o->container) {
    LongPoint delta{n.left - r.left, n.top - r.top};
    UIop<UICchildMoveRequestOp>(c, kSlotChildMoveRequest)(c, o, &delta, &n, 1);
    UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, o, &n);
  } else {
    o->left = n.left;
    o->top = n.top;
    o->width = n.right - n.left;
    o->height = n.bottom - n.top;
  }
  if (f) f->interactionFlags = (f->interactionFlags & ~0x18u) | kept;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  FOBnotify(l, 11, 0, start ? kPRidStart : kPRidEnd);
  return 0;
}

int linePut(UIObject* o, std::uint32_t code, void* value) {
  if (refusedId(code, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  FormLine* l = asLine(o);
  auto base = baseOp<UIOpropertyOp>(kSlotPutProperty);
  // Codes wider than 16 bits go to the base untouched by the line's own rules.
  if (code > 0xFFFF) return base(o, code, value);
  switch (code) {
    case kPRidThickness:
      // A thinner pen covers less, so the area is invalidated before the base stores the value,
      // while the old thickness still counts. The value is copied out because its address need not
      // be aligned.
      if (std::int16_t v; std::memcpy(&v, value, 2), v < l->pen.thickness)
        UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
      return base(o, code, value);
    case kPRidLineType:
      // A curved line has no arrowheads: the ends are cleared before the type changes, and if that
      // fails the type stays as it was. The case of the line ends keeps the same rule from the
      // other side.
      if (*static_cast<const std::uint8_t*>(value) == kCurved) {
        std::uint8_t none = 0;
        if (int rc = base(o, kPRidLineEnds, &none)) return rc;
      }
      return base(o, code, value);
    case kPRidLineEnds: {
      const std::uint8_t v = *static_cast<const std::uint8_t*>(value);
      if (l->type == kCurved && (v == 1 || v == 2)) return kPRIllegalValue;
      return base(o, code, value);
    }
    case kPRidBreakable:
      // Whatever value is asked for, a curved line loses the breakable bit and the caller gets an
      // error.
      if (l->type == kCurved) {
        o->layoutFlags &= ~kFOBreakable;
        return kPRCannotAccess;
      }
      return base(o, code, value);
    case kPRidStart:
    case kPRidEnd: {
      // Answers success though nothing moves.
      if (o->modeBits & 0x20) return 0;
      LongPoint p;
      std::memcpy(&p, value, sizeof p);
      return moveEndPoint(o, code == kPRidStart, p);
    }
    default: return base(o, code, value);
  }
}
int lineGet(UIObject* o, std::uint32_t code, void* value) {
  if (refusedId(code, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  // The end points are not stored; they are worked out from the bounds and the direction signs at
  // each call.
  if (code == kPRidStart || code == kPRidEnd) {
    LongRect r;
    ObjectBounds(o, &r);
    LongPoint s{}, e{};
    LNendPoints(asLine(o), &r, &s, &e);
    std::memcpy(value, code == kPRidStart ? &s : &e, sizeof s);
    return 0;
  }
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

// Whether the point lies in the band of the arc's ellipse (semi-axes a, b, centre c) between
// the ellipse shrunk by `inner` and grown by `outer` (pixels).
bool insideEllipse(LongPoint p, std::int64_t a, std::int64_t b, LongPoint c) {
  // Tests one ellipse; nearArc makes the band out of two calls. An ellipse without extent contains
  // nothing.
  if (a <= 0 || b <= 0) return false;
  // The ellipse equation multiplied through by both squared semi-axes, so nothing is divided.
  // Quartering keeps the fourth-power products small at the price of a few pixels' precision. With
  // a = 40, b = 20 and a point (20,8) from the centre: 100 * 25 = 2500 against 25 * 25 + 4 * 100 =
  // 1025, so inside.
  const std::int64_t a4 = a / 4, b4 = b / 4, x = (p.x - c.x) / 4, y = (p.y - c.y) / 4;
  return a4 * a4 * b4 * b4 >= b4 * b4 * x * x + y * y * a4 * a4;
}
// The centre of a curved line's quarter ellipse.
LongPoint arcCentre(const LongPoint& s, const LongPoint& e) {
  // The centre is the corner of the bounds that puts both points on the ellipse's axes: from (0,0)
  // to (100,50) it is (0,50), with the start at the top of the ellipse and the end at its right.
  const bool sameWay = (e.x >= s.x) == (e.y >= s.y);
  return sameWay ? LongPoint{s.x, e.y} : LongPoint{e.x, s.y};
}
bool nearArc(UIObject* o, LongPoint s, LongPoint e, LongPoint p, std::int32_t t) {
  UIManager* m = shapeForm(o);
  LongPoint pts[3] = {s, e, p};
  // An eighth of the handle size and a quarter of the pen, in twips until toPixels converts them;
  // without a form everything stays in twips.
  LongPoint tol{t >> 3, t >> 3}, quarter{asLine(o)->pen.thickness >> 2, asLine(o)->pen.thickness >> 2};
  if (m) {
    toPixels(m, pts, 3);
    toPixels(m, &tol, 1);
    toPixels(m, &quarter, 1);
  }
  // The conversion may round to 0, which would leave a thin arc no band to hit.
  tol.x = std::max(1, tol.x);
  tol.y = std::max(1, tol.y);
  const LongPoint c = arcCentre(pts[0], pts[1]);
  const std::int64_t a = std::abs(std::int64_t(pts[1].x) - pts[0].x), b = std::abs(std::int64_t(pts[1].y) - pts[0].y);
  // The whole ellipse is tested, not just the quarter: lineHitTest's rectangle has already
  // confined the point. When the arc is too flat for an inner ellipse, insideEllipse answers false
  // and the whole of the outer one counts as a hit.
  const bool outside = !insideEllipse(pts[2], a - tol.x - quarter.x, b - tol.y - quarter.y, c);
  return outside && insideEllipse(pts[2], a + tol.x, b + tol.y, c);
}
bool nearLine(UIObject* o, LongPoint s, LongPoint e, LongPoint p, std::int32_t t) {
  const std::int64_t w = std::abs(std::int64_t(e.x) - s.x), h = std::abs(std::int64_t(e.y) - s.y);
  // For a line this narrow or flat, the caller's rectangle, grown by t, is test enough. As t is
  // positive, this also keeps zero out of the divisors below.
  if (w < t || h < t) return true;
  if (asLine(o)->type == kCurved) return nearArc(o, s, e, p, t);
  // The deviation is measured across the longer direction, not at right angles to the line. From
  // (0,0) to (400,200) with the point (100,90) and t = 60, the line is at y = 50, 40 away: a hit.
  if (h < w) {
    const std::int64_t y = s.y + (std::int64_t(p.x) - s.x) * (std::int64_t(e.y) - s.y) / (std::int64_t(e.x) - s.x);
    return std::abs(y - p.y) <= t;
  }
  const std::int64_t x = s.x + (std::int64_t(p.y) - s.y) * (std::int64_t(e.x) - s.x) / (std::int64_t(e.y) - s.y);
  return std::abs(x - p.x) <= t;
}
UIObject* lineHitTest(UIObject* o, LongPoint p) {
  const std::int32_t t = handleSize(o);
  LongRect r;
  ObjectBounds(o, &r);
  LongPoint s{}, e{};
  LNendPoints(asLine(o), &r, &s, &e);
  LongRect around{std::min(s.x, e.x), std::min(s.y, e.y), std::max(s.x, e.x), std::max(s.y, e.y)};
  InflateLongRect(&around, t, t);
  if (!LongPtInRect(&p, &around)) return nullptr;
  return nearLine(o, s, e, p, t) ? o : nullptr;
}
// The line over its rectangle in twips, its points turned into pixels by `toDevice`: an arc for a
// curved line larger than the document's smallest object, else the polyline with its arrowheads.
void drawFigure(UIObject* o, HDC dc, const LongRect* area, const std::function<void(LongPoint*, int)>& toDevice) {
  FormLine* l = asLine(o);
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  // At least one pixel, so that a thin pen does not vanish at a small scale.
  FrameRec pen{l->pen.style, l->pen.colour, SHORT(std::max(1, penPixels(m, l->pen.thickness)))};
  const std::int32_t minW = f ? f->minInvalidW : 0, minH = f ? f->minInvalidH : 0;
  // The object's own size is compared, not that of `area`; a curved line too small for an arc is
  // drawn straight.
  if (l->type == kCurved && o->width > minW && o->height > minH) {
    LongPoint pts[2]{};
    LNendPoints(l, area, &pts[0], &pts[1]);
    toDevice(pts, 2);
    DrawEllLine(dc, pts[0].x, pts[0].y, pts[1].x, pts[1].y, pen);
  } else {
    // Ten points are the most LNpolyline gives.
    LongPoint pts[10];
    const int n = LNpolyline(l, area, pts);
    toDevice(pts, n);
    POINT px[10];
    for (int i = 0; i < n; ++i) px[i] = POINT{pts[i].x, pts[i].y};
    DrawPolyLine(dc, px, n, pen);
  }
}
void lineDraw(UIObject* o, const LongRect* area) {
  FormLine* l = asLine(o);
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  if (m && m->dc) {
    LongPoint s{}, e{};
    LNendPoints(l, area, &s, &e);
    // In a running report an invisible line is not drawn as itself: a design document shows a grey
    // dotted straight line between its end points, any other document nothing.
    const bool invisibleReport = f && (f->documentFlags & kFMDocReport) && (f->runState & kFMRunMode) &&
                                 (o->layoutFlags & kFOInvisible);
    if (invisibleReport) {
      if (f->documentFlags & kFMDocDesign) {
        LongPoint pts[2] = {s, e};
        toPixels(m, pts, 2);
        POINT px[2] = {{pts[0].x, pts[0].y}, {pts[1].x, pts[1].y}};
        DrawPolyLine(m->dc, px, 2, FrameRec{PS_DOT, RGB(191, 191, 191), 1});
      }
    } else {
      drawFigure(o, m->dc, area, [m](LongPoint* p, int n) { toPixels(m, p, n); });
    }
  }
  // The base operation runs in every case, also without a device context.
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
}
// In the RTF and XML exports of report pages only, as itself.
int lineExportDispatch(UIObject* o, std::uint32_t kinds, void* node, void* buffer) {
  return (kinds & kFOExportPages) ? int(FOexportBase(o, kinds | kFOExportSelf, node, buffer)) : 0;
}
// The line as drawn, at its place on the page in pixels, as a metafile picture.
int lineRtf(UIObject* o, BIOSTRUCT* s, RtfDoc*, std::uint32_t) {
  UIManager* m = shapeForm(o);
  if (!m) return 0;
  LongRect bounds{};
  GlobalObjectBounds(o, &bounds);
  // The callback's rectangle goes unused, since the points are already placed by the bounds on the
  // page. `bounds` is captured by reference, so the drawing must happen before this call returns.
  return FOshapeRtf(o, s, [&](HDC dc, const RECT&) {
    drawFigure(o, dc, &bounds, [m](LongPoint* p, int n) { UIM_def_pos2Pix(m, p, p, n); });
  });
}
}  // namespace lrline

void setupLine(UIClassInfo* c) {
  // Row 4, the line type, is left out because it already has kLineTypes.
  lrline::gLineProperties[2].choices = PRchoiceTable("PRcolorValue");
  lrline::gLineProperties[3].choices = PRchoiceTable("PRlineStyleValue");
  lrline::gLineProperties[5].choices = PRchoiceTable("PRlineEdgeValue");
  lrline::gLineProperties[6].choices = PRchoiceTable("PRlineThicknessValue");
  c->objectSize = sizeof(FormLine);
  c->flags = 0x801;
  // Version 2 records lack the 16 extra bytes; lineLoad tells the two versions apart.
  c->version = 2;
  c->oldestVersion = 1;
  c->minReader = 2;
  c->properties = lrline::gLineProperties;
  c->propertyCount = int(std::size(lrline::gLineProperties));
  // The casts hide the signatures from the compiler: each function must match the type through
  // which its slot is called.
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrline::lineCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrline::lineLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrline::lineSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrline::lineClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrline::lineDraw);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(lrline::lineHitTest);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrline::linePut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrline::lineGet);
  // The export slots are set after this call, so the line's own entries stand whatever it puts
  // there.
  FMreportCallsOf().setupPlacedOps(c);
  c->ops[kFOSlotExportDispatch] = reinterpret_cast<UIOpSlot>(lrline::lineExportDispatch);
  c->ops[kFOSlotExportRtf] = reinterpret_cast<UIOpSlot>(lrline::lineRtf);
  c->ops[kFOSlotExportXml] = reinterpret_cast<UIOpSlot>(FOshapeXmlElement);
  // Not built: the drag outline and the end-point handles while selected.
}
}  // namespace layoutrt

using namespace layoutrt;

// Expects normalised bounds. For (10,20)-(110,70) with the signs -1, +1 the start is (110,20) and
// the end (10,70).
void LNendPoints(const FormLine* line, const LongRect* r, LongPoint* start, LongPoint* end) {
  *start = LongPoint{r->left, r->top};
  *end = LongPoint{r->right, r->bottom};
  if (line->directionX < 0) std::swap(start->x, end->x);
  if (line->directionY < 0) std::swap(start->y, end->y);
}

int LNpolyline(const FormLine* line, const LongRect* bounds, LongPoint* out) {
  LongPoint s{}, e{};
  LNendPoints(line, bounds, &s, &e);
  if (line->ends != 1 && line->ends != 2) {
    out[0] = s;
    out[1] = e;
    return 2;
  }
  const std::int64_t dx = std::int64_t(e.x) - s.x, dy = std::int64_t(e.y) - s.y;
  const std::int64_t len = lrline::isqrt(dx * dx + dy * dy);
  // Half the line at most, so that heads at both ends meet in the middle rather than overlap. The
  // barbs are not shortened.
  const std::int64_t head = std::min(lrline::kHead, len / 2);
  // A line of no length puts the base and the barbs on the tip.
  auto along = [&](std::int64_t v) { return len ? v * head / len : 0; };
  auto barb = [&](std::int64_t v) { return len ? v * lrline::kBarb / len : 0; };
  auto at = [](std::int64_t x, std::int64_t y) { return LongPoint{std::int32_t(x), std::int32_t(y)}; };
  const LongPoint base = at(e.x - along(dx), e.y - along(dy));
  // The barbs lie at right angles to the line, along (-dy, dx) and its opposite. From (0,0) to
  // (1000,0) the base is (775,0) and the barbs are (775,75) and (775,-75).
  const LongPoint barb1 = at(base.x - barb(dy), base.y + barb(dx));
  const LongPoint barb2 = at(base.x + barb(dy), base.y - barb(dx));
  if (line->ends == 1) {
    // One unbroken stroke: the shaft up to the base, then round the triangle by way of the tip and
    // back to the base.
    out[0] = s, out[1] = base, out[2] = barb1, out[3] = e, out[4] = barb2, out[5] = base;
    return 6;
  }
  const LongPoint startBase = at(s.x + along(dx), s.y + along(dy));
  // Starts with the loop round the end's head; the step from `base` to `startBase` draws the
  // shaft, and the loop round the start's head closes the stroke.
  out[0] = base, out[1] = barb1, out[2] = e, out[3] = barb2, out[4] = base;
  out[5] = startBase;
  out[6] = at(startBase.x + barb(dy), startBase.y - barb(dx));
  out[7] = s;
  out[8] = at(startBase.x - barb(dy), startBase.y + barb(dx));
  out[9] = startBase;
  return 10;
}
