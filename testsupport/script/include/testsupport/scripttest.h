// What the tests of the compiler and of the libraries that run compiled scripts share: a compile
// run over one document, and a runner that maps the compiled module into the cell address space
// and calls its routines.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/kelexec.h"
#include "testsupport/exectest.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"

namespace kctest {

// The text of a compiler message as the resource library holds it.
inline std::string msg(int id) {
  char text[100] = {};
  kelexec::LoadFromKelResource(id, text, sizeof text);
  return text;
}

// The dispatch selector of a class-0 procedure (an intrinsic) for the argument classes given.
inline std::uint16_t procSelector(const char* name, std::vector<std::uint8_t> args) {
  kelSearchMethod q{};
  q.searchName = name;
  q.cSearchArgs = std::uint8_t(args.size());
  for (size_t i = 0; i < args.size(); ++i) q.searchArgClasses[i] = args[i];
  kelSearchMethodReturn r{};
  EXPECT_EQ(kelLookupMethod(&q, &r, 0), 0) << name;
  return std::uint16_t(r.dispatchId);
}

// One decoded instruction.
struct Insn {
  std::uint32_t at;
  int op;
  std::vector<std::int64_t> operands;
  std::string bytes;  // inline bytes (opPushRefCode, opCallDsvtName)
};

// The instructions of the routine whose entry is given, up to its opReturn. Operands in layout
// order; repeated operands give one entry each, inline bytes go into `bytes`.
std::vector<Insn> decode(const std::vector<std::uint8_t>& code, std::uint32_t entry);

struct Message {
  std::string text;
  int line = 0, column = 0, warning = 0;
};

// One compile run: the document's root object, then requests.
class Job {
 public:
  // complete: the writer of module files that carry their document (as the forms engine makes it).
  explicit Job(bool complete = false) : writer(complete, 0, std::uint16_t(complete ? 1 : 0)), parser(&writer) {
    kelContext c;
    c.kind = kelRequestObject;
    c.document = &doc;
    c.objectPath = {"#FORM1"};
    c.objectClassName = "UIOBJECT";
    parser.compile(c);
    self = c.self;
  }
  // Runs one request (on the root object, or on the object `on`); answers the messages it gave.
  std::vector<Message> request(int kind, const std::string& source, int methodId = 27, int builtIn = 1,
                               kelSymbolHandle* on = nullptr) {
    kelContext c;
    c.kind = kind;
    c.document = &doc;
    c.source = source.c_str();
    c.methodId = methodId;
    c.builtIn = builtIn;
    c.self = on ? on : self;
    DSTerrors list;
    c.messages = &list;
    // Kind 8 gets the symbol that the kind-7 request of the same method answered, as the
    // forms engine keeps it with each method.
    c.methodSymbol = nullptr;
    if (kind == kelRequestMethodBody && methodSymbols.count(methodId)) c.methodSymbol = methodSymbols[methodId];
    lastAnswer = parser.compile(c);
    if (kind == kelRequestHeaders) methodSymbol = methodSymbols[methodId] = c.methodSymbol;
    lastEntry = c.entryOffset;
    delete[] c.prototype;
    std::vector<Message> out;
    const char* text;
    int line, column, warning;
    while (list.GetNextError(&text, &line, &column, &warning) == 0) out.push_back({text, line, column, warning});
    return out;
  }
  // A calculated field's expression as the forms engine compiles it (request kind 10 for the
  // calcField event, 24): the answer, with the request's context in `k` and its messages in `list`.
  std::uint16_t calcField(const char* expression, kelContext& k, DSTerrors& list) {
    k.kind = kelRequestCalcField;
    k.document = &doc;
    k.source = expression;
    k.methodId = 24;
    k.self = self;
    k.messages = &list;
    return lastAnswer = parser.compile(k);
  }
  // The Proc section: header pass, then body pass. Answers the messages of the pass that had some.
  std::vector<Message> procs(const std::string& source) {
    std::vector<Message> m = request(kelRequestHeaders, source);
    for (const Message& e : m)
      if (!e.warning) return m;
    std::vector<Message> b = request(kelRequestProcBody, source);
    m.insert(m.end(), b.begin(), b.end());
    return m;
  }
  // The first error's text, or "" when the run had none.
  static std::string firstError(const std::vector<Message>& m) {
    for (const Message& e : m)
      if (!e.warning) return e.text;
    return "";
  }
  int finish() { return parser.kelFinish(); }

  kelexec::kelDLLComp writer;
  kelParser parser;
  kelCompileDocument doc;
  kelSymbolHandle* self = nullptr;
  kelSymbolHandle* methodSymbol = nullptr;  // of the last kind-7 request
  std::map<int, kelSymbolHandle*> methodSymbols;
  std::uint16_t lastAnswer = 0;
  std::uint32_t lastEntry = 0;
};

// A finished module mapped for running: its code, its data area with the module datum list
// built, and the routines by name.
class Module {
 public:
  explicit Module(const kelModuleOutput& m);
  ~Module();
  bool ok() const { return codeBase != 0 && (dataBase != 0 || out.dataSize == 0); }
  // The entry of the routine whose mangled name starts with the name.
  std::uint32_t entryOf(const std::string& name) const;
  // Calls a procedure with the given argument cells; answers 0 or the failure code.
  DWORD call(const std::string& name, std::vector<std::uint32_t> args, std::uint32_t self = 0) const;
  // A value in a mapped scratch area (constructed blank, destroyed with the module).
  kelDatum* scratch(int classId, std::uint32_t* cell);

  kelModuleOutput out;
  std::vector<std::uint8_t> code, data;
  std::uint32_t codeBase = 0, dataBase = 0, scratchBase = 0;
  std::vector<std::uint8_t> scratchArea;
  std::vector<std::pair<std::uint32_t, int>> scratchValues;
  std::uint32_t scratchUsed = 0;
};

class CompilerTest : public kxtest::ExecTest {};

}  // namespace kctest
