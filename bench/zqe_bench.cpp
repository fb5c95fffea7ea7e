// Inserts, scans and seeks by key 1 000 000 records (or the count given) through the engine's
// cursor and through raw SQLite statements on a table file of the same shape, and prints the
// ratios (cursor / raw) by the alternating-process method of peer_run.h: each side of each
// comparison runs in processes of its own, in turn, `rounds` times, and the figures are the
// medians and spreads of the sides and of the ratios by round.
// - inserts: n records in one batch through the cursor, into a table made just before the
//   clock in a folder of the process's own; the same rows through one prepared statement in
//   one transaction into a table made the same way.
// - scan: the cursor's file in primary order, both ways, the best of five runs in a process.
// - seeks: 20 000 keyed seeks on the primary index at spread keys, through the cursor on its
//   file and through a raw statement on a file filled by raw inserts, at 10 000, 100 000 and n
//   records (the sizes below n and n itself): the time of one seek should not grow with the
//   table. The cursor's seeks at n records and at the smaller sizes alternate once more, for
//   the ratio of the largest to each smaller by round.
// The tables scanned and searched are made once beforehand in a scratch folder, removed at
// the end.
//
//   zqe_bench [records [rounds]]
//   zqe_bench --run <part> <folder> <records>: one measurement, its seconds printed first
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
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

constexpr long kSeeks = 20000;

std::vector<ZqeFieldDesc> Fields() {
  return {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20), Fld("Amount", ZQE_FLD_NUMBER),
          Fld("Day", ZQE_FLD_DATE)};
}

bool Create(hZqeDb db, const std::string& name) {
  std::vector<ZqeFieldDesc> fields = Fields();
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.tableName, name.c_str(), sizeof b.tableName - 1);
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &ix;
  return Check(ZqeCreateTable(db, 1, &b), "create");
}

// n records through the cursor, in one batch; answers the seconds or a negative number.
double InsertCursor(hZqeDb db, const std::string& table, long n) {
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, table.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), "open")) return -1;
  ZqeCursorProps props;
  ZqeGetCursorProps(c, &props);
  std::vector<BYTE> rec(props.recBufSize);
  char name[24];
  const double t0 = Now();
  ZqeBeginBatch(c);
  for (long i = 0; i < n; i++) {
    ZqeInitRecord(c, rec.data());
    LONG id = LONG(i), day = LONG(730000 + i % 3650);
    double amount = double(i) * 0.25;
    std::snprintf(name, sizeof name, "Name %ld", i % 9973);
    ZqePutField(c, 1, rec.data(), &id);
    ZqePutField(c, 2, rec.data(), name);
    ZqePutField(c, 3, rec.data(), &amount);
    ZqePutField(c, 4, rec.data(), &day);
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return -1;
  }
  ZqeEndBatch(c);
  const double t = Now() - t0;
  ZqeCloseCursor(&c);
  return t;
}

// The same rows into a table file the engine made, through one prepared statement in one
// transaction; answers the seconds or a negative number.
double InsertRaw(const std::string& file, long n) {
  sqlite3* s = nullptr;
  if (sqlite3_open_v2(file.c_str(), &s, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "raw open %s: %s\n", file.c_str(), sqlite3_errmsg(s));
    sqlite3_close(s);
    return -1;
  }
  sqlite3_exec(s, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  char name[24];
  const double t0 = Now();
  sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(s, "INSERT INTO records(\"Id\", \"Name\", \"Amount\", \"Day\") VALUES (?1, ?2, ?3, ?4)", -1, &ins,
                     nullptr);
  for (long i = 0; i < n; i++) {
    std::snprintf(name, sizeof name, "Name %ld", i % 9973);
    sqlite3_bind_int(ins, 1, int(i));
    sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, double(i) * 0.25);
    sqlite3_bind_int(ins, 4, int(730000 + i % 3650));
    if (sqlite3_step(ins) != SQLITE_DONE) {
      std::fprintf(stderr, "raw insert: %s\n", sqlite3_errmsg(s));
      sqlite3_finalize(ins);
      sqlite3_close(s);
      return -1;
    }
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
  const double t = Now() - t0;
  sqlite3_close(s);
  return t;
}

// The sum of the Amount field in primary order, as both scans add it.
double ExpectedSum(long n) {
  double sum = 0;
  for (long i = 0; i < n; i++) sum += double(i) * 0.25;
  return sum;
}

// One process of an insert: a folder of its own under `dir`, the table made before the clock.
int RunInsert(bool raw, const std::string& dir, long n) {
  const benchzqe::Scratch folder("ins", dir);
  if (folder.dir.empty()) return 1;
  const std::string& sub = folder.dir;
  double t = -1;
  {
    Engine e;
    if (e.open(sub) && Create(e.db, raw ? "RAW" : "CURSOR")) {
      if (!raw) {
        t = InsertCursor(e.db, "CURSOR", n);
      } else {
        ZqeCloseDatabase(&e.db);
        e.db = 0;
        t = InsertRaw(sub + "/RAW.DB", n);
      }
    }
  }
  if (t < 0) return 1;
  std::printf("%.6f\n", t);
  return 0;
}

// One process of the scans of CURSOR<n>: the best of five runs.
int RunScan(bool raw, const std::string& dir, long n) {
  const std::string table = "C" + std::to_string(n);
  const double expected = ExpectedSum(n);
  double best = 1e9;
  if (raw) {
    for (int run = 0; run < 5; run++) {
      sqlite3* s = nullptr;
      if (sqlite3_open_v2((dir + "/" + table + ".DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw open: %s\n", sqlite3_errmsg(s));
        return 1;
      }
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(s, "SELECT rowid, \"Id\", \"Name\", \"Amount\", \"Day\" FROM records ORDER BY \"Id\"", -1, &q,
                         nullptr);
      long seen = 0;
      double sum = 0;
      const double t0 = Now();
      while (sqlite3_step(q) == SQLITE_ROW) {
        char buf[21];
        const unsigned char* t = sqlite3_column_text(q, 2);
        std::strncpy(buf, t ? (const char*)t : "", sizeof buf - 1);
        buf[20] = 0;
        volatile int id = sqlite3_column_int(q, 1), day = sqlite3_column_int(q, 4);
        (void)id;
        (void)day;
        sum += sqlite3_column_double(q, 3);
        seen++;
      }
      best = std::min(best, Now() - t0);
      sqlite3_finalize(q);
      sqlite3_close(s);
      if (seen != n || sum != expected) {
        std::fprintf(stderr, "raw scan saw %ld records, sum %.17g\n", seen, sum);
        return 1;
      }
    }
  } else {
    Engine e;
    if (!e.open(dir)) return 1;
    for (int run = 0; run < 5; run++) {
      hZqeCur c = 0;
      if (!Check(ZqeOpenTable(e.db, table.c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), "open"))
        return 1;
      ZqeCursorProps props;
      ZqeGetCursorProps(c, &props);
      std::vector<BYTE> rec(props.recBufSize);
      long seen = 0;
      double sum = 0;
      const double t0 = Now();
      ZqeSetToBegin(c);
      while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
        double amount;
        std::memcpy(&amount, rec.data() + 25, 8);
        sum += amount;
        seen++;
      }
      best = std::min(best, Now() - t0);
      ZqeCloseCursor(&c);
      if (seen != n || sum != expected) {
        std::fprintf(stderr, "cursor scan saw %ld records, sum %.17g\n", seen, sum);
        return 1;
      }
    }
  }
  std::printf("%.6f\n", best);
  return 0;
}

// One process of the seeks into the table of n records: the cursor on C<n>, raw on R<n>.
int RunSeek(bool raw, const std::string& dir, long n) {
  long found = 0;
  double t = 0;
  if (raw) {
    sqlite3* s = nullptr;
    if (sqlite3_open_v2((dir + "/R" + std::to_string(n) + ".DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
      std::fprintf(stderr, "raw open: %s\n", sqlite3_errmsg(s));
      return 1;
    }
    sqlite3_stmt* seek = nullptr;
    sqlite3_prepare_v2(s, "SELECT rowid, \"Id\", \"Name\", \"Amount\", \"Day\" FROM records WHERE \"Id\" = ?", -1,
                       &seek, nullptr);
    const double t0 = Now();
    for (long i = 0; i < kSeeks; i++) {
      sqlite3_bind_int(seek, 1, int((i * 7919L) % n));
      if (sqlite3_step(seek) == SQLITE_ROW) found++;
      sqlite3_reset(seek);
    }
    t = Now() - t0;
    sqlite3_finalize(seek);
    sqlite3_close(s);
  } else {
    Engine e;
    if (!e.open(dir)) return 1;
    hZqeCur c = 0;
    if (!Check(ZqeOpenTable(e.db, ("C" + std::to_string(n)).c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr,
                            &c),
               "open"))
      return 1;
    ZqeCursorProps props;
    ZqeGetCursorProps(c, &props);
    std::vector<BYTE> rec(props.recBufSize);
    std::vector<BYTE> key(5, 0);
    const double t0 = Now();
    for (long i = 0; i < kSeeks; i++) {
      LONG id = LONG((i * 7919L) % n);
      std::memcpy(key.data(), &id, 4);
      if (ZqeGetRecordForKey(c, 1, 0, 0, key.data(), rec.data()) == ZQE_OK) found++;
    }
    t = Now() - t0;
    ZqeCloseCursor(&c);
  }
  if (found != kSeeks) {
    std::fprintf(stderr, "%s found %ld of %ld keys\n", raw ? "raw" : "the cursor", found, kSeeks);
    return 1;
  }
  std::printf("%.6f\n", t);
  return 0;
}

// The lines of an alternation in `unit`, each time multiplied by `scale` (the seeks per seek).
void PrintScaled(const benchpeer::Alternation& a, const std::vector<std::string>& names, double scale,
                 const char* unit) {
  for (std::size_t c = 0; c < a.times.size() && c < names.size(); ++c) {
    const benchpeer::Spread& t = a.times[c];
    if (t.runs == 0) {
      std::printf("  %-22s not run\n", names[c].c_str());
      continue;
    }
    std::printf("  %-22s median %8.2f %s (%.2f to %.2f, %d runs)", names[c].c_str(), t.median * scale, unit,
                t.low * scale, t.high * scale, t.runs);
    if (c > 0 && a.ratios[c].runs > 0)
      std::printf("  ratio %.2f (%.2f to %.2f)", a.ratios[c].median, a.ratios[c].low, a.ratios[c].high);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc == 5 ? Count(argv[4]) : -1;
    if (n < 0) {
      std::fprintf(stderr, "usage: zqe_bench --run <part> <folder> <records>\n");
      return 2;
    }
    const std::string part = argv[2], dir = argv[3];
    if (part == "insert-cursor" || part == "insert-raw") return RunInsert(part == "insert-raw", dir, n);
    if (part == "scan-cursor" || part == "scan-raw") return RunScan(part == "scan-raw", dir, n);
    if (part == "seek-cursor" || part == "seek-raw") return RunSeek(part == "seek-raw", dir, n);
    std::fprintf(stderr, "zqe_bench: no part %s (insert-, scan-, seek- with cursor or raw)\n", part.c_str());
    return 2;
  }
  const long n = argc > 1 ? Count(argv[1]) : 1000000;
  const long rounds = argc > 2 ? Count(argv[2]) : 7;
  if (n < 0 || rounds < 0 || argc > 3) {
    std::fprintf(stderr, "usage: zqe_bench [records [rounds]] (both whole numbers above zero)\n");
    return 2;
  }
  const benchzqe::Scratch scratch("zqebench");
  if (scratch.dir.empty()) return 1;
  const std::string dir = scratch.dir;

  // The tables of the scans and seeks: C<size> filled through the cursor, R<size> by raw
  // inserts, at each size of the seeks.
  std::vector<long> sizes;
  for (long s : {10000L, 100000L})
    if (s < n) sizes.push_back(s);
  sizes.push_back(n);
  {
    Engine e;
    if (!e.open(dir)) return 1;
    for (long s : sizes) {
      const std::string c = "C" + std::to_string(s), r = "R" + std::to_string(s);
      if (!Create(e.db, c) || !Create(e.db, r) || InsertCursor(e.db, c, s) < 0 ||
          InsertRaw(dir + "/" + r + ".DB", s) < 0)
        return 1;
    }
  }

  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  const int r = int(rounds);
  std::printf("records %ld, %d alternating rounds, each side a process of its own\n", n, r);
  std::printf("insert in one batch / one transaction\n");
  benchpeer::printAlternation(
      benchpeer::alternate({{self, "--run", "insert-cursor", dir, count}, {self, "--run", "insert-raw", dir, count}},
                           r),
      {"cursor", "raw SQLite"});
  std::printf("scan in primary order, best of five a process\n");
  benchpeer::printAlternation(
      benchpeer::alternate({{self, "--run", "scan-cursor", dir, count}, {self, "--run", "scan-raw", dir, count}}, r),
      {"cursor", "raw SQLite"});
  for (long s : sizes) {
    const std::string size = std::to_string(s);
    std::printf("%ld keyed seeks at %ld records, per seek\n", kSeeks, s);
    PrintScaled(
        benchpeer::alternate({{self, "--run", "seek-cursor", dir, size}, {self, "--run", "seek-raw", dir, size}}, r),
        {"cursor", "raw SQLite"}, 1e6 / double(kSeeks), "us");
  }
  // The growth with the table: the cursor's seeks at the largest size against each smaller
  // one, alternating, the ratio (largest / smaller) by round.
  if (sizes.size() > 1) {
    std::printf("%ld keyed seeks through the cursor, per seek, at %ld records against the smaller tables\n", kSeeks, n);
    std::vector<std::vector<std::string>> growth = {{self, "--run", "seek-cursor", dir, count}};
    std::vector<std::string> names = {"at " + count};
    for (std::size_t i = 0; i + 1 < sizes.size(); i++) {
      growth.push_back({self, "--run", "seek-cursor", dir, std::to_string(sizes[i])});
      names.push_back("at " + std::to_string(sizes[i]));
    }
    PrintScaled(benchpeer::alternate(growth, r), names, 1e6 / double(kSeeks), "us");
  }
  return 0;
}
