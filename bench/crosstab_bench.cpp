// A running form's Crosstab of 20 customers by 12 months, summing and counting the amounts of
// 100 000 orders (or the count given), refreshed from its summary query to its drawn grid,
// beside SQLite's GROUP BY of the same answer and a hand-written pivot (one pass over the rows
// into a 20 x 12 grid) over the same table file. The table is made once in a scratch folder;
// then each side runs in processes of its own, alternating (the alternating-process method of
// peer_run.h), each printing its fastest of three (wall seconds). Prints the median and spread of
// each side and of the ratios (crosstab / peer) by round.
//
//   crosstab_bench [orders [rounds]]
//   crosstab_bench --run crosstab|groupby|pivot <folder> <orders>: one process of a side
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/tablelink.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "form_bench.h"
#include "peer_run.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Now;

constexpr int kCustomers = 20, kMonths = 12;

// Order i (from 1) is of customer (i - 1) % 20 + 1 ("C01" .. "C20"), in month (i - 1) / 20 % 12
// + 1, of amount i * 7919 % 1000.
int customerOf(long i) { return int((i - 1) % kCustomers) + 1; }
int monthOf(long i) { return int((i - 1) / kCustomers % kMonths) + 1; }
double amountOf(long i) { return double((long long)i * 7919 % 1000); }
std::string customerName(int c) {
  char text[8];
  std::snprintf(text, sizeof text, "C%02d", c);
  return text;
}

bool fill(hZqeDb db, long n) {
  if (!formbench::MakeKeyedTable(db, "ORDERS",
                                 {Fld("Id", ZQE_FLD_LONG), Fld("Customer", ZQE_FLD_ALPHA, 4), Fld("Month", ZQE_FLD_LONG),
                                  Fld("Amount", ZQE_FLD_NUMBER)},
                                 1))
    return false;
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open")) return false;
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ZqeBeginBatch(c);
  for (LONG id = 1; id <= n; ++id) {
    ZqeInitRecord(c, rec.data());
    const std::string customer = customerName(customerOf(id));
    const LONG month = monthOf(id);
    const double amount = amountOf(id);
    ZqePutField(c, 1, rec.data(), &id);
    ZqePutField(c, 2, rec.data(), customer.c_str());
    ZqePutField(c, 3, rec.data(), &month);
    ZqePutField(c, 4, rec.data(), &amount);
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return false;
  }
  ZqeEndBatch(c);
  ZqeCloseCursor(&c);
  return true;
}

// The answer every side must give: per customer and month the sum and the count of the amounts.
struct Grid {
  double sum[kCustomers][kMonths] = {};
  long count[kCustomers][kMonths] = {};
  bool operator==(const Grid& o) const {
    for (int c = 0; c < kCustomers; ++c)
      for (int m = 0; m < kMonths; ++m)
        if (sum[c][m] != o.sum[c][m] || count[c][m] != o.count[c][m]) return false;
    return true;
  }
};
Grid expected(long n) {
  Grid g;
  for (long i = 1; i <= n; ++i) {
    g.sum[customerOf(i) - 1][monthOf(i) - 1] += amountOf(i);
    ++g.count[customerOf(i) - 1][monthOf(i) - 1];
  }
  return g;
}

bool startForms(formbench::Start& start) { return formbench::StartForms("crosstabbench", start); }

int define(UIObject* cell, TableLink* link, std::uint16_t n, std::uint32_t op) {
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = n;
  b.summaryOp = op;
  b.valueType = op ? FFsummaryType(op, FMfieldType(link, n), FMfieldSubType(link, n)) : FMfieldType(link, n);
  FieldBinding* given = &b;
  return UIOputProperty(cell, 135, &given);
}
// The crosstab's objects of a name: its cells and their copies (copies keep their cells' names).
int named(UIObject* crosstab, const char* name) {
  int n = 0;
  for (UIObject* o = static_cast<UIContainer*>(crosstab)->first; o; o = o->next) {
    char text[64] = "";
    UIOgetName(o, text);
    n += std::strcmp(text, name) == 0 ? 1 : 0;
  }
  return n;
}
// One process of the form: a crosstab of the orders refreshed and drawn, the fastest of three.
int runCrosstab(const std::string& folder, long n) {
  formbench::Start start;
  if (!startForms(start)) return 1;
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  TableLink* orders = nullptr;
  int r = FMaddTableToDataModel(d, (vrplat::DosPathOf(folder) + "\\ORDERS").c_str(), &orders);
  UIObject* x = nullptr;
  if (!r) r = FMopenAllTables(d);
  if (!r) {
    UIObject* page = CreateObjectOfClass(0, FindUIClassInfo("Page"));
    UICinsertChild(d, page, 1, nullptr, 0);
    x = CreateObjectOfClass(0, FindUIClassInfo("Crosstab"));
    x->objectFlags |= kUIOVisible;
    UICinsertChild(page, x, 1, nullptr, 0);
    x->width = 24000;
    x->height = 22000;
    r = layoutrt::FMcrosstabDefaultLayout(x);
  }
  if (!r) {
    UIObject* column = static_cast<UIContainer*>(x)->first;
    UIObject* categories = column->next;
    UIObject* summaries = categories->next;
    r = define(column, orders, 3, 0);
    if (!r) r = define(categories, orders, 2, 0);
    if (!r) r = define(summaries, orders, 4, kFBSum);
    if (!r) r = define(summaries, orders, 4, kFBCount);
  }
  HWND frame = nullptr, window = nullptr;
  if (!r) {
    frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 1700, 1500, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    window = frame ? CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
    if (!window) r = -1;
  }
  // Run mode: the crosstab shows its answer once the tables are open.
  if (!r) r = FDMdataMode(d);
  double best = 1e9;
  for (int round = 0; !r && round < 3; ++round) {
    const double t0 = Now();
    // The orders changed: the crosstab is asked to refresh, and is drawn again.
    FOnotice changed{};
    changed.link = FMrecord(d)->dataModel;
    changed.code = 26;
    FOMnotify(x, &changed);
    FOnotice refresh{};
    refresh.code = 32;
    r = int(FOMnotify(x, &refresh));
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    best = std::min(best, Now() - t0);
  }
  const int rows = r ? 0 : named(x, "Summaries"), headings = r ? 0 : named(x, "Column");
  FMdesignMode(d);
  FMcloseAllTables(d);
  UIOdestroy(d);
  if (frame) DestroyWindow(frame);
  formbench::EndForms(start);
  if (r) {
    std::fprintf(stderr, "the crosstab could not run (%d)\n", r);
    return 1;
  }
  // A summaries copy for each customer and month, a heading for each month (the sums
  // themselves are the crosstab tests' concern).
  if (rows != kCustomers * kMonths || headings != kMonths) {
    std::fprintf(stderr, "the crosstab is wrong: %d summaries, %d headings\n", rows, headings);
    return 1;
  }
  std::printf("%.6f %d\n", best, rows);
  return 0;
}

// One process of raw SQLite over the same file: the fastest of three answers, each with the
// file's open and close; GROUP BY, or every row pivoted by hand.
int runSqlite(const std::string& folder, long n, bool groupBy) {
  const Grid want = expected(n);
  double best = 1e9;
  Grid got;
  for (int round = 0; round < 3; ++round) {
    const double t0 = Now();
    got = Grid{};
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2((folder + "/ORDERS.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* q = nullptr;
    const char* sql = groupBy ? "SELECT \"Customer\", \"Month\", SUM(\"Amount\"), COUNT(\"Amount\") FROM records "
                                "GROUP BY \"Customer\", \"Month\""
                              : "SELECT \"Customer\", \"Month\", \"Amount\" FROM records";
    ok = ok && sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(q) == SQLITE_ROW) {
      const char* customer = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      const int c = customer && customer[0] == 'C' ? std::atoi(customer + 1) - 1 : -1;
      const int m = sqlite3_column_int(q, 1) - 1;
      if (c < 0 || c >= kCustomers || m < 0 || m >= kMonths) {
        ok = false;
        break;
      }
      if (groupBy) {
        got.sum[c][m] = sqlite3_column_double(q, 2);
        got.count[c][m] = sqlite3_column_int(q, 3);
      } else {
        got.sum[c][m] += sqlite3_column_double(q, 2);
        ++got.count[c][m];
      }
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (!ok) {
      std::fprintf(stderr, "raw SQLite could not read %s/ORDERS.DB\n", folder.c_str());
      return 1;
    }
    best = std::min(best, Now() - t0);
  }
  if (!(got == want)) {
    std::fprintf(stderr, "raw SQLite's %s answer is wrong\n", groupBy ? "GROUP BY" : "pivot");
    return 1;
  }
  std::printf("%.6f\n", best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc > 4 ? formbench::Positive(argv[4]) : 0;
    const std::string side = argc > 2 ? argv[2] : "";
    if (argc != 5 || n == 0 || (side != "crosstab" && side != "groupby" && side != "pivot")) {
      std::fprintf(stderr, "usage: crosstab_bench --run crosstab|groupby|pivot <folder> <orders>\n");
      return 2;
    }
    return side == "crosstab" ? runCrosstab(argv[3], n) : runSqlite(argv[3], n, side == "groupby");
  }
  const long n = argc > 1 ? formbench::Positive(argv[1]) : 100000;
  const long rounds = argc > 2 ? formbench::Positive(argv[2]) : 7;
  if (argc > 3 || n == 0 || n > 10000000 || rounds == 0) {
    std::fprintf(stderr, "usage: crosstab_bench [orders [rounds]] (positive whole numbers)\n");
    return 2;
  }
  formbench::Start start;
  if (!startForms(start)) return 1;
  const bool filled = fill(start.db, n);
  const std::string folder = start.dir;
  ZqeCloseDatabase(&start.db);
  if (!filled) {
    formbench::EndForms(start);
    return 1;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  const benchpeer::Alternation a = benchpeer::alternate({{self, "--run", "crosstab", folder, count},
                                                         {self, "--run", "groupby", folder, count},
                                                         {self, "--run", "pivot", folder, count}},
                                                        int(rounds));
  std::printf("a crosstab of %d customers by %d months (Sum and Count) refreshed and drawn over %ld orders, %ld "
              "alternating rounds (the fastest of three a process, wall seconds; aim: within 3)\n",
              kCustomers, kMonths, n, rounds);
  benchpeer::printAlternation(a, {"crosstab", "SQLite GROUP BY", "hand pivot"});
  formbench::EndForms(start);
  bool all = true;
  for (const benchpeer::Spread& t : a.times) all = all && t.runs == int(rounds);
  return all ? 0 : 1;
}
