// Scans and keyed seeks over 1 000 000 records (or the count given) of a dBASE table against
// the same work on a native table, and the inserts that fill them, by the alternating-process
// method of peer_run.h: each side of each comparison runs in processes of its own, in turn,
// `rounds` times, and the figures are the medians and spreads of the sides and of the ratios
// (dBASE / native) by round.
// - inserts: n records in one batch into a table made just before the clock in a folder of the
//   process's own.
// - scan: the table in the order of its index on ID.
// - seeks: `seeks` keyed seeks through that index at spread keys, on a cursor that has walked
//   the table in that order first (outside the clock).
// The tables scanned and searched are made once beforehand in a scratch folder, removed at the
// end.
//
//   zqe_dbase_bench [records [seeks [rounds]]]
//   zqe_dbase_bench --run <part> <folder> <records> <seeks>: one measurement, its seconds first
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peer_run.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Now;
using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Count;
using benchzqe::Engine;

// One of the two tables: its name, type, and for dBASE its index file and tag.
struct Kind {
  const char* table;
  const char* type;
  const char* index;
  const char* tag;
};
const Kind kNative = {"NATIVE", "VANDREL", nullptr, nullptr};
const Kind kDbase = {"DBASE.DBF", "DBASE", "DBASE.MDX", "ID"};

bool Create(hZqeDb db, const Kind& k) {
  std::vector<ZqeFieldDesc> fields = {Fld("ID", ZQE_FLD_LONG, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 20),
                                      Fld("AMOUNT", ZQE_FLD_NUMBER, 12, 2)};
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  ix.maintained = 1;
  if (k.index) {
    std::strcpy(ix.name, k.index);
    std::strcpy(ix.tagName, k.tag);
  } else {
    ix.primary = ix.unique = 1;
  }
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, k.table);
  std::strcpy(b.tableType, k.type);
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &ix;
  return Check(ZqeCreateTable(db, 1, &b), "create");
}

// Fills the table in one batch; answers the seconds or a negative number.
double Insert(hZqeDb db, const Kind& k, long n) {
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, k.table, k.type, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open")) return -1;
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  const double t0 = Now();
  ZqeBeginBatch(c);
  for (long i = 0; i < n; i++) {
    ZqeInitRecord(c, rec.data());
    LONG id = LONG((i * 7919) % n);
    double amount = double(i % 1000) / 4;
    char name[24];
    std::snprintf(name, sizeof name, "name %ld", i);
    ZqePutField(c, 1, rec.data(), &id);
    ZqePutField(c, 2, rec.data(), name);
    ZqePutField(c, 3, rec.data(), &amount);
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return -1;
  }
  ZqeEndBatch(c);
  const double t = Now() - t0;
  ZqeCloseCursor(&c);
  return t;
}

// One process of an insert: a folder of its own under `dir`, the table made before the clock.
int RunInsert(const Kind& k, const std::string& dir, long n) {
  const benchzqe::Scratch folder("ins", dir);
  if (folder.dir.empty()) return 1;
  const std::string& sub = folder.dir;
  double t = -1;
  {
    Engine e;
    if (e.open(sub) && Create(e.db, k)) t = Insert(e.db, k, n);
  }
  if (t < 0) return 1;
  std::printf("%.6f\n", t);
  return 0;
}

// One process of the scan in index order, or of the seeks after it (the scan then outside
// the clock).
int RunRead(const Kind& k, bool seek, const std::string& dir, long n, long seeks) {
  Engine e;
  if (!e.open(dir)) return 1;
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(e.db, k.table, k.type, k.index, k.tag, 0, 0, 0, 2, 0, nullptr, &c), "open on the index"))
    return 1;
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  double t0 = Now();
  long seen = 0;
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) seen++;
  double t = Now() - t0;
  if (seen != n) {
    std::fprintf(stderr, "%s: %ld of %ld records\n", k.table, seen, n);
    return 1;
  }
  if (seek) {
    t0 = Now();
    for (long i = 0; i < seeks; i++) {
      ZqeInitRecord(c, rec.data());
      LONG id = LONG((i * 104729) % n);
      ZqePutField(c, 1, rec.data(), &id);
      if (!Check(ZqeGetRecordForKey(c, 0, 1, 0, rec.data(), rec.data()), "seek")) return 1;
    }
    t = Now() - t0;
  }
  ZqeCloseCursor(&c);
  std::printf("%.6f\n", t);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc == 6 ? Count(argv[4]) : -1, seeks = argc == 6 ? Count(argv[5]) : -1;
    if (n < 0 || seeks < 0) {
      std::fprintf(stderr, "usage: zqe_dbase_bench --run <part> <folder> <records> <seeks>\n");
      return 2;
    }
    const std::string part = argv[2], dir = argv[3];
    const std::size_t dash = part.find('-');
    const std::string what = part.substr(0, dash), side = dash == std::string::npos ? "" : part.substr(dash + 1);
    if ((side == "dbase" || side == "native") && (what == "insert" || what == "scan" || what == "seek")) {
      const Kind& k = side == "dbase" ? kDbase : kNative;
      return what == "insert" ? RunInsert(k, dir, n) : RunRead(k, what == "seek", dir, n, seeks);
    }
    std::fprintf(stderr, "zqe_dbase_bench: no part %s (insert-, scan-, seek- with dbase or native)\n", part.c_str());
    return 2;
  }
  const long n = argc > 1 ? Count(argv[1]) : 1000000;
  const long seeks = argc > 2 ? Count(argv[2]) : 1000;
  const long rounds = argc > 3 ? Count(argv[3]) : 7;
  if (n < 0 || seeks < 0 || rounds < 0 || argc > 4) {
    std::fprintf(stderr, "usage: zqe_dbase_bench [records [seeks [rounds]]] (whole numbers above zero)\n");
    return 2;
  }
  const benchzqe::Scratch scratch("zqedbasebench");
  if (scratch.dir.empty()) return 1;
  const std::string dir = scratch.dir;
  {
    Engine e;
    if (!e.open(dir)) return 1;
    for (const Kind* k : {&kNative, &kDbase})
      if (!Create(e.db, *k) || Insert(e.db, *k, n) < 0) return 1;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(n), seekCount = std::to_string(seeks);
  const int r = int(rounds);
  std::printf("%ld records, %ld seeks, %d alternating rounds, each side a process of its own\n", n, seeks, r);
  for (const char* what : {"insert", "scan", "seek"}) {
    std::printf("%s\n", what);
    const std::string w = what;
    benchpeer::printAlternation(benchpeer::alternate({{self, "--run", w + "-dbase", dir, count, seekCount},
                                                      {self, "--run", w + "-native", dir, count, seekCount}},
                                                     r),
                                {"dBASE", "native"});
  }
  return 0;
}
