// The document's data model in its file: the table links written after the document's own
// records and read back from them, their numbering, copy and release, and the links' hooks
// into the document record.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/fltstruct.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "fieldcalls.h"
#include "layoutrt/data.h"
#include "layoutrt/structcheck.h"
#include "layoutrt/summary.h"
#include "internal.h"
#include "objsvc/props.h"
#include "objtree.h"
#include "layoutrt/runcodes.h"
#include "vrplat/lebytes.h"

namespace layoutrt {
namespace {

HWND ownerWindow(FormMgr* owner) { return owner ? owner->frame : nullptr; }
TableLink** ownerDataModel(FormMgr* owner) { return owner ? &owner->dataModel : nullptr; }
void ownerSetLastLoaded(FormMgr* owner, TableLink* link) {
  if (owner) owner->lastLoaded = link;
}
// The document's mark that its data model shows deleted records.
constexpr std::uint32_t kDocShowsDeleted = 0x2;

// Numbers the links in walk order from `next`; a private copy of an object ends its branch.
std::uint32_t numberWalk(TableLink* link, std::uint32_t next) {
  for (; link; link = link->next) {
    if (link->openState & TLS_BORROWED) return next;
    link->linkId = next++;
    next = numberWalk(link->firstOneToOne, next);
    next = numberWalk(link->firstOneToMany, next);
  }
  return next;
}

void ownerWalk(TableLink* link, FormMgr* owner) {
  for (; link; link = link->next) {
    link->owner = owner;
    ownerWalk(link->firstOneToOne, owner);
    ownerWalk(link->firstOneToMany, owner);
  }
}

void forgetWalk(TableLink* link, const void* object) {
  for (; link; link = link->next) {
    if (link->boundObject == object) link->boundObject = nullptr;
    if (link->firstOneToOne) forgetWalk(link->firstOneToOne, object);
    if (link->firstOneToMany) forgetWalk(link->firstOneToMany, object);
  }
}

// The used-field marks of a link whose structure is tracked: the fields objects bind (each marks
// its own through FMmarkUsedField), the link fields, and the fields of field filters.
void markUsedFields(TableLink* link) {
  for (; link; link = link->next) {
    if (!(link->openState & TLS_BORROWED) && link->fieldDescs && link->cursorProps.fields) {
      for (DWORD i = 0; i < link->linkFieldCount; i++) {
        if (link->detailFields) FMmarkUsedField(link, link->detailFields[i]);
        if (link->master && link->masterFields) FMmarkUsedField(link->master, link->masterFields[i]);
      }
      if (link->filter)
        for (WORD n = 1; n <= link->cursorProps.fields; n++) {
          const char* text = FLgetFldFilterExpr(link->filter, n);
          if (text && text[0]) FMmarkUsedField(link, n);
        }
    }
    markUsedFields(link->firstOneToOne);
    markUsedFields(link->firstOneToMany);
  }
}

// A binding an object reports (notification 10) marks its field in its link, when that link is
// one of the data model's own (a private copy of an object is not saved).
void markReportedBinding(UIObject*, FOnotice* n) {
  auto* root = static_cast<TableLink*>(n->data);
  if (n->link && n->field && !(n->link->openState & TLS_BORROWED) && FMtablePointerWalk(root, n->link))
    FMmarkUsedField(n->link, n->field);
}

// The used-field marks of the whole data model: the bindings the form's objects report, then the
// link fields and the fields of field filters.
void markDataModel(FormMgr* f) {
  if (UIManager* d = documentOf(f)) {
    FOnotice n{};
    n.code = 10;
    n.report = markReportedBinding;
    n.data = f->dataModel;
    FMnotify(d, &n);
  }
  markUsedFields(f->dataModel);
}

using vrplat::le::Get16;

// A zero-terminated text of a record, never read past its end (an unterminated one ends there).
std::string textOf(const std::uint8_t* p, std::size_t n) {
  const void* zero = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p), zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - p) : n);
}

int fieldFilter(TableLink* link, const std::uint8_t* body, std::size_t n) {
  if (!link) return TL_READ_ERROR;
  if (n < 6) return TL_READ_ERROR;
  const std::uint16_t fieldCount = Get16(body + 2), field = Get16(body + 4);
  if (!link->filter) {
    link->filter = FLgetFilterStruct(link, fieldCount);
    if (!link->filter) return TL_NO_MEMORY;
  }
  const std::string text = textOf(body + 6, n - 6);
  int position = 0;
  return FLsetFldFilterExpr(link->filter, AppGetInfo(), field, text.c_str(), &position);
}

}  // namespace

void installLinkHooks() {
  static const TableLinkOwnerHooks hooks = {ownerWindow, nullptr, nullptr, nullptr, ownerDataModel,
                                            ownerSetLastLoaded, nullptr};
  static const bool once = (TLsetOwnerHooks(&hooks), true);
  (void)once;
}

std::uint32_t FMnumberTableLinks(TableLink* root) { return numberWalk(root, 1) - 1; }

void FMsetLinkOwner(TableLink* root, FormMgr* owner) { ownerWalk(root, owner); }

void forgetGoverningObject(TableLink* root, const void* object) {
  if (object) forgetWalk(root, object);
}

bool anyGoverningObject(const TableLink* root) {
  for (const TableLink* l = root; l; l = l->next)
    if (l->boundObject || anyGoverningObject(l->firstOneToOne) || anyGoverningObject(l->firstOneToMany)) return true;
  return false;
}

void FMfreeDataModel(FormMgr* f) {
  if (!f) return;
  // Freeing a link closes its table first.
  forgetLinkRuns(f);
  forgetDocument(f);
  ::FMfreeTableLink(f->dataModel);
  f->dataModel = nullptr;
  f->lastLoaded = nullptr;
}

int cloneDataModel(const FormMgr* from, FormMgr* to) {
  to->dataModel = nullptr;
  to->lastLoaded = nullptr;
  if (!from->dataModel) return 0;
  FMnumberTableLinks(from->dataModel);
  to->dataModel = FMcloneTableLink(from->dataModel);
  if (!to->dataModel) return TL_NO_MEMORY;
  FMsetLinkOwner(to->dataModel, to);
  return 0;
}

int FMsaveTableLinks(FormMgr* f, BIOSTRUCT* s) {
  if (!f->dataModel) return 0;
  FMnumberTableLinks(f->dataModel);
  markDataModel(f);
  SetDataModelWrite();
  const int rc = TLsaveTableWalk(f->dataModel, s);
  ClearDataModelWrite();
  return rc;
}

bool isDataModelTag(std::uint16_t tag) {
  return tag == 1 || tag == 42 || tag == 43 || tag == 53 || tag == 55 || tag == 56 || tag == 68;
}

int loadDataModelRecord(FormDocument* d, std::uint16_t tag, const std::uint8_t* body, std::size_t n, int version) {
  FormMgr* f = d->record;
  installLinkHooks();
  bindDocument(f, d);
  TableLink* link = f->lastLoaded;
  switch (tag) {
    case 1: {
      TableLink* read = nullptr;
      const int rc = TLloadTableLink(f, body, DWORD(n), 1, static_cast<VNMSession*>(d->session), &read, version);
      if (rc) return rc;
      if (read->owner != f) read->owner = f;
      read->linkState &= ~DWORD(TLL_PLACEHOLDER);
      if ((version == 20 || version == 21) && read->savedStructure) read->savedStructure->count = 0;
      f->lastLoaded = read;
      return 0;
    }
    case 42:
    case 43: return TLloadSRInfo(link, body, DWORD(n), tag == 42 ? 1 : 2);
    case 53: {
      if (!link) return TL_READ_ERROR;
      return TLloadMonicker(link, textOf(body, n).c_str());
    }
    case 55: return fieldFilter(link, body, n);
    case 56: {
      if (!link || !link->savedStructure) return TL_READ_ERROR;
      char* into = link->savedStructure->ldName;
      const std::string text = textOf(body, n);
      std::memset(into, 0, sizeof link->savedStructure->ldName);
      const std::size_t keep = text.size() < sizeof link->savedStructure->ldName ? text.size()
                                                                                 : sizeof link->savedStructure->ldName - 1;
      std::memcpy(into, text.data(), keep);
      // A link whose table is not open writes its driver from its cursor's properties: they
      // keep the stored name until the table is opened, so a save before that loses nothing.
      if (!link->cursor && !link->cursorProps.langDriver[0]) std::memcpy(link->cursorProps.langDriver, text.data(), keep);
      return 0;
    }
    case 68:
      if (!link) return TL_READ_ERROR;
      if (n < sizeof link->extra) return TL_READ_ERROR;
      std::memcpy(link->extra, body, sizeof link->extra);
      link->extraPresent = 1;
      return 0;
    default: return 0;
  }
}

}  // namespace layoutrt

using namespace layoutrt;

void FMfreeTableLink(TableLink* link) {
  if (!link) return;
  // The summary entries are kept by link: freed first, so that no later link at the same
  // address finds them.
  FFfreeSummaries(link);
  TLfreeTableLink(link);
}

void FMdeleteClonedCursor(TableLink* clone) { FMfreeTableLink(clone); }

int FMcatalogVtree(TableLink*, void*) { return 0; }

void FMclearFieldFilters(UIManager* document, TableLink* link, int drop) {
  FormMgr* f = FMrecord(document);
  for (; link; link = link->next) {
    if (drop) {
      FLdropFilterStruct(link);
    } else if (link->cursor) {
      FilterStruct* fs = FLgetFilterStruct(link, -1);
      if (fs) {
        bool cleared = false;
        for (WORD n = 1; n <= fs->fieldCount; n++) {
          const char* text = FLgetFldFilterExpr(fs, n);
          if (!text || !text[0]) continue;
          int position = 0;
          FLsetFldFilterExpr(fs, AppGetInfo(), n, "", &position);
          cleared = true;
        }
        if (cleared) {
          FLsetFilterIndex(fs, 3, &link->indexDesc);
          int position = 0;
          FLapplyFilterStruct(link, f, f && (f->documentFlags & kFMDocDesign) ? 1 : 0, fs, &position);
          if (link->filter != fs) FLfreeFilterStruct(fs);  // not taken
        } else {
          FLfreeFilterStruct(fs);
        }
      }
    }
    FMclearFieldFilters(document, link->firstOneToMany, 1);
    FMclearFieldFilters(document, link->firstOneToOne, 0);
  }
}

namespace layoutrt {
namespace {

constexpr int kNoticeTablesChanged = 31;


int cbCommit(FormMgr* document, void* object, TableLink* link, LONG a, LONG b) {
  return FDMcommitCoeditObject(document, object, link, a, b);
}

int cbPutField(TableLink* link, BYTE* record, WORD field, TLValueRecord* value) {
  if (!value || value->kind != TL_VALUE_TEXT) return kUIRefused;
  ValueProp v{};
  NewValueProp(&v);
  v.type = kVTText;
  VPset(&v, value->text);
  if (!value->text) v.flags |= kVPBlank;
  return FMbufPutValueProp(link, field, record, &v);
}

// The Field object that shows field n of the link: the first Field of the link's document whose
// reported binding (notification 10) is that table field; null when none is.
struct FieldSearch {
  TableLink* link;
  WORD field;
  UIObject* found;
};

void reportFieldOfSearch(UIObject* object, FOnotice* n) {
  auto* s = static_cast<FieldSearch*>(n->data);
  TableLink* link = nullptr;
  std::uint16_t number = 0;
  if (s->found || FMfieldCallsOf().binding(object, &link, &number) != kFBTable) return;
  if (link == s->link && number == s->field) s->found = object;
}

void* cbFindFieldObject(TableLink* link, WORD field) {
  UIManager* d = link ? documentOf(link->owner) : nullptr;
  if (!d || !field) return nullptr;
  FieldSearch search{link, field, nullptr};
  FOnotice n{};
  n.code = 10;
  n.report = reportFieldOfSearch;
  n.data = &search;
  FMnotify(d, &n);
  return search.found;
}

// A table's filter asks for the display formats of one of its fields: those of the Field that
// shows it, found through the finder the request carries; no answer when no Field shows it.
LONG_PTR answerFormats(TLNotifyRecord* record) {
  auto find = record->fieldObject ? reinterpret_cast<void* (*)(TableLink*, WORD)>(record->fieldObject)
                                  : cbFindFieldObject;
  const ValueFormat* f = FMfieldCallsOf().formats(static_cast<UIObject*>(find(record->link, record->field)));
  if (!f) return 0;
  record->formats[0] = f->date;
  record->formats[1] = f->number;
  record->formats[2] = f->time;
  record->formats[3] = f->timestamp;
  record->formats[4] = f->logical;
  return 1;
}

LONG_PTR cbNotify(FormMgr* document, TLNotifyRecord* record) {
  if (!record) return 0;
  if (record->kind == TL_NOTIFY_FORMATS) return answerFormats(record);
  if (record->kind == kNoticeTablesChanged) {
    if (UIManager* d = documentOf(document)) FDMupdateRecordStatusSoon(d, record->link);
  }
  return LONG_PTR(notifyDocument(document, record->link, record->kind));
}

// The form follows a cursor over one of its tables, from its active object (else the form).
int cbResynchToPosition(FormMgr* document, TableLink* source, LONG options) {
  UIManager* d = documentOf(document);
  if (!d) return kFDMInvalidTable;
  UIObject* from = document->activeObject ? document->activeObject : static_cast<UIObject*>(d);
  return FMresynchToPosition(from, source, std::uint32_t(options));
}

int cbFieldNumber(TableLink* link, LONG, LPCSTR name, WORD oldField, WORD oldType, WORD oldSubType) {
  WORD n = name && name[0] ? FMfieldNumber(link, name, 0) : 0;
  if (!n && oldField) {
    for (WORD i = 1; i <= link->cursorProps.fields && !n; i++) {
      const ZqeFieldDesc* d = FMfldDesc(link, i);
      if (d && d->fieldNum == oldField && d->type == oldType && d->subType == oldSubType) n = i;
    }
  }
  if (n && FMfieldRights(link, n) == 2) return 0;
  return n;
}

int cbError(FormMgr* document, LONG, WORD code, LONG flag) {
  UIManager* d = documentOf(document);
  if (!d || code == TL_CANCELLED) return 0;
  return FMerror(d, nullptr, code, flag ? 1 : 0);
}

void cbRemoveLocate(TableLink* link) { link->hasLocateCursor = 0; }

int cbResynchDataModel(FormMgr*, TableLink* link, TableLink* source, LONG options) {
  return FMresynchDataModel(nullptr, link, source, std::uint32_t(options));
}

void numberInto(FDMrunFields* run, TableLink* root) {
  const std::uint32_t n = FMnumberTableLinks(root);
  delete[] run->links;
  run->links = n ? new TableLink*[n] : nullptr;
  run->linkCount = n;
  auto walk = [&](auto&& self, TableLink* l) -> void {
    for (; l; l = l->next) {
      if (l->openState & TLS_BORROWED) return;
      if (l->linkId >= 1 && l->linkId <= n) run->links[l->linkId - 1] = l;
      self(self, l->firstOneToOne);
      self(self, l->firstOneToMany);
    }
  };
  walk(walk, root);
}

VNMSession* sessionOf(UIManager* document) {
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  if (d->session) return static_cast<VNMSession*>(d->session);
  return AppGetDefaultSession();
}

}  // namespace
}  // namespace layoutrt

int FLinitTableVtable(TableLink* link) {
  for (; link; link = link->next) {
    if (!(link->openState & TLS_BORROWED)) {
      if (!link->callbacks) {
        link->callbacks = static_cast<TableLinkCallbacks*>(fastmalloc(sizeof(TableLinkCallbacks)));
        if (!link->callbacks) return kUIOutOfMemory;
        std::memset(link->callbacks, 0, sizeof(TableLinkCallbacks));
      }
      TableLinkCallbacks* c = link->callbacks;
      if (!c->commitCoedit) c->commitCoedit = cbCommit;
      if (!c->putField) c->putField = cbPutField;
      if (!c->notify) c->notify = cbNotify;
      if (!c->resynchToPosition) c->resynchToPosition = cbResynchToPosition;
      if (!c->fieldNumber) c->fieldNumber = cbFieldNumber;
      if (!c->findFieldObject) c->findFieldObject = cbFindFieldObject;
      if (!c->error) c->error = cbError;
      if (!c->removeLocateCursor) c->removeLocateCursor = cbRemoveLocate;
      if (!c->resynchDataModel) c->resynchDataModel = cbResynchDataModel;
    }
    if (int r = FLinitTableVtable(link->firstOneToOne)) return r;
    if (int r = FLinitTableVtable(link->firstOneToMany)) return r;
  }
  return 0;
}

int FMopenAllTables(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kUIRefused;
  bindDocument(f, document);
  installLinkHooks();
  FDMrunFields* run = documentRun(f);
  TableLink* root = f->dataModel;
  if (!root) return 0;
  // A running form reads its records, and so does a report whose run has taken it out of
  // design: the run reads the master's records through its record buffer.
  const bool data = inRunMode(f) || (f->documentFlags & (kFMDocReport | kFMDocDesign)) == kFMDocReport;
  // A table that failed to open before is tried again: its own error is reported each time.
  FMopenErrors(document);
  auto retry = [](auto&& self, TableLink* l) -> void {
    for (; l; l = l->next) {
      l->openState &= ~DWORD(TLS_OPEN_FAILED);
      self(self, l->firstOneToOne);
      self(self, l->firstOneToMany);
    }
  };
  retry(retry, root);
  TLsetTableSession(sessionOf(document), root);
  FMsetLinkOwner(root, f);
  // A form saved showing deleted records shows them again.
  if (root->linkOptions & TLO_SHOW_DELETED) f->documentFlags |= kDocShowsDeleted;
  int r = FLinitTableVtable(root);
  if (r == 0) numberInto(run, root);
  if (r == 0) r = FMopenTable(root, data ? (TLOPEN_DETAILS | TLOPEN_DATA | TLOPEN_RUN_QUERY) : TLOPEN_DETAILS);
  if (r == 0 && data) {
    r = TLopenCoeditTable(root);
    if (r == 0 && root->cursor) r = TLopenLinkedTable(root);
    if (r == 0) r = TLopenDataAccess(f, root);
    if (r) FMcloseTable(root);
  }
  if (r) {
    FMlogError(document, r, 1);
  } else {
    for (DWORD i = 0; i < run->linkCount; i++) {
      FDMlinkRun& lr = linkRun(run->links[i]);
      lr.copy = run->links[i]->recordState & TLR_CURRENT ? 0 : -1;
      lr.savedCopy = 0;
    }
    if (data && !(f->runState & kFMRunEditing)) FMsetRecMode(root, TLN_READ_ONLY, 0);
  }
  FMcloseErrors(document);
  return r;
}

int FMopenAllLinks(TableLink* link) {
  if (!link) return kFMInternal;
  if (int r = FLinitTableVtable(link)) return r;
  if (int r = FMopenTable(link, TLOPEN_DETAILS | TLOPEN_DATA)) return r;
  if (link->cursor)
    if (int r = TLopenLinkedTable(link)) return r;
  return FMfirstRecord(link);
}

int FMcloseAllTables(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !f->dataModel) return 0;
  // Not built: the private copies of objects.
  FFfreeSummaries(f->dataModel);
  const int r = FMcloseTable(f->dataModel);
  return r;
}

TableLink* FMtableFromID(UIManager* document, std::uint32_t number) {
  FormMgr* f = FMrecord(document);
  if (!f || !number) return nullptr;
  bool pasting = false;
  if (TableLink* l = layoutrt::pastedLinkFromID(f, number, &pasting); pasting) return l;
  return TLtableFromID(f->dataModel, number);
}

TableLink* FMtableFromName(UIManager* document, const char* name, int exact) {
  FormMgr* f = FMrecord(document);
  if (!f || !f->dataModel || !name || !name[0]) return nullptr;
  TableLink* tree = f->dataModel;
  if (exact)
    if (TableLink* l = TLtableFromName(tree, name, 16)) return l;
  for (DWORD match : {0x20u, 0u, 2u, 1u, 3u})
    if (TableLink* l = TLtableFromName(tree, name, match)) return l;
  char alias[VNM_PATH_MAX + 2] = "", rest[VNM_PATH_MAX + 2] = "";
  char full[VNM_PATH_MAX + 2] = "";
  std::string text(name);
  if (text.find(':') != std::string::npos) VNMdecomposeAlias(name, alias, rest);
  if (VNMfullPathname(sessionOf(document), text.data(), full) != 0) return nullptr;
  for (DWORD match : {0x24u, 4u, 6u, 5u, 7u})
    if (TableLink* l = TLtableFromName(tree, full, match)) return l;
  return nullptr;
}

int FMrefuseTableOperation(UIManager* document, const VNMTransRequest* operation) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->runState & kFMRunMode)) return 0;
  return layoutrt::tableOperationRefusal(document, operation);
}

namespace {

// The table of a desktop operation as the desktop names it: a server path as it stands, else
// its full path ("" without one).
std::string operationTable(UIManager* document, const VNMTransRequest* operation) {
  if (!operation || !operation->table || !operation->table[0]) return "";
  VNMSession* session = sessionOf(document);
  char name[VNM_PATH_MAX + 2] = "", full[VNM_PATH_MAX + 2] = "";
  std::snprintf(name, sizeof name, "%s", operation->table);
  if ((session && VNMisServerPath(session, name)) || VNMfullPathname(session, name, full) != 0 || !full[0])
    std::snprintf(full, sizeof full, "%s", name);
  return full;
}

// Whether two full names name one table: the same text, or the same but for the extension that
// one of them leaves to the driver.
bool sameTableName(const char* a, const char* b) {
  if (!strcasecmp(a, b)) return true;
  auto bare = [](const char* n) {
    const char* dot = std::strrchr(GetFileName(n), '.');
    return dot ? std::string(n, dot) : std::string(n);
  };
  const bool aHas = std::strchr(GetFileName(a), '.') != nullptr, bHas = std::strchr(GetFileName(b), '.') != nullptr;
  if (aHas == bHas) return false;
  return !strcasecmp(bare(a).c_str(), bare(b).c_str());
}

// Whether the link is over the table (a full name, or a server path).
bool linkOnTable(TableLink* l, const std::string& table) {
  if (l->linkState & TLL_PLACEHOLDER) return false;
  if (l->openState & TLS_SERVER) return l->tableName && !strcasecmp(l->tableName, table.c_str());
  char full[VNM_PATH_MAX + 2] = "";
  return FMfullTableName(l, full, 0) == 0 && sameTableName(full, table.c_str());
}

// Runs an open or close of the table link alone: its details and the links after it are left
// as they are.
template <typename F>
int aloneDo(TableLink* l, F&& f) {
  TableLink* next = l->next;
  TableLink* one = l->firstOneToOne;
  TableLink* many = l->firstOneToMany;
  l->next = l->firstOneToOne = l->firstOneToMany = nullptr;
  const int r = f(l);
  l->next = next;
  l->firstOneToOne = one;
  l->firstOneToMany = many;
  return r;
}

// The new name of a link on a renamed table: a server table's as the desktop gives it, a local
// table's in the link's own folder.
std::string renamed(TableLink* l, const char* newName) {
  if ((l->openState & TLS_SERVER) || !l->tableName) return newName;
  const std::string old = l->tableName;
  return old.substr(0, std::size_t(GetFileName(old.c_str()) - old.c_str())) + GetFileName(newName);
}

}  // namespace

int FMtableOperationBegin(UIManager* document, const VNMTransRequest* operation) {
  FormMgr* f = FMrecord(document);
  const std::string table = operationTable(document, operation);
  if (!f || !f->dataModel || table.empty()) return 0;
  bool any = false;
  eachTreeLink(f->dataModel, [&](TableLink* l) {
    if (!linkOnTable(l, table)) return;
    // Closing frees a query's statement or an answer's cursor as well as a table's cursor, and
    // the language driver; the validity checks are read again at the reopening.
    aloneDo(l, [](TableLink* one) { return FMcloseTable(one); });
    TLfreeValChecks(l);
    l->languageDriver = 0;
    linkRun(l).pendingOps++;
    any = true;
  });
  if (any) f->tableOperations++;
  return 0;
}

int FMtableOperationEnd(UIManager* document, const VNMTransRequest* operation) {
  FormMgr* f = FMrecord(document);
  if (!f || f->tableOperations <= 0) return 0;
  const std::string table = operationTable(document, operation);
  if (f->dataModel) FMsetLinkOwner(f->dataModel, f);
  const LONG kind = operation ? operation->operation : -1;
  const bool rename = kind == 2 && operation->newName && operation->newName[0];
  if (kind == 0 && f->dataModel) {
    // What the form uses of the old structure, for the check against the new one.
    FMbuildAllSRInfo(document);
    f->tableOperationState |= kFMOpStructureCheck;
  }
  std::vector<TableLink*> reopen;
  if (f->dataModel && !table.empty())
    eachTreeLink(f->dataModel, [&](TableLink* l) {
      if (!linkOnTable(l, table)) return;
      FDMlinkRun& run = linkRun(l);
      if (run.pendingOps > 0) run.pendingOps--;
      if (rename) {
        const std::string name = renamed(l, operation->newName);
        if (char* text = static_cast<char*>(fastmalloc(DWORD(name.size() + 1)))) {
          std::memcpy(text, name.c_str(), name.size() + 1);
          fastfree(l->tableName);
          l->tableName = text;
          if (l->fullName) fastfree(l->fullName);
          l->fullName = nullptr;
        }
      } else if (kind == 0) {
        if (l->fieldDescs) fastfree(l->fieldDescs);
        l->fieldDescs = nullptr;
        if (l->recordBuffer) fastfree(l->recordBuffer);
        l->recordBuffer = nullptr;
        l->openState &= ~DWORD(TLS_STRUCTURE);
      }
      if (run.pendingOps == 0) reopen.push_back(l);
    });
  if (rename) FMfieldCallsOf().setModified(document, 1);
  // A table that does not open again (gone under its new name) says why.
  FMopenErrors(document);
  for (TableLink* l : reopen) {
    l->openState &= ~DWORD(TLS_OPEN_FAILED);
    if (const int r = aloneDo(l, [](TableLink* one) { return FMopenTable(one, TLOPEN_DETAILS); })) FMlogError(document, r, 1);
  }
  FMcloseErrors(document);
  f->tableOperations--;
  if (f->tableOperations == 0 && (f->tableOperationState & kFMOpStructureCheck)) {
    // The form's objects are checked against the new structure without asking anyone, and all
    // its tables open again.
    f->tableOperationState &= ~kFMOpStructureCheck;
    FMreloadDataModel(document, nullptr);
  }
  return 0;
}

int layoutrt::tableOperationRefusal(UIManager* document, const VNMTransRequest* operation) {
  FormMgr* f = FMrecord(document);
  const std::string table = operationTable(document, operation);
  if (!f || table.empty() || !f->dataModel) return 0;
  char full[VNM_PATH_MAX + 2] = "";
  std::snprintf(full, sizeof full, "%s", table.c_str());
  if (!FMtableFromName(document, full, 0)) return 0;
  VNMTransRequest named = *operation;
  named.table = full;
  return VNMlogTransError(document->window, &named, f->frame ? f->frame : document->window);
}

int FMaddTableToDataModel(UIManager* document, const char* name, TableLink** link) {
  if (link) *link = nullptr;
  FormMgr* f = FMrecord(document);
  if (!f || !name) return kUIRefused;
  if (TableLink* l = FMtableFromName(document, name, 1)) {
    if (link) *link = l;
    return 0;
  }
  TableLink* l = FMcreateTableLink(sessionOf(document), name);
  if (!l) return kUIOutOfMemory;
  if (f->dataModel) {
    FMaddTableLink(l, f->dataModel, 0);
  } else {
    l->linkOptions |= 0x0001;
    f->dataModel = l;
  }
  FMsetLinkOwner(l, f);
  int r = FMopenAllTables(document);
  if (r) {
    if (f->dataModel == l)
      f->dataModel = nullptr;
    else
      f->dataModel = FMremoveTableLink(f->dataModel, l);
    TLfreeTableLink(l);
    if (f->dataModel) FMopenAllTables(document);
    return r;
  }
  if (link) *link = l;
  return 0;
}

int FMenumTables(UIManager* document, int (*callback)(void*, const char*, const char*), void* data) {
  FormMgr* f = FMrecord(document);
  if (!f || !callback) return 0;
  auto walk = [&](auto&& self, TableLink* l) -> int {
    for (; l; l = l->next) {
      if (int r = callback(data, l->tableName ? l->tableName : "",
                           l->master && l->master->tableName ? l->master->tableName : ""))
        return r;
      if (int r = self(self, l->firstOneToOne)) return r;
      if (int r = self(self, l->firstOneToMany)) return r;
    }
    return 0;
  };
  return walk(walk, f->dataModel);
}

int FMcheckBindings(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  if (f->dataModel) FMnumberTableLinks(f->dataModel);
  FOnotice n{};
  n.code = 8;
  return FMnotify(document, &n) ? TL_INTERNAL_ERROR : 0;
}

int FMsaveDataModel(UIManager* document, BIOSTRUCT* s) {
  FormMgr* f = FMrecord(document);
  if (!f || !s) return kFMInternal;
  if (!f->dataModel) return TL_INTERNAL_ERROR;
  const std::uint32_t count = FMnumberTableLinks(f->dataModel);
  markDataModel(f);
  if (int rc = put16(s, count)) return rc;
  SetDataModelWrite();
  const int rc = TLsaveTableWalk(f->dataModel, s);
  ClearDataModelWrite();
  return rc;
}

int FMenumTableLinkFields(UIManager* document, const char* table,
                          int (*callback)(void*, const char*, const char*, const char*), void* data) {
  if (!callback) return 0;
  TableLink* link = FMtableFromName(document, table, 1);
  if (!link || !link->master) return 0;
  auto nameOf = [](TableLink* l, WORD n) {
    const ZqeFieldDesc* d = FMfldDesc(l, n);
    return d ? d->name : "";
  };
  for (DWORD i = 0; i < link->linkFieldCount; i++) {
    const WORD own = link->detailFields ? link->detailFields[i] : 0;
    const WORD master = link->masterFields ? link->masterFields[i] : 0;
    if (!own || !master) continue;
    if (int r = callback(data, nameOf(link, own), nameOf(link->master, master),
                         link->master->tableName ? link->master->tableName : ""))
      return r;
  }
  return 0;
}

TableLink* FMmatchTableLink(TableLink* tree, TableLink* link) {
  if (!link || !link->tableName) return link;
  TableLink* found = nullptr;
  eachTreeLink(tree, [&](TableLink* l) {
    if (!found && l->tableName && !strcasecmp(l->tableName, link->tableName)) found = l;
  });
  return found ? found : link;
}

int FMsetLinkFlag(UIObject* object, TableLink* link, int value) {
  if (!link) return kFMInternal;
  FDMlinkRun& run = linkRun(link);
  if (value) {
    link->linkOptions &= ~DWORD(kLinkNoAutoAppend);
    run.runState &= ~kRunNoAppend;
    return 0;
  }
  link->linkOptions |= kLinkNoAutoAppend;
  run.runState |= kRunNoAppend;
  // A link standing after its last record goes back onto the last one: it may not append.
  UIManager* d = documentOf(link->owner);
  if (!d || !(link->recordState & TLR_EOF)) return 0;
  if (!object) object = static_cast<UIObject*>(tupleTop(link)->boundObject);
  return performAction(d, object, kActDataPriorRecord);
}

void FMmarkUsedField(TableLink* link, std::uint16_t field) {
  if (!link || !field || field > link->cursorProps.fields) return;
  if (!link->restructuredFields) {
    link->restructuredFields = static_cast<BYTE*>(fastmalloc(link->cursorProps.fields));
    if (!link->restructuredFields) return;
    std::memset(link->restructuredFields, 0, link->cursorProps.fields);
  }
  link->restructuredFields[field - 1] = 1;
}

int FMtableLinkLevel(TableLink* link, TableLink* tree, int level) {
  for (TableLink* l = tree; l; l = (l->master && ((l->linkOptions & TLO_ONE_TO_ONE) || level > 1)) ? l->next : nullptr) {
    if (l == link) return level;
    for (TableLink* o = l->firstOneToOne; o; o = o->next)
      if (o == link) return level;
    if (level < 3)
      if (int n = FMtableLinkLevel(link, l->firstOneToMany, level + 1)) return n;
  }
  return 0;
}
