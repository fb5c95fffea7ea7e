// A container's scroll bars: their geometry under and beside its inner area, the thumb, the
// part a point falls on, and the scroll-bar operation that scrolls, paints and tracks them.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "coresvc/drawprim.h"

#include "internal.h"
#include "objsvc/scroll_forms.h"

namespace {

// Bars without kUICWideBars are about three quarters of the system size, in integer steps: a
// metric of 17 gives (17 / 4) * 3 - 1 = 11.
int systemSize(const UIContainer* c, int metric) {
  const int v = GetSystemMetrics(metric);
  return (c->scrollFlags & kUICWideBars) ? v : (v / 4) * 3 - 1;
}

// The container's inner area in window pixels.
RECT innerPixels(UIObject* o, UIManager* m) {
  // The operation's inner rectangle is relative to the object, so the object's global position is
  // added before the corners are converted. Without a manager nothing is converted and the result
  // is all zero.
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

// Expects the record's code, rectangle, arrow, range and page to be filled in already, and derives
// the thumb from them and the container's scroll position. Example: a bar 200 long with arrows of
// 17 has a track of 200 - 32 = 168; with range 1000 and page 250 the thumb is 168 * 250 / 1000 =
// 42.
void UICcalculateThumb(UIObject* o, UIScrollBarRecord* r) {
  const auto* c = static_cast<const UIContainer*>(o);
  const bool horizontal = (r->code & kSBHorizontal) != 0;
  const std::int32_t length = horizontal ? r->right - r->left : r->bottom - r->top;
  // The track runs one pixel under each arrow, hence the 2 given back. trackOf repeats this sum,
  // and hit testing and painting start the track at arrow - 1, so all of them must change
  // together.
  const std::int32_t track = length - (2 * r->arrow - 2);
  const std::int32_t range = std::max(r->range, 1);
  std::int32_t thumb = std::int32_t(std::int64_t(r->page) * track / range);
  // The thumb keeps at least 16 pixels to hold on to, but a track shorter than that wins, and a
  // page larger than the range fills the whole track.
  thumb = std::min(std::max(thumb, 16), std::max(track, 0));
  r->thumbLength = thumb;
  const std::int32_t free = range - r->page, room = track - thumb;
  const std::int32_t position = horizontal ? c->scrollX : c->scrollY;
  // Multiplying by room + 1 gives each pixel step an about equal share of positions, and the 1
  // taken off keeps the last position from running past the end. With room 126 and free 750,
  // position 750 gives (750 * 127 - 1) / 750 = 126 and position 375 gives 63. When the page covers
  // the range, the thumb stays at 0.
  r->thumbPosition =
      free < 1 ? 0 : std::min(std::int32_t((std::int64_t(position) * (room + 1) - 1) / free), room);
}

// Fills the whole record for one axis, wiping what it held. A caller that keeps drag state in the
// record (state, pressed, dragOffset, framePosition) has to save it first and put it back, as the
// move operation of UIScrollBar does.
void UICscrollBarGeometry(UIObject* o, std::uint32_t code, UIScrollBarRecord* r) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  *r = UIScrollBarRecord{};
  r->code = code;
  const RECT inner = innerPixels(o, m);
  const bool horizontal = (code & kSBHorizontal) != 0;
  const bool bothShown = (c->scrollFlags & (kUICBarShownH | kUICBarShownV)) == (kUICBarShownH | kUICBarShownV);
  const std::int32_t barW = systemSize(c, SM_CXVSCROLL), barH = systemSize(c, SM_CYHSCROLL);
  if (horizontal) {
    r->range = c->extentW < 2 ? 1 : c->extentW;
    r->left = inner.left;
    // With both bars shown each one is a pixel longer, so that it overlaps the edge of the corner
    // between them.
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
    // The corner is set only when both bars show; painting and invalidating add its height to the
    // vertical bar, which so takes care of the corner.
    r->cornerWidth = barW;
    r->cornerHeight = barH;
  }
  // The page in position units: the inner size along the axis.
  LongRect innerUnits{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &innerUnits);
  r->page = horizontal ? innerUnits.right - innerUnits.left : innerUnits.bottom - innerUnits.top;
  // A class that scrolls vertically by its own means does not use extentH here: a range of two
  // pages makes the thumb about half the track.
  if (!horizontal && (c->scrollFlags & kUICClassScrollsV)) r->range = 2 * r->page;
  const std::int32_t length = horizontal ? r->right - r->left : r->bottom - r->top;
  const std::int32_t arrow = systemSize(c, horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
  // When two full arrows do not fit, they share the bar evenly: a bar 20 long with system arrows
  // of 17 gets arrows of 10.
  r->arrow = 2 * arrow <= length ? arrow : length / 2;
  UICcalculateThumb(o, r);
}

// Takes a point in position units and gives the axis bit joined with the part, or 0 when the point
// is on no shown bar that the code asks for. The part codes are also operation numbers of
// UIScrollBar, which is how partAction turns a hit into a scroll.
std::uint32_t UICscrollBarHit(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  LongPoint in{x, y}, p{};
  if (m) UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, &p, &in, 1);
  auto partOf = [&](std::uint32_t axis) -> std::uint32_t {
    UIScrollBarRecord r;
    UICscrollBarGeometry(o, axis, &r);
    // Right and bottom edges are exclusive. The all-ones value means "not on this bar" and lets
    // the search go on to the other axis.
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return 0xFFFFFFFF;
    const bool horizontal = axis == kSBHorizontal;
    const std::int32_t at = horizontal ? p.x - r.left : p.y - r.top;
    const std::int32_t length = horizontal ? r.right - r.left : r.bottom - r.top;
    if (at < r.arrow) return axis | kSBFirstArrow;
    if (at >= length - r.arrow) return axis | kSBSecondArrow;
    // The thumb is measured from the track's start, one pixel inside the first arrow. The arrows
    // are tested before it, so the overlapped pixel counts as arrow.
    const std::int32_t thumb = r.arrow - 1 + r.thumbPosition;
    if (at < thumb) return axis | kSBPageBefore;
    if (at < thumb + r.thumbLength) return axis | kSBThumb;
    return axis | kSBPageAfter;
  };
  // A bar must both belong to the container and be shown at the moment. The vertical one is asked
  // first and wins where the two overlap.
  if ((code & kSBVertical) && (c->scrollFlags & kUICBarV) && (c->scrollFlags & kUICBarShownV)) {
    const std::uint32_t part = partOf(kSBVertical);
    if (part != 0xFFFFFFFF) return part;
  }
  if ((code & kSBHorizontal) && (c->scrollFlags & kUICBarH) && (c->scrollFlags & kUICBarShownH)) {
    const std::uint32_t part = partOf(kSBHorizontal);
    if (part != 0xFFFFFFFF) return part;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The scroll-bar operation: line, page, thumb, start, end, scroll by and to, hit test, paint,
// press, move, release and geometry.
namespace {
// Bits of the container's state. The scroll-bar record has a state of its own, whose 0x1 and 0x2
// mean something else (see movePixels).
constexpr std::uint32_t kTracking = 0x1, kFrameMode = 0x2, kFrameDrawn = 0x4, kScrolling = 0x20;

LongRect innerUnitsOf(UIObject* o) {
  LongRect inner{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  return inner;
}
// A length in position units as whole pixels and back (through the manager's conversion).
LongPoint pixelsOfChange(UIManager* m, LongPoint d) {
  if (!m) return d;
  // The origin is converted along with the distance and subtracted again, so an offset in the
  // manager's conversion does not leak into a length.
  LongPoint in[2] = {{0, 0}, d}, out[2];
  UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, out, in, 2);
  return LongPoint{out[1].x - out[0].x, out[1].y - out[0].y};
}
LongPoint unitsOfPixels(UIManager* m, LongPoint p) {
  if (!m) return p;
  LongPoint in[2] = {{0, 0}, p}, out[2];
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, out, in, 2);
  return LongPoint{out[1].x - out[0].x, out[1].y - out[0].y};
}
RECT pixelsOfRect(UIManager* m, const LongRect& r) {
  LongPoint in[2] = {{r.left, r.top}, {r.right, r.bottom}}, out[2] = {};
  if (m) UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, out, in, 2);
  return RECT{out[0].x, out[0].y, out[1].x, out[1].y};
}
// The container's area in the window (cut to its inner area) and its visible part, in units.
void areasOf(UIObject* o, LongRect* area, LongRect* clip) {
  LongRect bounds;
  GlobalObjectBounds(o, &bounds);
  const LongRect inner = innerUnitsOf(o);
  *area = LongRect{bounds.left + inner.left, bounds.top + inner.top, bounds.left + inner.right,
                   bounds.top + inner.bottom};
  *clip = *area;
  // Without a container, or when no visible part is reported, the clip stays the whole inner area.
  if (o->container) {
    LongRect visible;
    if (GlobalContainerClipRect(o, &visible)) IntersectLongRect(clip, clip, &visible);
  }
}
bool horizontalOf(std::uint32_t code) { return (code & kSBHorizontal) != 0; }
std::int32_t lengthOf(const UIScrollBarRecord& r) {
  return horizontalOf(r.code) ? r.right - r.left : r.bottom - r.top;
}
// Must give the same track as UICcalculateThumb, because a dragged thumb is placed and limited by
// it.
std::int32_t trackOf(const UIScrollBarRecord& r) { return lengthOf(r) - (2 * r.arrow - 2); }

// Moves the window's pixels by the change, or repaints what is covered.
void movePixels(UIContainer* c, UIManager* m, LongPoint pixels, const LongRect& area, const LongRect& clip,
                UIScrollBarRecord* r) {
  if (!m || !m->window) return;
  LongRect cut;
  if (!IntersectLongRect(&cut, &clip, &area)) return;
  RECT px = pixelsOfRect(m, cut);
  bool covered;
  // Bit 0x1 of the record says that covering was already tested, and 0x2 holds the answer. One
  // drag thus looks for objects above only once; press and release reset the bits.
  if (r && (r->state & 0x1)) {
    covered = (r->state & 0x2) != 0;
  } else {
    covered = ObjectAbove(m, c, &cut) != 0;
    if (r) r->state |= 0x1 | (covered ? 0x2 : 0);
  }
  // Content moves against the scroll direction, hence the minus signs. Pixels of an object lying
  // above would be dragged along, so a covered area is repainted instead, as it is when the window
  // cannot be scrolled.
  if (covered ||
      ScrollWindowEx(m->window, -pixels.x, -pixels.y, &px, &px, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) == ERROR)
    InvalidateRect(m->window, &px, TRUE);
}
}  // namespace

// Performs a change that scrollBy has already limited to the allowed axes and to the content's
// start; the limit at the content's end is applied here. It updates the position, calls the moved
// operation and shifts or repaints the pixels.
void UICscrollBits(UIObject* o, std::uint32_t, std::int32_t dx, std::int32_t dy, UIScrollBarRecord* r,
                   LongPoint extent, const LongRect* area, const LongRect* clip) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  const LongRect inner = innerUnitsOf(o);
  const std::int32_t w = inner.right - inner.left, h = inner.bottom - inner.top;
  // A forward step stops when the end of the content reaches the inner edge: extent 1000, position
  // 700 and width 250 leave 50 of a step of 100. The outer max gives 0 when the position is
  // already past that point.
  if (dx > 0) dx = std::max(0, std::min(dx, extent.x - (c->scrollX + w)));
  if (dy > 0) dy = std::max(0, std::min(dy, extent.y - (c->scrollY + h)));
  auto moved = [&] {
    c->state &= ~kScrolling;
    UIop<UIOmovedOp>(o, kSlotMoved)(o);
  };
  if (!dx && !dy) return moved();
  const std::int32_t areaW = area->right - area->left, areaH = area->bottom - area->top;
  // After a jump of more than twice the area along either axis, the position is set and the object
  // invalidated as a whole, without shifting any pixels.
  if (std::abs(dx) > 2 * areaW || std::abs(dy) > 2 * areaH) {
    UIdestroyCaret();
    c->scrollX += dx;
    c->scrollY += dy;
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
    return moved();
  }
  const LongPoint pixels = pixelsOfChange(m, LongPoint{dx, dy});
  // A change smaller than a pixel leaves the position as it is, since nothing on screen could
  // follow it.
  if (!pixels.x && !pixels.y) {
    c->state &= ~kScrolling;
    return;
  }
  // The position advances by what the whole pixels are worth, not by the requested change, so that
  // content and screen stay in step. If 15 units made a pixel and conversion rounded down, a step
  // of 40 would move 2 pixels and 30 units.
  const LongPoint whole = unitsOfPixels(m, pixels);
  c->scrollX += whole.x;
  c->scrollY += whole.y;
  // The moved operation runs twice: here, with the new position but before the pixels shift and
  // before this function clears kScrolling, and again below once both are done.
  UIop<UIOmovedOp>(o, kSlotMoved)(o);
  movePixels(c, m, pixels, *area, *clip, r);
  c->state &= ~kScrolling;
  UIop<UIOmovedOp>(o, kSlotMoved)(o);
}

// Only marks the bars for painting, without erasing the background. The geometry is computed
// afresh, so the record passed in is not used.
void UICneedPaintScrollBar(UIObject* o, std::uint32_t code, UIScrollBarRecord*) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  if (!m || !m->window) return;
  for (std::uint32_t axis : {kSBVertical, kSBHorizontal}) {
    const std::uint32_t present = axis == kSBVertical ? kUICBarV | kUICBarShownV : kUICBarH | kUICBarShownH;
    if (!(code & axis) || (c->scrollFlags & present) != present) continue;
    UIScrollBarRecord g;
    UICscrollBarGeometry(o, axis, &g);
    RECT bar{g.left, g.top, g.right, g.bottom};
    if (axis == kSBVertical) bar.bottom += g.cornerHeight;
    InvalidateRect(m->window, &bar, FALSE);
  }
}

int UICgetScrollBarSize(UIObject* o, LongPoint* size) {
  auto* c = static_cast<UIContainer*>(o);
  *size = LongPoint{0, 0};
  // The answer tells whether the container has bars at all; one whose bars are all hidden still
  // gives 1, with a size of zero.
  if (!(c->scrollFlags & (kUICBarH | kUICBarV))) return 0;
  UIManager* m = UIOmanager(o);
  // A vertical bar takes up width and a horizontal one height.
  LongPoint px{(c->scrollFlags & kUICBarShownV) ? systemSize(c, SM_CXVSCROLL) : 0,
               (c->scrollFlags & kUICBarShownH) ? systemSize(c, SM_CYHSCROLL) : 0};
  *size = unitsOfPixels(m, px);
  return 1;
}

namespace {
// The common end of the line, page, start, end, by and to operations. An axis moves only if the
// container scrolls that way and the code names it; other changes are dropped.
int scrollBy(UIObject* o, std::uint32_t code, std::int32_t dx, std::int32_t dy, UIScrollBarRecord* r) {
  auto* c = static_cast<UIContainer*>(o);
  c->state |= kScrolling;
  if (!((c->scrollFlags & kUICScrollsH) && (code & kSBHorizontal))) dx = 0;
  if (!((c->scrollFlags & kUICScrollsV) && (code & kSBVertical))) dy = 0;
  // A backward step ends at 0: from position 30 a step of -100 becomes -30.
  if (dx < 0 && c->scrollX + dx < 0) dx = -c->scrollX;
  if (dy < 0 && c->scrollY + dy < 0) dy = -c->scrollY;
  LongRect area, clip;
  areasOf(o, &area, &clip);
  UICscrollBits(o, code, dx, dy, r, LongPoint{c->extentW, c->extentH}, &area, &clip);
  // A caller that passes its record repaints the bar itself after refreshing it; without a record
  // the repaint is requested here.
  if (!r) UICneedPaintScrollBar(o, code, nullptr);
  c->state &= ~kScrolling;
  return 0;
}
// Here x is the thumb's place in the track and y the room it has, both in pixels. This roughly
// reverses UICcalculateThumb: with range 1000, page 250, place 63 and room 126 the target is 750 *
// 63 / 126 = 375. A thumb with no room stands for position 0.
int scrollToThumb(UIObject* o, const UIScrollBarRecord& r, std::int32_t x, std::int32_t y) {
  auto* c = static_cast<UIContainer*>(o);
  const std::int32_t target = y ? std::int32_t(std::int64_t(r.range - r.page) * x / y) : 0;
  if (horizontalOf(r.code)) return scrollBy(o, kSBHorizontal, target - c->scrollX, 0, nullptr);
  return scrollBy(o, kSBVertical, 0, target - c->scrollY, nullptr);
}
void paintBar(UIObject* o, UIScrollBarRecord* r) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  // Bars are painted only into a device context and not on a printer.
  if (!m || !m->dc || (m->managerFlags & kUIMgrPrinter) || (c->state & kFrameDrawn)) return;
  RECT area{r->left, r->top, r->right, r->bottom};
  const bool vertical = !horizontalOf(r->code);
  if (vertical) area.bottom += r->cornerHeight;
  if (o->container) {
    LongRect visible;
    if (GlobalContainerClipRect(o, &visible)) {
      const RECT v = pixelsOfRect(m, visible);
      IntersectRect(&area, &area, &v);
    }
  }
  RECT box{};
  // Work is spared when the bar lies outside what is being painted.
  GetClipBox(m->dc, &box);
  RECT meet;
  if (!IntersectRect(&meet, &area, &box)) return;
  // The clipping set below must not reach later painting, so the context is restored at the end; a
  // return added in between would have to restore it too.
  const int saved = SaveDC(m->dc);
  IntersectClipRect(m->dc, area.left, area.top, area.right, area.bottom);
  ScrollBarDraw draw{};
  draw.style = vertical ? SCRL_VERTICAL : 0;
  SCRLdrawInit(nullptr, &draw);
  // The track and thumb are drawn from one pixel inside the arrows, and the arrows are drawn after
  // them and cover the overlap.
  const std::int32_t cut = r->arrow - 1;
  RECT track = vertical ? RECT{r->left, r->top + cut, r->right, r->bottom - cut}
                        : RECT{r->left + cut, r->top, r->right - cut, r->bottom};
  RECT thumb = vertical ? RECT{r->left, track.top + r->thumbPosition, r->right,
                               track.top + r->thumbPosition + r->thumbLength}
                        : RECT{track.left + r->thumbPosition, r->top, track.left + r->thumbPosition + r->thumbLength,
                               r->bottom};
  SCRLdrawThumb(m->dc, &draw, &track, &thumb);
  const std::uint32_t part = r->code & 0xF;
  if (r->pressed && (part == kSBPageBefore || part == kSBPageAfter))
    SCRLdrawPage(m->dc, &track, &thumb, vertical ? 1 : 0, int(part));
  const std::int32_t position = vertical ? c->scrollY : c->scrollX;
  RECT first = vertical ? RECT{r->left, r->top, r->right, r->top + r->arrow}
                        : RECT{r->left, r->top, r->left + r->arrow, r->bottom};
  UINT flags = (r->pressed && part == kSBFirstArrow) ? 0x20 : 0;
  // At the content's start the flag replaces the pressed one. A position of 0 does not count as
  // the start for a class that scrolls vertically by itself.
  if (position == 0 && !(vertical && (c->scrollFlags & kUICClassScrollsV))) flags = 0x10;
  SCRLdrawArrow(m->dc, &draw, &first, flags);
  RECT second = vertical ? RECT{r->left, r->bottom - r->arrow, r->right, r->bottom}
                         : RECT{r->right - r->arrow, r->top, r->right, r->bottom};
  const LongRect inner = innerUnitsOf(o);
  const std::int32_t size = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  const std::int32_t extent = vertical ? c->extentH : c->extentW;
  flags = (r->pressed && part == kSBSecondArrow) ? 0x21 : 0x1;
  // The end counts as reached one unit early, which absorbs a rest from rounding: extent 1000 with
  // size 250 does so from position 749.
  if (extent - 1 <= size + position) flags = 0x11;
  SCRLdrawArrow(m->dc, &draw, &second, flags);
  SCRLdrawDestroy(nullptr, &draw);
  RestoreDC(m->dc, saved);
  c->state &= ~kFrameDrawn;
}
// The point in pixels along the record's axis, from the bar's start.
std::int32_t alongBar(UIObject* o, const UIScrollBarRecord& r, std::int32_t x, std::int32_t y) {
  UIManager* m = UIOmanager(o);
  LongPoint in{x, y}, p{x, y};
  if (m) UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, &p, &in, 1);
  return horizontalOf(r.code) ? p.x - r.left : p.y - r.top;
}
// The object's own scroll-bar operation: a class that steps by its rows or lines steps so
// while the mouse holds a part too.
using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
ScrollBarOp scrollBarOf(UIObject* o) {
  // Going through the object's slot lets a class override how far a step goes; the general
  // operation serves when the slot is empty.
  ScrollBarOp own = UIop<ScrollBarOp>(o, kSlotScrollBar);
  return own ? own : UIScrollBar;
}
// Runs the action of the pressed part once, at the point (thumb: dragged there).
void partAction(UIObject* o, UIScrollBarRecord* r, std::int32_t x, std::int32_t y) {
  auto* c = static_cast<UIContainer*>(o);
  const std::uint32_t axis = r->code & (kSBHorizontal | kSBVertical);
  const std::uint32_t part = r->code & 0xF;
  if (part == kSBThumb) {
    // Taking off the offset kept at the press holds the same spot of the thumb under the mouse:
    // pressed at 60 with the thumb at 40, the offset is 20, and a move to 75 puts the thumb at 55.
    const std::int32_t at = alongBar(o, *r, x, y) - r->dragOffset;
    const std::int32_t room = trackOf(*r) - r->thumbLength;
    // In frame mode the drag only records where the frame stands, ignoring places outside the
    // track; the content scrolls on release. Otherwise the place is limited to the track and
    // scrolled to at once.
    if (c->state & kFrameMode) {
      if (at >= 0 && at + r->thumbLength <= trackOf(*r)) r->framePosition = at;
      return;
    }
    scrollBarOf(o)(o, axis | 4, std::max(0, std::min(at, room)), room, r);
    return;
  }
  scrollBarOf(o)(o, axis | part, 0, 0, nullptr);
}
}  // namespace

// The low four bits of the code choose the operation and the axis bits the bars. What x and y mean
// depends on the operation: a point, a distance, a target, or the thumb's place and room. Release,
// press, move and geometry do nothing without a record. The result is 0 for all but the hit test.
int UIScrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, UIScrollBarRecord* r) {
  auto* c = static_cast<UIContainer*>(o);
  UIManager* m = UIOmanager(o);
  const std::uint32_t op = code & 0xF;
  const bool horizontal = horizontalOf(code);
  const LongRect inner = innerUnitsOf(o);
  switch (op) {
    case 0:
    case 1: {
      // A line is 16 pixels, converted to position units.
      const LongPoint line = unitsOfPixels(m, LongPoint{16, 16});
      const std::int32_t d = op == 0 ? -(horizontal ? line.x : line.y) : (horizontal ? line.x : line.y);
      return horizontal ? scrollBy(o, kSBHorizontal, d, 0, r) : scrollBy(o, kSBVertical, 0, d, r);
    }
    case 2:
    case 3: {
      const std::int32_t page = horizontal ? inner.right - inner.left : inner.bottom - inner.top;
      const std::int32_t d = op == 2 ? -page : page;
      return horizontal ? scrollBy(o, kSBHorizontal, d, 0, r) : scrollBy(o, kSBVertical, 0, d, r);
    }
    case 4:
    case 5: {
      UIScrollBarRecord own;
      if (!r) UICscrollBarGeometry(o, code, r = &own);
      // Operation 5 respects frame mode and then only records the place; operation 4 scrolls in
      // either case.
      if (op == 5 && (c->state & kFrameMode)) {
        if (x >= 0 && x + r->thumbLength <= trackOf(*r)) r->framePosition = x;
        return 0;
      }
      return scrollToThumb(o, *r, x, y);
    }
    case 6:
      return scrollBy(o, code, (code & kSBHorizontal) ? -c->scrollX : 0, (code & kSBVertical) ? -c->scrollY : 0, r);
    case 7:
      // Asks for more than can be scrolled and leaves the cut to UICscrollBits: extent 1000,
      // position 300 and size 250 ask for 700, get 450 and end at 750.
      return scrollBy(o, code, (code & kSBHorizontal) ? c->extentW - c->scrollX : 0,
                      (code & kSBVertical) ? c->extentH - c->scrollY : 0, r);
    case 8: {
      if (!r) return 0;
      // The last thumb place is taken while frame mode is still on, so it is recorded as the
      // frame's place and scrolled to just once below.
      if ((r->code & 0xF) == kSBThumb) partAction(o, r, x, y);
      c->state &= ~kTracking;
      if (c->state & kFrameMode) {
        r->thumbPosition = r->framePosition;
        c->state &= ~(kFrameMode | kFrameDrawn);
        scrollToThumb(o, *r, r->thumbPosition, trackOf(*r) - r->thumbLength);
      }
      r->pressed = 0;
      UICneedPaintScrollBar(o, r->code, r);
      r->state = 0;
      return 0;
    }
    case 9: {
      if (!r) return 0;
      c->state |= kTracking;
      // Both axes are tested whatever the code says, so one press handler serves both bars.
      const std::uint32_t hit = UICscrollBarHit(o, code | kSBHorizontal | kSBVertical, x, y);
      UICscrollBarGeometry(o, hit ? hit : code, r);
      // Set after the geometry, which clears the record. A press beside the bars leaves a code of
      // 0, and the move operation then runs no action.
      r->state = 0x4;
      r->code = hit;
      if ((hit & 0xF) == kSBThumb) {
        r->dragOffset = alongBar(o, *r, x, y) - r->thumbPosition;
        // A container that defers this axis switches to frame mode, with the frame starting where
        // the thumb is.
        if (c->scrollFlags & ((hit & kSBHorizontal) ? kUICDeferH : kUICDeferV)) {
          c->state |= kFrameMode;
          r->framePosition = r->thumbPosition;
        }
      }
      // The press runs its first action at once by way of the move operation.
      return UIScrollBar(o, (hit & (kSBHorizontal | kSBVertical)) | 14, x, y, r);
    }
    case 10: return scrollBy(o, code, x, y, r);
    case 11:
      return scrollBy(o, code, (code & kSBHorizontal) ? x - c->scrollX : 0, (code & kSBVertical) ? y - c->scrollY : 0,
                      r);
    case 12: return int(UICscrollBarHit(o, code, x, y));
    case 13: {
      UIScrollBarRecord own;
      if (!r) UICscrollBarGeometry(o, code, r = &own);
      paintBar(o, r);
      return 0;
    }
    case 14: {
      if (!r) return 0;
      const std::uint32_t part = r->code & 0xF;
      // An action repeats only while the point is still over the pressed part. The thumb is
      // exempt: it follows the mouse even when that leaves the bar.
      std::uint32_t under = UICscrollBarHit(o, r->code | kSBHorizontal | kSBVertical, x, y);
      if (part == kSBThumb) under = r->code;
      if (under == r->code && r->code) {
        const bool vertical = (r->code & kSBVertical) != 0;
        const std::int32_t size = vertical ? inner.bottom - inner.top : inner.right - inner.left;
        const std::int32_t extent = vertical ? c->extentH : c->extentW;
        const std::int32_t at = vertical ? c->scrollY : c->scrollX;
        // An arrow that has nothing left to scroll is not shown pressed and runs no action.
        if ((part == kSBFirstArrow && at == 0) || (part == kSBSecondArrow && size + at >= extent)) {
          r->pressed = 0;
        } else {
          partAction(o, r, x, y);
          // The action may have moved the thumb, so the geometry is computed again; since that
          // clears the record, the drag's own values are carried across it.
          const std::uint32_t keep = r->code, state = r->state;
          const std::int32_t drag = r->dragOffset, frame = r->framePosition;
          UICscrollBarGeometry(o, keep, r);
          r->state = state;
          r->dragOffset = drag;
          r->framePosition = frame;
          r->pressed = 1;
          UICneedPaintScrollBar(o, keep, r);
        }
      } else if (r->pressed) {
        // Sliding off the part releases it visually but keeps its code, so returning to it resumes
        // the action.
        r->pressed = 0;
        UICneedPaintScrollBar(o, r->code, r);
      }
      if (m) UIop<UIMupdateWindowOp>(m, kSlotUpdateWindow)(m);
      return 0;
    }
    case 15:
      if (r) UICscrollBarGeometry(o, code, r);
      return 0;
    default: return 0;
  }
}

// Brings the scroll position back into range after the inner size or the extent has changed. Gives
// 1 when a position was out of range, 0 when nothing had to be done.
int UICsetSize(UIObject* o) {
  auto* c = static_cast<UIContainer*>(o);
  const LongRect inner = innerUnitsOf(o);
  const std::int32_t s[2] = {inner.right - inner.left, inner.bottom - inner.top};
  const std::int32_t e[2] = {c->extentW, c->extentH};
  std::int32_t p[2] = {c->scrollX, c->scrollY};
  std::uint32_t code = 0;
  for (int axis = 0; axis < 2; ++axis) {
    std::int32_t next = p[axis];
    // Space past the content's end is closed up: size 400, extent 1000 and position 700 give 600.
    // Content that fits entirely goes back to 0.
    if (s[axis] < e[axis] && e[axis] < s[axis] + p[axis]) next = e[axis] - s[axis];
    if (s[axis] >= e[axis]) next = 0;
    if (next != p[axis]) {
      code |= axis == 0 ? kSBHorizontal : kSBVertical;
      p[axis] = next;
    }
  }
  if (!code) return 0;
  UIManager* m = UIOmanager(o);
  // Only an object that is not deferred, in a window whose manager is not holding changes back,
  // scrolls on screen. Otherwise the position is just stored, with no moved call and no painting.
  if (!(o->objectFlags & kUIODeferred) && m && m->window && !(m->deferral & 0x100)) {
    UIScrollBar(o, code | 11, p[0], p[1], nullptr);
  } else {
    if (code & kSBHorizontal) c->scrollX = p[0];
    if (code & kSBVertical) c->scrollY = p[1];
  }
  return 1;
}

namespace {
// The change along one axis that brings the chain into the visible span [low, high).
std::int32_t changeFor(const UIScrollRect* chain, std::int32_t point, std::int32_t fraction, std::int32_t low,
                       std::int32_t high, bool horizontal) {
  auto from = [&](const LongRect& r) { return horizontal ? r.left : r.top; };
  auto to = [&](const LongRect& r) { return horizontal ? r.right : r.bottom; };
  const std::int32_t span = high - low;
  const UIScrollRect* fits = chain;
  while (fits && to(fits->rect) - from(fits->rect) > span) fits = fits->next;
  std::int32_t change = 0;
  if (fits) {
    // The nearest edge decides, so the change is the smallest that shows the rectangle: for a span
    // of 0 to 100, a rectangle from 130 to 160 gives 60.
    if (from(fits->rect) < low)
      change = from(fits->rect) - low;
    else if (to(fits->rect) > high)
      change = to(fits->rect) - high;
    // The wider ones before it cover as much of the span as they can.
    for (const UIScrollRect* w = chain; w && w != fits; w = w->next) {
      // Continuing with that 60, a wider rectangle from 90 to 200 would start at 30 and leave a
      // gap before it. The change becomes 90, and the fitting rectangle is still in view at 40 to
      // 70.
      const std::int32_t start = from(w->rect) - change, end = to(w->rect) - change;
      if (start > low)
        change = from(w->rect) - low;
      else if (end < high)
        change = to(w->rect) - high;
    }
  } else if (point < low || point >= high) {
    // When no rectangle fits, the point is placed at its fraction of the span, counted in 1024ths:
    // span 100 from 0, point 250 and fraction 512 give 250 - 50 = 200, so the point lands in the
    // middle.
    change = point - low - std::int32_t(std::int64_t(span) * fraction / 1024);
  }
  return change;
}
}  // namespace

// Scrolls this container as far as needed, then passes the point and the chain, in the parent's
// coordinates, to the parent's own operation, and so on outward. Gives 1 when this container moved
// or the parent's operation reports a move.
int UICscrollIntoView(UIObject* o, UIScrollPoint* point, UIScrollRect* chain) {
  if (!o || !point || !chain) return 0;
  auto* c = static_cast<UIContainer*>(o);
  const bool manager = (o->objectFlags & kUIOManager) != 0;
  LongRect inner = innerUnitsOf(o);
  // A window manager shows its content through its window's client area.
  if (manager)
    if (UIManager* m = static_cast<UIManager*>(o); m->window) {
      RECT client{};
      GetClientRect(m->window, &client);
      const LongPoint size = unitsOfPixels(m, LongPoint{client.right - client.left, client.bottom - client.top});
      inner = LongRect{0, 0, size.x, size.y};
    }
  LongPoint change{0, 0};
  if (c->scrollFlags & kUICScrollsH) change.x = changeFor(chain, point->x, point->fx, inner.left, inner.right, true);
  // A class that scrolls vertically by itself gets no vertical change here.
  if ((c->scrollFlags & kUICScrollsV) && !(c->scrollFlags & kUICClassScrollsV))
    change.y = changeFor(chain, point->y, point->fy, inner.top, inner.bottom, false);
  int moved = 0;
  if ((change.x || change.y) && manager) {
    // The window shows the content from the scroll position on, up to the content's end.
    UIManager* m = static_cast<UIManager*>(o);
    const LongPoint was{c->scrollX, c->scrollY};
    // The inner limit is negative when the content is smaller than the window, so the comparison
    // with 0 has to come last.
    c->scrollX = std::max(0, std::min(c->scrollX + change.x, c->extentW - (inner.right - inner.left)));
    c->scrollY = std::max(0, std::min(c->scrollY + change.y, c->extentH - (inner.bottom - inner.top)));
    // From here on the change is what was really scrolled, not what was wanted; the coordinates
    // handed to the parent depend on it.
    change = LongPoint{c->scrollX - was.x, c->scrollY - was.y};
    moved = change.x || change.y;
    if (moved) {
      UIop<UIOmovedOp>(o, kSlotMoved)(o);
      if (m->window) InvalidateRect(m->window, nullptr, TRUE);
    }
  } else if (change.x || change.y) {
    const LongPoint was{c->scrollX, c->scrollY};
    const std::uint32_t axes = (change.x ? kSBHorizontal : 0) | (change.y ? kSBVertical : 0);
    auto own = UIop<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*)>(o, kSlotScrollBar);
    (own ? own : UIScrollBar)(o, axes | 10, change.x, change.y, nullptr);
    // The operation may limit the step or round it to pixels or rows, so the actual change is read
    // back from the position.
    change = LongPoint{c->scrollX - was.x, c->scrollY - was.y};
    moved = change.x || change.y;
  }
  UIObject* parent = o->container;
  // A manager, an object without a container and one that is its own container end the climb; the
  // last would otherwise recurse without end.
  if (manager || !parent || parent == o) return moved;
  // Into the container's coordinates: by this container's place in it, less the change, cut
  // to this container's area there.
  const auto* pc = static_cast<const UIContainer*>(parent);
  // Example: left 50, parent position 10 and change 60 give -20, so a rectangle starting at 130
  // here starts at 110 for the parent.
  const LongPoint by{o->left - pc->scrollX - change.x, o->top - pc->scrollY - change.y};
  const LongRect area{o->left - pc->scrollX + inner.left, o->top - pc->scrollY + inner.top,
                      o->left - pc->scrollX + inner.right, o->top - pc->scrollY + inner.bottom};
  std::vector<UIScrollRect> moved_chain;
  for (const UIScrollRect* r = chain; r; r = r->next) {
    LongRect out{r->rect.left + by.x, r->rect.top + by.y, r->rect.right + by.x, r->rect.bottom + by.y};
    LongRect cut;
    // A rectangle that lies wholly outside this container's area has nothing left after the cut
    // and is passed on uncut.
    if (!IntersectLongRect(&cut, &out, &area)) cut = out;
    moved_chain.push_back(UIScrollRect{cut, nullptr});
  }
  // The links are set only after the vector is complete, because growing it can move the elements.
  // They point into this local vector, so the chain is valid only during the parent's call.
  for (std::size_t i = 0; i + 1 < moved_chain.size(); ++i) moved_chain[i].next = &moved_chain[i + 1];
  UIScrollPoint p{point->x + by.x, point->y + by.y, point->fx, point->fy};
  auto up = UIop<int (*)(UIObject*, UIScrollPoint*, UIScrollRect*)>(parent, kSlotScrollIntoView);
  if (up && up(parent, &p, moved_chain.data())) moved = 1;
  return moved;
}
