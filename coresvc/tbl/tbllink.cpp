// Table links and the data-model tree: creation, release, cloning, the place of a link in
// its tree, the walks over the tree and the lookups by id and by name.
#include <cstring>

#include "dbengine.h"
#include "coresvc/fastmem.h"
#include "coresvc/strutil.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"

using coresvc::tbl::Calls;

namespace coresvc::tbl {

// Null comes back both for a null text and for a failed allocation, so callers test the source
// first when they need to tell the two apart.
LPSTR DupText(LPCSTR text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  LPSTR copy = static_cast<LPSTR>(fastmalloc(DWORD(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void* DupBlock(const void* block, size_t size) {
  if (!block) return nullptr;
  // An empty block still gets one byte, so that null from a non-null source means the allocation
  // failed.
  void* copy = fastmalloc(DWORD(size ? size : 1));
  if (copy && size) std::memcpy(copy, block, size);
  return copy;
}

void FreeText(LPSTR& text) {
  if (text) fastfree(text);
  text = nullptr;
}

// The moniker field holds either a small number or a pointer to text. Values up to 65535 are
// numbers and must not be read or freed as text.
bool IsTextMoniker(ULONG_PTR moniker) { return moniker > 65535; }

// The link's address serves purely as a key that is unique while the link lives; it is not a
// window and must not be passed to window functions.
HWND ClientKey(TableLink* link) { return reinterpret_cast<HWND>(link); }

void CallRemoveLocate(TableLink* link) {
  if (link && link->callbacks && link->callbacks->removeLocateCursor) link->callbacks->removeLocateCursor(link);
}

// Copes with a structure that is only partly filled, as DuplicateOwned leaves one behind when an
// allocation fails midway.
void FreeSavedStructure(TLSavedStructure*& saved) {
  if (!saved) return;
  if (saved->entries) fastfree(saved->entries);
  if (saved->words) fastfree(saved->words);
  if (saved->ld) Calls().closeLd(&saved->ld);
  fastfree(saved);
  saved = nullptr;
}

}  // namespace coresvc::tbl

using namespace coresvc::tbl;

namespace {

bool IsDetail(const TableLink* link) { return link->master && (link->linkOptions & TLO_DETAIL_KINDS); }

// A link that is no detail goes into the master's own sibling chain, which is why the last case
// answers `next`.
TableLink** ListOf(TableLink* master, DWORD kind) {
  if (kind & TLO_ONE_TO_ONE) return &master->firstOneToOne;
  if (kind & TLO_ONE_TO_MANY) return &master->firstOneToMany;
  return &master->next;
}

void Append(TableLink** head, TableLink* link) {
  while (*head) head = &(*head)->next;
  *head = link;
}

// Releases what a link owns when it does not borrow from a source. Pointers are cleared as they
// are freed, and the range flags go with the range values they describe.
void FreeOwned(TableLink* link) {
  FreeText(link->tableName);
  FreeText(link->fullName);
  if (IsTextMoniker(link->moniker)) fastfree(reinterpret_cast<void*>(link->moniker));
  link->moniker = 0;
  if (link->masterFields) fastfree(link->masterFields);
  if (link->detailFields) fastfree(link->detailFields);
  link->masterFields = link->detailFields = nullptr;
  FreeText(link->linkExpression);
  if (link->restructuredFields) fastfree(link->restructuredFields);
  link->restructuredFields = nullptr;
  if (link->fieldDescs) fastfree(link->fieldDescs);
  link->fieldDescs = nullptr;
  TLfreeValChecks(link);
  if (link->rangeValues) fastfree(link->rangeValues);
  link->rangeValues = nullptr;
  link->rangeValuesSize = 0;
  link->linkState &= ~DWORD(TLL_DERIVED_RANGE | TLL_LOADED_RANGE);
  FreeText(link->queryText);
  FreeSavedStructure(link->savedStructure);
  if (link->firstBookmark) fastfree(link->firstBookmark);
  if (link->lastBookmark) fastfree(link->lastBookmark);
  link->firstBookmark = link->lastBookmark = nullptr;
  if (link->callbacks) fastfree(link->callbacks);
  link->callbacks = nullptr;
  if (link->filter) FLfreeFilterStruct(link->filter);
  link->filter = nullptr;
}

// Compares a name candidate with a text under the match flags of TLtableFromName.
void Reduce(LPSTR text, DWORD match, bool server) {
  // Bit 0x02 drops everything up to the last ':' or '\', and bit 0x01 drops the extension unless
  // the table is on a server, where a dot is part of the name. With both, "C:\data\orders.db"
  // becomes "orders".
  if (match & 0x02) {
    LPSTR last = text;
    for (LPSTR p = text; *p; p++)
      if (*p == ':' || *p == '\\') last = p + 1;
    std::memmove(text, last, std::strlen(last) + 1);
  }
  if ((match & 0x01) && !server) {
    LPSTR dot = std::strrchr(text, '.');
    LPSTR slash = std::strrchr(text, '\\');
    // A dot before the last backslash belongs to a folder, so "C:\a.b\orders" is left whole.
    if (dot && (!slash || dot > slash)) *dot = 0;
  }
}

// Bit 0x10 compares monikers and overrides the other bits. Bit 0x20 leaves out links that have a
// text moniker. Bit 0x04 compares the full name, with its alias if 0x08 is set too; without 0x04
// the query file, SQL file or table name is used, in that order. A link whose name cannot be had
// does not match.
bool NameMatches(TableLink* link, LPCSTR text, DWORD match) {
  char candidate[VNM_PATH_MAX + 2];
  candidate[0] = 0;
  if (match & 0x10) {
    FMgetTableMonicker(link, candidate);
    return coresvc::db::SameText(candidate, text);
  }
  if ((match & 0x20) && IsTextMoniker(link->moniker)) return false;
  if (match & 0x04) {
    if (match & 0x08) {
      if (FMfullTableNameWithAlias(link, candidate, 0) != 0) return false;
    } else if (FMfullTableName(link, candidate, 0) != 0) {
      return false;
    }
  } else {
    LPCSTR name = link->queryFileName ? link->queryFileName : link->sqlFileName ? link->sqlFileName : link->tableName;
    if (!name) return false;
    coresvc::db::CopyText(candidate, name, VNM_PATH_MAX);
  }
  char given[VNM_PATH_MAX + 2];
  coresvc::db::CopyText(given, text, VNM_PATH_MAX);
  // Whether the extension may be dropped is decided by the candidate link and applied to both
  // names, so that they are reduced alike.
  bool server = link->openState & TLS_SERVER;
  Reduce(candidate, match, server);
  Reduce(given, match, server);
  return coresvc::db::SameText(candidate, given);
}

// Visits a link, then its one-to-one details, its one-to-many details and last its next sibling,
// depth first. The first hit ends the walk, so with duplicate names this order decides which link
// is found.
template <typename Pred>
TableLink* Walk(TableLink* link, Pred&& pred) {
  for (; link; link = link->next) {
    if (pred(link)) return link;
    if (TableLink* hit = Walk(link->firstOneToOne, pred)) return hit;
    if (TableLink* hit = Walk(link->firstOneToMany, pred)) return hit;
  }
  return nullptr;
}

// Looks strictly above the link: a link is not its own ancestor.
bool MasterChainHas(TableLink* link, TableLink* ancestor) {
  for (TableLink* m = link->master; m; m = m->master)
    if (m == ancestor) return true;
  return false;
}

void MarkOne(TableLink* link, DWORD set, DWORD clear) {
  DWORD rs = link->recordState;
  // In this state TLR_BOF is taken out of the request, and with it the whole reset below is
  // skipped.
  if ((rs & 0x18) == 0x08) set &= ~DWORD(TLR_BOF);
  // A bit given in both `set` and `clear` ends up cleared.
  rs = (rs | set) & ~clear;
  if (set & TLR_BOF) {
    rs &= ~DWORD(0xC404);
    // Setting TLR_BOF makes the position and the counts unknown, which -1 stands for, so values
    // from the earlier position are not used again.
    link->windowRow = -1;
    if (!(rs & 0x18)) link->currentRow = 0;
    link->recordsBelow = -1;
    link->seqNo = -1;
    link->recordCount = -1;
    if ((link->notifyState & TLN_DROP_DETAIL_BOOKMARK) && link->detailBookmark) {
      fastfree(link->detailBookmark);
      link->detailBookmark = nullptr;
    }
    // The state is stored before the callback, so that the callback sees the link already marked.
    link->recordState = rs;
    if (link->master && link->hasLocateCursor) CallRemoveLocate(link);
  }
  link->recordState = rs;
}

// Goes through the list and all details below it, but marks just those links that have `ancestor`
// above them. The test matters because FMmarkDependents also passes the sibling chain, whose links
// need not depend on the marked one.
void MarkBelow(TableLink* ancestor, TableLink* list, DWORD set, DWORD clear) {
  for (TableLink* l = list; l; l = l->next) {
    if (MasterChainHas(l, ancestor)) MarkOne(l, set, clear);
    MarkBelow(ancestor, l->firstOneToOne, set, clear);
    MarkBelow(ancestor, l->firstOneToMany, set, clear);
  }
}

// State shared by the whole recursion of one clone: the link it started from, and the first copy
// made, which is the tree in which the copies' monikers are made unique.
struct CloneCall {
  TableLink* origin;
  TableLink* first;
};

TableLink* CloneOne(TableLink* src, TableLink* newMaster, DWORD options, CloneCall& call);

// Gives the clone its own copies of what the source owns. The caller must have cleared the clone's
// pointers first. Each piece is attached as soon as it exists, so after a false answer
// TLfreeTableLink on the clone releases whatever was done.
bool DuplicateOwned(TableLink* c, const TableLink* src) {
  if (src->queryText && !(c->queryText = DupText(src->queryText))) return false;
  if (src->fullName && !(c->fullName = DupText(src->fullName))) return false;
  if (IsTextMoniker(src->moniker)) {
    LPSTR m = DupText(reinterpret_cast<LPCSTR>(src->moniker));
    if (!m) return false;
    c->moniker = reinterpret_cast<ULONG_PTR>(m);
  }
  if (src->savedStructure) {
    const TLSavedStructure* s = src->savedStructure;
    auto* d = static_cast<TLSavedStructure*>(fastmalloc(sizeof(TLSavedStructure)));
    if (!d) return false;
    c->savedStructure = d;
    d->restructureVersion = s->restructureVersion;
    std::memcpy(d->ldName, s->ldName, sizeof d->ldName);
    if (s->count) {
      d->entries = static_cast<ZqeFieldDesc*>(DupBlock(s->entries, size_t(s->count) * sizeof(ZqeFieldDesc)));
      d->words = static_cast<DWORD*>(fastmalloc(DWORD(s->count * sizeof(DWORD))));
      if (!d->entries || !d->words) return false;
      // The count is set after both arrays exist, so it does not promise entries that were not
      // allocated.
      d->count = s->count;
    }
    // The driver is opened again by name rather than sharing the handle, because
    // FreeSavedStructure closes the handle of each structure.
    if (d->ldName[0]) Calls().openLd(d->ldName, &d->ld);
  }
  if (src->linkFieldCount) {
    if (src->masterFields && FMcloneFieldArray(&c->masterFields, src->masterFields, src->linkFieldCount)) return false;
    if (src->detailFields && FMcloneFieldArray(&c->detailFields, src->detailFields, src->linkFieldCount)) return false;
  }
  if (src->fieldDescs) {
    size_t n = size_t(src->cursorProps.fields) * sizeof(ZqeFieldDesc);
    if (!(c->fieldDescs = static_cast<ZqeFieldDesc*>(DupBlock(src->fieldDescs, n)))) return false;
  }
  if (src->validityChecks) {
    auto** slots = static_cast<ZqeValCheckDesc**>(fastmalloc(DWORD(src->validityCheckCount * sizeof(void*) + 1)));
    if (!slots) return false;
    c->validityChecks = slots;
    c->validityCheckCount = src->validityCheckCount;
    for (DWORD i = 0; i < src->validityCheckCount; i++) {
      if (!src->validityChecks[i]) continue;
      if (!(slots[i] = static_cast<ZqeValCheckDesc*>(DupBlock(src->validityChecks[i], sizeof(ZqeValCheckDesc)))))
        return false;
    }
  }
  if (src->rangeValues) {
    if (!(c->rangeValues = static_cast<BYTE*>(DupBlock(src->rangeValues, src->rangeValuesSize)))) return false;
    c->rangeValuesSize = src->rangeValuesSize;
  }
  if (src->linkExpression && !(c->linkExpression = DupText(src->linkExpression))) return false;
  if (src->filter) {
    // The filter code copies the source's structure for the clone.
    if (!(c->filter = FLgetFilterStruct(const_cast<TableLink*>(src), -1))) return false;
  }
  if (src->callbacks &&
      !(c->callbacks = static_cast<TableLinkCallbacks*>(DupBlock(src->callbacks, sizeof(TableLinkCallbacks)))))
    return false;
  return true;
}

// Copies a link and, as `options` ask, its details and siblings. Bit 0x0001 makes the copy own its
// data, otherwise it borrows; 0x0002 makes it read-only; 0x0008 clones the cursor; 0x0108 gives it
// a record buffer and the database; 0x0010 takes one-to-one details, 0x0020 one-to-many ones as
// well, 0x0040 all siblings; 0x0400 leaves out the owner and the inherited read-only setting. On
// failure the copy is released and null returned.
TableLink* CloneOne(TableLink* src, TableLink* newMaster, DWORD options, CloneCall& call) {
  TableLink* c = FMnewTableLink((options & 0x0001) ? src->tableName : nullptr);
  if (!c) return nullptr;
  // The whole-struct copy below overwrites the name that FMnewTableLink has just allocated, so the
  // pointer is kept aside and put back.
  LPSTR name = c->tableName;
  std::memcpy(c, src, sizeof(TableLink));
  c->tableName = name;
  c->owner = (options & 0x0400) ? nullptr : src->owner;
  c->source = src;
  c->recordState &= ~DWORD(0x0208);
  c->openState &= ~DWORD(0x8D80);
  // Without this, FMgetTableLD further down would take the driver for one that the copy had
  // opened.
  c->linkState &= ~DWORD(TLL_LD_BY_NAME);
  bool readOnly = (options & 0x0002) || (!(options & 0x0400) && (src->linkOptions & TLO_READ_ONLY));
  if (readOnly) {
    c->linkOptions |= TLO_READ_ONLY;
    c->notifyState |= TLN_READ_ONLY;
  } else {
    c->linkOptions &= ~DWORD(TLO_READ_ONLY);
  }
  if (src->session) VNMcloneClientDBs(src->session, ClientKey(src), ClientKey(c));
  // The struct copy also took the source's tree links, handles and buffers. They are cleared
  // before any failure path can run, since TLfreeTableLink on the copy would otherwise release
  // things that still belong to the source.
  c->next = c->master = c->firstOneToOne = c->firstOneToMany = nullptr;
  c->database = 0;
  c->cursor = 0;
  c->fieldObjects = nullptr;
  c->restructuredFields = nullptr;
  c->recordBuffer = nullptr;
  c->firstBookmark = c->lastBookmark = nullptr;
  c->detailBookmark = nullptr;
  c->savedStructure = nullptr;
  c->fieldNameIndex = nullptr;
  c->queryFileName = c->sqlFileName = nullptr;
  c->queryText = nullptr;
  c->hasLocateCursor = 0;
  c->languageDriver = 0;
  if (!(options & 0x0001)) {
    // A borrowing copy keeps the source's pointers to descriptors, checks and the rest, so the
    // source must outlive it.
    c->openState |= TLS_BORROWED;
  } else {
    // Nothing of the source's is owned by the copy until it is duplicated.
    c->fullName = nullptr;
    // A numeric moniker is a plain value and can be kept; a text one is duplicated later.
    c->moniker = IsTextMoniker(src->moniker) ? 0 : src->moniker;
    c->masterFields = c->detailFields = nullptr;
    c->fieldDescs = nullptr;
    c->validityChecks = nullptr;
    c->validityCheckCount = 0;
    c->rangeValues = nullptr;
    c->rangeValuesSize = 0;
    c->linkExpression = nullptr;
    c->filter = nullptr;
    c->callbacks = nullptr;
    c->openState &= ~DWORD(TLS_BORROWED);
    if (!DuplicateOwned(c, src)) {
      TLfreeTableLink(c);
      return nullptr;
    }
  }
  if (options & 0x0108) {
    if (c->cursorProps.recBufSize && !(c->recordBuffer = static_cast<BYTE*>(fastmalloc(c->cursorProps.recBufSize)))) {
      TLfreeTableLink(c);
      return nullptr;
    }
    c->recordState &= ~DWORD(0x0401);
    if (src->database) {
      c->database = src->database;
      // The copy opens the database for itself because TLfreeTableLink closes it once for each
      // link that holds it.
      if (c->session) VNMreOpenDatabase(c->session, c->database);
    }
  }
  if ((options & 0x0008) && src->cursor) {
    WORD r = Calls().cloneCursor(src->cursor, readOnly ? 1 : 0, (options & 0x0004) ? 1 : 0, &c->cursor);
    // The properties are read again because those copied from the source describe the source's
    // cursor, not the clone.
    if (r == 0) r = Calls().cursorProps(c->cursor, &c->cursorProps);
    if (r != 0) {
      TLfreeTableLink(c);
      return nullptr;
    }
  }
  FMgetTableLD(c);
  if (!call.first) call.first = c;
  // The copy joins the new tree before its details are cloned, so that their monikers are checked
  // against it as well.
  FMaddTableLinkMnk(c, newMaster, call.first, src->linkOptions & TLO_DETAIL_KINDS);
  if (options & 0x0030) {
    if (src->firstOneToOne && !CloneOne(src->firstOneToOne, c, options, call)) {
      // The copy leaves its master's list before it is freed, so that the list does not keep a
      // pointer to it.
      FMremoveTableLink(nullptr, c);
      TLfreeTableLink(c);
      return nullptr;
    }
    if ((options & 0x0020) && src->firstOneToMany && !CloneOne(src->firstOneToMany, c, options, call)) {
      FMremoveTableLink(nullptr, c);
      TLfreeTableLink(c);
      return nullptr;
    }
  }
  TableLink* n = src->next;
  if (n) {
    bool detail = IsDetail(n);
    bool take = (options & 0x0040) != 0;
    // Without 0x0040, a next sibling is taken only if it is a detail and details were asked for: a
    // one-to-one with either bit, a one-to-many just with 0x0020. With options 0x0010, a
    // one-to-many sibling gives 0x0010 & 0x0060 = 0 and is left out.
    if (!take && (options & 0x0030) && n != call.origin && detail)
      take = (n->linkOptions & TLO_ONE_TO_ONE) || (options & 0x0060);
    if (take) {
      // A detail sibling goes under the same new master as the copy. Any other is handed the copy
      // as its master, which AddLink, for a link of no detail kind, turns into a place in the
      // copy's sibling chain.
      TableLink* under = detail ? c->master : c;
      if (!CloneOne(n, under, options, call)) {
        FMremoveTableLink(nullptr, c);
        TLfreeTableLink(c);
        return nullptr;
      }
    }
  }
  return c;
}

}  // namespace

// Returns a link with its default window size and the TLO_CREATED option. The other members and
// the name's closing zero are not written here, so the function relies on zeroed memory from
// fastmalloc. Null means either too long a name, with the last error set, or no memory.
SRVAPI TableLink* FMnewTableLink(LPCSTR name) {
  size_t n = name ? std::strlen(name) : 0;
  if (n > TL_NAME_MAX) {
    // A name the link cannot hold whole is refused, never cut.
    SetLastError(TL_NAME_TOO_LONG);
    return nullptr;
  }
  auto* link = static_cast<TableLink*>(fastmalloc(sizeof(TableLink)));
  if (!link) return nullptr;
  if (name) {
    link->tableName = static_cast<LPSTR>(fastmalloc(DWORD(n + 1)));
    if (!link->tableName) {
      fastfree(link);
      return nullptr;
    }
    std::memcpy(link->tableName, name, n);
  }
  link->windowSize = 1;
  link->linkOptions = TLO_CREATED;
  return link;
}

SRVAPI TableLink* FMcreateTableLink(VNMSession* session, LPCSTR name) {
  TableLink* link = FMnewTableLink(name);
  if (!link) return nullptr;
  link->session = session;
  if (session && name && VNMisServerPath(session, name)) {
    link->openState |= TLS_SERVER;
    if (VNMisPureServerPath(session, name)) link->linkState |= TLL_PURE_SERVER;
  }
  return link;
}

// Wraps a database and cursor that the caller already has open. `*out` is set even when reading
// the structure fails, so the caller has a link to release whatever the return code.
// FMdestroyTableLink releases it without closing the database.
SRVAPI int FMcreateTableLinkFromCursor(HWND window, hZqeDb database, hZqeCur cursor, LPCSTR name, TableLink** out) {
  if (out) *out = nullptr;
  // Tested here because FMnewTableLink would answer null for such a name, which would be reported
  // below as lack of memory.
  if (name && std::strlen(name) > TL_NAME_MAX) return TL_NAME_TOO_LONG;
  TableLink* link = FMcreateTableLink(VNMgetSession(window), name);
  if (!link) return TL_NO_MEMORY;
  link->database = database;
  link->openState &= ~DWORD(TLS_BORROWED);
  int r = FMgetTableInfo(link, cursor, 0);
  if (out) *out = link;
  return r;
}

SRVAPI int FMdestroyTableLink(TableLink* link) {
  if (!link) return 0;
  // The handles are cleared first because they are the caller's: with `database` at 0,
  // TLfreeTableLink does not close it.
  link->cursor = 0;
  link->database = 0;
  link->qbeStatement = link->sqlStatement = 0;
  TLfreeTableLink(link);
  return 0;
}

SRVAPI void TLfreeValChecks(TableLink* link) {
  if (!link) return;
  if (link->validityChecks) {
    for (DWORD i = 0; i < link->validityCheckCount; i++)
      if (link->validityChecks[i]) fastfree(link->validityChecks[i]);
    fastfree(link->validityChecks);
  }
  link->validityChecks = nullptr;
  link->validityCheckCount = 0;
}

// Frees the link with all its details and also every sibling after it. To free one link out of a
// list, detach it with FMremoveTableLink first, which clears its `next`.
SRVAPI void TLfreeTableLink(TableLink* link) {
  if (!link) return;
  FMcloseTable(link);
  TLfreeTableLink(link->firstOneToOne);
  TLfreeTableLink(link->firstOneToMany);
  TLfreeTableLink(link->next);
  link->firstOneToOne = link->firstOneToMany = link->next = nullptr;
  // A borrowing link's data belongs to its source and is left alone. The field name index and
  // field objects below are the link's own in either case, as CloneOne starts a copy without them.
  if (!(link->openState & TLS_BORROWED)) FreeOwned(link);
  FreeFieldNameIndex(link);
  if (link->fieldObjects) fastfree(link->fieldObjects);
  link->fieldObjects = nullptr;
  if (link->database && link->session) VNMcloseDatabase(link->session, link->database);
  link->database = 0;
  fastfree(link);
}

// Covers the link's later siblings as well as its details, so called on the head of a tree it
// reaches the whole tree.
SRVAPI void TLsetTableSession(VNMSession* session, TableLink* link) {
  for (; link; link = link->next) {
    link->session = session;
    TLsetTableSession(session, link->firstOneToOne);
    TLsetTableSession(session, link->firstOneToMany);
  }
}

namespace {

// Puts a link, or with `keepChain` its whole sibling chain, at the end of the master's list for
// `kind`. A link of kind 0 gets no master pointer and joins the master's sibling chain instead.
// With a null master just the kind and the pointers are set.
int AddLink(TableLink* link, TableLink* master, TableLink* tree, DWORD kind, bool keepChain) {
  if (!link) return 0;
  kind &= TLO_DETAIL_KINDS;
  // A link asked to be both kinds is treated as one-to-one.
  if (kind == TLO_DETAIL_KINDS) kind = TLO_ONE_TO_ONE;
  if (!keepChain) link->next = nullptr;
  for (TableLink* l = link; l; l = keepChain ? l->next : nullptr) {
    l->linkOptions = (l->linkOptions & ~DWORD(TLO_DETAIL_KINDS)) | kind;
    l->master = (master && kind) ? master : nullptr;
  }
  if (!master) return 0;
  Append(ListOf(master, kind), link);
  // Monikers are assigned after the link is in its list, so the tree already contains it when they
  // are made unique.
  if (tree)
    for (TableLink* l = link; l; l = keepChain ? l->next : nullptr) FMsetUniqueMonicker(tree, l);
  return 0;
}

}  // namespace

SRVAPI int FMaddTableLink(TableLink* link, TableLink* master, DWORD kind) {
  return AddLink(link, master, master, kind, false);
}

// Takes the tree for unique monikers apart from the master, because CloneOne checks against the
// first copy of the tree and not the direct master.
SRVAPI int FMaddTableLinkMnk(TableLink* link, TableLink* master, TableLink* tree, DWORD kind) {
  return AddLink(link, master, master ? tree : nullptr, kind, false);
}

SRVAPI TableLink* FMaddTableSubTree(TableLink* link, TableLink* master, DWORD kind) {
  AddLink(link, master, master, kind, true);
  return link ? link->next : nullptr;
}

// Returns the head of the list the link was in: for a detail that is its master's detail list, not
// the head of the tree, so the result must not be stored as the tree's head without checking. The
// link's own details stay attached to it.
SRVAPI TableLink* FMremoveTableLink(TableLink* head, TableLink* link) {
  if (!link) return head;
  TableLink** list = nullptr;
  if (link->master) {
    list = ListOf(link->master, (link->linkOptions & TLO_ONE_TO_ONE)    ? TLO_ONE_TO_ONE
                                : (link->linkOptions & TLO_ONE_TO_MANY) ? TLO_ONE_TO_MANY
                                                                        : 0);
  } else {
    // `head` is a local copy of the pointer, so when the first link is removed the caller learns
    // of the new head through the return value.
    list = &head;
  }
  for (TableLink** p = list; *p; p = &(*p)->next) {
    if (*p == link) {
      *p = link->next;
      link->next = nullptr;
      link->master = nullptr;
      break;
    }
  }
  return *list;
}

SRVAPI int FMcloneFieldArray(WORD** out, const WORD* fields, DWORD count) {
  if (!out) return TL_INTERNAL_ERROR;
  *out = static_cast<WORD*>(fastmalloc(DWORD(count * sizeof(WORD) + 1)));
  if (!*out) return TL_NO_MEMORY;
  if (fields && count) std::memcpy(*out, fields, count * sizeof(WORD));
  return 0;
}

SRVAPI TableLink* CloneTableLink(TableLink* link, TableLink* newMaster, DWORD options) {
  if (!link) return nullptr;
  CloneCall call{link, nullptr};
  return CloneOne(link, newMaster, options, call);
}

// 0x61 is 0x40 for siblings, 0x20 for details of both kinds and 0x01 for the copy's own data;
// neither cursor nor database is taken over.
SRVAPI TableLink* FMcloneTableLink(TableLink* link) { return CloneTableLink(link, nullptr, 0x61); }

// Clones and then opens in steps: the table, the co-editing table, the linked tables, the data
// access. Each step runs only if the ones before it succeeded, and a failure frees the whole
// clone. Options 0x0088, for example, run the first three.
SRVAPI TableLink* FMcreateClonedCursor(TableLink* link, DWORD options) {
  TableLink* c = CloneTableLink(link, nullptr, options);
  if (!c) return nullptr;
  int r = 0;
  if (options & 0x0108) r = FMopenTable(c, 3);
  if (r == 0 && (options & 0x0080)) r = TLopenCoeditTable(c);
  if (r == 0 && (options & 0x0108)) r = TLopenLinkedTable(c);
  if (r == 0 && (options & 0x0200)) r = TLopenDataAccess(c->owner, c);
  if (r != 0) {
    TLfreeTableLink(c);
    return nullptr;
  }
  return c;
}

SRVAPI TableLink* TLtableFromID(TableLink* tree, DWORD id) {
  if (!id) return nullptr;
  return Walk(tree, [id](TableLink* l) { return l->linkId == id; });
}

// `link` is compared by address and not read, so it may be a pointer whose link no longer exists;
// `tree` must be live.
SRVAPI int FMtablePointerWalk(TableLink* tree, TableLink* link) {
  if (!link) return 0;
  return Walk(tree, [link](TableLink* l) { return l == link; }) ? 1 : 0;
}

SRVAPI TableLink* TLtableFromName(TableLink* tree, LPCSTR text, DWORD match) {
  if (!text) return nullptr;
  return Walk(tree, [text, match](TableLink* l) {
    // A placeholder cannot match itself, but the walk still goes on to its details.
    if (l->linkState & TLL_PLACEHOLDER) return false;
    return NameMatches(l, text, match);
  });
}

SRVAPI TableLink* TLtableInVtree(TableLink* tree, TableLink* link) {
  if (!link) return nullptr;
  return TLtableFromName(tree, link->tableName, 0);
}

SRVAPI TableLink* FMtableFromMonicker(TableLink* tree, TableLink* link) {
  if (!link) return nullptr;
  char moniker[TL_MONIKER_MAX + 1];
  FMgetTableMonicker(link, moniker);
  return TLtableFromName(tree, moniker, 0x10);
}

SRVAPI TableLink* FMtableInDataModel(TableLink* tree, TableLink* link) {
  if (!tree) return nullptr;
  // A null link answers null here, and a link already in the tree answers itself.
  if (!link || FMtablePointerWalk(tree, link)) return link;
  if (TableLink* hit = FMtableFromMonicker(tree, link)) return hit;
  // Tries names from strict to loose: exact among links without a text moniker, exact among all,
  // without path, without extension, without both. "C:\data\orders.db" thus finds "orders.db" at
  // 0x02. Changing the order could let a loose match win over an exact one.
  static const DWORD kMatches[] = {0x20, 0, 0x02, 0x01, 0x03};
  for (DWORD m : kMatches)
    if (TableLink* hit = TLtableFromName(tree, link->tableName, m)) return hit;
  return nullptr;
}

// Climbs from `link` to `other` and counts the one-to-many steps between them: 1 for none (also
// for the link itself), 2 for one, 3 for more, and 0 when `other` is not above. A step is counted
// after the comparison, so the kind of `other` itself does not matter.
SRVAPI int FMdependsOnTable(TableLink* link, TableLink* other) {
  int manySteps = 0;
  for (TableLink* l = link; l; l = l->master) {
    if (l == other) return manySteps == 0 ? 1 : manySteps == 1 ? 2 : 3;
    if (l->master && (l->linkOptions & TLO_ONE_TO_MANY)) manySteps++;
  }
  return 0;
}

// Both links climb through their one-to-one masters; they belong together if they arrive at the
// same link.
SRVAPI int TLpartOfVtuple(TableLink* a, TableLink* b) {
  if (!a || !b) return 0;
  while (a->master && (a->linkOptions & TLO_ONE_TO_ONE)) a = a->master;
  while (b->master && (b->linkOptions & TLO_ONE_TO_ONE)) b = b->master;
  return a == b ? 1 : 0;
}

SRVAPI int FMhasVtreeBit(TableLink* link, DWORD bits) {
  if (!link) return 0;
  if (link->recordState & bits) return 1;
  if (FMhasVtreeBit(link->firstOneToOne, bits) || FMhasVtreeBit(link->firstOneToMany, bits)) return 1;
  // Siblings are looked at only for links with a master, so other top-level tables do not count.
  // Called on a detail, the answer also covers the siblings after it.
  if (link->master && FMhasVtreeBit(link->next, bits)) return 1;
  return 0;
}

SRVAPI void FMmarkTableAndDependents(TableLink* link, DWORD set, DWORD clear) {
  if (!link) return;
  MarkOne(link, set, clear);
  FMmarkDependents(link, set, clear);
}

// Marks what hangs below the link but not the link itself, which FMmarkTableAndDependents adds.
SRVAPI void FMmarkDependents(TableLink* link, DWORD set, DWORD clear) {
  if (!link) return;
  // Not built: the form engine's bound objects, so no dependent asks to be refreshed instead
  // of marked; every dependent is marked.
  MarkBelow(link, link->firstOneToOne, set, clear);
  MarkBelow(link, link->firstOneToMany, set, clear);
  MarkBelow(link, link->next, set, clear);
}
