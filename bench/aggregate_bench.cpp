// cSum, cAverage and cMax of one numeric field over a million records, as a compiled Kelscript
// script through a Table value (each statistic one scan of the table through the engine),
// beside SELECT sum(), avg(), max() written by hand against SQLite over the same table file
// (the engine keeps a native table as an SQLite file whose "records" table holds the fields).
// The figures are CPU seconds of the runs; the ratio is the script's over SQLite's. The engine
// keeps a whole table's column summary while the file is unchanged, so the first statistic
// reads the records and the others are answered from it; the first round is also shown alone,
// from a file whose summary nothing kept, against one SQLite statement.
//
//   aggregate_bench [records] [runs]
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

int gRuns = 3;

const char kSource[] =
    "proc runStats(name String) LongInt\r\n"
    "  var t Table i LongInt s, a Number m AnyType endVar\r\n"
    "  if not t.attach(name) then return -1 endIf\r\n"
    "  i = 0\r\n"
    "  while i < 3\r\n"
    "    s = t.cSum(\"Amount\")\r\n"
    "    a = t.cAverage(\"Amount\")\r\n"
    "    m = t.cMax(\"Amount\")\r\n"
    "    i = i + 1\r\n"
    "  endWhile\r\n"
    "  if s <= 0 or a <= 0 then return -2 endIf\r\n"
    "  return i\r\n"
    "endProc\r\n"
    "proc oneRound(name String) LongInt\r\n"
    "  var t Table s, a Number m AnyType endVar\r\n"
    "  if not t.attach(name) then return -1 endIf\r\n"
    "  s = t.cSum(\"Amount\")\r\n"
    "  a = t.cAverage(\"Amount\")\r\n"
    "  m = t.cMax(\"Amount\")\r\n"
    "  if s <= 0 or a <= 0 then return -2 endIf\r\n"
    "  return 1\r\n"
    "endProc\r\n";

// The same three statistics by hand, one statement, on the table's own file.
double sqliteRuns(const std::string& work, double* sum) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((work + "/ITEMS.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT sum(\"Amount\"), avg(\"Amount\"), max(\"Amount\") FROM records", -1, &st,
                         nullptr) != SQLITE_OK)
    return -1;
  const double t0 = benchpeer::cpuSeconds();
  for (int i = 0; i < gRuns; ++i) {
    if (sqlite3_step(st) != SQLITE_ROW) return -1;
    *sum = sqlite3_column_double(st, 0);
    sqlite3_reset(st);
  }
  const double t = benchpeer::cpuSeconds() - t0;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  benchpeer::ScriptBench bench("aggregate_bench");
  if (!bench.start()) return 1;
  const std::string& scratch = bench.scratch;
  hZqeDb db = 0;
  if (ZqeOpenDatabase(bench.work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK ||
      testsupport::MakeZqeItemsTable(db, "ITEMS", records) != ZQE_OK) {
    std::fprintf(stderr, "aggregate_bench: the tables could not be made\n");
    return 1;
  }
  ZqeCloseDatabase(&db);

  if (!bench.compile(kSource)) return 1;
  auto* result = bench.cell(0);
  auto* text = bench.cell(128);
  kelInitLongIntWith(result, 0);
  kelInitString(text);
  kelAssignString(text, "ITEMS");
  const kelCompiledMethod method = bench.method("RUNSTATS");
  const std::uint32_t args[] = {bench.cellAddress(128), bench.cellAddress(0)};
  const double c0 = benchpeer::cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double cpu = benchpeer::cpuSeconds() - c0;
  bool ran = rc == 0 && kelLongIntValue(result) == gRuns;
  if (!ran)
    std::fprintf(stderr, "aggregate_bench: the script failed (%u, %ld)\n", unsigned(rc), long(kelLongIntValue(result)));

  // The first round alone, after a write that leaves nothing kept: the same records, the file
  // changed (one record written back as it was).
  if (ZqeOpenDatabase(bench.work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) == ZQE_OK) {
    hZqeCur c = 0;
    if (ZqeOpenTable(db, "ITEMS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) == ZQE_OK) {
      ZqeCursorProps p{};
      ZqeGetCursorProps(c, &p);
      std::vector<BYTE> rec(p.recBufSize);
      if (ZqeSetToBegin(c) != ZQE_OK || ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr) != ZQE_OK ||
          ZqeModifyRecord(c, rec.data(), 1) != ZQE_OK)
        ran = false;
      ZqeCloseCursor(&c);
    }
    ZqeCloseDatabase(&db);
  }
  const kelCompiledMethod round = bench.method("ONEROUND");
  const double r0 = benchpeer::cpuSeconds();
  const DWORD roundRc = kelCallMethodGuarded(&round, 0, args, 2);
  const double first = benchpeer::cpuSeconds() - r0;
  if (roundRc != 0 || kelLongIntValue(result) != 1) {
    std::fprintf(stderr, "aggregate_bench: the first round failed (%u)\n", unsigned(roundRc));
    ran = false;
  }

  double sum = 0;
  const double peer = sqliteRuns(scratch + "/work", &sum);
  std::printf("cSum, cAverage and cMax of %d records, %d times\n", records, gRuns);
  std::printf("  Kelscript Table   %8.3f s CPU\n", cpu);
  if (peer > 0)
    std::printf("  SQLite by hand    %8.3f s CPU  (sum %.1f)  Kelscript / SQLite %.2f\n", peer, sum, cpu / peer);
  if (peer > 0)
    std::printf("  first round alone %8.3f s CPU  against one statement %.3f s: %.2f\n", first, peer / gRuns,
                first / (peer / gRuns));
  else
    std::printf("  SQLite by hand    failed\n");

  kelClear(text);
  bench.finish();
  return ran && peer > 0 ? 0 : 1;
}
