// A field's editing permission in a running form: whether its value may change (read-only
// option, computed values, the table's and the column's rights, edit mode), its modified mark,
// the required-field rule when it is left, the display refresh under an open editor, and the
// document's unsaved-changes mark.
#include "dataint.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "fieldint.h"
#include "layoutrt/data.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/status.h"
#include "objsvc/propids.h"
#include "designcalls.h"
#include "designwindowcalls.h"

namespace layoutrt {
namespace {
constexpr int kRecordDeletedMeanwhile = 8708;  // the record moved; the engine's own code for a deletion is ZQE_DELETED
constexpr DWORD kLinkRestricted = TLN_READ_ONLY, kLinkBulk = TLN_PUTTING_RANGE;
// The editor's edit word: modified since the last clear.
constexpr std::uint32_t kEditorChanged = 0x40;

UIManager* documentOfField(FormField* f) { return f ? fieldDocument(f) : nullptr; }
bool inserting(const TableLink* link) { return link && (link->recordState & TLR_NEW); }
bool tableField(const FormField* f) { return f->binding.kind == kFBTable; }
// A calculated or special field, or a summary that is not its container's.
bool computed(const FormField* f) {
  if (f->binding.kind == kFBCalculated || f->binding.kind == kFBSpecial || f->binding.kind == kFBAggregate)
    return true;
  return (f->binding.summaryOp & kFBSummaryMask) && !(f->editorFlags & kFEContainerSummary);
}
std::uint32_t* editWordOf(UIObject* editor) {
  const FMtextEditorHooks* h = FMtextEditorHooksOf();
  return h && h->editWord && editor ? h->editWord(editor) : nullptr;
}

// The List of a list display carries a modified mark of its own.
std::uint32_t* listWordOf(UIObject* linked) {
  if (!linked || !linked->cls || linked->cls->key != kFMTypeList) return nullptr;
  return &static_cast<FormList*>(static_cast<FormObj*>(linked))->partState;
}

// The steps of the decision that need neither the document's edit mode nor reporting; -1 when
// the field is editable at once (already modified).
int bindingRefusal(FormField* f) {
  if (f->fieldFlags & kFFReadOnly) return kFFCannotModify;
  if (f->state & kFFStateModified) return -1;
  if (computed(f)) return kFFCannotModify;
  TableLink* link = f->binding.tableLink;
  if (tableField(f) && link) {
    if (int rc = FMcanModifyTable(link)) return rc;
    if ((link->notifyState & kLinkRestricted) && !(link->notifyState & kLinkBulk) && (f->state & kFFStateNoRecord))
      return kFFCannotInsertHere;
  }
  return 0;
}
bool rightsRefuse(const FormField* f) {
  if (!tableField(f)) return false;
  if (!f->binding.tableLink) return true;  // a table field whose table is not in the data model
  const int rights = FMfieldRights(f->binding.tableLink, f->binding.fieldNumber);
  return rights == kRightsReadOnly || rights == kRightsNone;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

int FFcanEdit(FormField* f, int markModified) {
  UIManager* d = documentOfField(f);
  const int refusal = bindingRefusal(f);
  if (refusal < 0) return 0;
  if (refusal) return FMerror(d, f, refusal, 1), refusal;
  if (tableField(f)) {
    if (rightsRefuse(f)) return FMerror(d, f, kFFCannotModify, 1), kFFCannotModify;
    // A record being inserted is edited without the document's edit mode.
    if (!inserting(f->binding.tableLink))
      if (int rc = FDMcanEditData(f, 0)) return FMerror(d, f, rc, 1), rc;
  }
  FFopenEditor(f);
  if (markModified) FFsetModified(f, 1);
  return 0;
}

int FFcheckWritable(FormField* f) {
  const int refusal = bindingRefusal(f);
  if (refusal < 0 || refusal == kFFCannotInsertHere) return 0;
  if (refusal) return refusal;
  return rightsRefuse(f) ? kFFCannotModify : 0;
}

// The property pop-up of the field's value: a table column's through the form's inspect command,
// a memo's or an undefined field's through its editor (which must then be editable); computed
// values and drop-down lists have none.
int FFinspect(FormField* f, const LongPoint* point) {
  UIManager* d = documentOfField(f);
  FFopenEditor(f);
  const std::uint8_t kind = f->binding.kind;
  if (kind == kFBTable && !fieldIsBlob(f)) return FMdesignCallsOf().inspectObject(d, f, point, 0);
  const bool computed = kind == kFBCalculated || kind == kFBSpecial || kind == kFBAggregate;
  if (computed || FFrealDisplayType(f) == kFDCombo || !FFgetEditor(f)) {
    FMshowStatusId(d, 28325);
    return kFFNoProperties;
  }
  if (int rc = FFcanEdit(f, 0)) return rc;
  return FMdesignCallsOf().inspectObject(d, f->editor, point, 0);
}

// The record a plain table field shows read again from the engine, unless its link is between
// states (before the first or after the last record, locked, inside a refresh bracket). A record
// deleted meanwhile puts the link on a record again; any failure refreshes the link's views.
int FFresyncRecord(FormField* f, int force) {
  (void)force;
  TableLink* link = f->binding.tableLink;
  if (f->binding.kind != kFBTable || (f->binding.summaryOp & kFBSummaryMask) || !link || !link->cursor) return 0;
  // A link whose refresh is already posted reads its records again then.
  if (link->openState & TLS_RECORDS_PENDING) return 0;
  int r = FFmakeRecordCurrent(f, 0);
  if (r == ZQE_BOF || r == ZQE_EOF) return 0;
  if (r) return r;
  if (link->recordState & (TLR_BOF | TLR_EOF | TLR_LOCKED | TLR_BRACKET)) return 0;
  // The engine reads the current record again: a record deleted meanwhile is its error here,
  // not a step to the next one.
  fmEngine().forceReread(link->cursor);
  r = fmEngine().getRecord(link->cursor, 0, link->recordBuffer, nullptr);
  if (r == ZQE_BOF || r == ZQE_EOF) return 0;
  if (r == kRecordDeletedMeanwhile || r == ZQE_DELETED) {
    // The record went meanwhile: the link stands on a neighbour and is checked again later.
    FMresynchRecord(link, 0);
    link->openState |= TLS_SYNC_FAILED;
  }
  if (r) FDMforceRefresh(link->owner, link, 1, 0, 1);
  return r;
}

int FFcanDoCommand(FormField* f, int action) {
  constexpr int kDataLookup = 3086, kDataLookupMove = 3099;
  if (action == kDataLookupMove) return FDMfieldHasLookup(f) ? 1 : 0;
  if (action != kDataLookup || f->binding.kind != kFBTable) return 0;
  const TableLink* link = f->binding.tableLink;
  if (!link || !link->validityChecks) return 0;
  for (DWORD i = 0; i < link->validityCheckCount; ++i) {
    const ZqeValCheckDesc* check = link->validityChecks[i];
    if (check && check->fieldNum == f->binding.fieldNumber) return check->lookupType == 3 || check->lookupType == 4;
  }
  return 0;
}

int FFisModified(FormField* f) {
  if (f->state & kFFStateModified) return 1;
  const std::uint32_t* word = editWordOf(f->editor);
  std::uint32_t* linked = listWordOf(f->linked);
  if ((word && (*word & kEditorChanged)) || (linked && (*linked & kFPModified))) {
    f->state |= kFFStateModified;
    return 1;
  }
  return 0;
}
void FFsetModified(FormField* f, int on) {
  if (on)
    f->state |= kFFStateModified;
  else
    f->state &= ~kFFStateModified;
  if (std::uint32_t* word = editWordOf(f->editor)) *word = on ? (*word | kEditorChanged) : (*word & ~kEditorChanged);
  if (std::uint32_t* word = listWordOf(f->linked)) *word = on ? (*word | kFPModified) : (*word & ~kFPModified);
}

int FFhasTextEditor(FormField* f) { return (f->editorFlags & kFETextEditor) && f->editor ? 1 : 0; }
UIObject* FFgetEditor(FormField* f) { return (f->editorFlags & kFEEditorMask) ? f->editor : nullptr; }

int FFrequiredCheck(FormField* f) {
  UIManager* d = documentOfField(f);
  TableLink* link = f->binding.tableLink;
  if (!d || !FDMinEditMode(d) || !tableField(f) || !link || !link->validityChecks) return 0;
  const ZqeValCheckDesc* check = nullptr;
  for (DWORD i = 0; i < link->validityCheckCount && !check; ++i)
    if (link->validityChecks[i] && link->validityChecks[i]->fieldNum == f->binding.fieldNumber)
      check = link->validityChecks[i];
  if (!check || !check->required) return 0;
  if (!(f->state & kFFStateEdited)) return 0;
  if (!FFisModified(f) && !inserting(link)) return 0;
  return FMfieldIsBlank(link, f->binding.fieldNumber) ? kFFCannotBeBlank : 0;
}

int FFcanDepartCheck(FormField* f, int report) {
  int rc = 0;
  const int real = FFrealDisplayType(f);
  if (f->state & kFFStateEdited) {
    std::uint16_t sub = 0;
    const bool memo = fieldIsBlob(f, &sub) && (sub == kFSubMemo || sub == kFSubFormattedMemo);
    // Memo columns commit with memo handling.
    if (real == kFDEdit || real == kFDCombo) rc = KELcanCloseEdit(f, memo ? 1 : 0, 0);
    if (real == kFDGraphic) rc = KELcommitGraphic(f, 0);
    if (real == kFDOle) rc = KELcommitOle(f, 0);
  }
  // A list box and the buttons write a modified choice, edited or not.
  if ((real == kFDList || real == kFDRadio || real == kFDCheckBox) && FFfieldParts().commitChoice)
    rc = FFfieldParts().commitChoice(f);
  if (!rc) rc = FFrequiredCheck(f);
  if (rc && report) FMerror(documentOfField(f), f, rc, 1);
  return rc;
}

int FFcommitFocusField(UIManager* document) {
  FormField* f = FFfield(FMdesignWindowCallsOf().focusField(document));
  if (!f || !(f->state & kFFStateEdited) || !FFisModified(f)) return 0;
  return FFcanDepartCheck(f, 0);
}

void FFrefreshDisplay(FormField* f) {
  if (!fieldRunning(f) || !(f->editorFlags & kFERefreshPending)) return;
  f->editorFlags &= ~kFERefreshPending;
  if (UIObject* editor = FFgetEditor(f)) {
    ValueProp value{};
    NewValueProp(&value);
    f->editorFlags |= kFEReading;
    const int rc = FFgetValue(f, &value);
    f->editorFlags &= ~kFEReading;
    if (rc == 0) {
      value.flags |= kVPShared;
      if (value.type == kVTMemo || value.type == kVTGraphic) {
        UIOputProperty(editor, kPRidValue, &value);
      } else {
        ValueProp text{};
        NewValueProp(&text);
        if (ConvertValueProp(&value, &text, kVTText, 0, nullptr) == 0) {
          KELeditSelect(f, 1, 0);
          UIOputProperty(editor, kPRidValue, &text);
          // A field showing its value holds the whole of it selected, the value read again too:
          // a copy or a deletion takes all of it.
          if (f->editorFlags & kFEWholeValue) KELeditSelect(f, 1, 0);
        }
        FreeValueProp(&text);
      }
    }
    FreeValueProp(&value);
    if (std::uint32_t* word = editWordOf(editor)) *word &= ~kEditorChanged;
  }
  FFshowChoice(f);
  f->state &= ~kFFStateModified;
}

void FFshowChoice(FormField* f) {
  const int real = FFrealDisplayType(f);
  if ((real != kFDList && real != kFDCombo && real != kFDRadio && real != kFDCheckBox) || !FFfieldParts().showChoice)
    return;
  FFfieldParts().showChoice(f);
}

int FMisLinkField(TableLink* master, TableLink* link, std::uint16_t field) {
  for (TableLink* l = link; l; l = l->master)
    if (l->master == master) {
      for (DWORD i = 0; l->masterFields && i < l->linkFieldCount; ++i)
        if (l->masterFields[i] == field) return 1;
      return 0;
    }
  return 0;
}

void FFnotifyFieldChange(FormField* f, int changed) {
  UIManager* d = documentOfField(f);
  if (!d) return;
  TableLink* link = f->binding.tableLink;
  const std::uint16_t number = tableField(f) ? f->binding.fieldNumber : 0;
  FOnotice n{};
  n.link = link;
  n.field = number;
  n.value = std::uint32_t(FFrecordIndex(f));
  n.object = f;
  n.code = !changed ? 39 : (link && number && FMisIndexField(link, number)) ? 42 : 21;
  FMnotify(d, &n);
}

void FFcallNewValue(FormField* f, int reason) {
  // A newValue method that sets the value again does not raise another one.
  if (!f || (f->eventState & kFFInNewValue)) return;
  kelBasicEvent e;
  NewBasicEvent(&e);
  e.eventFlags = kEvfEngine;
  e.reason = reason;
  f->eventState |= kFFInNewValue;
  e.errorCode = FFmakeRecordCurrent(f, 0);
  FMrunCalls().callMethod(f, kEvNewValue, &e);
  f->eventState &= ~kFFInNewValue;
  kelEventDestruct(&e);
}

void FMsetModified(UIManager* document, int on) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  const bool was = f->state & kFMStModified;
  if (on)
    f->state |= kFMStModified;
  else
    f->state &= ~kFMStModified;
  if (was != bool(on)) FMsetTitle(document, nullptr);
}

namespace {
int partCanEdit(FormField* f, int) { return FFcanEdit(f, 0); }
void partSetFieldView(FormField* f, int on) { FFsetFieldView(f, on, 0); }
int partOpenEdit(FormField* f, UIObject* region, int) { return KELopenEdit(f, region); }
}  // namespace

void FFsetupEditingParts() {
  FFparts& parts = FFfieldParts();
  parts.canEdit = partCanEdit;
  parts.setModified = FFsetModified;
  parts.setFieldView = partSetFieldView;
  parts.refreshDisplay = FFrefreshDisplay;
  parts.openEdit = partOpenEdit;
  parts.closeEdit = KELcloseEdit;
  FFsetupFieldEvents();
}
