// Keys and mouse actions of a view: the key maps, the characters that open the editor, the
// drag modes (heading height, column width, row height, column move, frozen columns, field
// selection, row move) with their hit tests, and the row move itself.
#include <cstdlib>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "tglookup.h"
#include "tgsearch.h"
#include "tgselect.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {

// GetKeyState sets the high bit of its SHORT while the key is down, so the value is negative. It
// gives the state as of the message being handled, not of this instant.
bool Down(int key) { return GetKeyState(key) < 0; }

void Command(TVWindow* v, WPARAM id) { ExecuteTableViewCommand(v, id); }

// True when at least one bit of the mask is set, not all of them. The numeric masks below combine
// style bits: 0x15 is WINDOW, DIALOG and LOOKUP (1 + 4 + 16), 0x19 is WINDOW, DLG2 and LOOKUP, and
// 0x1b is 0x19 with FORM.
bool Styles(const TVWindow* v, DWORD mask) { return (v->style & mask) != 0; }

}  // namespace

// Backspace, Tab, Enter, Esc, the arrows and the paging, Insert and Delete keys.
static bool MoveKeyDown(TVWindow* v, WPARAM key, bool ctrl, bool shift) {
  // The key handlers return true when the key is used up and false when it is left to the caller.
  // A key may count as used although nothing moved.
  bool edit = InEditMode(v);
  DWORD skip = edit ? 3 : 2;
  // Sets the flag both ways, so a move without Shift also ends an extension left from before. Each
  // case calls it before it moves.
  auto extend = [&] { v->extendSelection = shift ? 1 : 0; };
  switch (key) {
    case VK_BACK:
      if (ctrl || !(v->style & TV_STYLE_LOOKUP)) return false;
      IncrementalLocate(v, key, true);
      return true;
    case VK_TAB:
      if (ctrl) return false;
      if (shift)
        PriorField(v, skip);
      else
        NextField(v, skip, true, true);
      return true;
    case VK_RETURN:
      if (ctrl || shift) return false;
      // In a lookup control Enter acts as the dialog's OK. With TV_QUIET set it falls through and
      // moves to the next field instead.
      if (v->style & TV_STYLE_LOOKUP && !(v->quietFlags & TV_QUIET)) {
        if (v->parent) SendMessageA(v->parent, WM_COMMAND, IDOK, 0);
        return true;
      }
      // Tells the parent that Enter was pressed on a new row nobody has filled in: a lone blank
      // record, or a locked row with INSERTED and APPENDED set and CHANGED clear. Once CHANGED is
      // set the test fails. The move to the next field follows either way.
      if (edit && v->parent && !(v->quietFlags & TV_QUIET) &&
          (IsLoneBlankRecord(v) || (v->pendingRecord && (v->viewFlags & (RS_INSERTED | RS_APPENDED | RS_CHANGED)) ==
                                                            (RS_INSERTED | RS_APPENDED))))
        SendMessageA(v->parent, WM_COMMAND, MAKEWPARAM(VIEWER_CONTROL_ID, 5), (LPARAM)v->window);
      NextField(v, skip, true, true);
      return true;
    case VK_ESCAPE:
      if (ctrl || shift) return false;
      // Esc gives up the innermost thing first. Changed field text uses up this press, and only
      // the next one reaches the dialog's cancel or the new row below.
      if (edit && v->child && (v->editorFlags & ES_CHANGED)) {
        CancelFieldEdit(v);
        return true;
      }
      if (Styles(v, TV_STYLE_DIALOG_BITS)) {
        if (v->parent) SendMessageA(v->parent, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      // In a desktop table window a new row not yet posted is given up whole; the table never
      // had it.
      if (edit && HasNewRow(v) && (v->style & TV_STYLE_WINDOW)) {
        CancelRecord(v);
        return true;
      }
      return false;
    case VK_PRIOR:
    case VK_NEXT:
      if (ctrl && shift) return false;
      if (ctrl) {
        ScrollColumns(v, key == VK_PRIOR ? SB_PAGELEFT : SB_PAGERIGHT, 0);
        // Ends the scroll action the way a scroll bar does when it is released after a page.
        ScrollColumns(v, SB_ENDSCROLL, 0);
        return true;
      }
      extend();
      key == VK_PRIOR ? PageUp(v) : PageDown(v);
      return true;
    case VK_HOME:
    case VK_END:
      if (ctrl && shift) return false;
      // In field view they are the editor's: the start and the end of the field's text.
      if (!ctrl && v->child && (v->editorFlags & ES_FIELD_VIEW)) return false;
      extend();
      if (ctrl)
        key == VK_HOME ? FirstRecord(v, 0) : LastRecord(v, 2);
      else
        GoToColumn(v, key == VK_HOME ? 0 : v->columnCount - 1, true);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      if (ctrl && shift) return false;
      extend();
      if (ctrl)
        GoToColumn(v, key == VK_LEFT ? 0 : v->columnCount - 1, true);
      else if (key == VK_LEFT)
        PriorField(v, 2);
      else
        NextField(v, 2, true, true);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (ctrl && shift) return false;
      extend();
      if (ctrl)
        key == VK_UP ? FirstRecord(v, 1) : LastRecord(v, 1);
      else if (key == VK_UP)
        PriorRecord(v, 1, false);
      else
        NextRecord(v, 1, false, true);
      return true;
    case VK_INSERT:
      if (ctrl && shift) return false;
      Command(v, ctrl ? DESKCMD_EDIT_COPY : shift ? DESKCMD_EDIT_PASTE : 7431);
      return true;
    case VK_DELETE:
      if (ctrl && shift) return false;
      // 7432 is also the command that a double click on the deletion mark runs in TVLButtonDblClk.
      Command(v, ctrl ? 7432 : shift ? DESKCMD_EDIT_CUT : DESKCMD_EDIT_DELETE);
      return true;
    default: return false;
  }
}

// Ctrl with Space and the letters.
static bool LetterKeyDown(TVWindow* v, WPARAM key, bool ctrl, bool shift) {
  switch (key) {
    case VK_SPACE:
      if (!ctrl || !(v->style & TV_STYLE_WINDOW)) return false;
      // The column is brought into view before the lookup runs on it.
      ScrollColumnIntoView(v, v->currentColumn, 0);
      {
        int r = shift ? MasterLookup(v) : LookupHelp(v);
        // These three refusals come back as plain codes and are reported here; no other result
        // gets a message from this handler.
        if (r == TV_NO_LOOKUP || r == TV_NO_MASTER_LOOKUP || r == TV_CANNOT_EDIT_FIELD) ReportViewError(v, r);
      }
      return true;
    case 'A':
      if (!ctrl || !Styles(v, 0x15)) return false;
      Command(v, 7444);
      return true;
    case 'C':
    case 'V':
    case 'X':
      if (!ctrl || shift) return false;
      Command(v, key == 'C' ? DESKCMD_EDIT_COPY : key == 'V' ? DESKCMD_EDIT_PASTE : DESKCMD_EDIT_CUT);
      return true;
    case 'D':
      if (!ctrl || shift) return false;
      DittoField(v);
      return true;
    case 'F':
      if (!ctrl || shift) return false;
      Command(v, 7704);
      return true;
    case 'L':
      if (!ctrl || !(v->style & TV_STYLE_WINDOW)) return false;
      shift ? PostAndUnlock(v) : LockRecord(v);
      return true;
    case 'P':
      if (!ctrl) return false;
      if (v->desktop) SendMessageA(v->desktop, WM_COMMAND, DESKCMD_FILE_PRINT, 0);
      return true;
    case 'R':
      if (!ctrl || shift || !Styles(v, 0x1b)) return false;
      MoveColumn(v, v->currentColumn, v->columnCount - 1, 1);
      return true;
    case 'T':
      if (!ctrl || shift || !IsMemo(v->columns[v->currentColumn].desc)) return false;
      Command(v, 7704);
      return true;
    case 'Z':
      if (!ctrl || !Styles(v, 0x15)) return false;
      // Ctrl+Shift+Z outside edit mode does nothing, yet the key still counts as used.
      if (!shift)
        Command(v, 7433);
      else if (InEditMode(v))
        Command(v, 7434);
      return true;
    default: return false;
  }
}

// The function keys.
static bool FunctionKeyDown(TVWindow* v, WPARAM key, bool ctrl, bool shift) {
  switch (key) {
    case VK_F2:
      if (ctrl && shift) return false;
      if (!ctrl && !shift) {
        Command(v, 7704);
        return true;
      }
      if (ctrl) {
        TogglePersistentFieldView(v);
        return true;
      }
      {
        // Shift+F2: memo view in and out, and an alpha field's DDE link followed in a desktop
        // table window. Not built: opening an OLE field's object (the OLE container part).
        if (v->currentColumn < 0 || v->currentColumn >= v->columnCount) return false;
        const TVColumn& c = v->columns[v->currentColumn];
        // Unlike ToggleFieldView, this neither commits the field first nor touches ES_PERSISTENT.
        if (IsMemo(c.desc)) {
          if (v->editorFlags & ES_FIELD_VIEW)
            LeaveFieldView(v);
          else
            EnterFieldView(v);
          return true;
        }
        if (c.fieldNumber == 0 || c.desc.type != ZQE_FLD_ALPHA || !(v->style & TV_STYLE_WINDOW) ||
            (v->quietFlags & TV_QUIET))
          return false;
        TVFollowDdeLink(v);
        return true;
      }
    case VK_F3:
      if (shift) return false;
      if (ctrl) {
        // Field text being edited is dropped before the table is read again; the view is refreshed
        // only if the engine's reread succeeded.
        CancelFieldEdit(v);
        int r = Engine().forceReread(v->cursor);
        if (r)
          ReportViewError(v, r);
        else
          RefreshFromTable(v);
        return true;
      }
      if (!Styles(v, TV_STYLE_DIALOG_BITS)) return false;
      // With lParam 0, WM_NEXTDLGCTL moves the focus to the previous control for a nonzero wParam
      // and to the next one for 0, so F3 goes back and F4 forward. Posting lets this key message
      // finish before the focus moves.
      if (v->parent) PostMessageA(v->parent, WM_NEXTDLGCTL, 1, 0);
      return true;
    case VK_F4:
      if (ctrl || shift || !Styles(v, TV_STYLE_DIALOG_BITS)) return false;
      if (v->parent) PostMessageA(v->parent, WM_NEXTDLGCTL, 0, 0);
      return true;
    case VK_F5:
      if (!(v->style & TV_STYLE_WINDOW) || (ctrl && shift)) return false;
      if (ctrl)
        Command(v, 7448);
      else if (shift)
        PostAndUnlock(v);
      else
        LockRecord(v);
      return true;
    case VK_F9:
      if (ctrl || shift || !(v->style & TV_STYLE_WINDOW)) return false;
      ToggleEditMode(v);
      return true;
    case VK_F11:
    case VK_F12:
      if (ctrl && shift) return false;
      if (key == VK_F11)
        Command(v, ctrl ? 7420 : shift ? 7421 : 7422);
      else
        Command(v, ctrl ? 7425 : shift ? 7424 : 7423);
      return true;
    default: return false;
  }
}

bool TVKeyDown(TVWindow* v, WPARAM key, LPARAM data) {
  // Bit 29 of a key message's lParam is set while Alt is down. TVSysKeyDown passes some keys back
  // here with data 0, which clears the bit, so the two functions cannot call each other without
  // end.
  if (data & (1 << 29)) {
    OutputDebugStringA("WM_KEYDOWN with alt\r\n");
    return TVSysKeyDown(v, key, data);
  }
  bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT);
  // The order splits the keys without overlap: F2 to F12, then Space and the letters, then
  // everything else. Letter key codes equal the capitals whether or not Shift is down.
  if (key >= VK_F2 && key <= VK_F12) return FunctionKeyDown(v, key, ctrl, shift);
  if (key == VK_SPACE || (key >= 'A' && key <= 'Z')) return LetterKeyDown(v, key, ctrl, shift);
  return MoveKeyDown(v, key, ctrl, shift);
}

bool TVSysKeyDown(TVWindow* v, WPARAM key, LPARAM data) {
  bool alt = data & (1 << 29);
  // Windows sends F10 as a system key even without Alt, so it is the one key let through here when
  // bit 29 is clear.
  if (!alt && key != VK_F10) {
    OutputDebugStringA("WM_SYSKEYDOWN without alt\r\n");
    return false;
  }
  bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT);
  switch (key) {
    case VK_BACK:
      if (shift || ctrl || !(v->style & TV_STYLE_WINDOW)) return false;
      CancelRecord(v);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      if (ctrl && shift) return true;
      if (ctrl) {
        // Alt+Ctrl+Left and Right change the width by one step. At width 0 a step to the left
        // gives -1, which is set back to 0.
        LONG w = LONG(v->columns[v->currentColumn].props.width) + (key == VK_LEFT ? -1 : 1);
        SetColumnWidth(v, v->currentColumn, w < 0 ? 0 : w, 0);
        return true;
      }
      if (!shift) {
        LONG to = v->currentColumn + (key == VK_LEFT ? -1 : 1);
        // At the first or last column there is no place to move to; the key is used up all the
        // same.
        if (to >= 0 && to < v->columnCount) MoveColumn(v, v->currentColumn, to, 1);
        return true;
      }
      return TVKeyDown(v, key, 0);
    case VK_UP:
    case VK_DOWN: {
      if (!ctrl) return TVKeyDown(v, key, 0);
      LONG delta = key == VK_UP ? -1 : 1;
      if (shift)
        SetHeight(v, true, DWORD(LONG(v->headingHeight) + delta));
      else
        SetHeight(v, false, DWORD(LONG(v->rowHeight) + delta));
      return true;
    }
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return TVKeyDown(v, key, 0);
    case VK_F10:
      if (!(v->style & TV_STYLE_FORM)) return false;
      // The form's F10 belongs to the field editor, which gets the message with its original data.
      // If no editor opens, the key still counts as used.
      if (OpenEditor(v)) SendMessageA(v->child, WM_SYSKEYDOWN, key, data);
      return true;
    default: return false;
  }
}

bool TVTypeAhead(TVWindow* v, WPARAM ch) {
  if ((v->style & TV_STYLE_LOOKUP) && ch >= 32) {
    IncrementalLocate(v, ch, false);
    return true;
  }
  // An open child gets its characters itself, so only the first character of an edit passes
  // through here.
  if (v->child) return false;
  // Ctrl+Space asks for lookup help in LetterKeyDown; the space character that comes with it must
  // not open the editor as well.
  if (ch < 32 || (ch == ' ' && Down(VK_CONTROL))) return false;
  if (!OpenEditor(v)) return false;
  // The character that opened the editor is handed on to it, or the first keystroke would be lost.
  SendMessageA(v->child, FVM_CHAR, ch, 0);
  return true;
}

// ---- Mouse ---------------------------------------------------------------------------------------
namespace {

LONG Clamped(LONG value, LONG low, LONG high) { return value < low ? low : value > high ? high : value; }

// The right and bottom edges lie outside, so a point never falls in two adjoining rectangles. With
// left 10 and right 20, x 19 is inside and 20 is not.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The first y below the rows in view. With a band of 20, 5 rows and a pitch of 16 it is 20 + 80 =
// 100.
LONG DataBottom(TVWindow* v) { return Band(v) + v->rowsInView * Pitch(v); }

// The column whose right line strip holds x over the data rows, or -1.
LONG ColumnLineAt(TVWindow* v, POINT p) {
  if (p.y < Band(v) || p.y >= DataBottom(v)) return -1;
  for (LONG i = 0; i < v->columnCount; ++i) {
    if (v->columns[i].visibility != 0) continue;
    RECT r = ColumnSeparatorRect(v, i, true);
    if (p.x >= r.left && p.x < r.right) return i;
  }
  return -1;
}

// The message ids follow the drag modes, so mode 3 shows 10133. Renumbering the modes would mix up
// the texts.
void ShowDragStatus(TVWindow* v, LONG mode) { ShowStatusMessage(v, UINT(10130 + mode), 2); }

// Inverting the same rectangle a second time restores the pixels. The drag feedback is erased this
// way, without a repaint.
void InvertBar(TVWindow* v, RECT r) {
  HDC dc = GetDC(v->window);
  if (!dc) return;
  InvertRect(dc, &r);
  ReleaseDC(v->window, dc);
}

// Draws the mark of the running drag, or erases it when called again with the same drag state.
// Calls therefore come in pairs: MoveDrag calls it before and after changing the state, and
// TVLButtonUp once more before EndDrag.
void Feedback(TVWindow* v) {
  RECT client{0, 0, v->clientWidth, v->clientHeight};
  switch (v->dragMode) {
    case 1: {
      // The line where the column's right edge would go, the width kept within its limits.
      const LONG width = LONG(v->columns[v->dragColumn].props.width);
      RECT r = ColumnSeparatorRect(v, v->dragColumn, true);
      // The shift is the limited new width less the old one. At width 80, a drag from x 200 to 230
      // asks for 110; with a limit of 100 the line moves by 20.
      OffsetRect(&r, Clamped(width + v->dragX - v->dragStartX, 0, LONG(MaxColumnWidth(v))) - width, 0);
      r.top = 0;
      r.bottom = client.bottom;
      InvertBar(v, r);
      break;
    }
    case 2: {
      // The line below the row where the drag began, moved by the change of the height.
      const LONG height = LONG(v->rowHeight);
      RECT r = RowSeparatorRect(v, TVRowAt(v, v->dragStartY, true), true);
      OffsetRect(&r, 0, Clamped(height + v->dragY - v->dragStartY, 0, LONG(MaxRowHeight(v))) - height);
      InvertBar(v, r);
      break;
    }
    case 0: {
      RECT r{0, 0, client.right, LONG(v->headingHeight) + v->dragY - v->dragStartY};
      LONG limit = LONG(MaxHeadingHeight(v));
      // The whole heading area is inverted down to its new height, which is at least 7. A heading
      // of 20 dragged up by 16 would give 4 and shows as 7. The upper limit is applied last and so
      // wins over the 7.
      if (r.bottom < 7) r.bottom = 7;
      if (r.bottom > limit) r.bottom = limit;
      InvertBar(v, r);
      break;
    }
    case 3: {
      // A line at the drop place: right of the drop column when it lies right of the dragged
      // one, left of it when it lies left, both when they are the same.
      auto line = [&](LONG column) {
        RECT r = ColumnSeparatorRect(v, column, true);
        InflateRect(&r, 2, 0);
        r.top = 0;
        r.bottom = client.bottom;
        InvertBar(v, r);
      };
      if (v->dropColumn >= v->dragColumn) line(v->dropColumn);
      // The left edge of a column is the right line of the one before it. Dragging column 4 to
      // column 2 marks the line of column 1; column 0 has no such line.
      if (v->dropColumn <= v->dragColumn && v->dropColumn > 0) line(v->dropColumn - 1);
      break;
    }
    case 4: {
      RECT r = FreezeBox(v);
      InflateRect(&r, 3, 3);
      // The box is moved by the distance between the left edges of the column where the drag began
      // and the drop column.
      OffsetRect(&r, ColumnLeftOnWindow(v, v->dropColumn) - ColumnLeftOnWindow(v, v->dragColumn), 0);
      InvertBar(v, r);
      break;
    }
    case 6: {
      // A bar above the drop row when it lies at or above the dragged row, below it when it
      // lies at or below.
      SHORT order = 0;
      Engine().compareBookMarks(v->cursor, v->dropBookmark, v->dragBookmark, &order);
      // MoveDrag makes the drop row the current one, so the bars are placed around v->currentRow.
      RECT below = RowSeparatorRect(v, v->currentRow, true);
      InflateRect(&below, 0, 2);
      if (order <= 0) {
        RECT above = below;
        OffsetRect(&above, 0, -Pitch(v));
        InvertBar(v, above);
      }
      if (order >= 0) InvertBar(v, below);
      break;
    }
    default: break;
  }
}

// Whether the first scrollable column may be set to the column.
bool MayFreezeAt(TVWindow* v, LONG column) { return column >= 1 && column < v->columnCount; }

// The boundary a frozen-column drag reaches at x: the column there, or the next one past its
// middle when another follows.
LONG FreezeColumnAt(TVWindow* v, LONG x) {
  LONG column = TVColumnAt(v, true, x, true);
  if (column < 0 || column >= v->columnCount) return -1;
  const LONG left = ColumnLeftOnWindow(v, column), right = v->columns[column].right + XShift(v, column, true);
  // For a column reaching from 100 to 160 the middle is 130: x 120 gives this column and x 140 the
  // next. The last column has no next one and stays.
  if (x > (left + right) / 2 && column + 1 < v->columnCount) ++column;
  return column;
}

// The column a column move may drop on at x: never the first in form style, past columns
// without a field; -1 for none.
LONG DropColumnAt(TVWindow* v, LONG x) {
  LONG column = TVColumnAt(v, true, x, true);
  if (column < 0 || column >= v->columnCount) return -1;
  while (column < v->columnCount && v->columns[column].fieldNumber == 0) ++column;
  if (column >= v->columnCount) return -1;
  if ((v->style & TV_STYLE_FORM) && column == 0) return -1;
  return column;
}

int BookmarkOfRow(TVWindow* v, LONG row, BYTE* out) {
  EngineCalls& e = Engine();
  // A clone does the stepping, so the view's own cursor stays on its row. The count starts from
  // v->currentRow: with row 2 current, row 5 takes three steps forward. The output needs room for
  // v->bookmarkSize bytes.
  hZqeCur clone = 0;
  int r = e.cloneCursor(v->cursor, 1, 0, &clone);
  if (r) return r;
  for (LONG i = 0; !r && i < (row > v->currentRow ? row - v->currentRow : v->currentRow - row); ++i)
    r = row > v->currentRow ? e.nextRecord(clone, 0, nullptr, nullptr) : e.priorRecord(clone, 0, nullptr, nullptr);
  if (!r) r = e.getBookMark(clone, out);
  // Reached after a failed step as well, so the clone is closed on every path that opened it.
  e.closeCursor(&clone);
  return r;
}

void StartDrag(TVWindow* v, POINT p) {
  // A drag that cannot start sets dragMode back to -1. The caller tests the mode again after this
  // call and then treats the press as a plain click.
  switch (v->dragMode) {
    case 1:
      ShowDragStatus(v, 1);
      v->dragStartX = v->dragX = p.x;
      v->dragColumn = ColumnLineAt(v, p);
      if (v->dragColumn < 0) v->dragMode = -1;
      break;
    case 2:
      ShowDragStatus(v, 2);
      v->dragStartY = v->dragY = p.y;
      break;
    case 6: {
      LONG row = TVRowAt(v, p.y, false);
      // One block holds both bookmarks, the dragged row's first and the drop row's second. It is
      // allocated on the first row drag and reused by later ones, and dropBookmark is only a
      // pointer into it.
      if (!v->dragBookmark) v->dragBookmark = static_cast<BYTE*>(std::calloc(2, v->bookmarkSize ? v->bookmarkSize : 1));
      v->dropBookmark = v->dragBookmark ? v->dragBookmark + v->bookmarkSize : nullptr;
      if (row < 0 || !v->dragBookmark || BookmarkOfRow(v, row, v->dragBookmark) != 0) {
        v->dragMode = -1;
        break;
      }
      // The drop place starts out as the dragged row, so releasing the button without moving
      // compares equal in MoveRecord and moves nothing.
      std::memcpy(v->dropBookmark, v->dragBookmark, v->bookmarkSize);
      if (!IsQuiet(v)) SendMessageA(v->parent, TVN_ROW_DRAG, (WPARAM)v->window, row);
      if (GoToRowColumn(v, row, v->currentColumn) != 0) {
        v->dragMode = -1;
        break;
      }
      ShowDragStatus(v, 6);
      break;
    }
    case 0:
      v->dragStartY = v->dragY = p.y;
      ShowDragStatus(v, 0);
      break;
    case 3: {
      LONG column = TVColumnAt(v, true, p.x, false);
      if (column <= 0 || column >= v->columnCount || v->columns[column].fieldNumber == 0) {
        v->dragMode = -1;
        break;
      }
      v->dragColumn = v->dropColumn = column;
      if (ScrolledOut(v, column) || ColumnVisibility(v, column, true, 0) != 0) {
        ScrollColumnIntoView(v, column, 0);
        // Paints at once, because the feedback inverts pixels on the screen. A paint arriving
        // after the first inversion would wipe it out, and the second one would then draw a bar
        // instead of erasing it.
        if (v->window) UpdateWindow(v->window);
      }
      ShowDragStatus(v, 3);
      break;
    }
    case 5: {
      // Selecting fields needs the record unlocked.
      LONG row = TVRowAt(v, p.y, false), column = TVColumnAt(v, true, p.x, false);
      if (v->pendingRecord || row < 0 || column < 0 || GoToRowColumn(v, row, column) != 0) {
        v->dragMode = -1;
        break;
      }
      // The old selection goes only after the move to the pressed cell has worked; that cell then
      // becomes the anchor in MoveDrag.
      ClearSelection(v);
      if (v->window) UpdateWindow(v->window);
      ShowDragStatus(v, 5);
      break;
    }
    case 4:
      // frozenCount is also the index of the first scrolling column, so the drag begins at the
      // present boundary.
      v->dragColumn = v->dropColumn = v->frozenCount;
      ShowDragStatus(v, 4);
      break;
    default: v->dragMode = -1; break;
  }
}

void MoveDrag(TVWindow* v, POINT p) {
  // Erases the old mark while the drag state still matches it; the same call at the end draws the
  // new one.
  if (v->dragFlags & TV_DRAG_FEEDBACK) Feedback(v);
  switch (v->dragMode) {
    // With the mouse captured, points outside the window arrive too, with negative values among
    // them, so the position is held within the client area.
    case 1: v->dragX = p.x < 0 ? 0 : p.x > v->clientWidth ? v->clientWidth : p.x; break;
    case 0:
    case 2: v->dragY = p.y < 0 ? 0 : p.y > v->clientHeight ? v->clientHeight : p.y; break;
    case 3: {
      LONG column = DropColumnAt(v, p.x);
      // Where no drop is possible the column is -1, and the last valid drop place stays.
      if (column >= 0 && column != v->dropColumn) {
        v->dropColumn = column;
        ScrollColumnIntoView(v, column, 0);
        if (v->window) UpdateWindow(v->window);
      }
      break;
    }
    case 4: {
      LONG column = FreezeColumnAt(v, p.x);
      if (MayFreezeAt(v, column) && column != v->dropColumn) v->dropColumn = column;
      break;
    }
    case 5: {
      // Extending the selection to the cell under the point; above or below the rows, one
      // record up or down.
      LONG column = TVColumnAt(v, true, p.x, true);
      if (column < 0 || column >= v->columnCount) break;
      LONG row = p.y < Band(v) ? -1 : TVRowAt(v, p.y, false);
      if (row == v->currentRow && column == v->currentColumn) break;
      if (v->selectionMode == 0) ExtendSelection(v, true);  // anchored on the cell the drag began in
      // Set before the moves below so that they extend the selection. EndDrag clears it again.
      v->extendSelection = 1;
      int r = 0;
      // The row is negative both above and below the rows, so the y position decides whether the
      // step goes to the prior or the next record.
      if (row < 0 && p.y < Band(v))
        r = PriorRecord(v, 0, true);
      else if (row < 0)
        r = NextRecord(v, 0, true, false);
      else if (row != v->currentRow)
        r = GoToRowColumn(v, row, v->currentColumn);
      // The column changes only if the row move succeeded; a refused move leaves the selection to
      // be extended to the cell the view still stands on.
      if (r == 0 && column != v->currentColumn) GoToColumn(v, column, true);
      ExtendSelection(v, true);
      if (v->window) UpdateWindow(v->window);
      break;
    }
    case 6: {
      // The drop record: the row under the point; above the rows the record before the first
      // one and at or below the window's bottom the one after the last, the view scrolling by
      // one.
      int r = 0;
      if (p.y < Band(v)) {
        if (v->currentRow != 0) r = GoToRowColumn(v, 0, v->currentColumn);
        if (!r) PriorRecord(v, 1, true);
      } else if (p.y >= v->clientHeight) {
        if (v->currentRow != v->rowsInView - 1) r = GoToRowColumn(v, v->rowsInView - 1, v->currentColumn);
        if (!r) NextRecord(v, 1, true, false);
      } else {
        LONG row = TVRowAt(v, p.y, true);
        if (row != v->currentRow) r = GoToRowColumn(v, row, v->currentColumn);
      }
      // Taken from the row the view now stands on. If the move was refused, the former drop place
      // is kept.
      if (!r) BookmarkOfRow(v, v->currentRow, v->dropBookmark);
      break;
    }
    default: break;
  }
  if (v->dragFlags & TV_DRAG_FEEDBACK) Feedback(v);
}

void EndDrag(TVWindow* v) {
  switch (v->dragMode) {
    case 1: {
      // The width is still the old one, since the drag only moved a line on the screen. Width 80
      // dragged from x 200 to 170 gives 50, and a negative result becomes 0.
      LONG w = LONG(v->columns[v->dragColumn].props.width) + v->dragX - v->dragStartX;
      SetColumnWidth(v, v->dragColumn, w < 0 ? 0 : w, 0);
      break;
    }
    case 2: {
      LONG h = LONG(v->rowHeight) + v->dragY - v->dragStartY;
      SetHeight(v, false, DWORD(h < 0 ? 0 : h));
      break;
    }
    case 0: {
      LONG h = LONG(v->headingHeight) + v->dragY - v->dragStartY;
      SetHeight(v, true, DWORD(h < 0 ? 0 : h));
      break;
    }
    case 3:
      if (v->dropColumn != v->dragColumn) MoveColumn(v, v->dragColumn, v->dropColumn, 1);
      break;
    case 4:
      if (MayFreezeAt(v, v->dropColumn)) SetFrozenColumns(v, v->dropColumn);
      break;
    // The fields stay selected; only the extending stops, so that the next plain move does not
    // enlarge the selection.
    case 5: v->extendSelection = 0; break;
    case 6: MoveRecord(v); break;
    default: break;
  }
}

}  // namespace

// Gives the drag mode a press at the point would start, or -1 for none. The areas overlap, so the
// order of the tests decides: the current cell first, then row lines, the freeze bar, headings,
// column lines and last the data cells.
LONG TVDragHitTest(TVWindow* v, POINT p) {
  if (v->rowsInView > 0 && v->currentColumn >= 0 && v->currentColumn < v->columnCount) {
    RECT cell = CellRect(v, v->currentRow, v->currentColumn, true);
    // In dialog styles the record number stays open to a row drag even when it is the current
    // cell, so it does not end the test here.
    bool dialogNumber = Styles(v, TV_STYLE_DIALOG_BITS) && v->columns[v->currentColumn].fieldNumber == 0;
    if (InRect(cell, p) && !dialogNumber) return -1;
  }
  if (Styles(v, 0x19)) {
    for (LONG row = 0; row < v->rowsInView; ++row)
      if (InRect(RowSeparatorRect(v, row, true), p)) return 2;
  }
  // The bar can be taken only while the first scrolling column directly follows the frozen ones,
  // that is, with nothing scrolled off between them.
  if (Styles(v, 0x19) && v->firstVisibleColumn == v->frozenCount && FreezeBar(v) && InRect(FreezeHitRect(v), p))
    return 4;
  for (LONG i = 0; i < v->columnCount; ++i) {
    if (v->columns[i].visibility != 0) continue;
    if (InRect(HeadingRect(v, i, true), p)) {
      // The first heading changes the heading height and the others move their column. A point in
      // a heading ends the search even when the style allows neither.
      if (i > 0 && Styles(v, 0x1b)) return 3;
      if (i == 0 && Styles(v, 0x19)) return 0;
      return -1;
    }
  }
  if (Styles(v, 0x1b) && ColumnLineAt(v, p) >= 0) return 1;
  if (p.y >= Band(v) && p.y < DataBottom(v)) {
    LONG column = TVColumnAt(v, true, p.x, false);
    if (column >= 0 && column < v->columnCount && v->columns[column].fieldNumber == 0 && v->hasRecordNumberColumn) {
      // A desktop window lets rows be dragged in either mode; a dialog control only in edit mode.
      if ((v->style & TV_STYLE_WINDOW) || (Styles(v, TV_STYLE_DIALOG_BITS) && InEditMode(v))) return 6;
    } else if (column >= 0 && Styles(v, 0x15)) {
      return 5;
    }
  }
  return -1;
}

namespace {

// The left margin of the auto-scroll zone: the grid's outer border.
LONG ScrollMargin(TVWindow* v) { return Frame(v) ? 3 : 0; }

// Whether a point during a drag lies outside the data area, where the view scrolls on.
bool OutsideDataArea(TVWindow* v, POINT p) {
  const LONG margin = ScrollMargin(v);
  // With a client width of 300 and a margin of 3, x from 3 to 296 is inside. Band and DataBottom
  // bound y in the same way.
  return p.x < margin || p.x > v->clientWidth - margin - 1 || p.y < Band(v) || p.y >= DataBottom(v);
}

}  // namespace

void TVMouseMove(TVWindow* v, WPARAM, POINT p) {
  if (v->dragMode < 0) {
    // Without a drag: the override, else the cursor of the mode the point would start.
    LONG mode = v->cursorOverride ? -1 : TVDragHitTest(v, p);
    HCURSOR shown = v->cursorOverride ? v->cursorOverride : GridCursor(mode >= 0 ? int(mode) : GRID_CURSOR_NONE);
    if (shown) SetCursor(shown);
    return;
  }
  if (HCURSOR moving = GridCursor(GRID_CURSOR_MOVING + int(v->dragMode))) SetCursor(moving);
  MoveDrag(v, p);
  // The flag keeps the timer from being set anew on each mouse move, which would restart its 100
  // ms and hold back the next tick.
  if (!(v->dragFlags & TV_DRAG_AUTOSCROLL) && v->window && OutsideDataArea(v, p)) {
    v->dragFlags |= TV_DRAG_AUTOSCROLL;
    SetTimer(v->window, TV_AUTOSCROLL_TIMER, 100, nullptr);
  }
}

void AutoScrollTick(TVWindow* v) {
  POINT p{};
  // The pointer's place is asked for afresh, since no mouse message arrives while it rests outside
  // the data area.
  if (v->dragMode >= 0 && v->window && GetCursorPos(&p) && ScreenToClient(v->window, &p)) {
    const LONG margin = ScrollMargin(v);
    // The outermost pixel columns count as outside here. Without a border, in a window at the left
    // edge of the screen, x cannot fall below 0, and the view could not scroll left.
    if (p.x == margin) --p.x;
    if (p.x == v->clientWidth - margin - 1) ++p.x;
    if (OutsideDataArea(v, p)) {
      // Replays a mouse move at the same point; each tick moves the drop place or selection one
      // step on, as MoveDrag does for a real move.
      TVMouseMove(v, MK_LBUTTON, p);
      return;
    }
  }
  // Ends the timer once the pointer is back inside or the drag is over. Clearing the flag lets
  // TVMouseMove start it again.
  if (v->window) KillTimer(v->window, TV_AUTOSCROLL_TIMER);
  v->dragFlags &= ~TV_DRAG_AUTOSCROLL;
}

void TVLButtonDown(TVWindow* v, WPARAM keys, POINT p) {
  v->linkClick = 0;  // only the press that comes up again opens a link
  SetCapture(v->window);
  bool ctrl = keys & MK_CONTROL, shift = keys & MK_SHIFT;
  if (!ctrl && !shift) {
    v->dragMode = TVDragHitTest(v, p);
    if (v->dragMode >= 0) {
      StartDrag(v, p);
      // StartDrag may have refused. The press then goes on below as an ordinary click on a cell.
      if (v->dragMode >= 0) {
        if (HCURSOR hover = GridCursor(int(v->dragMode))) SetCursor(hover);
        v->dragFlags |= TV_DRAG_FEEDBACK;
        Feedback(v);
        return;
      }
    }
  }
  LONG row = TVRowAt(v, p.y, false);
  LONG column = TVColumnAt(v, true, p.x, false);
  if (row < 0 || row >= v->rowsInView || column < 0 || column >= v->columnCount || p.y < Band(v)) return;
  if (Styles(v, TV_STYLE_FORM | TV_STYLE_DIALOG_BITS) && !IsQuiet(v) && (ctrl != shift)) {
    // The clicked row's sequence number is counted from the current one: with record 57 in row 3,
    // a click on row 5 gives 59. It is worked out before the view moves.
    LONG seq = GetSequenceNumber(v) + row - v->currentRow;
    SendMessageA(v->parent, ctrl ? TVN_CTRL_CLICK : TVN_SHIFT_CLICK, WPARAM(column), LPARAM(seq));
  }
  // Ctrl alone on an alpha cell in view mode is the gesture that follows the cell's link when
  // the button comes up on it; that click reaches no editor, and a plain click follows nothing.
  const bool linkGesture = ctrl && !shift;
  bool moved = row != v->currentRow || column != v->currentColumn;
  if (moved) {
    if (GoToRowColumn(v, row, column) != 0) return;
    UpdateWindow(v->window);
    if (linkGesture && ArmLinkClick(v)) return;
    // In a form the click that moves to a cell also opens its editor. In other styles the first
    // click only moves, and a second one on the cell opens it.
    if (!(v->style & TV_STYLE_FORM)) return;
  } else if (linkGesture && ArmLinkClick(v)) {
    return;
  }
  RECT cell = CellRect(v, v->currentRow, v->currentColumn, true);
  // The editor lies over the cell and expects points relative to it: x 120 in a cell starting at
  // 100 becomes 20.
  const LPARAM at = MAKELPARAM(p.x - cell.left, p.y - cell.top);
  if (v->columns[v->currentColumn].fieldNumber == 0 || !CellAccepts(v, WM_LBUTTONDOWN, 0, at)) return;
  if (!OpenEditor(v)) return;
  // The capture is given up before the press is passed on, so that the editor can take the mouse
  // itself.
  ReleaseCapture();
  SendMessageA(v->child, WM_LBUTTONDOWN, keys, at);
}

void TVLButtonUp(TVWindow* v, WPARAM, POINT p) {
  const bool link = v->linkClick != 0;
  v->linkClick = 0;
  if (GetCapture() == v->window) ReleaseCapture();
  const bool dragged = v->dragMode >= 0;
  if (dragged) {
    // Erases the mark before EndDrag changes the widths, heights or columns it was drawn from.
    if (v->dragFlags & TV_DRAG_FEEDBACK) Feedback(v);
    v->dragFlags &= ~TV_DRAG_FEEDBACK;
    EndDrag(v);
    ShowRecordStatus(v);
  }
  // Reset only after EndDrag, which chooses its work by this mode.
  v->dragMode = -1;
  // The link of a Ctrl+click opens when the button comes up on the cell it went down on.
  if (link && !dragged && v->rowsInView > 0 && InRect(CellRect(v, v->currentRow, v->currentColumn, true), p))
    TVOpenHyperlink(v);
}

void TVLButtonDblClk(TVWindow* v, WPARAM keys, POINT p) {
  LONG row = TVRowAt(v, p.y, false);
  LONG column = TVColumnAt(v, true, p.x, false);
  // A heading toggles its column in the column selection (the first heading selects all).
  if (p.y < Band(v)) {
    for (LONG i = 0; i < v->columnCount; ++i) {
      if (v->columns[i].visibility != 0 || !InRect(HeadingRect(v, i, true), p)) continue;
      if (Styles(v, 0x15)) {
        if (i == 0 && v->hasRecordNumberColumn)
          SelectAll(v);
        else
          ToggleColumn(v, i);
      }
      return;
    }
    return;
  }
  if (row < 0 || row >= v->rowsInView || column < 0 || column >= v->columnCount) return;
  // The deletion mark of the current row deletes it; the record number selects the record.
  if (ShowsDeletionMarks(v) && row == v->currentRow && column == 0 && p.x < CellRect(v, row, 0, true).left + 16) {
    ExecuteTableViewCommand(v, 7432);
    return;
  }
  if (v->columns[column].fieldNumber == 0 && Styles(v, 0x15)) {
    // Moves to the row but keeps the current column; if the move is refused, nothing is selected.
    if (row == v->currentRow || GoToRowColumn(v, row, v->currentColumn) == 0) SelectRecord(v);
    return;
  }
  // The first press of the double click has normally moved to the cell already. If the view is
  // elsewhere, that move did not happen and no editor is opened.
  if (row != v->currentRow || column != v->currentColumn) return;
  RECT cell = CellRect(v, v->currentRow, v->currentColumn, true);
  const LPARAM at = MAKELPARAM(p.x - cell.left, p.y - cell.top);
  if (v->columns[column].fieldNumber == 0 || !CellAccepts(v, WM_LBUTTONDBLCLK, 0, at)) return;
  if (!OpenEditor(v)) return;
  SendMessageA(v->child, WM_LBUTTONDBLCLK, keys, at);
}

bool TVRButtonDown(TVWindow* v, WPARAM keys, POINT p) {
  if (!Styles(v, TV_STYLE_FORM | TV_STYLE_DIALOG_BITS)) return false;
  // An editor that does not use the press hands it back to the view: it ends here.
  if (v->rightButtonRelay) return true;
  SetCapture(v->window);
  const LONG row = TVRowAt(v, p.y, false);
  const LONG column = TVColumnAt(v, true, p.x, false);
  if (row < 0 || row >= v->rowsInView || column < 0 || column >= v->columnCount || p.y < Band(v)) return true;
  // The 16 pixels of the deletion mark take the press without moving the view or opening an
  // editor.
  if (ShowsDeletionMarks(v) && column == 0 && p.x < CellRect(v, row, 0, true).left + 16) return true;
  if (row != v->currentRow || column != v->currentColumn) {
    if (GoToRowColumn(v, row, column) != 0) return true;
    UpdateWindow(v->window);
  }
  if (v->columns[v->currentColumn].fieldNumber == 0 || !OpenEditor(v) || !v->child) return true;
  if (GetCapture() == v->window) ReleaseCapture();
  const RECT cell = CellRect(v, v->currentRow, v->currentColumn, true);
  // SendMessage returns only when the editor is done, so a press it hands back arrives while the
  // flag is set and ends at the test above instead of being sent round again.
  v->rightButtonRelay = 1;
  SendMessageA(v->child, WM_RBUTTONDOWN, keys, MAKELPARAM(p.x - cell.left, p.y - cell.top));
  v->rightButtonRelay = 0;
  return true;
}

// ---- Moving a row ------------------------------------------------------------------------------------
namespace {

int GoToBookmark(hZqeCur c, const BYTE* mark) {
  EngineCalls& e = Engine();
  int r = e.setToBookMark(c, const_cast<BYTE*>(mark));
  // A bookmark before the first record leads to the first one, and one after the last to the last,
  // so on success the cursor stands on a record.
  if (r == ZQE_BOF) {
    e.setToBegin(c);
    return e.nextRecord(c, 0, nullptr, nullptr);
  }
  if (r == ZQE_EOF) {
    e.setToEnd(c);
    return e.priorRecord(c, 0, nullptr, nullptr);
  }
  return r;
}

bool HasBlobColumn(TVWindow* v) {
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].desc.type == ZQE_FLD_BLOB) return true;
  return false;
}

}  // namespace

int MoveRecord(TVWindow* v) {
  if (HasBlobColumn(v)) {
    MessageBeep(MB_OK);
    // The code has no category of its own: it goes on the error stack with its text.
    return ReportViewErrorWithText(v, TV_NO_ROW_MOVE_BLOB, TV_NO_ROW_MOVE_BLOB, nullptr);
  }
  EngineCalls& e = Engine();
  SHORT order = 0;
  e.compareBookMarks(v->cursor, v->dragBookmark, v->dropBookmark, &order);
  // Dropping the row on itself changes nothing in the table, but the parent is still told, with
  // the same number as source and target.
  if (order == 0) {
    DWORD seq = 0;
    e.getSeqNo(v->cursor, &seq);
    if (!IsQuiet(v)) SendMessageA(v->parent, TVN_ROW_MOVED, (WPARAM)v->window, MAKELONG(seq, seq));
    return 0;
  }
  BYTE* buffer = static_cast<BYTE*>(std::calloc(1, v->recordSize ? v->recordSize : 1));
  hZqeCur clone = 0;
  // The clone is opened only once the buffer exists, so this branch has no cursor to close; free
  // accepts a null buffer.
  if (!buffer || e.cloneCursor(v->cursor, 0, 0, &clone) != 0) {
    std::free(buffer);
    MessageBeep(MB_OK);
    return TV_OUT_OF_MEMORY;
  }
  // The copy goes in before the source goes, and both in one transaction: a failure between
  // them loses no record.
  hZqeXact xact = 0;
  int r = e.beginTran(v->database, ZQE_XIL_READCOMMITTED, &xact);
  // Without a transaction the move still goes on; this remembers whether there is one to end.
  bool tran = r == 0;
  DWORD source = 0, target = 0;
  // Each step runs only while r is 0, so the first failure skips the rest and leads to the
  // rollback.
  r = GoToBookmark(clone, v->dragBookmark);
  if (!r) r = e.getSeqNo(clone, &source);
  if (!r) r = e.getRecord(clone, 0, buffer, nullptr);
  if (!r) r = GoToBookmark(clone, v->dropBookmark);
  if (!r) r = e.getSeqNo(clone, &target);
  // Moving down, the copy has to land after the drop record, so the clone steps past it. In A B C
  // D with B dropped on C it stands on D, giving A B C B D and, after the delete, A C B D. ZQE_EOF
  // only means that the drop record was the last.
  if (!r && order < 0) {
    r = e.nextRecord(clone, 0, nullptr, nullptr);
    if (r == ZQE_EOF) r = 0;
  }
  if (!r) {
    r = e.insertRecord(clone, 0, buffer);
    if (r == ZQE_EOF) r = 0;
  }
  // The clone has moved away since the copy was read, so the source is found again by its bookmark
  // before the delete.
  if (!r) r = GoToBookmark(clone, v->dragBookmark);
  if (!r) r = e.deleteRecord(clone, nullptr);
  if (tran) e.endTran(v->database, xact, r ? ZQE_XEND_ROLLBACK : ZQE_XEND_COMMIT);
  e.closeCursor(&clone);
  std::free(buffer);
  if (r) {
    MessageBeep(MB_OK);
    RefreshFromTable(v);
    return r;
  }
  RefreshFromTable(v);
  // The view stands on the drop place's sequence number, in the row it was dropped on.
  v->number = 0;
  // The target number taken before the insert still fits: dropping record 2 on 3 leaves it third
  // once the old one is gone, and dropping 3 on 2 puts it second.
  if (e.setToSeqNo(v->cursor, target) == 0) {
    ResyncCursor(v);
    FitRows(v);
    RepaintRows(v);
    UpdateScrollBars(v);
  }
  PlaceEditor(v);
  if (!IsQuiet(v)) SendMessageA(v->parent, TVN_ROW_MOVED, (WPARAM)v->window, MAKELONG(source, target));
  return 0;
}

}  // namespace tablegrid
