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

#include "bench_script.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/RTL/datum.h"
#include "peer_run.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"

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
  benchpeer::ScriptBench bench("kelsys_bench");
  if (!bench.start()) return 1;

  // The line count goes into the script's source.
  std::string source = kSource;
  source.replace(source.find("1000000"), 7, std::to_string(n));
  if (!bench.compile(source.c_str())) return 1;
  auto* result = bench.cell(0);
  auto* name = bench.cell(128);
  kelInitLongIntWith(result, 0);
  kelInitString(name);
  kelAssignString(name, "BENCH");
  const kelCompiledMethod method = bench.method("WRITEREAD");
  const std::uint32_t args[] = {bench.cellAddress(128), bench.cellAddress(0)};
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
  bench.finish();
  return 0;
}
