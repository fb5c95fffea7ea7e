// Constant expressions of resource sources and of #if lines (C operators with C precedence),
// and the style terms of resource statements.
#include "rc_expr.h"

#include "rc_tables.h"

namespace vrrc {
namespace {

// An operator and its precedence level. Parser::Binary climbs over these levels and computes the
// value while it reads. A new operator needs a row here and a branch in Parser::Apply, whose last
// branch takes whatever the others do not name as / or %.
struct BinaryOp {
  const char* text;
  int level;
};

// Lower levels bind more loosely.
const BinaryOp kBinary[] = {
    {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
    {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10},
};
constexpr int kTopLevel = 1;
// One above the level of |, so a style term stops before a | and ParseStyle can use it as the
// separator.
constexpr int kAboveOr = 4;
constexpr int kMaxNesting = 200;

// Gives 0 for a token that is no binary operator, which ends the loop in Parser::Binary.
int LevelOf(const Token& t) {
  if (t.kind != TokenKind::Punct) return 0;
  for (const BinaryOp& op : kBinary) {
    if (t.text == op.text) return op.level;
  }
  return 0;
}

class Parser {
 public:
  Parser(TokenSource& s, ExprMode m) : src_(s), mode_(m) {}

  // Reads operators of minLevel or higher. The right side is read one level up, so equal levels
  // group to the left: 10 - 4 - 3 makes 6 first, then 3. In 1 + 2 * 3 the right side of + is read
  // at level 10 and takes 2 * 3 whole.
  Value Binary(int minLevel) {
    Value left = Unary();
    for (;;) {
      const Token& op = src_.Peek();
      int level = LevelOf(op);
      if (level == 0 || level < minLevel) return left;
      // Copied out, because reading on can invalidate the reference from Peek and Apply still
      // needs the token to locate an error.
      Token opTok = src_.Next();
      Value right = Binary(level + 1);
      left = Apply(opTok, left, right);
    }
  }

  Value Unary() {
    const Token& t = src_.Peek();
    // Nesting is bounded so that no source can exhaust the stack.
    struct Depth {
      int& d;
      explicit Depth(int& v) : d(v) { ++d; }
      ~Depth() { --d; }
    } depth(depth_);
    // Parentheses count too, since Primary comes back here through Binary.
    if (depth_ > kMaxNesting) src_.Fail(t, "expression nested too deeply");
    if (t.IsPunct("-") || t.IsPunct("~") || t.IsPunct("!") || t.IsPunct("+") || t.IsIdent("NOT")) {
      Token op = src_.Next();
      Value v = Unary();
      if (op.text == "-")
        v.value = 0u - v.value;
      else if (op.text == "!")
        v.value = v.value == 0 ? 1 : 0;
      else if (op.text != "+")
        v.value = ~v.value;
      return v;
    }
    return Primary();
  }

 private:
  Value Primary() {
    Token t = src_.Next();
    if (t.kind == TokenKind::Number) return Value{t.number, t.isLong};
    if (t.IsPunct("(")) {
      Value v = Binary(kTopLevel);
      if (!src_.Peek().IsPunct(")")) src_.Fail(src_.Peek(), "expected ')'");
      src_.Next();
      return v;
    }
    if (t.kind == TokenKind::Ident) {
      uint32_t value = 0;
      // Macros are expanded before tokens get here, so a remaining name is looked up as a constant
      // first, in both modes.
      if (LookupConstant(t.text, value)) return Value{value, false};
      if (mode_ == ExprMode::Condition) return Value{0, false};
      src_.Fail(t, "undefined symbol '" + t.text + "'");
    }
    if (t.kind == TokenKind::End) src_.Fail(t, "expression expected at end of input");
    src_.Fail(t, "expression expected");
  }

  // Sums and products wrap at 32 bits. Comparisons read both operands as signed, so -1 < 0 holds
  // although -1 is stored as 0xFFFFFFFF. Shifts by 32 or more give 0 because C++ leaves them
  // undefined.
  Value Apply(const Token& op, Value a, Value b) {
    Value r{0, a.isLong || b.isLong};
    uint32_t x = a.value, y = b.value;
    const std::string& o = op.text;
    if (o == "||")
      r.value = (x || y) ? 1 : 0;
    else if (o == "&&")
      r.value = (x && y) ? 1 : 0;
    else if (o == "|")
      r.value = x | y;
    else if (o == "^")
      r.value = x ^ y;
    else if (o == "&")
      r.value = x & y;
    else if (o == "==")
      r.value = x == y;
    else if (o == "!=")
      r.value = x != y;
    else if (o == "<")
      r.value = static_cast<int32_t>(x) < static_cast<int32_t>(y);
    else if (o == ">")
      r.value = static_cast<int32_t>(x) > static_cast<int32_t>(y);
    else if (o == "<=")
      r.value = static_cast<int32_t>(x) <= static_cast<int32_t>(y);
    else if (o == ">=")
      r.value = static_cast<int32_t>(x) >= static_cast<int32_t>(y);
    else if (o == "<<")
      r.value = y >= 32 ? 0 : x << y;
    else if (o == ">>")
      r.value = y >= 32 ? 0 : x >> y;
    else if (o == "+")
      r.value = x + y;
    else if (o == "-")
      r.value = x - y;
    else if (o == "*")
      r.value = x * y;
    else {
      if (y == 0) src_.Fail(op, "division by zero");
      r.value = o == "/" ? x / y : x % y;
    }
    return r;
  }

  TokenSource& src_;
  ExprMode mode_;
  int depth_ = 0;
};

}  // namespace

Value ParseExpression(TokenSource& source, ExprMode mode) { return Parser(source, mode).Binary(kTopLevel); }

// A leading NOT collects bits to clear instead of complementing: 0x30 | NOT 0x10 | 4 gives set
// 0x34 and clear 0x10. The caller combines the two.
StyleBits ParseStyle(TokenSource& source) {
  StyleBits bits;
  Parser p(source, ExprMode::Resource);
  for (;;) {
    if (source.Peek().IsIdent("NOT")) {
      source.Next();
      bits.clear |= p.Unary().value;
    } else {
      bits.set |= p.Binary(kAboveOr).value;
    }
    if (!source.Peek().IsPunct("|")) return bits;
    source.Next();
  }
}

// Must accept the same first tokens as Parser::Unary and Parser::Primary in resource mode; a name
// counts if it is a known constant.
bool StartsExpression(const Token& t) {
  if (t.kind == TokenKind::Number || t.IsIdent("NOT")) return true;
  if (t.kind == TokenKind::Ident) {
    uint32_t v;
    return LookupConstant(t.text, v);
  }
  return t.IsPunct("(") || t.IsPunct("-") || t.IsPunct("~") || t.IsPunct("!") || t.IsPunct("+");
}

}  // namespace vrrc
