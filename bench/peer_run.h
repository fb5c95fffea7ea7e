// What the script benchmarks share: the process's CPU clock and the runs of the peer languages
// (Lua 5.4, CPython) over their own copies of a benchmark's loop, and the alternating-process
// method that makes their ratios trustworthy on a shared machine. Each peer times its own loop
// and prints its CPU seconds first on its output line.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace benchpeer {

inline double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs a program (found on the PATH) with its arguments as a process of its own; answers the
// first number it printed on its output (its seconds), or a negative number when it could not
// be started, failed or printed none.
inline double runTimed(const std::vector<std::string>& command) {
  if (command.empty()) return -1;
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  char buffer[256] = {};
  std::size_t got = 0;
  ssize_t r;
  while (got < sizeof buffer - 1 && (r = read(out[0], buffer + got, sizeof buffer - 1 - got)) > 0)
    got += std::size_t(r);
  // The rest of a longer output is read and dropped, so that the program never blocks on it.
  char drop[256];
  while (read(out[0], drop, sizeof drop) > 0) {
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  if (std::sscanf(buffer, "%lf", &seconds) != 1) return -1;
  return seconds;
}

// Runs `program` on `dir`/`script` with the step count; answers the seconds it printed, or a
// negative number when it could not be started or printed none.
inline double peer(const char* program, const char* dir, const char* script, std::int32_t n) {
  return runTimed({program, std::string(dir) + "/" + script, std::to_string(n)});
}

// A count of rounds from 1 to 1000 from an argument, or -1.
inline int roundsOf(const char* text) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return end != text && *end == 0 && n >= 1 && n <= 1000 ? int(n) : -1;
}

// A whole number in [least, most] from an argument into *out, or false with a message naming
// the program and what the number is.
inline bool wholeArgument(const char* program, const char* text, long least, long most, const char* what,
                          long* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < least || v > most) {
    std::fprintf(stderr, "%s: %s must be a whole number from %ld to %ld, not \"%s\"\n", program, what, least, most,
                 text);
    return false;
  }
  *out = v;
  return true;
}

// The path of the running program, to start it again on one measurement.
inline std::string selfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

// The alternating-process method. A machine shared with other work runs a whole process fast
// or slow (about twice apart), whatever its load, so a best-of inside one process against one
// run of a peer is no ratio to trust. Instead each contender (the project and its peers) runs
// as processes of their own, one after the other in turn, `rounds` times: A B C A B C ... Each
// contender has the median and the spread of its times, and each peer the median and spread
// of the ratios of the project's time to the peer's time in the same round (neighbouring
// processes see about the same machine).
struct Spread {
  double median = -1, low = -1, high = -1;
  int runs = 0;
};
inline Spread spreadOf(std::vector<double> v) {
  Spread s;
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !(x >= 0); }), v.end());
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.low = v.front(), s.high = v.back(), s.runs = int(n);
  return s;
}
struct Alternation {
  std::vector<Spread> times;   // per contender, the first being the project
  std::vector<Spread> ratios;  // per contender: the project's time over its time, by round
};
inline Alternation alternate(const std::vector<std::vector<std::string>>& contenders, int rounds) {
  std::vector<std::vector<double>> times(contenders.size()), ratios(contenders.size());
  for (int r = 0; r < rounds; ++r) {
    std::vector<double> round(contenders.size(), -1);
    // The order turns each round, so that no contender always runs right after another.
    for (std::size_t k = 0; k < contenders.size(); ++k) {
      const std::size_t c = (k + std::size_t(r)) % contenders.size();
      round[c] = runTimed(contenders[c]);
    }
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      times[c].push_back(round[c]);
      if (round[0] >= 0 && round[c] > 0) ratios[c].push_back(round[0] / round[c]);
    }
  }
  Alternation a;
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    a.times.push_back(spreadOf(times[c]));
    a.ratios.push_back(spreadOf(ratios[c]));
  }
  return a;
}

// One line of an alternation: the contender's median time and spread, and for a peer the
// median ratio of the project to it with the ratios' spread.
inline void printAlternation(const Alternation& a, const std::vector<std::string>& names) {
  for (std::size_t c = 0; c < a.times.size() && c < names.size(); ++c) {
    const Spread& t = a.times[c];
    if (t.runs == 0) {
      std::printf("  %-22s not run\n", names[c].c_str());
      continue;
    }
    // Times under a tenth of a second in milliseconds, so that they keep their figures.
    if (t.median < 0.1)
      std::printf("  %-22s median %8.3f ms (%.3f to %.3f, %d runs)", names[c].c_str(), t.median * 1e3, t.low * 1e3,
                  t.high * 1e3, t.runs);
    else
      std::printf("  %-22s median %8.3f s  (%.3f to %.3f, %d runs)", names[c].c_str(), t.median, t.low, t.high,
                  t.runs);
    if (c > 0 && a.ratios[c].runs > 0)
      std::printf("  ratio %.2f (%.2f to %.2f)", a.ratios[c].median, a.ratios[c].low, a.ratios[c].high);
    std::printf("\n");
  }
}

}  // namespace benchpeer
