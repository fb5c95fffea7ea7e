// Record navigation and refresh: relative and absolute moves of a link through its records,
// positions and counts, the refresh window and its brackets, details kept on their masters'
// records, book ends, transactions and record modes.
#include <cstring>

#include "dbengine.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"

using namespace coresvc::tbl;

namespace {

constexpr int kBof = ZQE_BOF;
constexpr int kEof = ZQE_EOF;

bool ReadOnlyCursor(const TableLink* link) { return link->notifyState & TLN_READ_ONLY; }

void Set(TableLink* link, DWORD bits) { link->recordState |= bits; }
void Clear(TableLink* link, DWORD bits) { link->recordState &= ~bits; }
bool Has(const TableLink* link, DWORD bits) { return (link->recordState & bits) != 0; }

int Next(TableLink* link) { return Calls().nextRecord(link->cursor, 0, link->recordBuffer, nullptr); }
int Prior(TableLink* link) { return Calls().priorRecord(link->cursor, 0, link->recordBuffer, nullptr); }
int Current(TableLink* link) { return Calls().getRecord(link->cursor, 0, link->recordBuffer, nullptr); }

TableLink* TupleRoot(TableLink* link) {
  while (link->master && (link->linkOptions & TLO_ONE_TO_ONE)) link = link->master;
  return link;
}

bool CountsByWalking(const TableLink* link) {
  return link->cursorProps.seqNums != 1 || link->filter || (link->linkState & (TLL_LIVE_ANSWER | TLL_COUNT_SEQNO));
}

// A read-only clone of the link standing on its record (options 0x10A).
TableLink* WalkingClone(TableLink* link) {
  TableLink* c = CloneTableLink(link, nullptr, 0x010A);
  if (!c) return nullptr;
  if (!c->cursor || Calls().setToCursor(c->cursor, link->cursor) != 0) {
    TLfreeTableLink(c);
    return nullptr;
  }
  return c;
}

// The records that moves of one direction reach from the link's record, at most `most`,
// counted on the link's own cursor inside a read bracket. The cursor is put back: by
// leaving the bracket when this opened it, else by moving back the records counted (one
// more when the walk ran off an end of the table).
LONG CountInBracket(TableLink* link, LONG most, bool prior) {
  if (!link->cursor || most <= 0) return 0;
  bool already = Has(link, TLR_BRACKET);
  if (!already && Calls().beginReadBatch(link->cursor, 0, nullptr) != 0) return 0;
  auto forth = prior ? Calls().priorRecord : Calls().nextRecord;
  auto back = prior ? Calls().nextRecord : Calls().priorRecord;
  LONG n = 0;
  bool offEnd = false;
  while (n < most) {
    if (forth(link->cursor, 0, nullptr, nullptr) != 0) {
      offEnd = true;
      break;
    }
    n++;
  }
  if (already) {
    for (LONG i = 0; i < n + (offEnd ? 1 : 0); i++) back(link->cursor, 0, nullptr, nullptr);
  } else {
    Calls().endReadBatch(link->cursor);
  }
  return n;
}

// One step of a relative move; dependents tells whether the dependents are to be marked.
int Step(TableLink* link, LONG sign, LONG* moved, bool* dependents) {
  int r;
  if (sign < 0) {
    r = Prior(link);
    if (r == 0) {
      if (link->windowRow > 0) link->windowRow--;
      *moved = -1;
      return 0;
    }
    if (r != kBof) {
      Current(link);
      return r;
    }
    if (Next(link) != 0)
      Set(link, 0x8006);
    else
      Set(link, TLR_FIRST);
    return r;
  }
  if (sign == 0) {
    r = Current(link);
    if (r == 0) {
      *dependents = false;
      Clear(link, TLR_BOF);
      return 0;
    }
    if (r == kBof) Set(link, TLR_BOF);
    if (r != kEof) r = Next(link);
    if (r) {
      Set(link, TLR_AT_END);
      if (r == kEof) Set(link, TLR_EOF);
      if (Has(link, TLR_ENGINE_BOF)) Set(link, TLR_BOF);
    } else {
      Clear(link, TLR_BOF);
      // From before the first record onto it: the first row of the window.
      if (link->windowRow < 0) link->windowRow = 0;
    }
    return r;
  }
  r = Next(link);
  bool counted = r == 0;
  if (r == kBof) {
    Set(link, TLR_BOF);
    *dependents = false;
  } else if (r == kEof) {
    Set(link, TLR_EOF);
    if (ReadOnlyCursor(link)) {
      Set(link, TLR_AT_END);
      if (Prior(link) == 0)
        Clear(link, TLR_EOF);
      else
        Set(link, TLR_BOF);
    } else {
      counted = true;  // the row after the last record is the insertion row
    }
  }
  if (counted) {
    *moved = 1;
    link->windowRow++;
    if (link->windowRow >= link->windowSize) Clear(link, TLR_FIRST);
  }
  return r;
}

int Resynch(TableLink* link, bool stay);

}  // namespace

SRVAPI int FMcanMoveRecord(TableLink* link, LONG n) {
  if (!link) return TL_INVALID_TABLE;
  LONG row = link->windowRow + n;
  if (n > 0) {
    if (Has(link, TLR_BOF) && n == 1) {
    } else if (Has(link, TLR_EOF)) {
      return kEof;
    } else if (!(link->openState & TLS_REFRESH) || (link->notifyState & TLN_NO_CALLBACKS) || row >= link->windowSize) {
    } else if (Has(link, TLR_AT_END) && ReadOnlyCursor(link)) {
      return kEof;
    }
  } else if (n < 0) {
    if (row < 0 && Has(link, TLR_BOF)) return kEof;
  }
  if (n != 0 && (link->recordState & 0x18) == 0x08) return TL_RECORD_LOCKED;
  return 0;
}

SRVAPI int FMmoveRelative(TableLink* link, LONG n, LONG* moved) {
  LONG dummy = 0;
  if (!moved) moved = &dummy;
  *moved = 0;
  if (!link) return TL_INVALID_TABLE;
  FollowMaster(link);
  int r = FMcanMoveRecord(link, n);
  if (r) return r;
  if (Has(link, TLR_BOF)) {
    if (!Has(link, TLR_ENGINE_BOF)) {
      Calls().setToBegin(link->cursor);
      Set(link, TLR_ENGINE_BOF);
    }
    link->windowRow = -1;
  }
  Clear(link, 0x8007);
  Set(link, TLR_MOVED);
  bool dependents = true;
  if (n == -1 || n == 0 || n == 1) {
    r = Step(link, n, moved, &dependents);
  } else {
    LONG sign = n < 0 ? -1 : 1;
    LONG steps = 0;
    for (LONG i = 0; i < (n < 0 ? -n : n); i++) {
      LONG one = 0;
      r = Step(link, sign, &one, &dependents);
      if (one) steps++;
      if (r || !one) break;
    }
    *moved = steps * sign;
  }
  if (dependents && link->owner) {
    FMmarkDependents(link, TLR_BOF, 0x4401);
    Clear(link, 0x4400);
    link->recordsBelow = -1;
  }
  if (Has(link, TLR_BOF)) {
    link->windowRow = -1;
    Set(link, 0x2400);
  } else {
    Clear(link, TLR_ENGINE_BOF);
    if (!Has(link, 0x0006)) {
      if (!Has(link, TLR_LOCKED)) Clear(link, 0x0800);
      Set(link, TLR_CURRENT);
    }
  }
  return r;
}

SRVAPI int FMmoveRecord(TableLink* link, LONG n, LONG* moved) {
  if (moved) *moved = 0;
  if (!link || !link->cursor || !link->recordBuffer) return TL_NOT_RUN_MODE;
  if (link->linkState & TLL_BRACKET_NEXT_MOVE) FDMenterRefresh(link);
  return FMmoveRelative(link, n, moved);
}

SRVAPI int FMmoveBOF(TableLink* link) {
  if (!link || !link->cursor) return TL_NOT_RUN_MODE;
  if (link->linkState & TLL_BRACKET_NEXT_MOVE) FDMenterRefresh(link);
  FollowMaster(link);
  int r = 0;
  if (!(Has(link, TLR_ENGINE_BOF) && link->owner)) {
    FMmarkTableAndDependents(link, TLR_BOF, 0x4001);
    r = Calls().setToBegin(link->cursor);
  }
  if (r)
    Set(link, TLR_AT_END);
  else
    Set(link, 0x2400);
  link->windowRow = -1;
  link->recordsBelow = -1;
  if ((link->notifyState & TLN_DROP_DETAIL_BOOKMARK) && link->detailBookmark) {
    fastfree(link->detailBookmark);
    link->detailBookmark = nullptr;
  }
  return r;
}

SRVAPI int FMfirstRecord(TableLink* link) {
  int r = FMmoveBOF(link);
  if (r) return r;
  if (link->master && !(link->master->recordState & TLR_CURRENT)) return TL_INTERNAL_ERROR;
  r = Next(link);
  Clear(link, TLR_ENGINE_BOF);
  if (r) {
    Set(link, TLR_AT_END);
    return r;
  }
  Clear(link, 0xCC06);
  Set(link, 0x1001);
  link->windowRow = 0;
  FMsetRefreshRange(link, 0);
  return 0;
}

SRVAPI int FMmoveEOF(TableLink* link) {
  if (!link || !link->cursor) return TL_NOT_RUN_MODE;
  if (link->linkState & TLL_BRACKET_NEXT_MOVE) FDMenterRefresh(link);
  FollowMaster(link);
  FMmarkDependents(link, TLR_BOF, TLR_CURRENT);
  Clear(link, 0x6403);
  Set(link, 0x8004);
  return Calls().setToEnd(link->cursor);
}

SRVAPI int FMlastRecord(TableLink* link) {
  int r = FMmoveEOF(link);
  if (r) return r;
  if (link->master && !(link->master->recordState & TLR_CURRENT)) return TL_INTERNAL_ERROR;
  r = Prior(link);
  if (r) return r;
  Clear(link, 0x8806);
  Set(link, 0x1001);
  link->windowRow = link->windowSize - 1;
  FMsetRefreshRange(link, 0x400);
  return 0;
}

SRVAPI LONG FMseqNo(TableLink* link) {
  if (!link) return 0;
  link = TupleRoot(link);
  FollowMaster(link);
  if (!link->cursor || Has(link, TLR_BOF) || !Has(link, TLR_CURRENT)) return 0;
  if (!CountsByWalking(link)) {
    ZqeRecProps props;
    std::memset(&props, 0, sizeof props);
    if (Calls().getRecord(link->cursor, 0, nullptr, &props) != 0) return -1;
    return LONG(props.seqNum);
  }
  if (link->seqNo >= 0 && link->seqNoRow == link->windowRow) return link->seqNo;
  TableLink* c = WalkingClone(link);
  if (!c) return 0;
  LONG calls = 0;
  for (;;) {
    calls++;
    if (Calls().priorRecord(c->cursor, 0, nullptr, nullptr) != 0) break;
  }
  TLfreeTableLink(c);
  link->seqNo = calls;
  link->seqNoRow = link->windowRow;
  return calls;
}

SRVAPI LONG FMrecNo(TableLink* link) {
  if (!link) return 0;
  TableLink* root = TupleRoot(link);
  if (root->cursorProps.seqNums != 0) return FMseqNo(link);
  if (!root->cursor || Has(root, TLR_BOF) || !Has(root, TLR_CURRENT)) return 0;
  ZqeRecProps props;
  std::memset(&props, 0, sizeof props);
  if (Calls().getRecord(root->cursor, 0, nullptr, &props) != 0) return 0;
  return LONG(props.phyRecNum);
}

SRVAPI LONG FMrecDeleted(TableLink* link) {
  if (!link || !link->cursor || !link->cursorProps.softDeletes || !Has(link, TLR_CURRENT)) return 0;
  ZqeRecProps props;
  std::memset(&props, 0, sizeof props);
  if (Calls().getRecord(link->cursor, 0, nullptr, &props) != 0) return 0;
  return props.deleted;
}

SRVAPI LONG FMnumberRecords(TableLink* link) {
  if (!link) return -1;
  link = TupleRoot(link);
  if (!link->cursor) return -1;
  FollowMaster(link);
  LONG count = -1;
  if (CountsByWalking(link)) {
    if (link->recordCount != -1) return link->recordCount;
    TableLink* c = WalkingClone(link);
    if (!c) return -1;
    count = 0;
    Calls().setToBegin(c->cursor);
    while (Calls().nextRecord(c->cursor, 0, nullptr, nullptr) == 0) count++;
    TLfreeTableLink(c);
    if (Has(link, TLR_NEW)) count++;
  } else {
    DWORD n = 0;
    count = Calls().recordCount(link->cursor, &n) == 0 ? LONG(n) : -1;
  }
  link->recordCount = count;
  return count;
}

SRVAPI int FMmoveSeqNo(TableLink* link, LONG n) {
  if (!link || !link->cursor) return TL_NOT_RUN_MODE;
  FollowMaster(link);
  Clear(link, TLR_CURRENT);
  FMmarkDependents(link, TLR_BOF, TLR_CURRENT);
  BYTE* mark = FMbookMark(link);
  int r;
  if (!CountsByWalking(link)) {
    r = Calls().setToSeqNo(link->cursor, DWORD(n));
    if (r == 0) r = Current(link);
  } else {
    r = Calls().setToBegin(link->cursor);
    for (LONG i = 0; i < n && r == 0; i++) r = Next(link);
    if (r == 0 && n <= 0) r = kBof;
  }
  if (r && mark) Calls().setToBookMark(link->cursor, mark);
  if (mark) fastfree(mark);
  Resynch(link, !ReadOnlyCursor(link));
  return r;
}

SRVAPI int FMmoveRecNo(TableLink* link, LONG n) {
  if (!link || !link->cursor) return TL_NOT_RUN_MODE;
  if (!link->cursorProps.softDeletes) return FMmoveSeqNo(link, n);
  FollowMaster(link);
  BYTE* mark = FMbookMark(link);
  Clear(link, TLR_CURRENT);
  FMmarkDependents(link, TLR_BOF, TLR_CURRENT);
  int r = Calls().setToRecordNo(link->cursor, DWORD(n));
  if (r == 0) r = Current(link);
  if (r && mark) Calls().setToBookMark(link->cursor, mark);
  if (mark) fastfree(mark);
  Resynch(link, !ReadOnlyCursor(link));
  return r;
}

SRVAPI int FMvalidateRefreshRange(TableLink* link, DWORD flags) {
  if (!link || !(link->openState & TLS_REFRESH) || link->windowRow <= 0) return 1;
  LONG target = (flags & 0x400) ? link->windowSize - 1 : link->windowRow;
  LONG above = 0;
  if (!CountsByWalking(link)) {
    if (Has(link, TLR_EOF)) {
      DWORD n = 0;
      Calls().recordCount(link->cursor, &n);
      above = LONG(n);
    } else {
      above = FMseqNo(link) - 1;
    }
    if (above > target) above = target;
    if (above < 0) above = 0;
  } else {
    above = CountInBracket(link, target, true);
  }
  bool right = above == link->windowRow;
  if (!right) {
    link->recordsBelow = -1;
    Clear(link, 0x6000);
    Set(link, TLR_FIRST);
  }
  link->windowRow = above;
  link->engineWindowStart = above;
  return right ? 1 : 0;
}

SRVAPI int FMsetRefreshRange(TableLink* link, DWORD flags) {
  if (!link || !(link->openState & TLS_REFRESH)) return 0;
  if (flags) FMvalidateRefreshRange(link, flags);
  if (Has(link, TLR_WINDOW_SET)) return 1;
  LONG row = link->windowRow < 0 ? 0 : link->windowRow;
  if (row > link->windowSize - 1) {
    row = link->windowSize - 1;
    Clear(link, TLR_FIRST);
  }
  Calls().setRefreshRange(link->cursor, WORD(row), WORD(link->windowSize - row - 1));
  link->engineWindowStart = row;
  Set(link, TLR_WINDOW_SET);
  return 0;
}

SRVAPI LONG FMrecsBelow(TableLink* link) {
  if (!link) return -1;
  if (link->recordsBelow >= 0) return link->recordsBelow;
  if (link->windowRow < 0) return -1;
  LONG most = link->windowSize - link->windowRow - 1;
  LONG below = 0;
  if (!CountsByWalking(link)) {
    below = FMnumberRecords(link) - FMseqNo(link);
  } else {
    below = CountInBracket(link, most, false);
  }
  if (below > most) below = most;
  if (below < 0) below = 0;
  link->recordsBelow = below;
  return below;
}

SRVAPI int FDMenterRefresh(TableLink* link) {
  if (!link) return 0;
  FDMenterRefresh(link->firstOneToMany);
  FDMenterRefresh(link->firstOneToOne);
  FDMenterRefresh(link->next);
  int r = 0;
  if (!Has(link, TLR_BRACKET) && link->cursor) {
    link->savedLinkOptions = link->linkOptions;
    link->savedRecordState = link->recordState;
    link->savedWindowRow = link->windowRow;
    link->savedSeqNo = link->seqNo;
    r = Calls().beginReadBatch(link->cursor, 0, Has(link, TLR_CURRENT) ? link->recordBuffer : nullptr);
    Set(link, TLR_BRACKET);
    Clear(link, TLR_MOVED);
  }
  link->linkState &= ~DWORD(TLL_BRACKET_NEXT_MOVE);
  return r;
}

SRVAPI int FDMexitRefresh(TableLink* link) {
  if (!link) return 0;
  link->linkState &= ~DWORD(TLL_BRACKET_NEXT_MOVE);
  int r = 0;
  if (Has(link, TLR_BRACKET)) {
    r = Calls().endReadBatch(link->cursor);
    bool wasCurrent = link->savedRecordState & TLR_CURRENT;
    bool reRead =
        (wasCurrent && !Has(link, TLR_CURRENT)) || Has(link, TLR_MOVED) || link->windowRow != link->savedWindowRow;
    link->linkOptions = link->savedLinkOptions;
    link->recordState = link->savedRecordState & ~DWORD(TLR_BRACKET);
    link->windowRow = link->savedWindowRow;
    link->seqNo = link->savedSeqNo;
    if (reRead && link->recordBuffer) {
      Clear(link, TLR_CURRENT);
      LONG moved = 0;
      FMmoveRelative(link, 0, &moved);
      link->recordState = (link->recordState & ~DWORD(0x0800)) | (link->savedRecordState & 0x0800);
    }
    if (r == ZQE_RECMOVED + 1) {
      link->openState |= TLS_SYNC_FAILED;
      HWND w = link->owner ? LinkWindow(link) : nullptr;
      if (Has(link, TLR_LOCKED) && w)
        PostMessageA(w, 7375, 0, reinterpret_cast<LPARAM>(link));
      else
        FDMforceRefresh(link->owner, link, 1, 0, 0);
    }
  }
  FDMexitRefresh(link->next);
  FDMexitRefresh(link->firstOneToOne);
  FDMexitRefresh(link->firstOneToMany);
  return r;
}

SRVAPI int FDMforceRefresh(FormMgr* owner, TableLink* link, LONG force, LONG recurse, LONG notify) {
  if (!link) return 0;
  int r = 0;
  if ((!(link->openState & TLS_RECORDS_PENDING) || notify) && (force || FMisDbase(link)) && link->cursor) {
    FMmarkTableAndDependents(link, 0, TLR_CURRENT);
    r = Calls().forceReread(link->cursor);
    if (notify && link->callbacks && link->callbacks->notify) {
      TLNotifyRecord record;
      std::memset(&record, 0, sizeof record);
      record.link = link;
      record.kind = TL_NOTIFY_RECORDS_CHANGED;
      link->callbacks->notify(owner, &record);
      Resynch(link, false);
    } else {
      link->openState |= TLS_RECORDS_PENDING;
      if (!(link->notifyState & TLN_RECORDS_POSTED)) {
        link->notifyState |= TLN_RECORDS_POSTED;
        if (HWND w = link->owner ? LinkWindow(link) : nullptr)
          PostMessageA(w, WM_COMMAND, 7459, reinterpret_cast<LPARAM>(link));
      }
    }
  }
  if (recurse) {
    FDMforceRefresh(owner, link->firstOneToOne, force, recurse, notify);
    FDMforceRefresh(owner, link->firstOneToMany, force, recurse, notify);
    FDMforceRefresh(owner, link->next, force, recurse, notify);
  }
  return r;
}

SRVAPI int FDMmakeCurrent(TableLink* link) {
  if (!link) return 0;
  link = TupleRoot(link);
  int r = 0;
  if (!Has(link, TLR_CURRENT)) {
    LONG moved = 0;
    r = FMmoveRelative(link, 0, &moved);
  }
  if (Has(link, TLR_BOF)) {
    link->currentRow = 0;
    if (link->detailBookmark) fastfree(link->detailBookmark);
    link->detailBookmark = nullptr;
  } else {
    link->currentRow = link->windowRow;
    if (link->master && (link->linkOptions & TLO_ONE_TO_MANY)) {
      if (link->detailBookmark) fastfree(link->detailBookmark);
      link->detailBookmark = r == 0 ? FMbookMark(link) : nullptr;
    }
  }
  link->seqNo = -1;
  return r;
}

namespace {

int Resynch(TableLink* link, bool stay) {
  Clear(link, 0x0401);
  FMmarkDependents(link, TLR_BOF, TLR_CURRENT);
  link->seqNo = -1;
  link->recordCount = -1;
  LONG moved = 0;
  int r = FMmoveRelative(link, 0, &moved);
  if ((r == kEof || Has(link, TLR_EOF)) && !stay) r = FMmoveRelative(link, -1, &moved);
  if (link->owner) {
    FMsetRefreshRange(link, Has(link, 0x2100) ? 0xC00 : 0x800);
    FDMmakeCurrent(link);
  }
  return r;
}

}  // namespace

SRVAPI int FMresynchRecord(TableLink* link, LONG stay) {
  if (!link || !link->cursor) return TL_NOT_RUN_MODE;
  return Resynch(link, stay != 0);
}

SRVAPI int FMsynchDetails(TableLink* link) {
  if (!link || !link->cursor) return 0;
  LONG moved = 0;
  int r = FMmoveRelative(link, 0, &moved);
  if (r == 0) {
    if (link->openState & TLS_REFRESH) FMsetRefreshRange(link, 0);
    FMsynchDetails(link->firstOneToOne);
    FMsynchDetails(link->firstOneToMany);
  }
  if (link->next && link->next->master) FMsynchDetails(link->next);
  return r;
}

SRVAPI void FMinvalidateVtree(TableLink* link, LONG all) {
  if (!link) return;
  Clear(link, 0x8007);
  link->recordsBelow = link->seqNo = link->recordCount = -1;
  if (all) {
    Set(link, TLR_BOF);
    link->currentRow = 0;
    link->windowRow = -1;
    if (link->detailBookmark) fastfree(link->detailBookmark);
    link->detailBookmark = nullptr;
    FMinvalidateVtree(link->next, all);
    FMinvalidateVtree(link->firstOneToOne, all);
    FMinvalidateVtree(link->firstOneToMany, all);
  }
}

SRVAPI int FMnewCurProps(TableLink* link) {
  if (!link || !link->cursor) return TL_INVALID_TABLE;
  int r = Calls().cursorProps(link->cursor, &link->cursorProps);
  if (r == 0) FMinvalidateVtree(link, 0);
  return r;
}

SRVAPI BYTE* FMbookMark(TableLink* link) {
  if (!link || !link->cursor) return nullptr;
  WORD size = link->cursorProps.bookMarkSize ? link->cursorProps.bookMarkSize : 16;
  auto* mark = static_cast<BYTE*>(fastmalloc(size));
  if (!mark) return nullptr;
  if (Calls().getBookMark(link->cursor, mark) != 0) {
    fastfree(mark);
    return nullptr;
  }
  return mark;
}

SRVAPI int FMbookEnds(TableLink* link, LONG fromStart) {
  if (!link) return 0;
  if (link->firstBookmark) fastfree(link->firstBookmark);
  if (link->lastBookmark) fastfree(link->lastBookmark);
  link->firstBookmark = link->lastBookmark = nullptr;
  if (!link->cursor) return 0;
  FollowMaster(link);
  auto walk = [&](TableLink* c) {
    int r = Calls().priorRecord(c->cursor, 0, nullptr, nullptr);
    if (r == kBof && fromStart) Set(link, TLR_BOOKEND_START);
    if (r == 0 || r == kBof) link->firstBookmark = FMbookMark(c);
    if (!fromStart) Calls().nextRecord(c->cursor, 0, nullptr, nullptr);
    r = Calls().nextRecord(c->cursor, 0, nullptr, nullptr);
    if (r == 0 || r == kEof) link->lastBookmark = FMbookMark(c);
  };
  // A document's link whose record is not being edited and that has no details looks on its
  // own cursor and is put back where it stood: before the first record, after the last, or
  // on its record (by its bookmark, so that a walk from the start, which ends on the record
  // itself, is put back as exactly as one that ends a record further).
  if (link->owner && !Has(link, TLR_LOCKED) && !link->firstOneToOne && !link->firstOneToMany) {
    bool before = Has(link, TLR_BOF), after = Has(link, TLR_EOF);
    BYTE* mark = before || after ? nullptr : FMbookMark(link);
    if (before || after || mark) {
      walk(link);
      if (before)
        Calls().setToBegin(link->cursor);
      else if (after)
        Calls().setToEnd(link->cursor);
      else
        Calls().setToBookMark(link->cursor, mark);
      if (mark) fastfree(mark);
      return 1;
    }
  }
  // A document's link whose refresh has begun looks on its own cursor inside a read bracket,
  // which puts the cursor back when it is left.
  if (link->owner && (link->openState & TLS_REFRESH) && !Has(link, TLR_BRACKET) &&
      Calls().beginReadBatch(link->cursor, 0, nullptr) == 0) {
    walk(link);
    Calls().endReadBatch(link->cursor);
    return 1;
  }
  // Otherwise on a read-only clone standing on the link's record, which leaves the link's
  // cursor and its brackets alone.
  TableLink* c = WalkingClone(link);
  if (!c) return 0;
  walk(c);
  TLfreeTableLink(c);
  return 1;
}

SRVAPI int FMcheckBookEnds(TableLink* link) {
  if (!link) return 2;
  int result = 2;
  if (!link->firstBookmark && !link->lastBookmark) return 2;
  if (link->openState & TLS_SERVER) {
    result = 2;
  } else if (!link->cursorProps.indexed) {
    result = 0;
  } else if (BYTE* now = FMbookMark(link)) {
    SHORT first = 0, last = 0;
    bool atFirst = link->firstBookmark &&
                   Calls().compareBookMarks(link->cursor, now, link->firstBookmark, &first) == 0 && first <= 0;
    bool atLast =
        link->lastBookmark && Calls().compareBookMarks(link->cursor, now, link->lastBookmark, &last) == 0 && last >= 0;
    if (atFirst)
      result = -1;
    else if (atLast)
      result = 1;
    else if (link->firstBookmark && link->lastBookmark)
      result = 0;
    fastfree(now);
  }
  if (link->firstBookmark) fastfree(link->firstBookmark);
  if (link->lastBookmark) fastfree(link->lastBookmark);
  link->firstBookmark = link->lastBookmark = nullptr;
  return result;
}

SRVAPI int FMisTransaction(TableLink* link) {
  if (!link || !(link->openState & TLS_SERVER) || !link->database) return 0;
  ZqeXactInfo info;
  std::memset(&info, 0, sizeof info);
  if (Calls().tranInfo(link->database, 0, &info) != 0) return 0;
  return info.state == ZQE_XSTATE_ACTIVE ? 1 : 0;
}

SRVAPI int FMgetTransactionState(TableLink* link) {
  if (!link) return 0;
  int state = FMisTransaction(link);
  if (state)
    Set(link, 0x0080);
  else
    Clear(link, 0x0080);
  return state;
}

SRVAPI int FMsameTransactionState(TableLink* link) {
  if (!link) return 1;
  return (FMisTransaction(link) != 0) == Has(link, 0x0080) ? 1 : 0;
}

SRVAPI int FMundeleteRecord(TableLink* link) {
  if (!link || !link->cursor) return TL_INVALID_TABLE;
  return Calls().undelete(link->cursor);
}

SRVAPI int FMisReadOnly(TableLink* link) {
  if (!link) return 0;
  if ((link->linkOptions & TLO_READ_ONLY) || link->cursorProps.openMode == 1) return 1;
  return FMisVandrel(link) && link->keyFieldCount && !link->indexDesc.primary && !link->indexDesc.maintained;
}

SRVAPI int FMcanModifyTable(TableLink* link) {
  if (!link) return TL_INVALID_TABLE;
  if (link->notifyState & TLN_PUTTING_RANGE) return 0;
  if (FMisReadOnly(link)) return TL_READ_ONLY;
  if (Has(link, TLR_BRACKET)) return TL_INVALID_IN_REFRESH;
  return 0;
}

SRVAPI void FMsetRecMode(TableLink* link, DWORD set, DWORD clear) {
  for (; link; link = link->next) {
    DWORD c = clear;
    if ((link->linkOptions & 0x0050) || link->cursorProps.rights <= 3) c &= ~DWORD(TLN_READ_ONLY);
    link->notifyState = (link->notifyState | set) & ~c;
    FMsetRecMode(link->firstOneToMany, set, clear);
    FMsetRecMode(link->firstOneToOne, set, clear);
  }
}

SRVAPI void FDMshowHideWalk(TableLink* link, LONG show) {
  for (; link; link = link->next) {
    if (link->cursorProps.softDeletes && link->cursor) {
      Calls().setProp(link->cursor, ZQE_PROP_CURSOFTDEL, show ? 1 : 0);
      link->cursorProps.deletedOn = show ? 1 : 0;
    }
    if (show)
      link->linkOptions |= TLO_SHOW_DELETED;
    else
      link->linkOptions &= ~DWORD(TLO_SHOW_DELETED);
    if (link->hasLocateCursor) CallRemoveLocate(link);
    FDMshowHideWalk(link->firstOneToOne, show);
    FDMshowHideWalk(link->firstOneToMany, show);
  }
}

SRVAPI int FMinheritFilter(TableLink* link, TableLink* from, LONG index, LONG range) {
  if (!link || !from) return 0;
  if (index) {
    link->indexDesc = from->indexDesc;
    link->keyFieldCount = from->keyFieldCount;
  }
  link->linkOptions &= ~DWORD(TLO_PARTIAL_RANGE);
  link->linkState &= ~DWORD(TLL_RANGE_VALUES);
  if (range) {
    bool borrowed = link->openState & TLS_BORROWED;
    if (!borrowed && link->rangeValues && link->rangeValues != from->rangeValues) fastfree(link->rangeValues);
    link->rangeValues = nullptr;
    link->rangeValuesSize = 0;
    if (from->rangeValues) {
      if (borrowed)
        link->rangeValues = from->rangeValues;
      else if (!(link->rangeValues = static_cast<BYTE*>(DupBlock(from->rangeValues, from->rangeValuesSize))))
        return TL_NO_MEMORY;
      link->rangeValuesSize = from->rangeValuesSize;
    }
    link->linkOptions |= from->linkOptions & TLO_PARTIAL_RANGE;
    link->linkState |= from->linkState & TLL_RANGE_VALUES;
    // A range derived from the filters stays one: it goes when the filters go.
    DWORD marks = TLL_DERIVED_RANGE | TLL_LOADED_RANGE;
    link->linkState = (link->linkState & ~marks) | (from->linkState & marks);
  }
  if (link->filter != from->filter) {
    bool borrowed = link->openState & TLS_BORROWED;
    if (!borrowed && link->filter) FLfreeFilterStruct(link->filter);
    link->filter = nullptr;
    if (from->filter) {
      if (borrowed)
        link->filter = from->filter;
      else
        link->filter = FLgetFilterStruct(from, -1);
    }
  }
  TableLink* next = link->next;
  TableLink* one = link->firstOneToOne;
  TableLink* many = link->firstOneToMany;
  link->next = link->firstOneToOne = link->firstOneToMany = nullptr;
  FDMshowHideWalk(link, (from->linkOptions & TLO_SHOW_DELETED) ? 1 : 0);
  link->next = next;
  link->firstOneToOne = one;
  link->firstOneToMany = many;
  return 0;
}
