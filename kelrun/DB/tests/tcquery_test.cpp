// What a TCursor tells about its table (identity, rights, sharing, deleted records, the fields of
// an index, its locks), isValid, the attach forms, fly-away control, empty, copy, instantiateView
// and the class's assignment operators, from Kelscript source compiled and run.
#include <algorithm>

#include "dbscript.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace tcquery_test {

using namespace keldb;

class TCursorQueryTest : public DbObjectTest {
 protected:
  // ORDERS: Id (key), Name, Amount with records 1..5; PLAIN: the same fields without a key.
  void SetUp() override {
    DbObjectTest::SetUp();
    Create("ORDERS", 5);
    Create("PLAIN", 2, false);
  }
  bool Has(const std::vector<DWORD>& codes, DWORD code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }
};

// The truths about an open table, as bits: isShared 1, isEncrypted 2, isInMemoryTCursor 4,
// isView 8, isOnSQLServer 16, isOpenOnUniqueIndex 32, isRecordDeleted 64, isShowDeletedOn 128.
const char* kFlags =
    "proc flagsOf(var tc TCursor) LongInt\r\n"
    "  var n LongInt endVar\r\n"
    "  n = 0\r\n"
    "  if tc.isShared() then n = n + 1 endIf\r\n"
    "  if tc.isEncrypted() then n = n + 2 endIf\r\n"
    "  if tc.isInMemoryTCursor() then n = n + 4 endIf\r\n"
    "  if tc.isView() then n = n + 8 endIf\r\n"
    "  if tc.isOnSQLServer() then n = n + 16 endIf\r\n"
    "  if tc.isOpenOnUniqueIndex() then n = n + 32 endIf\r\n"
    "  if tc.isRecordDeleted() then n = n + 64 endIf\r\n"
    "  if tc.isShowDeletedOn() then n = n + 128 endIf\r\n"
    "  return n\r\n"
    "endProc\r\n"
    "proc flags(name String) LongInt\r\n"
    "  var tc TCursor endVar\r\n"
    "  if not tc.open(name) then return -1 endIf\r\n"
    "  return flagsOf(tc)\r\n"
    "endProc\r\n"
    "proc exclusive(name String) LongInt\r\n"
    "  var t Table tc TCursor endVar\r\n"
    "  t.attach(name)\r\n"
    "  t.setExclusive(true)\r\n"
    "  if not tc.open(t) then return -1 endIf\r\n"
    "  return flagsOf(tc)\r\n"
    "endProc\r\n";

TEST_F(TCursorQueryTest, TruthsAboutTheOpenTable) {
  DbScript s(kFlags);
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* proc;
    const char* table;
    long bits;
  } cases[] = {
      {"FLAGS", "ORDERS", 1 | 32},  // shared, on its unique primary index
      {"FLAGS", "PLAIN", 1},        // no index: not on a unique one
      {"EXCLUSIVE", "ORDERS", 32},  // opened exclusively: not shared
  };
  for (const Case& c : cases) {
    clearStack();
    EXPECT_EQ(c.bits, s.run(c.proc, c.table)) << c.proc << " " << c.table;
    EXPECT_EQ(0, stackCount()) << c.proc << " " << c.table;
  }
}

// Table, family and field rights by their words (any case); a word that is none of them is
// false, except on a Table's familyRights, where it is a parameter error.
TEST_F(TCursorQueryTest, RightsByTheirWords) {
  DbScript s(
      "proc tRights(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if tc.tableRights(word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc roRights(word String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t.attach(\"ORDERS\")\r\n"
      "  t.setReadOnly(true)\r\n"
      "  tc.open(t)\r\n"
      "  if tc.tableRights(word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc famRights(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if tc.familyRights(word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc tbFamily(word String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"ORDERS\")\r\n"
      "  if t.familyRights(word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc tbTable(word String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"ORDERS\")\r\n"
      "  if t.tableRights(word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc fldRights(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if tc.fieldRights(\"Name\", word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc noFld(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if tc.fieldRights(\"Nothing\", word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* proc;
    const char* word;
    long answer;
  } cases[] = {
      {"TRIGHTS", "None", 0},       {"TRIGHTS", "ReadOnly", 1}, {"TRIGHTS", "Modify", 1}, {"TRIGHTS", "insert", 1},
      {"TRIGHTS", "InsDel", 1},     {"TRIGHTS", "Full", 1},     {"TRIGHTS", "ALL", 1},    {"TRIGHTS", "Owner", 0},
      {"RORIGHTS", "ReadOnly", 1},  {"RORIGHTS", "Modify", 0},  {"RORIGHTS", "Full", 0},  {"FAMRIGHTS", "F", 1},
      {"FAMRIGHTS", "r", 1},        {"FAMRIGHTS", "V", 1},      {"FAMRIGHTS", "S", 1},    {"FAMRIGHTS", "X", 0},
      {"TBFAMILY", "F", 1},         {"TBTABLE", "Full", 1},     {"TBTABLE", "None", 0},   {"FLDRIGHTS", "ReadWrite", 1},
      {"FLDRIGHTS", "ReadOnly", 1}, {"FLDRIGHTS", "None", 0},   {"FLDRIGHTS", "all", 1},  {"FLDRIGHTS", "Full", 0},
      {"NOFLD", "ReadOnly", 0},
  };
  for (const Case& c : cases) {
    clearStack();
    EXPECT_EQ(c.answer, s.run(c.proc, c.word)) << c.proc << " " << c.word;
  }
  clearStack();
  DWORD failure = 0;
  EXPECT_EQ(-1000, s.run("TBFAMILY", "X", &failure));
  EXPECT_TRUE(Has(Codes(), 34840));
}

// Deleted records: a native table keeps none, so showDeleted fails with 35155 and the questions
// answer false; unDeleteRecord outside edit mode is an error, in it a silent false.
TEST_F(TCursorQueryTest, DeletedRecordsOfANativeTable) {
  DbScript s(
      "proc show(form String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if form = \"none\" then\r\n"
      "    if tc.showDeleted() then return -1 endIf\r\n"
      "  else\r\n"
      "    if tc.showDeleted(true) then return -1 endIf\r\n"
      "  endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc asks(form String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if tc.isShowDeletedOn() then return -2 endIf\r\n"
      "  if tc.isRecordDeleted() then return -3 endIf\r\n"
      "  return tc.Id\r\n"
      "endProc\r\n"
      "proc undelete(mode String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if mode = \"edit\" then tc.edit() endIf\r\n"
      "  if tc.unDeleteRecord() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  for (const char* form : {"none", "flag"}) {
    clearStack();
    EXPECT_EQ(1, s.run("SHOW", form)) << form;
    EXPECT_EQ((std::vector<DWORD>{kNoDeletedRecords, kCtxTCursor}), Codes()) << form;
  }
  EXPECT_EQ(1, s.run("ASKS", ""));
  clearStack();
  EXPECT_EQ(1, s.run("UNDELETE", "edit"));
  EXPECT_EQ(0, stackCount());
  DWORD failure = 0;
  EXPECT_EQ(-1000, s.run("UNDELETE", "browse", &failure));
  EXPECT_EQ((std::vector<DWORD>{kNotInEdit, kCtxTCursor}), Codes());
}

// Field names into Arrays: a resizable Array takes them all, a fixed one as many as it has; the
// key fields of the current index or of an index by name.
TEST_F(TCursorQueryTest, FieldNamesIntoArrays) {
  DbScript s(
      "proc allNames(name String) LongInt\r\n"
      "  var tc TCursor a Array[] String f Array[2] String n LongInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  if not tc.enumFieldNames(a) then return -1 endIf\r\n"
      "  n = a.size()\r\n"
      "  if n <> 3 then return -2 endIf\r\n"
      "  if a[1] <> \"Id\" then return -3 endIf\r\n"
      "  if a[3] <> \"Amount\" then return -6 endIf\r\n"
      "  if not tc.enumFieldNames(f) then return -4 endIf\r\n"
      "  if f[2] <> \"Name\" then return -5 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc keyNames(name String) LongInt\r\n"
      "  var tc TCursor a Array[] String n LongInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  if not tc.enumFieldNamesInIndex(a) then return -1 endIf\r\n"
      "  n = a.size()\r\n"
      "  if n <> 1 then return -2 endIf\r\n"
      "  if a[1] <> \"Id\" then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc namesOf(ix String) LongInt\r\n"
      "  var tc TCursor a Array[] String n LongInt endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if not tc.enumFieldNamesInIndex(ix, a) then return -1 endIf\r\n"
      "  n = a.size()\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(3, s.run("ALLNAMES", "ORDERS"));
  EXPECT_EQ(1, s.run("KEYNAMES", "ORDERS"));
  clearStack();
  EXPECT_EQ(-1, s.run("NAMESOF", "NoSuchIndex"));
  EXPECT_EQ((std::vector<DWORD>{ZQE_INDEXNOTFOUND, kCtxTCursor}), Codes());
}

// isValid: the value converted to the field's type, and its size; a field that is not there.
TEST_F(TCursorQueryTest, IsValidTriesTheValueOnTheField) {
  DbScript s(
      "proc valid(what String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  switch\r\n"
      "    case what = \"number\" : if tc.isValid(\"Id\", 5) then return 1 endIf\r\n"
      "    case what = \"text number\" : if tc.isValid(\"Amount\", \"2.5\") then return 1 endIf\r\n"
      "    case what = \"text\" : if tc.isValid(\"Id\", \"abc\") then return 1 endIf\r\n"
      "    case what = \"long\" : if tc.isValid(2, \"a text much longer than twenty\") then return 1 endIf\r\n"
      "    case what = \"short\" : if tc.isValid(2, \"fits\") then return 1 endIf\r\n"
      "    case what = \"no field\" : if tc.isValid(\"Nothing\", 1) then return 1 endIf\r\n"
      "  endSwitch\r\n"
      "  if tc.Id <> 1 then return -1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* what;
    long answer;
    std::vector<DWORD> codes;
  } cases[] = {
      {"number", 1, {}},
      {"text number", 1, {}},
      {"text", 0, {35170, kCtxTCursor}},
      {"long", 0, {37387, kCtxTCursor}},
      {"short", 1, {}},
      {"no field", 0, {kNoFieldName, kNoSuchField, kCtxTCursor}},
  };
  for (const Case& c : cases) {
    clearStack();
    EXPECT_EQ(c.answer, s.run("VALID", c.what)) << c.what;
    EXPECT_EQ(c.codes, Codes()) << c.what;
  }
}

// lockStatus counts the table's locks of a kind; an exclusive lock held through the cursor's list
// answers for "Any" with the list's entries only. Releasing a kind the cursor does not hold is
// 35197 naming the lock word.
TEST_F(TCursorQueryTest, LockStatusAndTheLocksACursorHolds) {
  DbScript s(
      "proc status(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if not tc.lock(\"Write\") then return -1 endIf\r\n"
      "  return tc.lockStatus(word)\r\n"
      "endProc\r\n"
      "proc full(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if not tc.lock(\"Exclusive\") then return -1 endIf\r\n"
      "  return tc.lockStatus(word)\r\n"
      "endProc\r\n"
      "proc none(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  return tc.lockStatus(word)\r\n"
      "endProc\r\n"
      "proc release(word String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  tc.lock(\"Write\")\r\n"
      "  if tc.unlock(word) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* proc;
    const char* word;
    long answer;
  } cases[] = {
      {"STATUS", "Write", 1}, {"STATUS", "wl", 1},    {"STATUS", "Read", 0},
      {"STATUS", "Any", 1},   {"STATUS", "Other", 0}, {"FULL", "Exclusive", 1},
      {"FULL", "Any", 1},     {"NONE", "Any", 0},     {"RELEASE", "Write", 1},
  };
  for (const Case& c : cases) {
    clearStack();
    EXPECT_EQ(c.answer, s.run(c.proc, c.word)) << c.proc << " " << c.word;
    EXPECT_EQ(0, stackCount()) << c.proc << " " << c.word;
  }
  clearStack();
  EXPECT_EQ(0, s.run("RELEASE", "Read"));
  EXPECT_EQ((std::vector<DWORD>{kTableNotLocked, kCtxSession}), Codes());
}

// The attach forms beyond a cursor and a handle: a table view's cursor is not in this edition, a
// UI object resolves to no table without a running form, and the key violation's cursor stands
// on the record with the other cursor's key. An attach does not take the other cursor's edit
// mode.
TEST_F(TCursorQueryTest, AttachForms) {
  DbScript s(
      "proc keyViol(name String) LongInt\r\n"
      "  var tc, kv TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.nextRecord()\r\n"
      "  tc.nextRecord()\r\n"
      "  if not kv.attachToKeyViol(tc) then return -1 endIf\r\n"
      "  return kv.Id\r\n"
      "endProc\r\n"
      "proc editMode(name String) LongInt\r\n"
      "  var tc, other TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  if not other.attach(tc) then return -1 endIf\r\n"
      "  if other.isEdit() then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(3, s.run("KEYVIOL", "ORDERS"));
  EXPECT_EQ(1, s.run("EDITMODE", "ORDERS"));
  // A UI object and a table view (neither can be declared without forms) as the calls get them:
  // the UI object's attach fails and leaves the cursor open; the table view's ends the script.
  Val tc(kelClassTCursor), name(kelClassString), view(kelClassAnyType), ui(kelClassUIObject);
  SetText(name, "ORDERS");
  ASSERT_EQ(1, Call(kelClassTCursor, tcOpen, {tc, name}));
  clearStack();
  EXPECT_EQ(0, Call(kelClassTCursor, 91, {tc, ui}));
  EXPECT_EQ((std::vector<DWORD>{kMethodFailed}), Codes());
  EXPECT_EQ(1, Call(kelClassTCursor, tcIsAssigned, {tc}));
  clearStack();
  EXPECT_TRUE(Fails(kelClassTCursor, 90, {tc, view}));
  EXPECT_TRUE(Has(Codes(), kNotInRuntime));
  EXPECT_EQ(1, Call(kelClassTCursor, tcIsAssigned, {tc}));
}

// Fly-away control: a record whose key change moves it away from its neighbours leaves the
// cursor where it stood (on the record that came after it) and didFlyAway is true; a change that
// keeps it in place is not a fly-away; without the control the cursor follows the record.
TEST_F(TCursorQueryTest, FlyAwayControl) {
  DbScript s(
      "proc change(what String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if what <> \"off\" then tc.setFlyAwayControl() endIf\r\n"
      "  tc.nextRecord()\r\n"
      "  tc.edit()\r\n"
      "  if what = \"name\" then tc.Name = \"Moved\" endIf\r\n"
      "  if what = \"key\" then tc.Id = 10 endIf\r\n"
      "  if what = \"off\" then tc.Id = 20 endIf\r\n"
      "  if not tc.unlockRecord() then return -1 endIf\r\n"
      "  if tc.didFlyAway() then return 100 + tc.Id endIf\r\n"
      "  return tc.Id\r\n"
      "endProc\r\n"
      "proc cleared(what String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  tc.setFlyAwayControl(true)\r\n"
      "  tc.nextRecord()\r\n"
      "  tc.edit()\r\n"
      "  tc.Id = 30\r\n"
      "  tc.unlockRecord()\r\n"
      "  tc.setFlyAwayControl(false)\r\n"
      "  if tc.didFlyAway() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(103, s.run("CHANGE", "key"));  // record 2 became 10: the cursor on 3
  EXPECT_EQ(3, s.run("CHANGE", "name"));   // record 3 keeps its place
  EXPECT_EQ(20, s.run("CHANGE", "off"));   // record 3 became 20 and the cursor followed it
  EXPECT_EQ(1, s.run("CLEARED", ""));
}

// empty deletes every record (a read-only cursor lacks the rights, and its edit fails with the
// read-only report alone); copy writes the table under another name; instantiateView writes the
// records as a table and stands on it.
TEST_F(TCursorQueryTest, EmptyCopyAndInstantiateView) {
  DbScript s(
      "proc copyTo(name String) LongInt\r\n"
      "  var tc, c TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if not tc.copy(name) then return -1 endIf\r\n"
      "  if not c.open(name) then return -2 endIf\r\n"
      "  return c.nRecords()\r\n"
      "endProc\r\n"
      "proc copyTable(name String) LongInt\r\n"
      "  var tc, c TCursor t Table endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  t.attach(name)\r\n"
      "  if not tc.copy(t) then return -1 endIf\r\n"
      "  if not c.open(t) then return -2 endIf\r\n"
      "  return c.nRecords()\r\n"
      "endProc\r\n"
      "proc empty(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  if not tc.empty() then return -1 endIf\r\n"
      "  if not tc.isEmpty() then return -2 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc readOnly(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t.attach(name)\r\n"
      "  t.setReadOnly(true)\r\n"
      "  tc.open(t)\r\n"
      "  if tc.empty() then return -1 endIf\r\n"
      "  return 5\r\n"
      "endProc\r\n"
      "proc editReadOnly(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t.attach(name)\r\n"
      "  t.setReadOnly(true)\r\n"
      "  tc.open(t)\r\n"
      "  if tc.edit() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc view(name String) LongInt\r\n"
      "  var tc, c TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if not tc.instantiateView(name) then return -1 endIf\r\n"
      "  if tc.nRecords() <> 5 then return -2 endIf\r\n"
      "  if not c.open(name) then return -3 endIf\r\n"
      "  return c.nRecords()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(5, s.run("COPYTO", "COPY1"));
  EXPECT_EQ(5, s.run("COPYTABLE", "COPY2"));
  EXPECT_EQ(5u, Count("ORDERS"));
  clearStack();
  EXPECT_EQ(5, s.run("READONLY", "COPY1"));
  EXPECT_EQ((std::vector<DWORD>{kNoRights, kCtxTCursor}), Codes());
  EXPECT_EQ(5u, Count("COPY1"));
  // edit on a read-only table: the edit check's report only.
  EXPECT_EQ(1, s.run("EDITREADONLY", "COPY1"));
  EXPECT_EQ((std::vector<DWORD>{ZQE_READONLYFIELD}), Codes());
  EXPECT_EQ(0, s.run("EMPTY", "COPY1"));
  EXPECT_EQ(0u, Count("COPY1"));
  EXPECT_EQ(5, s.run("VIEW", "VIEW1"));
  EXPECT_EQ(5u, Count("VIEW1"));
}

// The assignment operators: a cursor's record into an Array, a DynArray, a Record, and into
// another cursor's record (as copyRecord).
TEST_F(TCursorQueryTest, AssignmentOperators) {
  DbScript s(
      "proc toArray(name String) LongInt\r\n"
      "  var tc TCursor a Array[] AnyType n LongInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.nextRecord()\r\n"
      "  a = tc\r\n"
      "  n = a.size()\r\n"
      "  if n <> 3 then return -1 endIf\r\n"
      "  if a[2] <> \"N2\" then return -2 endIf\r\n"
      "  return a[1]\r\n"
      "endProc\r\n"
      "proc toDynArray(name String) LongInt\r\n"
      "  var tc TCursor d DynArray[] AnyType n LongInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  d = tc\r\n"
      "  if d[\"Name\"] <> \"N1\" then return -1 endIf\r\n"
      "  n = d.size()\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc toRecord(name String) LongInt\r\n"
      "  var tc TCursor r Record Id LongInt Name String endRecord endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.end()\r\n"
      "  r = tc\r\n"
      "  if r.Name <> \"N5\" then return -1 endIf\r\n"
      "  return r.Id\r\n"
      "endProc\r\n"
      "proc toCursor(name String) LongInt\r\n"
      "  var tc, other TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  other.open(\"PLAIN\")\r\n"
      "  tc.end()\r\n"
      "  other.edit()\r\n"
      "  other.insertRecord()\r\n"
      "  other = tc\r\n"
      "  if not other.postRecord() then return -1 endIf\r\n"
      "  other.endEdit()\r\n"
      "  return other.nRecords()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(2, s.run("TOARRAY", "ORDERS"));
  EXPECT_EQ(3, s.run("TODYNARRAY", "ORDERS"));
  EXPECT_EQ(5, s.run("TORECORD", "ORDERS"));
  EXPECT_EQ(3, s.run("TOCURSOR", "ORDERS"));
  EXPECT_EQ(3u, Count("PLAIN"));
}

// Field lookups name what they did not find (35090 a name, 35091 a number, 34837 a value of
// another class); a value that does not fit the target's class fails the read with 35158 instead
// of ending the script.
TEST_F(TCursorQueryTest, FieldLookupsAndReadsThatDoNotFit) {
  DbScript s(
      "proc number(what String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if what = \"name\" then return tc.fieldNo(\"Nothing\") endIf\r\n"
      "  if what = \"number\" then return tc.fieldNo(4) endIf\r\n"
      "  if what = \"size\" then return tc.fieldSize(\"Nothing\") endIf\r\n"
      "  return tc.fieldNo(\"amount\")\r\n"
      "endProc\r\n"
      "proc read(what String) LongInt\r\n"
      "  var tc TCursor n SmallInt a AnyType endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if what = \"fits\" then\r\n"
      "    if not tc.fieldValue(\"Id\", n) then return -1 endIf\r\n"
      "    return n\r\n"
      "  endIf\r\n"
      "  if what = \"logical\" then tc.fieldValue(true, a) return 2 endIf\r\n"
      "  if what = \"unknown\" then tc.fieldValue(\"Nothing\", a) return 2 endIf\r\n"
      "  if tc.fieldValue(\"Name\", n) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* proc;
    const char* what;
    long answer;
    std::vector<DWORD> codes;
  } cases[] = {
      {"NUMBER", "good", 3, {}},
      {"NUMBER", "name", 0, {kNoFieldName, kNoSuchField, kCtxTCursor}},
      {"NUMBER", "number", 0, {kNoFieldNumber, kNoSuchField, kCtxTCursor}},
      {"NUMBER", "size", 0, {kNoFieldName, kNoSuchField, kCtxTCursor}},
      {"READ", "fits", 1, {}},
      {"READ", "text", 1, {kCannotGetValue, kCtxTCursor}},
      {"READ", "logical", -1000, {kCannotConvert, kCtxTCursor}},
      {"READ", "unknown", -1000, {kNoFieldName, kCtxTCursor}},
  };
  for (const Case& c : cases) {
    clearStack();
    DWORD failure = 0;
    EXPECT_EQ(c.answer, s.run(c.proc, c.what, &failure)) << c.proc << " " << c.what;
    EXPECT_EQ(c.codes, Codes()) << c.proc << " " << c.what;
  }
}

// lockRecord on a record another cursor deleted since it was read moves on to the next record
// and locks that, or to the prior one at the end of the table; a store into it reports it gone.
TEST_F(TCursorQueryTest, LockRecordMovesOnFromADeletedRecord) {
  DbScript s(
      "proc lockAfter(which String) LongInt\r\n"
      "  var tc, other TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  other.open(\"ORDERS\")\r\n"
      "  if which = \"last\" then tc.end() other.end() else tc.nextRecord() other.nextRecord() endIf\r\n"
      "  other.edit()\r\n"
      "  if not other.deleteRecord() then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if not tc.lockRecord() then return -2 endIf\r\n"
      "  if not tc.recordStatus(\"Locked\") then return -3 endIf\r\n"
      "  return tc.Id\r\n"
      "endProc\r\n"
      "proc storeAfter(which String) LongInt\r\n"
      "  var tc, other TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  other.open(\"ORDERS\")\r\n"
      "  tc.nextRecord() other.nextRecord()\r\n"
      "  other.edit()\r\n"
      "  other.deleteRecord()\r\n"
      "  tc.edit()\r\n"
      "  if tc.setFieldValue(\"Name\", \"X\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  clearStack();
  EXPECT_EQ(3, s.run("LOCKAFTER", "second"));
  EXPECT_EQ(0, stackCount());
  EXPECT_EQ(4, s.run("LOCKAFTER", "last"));
  // A store into such a record says that it is gone, not that another module holds it.
  clearStack();
  EXPECT_EQ(1, s.run("STOREAFTER", ""));
  EXPECT_TRUE(Has(Codes(), ZQE_DELETED));
  EXPECT_FALSE(Has(Codes(), kLockedInSession));
}

// initRecord resets the record in edit mode (an error outside it); copyRecord likewise needs
// edit mode. A table name too long to open is 35179 and a false answer.
TEST_F(TCursorQueryTest, InitRecordAndNamesTooLong) {
  DbScript s(
      "proc init(what String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if what = \"edit\" then tc.edit() endIf\r\n"
      "  if not tc.initRecord() then return -1 endIf\r\n"
      "  if not tc.recordStatus(\"Modified\") then return -2 endIf\r\n"
      "  if not isBlank(tc.Name) then return -3 endIf\r\n"
      "  tc.cancelEdit()\r\n"
      "  return tc.Id\r\n"
      "endProc\r\n"
      "proc longName(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if tc.open(name) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  clearStack();
  EXPECT_EQ(1, s.run("INIT", "edit"));
  EXPECT_EQ(0, stackCount());
  EXPECT_EQ(5u, Count("ORDERS"));
  DWORD failure = 0;
  EXPECT_EQ(-1000, s.run("INIT", "browse", &failure));
  EXPECT_EQ((std::vector<DWORD>{kNotInEdit, kCtxTCursor}), Codes());
  clearStack();
  EXPECT_EQ(1, s.run("LONGNAME", std::string(300, 'x').c_str()));
  EXPECT_EQ((std::vector<DWORD>{kBadTableName, kCtxTCursor}), Codes());
}

// The table's names: a table of the working folder has no alias part; an alias form keeps its
// alias (TableName with the extension the table links complete, AliasName); the language driver
// is the one the engine gives for the table.
TEST_F(TCursorQueryTest, TableAliasAndLanguageDriverNames) {
  DbScript s(
      "proc names(driver String) LongInt\r\n"
      "  var se Session tc TCursor endVar\r\n"
      "  se.open()\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  if tc.AliasName() <> \"\" then return -1 endIf\r\n"
      "  if tc.getLanguageDriver() <> driver then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc aliased(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if tc.AliasName() <> \"SAME\" then return -2 endIf\r\n"
      "  if tc.TableName() <> name + \".DB\" then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  ZqeCloseCursor(&c);
  EXPECT_EQ(1, s.run("NAMES", std::string(p.langDriver, strnlen(p.langDriver, sizeof p.langDriver)).c_str()));
  // An alias of the working folder's own: the names keep it.
  ASSERT_NE(nullptr, VNMaddAlias(session, "SAME", "STANDARD", work.c_str()));
  EXPECT_EQ(1, s.run("ALIASED", ":SAME:ORDERS"));
}

}  // namespace tcquery_test
}  // namespace keldbtest

namespace keldbtest {
namespace tcquery_test {

using namespace keldb;

// The array copies go through every field: a field that fails is reported (its element cleared
// when copying out) and the fields after it are still copied; without a record, copyToArray says
// so with its context.
TEST_F(TCursorQueryTest, ArrayCopiesGoOnPastAFailingField) {
  Create("NONE", 0);
  DbScript s(
      "proc toTyped(name String) LongInt\r\n"
      "  var tc TCursor a Array[3] SmallInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  a[2] = 9\r\n"
      "  if tc.copyToArray(a) then return -1 endIf\r\n"
      "  if a[1] <> 1 then return -2 endIf\r\n"
      "  if a[2].isAssigned() then return -3 endIf\r\n"
      "  if not a[3].isAssigned() then return -4 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc fromArray(name String) LongInt\r\n"
      "  var tc TCursor a Array[3] AnyType endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  a[1] = 1\r\n"
      "  a[2] = \"a text much longer than twenty\"\r\n"
      "  a[3] = 7\r\n"
      "  if tc.copyFromArray(a) then return -1 endIf\r\n"
      "  if tc.Amount <> 7 then return -2 endIf\r\n"
      "  tc.cancelEdit()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc fromDyn(name String) LongInt\r\n"
      "  var tc TCursor d DynArray[] AnyType endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  d[\"Name\"] = \"a text much longer than twenty\"\r\n"
      "  d[\"3\"] = 8\r\n"
      "  if tc.copyFromArray(d) then return -1 endIf\r\n"
      "  if tc.Amount <> 8 then return -2 endIf\r\n"
      "  tc.cancelEdit()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc noRecord(name String) LongInt\r\n"
      "  var tc TCursor a Array[] AnyType endVar\r\n"
      "  tc.open(name)\r\n"
      "  if tc.copyToArray(a) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  for (const char* proc : {"TOTYPED", "FROMARRAY", "FROMDYN"}) {
    clearStack();
    EXPECT_EQ(1, s.run(proc, "ORDERS")) << proc;
  }
  clearStack();
  EXPECT_EQ(1, s.run("NORECORD", "NONE"));
  EXPECT_EQ((std::vector<DWORD>{kReadNonexistent, kCtxTCursor}), Codes());
}

}  // namespace tcquery_test
}  // namespace keldbtest

namespace keldbtest {
namespace tcquery_test {

using namespace keldb;

// Edge cases of navigation and status: currRecord on a new record is a silent false; skip(0)
// leaves both ends clear; moves by sequence and record number; a one-record table is at its first
// and its last record at once; setBatchOff without setBatchOn; open("") fails with 35118 and
// leaves the cursor closed; attach to a cursor that already shares the engine cursor.
TEST_F(TCursorQueryTest, NavigationEdgeCases) {
  Create("ONE", 1);
  DbScript s(
      "proc edge(what String) LongInt\r\n"
      "  var tc, other TCursor endVar\r\n"
      "  if what = \"one\" then tc.open(\"ONE\") else tc.open(\"ORDERS\") endIf\r\n"
      "  switch\r\n"
      "    case what = \"new\" :\r\n"
      "      tc.edit()\r\n"
      "      tc.insertRecord()\r\n"
      "      if tc.currRecord() then return -1 endIf\r\n"
      "      tc.cancelEdit()\r\n"
      "      return 1\r\n"
      "    case what = \"skip0\" :\r\n"
      "      tc.nextRecord()\r\n"
      "      if not tc.skip(0) then return -1 endIf\r\n"
      "      if tc.bot() or tc.eot() then return -2 endIf\r\n"
      "      return tc.Id\r\n"
      "    case what = \"seq\" :\r\n"
      "      if not tc.moveToRecord(4) then return -1 endIf\r\n"
      "      if tc.seqNo() <> 4 then return -2 endIf\r\n"
      "      if not tc.moveToRecNo(2) then return -3 endIf\r\n"
      "      if tc.recNo() <> 2 then return -4 endIf\r\n"
      "      return tc.Id\r\n"
      "    case what = \"one\" :\r\n"
      "      if not tc.atFirst() then return -1 endIf\r\n"
      "      if not tc.atLast() then return -2 endIf\r\n"
      "      return tc.Id\r\n"
      "    case what = \"batch\" :\r\n"
      "      tc.setBatchOff()\r\n"
      "      if not tc.setBatchOn() then return -1 endIf\r\n"
      "      if not tc.setBatchOff() then return -2 endIf\r\n"
      "      return 1\r\n"
      "    case what = \"blank\" :\r\n"
      "      if other.open(\"\") then return -1 endIf\r\n"
      "      return 1\r\n"
      "    case what = \"shared\" :\r\n"
      "      if not other.attach(tc) then return -1 endIf\r\n"
      "      other.nextRecord()\r\n"
      "      if not other.attach(other) then return -2 endIf\r\n"
      "      return other.Id\r\n"
      "  endSwitch\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc closedAfterBlank(what String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  tc.open(\"\")\r\n"
      "  if tc.isAssigned() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* what;
    long answer;
    std::vector<DWORD> codes;
  } cases[] = {
      {"new", 1, {}},    {"skip0", 2, {}}, {"seq", 2, {}}, {"one", 1, {}}, {"blank", 1, {kBlankTableName, kCtxTCursor}},
      {"shared", 2, {}},
  };
  for (const Case& c : cases) {
    clearStack();
    EXPECT_EQ(c.answer, s.run("EDGE", c.what)) << c.what;
    EXPECT_EQ(c.codes, Codes()) << c.what;
  }
  EXPECT_EQ(1, s.run("EDGE", "batch"));
  EXPECT_EQ(1, s.run("CLOSEDAFTERBLANK", ""));
}

// attachToKeyViol given the cursor itself: the cursor stays on its own record.
TEST_F(TCursorQueryTest, KeyViolOfTheCursorItself) {
  DbScript s(
      "proc selfViol(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.nextRecord()\r\n"
      "  if not tc.attachToKeyViol(tc) then return -1 endIf\r\n"
      "  if not tc.nextRecord() then return -2 endIf\r\n"
      "  return tc.Id\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  clearStack();
  EXPECT_EQ(3, s.run("SELFVIOL", "ORDERS"));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
}

// A cursor opened through a Table of another alias shares the Table's private Database: it stays
// open when the Table is attached again or destroyed, and so do its clones; instantiateView on an
// aliased name leaves the cursor open on the new table.
TEST_F(TCursorQueryTest, CursorsOutliveTheirAliasedTable) {
  DbScript s(
      "proc openIt(var tc TCursor) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  if not t.attach(\":SAME:ORDERS\") then return -1 endIf\r\n"
      "  if not tc.open(t) then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc cloneIt(var tc TCursor) LongInt\r\n"
      "  var t Table first TCursor endVar\r\n"
      "  if not t.attach(\":SAME:ORDERS\") then return -1 endIf\r\n"
      "  if not first.open(t) then return -2 endIf\r\n"
      "  if not tc.attach(first) then return -3 endIf\r\n"
      "  first.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc aliased(what String) LongInt\r\n"
      "  var t Table tc, other TCursor endVar\r\n"
      "  switch\r\n"
      "    case what = \"reattach\" :\r\n"
      "      if not t.attach(\":SAME:ORDERS\") then return -1 endIf\r\n"
      "      if not tc.open(t) then return -2 endIf\r\n"
      "      if not t.attach(\":SAME:PLAIN\") then return -3 endIf\r\n"
      "      if not other.open(t) then return -4 endIf\r\n"
      "      if other.nRecords() <> 2 then return -5 endIf\r\n"
      "    case what = \"outlive\" :\r\n"
      "      if openIt(tc) <> 1 then return -1 endIf\r\n"
      "    case what = \"clone\" :\r\n"
      "      if cloneIt(tc) <> 1 then return -1 endIf\r\n"
      "    case what = \"view\" :\r\n"
      "      if not tc.open(\"ORDERS\") then return -1 endIf\r\n"
      "      if not tc.instantiateView(\":SAME:COPYX\") then return -2 endIf\r\n"
      "  endSwitch\r\n"
      "  if not tc.nextRecord() then return -10 endIf\r\n"
      "  if tc.nRecords() <> 5 then return -11 endIf\r\n"
      "  return tc.Id\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_NE(nullptr, VNMaddAlias(session, "SAME", "STANDARD", work.c_str()));
  for (const char* what : {"reattach", "outlive", "clone", "view"}) {
    clearStack();
    EXPECT_EQ(2, s.run("ALIASED", what)) << what;
    EXPECT_EQ(std::vector<DWORD>{}, Codes()) << what;
  }
  EXPECT_EQ(5u, Count("COPYX"));
}

// A Session lock of a table named with an alias is held until it is unlocked, as for a plain name.
TEST_F(TCursorQueryTest, SessionLockOfAnAliasedNameIsHeld) {
  DbScript s(
      "proc lockIt(name String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.lock(name, \"Write\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc unlockIt(name String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.unlock(name, \"Write\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_NE(nullptr, VNMaddAlias(session, "SAME", "STANDARD", work.c_str()));
  auto writeLocks = [&] {
    hZqeCur c = 0;
    WORD count = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeGetLockCount(c, ZQE_TLOCK_WRITE, &count);
    ZqeCloseCursor(&c);
    return count;
  };
  for (const char* name : {"ORDERS", ":SAME:ORDERS"}) {
    EXPECT_EQ(1, s.run("LOCKIT", name)) << name;
    EXPECT_EQ(1, writeLocks()) << name;
    EXPECT_EQ(1, s.run("UNLOCKIT", name)) << name;
    EXPECT_EQ(0, writeLocks()) << name;
  }
}

}  // namespace tcquery_test
}  // namespace keldbtest
