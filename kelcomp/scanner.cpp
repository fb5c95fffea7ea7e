// The scanner: source text into the parser's terminals, the keyword hash, the identifier
// classifier and the line bookkeeping of message positions.
#include <cstring>

#include "internal.h"

namespace kelcomp {

namespace {
const char* const kTerminalNames[] = {
#define KC_TERM(n, id, text) text,
#include "kelcomp_terminals.inc"
#undef KC_TERM
};
static_assert(sizeof kTerminalNames / sizeof kTerminalNames[0] == 127);

bool isLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '!' || c == '#' || c == '$' || c == '_' || c >= 128;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Hash of a word: the sum of its bytes taken as signed, 1 when the sum is 0, modulo 251.
unsigned keywordHash(const char* s, size_t n) {
  std::int32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<signed char>(s[i]);
  if (sum == 0) sum = 1;
  return std::uint32_t(sum) % 251u;
}
}  // namespace

const char* terminalName(int t) { return t >= 0 && t < tCount ? kTerminalNames[t] : ""; }

int upperByte(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
std::string upperOf(const char* s, size_t n) {
  std::string r(s, n);
  for (char& c : r) c = char(upperByte(static_cast<unsigned char>(c)));
  return r;
}
std::string Token::upper() const { return upperOf(start, size_t(end - start)); }

void Compiler::resetScanner(const char* source) {
  src = pos = lineStart = source;
  line = 1;
  inRoutine = false;
  routineHasResult = false;
  prevTerm = -1;
  haveLast = false;
  tok = Token{};
  last = Token{};
  argListDepth = 0;
  nesting = 0;
  if (!vstack.empty()) internalError("Between parses");
}

// Consumes one byte, counting lines: a carriage return (with the line feed after it) or a line
// feed alone ends a line.
#define KC_ADVANCE()           \
  do {                         \
    const char c_ = *pos++;    \
    if (c_ == '\r') {          \
      if (*pos == '\n') ++pos; \
      ++line, lineStart = pos; \
    } else if (c_ == '\n') {   \
      ++line, lineStart = pos; \
    }                          \
  } while (0)

// One token; answers the terminal, or -1 for a run that stops without one.
int Compiler::scanRaw(Token& t) {
  for (;;) {
    t.start = pos;
    t.line = line;
    t.lineStart = lineStart;
    const unsigned char c = static_cast<unsigned char>(*pos);
    if (c == 0) {
      t.end = pos;
      return tEOF;
    }
    if (c == ' ' || c == '\t' || c == 26 || c == '\r' || c == '\n') {
      KC_ADVANCE();
      continue;
    }
    if (c == ';') {
      while (*pos && *pos != '\r' && *pos != '\n') ++pos;
      continue;
    }
    if (c == '{') {
      ++pos;
      if (!*pos) {
        t.end = pos;
        return -1;
      }
      KC_ADVANCE();  // the first character belongs to the comment, even a "}"
      while (*pos && *pos != '}') KC_ADVANCE();
      if (!*pos) {
        t.end = pos;
        return -1;
      }
      ++pos;
      continue;
    }
    break;
  }
  const unsigned char c = static_cast<unsigned char>(*pos);
  auto done = [&](int term) {
    t.end = pos;
    return term;
  };
  if (isLetter(c)) {
    while (isLetter(static_cast<unsigned char>(*pos)) || isDigit(static_cast<unsigned char>(*pos))) ++pos;
    return done(tIDENTIFIER);
  }
  if (isDigit(c) || (c == '.' && isDigit(static_cast<unsigned char>(pos[1])))) {
    if (c == '0' && (pos[1] == 'x' || pos[1] == 'X')) {
      pos += 2;
      if (!isHex(static_cast<unsigned char>(*pos))) return done(-1);
      while (isHex(static_cast<unsigned char>(*pos))) ++pos;
      return done(tNUMBER);
    }
    bool real = false;
    while (isDigit(static_cast<unsigned char>(*pos))) ++pos;
    if (*pos == '.' && !(isLetter(static_cast<unsigned char>(pos[1])) && pos[1] != 'e' && pos[1] != 'E')) {
      real = true;
      ++pos;
      while (isDigit(static_cast<unsigned char>(*pos))) ++pos;
    }
    if (*pos == 'e' || *pos == 'E') {
      ++pos;
      if (*pos == '+' || *pos == '-') ++pos;
      if (!isDigit(static_cast<unsigned char>(*pos))) return done(-1);
      while (isDigit(static_cast<unsigned char>(*pos))) ++pos;
      real = true;
    }
    return done(real ? tREAL : tNUMBER);
  }
  if (c == '"') {
    ++pos;
    for (;;) {
      const unsigned char s = static_cast<unsigned char>(*pos);
      if (s == 0) return done(-1);
      if (s == '"') {
        ++pos;
        return done(tSTRING);
      }
      if (s == '\\') {
        const int e = upperByte(static_cast<unsigned char>(pos[1]));
        if (!(isDigit(static_cast<unsigned char>(e)) || e == '"' || e == '\\' || (std::strchr("ABFNRTV", e) && e)))
          return done(-1);
        pos += 2;
        continue;
      }
      KC_ADVANCE();
    }
  }
  ++pos;
  switch (c) {
    case '<':
      if (*pos == '=') return ++pos, done(tLE);
      if (*pos == '>') return ++pos, done(tNE);
      return done(tLT);
    case '>':
      if (*pos == '=') return ++pos, done(tGE);
      return done(tGT);
    case '=': return done(tEQ);
    case '+': return done(tPLUS);
    case '-': return done(tMINUS);
    case '*': return done(tSTAR);
    case '/': return done(tSLASH);
    case '%': return done(tPERCENT);
    case '(': return done(tLPAREN);
    case ')': return done(tRPAREN);
    case '[': return done(tLBRACK);
    case ']': return done(tRBRACK);
    case ',': return done(tCOMMA);
    case '.': return done(tDOT);
    case ':': return done(tCOLON);
    case '^': return done(tCARET);
    case '~': return done(tTILDE);
    case '\'':
      if (*pos == '\'') return ++pos, done(tQUOTE2);
      return done(tQUOTE);
    default: return done(-1);
  }
}

// Keywords, the long-name check and the symbol table's answer for a word.
int Compiler::classify(Token& t) {
  const size_t n = size_t(t.end - t.start);
  // Words are upper-cased in place before the keyword lookup (the source buffer is the
  // request's own copy).
  char* w = const_cast<char*>(t.start);
  for (size_t i = 0; i < n; ++i) w[i] = char(upperByte(static_cast<unsigned char>(w[i])));
  for (unsigned b = keywordHash(w, n), probes = 0; probes < 251; b = (b + 1) % 251, ++probes) {
    const std::uint8_t k = keywordBuckets[b];
    if (k == 255) break;
    const char* name = kTerminalNames[k];
    if (std::strlen(name) == n && std::memcmp(name, w, n) == 0) {
      if (k == tRETURN && inRoutine && !routineHasResult) return tHRETURN;
      return k;
    }
  }
  if (n > 64) errorAt(mIdentTooLong, t);
  const Symbol* s = lookup(std::string(w, n));
  if (!s) return tIDENTIFIER;
  switch (s->kind) {
    case kConst: return tCONST_IDEN;
    case kType: return tTYPE_IDEN;
    case kVar: return tVAR_IDEN;
    case kRoutine: return tPROC_IDEN;
    case kRecVar: return tREC_IDEN;
    default: return tOBJECT_IDEN;
  }
}

// The parser's next token: lexical errors become "<error>", words are classified, and the
// header scan turns everything but the declaration keywords into filler.
void Compiler::next() {
  if (tok.start) {
    last = tok;
    haveLast = true;
  }
  Token t;
  int term = scanRaw(t);
  if (term < 0) {
    if (t.end == t.start && *pos) ++pos, t.end = pos;
    // Inside the bodies that the header pass skips, a bad token is filler like any other.
    t.term = headerScan ? tDUMMY : tERROR;
    tok = t;
    return;
  }
  if (headerScan && term != tEOF) {
    bool keep = false;
    if (term == tIDENTIFIER) {
      const std::string u = t.upper();
      if (u == "PROC" || u == "METHOD") keep = true;
      if (!inRoutine && (u == "TYPE" || (u == "CONST" && prevTerm != tLPAREN && prevTerm != tCOMMA))) keep = true;
    }
    if (!keep) {
      prevTerm = term;
      t.term = tDUMMY;
      tok = t;
      return;
    }
    headerScan = false;
  }
  if (term == tIDENTIFIER) term = classify(t);
  prevTerm = term;
  t.term = term;
  tok = t;
}

// The text of a string literal with its escapes decoded.
std::string Compiler::decodeString(const Token& t) {
  const size_t n = size_t(t.end - t.start);
  if (n > 257) errorAt(mStringTooLong, t);
  std::string r;
  for (const char* p = t.start + 1; p < t.end - 1; ++p) {
    if (*p != '\\') {
      r += *p;
      continue;
    }
    ++p;
    const int e = upperByte(static_cast<unsigned char>(*p));
    if (isDigit(static_cast<unsigned char>(e))) {
      int v = 0, k = 0;
      while (k < 3 && p < t.end - 1 && isDigit(static_cast<unsigned char>(*p))) v = v * 10 + (*p++ - '0'), ++k;
      --p;
      if (v > 255) errorAt(mInvalidString, t);
      r += char(v);
      continue;
    }
    switch (e) {
      case '\\': r += '\\'; break;
      case '"': r += '"'; break;
      case 'A': r += '\a'; break;
      case 'B': r += '\b'; break;
      case 'F': r += '\f'; break;
      case 'N': r += '\n'; break;
      case 'R': r += '\r'; break;
      case 'T': r += '\t'; break;
      case 'V': r += '\v'; break;
      default: internalError("GenNewStr");
    }
  }
  return r;
}

}  // namespace kelcomp
