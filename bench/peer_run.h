// What the script benchmarks share: the process's CPU clock and the runs of the peer languages
// (Lua 5.4, CPython) over their own copies of a benchmark's loop. Each peer times its own loop
// and prints its CPU seconds first on its output line.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace benchpeer {

inline double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs `program` on `dir`/`script` with the step count; answers the seconds it printed, or a
// negative number when it could not be started or printed none.
inline double peer(const char* program, const char* dir, const char* script, std::int32_t n) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string path = std::string(dir) + "/" + script, count = std::to_string(n);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(path.c_str()), const_cast<char*>(count.c_str()),
                  nullptr};
  pid_t pid;
  const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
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
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::sscanf(buffer, "%lf", &seconds);
  return seconds;
}

}  // namespace benchpeer
