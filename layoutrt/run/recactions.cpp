// The Data actions of a running form and the record operations under them: moving through
// records, edit mode, locking, posting, cancelling, inserting, deleting and undeleting records,
// showing deleted records and refreshing; with the status text of each on success.
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/apputil.h"
#include "coresvc/fltstruct.h"
#include "dataint.h"
#include "designcalls.h"
#include "fieldint.h"
#include "internal.h"
#include "recordsint.h"
#include "layoutrt/formprint.h"
#include "kelrun/ui/events.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/status.h"
#include "maker/menuflags.h"
#include "designwindowcalls.h"
#include "layoutrt/docwindow.h"

namespace layoutrt {
namespace {

// FDMdataAction takes these ids from the low 16 bits of an event's action id, and the code below
// also passes them to performAction. An id with no case in dataActionWork, such as kDataLostLock,
// falls to the default and returns 0, which counts as success.
enum : int {
  kDataNext = 3072,
  kDataPrior = 3073,
  kDataNextSet = 3074,
  kDataPriorSet = 3075,
  kDataBegin = 3076,
  kDataEnd = 3077,
  kDataBeginEdit = 3078,
  kDataEndEdit = 3079,
  kDataLock = 3080,
  kDataUnlock = 3081,
  kDataCancel = 3082,
  kDataToggleLock = 3083,
  kDataInsert = 3084,
  kDataDelete = 3085,
  kDataLookup = 3086,
  kDataToggleEdit = 3088,
  kDataSearch = 3089,
  kDataSearchNext = 3090,
  kDataSearchReplace = 3091,
  kDataSearchRecord = 3092,
  kDataFilter = 3093,
  kDataPost = 3094,
  kDataShowDeleted = 3095,
  kDataHideDeleted = 3096,
  kDataToggleDeleted = 3097,
  kDataLookupMove = 3099,
  kDataFastForward = 3100,
  kDataFastBackward = 3101,
  kDataDesign = 3102,
  kDataPrint = 3103,
  kDataRefresh = 3104,
  kDataBeginFirstField = 3105,
  kDataEndLastField = 3106,
  kDataUndelete = 3108,
  kDataToggleDelete = 3109,
  kDataRecalc = 3110,
  kDataLostLock = 3113,
};
// Status text ids. dataActionWork hands one back through its status pointer when the action
// returned 0; a status left at 0 means there is no text to show.
constexpr int kStatusEditMode = 28194, kStatusLocking = 28290, kStatusLockedHere = 28707, kStatusAccepted = 28291,
              kStatusAcceptedKept = 28158, kStatusDiscarded = 28292, kStatusInserting = 28298, kStatusDeleted = 28193,
              kStatusUndeleted = 28251, kStatusShown = 28159, kStatusHidden = 28160;
// All three refusals lie below 33902, outside the range of internalCode, so FDMdataAction reports
// them to the user.
constexpr int kInfiniteInsert = 33873, kInsertHere = 33806, kCannotUndelete = 33867;
constexpr DWORD kPosUsual = 0x307;
constexpr int kNoticeInserted = 27, kNoticeDeleted = 28, kEditCommitField = 2574;
constexpr UINT kCmdDesign = 7400, kCmdEditData = 7394, kCmdViewData = 7410;
constexpr DWORD kViewMode = TLN_READ_ONLY;

bool editMode(const FormMgr* f) { return f && (f->runState & kFMRunEditing); }
// Codes 33902 to 33927, both ends included, go back to the caller in the event but are not
// reported as errors.
bool internalCode(int code) { return code >= 33902 && code <= 33927; }
bool isDbase(TableLink* l) { return FMisDbase(l) != 0; }

// The top of the tuple, climbed further while a one-to-one member's master can be modified.
TableLink* modifiableTop(TableLink* link) {
  while (isOneToOne(link) && FMcanModifyTable(link->master) == 0) link = link->master;
  return tupleTop(link);
}

// Record -1 with delta 0 asks for no step: the link is positioned where it already stands, with
// the flags deciding how.
int positionAt(UIManager* d, UIObject* object, TableLink* link, DWORD flags) {
  return FDMpositionLink(d, object, link, -1, 0, flags);
}

// The focused field when it shows a column of the link or of a link that depends on it.
FormField* focusedFieldOn(UIManager* d, TableLink* link) {
  FormField* f = FFfield(FMdesignWindowCallsOf().focusField(d));
  if (!f || f->binding.kind != kFBTable || !f->binding.tableLink || !link) return nullptr;
  return FMdependsOnTable(f->binding.tableLink, link) > 0 ? f : nullptr;
}

// Locks the record at the top of the link's tuple. A record that is already locked counts as
// success and gets a different status text, so the caller can repeat the action without harm.
int lockAction(UIManager* d, UIObject* object, TableLink* link, int* status) {
  TableLink* top = tupleTop(link);
  if (!top) return kFDMInvalidTable;
  if (int r = FMcanModifyTable(top)) return r;
  if (has(top, kRecEdit)) {
    *status = kStatusLockedHere;
    return 0;
  }
  // The focused field keeps what is being typed into it across the lock's re-read.
  FormField* focused = focusedFieldOn(d, top);
  FFeditSnapshot kept{};
  const bool saved = focused && FFsaveEditState(focused, &kept, 1);
  // The result of this positioning is not used; the answer comes from FDMlockRecord below.
  positionAt(d, object, top, 3);
  const int r = FDMlockRecord(d, top);
  // The typed text is put back whether or not the lock was obtained, so a refused lock doesn't
  // lose it. A blob field is invalidated before its state is restored.
  if (saved) {
    if (fieldIsBlob(focused)) FFinvalidate(focused, 1);
    FFrestoreEditState(focused, &kept);
  }
  if (r == 0) *status = kStatusLocking;
  return r;
}

// Posts the edited record and, unless keepLock is set, gives up its lock. Without an object, or
// with the form itself as the object, the link passed in is replaced by whichever link of the data
// model is being edited.
int postAction(UIManager* d, UIObject* object, TableLink* link, bool keepLock) {
  FormMgr* f = FMrecord(d);
  if (!editMode(f)) return kFDMNotEditMode;
  const bool onForm = !object || object == static_cast<UIObject*>(d);
  if (onForm) link = FMfindEditedLink(f->dataModel);
  if (!link) return kFDMNotLocked;
  link = tupleTop(link);
  if (!has(link, kRecEdit)) return kFDMNotLocked;
  // The form-wide case adds 8 to the flags and keepLock adds 1: a form-wide post that keeps the
  // lock passes 29, and an object's post that releases it passes 20.
  const DWORD flags = (onForm ? 28u : 20u) | (keepLock ? 1u : 0u);
  return FDMpostLink(d, link, flags);
}

// Chooses its link as postAction does: form-wide it is the edited link, otherwise the object's.
// The undo of the focused field comes before the repositioning, and both are left out when the
// cancel failed.
int cancelAction(UIManager* d, UIObject* object, TableLink* link) {
  FormMgr* f = FMrecord(d);
  if (!editMode(f)) return kFDMNotEditMode;
  const bool onForm = !object || object == static_cast<UIObject*>(d);
  if (onForm) link = FMfindEditedLink(f->dataModel);
  link = tupleTop(link);
  if (!link) return kFDMNotLocked;
  int r = FDMcancelRecord(d, link, onForm ? 12 : 4);
  // The focused field drops what was typed and shows the record's value again.
  if (r == 0)
    if (FormField* focused = focusedFieldOn(d, link)) FDMdoAction(d, focused, kActEditUndoField);
  if (r == 0) r = positionAt(d, object, link, kPosUsual);
  return r;
}

int moveBy(UIManager* d, UIObject* object, TableLink* link, LONG delta) {
  return FDMmoveRecord(d, object, link, -1, delta, 0);
}

// Without a link the set size is 1, so a move by a set is then the same as a move by one record.
LONG setSizeOf(TableLink* link) {
  TableLink* top = tupleTop(link);
  return top ? linkRun(top).setSize : 1;
}

// The filter dialog over the data model: a locked record is posted first (a new filter moves
// the cursors); once filters were chosen the form starts again on the first record they let
// through.
int filterAction(UIManager* d, UIObject* object) {
  // The post comes before the dialog, so it stands even if the user then leaves the dialog without
  // choosing filters. Any dialog result other than 1 returns 0 and leaves the form on its record.
  FormMgr* f = FMrecord(d);
  TableLink* root = f->dataModel;
  if (FDManyLocked(d))
    if (int r = postAction(d, nullptr, root, false)) return r;
  HWND desktop = GetDesktop(d->window);
  HWND owner = desktop ? VNMgetFocusWindow(desktop) : d->window;
  if (FMtableFilterDlg(f, owner, d->window, root, nullptr, 1) != 1) return 0;
  return FDMmoveRecord(d, object, root, -1, 0, kPosFirst);
}

int refreshAction(UIManager* d, TableLink* link) {
  if (!link) return 0;
  FormMgr* f = FMrecord(d);
  // The link is put back on its current copy; a focus in a repeating container stays on the
  // same object of the row showing the record and keeps its field's editing state.
  RCheldFocus held;
  rcHoldFocus(d, link, &held, true);
  // A link that stands on no record is marked as before the first one, so that the positioning
  // below starts from a defined state.
  if (!has(link, kRecOn)) link->recordState |= kRecBof;
  int r = positionAt(d, nullptr, link, kPosUsual);
  TableLink* top = tupleTop(link);
  if (has(top, kRecNew) && has(top, kRecOn) && (linkRun(top).editState & kEditMultiMove))
    r = performAction(d, nullptr, kDataPrior, link);
  // The focus is given back even when the refresh failed. Its own code is used just when nothing
  // failed earlier, so the first error is the one returned.
  if (const int back = rcReturnFocus(&held); r == 0) r = back;
  (void)f;
  return r;
}

}  // namespace

// The form's Data actions.
int dataActionWork(UIManager* d, UIObject* object, int action, TableLink* given, int* status) {
  // Carries out one action and returns 0 or an error code. A given link takes precedence over the
  // object's own link. The toggle actions call this function again with the opposite action and
  // pass on the same given link and status pointer, so the status text is that of the action
  // really done.
  FormMgr* f = FMrecord(d);
  TableLink* link = given ? given : objectLink(d, object);
  TableLink* top = tupleTop(link);
  switch (action) {
    case kDataNext: return moveBy(d, object, link, 1);
    case kDataPrior: return moveBy(d, object, link, -1);
    case kDataNextSet: return moveBy(d, object, link, setSizeOf(link));
    case kDataPriorSet: return moveBy(d, object, link, -setSizeOf(link));
    case kDataFastForward:
    case kDataFastBackward: {
      // Fast moves go by the set size, but by 10 records when the set holds fewer than two: a set
      // of 8 moves 8, a single record moves 10, and backward gives -10.
      LONG n = setSizeOf(link);
      if (n < 2) n = 10;
      return moveBy(d, object, link, action == kDataFastForward ? n : -n);
    }
    case kDataBegin:
    case kDataBeginFirstField: return FDMmoveRecord(d, object, link, -1, 0, kPosFirst);
    case kDataEnd:
    case kDataEndLastField: return FDMmoveRecord(d, object, link, -1, 0, kPosLast);
    case kDataBeginEdit: {
      const int r = FDMbeginEdit(d);
      if (r == 0) *status = kStatusEditMode;
      return r;
    }
    case kDataEndEdit: {
      int r = FDMendEdit(d, 0);
      // Ending edit mode can leave the link on a new record reached by a move of several records;
      // the form then steps back to the record before it.
      if (r == 0 && has(top, kRecNew) && (linkRun(top).editState & kEditMultiMove))
        r = performAction(d, object, kDataPrior, link);
      return r;
    }
    case kDataToggleEdit: return dataActionWork(d, object, editMode(f) ? kDataEndEdit : kDataBeginEdit, given, status);
    case kDataLock: return lockAction(d, object, link, status);
    case kDataUnlock: {
      const int r = postAction(d, object, link, false);
      if (r == 0) *status = kStatusAccepted;
      return r;
    }
    case kDataPost: {
      const int r = postAction(d, object, link, true);
      if (r == 0) *status = kStatusAcceptedKept;
      return r;
    }
    case kDataCancel: {
      const int r = cancelAction(d, object, link);
      if (r == 0) *status = kStatusDiscarded;
      return r;
    }
    case kDataToggleLock: {
      if (!editMode(f)) return kFDMNotEditMode;
      // For the form as a whole a lock on any link counts; for an object, just the lock on its own
      // tuple. Without this difference the form's toggle could try to lock while another link is
      // being edited.
      const bool locked = (!object || object == static_cast<UIObject*>(d)) ? FDManyLocked(d) : has(top, kRecEdit);
      return dataActionWork(d, object, locked ? kDataUnlock : kDataLock, given, status);
    }
    case kDataInsert: {
      if (!editMode(f)) return kFDMNotEditMode;
      const int r = FDMinsertAction(d, object, link);
      if (r == 0) *status = kStatusInserting;
      return r;
    }
    case kDataDelete: {
      if (!editMode(f)) return kFDMNotEditMode;
      const int r = FDMdeleteAction(d, object, link);
      if (r == 0) *status = kStatusDeleted;
      return r;
    }
    case kDataUndelete: {
      if (!editMode(f)) return kFDMNotEditMode;
      const int r = FDMundeleteAction(d, object, link);
      if (r == 0) *status = kStatusUndeleted;
      return r;
    }
    // A result of 0 or less from FMrecDeleted, which includes a failure to tell, leads to a delete
    // rather than an undelete.
    case kDataToggleDelete:
      if (!link) return kFDMInvalidTable;
      return dataActionWork(d, object, FMrecDeleted(link) > 0 ? kDataUndelete : kDataDelete, given, status);
    case kDataShowDeleted: {
      const int r = FDMshowDeleted(d, 1);
      if (r == 0) *status = kStatusShown;
      return r;
    }
    case kDataHideDeleted: {
      const int r = FDMshowDeleted(d, 0);
      if (r == 0) *status = kStatusHidden;
      return r;
    }
    case kDataToggleDeleted: {
      // The root link's option stands for the whole form, because FDMshowDeleted compares against
      // that same option before it walks the links.
      const bool shown = f->dataModel && (f->dataModel->linkOptions & TLO_SHOW_DELETED);
      return dataActionWork(d, object, shown ? kDataHideDeleted : kDataShowDeleted, given, status);
    }
    case kDataLookup:
    case kDataLookupMove:
      if (!link) return kFDMNoLookup;
      if (int r = FMcanModifyTable(link)) return r;
      return FDMlookup(d, object, action == kDataLookup ? 1 : 2);
    case kDataSearch: return FDMsearchDialog(d, object, 0);
    case kDataSearchNext: return FDMsearchNext(d, object);
    // Replace uses the same dialog as search. The flag in the run record is what tells them apart,
    // so it has to be set before the dialog opens.
    case kDataSearchReplace:
      if (int r = FMcanModifyTable(link)) return r;
      if (FDMrunFields* run = documentRun(d)) run->runFlags |= kFDMReplaceMode;
      return FDMsearchDialog(d, object, 0);
    case kDataSearchRecord: return FDMsearchRecordNumber(d, object);
    case kDataFilter: return f->dataModel ? filterAction(d, object) : 0;
    case kDataDesign:
      // Dialog forms and delivered forms can't be taken to design.
      if ((f->documentFlags & kFMDocDialog) || (static_cast<FormDocument*>(d)->documentFlags & kFMDelivered))
        return kCannotModify;
      // The command is posted, not sent, so the frame handles it from its message queue after this
      // call has returned rather than in the middle of the action.
      if (f->frame) PostMessageA(f->frame, WM_COMMAND, kCmdDesign, 1);
      return 0;
    case kDataPrint:
      // The form's print dialog and its pages; what fails was reported there.
      FMprint(d);
      FDMupdateRecordStatus(d, nullptr);
      return 0;
    case kDataRefresh: return refreshAction(d, link);
    case kDataRecalc:
      // Not built: the objects' own refresh and redraw (fields).
      return 0;
    default: return 0;
  }
}

}  // namespace layoutrt

using namespace layoutrt;

// Entry point of the Data actions. It keeps the error scope open around the work, then shows the
// status text on success or reports the failure. A cancelled action and the internal codes are not
// reported, yet the caller still finds them in the event and in the return value.
int FDMdataAction(UIManager* d, UIObject* object, kelActionEvent* event) {
  if (!d || !event) return kUIRefused;
  int status = 0;
  // The upper half of the action id is dropped: 0x10C00 and 0x0C00 both mean 3072, kDataNext.
  const int action = event->actionId & 0xFFFF;
  FMopenErrors(d);
  const int r = dataActionWork(d, object, action, nullptr, &status);
  FMcloseErrors(d);
  if (r == 0) {
    if (status) FMcallStatusID(d, object, status);
    FDMupdateRecordStatusSoon(d, nullptr);
  } else if (!internalCode(r) && r != TL_CANCELLED) {
    if (FDMrunFields* run = documentRun(d)) {
      // The state tells the reporter whether this is the same code as the last one recorded for
      // the document. The code is recorded afterwards, so the comparison is with the earlier
      // failure.
      FMobjectState state{run->lastError, run->lastError == r};
      FMreportObjectErrorOnce(d, object, &state, r, 1);
      run->lastError = r;
    }
  }
  event->errorCode = r;
  return r;
}

// A link of the document lost its record lock: the record's changes are cancelled, the link is
// refreshed and its lost-lock action performed.
int FDMlinkLockLost(UIManager* document, TableLink* link) {
  // The results of the cancel and the refresh are not tested, so the lost-lock action is performed
  // even if one of them failed, and its result is the answer.
  FormMgr* f = FMrecord(document);
  if (!f || !link) return kUIRefused;
  performAction(document, nullptr, kDataCancel, link);
  FDMforceRefresh(f, link, 1, 0, 1);
  return performAction(document, nullptr, kDataLostLock, link);
}

// Moves the link's tuple to the first or last record, or by delta records. The open edit is
// committed first, and a failed commit stops the move with the form where it was. Without a link
// the answer is kFDMInvalidTable.
int FDMmoveRecord(UIManager* document, UIObject* object, TableLink* link, std::int32_t record, std::int32_t delta,
                  std::uint32_t flags) {
  FormMgr* f = FMrecord(document);
  if (!f || !link) return link ? kUIRefused : kFDMInvalidTable;
  // Not built: record regions (TableFrame, Multirecord) that the focus leaves and re-enters
  // around a move; the focus stays where it is.
  link = tupleTop(link);
  // The states are read before the commit below, because a committed record may no longer be
  // marked as new or appended.
  TableLink* edited = FMfindEditedLink(f->dataModel);
  const bool editedNew = has(edited, kRecNew), appended = has(edited, kRecAppended);
  int r = FDMcommitCoeditObject(f, object, link, 0, 0);
  if (r) return r;
  if (!(flags & (kPosFirst | kPosLast))) {
    flags |= kPosDelta;
    // Leaving a new record of the same link can use up one step. From an inserted record -1
    // becomes 0 and -3 becomes -2; from an appended one +1 becomes 0, while -1 stays as it is.
    if (editedNew && edited == link) {
      if (delta < 0 && !appended) delta += 1;
      if (delta > 0 && appended) delta -= 1;
    }
  } else {
    flags |= kPosValidate;
  }
  FDMlinkRun& run = linkRun(link);
  const DWORD kept = run.editState & kEditMultiMove;
  // The test uses the corrected delta: +2 from an appended record is now 1 and doesn't count as a
  // multiple move. The bit holds during the positioning, and its earlier value is put back
  // afterwards, so nested moves don't disturb it.
  if (delta > 1 && !has(link, kRecNew)) run.editState |= kEditMultiMove;
  r = FDMpositionLink(document, object, link, record, delta, flags | kPosUsual);
  run.editState = (run.editState & ~kEditMultiMove) | kept;
  // Running past the end still lands on a record, so the arrival work is done there too, but the
  // caller gets kFDMPastEnd and not the arrival's result.
  if (r == 0 || r == kFDMPastEnd) {
    const int a = FDMarriveRecord(object, link);
    if (r == 0) r = a;
  }
  return r;
}

namespace {
// Edit Data and View Data show which of the two modes the form is in.
void markEditMenu(bool editing) {
  SetMenuFlag(kCmdEditData, editing ? kFMMenuChosen : kFMMenuEnabled);
  SetMenuFlag(kCmdViewData, editing ? kFMMenuEnabled : kFMMenuChosen);
}
}  // namespace

int FDMinEditMode(UIManager* document) { return editMode(FMrecord(document)) ? 1 : 0; }

// Returns 0 when the form is in edit mode afterwards, also if it was before; in that case just the
// mode window, toolbar and menu are brought up to date.
int FDMbeginEdit(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kUIRefused;
  if (!editMode(f)) {
    // A data model in which nothing can be modified refuses edit mode and reports it here. A form
    // with no data model passes this test.
    if (f->dataModel && !FManyModifiable(f->dataModel)) {
      FMerror(document, nullptr, kFDMReadOnly, 1);
      return kFDMReadOnly;
    }
    FDMforceRefresh(f, f->dataModel, 1, 1, 1);
    // The last two arguments are the reverse of those in FDMendEdit, which puts the links back to
    // read-only.
    FMsetRecMode(f->dataModel, 0, kViewMode);
    f->runState |= kFMRunEditing;
    FMsetTitle(document, nullptr);
    FMshowStatusId(document, kStatusEditMode);
  }
  FMupdateModeWindow(document);
  FMdesignCallsOf().runToolbar(document);
  markEditMenu(true);
  return 0;
}

// Leaves edit mode in steps: commit the active object's record, commit what else is being edited,
// cancel what is still left, then switch the mode. With force the mode ends even after a failed
// commit, and the failure code is still returned.
int FDMendEdit(UIManager* document, int force) {
  FormMgr* f = FMrecord(document);
  if (!f) return kUIRefused;
  int r = 0;
  if (editMode(f)) {
    // Finding nothing locked is no failure here, since there is then nothing to commit.
    auto accept = [](int code) { return code == kFDMNotLocked ? 0 : code; };
    // Not built: the focused field's own commit (fields).
    if (UIObject* active = f->activeObject) {
      TableLink* l = objectLink(document, active);
      if (has(tupleTop(l), kRecEdit)) r = accept(FDMcommitCoeditObject(f, active, l, 0, 0));
    }
    if (r == 0 || force) {
      if (TableLink* l = FMfindEditedLink(f->dataModel)) r = accept(FDMcommitCoeditObject(f, nullptr, l, 0, 0));
    }
    if (TableLink* l = FMfindEditedLink(f->dataModel)) {
      performAction(document, nullptr, kDataCancel, l);
      // The link is looked up again because the cancel action normally ends the edit; if one is
      // still open, it is cancelled directly.
      if ((l = FMfindEditedLink(f->dataModel))) FDMcancelRecord(document, l, 0);
    }
    // Without force a failed commit leaves the form in edit mode, so the user can correct the
    // record.
    if (force || r == 0) {
      // The engine keeps no pending edits of a cursor beyond the co-edit ended above.
      f->runState &= ~kFMRunEditing;
      FMsetRecMode(f->dataModel, kViewMode, 0);
    }
    FMsetTitle(document, nullptr);
  }
  FMupdateModeWindow(document);
  // The run toolbar's buttons and the menu marks follow the form that has the focus.
  HWND focus = GetFocus();
  if (document->window && focus && (focus == document->window || IsChild(document->window, focus))) {
    FMdesignCallsOf().runToolbar(document);
    markEditMenu(editMode(f));
  }
  return r;
}

int FDMpostLink(UIManager* document, TableLink* link, std::uint32_t flags) {
  // What was typed in the focused field has to reach the record before it is posted; if the field
  // refuses its value, nothing is posted.
  if (int rc = FFcommitFocusField(document)) return rc;
  // A record whose key changed may show in another row of a repeating container: the focus
  // follows it there.
  RCheldFocus held;
  rcHoldFocus(document, link, &held);
  int r = FDMpostRecord(document, link, flags);
  if (r == 0) r = positionAt(document, nullptr, link, kPosUsual);
  if (r == 0) r = FDMarriveRecord(nullptr, link);
  const int back = rcReturnFocus(&held);
  return r ? r : back;
}

// Commits the open edit, inserts a record at the modifiable top of the tuple and moves the form
// onto it.
int FDMinsertAction(UIManager* document, UIObject* object, TableLink* link) {
  FormMgr* f = FMrecord(document);
  link = modifiableTop(link);
  if (!link) return kFDMInvalidTable;
  if (int r = FMcanModifyTable(link)) return r;
  FDMlinkRun& run = linkRun(link);
  // The bit is set around FMinsertRecord below, so an insert started from within another insert on
  // the same link ends here instead of recursing.
  if (run.editState & kEditInserting) return kInfiniteInsert;
  if (int r = FDMcommitCoeditObject(f, object, link, 0, 0)) return r;
  // A one-to-one detail that already has a record can't take a second one, except on the links
  // that isDbase accepts.
  if (isOneToOne(link) && has(link, kRecOn) && !has(link, kRecBof | kRecEof) && !isDbase(link)) return kInsertHere;
  run.editState |= kEditInserting;
  RCheldFocus held;
  rcHoldFocus(document, link, &held);
  int r = FMinsertRecord(document, link);
  // Cleared whatever the result was; if it stayed set, each later insert on this link would be
  // refused.
  run.editState &= ~kEditInserting;
  if (r == 0) {
    notifyDocument(f, link, kNoticeInserted, run.copy, nullptr);
    r = FDMarriveRecord(object, link);
  }
  if (const int back = rcReturnFocus(&held); r == 0) r = back;
  FMupdateModeWindow(document);
  return r;
}

// Ends the edit of a record that is about to be deleted or undeleted. A record that isn't being
// edited needs nothing.
int FDMprepareDelete(UIManager* document, UIObject* object, TableLink* link) {
  FormMgr* f = FMrecord(document);
  if (!link) return kFDMInvalidTable;
  if (!editMode(f)) return kFDMNotEditMode;
  if (!has(link, kRecEdit)) return 0;
  // A deleted record that stays shown should show its latest changes, so they are posted first; in
  // the other cases the cancel below drops them.
  if (link->cursorProps.softDeletes && link->cursorProps.deletedOn && has(link, kRecChanged))
    if (int r = FDMcommitCoeditObject(f, object, link, 1, 0)) return r;
  return FDMcancelRecord(document, link, 0x44);
}

int FDMdeleteAction(UIManager* document, UIObject* object, TableLink* link) {
  FormMgr* f = FMrecord(document);
  link = modifiableTop(link);
  if (!link) return kFDMInvalidTable;
  if (int r = FMcanModifyTable(link)) return r;
  FDMlinkRun& run = linkRun(link);
  run.editState &= ~kEditMarked;
  // An unsaved new record is abandoned: the form moves back one.
  if (has(link, kRecNew) && !isOneToOne(link)) return performAction(document, object, kDataPrior, link);
  // True when the record disappears from view. It is false just when the table marks deletions and
  // also shows marked records; marking alone still counts as removal.
  const bool removes = !(link->cursorProps.softDeletes && link->cursorProps.deletedOn);
  // The focused field under the deleted object first keeps what was typed (a record that stays
  // shown) or drops it.
  if (UIObject* focused = FMdesignWindowCallsOf().focusField(document)) {
    const bool form = !object || object == static_cast<UIObject*>(document);
    if (form || focused == object || FOBisInside(object, focused)) {
      const int r = FDMdoAction(document, focused, removes ? kActEditUndoField : kEditCommitField);
      // A refused commit stops the delete, because the record would stay visible without what was
      // typed. A refused undo doesn't matter for a record that goes away.
      if (r && !removes) return r;
    }
  }
  RCheldFocus held;
  rcHoldFocus(document, link, &held);
  int r = FDMprepareDelete(document, object, link);
  // A link with kEditNoDelete skips the real deletion unless the table merely marks records; r
  // stays 0, so the notice and the repositioning below still take place.
  if (r == 0 && !((run.editState & kEditNoDelete) && !link->cursorProps.softDeletes))
    r = FMdeleteRecord(link, has(link, kRecEdit) ? 0 : 1);
  if (r == 0 && removes) notifyDocument(f, link, kNoticeDeleted, run.copy, nullptr);
  // If the link is now on a new record, the form steps back one. Reaching the end of the table is
  // accepted here as a normal outcome of deleting.
  if (has(link, kRecNew) && (r == 0 || r == ZQE_EOF)) r = performAction(document, object, kDataPrior, link);
  if (r == 0) {
    positionAt(document, object, link, kPosUsual);
    r = FDMarriveRecord(object, link);
  }
  if (const int back = rcReturnFocus(&held); r == 0) r = back;
  FMupdateModeWindow(document);
  return r;
}

int FDMundeleteAction(UIManager* document, UIObject* object, TableLink* link) {
  FormMgr* f = FMrecord(document);
  if (!link) return kFDMInvalidTable;
  if (!editMode(f)) return kFDMNotEditMode;
  // A value of 0 or below means the record isn't known to be deleted, and there is nothing to
  // bring back.
  if (FMrecDeleted(link) <= 0) return kCannotUndelete;
  if (int r = FDMprepareDelete(document, object, link)) return r;
  return FMundeleteRecord(link);
}

int FDMshowDeleted(UIManager* document, int show) {
  FormMgr* f = FMrecord(document);
  TableLink* root = f ? f->dataModel : nullptr;
  // Having nothing to show, or being in the wanted state already, is success without a commit or a
  // refresh.
  if (!root) return 0;
  const bool shown = (root->linkOptions & TLO_SHOW_DELETED) != 0;
  if (shown == (show != 0)) return 0;
  // The open edit is committed before the walk changes which records the cursors let through; a
  // failed commit leaves the setting unchanged.
  if (int r = FDMcommitCoeditObject(f, nullptr, root, 0, 0)) return r;
  FDMshowHideWalk(root, show);
  FDMforceRefresh(f, root, 1, 1, 1);
  return 0;
}

// Returns 0 when the object may be edited, otherwise the reason why not. It is more than a query:
// on success the record has usually been locked by the last call.
int FDMcanEditData(UIObject* object, int checkField) {
  UIManager* d = object ? UIOmanager(object) : nullptr;
  FormMgr* f = FMrecord(d);
  if (!f) return kUIRefused;
  FormField* field = object ? FFfield(object) : nullptr;
  if (field && checkField)
    if (int r = FFcanEdit(field, 0)) return r;
  if (!editMode(f)) return kFDMNotEditMode;
  TableLink* link = objectLink(d, object);
  if (!link || has(tupleTop(link), kRecEdit)) return 0;
  if (int r = FMcanModifyTable(link)) return r;
  if (field) {
    // In a repeating container the field may belong to a row other than the current one; its
    // record is made current first so that the lock falls on the right record. Standing at either
    // end of the table is accepted.
    const int r = FFmakeRecordCurrent(field, 0);
    if (r && r != ZQE_BOF && r != ZQE_EOF) return r;
  }
  return performAction(d, object, kDataLock, link);
}

// Ends or saves the open edit through the Data actions. A nonzero post performs kDataPost, which
// keeps the lock; 0 performs kDataUnlock, which posts and releases it. Having nothing to commit
// returns 0.
int FDMcommitCoeditObject(FormMgr* document, void* object, TableLink* link, std::int32_t post, std::int32_t posted) {
  (void)posted;
  UIManager* d = documentOf(document);
  if (!d) return 0;
  // Comes before the tests of the record's state, because committing the field can change the
  // record.
  if (int rc = FFcommitFocusField(d)) return rc;
  if (!link) link = FMfindEditedLink(document->dataModel);
  link = tupleTop(link);
  if (!has(link, kRecEdit)) return 0;
  // With post set, an unchanged record is left alone and stays locked.
  if (post && !has(link, kRecChanged)) return 0;
  linkRun(link).editState &= ~kEditBeforeFirst;
  return performAction(d, static_cast<UIObject*>(object), post ? kDataPost : kDataUnlock, link);
}

int FDMcommitObjectRecord(UIManager* document, TableLink* link, int post, int* posted) {
  const int r = FDMcommitCoeditObject(FMrecord(document), nullptr, link, post, 0);
  // Set to 1 on every return of 0, also when there was no edit to commit.
  if (posted) *posted = r == 0;
  return r;
}

// Before the focus moves under a link, the record of a locked master is committed, so that the
// link moves from a record that is no longer edited. The record objects of masters (the
// repeated record containers) are not there yet: the commit goes through the form.
int FDMpostObjectRecord(UIManager* document, TableLink* link, UIObject* ignored, int cascade) {
  (void)ignored;
  FormMgr* f = FMrecord(document);
  link = tupleTop(link);
  if (!f || !link) return 0;
  int r = 0;
  if (!has(link, kRecEdit) && cascade) {
    TableLink* locked = nullptr;
    // Climbs from the nearest master and stops at the first locked one, so a lock further up is
    // left for that master's own commit.
    for (TableLink* m = tupleTop(link->master); m && !locked; m = tupleTop(m->master))
      if (has(m, kRecEdit)) locked = m;
    if (locked) r = FDMcommitCoeditObject(f, nullptr, locked, locked != link ? 1 : 0, 0);
  }
  if (r) return r;
  r = positionAt(document, nullptr, link, 1);
  if (r) return r;
  TableLink* master = tupleTop(link->master);
  if (master && has(master, kRecNew | kRecBof)) return kFDMNoMove;
  return 0;
}

int FDMrecordDeleted(UIObject* object) {
  UIManager* d = object ? UIOmanager(object) : nullptr;
  TableLink* link = objectLink(d, object);
  // Answers 0 without an object or a link, and when the state can't be told.
  return link && FMrecDeleted(link) > 0 ? 1 : 0;
}

int FDMrecordLocked(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  // Looks at the active object's record; FDManyLocked answers for the whole form.
  return has(tupleTop(objectLink(document, f->activeObject)), kRecEdit) ? 1 : 0;
}

int FDManyLocked(UIManager* document) {
  // Any link of the whole tree: every detail of every master, not only the first of each.
  FormMgr* f = FMrecord(document);
  return f && FMfindEditedLink(f->dataModel) ? 1 : 0;
}
