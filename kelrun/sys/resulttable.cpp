// The result tables of the System procedures, written straight through the engine.
#include "sys/resulttable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DB/keldb.h"
#include "coresvc/startup.h"

namespace kelsys {

// Creates a table in the default database through the engine and fills it from rows of text. The
// one-letter type code of a field steers two steps that must agree: describe turns it into the
// engine's column type, and put turns each text into the matching binary value. writeResultTable
// runs the whole sequence: descriptors, create or open, one record buffer reused for the rows,
// then the cursor handed to the target if there is one. Field names can come from string
// resources, cut to 63 characters.
std::string resultFieldName(int stringId) {
  std::string name = GetRCString(nullptr, UINT(stringId));
  if (name.size() > 63) name.resize(63);
  return name;
}

namespace {

// The descriptor is zeroed first and strncpy stops one byte short of the name's end, so a long
// name still ends in a zero byte. Field numbers count from 1.
ZqeFieldDesc describe(const ResultField& f, int number) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  d.fieldNum = WORD(number);
  std::strncpy(d.name, f.name.c_str(), sizeof d.name - 1);
  switch (f.type) {
    case 'N': d.type = ZQE_FLD_NUMBER; break;
    case 'S': d.type = ZQE_FLD_SHORT; break;
    case 'I': d.type = ZQE_FLD_LONG; break;
    case 'L': d.type = ZQE_FLD_LOGICAL; break;
    case 'M':
    case 'G':
      d.type = ZQE_FLD_BLOB;
      d.subType = f.type == 'G' ? ZQE_SUB_GRAPHIC : ZQE_SUB_MEMO;
      d.units1 = SHORT(f.size);
      break;
    // Type 'A' and any letter not listed above become alphanumeric; put has the same default.
    default:
      d.type = ZQE_FLD_ALPHA;
      d.units1 = SHORT(f.size);
      break;
  }
  return d;
}

// Stores one text into its field of the record; false when the engine refuses it.
bool put(hZqeCur c, BYTE* rec, const ResultField& f, WORD n, const std::string& text) {
  // Blank text counts as success and leaves the field as ZqeInitRecord set it, so a blank number
  // is not stored as 0.
  if (text.empty()) return true;
  switch (f.type) {
    case 'N': {
      const double v = std::strtod(text.c_str(), nullptr);
      return ZqePutField(c, n, rec, &v) == ZQE_OK;
    }
    case 'S': {
      const SHORT v = SHORT(std::strtol(text.c_str(), nullptr, 10));
      return ZqePutField(c, n, rec, &v) == ZQE_OK;
    }
    case 'I': {
      const std::int32_t v = std::int32_t(std::strtoll(text.c_str(), nullptr, 10));
      return ZqePutField(c, n, rec, &v) == ZQE_OK;
    }
    case 'L': {
      // Only the exact text "True" gives 1; "true" gives 0.
      const WORD v = text == "True" ? 1 : 0;
      return ZqePutField(c, n, rec, &v) == ZQE_OK;
    }
    case 'M':
    case 'G':
      // The blob must be open before it is written, and it stays open for the insert that follows.
      // The length comes from the text's size, so zero bytes inside a picture are kept.
      return ZqeOpenBlob(c, rec, n, ZQE_BLOB_READWRITE) == ZQE_OK &&
             ZqePutBlob(c, rec, n, 0, DWORD(text.size()), text.data()) == ZQE_OK;
    default: {
      // With size 8, a text of 20 characters keeps its first 8; a size of 0 or less cuts at 255.
      std::string cut = text.substr(0, std::size_t(f.size > 0 ? f.size : 255));
      return ZqePutField(c, n, rec, cut.c_str()) == ZQE_OK;
    }
  }
}

}  // namespace

int writeResultTable(const std::string& tableName, const std::vector<ResultField>& fields, int keyFields,
                     const std::vector<ResultRow>& rows, keldb::CursorObj* target, const ResultIndex* secondary,
                     bool append) {
  keldb::DatabaseObj* db = keldb::kelGetDefaultDatabase();
  // Without a default database the code is returned with no warning, unlike the engine errors
  // below.
  if (!db || !db->db) return 33026;
  std::vector<ZqeFieldDesc> descs;
  for (std::size_t i = 0; i < fields.size(); ++i) descs.push_back(describe(fields[i], int(i + 1)));
  ZqeIndexDesc indexes[2];
  std::memset(indexes, 0, sizeof indexes);
  ZqeIndexDesc& key = indexes[0];
  key.primary = 1;
  key.unique = 1;
  key.maintained = 1;
  key.keyFieldCount = WORD(keyFields);
  for (int i = 0; i < keyFields && i < 16; ++i) key.keyFields[i] = WORD(i + 1);
  if (secondary) {
    // With two key fields and a secondary index, slot 0 holds the primary, slot 1 the secondary,
    // and indexCount is 2.
    ZqeIndexDesc& other = indexes[keyFields > 0 ? 1 : 0];
    std::strncpy(other.name, secondary->name.c_str(), sizeof other.name - 1);
    other.maintained = 1;
    other.keyFieldCount = WORD(std::min<std::size_t>(secondary->fields.size(), 16));
    for (WORD i = 0; i < other.keyFieldCount; ++i) other.keyFields[i] = WORD(secondary->fields[i]);
  }
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.tableName, tableName.c_str(), sizeof b.tableName - 1);
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(descs.size());
  b.fields = descs.data();
  b.indexCount = WORD((keyFields > 0 ? 1 : 0) + (secondary ? 1 : 0));
  b.indexes = b.indexCount ? indexes : nullptr;
  hZqeCur c = 0;
  if (target) {
    if (ZqeResult rc = ZqeCreateTempTable(db->db, &b, &c); rc != ZQE_OK) {
      keldb::kelWarnResult(rc);
      return rc;
    }
    ZqeSetProp(c, ZQE_PROP_CURXLTMODE, 2);  // the fields in their physical types, as below
  } else {
    // Appending skips the create, so the descriptors go unused and the texts must match the
    // existing table's fields by position.
    if (ZqeResult rc = append ? ZQE_OK : ZqeCreateTable(db->db, 1, &b); rc != ZQE_OK) {
      keldb::kelWarnResult(rc);
      return rc;
    }
    if (ZqeResult rc = ZqeOpenTable(db->db, b.tableName, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c);
        rc != ZQE_OK) {
      keldb::kelWarnResult(rc);
      return rc;
    }
  }
  ZqeCursorProps p;
  if (ZqeGetCursorProps(c, &p) == ZQE_OK) {
    std::vector<BYTE> rec(p.recBufSize);
    for (const ResultRow& row : rows) {
      if (ZqeInitRecord(c, rec.data()) != ZQE_OK) break;
      bool ok = true;
      // The shorter of fields and row ends the loop, so a short row leaves its last fields blank.
      // put stands before ok, so the remaining fields are still tried after one fails.
      for (std::size_t i = 0; i < fields.size() && i < row.size(); ++i)
        ok = put(c, rec.data(), fields[i], WORD(i + 1), row[i]) && ok;
      if (ok) ZqeInsertRecord(c, 0, rec.data());
      // Runs for refused rows too, and only after the insert, because the record refers to its
      // open blobs until then.
      ZqeFreeBlob(c, rec.data(), 0);
    }
  }
  // The target holds a cursor of its own on the table; the temporary table goes when it closes.
  const int attached = target ? target->attachCursorHandle(c) : 0;
  ZqeCloseCursor(&c);
  if (target && attached == 0) target->firstRecord();
  return attached;
}

}  // namespace kelsys
