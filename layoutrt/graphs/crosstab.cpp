// The Crosstab and its three Cells: the column cell (column headings), the categories cell (row
// headings) and the summaries cell (summary values). Their records in documents, their copies,
// and the properties they take, refuse or hand to each other.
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

namespace layoutrt {
namespace lrcross {
constexpr std::uint32_t kTypeCell = kFMTypeCell, kTypeCrosstab = kFMTypeCrosstab, kTypeOle = 37;
constexpr std::uint16_t kCrosstabVersion = 6, kCrosstabOldest = 2, kCrosstabMinReader = 6;
constexpr std::uint16_t kCellVersion = 4, kCellOldest = 3, kCellMinReader = 4;
constexpr std::uint16_t kTagCell = 39, kTagCellOld1 = 40, kTagCellOld2 = 41;
// The stored block: 19 bytes; before version 4 without the record divider's word.
constexpr LONG kBlockBytes = 19, kOldBlockBytes = 17;

// Property ids.
constexpr std::uint16_t kIdGrid = 12, kIdColor = 37, kIdHScroll = 57, kIdVScroll = 58, kIdGridStyle = 98,
                        kIdTableName = 134, kIdDefineField = 135, kIdTouched = 151, kIdRecordDivider = 162,
                        kIdCurrentColumn = 250, kIdCurrentRow = 251;
constexpr std::uint32_t kCompoundVarEvur = 8, kCompoundDesign = 9;
constexpr int kCannotMoveCode = 33878;  // "Cannot move in that direction."
constexpr std::uint32_t kBusyMark = 0x80;  // of the mode word: the crosstab or cell is being laid out

FormCrosstab* asCross(UIObject* o) { return static_cast<FormCrosstab*>(o); }
FormCell* asCell(UIObject* o) { return static_cast<FormCell*>(o); }
bool isCell(const UIObject* o) { return o && o->cls && o->cls->key == kTypeCell; }
bool isCrosstab(const UIObject* o) { return o && o->cls && o->cls->key == kTypeCrosstab; }

const FormMgr* formOf(UIObject* o) { return FMrecord(shapeForm(o)); }
bool running(UIObject* o) {
  const FormMgr* f = formOf(o);
  return f && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}
// A report that runs: its pages are composed, not designed.
bool runningReport(UIObject* o) {
  const FormMgr* f = formOf(o);
  return f && !(f->documentFlags & kFMDocDesign) && (f->documentFlags & kFMDocReport);
}
std::uint32_t compoundOf(std::uint32_t code) { return (code >> 16) & 31; }
std::int16_t value16(const void* value) {
  std::int16_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}
std::uint32_t value32(const void* value) {
  std::uint32_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}
void changed(UIObject* o, std::uint32_t code) {
  if (!(o->objectFlags & kUIOPrototype)) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  FMnotifyObjectChange(o, code);
}

// The first of the container's Cells of the kind, or null.
FormCell* firstCellOfKind(UIObject* crosstab, std::int32_t kind) {
  for (UIObject* c = static_cast<UIContainer*>(crosstab)->first; c; c = c->next)
    if (isCell(c) && asCell(c)->kind == kind) return asCell(c);
  return nullptr;
}
void findCells(FormCrosstab* x) {
  x->columnCell = firstCellOfKind(x, kCellColumn);
  x->categoriesCell = firstCellOfKind(x, kCellCategories);
  x->summariesCell = firstCellOfKind(x, kCellSummaries);
}

// ---- Crosstab -------------------------------------------------------------------------------
UIObject* crossCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormCrosstab* x = asCross(o);
  x->formFlags = (x->formFlags & ~(kFOContainObjects | kFONewBit)) | kFOFocusable;
  x->scrollFlags = (x->scrollFlags | kUICScrollsH | kUICRecordScope | kUICDeferV | kUICClassScrollsV) & ~kUICExtentIsInner;
  o->layoutFlags |= kFOFitHeight | kFOBreakable;
  x->colour = 0xFFFFFFFFu;
  x->gridStyle = kCrossGridDouble;
  x->gridColour = 0;
  x->recordDivider = 1;
  // The focus passes through the crosstab and its summaries copies to their fields.
  o->modeBits |= kFDMAcceptsFocus;
  return o;
}

int crossLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  const int version = FMgetLoadVersion(kTypeCrosstab);
  if (version == 0) return kFMContinueRead;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  FormCrosstab* x = asCross(o);
  const LONG size = version <= 3 ? kOldBlockBytes : kBlockBytes;
  std::uint8_t raw[kBlockBytes]{};
  // A block cut short loses the crosstab, not the document.
  if (recordBytesLeft(s) < size || readBytes(s, raw, size)) return kFMContinueRead;
  const std::span<const std::uint8_t> b(raw, std::size_t(size));
  x->cellIds[kCellCategories] = rcGet16(b, 0);
  x->cellIds[kCellSummaries] = rcGet16(b, 2);
  x->cellIds[kCellColumn] = rcGet16(b, 4);
  x->colour = rcGet32(b, 6);
  x->gridStyle = rcGet16(b, 10);
  x->gridColour = rcGet32(b, 12);
  x->recordDivider = version <= 3 ? 1 : (rcGet16(b, 16) ? 1 : 0);
  x->tableNumber = raw[size - 1];
  if (version < 5) x->scrollFlags |= kUICExtentFromChildren;
  if (version < 6) x->scrollFlags |= (kUICDeferV | kUICClassScrollsV);
  x->scrollFlags = ((x->scrollFlags | kUICRecordScope) & ~kUICExtentIsInner) & kUICStoredScrollBits;
  x->formFlags |= kFOFocusable;
  return keepRecordRest(o, s);
}
// The cells by their stored ids; a cell the ids do not name (an id of another object, or 0) is
// the first cell of its kind read into the crosstab, so that a crosstab read keeps the cells it
// holds. The children are reached through the objects read: their links may still be numbers.
int crossResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormCrosstab* x = asCross(o);
  FormCell** cells[3] = {&x->summariesCell, &x->categoriesCell, &x->columnCell};
  for (std::int32_t kind = 0; kind < 3; ++kind) {
    UIObject* c = x->cellIds[kind] ? rcObjectFromId(table, count, x->cellIds[kind], kTypeCell) : nullptr;
    x->cellIds[kind] = 0;
    const bool named = c && rcInFileUnder(c, o, table, count) && asCell(c)->kind == kind;
    *cells[kind] = nullptr;
    if (named) *cells[kind] = asCell(c);
    for (std::uint32_t i = 0; !*cells[kind] && i < count; ++i)
      if (isCell(table[i]) && asCell(table[i])->kind == kind && rcInFileUnder(table[i], o, table, count))
        *cells[kind] = asCell(table[i]);
  }
  const int bound = rcBindLinkId(o, &x->tableNumber, &x->table);
  return rc ? rc : bound;
}
int crossSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormCrosstab* x = asCross(o);
  std::uint8_t b[kBlockBytes]{};
  rcPut16(b, 0, x->categoriesCell ? UIOid(x->categoriesCell, 0) : 0);
  rcPut16(b, 2, x->summariesCell ? UIOid(x->summariesCell, 0) : 0);
  rcPut16(b, 4, x->columnCell ? UIOid(x->columnCell, 0) : 0);
  rcPut32(b, 6, x->colour);
  rcPut16(b, 10, x->gridStyle);
  rcPut32(b, 12, x->gridColour);
  rcPut16(b, 16, x->recordDivider ? 1 : 0);
  b[18] = x->table ? std::uint8_t(x->table->linkId) : x->tableNumber;
  if (int rc = writeStream(s, b, sizeof b)) return rc;
  return writeRecordRest(o, s);
}
UIObject* crossClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormCrosstab* from = asCross(o);
  FormCrosstab* to = asCross(copy);
  to->colour = from->colour;
  to->gridStyle = from->gridStyle;
  to->gridColour = from->gridColour;
  to->recordDivider = from->recordDivider;
  to->table = (flags & 0x20) ? nullptr : from->table;
  to->tableNumber = (flags & 0x20) ? 0 : from->tableNumber;
  // The copy's own run state starts afresh; its cells are its own children.
  to->state = 0;
  to->rememberedRecord = 0;
  to->answer = nullptr;
  to->bindings = nullptr;
  findCells(to);
  // A copy of a page's copy prints the same.
  to->ownPrint = nullptr;
  to->printedFrom = nullptr;
  if (from->ownPrint) {
    try {
      to->ownPrint = new CrosstabPrint(*from->ownPrint);
    } catch (const std::bad_alloc&) {
      to->shownPrint = nullptr;
      UIOdestroy(copy);
      return nullptr;
    }
    to->shownPrint = to->ownPrint;
    to->printedFrom = from->printedFrom;
  }
  return copy;
}
// A crosstab that goes releases its answer first.
int crossDestroy(UIObject* o) {
  FMcrosstabStop(o, false);
  FLremoveDependent(o, nullptr);
  // The object's record may be gone once the base destroyed it.
  CrosstabPrint* own = asCross(o)->ownPrint;
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  if (rc) delete own;
  return rc;
}
// Nothing but its three cells may stand in a crosstab.
int crossCanContain(UIObject*, UIObject*, int) { return kRCNoEmbed; }

int crossModeChange(UIObject* o, int phase) {
  const int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
  FormCrosstab* x = asCross(o);
  const FormMgr* f = formOf(o);
  if (!f || !x->table) return rc;
  if (f->documentFlags & kFMDocDesign) {
    FMcrosstabStop(o, true);
    // A report back in design: nothing depends on its tables any more.
    if (f->documentFlags & kFMDocReport) FLfreeDependents(x->table);
    FMdesignCallsOf().computeExtent(o);
  } else if (f->runState & kFMRunMode) {
    FMcrosstabStop(o, true);
    if (!(f->documentFlags & kFMDocReport)) x->rememberedRecord = 0;
  }
  return rc;
}

// ---- Geometry and drawing -------------------------------------------------------------------
constexpr std::int32_t kGap = 75, kStrip = 37, kExtraLineRoom = 150;
// The pixels 75 twips give across and down in the crosstab's document.
struct Scale {
  std::int32_t gapX = 5, gapY = 5;  // 75 twips in pixels
  std::int32_t pixelX = 15, pixelY = 15;  // one pixel in twips
};
Scale scaleOf(UIManager* m) {
  Scale sc;
  if (!m) return sc;
  LongPoint p[2] = {{0, 0}, {kGap, kGap}};
  toPixels(m, p, 2);
  sc.gapX = p[1].x - p[0].x, sc.gapY = p[1].y - p[0].y;
  LongPoint q[2] = {{0, 0}, {1, 1}};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, q, q, 2);
  sc.pixelX = std::max(1, q[1].x - q[0].x), sc.pixelY = std::max(1, q[1].y - q[0].y);
  return sc;
}
// The style the grid is drawn in: below 3 pixels of room for a line every style but 3D and None
// is drawn as Single.
std::uint32_t drawnStyle(std::uint32_t style, const Scale& sc) {
  if (style == kCrossGrid3D || style == kCrossGridNone) return style;
  if (sc.gapX < 3 || sc.gapY < 3) return kCrossGridSingle;
  return style;
}
// The rectangle inside the grid's border.
void insetForGrid(UIObject* o, LongRect* r) {
  const FormCrosstab* x = asCross(o);
  const Scale sc = scaleOf(shapeForm(o));
  switch (drawnStyle(x->gridStyle, sc)) {
    case kCrossGridNone: break;
    case kCrossGrid3D:
      r->left += kStrip, r->top += kStrip, r->right -= kStrip, r->bottom -= kStrip - sc.pixelY;
      break;
    case kCrossGridSingle:
      r->left += sc.pixelX, r->top += sc.pixelY, r->right -= 2 * sc.pixelX, r->bottom -= 2 * sc.pixelY;
      break;
    case kCrossGridTriple:
    case kCrossGridDouble:
      r->top += kGap, r->left += sc.pixelX + kGap, r->bottom -= kGap, r->right -= sc.pixelX + kGap;
      if (x->gridStyle == kCrossGridTriple) r->bottom -= sc.pixelY, r->right -= sc.pixelX;
      break;
    default: break;
  }
}
void crossInnerRect(UIObject* o, LongRect* r) {
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
  insetForGrid(o, r);
}

COLORREF colourOf(std::uint32_t word) {
  if ((word & 0xB0000000u) == 0x80000000u) return GetSysColor(int(word & 0xFFFFFF));
  return word & 0xFFFFFF;
}
bool transparent(std::uint32_t word) { return word == 0xFFFFFFFFu; }

// Draws in pixels of the document; x and y of the area in twips.
struct Painter {
  UIManager* m;
  HDC dc;
  LongRect area;  // the crosstab's rectangle in twips of the document
  POINT at(std::int32_t x, std::int32_t y) const {
    LongPoint p{area.left + x, area.top + y};
    toPixels(m, &p, 1);
    return POINT{p.x, p.y};
  }
  void fill(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, COLORREF colour) const {
    const POINT a = at(l, t), z = at(r, b);
    RECT px{a.x, a.y, z.x, z.y};
    if (px.right <= px.left || px.bottom <= px.top) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &px, brush);
    DeleteObject(brush);
  }
  void line(POINT a, POINT b) const {
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  }
  // An outline, inclusive, one pixel in from the far edges.
  void box(POINT a, POINT b) const {
    line(a, POINT{b.x - 1, a.y});
    line(POINT{b.x - 1, a.y}, POINT{b.x - 1, b.y - 1});
    line(POINT{b.x - 1, b.y - 1}, a.x < b.x ? POINT{a.x, b.y - 1} : a);
    line(POINT{a.x, b.y - 1}, a);
  }
};

void drawThreeD(const Painter& p, const FormCrosstab* x, std::int32_t w, std::int32_t h) {
  const std::uint32_t base = transparent(x->colour) ? 0xC0C0C0u : colourOf(x->colour);
  const COLORREF dark = FMshadowColor(base, 128), light = FMhighlightColor(base, 128);
  const FormCell* s = x->summariesCell;
  const int mode = SetBkMode(p.dc, TRANSPARENT);
  p.fill(0, h - kStrip, w, h, dark);
  p.fill(w - kStrip, 0, w, h, dark);
  p.fill(s->left - kGap - kStrip, 0, s->left - kGap, h, dark);
  p.fill(0, s->top - kGap - kStrip, w, s->top - kGap, dark);
  p.fill(s->left - kStrip, 0, s->left, h, light);
  p.fill(0, s->top - kStrip, w, s->top, light);
  p.fill(0, 0, w, kStrip, light);
  p.fill(0, 0, kStrip, h, light);
  SetBkMode(p.dc, mode);
}

// Where the grid draws its lines between the columns and between the rows: the right edges of
// the columns and the bottom edges of the rows, relative to the crosstab (columns as scrolled).
struct GridEdges {
  std::vector<std::int32_t> columns, rows;
};
// The edges of the crosstab's copies (in design, of its cells alone).
GridEdges copyEdges(const FormCrosstab* x) {
  GridEdges e;
  for (const FormCell* k = x->columnCell; k; k = k->nextCopy) e.columns.push_back(k->left + k->width - x->scrollX);
  for (const FormCell* k = x->categoriesCell; k; k = k->nextCopy) e.rows.push_back(k->top + k->height);
  return e;
}
// The edges of a print: a heading a column (at least the column cell's), a row a printed row.
GridEdges printEdges(const FormCrosstab* x, const CrosstabPrint& print) {
  GridEdges e;
  const FormCell* c = x->columnCell;
  const FormCell* r = x->categoriesCell;
  const std::int32_t stepX = FMcrosstabColumnStep(x), stepY = FMcrosstabRowStep(x);
  for (std::size_t k = 0; k < std::max<std::size_t>(1, print.headings.size()); ++k)
    e.columns.push_back(c->left + c->width + std::int32_t(k) * stepX);
  for (std::size_t k = 0; k < std::max<std::size_t>(1, print.rows.size()); ++k)
    e.rows.push_back(x->summariesCell->top + r->height + std::int32_t(k) * stepY);
  return e;
}

// The labels of the columns and rows the design grid goes on with: centred in a single line in
// a 200-twip sans-serif face, the font made on first use.
class DesignLabels {
 public:
  explicit DesignLabels(const Painter& p) : p_(p) {}
  ~DesignLabels() {
    if (!font_) return;
    SelectObject(p_.dc, old_);
    SetBkMode(p_.dc, mode_);
    DeleteObject(font_);
  }
  DesignLabels(const DesignLabels&) = delete;
  DesignLabels& operator=(const DesignLabels&) = delete;
  void draw(unsigned textId, const char* fallback, int n, std::int32_t l, std::int32_t t, std::int32_t r,
            std::int32_t b) {
    if (r <= l || b <= t) return;
    if (!font_ && !makeFont()) return;
    char format[64] = {};
    loadText(textId, format, sizeof format);
    char text[80];
    std::snprintf(text, sizeof text, format[0] ? format : fallback, n);
    const POINT a = p_.at(l, t), z = p_.at(r, b);
    RECT px{a.x, a.y, z.x, z.y};
    DrawTextA(p_.dc, text, -1, &px, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

 private:
  bool makeFont() {
    const POINT a = p_.at(0, 0), z = p_.at(0, kLabelFontHeight);
    LOGFONTA lf{};
    lf.lfHeight = -std::max<LONG>(1, z.y - a.y);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
    font_ = CreateFontIndirectA(&lf);
    if (!font_) return false;
    old_ = SelectObject(p_.dc, font_);
    mode_ = SetBkMode(p_.dc, TRANSPARENT);
    return true;
  }
  static constexpr std::int32_t kLabelFontHeight = 200;
  const Painter& p_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int mode_ = 0;
};

void drawLines(const Painter& p, const FormCrosstab* x, const GridEdges& edges, std::int32_t w, std::int32_t h, bool design) {
  const Scale sc = scaleOf(p.m);
  std::uint32_t style = drawnStyle(x->gridStyle, sc);
  const std::int32_t room = std::min(sc.gapX, sc.gapY);
  if (style == kCrossGridTriple && room / 5 == 0) style = kCrossGridDouble;
  int rop = R2_COPYPEN;
  if (style == kCrossGridNone) {
    if (!design) return;
    style = kCrossGridSingle;
    rop = R2_NOT;
  } else if (x->gridColour & 0x40000000u) {
    rop = R2_MERGEPEN;
  }
  HPEN pen = CreatePen(PS_SOLID, std::max(1, room / 5 - 1), colourOf(x->gridColour & ~0x40000000u));
  HGDIOBJ oldPen = SelectObject(p.dc, pen);
  const int oldRop = SetROP2(p.dc, rop);
  const FormCell* s = x->summariesCell;
  p.box(p.at(0, 0), p.at(w, h));
  if (style == kCrossGridTriple) p.box(p.at(kStrip, kStrip), p.at(w - kStrip, h - kStrip));
  if (style == kCrossGridSingle || style == kCrossGridTriple) {
    p.line(p.at(s->left - kStrip, 0), p.at(s->left - kStrip, h));
    p.line(p.at(0, s->top - kStrip), p.at(w, s->top - kStrip));
  }
  if (style == kCrossGridDouble || style == kCrossGridTriple) {
    const std::int32_t less = style == kCrossGridTriple ? sc.pixelX : 0;
    p.box(p.at(s->left, s->top), p.at(w - kGap - less, h - kGap - less));
    p.box(p.at(kGap, s->top), p.at(s->left - kGap, h - kGap - less));
    p.box(p.at(s->left, kGap), p.at(w - kGap - less, s->top - kGap));
  }
  // Lines between the columns and between the rows: after each one that has a next one or
  // leaves room for another; in design the grid goes on in steps of the summaries cell, each
  // further column and row labelled (the cells stand for the first).
  const std::int32_t stepX = s->width + sc.pixelX, stepY = s->height + sc.pixelY;
  const auto walk = [&](const std::vector<std::int32_t>& at, std::int32_t far, std::int32_t step, auto draw,
                        auto label) {
    std::size_t i = 0;
    for (; i < at.size() && at[i] < far; ++i) {
      if (i + 1 == at.size() && at[i] + kExtraLineRoom >= far) return;
      draw(at[i]);
    }
    if (i < at.size() || !design || at.empty()) return;
    int n = 2;
    label(at.back(), std::min(far, at.back() + step), n++);
    for (std::int32_t edge = at.back() + step; edge + kExtraLineRoom < far; edge += step) {
      draw(edge);
      label(edge, std::min(far, edge + step), n++);
    }
  };
  DesignLabels labels(p);
  const FormCell* column = x->columnCell;
  const FormCell* rows = x->categoriesCell;
  walk(
      edges.columns, w, stepX,
      [&](std::int32_t edge) {
        if (edge > s->left) p.line(p.at(edge + sc.pixelX, s->top - kGap), p.at(edge + sc.pixelX, h));
      },
      [&](std::int32_t from, std::int32_t to, int n) {
        labels.draw(28309, "Col %d", n, from + sc.pixelX, column->top, to, column->top + column->height);
      });
  walk(
      edges.rows, h, stepY, [&](std::int32_t edge) { p.line(p.at(0, edge + sc.pixelY), p.at(w, edge + sc.pixelY)); },
      [&](std::int32_t from, std::int32_t to, int n) {
        labels.draw(28308, "Row %d", n, rows->left, from + sc.pixelY, rows->left + rows->width, to);
      });
  SetROP2(p.dc, oldRop);
  SelectObject(p.dc, oldPen);
  DeleteObject(pen);
}

// Where an object inside a cell stands relative to the crosstab.
LongPoint offsetInCrosstab(const UIObject* o, const UIObject* crosstab) {
  LongPoint at{0, 0};
  for (; o && o != crosstab; o = o->container) at.x += o->left, at.y += o->top;
  return at;
}
// A printed text drawn as the design field shows its texts, moved by (dx, dy) from the field's
// own place in the crosstab.
void drawPrintedText(const Painter& p, UIObject* crosstab, FormField* f, const std::string& text, std::int32_t dx,
                     std::int32_t dy) {
  if (text.empty() || (f->fieldFlags & kFFNoEcho)) return;
  const LongPoint at = offsetInCrosstab(f, crosstab);
  LongRect r{p.area.left + at.x + dx, p.area.top + at.y + dy, 0, 0};
  r.right = r.left + f->width;
  r.bottom = r.top + f->height;
  std::uint32_t first = 0, second = 0;
  first = f->frame.style | (f->frame.colour & 0xFFFFFF) << 8;
  second = (f->frame.colour >> 24) | std::uint32_t(std::uint16_t(f->frame.thickness)) << 8;
  FOBinnerBox(f, &r, first, second);
  RECT px = pixelRectOf(p.m, r);
  KELdrawText(f, p.dc, text.c_str(), &px);
}
// A print in place of the cells: the headings side by side from the column cell, each printed
// row under the one before from the summaries cell's top, its summaries under their headings.
void drawPrint(const Painter& p, UIObject* o, const CrosstabPrint& print) {
  FormCrosstab* x = asCross(o);
  CrosstabDefinition def;
  if (FMcrosstabDefinition(o, &def)) return;
  const std::int32_t stepX = FMcrosstabColumnStep(x), stepY = FMcrosstabRowStep(x);
  if (def.column)
    for (std::size_t k = 0; k < print.headings.size(); ++k)
      drawPrintedText(p, o, def.column, print.headings[k], std::int32_t(k) * stepX, 0);
  const std::size_t C = def.categories.size(), S = def.summaries.size();
  for (std::size_t r = 0; r < print.rows.size(); ++r) {
    const std::vector<std::string>& texts = print.rows[r];
    const std::int32_t dy = std::int32_t(r) * stepY;
    for (std::size_t i = 0; i < C && i < texts.size(); ++i) drawPrintedText(p, o, def.categories[i], texts[i], 0, dy);
    for (std::size_t k = C, column = 0; k < texts.size(); ++column)
      for (std::size_t s = 0; s < S && k < texts.size(); ++s, ++k)
        drawPrintedText(p, o, def.summaries[s], texts[k], std::int32_t(column) * stepX, dy);
  }
}

void crossDraw(UIObject* o, const LongRect* area) {
  FormCrosstab* x = asCross(o);
  UIManager* m = shapeForm(o);
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  RECT px = pixelRectOf(m, *area), saved{};
  if (UIMintersectClipRgn(m, &px, &saved)) {
    FOBdrawBox(o, area, x->colour, x->colour, 0, FormFrame{5, 0, 0});
    const Painter p{m, m->dc, *area};
    const std::int32_t w = area->right - area->left, h = area->bottom - area->top;
    // A cell coloured otherwise than the crosstab colours its band.
    for (const FormCell* c : {x->columnCell, x->categoriesCell, x->summariesCell}) {
      if (!c || transparent(c->colour) || c->colour == x->colour) continue;
      const COLORREF colour = colourOf(c->colour);
      if (c->kind == kCellColumn) p.fill(c->left, c->top, w, c->top + c->height, colour);
      else if (c->kind == kCellCategories) p.fill(c->left, c->top, c->left + c->width, h, colour);
      else p.fill(c->left, c->top, w, h, colour);
    }
    const FormMgr* f = FMrecord(m);
    const bool cells = x->columnCell && x->categoriesCell && x->summariesCell;
    // A page shows the crosstab's print; a form its cells and their copies.
    const CrosstabPrint* print = cells ? x->shownPrint : nullptr;
    if (print) drawPrint(p, o, *print);
    else baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    const bool design = !print && f && (f->documentFlags & kFMDocDesign);
    if (cells) {
      if (x->gridStyle == kCrossGrid3D) drawThreeD(p, x, w, h);
      else drawLines(p, x, print ? printEdges(x, *print) : copyEdges(x), w, h, design);
    }
    if (transparent(x->colour) && x->gridStyle == kCrossGridNone) FOBframeObject(o, area);
  }
  UIMrestoreClipRgn(m, &saved);
}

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

// ---- Notices --------------------------------------------------------------------------------
// The link the crosstab's data comes from: the answer's source while it runs, else its table.
TableLink* sourceOf(FormCrosstab* x) { return FMcrosstabSource(x); }
void refreshWanted(UIObject* o) {
  asCross(o)->state |= kCrossRefreshWanted;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
std::uint32_t crossNotify(UIObject* o, FOnotice* n) {
  FormCrosstab* x = asCross(o);
  const auto base = [&] { return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n); };
  TableLink* source = sourceOf(x);
  const int level = source && n->link ? FMdependsOnTable(source, n->link) : 0;
  const FormMgr* f = formOf(o);
  switch (n->code) {
    case 1:  // whether the object uses the link
      return base() | (x->table && n->link == x->table ? 2u : 0u);
    case 3:  // the link that governs the crosstab
      n->link = x->table;
      n->field = 0;
      n->value = 0;
      return 0;
    case 4:  // bound again into the data model
    case 11: {
      std::uint32_t answer = 0;
      if (n->code == 4 && x->table && !(f && f->dataModel && FMtableInDataModel(f->dataModel, x->table))) answer = 32;
      if (x->table) answer |= std::uint32_t(FOBlinkChange(o, x->table, 4096, n->code == 4 ? 1 : 0));
      return base() | answer;
    }
    case 5:  // the crosstab is no bound object a search finds
      if (n->object == o) n->object = nullptr;
      return 0;
    case 13:  // the crosstab is the scope its objects bind in
      n->object = o;
      n->link = source;
      return source ? 4096u : 6144u;
    case 6:
      if (!(x->state & kCrossRunning) && x->table && f && f->dataModel)
        if (TableLink* in = FMtableInDataModel(f->dataModel, x->table)) x->table = in;
      return base();
    case 9:
      if (level == 2) x->rememberedRecord = n->value;
      return base();
    case 12:  // the crosstab's table is dropped
      if (n->object != o) return base();
      x->table = nullptr;
      UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
      return 1;
    case 16:  // the crosstab takes the link given
    case 29:
      if (n->object != o) return base();
      x->table = n->link;
      return 1;
    case 24:
    case 25:
    case 36:
      if (level >= 2) refreshWanted(o);
      return base();
    case 26:
    case 28:
    case 37:
    case 40:
    case 41:
    case 42:
      if (level) refreshWanted(o);
      return base();
    case 31:
    case 38:
      if (level) x->state |= kCrossTouched;
      return base();
    case 30:  // the running form's tables are open: a form's crosstab shows its answer
      // (One without a table has nothing to summarise and stays as designed.)
      if (x->table && running(o) && !runningReport(o) && !(x->state & kCrossRunning)) FMcrosstabRun(o);
      // The form's deferred updates tell it when to refresh; a running report's crosstab
      // depends on its table (its pages print what the table held when they were composed).
      if (running(o) && !runningReport(o)) FLaddDependent(o, sourceOf(x));
      else if (runningReport(o) && x->table) FLaddDependent(o, x->table);
      return base();
    case 33:  // the form leaves run mode while its tables are still open
      if (TableLink* from = sourceOf(x)) {
        FMcrosstabStop(o, true);
        FLfreeDependents(from);
      }
      FLremoveDependent(o, nullptr);
      return base();
    case 32:  // the data it summarises changed: a refresh asked for runs it again
      if (!running(o) || runningReport(o)) return 0;
      return std::uint32_t(FMcrosstabRefresh(o));
    default: return base();
  }
}

// Ids a crosstab refuses whatever compound they are addressed in; RecordDivider only as a plain
// property (the Grid component is its own).
const std::uint16_t kCrossRefused[] = {55, 97, 127, 139, 141, 144, 181, 187};
bool crossRefuses(std::uint32_t code) {
  const std::uint32_t id = code & 0xFFFF;
  if (id == kIdRecordDivider) return compoundOf(code) != kIdGrid;
  return refusedId(code, kCrossRefused, int(std::size(kCrossRefused)));
}

// The direct child of the crosstab (a cell or a cell's copy) that holds the document's active
// object, or null when the focus lies outside it.
FormCell* focusedCell(UIObject* o) {
  const FormMgr* f = formOf(o);
  UIObject* at = f ? f->activeObject : nullptr;
  while (at && at->container != o) at = at->container;
  return isCell(at) ? asCell(at) : nullptr;
}

int cellDefineField(UIObject* o, void* value);
UIObject* firstField(UIObject* o, bool unboundOnly);
constexpr int kIncomplete = 33807;

// The default definition of a table: its first usable field gives the column, the next the
// category and the next the summary (Sum where the field's type takes one, else Count). The
// category is left out when fewer than two fields would remain after it.
struct Defaults {
  FieldBinding column{}, category{}, summary{};
  bool hasColumn = false, hasCategory = false, hasSummary = false;
};
FieldBinding bindingOf(TableLink* link, std::uint16_t n) {
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = n;
  b.valueType = FMfieldType(link, n);
  return b;
}
Defaults defaultFields(TableLink* link) {
  Defaults d;
  std::vector<std::uint16_t> usable;
  for (std::uint16_t n = 1; n <= link->cursorProps.fields; ++n)
    if (FMfieldRights(link, n) != 2) usable.push_back(n);
  std::size_t i = 0;
  const auto nextHeading = [&](FieldBinding* b) {
    while (i < usable.size() && VNMfieldIsBlob(link, usable[i])) ++i;
    if (i >= usable.size()) return false;
    *b = bindingOf(link, usable[i++]);
    return true;
  };
  d.hasColumn = nextHeading(&d.column);
  const bool details = link->firstOneToMany != nullptr;
  if (i < usable.size() && (usable.size() - i - 1 >= 2 || details)) d.hasCategory = nextHeading(&d.category);
  if (i < usable.size()) {
    const std::uint16_t n = usable[i];
    d.summary = bindingOf(link, n);
    const std::uint16_t type = d.summary.valueType;
    d.summary.summaryOp = FFaggAllowsType(type, kFBSum) ? kFBSum : kFBCount;
    d.summary.valueType = FFsummaryType(d.summary.summaryOp, type, FMfieldSubType(link, n));
    d.hasSummary = true;
  }
  return d;
}
// Every Field inside the object drops its binding.
void dropBindings(UIObject* o) {
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    if (c->cls && c->cls->key == kFMTypeField) {
      FieldBinding none{};
      FFdefineField(static_cast<FormField*>(c), &none);
    }
    if (c->objectFlags & kUIOContainer) dropBindings(c);
  }
}
// The crosstab over another table: its cells are filled with the table's default fields.
int rebindTable(UIObject* o, const char* name);
// A running crosstab stops first (the focus kept by its place among the copies) and runs again
// over the new table, the focus back at the same place.
int tableChange(UIObject* o, const char* name) {
  FormCrosstab* x = asCross(o);
  UIManager* d = shapeForm(o);
  if (runningReport(o) || !d) return kPRCannotAccess;
  const bool wasRunning = (x->state & kCrossRunning) != 0;
  std::int32_t row = -1, column = -1;
  if (wasRunning) {
    const FormCell* at = FMcrosstabFocusedCopy(o);
    row = at ? at->row : 0;
    column = at ? at->column : 0;
    FMcrosstabStop(o, true);
  }
  const int rc = rebindTable(o, name);
  // A running form's crosstab depends on its new table alone.
  if (running(o)) {
    FLremoveDependent(o, nullptr);
    if (x->table) FLaddDependent(o, x->table);
  }
  if (wasRunning && x->table && FMcrosstabRun(o) == 0 && row >= 0) FMcrosstabMoveTo(o, row, column);
  return rc;
}
int rebindTable(UIObject* o, const char* name) {
  FormCrosstab* x = asCross(o);
  UIManager* d = shapeForm(o);
  if (runningReport(o) || !d) return kPRCannotAccess;
  if (!name || !*name) {
    dropBindings(o);
    x->table = nullptr;
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
    return 0;
  }
  TableLink* link = nullptr;
  if (int rc = FMaddTableToDataModel(d, name, &link)) return rc;
  while (link->source) link = link->source;
  if (link == x->table) return 0;
  if (link->cursorProps.fields == 0) FMopenAllTables(d);
  Defaults def = defaultFields(link);
  if (!def.hasSummary) return kIncomplete;
  x->table = link;
  o->modeBits |= kBusyMark;
  int rc = 0;
  if (x->columnCell) {
    if (def.hasColumn) {
      FieldBinding* b = &def.column;
      rc = cellDefineField(x->columnCell, &b);
    } else if (UIObject* f = firstField(x->columnCell, false)) {
      UICinsertChild(x->columnCell, f, 0, nullptr, 0);
      UIOdestroy(f);
    }
  }
  const std::pair<FormCell*, FieldBinding*> fills[2] = {{x->categoriesCell, def.hasCategory ? &def.category : nullptr},
                                                       {x->summariesCell, &def.summary}};
  for (const auto& [cell, binding] : fills) {
    if (!cell || rc) continue;
    UICemptyContainer(cell);
    if (binding) {
      FieldBinding* b = binding;
      rc = cellDefineField(cell, &b);
    }
  }
  o->modeBits &= ~kBusyMark;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return rc;
}

int crossPut(UIObject* o, std::uint32_t code, void* value) {
  if (crossRefuses(code)) return kPRNotValid;
  FormCrosstab* x = asCross(o);
  const std::uint32_t id = code & 0xFFFF;
  if (compoundOf(code) == kIdGrid) {
    if (!value) return kPRIllegalValue;
    switch (id) {
      case kIdGridStyle: {
        const std::int16_t v = value16(value);
        if (v < 0 || v > std::int16_t(kCrossGridNone)) return kPRIllegalValue;
        x->gridStyle = std::uint32_t(v);
        break;
      }
      case kIdColor: x->gridColour = value32(value); break;
      case kIdRecordDivider: x->recordDivider = value16(value) ? 1 : 0; break;
      default: return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
    }
    changed(o, code);
    return 0;
  }
  switch (id) {
    case kIdTouched: {
      if (!value) return kPRIllegalValue;
      x->state = value16(value) ? (x->state | kCrossTouched) : (x->state & ~kCrossTouched);
      FMnotifyObjectChange(o, code);
      return 0;
    }
    case kIdTableName: {
      const int rc = tableChange(o, static_cast<const char*>(value));
      FMnotifyObjectChange(o, code);
      return rc;
    }
    case kIdCurrentRow:
    case kIdCurrentColumn:
      if (!running(o)) return kPRCannotAccess;
      if (!value) return kPRIllegalValue;
      FMnotifyObjectChange(o, code);
      return FMcrosstabSetCurrent(o, id == kIdCurrentRow, value16(value));
    default: return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  }
}
int crossGet(UIObject* o, std::uint32_t code, void* value) {
  if (crossRefuses(code)) return kPRNotValid;
  FormCrosstab* x = asCross(o);
  const std::uint32_t id = code & 0xFFFF;
  std::int16_t v = 0;
  if (compoundOf(code) == kIdGrid) {
    switch (id) {
      case kIdGridStyle: v = std::int16_t(x->gridStyle); break;
      case kIdColor: std::memcpy(value, &x->gridColour, 4); return 0;
      case kIdRecordDivider: v = x->recordDivider ? 1 : 0; break;
      default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
    }
    std::memcpy(value, &v, sizeof v);
    return 0;
  }
  switch (id) {
    case kIdTouched: v = (x->state & kCrossTouched) ? 1 : 0; break;
    case kIdTableName: {
      const char* name = x->table && x->table->tableName ? x->table->tableName : "";
      std::strcpy(static_cast<char*>(value), name);
      return 0;
    }
    case kIdCurrentRow:
    case kIdCurrentColumn: {
      const FormCell* c = running(o) ? focusedCell(o) : nullptr;
      if (!c) return kPRCannotAccess;
      v = std::int16_t((id == kIdCurrentRow ? c->row : c->column) + 1);
      break;
    }
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
  std::memcpy(value, &v, sizeof v);
  return 0;
}

// ---- The built-in action method -------------------------------------------------------------
constexpr int kNotInCrosstab = 33872, kNotRunning = 33890;
// Editing and record actions a crosstab's answer does not take.
bool unsupportedAction(int a) {
  switch (a) {
    case 2574:  // EditCommitField
    case 2575:  // EditUndoField
    case 2578:
    case 2580:  // EditPasteFromFile
    case 3078:  // DataBeginEdit
    case 3108:  // DataUnDeleteRecord
    case 3109: return true;  // DataToggleDeleteRecord
    default: break;
  }
  return (a >= 3081 && a <= 3085) || (a >= 3089 && a <= 3092) || (a >= 3094 && a <= 3099);
}
// The answer copied into a table of a name as the user or the session gives it (aliases and
// relative names made full): 0, 33890 before a run, or the copy's code.
int saveAnswerAs(UIObject* o, const char* name) {
  TableLink* source = FMcrosstabSource(o);
  char path[VNM_PATH_MAX + 1] = "";
  if (!source || !source->session || VNMfullPathname(source->session, const_cast<char*>(name), path) != 0 || !path[0])
    lstrcpynA(path, name, sizeof path);
  return FMcrosstabSave(o, path);
}
// EditSaveCrossTab: the user names the table the running crosstab's answer is copied to; a
// failed copy is reported on the error stack. 0 also when the user cancels.
int saveWithDialog(UIObject* o) {
  if (!(asCross(o)->state & kCrossRunning)) return kNotRunning;
  UIManager* d = shapeForm(o);
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  HWND owner = d && d->window ? d->window : desktop;
  FSINFO* fs = FScreateFSinfo(desktop ? desktop : owner, FSF_DATABASES | FSF_NOSERVERS, 1, 0, 0);
  if (!fs) return kFMOutOfMemory;
  fs->types[0] = 1;  // tables
  fs->curKind = 1;
  fs->ofnFlags = 1166;
  char title[128] = "";
  if (loadText(28232, title, sizeof title) <= 0) std::strcpy(title, "Save Crosstab Table As:");
  fs->title = title;
  const int answer = FSfileSave(owner, fs);
  char name[FS_NAME_MAX] = "";
  if (answer > 0) lstrcpynA(name, fs->fileName, sizeof name);
  fs->title = nullptr;
  FSdestroyFSinfo(fs);
  if (answer <= 0 || !name[0]) return 0;
  if (const int rc = saveAnswerAs(o, name); rc && app) {
    OpenErrorStack(app);
    LogErrorStack(app, DWORD(rc), 1);
    CloseErrorStack(app);
  }
  return 0;
}

void crossAction(UIObject* o, void* event) {
  auto* e = static_cast<kelActionEvent*>(event);
  if (FMeventFailed(nullptr, e)) return;
  FormCrosstab* x = asCross(o);
  const int action = int(e->actionId & 0xFFFF);
  if (!x->table && (action >> 8) == 12) {
    dsvtPass(o, e);
    return;
  }
  if (unsupportedAction(action)) {
    e->errorCode = kNotInCrosstab;
    return;
  }
  if (action == 2594) {  // EditSaveCrossTab: the user names the new table
    e->errorCode = saveWithDialog(o);
    return;
  }
  if (action == 3107) {  // DataSaveCrosstab: the answer kept in the private folder
    // Saving copies the answer of a run; before one there is nothing to save.
    char name[64] = "";
    if (loadText(28142, name, sizeof name) <= 0) std::strcpy(name, ":PRIV:CROSSTAB.DB");
    e->errorCode = (x->state & kCrossRunning) ? saveAnswerAs(o, name) : kNotRunning;
    return;
  }
  // The scroll actions: the columns by a line or a page of the scroll bar; the answer under the
  // rows by a record or a set of rows.
  switch (action) {
    case kActMoveScrollLeft:
    case kActMoveScrollRight:
    case kActMoveScrollScreenLeft:
    case kActMoveScrollPageLeft:
    case kActMoveScrollScreenRight:
    case kActMoveScrollPageRight: {
      const bool left = action == kActMoveScrollLeft || action == kActMoveScrollScreenLeft || action == kActMoveScrollPageLeft;
      const bool line = action == kActMoveScrollLeft || action == kActMoveScrollRight;
      crossScrollBar(o, kSBHorizontal | (line ? 0u : 2u) | (left ? 0u : 1u), 0, 0, nullptr);
      e->errorCode = 0;
      return;
    }
    case kActMoveScrollUp:
    case kActMoveScrollDown:
    case kActMoveScrollScreenUp:
    case kActMoveScrollPageUp:
    case kActMoveScrollScreenDown:
    case kActMoveScrollPageDown: {
      if (!(x->state & kCrossRunning) || !x->table) break;
      const bool up = action == kActMoveScrollUp || action == kActMoveScrollScreenUp || action == kActMoveScrollPageUp;
      const bool one = action == kActMoveScrollUp || action == kActMoveScrollDown;
      const std::int32_t rows = one ? 1 : std::max<std::int32_t>(1, std::int32_t(x->table->windowSize));
      const int rc = FMcrosstabScrollRecords(o, up ? -rows : rows);
      e->errorCode = rc;
      return;
    }
    default: break;
  }
  if (action == 3110) {  // DataRecalc: the crosstab is refreshed with the data
    const FormMgr* f = formOf(o);
    const FormCell* in = focusedCell(o);
    if (f && in && in->kind == kCellSummaries) {
      refreshWanted(o);
      if (int rc = FMcrosstabRefresh(o)) e->errorCode = rc;
      return;
    }
  }
  if (x->state & kCrossRunning) {
    const int rc = FMcrosstabMove(o, action);
    if (rc >= 0) {
      e->errorCode = rc;
      return;
    }
  }
  dsvtPass(o, e);
}

// ---- Cell -----------------------------------------------------------------------------------
constexpr std::uint32_t kCellOption = 0x100000;
UIObject* cellCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormCell* c = asCell(o);
  c->colour = 0xFFFFFFFFu;
  c->formFlags = (c->formFlags & ~(kFODesignFrame | kFOSelectable | kFOAutoEmbed | kFORemovable)) | kFONotCopyable | kCellOption;
  c->scrollFlags &= ~(kUICScrollsH | kUICScrollsV);
  o->layoutFlags &= ~kFOBreakable;
  o->objectFlags |= (kUIOPinH | kUIOPinV);
  o->modeBits |= kFDMAcceptsFocus;
  return o;
}
int cellLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (FMgetLoadVersion(kTypeCell) < kCellOldest) return kFMContinueRead;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  FormCell* c = asCell(o);
  bool damaged = false;
  const int rc = readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> b) {
    if (tag != kTagCell) return;  // 40 and 41 of version 3 name nothing this layout holds
    if (b.size() < 6) {
      damaged = true;
      return;
    }
    const std::uint16_t kind = rcGet16(b, 0);
    if (kind > kCellColumn) damaged = true;
    c->kind = std::int32_t(kind);
    c->colour = rcGet32(b, 2);
  });
  if (rc || damaged) return kFMContinueRead;
  // The older records' values are never taken as the heading references of this layout.
  c->headingField = c->setAsideField = nullptr;
  o->layoutFlags &= ~(kFOPinHorizontal | kFOPinVertical | kFOBreakable | kFOShrinkable);
  c->formFlags |= kCellOption;
  return 0;
}
int cellSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormCell* c = asCell(o);
  std::uint8_t b[6];
  rcPut16(b, 0, std::uint32_t(c->kind));
  rcPut32(b, 2, c->colour);
  if (int rc = writeClassRecord(s, kTagCell, b, sizeof b)) return rc;
  return writeClassRecord(s, 0, nullptr, 0);
}
// The object of the copy standing where the source's object stands among the source cell's
// descendants, or null.
UIObject* correspondingObject(UIObject* source, UIObject* copy, const UIObject* object) {
  UIObject* c = static_cast<UIContainer*>(copy)->first;
  for (UIObject* s = static_cast<UIContainer*>(source)->first; s && c; s = s->next, c = c->next) {
    if (s == object) return c;
    if ((s->objectFlags & kUIOContainer) && (c->objectFlags & kUIOContainer))
      if (UIObject* inner = correspondingObject(s, c, object)) return inner;
  }
  return nullptr;
}
UIObject* cellClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormCell* from = asCell(o);
  FormCell* to = asCell(copy);
  to->kind = from->kind;
  to->row = from->row;
  to->column = from->column;
  std::memcpy(to->reserved, from->reserved, sizeof to->reserved);
  to->colour = from->colour;
  to->formFlags |= kCellOption;
  // The heading made for a run is the copy's own object; the design field set aside stays the
  // source's (only the first column cell holds it).
  to->headingField = nullptr;
  if (from->kind == kCellColumn && from->headingField && !(flags & 0x1))
    to->headingField = correspondingObject(o, copy, from->headingField);
  to->setAsideField = nullptr;
  if (flags & 0x10) {
    // Tab order inside the copy runs between the copy's objects, not back into the source.
    for (UIObject* c = static_cast<UIContainer*>(copy)->first; c; c = c->next) {
      FormObj* f = static_cast<FormObj*>(c);
      if (f->nextTab)
        if (UIObject* mapped = correspondingObject(o, copy, f->nextTab)) f->nextTab = mapped;
      if (f->prevTab)
        if (UIObject* mapped = correspondingObject(o, copy, f->prevTab)) f->prevTab = mapped;
    }
  }
  to->nextCopy = nullptr;
  return copy;
}
void cellDraw(UIObject* o, const LongRect* area) {
  UIManager* m = shapeForm(o);
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  // The column headings and the summaries scrolled left of the summaries area are cut there.
  LongRect shown = *area;
  FormCrosstab* x = isCrosstab(o->container) ? asCross(o->container) : nullptr;
  if (x && asCell(o)->kind != kCellCategories && x->scrollX > 0 && x->summariesCell) {
    LongRect at{};
    GlobalObjectBounds(x, &at);
    shown.left = std::max(shown.left, at.left + x->summariesCell->left);
  }
  RECT px = pixelRectOf(m, shown), saved{};
  if (shown.left < shown.right && UIMintersectClipRgn(m, &px, &saved)) {
    // A copy of a running crosstab draws the answer's record of its row.
    FMcrosstabPositionCopy(o);
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  }
  UIMrestoreClipRgn(m, &saved);
}
// An object holding an OLE object cannot stand in a cell.
bool holdsOle(const UIObject* o) {
  if (o->cls && o->cls->key == kTypeOle) return true;
  if (!(o->objectFlags & kUIOContainer)) return false;
  for (const UIObject* c = static_cast<const UIContainer*>(o)->first; c; c = c->next)
    if (holdsOle(c)) return true;
  return false;
}
int cellCanContain(UIObject* o, UIObject* child, int check) {
  if (child && holdsOle(child)) return kRCNoEmbed;
  return baseOp<UICcanContainOp>(kSlotCanContain)(o, child, check);
}

// The first table-bound Field in or under the object, or null.
const FormField* firstBoundField(const UIObject* o) {
  if (o->cls && o->cls->key == kFMTypeField) {
    const FormField* f = static_cast<const FormField*>(o);
    if (f->binding.kind == kFBTable && f->binding.tableLink) return f;
  }
  if (!(o->objectFlags & kUIOContainer)) return nullptr;
  for (const UIObject* c = static_cast<const UIContainer*>(o)->first; c; c = c->next)
    if (const FormField* f = firstBoundField(c)) return f;
  return nullptr;
}
// A crosstab without a table takes the link (an alias's master).
void takeTable(UIObject* x, TableLink* link) {
  if (!x || asCross(x)->table || !link) return;
  while (link->source) link = link->source;
  asCross(x)->table = link;
}
// The cell at least this wide and high: through its crosstab, which keeps its areas aligned,
// when it stands in one.
void growCell(UIObject* o, std::int32_t width, std::int32_t height) {
  width = std::max(o->width, width), height = std::max(o->height, height);
  if (width == o->width && height == o->height) return;
  UIObject* x = isCrosstab(o->container) ? o->container : nullptr;
  if (!x) {
    o->width = width, o->height = height;
    return;
  }
  o->modeBits |= kBusyMark;
  const LongRect grown{o->left, o->top, o->left + width, o->top + height};
  UIop<UICsetChildBoundsOp>(x, kSlotSetChildBounds)(x, o, &grown);
  o->modeBits &= ~kBusyMark;
}
// A crosstab without a table takes the table of the first table-bound field placed in a cell.
int cellInsertChild(UIObject* o, UIObject* child, int insert, UIObject* before, int keepPlace) {
  const int rc = baseOp<UICinsertChildOp>(kSlotInsertChild)(o, child, insert, before, keepPlace);
  UIObject* x = isCrosstab(o->container) ? o->container : nullptr;
  if (!insert || !child || !x || (x->modeBits & kBusyMark) || asCross(x)->table) return rc;
  if (const FormField* f = firstBoundField(child)) takeTable(x, f->binding.tableLink);
  return rc;
}
// In design a cell grows to hold a child that reaches beyond it; inside a crosstab the growth
// goes through the crosstab, which keeps its areas aligned.
void cellSetChildBounds(UIObject* o, UIObject* child, const LongRect* r) {
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, r);
  const FormMgr* f = formOf(o);
  if (!child || !f || !(f->documentFlags & kFMDocDesign)) return;
  const std::int32_t right = child->left + child->width, bottom = child->top + child->height;
  if (child->left > 0 && child->top > 0 && right < o->width && bottom < o->height) return;
  growCell(o, right, bottom);
}

// canArrive: only a summaries copy of a running crosstab takes the focus; headings never do.
constexpr int kRefusedArrival = 33907;
// A cell's edge dragged in design: the column cell's right edge drags the summaries cell's with
// it, the categories cell's bottom edge likewise, so the areas keep their alignment; a drag past
// the opposite edge stops there, and a direction that ends with no change is no change.
constexpr int kDragRightEdge = 5, kDragBottomEdge = 7;
int cellNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  const FormCell* c = asCell(o);
  UIObject* x = isCrosstab(o->container) ? o->container : nullptr;
  FormCell* sums = x ? asCross(x)->summariesCell : nullptr;
  if (sums && sums != c && ((c->kind == kCellColumn && kind == kDragRightEdge) ||
                            (c->kind == kCellCategories && kind == kDragBottomEdge))) {
    LongRect other{};
    UIop<FOnewBoundsOp>(sums, kFOSlotNewBounds)(sums, kind, offset, &other);
  }
  int mask = baseOp<FOnewBoundsOp>(kFOSlotNewBounds)(o, kind, offset, out);
  const bool leftSide = kind == 2 || kind == 8 || kind == 9, topSide = kind >= 2 && kind <= 4;
  if (out->right < out->left) {
    const std::int32_t over = out->left - out->right;
    if (leftSide) out->left = out->right, offset->x -= over;
    else out->right = out->left, offset->x += over;
    if (offset->x == 0) mask &= ~0x3;
  }
  if (out->bottom < out->top) {
    const std::int32_t over = out->top - out->bottom;
    if (topSide) out->top = out->bottom, offset->y -= over;
    else out->bottom = out->top, offset->y += over;
    if (offset->y == 0) mask &= ~0xC;
  }
  return mask;
}

void cellCanArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  if (FMeventFailed(nullptr, e)) return;
  UIObject* x = isCrosstab(o->container) ? o->container : nullptr;
  const bool running = x && asCross(x)->table && (asCross(x)->state & kCrossRunning);
  if (asCell(o)->kind != kCellSummaries || !running) {
    e->errorCode = kRefusedArrival;
    return;
  }
  // The answer stands on the copy's row before the focus arrives.
  if (int rc = FMcrosstabPositionCopy(o)) e->errorCode = rc;
}

// The cell's crosstab, or null.
UIObject* crosstabOf(UIObject* o) { return isCrosstab(o->container) ? o->container : nullptr; }

// The cell's first Field, or its first unbound one.
UIObject* firstField(UIObject* o, bool unboundOnly) {
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
    if (c->cls && c->cls->key == kFMTypeField && (!unboundOnly || static_cast<FormField*>(c)->binding.kind == kFBUnbound))
      return c;
  return nullptr;
}
// A binding given to a cell: a column cell's field takes it, or is removed by an unbound one;
// the categories and summaries cells give it to their first unbound field.
int cellDefineField(UIObject* o, void* value) {
  const FieldBinding* b = value ? *static_cast<FieldBinding* const*>(value) : nullptr;
  if (!b) return kPRIllegalValue;
  FormCell* c = asCell(o);
  UIObject* target = firstField(o, c->kind != kCellColumn);
  if (c->kind == kCellColumn && target) {
    if (b->kind == kFBUnbound) {
      UICinsertChild(o, target, 0, nullptr, 0);
      UIOdestroy(target);
      UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
      return 0;
    }
    if (b->kind != kFBTable) return kFMInternal;
  }
  if (b->kind != kFBTable) return 0;
  if (target) return UIop<UIOpropertyOp>(target, kSlotPutProperty)(target, kIdDefineField, value);
  // A new field for the binding, 75 twips below the cell's objects and 75 in from its left.
  std::int32_t y = kGap;
  for (UIObject* k = static_cast<UIContainer*>(o)->first; k; k = k->next) y = std::max(y, k->top + k->height + kGap);
  UIClassInfo* fieldClass = FindUIClassInfo("Field");
  UIObject* made = fieldClass ? CreateObjectOfClass(0, fieldClass) : nullptr;
  if (!made) return kFMOutOfMemory;
  o->modeBits |= kBusyMark;
  made->left = kGap;
  made->top = y;
  // A field made for a binding shows as one placed by hand does.
  made->objectFlags |= kUIOVisible;
  UICinsertChild(o, made, 1, nullptr, 0);
  const int rc = UIop<UIOpropertyOp>(made, kSlotPutProperty)(made, kIdDefineField, value);
  o->modeBits &= ~kBusyMark;
  if (rc) {
    UICinsertChild(o, made, 0, nullptr, 0);
    UIOdestroy(made);
    return rc;
  }
  FFapplyBindingDefaults(static_cast<FormField*>(made), 0);
  takeTable(isCrosstab(o->container) ? o->container : nullptr, b->tableLink);
  growCell(o, made->width + 2 * kGap, y + made->height + kGap);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}

bool cellRefusesPut(std::uint32_t code) {
  const std::uint32_t id = code & 0xFFFF, compound = compoundOf(code);
  if (compound == kCompoundDesign) return true;
  if (id == kCompoundVarEvur || id == kCompoundDesign || id == 159 || id == kIdRecordDivider) return true;
  if (compound == kCompoundVarEvur) {
    const std::uint16_t components[] = {50, 51, 52, 55, 56, 97, 141, 144, 181, 187};
    return refusedId(code, components, int(std::size(components)));
  }
  return false;
}
// What belongs to the crosstab: its scroll bars and its grid's style and colour.
bool crosstabsProperty(std::uint32_t code) {
  const std::uint32_t id = code & 0xFFFF;
  if (id == kIdHScroll || id == kIdVScroll || id == kIdGridStyle) return true;
  return compoundOf(code) == kIdGrid && id == kIdColor;
}
int cellPut(UIObject* o, std::uint32_t code, void* value) {
  if (cellRefusesPut(code)) return kPRNotValid;
  const std::uint32_t id = code & 0xFFFF;
  UIObject* x = crosstabOf(o);
  if (crosstabsProperty(code)) {
    if (!x) return kPRCannotAccess;
    // GridStyle given alone is the crosstab's Grid component.
    const std::uint32_t key = id == kIdGridStyle ? (kIdGrid << 16 | kIdGridStyle) : code;
    return UIop<UIOpropertyOp>(x, kSlotPutProperty)(x, key, value);
  }
  if (id == kIdTableName) {
    if (runningReport(o) || !x) return kPRCannotAccess;
    return UIop<UIOpropertyOp>(x, kSlotPutProperty)(x, code, value);
  }
  if (id == kIdDefineField) {
    if (runningReport(o)) return kPRCannotAccess;
    FMnotifyObjectChange(o, code);
    return cellDefineField(o, value);
  }
  if (id == kIdColor && !compoundOf(code) && x) UIop<UIOinvalidateOp>(x, kSlotInvalidate)(x, nullptr, 0);
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
int cellGet(UIObject* o, std::uint32_t code, void* value) {
  const std::uint32_t id = code & 0xFFFF;
  if (crosstabsProperty(code) || id == kIdTableName) {
    UIObject* x = crosstabOf(o);
    if (!x) return kPRCannotAccess;
    const std::uint32_t key = id == kIdGridStyle ? (kIdGrid << 16 | kIdGridStyle) : code;
    return UIop<UIOpropertyOp>(x, kSlotGetProperty)(x, key, value);
  }
  if (id == kIdDefineField) {
    // A column cell answers with its table field's binding; the other cells with none.
    const FieldBinding* b = nullptr;
    if (asCell(o)->kind == kCellColumn)
      for (UIObject* c = static_cast<UIContainer*>(o)->first; c && !b; c = c->next)
        if (c->cls && c->cls->key == kFMTypeField && static_cast<FormField*>(c)->binding.kind == kFBTable)
          b = &static_cast<FormField*>(c)->binding;
    *static_cast<const FieldBinding**>(value) = b;
    return 0;
  }
  const std::uint16_t refused[] = {8, 9, 50, 51, 52, 55, 56, 97, 141, 144, 159, 162, 181, 187};
  if (refusedId(code, refused, int(std::size(refused)))) return kPRNotValid;
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gCrossProperties[] = {
    {kIdTableName, 0, nullptr, 0x387},
    {kIdColor, std::uint32_t(offsetof(FormCrosstab, colour)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(FormCrosstab, colour) + 3), nullptr, 0xB03},
    {kIdGrid, 0, nullptr, 0xB07},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {181, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {kIdHScroll, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
    {kIdVScroll, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
    {kIdTouched, 0, nullptr, 0xB03},
    {kIdCurrentColumn, 0, nullptr, 0x303},
    {kIdCurrentRow, 0, nullptr, 0x303},
    {265, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0xF07},
};
PRpropEntry gCellProperties[] = {
    {kIdDefineField, 0, nullptr, 0x384},
    {kIdColor, std::uint32_t(offsetof(FormCell, colour)), nullptr, 0x307},
    {kIdGrid, 0, nullptr, 0x304},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {181, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {kIdHScroll, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
    {kIdVScroll, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
};
#pragma GCC diagnostic pop

void setupCrosstab(UIClassInfo* c) {
  c->objectSize = sizeof(FormCrosstab);
  c->flags = 0x801;
  c->version = kCrosstabVersion;
  c->oldestVersion = kCrosstabOldest;
  c->minReader = kCrosstabMinReader;
  gCrossProperties[1].choices = PRchoiceTable("PRcolorValue");
  c->properties = gCrossProperties;
  c->propertyCount = int(std::size(gCrossProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(crossCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(crossLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(crossResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(crossSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(crossClone);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(crossDestroy);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(crossCanContain);
  c->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(crossModeChange);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(crossPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(crossGet);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(crossNotify);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(crossDraw);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(crossInnerRect);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(crossSetChildBounds);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(crossChildMoveRequest);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(crossHitTest);
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(crossChildAt);
  c->ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(crossScrollBar);
  c->ops[kSlotChildOrigin] = reinterpret_cast<UIOpSlot>(crossChildOrigin);
  c->ops[kSlotScrollIntoView] = reinterpret_cast<UIOpSlot>(crossScrollIntoView);
  c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(FMcrosstabCompose);
  c->ops[kFOSlotFreeContinuation] = reinterpret_cast<UIOpSlot>(FMcrosstabFreeContinuation);
  c->ops[kFOSlotCopyContinuation] = reinterpret_cast<UIOpSlot>(FMcrosstabCopyContinuation);
  FMsetOwnHandler(kTypeCrosstab, kEvAction, crossAction);
  FMsetClassEventHandler(kTypeCrosstab, [](UIObject* o, kelBasicEvent* e) { dsvtPass(o, e); });
}
void setupCell(UIClassInfo* c) {
  c->objectSize = sizeof(FormCell);
  c->flags = 0x1001;
  c->version = kCellVersion;
  c->oldestVersion = kCellOldest;
  c->minReader = kCellMinReader;
  gCellProperties[1].choices = PRchoiceTable("PRcolorValue");
  c->properties = gCellProperties;
  c->propertyCount = int(std::size(gCellProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(cellCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(cellLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(cellSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(cellClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(cellDraw);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(cellCanContain);
  c->ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(cellInsertChild);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(cellSetChildBounds);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(cellNewBounds);
  FMsetOwnHandler(kTypeCell, kEvCanArrive, cellCanArrive);
  // The other events of a cell go on to its crosstab's as they do for every placed object.
  FMsetClassEventHandler(kTypeCell, [](UIObject* o, kelBasicEvent* e) { dsvtPass(o, e); });
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(cellPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(cellGet);
}
}  // namespace lrcross

int FMcrosstabDefaultLayout(UIObject* crosstab) {
  using namespace lrcross;
  if (!isCrosstab(crosstab)) return kPRIllegalValue;
  FormCrosstab* x = asCross(crosstab);
  findCells(x);
  if (x->columnCell || x->categoriesCell || x->summariesCell) return kRCNoEmbed;
  constexpr std::int32_t kWidth = 1590, kHeight = 390, kColumnLeft = 1740;
  struct Place {
    std::int32_t kind, left, top;
    const char* name;
  };
  const Place places[] = {{kCellColumn, kColumnLeft, kGap, "Column"},
                          {kCellCategories, kGap, kGap + kHeight + kGap, "Categories"},
                          {kCellSummaries, kColumnLeft, kGap + kHeight + kGap, "Summaries"}};
  UIClassInfo* cellClass = FindUIClassInfo("Cell");
  UIClassInfo* fieldClass = FindUIClassInfo("Field");
  std::vector<UIObject*> made;
  for (const Place& p : places) {
    UIObject* c = cellClass ? CreateObjectOfClass(0, cellClass) : nullptr;
    UIObject* f = c && fieldClass ? CreateObjectOfClass(0, fieldClass) : nullptr;
    if (!f) {
      if (c) UIOdestroy(c);
      for (UIObject* m : made) {
        UICinsertChild(crosstab, m, 0, nullptr, 0);
        UIOdestroy(m);
      }
      findCells(x);
      return kFMOutOfMemory;
    }
    asCell(c)->kind = p.kind;
    c->left = p.left;
    c->top = p.top;
    c->width = kWidth;
    c->height = kHeight;
    UIOputName(c, p.name);
    f->left = f->top = kGap;
    f->objectFlags |= kUIOVisible;
    UICinsertChild(c, f, 1, nullptr, 0);
    UICinsertChild(crosstab, c, 1, nullptr, 0);
    made.push_back(c);
  }
  findCells(x);
  UIop<UIOinvalidateOp>(crosstab, kSlotInvalidate)(crosstab, nullptr, 0);
  return 0;
}

void FMcrosstabShowPrint(UIObject* crosstab, const CrosstabPrint* print) {
  if (lrcross::isCrosstab(crosstab)) lrcross::asCross(crosstab)->shownPrint = print;
}
std::int32_t FMcrosstabRowStep(const FormCrosstab* x) {
  const FormCell* cats = x->categoriesCell;
  return std::max(x->summariesCell ? x->summariesCell->height : 0, cats ? cats->height : 0) + 1;
}
std::int32_t FMcrosstabColumnStep(const FormCrosstab* x) {
  const FormCell* c = x->columnCell ? x->columnCell : x->summariesCell;
  return (c ? c->width : 0) + 1;
}

UIObject* FMcorrespondingObject(UIObject* source, UIObject* copy, const UIObject* object) {
  return lrcross::correspondingObject(source, copy, object);
}

void FMsetupCrosstabClass(UIClassInfo* cls) {
  if (!cls) return;
  if (cls->key == lrcross::kTypeCrosstab) lrcross::setupCrosstab(cls);
  if (cls->key == lrcross::kTypeCell) lrcross::setupCell(cls);
}
}  // namespace layoutrt
