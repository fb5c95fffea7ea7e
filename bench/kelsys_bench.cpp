// TextStream over 1 000 000 lines, as a Kelscript script (compiled, run by the interpreter): the
// lines "line <i>" are written with writeLine, then read back with readLine and their lengths
// summed, beside the same loop in CPython writing and reading the same lines. The figures are CPU
// seconds of the loop alone; the ratio is the script's CPU seconds over CPython's.
//
//   kelsys_bench [lines]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_compile.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/RTL/datum.h"
#include "peer_run.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"

extern "C" void kelFiniKelDatabase(HWND window);

using namespace kelexec;

namespace {

const char kSource[] =
    "proc writeRead(name String) LongInt\r\n"
    "  var ts TextStream i LongInt n LongInt total LongInt s String endVar\r\n"
    "  n = 1000000\r\n"
    "  if not ts.create(\"BENCH.TXT\") then return -1 endIf\r\n"
    "  for i from 1 to n ts.writeLine(\"line \", i) endFor\r\n"
    "  ts.close()\r\n"
    "  if not ts.open(\"BENCH.TXT\", \"r\") then return -2 endIf\r\n"
    "  total = 0\r\n"
    "  while ts.readLine(s) total = total + s.size() endWhile\r\n"
    "  ts.close()\r\n"
    "  return total\r\n"
    "endProc\r\n";

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string scratch = "/tmp/kelsys_bench_" + std::to_string(getpid());
  mkdir(scratch.c_str(), 0700);
  for (const char* sub : {"/home", "/work", "/priv"}) mkdir((scratch + sub).c_str(), 0700);
  if (!getenv("VANDREL_HOME")) setenv("VANDREL_HOME", (scratch + "/home").c_str(), 1);
  setenv("VANDREL_HEADLESS", "1", 0);
  if (chdir(scratch.c_str()) != 0) return 1;

  auto* desk = new vrtest::TestDesktop();
  APinit(desk->window());
  kelRTLInitialize(desk->window());
  desk->setWorkingDir(vrplat::DosPathOf(scratch + "/work"));
  desk->setPrivateDir(vrplat::DosPathOf(scratch + "/priv"));
  VNMSession* session = nullptr;
  if (VNMinit(&session, desk->window(), nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "kelsys_bench: no database session\n");
    return 1;
  }
  desk->setSession(session);
  AppGetInfo()->session = session;

  // The line count goes into the script's source.
  std::string source = kSource;
  source.replace(source.find("1000000"), 7, std::to_string(n));
  kelDLLComp writer(false, 0, 0);
  kelParser parser(&writer);
  kelCompileDocument doc;
  if (!benchpeer::compileBenchSource(parser, doc, source.c_str(), "kelsys_bench")) return 1;
  const kelModuleOutput& out = *parser.output();
  std::vector<std::uint8_t> code = out.code, data(out.dataSize + 16, 0), cells(256, 0);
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
    if (m.mangled.compare(0, 9, "WRITEREAD") == 0) entry = m.entry;
  const kelCompiledMethod method{kelExecuteMethod, codeBase + entry, dataBase};
  const std::uint32_t args[] = {cellBase + 128, cellBase};
  const double c0 = benchpeer::cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double cpu = benchpeer::cpuSeconds() - c0;
  const long total = kelLongIntValue(result);
  long expected = 0;
  for (long i = 1; i <= n; ++i) expected += 5 + long(std::to_string(i).size());
  if (rc != 0 || total != expected) {
    std::fprintf(stderr, "kelsys_bench: the script failed (%u, %ld of %ld)\n", unsigned(rc), total, expected);
    return 1;
  }
  const double pyCpu = benchpeer::peer("python3", KX_BENCH_DIR, "kelsys_lines.py", n);
  std::printf("TextStream: %d lines written with writeLine and read back with readLine\n", n);
  std::printf("  Kelscript TextStream %8.3f s CPU  (%.2f us CPU per line)\n", cpu, cpu * 1e6 / n);
  if (pyCpu > 0)
    std::printf("  CPython              %8.3f s CPU  Kelscript / CPython %.2f\n", pyCpu, cpu / pyCpu);
  else
    std::printf("  CPython              not run (python3 missing)\n");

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
  return 0;
}
