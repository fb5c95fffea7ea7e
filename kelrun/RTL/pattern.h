// The least form of the script executor's pattern engine that the String methods call: a
// pattern compiled in the simple-wildcard style (whole text) or the advanced style, matched
// over a text with its groups, and the substitution of "&" and "!" digit. It is a backtracking
// matcher over a parsed pattern, not the executor's node program.
// Not built: the pattern engine of the executor, with which come the must text, the filter, the
// reading of memos in windows and the Ctrl+Break check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class kelPattern {
 public:
  static constexpr int kGroups = 29;  // group 0 (the whole match) and groups 1 to 28
  kelPattern();
  ~kelPattern();
  kelPattern(const kelPattern&) = delete;
  kelPattern& operator=(const kelPattern&) = delete;

  // Compiles a pattern: simple (the wildcards ".." and "@", each a group; the whole text unless
  // whole is false) or advanced. 0, or a compile error 34913 to 34924; the previous program is
  // dropped.
  int compile(const char* text, bool simple, bool whole = true);
  bool compiled() const { return root_ != nullptr; }
  void setIgnoreCase(bool on) { ignoreCase_ = on; }
  // Runs the pattern over a text of n characters from its start; true on a match, and then
  // groupStart/groupEnd give the groups (both 0 for a group that did not take part).
  bool exec(const char* text, std::size_t n);
  std::size_t groupStart(int i) const { return start_[i]; }
  std::size_t groupEnd(int i) const { return end_[i]; }
  bool groupSet(int i) const { return set_[i]; }
  int groupCount() const { return groups_; }
  // Writes the template for the last match into out (size bytes): "&" the whole match, "!"
  // and a digit that group, everything else copied. 1 when done (terminated), 0 when the
  // buffer ran out (the text so far is terminated), 34912 without template or buffer, 34926
  // when a copied group ends with a NUL.
  int substitute(const char* templ, char* out, std::size_t size) const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  int groups_ = 0;
  bool ignoreCase_ = false;
  const char* text_ = nullptr;
  std::size_t length_ = 0;
  std::size_t searchStart_ = 0;
  std::size_t start_[kGroups] = {};
  std::size_t end_[kGroups] = {};
  bool set_[kGroups] = {};
  friend struct kelPatternMatcher;
};

// The pattern cache of the running scripts: the last pattern compiled, in its mode. Asking for
// the same text in the same mode reuses it; the ignore-case setting is applied on every ask.
// 0, a compile error, or 33026 for a missing text.
int kelPatternCacheAsk(const char* text, bool simple);
kelPattern* kelPatternCacheHeld();
// Drops the held pattern.
void kelPatternCacheClear();
