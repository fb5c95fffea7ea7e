// The String methods' view of the pattern engine and the scripts' pattern cache.
#include "RTL/pattern.h"

int kelPattern::compile(const char* text, bool simple, bool whole) {
  re_->style = simple ? 0 : 1;
  re_->whole = whole;
  return compiler_->compile(re_, text);
}

namespace {
// One cache serves the class library's String methods: the script environments lie in the
// interpreter above, so the methods cannot reach the cache each of them holds.
struct Cache {
  PatternCache cache;
  kelPattern view{&cache};
};
Cache& cache() {
  static Cache c;
  return c;
}
}  // namespace

int kelPatternCacheAsk(const char* text, bool simple) { return cache().cache.cache(text, simple ? 1 : 0); }

kelPattern* kelPatternCacheHeld() { return cache().cache.held() ? &cache().view : nullptr; }

void kelPatternCacheClear() { cache().cache.empty(); }
