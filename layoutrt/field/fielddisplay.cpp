// How a field shows its value: the display types and the children they are made of (edit region
// and label, list, buttons), sizing to the contents, the box, frame and text it paints, its
// editors' bookkeeping, and the text and memo painters.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/fonts.h"
#include "coresvc/hyperlink.h"
#include "coresvc/tablelink.h"
#include "fieldint.h"
#include "layoutrt/data.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "objsvc/propids.h"

namespace layoutrt {
namespace {
constexpr std::int32_t kButtonWidth = 360;
// The document's mark while a field resizes itself around its children.
constexpr std::uint32_t kUIMgrResizingField = 0x800;

void frameWords(const FormFrame& f, std::uint32_t* first, std::uint32_t* second) {
  *first = f.style | (f.colour & 0xFFFFFF) << 8;
  *second = (f.colour >> 24) | std::uint32_t(std::uint16_t(f.thickness)) << 8;
}
void fieldInner(FormField* f, LongRect* r) {
  std::uint32_t first, second;
  frameWords(f->frame, &first, &second);
  FOBinnerBox(f, r, first, second);
}
UIObject* nextChild(UIObject* c, UIObject* o) {
  UIObject* first = static_cast<UIContainer*>(c)->first;
  return o->next == first ? nullptr : o->next;
}
void destroyChildren(FormField* f) {
  while (UIObject* child = f->first) {
    UICremoveObject(f, child);
    UIOdestroy(child);
  }
  f->linked = nullptr;
}
LongRect boundsOf(const UIObject* o) { return LongRect{o->left, o->top, o->left + o->width, o->top + o->height}; }
void setClampedBounds(UIObject* o, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  o->left = left;
  o->top = top;
  o->width = std::max(0, width);
  o->height = std::max(0, height);
}
// The characters a value of the binding needs (its column's width for a text).
int estimatedCharacters(FormField* f) {
  const FieldBinding& b = f->binding;
  if (b.kind == kFBTable && b.tableLink && b.fieldNumber) {
    const std::uint16_t type = FMfieldType(b.tableLink, b.fieldNumber);
    if (type == kFTAlpha) return std::max<int>(1, FMfieldLength(b.tableLink, b.fieldNumber));
  }
  return 10;
}
// The frame margins (left+right, top+bottom) of an object, from its inner rectangle. The inner
// rectangle passes through the document's pixels, whose rounding may leave it larger than the
// outer one by a few twips: a frame takes room, never gives it.
LongPoint frameMargins(FormField* f) {
  const LongRect outer{0, 0, 10000, 10000};
  LongRect inner = outer;
  fieldInner(f, &inner);
  return LongPoint{std::max(0, (inner.left - outer.left) + (outer.right - inner.right)),
                   std::max(0, (inner.top - outer.top) + (outer.bottom - inner.bottom))};
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

std::int32_t FFeditRegionWidth(std::int32_t d) {
  if (d >= 1440) return d - 720;
  if (d >= 720) return 720;
  return d;
}

int FFrealDisplayType(FormField* f) {
  std::uint16_t sub = 0;
  if (f->binding.tableLink && f->binding.tableLink->cursor && fieldIsBlob(f, &sub)) {
    if (f->binding.summaryOp & kFBSummaryMask) return kFDEdit;
    if (sub == kFSubGraphic) return kFDGraphic;
    if (sub == kFSubOle || sub == kFSubOle2) return kFDOle;
    return kFDEdit;
  }
  if (f->displayType != kFDEdit && f->displayType != kFDLabeled) return f->displayType;
  // A field outside a document, or in a design, shows as an edit.
  const FormMgr* m = FMrecord(f->manager);
  if (!m || (m->documentFlags & kFMDocDesign)) return kFDEdit;
  if (f->editorFlags & kFETextEditor) return kFDEdit;
  if (f->editorFlags & kFEOleEditor) return kFDOle;
  if (f->editorFlags & kFEGraphicEditor) return kFDGraphic;
  if (f->binding.kind == kFBUnbound || f->binding.kind == kFBCalculated) {
    if (f->binding.value.type == kVTGraphic) return kFDGraphic;
    if (f->binding.value.type == kVTOle) return kFDOle;
  }
  return kFDEdit;
}

UIObject* FFgetEditRegion(FormField* f) {
  if (f->displayType != kFDLabeled) return nullptr;
  for (UIObject* c = f->first; c; c = nextChild(f, c))
    if (c->cls && c->cls->key == kFMTypeEditRegion) return c;
  return nullptr;
}

int FFeditCloseRepaints(FormField* f) {
  UIObject* region = FFgetEditRegion(f);
  const std::uint32_t bars = region ? static_cast<UIContainer*>(region)->scrollFlags : f->scrollFlags;
  return ((bars & (kUICBarH | kUICBarShownH)) == (kUICBarH | kUICBarShownH) ||
          (bars & (kUICBarV | kUICBarShownV)) == (kUICBarV | kUICBarShownV))
             ? 1
             : 0;
}

void FFchildrenExtent(FormField* f, LongPoint* size) {
  for (UIObject* c = f->first; c; c = nextChild(f, c)) {
    if (!(c->objectFlags & kUIOVisible)) continue;
    size->x = std::max(size->x, c->left + c->width);
    size->y = std::max(size->y, c->top + c->height);
  }
}

void FFdefaultCheckValues(int newType, PRlistValue* oldList, PRlistValue* newList) {
  if (newType != kFDCheckBox) return;
  if ((oldList && oldList->count == 2) || (newList && newList->count == 2)) return;
  if (newList) {
    PRfreeListProp(newList);
    newList->items = static_cast<ValueProp*>(std::calloc(2, sizeof(ValueProp)));
    newList->count = newList->items ? 2 : 0;
    newList->current = 0;
    const char* texts[2] = {"FALSE", "TRUE"};
    for (std::uint32_t i = 0; i < newList->count; ++i) {
      NewValueProp(&newList->items[i]);
      newList->items[i].type = kVTText;
      VPset(&newList->items[i], strdup(texts[i]));
      newList->items[i].flags = kVPOwns;
    }
  }
  if (oldList) PRfreeListProp(oldList);
}

namespace layoutrt {
UIObject* FFprototypePart(FormField* f, UIManager* document, std::uint32_t classKey, int displayType) {
  FormField* proto = FFfield(FOBprototype(f));
  if (!proto || proto == f || proto->displayType != displayType) proto = FFfield(FMgetProto(document, fieldClass()));
  if (!proto || proto == f) return nullptr;
  for (UIObject* c = proto->first; c; c = c->next)
    if (c->cls && c->cls->key == classKey) return c;
  return nullptr;
}

UIObject* FFpartPrototype(UIObject* part) {
  auto* placed = static_cast<FormObj*>(part);
  FormField* f = FFfield(placed->owner);
  if (!f) f = FFfield(part->container);
  if (f)
    if (UIObject* proto = FFprototypePart(f, UIOmanager(part), part->cls->key, f->displayType)) return proto;
  return foPrototype(part);
}

UIObject* FFnewPart(FormField* f, UIManager* document, UIClassInfo* cls, int displayType) {
  if (!document || !cls) return nullptr;
  if (UIObject* part = FFprototypePart(f, document, cls->key, displayType))
    if (UIObject* copy = FMcopyPrototype(document, part)) return copy;
  return FMcreateObjectOfClass(document, cls);
}
}  // namespace layoutrt

int FFmakeEditRegion(UIManager* document, FormField* f, UIObject** out) {
  if (out) *out = nullptr;
  UIClassInfo* cls = FMclassByName("EditRegion");
  UIObject* region = FFnewPart(f, document, cls, kFDLabeled);
  if (!region && cls && cls->ops[kSlotCreate]) region = reinterpret_cast<UIOcreateOp>(cls->ops[kSlotCreate])(cls);
  if (!region) return kFMOutOfMemory;
  LongRect inner = boundsOf(f);
  fieldInner(f, &inner);
  const std::int32_t d = inner.right - inner.left;
  const LongPoint estimate = document ? FMdesignCallsOf().estimateFieldSize(document, int(f->font), estimatedCharacters(f))
                                      : LongPoint{d, inner.bottom - inner.top};
  std::int32_t width = 0, height = estimate.y;
  const bool fits = (f->formFlags & kFOSizeToFit) != 0;
  if (!fits) {
    width = FFeditRegionWidth(d);
  } else {
    const UIObject* c = f->container;
    const std::int32_t right = c ? c->width : f->left + f->width;
    width = std::max<std::int32_t>(0, (right - f->left) / 2);
  }
  if (estimate.x > width && width > 0) f->fieldFlags |= kFFWordWrap;
  if (!fits) height = std::min(height, inner.bottom - inner.top);
  auto* r = static_cast<UIContainer*>(region);
  if (f->scrollFlags & kUICBarH) {
    r->scrollFlags |= (kUICBarH | kUICBarShownH);
    f->scrollFlags &= ~kUICBarShownH;
  }
  if (f->scrollFlags & kUICBarV) {
    r->scrollFlags |= (kUICBarV | kUICBarShownV);
    f->scrollFlags &= ~kUICBarShownV;
  }
  r->scrollFlags = (r->scrollFlags & ~kUICWideBars) | (f->scrollFlags & kUICWideBars);
  UICaddObject(f, region, 1);
  // A part made while the form runs belongs to the form's window as the others do.
  UIop<UIOmodeChangeOp>(region, kSlotModeChange)(region, 0);
  region->objectFlags |= kUIOVisible;
  setClampedBounds(region, 15, 15, width, height);
  auto* placed = static_cast<FormObj*>(region);
  placed->formFlags = (placed->formFlags | kFONotCopyable) & ~kFORemovable;
  if (out) *out = region;
  return 0;
}

UIObject* FFmakeLabel(UIManager* document, FormField* f) {
  UIObject* label = FFnewPart(f, document, textClass(), kFDLabeled);
  if (!label) return nullptr;
  LongRect inner = boundsOf(f);
  fieldInner(f, &inner);
  const std::int32_t x = std::max(15, inner.left - f->left), y = std::max(15, inner.top - f->top);
  auto* placed = static_cast<FormObj*>(label);
  placed->formFlags = (placed->formFlags & ~(kFOContainObjects | kFORemovable)) | kFONotCopyable;
  UICaddObject(f, label, 0);
  UIop<UIOmodeChangeOp>(label, kSlotModeChange)(label, 0);
  label->objectFlags |= kUIOVisible;
  label->left = x;
  label->top = y;
  f->linked = label;
  placed->owner = f;
  return label;
}

void FFsetHotKeyTargets(FormField* f, int force) {
  if (!f) return;
  if (f->displayType != kFDLabeled) {
    for (UIObject* c = f->first; c; c = c->next)
      if (FormField* inner = FFfield(c)) FFsetHotKeyTargets(inner, force);
    return;
  }
  // The label names the field's edit region, which stands for the field.
  UIObject* region = FFgetEditRegion(f);
  UIObject* label = f->linked;
  if (!region || !label || label == region) return;
  char name[257] = {}, target[257] = {};
  UIOgetName(region, name);
  if (!name[0]) return;
  if (!force && UIOgetProperty(label, kPRidHotKeyTarget, target) == 0 && target[0]) return;
  UIOputProperty(label, kPRidHotKeyTarget, name);
}

// The narrowest an edit region gets beside its label: a quarter inch.
constexpr std::int32_t kLeastRegionWidth = 360;

UIObject* FFupdateLabel(FormField* f) {
  UIManager* d = fieldDocument(f);
  if (!d) return f->linked;
  UIObject* label = f->linked;
  if (label && (!label->cls || label->cls->key != kFMTypeText)) return nullptr;
  const bool fresh = !label;
  if (!label) {
    if (!FFgetEditRegion(f)) return nullptr;
    label = FFmakeLabel(d, f);
    if (!label) return nullptr;
  }
  char text[kFMRefTextMax + 40] = "";
  switch (f->binding.kind) {
    case kFBUnbound: loadText(28204, text, sizeof text); break;
    case kFBCalculated:
      if (!fresh) return label;
      UIOgetName(f, text);
      std::strcat(text, ": ");
      break;
    default:
      FMbindingName(f, &f->binding, text, sizeof text - 2, 204);
      std::strcat(text, ": ");
      break;
  }
  auto* placed = static_cast<FormObj*>(label);
  placed->formFlags |= kFODesignFrame;
  std::int32_t one = 1, zero = 0;
  UIop<UIOpropertyOp>(label, kSlotPutProperty)(label, 90, &one);
  UIop<UIOpropertyOp>(label, kSlotPutProperty)(label, 131, &zero);
  UIop<UIOpropertyOp>(label, kSlotPutProperty)(label, 65, text);
  placed->formFlags &= ~kFODesignFrame;
  if (UIObject* region = FFgetEditRegion(f)) {
    const LongRect lb = boundsOf(label), rb = boundsOf(region);
    const bool overlap = rb.left < lb.right && lb.left < rb.right && rb.top < lb.bottom && lb.top < rb.bottom;
    if (fresh || overlap) {
      if (fresh) region->top = label->top;
      region->left = lb.right + std::min<std::int32_t>(120, label->left);
      if (!(f->formFlags & kFOSizeToFit)) {
        // Within the field the region moves left to fit; where that would put it over the
        // label's text it keeps its place after the label and gives up width instead, down to
        // its least width.
        LongRect inner{0, 0, f->width, f->height};
        fieldInner(f, &inner);
        const std::int32_t moved = std::min(region->left, std::max<std::int32_t>(0, inner.right - region->width));
        const std::int32_t room = inner.right - region->left;
        if (lb.right > lb.left && moved < lb.right && room >= kLeastRegionWidth)
          region->width = std::min(region->width, room);
        else
          region->left = moved;
      }
      FFautoSize(f, 0);
    }
  }
  return label;
}

int FFsetDisplayType(FormField* f, int type) {
  const int old = f->displayType;
  const int oldReal = FFrealDisplayType(f);
  PRlistValue list{};
  bool haveList = false;
  if (type >= kFDCombo && type <= kFDCheckBox) {
    PRlistValue current{};
    if (FFfieldParts().controlsList)
      if (int rc = FFfieldParts().controlsList(f, &current)) return rc;
    PRcloneListProp(&list, &current);
    FFdefaultCheckValues(type, &current, &list);
    PRfreeListProp(&current);
    haveList = true;
  }
  f->displayType = type;
  const int real = FFrealDisplayType(f);
  f->state |= kFFStateLayout;
  UIObject* region = FFgetEditRegion(f) ? FFgetEditRegion(f) : nullptr;
  if (old == kFDLabeled) {
    region = nullptr;
    for (UIObject* c = f->first; c; c = nextChild(f, c))
      if (c->cls && c->cls->key == kFMTypeEditRegion) region = c;
  }
  bool removedRegion = false;
  if (region) {
    if (type == kFDLabeled) {
      f->state &= ~kFFStateLayout;
      if (haveList) PRfreeListProp(&list);
      return 0;
    }
    if (f->linked) {
      UIObject* label = f->linked;
      UICremoveObject(f, label);
      UIOdestroy(label);
      f->linked = nullptr;
    }
    f->fieldFlags &= ~kFFHasLabel;
    const std::uint32_t bars = static_cast<UIContainer*>(region)->scrollFlags;
    if (bars & kUICBarH) f->scrollFlags |= (kUICBarH | kUICBarShownH);
    if (bars & kUICBarV) f->scrollFlags |= (kUICBarV | kUICBarShownV);
    UICremoveObject(f, region);
    UIOdestroy(region);
    removedRegion = true;
  } else if (type == kFDLabeled) {
    destroyChildren(f);
    UIObject* made = nullptr;
    if (int rc = FFmakeEditRegion(fieldDocument(f), f, &made)) {
      f->displayType = kFDEdit;
      f->state &= ~kFFStateLayout;
      return rc;
    }
    if (!FFupdateLabel(f)) {
      const std::uint32_t bars = static_cast<UIContainer*>(made)->scrollFlags;
      if (bars & kUICBarH) f->scrollFlags |= (kUICBarH | kUICBarShownH);
      if (bars & kUICBarV) f->scrollFlags |= (kUICBarV | kUICBarShownV);
      UICremoveObject(f, made);
      UIOdestroy(made);
      f->displayType = kFDEdit;
      f->state &= ~kFFStateLayout;
      return kFMOutOfMemory;
    }
    f->fieldFlags |= kFFHasLabel;
    static_cast<FormObj*>(f->linked)->owner = f;
    FFsetHotKeyTargets(f, 0);
    f->state &= ~kFFStateLayout;
    return 0;
  }
  if (real >= kFDCombo && real <= kFDCheckBox) {
    f->scrollFlags &= ~(kUICBarH | kUICBarV | kUICBarShownH | kUICBarShownV);
    destroyChildren(f);
    if (FFfieldParts().buildChildren) FFfieldParts().buildChildren(f, real, &list);
  } else if (!removedRegion) {
    destroyChildren(f);
  }
  if (haveList) PRfreeListProp(&list);
  FFautoSize(f, 1);
  f->state &= ~kFFStateLayout;
  (void)oldReal;
  return 0;
}

void FFautoSize(FormField* f, int widen) {
  if (!(f->formFlags & kFOSizeToFit) || (f->fieldFlags & 0x20) || !f->container) return;
  if (static_cast<UIContainer*>(f->container)->state & 0x2) return;
  UIManager* d = fieldDocument(f);
  LongRect inner = boundsOf(f);
  fieldInner(f, &inner);
  const LongPoint margins = frameMargins(f);
  LongPoint size{std::max(0, inner.right - inner.left), std::max(0, inner.bottom - inner.top)};
  // A labeled field that has no edit region yet (one just made for a binding) is sized, and
  // shown, as an edit field.
  if (widen && f->displayType == kFDLabeled && !FFgetEditRegion(f) && FFrealDisplayType(f) == kFDEdit)
    f->displayType = kFDEdit;
  switch (FFrealDisplayType(f) == kFDEdit && f->displayType == kFDLabeled ? kFDLabeled : FFrealDisplayType(f)) {
    case kFDEdit: {
      if (!d) return;
      const LongPoint estimate = FMdesignCallsOf().estimateFieldSize(d, int(f->font), estimatedCharacters(f));
      if (widen && f->binding.kind != kFBUnbound) {
        // A crosstab cell grows to its field, and a field past its container's edge has no room
        // there to keep to: both may be as wide as half the document. A document takes its
        // width when its window opens; before, the crosstab (or the container) stands in for it.
        const UIObject* c = f->container;
        const bool inCell = c->cls && c->cls->key == kFMTypeCell;
        const std::int32_t room = std::max<std::int32_t>(0, (c->width - f->left) / 2);
        std::int32_t wide = d->width;
        if (wide <= 0) wide = inCell && c->container ? c->container->width : c->width;
        const std::int32_t limit = inCell || f->left + f->width > c->width ? wide / 2 : std::max(size.x, room);
        if (estimate.x > limit) f->fieldFlags |= kFFWordWrap;
        size.x = std::max(size.x, std::min(estimate.x, limit));
        size.y = estimate.y;
      } else {
        if (size.y >= estimate.y) return;
        size.y = estimate.y;
      }
      break;
    }
    case kFDRadio:
    case kFDCheckBox: {
      LongPoint extent{0, 0};
      FFchildrenExtent(f, &extent);
      size = extent;
      if (f->displayType == kFDRadio) size.y += 100;
      break;
    }
    case kFDLabeled:
    case kFDCombo:
    case kFDList: {
      LongPoint extent{0, 0};
      FFchildrenExtent(f, &extent);
      std::int32_t before = std::min<std::int32_t>(144, f->first ? f->first->left : 0);
      size = LongPoint{extent.x + before, extent.y + std::min<std::int32_t>(144, f->first ? f->first->top : 0)};
      break;
    }
    default: return;
  }
  const std::int32_t w = size.x + margins.x, h = size.y + margins.y;
  if (w == f->width && h == f->height) return;
  FFinvalidate(f, 0);
  f->width = w;
  f->height = h;
  FFinvalidate(f, 0);
}

void FFlayoutLabeled(FormField* f, UIObject* a, UIObject* b) {
  UIObject* c = f->container;
  UIManager* d = fieldDocument(f);
  if (!a || !b || !c || !d) return;
  const LongRect ra = boundsOf(a), rb = boundsOf(b);
  const std::int32_t bottom = std::max(ra.bottom, rb.bottom), right = std::max(ra.right, rb.right);
  // The frame's insets on each side.
  LongRect box{0, 0, 0, 0};
  fieldInner(f, &box);
  const std::int32_t insetLeft = box.left, insetTop = box.top, insetRight = -box.right, insetBottom = -box.bottom;
  const std::int32_t marginBottom = std::min(std::max(rb.top, insetBottom), std::max<std::int32_t>(insetBottom, 144));
  const std::int32_t marginRight = std::min(std::max(rb.left, insetRight), std::max<std::int32_t>(insetRight, 144));
  // The children stand inside the frame: the size counts the insets before them too.
  const std::int32_t w = insetLeft + right + marginRight, h = insetTop + bottom + marginBottom;
  if (w == f->width && h == f->height) return;
  FMcloneToUndoStack(d, f);
  const std::uint32_t kept = d->managerFlags;
  d->managerFlags |= kUIMgrResizingField;
  FFinvalidate(f, 0);
  LongRect r{f->left, f->top, f->left + w, f->top + h};
  LongPoint delta{w - f->width, h - f->height};
  UIop<UICchildMoveRequestOp>(c, kSlotChildMoveRequest)(c, f, &delta, &r, 1);
  UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, f, &r);
  FFinvalidate(f, 0);
  d->managerFlags = kept;
}

void FFinvalidate(FormField* f, int mode) { UIop<UIOinvalidateOp>(f, kSlotInvalidate)(f, nullptr, mode); }

int FFopenEditor(FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  if (!m || m->activeObject != f) return 0;
  if (f->editorFlags & kFEEditorMask) return 1;
  f->editorFlags &= ~kFEBadChars;
  switch (FFrealDisplayType(f)) {
    case kFDEdit:
    case kFDCombo: {
      std::uint16_t sub = 0;
      const bool memo = fieldIsBlob(f, &sub) && (sub == kFSubMemo || sub == kFSubFormattedMemo);
      if (!FFfieldParts().openEdit) return 0;  // Not built here: the in-place text editor
      if (int rc = FFfieldParts().openEdit(f, FFgetEditRegion(f), memo ? 1 : 0); rc) return 0;
      FFinvalidate(f, 2);
      break;
    }
    case kFDGraphic:
      if (KELopenGraphic(f, FFgetEditRegion(f), 1)) return 0;
      break;
    case kFDOle:
      if (KELopenOle(f, FFgetEditRegion(f), 1)) return 0;
      break;
    default: break;
  }
  f->state |= kFFStateEdited;
  f->editorFlags &= ~kFERefreshPending;
  return 1;
}

namespace layoutrt {
namespace {
constexpr int kContentGraphic = 2, kContentOle = 11;
bool activeUndefined(FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return f->binding.kind == kFBUnbound && m && m->activeObject == f && fieldRunning(f);
}
// The undefined field keeps a copy of the value as its own, so that what is written next keeps
// the value's kind.
int takeValue(FormField* f, ValueProp* value) {
  ValueProp own;
  NewValueProp(&own);
  UIManager* d = fieldDocument(f);
  if (int rc = FFcopyValue(value, &own, FFgetFormat(f), d ? d->window : nullptr)) {
    FreeValueProp(&own);
    return rc;
  }
  FreeValueProp(&f->binding.value);
  f->binding.value = own;
  return 0;
}
}  // namespace
}  // namespace layoutrt

// The editor of an undefined field follows the kind of what is pasted into it: a picture takes
// the graphic editor, an OLE object the OLE editor, anything else the text editor. The editors
// open empty.
UIObject* FFswitchEditor(FormField* f, int kind) {
  if (!activeUndefined(f)) return f;
  UIObject* region = FFgetEditRegion(f);
  if (f->editorFlags & kFEGraphicEditor) {
    if (kind == kContentOle) {
      KELcloseGraphic(f);
      KELopenOle(f, region, 0);
    } else if (kind != kContentGraphic) {
      KELcloseGraphic(f);
      KELopenEdit(f, region);
    }
  } else if (f->editorFlags & kFEOleEditor) {
    if (kind == kContentGraphic) {
      KELcloseOle(f);
      KELopenGraphic(f, region, 0);
    } else if (kind != kContentOle) {
      KELcloseOle(f);
      KELopenEdit(f, region);
    }
  } else if (f->editorFlags & kFETextEditor) {
    if (kind == kContentGraphic || kind == kContentOle) {
      KELcloseEdit(f);
      if (kind == kContentGraphic)
        KELopenGraphic(f, region, 0);
      else
        KELopenOle(f, region, 0);
    }
  }
  f->formFlags |= kFOTabTarget;
  return FDMinEditMode(fieldDocument(f)) && (f->editorFlags & kFEEditorMask) ? f->editor : f;
}

// A value given to an active undefined field decides its editor: a picture opens the graphic
// editor (the field shows a graphic from then on), an OLE object the OLE editor, any other value
// the text editor, and a field that held a picture or an object takes the new value as its own.
int FFacceptValueKind(FormField* f, ValueProp* value) {
  if (!activeUndefined(f)) return 0;
  if (f->displayType != kFDEdit && f->displayType != kFDLabeled) return 0;
  UIObject* region = FFgetEditRegion(f);
  const std::uint32_t held = f->binding.value.type;
  const bool heldPicture = held == kVTGraphic || held == kVTOle;
  if (value->type == kVTGraphic) {
    if (f->editorFlags & kFETextEditor) KELcloseEdit(f);
    if (held != kVTGraphic)
      if (int rc = takeValue(f, value)) return rc;
    if (f->editorFlags & kFEGraphicEditor) return 0;
    return KELopenGraphic(f, region, 1);
  }
  if (value->type == kVTOle) {
    if (f->editorFlags & kFETextEditor) KELcloseEdit(f);
    if (f->editorFlags & kFEGraphicEditor) KELcloseGraphic(f);
    if (held != kVTOle)
      if (int rc = takeValue(f, value)) return rc;
    if (f->editorFlags & kFEOleEditor) return 0;
    return KELopenOle(f, region, 1);
  }
  if (f->editorFlags & kFEGraphicEditor) KELcloseGraphic(f);
  if (f->editorFlags & kFEOleEditor) KELcloseOle(f);
  if (heldPicture)
    if (int rc = takeValue(f, value)) return rc;
  if (f->editorFlags & kFEEditorMask) return 0;
  return KELopenEdit(f, region);
}

namespace layoutrt {
namespace {
constexpr std::uint32_t kRunCursorSuppressed = 0x10;  // run word: the field cursor is not shown
constexpr std::uint32_t kDocInvalidatesCursor = 0x4000;
// The field whose own drawing is under way: its edit region leaves the cursor to it.
const FormField* gDrawingField = nullptr;

bool shownWithContainers(const UIObject* o) {
  for (; o && !(o->objectFlags & kUIOManager); o = o->container)
    if (!(o->objectFlags & kUIOVisible)) return false;
  return true;
}
// The cursor rectangle in pixels of the document window: the inner box of the open editor, else
// of the edit region, else of the field (less the drop button of a drop-down without editor).
RECT cursorPixels(FormField* f, UIManager* m) {
  UIObject* region = FFgetEditRegion(f);
  UIObject* target = f->editor ? f->editor : region ? region : static_cast<UIObject*>(f);
  LongRect r{};
  GlobalObjectBounds(target, &r);
  UIop<UICinnerRectOp>(target, kSlotInnerRect)(target, &r);
  if (!f->editor && !region && FFrealDisplayType(f) == kFDCombo) r.right -= kButtonWidth;
  return pixelRectOf(m, r);
}
void invertCursor(FormField* f, UIManager* m, HDC dc) {
  RECT px = cursorPixels(f, m), client{}, shown{};
  GetClientRect(m->window, &client);
  // What a table frame shows of its rows is all of the window a field in it has.
  for (UIObject* c = f->container; c && !(c->objectFlags & kUIOManager); c = c->container)
    if (c->cls && c->cls->key == kFMTypeTableFrame) {
      LongRect b{};
      GlobalObjectBounds(c, &b);
      const RECT frame = pixelRectOf(m, b);
      if (!IntersectRect(&client, &client, &frame)) return;
    }
  if (IntersectRect(&shown, &px, &client)) InvertRect(dc, &shown);
}
}  // namespace
}  // namespace layoutrt

// Shows or hides the inverted rectangle over the field's value. The mark (kFECursorShown) is the
// field's state: a paint of the field draws the rectangle again while the mark is held.
void FFinvertCursor(FormField* f, int show) {
  UIManager* m = fieldDocument(f);
  const FormMgr* record = FMrecord(m);
  if (!record || bool(f->editorFlags & kFECursorShown) == bool(show) || (m->managerFlags & kUIMgrPrinter)) return;
  auto mark = [&] { f->editorFlags = show ? (f->editorFlags | kFECursorShown) : (f->editorFlags & ~kFECursorShown); };
  if (!(m->managerFlags & kUIMgrSuppress)) {
    if (f->modeBits & kRunCursorSuppressed) return mark();
    if (record->state & kDocInvalidatesCursor) {
      FFinvalidate(f, 2);
      return mark();
    }
  }
  if (!shownWithContainers(f)) return;
  if (m->window && ((record->run.windowBits & kFDMPainting) || (m->dc && record->dcCount <= 0))) {
    // A paint (or a drawing of its own) owns the device context: the next paint draws the new
    // state.
    mark();
    FFinvalidate(f, 2);
    return;
  }
  if (m->window) {
    if (HDC dc = FMgetDC(m)) invertCursor(f, m, dc);
    FMreleaseDC(m);
  }
  mark();
}

void FFshowFieldCursor(FormField* f) {
  UIManager* m = fieldDocument(f);
  const FormMgr* record = FMrecord(m);
  if (!record || record->activeObject != f || (m->managerFlags & kUIMgrPrinter)) return;
  const int real = FFrealDisplayType(f);
  if (real != kFDEdit && real != kFDCombo) return;
  FFinvertCursor(f, (f->editorFlags & kFEWholeValue) && (f->modeBits & kUIMFocus));
}

// After the field (or its edit region drawn on its own) painted over the cursor: the rectangle is
// drawn again while the field holds the mark.
void FFcursorAfterPaint(FormField* f) {
  if (!f || gDrawingField == f || !(f->editorFlags & kFECursorShown) || (f->modeBits & kRunCursorSuppressed)) return;
  UIManager* m = fieldDocument(f);
  if (!m || !m->dc || !m->window || (m->managerFlags & kUIMgrPrinter) || !shownWithContainers(f)) return;
  invertCursor(f, m, m->dc);
}

// ---- The text and memo painters ----------------------------------------------------------------------
namespace layoutrt {
void paintText(FormField* f, HDC dc, const char* text, RECT* rect, bool clipped);
namespace {
// The font kept selected on a context between KELbeginTextRun and KELendTextRun.
struct TextRun {
  HDC dc = nullptr;
  HGDIOBJ first = nullptr;  // the context's font before the run
  HFONT font = nullptr;
  FontId id = 0;
  int device = 0;
  long zoom = 0;
};
TextRun gTextRun;
}  // namespace
}  // namespace layoutrt

void KELbeginTextRun(HDC dc) {
  KELendTextRun();
  layoutrt::gTextRun.dc = dc;
}

void KELendTextRun() {
  layoutrt::TextRun& r = layoutrt::gTextRun;
  if (r.dc && r.font) {
    SelectObject(r.dc, r.first);
    DeleteObject(r.font);
  }
  r = {};
}

void KELdrawText(FormField* f, HDC dc, const char* text, RECT* rect) { paintText(f, dc, text, rect, false); }

// The text of the field in the rectangle, in its font, colour and alignment; clipped: the
// document's context is clipped to this very rectangle already.
void layoutrt::paintText(FormField* f, HDC dc, const char* text, RECT* rect, bool clipped) {
  if (!dc || !text) return;
  UIManager* m = fieldDocument(f);
  const FormMgr* record = FMrecord(m);
  const RECT clip = *rect;
  const FontId fontId = FontId(f->font ? f->font : 1);
  const int device = m && (m->managerFlags & kUIMgrPrinter) ? 2 : 1;
  const long zoom = record ? record->zoomScale : 1024;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  layoutrt::TextRun& run = layoutrt::gTextRun;
  if (run.dc == dc) {
    // Within a run: the font stays selected while the next text asks for the same one (and no
    // other drawing left another selected).
    if (!run.font || run.id != fontId || run.device != device || run.zoom != zoom ||
        GetCurrentObject(dc, OBJ_FONT) != run.font) {
      if (HFONT opened = fonOpenFont(fontId, device, zoom)) {
        HGDIOBJ replaced = SelectObject(dc, opened);
        if (run.font)
          DeleteObject(run.font);
        else
          run.first = replaced;
        run.font = opened, run.id = fontId, run.device = device, run.zoom = zoom;
      }
    }
  } else {
    font = fonOpenFont(fontId, device, zoom);
    old = font ? SelectObject(dc, font) : nullptr;
  }
  SetBkMode(dc, TRANSPARENT);
  std::uint32_t colour = f->fontColour;
  COLORREF shown;
  if (f->modeBits & kUIMDisabled) {
    if (colour == 0) {
      shown = GetSysColor(COLOR_GRAYTEXT);
      if (shown == 0) shown = 0x7F7F7F;
    } else {
      auto dim = [](std::uint32_t c) { return c + (255 - c) / 2; };
      shown = RGB(dim(colour & 0xFF), dim((colour >> 8) & 0xFF), dim((colour >> 16) & 0xFF));
    }
  } else if (IsHyperlink(text)) {
    shown = GetHyperlinkColor();
  } else if ((colour & 0xB0000000u) == 0x80000000u) {
    shown = GetSysColor(int(colour & 0xFFFFFF));
  } else {
    shown = colour & 0xFFFFFF;
  }
  SetTextColor(dc, shown);
  const int alignment = (record && (record->documentFlags & kFMDocDesign)) ? 0 : f->alignment;
  const bool wrap = (f->fieldFlags & kFFWordWrap) != 0;
  // The document's clip region when it draws on its own context, else the context's own.
  const bool own = m && m->dc == dc;
  const bool within = own && clipped;
  RECT saved{};
  int savedDC = 0;
  int visible = 1;
  if (within) {
    // The caller clipped the context to this very rectangle.
  } else if (own) {
    visible = UIMintersectClipRgn(m, &clip, &saved);
  } else {
    savedDC = SaveDC(dc);
    visible = IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom) != NULLREGION;
  }
  if (visible) {
    if (!wrap) {
      SIZE extent{};
      const int n = int(std::strlen(text));
      if (alignment >= 1 && alignment <= 3) GetTextExtentPoint32A(dc, text, n, &extent);
      if (alignment == 1) rect->left += ((rect->right - rect->left) - extent.cx) / 2;
      if (alignment == 2 || alignment == 3) rect->left = rect->right - extent.cx;
      TextOutA(dc, rect->left, rect->top, text, n);
    } else {
      UINT options = DT_NOPREFIX | DT_WORDBREAK;
      if (alignment == 1) options |= DT_CENTER;
      if (alignment == 2 || alignment == 3) options |= DT_RIGHT;
      DrawTextA(dc, text, -1, rect, options);
    }
  }
  if (!within) {
    if (own)
      UIMrestoreClipRgn(m, &saved);
    else
      RestoreDC(dc, savedDC);
  }
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
}

void KELdrawMemo(FormField* f, UIObject* region, HDC dc, const LongRect* update) {
  UIManager* m = fieldDocument(f);
  if (!m) return;
  UIObject* target = region ? region : f;
  LongRect inner{};
  GlobalObjectBounds(target, &inner);
  if (region) {
    auto* r = static_cast<UIContainer*>(region);
    std::uint32_t first = 0, second = 0;
    (void)r;
    FOBinnerBox(region, &inner, first, second);
  } else {
    // The field's own text stands where the field is drawn: a report band's field is drawn at
    // the band's place on the composed page, not at its place in the design.
    if (update) inner = *update;
    fieldInner(f, &inner);
  }
  RECT px = pixelRectOf(m, inner);
  char text[256] = "";
  if (fieldIsBlob(f)) {
    KELmemoLine(f, text);
  } else {
    // The full form: the whole value, wrapped inside the area.
    FFgetValueText(f, text);
    const std::uint32_t wrap = f->fieldFlags;
    f->fieldFlags |= kFFWordWrap;
    if (text[0] && !(f->fieldFlags & kFFNoEcho)) KELdrawText(f, dc, text, &px);
    f->fieldFlags = wrap;
    return;
  }
  if (text[0] && !(f->fieldFlags & kFFNoEcho)) KELdrawText(f, dc, text, &px);
}

int KELmemoLine(FormField* f, char* text) {
  text[0] = 0;
  std::uint16_t sub = 0;
  if (!fieldIsBlob(f, &sub)) return 0;
  TableLink* link = f->binding.tableLink;
  if (FMisDbase(link)) {
    loadText(28346, text, 256);
    return 0;
  }
  FFmakeRecordCurrent(f, 0);
  if (!link->cursor) return 33096;  // "Cannot open table"
  RichTextStore* memo = nullptr;
  std::uint32_t flags = 0;
  const int rc = FPgetMemoBlob(link, f->binding.fieldNumber, link->recordBuffer, sub, &memo, &flags, 1);
  if (rc || !memo) return rc;
  // The leading text of the memo, and " . . . " when it has 1 to 248 characters.
  const PRmemoCalls* m = PRmemoCallsOf();
  const std::int32_t n = m->size(memo);
  std::int32_t length = 256;
  m->toText(memo, text, &length);
  m->close(memo);
  if (n < 2) {
    loadText(28346, text, 256);
  } else if (n <= 248) {
    std::strcat(text, " . . . ");
  }
  return 0;
}

void KELdrawMemoExit(FormField* f) {
  if ((f->editorFlags & kFETextEditor) && f->editor && FFfieldParts().closeEdit) FFfieldParts().closeEdit(f);
}

namespace layoutrt {
namespace {
// ---- The Field's operations of drawing and layout ---------------------------------------------------
void fieldPaint(FormField* f, UIManager* m, UIObject* o, const LongRect* area);
void fieldDraw(UIObject* o, const LongRect* area) {
  FormField* f = static_cast<FormField*>(o);
  UIManager* m = fieldDocument(f);
  const FormField* outer = gDrawingField;
  gDrawingField = f;
  fieldPaint(f, m, o, area);
  gDrawingField = outer;
  FFcursorAfterPaint(f);
}
void fieldPaint(FormField* f, UIManager* m, UIObject* o, const LongRect* area) {
  FOBframeObject(o, area);
  const int real = FFrealDisplayType(f);
  LongRect box = *area;
  const bool flat = (f->formFlags & kFOFlatLook) != 0;
  if (real == kFDCombo && (f->frame.style == 5 || f->frame.style == 0) && !flat) box.right -= kButtonWidth;
  FormFrame frame = f->frame;
  if (flat && (real == kFDCombo || real == kFDList || f->displayType == kFDEdit))
    frame.style = ((f->formFlags & kFOMouseOver) && !(f->modeBits & kUIMDisabled)) ? 12 : 14;
  FOBdrawBox(o, &box, f->colour, f->pattern.colour, f->pattern.style, frame);
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  LongRect inner = *area;
  fieldInner(f, &inner);
  RECT px = pixelRectOf(m, inner), saved{};
  if (!UIMintersectClipRgn(m, &px, &saved)) {
    UIMrestoreClipRgn(m, &saved);
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  f->fieldFlags &= ~kFFTextDrawn;
  if (f->editorFlags & kFERefreshPending) {
    if (FFfieldParts().refreshDisplay)
      FFfieldParts().refreshDisplay(f);
    else
      f->editorFlags &= ~kFERefreshPending;
  }
  bool drawText = false;
  switch (real) {
    case kFDEdit: {
      if ((f->editorFlags & kFEEditorMask) || fieldInDesign(f)) {
        drawText = true;
        break;
      }
      std::uint16_t sub = 0;
      const bool memo = fieldIsBlob(f, &sub) && (sub == kFSubMemo || sub == kFSubFormattedMemo) &&
                        !(f->binding.summaryOp & kFBSummaryMask);
      if (f->binding.kind == kFBUnbound || f->binding.kind == kFBCalculated || memo) {
        if (!FFgetEditRegion(f)) KELdrawMemo(f, nullptr, m->dc, area);
        f->fieldFlags |= kFFTextDrawn;
        UIMrestoreClipRgn(m, &saved);
        baseOp<UIOdrawOp>(kSlotDraw)(o, area);
        return;
      }
      drawText = true;
      break;
    }
    case kFDCombo: drawText = true; break;
    case kFDGraphic:
      // The picture is drawn by the display object: the open editor's, else one made from the
      // value for this painting only.
      if (!fieldInDesign(f) && !(f->editorFlags & kFEEditorMask)) {
        UIMrestoreClipRgn(m, &saved);
        if (KELattachGraphic(f, FFgetEditRegion(f), 1) == 0) {
          baseOp<UIOdrawOp>(kSlotDraw)(o, area);
          KELdetachGraphic(f);
        } else {
          baseOp<UIOdrawOp>(kSlotDraw)(o, area);
        }
        f->fieldFlags |= kFFTextDrawn;
        return;
      }
      [[fallthrough]];
    case kFDOle:
      // The stored object's picture is drawn by the display object, as a graphic's is.
      if (real == kFDOle && !fieldInDesign(f) && !(f->editorFlags & kFEEditorMask)) {
        UIMrestoreClipRgn(m, &saved);
        const bool attached = KELattachOle(f, FFgetEditRegion(f), 1) == 0 && (f->editorFlags & kFEOleEditor);
        baseOp<UIOdrawOp>(kSlotDraw)(o, area);
        if (attached) KELdetachOle(f);
        f->fieldFlags |= kFFTextDrawn;
        return;
      }
      [[fallthrough]];
    case kFDList:
    case kFDRadio:
    case kFDCheckBox:
      f->fieldFlags |= kFFTextDrawn;
      UIMrestoreClipRgn(m, &saved);
      baseOp<UIOdrawOp>(kSlotDraw)(o, area);
      f->editorFlags &= ~kFECursorShown;
      return;
    default: break;
  }
  if (drawText) {
    if (f->editorFlags & kFEEditorMask) {
      f->fieldFlags |= kFFTextDrawn;
    } else if (!FFgetEditRegion(f)) {
      // A labeled field's region draws the value; a labeled field that has none (a field
      // placed or read without its label and region) draws it itself, as an edit field. In
      // design the field shows what it is bound to: its field's name, "Undefined Field", the
      // summary or the special value it stands for.
      char text[256] = "";
      const bool read = fieldInDesign(f) ? FMbindingName(f, &f->binding, text, sizeof text, 204) > 0
                                         : FFgetValueText(f, text) == 0;
      if (read && text[0]) {
        LongRect t = inner;
        if (real == kFDCombo) t.right -= kButtonWidth;
        RECT tp = pixelRectOf(m, t);
        if (!(f->fieldFlags & kFFNoEcho)) paintText(f, m->dc, text, &tp, real != kFDCombo);
      }
    }
  }
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  UIMrestoreClipRgn(m, &saved);
}

void fieldInnerRect(UIObject* o, LongRect* r) {
  fieldInner(static_cast<FormField*>(o), r);
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
}

// A hot key moves the focus to the field, which keeps editing when it has the focus already.
int fieldHotKey(UIObject* o) {
  UIManager* m = fieldDocument(static_cast<FormField*>(o));
  const FormMgr* f = FMrecord(m);
  if (!f) return kFDMNoMove;
  if (f->activeObject == o) return 0;
  return FMrunCalls().moveTo(m, o, 0);
}

UIObject* fieldHitTest(UIObject* o, LongPoint point) {
  UIObject* hit = baseOp<UIOhitTestOp>(kSlotHitTest)(o, point);
  FormField* f = static_cast<FormField*>(o);
  if (hit == o && FFrealDisplayType(f) == kFDCombo && f->linked) {
    const LongRect b = boundsOf(f->linked);
    const LongPoint local{point.x - f->left, point.y - f->top};
    if (LongPtInRect(&local, &b)) return f->linked;
  }
  return hit;
}

void fieldInvalidate(UIObject* o, const LongRect* area, int mode) {
  FormField* f = static_cast<FormField*>(o);
  if (f->eventState & kFFInNewValue) mode = 0;
  if (!area && f->displayType == kFDLabeled && fieldRunning(f))
    if (UIObject* region = FFgetEditRegion(f)) o = region;
  baseOp<UIOinvalidateOp>(kSlotInvalidate)(o, area, mode);
  if (mode & 1) {
    f->editorFlags |= kFERefreshPending;
    if (FFfieldParts().setModified)
      FFfieldParts().setModified(f, 0);
    else
      f->state &= ~kFFStateModified;
    if (fieldRunning(f) && !fieldInReport(f)) {
      if ((f->editorFlags & kFETextEditor) && FFfieldParts().setFieldView) FFfieldParts().setFieldView(f, 1);
      if (f->binding.kind == kFBCalculated && !(f->editorFlags & kFEAnnouncing)) {
        f->editorFlags |= kFEAnnouncing;
        FOnotice n{nullptr, 0, 0, f, 21};
        if (UIManager* d = fieldDocument(f)) FMnotify(d, &n);
        f->editorFlags &= ~kFEAnnouncing;
      }
    }
  }
}

// The clipboard formats a field offers for cut (0), copy (1) and paste (2): 2 bitmap, 3 text,
// 4 and 5 the engine's own, 11 OLE; the list ends with 0.
// A text editor that is not taking keys (the field shows its whole value) offers no paste of its
// own; a paste into the field begins the edit and readies it, so the field offers text.
void editorFormats(FormField* f, std::uint16_t* list, int kind) {
  if (f->editor && (f->editorFlags & kFEEditorMask))
    UIop<UIOclipboardFormatsOp>(f->editor, kSlotClipboardFormats)(f->editor, list, kind);
  else
    list[0] = 3;
  if (kind == 2 && !list[0] && (f->editorFlags & kFETextEditor)) list[0] = 3;
}
void fieldClipboardFormats(UIObject* o, std::uint16_t* list, int kind) {
  FormField* f = static_cast<FormField*>(o);
  const FormMgr* m = FMrecord(fieldDocument(f));
  if (!m || fieldInDesign(f) || !(m->runState & kFMRunMode)) {
    baseOp<UIOclipboardFormatsOp>(kSlotClipboardFormats)(o, list, kind);
    return;
  }
  const bool computed = (f->marks & kFFComputed) || f->binding.kind == kFBCalculated ||
                        f->binding.kind == kFBSpecial || fieldSummarised(f);
  if (f->binding.kind != kFBUnbound) {
    if ((kind == 0 || kind == 2) && (!(m->runState & kFMRunEditing) || computed)) return;
    const int real = FFrealDisplayType(f);
    if (real == kFDGraphic) {
      if (f->editorFlags & kFEEditorMask) editorFormats(f, list, kind);
      else list[0] = 2;
    } else if (real == kFDOle) {
      if (kind == 2) return;
      if (f->editorFlags & kFEEditorMask) editorFormats(f, list, kind);
      else list[0] = 11;
    } else {
      FFopenEditor(f);
      editorFormats(f, list, kind);
    }
    return;
  }
  if (kind == 2) {
    if (computed) return;
    const std::uint16_t all[5] = {3, 4, 5, 2, 11};
    for (int i = 0; i < 5; ++i) list[i] = all[i];
    return;
  }
  if (f->binding.value.type == kVTGraphic) list[0] = 2;
  else if (f->binding.value.type == kVTOle) list[0] = 11;
  else editorFormats(f, list, kind);
}

// New bounds in a running form build the display's children again for the new size.
void fieldBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  FormField* f = static_cast<FormField*>(o);
  const FormMgr* m = FMrecord(fieldDocument(f));
  if (m && !(m->documentFlags & kFMDocReport) && !(m->interactionFlags & (0x4 | 0x8))) FFsetHotKeyTargets(f, 0);
  if (!m || (m->interactionFlags & 0x10)) return;
  if (fieldRunning(f) && !(f->state & kFFStateLayout)) {
    const int real = FFrealDisplayType(f);
    if (real >= kFDCombo && real <= kFDCheckBox) FFsetDisplayType(f, f->displayType);
  }
}

// A size-to-fit field keeps itself around its children when one of them gets new bounds: a
// labeled field lays out its edit region and label again, other fields size to their contents.
// Not while children are moved in a batch, nor while a field resizes itself, loads or closes.
void fieldSetChildBounds(UIObject* o, UIObject* child, const LongRect* r) {
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, r);
  FormField* f = static_cast<FormField*>(o);
  if (!(f->formFlags & kFOSizeToFit) || (f->state & kFFStateLayout)) return;
  UIManager* d = fieldDocument(f);
  const FormMgr* m = FMrecord(d);
  if (!d || (d->managerFlags & (kUIMgrMovingChildren | kUIMgrResizingField))) return;
  if (m && (m->interactionFlags & (0x10 | 0x4000))) return;
  if (f->displayType == kFDLabeled) {
    UIObject* region = FFgetEditRegion(f);
    UIObject* label = f->linked;
    if (region && label && label->container == o) FFlayoutLabeled(f, region, label);
    return;
  }
  FFautoSize(f, 0);
}

// The children of a drop-down field may draw where its open List hangs below it.
int fieldChildClipRect(UIObject* o, LongRect* out, LongPoint* origin) {
  const int shown = baseOp<UICchildClipRectOp>(kSlotChildClipRect)(o, out, origin);
  FormField* f = static_cast<FormField*>(o);
  UIManager* d = fieldDocument(f);
  UIObject* list = FFrealDisplayType(f) == kFDCombo ? FFlistOf(f) : nullptr;
  if (!d || !list || list != FMopenDropDown(d) || !(list->objectFlags & kUIOVisible)) return shown;
  LongRect hanging{};
  GlobalObjectBounds(list, &hanging);
  if (!shown) {
    *out = hanging;
    return 1;
  }
  LongRect both{};
  UnionLongRect(&both, out, &hanging);
  *out = both;
  return 1;
}

// An edit field is never made lower than its font and frame need.
int fieldNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  FormField* f = static_cast<FormField*>(o);
  const int mask = baseOp<FOnewBoundsOp>(kFOSlotNewBounds)(o, kind, offset, out);
  UIManager* d = fieldDocument(f);
  if (f->displayType != kFDEdit || !d) return mask;
  LongRect inner{0, 0, 10000, 10000};
  fieldInner(f, &inner);
  const std::int32_t insets = inner.top + (10000 - inner.bottom);
  const std::int32_t needed = FMdesignCallsOf().estimateFieldSize(d, int(f->font), 1).y + insets;
  LongRect now{};
  GlobalObjectBounds(o, &now);
  OffsetLongRect(&now, d->scrollX, d->scrollY);
  const std::int32_t height = out->bottom - out->top;
  if (height < needed) {
    const bool bottomStays = height != o->height ? out->bottom == now.bottom : (kind >= 2 && kind <= 4);
    if (bottomStays) {
      const std::int32_t was = out->top;
      out->top = out->bottom - needed;
      offset->y += out->top - was;
    } else {
      const std::int32_t was = out->bottom;
      out->bottom = out->top + needed;
      offset->y += out->bottom - was;
    }
  }
  return out->bottom - out->top == o->height ? mask & ~0xC : mask;
}
}  // namespace

void setupFieldDisplayOps(UIClassInfo* c) {
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(fieldNewBounds);
  c->ops[kSlotClipboardFormats] = reinterpret_cast<UIOpSlot>(fieldClipboardFormats);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(fieldBoundsChanged);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(fieldDraw);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(fieldHitTest);
  c->ops[kFOSlotHotKey] = reinterpret_cast<UIOpSlot>(fieldHotKey);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(fieldInnerRect);
  c->ops[kSlotInvalidate] = reinterpret_cast<UIOpSlot>(fieldInvalidate);
  c->ops[kSlotChildClipRect] = reinterpret_cast<UIOpSlot>(fieldChildClipRect);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(fieldSetChildBounds);
  c->ops[kSlotOleCommand] = reinterpret_cast<UIOpSlot>(FFoleCommand);
  // Not built: the size-to-fit child move request of fields (a child dragged in design past the
  // field's inner box moves the field; the design-time moves).
}
}  // namespace layoutrt
