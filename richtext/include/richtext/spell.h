// Spell-check sessions: the words of a text handed out one by one to the spelling check, the
// current word replaced in the text, and starting over. The session over a text object binds
// this to the object's store (with the Text object).
#pragma once
#include <cstdint>

#include "richtext/rtapi.h"

class RTAPI SpellSession {
 public:
  // The alphabet: the characters that belong to words (zero-ended); none: the letters and digits
  // of the ANSI code page and the apostrophe.
  explicit SpellSession(const char* alphabet = nullptr);
  virtual ~SpellSession();
  // The replacement of the current word; answers 1 when the text changed.
  virtual int replaceWord(const char* replacement);
  // The next word (at most 255 characters), null at the end of the text.
  virtual const char* nextWord();
  virtual void setText(const char* text, int32_t length);
  virtual void restart();
  virtual void showWord() {}
  virtual void setScope(int) {}

  const char* text() const { return text_; }
  int32_t length() const { return length_; }
  int32_t wordStart() const { return wordStart_; }
  int32_t wordEnd() const { return wordEnd_; }

 private:
  bool inAlphabet(char c) const;
  char* text_ = nullptr;
  int32_t length_ = 0;
  int32_t scan_ = 0;
  int32_t wordStart_ = 0, wordEnd_ = 0;
  char word_[256] = {};
  char* alphabet_ = nullptr;
};
