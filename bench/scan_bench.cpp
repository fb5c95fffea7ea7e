// Speed of a scan through the scanner link: a page of 200 by 200 mm (the test backend's largest;
// it refuses an A4 length) at 300 dots an inch, 8-bit grey, from the scanner library's test
// backend, acquired in memory transfer (the manager reads the page, the link builds the DIB block
// by block, turns its rows and hands it over), against scanimage scanning the same page from the
// same set-up to a PNM written to /dev/null. Each side runs in processes of its own, alternating
// (peer_run.h), and times itself from the scanner library's start to the whole page (aim: ratio
// at most 1.2).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "peer_run.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/twain.h"

extern "C" {
LONG WINAPI TwainInit();
LONG WINAPI TwainExit();
LONG WINAPI TwainOpenSession(HWND window, LPCSTR name);
LONG WINAPI TwainCloseSession(LONG session);
LONG WINAPI TwainAcquire(LONG session, int mode, BOOL showUI, LPCSTR fileName, TwainDoneProc done, void* user);
LONG WINAPI TwainProcessMessage(const MSG* message, HWND window);
}

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The scanner library's set-up: the test backend alone, its largest page at 300 dots an inch.
void UseA4TestBackend() {
  const char* home = std::getenv("VANDREL_HOME");
  const std::string dir = std::string(home && *home ? home : "/tmp") + "/scan_bench_sane";
  mkdir(dir.c_str(), 0700);
  std::ofstream(dir + "/dll.conf") << "test\n";
  std::ofstream(dir + "/test.conf") << "resolution 300.0\nbr_x 200.0\nbr_y 200.0\n";
  setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
}

LONG gWidth = 0, gHeight = 0;
HGLOBAL gPage = nullptr;  // the page handed over, let go once the time is taken
void WINAPI Keep(TwainNotice* n) {
  if (n->kind == TWAIN_DELIVERED && n->dib) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(n->dib));
    gWidth = h->biWidth;
    gHeight = h->biHeight;
    GlobalUnlock(n->dib);
  }
  if (n->dib && !gPage)
    gPage = n->dib;
  else if (n->dib)
    GlobalFree(n->dib);
}

// The seconds of one page through the link, or a negative number when it gave none.
double ThroughTheLink() {
  const double start = Now();
  if (!TwainInit()) return -1;
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  if (!s || !TwainAcquire(s, TWAIN_TO_MEMORY, FALSE, nullptr, Keep, nullptr)) return -1;
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if (!TwainProcessMessage(&m, nullptr)) DispatchMessageA(&m);
  const double seconds = Now() - start;
  if (gPage) GlobalFree(gPage);
  TwainCloseSession(s);
  TwainExit();
  if (gWidth != 2362 || gHeight != 2362) {
    std::fprintf(stderr, "scan_bench: the page came as %ld by %ld\n", long(gWidth), long(gHeight));
    return -1;
  }
  return seconds;
}

// The seconds of scanimage's page, or a negative number when it could not run.
double ThroughScanimage() {
  const char* argv[] = {"scanimage", "-d", "test:0", "--format=pnm", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double start = Now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

// scan_bench [rounds]: the link beside scanimage by the alternating-process method.
// scan_bench --run link|scanimage: one measurement in this process (its seconds first).
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const bool link = argc == 3 && std::strcmp(argv[2], "link") == 0;
    if (!link && !(argc == 3 && std::strcmp(argv[2], "scanimage") == 0)) {
      std::fprintf(stderr, "scan_bench: --run takes link or scanimage\n");
      return 2;
    }
    UseA4TestBackend();
    const double seconds = link ? ThroughTheLink() : ThroughScanimage();
    if (seconds < 0) return 1;
    std::printf("%.6f\n", seconds);
    return 0;
  }
  int rounds = 5;
  if (argc > 1 && (argc > 2 || (rounds = benchpeer::roundsOf(argv[1])) < 0)) {
    std::fprintf(stderr, "scan_bench: usage: scan_bench [rounds], rounds from 1 to 1000\n");
    return 2;
  }
  const std::string self = benchpeer::selfPath();
  const benchpeer::Alternation a = benchpeer::alternate({{self, "--run", "link"}, {self, "--run", "scanimage"}}, rounds);
  std::printf("a 200 by 200 mm page at 300 dpi, 8-bit grey, from the test backend, %d alternating rounds (aim: ratio at most 1.2)\n",
              rounds);
  benchpeer::printAlternation(a, {"scanner link, memory", "scanimage"});
  return 0;
}
