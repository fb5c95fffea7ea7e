// The engine's pattern styles over the scripts' pattern matcher: option 0x1 the advanced
// style, 0x2 the simple wildcards (not bound to the whole text), 0x8 ignore case. A search runs
// forwards from the start to the end of its range, or backwards for the last match that starts
// before the start.
#include "kelrun/RTL/textsearch.h"

#include <algorithm>
#include <string>

#include "RTL/pattern.h"

namespace krtextsearch {

// The match of the pattern in text[from, to) nearest its start: false when there is none.
bool matchIn(kelPattern& p, const std::string& text, int32_t from, int32_t to, int32_t base, MatchRecord* match) {
  if (from >= to || !p.exec(text.data() + from, std::size_t(to - from))) return false;
  match->found = 1;
  const int groups = std::min(p.groupCount(), 9);
  match->groups = groups + 1;
  match->pairs[0] = base + from + int32_t(p.groupStart(0));
  match->pairs[1] = base + from + int32_t(p.groupEnd(0));
  for (int i = 1; i <= groups; ++i) {
    const bool set = p.groupSet(i);
    match->pairs[2 * i] = set ? base + from + int32_t(p.groupStart(i)) : 0;
    match->pairs[2 * i + 1] = set ? base + from + int32_t(p.groupEnd(i)) : 0;
  }
  return true;
}

int search(const RichTextStore* store, const char* pattern, void* compiled, int32_t start, int32_t end, int options,
           MatchRecord* match) {
  kelPattern own;
  kelPattern* p = static_cast<kelPattern*>(compiled);
  if (pattern) {
    // The advanced style when both are asked for, as the engine's compile chooses.
    const int rc = own.compile(pattern, !(options & 0x1), false);
    if (rc) return rc;
    p = &own;
  }
  if (!p || !p->compiled()) return 0;
  p->setIgnoreCase((options & 0x8) != 0);
  const int32_t lo = std::max(0, std::min(start, end)), hi = std::min(esTextSize(store), std::max(start, end));
  if (lo >= hi) return 0;
  std::string text(std::size_t(hi - lo), '\0');
  esGetText(store, lo, text.data(), hi - lo);
  const int32_t n = hi - lo;
  if (!(options & 0x4)) {
    matchIn(*p, text, 0, n, lo, match);
    return 0;
  }
  // Backwards: the last match that starts before the start, found by searching on from each one.
  MatchRecord last{};
  for (int32_t from = 0; from < n;) {
    MatchRecord m{};
    if (!matchIn(*p, text, from, n, lo, &m) || m.pairs[0] >= hi) break;
    last = m;
    from = m.pairs[0] - lo + 1;
  }
  *match = last;
  return 0;
}

const RichTextPatternHooks kHooks{search};

}  // namespace krtextsearch

const RichTextPatternHooks* kelRichTextPatternHooks() { return &krtextsearch::kHooks; }
