// TextStream over 1 000 000 lines, as a Kelscript script (compiled, run by the interpreter): the
// lines "line <i>" are written with writeLine, then read back with readLine and their lengths
// summed, beside the same loop in CPython writing and reading the same lines. The script and
// CPython run in processes of their own, alternating (peer_run.h): the script in a scratch folder
// of its own, CPython in one this benchmark makes beforehand and removes at the end. The figures
// are CPU seconds of the loop alone; the ratio is the script's CPU seconds over CPython's by round.
//
//   kelsys_bench [lines [rounds]]      the script beside CPython, alternating
//   kelsys_bench --run <lines>         one run of the script in this process: seconds, wall, sum
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// A whole number from min to max, or false when the text is not one.
bool wholeNumber(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return end != text && *end == 0 && errno == 0 && value >= min && value <= max;
}

double wallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One run of the script in this process (its own scratch folder, desktop and session, made and
// compiled before the timed call): the CPU seconds first, then the wall seconds and the sum.
// Fails when the sum is not the lines'.
int runOnce(int n) {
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
  const double w0 = wallSeconds(), c0 = benchpeer::cpuSeconds();
  const DWORD rc = kelCallMethodGuarded(&method, 0, args, 2);
  const double cpu = benchpeer::cpuSeconds() - c0, wall = wallSeconds() - w0;
  const long total = kelLongIntValue(result);
  long expected = 0;
  for (long i = 1; i <= n; ++i) expected += 5 + long(std::to_string(i).size());
  kelClear(name);
  bench.finish();
  if (rc != 0 || total != expected) {
    std::fprintf(stderr, "kelsys_bench: the script failed (%u, %ld of %ld)\n", unsigned(rc), total, expected);
    return 1;
  }
  std::printf("%.6f %.6f %ld\n", cpu, wall, total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long lines = 1000000, rounds = 7;
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 3 || !wholeNumber(argv[2], 1, 100000000, lines)) {
      std::fprintf(stderr, "kelsys_bench: --run takes a line count from 1 to 100000000\n");
      return 2;
    }
    return runOnce(int(lines));
  }
  if (argc > 3 || (argc > 1 && !wholeNumber(argv[1], 1, 100000000, lines)) ||
      (argc > 2 && !wholeNumber(argv[2], 1, 1000, rounds))) {
    std::fprintf(stderr, "usage: kelsys_bench [lines (1 to 100000000) [rounds (1 to 1000)]]\n"
                         "       kelsys_bench --run <lines>\n");
    return 2;
  }
  // CPython writes work/PEER.TXT under its current folder: a scratch folder made once here.
  const std::string scratch = "/tmp/kelsys_bench_peer_" + std::to_string(getpid());
  if (mkdir(scratch.c_str(), 0700) != 0 || mkdir((scratch + "/work").c_str(), 0700) != 0) {
    std::fprintf(stderr, "kelsys_bench: no scratch folder %s (%s)\n", scratch.c_str(), std::strerror(errno));
    return 1;
  }
  char here[4096];
  if (!getcwd(here, sizeof here) || chdir(scratch.c_str()) != 0) {
    std::fprintf(stderr, "kelsys_bench: cannot work in %s\n", scratch.c_str());
    (void)system(("rm -rf '" + scratch + "'").c_str());
    return 1;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(lines);
  const benchpeer::Alternation a = benchpeer::alternate(
      {{self, "--run", count}, {"python3", std::string(KX_BENCH_DIR) + "/kelsys_lines.py", count}}, int(rounds));
  (void)!chdir(here);
  (void)system(("rm -rf '" + scratch + "'").c_str());
  std::printf("TextStream: %ld lines written with writeLine and read back with readLine, %ld alternating rounds "
              "(CPU seconds of the loop; aim: at most 1.5 times CPython)\n",
              lines, rounds);
  benchpeer::printAlternation(a, {"Kelscript TextStream", "CPython"});
  if (a.times[0].runs > 0)
    std::printf("  Kelscript: %.2f us CPU per line (median)\n", a.times[0].median * 1e6 / double(lines));
  if (a.times[1].runs == 0) std::printf("  (python3 missing or failed)\n");
  return a.times[0].runs > 0 ? 0 : 1;
}
