// The file list of the file dialogs filled from a folder of 10 000 forms (each name placed in
// its group by a binary search, its kind's icon looked up, the list's extent kept), against
// reading the same names from the folder and sorting them alone, in the same run. The ratio
// is the fill's time over the bare read and sort.
//
//   filedlg_bench [files]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dlgutil.h"
#include "coresvc/fsselect.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

int main(int argc, char** argv) {
  long files = argc > 1 ? std::atol(argv[1]) : 10000;
  char pattern[] = "/tmp/vrfdbenchXXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string host = pattern;
  std::string dos = vrplat::DosPathOf(host);
  for (long i = 0; i < files; i++) {
    std::string name = host + "/f" + std::to_string((i * 7919) % files) + ".fsl";
    if (FILE* f = std::fopen(name.c_str(), "w")) std::fclose(f);
  }
  vrtest::TestDesktop desk;
  APinit(desk.window());
  VNMSession* session = nullptr;
  if (VNMinit(&session, desk.window(), nullptr, dos.c_str(), dos.c_str()) != 0) return 1;
  desk.setSession(session);
  desk.setWorkingDir(dos);
  desk.setPrivateDir(dos);

  HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 200, dialog,
                              reinterpret_cast<HMENU>(4002), nullptr, nullptr);
  CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, dialog, reinterpret_cast<HMENU>(4007), nullptr, nullptr);
  FSINFO* fs = FScreateFSinfo(desk.window(), FSF_NOSESSIONDIRS, 1, 1, 0);
  if (!fs) return 1;
  fs->types[0] = 3;
  fs->curKind = 3;
  lstrcpynA(fs->paths[fs->pathCount - 1].path, dos.c_str(), FS_NAME_MAX);
  fs->curPath = LONG(fs->pathCount - 1);

  const int rounds = 3;
  double fill = 1e30, bare = 1e30;
  for (int r = 0; r < rounds; r++) {
    DLGdestroyHLB(list);
    DLGinitHLB(list);
    double t0 = Now();
    FSfillFileList(dialog, fs);
    fill = std::min(fill, Now() - t0);

    t0 = Now();
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dos + "\\*.fsl").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do names.push_back(found.cFileName);
      while (FindNextFileA(h, &found));
      FindClose(h);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
    bare = std::min(bare, Now() - t0);
  }
  long listed = long(SendMessageA(list, LB_GETCOUNT, 0, 0));
  std::printf("file list of %ld files: fill %.3f s (%ld listed), read and sort alone %.3f s, ratio %.2f\n", files, fill,
              listed, bare, bare > 0 ? fill / bare : 0.0);
  FSdestroyFSinfo(fs);
  DLGdestroyHLB(list);
  DestroyWindow(dialog);
  VNMexit(session);
  (void)system(("rm -rf '" + host + "'").c_str());
  return 0;
}
