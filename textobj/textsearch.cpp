// Find and replace in text: the memo search and replace loops over the engine's find, the
// find run behind the Find and Replace dialog with its remembered settings, and the word
// alphabet of the spelling check.
#include <algorithm>
#include <cstring>
#include <string>

#include "internal.h"

namespace textobj {
namespace {

char gAlphabet[258];
bool gAlphabetBuilt = false;

void refresh(TEXTOBJ* t) {
  if (!t) return;
  caretOnOff(t, 0, 0);
  highlight(t, 0);
  relayout(t);
  highlight(t, 1);
  caretOnOff(t, 1, 1);
}

}  // namespace
}  // namespace textobj

using namespace textobj;

// Every byte the locale classes as a letter or a digit, in byte order, then the apostrophe.
void txtBuildAlphabet(LCID locale) {
  int n = 0;
  for (int c = 1; c < 256; ++c) {
    const char ch = char(c);
    WORD type = 0;
    if (GetStringTypeA(locale, CT_CTYPE1, &ch, 1, &type) && (type & (C1_ALPHA | C1_DIGIT))) gAlphabet[n++] = ch;
  }
  gAlphabet[n++] = '\'';
  gAlphabet[n] = 0;
  gAlphabetBuilt = true;
}

const char* GetSzValidAlphabet() {
  if (!gAlphabetBuilt) txtBuildAlphabet(GetUserDefaultLCID());
  return gAlphabet;
}

int txtMemoSearch(RichTextStore* s, const char* text, std::uint32_t options, std::int32_t* position) {
  if (!s || !text) return kTxtBadArgument;
  MatchRecord m{};
  // Interactive (not from the range's start): within the selection when there is one.
  if (!(options & 0x40) && esHasSelection(s)) {
    esSaveSelection(s);
    esMoveCaretTo(s, 0, std::min(esCaretPos(s), esAnchorPos(s)));
    options |= 0x80;
  }
  const int rc = esFind(s, text, nullptr, int(options), &m);
  if (position) *position = m.found ? m.pairs[0] : -1;
  refresh(txtObjectOf(s));
  return rc ? rc : (m.found ? 0 : 1);
}

int txtMemoReplace(RichTextStore* s, const char* text, const char* replacement, std::uint32_t options,
                   std::int32_t most, std::int32_t* replaced) {
  if (!s || !text) return kTxtBadArgument;
  std::int32_t count = 0;
  int rc = 0;
  const bool pattern = options & 0x3;
  for (;;) {
    if (most > 0 && count >= most) break;
    MatchRecord m{};
    rc = esFind(s, text, nullptr, int(options & ~0x80u), &m);
    if (rc || !m.found) break;
    if (pattern) {
      rc = esReplaceMatch(s, replacement ? replacement : "", &m);
    } else {
      rc = esInsertText(s, replacement ? replacement : "", replacement ? std::int32_t(std::strlen(replacement)) : 0, 0);
    }
    if (rc) break;
    esMoveCaretTo(s, 0, esCaretPos(s));
    ++count;
  }
  if (replaced) *replaced = count;
  refresh(txtObjectOf(s));
  return rc;
}

int txtEditSearch(RichTextStore* s, TxtSearchRequest* r) {
  std::int32_t at = 0;
  return txtMemoSearch(s, r->find, r->options, &at);
}

int txtEditReplace(RichTextStore* s, TxtSearchRequest* r, std::int32_t* replaced) {
  return txtMemoReplace(s, r->find, r->replace, r->options, r->most, replaced);
}
