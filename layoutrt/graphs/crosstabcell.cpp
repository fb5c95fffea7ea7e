// The Crosstab's Cells: their records in documents, their copies, their drawing, the fields they
// hold and grow around, and the properties they take or hand to their crosstab.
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
// ---- Cell -----------------------------------------------------------------------------------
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
}  // namespace layoutrt
