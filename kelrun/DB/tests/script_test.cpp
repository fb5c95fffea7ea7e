// The database objects from Kelscript source, compiled and run. A form the compiler does not
// take yet skips its test with the compiler's message, so the tests run as soon as it does.
#include <algorithm>
#include <memory>

#include "dbscript.h"

namespace keldbtest {
namespace script_test {

using namespace kctest;
using namespace keldb;

using Script = DbScript;

// The tests compile a set of Kelscript procedures into one Script and run them by their upper-case
// names with one string argument, usually a table made by the fixture's Create. A procedure
// answers a positive number when its steps went well and a distinct negative one for a step that
// failed, so the value points at the broken line. Codes() then gives the error stack, oldest entry
// first, and engine or file calls check the table from outside the script. Runs within a test
// share the tables, so their order matters.
class ScriptTest : public DbObjectTest {
 protected:
  // The rollback test relies on this flag: with it cleared, the session tests see beginTransaction
  // refused with kNoTransactions.
  void SetUp() override {
    DbObjectTest::SetUp();
    app()->flags |= APF_STANDARD_TRANSACTIONS;  // the desktop's default
  }
};

// A script makes the table with a create statement, appends 10 000 records (each new record's
// number is the count plus one), walks them to a silent end and deletes one.
TEST_F(ScriptTest, CreateAppendWalkAndDeleteFromAScript) {
  // In fill, recNo is compared while the new record is still unposted: at i = 5 the table counts 4
  // records and recNo must be 5. The last record is therefore left for endEdit to post before
  // nRecords can answer 10000. In walk, n starts at 1 because an opened cursor already stands on
  // the first record, so 9999 successful moves give 10000. atEnd tries the move past the last
  // record before it goes home to delete the first one.
  Script s(
      "proc fill(name String) LongInt\r\n"
      "  var t Table tc TCursor i LongInt endVar\r\n"
      "  t = create name with \"Id\" : \"I\", \"Name\" : \"A20\", \"Amount\" : \"N\" key \"Id\" endCreate\r\n"
      "  if not t.isAssigned() then return -9 endIf\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  if not tc.edit() then return -2 endIf\r\n"
      "  i = 1\r\n"
      "  while i <= 10000\r\n"
      "    tc.insertAfterRecord()\r\n"
      "    if tc.recNo() <> tc.nRecords() + 1 then return -3 endIf\r\n"
      "    tc.setFieldValue(\"Id\", i)\r\n"
      "    tc.setFieldValue(2, \"N\")\r\n"
      "    tc.setFieldValue(3, i * 2)\r\n"
      "    i = i + 1\r\n"
      "  endWhile\r\n"
      "  tc.endEdit()\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc walk(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  n = 1\r\n"
      "  while tc.nextRecord()\r\n"
      "    n = n + 1\r\n"
      "  endWhile\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc atEnd(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.end()\r\n"
      "  if tc.nextRecord() then return -1 endIf\r\n"
      "  if not tc.eot() then return -2 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.home()\r\n"
      "  tc.deleteRecord()\r\n"
      "  tc.endEdit()\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(10000, s.run("FILL", "ITEMS")) << ::testing::PrintToString(Codes());
  EXPECT_EQ(10000u, Count("ITEMS"));
  {
    // Reads the first record through direct method calls, the object first in the list and its
    // arguments after it. v is an AnyType and takes the field's own class: Amount, made as N,
    // comes back as a Number holding 1 * 2 = 2. The braces end these values before the next script
    // runs.
    Val tc(kelClassTCursor), n(kelClassString), f(kelClassSmallInt), v(kelClassAnyType);
    SetText(n, "ITEMS");
    ASSERT_EQ(1, Call(kelClassTCursor, tcOpen, {tc, n}));
    SetLong(f, 3);
    ASSERT_EQ(1, Call(kelClassTCursor, tcFieldValue, {tc, f, v}));
    EXPECT_EQ(kelClassNumber, v.v()->classId);
    EXPECT_DOUBLE_EQ(2, static_cast<kelNumber*>(v.v())->value);
  }
  // Empties the stack so that the empty list expected after WALK speaks for that run alone.
  clearStack();
  EXPECT_EQ(10000, s.run("WALK", "ITEMS"));
  // The false answer at the end is silent: nothing on the error stack.
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  EXPECT_EQ(9999, s.run("ATEND", "ITEMS"));
  EXPECT_EQ(9999u, Count("ITEMS"));
}

// The create statement's failures: a badly formed type (35113) and a statement without a name
// (35118) create nothing and end with 35081 (the create is the procedures' last method, so its
// reports are still on the stack); the extension names the type.
TEST_F(ScriptTest, CreateStatementReportsItsClausesAtTheEnd) {
  // bad and blank return 1 although their create fails, since a failed create lets the script go
  // on; the failure shows only on the error stack. good lists three fields, drops Gone and renames
  // Qty to Count, so the table must have 2 fields and 1 key field, and the S field must read back
  // as Short.
  Script s(
      "proc bad(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"Id\" : \"I\", \"Name\" : \"A20x3y\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc blank(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"  \" with \"Id\" : \"I\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc good(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create name with \"Code\" : \"A5\", \"Qty\" : \"S\", \"Gone\" : \"N\"\r\n"
      "    without \"Gone\" where \"Qty\" is \"Count\" key \"Code\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  if tc.nFields() <> 2 or tc.nKeyFields() <> 1 then return -2 endIf\r\n"
      "  if tc.fieldName(2) <> \"Count\" or tc.fieldType(2) <> \"Short\" then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("BAD", "BADTYPE"));
  std::vector<DWORD> codes = Codes();
  // The specific code may lie anywhere on the stack, so it is searched for; only kCreateFailed has
  // a fixed place, on top.
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(kBadFieldType)));
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(DWORD(kCreateFailed), codes.back());
  EXPECT_NE(0, access((hostRoot + "/work/BADTYPE.DB").c_str(), F_OK));
  EXPECT_EQ(1, s.run("BLANK", ""));
  codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(kBlankTableName)));
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(DWORD(kCreateFailed), codes.back());
  EXPECT_EQ(1, s.run("GOOD", "PARTS.DB"));
}

// postRecord on a record that has not changed writes nothing to the table's file; a changed one
// is written.
TEST_F(ScriptTest, PostRecordOnAnUnchangedRecordWritesNothing) {
  Create("ITEMS", 3);
  // same locks the record first, so postRecord deals with a locked but untouched one. changed
  // writes 7 over the 1.5 that Create put into the first Amount, so the record really differs.
  Script s(
      "proc same(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  if not tc.lockRecord() then return -1 endIf\r\n"
      "  if not tc.postRecord() then return -2 endIf\r\n"
      "  if tc.recordStatus(\"Modified\") then return -3 endIf\r\n"
      "  tc.unlockRecord()\r\n"
      "  tc.endEdit()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc changed(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  tc.setFieldValue(\"Amount\", 7)\r\n"
      "  if not tc.recordStatus(\"Modified\") then return -3 endIf\r\n"
      "  if not tc.postRecord() then return -2 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const auto before = FileState("ITEMS");
  // Two failed reads would both give -1 and look like an unchanged file, so the first snapshot has
  // to be valid.
  ASSERT_NE(-1, before.first);
  // The pause keeps a write by the script out of the clock tick of the snapshot, where it could
  // leave the same time and pass unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(1, s.run("SAME", "ITEMS"));
  EXPECT_EQ(before, FileState("ITEMS"));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(1, s.run("CHANGED", "ITEMS"));
  EXPECT_NE(before, FileState("ITEMS"));
}

// A record that another process holds: lockRecord answers false with 10241 after the retry
// period; the next record locks at once.
TEST_F(ScriptTest, LockOfARecordAnotherProcessHolds) {
  Create("ORDERS", 2);
  // The second process holds the first record of ORDERS; 0 means that it did not start. Once it
  // runs it has to be stopped on the way out, also when the test is skipped.
  const pid_t pid = StartLockHolder();
  ASSERT_NE(0, pid);
  // held sets the retry period to 1 second, so its refusal comes after a wait that can be
  // measured. other moves on to record 2 before it locks.
  Script s(
      "proc held(name String) LongInt\r\n"
      "  var se Session tc TCursor endVar\r\n"
      "  se.open()\r\n"
      "  se.setRetryPeriod(1)\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  if tc.lockRecord() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc other(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  tc.nextRecord()\r\n"
      "  if not tc.lockRecord() then return -1 endIf\r\n"
      "  if not tc.unlockRecord() then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  // DBSCRIPT_ASSERT_COMPILED would leave the test at once, and the lock holder must be stopped
  // before that.
  if (!s.errors.empty()) {
    StopLockHolder(pid);
    GTEST_SKIP() << "the compiler does not take this yet: " << s.errors;
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(1, s.run("HELD", "ORDERS"));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only a lower bound, a little under the 1 second asked for, so a slow machine cannot fail this
  // line.
  EXPECT_GE(waited, 0.9);
  EXPECT_EQ((std::vector<DWORD>{ZQE_LOCKED, kCtxTCursor}), Codes());
  EXPECT_EQ(1, s.run("OTHER", "ORDERS"));
  EXPECT_TRUE(StopLockHolder(pid));
}

// Field references: by number, by name (quoted and plain) and by a computed name or number, read
// and stored; an unknown name or an out-of-range number stops the script with 35156 after the
// lookup's warning; a store outside edit mode closes the cursor and stops with 35092.
TEST_F(ScriptTest, FieldValuesByNameAndNumber) {
  Create("ITEMS", 3);
  // byNumber and byName first move to record 2, where Id is 2, Name is N2 and Amount is 3. byName
  // reads the same fields in differing case and through variables, then moves on and repeats
  // tc.(k), which must follow the cursor and give N3. Amount assigned to a String becomes 3.00.
  // store answers field 3 after endEdit, the 4 it wrote. The failing procedures reach return 1
  // only if the bad reference did not stop them.
  Script s(
      "proc byNumber(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.nextRecord()\r\n"
      "  n = tc.(1)\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc byName(name String) LongInt\r\n"
      "  var tc TCursor s, t String a AnyType k SmallInt f String endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.nextRecord()\r\n"
      "  s = tc.\"Name\"\r\n"
      "  t = tc.Name\r\n"
      "  if s <> \"N2\" then return -1 endIf\r\n"
      "  if t <> \"N2\" then return -2 endIf\r\n"
      "  if tc.name <> \"N2\" then return -3 endIf\r\n"
      "  a = tc.Amount\r\n"
      "  if a <> 3 then return -4 endIf\r\n"
      "  k = 2 f = \"amount\"\r\n"
      "  if tc.(k) <> \"N2\" then return -5 endIf\r\n"
      "  if tc.(f) <> 3 then return -6 endIf\r\n"
      "  s = tc.Amount\r\n"
      "  if s <> \"3.00\" then return -7 endIf\r\n"
      "  tc.nextRecord()\r\n"
      "  if tc.(k) <> \"N3\" then return -8 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc store(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  tc.Amount = 4\r\n"
      "  tc.(2) = \"Four\"\r\n"
      "  tc.endEdit()\r\n"
      "  n = tc.(3)\r\n"
      "  if tc.Name <> \"Four\" then return -1 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc noSuchName(name String) LongInt\r\n"
      "  var tc TCursor s String endVar\r\n"
      "  tc.open(name)\r\n"
      "  s = tc.Nothing\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc noSuchNumber(name String) LongInt\r\n"
      "  var tc TCursor s String endVar\r\n"
      "  tc.open(name)\r\n"
      "  s = tc.(4)\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc notOpen(name String) LongInt\r\n"
      "  var tc TCursor s String endVar\r\n"
      "  s = tc.Name\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc notInEdit(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.Amount = 99\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc amount(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  tc.open(name)\r\n"
      "  return tc.Amount\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(2, s.run("BYNUMBER", "ITEMS"));
  EXPECT_EQ(1, s.run("BYNAME", "ITEMS"));
  // Changes the first record's Amount from 1.5 to 4. The AMOUNT check at the end counts on that 4,
  // since the refused store of 99 must leave it alone.
  EXPECT_EQ(4, s.run("STORE", "ITEMS"));
  // The failures stop the script: the code on top, the lookup's warning under it.
  struct Case {
    const char* proc;
    std::vector<DWORD> codes;
  } cases[] = {
      {"NOSUCHNAME", {35090, 35156}},
      {"NOSUCHNUMBER", {35091, 35156}},
      {"NOTOPEN", {kCursorNotOpen, kCtxTCursor}},
      {"NOTINEDIT", {kNotInEdit}},
  };
  // Calls the module directly instead of through run, because a stopped script is recognised by
  // the non-zero answer of call.
  for (const Case& c : cases) {
    std::uint32_t result = 0, arg = 0;
    s.module->scratch(kelClassLongInt, &result);
    kelDatum* a = s.module->scratch(kelClassString, &arg);
    kelAssignString(a, "ITEMS");
    EXPECT_NE(0u, s.module->call(c.proc, {arg, result})) << c.proc;
    std::vector<DWORD> codes = Codes();
    // The comparison below takes only the tail of the stack: with two expected codes and three
    // entries, the oldest is left out. With too few entries its start would lie before the vector.
    ASSERT_GE(codes.size(), c.codes.size()) << c.proc;
    EXPECT_EQ(c.codes, std::vector<DWORD>(codes.end() - c.codes.size(), codes.end())) << c.proc;
  }
  // The store outside edit mode wrote nothing.
  EXPECT_EQ(4, s.run("AMOUNT", "ITEMS"));
}

// fieldValue into a var AnyType argument.
TEST_F(ScriptTest, FieldValueIntoAVarArgument) {
  Create("ITEMS", 3);
  // The first record holds 1.5 in Amount. Multiplying by 10 before the conversion to LongInt keeps
  // the fraction visible: 15 proves 1.5, where a plain conversion would lose the half.
  Script s(
      "proc reads(name String) LongInt\r\n"
      "  var tc TCursor a, b AnyType endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.fieldValue(\"Amount\", a)\r\n"
      "  tc.fieldValue(2, b)\r\n"
      "  if b <> \"N1\" then return -1 endIf\r\n"
      "  return LongInt(a * 10)\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(15, s.run("READS", "ITEMS"));
}

// copyToArray fills a resizable Array to the field count and a fixed one as far as it goes;
// copyFromArray writes the record, and refuses an Array with an unassigned element (35146).
TEST_F(ScriptTest, ArraysToAndFromTheRecord) {
  Create("ITEMS", 2);
  // The Array declared without a size must grow to the 3 fields, while the one of 2 elements takes
  // just Id and Name. a then goes back with elements 2 and 3 changed and its Id as it was. In
  // unassigned, g has as many elements as the table has fields, so the refusal comes from g[2] and
  // g[3], which were never set, and not from the size.
  Script s(
      "proc arrays(name String) LongInt\r\n"
      "  var tc TCursor a Array[] AnyType f Array[2] AnyType n LongInt endVar\r\n"
      "  tc.open(name)\r\n"
      "  if not tc.copyToArray(a) then return -1 endIf\r\n"
      "  n = a.size()\r\n"
      "  if n <> 3 then return -2 endIf\r\n"
      "  if a[1] <> 1 then return -30 endIf\r\n"
      "  if a[2] <> \"N1\" then return -31 endIf\r\n"
      "  if not tc.copyToArray(f) then return -4 endIf\r\n"
      "  if f[2] <> \"N1\" then return -5 endIf\r\n"
      "  tc.edit()\r\n"
      "  a[2] = \"Changed\"\r\n"
      "  a[3] = 99\r\n"
      "  if not tc.copyFromArray(a) then return -6 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  if tc.\"Name\" <> \"Changed\" then return -7 endIf\r\n"
      "  if tc.\"Amount\" <> 99 then return -8 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc unassigned(name String) LongInt\r\n"
      "  var tc TCursor g Array[3] AnyType endVar\r\n"
      "  tc.open(name)\r\n"
      "  tc.edit()\r\n"
      "  g[1] = 5\r\n"
      "  if tc.copyFromArray(g) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("ARRAYS", "ITEMS"));
  EXPECT_EQ(1, s.run("UNASSIGNED", "ITEMS"));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(kArrayMismatch)));
}

// A transaction rolled back: the cursor reads again what the table holds.
TEST_F(ScriptTest, RolledBackTransactionRefreshesTheCursor) {
  Create("ORDERS", 1);
  // The cursor is opened through d, the Database that runs the transaction. Reading 42 before the
  // rollback proves that the change had reached the record; afterwards the same cursor, neither
  // moved nor reopened, must give 1.5 again, so the answer is 15. A stale record would give 420.
  Script s(
      "proc tx(name String) LongInt\r\n"
      "  var d Database tc TCursor x AnyType endVar\r\n"
      "  if not d.open() then return -1 endIf\r\n"
      "  if not tc.open(name, d) then return -2 endIf\r\n"
      "  if not d.beginTransaction() then return -3 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.setFieldValue(\"Amount\", 42)\r\n"
      "  tc.endEdit()\r\n"
      "  tc.fieldValue(\"Amount\", x)\r\n"
      "  if x <> 42 then return -4 endIf\r\n"
      "  if not d.rollbackTransaction() then return -5 endIf\r\n"
      "  tc.fieldValue(\"Amount\", x)\r\n"
      "  return LongInt(x * 10)\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(15, s.run("TX", "ORDERS"));
}

// The Session's lock pairs: a pair that fails leaves none of the others locked.
TEST_F(ScriptTest, SessionLockPairsAreAllOrNothing) {
  Create("ORDERS", 1);
  Create("ITEMS", 1);
  // bad names a real table first and a missing one second, so a lock taken for the first pair has
  // to be given back. badWord mixes two failing pairs, 1 and 3, with two good ones, 2 and 4. Each
  // procedure opens its own Session variable, so release drops locks that an earlier run took
  // through another variable.
  Script s(
      "proc bad(name String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.lock(name, \"Write\", \"NOSUCH\", \"Write\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc good(name String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.lock(name, \"Write\", \"ITEMS\", \"Write\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc release(name String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.unlock(name, \"Write\", \"ITEMS\", \"Write\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc badWord(name String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.unlock(\"ITEMS\", \"Bogus\", name, \"Write\", \"NEVER\", \"Write\", \"ITEMS\", \"Write\") then return "
      "-1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // Counts the write locks on ORDERS through a cursor opened and closed for each question, so the
  // answer comes from the engine and not from the script's objects.
  auto writeLocks = [&] {
    hZqeCur c = 0;
    WORD count = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeGetLockCount(c, ZQE_TLOCK_WRITE, &count);
    ZqeCloseCursor(&c);
    return count;
  };
  EXPECT_EQ(1, s.run("BAD", "ORDERS"));
  EXPECT_EQ(DWORD(kCtxSession), Codes().back());
  EXPECT_EQ(0, writeLocks());
  EXPECT_EQ(1, s.run("GOOD", "ORDERS"));
  EXPECT_GE(writeLocks(), 1);
  EXPECT_EQ(1, s.run("RELEASE", "ORDERS"));
  EXPECT_EQ(0, writeLocks());
  // unlock goes on past a bad lock word and a name that was never locked, and answers false.
  EXPECT_EQ(1, s.run("GOOD", "ORDERS"));
  EXPECT_EQ(1, s.run("BADWORD", "ORDERS"));
  // Pair 1 leaves the bad word and pair 3 the missing lock, each followed by the Session context.
  // Pair 2 was still unlocked, as the next count of 0 shows.
  EXPECT_EQ((std::vector<DWORD>{kBadLockWord, kCtxSession, kNameLockMissing, kCtxSession}), Codes());
  EXPECT_EQ(0, writeLocks());
}

TEST_F(ScriptTest, OpenOfTheWorkingDirectoryAndAnUndefinedAlias) {
  Create("ITEMS", 2);
  // open without an argument takes the working directory, where isTable must find ITEMS. The close
  // before the second open means that the alias is tried on a closed Database.
  Script s(
      "proc opens(alias String) LongInt\r\n"
      "  var d Database endVar\r\n"
      "  if not d.open() then return -1 endIf\r\n"
      "  if not d.isTable(\"ITEMS\") then return -2 endIf\r\n"
      "  d.close()\r\n"
      "  if d.open(alias) then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("OPENS", "NOSUCH"));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(keldb::kAliasUndefined)));
}

TEST_F(ScriptTest, HomeAndEndOnAnEmptyTableSetBotAndEot) {
  Create("EMPTY", 0);
  // Each check adds its own decimal digit, so the sum tells which one failed: 1011 would mean that
  // nextRecord found a record. With no records, bot and eot must both hold after home as well as
  // after end.
  Script s(
      "proc ends(name String) LongInt\r\n"
      "  var tc TCursor r LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  r = 0\r\n"
      "  if tc.home() and tc.bot() and tc.eot() then r = r + 1 endIf\r\n"
      "  if tc.end() and tc.bot() and tc.eot() then r = r + 10 endIf\r\n"
      "  if not tc.nextRecord() then r = r + 100 endIf\r\n"
      "  if tc.nRecords() = 0 then r = r + 1000 endIf\r\n"
      "  tc.close()\r\n"
      "  return r\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1111, s.run("ENDS", "EMPTY"));
}

}  // namespace script_test
}  // namespace keldbtest
