// The spelling component of this build: the dictionaries installed on the machine. A language
// is a code of two letters; its dictionary is the installed one of the matching locale. Words
// come and go in the ANSI code page.
#include <cstring>
#include <string>
#include <vector>

#include "richtext/spelldict.h"
#include "textspell.h"

namespace textobj {
namespace {

// Read at each lookup, so a changed folder counts from the next initialise or spellLanguages and
// leaves a dictionary already open alone.
std::string gFolder = "/usr/share/hunspell";

// The locales that a code of the writing tools stands for, in the order they are tried.
struct CodeLocale {
  const char* code;
  // A null ends the list early; both loops over it stop there.
  const char* locales[3];
};
// One locale may serve several codes: with en_GB alone installed, US, UK and OZ are all offered,
// but CE is not, as it falls back to en_US.
const CodeLocale kLocales[] = {
    {"US", {"en_US", "en_GB", nullptr}}, {"UK", {"en_GB", "en_US", nullptr}}, {"OZ", {"en_AU", "en_GB", nullptr}},
    {"CE", {"en_CA", "en_US", nullptr}}, {"FR", {"fr_FR", "fr", nullptr}},     {"CF", {"fr_CA", "fr_FR", nullptr}},
    {"DE", {"de_DE", "de", nullptr}},    {"SD", {"de_CH", "de_DE", nullptr}},  {"ES", {"es_ES", "es", nullptr}},
    {"IT", {"it_IT", nullptr, nullptr}}, {"NL", {"nl_NL", "nl", nullptr}},     {"SV", {"sv_SE", nullptr, nullptr}},
    {"DK", {"da_DK", nullptr, nullptr}}, {"NO", {"nb_NO", "no_NO", nullptr}},  {"PO", {"pt_PT", "pt", nullptr}},
    {"BR", {"pt_BR", nullptr, nullptr}}, {"SU", {"fi_FI", nullptr, nullptr}},  {"PL", {"pl_PL", nullptr, nullptr}},
    {"RU", {"ru_RU", nullptr, nullptr}}, {"CZ", {"cs_CZ", nullptr, nullptr}},  {"TR", {"tr_TR", nullptr, nullptr}},
};

class HunspellComponent : public SpellComponent {
 public:
  ~HunspellComponent() override { terminate(); }
  int initialise(const char* language) override {
    // The old dictionary and skipped words go first, even when the new language then fails; after
    // a failure checkWord answers 10.
    terminate();
    const std::string base = dictionaryFor(language);
    if (base.empty() || !dictionary_.open(base)) return kSpellNoWordList;
    return 0;
  }
  void terminate() override {
    dictionary_.close();
    skipped_.clear();
  }
  int checkWord(const char* word) override {
    if (!dictionary_.isOpen()) return 10;
    // Skipped words are tried before the dictionary and compared exactly, so skipping "Foo" does
    // not cover "foo".
    for (const std::string& s : skipped_)
      if (s == word) return 0;
    return dictionary_.check(word) ? 0 : 1;
  }
  int suggestions(const char* word, std::vector<std::string>* out) override {
    // Cleared before the test, so a failed call leaves no suggestions of an earlier word.
    out->clear();
    if (!dictionary_.isOpen()) return 1;
    *out = dictionary_.suggest(word);
    return 0;
  }
  int addWord(const char* word, int mode) override {
    if (!dictionary_.isOpen()) return 1;
    // Mode 0 keeps the word in memory until terminate; other modes hand it to the dictionary,
    // whose result is returned.
    if (mode == 0) {
      skipped_.push_back(word);
      return 0;
    }
    return dictionary_.add(word);
  }

 private:
  // Gives the folder and locale joined, the first whose files exist: for CF with only fr_FR there,
  // fr_CA is tried and passed over. An unknown or null code gives "".
  static std::string dictionaryFor(const char* language) {
    for (const CodeLocale& c : kLocales)
      if (language && std::strcmp(c.code, language) == 0)
        for (const char* locale : c.locales) {
          if (!locale) break;
          const std::string base = gFolder + "/" + locale;
          if (SpellDictionary::filesExist(base)) return base;
        }
    return "";
  }
  SpellDictionary dictionary_;
  std::vector<std::string> skipped_;
};

}  // namespace

// Nothing here keeps the new component, so the caller has to delete it.
SpellComponent* spellNewComponent() { return ::spellLanguages().empty() ? nullptr : new HunspellComponent; }

}  // namespace textobj

using namespace textobj;

// Null brings back the default folder. The lookups add the slash before the locale.
void spellSetDictionaryFolder(const char* folder) { gFolder = folder ? folder : "/usr/share/hunspell"; }

std::vector<std::string> spellLanguages() {
  std::vector<std::string> codes;
  for (const CodeLocale& c : kLocales)
    for (const char* locale : c.locales) {
      if (!locale) break;
      const std::string base = gFolder + "/" + locale;
      if (SpellDictionary::filesExist(base)) {
        codes.push_back(c.code);
        // One installed locale is enough, so a code is listed once, in table order.
        break;
      }
    }
  return codes;
}

