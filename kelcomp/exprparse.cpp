// The parser's expressions: the operators by precedence, numbers, calls of routines and of the
// built-in functions with their argument copies, indexing, iif and the operands.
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

// Precedence is the call chain: OR, AND, comparisons, plus and minus, then star, slash and
// percent, then the prefix operators, then one operand. Each level parses its operands with the
// next tighter one, so a + b * c reaches binary() as a plus the finished product.
Value Compiler::parseExpr() { return parseOr(); }

// Joins two operands whose code is already emitted back to back: l from l.codeStart to
// r.codeStart, r from there to here(). Nothing may be emitted between parsing r and this call, or
// the span of r would take it in.
Value Compiler::binary(int opKind, const Value& l, const Value& r) {
  const int lc = scalarOf(l.type.classId), rc = scalarOf(r.type.classId);
  int slot = 0, result = 0;
  // A call of a routine without a result can stand as an operand in the grammar; it is refused
  // here, the left one first.
  if (l.noValue || r.noValue) error(noValueMessage(l.noValue ? l : r));
  if (!lookupOperator(opKind, lc, rc, &slot, &result)) error(mIncompatible);
  // The left operand is the object of the operator's slot: it goes on top.
  if (l.pure && r.pure)
    swapSpans(l.codeStart, r.codeStart, here());
  else
    emitSwitchStack();
  // The result goes to a fresh temporary, and the new value starts where the left operand did, so
  // an enclosing operator or argument list can move the whole subexpression as one span.
  const std::int32_t t = temp(TypeRef{result, nullptr});
  emitCallTempTWO(t, slot, result);
  Value v;
  v.type = TypeRef{result, nullptr};
  v.codeStart = l.codeStart;
  return v;
}

Value Compiler::parseOr() {
  Value l = parseAnd();
  while (tok.term == tOR) {
    next();
    Value r = parseAnd();
    l = binary(12, l, r);
  }
  return l;
}

Value Compiler::parseAnd() {
  Value l = parseCompare();
  while (tok.term == tAND) {
    next();
    Value r = parseCompare();
    l = binary(11, l, r);
  }
  return l;
}

Value Compiler::parseCompare() {
  Value l = parseAdd();
  // Comparisons chain to the left like the other operators: a < b < c compares the result of a < b
  // with c, and compiles only if lookupOperator has an entry for those classes.
  for (;;) {
    int k = 0;
    switch (tok.term) {
      case tLT: k = 13; break;
      case tGT: k = 14; break;
      case tLE: k = 15; break;
      case tGE: k = 16; break;
      case tEQ: k = 17; break;
      case tNE: k = 18; break;
      default: return l;
    }
    next();
    Value r = parseAdd();
    l = binary(k, l, r);
  }
}

Value Compiler::parseAdd() {
  Value l = parseMul();
  while (tok.term == tPLUS || tok.term == tMINUS) {
    // The loop makes equal operators group to the left: a - b - c becomes (a - b) - c.
    const int k = tok.term == tPLUS ? 6 : 7;
    next();
    Value r = parseMul();
    l = binary(k, l, r);
  }
  return l;
}

Value Compiler::parseMul() {
  Value l = parseUnary();
  while (tok.term == tSTAR || tok.term == tSLASH || tok.term == tPERCENT) {
    const int k = tok.term == tSTAR ? 8 : tok.term == tSLASH ? 9 : 10;
    next();
    Value r = parseUnary();
    l = binary(k, l, r);
  }
  return l;
}

// Prefix NOT and minus bind to the one operand that follows; a minus before a literal folds
// into it.
Value Compiler::parseUnary() {
  const Nest nest(*this);
  if (tok.term == tMINUS || tok.term == tNOT) {
    const bool minus = tok.term == tMINUS;
    next();
    // The sign goes into parseNumber because the class depends on it: -32768 is a SmallInt, while
    // 32768 alone is a LongInt. Only the minus right before the literal folds, so in - -5 the
    // inner one gives the constant -5 and the outer one becomes an operator call.
    if (minus && (tok.term == tNUMBER || tok.term == tREAL)) return parseNumber(true);
    const std::uint32_t start = here();
    // The recursion takes one prefixed operand and no binary operator, so NOT a = b means (NOT a)
    // = b.
    Value v = parseUnary();
    if (v.noValue) error(noValueMessage(v));
    int slot = 0, result = 0;
    // The operator table is keyed by two classes; a prefix operator passes its one operand's class
    // for both.
    if (!lookupOperator(minus ? 19 : 20, scalarOf(v.type.classId), scalarOf(v.type.classId), &slot, &result))
      error(mUnary);
    const std::int32_t t = temp(TypeRef{result, nullptr});
    emitCallTempONE(t, slot, result);
    Value r;
    r.type = TypeRef{result, nullptr};
    r.codeStart = start;
    return r;
  }
  return parseOperand();
}

// Numeric literals: integers, hexadecimal patterns and reals, with the two minima.
Value Compiler::parseNumber(bool negative) {
  const Token t = tok;
  next();
  std::string text(t.start, t.end);
  int cls = 0;
  std::int64_t iv = 0;
  long double dv = 0;
  // Hexadecimal digits are a bit pattern. Up to 0x8000 they are read as 16 bits, so 0x8000 is the
  // SmallInt -32768; 0x8001 is the LongInt 32769 and 0xFFFFFFFF the LongInt -1.
  if (t.term == tNUMBER && text.size() > 1 && (text[1] == 'x' || text[1] == 'X')) {
    std::string digits = text.substr(2);
    size_t z = 0;
    while (z + 1 < digits.size() && digits[z] == '0') ++z;
    digits = digits.substr(z);
    // Leading zeros are gone by now, so 0x000000001 passes; at most eight digits are left, which
    // fit the 32 bits read below.
    if (digits.size() > 8) errorAt(mNumberBig, t);
    const std::uint32_t bits = std::uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
    if (bits < 32769u)
      cls = kelClassSmallInt, iv = std::int16_t(std::uint16_t(bits));
    else
      cls = kelClassLongInt, iv = std::int32_t(bits);
    if (negative) iv = -iv;
    // -0x8000 negates -32768 to 32768, which a SmallInt cannot hold, so the class widens to
    // LongInt.
    if (negative && cls == kelClassSmallInt && iv == 32768) cls = kelClassLongInt;
  } else if (t.term == tNUMBER) {
    size_t z = 0;
    while (z + 1 < text.size() && text[z] == '0') ++z;
    const std::string d = text.substr(z);
    // Between two strings of ten digits the text order is the numeric order, which holds only
    // because the leading zeros were stripped. 2147483649 becomes a Number; from 19 digits on the
    // literal is refused.
    if (d.size() > 10 || (d.size() == 10 && d > "2147483648")) {
      if (d.size() > 18) errorAt(mNumberLong, t);
      cls = kelClassNumber;
      dv = std::strtold(d.c_str(), nullptr);
      if (negative) dv = -dv;
    } else {
      const long long n = std::atoll(d.c_str());
      // The magnitudes 32768 and 2147483648 fit their smaller class only with a minus, so each is
      // settled by sign before the general rule below.
      if (n == 32768) {
        if (negative)
          cls = kelClassSmallInt, iv = -32768;
        else
          cls = kelClassLongInt, iv = 32768;
      } else if (n == 2147483648LL) {
        if (negative)
          cls = kelClassLongInt, iv = INT32_MIN;
        else
          cls = kelClassNumber, dv = 2147483648.0L;
      } else {
        // 32768 was handled above, so this test gives SmallInt up to 32767 and LongInt beyond it:
        // -40000 is a LongInt.
        cls = n < 32769 ? kelClassSmallInt : kelClassLongInt;
        iv = negative ? -n : n;
      }
    }
  } else {
    // A real: at most 18 significant digits before the exponent.
    const size_t e = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, e);
    int significant = 0;
    bool started = false, nonzero = false;
    for (char c : mantissa) {
      if (c < '0' || c > '9') continue;
      if (c != '0') started = true, nonzero = true;
      // Counting starts at the first nonzero digit and then includes zeros: 0.00123 has three
      // digits, 1.500 has four.
      if (started) ++significant;
    }
    if (significant > 18) errorAt(mNumberLong, t);
    // strtold sets errno only on failure, so an earlier value has to be cleared for the ERANGE
    // test to mean anything.
    errno = 0;
    dv = std::strtold(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(dv)) errorAt(mNumberBig, t);
    if (std::isinf(dv) || dv > 1.18973149535723176502e+4932L) errorAt(mNumberBig, t);
    // A zero result from nonzero digits is an underflow, as with 1e-9999; a literal written as
    // zero, such as 0.0 or 0e5, passes.
    if (dv == 0 && nonzero) errorAt(mNumberSmall, t);
    cls = kelClassNumber;
    if (negative) dv = -dv;
  }
  // The literal is also left in these members, since without rs no code is emitted that would
  // carry its value.
  lastLiteralClass = cls, lastLiteralInt = iv, lastLiteralReal = dv;
  Value v;
  v.type = TypeRef{cls, nullptr};
  v.codeStart = here();
  v.pure = true;
  v.isConstant = true;
  if (rs || kind != kelRequestConst) {
    if (rs) {
      const std::int32_t at = constant(cls, iv, dv, "");
      emitPushRefData(at);
    }
  }
  return v;
}

std::vector<Value> Compiler::parseArguments() {
  std::vector<Value> args;
  take(tLPAREN, mParenOpen);
  const bool savedTarget = assignTarget;
  // Inside an argument list an equals sign is a comparison. With the flag still set, parseIndexed
  // would take x[1] in f(x[1] = 2) for an element being assigned to.
  assignTarget = false;
  // While the depth is above zero, syntaxError answers a missing separator with mParenOrComma when
  // tOR is the first expected terminal.
  ++argListDepth;
  while (tok.term != tRPAREN) {
    Value a = parseExpr();
    if (a.noValue) error(noValueMessage(a));
    args.push_back(a);
    if (args.size() > 30) error(mTooManyArgs);
    if (tok.term == tRPAREN) break;
    if (tok.term != tCOMMA) syntaxError({tOR, tRPAREN, tCOMMA});
    next();
  }
  --argListDepth;
  assignTarget = savedTarget;
  next();
  return args;
}

// A built-in procedure of the class library (or a type name used as a conversion).
Value Compiler::parseBuiltinCall(const Token& nameTok, bool) {
  const std::uint32_t start = here();
  std::vector<Value> args = parseArguments();
  std::vector<std::uint8_t> classes;
  // Each argument is described by its class plus a bit for being assignable, which lets
  // lookupMethod tell a variable from a plain value where a parameter is passed by reference.
  for (const Value& a : args) classes.push_back(std::uint8_t(a.type.classId | (a.assignable ? kelVarClassBit : 0)));
  int dispatch = 0, result = 0, flags = 0;
  const std::string name = nameTok.upper();
  const int rc = lookupMethod(name.c_str(), classes, &dispatch, &result, &flags);
  if (rc == kelErrParameterMismatch) errorAt(mParamMismatch, nameTok);
  if (rc == kelErrNotByReference) errorAt(mParamMismatch, nameTok);
  if (rc != 0) errorAt(mUnknownIdent, nameTok);
  if (flags & kelMethodVirtual) errorAt(mUnknownIdent, nameTok);
  // Procedure arguments: the first on top, the result's temporary below them all.
  {
    std::vector<std::uint32_t> starts;
    for (const Value& a : args) starts.push_back(a.codeStart);
    reorderSpans(starts, here());
  }
  Value v;
  v.codeStart = start;
  v.isCall = true;
  v.builtIn = true;
  const bool hasResult = result != 0 && result != 255;
  std::int32_t t = 0;
  if (hasResult) {
    // The temporary's class is known only after the lookup, when the arguments are already
    // emitted, so its push is written last and then swapped in front of them.
    t = temp(TypeRef{result, nullptr});
    const std::uint32_t at = here();
    emitPushRefStack(t);
    swapSpans(start, at, here());
  }
  // A variable list: the count of its words right before the call, which takes them all.
  if (flags & kelMethodVarArgs) emitPushWord(args.size());
  emitCallProc(4 * args.size(), dispatch);
  if (hasResult) {
    emitPushRefStack(t);
    v.type = TypeRef{result, nullptr};
  } else {
    // A value marked this way may stand alone but not inside an expression: binary, parseUnary and
    // parseArguments each raise an error on it.
    v.noValue = true;
  }
  return v;
}

// The arguments against a routine's parameters: the count, then by passing mode.
bool Compiler::argumentsMatch(const Routine* c, const std::vector<Value>& args) {
  if (c->params.size() != args.size()) return false;
  bool ok = true;
  for (size_t i = 0; i < args.size() && ok; ++i) {
    const Param& p = c->params[i];
    // For an outside routine outsideArgument alone decides the match; the numbers it returns are
    // not used here.
    if (c->outside) {
      int selector = 0, kind = 0, words = 0;
      ok = outsideArgument(p, args[i], &selector, &kind, &words);
      continue;
    }
    const int ac = args[i].type.classId;
    if (p.mode == 0) {
      // By value, it is enough that the argument's class can be stored in the parameter's. The
      // other modes below need the same class, or an AnyType parameter with a class below 19, and
      // mode 1 also needs something assignable.
      ok = canStore(p.type.classId, ac);
    } else {
      ok = ac == p.type.classId || (p.type.classId == kelClassAnyType && ac < 19);
      if (p.mode == 1 && !args[i].assignable) ok = false;
      // Record types are compared only when both sides carry one, and then by their element.
      if (ok && p.type.rec && args[i].type.rec) ok = p.type.rec->element == args[i].type.rec->element;
    }
  }
  return ok;
}

// By-value arguments get a copy in a temporary of the parameter's class, right behind the
// argument's code; the arguments' code starts move with what is inserted before them.
void Compiler::emitArgumentCopies(const Routine* r, std::vector<Value>& args) {
  // Working from the last argument to the first keeps the earlier starts valid. Say A is at 100 to
  // 110, B at 110 to 120 and a copy takes 14 bytes: B's copy stays at 120, A's is emitted at 134
  // and swapped to 110, and B's start becomes 124.
  for (size_t i = args.size(); i-- > 0;) {
    const Param& p = r->params[i];
    if (p.mode != 0) continue;
    const std::uint32_t end = i + 1 < args.size() ? args[i + 1].codeStart : here();
    const std::uint32_t at = here();
    const std::int32_t t = temp(TypeRef{scalarOf(p.type.classId), p.type.rec});
    // The first push is the target of the store; the second leaves the temporary as the argument
    // in place of the original.
    emitPushRefStack(t);
    emitStore(scalarOf(p.type.classId), args[i].type.classId, false);
    emitPushRefStack(t);
    // Move the copy right behind its argument.
    const std::uint32_t added = here() - at;
    swapSpans(end, at, here());
    for (size_t k = i + 1; k < args.size(); ++k) args[k].codeStart += added;
  }
}

// A routine of the module: matched by name and argument list, called with opCall.
Value Compiler::parseCall(Symbol* procs, const Token& nameTok, bool) {
  const std::uint32_t start = here();
  std::vector<Value> args = parseArguments();
  Routine* r = nullptr;
  // Every overload visible under the name.
  std::vector<Routine*> candidates;
  // Scopes are walked from the innermost outwards and the first match below wins, without ranking:
  // an inner overload that merely accepts the arguments hides an outer one that fits exactly.
  for (const Scope* s = current; s; s = s->parent)
    for (auto range = s->names.equal_range(procs->name); range.first != range.second; ++range.first)
      if (range.first->second->kind == kRoutine) candidates.push_back(range.first->second->routine);
  for (Routine* c : candidates)
    if (argumentsMatch(c, args)) {
      r = c;
      break;
    }
  if (!r) errorAt(mParamMismatch, nameTok);
  // Outside routines leave here, before the copies, the result temporary and the self push, which
  // belong to calls within the module.
  if (r->outside) return emitOutsideCall(r, args, start);
  emitArgumentCopies(r, args);
  std::int32_t resultTemp = 0;
  if (r->hasResult) {
    resultTemp = temp(TypeRef{scalarOf(r->result.classId), r->result.rec});
    const std::uint32_t at = here();
    emitPushRefStack(resultTemp);
    swapSpans(start, at, here());
  }
  if (r->method) {
    const std::uint32_t at = here();
    emitPushRealSelf();
    // The 5 is the length of the result push just moved to start and must stay equal to what
    // emitPushRefStack emits. The order becomes result, self, arguments: with start at 200, the
    // result push fills 200 to 205 and self goes in at 205.
    swapSpans(r->hasResult ? start + 5 : start, at, here());
  }
  emitCall(0);
  // The call ends in its four-byte displacement, emitted as zero; this is the offset where it has
  // to be filled in.
  const std::uint32_t operand = here() - 4;
  // Every call is recorded, even of a routine already placed: code that is moved later (the
  // arguments of an enclosing call) carries its calls along, and kelFinish sets each displacement.
  r->callFixups.push_back(operand);
  Value v;
  v.codeStart = start;
  v.isCall = true;
  if (r->hasResult)
    v.type = r->result;
  else
    v.noValue = true;
  return v;
}

// An element of an Array or a DynArray: an element reference that can be read or assigned.
Value Compiler::parseIndexed(Value v) {
  const int c = v.type.classId;
  if (c != kelClassArray && c != kelClassDynArray) error(mArrayVar);
  next();
  const bool savedTarget = assignTarget;
  // The index is read even when the element itself is assigned to, so an equals sign inside the
  // brackets must compare and not select the store operator.
  assignTarget = false;
  Value index = parseExpr();
  assignTarget = savedTarget;
  // After the index expression an operator may follow too: OR comes first.
  if (tok.term != tRBRACK) syntaxError({tOR, tRBRACK});
  next();
  // An element assigned to is reached with the store operator (a DynArray makes a missing key
  // there); every other use reads it with the fetch operator, which raises on a missing key.
  const bool store = assignTarget && tok.term == tEQ;
  int slot = 0, result = 0;
  if (!lookupOperator(store ? 24 : 23, c, scalarOf(index.type.classId), &slot, &result)) error(mIncompatible);
  emitCallProp(slot, result);
  Value e;
  e.type = TypeRef{result, nullptr};
  // The element's span begins with the array's own code, so that moving it as an argument or
  // operand takes the array reference and the index along.
  e.codeStart = v.codeStart;
  e.assignable = true;
  return e;
}

Value Compiler::parseIif() {
  const std::uint32_t start = here();
  next();
  take(tLPAREN, mParenOpen);
  // Both branches store into this one temporary, whose AnyType class lets them have different
  // types.
  const std::int32_t t = temp(TypeRef{kelClassAnyType, nullptr});
  Value c = parseExpr();
  const int cc = c.type.classId;
  if (cc != kelClassLogical && cc != kelClassAnyType && cc != kelClassUIObject) error(mExpectLogical);
  if (tok.term != tCOMMA) {
    // error() reports at the last token when there is one, not at tok, so the scanner steps on
    // before the message is raised.
    next();
    error(mComma);
  }
  next();
  const std::uint32_t second = jumpForward(opJumpZ);
  Value target{TypeRef{kelClassAnyType, nullptr}, nullptr, true};
  auto branch = [&]() {
    // The target reference goes on the stack before the branch's value, the order in which
    // emitAssign finds them.
    emitPushRefStack(t);
    Value a = parseExpr();
    if (a.noValue || !canStore(kelClassAnyType, a.type.classId)) error(mIifType);
    emitAssign(target, a);
  };
  branch();
  if (tok.term != tCOMMA) {
    next();
    error(mComma);
  }
  next();
  // This jump must be emitted before second is patched. The false path then lands behind it, on
  // the second branch; patched earlier, it would land on the jump and skip both branches.
  const std::uint32_t over = jumpForward(opJump);
  patchHere(second);
  branch();
  if (tok.term != tRPAREN) {
    next();
    error(mParen);
  }
  next();
  // Both paths meet here, and the push of the temporary serves whichever branch ran.
  patchHere(over);
  emitPushRefStack(t);
  Value v;
  v.type = TypeRef{kelClassAnyType, nullptr};
  v.codeStart = start;
  return v;
}

Value Compiler::parseOperand() {
  // A copy, because next() replaces tok while the name and position are still needed for lookups
  // and messages.
  const Token t = tok;
  const std::uint32_t start = here();
  switch (t.term) {
    case tNUMBER:
    case tREAL: return parseNumber(false);
    case tSTRING: {
      const std::string text = decodeString(t);
      next();
      const std::int32_t at = constant(kelClassString, 0, 0, text);
      emitPushRefData(at);
      Value v{TypeRef{kelClassString, nullptr}};
      v.codeStart = start, v.pure = true, v.isConstant = true;
      return v;
    }
    case tCONST_IDEN: {
      const Symbol* c = lookup(t.upper());
      next();
      const std::int32_t at = constant(c->type.classId, c->i, c->d, c->text);
      emitPushRefData(at);
      Value v{c->type};
      v.codeStart = start, v.pure = true, v.isConstant = true;
      return v;
    }
    case tLPAREN: {
      next();
      Value v = parseExpr();
      if (tok.term != tRPAREN) syntaxError({tRPAREN, tOR});
      next();
      v.codeStart = start;
      // Parentheses turn a variable into a plain value: (x) no longer matches a parameter of mode
      // 1, and binary() uses the stack switch instead of moving its code.
      v.pure = false;
      v.assignable = false;
      return v;
    }
    case tIIF: return parseIif();
    case tPROC_IDEN: {
      // The symbol found here only supplies the name; parseCall gathers the overloads under it and
      // picks one by the arguments.
      Symbol* s = lookup(t.upper());
      next();
      if (tok.term != tLPAREN) syntaxError({tLPAREN});
      Value v = parseCall(s, t, false);
      v.codeStart = start;
      return parseChain(v);
    }
    case tTYPE_IDEN:
    case tIDENTIFIER: {
      // This has to be asked before next(), while the name is still the current token.
      if (atPlainSummary()) return parseChain(parsePlainSummary());
      next();
      if (tok.term == tLPAREN) {
        Value v = parseBuiltinCall(t, false);
        v.codeStart = start;
        return parseChain(v);
      }
      if (t.term == tTYPE_IDEN) syntaxError({tLPAREN});
      // A name that is neither declared nor followed by a parenthesis becomes a variable through
      // implicitVariable.
      Symbol* s = implicitVariable(t);
      pushRef(s);
      Value v{s->type, s, true, true, false, start};
      return v;
    }
    case tVAR_IDEN:
    case tREC_IDEN: {
      Symbol* s = lookup(t.upper());
      next();
      pushRef(s);
      // A read-only variable is pushed like any other but is not assignable, so argumentsMatch
      // refuses it for a parameter of mode 1.
      Value v{s->type, s, !s->readOnly, true, false, start};
      if (tok.term == tLBRACK && s->type.classId != kelClassArray && s->type.classId != kelClassDynArray)
        error(mArrayVar);
      return parseChain(v);
    }
    case tOBJECT_IDEN: {
      if (atPlainSummary()) return parseChain(parsePlainSummary());
      Symbol* s = lookup(t.upper());
      next();
      return parseObjectExpr(s, t);
    }
    case tQUOTE2: return parseQuotedName();
    case tLBRACK:
      // A bracket can begin an operand only in a calculated field whose state has been prepared;
      // elsewhere it ends the request with mCalcOnly.
      if (kind != kelRequestCalcField || !calc) {
        next();
        error(mCalcOnly);
      }
      return parseChain(parseFieldReference(0));
    case tVAR:
      // The VAR summary applied to a field: only in calculated fields.
      if (atPlainSummary()) return parseChain(parsePlainSummary());
      next();
      error(mCalcOnly);
    default: break;
  }
  // No return follows because syntaxError ends in reportAt, which throws CompileError.
  syntaxError({tIDENTIFIER, tCONST_IDEN, tVAR_IDEN, tNUMBER, tLPAREN});
}

}  // namespace kelcomp
