// Compile requests, the message lists and the compile-error service.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "internal.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"

// ---------------------------------------------------------------------------------------------
// DSTerrors
DSTerrors::~DSTerrors() {
  for (Entry* e = head_; e;) {
    Entry* n = e->next;
    delete e;
    e = n;
  }
}

void DSTerrors::Append(int line, int column, bool warning, const char* text) {
  Entry* e = new Entry;
  e->line = line, e->column = column, e->warning = warning ? 1 : 0;
  std::snprintf(e->text, sizeof e->text, "%s", text ? text : "");
  if (tail_)
    tail_->next = e;
  else
    head_ = cursor_ = e;
  tail_ = e;
}

int DSTerrors::GetNextError(const char** text, int* line, int* column, int* warning) {
  if (!cursor_) return kelcomp::kErrGeneral;
  if (text) *text = cursor_->text;
  if (line) *line = cursor_->line;
  if (column) *column = cursor_->column;
  if (warning) *warning = cursor_->warning;
  cursor_ = cursor_->next;
  return 0;
}

int DSTerrors::GetLastError(const char** text, int* line, int* column, int* warning) const {
  const Entry *lastError = nullptr, *lastWarning = nullptr;
  for (const Entry* e = head_; e; e = e->next) (e->warning ? lastWarning : lastError) = e;
  const Entry* e = lastError ? lastError : lastWarning;
  if (!e) return kelcomp::kErrGeneral;
  if (text) *text = e->text;
  if (line) *line = e->line;
  if (column) *column = e->column;
  if (warning) *warning = e->warning;
  return 0;
}

std::uint32_t DSTerrors::ctErrors() const {
  std::uint32_t n = 0;
  for (const Entry* e = head_; e; e = e->next) n += e->warning ? 0 : 1;
  return n;
}
std::uint32_t DSTerrors::ctWarnings() const {
  std::uint32_t n = 0;
  for (const Entry* e = head_; e; e = e->next) n += e->warning ? 1 : 0;
  return n;
}
std::uint32_t DSTerrors::ctEntries() const {
  std::uint32_t n = 0;
  for (const Entry* e = head_; e; e = e->next) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// kelContext
kelContext::kelContext()
    : kind(0),
      document(nullptr),
      source(nullptr),
      methodId(0),
      builtIn(1),
      self(nullptr),
      entryOffset(0),
      codeStart(0),
      objectClassName(nullptr),
      objectMethodCount(0),
      objectOleControl(0),
      messages(nullptr),
      codeSize(0),
      debug(0),
      callerError(0),
      prototype(nullptr),
      methodSymbol(nullptr),
      debugLines(nullptr) {}

kelContext::~kelContext() { delete[] debugLines; }

namespace kelcomp {

// ---------------------------------------------------------------------------------------------
// Messages.
namespace {
std::string messageText(int id) {
  char text[100] = {};
  if (kelexec::LoadFromKelResource(id, text, sizeof text) <= 0) std::snprintf(text, sizeof text, "Message %d", id);
  return text;
}
}  // namespace

void Compiler::addMessage(int id, int ln, int column, bool warn, const char* arg, const char* given) {
  std::string text = given ? given : messageText(id);
  if (arg) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
  }
  if (kind == kelRequestCalcField) column = 0;
  if (!parsing) return;
  if (messages) {
    messages->Append(ln, column, warn, text.c_str());
  } else {
    MessageBoxA(GetFocus(), text.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
  }
}

namespace {
int columnOf(const Token& t) { return t.lineStart && t.start ? int(t.start - t.lineStart) : 0; }
}  // namespace

// Calculated fields report every message on its line at column 0, and their wrapper's
// "CASE expected." as "Expression is invalid in a calculated field.".
void Compiler::reportAt(int id, const Token& t) {
  if (kind == kelRequestCalcField && id == mCase) id = mCalcInvalid;
  addMessage(id, t.line, columnOf(t), false, nullptr);
  throw CompileError{id};
}

// A message at a given position: in a calculated field it is always "Expression is invalid in
// a calculated field." (a field reference, which the calculated field's own code checks, reports
// through reportAt and keeps its message).
void Compiler::errorAt(int id, const Token& t) { reportAt(kind == kelRequestCalcField ? int(mCalcInvalid) : id, t); }

void Compiler::error(int id) { reportAt(id, haveLast ? last : tok); }

void Compiler::internalError(const char* tag) {
  char text[100];
  std::snprintf(text, sizeof text, "Internal error: %s", tag);
  const Token& t = haveLast ? last : tok;
  addMessage(0, t.line, columnOf(t), false, nullptr, text);
  throw CompileError{kErrGeneral};
}

void Compiler::warning(int id, const std::string& arg) {
  const Token& t = tok;
  addMessage(id, t.line, columnOf(t), true, arg.c_str());
}

// The syntax message of a failed parse: the first acceptable terminal, in terminal order,
// chooses it.
void Compiler::syntaxError(std::initializer_list<int> expected) {
  int first = -1;
  for (int t : expected)
    if (first < 0 || t < first) first = t;
  int id = mSyntax;
  switch (first) {
    case tEQ: id = mEqualExpected; break;
    case tLBRACK: id = mBracketOpen; break;
    case tRBRACK: id = mBracketClose; break;
    case tLPAREN: id = mParenOpen; break;
    case tRPAREN: id = mParenClose; break;
    case tDUMMY:
    case tEOF: id = mUnknownIdent; break;
    case tIDENTIFIER: id = mIdentExpected; break;
    case tTYPE_IDEN: id = mTypeExpected; break;
    case tCONST_IDEN: id = mConstExpected; break;
    case tVAR_IDEN: id = mVarExpected; break;
    case tREC_IDEN: id = mRecordExpected; break;
    case tOBJECT_IDEN: id = mObjectExpected; break;
    case tOR: id = argListDepth > 0 ? mParenOrComma : mSyntax; break;
    default: break;
  }
  error(id);
}

// ---------------------------------------------------------------------------------------------
// The compiler state.
std::uint32_t Compiler::addName(const std::string& text) {
  if (writer) return writer->addName(text);
  for (size_t i = 0; i < ownNames.size(); ++i)
    if (ownNames[i] == text) return std::uint32_t(i + 1);
  ownNames.push_back(text);
  return std::uint32_t(ownNames.size());
}

Compiler::Compiler(kelexec::kelDLLComp* w) : writer(w) {
  std::memset(keywordBuckets, 255, sizeof keywordBuckets);
  for (int t = 0; t < tCount; ++t) {
    const char* name = terminalName(t);
    const size_t n = std::strlen(name);
    std::int32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<signed char>(name[i]);
    if (sum == 0) sum = 1;
    unsigned b = std::uint32_t(sum) % 251u;
    while (keywordBuckets[b] != 255) b = (b + 1) % 251;
    keywordBuckets[b] = std::uint8_t(t);
  }
  // The module stub: three no-operation bytes and a jump that the loader points at the
  // interpreter entry.
  code = {0x90, 0x90, 0x90, 0xE9, 0, 0, 0, 0};
  buildSystemTable();
  module = &root;
  current = module;
}

Compiler::~Compiler() = default;

kelSymbolHandle* Compiler::handleOf(Symbol* sym) {
  for (auto& h : handles)
    if (h->symbol == sym) return h.get();
  handles.push_back(std::make_unique<kelSymbolHandle>(kelSymbolHandle{sym}));
  return handles.back().get();
}

}  // namespace kelcomp

// ---------------------------------------------------------------------------------------------
// kelParser
using kelcomp::CompileError;
using kelcomp::Compiler;

namespace {
// The generated procedures of calculated fields are numbered through the process.
int gCalcCounter = 0;

const char kBuiltinTypes[] =
#include "kelcomp_builtin_types.inc"
    ;
}  // namespace

kelParser::kelParser(kelexec::kelDLLComp* writer) : writer_(writer) {
  try {
    state_ = std::make_unique<Compiler>(writer);
    // The record types every compilation knows.
    kelContext c;
    c.kind = kelRequestType;
    c.source = kBuiltinTypes;
    kelCompileDocument doc;
    c.document = &doc;
    kelSymbolHandle none{nullptr};
    c.self = &none;
    if (compile(c) != 0 || state_->runError) state_.reset();
  } catch (const std::bad_alloc&) {
    state_.reset();
  }
}

kelParser::~kelParser() = default;

std::uint16_t kelParser::runError() const { return state_ ? state_->runError : kelcomp::kErrGeneral; }

std::uint16_t kelParser::compile(kelContext& c) {
  if (!state_) return kelcomp::kErrGeneral;
  Compiler& s = *state_;
  s.debug = c.debug != 0;
  s.messages = c.messages;
  s.moduleNumber = c.document ? c.document->moduleNumber : 0;
  s.library = c.document ? c.document->library : false;
  if (s.writer) s.writer->setCompileStarted();
  output_.reset();
  if (c.kind == kelRequestObject) {
    int why = 0;
    kelcomp::Symbol* o = s.declareObject(c.objectPath, c.objectClassName, c.objectMethodCount, &why);
    if (!o) {
      // A taken name answers 35055 with its text; any other failure its own message, as a
      // failed request.
      const std::uint16_t code = why == kelcomp::mObjectName ? kelcomp::kErrObjectName : kelcomp::kErrGeneral;
      char text[200];
      char format[100] = {};
      kelexec::LoadFromKelResource(why, format, sizeof format);
      std::snprintf(text, sizeof text, format, c.objectPath.empty() ? "" : c.objectPath.back().c_str());
      LogErrorStackString(AppGetInfo(), code, 1, text);
      s.runError = code;
      return code;
    }
    o->oleControl = c.objectOleControl != 0;
    c.self = s.handleOf(o);
    return 0;
  }
  if (!c.self) {
    s.parsing = true;
    s.kind = c.kind;
    s.addMessage(0, 0, 0, false, nullptr, "Intern Error: hSelf not set in Compile");
    s.parsing = false;
  }
  s.self = c.self ? c.self->symbol : nullptr;
  s.kind = c.kind;
  s.methodId = c.methodId;
  s.builtIn = c.builtIn != 0;
  switch (c.kind) {
    case kelRequestUses:
    case kelRequestType:
    case kelRequestVar:
    case kelRequestConst:
    case kelRequestHeaders:
    case kelRequestMethodBody:
    case kelRequestCalcField:
    case kelRequestProcBody: break;
    default: return 0;
  }
  std::vector<char> buffer;
  std::string text = c.source ? c.source : "";
  s.document = c.document;
  s.calc.reset();
  if (c.kind == kelRequestCalcField) {
    // The calculated-field form wraps the expression into a generated procedure, its summaries
    // cut out; a failure there ends the request at line 0, column 0.
    try {
      text = s.prepareCalcField(text, gCalcCounter++);
    } catch (const kelcomp::CalcFailure& f) {
      s.parsing = true;
      s.addMessage(f.id, 0, 0, false, nullptr);
      s.parsing = false;
      // The failure's message id is the run error.
      s.runError = std::uint16_t(f.id);
      return 0;
    }
  }
  buffer.assign(text.begin(), text.end());
  buffer.push_back(0);
  s.headerScan = c.kind == kelRequestHeaders;
  // Kind 8: the method that the header pass declared, when the handle is one of this compiler's.
  s.currentMethod = nullptr;
  if (c.kind == kelRequestMethodBody && c.methodSymbol)
    for (const auto& h : s.handles)
      if (h.get() == c.methodSymbol && h->symbol && h->symbol->kind == kelcomp::kRoutine && h->symbol->routine)
        s.currentMethod = h->symbol;
  s.lastRoutine = nullptr;
  s.debugLines.clear();
  s.lineMarks.clear();
  const std::uint32_t codeAt = s.here();
  const std::uint32_t dataAt = s.dataSize;
  const size_t moduleDataAt = s.moduleData.size(), poolAt = s.pool.size();
  // A failed request leaves the module as it was before it.
  auto discard = [&] {
    s.parsing = false;
    s.code.resize(codeAt);
    s.dataSize = dataAt;
    s.moduleData.resize(moduleDataAt);
    s.pool.resize(poolAt);
    s.rs.reset();
    s.vstack.clear();
    s.current = s.module;
    s.headerScan = false;
    s.runError = kelcomp::kErrGeneral;
  };
  s.parsing = true;
  try {
    s.resetScanner(buffer.data());
    s.parseSource();
    s.parsing = false;
  } catch (const std::bad_alloc&) {
    // Out of memory: the message, and the state restored as after any compile error.
    try {
      s.addMessage(kelcomp::mOutOfMemory, s.tok.line, 0, false, nullptr);
    } catch (const std::bad_alloc&) {}
    discard();
    return 0;
  } catch (const CompileError&) {
    discard();
    return 0;
  }
  s.headerScan = false;
  c.codeStart = codeAt;
  c.codeSize = s.here() - codeAt;
  c.lines = std::move(s.lineMarks);
  s.lineMarks.clear();
  if (s.lastRoutine && s.lastRoutine->entry >= 0) c.entryOffset = std::uint32_t(s.lastRoutine->entry);
  if (c.kind == kelRequestHeaders && s.lastRoutine) {
    c.methodSymbol = s.handleOf(s.lastRoutine->symbol);
    if (!c.builtIn) {
      c.prototype = new char[151];
      std::memset(c.prototype, 0, 151);
      std::memcpy(c.prototype, s.lastRoutine->mangled.data(), std::min<size_t>(150, s.lastRoutine->mangled.size()));
    }
  }
  if (s.debug) {
    // Not built: the debugger, to which its line stops and the list of their lines belong; the
    // request hands back no list and says so.
    s.parsing = true;
    s.addMessage(0, 0, 0, true, nullptr, "Debugger line stops are not built yet.");
    s.parsing = false;
  }
  if (c.kind == kelRequestCalcField && s.calc) {
    auto table = std::make_unique<AggregatorInfo>();
    if (const int failed = s.buildAggregators(*table)) {
      s.parsing = true;
      s.addMessage(failed, 0, 0, false, nullptr);
      s.parsing = false;
      s.runError = std::uint16_t(failed);
    } else {
      c.aggregators = std::move(table);
    }
    s.calc.reset();
  }
  return 0;
}

int kelParser::kelFinish() {
  if (!state_) return kelcomp::kErrGeneral;
  Compiler& s = *state_;
  if (s.runError) {
    s.code.clear();
    return 0;
  }
  try {
    auto out = std::make_unique<kelModuleOutput>();
    s.parsing = false;
    s.finishModule(*out);
    out->symbols = s.symbolBlock();
    // A writer kept from an earlier compile takes this compile's imports only.
    if (writer_) writer_->module.imports.clear();
    for (const auto& site : s.importSites) {
      // The loader reads 16-bit code offsets; a call beyond them cannot be bound.
      if (site.offset > 0xFFFF) {
        s.code.clear();
        return kelcomp::kErrGeneral;
      }
      out->imports.push_back({site.procedure, site.library, site.offset});
      if (writer_ && writer_->addImport(site.procedure, site.library, std::uint16_t(site.offset)) != 0) {
        s.code.clear();
        return kelcomp::kErrGeneral;
      }
    }
    if (writer_) {
      // The writer's calling order: code, symbols, data size, datum list; the routines' starts
      // and the methods of the document's root object.
      writer_->setCode(out->code);
      writer_->setSymbols(out->symbols);
      writer_->setDataSize(out->dataSize);
      writer_->setDatumList(out->datumCount, out->datumOffset);
      writer_->module.initialiser = out->initStart;
      writer_->module.finaliser = out->releaseStart;
      kelexec::kelModuleObject object;
      for (const auto& r : s.routines)
        if (r->method && r->entry >= 0) {
          kelexec::kelModuleMethod m;
          m.id = std::uint32_t(r->requestMethodId);
          m.entry = std::uint32_t(r->entry);
          object.methods.push_back(m);
        }
      writer_->setObjects({object});
    }
    output_ = std::move(out);
    return 0;
  } catch (...) {
    s.code.clear();
    return kelcomp::kErrNoMemory;
  }
}
