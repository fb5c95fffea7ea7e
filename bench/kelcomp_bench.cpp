// The executor benchmark's counted loop, compiled from Kelscript source by the compiler:
//   i = 0; sum = 0; while i < n: sum = i * 3 - sum; t = s + "x"; i = i + 1
// beside the same loop in Lua 5.4 and CPython (the peers time their own loops; the figures are
// CPU seconds of the loop alone).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/datum.h"
#include "bench_compile.h"
#include "peer_run.h"

using namespace kelexec;
using benchpeer::cpuSeconds;

namespace {

const char kSource[] =
    "proc countedLoop(n LongInt) LongInt\r\n"
    "  var i, sum LongInt s, x, t String endVar\r\n"
    "  i = 0 sum = 0 s = \"abcdefghijklmnop\" x = \"x\"\r\n"
    "  while i < n\r\n"
    "    sum = i * 3 - sum\r\n"
    "    t = s + x\r\n"
    "    i = i + 1\r\n"
    "  endWhile\r\n"
    "  return sum\r\n"
    "endProc\r\n";

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t n = argc > 1 ? std::int32_t(std::atol(argv[1])) : 10000000;
  kelexec::kelDLLComp writer(false, 0, 0);
  kelParser parser(&writer);
  kelCompileDocument doc;
  if (!benchpeer::compileBenchSource(parser, doc, kSource, "kelcomp_bench")) return 1;
  const kelModuleOutput& out = *parser.output();
  std::vector<std::uint8_t> data(out.dataSize + 16, 0), cells(64, 0);
  std::vector<std::uint8_t> code = out.code;
  const std::uint32_t codeBase = kelMapArea(code.data(), std::uint32_t(out.code.size()), false);
  const std::uint32_t dataBase = kelMapArea(data.data(), std::uint32_t(data.size()), true);
  const std::uint32_t cellBase = kelMapArea(cells.data(), std::uint32_t(cells.size()), true);
  benchpeer::initBenchConstants(out, code, data);
  auto* result = reinterpret_cast<kelDatum*>(cells.data());
  auto* count = reinterpret_cast<kelDatum*>(cells.data() + 32);
  kelInitLongIntWith(result, 0);
  kelInitLongIntWith(count, n);
  std::uint32_t entry = 0;
  for (const auto& m : out.methods)
    if (m.mangled.compare(0, 11, "COUNTEDLOOP") == 0) entry = m.entry;
  const kelCompiledMethod method{kelExecuteMethod, codeBase + entry, dataBase};
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const std::uint32_t args[] = {cellBase + 32, cellBase};  // n on top, the result below it
    const double t0 = cpuSeconds();
    if (kelCallMethodGuarded(&method, 0, args, 2) != 0) {
      std::fprintf(stderr, "kelcomp_bench: the loop failed\n");
      return 1;
    }
    const double t = cpuSeconds() - t0;
    if (t < best) best = t;
  }
  const double lua = benchpeer::peer("lua5.4", KX_BENCH_DIR, "kelexec_loop.lua", n);
  const double python = benchpeer::peer("python3", KX_BENCH_DIR, "kelexec_loop.py", n);
  std::printf("counted loop compiled from source, %d steps (arithmetic and a string append each)\n", n);
  std::printf("  Kelscript            %8.3f s  (%.1f ns per step, result %d)\n", best, best * 1e9 / n,
              kelLongIntValue(result));
  if (lua > 0)
    std::printf("  Lua 5.4              %8.3f s  Kelscript / Lua     %.2f\n", lua, best / lua);
  else
    std::printf("  Lua 5.4              not run (lua5.4 missing)\n");
  if (python > 0)
    std::printf("  CPython              %8.3f s  Kelscript / CPython %.2f\n", python, best / python);
  else
    std::printf("  CPython              not run (python3 missing)\n");
  kelUnInitDatumList(code.data() + out.datumOffset, int(out.datumCount), dataBase);
  kelUnmapArea(cellBase);
  kelUnmapArea(dataBase);
  kelUnmapArea(codeBase);
  return 0;
}
