// A running form's DataNextRecord through 100 000 orders (or the count given) with a one-to-many
// detail of three lines an order beside it, against raw SQLite statements doing the same walk on
// the same table files: the next order, then the first of its lines. The tables are made once in
// a scratch folder; then each side runs in processes of its own, alternating (the
// alternating-process method of peer_run.h): a process of the form enters run mode over the
// tables as the desktop does and walks three times, a process of SQLite walks three times, and
// each prints its fastest walk (wall seconds). Prints the median and spread of each side and of
// the ratio (form / raw) by round.
//
//   formdata_bench [orders [rounds]]
//   formdata_bench --run form|sqlite <folder> <orders>: one process of a side
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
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
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "form_bench.h"
#include "peer_run.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;

constexpr int kLinesPerOrder = 3;
constexpr int kDataNextRecord = 3072, kDataBeginRecord = 3076;

// Orders 1..n named "O<id>"; lines 1..3 of each, keyed on order and line.
bool fill(hZqeDb db, long n) {
  if (!formbench::MakeKeyedTable(db, "ORDERS", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20)}, 1))
    return false;
  if (!formbench::MakeKeyedTable(
          db, "LINES", {Fld("Order", ZQE_FLD_LONG), Fld("Line", ZQE_FLD_LONG), Fld("Text", ZQE_FLD_ALPHA, 20)}, 2))
    return false;
  hZqeCur o = 0, l = 0;
  if (!Check(ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &o), "open")) return false;
  if (!Check(ZqeOpenTable(db, "LINES", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &l), "open")) return false;
  ZqeCursorProps po, pl;
  ZqeGetCursorProps(o, &po);
  ZqeGetCursorProps(l, &pl);
  std::vector<BYTE> ro(po.recBufSize), rl(pl.recBufSize);
  char text[32];
  ZqeBeginBatch(o);
  ZqeBeginBatch(l);
  for (LONG id = 1; id <= n; ++id) {
    ZqeInitRecord(o, ro.data());
    std::snprintf(text, sizeof text, "O%ld", long(id));
    ZqePutField(o, 1, ro.data(), &id);
    ZqePutField(o, 2, ro.data(), text);
    if (!Check(ZqeInsertRecord(o, 0, ro.data()), "insert")) return false;
    for (LONG line = 1; line <= kLinesPerOrder; ++line) {
      ZqeInitRecord(l, rl.data());
      std::snprintf(text, sizeof text, "L%ld.%ld", long(id), long(line));
      ZqePutField(l, 1, rl.data(), &id);
      ZqePutField(l, 2, rl.data(), &line);
      ZqePutField(l, 3, rl.data(), text);
      if (!Check(ZqeInsertRecord(l, 0, rl.data()), "insert")) return false;
    }
  }
  ZqeEndBatch(o);
  ZqeEndBatch(l);
  ZqeCloseCursor(&o);
  ZqeCloseCursor(&l);
  return true;
}

// The form's walk: DataNextRecord from the first order to past the last, reading the order's
// name and its first line's text each time. Answers the orders seen.
long formWalk(UIManager* d, TableLink* orders, TableLink* lines, long* sum) {
  long seen = 0;
  if (FDMdoAction(d, nullptr, kDataBeginRecord)) return -1;
  char name[32], text[32];
  std::uint32_t flags = 0;
  do {
    LONG id = 0;
    FMfieldGet(orders, 1, nullptr, &id, &flags);
    FMfieldGet(orders, 2, nullptr, name, &flags);
    FMfieldGet(lines, 3, nullptr, text, &flags);
    *sum += id + name[1] + text[1];
    ++seen;
  } while (FDMdoAction(d, nullptr, kDataNextRecord) == 0);
  return seen;
}

long rawWalk(const std::string& dir, long* sum) {
  sqlite3* o = nullptr;
  sqlite3* l = nullptr;
  sqlite3_open_v2((dir + "/ORDERS.DB").c_str(), &o, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_open_v2((dir + "/LINES.DB").c_str(), &l, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_stmt* first = nullptr;
  sqlite3_prepare_v2(o, "SELECT rowid, \"Id\", \"Name\" FROM records ORDER BY \"Id\"", -1, &q, nullptr);
  sqlite3_prepare_v2(l,
                     "SELECT rowid, \"Order\", \"Line\", \"Text\" FROM records WHERE \"Order\" = ?1 "
                     "ORDER BY \"Order\", \"Line\" LIMIT 1",
                     -1, &first, nullptr);
  long seen = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    const int id = sqlite3_column_int(q, 1);
    const unsigned char* name = sqlite3_column_text(q, 2);
    sqlite3_bind_int(first, 1, id);
    const unsigned char* text = sqlite3_step(first) == SQLITE_ROW ? sqlite3_column_text(first, 3) : nullptr;
    *sum += id + (name ? name[1] : 0) + (text ? text[1] : 0);
    sqlite3_reset(first);
    ++seen;
  }
  sqlite3_finalize(first);
  sqlite3_finalize(q);
  sqlite3_close(l);
  sqlite3_close(o);
  return seen;
}

// What both walks must answer over orders 1..n: the ids and the second characters of "O<id>"
// and of "L<id>.1", the first digit of the id.
long expected(long n) {
  long sum = 0;
  for (long id = 1; id <= n; ++id) {
    const std::string digits = std::to_string(id);
    sum += id + 2 * digits[0];
  }
  return sum;
}

// One process of the form over the tables in `folder` (the engine's session over a scratch
// folder of the process's own): the fastest of three walks.
int runForm(const std::string& folder, long n) {
  formbench::Start start;
  if (!formbench::StartForms("formdatabench", start)) return 1;
  const std::string dos = vrplat::DosPathOf(folder);
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  TableLink* orders = nullptr;
  TableLink* lines = nullptr;
  const char* id[] = {"Id"};
  const char* order[] = {"Order"};
  int r = FMaddTableToDataModel(d, (dos + "\\ORDERS").c_str(), &orders);
  if (!r) r = FMaddTableToDataModel(d, (dos + "\\LINES").c_str(), &lines);
  if (!r) r = FMdmLinkTables(d, "ORDERS", "LINES", id, 1, order, 1, nullptr);
  // Its actions reach the form's handler once it runs.
  return formbench::RunFormSide(
      start, d, r, "the form", [] { return 0; }, [&](long* sum) { return formWalk(d, orders, lines, sum); }, n,
      expected(n));
}

// One process of raw SQLite over the same files: the fastest of three walks.
int runSqlite(const std::string& folder, long n) {
  long seen = 0, sum = 0;
  const double raw = formbench::BestOfThree([&](long* s) { return rawWalk(folder, s); }, &seen, &sum);
  return formbench::PrintSide("raw SQLite", raw, seen, sum, n, expected(n));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc > 4 ? formbench::Positive(argv[4]) : 0;
    const bool form = argc > 2 && std::strcmp(argv[2], "form") == 0;
    if (argc != 5 || n == 0 || (!form && std::strcmp(argv[2], "sqlite") != 0)) {
      std::fprintf(stderr, "usage: formdata_bench --run form|sqlite <folder> <orders>\n");
      return 2;
    }
    return form ? runForm(argv[3], n) : runSqlite(argv[3], n);
  }
  const long n = argc > 1 ? formbench::Positive(argv[1]) : 100000;
  const long rounds = argc > 2 ? formbench::Positive(argv[2]) : 7;
  if (argc > 3 || n == 0 || n > 10000000 || rounds == 0) {
    std::fprintf(stderr, "usage: formdata_bench [orders [rounds]] (positive whole numbers)\n");
    return 2;
  }
  const char* sides[2] = {"form", "sqlite"};
  const char* labels[2] = {"form", "raw SQLite"};
  char title[300];
  std::snprintf(title, sizeof title, "DataNextRecord through %ld orders with %d lines each beside them, %ld alternating rounds (the "
                "fastest of three walks a process, wall seconds; aim: within 4)", n, kLinesPerOrder, rounds);
  return formbench::AlternateSides("formdatabench", fill, n, rounds, sides, labels, title);
}
