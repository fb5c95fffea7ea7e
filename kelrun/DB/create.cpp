// The create statement on a Table value: "kel$startTable" begins a request, the clauses name the
// table, its type and Database, add, rename and drop fields and build the primary key, and
// "kel$endTable" creates the table and attaches the Table to it. A clause that fails does not
// stop the statement: its code waits in the request and the end reports it with 35081.
//
// Clauses: the name, AS, DATABASE, LIKE, STRUCT, INDEXSTRUCT, REFINTSTRUCT, SECSTRUCT, WITH,
// WHERE, WITHOUT, KEY, LANGUAGEDRIVER and VERSIONLEVEL. The structure clauses read tables in the
// layouts that the structure enumerations write, by column name.
#include <string.h>
#include <sys/random.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "coresvc/fmttyped.h"
#include "kelrun/RTL/slots.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace keldb {

namespace {

using D = kelDatum;

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// The text of a value, or false when it has none.
bool textOf(D* value, std::string* out) {
  D* v = kelResolveOperand(value);
  if (!kelIsAssigned(v)) return false;
  alignas(8) unsigned char storage[72] = {};
  D* s = reinterpret_cast<D*>(storage);
  kelInitString(s);
  bool ok = true;
  try {
    kelAssign(s, v, 0);
    ok = kelIsAssigned(s);
    if (ok) *out = kelTextOf(s);
  } catch (const kelScriptError&) {
    ok = false;
  }
  kelDestroy(s);
  return ok;
}

TableObj* tableOfSelf(D* self) { return tableOf(kelResolveOperand(self)); }

// The request of a statement; a clause outside a statement has none and is ignored.
CreateRequest* requestOf(D* self) { return tableOfSelf(self)->pending; }

void fail(CreateRequest* r, int code) {
  if (r && !r->pendingError) r->pendingError = code;
}

}  // namespace

// Splits a field type text into its type letters, size and decimals (23333 for a number not
// given); 1 when something follows the decimals.
int kelParseFieldTypeSpec(const char* text, std::string* type, SHORT* size, SHORT* decimals) {
  *size = *decimals = 23333;
  type->clear();
  const char* p = text ? text : "";
  while (*p == ' ') ++p;
  while (*p && !std::isdigit(static_cast<unsigned char>(*p))) *type += *p++;
  if (!*p) return 0;
  auto number = [&p]() {
    long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      if (n < 100000) n = n * 10 + (*p - '0');
      ++p;
    }
    return SHORT(n > 32767 ? 32767 : n);
  };
  while (*p == ' ') ++p;
  *size = number();
  if (!*p) return 0;
  ++p;
  while (*p == ' ') ++p;
  if (std::isdigit(static_cast<unsigned char>(*p))) *decimals = number();
  while (*p == ' ') ++p;
  return *p ? 1 : 0;
}

// A field of the request by its name (any case) or its number.
int CreateRequest::fieldNumberOf(kelDatum* value) const {
  D* v = kelResolveOperand(value);
  if (v->classId == kelClassSmallInt || v->classId == kelClassLongInt || v->classId == kelClassNumber) {
    double n = 0;
    if (v->classId == kelClassNumber)
      n = static_cast<kelNumber*>(v)->value;
    else
      n = v->classId == kelClassSmallInt ? kelSmallIntValue(v) : kelLongIntValue(v);
    return n >= 1 && n <= double(fields.size()) ? int(n) : 0;
  }
  std::string name;
  if (!textOf(v, &name)) return 0;
  name = trim(name);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (strcasecmp(fields[i].name.c_str(), name.c_str()) == 0) return int(i + 1);
  return 0;
}

CreateRequest::~CreateRequest() {
  wipeSecrets();
  // A table made under a temporary name lives as long as its request.
  if (tempName && created) {
    TableObj t;
    if (t.attach(database, name.c_str(), type.c_str()) == 0) kelDeleteTable(&t);
    t.unAttach(false);
  }
}

int kelParseCheckValue(WORD type, const std::string& text, WORD* present, BYTE* out) {
  *present = ZQE_VCHK_NONE;
  std::memset(out, 0, 256);
  if (text.empty()) return 0;
  if (text.size() > 255) return kCreateFailed;
  const char* t = text.c_str();
  auto put = [&](const auto& value) {
    std::memcpy(out, &value, sizeof value);
    *present = ZQE_VCHK_VALUE;
    return 0;
  };
  constexpr int kUnreadable = 34833;  // Value is illegal or blank.
  // A value through the parser of its type; the word of the day or the moment, where the type
  // has one, gives its kind instead.
  auto read = [&](auto parse, auto value, const char* word, WORD kind) {
    if (word && strcasecmp(t, word) == 0) {
      *present = kind;
      return 0;
    }
    return parse(&value, nullptr, t, WORD(0)) ? kUnreadable : put(value);
  };
  switch (type) {
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE: return read(ParseDouble, 0.0, nullptr, 0);
    case ZQE_FLD_DATE: return read(ParseDate, LONG(0), "TODAY", ZQE_VCHK_TODAY);
    case ZQE_FLD_SHORT:
    case ZQE_FLD_USHORT: return read(ParseShortInt, SHORT(0), nullptr, 0);
    case ZQE_FLD_LONG:
    case ZQE_FLD_ULONG: {
      LONG x = 0;
      if (ParseLongInt(&x, nullptr, t, 0) == 0) return put(x);
      double n = 0;
      if (ParseDouble(&n, nullptr, t, 0)) return kUnreadable;
      if (n != double(LONG(n))) return 37930;  // a number that is not whole
      return put(LONG(n));
    }
    case ZQE_FLD_TIME: return read(ParseTime, LONG(0), "NOW", ZQE_VCHK_NOW);
    case ZQE_FLD_TIMESTAMP: return read(ParseTimeStamp, 0.0, "TIMESTAMP", ZQE_VCHK_TIMESTAMP);
    case ZQE_FLD_LOGICAL: return read(ParseBool, WORD(0), nullptr, 0);
    case ZQE_FLD_ALPHA:
      VNMansiToOem(t, reinterpret_cast<char*>(out));
      *present = ZQE_VCHK_VALUE;
      return 0;
    default: return kInternal;
  }
}

int kelAddValCheckByName(CreateRequest* r, const std::string& field, bool required, const std::string& min,
                         const std::string& max, const std::string& dflt, const std::string& picture, int lookupType,
                         const std::string& lookupTable) {
  WORD n = 0;
  for (std::size_t i = 0; i < r->fields.size() && !n; ++i)
    if (strcasecmp(r->fields[i].name.c_str(), field.c_str()) == 0) n = WORD(i + 1);
  if (!n) {
    kelWarnCode2(kMsgClass, kNoFieldName, field.c_str(), r->name.c_str());
    return kInternal;
  }
  if (picture.size() > 175 || lookupTable.size() > 260 || lookupType < 0 || lookupType > 4) {
    kelWarnCode(kMsgClass, kCreateFailed);
    return kCreateFailed;
  }
  ZqeValCheckDesc v;
  std::memset(&v, 0, sizeof v);
  v.fieldNum = n;
  v.required = required ? 1 : 0;
  const WORD type = r->fields[n - 1u].desc.type;
  const std::pair<const std::string*, std::pair<WORD*, BYTE*>> values[] = {
      {&min, {&v.hasMin, v.minValue}}, {&max, {&v.hasMax, v.maxValue}}, {&dflt, {&v.hasDefault, v.defaultValue}}};
  for (const auto& [text, to] : values) {
    if (int e = kelParseCheckValue(type, *text, to.first, to.second)) {
      kelWarnCode(kMsgClass, e);
      return e;
    }
  }
  VNMansiToOem(picture.c_str(), v.picture);
  v.lookupType = DWORD(lookupType);
  std::snprintf(v.lookupTable, sizeof v.lookupTable, "%s", lookupTable.c_str());
  for (ZqeValCheckDesc& held : r->valChecks)
    if (held.fieldNum == n) {
      held = v;
      return 0;
    }
  r->valChecks.push_back(v);
  return 0;
}

int kelMakeTempName(DatabaseObj* d, std::string* out) {
  for (int i = 0; i <= 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "$$tm%d$", i);
    TableObj t;
    bool exists = true;
    if (t.attach(d, name, "VANDREL") == 0) kelProbeTable(&t, &exists);
    t.unAttach(false);
    if (!exists) {
      *out = name;
      return 0;
    }
  }
  kelWarnCode(kMsgClass, kCreateFailed);
  return kCreateFailed;
}

void CreateRequest::wipeSecrets() {
  if (!secs.empty()) explicit_bzero(secs.data(), secs.size() * sizeof(ZqeSecDesc));
  secs.clear();
}

namespace {

// ---- The hooks: each receives the Table value first -----------------------------------------------

std::intptr_t startTable(D* self) {
  kelMethodEnter();
  TableObj* t = tableOfSelf(self);
  t->unAttach(false);
  delete t->pending;
  t->pending = new CreateRequest;
  t->pending->noName = false;  // the statement names its table, or the create reports the blank name
  return 0;
}

void setCreateType(CreateRequest* r, const std::string& text) {
  std::string t = trim(text);
  if (t.empty()) return;
  if (t.size() > 31) t.resize(31);
  for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
  r->type = t;
  r->typeGiven = true;
}

std::intptr_t setTableName(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  D* v = kelResolveOperand(value);
  std::string name;
  if ((v->classId != kelClassString && v->classId != kelClassMemo && v->classId != kelClassAnyType) ||
      !textOf(v, &name)) {
    kelWarnCode(kMsgClass, kBadTableName, "");
    fail(r, kCreateFailed);
    return 0;
  }
  if (name.size() > 260) {
    fail(r, kCreateFailed);
    return 0;
  }
  name = trim(name);
  if (name.empty()) {
    kelWarnCode(kMsgClass, kBlankTableName);
    fail(r, kCreateFailed);
  }
  r->name = name;
  r->noName = r->tempName = false;
  // The extension names the type unless AS has named one.
  if (!r->typeGiven) {
    char derived[32] = {};
    kelDefaultTableType(name.c_str(), derived, sizeof derived);
    if (derived[0]) r->type = derived;
  }
  return 0;
}

std::intptr_t setTableType(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  std::string text;
  if (r && textOf(value, &text)) setCreateType(r, text);
  return 0;
}

std::intptr_t setDatabase(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  D* v = kelResolveOperand(value);
  if (v->classId != kelClassDatabase || !databaseOf(v)->isOpen()) {
    kelWarnCode(kMsgClass, kDbNotOpen);
    kelMethodFailedWarning("create");
    fail(r, kCreateFailed);
    return 0;
  }
  DatabaseObj* d = databaseOf(v);
  if (r->database && r->database->db != d->db) {
    kelWarnCode2(kMsgClass, kAliasDbMismatch, r->database->record ? r->database->record->desc.name : "",
                 d->record ? d->record->desc.name : "");
    fail(r, kCreateFailed);
    return 0;
  }
  r->database = d;
  if (d->isServer() && d->record && !r->typeGiven) setCreateType(r, d->record->desc.dbType);
  return 0;
}

std::intptr_t addField(D* self, D* nameValue, D* typeValue) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  std::string name, typeText;
  if (!textOf(nameValue, &name) || !textOf(typeValue, &typeText)) {
    fail(r, kCreateFailed);
    return 0;
  }
  name = trim(name);
  std::string letters;
  SHORT size = 0, decimals = 0;
  const int bad = kelParseFieldTypeSpec(typeText.c_str(), &letters, &size, &decimals);
  CreateRequest::Field f;
  std::memset(&f.desc, 0, sizeof f.desc);
  const std::string type = trim(letters);
  if (bad || name.empty() || name.size() > 31 || type.empty() ||
      !kelMakeFieldDesc(r->type.c_str(), r->level.empty() ? nullptr : r->level.c_str(), type.c_str(), false, &f.desc,
                        size, decimals)) {
    kelWarnCode2(kMsgClass, kBadFieldType, name.c_str(), typeText.c_str());
    fail(r, kCreateFailed);
    return 0;
  }
  f.name = name;
  std::snprintf(f.desc.name, sizeof f.desc.name, "%s", name.c_str());
  r->fields.push_back(f);
  return 0;
}

std::intptr_t renameField(D* self, D* from, D* to) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  const int n = r->fieldNumberOf(from);
  std::string name;
  if (!n || !textOf(to, &name) || trim(name).empty() || trim(name).size() > 31) {
    fail(r, kCreateFailed);
    return 0;
  }
  CreateRequest::Field& f = r->fields[std::size_t(n - 1)];
  f.name = trim(name);
  std::snprintf(f.desc.name, sizeof f.desc.name, "%s", f.name.c_str());
  return 0;
}

// The field numbers of the indexes, rules and passwords after field n is dropped: an index
// or a rule loses that field (and goes when no field is left), the fields after it move up.
void dropFromStructures(CreateRequest* r, WORD n) {
  for (ZqeIndexDesc& d : r->indexes) {
    WORD k = 0;
    for (WORD i = 0; i < d.keyFieldCount && i < 16; ++i) {
      if (d.keyFields[i] == n) continue;
      d.keyFields[k] = d.keyFields[i] > n ? WORD(d.keyFields[i] - 1) : d.keyFields[i];
      d.descFields[k++] = d.descFields[i];
    }
    for (WORD i = k; i < 16; ++i) d.keyFields[i] = d.descFields[i] = 0;
    d.keyFieldCount = k;
  }
  r->indexes.erase(
      std::remove_if(r->indexes.begin(), r->indexes.end(), [](const ZqeIndexDesc& d) { return d.keyFieldCount == 0; }),
      r->indexes.end());
  for (ZqeRefIntDesc& d : r->refInts) {
    WORD k = 0;
    for (WORD i = 0; i < d.fieldCount && i < 16; ++i) {
      if (d.thisFields[i] == n) continue;
      d.thisFields[k] = d.thisFields[i] > n ? WORD(d.thisFields[i] - 1) : d.thisFields[i];
      d.otherFields[k++] = d.otherFields[i];
    }
    for (WORD i = k; i < 16; ++i) d.thisFields[i] = d.otherFields[i] = 0;
    d.fieldCount = k;
  }
  r->refInts.erase(
      std::remove_if(r->refInts.begin(), r->refInts.end(), [](const ZqeRefIntDesc& d) { return d.fieldCount == 0; }),
      r->refInts.end());
  r->valChecks.erase(std::remove_if(r->valChecks.begin(), r->valChecks.end(),
                                    [n](const ZqeValCheckDesc& d) { return d.fieldNum == n; }),
                     r->valChecks.end());
  for (ZqeValCheckDesc& d : r->valChecks)
    if (d.fieldNum > n) --d.fieldNum;
  if (n < 1 || n > 256) return;
  for (ZqeSecDesc& d : r->secs) {
    for (std::size_t i = n - 1u; i + 1 < 256; ++i) d.fieldRights[i] = d.fieldRights[i + 1];
    d.fieldRights[255] = 0;
  }
}

std::intptr_t dropField(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  const int n = r->fieldNumberOf(value);
  if (!n) return 0;
  r->fields.erase(r->fields.begin() + (n - 1));
  std::vector<WORD> keys;
  for (WORD k : r->keyFields)
    if (k != n) keys.push_back(k > n ? WORD(k - 1) : k);
  r->keyFields = keys;
  dropFromStructures(r, WORD(n));
  return 0;
}

std::intptr_t setKeyField(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  const int n = r->fieldNumberOf(value);
  if (!n) {
    std::string name;
    textOf(value, &name);
    kelWarnCode2(kMsgClass, 35090, name.c_str(), r->name.c_str());
    fail(r, kCreateFailed);
    return 0;
  }
  for (WORD k : r->keyFields)
    if (k == n) return 0;
  if (r->keyFields.size() >= 16) {
    fail(r, kCreateFailed);
    return 0;
  }
  r->keyFields.push_back(WORD(n));
  return 0;
}

// The table a clause reads: an open TCursor as given, or a cursor opened for the clause on a
// Table or a table name, closed after it. result() is 0, or the code the pending error carries.
class Source {
 public:
  Source(D* value, bool asTable, bool asName) {
    D* v = kelResolveOperand(value);
    if (!asTable && !asName) {
      given_ = cursorOf(v);
      if (!given_->isOpen()) {
        kelWarnCode(kMsgClass, kCursorNotOpen);
        result_ = kCreateFailed;
      }
      return;
    }
    if (asTable) {
      open(tableOf(v));
      return;
    }
    std::string name;
    if (!textOf(v, &name)) name.clear();
    openNamed(name);
  }
  // A table by its name.
  explicit Source(const std::string& name) { openNamed(name); }
  ~Source() {
    if (opened_.isOpen()) opened_.close(false);
    own_.unAttach(false);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  int result() const { return result_; }
  CursorObj* cursor() { return given_ ? given_ : &opened_; }
  // The full name of a table opened by its name, as the engine finds it from any Database.
  std::string fullName() {
    std::string full;
    if (own_.database &&
        kelResolveTableNameIn(own_.database->session, own_.database->db, own_.fullGiven.c_str(), &full))
      return full;
    return own_.name;
  }

 private:
  void openNamed(const std::string& text) {
    const std::string name = trim(text);
    if (name.empty()) {
      kelWarnCode(kMsgClass, kBlankTableName);
      result_ = kCreateFailed;
      return;
    }
    result_ = own_.attach(nullptr, name.c_str(), "");
    if (result_ == 0)
      open(&own_);
    else
      finish();
  }
  void open(TableObj* t) {
    result_ = t->attached() ? opened_.openTable(t, t->database, true) : int(kTableNotAttached);
    finish();
  }
  void finish() {
    if (!result_) return;
    if (result_ != kCreateFailed) kelWarnResult(result_);
    result_ = kCreateFailed;
  }
  int result_ = 0;
  CursorObj* given_ = nullptr;
  CursorObj opened_;
  TableObj own_;
};

// A clause that reads a table: it runs on the Table's request with a cursor on the source, which
// the slot forms give as a TCursor, a Table or a name. A clause outside a statement does nothing.
using Clause = void (*)(CreateRequest*, CursorObj*);
template <Clause clause, bool asTable, bool asName>
std::intptr_t fromSource(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  Source src(value, asTable, asName);
  if (src.result())
    fail(r, src.result());
  else
    clause(r, src.cursor());
  return 0;
}

// LIKE: the fields of the source table, in order, join the create's fields.
void likeFields(CreateRequest* r, CursorObj* c) {
  for (WORD i = 1; i <= c->fieldCount(); ++i) {
    const ZqeFieldDesc* d = FMfldDesc(c->link, i);
    if (!d) continue;
    CreateRequest::Field f;
    f.desc = *d;
    f.name = d->name;
    r->fields.push_back(f);
  }
}

// The text of field n of the cursor's current record ("" when blank or unreadable).
std::string fieldText(CursorObj* c, WORD n) {
  if (n < 1 || n > c->fieldCount()) return std::string();
  alignas(8) unsigned char storage[72] = {};
  D* any = reinterpret_cast<D*>(storage);
  kelInitAnyType(any);
  std::string text;
  if (c->readField(n, any) != 0 || !textOf(any, &text)) text.clear();
  kelDestroy(any);
  return trim(text);
}

// The field of an open cursor's table with that name (any case); 0 for none.
WORD cursorField(CursorObj* c, const std::string& name) {
  for (WORD i = 1; i <= c->fieldCount(); ++i) {
    const ZqeFieldDesc* d = FMfldDesc(c->link, i);
    if (d && strcasecmp(d->name, name.c_str()) == 0) return i;
  }
  return 0;
}

// The validity columns of a field-structure row, in the tables that have them: a check for the
// field when any of them is given. 0 or the failure's code (reported).
int fieldChecks(CreateRequest* r, CursorObj* c, const std::string& field) {
  auto column = [&](const char* name) {
    const WORD n = cursorField(c, name);
    return n ? fieldText(c, n) : std::string();
  };
  const std::string required = column("_Required Value"), min = column("_Min Value"), max = column("_Max Value"),
                    dflt = column("_Default Value"), picture = column("_Picture Value"),
                    lookup = column("_Table Lookup"), lookupText = column("_Table Lookup Type");
  long lookupType = 0;
  if (!lookupText.empty()) {
    char* end = nullptr;
    lookupType = std::strtol(lookupText.c_str(), &end, 10);
    if (*end || lookupType < 0 || lookupType > 4) {
      kelWarnCode(kMsgClass, 34833);  // Value is illegal or blank.
      return kCreateFailed;
    }
  }
  const bool isRequired = !required.empty() && !std::strchr("NnFf0", required[0]);
  if (!isRequired && min.empty() && max.empty() && dflt.empty() && picture.empty() && !lookupType && lookup.empty())
    return 0;
  return kelAddValCheckByName(r, field, isRequired, min, max, dflt, picture, int(lookupType), lookup);
}

// STRUCT: one field per record of a field-structure table (name, type, size, decimals, and a
// "*" in the key column that puts the field into the primary key), from its first record to
// its last. The first record that gives no field stops the reading.
void structFields(CreateRequest* r, CursorObj* c) {
  if (c->fieldCount() < 4) {
    kelWarnCode2(kMsgClass, kBadFieldType, "", "");
    fail(r, kCreateFailed);
    return;
  }
  for (int m = c->firstRecord(); m == 0; m = c->nextRecord()) {
    const std::string name = fieldText(c, 1), type = fieldText(c, 2);
    const std::string sizeText = fieldText(c, 3), decText = fieldText(c, 4);
    const SHORT size = sizeText.empty() ? SHORT(23333) : SHORT(std::atoi(sizeText.c_str()));
    const SHORT decimals = decText.empty() ? SHORT(23333) : SHORT(std::atoi(decText.c_str()));
    CreateRequest::Field f;
    std::memset(&f.desc, 0, sizeof f.desc);
    if (name.empty() || name.size() > 31 || type.empty() ||
        !kelMakeFieldDesc(r->type.c_str(), r->level.empty() ? nullptr : r->level.c_str(), type.c_str(), false, &f.desc,
                          size, decimals)) {
      kelWarnCode2(kMsgClass, kBadFieldType, name.c_str(), type.c_str());
      fail(r, kCreateFailed);
      break;
    }
    f.name = name;
    std::snprintf(f.desc.name, sizeof f.desc.name, "%s", name.c_str());
    r->fields.push_back(f);
    if (fieldText(c, 5) == "*" && r->keyFields.size() < 16) r->keyFields.push_back(WORD(r->fields.size()));
    if (fieldChecks(r, c, name)) {
      fail(r, kCreateFailed);
      break;
    }
  }
}

// ---- The index, referential-integrity and security structures ----------------------------------

// A structure table read through a cursor, row by row: its columns by name (a column it lacks
// warns 35090 once and reads as empty text, false or 0), and the walk from its first record.
class StructTable {
 public:
  explicit StructTable(CursorObj* c) : c_(c) {}
  // Moves to the first record; false for an empty table.
  bool first() { return at_ = c_->firstRecord() == 0; }
  // Moves on; false at the end.
  bool next() {
    const int m = c_->nextRecord();
    return at_ = m == 0 && !(c_->navStatus & kNavEnd);
  }
  bool atRecord() const { return at_; }
  bool has(const char* name) const { return numberOf(name) != 0; }
  std::string text(const char* name) { return fieldText(c_, column(name)); }
  // Blank, or beginning with N, F or 0, is false.
  bool logical(const char* name) {
    const std::string t = text(name);
    return !t.empty() && !std::strchr("NnFf0", t[0]);
  }
  long number(const char* name) { return std::strtol(text(name).c_str(), nullptr, 10); }
  // A text read straight from the record into out (at most size - 1 characters), so that no
  // script value holds it; false when it is longer. The caller wipes out.
  bool secret(const char* name, char* out, std::size_t size) {
    std::memset(out, 0, size);
    const WORD n = column(name);
    const ZqeFieldDesc* d = n ? FMfldDesc(c_->link, n) : nullptr;
    if (!d || !c_->hasRecordForRead()) return true;
    if (d->type != ZQE_FLD_ALPHA) {
      // Read through script values, whose texts are wiped before they are freed.
      alignas(8) unsigned char anyStorage[72] = {}, textStorage[72] = {};
      D* any = reinterpret_cast<D*>(anyStorage);
      D* str = reinterpret_cast<D*>(textStorage);
      kelInitAnyType(any);
      kelInitString(str);
      bool fits = true;
      try {
        if (c_->readField(n, any) == 0 && kelIsAssigned(kelResolveOperand(any))) {
          kelAssign(str, kelResolveOperand(any), 0);
          if (kelIsAssigned(str)) {
            const char* t = kelTextOf(str);
            std::size_t from = 0, to = std::strlen(t);
            while (from < to && (t[from] == ' ' || t[from] == '\t')) ++from;
            while (to > from && (t[to - 1] == ' ' || t[to - 1] == '\t')) --to;
            fits = to - from < size;
            if (fits) std::memcpy(out, t + from, to - from);
          }
        }
      } catch (const kelScriptError&) {}
      for (D* v : {kelResolveOperand(any), str}) {
        char* held = const_cast<char*>(kelTextOf(v));
        if (held && held[0]) explicit_bzero(held, std::strlen(held));
      }
      kelDestroy(str);
      kelDestroy(any);
      return fits;
    }
    std::vector<char> buffer(std::size_t(d->length) + 2u, '\0');
    WORD blank = 0;
    const bool read = FPgetField(c_->link, n, c_->link->recordBuffer, buffer.data(), &blank) == 0 && !(blank & 1);
    const std::size_t length = read ? std::strlen(buffer.data()) : 0;
    const bool fits = length < size;
    if (fits) std::memcpy(out, buffer.data(), length);
    explicit_bzero(buffer.data(), buffer.size());
    return fits;
  }
  const char* tableName() const { return c_->tableName.c_str(); }

 private:
  WORD numberOf(const char* name) const {
    for (WORD i = 1; i <= c_->fieldCount(); ++i) {
      const ZqeFieldDesc* d = FMfldDesc(c_->link, i);
      if (d && strcasecmp(d->name, name) == 0) return i;
    }
    return 0;
  }
  WORD column(const char* name) {
    const WORD n = numberOf(name);
    if (!n && std::find(missing_.begin(), missing_.end(), name) == missing_.end()) {
      missing_.push_back(name);
      kelWarnCode2(kMsgClass, 35090, name, tableName());
    }
    return n;
  }
  CursorObj* c_;
  bool at_ = false;
  std::vector<std::string> missing_;
};

// The field of the request with that name (any case); 0 for none.
WORD requestField(const CreateRequest* r, const std::string& name) {
  for (std::size_t i = 0; i < r->fields.size(); ++i)
    if (strcasecmp(r->fields[i].name.c_str(), name.c_str()) == 0) return WORD(i + 1);
  return 0;
}

// The failures of a structure row; each sets the pending error.
void badRow(CreateRequest* r) {
  kelWarnCode(kMsgClass, 34833);  // Value is illegal or blank.
  fail(r, kCreateFailed);
}
bool fits(CreateRequest* r, const std::string& text, int most) {
  if (int(text.size()) <= most) return true;
  kelWarnCodeNumber(kMsgClass, kStringTooLong, most);
  fail(r, kCreateFailed);
  return false;
}
void notAField(CreateRequest* r, const std::string& field, const std::string& table) {
  kelWarnCode2(kMsgClass, 35090, field.c_str(), table.c_str());
  fail(r, kCreateFailed);
}

// INDEXSTRUCT: one index per entry of an index-structure table. An entry is a header row
// ("infoHeader" true: name, tag, format and flags) and the rows after it up to the next header;
// every row of the entry, the header's own included, names a key field in "FieldName" (blank:
// none) with its descending flag in "bDescendingField" (without that column, the index's).
void indexesFrom(CreateRequest* r, CursorObj* c) {
  StructTable s(c);
  if (!s.first()) return;
  std::vector<ZqeIndexDesc> added;
  while (s.atRecord()) {
    if (!s.logical("infoHeader")) return badRow(r);
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    const std::string name = s.text("szName"), tag = s.text("szTagName"), format = s.text("szFormat");
    const std::string expression = s.text("szKeyExp"), condition = s.text("szKeyCond");
    if (!fits(r, name, 260) || !fits(r, tag, 31) || !fits(r, format, 31) || !fits(r, expression, 220) ||
        !fits(r, condition, 220))
      return;
    std::snprintf(d.name, sizeof d.name, "%s", name.c_str());
    std::snprintf(d.tagName, sizeof d.tagName, "%s", tag.c_str());
    std::snprintf(d.format, sizeof d.format, "%s", format.c_str());
    d.primary = s.logical("bPrimary");
    d.unique = s.logical("bUnique");
    d.descending = s.logical("bDescending");
    d.maintained = s.logical("bMaintained");
    d.caseInsensitive = s.logical("bCaseInsensitive");
    d.subset = s.logical("bSubset");
    d.expIdx = s.logical("bExpIdx");
    d.keyExpType = WORD(s.number("iKeyExpType"));
    // The engine's indexes are over fields; an expression or a condition would be dropped.
    if (d.subset || d.expIdx || !expression.empty() || !condition.empty()) {
      kelWarnCode(kMsgClass, kelErrNotAvailableYet, "An expression or subset index");
      fail(r, kCreateFailed);
      return;
    }
    const bool perField = s.has("bDescendingField");
    do {
      const std::string field = s.text("FieldName");
      if (field.empty()) continue;
      const WORD n = requestField(r, field);
      if (!n) return notAField(r, field, r->name);
      if (d.keyFieldCount >= 16) return badRow(r);
      d.keyFields[d.keyFieldCount] = n;
      d.descFields[d.keyFieldCount] = perField ? s.logical("bDescendingField") : d.descending;
      ++d.keyFieldCount;
    } while (s.next() && !s.logical("infoHeader"));
    added.push_back(d);
  }
  r->indexes.insert(r->indexes.end(), added.begin(), added.end());
}

// REFINTSTRUCT: one rule per entry: a header row with its name, the other (master) table and
// the flags "Slave", "Modify" and "Delete", and on every row of the entry a field pair, the new
// table's field in "aiThisTabField" and the other table's in "aiOthTabField" (both blank: none).
// The other table is opened for its entry.
void refIntsFrom(CreateRequest* r, CursorObj* c) {
  StructTable s(c);
  if (!s.first()) return;
  std::vector<ZqeRefIntDesc> added;
  while (s.atRecord()) {
    if (!s.logical("infoHeader")) return badRow(r);
    ZqeRefIntDesc d;
    std::memset(&d, 0, sizeof d);
    const std::string name = s.text("RefName"), other = s.text("OtherTable");
    if (!fits(r, name, 31) || !fits(r, other, 260)) return;
    std::snprintf(d.name, sizeof d.name, "%s", name.c_str());
    d.kind = s.logical("Slave") ? 1 : 0;
    d.modifyRule = s.logical("Modify") ? 1 : 0;
    d.deleteRule = s.logical("Delete") ? 1 : 0;
    Source master(other);
    if (master.result()) return fail(r, master.result());
    const std::string full = master.fullName();
    if (!fits(r, full, 260)) return;
    std::snprintf(d.otherTable, sizeof d.otherTable, "%s", full.c_str());
    do {
      const std::string mine = s.text("aiThisTabField"), theirs = s.text("aiOthTabField");
      if (mine.empty() && theirs.empty()) continue;
      const WORD m = mine.empty() ? 0 : requestField(r, mine);
      if (!m) return notAField(r, mine, r->name);
      const WORD o = theirs.empty() ? 0 : cursorField(master.cursor(), theirs);
      if (!o) return notAField(r, theirs, other);
      if (d.fieldCount >= 16) return badRow(r);
      d.thisFields[d.fieldCount] = m;
      d.otherFields[d.fieldCount] = o;
      ++d.fieldCount;
    } while (s.next() && !s.logical("infoHeader"));
    added.push_back(d);
  }
  r->refInts.insert(r->refInts.end(), added.begin(), added.end());
}

// Rights by name ("None" 0, "ReadOnly" 1, "Modify" 3, "Insert" 7, "InsDel" 15, "Full" 31); 255
// for any other text.
DWORD rightsNamed(const std::string& name) {
  static const struct {
    const char* name;
    DWORD rights;
  } names[] = {{"None", 0}, {"ReadOnly", 1}, {"Modify", 3}, {"Insert", 7}, {"InsDel", 15}, {"Full", 31}};
  for (const auto& n : names)
    if (strcasecmp(n.name, name.c_str()) == 0) return n.rights;
  return 255;
}

// The engine's code of a field's rights: 0 read and write, 1 read only, 2 none.
DWORD engineFieldRights(DWORD rights) { return rights == 0 ? 2 : rights == 1 ? 1 : 0; }

// A password in the engine's character set, in place (as the session's passwords are given to the
// engine).
void toEngineCharset(char (&password)[32]) {
  char oem[64] = {};
  VNMansiToOem(password, oem);
  std::memset(password, 0, sizeof password);
  std::memcpy(password, oem, strnlen(oem, sizeof password - 1));
  explicit_bzero(oem, sizeof oem);
}

// Appends a password entry; the storage it leaves when it grows is wiped first.
void appendSecret(std::vector<ZqeSecDesc>& to, const ZqeSecDesc& d) {
  if (to.size() == to.capacity()) {
    std::vector<ZqeSecDesc> grown;
    grown.reserve(to.empty() ? 4 : to.size() * 2);
    grown.assign(to.begin(), to.end());
    if (!to.empty()) explicit_bzero(to.data(), to.size() * sizeof(ZqeSecDesc));
    to.swap(grown);
  }
  to.push_back(d);
}

// SECSTRUCT: one auxiliary password per entry: a header row with "szPassword", the table rights
// by name ("eprvTableSym"), "iFamRights" and "iSecNum", and on every row of the entry the rights
// of one field by name ("aprvFldSym") for the field numbered "fldNum" (0 or less: none). Entries
// make the table protected with the run time's master password.
void passwordsFrom(CreateRequest* r, CursorObj* c) {
  StructTable s(c);
  if (!s.first()) return;
  r->protect = true;
  while (s.atRecord()) {
    if (!s.logical("infoHeader")) return badRow(r);
    ZqeSecDesc d;
    std::memset(&d, 0, sizeof d);
    struct Wipe {
      ZqeSecDesc* d;
      ~Wipe() { explicit_bzero(d, sizeof *d); }
    } wipe{&d};
    if (!s.secret("szPassword", d.password, sizeof d.password)) {
      kelWarnCodeNumber(kMsgClass, kStringTooLong, 31);
      return fail(r, kCreateFailed);
    }
    toEngineCharset(d.password);
    d.tableRights = rightsNamed(s.text("eprvTableSym"));
    if (d.tableRights == 255) return badRow(r);
    d.familyRights = WORD(s.number("iFamRights"));
    d.number = WORD(s.number("iSecNum"));
    do {
      const long field = s.number("fldNum");
      if (field <= 0) continue;
      if (field > long(r->fields.size()) || field > 256) {
        kelWarnCodeNumberText(kMsgClass, 35091, std::int32_t(field), r->name.c_str());
        return fail(r, kCreateFailed);
      }
      const DWORD rights = rightsNamed(s.text("aprvFldSym"));
      if (rights == 255) return badRow(r);
      d.fieldRights[field - 1] = engineFieldRights(rights);
    } while (s.next() && !s.logical("infoHeader"));
    appendSecret(r->secs, d);
  }
}

// The master password a table made with auxiliary passwords gets: the run time's setting
// "defaultTablePassword" (text of 1 to 31 characters under the configuration key). With no
// usable setting, a random password is made once, kept in that setting (the user's registry,
// which only the user reads) and the user is told where; no password is built into the
// program. Tables made earlier with the old built-in password keep opening with it.
constexpr char kTablePasswordKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Configuration";
constexpr char kTablePasswordValue[] = "defaultTablePassword";
constexpr std::size_t kGeneratedPasswordLength = 24;  // within the engine's 31 characters

// A password of letters and digits from the kernel's random source; empty when it fails.
std::string generatedTablePassword() {
  static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  constexpr unsigned kCount = sizeof kAlphabet - 1, kLimit = 256 - 256 % kCount;  // no bias
  std::string out;
  while (out.size() < kGeneratedPasswordLength) {
    unsigned char bytes[32];
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return std::string();
    for (unsigned char b : bytes)
      if (b < kLimit && out.size() < kGeneratedPasswordLength) out += kAlphabet[b % kCount];
    explicit_bzero(bytes, sizeof bytes);
  }
  return out;
}

// False when no password could be read or made (the create then fails).
bool defaultTablePassword(char* out, std::size_t size) {
  *out = '\0';
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kTablePasswordKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char text[64] = {};
    DWORD type = 0, length = sizeof text - 1;
    const LONG rc = RegQueryValueExA(key, kTablePasswordValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &length);
    RegCloseKey(key);
    const std::size_t n = strnlen(text, sizeof text);
    const bool usable = rc == ERROR_SUCCESS && type == REG_SZ && n > 0 && n <= 31 && n < size;
    if (usable) std::snprintf(out, size, "%s", text);
    explicit_bzero(text, sizeof text);
    if (usable) return true;
  }
  std::string made = generatedTablePassword();
  if (made.empty() || made.size() >= size) return false;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kTablePasswordKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExA(key, kTablePasswordValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(made.c_str()),
                                 DWORD(made.size() + 1));
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    explicit_bzero(made.data(), made.size());
    return false;
  }
  std::snprintf(out, size, "%s", made.c_str());
  explicit_bzero(made.data(), made.size());
  // Told once: from now on the setting is there and is used.
  const std::string where = std::string(
                                "A master password was generated for the protected tables you create. It is "
                                "kept in your settings, value \"") +
                            kTablePasswordValue + "\" of HKEY_CURRENT_USER\\" + kTablePasswordKey + ".";
  MessageBoxA(nullptr, where.c_str(), "Protected tables", MB_OK | MB_ICONINFORMATION);
  return true;
}

// VERSIONLEVEL: the table level, which chooses the field types of the fields defined after it.
std::intptr_t setTableVersion(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  std::string text;
  if (r && textOf(value, &text) && text.size() <= 260) r->level = trim(text);
  return 0;
}
// LANGUAGEDRIVER: the language driver of the new table, given to the engine as its optional
// parameter LANGDRIVER; a name over 260 characters fails the create.
std::intptr_t setLanguageDriver(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  std::string text;
  if (!textOf(value, &text) || text.size() > 260) {
    fail(r, kCreateFailed);
    return 0;
  }
  r->languageDriver = trim(text);
  return 0;
}

// The create: a native or dBASE table in the request's Database (or the one the name's alias
// opens, or the working directory), with a primary index over the key fields in their order, the
// indexes, rules and passwords of the structure clauses.
// With temp, the table is a temporary one of the engine (deleted when its last cursor closes),
// opened into *temp; the name only labels it.
int create(TableObj* t, hZqeCur* temp = nullptr) {
  CreateRequest* r = t->pending;
  if (r->fields.empty()) return kCreateFailed;
  if (r->name.empty() && r->noName && !temp) {
    if (int e = kelMakeTempName(r->database, &r->name)) return e;
    r->tempName = true;
  }
  if (r->pendingError) return r->pendingError;
  if (r->name.empty()) {
    kelWarnCode(kMsgClass, kBlankTableName);
    return kBlankTableName;
  }
  if (r->languageDriver.size() > 31) return ZQE_LDNOTFOUND;  // longer than any driver's name
  int res = temp ? 0 : t->attach(r->database, r->name.c_str(), r->type.c_str());
  if (res) return res;
  DatabaseObj* d = temp ? (r->database ? r->database : kelGetDefaultDatabase()) : t->database;
  if (!d || !d->db) return kCreateFailed;
  std::string name = temp ? r->name : t->name;
  if (!temp && (t->alias.empty() || kelIsWorkAlias(t->alias.c_str()))) {
    std::string full;
    if (kelResolveTableNameIn(d->session, d->db, t->name.c_str(), &full)) name = full;
  }
  std::vector<ZqeFieldDesc> fields;
  for (std::size_t i = 0; i < r->fields.size(); ++i) {
    ZqeFieldDesc f = r->fields[i].desc;
    f.fieldNum = WORD(i + 1);
    fields.push_back(f);
  }
  // The KEY clause's fields (and the key marks of STRUCT) join the primary index that INDEXSTRUCT
  // gave, after its own fields; without one they make it.
  std::vector<ZqeIndexDesc> indexes = r->indexes;
  if (!r->keyFields.empty()) {
    bool primaryGiven = false;
    for (ZqeIndexDesc& ix : indexes) {
      if (!ix.primary) continue;
      primaryGiven = true;
      for (WORD k : r->keyFields) {
        bool present = false;
        for (WORD i = 0; i < ix.keyFieldCount && i < 16; ++i) present = present || ix.keyFields[i] == k;
        if (!present && ix.keyFieldCount < 16) ix.keyFields[ix.keyFieldCount++] = k;
      }
    }
    if (!primaryGiven) {
      ZqeIndexDesc primary;
      std::memset(&primary, 0, sizeof primary);
      primary.primary = primary.unique = primary.maintained = 1;
      primary.keyFieldCount = WORD(r->keyFields.size());
      for (std::size_t i = 0; i < r->keyFields.size(); ++i) primary.keyFields[i] = r->keyFields[i];
      indexes.insert(indexes.begin(), primary);
    }
  }
  // A dBASE table's indexes are tags of its production index: an unnamed one (the KEY clause's)
  // is "PRIMARY", a named one without a tag is tagged with its name.
  if (strcasecmp(r->type.c_str(), "DBASE") == 0) {
    const std::size_t slash = name.find_last_of("\\/:"), dot = name.rfind('.');
    const std::string mdx =
        (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot)) + ".MDX";
    for (ZqeIndexDesc& ix : indexes) {
      if (!ix.name[0])
        std::snprintf(ix.tagName, sizeof ix.tagName, "PRIMARY");
      else if (!ix.tagName[0])
        std::snprintf(ix.tagName, sizeof ix.tagName, "%.31s", ix.name);
      std::snprintf(ix.name, sizeof ix.name, "%s", mdx.c_str());
      std::memset(ix.format, 0, sizeof ix.format);
    }
  }
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::snprintf(b.tableName, sizeof b.tableName, "%s", name.c_str());
  std::snprintf(b.tableType, sizeof b.tableType, "%s", r->type.c_str());
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = WORD(indexes.size());
  b.indexes = indexes.empty() ? nullptr : indexes.data();
  b.refIntCount = WORD(r->refInts.size());
  b.refInts = r->refInts.empty() ? nullptr : r->refInts.data();
  b.secCount = WORD(r->secs.size());
  b.secs = r->secs.empty() ? nullptr : r->secs.data();
  b.valCheckCount = WORD(r->valChecks.size());
  b.valChecks = r->valChecks.empty() ? nullptr : r->valChecks.data();
  // Auxiliary passwords need a master password: the run time's, which the session keeps so that
  // the new table opens.
  if (r->protect) {
    b.protect = 1;
    if (!defaultTablePassword(b.password, sizeof b.password)) {
      r->wipeSecrets();
      t->unAttach(false);
      return ZQE_INVALIDPASSWORD;  // no master password could be made: no table without one
    }
    toEngineCharset(b.password);
    if (d->session) VNMsetCurrSession(d->session);
    Engine().addPassword(b.password);
  }
  // The driver's name as the engine's optional parameter; the engine refuses a name it does not
  // know (ZQE_LDNOTFOUND). Driver names are at most 31 characters.
  ZqeFieldDesc driverParam;
  char driverValue[32] = {};
  if (!r->languageDriver.empty()) {
    std::memset(&driverParam, 0, sizeof driverParam);
    driverParam.fieldNum = 1;
    std::snprintf(driverParam.name, sizeof driverParam.name, "LANGDRIVER");
    driverParam.type = ZQE_FLD_ALPHA;
    driverParam.units1 = SHORT(sizeof driverValue - 1);
    driverParam.length = WORD(sizeof driverValue);
    std::snprintf(driverValue, sizeof driverValue, "%s", r->languageDriver.c_str());
    b.optParamCount = 1;
    b.optParamDescs = &driverParam;
    b.optParamValues = driverValue;
  }
  res = temp ? Engine().createTempTable(d->db, &b, temp) : Engine().createTable(d->db, 1, &b);
  explicit_bzero(b.password, sizeof b.password);
  r->wipeSecrets();
  if (res) t->unAttach(false);
  if (res == 0 && r->tempName) {
    r->created = true;
  }
  return res;
}

}  // namespace

int kelCreatePending(TableObj* t) {
  if (!t->pending) return kCreateFailed;
  const int res = create(t);
  if (res && res != kCreateFailed) kelWarnResult(res);
  return res;
}

int kelCreatePendingTemp(TableObj* t, hZqeCur* cursor) {
  if (!t->pending) return kCreateFailed;
  const int res = create(t, cursor);
  if (res && res != kCreateFailed) kelWarnResult(res);
  return res;
}

namespace {

std::intptr_t endTable(D* self) {
  TableObj* t = tableOfSelf(self);
  if (!t->pending) {
    kelMethodLeave();
    return 0;
  }
  const int res = create(t);
  if (res) {
    delete t->pending;
    t->pending = nullptr;
    if (res != kCreateFailed) kelWarnResult(res);
    kelWarnCode(kMsgClass, kCreateFailed);
  }
  kelMethodLeave();
  return res == 0 ? 1 : 0;
}

// ---- Restructure -------------------------------------------------------------------------------

// The option words of a restructure, any case.
bool isOption(const std::string& key, const char* word) { return strcasecmp(key.c_str(), word) == 0; }

// The warnings the restructure's questions give and their answers: 4 go on, 5 no, 2 abort (an
// abort only while the script traps warnings). The engine asks with its code at 0 and the
// field's number at 4 of the question record.
struct RestructureAsk {
  bool warnings = false;  // WARNINGS "TRUE": the questions are reported
  bool refuseTruncation = false;  // PROBLEMS given: a field is never truncated
  const std::vector<std::string>* names = nullptr;  // the request's field names
};
RestructureAsk* gAsk = nullptr;

DWORD WINAPI restructureQuestion(DWORD, ULONG_PTR, void* data) {
  const BYTE* q = static_cast<const BYTE*>(data);
  WORD code = 0, field = 0;
  std::memcpy(&code, q, 2);
  std::memcpy(&field, q + 4, 2);
  const RestructureAsk ask = gAsk ? *gAsk : RestructureAsk{};
  const std::string name =
      ask.names && field >= 1 && field <= ask.names->size() ? (*ask.names)[field - 1u] : std::string();
  const DWORD abortWhenTrapped = kelTrappingWarnings() ? 2 : 4;
  int message = 0;
  DWORD answer = abortWhenTrapped;
  switch (code) {
    case 0x3202:
      message = 35219;
      answer = ask.refuseTruncation ? 5 : 4;
      break;
    case 0x2712: message = 35220; break;
    case 0x3201:
    case 0x3203: message = 35218; break;
    case 0x3205: message = 35221; break;
    default:
      if (!code || !ask.warnings) return 4;
      kelWarnResult(code);
      return abortWhenTrapped;
  }
  if (ask.warnings) kelWarnCode(kMsgClass, message, name.c_str());
  return answer;
}

}  // namespace

DWORD kelRestructureAnswerFor(WORD code, WORD field, bool warnings, bool refuseTruncation,
                              const std::vector<std::string>& names) {
  RestructureAsk ask{warnings, refuseTruncation, &names};
  RestructureAsk* before = gAsk;
  gAsk = &ask;
  BYTE q[16] = {};
  std::memcpy(q, &code, 2);
  std::memcpy(q + 4, &field, 2);
  const DWORD a = restructureQuestion(ZQE_CB_RESTRUCTURE, 0, q);
  gAsk = before;
  return a;
}

int kelRestructure(TableObj* t, const std::vector<std::pair<std::string, std::string>>& options) {
  return kelRestructureAdding(t, options, {}, {});
}

int kelRestructureAdding(TableObj* t, const std::vector<std::pair<std::string, std::string>>& options,
                         const std::vector<ZqeRefIntDesc>& refInts, const std::vector<ZqeValCheckDesc>& checks) {
  if (options.empty() && refInts.empty() && checks.empty()) return 0;
  CreateRequest r;
  r.type = t->type.empty() ? "VANDREL" : t->type;
  std::string saveAs, keyViol, problems;
  bool pack = false;
  RestructureAsk ask;
  std::vector<DWORD> fieldOps;
  std::vector<std::string> oldNames;
  {
    // The table is read through a cursor that is closed before the engine restructures it.
    struct Closing {
      CursorObj c;
      ~Closing() { c.close(false); }
    } held;
    CursorObj& src = held.c;
    int res = src.openTable(t, t->database, true);
    if (res) return res;
    r.type = src.link->tableType[0] ? src.link->tableType : r.type;
    likeFields(&r, &src);
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
      r.fields[i].desc.fieldNum = WORD(i + 1);
      oldNames.push_back(r.fields[i].name);
    }
    fieldOps.assign(r.fields.size(), ZQE_CR_NOOP);
    for (const auto& [key, value] : options) {
      if (isOption(key, "FIELDSTRUCT")) {
        r.fields.clear();
        r.keyFields.clear();
        Source s(value);
        if (s.result()) return s.result();
        structFields(&r, s.cursor());
        if (r.pendingError) return r.pendingError;
        // A field keeps its values when the structure names it as before: by its invariant id
        // when the structure has one, else by its name.
        const WORD idColumn = cursorField(s.cursor(), "_Invariant Field ID");
        fieldOps.clear();
        int row = 0;
        for (int m = s.cursor()->firstRecord(); m == 0 && row < int(r.fields.size()); m = s.cursor()->nextRecord(), ++row) {
          CreateRequest::Field& f = r.fields[std::size_t(row)];
          WORD old = 0;
          if (idColumn) old = WORD(std::atoi(fieldText(s.cursor(), idColumn).c_str()));
          if (old < 1 || old > oldNames.size()) {
            old = 0;
            for (std::size_t k = 0; k < oldNames.size() && !old; ++k)
              if (strcasecmp(oldNames[k].c_str(), f.name.c_str()) == 0) old = WORD(k + 1);
          }
          f.desc.fieldNum = old;
          fieldOps.push_back(old ? ZQE_CR_MODIFY : ZQE_CR_ADD);
        }
      } else if (isOption(key, "INDEXSTRUCT") || isOption(key, "REFINTSTRUCT") || isOption(key, "SECSTRUCT")) {
        Source s(value);
        if (s.result()) return s.result();
        if (isOption(key, "INDEXSTRUCT"))
          indexesFrom(&r, s.cursor());
        else if (isOption(key, "REFINTSTRUCT"))
          refIntsFrom(&r, s.cursor());
        else
          passwordsFrom(&r, s.cursor());
        if (r.pendingError) return r.pendingError;
      } else if (isOption(key, "VERSIONLEVEL")) {
        r.level = trim(value);
      } else if (isOption(key, "LANGUAGEDRIVER")) {
        r.languageDriver = trim(value);
      } else if (isOption(key, "SAVEAS")) {
        saveAs = trim(value);
      } else if (isOption(key, "KEYVIOL")) {
        keyViol = trim(value);
      } else if (isOption(key, "PROBLEMS")) {
        problems = trim(value);
        ask.refuseTruncation = true;
      } else if (isOption(key, "WARNINGS")) {
        ask.warnings = strcasecmp(trim(value).c_str(), "TRUE") == 0;
      } else if (isOption(key, "PACK")) {
        pack = strcasecmp(trim(value).c_str(), "TRUE") == 0;
      }
      // BLOCKSIZE: the engine's tables have no block size to choose; other keys are ignored.
    }
  }
  r.refInts.insert(r.refInts.end(), refInts.begin(), refInts.end());
  for (const ZqeValCheckDesc& v : checks) {
    auto held = std::find_if(r.valChecks.begin(), r.valChecks.end(),
                             [&v](const ZqeValCheckDesc& h) { return h.fieldNum == v.fieldNum; });
    if (held != r.valChecks.end())
      *held = v;
    else
      r.valChecks.push_back(v);
  }
  DatabaseObj* d = t->database;
  const std::string name = t->linkName();
  std::vector<ZqeFieldDesc> fields;
  std::vector<std::string> names;
  for (const CreateRequest::Field& f : r.fields) {
    fields.push_back(f.desc);
    names.push_back(f.name);
  }
  std::vector<DWORD> indexOps(r.indexes.size(), ZQE_CR_MODIFY), refOps(r.refInts.size(), ZQE_CR_ADD),
      secOps(r.secs.size(), ZQE_CR_ADD);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::snprintf(b.tableName, sizeof b.tableName, "%s", name.c_str());
  std::snprintf(b.tableType, sizeof b.tableType, "%s", r.type.c_str());
  b.pack = pack ? 1 : 0;
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.fieldOps = fieldOps.data();
  b.indexCount = WORD(r.indexes.size());
  b.indexes = r.indexes.empty() ? nullptr : r.indexes.data();
  b.indexOps = indexOps.empty() ? nullptr : indexOps.data();
  b.refIntCount = WORD(r.refInts.size());
  b.refInts = r.refInts.empty() ? nullptr : r.refInts.data();
  b.refIntOps = refOps.empty() ? nullptr : refOps.data();
  b.secCount = WORD(r.secs.size());
  b.secs = r.secs.empty() ? nullptr : r.secs.data();
  b.secOps = secOps.empty() ? nullptr : secOps.data();
  std::vector<DWORD> checkOps(r.valChecks.size(), ZQE_CR_ADD);
  b.valCheckCount = WORD(r.valChecks.size());
  b.valChecks = r.valChecks.empty() ? nullptr : r.valChecks.data();
  b.valCheckOps = checkOps.empty() ? nullptr : checkOps.data();
  if (r.protect) {
    b.protect = 1;
    if (!defaultTablePassword(b.password, sizeof b.password)) {
      r.wipeSecrets();
      return ZQE_INVALIDPASSWORD;
    }
    toEngineCharset(b.password);
    if (d->session) VNMsetCurrSession(d->session);
    Engine().addPassword(b.password);
  }
  ZqeFieldDesc driverParam;
  char driverValue[32] = {};
  if (!r.languageDriver.empty()) {
    std::memset(&driverParam, 0, sizeof driverParam);
    driverParam.fieldNum = 1;
    std::snprintf(driverParam.name, sizeof driverParam.name, "LANGDRIVER");
    driverParam.type = ZQE_FLD_ALPHA;
    driverParam.units1 = SHORT(sizeof driverValue - 1);
    driverParam.length = WORD(sizeof driverValue);
    std::snprintf(driverValue, sizeof driverValue, "%s", r.languageDriver.c_str());
    b.optParamCount = 1;
    b.optParamDescs = &driverParam;
    b.optParamValues = driverValue;
  }
  // The engine asks its questions through the session's callback while it restructures.
  ask.names = &names;
  RestructureAsk* before = gAsk;
  gAsk = &ask;
  static BYTE questionBuffer[1229];
  if (d->session) VNMsetCurrSession(d->session);
  const bool asking = ask.warnings || ask.refuseTruncation;
  if (asking) ZqeRegisterCallback(0, ZQE_CB_RESTRUCTURE, 1, sizeof questionBuffer, questionBuffer, restructureQuestion);
  auto restructure = [&] {
    return ZqeDoRestructure(d->db, 1, &b, saveAs.empty() ? nullptr : saveAs.c_str(),
                            keyViol.empty() ? nullptr : keyViol.c_str(), problems.empty() ? nullptr : problems.c_str(), 0);
  };
  int res = restructure();
  // A field that has a check already: the checks are given again as changes.
  if (res == ZQE_INVALIDVALCHK && !checkOps.empty()) {
    checkOps.assign(checkOps.size(), ZQE_CR_MODIFY);
    res = restructure();
  }
  if (asking) ZqeRegisterCallback(0, ZQE_CB_RESTRUCTURE, 1, 0, nullptr, nullptr);
  gAsk = before;
  explicit_bzero(b.password, sizeof b.password);
  r.wipeSecrets();
  return res;
}

int kelAddStructureRules(TableObj* t, kelDatum* structure, bool byName, bool checks) {
  constexpr int kIllegal = 34833;  // Value is illegal or blank.
  Source s(structure, false, byName);
  if (s.result()) return s.result();
  CursorObj* c = s.cursor();
  auto yes = [&](WORD n) { return strcasecmp(fieldText(c, n).c_str(), "Y") == 0; };
  auto atRecord = [&](int m) { return m == 0 && !(c->navStatus & kNavEnd); };
  if (c->fieldCount() != (checks ? 13 : 10) || !atRecord(c->firstRecord())) {
    kelWarnCode(kMsgClass, kIllegal);
    return kIllegal;
  }
  if (!checks) {
    // One rule per row with "Y" in its first field; the rows after it give its further field
    // pairs (this table's field number in field 7, the other table's in field 9).
    std::vector<ZqeRefIntDesc> rules;
    for (int m = c->firstRecord(); atRecord(m); m = c->nextRecord()) {
      if (yes(1)) {
        const std::string name = fieldText(c, 2), other = fieldText(c, 3);
        if (name.size() > 31 || other.size() > 260) {
          kelWarnCode(kMsgClass, kCreateFailed);
          return kCreateFailed;
        }
        ZqeRefIntDesc d;
        std::memset(&d, 0, sizeof d);
        d.number = WORD(rules.size() + 1);
        std::snprintf(d.name, sizeof d.name, "%s", name.c_str());
        VNMansiToOem(other.c_str(), d.otherTable);
        d.kind = yes(4) ? 1 : 0;
        d.modifyRule = yes(5) ? 1 : 0;
        d.deleteRule = yes(6) ? 1 : 0;
        rules.push_back(d);
      } else if (rules.empty()) {
        kelWarnCode(kMsgClass, kIllegal);
        return kIllegal;
      }
      ZqeRefIntDesc& d = rules.back();
      const long mine = std::atol(fieldText(c, 7).c_str()), theirs = std::atol(fieldText(c, 9).c_str());
      if (mine < 1 || theirs < 1) continue;
      if (d.fieldCount == 16 || mine > 255 || theirs > 255) {
        kelWarnCode(kMsgClass, kCreateFailed);
        return kCreateFailed;
      }
      d.thisFields[d.fieldCount] = WORD(mine);
      d.otherFields[d.fieldCount++] = WORD(theirs);
    }
    return kelRestructureAdding(t, {}, rules, {});
  }
  // One check per row: the field by name (1), required (6 "Y"), minimum, maximum and default (7
  // to 9, in the field's type), picture (10), lookup table (11) and its type (12, "1" to "4").
  CreateRequest fields;
  {
    TableCursor tc(t);
    if (tc.res) return tc.res;
    likeFields(&fields, &tc.c);
  }
  fields.name = t->name;
  for (int m = c->firstRecord(); atRecord(m); m = c->nextRecord()) {
    const std::string lookupType = fieldText(c, 12);
    const int type = !lookupType.empty() && lookupType[0] >= '1' && lookupType[0] <= '4' ? lookupType[0] - '0' : 0;
    if (int e = kelAddValCheckByName(&fields, fieldText(c, 1), yes(6), fieldText(c, 7), fieldText(c, 8),
                                     fieldText(c, 9), fieldText(c, 10), type, type ? fieldText(c, 11) : std::string()))
      return e;
  }
  return kelRestructureAdding(t, {}, {}, fields.valChecks);
}

void kelInstallCreateHooks(kelSlotTable& table) {
  table.slot[364] = kelAsSlot(&startTable);
  table.slot[366] = kelAsSlot(&endTable);
  table.slot[365] = kelAsSlot(&fromSource<&likeFields, false, false>);
  table.slot[395] = kelAsSlot(&fromSource<&likeFields, true, false>);
  table.slot[396] = kelAsSlot(&fromSource<&likeFields, false, true>);
  table.slot[414] = kelAsSlot(&fromSource<&structFields, false, false>);
  table.slot[415] = kelAsSlot(&fromSource<&structFields, true, false>);
  table.slot[416] = kelAsSlot(&fromSource<&structFields, false, true>);
  table.slot[423] = kelAsSlot(&fromSource<&indexesFrom, false, false>);
  table.slot[424] = kelAsSlot(&fromSource<&indexesFrom, true, false>);
  table.slot[425] = kelAsSlot(&fromSource<&indexesFrom, false, true>);
  table.slot[430] = kelAsSlot(&fromSource<&refIntsFrom, false, false>);
  table.slot[431] = kelAsSlot(&fromSource<&refIntsFrom, true, false>);
  table.slot[432] = kelAsSlot(&fromSource<&refIntsFrom, false, true>);
  table.slot[442] = kelAsSlot(&fromSource<&passwordsFrom, false, false>);
  table.slot[443] = kelAsSlot(&fromSource<&passwordsFrom, true, false>);
  table.slot[444] = kelAsSlot(&fromSource<&passwordsFrom, false, true>);
  table.slot[451] = kelAsSlot(&setLanguageDriver);
  table.slot[453] = kelAsSlot(&setTableVersion);
  table.slot[373] = kelAsSlot(&setTableName);
  table.slot[385] = kelAsSlot(&setTableType);
  table.slot[386] = kelAsSlot(&setDatabase);
  table.slot[376] = kelAsSlot(&setKeyField);
  table.slot[377] = kelAsSlot(&renameField);
  table.slot[378] = kelAsSlot(&addField);
  table.slot[379] = kelAsSlot(&dropField);
}

}  // namespace keldb
