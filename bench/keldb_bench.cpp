// The database objects over 20 000 records, as Kelscript scripts through TCursor (compiled, run
// by the interpreter over the engine):
// - a scan that sums a field and updates every record, beside the same loop in CPython's sqlite3
//   module over the same table file (the engine keeps a native table as an SQLite file whose
//   "records" table holds the fields). Each record is read, added to the sum and written back
//   with the field plus one; every write is its own transaction on both sides. The figures are
//   CPU seconds of the loop alone (the script's wall-clock seconds too); the ratio is the
//   script's CPU seconds over CPython's.
// - locate by a text field that no index has, on the table's primary order: a value that no
//   record holds, and the value of the record ten before the last, each located again and again
//   from the first record. The figure is CPU milliseconds per locate.
//
//   keldb_bench [records]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/RTL/datum.h"
#include "bench_compile.h"
#include "peer_run.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqebatch.h"
#include "testsupport/zqetables.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

extern "C" void kelFiniKelDatabase(HWND window);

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

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string scratch = "/tmp/keldb_bench_" + std::to_string(getpid());
  mkdir(scratch.c_str(), 0700);
  for (const char* sub : {"/home", "/work", "/priv"}) mkdir((scratch + sub).c_str(), 0700);
  if (!getenv("VANDREL_HOME")) setenv("VANDREL_HOME", (scratch + "/home").c_str(), 1);
  setenv("VANDREL_HEADLESS", "1", 0);
  if (chdir(scratch.c_str()) != 0) return 1;

  auto* desk = new vrtest::TestDesktop();
  APinit(desk->window());
  kelRTLInitialize(desk->window());
  const std::string work = vrplat::DosPathOf(scratch + "/work");
  desk->setWorkingDir(work);
  desk->setPrivateDir(vrplat::DosPathOf(scratch + "/priv"));
  VNMSession* session = nullptr;
  if (VNMinit(&session, desk->window(), nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "keldb_bench: no database session\n");
    return 1;
  }
  desk->setSession(session);
  AppGetInfo()->session = session;
  hZqeDb db = 0;
  if (ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK ||
      !makeTable(db, "BENCH", n) || !makeTable(db, "PEER", n) ||
      testsupport::MakeZqeItemsTable(db, "ITEMS", n) != ZQE_OK) {
    std::fprintf(stderr, "keldb_bench: the tables could not be made\n");
    return 1;
  }
  ZqeCloseDatabase(&db);

  // The script, compiled.
  kelDLLComp writer(false, 0, 0);
  kelParser parser(&writer);
  kelCompileDocument doc;
  if (!benchpeer::compileBenchSource(parser, doc, kSource, "keldb_bench")) return 1;
  const kelModuleOutput& out = *parser.output();
  std::vector<std::uint8_t> code = out.code, data(out.dataSize + 16, 0), cells(384, 0);
  const std::uint32_t codeBase = kelMapArea(code.data(), std::uint32_t(code.size()), false);
  const std::uint32_t dataBase = kelMapArea(data.data(), std::uint32_t(data.size()), true);
  const std::uint32_t cellBase = kelMapArea(cells.data(), std::uint32_t(cells.size()), true);
  benchpeer::initBenchConstants(out, code, data);
  auto* result = reinterpret_cast<kelDatum*>(cells.data());
  auto* name = reinterpret_cast<kelDatum*>(cells.data() + 128);
  kelInitLongIntWith(result, 0);
  kelInitString(name);
  kelAssignString(name, "BENCH");
  std::uint32_t entry = 0;
  for (const auto& m : out.methods)
    if (m.mangled.compare(0, 13, "SCANSUMUPDATE") == 0) entry = m.entry;
  const kelCompiledMethod method{kelExecuteMethod, codeBase + entry, dataBase};
  const std::uint32_t args[] = {cellBase + 128, cellBase};
  const double w0 = wallSeconds(), c0 = benchpeer::cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double wall = wallSeconds() - w0, cpu = benchpeer::cpuSeconds() - c0;
  if (rc != 0) {
    std::fprintf(stderr, "keldb_bench: the script failed (%u)\n", unsigned(rc));
    return 1;
  }
  const long sum = kelLongIntValue(result);

  long expected = 0;
  for (long i = 1; i <= n; ++i) expected += i % 100;
  // The peer runs in this folder and finds the table file at work/PEER.DB; it fails when its
  // sum is not the table's.
  const double pyCpu = benchpeer::peer("python3", KX_BENCH_DIR, "keldb_loop.py", n);
  std::printf("scan, sum and update of %d records (a read, a sum and a one-record write each)\n", n);
  std::printf("  Kelscript TCursor  %8.3f s CPU %8.3f s wall  (%.1f us CPU per record, sum %ld)\n", cpu, wall,
              cpu * 1e6 / n, sum);
  if (pyCpu > 0)
    std::printf("  CPython sqlite3    %8.3f s CPU  Kelscript / CPython %.2f\n", pyCpu, cpu / pyCpu);
  else
    std::printf("  CPython sqlite3    not run (python3 missing or its sum differed)\n");

  // Locate by Name over ITEMS (no index has Name): a value no record holds, and the record ten
  // before the last; rounds of locates from the first record, the best of five.
  std::uint32_t locateEntry = 0;
  for (const auto& m : out.methods)
    if (m.mangled.compare(0, 11, "LOCATETIMES") == 0) locateEntry = m.entry;
  const kelCompiledMethod locate{kelExecuteMethod, codeBase + locateEntry, dataBase};
  auto* value = reinterpret_cast<kelDatum*>(cells.data() + 256);
  const int rounds = 5, perRound = 10;  // the script's rounds locate ten times
  kelInitString(value);
  const std::uint32_t locateArgs[] = {cellBase + 256, cellBase};
  bool located = true;
  const int target = n > 10 ? n - 10 : n;
  std::printf("locate by a field without an index over %d records (CPU ms per locate, best of %d rounds)\n", n, rounds);
  for (int near = 0; near < 2 && located; ++near) {
    char text[16] = "Nowhere";
    if (near) std::snprintf(text, sizeof text, "N%d", target);
    const long want = near ? long(perRound) * 100000 + target : 0;
    kelAssignString(value, text);
    double best = 0;
    for (int k = 0; k < rounds && located; ++k) {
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
  kelClear(name);
  kelUnInitDatumList(code.data() + out.datumOffset, int(out.datumCount), dataBase);
  kelUnmapArea(cellBase);
  kelUnmapArea(dataBase);
  kelUnmapArea(codeBase);
  kelFiniKelDatabase(desk->window());
  VNMexit(session);
  desk->setSession(nullptr);
  AppGetInfo()->session = nullptr;
  while (kelRTLStartCount() > 0) kelRTLFinalize(desk->window());
  APfini(desk->window());
  delete desk;
  (void)system(("rm -rf '" + scratch + "'").c_str());
  return sum == expected && located ? 0 : 1;
}
