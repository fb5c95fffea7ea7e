// cSum, cAverage and cMax of one numeric field over a million records, as a compiled Kelscript
// script through a Table value, beside SELECT sum(), avg(), max() written by hand against
// SQLite over the same table file (the engine keeps a native table as an SQLite file whose
// "records" table holds the fields). The figures are CPU seconds; the ratios are the script's
// over SQLite's. The engine answers the three statistics from one summary of the column, one
// pass over the records, kept while the file is unchanged; so the headline is the first round
// after a write (one record written back as it was, nothing kept), measured several times,
// against one SQLite statement. Three rounds in a row, which read the records once, follow.
//
//   aggregate_bench [records] [runs]
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

int gRuns = 5;       // first rounds after a write, and SQLite statements
const int kRounds = 3;  // the rounds of runStats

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

// Writes the first record back as it was: the file changes, so nothing kept of it counts.
bool touch(const std::string& work) {
  hZqeDb db = 0;
  if (ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return false;
  bool done = false;
  hZqeCur c = 0;
  if (ZqeOpenTable(db, "ITEMS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) == ZQE_OK) {
    ZqeCursorProps p{};
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    done = ZqeSetToBegin(c) == ZQE_OK && ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr) == ZQE_OK &&
           ZqeModifyRecord(c, rec.data(), 1) == ZQE_OK;
    ZqeCloseCursor(&c);
  }
  ZqeCloseDatabase(&db);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  if (argc > 2 && std::atoi(argv[2]) > 0) gRuns = std::atoi(argv[2]);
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
  const std::uint32_t args[] = {bench.cellAddress(128), bench.cellAddress(0)};
  bool ran = true;

  // The first round after a write, gRuns times.
  const kelCompiledMethod round = bench.method("ONEROUND");
  std::vector<double> firsts;
  for (int i = 0; i < gRuns && ran; ++i) {
    ran = touch(bench.work);
    const double r0 = benchpeer::cpuSeconds();
    const DWORD roundRc = kelCallMethodGuarded(&round, 0, args, 2);
    firsts.push_back(benchpeer::cpuSeconds() - r0);
    if (roundRc != 0 || kelLongIntValue(result) != 1) {
      std::fprintf(stderr, "aggregate_bench: the first round failed (%u)\n", unsigned(roundRc));
      ran = false;
    }
  }

  // Three rounds in a row, after a write too.
  ran = ran && touch(bench.work);
  const kelCompiledMethod method = bench.method("RUNSTATS");
  const double c0 = benchpeer::cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double cpu = benchpeer::cpuSeconds() - c0;
  if (rc != 0 || kelLongIntValue(result) != kRounds) {
    std::fprintf(stderr, "aggregate_bench: the script failed (%u, %ld)\n", unsigned(rc), long(kelLongIntValue(result)));
    ran = false;
  }

  double sum = 0;
  const double peer = sqliteRuns(scratch + "/work", &sum);
  if (peer <= 0 || firsts.empty()) {
    std::printf("  SQLite by hand    failed\n");
    kelClear(text);
    bench.finish();
    return 1;
  }
  const double statement = peer / gRuns;
  std::vector<double> sorted = firsts;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("cSum, cAverage and cMax of %d records\n", records);
  std::printf("  SQLite by hand    %8.3f s CPU a statement (%d statements, sum %.1f)\n", statement, gRuns, sum);
  std::printf("  first round after a write, %d runs:", gRuns);
  for (double f : firsts) std::printf(" %.3f", f);
  std::printf(" s CPU\n");
  std::printf("  first round after a write  median %.3f s  Kelscript / SQLite %.2f (best %.2f, worst %.2f)\n", median,
              median / statement, sorted.front() / statement, sorted.back() / statement);
  std::printf("  %d rounds in a row   %8.3f s CPU  against %d statements: %.2f\n", kRounds, cpu, kRounds,
              cpu / (statement * kRounds));

  kelClear(text);
  bench.finish();
  return ran ? 0 : 1;
}
