// The table frame in the designer: the parts of the frame under the mouse (the heading line,
// the row line, a column's right edge, a column of the heading row), the drags that start on
// them (a column widened or, pulled to its least width, deleted; a column moved; the header or
// the row record made higher or lower), the Insert key that adds a column, and the column
// changes and geometric edits those drags and the column properties make.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kelrun/ui/events.h"
#include "layoutrt/field.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "layoutrt/status.h"
#include "objsvc/scroll_forms.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrtabledrag {
constexpr int kPress = 0x8002, kRelease = 2;
constexpr int kInsertKey = 45;
// How close (twips) to a line the mouse takes it; the least height of a heading or row band.
constexpr std::int32_t kSlack = 30, kLeastBand = 120, kLeastColumn = 7, kLeastOuterColumn = 240;
// The zone beyond a moved column's target that must be in view (half of it at the outer columns).
constexpr std::int32_t kMoveZone = 210;

// The drag record: signed values by position.
//   11, 12: lowest line, line at the start, -, current line, pointer y at the start
//   13:     lowest edge, (same), edge at the start, -, current edge, pointer x at the start
//   14:     target column, -, left and right of the target's span
struct DragRecord {
  std::int32_t v[7];
};

FormTable* asTable(UIObject* o) { return static_cast<FormTable*>(o); }
FormMgr* formOf(const UIObject* o) { return FMrecord(shapeForm(o)); }
bool designing(const UIObject* o) {
  const FormMgr* f = formOf(o);
  return f && (f->documentFlags & kFMDocDesign);
}
DragRecord* dragOf(FormTable* t) { return static_cast<DragRecord*>(t->dragRecord); }
FormHeader* attachedHeader(const FormTable* t) {
  FormHeader* h = t->header;
  return h && !(h->headerFlags & kTHDetached) && rcHasChild(t, h) ? h : nullptr;
}
FormHeader* detachedHeader(const FormTable* t) {
  FormHeader* h = t->header;
  return h && (h->headerFlags & kTHDetached) && t->container && rcHasChild(t->container, h) ? h : nullptr;
}
// The heading line and the row line (frame coordinates): under the header's labels (its last 75
// twips are the gap above the rows), under the row record.
std::int32_t headingLine(const FormHeader* h) { return h->top + h->height - kTFGap; }
std::int32_t rowLine(const FormRecord* r) { return r->top + r->height; }
UIObject* partOf(FormTable* t, int kind) {
  return kind == kTFDragHeading ? static_cast<UIObject*>(attachedHeader(t)) : static_cast<UIObject*>(t->rowRecord);
}
std::int32_t innerWidth(FormTable* t) {
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  return std::max(0, inner.right - inner.left);
}
void invalidate(UIObject* o) {
  if (o) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

// The containers whose children stand in the frame's columns: the header, the row record and
// its copies.
std::vector<UIObject*> columnParts(FormTable* t) {
  std::vector<UIObject*> out;
  if (t->header && (attachedHeader(t) || detachedHeader(t))) out.push_back(t->header);
  for (FormRecord* r = t->rowRecord; r; r = r->nextCopy) out.push_back(r);
  return out;
}
std::vector<UIObject*> childrenOf(UIObject* part) {
  std::vector<UIObject*> out;
  for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next) out.push_back(c);
  return out;
}
void boundsChanged(UIObject* o, const LongRect& previous) {
  UIop<UIOboundsChangedOp>(o, kSlotBoundsChanged)(o, &previous);
}
// Moves the objects of the parts that start at or right of x by dx.
void moveRightOf(FormTable* t, std::int32_t x, std::int32_t dx) {
  for (UIObject* part : columnParts(t))
    for (UIObject* c : childrenOf(part))
      if (c->left >= x) {
        const LongRect before{c->left, c->top, c->left + c->width, c->top + c->height};
        c->left += dx;
        boundsChanged(c, before);
      }
}
// The objects of a column after its right end moved by dx: one that ended there follows it
// (when it grows), one that would stick out is narrowed.
void fitColumnObjects(FormTable* t, std::int32_t left, std::int32_t right, std::int32_t dx) {
  for (UIObject* part : columnParts(t))
    for (UIObject* c : childrenOf(part)) {
      if (!(c->left < right && c->left + c->width > left)) continue;
      const std::int32_t g = dx + (right - (c->left + c->width));
      if (g < 0 || (dx > 0 && c->left + c->width == right)) {
        const LongRect before{c->left, c->top, c->left + c->width, c->top + c->height};
        c->width = std::max<std::int32_t>(1, c->width + g);
        boundsChanged(c, before);
      }
    }
}

// ---- Showing the drag ------------------------------------------------------------------------
// The tracked line (or a moved column's target) inverted on the document's window.
void invertShown(FormTable* t) {
  DragRecord* r = dragOf(t);
  UIManager* m = shapeForm(t);
  if (!r || !m || !m->window) return;
  LongRect g{};
  GlobalObjectBounds(t, &g);
  const std::int32_t ox = g.left - t->scrollX - m->scrollX, oy = g.top - t->scrollY - m->scrollY;
  LongRect shown{};
  switch (t->dragKind) {
    case kTFDragHeading:
    case kTFDragRow: shown = LongRect{t->scrollX, r->v[3], t->scrollX + t->width, r->v[3]}; break;
    case kTFDragWidth: shown = LongRect{r->v[4], 0, r->v[4], t->height}; break;
    case kTFDragMove: shown = LongRect{r->v[2], 0, r->v[3], t->height}; break;
    default: return;
  }
  LongPoint p[2] = {{shown.left + ox, shown.top + oy}, {shown.right + ox, shown.bottom + oy}};
  toPixels(m, p, 2);
  HDC dc = GetDC(m->window);
  if (!dc) return;
  if (t->dragKind == kTFDragMove) {
    RECT box{p[0].x, p[0].y, p[1].x, p[1].y};
    DrawFocusRect(dc, &box);
  } else {
    PatBlt(dc, p[0].x, p[0].y, std::max(1L, long(p[1].x - p[0].x)), std::max(1L, long(p[1].y - p[0].y)), DSTINVERT);
  }
  ReleaseDC(m->window, dc);
}

// Moves the tracked line to the value: 1 when it moved.
int moveShown(FormTable* t, std::int32_t* shown, std::int32_t value) {
  if (value == *shown) return 0;
  invertShown(t);
  *shown = value;
  invertShown(t);
  return 1;
}

// ---- The drag steps ----------------------------------------------------------------------------
// A tracked value (frame coordinates) on the design grid when the document snaps to it.
std::int32_t snapped(FormTable* t, std::int32_t v, bool vertical) {
  const FormMgr* f = formOf(t);
  if (!f || !(f->displayFlags & kFMDispSnap)) return v;
  LongRect g{};
  GlobalObjectBounds(t, &g);
  const std::int32_t origin = vertical ? g.top - t->scrollY : g.left - t->scrollX;
  UIManager* m = shapeForm(t);
  return (vertical ? FMsnapToGridY(m, origin + v) : FMsnapToGridX(m, origin + v)) - origin;
}
// The span of column k clipped to the part of the frame in view.
void visibleSpan(FormTable* t, std::uint32_t k, std::int32_t* left, std::int32_t* right) {
  FormTableColumnExtent(t, k, left, right);
  const std::int32_t from = t->scrollX, to = t->scrollX + innerWidth(t);
  *left = std::clamp(*left, from, to);
  *right = std::clamp(*right, from, to);
}
bool fillLimits(FormTable* t, DragRecord* r, LongPoint at) {
  switch (t->dragKind) {
    case kTFDragHeading:
    case kTFDragRow: {
      UIObject* part = partOf(t, int(t->dragKind));
      if (!part) return false;
      r->v[0] = part->top + kLeastBand;
      r->v[1] = t->dragKind == kTFDragHeading ? headingLine(static_cast<FormHeader*>(part))
                                                : rowLine(static_cast<FormRecord*>(part));
      r->v[3] = r->v[1];
      r->v[4] = at.y;
      return true;
    }
    case kTFDragWidth: {
      if (t->dragColumn < 1 || t->dragColumn > t->columnCount) return false;
      std::int32_t left = 0, right = 0;
      FormTableColumnExtent(t, t->dragColumn, &left, &right);
      r->v[0] = r->v[1] = left + kLeastColumn;
      r->v[2] = r->v[4] = right;
      r->v[5] = at.x;
      return true;
    }
    case kTFDragMove:
      if (t->dragColumn < 1 || t->dragColumn > t->columnCount) return false;
      r->v[0] = std::int32_t(t->dragColumn);
      visibleSpan(t, t->dragColumn, &r->v[2], &r->v[3]);
      return true;
    default: return false;
  }
}
// A column moved towards the part of the frame out of view scrolls it into view by the hidden
// amount; the mouse goes back by as many pixels, so that it stays over the same column.
void scrollForMove(FormTable* t, std::uint32_t target, bool rightwards) {
  const std::int32_t zone = target == 1 || target == t->columnCount ? kMoveZone / 2 : kMoveZone;
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(t, target, &left, &right);
  const std::int32_t from = t->scrollX, to = t->scrollX + innerWidth(t);
  std::int32_t hidden = 0;
  if (rightwards && right + zone > to) hidden = right + zone - to;
  if (!rightwards && left - zone < from) hidden = -std::min(from, from - (left - zone));
  if (!hidden) return;
  const std::int32_t was = t->scrollX;
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  UIop<ScrollOp>(t, kSlotScrollBar)(t, kSBHorizontal | 11, std::max(0, was + hidden), 0, nullptr);
  const std::int32_t moved = t->scrollX - was;
  UIManager* m = shapeForm(t);
  if (!moved || !m) return;
  LongPoint p[2] = {{0, 0}, {moved, 0}};
  toPixels(m, p, 2);
  POINT at{};
  if (GetCursorPos(&at)) SetCursorPos(at.x - (p[1].x - p[0].x), at.y);
}
}  // namespace lrtabledrag
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrtabledrag;

int FormTableDragPartAt(const FormTable* t, LongPoint point, std::uint32_t* column) {
  std::uint32_t local = 0;
  std::uint32_t& k = column ? *column : local;
  k = 0;
  if (!t) return 0;
  const std::int32_t x = point.x + t->scrollX, y = point.y + t->scrollY;
  const FormHeader* h = attachedHeader(t);
  const FormRecord* row = t->rowRecord && rcHasChild(t, t->rowRecord) ? t->rowRecord : nullptr;
  if (h && y >= headingLine(h) - kSlack && y < headingLine(h) + kTFGap) return kTFDragHeading;
  if (row && y >= rowLine(row) - kTFGap - kSlack && y <= rowLine(row) + kSlack) return kTFDragRow;
  const std::int32_t top = h ? h->top : row ? row->top : 0, bottom = row ? rowLine(row) : t->height;
  if (y < top || y > bottom || !t->edges || t->columnCount == 0) return 0;
  for (std::uint32_t c = 1; c <= t->columnCount; ++c) {
    const std::int32_t edge = t->edges[c - 1];
    if (x >= edge - kTFColumnBand && x <= edge) {
      k = c;
      return kTFDragWidth;
    }
  }
  if (h && y < headingLine(h) && x < t->edges[t->columnCount - 1]) {
    k = FormTableColumnAt(t, x);
    return kTFDragSelect;
  }
  return 0;
}

int FormTableStartDrag(FormTable* t, LongPoint point) {
  if (!t) return 0;
  std::free(t->dragRecord);
  t->dragRecord = nullptr;
  auto* r = static_cast<DragRecord*>(std::calloc(1, sizeof(DragRecord)));
  if (!r) return 0;
  const LongPoint at{point.x + t->scrollX, point.y + t->scrollY};
  if (!fillLimits(t, r, at)) {
    std::free(r);
    return 0;
  }
  t->dragRecord = r;
  invertShown(t);
  return 1;
}

int FormTableTrackDrag(FormTable* t, LongPoint point) {
  DragRecord* r = t ? dragOf(t) : nullptr;
  if (!r) return 0;
  const LongPoint at{point.x + t->scrollX, point.y + t->scrollY};
  switch (t->dragKind) {
    case kTFDragHeading:
    case kTFDragRow: return moveShown(t, &r->v[3], std::max(r->v[0], snapped(t, r->v[1] + at.y - r->v[4], true)));
    case kTFDragWidth: return moveShown(t, &r->v[4], std::max(r->v[0], snapped(t, r->v[2] + at.x - r->v[5], false)));
    case kTFDragMove: {
      const auto target = std::uint32_t(r->v[0]);
      const bool left = at.x < r->v[2] && target > 1, right = at.x > r->v[3] && target < t->columnCount;
      if (!left && !right) return 0;
      std::uint32_t next = FormTableColumnAt(t, at.x);
      // Beyond the part in view: one further than the column under the mouse.
      if (right && at.x > t->scrollX + innerWidth(t)) next = std::min(next + 1, t->columnCount);
      next = std::clamp<std::uint32_t>(next, 1, t->columnCount);
      if (next == target) return 0;
      invertShown(t);
      r->v[0] = std::int32_t(next);
      scrollForMove(t, next, right);
      visibleSpan(t, next, &r->v[2], &r->v[3]);
      invertShown(t);
      return 1;
    }
    default: return 0;
  }
}

void FormTableEndDrag(FormTable* t) {
  DragRecord* r = t ? dragOf(t) : nullptr;
  if (!r) {
    if (t) t->dragKind = 0;
    return;
  }
  invertShown(t);
  const DragRecord d = *r;
  std::free(r);
  t->dragRecord = nullptr;
  const auto kind = int(t->dragKind);
  t->dragKind = 0;
  switch (kind) {
    case kTFDragWidth:
      if (d.v[4] > d.v[0]) {
        if (d.v[4] != d.v[2]) FormTableWidenColumn(t, d.v[4] - d.v[2]);
      } else {
        // Pulled to its least width, the column goes.
        FormTableChangeColumn(t, t->dragColumn ? t->dragColumn : 1, 0);
      }
      break;
    case kTFDragMove:
      if (std::uint32_t(d.v[0]) != t->dragColumn) FormTableMoveColumn(t, t->dragColumn, std::uint32_t(d.v[0]));
      break;
    case kTFDragHeading:
    case kTFDragRow:
      if (UIObject* part = partOf(t, kind)) FormTableGrowPart(t, part, d.v[3] - d.v[1]);
      break;
    default: break;
  }
  if (UIManager* m = shapeForm(t)) FMshowStatus(m, "");
  invalidate(t);
}

// ---- Column changes ----------------------------------------------------------------------------
int FormTableChangeColumn(FormTable* t, std::uint32_t p, std::int32_t w) {
  if (!t) return kRCCannotAccess;
  UIManager* d = shapeForm(t);
  if (w <= 0) {
    if (p < 1 || p > t->columnCount) return kRCIllegalValue;
    if (t->columnCount < 2) return kRCCannotAccess;
    std::int32_t left = 0, right = 0;
    FormTableColumnExtent(t, p, &left, &right);
    invalidate(t);
    invalidate(t->header);
    // The column's objects go; those right of it move into its place.
    for (UIObject* part : columnParts(t))
      for (UIObject* c : childrenOf(part))
        if (c->left < right && c->left + c->width > left) {
          UICinsertChild(part, c, 0, nullptr, 0);
          UIOdestroy(c);
        }
    if (int rc = FormTableDeleteColumn(t, p)) return rc;
    moveRightOf(t, right, -(right - left + kTFColumnBand));
    FormTableFitWidth(t, 0);
    invalidate(t);
    invalidate(t->header);
    return 0;
  }
  if (p > t->columnCount) return kRCIllegalValue;
  if (!d) return kRCCannotAccess;
  char text[64] = {};
  lrtable::unboundHeading(text, sizeof text);
  FormHeader* h = t->header && (attachedHeader(t) || detachedHeader(t)) ? t->header : nullptr;
  UIObject* label = h ? lrtable::newLabel(d, text) : nullptr;
  if (h && !label) return kFMOutOfMemory;
  UIObject* field = t->rowRecord ? FMcreateObjectOfClass(d, FMclassByName("Field")) : nullptr;
  if (t->rowRecord && !field) {
    UIOdestroy(label);
    return kFMOutOfMemory;
  }
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(t, std::max<std::uint32_t>(p, 1), &left, &right);
  const std::int32_t at = p == 0 ? left : right + kTFColumnBand / 2;
  const std::int32_t x = p == 0 ? kTFColumnBand : t->edges[p - 1];
  if (int rc = FormTableInsertColumns(t, p + 1, 1, w)) {
    UIOdestroy(label);
    UIOdestroy(field);
    return rc;
  }
  // The objects right of the insertion point make way for the new column.
  for (UIObject* part : columnParts(t))
    for (UIObject* c : childrenOf(part))
      if (c->left >= at) {
        const LongRect before{c->left, c->top, c->left + c->width, c->top + c->height};
        c->left += w + kTFColumnBand;
        boundsChanged(c, before);
      }
  if (label) {
    label->left = x;
    label->top = kTFGap;
    label->width = w;
    label->height = std::max(1, h->height - 2 * kTFGap);
    UICinsertChild(h, label, 1, nullptr, 0);
  }
  if (field) {
    field->left = x;
    field->top = 0;
    field->width = w;
    field->height = std::max(1, t->rowRecord->height - 1);
    UICinsertChild(t->rowRecord, field, 1, nullptr, 0);
  }
  FormTableFitWidth(t, 0);
  invalidate(t);
  invalidate(h);
  return 0;
}

void FormTableWidenColumn(FormTable* t, std::int32_t dx) {
  if (!t || !dx || !t->edges || t->columnCount == 0) return;
  const std::uint32_t k = std::clamp<std::uint32_t>(t->dragColumn, 1, t->columnCount);
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(t, k, &left, &right);
  auto resize = [&] {
    for (std::uint32_t c = k; c <= t->columnCount; ++c) t->edges[c - 1] += dx;
    moveRightOf(t, right + 1, dx);
    FormTableFitWidth(t, 0);
  };
  invalidate(t);
  invalidate(detachedHeader(t));
  // Growing, the frame makes room first; shrinking, the objects are narrowed first.
  if (dx > 0) resize();
  fitColumnObjects(t, left, right, dx);
  if (dx < 0) resize();
  invalidate(t);
  invalidate(detachedHeader(t));
}

void FormTableGrowPart(FormTable* t, UIObject* part, std::int32_t dh) {
  if (!t || !part || !dh) return;
  const bool heading = part == t->header;
  const std::int32_t top = part->top;
  invalidate(t);
  // The part's objects that would reach below it are made lower (never higher).
  const std::int32_t bottom = part->height + dh - (heading ? kTFGap : 0);
  for (UIObject* c : childrenOf(part)) {
    const std::int32_t g = bottom - (c->top + c->height);
    if (g < 0 && dh < 0) {
      const LongRect before{c->left, c->top, c->left + c->width, c->top + c->height};
      c->height = std::max<std::int32_t>(1, c->height + g);
      boundsChanged(c, before);
    }
  }
  auto* frame = static_cast<UIContainer*>(static_cast<UIObject*>(t));
  frame->extentH += dh;
  for (UIObject* c = frame->first; c; c = c->next) {
    const LongRect before{c->left, c->top, c->left + c->width, c->top + c->height};
    if (c == part) {
      c->height = std::max<std::int32_t>(1, c->height + dh);
      if (c->objectFlags & kUIOContainer) static_cast<UIContainer*>(c)->extentH += dh;
    } else if (c->top > top) {
      c->top += dh;
    } else {
      continue;
    }
    boundsChanged(c, before);
  }
  FormTableRebuild(t);
  invalidate(t);
}

void FormTableAdjustToBounds(FormTable* t, const LongRect* previous) {
  if (!t || !previous || !designing(t) || !t->rowRecord || !t->edges || t->columnCount == 0) return;
  if (t->frameState & (kTFFitting | kTFBuildingRows)) return;
  const std::int32_t was = previous->right - previous->left;
  if (was == t->width) return;
  // The side that moved: the left one when the right edge stayed.
  const bool left = previous->right == t->left + t->width;
  if (!(t->formFlags & kTFSizeToFit)) {
    FormTableFitWidth(t, 0);
    return;
  }
  // With SizeToFit the outer column on the moved side takes the change, at least 240 twips of
  // content wide.
  const std::uint32_t k = left ? 1 : t->columnCount;
  std::int32_t from = 0, to = 0;
  FormTableColumnExtent(t, k, &from, &to);
  const std::int32_t columns = t->edges[t->columnCount - 1];
  const std::int32_t dx = std::max(innerWidth(t) - columns, kLeastOuterColumn - (to - from));
  if (!dx) return;
  const std::uint32_t saved = t->dragColumn;
  t->dragColumn = k;
  t->formFlags &= ~kTFSizeToFit;
  FormTableWidenColumn(t, dx);
  t->formFlags |= kTFSizeToFit;
  t->dragColumn = saved;
  FormTableFitWidth(t, left);
}

namespace layoutrt {
namespace lrtabledrag {
// The column ColumnWidth works on: the first marked one in design, the focused one running.
std::uint32_t currentColumn(FormTable* t) {
  if (designing(t)) {
    const std::uint32_t k = FormTableSelectedColumn(t);
    return k < t->columnCount ? k + 1 : 0;
  }
  const FormMgr* f = formOf(t);
  return f ? lrtable::columnOfObject(t, f->activeObject) : 0;
}
}  // namespace lrtabledrag
}  // namespace layoutrt

int FormTableGetColumnWidth(FormTable* t, std::int32_t* width) {
  const std::uint32_t k = t ? currentColumn(t) : 0;
  if (k < 1 || k > t->columnCount || !t->edges) return kRCCannotAccess;
  *width = t->edges[k - 1] - (k > 1 ? t->edges[k - 2] : 0);
  return 0;
}

int FormTableSetColumnWidth(FormTable* t, std::uint32_t column, std::int32_t w) {
  if (!t) return kRCCannotAccess;
  if (w <= 0) return kRCIllegalValue;
  if (detachedHeader(t)) return kRCCannotAccess;
  const std::uint32_t k = column ? column : currentColumn(t);
  if (k < 1 || k > t->columnCount || !t->edges) return kRCCannotAccess;
  const std::int32_t present = t->edges[k - 1] - (k > 1 ? t->edges[k - 2] : 0);
  t->dragColumn = k;
  if (w != present) FormTableWidenColumn(t, w - present);
  FormTableRebuild(t);
  return 0;
}

int FormTableMoveToColumn(FormTable* t, std::uint32_t n) {
  FormRecord* copy = t && t->rowRecord ? rcCurrentCopy(t->rowRecord) : nullptr;
  UIManager* d = t ? shapeForm(t) : nullptr;
  const FormMgr* f = FMrecord(d);
  if (!copy || !f) return kRCIllegalValue;
  UIObject* active = f->activeObject;
  if (active && FMrunCalls().isInside(copy, active) && lrtable::columnOfObject(t, active) == n) return 0;
  int answer = kRCIllegalValue;
  for (UIObject* c = copy->first; c; c = c->next) {
    if (lrtable::columnOfObject(t, c) != n) continue;
    const bool takesFocus = FFisField(c) && (static_cast<FormObj*>(c)->formFlags & kFOTabStop);
    const int rc = takesFocus ? FMrunCalls().moveTo(d, c, 2) : FMrunCalls().doAction(d, c, kActFieldForward);
    if (rc != kUINotHandled) answer = rc;
  }
  return answer;
}

int FormTableMoveToRow(FormTable* t, std::int32_t n) {
  FormRecord* row = t ? t->rowRecord : nullptr;
  if (!row || !row->link) return kRCIllegalValue;
  UIManager* d = shapeForm(t);
  const FormMgr* f = FMrecord(d);
  FormRecord* to = n >= 1 ? FRrecordCopyAt(row, n - 1) : nullptr;
  if (!f || !to) return kRCIllegalValue;
  UIObject* target = f->activeObject;
  if (target && FMrunCalls().isInside(to, target)) return 0;
  if (target && target != static_cast<UIObject*>(t) && FMrunCalls().isInside(t, target)) {
    UIObject* same = FRobjectInRecord(target, to->row);
    return same && FMrunCalls().moveTo(d, same, 2) == 0 ? 0 : kRCIllegalValue;
  }
  const int rc = UIop<UICrecordActionOp>(to, kSlotRecordAction)(to, nullptr, kActFieldForward);
  return rc == kUINotHandled ? kRCCannotAccess : rc;
}

namespace layoutrt {
namespace lrtabledrag {
// The frame whose row record or attached header the part is, in design and not building.
FormTable* frameOfPart(UIObject* part) {
  UIObject* c = part ? part->container : nullptr;
  if (!c || !c->cls || c->cls->key != kFMTypeTableFrame || !designing(part)) return nullptr;
  FormTable* t = asTable(c);
  if (t->frameState & (kTFBuildingRows | kTFFitting)) return nullptr;
  if (part != static_cast<UIObject*>(t->rowRecord) && part != static_cast<UIObject*>(attachedHeader(t))) return nullptr;
  return t->columnCount && t->edges ? t : nullptr;
}
}  // namespace lrtabledrag

int rcClipToColumn(UIObject* part, UIObject* child, LongRect* r) {
  FormTable* t = lrtabledrag::frameOfPart(part);
  if (!t || !child || r->left >= r->right) return 0;
  const bool sized = r->right - r->left != child->width;
  std::int32_t at = (r->left + r->right) / 2;
  if (sized) at = r->left == child->left ? r->left : r->right - 1;
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(t, FormTableColumnAt(t, part->left + at), &left, &right);
  left -= part->left;
  right -= part->left;
  const LongRect was = *r;
  r->left = std::max(r->left, left);
  r->right = std::min(r->right, right);
  if (r->left >= r->right) {
    *r = was;
    return 0;
  }
  return r->left != was.left || r->right != was.right ? 1 : 0;
}

void rcGrowForChild(UIObject* part, UIObject* child) {
  FormTable* t = lrtabledrag::frameOfPart(part);
  if (!t || !child) return;
  const std::int32_t need = child->top + child->height + (part == static_cast<UIObject*>(t->header) ? kTFGap : 0);
  if (need > part->height) FormTableGrowPart(t, part, need - part->height);
}
}  // namespace layoutrt

std::uint32_t FormTableSelectedColumn(FormTable* t) {
  if (!t) return 0;
  if (!t->marks && t->columnCount) t->marks = static_cast<std::uint8_t*>(std::calloc(t->columnCount, 1));
  for (std::uint32_t k = 0; t->marks && k < t->columnCount; ++k)
    if (t->marks[k]) return k;
  return t->columnCount;
}

void FormTableSelectColumn(FormTable* t, std::uint32_t column, int only) {
  if (!t || t->columnCount == 0) return;
  if (!t->marks) t->marks = static_cast<std::uint8_t*>(std::calloc(t->columnCount, 1));
  if (!t->marks) return;
  if (only) {
    std::fill(t->marks, t->marks + t->columnCount, std::uint8_t(0));
    if (column >= 1 && column <= t->columnCount) t->marks[column - 1] = 1;
  } else if (column >= 1 && column <= t->columnCount) {
    t->marks[column - 1] = t->marks[column - 1] ? 0 : 1;
  }
  invalidate(t);
}

int FormTableDragHeight(FormTable* t, int kind, std::int32_t dh) {
  FormMgr* f = t ? formOf(t) : nullptr;
  UIObject* part = t ? partOf(t, kind) : nullptr;
  if (!f || !part) return kRCCannotAccess;
  if (!dh) return 0;
  const std::uint32_t saved = f->designCursorState;
  f->designCursorState = std::uint32_t(kind);
  const std::int32_t line = kind == kTFDragHeading ? headingLine(static_cast<FormHeader*>(part))
                                                     : rowLine(static_cast<FormRecord*>(part));
  const LongPoint from{part->left + part->width / 2 - t->scrollX, line - t->scrollY}, to{from.x, from.y + dh};
  invalidate(t);
  UIop<UIOmouseOp>(t, kSlotMouse)(t, kPress, from, 0);
  UIop<UIOmouseMovedOp>(t, kSlotMouseMoved)(t, to, MK_LBUTTON);
  UIop<UIOmouseOp>(t, kSlotMouse)(t, kRelease, to, 0);
  f->designCursorState = saved;
  invalidate(t);
  return 0;
}

namespace layoutrt {
namespace lrtabledrag {
// ---- The class operations ------------------------------------------------------------------------
// The hit test in design: over the frame's own parts (not over the objects in its rows and
// header, nor on a selected frame's nibs) the part's drag kind, the frame keeping the column.
UIObject* tableChildAt(UIObject* o, LongPoint point, int* part) {
  int local = 0;
  int& hit = part ? *part : local;
  FormTable* t = asTable(o);
  UIObject* found = baseOp<FOchildAtOp>(kFOSlotChildAt)(o, point, &hit);
  if (!designing(o)) return found;
  if (t->dragKind) {
    hit = int(t->dragKind);
    return o;
  }
  if (!found || (hit >= 2 && hit <= 10)) return found;
  if (found != o && found != static_cast<UIObject*>(t->header) && found != static_cast<UIObject*>(t->rowRecord))
    return found;
  LongRect g{};
  GlobalObjectBounds(o, &g);
  std::uint32_t column = 0;
  const int kind = FormTableDragPartAt(t, LongPoint{point.x - g.left, point.y - g.top}, &column);
  if (!kind) return found;
  t->dragColumn = column;
  hit = kind;
  return o;
}
int tableSetCursor(UIObject* o, int part) {
  LPCSTR id = nullptr;
  switch (part) {
    case kTFDragHeading:
    case kTFDragRow: id = IDC_SIZENS; break;
    case kTFDragWidth: id = IDC_SIZEWE; break;
    case kTFDragMove: id = IDC_ARROW; break;
    case kTFDragSelect: id = IDC_UPARROW; break;
    default: return FMdesignCallsOf().setCursor(o, part);
  }
  SetCursor(LoadCursorA(nullptr, id));
  return 1;
}
// The mouse: a press on a part (the document's cursor state) starts its drag; a press on a
// column of the heading row selects it (Shift toggles it and ends there) and moves it.
int tableMouse(UIObject* o, int kind, LongPoint point, int keys) {
  FormTable* t = asTable(o);
  FormMgr* f = formOf(o);
  const std::uint32_t state = f ? f->designCursorState : 0;
  if (kind == kPress && state > 10 && state <= std::uint32_t(kTFDragSelect)) {
    std::uint32_t drag = state;
    if (state == std::uint32_t(kTFDragSelect)) {
      const bool shift = (keys & MK_SHIFT) != 0;
      FormTableSelectColumn(t, t->dragColumn, !shift);
      if (shift) return 1;
      drag = kTFDragMove;
      f->designCursorState = drag;
    }
    t->dragKind = drag;
    if (FormTableStartDrag(t, point))
      t->frameState |= kTFUndoPending;
    else
      t->dragKind = 0;
    return 1;
  }
  if (kind == kRelease && t->dragKind) {
    FormTableEndDrag(t);
    return 1;
  }
  return baseOp<UIOmouseOp>(kSlotMouse)(o, kind, point, keys);
}
int tableMouseMoved(UIObject* o, LongPoint point, int keys) {
  FormTable* t = asTable(o);
  if (!t->dragKind) return baseOp<UIOmouseMovedOp>(kSlotMouseMoved)(o, point, keys);
  if (t->frameState & kTFUndoPending) {
    // The first move of a drag: what came before can no longer be undone.
    t->frameState &= ~kTFUndoPending;
    if (UIManager* m = shapeForm(o)) FMclearUndoStack(m);
  }
  FormTableTrackDrag(t, point);
  return 1;
}
// Insert adds an inch-wide column before the first marked one (after the last when none is).
int tableKeyboard(UIObject* o, int key, int flags, void* data) {
  FormTable* t = asTable(o);
  if (key == kInsertKey && designing(o)) {
    if (UIManager* m = shapeForm(o)) FMclearUndoStack(m);
    FormTableChangeColumn(t, FormTableSelectedColumn(t), kTFNewColumnWidth);
    return 1;
  }
  return baseOp<UIOkeyboardOp>(kSlotKeyboard)(o, key, flags, data);
}
}  // namespace lrtabledrag

void setupTableDrags(UIClassInfo* c) {
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(lrtabledrag::tableChildAt);
  c->ops[kFOSlotSetCursor] = reinterpret_cast<UIOpSlot>(lrtabledrag::tableSetCursor);
  c->ops[kSlotMouse] = reinterpret_cast<UIOpSlot>(lrtabledrag::tableMouse);
  c->ops[kSlotMouseMoved] = reinterpret_cast<UIOpSlot>(lrtabledrag::tableMouseMoved);
  c->ops[kSlotKeyboard] = reinterpret_cast<UIOpSlot>(lrtabledrag::tableKeyboard);
}
}  // namespace layoutrt
