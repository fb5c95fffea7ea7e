// Detail cursors that follow their masters' records. A detail linked on fields keeps a key
// range on its own index whose leading key fields hold the master's link-field values (on an
// expression index, the keys that begin with the master's value); the
// range is set again whenever the master's current record has other values than the ones it
// was set for, which puts the detail before its first record. A master without a current
// record leaves its details without records.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"

using namespace coresvc::tbl;

namespace {

// The master values each linked detail's range was last set for ("" for a master without a
// current record). Calls come from the user-interface thread only.
std::unordered_map<const TableLink*, std::string>& Applied() {
  static std::unordered_map<const TableLink*, std::string> applied;
  return applied;
}

// Position j of the link field that feeds key field `key` of the detail's index, or -1.
int LinkFieldOfKey(const TableLink* link, WORD key) {
  for (DWORD j = 0; j < link->linkFieldCount; j++)
    if (link->detailFields[j] == key) return int(j);
  return -1;
}

bool Numeric(WORD type) {
  return type == ZQE_FLD_SHORT || type == ZQE_FLD_LONG || type == ZQE_FLD_NUMBER || type == ZQE_FLD_FLOATIEEE;
}

// A link on an expression: the detail's index keys records by an expression, or the link
// names its master's value by one. The master's value is the link expression's field (a
// name of a master field), else its first link field.
bool OnExpression(const TableLink* link) { return link->linkExpression || link->indexDesc.expIdx; }

int ExpressionField(TableLink* link, WORD* field) {
  *field = 0;
  if (link->linkExpression && link->linkExpression[0]) {
    *field = FMfieldNumber(link->master, link->linkExpression, 0);
    return *field ? 0 : ZQE_NOTSUPPORTED;  // an expression of more than a field is not evaluated
  }
  if (!link->linkFieldCount || !link->masterFields || !link->masterFields[0]) return ZQE_INVALIDPARAM;
  *field = link->masterFields[0];
  return 0;
}

// 0 when the master's value can be a key of the detail's expression index: a text, number or
// date for a key of that type.
int CheckExpressionLink(TableLink* link) {
  TableLink* m = link->master;
  WORD field = 0;
  if (int r = ExpressionField(link, &field)) return r;
  const ZqeFieldDesc* md = FMfldDesc(m, field);
  if (!md) return ZQE_INVALIDFIELDNO;
  const WORD keyType = link->indexDesc.keyExpType;
  if (!link->indexDesc.expIdx || !keyType) return ZQE_NOTSUPPORTED;  // the detail's index keys no expression
  const bool fits = keyType == ZQE_FLD_ALPHA   ? md->type == ZQE_FLD_ALPHA
                    : keyType == ZQE_FLD_DATE  ? md->type == ZQE_FLD_DATE
                    : keyType == ZQE_FLD_NUMBER ? Numeric(md->type)
                                                : false;
  return fits ? 0 : ZQE_INVALIDPARAM;
}

// The master's value as a key of the detail's expression index: a text filled with blanks to
// the master field's width (the leading characters of the key that count), a number or a
// date (its day number) as a double.
int ExpressionKey(TableLink* link, std::vector<BYTE>* key, WORD* chars, bool* empty, std::string* applied) {
  key->clear();
  *chars = 0;
  *empty = true;
  applied->clear();
  if (int r = CheckExpressionLink(link)) return r;
  TableLink* m = link->master;
  WORD field = 0;
  ExpressionField(link, &field);
  const ZqeFieldDesc* md = FMfldDesc(m, field);
  const WORD keyType = link->indexDesc.keyExpType;
  WORD size = m->cursorProps.recBufSize ? m->cursorProps.recBufSize : 1;
  std::vector<BYTE> rec(size), value(size_t(md->length) + 8);
  if (Calls().getRecord(m->cursor, 0, rec.data(), nullptr) != 0) {
    // No master record: a key that no range holding it includes.
    key->assign(keyType == ZQE_FLD_ALPHA ? 1 : sizeof(double), 0);
    return 0;
  }
  WORD blank = 0;
  if (int r = Calls().getField(m->cursor, field, rec.data(), value.data(), &blank)) return r;
  double number = 0;
  if (keyType == ZQE_FLD_ALPHA) {
    const size_t width = md->units1 ? md->units1 : (md->length ? md->length - 1u : 0u);
    std::string text = blank ? std::string() : std::string(reinterpret_cast<const char*>(value.data()));
    if (text.size() > width) text.resize(width);
    text.resize(width, ' ');
    key->assign(text.begin(), text.end());
    key->push_back(0);
    *chars = WORD(width);
  } else {
    if (!blank) {
      switch (md->type) {
        case ZQE_FLD_SHORT: {
          SHORT v;
          std::memcpy(&v, value.data(), sizeof v);
          number = v;
          break;
        }
        case ZQE_FLD_LONG:
        case ZQE_FLD_DATE: {
          LONG v;
          std::memcpy(&v, value.data(), sizeof v);
          number = v;
          break;
        }
        default: std::memcpy(&number, value.data(), sizeof number);
      }
    }
    key->resize(sizeof number);
    std::memcpy(key->data(), &number, sizeof number);
  }
  *empty = false;
  *applied = "E" + std::string(reinterpret_cast<const char*>(key->data()), key->size());
  return 0;
}

}  // namespace

namespace coresvc::tbl {

int CheckLinkFields(TableLink* link) {
  TableLink* m = link->master;
  if (!m || !m->cursor || !link->cursor) return ZQE_INVALIDHNDL;
  if (OnExpression(link)) return CheckExpressionLink(link);
  DWORD k = link->linkFieldCount;
  if (k == 0 || !link->masterFields || !link->detailFields) return ZQE_INVALIDPARAM;
  // The link fields must be the leading key fields of the detail's index (in any order).
  if (k > link->indexDesc.keyFieldCount || k > 16) return ZQE_INDEXNOTFOUND;
  for (DWORD i = 0; i < k; i++)
    if (LinkFieldOfKey(link, link->indexDesc.keyFields[i]) < 0) return ZQE_INDEXNOTFOUND;
  for (DWORD j = 0; j < k; j++) {
    const ZqeFieldDesc* md = FMfldDesc(m, link->masterFields[j]);
    const ZqeFieldDesc* dd = FMfldDesc(link, link->detailFields[j]);
    if (!md || !dd) return ZQE_INVALIDFIELDNO;
    if (md->type != dd->type || md->type == ZQE_FLD_BLOB) return ZQE_INVALIDPARAM;
  }
  return 0;
}

int LinkedKeyFields(TableLink* link, BYTE* work, WORD* fields, bool* empty, std::string* key) {
  *fields = 0;
  *empty = true;
  key->clear();
  TableLink* m = link->master;
  if (CheckLinkFields(link) != 0) return TL_INDEX_NOT_VALID;
  if (OnExpression(link)) {
    std::vector<BYTE> bytes;
    WORD chars = 0;
    return ExpressionKey(link, &bytes, &chars, empty, key);
  }
  WORD size = m->cursorProps.recBufSize ? m->cursorProps.recBufSize : 1;
  std::vector<BYTE> rec(size);
  *fields = WORD(link->linkFieldCount);
  if (Calls().getRecord(m->cursor, 0, rec.data(), nullptr) != 0) return 0;
  std::string values = "K";
  for (DWORD i = 0; i < link->linkFieldCount; i++) {
    WORD keyField = link->indexDesc.keyFields[i];
    int j = LinkFieldOfKey(link, keyField);
    const ZqeFieldDesc* md = FMfldDesc(m, link->masterFields[j]);
    std::vector<BYTE> value(size_t(md->length) + 8);
    WORD blank = 0;
    int r = Calls().getField(m->cursor, link->masterFields[j], rec.data(), value.data(), &blank);
    if (r) return r;
    values.push_back(blank ? '\1' : '\0');
    if (!blank) values.append(reinterpret_cast<const char*>(value.data()), md->length);
    if (work) {
      r = Calls().putField(link->cursor, keyField, work, blank ? nullptr : value.data());
      if (r) return r;
    }
  }
  *empty = false;
  *key = values;
  return 0;
}

bool LinksOnExpression(const TableLink* link) { return OnExpression(link); }

int SetExpressionRange(TableLink* link) {
  std::vector<BYTE> key;
  WORD chars = 0;
  bool empty = true;
  std::string applied;
  int r = CheckLinkFields(link);
  if (r == 0) r = ExpressionKey(link, &key, &chars, &empty, &applied);
  if (r) {
    ForgetLinkedKey(link);
    return r;
  }
  NoteLinkedKey(link, applied);
  // Without a master record: one key, neither end included, which holds nothing.
  const WORD inclusive = empty ? 0 : 1;
  r = Calls().setRange(link->cursor, 1, 0, chars, key.data(), inclusive, 0, chars, key.data(), inclusive);
  if (r) ForgetLinkedKey(link);
  return r;
}

void NoteLinkedKey(TableLink* link, const std::string& key) { Applied()[link] = key; }

void ForgetLinkedKey(TableLink* link) { Applied().erase(link); }

void FollowMaster(TableLink* link) {
  if (!link || !(link->openState & TLS_LINKED) || !link->master || !link->cursor) return;
  FollowMaster(link->master);
  WORD fields = 0;
  bool empty = true;
  std::string key;
  if (LinkedKeyFields(link, nullptr, &fields, &empty, &key) != 0) key.clear();
  auto at = Applied().find(link);
  if (at != Applied().end() && at->second == key) return;
  // The master stands on another record: the detail starts again before its first record.
  FMsetRangeCursor(link);
  FMmarkTableAndDependents(link, TLR_BOF, TLR_CURRENT);
  link->recordState |= TLR_BOF | TLR_ENGINE_BOF;
  link->windowRow = -1;
  if (link->detailBookmark) fastfree(link->detailBookmark);
  link->detailBookmark = nullptr;
}

}  // namespace coresvc::tbl
