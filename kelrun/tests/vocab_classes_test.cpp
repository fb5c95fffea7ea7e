// The whole built-in vocabulary: the tables of every class, the method hash chains they make,
// lookups whose answer depends on the full tables in class order, and the routine registry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelrun/Grammar/kellibry.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "value_storage.h"

namespace vocab_classes_test {

constexpr uint8_t AnyType = 1, String = 8, Number = 14, LongInt = 16, SmallInt = 17, Logical = 18, UIObject = 20,
                  DynArray = 22, DDE = 25, Form = 26, Report = 28, TCursor = 31, Database = 32, Query = 34, Table = 36,
                  Session = 38, MouseEvent = 44, KeyEvent = 45, Event = 43, StringList = 81, Var = 0x80;

std::string upper(const char* s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

struct Answer {
  int code;
  int result;
  int dispatch;
};

Answer lookup(const char* name, std::initializer_list<uint8_t> args) {
  kelSearchMethod r{};
  r.searchName = name;
  r.cSearchArgs = uint8_t(args.size());
  int i = 0;
  for (uint8_t a : args) r.searchArgClasses[i++] = a;
  kelSearchMethodReturn out{};
  int code = kelLookupMethod(&r, &out, 0);
  return {code, out.resultClass, out.dispatchId};
}

// Every class record holds the counts of its class, its documentation list included.
TEST(VocabAllClasses, RecordsHoldTheirTables) {
  ASSERT_EQ(kelLibraryClassCount(0), 62);
  ASSERT_EQ(kelBuiltinClassTotalsCount, 62);
  long methods = 0, operators = 0;
  std::string pendingDocs;
  for (int i = 0; i < 62; ++i) {
    const kelExternalClassDefinition* c = kelGetClass(0, i);
    const kelClassTotals& t = kelBuiltinClassTotals[i];
    SCOPED_TRACE(c->className);
    EXPECT_EQ(c->cOperators, t.cOperators);
    EXPECT_EQ(c->cMethods, t.cMethods);
    EXPECT_EQ(c->cProcVector, t.cProcVector);
    EXPECT_EQ(c->cMethodVector, t.cMethodVector);
    EXPECT_EQ(c->cMethods == 0, c->classMethods == nullptr);
    EXPECT_EQ(kelGetMethodsCount(0, i), t.cMethods);
    if (c->cDocs != t.cDocs) {
      EXPECT_EQ(c->cDocs, 0);
      pendingDocs += std::string(" ") + c->className + "(" + std::to_string(t.cDocs) + ")";
    }
    // Static entries number 0 to cProcVector - 1, virtual ones cOperators to cMethodVector - 1.
    std::vector<int> procs(size_t(c->cProcVector)), virtuals(size_t(c->cMethodVector));
    for (int m = 0; m < c->cMethods; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      EXPECT_EQ(e.methodClass, c);
      if (e.methodFlags & kelMethodVirtual) {
        ASSERT_GE(e.methodNumber, c->cOperators);
        ASSERT_LT(e.methodNumber, c->cMethodVector);
        ++virtuals[size_t(e.methodNumber)];
      } else {
        ASSERT_LT(e.methodNumber, c->cProcVector);
        ASSERT_LT(e.methodNumber, 256);
        ++procs[size_t(e.methodNumber)];
      }
    }
    for (int n : procs) EXPECT_EQ(n, 1);
    for (int k = c->cOperators; k < c->cMethodVector; ++k) EXPECT_EQ(virtuals[size_t(k)], 1);
    methods += c->cMethods;
    operators += c->cOperators;
  }
  EXPECT_EQ(methods, 2577);
  EXPECT_EQ(operators, 1407);
  EXPECT_EQ(pendingDocs, "") << "documentation lists not written down yet";
}

// The constants: 90 groups of 2375; Errors holds 1093 from peStringListSavingError to
// peInvalidRecNum, whose code 65535 reads -1 in its SmallInt cell.
TEST(VocabAllClasses, ConstantGroups) {
  const kelConstantHeader* groups = kelGetConstants(0);
  ASSERT_EQ(kelGetConstantsCount(0), 90);
  long total = 0;
  const kelConstantHeader* errors = nullptr;
  std::set<std::string> names;
  for (int g = 0; g < 90; ++g) {
    total += groups[g].cConstants;
    if (std::string(groups[g].groupName) == "Errors") errors = &groups[g];
    for (int k = 0; k < groups[g].cConstants; ++k) names.insert(upper(groups[g].groupConstants[k].constantName));
  }
  EXPECT_EQ(total, 2375);
  EXPECT_EQ(names.size(), 2375u);  // unique without case
  ASSERT_NE(errors, nullptr);
  ASSERT_EQ(errors->cConstants, 1093);
  EXPECT_STREQ(errors->groupConstants[0].constantName, "peStringListSavingError");
  const kelConstantEntry& last = errors->groupConstants[1092];
  EXPECT_STREQ(last.constantName, "peInvalidRecNum");
  EXPECT_EQ(last.constantClass, SmallInt);
  EXPECT_EQ(*static_cast<const int16_t*>(last.constantValue), -1);

  // Value to name, the value given in the class asked for.
  const int16_t s0 = 0, sMinus4096 = -4096;
  const int32_t l33907 = 33907, l61440 = 61440, lMinus4096 = -4096;
  EXPECT_STREQ(kelLookupConstantName(14, SmallInt, &s0), "Can_Arrive");
  EXPECT_STREQ(kelLookupConstantName(14, LongInt, &l33907), "CanNotArrive");
  EXPECT_STREQ(kelLookupConstantName(10, LongInt, &l61440), "MenuControlSize");
  EXPECT_STREQ(kelLookupConstantName(10, SmallInt, &sMinus4096), "MenuControlSize");
  EXPECT_EQ(kelLookupConstantName(10, LongInt, &lMinus4096), nullptr);
}

// The method hash chains over the whole library.
TEST(VocabAllClasses, MethodChainStatistics) {
  const kelVocabulary& v = kelBuiltinVocabulary();
  std::map<int, int> lengths;
  std::map<uint32_t, std::set<std::string>> byHash;
  std::set<std::string> names;
  int chains = 0, multiName = 0, mostNames = 0;
  long entries = 0;
  std::vector<int> mostNamedBuckets;
  for (int b = 0; b < kelHashBuckets; ++b) {
    const kelMethodEntry* e = v.methodBuckets[b];
    if (!e) continue;
    EXPECT_EQ(b % 2, 0) << b;
    EXPECT_NE(b, 0);
    ++chains;
    int n = 0;
    std::set<std::string> here;
    for (; e; e = e->nextMethod, ++n) {
      EXPECT_EQ(int(e->nameHash & 0x7FF), b);
      EXPECT_EQ(e->nameHash, kelNameHash(e->methodName));
      here.insert(upper(e->methodName));
      byHash[e->nameHash].insert(upper(e->methodName));
    }
    ++lengths[n];
    entries += n;
    names.insert(here.begin(), here.end());
    if (here.size() > 1) ++multiName;
    if (int(here.size()) > mostNames) {
      mostNames = int(here.size());
      mostNamedBuckets.clear();
    }
    if (int(here.size()) == mostNames) mostNamedBuckets.push_back(b);
  }
  EXPECT_EQ(entries, 2577);
  EXPECT_EQ(names.size(), 996u);
  for (const auto& h : byHash) EXPECT_EQ(h.second.size(), 1u) << h.first;  // no two names share a hash
  EXPECT_EQ(chains, 520);
  EXPECT_EQ(kelHashBuckets - chains, 1528);
  EXPECT_EQ(multiName, 252);
  EXPECT_EQ(mostNames, 8);
  EXPECT_EQ(mostNamedBuckets, (std::vector<int>{684, 2036}));
  const std::map<int, int> want = {{1, 139}, {2, 93}, {3, 63}, {4, 57}, {5, 38},  {6, 20}, {7, 19}, {8, 12},
                                   {9, 9},   {10, 9}, {11, 7}, {12, 8}, {13, 10}, {14, 7}, {15, 5}, {16, 4},
                                   {17, 4},  {18, 3}, {20, 1}, {21, 1}, {22, 1},  {23, 1}, {28, 2}, {31, 1},
                                   {32, 2},  {34, 1}, {39, 1}, {47, 1}, {106, 1}};
  EXPECT_EQ(lengths, want);
  EXPECT_EQ(kelNameHash("open"), 182268u);
  EXPECT_EQ(kelNameHash("OPEN"), 182268u);

  // The ten longest chains.
  const struct {
    int bucket, entries;
  } longest[] = {{292, 106}, {1554, 47}, {1164, 39}, {2044, 34}, {1516, 32},
                 {1334, 32}, {372, 31},  {950, 28},  {554, 28},  {474, 23}};
  for (const auto& l : longest) {
    int n = 0;
    for (const kelMethodEntry* e = v.methodBuckets[l.bucket]; e; e = e->nextMethod) ++n;
    EXPECT_EQ(n, l.entries) << l.bucket;
  }
}

// Chains in class-array order, then table order within a class.
TEST(VocabAllClasses, ChainOrder) {
  const kelVocabulary& v = kelBuiltinVocabulary();
  auto chain = [&](int bucket) {
    std::vector<std::string> out;
    for (const kelMethodEntry* e = v.methodBuckets[bucket]; e; e = e->nextMethod)
      out.push_back(std::string(e->methodClass->className) + " " + std::to_string(e - e->methodClass->classMethods));
    return out;
  };
  EXPECT_EQ(chain(410), (std::vector<std::string>{"Database 25", "Database 26", "Database 27", "Database 28",
                                                  "Database 37", "Database 38", "Database 39", "Database 40", "Query 5",
                                                  "Query 6", "Query 7", "Query 8", "System 187", "FileSystem 40"}));
  EXPECT_EQ(chain(1940),
            (std::vector<std::string>{"AnyType 55",    "AnyType 56",    "StringList 11", "Session 55", "Database 13",
                                      "TCursor 135",   "Query 0",       "Table 90",      "SQL 20",     "Form 114",
                                      "Library 27",    "TableView 27",  "Report 87",     "Script 2",   "AddInForm 32",
                                      "FileSystem 45", "TextStream 23", "DDE 2",         "Menu 20",    "PopUpMenu 18",
                                      "Toolbar 21",    "Twain 11"}));
}

// Lookups whose answers come from the real tables and their order.
TEST(VocabAllClasses, LookupsOnTheFullTables) {
  auto proc = [](int classId, int number) { return classId << 8 | number; };
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    Answer want;
  } cases[] = {
      {"ToHex", {SmallInt}, {0, String, 0x0105}},
      {"Cos", {SmallInt}, {0, Number, proc(Number, 8)}},
      {"bitAND", {SmallInt, LongInt}, {0, AnyType, proc(LongInt, 3)}},  // the AnyType pair row
      // Session: the procedure form (default session) and the method form.
      {"addAlias", {String, String}, {0, Logical, proc(Session, 17)}},
      {"addAlias", {Session, String, String}, {0, Logical, proc(Session, 18)}},
      {"addAlias", {String, String, String}, {0, Logical, proc(Session, 19)}},
      {"addAlias", {String, String, DynArray}, {0, Logical, proc(Session, 21)}},
      {"RetryPeriod", {}, {0, SmallInt, proc(Session, 11)}},
      {"retryperiod", {Session}, {0, SmallInt, proc(Session, 9)}},
      {"enumUsers", {Session}, {35053, 255, -1}},
      // lock and unlock take any argument list and come before TCursor's and Table's rows.
      {"lock", {TCursor, String}, {0, Logical, proc(Session, 13)}},
      {"LOCK", {TCursor}, {0, Logical, proc(Session, 13)}},
      {"lock", {Table, String, TCursor, String}, {0, Logical, proc(Session, 13)}},
      {"unlock", {Table, String}, {0, Logical, proc(Session, 14)}},
      // Database's executeQBE rows take Query calls before Query's own rows.
      {"executeQBE", {Query}, {0, Logical, proc(Database, 37)}},
      {"EXECUTEQBE", {Query}, {0, Logical, proc(Database, 37)}},
      {"executeQBE", {Query, String}, {0, Logical, proc(Database, 38)}},
      {"executeQBE", {Query, Table}, {0, Logical, proc(Database, 39)}},
      {"executeQBE", {Query, TCursor | Var}, {0, Logical, proc(Database, 40)}},
      {"executeQBE", {Query, TCursor}, {35052, 0, 0}},
      {"executeQBE", {Database, Query, TCursor | Var}, {0, Logical, proc(Database, 28)}},
      {"executeQBE", {Database, Query, String}, {0, Logical, proc(Database, 26)}},
      {"executeQBE", {Database, Query, Table}, {0, Logical, proc(Database, 27)}},
      // isAssigned: Query's own row, AnyType's UIObject row, Form's row above the AnyType range.
      {"isAssigned", {Query}, {0, Logical, 8704}},
      {"isAssigned", {UIObject}, {0, Logical, proc(AnyType, 15)}},
      {"isAssigned", {Form}, {0, Logical, proc(Form, 110)}},
      // Event classes repeat the Event entries under their own numbers.
      {"ErrorCode", {MouseEvent}, {0, SmallInt, proc(MouseEvent, 32)}},
      {"SETERRORCODE", {MouseEvent, SmallInt}, {0, 0, proc(MouseEvent, 31)}},
      {"setErrorCode", {KeyEvent, SmallInt}, {0, 0, proc(KeyEvent, 21)}},
      {"ErrorCode", {Event}, {0, SmallInt, proc(Event, 8)}},
      {"X", {Event}, {35053, 255, -1}},
      {"GetTarget", {Event, UIObject}, {35052, 0, 0}},
      {"GetTarget", {Event, UIObject | Var}, {0, 0, proc(Event, 2)}},
      // StringList: the procedure form and the method form of getString; attach by class.
      {"getString", {SmallInt}, {0, String, proc(StringList, 10)}},
      {"getString", {StringList, SmallInt}, {0, String, proc(StringList, 9)}},
      {"attach", {StringList, Report}, {0, Logical, proc(StringList, 3)}},
      {"attach", {StringList, UIObject}, {35053, 255, -1}},
      // Query's typed rows before its AnyType rows; Database's rows before Query's.
      {"writeQBE", {Query, String}, {0, Logical, 8242}},
      {"isExecuteQBELocal", {Query}, {0, Logical, 8281}},
      {"isExecuteQBELocal", {Database, Query}, {0, Logical, 8278}},
      {"appendTable", {Query, String}, {0, SmallInt, 8737}},
      {"appendTable", {Query, LongInt}, {0, SmallInt, 8738}},
      {"appendTable", {Query, Table}, {35053, 255, -1}},
      {"setCriteria", {Query, String, SmallInt, String, String}, {0, Logical, 8780}},
      {"setCriteria", {Query, LongInt, SmallInt, String, String}, {0, Logical, 8784}},
      {"wantInMemoryTCursor", {Query}, {0, 0, 8715}},
      {"wantInMemoryTCursor", {Query, Logical}, {0, 0, 8714}},
      {"dump", {Query, String}, {0, 0, 8842}},
      {"dump", {Query, String, String}, {35053, 255, -1}},
      {"cMax", {TCursor, String}, {0, AnyType, proc(TCursor, 177)}},
      // A UIObject receiver: property rows of AnyType's table declared for it.
      {"kel$getProperty", {UIObject, 40, SmallInt}, {0, 0, 4 * 337}},
      {"kel$putProperty", {UIObject, 40, 2}, {0, 0, 4 * 334}},
      {"NoSuchMethodAnywhere", {AnyType}, {35054, 255, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.args.size()) + " classes");
    Answer a = lookup(c.name, c.args);
    EXPECT_EQ(a.code, c.want.code);
    if (c.want.code == 35052) continue;  // the result record keeps what it held
    EXPECT_EQ(a.result, c.want.result);
    EXPECT_EQ(a.dispatch, c.want.dispatch);
  }
  // Names that live in another class's table than the receiver suggests.
  EXPECT_EQ(lookup("hasMenuChoiceAttribute", {SmallInt, SmallInt}).dispatch >> 8, LongInt);
  EXPECT_EQ(lookup("getValidFileExtensions", {AnyType}).dispatch >> 8, 65);  // System
}

// Documentation lists are presentation data apart from the method entries: their own order,
// names, kinds and levels.
TEST(VocabAllClasses, DocumentationEntries) {
  struct Case {
    const char* className;
    int index, kind;
    const char* name;
    const char* signature;
    const char* result;
    int level;
  } cases[] = {
      {"Event", 4, 1, "errorCode", "()", "SmallInt", 3},
      {"MouseEvent", 28, 1, "errorCode", "()", "LongInt", 1},  // the entry itself answers SmallInt
      {"MouseEvent", 18, 1, "isAltKeyDown", "()", "Logical", 0},
      {"KeyEvent", 18, 1, "errorCode", "()", "LongInt", 1},
      {"ValueEvent", 8, 1, "newValue", "()", "AnyType", 3},
      {"StringList", 10, 0, "getString", "(const stringID SmallInt)", "String", 1},
      {"Session", 1, 0, "addAlias", "(const alias String, const existingAlias String)", "Logical", 1},
      {"Session", 93, 1, "convertFieldInfo",
       "(const sourceDriver String, var srcFieldDesc DynArray [] AnyType, const destDriver AnyType, var "
       "destFieldDesc DynArray [] AnyType)",
       "Logical", 0},
      {"Database", 31, 1, "enumCapabilities", "(const TblCap_TblName String, const FldCap_TblName String)", "Logical",
       0},
      {"DDE", 3, 1, "setItem", "(const item String)", " ", 1},
      {"SQL", 2, 0, "writeSQL", "(const str String, const fileName String)", "Logical", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.index));
    int position = -1;
    for (int i = 0; i < kelLibraryClassCount(0); ++i)
      if (std::string(kelGetClassName(0, i)) == c.className) position = i;
    ASSERT_GE(position, 0);
    ASSERT_LT(c.index, kelGetDocsCount(0, position));
    const kelDocumentEntry& d = kelGetDocs(0, position)[c.index];
    EXPECT_EQ(d.docKind, c.kind);
    EXPECT_STREQ(d.docName, c.name);
    EXPECT_STREQ(d.docSignature, c.signature);
    EXPECT_STREQ(d.docReturn, c.result);
    EXPECT_EQ(d.docLevel, c.level);
  }
}

// Operators of the object classes: UIObject's and DDE's rows with their slots.
TEST(VocabAllClasses, ObjectOperators) {
  struct Case {
    int kind;
    uint8_t left, right;
    int code, result, slot;
  } cases[] = {
      {6, UIObject, SmallInt, 0, AnyType, 72},   // row 125
      {5, UIObject, String, 0, String, 36},      // the Value as text
      {5, UIObject, UIObject, 0, UIObject, 31},  // into the target's object
      {5, UIObject, AnyType, 0, AnyType, 29},
      {21, UIObject, 0, 0, UIObject, 50},  // FOR without STEP
      {21, UIObject, Number, 0, UIObject, 57},
      {17, UIObject, UIObject, 0, Logical, 274},
      {20, UIObject, AnyType, 0, AnyType, 314},
      {10, UIObject, SmallInt, -1, 0, 0},  // no "%"
      {21, UIObject, 12, -1, 0, 0},        // no Currency step
      {17, DDE, 12, 0, Logical, 274},      // comparisons take Currency
      {6, DDE, 12, -1, 0, 0},              // arithmetic does not
      {5, DDE, DDE, 0, DDE, 29},
      {6, DDE, SmallInt, 0, AnyType, 72},
      {22, DDE, AnyType, 0, DDE, 62},
      {20, DDE, DDE, -1, 0, 0},  // NOT is asked with DDE on the right
      {5, Database, AnyType, 0, AnyType, 29},
      {5, TCursor, DynArray, 0, DynArray, 362},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.left) + " " + std::to_string(c.right));
    kelSearchOperator r{c.kind, c.left, c.right};
    kelSearchOperatorReturn out{};
    int code = kelLookupOperator(&r, &out);
    if (c.code) {
      EXPECT_NE(code, 0);
      continue;
    }
    ASSERT_EQ(code, 0);
    const int result = out.resultClass, dispatch = out.dispatchId;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dispatch, 4 * c.slot);
  }
}

// Every binding of the registry names the entry it serves; bound procedures run, the others
// raise "not available in this edition yet" with the method's name. The unbound ones are
// listed, class by class, so that the list visibly shrinks.
TEST(VocabRoutines, RegistryBindsEveryProcedure) {
  int count = 0;
  const kelRoutineBinding* b = kelRoutineBindings(&count);
  ASSERT_GT(count, 0);
  std::set<int> bound;
  for (int i = 0; i < count; ++i) {
    const uint16_t id = uint16_t(b[i].classId << 8 | b[i].number);
    SCOPED_TRACE(b[i].name);
    const kelMethodEntry* e = kelProcedureEntry(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(upper(e->methodName), upper(b[i].name));
    EXPECT_TRUE(bound.insert(id).second) << "bound twice";
    EXPECT_EQ(kelProcedureRoutine(id), b[i].routine);
  }

  std::string list;
  long unbound = 0, procedures = 0;
  for (int i = 0; i < kelLibraryClassCount(0); ++i) {
    const kelExternalClassDefinition* c = kelGetClass(0, i);
    std::string names;
    int n = 0;
    for (int m = 0; m < c->cMethods; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      if (e.methodFlags & kelMethodVirtual) continue;
      ++procedures;
      if (kelProcedureRoutine(uint16_t(c->classId << 8 | e.methodNumber))) continue;
      ++n;
      if (names.size() < 60) names += std::string(" ") + e.methodName;
    }
    if (n)
      list += std::string("  ") + c->className + " " + std::to_string(n) + ":" + names +
              (names.size() >= 60 ? " ..." : "") + "\n";
    unbound += n;
  }
  EXPECT_EQ(unbound + count, procedures);
  std::printf("procedures not available in this edition yet: %ld of %ld\n%s", unbound, procedures, list.c_str());
}

TEST(VocabRoutines, CallingThroughTheRegistry) {
  // A bound procedure: ToHex of a SmallInt through its dispatch id.
  kelTestStorage<64> n, text;
  kelInitSmallInt(n.v());
  kelAssignLong(n.v(), 255);
  kelInitAnyType(text.v());
  kelDatum* args[1] = {n.v()};
  ASSERT_NE(kelCallProcedure(0x0105, 1, args, text.v()), 0);
  EXPECT_STREQ(kelTextOf(text.v()), "0x000000ff");
  // FromHex reads it back through its own number.
  kelTestStorage<64> back;
  kelInitAnyType(back.v());
  kelDatum* hex[1] = {text.v()};
  ASSERT_NE(kelCallProcedure(0x0108, 1, hex, back.v()), 0);
  EXPECT_EQ(back.v()->classId, LongInt);

  // An entry of a part not built yet says so with its name (the first one the registry has no
  // routine for, whichever that is as the parts come).
  const kelMethodEntry* unbound = nullptr;
  uint16_t unboundId = 0;
  for (int i = 0; i < kelLibraryClassCount(0) && !unbound; ++i) {
    const kelExternalClassDefinition* c = kelGetClass(0, i);
    for (int m = 0; m < c->cMethods && !unbound; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      const uint16_t id = uint16_t(c->classId << 8 | e.methodNumber);
      if (!(e.methodFlags & kelMethodVirtual) && kelProcedureEntry(id) == &e && !kelProcedureRoutine(id))
        unbound = &e, unboundId = id;
    }
  }
  ASSERT_NE(unbound, nullptr);
  kelDatum* none[1] = {nullptr};
  try {
    kelCallProcedure(unboundId, 0, none, nullptr);
    ADD_FAILURE() << "no error raised";
  } catch (const kelScriptError& e) {
    EXPECT_EQ(e.messageId, kelErrNotAvailableYet);
    char buffer[128];
    EXPECT_EQ(std::string(kelNotAvailableText(e, buffer, sizeof buffer)),
              std::string(unbound->methodName) + " is not available in this edition yet");
  }
  // A dispatch id without a procedure is an internal error, never a call through nothing.
  for (uint16_t id : {uint16_t(Session << 8 | 88), uint16_t(0x7F00), uint16_t(UIObject << 8 | 250)}) {
    try {
      kelCallProcedure(id, 0, none, nullptr);
      ADD_FAILURE() << id;
    } catch (const kelScriptError& e) {
      EXPECT_EQ(e.messageId, 34818) << id;
    }
  }
}

}  // namespace vocab_classes_test
