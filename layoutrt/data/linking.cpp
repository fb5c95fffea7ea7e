// Linking tables of a data model from scripts: a detail linked to a master on named fields over
// the detail's index whose key starts with them (one-to-one on a whole unique key, else one-to-
// many), relinking, unlinking, and ending the engine states of a tree before it moves.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "dataint.h"
#include "internal.h"

namespace layoutrt {
namespace {

// Two entry points build links. FMdmLinkTables works from names: it finds the tables, chooses an
// index of the detail, ends engine states, moves the detail in the tree, reopens the tables and
// notifies the document. FMRLinkTables gets field numbers and index descriptors from its caller
// and changes only the links, without opening or notifying. Both go through linkOverIndex, which
// replaces the detail's index and field lists, and then move the detail with FMremoveTableLink and
// FMaddTableLinkMnk. FMunlinkTables goes the other way and makes a detail a top-level table again.
constexpr int kRunModeChange = 34079, kNoKeyField = 33845, kNoIndex = 33897;
constexpr DWORD kEndLinked = 0x0100, kEndLinkMode = 0x0080, kEndCoedit = 0x0400, kEndRefresh = 0x0800;
constexpr DWORD kLinkKinds = TLO_ONE_TO_ONE | TLO_ONE_TO_MANY, kLinkFlag10 = 0x0010;
constexpr int kNoticeDataModel = 11, kNoticeMasterRefresh = 40;
constexpr WORD kAnyField = 8192;

// A link without a cursor gives an empty list, which FMdmLinkTables answers with kNoKeyField.
std::vector<ZqeIndexDesc> indexList(TableLink* link) {
  std::vector<ZqeIndexDesc> out;
  if (!link->cursor) return out;
  for (WORD n = 1; n <= link->cursorProps.indexes; n++) {
    ZqeIndexDesc d{};
    // A failing description ends the listing without an error; the indexes read before it are
    // still used.
    if (fmEngine().indexDesc(link->cursor, n, &d)) break;
    out.push_back(d);
  }
  return out;
}

// Allocates at least one entry, so a null result means out of memory even for n = 0. The entries
// start at 0, which linkOverIndex relies on for expression indexes. The list is freed with
// fastfree.
WORD* fieldList(DWORD n) {
  auto* p = static_cast<WORD*>(fastmalloc(sizeof(WORD) * (n ? n : 1)));
  if (p) std::memset(p, 0, sizeof(WORD) * (n ? n : 1));
  return p;
}

// The detail must already be out of the tree, because its next pointer is overwritten here. It
// goes second in the list, so the root stays f->dataModel.
void putAfterRoot(FormMgr* f, TableLink* detail) {
  TableLink* root = f->dataModel;
  detail->master = nullptr;
  detail->next = root->next;
  root->next = detail;
}

}  // namespace
}  // namespace layoutrt

namespace layoutrt {
namespace {

// The index whose leading key fields are the wanted fields: the first one, unless one with exactly
// that many key fields comes later, which wins; -1 for none.
int chooseByLeadingFields(const std::vector<ZqeIndexDesc>& indexes, const std::vector<WORD>& wanted) {
  int chosen = -1;
  for (std::size_t i = 0; i < indexes.size(); i++) {
    const ZqeIndexDesc& x = indexes[i];
    if (x.keyFieldCount < wanted.size()) continue;
    bool leads = true;
    // A wanted number of 0 matches nothing, so a single one rejects every index. An empty wanted
    // list matches every index.
    for (std::size_t k = 0; k < wanted.size() && leads; k++) leads = wanted[k] && x.keyFields[k] == wanted[k];
    if (!leads) continue;
    // With wanted fields 2, 3 and indexes keyed (2,3,5), (2,3) and (2,3), the first is chosen,
    // then replaced by the second because that has exactly two key fields. The third changes
    // nothing, as the chosen one is already exact.
    if (chosen < 0 || (x.keyFieldCount == wanted.size() && indexes[std::size_t(chosen)].keyFieldCount != wanted.size()))
      chosen = int(i);
  }
  return chosen;
}

// The link itself over a chosen index: the master fields (numbers) checked against the index's
// key fields, the detail given the index and the field lists, the kind decided. On a refusal the
// detail keeps its index and fields; `kept` receives the index it had, for the caller to put back.
struct KeptIndex {
  ZqeIndexDesc index;
  DWORD keyFields;
};
// kind and kept are written only on success, so callers read them only after an answer of 0.
int linkOverIndex(TableLink* master, TableLink* detail, const ZqeIndexDesc& index, const WORD* masterNumbers,
                  int masterCount, DWORD* kind, KeptIndex* kept) {
  // Two master fields over a one-field key are refused. An expression index takes a single master
  // field whatever its key field count is.
  if (!(index.keyFieldCount >= masterCount || (index.expIdx && masterCount < 2))) return kFDMInvalidField;
  const DWORD count = index.expIdx ? 1 : DWORD(masterCount);
  WORD* mf = fieldList(count);
  WORD* df = fieldList(count);
  if (!mf || !df) {
    if (mf) fastfree(mf);
    if (df) fastfree(df);
    return kUIOutOfMemory;
  }
  int r = 0;
  if (index.expIdx) {
    // The detail field stays 0 for an expression index. FMcopyMasterKeys skips such a pair, so no
    // value is copied into the detail for it.
    mf[0] = masterNumbers[0];
    if (!mf[0]) r = kFDMInvalidField;
  } else {
    for (DWORD i = 0; i < count && r == 0; i++) {
      mf[i] = masterNumbers[i];
      df[i] = index.keyFields[i];
      const ZqeFieldDesc* a = FMfldDesc(master, mf[i]);
      const ZqeFieldDesc* b = FMfldDesc(detail, df[i]);
      // Master and detail field must agree in type and length. Master field number 8192 is excused
      // from that comparison, but its descriptor must still be found.
      if (!mf[i] || !a || !b) r = kFDMInvalidField;
      else if (mf[i] != kAnyField && (a->type != b->type || a->length != b->length)) r = kFDMInvalidField;
    }
  }
  if (r) {
    fastfree(mf);
    fastfree(df);
    return r;
  }
  *kept = {detail->indexDesc, detail->keyFieldCount};
  // The checks are done by now and nothing below can fail, so the detail is never left half
  // changed.
  detail->indexDesc = index;
  detail->keyFieldCount = index.keyFieldCount;
  // A link marked TLS_BORROWED gets the new lists without its old ones being freed.
  if (!(detail->openState & TLS_BORROWED)) {
    if (detail->masterFields) fastfree(detail->masterFields);
    if (detail->detailFields) fastfree(detail->detailFields);
  }
  detail->masterFields = mf;
  detail->detailFields = df;
  // The count also decides the kind: a unique index of two key fields linked on both gives
  // one-to-one; linked on one of them, or not unique, it gives one-to-many.
  detail->linkFieldCount = count;
  *kind = (count >= index.keyFieldCount && index.unique) ? TLO_ONE_TO_ONE : TLO_ONE_TO_MANY;
  return 0;
}

}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

// Ends the states named in which for the link and for what hangs below it, but not for its
// siblings. The vtable and the index are then reset for the given link alone.
void FMendLinkStates(TableLink* link, std::uint32_t which) {
  auto one = [&](TableLink* l) {
    if (!l->cursor) return;
    if ((which & kEndRefresh) && (l->openState & TLS_REFRESH)) {
      fmEngine().endRefresh(&l->cursor);
      l->openState &= ~DWORD(TLS_REFRESH);
    }
    // The engine links a detail to its master by a range on the detail's index, which is let go
    // with the link's mark.
    if ((which & (kEndLinked | kEndLinkMode)) && (l->openState & TLS_LINKED)) l->openState &= ~DWORD(TLS_LINKED);
    if ((which & kEndLinkMode) && (l->openState & TLS_LINKED_MODE)) l->openState &= ~DWORD(TLS_LINKED_MODE);
    if ((which & kEndCoedit) && (l->openState & TLS_COEDIT)) {
      fmEngine().endCoed(&l->cursor);
      l->openState &= ~DWORD(TLS_COEDIT);
    }
  };
  auto walk = [&](auto&& self, TableLink* l, bool first) -> void {
    for (; l; l = l->next) {
      // A link without a master is a top-level table, not a detail, so the list ends there for
      // this walk.
      if (!first && !l->master) break;
      first = false;
      one(l);
      self(self, l->firstOneToOne, false);
      self(self, l->firstOneToMany, false);
    }
  };
  if (!link) return;
  one(link);
  walk(walk, link->firstOneToOne, false);
  walk(walk, link->firstOneToMany, false);
  FLinitTableVtable(link);
  FMswitchIndex(link, 0);
}

// Refuses a table that is not a detail, or whose master is not the given one. A null master
// accepts whichever master the detail has.
int FMunlinkTables(UIManager* document, TableLink* master, TableLink* detail) {
  FormMgr* f = FMrecord(document);
  if (!f || !detail || !detail->master || detail->master == detail || (master && detail->master != master))
    return kFDMInvalidTable;
  // The states end while the detail still hangs under its master; afterwards it is moved.
  FMendLinkStates(detail, kEndLinked | kEndLinkMode);
  FMremoveTableLink(f->dataModel, detail);
  detail->linkOptions &= ~(kLinkKinds | kLinkFlag10);
  putAfterRoot(f, detail);
  if (detail->masterFields) fastfree(detail->masterFields);
  if (detail->detailFields) fastfree(detail->detailFields);
  // The pointers and the count are reset together, because code that copies link values loops up
  // to linkFieldCount over both lists.
  detail->masterFields = detail->detailFields = nullptr;
  detail->linkFieldCount = 0;
  const int r = FMopenAllTables(document);
  // The notice goes out even when opening the tables failed; the caller gets the answer of the
  // opening.
  notifyDocument(f, detail, kNoticeDataModel);
  return r;
}

int FMdmLinkTables(UIManager* document, const char* masterName, const char* detailName,
                   const char* const* masterFields, int masterCount, const char* const* detailFields, int detailCount,
                   const char* indexName) {
  FormMgr* f = FMrecord(document);
  if (!f) return kUIRefused;
  if (inRunMode(f) && !(f->documentFlags & kFMDocDesign)) return kRunModeChange;
  TableLink* detail = FMtableFromName(document, detailName, 1);
  if (!detail) return kFDMInvalidTable;
  // Without master fields, or with neither detail fields nor an index name, the call means unlink.
  // This is decided before the master is looked up, so its name may be null here.
  if (!masterFields || !masterCount || ((!detailFields || !detailCount) && !indexName)) {
    const int r = FMunlinkTables(document, nullptr, detail);
    if (r == 0) f->state |= kFMStModified;
    return r;
  }
  TableLink* master = masterName ? FMtableFromName(document, masterName, 1) : nullptr;
  if (!master || master == detail) return kFDMInvalidTable;
  std::vector<ZqeIndexDesc> indexes = indexList(detail);
  if (indexes.empty()) return kNoKeyField;
  int chosen = -1;
  if (indexName) {
    for (std::size_t i = 0; i < indexes.size() && chosen < 0; i++) {
      const ZqeIndexDesc& x = indexes[i];
      // An empty index name asks for the unique primary index. For dBASE tables the tag name is
      // compared instead of the index name.
      if (!indexName[0] ? (x.primary && x.unique)
                        : compareNoCase(FMisDbase(detail) ? x.tagName : x.name, indexName) == 0)
        chosen = int(i);
    }
    if (chosen < 0) return kNoIndex;
  } else {
    std::vector<WORD> wanted;
    for (int i = 0; i < detailCount; i++) wanted.push_back(FMfieldNumber(detail, detailFields[i], 0));
    chosen = chooseByLeadingFields(indexes, wanted);
    if (chosen < 0) return kFDMInvalidField;
  }
  const ZqeIndexDesc& index = indexes[std::size_t(chosen)];
  // An expression index takes only the first master field.
  std::vector<WORD> numbers;
  // A number of 0 is not caught here; linkOverIndex refuses it before it changes the detail.
  for (int i = 0; i < masterCount; i++) numbers.push_back(FMfieldNumber(master, masterFields[i], 0));
  DWORD kind = 0;
  KeptIndex kept{};
  int r = linkOverIndex(master, detail, index, numbers.data(), masterCount, &kind, &kept);
  if (r) return r;
  // With the same master and the same kind the detail keeps its place in the tree, and only its
  // index and field lists are new.
  if (detail->master != master || (detail->linkOptions & kLinkKinds) != kind) {
    FMendLinkStates(master, kEndRefresh | kEndLinkMode);
    FMendLinkStates(detail, kEndRefresh | kEndLinkMode);
    // A one-to-one detail shares its master's record: the master shows the rows it showed.
    if (kind == TLO_ONE_TO_ONE && detail->windowSize > 1) {
      master->windowSize = detail->windowSize;
      detail->windowSize = 1;
    }
    // A detail with a master cannot be the root. A top-level table may be, so then the result of
    // the removal becomes the form's data model.
    if (detail->master)
      FMremoveTableLink(f->dataModel, detail);
    else
      f->dataModel = FMremoveTableLink(f->dataModel, detail);
    detail->linkOptions = (detail->linkOptions & ~kLinkKinds) | kind;
    r = FMaddTableLinkMnk(detail, master, f->dataModel, kind);
  }
  // The tables are reopened only if the root is open; otherwise the link is just recorded for a
  // later opening.
  if (r == 0 && (f->dataModel && f->dataModel->cursor)) r = FMopenAllTables(document);
  if (r) {
    detail->indexDesc = kept.index;
    detail->keyFieldCount = kept.keyFields;
    return r;
  }
  notifyDocument(f, detail, kNoticeDataModel);
  if (master->cursor) {
    notifyDocument(f, master, kNoticeMasterRefresh);
    FDMforceRefresh(f, master, 1, 1, 1);
  }
  f->state |= kFMStModified;
  return 0;
}

int FMRLinkTables(UIManager* document, TableLink* master, TableLink* detail, const WORD* masterFields, int masterCount,
                  const WORD* wantedKeys, int wantedCount, const ZqeIndexDesc* indexes, int indexCount) {
  FormMgr* f = FMrecord(document);
  if (!f || !f->dataModel) return kUIRefused;
  if (!master || !detail || master == detail) return kFDMInvalidTable;
  if (!indexes || indexCount <= 0) return kNoKeyField;
  if (!masterFields || masterCount <= 0) return kFDMInvalidField;
  const std::vector<ZqeIndexDesc> list(indexes, indexes + indexCount);
  // A null list or a count of 0 gives an empty vector, which every index satisfies.
  const std::vector<WORD> wanted(wantedKeys, wantedKeys + (wantedKeys && wantedCount > 0 ? wantedCount : 0));
  const int chosen = chooseByLeadingFields(list, wanted);
  if (chosen < 0) return kFDMInvalidField;
  DWORD kind = 0;
  KeptIndex kept{};
  if (const int r = linkOverIndex(master, detail, list[std::size_t(chosen)], masterFields, masterCount, &kind, &kept))
    return r;
  // Index and field lists have been replaced by now, so the form counts as modified even when the
  // detail stays where it is.
  f->state |= kFMStModified;
  if (detail->master == master && (detail->linkOptions & kLinkKinds) == kind) return 0;
  if (detail->master)
    FMremoveTableLink(f->dataModel, detail);
  else
    f->dataModel = FMremoveTableLink(f->dataModel, detail);
  detail->linkOptions = (detail->linkOptions & ~kLinkKinds) | kind;
  if (const int r = FMaddTableLinkMnk(detail, master, f->dataModel, kind)) {
    detail->indexDesc = kept.index;
    detail->keyFieldCount = kept.keyFields;
    return r;
  }
  // One-to-one and expression links mark the detail and the siblings after it; otherwise the mark
  // is taken from the detail alone.
  if (kind == TLO_ONE_TO_ONE || detail->linkExpression) {
    for (TableLink* l = detail; l; l = l->next) l->linkOptions |= kLinkFlag10;
  } else if (!(linkRun(detail).dataWord & kDmNoLockTest)) {
    detail->linkOptions &= ~kLinkFlag10;
  }
  return 0;
}
