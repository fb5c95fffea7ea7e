// Fuzz target: a table file whose description was changed from outside. A small valid
// table (made once by the engine, holding a few records) is copied for each input, and the
// input rewrites values of its description rows (the fields, the indexes, the table's own
// keys); then the engine opens the table and reads it: every record, every field, in the
// order of each index, with a key search.
//
// Input: one byte choosing the row, then assignments of 3 bytes each plus a payload: the
// column (modulo the row's columns), the kind of value (null, integer, real, text, blob)
// and the payload's length.
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_fields.h"

namespace {

using zqetest::Fld;

struct Setup {
  std::string dir, work;
  std::vector<char> image;  // the valid table file
  hZqeDb db = 0;
};

ZqeIndexDesc Idx(const char* name, std::vector<WORD> fields, bool caseBlind) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  if (name) std::strncpy(d.name, name, 260);
  d.primary = name ? 0 : 1;
  d.unique = !name;
  d.caseInsensitive = caseBlind;
  d.maintained = 1;
  d.keyFieldCount = WORD(fields.size());
  for (size_t k = 0; k < fields.size(); k++) d.keyFields[k] = fields[k];
  return d;
}

std::vector<char> ReadAll(const std::string& path) {
  std::vector<char> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

Setup& Get() {
  static Setup* s = [] {
    auto* s = new Setup;
    mkdir(vrplat::VandrelHome().c_str(), 0755);
    s->dir = vrplat::VandrelHome() + "/fuzz_zqe_table";
    mkdir(s->dir.c_str(), 0755);
    s->work = s->dir + "/WORK.DB";
    if (ZqeInit(nullptr) != ZQE_OK) return s;
    std::string dos = vrplat::DosPathOf(s->dir);
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &s->db) != ZQE_OK) return s;
    std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG),
                                   Fld("Amount", ZQE_FLD_BCD, 0, 10, 2),
                                   Fld("Name", ZQE_FLD_ALPHA, 0, 20),
                                   Fld("Day", ZQE_FLD_DATE),
                                   Fld("Flag", ZQE_FLD_LOGICAL),
                                   Fld("Memo", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
                                   Fld("Raw", ZQE_FLD_VARBYTES, 0, 16)};
    // The text index is added by the engine once the records are in (its order is the
    // engine's own).
    std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1}, false)};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "TEMPLATE.DB");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = WORD(ix.size());
    b.indexes = ix.data();
    std::string path = s->dir + "/TEMPLATE.DB";
    unlink(path.c_str());
    if (ZqeCreateTable(s->db, 1, &b) != ZQE_OK) return s;
    sqlite3* h = nullptr;
    if (sqlite3_open(path.c_str(), &h) == SQLITE_OK)
      sqlite3_exec(h,
                   "INSERT INTO records VALUES (1, '12.34', 'Caf\xC3\xA9', 738000, 1, 'memo', x'0102');"
                   "INSERT INTO records VALUES (2, '-0.5', 'baker', NULL, 0, NULL, NULL);"
                   "INSERT INTO records VALUES (3, NULL, NULL, 738100, NULL, 'x', x'');",
                   nullptr, nullptr, nullptr);
    sqlite3_close(h);
    ZqeIndexDesc byName = Idx("ByName", {3, 2}, true);
    if (ZqeAddIndex(s->db, 0, "TEMPLATE.DB", nullptr, &byName, nullptr) != ZQE_OK) return s;
    s->image = ReadAll(path);
    return s;
  }();
  return *s;
}

const char* kFieldCols[] = {"num", "name", "type", "subtype", "size", "units2"};
const char* kIndexCols[] = {"id",         "name",       "tag",     "isprimary", "isunique",
                            "descending", "maintained", "caseins", "fields",    "descfields"};
const char* kTableKeys[] = {"format", "type", "langdriver", "autoinc:1"};

// Applies the input's assignments to one description row.
void Damage(sqlite3* h, const uint8_t* data, size_t size) {
  if (size < 1) return;
  unsigned pick = data[0];
  std::string table, where;
  const char* const* cols;
  size_t ncols;
  if (pick % 3 == 0) {  // a field row
    table = "zqe_fields";
    where = "num = " + std::to_string(1 + (pick / 3) % 7);
    cols = kFieldCols;
    ncols = 6;
  } else if (pick % 3 == 1) {  // an index row
    table = "zqe_indexes";
    where = "id = " + std::to_string((pick / 3) % 2);
    cols = kIndexCols;
    ncols = 10;
  } else {  // a key of the table
    table = "zqe_table";
    where = std::string("key = '") + kTableKeys[(pick / 3) % 4] + "'";
    static const char* valueCol[] = {"value"};
    cols = valueCol;
    ncols = 1;
  }
  size_t i = 1;
  for (int n = 0; n < 8 && i + 3 <= size; n++) {
    const char* col = cols[data[i] % ncols];
    int kind = data[i + 1] % 5;
    size_t len = data[i + 2];
    i += 3;
    if (len > size - i) len = size - i;
    const uint8_t* p = data + i;
    i += len;
    std::string sql = "UPDATE " + table + " SET \"" + col + "\" = ?1 WHERE " + where;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
      sqlite3_finalize(q);
      continue;
    }
    switch (kind) {
      case 0: sqlite3_bind_null(q, 1); break;
      case 1: {
        int64_t v = 0;
        for (size_t k = 0; k < len && k < 8; k++) v |= int64_t(p[k]) << (8 * k);
        if (len > 0 && len < 8 && (p[len - 1] & 0x80)) v |= -(int64_t(1) << (8 * len));  // sign-extended
        sqlite3_bind_int64(q, 1, v);
        break;
      }
      case 2: {
        double v = 0;
        uint8_t b[8] = {};
        std::memcpy(b, p, len < 8 ? len : 8);
        std::memcpy(&v, b, 8);
        sqlite3_bind_double(q, 1, v);
        break;
      }
      case 3: sqlite3_bind_text(q, 1, reinterpret_cast<const char*>(p), int(len), SQLITE_TRANSIENT); break;
      default: sqlite3_bind_blob(q, 1, p, int(len), SQLITE_TRANSIENT); break;
    }
    sqlite3_step(q);
    sqlite3_finalize(q);
  }
}

void ReadTable(hZqeDb db) {
  hZqeCur c = 0;
  if (ZqeOpenTable(db, "WORK", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return;
  ZqeCursorProps props;
  if (ZqeGetCursorProps(c, &props) == ZQE_OK && props.recBufSize > 0 && props.fields > 0 && props.fields <= 1024) {
    std::vector<BYTE> rec(props.recBufSize);
    std::vector<ZqeFieldDesc> descs(props.fields);
    ZqeGetFieldDescs(c, descs.data());
    std::vector<BYTE> out(8192);
    for (const char* index : {static_cast<const char*>(nullptr), "ByName"}) {
      if (index && ZqeSwitchToIndex(c, index, nullptr, 0, 0) != ZQE_OK) continue;
      ZqeSetToBegin(c);
      for (int n = 0; n < 10 && ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK; n++)
        for (WORD f = 1; f <= props.fields; f++) {
          WORD blank = 0;
          ZqeGetField(c, f, rec.data(), out.data(), &blank);
        }
      ZqeSetToEnd(c);
      ZqeGetPriorRecord(c, 0, rec.data(), nullptr);
      DWORD count = 0;
      ZqeGetRecordCount(c, &count);
    }
    // A key search in the primary order, and a write of a record.
    if (ZqeSwitchToIndex(c, nullptr, nullptr, 0, 0) == ZQE_OK && ZqeInitRecord(c, rec.data()) == ZQE_OK) {
      // A damaged description can make field 1 of any type and width: the value is read from a
      // zeroed buffer as wide as a whole record, whose first word is the number.
      std::vector<BYTE> value(props.recBufSize + 8);
      auto putId = [&](LONG id) {
        std::fill(value.begin(), value.end(), BYTE(0));
        std::memcpy(value.data(), &id, sizeof id);
        return ZqePutField(c, 1, rec.data(), value.data());
      };
      std::vector<BYTE> found(props.recBufSize);
      if (putId(2) == ZQE_OK) ZqeGetRecordForKey(c, 0, 0, 0, rec.data(), found.data());
      ZqeInitRecord(c, rec.data());
      putId(9);
      ZqeInsertRecord(c, 0, rec.data());
    }
  }
  ZqeCloseCursor(&c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = Get();
  if (s.image.empty() || !s.db) return 0;
  for (const char* side : {"", "-wal", "-shm", "-journal"}) unlink((s.work + side).c_str());
  if (FILE* f = std::fopen(s.work.c_str(), "wb")) {
    std::fwrite(s.image.data(), 1, s.image.size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  sqlite3* h = nullptr;
  if (sqlite3_open(s.work.c_str(), &h) == SQLITE_OK) Damage(h, data, size);
  sqlite3_close(h);
  ReadTable(s.db);
  return 0;
}
