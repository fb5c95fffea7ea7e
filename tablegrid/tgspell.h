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
// The scopes are the texts the spell-check dialog lists them by.
enum SpellScope : LONG { SCOPE_TABLE = 7597, SCOPE_ROW = 7599, SCOPE_COLUMN = 7610, SCOPE_SELECTION = 7611, SCOPE_CELL = 7613 };

// A selected block: its first and last record numbers and columns.
struct SpellBlock {
  LONG firstRecord = 0, lastRecord = 0;
  LONG firstColumn = 0, lastColumn = 0;
};

class TGTESTAPI GridSpellSession : public SpellSession {
 public:
  explicit GridSpellSession(TVWindow* view);
  int replaceWord(const char* replacement) override;
  const char* nextWord() override;
  void restart() override;
  void showWord() override;
  void setScope(int scope) override { scope_ = scope; }
  int scope() const { return scope_; }
  // Checks the block's cells (scope "Selection").
  void setBlock(const SpellBlock& block) {
    block_ = block;
    scope_ = SCOPE_SELECTION;
  }

 private:
  bool moveToNextCell();
  void loadCell();
  TVWindow* v_;
  int scope_ = SCOPE_CELL;
  SpellBlock block_;
  bool loading_ = false;  // the base's setText restarts the scan only
};

// Whether the current cell's field can be checked.
TGTESTAPI bool CellCanBeChecked(TVWindow* v);
// The selected block's corners; false when nothing is selected or a corner cannot be read.
TGTESTAPI bool SelectedBlock(TVWindow* v, SpellBlock* block);
// The view's spelling command: the spell-check dialog over the current cell, or over the
// selected block at once. The dialog's answer.
TGTESTAPI int RunGridSpellCheck(TVWindow* v);

}  // namespace tablegrid
