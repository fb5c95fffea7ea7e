// The pattern engine: style translation, the two-pass compiler into a node program, the
// backtracking matcher over a text source, substitution, the pattern cache and the reg calls.
//
// The program is a byte string: the check value, then nodes of an opcode byte and a 16-bit next
// offset (backwards for BACK), each followed by its operand (a NUL-terminated literal or set).
#include "kelrun/RTL/regexp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "DB/keldb.h"
#include "coresvc/ansidrv.h"
#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "kelrun/RTL/strings.h"

namespace {

// Turns a pattern into a byte program and runs it by backtracking over text held in memory or read
// through a window. Compiling rewrites the caller's style into one working syntax, then walks it
// twice with the same recursive descent (group, branch, piece, atom), first to count bytes and
// then to emit them. Matching follows the next offsets from the node after the check byte and
// moves one shared position, which a choice restores before it tries another way. A pattern must
// be compiled before it is executed, and substitution reads the matched characters again from the
// source of the last execution. The cache and the reg calls bundle pattern, compiler and matcher.
enum : std::uint8_t {
  kEnd = 0,
  kBol = 1,
  kEol = 2,
  kAny = 3,
  kAnyOf = 4,
  kAnyBut = 5,
  kBranch = 6,
  kBack = 7,
  kExactly = 8,
  kNothing = 9,
  kStar = 10,
  kPlus = 11,
  kOpen = 20,
  kClose = 50,
};
// What a compiled part reports upwards: kHasWidth, it cannot match empty text; kSimple, it is one
// character wide and may be the operand of STAR or PLUS; kSpStart, it begins with an optional or
// starred piece. kWorst claims nothing.
constexpr int kHasWidth = 1, kSimple = 2, kSpStart = 4, kWorst = 0;
constexpr char kMeta[] = "^$@[()|?+*\\";
// Next offsets have 16 bits, so the program must stay small enough for any node to reach another.
constexpr int kProgramLimit = 32000;
// Deepest recursion of the matcher: a complex repetition recurses once per round, and a text
// long enough to go deeper (or near the end of the thread's stack) ends the match as a broken
// program rather than the stack.
constexpr int kDepthLimit = 12000;

int gLastCompileError = 0;

bool isMult(int c) { return c == '*' || c == '+' || c == '?'; }
// strchr also finds the terminating NUL, so without the test of c a NUL would count as special.
bool isMeta(char c) { return c && std::strchr(kMeta, c); }

// The offset is stored low byte first and relative to the node itself. Zero means not linked and
// gives -1, which ends every walk along a chain.
int nextOf(const std::vector<std::uint8_t>& p, int n) {
  const int off = p[std::size_t(n) + 1] | (p[std::size_t(n) + 2] << 8);
  if (!off) return -1;
  return p[std::size_t(n)] == kBack ? n - off : n + off;
}
constexpr int operandOf(int n) { return n + 3; }

// The working text of the simple style: "\".\"" a period, ".." any run and "@" any character
// (each a group), the pattern syntax's own characters literal.
std::string translateSimple(const char* s, bool whole) {
  // For example a..b@ with whole set becomes ^a(@*)b(@)$. Since each wildcard opens a group, a
  // text with too many of them fails in the compiler with 34915.
  std::string w;
  for (std::size_t i = 0; s[i]; ++i) {
    // Tested before the other cases so that a quoted period cannot pair with a neighbouring one
    // into a run. The period needs no escape, as the compiler takes it literally.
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
  if (w.empty()) return w;
  return whole ? "^" + w + "$" : w;
}
// Plain text: every special character escaped, "." and "@" too.
std::string translatePlain(const char* s, bool whole) {
  std::string w;
  for (std::size_t i = 0; s[i]; ++i) {
    if (isMeta(s[i]) || s[i] == ']' || s[i] == '.') w += '\\';
    w += s[i];
  }
  if (w.empty()) return w;
  return whole ? "^" + w + "$" : w;
}
std::string translateAdvanced(const char* s) {
  // Escapes go first, so the scan for ".." sees the resulting characters. Unlike in the simple
  // style the run becomes a bare "@*" without a group, and the pattern is not anchored here.
  const std::string e = regTranslateEscapes(s, true);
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

// The fixed leading text of an anchored working text, for key ranges. A character that a "*"
// or "?" follows is optional and so not part of it, and a pattern of alternatives has none:
// either would keep matching records out of the range.
void setFilter(RegularExpression* re) {
  re->hasFilter = false;
  re->filter[0] = '\0';
  const std::string& w = re->working;
  if (w.empty() || w[0] != '^') return;
  // Looks for an unescaped "|" anywhere, stepping over the character after a backslash. A "|"
  // inside a set also ends the search, which merely gives up the filter.
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] == '\\') {
      ++i;
    } else if (w[i] == '|') {
      return;
    }
  }
  std::size_t n = 0;
  std::size_t i = 1;
  for (; i < w.size() && n < 254; ++i) {
    const char c = w[i];
    if (isMeta(c) || c == ']' || c == '.') break;
    re->filter[n++] = c;
  }
  // With ^ab*c the loop collects "ab" and stops at "*"; b may be absent, so the filter is "a".
  // With ^ab+c it stays "ab", because "+" demands one b.
  if (n && i < w.size() && (w[i] == '*' || w[i] == '?')) --n;
  re->filter[n] = '\0';
  re->hasFilter = n > 0;
}

}  // namespace

std::string regTranslateEscapes(const char* s, bool decimalCodes) {
  std::string e;
  if (!s) return e;
  for (std::size_t i = 0; s[i]; ++i) {
    // A backslash at the very end has nothing to escape and is copied as it is.
    if (s[i] != '\\' || !s[i + 1]) {
      e += s[i];
      continue;
    }
    const char n = s[i + 1];
    switch (n) {
      case 'a':
      case 'A': e += '\a'; ++i; continue;
      case 'b':
      case 'B': e += '\b'; ++i; continue;
      case 'f':
      case 'F': e += '\f'; ++i; continue;
      case 't':
      case 'T': e += '\t'; ++i; continue;
      case 'n':
      case 'N': e += "\r\n"; ++i; continue;
      case 'r':
      case 'R':
        e += "\r\n";
        ++i;
        // The pair \r\n must give one line break, not two, so a following \n is swallowed with the
        // \r.
        if (s[i + 1] == '\\' && (s[i + 2] == 'n' || s[i + 2] == 'N')) i += 2;
        continue;
      // Stays doubled because the compiler reads the result again and needs an escaped backslash
      // there.
      case '\\': e += "\\\\"; ++i; continue;
      default: break;
    }
    // Takes at most three digits and keeps the low eight bits: \065 gives 65, the letter A, and
    // \300 gives 44. The index ends on the last digit, and the loop steps past it.
    if (decimalCodes && n >= '0' && n <= '9') {
      int code = 0, k = 0;
      while (k < 3 && s[i + 1 + k] >= '0' && s[i + 1 + k] <= '9') code = code * 10 + (s[i + 1 + k++] - '0');
      e += char(code & 0xFF);
      i += std::size_t(k);
      continue;
    }
    // Only the backslash of an unknown escape is copied; the next round copies its character, so
    // \* reaches the compiler intact.
    e += '\\';
  }
  return e;
}

int regLastCompileError() { return gLastCompileError; }

// ---- The compiled pattern ------------------------------------------------------------------

void RegularExpression::clear() {
  // Style and whole are left alone on purpose: compile clears the pattern first and only then
  // reads them.
  working.clear();
  program.clear();
  must = -1;
  mustLength = 0;
  firstChar = 0;
  anchored = false;
  hasFilter = false;
  filter[0] = '\0';
  groups = 0;
  clearGroups();
}
void RegularExpression::clearGroups() {
  std::memset(groupStart, 0, sizeof groupStart);
  std::memset(groupEnd, 0, sizeof groupEnd);
  // The bits tell which starts and ends are valid. A zero in the arrays alone does not, since a
  // group may really start at 0.
  groupSet = groupEndSet = 0;
}

// ---- The compiler ----------------------------------------------------------------------------

int RegularExpressionCompiler::fail(int code) {
  // The first error wins, so a failure met deep in the recursion is not replaced on the way out.
  // The -1 lets callers return the call directly.
  if (!error) error = code;
  return -1;
}
int RegularExpressionCompiler::node(std::uint8_t op) {
  if (sizing_) {
    size_ += 3;
    // No node exists yet while sizing; the dummy offset only has to be non-negative, because
    // callers take a negative one for failure.
    return 1;
  }
  const int at = int(out_->size());
  out_->push_back(op);
  out_->push_back(0);
  out_->push_back(0);
  return at;
}
void RegularExpressionCompiler::byte(std::uint8_t b) {
  if (sizing_) {
    ++size_;
    return;
  }
  out_->push_back(b);
}
void RegularExpressionCompiler::insert(std::uint8_t op, int at) {
  if (sizing_) {
    size_ += 3;
    return;
  }
  const std::uint8_t n[3] = {op, 0, 0};
  // Moves the operand up three bytes to put an operator before it. This works only while the
  // operand is the last thing emitted and nothing outside links to it yet; its inner links are
  // relative and move along unchanged.
  out_->insert(out_->begin() + at, n, n + 3);
}
void RegularExpressionCompiler::tail(int at, int value) {
  if (sizing_ || at < 0) return;
  // Walks to the last node of the chain and links that one, so repeated calls on the same start
  // keep lengthening the chain. A BACK node stores its distance as a positive number too.
  int scan = at;
  for (int t; (t = nextOf(*out_, scan)) >= 0;) scan = t;
  const int off = (*out_)[std::size_t(scan)] == kBack ? scan - value : value - scan;
  (*out_)[std::size_t(scan) + 1] = std::uint8_t(off & 0xFF);
  (*out_)[std::size_t(scan) + 2] = std::uint8_t((off >> 8) & 0xFF);
}
void RegularExpressionCompiler::opTail(int at, int value) {
  // Links the chain inside a branch rather than the branch itself. Other nodes are ignored, which
  // lets group call this for everything on its chain.
  if (sizing_ || at < 0 || (*out_)[std::size_t(at)] != kBranch) return;
  tail(operandOf(at), value);
}

// Branches are chained to each other and the last one to the closing node. For a|b the nodes are
// BRANCH at 1, EXACTLY a at 4, BRANCH at 9, EXACTLY b at 12 and END at 17: 1 links to 9, 9 to 17,
// and both literals to 17. The group has width only if every alternative has.
int RegularExpressionCompiler::group(bool paren, int* flags) {
  const std::string& s = *text_;
  *flags = kHasWidth;
  int ret = -1, number = 0;
  if (paren) {
    // Number 0 is the whole match, so one fewer is left for parentheses.
    if (groups_ >= RegularExpression::kGroups - 1) return fail(34915);
    number = ++groups_;
    ret = node(std::uint8_t(kOpen + number));
  }
  int f = 0;
  int br = branch(&f);
  if (br < 0) return -1;
  if (ret >= 0)
    tail(ret, br);
  else
    ret = br;
  if (!(f & kHasWidth)) *flags &= ~kHasWidth;
  *flags |= f & kSpStart;
  while (at_ < s.size() && s[at_] == '|') {
    ++at_;
    br = branch(&f);
    if (br < 0) return -1;
    tail(ret, br);
    if (!(f & kHasWidth)) *flags &= ~kHasWidth;
    *flags |= f & kSpStart;
  }
  const int ender = node(paren ? std::uint8_t(kClose + number) : kEnd);
  tail(ret, ender);
  // The inner chain of every alternative must also lead to the closing node, or a match would run
  // out of nodes after its alternative.
  if (!sizing_)
    for (int b = ret; b >= 0; b = nextOf(*out_, b)) opTail(b, ender);
  if (paren) {
    if (at_ >= s.size() || s[at_] != ')') return fail(34916);
    ++at_;
  } else if (at_ < s.size()) {
    return fail(s[at_] == ')' ? 34916 : 34917);
  }
  return ret;
}

int RegularExpressionCompiler::branch(int* flags) {
  const std::string& s = *text_;
  *flags = kWorst;
  // The operand of a BRANCH is whatever node is emitted right after it, so nothing may come
  // between this and the first piece.
  const int ret = node(kBranch);
  int chain = -1;
  while (at_ < s.size() && s[at_] != '|' && s[at_] != ')') {
    int f = 0;
    const int latest = piece(&f);
    if (latest < 0) return -1;
    *flags |= f & kHasWidth;
    // Only the first piece decides how the branch starts; later ones are linked behind it.
    if (chain < 0)
      *flags |= f & kSpStart;
    else
      tail(chain, latest);
    chain = latest;
  }
  // An empty alternative, as in "a|", still needs an operand, and NOTHING matches without moving.
  if (chain < 0) node(kNothing);
  return ret;
}

int RegularExpressionCompiler::piece(int* flags) {
  const std::string& s = *text_;
  int f = 0;
  const int ret = atomNode(&f);
  if (ret < 0) return -1;
  const char op = at_ < s.size() ? s[at_] : '\0';
  if (!isMult(op)) {
    *flags = f;
    return ret;
  }
  // Repeating something that can match empty text could loop without advancing. "?" does not loop
  // and is allowed.
  if (!(f & kHasWidth) && op != '?') return fail(34918);
  *flags = op != '+' ? (kWorst | kSpStart) : (kWorst | kHasWidth);
  // One-character operands are counted in a loop by repeat; the wider forms below cost the matcher
  // a recursion per round.
  if (op == '*' && (f & kSimple)) {
    insert(kStar, ret);
  } else if (op == '*') {
    // x* as (x&|): a branch of x looping back, or nothing.
    insert(kBranch, ret);
    opTail(ret, node(kBack));
    // The chain of x now ends in the BACK node, so this second call fills in the offset of BACK,
    // leading back to the branch.
    opTail(ret, ret);
    tail(ret, node(kBranch));
    tail(ret, node(kNothing));
  } else if (op == '+' && (f & kSimple)) {
    insert(kPlus, ret);
  } else if (op == '+') {
    // x+ as x(&|): x, then a branch back or nothing.
    const int next = node(kBranch);
    tail(ret, next);
    // This BACK directly follows the BRANCH and so is its operand: taking that branch returns to
    // x.
    tail(node(kBack), ret);
    tail(next, node(kBranch));
    tail(ret, node(kNothing));
  } else {
    // x? as (x|).
    insert(kBranch, ret);
    tail(ret, node(kBranch));
    const int next = node(kNothing);
    tail(ret, next);
    opTail(ret, next);
  }
  ++at_;
  if (at_ < s.size() && isMult(s[at_])) return fail(34919);
  return ret;
}

// Reads one atom and leaves at_ behind it. A returned -1 means failure with the error already set.
int RegularExpressionCompiler::atomNode(int* flags) {
  const std::string& s = *text_;
  *flags = kWorst;
  if (at_ >= s.size()) return fail(34922);
  const char c = s[at_++];
  int ret = -1;
  switch (c) {
    case '^': return node(kBol);
    case '$': return node(kEol);
    case '@':
      *flags |= kHasWidth | kSimple;
      return node(kAny);
    case '[': {
      const bool negate = at_ < s.size() && s[at_] == '^';
      if (negate) ++at_;
      ret = node(negate ? kAnyBut : kAnyOf);
      // A "]" or "-" in first place, also after "^", is an ordinary member, so "[]a]" holds "]"
      // and "a".
      if (at_ < s.size() && (s[at_] == ']' || s[at_] == '-')) byte(std::uint8_t(s[at_++]));
      while (at_ < s.size() && s[at_] != ']') {
        if (s[at_] == '-') {
          ++at_;
          if (at_ >= s.size() || s[at_] == ']') {
            byte('-');
          } else {
            // The low end was already emitted as a plain member, so the range starts one above it:
            // for a-c, a is there and b and c are added. a-a adds nothing, and c-a fails since 100
            // is greater than 98.
            int from = std::uint8_t(s[at_ - 2]) + 1;
            const int to = std::uint8_t(s[at_]);
            if (from > to + 1) return fail(34920);
            for (; from <= to; ++from) byte(std::uint8_t(from));
            ++at_;
          }
        } else {
          byte(std::uint8_t(s[at_++]));
        }
      }
      byte(0);
      if (at_ >= s.size()) return fail(34921);
      ++at_;
      *flags |= kHasWidth | kSimple;
      return ret;
    }
    case '(': {
      int f = 0;
      ret = group(true, &f);
      if (ret < 0) return -1;
      *flags |= f & (kHasWidth | kSpStart);
      return ret;
    }
    case '|':
    case ')': return fail(34922);
    case '?':
    case '+':
    case '*': return fail(34923);
    case '\\':
      if (at_ >= s.size()) return fail(34924);
      ret = node(kExactly);
      byte(std::uint8_t(s[at_++]));
      byte(0);
      *flags |= kHasWidth | kSimple;
      return ret;
    default: {
      // Steps back so that the character already read is counted as part of the literal run.
      --at_;
      std::size_t len = 0;
      while (at_ + len < s.size() && s[at_ + len] && !isMeta(s[at_ + len])) ++len;
      if (!len) return fail(34922);  // a NUL character cannot stand in a literal
      const char ender = at_ + len < s.size() ? s[at_ + len] : '\0';
      // In abc* the run is cut to "ab", and c becomes an atom of its own for the star to act on.
      if (len > 1 && isMult(ender)) --len;  // the operator takes the last character only
      *flags |= kHasWidth;
      if (len == 1) *flags |= kSimple;
      ret = node(kExactly);
      for (; len; --len) byte(std::uint8_t(s[at_++]));
      byte(0);
      return ret;
    }
  }
}

int RegularExpressionCompiler::compile(RegularExpression* re, const char* text) {
  gLastCompileError = 0;
  error = 0;
  if (!re) return error = 34912;
  re->clear();
  if (!text || !*text) return gLastCompileError = error = 34913;
  re->working = re->style == 0   ? translateSimple(text, re->whole)
                : re->style == 1 ? translateAdvanced(text)
                                 : translatePlain(text, re->whole);
  if (re->working.empty()) return gLastCompileError = error = 34913;
  setFilter(re);
  text_ = &re->working;
  std::vector<std::uint8_t> program;
  // Points at a local, so the emitting methods work only during this call.
  out_ = &program;
  int flags = 0;
  // The first pass counts the size, the second emits.
  sizing_ = true;
  size_ = 1;
  at_ = 0;
  groups_ = 0;
  // Size 1 counted the check byte. If the descent succeeded but the program is too long, no error
  // is set yet and 34914 is given.
  if (group(false, &flags) < 0 || size_ + 40 >= kProgramLimit) {
    if (!error) error = 34914;
    re->clear();
    return gLastCompileError = error;
  }
  program.reserve(std::size_t(size_));
  program.push_back(RegularExpression::kCheck);
  sizing_ = false;
  at_ = 0;
  groups_ = 0;
  if (group(false, &flags) < 0) {
    re->clear();
    return gLastCompileError = error;
  }
  re->program = std::move(program);
  re->groups = groups_;
  // Where a match can start, and the literal that every match contains.
  const std::vector<std::uint8_t>& p = re->program;
  int scan = 1;
  const int second = nextOf(p, scan);
  // Only a single alternative allows statements about every match; with several, the next node is
  // another BRANCH.
  if (second >= 0 && p[std::size_t(second)] == kEnd) {
    scan = operandOf(scan);
    if (p[std::size_t(scan)] == kExactly)
      re->firstChar = p[std::size_t(operandOf(scan))];
    else if (p[std::size_t(scan)] == kBol)
      re->anchored = true;
    if (flags & kSpStart) {
      int longest = -1;
      std::size_t length = 0;
      // Only the top-level chain is visited, so literals inside groups or repetitions, which may
      // be skipped or vary, do not count. For @*abc@*de this picks "abc"; of equally long ones the
      // later is kept.
      for (; scan >= 0; scan = nextOf(p, scan)) {
        if (p[std::size_t(scan)] != kExactly) continue;
        const std::size_t n = std::strlen(reinterpret_cast<const char*>(p.data() + operandOf(scan)));
        if (n >= length) {
          longest = operandOf(scan);
          length = n;
        }
      }
      re->must = longest;
      re->mustLength = std::int32_t(length);
    }
  }
  return 0;
}

// ---- The text source -----------------------------------------------------------------------

void RegTextSource::setText(const char* text, std::size_t n) {
  clear();
  if (text) text_.assign(text, n);
  hasText_ = text != nullptr;
}
void RegTextSource::setReader(void* context, RegTextReader reader, std::int32_t windowSize) {
  clear();
  reader_ = reader;
  context_ = context;
  window_.assign(std::size_t(windowSize > 0 ? windowSize : 4096), '\0');
}
void RegTextSource::clear() {
  // The window keeps its bytes, but a filled length of 0 makes them unreachable. An end of -1
  // means that the end is not known yet.
  text_.clear();
  hasText_ = false;
  reader_ = nullptr;
  context_ = nullptr;
  windowStart_ = windowFilled_ = 0;
  endAt_ = -1;
}
// Gives the byte as 0 to 255, or -1 outside the text, so a NUL in the text stays distinct from its
// end.
int RegTextSource::at(std::int32_t pos) {
  if (pos < 0) return -1;
  if (!reader_) return hasText_ && std::size_t(pos) < text_.size() ? std::uint8_t(text_[std::size_t(pos)]) : -1;
  if (pos >= windowStart_ && pos < windowStart_ + windowFilled_) return std::uint8_t(window_[std::size_t(pos - windowStart_)]);
  if (endAt_ >= 0 && pos >= endAt_) return -1;
  // A window from the position on; one that steps back (the matcher giving characters back)
  // is read so that the position stands in its middle.
  const std::int32_t size = std::int32_t(window_.size());
  std::int32_t start = pos;
  // With a window of 4096 bytes starting at 8192, position 5000 is read from 2952, so further
  // steps back stay inside the window.
  if (windowFilled_ && pos < windowStart_) start = std::max(0, pos - size / 2);
  std::int32_t filled = 0;
  // A failing reader and an empty read both count as the end of the text. Only a read begun at the
  // position itself proves that, so a centred one is tried again from there.
  if (reader_(context_, start, window_.data(), size, &filled) || filled <= 0) {
    windowFilled_ = 0;
    if (start == pos) {
      endAt_ = pos;
      return -1;
    }
    if (reader_(context_, pos, window_.data(), size, &filled) || filled <= 0) {
      endAt_ = pos;
      return -1;
    }
    start = pos;
  }
  windowStart_ = start;
  windowFilled_ = std::min(filled, size);
  if (pos >= windowStart_ + windowFilled_) return -1;
  return std::uint8_t(window_[std::size_t(pos - windowStart_)]);
}
bool RegTextSource::same(int a, int b) const {
  // The -1 for the end equals nothing, not even another -1; loops over equal characters stop
  // because of this.
  if (a < 0 || b < 0) return false;
  if (a == b) return true;
  return ignoreCase && ansiChrCmpi(a, b) == 0;
}

// ---- The matcher ------------------------------------------------------------------------------

bool RegularExpressionExec::broken() {
  if (error) return true;
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h && h->confirmBreak && h->confirmBreak()) {
    error = 34864;
    return true;
  }
  return false;
}

// A pattern whose repetitions can share out the text in exponentially many ways ends as a broken
// program once the search has taken its steps, as a deep one does.
bool RegularExpressionExec::step() {
  // The count runs on over all starting positions of one search, since only ExecFrom resets it.
  if (++steps_ <= stepLimit) return true;
  if (!error) error = 34926;
  return false;
}

bool RegularExpressionExec::inSet(const std::uint8_t* set, int c) const {
  for (; *set; ++set)
    if (source.same(*set, c)) return true;
  return false;
}

// Takes as many characters as the one-character operand allows, moves the position past them and
// returns the count; the caller gives characters back.
std::int32_t RegularExpressionExec::repeat(RegularExpression* re, int n) {
  const std::uint8_t* p = re->program.data();
  const std::uint8_t* operand = p + operandOf(n);
  std::int32_t count = 0;
  int c;
  switch (p[n]) {
    case kAny:
      while (source.at(pos_ + count) >= 0) ++count;
      break;
    case kExactly:
      while (source.same(source.at(pos_ + count), *operand)) ++count;
      break;
    case kAnyOf:
      while ((c = source.at(pos_ + count)) >= 0 && inSet(operand, c)) ++count;
      break;
    case kAnyBut:
      while ((c = source.at(pos_ + count)) >= 0 && !inSet(operand, c)) ++count;
      break;
    default: error = 34922; return 0;
  }
  pos_ += count;
  return count;
}

// True leaves the position at the end of the match. False is a mismatch if no error is set;
// otherwise the whole search must stop. The depth is lowered by hand in the refusal below because
// Leave does not exist yet.
bool RegularExpressionExec::match(RegularExpression* re, int scan) {
  if (++depth_ > kDepthLimit || StackNearItsEnd()) {
    --depth_;
    if (!error) error = 34926;
    return false;
  }
  struct Leave {
    int& d;
    ~Leave() { --d; }
  } leave{depth_};
  const std::vector<std::uint8_t>& p = re->program;
  const int size = int(p.size());
  while (scan >= 0) {
    if (scan + 3 > size) break;
    if (broken() || !step()) return false;
    int next = nextOf(p, scan);
    const std::uint8_t op = p[std::size_t(scan)];
    const std::uint8_t* operand = p.data() + operandOf(scan);
    int c;
    switch (op) {
      case kBol:
        // "^" stands for the place where the search began, which need not be position 0.
        if (pos_ != searchStart_) return false;
        break;
      case kEol:
        if (source.at(pos_) >= 0) return false;
        break;
      case kAny:
        if (source.at(pos_) < 0) return false;
        ++pos_;
        break;
      case kExactly: {
        std::int32_t k = 0;
        for (; operand[k]; ++k)
          if (!source.same(source.at(pos_ + k), operand[k])) return false;
        pos_ += k;
        break;
      }
      case kAnyOf:
        if ((c = source.at(pos_)) < 0 || !inSet(operand, c)) return false;
        ++pos_;
        break;
      case kAnyBut:
        if ((c = source.at(pos_)) < 0 || inSet(operand, c)) return false;
        ++pos_;
        break;
      case kNothing:
      case kBack: break;
      case kBranch:
        if (next < 0 || p[std::size_t(next)] != kBranch) {
          next = operandOf(scan);  // one alternative: no choice to remember
        } else {
          do {
            const std::int32_t save = pos_;
            if (match(re, operandOf(scan))) return true;
            // Without this test an aborted search would look like a mismatch and go on with the
            // next alternative.
            if (error) return false;
            pos_ = save;
            scan = nextOf(p, scan);
          } while (scan >= 0 && p[std::size_t(scan)] == kBranch);
          return false;
        }
        break;
      case kStar:
      case kPlus: {
        int nextChar = -1;
        // Knowing the literal that must follow avoids a recursion at places where it cannot start.
        if (next >= 0 && p[std::size_t(next)] == kExactly) nextChar = p[std::size_t(operandOf(next))];
        const std::int32_t least = op == kStar ? 0 : 1;
        const std::int32_t save = pos_;
        std::int32_t n = repeat(re, operandOf(scan));
        if (error) return false;
        // Longest first: a*ab on "aaab" takes three a's, finds b where a must follow, gives one
        // back and matches "ab" at 2.
        while (n >= least) {
          if (!step()) return false;
          if (nextChar < 0 || source.same(source.at(pos_), nextChar))
            if (match(re, next)) return true;
          if (error) return false;
          --n;
          pos_ = save + n;
        }
        return false;
      }
      case kEnd: return true;
      default:
        if (op > kOpen && op < kOpen + RegularExpression::kGroups) {
          const int no = op - kOpen;
          const std::int32_t save = pos_;
          if (!match(re, next)) return false;
          // Groups are recorded while the recursion returns from a complete match, so failed
          // attempts leave no marks. The deepest round returns first and the bit keeps its value:
          // (ab)+ on "abab" reports the second "ab", starting at 2.
          if (!(re->groupSet & (1u << no))) {
            re->groupSet |= 1u << no;
            re->groupStart[no] = save;
          }
          return true;
        }
        if (op > kClose && op < kClose + RegularExpression::kGroups) {
          const int no = op - kClose;
          const std::int32_t save = pos_;
          if (!match(re, next)) return false;
          if (!(re->groupEndSet & (1u << no))) {
            re->groupEndSet |= 1u << no;
            re->groupEnd[no] = save;
          }
          return true;
        }
        error = 34926;
        return false;
    }
    scan = next;
  }
  if (!error) error = 34926;  // the chain broke before END
  return false;
}

bool RegularExpressionExec::tryAt(RegularExpression* re, std::int32_t pos) {
  re->clearGroups();
  pos_ = pos;
  depth_ = 0;
  // Offset 0 holds the check value, so the first node is at 1. The end stored for group 0 lies one
  // past the last matched character.
  if (!match(re, 1)) return false;
  re->groupStart[0] = pos;
  re->groupEnd[0] = pos_;
  re->groupSet |= 1u;
  re->groupEndSet |= 1u;
  return true;
}

// A cheap refusal before backtracking: if the required literal occurs nowhere from here on, no
// match can exist.
bool RegularExpressionExec::findMust(RegularExpression* re, std::int32_t from) {
  const std::uint8_t* must = re->program.data() + re->must;
  for (std::int32_t pos = from; source.at(pos) >= 0; ++pos) {
    std::int32_t k = 0;
    while (k < re->mustLength && source.same(source.at(pos + k), must[k])) ++k;
    if (k == re->mustLength) return true;
  }
  return false;
}

// Returns 0 for a mismatch as well as for an error; the error field tells them apart.
int RegularExpressionExec::ExecFrom(RegularExpression* re, std::int32_t start) {
  error = 0;
  steps_ = 0;
  if (!re) return 0;
  re->clearGroups();
  if (!re->compiled() || source.empty()) return 0;
  if (re->program[0] != RegularExpression::kCheck) {
    error = 34925;
    return 0;
  }
  source.ignoreCase = ignoreCase;
  if (re->must >= 0 && !findMust(re, start)) return 0;
  searchStart_ = start;
  if (re->anchored) return tryAt(re, start) ? 1 : 0;
  if (re->firstChar) {
    for (std::int32_t pos = start; source.at(pos) >= 0 && !error; ++pos)
      if (source.same(source.at(pos), re->firstChar) && tryAt(re, pos)) return 1;
    re->clearGroups();
    return 0;
  }
  // Tried without looking for a character first, so a pattern that can match empty text may
  // succeed at the very end.
  if (tryAt(re, start)) return 1;
  for (std::int32_t pos = start + 1; !error && source.at(pos) >= 0; ++pos)
    if (tryAt(re, pos)) return 1;
  re->clearGroups();
  return 0;
}

int RegularExpressionExec::Exec(RegularExpression* re, const char* text) {
  return Exec(re, text, text ? std::strlen(text) : 0);
}
int RegularExpressionExec::Exec(RegularExpression* re, const char* text, std::size_t n) {
  source.setText(text, n);
  return ExecFrom(re, 0);
}

// "&" inserts the whole match and "!0" to "!9" a group: "[&]" after matching "ab" gives "[ab]".
// Returns 1 when complete, 0 when the output was cut to fit, otherwise an error code.
int RegularExpressionExec::Substitute(RegularExpression* re, const char* templ, char* out, std::size_t length) {
  if (!re || !templ || !out || !length) return 34912;
  std::size_t o = 0;
  auto put = [&](char c) {
    // Keeps one place for the terminator, so a length of 4 takes three characters.
    if (o + 1 >= length) return false;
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
    const std::uint32_t bit = 1u << g;
    // A group that took no part in the match inserts nothing.
    if (!(re->groupSet & bit) || !(re->groupEndSet & bit)) continue;
    int last = -1;
    for (std::int32_t k = re->groupStart[g]; k < re->groupEnd[g]; ++k) {
      last = source.at(k);
      if (last < 0) break;
      if (!put(char(last))) {
        out[o] = '\0';
        return 0;
      }
    }
    if (last == 0) return 34926;
  }
  out[o] = '\0';
  return 1;
}

// ---- The pattern cache ----------------------------------------------------------------------

void PatternCache::empty() {
  held_ = false;
  whole = -1;
  text.clear();
  re.clear();
  exec.source.clear();
}

int PatternCache::cache(const char* pattern, int wholeText) {
  if (!pattern) return 33026;
  if (held_ && whole != wholeText) empty();
  if (held_ && text == pattern) {
    // Case is compared at match time and is not part of the program, so a hit only needs the
    // current setting.
    exec.ignoreCase = kelIsIgnoreCase();
    return 0;
  }
  empty();
  re.style = wholeText ? 0 : 1;
  re.whole = wholeText != 0;
  style = re.style;
  exec.ignoreCase = kelIsIgnoreCase();
  const int rc = compiler.compile(&re, pattern);
  if (rc) {
    // A pattern that fails is not kept, so the same text is compiled again on the next call.
    empty();
    return rc;
  }
  text = pattern;
  whole = wholeText;
  held_ = true;
  return 0;
}

// ---- The reg calls -----------------------------------------------------------------------------

struct RegHandle {
  RegularExpression re;
  RegularExpressionCompiler compiler;
  RegularExpressionExec exec;
};

RegHandle* regNew() {
  // The block comes from fastmalloc and the object is built in place, so it must go back through
  // regDelete, which runs the destructor before freeing.
  void* block = fastmalloc(DWORD(sizeof(RegHandle)));
  return block ? new (block) RegHandle() : nullptr;
}
void regDelete(RegHandle* h) {
  if (!h) return;
  h->~RegHandle();
  fastfree(h);
}
int regCompile(RegHandle* h, const char* text) {
  if (!h) return 33026;
  return h->compiler.compile(&h->re, text);
}
int regSetStyle(RegHandle* h, int style) {
  if (!h) return 33026;
  // Takes effect at the next compile; a program already compiled keeps its style.
  h->re.style = style;
  return 0;
}
int regSetWhole(RegHandle* h, int whole) {
  if (!h) return 33026;
  h->re.whole = whole != 0;
  return 0;
}
int regIgnoreCase(RegHandle* h, int flag) {
  if (h) h->exec.ignoreCase = flag != 0;
  return 0;
}
int regHasFilter(RegHandle* h) { return h && h->re.hasFilter ? 1 : 0; }
const char* regFilter(RegHandle* h) { return h ? h->re.filter : nullptr; }
// Gives 0 for a mismatch, a null argument and an error alike; regGetError tells an error apart.
int regExecute(RegHandle* h, const char* text) { return h && text && h->exec.Exec(&h->re, text) ? 1 : 0; }
// Returns the error code, not whether something was found: 0 also covers a mismatch. The caller
// learns of a match from the count, which is cleared beforehand.
int regExecuteOnMemo(RegHandle* h, void* context, std::int32_t start, RegTextReader reader, RegMatchRecord* match) {
  if (!h) return -1;
  if (match) std::memset(match, 0, sizeof *match);
  if (reader)
    h->exec.source.setReader(context, reader);
  else
    h->exec.source.clear();
  const int found = h->exec.ExecFrom(&h->re, start);
  if (found && match) {
    // Stops at the first group without an end, so the pairs have no gaps: (a)|(b) matching "b"
    // gives a count of 1, the whole match only.
    for (int g = 0; g < 10 && (h->re.groupEndSet & (1u << g)); ++g) {
      match->count = g + 1;
      match->pairs[2 * g] = h->re.groupStart[g];
      match->pairs[2 * g + 1] = h->re.groupEnd[g];
    }
  }
  return h->exec.error;
}
int regGetError(RegHandle* h) {
  if (!h) return 0;
  // A compile error hides one from matching until the next compile resets it.
  return h->compiler.error ? h->compiler.error : h->exec.error;
}
std::int32_t regGetGroupStart(RegHandle* h, int group) {
  // An invalid number and a group that did not match also give 0, so 0 alone does not prove a
  // match at the start.
  return h && group >= 0 && group < RegularExpression::kGroups ? h->re.groupStart[group] : 0;
}
std::int32_t regGetGroupEnd(RegHandle* h, int group) {
  return h && group >= 0 && group < RegularExpression::kGroups ? h->re.groupEnd[group] : 0;
}
RegularExpression* regPattern(RegHandle* h) { return h ? &h->re : nullptr; }
RegularExpressionExec* regExecutor(RegHandle* h) { return h ? &h->exec : nullptr; }
