// Find and replace in text: the memo search and replace loops over the engine's find, the
// find run behind the Find and Replace dialog with its remembered settings, and the word
// alphabet of the spelling check.
#include <algorithm>
#include <cstring>
#include <cstdio>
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

// The find run of the Find and Replace dialog ------------------------------------------------

namespace textobj {
namespace {
// The settings the dialog remembers for the application: options 0x1, 0x2 and 0x8 (kept as
// "case sensitive", the inverse of 0x8), the last search and replacement texts.
struct Remembered {
  bool set = false;
  std::uint32_t options = 0;
  char find[128] = {}, replace[128] = {};
};
Remembered gRemembered;

int findOnce(TxtFindRun* r) {
  TEXTOBJ* t = r->text;
  RichTextStore* s = &t->store;
  if (!(t->textFlags & kTxFindSnapshot)) {
    if (UIManager* d = documentOf(t)) {
      FMclearUndoStack(d);
      FMcloneToUndoStack(d, t);
    }
    t->textFlags |= kTxFindSnapshot;
  }
  highlight(t, 0);
  if (!(r->options & 0x20) && esHasSelection(s)) {
    // Inside the selection the search starts at its beginning, else after it.
    const std::int32_t a = esAnchorPos(s), c = esCaretPos(s);
    esMoveCaretTo(s, 0, (r->options & 0x80) ? std::min(a, c) : std::max(a, c));
  }
  char text[128];
  std::snprintf(text, sizeof text, "%s", r->find);
  MatchRecord m{};
  r->lastError = esFind(s, text, nullptr, int(r->options), &m);
  r->found = !r->lastError && m.found;
  if (r->found) {
    r->options |= 0x20;
  } else {
    r->options &= ~0x20u;
    if (r->bracket) {
      esRestoreSelection(s);
      r->bracket = false;
    }
  }
  highlight(t, 1);
  relayout(t);
  return r->lastError;
}

int replaceOnce(TxtFindRun* r) {
  RichTextStore* s = &r->text->store;
  highlight(r->text, 0);
  char with[128];
  std::snprintf(with, sizeof with, "%s", r->replace);
  int rc = 0;
  if (r->options & 0x3) {
    MatchRecord m{};
    m.found = 1;
    m.pairs[0] = std::min(esCaretPos(s), esAnchorPos(s));
    m.pairs[1] = std::max(esCaretPos(s), esAnchorPos(s));
    rc = esReplaceMatch(s, with, &m);
  } else {
    rc = esInsertText(s, with, std::int32_t(std::strlen(with)), 0);
  }
  if (rc) {
    r->lastError = rc;
    highlight(r->text, 1);
    return rc;
  }
  r->text->editWord |= kTeChanged;
  esMoveCaretTo(s, 0, esCaretPos(s));
  r->options &= ~0x20u;
  return 0;
}
}  // namespace
}  // namespace textobj

int txtFindOpen(TxtFindRun* r, UIObject* text) {
  TEXTOBJ* t = asText(text);
  if (!r || !t) return kTxtBadArgument;
  *r = TxtFindRun{};
  r->text = t;
  r->options = 8;
  if (gRemembered.set) {
    r->options = gRemembered.options ^ 0x8;
    std::memcpy(r->find, gRemembered.find, sizeof r->find);
    std::memcpy(r->replace, gRemembered.replace, sizeof r->replace);
  }
  RichTextStore* s = &t->store;
  esSaveSelection(s);
  r->bracket = true;
  r->hadSelection = esHasSelection(s);
  if (isEditing(t) && r->hadSelection) r->options |= 0x80;
  if (!isEditing(t)) {
    t->textFlags |= kTxShowSelection;
    highlight(t, 1);
  }
  return 0;
}

int txtFindNext(TxtFindRun* r) { return findOnce(r); }

int txtFindReplace(TxtFindRun* r) {
  if (!r->found || !(r->options & 0x20)) return 0;
  if (int rc = replaceOnce(r)) return rc;
  relayout(r->text);
  return findOnce(r);
}

int txtFindReplaceAll(TxtFindRun* r) {
  r->count = 0;
  r->progress = 0xFFFF;
  if (!(r->options & 0x20)) findOnce(r);
  while (!r->lastError && r->found) {
    if (replaceOnce(r)) break;
    ++r->count;
    findOnce(r);
  }
  r->progress = 0;
  if (r->bracket) {
    esRestoreSelection(&r->text->store);
    r->bracket = false;
  }
  relayout(r->text);
  return r->lastError;
}

void txtFindClose(TxtFindRun* r) {
  gRemembered.set = true;
  gRemembered.options = (r->options & 0xB) ^ 0x8;
  std::memcpy(gRemembered.find, r->find, sizeof gRemembered.find);
  std::memcpy(gRemembered.replace, r->replace, sizeof gRemembered.replace);
  TEXTOBJ* t = r->text;
  RichTextStore* s = &t->store;
  highlight(t, 0);
  if (r->hadSelection) {
    if (r->bracket) esRestoreSelection(s);
    if (isEditing(t)) highlight(t, 1);
  } else {
    // The caret stays after the last match.
    esMoveCaretTo(s, 0, std::max(esCaretPos(s), esAnchorPos(s)));
  }
  r->bracket = false;
  t->textFlags &= ~kTxShowSelection;
  relayout(t);
}

int txtFindStatus(const TxtFindRun* r) {
  if (r->focus == 7511) return 7522;
  if (r->focus == 7513) return 7528;
  if (r->lastError) return 7525;
  if (r->options & 0x20) return 7523;
  if (r->progress == 0xFFFF) return 7529;
  if (r->progress == 0xFFFE) return 7530;
  if (r->count == 1) return 7526;
  if (r->count > 1) return 7527;
  return 7524;
}
