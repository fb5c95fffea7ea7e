// The spelling session of the grid: its text is the text of one cell at a time; it walks the
// cells of its scope, shows a word by selecting it in the cell's editor, and writes a
// replacement through the editor and the view's posting.
#include <cstring>

#include "tgspell.h"

namespace tablegrid {

bool CellCanBeChecked(TVWindow* v) {
  if (!IsSpellCheckerAvailable() || !InEditMode(v) || !ColumnEditable(v, v->currentColumn)) return false;
  const ZqeFieldDesc& d = v->columns[v->currentColumn].desc;
  return d.type == ZQE_FLD_ALPHA || IsMemo(d);
}

GridSpellSession::GridSpellSession(TVWindow* view) : v_(view) { loadCell(); }

void GridSpellSession::loadCell() {
  const ZqeFieldDesc& d = v_->columns[v_->currentColumn].desc;
  if (d.type == ZQE_FLD_BLOB) {
    // Not built: memo cells are read through the memo viewer's text (the memo viewer part);
    // the session keeps the text it had.
    return;
  }
  if (!OpenEditor(v_)) {
    loading_ = true;
    setText(nullptr, 0);
    loading_ = false;
    return;
  }
  SendMessageA(v_->child, FVM_FIELD_VIEW, 1, 0);
  SendMessageA(v_->child, 1507, 0, 0);  // the caret to the start of the text
  char text[256] = "";
  GetWindowTextA(v_->child, text, sizeof text);
  loading_ = true;
  setText(text, int32_t(std::strlen(text)));
  loading_ = false;
}

bool GridSpellSession::moveToNextCell() {
  for (int guard = 0; guard < 100000; ++guard) {
    int r;
    switch (scope_) {
      case SCOPE_TABLE: r = NextField(v_, 2, false, true); break;
      case SCOPE_ROW: r = NextField(v_, 2, false, false); break;
      case SCOPE_COLUMN: r = NextRecord(v_, 1, false, false); break;
      default:
        // Not built: the scope of a selected block; it ends like a single cell.
        return false;
    }
    if (r) return false;
    if (!CellCanBeChecked(v_)) continue;
    char text[256] = "";
    FieldTextOf(v_, v_->currentColumn, v_->pendingRecord ? v_->pendingRecord : v_->record, text, sizeof text);
    if (!text[0]) continue;
    loadCell();
    return true;
  }
  return false;
}

const char* GridSpellSession::nextWord() {
  const char* w = SpellSession::nextWord();
  while (!w && scope_ != SCOPE_CELL) {
    if (!moveToNextCell()) return nullptr;
    w = SpellSession::nextWord();
  }
  return w;
}

void GridSpellSession::restart() {
  if (loading_) {
    SpellSession::restart();
    return;
  }
  switch (scope_) {
    case SCOPE_TABLE: FirstRecord(v_, 0); break;
    case SCOPE_ROW: GoToColumn(v_, 0, true); break;
    case SCOPE_COLUMN: FirstRecord(v_, 1); break;
    default: break;
  }
  loadCell();
}

void GridSpellSession::showWord() {
  if (v_->child) SendMessageA(v_->child, 1507, WPARAM(wordEnd()), LPARAM(wordStart()));
}

int GridSpellSession::replaceWord(const char* replacement) {
  if (!v_->child || LockRecord(v_) != 0) return 0;
  showWord();
  if (SendMessageA(v_->child, FVM_ACTION, 2600, (LPARAM)replacement) != 0) return 0;
  v_->editorFlags |= ES_CHANGED;
  v_->viewFlags |= RS_CHANGED;
  if (CommitFieldEdit(v_) != 0) return 0;
  if (CommitRecord(v_, POST_CLOSE_BLANK) != 0) {
    CancelRecord(v_);
    return 0;
  }
  return SpellSession::replaceWord(replacement);
}

int RunGridSpellCheck(TVWindow* v) {
  if (v->editorFlags & ES_FIELD_VIEW) {
    if (int r = PostIfLocked(v)) return r;
  }
  GridSpellSession session(v);
  // Not built: the spell-check dialog of the text objects (StartSpellCheck), which asks the
  // session for words and replacements; without it the command ends here.
  return 0;
}

}  // namespace tablegrid
