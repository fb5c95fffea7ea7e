// Record editing over a data model's link tree: locking from the root down through the
// co-editing library, posting and cancelling a tuple with its details, new records (kept in the
// record buffer until they are posted), deleting, keeping details in step with their masters, and
// the Data actions raised for a link.
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "dataint.h"
#include "internal.h"
#include "layoutrt/runcodes.h"

namespace layoutrt {
namespace {

// Each link carries its edit in recordState bits, its recordBuffer and the flags of linkRun.
// Locking goes from the root down: FMlockLinkTree starts a co-edit on an existing record or, where
// there is none, a new record through FMinsertRec. Ending goes the other way: FMfinishEdit first
// finishes the links below and beside a link, then posts or cancels the link's own record. After a
// change of record the details are marked for rereading, the document is notified, and refresh and
// arrive actions are raised for the tuple's top link.
constexpr int kNoticeFoundChanged = 26, kNoticeNewCancelled = 28, kNoticePosted = 37, kNoticePostedAway = 41;
constexpr DWORD kOptKeepEditing = 0x01, kOptKeepLock = 0x02, kOptCascade = 0x04, kOptRootLevel = 0x08, kOptPost = 0x10,
                kOptOneToOne = 0x20, kOptNotFollowing = 0x40;
constexpr WORD kRecordDeleted = 8708;
constexpr WORD kDeleteFailed = 9734;
constexpr int kActionArrive = 3111, kActionRefresh = 3104;

UIManager* docOf(FormMgr* f) { return documentOf(f); }

void logOn(FormMgr* f, int code) {
  if (UIManager* d = docOf(f)) FMlogError(d, code, 1);
}

void set(TableLink* l, DWORD bits) { l->recordState |= bits; }
void clear(TableLink* l, DWORD bits) { l->recordState &= ~bits; }

bool readOnlyCursor(const TableLink* l) { return l->cursorProps.openMode == 1; }
bool serverTable(const TableLink* l) { return (l->openState & TLS_SERVER) != 0; }
bool autoAppend(TableLink* l) { return !(linkRun(l).runState & kRunNoAppend); }

// Both pointers are cleared after freeing, so calling this again does no harm.
void freeBookEnds(TableLink* l) {
  if (l->firstBookmark) fastfree(l->firstBookmark);
  if (l->lastBookmark) fastfree(l->lastBookmark);
  l->firstBookmark = l->lastBookmark = nullptr;
}

// Whether two records differ in a field that lives in the record (BLOBs are left out).
bool recordsDiffer(TableLink* l, const BYTE* a, const BYTE* b) {
  for (WORD n = 1; n <= l->cursorProps.fields; n++) {
    if (VNMfieldIsBlob(l, n)) continue;
    const ZqeFieldDesc& d = l->fieldDescs[n - 1];
    // The null flag is compared apart from the value, since it lies at its own offset in the
    // record.
    if (a[d.nullOffset] != b[d.nullOffset]) return true;
    if (std::memcmp(a + d.offset, b + d.offset, d.length)) return true;
  }
  return false;
}

// The form's mode areas show whether its record is locked ("Locked "): each lock, post and
// cancel through the form shows them again.
void updateLockedMark(UIManager* document) {
  if (document) FMupdateModeWindow(document);
}

// Reads the link's current record again into its record buffer and names that buffer to the
// co-editing library as the one the edit writes. Without a named buffer the library would take
// whichever buffer last received the record through the cursor, and a passing read (a detail
// reading its master's link values) would put a buffer that is soon freed in place of the edit.
int rereadForEdit(TableLink* l) {
  int r = fmEngine().getRecord(l->cursor, 0, l->recordBuffer, nullptr);
  if (r == 0 && l->recordBuffer) r = fmEngine().editCoed(l->cursor, l->recordBuffer);
  return r;
}

// Begins the co-edit of the link's current record and reads it again under the lock.
int lockCurrent(FormMgr* f, TableLink* l) {
  // The book ends are taken before the edit starts. FMfinishEdit asks FMcheckBookEnds about them
  // after a post and then frees them.
  FMbookEnds(l, 0);
  std::vector<BYTE> copy;
  // Keeps the record as it was before the lock, to find out whether it had changed in the table in
  // the meantime.
  if (l->recordBuffer) copy.assign(l->recordBuffer, l->recordBuffer + l->cursorProps.recBufSize);
  int r = fmEngine().editCoed(l->cursor, nullptr);
  if (r) return r;
  // Open BLOBs are closed before the buffer they were opened for is read over.
  bioCloseOpenBlobs(reinterpret_cast<void*>(std::uintptr_t(l->cursor)), l->recordBuffer);
  r = rereadForEdit(l);
  if (r) {
    // Without this undo the engine would keep a co-edit that the link does not show, since
    // kRecEdit is not set yet.
    fmEngine().undoCoed(l->cursor);
    return r;
  }
  set(l, kRecEdit);
  clear(l, kRecFailBits | kRecAppended | kRecNew | kRecChanged);
  linkRun(l).editState &= ~kEditBeforeFirst;
  FMgetTransactionState(l);
  // The edit goes on with the record as reread; the notice tells the document that it differs from
  // the one held before.
  if (!copy.empty() && recordsDiffer(l, copy.data(), l->recordBuffer))
    notifyDocument(f, l, kNoticeFoundChanged, l->currentRow);
  return 0;
}

// A new record kept in the record buffer goes into the table.
int insertNew(TableLink* l) {
  // If the insert fails, kRecNew stays set and the record stays in the buffer. A recordCount of -1
  // is not counted up.
  int r = fmEngine().insertRecord(l->cursor, 0, l->recordBuffer);
  if (r == 0) {
    clear(l, kRecNew | kRecBof | kRecEof);
    set(l, kRecOn);
    if (l->recordCount != -1) l->recordCount++;
  }
  return r;
}

// Commits the edit (a new record is inserted); 10255 refreshes the cursor and commits once more.
int commitEdit(TableLink* l, DWORD options, WORD* moved) {
  *moved = 0;
  // A new record has had no co-edit so far, so there is nothing to commit. One is begun after the
  // insert only when editing is to go on.
  if (has(l, kRecNew)) {
    int r = insertNew(l);
    if (r == 0 && (options & kOptKeepEditing)) {
      if ((r = fmEngine().editCoed(l->cursor, nullptr)) == 0) r = rereadForEdit(l);
    }
    return r;
  }
  // A plain post (0x10) gives release 1 and keep 0. With kOptKeepEditing, to which FMfinishEdit
  // adds kOptKeepLock, the options are 0x13 and give release 0 and keep 1.
  const WORD release = (options & kOptKeepLock) ? 0 : 1;
  const WORD keep = (options & kOptKeepEditing) ? 1 : 0;
  int r = fmEngine().commitCoed(l->cursor, release, keep, moved);
  // The second commit is the last one: its answer is returned even if it asks for a retry again.
  if (r == COED_ERR_RETRY && !(linkRun(l).editState & kEditNoRetry)) {
    fmEngine().forceReread(l->cursor);
    r = fmEngine().commitCoed(l->cursor, release, keep, moved);
  }
  return r;
}

}  // namespace

// kRunGuard is set while FMrefreshDependants runs a refresh action, so this tells whether one is
// under way for the tuple's top or a one-to-one link directly below it.
int FMlinkTreeRefreshing(TableLink* link) {
  TableLink* top = tupleTop(link);
  if (!top) return 0;
  if (linkRun(top).runState & kRunGuard) return 1;
  for (TableLink* l = top->firstOneToOne; l; l = l->next)
    if (linkRun(l).runState & kRunGuard) return 1;
  return 0;
}

// Searches depth first and answers the top of the tuple that holds the edited link, not the edited
// link itself.
TableLink* FMfindEditedLink(TableLink* link) {
  for (; link; link = link->next) {
    if (has(link, kRecEdit)) return tupleTop(link);
    if (TableLink* l = FMfindEditedLink(link->firstOneToOne)) return l;
    if (TableLink* l = FMfindEditedLink(link->firstOneToMany)) return l;
  }
  return nullptr;
}

int FMlinkTreeHasFlag(TableLink* link) {
  if (!link) return 0;
  if (has(link, kRecNew)) return 1;
  for (TableLink* l = link->firstOneToOne; l; l = l->next)
    if (FMlinkTreeHasFlag(l)) return 1;
  for (TableLink* l = link->firstOneToMany; l; l = l->next)
    if (FMlinkTreeHasFlag(l)) return 1;
  // For a detail, later siblings are tested too, but not what hangs below them. A top-level link
  // skips its siblings.
  if (link->master)
    for (TableLink* l = link->next; l; l = l->next)
      if (has(l, kRecNew)) return 1;
  return 0;
}

// FMcanModifyTable answers 0 when changes are allowed. One such link at or below this one is
// enough.
int FManyModifiable(TableLink* link) {
  if (!link) return 0;
  if (FMcanModifyTable(link) == 0) return 1;
  for (TableLink* l = link->firstOneToOne; l; l = l->next)
    if (FManyModifiable(l)) return 1;
  for (TableLink* l = link->firstOneToMany; l; l = l->next)
    if (FManyModifiable(l)) return 1;
  return 0;
}

// The sign of depth gives the direction: negative climbs to the root and locks on the way back,
// positive goes down the one-to-one links. FDMlockRecord calls this with -1 for the master and
// then with 1 for the tuple, whose one-to-one links are reached with 2.
int FMlockLinkTree(FormMgr* f, TableLink* start, TableLink* link, int depth) {
  if (!link) return 0;
  int r = 0;
  // The recursion comes before the link's own lock, so the root is locked first and an error above
  // stops the links below.
  if (depth < 0 && link->master) r = FMlockLinkTree(f, start, link->master, depth);
  if (r) return r;
  if (depth >= 2 && (link->linkOptions & TLO_ONE_TO_MANY) && !FManyModifiable(link)) {
    OutputDebugStringA("No need to lock some details\n");
    return 0;
  }
  // A link already in edit is passed over, so locking twice is harmless. A detail whose master is
  // not in edit is not locked either, and the answer stays 0.
  if (!has(link, kRecEdit) && (!link->master || has(link->master, kRecEdit))) {
    // There is no current record to lock, so a new one is begun after the last record. A read-only
    // one-to-one detail is left without a record.
    if (has(link, kRecBof | kRecEof) || !has(link, kRecOn)) {
      if (!(isOneToOne(link) && readOnlyCursor(link))) {
        if (!has(link, kRecEof)) FMmoveEOF(link);
        r = FMinsertRec(f, link);
      }
    } else {
      r = lockCurrent(f, link);
    }
    // The master exists only in its buffer so far. The flag makes FMfinishEdit insert the master
    // before this detail.
    if (r == 0 && link->master && has(link->master, kRecNew)) linkRun(link).editState |= kEditPostMasterFirst;
    clear(link, kRecFailBits);
    linkRun(link).runState &= ~kRunMasterChanged;
  }
  if (depth > 0 && r == 0) {
    r = FMlockLinkTree(f, start, link->firstOneToOne, depth + 1);
    // A one-to-one detail without a record must not make the lock of the whole tuple fail.
    if (r == ZQE_BOF || r == ZQE_EOF) r = 0;
    if (r == 0 && isOneToOne(link)) {
      r = FMlockLinkTree(f, start, link->next, depth + 1);
      if (r == ZQE_BOF || r == ZQE_EOF) r = 0;
    }
  }
  if (r) {
    logOn(f, r);
    freeBookEnds(link);
    // The record is gone from the table, so the link is positioned anew and the display refreshed.
    // The error is still returned, because nothing was locked.
    if (r == kRecordDeleted) {
      FMresynchRecord(link, autoAppend(link) ? 0 : 1);
      if (f)
        FDMforceRefresh(f, link, 1, 0, 1);
      else
        FMrefreshDependants(f, link, 1, 0, 1);
    }
  }
  return r;
}

// Posts with kOptPost, otherwise cancels. The links reached by the options are finished first, and
// an error there leaves this link's own record untouched.
int FMfinishEdit(FormMgr* f, TableLink* link, DWORD options) {
  if (!link) return 0;
  if (options & kOptKeepEditing) options |= kOptKeepLock;
  int r = 0;
  if (options & (kOptCascade | kOptRootLevel | kOptOneToOne)) {
    // kOptNotFollowing holds for the first link only: its siblings are left alone, while siblings
    // among the links below are still finished.
    const DWORD inner = options & ~kOptNotFollowing;
    TableLink* following = link->next;
    // A following link without a master is another top-level table and is included only with
    // kOptRootLevel.
    if (!(options & kOptNotFollowing) && following && ((options & kOptRootLevel) || following->master))
      r = FMfinishEdit(f, following, inner);
    if (r == 0 && link->firstOneToOne) r = FMfinishEdit(f, link->firstOneToOne, inner);
    if (r == 0 && (options & (kOptCascade | kOptRootLevel)) && link->firstOneToMany)
      r = FMfinishEdit(f, link->firstOneToMany, inner);
    if (r) return r;
  }
  if (!has(link, kRecEdit)) return 0;
  FDMlinkRun& run = linkRun(link);
  run.runState &= ~kRunEnds;
  const bool changed = has(link, kRecChanged);
  const bool wasNew = has(link, kRecNew);
  bool post = (options & kOptPost) != 0;
  if (post && changed && serverTable(link) && !serverEditing()) {
    // Server editing is switched off: a changed server record is refused, not dropped.
    logOn(f, kFDMReadOnly);
    return kFDMReadOnly;
  }
  // A post with nothing changed becomes a cancel. A new record in which nothing was entered is
  // therefore dropped and not inserted.
  if (post && !(options & kOptKeepEditing) && (!changed || readOnlyCursor(link))) post = false;
  // Editing goes on and nothing was entered, so the new record simply stays in its buffer.
  if (post && (options & kOptKeepEditing) && !changed && wasNew) return 0;
  bool redisplay = false, moved = false, failed = false, ended = false;
  WORD commitMoved = 0;
  if (!post) {
    // A new record lives only in the buffer, so the engine has no co-edit to undo for it.
    int u = wasNew ? 0 : fmEngine().undoCoed(link->cursor);
    if (u) {
      logOn(f, u);
      return u;
    }
    ended = true;
    clear(link, kRecEdit | kRecFailBits);
    // Reads the stored values back over the cancelled ones. If the record has been deleted, the
    // link is positioned anew instead.
    if (!wasNew && fmEngine().getRecord(link->cursor, 0, link->recordBuffer, nullptr) == kRecordDeleted) {
      FMresynchRecord(link, 1);
      run.runState |= kRunEnds;
      moved = true;
    }
    redisplay = wasNew || changed;
    if (wasNew) {
      clear(link, kRecNew);
      // The new record never reached the table: the link goes back to where it stood, after
      // the last record for an appended one.
      FMmarkDependents(link, 0, 0x4001);
      if (has(link, kRecAppended)) {
        clear(link, kRecOn);
        set(link, kRecEof);
      } else {
        FMresynchRecord(link, 1);
      }
      FMnewDependentDetails(f, link, link, 0);
      run.runState |= kRunEnds;
    }
  } else {
    // The state noted when the edit began must still hold: an edit begun in one transaction state
    // is not posted in another.
    if (!FMsameTransactionState(link)) {
      logOn(f, kFDMTransaction);
      return kFDMTransaction;
    }
    // An earlier commit failed because the record was changed or deleted. Posting again gives the
    // same error until the marks are cleared, as a cancel does.
    if (has(link, kRecFailBits)) return has(link, kRecFailChanged) ? ZQE_CHANGED : ZQE_DELETED;
    bool masterFirst = false;
    if ((run.editState & kEditPostMasterFirst) && link->master && has(link->master, kRecNew)) {
      TableLink* m = link->master;
      FDMlinkRun& mrun = linkRun(m);
      // The master is posted with kEditForDetail set, so it is not repositioned while its detail
      // waits. It is also marked as changed, since an untouched new record would otherwise stay
      // unposted. Afterwards the flag gets its former value back.
      const DWORD kept = mrun.editState & kEditForDetail;
      mrun.editState |= kEditForDetail;
      set(m, kRecChanged);
      r = FMfinishEdit(f, m, kOptKeepEditing | kOptPost);
      mrun.editState = (mrun.editState & ~kEditForDetail) | kept;
      if (r) return r;
      masterFirst = true;
    }
    int filled = 0;
    // Fills only link fields that are still blank, after the master has been posted, so values the
    // master received by posting reach the detail.
    FMcopyMasterKeys(link, 0, &filled);
    r = commitEdit(link, options, &commitMoved);
    if (r) {
      // The reason is remembered for the test before the next post. The record stays in edit, with
      // its buffer and book ends kept.
      if (r == ZQE_CHANGED) set(link, kRecFailChanged);
      if (r == ZQE_DELETED) set(link, kRecFailDeleted);
      logOn(f, r);
      failed = true;
    } else {
      if (!(options & kOptKeepEditing)) {
        ended = true;
        clear(link, kRecEdit);
      }
      if (run.editState & kEditForDetail)
        fmEngine().getRecord(link->cursor, 0, link->recordBuffer, nullptr);
      else if (run.editState & kEditBeforeFirst) {
        fmEngine().forceReread(link->cursor);
        FMmarkDependents(link, 2, 1);
      }
      redisplay = true;
      if (masterFirst && filled) fmEngine().forceReread(link->cursor);
    }
  }
  if (failed) return r;
  // The link is not repositioned when it was posted for a detail, nor after cancelling a new
  // record, whose position was settled above.
  if (redisplay && !(run.editState & kEditForDetail) && !(wasNew && !post)) FMresynchRecord(link, 1);
  if (post) {
    // A changed key can carry the record away from its neighbours. 1 and -1 set the flag for the
    // side it left by; for 0 the commit's own report of a move counts.
    const int ends = FMcheckBookEnds(link);
    if (ends == 1) run.runState |= kRunEndAfter;
    if (ends == -1) run.runState |= kRunEndBefore;
    if (ends == 0 && commitMoved) run.runState |= kRunEnds;
    if ((run.runState & kRunEnds) && ended) FMnewDependentDetails(f, link, link, 0);
  }
  freeBookEnds(link);
  if (redisplay) {
    clear(link, kRecChanged);
    // A post gives 37, or 41 when the record moved away; a cancel gives 28 for a new record and 26
    // for a changed one.
    int code = post ? ((run.runState & kRunEnds) ? kNoticePostedAway : kNoticePosted)
                    : (wasNew ? kNoticeNewCancelled : kNoticeFoundChanged);
    notifyDocument(f, link, code, link->currentRow);
  }
  (void)moved;
  // A record that was inserted and is still being edited is no longer new, so its next post
  // commits instead of inserting again.
  clear(link, kRecAppended | kRecNew);
  run.editState &= ~(kEditBeforeFirst | kEditPostMasterFirst);
  if (ended) clear(link, kRecEdit | kRecFailBits);
  return 0;
}

// Blanks the record buffer and puts the link in edit without writing to the table. A second call
// for the same new record answers 0 and keeps what was entered.
int FMinsertRec(FormMgr* f, TableLink* link) {
  if (has(link, kRecNew)) {
    OutputDebugStringA("FMinsertRec: already inserting\n");
    return 0;
  }
  int r = FMcanModifyTable(link);
  if (r) {
    logOn(f, r);
    return r;
  }
  FDMlinkRun& run = linkRun(link);
  set(link, kRecNew);
  // Noted now because kRecBof is cleared further down. After the post it makes FMfinishEdit reread
  // the cursor.
  if (has(link, kRecBof)) run.editState |= kEditBeforeFirst;
  r = FMinitRecord(f, link);
  if (r) {
    clear(link, kRecNew | kRecOn);
    run.editState &= ~kEditBeforeFirst;
    freeBookEnds(link);
    return r;
  }
  // The new record stays in the record buffer until it is posted (the engine inserts whole
  // records only).
  FMgetTransactionState(link);
  set(link, kRecNew | kRecEdit);
  // Must come before kRecEof is cleared in the next step. A cancel uses this mark to put the link
  // back after the last record.
  if (has(link, kRecEof)) set(link, kRecAppended);
  if (link->currentRow == -1) link->currentRow = 0;
  clear(link, kRecBof | kRecEof | kRecFailBits | 0x8000);
  run.runState &= ~DWORD(0x0001);
  set(link, kRecOn);
  // The links below follow the blank new record: they lose the position they held under the
  // previous one and show its (so far empty) set of details.
  FMnewDependentDetails(f, link, link, 1);
  return 0;
}

// Master values are copied only if kRunPutting was set beforehand. The flag is used up here, on
// failure too.
int FMinitRecord(FormMgr* f, TableLink* link) {
  if (!link->recordBuffer) return kFDMNotRunMode;
  int r = fmEngine().initRecord(link->cursor, link->recordBuffer);
  FDMlinkRun& run = linkRun(link);
  if (r) {
    logOn(f, r);
  } else {
    set(link, kRecOn);
    run.editState |= kEditBlankInit;
    if (run.runState & kRunPutting) r = FMcopyMasterKeys(link, 1, nullptr);
  }
  // Copying the master's values marks the record as changed. Taking the mark off lets a record
  // holding only those values count as untouched, so it is not posted.
  clear(link, kRecChanged);
  run.runState &= ~kRunPutting;
  if (r) clear(link, kRecOn);
  return r;
}

// Writes the master's link values into the detail's buffer: all of them with all set, else only
// into blank fields. Without a current master record it does nothing and answers 0.
int FMcopyMasterKeys(TableLink* link, int all, int* changed) {
  if (changed) *changed = 0;
  TableLink* m = link ? link->master : nullptr;
  if (!m || !has(m, kRecOn) || has(m, kRecBof | kRecEof) || !link->masterFields || !link->detailFields) return 0;
  FDMlinkRun& run = linkRun(link);
  // The two flags are on during the copy and then return to what they were, so a caller that had
  // set them still finds them set.
  const DWORD saved = run.runState & (kRunPutting | kRunFilling);
  run.runState |= kRunPutting | kRunFilling;
  int r = 0;
  for (DWORD i = 0; i < link->linkFieldCount && r == 0; i++) {
    const WORD from = link->masterFields[i], to = link->detailFields[i];
    // The link over an expression index has detail field 0, so there is no field to fill.
    if (!from || !to) continue;
    if (!all && !FMfieldIsBlank(link, to)) continue;
    BYTE value[512] = {};
    WORD blank = 0;
    r = FPgetField(m, from, m->recordBuffer, value, &blank);
    // A blank master value is passed as null, which stores a blank instead of zero bytes.
    if (r == 0) r = FPputField(link, to, link->recordBuffer, blank ? nullptr : value);
    if (r == 0) {
      set(link, kRecChanged);
      if (changed) *changed = 1;
    }
  }
  run.runState = (run.runState & ~(kRunPutting | kRunFilling)) | saved;
  return r;
}

void FMnewDetails(FormMgr* f, TableLink* link, int mark) {
  if (!link) return;
  // An edit still open belongs to the old set of details. It is cancelled before the reread,
  // unless the link is being refreshed.
  if (has(link, kRecEdit) && !has(link, kRecRefresh)) {
    OutputDebugStringA("FMnewDetails called for locked table!\n");
    FMfinishEdit(f, link, 0);
  }
  if (link->cursor) fmEngine().forceReread(link->cursor);
  if (link->detailBookmark) fastfree(link->detailBookmark);
  link->detailBookmark = nullptr;
  if (mark) FMmarkTableAndDependents(link, 2, 0x4001);
  FMnewDetails(f, link->firstOneToOne, mark);
  FMnewDetails(f, link->firstOneToMany, mark);
}

namespace {
// A link does not count as below itself.
bool below(const TableLink* l, const TableLink* above) {
  for (const TableLink* m = l->master; m; m = m->master)
    if (m == above) return true;
  return false;
}
}  // namespace

// Searches tree and its siblings for links below link. Once one is found FMnewDetails goes on
// downwards itself, so the search does not descend there.
void FMnewDependentDetails(FormMgr* f, TableLink* link, TableLink* tree, int mark) {
  for (TableLink* l = tree; l; l = l->next) {
    if (below(l, link)) {
      FMnewDetails(f, l, mark);
      continue;
    }
    FMnewDependentDetails(f, link, l->firstOneToOne, mark);
    FMnewDependentDetails(f, link, l->firstOneToMany, mark);
  }
}

int FMdetailOutOfStep(FormMgr* f, TableLink* master, TableLink* link, int recurse) {
  for (; link; link = link->next) {
    if (link->master == master) {
      UIManager* d = docOf(f);
      // A detail that cannot be positioned is out of step, unless it stands at its end: an empty
      // set of details fits its master.
      if (d && FDMpositionLink(d, nullptr, link, -1, 0, 1)) {
        if (!has(link, kRecEof)) return 1;
      } else {
        for (DWORD i = 0; i < link->linkFieldCount; i++) {
          BYTE a[512] = {}, b[512] = {};
          WORD ba = 0, bb = 0;
          if (FPgetField(master, link->masterFields[i], master->recordBuffer, a, &ba)) return 1;
          if (FPgetField(link, link->detailFields[i], link->recordBuffer, b, &bb)) return 1;
          // Two blanks agree and are not compared further; a blank against a value means out of
          // step. A field that cannot be read counts the same way.
          if (ba != bb) return 1;
          const ZqeFieldDesc* fd = FMfldDesc(link, link->detailFields[i]);
          if (!ba && std::memcmp(a, b, fd ? fd->length : 0)) return 1;
        }
      }
    }
    if (!recurse) break;
    if (FMdetailOutOfStep(f, link, link->firstOneToOne, 1) || FMdetailOutOfStep(f, link, link->firstOneToMany, 1))
      return 1;
  }
  return 0;
}

int FMrefreshDependants(FormMgr* f, TableLink* link, int recurse, int invalidate, int keep) {
  if (!link) return 0;
  // A refresh action is already running for this tuple, so a forced refresh is requested instead
  // of raising a second action inside the first.
  if (FMlinkTreeRefreshing(link)) return FDMforceRefresh(f, link, 1, 0, 0);
  TableLink* root = f ? f->dataModel : link;
  // Only the outermost call enters and leaves the refresh; calls made while the root is in refresh
  // leave that state alone.
  const bool bracket = root && !has(root, kRecRefresh);
  if (bracket) FDMenterRefresh(root);
  int r = 0;
  for (TableLink* l = link; l; l = recurse ? l->next : nullptr) {
    if (invalidate) {
      FMinvalidateVtree(l, 0);
    } else if (!keep && !has(l, kRecEdit)) {
      // Details are reread only where they no longer fit their master. Links in edit are left out,
      // as rereading would cancel the edit.
      if ((l->master && FMdetailOutOfStep(f, l->master, l, 0)) || FMdetailOutOfStep(f, l, l->firstOneToMany, 0))
        FMnewDetails(f, l, 1);
    }
    FDMlinkRun& run = linkRun(l);
    if (f && !(run.runState & kRunGuard)) {
      run.runState |= kRunGuard;
      r = FDMdataModelAction(nullptr, l, kActionRefresh);
      // The guard is taken off before going down; otherwise the one-to-one links of the same tuple
      // would be seen as refreshing.
      run.runState &= ~kRunGuard;
    }
    if (recurse) {
      FMrefreshDependants(f, l->firstOneToOne, 1, invalidate, keep);
      FMrefreshDependants(f, l->firstOneToMany, 1, invalidate, keep);
    }
    if (!recurse) break;
  }
  if (bracket) FDMexitRefresh(root);
  return r;
}

}  // namespace layoutrt

using namespace layoutrt;

// Locks the masters from the root down, then the whole tuple from its top, whichever of its links
// was given. Refused while the link is in refresh.
int FDMlockRecord(UIManager* document, TableLink* link) {
  FormMgr* f = FMrecord(document);
  if (!link) return kFDMInvalidTable;
  bindDocument(f, document);
  link = tupleTop(link);
  if (has(link, kRecRefresh)) return kFDMInRefresh;
  int r = link->master ? FMlockLinkTree(f, link, link->master, -1) : 0;
  if (r == 0) r = FMlockLinkTree(f, link, link, 1);
  // Undoes what was locked from the tuple's top downwards. Masters above it that were locked on
  // the way stay in edit.
  if (r) FMfinishEdit(f, link, kOptCascade);
  updateLockedMark(document);
  return r;
}

// Posts the details together with the link. The errors of the whole cascade fall between
// FMopenErrors and FMcloseErrors, and the locked mark is shown again on failure too.
int FDMpostRecord(UIManager* document, TableLink* link, std::uint32_t options) {
  FormMgr* f = FMrecord(document);
  FMopenErrors(document);
  int r = !link ? kFDMInvalidTable : has(link, kRecRefresh) ? kFDMInRefresh : 0;
  if (r == 0) r = FMfinishEdit(f, link, options | kOptCascade | kOptPost);
  updateLockedMark(document);
  FMcloseErrors(document);
  return r;
}

int FDMcancelRecord(UIManager* document, TableLink* link, std::uint32_t options) {
  FormMgr* f = FMrecord(document);
  FMopenErrors(document);
  int r = !link ? kFDMInvalidTable : has(link, kRecRefresh) ? kFDMInRefresh : 0;
  if (r == 0) r = FMfinishEdit(f, link, options | kOptCascade);
  updateLockedMark(document);
  FMcloseErrors(document);
  return r;
}

namespace {
// A new record in the link, at the current one or (atEnd) after the last one.
int newRecord(UIManager* document, TableLink* link, bool atEnd) {
  FormMgr* f = FMrecord(document);
  if (!link) return kFDMInvalidTable;
  FMopenErrors(document);
  int r = FMcanModifyTable(link);
  if (r) logOn(f, r);
  // A detail needs its masters in edit first. The link itself is not locked, since the new record
  // replaces nothing.
  if (r == 0 && link->master) r = FMlockLinkTree(f, link, link->master, -1);
  if (r == 0 && atEnd && !has(link, kRecEof)) r = FDMpositionLink(document, nullptr, link, -1, 0, 133);
  // Reaching the end is what was asked for, so it is no error here.
  if (r == ZQE_EOF) r = 0;
  if (r == 0) r = FMinsertRec(f, link);
  if (r == 0 && link->master && has(link->master, kRecNew)) linkRun(link).editState |= kEditPostMasterFirst;
  FMcloseErrors(document);
  return r;
}
}  // namespace

int FMinsertRecord(UIManager* document, TableLink* link) { return newRecord(document, link, false); }

int FMaddRecord(UIManager* document, TableLink* link) { return newRecord(document, link, true); }

namespace {
// The desktop the document was opened for, else the application's.
HWND desktopOf(UIManager* document) {
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  if (doc->owner) return doc->owner;
  const APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
}  // namespace

// Drops a pending edit, deletes the current record and moves the link to a remaining one. Without
// a document there is no confirmation and no error logging.
int FMdeleteRecord(TableLink* link, int refuseLocked) {
  if (!link) return kFDMInvalidTable;
  FormMgr* f = link->owner;
  UIManager* d = docOf(f);
  // With soft deletes shown, the deleted record stays visible, so position and record count are
  // kept.
  const bool keepPosition = link->cursorProps.softDeletes && link->cursorProps.deletedOn;
  if (d) FMopenErrors(d);
  FDMlinkRun& run = linkRun(link);
  run.runState &= ~kRunEnds;
  bool logged = false;
  int r = FMcanModifyTable(link);
  if (r == 0 && (run.editState & kEditNoDelete)) r = kRecordDeleted;
  const bool lockTest = !(serverTable(link) && (run.dataWord & kDmNoLockTest));
  if (r == 0 && refuseLocked && lockTest && recordHeldHere(link)) r = kFDMLockedHere;
  if (r == 0 && d) {
    // Edits in the link and below it are cancelled before the delete; the links beside it keep
    // theirs.
    r = FDMcancelRecord(d, link, kOptCascade | kOptNotFollowing);
    // Server editing is switched off: the delete is refused, not skipped.
    if (r == 0 && serverTable(link) && !serverEditing()) r = kFDMReadOnly;
  }
  if (r == 0) {
    // A form's delete is confirmed on the desktop first (when its setting asks for it).
    r = d && !ConfirmDelMsg(0, desktopOf(d), link->cursor) ? kFDMCancelled : fmEngine().deleteRecord(link->cursor, nullptr);
    // Without a document only kDeleteFailed is passed on; other engine answers count as success.
    if (!d && r != kDeleteFailed) r = 0;
    if (r && d) {
      FMlogError(d, r, 1);
      logged = true;
      // The cancel above has already ended the edits, so the details are set to be read again
      // although the record is still there.
      FMnewDependentDetails(f, link, link, 0);
    }
  }
  if (r == 0) {
    clear(link, kRecEdit | kRecFailBits | kRecAppended | kRecNew);
    run.editState &= ~kEditBeforeFirst;
    if (!keepPosition) {
      run.runState |= kRunEnds;
      clear(link, kRecOn);
      // This mode is on only while the link is repositioned and is taken off right after.
      FMsetRecMode(link, 0x800, 0);
      FMresynchRecord(link, autoAppend(link) ? 0 : 1);
      FMsetRecMode(link, 0, 0x800);
      if (link->recordCount != -1 && link->recordCount > 0) link->recordCount--;
    }
  }
  if (d) {
    if (r && !logged) FMlogError(d, r, 1);
    FMcloseErrors(d);
  }
  return r;
}

int FDMdataModelAction(UIObject* object, TableLink* link, int action) {
  if (!link) return 0;
  // Actions are raised once for a tuple, at its top link, whichever of its links was given.
  link = tupleTop(link);
  UIManager* d = documentOf(link->owner);
  if (!d) return 0;
  // Not built: record regions (TableFrame, Multirecord) that show a link; the action goes to the
  // object, else to the form.
  return performAction(d, object, action, link);
}

// Raises the arrive action for the link's tuple and then for the tuples that depend on it. The
// first error ends the walk and is returned.
int FDMarriveRecord(UIObject* object, TableLink* link) {
  if (!link) return 0;
  TableLink* top = tupleTop(link);
  FormMgr* f = top->owner;
  if (!f) return 0;
  int r = 0;
  auto walk = [&](auto&& self, TableLink* l) -> void {
    for (; l && r == 0; l = l->next) {
      // The walk also passes siblings of the top link, so dependence is tested for each.
      // One-to-one links are skipped because their tuple's top stands for them.
      if (tupleTop(l) == l && (l == top || FMdependsOnTable(l, top))) {
        FDMlinkRun& run = linkRun(l);
        // A handler may cause another arrival on the same link; the flag keeps that from raising
        // the action again inside itself.
        if (!(run.dataWord & kDmArriving)) {
          run.dataWord |= kDmArriving;
          r = FDMdataModelAction(object, l, kActionArrive);
          run.dataWord &= ~kDmArriving;
          run.runState |= kRunArrived;
        }
      }
      self(self, l->firstOneToOne);
      self(self, l->firstOneToMany);
    }
  };
  walk(walk, top);
  return r;
}
