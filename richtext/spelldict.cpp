// The machine's spelling dictionaries through hunspell (see richtext/spelldict.h).
#include "richtext/spelldict.h"

#include <hunspell/hunspell.h>

#include <cstdio>
#include <cstring>

#include "win32/textconv.h"

namespace {

// Checks words against a hunspell dictionary opened from a base path with .aff and .dic added.
// Callers pass and receive ANSI text; toDictionary and fromDictionary convert it when the
// dictionary is in UTF-8. open closes an earlier dictionary first, and the destructor closes the
// last.
bool readable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

Hunhandle* of(void* handle) { return static_cast<Hunhandle*>(handle); }

}  // namespace

SpellDictionary::~SpellDictionary() { close(); }

bool SpellDictionary::filesExist(const std::string& base) {
  return readable(base + ".aff") && readable(base + ".dic");
}

bool SpellDictionary::open(const std::string& base) {
  close();
  if (!filesExist(base)) return false;
  handle_ = Hunspell_create((base + ".aff").c_str(), (base + ".dic").c_str());
  if (!handle_) return false;
  const char* encoding = Hunspell_get_dic_encoding(of(handle_));
  // With another encoding, words pass through unconverted.
  utf8_ = encoding && std::strcmp(encoding, "UTF-8") == 0;
  return true;
}

void SpellDictionary::close() {
  if (handle_) Hunspell_destroy(of(handle_));
  handle_ = nullptr;
  utf8_ = false;
}

std::string SpellDictionary::toDictionary(const char* word) const {
  return utf8_ ? vrplat::AnsiToUtf8(word) : std::string(word);
}

std::string SpellDictionary::fromDictionary(const char* word) const {
  return utf8_ ? vrplat::Utf8ToAnsi(word) : std::string(word);
}

bool SpellDictionary::check(const char* word) const {
  // Without a dictionary words count as correct, so nothing is flagged.
  if (!handle_ || !word) return true;
  return Hunspell_spell(of(handle_), toDictionary(word).c_str()) != 0;
}

std::vector<std::string> SpellDictionary::suggest(const char* word) const {
  std::vector<std::string> out;
  if (!handle_ || !word) return out;
  char** list = nullptr;
  const int n = Hunspell_suggest(of(handle_), &list, toDictionary(word).c_str());
  for (int i = 0; i < n; ++i) out.push_back(fromDictionary(list[i]));
  // The strings were copied into out before hunspell takes its list back.
  if (list) Hunspell_free_list(of(handle_), &list, n);
  return out;
}

int SpellDictionary::add(const char* word) {
  if (!handle_ || !word) return 1;
  // Hunspell adds the word to the dictionary in memory, so closing it forgets the word.
  return Hunspell_add(of(handle_), toDictionary(word).c_str());
}
