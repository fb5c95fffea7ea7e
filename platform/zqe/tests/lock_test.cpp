// Locks between the sessions of one process: record locks, "locked in this session",
// table locks of each kind against the other session's locks and writes, name locks, the
// lock count and lock list, and the check that refuses a lost update.
#include <chrono>
#include <cstring>

#include "lock_fixture.h"

using namespace zqetest;

namespace lock_test {

class Locks : public TwoSessions {
 protected:
  ZqeResult LockRec(hZqeCur c, LONG id, WORD mode = ZQE_RLOCK_WRITE) {
    if (ZqeResult r = GoTo(c, id)) return r;
    return ZqeGetRecord(c, mode, nullptr, nullptr);
  }
  ZqeResult Rename(hZqeCur c, LONG id, const char* name) {
    Rec r(c);
    if (ZqeResult res = GoTo(c, id, r.data())) return res;
    r.PutText(2, name);
    return ZqeModifyRecord(c, r.data(), 0);
  }
  std::string NameOf(hZqeCur c, LONG id) {
    Rec r(c);
    EXPECT_EQ(GoTo(c, id, r.data()), ZQE_OK);
    return r.Text(2);
  }
};

TEST_F(Locks, RecordLockHoldsAgainstTheOtherSessionUntilReleased) {
  ASSERT_EQ(LockRec(ca, 1), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 1), ZQE_LOCKED);
  EXPECT_EQ(LockRec(cb, 1, ZQE_RLOCK_PROBE), ZQE_LOCKED);
  EXPECT_EQ(Rename(cb, 1, "b"), ZQE_LOCKED);
  Rec r(cb);
  ASSERT_EQ(GoTo(cb, 1, r.data()), ZQE_OK);  // reading without a lock is free
  EXPECT_EQ(r.Text(2), "name1");
  r.PutText(2, "gone");
  EXPECT_EQ(ZqeDeleteRecord(cb, r.data()), ZQE_LOCKED);
  EXPECT_EQ(LockRec(cb, 2), ZQE_OK);  // other records are free

  // The holder writes its locked record; the lock stays until released (62).
  EXPECT_EQ(Rename(ca, 1, "a"), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 1), ZQE_LOCKED);
  ASSERT_EQ(GoTo(ca, 1), ZQE_OK);
  EXPECT_EQ(ZqeReleaseRecordLock(ca, 0), ZQE_OK);
  EXPECT_EQ(ZqeReleaseRecordLock(ca, 0), ZQE_NOTLOCKED);
  EXPECT_EQ(LockRec(cb, 1), ZQE_OK);
  EXPECT_EQ(NameOf(cb, 1), "a");

  // A write with freeLock gives the lock up; closing the cursor gives all up.
  Rec w(cb);
  ASSERT_EQ(GoTo(cb, 1, w.data()), ZQE_OK);
  w.PutText(2, "b");
  ASSERT_EQ(ZqeModifyRecord(cb, w.data(), 1), ZQE_OK);
  EXPECT_EQ(LockRec(ca, 1), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 1), ZQE_LOCKED);
  ASSERT_EQ(ZqeCloseCursor(&ca), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 1), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 2), ZQE_LOCKEDSESSION);  // still held from above
}

TEST_F(Locks, SecondLockInTheSameSessionIsLockedSession) {
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  hZqeCur ca2 = Open("ORDERS.DB");
  ASSERT_EQ(LockRec(ca, 3), ZQE_OK);
  EXPECT_EQ(LockRec(ca, 3), ZQE_LOCKEDSESSION);
  EXPECT_EQ(LockRec(ca2, 3), ZQE_LOCKEDSESSION);
  EXPECT_EQ(LockRec(ca2, 3, ZQE_RLOCK_PROBE), ZQE_LOCKEDSESSION);
  EXPECT_EQ(Rename(ca2, 3, "x"), ZQE_LOCKEDSESSION);
  EXPECT_EQ(LockRec(cb, 3), ZQE_LOCKED);  // and the other session sees another user
  // A probe that gets the lock gives it back at once with 62 (cursor, 0).
  ASSERT_EQ(LockRec(ca2, 4, ZQE_RLOCK_PROBE), ZQE_OK);
  ASSERT_EQ(ZqeReleaseRecordLock(ca2, 0), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 4), ZQE_OK);
  // 62 with 1 gives every record lock of the cursor up.
  ASSERT_EQ(LockRec(ca, 5), ZQE_OK);
  ASSERT_EQ(ZqeReleaseRecordLock(ca, 1), ZQE_OK);
  EXPECT_EQ(LockRec(ca2, 3), ZQE_OK);
  EXPECT_EQ(LockRec(ca2, 5), ZQE_OK);
  ZqeCloseCursor(&ca2);
}

// Emptying a table deletes every record: a record that another cursor of the session holds
// locked stands in the way as it does for its own delete, and nothing is deleted; the emptying
// cursor's own lock does not.
TEST_F(Locks, EmptyingIsRefusedWhileAnotherCursorOfTheSessionHoldsARecordLock) {
  ASSERT_EQ(ZqeCloseCursor(&cb), ZQE_OK);  // no other user
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  hZqeCur ca2 = Open("ORDERS.DB");
  auto count = [&] {
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(ca, &n), ZQE_OK);
    return n;
  };
  ASSERT_EQ(LockRec(ca2, 4), ZQE_OK);
  EXPECT_EQ(ZqeEmptyTable(db, ca, nullptr, nullptr), ZQE_LOCKEDSESSION);
  EXPECT_EQ(count(), 5u);
  EXPECT_EQ(NameOf(ca, 1), "name1");
  ASSERT_EQ(ZqeReleaseRecordLock(ca2, 1), ZQE_OK);
  ASSERT_EQ(LockRec(ca, 2), ZQE_OK);
  EXPECT_EQ(ZqeEmptyTable(db, ca, nullptr, nullptr), ZQE_OK);
  EXPECT_EQ(count(), 0u);
  ZqeCloseCursor(&ca2);
}

// Whether the session holds the current record's lock (55): any of its cursors counts, the
// other session's lock does not, and a record deleted meanwhile answers so. The end of
// editing (65) gives up the cursor's own record locks only.
TEST_F(Locks, IsRecordLockedAndTheEndOfEditing) {
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  hZqeCur ca2 = Open("ORDERS.DB");
  BOOL locked = TRUE;
  ASSERT_EQ(ZqeSetToBegin(ca), ZQE_OK);
  EXPECT_EQ(ZqeIsRecordLocked(ca, &locked), ZQE_NOCURRREC);
  EXPECT_FALSE(locked);
  EXPECT_EQ(ZqeIsRecordLocked(ca, nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeIsRecordLocked(0, &locked), ZQE_INVALIDHNDL);

  ASSERT_EQ(LockRec(ca, 2), ZQE_OK);
  ASSERT_EQ(LockRec(ca2, 3), ZQE_OK);
  ASSERT_EQ(LockRec(cb, 4), ZQE_OK);
  struct Case {
    hZqeCur* cursor;
    LONG id;
    BOOL locked;
  } cases[] = {
      {&ca, 2, TRUE},    // its own lock
      {&ca2, 2, TRUE},   // another cursor of the session
      {&ca, 3, TRUE},
      {&ca, 4, FALSE},   // the other session's lock
      {&cb, 2, FALSE},   // seen from the other session
      {&cb, 4, TRUE},
      {&ca, 5, FALSE},   // nobody's
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    ASSERT_EQ(GoTo(*k.cursor, k.id), ZQE_OK);
    locked = !k.locked;
    EXPECT_EQ(ZqeIsRecordLocked(*k.cursor, &locked), ZQE_OK);
    EXPECT_EQ(locked, k.locked);
  }

  ASSERT_EQ(LockRec(ca, 1), ZQE_OK);
  ASSERT_EQ(ZqeEndRecordEdits(ca), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 2), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 1), ZQE_OK);
  EXPECT_EQ(LockRec(cb, 3), ZQE_LOCKED);  // ca2's lock stays
  EXPECT_EQ(ZqeEndRecordEdits(0), ZQE_INVALIDHNDL);

  // Record 5, read by ca, deleted by the other session.
  ASSERT_EQ(GoTo(ca, 5), ZQE_OK);
  Rec r(cb);
  ASSERT_EQ(GoTo(cb, 5, r.data()), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(cb, r.data()), ZQE_OK);
  EXPECT_EQ(ZqeIsRecordLocked(ca, &locked), ZQE_DELETED);
  ZqeCloseCursor(&ca2);
}

// What the other session can do while one session holds a table lock of a kind.
TEST_F(Locks, TableLockKindsAgainstTheOtherSession) {
  struct Case {
    WORD held;
    ZqeResult write, read, exclusive, recordLock, modify;
  } cases[] = {
      {ZQE_TLOCK_WRITE, ZQE_LOCKED, ZQE_LOCKED, ZQE_LOCKED, ZQE_LOCKED, ZQE_LOCKED},
      {ZQE_TLOCK_READ, ZQE_LOCKED, ZQE_OK, ZQE_LOCKED, ZQE_LOCKED, ZQE_LOCKED},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.held);
    ASSERT_EQ(ZqeAcquireTableLock(ca, k.held), ZQE_OK);
    EXPECT_EQ(Rename(ca, 1, "own"), ZQE_OK);  // the holder still writes
    EXPECT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_WRITE), k.write);
    ZqeResult rd = ZqeAcquireTableLock(cb, ZQE_TLOCK_READ);
    EXPECT_EQ(rd, k.read);
    if (!rd) {
      ASSERT_EQ(ZqeReleaseTableLock(cb, 0, ZQE_TLOCK_READ), ZQE_OK);
    }
    EXPECT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_EXCLUSIVE), k.exclusive);
    EXPECT_EQ(LockRec(cb, 2), k.recordLock);
    EXPECT_EQ(Rename(cb, 2, "other"), k.modify);
    ASSERT_EQ(ZqeReleaseTableLock(ca, 0, k.held), ZQE_OK);
    EXPECT_EQ(ZqeReleaseTableLock(ca, 0, k.held), ZQE_NOTLOCKED);
    EXPECT_EQ(Rename(cb, 2, "other"), ZQE_OK);
  }
  // Another user's record lock keeps every table lock away.
  ASSERT_EQ(LockRec(cb, 2), ZQE_OK);
  for (WORD kind : {ZQE_TLOCK_WRITE, ZQE_TLOCK_READ, ZQE_TLOCK_EXCLUSIVE})
    EXPECT_EQ(ZqeAcquireTableLock(ca, kind), ZQE_LOCKED) << kind;
  ASSERT_EQ(ZqeReleaseRecordLock(cb, 1), ZQE_OK);
  // Two read locks live side by side, and 61 with 1 releases every lock of the cursor.
  ASSERT_EQ(ZqeAcquireTableLock(ca, ZQE_TLOCK_READ), ZQE_OK);
  ASSERT_EQ(ZqeAcquireTableLock(ca, ZQE_TLOCK_READ), ZQE_OK);
  ASSERT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_READ), ZQE_OK);
  ASSERT_EQ(ZqeReleaseTableLock(cb, 1, 0), ZQE_OK);
  ASSERT_EQ(ZqeReleaseTableLock(ca, 0, ZQE_TLOCK_READ), ZQE_OK);
  EXPECT_EQ(Rename(cb, 2, "x"), ZQE_LOCKED);  // one read lock is still held
  ASSERT_EQ(ZqeReleaseTableLock(ca, 1, 0), ZQE_OK);
  EXPECT_EQ(Rename(cb, 2, "y"), ZQE_OK);
  EXPECT_EQ(ZqeAcquireTableLock(ca, 9), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeAcquireTableLock(0x7777, ZQE_TLOCK_READ), ZQE_INVALIDHNDL);
}

// Batch mode takes the table's write lock for its cursor when nobody stands in the way, so
// its writes need no test each; when another user holds a lock, the batch still begins and
// each write is tested as usual.
TEST_F(Locks, BatchModeHoldsTheWriteLockWhileNobodyStandsInTheWay) {
  ASSERT_EQ(ZqeBeginBatch(ca), ZQE_OK);
  EXPECT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_READ), ZQE_LOCKED);
  EXPECT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_WRITE), ZQE_LOCKED);
  EXPECT_EQ(LockRec(cb, 2), ZQE_LOCKED);
  EXPECT_EQ(Rename(ca, 1, "batch"), ZQE_OK);
  ASSERT_EQ(ZqeEndBatch(ca), ZQE_OK);
  EXPECT_EQ(NameOf(cb, 1), "batch");
  ASSERT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_READ), ZQE_OK);  // given up with the batch

  // The other user's read lock: the batch begins, and its writes are refused until it goes.
  ASSERT_EQ(ZqeBeginBatch(ca), ZQE_OK);
  EXPECT_EQ(Rename(ca, 1, "refused"), ZQE_LOCKED);
  ASSERT_EQ(ZqeReleaseTableLock(cb, 0, ZQE_TLOCK_READ), ZQE_OK);
  EXPECT_EQ(Rename(ca, 1, "late"), ZQE_OK);
  ASSERT_EQ(ZqeEndBatch(ca), ZQE_OK);
  EXPECT_EQ(NameOf(cb, 1), "late");

  // Giving up every lock of the cursor gives the batch's up too; the batch's end is harmless.
  ASSERT_EQ(ZqeBeginBatch(ca), ZQE_OK);
  ASSERT_EQ(ZqeReleaseTableLock(ca, 1, 0), ZQE_OK);
  ASSERT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_READ), ZQE_OK);
  EXPECT_EQ(Rename(ca, 1, "refused"), ZQE_LOCKED);
  ASSERT_EQ(ZqeReleaseTableLock(cb, 0, ZQE_TLOCK_READ), ZQE_OK);
  ASSERT_EQ(ZqeEndBatch(ca), ZQE_OK);
  EXPECT_EQ(ZqeAcquireTableLock(cb, ZQE_TLOCK_WRITE), ZQE_OK);
}

TEST_F(Locks, ExclusiveAndNameLocksKeepTheTableToOneSession) {
  // Neither can be had while the other session has the table open.
  EXPECT_EQ(ZqeAcquireTableLock(ca, ZQE_TLOCK_EXCLUSIVE), ZQE_LOCKED);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  EXPECT_EQ(ZqeAcquireNameLock(db, "ORDERS.DB", "VANDREL"), ZQE_LOCKED);
  ASSERT_EQ(ZqeCloseCursor(&cb), ZQE_OK);

  ASSERT_EQ(ZqeAcquireTableLock(ca, ZQE_TLOCK_EXCLUSIVE), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(b), ZQE_OK);
  hZqeDb dbB = 0;
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &dbB), ZQE_OK);
  hZqeCur c = 0;
  EXPECT_EQ(ZqeOpenTable(dbB, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_TABLEINUSE);
  EXPECT_EQ(ZqeAcquireNameLock(dbB, "ORDERS.DB", "VANDREL"), ZQE_LOCKED);
  ASSERT_EQ(ZqeReleaseTableLock(ca, 0, ZQE_TLOCK_EXCLUSIVE), ZQE_OK);

  // A name lock needs no open cursor and lasts until released.
  ASSERT_EQ(ZqeCloseCursor(&ca), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  ASSERT_EQ(ZqeAcquireNameLock(db, "ORDERS.DB", "VANDREL"), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(b), ZQE_OK);
  EXPECT_EQ(ZqeOpenTable(dbB, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_TABLEINUSE);
  EXPECT_EQ(ZqeReleaseNameLock(dbB, "ORDERS.DB", "VANDREL"), ZQE_NOTLOCKED);
  ASSERT_EQ(ZqeReleaseNameLock(db, "ORDERS.DB", "VANDREL"), ZQE_OK);
  EXPECT_EQ(ZqeReleaseNameLock(db, "ORDERS.DB", "VANDREL"), ZQE_NOTLOCKED);
  ASSERT_EQ(ZqeOpenTable(dbB, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OK);

  // An exclusive open holds the table like an exclusive lock while the cursor is open; an
  // open that another user's hold refuses answers "table in use".
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  ASSERT_EQ(ZqeOpenTable(dbB, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  hZqeCur other = 0;
  EXPECT_EQ(ZqeOpenTable(db, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other), ZQE_TABLEINUSE);
  ASSERT_EQ(ZqeSelectSession(b), ZQE_OK);
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  ASSERT_EQ(ZqeOpenTable(db, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(b), ZQE_OK);
  EXPECT_EQ(ZqeOpenTable(dbB, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), ZQE_TABLEINUSE);
  ASSERT_EQ(ZqeCloseCursor(&other), ZQE_OK);
  ASSERT_EQ(ZqeOpenTable(dbB, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OK);

  // Closing a session gives its name locks up.
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  ASSERT_EQ(ZqeAcquireNameLock(dbB, "ORDERS.DB", "VANDREL"), ZQE_OK);
  ASSERT_EQ(ZqeCloseSession(b), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(a), ZQE_OK);
  EXPECT_EQ(ZqeAcquireNameLock(db, "ORDERS.DB", "VANDREL"), ZQE_OK);
}

std::vector<ZqeLockRec> ListLocks(hZqeCur c, WORD allUsers) {
  hZqeCur list = 0;
  std::vector<ZqeLockRec> out;
  EXPECT_EQ(ZqeOpenLockList(c, allUsers, 1, &list), ZQE_OK);
  ZqeLockRec r;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&r), nullptr) == ZQE_OK) out.push_back(r);
  EXPECT_EQ(ZqeCloseCursor(&list), ZQE_OK);
  return out;
}

int CountType(const std::vector<ZqeLockRec>& v, WORD type) {
  int n = 0;
  for (auto& r : v) n += r.lockType == type;
  return n;
}

TEST_F(Locks, LockCountAndLockList) {
  ASSERT_EQ(ZqeAcquireTableLock(ca, ZQE_TLOCK_WRITE), ZQE_OK);
  ASSERT_EQ(LockRec(ca, 3), ZQE_OK);
  WORD n = 9;
  ASSERT_EQ(ZqeGetLockCount(ca, ZQE_TLOCK_WRITE, &n), ZQE_OK);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(ZqeGetLockCount(cb, ZQE_TLOCK_WRITE, &n), ZQE_OK);
  EXPECT_EQ(n, 1);  // held by another user
  ASSERT_EQ(ZqeGetLockCount(cb, ZQE_TLOCK_READ, &n), ZQE_OK);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(ZqeGetLockCount(ca, 0, &n), ZQE_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(ZqeGetLockCount(ca, 0, nullptr), ZQE_INVALIDPARAM);

  auto mine = ListLocks(ca, 0);
  ASSERT_EQ(mine.size(), 3u);
  EXPECT_EQ(CountType(mine, ZQE_LT_OPEN), 1);
  EXPECT_EQ(CountType(mine, ZQE_LT_WRITE), 1);
  ASSERT_EQ(CountType(mine, ZQE_LT_RECORD), 1);
  char user[32] = {};
  ASSERT_EQ(ZqeGetNetUserName(user), ZQE_OK);
  for (auto& r : mine) {
    EXPECT_EQ(std::string(r.userName), std::string(user).substr(0, 14));
    EXPECT_EQ(WORD(r.session), WORD(a));
    if (r.lockType == ZQE_LT_RECORD) {
      EXPECT_EQ(DWORD(r.recNum), 3u);  // the table's third row
    }
  }
  auto all = ListLocks(cb, 1);
  EXPECT_EQ(all.size(), 4u);  // and the other session's open
  EXPECT_EQ(CountType(all, ZQE_LT_OPEN), 2);
  EXPECT_EQ(ListLocks(cb, 0).size(), 1u);
}

TEST_F(Locks, WritingARecordChangedOrDeletedSinceItWasReadIsRefused) {
  Rec ra(ca), rb(cb);
  ASSERT_EQ(GoTo(ca, 1, ra.data()), ZQE_OK);
  ASSERT_EQ(GoTo(cb, 1, rb.data()), ZQE_OK);
  rb.PutText(2, "first");
  ASSERT_EQ(ZqeModifyRecord(cb, rb.data(), 0), ZQE_OK);
  rb.PutText(2, "second");  // the writer's own earlier write does not count
  ASSERT_EQ(ZqeModifyRecord(cb, rb.data(), 0), ZQE_OK);
  ra.PutText(2, "lost");
  EXPECT_EQ(ZqeModifyRecord(ca, ra.data(), 0), ZQE_CHANGED);
  EXPECT_EQ(NameOf(cb, 1), "second");
  // After reading again the write goes through.
  ASSERT_EQ(GoTo(ca, 1, ra.data()), ZQE_OK);
  ra.PutText(2, "third");
  EXPECT_EQ(ZqeModifyRecord(ca, ra.data(), 0), ZQE_OK);
  EXPECT_EQ(NameOf(cb, 1), "third");

  ASSERT_EQ(GoTo(ca, 2, ra.data()), ZQE_OK);
  ASSERT_EQ(GoTo(cb, 2, rb.data()), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(cb, rb.data()), ZQE_OK);
  ra.PutText(2, "late");
  EXPECT_EQ(ZqeModifyRecord(ca, ra.data(), 0), ZQE_DELETED);
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(ca, &count), ZQE_OK);
  EXPECT_EQ(count, 4u);
}

TEST_F(Locks, ReadBatchReturnsToItsPosition) {
  Rec r(ca);
  ASSERT_EQ(GoTo(ca, 3), ZQE_OK);
  ASSERT_EQ(ZqeBeginReadBatch(ca, 1, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSetToBegin(ca), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(ca, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeEndReadBatch(ca), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(ca, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 3);
  EXPECT_EQ(ZqeEndReadBatch(ca), ZQE_INVALIDPARAM);  // no batch is open
  EXPECT_EQ(ZqeSetRefreshRange(ca, 0, 20), ZQE_OK);
}

TEST_F(Locks, UserListNamesThisUser) {
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenUserList(&list), ZQE_OK);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(list, &n), ZQE_OK);
  ASSERT_EQ(n, 2u);  // sessions a and b each have the folder open
  ZqeUserRec u;
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&u), nullptr), ZQE_OK);
  char user[32] = {};
  ASSERT_EQ(ZqeGetNetUserName(user), ZQE_OK);
  EXPECT_EQ(std::string(u.userName), std::string(user).substr(0, 14));
  EXPECT_NE(WORD(u.netSession), 0);  // the session's slot in the folder's user file
  ZqeCloseCursor(&list);
}

}  // namespace lock_test
