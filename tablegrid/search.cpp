// Locating in the grid: the incremental locate of the lookup list, whose pattern grows with
// every character typed and shrinks with Backspace.
#include <cstring>

#include "coresvc/resload.h"
#include "tgsearch.h"

namespace tablegrid {

namespace {

const char kMetacharacters[] = "\\[]()^$.@*+?|";

}  // namespace

bool PatternAppend(std::string& pattern, char ch) {
  std::string grown = pattern.empty() ? "^" : pattern;
  if (std::strchr(kMetacharacters, ch)) grown += '\\';
  grown += ch;
  if (grown.size() >= 256) return false;
  pattern = grown;
  return true;
}

void PatternBackspace(std::string& pattern) {
  if (pattern.empty()) return;
  size_t n = pattern.size();
  if (n >= 2 && pattern[n - 2] == '\\' && std::strchr(kMetacharacters, pattern[n - 1]))
    pattern.resize(n - 2);
  else
    pattern.resize(n - 1);
  if (pattern == "^") pattern.clear();
}

int IncrementalLocate(TVWindow* v, WPARAM key, bool backspace) {
  if (int r = PostIfLocked(v)) return r;
  std::string pattern = v->locatePattern;
  if (backspace)
    PatternBackspace(pattern);
  else if (!PatternAppend(pattern, char(key)))
    return 0;
  lstrcpynA(v->locatePattern, pattern.c_str(), sizeof v->locatePattern);
  // Not built: preparing and running the search (the forms engine's srchPrepare and
  // srchFind2 with pattern option 4 from the first record); the pattern is kept for it.
  if (backspace && !v->locatePattern[0]) FirstRecord(v, 1);
  return 0;
}

void ShowNotFound(TVWindow* v, const char* text) {
  if (!(v->style & TV_STYLE_WINDOW)) return;
  char tail[64] = "";
  APloadStringA(nullptr, 10090, tail, sizeof tail);
  std::string pane = std::string("\"") + text + "\"" + tail;
  ShowStatusText(v, pane.c_str(), 3);
}

}  // namespace tablegrid
