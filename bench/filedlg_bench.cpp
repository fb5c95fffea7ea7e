// The file list of the file dialogs filled from a folder of 10 000 forms (each name placed in
// its group by a binary search, its kind's icon looked up, the list's extent kept), against
// reading the same names from the folder and sorting them alone; and the table list of a
// server alias filled with 5 000 tables of a private PostgreSQL server (an item record and the
// table icon for each, sorted by name), against reading the same names through the session
// and sorting them alone. The folder and the server's tables are made once beforehand; then
// each side runs in processes of its own, alternating (the alternating-process method of
// peer_run.h): a process starts the session and the dialog's records, fills (or reads and
// sorts) three times and prints the fastest. Each ratio is the fill's time over the bare read
// and sort, by round.
//
//   filedlg_bench [files [tables [rounds]]]      (tables 0: no server, no table list)
//   filedlg_bench --run file-fill|file-read <folder>
//   filedlg_bench --run table-fill|table-read <folder> <socket folder> <port>
//     one measurement in this process; prints its seconds first, then the names it listed
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win32/commctrl.h"

#include "coresvc/appinfo.h"
#include "coresvc/dbconfig.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dlgutil.h"
#include "coresvc/fsselect.h"
#include "peer_run.h"
#include "testsupport/pgserver.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The passes of one process; it prints the fastest.
constexpr int kPasses = 3;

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

// The session of one process over the folder of forms, on the test desktop.
struct Session {
  vrtest::TestDesktop desk;
  VNMSession* session = nullptr;
  std::string dos;
  bool Start(const std::string& host) {
    dos = vrplat::DosPathOf(host);
    APinit(desk.window());
    if (VNMinit(&session, desk.window(), nullptr, dos.c_str(), dos.c_str()) != 0) {
      std::fprintf(stderr, "filedlg_bench: no session over %s\n", host.c_str());
      session = nullptr;
      return false;
    }
    desk.setSession(session);
    desk.setWorkingDir(dos);
    desk.setPrivateDir(dos);
    return true;
  }
  ~Session() {
    if (session) VNMexit(session);
  }
};

// The file list filled from the folder (`fill`), or the folder's names read and sorted alone.
int RunFiles(bool fill, const std::string& host) {
  Session s;
  if (!s.Start(host)) return 1;
  double best = 1e30;
  long listed = 0;
  if (fill) {
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 200, dialog,
                                reinterpret_cast<HMENU>(4002), nullptr, nullptr);
    CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, dialog, reinterpret_cast<HMENU>(4007), nullptr, nullptr);
    FSINFO* fs = FScreateFSinfo(s.desk.window(), FSF_NOSESSIONDIRS, 1, 1, 0);
    if (!fs) return 1;
    fs->types[0] = 3;
    fs->curKind = 3;
    lstrcpynA(fs->paths[fs->pathCount - 1].path, s.dos.c_str(), FS_NAME_MAX);
    fs->curPath = LONG(fs->pathCount - 1);
    for (int pass = 0; pass < kPasses; pass++) {
      DLGdestroyHLB(list);
      DLGinitHLB(list);
      const double t0 = Now();
      FSfillFileList(dialog, fs);
      best = std::min(best, Now() - t0);
    }
    listed = long(SendMessageA(list, LB_GETCOUNT, 0, 0));
    FSdestroyFSinfo(fs);
    DLGdestroyHLB(list);
    DestroyWindow(dialog);
  } else {
    for (int pass = 0; pass < kPasses; pass++) {
      const double t0 = Now();
      std::vector<std::string> names;
      WIN32_FIND_DATAA found;
      HANDLE h = FindFirstFileA((s.dos + "\\*.fsl").c_str(), &found);
      if (h != INVALID_HANDLE_VALUE) {
        do names.push_back(found.cFileName);
        while (FindNextFileA(h, &found));
        FindClose(h);
      }
      std::sort(names.begin(), names.end(),
                [](const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
      best = std::min(best, Now() - t0);
      listed = long(names.size());
    }
  }
  std::printf("%.6f %ld\n", best, listed);
  return 0;
}

// The server alias's table list (`fill`), or its names read through the session and sorted.
int RunTables(bool fill, const std::string& host, const std::string& socketDir, const std::string& port) {
  Session s;
  if (!s.Start(host)) return 1;
  const pgtest::Server login;  // not started: its user and password only
  VNMSession* session = s.session;
  if (!VNMaddAlias(session, "SRV", "PGSQL", "") || VNMsetDBparam(session, "SRV", "SERVER NAME", socketDir.c_str()) ||
      VNMsetDBparam(session, "SRV", "PORT", port.c_str()) || VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest") ||
      VNMsetDBparam(session, "SRV", "USER NAME", login.user)) {
    std::fprintf(stderr, "filedlg_bench: the server alias was not made\n");
    return 1;
  }
  hZqeDb db = 0;
  if (VNMopenDatabase(session, "SRV", nullptr, 0, 0, 0, login.password, &db) != 0) {
    std::fprintf(stderr, "filedlg_bench: the server alias did not open\n");
    return 1;
  }
  double best = 1e30;
  long listed = 0;
  if (fill) {
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, dialog, reinterpret_cast<HMENU>(4007), nullptr, nullptr);
    FSINFO* fs = FScreateFSinfo(s.desk.window(), FSF_DATABASES | FSF_NOSESSIONDIRS, 1, 0, 0);
    if (!fs) return 1;
    fs->types[0] = 1;
    fs->curKind = 1;
    fs->curPath = FSfindPath(fs, ":SRV:");
    FSDLGSTATE state{};
    state.dialog = state.mainDialog = dialog;
    state.fs = fs;
    state.flags = FSD_EXPLORER | FSD_TABLELIST;
    HWND view = FScreateShellList(dialog, &state);
    for (int pass = 0; pass < kPasses; pass++) {
      const double t0 = Now();
      const WORD result = FSfillShellList(&state, view);
      best = std::min(best, Now() - t0);
      if (result) {
        std::fprintf(stderr, "filedlg_bench: the table list was not filled: %u\n", result);
        return 1;
      }
    }
    listed = FSshellListCount(view);
    SendMessageA(view, LVM_DELETEALLITEMS, 0, 0);
    DestroyWindow(dialog);
    FSdestroyFSinfo(fs);
  } else {
    for (int pass = 0; pass < kPasses; pass++) {
      const double t0 = Now();
      std::vector<std::string> names;
      PathSpec spec{};
      VNMdecomposePathSpec(s.desk.window(), &spec, 1, "*", ":SRV:");
      VNMenumFiles(s.desk.window(), Collect, reinterpret_cast<LONG_PTR>(&names), &spec);
      std::sort(names.begin(), names.end(),
                [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
      best = std::min(best, Now() - t0);
      listed = long(names.size());
    }
  }
  VNMcloseDatabase(session, db);
  std::printf("%.6f %ld\n", best, listed);
  return 0;
}

// A whole number of at least `least` from an argument, or -1.
long Count(const char* text, long least) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v >= least ? v : -1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: filedlg_bench [files [tables [rounds]]]\n"
               "       filedlg_bench --run file-fill|file-read <folder>\n"
               "       filedlg_bench --run table-fill|table-read <folder> <socket folder> <port>\n");
  return 2;
}

// The names one process of a side listed (after its seconds), or -1 when it failed.
long Listed(const std::vector<std::string>& command) {
  std::string cmd;
  for (const std::string& a : command) cmd += "'" + a + "' ";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  double seconds = 0;
  long listed = -1;
  const bool got = std::fscanf(f, "%lf %ld", &seconds, &listed) == 2;
  return pclose(f) == 0 && got ? listed : -1;
}

// One comparison: the names each side lists, checked once, then the alternation.
bool Compare(const char* what, long expected, const std::vector<std::string>& fill,
             const std::vector<std::string>& read, int rounds) {
  const long filled = Listed(fill), bare = Listed(read);
  std::printf("%s: the fill lists %ld, the bare read %ld\n", what, filled, bare);
  if (filled != expected || bare != expected) {
    std::fprintf(stderr, "filedlg_bench: %s: %ld names were expected\n", what, expected);
    return false;
  }
  const benchpeer::Alternation a = benchpeer::alternate({fill, read}, rounds);
  benchpeer::printAlternation(a, {"fill", "read and sort alone"});
  return a.times[0].runs == rounds && a.times[1].runs == rounds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const std::string part = argc > 2 ? argv[2] : "";
    if ((part == "file-fill" || part == "file-read") && argc == 4) return RunFiles(part == "file-fill", argv[3]);
    if ((part == "table-fill" || part == "table-read") && argc == 6 && Count(argv[5], 1) > 0)
      return RunTables(part == "table-fill", argv[3], argv[4], argv[5]);
    return Usage();
  }
  if (argc > 4) return Usage();
  const long files = argc > 1 ? Count(argv[1], 1) : 10000;
  const long tables = argc > 2 ? Count(argv[2], 0) : 5000;
  const long rounds = argc > 3 ? Count(argv[3], 1) : 11;
  if (files < 0 || tables < 0 || rounds < 0) return Usage();

  char pattern[] = "/tmp/vrfdbenchXXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string host = pattern;
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      if (system(("rm -rf '" + dir + "'").c_str()) != 0)
        std::fprintf(stderr, "filedlg_bench: %s is left behind\n", dir.c_str());
    }
  } cleanup{host};
  for (long i = 0; i < files; i++) {
    std::string name = host + "/f" + std::to_string((i * 7919) % files) + ".fsl";
    FILE* f = std::fopen(name.c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "filedlg_bench: cannot make %s\n", name.c_str());
      return 1;
    }
    std::fclose(f);
  }
  const std::string self = benchpeer::selfPath();
  std::printf("%ld alternating rounds, a process for each measurement, the fastest of %d passes in each\n", rounds,
              kPasses);
  const std::string filesWhat = "file list of " + std::to_string(files) + " files";
  bool ok = Compare(filesWhat.c_str(), files, {self, "--run", "file-fill", host}, {self, "--run", "file-read", host},
                    int(rounds));
  if (tables > 0) {
    pgtest::Server server;
    if (!server.Start() || !MakeTables(server, tables)) {
      std::fprintf(stderr, "no PostgreSQL server for the table list: %s\n", server.error.c_str());
      return 1;
    }
    const std::string port = std::to_string(server.port);
    const std::string tablesWhat = "table list of " + std::to_string(tables) + " server tables";
    ok = Compare(tablesWhat.c_str(), tables, {self, "--run", "table-fill", host, server.socketDir, port},
                 {self, "--run", "table-read", host, server.socketDir, port}, int(rounds)) &&
         ok;
  }
  return ok ? 0 : 1;
}
