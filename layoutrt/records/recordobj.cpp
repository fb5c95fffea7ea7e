// The Record: the record region of a form, bound to one table link; in a repeating container the
// master of a chain of record copies, one per further row of the link's window. Its records in
// documents, its copies (found by row, renumbered, shifted when the window scrolls) and the
// operations that keep copies apart from designed objects.
#include <algorithm>
#include <cstring>
#include <span>

#include "coresvc/drawprim.h"
#include "coresvc/tablelink.h"
#include "kelrun/ui/events.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "layoutrt/status.h"
#include "designcalls.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/pagerest.h"
#include "dataint.h"
#include "fasttext.h"
#include "recordsint.h"
#include "shapeops.h"
#include "designwindowcalls.h"

namespace layoutrt {
namespace lrrecord {
constexpr std::uint16_t kTagRecord = 11, kTagLook = 20;

FormRecord* asRecord(UIObject* o) { return static_cast<FormRecord*>(o); }

UIObject* recordCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormRecord* r = asRecord(o);
  r->scrollFlags &= ~(kUICRecordScope | kUICScrollsH | kUICScrollsV);
  r->master = r;
  r->colour = 0xFFFFFFFFu;
  r->pattern = FormPattern{0, 0};
  r->frame = FormFrame{0, 0x80000010u, 0};
  r->recordFlags |= kFRDeleteWhenEmpty;
  r->formFlags = (r->formFlags & ~(kFOAutoEmbed | kFORemovable)) | kFONotCopyable;
  o->layoutFlags |= kFOFitWidth | kFOFitHeight | kFOShrinkable;
  o->modeBits |= 0x100000;
  // The focus passes through the container to the objects of its records.
  o->modeBits |= kFDMAcceptsFocus;
  return o;
}

// A record that goes is no longer its container's master or row record.
int recordDestroy(UIObject* o) {
  UIObject* c = o->container;
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  if (rc != 1 || !c || !c->cls) return rc;
  if (c->cls->key == 38 && static_cast<FormMultiRecord*>(c)->master == asRecord(o))
    static_cast<FormMultiRecord*>(c)->master = nullptr;
  if (c->cls->key == kFMTypeTableFrame && static_cast<FormTable*>(c)->rowRecord == asRecord(o))
    static_cast<FormTable*>(c)->rowRecord = nullptr;
  return rc;
}

int recordLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  const std::uint16_t version = FMgetLoadVersion(kFMTypeRecord);
  if (version == 0) return kFMContinueRead;
  FormRecord* r = asRecord(o);
  bool damaged = false;
  const int rc = readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> b) {
    if (tag == kTagRecord) {
      // Versions 1 and 2 carry one more word after the master's id; version 1 a 32-bit row.
      const std::size_t rowBytes = version == 1 ? 4 : 2;
      const std::size_t need = 2 + 1 + rowBytes + 2 + (version <= 2 ? 2 : 0);
      if (b.size() < need) {
        damaged = true;
        return;
      }
      r->recordFlags = rcGet16(b, 0);
      r->linkId = b[2];
      r->link = nullptr;
      r->row = rowBytes == 4 ? std::int32_t(rcGet32(b, 3)) : std::int16_t(rcGet16(b, 3));
      r->masterId = rcGet16(b, 3 + rowBytes);
      r->master = nullptr;
      r->nextCopy = nullptr;
    } else if (tag == kTagLook) {
      if (b.size() < kRCLookBytes) {
        damaged = true;
        return;
      }
      rcUnpackLook(b.data(), &r->colour, &r->frame, &r->pattern);
    }
  });
  if (rc) return rc;
  if (damaged) return kFMBadFile;
  if (version < 4) r->scrollFlags |= kUICExtentFromChildren;
  if (version < 5) r->scrollFlags &= ~(kUICScrollsH | kUICScrollsV);
  if (version < 6) o->layoutFlags &= ~kFOBreakable;
  o->modeBits |= 0x100000;
  return 0;
}

int recordResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormRecord* r = asRecord(o);
  const std::uint16_t id = r->masterId;
  r->masterId = 0;
  // Copies are never stored: a record read from a file is a master, its own.
  if (id && !rcObjectFromId(table, count, id, kFMTypeRecord)) return kFMBadFile;
  r->master = r;
  if (int bound = rcBindLinkId(o, &r->linkId, &r->link)) return bound;
  return rc;
}

int recordSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormRecord* r = asRecord(o);
  std::uint8_t b[7];
  rcPut16(b, 0, r->recordFlags);
  b[2] = r->link ? std::uint8_t(r->link->linkId) : r->linkId;
  rcPut16(b, 3, std::uint32_t(r->row));
  rcPut16(b, 5, r->master ? UIOid(r->master, 0) : 0);
  return rcWriteWithLook(s, kTagRecord, b, sizeof b, kTagLook, r->colour, r->frame, r->pattern);
}

UIObject* recordClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormRecord* from = asRecord(o);
  FormRecord* to = asRecord(copy);
  to->master = to;
  to->nextCopy = nullptr;
  to->recordFlags = from->recordFlags;
  to->scrollFlags &= ~(kUICScrollsH | kUICScrollsV);
  copy->modeBits |= 0x100000;
  if (flags & 0x20) {
    // A copy of the design without its data binding.
    to->recordFlags &= ~(kFRCopy | kFRTableRow);
    to->link = nullptr;
    to->linkId = 0;
  } else {
    to->link = from->link;
    to->linkId = from->linkId;
    to->formFlags = (to->formFlags & ~kFORemovable) | kFONotCopyable;
  }
  to->colour = from->colour;
  to->frame = from->frame;
  if (to->frame.thickness == 0) to->frame.thickness = FMgetDefaultThickness(shapeForm(copy));
  to->pattern = from->pattern;
  to->row = from->row;
  return copy;
}

// Moves the link's cursor by n rows of its window; the data layer's current copy stays the row
// the cursor stands on, as its own moves keep it.
int moveCursor(TableLink* link, LONG n, LONG* moved) {
  const int rc = FMmoveRelative(link, n, moved);
  linkRun(link).copy = link->windowRow;
  return rc;
}

bool running(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}

// The objects of a row that shows no record are not drawn, but what they asked to repaint is
// done with the row: a request left pending would hold back their next one, and the row would
// stay blank when a record comes into it.
void repaintDone(UIObject* o) {
  o->modeBits &= ~kUIMRepaintPending;
  if (o->objectFlags & kUIOContainer)
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) repaintDone(c);
}

// Draws the record's box and, unless its row shows no record, its objects; in run mode the
// link is positioned on the record's row for the drawing and put back afterwards.
void recordDraw(UIObject* o, const LongRect* area) {
  FormRecord* r = asRecord(o);
  UIManager* m = shapeForm(o);
  r->recordFlags |= kFRDrawChildren;
  TableLink* link = r->link;
  const LONG was = link ? link->windowRow : 0;
  // The fields read their row while the copy draws; the copy the data layer returns to stays.
  const LONG savedCopy = link ? linkRun(link).savedCopy : 0;
  const int opened = link && running(o) ? FRopenRecord(r, 0) : 0;
  if (opened != 0 && r->row > 0) {
    r->recordFlags &= ~kFRDrawChildren;
    if (opened == 33907) r->drawOwed = 1;
  }
  if (m && m->dc) {
    const bool row = (r->recordFlags & kFRTableRow) != 0;
    if (!row) {
      FOBdrawBox(o, area, r->colour, r->pattern.colour, r->pattern.style, r->frame);
    } else if (!((r->colour & 0x40000000u) && (r->colour & 0xFFFFFF) == 0xFFFFFF && r->pattern.style == 0)) {
      RECT px = pixelRectOf(m, *area);
      DrawBox(m->dc, &px, r->colour & 0xFFFFFF, r->pattern.colour, r->pattern.style, FrameRec{5, 0xFFFFFFFFu, 1});
    }
  }
  if (r->recordFlags & kFRDrawChildren)
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  else
    repaintDone(o);
  if (link && link->windowRow != was) {
    LONG moved = 0;
    moveCursor(link, was - link->windowRow, &moved);
  }
  if (link) linkRun(link).savedCopy = savedCopy;
  o->modeBits &= ~kUIMRepaintPending;
  // The record unlocked, the copies left blank while it was locked show their rows again.
  if (link && !(link->recordState & TLR_LOCKED) && running(o))
    for (FormRecord* c = r->master ? r->master : r; c; c = c->nextCopy)
      if (c->drawOwed) {
        c->drawOwed = 0;
        UIop<UIOinvalidateOp>(c, kSlotInvalidate)(c, nullptr, 0);
      }
}

// A copy itself is never hit: the pointer reaches only the objects it shows (a click on a
// field of another row goes to that field).
UIObject* recordHitTest(UIObject* o, LongPoint p) {
  if (!(asRecord(o)->recordFlags & kFRCopy)) return baseOp<UIOhitTestOp>(kSlotHitTest)(o, p);
  if (!baseOp<UIOhitTestOp>(kSlotHitTest)(o, p)) return nullptr;
  auto* c = static_cast<UIContainer*>(o);
  return rcObjectUnder(o, {p.x - o->left + c->scrollX, p.y - o->top + c->scrollY});
}

int recordCanContain(UIObject* o, UIObject* child, int check) {
  if (asRecord(o)->recordFlags & kFRCopy) return kRCNoEmbed;
  if (child && child->cls && child->cls->key == 37) return kRCNoEmbed;
  if (check && child && (asRecord(o)->recordFlags & kFRTableRow) && o->container &&
      o->container->cls->key == kFMTypeTableFrame) {
    const UIManager* m = shapeForm(o);
    const FormMgr* f = FMrecord(const_cast<UIManager*>(m));
    if (f && (f->documentFlags & kFMDocDesign)) {
      const FormTable* frame = static_cast<const FormTable*>(o->container);
      LongRect b;
      ObjectBounds(child, &b);
      const std::int32_t centre = std::int32_t((std::int64_t(b.left) + b.right) / 2) + o->left;
      std::int32_t left = 0, right = 0;
      FormTableColumnExtent(frame, FormTableColumnAt(frame, centre), &left, &right);
      if (frame->columnCount == 0 || b.left + o->left < left || b.right + o->left > right) return kUIDoesNotFit;
    }
  }
  return baseOp<UICcanContainOp>(kSlotCanContain)(o, child, check);
}

// A frame's row record keeps a child that is moved or resized in its column and grows for it.
int recordChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int keep) {
  if (asRecord(o)->recordFlags & kFRTableRow) rcClipToColumn(o, child, r);
  return baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(o, child, delta, r, keep);
}
void recordSetChildBounds(UIObject* o, UIObject* child, const LongRect* r) {
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, r);
  if (asRecord(o)->recordFlags & kFRTableRow) rcGrowForChild(o, child);
}

// TableName of a master record: it is emptied and bound to the named table (found or added in
// the data model), and a field for each of the table's fields is laid out in it; an empty name
// unbinds it. The objects bound through the record are told to bind again: those outside it by
// the scope that governs them (notice 13 asked before the change), else the record's own.
int bindRecord(FormRecord* r, const char* name) {
  UIObject* o = r;
  UIManager* d = shapeForm(o);
  const FormMgr* f = FMrecord(d);
  if (!f) return kRCCannotAccess;
  if ((f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign)) return kRCCannotAccess;
  UIObject* scope = rcRebindScope(o);
  if (!name || !*name) {
    UICemptyContainer(o);
    r->link = nullptr;
  } else {
    TableLink* link = nullptr;
    if (int rc = FMaddTableToDataModel(d, name, &link)) return rc;
    while (link->source) link = link->source;
    // The field descriptions come with the open table.
    if (link->cursorProps.fields == 0) FMopenAllTables(d);
    FMlinkBindingList list{};
    if (int rc = FMcollectLinkBindings(link, &list)) return rc;
    UICemptyContainer(o);
    r->link = link;
    // Labeled fields when the style sheet's record shows its fields labeled.
    std::uint32_t style = kFMLayoutIgnoreHeld;
    if (FormField* shown = FFfield(FMrecordProtoField(o)))
      style = shown->displayType == kFDLabeled ? style | kFMLayoutLabeled : style & ~kFMLayoutLabeled;
    const int rc = FMlayoutRecord(link, o, style, &list);
    FMfreeLinkBindings(&list);
    FMdesignCallsOf().computeExtent(o);
    if (rc) return rc;
  }
  if (scope)
    rcTellRebind(scope, r->link);
  else if (r->link)
    rcTellRebind(o, r->link);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  FMnotifyObjectChange(o, 134);
  return 0;
}

int recordPut(UIObject* o, std::uint32_t code, void* value) {
  const std::uint32_t id = code & 0xFFFF;
  FormRecord* r = asRecord(o);
  if ((r->recordFlags & kFRTableRow) && id == 31 && (code >> 16) == 0) return kRCReadOnly;
  // A frame's row is bound through its frame, which builds its columns from the table.
  if ((r->recordFlags & kFRTableRow) && id == 134 && (code >> 16) == 0 && o->container &&
      o->container->cls->key == kFMTypeTableFrame)
    return UIOputProperty(o->container, code, value);
  if ((r->recordFlags & kFRTableRow) && id == 32 && (code >> 16) == 0) {
    // A row's size: its height through the frame's row-line drag, then its width.
    if (!o->container || o->container->cls->key != kFMTypeTableFrame || !shapeForm(o)) return kRCCannotAccess;
    LongPoint size{};
    std::memcpy(&size, value, sizeof size);
    if (size.x < 0 || size.y < 0) return kRCIllegalValue;
    if (size.x == o->width && size.y == o->height) return 0;
    auto* frame = static_cast<FormTable*>(o->container);
    if (size.y != o->height)
      if (int rc = FormTableDragHeight(frame, kTFDragRow, size.y - o->height)) return rc;
    if (size.x == o->width) return 0;
    const LongPoint now{size.x, o->height};
    return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, const_cast<LongPoint*>(&now));
  }
  if (id == 134 && (code >> 16) == 0 && !(r->recordFlags & kFRCopy)) return bindRecord(r, static_cast<const char*>(value));
  if (id == 68 && (code >> 16) == 0) {
    std::int16_t on = 0;
    std::memcpy(&on, value, sizeof on);
    r->recordFlags = on ? (r->recordFlags | kFRDeleteWhenEmpty) : (r->recordFlags & ~kFRDeleteWhenEmpty);
    FMnotifyObjectChange(o, id);
    return 0;
  }
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
int recordGet(UIObject* o, std::uint32_t code, void* value) {
  const std::uint32_t id = code & 0xFFFF;
  const FormRecord* r = asRecord(o);
  if (r->recordFlags & kFRTableRow) {
    const std::uint32_t group = code >> 16;
    if ((group == 0 && id == 181) || (group == 5) || (group == 9 && (id == 51 || id == 52))) return kPRNotValid;
  }
  if (id == 68 && (code >> 16) == 0) {
    const std::int16_t on = (r->recordFlags & kFRDeleteWhenEmpty) ? 1 : 0;
    std::memcpy(value, &on, sizeof on);
    return 0;
  }
  if ((code >> 16) == 0 && rcIsRecordProperty(id)) return FRgetRecordProp(const_cast<FormRecord*>(r), id, value);
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

// Actions that the record does not handle go on to its container.
void passEvent(UIObject* o, void* event) { dsvtPass(o, static_cast<kelBasicEvent*>(event)); }
// Arriving in a record makes the row it shows the table's current record.
void recordArrive(UIObject* o, void* event) {
  FormRecord* r = asRecord(o);
  if (!r->link || !running(o)) return;
  rcMakeCurrent(r);
  // The thumb of the repeating container's bar shows where the table is now.
  if (UIObject* c = FRrepeatingContainer(o)) UICneedPaintScrollBar(c, kSBVertical, nullptr);
}

// The vertical bar of a repeating container: the container's bar with a thumb that stands for
// the master's table (the share of its records the rows show, where the current one is), a
// centred thumb of 10 pixels when the table is not counted.
int barGeometry(UIObject* o, FormRecord* master, std::uint32_t code, UIScrollBarRecord* r) {
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  const int rc = baseOp<ScrollOp>(kSlotScrollBar)(o, code, 0, 0, r);
  const std::int32_t track = (r->bottom - r->top) - 2 * r->arrow;
  TableLink* link = master ? master->link : nullptr;
  const bool counted = link && running(o) && link->cursor && !link->filter;
  if (!counted) {
    r->thumbLength = 10;
    r->thumbPosition = track / 2 - 5;
    return rc;
  }
  const LONG n = FMnumberRecords(link);
  const LONG p = FMseqNo(link) - link->windowRow + link->currentRow;
  if (link->windowSize < n) {
    r->range = std::int32_t(std::min<std::int64_t>(INT32_MAX, std::int64_t(n) * master->height));
    FormTableThumb(track, link->windowSize, n, p, &r->thumbLength, &r->thumbPosition);
  }
  return rc;
}
// A point of the document (position units) in pixels along the vertical bar from its top.
std::int32_t alongBar(UIObject* o, const UIScrollBarRecord& r, std::int32_t y) {
  LongPoint p{0, y};
  if (UIManager* m = UIOmanager(o)) UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, &p, &p, 1);
  return p.y - r.top;
}
// The part of the vertical bar under a point of the document, with the axis bit; 0 off the bar.
std::uint32_t barPart(UIObject* o, const UIScrollBarRecord& r, std::int32_t x, std::int32_t y) {
  auto* c = static_cast<UIContainer*>(o);
  if ((c->scrollFlags & (kUICBarV | kUICBarShownV)) != (kUICBarV | kUICBarShownV)) return 0;
  LongPoint p{x, y};
  if (UIManager* m = UIOmanager(o)) UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, &p, &p, 1);
  if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return 0;
  const std::int32_t at = p.y - r.top, length = r.bottom - r.top;
  if (at < r.arrow) return kSBVertical | kSBFirstArrow;
  if (at >= length - r.arrow) return kSBVertical | kSBSecondArrow;
  const std::int32_t thumb = r.arrow - 1 + r.thumbPosition;
  if (at < thumb) return kSBVertical | kSBPageBefore;
  if (at < thumb + r.thumbLength) return kSBVertical | kSBThumb;
  return kSBVertical | kSBPageAfter;
}

// After a table frame's rows moved by fewer rows than it shows: the window's pixels of the rows
// move by as many row heights and only the rows that came in are painted (not erased). False
// when the rows must be painted whole: no window, a multi-record, an object over the rows, or
// a part of them waiting to be painted already (its stale pixels would move with the rest).
bool scrollRowBits(UIObject* container, FormRecord* master, std::int32_t shift) {
  UIManager* d = shapeForm(container);
  FormRecord* second = master->nextCopy;
  if (!d || !d->window || container->cls->key != kFMTypeTableFrame || !second) return false;
  std::int32_t rows = 0;
  LongRect area{};
  for (FormRecord* r = master; r; r = r->nextCopy, ++rows) {
    LongRect b;
    GlobalObjectBounds(r, &b);
    if (r == master) area = b;
    area.bottom = std::max(area.bottom, b.bottom);
  }
  if (shift <= -rows || shift >= rows) return false;
  LongRect frame;
  GlobalObjectBounds(container, &frame);
  if (!IntersectLongRect(&area, &area, &frame) || ObjectAbove(d, container, &area)) return false;
  LongPoint corners[3] = {{area.left, area.top}, {area.right, area.bottom}, {0, second->top - master->top}};
  LongPoint origin{0, 0};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, corners, corners, 3);
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &origin, &origin, 1);
  const int pitch = corners[2].y - origin.y;
  const RECT px{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  RECT pending{}, meet{};
  if (pitch <= 0 || (GetUpdateRect(d->window, &pending, FALSE) && IntersectRect(&meet, &pending, &px))) return false;
  if (ScrollWindowEx(d->window, 0, -shift * pitch, &px, &px, nullptr, nullptr, SW_INVALIDATE) == ERROR)
    InvalidateRect(d->window, &px, FALSE);
  return true;
}

// Moving the focus into and out of records. A record whose row differs from the one being
// edited commits that edit first; a row without a record takes the focus only when it is the
// one after the last record (for a record to be appended there).
constexpr int kRefreshReason = 5, kCannotMoveThere = 33905;
bool anyLocked(UIObject* o) { return FDManyLocked(shapeForm(o)) != 0; }
bool blankCopy(const FormRecord* r) { return r->row > 0 && (r->selectState & kFOSelBlankRecord); }
// Whether a commit on leaving the record keeps the record locked: the destination's table is
// part of the record's walk and lies outside the record's repeating container.
int keepLocked(FormRecord* r, UIObject* destination, TableLink* to) {
  UIObject* container = FRrepeatingContainer(r);
  return to && TLpartOfVtuple(to, r->link) && !(container && FMrunCalls().isInside(container, destination)) ? 1 : 0;
}
void recordCanArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelMoveEvent*>(event);
  FormRecord* r = asRecord(o);
  TableLink* link = r->link;
  if (!link || !running(o) || e->errorCode) return;
  FormRecord* master = r->master ? r->master : r;
  if (e->reason != kRefreshReason && r->row != link->currentRow && anyLocked(o))
    if ((e->errorCode = FDMcommitCoeditObject(FMrecord(shapeForm(o)), r, link, 0, 0))) return;
  FormRecord* back = rcCurrentCopy(master);
  int rc = FRopenRecord(r, 0);
  if (rc && r->row > 0 && (rc == 8705 || rc == 8706)) {
    // A row without a record: only the one right after the last record may be entered.
    FormRecord* above = FRrecordCopyAt(master, r->row - 1);
    rc = above && FRopenRecord(above, 0) == 0 && !blankCopy(above) ? 0 : 8706;
    if (rc == 0) FRopenRecord(r, 0);
  }
  if (rc) {
    e->errorCode = rc;
    if (back) FRopenRecord(back, 0);
  }
}
void recordCanDepart(UIObject* o, void* event) {
  auto* e = static_cast<kelMoveEvent*>(event);
  FormRecord* r = asRecord(o);
  TableLink* link = r->link;
  if (!link || !running(o) || e->errorCode || e->reason == kRefreshReason || FMlinkTreeRefreshing(link) ||
      !anyLocked(o))
    return;
  UIObject* to = UIOfromHandle(e->destination);
  TableLink* toLink = to ? FMgetObjectTable(to) : nullptr;
  UIManager* d = shapeForm(o);
  if (toLink && toLink != link && FMdependsOnTable(toLink, link) > 0)
    e->errorCode = FDMpostObjectRecord(d, toLink, to, 1);
  else
    e->errorCode = FDMcommitCoeditObject(FMrecord(d), r, link, keepLocked(r, to, toLink), 0);
}
void recordDepart(UIObject* o, void* event) {
  auto* e = static_cast<kelMoveEvent*>(event);
  FormRecord* r = asRecord(o);
  TableLink* link = r->link;
  if (!link || !running(o) || e->errorCode) return;
  if (e->reason != kRefreshReason && !FMlinkTreeRefreshing(link) && anyLocked(o)) {
    UIObject* to = UIOfromHandle(e->destination);
    TableLink* toLink = to ? FMgetObjectTable(to) : nullptr;
    e->errorCode = FDMcommitCoeditObject(FMrecord(shapeForm(o)), r, link, keepLocked(r, to, toLink), 0);
  }
  // A row left without a record shows as blank again.
  if (blankCopy(r)) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gRecordProperties[] = {
    {37, std::uint32_t(offsetof(FormRecord, colour)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(FormRecord, colour) + 3), nullptr, 0xB03},
    {2, std::uint32_t(offsetof(FormRecord, pattern)), nullptr, 0x307},
    {5, std::uint32_t(offsetof(FormRecord, frame)), nullptr, 0x307},
    {68, 0, nullptr, 0x327},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {181, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
};
#pragma GCC diagnostic pop
}  // namespace lrrecord

// ---- What the containers share ---------------------------------------------------------------
void rcPut16(std::uint8_t* b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void rcPut32(std::uint8_t* b, std::size_t at, std::uint32_t v) {
  rcPut16(b, at, v);
  rcPut16(b, at + 2, v >> 16);
}
std::uint16_t rcGet16(std::span<const std::uint8_t> b, std::size_t at) {
  return at + 2 <= b.size() ? std::uint16_t(b[at] | b[at + 1] << 8) : 0;
}
std::uint32_t rcGet32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(rcGet16(b, at)) | std::uint32_t(rcGet16(b, at + 2)) << 16;
}
void rcPackLook(std::uint8_t* out, std::uint32_t colour, const FormFrame& frame, const FormPattern& pattern) {
  rcPut32(out, 0, colour);
  out[4] = frame.style;
  rcPut32(out, 5, frame.colour);
  rcPut16(out, 9, std::uint16_t(frame.thickness));
  rcPut32(out, 11, pattern.colour);
  out[15] = pattern.style;
}
void rcUnpackLook(const std::uint8_t* in, std::uint32_t* colour, FormFrame* frame, FormPattern* pattern) {
  const std::span<const std::uint8_t> b(in, kRCLookBytes);
  *colour = rcGet32(b, 0);
  frame->style = in[4];
  frame->colour = rcGet32(b, 5);
  frame->thickness = std::int16_t(rcGet16(b, 9));
  pattern->colour = rcGet32(b, 11);
  pattern->style = in[15];
}
int rcWriteWithLook(BIOSTRUCT* s, std::uint16_t tag, const std::uint8_t* body, std::size_t n, std::uint16_t lookTag,
                    std::uint32_t colour, const FormFrame& frame, const FormPattern& pattern) {
  if (int rc = writeClassRecord(s, tag, body, n)) return rc;
  std::uint8_t look[kRCLookBytes];
  rcPackLook(look, colour, frame, pattern);
  if (int rc = writeClassRecord(s, lookTag, look, sizeof look)) return rc;
  return FOBtagEndOfRecord(s);
}
FormRecord* rcCloneChain(UIObject* source, UIObject* copy, const FormRecord* master) {
  auto* to = static_cast<FormRecord*>(rcClonedChild(source, copy, master));
  FormRecord* last = to;
  for (FormRecord* r = master ? master->nextCopy : nullptr; r && last; r = r->nextCopy) {
    auto* c = static_cast<FormRecord*>(rcClonedChild(source, copy, r));
    if (!c) break;
    c->master = to;
    last->nextCopy = c;
    last = c;
  }
  if (last) last->nextCopy = nullptr;
  return to;
}
namespace {
// The container an object read from a file names: resolved already, or still its 1-based number.
UIObject* containerInFile(const UIObject* o, UIObject* const* table, std::uint32_t count) {
  const std::uintptr_t n = reinterpret_cast<std::uintptr_t>(o->container);
  return n >= 1 && n <= count ? table[n - 1] : o->container;
}
}  // namespace
bool rcInFileUnder(const UIObject* child, const UIObject* container, UIObject* const* table, std::uint32_t count) {
  return child && container && containerInFile(child, table, count) == container;
}
bool rcInFileBeside(const UIObject* a, const UIObject* b, UIObject* const* table, std::uint32_t count) {
  return a && b && containerInFile(a, table, count) == containerInFile(b, table, count);
}
bool rcHasChild(const UIObject* container, const UIObject* child) {
  if (!container || !child || !(container->objectFlags & kUIOContainer)) return false;
  for (const UIObject* c = static_cast<const UIContainer*>(container)->first; c; c = c->next)
    if (c == child) return true;
  return false;
}
UIObject* rcObjectFromId(UIObject* const* table, std::uint32_t count, std::uint16_t id, std::uint32_t classKey) {
  if (id == 0 || id > count) return nullptr;
  UIObject* o = table[id - 1];
  return o && o->cls && o->cls->key == classKey ? o : nullptr;
}
int rcBindLinkId(UIObject* o, std::uint8_t* linkId, TableLink** link) {
  if (*linkId == 0) return 0;
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  // Read outside a document (a clip): the id waits for the document the object is placed in.
  if (!FMrecord(m)) return 0;
  TableLink* l = FMtableFromID(m, *linkId);
  if (!l) return kFMBadFile;
  *link = l;
  *linkId = 0;
  return 0;
}
// The children of a clone stand in the order of the source's: the clone's counterpart of a child.
UIObject* rcClonedChild(UIObject* source, UIObject* copy, const UIObject* child) {
  if (!child) return nullptr;
  UIObject* c = static_cast<UIContainer*>(copy)->first;
  for (UIObject* s = static_cast<UIContainer*>(source)->first; s && c; s = s->next) {
    if (s == child) return c->cls == child->cls ? c : nullptr;
    // The clone's children are the source's that were cloned (not the transient ones).
    if (!(s->objectFlags & kUIODeferred) && !(s->modeBits & kUIMNotStored)) c = c->next;
  }
  return nullptr;
}

void rcPassEvent(UIObject* o, void* event) { lrrecord::passEvent(o, event); }

int rcMakeCurrent(FormRecord* r) {
  if (int rc = FRopenRecord(r, 1)) return rc;
  FDMmakeCurrent(r->link);
  // The data layer's moves count from the copy that shows the current record.
  FDMlinkRun& run = linkRun(r->link);
  run.copy = r->link->windowRow;
  run.savedCopy = run.copy;
  return 0;
}

bool rcIsRecordProperty(std::uint32_t id) {
  switch (id) {
    case 82: case 97: case 134: case 145: case 146: case 147: case 150: case 151: case 163: case 175: case 179: case 180:
    case 186: case 208: case 214: return true;
    default: return false;
  }
}
FormRecord* rcCurrentCopy(FormRecord* master) {
  TableLink* link = master ? master->link : nullptr;
  if (!link) return master;
  const LONG row = link->currentRow >= 0 ? link->currentRow : link->windowRow;
  FormRecord* r = FRrecordCopyAt(master, row);
  return r ? r : master;
}

std::int32_t rcFollowCursor(UIObject* container, FormRecord* master) {
  TableLink* link = master ? master->link : nullptr;
  if (!link || link->windowSize <= 1) return 0;
  const LONG w = link->windowSize, r = link->windowRow;
  if ((r >= 0 && r < w) || (r < 0 && (link->recordState & TLR_BOF))) return 0;
  // A move that left the set keeps the current copy where it was (a set move keeps its row,
  // a step past the edge stays on the edge row).
  const FDMlinkRun& run = linkRun(link);
  const LONG edge = r >= w ? w - 1 : 0;
  const LONG target = run.setSize == w && run.copy >= 0 && run.copy < w ? run.copy : edge;
  const LONG shift = r - target;
  if (shift == 0) return 0;
  link->windowRow -= shift;
  // The current record moved with the window when the move made it current.
  if (link->currentRow >= 0) link->currentRow = std::clamp<LONG>(link->currentRow - shift, 0, w - 1);
  FRshiftRecordCopies(master, std::int32_t(shift));
  const bool bits = lrrecord::scrollRowBits(container, master, std::int32_t(shift));
  if (!bits) UIop<UIOinvalidateOp>(container, kSlotInvalidate)(container, nullptr, 0);
  UICneedPaintScrollBar(container, kSBVertical, nullptr);
  // The form hears that the rows scrolled under the link.
  if (UIManager* d = shapeForm(container)) {
    FOnotice n{};
    n.link = link;
    n.value = std::uint32_t(shift);
    n.code = 36;
    FMnotify(d, &n);
  }
  return bits ? std::int32_t(shift) : 0;
}

void rcClaimSet(TableLink* link, LONG rows) {
  if (!link) return;
  FDMlinkRun& run = linkRun(link);
  run.setSize = rows;
  if (run.copy >= rows) run.copy = rows - 1;
}

int rcScrollBar(UIObject* o, FormRecord* master, std::uint32_t code, std::int32_t x, std::int32_t y,
                UIScrollBarRecord* r) {
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  const ScrollOp parent = baseOp<ScrollOp>(kSlotScrollBar);
  const std::uint32_t op = code & 0xF;
  if (!(code & kSBVertical)) return parent(o, code, x, y, r);
  UIManager* d = shapeForm(o);
  if (op == 14) {
    if (!lrrecord::running(o)) return parent(o, code, x, y, r);
    // The arrows and the page areas move through the table.
    static const int kActions[4] = {kActDataPriorRecord, kActDataNextRecord, kActDataPriorSet, kActDataNextSet};
    // The part pressed: 0 and 1 the arrows, 2 and 3 the pages, 5 the thumb.
    const std::int32_t part = r ? std::int32_t(r->code & 0xF) : x;
    if (part >= 0 && part <= 3) {
      FormRecord* at = master && master->link ? FRrecordCopyAt(master, master->link->windowRow) : nullptr;
      return FMrunCalls().doAction(d, at ? static_cast<UIObject*>(at) : o, kActions[part]);
    }
    // The thumb positions the table where it is let go (the release), not while it is dragged.
    if (part == 5) return 0;
    OutputDebugStringA("unknown scroll\r\n");
    return 0;
  }
  if (op == 4 && master && master->link && lrrecord::running(o)) {
    // The thumb stands for the whole table: let go at x of a free track of y pixels, the
    // table goes to that share of its records (the rows keep no scroll offset of their own).
    const std::int32_t free = y > 0 ? y : 1;
    const std::int32_t fraction = std::int32_t(std::int64_t(std::max(0, x)) * 1024 / free);
    FormRecord* at = rcCurrentCopy(master);
    return FMresynchToFraction(at ? static_cast<UIObject*>(at) : o, master->link, fraction);
  }
  // The bar's geometry with the thumb standing for the table: painting, hit tests and presses
  // all go by it (the frame's own scroll offset stays 0).
  if (op == 15 && r) return lrrecord::barGeometry(o, master, code, r);
  if (op == 13 && !r) {
    UIScrollBarRecord own;
    lrrecord::barGeometry(o, master, kSBVertical | 15, &own);
    return parent(o, code, x, y, &own);
  }
  if (op == 12 && (code & kSBVertical)) {
    UIScrollBarRecord own;
    lrrecord::barGeometry(o, master, kSBVertical | 15, &own);
    if (const std::uint32_t part = lrrecord::barPart(o, own, x, y)) return int(part);
    return parent(o, code & ~kSBVertical, x, y, r);
  }
  if (op == 9 && r && lrrecord::running(o)) {
    UIScrollBarRecord own;
    lrrecord::barGeometry(o, master, kSBVertical | 15, &own);
    const std::uint32_t part = lrrecord::barPart(o, own, x, y);
    if (!part) return parent(o, code & ~kSBVertical, x, y, r);
    *r = own;
    r->code = part;
    r->state = 0x4;
    static_cast<UIContainer*>(o)->state |= 0x1;  // the mouse tracks the bar until the release
    if ((part & 0xF) == kSBThumb) {
      r->dragOffset = lrrecord::alongBar(o, own, y) - own.thumbPosition;
      r->pressed = 1;
      return 0;
    }
    return rcScrollBar(o, master, kSBVertical | 14, x, y, r);
  }
  return parent(o, code, x, y, r);
}

// The notifications a record answers itself; the others go to FormObj's handling.
std::uint32_t recordNotify(UIObject* o, FOnotice* n) {
  constexpr std::uint32_t kNoticeLinkOfObject = 3, kNoticeRebind = 4, kNoticeBoundObjects = 5, kNoticeRelink = 11,
                          kNoticeScope = 13;
  FormRecord* r = lrrecord::asRecord(o);
  const bool copy = r->master && r->master != r;
  switch (n->code) {
    case kNoticeLinkOfObject:
      // The table link that governs the record's objects: its own, at its row.
      n->link = r->link;
      n->field = 0;
      n->value = std::uint32_t(r->row);
      return 0;
    case kNoticeBoundObjects:
    case kNoticeScope:
      // The record answers for what it holds: it is the data-bound object a search finds (a
      // copy stands for its master and is passed over) and the scope its objects bind in.
      if (n->code == kNoticeBoundObjects) {
        if (copy) return 0;
        if (n->object == o) {
          n->object = nullptr, n->link = nullptr, n->field = 0, n->value = 0;
          return 0;
        }
      }
      n->object = o;
      n->link = r->link;
      return (copy ? 0x80u : 0x100u) | (r->link ? 0u : 0x800u);
    case 6: {
      // The data model was read again: the link becomes its counterpart there (none when the
      // table left it), marked when both carry the same stored name.
      const FormMgr* f = FMrecord(shapeForm(o));
      TableLink* in = r->link && f && f->dataModel ? FMtableInDataModel(f->dataModel, r->link) : nullptr;
      const bool named = r->link && in && r->link->moniker > 0xFFFF && in->moniker > 0xFFFF &&
                         lstrcmpiA(reinterpret_cast<const char*>(r->link->moniker), reinterpret_cast<const char*>(in->moniker)) == 0;
      r->recordFlags = named ? (r->recordFlags | kFRSameNameLink) : (r->recordFlags & ~kFRSameNameLink);
      r->link = in;
      r->dataOwner = nullptr;
      break;
    }
    case 12: {
      // The record asked about gives up its table: a frame's row for the whole frame; a master
      // of the form's master table leaves its container showing one record of it.
      if (n->object != o) break;
      if ((r->recordFlags & kFRTableRow) && o->container && o->container->cls->key == kFMTypeTableFrame) {
        n->object = o->container;
        return FOnotify(o->container, n);
      }
      if (!copy && r->link && (r->link->linkOptions & 0x1)) rcTellRecordCount(o->container, 1, o);
      r->link = nullptr;
      return 1;
    }
    case kNoticeRebind:
    case kNoticeRelink:
      // Bound again (4: into the data model): the record's link is the top of its alias chain;
      // its objects hear the notice after it.
      if (r->link && !(n->code == kNoticeRebind && copy)) {
        if (n->code == kNoticeRebind)
          if (const FormMgr* f = FMrecord(shapeForm(o)); f && f->dataModel)
            if (TableLink* in = FMtableInDataModel(f->dataModel, r->link)) r->link = in;
        while (r->link->source) r->link = r->link->source;
      }
      break;
    default: break;
  }
  return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n);
}

void setupRecord(UIClassInfo* c) {
  c->objectSize = sizeof(FormRecord);
  c->flags = 0x801;
  c->version = 6;
  c->oldestVersion = 1;
  c->minReader = 5;
  lrrecord::gRecordProperties[0].choices = PRchoiceTable("PRcolorValue");
  c->properties = lrrecord::gRecordProperties;
  c->propertyCount = int(std::size(lrrecord::gRecordProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrrecord::recordCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrrecord::recordDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrrecord::recordLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lrrecord::recordResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrrecord::recordSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrrecord::recordClone);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(lrrecord::recordHitTest);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrrecord::recordDraw);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(lrrecord::recordCanContain);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(lrrecord::recordChildMoveRequest);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(lrrecord::recordSetChildBounds);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrrecord::recordPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrrecord::recordGet);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(recordNotify);
  // On report pages a record's container places it (a grid's cell, a table frame's row). What
  // is left of a record split at a page's end is the list of its objects still to place, with
  // their own states; a table frame row keeps the same list. Both are released (each object
  // releasing its state with the same discard flag) and duplicated as the placed-object base's.
  c->ops[kFOSlotFreeContinuation] = reinterpret_cast<UIOpSlot>(RMplacedFreeState);
  c->ops[kFOSlotCopyContinuation] = reinterpret_cast<UIOpSlot>(RMplacedCopyState);
  setupRecordPublishing(c);
  FMsetOwnHandler(kFMTypeRecord, kEvAction, rcPassEvent);
  FMsetOwnHandler(kFMTypeRecord, kEvArrive, lrrecord::recordArrive);
  FMsetOwnHandler(kFMTypeRecord, kEvCanArrive, lrrecord::recordCanArrive);
  FMsetOwnHandler(kFMTypeRecord, kEvCanDepart, lrrecord::recordCanDepart);
  FMsetOwnHandler(kFMTypeRecord, kEvDepart, lrrecord::recordDepart);
  // Not built: the notifications of records other than the link of an object, and rebinding.
}
}  // namespace layoutrt

using namespace layoutrt;

UIObject* layoutrt::rcObjectUnder(UIObject* container, LongPoint p) {
  auto* c = static_cast<UIContainer*>(container);
  UIObject* last = c->first ? c->first->prev : nullptr;
  for (UIObject* child = last; child; child = child == c->first ? nullptr : child->prev) {
    if (!(child->objectFlags & kUIOVisible)) continue;
    UIObject* hit = UIop<UIOhitTestOp>(child, kSlotHitTest)(child, p);
    if (!hit) continue;
    if (hit == child && (child->objectFlags & kUIOContainer)) {
      auto* cc = static_cast<UIContainer*>(child);
      if (UIObject* deeper = rcObjectUnder(child, {p.x - child->left + cc->scrollX, p.y - child->top + cc->scrollY}))
        return deeper;
    }
    return hit;
  }
  return nullptr;
}

FormRecord* FRrecordCopyAt(FormRecord* record, std::int32_t row) {
  if (!record) return nullptr;
  int guard = 0;
  for (FormRecord* r = record->master ? record->master : record; r && guard < 100000; r = r->nextCopy, ++guard)
    if (r->row == row) return r;
  return nullptr;
}

void FRsetRow(FormRecord* copy, std::int32_t row) {
  if (!copy) return;
  copy->row = row;
  FOnotice n{};
  n.link = copy->link;
  n.value = std::uint32_t(row);
  n.code = 9;
  FOnotify(copy, &n);
}

void FRswapCopyContents(FormRecord* a, FormRecord* b) {
  if (!a || !b || a == b) return;
  std::swap(a->colour, b->colour);
  std::swap(a->pattern, b->pattern);
  std::swap(a->frame, b->frame);
  a->selectState = (a->selectState & ~kFOSelBlankRecord) | (b->selectState & kFOSelBlankRecord);
  std::swap(a->first, b->first);
  // A cached tab order lists the children: it goes with them.
  std::swap(a->orderList, b->orderList);
  for (FormRecord* r : {a, b})
    for (UIObject* c = r->first; c; c = c->next) c->container = r;
}

void FRshiftRecordCopies(FormRecord* record, std::int32_t n) {
  if (!record || n == 0) return;
  FormRecord* master = record->master ? record->master : record;
  std::int32_t window = 0;
  for (FormRecord* r = master; r; r = r->nextCopy) ++window;
  if (master->link && master->link->windowSize > 0) window = std::min<std::int32_t>(window, master->link->windowSize);
  const std::int32_t step = n < 0 ? -n : n;
  const std::int32_t w = window - step;
  if (w > 0) {
    if (n > 0)
      for (std::int32_t r = 0; r < w; ++r) FRswapCopyContents(FRrecordCopyAt(master, r), FRrecordCopyAt(master, r + n));
    else
      for (std::int32_t r = window - 1; r >= step; --r)
        FRswapCopyContents(FRrecordCopyAt(master, r), FRrecordCopyAt(master, r - step));
  }
  for (FormRecord* r = master; r; r = r->nextCopy) FRsetRow(r, r->row);
  if (UIManager* m = shapeForm(master)) FMsetNeedsCompile(m, 1);
}

int FRopenRecord(FormRecord* record, int arrive) {
  TableLink* link = record ? record->link : nullptr;
  if (!link) return 0;
  const LONG want = record->row, have = link->windowRow;
  int rc = 0;
  if (want != have) {
    // A locked record is not left for drawing another row.
    if (!arrive && (link->recordState & TLR_LOCKED)) {
      OutputDebugStringA("FRopenRecord: cannot move now!\r\n");
      return 33907;
    }
    LONG moved = 0;
    rc = lrrecord::moveCursor(link, want - have, &moved);
    if (!rc && moved != want - have) rc = 8706;
  }
  if (!rc && !(link->recordState & TLR_CURRENT) && want > 0) rc = 8706;
  if (rc)
    record->selectState |= kFOSelBlankRecord;
  else
    record->selectState &= ~kFOSelBlankRecord;
  return rc;
}

void FormTableThumb(std::int32_t track, std::int32_t window, std::int32_t records, std::int32_t position,
                    std::int32_t* length, std::int32_t* at) {
  // Wide products: a track of pixels times a count of records overflows 32 bits.
  const std::int64_t n = std::max<std::int64_t>(1, records);
  std::int64_t thumb = std::int64_t(std::max(0, track)) * std::max(0, window) / n;
  if (thumb <= 10) thumb = 10;
  const std::int64_t free = std::max<std::int64_t>(0, std::int64_t(track) - thumb);
  *length = std::int32_t(thumb);
  if (position < 2)
    *at = 0;
  else if (position < records)
    *at = std::int32_t(std::int64_t(position) * free / n);
  else
    *at = std::int32_t(free + 1);
}

int FRgetRecordProp(FormRecord* record, std::uint32_t id, void* value) {
  if (!record) return kRCCannotAccess;
  FRopenRecord(record, 0);
  TableLink* link = record->link;
  const DWORD state = link ? link->recordState : 0;
  auto logical = [&](bool on) {
    const std::int16_t v = link && on ? 1 : 0;
    std::memcpy(value, &v, sizeof v);
    return 0;
  };
  auto number = [&](LONG n) {
    const std::int32_t v = link ? std::int32_t(n) : 0;
    std::memcpy(value, &v, sizeof v);
    return 0;
  };
  switch (id) {
    case 82: return logical(link && (linkRun(link).runState & kRunEnds));  // FlyAway: posted out of the range
    case 97: return logical(link && (link->linkOptions & TLO_READ_ONLY));
    case 145: {  // Editing: the form of the record is in edit mode
      const FormMgr* f = FMrecord(shapeForm(record));
      return logical(f && (f->runState & kFMRunEditing));
    }
    case 208: return logical(link && (linkRun(link).runState & kRunGuard));  // Refresh: being refreshed
    case 134: {  // TableName: the link's own name when it was given one, else its table's whole name
      char* out = static_cast<char*>(value);
      out[0] = 0;
      if (link) FMfmtTable(link, out, 256, 0xC21);
      return 0;
    }
    case 146: return number(link ? FMnumberRecords(link) : 0);
    case 147: return number(link ? FMseqNo(link) : 0);
    case 150: {
      const std::int32_t v = record->row + 1;
      std::memcpy(value, &v, sizeof v);
      return 0;
    }
    case 151: return logical(state & 0x800);
    case 163: return logical(state & TLR_LOCKED);
    case 175: return number(link ? FMrecNo(link) : 0);
    case 179: return logical((state & TLR_EOF) || (record->selectState & kFOSelBlankRecord));
    case 180: return logical(state & TLR_NEW);
    case 186: return logical(link && FMrecDeleted(link));
    case 214: return logical(link && !(link->linkOptions & 0x40));
    default: OutputDebugStringA("FRgetRecordProp: bad prop\r\n"); return kPRNotValid;
  }
}

FormRecord* FRenclosingRecord(UIObject* object) {
  for (UIObject* o = object; o; o = o->container)
    if (o->cls && o->cls->key == kFMTypeRecord) return static_cast<FormRecord*>(o);
  return nullptr;
}

UIObject* FRobjectInRecord(UIObject* object, std::int32_t row) {
  FormRecord* r = FRenclosingRecord(object);
  if (!r) return nullptr;
  FormRecord* master = r->master ? r->master : r;
  FormRecord *c = master, *previous = master;
  while (c && c->row != row) {
    previous = c;
    c = c->nextCopy;
  }
  // A row past the copies: the last copy; before them: the master.
  if (!c) c = row < 0 ? master : previous;
  if (object == r) return c;
  const int at = FMdesignCallsOf().objectIndex(r, object);
  return at > 0 ? FMdesignCallsOf().objectAt(c, at) : nullptr;
}

int FRhasRecordContainer(UIObject* object) {
  for (UIObject* c = object ? object->container : nullptr; c; c = c->container)
    if (c->cls && c->cls->key == kFMTypeRecord) return 1;
  return 0;
}

// ---- Moving through the records of repeating containers --------------------------------------
// A move that stays inside the rows' window moves the focus to the same object of the row it
// reaches, and arriving there makes that record current; a move that takes the table past the
// window scrolls the rows and puts the focus back on the same object of the row now showing the
// record. Posting, inserting, deleting and refreshing keep the focus on the same field of the
// record they leave current.
namespace layoutrt {
namespace lrnav {
// Focus moves of the navigation and those made for posting, inserting, deleting and refreshing.
constexpr int kUserMove = 1, kRefreshMove = 5;
constexpr int kEndOfTable = 8706;

UIObject* focusOf(UIManager* d) {
  if (UIObject* f = FMdesignWindowCallsOf().focusField(d)) return f;
  const FormMgr* f = FMrecord(d);
  return f ? f->activeObject : nullptr;
}
bool blankMark(const FormRecord* r) { return (r->selectState & kFOSelBlankRecord) != 0; }
bool runningForm(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}
// The focus in a copy of the chain: the focused object, else null.
UIObject* focusInChain(UIManager* d, const FormRecord* master) {
  UIObject* focus = focusOf(d);
  const FormRecord* r = focus ? FRenclosingRecord(focus) : nullptr;
  return r && (r->master ? r->master : r) == master ? focus : nullptr;
}
// The focus goes to the object's counterpart in the row (the copy itself for a Record); nothing
// when it is there already.
int refocus(UIManager* d, UIObject* focus, std::int32_t row) {
  UIObject* to = FRobjectInRecord(focus, row < 0 ? 0 : row);
  if (!to || to == focus) return 0;
  return FMrunCalls().moveTo(d, to, kRefreshMove);
}
// Whether the copy shows a record; the table is put back on the row it stood on.
bool showsRecord(FormRecord* copy) {
  TableLink* link = copy->link;
  const LONG was = link->windowRow;
  const bool shown = FRopenRecord(copy, 0) == 0;
  if (link->windowRow != was) {
    LONG moved = 0;
    lrrecord::moveCursor(link, was - link->windowRow, &moved);
  }
  return shown;
}
bool silentCode(int code) { return code >= 33902 && code <= 33927; }
}  // namespace lrnav
using namespace lrnav;

FormRecord* rcContainerMaster(UIObject* container) {
  if (!container || !container->cls) return nullptr;
  if (container->cls->key == kFMTypeTableFrame) return static_cast<FormTable*>(container)->rowRecord;
  if (container->cls->key == 38) return static_cast<FormMultiRecord*>(container)->master;
  return nullptr;
}

// The handler of actions of table frames and multi-records: the record moves of their table go
// with the focus; the others go on to the container.
void rcContainerAction(UIObject* o, void* event) {
  auto* e = static_cast<kelActionEvent*>(event);
  FormRecord* master = rcContainerMaster(o);
  if (!e->errorCode && master && master->link && runningForm(shapeForm(o)) && FRcontainerAction(master, e)) return;
  rcPassEvent(o, event);
}

// A repeating container about to take the focus: refused while its table is refreshed, else the
// record of its table is posted first.
constexpr int kDuringRefresh = 33092;
void rcContainerCanArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelMoveEvent*>(event);
  if (FMeventFailed(nullptr, e)) return;
  FormRecord* master = rcContainerMaster(o);
  TableLink* link = master ? master->link : nullptr;
  if (link && (link->recordState & TLR_BRACKET))
    e->errorCode = kDuringRefresh;
  else
    e->errorCode = FDMpostObjectRecord(shapeForm(o), link, o, 1);
}
// Entered itself by the user or a script, the container sends the focus on into the first
// field of the row showing the current record.
void rcContainerArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelMoveEvent*>(event);
  if (UIOfromHandle(e->destination) != o || (e->reason != kUserMove && e->reason != 2)) return;
  if (FormRecord* master = rcContainerMaster(o); master && master->link)
    if (FormRecord* copy = rcCurrentCopy(master))
      UIop<UICrecordActionOp>(copy, kSlotRecordAction)(copy, nullptr, kActFieldForward);
}
// A click on the container gives it the focus when it has not got it.
void rcContainerMouseClick(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  UIManager* d = shapeForm(o);
  if (!e->errorCode && d && !(o->modeBits & kUIMArrived)) FMrunCalls().moveTo(d, o, kUserMove);
}

// Keeping the focus over an operation of the data layer.
void rcHoldFocus(UIManager* d, TableLink* link, RCheldFocus* held, bool keepEdit) {
  *held = RCheldFocus{};
  if (!d || !link || !runningForm(d)) return;
  UIObject* focus = focusOf(d);
  FormRecord* master = rcContainerMaster(FRrepeatingContainer(focus));
  if (!master || !master->link || tupleTop(master->link) != tupleTop(link) || !FRenclosingRecord(focus)) return;
  held->document = d;
  held->focus = focus;
  held->master = master;
  // Before the first record there is nothing being edited to keep.
  if (keepEdit && !(master->link->recordState & TLR_BOF))
    held->editKept = FFsaveEditState(focus, &held->edit, 1) != 0;
}
int rcRebuildKeepingFocus(UIObject* container, FormRecord* master, int (*build)(UIObject*)) {
  UIManager* d = shapeForm(container);
  TableLink* link = master ? master->link : nullptr;
  if (!link || !runningForm(d)) return build(container);
  UIObject* focus = focusInChain(d, master);
  FormRecord* in = focus ? FRenclosingRecord(focus) : nullptr;
  const int at = in && focus != in ? FMdesignCallsOf().objectIndex(in, focus) : 0;
  // The cursor onto the current record, whose row is kept.
  const LONG current = link->currentRow >= 0 ? link->currentRow : link->windowRow;
  if (FormRecord* c = FRrecordCopyAt(master, current)) FRopenRecord(c, 0);
  const LONG row = link->windowRow;
  // The focus leaves the copies that go for the master, which stays.
  if (focus && in != master) FMrunCalls().moveTo(d, FRobjectInRecord(focus, 0), kRefreshMove);
  LONG moved = 0;
  if (link->windowRow != row) lrrecord::moveCursor(link, row - link->windowRow, &moved);
  const int rc = build(container);
  // The current record stays on its row as far as the rows and the records before it allow.
  LONG keep = std::min<LONG>(row, std::max<LONG>(1, link->windowSize) - 1);
  const LONG before = FMseqNo(link) - 1;
  if (before >= 0) keep = std::min(keep, before);
  keep = std::max<LONG>(0, keep);
  link->windowRow = keep;
  link->currentRow = keep;
  FDMlinkRun& run = linkRun(link);
  run.copy = run.savedCopy = keep;
  if (focus) {
    FormRecord* now = FRrecordCopyAt(master, keep);
    UIObject* target = !now ? nullptr : at > 0 ? FMdesignCallsOf().objectAt(now, at) : now;
    if (target) FMrunCalls().moveTo(d, target, kRefreshMove);
  }
  UIop<UIOinvalidateOp>(container, kSlotInvalidate)(container, nullptr, 0);
  return rc;
}

int rcReturnFocus(RCheldFocus* held) {
  int rc = 0;
  if (held->focus && focusOf(held->document) == held->focus && held->master->link)
    rc = refocus(held->document, held->focus, held->master->link->windowRow);
  // The editing state goes to the field now focused when it shows the same column (the kept
  // value is given up otherwise).
  if (held->editKept) FFrestoreEditState(focusOf(held->document), &held->edit);
  held->editKept = false;
  return rc;
}
}  // namespace layoutrt

using namespace layoutrt;

UIObject* FRrepeatingContainer(UIObject* object) {
  for (UIObject* c = object ? object->container : nullptr; c; c = c->container)
    if (c->cls && (c->cls->key == kFMTypeTableFrame || c->cls->key == 38)) return c;
  return nullptr;
}

int FRmoveInContainer(FormRecord* copy, TableLink* link, std::int32_t n, std::uint32_t flags, int arrive) {
  if (!copy || !link) return 0;
  UIManager* d = shapeForm(copy);
  FormRecord* master = copy->master ? copy->master : copy;
  UIObject* focus = focusInChain(d, master);
  // Nothing follows a row that shows no record or a new record left empty.
  const bool touched = has(link, kRecChanged);
  const bool blank = blankMark(copy) || has(link, kRecEof) || (has(link, kRecNew) && !touched);
  if (n >= 1 && blank && !touched && !(has(link, kRecEdit) && !has(link, kRecNew))) return kEndOfTable;
  const bool toEnd = (flags & (kPosFirst | kPosLast)) != 0;
  const std::int32_t to = copy->row + n;
  // Inside the window the focus moves and the table with it.
  if (focus && !toEnd && n != 0 && to >= 0 && to < link->windowSize) {
    FormRecord* target = FRrecordCopyAt(master, to);
    if (target && showsRecord(target)) return FMrunCalls().moveTo(d, FRobjectInRecord(focus, to), kUserMove);
  }
  int rc = FDMmoveRecord(d, copy, link, -1, toEnd ? 0 : n, flags & (kPosFirst | kPosLast));
  // The rows followed the table; the focus goes back to its object in the row now current.
  if (arrive && focus && focusOf(d) == focus) {
    const int moved = refocus(d, focus, link->windowRow);
    if (moved && !rc) rc = moved;
  }
  return rc;
}

int FRstepToAdjacentRecord(FormRecord* copy, int forward) {
  if (!copy) return kUINotHandled;
  TableLink* link = copy->link;
  FormRecord* master = copy->master ? copy->master : copy;
  int failed = 0;
  FormRecord* to = nullptr;
  const bool edge = !forward ? copy->row == 0 : (!copy->nextCopy || (link && copy->row >= link->windowSize - 1));
  if (link && (edge || (forward && has(link, kRecEdit)))) {
    // At the rows' edge the table steps a record from the copy's own: the rows scroll under the focus.
    if (link->windowRow != copy->row)
      if (int rc = rcMakeCurrent(copy)) return rc;
    const bool wasNew = has(link, kRecNew);
    const int rc = FRmoveInContainer(copy, link, forward ? 1 : -1, 0, 1);
    if (rc && !(forward && rc == kEndOfTable && !wasNew)) {
      failed = rc;
      forward = !forward;
    }
    to = FRrecordCopyAt(master, link->windowRow);
    if (!to) to = copy;
  } else {
    to = FRrecordCopyAt(master, copy->row + (forward ? 1 : -1));
  }
  // The copy is entered at its first field going forward, at its last going back.
  const int entered =
      to ? UIop<UICrecordActionOp>(to, kSlotRecordAction)(to, nullptr, forward ? kActFieldForward : kActFieldBackward)
         : kUINotHandled;
  return failed ? failed : entered;
}

int FRcontainerAction(FormRecord* master, kelActionEvent* event) {
  if (!master || !event || !master->link) return 0;
  TableLink* link = master->link;
  FormRecord* copy = rcCurrentCopy(master);
  const std::int32_t w = std::max<LONG>(1, link->windowSize);
  int rc = 0;
  switch (event->actionId & 0xFFFF) {
    case kActDataNextRecord: rc = FRmoveInContainer(copy, link, 1, 0, 1); break;
    case kActDataPriorRecord: rc = FRmoveInContainer(copy, link, -1, 0, 1); break;
    case kActDataNextSet:
    case 3100:  // DataFastForward
      rc = FRmoveInContainer(copy, link, w, 0, 1);
      break;
    case kActDataPriorSet:
    case 3101:  // DataFastBackward
      rc = FRmoveInContainer(copy, link, -w, 0, 1);
      break;
    case kActDataBegin: rc = FRmoveInContainer(copy, link, 0, kPosFirst, 1); break;
    case kActDataEnd: rc = FRmoveInContainer(copy, link, 0, kPosLast, 1); break;
    default: return 0;
  }
  UIManager* d = shapeForm(master);
  event->errorCode = rc;
  if (rc == 0) {
    FDMupdateRecordStatusSoon(d, nullptr);
  } else if (!silentCode(rc) && rc != TL_CANCELLED && rc != kEndOfTable && rc != 8705) {
    FMobjectState state{0, 0};
    FMreportObjectErrorOnce(d, copy, &state, rc, 1);
  }
  return 1;
}

