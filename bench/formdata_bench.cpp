// A running form's DataNextRecord through 100 000 orders (or the count given) with a one-to-many
// detail of three lines an order beside it, against raw SQLite statements doing the same walk on
// the same table files: the next order, then the first of its lines. Prints the times (the
// fastest of three batches) and the ratio (form / raw).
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
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Now;

constexpr int kLinesPerOrder = 3;
constexpr int kDataNextRecord = 3072, kDataBeginRecord = 3076;

bool makeTable(hZqeDb db, const char* name, std::vector<ZqeFieldDesc> fields, int keys) {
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
  return Check(ZqeCreateTable(db, 1, &b), "create");
}

// Orders 1..n named "O<id>"; lines 1..3 of each, keyed on order and line.
bool fill(hZqeDb db, long n) {
  if (!makeTable(db, "ORDERS", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20)}, 1)) return false;
  if (!makeTable(db, "LINES",
                 {Fld("Order", ZQE_FLD_LONG), Fld("Line", ZQE_FLD_LONG), Fld("Text", ZQE_FLD_ALPHA, 20)}, 2))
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

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  formbench::Start start;
  if (!formbench::StartForms("formdatabench", start)) return 1;
  const std::string& dir = start.dir;
  const std::string& dos = start.dos;
  hZqeDb db = start.db;
  if (!fill(db, n)) return 1;

  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  TableLink* orders = nullptr;
  TableLink* lines = nullptr;
  const char* id[] = {"Id"};
  const char* order[] = {"Order"};
  int r = FMaddTableToDataModel(d, (dos + "\\ORDERS").c_str(), &orders);
  if (!r) r = FMaddTableToDataModel(d, (dos + "\\LINES").c_str(), &lines);
  if (!r) r = FMdmLinkTables(d, "ORDERS", "LINES", id, 1, order, 1, nullptr);
  if (!r) {
    r = formbench::OpenInRunMode(d);
  }
  if (r) {
    std::fprintf(stderr, "the form's data model could not be opened (%d)\n", r);
    return 1;
  }

  double form = 1e9, raw = 1e9;
  long formSeen = 0, rawSeen = 0, formSum = 0, rawSum = 0;
  for (int b = 0; b < 3; ++b) {
    formSum = rawSum = 0;
    double t0 = Now();
    formSeen = formWalk(d, orders, lines, &formSum);
    double t1 = Now();
    rawSeen = rawWalk(dir, &rawSum);
    double t2 = Now();
    form = std::min(form, t1 - t0);
    raw = std::min(raw, t2 - t1);
  }
  if (formSeen != n || rawSeen != n || formSum != rawSum) {
    std::fprintf(stderr, "the walks differ: form %ld orders (sum %ld), raw %ld (sum %ld)\n", formSeen, formSum,
                 rawSeen, rawSum);
    return 1;
  }
  std::printf("DataNextRecord through %ld orders with %d lines each beside them\n", n, kLinesPerOrder);
  std::printf("form %.1f ms, raw SQLite %.1f ms, ratio %.2f (aim: within 4)\n", form * 1e3, raw * 1e3, form / raw);

  FMcloseAllTables(d);
  UIOdestroy(d);
  ZqeCloseDatabase(&db);
  VNMexit(AppGetInfo()->session);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
