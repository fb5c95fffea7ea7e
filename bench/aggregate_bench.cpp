// cSum, cAverage and cMax of one numeric field over a million records, as a compiled Kelscript
// script through a Table value, beside SELECT sum(), avg(), max() written by hand against
// SQLite over the same table file (the engine keeps a native table as an SQLite file whose
// "records" table holds the fields). The figures are CPU seconds; the ratios are the script's
// over SQLite's. The engine answers the three statistics from one summary of the column, one
// pass over the records, kept while the file is unchanged; so the headline is the first round
// after a write (one record written back as it was, nothing kept), against one SQLite
// statement. Three rounds in a row, which read the records once, follow, against three
// statements. The table is made once in a scratch folder; then each side runs in processes of
// its own, alternating (the alternating-process method of peer_run.h): a process of the script
// does its rounds `runs` times and prints the median, a process of SQLite runs the statement
// `runs` times and prints the mean of a statement.
//
//   aggregate_bench [records [rounds [runs]]]
//   aggregate_bench --run first|rounds|sqlite <folder> <records> <runs>: one process of a side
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

// A positive whole number from the command line, or 0 when the argument is none.
long positive(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : 0;
}

double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The same three statistics by hand, one statement run `runs` times on the table's own file
// (the statement prepared once); prints the mean CPU seconds of a statement. The sum must be
// the table's: the amounts are id * 1.5.
int sqliteRuns(const std::string& folder, long records, int runs) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((folder + "/ITEMS.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "aggregate_bench: SQLite cannot open the table: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT sum(\"Amount\"), avg(\"Amount\"), max(\"Amount\") FROM records", -1, &st,
                         nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "aggregate_bench: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  double sum = 0;
  bool rows = true;
  const double t0 = benchpeer::cpuSeconds();
  for (int i = 0; i < runs && rows; ++i) {
    rows = sqlite3_step(st) == SQLITE_ROW;
    if (rows) sum = sqlite3_column_double(st, 0);
    sqlite3_reset(st);
  }
  const double t = benchpeer::cpuSeconds() - t0;
  sqlite3_finalize(st);
  sqlite3_close(db);
  const double expected = double(records) * double(records + 1) / 2 * 1.5;
  if (!rows || sum != expected) {
    std::fprintf(stderr, "aggregate_bench: SQLite answered the sum %.1f, not %.1f\n", sum, expected);
    return 1;
  }
  std::printf("%.6f %.1f\n", t / runs, sum);
  return 0;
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

// One process of the script over the table in `folder`: `first`, the first round after a write,
// `runs` times (a write before each); `rounds`, three rounds in a row after a write, `runs`
// times. Prints the median CPU seconds of a round.
int scriptRuns(bool first, const std::string& folder, int runs) {
  benchpeer::ScriptBench bench("aggregate_bench");
  if (!bench.start()) return 1;
  if (!bench.compile(kSource)) return 1;
  const std::string dosFolder = vrplat::DosPathOf(folder);
  auto* result = bench.cell(0);
  auto* text = bench.cell(128);
  kelInitLongIntWith(result, 0);
  kelInitString(text);
  kelAssignString(text, (dosFolder + "\\ITEMS").c_str());
  const std::uint32_t args[] = {bench.cellAddress(128), bench.cellAddress(0)};
  const kelCompiledMethod method = bench.method(first ? "ONEROUND" : "RUNSTATS");
  const long want = first ? 1 : kRounds;
  std::vector<double> times;
  bool ran = true;
  for (int i = 0; i < runs && ran; ++i) {
    if (!touch(dosFolder)) {
      std::fprintf(stderr, "aggregate_bench: the record could not be written back\n");
      ran = false;
      break;
    }
    const double c0 = benchpeer::cpuSeconds();
    const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
    times.push_back((benchpeer::cpuSeconds() - c0) / double(want));
    if (rc != 0 || kelLongIntValue(result) != want) {
      std::fprintf(stderr, "aggregate_bench: the script failed (%u, %ld)\n", unsigned(rc),
                   long(kelLongIntValue(result)));
      ran = false;
    }
  }
  kelClear(text);
  bench.finish();
  if (!ran) return 1;
  std::printf("%.6f\n", medianOf(times));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long records = argc > 4 ? positive(argv[4]) : 0, runs = argc > 5 ? positive(argv[5]) : 0;
    if (argc != 6 || records == 0 || runs == 0 ||
        (std::strcmp(argv[2], "first") != 0 && std::strcmp(argv[2], "rounds") != 0 &&
         std::strcmp(argv[2], "sqlite") != 0)) {
      std::fprintf(stderr, "usage: aggregate_bench --run first|rounds|sqlite <folder> <records> <runs>\n");
      return 2;
    }
    if (std::strcmp(argv[2], "sqlite") == 0) return sqliteRuns(argv[3], records, int(runs));
    return scriptRuns(std::strcmp(argv[2], "first") == 0, argv[3], int(runs));
  }
  const long records = argc > 1 ? positive(argv[1]) : 1000000;
  const long rounds = argc > 2 ? positive(argv[2]) : 7;
  const long runs = argc > 3 ? positive(argv[3]) : 5;
  if (argc > 4 || records == 0 || records > 100000000 || rounds == 0 || runs == 0) {
    std::fprintf(stderr, "usage: aggregate_bench [records [rounds [runs]]] (positive whole numbers)\n");
    return 2;
  }
  // The table, made once in the scratch folder that this process removes at its end.
  benchpeer::ScriptBench bench("aggregate_bench");
  if (!bench.start()) return 1;
  hZqeDb db = 0;
  const bool made = ZqeOpenDatabase(bench.work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) == ZQE_OK &&
                    testsupport::MakeZqeItemsTable(db, "ITEMS", LONG(records)) == ZQE_OK;
  if (db) ZqeCloseDatabase(&db);
  if (!made) {
    std::fprintf(stderr, "aggregate_bench: the tables could not be made\n");
    bench.finish();
    return 1;
  }
  const std::string self = benchpeer::selfPath(), folder = bench.scratch + "/work";
  const std::string count = std::to_string(records), times = std::to_string(runs);
  std::printf("cSum, cAverage and cMax of %ld records, %ld alternating rounds (CPU seconds; a process does %ld runs)\n",
              records, rounds, runs);
  const benchpeer::Alternation first = benchpeer::alternate(
      {{self, "--run", "first", folder, count, times}, {self, "--run", "sqlite", folder, count, times}}, int(rounds));
  std::printf("the first round after a write (median of a process) against one statement (mean of a process)\n");
  benchpeer::printAlternation(first, {"Kelscript Table", "SQLite by hand"});
  std::fflush(stdout);
  const benchpeer::Alternation inRow = benchpeer::alternate(
      {{self, "--run", "rounds", folder, count, times}, {self, "--run", "sqlite", folder, count, times}}, int(rounds));
  std::printf("%d rounds in a row after a write, a round (median of a process) against one statement\n", kRounds);
  benchpeer::printAlternation(inRow, {"Kelscript Table", "SQLite by hand"});
  bench.finish();
  const bool all = first.times[0].runs == int(rounds) && first.times[1].runs == int(rounds) &&
                   inRow.times[0].runs == int(rounds) && inRow.times[1].runs == int(rounds);
  return all ? 0 : 1;
}
