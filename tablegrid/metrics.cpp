// Window metrics: the rectangles of the grid's parts, points to rows and columns, the
// limits of the heights and the best outer size of a view.
#include "tgview.h"
#include "deskproto/messages.h"

namespace tablegrid {

// With one frozen column and firstVisibleColumn 3, columns 1 and 2 are scrolled out while 0 and 3
// are not. A column beyond the right edge of the window does not count as scrolled out;
// ColumnVisibility tells that case.
bool ScrolledOut(TVWindow* v, LONG column) { return column >= v->frozenCount && column < v->firstVisibleColumn; }

// Column positions are stored as if the grid were not scrolled. The offset is added for window
// coordinates and for scrollable columns alone, since frozen ones stay put.
LONG XShift(TVWindow* v, LONG column, bool onWindow) {
  return onWindow && column >= v->frozenCount ? v->scrollOffset : 0;
}

namespace {

// The right end includes the line after the last column. Without columns it falls back to the
// frame, which gives the grid zero width.
LONG LastRight(TVWindow* v, bool onWindow) {
  LONG last = v->columnCount - 1;
  if (last < 0) return Frame(v);
  return v->columns[last].right + ColumnLineWidth(v) + XShift(v, last, onWindow);
}

RECT Empty() { return RECT{0, 0, 0, 0}; }

}  // namespace

// Band is the top of row 0 and Pitch the step from one row to the next, line included. With Band
// 30, Pitch 20 and 5 rows the bottom is 130.
RECT GridRect(TVWindow* v, bool onWindow) {
  LONG f = Frame(v);
  return RECT{f, f, LastRight(v, onWindow), Band(v) + Pitch(v) * v->rowsInView};
}

// The cell without its separator lines: Band 30, Pitch 20 and a row height of 19 put row 2 at 70
// to 89. An empty rectangle stands for a cell that does not exist or, on the window, is scrolled
// out.
RECT CellRect(TVWindow* v, LONG row, LONG column, bool onWindow) {
  if (row < 0 || row >= v->rowsInView || column < 0 || column >= v->columnCount) return Empty();
  if (onWindow && ScrolledOut(v, column)) return Empty();
  LONG shift = XShift(v, column, onWindow);
  LONG top = Band(v) + Pitch(v) * row;
  return RECT{v->columns[column].left + shift, top, v->columns[column].right + shift, top + LONG(v->rowHeight)};
}

RECT RecordNumberCellRect(TVWindow* v, LONG row, bool onWindow) {
  RECT r = CellRect(v, row, 0, onWindow);
  // Stops before the growing below, which would turn an empty rectangle into a small visible one.
  if (r.right == r.left) return r;
  if (IsThreeStyle(v)) {
    r.top -= RowLineWidth(v) / 2;
    r.bottom += RowLineWidth(v) / 2 + 1;
    r.right += ColumnLineWidth(v) / 2 + 1;
  } else {
    r.bottom += 1;
    r.right += 1;
  }
  return r;
}

RECT HeadingRect(TVWindow* v, LONG column, bool onWindow) {
  if (column < 0 || column >= v->columnCount || (onWindow && ScrolledOut(v, column))) return Empty();
  LONG m = IsThreeStyle(v) ? ColumnLineWidth(v) / 2 : 0;
  LONG shift = XShift(v, column, onWindow);
  LONG f = Frame(v);
  // Neighbouring headings each take half of a wide column line. Column 0 has no line on its left
  // and so keeps its own left edge.
  return RECT{v->columns[column].left - (column == 0 ? 0 : m) + shift, f, v->columns[column].right + 1 + m + shift,
              f + LONG(v->headingHeight) - 2 + HeadingLineWidth(v)};
}

RECT RowRect(TVWindow* v, LONG row, bool onWindow) {
  if (row < 0 || row >= v->rowsInView) return Empty();
  LONG top = Band(v) + Pitch(v) * row;
  return RECT{Frame(v), top, LastRight(v, onWindow), top + LONG(v->rowHeight)};
}

RECT ColumnSeparatorRect(TVWindow* v, LONG column, bool onWindow) {
  LONG top = Band(v), bottom = Band(v) + Pitch(v) * v->rowsInView;
  // A negative column is allowed and gives the stretch from the frame to the right of column 0, or
  // zero width without columns. The upper end is not checked, so callers pass a column below
  // columnCount.
  if (column < 0) return RECT{Frame(v), top, v->columnCount ? v->columns[0].right : Frame(v), bottom};
  LONG shift = XShift(v, column, onWindow);
  return RECT{v->columns[column].right + shift, top, v->columns[column].right + ColumnLineWidth(v) + shift, bottom};
}

LONG ColumnLeftOnWindow(TVWindow* v, LONG column) {
  // Answering the right end for an index past the last column is what FrozenEdge relies on when
  // every column is frozen.
  if (column < 0 || column >= v->columnCount) return LastRight(v, true);
  return v->columns[column].left + XShift(v, column, true);
}

// The left edge, on the window, of the first scrollable column (the right end of the grid
// when every column is frozen).
LONG FrozenEdge(TVWindow* v) {
  return ColumnLeftOnWindow(v, v->frozenCount);
}

// Eight pixels wide and just left of the line before the frozen edge: with the edge at 100 and a
// line of 1 it covers 91 to 99.
RECT FreezeBox(TVWindow* v) {
  LONG edge = FrozenEdge(v), cw = ColumnLineWidth(v), bottom = v->clientHeight - Frame(v) - 2;
  return RECT{edge - cw - 8, bottom - FreezeBar(v), edge - cw, bottom};
}

RECT FreezeBox2(TVWindow* v) {
  // The second box, to the right of the edge, exists as long as no column is scrolled out.
  if (v->firstVisibleColumn != v->frozenCount) return Empty();
  RECT r = FreezeBox(v);
  r.left = FrozenEdge(v);
  r.right = r.left + 8;
  return r;
}

RECT FreezeHitRect(TVWindow* v) {
  RECT r = FreezeBox(v);
  LONG edge = FrozenEdge(v);
  // Normally the mouse may hit from the left box to the end of the right one, 91 to 108 in the
  // example above. With the current column scrolled out, the area ends where the left box ends.
  r.right = ScrolledOut(v, v->currentColumn) ? edge - ColumnLineWidth(v) : edge + 8;
  return r;
}

RECT RowSeparatorRect(TVWindow* v, LONG row, bool onWindow) {
  if (row < 0 || row >= v->rowsInView) return Empty();
  LONG bottom = Band(v) + (row + 1) * Pitch(v);
  return RECT{Frame(v), bottom - RowLineWidth(v), LastRight(v, onWindow), bottom};
}

RECT MarkerRect(TVWindow* v, bool onWindow) {
  if (v->rowsInView <= 0 || v->columnCount <= 0) return Empty();
  LONG last = v->columnCount - 1;
  LONG right = v->columns[last].right + XShift(v, last, onWindow);
  // On the window the marker stops at the frame even if the last column runs on beyond it.
  if (onWindow && right > v->clientWidth - Frame(v)) right = v->clientWidth - Frame(v);
  LONG top = Band(v) + (v->currentRow + 1) * Pitch(v) - RowLineWidth(v);
  return RECT{3 * Frame(v), top, right, top + 1};
}

// Answers -1 above the rows and -2 below them; with clamp, the nearest row. A separator belongs to
// the row above it: with Band 30 and Pitch 20, y 49 is row 0 and y 50 is row 1.
LONG TVRowAt(TVWindow* v, LONG y, bool clamp) {
  LONG band = Band(v);
  if (y < band) return clamp ? 0 : -1;
  LONG row = (y - band) / Pitch(v);
  if (row >= v->rowsInView) return clamp ? (v->rowsInView > 0 ? v->rowsInView - 1 : 0) : -2;
  return row;
}

LONG TVColumnAt(TVWindow* v, bool onWindow, LONG x, bool clamp) {
  LONG cw = ColumnLineWidth(v);
  // Remembers the last column not scrolled out, since i - 1 may be a hidden one and must not be
  // the clamped answer.
  LONG previous = -1;
  for (LONG i = 0; i < v->columnCount; ++i) {
    if (onWindow && ScrolledOut(v, i)) continue;
    LONG shift = XShift(v, i, onWindow);
    LONG left = v->columns[i].left + shift, right = v->columns[i].right + shift;
    if (left > x) return clamp ? (previous < 0 ? 0 : previous) : -1;
    if (x < right + cw) return i;
    previous = i;
  }
  return clamp ? v->columnCount - 1 : -2;
}

// Answers -1 for scrolled out to the left, 1 when the chosen edge plus extra reaches the right
// frame, else 0. The column must be a valid index.
LONG ColumnVisibility(TVWindow* v, LONG column, bool rightEdge, LONG extra) {
  if (ScrolledOut(v, column)) return -1;
  const TVColumn& c = v->columns[column];
  LONG edge = (rightEdge ? c.right : c.left) + extra + (column >= v->frozenCount ? v->scrollOffset : 0);
  return edge >= v->clientWidth - Frame(v) ? 1 : 0;
}

DWORD MaxHeadingHeight(TVWindow* v) {
  LONG h = v->clientHeight - 2 * Frame(v) - RowLineWidth(v) - LONG(v->rowHeight) - HeadingLineWidth(v) - FreezeBar(v);
  return h > 0 ? DWORD(h) : 0;
}

DWORD MaxRowHeight(TVWindow* v) {
  LONG h =
      v->clientHeight - 2 * Frame(v) - LONG(v->headingHeight) - HeadingLineWidth(v) - RowLineWidth(v) - FreezeBar(v);
  return h > 0 ? DWORD(h) : 0;
}

SIZE BestWindowSize(TVWindow* v, LONG rows) {
  LONG f = Frame(v);
  LONG width = (v->columnCount ? v->columns[v->columnCount - 1].right : 0) + ColumnLineWidth(v) + f +
               GetSystemMetrics(SM_CXVSCROLL);
  if (width > GetSystemMetrics(SM_CXSCREEN)) width = GetSystemMetrics(SM_CXSCREEN);
  LONG fixed = FreezeBar(v) + f + LONG(v->headingHeight) + HeadingLineWidth(v) + f + GetSystemMetrics(SM_CYHSCROLL);
  // Zero rows asks for a choice: the record count up to 100 outside the three styles, otherwise
  // what fits into the desktop's client area.
  if (rows == 0) {
    if (!IsThreeStyle(v)) {
      rows = RecordCount(v);
      if (rows > 100) rows = 100;
    } else if (v->desktop && IsIconic(v->desktop)) {
      rows = 10;
    } else {
      HWND client = nullptr;
      if (v->desktop) SendMessageA(v->desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, (LPARAM)&client);
      // Stays zero if no client window is answered; the sum below then turns negative and is
      // raised to one row.
      RECT r{0, 0, 0, 0};
      if (client) GetClientRect(client, &r);
      rows = (r.bottom + GetSystemMetrics(SM_CYBORDER) - GetSystemMetrics(SM_CYCAPTION) -
              2 * GetSystemMetrics(SM_CYFRAME) - fixed) /
             Pitch(v);
      if (rows < 1) rows = 1;
    }
  }
  LONG height = Pitch(v) * rows + fixed;
  if (height > GetSystemMetrics(SM_CYSCREEN)) height = GetSystemMetrics(SM_CYSCREEN);
  return SIZE{width, height};
}

}  // namespace tablegrid
