// What the compiler's tests share: a compile run over one document, and a runner that maps the
// compiled module into the cell address space and calls its routines.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/kelexec.h"
#include "kx_support.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"

namespace kctest {

// The text of a compiler message as the resource library holds it.
inline std::string msg(int id) {
  char text[100] = {};
  kelexec::LoadFromKelResource(id, text, sizeof text);
  return text;
}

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
    c.kind = 0;
    c.document = &doc;
    c.objectPath = {"#FORM1"};
    c.objectClassName = "UIOBJECT";
    parser.compile(c);
    self = c.self;
  }
  // Runs one request; answers the messages it gave.
  std::vector<Message> request(int kind, const std::string& source, int methodId = 27, int builtIn = 1) {
    kelContext c;
    c.kind = kind;
    c.document = &doc;
    c.source = source.c_str();
    c.methodId = methodId;
    c.builtIn = builtIn;
    c.self = self;
    DSTerrors list;
    c.messages = &list;
    c.methodSymbol = methodSymbol;
    lastAnswer = parser.compile(c);
    if (kind == 7) methodSymbol = c.methodSymbol;
    lastEntry = c.entryOffset;
    delete[] c.prototype;
    std::vector<Message> out;
    const char* text;
    int line, column, warning;
    while (list.GetNextError(&text, &line, &column, &warning) == 0) out.push_back({text, line, column, warning});
    return out;
  }
  // The Proc section: header pass, then body pass. Answers the messages of the pass that had some.
  std::vector<Message> procs(const std::string& source) {
    std::vector<Message> m = request(7, source);
    for (const Message& e : m)
      if (!e.warning) return m;
    std::vector<Message> b = request(11, source);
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
  kelSymbolHandle* methodSymbol = nullptr;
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
