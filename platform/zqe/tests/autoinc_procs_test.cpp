// Auto-increment numbers are unique over every process that inserts into a table, with
// and without transactions. Four processes (this test program run again with a filter for
// the Inserter test and the folder, table and mode in the environment) insert at once.
// bench/ has the same run at full size.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace autoinc_procs_test {

constexpr const char* kDirVar = "ZQE_AUTOINC_DIR";
constexpr const char* kTableVar = "ZQE_AUTOINC_TABLE";
constexpr const char* kModeVar = "ZQE_AUTOINC_MODE";  // "plain", "batch" or "transaction"
constexpr int kProcesses = 4;
constexpr int kInserts = 1000;  // per process
constexpr int kPerTransaction = 50;

// ---- The inserting processes ----------------------------------------------------------

TEST(AutoIncInserter, Insert) {
  const char* d = std::getenv(kDirVar);
  if (!d) GTEST_SKIP() << "runs only as one of the processes of an auto-increment test";
  std::string table = std::getenv(kTableVar), mode = std::getenv(kModeVar);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSetRetryPeriod(30), ZQE_OK);
  hZqeDb db = 0;
  std::string dos = vrplat::DosPathOf(d);
  ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  hZqeCur c = 0;
  ASSERT_EQ(ZqeOpenTable(db, table.c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
  Rec r(c);
  hZqeXact x = 0;
  for (int i = 0; i < kInserts; i++) {
    bool group = mode != "plain" && i % kPerTransaction == 0;
    if (group && mode == "transaction") {
      ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), ZQE_OK);
    }
    if (group && mode == "batch") {
      ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
    }
    r.Clear();
    r.Put<LONG>(2, LONG(getpid()));
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << i;
    bool last = mode != "plain" && (i % kPerTransaction == kPerTransaction - 1 || i + 1 == kInserts);
    if (last && mode == "transaction") {
      ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK);
    }
    if (last && mode == "batch") {
      ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
    }
  }
  ASSERT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  ZqeExit();
}

// ---- The test ------------------------------------------------------------------------

class AutoIncProcesses : public ZqeDir {
 protected:
  // Runs the inserters at once; true when each of them finished without a failure.
  bool Run(const char* table, const char* mode) {
    std::vector<pid_t> kids;
    for (int i = 0; i < kProcesses; i++) {
      kids.push_back(testsupport::StartSelf(
          "AutoIncInserter.Insert",
          {std::string(kDirVar) + "=" + dir, std::string(kTableVar) + "=" + table, std::string(kModeVar) + "=" + mode},
          testsupport::Quiet()));  // the test's report is enough
    }
    bool ok = true;
    for (pid_t pid : kids) ok = testsupport::WaitChild(pid) == 0 && ok;
    return ok;
  }
  // Rows and distinct numbers, read with SQLite itself.
  void Counts(const char* file, long* rows, long* distinct, long* top) {
    sqlite3* s = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir + "/" + file).c_str(), &s, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(s, "SELECT count(*), count(DISTINCT \"Seq\"), max(\"Seq\") FROM records", -1, &q, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    *rows = sqlite3_column_int64(q, 0);
    *distinct = sqlite3_column_int64(q, 1);
    *top = sqlite3_column_int64(q, 2);
    sqlite3_finalize(q);
    sqlite3_close(s);
  }
};

TEST_F(AutoIncProcesses, NumbersAreUniqueOverEveryProcess) {
  struct Case {
    const char* table;
    bool keyed;  // the number is the primary key
    const char* mode;
  } cases[] = {
      {"PLAIN", false, "plain"}, {"KEYED", true, "plain"}, {"XACT", true, "transaction"}, {"BATCH", false, "batch"}};
  for (auto& cs : cases) {
    std::vector<ZqeIndexDesc> ix;
    if (cs.keyed) ix.push_back(Idx(nullptr, {1}));
    ASSERT_EQ(Create(cs.table, {Fld("Seq", ZQE_FLD_LONG, ZQE_SUB_AUTOINC), Fld("Pid", ZQE_FLD_LONG)}, ix), ZQE_OK);
    ASSERT_TRUE(Run(cs.table, cs.mode)) << cs.table;
    long rows = 0, distinct = 0, top = 0;
    Counts((std::string(cs.table) + ".DB").c_str(), &rows, &distinct, &top);
    EXPECT_EQ(rows, kProcesses * kInserts) << cs.table;
    EXPECT_EQ(distinct, rows) << cs.table;
    EXPECT_EQ(top, rows) << cs.table << ": no number is skipped";
  }
}

}  // namespace autoinc_procs_test
