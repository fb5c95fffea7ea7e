// Spell-check sessions over a plain copy of a text: words by the alphabet, replacement of the
// current word, restart.
#include "richtext/spell.h"

#include <windows.h>

#include <cstring>

#include "coresvc/fastmem.h"

// Walks a private copy of a text word by word and replaces the word last found. setText or restart
// puts the scan at the start; nextWord then records the word's bounds, which replaceWord uses.
// Letters come from the given alphabet or, without one, from Windows' alphanumeric test plus the
// apostrophe.
SpellSession::SpellSession(const char* alphabet) {
  if (alphabet) {
    size_t n = std::strlen(alphabet);
    alphabet_ = static_cast<char*>(fastmalloc(DWORD(n + 1)));
    if (alphabet_) std::memcpy(alphabet_, alphabet, n + 1);
  }
}

SpellSession::~SpellSession() {
  if (text_) fastfree(text_);
  if (alphabet_) fastfree(alphabet_);
}

bool SpellSession::inAlphabet(char c) const {
  // strchr also finds the terminating zero, so zero is refused first.
  if (c == 0) return false;
  if (alphabet_) return std::strchr(alphabet_, c) != nullptr;
  return c == '\'' || IsCharAlphaNumericA(c);
}

void SpellSession::restart() {
  word_[0] = 0;
  scan_ = wordStart_ = wordEnd_ = 0;
}

void SpellSession::setText(const char* text, int32_t length) {
  if (text_) fastfree(text_);
  text_ = nullptr;
  length_ = 0;
  if (text && length > 0) {
    text_ = static_cast<char*>(fastmalloc(DWORD(length + 1)));
    if (text_) {
      std::memcpy(text_, text, length);
      text_[length] = 0;
      length_ = length;
    }
  }
  restart();
}

const char* SpellSession::nextWord() {
  if (!text_) return nullptr;
  while (scan_ < length_ && !inAlphabet(text_[scan_])) ++scan_;
  wordStart_ = scan_;
  int n = 0;
  while (scan_ < length_ && inAlphabet(text_[scan_]) && n < 255) word_[n++] = text_[scan_++];
  wordEnd_ = scan_;
  word_[n] = 0;
  return n ? word_ : nullptr;
}

int SpellSession::replaceWord(const char* replacement) {
  if (!text_) return 0;
  int32_t r = replacement ? int32_t(std::strlen(replacement)) : 0;
  // Replacing "alot" in "alot of" by "a lot" gives 7 - 4 + 5 = 8 characters.
  int32_t length = length_ - (wordEnd_ - wordStart_) + r;
  char* t = static_cast<char*>(fastmalloc(DWORD(length + 1)));
  if (!t) return 0;
  std::memcpy(t, text_, wordStart_);
  if (r) std::memcpy(t + wordStart_, replacement, r);
  std::memcpy(t + wordStart_ + r, text_ + wordEnd_, length_ - wordEnd_);
  t[length] = 0;
  fastfree(text_);
  text_ = t;
  length_ = length;
  // The scan goes on at the start of the replacement, which is checked too.
  scan_ = wordEnd_ = wordStart_;
  return 1;
}
