// Changing queries of several processes on disjoint records of one table at once lose
// nothing: two processes each change their own records with CHANGETO while a third
// inserts and deletes its own with Insert and Delete queries, round after round. The
// processes are this test program run again with a filter for the Worker test; each keeps
// its session open over every round and waits on a pipe for the round to start, so the
// queries of a round run at the same moment, and tells its answer back on another pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace qbe_concurrency_test {

constexpr const char* kDirVar = "ZQE_QBECONC_DIR";
constexpr const char* kRoleVar = "ZQE_QBECONC_ROLE";  // "change 1", "change 2" or "insdel 3"
constexpr const char* kPipesVar = "ZQE_QBECONC_PIPES";  // "<read fd> <write fd>"
constexpr int kRounds = 200;
constexpr int kPerOwner = 200;  // records of each process
constexpr int kChangers = 2;
constexpr int kInsDelOwner = kChangers + 1;

std::string ChangeQuery(int owner, int round) {
  return "Query\n\nSHARED.DB | Owner | Val |\n | " + std::to_string(owner) + " | changeto " + std::to_string(round) +
         " |\n\nEndQuery\n";
}

// Even rounds insert the owner's records (from SOURCE.DB, with the round as their value),
// odd rounds delete them.
std::string InsDelQuery(int owner, int round) {
  if (round % 2)
    return "Query\n\nSHARED.DB | Owner |\nDelete | " + std::to_string(owner) + " |\n\nEndQuery\n";
  return "Query\n\nSOURCE.DB | Id |\n | _i |\n\nSHARED.DB | Id | Owner | Val |\nInsert | _i | " + std::to_string(owner) +
         " | " + std::to_string(round) + " |\n\nEndQuery\n";
}

bool ReadAll(int fd, void* p, size_t n) {
  auto* b = static_cast<char*>(p);
  while (n) {
    ssize_t k = read(fd, b, n);
    if (k <= 0) return false;
    b += k;
    n -= size_t(k);
  }
  return true;
}

// ---- The processes that run the queries ------------------------------------------------

TEST(QbeConcurrencyWorker, Run) {
  const char* d = std::getenv(kDirVar);
  if (!d) GTEST_SKIP() << "runs only as one of the processes of the concurrent changing query test";
  char kind[16] = {};
  int owner = 0, in = -1, out = -1;
  ASSERT_EQ(std::sscanf(std::getenv(kRoleVar), "%15s %d", kind, &owner), 2);
  ASSERT_EQ(std::sscanf(std::getenv(kPipesVar), "%d %d", &in, &out), 2);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeSetRetryPeriod(30), ZQE_OK);
  // Each user's own private directory, for the tables of what the queries wrote.
  std::string priv = std::string(d) + "/priv" + std::to_string(owner);
  ASSERT_EQ(mkdir(priv.c_str(), 0755), 0);
  ASSERT_EQ(ZqeSetPrivateDir(vrplat::DosPathOf(priv).c_str()), ZQE_OK);
  hZqeDb db = 0;
  std::string dos = vrplat::DosPathOf(d);
  ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  const bool change = std::strcmp(kind, "change") == 0;
  int round = 0;
  while (ReadAll(in, &round, sizeof round) && round >= 0) {
    std::string text = change ? ChangeQuery(owner, round) : InsDelQuery(owner, round);
    int answer = int(ZqeSqlExecDirect(db, ZQE_LANG_QBE, text.c_str(), nullptr));
    ASSERT_EQ(write(out, &answer, sizeof answer), ssize_t(sizeof answer));
  }
  ZqeCloseDatabase(&db);
  ZqeExit();
}

// ---- The test ------------------------------------------------------------------------

class QbeConcurrency : public ZqeDir {
 protected:
  struct Worker {
    pid_t pid = -1;
    int toChild = -1, fromChild = -1;
  };
  std::vector<Worker> workers;

  void Start(const std::string& role) {
    // A worker that ends early makes writes to it fail (instead of ending this program), and
    // no worker holds another's pipes.
    signal(SIGPIPE, SIG_IGN);
    int down[2], up[2];
    ASSERT_EQ(pipe2(down, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(up, O_CLOEXEC), 0);
    std::string pipes = std::to_string(down[0]) + " " + std::to_string(up[1]);
    testsupport::ChildSetup setup = testsupport::Quiet();  // the test's report is enough
    setup.inherit = {down[0], up[1]};
    pid_t pid = testsupport::StartSelf("QbeConcurrencyWorker.Run",
                                       {std::string(kDirVar) + "=" + dir, std::string(kRoleVar) + "=" + role,
                                        std::string(kPipesVar) + "=" + pipes},
                                       setup);
    close(down[0]);
    close(up[1]);
    workers.push_back({pid, down[1], up[0]});
  }

  // Ends the workers; true when each of them finished without a failure.
  bool Stop() {
    bool ok = true;
    for (Worker& w : workers) {
      int end = -1;
      if (write(w.toChild, &end, sizeof end) != ssize_t(sizeof end)) ok = false;
      close(w.toChild);
      close(w.fromChild);
      ok = testsupport::WaitChild(w.pid) == 0 && ok;
    }
    workers.clear();
    return ok;
  }

  void TearDown() override {
    if (!workers.empty()) Stop();
    signal(SIGPIPE, SIG_DFL);
    ZqeDir::TearDown();
  }

  long Count(const std::string& where) { return long(Sql("SHARED.DB", "SELECT count(*) FROM records WHERE " + where)); }
};

TEST_F(QbeConcurrency, ChangingQueriesOfSeveralProcessesLoseNoRecord) {
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Owner", ZQE_FLD_LONG), Fld("Val", ZQE_FLD_LONG)};
  ASSERT_EQ(Create("SHARED.DB", f, {Idx(nullptr, {1})}), ZQE_OK);
  ASSERT_EQ(Create("SOURCE.DB", {Fld("Id", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK);
  {
    hZqeCur c = Open("SHARED.DB");
    Rec r(c);
    ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
    for (int owner = 1; owner <= kChangers; owner++)
      for (int i = 0; i < kPerOwner; i++) {
        r.Clear();
        r.Put<LONG>(1, LONG(owner * 100000 + i));
        r.Put<LONG>(2, LONG(owner));
        r.Put<LONG>(3, -1);
        ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
      }
    ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
    ZqeCloseCursor(&c);
    c = Open("SOURCE.DB");
    Rec s(c);
    ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
    for (int i = 0; i < kPerOwner; i++) {
      s.Clear();
      s.Put<LONG>(1, LONG(kInsDelOwner * 100000 + i));
      ASSERT_EQ(ZqeInsertRecord(c, 0, s.data()), ZQE_OK);
    }
    ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
    ZqeCloseCursor(&c);
  }
  for (int owner = 1; owner <= kChangers; owner++) Start("change " + std::to_string(owner));
  Start("insdel " + std::to_string(kInsDelOwner));
  int lost = 0;
  for (int round = 0; round < kRounds && lost == 0; round++) {
    for (Worker& w : workers) ASSERT_EQ(write(w.toChild, &round, sizeof round), ssize_t(sizeof round));
    for (size_t k = 0; k < workers.size(); k++) {
      int answer = -1;
      ASSERT_TRUE(ReadAll(workers[k].fromChild, &answer, sizeof answer)) << "worker " << k << " ended, round " << round;
      EXPECT_EQ(answer, ZQE_OK) << "worker " << k << ", round " << round;
    }
    // Every process's records are as its query made them.
    for (int owner = 1; owner <= kChangers; owner++) {
      long changed = Count("\"Owner\" = " + std::to_string(owner) + " AND \"Val\" = " + std::to_string(round));
      EXPECT_EQ(changed, kPerOwner) << "owner " << owner << ", round " << round;
      if (changed != kPerOwner) lost++;
    }
    // And each one's table of what it wrote, in its own private directory, holds its records.
    for (int owner = 1; owner <= kInsDelOwner; owner++) {
      const char* aux = owner <= kChangers ? "CHANGED.DB" : round % 2 ? "DELETED.DB" : "INSERTED.DB";
      std::string file = "priv" + std::to_string(owner) + "/" + aux;
      EXPECT_EQ(Sql(file, "SELECT count(*) FROM records WHERE \"Owner\" = " + std::to_string(owner)), kPerOwner)
          << file << ", round " << round;
    }
    long mine = Count("\"Owner\" = " + std::to_string(kInsDelOwner));
    long want = round % 2 ? 0 : kPerOwner;
    EXPECT_EQ(mine, want) << "inserted and deleted, round " << round;
    if (mine != want) lost++;
    EXPECT_EQ(Count("1"), kChangers * kPerOwner + want) << "round " << round;
  }
  EXPECT_EQ(lost, 0);
  EXPECT_TRUE(Stop());
}


// Reading a table file's head (what a query or an open does first) keeps the locks that this
// process's connections hold on it.
TEST_F(QbeConcurrency, ReadingATableLeavesTheLocksOfItsConnectionsInPlace) {
  ASSERT_EQ(Create("T.DB", {Fld("Id", ZQE_FLD_LONG), Fld("Val", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK);
  const std::string path = dir + "/T.DB";
  hZqeCur c = Open("T.DB");
  ASSERT_TRUE(SharedLockHeldElsewhere(path));
  // Queries and statements over the table that a cursor holds open.
  const struct {
    WORD lang;
    const char* text;
  } runs[] = {
      {ZQE_LANG_QBE, "Query\n\nT.DB | Id | Val |\n | Check | Check |\n\nEndQuery\n"},
      {ZQE_LANG_QBE, "Query\n\nT.DB | Id | Val |\nInsert | 1 | 2 |\n\nEndQuery\n"},
      {ZQE_LANG_QBE, "Query\n\nT.DB | Val |\n | changeto 3 |\n\nEndQuery\n"},
      {ZQE_LANG_SQL, "UPDATE \"T.DB\" SET Val = 4"},
      {ZQE_LANG_SQL, "SELECT * FROM \"T.DB\""},
  };
  for (const auto& run : runs) {
    ASSERT_EQ(ZqeSqlExecDirect(db, run.lang, run.text, nullptr), ZQE_OK) << run.text;
    EXPECT_TRUE(SharedLockHeldElsewhere(path)) << "after " << run.text;
  }
  EXPECT_EQ(Sql("T.DB", "SELECT \"Val\" FROM records"), 4);
  // A table opened anew while the queries' connection holds its file attached.
  ZqeCloseCursor(&c);
  ASSERT_TRUE(SharedLockHeldElsewhere(path));
  c = Open("T.DB");
  ZqeCloseCursor(&c);
  EXPECT_TRUE(SharedLockHeldElsewhere(path)) << "after an open";
}

}  // namespace qbe_concurrency_test
