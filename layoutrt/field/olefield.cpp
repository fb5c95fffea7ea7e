// OLE fields: the OLE object through which a field of an OLE column shows and edits its value:
// opened for editing, attached for drawing, committed back into the field, closed; and the
// editing actions routed to it. Its picture is the one cached with the stored object. What
// needs a server or the bridge's clipboard (copy, paste, insert, update, launching the server)
// answers its failure plainly.
#include <algorithm>

#include "fieldint.h"
#include "kelrun/RTL/olevalue.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/shapes.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "olerecord.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrolefield {

constexpr int kCannotCut = 33811, kCannotCopy = 33812, kFieldBlank = 34316, kCannotPaste = 33068,
              kCannotPasteLink = 33069, kCannotInsert = 33070, kCannotUpdate = 33073, kCannotActivate = 33051;
// Bits of the display object's edit-state word (as the graphic display's): active; changed.
constexpr std::uint32_t kDisplayActive = 0x4, kDisplayModified = 0x40;

FormOle* displayOf(FormField* f) {
  return f && (f->editorFlags & kFEOleEditor) && isOle(f->editor) ? asOle(f->editor) : nullptr;
}
// The field's value as an OLE storage handed over (none for a blank field): 0 or the read's
// error.
int readStorage(FormField* f, OLE2STORAGE** out) {
  *out = nullptr;
  ValueProp value{};
  NewValueProp(&value);
  f->editorFlags |= kFEReading;
  const int rc = FFgetValueAs(f, &value, kVTOle);
  f->editorFlags &= ~kFEReading;
  if (rc == 0 && value.type == kVTOle && (value.flags & kVPOwns)) {
    *out = VPget<OLE2STORAGE*>(&value);
    value.flags &= ~kVPOwns;  // taken over
  }
  FreeValueProp(&value);
  return rc;
}

// The display object, with the field's magnification and no frame of its own.
FormOle* makeDisplay(FormField* f, UIObject* region) {
  UIClassInfo* cls = FMclassByName("OLE");
  UIObject* o = cls ? FFplaceDisplayObject(f, region, cls) : nullptr;
  if (!o) return nullptr;
  FormOle* x = asOle(o);
  x->magnification = f->magnification;
  x->frame.style = 5;
  x->objectFlags |= kUIOVisible;
  FMoleCallsOf().setOwnerField(x, f);
  return x;
}

void dropDisplay(FormField* f) {
  UIObject* o = f->editor;
  f->editor = nullptr;
  f->editorFlags &= ~kFEEditorMask;
  if (o) UIOdestroy(o);
}

FormOle* openDisplay(FormField* f) {
  if (!displayOf(f)) FFopenEditor(f);
  return displayOf(f);
}

void changed(FormField* f, FormOle* x) {
  x->state |= kDisplayModified;
  f->state |= kFFStateModified;
  FFinvalidate(f, 0);
}

}  // namespace lrolefield
}  // namespace layoutrt

using namespace layoutrt;

int KELopenOle(FormField* f, UIObject* region, int load) {
  f->state &= ~(kFFStateEdited | kFFStateModified);
  OLE2STORAGE* storage = nullptr;
  if (load)
    if (lrolefield::readStorage(f, &storage)) return kFMInternal;
  FormOle* x = lrolefield::makeDisplay(f, region);
  if (!x) {
    KillOLE2(storage);
    return kFMOutOfMemory;
  }
  UIContainer* hc = FFdisplayScrollHost(f);
  hc->scrollFlags &= ~(kUICBarShownH | kUICBarShownV);
  if (storage) OLE2attachObject(x, storage, 0);
  x->state &= ~lrolefield::kDisplayModified;
  f->editor = x;
  f->editorFlags = (f->editorFlags & ~(kFEEditorMask | kFERefreshPending)) | kFEOleEditor;
  f->state |= kFFStateEdited;
  f->state &= ~kFFStateModified;
  return 0;
}

int KELattachOle(FormField* f, UIObject* region, int load) {
  OLE2STORAGE* storage = nullptr;
  if (load && lrolefield::readStorage(f, &storage)) storage = nullptr;
  // A blank field shows nothing: it gets no display object.
  if (!storage) return 0;
  FormOle* x = lrolefield::makeDisplay(f, region);
  if (!x) {
    KillOLE2(storage);
    return kFMOutOfMemory;
  }
  OLE2attachObject(x, storage, 0);
  f->editor = x;
  f->editorFlags = (f->editorFlags & ~kFEEditorMask) | kFEOleEditor;
  return 0;
}

void KELcloseOle(FormField* f) {
  lrolefield::dropDisplay(f);
  f->state &= ~(kFFStateEdited | kFFStateModified);
  FFrestoreDisplayBars(f);
  const FormMgr* m = FMrecord(fieldDocument(f));
  if (!(m && (m->run.windowBits & kFDMPainting))) FFinvalidate(f, 0);
}

void KELdetachOle(FormField* f) {
  lrolefield::dropDisplay(f);
  FFrestoreDisplayBars(f);
}

int FormOleSetActive(FormField* f, int show, int frame) {
  FormOle* x = lrolefield::displayOf(f);
  if (!x) return 0;
  x->state = show ? (x->state | lrolefield::kDisplayActive) : (x->state & ~lrolefield::kDisplayActive);
  if (frame) FFframeDisplay(fieldDocument(f), x);
  return 1;
}
void KELoleSetFocus(FormField* f) { FormOleSetActive(f, 1, 0); }
void KELoleRemoveFocus(FormField* f) { FormOleSetActive(f, 0, 0); }

int KELcommitOle(FormField* f, int asData) {
  FormOle* x = lrolefield::displayOf(f);
  if (!x) return 0;
  f->state = (x->state & lrolefield::kDisplayModified) ? (f->state | kFFStateModified) : (f->state & ~kFFStateModified);
  if (!(f->state & kFFStateModified)) return 0;
  const bool wasActive = x->state & lrolefield::kDisplayActive;
  if (wasActive) FormOleSetActive(f, 0, 0);
  ValueProp value{};
  NewValueProp(&value);
  int rc = 0;
  if (asData) {
    OLE2STORAGE* copy = CloneOLE2(OLE2getObject(x));
    value.type = kVTOle;
    VPset(&value, copy);
    value.flags = copy ? kVPOwns : kVPBlank;
  } else {
    rc = UIOgetProperty(x, kPRidValue, &value);
  }
  if (!rc) rc = FFsetValue(f, &value);
  FreeValueProp(&value);
  if (!rc) {
    f->state &= ~kFFStateModified;
    x->state &= ~lrolefield::kDisplayModified;
  }
  if (wasActive) FormOleSetActive(f, 1, 0);
  return rc;
}

int FFoleClear(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormOle* x = lrolefield::openDisplay(f);
  if (!x) return lrolefield::kCannotCut;
  if (!OLE2getObject(x)) return lrolefield::kFieldBlank;
  OLE2attachObject(x, nullptr, 0);
  x->formFlags &= ~kFOEditsText;
  lrolefield::changed(f, x);
  return 0;
}

// The object goes onto the clipboard of OLE objects as its storage, as a link too when linked.
int FFoleCopy(FormField* f) {
  FormOle* x = lrolefield::openDisplay(f);
  OLE2STORAGE* object = x ? OLE2getObject(x) : nullptr;
  if (!object) return lrolefield::kCannotCopy;
  constexpr DWORD kLinked = 1;
  return kelOleClipboardPut(object, object->kind == kLinked) ? 0 : lrolefield::kCannotCopy;
}

int FFoleCut(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  const int rc = FFoleCopy(f);
  if (rc == lrolefield::kCannotCopy) return lrolefield::kCannotCut;
  return rc ? rc : FFoleClear(f);
}

int FFolePaste(FormField* f, int link) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormOle* x = lrolefield::openDisplay(f);
  if (!x) return lrolefield::kCannotPaste;
  UIManager* d = fieldDocument(f);
  int arg = link;
  using OleOp = int (*)(UIObject*, int, void*);
  if (UIop<OleOp>(x, kSlotOleCommand)(x, kOleCmdPaste, &arg)) {
    lrolefield::changed(f, x);
    return 0;
  }
  if (link) {
    FMopenErrors(d);
    FMlogError(d, lrolefield::kCannotPasteLink, 1);
    FMcloseErrors(d);
  }
  return lrolefield::kCannotPaste;
}

int FFoleInsertObject(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormOle* x = lrolefield::openDisplay(f);
  using OleOp = int (*)(UIObject*, int, void*);
  if (x && UIop<OleOp>(x, kSlotOleCommand)(x, kOleCmdInsert, nullptr)) {
    lrolefield::changed(f, x);
    return 0;
  }
  return lrolefield::kCannotInsert;
}

int FFoleUpdateNow(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormOle* x = lrolefield::openDisplay(f);
  using OleOp = int (*)(UIObject*, int, void*);
  return x && UIop<OleOp>(x, kSlotOleCommand)(x, kOleCmdUpdateLinks, nullptr) ? 0 : lrolefield::kCannotUpdate;
}

int FFoleLaunchServer(FormField* f) {
  if (int rc = FFcanEdit(f, 1)) return rc;
  FormOle* x = lrolefield::openDisplay(f);
  if (!x) return lrolefield::kCannotActivate;
  using OleOp = int (*)(UIObject*, int, void*);
  struct {
    std::intptr_t index;
    void* unused;
  } primary{0, nullptr};
  // The run logs its own failure on the document's error stack.
  return UIop<OleOp>(x, kSlotOleCommand)(x, kOleCmdRunVerb, &primary) ? 0 : lrolefield::kCannotActivate;
}

// The scroll moves pan the shown object's picture by the display's scroll offset; copying and
// scrolling need no edit permission.
int FFoleScroll(FormField* f, int action) {
  FormOle* x = lrolefield::displayOf(f);
  LongPoint step{};
  if (!x || !FFdisplayScrollStep(x, action, &step)) return 0;
  FMoleCallsOf().contentExtent(x);
  using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, void*);
  constexpr std::uint32_t kScrollByOffsets = 49162;
  if (auto scroll = UIop<ScrollBarOp>(x, kSlotScrollBar)) scroll(x, kScrollByOffsets, step.x, step.y, nullptr);
  UIop<UIOinvalidateOp>(x, kSlotInvalidate)(x, nullptr, 0);
  return 0;
}

int layoutrt::FFoleCommand(UIObject* o, int code, void* arg) {
  auto* f = static_cast<FormField*>(o);
  const FormMgr* m = FMrecord(fieldDocument(f));
  if (!m || (m->documentFlags & kFMDocDesign)) return 0;
  if (code == kOleCmdPaste) FFswitchEditor(f, 11);
  UIObject* editor = (f->editorFlags & kFEEditorMask) ? f->editor : nullptr;
  using OleOp = int (*)(UIObject*, int, void*);
  return editor ? UIop<OleOp>(editor, kSlotOleCommand)(editor, code, arg) : 0;
}
