// The compiler's front end at its edges: nesting bounds, the passes of sections that begin
// with declaration blocks, typed constants, the messages chosen for calls without a value and
// for syntax errors, the default behaviour of event methods, custom methods of named objects,
// and summaries over conditional expressions in calculated fields.
#include "kc_support.h"

namespace kctest {
namespace frontend_test {

using namespace kelcomp;

int countOf(const std::vector<Insn>& ops, int op) {
  int n = 0;
  for (const Insn& o : ops) n += o.op == op;
  return n;
}
// The procedure selectors that opCallProc calls, in order.
std::vector<std::int64_t> procCalls(const std::vector<Insn>& ops) {
  std::vector<std::int64_t> out;
  for (const Insn& o : ops)
    if (o.op == kelexec::opCallProc) out.push_back(o.operands[1]);
  return out;
}
// The byte-code checker over every routine of a finished module.
int checked(const kelModuleOutput& out) {
  std::vector<std::uint32_t> starts;
  for (const auto& m : out.methods) starts.push_back(m.entry);
  const std::uint32_t routines[] = {out.initStart, out.releaseStart};
  return kelexec::kelCheckModuleCode(out.code.data(), std::uint32_t(out.code.size()), starts.data(), int(starts.size()),
                                     routines, 2, out.dataSize, nullptr, 0)
      .result;
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Nesting past the state stack's bound ends the request with 27034 at the token instead of
// exhausting the machine stack; nesting within it compiles.
TEST_F(CompilerTest, NestingPastTheBoundGivesOutOfMemory) {
  struct Case {
    std::string source;
    int message;  // 0: compiles
  };
  const Case cases[] = {
      {"proc p() var x LongInt endVar x = " + repeat("(", 3000) + "1" + repeat(")", 3000) + " endProc", mOutOfMemory},
      {"proc p() var x LongInt endVar x = " + repeat("- ", 5000) + "1 endProc", mOutOfMemory},
      {"proc p() var b Logical endVar " + repeat("if b then ", 3000) + repeat("endIf ", 3000) + " endProc",
       mOutOfMemory},
      {"proc p() var s String endVar s = s" + repeat(".upper()", 3000) + " endProc", mOutOfMemory},
      {"proc p() var r " + repeat("Record f ", 3000) + "SmallInt" + repeat(" endRecord", 3000) + " endVar endProc",
       mOutOfMemory},
      {"proc p() var x LongInt endVar x = " + repeat("(", 150) + "1" + repeat(")", 150) + " endProc", 0},
      {"proc p() var b Logical endVar " + repeat("if b then ", 100) + repeat("endIf ", 100) + " endProc", 0},
  };
  for (const Case& c : cases) {
    Job job;
    EXPECT_EQ(Job::firstError(job.procs(c.source)), c.message ? msg(c.message) : "") << c.source.substr(0, 60);
  }
}

// A section whose routines follow top-level Const or Type blocks: the header pass declares the
// routines after the blocks, and the body pass takes the blocks' symbols over.
TEST_F(CompilerTest, RoutinesAfterLeadingBlocksAreDeclaredAndRun) {
  const char* procs[] = {
      "const k = 3 endConst\r\nproc p() LongInt return k + 1 endProc",
      "type t = LongInt endType\r\nproc p() t return 4 endProc",
      "type r = Record a LongInt endRecord endType const k = 1 endConst\r\n"
      "proc q(var x r) LongInt return x.a endProc\r\n"
      "proc p() LongInt var v r endVar v.a = 3 return q(v) + k endProc",
  };
  for (const char* src : procs) {
    Job job;
    ASSERT_EQ(Job::firstError(job.procs(src)), "") << src;
    ASSERT_EQ(job.finish(), 0);
    Module m(*job.parser.output());
    std::uint32_t cell = 0;
    kelDatum* v = m.scratch(kelClassLongInt, &cell);
    EXPECT_EQ(m.call("P", {cell}), 0u) << src;
    EXPECT_EQ(kelLongIntValue(v), 4) << src;
  }
  // A method's source with a leading block: its header and its body.
  Job job;
  const char* src = "const k = 3 endConst\r\nmethod m() LongInt return k endMethod";
  EXPECT_EQ(Job::firstError(job.request(kelRequestHeaders, src, 40, 0)), "");
  EXPECT_EQ(Job::firstError(job.request(kelRequestMethodBody, src, 40, 0)), "");
}

// Typed constants convert their value at compile time by the table of conversions.
TEST_F(CompilerTest, TypedConstantsConvertByTheirTable) {
  // The value parsers' answers for the texts the cases convert.
  auto parsed = [](void (*init)(kelDatum*), const char* text) {
    alignas(16) unsigned char b[128] = {};
    auto* v = reinterpret_cast<kelDatum*>(b);
    init(v);
    EXPECT_TRUE(kelAssignString(v, text));
    std::vector<std::uint8_t> r(b, b + sizeof b);
    kelDestroy(v);
    return r;
  };
  const auto date = parsed(kelInitDate, "1/2/2020");
  const std::int32_t day = reinterpret_cast<const kelDate*>(date.data())->value;
  struct Case {
    const char* value;
    int message;         // 0: compiles
    int cls;             // the constant's class
    std::string text;    // String constants
    long double number;  // the other classes
  };
  const Case cases[] = {
      {"String(5)", 0, kelClassString, "5", 0},
      {"String(-70000)", 0, kelClassString, "-70000", 0},
      {"String(\"ab\")", 0, kelClassString, "ab", 0},
      {"LongInt(5)", 0, kelClassLongInt, "", 5},
      {"SmallInt(7)", 0, kelClassSmallInt, "", 7},
      {"Number(70000)", 0, kelClassNumber, "", 70000},
      {"Logical(0)", 0, kelClassLogical, "", 0},
      {"Logical(2.5)", 0, kelClassLogical, "", 1},
      {"Date(5)", 0, kelClassDate, "", 5},
      {"Date(\"1/2/2020\")", 0, kelClassDate, "", (long double)day},
      {"Currency(\"12.5\")", 0, kelClassCurrency, "", 12.5},
      {"SmallInt(100000)", mConversion, 0, "", 0},  // LongInt to SmallInt is not in the table
      {"Date(1.5)", mConversion, 0, "", 0},
      {"Logical(\"x\")", mConversion, 0, "", 0},
      {"Date(\"no date\")", mConversion, 0, "", 0},
      {"String(True)", mConversion2, 0, "", 0},  // Logical is no source class
      {"SmallInt(nothing)", mConstExpected, 0, "", 0},
  };
  for (const Case& c : cases) {
    Job job;
    const std::string src = std::string("Const C = ") + c.value + " endConst";
    const std::string error = Job::firstError(job.request(kelRequestConst, src));
    EXPECT_EQ(error, c.message ? msg(c.message) : "") << c.value;
    if (c.message || !error.empty()) continue;
    ASSERT_EQ(job.finish(), 0);
    const std::vector<std::uint8_t>& block = job.parser.output()->symbols;
    std::uint8_t cls = 0;
    const auto* p =
        static_cast<const std::uint8_t*>(symGetDataPtr(block.data(), std::uint32_t(block.size()), 0, 0, 86, "C", &cls));
    ASSERT_NE(p, nullptr) << c.value;
    EXPECT_EQ(cls, c.cls) << c.value;
    if (c.cls == kelClassString) {
      EXPECT_STREQ(reinterpret_cast<const char*>(p), c.text.c_str()) << c.value;
    } else if (c.cls == kelClassSmallInt) {
      EXPECT_EQ(std::int16_t(p[0] | p[1] << 8), c.number) << c.value;
    } else if (c.cls == kelClassNumber || c.cls == kelClassCurrency) {
      long double d = 0;
      std::memcpy(&d, p, 10);
      EXPECT_EQ(d, c.number) << c.value;
    } else {
      std::int32_t n;
      std::memcpy(&n, p, 4);
      EXPECT_EQ(n, c.number) << c.value;
    }
  }
  // A constant declared inside a routine leaves no code behind.
  Job job;
  ASSERT_EQ(Job::firstError(job.procs("proc p() LongInt const k = 5 endConst var a Array[3] SmallInt endVar "
                                      "return k endProc")),
            "");
  ASSERT_EQ(job.finish(), 0);
  EXPECT_EQ(checked(*job.parser.output()), kelexec::kCheckOk);
  // The constant is pushed once, by the return; the declarations push nothing.
  EXPECT_EQ(countOf(decode(job.parser.output()->code, job.parser.output()->methods[0].entry), kelexec::opPushRefData),
            1);
  Module m(*job.parser.output());
  std::uint32_t cell = 0;
  kelDatum* v = m.scratch(kelClassLongInt, &cell);
  EXPECT_EQ(m.call("P", {cell}), 0u);
  EXPECT_EQ(kelLongIntValue(v), 5);
}

// Where a value is needed: a method or procedure of the class library without a result gives
// 27075, a routine of the module 27084; the first acceptable terminal chooses a syntax message;
// the caret on a value that has no automation members gives 27575.
TEST_F(CompilerTest, MessagesOfCallsWithoutValuesAndOfSyntaxErrors) {
  struct Case {
    const char* source;
    int message;
  };
  const Case cases[] = {
      {"proc p() var a Array[] SmallInt x AnyType endVar x = a.setSize(3) endProc", mMethodReturn},
      {"proc p() var a Array[] SmallInt x AnyType endVar x = 1 + a.setSize(3) endProc", mMethodReturn},
      {"proc q() endProc proc p() var x AnyType endVar x = q() endProc", mProcContext},
      {"proc p(a SmallInt b SmallInt) endProc", mParenClose},
      {"proc p() var a Array[3] SmallInt endVar a[1 x = 2 endProc", mSyntax},
      {"proc q(v SmallInt) endProc proc p() var a Array[3] SmallInt endVar q(a[1 x) endProc", mParenOrComma},
      {"proc p() var s String endVar s^foo() endProc", mOleAutoExpected},
      {"proc p() try endIf endProc", mIdentExpected},
      {"proc p() var x SmallInt endVar try x = 1 onFail x = 2 endIf endProc", mIdentExpected},
      {"proc p() var b Logical endVar if b then else else endIf endProc", mIdentExpected},
      {"proc p() create \"t.db\" endCreate endProc", mIdentExpected},
      {"proc p() var a Array[3] SmallInt b Array[5] SmallInt endVar a = b endProc", mIncompatible},
  };
  for (const Case& c : cases) {
    Job job;
    EXPECT_EQ(Job::firstError(job.procs(c.source)), msg(c.message)) << c.source;
  }
}

// A built-in event method ends with the event's default behaviour (under the flag when the
// method controls it); a custom method does not.
TEST_F(CompilerTest, EventMethodsEndWithTheDefaultBehaviour) {
  const std::uint8_t ev = kelClassEvent | kelVarClassBit;
  const std::int64_t def = procSelector("KEL$DEFAULT", {ev});
  struct Case {
    const char* source;
    int id, builtIn;
    int defaults, jumps;  // KEL$DEFAULT calls, opJumpZ
  };
  const Case cases[] = {
      {"method pushButton(var eventInfo Event) endMethod", 22, 1, 1, 0},
      {"method open(var eventInfo Event) var x SmallInt endVar x = 1 endMethod", 0, 1, 1, 0},
      {"method pushButton(var eventInfo Event) disableDefault endMethod", 22, 1, 1, 1},
      {"method mine(var eventInfo Event) endMethod", 40, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Job job;
    ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, c.source, c.id, c.builtIn)), "") << c.source;
    ASSERT_EQ(Job::firstError(job.request(kelRequestMethodBody, c.source, c.id, c.builtIn)), "") << c.source;
    ASSERT_EQ(job.finish(), 0);
    const kelModuleOutput& out = *job.parser.output();
    EXPECT_EQ(checked(out), kelexec::kCheckOk) << c.source;
    const auto ops = decode(out.code, out.methods[0].entry);
    const auto procs = procCalls(ops);
    EXPECT_EQ(std::count(procs.begin(), procs.end(), def), c.defaults) << c.source;
    EXPECT_EQ(countOf(ops, kelexec::opJumpZ), c.jumps) << c.source;
  }
}

// A custom method of a named object of the document is matched against its prototype and
// called by its method id on the object; a property where an object must stand gives 27085.
TEST_F(CompilerTest, CustomMethodsOfNamedObjectsAreCalledByTheirIds) {
  auto declare = [](Job& job, const char* name) {
    kelContext o;
    o.kind = kelRequestObject;
    o.document = &job.doc;
    o.objectPath = {"#FORM1", name};
    o.objectMethodCount = 1;
    job.parser.compile(o);
    return o.self;
  };
  auto request = [](Job& job, kelSymbolHandle* self, int kind, const std::string& src, int id) {
    return Job::firstError(job.request(kind, src, id, 0, self));
  };
  const std::string callee = "method foo(x SmallInt) SmallInt return x + 1 endMethod";
  struct Case {
    const char* body;
    int message;  // 0: compiles
  };
  const Case cases[] = {
      {"var r SmallInt endVar r = field1.foo(2)", 0},
      {"var r SmallInt endVar r = field1.foo(\"a\", 2)", mParamMismatch},
      {"field1.color.x = 3", mNotProperty},
  };
  const std::vector<std::string> names{"Name", "Value", "Color"};
  SetPropertyCatalogForTest(&names, nullptr);
  for (const Case& c : cases) {
    Job job;
    kelSymbolHandle* field = declare(job, "field1");
    ASSERT_EQ(request(job, field, 7, callee, 40), "");
    ASSERT_EQ(request(job, field, 8, callee, 40), "");
    const std::string caller = std::string("method bar() ") + c.body + " endMethod";
    ASSERT_EQ(request(job, job.self, 7, caller, 41), "");
    EXPECT_EQ(request(job, job.self, 8, caller, 41), c.message ? msg(c.message) : "") << c.body;
    if (c.message) continue;
    ASSERT_EQ(job.finish(), 0);
    const kelModuleOutput& out = *job.parser.output();
    EXPECT_EQ(checked(out), kelexec::kCheckOk);
    ASSERT_EQ(out.methods.size(), 2u);
    const auto ops = decode(out.code, out.methods[1].entry);
    auto at = [&](int op) {
      for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].op == op) return int(i);
      return -1;
    };
    ASSERT_GE(at(kelexec::opCallDsvt), 0);
    EXPECT_EQ(ops[size_t(at(kelexec::opCallDsvt))].operands, (std::vector<std::int64_t>{8, 40}));
    EXPECT_EQ(countOf(ops, kelexec::opCallDsvtName), 0);
    EXPECT_LT(at(kelexec::opGetSelf), at(kelexec::opCallDsvt));
    EXPECT_EQ(at(kelexec::opRestoreSelf), at(kelexec::opCallDsvt) + 1);
  }
  SetPropertyCatalogForTest(nullptr, nullptr);
}

// A method with loops, a procedure call, try blocks, an Array and a DynArray runs on its object.
TEST_F(CompilerTest, MethodWithLoopsCallsTryBlocksAndArraysRuns) {
  Job job;
  ASSERT_EQ(Job::firstError(job.procs("proc twice(x LongInt) LongInt return 2 * x endProc")), "");
  const char* src =
      "method total(n LongInt) LongInt\r\n"
      "  var a Array[3] LongInt d DynArray[] LongInt i, s LongInt endVar\r\n"
      "  for i from 1 to 3 a[i] = i * n endFor\r\n"
      "  d[\"x\"] = 10\r\n"
      "  s = 0\r\n"
      "  for i from 1 to 3 s = s + a[i] endFor\r\n"
      "  try s = s + d[\"x\"] onFail s = -1 endTry\r\n"
      "  try s = s + d[\"missing\"] onFail s = s + 100 endTry\r\n"
      "  while s < 1000 s = s * 2 endWhile\r\n"
      "  return s + twice(1)\r\n"
      "endMethod\r\n";
  ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, src, 40, 0)), "");
  ASSERT_EQ(Job::firstError(job.request(kelRequestMethodBody, src, 40, 0)), "");
  ASSERT_EQ(job.finish(), 0);
  EXPECT_EQ(checked(*job.parser.output()), kelexec::kCheckOk);
  Module m(*job.parser.output());
  kelexec::kelSetEnvironmentData(world->objects[kForm].env, m.dataBase);
  std::uint32_t result = 0, n = 0;
  kelDatum* r = m.scratch(kelClassLongInt, &result);
  kelInitLongIntWith(m.scratch(kelClassLongInt, &n), 2);
  const kelexec::kelCompiledMethod method{kelexec::kelExecuteMethod, m.codeBase + m.entryOf("TOTAL"), 0};
  const std::uint32_t args[] = {n, kForm, result};
  EXPECT_EQ(kelexec::kelCallMethodGuarded(&method, 0, args, 3), 0u) << newestCode() << " " << newestText();
  // 2 + 4 + 6, the key's 10, the missing key's 100; doubled past 1000; twice(1).
  EXPECT_EQ(kelLongIntValue(r), 1952 + 2);
  kelexec::kelSetEnvironmentData(world->objects[kForm].env, 0);
}

// The generated source of the three forms of a calculated field.
TEST_F(CompilerTest, CalculatedFieldsBecomeTheirGeneratedSource) {
  const std::string head = "QWIIDFAQQWWZZ GENPROCXX7 ( VAR ANYVAR CALCARRAYTYPE ) var NR SmallInt endvar ";
  struct Case {
    const char* expression;
    std::string source;
  };
  const Case cases[] = {
      {"[orders.Qty] * 2",
       head + "NR = 2 switch case NR = 1 : ANYVAR[1] = 1 otherwise: ANYVAR[1] = [orders.Qty] * 2 endswitch "
              "QWIIDFAQQWWZZZ"},
      {"SUM([orders.Qty] * 2)",
       head + "NR = ANYVAR[1] switch case NR = 1 : ANYVAR[1] = [orders.Qty] * 2 endswitch QWIIDFAQQWWZZZ"},
      {"SUM([orders.Qty] * 2) + 1",
       head + "NR = ANYVAR[1] switch case NR = 1 : ANYVAR[1] = ANYVAR[2] + 1  CASE NR = 2: ANYVAR[1] = "
              "[orders.Qty] * 2 endswitch QWIIDFAQQWWZZZ"},
  };
  for (const Case& c : cases) {
    Compiler state(nullptr);
    EXPECT_EQ(state.prepareCalcField(c.expression, 7), c.source) << c.expression;
  }
}

// With the debug flag set the request says that the debugger's line stops are not built.
TEST_F(CompilerTest, DebugLineStopsSayTheyAreNotBuilt) {
  Job job;
  const std::string src = "proc p() endProc";
  kelContext c;
  c.kind = kelRequestHeaders;
  c.document = &job.doc;
  c.source = src.c_str();
  c.methodId = 27;
  c.self = job.self;
  c.debug = 1;
  DSTerrors list;
  c.messages = &list;
  EXPECT_EQ(job.parser.compile(c), 0);
  EXPECT_EQ(c.debugLines, nullptr);
  EXPECT_EQ(list.ctErrors(), 0u);
  const char* text;
  int line, column, warning;
  ASSERT_EQ(list.GetNextError(&text, &line, &column, &warning), 0);
  EXPECT_STREQ(text, "Debugger line stops are not built yet.");
  EXPECT_EQ(warning, 1);
}

// A summary whose argument holds an IIF anywhere: its "=" belongs to the IIF's condition.
bool orderFields(const kelCompileDocument*, const char* table, const char* field, int, std::int32_t* link,
                 std::int32_t* number, std::int32_t* type) {
  const std::string t = upperOf(table, std::strlen(table)), f = upperOf(field, std::strlen(field));
  if (t != "ORDERS" || (f != "QTY" && f != "PRICE")) return false;
  *link = 1, *number = f == "QTY" ? 1 : 2, *type = 1;
  return true;
}
TEST_F(CompilerTest, SummariesOverConditionalExpressions) {
  struct Case {
    const char* expression;
    bool table;      // an aggregator table comes back
    size_t entries;  // its entries
  };
  const Case cases[] = {
      {"SUM(2 * IIF([orders.Qty] = 1, [orders.Price], 0))", true, 3},
      {"SUM(IIF([orders.Qty] = 1, [orders.Price], 0))", true, 3},
      // The escapes of a quoted table part are decoded: \\83 is "S".
      {"SUM(IIF([\"ORDER\\83\".Qty] = 1, [orders.Price], 0))", true, 3},
  };
  for (const Case& c : cases) {
    Job job;
    job.doc.fieldReference = &orderFields;
    kelContext k;
    DSTerrors list;
    job.calcField(c.expression, k, list);
    EXPECT_EQ(list.ctErrors(), 0u) << c.expression;
    ASSERT_EQ(k.aggregators != nullptr, c.table) << c.expression;
    if (!c.table) continue;
    ASSERT_EQ(k.aggregators->entries.size(), c.entries) << c.expression;
    EXPECT_EQ(k.aggregators->entries[0].kind, 2);  // the summary's group, then its two values
    EXPECT_EQ(k.aggregators->entries[1].field, 1);
    EXPECT_EQ(k.aggregators->entries[2].field, 2);
  }
}

// The body of a method belongs to the method its header pass declared: a header changed since
// that pass is refused at the header instead of declaring a second method.
TEST_F(CompilerTest, AMethodBodyKeepsTheHeaderOfItsHeaderPass) {
  struct Case {
    const char* header;
    const char* body;
    int message;
  } cases[] = {
      {"method m(x LongInt) endMethod", "method m(x LongInt) endMethod", 0},
      {"method m(x LongInt) endMethod", "method m(x SmallInt) endMethod", mParamMismatch},
      {"method m(x LongInt) endMethod", "method m(var x LongInt) endMethod", mParamMismatch},
      {"method m() endMethod", "method n() endMethod", mParamMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Job job;
    ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, c.header, 40, 0)), "");
    EXPECT_EQ(Job::firstError(job.request(kelRequestMethodBody, c.body, 40, 0)), c.message ? msg(c.message) : "");
    if (!c.message) EXPECT_EQ(job.finish(), 0);
  }
}

}  // namespace frontend_test
}  // namespace kctest

namespace kctest {
namespace frontend_test {
// A calculated field that fails before its parse or in the aggregator check records the
// message's id as the run error.
TEST_F(CompilerTest, CalculatedFieldFailuresRecordTheirMessageAsTheRunError) {
  struct Case {
    const char* expression;
    int message;
  };
  const Case cases[] = {
      {"SUM(SUM([orders.Qty]) * 2)", mNestedAggregate},
      {"COUNT([orders.Qty] * 2)", mCountExpression},
  };
  for (const Case& c : cases) {
    Job job;
    job.doc.fieldReference = &orderFields;
    kelContext k;
    DSTerrors list;
    EXPECT_EQ(job.calcField(c.expression, k, list), 0);
    const char* text;
    int line, column, warning;
    ASSERT_EQ(list.GetNextError(&text, &line, &column, &warning), 0) << c.expression;
    EXPECT_EQ(text, msg(c.message)) << c.expression;
    EXPECT_EQ(job.parser.runError(), c.message) << c.expression;
  }
}
}  // namespace frontend_test
}  // namespace kctest

namespace kctest {
namespace frontend_test {
// The messages of the compiler's edge cases, each from compiled source.
TEST_F(CompilerTest, MessagesOfTheEdgeCases) {
  struct Case {
    const char* source;
    int message;
  };
  const std::string longText = "proc p() var s String endVar s = \"" + std::string(256, 'a') + "\" endProc";
  std::string manyLocals = "proc p() var ";
  for (int k = 0; k < 5000; ++k) manyLocals += (k ? ", v" : "v") + std::to_string(k);
  manyLocals += " ";
  manyLocals += "String endVar endProc";
  const Case cases[] = {
      {"proc p() var s String d DynArray[] SmallInt endVar forEach s d endForEach endProc", mIn},
      {"proc p() var s String d DynArray[] SmallInt endVar forEach s in d endFor endProc", mEndForEach},
      {"proc p() var b Logical x AnyType endVar x = iif(b, 1, 2 3) endProc", mParen},
      {"proc p() var x AnyType endVar x = iif(1, 2, 3) endProc", mExpectLogical},
      {"proc p() var b Logical t TCursor x AnyType endVar x = iif(b, t, 1) endProc", mIifType},
      {"proc p() sort \"a.db\" to 5 endSort endProc", mExpectTableString},
      {"proc p() sort \"a.db\" on 1.5 endSort endProc", mExpectStringSmallInt},
      {"proc p() var a DynArray[] String b DynArray[] SmallInt endVar b = a endProc", mIncompatible},
      {longText.c_str(), mStringTooLong},
      {manyLocals.c_str(), mTooManyLocals},
  };
  for (const Case& c : cases) {
    Job job;
    EXPECT_EQ(Job::firstError(job.procs(c.source)), msg(c.message)) << std::string(c.source).substr(0, 80);
  }
  // A method's source without a method; an undeclared variable is a warning with its name.
  Job method;
  EXPECT_EQ(Job::firstError(method.request(kelRequestMethodBody, "proc p() endProc", 40, 0)), msg(mMethodExpected));
  Job implicit;
  const auto m = implicit.procs("proc p() x = 1 endProc");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].warning, 1);
  // The scanner folds words to upper case in place: the name comes as the symbol table keeps it.
  EXPECT_EQ(m[0].text, "Variable X is not declared.");
  // In a calculated field the wrapper's "CASE expected." reads as 27065, at column 0.
  Job calc;
  kelContext k;
  DSTerrors list;
  calc.calcField("1 else", k, list);
  const char* text;
  int line, column, warning;
  ASSERT_EQ(list.GetNextError(&text, &line, &column, &warning), 0);
  EXPECT_EQ(text, msg(mCalcInvalid));
  EXPECT_EQ(column, 0);
}
}  // namespace frontend_test
}  // namespace kctest
