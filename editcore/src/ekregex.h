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
  // Raises the pattern error codes through Error.
  void compile(const uint8_t* pattern, bool caseSensitive, bool forward, const uint8_t* fold, EkCharFn isWordChar);
  // Tries start positions from `from` towards hi (forward) or lo (backward); on the first line the
  // match ends at hi at the latest, where the line's end is for the pattern.
  bool search(const ReLine& first, uint32_t lo, uint32_t hi, uint32_t from, ReNextLine next, void* context);
  RePos group[10][2];  // 0 the whole match; start and end
  RePos cursor;
  bool usesNewline = false;
  std::vector<ReLine> lines;  // the lines the last match reached

  struct Node {
    uint8_t kind;  // see regex.cpp
    uint8_t min, greedy;
    uint32_t max;  // kUnbounded for the operators without a bound
    int16_t capture;
    uint8_t set[32];
    std::vector<std::vector<Node>> alts;
  };

 private:
  std::vector<std::vector<Node>> top;
  bool caseSensitive_ = true, forward_ = true;
  int startChar_ = -1;  // the byte every match begins with, when the pattern says so
  const uint8_t* fold_ = nullptr;
  EkCharFn isWord_ = nullptr;
  ReNextLine next_ = nullptr;
  void* context_ = nullptr;
  uint32_t lo_ = 0, hi_ = 0;
  uint64_t steps_ = 0;
  friend struct Matcher;
};

}  // namespace ek
