// The table view's dictionary: hunspell over the system's English dictionary, opened on the
// first question and kept for the process.
#include <hunspell/hunspell.h>

#include <cstdlib>
#include <string>

#include "tgspell.h"

namespace tablegrid {

namespace {

const char kDefaultDictionary[] = "/usr/share/hunspell/en_US";

std::string& DictionaryBase() {
  static auto* base = new std::string(kDefaultDictionary);
  return *base;
}

struct Speller {
  Hunhandle* handle = nullptr;
  bool tried = false;
};

Speller& TheSpeller() {
  static Speller s;
  return s;
}

Hunhandle* Handle() {
  Speller& s = TheSpeller();
  if (!s.tried) {
    s.tried = true;
    std::string aff = DictionaryBase() + ".aff", dic = DictionaryBase() + ".dic";
    FILE* a = std::fopen(aff.c_str(), "rb");
    FILE* d = std::fopen(dic.c_str(), "rb");
    if (a && d) s.handle = Hunspell_create(aff.c_str(), dic.c_str());
    if (a) std::fclose(a);
    if (d) std::fclose(d);
  }
  return s.handle;
}

}  // namespace

void SetSpellDictionary(const char* base) {
  Speller& s = TheSpeller();
  if (s.handle) Hunspell_destroy(s.handle);
  s.handle = nullptr;
  s.tried = false;
  DictionaryBase() = base && *base ? base : kDefaultDictionary;
}

bool IsSpellCheckerAvailable() { return Handle() != nullptr; }

bool SpellerCheck(const char* word) {
  Hunhandle* h = Handle();
  return !h || !word || Hunspell_spell(h, word) != 0;
}

std::vector<std::string> SpellerSuggest(const char* word) {
  std::vector<std::string> out;
  Hunhandle* h = Handle();
  if (!h || !word) return out;
  char** list = nullptr;
  int n = Hunspell_suggest(h, &list, word);
  for (int i = 0; i < n; ++i) out.push_back(list[i]);
  if (list) Hunspell_free_list(h, &list, n);
  return out;
}

}  // namespace tablegrid
