// Compiled source runs: expressions, loops, calls, try blocks and arrays.
#include "kc_support.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/routines.h"

namespace kctest {
namespace run_test {

using namespace kelcomp;

// Compiles a Proc section, finishes the module and maps it.
struct Compiled {
  explicit Compiled(const std::string& source) {
    errors = Job::firstError(job.procs(source));
    if (errors.empty()) {
      EXPECT_EQ(job.finish(), 0);
      // What the compiler writes passes the executor's byte-code checker.
      const kelModuleOutput& out = *job.parser.output();
      std::vector<std::uint32_t> starts;
      for (const auto& m : out.methods) starts.push_back(m.entry);
      const std::uint32_t routines[] = {out.initStart, out.releaseStart};
      const kelexec::kelCheckReport r =
          kelexec::kelCheckModuleCode(out.code.data(), std::uint32_t(out.code.size()), starts.data(),
                                      int(starts.size()), routines, 2, out.dataSize, nullptr, 0);
      EXPECT_EQ(r.result, kelexec::kCheckOk) << "at " << r.offset;
      module = std::make_unique<Module>(*job.parser.output());
    }
  }
  // Runs a procedure without arguments that answers a value of the class; answers its cell.
  kelDatum* result(const std::string& name, int cls, DWORD* failure = nullptr) {
    std::uint32_t cell = 0;
    kelDatum* v = module->scratch(cls, &cell);
    const DWORD rc = module->call(name, {cell});
    if (failure) {
      *failure = rc;
    } else if (rc != 0) {
      LPSTR text = nullptr;
      DWORD code = 0;
      GetErrorStack(AppGetInfo(), 0, &code, nullptr, &text, nullptr);
      ADD_FAILURE() << name << " failed: " << code << " " << (text ? text : "");
    }
    return v;
  }
  Job job;
  std::string errors;
  std::unique_ptr<Module> module;
};

struct ValueCase {
  const char* name;
  std::int32_t want;
};

// Runs a procedure that must fail outside a form: the error on top of the error stack, which
// is cleared again.
DWORD failureOf(Compiled& c, const char* name) {
  ClearErrorStack(AppGetInfo());
  DWORD rc = 0, code = 0;
  c.result(name, kelClassLongInt, &rc);
  EXPECT_EQ(rc, kelexec::kScriptException) << name;
  GetErrorStack(AppGetInfo(), 0, &code, nullptr, nullptr, nullptr);
  ClearErrorStack(AppGetInfo());
  return code;
}

TEST_F(CompilerTest, OperatorsBindByPrecedenceAndAssociateToTheLeft) {
  Compiled c(
      "proc addMul() LongInt return 2 + 3 * 4 endProc\r\n"
      "proc subSub() LongInt return 10 - 4 - 3 endProc\r\n"
      "proc paren() LongInt return (2 + 3) * 4 endProc\r\n"
      "proc neg() LongInt var x LongInt endVar x = 5 return -x + 1 endProc\r\n"
      "proc hex() LongInt return 0x1F + 0 endProc\r\n"
      "proc notAnd() Logical var a, b Logical endVar a = False b = False return NOT a AND b endProc\r\n"
      "proc eqOr() Logical var a, b SmallInt c Logical endVar a = 1 b = 1 c = False return a = b OR c endProc\r\n"
      "proc notEq() Logical var a Logical endVar a = False return NOT a = True endProc\r\n"
      "proc iifv() LongInt var a SmallInt r LongInt endVar a = 2 r = iif(a > 1, 10, 20) return r endProc\r\n");
  ASSERT_EQ(c.errors, "");
  const ValueCase longs[] = {{"ADDMUL", 14}, {"SUBSUB", 3}, {"PAREN", 20}, {"NEG", -4}, {"HEX", 31}, {"IIFV", 10}};
  for (const ValueCase& v : longs) EXPECT_EQ(kelLongIntValue(c.result(v.name, kelClassLongInt)), v.want) << v.name;
  const ValueCase logicals[] = {{"NOTAND", 0}, {"EQOR", 1}, {"NOTEQ", 1}};
  for (const ValueCase& v : logicals) {
    kelDatum* r = c.result(v.name, kelClassLogical);
    EXPECT_EQ(kelLongIntValue(r), v.want) << v.name;  // a Logical holds its 0 or 1 like a LongInt
  }
}

// A routine whose body starts with one of its parameters: the word is the parameter, not a new
// implicit variable of the same name.
TEST_F(CompilerTest, ParametersAreKnownAtTheFirstStatementOfTheBody) {
  Compiled c(
      "proc bump(var n LongInt) n = n + 1 endProc\r\n"
      "proc grow(var s String, t String) s = s + t endProc\r\n"
      "proc first(n LongInt) LongInt n = n * 3 return n endProc\r\n"
      "proc run() LongInt\r\n"
      "  var k LongInt s String endVar\r\n"
      "  k = 4 bump(k) s = \"ab\" grow(s, \"cd\")\r\n"
      "  if s <> \"abcd\" then return -1 endIf\r\n"
      "  return k * 100 + first(7)\r\n"
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  EXPECT_EQ(kelLongIntValue(c.result("RUN", kelClassLongInt)), 521);
  // A method's body pass (the request that compiles one custom method) sees its parameters too.
  Job method;
  const char* src = "method greet(var s String) s = s + \"!\" endMethod";
  ASSERT_EQ(Job::firstError(method.request(kelRequestHeaders, src, 40, 0)), "");
  EXPECT_EQ(Job::firstError(method.request(kelRequestMethodBody, src, 40, 0)), "");
}

TEST_F(CompilerTest, LoopsCallsAndTryBlocksRun) {
  Compiled c(
      "proc twice(x LongInt) LongInt return x * 2 endProc\r\n"
      "proc sumTo(n LongInt) LongInt\r\n"
      "  var i, s LongInt endVar\r\n"
      "  s = 0 i = 1\r\n"
      "  while i <= n\r\n"
      "    s = s + i\r\n"
      "    i = i + 1\r\n"
      "  endWhile\r\n"
      "  return s\r\n"
      "endProc\r\n"
      "proc loops() LongInt\r\n"
      "  var i, s LongInt endVar\r\n"
      "  s = sumTo(10)\r\n"
      "  i = 0\r\n"
      "  while True\r\n"
      "    i = i + 1\r\n"
      "    if i > 5 then quitLoop endIf\r\n"
      "    if i = 2 then loop endIf\r\n"
      "    s = s + twice(i)\r\n"
      "  endWhile\r\n"
      "  i = 10\r\n"
      "  while i >= 1\r\n"
      "    s = s + 1000\r\n"
      "    i = i - 3\r\n"
      "  endWhile\r\n"
      "  switch\r\n"
      "    case s = 1 : s = 0\r\n"
      "    case s > 100 : s = s + 100000\r\n"
      "    otherwise : s = -1\r\n"
      "  endSwitch\r\n"
      "  return s\r\n"
      "endProc\r\n"
      "proc tried() LongInt\r\n"
      "  var r, z LongInt endVar\r\n"
      "  r = 1 z = 0\r\n"
      "  try\r\n"
      "    r = 2\r\n"
      "    r = r / z\r\n"
      "    r = 5\r\n"
      "  onFail\r\n"
      "    r = r + 70\r\n"
      "  endTry\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc tryLoop() LongInt var i LongInt endVar i = 0\r\n"
      "  while True try i = i + 1 if i > 3 then quitLoop endIf onFail i = 100 endTry endWhile\r\n"
      "  return i\r\n"
      "endProc\r\n"
      "proc retried() LongInt var r, z, n LongInt endVar r = 0 z = 0 n = 0\r\n"
      "  try n = n + 1 if n < 3 then r = r / z endIf r = n * 10 onFail retry endTry\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc notTried() LongInt var r LongInt endVar try r = 3 onFail r = 4 endTry return r endProc\r\n"
      "proc text() String return \"\\65\" + \"b\" endProc\r\n");
  ASSERT_EQ(c.errors, "");
  // 55 from sumTo, twice(1) + twice(3) + twice(4) + twice(5) = 26, four steps of 1000, then the
  // second case.
  EXPECT_EQ(kelLongIntValue(c.result("LOOPS", kelClassLongInt)), 55 + 26 + 4000 + 100000);
  EXPECT_EQ(kelLongIntValue(c.result("TRIED", kelClassLongInt)), 72);
  EXPECT_EQ(kelLongIntValue(c.result("NOTTRIED", kelClassLongInt)), 3);
  EXPECT_EQ(kelLongIntValue(c.result("TRYLOOP", kelClassLongInt)), 4);
  EXPECT_EQ(kelLongIntValue(c.result("RETRIED", kelClassLongInt)), 30);
  EXPECT_STREQ(kelTextOf(c.result("TEXT", kelClassString)), "Ab");
}

// A method of the form's object: its self comes in as the hidden argument, and the module data
// base from the form's scripting environment.
TEST_F(CompilerTest, MethodsRunWithTheirSelfAndTheModuleData) {
  Job job;
  const char* src =
      "method answer(x LongInt) LongInt\r\n"
      "  var s String endVar\r\n"
      "  s = \"abc\"\r\n"
      "  return x + 2 * 20\r\n"
      "endMethod\r\n";
  ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, src, 40, 0)), "");
  ASSERT_EQ(Job::firstError(job.request(kelRequestMethodBody, src, 40, 0)), "");
  ASSERT_EQ(job.finish(), 0);
  Module m(*job.parser.output());
  kelexec::kelSetEnvironmentData(world->objects[kForm].env, m.dataBase);
  std::uint32_t result = 0, x = 0;
  kelDatum* r = m.scratch(kelClassLongInt, &result);
  kelInitLongIntWith(m.scratch(kelClassLongInt, &x), 2);
  const kelexec::kelCompiledMethod method{kelexec::kelExecuteMethod, m.codeBase + m.entryOf("ANSWER"), 0};
  // The native argument array holds the words from the top of the stack down: the last
  // parameter first, the hidden self, then the result below them.
  const std::uint32_t args[] = {x, kForm, result};
  EXPECT_EQ(kelexec::kelCallMethodGuarded(&method, 0, args, 3), 0u) << newestCode() << " " << newestText();
  EXPECT_EQ(kelLongIntValue(r), 42);
  kelexec::kelSetEnvironmentData(world->objects[kForm].env, 0);
}

// The module's own initialiser builds its constants from their images.
TEST_F(CompilerTest, ModuleInitialiserBuildsTheConstants) {
  Job job;
  ASSERT_EQ(Job::firstError(job.procs("proc p() LongInt return 70000 + 5 endProc")), "");
  ASSERT_EQ(job.finish(), 0);
  const kelModuleOutput& out = *job.parser.output();
  std::vector<std::uint8_t> code = out.code, data(out.dataSize + 16, 0);
  const std::uint32_t codeBase = kelexec::kelMapArea(code.data(), std::uint32_t(code.size()), false);
  const std::uint32_t dataBase = kelexec::kelMapArea(data.data(), std::uint32_t(data.size()), true);
  kelexec::kelSetEnvironmentData(world->objects[kForm].env, dataBase);
  const kelexec::kelCompiledMethod init{kelexec::kelExecuteMethod, codeBase + out.initStart, 0};
  const std::uint32_t self[] = {kForm};
  EXPECT_EQ(kelexec::kelCallMethodGuarded(&init, 0, self, 1), 0u);
  bool found = false;
  for (std::uint32_t i = 0; i < out.datumCount; ++i) {
    const std::uint8_t* e = out.code.data() + out.datumOffset + 9 * i;
    std::int32_t off;
    std::memcpy(&off, e, 4);
    auto* v = reinterpret_cast<kelDatum*>(data.data() + off);
    if (e[4] == kelClassLongInt && kelLongIntValue(v) == 70000) found = true;
  }
  EXPECT_TRUE(found);
  const kelexec::kelCompiledMethod fini{kelexec::kelExecuteMethod, codeBase + out.releaseStart, 0};
  EXPECT_EQ(kelexec::kelCallMethodGuarded(&fini, 0, self, 1), 0u);
  kelexec::kelSetEnvironmentData(world->objects[kForm].env, 0);
  kelexec::kelUnmapArea(dataBase);
  kelexec::kelUnmapArea(codeBase);
}

// Counted loops call the class library's loop comparison.
TEST_F(CompilerTest, CountedLoopsRun) {
  kelSearchMethod q{};
  q.searchName = "KEL$FORCOMPARE";
  q.cSearchArgs = 2;
  q.searchArgClasses[0] = q.searchArgClasses[1] = kelClassLongInt;
  kelSearchMethodReturn r{};
  ASSERT_EQ(kelLookupMethod(&q, &r, 0), 0);
  Compiled c(
      "proc up() LongInt var i, s LongInt endVar s = 0 for i from 1 to 10 s = s + i endFor return s endProc\r\n"
      "proc down() LongInt var i, s LongInt endVar s = 0 for i from 10 to 1 step -3 s = s + i endFor return s "
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  ASSERT_TRUE(kelProcedureRoutine(std::uint16_t(r.dispatchId)));
  EXPECT_EQ(kelLongIntValue(c.result("UP", kelClassLongInt)), 55);
  EXPECT_EQ(kelLongIntValue(c.result("DOWN", kelClassLongInt)), 10 + 7 + 4 + 1);
}

TEST_F(CompilerTest, ArraysAndDynamicArraysRun) {
  Compiled c(
      "proc arr() LongInt\r\n"
      "  var a Array[3] LongInt r LongInt endVar\r\n"
      "  a[1] = 5 a[2] = 6 a[3] = a[1] * a[2]\r\n"
      "  r = a[3]\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc dyn() LongInt\r\n"
      "  var d DynArray[] LongInt r LongInt endVar\r\n"
      "  d[\"x\"] = 4 d[\"y\"] = 8\r\n"
      "  r = d[\"x\"] + d[\"y\"]\r\n"
      "  return r\r\n"
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  EXPECT_EQ(kelLongIntValue(c.result("ARR", kelClassLongInt)), 30);
  EXPECT_EQ(kelLongIntValue(c.result("DYN", kelClassLongInt)), 12);
}

// A routine that answers a Record or an Array hands it over through a temporary of its shape:
// the caller's copy has the fields and elements the routine put in.
TEST_F(CompilerTest, RoutinesAnswerRecordsAndArrays) {
  Job job;
  ASSERT_EQ(Job::firstError(job.request(
                kelRequestType, "Type R = Record id LongInt label String endRecord A = Array[2] LongInt endType")),
            "");
  ASSERT_EQ(
      Job::firstError(job.procs("proc mkR(n LongInt) R var r R endVar r.id = n r.label = \"made\" return r endProc\r\n"
                                "proc mkA() A var a A endVar a[1] = 30 a[2] = 4 return a endProc\r\n"
                                "proc p() LongInt\r\n"
                                "  var r, q R a A endVar\r\n"
                                "  r = mkR(7) a = mkA() q = mkR(100)\r\n"
                                "  if r.label <> \"made\" then return -1 endIf\r\n"
                                "  return r.id + q.id + a[1] + a[2]\r\n"
                                "endProc\r\n")),
      "");
  ASSERT_EQ(job.finish(), 0);
  Module mod(*job.parser.output());
  std::uint32_t cell = 0;
  kelDatum* r = mod.scratch(kelClassLongInt, &cell);
  ASSERT_EQ(mod.call("P", {cell}), 0u) << newestCode() << " " << newestText();
  EXPECT_EQ(kelLongIntValue(r), 141);
}

// A call of a routine already compiled, inside an argument whose code the enclosing call moves
// (by-value copies are placed behind their arguments), still reaches its routine.
TEST_F(CompilerTest, CallsInsideMovedArgumentsReachTheirRoutines) {
  Compiled c(
      "proc g(a LongInt) LongInt return a * 2 endProc\r\n"
      "proc f(a LongInt, b LongInt, d LongInt) LongInt return a * 100 + b * 10 + d endProc\r\n"
      "proc t() LongInt return f(1, g(2), g(g(1))) endProc\r\n"
      "proc self1(n LongInt) LongInt\r\n"
      "  if n <= 0 then return 0 endIf\r\n"
      "  return f(0, n, self1(n - 1))\r\n"
      "endProc\r\n"
      "proc u() LongInt return self1(3) endProc\r\n");
  ASSERT_EQ(c.errors, "");
  EXPECT_EQ(kelLongIntValue(c.result("T", kelClassLongInt)), 100 + 40 + 4);
  // self1(3) = 30 + self1(2) = 30 + 20 + self1(1) = 30 + 20 + 10 + 0
  EXPECT_EQ(kelLongIntValue(c.result("U", kelClassLongInt)), 60);
}

// A var argument of a built-in method is the variable's own value, whatever its class: the
// method's change is seen by the caller.
TEST_F(CompilerTest, VarArgumentsOfBuiltInMethodsPassTheVariableItself) {
  Compiled c(
      "proc blanked() LongInt\r\n"
      "  var n LongInt x AnyType r LongInt endVar\r\n"
      "  n = 5 x = 7 r = 0\r\n"
      "  n.blank() x.blank()\r\n"
      "  if n.isBlank() then r = r + 1 endIf\r\n"
      "  if x.isBlank() then r = r + 10 endIf\r\n"
      "  x.unAssign()\r\n"
      "  if not x.isAssigned() then r = r + 100 endIf\r\n"
      "  return r\r\n"
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  EXPECT_EQ(kelLongIntValue(c.result("BLANKED", kelClassLongInt)), 111);
}

// Reading an element of a DynArray fetches it: a missing key raises 34832 and is not made;
// only an assignment makes one.
TEST_F(CompilerTest, ReadingAMissingDynArrayKeyFailsAndMakesNoKey) {
  Compiled c(
      "proc missing() LongInt\r\n"
      "  var d DynArray[] LongInt r LongInt endVar\r\n"
      "  d[\"x\"] = 4\r\n"
      "  r = d[\"y\"]\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc kept() LongInt\r\n"
      "  var d DynArray[] LongInt r LongInt endVar\r\n"
      "  d[\"x\"] = 4 r = 0\r\n"
      "  try\r\n"
      "    r = d[\"y\"] + 1\r\n"
      "  onFail\r\n"
      "    r = 100\r\n"
      "  endTry\r\n"
      "  return r + d.size() * 10\r\n"
      "endProc\r\n"
      "proc made() LongInt\r\n"
      "  var d DynArray[] LongInt endVar\r\n"
      "  d[\"x\"] = 4 d[\"y\"] = d[\"x\"] + 1 d[\"x\"] = 6\r\n"
      "  return d.size() * 100 + d[\"x\"] * 10 + d[\"y\"]\r\n"
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  // The class library's failure (34832) comes out of the call as a script exception.
  std::uint32_t cell = 0;
  c.module->scratch(kelClassLongInt, &cell);
  ClearErrorStack(AppGetInfo());
  EXPECT_EQ(c.module->call("MISSING", {cell}), kelexec::kScriptException);
  // The failure carries its error, though no form runs the script.
  DWORD code = 0;
  GetErrorStack(AppGetInfo(), 0, &code, nullptr, nullptr, nullptr);
  EXPECT_EQ(code, 34832u);
  ClearErrorStack(AppGetInfo());
  EXPECT_EQ(kelLongIntValue(c.result("KEPT", kelClassLongInt)), 110);
  EXPECT_EQ(kelLongIntValue(c.result("MADE", kelClassLongInt)), 265);
}

// The executor's own failures (here the method nesting's end) carry their error too when no
// form runs the script, and the failure is still a script exception.
TEST_F(CompilerTest, TheExecutorsFailuresCarryTheirErrorOutsideAForm) {
  Compiled c(
      "proc deeper(n LongInt) LongInt return deeper(n + 1) endProc\r\n"
      "proc endless() LongInt return deeper(0) endProc\r\n");
  ASSERT_EQ(c.errors, "");
  EXPECT_EQ(failureOf(c, "ENDLESS"), DWORD(kelexec::kErrStackOverflow));
}

// Record fields by number and forEach loops over a dynamic array.
TEST_F(CompilerTest, RecordFieldsAndForEachLoopsRun) {
  Compiled c(
      "proc each() LongInt\r\n"
      "  var d DynArray[] LongInt k String n LongInt endVar\r\n"
      "  d[\"x\"] = 4 d[\"y\"] = 8 n = 0\r\n"
      "  forEach k in d n = n + d[k] endForEach\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc rec() LongInt\r\n"
      "  var r Record a LongInt b SmallInt endRecord endVar\r\n"
      "  r.a = 5 r.b = 7\r\n"
      "  return r.a * 10 + r.b\r\n"
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  EXPECT_EQ(kelLongIntValue(c.result("REC", kelClassLongInt)), 57);
  EXPECT_EQ(kelLongIntValue(c.result("EACH", kelClassLongInt)), 12);
}

// Built-in procedures with a variable argument list get every argument: the count of the words
// and the words themselves, lists of one, two and five pairs; the groups of a match go into var
// arguments, String variables of the method's own class and AnyType variables of another; a var
// Array argument of a DynArray method is the variable itself.
TEST_F(CompilerTest, VariableArgumentListsReachTheProcedureWhole) {
  Compiled c(
      "proc one() String return String(\"a\", 1) endProc\r\n"
      "proc two() String var s String endVar s = String(\"a\", 1, \"b\", 2) return s endProc\r\n"
      "proc five() String return String(\"a\", 1, \"b\", 2, \"c\", 3, \"d\", 4, \"e\", 5) endProc\r\n"
      "proc groups() String\r\n"
      "  var s, a, b String x, y AnyType endVar\r\n"
      "  s = \"ab-cd\"\r\n"
      "  if not s.advMatch(\"([a-z])([a-z])-([a-z])([a-z])\", a, x, b, y) then return \"none\" endIf\r\n"
      "  return a + \"/\" + x + \"/\" + b + \"/\" + y\r\n"
      "endProc\r\n"
      "proc nested() LongInt return String(\"ab\", String(\"c\", 1), \"d\").size() endProc\r\n"
      "proc keys() LongInt\r\n"
      "  var d DynArray[] LongInt k Array[] String endVar\r\n"
      "  d[\"x\"] = 1 d[\"y\"] = 2\r\n"
      "  d.getKeys(k)\r\n"
      "  return k.size()\r\n"
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {{"ONE", "a1"}, {"TWO", "a1b2"}, {"FIVE", "a1b2c3d4e5"}, {"GROUPS", "a/b/c/d"}};
  for (const Case& k : cases) EXPECT_STREQ(kelTextOf(c.result(k.name, kelClassString)), k.want) << k.name;
  EXPECT_EQ(kelLongIntValue(c.result("NESTED", kelClassLongInt)), 5);
  // A var Array argument of a DynArray method receives the keys.
  EXPECT_EQ(kelLongIntValue(c.result("KEYS", kelClassLongInt)), 2);
}

// The size of a resizable array in arithmetic: its class is the one the method answers, so
// the product is computed and stored whatever the receiving variable.
TEST_F(CompilerTest, ArraySizeTakesPartInArithmetic) {
  Compiled c(
      "proc sized() LongInt\r\n"
      "  var s Array[] String x LongInt endVar\r\n"
      "  s.addLast(\"a\") s.addLast(\"b\")\r\n"
      "  x = s.size() * 1000\r\n"
      "  return x\r\n"
      "endProc\r\n"
      "proc anyx() LongInt\r\n"
      "  var s Array[] String x AnyType endVar\r\n"
      "  s.addLast(\"a\")\r\n"
      "  x = s.size() * 1000\r\n"
      "  return x\r\n"
      "endProc\r\n"
      "proc right() LongInt\r\n"
      "  var s Array[] String endVar\r\n"
      "  s.addLast(\"a\") s.addLast(\"b\") s.addLast(\"c\")\r\n"
      "  return 7 + s.size() - s.size() * 2\r\n"
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  EXPECT_EQ(kelLongIntValue(c.result("SIZED", kelClassLongInt)), 2000);
  EXPECT_EQ(kelLongIntValue(c.result("ANYX", kelClassLongInt)), 1000);
  EXPECT_EQ(kelLongIntValue(c.result("RIGHT", kelClassLongInt)), 4);
}

// The interpreter computes counted loops over plain numbers, the integer Mod and Abs and Mod
// with a Number result itself; what they answer and where they fail is what the class
// library's routines answer. Blank operands, other classes and the results the routines refuse
// go to the routines.
TEST_F(CompilerTest, InlineLoopsAndIntegerBuiltInsAnswerAsTheRoutines) {
  Compiled c(
      "proc upLong() LongInt var i, s, e LongInt endVar s = 0 e = 10 for i from 1 to e s = s + i endFor "
      "return s * 100 + i endProc\r\n"
      "proc upSmall() LongInt var i SmallInt s LongInt endVar s = 0 for i from 1 to 5 s = s + i endFor "
      "return s * 100 + i endProc\r\n"
      "proc downStep() LongInt var i, s LongInt endVar s = 0 for i from 10 to -2 step -4 s = s + i endFor "
      "return s * 100 + i endProc\r\n"
      "proc numberLoop() LongInt var x Number s, r LongInt endVar s = 0 for x from 0.5 to 2 s = s + 1 endFor "
      "r = s * 100 if x = 2.5 then r = r + 25 endIf return r endProc\r\n"
      "proc never() LongInt var i, s LongInt endVar s = 0 for i from 5 to 4 s = s + 1 endFor return s * 100 + i "
      "endProc\r\n"
      "proc endKept() LongInt var i, s, e LongInt endVar s = 0 e = 3 for i from 1 to e s = s + 1 e = 10 endFor "
      "return s endProc\r\n"
      "proc blankEnd() LongInt var i, s, e LongInt endVar s = 0 e.blank() for i from 1 to e s = s + 1 endFor "
      "return s endProc\r\n"
      "proc smallWrap() LongInt var i SmallInt s LongInt endVar s = 0 for i from 32766 to 32767 s = s + 1 endFor "
      "return s endProc\r\n"
      "proc mods() LongInt var a, b LongInt x, y SmallInt endVar a = -7 b = 3 x = 7 y = -3 "
      "return a.mod(b) * 1000 + x.mod(y) * 100 + a.abs() * 10 + y.abs() endProc\r\n"
      "proc modZero() LongInt var a, b LongInt endVar a = 7 b = 0 return a.mod(b) endProc\r\n"
      "proc modMin() LongInt var a, b LongInt endVar a = -2147483648 b = -1 return a.mod(b) endProc\r\n"
      "proc absMin() LongInt var a LongInt endVar a = -2147483648 return a.abs() endProc\r\n"
      "proc absSmallMin() LongInt var x SmallInt endVar x = -32768 return x.abs() endProc\r\n"
      "proc numberMods() LongInt var a, b, c, d Number k LongInt endVar a = -7.5 b = 7 c = -2.5 d = -8 k = 4 "
      "if a.mod(2) = -1.5 and b.mod(c) = 2 and a.mod(k) = -3.5 and d.mod(3) = -2 and b.mod(-3) = 1 then "
      "return 1 endIf return 0 endProc\r\n"
      "proc numberModZero() LongInt var a Number endVar a = 7.5 if a.mod(0) = 0 then return 1 endIf return 0 "
      "endProc\r\n"
      // Whole numbers at and beyond 32 bits take the wider division.
      "proc numberModsWide() LongInt var a, b, c, d Number endVar a = 6000000000 b = -6000000000 "
      "c = -2147483648 d = 2147483647 "
      "if a.mod(7) = 1 and b.mod(7) = -1 and c.mod(10) = -8 and c.mod(-1) = 0 and d.mod(2) = 1 then "
      "return 1 endIf return 0 endProc\r\n"
      // An integer counter with a Number end compares as numbers.
      "proc numberEnd() LongInt var i, s LongInt e Number endVar s = 0 e = -0.5 for i from -3 to e s = s + 1 "
      "endFor return s * 100 + i endProc\r\n");
  ASSERT_EQ(c.errors, "");
  const ValueCase runs[] = {
      {"UPLONG", 55 * 100 + 11},  {"UPSMALL", 15 * 100 + 6},     {"DOWNSTEP", (10 + 6 + 2 - 2) * 100 - 6},
      {"NUMBERLOOP", 2 * 100 + 25}, {"NEVER", 5},                {"ENDKEPT", 3},
      {"BLANKEND", 0},            {"MODS", -1 * 1000 + 100 + 70 + 3}, {"NUMBERMODS", 1},
      {"NUMBERMODSWIDE", 1},      {"NUMBEREND", 3 * 100 + 0},
  };
  for (const ValueCase& r : runs) EXPECT_EQ(kelLongIntValue(c.result(r.name, kelClassLongInt)), r.want) << r.name;
  // The failures carry the routines' errors.
  const ValueCase failures[] = {
      {"SMALLWRAP", 33539}, {"MODZERO", 34849}, {"MODMIN", 33539}, {"ABSMIN", 34834}, {"ABSSMALLMIN", 34834},
      {"NUMBERMODZERO", 34848},
  };
  for (const ValueCase& f : failures) EXPECT_EQ(failureOf(c, f.name), DWORD(f.want)) << f.name;
}

// The interpreter runs the compiler's common sequences (the operands of an operator, a Mod,
// a loop test or a step, and the JumpZ or store after an operator) in one step. Each answers
// as the instructions one by one: the loops as a user writes them, operands that leave the
// inline path (blank, another class, a String), an overflow inside such a sequence with its
// error, and one caught by a try block inside a loop, after which the loop goes on.
TEST_F(CompilerTest, SequencesRunInOneStepAnswerAsTheInstructionsOneByOne) {
  Compiled c(
      "proc typedLoop() LongInt var i, sum, seven, hundred, zero LongInt a Array[] LongInt endVar "
      "sum = 0 seven = 7 hundred = 100 zero = 0 for i from 1 to 1000 sum = sum + i.mod(seven) "
      "if i.mod(hundred) = zero then a.addLast(i) endIf endFor return sum * 100 + a.size() endProc\r\n"
      "proc numberLoop() LongInt var i, sum Number a Array[] Number r LongInt endVar sum = 0 "
      "for i from 1 to 1000 sum = sum + i.mod(7) if i.mod(100) = 0 then a.addLast(i) endIf endFor "
      "r = LongInt(sum) * 100 + a.size() return r endProc\r\n"
      "proc stepped() LongInt var i, s, st LongInt endVar s = 0 st = 3 for i from 1 to 20 step st "
      "s = s * 2 - i + 3 * s endFor return s * 100 + i endProc\r\n"
      "proc whileLoop() LongInt var i, n, sum LongInt endVar i = 0 n = 50 sum = 0 while i < n "
      "sum = i * 3 - sum i = i + 1 endWhile return sum endProc\r\n"
      "proc blankOperand() LongInt var a, b, r LongInt endVar a = 5 b.blank() r = a + b "
      "if r.isBlank() then return 1 endIf return 0 endProc\r\n"
      "proc mixedMod() LongInt var a Number k, r LongInt endVar a = 17.5 k = 5 r = LongInt(a.mod(k) * 10) "
      "return r endProc\r\n"
      "proc strings() LongInt var s, x, t String endVar s = \"ab\" x = \"c\" t = s + x + s "
      "return t.size() endProc\r\n"
      "proc ordered() LongInt var i, k, s, four, five, seven LongInt endVar s = 0 k = 3 four = 4 five = 5 "
      "seven = 7 for i from 1 to 12 s = s * 3 + (i.mod(seven) - k) - (k - i.mod(five)) "
      "if i.mod(four) < k then s = s - 1 endIf endFor return s endProc\r\n"
      "proc overflow() LongInt var i, s LongInt endVar s = 1 for i from 1 to 40 s = s + s endFor "
      "return s endProc\r\n"
      "proc caught() LongInt var i, s, big, n LongInt endVar s = 0 n = 0 big = 2147483000 "
      "for i from 1 to 5 try s = big + i * 1000 onFail n = n + 1 endTry endFor return n * 10 + i endProc\r\n"
      // The loop's test after its step leaves the inline path when the counter goes blank.
      "proc counterBlanked() LongInt var i, s, e LongInt endVar s = 0 e = 10 for i from 1 to e "
      "if i.isBlank() then quitLoop endIf s = s + 1 if i = 3 then i.blank() endIf endFor return s endProc\r\n"
      // A Mod that the routine refuses, inside the sequence of a target, a receiver and the Mod's
      // operands: its error, caught in the loop, which goes on with the stack as it was.
      "proc modCaught() LongInt var i, s, d, n, three LongInt endVar s = 0 n = 0 three = 3 "
      "for i from 1 to 6 d = i.mod(three) try s = s + i.mod(d) onFail n = n + 1 endTry endFor "
      "return n * 1000 + s endProc\r\n"
      // The target of the assignment is not the operator's receiver.
      "proc targetApart() LongInt var i, x, y, seven LongInt endVar y = 100 seven = 7 "
      "for i from 1 to 10 x = y + i.mod(seven) endFor return x * 1000 + y endProc\r\n"
      "proc modRefused() LongInt var s, a, b LongInt endVar s = 1 a = 5 b = 0 s = s + a.mod(b) return s "
      "endProc\r\n");
  ASSERT_EQ(c.errors, "");
  std::int32_t typed = 0, number = 0, stepped = 0, chain = 0, i = 0;
  for (i = 1; i <= 1000; ++i) typed += i % 7;
  number = typed;
  for (i = 1; i <= 20; i += 3) stepped = stepped * 2 - i + 3 * stepped;
  for (int k = 0; k < 50; ++k) chain = k * 3 - chain;
  std::int32_t modCaught = 0;  // i.mod(i.mod(3)), the two passes with i.mod(3) = 0 failing
  for (int k = 1; k <= 6; ++k)
    if (k % 3) modCaught += k % (k % 3);
  std::int32_t ordered = 0;
  for (int k = 1; k <= 12; ++k) ordered = ordered * 3 + (k % 7 - 3) - (3 - k % 5) - (k % 4 < 3 ? 1 : 0);
  const ValueCase runs[] = {
      {"TYPEDLOOP", typed * 100 + 10}, {"NUMBERLOOP", number * 100 + 10}, {"STEPPED", stepped * 100 + i},
      {"WHILELOOP", chain},            {"BLANKOPERAND", 1},                {"MIXEDMOD", 25},
      {"STRINGS", 5},                  {"CAUGHT", 5 * 10 + 6},         {"ORDERED", ordered},
      {"COUNTERBLANKED", 3},           {"TARGETAPART", 103100},               {"MODCAUGHT", 2 * 1000 + modCaught},
  };
  for (const ValueCase& r : runs) EXPECT_EQ(kelLongIntValue(c.result(r.name, kelClassLongInt)), r.want) << r.name;
  EXPECT_EQ(failureOf(c, "OVERFLOW"), 33539u);
  EXPECT_EQ(failureOf(c, "MODREFUSED"), 34849u);
}

// Loops run in translated form answer as the interpreter alone answers them: each loop below
// runs both ways, with what it answers or the error it fails with, and what a failure left in
// the values the loop changed. The loops cover integer and Number counters, steps up and down,
// branches inside the loop, jumps out of it, nested loops, arguments by value and by
// reference, operations the translated form leaves to the interpreter every pass or now and
// then (an Array append, a try block, a String), and errors raised from inside a loop.
TEST_F(CompilerTest, LoopsInTranslatedFormAnswerAsTheInterpreterAlone) {
  Compiled c(
      "proc typedLoop() LongInt var i, sum, seven, hundred, zero LongInt a Array[] LongInt endVar "
      "sum = 0 seven = 7 hundred = 100 zero = 0 for i from 1 to 5000 sum = sum + i.mod(seven) "
      "if i.mod(hundred) = zero then a.addLast(i) endIf endFor return sum * 100 + a.size() endProc\r\n"
      "proc numberLoop() LongInt var i, sum Number a Array[] Number r LongInt endVar sum = 0 "
      "for i from 1 to 5000 sum = sum + i.mod(7) if i.mod(100) = 0 then a.addLast(i) endIf endFor "
      "r = LongInt(sum) * 100 + a.size() return r endProc\r\n"
      "proc fractions() LongInt var x, s Number r LongInt endVar s = 0 for x from 0 to 100 step 0.25 "
      "s = s + x - 0.5 endFor r = LongInt(s * 4) return r endProc\r\n"
      "proc down() LongInt var i, s, st LongInt endVar s = 0 st = -3 for i from 1000 to -20 step st "
      "s = s + i endFor return s * 10 + i endProc\r\n"
      "proc smallCounter() LongInt var i, s SmallInt r LongInt endVar s = 0 for i from 1 to 300 "
      "s = s + i.mod(3) endFor r = s return r * 1000 + i endProc\r\n"
      "proc branches() LongInt var i, a, b, c, four, nine LongInt endVar a = 0 b = 0 c = 0 four = 4 nine = 9 "
      "for i from 1 to 3000 if i.mod(four) < 2 then a = a + i else b = b - i endIf "
      "if i.mod(nine) >= 7 then c = c + 1 endIf if i <> 1500 then c = c + 2 endIf if i > 2990 then c = c * 2 endIf "
      "if i <= 3 then c = c - 1 endIf endFor return a + b * 3 + c endProc\r\n"
      "proc quits() LongInt var i, s LongInt endVar s = 0 for i from 1 to 100000 s = s + 2 "
      "if s > 7000 then quitLoop endIf endFor return s * 10000 + i endProc\r\n"
      "proc nested() LongInt var i, j, s, three LongInt endVar s = 0 three = 3 for i from 1 to 60 "
      "for j from i to 80 s = s + i * j - j.mod(three) endFor endFor return s endProc\r\n"
      "proc whiles() LongInt var i, n, sum LongInt endVar i = 0 n = 5000 sum = 0 while i < n "
      "sum = i * 3 - sum i = i + 1 endWhile return sum endProc\r\n"
      "proc strings() LongInt var i LongInt s String endVar s = \"\" for i from 1 to 300 s = s + \"x\" endFor "
      "return s.size() endProc\r\n"
      "proc tries() LongInt var i, s, n, big LongInt endVar s = 0 n = 0 big = 2147483000 "
      "for i from 1 to 400 try s = big + i * 3 onFail n = n + 1 endTry endFor return n * 10000 + i endProc\r\n"
      "proc sumTo(n LongInt) LongInt var i, s LongInt endVar s = 0 for i from 1 to n s = s + i.mod(n) endFor "
      "return s endProc\r\n"
      "proc byValue() LongInt return sumTo(3000) endProc\r\n"
      "proc bump(var k LongInt) var i, five LongInt endVar five = 5 for i from 1 to 2500 k = k + i.mod(five) endFor "
      "endProc\r\n"
      "proc byReference() LongInt var k LongInt endVar k = 7 bump(k) return k endProc\r\n"
      // Failures inside a loop, each caught outside it: what the loop left behind.
      "proc overflows() LongInt var i, s, r LongInt endVar s = 1 r = 0 try for i from 1 to 100 s = s + s + 1 "
      "endFor onFail r = s endTry return r endProc\r\n"
      "proc modZero() LongInt var i, s, d, r LongInt endVar s = 0 r = 0 try for i from 1 to 100 d = 60 - i "
      "s = s + i.mod(d) endFor onFail r = s endTry return r * 1000 + i endProc\r\n"
      "proc stepOverflow() LongInt var i, s LongInt endVar s = 0 try for i from 2147483000 to 2147483647 "
      "s = s + 1 endFor onFail s = s + 100000 endTry return s endProc\r\n"
      "proc blanked() LongInt var i, s, e LongInt endVar s = 0 e = 1000 for i from 1 to e "
      "if i.isBlank() then quitLoop endIf s = s + 1 if i = 300 then i.blank() endIf endFor return s endProc\r\n"
      // A routine the loop calls fails: its error, caught outside the loop, with what the loop
      // left behind.
      "proc divides() LongInt var i LongInt x, r Number endVar r = 0 try for i from 1 to 100 x = 60 - i "
      "r = r + 1200 / x endFor onFail r = r + 0.5 endTry return LongInt(r * 2) * 1000 + i endProc\r\n"
      // The loop runs again inside a call from its own body, in another frame.
      "proc nest(d LongInt) LongInt var i, s, four LongInt t String endVar s = 0 four = 4 t = \"\" "
      "for i from 1 to 40 t = t + \"y\" s = s + i.mod(four) if d > 0 and i = 20 then s = s + nest(d - 1) endIf "
      "endFor return s + t.size() endProc\r\n"
      "proc nested3() LongInt return nest(3) endProc\r\n"
      // Uncaught: the error itself.
      "proc fails() LongInt var i, s LongInt endVar s = 0 for i from 1 to 1000 s = s + 100000 * i endFor "
      "return s endProc\r\n");
  ASSERT_EQ(c.errors, "");
  const char* const answers[] = {"TYPEDLOOP", "NUMBERLOOP", "FRACTIONS",   "DOWN",      "SMALLCOUNTER",
                                 "BRANCHES",  "QUITS",      "NESTED",      "WHILES",    "STRINGS",
                                 "TRIES",     "BYVALUE",    "BYREFERENCE", "OVERFLOWS", "MODZERO",
                                 "STEPOVERFLOW", "BLANKED",  "DIVIDES",     "NESTED3"};
  std::vector<std::int32_t> alone;
  kelexec::kelSetLoopTranslation(false);
  const kelexec::kelLoopCounts before = kelexec::kelLoopStatistics();
  for (const char* name : answers) alone.push_back(kelLongIntValue(c.result(name, kelClassLongInt)));
  const DWORD failureAlone = failureOf(c, "FAILS");
  const kelexec::kelLoopCounts off = kelexec::kelLoopStatistics();
  EXPECT_EQ(off.entries, before.entries);
  kelexec::kelSetLoopTranslation(true);
  for (std::size_t k = 0; k < std::size(answers); ++k) {
    const kelexec::kelLoopCounts from = kelexec::kelLoopStatistics();
    EXPECT_EQ(kelLongIntValue(c.result(answers[k], kelClassLongInt)), alone[k]) << answers[k];
    const kelexec::kelLoopCounts to = kelexec::kelLoopStatistics();
    // Every loop but the one that leaves its translated form on every pass (a try block) went
    // round in it.
    const std::string_view name = answers[k];
    if (name != "TRIES") EXPECT_GT(to.passes, from.passes) << name;
  }
  EXPECT_EQ(failureOf(c, "FAILS"), failureAlone);
  EXPECT_EQ(failureAlone, 33539u);
  // Some figures the loops must give whichever way they run.
  std::int32_t down = 0, i = 1000, bumped = 7;
  for (; i >= -20; i -= 3) down += i;
  for (int k = 1; k <= 2500; ++k) bumped += k % 5;
  EXPECT_EQ(alone[3], down * 10 + i);
  EXPECT_EQ(alone[6], 7002 * 10000 + 3501);
  EXPECT_EQ(alone[12], bumped);
}

}  // namespace run_test
}  // namespace kctest
