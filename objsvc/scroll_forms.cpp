// A container's scroll bars: their geometry under and beside its inner area, the thumb, and the
// part a point falls on.
#include <algorithm>

#include "internal.h"
#include "objsvc/scroll_forms.h"

namespace {
constexpr std::uint32_t kShownH = 0x10, kShownV = 0x20, kFullSize = 0x40, kClassScrollsV = 0x2000;

int systemSize(const UIContainer* c, int metric) {
  const int v = GetSystemMetrics(metric);
  return (c->scrollFlags & kFullSize) ? v : (v / 4) * 3 - 1;
}

// The container's inner area in window pixels.
RECT innerPixels(UIObject* o, UIManager* m) {
  LongRect bounds;
  GlobalObjectBounds(o, &bounds);
  LongRect inner{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  LongRect r{bounds.left + inner.left, bounds.top + inner.top, bounds.left + inner.right, bounds.top + inner.bottom};
  LongPoint in[2] = {{r.left, r.top}, {r.right, r.bottom}}, out[2] = {};
  if (m) UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, out, in, 2);
  return RECT{out[0].x, out[0].y, out[1].x, out[1].y};
}
}  // namespace

void UICcalculateThumb(UIObject* o, UIScrollBarRecord* r) {
  const auto* c = static_cast<const UIContainer*>(o);
  const bool horizontal = (r->code & kSBHorizontal) != 0;
  const std::int32_t length = horizontal ? r->right - r->left : r->bottom - r->top;
  const std::int32_t track = length - (2 * r->arrow - 2);
  const std::int32_t range = std::max(r->range, 1);
  std::int32_t thumb = std::int32_t(std::int64_t(r->page) * track / range);
  thumb = std::min(std::max(thumb, 16), std::max(track, 0));
  r->thumbLength = thumb;
  const std::int32_t free = range - r->page, room = track - thumb;
  const std::int32_t position = horizontal ? c->scrollX : c->scrollY;
  r->thumbPosition =
      free < 1 ? 0 : std::min(std::int32_t((std::int64_t(position) * (room + 1) - 1) / free), room);
}

void UICscrollBarGeometry(UIObject* o, std::uint32_t code, UIScrollBarRecord* r) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  *r = UIScrollBarRecord{};
  r->code = code;
  const RECT inner = innerPixels(o, m);
  const bool horizontal = (code & kSBHorizontal) != 0;
  const bool bothShown = (c->scrollFlags & (kShownH | kShownV)) == (kShownH | kShownV);
  const std::int32_t barW = systemSize(c, SM_CXVSCROLL), barH = systemSize(c, SM_CYHSCROLL);
  if (horizontal) {
    r->range = c->extentW < 2 ? 1 : c->extentW;
    r->left = inner.left;
    r->right = inner.right + (bothShown ? 1 : 0);
    r->top = inner.bottom;
    r->bottom = inner.bottom + barH;
  } else {
    r->range = c->extentH < 2 ? 1 : c->extentH;
    r->left = inner.right;
    r->right = inner.right + barW;
    r->top = inner.top;
    r->bottom = inner.bottom + (bothShown ? 1 : 0);
  }
  if (bothShown) {
    r->cornerWidth = barW;
    r->cornerHeight = barH;
  }
  // The page in position units: the inner size along the axis.
  LongRect innerUnits{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &innerUnits);
  r->page = horizontal ? innerUnits.right - innerUnits.left : innerUnits.bottom - innerUnits.top;
  if (!horizontal && (c->scrollFlags & kClassScrollsV)) r->range = 2 * r->page;
  const std::int32_t length = horizontal ? r->right - r->left : r->bottom - r->top;
  const std::int32_t arrow = systemSize(c, horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
  r->arrow = 2 * arrow <= length ? arrow : length / 2;
  UICcalculateThumb(o, r);
}

std::uint32_t UICscrollBarHit(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  LongPoint in{x, y}, p{};
  if (m) UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, &p, &in, 1);
  auto partOf = [&](std::uint32_t axis) -> std::uint32_t {
    UIScrollBarRecord r;
    UICscrollBarGeometry(o, axis, &r);
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return 0xFFFFFFFF;
    const bool horizontal = axis == kSBHorizontal;
    const std::int32_t at = horizontal ? p.x - r.left : p.y - r.top;
    const std::int32_t length = horizontal ? r.right - r.left : r.bottom - r.top;
    if (at < r.arrow) return axis | kSBFirstArrow;
    if (at >= length - r.arrow) return axis | kSBSecondArrow;
    const std::int32_t thumb = r.arrow - 1 + r.thumbPosition;
    if (at < thumb) return axis | kSBPageBefore;
    if (at < thumb + r.thumbLength) return axis | kSBThumb;
    return axis | kSBPageAfter;
  };
  if ((code & kSBVertical) && (c->scrollFlags & 0x8) && (c->scrollFlags & kShownV)) {
    const std::uint32_t part = partOf(kSBVertical);
    if (part != 0xFFFFFFFF) return part;
  }
  if ((code & kSBHorizontal) && (c->scrollFlags & 0x4) && (c->scrollFlags & kShownH)) {
    const std::uint32_t part = partOf(kSBHorizontal);
    if (part != 0xFFFFFFFF) return part;
  }
  return 0;
}
