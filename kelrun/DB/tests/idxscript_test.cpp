// Indexes, locate and table probes of TCursor, Table and Database from Kelscript source,
// compiled and run.
#include "dbscript.h"
#include "uidriver/uidriver.h"

namespace keldbtest {
namespace idxscript_test {

class IdxScriptTest : public DbObjectTest {
 protected:
  // The table ORD of the fixture.
  void SetUp() override {
    DbObjectTest::SetUp();
    CreateNamed();
  }
};

// switchIndex from a script: with the stay flag the cursor keeps its record in the new order
// (B, then only C after it); without it the cursor is at the new order's first record (A).
TEST_F(IdxScriptTest, SwitchIndexStaysOnTheRecordWhenAsked) {
  DbScript s(
      "proc after(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.nextRecord()\r\n"
      "  if not tc.switchIndex(\"ByName\", true) then return -2 endIf\r\n"
      "  n = 0\r\n"
      "  while tc.nextRecord()\r\n"
      "    n = n + 1\r\n"
      "  endWhile\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc fromFirst(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.nextRecord()\r\n"
      "  if not tc.switchIndex(\"ByName\") then return -2 endIf\r\n"
      "  n = 0\r\n"
      "  while tc.nextRecord()\r\n"
      "    n = n + 1\r\n"
      "  endWhile\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc unknown(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if tc.switchIndex(\"NoSuch\") then return -2 endIf\r\n"
      "  return tc.recNo()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("AFTER", "ORD"));
  EXPECT_EQ(2, s.run("FROMFIRST", "ORD"));
  EXPECT_EQ(1, s.run("UNKNOWN", "ORD"));
}

// isTable of a Database and of a Table from a script: an answer, never a question, for a
// protected table, a missing one and a file that is no table.
TEST_F(IdxScriptTest, IsTableFromAScriptAsksNothing) {
  CreateProbeTargets();
  DbScript s(
      "proc probe(name String) LongInt\r\n"
      "  var d Database t Table n LongInt endVar\r\n"
      "  d.open()\r\n"
      "  n = 0\r\n"
      "  if d.isTable(name) then n = n + 1 endIf\r\n"
      "  t.attach(name)\r\n"
      "  if t.isTable() then n = n + 10 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  vrplat::uidriver::TakeDialogLog();
  EXPECT_EQ(11, s.run("PROBE", "SECRET"));
  EXPECT_EQ(11, s.run("PROBE", "ORD"));
  EXPECT_EQ(0, s.run("PROBE", "NOSUCH"));
  EXPECT_EQ(0, s.run("PROBE", "JUNK"));
  EXPECT_TRUE(vrplat::uidriver::TakeDialogLog().empty());
}

// locate, qLocate and locatePattern from a script (variable argument lists).
TEST_F(IdxScriptTest, LocateAndLocatePatternFromAScript) {
  DbScript s(
      "proc byValue(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if not tc.locate(\"Name\", \"B\") then return -2 endIf\r\n"
      "  if tc.locate(\"Name\", \"Z\") then return -3 endIf\r\n"
      "  return tc.recNo()\r\n"
      "endProc\r\n"
      "proc byKey(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if not tc.qLocate(3) then return -2 endIf\r\n"
      "  return tc.recNo()\r\n"
      "endProc\r\n"
      "proc odd(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if tc.locate(\"Name\", \"B\", \"Id\") then return -4 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc byPattern(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  n = 0\r\n"
      "  if tc.locatePattern(\"Name\", \"@\") then n = n + tc.recNo() endIf\r\n"
      "  while tc.locateNextPattern(\"Name\", \"@\")\r\n"
      "    n = n * 10 + tc.recNo()\r\n"
      "  endWhile\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(2, s.run("BYVALUE", "ORD"));
  EXPECT_EQ(3, s.run("BYKEY", "ORD"));
  EXPECT_EQ(1, s.run("ODD", "ORD"));
  EXPECT_EQ((std::vector<DWORD>{35136, 35078}), Codes());
  EXPECT_EQ(123, s.run("BYPATTERN", "ORD"));
}

}  // namespace idxscript_test
}  // namespace keldbtest
