// Close of the desktop program: starts bin/deskrun_selftest on a virtual X display (Xvfb, on a display
// number of its own) with the example application's form open, waits until its self-test says
// the frame is painted, has the window manager close the frame (WM_DELETE_WINDOW) and measures
// the time from that request to the program's end (its exit seen by waitpid). Prints each run
// and the median; the aim is a close below 200 ms. A program that has not ended ten seconds
// after the request is stopped and counted as a run that did not end. The scratch folder and
// the display go at the end.
//
//   deskclose_bench [runs]
#include <X11/Xlib.h>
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
#include <string>
#include <thread>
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

double ClockMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// The top-level window whose title begins with the text, or 0.
Window FindFrame(Display* d, const char* title) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strncmp(name, title, std::strlen(title)) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::string bin = Folder();
  const std::string scratch = "/tmp/deskclose_bench_" + std::to_string(getpid());
  mkdir(scratch.c_str(), 0700);
  const std::string home = scratch + "/home", app = scratch + "/app";
  mkdir(home.c_str(), 0700);
  auto removeScratch = [&] {
    const std::string cmd = "rm -rf '" + scratch + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "%s is left behind\n", scratch.c_str());
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VANDREL_", 8) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
  if (pid_t maker = Spawn({bin + "/mkexamples", app}, env); maker > 0) waitpid(maker, nullptr, 0);
  // A display of its own: the first free number from 190 on.
  int number = 190;
  while (number < 250 && access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
  const std::string name = ":" + std::to_string(number);
  const pid_t server = Spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, env);
  Display* display = nullptr;
  for (int tries = 0; tries < 100 && !display; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display = XOpenDisplay(name.c_str());
  }
  if (server <= 0 || !display) {
    std::fprintf(stderr, "Xvfb did not start on %s\n", name.c_str());
    if (server > 0) kill(server, SIGTERM);
    removeScratch();
    return 1;
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  env.push_back("DISPLAY=" + name);
  env.push_back("VANDREL_DISPLAY=x11");
  env.push_back("VANDREL_HOME=" + home);
  env.push_back("VANDREL_DESKTOP_SELFTEST=" + scratch);
  std::vector<double> closes;
  int unended = 0;
  // The first run provisions the user's files; it is not counted.
  for (int run = -1; run < runs; run++) {
    unlink((scratch + "/ready").c_str());
    // The desktop program with the self-test, which says when its frame is painted.
    const pid_t pid = Spawn({bin + "/deskrun_selftest", "-W" + app, app + "/CUSTOMERS.fsl"}, env);
    if (pid <= 0) break;
    Window frame = 0;
    for (int tries = 0; tries < 1200 && !frame; ++tries) {
      if (access((scratch + "/ready").c_str(), F_OK) == 0) frame = FindFrame(display, "Vandrel Varevur");
      if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the form settles
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = frame;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const double asked = ClockMs();
    XSendEvent(display, frame, False, NoEventMask, &e);
    XSync(display, False);
    bool ended = false;
    while (!ended && ClockMs() - asked < 10000) {
      ended = waitpid(pid, nullptr, WNOHANG) == pid;
      if (!ended) usleep(1000);
    }
    const double took = ClockMs() - asked;
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ++unended;
      if (run >= 0) std::printf("run %2d: did not end within ten seconds of the close (stopped)\n", run + 1);
      continue;
    }
    if (run < 0) continue;
    closes.push_back(took);
    std::printf("run %2d: close to the program's end %8.1f ms\n", run + 1, took);
  }
  std::printf("median: close to the program's end %.1f ms (%d runs; aim below 200 ms); %d runs did not end\n",
              Median(closes), runs, unended);
  XCloseDisplay(display);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  removeScratch();
  return 0;
}
