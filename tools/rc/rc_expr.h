// Constant expressions of resource sources and of #if lines.
#pragma once
#include <cstdint>
#include "rc_source.h"

namespace vrrc {

struct Value {
  uint32_t value = 0;
  bool isLong = false;  // some number in it had an L suffix (a DWORD in RCDATA)
};

enum class ExprMode {
  Condition,  // #if: unknown names are 0
  Resource,   // resource statements: unknown names are errors
};

// C operators with C precedence on 32-bit unsigned values; NOT is a synonym of ~.
Value ParseExpression(TokenSource& source, ExprMode mode);

// A style: terms joined by |, where "NOT term" removes the term's bits from the result
// (also from default bits the statement adds).
struct StyleBits {
  uint32_t set = 0;
  uint32_t clear = 0;
};
StyleBits ParseStyle(TokenSource& source);

// True when a token can begin an expression.
bool StartsExpression(const Token& t);

}  // namespace vrrc
