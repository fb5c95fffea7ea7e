// TCursor: opening a table through a table link, closing, navigation and status, editing and
// posting, record locks and table locks.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/fastmem.h"
#include "DB/engine.h"
#include "DB/args.h"
#include "DB/keldb.h"

namespace keldb {

namespace {
bool isEndCode(int r) { return r == ZQE_BOF || r == ZQE_EOF; }

// The links of the script's cursors belong to the run time: what the table links would tell a
// document comes back here, and the failures are the method's to report.
char gOwnerRecord[16];
FormMgr* owner() { return reinterpret_cast<FormMgr*>(gOwnerRecord); }
TableLinkCallbacks* callbacks() {
  static TableLinkCallbacks cb = [] {
    TableLinkCallbacks c{};
    c.commitCoedit = [](FormMgr*, void*, TableLink*, LONG, LONG) { return 0; };
    c.putField = [](TableLink* l, BYTE* record, WORD field, TLValueRecord* value) -> int {
      if (!value || value->kind != TL_VALUE_TEXT) return TL_INTERNAL_ERROR;
      return FPputField(l, field, record, value->text);
    };
    c.notify = [](FormMgr*, TLNotifyRecord*) -> LONG_PTR { return 0; };
    c.resynchToPosition = [](FormMgr*, TableLink*, LONG) { return 0; };
    c.fieldNumber = [](TableLink* l, LONG, LPCSTR name, WORD, WORD, WORD) { return int(FMfieldNumber(l, name, 0)); };
    c.findFieldObject = [](TableLink*, WORD) -> void* { return nullptr; };
    c.error = [](FormMgr*, LONG, WORD, LONG) { return 0; };
    c.removeLocateCursor = [](TableLink*) {};
    c.resynchDataModel = [](FormMgr*, TableLink*, TableLink*, LONG) { return 0; };
    return c;
  }();
  return &cb;
}
void adopt(TableLink* l) {
  l->owner = owner();
  l->callbacks = callbacks();
}
bool hasRecord(TableLink* l) { return l && (l->recordState & TLR_CURRENT); }
}  // namespace

// ---- Open and close ------------------------------------------------------------------------------

int CursorObj::openTable(TableObj* t, DatabaseObj* db, bool fromTableValue, bool asOpened) {
  close(false);
  // A name that is too long, or becomes so with its alias, makes no link.
  const std::size_t aliased = t->alias.empty() || kelIsWorkAlias(t->alias.c_str()) ? 0 : t->alias.size() + 2;
  if (t->name.size() + aliased > 260) {
    kelWarnCode(kMsgClass, kBadTableName, t->fullGiven.c_str());
    return kCursorNotOpen;
  }
  std::string name = t->linkName();
  VNMSession* session = t->database ? t->database->session : nullptr;
  TableLink* l = FMcreateTableLink(session, name.c_str());
  if (!l) return kNoMemory;
  if (!t->type.empty()) std::snprintf(l->tableType, sizeof l->tableType, "%s", t->type.c_str());
  if (fromTableValue) {
    if (t->readOnly) l->linkOptions |= TLO_READ_ONLY;
    if (t->exclusive) l->linkOptions |= TLO_EXCLUSIVE;
  }
  adopt(l);
  // A table that is not there is the method's failure to report: the session answers the
  // engine's table-not-found request itself instead of asking the user.
  int r;
  {
    const VNMOpeningTable opening(l->session);
    r = FMopenTable(l, TLOPEN_DATA | TLOPEN_QUIET);
  }
  if (r) {
    TLfreeTableLink(l);
    kelWarnResult(r);
    return r;
  }
  link = l;
  linkIsClone = false;
  database = db ? db : t->database;
  if (t->privateDb) {
    // The cursor shares the Table's private Database: re-attaching or destroying the Table
    // leaves the cursor open. A temporary Table hands its share over.
    ownedDb = t->privateDb;
    ++ownedDb->holders;
    cursorFlags |= kCfOwnsDb;
    if (!fromTableValue) kelReleasePrivateDb(t->privateDb);
  }
  if (database) database->registerCursor(this);
  tableName = t->fullGiven;
  bool blobs = false;
  for (WORD i = 1; i <= fieldCount(); ++i)
    if (FMfieldType(link, i) == ZQE_FLD_BLOB) blobs = true;
  if (!blobs) cursorFlags |= kCfNoBlobs;
  // The index files the Table uses (a dBASE table's) are opened to be kept up to date.
  if (fromTableValue)
    for (const std::string& index : t->dbaseIndexes)
      if (int opened = Engine().openIndex(link->cursor, index.c_str(), 0)) r = opened;
  if (r == 0) r = Engine().cursorProps(link->cursor, &link->cursorProps);
  if (r == 0 && asOpened && (!t->indexName.empty() || !t->tagName.empty()))
    r = switchIndex(t->indexName.c_str(), t->tagName.c_str(), false);
  if (r == 0 && asOpened && t->showDeleted && link->cursorProps.softDeletes) r = showDeletedWorker(this, true);
  if (r == 0) {
    r = firstRecord();
    if (isEndCode(r)) r = 0;
  }
  // The Table's generic filter is the last step of the open.
  if (r == 0 && !t->rangeValues.empty()) {
    std::vector<kelDatum*> values;
    for (auto& h : t->rangeValues) values.push_back(h->value.v());
    r = setRangeValues(values.data(), int(values.size()));
  }
  if (r == 0 && t->hasGenFilter) r = applyTableFilter(t->genFilter);
  kelWarnResult(r);
  return r;
}

bool kelTableIsProtected(TableObj* t) {
  TableLink* l = FMcreateTableLink(t->database ? t->database->session : nullptr, t->linkName().c_str());
  if (!l) return false;
  if (!t->type.empty()) std::snprintf(l->tableType, sizeof l->tableType, "%s", t->type.c_str());
  adopt(l);
  int r;
  {
    const VNMOpeningTable opening(l->session);
    r = FMopenTable(l, TLOPEN_QUIET);
  }
  bool answer = false;
  if (r == 0) {
    answer = l->cursorProps.protect == 1;
  } else if (r == 10498) {
    kelMethodEnter();
    answer = true;
  }
  TLfreeTableLink(l);
  return answer;
}

int CursorObj::openByName(const char* name, DatabaseObj* db) {
  TableObj t;
  int r = t.attach(db, name, "");
  if (r == 0) r = openTable(&t, db, false);
  if (r && t.privateDb) {
    t.unAttach(false);
    return r;
  }
  t.unAttach(false);
  return r;
}

int CursorObj::attachLink(TableLink* l) {
  if (!l || !l->cursor) return 0;
  // The cursor's own link: it already stands where the link stands.
  if (l == link) return 1;
  close(false);
  TableLink* c = FMcreateClonedCursor(l, 1033);
  if (!c) c = FMcreateClonedCursor(l, 0x0108);
  // No clone: the attach failed (0), as for a link without a cursor.
  if (!c) return 0;
  adopt(c);
  link = c;
  linkIsClone = true;
  database = kelGetDefaultDatabase();
  database->registerCursor(this);
  if (l->tableName) tableName = l->tableName;
  Engine().cursorProps(link->cursor, &link->cursorProps);
  if (FMresynchRecord(link, 0) != 0) navStatus |= kNavBothEdges;
  return 1;
}

int CursorObj::attachCursor(CursorObj* other) {
  if (isOpen() && cursor() == other->cursor()) return 0;
  close(false);
  TableLink* c = FMcreateClonedCursor(other->link, 1033);
  if (!c) c = FMcreateClonedCursor(other->link, 0x0108);
  if (!c) return kCtxTCursor;
  adopt(c);
  link = c;
  linkIsClone = true;
  database = other->database;
  if (database) database->registerCursor(this);
  if ((other->cursorFlags & kCfOwnsDb) && other->ownedDb) {
    // The clone shares the other cursor's private Database.
    ownedDb = other->ownedDb;
    ++ownedDb->holders;
    cursorFlags |= kCfOwnsDb;
  }
  tableName = other->tableName;
  Engine().cursorProps(link->cursor, &link->cursorProps);
  // The clone stands where the other cursor stands.
  Engine().setToCursor(link->cursor, other->cursor());
  int r = FMresynchRecord(link, 0);
  navStatus = r == 0 ? 0 : isEndCode(r) ? kNavBothEdges : kNavNotReread;
  // Only a forms engine's edit mode of the link passes on; a script cursor's own edit mode is
  // its own (there is no form in this edition, so the clone starts outside edit mode).
  return 0;
}

// An engine cursor handle is used only when the engine knows it: the clone the engine makes of it
// is the proof, so an unknown number is refused, never taken for memory.
int CursorObj::attachCursorHandle(hZqeCur handle) {
  close(false);
  hZqeCur clone = 0;
  int r = Engine().cloneCursor(handle, 0, 0, &clone);
  if (r) {
    kelErrorResult(r);
    return r;
  }
  char name[262] = {};
  WORD length = 0;
  Engine().getProp(clone, ZQE_PROP_CURTABLENAME, name, 261, &length);
  char ansi[262] = {}, logical[262] = {};
  VNMoemToAnsi(name, ansi);
  DatabaseObj* db = kelGetDefaultDatabase();
  VNMlogicalName(db->session, ansi, logical);
  TableLink* l = nullptr;
  r = FMcreateTableLinkFromCursor(nullptr, db->db, clone, logical, &l);
  if (r || !l) {
    Engine().closeCursor(&clone);
    kelRaiseCode(kMsgClass, kNoMemory);
  }
  l->session = db->session;
  adopt(l);
  const int attached = attachLink(l);
  // The link over the clone was only the model of the attached one.
  TLfreeTableLink(l);
  if (!attached) {
    kelMethodFailedWarning("attach");
    return kMethodFailed;
  }
  link->recordCount = -1;
  return 0;
}

void CursorObj::freeLink() {
  if (link) TLfreeTableLink(link);
  link = nullptr;
  linkIsClone = false;
}

int CursorObj::close(bool keepRegistration) {
  if (!link) return 0;
  endLocate();
  if (!(cursorFlags & kCfSessionClose)) releaseTableLocks();
  if (!keepRegistration && database) database->unregisterCursor(this);
  // The cursor's share of a private Database goes when its link is gone.
  DatabaseObj* shared = (cursorFlags & kCfOwnsDb) ? ownedDb : nullptr;
  ownedDb = nullptr;
  cursorFlags &= ~kCfOwnsDb;
  database = nullptr;
  int r = 0;
  if (link->cursor) {
    if (!(cursorFlags & kCfRefused)) kelWarnResult(post(true));
    cursorFlags &= ~kCfRefused;
    if (holdsRecordLock() && !isNew) kelWarnResult(Engine().releaseRecordLock(link->cursor, 1));
    while (batchDepth > 0) {
      if (Engine().endBatch(link->cursor) != 0) break;
      --batchDepth;
    }
  }
  freeLink();
  kelReleasePrivateDb(shared);
  lockMark = 0;
  editMode = changed = isNew = false;
  navStatus = 0;
  tableName.clear();
  if (r == 0) cursorFlags = 0;
  return r;
}

// ---- Navigation --------------------------------------------------------------------------------

int CursorObj::firstRecord() {
  int r = FMfirstRecord(link);
  if (r == 0) {
    navStatus &= ~kNavMoveBits;
  } else if (isEndCode(r)) {
    navStatus = (navStatus & ~kNavMoveBits) | kNavBothEdges;
  } else {
    kelWarnResult(r);
  }
  return r;
}

int CursorObj::lastRecord() {
  int r = FMlastRecord(link);
  if (r == 0) {
    navStatus &= ~kNavMoveBits;
  } else if (isEndCode(r)) {
    navStatus = (navStatus & ~kNavMoveBits) | kNavBothEdges;
    r = 0;
  } else {
    kelWarnResult(r);
  }
  return r;
}

int CursorObj::nextRecord() {
  navStatus &= ~kNavMoveBits;
  LONG moved = 0;
  int r = FMmoveRelative(link, 1, &moved);
  if (r == 0 && moved == 0)
    navStatus |= kNavEnd;
  else if (r == ZQE_BOF)
    navStatus |= kNavBothEdges;
  else if (r)
    navStatus |= kNavEnd;
  return r;
}

int CursorObj::priorRecord() {
  navStatus &= ~kNavMoveBits;
  LONG moved = 0;
  int r = FMmoveRelative(link, -1, &moved);
  if (r == 0 && moved == 0) {
    r = ZQE_BOF;
    navStatus |= kNavBegin;
  } else if (r == ZQE_BOF) {
    navStatus |= kNavBegin;
  } else if (r == ZQE_EOF) {
    navStatus |= kNavBothEdges;
  } else if (r) {
    navStatus |= kNavBegin;
  }
  return r;
}

int CursorObj::reread() {
  if (!link) return kCursorNotOpen;
  if (!(cursorFlags & kCfNoBlobs) && link->recordBuffer) Engine().freeBlob(link->cursor, link->recordBuffer, 0);
  cursorFlags &= ~kCfRefused;
  link->recordState &= ~DWORD(TLR_CURRENT);
  int r = FMresynchRecord(link, 0);
  if (r) navStatus |= kNavBothEdges;
  return r;
}

int CursorObj::skip(LONG n) {
  navStatus &= ~kNavMoveBits;
  LONG moved = 0;
  int r = FMmoveRelative(link, n, &moved);
  const LONG want = n < 0 ? -n : n;
  if (r == 0 && moved < want)
    navStatus |= n <= 0 ? kNavBegin : kNavEnd;
  else if (r == ZQE_BOF)
    navStatus |= kNavBegin;
  else if (r == ZQE_EOF)
    navStatus |= kNavEnd;
  else if (r)
    navStatus = n <= 0 ? kNavBegin : kNavEnd;
  if (r == 0 && moved < want) r = n < 0 ? ZQE_BOF : ZQE_EOF;
  return r;
}

int CursorObj::moveToSeqNo(LONG n) {
  navStatus &= ~kNavMoveBits;
  int r = FMmoveSeqNo(link, n);
  if (r == ZQE_BOF)
    navStatus |= kNavBothEdges;
  else if (r)
    navStatus |= kNavEnd;
  return r;
}

int CursorObj::moveToRecNo(LONG n) {
  navStatus &= ~kNavMoveBits;
  int r = FMmoveRecNo(link, n);
  if (r == ZQE_BOF)
    navStatus |= kNavBegin;
  else if (r)
    navStatus |= kNavEnd;
  return r;
}

int CursorObj::atEdge(bool first) {
  EngineOps& e = Engine();
  hZqeCur c = cursor();
  BYTE* mark = FMbookMark(link);
  int r = first ? e.priorRecord(c, 0, nullptr, nullptr) : e.nextRecord(c, 0, nullptr, nullptr);
  const bool edge = r != 0;
  // Back to where the cursor stood.
  if (mark) {
    e.setToBookmark(c, mark);
    fastfree(mark);
  } else if (!edge) {
    first ? e.nextRecord(c, 0, nullptr, nullptr) : e.priorRecord(c, 0, nullptr, nullptr);
  }
  return edge ? 1 : 0;
}

LONG CursorObj::recNo(bool seq) {
  LONG n = seq ? FMseqNo(link) : FMrecNo(link);
  if (isNew) {
    if (strcasecmp(link->tableType, "DBASE") == 0 && !seq) {
      DWORD count = 0;
      Engine().recordCount(cursor(), &count);
      return LONG(count) + 1;
    }
    if (n < 1) n = 1;
    if (cursorFlags & kCfAfter) {
      DWORD count = 0;
      Engine().recordCount(cursor(), &count);
      n = LONG(count) + 1;
    }
  }
  return n;
}

// ---- Fly-away control ------------------------------------------------------------------------------

// With fly-away control on an indexed table, a change records the bookmarks of the records on
// either side of the current one; after it the cursor goes back to where the record stood (one
// on from the record before it) instead of following the record, and the record flew away when
// the cursor then stands at or outside those bookmarks.
CursorObj::FlyAwayCheck::FlyAwayCheck(CursorObj* c, bool fromStart)
    : cursor(c), on((c->cursorFlags & kCfFlyAway) && c->link && c->link->cursorProps.indexed) {
  if (!on) return;
  FMbookEnds(c->link, fromStart ? 1 : 0);
  if (c->link->firstBookmark)
    before.assign(c->link->firstBookmark, c->link->firstBookmark + c->link->cursorProps.bookMarkSize);
}

void CursorObj::FlyAwayCheck::after(bool changed) {
  if (!on) return;
  CursorObj* c = cursor;
  if (changed) {
    EngineOps& e = Engine();
    if (before.empty() || e.setToBookmark(c->cursor(), before.data()) != 0) e.setToBegin(c->cursor());
    if (e.nextRecord(c->cursor(), 0, nullptr, nullptr) != 0) e.setToEnd(c->cursor());
    c->reread();
  }
  if (FMcheckBookEnds(c->link) != 0)
    c->flyAway |= 2;
  else
    c->flyAway &= ~std::uint32_t(6);
}

// ---- Editing -----------------------------------------------------------------------------------

int CursorObj::beginEdit(const char* method) {
  if (link->cursorProps.openMode == 1 || (link->linkOptions & TLO_READ_ONLY)) {
    kelWarnCode(kMsgClass, ZQE_READONLYFIELD);
    return ZQE_READONLYFIELD;
  }
  const DWORD rights = link->cursorProps.rights;
  if ((rights & 3) != 3) {
    if (method) kelWarnCode2(kMsgClass, kNoRights, method, link->tableName);
    return kNoRights;
  }
  editMode = true;
  return 0;
}

int CursorObj::probeRecordLock(bool* locked, bool* bySession) {
  *locked = false;
  if (bySession) *bySession = false;
  int r = Engine().getRecord(cursor(), ZQE_RLOCK_PROBE, nullptr, nullptr);
  if (r == ZQE_LOCKED || r == ZQE_LOCKEDSESSION) {
    *locked = true;
    if (bySession) *bySession = r == ZQE_LOCKEDSESSION;
    return 0;
  }
  // The probe took the free record's lock: it gives it back at once.
  if (r == 0) Engine().releaseRecordLock(cursor(), 0);
  if (r == 10766) return 0;
  return r;
}

// A probe that fails cannot tell that the record is free: the cursor does not count on it. A
// record that another user holds is left to the lock itself, which waits the retry period.
bool CursorObj::canLockRecord() { return lockProbe() == 0; }

// The probe's answer: 0 free (or held by another user), 35129 held by another module of this
// session, else the probe's own failure; each failure is reported once.
int CursorObj::lockProbe() {
  if (holdsRecordLock()) return 0;
  bool locked = false, bySession = false;
  int r = probeRecordLock(&locked, &bySession);
  if (r == 0 && locked && bySession) {
    kelWarnCode(kMsgClass, kLockedInSession);
    return kLockedInSession;
  }
  if (r != 0) kelWarnResult(r);
  return r;
}

// The engine's answers that the record the cursor stood on is gone from its place.
bool CursorObj::recordGone(int r) { return (r >= 8707 && r <= 8710) || r == ZQE_DELETED; }

int CursorObj::lockForChange(bool markChanged) {
  if (!link) return 0;
  int r = 0;
  if (!changed) {
    // A record another module of this session holds is 35129; a probe that finds the record
    // gone (or fails) answers its own code, reported as the lock's own result is. A record
    // of the table is not probed first: its write lock answers the same and reads it once.
    if (isNew && !holdsRecordLock()) {
      bool locked = false, bySession = false;
      const int p = probeRecordLock(&locked, &bySession);
      if (p == 0 && locked && bySession) {
        kelWarnCode(kMsgClass, kLockedInSession);
        return kLockedInSession;
      }
      if (p) {
        lockMark = 0;
        kelWarnResult(p);
        return p;
      }
    }
    if (!isNew && !holdsRecordLock()) {
      // A server table's record is locked on the server but kept as it was read: the post
      // compares it with the row there, so that another user's change since is refused with
      // the changed-record code rather than written over.
      const bool server = database && database->isServer();
      r = Engine().getRecord(cursor(), ZQE_RLOCK_WRITE, server ? nullptr : link->recordBuffer, nullptr);
      if (r == ZQE_LOCKEDSESSION) {
        kelWarnCode(kMsgClass, kLockedInSession);
        return kLockedInSession;
      }
    }
    if (r == 0) {
      FMgetTransactionState(link);
      lockMark = 1;
    } else if (isEndCode(r)) {
      r = kStoreNonexistent;
    } else if (r != ZQE_LOCKEDSESSION) {
      lockMark = 0;
    }
  }
  if (r == 0) changed = markChanged;
  kelWarnResult(r);
  return r;
}

int CursorObj::post(bool release) {
  if (!isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    return kCursorNotOpen;
  }
  EngineOps& e = Engine();
  if ((isNew || hasRecord(link)) && changed && editMode) {
    if (!FMsameTransactionState(link)) {
      kelWarnCode(kMsgClass, kTransactionMismatch);
      return kTransactionMismatch;
    }
    const WORD keep = release ? 0 : 1;
    int r;
    if (isNew) {
      if (navStatus & kNavEnd) {
        e.nextRecord(cursor(), 0, nullptr, nullptr);
        navStatus &= ~kNavMoveBits;
      }
      r = e.insertRecord(cursor(), keep, link->recordBuffer);
      if (r == 0) {
        if (!(cursorFlags & kCfNoBlobs)) e.freeBlob(cursor(), link->recordBuffer, 0);
        if (link->recordCount != -1) link->recordCount++;
        isNew = false;
        changed = false;
        cursorFlags &= ~kCfAfter;
        link->recordState |= TLR_CURRENT;
        link->recordState &= ~DWORD(TLR_BOF | TLR_EOF | TLR_AT_END | TLR_NEW);
        if (keep) {
          e.getRecord(cursor(), 0, link->recordBuffer, nullptr);
          FMgetTransactionState(link);
          lockMark = 1;
        } else {
          lockMark = 0;
          releaseAfterPost();
        }
      }
    } else {
      r = e.modifyRecord(cursor(), link->recordBuffer, release ? 1 : 0);
      if (r == 0) {
        if (!(cursorFlags & kCfNoBlobs)) r = e.freeBlob(cursor(), link->recordBuffer, 0);
        if (r == ZQE_BLOBNOTOPEN) r = 0;
        changed = false;
        if (keep) {
          FMgetTransactionState(link);
          lockMark = 1;
        } else {
          lockMark = 0;
          releaseAfterPost();
        }
      } else if (r == ZQE_CHANGED || r == ZQE_DELETED) {
        cursorFlags |= kCfRefused;
      }
    }
    kelWarnResult(r);
    return r;
  }
  if (release && holdsRecordLock() && editMode) return releaseAfterPost();
  return 0;
}

int CursorObj::releaseAfterPost() {
  int r = 0;
  if (!isNew && lockMark) {
    bool locked = false;
    r = probeRecordLock(&locked);
    if (r == 0) r = Engine().releaseRecordLock(cursor(), 0);
  }
  if (r == 0 || isEndCode(r) || r == 8708 || r == 8709 || r == 8710 || r == ZQE_NOTLOCKED || r == 10756 ||
      r == ZQE_UNLOCKFAILED) {
    r = 0;
    lockMark = 0;
  } else {
    kelWarnResult(r);
  }
  isNew = false;
  changed = false;
  cursorFlags &= ~(kCfAfter | kCfRefused);
  return r;
}

int CursorObj::endEdit() {
  int r = post(true);
  if (r == 0) {
    editMode = false;
    reread();
  }
  return r;
}

int CursorObj::cancelEdit() {
  releaseAfterPost();
  changed = false;
  editMode = false;
  reread();
  return 0;
}

int CursorObj::blankRecordBuffer() {
  int r = Engine().initRecord(cursor(), link->recordBuffer);
  if (r) return r;
  link->recordState |= TLR_CURRENT;
  isNew = true;
  changed = false;
  FMgetTransactionState(link);
  return 0;
}

int CursorObj::blankInsert(bool after, bool append) {
  if (!editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    return kNotInEdit;
  }
  int r = post(true);
  if (r) return r;
  EngineOps& e = Engine();
  if (append) {
    navStatus &= ~kNavMoveBits;
    int m = e.nextRecord(cursor(), 0, nullptr, nullptr);
    if (m) {
      navStatus |= m == ZQE_BOF ? kNavBothEdges : kNavEnd;
      if (m == ZQE_EOF && e.priorRecord(cursor(), 0, nullptr, nullptr) == ZQE_BOF) navStatus = kNavBothEdges;
      // Past the last record the engine stands at the end again.
      if (m == ZQE_EOF) e.setToEnd(cursor());
    }
  } else if (after) {
    e.nextRecord(cursor(), 0, nullptr, nullptr);
  }
  r = blankRecordBuffer();
  if (r == 0 && (after || append)) cursorFlags |= kCfAfter;
  return r;
}

int CursorObj::insertCopy(CursorObj* other, bool after) {
  int r = blankInsert(after, after);
  if (r) return r;
  r = other->copyRecord(this);
  if (r == kReadNonexistent) {
    isNew = changed = false;
    cursorFlags &= ~kCfAfter;
    lockMark = 0;
  }
  return r;
}

int CursorObj::deleteCurrent() {
  if (!editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    return kNotInEdit;
  }
  const bool locked = holdsRecordLock();
  lockMark = 0;
  int r = 0;
  if (!locked) r = Engine().getRecord(cursor(), ZQE_RLOCK_WRITE, link->recordBuffer, nullptr);
  if (r == 0) r = Engine().deleteRecord(cursor(), link->recordBuffer);
  kelWarnResult(r);
  cursorFlags &= ~kCfRefused;
  if (r == 0) {
    if (link->recordCount > 0) link->recordCount--;
    // The cursor stands on the record after the deleted one, or on the last.
    int m = FMresynchRecord(link, 0);
    if (m == ZQE_EOF || m == ZQE_BOF || (link->recordState & TLR_EOF)) {
      int p = priorRecord();
      navStatus |= kNavEnd;
      if (isEndCode(p))
        navStatus |= kNavBothEdges;
      else if (p)
        kelWarnResult(p);
    }
  }
  return r;
}

int CursorObj::deleteRecord() {
  if (isNew) {
    if (!(cursorFlags & kCfNoBlobs))
      for (WORD i = 1; i <= fieldCount(); ++i)
        if (FMfieldType(link, i) == ZQE_FLD_BLOB) Engine().freeBlob(cursor(), link->recordBuffer, i);
    isNew = changed = false;
    cursorFlags &= ~kCfAfter;
    lockMark = 0;
    reread();
    return 0;
  }
  int r = post(true);
  if (r) return r;
  FlyAwayCheck fly(this, false);
  r = deleteCurrent();
  fly.after(r == 0);
  return r;
}

int CursorObj::updateRecord(bool returnToStart) {
  if (!isNew && !changed) return kInternal;
  EngineOps& e = Engine();
  hZqeCur clone = 0;
  int r = e.cloneCursor(cursor(), 0, 1, &clone);
  if (r) return r;
  std::vector<BYTE> key(link->cursorProps.keySize + 1u), mark(link->cursorProps.bookMarkSize + 1u),
      other(link->cursorProps.bookMarkSize + 1u);
  e.getBookmark(cursor(), mark.data());
  e.extractKey(cursor(), link->recordBuffer, key.data());
  std::vector<BYTE> found(link->cursorProps.recBufSize);
  int k = e.recordForKey(cursor(), 1, 0, 0, key.data(), found.data());
  if (k != 0) {
    r = post(true);
  } else {
    e.getBookmark(cursor(), other.data());
    SHORT cmp = 1;
    if (!isNew) e.compareBookmarks(cursor(), mark.data(), other.data(), &cmp);
    if (!isNew && cmp == 0) {
      r = post(true);
    } else {
      bool locked = false;
      int p = probeRecordLock(&locked);
      if (p || locked) {
        e.setToBookmark(cursor(), mark.data());
        r = kLockedInSession;
        kelWarnCode(kMsgClass, r);
      } else {
        // The record found takes the values; the record the cursor started on goes, and only
        // with the rights a delete needs.
        const bool startedOnOther = !isNew;
        if (startedOnOther && (link->cursorProps.rights & 15) != 15) {
          e.setToBookmark(cursor(), mark.data());
          kelWarnCode2(kMsgClass, kNoRights, "updateRecord", link->tableName);
          r = kNoRights;
        } else {
          std::vector<BYTE> values(link->recordBuffer, link->recordBuffer + link->cursorProps.recBufSize);
          r = e.getRecord(cursor(), ZQE_RLOCK_WRITE, found.data(), nullptr);
          if (r == 0) r = e.modifyRecord(cursor(), values.data(), 1);
          if (r == 0 && startedOnOther) {
            e.setToBookmark(cursor(), mark.data());
            lockMark = 0;
            r = e.deleteRecord(cursor(), link->recordBuffer);
            if (r == 0 && link->recordCount > 0) link->recordCount--;
          } else if (r == 0) {
            e.setToBookmark(cursor(), other.data());
          }
          if (r == 0) {
            isNew = changed = false;
            cursorFlags &= ~kCfAfter;
            lockMark = 0;
            if (!startedOnOther) e.recordForKey(cursor(), 1, 0, 0, key.data(), nullptr);
          }
          kelWarnResult(r);
        }
      }
    }
  }
  if (r == 0) {
    if (returnToStart) e.setToCursor(cursor(), clone);
    reread();
  }
  e.closeCursor(&clone);
  return r;
}

int CursorObj::batch(bool on) {
  int r = post(true);
  if (r) return r;
  if (on) {
    r = Engine().beginBatch(cursor());
    if (r == 0) ++batchDepth;
  } else {
    r = Engine().endBatch(cursor());
    if (r == 0 && batchDepth > 0) --batchDepth;
  }
  return r;
}

// ---- Locks -------------------------------------------------------------------------------------

int CursorObj::lockRecord() {
  if (!editMode) return kNotInEdit;
  if (isNew) {
    FMgetTransactionState(link);
    lockMark = 1;
    return 0;
  }
  EngineOps& e = Engine();
  int r;
  for (int tries = 0;; ++tries) {
    // A record another module of this session holds is refused; one that was deleted or moved
    // since it was read gives way to the next record (the prior one at the end), which is locked
    // instead. A record that another user holds is asked for all the same: the engine waits the
    // retry period and then answers that it is locked.
    bool locked = false, bySession = false;
    r = holdsRecordLock() ? 0 : probeRecordLock(&locked, &bySession);
    if (r == 0 && locked && bySession) return kLockedInSession;
    if (r == 0) r = e.getRecord(cursor(), ZQE_RLOCK_WRITE, link->recordBuffer, nullptr);
    if (r == 0) {
      FMgetTransactionState(link);
      lockMark = 1;
      // The link follows the engine onto the record it moved to.
      if (tries > 0) FMresynchRecord(link, 0);
      break;
    }
    if (tries > 64) break;
    if (recordGone(r)) {
      r = e.nextRecord(cursor(), 0, link->recordBuffer, nullptr);
      if (r == 0) continue;
    }
    if (r == ZQE_EOF) {
      r = e.priorRecord(cursor(), 0, link->recordBuffer, nullptr);
      if (r == 0) continue;
    }
    break;
  }
  return r;
}

int CursorObj::unlockRecord() {
  int r;
  FlyAwayCheck fly(this, isNew);
  if (holdsRecordLock()) {
    r = post(true);
    if (r == 0 && lockMark) r = releaseAfterPost();
  } else {
    r = kNotLocked;
  }
  if (r == 0 && !fly.on) reread();
  fly.after(r == 0);
  return r;
}

int CursorObj::tableLock(WORD kind) {
  const bool dbase = link && strcasecmp(link->tableType, "DBASE") == 0;
  if (dbase && kind == ZQE_TLOCK_EXCLUSIVE) {
    // A dBASE table has no exclusive lock by name: a second TCursor that opens it
    // exclusively, through a Table attached to it, keeps the table to this one.
    TableObj t;
    if (t.attach(database, tableName.c_str(), "DBASE")) return kInternal;
    t.exclusive = true;
    auto* second = new CursorObj;
    int r = second->openTable(&t, database, true);
    if (r) {
      delete second;
      return r;
    }
    tableLocks.push_back(TableLock{kind, second});
    return 0;
  }
  if (dbase && kind == ZQE_TLOCK_READ) return kNameLockMissing;  // no read lock by name on dBASE
  int r = Engine().acquireTableLock(cursor(), kind);
  if (r == 0) tableLocks.push_back(TableLock{kind});
  return r;
}

void CursorObj::dropTableLock(const TableLock& l) {
  if (l.second) {
    l.second->close(false);
    delete l.second;
  } else if (cursor()) {
    Engine().releaseTableLock(cursor(), 0, l.kind);
  }
}

// The node of the kind leaves the list whatever the engine answers to the release; a kind the
// list does not hold is 35197.
int CursorObj::tableUnlock(WORD kind) {
  for (auto it = tableLocks.begin(); it != tableLocks.end(); ++it) {
    if (it->kind != kind) continue;
    TableLock l = *it;
    tableLocks.erase(it);
    dropTableLock(l);
    return 0;
  }
  return kTableNotLocked;
}

void CursorObj::releaseTableLocks() {
  std::vector<TableLock> held;
  held.swap(tableLocks);
  for (const TableLock& l : held) dropTableLock(l);
}

}  // namespace keldb
