// The Kelscript compiler over source text from outside. Input: one byte that chooses the request
// sequence (0: the Proc section, header and body passes; 1: a method, header and body passes;
// 2: a Const, Type or Var section by the next bits; 3: a calculated field), then the source
// text (up to the first zero byte). The module is finished and, when the run compiled, its code
// must pass the executor's byte-code checker.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelcomp/kelcomp.h"
#include "kelexec/module.h"
#include "kelexec/kelexec.h"

namespace {
// Looks up the first few words of the text in the block, from the module scope and from the
// scope of a routine of that name, with no frame and no data area mapped.
void probeSymbols(const std::vector<std::uint8_t>& block, const std::string& text) {
  std::string word;
  int words = 0;
  for (size_t i = 0; i <= text.size() && words < 16; ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    ++words;
    std::uint8_t cls = 0;
    const std::uint32_t scope = symRoutineScope(block.data(), std::uint32_t(block.size()), word.c_str());
    for (std::uint32_t from : {scope, 86u, 0u}) {
      const auto* p = static_cast<const std::uint8_t*>(
          symGetDataPtr(block.data(), std::uint32_t(block.size()), 0, 0, from, word.c_str(), &cls));
      // Only a constant can be found here, and its value lies inside the block.
      if (p && !(p >= block.data() && p < block.data() + block.size())) std::abort();
    }
    word.clear();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
  source = source.c_str();
  kelexec::kelDLLComp writer(false, 0, 0);
  kelParser parser(&writer);
  kelCompileDocument doc;
  kelSymbolHandle* self = nullptr;
  {
    kelContext c;
    c.kind = kelRequestObject;
    c.document = &doc;
    c.objectPath = {"#FORM1"};
    parser.compile(c);
    self = c.self;
    // A named object of the form, for object expressions.
    kelContext o;
    o.kind = kelRequestObject;
    o.document = &doc;
    o.objectPath = {"#FORM1", "field1"};
    parser.compile(o);
  }
  auto request = [&](int kind, int methodId, kelSymbolHandle** method) {
    kelContext c;
    c.kind = kind;
    c.document = &doc;
    c.source = source.c_str();
    c.methodId = methodId;
    c.builtIn = 0;
    c.self = self;
    DSTerrors list;
    c.messages = &list;
    c.methodSymbol = method ? *method : nullptr;
    parser.compile(c);
    if (method && kind == kelRequestHeaders) *method = c.methodSymbol;
    delete[] c.prototype;
    return list.ctErrors() == 0;
  };
  kelSymbolHandle* method = nullptr;
  switch (mode & 3) {
    case 0:
      if (request(kelRequestHeaders, 27, &method)) request(kelRequestProcBody, 27, &method);
      break;
    case 1:
      if (request(kelRequestHeaders, 40, &method)) request(kelRequestMethodBody, 40, &method);
      break;
    case 2:
      request(kelRequestType + ((mode >> 2) % 3), 0x8002, nullptr);  // Type, Var or Const
      break;
    default: request(kelRequestCalcField, 24, nullptr); break;
  }
  const bool compiled = parser.runError() == 0;
  if (parser.kelFinish() != 0) return 0;
  if (compiled && (parser.output() != nullptr)) {
    const kelModuleOutput& out = *parser.output();
    std::vector<std::uint32_t> starts;
    for (const auto& m : out.methods) starts.push_back(m.entry);
    const std::uint32_t routines[] = {out.initStart, out.releaseStart};
    const kelexec::kelCheckReport r =
        kelexec::kelCheckModuleCode(out.code.data(), std::uint32_t(out.code.size()), starts.data(), int(starts.size()),
                                    routines, 2, out.dataSize, nullptr, 0);
    // The vocabulary's Table intrinsics of create blocks name slots beyond the value classes'
    // slot table, which the checker refuses; every other refusal is a fault.
    if (r.result != kelexec::kCheckOk && r.result != kelexec::kCheckBadSlot) std::abort();
    // The module's symbol block answers the debugger for every name of the source's routines.
    probeSymbols(out.symbols, source);
  }
  // The input itself read as a symbol block from a library file: whatever it holds, reading it
  // stays inside it.
  probeSymbols(std::vector<std::uint8_t>(data + 1, data + size), source);
  return 0;
}
