// Calculated fields: the summary calls of the expression are found and cut out, the generated
// procedure's source is built around what is left, field references compile to reads of the
// procedure's array, and the aggregator table tells the caller what to supply.
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelrun/Grammar/kellibry.h"

namespace kelcomp {

using namespace kelexec;

namespace {
struct SummaryName {
  const char* name;
  int code;
};
const SummaryName kSummaries[] = {
#define KC_SUMMARY(name, code) {name, code},
#include "kelcomp_summaries.inc"
#undef KC_SUMMARY
};
constexpr int kSummaryCount = int(sizeof kSummaries / sizeof kSummaries[0]);

bool wordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '!' || c == '#' || c >= 128;
}
bool wordStart(unsigned char c) { return wordChar(c) && !(c >= '0' && c <= '9'); }

// Position in the table (1 to 20) of a summary name, 0 for none.
int summaryPosition(const std::string& upper) {
  for (int i = 0; i < kSummaryCount; ++i)
    if (upper == kSummaries[i].name) return i + 1;
  return 0;
}

// The end of a string literal starting at i (the index after its closing quote).
size_t skipString(const std::string& s, size_t i) {
  ++i;
  while (i < s.size() && s[i] != '"') i += s[i] == '\\' && i + 1 < s.size() ? 2 : 1;
  return i < s.size() ? i + 1 : i;
}
// The index of the "]" that closes the bracket at i (npos for none); backslashes escape.
size_t closeBracket(const std::string& s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == ']') return i;
  }
  return std::string::npos;
}
// The index of the ")" that closes the parenthesis at i, counting nesting, skipping strings and
// brackets.
size_t closeParen(const std::string& s, size_t i) {
  int depth = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      i = skipString(s, i);
      continue;
    }
    if (c == '[') {
      const size_t e = closeBracket(s, i);
      if (e == std::string::npos) return e;
      i = e + 1;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i;
    ++i;
  }
  return std::string::npos;
}
bool topLevelComma(const std::string& a) {
  int depth = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = a[i];
    if (c == '"') {
      i = skipString(a, i) - 1;
      continue;
    }
    if (c == '[') {
      const size_t e = closeBracket(a, i);
      if (e == std::string::npos) return false;
      i = e;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) return true;
  }
  return false;
}
// Every "=" of a summary's argument (outside texts and field references) stands in the condition
// of an IIF call: after its "(" and before its first comma.
bool equalsInIifConditions(const std::string& a) {
  std::vector<std::pair<size_t, size_t>> conditions;
  for (size_t i = 0; i + 3 <= a.size(); ++i) {
    if (a.compare(i, 3, "IIF") != 0) continue;
    if (i > 0 && wordChar(static_cast<unsigned char>(a[i - 1]))) continue;
    size_t q = i + 3;
    while (q < a.size() && std::strchr(" \t\r\n", a[q]) && a[q]) ++q;
    if (q >= a.size() || a[q] != '(') continue;
    int depth = 0;
    size_t c = q + 1;
    for (; c < a.size(); ++c) {
      const char ch = a[c];
      if (ch == '"') {
        c = skipString(a, c) - 1;
        continue;
      }
      if (ch == '[') {
        const size_t e = closeBracket(a, c);
        if (e == std::string::npos) break;
        c = e;
        continue;
      }
      if (ch == '(') ++depth;
      if (ch == ')' && depth-- == 0) break;
      if (ch == ',' && depth == 0) {
        conditions.push_back({q, c});
        break;
      }
    }
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const char ch = a[i];
    if (ch == '"') {
      i = skipString(a, i) - 1;
      continue;
    }
    if (ch == '[') {
      const size_t e = closeBracket(a, i);
      if (e == std::string::npos) return false;
      i = e;
      continue;
    }
    if (ch != '=') continue;
    bool inside = false;
    for (const auto& [open, comma] : conditions) inside = inside || (i > open && i < comma);
    if (!inside) return false;
  }
  return true;
}
// One bracketed field reference and nothing else that makes an expression.
bool plainArgument(const std::string& a) {
  int open = 0, close = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = a[i];
    if (c == '[') ++open;
    if (c == ']') ++close;
    if (c == '(' || c == ',' || c == '+' || c == '*' || c == '/') return false;
    if (c == '-' && !(i + 1 < a.size() && a[i + 1] == '>')) return false;
  }
  if (open != 1 || close != 1) return false;
  size_t b = 0, e = a.size();
  while (b < e && (a[b] == ' ' || a[b] == '\t' || a[b] == '\r' || a[b] == '\n')) ++b;
  while (e > b && (a[e - 1] == ' ' || a[e - 1] == '\t' || a[e - 1] == '\r' || a[e - 1] == '\n')) --e;
  return e > b && a[b] == '[' && a[e - 1] == ']';
}
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::strchr(" \t\r\n", s[b])) ++b;
  while (e > b && std::strchr(" \t\r\n", s[e - 1])) --e;
  return s.substr(b, e - b);
}
}  // namespace

int summaryCodeOf(const std::string& upper) {
  const int p = summaryPosition(upper);
  return p ? kSummaries[p - 1].code : 0;
}

// Steps 1 to 4: the summaries found in the upper-cased copy, and the generated source.
std::string Compiler::prepareCalcField(const std::string& expr, int number) {
  calc = std::make_unique<CalcState>();
  CalcState& st = *calc;
  const std::string u = upperOf(expr.data(), expr.size());
  // The groups of the text: field references in brackets and, with `summaries`, the summaries
  // and their arguments. Answers false when a summary's argument has an "=" that is not an
  // IIF condition: the text is then compiled as if it had no summaries.
  auto scan = [&](bool summaries) -> bool {
    char prev = 0;
    for (size_t i = 0; i < u.size();) {
      const unsigned char c = static_cast<unsigned char>(u[i]);
      if (c == '"') {
        i = skipString(u, i);
        prev = '"';
        continue;
      }
      if (c == '[') {
        const size_t e = closeBracket(u, i);
        if (e == std::string::npos) return true;
        if (!wordChar(static_cast<unsigned char>(prev)) && prev != ')' && prev != ']')
          st.groups.push_back(CalcGroup{false, 0, 0, i, e + 1 - i, 0, 0});
        i = e + 1;
        prev = ']';
        continue;
      }
      if (summaries && wordStart(c)) {
        size_t k = i;
        while (k < u.size() && wordChar(static_cast<unsigned char>(u[k]))) ++k;
        const std::string w = u.substr(i, k - i);
        const int position = summaryPosition(w);
        size_t m = k;
        while (m < u.size() && std::strchr(" \t\r\n", u[m]) && u[m]) ++m;
        if (position && m < u.size() && u[m] == '(') {
          const size_t close = closeParen(u, m);
          if (close != std::string::npos) {
            const std::string arg = u.substr(m + 1, close - m - 1);
            const bool brackets = arg.find('[') != std::string::npos && arg.find(']') != std::string::npos;
            const bool twoArgs = (w == "MIN" || w == "MAX") && topLevelComma(arg);
            if (brackets && !twoArgs) {
              const int code = kSummaries[position - 1].code;
              if (plainArgument(arg)) {
                st.groups.push_back(CalcGroup{false, position, code, i, close + 1 - i, 0, 0});
                i = close + 1;
                prev = ')';
                continue;
              }
              // An "=" of the argument must be the condition of an IIF.
              if (!equalsInIifConditions(arg)) return false;
              // A summary inside the argument of another.
              for (size_t a = 0; a < arg.size();) {
                if (arg[a] == '"') {
                  a = skipString(arg, a);
                  continue;
                }
                if (wordStart(static_cast<unsigned char>(arg[a]))) {
                  size_t b = a;
                  while (b < arg.size() && wordChar(static_cast<unsigned char>(arg[b]))) ++b;
                  size_t n = b;
                  while (n < arg.size() && std::strchr(" \t\r\n", arg[n]) && arg[n]) ++n;
                  if (summaryPosition(arg.substr(a, b - a)) && n < arg.size() && arg[n] == '(') {
                    calc.reset();
                    throw CalcFailure{mNestedAggregate};
                  }
                  a = b;
                  continue;
                }
                ++a;
              }
              st.groups.push_back(CalcGroup{true, position, code, i, close + 1 - i, m + 1, close - m - 1});
              ++st.summaries;
              i = close + 1;
              prev = ')';
              continue;
            }
          }
        }
        i = k;
        prev = 'A';
        continue;
      }
      if (!std::strchr(" \t\r\n", char(c))) prev = char(c);
      ++i;
    }
    return true;
  };
  if (!scan(true)) {
    // The field references alone, each a plain group.
    st.groups.clear();
    st.summaries = 0;
    scan(false);
  }
  // The form of the generated procedure.
  char head[160];
  std::snprintf(head, sizeof head, "QWIIDFAQQWWZZ GENPROCXX%d ( VAR ANYVAR CALCARRAYTYPE ) var NR SmallInt endvar ",
                number);
  std::string text = head;
  const CalcGroup* only = nullptr;
  for (const CalcGroup& g : st.groups)
    if (g.summary) only = &g;
  if (st.summaries == 0) {
    st.form = 1;
    text += "NR = 2 switch case NR = 1 : ANYVAR[1] = 1 otherwise: ANYVAR[1] = " + expr + " endswitch QWIIDFAQQWWZZZ";
  } else if (st.summaries == 1 && trimmed(expr) == trimmed(expr.substr(only->start, only->length)) &&
             st.groups.size() == 1) {
    st.form = 2;
    text += "NR = ANYVAR[1] switch case NR = 1 : ANYVAR[1] = " + expr.substr(only->argStart, only->argLength) +
            " endswitch QWIIDFAQQWWZZZ";
  } else {
    st.form = 3;
    st.multiple = true;
    std::string replaced;
    size_t at = 0;
    for (size_t g = 0; g < st.groups.size(); ++g) {
      const CalcGroup& grp = st.groups[g];
      if (!grp.summary) continue;
      replaced += expr.substr(at, grp.start - at);
      replaced += "ANYVAR[" + std::to_string(2 + g) + "]";
      at = grp.start + grp.length;
    }
    replaced += expr.substr(at);
    text += "NR = ANYVAR[1] switch case NR = 1 : ANYVAR[1] = " + replaced + " ";
    int k = 0;
    for (const CalcGroup& grp : st.groups) {
      if (!grp.summary) continue;
      text += " CASE NR = " + std::to_string(k + 2) + ": ANYVAR[1] = " + expr.substr(grp.argStart, grp.argLength);
      ++k;
    }
    text += " endswitch QWIIDFAQQWWZZZ";
  }
  st.entries.assign(st.groups.size(), {});
  return text;
}

// "[" table "." field "]" (or "->"): resolved by the document's field-reference service and read
// from the procedure's array, at the element the caller fills for it.
Value Compiler::parseFieldReference(int code) {
  if (!calc) error(mCalcOnly);
  CalcState& st = *calc;
  const Token open = tok;
  // The text between the brackets, read raw.
  const char* p = tok.start + 1;
  std::string table, field, *part = &table;
  bool quoted = false, separated = false;
  for (;; ++p) {
    const char c = *p;
    if (!c) reportAt(mFieldRef, open);
    if (quoted && c == '\\' && p[1]) {
      // Inside the quotes of a table part the escapes of string literals are decoded.
      if (p[1] >= '0' && p[1] <= '9') {
        int v = 0;
        for (int k = 0; k < 3 && p[1] >= '0' && p[1] <= '9'; ++k) v = v * 10 + (*++p - '0');
        if (v > 255) reportAt(mInvalidString, open);
        *part += char(v);
        continue;
      }
      static const char kNames[] = "\\\"ABFNRTV", kCodes[] = "\\\"\a\b\f\n\r\t\v";
      const char* at = std::strchr(kNames, upperByte(static_cast<unsigned char>(p[1])));
      ++p;
      *part += at ? kCodes[at - kNames] : *p;
      continue;
    }
    if (c == '\\' && p[1]) {
      *part += *++p;
      continue;
    }
    if (c == '"' && !separated) {
      quoted = !quoted;
      continue;
    }
    if (quoted) {
      *part += c;
      continue;
    }
    if (c == ']') break;
    if (!separated && (c == '.' || (c == '-' && p[1] == '>'))) {
      if (c == '-') ++p;
      separated = true;
      part = &field;
      continue;
    }
    *part += c;
  }
  if (!separated) field.swap(table);
  pos = p + 1;
  // The element: by the group's place in the expression, or by order inside a summary's case.
  const bool argument = (st.form == 2 && st.caseNumber == 1) || (st.form == 3 && st.caseNumber >= 2);
  int element = 0;
  std::vector<AggregatorInfo::Entry>* into = nullptr;
  if (argument) {
    const int summary = st.form == 2 ? 0 : st.caseNumber - 2;
    int seen = -1;
    for (size_t g = 0; g < st.groups.size(); ++g)
      if (st.groups[g].summary && ++seen == summary) into = &st.entries[g];
    element = 2 + int(into ? into->size() : 0);
  } else {
    int plain = -1;
    for (size_t g = 0; g < st.groups.size(); ++g)
      if (!st.groups[g].summary && ++plain == st.plainSeen) {
        element = 2 + int(g);
        into = &st.entries[g];
        break;
      }
    if (!into) element = 2 + int(st.groups.size()) + st.plainSeen;
    ++st.plainSeen;
  }
  AggregatorInfo::Entry e;
  e.kind = 0;
  e.code = std::uint8_t(code);
  if (!document || !document->fieldReference ||
      !document->fieldReference(document, table.c_str(), field.c_str(), code, &e.link, &e.field, &e.fieldType))
    reportAt(mFieldRef, open);
  if (into) into->push_back(e);
  next();
  // ANYVAR[element].
  Symbol* any = lookup("ANYVAR");
  if (!any || any->kind != kVar) internalError("ANYVAR");
  const std::uint32_t start = here();
  pushRef(any);
  const std::int32_t at = constant(kelClassSmallInt, element, 0, "");
  emitPushRefData(at);
  int slot = 0, result = 0;
  if (!lookupOperator(23, kelClassArray, kelClassSmallInt, &slot, &result)) error(mIncompatible);
  emitCallProp(slot, result);
  Value v{TypeRef{result, nullptr}};
  v.codeStart = start;
  return v;
}

// A summary applied directly to one field reference in the calculated-field form. The name is
// the summary's even when an object of the document is called so (a report's summary fields
// are often named "Sum" or "Count"): an object cannot stand before "(".
bool Compiler::atPlainSummary() const {
  if (!calc || (tok.term != tIDENTIFIER && tok.term != tVAR && tok.term != tOBJECT_IDEN)) return false;
  if (!summaryCodeOf(tok.upper())) return false;
  const char* p = pos;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p != '(') return false;
  ++p;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p != '[') return false;
  // The reference must be the whole argument.
  for (++p; *p && *p != ']'; ++p)
    if (*p == '\\' && p[1]) ++p;
  if (!*p) return false;
  ++p;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return *p == ')';
}

Value Compiler::parsePlainSummary() {
  const int code = summaryCodeOf(tok.upper());
  next();
  next();  // "("
  if (tok.term != tLBRACK) syntaxError({tLBRACK});
  Value v = parseFieldReference(code);
  if (tok.term != tRPAREN) syntaxError({tRPAREN});
  next();
  return v;
}

// Step 8: the aggregator table of a compiled calculated field, and its checks.
int Compiler::buildAggregators(AggregatorInfo& out) {
  CalcState& st = *calc;
  out.entries.clear();
  out.groups = int(st.groups.size());
  auto group = [](int position, size_t count) {
    AggregatorInfo::Entry e;
    e.kind = 2;
    e.code = std::uint8_t(position);
    e.count = std::uint16_t(count);
    return e;
  };
  if (st.summaries && st.multiple) out.entries.push_back(group(0, st.groups.size()));
  for (size_t g = 0; g < st.groups.size(); ++g) {
    const CalcGroup& grp = st.groups[g];
    const auto& values = st.entries[g];
    if (grp.summary) {
      if ((grp.code & 0x0F) == 2) return mCountExpression;
      for (const auto& v : values) {
        const int type = v.fieldType & 0xFFFF;
        if (type == 3 || type == 9 || type == 11 || type == 15) return mAggregateType;
        if (v.link != values.front().link) return mAggregateTables;
      }
      out.entries.push_back(group(grp.position, values.size()));
    }
    out.entries.insert(out.entries.end(), values.begin(), values.end());
  }
  return 0;
}

}  // namespace kelcomp
