// TCursor: what a script asks about the open table (its alias, language driver, rights, sharing,
// deleted records, the fields of an index, the locks held), the attach forms beyond a cursor and
// a handle, fly-away control, turning a view into a table, and
// the assignment operators of the class (a cursor's record into another cursor, an Array, a
// DynArray or a Record).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/resload.h"
#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "kelrun/ui/display.h"
#include "RTL/record.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/common.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/slots.h"
#include "zqe/binding.h"

namespace keldb {

namespace krtcquery {

// The engine operations only these methods call.
#define KELDB_QUERY_CALLS(X) \
  X(77, lockList)            \
  X(830, undeleteRecord)     \
  X(933, instantiateAnswer)

struct QueryOps {
  KELDB_QUERY_CALLS(ZQE_CALL_SLOT)
};
QueryOps& Ops() {
  static QueryOps ops = ZQE_BOUND_TABLE(QueryOps, KELDB_QUERY_CALLS);
  return ops;
}

using A = kelDatum* const*;
using D = kelDatum;

const char* tableNameOf(CursorObj* c) { return c->link && c->link->tableName ? c->link->tableName : ""; }
bool isDbase(CursorObj* c) { return strcasecmp(c->link->tableType, "DBASE") == 0; }
bool isNative(CursorObj* c) { return strcasecmp(c->link->tableType, "VANDREL") == 0; }
bool onServer(CursorObj* c) { return (c->link->openState & TLS_SERVER) != 0; }

// A rights word: the text of the resource id (in the user interface's language), any case.
bool isWord(const std::string& w, UINT id) {
  char text[64] = {};
  if (APloadStringA(nullptr, id, text, sizeof text) <= 0 || !text[0]) return false;
  return strcasecmp(w.c_str(), text) == 0;
}
enum : UINT {
  kWordTableNone = 27322,
  kWordTableReadOnly = 27323,
  kWordModify = 27324,
  kWordInsert = 27325,
  kWordInsDel = 27326,
  kWordFull = 27327,
  kWordReadWrite = 27329,
  kWordFieldReadOnly = 27330,
  kWordFieldNone = 27331,
  kReasonInvalid = 27528,
};

// ---- Rights, sharing, identity --------------------------------------------------------------

// The family rights bit a letter names (forms, reports, validity checks, settings); 0 for none.
WORD familyBit(const std::string& w) {
  if (w.size() != 1) return 0;
  switch (w[0]) {
    case 'F':
    case 'f': return 1;
    case 'R':
    case 'r': return 2;
    case 'V':
    case 'v': return 4;
    case 'S':
    case 's': return 8;
    default: return 0;
  }
}

bool tableRightsOf(CursorObj* c, const std::string& w) {
  const DWORD r = c->link->cursorProps.rights;
  if (onServer(c)) return isWord(w, kWordTableReadOnly) && (r & 1) != 0;
  if (isWord(w, kWordTableNone)) return false;
  if (isWord(w, kWordModify)) return (r & 3) == 3;
  if (isWord(w, kWordInsert)) return (r & 7) == 7;
  if (isWord(w, kWordInsDel)) return (r & 15) == 15;
  if (isWord(w, kWordTableReadOnly)) return (r & 1) != 0;
  if (isWord(w, kWordFull) || strcasecmp(w.c_str(), "All") == 0) return (r & 31) == 31;
  return false;
}

// The field-rights code of a field as the engine gives it out with its descriptors: 0 read and
// write, 1 read only, 2 none.
DWORD fieldRightsCode(CursorObj* c, WORD n) {
  std::vector<ZqeFieldDesc> descs(c->fieldCount() ? c->fieldCount() : 1u);
  if (Engine().fieldDescs(c->cursor(), descs.data()) != 0 || n < 1 || n > descs.size()) return 0;
  DWORD code = 0;
  std::memcpy(&code, reinterpret_cast<const BYTE*>(&descs[n - 1u]) + 52, sizeof code);
  return code;
}

// The cursor's share mode is the engine's answer of its shared state.
bool isSharedCursor(CursorObj* c) { return c->link->cursorProps.shareMode == 0; }
int tcIsShared(int, A a, D* r) { return cursorTruth(a, r, "isShared", isSharedCursor); }
int tcIsEncrypted(int, A a, D* r) {
  return cursorTruth(a, r, "isEncrypted", [](CursorObj* c) { return c->link->cursorProps.protect == 1; });
}
int tcIsInMemory(int, A a, D* r) {
  return cursorTruth(a, r, "isInMemoryTCursor", [](CursorObj* c) { return c->link->cursorProps.tempTable == 1; });
}
int tcIsView(int, A a, D* r) {
  return cursorTruth(a, r, "isView", [](CursorObj* c) { return (c->link->linkState & TLL_LIVE_ANSWER) != 0; });
}
int tcIsOnServer(int, A a, D* r) { return cursorTruth(a, r, "IsOnServer", onServer); }
int tcIsOpenOnUniqueIndex(int, A a, D* r) {
  return cursorTruth(a, r, "IsOpenOnUniqueIndex", [](CursorObj* c) {
    const ZqeIndexDesc& ix = c->link->indexDesc;
    if (ix.name[0] || ix.tagName[0] || ix.indexId || ix.keyFieldCount) return ix.unique != 0;
    // The primary order: the primary index's own flag.
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    return c->findIndex("", "", &d) && d.unique != 0;
  });
}

int tcFamilyRights(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "familyRights");
  const std::string w = textArg(a[1], "familyRights");
  const bool b = (c->link->cursorProps.famRights & familyBit(w)) != 0;
  return setLogical(r, b);
}
int tcTableRights(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "tableRights");
  const std::string w = textArg(a[1], "tableRights");
  const bool b = tableRightsOf(c, w);
  return setLogical(r, b);
}
int tcFieldRights(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "fieldRights");
  const WORD n = c->fieldNumber(a[1], true);
  const std::string w = textArg(a[2], "fieldRights");
  bool b = false;
  if (n && onServer(c)) {
    b = isWord(w, kWordFieldReadOnly) && c->link->cursorProps.openMode == 1;
  } else if (n) {
    const DWORD code = fieldRightsCode(c, n);
    if (isWord(w, kWordFieldNone))
      b = code == 2;
    else if (isWord(w, kWordFieldReadOnly))
      b = code == 0 || code == 1;
    else if (isWord(w, kWordReadWrite) || strcasecmp(w.c_str(), "All") == 0)
      b = code == 0;
  }
  return setLogical(r, b);
}

// Table.familyRights and Table.tableRights ask a cursor opened on the Table for the question.
template <bool Family>
int tbRights(int, A a, D* r) {
  const char* method = Family ? "familyRights" : "tableRights";
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], method);
  const std::string w = textArg(a[1], method);
  if (Family && !familyBit(w)) kelParameterError("Table", "Method", "familyRights", "kelRights", kReasonInvalid, 0);
  CursorObj c;
  bool b = false;
  const int res = c.openTable(t, t->database, true);
  if (res == 0) b = Family ? (c.link->cursorProps.famRights & familyBit(w)) != 0 : tableRightsOf(&c, w);
  c.close(false);
  kelWarnMethodResult(res, kCtxTable, method);
  bracket.leave();
  return setLogical(r, b);
}

int tcAliasName(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "AliasName");
  char alias[VNM_PATH_MAX + 1] = {}, rest[VNM_PATH_MAX + 1] = {};
  if (c->link->tableName) VNMparseDBname(c->link->session, c->link->tableName, alias, rest);
  bracket.leave();
  return setText(r, alias);
}
int tcGetLanguageDriver(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "getLanguageDriver");
  std::string name(c->link->cursorProps.langDriver,
                   strnlen(c->link->cursorProps.langDriver, sizeof c->link->cursorProps.langDriver));
  bracket.leave();
  return setText(r, name);
}
// The description the engine's list of language drivers gives the cursor's driver (its name
// matched without regard to case); empty when no driver of the list has that name. A list that
// does not open is reported.
int tcGetLanguageDriverDesc(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "getLanguageDriverDesc");
  const std::string driver(c->link->cursorProps.langDriver,
                           strnlen(c->link->cursorProps.langDriver, sizeof c->link->cursorProps.langDriver));
  std::string description;
  hZqeCur list = 0;
  const int res = Engine().ldList(&list);
  if (res == 0 && list) {
    ZqeLangDriverDesc d;
    while (Engine().nextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr) == 0) {
      const std::string name(d.name, strnlen(d.name, sizeof d.name));
      if (strcasecmp(name.c_str(), driver.c_str()) == 0) {
        description.assign(d.description, strnlen(d.description, sizeof d.description));
        break;
      }
    }
  }
  if (list) Engine().closeCursor(&list);
  kelWarnMethodResult(res, kCtxTCursor, "getLanguageDriverDesc");
  bracket.leave();
  return setText(r, description);
}

// ---- Deleted records ------------------------------------------------------------------------

constexpr DWORD kShowDeletedBit = 0x200;
constexpr DWORD kPropShowDeleted = 0x50009;

}  // namespace krtcquery

int showDeletedWorker(CursorObj* c, bool on) {
  if (!c->link->cursorProps.softDeletes || !c->cursor()) return kNoDeletedRecords;
  int res = Engine().setProp(c->cursor(), krtcquery::kPropShowDeleted, on ? 1 : 0);
  if (res) Engine().cursorProps(c->cursor(), &c->link->cursorProps);
  c->endLocate();  // the kept search's clone sees the records as the cursor saw them before
  c->link->recordCount = -1;
  if (on)
    c->link->linkOptions |= krtcquery::kShowDeletedBit;
  else
    c->link->linkOptions &= ~krtcquery::kShowDeletedBit;
  return res;
}

namespace krtcquery {

bool showsDeleted(CursorObj* c) { return c->link->cursorProps.softDeletes && (c->link->linkOptions & kShowDeletedBit); }

int tcIsRecordDeleted(int, A a, D* r) {
  return cursorTruth(a, r, "isRecordDeleted", [](CursorObj* c) { return FMrecDeleted(c->link) != 0; });
}
int tcIsShowDeletedOn(int, A a, D* r) { return cursorTruth(a, r, "isShowDeletedOn", showsDeleted); }
int tcShowDeleted(int n, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "showDeleted");
  const bool on = n > 1 ? truthArg(a[1], "showDeleted") : true;
  const int res = showDeletedWorker(c, on);
  kelWarnMethodResult(res, kCtxTCursor, "showDeleted");
  if (n > 1) c->reread();
  return setLogical(r, res == 0);
}
int tcUnDeleteRecord(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "undeleteRecord");
  bool ok = false;
  if (!c->editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    kelErrorCode(kMsgClass, kCtxTCursor, "undeleteRecord");
  } else if (showsDeleted(c) && FMrecDeleted(c->link)) {
    const int res = Ops().undeleteRecord(c->cursor());
    if (res == 0 && c->link->recordCount != -1) c->link->recordCount++;
    kelWarnResult(res);
    ok = res == 0;
  }
  return setLogical(r, ok);
}

// ---- Field names ------------------------------------------------------------------------------

// Element i of an Array takes a text; an element whose class does not take it is cleared.
void storeText(D* element, const char* text) {
  Temp s(kelInitString);
  kelAssignString(s.v(), text);
  try {
    kelAssign(element, s.v(), 0);
  } catch (const kelScriptError&) {
    kelClear(element);
  }
}

// The Array is emptied (a resizable one resized to the count) and takes the names in order, as
// far as it has elements.
int namesInto(D* arr, const std::vector<std::string>& names, int resizeFailure) {
  if (arr->classId != kelClassArray) return kArrayMismatch;
  if (kelArrayIsResizable(arr)) {
    if (!kelArrayReSize(arr, 0) || !kelArrayReSize(arr, std::uint32_t(names.size()))) return resizeFailure;
  } else {
    kelArrayClearElements(arr);
  }
  const std::uint32_t n = std::min<std::uint32_t>(kelArrayCount(arr), std::uint32_t(names.size()));
  for (std::uint32_t i = 0; i < n; ++i) storeText(kelArrayElementAt(arr, i, 0), names[i].c_str());
  return 0;
}

// The names of the cursor's fields, in order, into the Array.
int fieldNamesInto(CursorObj* c, D* arr) {
  std::vector<std::string> names;
  for (WORD i = 1; i <= c->fieldCount(); ++i) {
    const char* f = FMnameOfField(c->link, i);
    names.push_back(f ? f : "");
  }
  return namesInto(arr, names, 34822);
}

int tcEnumFieldNames(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "enumFieldNames");
  const int res = fieldNamesInto(c, kelResolveOperand(a[1]));
  kelWarnMethodResult(res, kCtxTCursor, "enumFieldNames");
  return setLogical(r, res == 0);
}

// enumFieldNamesInIndex: the key fields' names of the current index, of an index by name, or by
// name and tag. A resizable Array that cannot take the count answers 1.
int indexFieldNamesInto(CursorObj* c, const std::string& name, const std::string& tag, D* array) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  if (!c->findIndex(name.c_str(), tag.c_str(), &d)) return ZQE_INDEXNOTFOUND;
  std::vector<std::string> names;
  for (WORD k = 0; k < d.keyFieldCount && k < 16; ++k) {
    const char* f = FMnameOfField(c->link, d.keyFields[k]);
    names.push_back(f ? f : "");
  }
  return namesInto(kelResolveOperand(array), names, 1);
}
template <int Names>
int tcEnumFieldNamesInIndex(int, A a, D* r) {
  const char* method = "enumFieldNamesInIndex";
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  std::string name = Names >= 1 ? textArg(a[1], method) : std::string(c->link->indexDesc.name);
  std::string tag = Names >= 2 ? textArg(a[2], method) : Names == 0 ? std::string(c->link->indexDesc.tagName) : "";
  const int res = indexFieldNamesInto(c, name, tag, a[Names + 1]);
  kelWarnMethodResult(res, kCtxTCursor, method);
  bracket.leave();
  return setLogical(r, res == 0);
}

// isValid: whether the field takes the value, tried on a copy of the record buffer (the value's
// conversion to the field's type and its size; picture and validity checks of a form have no
// place without forms).
int validValue(CursorObj* c, WORD n, D* value) {
  const ZqeFieldDesc* d = FMfldDesc(c->link, n);
  if (!d) return kNoSuchField;
  D* v = kelResolveOperand(value);
  if (!kelIsAssigned(v) || kelIsBlank(v)) return 0;
  if (d->type == ZQE_FLD_BLOB) {
    if (d->subType == ZQE_SUB_GRAPHIC) return v->classId == kelClassGraphic ? 0 : 35170;
    if (d->subType == ZQE_SUB_MEMO || d->subType == ZQE_SUB_FMTMEMO) {
      Temp s(kelInitString);
      try {
        kelAssign(s.v(), v, 0);
      } catch (const kelScriptError&) {
        return 35170;
      }
      return kelIsAssigned(s.v()) ? 0 : 35170;
    }
    return v->classId == kelClassBinary ? 0 : 35170;
  }
  std::vector<BYTE> copy(c->link->cursorProps.recBufSize);
  if (c->link->recordBuffer) std::memcpy(copy.data(), c->link->recordBuffer, copy.size());
  return c->putValue(n, copy.data(), v, true);
}
int tcIsValid(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "isValid");
  const WORD n = c->fieldNumber(a[1], true);
  bool ok = false;
  if (!n) {
    kelWarnCode(kMsgClass, kNoSuchField);
    kelWarnContext(kCtxTCursor, "isValid");
  } else {
    const int res = validValue(c, n, a[2]);
    kelWarnMethodResult(res, kCtxTCursor, "isValid");
    ok = res == 0;
  }
  return setLogical(r, ok);
}

// ---- Locks ------------------------------------------------------------------------------------

int lockStatusOf(CursorObj* c, const std::string& w) {
  const bool any = strcasecmp(w.c_str(), "Any") == 0;
  const bool dbase = isDbase(c);
  EngineOps& e = Engine();
  int count = 0;
  bool known = any;
  if ((any || kelIsReadLockWord(w.c_str())) && !dbase) {
    known = true;
    WORD n = 0;
    const int res = e.lockCount(c->cursor(), 2, &n);
    if (res)
      kelWarnResult(res);
    else
      count += n;
  }
  if (any || kelIsWriteLockWord(w.c_str())) {
    known = true;
    WORD n = 0;
    const int res = e.lockCount(c->cursor(), 1, &n);
    if (res)
      kelWarnResult(res);
    else
      count += n;
  }
  if ((any || kelIsFullLockWord(w.c_str()) || kelIsExclusiveLockWord(w.c_str())) && !dbase) {
    known = true;
    if (isNative(c)) {
      // The cursor's own exclusive locks answer alone; without any, the counts above stay.
      int own = 0;
      for (const CursorObj::TableLock& l : c->tableLocks) own += l.kind == 3;
      if (own > 0) return own;
    }
    hZqeCur list = 0;
    const int res = Ops().lockList(c->cursor(), 1, 1, &list);
    if (res) {
      kelWarnResult(res);
    } else {
      ZqeLockRec row;
      while (e.nextRecord(list, 0, reinterpret_cast<BYTE*>(&row), nullptr) == 0)
        if (row.lockType == ZQE_LT_EXCLUSIVE) ++count;
      e.closeCursor(&list);
    }
  }
  return known ? count : 0;
}
int tcLockStatus(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "lockStatus");
  const std::string w = textArg(a[1], "lockStatus");
  const int n = lockStatusOf(c, w);
  return setSmall(r, n);
}

// ---- Attach forms -----------------------------------------------------------------------------

// A table view's cursor belongs to the full edition.
int tcAttachTableView(int, A, D*) {
  MethodBracket bracket;
  kelRaiseCode(kMsgClass, kNotInRuntime);
}
// attach(UIObject): a clone of the table link that governs the object, on the record the form
// shows; its moves are its own. An object without a table leaves the cursor as it was.
int tcAttachUIObject(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  const kelDisplayServices* forms = kelGetDisplayServices();
  TableLink* link = nullptr;
  // Without the forms engine no object resolves: the attach fails quietly.
  const int raising = forms && forms->attach ? 2 : 0;
  if (a[1] && kelAttachReference(a[1], raising) && forms && forms->objectTable)
    link = forms->objectTable(static_cast<kelReference*>(a[1])->object);
  if (!link || !c->attachLink(link)) {
    kelMethodFailedWarning("attach");
    return setLogical(r, false);
  }
  return setLogical(r, true);
}
// attachToKeyViol: a clone of the other cursor's table, moved to the record that has the key of
// the other cursor's current record.
int tcAttachToKeyViol(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  CursorObj* other = ready(a[1], "attachToKeyViol");
  int res = c->attachLink(other->link) ? 0 : int(kAttachFailed);
  if (res == 0) {
    EngineOps& e = Engine();
    std::vector<BYTE> key(std::size_t(c->link->cursorProps.keySize) + 1u, 0);
    res = e.extractKey(other->cursor(), other->link->recordBuffer, key.data());
    if (res == 0) res = e.recordForKey(c->cursor(), 1, 0, 0, key.data(), nullptr);
    if (res == 0) res = c->reread();
  }
  kelWarnMethodResult(res, kCtxTCursor, "attachToKeyViol");
  return setLogical(r, res == 0);
}

// ---- Fly-away control ---------------------------------------------------------------------------

int tcDidFlyAway(int, A a, D* r) {
  return cursorTruth(a, r, "didFlyAway", [](CursorObj* c) { return (c->flyAway & 2) != 0; });
}
int tcSetFlyAwayControl(int n, A a, D*) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "setFlyAwayControl");
  const bool on = n > 1 ? truthArg(a[1], "setFlyAwayControl") : true;
  if (on) {
    c->cursorFlags |= kCfFlyAway;
  } else {
    c->cursorFlags &= ~std::uint32_t(kCfFlyAway);
    c->flyAway &= ~std::uint32_t(6);
  }
  bracket.leave();
  return 1;
}

// ---- Views ---------------------------------------------------------------------------------------

// The cursor's records written as the Table's table; the cursor then stands on that table.
int instantiate(CursorObj* c, TableObj* t) {
  std::string dest;
  if (!kelResolveTableNameIn(t->database->session, t->database->db, t->name.c_str(), &dest)) dest = t->name;
  EngineOps& e = Engine();
  hZqeCur clone = 0;
  int res = e.cloneCursor(c->cursor(), (c->link->linkOptions & TLO_READ_ONLY) ? 1 : 0, 0, &clone);
  if (res) return res;
  res = Ops().instantiateAnswer(0, clone, dest.c_str(), t->type.c_str(), 1, nullptr);
  e.closeCursor(&clone);
  if (res) return res;
  c->close(false);
  return c->openTable(t, t->database, true);
}
int tcInstantiateViewTable(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "instantiateView");
  TableObj* t = tableReady(a[1], "instantiateView");
  const int res = instantiate(c, t);
  kelWarnMethodResult(res, kCtxTCursor, "instantiateView");
  return setLogical(r, res == 0);
}
int tcInstantiateViewName(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "instantiateView");
  const std::string name = textArg(a[1], "instantiateView");
  TableObj t;
  int res = t.attach(nullptr, name.c_str(), "");
  if (res == 0) res = instantiate(c, &t);
  if (res) kelWarnMethodResult(res, kCtxTCursor, "instantiateView");
  t.unAttach(false);
  bracket.leave();
  return setLogical(r, res == 0);
}

// ---- Table: questions answered by a cursor opened for the call ---------------------------------

// 26: whether the Table's table is password protected.
int tbIsEncrypted(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "isEncrypted");
  const bool answer = kelTableIsProtected(t);
  return setLogical(r, answer);
}

// 27: the sharing of a cursor opened on the Table.
int tbIsShared(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "isShared");
  bool answer = false;
  {
    TableCursor tc(t);
    if (tc.res)
      kelWarnContext(kCtxTable, "isShared");
    else
      answer = isSharedCursor(&tc.c);
  }
  bracket.leave();
  return setLogical(r, answer);
}

// 54: the field names of a cursor opened on the Table.
int tbEnumFieldNames(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "enumFieldNames");
  int res;
  {
    TableCursor tc(t);
    res = tc.res ? tc.res : fieldNamesInto(&tc.c, kelResolveOperand(a[1]));
  }
  kelWarnMethodResult(res, kCtxTable, "enumFieldNames");
  bracket.leave();
  return setLogical(r, res == 0);
}

// 51 to 53: the key fields' names of the Table's own index (its index and tag names), of an index
// by name, or by name and tag, read through a cursor opened on the Table for the call.
template <int Names>
int tbEnumFieldNamesInIndex(int, A a, D* r) {
  const char* method = "enumFieldNamesInIndex";
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], method);
  std::string name = Names >= 1 ? textArg(a[1], method) : t->indexName;
  std::string tag = Names >= 2 ? textArg(a[2], method) : Names == 0 ? t->tagName : "";
  int res;
  {
    TableCursor tc(t);
    res = tc.res ? tc.res : indexFieldNamesInto(&tc.c, name, tag, a[Names + 1]);
  }
  kelWarnMethodResult(res, kCtxTable, method);
  bracket.leave();
  return setLogical(r, res == 0);
}

// ---- Table procedures: questions about a table given by name ------------------------------------

// A Table attached to a name (and type) for one call and detached with the scope.
struct NamedTable {
  TableObj t;
  int res;
  NamedTable(const std::string& name, const std::string& type) { res = t.attach(nullptr, name.c_str(), type.c_str()); }
  ~NamedTable() { t.unAttach(false); }
  NamedTable(const NamedTable&) = delete;
  NamedTable& operator=(const NamedTable&) = delete;
};
// A cursor opened on a named table for one call; res is the attach's or the open's code.
struct NamedCursor {
  NamedTable nt;
  CursorObj c;
  int res;
  explicit NamedCursor(const std::string& name) : nt(name, "") {
    res = nt.res ? nt.res : c.openTable(&nt.t, nt.t.database, true);
  }
  ~NamedCursor() { c.close(false); }
  NamedCursor(const NamedCursor&) = delete;
  NamedCursor& operator=(const NamedCursor&) = delete;
};

// 81: whether the named table holds no records.
int tbIsEmptyProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string name = textArg(a[0], "isEmpty");
  bool empty = false;
  int res;
  {
    NamedCursor nc(name);
    res = nc.res;
    DWORD n = 0;
    if (res == 0 && (res = Engine().recordCount(nc.c.cursor(), &n)) == 0) empty = n == 0;
  }
  kelWarnMethodResult(res, kCtxProcedure, "isEmpty");
  bracket.leave();
  return setLogical(r, empty);
}
// 82 isTable(name), 83 isTable(name, type), 84 isTable(Table): whether the table exists.
template <int Form>
int tbIsTableProc(int, A a, D* r) {
  MethodBracket bracket;
  bool exists = false;
  if (Form == 84) {
    kelProbeTable(tableAttached(a[0], "isTable"), &exists);
  } else {
    const std::string name = textArg(a[0], "isTable");
    NamedTable nt(name, Form == 83 ? textArg(a[1], "isTable") : std::string());
    if (nt.res == 0) kelProbeTable(&nt.t, &exists);
    kelWarnMethodResult(nt.res, kCtxProcedure, "isTable");
  }
  bracket.leave();
  return setLogical(r, exists);
}
// 85 nKeyFields, 86 nFields, 87 nRecords: 0 when the table does not open.
template <int What>
int tbCountProc(int, A a, D* r) {
  const char* method = What == 0 ? "nrecords" : What == 1 ? "nfields" : "nkeyfields";
  MethodBracket bracket;
  const std::string name = textArg(a[0], method);
  LONG n = 0;
  int res;
  {
    NamedCursor nc(name);
    res = nc.res;
    if (res == 0)
      n = What == 0 ? FMnumberRecords(nc.c.link) : What == 1 ? LONG(nc.c.fieldCount()) : LONG(nc.c.link->keyFieldCount);
  }
  kelWarnMethodResult(res, kCtxProcedure, method);
  bracket.leave();
  return setLong(r, n < 0 ? 0 : n);
}
// 96: the number of a field of the named table (0 when it has none of that name).
int tbFieldNoProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string name = textArg(a[0], "fieldNo");
  std::int32_t answer = 0;
  int res;
  {
    NamedCursor nc(name);
    res = nc.res;
    if (res == 0) answer = fieldOfArg(&nc.c, a[1], "fieldNo");
  }
  kelWarnMethodResult(res, kCtxProcedure, "fieldNo");
  bracket.leave();
  return setSmall(r, answer);
}
// 97 fieldType, 98 fieldName: empty, and the failure reported, when the field is not there.
template <bool Type>
int tbFieldTextProc(int, A a, D* r) {
  const char* method = Type ? "fieldType" : "fieldName";
  MethodBracket bracket;
  const std::string name = textArg(a[0], method);
  std::string answer;
  int res;
  {
    NamedCursor nc(name);
    res = nc.res;
    if (res == 0) {
      const WORD n = fieldOfArg(&nc.c, a[1], method);
      const char* text = !n      ? nullptr
                         : Type ? kelFieldTypeName(FMfieldType(nc.c.link, n), FMfieldSubType(nc.c.link, n))
                                : FMnameOfField(nc.c.link, n);
      if (text) answer.assign(text, strnlen(text, 31));
      else res = kNoSuchField;
    }
  }
  kelWarnMethodResult(res, kCtxProcedure, method);
  bracket.leave();
  return setText(r, answer);
}
// 99 familyRights, 100 tableRights of the named table.
template <bool Family>
int tbRightsProc(int, A a, D* r) {
  const char* method = Family ? "familyRights" : "tableRights";
  MethodBracket bracket;
  const std::string name = textArg(a[0], method), w = textArg(a[1], method);
  bool answer = false;
  int res;
  {
    NamedCursor nc(name);
    res = nc.res;
    if (res == 0) answer = Family ? (nc.c.link->cursorProps.famRights & familyBit(w)) != 0 : tableRightsOf(&nc.c, w);
  }
  kelWarnMethodResult(res, kCtxDatabase, method);
  bracket.leave();
  return setLogical(r, answer);
}
// 101: whether the named table is password protected; nothing is reported.
int tbIsEncryptedProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string name = textArg(a[0], "isEncrypted");
  NamedTable nt(name, "");
  const bool answer = nt.res == 0 && kelTableIsProtected(&nt.t);
  bracket.leave();
  return setLogical(r, answer);
}
// 102: whether a cursor opened on the named table shares it.
int tbIsSharedProc(int, A a, D* r) {
  MethodBracket bracket;
  const std::string name = textArg(a[0], "isShared");
  bool answer = false;
  {
    NamedCursor nc(name);
    if (nc.res)
      kelWarnResult(nc.res);
    else
      answer = isSharedCursor(&nc.c);
  }
  bracket.leave();
  return setLogical(r, answer);
}

// The methods every class has (isFixedType, DataType), on the database classes.
int commonIsFixedType(int, A a, D* r) { return kelProcIsFixedType(a[0], r); }
int commonDataType(int, A a, D* r) { return kelProcDataType(a[0], r); }

constexpr std::uint8_t T = kelClassTCursor, Tb = kelClassTable, B = kelClassDatabase, S = kelClassSession,
                       Q = kelClassQuery, Sq = kelClassSQL;

const kelRoutineBinding kBindings[] = {
    {Tb, 26, "isEncrypted", tbIsEncrypted},
    {Tb, 27, "isShared", tbIsShared},
    {Tb, 51, "enumFieldNamesInIndex", tbEnumFieldNamesInIndex<0>},
    {Tb, 52, "enumFieldNamesInIndex", tbEnumFieldNamesInIndex<1>},
    {Tb, 53, "enumFieldNamesInIndex", tbEnumFieldNamesInIndex<2>},
    {Tb, 54, "enumFieldNames", tbEnumFieldNames},
    {Tb, 81, "isEmpty", tbIsEmptyProc},
    {Tb, 82, "isTable", tbIsTableProc<82>},
    {Tb, 83, "isTable", tbIsTableProc<83>},
    {Tb, 84, "isTable", tbIsTableProc<84>},
    {Tb, 85, "nKeyFields", tbCountProc<2>},
    {Tb, 86, "nFields", tbCountProc<1>},
    {Tb, 87, "nRecords", tbCountProc<0>},
    {Tb, 96, "fieldNo", tbFieldNoProc},
    {Tb, 97, "fieldType", tbFieldTextProc<true>},
    {Tb, 98, "fieldName", tbFieldTextProc<false>},
    {Tb, 99, "familyRights", tbRightsProc<true>},
    {Tb, 100, "tableRights", tbRightsProc<false>},
    {Tb, 101, "isEncrypted", tbIsEncryptedProc},
    {Tb, 102, "isShared", tbIsSharedProc},
    {Tb, 66, "isFixedType", commonIsFixedType},
    {Tb, 67, "DataType", commonDataType},
    {T, 128, "isFixedType", commonIsFixedType},
    {T, 129, "DataType", commonDataType},
    {B, 15, "isFixedType", commonIsFixedType},
    {B, 16, "DataType", commonDataType},
    {S, 57, "isFixedType", commonIsFixedType},
    {S, 58, "DataType", commonDataType},
    {Q, 1, "isFixedType", commonIsFixedType},
    {Q, 2, "DataType", commonDataType},
    {Sq, 21, "isFixedType", commonIsFixedType},
    {Sq, 22, "DataType", commonDataType},
    {T, 51, "isShared", tcIsShared},
    {T, 52, "isEncrypted", tcIsEncrypted},
    {T, 57, "AliasName", tcAliasName},
    {T, 58, "familyRights", tcFamilyRights},
    {T, 59, "tableRights", tcTableRights},
    {T, 60, "fieldRights", tcFieldRights},
    {T, 82, "isValid", tcIsValid},
    {T, 90, "attach", tcAttachTableView},
    {T, 91, "attach", tcAttachUIObject},
    {T, 106, "enumFieldNamesInIndex", tcEnumFieldNamesInIndex<0>},
    {T, 107, "enumFieldNamesInIndex", tcEnumFieldNamesInIndex<1>},
    {T, 108, "enumFieldNamesInIndex", tcEnumFieldNamesInIndex<2>},
    {T, 109, "unDeleteRecord", tcUnDeleteRecord},
    {T, 110, "isRecordDeleted", tcIsRecordDeleted},
    {T, 111, "isShowDeletedOn", tcIsShowDeletedOn},
    {T, 112, "showDeleted", tcShowDeleted},
    {T, 113, "showDeleted", tcShowDeleted},
    {T, 121, "lockStatus", tcLockStatus},
    {T, 125, "enumFieldNames", tcEnumFieldNames},
    {T, 139, "getLanguageDriver", tcGetLanguageDriver},
    {T, 140, "getLanguageDriverDesc", tcGetLanguageDriverDesc},
    {T, 143, "attachToKeyViol", tcAttachToKeyViol},
    {T, 145, "didFlyAway", tcDidFlyAway},
    {T, 146, "setFlyAwayControl", tcSetFlyAwayControl},
    {T, 147, "setFlyAwayControl", tcSetFlyAwayControl},
    {T, 149, "isOnSQLServer", tcIsOnServer},
    {T, 150, "isOpenOnUniqueIndex", tcIsOpenOnUniqueIndex},
    {T, 183, "isInMemoryTCursor", tcIsInMemory},
    {T, 184, "isView", tcIsView},
    {T, 185, "instantiateView", tcInstantiateViewTable},
    {T, 186, "instantiateView", tcInstantiateViewName},
    {Tb, 24, "familyRights", tbRights<true>},
    {Tb, 25, "tableRights", tbRights<false>},
};

// ---- Assignment operators ----------------------------------------------------------------------

CursorObj* operandCursor(D* value) {
  CursorObj* c = cursorOf(kelResolveOperand(value));
  if (!c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelRaiseCode(kMsgClass, kCtxTCursor, "assignment");
  }
  return c;
}

// The receiver's field values into an Array: a resizable Array takes the field count; a field
// that cannot be read is reported and its element cleared, and the copy goes on.
int recordToArray(CursorObj* c, D* arr) {
  if (!c->hasRecordForRead() && !c->isNew) {
    kelWarnCode(kMsgClass, kReadNonexistent);
    return kReadNonexistent;
  }
  if (static_cast<kelArray*>(arr)->elementClass > 19) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    return 35157;
  }
  std::uint32_t count = kelArrayCount(arr);
  if (kelArrayIsResizable(arr)) {
    if (!kelArrayReSize(arr, c->fieldCount())) {
      kelWarnCode(kMsgClass, 35157);
      return 35157;
    }
    count = c->fieldCount();
  }
  int res = 0;
  for (std::uint32_t i = 0; i < count && i < c->fieldCount(); ++i) {
    D* element = kelArrayElementAt(arr, i, 0);
    const int f = c->readField(WORD(i + 1), element);
    if (f) {
      kelWarnResult(f);
      kelClear(element);
      res = f;
    }
  }
  return res;
}
int recordToDynArray(CursorObj* c, D* d) {
  if (!c->hasRecordForRead() && !c->isNew) {
    kelWarnCode(kMsgClass, kReadNonexistent);
    return kReadNonexistent;
  }
  if (static_cast<kelDynArray*>(d)->elementClass > 19) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    return 35157;
  }
  kelDynEmpty(d);
  int res = 0;
  for (WORD i = 1; i <= c->fieldCount(); ++i) {
    const char* name = FMnameOfField(c->link, i);
    Temp value(kelInitAnyType);
    int f = name ? c->readField(i, value.v()) : int(kInternal);
    if (f == 0 && !kelDynSetItem(d, name, value.v())) f = kNoMemory;
    if (f) {
      kelWarnResult(f);
      res = f;
    }
  }
  return res;
}
int recordToRecord(CursorObj* c, D* rec) {
  if (!c->hasRecordForRead() && !c->isNew) {
    kelWarnCode(kMsgClass, kReadNonexistent);
    return kReadNonexistent;
  }
  int res = 0;
  const std::uint32_t n = kelRecordFieldCount(rec);
  for (std::uint32_t i = 0; i < n && i < c->fieldCount(); ++i) {
    D* member = kelRecordFieldAt(rec, i);
    const int f = c->readField(WORD(i + 1), member);
    if (f) {
      kelWarnResult(f);
      kelClear(member);
      res = f;
    }
  }
  return res;
}

// tc2 = tc: tc2 takes tc's current record (copyRecord).
int intoCursor(D* value, D* target) {
  if (!kelCheckSelf(value, target)) return 0;
  CursorObj* source = operandCursor(value);
  CursorObj* other = operandCursor(target);
  const int res = source->copyRecord(other);
  kelWarnResult(res);
  return 1;
}
int intoArray(D* value, D* target) {
  if (!kelCheckSelf(value, target)) return 0;
  CursorObj* c = operandCursor(value);
  D* arr = kelResolveOperand(target);
  if (arr->classId != kelClassArray) kelValueInternalError(34818, "reftbl", __LINE__);
  if (recordToArray(c, arr)) kelArrayClearElements(arr);
  return 1;
}
int intoDynArray(D* value, D* target) {
  if (!kelCheckSelf(value, target)) return 0;
  CursorObj* c = operandCursor(value);
  D* d = kelResolveOperand(target);
  if (d->classId != kelClassDynArray) kelValueInternalError(34818, "reftbl", __LINE__);
  if (recordToDynArray(c, d)) kelDynEmpty(d);
  return 1;
}
int intoRecord(D* value, D* target) {
  if (!kelCheckSelf(value, target)) return 0;
  CursorObj* c = operandCursor(value);
  D* rec = kelResolveOperand(target);
  if (rec->classId != kelClassRecord) kelValueInternalError(34818, "reftbl", __LINE__);
  recordToRecord(c, rec);
  return 1;
}

}  // namespace krtcquery

int kelCursorFromRecord(kelDatum* cursor, kelDatum* record) {
  CursorObj* c = krtcquery::operandCursor(cursor);
  kelWarnResult(c->copyFromRecord(record));
  return 1;
}

const kelRoutineBinding* kelCursorQueryBindings(int* count) {
  *count = int(sizeof krtcquery::kBindings / sizeof krtcquery::kBindings[0]);
  return krtcquery::kBindings;
}

void kelInstallCursorOperators(kelSlotTable& t) {
  t.slot[360] = kelAsSlot(&krtcquery::intoCursor);
  t.slot[361] = kelAsSlot(&krtcquery::intoArray);
  t.slot[362] = kelAsSlot(&krtcquery::intoDynArray);
  t.slot[363] = kelAsSlot(&krtcquery::intoRecord);
  t.slot[kelSlotStoreIntoArrayCopy] = kelAsSlot(&krtcquery::intoCursor);
}

}  // namespace keldb
