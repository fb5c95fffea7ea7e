// A running form's Sum and Min of one column over 1 000 000 records (or the count given),
// recalculated in a full pass, against raw SQLite's SUM and MIN over the same table file in one
// statement. Prints the times (the fastest of three rounds) and the ratio (form / raw).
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
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Now;

// Amounts: Id (long, the key) and Amount (number): record i has amount (i * 7919) % 100003.
bool fill(hZqeDb db, long n) {
  std::vector<ZqeFieldDesc> fields = {Fld("Id", ZQE_FLD_LONG), Fld("Amount", ZQE_FLD_NUMBER)};
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "AMOUNTS");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &ix;
  if (!Check(ZqeCreateTable(db, 1, &b), "create")) return false;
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

void raw(const std::string& dir, double* sum, double* min) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((dir + "/AMOUNTS.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT SUM(\"Amount\"), MIN(\"Amount\") FROM records", -1, &q, nullptr);
  if (sqlite3_step(q) == SQLITE_ROW) {
    *sum = sqlite3_column_double(q, 0);
    *min = sqlite3_column_double(q, 1);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  formbench::Start start;
  if (!formbench::StartForms("formsummarybench", start)) return 1;
  const std::string& dir = start.dir;
  const std::string& dos = start.dos;
  hZqeDb db = start.db;
  if (!fill(db, n)) return 1;

  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  TableLink* amounts = nullptr;
  int r = FMaddTableToDataModel(d, (dos + "\\AMOUNTS").c_str(), &amounts);
  if (!r) {
    r = formbench::OpenInRunMode(d);
  }
  if (r) {
    std::fprintf(stderr, "the form's data model could not be opened (%d)\n", r);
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
    return 1;
  }

  double form = 1e9, peer = 1e9, formSum = 0, formMin = 0, rawSum = 0, rawMin = 0;
  for (int round = 0; round < 3; ++round) {
    sum->flags |= kSummaryDirty;
    min->flags |= kSummaryDirty;
    double t0 = Now();
    FFrecalcSummaries(FMrecord(d)->dataModel);
    formSum = valueOf(sum);
    formMin = valueOf(min);
    double t1 = Now();
    raw(dir, &rawSum, &rawMin);
    double t2 = Now();
    form = std::min(form, t1 - t0);
    peer = std::min(peer, t2 - t1);
  }
  if (FFlastSummaryPass().records != n || formSum != rawSum || formMin != rawMin) {
    std::fprintf(stderr, "the summaries differ: form %d records, sum %.0f, min %.0f; raw sum %.0f, min %.0f\n",
                 FFlastSummaryPass().records, formSum, formMin, rawSum, rawMin);
    return 1;
  }
  std::printf("a Sum and a Min field recalculated over %ld records (sum %.0f, min %.0f)\n", n, formSum, formMin);
  std::printf("form %.1f ms, raw SQLite %.1f ms, ratio %.2f (aim: within 3)\n", form * 1e3, peer * 1e3, form / peer);

  FFfreeSummaries(FMrecord(d)->dataModel);
  FMcloseAllTables(d);
  UIOdestroy(d);
  ZqeCloseDatabase(&db);
  VNMexit(AppGetInfo()->session);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
