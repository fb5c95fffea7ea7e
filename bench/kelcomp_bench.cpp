// Loops compiled from Kelscript source by the compiler, beside the same loops in Lua 5.4 and
// CPython: the executor benchmark's counted loop, and a for loop with mod and an Array append
// written as a user writes it and with typed constants. Each loop and each peer runs in
// processes of its own, alternating (peer_run.h); the peers time their own loops, and the
// figures are CPU seconds of the loop alone.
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

// The loops: each a procedure of one LongInt argument (the step count) answering a LongInt.
struct Loop {
  const char* name;    // the --run argument
  const char* title;
  const char* entry;   // the mangled name's start
  const char* source;
  const char* lua;     // the peers' copies of the loop
  const char* python;
};

const Loop kLoops[] = {
    {"counted", "counted while loop (arithmetic and a string append each step)", "COUNTEDLOOP",
     "proc countedLoop(n LongInt) LongInt\r\n"
     "  var i, sum LongInt s, x, t String endVar\r\n"
     "  i = 0 sum = 0 s = \"abcdefghijklmnop\" x = \"x\"\r\n"
     "  while i < n\r\n"
     "    sum = i * 3 - sum\r\n"
     "    t = s + x\r\n"
     "    i = i + 1\r\n"
     "  endWhile\r\n"
     "  return sum\r\n"
     "endProc\r\n",
     "kelexec_loop.lua", "kelexec_loop.py"},
    // The for loop with mod and an Array append as a user writes it: Number variables (the
    // integer Mod takes no literal, a SmallInt, beside a LongInt) and the literals.
    {"user", "for loop with mod and an Array append, as a user writes it (Number variables, literals)", "USERLOOP",
     "proc userLoop(n LongInt) LongInt\r\n"
     "  var i, sum Number a Array[] Number r LongInt endVar\r\n"
     "  sum = 0\r\n"
     "  for i from 1 to n\r\n"
     "    sum = sum + i.mod(7)\r\n"
     "    if i.mod(100) = 0 then\r\n"
     "      a.addLast(i)\r\n"
     "    endIf\r\n"
     "  endFor\r\n"
     "  r = LongInt(sum) + a.size()\r\n"
     "  return r\r\n"
     "endProc\r\n",
     "kelcomp_modloop.lua", "kelcomp_modloop.py"},
    // The same loop as a user writes it with a LongInt counter and the literals: the integer
    // Mod takes no SmallInt beside a LongInt, so i.mod(7) binds to the row of any two values,
    // whose result is a Number (the sum too: LongInt has no + of a Number).
    {"userlong", "the same for loop as a user writes it with a LongInt counter (literals)", "USERLONGLOOP",
     "proc userLongLoop(n LongInt) LongInt\r\n"
     "  var i LongInt sum Number a Array[] LongInt r LongInt endVar\r\n"
     "  sum = 0\r\n"
     "  for i from 1 to n\r\n"
     "    sum = sum + i.mod(7)\r\n"
     "    if i.mod(100) = 0 then\r\n"
     "      a.addLast(i)\r\n"
     "    endIf\r\n"
     "  endFor\r\n"
     "  r = LongInt(sum) + a.size()\r\n"
     "  return r\r\n"
     "endProc\r\n",
     "kelcomp_modloop.lua", "kelcomp_modloop.py"},
    // The same loop with LongInt variables and constants.
    {"typed", "the same for loop, LongInt variables and constants", "TYPEDLOOP",
     "proc typedLoop(n LongInt) LongInt\r\n"
     "  var i, sum, one, seven, hundred, zero LongInt a Array[] LongInt endVar\r\n"
     "  sum = 0 one = 1 seven = 7 hundred = 100 zero = 0\r\n"
     "  for i from one to n\r\n"
     "    sum = sum + i.mod(seven)\r\n"
     "    if i.mod(hundred) = zero then\r\n"
     "      a.addLast(i)\r\n"
     "    endIf\r\n"
     "  endFor\r\n"
     "  return sum + a.size()\r\n"
     "endProc\r\n",
     "kelcomp_modloop.lua", "kelcomp_modloop.py"},
};

// One measurement in this process: the loop compiled, run once; prints its CPU seconds and
// its result. Answers the exit status.
int runOnce(const Loop& loop, std::int32_t n) {
  kelexec::kelDLLComp writer(false, 0, 0);
  kelParser parser(&writer);
  kelCompileDocument doc;
  if (!benchpeer::compileBenchSource(parser, doc, loop.source, "kelcomp_bench")) return 1;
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
  const std::size_t entryLength = std::strlen(loop.entry);
  std::uint32_t entry = 0;
  for (const auto& m : out.methods)
    if (m.mangled.compare(0, entryLength, loop.entry) == 0) entry = m.entry;
  const kelCompiledMethod method{kelExecuteMethod, codeBase + entry, dataBase};
  const std::uint32_t args[] = {cellBase + 32, cellBase};  // n on top, the result below it
  const double t0 = cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double t = cpuSeconds() - t0;
  if (rc != 0) {
    std::fprintf(stderr, "kelcomp_bench: the loop failed (%u)\n", unsigned(rc));
    return 1;
  }
  std::printf("%.6f %d\n", t, kelLongIntValue(result));
  kelUnInitDatumList(code.data() + out.datumOffset, int(out.datumCount), dataBase);
  kelUnmapArea(cellBase);
  kelUnmapArea(dataBase);
  kelUnmapArea(codeBase);
  return 0;
}

}  // namespace

// kelcomp_bench [steps [rounds]]: every loop beside its peers by the alternating-process
// method. kelcomp_bench --run <loop> <steps>: one measurement.
int main(int argc, char** argv) {
  if (argc > 3 && std::strcmp(argv[1], "--run") == 0) {
    for (const Loop& loop : kLoops)
      if (std::strcmp(argv[2], loop.name) == 0) return runOnce(loop, std::int32_t(std::atol(argv[3])));
    std::fprintf(stderr, "kelcomp_bench: no loop %s\n", argv[2]);
    return 2;
  }
  const std::int32_t n = argc > 1 ? std::int32_t(std::atol(argv[1])) : 10000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::string self = benchpeer::selfPath(), steps = std::to_string(n);
  std::printf("loops compiled from Kelscript source, %d steps, %d alternating rounds (CPU seconds of the loop)\n", n,
              rounds);
  for (const Loop& loop : kLoops) {
    const std::string dir = KX_BENCH_DIR;
    const benchpeer::Alternation a =
        benchpeer::alternate({{self, "--run", loop.name, steps},
                              {"lua5.4", dir + "/" + loop.lua, steps},
                              {"python3", dir + "/" + loop.python, steps}},
                             rounds);
    std::printf("%s\n", loop.title);
    benchpeer::printAlternation(a, {"Kelscript", "Lua 5.4", "CPython"});
    std::fflush(stdout);
  }
  return 0;
}
