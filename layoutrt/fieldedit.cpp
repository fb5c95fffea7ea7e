// A field's editing permission in a running form: whether its value may change (read-only
// option, computed values, the table's and the column's rights, edit mode), its modified mark,
// the required-field rule when it is left, and the document's unsaved-changes mark.
#include <unordered_map>

#include "dataint.h"
#include "layoutrt/fieldedit.h"

namespace layoutrt {
namespace {
FFeditFactsProvider gFacts = nullptr;
std::unordered_map<const UIObject*, FFeditRun>& editRuns() {
  static std::unordered_map<const UIObject*, FFeditRun> runs;
  return runs;
}
constexpr int kRightsReadOnly = 1, kRightsNone = 2;
constexpr DWORD kLinkRestricted = TLN_READ_ONLY, kLinkBulk = TLN_PUTTING_RANGE;

UIManager* documentOfField(UIObject* field) {
  UIManager* d = field ? UIOmanager(field) : nullptr;
  return FMrecord(d) ? d : nullptr;
}
bool inserting(const TableLink* link) { return link && (link->recordState & TLR_NEW); }

// The steps of the decision that need neither the document's edit mode nor reporting.
int bindingRefusal(UIObject* field, const FFeditFacts& f) {
  if (f.readOnly) return kFFCannotModify;
  if (FFeditRunOf(field).objectState & kFFoModified) return -1;  // already modified: editable
  if (f.computed) return kFFCannotModify;
  if (f.tableField && f.link) {
    if (int rc = FMcanModifyTable(f.link)) return rc;
    if ((f.link->notifyState & kLinkRestricted) && !(f.link->notifyState & kLinkBulk) && f.noRecordHere)
      return kFFCannotInsertHere;
  }
  return 0;
}
bool rightsRefuse(const FFeditFacts& f) {
  if (!f.tableField) return false;
  if (!f.link) return f.kindWithoutLink;
  const int rights = FMfieldRights(f.link, f.fieldNumber);
  return rights == kRightsReadOnly || rights == kRightsNone;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FFsetEditFactsProvider(FFeditFactsProvider provider) { gFacts = provider; }
FFeditFacts FFeditFactsOf(UIObject* field) {
  FFeditFacts f;
  if (field && gFacts) gFacts(field, &f);
  if (FFeditRunOf(field).objectState & kFFoNoRecordHere) f.noRecordHere = true;
  return f;
}
FFeditRun& FFeditRunOf(UIObject* field) { return editRuns()[field]; }
void FFforgetEditRun(UIObject* field) { editRuns().erase(field); }

int FFcanEdit(UIObject* field, int markModified) {
  UIManager* d = documentOfField(field);
  const FFeditFacts f = FFeditFactsOf(field);
  const int refusal = bindingRefusal(field, f);
  if (refusal < 0) return 0;
  if (refusal) return FMerror(d, field, refusal, 1), refusal;
  if (f.tableField) {
    if (rightsRefuse(f)) return FMerror(d, field, kFFCannotModify, 1), kFFCannotModify;
    // A record being inserted is edited without the document's edit mode.
    if (!inserting(f.link))
      if (int rc = FDMcanEditData(field, 1)) return FMerror(d, field, rc, 1), rc;
  }
  if (int rc = FFopenEditor(field)) return rc;
  if (markModified) FFsetModified(field, 1);
  return 0;
}

int FFcheckWritable(UIObject* field) {
  const FFeditFacts f = FFeditFactsOf(field);
  const int refusal = bindingRefusal(field, f);
  if (refusal < 0) return 0;
  if (refusal == kFFCannotInsertHere) return 0;  // the insert test belongs to the editing itself
  if (refusal) return refusal;
  return rightsRefuse(f) ? kFFCannotModify : 0;
}

int FFisModified(UIObject* field) {
  FFeditRun& run = FFeditRunOf(field);
  if (run.objectState & kFFoModified) return 1;
  if (run.editor) {
    const FMtextEditorHooks* h = FMtextEditorHooksOf();
    std::uint32_t* word = h && h->editWord ? h->editWord(run.editor) : nullptr;
    if (word && (*word & 0x40)) {
      run.objectState |= kFFoModified;
      return 1;
    }
  }
  return 0;
}
void FFsetModified(UIObject* field, int on) {
  FFeditRun& run = FFeditRunOf(field);
  if (on)
    run.objectState |= kFFoModified;
  else
    run.objectState &= ~kFFoModified;
  const FMtextEditorHooks* h = FMtextEditorHooksOf();
  std::uint32_t* word = run.editor && h && h->editWord ? h->editWord(run.editor) : nullptr;
  if (word) *word = on ? (*word | 0x40) : (*word & ~std::uint32_t(0x40));
}

int FFhasTextEditor(UIObject* field) {
  const FFeditRun& run = FFeditRunOf(field);
  return (run.state & kFFsTextEditor) && run.editor ? 1 : 0;
}
UIObject* FFgetEditor(UIObject* field) {
  const FFeditRun& run = FFeditRunOf(field);
  return (run.state & kFFsEditorKinds) ? run.editor : nullptr;
}

int FFrequiredCheck(UIObject* field) {
  UIManager* d = documentOfField(field);
  const FFeditFacts f = FFeditFactsOf(field);
  if (!d || !FDMinEditMode(d) || !f.tableField || !f.link || !f.link->validityChecks) return 0;
  if (f.fieldNumber < 1 || f.fieldNumber > f.link->validityCheckCount) return 0;
  const ZqeValCheckDesc* check = f.link->validityChecks[f.fieldNumber - 1];
  if (!check || !check->required) return 0;
  const FFeditRun& run = FFeditRunOf(field);
  if (!(run.objectState & kFFoEditing)) return 0;
  if (!FFisModified(field) && !inserting(f.link)) return 0;
  return FMfieldIsBlank(f.link, f.fieldNumber) ? kFFCannotBeBlank : 0;
}

int FFcanDepartCheck(UIObject* field, int report) {
  const FFeditFacts f = FFeditFactsOf(field);
  int rc = 0;
  if (FFeditRunOf(field).objectState & kFFoEditing) {
    // Memo columns commit with memo handling; graphic and OLE editors commit through their own.
    const bool memo = f.blobSubType == 22 || f.blobSubType == 24;
    if (f.displayType == 0 || f.displayType == 1) rc = KELcanCloseEdit(field, memo ? 1 : 0, 0);
    // Not built: lists, buttons, graphic and OLE displays write their own selection or editor.
  }
  if (!rc) rc = FFrequiredCheck(field);
  if (rc && report) FMerror(documentOfField(field), field, rc, 1);
  return rc;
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
