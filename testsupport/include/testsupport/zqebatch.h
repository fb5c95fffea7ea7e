// Tables of numbered records made straight through the engine in one batch, for the tests and
// the benchmarks that need many records (a header only, without the test framework; the caller
// links the engine).
#pragma once
#include <cstdio>
#include <cstring>
#include <vector>

#include "zqe/zqe.h"

namespace testsupport {

// Creates a native table of the fields (the first one the primary key when keyed) and adds
// count records in one batch: fill(cursor, record, i) puts the fields of record i (1 to count)
// into the blank record buffer and answers ZQE_OK or the engine's code. ZQE_OK, or the first
// failing engine code.
template <typename Fill>
ZqeResult MakeZqeBatchTable(hZqeDb db, const char* name, const std::vector<ZqeFieldDesc>& fields, bool keyed,
                            LONG count, Fill fill) {
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = 1;
  ix.keyFields[0] = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.tableName, name, sizeof b.tableName - 1);
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (keyed) {
    b.indexCount = 1;
    b.indexes = &ix;
  }
  ZqeResult r = ZqeCreateTable(db, 1, &b);
  if (r != ZQE_OK) return r;
  hZqeCur c = 0;
  r = ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c);
  if (r != ZQE_OK) return r;
  ZqeCursorProps p;
  r = ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(r == ZQE_OK ? p.recBufSize : 1);
  if (r == ZQE_OK) r = ZqeBeginBatch(c);
  for (LONG i = 1; r == ZQE_OK && i <= count; i++) {
    r = ZqeInitRecord(c, rec.data());
    if (r == ZQE_OK) r = fill(c, rec.data(), i);
    if (r == ZQE_OK) r = ZqeInsertRecord(c, 0, rec.data());
  }
  ZqeEndBatch(c);
  ZqeCloseCursor(&c);
  return r;
}

// The items table: Id (long, the key when keyed), Name (text of 20) and Amount (number), with
// the records 1 to count named "N<id>" holding the amount id * 1.5.
inline ZqeResult MakeZqeItemsTable(hZqeDb db, const char* name, LONG count, bool keyed = true) {
  std::vector<ZqeFieldDesc> f(3);
  std::memset(f.data(), 0, sizeof(ZqeFieldDesc) * f.size());
  std::strcpy(f[0].name, "Id");
  f[0].type = ZQE_FLD_LONG;
  std::strcpy(f[1].name, "Name");
  f[1].type = ZQE_FLD_ALPHA;
  f[1].units1 = 20;
  std::strcpy(f[2].name, "Amount");
  f[2].type = ZQE_FLD_NUMBER;
  return MakeZqeBatchTable(db, name, f, keyed, count, [](hZqeCur c, BYTE* rec, LONG i) {
    ZqeResult r = ZqePutField(c, 1, rec, &i);
    char n[16];
    std::snprintf(n, sizeof n, "N%ld", long(i));
    if (r == ZQE_OK) r = ZqePutField(c, 2, rec, n);
    const double amount = i * 1.5;
    if (r == ZQE_OK) r = ZqePutField(c, 3, rec, &amount);
    return r;
  });
}

}  // namespace testsupport
