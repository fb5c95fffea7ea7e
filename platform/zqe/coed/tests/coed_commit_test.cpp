// Commits of the co-editing library against other users' changes: a change that another
// writer made meanwhile is merged and answered with the retry code, one that collides with
// the edit or a deleted record fails for good, and an edit begun without a buffer commits
// the buffer the caller read the record into.
#include <sqlite3.h>

#include "lock_fixture.h"
#include "zqe/coed.h"

using namespace zqetest;

namespace coed_commit_test {

class CoedCommit : public LockDir {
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
  // A writer that goes round the engine's locks, straight into the table file.
  void Outside(const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/ORDERS.DB").c_str(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
  }
  std::string TheirName(LONG id) {
    Rec r(theirs);
    EXPECT_EQ(GoTo(theirs, id, r.data()), ZQE_OK);
    return r.Text(2);
  }
};

TEST_F(CoedCommit, WithoutABufferTheCallersReReadBufferIsCommitted) {
  ASSERT_EQ(GoTo(mine, 2), ZQE_OK);
  ASSERT_EQ(DbiEditCoedRecord(mine, nullptr), ZQE_OK);
  Rec form(mine);  // the forms engine re-reads into its own buffer and edits it there
  ASSERT_EQ(ZqeGetRecord(mine, 0, form.data(), nullptr), ZQE_OK);
  form.PutText(2, "form");
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_OK);
  EXPECT_EQ(TheirName(2), "form");
  // Without a re-read the library's own copy is written: the record stays as it was.
  ASSERT_EQ(GoTo(mine, 3), ZQE_OK);
  ASSERT_EQ(DbiEditCoedRecord(mine, nullptr), ZQE_OK);
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_OK);
  EXPECT_EQ(TheirName(3), "name3");
  // Keeping the edit, a second re-read and commit write the newer buffer.
  ASSERT_EQ(GoTo(mine, 4), ZQE_OK);
  ASSERT_EQ(DbiEditCoedRecord(mine, nullptr), ZQE_OK);
  Rec again(mine);
  ASSERT_EQ(ZqeGetRecord(mine, 0, again.data(), nullptr), ZQE_OK);
  again.PutText(2, "one");
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 1, nullptr), ZQE_OK);
  EXPECT_EQ(TheirName(4), "one");
  Rec later(mine);
  ASSERT_EQ(ZqeGetRecord(mine, 0, later.data(), nullptr), ZQE_OK);
  later.PutText(2, "two");
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_OK);
  EXPECT_EQ(TheirName(4), "two");
}

TEST_F(CoedCommit, AnotherWritersChangeIsMergedAndTheSecondCommitWritesBoth) {
  ASSERT_EQ(GoTo(mine, 2), ZQE_OK);
  Rec buf(mine);
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  buf.Put<LONG>(1, 20);  // this user changes the key
  Outside("UPDATE records SET \"NAME\" = 'outside' WHERE \"ID\" = 2");
  WORD moved = 9;
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 0, &moved), COED_ERR_RETRY);
  EXPECT_EQ(buf.Text(2), "outside");  // their change is in the edit now
  EXPECT_EQ(buf.Get<LONG>(1), 20);
  WORD mode = 0;
  ASSERT_EQ(DbiGetCoedMode(mine, &mode), ZQE_OK);
  EXPECT_EQ(mode, COED_MODE_EDIT);          // the edit and its lock stay
  ASSERT_EQ(ZqeForceReread(mine), ZQE_OK);  // what the caller does on the retry code
  ASSERT_EQ(DbiCommitCoedRecord(mine, 1, 0, &moved), ZQE_OK);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(TheirName(20), "outside");
  EXPECT_EQ(GoTo(theirs, 2), ZQE_KEYOUTOFRANGE);
}

TEST_F(CoedCommit, CollidingChangesAndADeletedRecordFailForGood) {
  ASSERT_EQ(GoTo(mine, 3), ZQE_OK);
  Rec buf(mine);
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  buf.PutText(2, "mine");
  Outside("UPDATE records SET \"NAME\" = 'theirs' WHERE \"ID\" = 3");
  EXPECT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_CHANGED);
  EXPECT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_CHANGED);  // stays failed
  EXPECT_EQ(TheirName(3), "theirs");                                 // nothing of the edit was written
  ASSERT_EQ(DbiUndoCoed(mine), ZQE_OK);

  // The same value written by both is no collision.
  ASSERT_EQ(GoTo(mine, 4), ZQE_OK);
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  buf.PutText(2, "same");
  Outside("UPDATE records SET \"NAME\" = 'same' WHERE \"ID\" = 4");
  EXPECT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), COED_ERR_RETRY);
  EXPECT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_OK);

  ASSERT_EQ(GoTo(mine, 5), ZQE_OK);
  ASSERT_EQ(DbiEditCoedRecord(mine, buf.data()), ZQE_OK);
  Outside("DELETE FROM records WHERE \"ID\" = 5");
  EXPECT_EQ(DbiCommitCoedRecord(mine, 1, 0, nullptr), ZQE_DELETED);
  EXPECT_EQ(DbiUndoCoed(mine), ZQE_OK);
  WORD mode = 0;
  ASSERT_EQ(DbiGetCoedMode(mine, &mode), ZQE_OK);
  EXPECT_EQ(mode, COED_MODE_BROWSE);
}

}  // namespace coed_commit_test
