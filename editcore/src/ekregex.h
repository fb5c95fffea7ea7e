// The engine's regular expressions: a compiler from the pattern dialect to a program of atoms and
// a backtracking matcher with a step bound, over one line or across line ends.
#pragma once

#include "engine.h"

#include <vector>

namespace ek {

enum : uint16_t {
  kReEmpty = 4,
  kReTooLong = 5,
  kReGroups = 6,
  kReParen = 7,
  kReBrace = 8,
  kReEmptyRepeat = 9,
  kReDoubleRepeat = 10,
  kReRange = 11,
  kReBracket = 12,
  kReNothing = 13,
  kReBackslash = 14,
  kReMalformed = 15
};

constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

struct ReLine {
  const uint8_t* text = nullptr;
  uint32_t length = 0;
  uint32_t number = 0;  // the caller's line number
};
// Hands out line index + 1 after the first; false when there is none.
using ReNextLine = bool (*)(void* context, ReLine& out);

struct RePos {
  uint32_t line = 0;  // index into the lines the match reached, 0 the first
  uint32_t col = 0;
  bool set = false;
};

class EKTESTAPI Regex {
 public:
  Regex() = default;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
  ~Regex();
  // Raises the pattern error codes through Error. The compiled program comes from the instance's
  // allocator (the C++ heap without an instance); a failing allocation raises code 1.
  void compile(const uint8_t* pattern, bool caseSensitive, bool forward, const uint8_t* fold, EkCharFn isWordChar,
               Editor* owner = nullptr);
  // Tries start positions from `from` towards hi (forward) or lo (backward); on the first line the
  // match ends at hi at the latest, where the line's end is for the pattern. The step bound counts
  // from this call, or with goOn from the steps of the calls before it (one search over many lines).
  bool search(const ReLine& first, uint32_t lo, uint32_t hi, uint32_t from, ReNextLine next, void* context,
              bool goOn = false);
  RePos group[10][2];  // 0 the whole match; start and end
  RePos cursor;
  bool usesNewline = false;
  std::vector<ReLine> lines;  // the lines the last match reached

  // The compiled program: sequences of nodes in one block; a group's alternatives are altCount
  // consecutive sequences from alts, the pattern's own are the first topCount.
  struct Node {
    uint8_t kind;  // see regex.cpp
    uint8_t min, greedy;
    uint32_t max;  // kUnbounded for the operators without a bound
    int16_t capture;
    uint16_t altCount;
    uint32_t alts;
    uint8_t set[32];
  };
  struct Seq {
    uint32_t first, count;
  };
  struct Program {
    uint32_t topCount, seqCount, nodeCount;
    const Seq* seqs() const { return reinterpret_cast<const Seq*>(this + 1); }
    const Node* nodes() const { return reinterpret_cast<const Node*>(seqs() + seqCount); }
  };

 private:
  void drop();
  bool holdsRequired(const ReLine& l, uint32_t lo, uint32_t hi) const;
  Program* program_ = nullptr;
  Editor* owner_ = nullptr;
  bool caseSensitive_ = true, forward_ = true;
  bool anchored_ = false;  // one branch that begins at the line's start
  int startChar_ = -1;     // the byte every match begins with, when the pattern says so
  // A literal every match holds (one branch, one line): a window without it cannot match.
  uint8_t required_[64];
  uint32_t requiredLength_ = 0;
  const uint8_t* fold_ = nullptr;
  EkCharFn isWord_ = nullptr;
  ReNextLine next_ = nullptr;
  void* context_ = nullptr;
  uint32_t lo_ = 0, hi_ = 0;
  uint64_t steps_ = 0;
  friend struct Matcher;
};

}  // namespace ek
