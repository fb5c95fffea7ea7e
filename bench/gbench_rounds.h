// What the benchmarks that keep in-process figures under Google Benchmark share with the
// alternating-process method: their command line (a count of rounds first, any --benchmark_
// option passed on to Google Benchmark) and the run of the in-process figures before the rounds.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "peer_run.h"

namespace benchpeer {

// Reads the rounds (default 7) and runs the in-process figures; false, having said why, for a
// command line it does not take.
inline bool runInProcessFigures(int argc, char** argv, const char* program, int* rounds) {
  *rounds = 7;
  std::vector<char*> options{argv[0]};
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--benchmark_", 12) == 0) {
      options.push_back(argv[i]);
    } else if (i != 1 || (*rounds = roundsOf(argv[i])) < 1) {
      std::fprintf(stderr, "%s: %s is neither a count of rounds nor a --benchmark_ option\n", program, argv[i]);
      return false;
    }
  }
  int count = int(options.size());
  benchmark::Initialize(&count, options.data());
  if (benchmark::ReportUnrecognizedArguments(count, options.data())) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  return true;
}

}  // namespace benchpeer
