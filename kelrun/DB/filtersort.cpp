// Generic filters read back from a TCursor and kept by a Table, and sorting a TCursor's table
// into another table.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "coresvc/fltstruct.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"

namespace keldb {

// Gives one text per field, so the text of field n sits at index n - 1. A field with no expression
// gives an empty text, which keeps that alignment. Without a link or a filter the vector has no
// entries at all, and cursorCriteria passes that on as an empty set of criteria.
std::vector<std::string> CursorObj::filterTexts() const {
  std::vector<std::string> out;
  if (!link || !link->filter) return out;
  for (WORD n = 1; n <= fieldCount(); ++n) {
    const char* e = FLgetFldFilterExpr(link->filter, n);
    out.push_back(e ? e : "");
  }
  return out;
}

// Turns the criteria a Table keeps into field numbers of this cursor and hands them to setFilter
// in one call. A criterion whose field can't be found is warned about and left out; the others
// still apply.
int CursorObj::applyTableFilter(const std::vector<std::pair<std::string, std::string>>& criteria) {
  std::vector<std::pair<WORD, std::string>> byNumber;
  for (const auto& [field, text] : criteria) {
    // The name is tried before the digits, so a field really named "3" is found ahead of field
    // number 3.
    WORD n = FMfieldNumber(link, field.c_str(), 1);
    if (!n) {
      // A name of digits counts as a field number.
      char* end = nullptr;
      // The whole text must be digits that strtol consumes and the number must be a field of this
      // table: with 5 fields "3" gives field 3, while "9" and "3a" end in the warning below. An
      // empty text reads as 0 and fails the k >= 1 test.
      long k = std::strtol(field.c_str(), &end, 10);
      if (end && !*end && k >= 1 && k <= fieldCount()) n = WORD(k);
    }
    if (!n) {
      kelWarnCode2(kMsgClass, kNoFieldName, field.c_str(), link->tableName);
      continue;
    }
    byNumber.push_back({n, text});
  }
  return setFilter(byNumber);
}

namespace krfiltersort {

using A = kelDatum* const*;
using D = kelDatum;

// Field numbers start at 1 and fieldDescs at 0. The result is empty for a number out of range or a
// link without descriptions, and cursorCriteria then uses the number as text. The link itself must
// exist.
std::string fieldNameOf(CursorObj* c, WORD n) {
  return c->link->fieldDescs && n >= 1 && n <= c->fieldCount() ? c->link->fieldDescs[n - 1].name : "";
}

// The criteria of a filter as (field name or number text, criterion) pairs, in field order.
using Criteria = std::vector<std::pair<std::string, std::string>>;

// Writes criteria out in the forms of getGenFilter; numbered: a position for each entry by
// field number (TCursor), else by order (Table).
void toDynArray(D* dyn, const Criteria& c) {
  D* d = kelResolveOperand(dyn);
  // The old items go first, so afterwards the DynArray holds only fields that have a criterion,
  // with the field text as key.
  kelDynEmpty(d);
  for (const auto& [field, text] : c) {
    if (text.empty()) continue;
    Temp v(kelInitString);
    kelAssignString(v.v(), text.c_str());
    kelDynSetItem(d, field.c_str(), v.v());
  }
}
// Lays the criteria out by position, with the field texts in a second array when one is passed. An
// empty criterion keeps its slot: a cursor with three fields and only ">5" on field 2, Qty, gives
// {"", ">5", ""} and {"", "Qty", ""}. A fixed array keeps its size, and entries beyond it are
// dropped.
int toArray(D* arr, const Criteria& c, bool second, D* fields) {
  D* a = kelResolveOperand(arr);
  D* f = fields ? kelResolveOperand(fields) : nullptr;
  for (D* x : {a, f}) {
    if (!x) continue;
    if (kelArrayIsResizable(x)) {
      kelArrayReSize(x, 0);
      // A count of 0 from the resize is a failure only when there are entries to store; for no
      // criteria it is the expected size.
      if (kelArrayReSize(x, std::uint32_t(c.size())) == 0 && !c.empty()) return kInternal;
    }
    // Every slot is blanked before the criteria are stored. The loop below skips empty criteria,
    // so without this a fixed array would keep old texts at those places and past the last entry.
    for (std::uint32_t i = 0; i < kelArrayCount(x); i++) {
      Temp e(kelInitString);
      kelAssignString(e.v(), "");
      kelArrayStoreAt(x, i, e.v());
    }
  }
  (void)second;
  for (std::uint32_t i = 0; i < c.size(); i++) {
    if (c[i].second.empty()) continue;
    if (i < kelArrayCount(a)) {
      Temp e(kelInitString);
      kelAssignString(e.v(), c[i].second.c_str());
      kelArrayStoreAt(a, i, e.v());
    }
    if (f && i < kelArrayCount(f)) {
      Temp e(kelInitString);
      kelAssignString(e.v(), c[i].first.c_str());
      kelArrayStoreAt(f, i, e.v());
    }
  }
  return 0;
}
// Joins the non-empty criteria with a separator after each part, the last one included: ">5" on
// Qty gives "Qty | >5 | ".
std::string toText(const Criteria& c) {
  std::string s;
  for (const auto& [field, text] : c)
    if (!text.empty()) s += field + " | " + text + " | ";
  return s;
}

// With a filter on the cursor every field gets an entry, even one with an empty text, because
// toArray takes the position as the field number. The forms that don't go by position drop the
// empty ones themselves.
Criteria cursorCriteria(CursorObj* c) {
  Criteria out;
  std::vector<std::string> texts = c->filterTexts();
  for (WORD n = 1; n <= texts.size(); ++n) {
    std::string name = fieldNameOf(c, n);
    out.push_back({name.empty() ? std::to_string(n) : name, texts[n - 1]});
  }
  return out;
}

// Form picks the shape of the output: 0 a DynArray, 1 an array of criteria with an array of
// fields, 2 an array of criteria alone, 3 a String. Only the array forms can give a nonzero
// result, from a failed resize.
template <int Form>
int tcGetGenFilter(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "getGenFilter");
  Criteria cr = cursorCriteria(c);
  int res = 0;
  if (Form == 0) toDynArray(a[1], cr);
  if (Form == 1) res = toArray(a[1], cr, true, a[2]);
  if (Form == 2) res = toArray(a[1], cr, false, nullptr);
  if (Form == 3) {
    D* s = kelResolve(a[1]);
    // The argument is made a String first, whatever class it had, because the text is then stored
    // directly.
    kelRetype(s, kelClassString);
    kelAssignString(s, toText(cr).c_str());
  }
  kelWarnMethodResult(res, kCtxTCursor, "getGenFilter");
  return setLogical(r, res == 0);
}

// The Table keeps its criteria; a TCursor opened on it applies them.
std::string textOrEmpty(D* v) {
  // Unassigned, blank and unconvertible values all come back as an empty text. The script error is
  // caught here, so one bad element doesn't end the whole setGenFilter call.
  D* x = kelResolveOperand(v);
  if (!kelIsAssigned(x) || kelIsBlank(x)) return "";
  Temp s(kelInitString);
  try {
    if (!kelAssign(s.v(), x, 0)) return "";
  } catch (const kelScriptError&) {
    return "";
  }
  return kelTextOf(s.v()) ? kelTextOf(s.v()) : "";
}
// Reads the criteria into a local list and replaces the Table's own only at the end. Form 0 takes
// criteria and fields, Form 1 criteria alone and Form 2 a DynArray keyed by field. Field names
// aren't checked here, since only applyTableFilter has a cursor to look them up in.
template <int Form>
int tbSetGenFilter(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "setGenFilter");
  Criteria cr;
  if (Form == 2) {
    D* dyn = kelResolveOperand(a[1]);
    if (dyn->classId == kelClassDynArray) {
      Temp it(kelInitDynIterator);
      kelDynIteratorAttach(it.v(), dyn);
      const char* key = nullptr;
      D* value = nullptr;
      while (kelDynIteratorNext(it.v(), &key, &value)) {
        std::string text = textOrEmpty(value);
        // Items without a criterion are left out, and a key is cut to its first 32 characters.
        if (!text.empty()) cr.push_back({std::string(key).substr(0, 32), text});
      }
    }
  } else {
    D* crit = kelResolveOperand(a[1]);
    D* fields = Form == 0 ? kelResolveOperand(a[2]) : nullptr;
    std::uint32_t n = kelArrayCount(crit);
    // When the field array has elements, the shorter of the two sets the count: 4 criteria with 3
    // fields keep 3.
    if (fields && kelArrayCount(fields)) n = std::min(n, kelArrayCount(fields));
    for (std::uint32_t i = 0; i < n; i++) {
      std::string text = textOrEmpty(kelArrayElementAt(crit, i, 0));
      // Without a field array the position stands for the field: the second criterion is kept
      // under "2", which applyTableFilter reads back as a field number. Empty criteria are kept
      // here, so a later getGenFilter finds each one at its old position.
      std::string field = fields ? textOrEmpty(kelArrayElementAt(fields, i, 0)) : std::to_string(i + 1);
      cr.push_back({field, text});
    }
  }
  // The move comes after all arguments have been read, so an error thrown while reading them
  // leaves the earlier filter in place.
  t->genFilter = std::move(cr);
  // The flag is set even when no criteria were found, so an empty filter that was set differs from
  // one that was dropped.
  t->hasGenFilter = true;
  return setLogical(r, true);
}
// Works like the TCursor's getGenFilter, but from the kept list: entries come in the order they
// were set, under the field texts given then, and positions are places in that list. No table has
// to be open for it.
template <int Form>
int tbGetGenFilter(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "getGenFilter");
  const Criteria& cr = t->genFilter;
  int res = 0;
  if (Form == 0) toDynArray(a[1], cr);
  if (Form == 1) res = toArray(a[1], cr, true, a[2]);
  if (Form == 2) res = toArray(a[1], cr, false, nullptr);
  if (Form == 3) {
    D* s = kelResolve(a[1]);
    kelRetype(s, kelClassString);
    kelAssignString(s, toText(cr).c_str());
  }
  kelWarnMethodResult(res, kCtxTable, "getGenFilter");
  return setLogical(r, res == 0);
}
int tbDropGenFilter(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "dropGenFilter");
  // The list and its flag change together. getGenFilter reads the list without looking at the
  // flag, so it has to be emptied too.
  t->genFilter.clear();
  t->hasGenFilter = false;
  return setLogical(r, true);
}

// ---- Table ranges ------------------------------------------------------------------------------

bool scalarValue(D* v) {
  // The first test relies on the order of the class ids: every id up to kelClassLogical counts as
  // scalar.
  D* x = kelResolveOperand(v);
  return x->classId <= kelClassLogical || x->classId == kelClassValueProp || x->classId == 67;
}
// The range gets a datum of its own, held by a shared_ptr and filled with kelAssign from the
// resolved operand, so it doesn't hold on to the script's argument.
std::shared_ptr<HeldValue> hold(D* v) {
  auto h = std::make_shared<HeldValue>();
  kelAssign(h->value.v(), kelResolveOperand(v), 0);
  return h;
}
// setRange(Array): copies of the assigned elements.
int tbSetRangeArray(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "setRange");
  D* arr = kelResolveOperand(a[1]);
  t->rangeValues.clear();
  // Unassigned elements are skipped and later ones move up: {1, unassigned, 9} leaves two range
  // values, 1 and 9.
  for (std::uint32_t i = 0; i < kelArrayCount(arr); i++) {
    D* e = kelArrayElementAt(arr, i, 0);
    if (kelIsAssigned(kelResolveOperand(e))) t->rangeValues.push_back(hold(e));
  }
  return setLogical(r, true);
}
// setRange(values ...) and setFilter(values ...): every value scalar.
int tbSetRangeValues(int n, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "setRange");
  // a[0] is the Table, so the values start at 1 and i is also the argument number in the warning.
  // All values are checked before the old range is cleared, so a refused call leaves that range as
  // it was.
  for (int i = 1; i < n; i++)
    if (!scalarValue(a[i])) {
      kelWarnCodeTextNumber(kMsgClass, kBadLockArgument, "setRange", i);
      kelErrorCode(kMsgClass, kCtxTable, "setRange");
      return setLogical(r, false);
    }
  t->rangeValues.clear();
  for (int i = 1; i < n; i++) t->rangeValues.push_back(hold(a[i]));
  return setLogical(r, true);
}
// A resizable array is emptied and grows to the number of values. A fixed one takes as many as
// fit, and its slots past the last value stay untouched.
int tbGetRange(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "getRange");
  D* arr = kelResolveOperand(a[1]);
  const bool grows = kelArrayIsResizable(arr);
  if (grows) kelArrayReSize(arr, 0);
  for (std::uint32_t i = 0; i < t->rangeValues.size(); i++) {
    if (grows)
      kelArrayAddLast(arr, t->rangeValues[i]->value.v());
    else if (i < kelArrayCount(arr))
      kelArrayStoreAt(arr, i, t->rangeValues[i]->value.v());
  }
  return setLogical(r, true);
}

// ---- Sorting ------------------------------------------------------------------------------------

// Engine sort of a table (through a source cursor when one is given, else the whole table) into
// the destination; no destination sorts it into itself (the engine also finds a destination
// that names the table itself).
int sortInto(DatabaseObj* d, const char* source, const char* type, hZqeCur from, const std::string& dest,
             const std::vector<WORD>& nums, const std::vector<WORD>& desc) {
  // Holds one zero per sort field, as the engine call takes this array next to nums and desc.
  // Those two must have the same length, since only nums.size() is passed.
  std::vector<WORD> noCase(nums.size(), 0);
  std::string target = dest;
  char full[VNM_PATH_MAX + 2] = {}, in[VNM_PATH_MAX + 2] = {};
  std::strncpy(in, dest.c_str(), VNM_PATH_MAX);
  // The destination is expanded to a full path where possible; if that fails the text is used as
  // given. An empty destination skips this and reaches the engine as a null pointer.
  if (!dest.empty() && VNMfullPathname(d->session, in, full) == 0) target = full;
  DWORD sorted = 0;
  return ZqeSortTable(d->db, source, type, from, target.empty() ? nullptr : target.c_str(), WORD(nums.size()),
                      nums.data(), desc.data(), noCase.data(), 0, &sorted);
}

}  // namespace krfiltersort

// Sorts what the cursor sees, through a clone. The cursor is posted first, and a failure there
// ends the sort before anything is cloned.
int kelCursorSortTo(CursorObj* c, const std::string& dest, const std::vector<WORD>& nums,
                    const std::vector<WORD>& desc) {
  int res = c->post(true);
  hZqeCur clone = 0;
  if (res == 0) res = Engine().cloneCursor(c->cursor(), 0, 0, &clone);
  if (res == 0) {
    // Only the clone moves to the beginning, so the caller's cursor keeps its place. The clone is
    // closed whether or not the sort succeeds.
    ZqeSetToBegin(clone);
    res = krfiltersort::sortInto(c->database ? c->database : kelGetDefaultDatabase(), c->link->tableName, c->link->tableType,
                   clone, dest, nums, desc);
    Engine().closeCursor(&clone);
  }
  return res;
}

// A Table sorts every record of its table, whatever the filters a TCursor on it would apply.
int kelTableSortTo(TableObj* t, const std::string& dest, const std::vector<WORD>& nums,
                   const std::vector<WORD>& desc) {
  // Starts as the Table's own name, which remains in use if the resolving call writes nothing.
  std::string full = t->name;
  kelResolveTableNameIn(t->database->session, t->database->db, t->name.c_str(), &full);
  // Leaves room for two bytes per character and the terminator.
  std::vector<char> oem(full.size() * 2 + 2, 0);
  VNMansiToOem(full.c_str(), oem.data());
  return krfiltersort::sortInto(t->database, oem.data(), t->type.c_str(), 0, dest, nums, desc);
}

namespace krfiltersort {

// sortTo(destination, number of fields, fields, orders): the destination a name or a Table.
template <bool ToTable>
int tcSortTo(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "sortTo");
  std::string dest;
  if (ToTable) {
    TableObj* t = tableAttached(a[1], "sortTo");
    dest = t->linkName();
  } else {
    dest = textArg(a[1], "sortTo");
  }
  const std::int32_t n = longArg(a[2], "sortTo");
  // The script's count drives the loop below, not the array sizes: a count of 3 with two fields
  // fails at the third, while elements past the count are ignored.
  if (n <= 0) {
    kelWarnCode(kMsgClass, 35119, c->link->tableName);
    kelWarnContext(kCtxTCursor, "sortTo");
    return setLogical(r, false);
  }
  D* fields = kelResolveOperand(a[3]);
  D* orders = kelResolveOperand(a[4]);
  std::vector<WORD> nums, desc;
  for (std::int32_t i = 0; i < n; i++) {
    D* f = std::uint32_t(i) < kelArrayCount(fields) ? kelArrayElementAt(fields, std::uint32_t(i), 0) : nullptr;
    // A missing or unassigned element and an unknown field all give 0, and one such field ends the
    // call before anything is sorted.
    WORD num = f && kelIsAssigned(kelResolveOperand(f)) ? c->fieldNumber(f, false) : 0;
    if (!num) {
      kelWarnContext(kCtxTCursor, "sortTo");
      return setLogical(r, false);
    }
    WORD d = 0;
    D* o = std::uint32_t(i) < kelArrayCount(orders) ? kelArrayElementAt(orders, std::uint32_t(i), 0) : nullptr;
    D* ov = o ? kelResolveOperand(o) : nullptr;
    // A missing or unassigned order leaves d at 0, ascending, so the orders array may be shorter
    // than the fields array.
    if (ov && kelIsAssigned(ov)) {
      // A text order is accepted only when it starts with D or d, meaning descending; any other
      // text ends the call with a conversion warning.
      if (ov->classId == kelClassString || ov->classId == kelClassMemo) {
        std::string s = textOrEmpty(ov);
        d = !s.empty() && (s[0] == 'D' || s[0] == 'd') ? 1 : 0;
        if (!d) {
          kelWarnConversion(ov, kelClassSmallInt);
          kelErrorCode(kMsgClass, kCtxTCursor, "sortTo");
          return setLogical(r, false);
        }
      } else {
        Temp sm(kelInitSmallInt);
        bool ok = false;
        try {
          ok = kelAssign(sm.v(), ov, 0) && kelIsPlainAssigned(sm.v());
        } catch (const kelScriptError&) {
          ok = false;
        }
        if (!ok) {
          kelWarnConversion(ov, kelClassSmallInt);
          kelErrorCode(kMsgClass, kCtxTCursor, "sortTo");
          return setLogical(r, false);
        }
        // Any nonzero number means descending and is stored as 1, so 5 and -1 both give 1.
        d = kelSmallIntValue(sm.v()) != 0;
      }
    }
    // Both lists grow together, so desc[i] is the order of nums[i].
    nums.push_back(num);
    desc.push_back(d);
  }
  const int res = kelCursorSortTo(c, dest, nums, desc);
  kelWarnMethodResult(res, kCtxTCursor, "sortTo");
  return setLogical(r, res == 0);
}

constexpr std::uint8_t T = kelClassTCursor, Tb = kelClassTable;
// Overloads share a script name and differ in their number and template argument. The argument
// chooses which of a[1], a[2] and so on the handler reads, so it must suit the parameters of that
// overload.
const kelRoutineBinding kBindings[] = {
    {T, 53, "sortTo", tcSortTo<false>},
    {T, 54, "sortTo", tcSortTo<true>},
    {T, 55, "kel$Sort", tcSortTo<false>},
    {T, 161, "getGenFilter", tcGetGenFilter<0>},
    {T, 162, "getGenFilter", tcGetGenFilter<1>},
    {T, 163, "getGenFilter", tcGetGenFilter<2>},
    {T, 164, "getGenFilter", tcGetGenFilter<3>},
    {Tb, 115, "dropGenFilter", tbDropGenFilter},
    {Tb, 116, "setRange", tbSetRangeArray},
    {Tb, 117, "getRange", tbGetRange},
    {Tb, 118, "setFilter", tbSetRangeValues},
    {Tb, 119, "setRange", tbSetRangeValues},
    {Tb, 120, "setGenFilter", tbSetGenFilter<0>},
    {Tb, 121, "setGenFilter", tbSetGenFilter<1>},
    {Tb, 122, "setGenFilter", tbSetGenFilter<2>},
    {Tb, 123, "getGenFilter", tbGetGenFilter<0>},
    {Tb, 124, "getGenFilter", tbGetGenFilter<1>},
    {Tb, 125, "getGenFilter", tbGetGenFilter<2>},
    {Tb, 126, "getGenFilter", tbGetGenFilter<3>},
};

}  // namespace krfiltersort

// The table is static, so the pointer stays valid, and the count follows the array when rows are
// added.
const kelRoutineBinding* kelFilterSortBindings(int* count) {
  *count = int(std::size(krfiltersort::kBindings));
  return krfiltersort::kBindings;
}

}  // namespace keldb
