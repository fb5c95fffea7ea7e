// Inserts, scans and seeks by key 1 000 000 records (or the count given) through the engine's
// cursor and through raw SQLite statements on a table file of the same shape, and prints the
// ratios (cursor / raw).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Now;
using benchzqe::Check;
using benchzqe::Fld;

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  char tmpl[] = "/tmp/zqebenchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  hZqeDb db = 0;
  if (!Check(ZqeInit(nullptr), "start")) return 1;
  if (!Check(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db),
             "open database"))
    return 1;
  std::vector<ZqeFieldDesc> fields = {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20),
                                      Fld("Amount", ZQE_FLD_NUMBER), Fld("Day", ZQE_FLD_DATE)};
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  for (const char* name : {"CURSOR", "RAW"}) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.indexCount = 1;
    b.indexes = &ix;
    if (!Check(ZqeCreateTable(db, 1, &b), "create")) return 1;
  }

  // Inserts through the cursor, in one batch.
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, "CURSOR", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), "open")) return 1;
  ZqeCursorProps props;
  ZqeGetCursorProps(c, &props);
  std::vector<BYTE> rec(props.recBufSize);
  char name[24];
  double t0 = Now();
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
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return 1;
  }
  ZqeEndBatch(c);
  double cursorInsert = Now() - t0;

  // The same rows into the other file through one prepared statement, in one transaction.
  sqlite3* s = nullptr;
  sqlite3_open_v2((dir + "/RAW.DB").c_str(), &s, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(s, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  t0 = Now();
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
      return 1;
    }
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
  double rawInsert = Now() - t0;

  // Scans of the cursor's file in primary order, both ways, after both files are closed
  // (so neither reads through a write-ahead log); the best of five runs counts.
  ZqeCloseCursor(&c);
  sqlite3_close(s);
  s = nullptr;
  double cursorScan = 1e9, rawScan = 1e9, sum = 0, rawSum = 0;
  for (int run = 0; run < 5; run++) {
    sqlite3_open_v2((dir + "/CURSOR.DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s, "SELECT rowid, \"Id\", \"Name\", \"Amount\", \"Day\" FROM records ORDER BY \"Id\"", -1, &q,
                       nullptr);
    long seen = 0;
    rawSum = 0;
    t0 = Now();
    while (sqlite3_step(q) == SQLITE_ROW) {
      char buf[21];
      const unsigned char* t = sqlite3_column_text(q, 2);
      std::strncpy(buf, t ? (const char*)t : "", sizeof buf - 1);
      buf[20] = 0;
      volatile int id = sqlite3_column_int(q, 1), day = sqlite3_column_int(q, 4);
      (void)id;
      (void)day;
      rawSum += sqlite3_column_double(q, 3);
      seen++;
    }
    rawScan = std::min(rawScan, Now() - t0);
    sqlite3_finalize(q);
    sqlite3_close(s);
    if (seen != n) std::fprintf(stderr, "raw scan saw %ld records\n", seen);

    if (!Check(ZqeOpenTable(db, "CURSOR", nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), "open")) return 1;
    seen = 0;
    sum = 0;
    t0 = Now();
    ZqeSetToBegin(c);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      double amount;
      std::memcpy(&amount, rec.data() + 25, 8);
      sum += amount;
      seen++;
    }
    cursorScan = std::min(cursorScan, Now() - t0);
    ZqeCloseCursor(&c);
    if (seen != n) std::fprintf(stderr, "cursor scan saw %ld records\n", seen);
  }
  if (sum != rawSum) std::fprintf(stderr, "the scans disagree\n");

  // Keyed seeks on the primary index at spread keys, through the cursor and through a raw
  // statement on the other file: the time of one seek should not grow with the table.
  const long seeks = 20000;
  if (!Check(ZqeOpenTable(db, "CURSOR", nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c), "open")) return 1;
  std::vector<BYTE> key(5, 0);
  long found = 0;
  t0 = Now();
  for (long i = 0; i < seeks; i++) {
    LONG id = LONG((i * 7919L) % n);
    std::memcpy(key.data(), &id, 4);
    if (ZqeGetRecordForKey(c, 1, 0, 0, key.data(), rec.data()) == ZQE_OK) found++;
  }
  double cursorSeek = (Now() - t0) / double(seeks);
  ZqeCloseCursor(&c);
  if (found != seeks) std::fprintf(stderr, "the cursor found %ld of %ld keys\n", found, seeks);
  sqlite3_open_v2((dir + "/RAW.DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* seek = nullptr;
  sqlite3_prepare_v2(s, "SELECT rowid, \"Id\", \"Name\", \"Amount\", \"Day\" FROM records WHERE \"Id\" = ?", -1, &seek,
                     nullptr);
  found = 0;
  t0 = Now();
  for (long i = 0; i < seeks; i++) {
    sqlite3_bind_int(seek, 1, int((i * 7919L) % n));
    if (sqlite3_step(seek) == SQLITE_ROW) found++;
    sqlite3_reset(seek);
  }
  double rawSeek = (Now() - t0) / double(seeks);
  sqlite3_finalize(seek);
  sqlite3_close(s);
  if (found != seeks) std::fprintf(stderr, "raw found %ld of %ld keys\n", found, seeks);

  std::printf("records            %ld\n", n);
  std::printf("insert  cursor %7.3f s  raw %7.3f s  ratio %.2f\n", cursorInsert, rawInsert, cursorInsert / rawInsert);
  std::printf("scan    cursor %7.3f s  raw %7.3f s  ratio %.2f\n", cursorScan, rawScan, cursorScan / rawScan);
  std::printf("seek    cursor %7.2f us raw %7.2f us ratio %.2f\n", cursorSeek * 1e6, rawSeek * 1e6,
              cursorSeek / rawSeek);
  ZqeExit();
  std::string cmd = "rm -rf '" + dir + "'";
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
