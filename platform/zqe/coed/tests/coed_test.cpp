// The co-editing library: an edit holds the record lock against another session, a commit
// writes the edit buffer and gives the lock up (or keeps it when asked), undo drops the
// edit, and the mode follows.
#include "lock_fixture.h"
#include "zqe/coed.h"

using namespace zqetest;

namespace coed_test {

class Coed : public LockDir {
 protected:
  hZqeCur mine = 0, theirs = 0;
  void SetUp() override {
    LockDir::SetUp();
    MakeTable(5);
    ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
    mine = Open("ORDERS.DB");
    Session(0);
    theirs = Open("ORDERS.DB");
    ASSERT_EQ(DbiBeginCoed(mine), ZQE_OK);
  }
  WORD Mode() {
    WORD m = 99;
    EXPECT_EQ(DbiGetCoedMode(mine, &m), ZQE_OK);
    return m;
  }
  ZqeResult TheirLock(LONG id) {
    if (ZqeResult r = GoTo(theirs, id)) return r;
    ZqeResult r = ZqeGetRecord(theirs, ZQE_RLOCK_WRITE, nullptr, nullptr);
    if (!r) ZqeReleaseRecordLock(theirs, 0);
    return r;
  }
  std::string TheirName(LONG id) {
    Rec r(theirs);
    EXPECT_EQ(GoTo(theirs, id, r.data()), ZQE_OK);
    return r.Text(2);
  }
};

TEST_F(Coed, EditLocksAndCommitWritesTheBufferAndFreesTheLock) {
  EXPECT_EQ(Mode(), COED_MODE_BROWSE);
  ASSERT_EQ(GoTo(mine, 2), ZQE_OK);
  Rec buf(mine);
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  EXPECT_EQ(buf.Text(2), "name2");  // the edit buffer holds the record
  EXPECT_EQ(Mode(), COED_MODE_EDIT);
  EXPECT_EQ(TheirLock(2), ZQE_LOCKED);
  buf.PutText(2, "edited");
  ASSERT_EQ(ZqeSetToBegin(mine), ZQE_OK);  // the commit goes back to the edited record
  WORD moved = 9;
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 0, &moved), ZQE_OK);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(Mode(), COED_MODE_BROWSE);
  EXPECT_EQ(TheirLock(2), ZQE_OK);
  EXPECT_EQ(TheirName(2), "edited");
  // Nothing being edited: a commit has nothing to do.
  EXPECT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_OK);
}

TEST_F(Coed, ChangingTheKeyReportsTheRecordMoved) {
  ASSERT_EQ(GoTo(mine, 1), ZQE_OK);
  Rec buf(mine);
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  buf.Put<LONG>(1, 99);
  WORD moved = 0;
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 0, &moved), ZQE_OK);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(TheirName(99), "name1");
}

TEST_F(Coed, KeepingTheLockAndUndo) {
  ASSERT_EQ(GoTo(mine, 3), ZQE_OK);
  Rec buf(mine);
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  buf.PutText(2, "kept");
  ASSERT_EQ(DbiCommitCoedRecord(mine, 0, 1, nullptr), ZQE_OK);  // posted, still editing
  EXPECT_EQ(Mode(), COED_MODE_EDIT);
  EXPECT_EQ(TheirLock(3), ZQE_LOCKED);
  EXPECT_EQ(TheirName(3), "kept");
  buf.PutText(2, "again");
  ASSERT_EQ(DbiCommitCoedRecord(mine, 0, 0, nullptr), ZQE_OK);  // posted, lock held
  EXPECT_EQ(Mode(), COED_MODE_HELD);
  EXPECT_EQ(TheirLock(3), ZQE_LOCKED);
  // Editing the held record again keeps the caller's changes in its buffer.
  buf.PutText(2, "dropped");
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  EXPECT_EQ(buf.Text(2), "dropped");
  ASSERT_EQ(DbiUndoCoed(mine), ZQE_OK);
  EXPECT_EQ(Mode(), COED_MODE_BROWSE);
  EXPECT_EQ(TheirLock(3), ZQE_OK);
  EXPECT_EQ(TheirName(3), "again");
}

TEST_F(Coed, ARecordLockedByAnotherUserCannotBeEdited) {
  ASSERT_EQ(GoTo(theirs, 4), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(theirs, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  ASSERT_EQ(GoTo(mine, 4), ZQE_OK);
  Rec buf(mine);
  EXPECT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_LOCKED);
  EXPECT_EQ(Mode(), COED_MODE_BROWSE);
  ASSERT_EQ(ZqeReleaseRecordLock(theirs, 0), ZQE_OK);
  EXPECT_EQ(DbiEditCoedRecord(mine, nullptr), ZQE_OK);  // the library's own buffer
  // Ending co-editing gives the lock up.
  hZqeCur h = mine;
  ASSERT_EQ(DbiEndCoed(&h), ZQE_OK);
  EXPECT_EQ(Mode(), COED_MODE_NONE);
  EXPECT_EQ(TheirLock(4), ZQE_OK);
}

TEST_F(Coed, RefreshBracketAndBadHandles) {
  EXPECT_EQ(DbiBeginRefresh(mine), ZQE_OK);
  hZqeCur h = mine;
  EXPECT_EQ(DbiEndRefresh(&h), ZQE_OK);
  WORD m = 0;
  for (hZqeCur bad : {hZqeCur(0), hZqeCur(0x7777)}) {
    EXPECT_EQ(DbiBeginCoed(bad), ZQE_INVALIDHNDL);
    EXPECT_EQ(DbiEditCoedRecord(bad, nullptr), ZQE_INVALIDHNDL);
    EXPECT_EQ(DbiCommitCoedRecord(bad, 1, 0, nullptr), ZQE_INVALIDHNDL);
    EXPECT_EQ(DbiUndoCoed(bad), ZQE_INVALIDHNDL);
    EXPECT_EQ(DbiBeginRefresh(bad), ZQE_INVALIDHNDL);
    EXPECT_EQ(DbiGetCoedMode(bad, &m), ZQE_INVALIDHNDL);
  }
  EXPECT_EQ(DbiEndCoed(nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(DbiEndRefresh(nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(DbiGetCoedMode(mine, nullptr), ZQE_INVALIDPARAM);
  // Editing with no current record fails and holds nothing.
  ASSERT_EQ(ZqeSetToBegin(mine), ZQE_OK);
  EXPECT_EQ(DbiEditCoedRecord(mine, nullptr), ZQE_BOF);
  EXPECT_EQ(Mode(), COED_MODE_BROWSE);
}

}  // namespace coed_test
