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

// The packed search request of message 1339.
struct TVSearchRequest {
  WORD field;
  WORD unused;
  WORD format;
  const char* text;
  const char* replacement;
  DWORD options;
};
// Message 1339: prepares a search from the request, or ends the prepared one for null.
LRESULT PrepareSearchMessage(TVWindow* v, const TVSearchRequest* request);
// Message 1340 and the commands' run: nothing without a prepared search; flags 3 from the
// first record, 2 onward. 0 found, 33822 not found, or the error.
TGTESTAPI int RunSearch(TVWindow* v, DWORD flags);
// The commands Locate value (7433), Locate next (7444), Locate and replace (7434), Locate
// record number (7445) and Locate field (5011).
TGTESTAPI int LocateValue(TVWindow* v);
TGTESTAPI int LocateNext(TVWindow* v);
TGTESTAPI int LocateAndReplace(TVWindow* v);
TGTESTAPI int LocateRecordNumber(TVWindow* v);
TGTESTAPI int LocateField(TVWindow* v);
// The prepared search ends with the view.
void EndSearch(TVWindow* v);

}  // namespace tablegrid
