// Spell checking of text objects: the session over a text object's store, the word call-backs
// of the running check, and the check behind the spell-check dialog (connecting to the
// spelling component, the checking loop, replacing, skipping and adding words).
#include <cstdlib>
#include <cstring>

#include "layoutrt/status.h"
#include "textspell.h"

namespace textobj {
namespace {
// The one running session over a text object (set only while a check runs).
TextSpellSession* gSession = nullptr;

const char* sessionNext() { return gSession ? gSession->nextWord() : nullptr; }
int sessionReplace(const char* text) { return gSession && gSession->replaceWord(text) ? 0 : 1; }
void sessionShow() {
  if (gSession) gSession->showWord();
}
void sessionRestart() {
  if (gSession) gSession->restart();
}

SpellComponent* componentOf(SpellCheckState* s) { return static_cast<SpellComponent*>(s->component); }

// The check of one word: 15 correct, 16 misspelled without suggestions, 17 stop without
// suggestions, 18 misspelled with suggestions.
int checkWord(SpellCheckState* s, const char* word, bool forced) {
  SpellComponent* c = componentOf(s);
  if (!c) return 10;
  char w[128];
  std::snprintf(w, sizeof w, "%s", word);
  const int result = c->checkWord(w);
  if (!forced && result == 0) return 15;
  if (!forced && (result == 1043 || result == 1044) && !s->capitals) return 17;
  if (c->suggestions(w, &s->suggestions)) return 17;
  return s->suggestions.empty() ? 16 : 18;
}
}  // namespace
}  // namespace textobj

using namespace textobj;

TextSpellSession::TextSpellSession(TEXTOBJ* text, void* context) : SpellSession(GetSzValidAlphabet()), text_(text), context_(context) {
  RichTextStore* s = &text_->store;
  UIManager* d = documentOf(text_);
  if (d) FMgetDC(d);
  if (esHasSelection(s)) {
    hadSelection_ = true;
    highlight(text_, 0);
    esSelect(s, 2);  // out to whole words
    const std::int32_t a = esAnchorPos(s), c = esCaretPos(s);
    offset_ = a < c ? a : c;
    const std::int32_t n = esSelectionLength(s);
    std::string copy(std::size_t(n), '\0');
    if (n) esGetText(s, offset_, copy.data(), n);
    loading_ = true;
    setText(copy.data(), n);
    loading_ = false;
    esSaveSelection(s);
    esSetSelecting(s, 0);
    highlight(text_, 1);
  } else {
    restart();
  }
  if (d) FMreleaseDC(d);
}

TextSpellSession::~TextSpellSession() {
  // The object gets back its selection (or the caret where the check left it).
  RichTextStore* s = &text_->store;
  if (hadSelection_) esRestoreSelection(s);
  relayout(text_);
}

// Every restart checks the whole text (the first start over a selection checks only it).
void TextSpellSession::restart() {
  if (loading_) {
    SpellSession::restart();
    return;
  }
  RichTextStore* s = &text_->store;
  highlight(text_, 0);
  if (hadSelection_) esRestoreSelection(s);
  const std::int32_t n = esTextSize(s);
  std::string copy(std::size_t(n), '\0');
  if (n) esGetText(s, 0, copy.data(), n);
  offset_ = 0;
  loading_ = true;
  setText(copy.data(), n);
  loading_ = false;
  highlight(text_, 1);
}

const char* TextSpellSession::nextWord() {
  shown_ = false;
  return SpellSession::nextWord();
}

void TextSpellSession::showWord() {
  RichTextStore* s = &text_->store;
  highlight(text_, 0);
  esMoveCaretTo(s, 0, offset_ + wordStart());
  esMoveCaretTo(s, 1, offset_ + wordEnd());
  highlight(text_, 1);
  shown_ = true;
}

int TextSpellSession::replaceWord(const char* replacement) {
  RichTextStore* s = &text_->store;
  if (!shown_) showWord();
  highlight(text_, 0);
  const std::int32_t n = replacement ? std::int32_t(std::strlen(replacement)) : 0;
  if (esInsertText(s, replacement ? replacement : "", n, 0)) {
    highlight(text_, 1);
    if (UIManager* d = documentOf(text_)) FMshowStatusId(d, 10383);  // "Text will not fit in field."
    return 0;
  }
  SpellSession::replaceWord(replacement);
  text_->editWord |= kTeChanged;
  relayout(text_);
  esMoveCaretTo(s, 0, esCaretPos(s));
  shown_ = false;
  return 1;
}

int IsSpellCheckerAvailable() { return spellLanguages().empty() ? 0 : 1; }

int spellConnect(SpellCheckState* s, const SpellWordCallbacks* callbacks, const char* language) {
  *s = SpellCheckState{};
  if (callbacks) s->callbacks = *callbacks;
  SpellComponent* c = spellNewComponent();
  if (!c) return 7586;  // "Failed to initialized Spell Checker COM object"
  s->component = c;
  std::snprintf(s->language, sizeof s->language, "%s", language && *language ? language : "US");
  s->capitals = true;
  if (int rc = c->initialise(s->language)) {
    spellDisconnect(s);
    return rc;
  }
  return 0;
}

void spellDisconnect(SpellCheckState* s) {
  delete componentOf(s);
  s->component = nullptr;
}

int spellCheckLoop(SpellCheckState* s, const char* start) {
  if (s->busy) return 0;
  s->busy = true;
  s->interrupted = false;
  s->notFound[0] = 0;
  s->suggestions.clear();
  bool first = true;
  for (;;) {
    // Between words the dialog stays responsive; Stop and Close clear the busy flag.
    MSG m;
    if (s->dialog && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        s->busy = false;
      } else if (!IsDialogMessageA(s->dialog, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      if (!s->busy) {
        s->interrupted = true;
        return 0;
      }
    }
    const char* word = first && start ? start : (s->callbacks.nextWord ? s->callbacks.nextWord() : nullptr);
    first = false;
    if (!word || !*word) {
      s->busy = s->pending = false;
      return 0;
    }
    s->pending = true;
    const int r = checkWord(s, word, false);
    if (r == 15) continue;
    std::snprintf(s->notFound, sizeof s->notFound, "%s", word);
    if (s->callbacks.showWord) s->callbacks.showWord();
    if (s->beep) MessageBeep(0xFFFFFFFF);
    s->busy = false;
    return 1;
  }
}

int spellReplace(SpellCheckState* s, const char* replacement) {
  if (!replacement || !*replacement || !s->callbacks.replaceWord) return 0;
  if (s->callbacks.replaceWord(replacement) != 0) return 0;
  return s->pending ? spellCheckLoop(s, nullptr) : 0;
}

int spellSkipAll(SpellCheckState* s) {
  if (SpellComponent* c = componentOf(s)) c->addWord(s->notFound, 0);
  return spellCheckLoop(s, nullptr);
}

int spellAdd(SpellCheckState* s, const char* word) {
  SpellComponent* c = componentOf(s);
  if (!c) return 10;
  return c->addWord(word && *word ? word : s->notFound, 2);
}

int txtSpellCheck(UIObject* o, void* context) {
  TEXTOBJ* t = asText(o);
  if (!t || !IsSpellCheckerAvailable()) return 1;  // the command is not offered without a dictionary
  TextSpellSession session(t, context);
  gSession = &session;
  const SpellWordCallbacks callbacks{sessionNext, sessionReplace, sessionShow, sessionRestart, nullptr};
  UIManager* d = documentOf(t);
  const int rc = StartSpellCheck(d ? d->window : nullptr, nullptr, 0, 1, &callbacks);
  gSession = nullptr;
  return rc;
}

// The help file of the spelling check: the folder from the registry with the file name after
// it. The value is read with the buffer's size and the name appended only when it fits, so a
// long folder never runs past the buffer.
int FindHelpFile(char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::memset(buffer, 0, size);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return 0;
  DWORD type = 0, n = size;
  const LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &n);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    std::memset(buffer, 0, size);
    return 0;
  }
  buffer[n < size ? n : size - 1] = 0;
  static const char kName[] = "\\Vndl11en.hlp";
  const std::size_t have = std::strlen(buffer);
  if (have + sizeof kName > size) {
    std::memset(buffer, 0, size);
    return 0;
  }
  std::memcpy(buffer + have, kName, sizeof kName);
  return 1;
}
