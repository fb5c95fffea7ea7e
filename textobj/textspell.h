// The spelling component as the spell-check dialog calls it, and the state of one check.
#pragma once
#include <string>
#include <vector>

#include "internal.h"

namespace textobj {

constexpr int kSpellNoWordList = 522;  // no main word list for the language

class SpellComponent {
 public:
  virtual ~SpellComponent() = default;
  virtual int initialise(const char* language) = 0;  // 0 ready, 522 no word list
  virtual void terminate() = 0;
  virtual int checkWord(const char* word) = 0;  // 0 correct
  virtual int suggestions(const char* word, std::vector<std::string>* out) = 0;  // 0 filled
  virtual int addWord(const char* word, int mode) = 0;  // mode 2 the user list, 0 skip for the run
};
// A component over the installed dictionaries, or null when none is installed.
SpellComponent* spellNewComponent();

}  // namespace textobj
