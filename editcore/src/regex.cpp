// The regular-expression compiler and matcher. Repetitions of single-character atoms count their
// matches in a loop; every other step is bounded, so no pattern runs away on what a user types.
#include "ekregex.h"

#include <pthread.h>

#include <cstdint>

namespace ek {

namespace {

// Compiles a pattern into a tree with Parser, lays the tree out as one flat block of sequences and
// nodes, and matches that block against lines by backtracking. Regex::compile also derives
// shortcuts from the pattern, by which Regex::search rules out lines or start positions before the
// Matcher runs. In the Matcher, seq, group and cont call one another, passing what is left of the
// pattern as a chain of Cont records, so a true result means that the whole pattern has matched.
// Positions and captures are written into the Regex as the match goes on. Pattern errors and
// exceeded bounds leave as Error exceptions.
enum Kind : uint8_t { kChar, kAny, kSet, kBol, kEol, kWordStart, kWordEnd, kCursor, kNewline, kGroup, kNothing };
// Counted over the calls of seq for all start positions of a search, not for each start alone.
constexpr uint64_t kStepLimit = 2000000;
// Backtracking recurses; a match that would nest deeper than this (a repeated group across many
// lines) ends with the same error as the step bound.
constexpr uint32_t kDepthLimit = 6000;
constexpr uintptr_t kStackReserve = 256 * 1024;

// The floor below which a deep match stops: the thread's own stack, less a reserve for the
// callers and for the error's way out. The count of rounds alone does not bound the stack, since
// a round's frames differ in size from one build to the next.
bool stackLow() {
  // Worked out once per thread, since each thread has a stack of its own.
  thread_local const uintptr_t floor = [] {
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    // Without the stack's bounds the floor is 0, so this test never stops a match and only
    // kDepthLimit does.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t(0);
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<uintptr_t>(low) + kStackReserve;
  }();
  // The stack grows downwards, so an address below the floor means that the reserve has been
  // reached.
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}

// The parse tree, laid out into the program block once the whole pattern is read.
struct PNode {
  uint8_t kind;
  uint8_t min, greedy;
  uint32_t max;
  // 1 to 9 for a group in braces, -1 for everything else.
  int16_t capture;
  // A kChar node keeps its byte in set[0]; a kSet node uses the 32 bytes as a map with one bit per
  // byte value.
  uint8_t set[32];
  std::vector<std::vector<PNode>> alts;
};
using Alternatives = std::vector<std::vector<PNode>>;

// Recursive descent over a zero-terminated pattern. p moves forward through all the methods, and
// groups, size and newline run on across nested groups, while depth follows the nesting.
struct Parser {
  const uint8_t* p;
  const uint8_t* fold;
  int groups = 0;
  int depth = 0;
  uint32_t size = 0;
  bool newline = false;

  // The operators come in pairs of greedy and lazy: * and # for any number, + and @ for at least
  // one, ? and % for at most one.
  static bool isRepeat(uint8_t c) { return c == '*' || c == '#' || c == '+' || c == '@' || c == '?' || c == '%'; }

  int hexDigit(uint8_t c) {
    uint8_t f = fold ? fold[c] : c;
    if (f >= '0' && f <= '9') return f - '0';
    if (f >= 'a' && f <= 'f') return f - 'a' + 10;
    if (f >= 'A' && f <= 'F') return f - 'A' + 10;
    return -1;
  }
  // \d and \x escapes: the byte value, or the letter itself without digits.
  uint8_t numeric() {
    uint8_t letter = *p++;
    if (letter == 'd') {
      if (!(*p >= '0' && *p <= '9')) return 'd';
      uint32_t v = 0;
      while (*p >= '0' && *p <= '9') v = (v * 10 + uint32_t(*p++ - '0')) & 0xFFFF;
      return uint8_t(v);
    }
    int d = hexDigit(*p);
    if (d < 0) return 'x';
    ++p;
    uint32_t v = uint32_t(d);
    // At most two hex digits are taken, so \x411 is the letter A followed by the character 1.
    int d2 = hexDigit(*p);
    if (d2 >= 0) {
      ++p;
      v = v * 16 + uint32_t(d2);
    }
    return uint8_t(v);
  }

  // Tells whether a node can match without consuming anything. A group can when one of its
  // alternatives consists only of such nodes, which includes an empty alternative; anchors and the
  // cursor mark fall under the default.
  static bool canBeEmpty(const PNode& n) {
    switch (n.kind) {
      case kChar:
      case kAny:
      case kSet: return n.min == 0;
      case kNewline: return false;
      case kGroup:
        if (n.min == 0) return true;
        for (auto& alt : n.alts) {
          bool empty = true;
          for (auto& x : alt)
            if (!canBeEmpty(x)) empty = false;
          if (empty) return true;
        }
        return false;
      default: return true;
    }
  }

  // Reads up to the closing character and steps past it; close is 0 for the whole pattern. A line
  // feed separates alternatives just as | does, and an alternative may be empty, so "a|" also
  // matches nothing.
  Alternatives alternatives(uint8_t close) {
    Alternatives alts(1);
    for (;;) {
      uint8_t c = *p;
      if (c == 0) {
        if (close == ')') raise(kReParen);
        if (close == '}') raise(kReBrace);
        return alts;
      }
      if (c == '|' || c == 10) {
        ++p;
        alts.emplace_back();
        continue;
      }
      if (c == ')' || c == '}') {
        // At the top level close is 0, so a stray closing character is an error too.
        if (c != close) raise(c == ')' ? kReParen : kReBrace);
        ++p;
        return alts;
      }
      // A repeat after an atom is consumed together with that atom, so one met here has nothing
      // before it to repeat.
      if (isRepeat(c)) raise(kReNothing);
      PNode n{};
      n.min = n.max = 1;
      n.greedy = 1;
      n.capture = -1;
      ++p;
      // A running cost that limits the program: 3 for an atom, 3 more for its repeat and 1 for
      // each member of a set.
      size += 3;
      switch (c) {
        case '^': n.kind = kBol; break;
        case '$': n.kind = kEol; break;
        case '.': n.kind = kAny; break;
        case '[': set(n); break;
        case '(':
        case '{': {
          n.kind = kGroup;
          if (c == '{') {
            // Only braces capture. The number is taken before the inside is parsed, so an outer
            // group has a lower number than the groups within it.
            if (++groups > 9) raise(kReGroups);
            n.capture = int16_t(groups);
          }
          // Bounds the recursion of the parser on deeply nested patterns.
          if (++depth > 200) raise(kReTooLong);
          n.alts = alternatives(c == '(' ? ')' : '}');
          --depth;
          break;
        }
        case '\\': {
          uint8_t e = *p;
          if (e == 0) raise(kReBackslash);
          if (e == '<') {
            n.kind = kWordStart;
            ++p;
          } else if (e == '>') {
            n.kind = kWordEnd;
            ++p;
          } else if (e == 'c') {
            n.kind = kCursor;
            ++p;
          } else if (e == 'n') {
            n.kind = kNewline;
            newline = true;
            ++p;
          } else if (e == 't') {
            n.kind = kChar;
            n.set[0] = 9;
            ++p;
          } else if (e == 'd' || e == 'x') {
            n.kind = kChar;
            // numeric consumes the letter itself, so p is not advanced here as it is in the other
            // branches.
            n.set[0] = numeric();
          } else {
            n.kind = kChar;
            n.set[0] = e;
            ++p;
          }
          break;
        }
        default:
          n.kind = kChar;
          n.set[0] = c;
          break;
      }
      if (isRepeat(*p)) {
        uint8_t r = *p++;
        if (isRepeat(*p)) raise(kReDoubleRepeat);
        // Refuses repeats such as ^* or (a*)+, whose rounds could consume nothing; ? is let
        // through. n.min is still 1 here, so the test concerns the bare atom.
        if (r != '?' && canBeEmpty(n)) raise(kReEmptyRepeat);
        n.min = (r == '+' || r == '@') ? 1 : 0;
        n.max = (r == '?' || r == '%') ? 1 : kUnbounded;
        n.greedy = (r == '*' || r == '+' || r == '?') ? 1 : 0;
        size += 3;
      }
      alts.back().push_back(std::move(n));
      if (size > 32766) raise(kReTooLong);
    }
  }

  // Entered with p behind the opening bracket.
  void set(PNode& n) {
    n.kind = kSet;
    bool negate = false;
    if (*p == '^') {
      negate = true;
      ++p;
    }
    bool first = true;
    // The counter is wider than a byte so that a range ending at 255 comes to an end.
    auto add = [&](uint32_t a, uint32_t b) {
      for (uint32_t v = a; v <= b; ++v) n.set[v >> 3] = uint8_t(n.set[v >> 3] | (1u << (v & 7)));
    };
    for (;;) {
      uint8_t c = *p;
      if (c == 0) raise(kReBracket);
      // A closing bracket in first place is a member, also after ^: "[]a]" holds ] and a.
      if (c == ']' && !first) {
        ++p;
        break;
      }
      first = false;
      uint32_t lo;
      if (c == '\\') {
        ++p;
        uint8_t e = *p;
        if (e == 0) raise(kReBracket);
        if (e == 't') {
          lo = 9;
          ++p;
        } else if (e == 'd' || e == 'x') {
          lo = numeric();
        } else {
          lo = e;
          ++p;
        }
      } else {
        lo = c;
        ++p;
      }
      // A hyphen forms a range only when a member follows it, so "[a-]" holds a and the hyphen.
      if (*p == '-' && p[1] != ']' && p[1] != 0) {
        ++p;
        uint32_t hi;
        if (*p == '\\') {
          ++p;
          uint8_t e = *p;
          if (e == 0) raise(kReBracket);
          if (e == 't') {
            hi = 9;
            ++p;
          } else if (e == 'd' || e == 'x') {
            hi = numeric();
          } else {
            hi = e;
            ++p;
          }
        } else {
          hi = *p++;
        }
        if (hi < lo) raise(kReRange);
        add(lo, hi);
      } else {
        add(lo, lo);
      }
      size += 1;
    }
    if (negate)
      for (auto& b : n.set) b = uint8_t(~b);
  }
};

}  // namespace

// Counts the sequences and nodes below alts, for the size of the program block.
static void measure(const Alternatives& alts, uint32_t& seqs, uint32_t& nodes) {
  // The totals must agree with what layOut fills. "a(b|c)d" has 3 sequences (the pattern, b, c)
  // and 5 nodes (a, the group, d, b, c).
  seqs += uint32_t(alts.size());
  for (auto& alt : alts) {
    nodes += uint32_t(alt.size());
    for (auto& n : alt)
      if (n.kind == kGroup) measure(n.alts, seqs, nodes);
  }
}

// Lays alts out as consecutive sequences from the next free one; answers the first.
static uint32_t layOut(const Alternatives& alts, Regex::Seq* seqs, Regex::Node* nodes, uint32_t& seqTop,
                       uint32_t& nodeTop) {
  uint32_t first = seqTop;
  // The sequences and nodes of this level are claimed before any group is entered, so they stay
  // consecutive. For "a(b|c)d" the pattern is sequence 0 with nodes 0 to 2, and the group's alts
  // is 1 with altCount 2.
  seqTop += uint32_t(alts.size());
  for (size_t i = 0; i < alts.size(); ++i) {
    seqs[first + i] = Regex::Seq{nodeTop, uint32_t(alts[i].size())};
    nodeTop += uint32_t(alts[i].size());
  }
  for (size_t i = 0; i < alts.size(); ++i)
    for (size_t j = 0; j < alts[i].size(); ++j) {
      const PNode& p = alts[i][j];
      Regex::Node& n = nodes[seqs[first + i].first + j];
      n.kind = p.kind;
      n.min = p.min;
      n.greedy = p.greedy;
      n.max = p.max;
      n.capture = p.capture;
      memcpy(n.set, p.set, sizeof n.set);
      n.altCount = uint16_t(p.kind == kGroup ? p.alts.size() : 0);
      n.alts = n.altCount ? layOut(p.alts, seqs, nodes, seqTop, nodeTop) : 0;
    }
  return first;
}

Regex::~Regex() { drop(); }

// owner_ must still be the one the program was allocated with, so compile calls this before it
// stores the new owner.
void Regex::drop() {
  if (!program_) return;
  if (owner_)
    release(owner_, program_);
  else
    ::operator delete(program_);
  program_ = nullptr;
}

// The pattern is kept as it is given and the matcher folds only the text, so a search that ignores
// case needs letters in folded form. If this raises, the old program is already gone and search
// answers false.
void Regex::compile(const uint8_t* pattern, bool caseSensitive, bool forward, const uint8_t* fold, EkCharFn isWordChar,
                    Editor* owner) {
  drop();
  if (!pattern || !*pattern) raise(kReEmpty);
  // A leading .* is dropped, so the match begins where the rest does: ".*foo" reports only foo. A
  // pattern of just .* becomes one empty alternative.
  if (pattern[0] == '.' && pattern[1] == '*') pattern += 2;
  Parser ps{pattern, fold};
  // Parsing comes before the allocation, so a pattern error leaves no block to give back.
  Alternatives top = ps.alternatives(0);
  uint32_t seqCount = 0, nodeCount = 0;
  measure(top, seqCount, nodeCount);
  size_t bytes = sizeof(Program) + seqCount * sizeof(Seq) + nodeCount * sizeof(Node);
  if (bytes > 0x7FFFFFFF) raise(kReTooLong);
  void* block = owner ? allocate(owner, uint32_t(bytes)) : ::operator new(bytes);
  owner_ = owner;
  program_ = static_cast<Program*>(block);
  program_->topCount = uint32_t(top.size());
  program_->seqCount = seqCount;
  program_->nodeCount = nodeCount;
  uint32_t seqTop = 0, nodeTop = 0;
  layOut(top, const_cast<Seq*>(program_->seqs()), const_cast<Node*>(program_->nodes()), seqTop, nodeTop);
  usesNewline = ps.newline;
  caseSensitive_ = caseSensitive;
  forward_ = forward;
  fold_ = fold;
  isWord_ = isWordChar;
  // The object may be compiled again, so the shortcuts of the pattern before are cleared. Those
  // below hold only for a pattern with a single branch.
  startChar_ = -1;
  anchored_ = false;
  requiredLength_ = 0;
  if (top.size() != 1 || top[0].empty()) return;
  const std::vector<PNode>& only = top[0];
  anchored_ = only[0].kind == kBol;
  // search looks for this byte with memchr in the unfolded text, hence only when case counts.
  if (only[0].kind == kChar && only[0].min >= 1 && caseSensitive) startChar_ = only[0].set[0];
  // With \n in the pattern a literal could lie on a later line, where the window test would not
  // see it.
  if (usesNewline || anchored_ || startChar_ >= 0) return;
  // The longest run of single literal bytes on the branch's own level (the last of equal runs).
  size_t best = 0, bestAt = 0;
  // In "[0-9]+abc.de" the runs are abc and de, so abc is required. Bytes with a repeat end a run,
  // because a match may hold them more than once or not at all.
  for (size_t i = 0; i < only.size();) {
    size_t j = i;
    while (j < only.size() && only[j].kind == kChar && only[j].min == 1 && only[j].max == 1) ++j;
    if (j - i >= best && j > i) best = j - i, bestAt = i;
    i = j > i ? j : j + 1;
  }
  // A longer run is cut to its first 64 bytes, which every match still holds.
  if (best > sizeof required_) best = sizeof required_;
  for (size_t k = 0; k < best; ++k) required_[k] = only[bestAt + k].set[0];
  requiredLength_ = uint32_t(best);
}

// The matcher walks a list of sequences with continuations.
struct Cont {
  // A record has one of two forms: with loop null, matching resumes in seq at index; with loop
  // set, it marks the end of a round of that group. Records live in the stack frames of the calls
  // that made them, which are still active whenever the record is used.
  const Regex::Seq* seq;
  size_t index;
  const Regex::Node* loop;  // a group being repeated: its node
  // The rounds done once this record is reached, the current one included.
  uint32_t count;
  int16_t capture;
  // Where the round began: the start of the capture, and the test for a round that consumed
  // nothing.
  RePos start;
  const Cont* next;
};

struct Matcher {
  Regex& re;
  struct At {
    uint32_t line, col;
  };

  const ReLine& line(uint32_t i) { return re.lines[i]; }
  // The first line ends at hi, so $ and \n apply there even when the line itself is longer.
  uint32_t end(uint32_t i) { return i == 0 ? re.hi_ : re.lines[i].length; }
  uint8_t byte(At a) {
    uint8_t b = re.lines[a.line].text[a.col];
    return re.caseSensitive_ || !re.fold_ ? b : re.fold_[b];
  }
  bool word(uint8_t b) { return re.isWord_ && (re.isWord_(b) & 0xFF); }
  bool one(const Regex::Node& n, At a) {
    if (a.col >= end(a.line)) return false;
    uint8_t b = byte(a);
    if (n.kind == kChar) return b == n.set[0];
    if (n.kind == kAny) return true;
    return (n.set[b >> 3] >> (b & 7)) & 1;
  }

  uint32_t depth = 0;
  struct Deeper {
    uint32_t& d;
    explicit Deeper(uint32_t& x) : d(x) {
      // Another thread's stack or another build may run out before the count does, so both limits
      // are tested.
      if (++d > kDepthLimit || stackLow()) {
        // The guards of the outer calls are still destroyed as the exception unwinds. At 0 they
        // leave the counter alone instead of taking it below zero.
        d = 0;
        raise(kReMalformed);
      }
    }
    ~Deeper() {
      if (d) --d;
    }
  };

  const Regex::Seq& seqAt(uint32_t i) { return re.program_->seqs()[i]; }

  // Matches node i of s and what follows, then the chain k. False means that no way from here
  // leads to a match, and the caller tries its next choice.
  bool seq(const Regex::Seq& s, size_t i, At a, const Cont* k) {
    if (++re.steps_ > kStepLimit) raise(kReMalformed);
    Deeper guard(depth);
    if (i == s.count) return cont(a, k);
    const Regex::Node& n = re.program_->nodes()[s.first + i];
    switch (n.kind) {
      case kChar:
      case kAny:
      case kSet: {
        uint32_t e = end(a.line);
        // The longest run is counted without recursion and then only its length is varied. For
        // "a*ab" on "aaab" most is 3; length 3 fails on b, and length 2 leaves "ab" and matches.
        uint32_t most = 0;
        while (most < n.max && a.col + most < e && one(n, At{a.line, a.col + most})) ++most;
        if (most < n.min) return false;
        if (n.greedy) {
          // A signed counter, since it has to fall below a minimum of 0 for the loop to end.
          for (int64_t c = most; c >= n.min; --c)
            if (seq(s, i + 1, At{a.line, a.col + uint32_t(c)}, k)) return true;
        } else {
          for (uint32_t c = n.min; c <= most; ++c)
            if (seq(s, i + 1, At{a.line, a.col + c}, k)) return true;
        }
        return false;
      }
      case kBol: return a.col == 0 && seq(s, i + 1, a, k);
      case kEol: return a.col == end(a.line) && seq(s, i + 1, a, k);
      case kWordStart:
        return a.col < end(a.line) && word(byte(a)) && (a.col == 0 || !word(byte(At{a.line, a.col - 1}))) &&
               seq(s, i + 1, a, k);
      // Looks only at the byte from here on, not at the one before.
      case kWordEnd: return (a.col >= end(a.line) || !word(byte(a))) && seq(s, i + 1, a, k);
      case kCursor: {
        RePos old = re.cursor;
        re.cursor = RePos{a.line, a.col, true};
        if (seq(s, i + 1, a, k)) return true;
        // A branch that failed must not leave its cursor mark behind for the next one.
        re.cursor = old;
        return false;
      }
      case kNewline: {
        if (a.col != end(a.line)) return false;
        // A line fetched once stays in lines, so going back and forth over the same line end does
        // not ask for it again.
        if (a.line + 1 >= re.lines.size()) {
          ReLine nl;
          if (!re.next_ || !re.next_(re.context_, nl)) {
            // No next line: only an empty rest matches.
            return i + 1 == s.count && !k && cont(a, k);
          }
          re.lines.push_back(nl);
        }
        return seq(s, i + 1, At{a.line + 1, 0}, k);
      }
      // The temporary record lives until group returns, and the whole rest of the match runs
      // inside that call.
      case kGroup: return group(n, 0, a, Cont{&s, i + 1, nullptr, 0, -1, {}, k});
      default: return seq(s, i + 1, a, k);
    }
  }

  // Tries the group n after count iterations; after is where the pattern goes on.
  bool group(const Regex::Node& n, uint32_t count, At a, const Cont& after) {
    auto iterate = [&]() {
      for (uint32_t i = 0; i < n.altCount; ++i) {
        // after is reached through the loop record, so cont can decide at the end of the round
        // between another round and going on. The first alternative that lets the rest match wins.
        Cont loop{nullptr, 0, &n, count + 1, n.capture, RePos{a.line, a.col, true}, &after};
        if (seq(seqAt(n.alts + i), 0, a, &loop)) return true;
      }
      return false;
    };
    bool mayStop = count >= n.min;
    bool mayGo = count < n.max;
    if (n.greedy) {
      if (mayGo && iterate()) return true;
      return mayStop && cont(a, &after);
    }
    if (mayStop && cont(a, &after)) return true;
    return mayGo && iterate();
  }

  // A null chain means the pattern is used up, and the end of the whole match is recorded.
  bool cont(At a, const Cont* k) {
    if (!k) {
      re.group[0][1] = RePos{a.line, a.col, true};
      return true;
    }
    if (k->loop) {
      // The capture is set before the rest is tried and put back if that fails. After several
      // rounds the last one's span remains.
      RePos old[2];
      if (k->capture > 0) {
        old[0] = re.group[k->capture][0];
        old[1] = re.group[k->capture][1];
        re.group[k->capture][0] = k->start;
        re.group[k->capture][1] = RePos{a.line, a.col, true};
      }
      // A zero-length iteration does not repeat.
      bool ok;
      // Going on with k->next instead of another round keeps the match from looping at one
      // position.
      if (k->start.line == a.line && k->start.col == a.col)
        ok = cont(a, k->next);
      else
        ok = group(*k->loop, k->count, a, *k->next);
      if (!ok && k->capture > 0) {
        re.group[k->capture][0] = old[0];
        re.group[k->capture][1] = old[1];
      }
      return ok;
    }
    return seq(*k->seq, k->index, a, k->next);
  }
};

// Whether the window [lo, hi) of the line holds the required literal, compared as the matcher
// compares (folded when the search ignores case).
bool Regex::holdsRequired(const ReLine& l, uint32_t lo, uint32_t hi) const {
  uint32_t n = requiredLength_;
  bool fold = !caseSensitive_ && fold_;
  for (uint32_t c = lo; c + n <= hi; ++c) {
    uint32_t k = 0;
    while (k < n && (fold ? fold_[l.text[c + k]] : l.text[c + k]) == required_[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

// The early exits leave group and lines from the search before, so they may be read only after
// true.
bool Regex::search(const ReLine& first, uint32_t lo, uint32_t hi, uint32_t from, ReNextLine next, void* context,
                   bool goOn) {
  next_ = next;
  context_ = context;
  if (hi > first.length) hi = first.length;
  lo_ = lo;
  hi_ = hi;
  if (!goOn) steps_ = 0;
  Matcher m{*this};
  // Each start gets fresh lines and captures, so nothing of a failed try shows in the result.
  auto tryAt = [&](uint32_t col) {
    lines.assign(1, first);
    for (auto& g : group) g[0] = g[1] = RePos{};
    cursor = RePos{};
    group[0][0] = RePos{0, col, true};
    for (uint32_t i = 0; i < program_->topCount; ++i)
      if (m.seq(m.seqAt(i), 0, Matcher::At{0, col}, nullptr)) return true;
    return false;
  };
  if (!program_ || lo > hi) return false;
  if (from < lo) from = lo;
  if (from > hi) from = hi;
  // Only column 0 can match: forwards the start must be there, backwards the window must reach it.
  if (anchored_) return (forward_ ? from == 0 : lo == 0) && tryAt(0);
  if (requiredLength_ && !holdsRequired(first, lo, hi)) return false;
  if (forward_ && startChar_ >= 0) {
    // Only the places that hold the first byte can start a match.
    for (uint32_t c = from; c < hi;) {
      const void* q = memchr(first.text + c, startChar_, hi - c);
      if (!q) return false;
      c = uint32_t(static_cast<const uint8_t*>(q) - first.text);
      if (tryAt(c)) return true;
      ++c;
    }
    return false;
  }
  if (forward_) {
    // hi itself is tried as well, so that an empty match at the end of the line, as for $, is
    // found.
    for (uint32_t c = from; c <= hi; ++c)
      if (tryAt(c)) return true;
  } else {
    // Signed, so that the loop also ends when lo is 0.
    for (int64_t c = from; c >= int64_t(lo); --c)
      if (tryAt(uint32_t(c))) return true;
  }
  return false;
}

}  // namespace ek
