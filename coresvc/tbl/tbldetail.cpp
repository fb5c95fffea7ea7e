// Detail cursors that follow their masters' records. A detail linked on fields keeps a key
// range on its own index whose leading key fields hold the master's link-field values; the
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

}  // namespace

namespace coresvc::tbl {

int CheckLinkFields(TableLink* link) {
  TableLink* m = link->master;
  if (!m || !m->cursor || !link->cursor) return ZQE_INVALIDHNDL;
  if (link->linkExpression || link->indexDesc.expIdx) return ZQE_NOTBUILT;  // links on expressions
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
