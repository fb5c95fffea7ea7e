// The TableFrame: rows of records in columns under an optional heading row. It owns the column
// edges, the grid style and colours and the design's column marks; in run mode its row record
// is repeated as record copies, one per row that fits. Its records in documents, the column
// geometry and editing, the grid properties and the building of its rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "coresvc/drawprim.h"
#include "coresvc/tablelink.h"
#include "layoutrt/field.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "kelrun/ui/events.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "dataint.h"
#include "layoutrt/data.h"
#include "recordsint.h"
#include "shapeops.h"
#include "tableframepage.h"

namespace layoutrt {
namespace lrtable {
constexpr std::uint16_t kTagFrame = 9, kTagEdges = 10;
constexpr std::size_t kFrameBytes = 25;

FormTable* asTable(UIObject* o) { return static_cast<FormTable*>(o); }
const FormMgr* formOf(UIObject* o) { return FMrecord(shapeForm(o)); }
bool designing(UIObject* o) {
  const FormMgr* f = formOf(o);
  return !f || (f->documentFlags & kFMDocDesign);
}
bool running(UIObject* o) {
  const FormMgr* f = formOf(o);
  return f && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}

void freeArrays(FormTable* t) {
  std::free(t->edges);
  std::free(t->marks);
  t->edges = nullptr;
  t->marks = nullptr;
}
// Replaces the columns by n edges (and their marks): 0, or 33025 with the frame unchanged.
int setColumns(FormTable* t, const std::vector<std::int32_t>& edges, const std::vector<std::uint8_t>& marks) {
  const std::size_t n = edges.size();
  std::int32_t* e = n ? static_cast<std::int32_t*>(std::malloc(n * sizeof(std::int32_t))) : nullptr;
  std::uint8_t* m = n ? static_cast<std::uint8_t*>(std::calloc(n, 1)) : nullptr;
  if (n && (!e || !m)) {
    std::free(e);
    std::free(m);
    return kFMOutOfMemory;
  }
  if (n) {
    std::memcpy(e, edges.data(), n * sizeof(std::int32_t));
    for (std::size_t i = 0; i < n && i < marks.size(); ++i) m[i] = marks[i];
  }
  freeArrays(t);
  t->edges = e;
  t->marks = m;
  t->columnCount = std::uint32_t(n);
  return 0;
}
std::vector<std::int32_t> edgesOf(const FormTable* t) {
  return t->edges ? std::vector<std::int32_t>(t->edges, t->edges + t->columnCount) : std::vector<std::int32_t>{};
}
std::vector<std::uint8_t> marksOf(const FormTable* t) {
  std::vector<std::uint8_t> m(t->columnCount, 0);
  if (t->marks) std::copy(t->marks, t->marks + t->columnCount, m.begin());
  return m;
}

UIObject* tableCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormTable* t = asTable(o);
  t->colour = 0xFFFFFFFFu;
  t->patternColour = 0;
  t->patternStyle = 0;
  t->gridStyle = kTFGridDouble;
  t->gridColour = 0;
  t->columnCount = 0;
  o->layoutFlags |= kFOBreakable | kFOFitHeight;
  t->scrollFlags = (t->scrollFlags | kUICScrollsH | kUICRecordScope | kUICDeferV | kUICClassScrollsV) & ~kUICExtentIsInner;
  t->formFlags = (t->formFlags | (kFOEditsText | kFOSizeToFit)) & ~(kFODesignFrame | kFOContainObjects | kFONewBit);
  // The focus passes through the container to the objects of its records.
  o->modeBits |= kFDMAcceptsFocus;
  return o;
}
int tableDestroy(UIObject* o) {
  FormTable* t = asTable(o);
  FormTableLetGoRows(t);
  std::int32_t* edges = t->edges;
  std::uint8_t* marks = t->marks;
  std::free(t->dragRecord);
  t->dragRecord = nullptr;
  t->dragKind = 0;
  // The header forgets its frame, which a detached header outlives; it is reached only through
  // the lists it stands in, which hold no object that is gone.
  FormHeader* header = t->header;
  if (!(rcHasChild(t, header) || rcHasChild(o->container, header))) header = nullptr;
  if (header && header->table == t) header->table = nullptr;
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  // The arrays go with the frame; a frame that refused to go keeps them.
  if (rc) {
    std::free(edges);
    std::free(marks);
  } else if (header && !(o->objectFlags & kUIODeferred)) {
    header->table = t;
  }
  return rc;
}

int tableLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  const std::uint16_t version = FMgetLoadVersion(kFMTypeTableFrame);
  if (version == 0) return kFMContinueRead;
  FormTable* t = asTable(o);
  if (version < 4) t->scrollFlags |= kUICExtentFromChildren;
  t->dragKind = 0;
  freeArrays(t);
  t->columnCount = 0;
  bool damaged = false, haveEdges = false;
  std::vector<std::int32_t> edges;
  const int rc = readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> b) {
    if (tag == kTagFrame) {
      const std::size_t head = version >= 3 ? 18 : 16;
      if (b.size() < head) {
        damaged = true;
        return;
      }
      t->headerId = rcGet16(b, 0);
      t->rowId = rcGet16(b, 2);
      t->columnCount = rcGet16(b, 4);
      t->colour = rcGet32(b, 6);
      t->gridStyle = rcGet16(b, 10);
      t->gridColour = rcGet32(b, 12);
      t->recordDivider = version >= 3 ? rcGet16(b, 16) : 0;
      // Older files hold the pattern and frame state only in their longer records.
      const bool tail = version >= 5 ? b.size() >= kFrameBytes
                                     : b.size() == (version <= 2 ? 37u : 39u);
      if (tail) {
        t->patternColour = rcGet32(b, head);
        t->patternStyle = b[head + 4];
        t->frameState = rcGet16(b, head + 5);
      }
    } else if (tag == kTagEdges) {
      // The edges count as read only when there is one for each column.
      if (b.size() != std::size_t(t->columnCount) * 4) {
        damaged = true;
        return;
      }
      edges.resize(t->columnCount);
      for (std::uint32_t i = 0; i < t->columnCount; ++i) edges[i] = std::int32_t(rcGet32(b, i * 4));
      haveEdges = true;
    }
  });
  if (rc) return rc;
  if (damaged || (t->columnCount && !haveEdges) || t->columnCount > kTFMaxColumns) return kFMBadFile;
  const std::uint32_t n = t->columnCount;
  t->columnCount = 0;
  edges.resize(n);
  return setColumns(t, edges, {});
}
int tableResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormTable* t = asTable(o);
  const std::uint16_t header = t->headerId, row = t->rowId;
  t->headerId = t->rowId = 0;
  t->header = nullptr;
  t->rowRecord = nullptr;
  if (header) {
    UIObject* h = rcObjectFromId(table, count, header, kFMTypeHeader);
    // Attached inside the frame, or detached beside it.
    if (!h || !(rcInFileUnder(h, o, table, count) || rcInFileBeside(h, o, table, count))) return kFMBadFile;
    t->header = static_cast<FormHeader*>(h);
  }
  if (row) {
    UIObject* r = rcObjectFromId(table, count, row, kFMTypeRecord);
    if (!r || !rcInFileUnder(r, o, table, count)) return kFMBadFile;
    t->rowRecord = static_cast<FormRecord*>(r);
  }
  return rc;
}
int tableSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormTable* t = asTable(o);
  std::uint8_t b[kFrameBytes];
  rcPut16(b, 0, t->header ? UIOid(t->header, 0) : 0);
  rcPut16(b, 2, t->rowRecord ? UIOid(t->rowRecord, 0) : 0);
  rcPut16(b, 4, t->columnCount);
  rcPut32(b, 6, t->colour);
  rcPut16(b, 10, t->gridStyle);
  rcPut32(b, 12, t->gridColour);
  rcPut16(b, 16, t->recordDivider);
  rcPut32(b, 18, t->patternColour);
  b[22] = t->patternStyle;
  rcPut16(b, 23, t->frameState);
  if (int rc = writeClassRecord(s, kTagFrame, b, sizeof b)) return rc;
  if (t->columnCount && t->edges) {
    std::vector<std::uint8_t> e(std::size_t(t->columnCount) * 4);
    for (std::uint32_t i = 0; i < t->columnCount; ++i) rcPut32(e.data(), i * 4, std::uint32_t(t->edges[i]));
    if (int rc = writeClassRecord(s, kTagEdges, e.data(), e.size())) return rc;
  }
  return FOBtagEndOfRecord(s);
}

UIObject* tableClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormTable* from = asTable(o);
  FormTable* to = asTable(copy);
  to->colour = from->colour;
  to->gridStyle = from->gridStyle;
  to->gridColour = from->gridColour;
  to->recordDivider = from->recordDivider;
  to->patternColour = from->patternColour;
  to->patternStyle = from->patternStyle;
  to->frameState = from->frameState;
  to->header = nullptr;
  to->rowRecord = nullptr;
  if (!(flags & 0x1)) {
    to->header = static_cast<FormHeader*>(rcClonedChild(o, copy, from->header));
    if (to->header) to->header->table = to;
    to->rowRecord = rcCloneChain(o, copy, from->rowRecord);
  }
  // Each frame owns its columns: the clone gets arrays of its own.
  if (!(flags & 0x20) && setColumns(to, edgesOf(from), marksOf(from))) {
    UIOdestroy(copy);
    return nullptr;
  }
  return copy;
}

// ---- Rows in run mode -------------------------------------------------------------------------
void dropRowCopies(FormTable* t) {
  FormRecord* row = t->rowRecord;
  if (!row) return;
  FormRecord* r = row->nextCopy;
  row->nextCopy = nullptr;
  while (r) {
    FormRecord* next = r->nextCopy;
    UICinsertChild(t, r, 0, nullptr, 0);
    UIOdestroy(r);
    r = next;
  }
  if (row->link) row->link->windowRow = 0;
}
int buildRows(FormTable* t) {
  dropRowCopies(t);
  FormRecord* row = t->rowRecord;
  if (!row) return 0;
  TableLink* link = row->link;
  while (link && link->source) link = link->source;
  row->link = link;
  if (link) link->windowSize = 1;
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  const std::int32_t usable = inner.bottom;
  t->frameState |= kTFBuildingRows;
  const std::int32_t h = std::max(1, row->height);
  FormRecord* last = row;
  std::int32_t n = 1;
  int rc = 0;
  for (std::int32_t top = row->top + h; top + h <= usable && n < std::int32_t(kTFMaxRows) * 10; top += h) {
    UIObject* o = UIop<UIOcloneOp>(row, kSlotClone)(row, 0x12, t);
    if (!o) {
      rc = kFMOutOfMemory;
      break;
    }
    auto* c = static_cast<FormRecord*>(o);
    FMdesignCallsOf().afterClone(c, 1);
    c->recordFlags |= kFRCopy | kFRTableRow;
    c->modeBits |= kUIMNotStored;
    c->formFlags &= ~kFOHideOnAlternate;
    c->master = row;
    c->nextCopy = nullptr;
    c->link = link;
    c->left = row->left;
    c->top = top;
    c->width = row->width;
    c->height = h;
    last->nextCopy = c;
    last = c;
    c->dataOwner = row;
    FRsetRow(c, n++);
    if (link) link->windowSize = n;
  }
  t->frameState &= ~kTFBuildingRows;
  rcClaimSet(link, n);
  return rc;
}
int rebuildRows(UIObject* o) { return buildRows(asTable(o)); }
// Nothing is placed into the frame itself (its objects go into the row record or the header),
// and its row record does not leave it.
int tableCanContain(UIObject* o, UIObject* child, int placing) {
  return placing || (child && child == asTable(o)->rowRecord) ? kRCNoEmbed : 0;
}
// A running frame of another height holds another number of rows.
void tableBoundsChanged(UIObject* o, const LongRect* previous) {
  // In design the columns follow the new width first.
  FormTableAdjustToBounds(asTable(o), previous);
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  // A detached header beside the frame follows the frame that moved (not the frame following it).
  FormTable* self = asTable(o);
  FormHeader* h = self->header;
  if (h && (h->headerFlags & kTHDetached) && rcHasChild(o->container, h) && !(self->frameState & kTFFollowsHeader)) {
    h->headerFlags |= kTHFollowsFrame;
    UIop<UIOmovedOp>(h, kSlotMoved)(h);
    h->headerFlags &= ~kTHFollowsFrame;
  }
  self->frameState &= ~kTFFollowsHeader;
  // In a report being run, the record band learns how many of its master table's records the
  // frame shows.
  if (self->rowRecord && !(o->layoutFlags & kFOFitHeight) && rcRunningReport(o) && rcIsRootLink(o, self->rowRecord->link))
    rcTellRecordCount(o, std::uint32_t(rcRowsThatFit(self)), self->rowRecord);
  if (previous && previous->bottom - previous->top != o->height && !(asTable(o)->frameState & kTFBuildingRows))
    FormTableRebuild(asTable(o));
}
// Tells the rows that came in when the rows moved by `shift` (the others kept their records,
// their objects moved with them); false when the shift is not within the rows.
bool noticeRowsIn(FormTable* t, std::int32_t shift, FOnotice* n) {
  std::int32_t rows = 0;
  for (FormRecord* r = t->rowRecord; r; r = r->nextCopy) ++rows;
  if (shift <= -rows || shift >= rows) return false;
  for (FormRecord* r = t->rowRecord; r; r = r->nextCopy)
    if (shift > 0 ? r->row >= rows - shift : r->row < -shift) FOnotify(r, n);
  return true;
}
constexpr std::uint32_t kNoticeMoved = 24, kNoticeScrolled = 25, kNoticeRowsScrolled = 36;
std::uint32_t tableNotify(UIObject* o, FOnotice* n) {
  FormTable* t = asTable(o);
  if (n->code == 6 && t->rowRecord && t->rowRecord->link) {
    // The data model was read again: a frame whose table left it is unbound (not while the
    // document lets its data model go).
    const FormMgr* f = formOf(o);
    if (f && f->dataModel && !FMtableInDataModel(f->dataModel, t->rowRecord->link)) {
      t->frameState |= kTFNoRebind;
      FormTableUnbind(t);
      t->frameState &= ~kTFNoRebind;
      static_cast<UIContainer*>(o)->extentH = 0;
    }
  }
  if (n->code == 12) {
    // The frame gives up its table (its row record passed the notice on).
    if (n->object != o) return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n);
    t->frameState |= kTFNoRebind;
    FormTableUnbind(t);
    t->frameState &= ~kTFNoRebind;
    return 1;
  }
  const bool own = running(o) && t->rowRecord && n->link && n->link == t->rowRecord->link;
  if (own && n->code == kNoticeRowsScrolled && noticeRowsIn(t, std::int32_t(n->value), n)) return 0;
  if (own) {
    // A move whose rows were scrolled by their pixels: only the rows that came in show other
    // records.
    const std::int32_t shift = rcFollowCursor(o, t->rowRecord);
    if (shift && (n->code == kNoticeMoved || n->code == kNoticeScrolled) && noticeRowsIn(t, shift, n)) return 0;
  }
  return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n);
}

int tableModeChange(UIObject* o, int phase) {
  const int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
  if (!phase) return rc;
  FormTable* t = asTable(o);
  if (designing(o)) {
    // Back from a report run the columns' groups of the run go; back from run mode the rows.
    FormTableGroupColumns(t, 0);
    dropRowCopies(t);
    return rc;
  }
  // A report run lays its pages out with each column's objects bound together.
  const FormMgr* f = formOf(o);
  const int made = f && (f->documentFlags & kFMDocReport) ? FormTableGroupColumns(t, 1) : running(o) ? buildRows(t) : 0;
  return rc ? rc : made;
}


// ---- Drawing --------------------------------------------------------------------------------
// A colour word as a colour: a system colour index, else its RGB.
COLORREF resolveColour(std::uint32_t word) {
  if ((word & 0xB0000000u) == 0x80000000u) return GetSysColor(int(word & 0xFFFFFF));
  return word & 0xFFFFFF;
}
bool translucentWhite(std::uint32_t word) { return (word & 0x40000000u) && (word & 0xFFFFFF) == 0xFFFFFF; }

struct Grid {
  std::int32_t gx, gy;  // the column and row gaps in pixels
  std::uint32_t style;  // as drawn at this scale
  std::int32_t t;       // line thickness
  std::int32_t cx, cy;  // line centres inside the gaps
};
Grid gridOf(UIManager* m, std::uint32_t style) {
  LongPoint p[2] = {{0, 0}, {kTFColumnBand, kTFGap}};
  if (m) toPixels(m, p, 2);
  const std::int32_t gx = std::max(1, p[1].x - p[0].x), gy = std::max(1, p[1].y - p[0].y);
  Grid g{gx, gy, FormTableEffectiveGridStyle(style, gx, gy), 1, 0, 0};
  g.t = std::max(1, std::min(gx / 7, gy / 5));
  g.cx = gx / 2 - g.t + 1;
  g.cy = gy / 2 - g.t + 1;
  return g;
}
// The offsets of the lines of a gap from its centre.
std::vector<std::int32_t> lineOffsets(const Grid& g) {
  switch (g.style) {
    case kTFGridDouble: return {-g.t, g.t};
    case kTFGridTriple: return {-2 * g.t, 0, 2 * g.t};
    case kTFGridNone: return {};
    default: return {0};
  }
}
// The pattern merged into what is there (pattern or destination).
constexpr DWORD kMergePattern = 0x00FA0089;
void fill(HDC dc, const RECT& r, HBRUSH brush, DWORD rop) {
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
  SelectObject(dc, old);
}

// The grid of the frame: its column lines, row lines in design (or dividers in run mode) and
// the outline of the band, in the grid style as it shows at this scale.
void drawGrid(FormTable* t, UIManager* m, const LongRect& box, bool heading = false) {
  HDC dc = m->dc;
  const bool design = designing(t);
  Grid g = gridOf(m, t->gridStyle);
  DWORD rop = PATCOPY;
  if (g.style == kTFGridNone) {
    if (!design) return;
    // In design the lines show as inverted single lines.
    g.style = kTFGridSingle;
    rop = DSTINVERT;
  }
  const bool threeD = g.style == kTFGrid3D;
  const std::uint32_t word = threeD ? t->colour : t->gridColour;
  if (!threeD && (word & 0x40000000u)) {
    if (resolveColour(word) == 0xFFFFFF) return;
    rop = kMergePattern;
  }
  const COLORREF colour = resolveColour(word);
  const COLORREF shadow = FMshadowColor(colour, 128), light = FMhighlightColor(colour, 128);
  HBRUSH lineBrush = CreateSolidBrush(threeD ? shadow : colour);
  HBRUSH lightBrush = CreateSolidBrush(light);
  const RECT frame = pixelRectOf(m, box);
  // The band: from the frame's left to the end of its last column.
  const std::int32_t last = t->columnCount && t->edges ? t->edges[t->columnCount - 1] : t->width;
  LongRect bandTw{box.left, box.top, std::min(box.right, box.left - t->scrollX + last), box.bottom};
  RECT band = pixelRectOf(m, bandTw);
  band.right = std::min(frame.right, std::max(band.left + 1, band.right));
  auto hline = [&](std::int32_t y, std::int32_t off, HBRUSH b) {
    fill(dc, RECT{band.left, y + off, band.right, y + off + g.t}, b, rop);
  };
  auto vline = [&](std::int32_t x, std::int32_t off, std::int32_t top, HBRUSH b) {
    fill(dc, RECT{x + off, top, x + off + g.t, band.bottom}, b, rop);
  };
  std::int32_t top = band.top;
  // The heading line under an attached header.
  if (!heading && t->header && !(t->header->headerFlags & kTHDetached)) {
    LongPoint p{0, box.top + t->header->top + t->header->height - kTFGap};
    toPixels(m, &p, 1);
    for (std::int32_t off : threeD ? std::vector<std::int32_t>{0} : lineOffsets(g)) hline(p.y + g.cy, off, lineBrush);
    top = p.y;
  }
  // Row lines: under each row that fits in design; in run mode the dividers between the rows.
  if (!heading && t->rowRecord && t->rowRecord->height > 0 && (design || t->recordDivider)) {
    const FormRecord* row = t->rowRecord;
    std::int32_t count = 0;
    for (std::int32_t y = row->top + row->height; y + kTFGap <= t->height && count < 10000; y += row->height) {
      ++count;
      if (!design && !FRrecordCopyAt(t->rowRecord, count)) break;
      LongPoint p{0, box.top + y - kTFGap};
      toPixels(m, &p, 1);
      for (std::int32_t off : lineOffsets(g)) hline(p.y + g.cy, off, threeD ? lightBrush : lineBrush);
    }
  }
  // Column lines in the band left of each column's content; the outline closes the last.
  for (std::uint32_t k = 0; k + 1 < t->columnCount && t->edges; ++k) {
    const std::int32_t edge = t->edges[k] - t->scrollX;
    if (edge > t->width + kTFColumnBand) break;
    LongPoint p{box.left + edge - kTFColumnBand, 0};
    toPixels(m, &p, 1);
    if (threeD) {
      vline(p.x + g.cx, -1, top, lineBrush);
      vline(p.x + g.cx, 1, top, lightBrush);
    } else {
      for (std::int32_t off : lineOffsets(g)) vline(p.x + g.cx, off, top, lineBrush);
    }
  }
  // The outline of the band.
  for (std::int32_t off : threeD ? std::vector<std::int32_t>{0} : lineOffsets(g)) {
    const std::int32_t in = off + (threeD ? 0 : 2 * g.t);
    const RECT r{band.left + std::max(0, in), band.top + std::max(0, in), band.right - std::max(0, in),
                 band.bottom - std::max(0, in)};
    fill(dc, RECT{r.left, r.top, r.right, r.top + g.t}, threeD ? lightBrush : lineBrush, rop);
    fill(dc, RECT{r.left, r.bottom - g.t, r.right, r.bottom}, lineBrush, rop);
    fill(dc, RECT{r.left, r.top, r.left + g.t, r.bottom}, threeD ? lightBrush : lineBrush, rop);
    fill(dc, RECT{r.right - g.t, r.top, r.right, r.bottom}, lineBrush, rop);
  }
  DeleteObject(lineBrush);
  DeleteObject(lightBrush);
}

// Draws the frame or one of its heading rows: the fill in the colour with the frame's pattern
// (none for the three-dimensional grid; no fill for translucent white, for the frame only
// without a pattern), the objects, then the grid (a heading row's only when it is detached).
void drawPart(UIObject* o, FormTable* t, std::uint32_t colour, const LongRect* area, bool heading, bool grid) {
  UIManager* m = shapeForm(o);
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  const int saved = SaveDC(m->dc);
  const RECT px = pixelRectOf(m, *area);
  IntersectClipRect(m->dc, px.left, px.top, px.right, px.bottom);
  if (!(translucentWhite(colour) && (heading || t->patternStyle == 0))) {
    RECT r = px;
    const bool threeD = t->gridStyle == kTFGrid3D;
    DrawBox(m->dc, &r, resolveColour(colour), threeD ? 0 : t->patternColour, threeD ? 0 : t->patternStyle,
            FrameRec{5, 0xFFFFFFFFu, 1});
  }
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  if (grid) drawGrid(t, m, *area, heading);
  RestoreDC(m->dc, saved);
}
void tableDraw(UIObject* o, const LongRect* area) {
  FormTable* t = asTable(o);
  t->frameState &= ~kTFFollowsHeader;
  drawPart(o, t, t->colour, area, false, true);
}

}  // namespace lrtable

void rcDrawHeader(FormHeader* h, FormTable* t, const LongRect* area) {
  lrtable::drawPart(h, t, h->colour, area, true, (h->headerFlags & kTHDetached) != 0);
}

namespace lrtable {
// ---- The heading row -------------------------------------------------------------------------
// Moves the frame's top edge by dy, its children the other way, so that the rows stay in place.
void moveTop(FormTable* t, std::int32_t dy) {
  t->top += dy;
  t->height -= dy;
  for (UIObject* c = t->first; c; c = c->next) c->top -= dy;
}
const FMheadingLabelCalls*& headingCalls() {
  static const FMheadingLabelCalls* calls = nullptr;
  return calls;
}
void setLabelText(UIObject* l, const char* text) { UIOputProperty(l, kPRidText, &text); }
// The text of a heading label over a column without a field: "LABEL".
void unboundHeading(char* text, std::size_t size) {
  if (!loadText(28204, text, int(size)) || !text[0]) std::snprintf(text, size, "LABEL");
}
// A heading label the builder makes: placed first, then growing only, on one line, centred,
// marked as generated; the text set last grows it to the height of its line.
UIObject* newLabel(UIManager* d, const char* text, const LongRect& at) {
  UIObject* l = FMcreateObjectOfClass(d, FMclassByName("Text"));
  if (!l) return nullptr;
  l->left = at.left;
  l->top = at.top;
  l->width = at.right - at.left;
  l->height = at.bottom - at.top;
  std::uint8_t sizing = 2;
  UIOputProperty(l, kPRidDesignSizing, &sizing);
  std::uint16_t wrap = 0, align = 1;
  UIOputProperty(l, kPRidWordWrap, &wrap);
  UIOputProperty(l, kPRidAlignment84, &align);
  setLabelText(l, text);
  if (const FMheadingLabelCalls* c = headingCalls(); c && c->mark) c->mark(l, 1);
  return l;
}
// A heading label of a column: the name of the table field standing in the column, else "LABEL".
UIObject* headingLabel(FormTable* t, UIManager* d, std::uint32_t column) {
  char text[300] = {};
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(t, column, &left, &right);
  for (UIObject* c = t->rowRecord ? t->rowRecord->first : nullptr; c && !text[0]; c = c->next) {
    const std::int32_t centre = c->left + c->width / 2;
    if (FFisField(c) && centre >= left && centre < right + kTFColumnBand && FFfield(c)->binding.kind == kFBTable &&
        FFfield(c)->binding.tableLink)
      FMfieldName(FFfield(c)->binding.tableLink, FFfield(c)->binding.fieldNumber, text);
  }
  if (!text[0]) unboundHeading(text, sizeof text);
  // Made 100 high across its column; its text may make it taller, never wider than the column.
  UIObject* l = newLabel(d, text, LongRect{left, kTFGap, left + std::max(0, right - left), kTFGap + 100});
  if (l) l->width = std::max(0, right - left);
  return l;
}
}  // namespace lrtable
}  // namespace layoutrt

using namespace layoutrt;
int FormTableAttachHeader(FormTable* t) {
  if (!t) return kRCCannotAccess;
  UIManager* d = lrtable::formOf(t) ? shapeForm(t) : nullptr;
  FormHeader* h = t->header;
  if (h && !(h->headerFlags & kTHDetached)) return 0;
  UIop<UIOinvalidateOp>(t, kSlotInvalidate)(t, nullptr, 0);
  if (!h) {
    UIObject* o = d ? FMcreateObjectOfClass(d, FindUIClassInfo("Header")) : nullptr;
    if (!o) return kFMOutOfMemory;
    h = static_cast<FormHeader*>(o);
    h->width = t->rowRecord ? t->rowRecord->width : t->width;
    h->height = 250;
    std::int32_t tallest = 100;
    for (std::uint32_t k = 1; k <= t->columnCount; ++k) {
      UIObject* l = lrtable::headingLabel(t, d, k);
      if (!l) {
        UIOdestroy(h);
        return kFMOutOfMemory;
      }
      UICinsertChild(h, l, 1, nullptr, 0);
      tallest = std::max(tallest, l->height);
    }
    for (UIObject* l = h->first; l; l = l->next) l->height = tallest;
    h->height = tallest + 150;
  } else {
    UICinsertChild(h->container, h, 0, nullptr, 0);
  }
  const std::int32_t dy = h->height - kTFGap;
  lrtable::moveTop(t, -dy);
  h->headerFlags &= ~kTHDetached;
  h->formFlags = (h->formFlags & ~(kFOAutoEmbed | kFORemovable)) | kFONotCopyable;
  if (h->colour == t->colour) h->colour = 0xFFFFFFFFu;
  h->left = h->top = 0;
  h->scrollX = h->scrollY = 0;
  UICinsertChild(t, h, 1, t->first, 0);
  t->header = h;
  h->table = t;
  UIop<UIOinvalidateOp>(t, kSlotInvalidate)(t, nullptr, 0);
  return 0;
}

int FormTableDetachHeader(FormTable* t) {
  if (!t || !t->container || (t->container->cls && t->container->cls->key == kFMTypeText)) return kRCCannotAccess;
  FormHeader* h = t->header;
  if (!h || (h->headerFlags & kTHDetached)) return 0;
  UIop<UIOinvalidateOp>(t, kSlotInvalidate)(t, nullptr, 0);
  h->headerFlags |= kTHDetached;
  h->formFlags = (h->formFlags & ~kFONotCopyable) | (kFOAutoEmbed | kFORemovable);
  if ((h->colour & 0x40000000u) && (h->colour & 0xFFFFFF) == 0xFFFFFF) h->colour = t->colour;
  const std::int32_t x = t->left + h->left - t->scrollX, y = t->top + h->top;
  UICinsertChild(t, h, 0, nullptr, 0);
  h->width = t->width;
  h->scrollX = t->scrollX;
  h->left = x;
  h->top = y;
  // Above the frame in its container.
  UICinsertChild(t->container, h, 1, t, 0);
  lrtable::moveTop(t, h->height - kTFGap);
  UIop<UIOinvalidateOp>(h, kSlotInvalidate)(h, nullptr, 0);
  return 0;
}

namespace layoutrt {
namespace lrtable {
// ---- Moving between rows ----------------------------------------------------------------------
// A record/field action of the frame (run mode): the tab order goes on into the next row's copy
// and back into the previous one; the line and page moves go to the current copy or the row
// record; the moves between rows are left to the record navigation above (33927).
int tableRecordAction(UIObject* o, UIObject* start, int action) {
  action = FMrunCalls().mapMoveAction(action);
  FormTable* t = asTable(o);
  FormRecord* row = t->rowRecord;
  if (!running(o) || !row) return baseOp<UICrecordActionOp>(kSlotRecordAction)(o, start, action);
  auto send = [](FormRecord* r, int code) {
    return r ? UIop<UICrecordActionOp>(r, kSlotRecordAction)(r, nullptr, code) : kUINotHandled;
  };
  auto orCannotMove = [](int rc) { return rc == kUINotHandled ? kUIWrappedAround : rc; };
  FormRecord* from = start && start->cls && start->cls->key == kFMTypeRecord ? static_cast<FormRecord*>(start) : nullptr;
  switch (action) {
    case kActFieldForward:
    case kActFieldBackward:
      if (from) return FRstepToAdjacentRecord(from, action == kActFieldForward);
      return send(start ? row : rcCurrentCopy(row), action);
    case kActMoveBeginLine:
    case kActFieldFirst: return send(rcCurrentCopy(row), kActFieldForward);
    case kActMoveEndLine:
    case kActFieldLast: return send(rcCurrentCopy(row), kActFieldBackward);
    case kActMoveBegin:
    case kActMoveTopLeft:
    case 3105:  // DataBeginFirstField
      return orCannotMove(send(row, kActFieldForward));
    case kActMoveTopRight: return orCannotMove(send(row, kActFieldBackward));
    case kActMoveLeft:
    case kActMoveRight:
    case kActMoveUp:
    case kActMoveDown:
    case kActFieldGroupForward:
    case kActFieldGroupBackward: return kUINotHandled;
    default: return baseOp<UICrecordActionOp>(kSlotRecordAction)(o, start, action);
  }
}

// ---- Properties -----------------------------------------------------------------------------
std::int16_t value16(const void* value) {
  std::int16_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}
void changed(UIObject* o, std::uint32_t id) {
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  FMnotifyObjectChange(o, id);
}
const std::uint16_t kRefusedPut[] = {53, 54, 55, 127, 141, 144, 181, 187};
const std::uint16_t kRefusedGet[] = {53, 54, 55, 127, 141, 144, 181, 187, 242, 243};

// The fields of a link a frame shows: every field that may be read, but for a detail the
// fields that link it to its master; then those of the links that show in its records (its
// one-to-one links and theirs).
std::vector<FieldBinding> readableFields(TableLink* link) {
  std::vector<FieldBinding> out;
  for (std::uint16_t n = 1; link && n <= link->cursorProps.fields; ++n) {
    if (FMfieldRights(link, n) == kRightsNone) continue;
    bool linking = false;
    for (DWORD k = 0; link->master && link->detailFields && k < link->linkFieldCount; ++k)
      linking = linking || link->detailFields[k] == n;
    if (linking) continue;
    FieldBinding b{};
    b.kind = kFBTable;
    b.valueType = FMfieldType(link, n);
    b.tableLink = link;
    b.fieldNumber = n;
    out.push_back(b);
  }
  for (TableLink* a = link ? link->firstOneToOne : nullptr; a; a = a->next) {
    const std::vector<FieldBinding> more = readableFields(a);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}
bool rowsInUse(FormTable* t) {
  for (FormRecord* r = t->rowRecord; r; r = r->nextCopy)
    if (r->inUse > 0) return true;
  return false;
}
int bindToTable(FormTable* t, const char* name) {
  UIManager* d = shapeForm(t);
  if (!formOf(t)) return kRCCannotAccess;
  if (rowsInUse(t)) {
    FMerror(d, t, kRCInUse, 1);
    return kRCInUse;
  }
  if (!name || !*name) {
    FormTableUnbind(t);
    changed(t, 134);
    return 0;
  }
  TableLink* link = nullptr;
  if (int rc = FMaddTableToDataModel(d, name, &link)) return rc;
  // The objects outside that take their data through the frame's rows are told afterwards.
  UIObject* scope = t->rowRecord && t->rowRecord->link ? rcRebindScope(t) : nullptr;
  while (link->source) link = link->source;
  // The field descriptions come with the open table.
  if (link->cursorProps.fields == 0) FMopenAllTables(d);
  const std::vector<FieldBinding> fields = readableFields(link);
  dropRowCopies(t);
  if (int rc = FormTableSetFields(t, link, fields.data(), std::uint32_t(fields.size()), 1)) return rc;
  rcTellRebind(scope ? scope : t, link);
  FormTableRebuild(t);
  changed(t, 134);
  return 0;
}

int tablePut(UIObject* o, std::uint32_t code, void* value) {
  FormTable* t = asTable(o);
  const std::uint32_t id = code & 0xFFFF;
  if (refusedId(id, kRefusedPut, int(std::size(kRefusedPut)))) return kPRNotValid;
  if (code >> 16) return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  switch (id) {
    case 210: {  // NCols
      const std::int16_t n = value16(value);
      if (n < 1 || std::uint32_t(n) > kTFMaxColumns) return kRCIllegalValue;
      while (t->columnCount < std::uint32_t(n))
        if (int rc = FormTableInsertColumns(t, t->columnCount + 1, 1, 1024)) return rc;
      while (t->columnCount > std::uint32_t(n))
        if (int rc = FormTableDeleteColumn(t, t->columnCount)) return rc;
      FormTableRebuild(t);
      changed(o, id);
      return 0;
    }
    case 211: {  // NRows
      const std::int16_t n = value16(value);
      if (n < 1 || std::uint32_t(n) > kTFMaxRows) return kRCIllegalValue;
      if (!t->rowRecord) return kRCCannotAccess;
      const FormRecord* row = t->rowRecord;
      LongPoint size{o->width, (n - 1) * row->height + row->top + row->height + kTFGap};
      return UIOputProperty(o, 32, &size);
    }
    case 242: {  // DeleteColumn
      const std::int16_t n = value16(value);
      if (n < 1 || std::uint32_t(n) > t->columnCount) return kRCIllegalValue;
      if (t->columnCount < 2) return kRCCannotAccess;
      if (int rc = FormTableChangeColumn(t, std::uint32_t(n), 0)) return rc;
      FormTableRebuild(t);
      changed(o, id);
      return 0;
    }
    case 243: {  // InsertColumn
      const std::int16_t n = value16(value);
      if (n < 1 || std::uint32_t(n) > t->columnCount + 1) return kRCIllegalValue;
      if (int rc = FormTableChangeColumn(t, std::uint32_t(n - 1), kTFNewColumnWidth)) return rc;
      FormTableRebuild(t);
      changed(o, id);
      return 0;
    }
    case 250: {  // CurrentColumn
      const std::int16_t n = value16(value);
      if (n < 0 || std::uint32_t(n) > t->columnCount) return kRCIllegalValue;
      if (designing(o)) {
        if (t->columnCount && !t->marks) {
          t->marks = static_cast<std::uint8_t*>(std::calloc(t->columnCount, 1));
          if (!t->marks) return kFMOutOfMemory;
        }
        if (t->marks) std::fill(t->marks, t->marks + t->columnCount, std::uint8_t(0));
        if (n > 0) t->marks[n - 1] = 1;
        changed(o, id);
        return 0;
      }
      if (running(o)) {
        if (n == 0) return kRCIllegalValue;
        return FormTableMoveToColumn(t, std::uint32_t(n));
      }
      return kRCCannotAccess;
    }
    case 244:  // ColumnWidth of the current column
      if (int rc = FormTableSetColumnWidth(t, 0, value16(value))) return rc;
      changed(o, id);
      return 0;
    case 251:  // CurrentRow: the focus goes into that row
      if (!running(o)) return kRCCannotAccess;
      return FormTableMoveToRow(t, value16(value));
    case 134:  // TableName (the text itself, as every text property): the frame is built again
      return bindToTable(t, static_cast<const char*>(value));
    case 139:  // SizeToFit: the frame takes the width of its columns, when its container lets it
      if (!value16(value)) {
        t->formFlags &= ~kTFSizeToFit;
        changed(o, id);
        return 0;
      }
      t->formFlags |= kTFSizeToFit;
      FormTableFitWidth(t, 0);
      changed(o, id);
      if (!(t->formFlags & kTFSizeToFit)) return kRCIllegalValue;
      {
        std::int16_t off = 0;
        return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, 57, &off);  // no horizontal scroll bar then
      }
    case 280: {  // IncludeAllData: a report's band shows all of the frame's records, or as many as fit
      const bool all = value16(value) != 0;
      o->layoutFlags = all ? (o->layoutFlags | kFOFitHeight) : (o->layoutFlags & ~kFOFitHeight);
      if (FormRecord* row = t->rowRecord; row && row->link) {
        while (row->link->source) row->link = row->link->source;
        if (rcIsRootLink(o, row->link)) rcTellRecordCount(o, all ? 0 : std::uint32_t(rcRowsThatFit(t)), row);
      }
      changed(o, id);
      return 0;
    }
    case 281:  // ShowAllColumns
      o->layoutFlags = value16(value) ? (o->layoutFlags | kFOFitWidth) : (o->layoutFlags & ~kFOFitWidth);
      changed(o, id);
      return 0;
    case 291: {  // AutoFitRows
      t->frameState = value16(value) ? (t->frameState | kTFAutoFitRows) : (t->frameState & ~kTFAutoFitRows);
      changed(o, id);
      return 0;
    }
    case 67:  // RepeatHeader: the heading stands again on each page the table goes on on
      if (!t->header || (t->header->headerFlags & kTHDetached)) return kRCCannotAccess;
      t->header->headerFlags = value16(value) ? (t->header->headerFlags | kTHNew) : (t->header->headerFlags & ~kTHNew);
      changed(o, id);
      return 0;
    case 68:  // DeleteWhenEmpty
      if (!t->header || (t->header->headerFlags & kTHDetached)) return kRCCannotAccess;
      t->frameState = value16(value) ? (t->frameState | kTFDeleteWhenEmpty) : (t->frameState & ~kTFDeleteWhenEmpty);
      changed(o, id);
      return 0;
    case 178: {  // AttachedHeader
      const int rc = value16(value) ? FormTableAttachHeader(t) : FormTableDetachHeader(t);
      if (!rc) changed(o, id);
      return rc;
    }
    case 98: {  // Grid.GridStyle given alone
      const std::int16_t v = value16(value);
      if (v < 0 || v > 4) return kRCIllegalValue;
      t->gridStyle = std::uint32_t(v);
      changed(o, id);
      return 0;
    }
    default: return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  }
}
int tableGet(UIObject* o, std::uint32_t code, void* value) {
  FormTable* t = asTable(o);
  const std::uint32_t id = code & 0xFFFF;
  if (refusedId(id, kRefusedGet, int(std::size(kRefusedGet)))) return kPRNotValid;
  if (code >> 16) return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  if (rcIsRecordProperty(id)) return t->rowRecord ? FRgetRecordProp(rcCurrentCopy(t->rowRecord), id, value) : kRCCannotAccess;
  std::int16_t v = 0;
  switch (id) {
    case 210: v = std::int16_t(t->columnCount); break;
    case 211: {
      std::int32_t n = 0;
      for (FormRecord* r = t->rowRecord; r; r = r->nextCopy) ++n;
      v = std::int16_t(n);
      break;
    }
    case 250:
    case 245: {
      if (!designing(o)) return kRCCannotAccess;
      for (std::uint32_t i = 0; t->marks && i < t->columnCount && v == 0; ++i)
        if (t->marks[i]) v = std::int16_t(i + 1);
      break;
    }
    case 291: v = (t->frameState & kTFAutoFitRows) ? 1 : 0; break;
    case 178:  // AttachedHeader: nothing is written for a frame without a header
      if (!t->header) return 0;
      v = (t->header->headerFlags & kTHDetached) ? 0 : 1;
      break;
    case 244: {  // ColumnWidth
      std::int32_t w = 0;
      if (int rc = FormTableGetColumnWidth(t, &w)) return rc;
      v = std::int16_t(w);
      break;
    }
    case 251:  // CurrentRow: the place of the copy showing the current record
      if (!running(o) || !t->rowRecord) return kRCCannotAccess;
      v = std::int16_t(rcCurrentCopy(t->rowRecord)->row + 1);
      break;
    case 67:
      if (!t->header || (t->header->headerFlags & kTHDetached)) return kRCCannotAccess;
      v = (t->header->headerFlags & kTHNew) ? 1 : 0;
      break;
    case 68: v = (t->frameState & kTFDeleteWhenEmpty) ? 1 : 0; break;
    case 280: v = (o->layoutFlags & kFOFitHeight) ? 1 : 0; break;
    case 281: v = (o->layoutFlags & kFOFitWidth) ? 1 : 0; break;
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
  std::memcpy(value, &v, sizeof v);
  return 0;
}

// The horizontal bar moves by whole columns: the view starts at the gap left of a column.
int scrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, UIScrollBarRecord* r) {
  FormTable* t = asTable(o);
  const std::uint32_t op = code & 0xF;
  if (!(code & kSBHorizontal) || op > 3 || t->columnCount == 0 || !t->edges)
    return rcScrollBar(o, t->rowRecord, code, x, y, r);
  const std::int32_t offset = t->scrollX, n = std::int32_t(t->columnCount);
  auto left = [&](std::int32_t k) { return k <= 1 ? 0 : t->edges[k - 2]; };  // edge(k-1)
  std::int32_t k = std::int32_t(FormTableColumnAt(t, op == 1 || op == 3 ? offset + 2 * kTFColumnBand : offset));
  if (op == 1) {
    if (k < n) ++k;
  } else if (op == 2) {
    for (k = k - 1; k > 1 && left(k) + t->width >= offset; --k) {
    }
    k = k <= 1 && t->width >= offset ? 1 : k + 1;
  } else if (op == 3) {
    for (k = k + 2; k <= n && left(k) - t->width <= offset; ++k) {
    }
    k = std::min(k - 1, n);
  }
  const std::int32_t to = k <= 1 ? 0 : left(k) - kTFColumnBand;
  return rcScrollBar(o, t->rowRecord, kSBHorizontal | 11, to, 0, r);
}

// The column of the frame in which an object of one of its rows stands; 0 outside them.
std::uint32_t columnOfObject(FormTable* t, UIObject* o) {
  FormRecord* in = o ? FRenclosingRecord(o) : nullptr;
  if (!in || o == in || (in->master ? in->master : in) != t->rowRecord) return 0;
  return FormTableColumnAt(t, in->left + o->left + o->width / 2);
}
// FieldRotate: from a column other than the last the focus goes on to the next field; when that
// left the column, the column moves to the end (in every row, the focus staying on its field); when
// the column holds more fields the focus comes back and nothing moves. False in the last column
// or outside the columns (the action goes on).
bool rotateColumn(FormTable* t) {
  UIManager* d = shapeForm(t);
  const FormMgr* f = FMrecord(d);
  UIObject* active = f ? f->activeObject : nullptr;
  const std::uint32_t c = columnOfObject(t, active);
  if (c < 1 || c >= t->columnCount) return false;
  FormRecord* copy = FRenclosingRecord(active);
  const int forward = UIop<UICrecordActionOp>(copy, kSlotRecordAction)(copy, active, kActFieldForward);
  UIObject* now = FMrecord(d)->activeObject;
  if (forward != kUINotHandled && columnOfObject(t, now) == c) {
    UIop<UICrecordActionOp>(copy, kSlotRecordAction)(copy, now, kActFieldBackward);
    return true;
  }
  FormTableMoveColumn(t, c, t->columnCount);
  return true;
}

// The frame's action: the line, page and corner moves of the keyboard become moves of its
// table (Up and Down a record, the screen and page moves a set of rows), the horizontal scroll
// moves go to its bar by columns; the rest goes on to its container.
void tableAction(UIObject* o, void* event) {
  auto* e = static_cast<kelActionEvent*>(event);
  FormTable* t = asTable(o);
  FormRecord* row = t->rowRecord;
  if (e->errorCode || !row || !row->link || !running(o)) return rcPassEvent(o, event);
  const int id = e->actionId & 0xFFFF;
  if ((id >= kActMoveBeginLine && id <= kActMoveBottomRight) || id == kActFieldFirst || id == kActFieldLast) {
    const int rc = tableRecordAction(o, nullptr, id);
    if (rc != kUINotHandled) {
      e->errorCode = rc;
      return;
    }
  }
  if (FRcontainerAction(row, e) || e->errorCode) return;
  int data = 0;
  std::uint32_t horizontal = 0;
  switch (id) {
    case kActMoveUp:
    case kActMoveScrollUp:
    case kActFieldUp: data = kActDataPriorRecord; break;
    case kActMoveDown:
    case kActMoveScrollDown:
    case kActFieldDown: data = kActDataNextRecord; break;
    case kActMoveScrollScreenUp:
    case kActMoveScrollPageUp: data = kActDataPriorSet; break;
    case kActMoveScrollScreenDown:
    case kActMoveScrollPageDown: data = kActDataNextSet; break;
    case kActMoveScrollLeft: horizontal = kSBHorizontal | 0; break;
    case kActMoveScrollRight: horizontal = kSBHorizontal | 1; break;
    case kActMoveScrollScreenLeft:
    case kActMoveScrollPageLeft: horizontal = kSBHorizontal | 2; break;
    case kActMoveScrollScreenRight:
    case kActMoveScrollPageRight: horizontal = kSBHorizontal | 3; break;
    case kActFieldRotate:
      if (!rotateColumn(t)) return rcPassEvent(o, event);
      e->errorCode = 0;
      return;
    default: return rcPassEvent(o, event);
  }
  if (horizontal) {
    scrollBar(o, horizontal, 0, 0, nullptr);
    e->errorCode = 0;
    return;
  }
  UIObject* target = UIOfromHandle(e->target);
  e->errorCode = FMrunCalls().doAction(shapeForm(o), target ? target : static_cast<UIObject*>(rcCurrentCopy(row)), data);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gTableProperties[] = {
    {134, 0, nullptr, 0x0387},
    {37, std::uint32_t(offsetof(FormTable, colour)), nullptr, 0x0B07},
    {36, std::uint32_t(offsetof(FormTable, colour) + 3), nullptr, 0x0B03},
    {67, 0, nullptr, 0x0387},
    {178, 0, nullptr, 0x0387},
    {68, 0, nullptr, 0x0327},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x0323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x0323},
    {281, 0, nullptr, 0x0323},
    {280, 0, nullptr, 0x0323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x0323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0x0303},
    {57, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x0307},
    {58, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x0707},
    {210, 0, nullptr, 0x0B03},
    {211, 0, nullptr, 0x0B03},
    {250, 0, nullptr, 0x0303},
    {251, 0, nullptr, 0x0303},
    {244, 0, nullptr, 0x0303},
    {242, 0, nullptr, 0x0303},
    {243, 0, nullptr, 0x0303},
    {245, 0, nullptr, 0x0303},
    {265, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x0307},
    {291, 0, nullptr, 0x0303},
};
#pragma GCC diagnostic pop
}  // namespace lrtable

void setupTableFrame(UIClassInfo* c) {
  c->objectSize = sizeof(FormTable);
  c->flags = 0x801;
  c->version = 5;
  c->oldestVersion = 1;
  c->minReader = 4;
  lrtable::gTableProperties[1].choices = PRchoiceTable("PRcolorValue");
  c->properties = lrtable::gTableProperties;
  c->propertyCount = int(std::size(lrtable::gTableProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrtable::tableCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrtable::tableDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrtable::tableLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lrtable::tableResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrtable::tableSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrtable::tableClone);
  c->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(lrtable::tableModeChange);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrtable::tableDraw);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(lrtable::tableBoundsChanged);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(lrtable::tableCanContain);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(lrtable::tableNotify);
  c->ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(lrtable::tableRecordAction);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrtable::tablePut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrtable::tableGet);
  c->ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(lrtable::scrollBar);
  setupTableFramePublishing(c);
  FMsetOwnHandler(kFMTypeTableFrame, kEvAction, lrtable::tableAction);
  FMsetOwnHandler(kFMTypeTableFrame, kEvCanArrive, rcContainerCanArrive);
  FMsetOwnHandler(kFMTypeTableFrame, kEvArrive, rcContainerArrive);
  FMsetOwnHandler(kFMTypeTableFrame, kEvMouseClick, rcContainerMouseClick);
  setupTableDrags(c);
  FMsetupTableFramePageOps(c);
  // Not built: the fitting of the columns after the frame's bounds change (its edge drags).
}
}  // namespace layoutrt

using namespace layoutrt;

int FormTableRebuild(FormTable* frame) {
  if (!frame || !frame->rowRecord || !lrtable::running(frame)) return 0;
  return rcRebuildKeepingFocus(frame, frame->rowRecord, lrtable::rebuildRows);
}

std::int32_t FormTableRowCount(FormTable* frame, int fit) {
  const FormRecord* row = frame ? frame->rowRecord : nullptr;
  if (!row) return 0;
  const FormMgr* f = FMrecord(shapeForm(frame));
  if (!fit && !(f && (f->documentFlags & kFMDocDesign))) {
    std::int32_t copies = 0;
    for (const FormRecord* c = row; c; c = c->nextCopy) ++copies;
    return copies;
  }
  // Rows below the first while they end inside the frame's inner height, less the gap under
  // the last row.
  LongRect inner{0, 0, frame->width, frame->height};
  UIop<UICinnerRectOp>(frame, kSlotInnerRect)(frame, &inner);
  const std::int64_t limit = std::int64_t(inner.bottom) - inner.top - kTFGap;
  const std::int32_t h = row->height;
  std::int32_t count = 0;
  for (std::int64_t y = std::int64_t(row->top) + h; y <= limit && count < std::int32_t(kTFMaxRows) * 10; y += std::max(h, 1))
    ++count;
  return count;
}

void FormTableColumnExtent(const FormTable* frame, std::uint32_t column, std::int32_t* left, std::int32_t* right) {
  *left = *right = 0;
  if (!frame || !frame->edges || frame->columnCount == 0) return;
  const std::uint32_t k = std::clamp<std::uint32_t>(column, 1, frame->columnCount);
  *left = k == 1 ? kTFColumnBand : frame->edges[k - 2];
  *right = frame->edges[k - 1] - kTFColumnBand;
}

std::uint32_t FormTableColumnAt(const FormTable* frame, std::int32_t x) {
  if (!frame || !frame->edges || frame->columnCount == 0) return 0;
  for (std::uint32_t k = 0; k < frame->columnCount; ++k)
    if (frame->edges[k] > x) return k + 1;
  return frame->columnCount;
}

int FormTableInsertColumns(FormTable* frame, std::uint32_t at, std::uint32_t count, std::int32_t width) {
  if (!frame || at < 1 || at > frame->columnCount + 1 || width <= 0) return kRCIllegalValue;
  std::vector<std::int32_t> e = lrtable::edgesOf(frame);
  std::vector<std::uint8_t> m = lrtable::marksOf(frame);
  for (std::uint32_t i = 0; i < count; ++i) {
    // After p columns: the new edge follows edge p, the later edges move by the new width.
    const std::size_t p = at - 1 + i;
    const std::int32_t shift = width + kTFColumnBand;
    for (std::size_t k = p; k < e.size(); ++k) e[k] += shift;
    const std::int32_t edge = p == 0 ? width + 2 * kTFColumnBand : e[p - 1] + shift;
    e.insert(e.begin() + std::ptrdiff_t(p), edge);
    m.insert(m.begin() + std::ptrdiff_t(p), std::uint8_t(0));
  }
  if (int rc = lrtable::setColumns(frame, e, m)) return rc;
  frame->width = std::max(frame->width, e.empty() ? 0 : e.back());
  return 0;
}

int FormTableDeleteColumn(FormTable* frame, std::uint32_t column) {
  if (!frame || column < 1 || column > frame->columnCount) return kRCIllegalValue;
  if (frame->columnCount < 2) return kRCCannotAccess;
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(frame, column, &left, &right);
  const std::int32_t shift = right - left + kTFColumnBand;
  std::vector<std::int32_t> e = lrtable::edgesOf(frame);
  std::vector<std::uint8_t> m = lrtable::marksOf(frame);
  e.erase(e.begin() + std::ptrdiff_t(column - 1));
  m.erase(m.begin() + std::ptrdiff_t(column - 1));
  for (std::size_t k = column - 1; k < e.size(); ++k) e[k] -= shift;
  return lrtable::setColumns(frame, e, m);
}

int FormTableMoveColumn(FormTable* frame, std::uint32_t from, std::uint32_t to) {
  if (!frame || from < 1 || to < 1 || from > frame->columnCount || to > frame->columnCount) return kRCIllegalValue;
  if (from == to) return 0;
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(frame, from, &left, &right);
  const std::int32_t w = right - left + kTFColumnBand;
  std::vector<std::int32_t> old = lrtable::edgesOf(frame), e = old;
  std::vector<std::uint8_t> m = lrtable::marksOf(frame);
  const std::uint8_t mark = m[from - 1];
  m.erase(m.begin() + std::ptrdiff_t(from - 1));
  m.insert(m.begin() + std::ptrdiff_t(to - 1), mark);
  // Every column keeps its width; the edges between the two places are recomputed.
  if (from < to)
    for (std::uint32_t k = from; k < to; ++k) e[k - 1] = old[k] - w;
  else
    for (std::uint32_t k = to; k < from; ++k) e[k - 1] = (k == 1 ? kTFColumnBand : old[k - 2]) + w;
  // The objects of the heading row and the row record (and of its copies in a running form) go
  // with their columns: those of the column moved to its new place, those of the columns
  // between by its width the other way.
  const std::int32_t newLeft = to == 1 ? kTFColumnBand : e[to - 2];
  const std::int32_t lo = std::min(from, to), hi = std::max(from, to);
  UIop<UIOinvalidateOp>(frame, kSlotInvalidate)(frame, nullptr, 0);
  frame->frameState |= kTFBuildingRows;
  std::vector<UIObject*> parts{frame->header, frame->rowRecord};
  for (FormRecord* r = frame->rowRecord ? frame->rowRecord->nextCopy : nullptr; r; r = r->nextCopy) parts.push_back(r);
  for (UIObject* part : parts) {
    if (!part || !(part->objectFlags & kUIOContainer)) continue;
    for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next) {
      const std::uint32_t k = FormTableColumnAt(frame, c->left + c->width / 2);
      if (k == from)
        c->left = newLeft + (c->left - left);
      else if (k >= std::uint32_t(lo) && k <= std::uint32_t(hi))
        c->left += from < to ? -w : w;
    }
    UIop<UIOinvalidateOp>(part, kSlotInvalidate)(part, nullptr, 0);
  }
  frame->frameState &= ~kTFBuildingRows;
  return lrtable::setColumns(frame, e, m);
}

std::uint32_t FormTableEffectiveGridStyle(std::uint32_t style, std::int32_t gx, std::int32_t gy) {
  if (style == kTFGridTriple && (gx < 5 || gy < 5)) style = kTFGridDouble;
  // A style of lines that no longer fit in the gaps shows as single lines ("none" stays none).
  if (style != kTFGridSingle && style != kTFGridNone && (gx < 3 || gy < 3)) style = kTFGridSingle;
  return style;
}

std::uint32_t FMshadowColor(std::uint32_t colour, std::uint32_t fraction) {
  const std::uint32_t c = colour & 0xFFFFFF;
  if (c == 0xC0C0C0) return 0x808080;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= ((((c >> shift) & 0xFF) * fraction / 256) & 0xFF) << shift;
  return out;
}

std::uint32_t FMhighlightColor(std::uint32_t colour, std::uint32_t fraction) {
  const std::uint32_t c = colour & 0xFFFFFF;
  if (c == 0x808080) return 0xC0C0C0;
  if (fraction == 0) return 0xFFFFFF;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t channel = std::min<std::uint32_t>(255, ((c >> shift) & 0xFF) * 256 / fraction);
    out |= channel << shift;
  }
  return out == c ? 0xFFFFFF : out;
}
