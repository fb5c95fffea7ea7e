// Modules compiled from Kelscript source, bound as the run time binds them and run: the module
// initialiser builds the constants of the module (String constants from the module's own
// names), the byte-code checker passes what the compiler writes.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"
#include "kx_support.h"
#include "testsupport/autoserver.h"

namespace kxtest {
namespace compiled_test {

// One document's Proc section compiled into a module writer, bound to a form and initialised.
struct CompiledModule {
  CompiledModule(const std::string& source, std::uint32_t form) {
    EXPECT_EQ(NewKelDLLComp(1, 0, 1, &writer), 0);
    parser = std::make_unique<kelParser>(writer);
    kelContext root;
    root.kind = kelRequestObject;
    root.document = &doc;
    root.objectPath = {"#FORM1"};
    root.objectClassName = "UIOBJECT";
    parser->compile(root);
    self = root.self;
    for (int kind : {kelRequestHeaders, kelRequestProcBody}) {
      kelContext c;
      c.kind = kind;
      c.document = &doc;
      c.source = source.c_str();
      c.methodId = 27;
      c.builtIn = 1;
      c.self = self;
      DSTerrors list;
      c.messages = &list;
      c.methodSymbol = methodSymbol;
      parser->compile(c);
      if (kind == kelRequestHeaders) methodSymbol = c.methodSymbol;
      delete[] c.prototype;
      const char* text;
      int line, column, warning;
      while (list.GetNextError(&text, &line, &column, &warning) == 0)
        if (!warning && errors.empty()) errors = text;
      if (!errors.empty()) return;
    }
    EXPECT_EQ(parser->kelFinish(), 0);
    EXPECT_EQ(writer->build(), 0);
    bindCode = kelBindModule(writer, form, nullptr, bound);
  }
  ~CompiledModule() {
    bound.reset();
    parser.reset();
    if (writer) writer->release();
  }
  // Runs the module initialiser (or finaliser) with the form as its self.
  DWORD runRoutine(const kelCompiledMethod& routine, std::uint32_t form) const {
    const std::uint32_t self[] = {form};
    return kelCallMethodGuarded(&routine, 0, self, 1);
  }
  // The entry of the procedure whose mangled name starts with the name.
  kelCompiledMethod procedure(const std::string& name) const {
    for (const auto& m : parser->output()->methods)
      if (m.mangled.compare(0, name.size(), name) == 0 && static_cast<unsigned char>(m.mangled[name.size()]) < 32)
        return kelCompiledMethod{kelExecuteMethod, bound->codeBase + m.entry, bound->dataBase};
    ADD_FAILURE() << "no procedure " << name;
    return {};
  }

  kelDLLComp* writer = nullptr;
  std::unique_ptr<kelParser> parser;
  kelCompileDocument doc;
  kelSymbolHandle* self = nullptr;
  kelSymbolHandle* methodSymbol = nullptr;
  std::string errors;
  int bindCode = -1;
  std::unique_ptr<kelBoundModule> bound;
};

// A String value in a mapped scratch block: the result of a procedure.
struct ResultValue {
  ResultValue() {
    cell = kelMapArea(bytes, sizeof bytes, true);
    kelInitDatum(kelClassString, value(), 0);
  }
  ~ResultValue() {
    kelDestroy(value());
    kelUnmapArea(cell);
  }
  kelDatum* value() { return reinterpret_cast<kelDatum*>(bytes); }
  std::string text() { return kelTextOf(value()); }
  alignas(8) std::uint8_t bytes[64] = {};
  std::uint32_t cell = 0;
};

class CompiledTest : public ExecTest {};

const char* const kGreetings =
    "proc greet() String return \"Hello, \" + \"world\" endProc\r\n"
    "proc nothing() String return \"\" endProc\r\n"
    "proc quoted() String return \"say \\\"hi\\\"\" endProc\r\n";

// The initialiser builds the String constants from the module's names. A library's module
// runs in its caller's context (the caller's form is the running form, its environment holds
// another module): the library's constants still come from the library's own names, and its
// data is the library's.
TEST_F(CompiledTest, InitialiserBuildsStringConstantsFromTheModulesNames) {
  constexpr std::uint32_t kLibrary = 0x200;
  world->addForm(kLibrary, "#LIBRARY1");
  world->objects[kLibrary].classType = 42;
  for (const bool library : {false, true}) {
    SCOPED_TRACE(library ? "library code in its caller's context" : "the form's own module");
    std::unique_ptr<CompiledModule> caller;
    if (library) {
      caller = std::make_unique<CompiledModule>("proc unrelated() String return \"other text\" endProc\r\n", kForm);
      ASSERT_EQ(caller->errors, "");
      ASSERT_EQ(caller->bindCode, 0);
      ASSERT_EQ(caller->runRoutine(caller->bound->initialiser, kForm), 0u);
      kelSetSelf(kForm);
    }
    const std::uint32_t document = library ? kLibrary : kForm;
    CompiledModule m(kGreetings, document);
    ASSERT_EQ(m.errors, "");
    ASSERT_EQ(m.bindCode, 0);
    ASSERT_TRUE(m.bound && m.bound->initialiser.entry);
    EXPECT_EQ(world->objects[document].env->module, static_cast<kelDLL*>(m.writer));
    if (library) EXPECT_EQ(world->objects[kForm].env->module, static_cast<kelDLL*>(caller->writer));
    ASSERT_EQ(m.runRoutine(m.bound->initialiser, document), 0u) << newestCode() << " " << newestText();
    const std::pair<const char*, const char*> texts[] = {
        {"GREET", "Hello, world"}, {"NOTHING", ""}, {"QUOTED", "say \"hi\""}};
    for (auto [name, want] : texts) {
      ResultValue r;
      const kelCompiledMethod p = m.procedure(name);
      const std::uint32_t args[] = {r.cell};
      ASSERT_EQ(kelCallMethodGuarded(&p, 0, args, 1), 0u) << name << ": " << newestCode() << " " << newestText();
      EXPECT_EQ(r.text(), want) << name;
    }
    EXPECT_EQ(m.runRoutine(m.bound->finaliser, document), 0u);
    if (library) {
      kelSetSelf(0);
      EXPECT_EQ(caller->runRoutine(caller->bound->finaliser, kForm), 0u);
    }
  }
}

// A create statement calls the Table's hooks up to slot 453 (set$TableVersion): the module
// that holds one passes the byte-code checker and binds.
TEST_F(CompiledTest, CreateStatementsPassTheCheckerAndBind) {
  const char* const sources[] = {
      "proc make() var t Table endVar\r\n"
      "  t = create \"orders.db\" with \"Id\" : \"I\", \"Name\" : \"A20\" key \"Id\" endCreate\r\n"
      "endProc\r\n",
      "proc copyOf(var tc TCursor) var t Table endVar\r\n"
      "  t = create \"copy.db\" like tc struct tc indexstruct tc refintstruct tc secstruct tc\r\n"
      "      where \"Id\" is \"Key\" without \"Name\" languagedriver \"ascii\" versionlevel 7 endCreate\r\n"
      "endProc\r\n",
  };
  for (const char* source : sources) {
    CompiledModule m(source, kForm);
    ASSERT_EQ(m.errors, "") << source;
    EXPECT_EQ(m.bindCode, 0) << source;
    EXPECT_TRUE(m.bound && m.bound->runnable) << source;
  }
}

// Late-bound calls of compiled scripts against the test automation server.
class AutomationTest : public CompiledTest {
 protected:
  void SetUp() override {
    CompiledTest::SetUp();
    vrtest::RegisterTestServer();
  }
  void TearDown() override {
    EXPECT_EQ(vrtest::TestServerObjects(), 0);
    vrtest::RevokeTestServer();
    CompiledTest::TearDown();
  }
  // Runs procedure RUN() String of the source: its answer, or the failure's code and text.
  struct Outcome {
    DWORD failure = 0;
    DWORD code = 0;
    std::string text;
  };
  Outcome run(const std::string& body, const std::string& moreVariables = "") {
    const std::string source = "proc run() String var o OleAuto s String n LongInt " + moreVariables +
                               " endVar open(o, \"Vandrel.TestServer\") " + body + " endProc\r\n";
    Outcome out;
    CompiledModule m(source, kForm);
    EXPECT_EQ(m.errors, "") << body;
    EXPECT_EQ(m.bindCode, 0) << body;
    if (!m.errors.empty() || m.bindCode) return out;
    EXPECT_EQ(m.runRoutine(m.bound->initialiser, kForm), 0u);
    {
      ResultValue r;
      const kelCompiledMethod p = m.procedure("RUN");
      const std::uint32_t args[] = {r.cell};
      kelSetSelf(kForm);  // the form's script runs the procedure: its failures are logged
      out.failure = kelCallMethodGuarded(&p, 0, args, 1);
      kelSetSelf(0);
      if (out.failure) {
        out.code = newestCode();
        out.text = newestText();
      } else {
        out.text = r.text();
      }
    }
    clearStack();
    EXPECT_EQ(m.runRoutine(m.bound->finaliser, kForm), 0u);
    return out;
  }
};

// Methods take their arguments by value and answer their results; a call whose result is not
// used drops it. The collection the calls build is what the server holds.
TEST_F(AutomationTest, MethodCallsPassArgumentsAndAnswerResults) {
  const Outcome a = run("o.Add(\"alpha\") o.Add(\"be\" + \"ta\") s = o.Item(2) n = o.Count() return s + \"/\" + String(n)");
  EXPECT_EQ(a.failure, 0u) << a.code << " " << a.text;
  EXPECT_EQ(a.text, "beta/2");
  // A method without a result, as a statement.
  const Outcome b = run("o.Add(\"x\") o.Clear() o.Void() n = o.Count() return String(n)");
  EXPECT_EQ(b.failure, 0u) << b.code << " " << b.text;
  EXPECT_EQ(b.text, "0");
  // The member named by a text; a method without a result is no error there.
  const Outcome c = run("invoke(o, \"A\" + \"dd\", \"gamma\") invoke(o, \"Void\") s = invoke(o, \"Item\", 1) return s");
  EXPECT_EQ(c.failure, 0u) << c.code << " " << c.text;
  EXPECT_EQ(c.text, "gamma");
  // A String for the server's BSTR* parameter: refused by value, then, as the server's type
  // information tells, sent by reference; the later calls at the same site go so at once
  // (four server calls for three at the site, not six).
  const unsigned before = vrtest::LastTestServerCall().calls;
  const Outcome d = run("s = \"quiet\" for n from 1 to 3 o.Shout(s) s = s + \"er\" endFor return s");
  EXPECT_EQ(d.failure, 0u) << d.code << " " << d.text;
  EXPECT_EQ(d.text, "QUIETERERer");
  EXPECT_EQ(vrtest::LastTestServerCall().calls - before, 4u);
  EXPECT_EQ(vrtest::LastTestServerCall().firstType, VT_BYREF | VT_BSTR);
}

// Properties are read and written by name; a write sends its value as the one named argument.
TEST_F(AutomationTest, PropertiesAreReadAndWrittenByName) {
  const Outcome a = run("o.Title = \"Shop\" + \"ping\" s = o.Title return s");
  EXPECT_EQ(a.failure, 0u) << a.code << " " << a.text;
  EXPECT_EQ(a.text, "Shopping");
  EXPECT_EQ(vrtest::LastTestServerCall().flags, DISPATCH_PROPERTYGET);
  const Outcome b = run("o.Title = \"Shopping\" return \"done\"");
  EXPECT_EQ(b.failure, 0u) << b.code << " " << b.text;
  EXPECT_EQ(vrtest::LastTestServerCall().flags, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(vrtest::LastTestServerCall().namedCount, 1u);
  EXPECT_EQ(vrtest::LastTestServerCall().firstNamed, DISPID_PROPERTYPUT);
  const Outcome c = run("s = o.Colour return s");
  EXPECT_EQ(c.code, 38917u);
  EXPECT_NE(c.text.find("'COLOUR'"), std::string::npos) << c.text;
}

// A property read assigned to a variable of a scalar class answers what the same read through
// an AnyType variable answers: the value, its conversion into the variable's class, or the
// conversion's error with the variable as it was.
TEST_F(AutomationTest, APropertyReadIntoAVariableConvertsAsThroughAnAnyType) {
  struct Case {
    const char* variable;  // declared as x
    const char* initial;   // x's value before the read
    const char* title;     // the server's Title
    const char* property;
  };
  const Case cases[] = {
      {"LongInt", "7", "t", "Count"},          {"SmallInt", "7", "t", "Count"},
      {"Number", "7", "t", "Count"},           {"String", "\"7\"", "t", "Count"},
      {"Logical", "False", "t", "Count"},      {"String", "\"7\"", "Shop", "Title"},
      {"LongInt", "7", "42", "Title"},         {"LongInt", "7", "abc", "Title"},
      {"SmallInt", "7", "70000", "Title"},     {"Number", "7", "2.5", "Title"},
      {"Logical", "False", "True", "Title"},   {"Logical", "False", "maybe", "Title"},
      {"LongInt", "7", "t", "Colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " from " + c.property + " with Title " + c.title);
    const std::string head = std::string("o.Add(\"a\") o.Title = \"") + c.title + "\" s = \"\" x = " + c.initial + " try ";
    const std::string tail = " onFail s = \"failed \" endTry return s + String(x)";
    const std::string vars = std::string("x ") + c.variable + " a AnyType";
    const Outcome direct = run(head + "x = o." + c.property + tail, vars);
    const Outcome through = run(head + "a = o." + c.property + " x = a" + tail, vars);
    EXPECT_EQ(direct.failure, through.failure);
    EXPECT_EQ(direct.code, through.code);
    EXPECT_EQ(direct.text, through.text);
  }
}

// A counted loop of late-bound reads (a property id is a plain number on the stack) answers in
// translated form what the interpreter alone answers, and a failure inside it (of the call, or
// of the conversion into the variable) raises the same.
TEST_F(AutomationTest, ALoopOfPropertyReadsAnswersTranslatedAsTheInterpreter) {
  const std::string loop = "o.Add(\"a\") o.Title = \"t\" i = 0 s = \"\" for n from 1 to 300 x = o.Count ";
  const std::string tail = " i = i + x endFor return String(i) + s";
  struct Case {
    std::string body;
    DWORD code;  // the failure's, 0 for none
    const char* text;
    bool round;  // goes round in translated form (a property write leaves it at every pass)
  };
  const Case cases[] = {
      {loop + "s = o.Title" + tail, 0, "300t", true},
      {loop + "if n = 200 then x = o.Colour endIf" + tail, 38917, "'COLOUR'", true},
      {loop + "if n = 200 then o.Title = \"abc\" x = o.Title endIf" + tail, 34837, "LongInt", true},
      {loop + "o.Title = String(n) s = o.Title" + tail, 0, "300300", false},
  };
  for (const Case& c : cases) {
    std::string answers[2];
    for (const bool translated : {false, true}) {
      SCOPED_TRACE(c.body + (translated ? " translated" : " by the interpreter alone"));
      kelSetLoopTranslation(translated);
      const kelLoopCounts from = kelLoopStatistics();
      const Outcome o = run(c.body, "x LongInt i LongInt");
      EXPECT_EQ(kelLoopStatistics().passes > from.passes, translated && c.round);
      EXPECT_EQ(o.code, c.code) << o.text;
      EXPECT_NE(o.text.find(c.text), std::string::npos) << o.text;
      answers[translated] = o.text;
    }
    EXPECT_EQ(answers[0], answers[1]);
  }
  kelSetLoopTranslation(true);
}

// Every failure of the call is a run-time error of the script, naming the member whole (a
// name is not cut at 40 or 48 characters).
TEST_F(AutomationTest, FailuresRaiseTheirErrors) {
  const std::string longName = "memberNameOfSixtyCharacters" + std::string(33, 'x');
  std::string upper = longName;  // the compiler keeps member names in upper case
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    std::string body;
    DWORD code;
    std::string text;  // a part of the message
  };
  const Case cases[] = {
      {"o." + longName + "()", 38916, "'" + upper + "'"},
      {"o.Fail()", 38923, vrtest::kTestServerFailure},
      {"o.Item(9)", 38922, "'ITEM'"},
      {"o.Add()", 38913, ""},
      {"o.Add(\"a\", \"b\")", 38913, ""},
      {"s = o.Void()", 38918, "'VOID'"},
      {"close(o) o.Add(\"a\")", 34832, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Outcome o = run(c.body + " return \"done\"");
    EXPECT_NE(o.failure, 0u);
    EXPECT_EQ(o.code, c.code) << o.text;
    EXPECT_NE(o.text.find(c.text), std::string::npos) << o.text;
  }
}

// The built-in methods of the class come before the server's members: open and close act on
// the value; after a caret every name is the server's.
TEST_F(AutomationTest, BuiltInMethodsComeBeforeTheServersMembers) {
  const Outcome a = run("o.Add(\"a\") o.close() o.open(\"Vandrel.TestServer\") n = o.Count() return String(n)");
  EXPECT_EQ(a.failure, 0u) << a.code << " " << a.text;
  EXPECT_EQ(a.text, "0");  // a new server: the first one's collection went with it
  const Outcome b = run("o^Add(\"a\") n = o^Count() return String(n)");
  EXPECT_EQ(b.failure, 0u) << b.code << " " << b.text;
  EXPECT_EQ(b.text, "1");
  const Outcome c = run("o^close() return \"done\"");
  EXPECT_EQ(c.code, 38916u) << c.text;
  EXPECT_NE(c.text.find("'CLOSE'"), std::string::npos) << c.text;
}

// A server that faults inside a call is let go: the call raises 38923 and the value, now
// without a server, refuses the next call with 38933.
TEST_F(AutomationTest, AFaultInsideTheServerLetsTheObjectGo) {
  const Outcome crash = run("o.Crash() return \"done\"");
  EXPECT_EQ(crash.code, 38923u) << crash.text;
  const Outcome after = run("try o.Crash() onFail endTry o.Add(\"a\") return \"done\"");
  EXPECT_EQ(after.code, 38933u) << after.text;
}

// A Ctrl+Break stops a loop that runs in translated form, as it stops one the interpreter
// runs: the user is asked, and a confirmed stop fails the method with its error.
TEST_F(CompiledTest, ABreakStopsALoopInTranslatedForm) {
  CompiledModule m(
      "proc endless() String var i, s, seven LongInt endVar s = 0 seven = 7 "
      "for i from 1 to 2000000000 s = s + i.mod(seven) s = s - i.mod(seven) endFor return \"ended\" endProc\r\n",
      kForm);
  ASSERT_EQ(m.errors, "");
  ASSERT_EQ(m.bindCode, 0);
  ASSERT_EQ(m.runRoutine(m.bound->initialiser, kForm), 0u);
  static int asked = 0;
  kelSetBreakPrompt([](APInfo*, const char*) {
    ++asked;
    return IDYES;
  });
  ActivateCtrlBreak(app());
  kelSetSelf(kForm);
  const kelLoopCounts from = kelLoopStatistics();
  std::thread breaker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kelSetControlBreakHit();
  });
  ResultValue r;
  const kelCompiledMethod p = m.procedure("ENDLESS");
  const std::uint32_t args[] = {r.cell};
  const DWORD rc = kelCallMethodGuarded(&p, 0, args, 1);
  breaker.join();
  DeactivateCtrlBreak(app());
  kelSetSelf(0);
  EXPECT_EQ(rc, kScriptException);
  EXPECT_EQ(newestCode(), DWORD(kErrStopped));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(r.text(), "");
  EXPECT_GT(kelLoopStatistics().passes, from.passes);
  EXPECT_EQ(m.runRoutine(m.bound->finaliser, kForm), 0u);
}

// A counted loop as a user writes it, a LongInt counter with the literals (Mod, Max and Min
// then bind to the rows of any values, and Round to a SmallInt's places), answers in
// translated form what the interpreter alone answers; a divisor of 0 reached inside the loop
// raises the Number path's error in both.
TEST_F(CompiledTest, AUserLoopOverLongIntsAnswersTranslatedAsTheInterpreter) {
  CompiledModule m(
      "proc userLoop(d SmallInt) String var i LongInt sum Number a Array[] LongInt endVar sum = 0 "
      "for i from -3000 to 3000 sum = sum + i.mod(7) + i.mod(-32768) + max(i, 5) - min(i, 100000) + i.round(0) "
      "if i.mod(100) = 0 then a.addLast(i) endIf if i = 2000 then sum = sum + i.mod(d) endIf endFor "
      "return String(sum) + \" \" + String(a.size()) endProc\r\n",
      kForm);
  ASSERT_EQ(m.errors, "");
  ASSERT_EQ(m.bindCode, 0);
  ASSERT_EQ(m.runRoutine(m.bound->initialiser, kForm), 0u);
  double want = 0;
  for (std::int32_t i = -3000; i <= 3000; ++i)
    want += std::fmod(i, 7) + std::fmod(i, -32768) + std::max(i, 5) - std::min(i, 100000) + i;
  want += 2000 % 3;
  const kelCompiledMethod p = m.procedure("USERLOOP");
  std::string answers[2];
  for (const bool translated : {false, true}) {
    SCOPED_TRACE(translated ? "translated" : "the interpreter alone");
    kelSetLoopTranslation(translated);
    for (const std::int16_t divisor : {3, 0}) {
      alignas(8) std::uint8_t storage[16] = {};
      auto* d = reinterpret_cast<kelDatum*>(storage);
      kelInitSmallIntWith(d, divisor);
      const std::uint32_t cell = kelMapArea(storage, sizeof storage, true);
      ResultValue r;
      const std::uint32_t args[] = {cell, r.cell};
      const kelLoopCounts from = kelLoopStatistics();
      kelSetSelf(kForm);
      const DWORD rc = kelCallMethodGuarded(&p, 0, args, 2);
      kelSetSelf(0);
      kelUnmapArea(cell);
      if (divisor == 0) {
        EXPECT_EQ(rc, kScriptException);
        EXPECT_EQ(newestCode(), 34848u);
        clearStack();
        continue;
      }
      EXPECT_EQ(rc, 0u) << newestCode() << " " << newestText();
      EXPECT_EQ(kelLoopStatistics().passes > from.passes, translated);
      answers[translated] = r.text();
    }
  }
  kelSetLoopTranslation(true);
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(answers[1].substr(0, answers[1].find(' ')), std::to_string(std::int64_t(want)));
  EXPECT_EQ(answers[1].substr(answers[1].find(' ') + 1), "61");
  EXPECT_EQ(m.runRoutine(m.bound->finaliser, kForm), 0u);
}

}  // namespace compiled_test
}  // namespace kxtest
