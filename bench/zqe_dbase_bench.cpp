// Scans and keyed seeks over 1 000 000 records (or the count given) of a dBASE table against
// the same work on a native table in the same run, and prints the ratios (dBASE / native).
#include <unistd.h>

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

struct Figures {
  double insert = 0, scan = 0, seek = 0;
};

// Fills the table, scans it in index order, and seeks 'seeks' keys through the index.
bool Run(hZqeDb db, const char* table, const char* type, const char* index, const char* tag, long n, long seeks,
         Figures& f) {
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, table, type, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open")) return false;
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  double t0 = Now();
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
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return false;
  }
  ZqeEndBatch(c);
  f.insert = Now() - t0;
  ZqeCloseCursor(&c);
  hZqeCur k = 0;
  if (!Check(ZqeOpenTable(db, table, type, index, tag, 0, 0, 0, 2, 0, nullptr, &k), "open on the index")) return false;
  t0 = Now();
  long seen = 0;
  while (ZqeGetNextRecord(k, 0, rec.data(), nullptr) == ZQE_OK) seen++;
  f.scan = Now() - t0;
  if (seen != n) std::fprintf(stderr, "%s: %ld of %ld records\n", table, seen, n);
  t0 = Now();
  for (long i = 0; i < seeks; i++) {
    ZqeInitRecord(k, rec.data());
    LONG id = LONG((i * 104729) % n);
    ZqePutField(k, 1, rec.data(), &id);
    if (!Check(ZqeGetRecordForKey(k, 0, 1, 0, rec.data(), rec.data()), "seek")) return false;
  }
  f.seek = Now() - t0;
  ZqeCloseCursor(&k);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  long seeks = argc > 2 ? std::atol(argv[2]) : 1000;
  char tmpl[] = "/tmp/zqedbasebenchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  hZqeDb db = 0;
  if (!Check(ZqeInit(nullptr), "start")) return 1;
  if (!Check(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db),
             "open database"))
    return 1;
  std::vector<ZqeFieldDesc> fields = {Fld("ID", ZQE_FLD_LONG, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 20),
                                      Fld("AMOUNT", ZQE_FLD_NUMBER, 12, 2)};
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  ix.maintained = 1;
  Figures native, dbase;
  {
    ZqeIndexDesc px = ix;
    px.primary = px.unique = 1;
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "NATIVE");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.indexCount = 1;
    b.indexes = &px;
    if (!Check(ZqeCreateTable(db, 1, &b), "create native")) return 1;
    ZqeIndexDesc tx = ix;
    std::strcpy(tx.name, "DBASE.MDX");
    std::strcpy(tx.tagName, "ID");
    std::strcpy(b.tableName, "DBASE.DBF");
    std::strcpy(b.tableType, "DBASE");
    b.indexes = &tx;
    if (!Check(ZqeCreateTable(db, 1, &b), "create dBASE")) return 1;
  }
  if (!Run(db, "NATIVE", "VANDREL", nullptr, nullptr, n, seeks, native)) return 1;
  if (!Run(db, "DBASE.DBF", "DBASE", "DBASE.MDX", "ID", n, seeks, dbase)) return 1;
  std::printf("%ld records, %ld seeks\n", n, seeks);
  std::printf("insert  native %.3f s  dBASE %.3f s  ratio %.2f\n", native.insert, dbase.insert,
              dbase.insert / native.insert);
  std::printf("scan    native %.3f s  dBASE %.3f s  ratio %.2f\n", native.scan, dbase.scan, dbase.scan / native.scan);
  std::printf("seek    native %.3f s  dBASE %.3f s  ratio %.2f\n", native.seek, dbase.seek, dbase.seek / native.seek);
  ZqeCloseDatabase(&db);
  ZqeExit();
  std::string cmd = "rm -rf '" + dir + "'";
  return system(cmd.c_str()) == 0 ? 0 : 1;
}
