// Start to first paint of the desktop program: starts bin/deskrun headless (or on the X display
// when DISPLAY is set and --x11 is given) with its start-up self-test, which records the first
// paint of its frame (in milliseconds from the program's entry and on the monotonic clock) and
// then closes the program through File|Exit. Prints, for each run and as medians, the time from
// the exec (taken just before the program is started, so loading its libraries counts) and
// from the program's entry to the first paint, and the whole run. A program that has not ended
// a minute after its start is stopped and counted as a run that did not end. The scratch
// folder goes at the end.
//
//   deskstart_bench [runs] [--x11]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Folder() {
  char path[4096] = {0};
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? static_cast<size_t>(n) : 0);
  return s.substr(0, s.find_last_of('/'));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  bool x11 = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--x11") == 0)
      x11 = true;
    else
      runs = std::max(1, std::atoi(argv[i]));
  }
  std::string program = Folder() + "/deskrun_selftest";  // the desktop program with the self-test
  std::string scratch = "/tmp/deskstart_bench_" + std::to_string(getpid());
  mkdir(scratch.c_str(), 0700);
  std::string home = scratch + "/home";
  mkdir(home.c_str(), 0700);
  std::vector<std::string> settings;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("VANDREL_", 0) == 0) continue;
    settings.push_back(s);
  }
  settings.push_back("VANDREL_HOME=" + home);
  settings.push_back("VANDREL_DESKTOP_SELFTEST=" + scratch);
  settings.push_back("VANDREL_DESKTOP_SELFTEST_EXIT=1");
  if (x11)
    settings.push_back("VANDREL_DISPLAY=x11");
  else
    settings.push_back("VANDREL_HEADLESS=1");
  std::vector<char*> envp;
  for (std::string& s : settings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<double> paints, execs, walls;
  int unended = 0;
  auto removeScratch = [&] {
    const std::string cmd = "rm -rf '" + scratch + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "%s is left behind\n", scratch.c_str());
  };
  auto clockMs = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  // The first run provisions the user's files; it is not counted.
  for (int run = -1; run < runs; run++) {
    unlink((scratch + "/ready").c_str());
    std::vector<char*> args = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = clockMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data()) != 0) {
      std::fprintf(stderr, "cannot start %s\n", program.c_str());
      removeScratch();
      return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    bool ended = false;
    while (!ended) {
      const pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        ended = true;
      } else if (w < 0 || clockMs() - start > 60000) {
        break;
      } else {
        usleep(2000);
      }
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ++unended;
      std::printf("run %2d: did not end within a minute after its start (stopped)\n", run + 1);
      continue;
    }
    const double wall = clockMs() - start;
    std::ifstream in(scratch + "/ready");
    std::string key;
    double paint = -1, paintClock = -1;
    while (in >> key) {
      if (key == "paint_ms")
        in >> paint;
      else if (key == "paint_clock_ms")
        in >> paintClock;
      std::getline(in, key);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || paint < 0 || paintClock < 0) {
      std::fprintf(stderr, "run %d failed (status %d)\n", run, status);
      removeScratch();
      return 1;
    }
    if (run < 0) continue;
    paints.push_back(paint);
    execs.push_back(paintClock - start);
    walls.push_back(wall);
    std::printf("run %2d: exec to first paint %8.1f ms, entry to first paint %8.1f ms, whole run %8.1f ms\n", run + 1,
                paintClock - start, paint, wall);
  }
  std::printf(
      "median: exec to first paint %.1f ms, entry to first paint %.1f ms, whole run %.1f ms (%d runs, %s); "
      "%d runs did not end\n",
      Median(execs), Median(paints), Median(walls), runs, x11 ? "X display" : "headless", unended);
  removeScratch();
  return 0;
}
