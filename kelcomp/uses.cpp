// `Uses` blocks: outside libraries with the prototypes of their procedures, and the calls of
// those procedures (arguments converted into C values, the native result converted back).
#include "internal.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/Grammar/kellibry.h"

namespace kelcomp {

using namespace kelexec;

namespace {
// Import names longer than this are refused by the module loader; the compiler refuses them first.
constexpr size_t kMaxExternalName = kelexec::kMaxImportNameLength;
constexpr size_t kMaxExternalNameText = 148;

bool isCType(int c) {
  return c == kelClassCWORD || c == kelClassCLONG || c == kelClassCDOUBLE || c == kelClassCPTR ||
         c == kelClassCLONGDOUBLE || c == kelClassCHANDLE;
}
// The result kind of a C type as opConvert and opCallExtRet take it.
int cKind(int c) { return kelexec::kelCKindOf(unsigned(c)); }
int scalarOfClass(int c) { return c == kelClassUIObject ? kelClassAnyType : c; }
int cWords(int c) { return c == kelClassCDOUBLE ? 2 : c == kelClassCLONGDOUBLE ? 3 : 1; }
// The script class a native result becomes.
int resultClassOf(int c) {
  switch (c) {
    case kelClassCWORD: return kelClassSmallInt;
    case kelClassCDOUBLE:
    case kelClassCLONGDOUBLE: return kelClassNumber;
    case kelClassCPTR: return kelClassString;
    default: return kelClassLongInt;
  }
}
// "KEL$CONVERTFROM" of one argument class into the result class; the selector, or -1.
int conversion(int from, int to) {
  kelSearchMethod q{};
  q.searchName = "KEL$CONVERTFROM";
  q.searchResultClass = std::uint8_t(to);
  q.cSearchArgs = 1;
  q.searchArgClasses[0] = std::uint8_t(from);
  kelSearchMethodReturn out{};
  if (kelLookupMethod(&q, &out, 1) != 0 || (out.methodFlags & kelMethodVirtual)) return -1;
  return out.dispatchId;
}
}  // namespace

// USES { library { prototype } | KELSCRIPT string { string } } ENDUSES
void Compiler::parseUsesBlock() {
  next();
  std::string library;
  bool scriptLibrary = false;  // the prototypes that follow are methods of script libraries
  while (tok.term != tENDUSES) {
    if (tok.term == tEOF) syntaxError({tENDUSES});
    if (tok.term == tKELSCRIPT) {
      next();
      if (tok.term != tSTRING) syntaxError({tSTRING});
      while (tok.term == tSTRING) {
        loadScriptLibrary(decodeString(tok));
        next();
      }
      library.clear();
      scriptLibrary = true;
      continue;
    }
    if (tok.term == tSTRING) {
      library = decodeString(tok);
      if (library.empty() || library.size() > kMaxExternalName) error(mExternalTooLong);
      scriptLibrary = false;
      next();
      continue;
    }
    if (!isNameTerm(tok.term)) syntaxError({tIDENTIFIER, tSTRING, tENDUSES});
    const Token nameTok = tok;
    next();
    if (tok.term != tLPAREN) {
      // A library named by a word.
      library = nameTok.text();
      if (library.size() > kMaxExternalName) errorAt(mExternalTooLong, nameTok);
      scriptLibrary = false;
      continue;
    }
    if (scriptLibrary) {
      parseLibraryPrototype(nameTok);
      continue;
    }
    if (library.empty()) errorAt(mIdentExpected, nameTok);
    parseOutsidePrototype(nameTok, library);
  }
  next();
}

// One parameter of a prototype: [ VAR | CONST ] name type.
Param Compiler::parsePrototypeParam() {
  Param p;
  if (accept(tVAR))
    p.mode = 1;
  else if (accept(tCONST))
    p.mode = 2;
  if (!isNameTerm(tok.term)) syntaxError({tIDENTIFIER});
  p.name = tok.upper();
  next();
  p.type = parseType("");
  return p;
}

// name ( parameters ) [ result type ] [ "[" { PASCAL | CDECL | STDCALL | string } "]" ]
void Compiler::parseOutsidePrototype(const Token& nameTok, const std::string& library) {
  auto r = std::make_unique<Routine>();
  r->outside = true;
  r->name = nameTok.upper();
  r->library = library;
  r->external = nameTok.text();
  next();
  while (tok.term != tRPAREN) {
    Param p = parsePrototypeParam();
    if (p.mode == 0 && !isCType(p.type.classId) && p.type.classId > kelClassRecord) error(mByValue);
    r->params.push_back(p);
    if (r->params.size() > 30) error(mTooManyParams);
    if (tok.term == tRPAREN) break;
    if (tok.term != tCOMMA) syntaxError({tRPAREN, tCOMMA});
    next();
  }
  next();
  if (tok.term == tTYPE_IDEN) {
    r->hasResult = true;
    r->result = parseType("");
    if (!isCType(r->result.classId) && r->result.classId > kelClassRecord) error(mReturnType);
  }
  if (tok.term == tLBRACK) {
    next();
    bool haveConvention = false, haveExternal = false;
    while (tok.term != tRBRACK) {
      if (tok.term == tPASCAL || tok.term == tCDECL || tok.term == tSTDCALL) {
        if (haveConvention) error(mConventions);
        haveConvention = true;
        r->convention = tok.term == tCDECL ? 1 : tok.term == tPASCAL ? 2 : 3;
        next();
      } else if (tok.term == tSTRING) {
        if (haveExternal) error(mExternalNames);
        haveExternal = true;
        const std::string text = decodeString(tok);
        if (text.empty() || text.size() > kMaxExternalNameText || text.size() > kMaxExternalName)
          error(mExternalTooLong);
        r->external = text;
        next();
      } else {
        syntaxError({tRBRACK});
      }
    }
    next();
  }
  std::vector<std::uint8_t> classes, modes;
  for (const Param& p : r->params)
    classes.push_back(std::uint8_t(p.type.classId)), modes.push_back(std::uint8_t(p.mode));
  MangleMethodName(&r->mangled, r->name.c_str(), classes.data(), modes.data(), int(r->params.size()),
                   r->hasResult ? r->result.classId : 0);
  for (auto range = module->names.equal_range(r->name); range.first != range.second; ++range.first) {
    Symbol* s = range.first->second.get();
    if (s->kind != kRoutine) errorAt(mDuplicate, nameTok);
    if (s->routine->mangled == r->mangled) errorAt(mOverload, nameTok);
  }
  if (module->find(r->name) == nullptr && current->find(r->name) != nullptr) errorAt(mDuplicate, nameTok);
  Symbol* s = declare(r->name, kRoutine, module);
  r->symbol = s;
  s->routine = r.get();
  routines.push_back(std::move(r));
}

// A parameter of an outside procedure takes the argument: a C type through the conversion found
// for the argument's class, any other class as the module's routines take it.
bool Compiler::outsideArgument(const Param& p, const Value& a, int* selector, int* kind, int* words) {
  const int pc = p.type.classId, ac = a.type.classId;
  *selector = -1, *kind = 0, *words = 1;
  if (isCType(pc)) {
    if (p.mode == 1) return false;
    *selector = conversion(ac == kelClassUIObject ? kelClassAnyType : ac, pc);
    *kind = cKind(pc), *words = cWords(pc);
    return *selector >= 0;
  }
  if (p.mode == 0) return canStore(pc, ac);
  bool ok = ac == pc || (pc == kelClassAnyType && ac < 19);
  if (p.mode == 1 && !a.assignable) ok = false;
  return ok;
}

// name ( parameters ) [ result type ] after KELSCRIPT: a method of a script library, called
// through a Library value. Parameters and the result take any script class.
void Compiler::parseLibraryPrototype(const Token& nameTok) {
  auto r = std::make_unique<Routine>();
  r->method = true;
  r->name = nameTok.upper();
  next();
  while (tok.term != tRPAREN) {
    Param p = parsePrototypeParam();
    r->params.push_back(p);
    if (r->params.size() > 30) error(mTooManyParams);
    if (tok.term == tRPAREN) break;
    if (tok.term != tCOMMA) syntaxError({tRPAREN, tCOMMA});
    next();
  }
  next();
  if (tok.term == tTYPE_IDEN) {
    r->hasResult = true;
    r->result = parseType("");
  }
  std::vector<std::uint8_t> classes, modes;
  for (const Param& p : r->params)
    classes.push_back(std::uint8_t(p.type.classId)), modes.push_back(std::uint8_t(p.mode));
  MangleMethodName(&r->mangled, r->name.c_str(), classes.data(), modes.data(), int(r->params.size()),
                   r->hasResult ? r->result.classId : 0);
  addLibraryMethod(std::move(r), &nameTok);
}

// A library method becomes known once per mangled name: the same prototype from a library's
// symbols and from a Uses block is one method. Two prototypes of a name that differ only in the
// result are refused as an overload.
void Compiler::addLibraryMethod(std::unique_ptr<Routine> r, const Token* at) {
  for (auto range = libraryMethods.equal_range(r->name); range.first != range.second; ++range.first) {
    const Routine* o = range.first->second;
    if (o->mangled == r->mangled) return;
    bool sameArgs = o->params.size() == r->params.size();
    for (size_t i = 0; sameArgs && i < r->params.size(); ++i)
      sameArgs = o->params[i].mode == r->params[i].mode && o->params[i].type.classId == r->params[i].type.classId;
    if (sameArgs && at) errorAt(mOverload, *at);
    if (sameArgs) return;
  }
  libraryMethods.emplace(r->name, r.get());
  routines.push_back(std::move(r));
}

// library.name(arguments): a method of a script library that a Uses block made known, found at
// run time by its mangled name in the library the Library value has open. The result's
// temporary goes deepest, then the Library value (the slot the lookup fills with the library's
// document), then the arguments in source order, by-value ones as copies of the parameter's
// class; the library's method takes them all off when it returns, leaving the result.
Value Compiler::libraryCall(Value receiver, const Token& nameTok, std::vector<Value> args) {
  Routine* r = nullptr;
  bool named = false;
  for (auto range = libraryMethods.equal_range(nameTok.upper()); range.first != range.second && !r; ++range.first) {
    Routine* c = range.first->second;
    named = true;
    if (c->params.size() != args.size()) continue;
    bool ok = true;
    for (size_t i = 0; i < args.size() && ok; ++i) {
      const Param& p = c->params[i];
      const int ac = args[i].type.classId;
      if (p.mode == 0) {
        ok = canStore(scalarOfClass(p.type.classId), ac);
      } else {
        ok = ac == p.type.classId || (p.type.classId == kelClassAnyType && ac < 19);
        if (p.mode == 1 && !args[i].assignable) ok = false;
      }
    }
    if (ok) r = c;
  }
  if (!r) errorAt(named ? mParamMismatch : mUnknownIdent, nameTok);
  if (args.size() + 1 > 30) errorAt(mTooManyArgs, nameTok);
  emitArgumentCopies(r, args);
  flushDebug();
  return emitMethodCall(receiver, r, args.size(), false);
}

// The call of an outside procedure, its arguments pushed in source order since `start`: each
// C argument converted right behind its code, the first argument put on top, then opCallExt or
// opCallExtRet over the operand that binding fills. The 64-bit target has one calling
// convention: every procedure takes its arguments in the same order, is found by its own name
// (no "_" before CDECL names) and the call drops the argument words itself.
Value Compiler::emitOutsideCall(Routine* r, std::vector<Value>& args, std::uint32_t start) {
  std::vector<std::uint32_t> starts;
  for (const Value& a : args) starts.push_back(a.codeStart);
  int words = 0;
  for (size_t i = args.size(); i-- > 0;) {
    int selector = 0, kind = 0, n = 1;
    outsideArgument(r->params[i], args[i], &selector, &kind, &n);
    words += n;
    if (selector < 0) continue;
    const std::uint32_t end = i + 1 < args.size() ? starts[i + 1] : here();
    const std::uint32_t at = here();
    emitConvert(selector, kind);
    const std::uint32_t added = here() - at;
    swapSpans(end, at, here());
    for (size_t k = i + 1; k < args.size(); ++k) starts[k] += added;
  }
  if (words > 8) error(mTooManyArgs);
  reorderSpans(starts, here());
  const bool callerPops = false;
  int resultKind = 0, selector = -1, resultClass = 0;
  if (r->hasResult) {
    const int c = r->result.classId;
    if (isCType(c)) {
      resultKind = cKind(c);
      resultClass = resultClassOf(c);
      selector = conversion(c, resultClass);
      if (selector < 0) internalError("CONVERTO");
    } else {
      internalError("CONVERTO");
    }
  }
  flushDebug();
  const std::uint32_t shape = kelImportShape(words,
                                             resultKind == kelexec::kCKindExtended ? kExternalExtended
                                             : resultKind == kelexec::kCKindDouble ? kExternalDouble
                                                                                   : kExternalWord,
                                             callerPops);
  // The module's import tables hold 16-bit code offsets: a call further into the code cannot be
  // bound.
  if (here() + 1 > 0xFFFF) error(mOutOfMemory);
  u8(r->hasResult ? opCallExtRet : opCallExt);
  const std::uint32_t operand = here();
  u32(shape);
  if (r->hasResult) u8(std::uint8_t(resultKind)), u16(std::uint16_t(selector));
  importSites.push_back(ImportSite{r->external, r->library, operand});
  Value v;
  v.codeStart = start;
  v.isCall = true;
  if (r->hasResult)
    v.type = TypeRef{resultClass, nullptr};
  else
    v.noValue = true;
  return v;
}

}  // namespace kelcomp
