// Locating values in the grid.
#pragma once
#include <string>

#include "tgedit.h"

namespace tablegrid {

// The incremental locate's pattern: a character is appended (metacharacters escaped, the
// pattern anchored at the start), false when the pattern would reach 256 bytes; Backspace
// drops a character, or an escaped pair, and a lone anchor.
TGTESTAPI bool PatternAppend(std::string& pattern, char ch);
TGTESTAPI void PatternBackspace(std::string& pattern);
// A character (or Backspace) typed in the lookup list.
int IncrementalLocate(TVWindow* v, WPARAM key, bool backspace);
// A search of a desktop table window found nothing: the text in double quotes and
// " was not found." stay in the record pane until the next key, click or command.
TGTESTAPI void ShowNotFound(TVWindow* v, const char* text);

}  // namespace tablegrid
