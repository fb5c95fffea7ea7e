// The table view's dictionary: the system's English dictionary, opened on the first question
// and kept for the process.
#include <string>

#include "richtext/spelldict.h"
#include "tgspell.h"

namespace tablegrid {

namespace {

// Answers spelling questions from one shared dictionary; checks, suggestions and the availability
// test all reach it through Dictionary(), which yields null when none could be opened.
const char kDefaultDictionary[] = "/usr/share/hunspell/en_US";

struct Speller {
  std::string base = kDefaultDictionary;
  SpellDictionary dictionary;
  bool tried = false;
};

Speller& TheSpeller() {
  static auto* s = new Speller;
  return *s;
}

SpellDictionary* Dictionary() {
  Speller& s = TheSpeller();
  if (!s.tried) {
    // Set before the open, so a failed open is not repeated until SetSpellDictionary clears the
    // flag.
    s.tried = true;
    s.dictionary.open(s.base);
  }
  return s.dictionary.isOpen() ? &s.dictionary : nullptr;
}

}  // namespace

// Opens nothing itself; the next question opens the new base. Null or empty goes back to the
// default.
void SetSpellDictionary(const char* base) {
  Speller& s = TheSpeller();
  s.dictionary.close();
  s.tried = false;
  s.base = base && *base ? base : kDefaultDictionary;
}

bool IsSpellCheckerAvailable() { return Dictionary() != nullptr; }

bool SpellerCheck(const char* word) {
  SpellDictionary* d = Dictionary();
  // Without a dictionary every word passes as correct.
  return !d || d->check(word);
}

std::vector<std::string> SpellerSuggest(const char* word) {
  SpellDictionary* d = Dictionary();
  return d ? d->suggest(word) : std::vector<std::string>();
}

}  // namespace tablegrid
