// The database objects from Kelscript source, compiled and run. A form the compiler does not
// take yet skips its test with the compiler's message, so the tests run as soon as it does.
#include <memory>

#include "dbfixture.h"
#include "kc_support.h"

namespace keldbtest {
namespace {

using namespace kctest;

struct Script {
  explicit Script(const std::string& source) {
    errors = Job::firstError(job.procs(source));
    if (errors.empty()) {
      if (job.finish() != 0) {
        errors = "the module could not be finished";
        return;
      }
      module = std::make_unique<Module>(*job.parser.output());
    }
  }
  // Runs a procedure with a String argument answering a LongInt; -1000 when it failed.
  long run(const std::string& name, const char* text) {
    std::uint32_t result = 0, arg = 0;
    kelDatum* r = module->scratch(kelClassLongInt, &result);
    kelDatum* a = module->scratch(kelClassString, &arg);
    kelAssignString(a, text);
    const DWORD rc = module->call(name, {arg, result});
    if (rc) {
      LPSTR text = nullptr;
      DWORD code = 0;
      GetErrorStack(AppGetInfo(), 0, &code, nullptr, &text, nullptr);
      ADD_FAILURE() << name << " failed: " << code << " " << (text ? text : "");
      return -1000;
    }
    return kelLongIntValue(r);
  }
  Job job;
  std::string errors;
  std::unique_ptr<Module> module;
};

class ScriptTest : public DbObjectTest {};

#define COMPILE_OR_SKIP(s)                                                        \
  if (!(s).errors.empty()) GTEST_SKIP() << "the compiler does not take this yet: " << (s).errors

TEST_F(ScriptTest, AppendWalkEditAndDeleteFromAScript) {
  Create("ITEMS", 0);
  Script s(
      "proc fill(name String) LongInt\r\n"
      "  var tc TCursor i LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if not tc.edit() then return -2 endIf\r\n"
      "  i = 1\r\n"
      "  while i <= 10000\r\n"
      "    tc.insertAfterRecord()\r\n"
      "    if tc.recNo() <> i then return -3 endIf\r\n"
      "    tc.setFieldValue(\"Id\", i)\r\n"
      "    tc.setFieldValue(3, i * 2)\r\n"
      "    i = i + 1\r\n"
      "  endWhile\r\n"
      "  tc.endEdit()\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc walk(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  n = 0\r\n"
      "  while true\r\n"
      "    n = n + 1\r\n"
      "    if not tc.nextRecord() then quitLoop endIf\r\n"
      "  endWhile\r\n"
      "  if not tc.eot() then return -2 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.home()\r\n"
      "  tc.deleteRecord()\r\n"
      "  tc.endEdit()\r\n"
      "  return n\r\n"
      "endProc\r\n");
  COMPILE_OR_SKIP(s);
  EXPECT_EQ(10000, s.run("FILL", "ITEMS"));
  {
    Val tc(kelClassTCursor), n(kelClassString), f(kelClassSmallInt), v(kelClassAnyType);
    SetText(n, "ITEMS");
    ASSERT_EQ(1, Call(kelClassTCursor, tcOpen, {tc, n}));
    SetLong(f, 3);
    ASSERT_EQ(1, Call(kelClassTCursor, tcFieldValue, {tc, f, v}));
    EXPECT_EQ(kelClassNumber, v.v()->classId);
    EXPECT_DOUBLE_EQ(2, static_cast<kelNumber*>(v.v())->value);
  }
  EXPECT_EQ(10000, s.run("WALK", "ITEMS"));
  EXPECT_EQ(9999u, Count("ITEMS"));
}

TEST_F(ScriptTest, OpenOfTheWorkingDirectoryAndAnUndefinedAlias) {
  Create("ITEMS", 2);
  Script s(
      "proc opens(alias String) LongInt\r\n"
      "  var d Database endVar\r\n"
      "  if not d.open() then return -1 endIf\r\n"
      "  if not d.isTable(\"ITEMS\") then return -2 endIf\r\n"
      "  d.close()\r\n"
      "  if d.open(alias) then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  COMPILE_OR_SKIP(s);
  EXPECT_EQ(1, s.run("OPENS", "NOSUCH"));
}

TEST_F(ScriptTest, HomeAndEndOnAnEmptyTableSetBotAndEot) {
  Create("EMPTY", 0);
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
  COMPILE_OR_SKIP(s);
  EXPECT_EQ(1111, s.run("ENDS", "EMPTY"));
}

}  // namespace
}  // namespace keldbtest
