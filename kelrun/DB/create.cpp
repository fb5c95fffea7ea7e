// The create statement on a Table value: "kel$startTable" begins a request, the clauses name the
// table, its type and Database, add, rename and drop fields and build the primary key, and
// "kel$endTable" creates the table and attaches the Table to it. A clause that fails does not
// stop the statement: its code waits in the request and the end reports it with 35081.
//
// Built: the name, AS, DATABASE, LIKE, STRUCT, WITH, WHERE, WITHOUT, KEY and VERSIONLEVEL
// clauses. INDEXSTRUCT, REFINTSTRUCT, SECSTRUCT and LANGUAGEDRIVER are not built yet and say so.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DB/engine.h"
#include "DB/keldb.h"
#include "kelrun/RTL/slots.h"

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

[[noreturn]] void notBuilt(const char* what) {
  kelScriptError e{136, kelErrNotAvailableYet};
  e.text = what;
  kelRaise(e);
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
    if (v->classId == kelClassNumber) n = static_cast<kelNumber*>(v)->value;
    else n = v->classId == kelClassSmallInt ? kelSmallIntValue(v) : kelLongIntValue(v);
    return n >= 1 && n <= double(fields.size()) ? int(n) : 0;
  }
  std::string name;
  if (!textOf(v, &name)) return 0;
  name = trim(name);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (strcasecmp(fields[i].name.c_str(), name.c_str()) == 0) return int(i + 1);
  return 0;
}

namespace {

// ---- The hooks: each receives the Table value first -----------------------------------------------

std::intptr_t startTable(D* self) {
  kelMethodEnter();
  TableObj* t = tableOfSelf(self);
  t->unAttach(false);
  delete t->pending;
  t->pending = new CreateRequest;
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
    kelWarnCode(136, kBadTableName, "");
    fail(r, kCreateFailed);
    return 0;
  }
  if (name.size() > 260) {
    fail(r, kCreateFailed);
    return 0;
  }
  name = trim(name);
  if (name.empty()) {
    kelWarnCode(136, kBlankTableName);
    fail(r, kCreateFailed);
  }
  r->name = name;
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
    kelWarnCode(136, kDbNotOpen);
    kelMethodFailedWarning("create");
    fail(r, kCreateFailed);
    return 0;
  }
  DatabaseObj* d = databaseOf(v);
  if (r->database && r->database->db != d->db) {
    kelWarnCode2(136, kAliasDbMismatch, r->database->record ? r->database->record->desc.name : "",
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
      !kelMakeFieldDesc(r->type.c_str(), r->level.empty() ? nullptr : r->level.c_str(), type.c_str(), false,
                        &f.desc, size, decimals)) {
    kelWarnCode2(136, kBadFieldType, name.c_str(), typeText.c_str());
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
  return 0;
}

std::intptr_t setKeyField(D* self, D* value) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  const int n = r->fieldNumberOf(value);
  if (!n) {
    std::string name;
    textOf(value, &name);
    kelWarnCode2(136, 35090, name.c_str(), r->name.c_str());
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

// The source of LIKE and STRUCT: an open TCursor as given, or a cursor opened for the clause
// on a Table or a table name. 0, or the code that the pending error carries.
class Source {
 public:
  Source(D* value, bool asTable, bool asName) {
    D* v = kelResolveOperand(value);
    if (!asTable && !asName) {
      given_ = cursorOf(v);
      if (!given_->isOpen()) {
        kelWarnCode(136, kCursorNotOpen);
        result_ = kCreateFailed;
      }
      return;
    }
    TableObj* t = nullptr;
    if (asTable) {
      t = tableOf(v);
    } else {
      std::string name;
      if (!textOf(v, &name) || trim(name).empty()) {
        kelWarnCode(136, kBlankTableName);
        result_ = kCreateFailed;
        return;
      }
      result_ = own_.attach(nullptr, trim(name).c_str(), "");
      t = &own_;
    }
    if (result_ == 0) result_ = t->attached() ? opened_.openTable(t, t->database, true) : int(kTableNotAttached);
    if (result_) {
      if (result_ != kCreateFailed) kelWarnResult(result_);
      result_ = kCreateFailed;
    }
  }
  ~Source() {
    if (opened_.isOpen()) opened_.close(false);
    own_.unAttach(false);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  int result() const { return result_; }
  CursorObj* cursor() { return given_ ? given_ : &opened_; }

 private:
  int result_ = 0;
  CursorObj* given_ = nullptr;
  CursorObj opened_;
  TableObj own_;
};

// LIKE: the fields of the source table, in order, join the create's fields.
std::intptr_t structureFrom(D* self, D* value, bool asTable, bool asName) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  Source src(value, asTable, asName);
  if (src.result()) {
    fail(r, src.result());
    return 0;
  }
  CursorObj* c = src.cursor();
  for (WORD i = 1; i <= c->fieldCount(); ++i) {
    const ZqeFieldDesc* d = FMfldDesc(c->link, i);
    if (!d) continue;
    CreateRequest::Field f;
    f.desc = *d;
    f.name = d->name;
    r->fields.push_back(f);
  }
  return 0;
}
std::intptr_t likeCursor(D* self, D* v) { return structureFrom(self, v, false, false); }
std::intptr_t likeTable(D* self, D* v) { return structureFrom(self, v, true, false); }
std::intptr_t likeName(D* self, D* v) { return structureFrom(self, v, false, true); }

// The text of field n of the cursor's current record ("" when blank or unreadable).
std::string fieldText(CursorObj* c, WORD n) {
  if (n > c->fieldCount()) return std::string();
  alignas(8) unsigned char storage[72] = {};
  D* any = reinterpret_cast<D*>(storage);
  kelInitAnyType(any);
  std::string text;
  if (c->readField(n, any) != 0 || !textOf(any, &text)) text.clear();
  kelDestroy(any);
  return trim(text);
}

// STRUCT: one field per record of a field-structure table (name, type, size, decimals, and a
// "*" in the key column that puts the field into the primary key), from its first record to
// its last. The first record that gives no field stops the reading.
std::intptr_t structureTable(D* self, D* value, bool asTable, bool asName) {
  CreateRequest* r = requestOf(self);
  if (!r) return 0;
  Source src(value, asTable, asName);
  if (src.result()) {
    fail(r, src.result());
    return 0;
  }
  CursorObj* c = src.cursor();
  if (c->fieldCount() < 4) {
    kelWarnCode2(136, kBadFieldType, "", "");
    fail(r, kCreateFailed);
    return 0;
  }
  for (int m = c->firstRecord(); m == 0; m = c->nextRecord()) {
    const std::string name = fieldText(c, 1), type = fieldText(c, 2);
    const std::string sizeText = fieldText(c, 3), decText = fieldText(c, 4);
    const SHORT size = sizeText.empty() ? SHORT(23333) : SHORT(std::atoi(sizeText.c_str()));
    const SHORT decimals = decText.empty() ? SHORT(23333) : SHORT(std::atoi(decText.c_str()));
    CreateRequest::Field f;
    std::memset(&f.desc, 0, sizeof f.desc);
    if (name.empty() || name.size() > 31 || type.empty() ||
        !kelMakeFieldDesc(r->type.c_str(), r->level.empty() ? nullptr : r->level.c_str(), type.c_str(), false,
                          &f.desc, size, decimals)) {
      kelWarnCode2(136, kBadFieldType, name.c_str(), type.c_str());
      fail(r, kCreateFailed);
      break;
    }
    f.name = name;
    std::snprintf(f.desc.name, sizeof f.desc.name, "%s", name.c_str());
    r->fields.push_back(f);
    if (fieldText(c, 5) == "*" && r->keyFields.size() < 16) r->keyFields.push_back(WORD(r->fields.size()));
  }
  return 0;
}
std::intptr_t structCursor(D* self, D* v) { return structureTable(self, v, false, false); }
std::intptr_t structTable(D* self, D* v) { return structureTable(self, v, true, false); }
std::intptr_t structName(D* self, D* v) { return structureTable(self, v, false, true); }

[[noreturn]] std::intptr_t indexStructure(D*, D*) { notBuilt("Creating a table's indexes from a structure table"); }
[[noreturn]] std::intptr_t refIntStructure(D*, D*) {
  notBuilt("Creating a table's referential integrity from a structure table");
}
[[noreturn]] std::intptr_t secStructure(D*, D*) { notBuilt("Creating a table's passwords from a structure table"); }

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
// opens, or the working directory), with a primary index over the key fields in their order.
int create(TableObj* t) {
  CreateRequest* r = t->pending;
  if (r->fields.empty()) return kCreateFailed;
  if (r->pendingError) return r->pendingError;
  if (r->name.empty()) {
    kelWarnCode(136, kBlankTableName);
    return kBlankTableName;
  }
  if (r->languageDriver.size() > 31) return ZQE_LDNOTFOUND;  // longer than any driver's name
  int res = t->attach(r->database, r->name.c_str(), r->type.c_str());
  if (res) return res;
  DatabaseObj* d = t->database;
  std::string name = t->name;
  if (t->alias.empty() || kelIsWorkAlias(t->alias.c_str())) {
    std::string full;
    if (kelResolveTableNameIn(d->session, d->db, t->name.c_str(), &full)) name = full;
  }
  std::vector<ZqeFieldDesc> fields;
  for (std::size_t i = 0; i < r->fields.size(); ++i) {
    ZqeFieldDesc f = r->fields[i].desc;
    f.fieldNum = WORD(i + 1);
    fields.push_back(f);
  }
  ZqeIndexDesc primary;
  std::memset(&primary, 0, sizeof primary);
  primary.primary = primary.unique = primary.maintained = 1;
  primary.keyFieldCount = WORD(r->keyFields.size());
  for (std::size_t i = 0; i < r->keyFields.size(); ++i) primary.keyFields[i] = r->keyFields[i];
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::snprintf(b.tableName, sizeof b.tableName, "%s", name.c_str());
  std::snprintf(b.tableType, sizeof b.tableType, "%s", r->type.c_str());
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (!r->keyFields.empty()) {
    b.indexCount = 1;
    b.indexes = &primary;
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
  res = Engine().createTable(d->db, 1, &b);
  if (res) t->unAttach(false);
  return res;
}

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
    kelWarnCode(136, kCreateFailed);
  }
  kelMethodLeave();
  return res == 0 ? 1 : 0;
}

}  // namespace

void kelInstallCreateHooks(kelSlotTable& table) {
  table.slot[364] = kelAsSlot(&startTable);
  table.slot[366] = kelAsSlot(&endTable);
  table.slot[365] = kelAsSlot(&likeCursor);
  table.slot[395] = kelAsSlot(&likeTable);
  table.slot[396] = kelAsSlot(&likeName);
  table.slot[414] = kelAsSlot(&structCursor);
  table.slot[415] = kelAsSlot(&structTable);
  table.slot[416] = kelAsSlot(&structName);
  for (int n : {423, 424, 425}) table.slot[n] = kelAsSlot(&indexStructure);
  for (int n : {430, 431, 432}) table.slot[n] = kelAsSlot(&refIntStructure);
  for (int n : {442, 443, 444}) table.slot[n] = kelAsSlot(&secStructure);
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
