// TCursor over indexes, ranges, filters and locate, and its memo, graphic and binary fields,
// through its procedures as the interpreter calls them.
#include <fstream>

#include "coresvc/blob.h"
#include "testsupport/zqetables.h"
#include "DB/engine.h"
#include "uidriver/uidriver.h"
#include "dbfixture.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "coresvc/bitmap.h"

namespace keldbtest {
namespace index_test {

using namespace keldb;
namespace ui = vrplat::uidriver;
constexpr unsigned T = kelClassTCursor;

enum : int {
  tcOpenOnIndex = 3,
  tcLocateFirst = 45,
  tcLocateNext = 46,
  tcLocatePattern = 47,
  tcLocateNextPattern = 48,
  tcLocatePrior = 49,
  tcLocatePriorPattern = 50,
  tcSwitchPrimaryStay = 97,
  tcSwitchNameStay = 98,
  tcSwitchName = 100,
  tcSwitchPrimary = 102,
  tcGetIndexName = 122,
  tcSetRangeArray = 154,
  tcSetRange = 155,
  tcGetRange = 157,
  tcSetFilterDyn = 158,
  tcSetFilterArray = 160,
  tcDropFilter = 165,
  tcQLocate = 144,
};

// Engine calls of the clone that a locate searches with, counted.
struct CloneCalls {
  int ranges = 0, keyLookups = 0, switches = 0;
};
CloneCalls gClone;
EngineOps gRealEngine;
ZqeResult WINAPI CountRange(hZqeCur c, WORD k, WORD lf, WORD ll, const BYTE* lo, WORD li, WORD hf, WORD hl,
                            const BYTE* hi, WORD hiIncl) {
  if (lo || hi) gClone.ranges++;
  return gRealEngine.setRange(c, k, lf, ll, lo, li, hf, hl, hi, hiIncl);
}
ZqeResult WINAPI CountKey(hZqeCur c, WORD direct, WORD fields, WORD len, const BYTE* key, BYTE* rec) {
  gClone.keyLookups++;
  return gRealEngine.recordForKey(c, direct, fields, len, key, rec);
}
ZqeResult WINAPI CountSwitch(hZqeCur c, const char* name, const char* tag, WORD id, WORD stay) {
  gClone.switches++;
  return gRealEngine.switchToIndex(c, name, tag, id, stay);
}

class IndexTest : public DbObjectTest {
 protected:
  bool Open(Val& tc, const char* name) {
    Val n(kelClassString);
    SetText(n, name);
    return Call(T, tcOpen, {tc, n}) == 1;
  }
  long Id(Val& tc) {
    Val field(kelClassString), value(kelClassAnyType);
    SetText(field, "Id");
    if (Call(T, tcFieldValue, {tc, field, value}) != 1) return -1;
    return value.v()->classId == kelClassLongInt ? kelLongIntValue(value) : -1;
  }
  // The Ids from the current record to the end.
  std::vector<long> Ids(Val& tc) {
    std::vector<long> out;
    if (Call(T, tcHome, {tc}) != 1) return out;
    if (Call(T, tcEot, {tc}) == 1) return out;
    do out.push_back(Id(tc));
    while (Call(T, tcNext, {tc}) == 1);
    return out;
  }
};

TEST_F(IndexTest, OpenOnAnIndexAndSwitchBetweenIndexes) {
  CreateNamed();
  Val tc(T), name(kelClassString), index(kelClassString), got(kelClassString);
  SetText(name, "ORD");
  SetText(index, "ByName");
  ASSERT_EQ(1, Call(T, tcOpenOnIndex, {tc, name, index}));
  EXPECT_EQ((std::vector<long>{3, 2, 1}), Ids(tc));
  EXPECT_EQ(1, Call(T, tcGetIndexName, {tc, got}));
  EXPECT_STREQ("ByName", kelTextOf(got));
  // Back to the primary order, at its first record; no index name then.
  ASSERT_EQ(1, Call(T, tcSwitchPrimary, {tc}));
  EXPECT_EQ(1, Id(tc));
  EXPECT_EQ((std::vector<long>{1, 2, 3}), Ids(tc));
  Val untouched(kelClassString);
  SetText(untouched, "x");
  EXPECT_EQ(0, Call(T, tcGetIndexName, {tc, untouched}));
  EXPECT_STREQ("x", kelTextOf(untouched));
  // An index the table does not have: 35152, and the cursor keeps its order.
  Val bad(kelClassString);
  SetText(bad, "NoSuch");
  EXPECT_EQ(0, Call(T, tcSwitchName, {tc, bad}));
  EXPECT_EQ((std::vector<DWORD>{kUnknownIndex, kCtxTCursor}), Codes());
  EXPECT_EQ((std::vector<long>{1, 2, 3}), Ids(tc));
  // An open on such an index leaves the cursor closed.
  Val other(T);
  EXPECT_EQ(0, Call(T, tcOpenOnIndex, {other, name, bad}));
  EXPECT_EQ(0, Call(T, tcIsAssigned, {other}));
}

TEST_F(IndexTest, RangesOfTheKey) {
  Create("ITEMS", 10);
  Create("LOOSE", 3, false);
  Val tc(T), lo(kelClassLongInt), hi(kelClassLongInt), three(kelClassLongInt);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  SetLong(lo, 3);
  SetLong(hi, 5);
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, lo, hi}));
  EXPECT_EQ((std::vector<long>{3, 4, 5}), Ids(tc));
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, hi}));
  EXPECT_EQ((std::vector<long>{5}), Ids(tc));
  // More values than key fields plus one.
  SetLong(three, 7);
  EXPECT_EQ(0, Call(T, tcSetRange, {tc, lo, hi, three}));
  EXPECT_EQ((std::vector<DWORD>{35136, kCtxTCursor}), Codes());
  // No values: the whole table again; an Array of values as the values.
  ASSERT_EQ(1, Call(T, tcSetRange, {tc}));
  EXPECT_EQ(10u, Ids(tc).size());
  Val arr(kelClassArray);
  kelArrayReSize(arr, 2);
  kelAssign(kelArrayElementAt(arr, 0, 0), three, 0);
  kelAssignLong(lo, 9);
  kelAssign(kelArrayElementAt(arr, 1, 0), lo, 0);
  ASSERT_EQ(1, Call(T, tcSetRangeArray, {tc, arr}));
  EXPECT_EQ((std::vector<long>{7, 8, 9}), Ids(tc));
  // A table without a key has no range.
  Val loose(T);
  ASSERT_TRUE(Open(loose, "LOOSE"));
  EXPECT_EQ(0, Call(T, tcSetRange, {loose, lo}));
  EXPECT_EQ((std::vector<DWORD>{35140, kCtxTCursor}), Codes());
}

TEST_F(IndexTest, GenericFiltersOfFieldCriteria) {
  Create("ITEMS", 10);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  // Amounts are 1.5 times the Id: 6 and more from Id 4 on.
  Val dyn(kelClassDynArray), criterion(kelClassString);
  SetText(criterion, ">= 6");
  kelDynSetItem(dyn, "Amount", criterion);
  ASSERT_EQ(1, Call(T, tcSetFilterDyn, {tc, dyn})) << ::testing::PrintToString(Codes());
  EXPECT_EQ((std::vector<long>{4, 5, 6, 7, 8, 9, 10}), Ids(tc));
  ASSERT_EQ(1, Call(T, tcDropFilter, {tc}));
  EXPECT_EQ(10u, Ids(tc).size());
  // By position, the fields without a criterion left out.
  Val arr(kelClassArray), empty(kelClassString);
  kelArrayReSize(arr, 3);
  SetText(criterion, "< 3");
  kelAssign(kelArrayElementAt(arr, 2, 0), criterion, 0);
  ASSERT_EQ(1, Call(T, tcSetFilterArray, {tc, arr}));
  EXPECT_EQ((std::vector<long>{1}), Ids(tc));
  // A field the table does not have.
  Val bad(kelClassDynArray);
  kelDynSetItem(bad, "Nothing", criterion);
  EXPECT_EQ(0, Call(T, tcSetFilterDyn, {tc, bad}));
  EXPECT_EQ(DWORD(kCtxTCursor), Codes().back());
}

TEST_F(IndexTest, LocateByFieldValues) {
  Create("ITEMS", 10);
  Val tc(T), name(kelClassString), value(kelClassString), amount(kelClassString), number(kelClassNumber);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  SetText(name, "Name");
  SetText(value, "N7");
  ASSERT_EQ(1, Call(T, tcLocateFirst, {tc, name, value}));
  EXPECT_EQ(7, Id(tc));
  // Not found: the cursor stays where it was, silently.
  SetText(value, "N99");
  EXPECT_EQ(0, Call(T, tcLocateFirst, {tc, name, value}));
  EXPECT_EQ(7, Id(tc));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  // Two pairs, a number that the field's type takes (4.5 is Id 3's amount).
  SetText(amount, "Amount");
  kelAssignDouble(number, 4.5);
  SetText(value, "N3");
  ASSERT_EQ(1, Call(T, tcLocateFirst, {tc, name, value, amount, number}));
  EXPECT_EQ(3, Id(tc));
  // locateNext searches past the current record; locatePrior before it.
  EXPECT_EQ(0, Call(T, tcLocateNext, {tc, name, value}));
  EXPECT_EQ(3, Id(tc));
  SetText(value, "N2");
  EXPECT_EQ(0, Call(T, tcLocateNext, {tc, name, value}));
  ASSERT_EQ(1, Call(T, tcLocatePrior, {tc, name, value}));
  EXPECT_EQ(2, Id(tc));
  // A field the table does not have, and an odd number of arguments.
  Val nothing(kelClassString);
  SetText(nothing, "Nothing");
  EXPECT_EQ(0, Call(T, tcLocateFirst, {tc, nothing, value}));
  EXPECT_EQ((std::vector<DWORD>{35090, 35134}), Codes());
  EXPECT_EQ(0, Call(T, tcLocateFirst, {tc, name, value, amount}));
  EXPECT_EQ((std::vector<DWORD>{35136, 35078}), Codes());
  EXPECT_EQ(2, Id(tc));
}

// PEOPLE: Id (the key), Name, City (the index ByCity) and Photo (a graphic).
class LocateTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    using testsupport::ZqeField;
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, "PEOPLE",
                          {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                           ZqeField("City", ZQE_FLD_ALPHA, 20), ZqeField("Photo", ZQE_FLD_BLOB, 10, ZQE_SUB_GRAPHIC)},
                          {{"", {1}}, {"ByCity", {3}}},
                          {{"1", "Anna", "Oslo"},
                           {"2", "Bert", "Rome"},
                           {"3", "Carl", "Oslo"},
                           {"4", "", "Rome"},
                           {"5", "Dora", "Oslo"},
                           {"6", "anna", "Paris"}}));
    s = kelGetDefaultSession();
    ASSERT_NE(nullptr, s);
    ASSERT_TRUE(Open(tc, "PEOPLE"));
  }
  void TearDown() override {
    if (counting) Engine() = gRealEngine;
    s->ignoreCaseInLocate = false;
    s->advancedWildCards = false;
    IndexTest::TearDown();
  }
  void CountCloneCalls() {
    gRealEngine = Engine();
    gClone = CloneCalls{};
    Engine().setRange = CountRange;
    Engine().recordForKey = CountKey;
    Engine().switchToIndex = CountSwitch;
    counting = true;
  }
  // A locate method with (field, value) pairs of texts or numbers.
  long Find(int method, std::vector<std::pair<const char*, const char*>> pairs) {
    std::vector<std::unique_ptr<Val>> held;
    std::vector<kelDatum*> args{tc};
    for (auto& [field, value] : pairs) {
      held.push_back(std::make_unique<Val>(kelClassString));
      SetText(*held.back(), field);
      args.push_back(*held.back());
      char* end = nullptr;
      long number = std::strtol(value, &end, 10);
      if (*value && !*end) {
        held.push_back(std::make_unique<Val>(kelClassLongInt));
        SetLong(*held.back(), number);
      } else {
        held.push_back(std::make_unique<Val>(kelClassString));
        SetText(*held.back(), value);
      }
      args.push_back(*held.back());
    }
    return Call(T, method, args);
  }
  SessionObj* s = nullptr;
  Val tc{T};
  bool counting = false;
};

// A locate on the primary order whose fields are another index's key takes that index and a
// range on the search's clone; the next and prior forms go on in the cursor's own order, also
// after the cursor moved; the primary key's values are a key lookup.
TEST_F(LocateTest, TakesTheBestIndexAndGoesOnInTheCursorsOrder) {
  CountCloneCalls();
  ASSERT_EQ(1, Find(tcLocateFirst, {{"City", "Oslo"}}));
  EXPECT_EQ(1, Id(tc));
  EXPECT_EQ(1, gClone.switches);
  EXPECT_EQ(1, gClone.ranges);
  ASSERT_EQ(1, Find(tcLocateNext, {{"City", "Oslo"}}));
  EXPECT_EQ(3, Id(tc));
  ASSERT_EQ(1, Find(tcLocateNext, {{"City", "Oslo"}}));
  EXPECT_EQ(5, Id(tc));
  EXPECT_EQ(0, Find(tcLocateNext, {{"City", "Oslo"}}));
  EXPECT_EQ(5, Id(tc));
  ASSERT_EQ(1, Find(tcLocatePrior, {{"City", "Oslo"}}));
  EXPECT_EQ(3, Id(tc));
  // The search was built once.
  EXPECT_EQ(1, gClone.switches);
  EXPECT_EQ(1, gClone.ranges);
  // The cursor moves to Id 4: the next Oslo is 5.
  ASSERT_EQ(1, Call(T, tcNext, {tc}));
  EXPECT_EQ(4, Id(tc));
  ASSERT_EQ(1, Find(tcLocateNext, {{"City", "Oslo"}}));
  EXPECT_EQ(5, Id(tc));
  // Two fields, one of them the index's key.
  ASSERT_EQ(1, Find(tcLocateFirst, {{"Name", "Carl"}, {"City", "Oslo"}}));
  EXPECT_EQ(3, Id(tc));
  // The primary key: a key lookup, found or not.
  ASSERT_EQ(1, Find(tcLocateFirst, {{"Id", "6"}}));
  EXPECT_EQ(6, Id(tc));
  EXPECT_EQ(1, gClone.keyLookups);
  EXPECT_EQ(0, Find(tcLocateFirst, {{"Id", "99"}}));
  EXPECT_EQ(6, Id(tc));
  EXPECT_EQ(2, gClone.keyLookups);
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  // A field no index has: a scan from the start.
  const int ranges = gClone.ranges;
  ASSERT_EQ(1, Find(tcLocateFirst, {{"Name", "Dora"}}));
  EXPECT_EQ(5, Id(tc));
  EXPECT_EQ(ranges, gClone.ranges);
}

// locatePattern and its next and prior forms with the session's options: the simple
// wildcards match the whole value, the advanced ones anywhere; "^$" finds a blank field.
TEST_F(LocateTest, PatternsWithTheLocateOptions) {
  struct Case {
    const char* pattern;
    bool advanced, ignoreCase;
    long id;  // 0: not found
  } cases[] = {
      {"A..", false, false, 1}, {"a..", false, false, 6}, {"a..", false, true, 1},   {"nn", false, false, 0},
      {"nn", true, false, 1},   {"^$", false, false, 4},  {"@@@@", false, false, 1}, {"C@rl", false, false, 3},
      {"r.", true, false, 0},   {"ora", true, false, 5},  {"..RT", false, true, 2},
  };
  for (const Case& c : cases) {
    s->advancedWildCards = c.advanced;
    s->ignoreCaseInLocate = c.ignoreCase;
    ASSERT_EQ(1, Call(T, tcHome, {tc}));
    EXPECT_EQ(c.id ? 1 : 0, Find(tcLocatePattern, {{"Name", c.pattern}})) << c.pattern;
    EXPECT_EQ(c.id ? c.id : 1, Id(tc)) << c.pattern;
  }
  s->advancedWildCards = false;
  s->ignoreCaseInLocate = false;
  ASSERT_EQ(1, Find(tcLocatePattern, {{"Name", "..a"}}));
  EXPECT_EQ(1, Id(tc));
  ASSERT_EQ(1, Find(tcLocateNextPattern, {{"Name", "..a"}}));
  EXPECT_EQ(5, Id(tc));
  ASSERT_EQ(1, Find(tcLocateNextPattern, {{"Name", "..a"}}));
  EXPECT_EQ(6, Id(tc));
  EXPECT_EQ(0, Find(tcLocateNextPattern, {{"Name", "..a"}}));
  EXPECT_EQ(6, Id(tc));
  ASSERT_EQ(1, Find(tcLocatePriorPattern, {{"Name", "..a"}}));
  EXPECT_EQ(5, Id(tc));
  // Exact values first, the pattern last.
  ASSERT_EQ(1, Find(tcLocatePattern, {{"City", "Oslo"}, {"Name", "C.."}}));
  EXPECT_EQ(3, Id(tc));
  EXPECT_EQ(0, Find(tcLocatePattern, {{"City", "Rome"}, {"Name", "C.."}}));
  EXPECT_EQ(3, Id(tc));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  // On the cursor's index of the pattern's field, the pattern's fixed start is a partial key
  // range of the search.
  Val byCity(kelClassString);
  SetText(byCity, "ByCity");
  ASSERT_EQ(1, Call(T, tcSwitchName, {tc, byCity}));
  CountCloneCalls();
  ASSERT_EQ(1, Find(tcLocatePattern, {{"City", "Ro.."}}));
  EXPECT_EQ(2, Id(tc));
  EXPECT_EQ(1, gClone.ranges);
  ASSERT_EQ(1, Find(tcLocateNextPattern, {{"City", "Ro.."}}));
  EXPECT_EQ(4, Id(tc));
  EXPECT_EQ(0, Find(tcLocateNextPattern, {{"City", "Ro.."}}));
  EXPECT_EQ(4, Id(tc));
  EXPECT_EQ(1, gClone.ranges);
  ASSERT_EQ(1, Find(tcLocatePattern, {{"City", "P@ris"}}));
  EXPECT_EQ(6, Id(tc));
  EXPECT_EQ(2, gClone.ranges);
  // A pattern that does not compile is its error, and nothing is searched.
  s->advancedWildCards = true;
  EXPECT_EQ(0, Find(tcLocatePattern, {{"Name", "[z-a]"}}));
  EXPECT_EQ(std::vector<DWORD>{34920}, Codes());
  EXPECT_EQ(6, Id(tc));
  // In the advanced style a repeated or optional character, or a choice, is no fixed start.
  s->advancedWildCards = true;
  for (const char* p : {"^Rx*ome", "^Rx?ome", "^Px|ome"}) {
    ASSERT_EQ(1, Call(T, tcHome, {tc}));
    EXPECT_EQ(1, Find(tcLocatePattern, {{"City", p}})) << p;
    EXPECT_EQ(2, Id(tc)) << p;
  }
}

// The errors of the locate family: arguments that are not pairs, fields the table does not
// have or that cannot be searched, values that are not legal, and no arguments at all.
TEST_F(LocateTest, ArgumentsThatCannotBeSearched) {
  ASSERT_EQ(1, Call(T, tcNext, {tc}));
  Val name(kelClassString), value(kelClassString), arr(kelClassArray);
  SetText(name, "Name");
  SetText(value, "Anna");
  for (int method : {tcLocateFirst, tcLocatePattern, tcLocatePriorPattern}) {
    EXPECT_EQ(0, Call(T, method, {tc, name, value, name}));
    EXPECT_EQ((std::vector<DWORD>{35136, 35078}), Codes());
  }
  EXPECT_EQ(0, Find(tcLocateFirst, {{"Nothing", "x"}}));
  EXPECT_EQ((std::vector<DWORD>{35090, 35134}), Codes());
  EXPECT_EQ(0, Find(tcLocatePattern, {{"Photo", ".."}}));
  EXPECT_EQ((std::vector<DWORD>{35161, 35134}), Codes());
  // An Array is no value to search for: error 35139, the method fails.
  EXPECT_TRUE(Fails(T, tcLocateFirst, {tc, name, arr}));
  EXPECT_EQ(DWORD(35139), Codes().front());
  EXPECT_TRUE(Fails(T, tcLocateNextPattern, {tc}));
  EXPECT_EQ(2, Id(tc));
}

// Engine filters that the locates of a test added (the engine took them), and the cursor
// they went on.
struct FilterCalls {
  int adds = 0;
  hZqeCur cursor = 0;
};
FilterCalls gFilters;
ZqeResult WINAPI CountAddFilter(hZqeCur c, ULONG_PTR client, WORD priority, WORD abort, const BYTE* expr,
                                ZqeFilterFn fn, hZqeFilter* f) {
  const ZqeResult r = gRealEngine.addFilter(c, client, priority, abort, expr, fn, f);
  if (r == ZQE_OK) {
    gFilters.adds++;
    gFilters.cursor = c;
  }
  return r;
}
ZqeResult WINAPI NoFilter(hZqeCur, ULONG_PTR, WORD, WORD, const BYTE*, ZqeFilterFn, hZqeFilter* f) {
  *f = 0;
  return ZqeResult(ZQE_NOTBUILT);
}
// The engine filters on a cursor; -1 when the cursor is not open.
int FiltersOn(hZqeCur c) {
  ZqeCursorProps p;
  if (ZqeGetCursorProps(c, &p) != ZQE_OK) return -1;
  return p.filters;
}

// FAR: Id (the key) 1..3000, Name "N<id>", Qty id % 7 and Amount id * 1.5; the record Id
// 2990 is named "Far".
class LocateFilterTest : public LocateTest {
 protected:
  void SetUp() override {
    LocateTest::SetUp();
    using testsupport::ZqeField;
    ASSERT_EQ(ZQE_OK,
              testsupport::MakeZqeBatchTable(db, "FAR",
                                             {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                              ZqeField("Qty", ZQE_FLD_SHORT), ZqeField("Amount", ZQE_FLD_NUMBER)},
                                             true, 3000, [](hZqeCur c, BYTE* rec, LONG i) {
                                               const std::string name = i == 2990 ? "Far" : "N" + std::to_string(i);
                                               const SHORT qty = SHORT(i % 7);
                                               const double amount = i * 1.5;
                                               ZqeResult r = ZqePutField(c, 1, rec, &i);
                                               if (r == ZQE_OK) r = ZqePutField(c, 2, rec, name.c_str());
                                               if (r == ZQE_OK) r = ZqePutField(c, 3, rec, &qty);
                                               if (r == ZQE_OK) r = ZqePutField(c, 4, rec, &amount);
                                               return r;
                                             }));
    ASSERT_EQ(1, Call(T, tcClose, {tc}));
    ASSERT_TRUE(Open(tc, "FAR"));
  }
  void TearDown() override {
    if (hooked) Engine() = gRealEngine;
    LocateTest::TearDown();
  }
  void Hook(bool filters) {
    gRealEngine = Engine();
    gFilters = FilterCalls{};
    Engine().addFilter = filters ? CountAddFilter : NoFilter;
    hooked = true;
  }
  bool hooked = false;
};

// A locate whose record is far from the start finds it through the filter on its clone; the
// user's cursor never has a filter, and the filter goes with the search: replaced by a new
// one, or ended.
TEST_F(LocateFilterTest, AFarRecordIsFoundWithTheFilterOnTheCloneOnly) {
  Hook(true);
  CursorObj* c = cursorOf(tc);
  ASSERT_EQ(1, Find(tcLocateFirst, {{"Name", "Far"}}));
  EXPECT_EQ(2990, Id(tc));
  ASSERT_EQ(1, gFilters.adds);
  const hZqeCur clone = gFilters.cursor;
  ASSERT_NE(c->cursor(), clone);
  EXPECT_EQ(1, FiltersOn(clone));
  EXPECT_EQ(0, FiltersOn(c->cursor()));
  // Two fields, the second one to find: one filter of both; the last record matches.
  ASSERT_EQ(1, Find(tcLocateFirst, {{"Qty", "4"}, {"Name", "N3000"}}));
  EXPECT_EQ(3000, Id(tc));
  EXPECT_EQ(2, gFilters.adds);
  EXPECT_EQ(-1, FiltersOn(clone));  // the first search's clone was closed with its filter
  const hZqeCur second = gFilters.cursor;
  EXPECT_EQ(1, FiltersOn(second));
  EXPECT_EQ(0, Find(tcLocateNext, {{"Qty", "4"}, {"Name", "N3000"}}));
  EXPECT_EQ(3000, Id(tc));
  EXPECT_EQ(2, gFilters.adds);                           // the same search goes on with its filter
  ASSERT_EQ(1, Find(tcLocatePrior, {{"Amount", "3"}}));  // Id 2 (a number as LongInt)
  EXPECT_EQ(2, Id(tc));
  EXPECT_EQ(0, FiltersOn(c->cursor()));
  const hZqeCur third = gFilters.cursor;
  EXPECT_EQ(1, FiltersOn(third));
  c->endLocate();
  EXPECT_EQ(-1, FiltersOn(third));
  EXPECT_EQ(0, FiltersOn(c->cursor()));
  // Not found far and wide: the cursor stays.
  EXPECT_EQ(0, Find(tcLocateFirst, {{"Name", "Nowhere"}}));
  EXPECT_EQ(2, Id(tc));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
}

// The same records are found with the filters as without them (the scan alone), for every
// kind of value the filter takes or leaves to the scan.
TEST_F(LocateFilterTest, FindsWhatTheScanAloneFinds) {
  using testsupport::ZqeField;
  ASSERT_EQ(ZQE_OK,
            testsupport::MakeZqeTable(
                db, "MIX",
                {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("Qty", ZQE_FLD_SHORT),
                 ZqeField("Price", ZQE_FLD_NUMBER), ZqeField("Day", ZQE_FLD_DATE), ZqeField("Paid", ZQE_FLD_LOGICAL),
                 ZqeField("Note", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO), ZqeField("Code", ZQE_FLD_BYTES, 4)},
                {{"", {1}}},
                {{"1", "Anna", "3", "2.5", "730000", "1", "", "1"},
                 {"2", "anna", "", "2.5", "730001", "0", "", "2"},
                 {"3", "", "3", "", "730000", "", "", "3"},
                 {"4", "M\x81ller", "-2", "-0.5", "", "1", "", "4"},
                 {"5",
                  "a\xC5"
                  "b",
                  "3", "2.5", "730000", "0", "", "5"},
                 {"6", "ANNA ", "7", "1e10", "730001", "1", "", "6"},
                 {"7", "Bert", "3", "2.5", "730000", "1", "", "7"}}));
  ASSERT_EQ(1, Call(T, tcClose, {tc}));
  ASSERT_TRUE(Open(tc, "MIX"));
  // The link as of a table whose driver is an OEM one: the texts of records 4 and 5 read as
  // others then, record 5's with a character that stands in for one the ANSI set lacks.
  for (bool oem : {false, true}) {
    SCOPED_TRACE(oem ? "OEM link" : "ANSI link");
    if (oem) {
      TableLink* link = cursorOf(tc)->link;
      link->languageDriver = VNMoemLD();
      link->linkOptions &= ~DWORD(TLO_ANSI_NAMES);
    }
    Val field(kelClassString), got(kelClassAnyType);
    SetText(field, "Name");
    ASSERT_EQ(1, Call(T, tcHome, {tc}));
    for (int i = 1; i < 4; ++i) ASSERT_EQ(1, Call(T, tcNext, {tc}));
    ASSERT_EQ(1, Call(T, tcFieldValue, {tc, field, got}));
    const std::string fourth = kelTextOf(got);
    ASSERT_EQ(1, Call(T, tcNext, {tc}));
    ASSERT_EQ(1, Call(T, tcFieldValue, {tc, field, got}));
    const std::string fifth = kelTextOf(got);

    struct Value {
      const char* field;
      unsigned cls;  // 0: a blank Number
      const char* text;
      double number;
    };
    struct Case {
      std::vector<Value> values;
      bool pattern, ignoreCase, advanced;
      std::vector<long> ids;  // found by locate, then locateNext to the end; {} to compare only
      bool error = false;     // the scan ends with a comparison error
    } cases[] = {
        {{{"Name", kelClassString, "Anna", 0}}, false, false, false, {1}},
        {{{"Name", kelClassString, "anna", 0}}, false, true, false, {1, 2}},
        {{{"Name", kelClassString, "ANNA ", 0}}, false, true, false, {6}},
        {{{"Name", kelClassString, fourth.c_str(), 0}}, false, false, false, {4}},
        {{{"Name", kelClassString, fifth.c_str(), 0}}, false, false, false, {5}},
        {{{"Name", 0, "", 0}}, false, false, false, {3}},
        {{{"Name", kelClassString, "A text too long for Name", 0}}, false, false, false, {}},
        {{{"Qty", kelClassSmallInt, nullptr, 3}, {"Price", kelClassNumber, nullptr, 2.5}},
         false,
         false,
         false,
         {1, 5, 7}},
        {{{"Qty", 0, nullptr, 0}}, false, false, false, {2}},
        {{{"Price", kelClassString, "2.5", 0}, {"Paid", kelClassLogical, nullptr, 0}}, false, false, false, {2, 5}},
        {{{"Price", kelClassNumber, nullptr, 1e10}}, false, false, false, {6}},
        {{{"Price", kelClassNumber, nullptr, -0.5}, {"Qty", kelClassLongInt, nullptr, -2}}, false, false, false, {4}},
        {{{"Day", kelClassDate, nullptr, 730001}}, false, false, false, {2, 6}},
        {{{"Day", kelClassDate, nullptr, 730000}, {"Paid", kelClassLogical, nullptr, 1}}, false, false, false, {1, 7}},
        {{{"Day", 0, nullptr, 0}, {"Paid", 0, nullptr, 0}}, false, false, false, {}},
        // Bytes are compared as they are: a text is another type, the scan's error, from the
        // same record with the filter; the filter holds no field from there on.
        {{{"Qty", kelClassSmallInt, nullptr, 7}, {"Code", kelClassString, "x", 0}}, false, false, false, {}, true},
        {{{"Code", kelClassString, "x", 0}, {"Qty", kelClassSmallInt, nullptr, 9}}, false, false, false, {}, true},
        {{{"Note", 0, nullptr, 0}, {"Name", kelClassString, "Bert", 0}}, false, false, false, {7}},
        // Patterns: the fixed start is a filter of the text field.
        {{{"Name", kelClassString, "An..", 0}}, true, false, false, {1}},
        {{{"Name", kelClassString, "an..", 0}}, true, true, false, {1, 2, 6}},
        {{{"Qty", kelClassSmallInt, nullptr, 3}, {"Name", kelClassString, "A..", 0}}, true, true, false, {1, 5}},
        {{{"Name", kelClassString, "^$", 0}}, true, false, false, {3}},
        {{{"Qty", kelClassSmallInt, nullptr, 3}, {"Name", 0, nullptr, 0}}, true, false, false, {3}},
        {{{"Name", kelClassString, "^an", 0}}, true, false, true, {2}},
        {{{"Name", kelClassString, "^Ax*n", 0}}, true, false, true, {1}},
        {{{"Name", kelClassString, "^Bx|nn", 0}}, true, false, true, {1, 2}},
        {{{"Name", kelClassString, "^B?ert", 0}}, true, false, true, {7}},
        {{{"Price", kelClassString, "2..", 0}}, true, false, false, {1, 2, 5, 7}},
    };
    auto run = [&](const Case& k, bool filters, int* adds) {
      Hook(filters);
      s->ignoreCaseInLocate = k.ignoreCase;
      s->advancedWildCards = k.advanced;
      std::vector<std::unique_ptr<Val>> held;
      std::vector<kelDatum*> args{tc};
      for (const Value& v : k.values) {
        held.push_back(std::make_unique<Val>(kelClassString));
        SetText(*held.back(), v.field);
        args.push_back(*held.back());
        held.push_back(std::make_unique<Val>(v.cls ? v.cls : unsigned(kelClassNumber)));
        kelDatum* d = *held.back();
        if (!v.cls)
          kelSetToBlankValue(d);
        else if (v.cls == kelClassString)
          kelAssignString(d, v.text);
        else if (v.cls == kelClassNumber)
          kelAssignDouble(d, v.number);
        else if (v.cls == kelClassDate) {
          static_cast<kelDate*>(d)->value = std::int32_t(v.number);
          kelSetPlainAssigned(d);
        } else if (v.cls)
          kelAssignLong(d, std::int32_t(v.number));
        args.push_back(d);
      }
      std::vector<long> found;
      std::vector<DWORD> codes;
      EXPECT_EQ(1, Call(T, tcHome, {tc}));
      if (Call(T, k.pattern ? tcLocatePattern : tcLocateFirst, args) == 1) {
        found.push_back(Id(tc));
        while (found.size() < 10 && Call(T, k.pattern ? tcLocateNextPattern : tcLocateNext, args) == 1)
          found.push_back(Id(tc));
      }
      codes = Codes();
      *adds = gFilters.adds;
      Engine() = gRealEngine;
      hooked = false;
      cursorOf(tc)->endLocate();
      return std::make_pair(found, codes);
    };
    int filtered = 0;
    for (const Case& k : cases) {
      const std::string what = std::string(k.values[0].field) + " " + (k.values[0].text ? k.values[0].text : "") +
                               (k.pattern ? " pattern" : "");
      int adds = 0, none = 0;
      std::pair<std::vector<long>, std::vector<DWORD>> with, without;
      try {
        with = run(k, true, &adds);
        without = run(k, false, &none);
      } catch (...) {
        ADD_FAILURE() << what << " raised";
        Engine() = gRealEngine;
        continue;
      }
      EXPECT_EQ(without.first, with.first) << what;
      EXPECT_EQ(without.second, with.second) << what;
      if (!k.ids.empty()) {
        EXPECT_EQ(k.ids, with.first) << what;
      }
      EXPECT_EQ(k.error, !with.second.empty()) << what;
      filtered += adds > 0;
    }
    // Most cases have a filter; on the OEM link fewer texts can be left to one.
    EXPECT_GE(filtered, oem ? 12 : 20);
    if (oem) {
      EXPECT_EQ("M\xFCller", fourth);
      EXPECT_NE(
          "a\xC5"
          "b",
          fifth);
    }
  }
}

// qLocate looks the values of the current index's leading key fields up; not found leaves
// the cursor where it was with the engine's answer; a table without a key cannot, and more
// values than key fields are refused.
TEST_F(IndexTest, QLocateByTheKeyOfTheCurrentIndex) {
  Create("ITEMS", 10);
  Create("LOOSE", 3, false);
  Val tc(T), loose(T), v(kelClassLongInt), w(kelClassLongInt);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  ASSERT_TRUE(Open(loose, "LOOSE"));
  SetLong(v, 7);
  ASSERT_EQ(1, Call(T, tcQLocate, {tc, v}));
  EXPECT_EQ(7, Id(tc));
  SetLong(v, 99);
  EXPECT_EQ(0, Call(T, tcQLocate, {tc, v}));
  EXPECT_EQ((std::vector<DWORD>{ZQE_NOTFOUND}), Codes());
  EXPECT_EQ(7, Id(tc));
  SetLong(w, 3);
  EXPECT_EQ(0, Call(T, tcQLocate, {tc, v, w}));
  EXPECT_EQ((std::vector<DWORD>{35136, 35078}), Codes());
  EXPECT_EQ(0, Call(T, tcQLocate, {loose, w}));
  EXPECT_EQ((std::vector<DWORD>{35140, 35078}), Codes());
  EXPECT_TRUE(Fails(T, tcQLocate, {tc}));
  EXPECT_EQ(7, Id(tc));
}

// switchIndex with its stay-on-record flag keeps the record in the new order; without it the
// cursor goes to the new order's first record.
TEST_F(IndexTest, SwitchIndexStaysOnTheRecordWhenAsked) {
  CreateNamed();
  Val tc(T), index(kelClassString), yes(kelClassLogical);
  ASSERT_TRUE(Open(tc, "ORD"));
  ASSERT_EQ(1, Call(T, tcNext, {tc}));
  SetText(index, "ByName");
  kelAssignLong(yes, 1);
  ASSERT_EQ(1, Call(T, tcSwitchNameStay, {tc, index, yes}));
  EXPECT_EQ(2, Id(tc));
  ASSERT_EQ(1, Call(T, tcNext, {tc}));  // B, then C
  EXPECT_EQ(1, Id(tc));
  ASSERT_EQ(1, Call(T, tcSwitchPrimaryStay, {tc, yes}));
  EXPECT_EQ(1, Id(tc));
  ASSERT_EQ(1, Call(T, tcNext, {tc}));
  EXPECT_EQ(2, Id(tc));
  ASSERT_EQ(1, Call(T, tcSwitchName, {tc, index}));
  EXPECT_EQ(3, Id(tc));
}

// A range keeps its values as texts (getRange: a single value is both bounds) and the cursor
// on its record when the range holds it; an index switch and an empty setRange drop it.
TEST_F(IndexTest, RangeTextsAndTheRecordARangeHolds) {
  Create("ITEMS", 10);
  Val tc(T), lo(kelClassLongInt), hi(kelClassLongInt), got(kelClassArray), four(kelClassLongInt);
  ASSERT_TRUE(Open(tc, "ITEMS"));
  auto texts = [&] {
    std::vector<std::string> out;
    EXPECT_EQ(1, Call(T, tcGetRange, {tc, got}));
    for (std::uint32_t i = 0; i < kelArrayCount(got); ++i) out.push_back(kelTextOf(kelArrayElementAt(got, i, 0)));
    return out;
  };
  EXPECT_EQ(std::vector<std::string>{}, texts());
  SetLong(four, 4);
  ASSERT_EQ(1, Call(T, tcSkip, {tc, four}));
  EXPECT_EQ(5, Id(tc));
  SetLong(lo, 3);
  SetLong(hi, 5);
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, lo, hi}));
  EXPECT_EQ(5, Id(tc));
  EXPECT_EQ((std::vector<std::string>{"3", "5"}), texts());
  SetLong(lo, 7);
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, lo}));
  EXPECT_EQ(7, Id(tc));
  EXPECT_EQ((std::vector<std::string>{"7", "7"}), texts());
  ASSERT_EQ(1, Call(T, tcSwitchPrimary, {tc}));
  EXPECT_EQ(std::vector<std::string>{}, texts());
  EXPECT_EQ(10u, Ids(tc).size());
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, lo, hi}));
  EXPECT_EQ((std::vector<std::string>{"7", "5"}), texts());
  ASSERT_EQ(1, Call(T, tcSetRange, {tc}));
  EXPECT_EQ(std::vector<std::string>{}, texts());
  // A fixed Array takes the texts as far as it goes.
  Val fixed(kelClassArray);
  kelDestroy(fixed);
  kelInitArrayOf(fixed, kelClassAnyType, 1);
  SetLong(lo, 2);
  ASSERT_EQ(1, Call(T, tcSetRange, {tc, lo, hi}));
  ASSERT_EQ(1, Call(T, tcGetRange, {tc, fixed}));
  ASSERT_EQ(1u, kelArrayCount(fixed));
  EXPECT_STREQ("2", kelTextOf(kelArrayElementAt(fixed, 0, 0)));
}

class BlobFieldTest : public DbObjectTest {
 protected:
  // A table of fields given by name, type, subtype and size.
  struct FieldSpec {
    const char* name;
    WORD type, subType;
    SHORT size;
  };
  void CreateTable(const char* table, const char* type, const std::vector<FieldSpec>& fields) {
    std::vector<ZqeFieldDesc> f(fields.size());
    std::memset(f.data(), 0, f.size() * sizeof(ZqeFieldDesc));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::strcpy(f[i].name, fields[i].name);
      f[i].type = fields[i].type;
      f[i].subType = fields[i].subType;
      f[i].units1 = fields[i].size;
    }
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, table);
    std::strcpy(b.tableType, type);
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  }
  // NOTES: Id, Notes (memo), Picture (graphic), Data (binary).
  void CreateBlobs() {
    CreateTable("NOTES", "VANDREL",
                {{"Id", ZQE_FLD_LONG, 0, 0},
                 {"Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10},
                 {"Picture", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC, 10},
                 {"Data", ZQE_FLD_BLOB, ZQE_SUB_BINARY, 10}});
  }
  // A 2 x 2 picture of 24 bits a pixel as a Graphic value.
  static void MakePicture(kelDatum* g, BYTE shade) {
    const DWORD size = sizeof(BITMAPINFOHEADER) + 16;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
    dib->biSize = sizeof(BITMAPINFOHEADER);
    dib->biWidth = 2;
    dib->biHeight = 2;
    dib->biPlanes = 1;
    dib->biBitCount = 24;
    dib->biSizeImage = 16;
    std::memset(reinterpret_cast<BYTE*>(dib + 1), shade, 16);
    GlobalUnlock(h);
    BitmapRec* r = Bitmap_new();
    r->kind = 0;
    r->dib = h;
    kelAttachGraphicRecord(static_cast<kelGraphic*>(g), r);
    kelSetPlainAssigned(g);
  }
  static std::vector<BYTE> PictureBytes(kelDatum* g) {
    auto* r = static_cast<BitmapRec*>(kelGraphicRecordOf(static_cast<kelGraphic*>(g)));
    const BITMAPINFOHEADER* dib = r ? Bitmap_lock(r) : nullptr;
    if (!dib) return {};
    const auto* p = reinterpret_cast<const BYTE*>(dib);
    std::vector<BYTE> out(p, p + Bitmap_packedSize(dib));
    Bitmap_unlock(r);
    return out;
  }
  bool Field(Val& tc, const char* name, kelDatum* out) {
    Val f(kelClassString);
    SetText(f, name);
    return Call(T, tcFieldValue, {tc, f, out}) == 1;
  }
  bool Store(Val& tc, const char* name, kelDatum* value) {
    Val f(kelClassString);
    SetText(f, name);
    return Call(T, tcSetFieldValue, {tc, f, value}) == 1;
  }
};

TEST_F(BlobFieldTest, MemoGraphicAndBinaryFieldsReadAndWrite) {
  CreateBlobs();
  Val tc(T), name(kelClassString), id(kelClassLongInt), text(kelClassString), picture(kelClassGraphic),
      data(kelClassBinary);
  SetText(name, "NOTES");
  ASSERT_EQ(1, Call(T, tcOpen, {tc, name}));
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcInsert, {tc}));
  SetLong(id, 1);
  ASSERT_TRUE(Store(tc, "Id", id));
  SetText(text, "A memo of some length, kept whole.");
  ASSERT_TRUE(Store(tc, "Notes", text));
  MakePicture(picture, 0x40);
  ASSERT_TRUE(Store(tc, "Picture", picture));
  const char bytes[] = {1, 2, 0, 3};
  auto* blob = Blob_newOfSize(4);
  std::memcpy(GlobalLock(blob->memory), bytes, 4);
  GlobalUnlock(blob->memory);
  kelAttachBinaryRecord(static_cast<kelBinary*>(data.v()), blob);
  kelSetPlainAssigned(data);
  ASSERT_TRUE(Store(tc, "Data", data));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));
  // A second record with the memo left empty.
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcInsertAfter, {tc}));
  SetLong(id, 2);
  ASSERT_TRUE(Store(tc, "Id", id));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));

  Val reader(T), memo(kelClassAnyType), graphic(kelClassAnyType), binary(kelClassAnyType);
  ASSERT_EQ(1, Call(T, tcOpen, {reader, name}));
  ASSERT_TRUE(Field(reader, "Notes", memo));
  ASSERT_EQ(kelClassMemo, memo.v()->classId);
  EXPECT_STREQ("A memo of some length, kept whole.", kelTextOf(memo));
  ASSERT_TRUE(Field(reader, "Picture", graphic));
  ASSERT_EQ(kelClassGraphic, graphic.v()->classId);
  EXPECT_EQ(PictureBytes(picture), PictureBytes(graphic));
  ASSERT_TRUE(Field(reader, "Data", binary));
  ASSERT_EQ(kelClassBinary, binary.v()->classId);
  auto* got = static_cast<Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(binary.v())));
  ASSERT_NE(nullptr, got);
  ASSERT_EQ(4u, got->size);
  EXPECT_EQ(0, std::memcmp(GlobalLock(got->memory), bytes, 4));
  GlobalUnlock(got->memory);
  ASSERT_EQ(1, Call(T, tcNext, {reader}));
  Val blank(kelClassAnyType);
  ASSERT_TRUE(Field(reader, "Notes", blank));
  EXPECT_TRUE(kelIsBlank(blank));
  // A value of another kind is refused with 35170 and changes nothing.
  ASSERT_EQ(1, Call(T, tcEdit, {reader}));
  EXPECT_FALSE(Store(reader, "Notes", data));
  EXPECT_EQ((std::vector<DWORD>{35170, kCtxTCursor}), Codes());
  EXPECT_FALSE(Store(reader, "Picture", text));
  // A memo changed in place.
  SetText(text, "Second");
  ASSERT_TRUE(Store(reader, "Notes", text));
  ASSERT_EQ(1, Call(T, tcEndEdit, {reader}));
  Val again(kelClassAnyType);
  ASSERT_TRUE(Field(reader, "Notes", again));
  EXPECT_STREQ("Second", kelTextOf(again));
}

// A dBASE table's memo, binary and OLE fields take what other programs put there: a store the
// field's kind refuses is tried again by the value's kind (a picture as its bytes, a binary
// value as its bytes); a value of no such kind is still refused with 35170.
TEST_F(BlobFieldTest, ADbaseBlobFieldTakesAValueByTheValuesKind) {
  ASSERT_NO_FATAL_FAILURE(CreateTable("NOTES.DBF", "DBASE",
                                      {{"ID", ZQE_FLD_LONG, 0, 0},
                                       {"NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 0},
                                       {"DATA", ZQE_FLD_BLOB, ZQE_SUB_BINARY, 0},
                                       {"OBJ", ZQE_FLD_BLOB, ZQE_SUB_OLE, 0}}));
  Val tc(T), name(kelClassString), id(kelClassLongInt), text(kelClassString), picture(kelClassGraphic),
      data(kelClassBinary);
  SetText(name, "NOTES.DBF");
  ASSERT_EQ(1, Call(T, tcOpen, {tc, name}));
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcInsert, {tc}));
  SetLong(id, 1);
  ASSERT_TRUE(Store(tc, "ID", id));
  MakePicture(picture, 0x40);
  ASSERT_TRUE(Store(tc, "DATA", picture)) << ::testing::PrintToString(Codes());
  ASSERT_TRUE(Store(tc, "OBJ", picture)) << ::testing::PrintToString(Codes());
  auto* blob = Blob_newOfSize(4);
  std::memcpy(GlobalLock(blob->memory), "byte", 4);
  GlobalUnlock(blob->memory);
  kelAttachBinaryRecord(static_cast<kelBinary*>(data.v()), blob);
  kelSetPlainAssigned(data);
  ASSERT_TRUE(Store(tc, "NOTES", data)) << ::testing::PrintToString(Codes());
  SetText(text, "no picture");
  EXPECT_FALSE(Store(tc, "DATA", text));
  EXPECT_EQ((std::vector<DWORD>{35170, kCtxTCursor}), Codes());
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));

  Val reader(T), memo(kelClassAnyType), binary(kelClassAnyType), object(kelClassAnyType);
  ASSERT_EQ(1, Call(T, tcOpen, {reader, name}));
  ASSERT_TRUE(Field(reader, "NOTES", memo));
  EXPECT_STREQ("byte", kelTextOf(memo));
  auto bytesOf = [](kelDatum* v) {
    auto* got = v->classId == kelClassBinary ? static_cast<Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(v))) : nullptr;
    if (!got || !got->size) return std::vector<BYTE>{};
    const auto* p = static_cast<const BYTE*>(GlobalLock(got->memory));
    std::vector<BYTE> out(p, p + got->size);
    GlobalUnlock(got->memory);
    return out;
  };
  ASSERT_TRUE(Field(reader, "DATA", binary));
  EXPECT_EQ(PictureBytes(picture), bytesOf(binary));
  ASSERT_TRUE(Field(reader, "OBJ", object));
  EXPECT_EQ(PictureBytes(picture), bytesOf(object));
}

// A memo read from a record that another program changed meanwhile is read again with the
// record: the cursor then holds the record as it stands.
TEST_F(BlobFieldTest, AMemoReadFromARecordChangedMeanwhileRereadsTheRecord) {
  ASSERT_NO_FATAL_FAILURE(
      CreateTable("M.DBF", "DBASE", {{"NAME", ZQE_FLD_ALPHA, 0, 4}, {"NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 0}}));
  Val tc(T), name(kelClassString), text(kelClassString);
  SetText(name, "M.DBF");
  ASSERT_EQ(1, Call(T, tcOpen, {tc, name}));
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcInsert, {tc}));
  SetText(text, "old");
  ASSERT_TRUE(Store(tc, "NAME", text));
  SetText(text, "a memo");
  ASSERT_TRUE(Store(tc, "NOTES", text));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));
  Val reader(T), memo(kelClassAnyType), now(kelClassAnyType);
  ASSERT_EQ(1, Call(T, tcOpen, {reader, name}));
  // Another program changes the record's name in the file.
  const std::string path = hostRoot + "/work/M.DBF";
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(file.size(), 40u);
  const std::size_t at = BYTE(file[8]) | (BYTE(file[9]) << 8);
  file.replace(at + 1, 4, "new ");
  std::ofstream(path, std::ios::binary) << file;
  ASSERT_TRUE(Field(reader, "NOTES", memo)) << ::testing::PrintToString(Codes());
  EXPECT_STREQ("a memo", kelTextOf(memo));
  ASSERT_TRUE(Field(reader, "NAME", now));
  EXPECT_STREQ("new", kelTextOf(now));
}

// A graphic field whose stored header does not fit its bytes (a colour count whose table size
// wraps in 32 bits) reads as an error, not as a picture; a sound one beside it reads.
TEST_F(BlobFieldTest, AGraphicFieldWithALyingHeaderIsRefused) {
  CreateBlobs();
  Val tc(T), name(kelClassString), id(kelClassLongInt), picture(kelClassGraphic), sound(kelClassGraphic);
  SetText(name, "NOTES");
  ASSERT_EQ(1, Call(T, tcOpen, {tc, name}));
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  MakePicture(sound, 0x20);
  MakePicture(picture, 0x40);
  auto* r = static_cast<BitmapRec*>(kelGraphicRecordOf(static_cast<kelGraphic*>(picture.v())));
  auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(r->dib));
  dib->biClrUsed = 0x40000000u;  // 2^30 colours of 4 bytes: the size wraps to 0
  GlobalUnlock(r->dib);
  for (std::int32_t k = 1; k <= 2; ++k) {
    ASSERT_EQ(1, Call(T, k == 1 ? tcInsert : tcInsertAfter, {tc}));
    SetLong(id, k);
    ASSERT_TRUE(Store(tc, "Id", id));
    ASSERT_TRUE(Store(tc, "Picture", k == 1 ? sound : picture));
  }
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));
  Val reader(T), graphic(kelClassAnyType), lying(kelClassAnyType);
  ASSERT_EQ(1, Call(T, tcOpen, {reader, name}));
  ASSERT_TRUE(Field(reader, "Picture", graphic));
  EXPECT_EQ(PictureBytes(sound), PictureBytes(graphic));
  ASSERT_EQ(1, Call(T, tcNext, {reader}));
  Codes();
  EXPECT_FALSE(Field(reader, "Picture", lying));
  EXPECT_FALSE(kelIsAssigned(lying.v()) && lying.v()->classId == kelClassGraphic);
}

// Bytes and varbytes fields read as Binary values and take them: a bytes field all its size
// (zero-filled), a varbytes field as long as the value; a value too long is refused with
// 37387, a value of another class with 35170, and nothing is stored then.
TEST_F(BlobFieldTest, ByteFieldsReadAndTakeBinaryValues) {
  using testsupport::ZqeField;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RAW",
                                              {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Fixed", ZQE_FLD_BYTES, 4),
                                               ZqeField("Var", ZQE_FLD_VARBYTES, 8)},
                                              {{"", {1}}}, {{"1"}}));
  auto binary = [](Val& v, std::vector<BYTE> bytes) {
    auto* blob = Blob_newOfSize(DWORD(bytes.size()));
    if (!bytes.empty()) {
      std::memcpy(GlobalLock(blob->memory), bytes.data(), bytes.size());
      GlobalUnlock(blob->memory);
    }
    kelAttachBinaryRecord(static_cast<kelBinary*>(v.v()), blob);
    kelSetPlainAssigned(v);
  };
  auto bytesOf = [&](Val& tc, const char* field) {
    Val got(kelClassAnyType);
    std::vector<BYTE> out;
    if (!Field(tc, field, got) || got.v()->classId != kelClassBinary) return std::vector<BYTE>{0xEE};
    auto* blob = static_cast<Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(got.v())));
    if (blob && blob->size) {
      const BYTE* p = static_cast<const BYTE*>(GlobalLock(blob->memory));
      out.assign(p, p + blob->size);
      GlobalUnlock(blob->memory);
    }
    return out;
  };
  Val tc(T), name(kelClassString);
  SetText(name, "RAW");
  ASSERT_EQ(1, Call(T, tcOpen, {tc, name}));
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  Val four(kelClassBinary), one(kelClassBinary), three(kelClassBinary), nine(kelClassBinary), text(kelClassString);
  binary(four, {1, 0, 2, 3});
  binary(one, {9});
  binary(three, {5, 6, 7});
  binary(nine, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(Store(tc, "Fixed", four));
  ASSERT_TRUE(Store(tc, "Var", three));
  ASSERT_EQ(1, Call(T, tcPost, {tc}));
  EXPECT_EQ((std::vector<BYTE>{1, 0, 2, 3}), bytesOf(tc, "Fixed"));
  EXPECT_EQ((std::vector<BYTE>{5, 6, 7}), bytesOf(tc, "Var"));
  ASSERT_TRUE(Store(tc, "Fixed", one));
  EXPECT_EQ((std::vector<BYTE>{9, 0, 0, 0}), bytesOf(tc, "Fixed"));
  EXPECT_FALSE(Store(tc, "Var", nine));
  EXPECT_EQ((std::vector<DWORD>{37387, kCtxTCursor}), Codes());
  SetText(text, "abc");
  EXPECT_FALSE(Store(tc, "Fixed", text));
  EXPECT_EQ((std::vector<DWORD>{35170, kCtxTCursor}), Codes());
  EXPECT_EQ((std::vector<BYTE>{5, 6, 7}), bytesOf(tc, "Var"));
  EXPECT_EQ((std::vector<BYTE>{9, 0, 0, 0}), bytesOf(tc, "Fixed"));
  // A blank value blanks the field.
  Val blank(kelClassBinary);
  ASSERT_TRUE(Store(tc, "Var", blank));
  Val got(kelClassAnyType);
  ASSERT_TRUE(Field(tc, "Var", got));
  EXPECT_TRUE(kelIsBlank(got));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));
}

// A memo's text is kept in the table's character set, as text fields are: written converted
// from ANSI, read back converted to it.
TEST_F(BlobFieldTest, MemoTextGoesThroughTheTablesLanguageDriver) {
  CreateBlobs();
  Val tc(T), name(kelClassString), id(kelClassLongInt), text(kelClassString);
  SetText(name, "NOTES");
  ASSERT_EQ(1, Call(T, tcOpen, {tc, name}));
  TableLink* link = cursorOf(tc.v())->link;
  // The link of a table whose driver is an OEM one.
  link->languageDriver = VNMoemLD();
  link->linkOptions &= ~DWORD(TLO_ANSI_NAMES);
  ASSERT_NE(0u, link->languageDriver);
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcInsert, {tc}));
  SetLong(id, 1);
  ASSERT_TRUE(Store(tc, "Id", id));
  SetText(text, "Caf\xE9 cr\xE8me");  // ANSI e acute, e grave
  ASSERT_TRUE(Store(tc, "Notes", text));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));
  // The engine holds the OEM text (code page 437: 0x82 and 0x8A).
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "NOTES", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  std::vector<BYTE> rec(p.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
  ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READONLY));
  char raw[32] = {};
  DWORD got = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetBlob(c, rec.data(), 2, 0, sizeof raw - 1, raw, &got));
  ZqeFreeBlob(c, rec.data(), 2);
  ZqeCloseCursor(&c);
  EXPECT_EQ(std::string("Caf\x82 cr\x8A"
                        "me"),
            std::string(raw, got));
  Val memo(kelClassAnyType);
  ASSERT_EQ(1, Call(T, tcHome, {tc}));
  ASSERT_TRUE(Field(tc, "Notes", memo));
  EXPECT_STREQ("Caf\xE9 cr\xE8me", kelTextOf(memo));
}

// isTable asks the engine itself: a protected table is a table, and no probe brings up a
// dialog (a protected table, a missing one, a file that is no table, a missing folder).
TEST_F(BlobFieldTest, IsTableAnswersWithoutADialog) {
  CreateProbeTargets();
  Create("PLAIN", 1);
  ui::TakeDialogLog();
  Val d(kelClassDatabase), name(kelClassString), t(kelClassTable);
  ASSERT_EQ(1, Call(kelClassDatabase, dbOpen0, {d}));
  for (auto [table, exists] : {std::pair{"SECRET", 1}, {"PLAIN", 1}, {"NOSUCH", 0}, {"JUNK", 0}, {"sub\\NOSUCH", 0}}) {
    SetText(name, table);
    EXPECT_EQ(exists, Call(kelClassDatabase, dbIsTable, {d, name})) << table;
    ASSERT_EQ(1, Call(kelClassTable, tbAttach, {t, name}));
    EXPECT_EQ(exists, Call(kelClassTable, tbIsTable, {t})) << table;
    for (const auto& shown : ui::TakeDialogLog())
      ADD_FAILURE() << table << ": dialog " << shown.templateId << " " << shown.title;
  }
}

}  // namespace index_test
}  // namespace keldbtest
