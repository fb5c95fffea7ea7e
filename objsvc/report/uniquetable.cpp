// Unique filter tables: what a Unique summary has already counted, kept in a keyed temporary
// table of the engine so that distinct means what the engine's key equality says.
#include <cstring>
#include <new>

#include "objsvc/reportdata.h"

namespace objsvc {

UniqueTable::~UniqueTable() {
  // The engine deletes a temporary table when its cursor closes.
  if (cursor_) {
    ZqeEndBatch(cursor_);
    ZqeCloseCursor(&cursor_);
  }
  if (db_) VNMcloseDatabase(session_, db_);
}

int UniqueTable::make(VNMSession* session, WORD fieldType, WORD length, UniqueTable** out) {
  *out = nullptr;
  if (!session) return 33026;
  auto* t = new (std::nothrow) UniqueTable();
  if (!t) return 33025;
  t->session_ = session;
  t->fieldType_ = fieldType;
  t->length_ = fieldType == ZQE_FLD_ALPHA ? length : 0;
  int rc = VNMopenDBextended(session, VNMprivateString(), nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &t->db_);
  if (rc) {
    t->db_ = 0;
    delete t;
    return rc;
  }
  ZqeFieldDesc field;
  std::memset(&field, 0, sizeof field);
  field.fieldNum = 1;
  std::strcpy(field.name, "u");
  field.type = fieldType;
  field.units1 = SHORT(fieldType == ZQE_FLD_ALPHA ? length : 0);
  ZqeIndexDesc index;
  std::memset(&index, 0, sizeof index);
  index.primary = 1;
  index.unique = 1;
  index.maintained = 1;
  index.keyFieldCount = 1;
  index.keyFields[0] = 1;
  ZqeCreateBlock block;
  std::memset(&block, 0, sizeof block);
  std::strcpy(block.tableName, "__RUNIQUE");
  std::strcpy(block.tableType, "VANDREL");
  block.fieldCount = 1;
  block.fields = &field;
  block.indexCount = 1;
  block.indexes = &index;
  VNMsetCurrSession(session);
  rc = ZqeCreateTempTable(t->db_, &block, &t->cursor_);
  ZqeCursorProps props;
  if (!rc) rc = ZqeGetCursorProps(t->cursor_, &props);
  if (!rc) {
    t->record_.assign(props.recBufSize ? props.recBufSize : 1, 0);
    rc = ZqeInitRecord(t->cursor_, t->record_.data());
  }
  // The table is the summary's alone and lives no longer than it: its inserts go in one batch
  // instead of a commit each.
  if (!rc) rc = ZqeBeginBatch(t->cursor_);
  if (rc) {
    delete t;
    return rc == ZQE_BADFIELDTYPE ? 34078 : rc;
  }
  *out = t;
  return 0;
}

int UniqueTable::test(const void* value) {
  int rc = ZqePutField(cursor_, 1, record_.data(), value);
  if (!rc) rc = ZqeInsertRecord(cursor_, 0, record_.data());
  if (rc == ZQE_KEYVIOL) return 0;
  if (!rc) taken_ = true;
  return rc ? rc : 1;
}

int UniqueTable::empty() {
  if (!taken_) return 0;
  // The engine empties the table in one operation; a walk that deletes record by record is the
  // way when it cannot.
  if (ZqeEmptyTable(db_, cursor_, nullptr, nullptr) == ZQE_OK) {
    taken_ = false;
    ZqeInitRecord(cursor_, record_.data());
    return 0;
  }
  int rc = ZqeSetToBegin(cursor_);
  if (!rc) rc = ZqeGetNextRecord(cursor_, 0, record_.data(), nullptr);
  while (!rc) {
    rc = ZqeDeleteRecord(cursor_, record_.data());
    if (!rc) rc = ZqeGetNextRecord(cursor_, 0, record_.data(), nullptr);
  }
  ZqeInitRecord(cursor_, record_.data());
  if (rc == ZQE_EOF) taken_ = false;
  return rc == ZQE_EOF ? 0 : rc;
}

}  // namespace objsvc
