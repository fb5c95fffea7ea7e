// The start every benchmark of a running form shares: a scratch folder, the forms engine with its
// classes, an engine session over the folder and a database in it; and the run-mode open of a
// form's data model once its tables are added.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace formbench {

struct Start {
  std::string dir, dos;  // the scratch folder, and its name as the engine sees it
  hZqeDb db = 0;
};

// False (with a message) when a step fails.
inline bool StartForms(const char* name, Start& s) {
  std::string tmpl = std::string("/tmp/") + name + "XXXXXX";
  if (!mkdtemp(tmpl.data())) return false;
  s.dir = tmpl;
  s.dos = vrplat::DosPathOf(s.dir);
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  RegisterFormObjects(nullptr);
  VNMSession* session = nullptr;
  if (VNMinit(&session, nullptr, nullptr, s.dos.c_str(), s.dos.c_str()) || !session) {
    std::fprintf(stderr, "no engine session\n");
    return false;
  }
  AppGetInfo()->session = session;
  return benchzqe::Check(ZqeOpenDatabase(s.dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &s.db),
                         "open database");
}

// Opens the data model of a form in run mode: 0, or the error of the open.
inline int OpenInRunMode(UIManager* d) {
  FMcloseAllTables(d);
  FMrecord(d)->runState |= kFMRunMode;
  return FMopenAllTables(d);
}

// A positive whole number from the command line, or 0 when the argument is none.
inline long Positive(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : 0;
}

// The end of a process's start: the database, the session, the engine and the scratch folder.
inline void EndForms(Start& start) {
  if (start.db) ZqeCloseDatabase(&start.db);
  VNMexit(AppGetInfo()->session);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  (void)std::system(("rm -rf '" + start.dir + "'").c_str());
}

// The fastest of three runs of a walk (wall seconds); the steps and the sum of the last run.
template <typename Walk>
double BestOfThree(Walk walk, long* seen, long* sum) {
  double best = 1e9;
  for (int b = 0; b < 3; ++b) {
    *sum = 0;
    const double t0 = benchzqe::Now();
    *seen = walk(sum);
    best = std::min(best, benchzqe::Now() - t0);
  }
  return best;
}

// A side's answer line (its seconds first) when its walk saw the n steps and the sum expected:
// 0, else 1 with a message.
inline int PrintSide(const char* side, double seconds, long seen, long sum, long n, long expected) {
  if (seen != n || sum != expected) {
    std::fprintf(stderr, "%s's walk is wrong: %ld steps (sum %ld, not %ld)\n", side, seen, sum, expected);
    return 1;
  }
  std::printf("%.6f %ld %ld\n", seconds, seen, sum);
  return 0;
}

}  // namespace formbench
