// The file list of the file dialogs filled from a folder of 10 000 forms (each name placed in
// its group by a binary search, its kind's icon looked up, the list's extent kept), against
// reading the same names from the folder and sorting them alone; and the table list of a
// server alias filled with 5 000 tables of a private PostgreSQL server (an item record and the
// table icon for each, sorted by name), against reading the same names through the session
// and sorting them alone; in the same run. Each ratio is the fill's time over the bare read
// and sort.
//
//   filedlg_bench [files [tables]]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "win32/commctrl.h"

#include "coresvc/appinfo.h"
#include "coresvc/dbconfig.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dlgutil.h"
#include "coresvc/fsselect.h"
#include "testsupport/pgserver.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

LONG Collect(void*, LONG_PTR user, LPCSTR name) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
  return 0;
}

// The server's tables t0 to t(n-1), made in the order of a stride through them, in batches
// that each fit the server's lock table.
bool MakeTables(pgtest::Server& server, long tables) {
  for (long from = 0; from < tables; from += 500) {
    long to = std::min(tables, from + 500);
    std::string sql = "DO $$ BEGIN FOR i IN " + std::to_string(from) + ".." + std::to_string(to - 1) +
                      " LOOP EXECUTE format('create table t%s (id int)', (i * 7919) % " + std::to_string(tables) +
                      "); END LOOP; END $$;";
    if (!server.Psql("vrtest", sql, nullptr)) return false;
  }
  return true;
}

// The server alias's table list against its names read through the session and sorted.
bool ServerTables(vrtest::TestDesktop& desk, VNMSession* session, long tables) {
  pgtest::Server server;
  if (!server.Start() || !MakeTables(server, tables)) {
    std::fprintf(stderr, "no PostgreSQL server for the table list: %s\n", server.error.c_str());
    return false;
  }
  if (!VNMaddAlias(session, "SRV", "PGSQL", "") ||
      VNMsetDBparam(session, "SRV", "SERVER NAME", server.socketDir.c_str()) ||
      VNMsetDBparam(session, "SRV", "PORT", std::to_string(server.port).c_str()) ||
      VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest") || VNMsetDBparam(session, "SRV", "USER NAME", server.user))
    return false;
  hZqeDb db = 0;
  if (VNMopenDatabase(session, "SRV", nullptr, 0, 0, 0, server.password, &db) != 0) return false;

  HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, dialog, reinterpret_cast<HMENU>(4007), nullptr, nullptr);
  FSINFO* fs = FScreateFSinfo(desk.window(), FSF_DATABASES | FSF_NOSESSIONDIRS, 1, 0, 0);
  if (!fs) return false;
  fs->types[0] = 1;
  fs->curKind = 1;
  fs->curPath = FSfindPath(fs, ":SRV:");
  FSDLGSTATE state{};
  state.dialog = state.mainDialog = dialog;
  state.fs = fs;
  state.flags = FSD_EXPLORER | FSD_TABLELIST;
  HWND view = FScreateShellList(dialog, &state);

  const int rounds = 3;
  double fill = 1e30, bare = 1e30;
  for (int r = 0; r < rounds; r++) {
    double t0 = Now();
    WORD result = FSfillShellList(&state, view);
    fill = std::min(fill, Now() - t0);
    if (result) {
      std::fprintf(stderr, "the table list was not filled: %u\n", result);
      break;
    }

    t0 = Now();
    std::vector<std::string> names;
    PathSpec spec{};
    VNMdecomposePathSpec(desk.window(), &spec, 1, "*", ":SRV:");
    VNMenumFiles(desk.window(), Collect, reinterpret_cast<LONG_PTR>(&names), &spec);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    bare = std::min(bare, Now() - t0);
  }
  long listed = FSshellListCount(view);
  std::printf("table list of %ld server tables: fill %.3f s (%ld listed), read and sort alone %.3f s, ratio %.2f\n",
              tables, fill, listed, bare, bare > 0 ? fill / bare : 0.0);
  SendMessageA(view, LVM_DELETEALLITEMS, 0, 0);
  DestroyWindow(dialog);
  FSdestroyFSinfo(fs);
  VNMcloseDatabase(session, db);
  return listed == tables;
}

}  // namespace

int main(int argc, char** argv) {
  long files = argc > 1 ? std::atol(argv[1]) : 10000;
  long tables = argc > 2 ? std::atol(argv[2]) : 5000;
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
  bool served = tables <= 0 || ServerTables(desk, session, tables);
  VNMexit(session);
  (void)system(("rm -rf '" + host + "'").c_str());
  return served ? 0 : 1;
}
