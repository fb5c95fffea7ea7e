// The String methods' view of the pattern engine (kelrun/RTL/regexp.h): a pattern compiled in
// the simple-wildcard style (whole text) or the advanced style, matched over a text with its
// groups, and the substitution of "&" and "!" digit.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>
#include "kelrun/RTL/regexp.h"

class KELCPPAPI kelPattern {
 public:
  static constexpr int kGroups = RegularExpression::kGroups;
  kelPattern() : re_(&ownRe_), exec_(&ownExec_), compiler_(&ownCompiler_) {}
  kelPattern(const kelPattern&) = delete;
  kelPattern& operator=(const kelPattern&) = delete;

  // Compiles a pattern: simple (the wildcards ".." and "@", each a group; the whole text unless
  // whole is false) or advanced. 0, or a compile error 34913 to 34924; the previous program is
  // dropped.
  int compile(const char* text, bool simple, bool whole = true);
  bool compiled() const { return re_->compiled(); }
  void setIgnoreCase(bool on) { exec_->ignoreCase = on; }
  // Runs the pattern over a text of n characters from its start; true on a match, and then
  // groupStart/groupEnd give the groups (both 0 for a group that did not take part).
  bool exec(const char* text, std::size_t n) { return exec_->Exec(re_, text, n) != 0; }
  std::size_t groupStart(int i) const { return std::size_t(re_->groupStart[i]); }
  std::size_t groupEnd(int i) const { return std::size_t(re_->groupEnd[i]); }
  bool groupSet(int i) const { return (re_->groupSet & re_->groupEndSet & (1u << i)) != 0; }
  int groupCount() const { return re_->groups; }
  // The fixed leading text of an anchored pattern ("" when it has none).
  const char* filter() const { return re_->hasFilter ? re_->filter : ""; }
  // The error of the last match (0, 34864 after a confirmed Ctrl+Break, 34925, 34926).
  int matchError() const { return exec_->error; }
  // Writes the template for the last match into out (size bytes): "&" the whole match, "!"
  // and a digit that group, everything else copied. 1 when done (terminated), 0 when the
  // buffer ran out (the text so far is terminated), 34912 without template or buffer, 34926
  // when a copied group ends with a NUL.
  int substitute(const char* templ, char* out, std::size_t size) const {
    return exec_->Substitute(re_, templ, out, size);
  }
  // A view of the pattern cache's objects.
  explicit kelPattern(PatternCache* c) : re_(&c->re), exec_(&c->exec), compiler_(&c->compiler) {}

 private:
  RegularExpression ownRe_;
  RegularExpressionExec ownExec_;
  RegularExpressionCompiler ownCompiler_;
  RegularExpression* re_;
  RegularExpressionExec* exec_;
  RegularExpressionCompiler* compiler_;
};

// The pattern cache of the running scripts: the last pattern compiled, in its mode. Asking for
// the same text in the same mode reuses it; the ignore-case setting is applied on every ask.
// 0, a compile error, or 33026 for a missing text.
int kelPatternCacheAsk(const char* text, bool simple);
kelPattern* kelPatternCacheHeld();
// Drops the held pattern.
void kelPatternCacheClear();
