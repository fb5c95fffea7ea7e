// A running form's Sum and Min of one column over 1 000 000 records (or the count given),
// recalculated in a full pass, against raw SQLite's SUM and MIN over the same table file in one
// statement. The table is made once in a scratch folder; then each side runs in processes of
// its own, alternating (the alternating-process method of peer_run.h): a process of the form
// opens the form over the table and recalculates three times, a process of SQLite opens the file
// and runs the statement three times, and each prints its fastest (wall seconds). Prints the
// median and spread of each side and of the ratio (form / raw) by round.
//
//   formsummary_bench [records [rounds]]
//   formsummary_bench --run form|sqlite <folder> <records>: one process of a side
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "layoutrt/summary.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "form_bench.h"
#include "peer_run.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Now;

// Amounts: Id (long, the key) and Amount (number): record i has amount (i * 7919) % 100003.
bool fill(hZqeDb db, long n) {
  if (!formbench::MakeKeyedTable(db, "AMOUNTS", {Fld("Id", ZQE_FLD_LONG), Fld("Amount", ZQE_FLD_NUMBER)}, 1))
    return false;
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, "AMOUNTS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open"))
    return false;
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ZqeBeginBatch(c);
  for (LONG id = 1; id <= n; ++id) {
    ZqeInitRecord(c, rec.data());
    const double amount = double((long long)id * 7919 % 100003);
    ZqePutField(c, 1, rec.data(), &id);
    ZqePutField(c, 2, rec.data(), &amount);
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return false;
  }
  ZqeEndBatch(c);
  ZqeCloseCursor(&c);
  return true;
}

double valueOf(SummaryEntry* e) {
  ValueProp v;
  NewValueProp(&v);
  FFgetSummaryEntryValue(e, &v);
  const double r = (v.flags & kVPBlank) ? NAN : VPget<double>(&v);
  FreeValueProp(&v);
  return r;
}

bool raw(const std::string& dir, double* sum, double* min) {
  sqlite3* db = nullptr;
  bool got = sqlite3_open_v2((dir + "/AMOUNTS.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* q = nullptr;
  got = got && sqlite3_prepare_v2(db, "SELECT SUM(\"Amount\"), MIN(\"Amount\") FROM records", -1, &q, nullptr) ==
                   SQLITE_OK;
  got = got && sqlite3_step(q) == SQLITE_ROW;
  if (got) {
    *sum = sqlite3_column_double(q, 0);
    *min = sqlite3_column_double(q, 1);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return got;
}

// What both sides must answer over the amounts of records 1..n.
void expected(long n, double* sum, double* min) {
  *sum = 0;
  *min = 1e300;
  for (long long id = 1; id <= n; ++id) {
    const double amount = double(id * 7919 % 100003);
    *sum += amount;
    *min = std::min(*min, amount);
  }
}

// A positive whole number from the command line, or 0 when the argument is none.
long positive(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : 0;
}

// The engine and the forms library started over a scratch folder of the process's own (the
// table lies in another folder).
bool startForms(formbench::Start& start) { return formbench::StartForms("formsummarybench", start); }
void endForms(formbench::Start& start) {
  if (start.db) ZqeCloseDatabase(&start.db);
  VNMexit(AppGetInfo()->session);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  (void)std::system(("rm -rf '" + start.dir + "'").c_str());
}

// One process of the form over the table in `folder`: the fastest of three recalculations.
int runForm(const std::string& folder, long n) {
  formbench::Start start;
  if (!startForms(start)) return 1;
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  TableLink* amounts = nullptr;
  int r = FMaddTableToDataModel(d, (vrplat::DosPathOf(folder) + "\\AMOUNTS").c_str(), &amounts);
  if (!r) {
    r = formbench::OpenInRunMode(d);
  }
  if (r) {
    std::fprintf(stderr, "the form's data model could not be opened (%d)\n", r);
    FMcloseAllTables(d);
    UIOdestroy(d);
    endForms(start);
    return 1;
  }
  // Two fields showing a Sum and a Min of the amount (only their identity counts here).
  long slots[2] = {};
  UIObject* sumField = reinterpret_cast<UIObject*>(&slots[0]);
  UIObject* minField = reinterpret_cast<UIObject*>(&slots[1]);
  SummaryEntry *sum = nullptr, *min = nullptr;
  if (FFregisterSummaryFor(sumField, nullptr, amounts, 2, kRPSum, 0, nullptr, 1, 0, &sum) ||
      FFregisterSummaryFor(minField, nullptr, amounts, 2, kRPMin, 0, nullptr, 1, 0, &min)) {
    std::fprintf(stderr, "no summaries\n");
    FMcloseAllTables(d);
    UIOdestroy(d);
    endForms(start);
    return 1;
  }
  double form = 1e9, formSum = 0, formMin = 0;
  for (int round = 0; round < 3; ++round) {
    sum->flags |= kSummaryDirty;
    min->flags |= kSummaryDirty;
    const double t0 = Now();
    FFrecalcSummaries(FMrecord(d)->dataModel);
    formSum = valueOf(sum);
    formMin = valueOf(min);
    form = std::min(form, Now() - t0);
  }
  double wantSum = 0, wantMin = 0;
  expected(n, &wantSum, &wantMin);
  const int records = FFlastSummaryPass().records;
  FFfreeSummaries(FMrecord(d)->dataModel);
  FMcloseAllTables(d);
  UIOdestroy(d);
  endForms(start);
  if (records != n || formSum != wantSum || formMin != wantMin) {
    std::fprintf(stderr, "the form's summaries are wrong: %d records, sum %.0f, min %.0f (not %.0f, %.0f)\n", records,
                 formSum, formMin, wantSum, wantMin);
    return 1;
  }
  std::printf("%.6f %.0f %.0f\n", form, formSum, formMin);
  return 0;
}

// One process of raw SQLite over the same file: the fastest of three statements, each with
// the file's open and close.
int runSqlite(const std::string& folder, long n) {
  double peer = 1e9, rawSum = 0, rawMin = 0;
  for (int round = 0; round < 3; ++round) {
    const double t0 = Now();
    if (!raw(folder, &rawSum, &rawMin)) {
      std::fprintf(stderr, "raw SQLite could not read %s/AMOUNTS.DB\n", folder.c_str());
      return 1;
    }
    peer = std::min(peer, Now() - t0);
  }
  double wantSum = 0, wantMin = 0;
  expected(n, &wantSum, &wantMin);
  if (rawSum != wantSum || rawMin != wantMin) {
    std::fprintf(stderr, "raw SQLite's answer is wrong: sum %.0f, min %.0f (not %.0f, %.0f)\n", rawSum, rawMin,
                 wantSum, wantMin);
    return 1;
  }
  std::printf("%.6f %.0f %.0f\n", peer, rawSum, rawMin);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc > 4 ? positive(argv[4]) : 0;
    const bool form = argc > 2 && std::strcmp(argv[2], "form") == 0;
    if (argc != 5 || n == 0 || (!form && std::strcmp(argv[2], "sqlite") != 0)) {
      std::fprintf(stderr, "usage: formsummary_bench --run form|sqlite <folder> <records>\n");
      return 2;
    }
    return form ? runForm(argv[3], n) : runSqlite(argv[3], n);
  }
  const long n = argc > 1 ? positive(argv[1]) : 1000000;
  const long rounds = argc > 2 ? positive(argv[2]) : 7;
  if (argc > 3 || n == 0 || n > 100000000 || rounds == 0) {
    std::fprintf(stderr, "usage: formsummary_bench [records [rounds]] (positive whole numbers)\n");
    return 2;
  }
  // The table, made once in this process's scratch folder, which it removes at its end.
  formbench::Start start;
  if (!startForms(start)) return 1;
  const bool filled = fill(start.db, n);
  const std::string folder = start.dir;
  ZqeCloseDatabase(&start.db);
  if (!filled) {
    endForms(start);
    return 1;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  const benchpeer::Alternation a = benchpeer::alternate(
      {{self, "--run", "form", folder, count}, {self, "--run", "sqlite", folder, count}}, int(rounds));
  std::printf("a Sum and a Min field recalculated over %ld records, %ld alternating rounds (the fastest of three "
              "a process, wall seconds; aim: within 3)\n",
              n, rounds);
  benchpeer::printAlternation(a, {"form", "raw SQLite"});
  endForms(start);
  return a.times[0].runs == int(rounds) && a.times[1].runs == int(rounds) ? 0 : 1;
}
