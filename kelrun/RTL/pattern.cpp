// The least form of the pattern engine: the two pattern styles translated into one syntax,
// parsed into a tree and matched by backtracking, with the groups of the last match.
#include "RTL/pattern.h"
#include <bitset>
#include <cstring>
#include <functional>
#include <vector>
#include "coresvc/ansidrv.h"
#include "coresvc/strutil.h"
#include "kelrun/RTL/strings.h"

struct kelPattern::Node {
  enum Kind { Alt, Seq, Char, Any, Set, Group, Bol, Eol, Repeat } kind;
  unsigned char c = 0;
  bool negate = false;
  int group = 0;
  int min = 0, max = 1;  // max -1: no limit
  std::bitset<256> set;
  std::vector<std::unique_ptr<Node>> children;
  explicit Node(Kind k) : kind(k) {}
};

namespace {
using Node = kelPattern::Node;
using NodePtr = std::unique_ptr<Node>;

bool isRepeat(char c) { return c == '*' || c == '+' || c == '?'; }

// The advanced style's escapes: \a \b \f \t, \n and \r as a line end, \\ kept, \ and up to
// three decimal digits that character; then every ".." is "@*".
std::string translateAdvanced(const char* s) {
  std::string e;
  for (std::size_t i = 0; s[i]; ++i) {
    if (s[i] != '\\' || !s[i + 1]) {
      e += s[i];
      continue;
    }
    char n = s[i + 1];
    switch (n) {
      case 'a':
      case 'A':
        e += '\a';
        ++i;
        continue;
      case 'b':
      case 'B':
        e += '\b';
        ++i;
        continue;
      case 'f':
      case 'F':
        e += '\f';
        ++i;
        continue;
      case 't':
      case 'T':
        e += '\t';
        ++i;
        continue;
      case 'n':
      case 'N':
        e += "\r\n";
        ++i;
        continue;
      case 'r':
      case 'R':
        e += "\r\n";
        ++i;
        if (s[i + 1] == '\\' && (s[i + 2] == 'n' || s[i + 2] == 'N')) i += 2;
        continue;
      case '\\':
        e += "\\\\";
        ++i;
        continue;
      default: break;
    }
    if (n >= '0' && n <= '9') {
      int code = 0, k = 0;
      while (k < 3 && s[i + 1 + k] >= '0' && s[i + 1 + k] <= '9') code = code * 10 + (s[i + 1 + k++] - '0');
      e += char(code & 0xFF);
      i += std::size_t(k);
      continue;
    }
    e += '\\';
  }
  std::string w;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e[i] == '.' && i + 1 < e.size() && e[i + 1] == '.') {
      w += "@*";
      ++i;
    } else {
      w += e[i];
    }
  }
  return w;
}
// The simple style: "." in double quotes a period, ".." any run and "@" any character (each a
// group), the other special characters literal; the whole text.
std::string translateSimple(const char* s, bool whole) {
  std::string w = whole ? "^" : "";
  for (std::size_t i = 0; s[i]; ++i) {
    if (s[i] == '"' && s[i + 1] == '.' && s[i + 2] == '"') {
      w += '.';
      i += 2;
    } else if (s[i] == '.' && s[i + 1] == '.') {
      w += "(@*)";
      ++i;
    } else if (s[i] == '@') {
      w += "(@)";
    } else if (std::strchr("$()*+?[\\]^|", s[i])) {
      w += '\\';
      w += s[i];
    } else {
      w += s[i];
    }
  }
  return whole ? w + "$" : w;
}

struct Parser {
  const std::string& s;
  std::size_t i = 0;
  int groups = 0;
  int error = 0;
  explicit Parser(const std::string& text) : s(text) {}
  char peek() const { return i < s.size() ? s[i] : '\0'; }
  bool atEnd() const { return i >= s.size(); }

  static bool canBeEmpty(const Node* n) {
    switch (n->kind) {
      case Node::Alt:
        for (auto& c : n->children)
          if (canBeEmpty(c.get())) return true;
        return false;
      case Node::Seq:
        for (auto& c : n->children)
          if (!canBeEmpty(c.get())) return false;
        return true;
      case Node::Group: return canBeEmpty(n->children[0].get());
      case Node::Repeat: return n->min == 0 || canBeEmpty(n->children[0].get());
      case Node::Bol:
      case Node::Eol: return true;
      default: return false;
    }
  }
  NodePtr fail(int code) {
    if (!error) error = code;
    return nullptr;
  }
  NodePtr alternatives() {
    auto alt = std::make_unique<Node>(Node::Alt);
    for (;;) {
      NodePtr b = branch();
      if (!b) return nullptr;
      alt->children.push_back(std::move(b));
      if (peek() != '|') break;
      ++i;
    }
    return alt;
  }
  NodePtr branch() {
    auto seq = std::make_unique<Node>(Node::Seq);
    while (!atEnd() && peek() != '|' && peek() != ')') {
      NodePtr a = element();
      if (!a) return nullptr;
      seq->children.push_back(std::move(a));
    }
    return seq;
  }
  NodePtr element() {
    NodePtr a = atom();
    if (!a) return nullptr;
    if (!isRepeat(peek())) return a;
    char op = s[i++];
    if (op != '?' && canBeEmpty(a.get())) return fail(34918);
    if (isRepeat(peek())) return fail(34919);
    auto r = std::make_unique<Node>(Node::Repeat);
    r->min = op == '+' ? 1 : 0;
    r->max = op == '?' ? 1 : -1;
    r->children.push_back(std::move(a));
    return r;
  }
  NodePtr atom() {
    if (atEnd()) return fail(34922);
    char c = s[i++];
    switch (c) {
      case '^': return std::make_unique<Node>(Node::Bol);
      case '$': return std::make_unique<Node>(Node::Eol);
      case '@': return std::make_unique<Node>(Node::Any);
      case '*':
      case '+':
      case '?': return fail(34923);
      case '|':
      case ')': return fail(34922);
      case '\\': {
        if (atEnd()) return fail(34924);
        auto n = std::make_unique<Node>(Node::Char);
        n->c = static_cast<unsigned char>(s[i++]);
        return n;
      }
      case '(': {
        if (++groups > kelPattern::kGroups - 1) return fail(34915);
        auto g = std::make_unique<Node>(Node::Group);
        g->group = groups;
        NodePtr inner = alternatives();
        if (!inner) return nullptr;
        if (peek() != ')') return fail(34916);
        ++i;
        g->children.push_back(std::move(inner));
        return g;
      }
      case '[': return charSet();
      default: {
        auto n = std::make_unique<Node>(Node::Char);
        n->c = static_cast<unsigned char>(c);
        return n;
      }
    }
  }
  NodePtr charSet() {
    auto n = std::make_unique<Node>(Node::Set);
    if (peek() == '^') {
      n->negate = true;
      ++i;
    }
    bool first = true;
    for (;;) {
      if (atEnd()) return fail(34921);
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == ']' && !first) {
        ++i;
        return n;
      }
      first = false;
      ++i;
      if (peek() == '-' && i + 1 < s.size() && s[i + 1] != ']') {
        unsigned char d = static_cast<unsigned char>(s[i + 1]);
        if (d < c) return fail(34920);
        for (unsigned x = c; x <= d; ++x) n->set.set(x);
        i += 2;
      } else {
        n->set.set(c);
      }
    }
  }
};
}  // namespace

struct kelPatternMatcher {
  kelPattern& p;
  using Cont = std::function<bool(std::size_t)>;
  bool same(unsigned char a, unsigned char b) const {
    if (a == b) return true;
    return p.ignoreCase_ && ansiChrCmpi(a, b) == 0;
  }
  bool inSet(const Node* n, unsigned char c) const {
    bool in = n->set.test(c);
    if (!in && p.ignoreCase_) {
      for (unsigned x = 0; x < 256 && !in; ++x)
        if (n->set.test(x) && ansiChrCmpi(int(x), c) == 0) in = true;
    }
    return in != n->negate;
  }
  // One character at pos taken by a single-character node.
  bool one(const Node* n, std::size_t pos) const {
    if (pos >= p.length_) return false;
    unsigned char c = static_cast<unsigned char>(p.text_[pos]);
    switch (n->kind) {
      case Node::Char: return same(n->c, c);
      case Node::Any: return true;
      case Node::Set: return inSet(n, c);
      default: return false;
    }
  }
  static bool single(const Node* n) { return n->kind == Node::Char || n->kind == Node::Any || n->kind == Node::Set; }

  bool seq(const Node* n, std::size_t k, std::size_t pos, const Cont& next) {
    if (k == n->children.size()) return next(pos);
    return match(n->children[k].get(), pos, [&](std::size_t q) { return seq(n, k + 1, q, next); });
  }
  bool repeat(const Node* n, int count, std::size_t pos, const Cont& next) {
    const Node* c = n->children[0].get();
    if (n->max < 0 || count < n->max) {
      bool took = match(c, pos, [&](std::size_t q) { return q != pos && repeat(n, count + 1, q, next); });
      if (took) return true;
    }
    return count >= n->min && next(pos);
  }
  bool match(const Node* n, std::size_t pos, const Cont& next) {
    switch (n->kind) {
      case Node::Char:
      case Node::Any:
      case Node::Set: return one(n, pos) && next(pos + 1);
      case Node::Bol: return pos == p.searchStart_ && next(pos);
      case Node::Eol: return pos == p.length_ && next(pos);
      case Node::Seq: return seq(n, 0, pos, next);
      case Node::Alt:
        for (auto& b : n->children)
          if (match(b.get(), pos, next)) return true;
        return false;
      case Node::Group:
        return match(n->children[0].get(), pos, [&](std::size_t q) {
          if (!next(q)) return false;
          if (!p.set_[n->group]) {
            p.set_[n->group] = true;
            p.start_[n->group] = pos;
            p.end_[n->group] = q;
          }
          return true;
        });
      case Node::Repeat: {
        const Node* c = n->children[0].get();
        if (!single(c)) return repeat(n, 0, pos, next);
        // As many characters as possible, then given back one at a time.
        std::size_t most = 0;
        std::size_t limit = n->max < 0 ? p.length_ - pos : std::size_t(n->max);
        while (most < limit && one(c, pos + most)) ++most;
        for (std::size_t k = most + 1; k-- > std::size_t(n->min);)
          if (next(pos + k)) return true;
        return false;
      }
    }
    return false;
  }
};

kelPattern::kelPattern() = default;
kelPattern::~kelPattern() = default;

int kelPattern::compile(const char* text, bool simple, bool whole) {
  root_.reset();
  groups_ = 0;
  if (!text || !*text) return 34913;
  std::string working = simple ? translateSimple(text, whole) : translateAdvanced(text);
  if (working.empty()) return 34913;
  Parser parser(working);
  NodePtr root = parser.alternatives();
  if (!parser.error && !parser.atEnd()) parser.error = parser.peek() == ')' ? 34916 : 34917;
  if (parser.error || !root) return parser.error ? parser.error : 34922;
  root_ = std::move(root);
  groups_ = parser.groups;
  return 0;
}

bool kelPattern::exec(const char* text, std::size_t n) {
  std::memset(start_, 0, sizeof start_);
  std::memset(end_, 0, sizeof end_);
  std::memset(set_, 0, sizeof set_);
  if (!root_ || !text) return false;
  text_ = text;
  length_ = n;
  searchStart_ = 0;
  kelPatternMatcher m{*this};
  std::size_t last = n == 0 ? 0 : n - 1;
  for (std::size_t pos = 0; pos <= last; ++pos) {
    std::memset(set_, 0, sizeof set_);
    std::memset(start_, 0, sizeof start_);
    std::memset(end_, 0, sizeof end_);
    std::size_t endPos = 0;
    if (m.match(root_.get(), pos, [&](std::size_t q) {
          endPos = q;
          return true;
        })) {
      set_[0] = true;
      start_[0] = pos;
      end_[0] = endPos;
      return true;
    }
  }
  std::memset(set_, 0, sizeof set_);
  std::memset(start_, 0, sizeof start_);
  std::memset(end_, 0, sizeof end_);
  return false;
}

int kelPattern::substitute(const char* templ, char* out, std::size_t size) const {
  if (!templ || !out || !size) return 34912;
  std::size_t o = 0;
  auto put = [&](char c) {
    if (o + 1 >= size) return false;
    out[o++] = c;
    return true;
  };
  for (std::size_t i = 0; templ[i]; ++i) {
    int g = -1;
    if (templ[i] == '&') {
      g = 0;
    } else if (templ[i] == '!' && templ[i + 1] >= '0' && templ[i + 1] <= '9') {
      g = templ[++i] - '0';
    }
    if (g < 0) {
      if (!put(templ[i])) {
        out[o] = '\0';
        return 0;
      }
      continue;
    }
    if (!set_[g] || !text_) continue;
    for (std::size_t k = start_[g]; k < end_[g]; ++k) {
      if (!put(text_[k])) {
        out[o] = '\0';
        return 0;
      }
    }
    if (end_[g] > start_[g] && text_[end_[g] - 1] == '\0') return 34926;
  }
  out[o] = '\0';
  return 1;
}

namespace {
struct Cache {
  bool held = false;
  bool simple = false;
  std::string text;
  kelPattern pattern;
};
Cache& cache() {
  static Cache c;
  return c;
}
}  // namespace

int kelPatternCacheAsk(const char* text, bool simple) {
  if (!text) return 33026;
  Cache& c = cache();
  if (c.held && c.simple != simple) kelPatternCacheClear();
  if (c.held && c.text == text) {
    c.pattern.setIgnoreCase(kelIsIgnoreCase());
    return 0;
  }
  c.pattern.setIgnoreCase(kelIsIgnoreCase());
  int code = c.pattern.compile(text, simple);
  if (code) {
    kelPatternCacheClear();
    return code;
  }
  c.held = true;
  c.simple = simple;
  c.text = text;
  return 0;
}

kelPattern* kelPatternCacheHeld() { return cache().held ? &cache().pattern : nullptr; }

void kelPatternCacheClear() {
  Cache& c = cache();
  c.held = false;
  c.text.clear();
  c.pattern.compile(nullptr, false);
}
