// The parser: a recursive-descent recogniser of Kelscript whose semantic actions declare symbols
// and emit code directly (there is no syntax tree). It keeps the grammar's error productions and
// its rule for the first message. Its expressions are in exprparse.cpp.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"

namespace kelcomp {

using namespace kelexec;

namespace {
// Terminals at which a statement list stops. ELSE, CASE and OTHERWISE are among them because they
// end one branch; the end of the source is too, so that the enclosing block chooses the message.
bool isCloser(int t) {
  switch (t) {
    case tENDIF:
    case tELSE:
    case tENDSWITCH:
    case tENDSWITCHMENU:
    case tENDSCAN:
    case tENDWHILE:
    case tENDFOR:
    case tENDFOREACH:
    case tENDPROC:
    case tENDMETHOD:
    case tENDTRY:
    case tONFAIL:
    case tCASE:
    case tOTHERWISE:
    case tEOF:
    case tQWIIDFAQQWWZZZ: return true;
    default: return false;
  }
}
// The closing keywords that the error productions of block statements accept in place of the
// right one.
bool isClosingKeyword(int t) {
  // Narrower than isCloser: ELSE, CASE, OTHERWISE, the end of the source and the end marker of a
  // calculated field are left out. Callers that also accept the end of the source test tEOF
  // themselves.
  switch (t) {
    case tENDIF:
    case tENDSWITCH:
    case tENDSWITCHMENU:
    case tENDSCAN:
    case tENDWHILE:
    case tENDFOR:
    case tENDFOREACH:
    case tENDPROC:
    case tENDMETHOD:
    case tENDTRY:
    case tONFAIL: return true;
    default: return false;
  }
}
// A word counts as a name whatever it already stands for, so a declaration can reuse a word known
// from an outer scope.
bool isName(int t) {
  return t == tIDENTIFIER || t == tCONST_IDEN || t == tTYPE_IDEN || t == tVAR_IDEN || t == tPROC_IDEN ||
         t == tREC_IDEN || t == tOBJECT_IDEN;
}

// A value of the class library made for the conversion of a typed constant, destroyed at the
// end of its scope.
struct ScratchValue {
  // Raw storage in which the kelInit functions build a value. made may be set only once such a
  // call has returned; otherwise the destructor would destroy a value that was never built.
  alignas(16) unsigned char bytes[128] = {};
  bool made = false;
  kelDatum* get() { return reinterpret_cast<kelDatum*>(bytes); }
  ~ScratchValue() {
    if (made) kelDestroy(get());
  }
};

// The text of a number in the class's default format, as the run time converts it to a String.
bool defaultText(int from, std::int64_t i, long double d, std::string* out) {
  // Two values are needed: v holds the number in its own class, and assigning it to the String
  // text does the formatting. Any exception becomes false, and out is written only on success.
  ScratchValue v, text;
  try {
    switch (from) {
      case kelClassSmallInt: kelInitSmallIntWith(v.get(), std::int16_t(i)); break;
      case kelClassLongInt: kelInitLongIntWith(v.get(), std::int32_t(i)); break;
      case kelClassNumber: kelInitNumberWith(v.get(), double(d)); break;
      case kelClassCurrency: kelInitCurrencyWith(v.get(), double(d)); break;
      default: return false;
    }
    // Set after the switch, so an initialiser that throws leaves nothing to destroy.
    v.made = true;
    kelInitString(text.get());
    text.made = true;
    if (!kelAssign(text.get(), v.get(), 0) || !kelIsAssigned(text.get())) return false;
    *out = kelTextOf(text.get());
    return true;
  } catch (...) {
    return false;
  }
}

// A text read by the value parser of a date, time, time stamp or money class with its default
// format: the day number, the milliseconds or the value of the constant image.
bool parsedText(int to, const std::string& text, std::int64_t* i, long double* d) {
  // The result goes to i for a Date or Time and to d for a DateTime or Currency; the caller must
  // read the one that fits the class.
  ScratchValue v;
  try {
    switch (to) {
      case kelClassDate: kelInitDate(v.get()); break;
      case kelClassTime: kelInitTime(v.get()); break;
      case kelClassDateTime: kelInitDateTime(v.get()); break;
      case kelClassCurrency: kelInitCurrency(v.get()); break;
      default: return false;
    }
    v.made = true;
    // A text that parses to a blank value counts as a failure, so a constant cannot be made from
    // it.
    if (!kelAssignString(v.get(), text.c_str()) || !kelIsAssigned(v.get()) || kelIsBlank(v.get())) return false;
    switch (to) {
      case kelClassDate: *i = static_cast<kelDate*>(v.get())->value; break;
      case kelClassTime: *i = static_cast<kelTime*>(v.get())->value; break;
      case kelClassDateTime: *d = static_cast<kelDateTime*>(v.get())->value; break;
      // Money is held in millionths: a stored 2500000 gives 2.5.
      default: *d = static_cast<kelMoney*>(v.get())->value / 1000000.0L; break;
    }
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

// The deepest nesting of statements, operands and types that a parse takes: the grammar's
// state stack holds 180 entries.
constexpr int kMaxNesting = 180;

Compiler::Nest::Nest(Compiler& k) : c(k) {
  // One object stands for one open level. The 180th is accepted; the 181st raises the message,
  // after its own count has been taken back.
  if (++c.nesting > kMaxNesting) {
    --c.nesting;  // the destructor of an object whose constructor fails does not run
    c.error(mOutOfMemory);
  }
}

// Moves on only when the terminal matches; otherwise the token stays for the caller's next test.
bool Compiler::accept(int term) {
  if (tok.term != term) return false;
  next();
  return true;
}

// Requires a terminal. With a msg that message is raised; with msg 0 the failure goes to
// syntaxError, which gets the expected terminal.
void Compiler::take(int term, int msg) {
  if (tok.term == term) {
    next();
    return;
  }
  if (msg) error(msg);
  syntaxError({term});
}

bool Compiler::atCloser() const { return isCloser(tok.term); }

// Block closers: the right keyword, another closing keyword (its own message), or a syntax error.
void Compiler::closeKeyword(int wanted, int msg) {
  if (tok.term == wanted) {
    next();
    return;
  }
  // The wrong closer is passed before the message is raised: an IF block that meets ENDWHILE moves
  // past that word and reports msg. Swapping the two steps would raise the message with another
  // token current.
  if (isClosingKeyword(tok.term) || tok.term == tEOF) {
    next();
    error(msg);
  }
  // Another statement could follow too: a statement starts with an identifier.
  syntaxError({tIDENTIFIER, wanted});
}

Routine* Compiler::findRoutine(const std::string& name) {
  Symbol* s = lookup(name);
  // Null also when the name is known but stands for something else, such as a local variable that
  // hides a routine.
  return s && s->kind == kRoutine ? s->routine : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Source of a request.
void Compiler::parseSource() {
  // Set before the first token is read, because words are classified by the scope that is current
  // when they are scanned.
  current = module;
  next();
  bool sawMethod = false;
  // This form has exactly one routine and goes straight to parseRoutine, without declaration
  // blocks or a PROC or METHOD keyword.
  if (kind == kelRequestCalcField) {
    // The calculated-field form: the marker, a procedure header, its body and the end marker.
    take(tQWIIDFAQQWWZZ, mSyntax);
    parseRoutine();
    if (tok.term != tEOF) syntaxError({tEOF});
    return;
  }
  while (tok.term == tDUMMY) next();
  // The marker belongs to the calculated-field form handled above; in other requests it is an
  // error.
  if (tok.term == tQWIIDFAQQWWZZ) {
    next();
    error(mInvalidExpr);
  }
  // Top-level blocks have to come before the first routine; one that follows a routine is reported
  // after the loop.
  parseDeclBlocks(false);
  for (;;) {
    while (tok.term == tDUMMY) next();
    if (tok.term == tPROC || tok.term == tMETHOD) {
      sawMethod = sawMethod || tok.term == tMETHOD;
      parseRoutine();
      continue;
    }
    break;
  }
  if (tok.term == tCONST || tok.term == tTYPE || tok.term == tVAR || tok.term == tUSES) {
    next();
    error(mSyntax);
  }
  if (tok.term != tEOF) syntaxError({tDUMMY, tEOF, tPROC, tMETHOD});
  // Checked last, so an error inside the source is reported before the lack of a method.
  if (kind == kelRequestMethodBody && !sawMethod) error(mMethodExpected);
}

// Takes blocks in any order until another token appears. inside marks a routine's own blocks,
// which skip the checks on the request kind.
void Compiler::parseDeclBlocks(bool inside) {
  for (;;) {
    const int t = tok.term;
    if (t != tCONST && t != tTYPE && t != tVAR && t != tUSES) return;
    if (!inside) {
      auto allowed = [&](std::initializer_list<int> kinds) {
        for (int k : kinds)
          if (k == kind) return true;
        return false;
      };
      // The Proc section's body pass (11) sees again the Type and Const blocks that its header
      // pass (7) declared; it takes their symbols over.
      if (t == tTYPE && !allowed({kelRequestType, kelRequestHeaders, kelRequestMethodBody, kelRequestProcBody}))
        error(mTypeHere);
      if (t == tVAR && !allowed({kelRequestVar, kelRequestMethodBody})) error(mVarHere);
      if (t == tUSES && !allowed({kelRequestUses, kelRequestMethodBody})) error(mUsesHere);
      if (t == tCONST && !allowed({kelRequestConst, kelRequestHeaders, kelRequestMethodBody, kelRequestProcBody}))
        error(mConstHere);
    }
    if (t == tCONST)
      parseConstBlock();
    else if (t == tTYPE)
      parseTypeBlock();
    else if (t == tVAR)
      parseVarBlock(inside);
    else
      parseUsesBlock();
    // Only the header pass enters here. A VAR that follows a TYPE block, for instance, is not in
    // the list of exceptions, so it becomes filler and is not reported as misplaced.
    if (!inside && kind == kelRequestHeaders && tok.term != tEOF && tok.term != tPROC && tok.term != tMETHOD &&
        tok.term != tTYPE && tok.term != tCONST) {
      // What follows a top-level block in the header pass is filler up to the next declaration.
      // A declaration that follows at once was scanned already: the scan stays as it is.
      headerScan = true;
      // The token already scanned is turned into filler too, so that the loop below drops it along
      // with the rest.
      tok.term = tDUMMY;
    }
    while (tok.term == tDUMMY) next();
  }
}

// A name being declared: a fresh word, or a constant or type taken over outside the kinds that
// refuse redeclaring.
namespace {
// False sends the caller to declare even though the scope already holds the name; true lets it
// overwrite the existing symbol in place.
bool redeclarable(int kind, bool inRoutine) {
  return !(kind == kelRequestType || kind == kelRequestConst || kind == kelRequestHeaders || inRoutine);
}
}  // namespace

// Each entry collects its value in a local Symbol and touches the scope only once the value is
// complete, so the name is not yet declared while its own value is read.
void Compiler::parseConstBlock() {
  next();
  while (tok.term != tENDCONST) {
    if (tok.term == tEOF) syntaxError({tENDCONST});
    if (!isName(tok.term)) syntaxError({tIDENTIFIER});
    const Token nameTok = tok;
    const std::string name = tok.upper();
    next();
    take(tEQ, mEqualExpected);
    Symbol value;
    bool negative = false;
    if (accept(tMINUS)) negative = true;
    if (tok.term == tNUMBER || tok.term == tREAL) {
      // A declaration emits no code: the literal's push inside a routine is taken back.
      const std::uint32_t mark = here();
      // parseNumber leaves the literal's class and value in the lastLiteral fields; those are read
      // after the emitted code is cut back to mark.
      parseNumber(negative);
      code.resize(mark);
      value.type = TypeRef{lastLiteralClass, nullptr};
      // Both number forms are copied; the class tells later readers whether i or d counts.
      value.i = lastLiteralInt, value.d = lastLiteralReal;
    } else if (tok.term == tSTRING && !negative) {
      value.type = TypeRef{kelClassString, nullptr};
      value.text = decodeString(tok);
      next();
    } else if (tok.term == tCONST_IDEN) {
      const Symbol* c = lookup(tok.upper());
      // The constant found here comes from an earlier declaration, as the new one does not exist
      // yet; the same name is refused all the same.
      if (c->name == name) error(mRecursiveConst);
      value.type = c->type, value.i = c->i, value.d = c->d, value.text = c->text;
      next();
      // The sign is applied to the copy, so the named constant keeps its value. Classes other than
      // the four number classes cannot take a minus.
      if (negative) {
        switch (value.type.classId) {
          case kelClassSmallInt:
          case kelClassLongInt: value.i = -value.i; break;
          case kelClassNumber:
          case kelClassCurrency: value.d = -value.d; break;
          default: error(mUnary);
        }
      }
    } else if (tok.term == tTYPE_IDEN && !negative) {
      // A typed constant: the class converts its value at compile time.
      const Symbol* t = lookup(tok.upper());
      next();
      take(tLPAREN, mParenOpen);
      const bool neg = accept(tMINUS);
      // The source value of the conversion: from names its class, and fi, fd or ft holds the value
      // according to that class.
      int from = 0;
      std::int64_t fi = 0;
      long double fd = 0;
      std::string ft;
      if (tok.term == tNUMBER || tok.term == tREAL) {
        const std::uint32_t mark = here();
        parseNumber(neg);
        code.resize(mark);
        from = lastLiteralClass, fi = lastLiteralInt, fd = lastLiteralReal;
      } else if (tok.term == tSTRING && !neg) {
        from = kelClassString, ft = decodeString(tok);
        next();
      } else if (tok.term == tCONST_IDEN) {
        const Symbol* c = lookup(tok.upper());
        from = c->type.classId, fi = c->i, fd = c->d, ft = c->text;
        next();
        if (neg) {
          if (from == kelClassSmallInt || from == kelClassLongInt)
            fi = -fi;
          else if (from == kelClassNumber || from == kelClassCurrency)
            fd = -fd;
          else
            error(mUnary);
        }
      } else {
        // No literal and no constant inside the parentheses: the token is passed, then the message
        // raised.
        next();
        error(mConstExpected);
      }
      take(tRPAREN, mParenClose);
      const int to = t->type.classId;
      value.type = TypeRef{to, nullptr};
      const bool integer = from == kelClassSmallInt || from == kelClassLongInt;
      const bool real = from == kelClassNumber || from == kelClassCurrency;
      // Only numbers and strings can be converted; a constant of class Date as the source, for
      // example, stops here.
      if (!integer && !real && from != kelClassString) error(mConversion2);
      bool ok = true;
      if (to == kelClassString) {
        if (from == kelClassString)
          value.text = ft;
        else
          ok = defaultText(from, fi, fd, &value.text);
        // A string constant made by conversion may hold at most 255 characters, whether it came
        // from a string or a number.
        if (ok && value.text.size() > 255) ok = false;
      } else if (from == kelClassString) {
        ok = (to == kelClassDateTime || to == kelClassTime || to == kelClassDate || to == kelClassCurrency) &&
             parsedText(to, ft, &value.i, &value.d);
      } else if (to == kelClassNumber || to == kelClassCurrency) {
        // An integer source is widened: a literal 3 gives 3.0 for a Number or a Currency.
        value.d = real ? fd : (long double)fi;
      } else if (to == kelClassLogical) {
        // Any value but zero is True: 0.5 gives 1 and 0 gives 0.
        value.i = (real ? fd != 0 : fi != 0) ? 1 : 0;
      } else if (integer && (to == kelClassDate || to == kelClassLongInt || to == from)) {
        // The same number; a SmallInt keeps its class too.
        value.i = fi;
      } else {
        // Other pairs fail. A LongInt source does not narrow to SmallInt, and a Number source does
        // not become a LongInt, even when the value would fit.
        ok = false;
      }
      if (!ok) error(mConversion);
    } else if (tok.term == tIDENTIFIER && upperOf(tok.start, size_t(tok.end - tok.start)) == name) {
      error(mRecursiveConst);
    } else {
      next();
      error(mConstExpected);
    }
    // Looked up after the value is parsed, as that is when the name is finally entered. A constant
    // or type from an earlier pass may be overwritten if redeclarable allows it.
    Symbol* existing = current->find(name);
    Symbol* s = nullptr;
    if (existing && (existing->kind == kConst || existing->kind == kType) && redeclarable(kind, rs != nullptr)) {
      s = existing;
    } else {
      (void)nameTok;
      s = declare(name, kConst);
    }
    // Set again because a symbol taken over may have been a type until now.
    s->kind = kConst;
    s->type = value.type, s->i = value.i, s->d = value.d, s->text = value.text;
  }
  next();
}

// A type: a type name, a word looked up among the types only, DATABASE, QUERY or SQL, a record,
// an array or a dynamic array.
TypeRef Compiler::parseType(const std::string& declaring) {
  // The call recurses for array elements and record fields, so each level counts against the
  // nesting limit.
  const Nest nest(*this);
  const int t = tok.term;
  if (t == tTYPE_IDEN || t == tIDENTIFIER || t == tOBJECT_IDEN) {
    const std::string name = tok.upper();
    // declaring is handed down to elements and fields, so T = ARRAY[] T is caught as well as T =
    // T. An empty text, as variables and parameters pass, turns the test off.
    if (!declaring.empty() && name == declaring) {
      next();
      error(mRecursiveType);
    }
    Symbol* s = nullptr;
    // Goes from the innermost scope outward and skips symbols that are not types, so a variable of
    // the same name does not hide a type.
    for (const Scope* sc = current; sc && !s; sc = sc->parent) {
      auto range = sc->names.equal_range(name);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second->kind == kType) s = it->second.get();
      // A scope's imports count only when its own names had no such type.
      for (const Scope* imported : sc->imports)
        if (Symbol* f = s ? nullptr : imported->find(name); f && f->kind == kType) s = f;
    }
    if (!s) {
      // The system scope comes last, so a type declared in the source hides a system type of the
      // same name.
      Symbol* sys = system.find(name);
      if (sys && sys->kind == kType) s = sys;
    }
    next();
    if (!s) error(mTypeExpected);
    // The C classes are usable only in a request for the Uses section; elsewhere their names are
    // known but refused.
    if (kind != kelRequestUses && (s->type.classId == kelClassCWORD || s->type.classId == kelClassCLONG ||
                                   s->type.classId == kelClassCDOUBLE || s->type.classId == kelClassCPTR ||
                                   s->type.classId == kelClassCLONGDOUBLE || s->type.classId == kelClassCHANDLE))
      error(mCTypes);
    return s->type;
  }
  if (t == tDATABASE) return next(), TypeRef{kelClassDatabase, nullptr};
  if (t == tQUERY) return next(), TypeRef{kelClassQuery, nullptr};
  if (t == tSQL) return next(), TypeRef{kelClassSQL, nullptr};
  if (t == tARRAY || t == tDYNARRAY) {
    const bool dyn = t == tDYNARRAY;
    next();
    take(tLBRACK, mBracketOpen);
    // Stays 0 for a DYNARRAY and for an array written with empty brackets.
    int count = 0;
    if (!dyn && tok.term != tRBRACK) {
      std::int64_t n = 0;
      int cls = 0;
      if (tok.term == tNUMBER) {
        const std::uint32_t mark = here();
        parseNumber(false);
        code.resize(mark);
        n = lastLiteralInt, cls = lastLiteralClass;
      } else if (tok.term == tCONST_IDEN) {
        const Symbol* c = lookup(tok.upper());
        n = c->i, cls = c->type.classId;
        next();
      } else {
        syntaxError({tRBRACK});
      }
      // The class is tested before the range, since n means something only for an integer: a
      // constant of class Number keeps its value in d.
      if (cls != kelClassSmallInt && cls != kelClassLongInt) error(mConstWrongType);
      // An array holds 1 to 65535 elements; 0 and 65536 are refused.
      if (n < 1 || n > 65535) error(mConstRange);
      count = int(n);
    }
    take(tRBRACK, mBracketClose);
    TypeRef element = parseType(declaring);
    // Elements cannot be records or arrays themselves, so aggregates nest only through record
    // fields.
    if (element.classId == kelClassRecord || element.classId == kelClassArray || element.classId == kelClassDynArray)
      error(mNoAggregateElems);
    auto rec = std::make_unique<TypeRec>();
    rec->classId = dyn ? kelClassDynArray : kelClassArray;
    // Rounded up to a multiple of 4: a datum of 13 bytes gives (13 + 3) / 4 * 4 = 16.
    rec->size = (kelDatumSize(unsigned(rec->classId)) + 3) / 4 * 4;
    rec->element = element;
    rec->count = count;
    // The address is taken before the record moves into typeRecs. The move hands over ownership
    // and leaves the record where it is, so the reference holds as long as typeRecs keeps it.
    TypeRef r{rec->classId, rec.get()};
    typeRecs.push_back(std::move(rec));
    return r;
  }
  if (t == tRECORD) {
    next();
    auto rec = std::make_unique<TypeRec>();
    rec->classId = kelClassRecord;
    // The size of the record's own datum, not the sum of its fields.
    rec->size = (kelDatumSize(kelClassRecord) + 3) / 4 * 4;
    rec->members = std::make_unique<Scope>();
    while (tok.term != tENDRECORD) {
      std::vector<std::string> names;
      for (;;) {
        // The word TYPE is accepted as a field name although it is a keyword elsewhere.
        if (!isName(tok.term) && tok.term != tTYPE) syntaxError({tIDENTIFIER});
        names.push_back(tok.upper());
        next();
        if (!accept(tCOMMA)) break;
      }
      TypeRef ft = parseType(declaring);
      for (const std::string& n : names) {
        // Checked name by name as the fields are added, so a repeat within one comma list is found
        // as well as one from an earlier line. Names are in upper case, so a and A clash.
        for (const auto& f : rec->fields)
          if (f.first == n) error(mDuplicate);
        rec->fields.push_back({n, ft});
      }
    }
    next();
    TypeRef r{kelClassRecord, rec.get()};
    typeRecs.push_back(std::move(rec));
    return r;
  }
  next();
  error(mTypeExpected);
}

void Compiler::parseTypeBlock() {
  next();
  while (tok.term != tENDTYPE) {
    if (tok.term == tEOF) syntaxError({tENDTYPE});
    if (!isName(tok.term)) syntaxError({tIDENTIFIER});
    const std::string name = tok.upper();
    next();
    take(tEQ, mEqualExpected);
    // The name is passed along so that a type that refers to itself is refused.
    TypeRef t = parseType(name);
    // Looked up only after the type has been read; an existing constant or type can then be
    // replaced under the same rule as in a Const block.
    Symbol* existing = current->find(name);
    Symbol* s = (existing && (existing->kind == kConst || existing->kind == kType) && redeclarable(kind, rs != nullptr))
                    ? existing
                    : declare(name, kType);
    // A type taken over from an earlier pass keeps its record, which the routines declared
    // there refer to.
    if (!(s == existing && s->kind == kType && s->type == t)) s->type = t;
    s->kind = kType;
  }
  next();
}

void Compiler::parseVarBlock(bool local) {
  next();
  while (tok.term != tENDVAR) {
    if (tok.term == tEOF) syntaxError({tENDVAR});
    std::vector<std::string> names;
    for (;;) {
      if (!isName(tok.term)) syntaxError({tIDENTIFIER});
      names.push_back(tok.upper());
      next();
      if (!accept(tCOMMA)) break;
    }
    // Read once for the whole comma list, so arrays and records declared together share one
    // TypeRec.
    TypeRef t = parseType("");
    for (const std::string& n : names) {
      Symbol* existing = current->find(n);
      Symbol* s;
      // Leaves before declare and allocLocal, so the variable keeps its offset and gets no second
      // data entry.
      if (existing && existing->kind == kVar && !local && kind != kelRequestVar) {
        s = existing;  // a module variable seen again by a later pass
        continue;
      }
      s = declare(n, t.classId == kelClassRecord ? kRecVar : kVar);
      s->type = t;
      s->local = local && rs;
      // Space is reserved for module variables through the same call. Each variable also needs its
      // Datum entry, local in rs->data or global in moduleData, with the same offset and class.
      s->offset = allocLocal(sizeOf(t));
      Datum d{s->offset, t.classId, shapeImage(t)};
      if (s->local)
        rs->data.push_back(d);
      else
        moduleData.push_back(d);
    }
  }
  next();
}

// ---------------------------------------------------------------------------------------------
// Routines.
void Compiler::parseRoutine() {
  // Handles a routine in three stages: the header goes into a new Routine, that is matched with
  // one declared by an earlier pass, and then the body is compiled into whichever Routine was
  // chosen. The header pass stops after the second stage.
  const bool isMethod = tok.term == tMETHOD;
  if (kind != kelRequestCalcField) {
    // Procedures are accepted in the header pass, in a method body's source and in the Proc
    // section's body pass; elsewhere the keyword is misplaced.
    if (!isMethod && !(kind == kelRequestHeaders || kind == kelRequestMethodBody || kind == kelRequestProcBody))
      error(mProcHere);
    if (isMethod && (!(kind == kelRequestHeaders || kind == kelRequestMethodBody || kind == kelRequestCalcField) ||
                     kind == kelRequestProcBody || methodId == 27)) {
      next();
      error(mMethodHere);
    }
    next();
  }
  // TYPE and CREATE may name a routine although they are keywords.
  if (!isName(tok.term) && tok.term != tTYPE && tok.term != tCREATE) syntaxError({tIDENTIFIER});
  // Kept for messages that should point at the header, and because its start is where the header
  // text compared below begins.
  const Token nameTok = tok;
  const std::string name = tok.upper();
  {
    // A clash counts only within the current scope; a name that means something else further out
    // may be used for a routine.
    const Symbol* s = lookup(name);
    if (s && s->kind != kRoutine && current->find(name)) error(mIdentExpected);
  }
  next();
  if (tok.term != tLPAREN) internalError(isMethod ? "SetMethod" : "SetProcedure");
  next();
  auto r = std::make_unique<Routine>();
  r->method = isMethod;
  r->owner = isMethod ? self : nullptr;
  r->requestMethodId = methodId;
  r->name = name;
  argListDepth = 0;
  while (tok.term != tRPAREN) {
    Param p;
    if (accept(tVAR))
      p.mode = 1;
    else if (accept(tCONST))
      p.mode = 2;
    if (!isName(tok.term)) syntaxError({tIDENTIFIER});
    p.name = tok.upper();
    next();
    p.type = parseType("");
    // Classes beyond kelClassRecord cannot be passed by value; their parameter needs VAR or CONST.
    if (p.mode == 0 && p.type.classId > kelClassRecord) error(mByValue);
    r->params.push_back(p);
    // Tested after the parameter is added, so 30 are accepted and the 31st raises the message.
    if (r->params.size() > 30) error(mTooManyParams);
    if (tok.term == tRPAREN) break;
    // After a parameter's type: ")" or ",", and ")" comes first.
    if (tok.term != tCOMMA) syntaxError({tRPAREN, tCOMMA});
    next();
  }
  // A built-in event method keeps its header: the text from the name to the closing
  // parenthesis equals the prototype but for blanks and letter case.
  if (isMethod && builtIn && methodId >= 0 && methodId <= 32 && methodId != 27 && kind != kelRequestCalcField) {
    char proto[256];
    if (!LoadMethodPrototype(methodId, proto, sizeof proto)) internalError("Can't find Prototype");
    auto squeezed = [](const char* b, const char* e) {
      std::string r;
      for (const char* p = b; p < e; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != 26)
          r += char(upperByte(static_cast<unsigned char>(*p)));
      return r;
    };
    // This has to run while tok is still the closing parenthesis, since tok.end marks the end of
    // the header text.
    const char* open = std::strchr(nameTok.start, '(');
    if (!open || open - nameTok.start > 80 ||
        squeezed(nameTok.start, tok.end) != squeezed(proto, proto + std::strlen(proto)))
      errorAt(mBuiltinHeader, nameTok);
  }
  // The parameter list ends here; in the header pass what follows the result type is filler.
  next();
  // Set only after the token behind the parenthesis has been read, so a result type is still
  // scanned as a proper word.
  if (kind == kelRequestHeaders) headerScan = true, inRoutine = true;
  if (tok.term == tTYPE_IDEN || tok.term == tDATABASE || tok.term == tQUERY || tok.term == tSQL) {
    r->hasResult = true;
    r->result = parseType("");
    // A result may be of a class up to kelClassRecord, or a CWORD; larger classes cannot be
    // returned.
    if (r->result.classId > kelClassRecord && r->result.classId != kelClassCWORD) error(mReturnType);
    if (isMethod && builtIn && methodId >= 0 && methodId <= 32 && methodId != 27) error(mBuiltinResult);
  } else if (kind == kelRequestHeaders && tok.term != tPROC && tok.term != tMETHOD && tok.term != tEOF) {
    // No result type followed, so the word already read belongs to the body and is skipped with
    // it.
    tok.term = tDUMMY;
  }
  std::vector<std::uint8_t> classes, modes;
  for (const Param& p : r->params)
    classes.push_back(std::uint8_t(p.type.classId)), modes.push_back(std::uint8_t(p.mode));
  // The mangled name combines the name with the parameter classes, their modes and the result
  // class. It decides whether two headers mean the same routine; routines of one name that differ
  // in those are separate.
  MangleMethodName(&r->mangled, name.c_str(), classes.data(), modes.data(), int(r->params.size()),
                   r->hasResult ? r->result.classId : 0);
  // An earlier pass may have declared this routine already. The body of a method whose header
  // pass gave its symbol is that method's, and its header must still be the one declared.
  Routine* routine = nullptr;
  if (kind == kelRequestMethodBody && isMethod && currentMethod) {
    routine = currentMethod->routine;
    // The body must not change the header: its parameters, modes and result have to match those
    // from the header pass.
    if (routine->mangled != r->mangled) errorAt(mParamMismatch, nameTok);
  }
  for (auto range = current->names.equal_range(name); range.first != range.second && !routine; ++range.first) {
    Symbol* s = range.first->second.get();
    // Methods of different objects of the document are different routines of one name.
    if (s->kind == kRoutine && s->routine->mangled == r->mangled && (!isMethod || s->routine->owner == r->owner))
      routine = s->routine;
  }
  // An entry of 0 or more means that the body is already compiled. So a second header in the
  // header pass and a second body in a later pass are both refused.
  if (routine && (kind == kelRequestHeaders || routine->entry >= 0)) error(mOverload);
  // When an earlier declaration was found, r is dropped on return; the code below therefore reads
  // routine and not r.
  if (!routine) {
    Symbol* s = declare(name, kRoutine);
    r->symbol = s;
    // The symbol and the local variable take the raw address first; routines then becomes the
    // owner.
    s->routine = r.get();
    routine = r.get();
    routines.push_back(std::move(r));
  }
  lastRoutine = routine;
  (void)nameTok;
  if (kind == kelRequestHeaders) {
    // The body is filler in the header pass.
    inRoutine = true;
    while (tok.term == tDUMMY) next();
    inRoutine = false;
    return;
  }
  // The body.
  inRoutine = true;
  routineHasResult = routine->hasResult;
  // The first body token was scanned before routineHasResult was set, so a RETURN at that place is
  // switched by hand to the form that fits.
  if (tok.term == tRETURN && !routineHasResult) tok.term = tHRETURN;
  if (tok.term == tHRETURN && routineHasResult) tok.term = tRETURN;
  // Has to come before the scope is built, which is attached to rs.
  beginRoutine(routine);
  rs->scope = std::make_unique<Scope>();
  rs->scope->parent = current;
  current = rs->scope.get();
  // Every argument takes one 4-byte word, and a method has one more for its object. With two
  // parameters in a method, words is 3: the object lies at 16, the parameters at 12 and 8.
  const int words = int(routine->params.size()) + (routine->method ? 1 : 0);
  int slot = 0;
  if (routine->method) {
    Symbol* self = declare("METHOD_SELF", kVar);
    // The object is the first word and so has the highest offset; unlike the parameters it is held
    // directly, not by reference.
    self->local = true, self->byRef = false, self->offset = 4 * words + 4,
    self->type = TypeRef{kelClassUIObject, nullptr};
    ++slot;
  }
  for (const Param& p : routine->params) {
    Symbol* v = declare(p.name, p.type.classId == kelClassRecord ? kRecVar : kVar);
    // Parameters are reached through a reference in all three modes; CONST adds only the ban on
    // assignment.
    v->local = true, v->byRef = true, v->type = p.type, v->readOnly = p.mode == 2;
    v->offset = 4 * (words - slot) + 4;
    ++slot;
  }
  // The word after the header was classified before the parameters were declared.
  if (isNameTerm(tok.term)) tok.term = classify(tok);
  // With inside set, the blocks declare into the routine's scope and may appear in any request
  // kind that has a body.
  parseDeclBlocks(true);
  parseStatements({});
  const int closer = kind == kelRequestCalcField ? tQWIIDFAQQWWZZZ : (routine->method ? tENDMETHOD : tENDPROC);
  const int msg = routine->method ? mEndMethod : mEndProc;
  if (tok.term != closer) {
    // Outside the calculated-field form, another closing keyword or the end of the source gives
    // the ENDPROC or ENDMETHOD message; tokens such as ELSE or CASE go on to the syntax error.
    if (kind != kelRequestCalcField &&
        (tok.term == tENDMETHOD || tok.term == tENDPROC || isClosingKeyword(tok.term) || tok.term == tEOF)) {
      next();
      error(msg);
    }
    if (kind == kelRequestCalcField) error(mCase);
    syntaxError({tIDENTIFIER, closer});
  }
  // Moved back before endRoutine, because current points at a scope that rs owns.
  current = current->parent;
  endRoutine();
  inRoutine = false;
  routineHasResult = false;
  // Read last, when the scope and the flags are those of the module again, so the word after the
  // routine is classified outside it.
  next();
}

// ---------------------------------------------------------------------------------------------
// Statements.
void Compiler::parseStatements(std::initializer_list<int>) {
  while (!atCloser()) {
    parseStatement();
    // Temporaries live for one statement; what has to last longer, such as the limits of a FOR
    // loop, is placed with allocLocal.
    releaseTemps();
  }
}

void Compiler::requireCondition(const Value& v) {
  const int c = v.type.classId;
  // AnyType and UIObject are accepted beside Logical; other classes are refused before a
  // conditional jump is emitted.
  if (c != kelClassLogical && c != kelClassAnyType && c != kelClassUIObject) error(mIncompatible);
}

Symbol* Compiler::implicitVariable(const Token& t) {
  const std::string name = t.upper();
  // An unknown name gives a warning and not an error: compilation goes on with an AnyType
  // variable.
  warning(mNotDeclared, t.text());
  // Inside a routine the name belongs to the current scope, so it ends with the routine; outside
  // it joins the module.
  Symbol* v = declare(name, kVar, rs ? current : module);
  v->type = TypeRef{kelClassAnyType, nullptr};
  v->local = rs != nullptr;
  v->offset = allocLocal(sizeOf(v->type));
  Datum d{v->offset, kelClassAnyType, {}};
  if (v->local)
    rs->data.push_back(d);
  else
    moduleData.push_back(d);
  return v;
}

void Compiler::parseStatement() {
  if (!rs) internalError("genstart");
  // There is one mark for each code offset. If the statement before emitted nothing, its mark is
  // reused and takes this line, so an offset never maps to two lines.
  if (lineMarks.empty() || lineMarks.back().code != here())
    lineMarks.push_back({here(), std::uint32_t(tok.line)});
  else
    lineMarks.back().line = std::uint32_t(tok.line);
  // Blocks come back here for their inner statements, so this is what limits their depth.
  const Nest nest(*this);
  switch (tok.term) {
    case tIF: return parseIf();
    case tWHILE: return parseWhile();
    case tFOR: return parseFor();
    case tSWITCH: return parseSwitch();
    case tTRY: return parseTry();
    case tRETURN: return parseReturn(false);
    case tHRETURN: return parseReturn(true);
    case tSCAN: return parseScan();
    case tFOREACH: return parseForEach();
    case tSORT: return parseSort();
    case tQUITLOOP:
    case tLOOP: {
      const bool quit = tok.term == tQUITLOOP;
      next();
      if (rs->loops.empty()) error(quit ? mBreakOutside : mLoopOutside);
      LoopRec& l = rs->loops.back();
      // Ends the try blocks opened inside the loop before leaving it. With three open and tryDepth
      // 1, records 3 and 2 are ended and the first stays. One already in its ONFAIL part is passed
      // over, since it needs no ENDTRY.
      for (size_t k = rs->tries.size(); k > l.tryDepth; --k)
        if (!rs->tries[k - 1].inOnfail) emitEndTry(std::int16_t(rs->tries[k - 1].record));
      if (quit) {
        l.exits.push_back(jumpForward(opJump));
      } else if (l.continueAt >= 0) {
        // WHILE and FOREACH know their continuation point before the body, so the jump can go
        // straight back.
        jumpBack(std::uint32_t(l.continueAt));
      } else {
        // FOR and SCAN place that point after the body; the jump is noted and patched there.
        l.continues.push_back(jumpForward(opJump));
      }
      return;
    }
    case tRETRY: {
      next();
      // Valid only while the innermost try is in its ONFAIL part.
      if (rs->tries.empty() || !rs->tries.back().inOnfail) error(mKeyword);
      emitClearErr();
      // Returns to the code offset before the TRY instruction, so the protected block is entered
      // afresh, with the error cleared first.
      jumpBack(rs->tries.back().tryAt);
      return;
    }
    case tENABLEDEFAULT:
    case tDISABLEDEFAULT:
    case tDODEFAULT:
    case tPASSEVENT: return parseEventStatement(tok.term);
    case tINDEX: return parseIndex();
    case tSWITCHMENU: return parseSwitchMenu();
    case tIDENTIFIER: {
      const Token nameTok = tok;
      next();
      if (tok.term == tEQ) {
        // Declared before the token after "=" is read, so in x = x + 1 the x on the right is
        // already a variable.
        Symbol* v = implicitVariable(nameTok);
        next();
        Value target{v->type, v, true, true, false, here()};
        // The reference is pushed ahead of the value: emitAssign expects the target below it.
        pushRef(v);
        Value value = parseExpr();
        emitAssign(target, value);
        return;
      }
      if (tok.term == tLPAREN) {
        Value v = parseBuiltinCall(nameTok, true);
        // A call used as a statement has to drop its result; one without a value left nothing to
        // pop.
        if (!v.noValue) emitPopTemp();
        return;
      }
      error(mEqualExpected);
    }
    default: break;
  }
  if (tok.term == tVAR_IDEN || tok.term == tREC_IDEN || tok.term == tPROC_IDEN || tok.term == tTYPE_IDEN ||
      tok.term == tCONST_IDEN || tok.term == tOBJECT_IDEN || tok.term == tLPAREN || tok.term == tQUOTE2) {
    // Set only while the left side is read, so that the right side is parsed as a plain value
    // again.
    assignTarget = true;
    Value target = parseOperand();
    assignTarget = false;
    if (tok.term == tEQ) {
      next();
      // CREATE, QUERY and SQL after "=" are not expressions; they must be caught before parseExpr
      // and get the target to store into.
      if (tok.term == tCREATE) return parseCreate(target);
      if (tok.term == tQUERY || tok.term == tSQL) return parseQueryBlock(target, tok.term == tSQL);
      Value value = parseExpr();
      emitAssign(target, value);
      return;
    }
    // Without "=" only a call can stand as a statement; a bare variable or constant is refused.
    if (target.isCall) {
      if (!target.noValue) emitPopTemp();
      return;
    }
    error(mEqualExpected);
  }
  syntaxError({tIDENTIFIER, tVAR_IDEN, tIF, tWHILE, tFOR});
}

void Compiler::parseIf() {
  next();
  Value c = parseExpr();
  requireCondition(c);
  if (tok.term != tTHEN) {
    // A name where THEN should be gets the THEN message; other tokens get the general syntax
    // error.
    if (isName(tok.term)) {
      next();
      error(mThen);
    }
    syntaxError({tTHEN});
  }
  next();
  releaseTemps();
  // Holds the jump that still needs a target. At first it is the one taken when the condition is
  // false; with an ELSE, the jump at the end of the THEN part replaces it.
  std::uint32_t pending = jumpForward(opJumpZ);
  parseStatements({});
  if (tok.term == tELSE) {
    next();
    // Emitted before pending is patched, so a false condition lands behind this jump, at the start
    // of the ELSE part.
    const std::uint32_t over = jumpForward(opJump);
    patchHere(pending);
    pending = over;
    parseStatements({});
  }
  closeKeyword(tENDIF, mEndIf);
  patchHere(pending);
}

void Compiler::parseWhile() {
  next();
  // Taken before the condition, so the condition is evaluated again on each round.
  const std::uint32_t top = here();
  Value c = parseExpr();
  requireCondition(c);
  releaseTemps();
  const std::uint32_t exit = jumpForward(opJumpZ);
  rs->loops.push_back(LoopRec{});
  rs->loops.back().continueAt = std::int32_t(top);
  rs->loops.back().tryDepth = rs->tries.size();
  parseStatements({});
  closeKeyword(tENDWHILE, mEndWhile);
  // Emitted before the exits are patched: these must land behind the backward jump or the loop
  // would not end.
  jumpBack(top);
  patchHere(exit);
  for (std::uint32_t at : rs->loops.back().exits) patchHere(at);
  rs->loops.pop_back();
}

// The control variable of a FOR or FOREACH loop: a declared variable, or a new name that is
// declared implicitly.
Symbol* Compiler::parseLoopVariable() {
  // A known variable keeps its class; a new one becomes an AnyType, which the callers have to
  // accept.
  if (tok.term == tVAR_IDEN) {
    Symbol* v = lookup(tok.upper());
    next();
    return v;
  }
  if (tok.term != tIDENTIFIER) syntaxError({tVAR_IDEN});
  const Token t = tok;
  next();
  return implicitVariable(t);
}

// The code runs in this order: start value, limit and step into temporaries, test at top, body,
// step, jump back to top. Changing the order changes which parts are evaluated again.
void Compiler::parseFor() {
  next();
  Symbol* v = parseLoopVariable();
  if (v->readOnly) error(mAssignConst);
  const Value control{v->type, v, true, true};
  const int cc = scalarOf(v->type.classId);
  // Without FROM the variable starts with the value it already has.
  if (accept(tFROM)) {
    pushRef(v);
    Value from = parseExpr();
    emitAssign(control, from);
  }
  // Evaluates an expression once and keeps it under its scalar class. Later changes to variables
  // used in it therefore do not alter the limit or the step.
  auto intoTemp = [&](Value& kept) {
    Value e = parseExpr();
    // The value is kept in a temporary of its class for the whole loop.
    TypeRef t{scalarOf(e.type.classId), nullptr};
    const std::int32_t at = allocLocal(sizeOf(t));
    rs->data.push_back(Datum{at, t.classId, {}});
    // Unlike in an assignment, the value is already there when the reference is pushed, which is
    // why emitStore is used and not emitAssign.
    emitPushRefStack(at);
    emitStore(t.classId, e.type.classId, false);
    kept = Value{t};
    kept.sym = nullptr;
    return at;
  };
  Value endV, stepV;
  std::int32_t endAt = 0, stepAt = 0;
  bool hasTo = false, hasStep = false;
  if (accept(tTO)) hasTo = true, endAt = intoTemp(endV);
  if (accept(tSTEP)) hasStep = true, stepAt = intoTemp(stepV);
  releaseTemps();
  // Placed after the TO and STEP code, so a round repeats only the comparison.
  const std::uint32_t top = here();
  std::uint32_t exit = 0;
  // Without TO there is no comparison and no exit jump; the loop then ends by QUITLOOP, a RETURN
  // or a failure.
  if (hasTo) {
    std::vector<std::uint8_t> args{std::uint8_t(cc), std::uint8_t(endV.type.classId)};
    if (hasStep) args.push_back(std::uint8_t(stepV.type.classId));
    int dispatch = 0, result = 0, flags = 0;
    // The comparison is chosen by the classes of the variable, the limit and, if given, the step;
    // a combination unknown to the library is a type error.
    if (lookupMethod("KEL$FORCOMPARE", args, &dispatch, &result, &flags) != 0) error(mInvalidType);
    // Procedure arguments: the first on top.
    if (hasStep) emitPushRefStack(stepAt);
    emitPushRefStack(endAt);
    pushRef(v);
    // The first number is the size of the arguments: two references of 4 bytes make 8, and a step
    // adds a third to make 12.
    emitForCompare(hasStep ? 12 : 8, dispatch, 0);
    // The exit target is the last 4 bytes of the instruction just emitted, so its place is found
    // by going back 4.
    exit = here() - 4;
  }
  rs->loops.push_back(LoopRec{});
  rs->loops.back().tryDepth = rs->tries.size();
  parseStatements({});
  closeKeyword(tENDFOR, mEndFor);
  // Fetched after the body, when nested loops have removed their own records and back() is this
  // loop again.
  LoopRec& l = rs->loops.back();
  // The continuation is the step code, so a LOOP statement still advances the variable before the
  // next test.
  l.continueAt = std::int32_t(here());
  for (std::uint32_t at : l.continues) patchHere(at);
  int slot = 0, result = 0;
  // With STEP the operator takes the variable and the stored step; without it the second class is
  // 0 and the one-operand form is called.
  if (hasStep) {
    if (!lookupOperator(21, cc, stepV.type.classId, &slot, &result)) error(mIncompatible);
    pushRef(v);
    emitPushRefStack(stepAt);
    emitCallTWO(slot, 0);
  } else {
    if (!lookupOperator(21, cc, 0, &slot, &result)) error(mIncompatible);
    pushRef(v);
    emitCallONE(slot, 0);
  }
  jumpBack(top);
  if (hasTo) patchHere(exit);
  for (std::uint32_t at : rs->loops.back().exits) patchHere(at);
  rs->loops.pop_back();
}

void Compiler::parseSwitch() {
  next();
  std::vector<std::uint32_t> ends;
  std::uint32_t pending = 0;
  bool havePending = false;
  while (tok.term == tCASE) {
    next();
    if (calc) ++calc->caseNumber;
    if (havePending) {
      // Ends the body of the previous CASE, and is emitted only when another branch follows.
      // Patching pending after it makes a false condition land at the new branch.
      ends.push_back(jumpForward(opJump));
      patchHere(pending);
    }
    Value c = parseExpr();
    // Each condition is tested in turn and the first true one wins, as its body ends with a jump
    // past the rest.
    requireCondition(c);
    releaseTemps();
    if (tok.term != tCOLON) {
      next();
      error(mColon);
    }
    next();
    pending = jumpForward(opJumpZ);
    havePending = true;
    parseStatements({});
  }
  if (tok.term == tOTHERWISE) {
    next();
    // Clearing havePending matters: the false jump of the last CASE now leads here and must not be
    // patched again at the end.
    if (havePending) {
      ends.push_back(jumpForward(opJump));
      patchHere(pending);
      havePending = false;
    }
    if (tok.term != tCOLON) {
      next();
      error(mColon);
    }
    next();
    parseStatements({});
  }
  // Catches, for example, a CASE after OTHERWISE or a statement right after SWITCH; a wrong
  // closing keyword is left to closeKeyword.
  if (tok.term != tENDSWITCH && !isClosingKeyword(tok.term) && tok.term != tEOF) {
    next();
    error(mCase);
  }
  closeKeyword(tENDSWITCH, mEndSwitch);
  // Without OTHERWISE, a false last condition simply goes to the end of the statement.
  if (havePending) patchHere(pending);
  for (std::uint32_t at : ends) patchHere(at);
}

void Compiler::parseTry() {
  next();
  TryRec t;
  t.record = allocLocal(4);
  t.tryAt = here();
  // Emitted with target 0; the last 4 bytes are its ONFAIL address, patched once the protected
  // block has been compiled.
  emitTry(std::int16_t(t.record), 0);
  t.onfailOperand = here() - 4;
  rs->tries.push_back(t);
  parseStatements({});
  // A try block has no message of its own for a wrong closing keyword: the first acceptable
  // terminal, a statement's identifier, chooses it.
  if (tok.term != tONFAIL) syntaxError({tIDENTIFIER, tONFAIL});
  next();
  // A block that did not fail jumps over the handler to the ENDTRY at the end.
  const std::uint32_t over = jumpForward(opJump);
  patchHere(rs->tries.back().onfailOperand);
  // From here on QUITLOOP, LOOP and RETURN emit no ENDTRY for this record, and RETRY becomes
  // valid.
  rs->tries.back().inOnfail = true;
  parseStatements({});
  if (tok.term != tENDTRY) syntaxError({tIDENTIFIER, tENDTRY});
  next();
  emitClearErr();
  // The handler's path skips the ENDTRY that follows, which belongs to the path without failure.
  // The 3 has to match the length of that instruction.
  emitJump(3);
  patchHere(over);
  emitEndTry(std::int16_t(t.record));
  rs->tries.pop_back();
}

void Compiler::parseReturn(bool bare) {
  next();
  Routine* r = rs->routine;
  if (!bare) {
    if (!r->hasResult) error(mReturnInProc);
    // The place for the result is passed by the caller, behind the arguments. Its reference goes
    // first, as in any assignment.
    emitPushValRef(rs->argBytes + 8);
    Value target{r->result, nullptr, true};
    Value value = parseExpr();
    // Tested before the class check, so a call without a result gets its own message and not the
    // one about the return class.
    if (value.noValue) error(noValueMessage(value));
    if (!canStore(r->result.classId, value.type.classId)) error(mReturnValue);
    emitAssign(target, value);
    rs->returned = true;
  }
  // Leaving the routine ends the open try blocks from the innermost outward, and not just those
  // inside a loop as QUITLOOP does.
  for (size_t k = rs->tries.size(); k > 0; --k)
    if (!rs->tries[k - 1].inOnfail) emitEndTry(std::int16_t(rs->tries[k - 1].record));
  // Returns do not leave on the spot; the jump is noted in rs->returns to get its target later.
  rs->returns.push_back(jumpForward(opJump));
}

void Compiler::parseScan() {
  next();
  if (tok.term != tVAR_IDEN) syntaxError({tVAR_IDEN});
  Symbol* v = lookup(tok.upper());
  next();
  if (v->type.classId != kelClassTCursor) error(mExpectTCursor);
  // Each use emits a fresh push of the cursor, so it must be called exactly where the argument is
  // wanted.
  auto cursor = [&]() {
    const std::uint32_t at = here();
    pushRef(v);
    Value c{v->type, v, !v->readOnly, true, false, at};
    return c;
  };
  // Home first (its answer dropped), then the end-of-table test at the loop top.
  {
    // Noted before cursor() emits its push, so it marks the start of the whole call.
    const std::uint32_t at = here();
    if (callIntrinsicProc("KEL$HOME", {cursor()}, false, 0, at) != kelClassLogical)
      internalError("In GenScanMethodCall");
  }
  releaseTemps();
  const std::uint32_t top = here();
  if (callIntrinsicProc("KEL$EOT", {cursor()}, true, 0, top) != kelClassLogical) internalError("In GenScanMethodCall");
  {
    // KEL$EOT answers True at the end of the table: the loop goes on while it is False.
    int slot = 0, result = 0;
    // The answer is inverted because the exit jump is taken on zero: at the end of the table True
    // becomes False and the loop is left.
    if (!lookupOperator(20, kelClassLogical, kelClassLogical, &slot, &result)) internalError("In GenScanMethodCall");
    const std::int32_t t = temp(TypeRef{result, nullptr});
    emitCallTempONE(t, slot, result);
  }
  const std::uint32_t exit = jumpForward(opJumpZ);
  std::uint32_t skip = 0;
  bool hasFor = false;
  if (accept(tFOR)) {
    Value c = parseExpr();
    // Stricter than requireCondition: a UIObject is not accepted as a record filter.
    if (c.type.classId != kelClassLogical && c.type.classId != kelClassAnyType) error(mIncompatible);
    skip = jumpForward(opJumpZ);
    hasFor = true;
  }
  if (tok.term != tCOLON) {
    next();
    error(mColon);
  }
  next();
  releaseTemps();
  rs->loops.push_back(LoopRec{});
  rs->loops.back().tryDepth = rs->tries.size();
  parseStatements({});
  closeKeyword(tENDSCAN, mEndScan);
  LoopRec& l = rs->loops.back();
  // The continuation is the step to the next record, so LOOP moves the cursor on instead of
  // meeting the same record again.
  l.continueAt = std::int32_t(here());
  for (std::uint32_t at : l.continues) patchHere(at);
  // A record that fails the FOR condition skips the body but joins here, before the move to the
  // next record.
  if (hasFor) patchHere(skip);
  {
    const std::uint32_t at = here();
    if (callIntrinsicProc("KEL$NEXTRECORD", {cursor()}, false, 0, at) != kelClassLogical)
      internalError("In GenScanMethodCall");
  }
  jumpBack(top);
  patchHere(exit);
  for (std::uint32_t at : rs->loops.back().exits) patchHere(at);
  rs->loops.pop_back();
}

void Compiler::parseForEach() {
  next();
  Symbol* v = parseLoopVariable();
  // A name declared by its use here is an AnyType and passes; other declared classes than String
  // and AnyType are refused.
  if (v->type.classId != kelClassString && v->type.classId != kelClassAnyType) error(mStringOrAny);
  if (tok.term != tIN) {
    next();
    error(mIn);
  }
  next();
  if (tok.term != tVAR_IDEN) syntaxError({tVAR_IDEN});
  Symbol* c = lookup(tok.upper());
  next();
  if (c->type.classId != kelClassDynArray) error(mExpectDynArray);
  // The hidden iterator, set on the collection.
  const std::int32_t it = allocLocal(sizeOf(TypeRef{kelClassDynIterator, nullptr}));
  // The hidden iterator needs a data entry like a declared variable, as it is a class value in the
  // routine's storage.
  rs->data.push_back(Datum{it, kelClassDynIterator, {}});
  Value iter{TypeRef{kelClassDynIterator, nullptr}};
  iter.assignable = true;
  {
    // Marks the start of the call's code, before the iterator and then the collection are pushed.
    iter.codeStart = here();
    emitPushRefStack(it);
    Value coll{c->type, c, true, true, false, here()};
    pushRef(c);
    callIntrinsicProc("KEL$SETITERATOR", {iter, coll}, false, 0, iter.codeStart);
  }
  // Loop top: the next key into the loop variable, or the exit.
  const std::uint32_t top = here();
  int dispatch = 0, result = 0, flags = 0;
  // Both arguments are passed by reference, since the call advances the iterator and fills the
  // loop variable.
  if (lookupMethod("KEL$NEXTITERATOR",
                   {std::uint8_t(kelClassDynIterator | kelVarClassBit), std::uint8_t(v->type.classId | kelVarClassBit)},
                   &dispatch, &result, &flags) != 0 ||
      (flags & kelMethodVirtual))
    error(mExpectSmallLong);
  pushRef(v);
  emitPushRefStack(it);
  // Uses the same instruction as the FOR test: two references make 8 bytes, and its last 4 bytes
  // hold the exit address.
  emitForCompare(8, dispatch, 0);
  const std::uint32_t exit = here() - 4;
  rs->loops.push_back(LoopRec{});
  // Fetching the next key happens at the top, so LOOP can jump straight there.
  rs->loops.back().continueAt = std::int32_t(top);
  rs->loops.back().tryDepth = rs->tries.size();
  parseStatements({});
  closeKeyword(tENDFOREACH, mEndForEach);
  jumpBack(top);
  patchHere(exit);
  for (std::uint32_t at : rs->loops.back().exits) patchHere(at);
  rs->loops.pop_back();
}

// SORT source { ON field [D] { , field [D] } | TO destination } ENDSORT, as calls of the sort
// procedures of the class library.
void Compiler::parseSort() {
  next();
  // Emits one library call whose argument, if any, has just been pushed by parseExpr. A failed
  // lookup is an internal error because the callers have already checked the argument's class.
  auto call = [&](const char* name, const Value* arg) {
    std::vector<std::uint8_t> args;
    // The variable bit is set for an assignable argument, so a variable and a plain value can
    // resolve to different procedures.
    if (arg) args.push_back(std::uint8_t(arg->type.classId | (arg->assignable ? kelVarClassBit : 0)));
    int dispatch = 0, result = 0, flags = 0;
    if (lookupMethod(name, args, &dispatch, &result, &flags) != 0 || (flags & kelMethodVirtual)) internalError(name);
    emitCallProc(4 * args.size(), dispatch);
  };
  // Emitted before the source is parsed, so at run time the sort is opened before its settings
  // arrive.
  call("KEL$STARTSORT", nullptr);
  Value src = parseExpr();
  const int sc = src.type.classId;
  if (sc != kelClassTCursor && sc != kelClassTable && sc != kelClassAnyType && sc != kelClassString)
    error(mExpectTableTCursorString);
  call("KEL$SETSORTSRCTABLE", &src);
  releaseTemps();
  while (tok.term != tENDSORT) {
    // ON and a comma are treated alike: each introduces one field, so ON a, b D gives a ascending
    // and b descending.
    if (tok.term == tON || tok.term == tCOMMA) {
      next();
      Value f = parseExpr();
      const int fc = f.type.classId;
      if (fc != kelClassString && fc != kelClassSmallInt && fc != kelClassAnyType) error(mExpectStringSmallInt);
      bool descending = false;
      // Any kind of name is looked at, because a program may have its own variable, constant or
      // procedure called d; the text decides, not the meaning.
      if (tok.term == tIDENTIFIER || tok.term == tVAR_IDEN || tok.term == tCONST_IDEN || tok.term == tTYPE_IDEN ||
          tok.term == tPROC_IDEN || tok.term == tOBJECT_IDEN || tok.term == tREC_IDEN) {
        if (tok.end - tok.start != 1 || upperByte(static_cast<unsigned char>(*tok.start)) != 'D') {
          next();
          error(mSortD);
        }
        descending = true;
        next();
      }
      call(descending ? "KEL$SETSORTDESCENDING" : "KEL$SETSORTASCENDING", &f);
      releaseTemps();
      // Makes sure that the field ends cleanly, so a second word after D is reported here.
      if (tok.term != tCOMMA && tok.term != tON && tok.term != tTO && tok.term != tENDSORT) {
        next();
        error(mSortD);
      }
      continue;
    }
    // The destination may stand before or after the fields, as the loop takes the clauses in any
    // order.
    if (tok.term == tTO) {
      next();
      Value d = parseExpr();
      const int dc = d.type.classId;
      if (dc != kelClassTable && dc != kelClassAnyType && dc != kelClassString) error(mExpectTableString);
      call("KEL$SETSORTDESTTABLE", &d);
      releaseTemps();
      continue;
    }
    // Reached by any other token, including the end of the source, so the loop cannot run on
    // without ENDSORT.
    next();
    error(mSortD);
  }
  next();
  // Emitted after all settings, to close what KEL$STARTSORT opened.
  call("KEL$ENDSORT", nullptr);
}

}  // namespace kelcomp
