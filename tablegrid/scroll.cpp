// Sizing and scrolling: rows that fit the window, the engine's window of records around
// the current one, fitting the rows to a short table, the scroll bars and their handlers.
#include "coresvc/resload.h"
#include "tgview.h"
#include "deskproto/messages.h"

namespace tablegrid {

// Gives 0 or 1 as the link reports it, and -1 without a link or for other values. ScrollRecords
// uses it to choose between record and sequence numbers.
int TableKind(TVWindow* v) {
  if (!v->link) return -1;
  SHORT k = v->link->cursorProps.seqNums;
  return k == 0 || k == 1 ? k : -1;
}

// Describes the view as records before and after the current one: 10 rows with the current row at
// 3 give 3 and 6. Negatives become 0, since a WORD would turn them into large counts.
void TellEngineWindow(TVWindow* v) {
  LONG after = v->rowsInView - v->currentRow - 1;
  Engine().setRefreshRange(v->cursor, WORD(v->currentRow < 0 ? 0 : v->currentRow), WORD(after < 0 ? 0 : after));
}

// The sign of n is the direction. The answer is true only if every step succeeds; when the batch
// cannot begin, only a move of zero passes.
bool CanMove(TVWindow* v, LONG n) {
  EngineCalls& e = Engine();
  if (e.beginReadBatch(v->cursor, 1, v->pendingRecord) != 0) return n == 0;
  bool ok = true;
  for (LONG i = 0; ok && i < (n < 0 ? -n : n); ++i)
    ok = (n < 0 ? e.priorRecord(v->cursor, 0, nullptr, nullptr) : e.nextRecord(v->cursor, 0, nullptr, nullptr)) == 0;
  e.endReadBatch(v->cursor);
  return ok;
}

// Counts the records before and after the current one, at most the rows in view each way,
// and fits the rows in view and the current row to them.
int FitRows(TVWindow* v) {
  EngineCalls& e = Engine();
  // The current row takes one place itself, so neither side can need more than the others.
  LONG limit = v->rowsInView - 1;
  LONG counts[2] = {0, 0};
  // A new row not yet written stands at the current row: the cursor's record is one of the
  // rows on the side of it that it lies on.
  if (HasNewRow(v) && v->newRowSide != NEW_ROW_ALONE) counts[v->newRowSide == NEW_ROW_BEFORE_CURSOR ? 1 : 0] = 1;
  for (int side = 0; side < 2; ++side) {
    // With the new row alone there are no records to count, and the view shrinks to that single
    // row.
    if (HasNewRow(v) && v->newRowSide == NEW_ROW_ALONE) break;
    if (e.beginReadBatch(v->cursor, 1, v->pendingRecord) != 0) return 0;
    while (counts[side] < limit && (side == 0 ? e.priorRecord(v->cursor, 0, nullptr, nullptr)
                                              : e.nextRecord(v->cursor, 0, nullptr, nullptr)) == 0)
      ++counts[side];
    e.endReadBatch(v->cursor);
  }
  LONG before = counts[0], after = counts[1];
  LONG r = v->currentRow, b = v->rowsInView - v->currentRow - 1;
  LONG newR = r, newB = b;
  // Too few records above: the current row moves up and the rows below take over the space. With
  // 10 rows, current row 6, 2 records before and 9 after, the current row becomes 2 with 7 below.
  // With only 4 after, the view shrinks to 7 rows.
  if (before < r) {
    newR = before;
    newB = after < b + r - before ? after : b + r - before;
  } else if (after < b) {
    // The mirror case: rows missing below are made up from records above, as far as there are any.
    newB = after;
    newR = before < b + r - after ? before : b + r - after;
  }
  bool changed = newR != r || newB != b;
  v->rowsInView = newR + newB + 1;
  v->currentRow = newR;
  TellEngineWindow(v);
  return changed ? 1 : 0;
}

int SizeTableView(TVWindow* v, LONG width, LONG height) {
  LONG f = Frame(v);
  LONG margin = FreezeBar(v);
  LONG minimum = RowLineWidth(v) + HeadingLineWidth(v) + margin + LONG(v->headingHeight) + LONG(v->rowHeight) + 2 * f;
  // The window height is never taken as less than the heading and one row need.
  if (height < minimum) height = minimum;
  bool changed = width != v->clientWidth || height != v->clientHeight;
  v->clientWidth = width;
  v->clientHeight = height;
  LONG rows = (height - LONG(v->headingHeight) - HeadingLineWidth(v) - margin - 2 * f) / Pitch(v);
  if (rows < 0) rows = 0;
  LONG before = v->rowsInView;
  bool empty = before == 0 || Engine().getRecord(v->cursor, 0, nullptr, nullptr) != 0;
  if (empty && before == 0) {
    v->currentRow = 0;
    // With nothing in view yet, the engine is told of the rows that would fit, while the view's
    // own row count stays 0.
    Engine().setRefreshRange(v->cursor, 0, WORD(rows > 0 ? rows - 1 : 0));
  } else {
    v->rowsInView = rows > 0 ? rows : 1;
    // The current row must lie inside the new height before FitRows works out the rows below it:
    // shrinking from 10 rows to 5 moves a current row of 8 to 4.
    if (v->currentRow > v->rowsInView - 1) v->currentRow = v->rowsInView - 1;
    TellEngineWindow(v);
    FitRows(v);
  }
  UpdateScrollBars(v);
  // Frozen columns that push the first scrolling column past the right edge would leave nothing to
  // scroll, so the freeze is lifted.
  if (v->frozenCount > 0 && v->frozenCount < v->columnCount && v->columns[v->frozenCount].left >= width)
    SetFrozenColumns(v, 0);
  return changed || before != v->rowsInView ? 1 : 0;
}

// Record 50 in row 4 puts 46 at the top. When the current number is unknown (0), the middle of the
// table stands in. The upper limit is applied last, so an empty table gives 0.
LONG TopRecordNumber(TVWindow* v, LONG count) {
  DWORD number = CurrentRowNumber(v);
  LONG top = number ? LONG(number) - v->currentRow : count / 2;
  if (top < 1) top = 1;
  if (top > count) top = count;
  return top;
}

namespace {

// Decides whether the vertical bar can show record positions; without them UpdateScrollBars and
// ThumbToRecord fall back to percentages. A dBASE table qualifies only with deleted records shown
// and no index active.
bool HasPositions(TVWindow* v) {
  int kind = TableKind(v);
  if (kind != 0 && kind != 1) return false;
  if (v->link->filter) return false;
  if (lstrcmpiA(v->link->cursorProps.tableType, "DBASE") == 0)
    return (v->link->linkOptions & TLO_SHOW_DELETED) && !v->link->indexDesc.name[0];
  return true;
}

void SetBar(HWND window, int bar, int low, int high, int pos) {
  int l = 0, h = 0;
  GetScrollRange(window, bar, &l, &h);
  // The range is set before the position, because Windows clamps a position to the range in force.
  if (l != low || h != high) SetScrollRange(window, bar, low, high, FALSE);
  if (GetScrollPos(window, bar) != pos) SetScrollPos(window, bar, pos, TRUE);
}

}  // namespace

void UpdateScrollBars(TVWindow* v) {
  if (!(v->displayFlags & TV_DISPLAY_DRAWING) || !v->window) return;
  if (v->displayFlags & TV_DISPLAY_HSCROLL)
    SetBar(v->window, SB_HORZ, v->frozenCount, v->columnCount > 0 ? v->columnCount - 1 : 0, v->firstVisibleColumn);
  else
    SetBar(v->window, SB_HORZ, 0, 0, 0);
  if (!(v->displayFlags & TV_DISPLAY_VSCROLL)) {
    // Equal limits make Windows hide the bar.
    SetBar(v->window, SB_VERT, 0, 0, 0);
    return;
  }
  if (!HasPositions(v)) {
    // With no usable position the thumb rests in the middle, leaving room to drag either way.
    SetBar(v->window, SB_VERT, 0, 100, 50);
    return;
  }
  LONG count = RecordCount(v);
  LONG top = TopRecordNumber(v, count);
  // Scroll messages carry the thumb position in 16 bits, so larger tables use percentages.
  if (count > 32767) {
    // Of 40000 records, a top record of 20001 gives 50; once the last record is in view the thumb
    // goes to 100. The product is taken in 64 bits, as it could overflow a LONG.
    LONG pos = top - 1 + v->rowsInView > count - 1 ? 100 : LONG((long long)(top - 1) * 100 / count);
    SetBar(v->window, SB_VERT, 0, 100, pos);
  } else {
    // The bar counts top records: 100 records in 10 rows give 1 to 91, and 91 shows the last page.
    LONG high = count - v->rowsInView + 1;
    if (high < 1) high = 1;
    SetBar(v->window, SB_VERT, 1, high, top);
  }
}

// The inverse of UpdateScrollBars: in percent mode, 50 of 40000 records gives 20001 and 100 gives
// the top of the last page. The lower limit comes last, so an empty table still gives 1.
LONG ThumbToRecord(TVWindow* v, LONG thumb) {
  LONG count = RecordCount(v);
  LONG n = thumb;
  if (!HasPositions(v) || count > 32767)
    n = thumb == 100 ? count - v->rowsInView + 1 : LONG((long long)thumb * count / 100 + 1);
  if (n > count) n = count;
  if (n < 1) n = 1;
  return n;
}

// Positive n moves the picture up. Callers change the current row first, because the engine's
// window is worked out from it here.
void ScrollRows(TVWindow* v, LONG n) {
  v->rowOffsetCounter += n;
  TellEngineWindow(v);
  if (v->window && (v->displayFlags & TV_DISPLAY_PAINTED)) {
    RECT area = GridRect(v, true);
    area.top = Band(v);
    ScrollWindowEx(v->window, 0, -n * Pitch(v), &area, &area, nullptr, nullptr, SW_INVALIDATE);
  }
}

void ScrollRecords(TVWindow* v, int code, int thumb) {
  // Set ahead of the early return, so that the end of scrolling clears it even in an empty view.
  v->scrollInProgress = code != SB_ENDSCROLL;
  if (v->rowsInView <= 0 || (v->editorFlags & 64)) return;
  if (code == SB_THUMBPOSITION) {
    int low = 0, high = 0;
    GetScrollRange(v->window, SB_VERT, &low, &high);
    // A thumb at either end goes to the first or last record itself rather than to a computed
    // number.
    if (thumb <= low)
      code = SB_TOP;
    else if (thumb >= high)
      code = SB_BOTTOM;
  }
  switch (code) {
    case SB_LINEUP:
      // The current record stays current and slides down a row. That needs one record above the
      // top row: from row 3, four records before it.
      if (v->currentRow != v->rowsInView - 1 && CanMove(v, -(v->currentRow + 1))) {
        ++v->currentRow;
        ScrollRows(v, -1);
      } else if (v->currentRow == v->rowsInView - 1 && CanMove(v, -v->rowsInView)) {
        PriorRecord(v, 1, true);
      }
      UpdateScrollBars(v);
      break;
    case SB_LINEDOWN:
      // Mirrors the line up: on the top row the cursor moves on, elsewhere the current record
      // slides up a row.
      if (v->currentRow == 0 && CanMove(v, v->rowsInView)) {
        NextRecord(v, 1, true, false);
      } else if (CanMove(v, v->rowsInView - v->currentRow)) {
        --v->currentRow;
        ScrollRows(v, 1);
      }
      UpdateScrollBars(v);
      break;
    case SB_PAGEUP: PageUp(v); break;
    case SB_PAGEDOWN: PageDown(v); break;
    case SB_THUMBPOSITION: {
      LONG n = ThumbToRecord(v, thumb);
      if (TableKind(v) == 0)
        GoToRecordNumber(v, n);
      else
        GoToSequenceNumber(v, n);
      break;
    }
    case SB_TOP:
      // Already on the first record in the top row, so there is nothing to do.
      if (v->currentRow == 0 && !CanMove(v, -1)) break;
      FirstRecord(v, 1);
      break;
    case SB_BOTTOM:
      if (v->currentRow == v->rowsInView - 1 && !CanMove(v, 1)) break;
      LastRecord(v, 1);
      break;
    default: break;
  }
}

void ScrollToColumn(TVWindow* v, LONG column) {
  if (column < v->frozenCount) column = v->frozenCount;
  // Without columns this gives -1, which the next line turns away.
  if (column > v->columnCount - 1) column = v->columnCount - 1;
  if (column == v->firstVisibleColumn || column < 0) return;
  LONG old = v->scrollOffset;
  v->firstVisibleColumn = column;
  // Zero or negative: with the first scrolling column at 80 and the target at 230 it is -150. The
  // window then scrolls by the difference from the old offset.
  v->scrollOffset = v->columns[v->frozenCount].left - v->columns[column].left;
  if (v->window && (v->displayFlags & TV_DISPLAY_PAINTED)) {
    RECT area;
    GetClientRect(v->window, &area);
    // Frozen columns lie left of this edge and stay in place.
    area.left = v->frozenCount > 0 ? v->columns[v->frozenCount].left : 0;
    ScrollWindowEx(v->window, v->scrollOffset - old, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
  }
  UpdateScrollBars(v);
  if (v->window) UpdateWindow(v->window);
}

void ScrollColumns(TVWindow* v, int code, int column) {
  LONG first = v->firstVisibleColumn;
  switch (code) {
    case SB_LINELEFT: ScrollToColumn(v, first - 1); break;
    case SB_LINERIGHT: ScrollToColumn(v, first + 1); break;
    case SB_PAGELEFT: {
      LONG room = v->clientWidth - (v->frozenCount < v->columnCount ? v->columns[v->frozenCount].left : 0);
      LONG c = first, used = 0;
      // Steps back over whole columns while they fit beside the frozen ones: a room of 300 and
      // columns of 120 with their lines go back two.
      while (c > v->frozenCount && used + LONG(v->columns[c - 1].props.width) + ColumnLineWidth(v) <= room) {
        --c;
        used += LONG(v->columns[c].props.width) + ColumnLineWidth(v);
      }
      // A column too wide for the room would stop the paging, so at least one step is taken.
      ScrollToColumn(v, c == first ? first - 1 : c);
      break;
    }
    case SB_PAGERIGHT: {
      LONG c = first;
      while (c < v->columnCount - 1 && ColumnVisibility(v, c, true, 0) == 0) ++c;
      ScrollToColumn(v, c == first ? c + 1 : c);
      break;
    }
    case SB_THUMBPOSITION: ScrollToColumn(v, column); break;
    case SB_THUMBTRACK:
      // Dragging moves no column; it only shows the heading of the one under the thumb, and the
      // jump comes with SB_THUMBPOSITION.
      if (column >= 0 && column < v->columnCount) {
        char text[300] = "";
        APloadStringA(nullptr, 10210, text, 40);
        lstrcatA(text, v->columns[column].heading);
        if (v->style & TV_STYLE_WINDOW) SendMessageA(v->desktop, WM_SETSTATUS, 1, (LPARAM)text);
        v->statusState = 2;
      }
      break;
    case SB_TOP: ScrollToColumn(v, v->frozenCount); break;
    case SB_BOTTOM: ScrollToColumn(v, v->columnCount - 1); break;
    case SB_ENDSCROLL: ShowRecordStatus(v); break;
    default: break;
  }
}

}  // namespace tablegrid
