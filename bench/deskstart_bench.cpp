// Start to first paint of the desktop program: starts bin/deskrun headless (or on the X display
// when DISPLAY is set and --x11 is given) with its start-up self-test, which records the
// milliseconds from the program's entry to the first paint of its frame and then closes the
// program through File|Exit. Prints the figures of each run and their median.
//
//   deskstart_bench [runs] [--x11]
#include <fcntl.h>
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
  std::string program = Folder() + "/deskrun";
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
  std::vector<double> paints, walls;
  // The first run provisions the user's files; it is not counted.
  for (int run = -1; run < runs; run++) {
    unlink((scratch + "/ready").c_str());
    std::vector<char*> args = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data()) != 0) {
      std::fprintf(stderr, "cannot start %s\n", program.c_str());
      return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::ifstream in(scratch + "/ready");
    std::string key;
    double paint = -1;
    while (in >> key) {
      if (key == "paint_ms") {
        in >> paint;
        break;
      }
      std::getline(in, key);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || paint < 0) {
      std::fprintf(stderr, "run %d failed (status %d)\n", run, status);
      return 1;
    }
    if (run < 0) continue;
    paints.push_back(paint);
    walls.push_back(wall);
    std::printf("run %2d: start to first paint %8.1f ms, whole run %8.1f ms\n", run + 1, paint, wall);
  }
  std::printf("median: start to first paint %.1f ms, whole run %.1f ms (%d runs, %s)\n", Median(paints), Median(walls),
              runs, x11 ? "X display" : "headless");
  return 0;
}
