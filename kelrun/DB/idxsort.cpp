// The index and sort statements of Kelscript: the Database procedures their compiled clauses call
// (a start, one procedure per clause, an end), the requests they fill, and the runs that add the
// index or sort the table. dBASE index names and key expressions follow that format's rules.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "kelrun/RTL/common.h"

namespace keldb {

namespace kridxsort {

using A = kelDatum* const*;
using D = kelDatum;

// kIndexFailed and kSortFailed double as results within this code. runIndex tells kIndexFailed
// apart from engine codes and then adds only the context.
constexpr int kCtxIndex = 35079, kCtxSort = 35080, kIndexFailed = 35115, kIndexStart = 35117, kSortStart = 35116,
              kSortFailed = 35114, kNativeNameField = 35160, kNativeNotField = 35193, kIndexExists = 35206,
              kNotSortable = 35147;

// Gathers the clauses of one index statement until runIndex uses them. A field given by name puts
// 0 in numbers as a placeholder and its name in names: the fields City, 3, Zip give numbers {0, 3,
// 0} and names {City, Zip}. Names become numbers only in runIndex, where a cursor is open.
struct IndexRequest {
  CursorObj* cursor = nullptr;  // borrowed
  TableObj* table = nullptr;    // borrowed
  DatabaseObj* database = nullptr;
  std::string name, type, user;
  // Starts zeroed, so a flag whose clause is absent stays off. The flag clauses write straight
  // into it.
  ZqeIndexDesc desc{};
  std::vector<WORD> numbers;
  std::vector<std::string> names;  // the fields given by name, in order
};
// numbers, orders and byName run in parallel, one entry per sort field, while names holds only the
// fields given by name. Descending City, then ascending 2 gives numbers {0, 2}, orders {1, 0},
// byName {true, false} and names {City}.
struct SortRequest {
  CursorObj* cursor = nullptr;
  TableObj* table = nullptr;
  DatabaseObj* database = nullptr;
  std::string source, type, destination;
  std::vector<WORD> numbers;
  std::vector<std::string> names;
  std::vector<WORD> orders;
  std::vector<bool> byName;
};
// The clause procedures receive no handle to the statement, so the pending request lives here
// between start and end. There is room for one: a second start replaces it.
std::unique_ptr<IndexRequest> gIndex;
std::unique_ptr<SortRequest> gSort;

// An unassigned value or a failed conversion gives an empty text, which the requests treat the
// same as a clause that was not given.
std::string textOf(D* v) {
  D* x = kelResolveOperand(v);
  if (!kelIsAssigned(x)) return std::string();
  try {
    Temp s(kelInitString);
    kelAssign(s.v(), x, 0);
    return kelTextOf(s.v());
  } catch (const kelScriptError&) {
    return std::string();
  }
}
// The class alone decides, not the content: a String "3" is a field name and a number 3 a field
// number.
bool isName(D* v) {
  D* x = kelResolveOperand(v);
  return x->classId == kelClassString || x->classId == kelClassMemo || x->classId == kelClassValueProp;
}
// 0 means no number, for an unassigned value as well as a failed conversion. Field numbers start
// at 1, so the field clauses can drop it.
WORD numberOf(D* v) {
  D* x = kelResolveOperand(v);
  if (!kelIsAssigned(x)) return 0;
  try {
    Temp s(kelInitSmallInt);
    kelAssign(s.v(), x, 0);
    return WORD(kelSmallIntValue(s.v()));
  } catch (const kelScriptError&) {
    return 0;
  }
}
// Cuts the text to size - 1 characters and always terminates it. The "%s" keeps percent signs in a
// name or key expression from being read as formats.
void copyText(char* to, std::size_t size, const std::string& text) { std::snprintf(to, size, "%s", text.c_str()); }

// ---- Index statement --------------------------------------------------------------------------

int ixStart(int, A, D*) {
  // The matching kelMethodLeave is in ixEnd, so one bracket spans all clauses of the statement.
  kelMethodEnter();
  gIndex = std::make_unique<IndexRequest>();
  if (!gIndex) {
    kelWarnResultIn(kIndexStart, kCtxIndex);
    kelMethodLeave();
  }
  return 1;
}
// N is the routine number of the binding and selects the clause. Clauses only record what they are
// given, mostly unchecked, and do nothing when no request is pending.
template <int N>
int ixClause(int, A a, D*) {
  IndexRequest* r = gIndex.get();
  if (!r) return 1;
  ZqeIndexDesc& d = r->desc;
  switch (N) {
    case 59: r->database = databaseOf(kelResolveOperand(a[0])); break;
    case 60: r->name = textOf(a[0]); break;
    case 61: r->cursor = cursorOf(kelResolveOperand(a[0])); break;
    case 62: r->table = tableOf(kelResolveOperand(a[0])); break;
    case 64: r->type = textOf(a[0]); break;
    case 65: r->user = textOf(a[0]); break;
    case 66:
      if (isName(a[0])) {
        r->names.push_back(textOf(a[0]));
        r->numbers.push_back(0);
      } else if (WORD n = numberOf(a[0]); n) {
        bool present = false;
        // A field number given twice is kept once. The 0 placeholders of named fields can't match,
        // since n is not 0 here.
        for (WORD k : r->numbers) present = present || k == n;
        if (!present) r->numbers.push_back(n);
      }
      break;
    case 67: d.maintained = 1; break;
    case 68: d.descending = 1; break;
    case 69: d.primary = 1; break;
    case 70: d.unique = 1; break;
    case 71:
      copyText(d.keyExp, sizeof d.keyExp, textOf(a[0]));
      d.expIdx = 1;
      break;
    case 72:
      copyText(d.keyCond, sizeof d.keyCond, textOf(a[0]));
      d.subset = 1;
      break;
    case 73:
      copyText(d.tagName, sizeof d.tagName, textOf(a[0]));
      // A tag implies the dBASE type only while no type is known. A type clause overwrites the
      // type whenever it comes, so the order of the two clauses doesn't matter.
      if (r->type.empty()) r->type = "DBASE";
      break;
    case 74: d.caseInsensitive = 1; break;
  }
  return 1;
}
// kel$SetIndexID: a text names the index, any other value is its id.
int ixName(int, A a, D*) {
  if (!gIndex) return 1;
  if (isName(a[0]))
    copyText(gIndex->desc.name, sizeof gIndex->desc.name, textOf(a[0]));
  else
    gIndex->desc.indexId = numberOf(a[0]);
  return 1;
}

// The naming and keys of a native index: a case-sensitive index on one field carries the
// field's name; a case-insensitive one may not.
int nativeIndexName(CursorObj* c, ZqeIndexDesc& d) {
  // Primary indexes and keys of more than one field pass without any check of the name.
  if (d.primary || d.keyFieldCount != 1) return 0;
  const char* f = FMnameOfField(c->link, d.keyFields[0]);
  const std::string field = f ? f : "";
  if (!d.caseInsensitive) {
    // The empty name is filled in before the comparison, so an unnamed index on City becomes
    // "City". A given name must match the field apart from case: "ByCity" on City is refused.
    if (!d.name[0]) copyText(d.name, sizeof d.name, field);
    if (strcasecmp(d.name, field.c_str()) != 0) {
      kelWarnCode2(kMsgClass, kNativeNameField, d.name, field.c_str());
      return kIndexFailed;
    }
  } else if (strcasecmp(d.name, field.c_str()) == 0) {
    kelWarnCode(kMsgClass, kNativeNotField, d.name);
    return kIndexFailed;
  }
  return 0;
}

// A dBASE index like the request: the same tag, or for a single index the same file name.
bool dbaseIndexLike(CursorObj* c, const ZqeIndexDesc& want, ZqeIndexDesc* out) {
  // Cuts off the directory or alias, so "C:\DATA\ZIP.NDX" and "ZIP.NDX" compare as the same file.
  auto fileOf = [](const char* n) {
    const std::string s = n;
    const std::size_t slash = s.find_last_of("\\/:");
    return slash == std::string::npos ? s : s.substr(slash + 1);
  };
  // Index positions start at 1. The count comes from the link's cursor properties, which is why
  // runIndex renews them after adding an index.
  for (WORD i = 1; i <= c->link->cursorProps.indexes; ++i) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    if (Engine().indexDescAt(c->cursor(), i, &d) != 0) continue;
    // With a tag wanted, only tags are compared. Without one, entries that carry a tag are passed
    // over and the bare file names decide, ignoring case.
    const bool same = want.tagName[0] ? strcasecmp(d.tagName, want.tagName) == 0
                                      : !d.tagName[0] && strcasecmp(fileOf(d.name).c_str(), fileOf(want.name).c_str()) == 0;
    if (same) {
      *out = d;
      return true;
    }
  }
  return false;
}

// Carries out the collected request: find or open a cursor, turn the fields into numbers, settle
// name and key for the table's format, drop an index that is in the way, then add the new one.
// Each step runs only while res is 0, and the clean-up at the end always runs.
int runIndex() {
  // Moving the request out leaves gIndex empty on every path, so later clauses can't add to a
  // statement already run.
  std::unique_ptr<IndexRequest> r = std::move(gIndex);
  if (!r) return 1;
  // own and temp stand in when the script gave no usable Table or TCursor. The script's own
  // objects are only borrowed and are not closed here.
  TableObj own;
  TableObj* table = r->table;
  CursorObj temp;
  CursorObj* c = r->cursor && r->cursor->isOpen() ? r->cursor : nullptr;
  int res = 0;
  if (!c) {
    if (!table || !table->attached()) {
      res = own.attach(r->database, r->name.c_str(), r->type.c_str());
      table = &own;
    }
    if (res == 0) res = temp.openTable(table, table->database, true);
    // temp may have failed to open at this point. Everything below that reads c->link is guarded
    // by res == 0.
    c = &temp;
  }
  // All five low bits of the rights must be set; 0x0f, for example, is refused.
  if (res == 0 && (c->link->cursorProps.rights & 0x1f) != 0x1f) {
    kelWarnCode2(kMsgClass, kNoRights, "Index", c->link->tableName);
    res = kIndexFailed;
  }
  ZqeIndexDesc d = r->desc;
  bool dbase = false;
  if (res == 0) {
    std::size_t named = 0;
    // The key fields are rebuilt from the request: numbers are taken as they are, and each 0 takes
    // the next entry of names. A bad name sets res but doesn't stop the loop, so every one gets
    // its warning. At most 16 fields are taken.
    d.keyFieldCount = 0;
    for (std::size_t i = 0; i < r->numbers.size() && d.keyFieldCount < 16; ++i) {
      WORD n = r->numbers[i];
      if (!n && named < r->names.size()) {
        n = FMfieldNumber(c->link, r->names[named].c_str(), 1);
        if (!n) {
          kelWarnCode2(kMsgClass, kNoFieldName, r->names[named].c_str(), c->link->tableName);
          res = kIndexFailed;
        } else if (FMfieldType(c->link, n) == ZQE_FLD_BLOB) {
          kelWarnCode2(kMsgClass, kNotSortable, r->names[named].c_str(), "Memo");
          res = kIndexFailed;
        }
        ++named;
      }
      if (n) d.keyFields[d.keyFieldCount++] = n;
    }
    // Must come before kelPlanDbaseIndex, which branches on maintained: a primary index on one
    // field thereby gets a tag instead of an .NDX file of its own.
    if (d.primary) d.unique = d.maintained = 1;
    // The type of the open table decides here, not the type named in the statement.
    if (res == 0 && strcasecmp(c->link->tableType, "DBASE") == 0) {
      // dBASE: the index file and key expression follow that format's rules, from the key
      // fields' names and types.
      std::vector<std::pair<std::string, WORD>> keys;
      for (WORD i = 0; i < d.keyFieldCount; ++i) {
        const char* f = FMnameOfField(c->link, d.keyFields[i]);
        keys.emplace_back(f ? f : "", FMfieldType(c->link, d.keyFields[i]));
      }
      res = kelPlanDbaseIndex(c->link->tableName, keys, &d);
      dbase = true;
    } else if (res == 0) {
      res = nativeIndexName(c, d);
    }
  }
  if (res == 0 && !dbase) {
    // Reached by a key of several fields or a case-insensitive one that was given no name;
    // nativeIndexName fills in a name only for a case-sensitive key on one field.
    if (!d.primary && !d.name[0]) res = kIndexFailed;
  }
  if (res == 0) {
    ZqeIndexDesc existing;
    if (dbase && dbaseIndexLike(c, d, &existing)) {
      // A dBASE index of that file or tag is made again, after a warning.
      kelWarnCode2(kMsgClass, kIndexExists, d.tagName[0] ? d.tagName : d.name, c->link->tableName);
      // The delete uses the name, tag and id of the index that was found, since the requested name
      // may differ from it in case or directory.
      const int dropped = ZqeDeleteIndex(c->link->database, c->cursor(), nullptr, nullptr, existing.name,
                                         existing.tagName, existing.indexId);
      if (dropped) res = dropped;
    } else if (!dbase && c->findIndex(d.primary ? "" : d.name, d.tagName, &existing) && !d.primary &&
               existing.name[0]) {
      // The index is made again.
      const hZqeDb db = c->link->database;
      const int dropped =
          ZqeDeleteIndex(db, c->cursor(), nullptr, nullptr, existing.name, existing.tagName, existing.indexId);
      if (dropped) res = dropped;
    }
  }
  if (res == 0) {
    res = ZqeAddIndex(c->link->database, c->cursor(), nullptr, nullptr, &d, nullptr);
    if (res == 0) {
      // The table now has another index, so the properties kept in the link are read again and
      // FMnewCurProps is told, or the index count there would be out of date.
      Engine().cursorProps(c->cursor(), &c->link->cursorProps);
      FMnewCurProps(c->link);
    }
  }
  // The cursor is closed before the Table it was opened on is unattached. Both calls are made even
  // when temp and own were never used.
  temp.close(false);
  own.unAttach(false);
  if (res == kIndexFailed)
    kelWarnContext(kCtxIndex);
  else if (res)
    kelWarnResultIn(res, kCtxIndex);
  return res;
}
int ixEnd(int, A, D* r) {
  // The statement's result doesn't depend on res: a failure reaches the script as warnings raised
  // by runIndex.
  const int res = runIndex();
  kelMethodLeave();
  (void)r;
  return res == 0 ? 1 : 1;
}

// ---- Sort statement ---------------------------------------------------------------------------

int soStart(int, A, D*) {
  // Left again in soEnd, after the sort has run.
  kelMethodEnter();
  gSort = std::make_unique<SortRequest>();
  if (!gSort) {
    kelWarnResultIn(kSortStart, kCtxSort);
    kelMethodLeave();
  }
  return 1;
}
// N is the routine number, as in ixClause. Unlike the index clauses, the source and destination
// clauses check at once that a cursor is open or a Table attached.
template <int N>
int soClause(int, A a, D*) {
  SortRequest* r = gSort.get();
  if (!r) return 1;
  switch (N) {
    case 77: {
      CursorObj* c = cursorOf(kelResolveOperand(a[0]));
      // A closed cursor is warned about and not recorded, so a cursor found in the request was
      // open when its clause ran.
      if (!c->isOpen()) {
        kelWarnCode(kMsgClass, kCursorNotOpen);
        break;
      }
      r->cursor = c;
      break;
    }
    case 78: {
      TableObj* t = tableOf(kelResolveOperand(a[0]));
      // A second source Table or an unattached one gives up the whole request, not just this
      // clause.
      if (r->table || !t->attached()) {
        if (!t->attached()) kelWarnCode(kMsgClass, kTableNotAttached);
        gSort.reset();
        kelMethodFailed("sort");
      }
      r->table = t;
      break;
    }
    case 79: r->source = textOf(a[0]); break;
    // If the destination stays empty, sortInto passes none to the engine and the table is sorted
    // into itself.
    case 80: r->destination = textOf(a[0]); break;
    case 81: {
      TableObj* t = tableOf(kelResolveOperand(a[0]));
      if (!t->attached())
        kelWarnCode(kMsgClass, kTableNotAttached);
      else
        r->destination = t->name;
      break;
    }
    case 82: r->type = textOf(a[0]); break;
    case 83: r->database = databaseOf(kelResolveOperand(a[0])); break;
    case 84:
    case 85: {
      // Ascending and descending clauses share this case, so fields keep the order of the
      // statement whichever way each one sorts.
      const WORD order = N == 85 ? 1 : 0;
      if (isName(a[0])) {
        r->names.push_back(textOf(a[0]));
        r->numbers.push_back(0);
        r->orders.push_back(order);
        r->byName.push_back(true);
      } else if (WORD n = numberOf(a[0]); n) {
        bool present = false;
        // Only numbers are compared with numbers, and the first mention wins: ascending 2 followed
        // by descending 2 stays ascending.
        for (std::size_t k = 0; k < r->numbers.size(); ++k) present = present || (!r->byName[k] && r->numbers[k] == n);
        if (!present) {
          r->numbers.push_back(n);
          r->orders.push_back(order);
          r->byName.push_back(false);
        }
      }
      break;
    }
  }
  return 1;
}

// Resolves the fields of the request on an open cursor, then sorts through the script's cursor or,
// without one, by the name of the Table. With no request pending it warns and returns 1.
int runSort() {
  std::unique_ptr<SortRequest> r = std::move(gSort);
  if (!r) {
    kelWarnCode2(kMsgClass, kSortFailed, " ", " ");
    kelWarnContext(kCtxSort);
    return 1;
  }
  TableObj own;
  TableObj* table = r->table;
  CursorObj temp;
  CursorObj* c = r->cursor;
  int res = 0;
  if (!c) {
    if (!table) {
      res = own.attach(r->database, r->source.c_str(), r->type.c_str());
      table = &own;
      if (res) kelWarnResultIn(res, kCtxSort);
    }
    if (res == 0) {
      // This cursor serves to look up the fields of a table given as a Table or by name; the sort
      // itself doesn't use it.
      res = temp.openTable(table, table->database, true);
      if (res) kelWarnResult(res);
    }
    c = &temp;
  }
  // Copied now for the failure warning at the end, because temp may be closed by then. The open
  // table's name comes first, then the Table's, then the text of the statement.
  std::string source = c->isOpen() && c->link->tableName ? c->link->tableName : table ? table->name : r->source;
  if (res == 0) {
    std::vector<WORD> nums, orders;
    if (r->numbers.empty()) {
      // No field given: every field, ascending, in field order.
      for (WORD i = 1; i <= c->fieldCount(); ++i) {
        nums.push_back(i);
        orders.push_back(0);
      }
    }
    std::size_t named = 0;
    for (std::size_t i = 0; i < r->numbers.size(); ++i) {
      WORD n = r->numbers[i];
      if (r->byName[i]) {
        // named moves on even when the lookup fails, so the next named field still gets its own
        // name. With City as field 4, numbers {0, 2} and orders {1, 0} become nums {4, 2} with the
        // same orders.
        const std::string& name = r->names[named++];
        n = FMfieldNumber(c->link, name.c_str(), 1);
        if (!n) {
          kelWarnCode2(kMsgClass, kNoFieldName, name.c_str(), c->link->tableName);
          kelWarnContext(kCtxSort);
          res = kSortFailed;
          // Going on with the next field gives every bad name its warning; res keeps the sort from
          // running.
          continue;
        }
        if (FMfieldType(c->link, n) == ZQE_FLD_BLOB) {
          kelWarnCode2(kMsgClass, kNotSortable, name.c_str(), "Memo");
          res = kSortFailed;
          continue;
        }
      }
      nums.push_back(n);
      orders.push_back(r->orders[i]);
    }
    if (res == 0) {
      // Without a TCursor of the script's the Table sorts its whole table.
      if (!r->cursor) temp.close(false);
      // A script's cursor sorts through a clone of itself, a Table through its name alone, so only
      // the first is bound to what the cursor shows.
      res = r->cursor ? kelCursorSortTo(c, r->destination, nums, orders)
                      : kelTableSortTo(table, r->destination, nums, orders);
      if (res) kelWarnResult(res);
    }
  }
  temp.close(false);
  own.unAttach(false);
  if (res) {
    // Comes on top of the more specific warnings above and names both tables, with a blank in
    // place of an empty name.
    kelWarnCode2(kMsgClass, kSortFailed, source.empty() ? " " : source.c_str(),
                 r->destination.empty() ? " " : r->destination.c_str());
    kelWarnContext(kCtxSort);
  }
  return res;
}
int soEnd(int, A, D*) {
  // The result is not used: the statement returns 1 either way and failures show as warnings.
  runSort();
  kelMethodLeave();
  return 1;
}

constexpr std::uint8_t B = kelClassDatabase;
// The template argument must equal the number in its row, because the switch in ixClause and
// soClause selects by it; a mismatch would run another clause or none. Rows that share a name take
// the same clause with a different argument, such as rows 60 to 62 with a text, a TCursor and a
// Table.
const kelRoutineBinding kBindings[] = {
    {B, 57, "kel$StartIndex", ixStart},
    {B, 58, "kel$EndIndex", ixEnd},
    {B, 59, "kel$SetIndexDataBase", ixClause<59>},
    {B, 60, "kel$SetIndexSrcTable", ixClause<60>},
    {B, 61, "kel$SetIndexSrcTable", ixClause<61>},
    {B, 62, "kel$SetIndexSrcTable", ixClause<62>},
    {B, 63, "kel$SetIndexID", ixName},
    {B, 64, "kel$SetIndexTabletype", ixClause<64>},
    {B, 65, "kel$SetIndexUsername", ixClause<65>},
    {B, 66, "kel$SetIndexField", ixClause<66>},
    {B, 67, "kel$SetIndexMaintained", ixClause<67>},
    {B, 68, "kel$SetIndexDescending", ixClause<68>},
    {B, 69, "kel$SetIndexPrimary", ixClause<69>},
    {B, 70, "kel$SetIndexUnique", ixClause<70>},
    {B, 71, "kel$SetIndexExpIdx", ixClause<71>},
    {B, 72, "kel$SetIndexSubset", ixClause<72>},
    {B, 73, "kel$SetIndexTagName", ixClause<73>},
    {B, 74, "kel$SetIndexCaseInsensitive", ixClause<74>},
    {B, 75, "kel$StartSort", soStart},
    {B, 76, "kel$EndSort", soEnd},
    {B, 77, "kel$setSortSrcTable", soClause<77>},
    {B, 78, "kel$setSortSrcTable", soClause<78>},
    {B, 79, "kel$setSortSrcTable", soClause<79>},
    {B, 80, "kel$setSortDestTable", soClause<80>},
    {B, 81, "kel$setSortDestTable", soClause<81>},
    {B, 82, "kel$setSortTabletype", soClause<82>},
    {B, 83, "kel$setSortDataBase", soClause<83>},
    {B, 84, "kel$setSortAscending", soClause<84>},
    {B, 85, "kel$setSortDescending", soClause<85>},
};

}  // namespace kridxsort

// The dBASE index file and key of an index statement, on the names alone: a single-field index
// that is not maintained keys on the field's name and lives in an .NDX file (the table's name
// with "ndx" without an index name, the index name with ".ndx" appended); an index with a tag
// goes into the production .MDX file, and is maintained when that file is the table's own; any
// other index needs a tag ("KM1" for a primary index) and keys on its fields joined by "+",
// dates as DTOS(name) and numbers as STR(name). 0, or 35115 for an index that cannot be made.
int kelPlanDbaseIndex(const std::string& table, const std::vector<std::pair<std::string, WORD>>& fields,
                      ZqeIndexDesc* d) {
  // A dot before the last separator belongs to a directory: "C:\A.B\CITY" has no extension,
  // "C:\A.B\CITY.DBF" has one.
  auto extensionAt = [](const std::string& n) {
    const std::size_t slash = n.find_last_of("\\/:"), dot = n.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string::npos : dot;
  };
  // Replaces an extension or adds a missing one: "CITY.DBF" and "CITY" both become "CITY.ndx" for
  // "ndx".
  auto withExtension = [&](const std::string& n, const char* ext) {
    const std::size_t dot = extensionAt(n);
    return (dot == std::string::npos ? n : n.substr(0, dot)) + "." + ext;
  };
  // Strips directory and extension, so "C:\DATA\CITY.DBF" and "CITY.mdx" both give "CITY".
  auto baseOf = [&](const std::string& n) {
    const std::size_t slash = n.find_last_of("\\/:");
    std::string b = slash == std::string::npos ? n : n.substr(slash + 1);
    const std::size_t dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
  };
  std::string index = d->name;
  const bool tag = d->tagName[0] != 0;
  // The caller must have settled maintained already. A maintained single field goes on to the tag
  // rules below, as does any key with several fields.
  if (fields.size() == 1 && !d->maintained) {
    kridxsort::copyText(d->keyExp, sizeof d->keyExp, fields[0].first);
    d->expIdx = 1;
    // The key is now the expression, so the field list is emptied.
    d->keyFieldCount = 0;
    // For table "CITY.DBF" an unnamed index becomes "CITY.ndx", or "CITY.mdx" with a tag. The name
    // "ZIP" becomes "ZIP.ndx" without a tag and stays "ZIP" with one, which counts as an .MDX file
    // below.
    if (index.empty())
      index = withExtension(table, tag ? "mdx" : "ndx");
    else if (extensionAt(index) == std::string::npos && !tag)
      index += ".ndx";
    const std::size_t dot = extensionAt(index);
    const bool mdx = dot == std::string::npos || strcasecmp(index.c_str() + dot, ".MDX") == 0;
    // All three must hold: an .MDX file, the table's base name and a tag. Tag T in "CITY.mdx" on
    // "CITY.DBF" is maintained; the same tag in "OTHER.mdx" is not.
    d->maintained = mdx && strcasecmp(baseOf(index).c_str(), baseOf(table).c_str()) == 0 && tag ? 1 : 0;
    kridxsort::copyText(d->name, sizeof d->name, index);
    return 0;
  }
  if (d->primary && !tag) kridxsort::copyText(d->tagName, sizeof d->tagName, "KM1");
  // Only a primary index gets a tag by default, so a non-primary one on several fields without a
  // tag fails here.
  if (!d->tagName[0]) return kridxsort::kIndexFailed;
  std::string key;
  // Dates and numbers are turned into text so that "+" joins all parts as characters: alpha Name,
  // date Born and number Qty give "Name+DTOS(Born)+STR(Qty)". A field of another type adds no
  // term.
  for (const auto& [name, type] : fields) {
    std::string term;
    if (type == ZQE_FLD_ALPHA)
      term = name;
    else if (type == ZQE_FLD_DATE || type == ZQE_FLD_TIMESTAMP)
      term = "DTOS(" + name + ")";
    else if (type == ZQE_FLD_SHORT || type == ZQE_FLD_LONG || type == ZQE_FLD_NUMBER || type == ZQE_FLD_BCD ||
             type == ZQE_FLD_USHORT || type == ZQE_FLD_ULONG)
      term = "STR(" + name + ")";
    if (term.empty()) continue;
    key += (key.empty() ? "" : "+") + term;
  }
  kridxsort::copyText(d->keyExp, sizeof d->keyExp, key);
  d->expIdx = 1;
  return 0;
}

// Like kelFilterSortBindings, hands out a static table and its size; the caller must not free it.
const kelRoutineBinding* kelStatementBindings(int* count) {
  *count = int(std::size(kridxsort::kBindings));
  return kridxsort::kBindings;
}

}  // namespace keldb
