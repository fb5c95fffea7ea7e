// The enumerations: the files of a table's family into a DynArray; into result tables (or
// Arrays of names) the engine's network users, the locks on a table, the properties of an open
// table, the session's aliases with their optional parameters, its open databases and the tables
// of a database; and the structure enumerations of TCursor and Table: the fields of a table
// (name, type, size, decimals, key mark, field number), its indexes (one header row per index,
// one continuation row per further key field), its referential-integrity rules and its auxiliary
// passwords' rights, in the layouts that the create statement's STRUCT, INDEXSTRUCT,
// REFINTSTRUCT and SECSTRUCT clauses read back. The result table is made like any table of the
// create statement, always as a native table, and replaces one of the same name.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coresvc/resload.h"
#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "DB/query.h"
#include "coresvc/dbconfig.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"

namespace keldb {

namespace krenumstruct {

using A = kelDatum* const*;
using D = kelDatum;

constexpr WORD kCtxEnum = 35083;       // An error was triggered in an Enum.
constexpr WORD kNotNativeResult = 35137;  // The table created must be a Vandrel table type.
constexpr WORD kInMemoryCursor = 35192;   // Can't perform an '%0ds' on an InMemory TCursor.

// A column of a structure table: its name's text id in the resource library (0: the fixed name
// given), and its type as the create statement's field types spell it.
struct Column {
  UINT id;
  const char* fixedName;
  const char* type;
};

const Column kFieldColumns[] = {
    {27272, nullptr, "A31"},  {27273, nullptr, "A31"},  {27274, nullptr, "S"},    {27275, nullptr, "S"},
    {27276, nullptr, "A1"},   {27278, nullptr, "A1"},   {27279, nullptr, "A255"}, {27280, nullptr, "A255"},
    {27281, nullptr, "A255"}, {27282, nullptr, "A175"}, {27283, nullptr, "A255"}, {27284, nullptr, "A1"},
    {27285, nullptr, "S"},
};
enum FieldColumn : WORD {
  kFName = 1,
  kFType,
  kFSize,
  kFDec,
  kFKey,
  kFRequired,
  kFMin,
  kFMax,
  kFDefault,
  kFPicture,
  kFLookup,
  kFLookupType,
  kFFieldId
};

const Column kIndexColumns[] = {
    {27286, nullptr, "A1"},    {27287, nullptr, "A255"}, {27288, nullptr, "A31"},         {27289, nullptr, "A31"},
    {27290, nullptr, "A1"},    {27291, nullptr, "A1"},   {27292, nullptr, "A1"},          {27293, nullptr, "A1"},
    {27294, nullptr, "A1"},    {27295, nullptr, "A1"},   {27296, nullptr, "A1"},          {27297, nullptr, "N"},
    {27298, nullptr, "A220"},  {27299, nullptr, "A220"}, {27300, nullptr, "N"},           {27301, nullptr, "A31"},
    {0, "bDescendingField", "A1"}, {0, "iIndexId", "N"},
};
enum IndexColumn : WORD {
  kIHeader = 1,
  kIName,
  kITag,
  kIFormat,
  kIPrimary,  // then unique, descending, maintained, case-insensitive, subset, expression
  kIKeyExpType = 12,
  kIKeyExp,
  kIKeyCond,
  kIFieldNo,
  kIFieldName,
  kIDescField,
  kIIndexId,
};

const Column kRefIntColumns[] = {
    {27302, nullptr, "A1"}, {27303, nullptr, "A31"}, {27304, nullptr, "A255"}, {27305, nullptr, "A1"},
    {27306, nullptr, "A1"}, {27307, nullptr, "A1"},  {27308, nullptr, "N"},    {27309, nullptr, "A31"},
    {27310, nullptr, "N"},  {27311, nullptr, "A31"}, {0, "iRintNum", "N"},
};
enum RefIntColumn : WORD { kRHeader = 1, kRName, kROther, kRSlave, kRModify, kRDelete, kRFieldNo, kRThis, kROtherNo,
                           kROtherField, kRNum };

// The name the script gave, at most 260 characters.
std::string resultName(D* a, const char* method) {
  std::string name = textArg(a, method);
  if (name.size() > 260) name.resize(260);
  return name;
}

std::string columnName(const Column& c) {
  if (c.fixedName) return c.fixedName;
  char text[65] = {};
  APloadStringA(nullptr, c.id, text, sizeof text);
  return text;
}

std::string resourceText(UINT id) { return columnName(Column{id, nullptr, nullptr}); }

// Engine texts (the engine's character set) as the run time shows them.
std::string ansi(const char* engineText) {
  std::vector<char> out(std::strlen(engineText) + 1, '\0');
  VNMoemToAnsi(engineText, out.data());
  return out.data();
}

// The result table of one enumeration: made from the structure, then open for its rows.
// Where a structure goes: a table of that name, or a temporary table opened into the target.
struct Destination {
  std::string name;
  std::string languageDriver;
  CursorObj* target = nullptr;
};

class ResultTable {
 public:
  ~ResultTable() {
    if (rows_->isOpen()) {
      if (rows_->editMode) rows_->endEdit();
      if (rows_ == &own_) rows_->close(false);
      if (rows_ != &own_ && first_) rows_->firstRecord();
    }
    delete table_.pending;
    table_.pending = nullptr;
    table_.unAttach(false);
  }

  bool make(const std::string& name, const std::string& languageDriver, const Column* columns, std::size_t n,
            WORD keyFields = 0) {
    return make(Destination{name, languageDriver, nullptr}, columns, n, keyFields);
  }

  // Makes the table (a failure is reported with 35083) and opens it; false when either failed.
  // A name that would not make a native table logs 35137 and makes nothing. With a target, the
  // target is closed and opened on a new temporary table of the engine, which goes with it.
  bool make(const Destination& to, const Column* columns, std::size_t n, WORD keyFields = 0) {
    const std::string& name = to.name;
    auto* r = new CreateRequest;
    table_.pending = r;
    r->noName = false;
    r->name = to.target ? std::string("STRUCT") : name;
    char derived[32] = {};
    kelDefaultTableType(r->name.c_str(), derived, sizeof derived);
    if (derived[0]) r->type = derived;
    r->languageDriver = to.languageDriver;
    for (std::size_t i = 0; i < n; ++i) {
      CreateRequest::Field f;
      std::memset(&f.desc, 0, sizeof f.desc);
      std::string letters;
      SHORT size = 0, decimals = 0;
      f.name = columnName(columns[i]);
      if (kelParseFieldTypeSpec(columns[i].type, &letters, &size, &decimals) ||
          !kelMakeFieldDesc(r->type.c_str(), nullptr, letters.c_str(), false, &f.desc, size, decimals)) {
        r->pendingError = kCreateFailed;
        continue;
      }
      std::snprintf(f.desc.name, sizeof f.desc.name, "%s", f.name.c_str());
      r->fields.push_back(f);
    }
    for (WORD k = 1; k <= keyFields; ++k) r->keyFields.push_back(k);
    if (strcasecmp(r->type.c_str(), "VANDREL") != 0) {
      kelWarnCode(kMsgClass, kNotNativeResult);
      return false;
    }
    if (to.target) return makeInto(to.target);
    if (name.empty()) kelWarnCode(kMsgClass, kBlankTableName);
    const int res = name.empty() ? kBlankTableName : kelCreatePending(&table_);
    // The create reports its own code (all but the create's own failure).
    if (res == kCreateFailed || res == kBlankTableName)
      kelWarnResultIn(res, kCtxEnum);
    else if (res)
      kelWarnContext(kCtxEnum);
    if (res) return false;
    const int opened = own_.openTable(&table_, table_.database, false);
    kelWarnResultIn(opened, kCtxEnum);
    if (opened == 0) own_.beginEdit(nullptr);
    return opened == 0;
  }

  // The target ends on its first record (after the field structure) instead of the last row.
  void toFirst() { first_ = true; }

 private:
  bool makeInto(CursorObj* target) {
    if (target->isOpen()) {
      if (target->editMode) target->endEdit();
      target->close(false);
    }
    hZqeCur temp = 0;
    int res = kelCreatePendingTemp(&table_, &temp);
    if (res == kCreateFailed)
      kelWarnResultIn(res, kCtxEnum);
    else if (res)
      kelWarnContext(kCtxEnum);
    if (res) return false;
    // The target's link closes its database when it goes: the database is counted open once more
    // for it, so that the run time's own use of it outlives the target.
    DatabaseObj* d = table_.pending->database ? table_.pending->database : kelGetDefaultDatabase();
    if (d && d->session) VNMreOpenDatabase(d->session, d->db);
    // The target holds its own cursor on the table (its fields in the engine's physical types, as
    // every table link reads them); the temporary table goes when that closes.
    Engine().setProp(temp, ZQE_PROP_CURXLTMODE, 2);
    res = target->attachCursorHandle(temp);
    Engine().closeCursor(&temp);
    if (res || !target->isOpen()) {
      kelWarnResultIn(res ? res : kCtxEnum, kCtxEnum);
      return false;
    }
    rows_ = target;
    rows_->beginEdit(nullptr);
    return true;
  }

 public:
  // A new row at the end of the table; 0 or the code of the failure.
  int append() { return rows_->blankInsert(true, true); }
  int post() { return rows_->post(true); }
  int text(WORD n, const std::string& value) {
    Temp v(kelInitString);
    kelAssignString(v.v(), value.c_str());
    return rows_->storeField(n, v.v());
  }
  int flag(WORD n, bool set) { return set ? text(n, "Y") : 0; }
  int small(WORD n, std::int32_t value) {
    Temp v(kelInitSmallInt);
    kelDestroy(v.v());
    kelInitSmallIntWith(v.v(), std::int16_t(value));
    return rows_->storeField(n, v.v());
  }
  int number(WORD n, std::int32_t value) {
    Temp v(kelInitLongInt);
    kelDestroy(v.v());
    kelInitLongIntWith(v.v(), value);
    return rows_->storeField(n, v.v());
  }
  // A 32-bit unsigned engine number, stored whole.
  int wide(WORD n, DWORD value) {
    Temp v(kelInitNumber);
    kelDestroy(v.v());
    kelInitNumberWith(v.v(), double(value));
    return rows_->storeField(n, v.v());
  }
  LONG records() {
    DWORD n = 0;
    Engine().recordCount(rows_->cursor(), &n);
    return LONG(n);
  }

 private:
  TableObj table_;
  CursorObj own_;
  CursorObj* rows_ = &own_;
  bool first_ = false;
};

const char* fieldNameIn(CursorObj* c, WORD n) {
  const char* name = n ? FMnameOfField(c->link, n) : nullptr;
  return name ? name : "";
}

// The primary index's key fields; none when the table has no primary index.
std::vector<WORD> primaryKeyOf(CursorObj* c) {
  for (WORD i = 1; i <= c->link->cursorProps.indexes; ++i) {
    ZqeIndexDesc d;
    if (Engine().indexDescAt(c->cursor(), i, &d) != 0 || !d.primary) continue;
    std::vector<WORD> key;
    for (WORD k = 0; k < d.keyFieldCount && k < 16; ++k) key.push_back(WORD(d.keyFields[k]));
    return key;
  }
  return {};
}

// The validity checks of the described table by field number; none for an in-memory cursor or
// when the list does not open (not reported).
std::map<WORD, ZqeValCheckDesc> checksOf(CursorObj* c) {
  std::map<WORD, ZqeValCheckDesc> out;
  const std::string table = c->link->tableName ? c->link->tableName : "";
  if (table.empty()) return out;
  hZqeCur list = 0;
  if (Engine().valCheckList(c->link->database, table.c_str(), c->link->tableType, &list) == 0 && list) {
    ZqeValCheckDesc v;
    while (Engine().nextRecord(list, 0, reinterpret_cast<BYTE*>(&v), nullptr) == 0) out[v.fieldNum] = v;
  }
  if (list) Engine().closeCursor(&list);
  return out;
}

// A value of a validity check as its column shows it: the field's value in the field's type
// made text, or the word of the day or the moment ("TODAY", "NOW", "TIMESTAMP") that the create
// statement reads back; empty when the check gives none.
std::string checkValueText(CursorObj* c, WORD n, WORD flag, const BYTE* raw) {
  if (flag == ZQE_VCHK_NONE) return "";
  if (flag == ZQE_VCHK_NOW) return "NOW";
  if (flag == ZQE_VCHK_TIMESTAMP) return "TIMESTAMP";
  if (flag != ZQE_VCHK_VALUE) return "TODAY";
  const ZqeFieldDesc* d = FMfldDesc(c->link, n);
  if (!d) return "";
  Temp v(kelInitAnyType);
  auto with = [&](void (*init)(kelDatum*), auto setValue) {
    Temp t(init);
    setValue(t.v());
    kelSetPlainAssigned(t.v());
    kelAssign(v.v(), t.v(), 0);
  };
  switch (d->type) {
    case ZQE_FLD_ALPHA: {
      const char* text = reinterpret_cast<const char*>(raw);
      return ansi(std::string(text, strnlen(text, 255)).c_str());
    }
    case ZQE_FLD_SHORT: {
      SHORT x;
      std::memcpy(&x, raw, sizeof x);
      return std::to_string(x);
    }
    case ZQE_FLD_LONG:
    case ZQE_FLD_ULONG: {
      LONG x;
      std::memcpy(&x, raw, sizeof x);
      return d->type == ZQE_FLD_LONG ? std::to_string(x) : std::to_string(DWORD(x));
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_BCD: {
      double x = 0;
      if (d->type == ZQE_FLD_BCD)
        Engine().bcdToFloat(reinterpret_cast<const ZqeBcd*>(raw), &x);
      else
        std::memcpy(&x, raw, sizeof x);
      with(kelInitNumber, [&](kelDatum* t) { static_cast<kelNumber*>(t)->value = x; });
      break;
    }
    case ZQE_FLD_DATE: {
      std::int32_t x;
      std::memcpy(&x, raw, sizeof x);
      with(kelInitDate, [&](kelDatum* t) { static_cast<kelDate*>(t)->value = x; });
      break;
    }
    case ZQE_FLD_TIME: {
      std::int32_t x;
      std::memcpy(&x, raw, sizeof x);
      with(kelInitTime, [&](kelDatum* t) { static_cast<kelTime*>(t)->value = x; });
      break;
    }
    case ZQE_FLD_TIMESTAMP: {
      double x;
      std::memcpy(&x, raw, sizeof x);
      with(kelInitDateTime, [&](kelDatum* t) { static_cast<kelDateTime*>(t)->value = x; });
      break;
    }
    case ZQE_FLD_LOGICAL: {
      WORD x;
      std::memcpy(&x, raw, sizeof x);
      return x ? "True" : "False";
    }
    default: return "";
  }
  Temp s(kelInitString);
  kelAssign(s.v(), v.v(), 0);
  return kelIsAssigned(s.v()) ? kelTextOf(s.v()) : "";
}

// The validity-check columns of a field's row.
void writeCheckColumns(ResultTable& out, CursorObj* c, const ZqeValCheckDesc& v) {
  out.text(kFRequired, v.required ? "T" : "N");
  const std::pair<WORD, std::pair<WORD, const BYTE*>> values[] = {
      {kFMin, {v.hasMin, v.minValue}}, {kFMax, {v.hasMax, v.maxValue}}, {kFDefault, {v.hasDefault, v.defaultValue}}};
  for (const auto& [column, value] : values)
    if (value.first != ZQE_VCHK_NONE) out.text(column, checkValueText(c, v.fieldNum, value.first, value.second));
  out.text(kFPicture, ansi(std::string(v.picture, strnlen(v.picture, sizeof v.picture)).c_str()));
  out.text(kFLookup, ansi(std::string(v.lookupTable, strnlen(v.lookupTable, sizeof v.lookupTable)).c_str()));
  out.small(kFLookupType, std::int32_t(v.lookupType));
}

// One row per field of the described cursor, in field order. A row that fails is reported with
// 35083 and the walk goes on. True when the table was made and opened.
bool writeFieldStruct(CursorObj* c, const Destination& to) {
  const std::vector<WORD> key = primaryKeyOf(c);
  const std::map<WORD, ZqeValCheckDesc> checks = checksOf(c);
  ResultTable out;
  if (!out.make(to, kFieldColumns, std::size(kFieldColumns))) return false;
  for (WORD i = 1; i <= c->fieldCount(); ++i) {
    const ZqeFieldDesc* d = FMfldDesc(c->link, i);
    if (!d) continue;
    int res = out.append();
    if (res) {
      kelWarnResultIn(res, kCtxEnum);
      continue;
    }
    const char* type = kelFieldTypeName(FMfieldType(c->link, i), FMfieldSubType(c->link, i));
    out.text(kFName, ansi(d->name));
    out.text(kFType, type ? type : "");
    out.small(kFSize, d->units1);
    out.small(kFDec, d->units2);
    if (std::find(key.begin(), key.end(), i) != key.end()) out.text(kFKey, "*");
    out.small(kFFieldId, i);
    if (auto check = checks.find(i); check != checks.end()) writeCheckColumns(out, c, check->second);
    kelWarnResultIn(out.post(), kCtxEnum);
  }
  if (to.target) out.toFirst();
  return true;
}

// One row per field of a Query's answer, in answer order, with no key mark and no validity
// checks. The structure table is made also when the statement does not prepare, and then stays
// empty. True when the table was made and every field described.
bool writeAnswerFieldStruct(DatabaseObj* d, QueryObj* q, const Destination& to) {
  ResultTable out;
  if (!out.make(to, kFieldColumns, std::size(kFieldColumns))) return false;
  if (to.target) out.toFirst();
  std::vector<ZqeFieldDesc> fields;
  const int described = q->describeAnswer(d, &fields);
  if (described) {
    kelWarnContext(kCtxEnum);
    return false;
  }
  bool whole = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ZqeFieldDesc& f = fields[i];
    int res = out.append();
    if (res) {
      kelWarnResultIn(res, kCtxEnum);
      whole = false;
      continue;
    }
    const char* type = kelFieldTypeName(f.type, f.subType);
    out.text(kFName, ansi(std::string(f.name, strnlen(f.name, sizeof f.name)).c_str()));
    out.text(kFType, type ? type : "");
    out.small(kFSize, f.units1);
    out.small(kFDec, f.units2);
    out.small(kFFieldId, std::int32_t(i + 1));
    res = out.post();
    kelWarnResultIn(res, kCtxEnum);
    if (res) whole = false;
  }
  return whole;
}

// The rows of one index: none for an index without name and tag; 0 or the first failure.
int writeIndexRows(ResultTable& out, CursorObj* c, const ZqeIndexDesc& x) {
  if (!x.name[0] && !x.tagName[0]) return 0;
  const WORD count = x.keyFieldCount, keys = count < 16 ? count : 16;
  const bool perField = x.descending && keys > 1;
  int res = out.append();
  if (res) return res;
  out.text(kIHeader, "Y");
  const bool flags[] = {x.primary != 0, x.unique != 0, x.descending != 0, x.maintained != 0,
                        x.caseInsensitive != 0, x.subset != 0, x.expIdx != 0};
  const WORD first = keys ? x.keyFields[0] : 0;
  res = out.text(kIName, ansi(x.name));
  if (!res) res = out.text(kITag, ansi(x.tagName));
  if (!res) res = out.text(kIFormat, ansi(x.format));
  for (WORD f = 0; f < 7 && !res; ++f) res = out.flag(WORD(kIPrimary + f), flags[f]);
  if (!res) res = out.number(kIKeyExpType, x.keyExpType);
  if (!res) res = out.text(kIKeyExp, ansi(x.keyExp));
  if (!res) res = out.text(kIKeyCond, ansi(x.keyCond));
  if (!res) res = out.number(kIFieldNo, first);
  if (!res) res = out.text(kIFieldName, fieldNameIn(c, first));
  if (!res && perField) res = out.text(kIDescField, x.descFields[0] ? "Y" : "N");
  if (!res) res = out.text(kIIndexId, "1");
  if (!res) res = out.post();
  for (WORD j = 1; j < keys && !res; ++j) {
    if (out.append()) continue;
    out.text(kIHeader, "N");
    res = out.text(kIName, ansi(x.name));
    if (!res) res = out.text(kITag, ansi(x.tagName));
    if (!res) res = out.number(kIFieldNo, x.keyFields[j]);
    if (!res) res = out.text(kIFieldName, fieldNameIn(c, x.keyFields[j]));
    if (!res && perField) res = out.text(kIDescField, x.descFields[j] ? "Y" : "N");
    if (!res) res = out.post();
  }
  return res;
}

// The header and continuation rows of every index; a failing index ends the walk, reported with
// 35083. True when the table was made and opened.
bool writeIndexStruct(CursorObj* c, const Destination& to) {
  ResultTable out;
  if (!out.make(to, kIndexColumns, std::size(kIndexColumns))) return false;
  int res = 0;
  for (WORD i = 1; i <= c->link->cursorProps.indexes && !res; ++i) {
    ZqeIndexDesc d;
    res = Engine().indexDescAt(c->cursor(), i, &d);
    if (!res) res = writeIndexRows(out, c, d);
  }
  kelWarnResultIn(res, kCtxEnum);
  return true;
}

// The rows of one rule: a header with the name, the other table and the flags, and a row per
// further field pair. The other table's field names are written when that table opens (read
// only, for the call). 0 or the first failure of a store or a post.
int writeRefIntRows(ResultTable& out, CursorObj* c, const ZqeRefIntDesc& q) {
  int res = out.append();
  if (res) return res;
  out.text(kRHeader, "Y");
  out.text(kRNum, "1");
  TableObj other;
  CursorObj oc;
  other.readOnly = true;
  const bool opened = other.attach(nullptr, q.otherTable, "") == 0 && oc.openTable(&other, other.database, true) == 0;
  const WORD count = q.fieldCount, pairs = count < 16 ? count : 16;
  res = out.text(kRName, ansi(q.name));
  if (!res) res = out.text(kROther, ansi(q.otherTable));
  if (!res) res = out.flag(kRSlave, q.kind != 0);
  if (!res) res = out.flag(kRModify, q.modifyRule != 0);
  if (!res) res = out.flag(kRDelete, q.deleteRule != 0);
  for (WORD j = 0; j < (pairs ? pairs : 1) && !res; ++j) {
    if (j && out.append()) continue;
    if (j) res = out.text(kRHeader, "N");
    const WORD mine = j < pairs ? q.thisFields[j] : 0, theirs = j < pairs ? q.otherFields[j] : 0;
    if (!res) res = out.number(kRFieldNo, mine);
    if (!res) res = out.text(kRThis, fieldNameIn(c, mine));
    if (!res) res = out.number(kROtherNo, theirs);
    if (!res && opened) res = out.text(kROtherField, fieldNameIn(&oc, theirs));
    if (!res) res = out.post();
  }
  oc.close(false);
  other.unAttach(false);
  return res;
}

// The rules of the described table; an in-memory table has none to list (false, no report).
// A list that does not open is reported with 35083 and answers false; a failing rule ends the
// walk, reported with 35083.
bool writeRefIntStruct(CursorObj* c, const Destination& to) {
  const std::string table = c->link->tableName ? c->link->tableName : "";
  if (table.empty()) return false;
  ResultTable out;
  if (!out.make(to, kRefIntColumns, std::size(kRefIntColumns))) return false;
  hZqeCur list = 0;
  int res = Engine().refIntList(c->link->database, table.c_str(), c->link->tableType, &list);
  if (res) {
    if (list) Engine().closeCursor(&list);
    kelWarnResultIn(res, kCtxEnum);
    return false;
  }
  ZqeRefIntDesc q;
  while (res == 0 && Engine().nextRecord(list, 0, reinterpret_cast<BYTE*>(&q), nullptr) == 0)
    res = writeRefIntRows(out, c, q);
  Engine().closeCursor(&list);
  kelWarnResultIn(res, kCtxEnum);
  return true;
}

// ---- Security descriptors -----------------------------------------------------------------------

const Column kSecColumns[] = {
    {27312, nullptr, "A1"},  {27313, nullptr, "N"}, {27314, nullptr, "N"}, {27315, nullptr, "A10"},
    {27316, nullptr, "N"},   {27317, nullptr, "A10"}, {27318, nullptr, "A31"}, {27319, nullptr, "N"},
    {27320, nullptr, "N"},   {27321, nullptr, "A10"},
};
enum SecColumn : WORD { kSHeader = 1, kSNum, kSTable, kSTableSym, kSFam, kSFamSym, kSPassword, kSField, kSFieldRights,
                        kSFieldSym };

// The text of a rights value.
std::string rightsText(DWORD rights) {
  static const DWORD values[] = {0, 1, 3, 7, 15, 31};
  for (UINT i = 0; i < std::size(values); ++i)
    if (values[i] == rights) return resourceText(27322 + i);
  return "Unknown";
}

// A field's rights as the create statement reads them back: the engine keeps 0 for read and
// write, 1 for read only, 2 for none.
DWORD fieldRightsValue(DWORD engineRights) { return engineRights == 2 ? 0 : engineRights == 1 ? 1 : 31; }

// The rows of one descriptor: a header carrying field 1's rights, a row for each further field.
// The password column stays blank: a structure table is an ordinary table any user reads, so a
// password is never written into it; a script that makes a table from the structure fills it in.
int writeSecRows(ResultTable& out, CursorObj* c, const ZqeSecDesc& s) {
  int res = out.append();
  if (res) return res;
  out.text(kSHeader, "Y");
  res = out.number(kSNum, s.number);
  if (!res) res = out.number(kSTable, std::int32_t(s.tableRights));
  if (!res) res = out.text(kSTableSym, rightsText(s.tableRights));
  if (!res) res = out.number(kSFam, s.familyRights);
  if (!res) res = out.text(kSFamSym, rightsText(s.familyRights));
  if (!res) res = out.number(kSField, 1);
  if (!res) res = out.number(kSFieldRights, std::int32_t(fieldRightsValue(s.fieldRights[0])));
  if (!res) res = out.text(kSFieldSym, rightsText(fieldRightsValue(s.fieldRights[0])));
  if (!res) res = out.post();
  const WORD fields = std::min<WORD>(c->fieldCount(), 256);
  for (WORD j = 2; j <= fields && !res; ++j) {
    if (out.append()) continue;
    const DWORD rights = fieldRightsValue(s.fieldRights[j - 1]);
    out.text(kSHeader, "N");
    res = out.number(kSField, j);
    if (!res) res = out.number(kSFieldRights, std::int32_t(rights));
    if (!res) res = out.text(kSFieldSym, rightsText(rights));
    if (!res) res = out.post();
  }
  return res;
}

// The auxiliary passwords' descriptors of the described table. An in-memory cursor warns 35192;
// a list that does not open is reported with 35083 and answers false.
bool writeSecStruct(CursorObj* c, const Destination& to) {
  const std::string table = c->link->tableName ? c->link->tableName : "";
  if (table.empty()) {
    kelWarnCode(kMsgClass, kInMemoryCursor, "enumSecStruct");
    return false;
  }
  ResultTable out;
  if (!out.make(to, kSecColumns, std::size(kSecColumns))) return false;
  hZqeCur list = 0;
  int res = Engine().securityList(c->link->database, table.c_str(), c->link->tableType, &list);
  if (res) {
    if (list) Engine().closeCursor(&list);
    kelWarnResultIn(res, kCtxEnum);
    return false;
  }
  ZqeSecDesc s;
  while (res == 0 && Engine().nextRecord(list, 0, reinterpret_cast<BYTE*>(&s), nullptr) == 0) {
    explicit_bzero(s.password, sizeof s.password);
    res = writeSecRows(out, c, s);
  }
  explicit_bzero(&s, sizeof s);
  Engine().closeCursor(&list);
  kelWarnResultIn(res, kCtxEnum);
  return true;
}

// The rights check of the security structure: every table right (35142, then 35083).
bool mayListSecurity(CursorObj* c) {
  if ((c->link->cursorProps.rights & 0x1F) == 0x1F) return true;
  kelWarnCode2(kMsgClass, kNoRights, "enumSecStruct", c->link->tableName ? c->link->tableName : "");
  kelWarnContext(kCtxEnum);
  return false;
}
bool writeSecStructChecked(CursorObj* c, const Destination& to) { return mayListSecurity(c) && writeSecStruct(c, to); }

// ---- Lists of the engine and the session ------------------------------------------------------

const Column kPropertyColumns[] = {{27223, nullptr, "A32"}, {27224, nullptr, "A64"}, {27225, nullptr, "A255"}};
const Column kOpenDatabaseColumns[] = {
    {27261, nullptr, "A32"}, {27262, nullptr, "A32"}, {27263, nullptr, "A32"}, {27264, nullptr, "A32"}};

std::string openModeText(LONG mode) { return resourceText(mode == 0 ? 27333 : 27334); }
std::string shareModeText(LONG mode) { return resourceText(mode == 0 ? 27335 : 27336); }

// Sixteen rows of the cursor's properties, each with the table's name; no row result is tested.
bool writeTableProperties(CursorObj* c, const std::string& name) {
  ResultTable out;
  if (!out.make(name, "", kPropertyColumns, std::size(kPropertyColumns))) return false;
  const ZqeCursorProps& p = c->link->cursorProps;
  const std::string table = ansi(std::string(p.tableName, strnlen(p.tableName, sizeof p.tableName)).c_str());
  auto number = [](unsigned v) { return std::to_string(v); };
  const std::pair<std::string, std::string> rows[] = {
      {resourceText(27226), table},
      {resourceText(27227), std::string(p.tableType, strnlen(p.tableType, sizeof p.tableType))},
      {resourceText(27228), number(p.fields)},
      {resourceText(27229), number(p.recSize)},
      {resourceText(27230), number(p.recBufSize)},
      {resourceText(27231), number(p.keySize)},
      {resourceText(27232), number(p.indexes)},
      {resourceText(27233), number(p.valChecks)},
      {resourceText(27234), number(p.refIntChecks)},
      {resourceText(27235), number(p.bookMarkSize)},
      {resourceText(27236), p.bookMarkStable ? "Yes" : "No"},
      {"BlockSize", number(p.blockSize)},
      {"TableLevel", number(p.tableLevel)},
      {"FilterCount", number(p.filters)},
      {resourceText(27237), openModeText(LONG(p.openMode))},
      {resourceText(27238), shareModeText(LONG(p.shareMode))},
  };
  for (const auto& [property, value] : rows) {
    out.append();
    out.text(1, table);
    out.text(2, property);
    out.text(3, value);
    out.post();
  }
  return true;
}

// One row per alias of the session whose database is open; a failing row ends the walk and is
// reported with 35083.
bool writeOpenDatabases(VNMSession* session, const std::string& name) {
  ResultTable out;
  if (!out.make(name, "", kOpenDatabaseColumns, std::size(kOpenDatabaseColumns))) return false;
  int res = 0;
  for (VNMAlias* a = session ? session->aliases : nullptr; a && !res; a = a->next) {
    if (!a->desc.name[0] || a->openCount == 0) continue;
    res = out.append();
    if (!res) res = out.text(1, a->desc.name);
    if (!res) res = out.text(2, a->desc.dbType[0] ? a->desc.dbType : "Standard");
    if (!res) res = out.text(3, shareModeText(a->shareMode));
    if (!res) res = out.text(4, openModeText(a->openMode));
    if (!res) res = out.post();
  }
  kelWarnResultIn(res, kCtxEnum);
  return res == 0;
}

// ---- Users, locks, aliases and the tables of a database ----------------------------------------

const Column kUserColumns[] = {
    {27250, nullptr, "A15"}, {27251, nullptr, "N"}, {27252, nullptr, "N"}, {27253, nullptr, "A22"}};
const Column kLockColumns[] = {{27267, nullptr, "A15"}, {27268, nullptr, "A32"}, {27269, nullptr, "N"},
                               {27270, nullptr, "N"},   {27271, nullptr, "N"}};
const Column kAliasColumns[] = {
    {27257, nullptr, "A32"}, {27258, nullptr, "A32"}, {27259, nullptr, "A255"}, {27260, nullptr, "A1"}};
const Column kAliasParamColumns[] = {{27254, nullptr, "A32"}, {27255, nullptr, "A32"}, {27256, nullptr, "A255"}};
const Column kDatabaseTableColumns[] = {{27265, nullptr, "A32"}, {27266, nullptr, "A255"}};

std::string fixedText(const char* field, std::size_t size) { return ansi(std::string(field, strnlen(field, size)).c_str()); }

void addText(D* arr, const std::string& text) { kelArrayAddText(arr, text.c_str()); }

// The engine's network users: their number, and each record to the visitor. The list is closed
// before the answer.
template <class F>
DWORD walkUsers(F visit) {
  hZqeCur list = 0;
  DWORD count = 0;
  Engine().userList(&list);
  if (list) Engine().recordCount(list, &count);
  ZqeUserRec u;
  while (count && Engine().nextRecord(list, 0, reinterpret_cast<BYTE*>(&u), nullptr) == 0) visit(u);
  if (list) Engine().closeCursor(&list);
  return count;
}

// 15: the users into a result table, made only when there is one; the answer is their number.
int seEnumUsers(int, A a, D* r) {
  const char* method = "enumUsers";
  MethodBracket bracket;
  const std::string name = resultName(a[0], method);
  hZqeCur probe = 0;
  DWORD count = 0;
  Engine().userList(&probe);
  if (probe) {
    Engine().recordCount(probe, &count);
    Engine().closeCursor(&probe);
  }
  if (count) {
    ResultTable out;
    if (out.make(name, "", kUserColumns, std::size(kUserColumns)))
      count = walkUsers([&](const ZqeUserRec& u) {
        out.append();
        out.text(1, fixedText(u.userName, sizeof u.userName));
        out.number(2, u.netSession);
        out.number(3, u.productClass);
        out.text(4, fixedText(u.serial, sizeof u.serial));
        out.post();
      });
  }
  return setLong(r, std::int32_t(count));
}

// 16: the user names into the Array, emptied first.
int seEnumUsersArray(int, A a, D* r) {
  MethodBracket bracket;
  D* arr = kelResolveOperand(a[0]);
  kelArrayClearElements(arr);
  const DWORD count = walkUsers([&](const ZqeUserRec& u) { addText(arr, fixedText(u.userName, sizeof u.userName)); });
  return setLong(r, std::int32_t(count));
}

std::string lockTypeText(WORD type) { return resourceText(type <= 7 ? 27337 + type : 27345); }

// 124: the locks on the cursor's table, of every user; the answer is the number of rows written.
int tcEnumLocks(int, A a, D* r) {
  const char* method = "enumLocks";
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  const std::string name = resultName(a[1], method);
  const bool dbase = strcasecmp(c->link->tableType, "DBASE") == 0;
  hZqeCur list = 0;
  int res = Engine().lockList(c->cursor(), dbase ? 0 : 1, 1, &list);
  LONG written = 0;
  if (!res) {
    ResultTable out;
    if (out.make(name, "", kLockColumns, std::size(kLockColumns))) {
      ZqeLockRec l;
      while (res == 0 && Engine().nextRecord(list, 0, reinterpret_cast<BYTE*>(&l), nullptr) == 0) {
        res = out.append();
        if (res) break;
        out.text(1, fixedText(l.userName, sizeof l.userName));
        out.number(3, l.netSession);
        out.number(4, l.session);
        out.wide(5, l.recNum);
        out.text(2, lockTypeText(l.lockType));
        res = out.post();
      }
      written = out.records();
    }
  }
  if (list) Engine().closeCursor(&list);
  kelWarnResultIn(res, kCtxEnum);
  return setLong(r, written);
}

// The aliases of a session with a name, in list order.
template <class F>
int walkAliases(VNMSession* session, F visit) {
  int res = 0;
  for (VNMAlias* al = session ? session->aliases : nullptr; al && !res; al = al->next)
    if (al->desc.name[0]) res = visit(al);
  return res;
}

// The optional parameters of the alias, one row each under the name the script gave; 37376 when
// the session has no such alias. No row result is tested.
int writeAliasParams(ResultTable& out, VNMSession* session, const std::string& alias) {
  VNMAlias* al = VNMfindDB(session, alias.c_str());
  if (!al) return VNM_INVALID_ALIAS;
  for (LONG i = 0; i < al->paramCount && al->paramDescs && al->paramValues; ++i) {
    char property[33] = {}, value[VNM_PARAM_VALUE + 1] = {};
    VNMgetOptParam(al->paramDescs, al->paramValues, i, property, value);
    out.append();
    out.text(1, alias);
    out.text(2, property);
    out.text(3, value);
    out.post();
  }
  return 0;
}

int writeAliasRow(ResultTable& out, VNMAlias* al) {
  int res = out.append();
  if (res) return res;
  out.text(1, al->desc.name);
  out.text(2, al->desc.dbType);
  out.text(3, al->desc.phyName);
  if (al->flags & VNMA_PROJECT) out.text(4, "Y");
  return out.post();
}

// 35 and 42: the aliases into one table.
template <int WithSession>
int seEnumAliasNames(int, A a, D* r) {
  const char* method = "enumAliasNames";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, method);
  const std::string name = resultName(a[WithSession], method);
  ResultTable out;
  if (!out.make(name, "", kAliasColumns, std::size(kAliasColumns), 1)) return setLogical(r, false);
  const int res = walkAliases(s->session, [&](VNMAlias* al) { return writeAliasRow(out, al); });
  kelWarnResultIn(res, kCtxEnum);
  return setLogical(r, res == 0);
}

// 37 and 44: the aliases into one table and their optional parameters into another; both are
// made and opened before anything is written.
template <int WithSession>
int seEnumAliasNamesParams(int, A a, D* r) {
  const char* method = "enumAliasNames";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, method);
  const std::string name = resultName(a[WithSession], method);
  const std::string paramsName = resultName(a[WithSession + 1], method);
  ResultTable out, params;
  if (!out.make(name, "", kAliasColumns, std::size(kAliasColumns), 1) ||
      !params.make(paramsName, "", kAliasParamColumns, std::size(kAliasParamColumns), 2))
    return setLogical(r, false);
  const int res = walkAliases(s->session, [&](VNMAlias* al) {
    writeAliasRow(out, al);
    return writeAliasParams(params, s->session, al->desc.name);
  });
  kelWarnResultIn(res, kCtxEnum);
  return setLogical(r, res == 0);
}

// 36 and 43: the alias names into the Array.
template <int WithSession>
int seEnumAliasNamesArray(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, "enumAliasNames");
  D* arr = kelResolveOperand(a[WithSession]);
  kelArrayClearElements(arr);
  walkAliases(s->session, [&](VNMAlias* al) {
    addText(arr, al->desc.name);
    return 0;
  });
  return setLogical(r, true);
}

// 39 and 46: the names of the aliases whose database is open into the Array.
template <int WithSession>
int seEnumOpenDatabasesArray(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, "enumOpenDatabases");
  D* arr = kelResolveOperand(a[WithSession]);
  kelArrayClearElements(arr);
  walkAliases(s->session, [&](VNMAlias* al) {
    if (al->openCount) addText(arr, al->desc.name);
    return 0;
  });
  return setLogical(r, true);
}

// 71 and 72: the optional parameters of one alias; the table stays, empty, for an unknown alias.
template <int WithSession>
int seEnumAliasLoginInfo(int, A a, D* r) {
  const char* method = "enumAliasLoginInfo";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, method);
  const std::string name = resultName(a[WithSession], method);
  const std::string alias = textArg(a[WithSession + 1], method);
  ResultTable out;
  if (!out.make(name, "", kAliasParamColumns, std::size(kAliasParamColumns), 2)) return setLogical(r, false);
  const int res = writeAliasParams(out, s->session, alias);
  kelWarnResultIn(res, kCtxEnum);
  return setLogical(r, res == 0);
}

// The files of a database that match the specification, each to the visitor (which answers 0 to
// go on). A database name with a colon that names no alias answers false before anything is done.
struct TableListing {
  VNMSession* session;
  std::string database, spec;
  bool known() const { return database.empty() || database[0] != ':' || VNMfindDB(session, database.c_str()); }
  template <class F>
  int list(F visit) const {
    const LONG kind = VNMfileObjFromName(session, database.c_str(), spec.c_str(), 0);
    PathSpec filter;
    const HWND window = session ? session->desktop : nullptr;
    int res = VNMbuildFileFilter(window, &filter, kind, database.c_str(), "", spec.c_str());
    if (res) return res;
    return VNMenumFiles(
        window,
        [](void*, LONG_PTR user, LPCSTR name) -> LONG { return (*reinterpret_cast<F*>(user))(name ? name : ""); },
        reinterpret_cast<LONG_PTR>(&visit), &filter);
  }
};

TableListing listingArgs(SessionObj* s, A a, int first, const char* method) {
  TableListing l{s->session, resultName(a[first], method), resultName(a[first + 1], method)};
  return l;
}

// 40 and 47: the tables of a database into a result table.
template <int WithSession>
int seEnumDatabaseTables(int, A a, D* r) {
  const char* method = "enumDatabaseTables";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, method);
  const std::string name = resultName(a[WithSession], method);
  const TableListing l = listingArgs(s, a, WithSession + 1, method);
  if (!l.known()) return setLogical(r, false);
  ResultTable out;
  if (!out.make(name, "", kDatabaseTableColumns, std::size(kDatabaseTableColumns), 2)) return setLogical(r, false);
  // Not built: the result link's flag that refuses characters its language driver lacks (the
  // run time's links never refuse them, so every listed name is stored).
  const int res = l.list([&](const std::string& table) -> LONG {
    LONG row = out.append();
    if (!row) row = out.text(1, l.database);
    if (!row) row = out.text(2, table);
    if (!row) row = out.post();
    if (row) kelWarnResultIn(int(row), kCtxEnum);
    return row;
  });
  kelWarnResultIn(res, kCtxEnum);
  return setLogical(r, res == 0);
}

// 41 and 48: the tables of a database into the Array, names that begin with a colon left out.
template <int WithSession>
int seEnumDatabaseTablesArray(int, A a, D* r) {
  const char* method = "enumDatabaseTables";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, method);
  D* arr = kelResolveOperand(a[WithSession]);
  kelArrayClearElements(arr);
  const TableListing l = listingArgs(s, a, WithSession + 1, method);
  if (!l.known()) return setLogical(r, false);
  const int res = l.list([&](const std::string& table) -> LONG {
    if (table[0] != ':') addText(arr, table);
    return 0;
  });
  kelWarnResultIn(res, kCtxEnum);
  return setLogical(r, res == 0);
}

// The name of a family member's kind.
const char* familyKindName(DWORD kind) {
  static const char* const names[] = {"Table", "Index", "Form", "Report", "ValCheck", "SecondaryIndex",
                                      "SecondaryIndex2", "Blobfile"};
  return kind >= 1 && kind <= std::size(names) ? names[kind - 1] : "Unknown";
}

// The text of a value, or false when it has none or does not convert.
bool readText(D* value, std::string* out) {
  D* v = kelResolveOperand(value);
  if (!kelIsAssigned(v)) return false;
  Temp s(kelInitString);
  try {
    kelAssign(s.v(), v, 0);
  } catch (const kelScriptError&) {
    return false;
  }
  if (!kelIsAssigned(s.v())) return false;
  *out = kelTextOf(s.v());
  return true;
}

// The files of a table's family into the DynArray: the file name as key, its kind's name as
// value. 0 or the failure's code.
int familyInto(DatabaseObj* db, D* nameValue, D* members) {
  std::string name;
  if (!readText(nameValue, &name)) return kCtxEnum;
  if (name.size() > 260) name.resize(260);
  TableObj t;
  int res = t.attach(db, name.c_str(), "");
  DatabaseObj* d = t.database;
  if (!res && (!d || !d->isOpen())) res = kCtxEnum;
  hZqeCur list = 0;
  if (!res) {
    std::string full;
    if (!kelResolveTableNameIn(d->session, d->db, t.name.c_str(), &full)) full = t.name;
    char type[32] = {};
    std::snprintf(type, sizeof type, "%s", t.type.c_str());
    kelDefaultTableType(full.c_str(), type, sizeof type);
    res = Engine().familyList(d->db, full.c_str(), type, &list);
  }
  DWORD count = 0;
  if (!res && list) Engine().recordCount(list, &count);
  ZqeFamilyRec member;
  while (count && Engine().nextRecord(list, 0, reinterpret_cast<BYTE*>(&member), nullptr) == 0) {
    const std::string file(member.fileName, strnlen(member.fileName, sizeof member.fileName));
    if (file.empty()) continue;
    Temp kind(kelInitString);
    kelAssignString(kind.v(), familyKindName(member.kind));
    kelDynSetItem(members, ansi(file.c_str()).c_str(), kind.v());
  }
  if (list) Engine().closeCursor(&list);
  t.unAttach(false);
  return res;
}

// 92 (DynArray, table name) and 93 (Database, DynArray, table name): the table's family. The
// form with a Database needs it open; failures are one warning each and answer false.
template <int WithDb>
int dbEnumFamily(int, A a, D* r) {
  kelClearErrorStack();
  DatabaseObj* db = nullptr;
  if (WithDb) {
    db = databaseOf(kelResolveOperand(a[0]));
    if (!db->isOpen()) {
      kelWarnCode(kMsgClass, kDbNotOpen);
      kelWarnContext(kCtxDatabase, "enumFamily");
      return setLogical(r, false);
    }
  }
  D* members = kelResolveOperand(a[WithDb]);
  if (members->classId != kelClassDynArray) return setLogical(r, false);
  kelDynEmpty(members);
  const int res = familyInto(db, a[WithDb + 1], members);
  if (res) kelWarnCode(kelResultClass(res), res);
  return setLogical(r, res == 0);
}

// 96: the properties of the open cursor's table.
int tcEnumTableProperties(int, A a, D* r) {
  const char* method = "enumTableProperties";
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  const std::string name = resultName(a[1], method);
  const bool answer = writeTableProperties(c, name);
  return setLogical(r, answer);
}

// 38 and 45: the open databases of the default Session, or of the Session given first.
template <int WithSession>
int seEnumOpenDatabases(int, A a, D* r) {
  const char* method = "enumOpenDatabases";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSession, method);
  const std::string name = resultName(a[WithSession], method);
  const bool answer = writeOpenDatabases(s->session, name);
  return setLogical(r, answer);
}

using Writer = bool (*)(CursorObj*, const Destination&);


std::string driverOf(CursorObj* c) {
  const char* ld = c->link->cursorProps.langDriver;
  return std::string(ld, strnlen(ld, sizeof c->link->cursorProps.langDriver));
}

// The forms with a result table's name, and those with a target TCursor (ToTarget), into which
// the structure goes as a temporary table.
template <Writer write, bool ToTarget = false>
int tcEnumStruct(int, A a, D* r, const char* method) {
  MethodBracket bracket;
  const std::string name = ToTarget ? std::string() : resultName(a[1], method);
  CursorObj* c = ready(a[0], method);
  CursorObj* target = ToTarget ? cursorOf(kelResolveOperand(a[1])) : nullptr;
  const bool answer = write(c, Destination{name, driverOf(c), target});
  return setLogical(r, answer);
}

template <Writer write, bool ToTarget = false>
int tbEnumStruct(int, A a, D* r, const char* method) {
  MethodBracket bracket;
  const std::string name = ToTarget ? std::string() : resultName(a[1], method);
  TableObj* t = tableAttached(a[0], method);
  CursorObj* target = ToTarget ? cursorOf(kelResolveOperand(a[1])) : nullptr;
  bool answer;
  {
    TableCursor tc(t);
    if (tc.res) kelMethodFailed(method);
    answer = write(&tc.c, Destination{name, driverOf(&tc.c), target});
  }
  return setLogical(r, answer);
}

int tcFieldStruct(int n, A a, D* r) { return tcEnumStruct<writeFieldStruct>(n, a, r, "enumFieldStruct"); }
int tcIndexStruct(int n, A a, D* r) { return tcEnumStruct<writeIndexStruct>(n, a, r, "enumIndexStruct"); }
int tcRefIntStruct(int n, A a, D* r) { return tcEnumStruct<writeRefIntStruct>(n, a, r, "enumRefIntStruct"); }
int tbRefIntStruct(int n, A a, D* r) { return tbEnumStruct<writeRefIntStruct>(n, a, r, "enumRefIntStruct"); }
int tbFieldStruct(int n, A a, D* r) { return tbEnumStruct<writeFieldStruct>(n, a, r, "enumFieldStruct"); }
int tbIndexStruct(int n, A a, D* r) { return tbEnumStruct<writeIndexStruct>(n, a, r, "enumIndexStruct"); }
int tcSecStruct(int n, A a, D* r) { return tcEnumStruct<writeSecStructChecked>(n, a, r, "enumSecStruct"); }
int tbSecStruct(int n, A a, D* r) { return tbEnumStruct<writeSecStructChecked>(n, a, r, "enumSecStruct"); }
int tcFieldStructTo(int n, A a, D* r) { return tcEnumStruct<writeFieldStruct, true>(n, a, r, "enumFieldStruct"); }
int tcIndexStructTo(int n, A a, D* r) { return tcEnumStruct<writeIndexStruct, true>(n, a, r, "enumIndexStruct"); }
int tcRefIntStructTo(int n, A a, D* r) { return tcEnumStruct<writeRefIntStruct, true>(n, a, r, "enumRefIntStruct"); }
int tcSecStructTo(int n, A a, D* r) { return tcEnumStruct<writeSecStructChecked, true>(n, a, r, "enumSecStruct"); }
int tbFieldStructTo(int n, A a, D* r) { return tbEnumStruct<writeFieldStruct, true>(n, a, r, "enumFieldStruct"); }
int tbIndexStructTo(int n, A a, D* r) { return tbEnumStruct<writeIndexStruct, true>(n, a, r, "enumIndexStruct"); }
int tbRefIntStructTo(int n, A a, D* r) { return tbEnumStruct<writeRefIntStruct, true>(n, a, r, "enumRefIntStruct"); }
int tbSecStructTo(int n, A a, D* r) { return tbEnumStruct<writeSecStructChecked, true>(n, a, r, "enumSecStruct"); }

// 16 to 19: the fields of the Query's answer; the forms without a Database use the standard one.
template <bool WithDb, bool ToTarget>
int qFieldStruct(int, A a, D* r) {
  const char* method = "enumFieldStruct";
  MethodBracket bracket;
  QueryObj* q = queryOf(kelResolveOperand(a[0]));
  D* where = a[WithDb ? 2 : 1];
  const std::string name = ToTarget ? std::string() : resultName(where, method);
  DatabaseObj* d = kelGetDefaultDatabase();
  if (WithDb) {
    d = databaseOf(kelResolveOperand(a[1]));
    if (!d->isOpen()) {
      kelWarnCode(kMsgClass, kDbNotOpen);
      kelMethodFailed(method);
    }
  }
  CursorObj* target = ToTarget ? cursorOf(kelResolveOperand(where)) : nullptr;
  return setLogical(r, writeAnswerFieldStruct(d, q, Destination{name, "", target}));
}

constexpr std::uint8_t T = kelClassTCursor, Tb = kelClassTable, S = kelClassSession, B = kelClassDatabase;

const kelRoutineBinding kBindings[] = {
    {B, 92, "enumFamily", dbEnumFamily<0>},
    {B, 93, "enumFamily", dbEnumFamily<1>},
    {T, 96, "enumTableProperties", tcEnumTableProperties},
    {S, 38, "EnumOpenDatabases", seEnumOpenDatabases<0>},
    {S, 45, "EnumOpenDatabases", seEnumOpenDatabases<1>},
    {S, 39, "EnumOpenDatabases", seEnumOpenDatabasesArray<0>},
    {S, 46, "EnumOpenDatabases", seEnumOpenDatabasesArray<1>},
    {S, 15, "enumUsers", seEnumUsers},
    {S, 16, "enumUsers", seEnumUsersArray},
    {T, 124, "enumLocks", tcEnumLocks},
    {S, 35, "EnumAliasNames", seEnumAliasNames<0>},
    {S, 42, "EnumAliasNames", seEnumAliasNames<1>},
    {S, 36, "EnumAliasNames", seEnumAliasNamesArray<0>},
    {S, 43, "EnumAliasNames", seEnumAliasNamesArray<1>},
    {S, 37, "EnumAliasNames", seEnumAliasNamesParams<0>},
    {S, 44, "EnumAliasNames", seEnumAliasNamesParams<1>},
    {S, 71, "EnumAliasLoginInfo", seEnumAliasLoginInfo<0>},
    {S, 72, "EnumAliasLoginInfo", seEnumAliasLoginInfo<1>},
    {S, 40, "EnumDatabaseTables", seEnumDatabaseTables<0>},
    {S, 47, "EnumDatabaseTables", seEnumDatabaseTables<1>},
    {S, 41, "EnumDatabaseTables", seEnumDatabaseTablesArray<0>},
    {S, 48, "EnumDatabaseTables", seEnumDatabaseTablesArray<1>},
    {T, 130, "enumFieldStruct", tcFieldStruct},
    {T, 131, "enumIndexStruct", tcIndexStruct},
    {T, 132, "enumRefIntStruct", tcRefIntStruct},
    {Tb, 109, "enumRefIntStruct", tbRefIntStruct},
    {Tb, 107, "enumFieldStruct", tbFieldStruct},
    {Tb, 108, "enumIndexStruct", tbIndexStruct},
    {T, 133, "enumSecStruct", tcSecStruct},
    {Tb, 110, "enumSecStruct", tbSecStruct},
    {T, 172, "enumFieldStruct", tcFieldStructTo},
    {T, 173, "enumIndexStruct", tcIndexStructTo},
    {T, 174, "enumRefIntStruct", tcRefIntStructTo},
    {T, 175, "enumSecStruct", tcSecStructTo},
    {Tb, 127, "enumFieldStruct", tbFieldStructTo},
    {Tb, 128, "enumIndexStruct", tbIndexStructTo},
    {Tb, 129, "enumRefIntStruct", tbRefIntStructTo},
    {Tb, 130, "enumSecStruct", tbSecStructTo},
    {kelClassQuery, 16, "enumFieldStruct", qFieldStruct<false, true>},
    {kelClassQuery, 17, "enumFieldStruct", qFieldStruct<false, false>},
    {kelClassQuery, 18, "enumFieldStruct", qFieldStruct<true, false>},
    {kelClassQuery, 19, "enumFieldStruct", qFieldStruct<true, true>},
};

}  // namespace krenumstruct

const kelRoutineBinding* kelStructEnumBindings(int* count) {
  *count = int(std::size(krenumstruct::kBindings));
  return krenumstruct::kBindings;
}

}  // namespace keldb
