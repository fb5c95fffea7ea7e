// The compiler over a script library's symbol block from outside: the input is the symbol block.
// It is written as the symbol block of a library module file under the drive C: folder (inside
// VANDREL_HOME), and a fixed script that names that file in its Uses block is compiled: it
// declares variables of the library's types, uses its constants and calls its methods. The
// module is finished and, when the run compiled, its code must pass the executor's byte-code
// checker. Nothing is run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelexec/kelexec.h"
#include "vrplat/hostpath.h"

namespace {
struct Files {
  std::string document, library;
};

// The library's folder C:\FUZZSYM, its document and the module file's host path.
const Files& files() {
  static const Files f = [] {
    const std::filesystem::path dir = std::filesystem::path(vrplat::SystemDriveRoot()) / "FUZZSYM";
    std::filesystem::create_directories(dir);
    Files out{(dir / "KSYMLIB.LSL").string(), (dir / "KSYMLIB.LTL").string()};
    std::ofstream(out.document) << "the library's document";
    return out;
  }();
  return f;
}

const char kUses[] = "Uses KELSCRIPT \"C:\\\\FUZZSYM\\\\KSYMLIB.LTL\" endUses\r\n";
// Uses the names of the corpus's libraries: their constants, their Record, Array and DynArray
// types (fields, elements, assignment between them) and their methods with those types.
const char kProcs[] =
    "proc p() LongInt\r\n"
    "  var lib Library r, m LibRec a LibArr d LibDyn n LongInt s String endVar\r\n"
    "  r.id = LIMIT r.label = GREETING\r\n"
    "  a[1] = 1 a[2] = r.id a[3] = SMALL\r\n"
    "  n = lib.tally(r, a, d)\r\n"
    "  m = lib.made() m = r\r\n"
    "  d[\"seen\"] = n + a[2]\r\n"
    "  s = r.label + m.label\r\n"
    "  n = lib.add(n, LIMIT) lib.greet(s)\r\n"
    "  return n + m.id\r\n"
    "endProc\r\n";

bool compile(kelParser& parser, kelCompileDocument& doc, kelSymbolHandle* self, int kind, const char* source) {
  kelContext c;
  c.kind = kind;
  c.document = &doc;
  c.source = source;
  c.methodId = 27;
  c.builtIn = 1;
  c.self = self;
  DSTerrors list;
  c.messages = &list;
  parser.compile(c);
  delete[] c.prototype;
  return list.ctErrors() == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Files& f = files();
  {
    kelexec::kelDLLComp lib(true, 0, 1);
    std::vector<std::uint8_t> code;
    kelexec::kelEmitModuleStub(code);
    lib.setCode(std::move(code));
    lib.setSymbols(std::vector<std::uint8_t>(data, data + size));
    if (lib.writeFile(f.document.c_str(), f.library.c_str()) != 0) return 0;
  }
  kelexec::kelDLLComp writer(false, 0, 0);
  kelParser parser(&writer);
  kelCompileDocument doc;
  kelSymbolHandle* self = nullptr;
  {
    kelContext c;
    c.kind = kelRequestObject;
    c.document = &doc;
    c.objectPath = {"#FORM1"};
    c.objectClassName = "UIOBJECT";
    parser.compile(c);
    self = c.self;
  }
  if (compile(parser, doc, self, kelRequestUses, kUses) && compile(parser, doc, self, kelRequestHeaders, kProcs))
    compile(parser, doc, self, kelRequestProcBody, kProcs);
  const bool compiled = parser.runError() == 0;
  if (parser.kelFinish() != 0) return 0;
  if (compiled && parser.output()) {
    const kelModuleOutput& out = *parser.output();
    std::vector<std::uint32_t> starts;
    for (const auto& m : out.methods) starts.push_back(m.entry);
    const std::uint32_t routines[] = {out.initStart, out.releaseStart};
    const kelexec::kelCheckReport r =
        kelexec::kelCheckModuleCode(out.code.data(), std::uint32_t(out.code.size()), starts.data(), int(starts.size()),
                                    routines, 2, out.dataSize, nullptr, 0);
    if (r.result != kelexec::kCheckOk) std::abort();
  }
  return 0;
}
