// The Crosstab's cells laid out, scrolled and hit: the bounds of its cells, its columns scrolled
// and brought into view, the moves its cells ask for and the object under a point.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "fasttext.h"
#include "kelrun/ui/events.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/field.h"
#include "layoutrt/data.h"
#include "layoutrt/records.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/summary.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "recordsint.h"
#include "shapeops.h"
#include "crosstabint.h"

namespace layoutrt {
namespace lrcross {
// ---- Areas in design ------------------------------------------------------------------------
// The three areas stay aligned while one is resized in design: the rows stand 75 twips below
// the column area, the summaries 75 twips right of the categories, the summaries as tall as the
// categories and as wide as the column area. Moves go through the base operation, so they do not
// come back here.
void placeCell(UIObject* o, FormCell* c, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  if (!c) return;
  const LongRect r{left, top, right, bottom};
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, c, &r);
}
void crossSetChildBounds(UIObject* o, UIObject* child, const LongRect* given) {
  LongRect r = *given;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, &r);
  FormCrosstab* x = asCross(o);
  const FormMgr* f = formOf(o);
  if (!isCell(child) || !f || !(f->documentFlags & kFMDocDesign)) return;
  FormCell* column = x->columnCell;
  FormCell* rows = x->categoriesCell;
  FormCell* sums = x->summariesCell;
  FormCell* changed = asCell(child);
  const auto right = [](const FormCell* c) { return c->left + c->width; };
  const auto bottom = [](const FormCell* c) { return c->top + c->height; };
  if (changed == column) {
    const std::int32_t top = bottom(column) + kGap;
    for (FormCell* c : {rows, sums})
      if (c) placeCell(o, c, c->left, top, right(c), top + c->height);
  }
  if ((changed == rows || changed == sums) && rows && sums) {
    FormCell* other = changed == rows ? sums : rows;
    if (changed->top < other->top) placeCell(o, changed, changed->left, other->top, right(changed), other->top + changed->height);
    placeCell(o, other, other->left, other->top, right(other), bottom(changed));
  }
  if (changed == rows) {
    const std::int32_t left = right(rows) + kGap;
    for (FormCell* c : {sums, column})
      if (c) placeCell(o, c, left, c->top, left + c->width, bottom(c));
  }
  if (changed == sums) {
    if (rows && sums->left < right(rows) + kGap) {
      const std::int32_t left = right(rows) + kGap;
      placeCell(o, sums, left, sums->top, left + sums->width, bottom(sums));
    }
    if (column) placeCell(o, column, column->left, column->top, right(sums), bottom(column));
  }
  if (changed == column && sums) placeCell(o, sums, sums->left, sums->top, right(column), bottom(sums));
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

// A crosstab placed by the user (its first bounds taken while the document places it, and not
// while the document only lays out) starts with its three cells; one that holds cells, as a
// loaded or copied crosstab does, keeps them.
constexpr std::uint32_t kPlacingMask = 0x12, kPlacing = 0x2;
void crossBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  const FormMgr* f = formOf(o);
  if (!f || (f->interactionFlags & kPlacingMask) != kPlacing) return;
  if (static_cast<UIContainer*>(o)->first) return;
  FMcrosstabDefaultLayout(o);
}

// The vertical bar stands inside the grid's border; while the crosstab runs its thumb stands for
// the answer: the share of its records the rows show and where the first row is. Without an
// answer (in design, before a run) the thumb is 10 pixels, centred.
using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
// Horizontal scrolling moves the column headings and the summaries under them; the row
// headings stay. The visible width is the summaries area's (from the summaries cell's left to
// the inner right edge); the scroll position stays between 0 and what the columns reach past it.
std::int32_t visibleColumnsWidth(UIObject* o) {
  FormCrosstab* x = asCross(o);
  LongRect inner{0, 0, o->width, o->height};
  insetForGrid(o, &inner);
  return std::max<std::int32_t>(0, inner.right - (x->summariesCell ? x->summariesCell->left : 0));
}
std::int32_t columnsReach(UIObject* o) {
  FormCrosstab* x = asCross(o);
  std::int32_t right = 0;
  for (const FormCell* c = x->columnCell; c; c = c->nextCopy) right = std::max(right, c->left + c->width);
  for (const FormCell* c = x->summariesCell; c; c = c->nextCopy) right = std::max(right, c->left + c->width);
  LongRect inner{0, 0, o->width, o->height};
  insetForGrid(o, &inner);
  return std::max<std::int32_t>(0, right - inner.right);
}
// Scrolls the columns by a delta, kept inside their reach: 1 when the position changed.
int scrollColumns(UIObject* o, std::int32_t delta) {
  FormCrosstab* x = asCross(o);
  const std::int32_t to = std::clamp<std::int64_t>(std::int64_t(x->scrollX) + delta, 0, columnsReach(o));
  if (to == x->scrollX) return 0;
  x->scrollX = to;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  if (x->scrollFlags & (kUICBarH | kUICBarShownH)) UICneedPaintScrollBar(o, kSBHorizontal, nullptr);
  return 1;
}
// The categories cell and its copies do not scroll horizontally.
void crossChildOrigin(UIObject* o, UIObject* child, LongPoint* out) {
  baseOp<UICchildOriginOp>(kSlotChildOrigin)(o, child, out);
  if (isCell(child) && asCell(child)->kind == kCellCategories) out->x += asCross(o)->scrollX;
}

// Scrolling into view: horizontally the crosstab brings the first rectangle that fits the
// summaries area's width into it by the smallest shift (in run mode the area begins 75 twips
// into the summaries cell); when none fits, the point goes to its fraction of that width. The
// container's own scrolling does the rest (vertically, and up the containers).
using IntoViewOp = int (*)(UIObject*, UIScrollPoint*, UIScrollRect*);
int crossScrollIntoView(UIObject* o, UIScrollPoint* point, UIScrollRect* chain) {
  FormCrosstab* x = asCross(o);
  if (!point || !chain || !x->summariesCell || !(x->scrollFlags & kUICScrollsH))
    return baseOp<IntoViewOp>(kSlotScrollIntoView)(o, point, chain);
  LongRect inner{0, 0, o->width, o->height};
  insetForGrid(o, &inner);
  const std::int32_t from = x->summariesCell->left + (running(o) ? kGap : 0), to = inner.right;
  std::int32_t shift = 0;
  const UIScrollRect* fits = chain;
  while (fits && fits->rect.right - fits->rect.left > to - from) fits = fits->next;
  if (fits) {
    if (fits->rect.left < from) shift = fits->rect.left - from;
    else if (fits->rect.right > to) shift = fits->rect.right - to;
  } else if (to > from) {
    shift = point->x - (from + (to - from) / 1024 * point->fx);
  }
  int moved = shift ? scrollColumns(o, shift) : 0;
  // The rest, but for this horizontal scrolling, is the container's.
  const std::uint32_t flags = x->scrollFlags;
  x->scrollFlags &= ~kUICScrollsH;
  moved |= baseOp<IntoViewOp>(kSlotScrollIntoView)(o, point, chain);
  x->scrollFlags = flags;
  return moved;
}

// When the columns stop scrolling with the focus in a summaries copy that is not wholly in view
// any more, the focus goes to the copy of the same row nearest to it that is.
void focusIntoView(UIObject* o) {
  FormCrosstab* x = asCross(o);
  const FormMgr* f = formOf(o);
  if (!f || (f->documentFlags & kFMDocDesign) || !(x->state & kCrossRunning) || !x->summariesCell) return;
  const FormCell* at = FMcrosstabFocusedCopy(o);
  if (!at || at->kind != kCellSummaries) return;
  LongRect inner{0, 0, o->width, o->height};
  insetForGrid(o, &inner);
  const std::int32_t from = x->summariesCell->left, to = inner.right;
  const auto inView = [&](const FormCell* c) {
    return c->left - x->scrollX >= from && c->left - x->scrollX + c->width <= to;
  };
  if (inView(at)) return;
  const FormCell* nearest = nullptr;
  for (const FormCell* c = x->summariesCell; c; c = c->nextCopy)
    if (c->row == at->row && inView(c) &&
        (!nearest || std::abs(c->column - at->column) < std::abs(nearest->column - at->column)))
      nearest = c;
  if (!nearest) return;
  FMcrosstabMoveTo(o, nearest->row, nearest->column);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

int crossScrollBar(UIObject* o, std::uint32_t code, std::int32_t px, std::int32_t py, UIScrollBarRecord* r) {
  if (code & kSBHorizontal) {
    switch (code & 0xF) {
      case 0:
      case 1: {
        // A line is the container's: 16 pixels.
        LongPoint line{16, 16};
        if (UIManager* m = shapeForm(o)) UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &line, &line, 1);
        LongPoint zero{0, 0};
        if (UIManager* m = shapeForm(o)) UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &zero, &zero, 1);
        const std::int32_t step = std::max(1, line.x - zero.x);
        return scrollColumns(o, (code & 0xF) == 0 ? -step : step);
      }
      case 2: return scrollColumns(o, -visibleColumnsWidth(o));
      case 3: return scrollColumns(o, visibleColumnsWidth(o));
      case 7: return scrollColumns(o, columnsReach(o));
      case 10: return scrollColumns(o, px);
      case 11: return scrollColumns(o, px - asCross(o)->scrollX);
      case 8: {
        const int rc = baseOp<ScrollBarOp>(kSlotScrollBar)(o, code, px, py, r);
        focusIntoView(o);
        return rc;
      }
      default: break;
    }
  }
  if (code & kSBVertical) {
    const std::uint32_t op = code & 0xF;
    FormCrosstab* x = asCross(o);
    switch (op) {
      case 0:
      case 1: {
        // A line is a row: the summaries cell's height and the line under it.
        const std::int32_t row = x->summariesCell ? x->summariesCell->height + 1 : 1;
        return crossScrollBar(o, kSBVertical | 10, 0, op == 0 ? -row : row, r);
      }
      case 4: {
        // The thumb let go: the answer goes to the share of its records the thumb stands at.
        const int rc = baseOp<ScrollBarOp>(kSlotScrollBar)(o, code, px, py, r);
        if (!running(o) || !(x->state & kCrossRunning) || !x->table) return rc;
        std::int32_t free = py;
        if (free <= 0 && r) free = (r->bottom - r->top) - r->thumbLength - 2 * r->arrow;
        const std::int32_t fraction = std::int32_t(std::int64_t(std::max(0, px)) * 1024 / std::max(1, free));
        FormCell* at = FMcrosstabFocusedCopy(o);
        const int moved = FMresynchToFraction(at ? static_cast<UIObject*>(at) : o, x->table, fraction);
        UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
        if (moved == 0) FDMarriveRecord(o, x->table);
        return moved;
      }
      case 14: {
        // A press on the bar while the form runs: the arrows step the answer a record, the page
        // areas a window of rows; the thumb is the base's.
        if (!running(o)) break;
        const std::int32_t part = r ? std::int32_t(r->code & 0xF) : px;
        if (part == 5) break;
        if (part < 0 || part > 3) {
          OutputDebugStringA("unknown scroll\r\n");
          return 0;
        }
        if (!(x->state & kCrossRunning) || !x->table) return 0;
        const std::int32_t rows = part < 2 ? 1 : std::max<std::int32_t>(1, std::int32_t(x->table->windowSize));
        const int rc = FMcrosstabScrollRecords(o, part % 2 ? rows : -rows);
        return rc == kCannotMoveCode ? 0 : rc;
      }
      case 12:
        // The part under a point: only while the answer stands for the thumb.
        if (!running(o) || !(x->state & kCrossRunning) || !x->table || !x->table->cursor) return 0;
        break;
      case 11: return 0;
      default: break;
    }
  }
  const int rc = baseOp<ScrollBarOp>(kSlotScrollBar)(o, code, px, py, r);
  if (!r || !(code & kSBVertical) || (code & 0xF) != 15) return rc;
  FormCrosstab* x = asCross(o);
  UIManager* m = shapeForm(o);
  const Scale sc = scaleOf(m);
  std::int32_t border = 0;
  if (x->gridStyle == kCrossGrid3D) {
    LongPoint p[2] = {{0, 0}, {0, kStrip}};
    if (m) toPixels(m, p, 2);
    border = p[1].y - p[0].y;
  } else if (x->gridStyle != kCrossGridNone && sc.gapY >= 3) {
    border = sc.gapY;
  }
  r->top += border;
  r->bottom -= border;
  const std::int32_t track = (r->bottom - r->top) - 2 * r->arrow;
  TableLink* link = running(o) && (x->state & kCrossRunning) ? x->table : nullptr;
  if (!link || !link->cursor) {
    r->thumbLength = 10;
    r->thumbPosition = track / 2 - 5;
    r->range = 2 * r->page;
    return rc;
  }
  const LONG records = FMnumberRecords(link), visible = std::max<LONG>(1, link->windowSize);
  // All rows shown: the container's own thumb.
  if (records <= visible) return rc;
  const std::int64_t row = x->summariesCell ? x->summariesCell->height + 1 : 1;
  r->range = std::int32_t(std::min<std::int64_t>(INT32_MAX, std::int64_t(records) * row));
  const LONG first = FMseqNo(link) - link->currentRow;
  FormTableThumb(track, std::int32_t(visible), std::int32_t(records), std::int32_t(first), &r->thumbLength,
                 &r->thumbPosition);
  return rc;
}

// A cell keeps its place in the crosstab: a request that moves it is refused (the cell keeps its
// bounds, the delta is none, the answer 4); one that keeps its place (a resize) is the base's.
int crossChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* request, int mode) {
  if (isCell(child) && request && (request->left != child->left || request->top != child->top)) {
    *request = LongRect{child->left, child->top, child->left + child->width, child->top + child->height};
    if (delta) *delta = LongPoint{0, 0};
    return 4;
  }
  return baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(o, child, delta, request, mode);
}

// The strip between two areas that picks the edge of a cell for resizing.
constexpr std::int32_t kCrossGap = 75;
// Parts of a child-at-point answer: the body, a bottom edge and a right edge.
constexpr int kPartBody = 1, kPartBottomEdge = 7, kPartRightEdge = 5;

LongRect cellRect(const FormCell* c) { return LongRect{c->left, c->top, c->left + c->width, c->top + c->height}; }

// Hit test: while the designer picks outer objects first and nothing inside the crosstab is
// selected, a point on the crosstab hits the area it lies in. Picking outer objects first is a
// way of selecting, which only design does: in a running form a point finds the innermost shown
// object under it, the copy of a cell's objects that it lies on.
// The columns scroll under the summaries area's left edge: a point left of it finds the row
// headings where they stand, one right of it the columns where they are scrolled to.
UIObject* crossHitTest(UIObject* o, LongPoint point) {
  FormCrosstab* x = asCross(o);
  const LongPoint p{point.x - o->left, point.y - o->top};
  const std::int32_t clip = x->summariesCell ? x->summariesCell->left : 0;
  const std::int32_t scrolled = x->scrollX;
  if (p.x < clip) x->scrollX = 0;
  UIObject* hit = baseOp<UIOhitTestOp>(kSlotHitTest)(o, point);
  x->scrollX = scrolled;
  const FormMgr* f = FMrecord(shapeForm(o));
  if (hit == o && f && !(f->documentFlags & kFMDocDesign)) {
    UIObject* under = rcObjectUnder(o, LongPoint{p.x + (p.x < clip ? 0 : scrolled), p.y + x->scrollY});
    return under ? under : o;
  }
  if (hit != o || !f || !(f->displayFlags & 0x8000) || (x->selectState & kFOSelInside)) return hit;
  const auto shownLeft = [&](const FormCell* c) { return std::max(c->left - scrolled, clip); };
  if (FormCell* c = x->columnCell; c && p.x >= shownLeft(c) && p.y <= c->top + c->height) return c;
  if (FormCell* c = x->categoriesCell; c && p.x <= c->left + c->width && p.y >= c->top) return c;
  if (FormCell* c = x->summariesCell; c && p.x >= shownLeft(c) && p.y >= c->top) return c;
  return o;
}

// Child at point: on the crosstab's body, the strips around the summaries area pick the edge
// of the area beyond them: above it the column cell's bottom, below it the categories cell's
// bottom, left of it the categories cell's right edge, right of it the column cell's.
UIObject* crossChildAt(UIObject* o, LongPoint point, int* part) {
  int local = 0;
  int& hit = part ? *part : local;
  UIObject* found = FMdesignCallsOf().childAtPoint(o, point, &hit);
  FormCrosstab* x = asCross(o);
  if (found != o || hit != kPartBody || !x || !x->summariesCell) return found;
  LongRect r;
  GlobalObjectBounds(o, &r);
  const LongPoint p{point.x - r.left, point.y - r.top};
  const LongRect s = cellRect(x->summariesCell);
  auto pick = [&](FormCell* c, int edge) -> UIObject* {
    if (!c) return found;
    hit = edge;
    return c;
  };
  if (p.y < s.top && p.y >= s.top - kCrossGap) return pick(x->columnCell, kPartBottomEdge);
  if (p.y > s.bottom && p.y <= s.bottom + kCrossGap) return pick(x->categoriesCell, kPartBottomEdge);
  if (p.x < s.left && p.x >= s.left - kCrossGap) return pick(x->categoriesCell, kPartRightEdge);
  if (p.x > s.right && p.x <= s.right + kCrossGap) return pick(x->columnCell, kPartRightEdge);
  return found;
}

// The link the crosstab's data comes from: the answer's source while it runs, else its table.
TableLink* sourceOf(FormCrosstab* x) { return FMcrosstabSource(x); }
}  // namespace lrcross
}  // namespace layoutrt
