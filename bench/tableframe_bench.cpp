// A running form's table frame of 20 rows, in a window, scrolled row by row through 100 000
// orders (or the count given): DataNextRecord from the first order to the last, the frame's rows
// painted after every step, against raw SQLite stepping the same rows on the same table file
// (at each step the 20 orders the frame shows, ids and names). The table is made once in a scratch folder; then each side
// runs in processes of its own, alternating (the alternating-process method of peer_run.h);
// each process walks three times and prints its fastest walk (wall seconds). Prints the median
// and spread of each side and of the ratio (frame / raw) by round.
//
//   tableframe_bench [orders [rounds]]
//   tableframe_bench --run frame|sqlite <folder> <orders>: one process of a side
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
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/records.h"
#include "layoutrt/runmode.h"
#include "layoutrt/shapes.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "form_bench.h"
#include "peer_run.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;

constexpr int kDataNextRecord = 3072, kDataBeginRecord = 3076;
constexpr int kRows = 20, kRowHeight = 300;

// Orders 1..n named "O<id>".
bool fill(hZqeDb db, long n) {
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  std::vector<ZqeFieldDesc> fields{Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "ORDERS");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &ix;
  if (!Check(ZqeCreateTable(db, 1, &b), "create")) return false;
  hZqeCur o = 0;
  if (!Check(ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &o), "open")) return false;
  ZqeCursorProps p;
  ZqeGetCursorProps(o, &p);
  std::vector<BYTE> r(p.recBufSize);
  char text[32];
  ZqeBeginBatch(o);
  for (LONG id = 1; id <= n; ++id) {
    ZqeInitRecord(o, r.data());
    std::snprintf(text, sizeof text, "O%ld", long(id));
    ZqePutField(o, 1, r.data(), &id);
    ZqePutField(o, 2, r.data(), text);
    if (!Check(ZqeInsertRecord(o, 0, r.data()), "insert")) return false;
  }
  ZqeEndBatch(o);
  ZqeCloseCursor(&o);
  return true;
}

UIObject* place(UIObject* parent, const char* cls, LongRect r) {
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
  if (!o) return nullptr;
  UICinsertChild(parent, o, 1, nullptr, 0);
  UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
  return o;
}
bool field(FormRecord* row, TableLink* link, LongRect at, std::uint16_t column) {
  FormField* f = FFfield(place(row, "Field", at));
  if (!f) return false;
  f->formFlags &= ~kFOSizeToFit;
  FFsetDisplayType(f, kFDEdit);
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = column;
  return FFdefineField(f, &b) == 0;
}

// The frame's walk: DataNextRecord from the first order to the last through the copy showing
// the current record, the window painted after each step; the sum of the ids read from the copy
// on the last row, where the current record stands once the rows scroll. Answers the steps.
long frameWalk(UIManager* d, HWND window, FormTable* t, long* sum) {
  TableLink* link = t->rowRecord->link;
  if (FDMdoAction(d, t->rowRecord, kDataBeginRecord)) return -1;
  long seen = 0;
  std::uint32_t flags = 0;
  for (;;) {
    LONG id = 0;
    FMfieldGet(link, 1, nullptr, &id, &flags);
    *sum += id;
    ++seen;
    UpdateWindow(window);
    FormRecord* at = FRrecordCopyAt(t->rowRecord, link->windowRow);
    if (FDMdoAction(d, at ? static_cast<UIObject*>(at) : t, kDataNextRecord)) break;
  }
  return seen;
}

// Raw SQLite's walk: at each step the rows the frame shows, the window of 20 orders ending on
// the current one (from the first order while there are fewer before it); the current order's
// id summed. Answers the steps.
long rawWalk(const std::string& dir, long* sum) {
  sqlite3* o = nullptr;
  sqlite3_open_v2((dir + "/ORDERS.DB").c_str(), &o, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* step = nullptr;
  sqlite3_stmt* window = nullptr;
  sqlite3_prepare_v2(o, "SELECT rowid, \"Id\" FROM records ORDER BY \"Id\"", -1, &step, nullptr);
  sqlite3_prepare_v2(o, "SELECT rowid, \"Id\", \"Name\" FROM records WHERE \"Id\" >= ?1 ORDER BY \"Id\" LIMIT ?2", -1,
                     &window, nullptr);
  std::vector<int> last;  // the ids of the last rows stepped, the window's top first
  long seen = 0, shown = 0;
  while (sqlite3_step(step) == SQLITE_ROW) {
    const int id = sqlite3_column_int(step, 1);
    last.push_back(id);
    if (last.size() > std::size_t(kRows)) last.erase(last.begin());
    sqlite3_bind_int(window, 1, last.front());
    sqlite3_bind_int(window, 2, kRows);
    while (sqlite3_step(window) == SQLITE_ROW) {
      shown += sqlite3_column_int(window, 1);
      (void)sqlite3_column_text(window, 2);
    }
    sqlite3_reset(window);
    *sum += id;
    ++seen;
  }
  sqlite3_finalize(window);
  sqlite3_finalize(step);
  sqlite3_close(o);
  return shown > 0 ? seen : -1;
}

long expected(long n) { return n * (n + 1) / 2; }

// One process of the frame over the table in `folder`: the fastest of three walks.
int runFrame(const std::string& folder, long n) {
  formbench::Start start;
  if (!formbench::StartForms("tableframebench", start)) return 1;
  const std::string dos = vrplat::DosPathOf(folder);
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  TableLink* orders = nullptr;
  int r = FMaddTableToDataModel(d, (dos + "\\ORDERS").c_str(), &orders);
  FormTable* t = nullptr;
  if (!r) {
    // A frame of two columns whose rows hold the order's id and name: 20 rows fit.
    UIObject* page = FormPageAdd(d);
    t = static_cast<FormTable*>(place(page, "TableFrame", {300, 300, 5300, 300 + kRows * kRowHeight + 150}));
    auto* row = t ? static_cast<FormRecord*>(place(t, "Record", {0, 0, 5000, kRowHeight})) : nullptr;
    if (!row || FormTableInsertColumns(t, 1, 2, 2000)) {
      r = -1;
    } else {
      row->recordFlags |= kFRTableRow;
      row->link = orders;
      t->rowRecord = row;
      if (!field(row, orders, {105, 20, 1900, 280}, 1) || !field(row, orders, {2210, 20, 4000, 280}, 2)) r = -1;
    }
  }
  return formbench::RunFormSide(
      start, d, r, "the frame", [&] { return orders->windowSize == kRows ? 0 : -2; },
      [&](long* sum) { return frameWalk(d, d->window, t, sum); }, n, expected(n));
}

int runSqlite(const std::string& folder, long n) {
  long seen = 0, sum = 0;
  const double best = formbench::BestOfThree([&](long* s) { return rawWalk(folder, s); }, &seen, &sum);
  return formbench::PrintSide("raw SQLite", best, seen, sum, n, expected(n));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc > 4 ? formbench::Positive(argv[4]) : 0;
    const bool frame = argc > 2 && std::strcmp(argv[2], "frame") == 0;
    if (argc != 5 || n == 0 || (!frame && std::strcmp(argv[2], "sqlite") != 0)) {
      std::fprintf(stderr, "usage: tableframe_bench --run frame|sqlite <folder> <orders>\n");
      return 2;
    }
    return frame ? runFrame(argv[3], n) : runSqlite(argv[3], n);
  }
  const long n = argc > 1 ? formbench::Positive(argv[1]) : 100000;
  const long rounds = argc > 2 ? formbench::Positive(argv[2]) : 5;
  if (argc > 3 || n == 0 || n > 10000000 || rounds == 0) {
    std::fprintf(stderr, "usage: tableframe_bench [orders [rounds]] (positive whole numbers)\n");
    return 2;
  }
  const char* sides[2] = {"frame", "sqlite"};
  const char* labels[2] = {"table frame", "raw SQLite"};
  char title[300];
  std::snprintf(title, sizeof title, "A 20-row table frame scrolled row by row through %ld orders, painted each step, %ld "
                "alternating rounds (the fastest of three walks a process, wall seconds; aim: within 5)", n, rounds);
  return formbench::AlternateSides("tableframebench", fill, n, rounds, sides, labels, title);
}
