// Fuzz target: filter expression blocks. The input is the block (its size word is set to
// the input's length, as the system's filter compiler sets it); it is added to a cursor
// on a small table, activated, and the records are walked both ways in two orders and
// counted, then the filter is dropped.
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_fields.h"

namespace {

using zqetest::Fld;

// Two cursors on one table that stay open for the whole run, one in Id order and one in ByName
// order. A handle or record size still at zero marks a setup step that did not succeed; the entry
// point tests all three before it uses them.
struct Setup {
  hZqeCur byId = 0, byName = 0;
  WORD recSize = 0;
};

// Builds the table and cursors on the first call only, through the static initializer. An early
// return still hands back the object with its zeros, so a failed setup is not tried again and
// later inputs end at once.
Setup& Get() {
  static Setup* s = [] {
    auto* s = new Setup;
    mkdir(vrplat::VandrelHome().c_str(), 0755);
    std::string dir = vrplat::VandrelHome() + "/fuzz_zqe_filter";
    mkdir(dir.c_str(), 0755);
    if (ZqeInit(nullptr) != ZQE_OK) return s;
    hZqeDb db = 0;
    if (ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK)
      return s;
    // The fields of the filter tests: 1 Id, 2 Name, 3 Qty, 4 Price, 5 Day, 6 Code, 7 Notes,
    // and a BCD, a time and a logical field.
    std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG),
                                   Fld("Name", ZQE_FLD_ALPHA, 0, 20),
                                   Fld("Qty", ZQE_FLD_SHORT),
                                   Fld("Price", ZQE_FLD_NUMBER),
                                   Fld("Day", ZQE_FLD_DATE),
                                   Fld("Code", ZQE_FLD_LONG),
                                   Fld("Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
                                   Fld("Amount", ZQE_FLD_BCD, 0, 12, 2),
                                   Fld("At", ZQE_FLD_TIME),
                                   Fld("Ok", ZQE_FLD_LOGICAL)};
    ZqeIndexDesc ix[2];
    std::memset(ix, 0, sizeof ix);
    ix[0].primary = 1;
    ix[0].unique = 1;
    ix[0].maintained = 1;
    ix[0].keyFieldCount = 1;
    ix[0].keyFields[0] = 1;
    // ByName sorts on Name, then on Qty, without regard to case, and is not unique: the rows below
    // repeat each name three times.
    std::strcpy(ix[1].name, "ByName");
    ix[1].maintained = 1;
    ix[1].caseInsensitive = 1;
    ix[1].keyFieldCount = 2;
    ix[1].keyFields[0] = 2;
    ix[1].keyFields[1] = 3;
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "STOCK.DB");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = 1;  // the text index is added by the engine once the records are in
    b.indexes = ix;
    if (ZqeCreateTable(db, 1, &b) != ZQE_OK) return s;
    sqlite3* h = nullptr;
    if (sqlite3_open((dir + "/STOCK.DB").c_str(), &h) == SQLITE_OK) {
      const char* names[] = {"Adams", "Baker", "baxter", "Clark", "O'Neil", "Caf\xC3\xA9", "", nullptr};
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(h, "INSERT INTO records VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", -1, &q, nullptr);
      for (int i = 1; i <= 24; i++) {
        sqlite3_bind_int(q, 1, i);
        // The remainder runs through all eight entries: row 1 gets "Baker", row 6 the empty
        // string, row 7 a null and row 8 "Adams". A filter so meets both blank forms, and names
        // that differ in case.
        if (const char* n = names[i % 8])
          sqlite3_bind_text(q, 2, n, -1, SQLITE_STATIC);
        else
          sqlite3_bind_null(q, 2);
        // Nulls fall at different intervals in Qty (5), Day (4) and Notes (3), so rows mix blank
        // and filled fields. Row 3 has Qty 111 % 100 = 11 and a null Notes.
        if (i % 5)
          sqlite3_bind_int(q, 3, (i * 37) % 100);
        else
          sqlite3_bind_null(q, 3);
        sqlite3_bind_double(q, 4, i * 1.25);
        if (i % 4)
          sqlite3_bind_int(q, 5, 738000 + i);
        else
          sqlite3_bind_null(q, 5);
        sqlite3_bind_int(q, 6, (i * 7919) % 1000);
        if (i % 3)
          sqlite3_bind_text(q, 7, "a memo", -1, SQLITE_STATIC);
        else
          sqlite3_bind_null(q, 7);
        std::string amount = std::to_string(i * 3) + "." + std::to_string(i % 10);
        sqlite3_bind_text(q, 8, amount.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(q, 9, i * 60000);
        sqlite3_bind_int(q, 10, i % 2);
        sqlite3_step(q);
        // A stepped statement must be reset before it takes new bindings; the reset alone would
        // keep the old values.
        sqlite3_reset(q);
        sqlite3_clear_bindings(q);
      }
      // SQLite refuses to close a connection that still has an unfinalized statement.
      sqlite3_finalize(q);
    }
    sqlite3_close(h);
    if (ZqeAddIndex(db, 0, "STOCK.DB", nullptr, &ix[1], nullptr) != ZQE_OK) return s;
    ZqeOpenTable(db, "STOCK", "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &s->byId);
    ZqeOpenTable(db, "STOCK", "VANDREL", "ByName", nullptr, 0, 1, 0, 2, 0, nullptr, &s->byName);
    ZqeCursorProps p;
    if (s->byId && ZqeGetCursorProps(s->byId, &p) == ZQE_OK) s->recSize = p.recBufSize;
    return s;
  }();
  return *s;
}

// The limit of 30 exceeds the 24 rows, so the forward pass can reach the end under any filter. rec
// must hold a full record of the cursor's table.
void Walk(hZqeCur c, BYTE* rec) {
  ZqeSetToBegin(c);
  for (int n = 0; n < 30 && ZqeGetNextRecord(c, 0, rec, nullptr) == ZQE_OK; n++) {}
  ZqeSetToEnd(c);
  for (int n = 0; n < 5 && ZqeGetPriorRecord(c, 0, rec, nullptr) == ZQE_OK; n++) {}
  DWORD count = 0;
  ZqeGetRecordCount(c, &count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = Get();
  // The size word fills bytes 2 and 3, so the block needs four bytes and at most 65535.
  if (!s.byId || !s.byName || !s.recSize || size < 4 || size > 0xFFFF) return 0;
  std::vector<BYTE> block(data, data + size);
  // Low byte first: a length of 300 (0x012C) is stored as 0x2C, 0x01.
  block[2] = BYTE(size);
  block[3] = BYTE(size >> 8);
  std::vector<BYTE> rec(s.recSize);
  for (hZqeCur c : {s.byId, s.byName}) {
    hZqeFilter f = 0;
    if (ZqeAddFilter(c, 0, 1, 0, block.data(), nullptr, &f) != ZQE_OK) continue;
    if (ZqeActivateFilter(c, f) == ZQE_OK) Walk(c, rec.data());
    // Dropped even when activation fails, since the cursors outlive this input and the next one
    // must start without its filter.
    ZqeDropFilter(c, f);
  }
  return 0;
}
