// Moving the current cell: by row, page, end, record or sequence number, to another
// cursor's record, to a cell of the view, and from field to field; each move runs the
// leaving check, the engine's move and the after-move phase.
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/fmttyped.h"
#include "tgdesign.h"
#include "tgedit.h"
#include "tgselect.h"
#include "deskproto/messages.h"

namespace tablegrid {

namespace {

// When this holds the parent is neither asked nor told, and its silence counts as consent.
bool Quiet(TVWindow* v) { return (v->quietFlags & TV_QUIET) || (v->embedFlags & TV_EMBEDDED) || !v->parent; }

// The parent refuses by writing a nonzero value through lParam. The address of a local variable
// will do, because SendMessage returns after the parent has answered.
LONG AskParent(TVWindow* v, UINT message, WPARAM wParam) {
  LONG refuse = 0;
  if (!Quiet(v)) SendMessageA(v->parent, message, wParam, (LPARAM)&refuse);
  return refuse;
}

void Notify(TVWindow* v, UINT message) {
  if (!Quiet(v)) SendMessageA(v->parent, message, (WPARAM)v->window, 0);
}

// The parent is asked in every case, but its veto counts only if honourVeto is set and the record
// has no changes. After that, commit writes the field edit, and a failure there keeps the user in
// the field.
bool CanLeaveField(TVWindow* v, bool commit, bool honourVeto) {
  LONG refuse = AskParent(v, TVN_CAN_LEAVE_FIELD, (WPARAM)v->window);
  if (refuse && honourVeto && !(v->viewFlags & RS_CHANGED)) {
    MessageBeep(MB_OK);
    return false;
  }
  return !commit || CommitFieldEdit(v) == 0;
}

bool CanLeaveRecord(TVWindow* v, bool commit) {
  // The question goes out even without commit, when its answer is ignored. A refusal is tested
  // before PostBeforeMove, so a refused move does not post the record.
  LONG refuse = AskParent(v, TVN_CAN_LEAVE_RECORD, (WPARAM)v->window);
  if (!commit) return true;
  if (refuse) return false;
  return PostBeforeMove(v) == 0;
}

}  // namespace

// First phase of a move. A nonzero result means the move must not happen, and the caller returns
// at once. After 0 the editor is closed and the marker hidden, so every later path, errors
// included, has to end in FinishMove to bring the marker back.
int PrepareMove(TVWindow* v, bool check, LONG target) {
  // A selection cannot grow to other records while one is pending. The flag is dropped, so the
  // next ordinary move works again.
  if (IsThreeStyle(v) && v->extendSelection && v->pendingRecord) {
    v->extendSelection = 0;
    return ReportViewError(v, TV_SELECT_WHILE_LOCKED);
  }
  if (v->rowsInView > 0) {
    if (!CanLeaveField(v, check, true)) return TV_CANNOT_EXIT_FIELD;
    if (!CanLeaveRecord(v, check)) return TV_CANNOT_EXIT_RECORD;
    // Rereads the record to make sure the cursor still stands on one. If that fails, the view is
    // refreshed and the move is given up.
    if (Engine().getRecord(v->cursor, 0, v->record, nullptr) != 0) {
      RefreshFromTable(v);
      return TV_CANNOT_EXIT_RECORD;
    }
  }
  // Set before CloseEditor, so the destination is already known while the editor goes.
  v->targetColumn = target;
  CloseEditor(v);
  HideMarker(v);
  // Called with false at the old cell; FinishFieldSelection calls it with true once the new cell
  // is current.
  if (IsThreeStyle(v) && v->extendSelection) ExtendSelection(v, false);
  v->previousColumn = v->currentColumn;
  v->previousRow = v->currentRow;
  return 0;
}

// Runs the leaving check and closes the editor without a move. A child window still present after
// CloseEditor counts as a refusal.
int LeaveFieldInPlace(TVWindow* v) {
  if (v->rowsInView > 0 && !CanLeaveField(v, true, true)) return TV_CANNOT_EXIT_FIELD;
  v->targetColumn = 0;
  CloseEditor(v);
  if (v->child) return TV_CANNOT_EXIT_FIELD;
  if (v->window) UpdateWindow(v->window);
  return 0;
}

namespace {

void AfterMoveNotify(TVWindow* v) {
  if (v->rowsInView <= 0) return;
  Notify(v, TVN_MOVED);
  // The property user interface follows the current column unless the editor covers the grid.
  if (!(v->editorFlags & ES_COVERS)) TVPointPropertySheet(v, kTVDataKey, v->currentColumn);
}

}  // namespace

// A move with the extend flag set grows the field selection to the new cell; any other
// move in the three styles clears it.
static void FinishFieldSelection(TVWindow* v) {
  if (IsThreeStyle(v)) {
    if (v->extendSelection)
      ExtendSelection(v, true);
    else
      ClearSelection(v);
  }
  // The flag lasts for one move. SelectToCell, which makes two, has to set it again in between.
  v->extendSelection = 0;
}

// Last phase of a move, called once the cursor, row and column are final, because the marker, the
// status and the parent all read the new position. The parent hears TVN_MOVE_DONE first and
// TVN_MOVED after it.
void FinishMove(TVWindow* v) {
  v->bookEndState = 0;
  ShowMarker(v);
  ShowRecordStatus(v);
  if (v->rowsInView > 0) Notify(v, TVN_MOVE_DONE);
  AfterMoveNotify(v);
  FinishFieldSelection(v);
}

void RepaintRows(TVWindow* v) {
  if (!v->window) return;
  RECT r;
  GetClientRect(v->window, &r);
  // Starts below the heading, which a change of record leaves as it is.
  r.top = Band(v);
  InvalidateRect(v->window, &r, FALSE);
}

void InvalidateCell(TVWindow* v, LONG row, LONG column) {
  if (!v->window) return;
  // Column 0 uses its enlarged rectangle, and the 3 extra pixels on each side take in the lines
  // around the cell.
  RECT r = column == 0 ? RecordNumberCellRect(v, row, true) : CellRect(v, row, column, true);
  InflateRect(&r, 3, 3);
  InvalidateRect(v->window, &r, FALSE);
}

namespace {

// Every value other than 0 and 2 keeps the current column, so callers that take a kind from a
// message check its range themselves.
LONG KindColumn(TVWindow* v, int kind) { return kind == 0 ? 0 : kind == 2 ? v->columnCount - 1 : v->currentColumn; }

// Puts the current record as the last row in view (after a move to the end).
void CurrentAsLastRow(TVWindow* v) {
  v->currentRow = v->rowsInView - 1;
  FitRows(v);
}

int EndMove(TVWindow* v, bool last, int kind) {
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  if (kind < 0 || kind > 2) return TV_BAD_INDICATOR;
  int r = PrepareMove(v, true, KindColumn(v, kind));
  if (r) return r;
  EngineCalls& e = Engine();
  // The engine call puts the cursor outside the records, past the last or before the first; the
  // read that follows brings it onto the record itself.
  r = last ? e.setToEnd(v->cursor) : e.setToBegin(v->cursor);
  if (r) {
    ReportViewError(v, r);
    FinishMove(v);
    return r;
  }
  r = last ? e.priorRecord(v->cursor, 0, v->record, nullptr) : e.nextRecord(v->cursor, 0, v->record, nullptr);
  if (r) {
    FinishMove(v);
    // There was no record to read. In edit mode that leads to a new record, otherwise the caller
    // gets the engine's code.
    if ((r == ZQE_EOF || r == ZQE_BOF) && InEditMode(v)) return AppendRecord(v);
    return r;
  }
  if (last) {
    // Zero means "not known": the position of the last record is not counted here, and
    // CurrentNumber asks when someone needs it. The first record can be numbered at once.
    v->number = 0;
    CurrentAsLastRow(v);
  } else {
    NumberFirstRecord(v);
    v->currentRow = 0;
    FitRows(v);
  }
  if (kind != 1) {
    v->currentColumn = KindColumn(v, kind);
    ScrollColumnIntoView(v, v->currentColumn, 0);
  }
  RepaintRows(v);
  FinishMove(v);
  UpdateScrollBars(v);
  return 0;
}

}  // namespace

// The sign gives the direction, and 0 leaves the cursor alone. It stops at the first failure with
// the cursor wherever that left it, so callers use ResyncCursor or go to an end afterwards.
int SkipRecords(TVWindow* v, LONG n) {
  EngineCalls& e = Engine();
  for (LONG i = 0; i < (n < 0 ? -n : n); ++i) {
    int r = n < 0 ? e.priorRecord(v->cursor, 0, v->record, nullptr) : e.nextRecord(v->cursor, 0, v->record, nullptr);
    if (r) return r;
  }
  return 0;
}

// Brings the cursor back onto a record: the first if it stood before the start, the last if past
// the end, otherwise the next or else the prior one. Answers 1 if it had to move, and the known
// number is then forgotten.
int ResyncCursor(TVWindow* v) {
  EngineCalls& e = Engine();
  int r = e.getRecord(v->cursor, 0, v->record, nullptr);
  if (r == 0) return 0;
  v->number = 0;
  if (r == ZQE_BOF) {
    e.setToBegin(v->cursor);
    e.nextRecord(v->cursor, 0, v->record, nullptr);
  } else if (r == ZQE_EOF) {
    e.setToEnd(v->cursor);
    e.priorRecord(v->cursor, 0, v->record, nullptr);
  } else if (e.nextRecord(v->cursor, 0, v->record, nullptr) != 0) {
    e.priorRecord(v->cursor, 0, v->record, nullptr);
  }
  return 1;
}

// Walks left from the column while whole columns still fit. With room 300, widths of 100, lines of
// 1 and column 5, the sum goes 100, 201, 302, so column 4 becomes the first. A column wider than
// the room answers itself.
LONG FirstVisibleForColumn(TVWindow* v, LONG column, LONG extra) {
  LONG room = v->clientWidth - Frame(v) - (v->frozenCount < v->columnCount ? v->columns[v->frozenCount].left : 0);
  LONG used = LONG(v->columns[column].props.width) + extra;
  LONG c = column;
  while (c > v->frozenCount) {
    LONG add = ColumnLineWidth(v) + LONG(v->columns[c - 1].props.width);
    if (used + add > room) break;
    used += add;
    --c;
  }
  return c;
}

void ScrollColumnIntoView(TVWindow* v, LONG column, LONG extra) {
  if (column < 0 || column >= v->columnCount) return;
  // Scrolled out on the left, the column becomes the first visible one; cut off on the right, the
  // view scrolls just far enough to show it. Frozen columns are left where they are.
  LONG vis = ColumnVisibility(v, column, true, extra);
  if (vis == -1)
    ScrollToColumn(v, column);
  else if (vis == 1 && column >= v->frozenCount)
    ScrollToColumn(v, FirstVisibleForColumn(v, column, extra));
  if (v->style & TV_STYLE_FORM) Notify(v, TVN_COLUMN_IN_VIEW);
}

int GoToColumn(TVWindow* v, LONG column, bool check) {
  // Tested before everything else, so going to the current column asks no one and leaves the
  // extend flag as it was.
  if (column == v->currentColumn) return 0;
  if (column < 0 || column >= v->columnCount) return TV_BAD_COLUMN;
  if (IsThreeStyle(v) && v->extendSelection && v->pendingRecord) return ReportViewError(v, TV_SELECT_WHILE_LOCKED);
  // The record stays the same, so just the field is left. The parent is asked but cannot veto
  // here; a failed commit still stops the move.
  if (check && !CanLeaveField(v, true, false)) return TV_CANNOT_EXIT_FIELD;
  v->targetColumn = column;
  if (IsThreeStyle(v) && v->extendSelection) ExtendSelection(v, false);
  // The old cell is invalidated while it is still current and before any scrolling; the new one
  // after scrolling, when its place on the window is final.
  InvalidateCell(v, v->currentRow, v->currentColumn);
  v->previousColumn = v->currentColumn;
  v->previousRow = v->currentRow;
  v->currentColumn = column;
  ScrollColumnIntoView(v, column, 0);
  InvalidateCell(v, v->currentRow, column);
  ShowRecordStatus(v);
  AfterMoveNotify(v);
  FinishFieldSelection(v);
  if (v->window) {
    // The heading band is repainted as well, since the current column has changed.
    RECT band{0, 0, v->clientWidth, Band(v)};
    InvalidateRect(v->window, &band, FALSE);
  }
  if (v->desktop) PostMessageA(v->desktop, WM_UPDATEVOICE2, 0, 0);
  return 0;
}

int SelectToCell(TVWindow* v, LONG column, LONG record, bool extendMoves) {
  if (v->pendingRecord) return ReportViewError(v, TV_SELECT_WHILE_LOCKED);
  v->extendSelection = extendMoves ? 1 : 0;
  int r = GoToSequenceNumber(v, record);
  if (!r) {
    // The first move has cleared the flag, so it is set again for the move to the column.
    v->extendSelection = extendMoves ? 1 : 0;
    r = GoToColumn(v, column, true);
  }
  // Left on at the end, whatever the result, so the next move extends the selection.
  v->extendSelection = 1;
  return r;
}

int GoToRowColumn(TVWindow* v, LONG row, LONG column) {
  if (column < 0 || column >= v->columnCount) return TV_BAD_COLUMN;
  if (row < 0 || row >= v->rowsInView) return TV_BAD_ROW;
  // Within the same row the record is not left, so neither the record check nor the engine is
  // needed.
  if (row == v->currentRow) return column == v->currentColumn ? 0 : GoToColumn(v, column, true);
  // A blank new row not yet written goes when it is left and the rows below it close up; the
  // cursor then stands where it stood, on the record the new row was drawn against.
  const bool closesNewRow = HasNewRow(v) && !(v->viewFlags & RS_CHANGED);
  // The offset and the shift are taken before PrepareMove, which may remove the new row and with
  // it the facts they are worked out from.
  const LONG offset = CursorOffsetOfRow(v, row);
  // If the new row is drawn before the cursor's record, the rows below it move up by one when it
  // goes: with the new row at 2, a target of 4 becomes row 3.
  const LONG shift = closesNewRow && v->newRowSide == NEW_ROW_BEFORE_CURSOR && row > v->currentRow ? 1 : 0;
  int r = PrepareMove(v, true, column);
  if (r) return r;
  // Asked again after PrepareMove: the new row has really gone only if no record is pending.
  if (closesNewRow && !v->pendingRecord) {
    v->bookEndState = 0;
    row -= shift;
    v->number = 0;
    r = SkipRecords(v, offset);
  } else {
    if (row > v->rowsInView - 1) row = v->rowsInView - 1;
    r = SkipRecords(v, row - v->currentRow);
    // A known number follows the distance moved: 10 in row 2 becomes 13 in row 5. After a failure
    // it is unknown.
    if (v->number) v->number = r ? 0 : DWORD(LONG(v->number) + row - v->currentRow);
  }
  if (row > v->rowsInView - 1) row = v->rowsInView - 1;
  if (r) {
    ResyncCursor(v);
    FinishMove(v);
    return r;
  }
  InvalidateCell(v, v->currentRow, v->currentColumn);
  v->currentColumn = column;
  v->currentRow = row;
  ScrollColumnIntoView(v, column, 0);
  InvalidateCell(v, row, column);
  FinishMove(v);
  return 0;
}

int NextRecord(TVWindow* v, int kind, bool scroll, bool append) {
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  if (IsLoneBlankRecord(v)) return 0;
  // An untouched new record is pending, so there is nothing to go on to. The view stays on it, and
  // kind 0 just moves to its first selectable field.
  if (v->pendingRecord && (v->viewFlags & (RS_INSERTED | RS_APPENDED | RS_CHANGED)) == (RS_INSERTED | RS_APPENDED)) {
    if (kind == 0) GoToFirstSelectable(v);
    return 0;
  }
  int r = PrepareMove(v, true, KindColumn(v, kind));
  if (r) return r;
  EngineCalls& e = Engine();
  // In state 2 the cursor already stands on the record wanted here, so it is read again instead of
  // stepped over, and neither the row nor the number changes. PriorRecord treats state 1 the same
  // way.
  bool reread = v->bookEndState == 2;
  r = reread ? e.getRecord(v->cursor, 0, v->record, nullptr) : e.nextRecord(v->cursor, 0, v->record, nullptr);
  if (r == 0) {
    InvalidateCell(v, v->currentRow, v->currentColumn);
    if (!reread) {
      if (v->number) ++v->number;
      // Inside the view the current row moves down; at the last row, or when scroll is set, the
      // records move instead.
      if (v->currentRow < v->rowsInView - 1 && !scroll)
        ++v->currentRow;
      else
        ScrollRows(v, 1);
    }
    UpdateScrollBars(v);
    if (kind == 0 || kind == 2) v->currentColumn = KindColumn(v, kind);
    if (kind != 1) ScrollColumnIntoView(v, v->currentColumn, 0);
    InvalidateCell(v, v->currentRow, v->currentColumn);
    FinishMove(v);
    if (v->window) UpdateWindow(v->window);
    return 0;
  }
  if (r == ZQE_EOF || r == ZQE_BOF) {
    // Steps back from past the end, so that the cursor stands on the last record before the move
    // is finished or a new record is appended.
    e.priorRecord(v->cursor, 0, v->record, nullptr);
    FinishMove(v);
    if (InEditMode(v) && append) return AppendRecord(v);
    return ZQE_EOF;
  }
  ReportViewError(v, r);
  FinishMove(v);
  return r;
}

int PriorRecord(TVWindow* v, int kind, bool scroll) {
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  if (IsLoneBlankRecord(v)) return 0;
  int r = PrepareMove(v, true, KindColumn(v, kind));
  if (r) return r;
  EngineCalls& e = Engine();
  bool reread = v->bookEndState == 1;
  r = reread ? e.getRecord(v->cursor, 0, v->record, nullptr) : e.priorRecord(v->cursor, 0, v->record, nullptr);
  if (r == 0) {
    InvalidateCell(v, v->currentRow, v->currentColumn);
    if (!reread) {
      if (v->number) --v->number;
      if (v->currentRow > 0 && !scroll)
        --v->currentRow;
      else
        ScrollRows(v, -1);
    }
    UpdateScrollBars(v);
    if (kind == 0 || kind == 2) v->currentColumn = KindColumn(v, kind);
    if (kind != 1) ScrollColumnIntoView(v, v->currentColumn, 0);
    InvalidateCell(v, v->currentRow, v->currentColumn);
    FinishMove(v);
    if (v->window) UpdateWindow(v->window);
    return 0;
  }
  if (r == ZQE_EOF || r == ZQE_BOF) {
    // Steps forward again to the first record. If that too finds an end, the table holds no
    // records, and edit mode starts a new one.
    int again = e.nextRecord(v->cursor, 0, v->record, nullptr);
    FinishMove(v);
    if (again && again != ZQE_EOF && again != ZQE_BOF) return again;
    if (again && InEditMode(v)) return AppendRecord(v);
    return ZQE_BOF;
  }
  ReportViewError(v, r);
  FinishMove(v);
  return r;
}

int NextField(TVWindow* v, DWORD mask, bool append, bool wrap) {
  bool any = false;
  for (LONG i = 0; i < v->columnCount && !any; ++i)
    any = !(((mask & 1) && !v->columns[i].selectable) || ((mask & 2) && v->columns[i].props.width == 0));
  // If the mask would rule out every column it is dropped, so that the key still moves.
  if (!any) mask = 0;
  LONG c = v->currentColumn;
  bool wrapped = false;
  // The limit on steps ends the search when the parent asks to skip each field in turn.
  for (LONG steps = 0; steps <= 2 * v->columnCount + 1; ++steps) {
    bool testSelf = false;
    if (++c >= v->columnCount) {
      if (!wrap || wrapped) return ZQE_EOF;
      // Past the last column the search goes on at the first column of the next record. testSelf
      // marks that this column is already current and is itself a candidate.
      int r = NextRecord(v, 0, false, append);
      if (r) return r;
      wrapped = true;
      c = v->currentColumn;
      testSelf = true;
    }
    const TVColumn& col = v->columns[c];
    if (((mask & 1) && !col.selectable) || ((mask & 2) && col.props.width == 0)) continue;
    if ((v->style & TV_STYLE_DIALOG) && !Quiet(v)) {
      LONG skip = 0;
      SendMessageA(v->parent, TVN_SKIP_FIELD, WPARAM(c), (LPARAM)&skip);
      if (skip) {
        // A field the parent wants skipped is blanked in edit mode before the search goes on.
        if (InEditMode(v)) BlankField(v, c);
        InvalidateCell(v, v->currentRow, c);
        continue;
      }
    }
    if (testSelf && c == v->currentColumn) return 0;
    return GoToColumn(v, c, true);
  }
  return ZQE_EOF;
}

int PriorField(TVWindow* v, DWORD mask) {
  bool any = false;
  for (LONG i = 0; i < v->columnCount && !any; ++i)
    any = !(((mask & 1) && !v->columns[i].selectable) || ((mask & 2) && v->columns[i].props.width == 0));
  if (!any) mask = 0;
  LONG c = v->currentColumn;
  int wraps = 0;
  for (LONG steps = 0; steps <= 2 * v->columnCount + 1; ++steps) {
    bool testSelf = false;
    if (--c < 0) {
      if (wraps++ == 0) {
        int r = PriorRecord(v, 2, false);
        if (r) return r;
        c = v->currentColumn;
        testSelf = true;
      } else {
        // A second wrap stays on the same record and starts again from its last column.
        c = v->columnCount - 1;
      }
    }
    const TVColumn& col = v->columns[c];
    if (((mask & 1) && !col.selectable) || ((mask & 2) && col.props.width == 0)) continue;
    if (testSelf && c == v->currentColumn) return 0;
    return GoToColumn(v, c, true);
  }
  return ZQE_BOF;
}

int GoToFirstSelectable(TVWindow* v) {
  // The column must be selectable, have a width and, in edit mode, be editable. If none qualifies
  // the view stays where it is and answers 0.
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].selectable && v->columns[i].props.width > 0 && (!InEditMode(v) || ColumnEditable(v, i)))
      return GoToColumn(v, i, false);
  return 0;
}

int FirstRecord(TVWindow* v, int kind) { return EndMove(v, false, kind); }
int LastRecord(TVWindow* v, int kind) { return EndMove(v, true, kind); }

namespace {

int PageMove(TVWindow* v, bool down) {
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  // Asked before PrepareMove, so paging at either end does not disturb an open editor. For a pure
  // server table the question is left out and the end shows up in the engine's answer.
  if (!VNMisPureServer(v->session, v->database) && !CanMove(v, down ? 1 : -1)) return down ? ZQE_EOF : ZQE_BOF;
  int r = PrepareMove(v, true, v->currentColumn);
  if (r) return r;
  // One row of the old page stays in view: 10 rows move by 9. A single row still moves by 1.
  LONG n = v->rowsInView - 1;
  if (n < 1) n = 1;
  EngineCalls& e = Engine();
  r = SkipRecords(v, down ? n : -n);
  v->number = r == 0 && v->number ? DWORD(LONG(v->number) + (down ? n : -n)) : 0;
  if (r == ZQE_EOF || r == ZQE_BOF) {
    // Fewer records were left than a page, so the move ends on the last or first record, shown in
    // the bottom or top row.
    r = down ? e.setToEnd(v->cursor) : e.setToBegin(v->cursor);
    if (!r) r = down ? e.priorRecord(v->cursor, 0, v->record, nullptr) : e.nextRecord(v->cursor, 0, v->record, nullptr);
    if (r) {
      FinishMove(v);
      return r;
    }
    if (!down) NumberFirstRecord(v);
    v->currentRow = down ? v->rowsInView - 1 : 0;
  } else if (r) {
    ResyncCursor(v);
    ReportViewError(v, r);
    FinishMove(v);
    return r;
  }
  FitRows(v);
  FinishMove(v);
  UpdateScrollBars(v);
  RepaintDataCells(v);
  return 0;
}

}  // namespace

int PageDown(TVWindow* v) { return PageMove(v, true); }
int PageUp(TVWindow* v) { return PageMove(v, false); }

int FirstRowInView(TVWindow* v, int kind) {
  // Checked here because KindColumn would take an unknown kind for the current column.
  if (kind < 0 || kind > 2) return TV_BAD_INDICATOR;
  return GoToRowColumn(v, 0, KindColumn(v, kind));
}

int LastRowInView(TVWindow* v, int kind) {
  if (kind < 0 || kind > 2) return TV_BAD_INDICATOR;
  return GoToRowColumn(v, v->rowsInView - 1, KindColumn(v, kind));
}

int GoToSequenceNumber(TVWindow* v, LONG n) {
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  int r = PrepareMove(v, true, v->currentColumn);
  if (r) return r;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  EngineCalls& e = Engine();
  v->number = 0;
  if (TableKind(v) == 1) {
    r = e.setToSeqNo(v->cursor, DWORD(n));
  } else {
    // The cursor starts before the first record, so n steps end on record n. Zero steps leave it
    // there, and ResyncCursor then goes to record 1.
    r = e.setToBegin(v->cursor);
    if (!r) r = SkipRecords(v, n);
  }
  ResyncCursor(v);
  v->currentRow = 0;
  FitRows(v);
  RepaintRows(v);
  FinishMove(v);
  UpdateScrollBars(v);
  SetCursor(old);
  // A number beyond the last record counts as success: ResyncCursor has put the cursor on the last
  // one.
  return r == ZQE_EOF ? 0 : r;
}

int GoToRecordNumber(TVWindow* v, LONG n) {
  // Kind 1 tables use sequence numbers instead, kind 0 tables physical ones, and other kinds have
  // no record numbers.
  int kind = TableKind(v);
  if (kind == 1) return GoToSequenceNumber(v, n);
  if (kind != 0) return TV_NO_RECORD_NUMBERS;
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  int r = PrepareMove(v, true, v->currentColumn);
  if (r) return r;
  v->number = 0;
  r = Engine().setToRecordNo(v->cursor, DWORD(n));
  ResyncCursor(v);
  v->currentRow = 0;
  FitRows(v);
  RepaintRows(v);
  FinishMove(v);
  UpdateScrollBars(v);
  return r;
}

LONG GetSequenceNumber(TVWindow* v) {
  if (v->rowsInView <= 0) return 0;
  EngineCalls& e = Engine();
  if (TableKind(v) == 1) return LONG(CurrentNumber(v));
  hZqeCur clone = 0;
  // The counting is done on a clone, so the view's cursor stays on its record. Three steps back
  // before the beginning is reached make the answer 4; the time taken grows with the position.
  if (e.cloneCursor(v->cursor, 1, 0, &clone) != 0) return 0;
  LONG steps = 0;
  int r;
  while ((r = e.priorRecord(clone, 0, nullptr, nullptr)) == 0) ++steps;
  e.closeCursor(&clone);
  return r == ZQE_BOF ? steps + 1 : r;
}

int SyncToCursor(TVWindow* v, WORD field, hZqeCur other) {
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  LONG column = -1;
  for (LONG i = 0; i < v->columnCount && column < 0; ++i)
    if (v->columns[i].fieldNumber == field) column = i;
  if (column < 0) return TV_BAD_COLUMN;
  int r = PrepareMove(v, true, column);
  if (r) return r;
  v->number = 0;
  // Without another cursor the view keeps its record and just goes to the field's column.
  if (other) Engine().setToCursor(v->cursor, other);
  ResyncCursor(v);
  FitRows(v);
  v->currentColumn = column;
  ScrollColumnIntoView(v, column, 0);
  RepaintRows(v);
  FinishMove(v);
  UpdateScrollBars(v);
  return 0;
}

// ---- Field text ---------------------------------------------------------------------------------
void NumberFirstRecord(TVWindow* v) {
  // The first record of the cursor is sequence number 1; the engine would count for it.
  v->number = TableKind(v) == 1 && !v->link->filter ? 1 : 0;
}

DWORD CurrentNumber(TVWindow* v) {
  int kind = TableKind(v);
  if ((kind != 0 && kind != 1) || v->rowsInView <= 0) return 0;
  // A number carried along by the moves is used as it is; zero sends the question to the engine.
  if (v->number) return v->number;
  if (kind == 1) {
    // Sequence numbers follow the moves; the engine is asked for that number alone.
    DWORD n = 0;
    if (Engine().getSeqNo(v->cursor, &n) != 0) return 0;
    v->recordProps.seqNo = n;
    v->number = n;
    return n;
  }
  // Physical numbers are asked each time.
  if (Engine().getRecord(v->cursor, 0, nullptr, &v->recordProps) != 0) return 0;
  return v->recordProps.recNo;
}

DWORD CurrentRowNumber(TVWindow* v) {
  DWORD n = CurrentNumber(v);
  if (!HasNewRow(v) || (TableKind(v) != 0 && TableKind(v) != 1)) return n;
  if (v->newRowSide == NEW_ROW_ALONE) return 1;
  // A new row drawn after the cursor's record is shown with the next number, 8 after 7. An unknown
  // 0 stays 0 and does not become 1.
  return v->newRowSide == NEW_ROW_AFTER_CURSOR && n ? n + 1 : n;
}

// Size -1 (the caller does not say how big the buffer is) answers the length and writes
// nothing, so that no text can run past the caller's buffer.
LONG CopyLimited(const char* text, LONG size, char* buffer) {
  LONG length = lstrlenA(text);
  if (!buffer || size <= 0) return length;
  if (size > length) {
    std::memcpy(buffer, text, size_t(length) + 1);
    return length;
  }
  // Cuts the text and still ends it: "ABCDEF" with size 4 gives "ABC" and answers 3.
  std::memcpy(buffer, text, size_t(size - 1));
  buffer[size - 1] = 0;
  return size - 1;
}

LONG FieldTextOf(TVWindow* v, LONG column, BYTE* record, char* out, LONG size) {
  // Set first, so every early return and every failure leaves an empty string. Sizes under 256 are
  // refused because the formatting calls below are not told the size.
  out[0] = 0;
  if (column < 0 || column >= v->columnCount || size < 256) return 0;
  TVColumn& c = v->columns[column];
  if (c.fieldNumber == 0) {
    // Field number 0 is the record number column. Its value comes from paintNumber, which the
    // caller sets beforehand; zero gives an empty text.
    if (v->paintNumber) wsprintfA(out, "%lu", v->paintNumber);
    return 0;
  }
  // The engine writes the value in the field's own type, and the switch reads the member that
  // belongs to that type.
  union {
    char text[512];
    double d;
    LONG l;
    SHORT s;
    BYTE raw[512];
  } value;
  std::memset(&value, 0, sizeof value);
  WORD blank = 0;
  WORD r = FPgetField(v->link, c.fieldNumber, record, &value, &blank);
  if (r || (blank & 1)) return r;
  WORD fmt = WORD(c.props.format);
  DWORD flag = 1;
  switch (c.desc.type) {
    case 1: lstrcpynA(out, value.text, size); return 0;
    case 2: return FormatDate(out, &flag, value.l, fmt);
    case 4: return FormatBool(out, WORD(value.s), fmt);
    case 5: return FormatShortInt(out, &flag, value.s, fmt);
    // The cast to WORD makes the short unsigned: a stored -1 is shown as 65535.
    case 12: return FormatLongInt(out, &flag, LONG(WORD(value.s)), fmt);
    case 6:
    case 13: return FormatLongInt(out, &flag, value.l, fmt);
    case 7:
    case 8: return FormatDouble(out, &flag, value.d, fmt);
    case 10: return FormatTime(out, &flag, value.l, fmt);
    case 11: return FormatTimeStamp(out, &flag, value.d, fmt);
    default: return 0;
  }
}

LONG GetCurrentFieldText(TVWindow* v, LONG size, char* buffer) {
  // An open editor holds what the user has typed so far, which the record does not have yet.
  if (v->child) {
    char text[4096];
    GetWindowTextA(v->child, text, sizeof text);
    return CopyLimited(text, size, buffer);
  }
  char text[512];
  BYTE* record = v->pendingRecord;  // the record being edited, posted or not
  if (!record) {
    Engine().getRecord(v->cursor, 0, v->record, nullptr);
    record = v->record;
  }
  // Lent to FieldTextOf for this one call and cleared again afterwards. A new row has no number of
  // its own yet, so its text stays empty.
  v->paintNumber = v->currentColumn == 0 && !HasNewRow(v) ? CurrentNumber(v) : 0;
  FieldTextOf(v, v->currentColumn, record, text, sizeof text);
  v->paintNumber = 0;
  return CopyLimited(text, size, buffer);
}

}  // namespace tablegrid
