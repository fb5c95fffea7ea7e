// A two-table grouped query run 100 times, as a compiled Kelscript script through a Query value
// (its text prepared and run by the engine into an answer table each time), beside the same
// join and grouping written by hand against SQLite over the same table files (the engine keeps
// a native table as an SQLite file whose "records" table holds the fields), its answer written
// into a table of its own each time. The figures are CPU seconds of the 100 runs; the ratio is
// the script's over SQLite's. Each side runs in processes of its own, in alternating rounds
// (the median of the rounds and the median of the ratios within a round are reported), so a
// machine shared with other work skews both alike.
//
//   query_bench [orders] [rounds]
//   query_bench --kel|--peer orders     one side once, its CPU seconds first on its line
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/RTL/datum.h"
#include "bench_script.h"
#include "peer_run.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqebatch.h"
#include "testsupport/zqetables.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

using namespace kelexec;

namespace {

constexpr int kRuns = 100;

const char kSource[] =
    "proc runQuery(text String) LongInt\r\n"
    "  var q Query i LongInt endVar\r\n"
    "  q.readFromString(text)\r\n"
    "  i = 0\r\n"
    "  while i < 100\r\n"
    "    if not q.executeQBE(\"QANS.DB\") then return -1 endIf\r\n"
    "    i = i + 1\r\n"
    "  endWhile\r\n"
    "  return i\r\n"
    "endProc\r\n";

const char kQuery[] =
    "Query\r\n\r\nCUST | Cust No | Name      |\r\n     | _c      | CheckPlus |\r\n\r\n"
    "ORDERS | Order No       | Cust No | Amount |\r\n       | calc count all | _c      | > 100  |\r\n\r\n"
    "EndQuery\r\n";

// The same join and grouping by hand: the two files attached, the answer written as a table.
double sqliteRuns(const std::string& work, long* groups) {
  sqlite3* db = nullptr;
  if (sqlite3_open((work + "/PEER.SQLITE").c_str(), &db) != SQLITE_OK) return -1;
  std::string attach = "ATTACH '" + work + "/CUST.DB' AS c; ATTACH '" + work + "/ORDERS.DB' AS o;";
  if (sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
  const char* run =
      "DROP TABLE IF EXISTS answer; CREATE TABLE answer(\"Name\" TEXT, \"Count of Order No\" INTEGER);"
      "INSERT INTO answer SELECT c.records.\"Name\", COUNT(o.records.\"Order No\") FROM c.records, o.records "
      "WHERE c.records.\"Cust No\" = o.records.\"Cust No\" AND o.records.\"Amount\" > 100 "
      "GROUP BY c.records.\"Name\" ORDER BY c.records.\"Name\";";
  const double t0 = benchpeer::cpuSeconds();
  for (int i = 0; i < kRuns; ++i)
    if (sqlite3_exec(db, run, nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
  const double t = benchpeer::cpuSeconds() - t0;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM answer", -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW) *groups = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return t;
}

bool makeTables(hZqeDb db, int customers, int orders) {
  using testsupport::ZqeField;
  ZqeResult r = testsupport::MakeZqeBatchTable(db, "CUST",
                                               {ZqeField("Cust No", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                               true, customers, [](hZqeCur c, BYTE* rec, LONG i) {
                                                 char name[21];
                                                 std::snprintf(name, sizeof name, "C%06ld", long(i));
                                                 ZqeResult e = ZqePutField(c, 1, rec, &i);
                                                 if (e == ZQE_OK) e = ZqePutField(c, 2, rec, name);
                                                 return e;
                                               });
  if (r != ZQE_OK) return false;
  r = testsupport::MakeZqeBatchTable(
      db, "ORDERS",
      {ZqeField("Order No", ZQE_FLD_LONG), ZqeField("Cust No", ZQE_FLD_LONG), ZqeField("Amount", ZQE_FLD_NUMBER)}, true,
      orders, [customers](hZqeCur c, BYTE* rec, LONG i) {
        const LONG cust = 1 + i % customers;
        const double amount = double((i * 37) % 200);
        ZqeResult e = ZqePutField(c, 1, rec, &i);
        if (e == ZQE_OK) e = ZqePutField(c, 2, rec, &cust);
        if (e == ZQE_OK) e = ZqePutField(c, 3, rec, &amount);
        return e;
      });
  return r == ZQE_OK;
}

// One side once, over tables of its own: the CPU seconds of its 100 runs first on its line.
int runOne(bool kelscript, int orders) {
  const int customers = orders / 20 > 0 ? orders / 20 : 1;
  benchpeer::ScriptBench bench("query_bench");
  if (!bench.start()) return 1;
  const std::string& scratch = bench.scratch;
  hZqeDb db = 0;
  if (ZqeOpenDatabase(bench.work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK ||
      !makeTables(db, customers, orders)) {
    std::fprintf(stderr, "query_bench: the tables could not be made\n");
    return 1;
  }
  ZqeCloseDatabase(&db);

  if (!kelscript) {
    long groups = 0;
    const double peer = sqliteRuns(scratch + "/work", &groups);
    if (peer > 0) std::printf("%.6f s CPU, %ld groups\n", peer, groups);
    bench.finish();
    return peer > 0 && groups > 0 ? 0 : 1;
  }
  if (!bench.compile(kSource)) return 1;
  auto* result = bench.cell(0);
  auto* text = bench.cell(128);
  kelInitLongIntWith(result, 0);
  kelInitString(text);
  kelAssignString(text, kQuery);
  const kelCompiledMethod method = bench.method("RUNQUERY");
  const std::uint32_t args[] = {bench.cellAddress(128), bench.cellAddress(0)};
  const double c0 = benchpeer::cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double cpu = benchpeer::cpuSeconds() - c0;
  const bool ran = rc == 0 && kelLongIntValue(result) == kRuns;
  if (!ran)
    std::fprintf(stderr, "query_bench: the script failed (%u, %ld)\n", unsigned(rc), long(kelLongIntValue(result)));

  if (ran) std::printf("%.6f s CPU\n", cpu);
  kelClear(text);
  bench.finish();
  return ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && (std::strcmp(argv[1], "--kel") == 0 || std::strcmp(argv[1], "--peer") == 0))
    return runOne(std::strcmp(argv[1], "--kel") == 0, std::atoi(argv[2]));
  const int orders = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const int customers = orders / 20 > 0 ? orders / 20 : 1;
  const std::string self = benchpeer::selfPath(), n = std::to_string(orders);
  const benchpeer::Alternation a = benchpeer::alternate({{self, "--kel", n}, {self, "--peer", n}}, rounds);
  std::printf("a join of %d orders with %d customers, grouped and counted, %d times; %d alternating rounds\n", orders,
              customers, kRuns, rounds);
  benchpeer::printAlternation(a, {"Kelscript Query", "SQLite by hand"});
  return a.times[0].runs == rounds && a.times[1].runs == rounds ? 0 : 1;
}
