// Four processes insert 5 000 records each into one table with an auto-increment field, at
// once, without and with transactions (of 50 inserts), and the program prints the rows
// stored, the distinct numbers among them and the time each run took. Every number is
// unique when the counts agree.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Now;
using benchzqe::Check;

constexpr int kProcesses = 4;
// With n = 120 the transactions hold 50, 50 and 20 inserts, since the last one commits whatever is
// left.
constexpr int kPerTransaction = 50;

bool OpenDb(const std::string& dir, hZqeDb* db) {
  return Check(ZqeInit(nullptr), "start") &&
         Check(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, db),
               "open database");
}

// One inserting process: 0 when every insert went in.
int Insert(const std::string& dir, const char* table, bool transactions, long n) {
  hZqeDb db = 0;
  if (!OpenDb(dir, &db)) return 1;
  // The processes compete for one table, so a lock held by another is to be waited for and not
  // fail the insert at once. The result is not tested: a failure here does not end the process.
  Check(ZqeSetRetryPeriod(30), "retry period");
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open table")) return 1;
  ZqeCursorProps p;
  if (!Check(ZqeGetCursorProps(c, &p), "properties")) return 1;
  std::vector<BYTE> rec(p.recBufSize);
  hZqeXact x = 0;
  LONG pid = LONG(getpid());
  for (long i = 0; i < n; i++) {
    if (transactions && i % kPerTransaction == 0 && !Check(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), "begin"))
      return 1;
    ZqeInitRecord(c, rec.data());
    // Fields count from 1, so this fills Pid. Seq is left as ZqeInitRecord set it, for the engine
    // to number.
    ZqePutField(c, 2, rec.data(), &pid);
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return 1;
    // Commits after i = 49, 99 and so on, and after the last record, so no insert is left in an
    // open transaction when the cursor closes.
    if (transactions && (i % kPerTransaction == kPerTransaction - 1 || i + 1 == n) &&
        !Check(ZqeEndTran(db, x, ZQE_XEND_COMMIT), "commit"))
      return 1;
  }
  ZqeCloseCursor(&c);
  ZqeExit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 5000;
  char tmpl[] = "/tmp/zqeautoincXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  int failed = 0;
  for (bool transactions : {false, true}) {
    const char* table = transactions ? "XACT" : "PLAIN";
    {
      hZqeDb db = 0;
      if (!OpenDb(dir, &db)) return 1;
      ZqeFieldDesc f[2];
      std::memset(f, 0, sizeof f);
      std::strcpy(f[0].name, "Seq");
      f[0].type = ZQE_FLD_LONG;
      f[0].subType = ZQE_SUB_AUTOINC;
      std::strcpy(f[1].name, "Pid");
      f[1].type = ZQE_FLD_LONG;
      ZqeCreateBlock b;
      std::memset(&b, 0, sizeof b);
      std::strcpy(b.tableName, table);
      std::strcpy(b.tableType, "VANDREL");
      b.fieldCount = 2;
      b.fields = f;
      if (!Check(ZqeCreateTable(db, 1, &b), "create")) return 1;
      // The parent leaves the engine before it forks, so no child inherits an open session; each
      // starts its own in Insert.
      ZqeExit();
    }
    // The time covers the forks and each child's engine start and table opening as well as the
    // inserts.
    double t0 = Now();
    std::vector<pid_t> kids;
    for (int i = 0; i < kProcesses; i++) {
      pid_t pid = fork();
      // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
      // which could otherwise print an earlier result line twice.
      if (pid == 0) _exit(Insert(dir, table, transactions, n));
      kids.push_back(pid);
    }
    for (pid_t pid : kids) {
      int status = 0;
      waitpid(pid, &status, 0);
      // A child ended by a signal counts as failed too.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed++;
    }
    double secs = Now() - t0;
    sqlite3* s = nullptr;
    // These stay -1 when the file can't be opened or queried, which the comparison below then
    // counts as a failure.
    long rows = -1, distinct = -1;
    // The count is read from the table's file through SQLite itself, independent of the engine's
    // cursor.
    if (sqlite3_open_v2((dir + "/" + table + ".DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(s, "SELECT count(*), count(DISTINCT \"Seq\") FROM records", -1, &q, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(q) == SQLITE_ROW) {
        rows = sqlite3_column_int64(q, 0);
        distinct = sqlite3_column_int64(q, 1);
      }
      sqlite3_finalize(q);
    }
    sqlite3_close(s);
    std::printf("%-22s %d processes x %ld inserts: %ld rows, %ld distinct numbers, %.2f s\n",
                transactions ? "with transactions:" : "without transactions:", kProcesses, n, rows, distinct, secs);
    // With n = 5000 both must be 20000. A repeated number lowers only the distinct count, as does
    // a null one, which count(DISTINCT) leaves out.
    if (rows != kProcesses * n || distinct != rows) failed++;
  }
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) return 1;
  return failed ? 1 : 0;
}
