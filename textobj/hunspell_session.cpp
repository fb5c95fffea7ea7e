// The spelling component of this build: hunspell with the dictionaries installed on the
// machine. A language is a code of two letters; its dictionary is the installed one of the
// matching locale. Words come and go in the ANSI code page and are converted to the
// dictionary's encoding.
#include <hunspell/hunspell.h>

#include <cstring>
#include <string>
#include <vector>

#include "textspell.h"

namespace textobj {
namespace {

std::string gFolder = "/usr/share/hunspell";

// The locales that a code of the writing tools stands for, in the order they are tried.
struct CodeLocale {
  const char* code;
  const char* locales[3];
};
const CodeLocale kLocales[] = {
    {"US", {"en_US", "en_GB", nullptr}}, {"UK", {"en_GB", "en_US", nullptr}}, {"OZ", {"en_AU", "en_GB", nullptr}},
    {"CE", {"en_CA", "en_US", nullptr}}, {"FR", {"fr_FR", "fr", nullptr}},     {"CF", {"fr_CA", "fr_FR", nullptr}},
    {"DE", {"de_DE", "de", nullptr}},    {"SD", {"de_CH", "de_DE", nullptr}},  {"ES", {"es_ES", "es", nullptr}},
    {"IT", {"it_IT", nullptr, nullptr}}, {"NL", {"nl_NL", "nl", nullptr}},     {"SV", {"sv_SE", nullptr, nullptr}},
    {"DK", {"da_DK", nullptr, nullptr}}, {"NO", {"nb_NO", "no_NO", nullptr}},  {"PO", {"pt_PT", "pt", nullptr}},
    {"BR", {"pt_BR", nullptr, nullptr}}, {"SU", {"fi_FI", nullptr, nullptr}},  {"PL", {"pl_PL", nullptr, nullptr}},
    {"RU", {"ru_RU", nullptr, nullptr}}, {"CZ", {"cs_CZ", nullptr, nullptr}},  {"TR", {"tr_TR", nullptr, nullptr}},
};

bool exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Converts between the ANSI code page and UTF-8 through wide characters.
std::string convert(const std::string& text, UINT from, UINT to) {
  if (text.empty()) return text;
  const int n = MultiByteToWideChar(from, 0, text.data(), int(text.size()), nullptr, 0);
  if (n <= 0) return text;
  std::u16string wide(std::size_t(n), u'\0');
  MultiByteToWideChar(from, 0, text.data(), int(text.size()), wide.data(), n);
  const int m = WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (m <= 0) return text;
  std::string out(std::size_t(m), '\0');
  WideCharToMultiByte(to, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

class HunspellComponent : public SpellComponent {
 public:
  ~HunspellComponent() override { terminate(); }
  int initialise(const char* language) override {
    terminate();
    const std::string base = dictionaryFor(language);
    if (base.empty()) return kSpellNoWordList;
    handle_ = Hunspell_create((base + ".aff").c_str(), (base + ".dic").c_str());
    if (!handle_) return kSpellNoWordList;
    const char* encoding = Hunspell_get_dic_encoding(handle_);
    utf8_ = encoding && std::strcmp(encoding, "UTF-8") == 0;
    return 0;
  }
  void terminate() override {
    if (handle_) Hunspell_destroy(handle_);
    handle_ = nullptr;
    skipped_.clear();
  }
  int checkWord(const char* word) override {
    if (!handle_) return 10;
    for (const std::string& s : skipped_)
      if (s == word) return 0;
    return Hunspell_spell(handle_, toDictionary(word).c_str()) ? 0 : 1;
  }
  int suggestions(const char* word, std::vector<std::string>* out) override {
    out->clear();
    if (!handle_) return 1;
    char** list = nullptr;
    const int n = Hunspell_suggest(handle_, &list, toDictionary(word).c_str());
    for (int i = 0; i < n; ++i) out->push_back(fromDictionary(list[i]));
    if (list) Hunspell_free_list(handle_, &list, n);
    return 0;
  }
  int addWord(const char* word, int mode) override {
    if (!handle_) return 1;
    if (mode == 0) {
      skipped_.push_back(word);
      return 0;
    }
    return Hunspell_add(handle_, toDictionary(word).c_str());
  }

 private:
  std::string toDictionary(const char* word) const { return utf8_ ? convert(word, CP_ACP, CP_UTF8) : word; }
  std::string fromDictionary(const char* word) const { return utf8_ ? convert(word, CP_UTF8, CP_ACP) : word; }
  static std::string dictionaryFor(const char* language) {
    for (const CodeLocale& c : kLocales)
      if (language && std::strcmp(c.code, language) == 0)
        for (const char* locale : c.locales) {
          if (!locale) break;
          const std::string base = gFolder + "/" + locale;
          if (exists(base + ".dic") && exists(base + ".aff")) return base;
        }
    return "";
  }
  Hunhandle* handle_ = nullptr;
  bool utf8_ = false;
  std::vector<std::string> skipped_;
};

}  // namespace

SpellComponent* spellNewComponent() { return ::spellLanguages().empty() ? nullptr : new HunspellComponent; }

}  // namespace textobj

using namespace textobj;

void spellSetDictionaryFolder(const char* folder) { gFolder = folder ? folder : "/usr/share/hunspell"; }

std::vector<std::string> spellLanguages() {
  std::vector<std::string> codes;
  for (const CodeLocale& c : kLocales)
    for (const char* locale : c.locales) {
      if (!locale) break;
      const std::string base = gFolder + "/" + locale;
      if (exists(base + ".dic") && exists(base + ".aff")) {
        codes.push_back(c.code);
        break;
      }
    }
  return codes;
}

