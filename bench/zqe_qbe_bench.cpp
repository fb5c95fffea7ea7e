// A two-table join with grouping over n order records (1 000 customers): through a
// query-by-example text (prepared, run into an answer table and read back through a cursor)
// and as hand-written SQLite over the same files (the statement run, its rows read). The
// tables are made once; then each side runs in processes of its own, alternating (the
// alternating-process method of peer_run.h): a process starts the engine (or opens SQLite),
// runs the query once to warm up and then five times, and prints the median of the five.
// Prints the median and spread of each side and of the ratio (query by example / SQLite).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peer_run.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Now;
using benchzqe::Check;
using benchzqe::Fld;

bool Create(hZqeDb db, const char* name, std::vector<ZqeFieldDesc> fields) {
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, name);
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &ix;
  return Check(ZqeCreateTable(db, 1, &b), "create");
}

const char* kQbe =
    "Query\n\n"
    "customer.db | Cust No | Region |\n"
    "            | _c      | Check  |\n\n"
    "orders.db | Cust No | Amount              | Order No       |\n"
    "          | _c      | calc sum, calc max  | calc count all |\n\n"
    "EndQuery\n";
const char* kSql =
    "SELECT c.\"Region\", SUM(o.\"Amount\"), MAX(o.\"Amount\"), COUNT(o.\"Order No\") FROM cust.records c, "
    "ord.records o WHERE c.\"Cust No\" = o.\"Cust No\" GROUP BY c.\"Region\" ORDER BY c.\"Region\"";

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One process of the query by example: the median of five runs after one to warm up; prints
// the seconds, the rows and the sum of the first total.
int RunQbe(const std::string& dir) {
  hZqeDb db = 0;
  if (!Check(ZqeInit(nullptr), "start")) return 1;
  if (!Check(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db),
             "open database"))
    return 1;
  std::vector<double> times;
  long rows = 0;
  double sum = 0;
  for (int run = 0; run < 6; run++) {
    const double t0 = Now();
    hZqeStmt s = 0;
    hZqeCur c = 0;
    if (!Check(ZqeQryPrepare(db, ZQE_LANG_QBE, kQbe, 0, &s), "prepare") || !Check(ZqeQryExecute(s, &c), "execute"))
      return 1;
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    rows = 0;
    sum = 0;
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      double v = 0;
      WORD blank = 0;
      ZqeGetField(c, 2, rec.data(), &v, &blank);
      sum += v;
      rows++;
    }
    ZqeCloseCursor(&c);
    ZqeQryFree(&s);
    if (run > 0) times.push_back(Now() - t0);
  }
  std::printf("%.6f %ld %.17g\n", MedianOf(times), rows, sum);
  ZqeCloseDatabase(&db);
  ZqeExit();
  return 0;
}

// The same in hand-written SQLite over the same files.
int RunSql(const std::string& dir) {
  std::vector<double> times;
  long rows = 0;
  double sum = 0;
  for (int run = 0; run < 6; run++) {
    const double t0 = Now();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::string attach = "ATTACH '" + dir + "/customer.db' AS cust; ATTACH '" + dir + "/orders.db' AS ord;";
    sqlite3_exec(raw, attach.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(raw, kSql, -1, &q, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(raw));
      return 1;
    }
    rows = 0;
    sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      char buf[11];
      const unsigned char* t = sqlite3_column_text(q, 0);
      std::strncpy(buf, t ? (const char*)t : "", sizeof buf - 1);
      buf[10] = 0;
      sum += sqlite3_column_double(q, 1);
      rows++;
    }
    sqlite3_finalize(q);
    sqlite3_close(raw);
    if (run > 0) times.push_back(Now() - t0);
  }
  std::printf("%.6f %ld %.17g\n", MedianOf(times), rows, sum);
  return 0;
}

// The answer of one side, read from its output.
bool Answer(const std::string& self, const char* side, const std::string& dir, std::string* line) {
  std::string cmd = "'" + self + "' " + side + " '" + dir + "'";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return false;
  char buf[256] = {};
  const bool got = std::fgets(buf, sizeof buf, f) != nullptr;
  const int rc = pclose(f);
  const char* space = std::strchr(buf, ' ');
  *line = space ? space + 1 : "";
  return got && rc == 0;
}

}  // namespace

// zqe_qbe_bench [orders [rounds]]; zqe_qbe_bench --qbe|--sql <folder>: one process of a side.
int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--qbe") == 0) return RunQbe(argv[2]);
  if (argc > 2 && std::strcmp(argv[1], "--sql") == 0) return RunSql(argv[2]);
  long n = argc > 1 ? std::atol(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  long customers = 1000;
  char tmpl[] = "/tmp/zqeqbebenchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::string cmd = "rm -rf '" + dir + "'";
      if (system(cmd.c_str()) != 0) std::fprintf(stderr, "zqe_qbe_bench: %s is left behind\n", dir.c_str());
    }
  } cleanup{dir};
  hZqeDb db = 0;
  if (!Check(ZqeInit(nullptr), "start")) return 1;
  if (!Check(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db),
             "open database"))
    return 1;
  if (!Create(db, "customer.db",
              {Fld("Cust No", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 30), Fld("Region", ZQE_FLD_ALPHA, 10)}) ||
      !Create(db, "orders.db",
              {Fld("Order No", ZQE_FLD_LONG), Fld("Cust No", ZQE_FLD_LONG), Fld("Amount", ZQE_FLD_NUMBER)}))
    return 1;
  // The records, through the engine's cursors in batch mode.
  char text[32];
  for (int t = 0; t < 2; t++) {
    hZqeCur c = 0;
    if (!Check(ZqeOpenTable(db, t ? "orders.db" : "customer.db", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
               "open"))
      return 1;
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ZqeBeginBatch(c);
    for (long i = 0; i < (t ? n : customers); i++) {
      ZqeInitRecord(c, rec.data());
      LONG id = LONG(i);
      ZqePutField(c, 1, rec.data(), &id);
      if (t) {
        LONG cust = LONG((i * 7919) % customers);
        double amount = double(i % 1000) * 0.5;
        ZqePutField(c, 2, rec.data(), &cust);
        ZqePutField(c, 3, rec.data(), &amount);
      } else {
        std::snprintf(text, sizeof text, "Customer %ld", i);
        ZqePutField(c, 2, rec.data(), text);
        std::snprintf(text, sizeof text, "R%ld", i % 12);
        ZqePutField(c, 3, rec.data(), text);
      }
      if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return 1;
    }
    ZqeEndBatch(c);
    ZqeCloseCursor(&c);
  }
  ZqeCloseDatabase(&db);
  ZqeExit();
  const std::string self = benchpeer::selfPath();
  std::string qbeAnswer, sqlAnswer;
  if (!Answer(self, "--qbe", dir, &qbeAnswer) || !Answer(self, "--sql", dir, &sqlAnswer)) return 1;
  if (qbeAnswer != sqlAnswer) {
    std::fprintf(stderr, "answers differ: %s against %s", qbeAnswer.c_str(), sqlAnswer.c_str());
    return 1;
  }
  const benchpeer::Alternation a = benchpeer::alternate({{self, "--qbe", dir}, {self, "--sql", dir}}, rounds);
  std::printf("join and grouping of %ld records into 12 groups, median of five runs a process, %d alternating rounds\n",
              n, rounds);
  benchpeer::printAlternation(a, {"query by example", "SQLite"});
  return 0;
}
