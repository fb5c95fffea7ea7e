// Spelling in the grid: the dictionary (hunspell with the system's English dictionary) and the
// session that walks the cells of a scope word by word and writes replacements into records.
#pragma once
#include <string>
#include <vector>

#include "richtext/spell.h"
#include "tgedit.h"

namespace tablegrid {

// ---- The dictionary (speller.cpp) -------------------------------------------------------------------
// Whether a dictionary could be opened; without one the spelling check is not available.
TGTESTAPI bool IsSpellCheckerAvailable();
TGTESTAPI bool SpellerCheck(const char* word);
TGTESTAPI std::vector<std::string> SpellerSuggest(const char* word);
// The dictionary's files without their extensions (.aff, .dic); empty for the system's default.
TGTESTAPI void SetSpellDictionary(const char* base);

// ---- The grid's session (gridspell.cpp) -------------------------------------------------------------
enum SpellScope : LONG { SCOPE_SELECTION = 7611, SCOPE_TABLE = 7612, SCOPE_CELL = 7613, SCOPE_ROW = 7614, SCOPE_COLUMN = 7615 };

class TGTESTAPI GridSpellSession : public SpellSession {
 public:
  explicit GridSpellSession(TVWindow* view);
  int replaceWord(const char* replacement) override;
  const char* nextWord() override;
  void restart() override;
  void showWord() override;
  void setScope(int scope) override { scope_ = scope; }
  int scope() const { return scope_; }

 private:
  bool moveToNextCell();
  void loadCell();
  TVWindow* v_;
  int scope_ = SCOPE_CELL;
  bool loading_ = false;  // the base's setText restarts the scan only
};

// Whether the current cell's field can be checked.
TGTESTAPI bool CellCanBeChecked(TVWindow* v);
// The view's spelling command.
TGTESTAPI int RunGridSpellCheck(TVWindow* v);

}  // namespace tablegrid
