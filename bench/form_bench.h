// The start every benchmark of a running form shares: a scratch folder, the forms engine with its
// classes, an engine session over the folder and a database in it; and the run-mode open of a
// form's data model once its tables are added.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "peer_run.h"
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

// Creates a table of the standard type with the fields, keyed on its first `keys` fields; false
// (with a message) when the engine refuses it.
inline bool MakeKeyedTable(hZqeDb db, const char* name, std::vector<ZqeFieldDesc> fields, int keys) {
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = WORD(keys);
  for (int k = 0; k < keys; ++k) ix.keyFields[k] = WORD(k + 1);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, name);
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &ix;
  return benchzqe::Check(ZqeCreateTable(db, 1, &b), "create");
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

// A peer's process: the fastest of two runs of its work (wall seconds) printed with the count n,
// as the alternating rounds read a side's line; 0, or 1 with the message when a run fails.
template <typename Work>
int PrintFastestOfTwo(Work once, long n, const std::string& failure) {
  double best = 1e9;
  for (int round = 0; round < 2; ++round) {
    const double t0 = benchzqe::Now();
    if (!once()) {
      std::fprintf(stderr, "%s\n", failure.c_str());
      return 1;
    }
    best = std::min(best, benchzqe::Now() - t0);
  }
  std::printf("%.6f %ld\n", best, n);
  return 0;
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

// One process of a form's side: unless `r` already failed, the form in a window of its own (as
// the desktop shows it) and run mode entered as the desktop enters it, a check of the running
// form (0 or a code), then the fastest of three walks; the form closed, the start ended and
// the answer line printed. 0, or 1 with a message.
template <typename Check, typename Walk>
int RunFormSide(Start& start, UIManager* d, int r, const char* side, Check check, Walk walk, long n, long expected) {
  HWND frame = nullptr;
  if (!r) {
    frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (!frame || !CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr)) r = -1;
  }
  if (!r) r = FDMdataMode(d);
  if (!r) r = check();
  long seen = 0, sum = 0;
  double best = 0;
  if (r)
    std::fprintf(stderr, "%s could not run (%d)\n", side, r);
  else
    best = BestOfThree(walk, &seen, &sum);
  FMcloseAllTables(d);
  UIOdestroy(d);
  if (frame) DestroyWindow(frame);
  EndForms(start);
  return r ? 1 : PrintSide(side, best, seen, sum, n, expected);
}

// The tables, made once by `fill` in a scratch folder of the process (removed at its end), and
// the two sides over them as processes of their own, alternating `rounds` times: each process
// is this program with "--run <side> <folder> <n>". Prints the title and the sides' times and
// ratio; 0 when every round ran.
template <typename Fill>
int AlternateSides(const char* name, Fill fill, long n, long rounds, const char* sides[2], const char* labels[2],
                   const std::string& title) {
  Start start;
  if (!StartForms(name, start)) return 1;
  const bool filled = fill(start.db, n);
  const std::string folder = start.dir;
  ZqeCloseDatabase(&start.db);
  if (!filled) {
    EndForms(start);
    return 1;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  const benchpeer::Alternation a = benchpeer::alternate(
      {{self, "--run", sides[0], folder, count}, {self, "--run", sides[1], folder, count}}, int(rounds));
  std::printf("%s\n", title.c_str());
  benchpeer::printAlternation(a, {labels[0], labels[1]});
  EndForms(start);
  return a.times[0].runs == int(rounds) && a.times[1].runs == int(rounds) ? 0 : 1;
}

}  // namespace formbench
