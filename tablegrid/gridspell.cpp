// The spelling session of the grid: its text is the text of one cell at a time; it walks the
// cells of its scope, shows a word by selecting it in the cell's editor, and writes a
// replacement through the editor and the view's posting.
#include <cstring>
#include <vector>

#include "textobj/textobj.h"
#include "tgspell.h"

namespace tablegrid {

namespace {

// The session the spell-check dialog works on while it runs (one check at a time).
GridSpellSession* gSession = nullptr;

const char* SessionNext() { return gSession ? gSession->nextWord() : nullptr; }
int SessionReplace(const char* text) { return gSession && gSession->replaceWord(text) ? 0 : 1; }
void SessionShow() {
  if (gSession) gSession->showWord();
}
void SessionRestart() {
  if (gSession) gSession->restart();
}
void SessionScope(int* scope) {
  if (gSession && scope) gSession->setScope(*scope);
}

// The record number of a bookmark, read on a clone of the view's cursor; 0 when it cannot be read.
LONG RecordNumberAt(TVWindow* v, const BYTE* mark) {
  EngineCalls& e = Engine();
  hZqeCur clone = 0;
  if (e.cloneCursor(v->cursor, 1, 0, &clone) != 0) return 0;
  decltype(v->recordProps) props{};
  LONG n = 0;
  if (e.setToBookMark(clone, const_cast<BYTE*>(mark)) == 0 && e.getRecord(clone, 0, nullptr, &props) == 0)
    n = LONG(TableKind(v) == 1 ? props.seqNo : props.recNo);
  e.closeCursor(&clone);
  return n;
}

}  // namespace

bool SelectedBlock(TVWindow* v, SpellBlock* block) {
  // A single selected cell is no block.
  if (v->selectionMode == 0 || v->selectionMode == 5 || !v->selectedColumns) return false;
  SpellBlock b;
  b.firstColumn = b.lastColumn = -1;
  for (LONG i = 0; i < v->columnCount; ++i) {
    if (!v->selectedColumns[i]) continue;
    if (b.firstColumn < 0) b.firstColumn = i;
    b.lastColumn = i;
  }
  if (b.firstColumn < 0) return false;
  // The corners in the block's direction: A before B unless B lies before A.
  const BYTE* first = v->selCompare <= 0 ? v->bookmarks[0] : v->bookmarks[1];
  const BYTE* last = v->selCompare <= 0 ? v->bookmarks[1] : v->bookmarks[0];
  b.firstRecord = RecordNumberAt(v, first);
  b.lastRecord = RecordNumberAt(v, last);
  if (b.firstRecord <= 0 || b.lastRecord <= 0) return false;
  *block = b;
  return true;
}

bool CellCanBeChecked(TVWindow* v) {
  if (!IsSpellCheckerAvailable() || !InEditMode(v) || !ColumnEditable(v, v->currentColumn)) return false;
  const ZqeFieldDesc& d = v->columns[v->currentColumn].desc;
  return d.type == ZQE_FLD_ALPHA || IsMemo(d);
}

GridSpellSession::GridSpellSession(TVWindow* view) : v_(view) { loadCell(); }

void GridSpellSession::loadCell() {
  const ZqeFieldDesc& d = v_->columns[v_->currentColumn].desc;
  if (d.type == ZQE_FLD_BLOB && !IsMemo(d)) return;  // other BLOBs keep the text the session had
  // A move within the record keeps the editor of the cell it left: its edit was committed by
  // the move, and the cell arrived at gets an editor of its own.
  if (v_->child) {
    if (CommitFieldEdit(v_) != 0) return;
    CloseEditor(v_);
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
      case SCOPE_SELECTION:
        if (v_->currentColumn < block_.lastColumn) {
          r = GoToColumn(v_, v_->currentColumn + 1, true);
        } else {
          if (LONG(CurrentNumber(v_)) >= block_.lastRecord) return false;
          r = NextRecord(v_, 1, false, false);
          if (!r) r = GoToColumn(v_, block_.firstColumn, true);
        }
        break;
      default: return false;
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
    case SCOPE_SELECTION:
      GoToRecordNumber(v_, block_.firstRecord);
      GoToColumn(v_, block_.firstColumn, true);
      break;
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
  if (gSession) return 0;  // one check at a time
  SpellBlock block;
  const bool selected = SelectedBlock(v, &block);
  if (selected) {
    if (int r = GoToRecordNumber(v, block.firstRecord)) return r;
    if (int r = GoToColumn(v, block.firstColumn, true)) return r;
  }
  if (v->editorFlags & ES_FIELD_VIEW) {
    if (int r = PostIfLocked(v)) return r;
  }
  GridSpellSession session(v);
  if (selected) session.setBlock(block);
  gSession = &session;
  const SpellWordCallbacks callbacks{SessionNext, SessionReplace, SessionShow, SessionRestart, SessionScope};
  const int rc = StartSpellCheck(v->window, nullptr, 1, selected ? 1 : 0, &callbacks);
  gSession = nullptr;
  return rc;
}

}  // namespace tablegrid
