// Objects made and removed by a running form's script: Create makes an object of a design tool
// at a place in a container of the form (or loads one from an object image in design mode) and
// binds the UIObject variable to it; Delete destroys the object a variable designates.
#include <cstring>

#include "coresvc/biostream.h"
#include "coresvc/blob.h"
#include "displayint.h"
#include "layoutrt/band.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/embed.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "objsvc/props.h"
#include "designcalls.h"

namespace layoutrt::display {
namespace lrcreate {

constexpr int kNoMaster = 34072;
constexpr int kNoPrototype = 34871, kIllegalOperator = 34819, kPageBreakOutsideBand = 34063, kNotAReport = 34055,
              kRunningReport = 35007, kOutsideContainer = 33881, kInUse = 34889;
constexpr std::uint32_t kPlacingObject = 0x2;  // interaction flag: a new object takes its first bounds
constexpr int kNotebookTool = 13, kPageTool = 17, kPageBreakTool = 21, kBandTool = 22;

// The UIObject variable a method binds (its by-reference argument).
kelReference* variableOf(kelDatum* v) {
  if (!v || kelReferenceKindOf(v) < 0) kelValueInternalError(34818, "displaycreate", __LINE__);
  return static_cast<kelReference*>(v);
}
bool isReport(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && (f->documentFlags & kFMDocReport);
}
bool inDesignMode(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && (f->documentFlags & kFMDocDesign);
}
std::int32_t whole(kelDatum* arg) {
  kelDatum* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return 0;
  kelLongInt n;
  kelInitLongInt(&n);
  kelAssign(&n, v, 0);
  return n.value;
}
// The variable bound to a new object (named by its Name), or cleared without one.
void bindTo(kelReference* v, UIObject* o, UIManager* document) {
  if (!o) {
    kelReference::attachTo(v, nullptr, 0, 0, 0);
    return;
  }
  char name[261] = {};
  UIOgetName(o, name);
  kelReference::attachTo(v, name, UIOhandle(document), UIOhandle(o), 0);
}

// An object of the tool at (x, y, width, height) inside the container; null (a warning given)
// when the container refuses it or it falls outside every container of the form.
UIObject* createFromTool(UIManager* document, UIObject* container, int tool, const LongRect& at) {
  if (isReport(document) && !inDesignMode(document)) fail(kRunningReport);
  kelexec::ResetMethodCache();
  if (tool <= 0 || tool > kBandTool || tool == 14 || tool == 15 || tool == 16 || (tool >= 18 && tool <= 20))
    fail(kNoPrototype);
  const bool report = isReport(document);
  if (tool == kNotebookTool && report) fail(kIllegalOperator);
  if (tool == kPageTool) {
    if (report) fail(kIllegalOperator);
    return FormPageAdd(document);
  }
  if (tool == kPageBreakTool && !report) fail(kPageBreakOutsideBand);
  if (tool == kBandTool && !report) fail(kNotAReport);
  // A report's page breaks and group bands are made by its design operations, which place them
  // (a page break at the height asked for, in the report's coordinates) and log their refusals.
  if (tool == kBandTool) {
    const FormMgr* f = FMrecord(document);
    if (!f || !f->dataModel) fail(kNoMaster);
    return RMcreateBand(document);
  }
  if (tool == kPageBreakTool) {
    std::int32_t y = at.top;
    if (container != static_cast<UIObject*>(document)) {
      LongRect origin{};
      GlobalObjectBounds(container, &origin);
      y += origin.top;
    }
    return RMaddPageBreak(document, y);
  }
  const FormTool* t = FMformTool(tool);
  UIObject* o = t && t->cls ? FMcreateObjectOfClass(document, t->cls) : nullptr;
  if (!o) return nullptr;
  o->left = at.left;
  o->top = at.top;
  o->width = at.right - at.left;
  o->height = at.bottom - at.top;
  const bool ownsWindow = container == static_cast<UIObject*>(document);
  if (!ownsWindow) {
    // The container judges the place on the form: its origin is added while it is asked.
    LongRect origin{};
    GlobalObjectBounds(container, &origin);
    o->left += origin.left;
    o->top += origin.top;
    const int refused = UIop<UICcanContainOp>(container, kSlotCanContain)(container, o, 1);
    o->left = at.left;
    o->top = at.top;
    if (refused) {
      UIOdestroy(o);
      warn(refused);
      return nullptr;
    }
  }
  UIop<UICinsertChildOp>(container, kSlotInsertChild)(container, o, 1, nullptr, 0);
  // The object takes its first bounds as a newly placed one (a button makes its label).
  const LongRect previous{at.left, at.top, at.right, at.bottom};
  FormMgr* f = FMrecord(document);
  const std::uint32_t kept = f ? f->interactionFlags : 0;
  if (f) f->interactionFlags |= kPlacingObject;
  UIop<UIOboundsChangedOp>(o, kSlotBoundsChanged)(o, &previous);
  if (f) f->interactionFlags = kept;
  // A crosstab whose cells could not be made is not created.
  if (FMcrosstabLacksCells(o)) {
    UIOdestroy(o);
    warn(kFMOutOfMemory);
    return nullptr;
  }
  LongRect r = at;
  NormalizeLongRect(&r);
  if (std::memcmp(&r, &at, sizeof r) != 0) UIop<UICsetChildBoundsOp>(container, kSlotSetChildBounds)(container, o, &r);
  if (ownsWindow) {
    UIObject* into = FMautoEmbedSelf(o, 2, nullptr);
    if (!into || into == static_cast<UIObject*>(document)) {
      UIOdestroy(o);
      warn(kOutsideContainer);
      return nullptr;
    }
  }
  UIop<UIOmodeChangeOp>(o, kSlotModeChange)(o, 1);
  return o;
}

// Create(var o, tool, x, y, width, height [, container | form | report]).
enum Where { kSelfsForm, kInContainer, kInForm };
template <Where W>
int create(int, kelDatum* const* a, kelDatum*) {
  kelReference* v = variableOf(a[0]);
  const int tool = whole(a[1]);
  const std::int32_t x = whole(a[2]), y = whole(a[3]), w = whole(a[4]), h = whole(a[5]);
  UIManager* document = nullptr;
  UIObject* container = nullptr;
  if (W == kSelfsForm) {
    document = realSelfForm();
    container = document;
  } else if (W == kInContainer) {
    if (!kelAttachReference(a[6], 2)) return 1;
    container = UIOfromHandle(static_cast<kelReference*>(a[6])->object);
    document = container ? UIOmanager(container) : nullptr;
  } else {
    document = openDocumentOf(kelDisplayOf(a[6]));
    container = document;
  }
  if (!document || !container) {
    bindTo(v, nullptr, nullptr);
    return 1;
  }
  UIObject* o = createFromTool(document, container, tool, LongRect{x, y, x + w, y + h});
  bindTo(v, o, document);
  return 1;
}

// Create(var o, image, container): an object loaded from an object image, in design mode only.
int createFromImage(int, kelDatum* const* a, kelDatum*) {
  kelReference* v = variableOf(a[0]);
  kelDatum* image = kelResolveOperand(a[1]);
  if (!image || image->classId != kelClassBinary || !kelIsPlainAssigned(image)) return 1;
  // The value's own block, borrowed for the load.
  ValueProp bytes;
  kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(image, kelSlotToValueProp)(image, reinterpret_cast<std::uint8_t*>(&bytes));
  const auto* blob = bytes.type == kVTBinary ? VPget<const Blob*>(&bytes) : nullptr;
  if (!blob || blob->state != BLOB_BOUND || !blob->memory || !blob->size) return 1;
  UIObject* container = nullptr;
  if (kelAttachReference(a[2], 0)) container = UIOfromHandle(static_cast<kelReference*>(a[2])->object);
  UIManager* document = container ? UIOmanager(container) : realSelfForm();
  if (!document) return 1;
  if (!inDesignMode(document)) {
    warn(kRunningReport);
    bindTo(v, nullptr, nullptr);
    return 1;
  }
  if (!container) {
    FormMgr* f = FMrecord(document);
    container = f && f->activeObject ? f->activeObject : static_cast<UIObject*>(document);
  }
  // The image is outside bytes: the document reader's own checks bound its lengths and object
  // numbers.
  BIOMEMSOURCE source{blob->memory};
  BIOSTRUCT* stream = nullptr;
  UIObject* o = nullptr;
  if (bioOpen(0, &source, &stream, BIO_READ | BIO_SRC_MEMORY) == 0) {
    stream->sourceSize = LONG(blob->size);
    const int code = FMdesignCallsOf().loadNativeObject(document, stream, container, &o);
    bioClose(stream, nullptr);
    if (code) warn(code);
  }
  if (o) {
    kelLogical hidden;
    kelInitLogical(&hidden);
    serviceSetProperty(UIOhandle(o), std::int32_t(servicePropertyIdOf("Visible")), &hidden);
    UIop<UIOmodeChangeOp>(o, kSlotModeChange)(o, 1);
  }
  bindTo(v, o, document);
  return 1;
}

// An object or one inside it that is in use (running a method, holding the mouse).
bool treeInUse(UIObject* o) {
  if (o->inUse) return true;
  if (!(o->objectFlags & kUIOContainer)) return false;
  if (UICinUse(o)) return true;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
    if (treeInUse(c)) return true;
  return false;
}

// Delete(var o): the object destroyed, unless it is self, in use or owns a window (34889).
int destroy(int, kelDatum* const* a, kelDatum*) {
  kelReference* v = variableOf(a[0]);
  kelAttachReference(v, 2);
  UIObject* o = UIOfromHandle(v->object);
  if (!o) return 1;
  const std::uint32_t handle = UIOhandle(o);
  if (handle == kelexec::kelSelfc() || handle == kelexec::kelRealSelf() || treeInUse(o) ||
      (o->objectFlags & kUIOManager) || o->childWindow)
    fail(kInUse, "Delete");
  UIManager* document = UIOmanager(o);
  if (DescendedFrom(o, kFMTypeFormObj)) UIop<FOselectOp>(o, kFOSlotSelect)(o, 0);
  if (document) FMclearUndoStack(document);
  UIOdestroy(o);
  v->object = 0;
  kelexec::ResetMethodCache();
  if (!gScreenUpdatesDelayed)
    if (UIManager* m = realSelfForm()) UIop<UIMupdateWindowOp>(m, kSlotUpdateWindow)(m);
  return 1;
}

constexpr std::uint8_t U = kelClassUIObject;
const kelRoutineBinding kCreateBindings[] = {
    {U, 94, "Create", create<kSelfsForm>},
    {U, 95, "Create", create<kInContainer>},
    {U, 96, "Create", create<kInForm>},
    {U, 97, "Create", create<kInForm>},  // into a Report value's report
    {U, 98, "Create", createFromImage},
    {U, 99, "Delete", destroy},
};
[[gnu::constructor]] void bindCreate() {
  kelAddRoutineBindings(kCreateBindings, int(sizeof kCreateBindings / sizeof kCreateBindings[0]));
}

}  // namespace lrcreate
}  // namespace layoutrt::display
