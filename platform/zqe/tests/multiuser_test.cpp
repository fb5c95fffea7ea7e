// Two processes on one table. The second process is this test program run again with a
// filter for one of the Child tests and the folder and role in the environment; the
// Child tests skip themselves in an ordinary run.
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "lock_fixture.h"
#include "testsupport/child.h"

using namespace zqetest;

namespace multiuser_test {

constexpr const char* kDirVar = "ZQE_MULTIUSER_DIR";
constexpr const char* kDbaseVar = "ZQE_MULTIUSER_DBASE";  // the table is ORDERS.DBF, through its tag ID

// Opens the table of the test: ORDERS.DB, or the dBASE table ORDERS.DBF on its tag ID.
ZqeResult OpenOrders(hZqeDb db, bool dbase, hZqeCur* cur) {
  if (dbase) return ZqeOpenTable(db, "ORDERS.DBF", "DBASE", "ORDERS.MDX", "ID", 0, 0, 0, 2, 0, nullptr, cur);
  return ZqeOpenTable(db, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, cur);
}

// ---- The second process -----------------------------------------------------------------

class Child : public ::testing::Test {
 protected:
  std::string dir;
  hZqeDb db = 0;
  hZqeCur cur = 0;
  void SetUp() override {
    const char* d = std::getenv(kDirVar);
    if (!d) GTEST_SKIP() << "runs only as the second process of a multi-user test";
    dir = d;
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
    std::string dos = vrplat::DosPathOf(dir);
    ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
    ASSERT_EQ(OpenOrders(db, std::getenv(kDbaseVar) != nullptr, &cur), ZQE_OK);
  }
  void TearDown() override {
    if (std::getenv(kDirVar)) ZqeExit();
  }
  void Signal(const char* name) { std::ofstream(dir + "/" + name) << "1"; }
};

// Locks the record with ID 1, says so, and waits to be killed.
TEST_F(Child, HoldLock) {
  ASSERT_EQ(GoTo(cur, 1), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(cur, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  Signal("locked");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Renames the record with ID 1 and deletes the one with ID 2.
TEST_F(Child, Write) {
  Rec r(cur);
  ASSERT_EQ(GoTo(cur, 1, r.data()), ZQE_OK);
  r.PutText(2, "child");
  ASSERT_EQ(ZqeModifyRecord(cur, r.data(), 0), ZQE_OK);
  ASSERT_EQ(GoTo(cur, 2, r.data()), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(cur, r.data()), ZQE_OK);
  Signal("written");
}

// Makes the folder "priv" its private directory, says so, and waits to be killed.
TEST_F(Child, HoldPrivateDir) {
  ASSERT_EQ(ZqeSetPrivateDir(vrplat::DosPathOf(dir + "/priv").c_str()), ZQE_OK);
  Signal("claimed");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Holds the table open (ZQE_MULTIUSER_HOLD "open"), with the record lock of ID 1 ("record")
// or with a write table lock ("write") until told to let go, then reads every record
// through the cursor it held all along.
TEST_F(Child, HoldTableThenRead) {
  const char* how = std::getenv("ZQE_MULTIUSER_HOLD");
  ASSERT_TRUE(how);
  if (std::string(how) == "record") {
    ASSERT_EQ(GoTo(cur, 1), ZQE_OK);
    ASSERT_EQ(ZqeGetRecord(cur, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  } else if (std::string(how) == "write") {
    ASSERT_EQ(ZqeAcquireTableLock(cur, ZQE_TLOCK_WRITE), ZQE_OK);
  }
  Signal("held");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (access((dir + "/release").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Rec r(cur);
  ASSERT_EQ(ZqeSetToBegin(cur), ZQE_OK);
  LONG n = 0;
  while (ZqeGetNextRecord(cur, 0, r.data(), nullptr) == ZQE_OK) {
    ++n;
    ASSERT_EQ(r.Get<LONG>(1), n);
    ASSERT_EQ(r.Text(2), "name" + std::to_string(n));
  }
  ASSERT_EQ(n, 5);
  Signal("intact");
}

// ---- The first process ------------------------------------------------------------------

class MultiUser : public LockDir {
 protected:
  bool dbase = false;  // the tests run over ORDERS.DBF, made with the same records
  void SetUp() override {
    LockDir::SetUp();
    MakeTable(5);
    ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
  }
  void UseDbase() {
    dbase = true;
    std::vector<ZqeFieldDesc> f = {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 20)};
    ZqeIndexDesc tag;
    std::memset(&tag, 0, sizeof tag);
    std::strcpy(tag.name, "ORDERS.MDX");
    std::strcpy(tag.tagName, "ID");
    std::strcpy(tag.keyExp, "ID");
    tag.expIdx = tag.maintained = 1;
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "ORDERS.DBF");
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = 1;
    b.indexes = &tag;
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
    hZqeCur c = Orders();
    Rec r(c);
    for (LONG i = 1; i <= 5; i++) {
      r.Clear();
      r.Put<LONG>(1, i);
      r.PutText(2, ("name" + std::to_string(i)).c_str());
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  }
  const char* TableName() const { return dbase ? "ORDERS.DBF" : "ORDERS.DB"; }
  hZqeCur Orders() {
    hZqeCur c = 0;
    EXPECT_EQ(OpenOrders(db, dbase, &c), ZQE_OK);
    return c;
  }
  void RecordLockOfAnotherProcess();
  void WritesOfAnotherProcess();
  pid_t Start(const char* childTest) {
    std::vector<std::string> add{std::string(kDirVar) + "=" + dir};
    if (dbase) add.push_back(std::string(kDbaseVar) + "=1");
    return testsupport::StartSelf(std::string("Child.") + childTest, add);
  }
  bool WaitFor(const char* name, int seconds = 60) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (access((dir + "/" + name).c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static int ExitCode(pid_t pid) {
    const int answer = testsupport::WaitChild(pid);
    return answer >= 128 ? -1 : answer;  // a signal that ended it is no exit code
  }
};

DWORD WINAPI CountRefresh(DWORD, ULONG_PTR client, void*) {
  ++*reinterpret_cast<int*>(client);
  return 0;
}

void MultiUser::RecordLockOfAnotherProcess() {
  hZqeCur c = Orders();
  pid_t child = Start("HoldLock");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitFor("locked"));
  ASSERT_EQ(GoTo(c, 1), ZQE_OK);

  ASSERT_EQ(ZqeSetRetryPeriod(1), ZQE_OK);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ZqeGetRecord(c, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_LOCKED);
  auto waited = std::chrono::steady_clock::now() - t0;
  // The conflict names the table and the other process's user, for the callers' message.
  char table[128] = {}, user[128] = {}, me[32] = {};
  ASSERT_EQ(ZqeGetErrorContext(3, table), ZQE_OK);
  ASSERT_EQ(ZqeGetErrorContext(6, user), ZQE_OK);
  ASSERT_EQ(ZqeGetNetUserName(me), ZQE_OK);
  EXPECT_STREQ(table, TableName());
  EXPECT_STREQ(user, me);
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_LT(waited, std::chrono::seconds(10));
  ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
  Rec r(c);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.PutText(2, "parent");
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_LOCKED);
  EXPECT_EQ(ZqeAcquireTableLock(c, ZQE_TLOCK_WRITE), ZQE_LOCKED);
  // The other process's lock shows in the list of every user's locks.
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenLockList(c, 1, 1, &list), ZQE_OK);
  ZqeLockRec l;
  bool seen = false;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&l), nullptr) == ZQE_OK)
    seen |= l.lockType == ZQE_LT_RECORD && l.recNum == 1;
  EXPECT_TRUE(seen);
  ZqeCloseCursor(&list);

  ASSERT_EQ(kill(child, SIGKILL), 0);
  EXPECT_EQ(testsupport::WaitChild(child), 128 + SIGKILL);
  // The kernel gave the dead process's lock up: no retry is needed.
  EXPECT_EQ(ZqeGetRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);
  r.PutText(2, "parent");
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
}

void MultiUser::WritesOfAnotherProcess() {
  hZqeCur c = Orders();
  int refreshed = 0;
  ASSERT_EQ(ZqeRegisterCallback(c, ZQE_CB_RECORDSCHANGED, ULONG_PTR(&refreshed), 0, nullptr, &CountRefresh), ZQE_OK);
  ASSERT_EQ(ZqeRefreshCursors(), ZQE_OK);
  EXPECT_EQ(refreshed, 0);  // nothing changed yet
  // Read records 1 and 2 and leave the walk open on record 2.
  Rec r1(c), r2(c);
  ASSERT_EQ(GoTo(c, 1, r1.data()), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r2.data(), nullptr), ZQE_OK);
  ASSERT_EQ(r2.Get<LONG>(1), 2);

  pid_t child = Start("Write");
  ASSERT_GT(child, 0);
  ASSERT_EQ(ExitCode(child), 0);
  ASSERT_TRUE(WaitFor("written", 1));

  ASSERT_EQ(ZqeRefreshCursors(), ZQE_OK);
  EXPECT_EQ(refreshed, 1);
  ASSERT_EQ(ZqeRefreshCursors(), ZQE_OK);
  EXPECT_EQ(refreshed, 1);  // once per change
  // The cursor still stands on record 2, which the other process deleted.
  r2.PutText(2, "late");
  EXPECT_EQ(ZqeModifyRecord(c, r2.data(), 0), ZQE_DELETED);
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 4u);

  // A write over what the other process changed or deleted is refused; its value stays.
  ASSERT_EQ(GoTo(c, 1), ZQE_OK);
  r1.PutText(2, "parent");
  EXPECT_EQ(ZqeModifyRecord(c, r1.data(), 0), ZQE_CHANGED);
  Rec now(c);
  ASSERT_EQ(GoTo(c, 1, now.data()), ZQE_OK);
  EXPECT_EQ(now.Text(2), "child");
  // After reading it again the write goes through.
  now.PutText(2, "parent");
  EXPECT_EQ(ZqeModifyRecord(c, now.data(), 0), ZQE_OK);

  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  Rec walk(c);
  std::vector<LONG> ids;
  while (ZqeGetNextRecord(c, 0, walk.data(), nullptr) == ZQE_OK) ids.push_back(walk.Get<LONG>(1));
  EXPECT_EQ(ids, (std::vector<LONG>{1, 3, 4, 5}));
}

TEST_F(MultiUser, RecordLockOfAnotherProcessHoldsForTheRetryPeriodAndDiesWithIt) { RecordLockOfAnotherProcess(); }

TEST_F(MultiUser, AnotherProcessesWritesShowOnRefreshAndAreNotLost) { WritesOfAnotherProcess(); }

// A dBASE table has the record and table locks of a native one between processes, and
// another process's writes show and are not lost over it the same way.
TEST_F(MultiUser, ADbaseTablesRecordLockOfAnotherProcessHoldsAndDiesWithIt) {
  UseDbase();
  RecordLockOfAnotherProcess();
}

TEST_F(MultiUser, AnotherProcessesWritesOfADbaseTableShowAndAreNotLost) {
  UseDbase();
  WritesOfAnotherProcess();
}

// A private directory is one process's own: the answers and temporary tables there are its
// own, and another process's session that asks for the folder is refused with "directory
// busy" (which the desktop shows as a private directory already in use) and keeps the one it
// had. Sessions of one process share theirs; the claim dies with the process that held it.
TEST_F(MultiUser, APrivateDirectoryIsOneProcesssOwn) {
  const std::string other = vrplat::DosPathOf(dir + "/priv"), mine = vrplat::DosPathOf(dir + "/mine");
  ASSERT_EQ(mkdir((dir + "/priv").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/mine").c_str(), 0700), 0);
  ASSERT_EQ(ZqeSetPrivateDir(mine.c_str()), ZQE_OK);
  pid_t child = Start("HoldPrivateDir");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitFor("claimed"));

  EXPECT_EQ(ZqeSetPrivateDir(other.c_str()), ZQE_DIRBUSY);
  EXPECT_EQ(ZqeSetPrivateDir(other.c_str()), ZQE_DIRBUSY) << "asked again, still refused";
  hZqeSes first = 0, second = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  ASSERT_EQ(ZqeNewSession("second", &second), ZQE_OK);
  EXPECT_EQ(ZqeSetPrivateDir(mine.c_str()), ZQE_OK) << "a second session of this process shares it";
  EXPECT_EQ(ZqeSetPrivateDir(other.c_str()), ZQE_DIRBUSY);
  ASSERT_EQ(ZqeCloseSession(second), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(first), ZQE_OK);

  testsupport::StopChild(child, SIGKILL);
  EXPECT_EQ(ZqeSetPrivateDir(other.c_str()), ZQE_OK) << "the dead process's claim is given up";
  // Leaving a folder gives it up: the next process may have it.
  EXPECT_EQ(ZqeSetPrivateDir(mine.c_str()), ZQE_OK);
  unlink((dir + "/claimed").c_str());
  child = Start("HoldPrivateDir");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitFor("claimed"));
  testsupport::StopChild(child, SIGKILL);
}

// Every operation that removes or replaces a whole table is refused while another process
// has the table open, holds one of its records or its write lock; the holder's records
// stay, and the file stays sound for any SQLite tool.
TEST_F(MultiUser, WholeTableOperationsLeaveATableAnotherProcessHolds) {
  ASSERT_EQ(Create("OTHER.DB", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}),
            ZQE_OK);
  Sql("OTHER.DB", "INSERT INTO records(ID, NAME) VALUES (7, 'seven'), (8, 'eight')");
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "OTHER.DB");
  std::strcpy(dst.tableName, "ORDERS.DB");
  src.db = dst.db = db;
  // The table the last refusal named (as the caller named it, or its DOS path).
  auto conflictTable = [] {
    char table[300] = {};
    EXPECT_EQ(ZqeGetErrorContext(3, table), ZQE_OK);
    return std::string(table);
  };
  std::string named;
  struct Case {
    const char* what;
    std::function<ZqeResult()> run;
  } cases[] = {
      {"delete", [&] { return ZqeDeleteTable(db, "ORDERS.DB", nullptr); }},
      {"rename", [&] { return ZqeRenameTable(db, "ORDERS.DB", nullptr, "MOVED.DB"); }},
      {"copy over", [&] { return ZqeCopyTable(db, 1, "OTHER.DB", nullptr, "ORDERS.DB"); }},
      {"create over", [&] { return Create("ORDERS.DB", {Fld("X", ZQE_FLD_LONG)}, {}, 1); }},
      {"batch copy over",
       [&] {
         return ZqeBatchMove(&src, 0, &dst, 0, ZQE_BAT_COPY, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, 0, 0, nullptr, 1);
       }},
      {"SQL DROP TABLE", [&] { return ZqeSqlExecDirect(db, ZQE_LANG_SQL, "DROP TABLE \"ORDERS.DB\"", nullptr); }},
      {"query answer",
       [&] {
         hZqeStmt q = 0;
         ZqeResult r = ZqeQryPrepare(
             db, ZQE_LANG_QBE, "Query\nANSWER: ORDERS.DB\n\nOTHER.DB | ID | NAME |\n | Check | Check |\n\nEndQuery\n",
             0, &q);
         if (!r) r = ZqeQryRun(q);
         named = conflictTable();
         ZqeQryFree(&q);
         return r;
       }},
      {"answer of a cursor",
       [&] {
         hZqeCur c = Open("OTHER.DB");
         ZqeResult r = ZqeQryInstantiateAnswer(0, c, "ORDERS.DB", nullptr, 1, nullptr);
         named = conflictTable();
         ZqeCloseCursor(&c);
         return r;
       }},
  };
  bool shell = access(StockShell(), X_OK) == 0;
  if (!shell) std::printf("note: %s is missing; the integrity checks in the stock shell are skipped\n", StockShell());
  for (const char* how : {"open", "record", "write"}) {
    SCOPED_TRACE(how);
    unlink((dir + "/held").c_str());
    unlink((dir + "/release").c_str());
    unlink((dir + "/intact").c_str());
    setenv("ZQE_MULTIUSER_HOLD", how, 1);
    pid_t child = Start("HoldTableThenRead");
    unsetenv("ZQE_MULTIUSER_HOLD");
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitFor("held"));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      named.clear();
      ZqeResult r = c.run();
      EXPECT_TRUE(r == ZQE_TABLEINUSE || r == ZQE_LOCKED) << r;
      if (named.empty()) named = conflictTable();
      EXPECT_TRUE(named.size() >= 9 && strcasecmp(named.c_str() + named.size() - 9, "ORDERS.DB") == 0) << named;
      EXPECT_EQ(Sql("ORDERS.DB", "SELECT count(*) FROM records WHERE NAME = 'name' || ID AND ID BETWEEN 1 AND 5"), 5);
      EXPECT_FALSE(Exists("MOVED.DB"));
      if (shell) {
        EXPECT_EQ(RunStockShell(dir + "/ORDERS.DB", "PRAGMA integrity_check"), "ok");
      }
    }
    std::ofstream(dir + "/release") << "1";
    EXPECT_EQ(ExitCode(child), 0);
    EXPECT_TRUE(WaitFor("intact", 1)) << "the holder's cursor read other records";
  }
  // Once nobody holds it, the same operations go through.
  EXPECT_EQ(ZqeRenameTable(db, "ORDERS.DB", nullptr, "MOVED.DB"), ZQE_OK);
  EXPECT_EQ(ZqeDeleteTable(db, "MOVED.DB", nullptr), ZQE_OK);
}

}  // namespace multiuser_test
