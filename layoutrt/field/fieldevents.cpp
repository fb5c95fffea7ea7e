// The Field's built-in event handlers in a running form: arriving and departing (with the
// departure test), the focus, keys, actions, the mouse and value changes; each makes the field's
// record current as the event asks before its own work.
#include <cstring>

#include "dataint.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "fieldint.h"
#include "kelrun/ui/events.h"
#include "layoutrt/calc.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/summary.h"
#include "coresvc/appinfo.h"
#include "designcalls.h"
#include "layoutrt/field.h"
#include "layoutrt/menurequest.h"

namespace layoutrt {
namespace {
constexpr int kRefused = 33907, kDisabled = 33898, kTextWontFit = 10383;
constexpr int kReasonClosing = 4, kReasonNoChecks = 5, kActDataDitto = 3098;
// The commands a field hands to its editor: 7462 opens an undefined field's editor; 2000 and 2002
// edit its text; the property items of a menu run from 10240 to 10539.
constexpr std::uint32_t kCmdFieldEditor = 7462, kCmdEditFirst = 2000, kCmdEditSecond = 2002, kFirstMenuItem = 10240,
                        kLastMenuItem = 10539;
constexpr std::uint32_t kShift = 0x4, kControl = 0x8, kAlt = 0x20;
constexpr int kActEditCut = 2569, kActEditCopy = 2570, kActEditPaste = 2573, kActEditCommit = 2574,
              kActEditProperties = 2577, kActEditReplace = 2576, kActEditDropDown = 2585, kActDataLock = 3080,
              kActDataPost = 3094, kActEditCutToFile = 2578, kActEditCopyToFile = 2579,
              kActEditPasteFromFile = 2580;
constexpr std::uint32_t kDocInsertReplaces = 0x100;  // document state: Insert performs EditReplace
constexpr std::uint32_t kSuppressCursor = 0x10;  // run word: the field cursor is not shown

FormField* fieldOf(UIObject* o) { return FFfield(o); }
UIManager* docOf(FormField* f) { return fieldDocument(f); }
bool failed(void* e) { return FMeventFailed(nullptr, e) != 0; }
bool isActive(FormField* f) {
  const FormMgr* m = FMrecord(docOf(f));
  return m && m->activeObject == f;
}
bool disabled(const FormField* f) { return f->modeBits & kUIMDisabled; }
bool memoColumn(const FormField* f) {
  std::uint16_t sub = 0;
  return fieldIsBlob(f, &sub) && (sub == kFSubMemo || sub == kFSubFormattedMemo);
}
int takeFocus(FormField* f) { return FMrunCalls().moveTo(docOf(f), f, 1); }
void setFormView(FormField* f, std::uint32_t bits, bool on) {
  if (FormMgr* m = FMrecord(docOf(f))) m->runState = on ? (m->runState | bits) : (m->runState & ~bits);
}
bool formView(FormField* f, std::uint32_t bits) {
  const FormMgr* m = FMrecord(docOf(f));
  return m && (m->runState & bits);
}

// The field shows its whole value again, and the form's field view ends with it (unless it is
// persistent).
void leaveFieldView(FormField* f) {
  FDMsetFieldView(docOf(f), false);
  FFsetFieldView(f, 1, 0);
}

void onCanArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  if (failed(e)) return;
  FormField* f = fieldOf(o);
  bool ok = (f->formFlags & kFOTabStop) && !disabled(f) && (f->objectFlags & kUIOVisible);
  if (ok && f->binding.kind == kFBTable)
    ok = f->binding.tableLink && FMfieldRights(f->binding.tableLink, f->binding.fieldNumber) != kRightsNone;
  // Not built: a field of a repeated record past the link's last record (record containers).
  if (!ok) e->errorCode = kRefused;
}

void onSetFocus(UIObject* o, void* event) {
  FormField* f = fieldOf(o);
  f->eventState &= ~std::uint32_t(0x100);
  f->editorFlags &= ~kFEInSetFocus;
  const int real = FFrealDisplayType(f);
  if (real == kFDEdit || real == kFDCombo) KELeditSetFocus(f);
  if (real == kFDGraphic) KELgraphicSetFocus(f);
  if (real == kFDOle) KELoleSetFocus(f);
  f->modeBits |= kUIMFocus;
  if (!(f->modeBits & kSuppressCursor)) FFshowFieldCursor(f);
  UIManager* d = docOf(f);
  FDMupdateRecordStatusSoon(d, f->binding.tableLink);
  FMupdateModeWindow(d);
  (void)event;
}

void onRemoveFocus(UIObject* o, void* event) {
  FormField* f = fieldOf(o);
  const int real = FFrealDisplayType(f);
  if (real == kFDEdit || real == kFDCombo) KELeditRemoveFocus(f);
  if (real == kFDGraphic) KELgraphicRemoveFocus(f);
  if (real == kFDOle) KELoleRemoveFocus(f);
  f->modeBits &= ~kUIMFocus;
  FFshowFieldCursor(f);
  (void)event;
}

void onArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  if (failed(e)) return;
  FormField* f = fieldOf(o);
  // The record the focus leaves is posted before the field's link moves.
  if (f->binding.kind == kFBTable && e->reason != kReasonNoChecks)
    if ((e->errorCode = FDMpostObjectRecord(docOf(f), f->binding.tableLink, f, 1))) return;
  setFormView(f, kFMRunMemoView, false);
  const bool persistent = formView(f, kFMRunPersistView);
  setFormView(f, kFMRunFieldView, persistent);
  if (persistent)
    f->editorFlags &= ~kFEWholeValue;
  else
    f->editorFlags |= kFEWholeValue;
  FOBmakeVisible(f);
  FFmakeRecordCurrent(f, 1);
  const int real = FFrealDisplayType(f);
  if ((real == kFDEdit || real == kFDCombo) && (persistent || (f->scrollFlags & (kUICBarH | kUICBarV))))
    FFopenEditor(f);
  // A list box and the buttons take the focus on from a field that is the move's target, the
  // buttons showing the record's value first.
  if (real == kFDRadio || real == kFDCheckBox) FFshowChoice(f);
  if ((real == kFDList || real == kFDRadio || real == kFDCheckBox) &&
      UIOfromHandle(static_cast<kelMoveEvent*>(event)->destination) == o && FFfieldParts().focusPart)
    if (UIObject* part = FFfieldParts().focusPart(f)) FMrunCalls().moveTo(docOf(f), part, 1);
  // A graphic or an OLE value opens its editor.
  if (real == kFDGraphic || real == kFDOle) FFopenEditor(f);
  if (f->binding.kind == kFBUnbound || memoColumn(f)) FFinvalidate(f, 0);
  if (!e->errorCode && (f->modeBits & kUIMFocus)) onSetFocus(o, event);
}

void onCanDepart(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  if (failed(e) || e->reason == kReasonNoChecks) return;
  FormField* f = fieldOf(o);
  // The record is read again first (not while the form closes); an engine error
  // keeps the focus here.
  if (e->reason != kReasonClosing && (e->errorCode = FFresyncRecord(f, 0))) return;
  e->errorCode = FFcanDepartCheck(f, 1);
}

void onDepart(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  FormField* f = fieldOf(o);
  UIManager* d = docOf(f);
  if (e->reason != kReasonNoChecks) {
    if (int rc = FFcanDepartCheck(f, 0)) {
      e->errorCode = rc;
      FMrunCalls().moveTo(d, f, 1);
      return;
    }
  }
  setFormView(f, kFMRunMemoView, false);
  if (!formView(f, kFMRunPersistView)) setFormView(f, kFMRunFieldView, false);
  FFinvertCursor(f, 0);
  const int real = FFrealDisplayType(f);
  if ((real == kFDEdit || real == kFDCombo) && (f->state & kFFStateEdited)) KELcloseEdit(f);
  if (real == kFDGraphic && (f->state & kFFStateEdited)) KELcloseGraphic(f);
  f->state &= ~(kFFStateEdited | kFFStateModified);
  f->editorFlags &= ~(kFEWholeValue | kFECursorShown);
  if (f->binding.kind == kFBUnbound || memoColumn(f)) FFinvalidate(f, 0);
}

// A list or combo field hands keys and actions aimed at it to its List directly; what the List
// passes back up reaches the field again and then takes the field's own way.
UIObject*& handingField() {
  static UIObject* field = nullptr;
  return field;
}
bool handToList(FormField* f, std::uint32_t method, kelBasicEvent* e) {
  UIObject* o = f;
  if (handingField() == o || UIOfromHandle(e->target) != o) return false;
  UIObject* list = FFlistOf(o);
  if (!list) return false;
  UIObject* outer = handingField();
  handingField() = o;
  dsvtCallMethod(list, method, e);
  handingField() = outer;
  return true;
}

void onKeyPhysical(UIObject* o, void* event) {
  auto* e = static_cast<kelKeyEvent*>(event);
  FormField* f = fieldOf(o);
  if (disabled(f)) return dsvtPass(o, e);
  if (!isActive(f))
    if (int rc = takeFocus(f)) {
      e->errorCode = rc;
      return;
    }
  const std::uint32_t mods = e->keyState & (kShift | kControl | kAlt);
  if (mods == kAlt && (e->virtualKey == VK_DOWN || e->virtualKey == VK_UP) && FFrealDisplayType(f) == kFDCombo) {
    e->errorCode = FMrunCalls().doAction(docOf(f), f, kActEditDropDown);
    return;
  }
  // A document that lets Insert switch the editor's overwriting hands it to the field at once.
  const FormMgr* m = FMrecord(docOf(f));
  if (e->virtualKey == VK_INSERT && !mods && FFhasTextEditor(f) && m && (m->documentFlags & kDocInsertReplaces)) {
    e->errorCode = FMrunCalls().doAction(docOf(f), f, kActEditReplace);
    return;
  }
  FMrunCalls().dispatchKeyPhysical(o, e);
}

// A character refused because the text field is full: a beep and "Text will not fit in field.",
// as the table view refuses it. The text goes with the code, whose category is the table view's
// (its texts are known only once a table window has opened).
void reportWontFit(FormField* f) {
  MessageBeep(MB_OK);
  UIManager* d = docOf(f);
  APInfo* app = AppGetInfo();
  char text[256] = {};
  if (!app || loadText(kTextWontFit, text, sizeof text) <= 0) {
    FMerror(d, f, kFFWontFit, 1);
    return;
  }
  FMopenErrors(d);
  LogErrorStackString(app, DWORD(kFFWontFit), 1, text);
  if (FormMgr* m = FMrecord(d)) m->errorState |= kFMErrHolding;
  FMcloseErrors(d);
}

void onKeyChar(UIObject* o, void* event) {
  auto* e = static_cast<kelKeyEvent*>(event);
  FormField* f = fieldOf(o);
  if ((e->keyState & kAlt) && (e->charCode == '\t' || e->charCode == 27)) return dsvtPass(o, e);
  if (!isActive(f))
    if (int rc = takeFocus(f)) {
      e->errorCode = rc;
      return;
    }
  const int real = FFrealDisplayType(f);
  if (real == kFDList && handToList(f, kEvKeyChar, e)) return;
  if (real != kFDEdit && real != kFDCombo) return dsvtPass(o, e);
  const int typed = KELkeyEdit(f, e);
  if (typed == 33912) {
    e->errorCode = kFFBadChars;
    FMerror(docOf(f), f, kFFBadChars, 1);
  } else if (typed == kFFWontFit) {
    reportWontFit(f);
  }
  if (real == kFDCombo && FFfieldParts().followText) FFfieldParts().followText(f);
}

void onAction(UIObject* o, void* event) {
  auto* e = static_cast<kelActionEvent*>(event);
  if (failed(e)) return;
  FormField* f = fieldOf(o);
  UIManager* d = docOf(f);
  const int action = e->actionId & 0xFFFF;
  const int real = FFrealDisplayType(f);
  if (handingField() == o) {
    // Passed back up by the field's List: a combo's editor takes it, a list box passes it.
    if (real == kFDCombo && action >= 2048)
      KELactionEdit(f, e);
    else
      dsvtPass(o, e);
    return;
  }
  const bool graphic = real == kFDGraphic || real == kFDOle;
  if ((action >> 8) == 10 && action != kActEditToggleFieldView && action != kActEditToggleMemoView &&
      action != kActEditTogglePersistFieldView) {
    if (!FFopenEditor(f)) {
      e->errorCode = kFFNoEditor;
      return;
    }
    // A field showing its value takes an edit action on the whole of it. In field view the user
    // edits inside the value: the editor keeps its caret and selection, so that a deletion, a
    // cut or a paste changes only what they name. A paste outside field view chooses for itself.
    if (FFhasTextEditor(f) && action != kActEditCommit && action != kActEditPaste && !formView(f, kFMRunFieldView))
      FFsetFieldView(f, 1, 0);
  }
  switch (action) {
    case kActEditCut:
      if (!graphic && !(e->errorCode = FFcanEdit(f, 0))) e->errorCode = FMdesignCallsOf().cutObject(d, f);
      break;
    case kActEditCopy:
      if (!graphic) e->errorCode = FMdesignCallsOf().copyObject(d, f);
      break;
    case kActEditPaste:
      if (graphic) break;
      if (FFhasTextEditor(f)) {
        // The paste is a change as a typed key is: the gate locks the record, reading it again,
        // with the caret and the selection of field view kept, and the editor takes the text at
        // its caret, or in place of the whole value the field showed.
        int refused = 0;
        if (!FFeditGate(f, kActEditPaste, &refused)) {
          e->errorCode = refused;
          break;
        }
        if (f->editorFlags & kFEWholeValue) FFsetFieldView(f, 0, 0);
      } else if ((e->errorCode = FFcanEdit(f, 0))) {
        break;
      }
      e->errorCode = FMdesignCallsOf().pasteIntoObject(d);
      break;
    case kActEditCommit:
    case kActDataUnlockRecord:
    case kActDataPost:
      if (int rc = FFcanDepartCheck(f, 0)) e->errorCode = rc;
      break;
    case kActEditUndoField:
      // The record read again: the field shows its value, unmodified, holding its whole value.
      FFresyncRecord(f, 0);
      FFinvalidate(f, 1);
      FFsetModified(f, 0);
      leaveFieldView(f);
      break;
    case kActDataLock:
      if (int rc = FFresyncRecord(f, 0); rc && rc != kFDMInRefresh) e->errorCode = rc;
      break;
    case kActEditProperties: e->errorCode = FFinspect(f, nullptr); return;
    case kActEditCutToFile:
      if (!graphic && !(e->errorCode = FFcanEdit(f, 0))) e->errorCode = FMwriteTextFile(d, f, 1);
      break;
    case kActEditCopyToFile:
      if (!graphic) e->errorCode = FMwriteTextFile(d, f, 0);
      break;
    case kActEditPasteFromFile:
      if (!graphic && !(e->errorCode = FFcanEdit(f, 0))) e->errorCode = FMreadTextFile(d, f);
      break;
    case kActDataDitto:
      // The same column's value of the previous record.
      if (!(e->errorCode = FFcanEdit(f, 0)) && f->binding.kind == kFBTable && FFopenEditor(f)) {
        e->errorCode = FMditto(f, f->binding.tableLink, f->binding.fieldNumber);
        if (!e->errorCode && FFhasTextEditor(f)) leaveFieldView(f);
      }
      return;
    default: break;
  }
  if (failed(e) || action < 2048) return;
  if (action == kActEditUndoField) return;
  if (!graphic && (action == kActEditCut || action == kActEditCopy || action == kActEditPaste ||
                   action == kActEditCutToFile || action == kActEditCopyToFile || action == kActEditPasteFromFile))
    return;
  if ((real == kFDCombo || real == kFDList) && handToList(f, kEvAction, e)) return;
  if (real == kFDEdit || real == kFDCombo) {
    KELactionEdit(f, e);
    return;
  }
  if (real == kFDGraphic) {
    KELactionGraphic(f, e);
    return;
  }
  if (real == kFDOle) {
    KELactionOle(f, e);
    return;
  }
  dsvtPass(o, e);
}

void onMouseDown(UIObject* o, void* event) {
  FormField* f = fieldOf(o);
  if (isActive(f)) KELeditMouseDown(f, static_cast<kelMouseEvent*>(event));
}
void onMouseUp(UIObject* o, void* event) {
  FormField* f = fieldOf(o);
  const int real = FFrealDisplayType(f);
  auto* e = static_cast<kelMouseEvent*>(event);
  if (isActive(f) && (real == kFDEdit || real == kFDCombo)) KELeditMouseUp(f, e);
  // A release inside the field that was pressed, under the pointer, is its click.
  kelMouseEvent copy;
  std::memcpy(&copy, e, sizeof copy);
  if (!e->errorCode && FDMretargetMouseEvent(o, &copy) && KELmouseClicked(o) && KELmouseWithin(o)) {
    copy.errorCode = 0;
    copy.eventFlags &= ~kEvfPassed;
    FMrunCalls().callMethod(o, kEvMouseClick, &copy);
    e->errorCode = copy.errorCode;
  }
}
void onMouseMove(UIObject* o, void* event) {
  FormField* f = fieldOf(o);
  const int real = FFrealDisplayType(f);
  if (isActive(f) && (real == kFDEdit || real == kFDCombo)) KELeditMouseMove(f, static_cast<kelMouseEvent*>(event));
}
void onMouseClick(UIObject* o, void* event) {
  FormField* f = fieldOf(o);
  if (!isActive(f) && (f->formFlags & kFOTabStop) && !disabled(f) && !(f->eventState & 0x800))
    static_cast<kelBasicEvent*>(event)->errorCode = takeFocus(f);
}
void onMouseDouble(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  FormField* f = fieldOf(o);
  if (disabled(f)) {
    e->errorCode = kDisabled;
    return;
  }
  if (FFgetEditor(f) && !formView(f, kFMRunFieldView))
    e->errorCode = FMrunCalls().doAction(docOf(f), f, FFrealDisplayType(f) == kFDOle ? kActEditLaunchServer : kActEditEnterFieldView);
}
void onMouseRightUp(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  FormField* f = fieldOf(o);
  if (disabled(f)) {
    e->errorCode = kDisabled;
    return;
  }
  if (!isActive(f) && (e->errorCode = takeFocus(f))) return;
  if (isActive(f)) e->errorCode = FMrunCalls().doAction(docOf(f), f, kActEditProperties);
}
void onMouseEnter(UIObject* o, void*) {
  FormField* f = fieldOf(o);
  if (f->formFlags & kFOFlatLook) {
    f->formFlags |= kFOMouseOver;
    FFinvalidate(f, 0);
  }
}
void onMouseExit(UIObject* o, void*) {
  FormField* f = fieldOf(o);
  if (f->formFlags & kFOMouseOver) {
    f->formFlags &= ~kFOMouseOver;
    FFinvalidate(f, 0);
  }
}
// Menu commands at the field: the edit menu's commands and the property items its editor added
// go to the open editor (or the field itself without one); others pass on to the form.
void onMenuAction(UIObject* o, void* event) {
  auto* e = static_cast<kelMenuEvent*>(event);
  if (failed(e)) return;
  FormField* f = fieldOf(o);
  const std::uint32_t command = std::uint32_t(e->menuId) & 0xFFFF;
  if (command == kCmdFieldEditor && f->binding.kind == kFBUnbound) FFopenEditor(f);
  const bool editCommand = command == kCmdEditFirst || command == kCmdEditSecond;
  bool forEditor = editCommand;
  if (!forEditor && command >= kFirstMenuItem && command <= kLastMenuItem) {
    FMmenuInfo info{};
    const auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(docOf(f)));
    APInfo* app = AppGetInfo();
    HWND desktop = doc && doc->owner ? doc->owner : app ? app->hwndDesktop : nullptr;
    forEditor = FMdesignCallsOf().getMenuInfo(desktop, command, &info) == 0 && (info.flags & kFMInfoNothing);
  }
  if (!forEditor) {
    dsvtPass(o, e);
    return;
  }
  if (editCommand && (!FFhasTextEditor(f) || (f->fieldFlags & kFFReadOnly) || FFcanEdit(f, 0))) {
    e->errorCode = kFMInternal;
    return;
  }
  UIObject* target = FFgetEditor(f) ? f->editor : static_cast<UIObject*>(f);
  UIop<UIOmenuCommandOp>(target, kSlotMenuCommand)(target, command, std::uint32_t(e->menuData));
}
// The default of changeValue: the event's value written to the field (the value writing knows
// it is inside the event and writes through).
void onChangeValue(UIObject* o, void* event) {
  auto* e = static_cast<kelValueEvent*>(event);
  if (failed(e)) return;
  ValueProp v{};
  std::memcpy(&v, e->value, sizeof v);
  e->errorCode = FFsetValue(fieldOf(o), &v);
}
// A value written to a running field travels as its changeValue event (the form's method first,
// then the field's); the event's error is the answer.
int raiseChangeValue(FormField* f, ValueProp* value) {
  kelValueEvent e;
  NewValueEvent(&e);
  e.eventFlags = kEvfEngine;
  // The event lends the caller's value; a value a method sets in its place is the event's own,
  // freed here after the event.
  ValueProp lent = *value;
  lent.flags &= ~kVPOwns;
  std::memcpy(e.value, &lent, sizeof lent);
  FMrunCalls().callMethod(f, 23, &e);
  const int rc = e.errorCode;
  std::memcpy(&lent, e.value, sizeof lent);
  if (lent.flags & kVPOwns) FreeValueProp(&lent);
  std::memset(e.value, 0, sizeof e.value);
  kelEventDestruct(&e);
  return rc == kFDMNotRunning ? FFputValue(f, value) : rc;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FFsetupFieldEvents() {
  struct Row {
    int event;
    DsvtNativeHandler handler;
  };
  const Row rows[] = {{kEvCanArrive, onCanArrive},   {kEvArrive, onArrive},         {kEvSetFocus, onSetFocus},
                      {kEvRemoveFocus, onRemoveFocus}, {kEvCanDepart, onCanDepart},   {kEvDepart, onDepart},
                      {kEvKeyPhysical, onKeyPhysical}, {kEvKeyChar, onKeyChar},       {kEvAction, onAction},
                      {11, onMouseDown},               {12, onMouseUp},               {10, onMouseMove},
                      {kEvMouseClick, onMouseClick},   {13, onMouseDouble},           {15, onMouseRightUp},
                      {kEvMouseEnter, onMouseEnter},   {kEvMouseExit, onMouseExit},   {23, onChangeValue},
                      {kEvMenuAction, onMenuAction}};
  for (const Row& r : rows) FMsetOwnHandler(kFMTypeField, r.event, r.handler);
  FFfieldParts().changeValue = raiseChangeValue;
}

namespace layoutrt {
namespace {
// A field that shows its table's own summary (not one its container supplies).
bool ownSummary(const FormField* f) {
  return f->binding.kind == kFBTable && (f->binding.summaryOp & kFBSummaryMask) &&
         !(f->editorFlags & kFEContainerSummary);
}
int dependence(const FormField* f, TableLink* other) {
  TableLink* link = f->binding.tableLink;
  return link && other ? FMdependsOnTable(link, other) : 0;
}
void refresh(FormField* f) { FFinvalidate(f, 1); }
std::uint32_t parentNotify(UIObject* o, FOnotice* n) { return foNotice(o, n); }

// The field-changed notices (21, 42): the same column of the same record refreshes and counts as
// modified; a detail refreshes when a linking field of its link changed.
std::uint32_t fieldChanged(FormField* f, FOnotice* n) {
  if (ownSummary(f) || f->binding.kind != kFBTable) return 0;
  const int dep = dependence(f, n->link);
  if (dep >= 2) {
    if (FMisLinkField(n->link, f->binding.tableLink, n->field)) refresh(f);
    return 0;
  }
  if (dep == 1 && n->field == f->binding.fieldNumber && n->object != f) {
    refresh(f);
    if (std::uint32_t(FFrecordIndex(f)) == n->value) FFsetModified(f, 1);
  }
  return 0;
}

// The kind of link the field holds to its table, as the data model is told of it.
std::uint32_t linkKind(const FormField* f) {
  const FieldBinding& b = f->binding;
  if (b.kind == kFBCalculated) return (f->editorFlags & kFERefersToSummaries) ? 520 : 136;
  if (b.kind == kFBSpecial) return b.specialCode == kFSRecordCount ? 4 : 128;
  if (b.summaryOp & kFBSummaryMask) return (b.summaryModifiers & kFBCumulative) ? 640 : 512;
  return 128;
}
bool tableSpecial(const FormField* f) {
  return f->binding.kind == kFBSpecial && f->binding.tableLink &&
         (f->binding.specialCode == kFSRecordNumber || f->binding.specialCode == kFSRecordCount);
}
// A design change of the binding: the document is changed (when asked), a report's module
// compiled again.
void bindingChanged(FormField* f, bool modified) {
  UIManager* d = docOf(f);
  FormMgr* m = FMrecord(d);
  if (!m) return;
  if (modified) m->state |= kFMStModified;
  if ((m->documentFlags & (kFMDocReport | kFMDocDesign)) == (kFMDocReport | kFMDocDesign)) FMsetNeedsCompile(d, 1);
}
void reportReference(UIObject* o, TableLink* link, std::uint16_t number, std::int32_t record, void* data) {
  auto* n = static_cast<FOnotice*>(data);
  n->link = link, n->field = number, n->value = std::uint32_t(record);
  if (n->report) n->report(o, n);
}

// The search for the data-bound objects of a tree (5, and 13): the field claims when nobody has
// and gives its table, field number and link kind; a calculated field steps through its table
// references, one a call (the position rides in the value); a field that claimed before gives
// its claim up, so that the search goes on past it.
std::uint32_t claim(FormField* f, FOnotice* n) {
  UIObject* o = f;
  const FieldBinding& b = f->binding;
  if (n->object && n->object != o) return 0;
  const bool had = n->object == o;
  auto drop = [&] {
    if (had) n->object = nullptr, n->link = nullptr, n->field = 0, n->value = 0;
    return 0u;
  };
  if (b.kind == kFBCalculated) {
    FFcalcSourceQuery q{f, had ? n->value : 0, nullptr, 0, 0};
    const int kind = FFcalcNextSourceReference(docOf(f), &q);
    if (!kind) return drop();
    n->object = o, n->link = q.link, n->field = q.fieldNumber, n->value = q.position;
    return std::uint32_t(kind);
  }
  if (had) return drop();
  if (b.kind == kFBUnbound) {
    n->object = o, n->link = nullptr, n->field = 0;
    return 2176;
  }
  const bool tableSpecialCode = b.kind == kFBSpecial && b.specialCode >= kFSTableName && b.specialCode <= kFSFieldCount;
  if ((b.kind != kFBTable && !tableSpecialCode) || !b.tableLink) return 0;
  n->object = o, n->link = b.tableLink, n->field = b.kind == kFBTable ? b.fieldNumber : 0;
  return linkKind(f);
}

std::uint32_t fieldNotify(UIObject* o, FOnotice* n) {
  if (o->objectFlags & kUIODeferred) return 0;
  FormField* f = FFfield(o);
  const bool table = f->binding.kind == kFBTable;
  const bool calculated = f->binding.kind == kFBCalculated;
  switch (n->code) {
    case 5:
    case 13:
      return claim(f, n);
    case 1:
      if (calculated) return std::uint32_t(FFcalcReferencesTable(f, n->link));
      return table && f->binding.tableLink == n->link ? 2 : 0;
    case 3:
      if (calculated) {
        // The calculation's first table reference stands for the field.
        TableLink* link = nullptr;
        std::uint16_t number = 0;
        std::int32_t record = 0;
        if (!FFcalcFirstTableReference(f, &link, &number, &record)) return 0;
        n->link = link, n->field = number, n->value = std::uint32_t(record);
        return 0;
      }
      if (!table) return parentNotify(o, n);
      n->link = f->binding.tableLink;
      n->field = f->binding.fieldNumber;
      n->value = std::uint32_t(FFrecordIndex(f));
      return 0;
    case 24:
    case 25:
    case 41:
    case 26:
    case 28:
      if (ownSummary(f)) return 0;
      [[fallthrough]];
    case 37:
    case 27:
    case 36:
    case 40:
      // Calculated fields hear these notices through the calculations. Not built: the finer
      // rules of records moved by an offset inside repeated records (record containers).
      if (table && dependence(f, n->link)) {
        if (n->code == 40 && FFisModified(f)) return 0;
        refresh(f);
      }
      return 0;
    case 38:
      if (ownSummary(f) && dependence(f, n->link)) refresh(f);
      return 0;
    case 39:
      if (n->object == o) return 0;
      return fieldChanged(f, n);
    case 21:
    case 42:
      return fieldChanged(f, n);
    case 30:
      // The form's tables are open: a field bound before takes its column's rights now.
      FFtakeColumnRights(f);
      if (calculated && fieldInReport(f)) FFcalcReportRunStarts(f);
      return parentNotify(o, n);
    case 4:
    case 11:
      // The form asks its objects to bind to their tables again (4: into the data model).
      if (calculated) return std::uint32_t(FFcalcRebind(f, n->code == 4, 1));
      if ((table || tableSpecial(f)) && f->binding.tableLink)
        return std::uint32_t(FOBlinkChange(f, f->binding.tableLink, linkKind(f), n->code == 4));
      return 0;
    case 10:
      // The field reports where its value comes from.
      if (calculated) return std::uint32_t(FFcalcReportReferences(f, reportReference, n));
      if (table || tableSpecial(f)) {
        n->link = f->binding.tableLink;
        n->field = table ? f->binding.fieldNumber : 0;
        n->value = std::uint32_t(FFrecordIndex(f));
        if (n->report) n->report(o, n);
      }
      return 0;
    case 12: {
      // The claimant's binding is given up: the field becomes undefined.
      if (n->object != o) return 0;
      FieldBinding b{};
      b.kind = kFBUnbound;
      b.value.type = kVTText;
      FFdefineField(f, &b);
      bindingChanged(f, true);
      refresh(f);
      return 1;
    }
    case 20: {
      // The claimant's column changed its type: the binding takes it with a format slot that
      // suits it; a summary whose operator no longer suits the type gives the binding up, and
      // the container hears of it (19).
      if (n->object != o || !table || !f->binding.tableLink) return 0;
      FieldBinding& b = f->binding;
      const std::uint16_t type = FMfieldType(b.tableLink, b.fieldNumber);
      const std::uint32_t op = b.summaryOp & kFBSummaryMask;
      if (op && !FFaggAllowsType(type, op)) {
        FOnotice told{b.tableLink, b.fieldNumber, 0, o, 19};
        if (o->container && DescendedFrom(o->container, kFMTypeFormObj)) FOnotify(o->container, &told);
        FieldBinding none{};
        none.kind = kFBUnbound;
        none.value.type = kVTText;
        FFdefineField(f, &none);
        bindingChanged(f, true);
        refresh(f);
        return 1;
      }
      b.valueType = op ? FFsummaryType(op, type, FMfieldSubType(b.tableLink, b.fieldNumber)) : type;
      FFbindingFormat(&b, &f->formats);
      bindingChanged(f, false);
      return 0;
    }
    case 31: {
      // A refresh of the link that was put off: not for a summary its container supplies, nor
      // for the active field outside field view (what is typed there stays); then as 40.
      const FormMgr* m = FMrecord(docOf(f));
      if (f->editorFlags & kFEContainerSummary) return 0;
      if (m && m->activeObject == o && !(m->runState & kFMRunFieldView)) return 0;
      if ((table || tableSpecial(f)) && dependence(f, n->link) && !FFisModified(f)) refresh(f);
      return 0;
    }
    case 35:
      // The clock ticked: a field that shows a running clock shows the new time.
      if (!FFshowsClock(f)) return 0;
      refresh(f);
      FFcallNewValue(f, 0);
      return 0;
    case 22:
      // The claimant's column was renumbered (the new number in field, a calculation's
      // reference by its index in value).
      if (n->object != o) return 0;
      if (table) f->binding.fieldNumber = n->field;
      if (calculated && FFcalcNewFieldNumber(f, std::int32_t(n->value), n->field)) return 0;
      if (table || calculated) bindingChanged(f, false);
      return 0;
    default:
      // Not built: claims, table replacement and the other changes of the data model.
      return parentNotify(o, n);
  }
}
}  // namespace
}  // namespace layoutrt

void FMsetupFieldEditingClass(UIClassInfo* cls) {
  if (!cls || cls->key != kFMTypeField) return;
  cls->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(fieldNotify);
}
