// The Project Viewer's listing of a folder of 40 000 documents (read from the folder, sorted once
// without case, the scroll range set), against `ls -1 | sort -f` of the same folder in the same
// run. Each side runs three times; the fastest of each is printed, and their ratio.
//
//   viewer_bench [files]
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "miniview/miniview.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"
#include "deskproto/messages.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

int main(int argc, char** argv) {
  const long files = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 40000;
  char pattern[] = "/tmp/vrviewbenchXXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string host = pattern;
  static const char* const kKinds[] = {".fsl", ".rsl", ".ssl", ".db", ".txt"};
  for (long i = 0; i < files; i++) {
    // Names in no order, of mixed case.
    const long n = (i * 7919) % files;
    std::string name = (n % 3 ? "Doc" : "doc") + std::to_string(n) + kKinds[n % 5];
    std::ofstream(host + "/" + name);
  }
  double shell = 1e30;
  for (int pass = 0; pass < 3; pass++) {
    const double t0 = Now();
    if (system(("ls -1 '" + host + "' | sort -f > /dev/null").c_str()) != 0) return 1;
    shell = std::min(shell, Now() - t0);
  }
  vrtest::TestDesktop desk;
  APinit(desk.window());
  const std::string dos = vrplat::DosPathOf(host);
  desk.setWorkingDir(dos);
  desk.setPrivateDir(dos);
  VNMSession* session = nullptr;
  if (VNMinit(&session, desk.window(), nullptr, dos.c_str(), dos.c_str()) != 0) return 1;
  desk.setSession(session);
  if (DriftalEntry(desk.window(), 0, 0, 0) != 0x4D4F4455L) return 1;
  APInfo* app = AppGetInfo();
  reinterpret_cast<void (*)(HWND)>(app->projectViewerProc)(desk.window());
  HWND viewer = app->hwndProjectViewer;
  if (!viewer) return 1;
  double listing = 1e30;
  for (int pass = 0; pass < 3; pass++) {
    const double t0 = Now();
    SendMessageA(viewer, WM_DESKMENUCOMMAND, 11013, 0);  // list again
    listing = std::min(listing, Now() - t0);
  }
  ViewerState state{};
  ViewerGetState(viewer, &state);
  // Its two parts alone: the folder read through the platform, and the sort.
  double reading = 1e30, sorting = 1e30;
  for (int pass = 0; pass < 3; pass++) {
    double t0 = Now();
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE walk = FindFirstFileA((dos + "\\*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      do names.push_back(found.cFileName);
      while (FindNextFileA(walk, &found));
      FindClose(walk);
    }
    reading = std::min(reading, Now() - t0);
    t0 = Now();
    ViewerSortListing(std::move(names));
    sorting = std::min(sorting, Now() - t0);
  }
  std::printf(
      "files %ld listed %zu\nviewer %.4f s (the folder read %.4f s, the sort %.4f s)\nls | sort -f %.4f s\n"
      "ratio %.2f (aim: at most 2)\n",
      files, state.names.size(), listing, reading, sorting, shell, listing / shell);
  DestroyWindow(viewer);
  VNMexit(session);
  desk.setSession(nullptr);
  APfini(desk.window());
  (void)system(("rm -rf '" + host + "'").c_str());
  return 0;
}
