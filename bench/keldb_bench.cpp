// The database objects over 20 000 records, as Kelscript scripts through TCursor (compiled, run
// by the interpreter over the engine):
// - a scan that sums a field and updates every record, beside the same loop in CPython's sqlite3
//   module over the same table file (the engine keeps a native table as an SQLite file whose
//   "records" table holds the fields). Each record is read, added to the sum and written back
//   with the field plus one; every write is its own transaction on both sides. Each side runs
//   in processes of its own over a fresh table, alternating (peer_run.h); the figures are CPU
//   seconds of the loop alone, the ratio the script's over CPython's by round.
// - locate by a text field that no index has, on the table's primary order: a value that no
//   record holds, and the value of the record ten before the last, each located again and again
//   from the first record. The figure is CPU milliseconds per locate.
//
//   keldb_bench [records [rounds]]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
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

const char kSource[] =
    "proc scanSumUpdate(name String) LongInt\r\n"
    "  var tc TCursor sum LongInt endVar\r\n"
    "  sum = 0\r\n"
    "  if not tc.open(name) then return -1 endIf\r\n"
    "  tc.edit()\r\n"
    "  scan tc :\r\n"
    "    sum = sum + tc.Amount\r\n"
    "    tc.Amount = tc.Amount + 1\r\n"
    "  endScan\r\n"
    "  tc.endEdit()\r\n"
    "  tc.close()\r\n"
    "  return sum\r\n"
    "endProc\r\n"
    "proc locateTimes(value String) LongInt\r\n"
    "  var tc TCursor i LongInt found LongInt endVar\r\n"
    "  if not tc.open(\"ITEMS\") then return -1 endIf\r\n"
    "  i = 0\r\n"
    "  found = 0\r\n"
    "  while i < 10\r\n"
    "    if tc.locate(\"Name\", value) then found = found + 1 endIf\r\n"
    "    i = i + 1\r\n"
    "  endWhile\r\n"
    "  if found > 0 then found = found * 100000 + tc.recNo() endIf\r\n"
    "  tc.close()\r\n"
    "  return found\r\n"
    "endProc\r\n";

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The table of the scan: Id (long, the key) and Amount (long, Id modulo 100).
bool makeTable(hZqeDb db, const char* name, int n) {
  using testsupport::ZqeField;
  return testsupport::MakeZqeBatchTable(db, name, {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Amount", ZQE_FLD_LONG)},
                                        true, n, [](hZqeCur c, BYTE* rec, LONG i) {
                                          const LONG amount = i % 100;
                                          ZqeResult r = ZqePutField(c, 1, rec, &i);
                                          if (r == ZQE_OK) r = ZqePutField(c, 2, rec, &amount);
                                          return r;
                                        }) == ZQE_OK;
}

// Makes tables in the benchmark's work folder through its standard database; says why and
// answers false when it cannot.
bool makeTables(benchpeer::ScriptBench& bench, const std::function<bool(hZqeDb)>& make) {
  hZqeDb db = 0;
  const bool made = ZqeOpenDatabase(bench.work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) == ZQE_OK &&
                    make(db);
  if (db) ZqeCloseDatabase(&db);
  if (!made) std::fprintf(stderr, "keldb_bench: the tables could not be made\n");
  return made;
}

// One measurement of the scan in a process of its own (a scratch folder and a fresh table):
// the script (`--scan`) or CPython's loop over the same table file (`--peer`). Prints the CPU
// seconds first, then the wall seconds and the sum; fails when the sum is not the table's.
int measureOnce(bool script, int n) {
  benchpeer::ScriptBench bench("keldb_bench");
  if (!bench.start()) return 1;
  const char* table = script ? "BENCH" : "PEER";
  if (!makeTables(bench, [&](hZqeDb db) { return makeTable(db, table, n); })) return 1;
  long expected = 0;
  for (long i = 1; i <= n; ++i) expected += i % 100;
  if (!script) {
    // The peer runs in this folder and finds the table file at work/PEER.DB; it fails when its
    // sum is not the table's.
    const double pyCpu = benchpeer::peer("python3", KX_BENCH_DIR, "keldb_loop.py", n);
    bench.finish();
    if (pyCpu < 0) return 1;
    std::printf("%.6f\n", pyCpu);
    return 0;
  }
  if (!bench.compile(kSource)) return 1;
  auto* result = bench.cell(0);
  auto* name = bench.cell(128);
  kelInitLongIntWith(result, 0);
  kelInitString(name);
  kelAssignString(name, table);
  const kelCompiledMethod method = bench.method("SCANSUMUPDATE");
  const std::uint32_t args[] = {bench.cellAddress(128), bench.cellAddress(0)};
  const double w0 = wallSeconds(), c0 = benchpeer::cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double wall = wallSeconds() - w0, cpu = benchpeer::cpuSeconds() - c0;
  const long sum = kelLongIntValue(result);
  kelClear(name);
  bench.finish();
  if (rc != 0 || sum != expected) {
    std::fprintf(stderr, "keldb_bench: the script failed (%u, sum %ld)\n", unsigned(rc), sum);
    return 1;
  }
  std::printf("%.6f %.6f %ld\n", cpu, wall, sum);
  return 0;
}

}  // namespace

// keldb_bench [records [rounds]]: the scan beside CPython by the alternating-process method,
// then the locates. keldb_bench --scan|--peer <records>: one measurement of the scan.
int main(int argc, char** argv) {
  if (argc > 2 && (std::strcmp(argv[1], "--scan") == 0 || std::strcmp(argv[1], "--peer") == 0))
    return measureOnce(std::strcmp(argv[1], "--scan") == 0, std::atoi(argv[2]));
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string self = benchpeer::selfPath(), records = std::to_string(n);
  const benchpeer::Alternation a =
      benchpeer::alternate({{self, "--scan", records}, {self, "--peer", records}}, rounds);
  std::printf("scan, sum and update of %d records (a read, a sum and a one-record write each), %d alternating "
              "rounds (CPU seconds of the loop)\n",
              n, rounds);
  benchpeer::printAlternation(a, {"Kelscript TCursor", "CPython sqlite3"});
  std::fflush(stdout);

  benchpeer::ScriptBench bench("keldb_bench");
  if (!bench.start()) return 1;
  if (!makeTables(bench, [&](hZqeDb db) { return testsupport::MakeZqeItemsTable(db, "ITEMS", n) == ZQE_OK; }))
    return 1;
  if (!bench.compile(kSource)) return 1;
  auto* result = bench.cell(0);
  kelInitLongIntWith(result, 0);
  // Locate by Name over ITEMS (no index has Name): a value no record holds, and the record ten
  // before the last; rounds of locates from the first record, the best of five.
  const kelCompiledMethod locate = bench.method("LOCATETIMES");
  auto* value = bench.cell(256);
  const int locateRounds = 5, perRound = 10;  // the script's rounds locate ten times
  kelInitString(value);
  const std::uint32_t locateArgs[] = {bench.cellAddress(256), bench.cellAddress(0)};
  bool located = true;
  const int target = n > 10 ? n - 10 : n;
  std::printf("locate by a field without an index over %d records (CPU ms per locate, best of %d rounds)\n", n, locateRounds);
  for (int near = 0; near < 2 && located; ++near) {
    char text[16] = "Nowhere";
    if (near) std::snprintf(text, sizeof text, "N%d", target);
    const long want = near ? long(perRound) * 100000 + target : 0;
    kelAssignString(value, text);
    double best = 0;
    for (int k = 0; k < locateRounds && located; ++k) {
      kelAssignLong(result, 0);
      const double t0 = benchpeer::cpuSeconds();
      const DWORD lrc = kelCallMethodGuarded(&locate, 0, locateArgs, 2);
      const double t = benchpeer::cpuSeconds() - t0;
      located = lrc == 0 && kelLongIntValue(result) == want;
      if (k == 0 || t < best) best = t;
    }
    if (!located) {
      std::fprintf(stderr, "keldb_bench: the locate of %s failed (%ld)\n", text, long(kelLongIntValue(result)));
      break;
    }
    std::printf("  %-20s %8.3f ms\n", near ? "found near the end" : "not found", best * 1e3 / perRound);
  }

  kelClear(value);
  bench.finish();
  return a.times[0].runs > 0 && located ? 0 : 1;
}
