// The Multirecord: a grid of equal record cells, filled across or down. The designer lays out the
// master record in the first cell; in run mode every further cell holds a record copy showing
// the next record of the master's link window. Its records in documents, its grid properties,
// the placeholders of the design and the building of its copies.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "coresvc/fonts.h"
#include "coresvc/tablelink.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "kelrun/ui/events.h"
#include "objsvc/props.h"
#include "recordsint.h"
#include "shapeops.h"
#include "fasttext.h"

namespace layoutrt {
namespace lrmulti {
// multiSave writes these two tags and multiLoad reads them back, so their numbers are part of the
// document format and changing one leaves saved grids unread.
constexpr std::uint16_t kTagGrid = 37, kTagLook = 38;
// The least width and height makeMaster gives a new master, in twips: an eighth of an inch.
constexpr std::int32_t kMinCell = 180;

FormMultiRecord* asMulti(UIObject* o) { return static_cast<FormMultiRecord*>(o); }
const FormMgr* formOf(UIObject* o) { return FMrecord(shapeForm(o)); }
// An object with no form counts as being designed, so nothing builds running copies for it.
// runningForm is stricter and wants a form that is in run mode.
bool designing(UIObject* o) {
  const FormMgr* f = formOf(o);
  return !f || (f->documentFlags & kFMDocDesign);
}

UIObject* multiCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormMultiRecord* m = asMulti(o);
  m->layout = kMRByRows;
  // A new grid is 2 by 2 with separations of 144 twips, a tenth of an inch. Columns and rows must
  // stay at 1 or more, since the cell arithmetic divides by them.
  m->columns = m->rows = 2;
  m->xSeparation = m->ySeparation = 144;
  m->colour = 0xFFFFFFFFu;
  m->pattern = FormPattern{0, 0};
  m->frame = FormFrame{0, 0, 0};
  m->scrollFlags =
      (m->scrollFlags | (kUICScrollsV | kUICExtentIsInner | kUICRecordScope | kUICDeferV | kUICClassScrollsV)) &
      ~kUICScrollsH;
  o->layoutFlags |= kFOFitWidth | kFOFitHeight | kFOBreakable;
  // The focus passes through the container to the objects of its records.
  o->modeBits |= kFDMAcceptsFocus;
  return o;
}

// The grid is read in phase 1 only. The master is known by its id alone at this point;
// multiResolve turns the id into a pointer once the object table is there.
int multiLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  // With a load version of 0 the class records are not read, and the grid keeps the values it
  // already has.
  if (FMgetLoadVersion(38) == 0) return kFMContinueRead;
  FormMultiRecord* m = asMulti(o);
  bool damaged = false;
  const int rc = readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> b) {
    if (tag == kTagGrid) {
      // The reader's callback returns nothing, so a short record is noted in damaged and refused
      // after the loop. A longer record passes, and its extra bytes are ignored.
      if (b.size() < 12) {
        damaged = true;
        return;
      }
      // The 16 stored bits are widened with their sign: 0x0001 stays 1, while 0x8000 becomes
      // 0xFFFF8000.
      m->layout = std::uint32_t(std::int32_t(std::int16_t(rcGet16(b, 0))));
      m->columns = std::int16_t(rcGet16(b, 2));
      m->rows = std::int16_t(rcGet16(b, 4));
      m->xSeparation = std::int16_t(rcGet16(b, 6));
      m->ySeparation = std::int16_t(rcGet16(b, 8));
      m->masterId = rcGet16(b, 10);
      m->master = nullptr;
    } else if (tag == kTagLook) {
      if (b.size() < kRCLookBytes) {
        damaged = true;
        return;
      }
      rcUnpackLook(b.data(), &m->colour, &m->frame, &m->pattern);
    }
  });
  // A failure of the reading itself is reported ahead of any damage found in the records.
  if (rc) return rc;
  // A grid of no cells, or more than the property allows, is damage, not a layout.
  if (damaged || m->columns < 1 || m->columns > 30 || m->rows < 1 || m->rows > 30) return kFMBadFile;
  return 0;
}
// Runs after multiLoad and uses up masterId. The id is cleared before it is looked up, so it does
// not linger whether or not the lookup succeeds.
int multiResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormMultiRecord* m = asMulti(o);
  const std::uint16_t id = m->masterId;
  m->masterId = 0;
  // Id 0 means the Multirecord was saved without a master. Any other id must name a Record that
  // lies under this Multirecord in the file; otherwise the document is refused, whatever the base
  // step returned.
  if (id) {
    UIObject* r = rcObjectFromId(table, count, id, kFMTypeRecord);
    if (!r || !rcInFileUnder(r, o, table, count)) return kFMBadFile;
    m->master = static_cast<FormRecord*>(r);
  }
  return rc;
}
int multiSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  // The base part is saved in every phase, the grid and look in phase 1 alone, matching multiLoad.
  if (phase != 1) return 0;
  const FormMultiRecord* m = asMulti(o);
  // Six 16-bit values at the offsets multiLoad reads: layout, columns, rows, both separations and
  // the master's id. The running copies are not listed, as buildGrid makes them again from the
  // master.
  std::uint8_t b[12];
  rcPut16(b, 0, m->layout);
  rcPut16(b, 2, std::uint32_t(m->columns));
  rcPut16(b, 4, std::uint32_t(m->rows));
  rcPut16(b, 6, std::uint32_t(m->xSeparation));
  rcPut16(b, 8, std::uint32_t(m->ySeparation));
  rcPut16(b, 10, m->master ? UIOid(m->master, 0) : 0);
  return rcWriteWithLook(s, kTagGrid, b, sizeof b, kTagLook, m->colour, m->frame, m->pattern);
}

UIObject* multiClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormMultiRecord* from = asMulti(o);
  FormMultiRecord* to = asMulti(copy);
  to->layout = from->layout;
  to->columns = from->columns;
  to->rows = from->rows;
  to->xSeparation = from->xSeparation;
  to->ySeparation = from->ySeparation;
  to->colour = from->colour;
  to->frame = from->frame;
  // A frame without thickness takes the default of the form the clone lands in, which need not be
  // the source's form.
  if (to->frame.thickness == 0) to->frame.thickness = FMgetDefaultThickness(shapeForm(copy));
  to->pattern = from->pattern;
  to->savedChild = from->savedChild;
  // Cleared first, so that a clone made with flag 0x1, which skips the chain, does not share the
  // source's master.
  to->master = nullptr;
  // The clone's chain: the clones of the source's master and copies, in the same order.
  if (!(flags & 0x1) && from->master) to->master = rcCloneChain(o, copy, from->master);
  return copy;
}

// The cell of copy k: its column and grid row.
void cellOf(const FormMultiRecord* m, std::int32_t k, std::int32_t* column, std::int32_t* row) {
  // Here k, column and row all count from 0. With 3 columns and 2 rows, k = 4 is column 1, row 1
  // when filled across (4 % 3, 4 / 3), but column 2, row 0 when filled down (4 / 2, 4 % 2).
  if (m->layout & kMRByRows) {
    *column = k % m->columns;
    *row = k / m->columns;
  } else {
    *column = k / m->rows;
    *row = k % m->rows;
  }
}
// Needs a master, whose own place is cell 0. With a master at left 144, 1000 wide and a separation
// of 144, column 2 starts at 144 + 2 * 1144 = 2432.
LongRect cellRect(const FormMultiRecord* m, std::int32_t k) {
  const FormRecord* r = m->master;
  std::int32_t c = 0, g = 0;
  cellOf(m, k, &c, &g);
  const std::int32_t x = r->left + c * (r->width + m->xSeparation), y = r->top + g * (r->height + m->ySeparation);
  return LongRect{x, y, x + r->width, y + r->height};
}

// Leaves the master alone in its chain, ready for the design or for a fresh buildGrid.
void destroyCopies(FormMultiRecord* m) {
  if (!m->master) return;
  FormRecord* r = m->master->nextCopy;
  // The chain is cut before anything is destroyed, so the master does not point at a dead copy in
  // the meantime.
  m->master->nextCopy = nullptr;
  while (r) {
    // The next copy is read first because r is gone after UIOdestroy. Each copy is also taken out
    // of the Multirecord's children before it is destroyed.
    FormRecord* next = r->nextCopy;
    UICinsertChild(m, r, 0, nullptr, 0);
    UIOdestroy(r);
    r = next;
  }
}

// The master of a Multirecord that has none: a Record filling the first cell.
int makeMaster(FormMultiRecord* m) {
  // Calling this again is harmless: an existing master is kept as it is. Both multiModeChange and
  // multiBoundsChanged rely on that.
  if (m->master) return 0;
  UIManager* d = shapeForm(m);
  UIClassInfo* cls = FindUIClassInfo("Record");
  UIObject* o = d ? FMcreateObjectOfClass(d, cls) : CreateObjectOfClass(0, cls);
  if (!o) return kFMOutOfMemory;
  auto* r = static_cast<FormRecord*>(o);
  // A master is its own master and not a copy; buildGrid points the copies' master field here.
  r->master = r;
  r->recordFlags &= ~(kFRCopy | kFRTableRow);
  // The master belongs to the grid, so it can be neither removed nor copied by itself.
  r->formFlags = (r->formFlags & ~kFORemovable) | kFONotCopyable;
  LongRect inner{0, 0, m->width, m->height};
  UIop<UICinnerRectOp>(m, kSlotInnerRect)(m, &inner);
  const std::int32_t w = inner.right - inner.left, h = inner.bottom - inner.top;
  // The separations are taken off before the division, one on each side of every column. An inner
  // width of 2000 with 2 columns and a separation of 144 gives (2000 - 3 * 144) / 2 = 784. A small
  // Multirecord gets cells of 180 even if they do not fit.
  r->width = std::max(kMinCell, (w - (m->columns + 1) * m->xSeparation) / m->columns);
  r->height = std::max(kMinCell, (h - (m->rows + 1) * m->ySeparation) / m->rows);
  r->left = inner.left + m->xSeparation;
  r->top = inner.top + m->ySeparation;
  UICinsertChild(m, r, 1, m->first, 0);
  m->master = r;
  return 0;
}

// The copies of every cell but the first, in fill order; the link's window becomes the cells.
int buildGrid(FormMultiRecord* m) {
  // The grid is always built from nothing, so a changed shape leaves no stale cells. Callers that
  // may hold the focus in a copy go through FormMultiRecRebuild.
  destroyCopies(m);
  FormRecord* master = m->master;
  if (!master) return 0;
  TableLink* link = master->link;
  std::int32_t window = 1;
  FormRecord* last = master;
  const std::int32_t cells = m->columns * m->rows;
  for (std::int32_t k = 1; k < cells; ++k) {
    UIObject* o = UIop<UIOcloneOp>(master, kSlotClone)(master, 0x16, nullptr);
    // The copies made so far stay in the master's chain, where the next destroyCopies finds them.
    if (!o) return kFMOutOfMemory;
    auto* c = static_cast<FormRecord*>(o);
    FMdesignCallsOf().afterClone(c, 1);
    c->master = master;
    // Every new copy ends the chain until the next one is hung on it. The master may already have
    // a successor when it is cloned.
    c->nextCopy = nullptr;
    c->recordFlags |= kFRCopy;
    // Marks the copy as not stored, because it exists for the running form only.
    c->modeBits |= kUIMNotStored;
    // A copy is not a design object: it loses the bits for selecting, embedding, removing and the
    // design frame.
    c->formFlags &= ~(kFODesignFrame | kFOSelectable | kFOAutoEmbed | kFORemovable);
    c->selectState &= ~kFOSelCopyClears;
    c->link = link;
    // The copy's row in the link window equals its cell number k. In a 2 by 2 grid the copies get
    // rows 1, 2 and 3, and window ends at 4.
    c->row = window++;
    const LongRect at = cellRect(m, k);
    c->left = at.left;
    c->top = at.top;
    c->width = master->width;
    c->height = master->height;
    // Inserting at the place after the previous copy keeps the children in fill order, directly
    // behind the master.
    UICinsertChild(m, c, 1, last->next, 0);
    last->nextCopy = c;
    last = c;
    c->dataOwner = master;
    FRsetRow(c, c->row);
  }
  // The window covers the master and its copies, so the link serves one row for each cell. A
  // master without a link still gets its copies.
  if (link) link->windowSize = window;
  rcClaimSet(link, window);
  return 0;
}

int multiModeChange(UIObject* o, int phase) {
  const int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
  // Phase 0 is left to the base class; the grid changes in the later phase.
  if (!phase) return rc;
  FormMultiRecord* m = asMulti(o);
  if (designing(o)) {
    // In the design there is one master and no copies, the other cells being drawn as placeholders
    // by multiDraw. A running form builds copies but makes no master: without one, buildGrid does
    // nothing.
    const int made = makeMaster(m);
    destroyCopies(m);
    // The grid work is done even if the base class failed, but the base class's error is the one
    // returned.
    return rc ? rc : made;
  }
  const int built = buildGrid(m);
  return rc ? rc : built;
}

// ---- Design: the master and the grid sized together ----------------------------------------------
constexpr std::int32_t kLeastCell = 180;
void refit(FormMultiRecord* m);
void rebuildIfRunning(FormMultiRecord* m);
// The grid's right and bottom edges (the Multirecord's coordinates).
LongPoint gridEnd(const FormMultiRecord* m) {
  // Ends at the last cell's edge, without the margin refit adds. For a master at 144, 1000 wide,
  // with 2 columns and a separation of 144, x is 144 + 1000 + 1144 = 2288, while refit makes the
  // width 2432.
  const FormRecord* r = m->master;
  return {r->left + r->width + (m->columns - 1) * (r->width + m->xSeparation),
          r->top + r->height + (m->rows - 1) * (r->height + m->ySeparation)};
}
// The master keeps at least 180 twips each way (the edge that moved is held back) and stays
// inside the Multirecord's inner top left.
int multiChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int keep) {
  FormMultiRecord* m = asMulti(o);
  if (child == static_cast<UIObject*>(m->master) && o->container) {
    if (r->right - r->left < kLeastCell) {
      // The edge that differs from the child's present bounds is the one being dragged. If the
      // child's left is 500 and the request runs from 700 to 800, left is put back to 620 and
      // right stays at 800.
      if (r->left != child->left)
        r->left = r->right - kLeastCell;
      else
        r->right = r->left + kLeastCell;
    }
    if (r->bottom - r->top < kLeastCell) {
      if (r->top != child->top)
        r->top = r->bottom - kLeastCell;
      else
        r->bottom = r->top + kLeastCell;
    }
    LongRect inner{0, 0, o->width, o->height};
    UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
    // An unchanged size means a move, so the whole rectangle is shifted back inside. After a
    // resize only the edge outside is set, or the opposite edge would move too.
    const bool moved = r->right - r->left == child->width && r->bottom - r->top == child->height;
    if (r->left < inner.left) moved ? OffsetLongRect(r, inner.left - r->left, 0) : void(r->left = inner.left);
    if (r->top < inner.top) moved ? OffsetLongRect(r, 0, inner.top - r->top) : void(r->top = inner.top);
  }
  return baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(o, child, delta, r, keep);
}
// A master that was moved or resized takes the grid with it: the Multirecord fits its grid with
// the separations as margins, and running, its cells are built again.
void multiSetChildBounds(UIObject* o, UIObject* child, const LongRect* r) {
  // The base class must store the new bounds first, since refit measures the grid from the master.
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, r);
  FormMultiRecord* m = asMulti(o);
  if (child != static_cast<UIObject*>(m->master) || (m->master->recordFlags & kFRCopy)) return;
  // The old area is invalidated before refit changes the size; rebuildIfRunning invalidates the
  // new one.
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  refit(m);
  FMdesignCallsOf().computeExtent(o);
  rebuildIfRunning(m);
}
// The Multirecord's own handles: its left and top edges stop at the master's, its right and
// bottom edges at the grid's.
int multiNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  int changed = baseOp<FOnewBoundsOp>(kFOSlotNewBounds)(o, kind, offset, out);
  FormMultiRecord* m = asMulti(o);
  // Kinds 2 to 9 are the handles, clockwise from the top left: 2 top left, 3 top, 4 top right, 5
  // right, 6 bottom right, 7 bottom, 8 bottom left, 9 left. Other kinds keep the base result.
  if (!m->master || kind < 2 || kind > 9) return changed;
  const LongPoint end = gridEnd(m);
  const bool left = kind == 2 || kind == 8 || kind == 9, right = kind >= 4 && kind <= 6;
  const bool top = kind >= 2 && kind <= 4, bottom = kind >= 6 && kind <= 8;
  // The master's edges are relative to the Multirecord, so its own position is added. With a left
  // of 1000 and a master at 144, a drag of the left edge to 1300 stops at 1144, and offset x
  // becomes 144.
  if (left && out->left > o->left + m->master->left) out->left = o->left + m->master->left;
  if (top && out->top > o->top + m->master->top) out->top = o->top + m->master->top;
  if (right && out->right < o->left + end.x) out->right = o->left + end.x;
  if (bottom && out->bottom < o->top + end.y) out->bottom = o->top + end.y;
  if (left) offset->x = out->left - o->left;
  if (right) offset->x = out->right - (o->left + o->width);
  if (top) offset->y = out->top - o->top;
  if (bottom) offset->y = out->bottom - (o->top + o->height);
  // Bits 0x3 report a horizontal change and 0xC a vertical one. They are dropped when the limits
  // left no movement in that direction.
  if ((left || right) && offset->x == 0) changed &= ~0x3;
  if ((top || bottom) && offset->y == 0) changed &= ~0xC;
  return changed;
}

void multiBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  // A Multirecord newly placed in the design gets its master here, once it has a container and a
  // real size to divide into cells.
  if (designing(o) && o->container && o->width > 0 && o->height > 0) makeMaster(asMulti(o));
}

// Design placeholders: every cell but the first as a grey box reading "Record n".
void multiDraw(UIObject* o, const LongRect* area) {
  FormMultiRecord* m = asMulti(o);
  UIManager* d = shapeForm(o);
  if (d && d->dc) {
    LongRect box{0, 0, o->width, o->height};
    LongRect global;
    GlobalObjectBounds(o, &global);
    // The box is drawn from a copy, and global is still needed below for the clip and for placing
    // the cells.
    box = global;
    FOBdrawBox(o, &box, m->colour, m->pattern.colour, m->pattern.style, m->frame);
    const FormMgr* f = FMrecord(d);
    if (m->master && f && (f->documentFlags & kFMDocDesign)) {
      char format[64] = {};
      loadText(28182, format, sizeof format);
      // Clip, background mode and brush are changed for the placeholders only; RestoreDC brings
      // the caller's settings back.
      const int saved = SaveDC(d->dc);
      const RECT clip = pixelRectOf(d, global);
      IntersectClipRect(d->dc, clip.left, clip.top, clip.right, clip.bottom);
      HGDIOBJ brush = SelectObject(d->dc, GetStockObject(LTGRAY_BRUSH));
      SetBkMode(d->dc, TRANSPARENT);
      // Starts at 1 because cell 0 shows the master itself. The number is k + 1, so the first
      // placeholder is record 2.
      for (std::int32_t k = 1; k < m->columns * m->rows; ++k) {
        LongRect cell = cellRect(m, k);
        OffsetLongRect(&cell, global.left, global.top);
        const RECT px = pixelRectOf(d, cell);
        PatBlt(d->dc, px.left, px.top, px.right - px.left, px.bottom - px.top, PATCOPY);
        char text[80];
        std::snprintf(text, sizeof text, format[0] ? format : "Record %d", int(k + 1));
        RECT t = px;
        DrawTextA(d->dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      SelectObject(d->dc, brush);
      RestoreDC(d->dc, saved);
    }
  }
  // The base drawing comes last, on top of the box and the placeholders.
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
}

// Starts at the master, so a record in use in the first cell counts as well. multiPut asks this
// before changes that would destroy the copies.
bool copyInUse(const FormMultiRecord* m) {
  for (const FormRecord* r = m->master; r; r = r->nextCopy)
    if (r->inUse) return true;
  return false;
}
// Property values arrive as untyped pointers to 16 bits; memcpy reads them without asking for
// alignment.
std::int16_t value16(const void* value) {
  std::int16_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}
// Gives buildGrid the signature rcRebuildKeepingFocus calls.
int rebuildGrid(UIObject* o) { return buildGrid(asMulti(o)); }
void rebuildIfRunning(FormMultiRecord* m) {
  if (!designing(m)) FormMultiRecRebuild(m);
  UIop<UIOinvalidateOp>(m, kSlotInvalidate)(m, nullptr, 0);
}
// The rectangle fitted to the grid with the separations as margins.
void refit(FormMultiRecord* m) {
  if (!m->master) return;
  const FormRecord* r = m->master;
  // One separation follows each column, so the last serves as the right margin: 144 + 2 * 1000 + 2
  // * 144 = 2432. The left margin is wherever the master stands.
  m->width = r->left + m->columns * r->width + m->columns * m->xSeparation;
  m->height = r->top + m->rows * r->height + m->rows * m->ySeparation;
  // With cells side by side the master gives up kFOBreakable.
  if (m->columns > 1) m->master->layoutFlags &= ~kFOBreakable;
}
// multiPut and multiGet refuse these ids before anything else, so they reach neither the master
// nor the base class.
const std::uint16_t kRefused[] = {53, 54, 55, 127, 139, 141, 144, 181, 187};

// The cell (column, grid row), from 1, of the copy of row r; and the copy of a cell.
LongPoint cellOf(const FormMultiRecord* m, std::int32_t r) {
  const std::int32_t n = r + 1;
  if (m->layout & kMRByRows) return {n % m->columns ? n % m->columns : m->columns, (n + m->columns - 1) / m->columns};
  return {(n + m->rows - 1) / m->rows, n % m->rows ? n % m->rows : m->rows};
}
// The inverse of the two-argument cellOf: column 3, row 2 across 3 columns gives (2 - 1) * 3 + (3
// - 1) = 5.
std::int32_t rowOfCell(const FormMultiRecord* m, std::int32_t column, std::int32_t row) {
  return (m->layout & kMRByRows) ? (row - 1) * m->columns + (column - 1) : (column - 1) * m->rows + (row - 1);
}
bool runningForm(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}
// CurrentColumn and CurrentRow: the focus goes to the cell of that column (row) in the grid row
// (column) of the copy holding it, onto the object it was on.
int moveToCell(FormMultiRecord* m, bool column, std::int16_t v) {
  if (!runningForm(m) || !m->master) return kRCCannotAccess;
  if (v < 1 || v > (column ? m->columns : m->rows)) return kRCIllegalValue;
  UIManager* d = shapeForm(m);
  UIObject* active = FMrecord(d)->activeObject;
  // The move starts from the record holding the focus if that lies in this Multirecord, otherwise
  // from the link's current copy, and failing that from cell 1, 1.
  FormRecord* in = active && FMrunCalls().isInside(m, active) ? FRenclosingRecord(active) : nullptr;
  const FormRecord* from = in ? in : rcCurrentCopy(m->master);
  const LongPoint at = cellOf(m, from ? from->row : 0);
  // One coordinate is replaced and the other kept. Across 3 columns, setting the column to 2 from
  // column 1, row 3 goes to row 2 * 3 + 1 = 7 of the window.
  FormRecord* to = FRrecordCopyAt(m->master, column ? rowOfCell(m, v, at.y) : rowOfCell(m, at.x, v));
  if (!to) return kRCIllegalValue;
  if (in) return FMrunCalls().moveTo(d, FRobjectInRecord(active, to->row), 2);
  // With the focus elsewhere there is no matching object to go to, so the target record is entered
  // as if by moving forward into it.
  const int rc = UIop<UICrecordActionOp>(to, kSlotRecordAction)(to, nullptr, kActFieldForward);
  return rc == kUINotHandled ? kRCCannotAccess : rc;
}

int multiPut(UIObject* o, std::uint32_t code, void* value) {
  FormMultiRecord* m = asMulti(o);
  const std::uint32_t id = code & 0xFFFF;
  if (refusedId(id, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  // A code with anything in its upper 16 bits is left whole to the base class; the cases below
  // handle plain ids.
  if (code >> 16) return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  switch (id) {
    case 250:
    case 251: return moveToCell(m, id == 250, value16(value));
    case 83:    // Columnar: the report lays the records out in columns (all of them)
    case 280: {  // IncludeAllData: a report's band shows all of the master's records
      const bool on = value16(value) != 0;
      const bool bound = m->master && m->master->link;
      // Columnar needs a master bound to a table. IncludeAllData cannot be changed while a bound
      // Multirecord is Columnar, since Columnar already takes in all records.
      if (id == 83 && !bound) return kRCCannotAccess;
      if (id == 280 && (m->layout & kMRColumnar) && bound) return kRCCannotAccess;
      // Columnar and filling across exclude each other, so setting either clears the other.
      // Clearing Columnar does not bring the across bit back.
      if (id == 83) m->layout = on ? ((m->layout | kMRColumnar) & ~kMRByRows) : (m->layout & ~kMRColumnar);
      // Columnar sets the fit flags when turned on and leaves them when turned off; IncludeAllData
      // switches them both ways.
      if (on || id == 280)
        o->layoutFlags =
            on ? (o->layoutFlags | (kFOFitWidth | kFOFitHeight)) : (o->layoutFlags & ~(kFOFitWidth | kFOFitHeight));
      // A count of 0 stands for all records; otherwise it is the number of cells, 6 for a grid of
      // 2 by 3. It is told only when the master's link is the root link.
      if (bound && (on || id == 280) && rcIsRootLink(o, m->master->link))
        rcTellRecordCount(o, on ? 0 : std::uint32_t(m->columns * m->rows), m->master);
      FMnotifyObjectChange(o, id);
      return 0;
    }
    case 134: {  // TableName: the master is bound to the table and laid out, the cells built again
      const FormMgr* f = FMrecord(shapeForm(o));
      if (!f || ((f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign))) return kRCCannotAccess;
      // The rebuild destroys the copies, so the table cannot change while one of them is in use.
      if (copyInUse(m)) return kRCInUse;
      if (!m->master) return kRCCannotAccess;
      // The master takes the name itself, and its refusal is returned before the grid is touched.
      if (int rc = UIOputProperty(m->master, code, value)) return rc;
      rebuildIfRunning(m);
      FMnotifyObjectChange(o, id);
      return 0;
    }
    case 210:
    case 211:
    case 219:
    case 220:
    case 221: {
      if (copyInUse(m)) return kRCInUse;
      const std::int16_t v = value16(value);
      if (id == 210 || id == 211) {
        // The same range multiLoad accepts, so a grid set here can be read back; it also keeps the
        // divisions by columns and rows valid.
        if (v < 1 || v > 30) return kRCIllegalValue;
        (id == 210 ? m->columns : m->rows) = v;
      } else if (id == 219 || id == 220) {
        // The limit is the Multirecord's size shared among the cells: at a width of 3000 with 3
        // columns, a column separation may be 0 to 1000.
        const std::int32_t limit = id == 219 ? o->width / m->columns : o->height / m->rows;
        if (v < 0 || v > limit) return kRCIllegalValue;
        (id == 219 ? m->xSeparation : m->ySeparation) = v;
      } else {
        m->layout = v ? ((m->layout | kMRByRows) & ~kMRColumnar) : (m->layout & ~kMRByRows);
      }
      // The fill direction changes which record a cell shows, not the size of the grid, so it
      // needs a rebuild but no refit.
      if (id != 221) refit(m);
      rebuildIfRunning(m);
      FMnotifyObjectChange(o, id);
      return 0;
    }
    default: return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  }
}
int multiGet(UIObject* o, std::uint32_t code, void* value) {
  const FormMultiRecord* m = asMulti(o);
  const std::uint32_t id = code & 0xFFFF;
  if (refusedId(id, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  if (code >> 16) return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  // Record properties asked of the Multirecord are answered by the copy showing the link's current
  // record.
  if (rcIsRecordProperty(id)) return m->master ? FRgetRecordProp(rcCurrentCopy(m->master), id, value) : kRCCannotAccess;
  std::int16_t v = 0;
  switch (id) {
    case 250:
    case 251: {
      if (!runningForm(const_cast<UIObject*>(o)) || !m->master) return kRCCannotAccess;
      // Reads the current record's cell, whereas moveToCell prefers the record with the focus.
      const LongPoint at = cellOf(m, rcCurrentCopy(m->master)->row);
      v = std::int16_t(id == 250 ? at.x : at.y);
      break;
    }
    case 210: v = std::int16_t(m->columns); break;
    case 211: v = std::int16_t(m->rows); break;
    case 219: v = std::int16_t(m->xSeparation); break;
    case 220: v = std::int16_t(m->ySeparation); break;
    case 221: v = (m->layout & kMRByRows) ? 1 : 0; break;
    case 83:
      if (!m->master || !m->master->link) return kRCCannotAccess;
      v = (m->layout & kMRColumnar) ? 1 : 0;
      break;
    // Either fit flag is enough to read as on, though multiPut sets and clears the two together.
    case 280: v = (o->layoutFlags & (kFOFitWidth | kFOFitHeight)) ? 1 : 0; break;
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
  std::memcpy(value, &v, sizeof v);
  return 0;
}

// Moves between cells: the neighbour of a copy in the grid, entered at its first field.
int multiRecordAction(UIObject* o, UIObject* start, int action);

std::uint32_t multiNotify(UIObject* o, FOnotice* n) {
  FormMultiRecord* m = asMulti(o);
  if (n->code == 23) FMmultiRecordHoldsData(o);
  // The running grid follows its table before the base class handles the notice. Notices without a
  // link, or about another table, do not move it.
  if (!designing(o) && m->master && n->link && n->link == m->master->link) rcFollowCursor(o, m->master);
  return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n);
}

int scrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, UIScrollBarRecord* r) {
  return rcScrollBar(o, asMulti(o)->master, code, x, y, r);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Entries with a field offset describe stored members; those with offset 0 are worked out in
// multiPut and multiGet. The colour entry must stay first, because setupMultiRecord fills in its
// choices by index 0.
PRpropEntry gMultiProperties[] = {
    {37, std::uint32_t(offsetof(FormMultiRecord, colour)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(FormMultiRecord, colour) + 3), nullptr, 0xB03},
    {2, std::uint32_t(offsetof(FormMultiRecord, pattern)), nullptr, 0x307},
    {5, std::uint32_t(offsetof(FormMultiRecord, frame)), nullptr, 0x307},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {58, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
    {210, 0, nullptr, 0xB03},
    {211, 0, nullptr, 0xB03},
    {219, 0, nullptr, 0xB03},
    {220, 0, nullptr, 0xB03},
    {221, 0, nullptr, 0xB03},
    {83, 0, nullptr, 0x3A7},
    {280, 0, nullptr, 0x323},
    {250, 0, nullptr, 0x303},
    {251, 0, nullptr, 0x303},
    {265, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
};
#pragma GCC diagnostic pop
}  // namespace lrmulti

void setupMultiRecord(UIClassInfo* c) {
  c->objectSize = sizeof(FormMultiRecord);
  c->flags = 0x801;
  lrmulti::gMultiProperties[0].choices = PRchoiceTable("PRcolorValue");
  c->properties = lrmulti::gMultiProperties;
  c->propertyCount = int(std::size(lrmulti::gMultiProperties));
  // The slots are untyped, so the compiler does not check these casts. Each function must keep
  // exactly the signature its slot is called with.
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrmulti::multiCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrmulti::multiLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lrmulti::multiResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrmulti::multiSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrmulti::multiClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrmulti::multiDraw);
  c->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(lrmulti::multiModeChange);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(lrmulti::multiBoundsChanged);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrmulti::multiPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrmulti::multiGet);
  c->ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(lrmulti::scrollBar);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(lrmulti::multiNotify);
  setupMultiRecordPublishing(c);
  FMsetOwnHandler(38, kEvAction, rcContainerAction);
  FMsetOwnHandler(38, kEvCanArrive, rcContainerCanArrive);
  FMsetOwnHandler(38, kEvArrive, rcContainerArrive);
  FMsetOwnHandler(38, kEvMouseClick, rcContainerMouseClick);
  c->ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(lrmulti::multiRecordAction);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(lrmulti::multiChildMoveRequest);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(lrmulti::multiSetChildBounds);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(lrmulti::multiNewBounds);
  c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(FMmultiRecordCompose);
  c->ops[kFOSlotFreeContinuation] = reinterpret_cast<UIOpSlot>(FMmultiRecordFreeState);
  c->ops[kFOSlotCopyContinuation] = reinterpret_cast<UIOpSlot>(FMmultiRecordCopyState);
  // Not built: the grid offered to the Multirecord's own container while the master is sized
  // (the container's limits).
}
}  // namespace layoutrt

int FormMultiRecRebuild(FormMultiRecord* m) {
  // Having no master, or being in the design, is not an error: there is no running grid to
  // rebuild.
  if (!m || !m->master || layoutrt::lrmulti::designing(m)) return 0;
  // The rebuild replaces the copies, one of which may hold the focus, hence the detour through the
  // helper that keeps it.
  return layoutrt::rcRebuildKeepingFocus(m, m->master, layoutrt::lrmulti::rebuildGrid);
}

int layoutrt::lrmulti::multiRecordAction(UIObject* o, UIObject* start, int action) {
  action = FMrunCalls().mapMoveAction(action);
  FormMultiRecord* m = asMulti(o);
  const bool fromRecord = start && start->cls && start->cls->key == kFMTypeRecord;
  // Only a move that starts from a record concerns the grid; everything else, and a Multirecord
  // without a master, goes to the base class.
  if (!fromRecord || !m->master) return baseOp<UICrecordActionOp>(kSlotRecordAction)(o, start, action);
  const std::int32_t k = static_cast<FormRecord*>(start)->row;
  const std::int32_t cols = m->columns, rows = m->rows;
  const bool across = (m->layout & kMRByRows) != 0;
  std::int32_t target = -1;
  switch (action) {
    // A target of -1 means the move leaves the grid. Across 3 columns, right from k = 2 would land
    // on the next grid row, so it is stopped; filled down, right skips a whole column of rows
    // cells.
    case kActMoveRight: target = across ? (k % cols == cols - 1 ? -1 : k + 1) : k + rows; break;
    case kActMoveLeft: target = across ? (k % cols == 0 ? -1 : k - 1) : k - rows; break;
    case kActMoveDown: target = across ? k + cols : (k % rows == rows - 1 ? -1 : k + 1); break;
    case kActMoveUp: target = across ? k - cols : (k % rows == 0 ? -1 : k - 1); break;
    default: return baseOp<UICrecordActionOp>(kSlotRecordAction)(o, start, action);
  }
  // A target past the last cell has no copy and ends like -1. In a grid of 3 by 2 filled across,
  // down from k = 4 asks for 7, beyond the last cell 5.
  FormRecord* to = target >= 0 ? FRrecordCopyAt(m->master, target) : nullptr;
  if (to) return UIop<UICrecordActionOp>(to, kSlotRecordAction)(to, nullptr, kActFieldForward);
  // Leaving at the left or right edge is reported to the caller as a wrap, and the table does not
  // move.
  if (action == kActMoveLeft || action == kActMoveRight) return kUIWrappedAround;
  // Past the grid's top or bottom the table moves by a record, through the current copy.
  TableLink* link = m->master->link;
  // The table's own current row decides which copy gets the action, which need not be the record
  // the move started from. Without a link or that copy, the action counts as not handled.
  FormRecord* current = link ? FRrecordCopyAt(m->master, link->windowRow) : nullptr;
  if (!current) return kUINotHandled;
  return FMrunCalls().doAction(shapeForm(o), current, action == kActMoveUp ? kActDataPriorRecord : kActDataNextRecord);
}
