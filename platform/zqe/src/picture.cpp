// The picture language of validity checks: a picture is compiled into a small tree of
// nodes, which the matcher walks against the text, building the text as the picture
// makes it.
#include "picture.h"

#include <cstring>
#include <vector>

#include "langdrv.h"
#include "zqeinternal.h"

namespace zqe {
namespace {

// Texts and their scratch copies hold at most this many characters.
constexpr size_t kMaxText = 255;
// A counted repetition above this can never fit a text.
constexpr unsigned kMaxCount = 255;

enum PictureKind : BYTE { kLiteral, kPlaceholder, kCounted, kSequence, kOptional, kAlternatives, kOpenRepeat };

// Nodes refer to each other by index into one vector, not by pointer, so links stay good while the
// vector grows during compilation and when it is moved to the caller.
struct PictureNode {
  explicit PictureNode(PictureKind k) : kind(k) {}
  PictureKind kind;
  std::vector<int> list;  // sequence items, alternatives
  int child = -1;         // repeated item, optional content
  unsigned value = 0;     // character, placeholder, count
};

// Unwinds the nested parse calls from any depth; Compile catches it and answers false.
struct SyntaxError {};

// Recursive descent over the picture. Each parse step leaves p_ at the first character it did not
// use and returns the index of its node, which is added after its children.
class PictureCompiler {
 public:
  PictureCompiler(const LangDriver* ld, const char* p) : ld_(ld), p_(reinterpret_cast<const BYTE*>(p)) {}
  std::vector<PictureNode> nodes;

  int Root() { return Alternatives(false); }

 private:
  const LangDriver* ld_;
  const BYTE* p_;

  int Add(PictureNode n) {
    nodes.push_back(std::move(n));
    return int(nodes.size()) - 1;
  }
  // A list of sequences separated by ","; one sequence stands for itself unless a group
  // is asked for.
  int Alternatives(bool group) {
    // A sequence may be empty, so "{a,}" compiles to two alternatives, the second matching
    // nothing.
    std::vector<int> alts{Sequence()};
    while (*p_ == ',') {
      p_++;
      alts.push_back(Sequence());
    }
    // The group node matters even around one sequence: with no text yet and complete false, "abc"
    // is filled in at once, while "{abc}" answers kPicBeginning.
    if (alts.size() == 1 && !group) return alts[0];
    PictureNode n(kAlternatives);
    n.list = std::move(alts);
    return Add(std::move(n));
  }
  int Sequence() {
    PictureNode n(kSequence);
    while (*p_ && *p_ != ']' && *p_ != ',' && *p_ != '}') n.list.push_back(Item());
    return Add(std::move(n));
  }
  int Item() {
    BYTE c = *p_;
    if (!c) throw SyntaxError{};
    p_++;
    switch (c) {
      case '*': {
        PictureNode n(kOpenRepeat);
        // Digits right after the star are the count, so "*3#" is three digits and "*#" an open
        // repetition. To repeat a literal digit it must be escaped: "*3;5" takes 5 three times.
        if (*p_ && DriverIsDigit(ld_, *p_)) {
          n.kind = kCounted;
          unsigned count = 0;
          while (*p_ && DriverIsDigit(ld_, *p_)) {
            count = count * 10 + unsigned(*p_ - '0');
            // Checked after each digit, so count can't overflow however many digits follow:
            // "*255#" passes and "*256#" is refused.
            if (count > kMaxCount) throw SyntaxError{};
            p_++;
          }
          n.value = count;
        }
        n.child = Item();
        return Add(std::move(n));
      }
      case '[': {
        PictureNode n(kOptional);
        n.child = Alternatives(false);
        if (*p_ != ']') throw SyntaxError{};
        p_++;
        return Add(std::move(n));
      }
      case '{': {
        int alts = Alternatives(true);
        if (*p_ != '}') throw SyntaxError{};
        p_++;
        return alts;
      }
      case '#':
      case '?':
      case '&':
      case '~':
      case '@':
      case '!': {
        PictureNode n(kPlaceholder);
        n.value = c;
        return Add(std::move(n));
      }
      case ';': {
        if (!*p_) throw SyntaxError{};  // nothing to take literally
        PictureNode n(kLiteral);
        n.value = *p_++;
        return Add(std::move(n));
      }
      default: {
        PictureNode n(kLiteral);
        n.value = c;
        return Add(std::move(n));
      }
    }
  }
};

// Character 15 stands for a position the user left open: it fits no placeholder and no
// optional part.
constexpr BYTE kOpen = 15;

// Walks the nodes from left to right without backtracking: what an item has taken stays taken.
// With complete true, "[#]#" does not fit "5", because the optional part takes the only digit. The
// nodes and the text are held by reference and must outlive the matcher.
class Matcher {
 public:
  Matcher(const LangDriver* ld, const std::vector<PictureNode>& nodes, const std::string& text, bool complete)
      : ld_(ld), nodes_(nodes), text_(text), complete_(complete) {}

  // Characters consumed from pos (0 or more), or kPicNoFit / kPicBeginning.
  int Match(int node, size_t pos, std::string& out) {
    const PictureNode& n = nodes_[size_t(node)];
    bool atEnd = pos >= text_.size();
    switch (n.kind) {
      case kLiteral: {
        if (atEnd) {
          if (complete_) return kPicNoFit;
          // A literal past the end of unfinished text is filled in and counts as 0 consumed: "##-"
          // with "12" builds "12-" and returns 2.
          return Append(out, char(n.value)) ? 0 : kPicNoFit;
        }
        BYTE c = BYTE(text_[pos]);
        // A blank or an open position accepts any literal, and case is ignored. The picture's own
        // character goes to out, so "A" in the picture turns "a" into "A".
        if (c == ' ' || c == kOpen || DriverUpper(ld_, c) == DriverUpper(ld_, BYTE(n.value)))
          return Append(out, char(n.value)) ? 1 : kPicNoFit;
        return kPicNoFit;
      }
      case kPlaceholder: {
        // Typing has got this far without a conflict: "#-#" with "1" stops here with "1-" already
        // built.
        if (atEnd) return complete_ ? kPicNoFit : kPicBeginning;
        BYTE c = BYTE(text_[pos]);
        if (c == kOpen) return kPicNoFit;
        switch (n.value) {
          case '#':
            if (!DriverIsDigit(ld_, c)) return kPicNoFit;
            break;
          case '?':
            if (!DriverIsLetter(ld_, c)) return kPicNoFit;
            break;
          case '&':
            if (!DriverIsLetter(ld_, c)) return kPicNoFit;
            c = DriverUpper(ld_, c);
            break;
          case '~':
            if (!DriverIsLetter(ld_, c)) return kPicNoFit;
            c = DriverLower(ld_, c);
            break;
          case '!': c = DriverUpper(ld_, c); break;
          default: break;
        }
        if (!c) return kPicNoFit;
        return Append(out, char(c)) ? 1 : kPicNoFit;
      }
      case kSequence: {
        int sum = 0;
        for (int item : n.list) {
          int r = Match(item, pos + size_t(sum), out);
          // A negative result ends the sequence but leaves in out what earlier items built.
          // Callers that may go on after a misfit therefore match into a scratch string.
          if (r < 0) return r;
          sum += r;
        }
        return sum;
      }
      case kCounted: {
        int sum = 0;
        for (unsigned i = 0; i < n.value; i++) {
          int r = Match(n.child, pos + size_t(sum), out);
          if (r < 0) return r;
          sum += r;
        }
        return sum;
      }
      case kOptional: return Optional(n.child, pos, out);
      case kAlternatives: {
        // Without a character to decide by, no alternative is chosen. Finished text goes on to the
        // loop, where an empty alternative can still fit.
        if (atEnd && !complete_) return kPicBeginning;
        for (int alt : n.list) {
          std::string scratch;
          int r = Match(alt, pos, scratch);
          // Only a misfit moves on to the next alternative; the first that fits or is a valid
          // beginning wins, so order counts. "{a,ab}" takes just "a" from "ab", and the match
          // fails with a character left over.
          if (r == kPicNoFit) continue;
          if (!Append(out, scratch)) return kPicNoFit;
          return r;
        }
        return kPicNoFit;
      }
      case kOpenRepeat: {
        int sum = 0;
        for (;;) {
          int r = Optional(n.child, pos + size_t(sum), out);
          if (r < 0) return r;
          // Zero means the item is absent or took nothing; going on would loop forever, as with
          // "*[#]" before a letter.
          if (r == 0) return sum;
          sum += r;
        }
      }
    }
    return kPicNoFit;
  }

 private:
  const LangDriver* ld_;
  const std::vector<PictureNode>& nodes_;
  const std::string& text_;
  bool complete_;

  static bool Append(std::string& out, char c) {
    if (out.size() >= kMaxText) return false;
    out += c;
    return true;
  }
  static bool Append(std::string& out, const std::string& s) {
    if (out.size() + s.size() > kMaxText) return false;
    out += s;
    return true;
  }
  // Returns 0 when the part is left out, so the next item tries the same position. For "[(###)
  // ]###-####" and "555-1234" the bracket fails on "5", its scratch text is dropped and "###"
  // starts again at the first 5.
  int Optional(int content, size_t pos, std::string& out) {
    if (pos >= text_.size()) return complete_ ? 0 : kPicBeginning;
    if (BYTE(text_[pos]) == kOpen) return 0;
    std::string scratch;
    int r = Match(content, pos, scratch);
    if (r == kPicNoFit) return 0;  // the part is absent
    if (!Append(out, scratch)) return kPicNoFit;
    return r;
  }
};

const LangDriver* DriverOrAnsi(const LangDriver* ld) { return ld ? ld : FindDriver(kAnsiDriver); }

// nodes and *root are set only on success; root is an index into nodes, so the two belong
// together.
bool Compile(const LangDriver* ld, const char* picture, std::vector<PictureNode>& nodes, int* root) {
  PictureCompiler comp(ld, picture);
  try {
    *root = comp.Root();
  } catch (const SyntaxError&) {
    return false;
  }
  nodes = std::move(comp.nodes);
  return true;
}

}  // namespace

// A null picture is not valid, but an empty one is: it compiles to an empty sequence, which fits
// only empty text.
bool PictureIsValid(const LangDriver* ld, const char* picture) {
  if (!picture) return false;
  std::vector<PictureNode> nodes;
  int root;
  return Compile(DriverOrAnsi(ld), picture, nodes, &root);
}

int MatchPicture(const LangDriver* ld, const char* picture, const char* text, bool complete, std::string* out) {
  ld = DriverOrAnsi(ld);
  if (out) out->clear();
  std::vector<PictureNode> nodes;
  int root;
  if (!picture || !text || !Compile(ld, picture, nodes, &root)) return kPicNoFit;
  // Reading one character past the limit is enough to tell a text of 255 characters from a longer
  // one without scanning all of it.
  std::string work(text, strnlen(text, kMaxText + 1));
  if (work.size() > kMaxText) return kPicNoFit;
  std::string built;
  Matcher m(ld, nodes, work, complete);
  int r = m.Match(root, 0, built);
  // Set before the result is judged, so after a misfit or a beginning *out holds the part built so
  // far.
  if (out) *out = built;
  if (r == kPicNoFit) return kPicNoFit;
  // r counts characters taken from the text, not characters built, so filled-in literals don't
  // disturb the comparison.
  if (r >= 0 && size_t(r) == work.size()) return kPicFits;
  if (r > 0) return kPicNoFit;  // only part of the text fits
  return complete ? kPicIncomplete : kPicBeginning;
}

}  // namespace zqe
