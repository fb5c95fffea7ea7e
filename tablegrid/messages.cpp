// The dispatcher of the view's private messages 1225 to 1473: the look of the grid, the
// columns, moves, the table and the settings file. Numbers without a handler answer 0.
#include <cstring>

#include "coresvc/dbsvc.h"
#include "tgdatadep.h"
#include "tgdesign.h"
#include "tgedit.h"
#include "tglookup.h"
#include "tgsearch.h"
#include "tgviewer.h"

namespace tablegrid {

namespace {

// The type of the argument decides how many bytes land in the caller's buffer, so the casts at the
// calls (LONG, WORD, BYTE) are part of each message's contract: dropping a WORD cast would write
// past a two-byte variable. A zero lParam skips the write, which lets a caller send a getter just
// for its result code.
template <typename T>
void Out(LPARAM lParam, T value) {
  if (lParam) std::memcpy(reinterpret_cast<void*>(lParam), &value, sizeof value);
}

// The columns a setter works on: -1 (any negative) all, else one; false for a bad column.
bool Range(TVWindow* v, WPARAM wParam, LONG* first, LONG* last) {
  // The cast to LONG turns a WPARAM of -1 back into a negative number, which the unsigned type
  // would otherwise hide. In a view without columns -1 still succeeds, with first 0 and last -1,
  // so the setter's loop runs zero times, while column 0 is refused.
  LONG c = LONG(wParam);
  if (c >= v->columnCount) return false;
  *first = c < 0 ? 0 : c;
  *last = c < 0 ? v->columnCount - 1 : c;
  return true;
}

// The getters' counterpart of Range: a getter can answer for one column, so a negative number
// reads column 0 in place of "all". The upper end is not checked here; each caller compares the
// result with columnCount before it indexes.
LONG OneColumn(TVWindow* v, WPARAM wParam) {
  LONG c = LONG(wParam);
  return c < 0 ? 0 : c;
}

// A colour member also stores whether the screen shows the colour undithered.
LRESULT SetLook(TVWindow* v, WPARAM wParam, DWORD TVColumnProps::*member, DWORD value, bool heading,
                LONG TVColumnProps::*solid = nullptr) {
  // Shared by the setters of the DWORD members in the column properties; the member pointer says
  // which one. With three columns and wParam -1 it writes columns 0 to 2, with wParam 1 just
  // column 1.
  LONG first, last;
  if (!Range(v, wParam, &first, &last)) return TV_BAD_COLUMN;
  bool changed = false;
  for (LONG i = first; i <= last; ++i) {
    DWORD& field = v->columns[i].props.*member;
    // Columns that already hold the value are passed over, so setting the same look again neither
    // marks the settings as changed nor repaints.
    if (field != value) {
      field = value;
      // The solid flag is worked out at the moment the colour is stored, so code that writes a
      // colour member some other way has to refresh its flag too.
      if (solid) v->columns[i].props.*solid = ExactColor(value) ? 1 : 0;
      changed = true;
    }
  }
  // One mark and one repaint after the loop serve all the columns. A view can exist without a
  // window; the value is then just stored for the first paint.
  if (changed) {
    v->layoutState |= TV_LAYOUT_CHANGED;
    if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  }
  return 0;
}

// The members are DWORDs, but some messages promise their caller two bytes: word picks the 16-bit
// copy, otherwise four bytes are written. A column at or past columnCount answers TV_BAD_COLUMN
// and leaves the buffer alone.
LRESULT GetLook(TVWindow* v, WPARAM wParam, LPARAM lParam, DWORD TVColumnProps::*member, bool word) {
  LONG c = OneColumn(v, wParam);
  if (c >= v->columnCount) return TV_BAD_COLUMN;
  if (word)
    Out(lParam, WORD(v->columns[c].props.*member));
  else
    Out(lParam, v->columns[c].props.*member);
  return 0;
}

// The field must be a member of this same view, because the change is recorded in v's layout state
// and repainted in v's window. An unchanged colour costs no repaint and does not make the settings
// look edited.
LRESULT SetViewColor(TVWindow* v, DWORD* field, DWORD value) {
  if (*field == value) return 0;
  *field = value;
  v->layoutState |= TV_LAYOUT_CHANGED;
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  return 0;
}

}  // namespace

// Grid lines, the marker, colours, alignment and the property sheet's questions.
static LRESULT DispatchLookMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  // The caller sets handled to true beforehand and the default branch alone clears it, so a new
  // case needs nothing but its return. The other Dispatch steps of this form follow the same rule.
  switch (message) {
    case TVM_SET_SPACING: return SetGridSpacing(v, LONG(wParam));
    case TVM_GET_SPACING: Out(lParam, LONG(v->gridLines.spacing)); return 0;
    case TVM_SET_GRID_LINES: return SetGridLines(v, LONG(wParam), LONG(lParam));
    case TVM_GET_GRID_LINES: {
      // wParam picks the lines: 0 the heading's, 1 those between rows, 2 those between columns.
      // The order of the array below is therefore part of the message's meaning.
      LONG k = LONG(wParam);
      if (k < 0 || k > 2) return TV_BAD_INDICATOR;
      const LONG flags[3] = {v->gridLines.headingLines, v->gridLines.rowLines, v->gridLines.columnLines};
      Out(lParam, flags[k]);
      return 0;
    }
    case TVM_SET_LINE_STYLE:
      // The low byte alone counts, for the test as well as for the value stored: 0x104 is taken as
      // style 4, and 5 is refused.
      if ((wParam & 0xFF) > 4) return TV_BAD_LINE_STYLE;
      if (v->gridLines.lineStyle != LONG(wParam & 0xFF)) {
        v->gridLines.lineStyle = LONG(wParam & 0xFF);
        v->layoutState |= TV_LAYOUT_CHANGED;
        if (v->window) InvalidateRect(v->window, nullptr, FALSE);
      }
      return 0;
    case TVM_GET_LINE_STYLE: Out(lParam, BYTE(v->gridLines.lineStyle)); return 0;
    // The line, marker, heading and data colours arrive in lParam; the frame, grid and background
    // colours of DispatchFrameMessage arrive in wParam.
    case TVM_SET_LINE_COLOR: return SetViewColor(v, &v->gridLines.color, DWORD(lParam));
    case TVM_GET_LINE_COLOR: Out(lParam, v->gridLines.color); return 0;
    case TVM_SET_MARKER: {
      // A low word of 2 toggles, any other nonzero value shows the marker and zero hides it. With
      // the marker shown, 2 gives 0 and hides it; sent again, it gives 1.
      LONG now = (wParam & 0xFFFF) == 2 ? !v->marker.show : (wParam ? 1 : 0);
      if (now == v->marker.show) return 0;
      // The old marker is dealt with while the flag still says it is shown, and the new one is
      // drawn after the flag says so. Keep the assignment between the two calls, so that
      // DrawMarker finds the flag in agreement with what is on the screen.
      if (v->marker.show && CanPaint(v)) DrawMarker(v, true);
      v->marker.show = now;
      if (now && CanPaint(v)) DrawMarker(v, false);
      v->layoutState |= TV_LAYOUT_CHANGED;
      return 0;
    }
    case TVM_GET_MARKER: Out(lParam, LONG(v->marker.show)); return 0;
    case TVM_SET_MARKER_STYLE:
      if ((wParam & 0xFF) > 4) return TV_BAD_LINE_STYLE;
      v->marker.lineStyle = LONG(wParam & 0xFF);
      v->layoutState |= TV_LAYOUT_CHANGED;
      return 0;
    case TVM_GET_MARKER_STYLE: Out(lParam, BYTE(v->marker.lineStyle)); return 0;
    case TVM_SET_MARKER_COLOR: return SetViewColor(v, &v->marker.color, DWORD(lParam));
    case TVM_GET_MARKER_COLOR: Out(lParam, v->marker.color); return 0;
    case TVM_SET_HEADING_TEXT_COLOR: return SetLook(v, wParam, &TVColumnProps::headingTextColor, DWORD(lParam), true);
    case TVM_GET_HEADING_TEXT_COLOR: return GetLook(v, wParam, lParam, &TVColumnProps::headingTextColor, false);
    case TVM_SET_HEADING_COLOR:
      return SetLook(v, wParam, &TVColumnProps::headingColor, DWORD(lParam), true, &TVColumnProps::headingColorSolid);
    case TVM_GET_HEADING_COLOR: return GetLook(v, wParam, lParam, &TVColumnProps::headingColor, false);
    case TVM_SET_HEADING_ALIGN:
      // The caller chooses the low four bits and 0x820 is added every time. Sending 2 stores
      // 0x822, and the matching getter answers the full 0x822, so a caller that wants its own
      // value back has to mask it with 15.
      return SetLook(v, wParam, &TVColumnProps::headingTextFlags, 0x820 | (DWORD(lParam) & 15), true);
    case TVM_GET_HEADING_ALIGN: return GetLook(v, wParam, lParam, &TVColumnProps::headingTextFlags, true);
    case TVM_SET_DATA_TEXT_COLOR: return SetLook(v, wParam, &TVColumnProps::dataTextColor, DWORD(lParam), false);
    case TVM_GET_DATA_TEXT_COLOR: return GetLook(v, wParam, lParam, &TVColumnProps::dataTextColor, false);
    case TVM_SET_DATA_COLOR:
      return SetLook(v, wParam, &TVColumnProps::dataColor, DWORD(lParam), false, &TVColumnProps::dataColorSolid);
    case TVM_GET_DATA_COLOR: return GetLook(v, wParam, lParam, &TVColumnProps::dataColor, false);
    case TVM_SET_DATA_ALIGN:
      return SetLook(v, wParam, &TVColumnProps::dataTextFlags, 0x820 | (DWORD(lParam) & 15), false);
    case TVM_GET_DATA_ALIGN: return GetLook(v, wParam, lParam, &TVColumnProps::dataTextFlags, true);
    // The handle is the message's result itself, not a value written through lParam as with most
    // getters here.
    case TVM_GET_DATABASE: return LRESULT(v->database);
    case 1413: TVPointPropertySheet(v, kTVDataKey, v->currentColumn); return 0;
    case 1432: {
      // The font style of the object the property sheet shows, for the desktop's check marks.
      BYTE style[256] = {};
      UIObject* site = v->sheetSite;
      // No site, or a nonzero result from the property call, answers 0, the same as a style with
      // no bits set. The call carries no buffer size, hence the roomy zeroed array, of which just
      // the first byte is handed back.
      if (!site || UIop<UIOpropertyOp>(site, kSlotGetProperty)(site, 0x30080, style) != 0) return 0;
      return style[0];
    }
    // The 0 returned with handled cleared is ignored; DispatchTableViewMessage goes on to the next
    // step.
    default: *handled = false; return 0;
  }
}

// Heights, widths, frozen and moved columns, formats, fonts, ranges and preferred forms.
static LRESULT DispatchColumnMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    // Heights travel as the result of the message, unlike the widths, which are written through
    // lParam as a WORD.
    case TVM_SET_HEADING_HEIGHT: return SetHeight(v, true, DWORD(wParam));
    case TVM_GET_HEADING_HEIGHT: return LRESULT(v->headingHeight);
    case TVM_SET_ROW_HEIGHT: return SetHeight(v, false, DWORD(wParam));
    case TVM_GET_ROW_HEIGHT: return LRESULT(v->rowHeight);
    // lParam packs two 16-bit arguments for SetColumnWidth, both taken as unsigned: 0x00010050
    // passes 80 from the low word and 1 from the high word.
    case TVM_SET_WIDTH: return SetColumnWidth(v, LONG(wParam), LONG(LOWORD(lParam)), LONG(HIWORD(lParam)));
    case TVM_GET_WIDTH: {
      LONG c = OneColumn(v, wParam);
      if (c >= v->columnCount) return TV_BAD_COLUMN;
      Out(lParam, WORD(v->columns[c].props.width));
      return 0;
    }
    case TVM_SET_FROZEN: return SetFrozenColumns(v, LONG(wParam));
    case TVM_GET_FROZEN: Out(lParam, LONG(v->frozenCount)); return 0;
    // The low word is sign-extended through SHORT, so 0xFFFF reaches MoveColumn as -1 and not as
    // 65535; the high word stays unsigned.
    case TVM_MOVE_COLUMN: return MoveColumn(v, LONG(wParam), LONG(SHORT(LOWORD(lParam))), LONG(HIWORD(lParam)));
    case TVM_MOVE_CURRENT_LAST: return MoveColumn(v, v->currentColumn, v->columnCount - 1, 0);
    case TVM_GET_FIELD_NUMBER: {
      LONG c = OneColumn(v, wParam);
      if (c >= v->columnCount) return TV_BAD_COLUMN;
      Out(lParam, WORD(v->columns[c].fieldNumber));
      return 0;
    }
    case TVM_SET_FORMAT: {
      LONG first, last;
      if (!Range(v, wParam, &first, &last)) return TV_BAD_COLUMN;
      // Formats are 16 bits wide here; the high word of lParam is dropped, which is why the getter
      // below reads the member as a word. No comparison is made, so every accepted call marks the
      // settings and repaints.
      for (LONG i = first; i <= last; ++i) v->columns[i].props.format = LOWORD(lParam);
      v->layoutState |= TV_LAYOUT_CHANGED;
      if (v->window) InvalidateRect(v->window, nullptr, FALSE);
      return 0;
    }
    case TVM_GET_FORMAT: return GetLook(v, wParam, lParam, &TVColumnProps::format, true);
    case TVM_SET_DATA_FONT:
    // One call serves both fonts; the message number itself tells SetColumnFont whether the
    // heading or the data is meant.
    case TVM_SET_HEADING_FONT: return SetColumnFont(v, LONG(wParam), WORD(lParam), message == TVM_SET_HEADING_FONT);
    case TVM_GET_DATA_FONT:
    case TVM_GET_HEADING_FONT: {
      LONG c = OneColumn(v, wParam);
      if (c >= v->columnCount) return TV_BAD_COLUMN;
      const TVColumnProps& p = v->columns[c].props;
      Out(lParam, message == TVM_GET_HEADING_FONT ? p.headingFontId : p.dataFontId);
      return 0;
    }
    case TVM_ADD_RANGE:
    case TVM_REMOVE_RANGE: {
      // A negative column is an error here, not "all columns": a range is compared by the field
      // type of one column, so a list belongs to a single column.
      LONG c = LONG(wParam);
      if (c < 0 || c >= v->columnCount) return TV_BAD_COLUMN;
      TVColumn& column = v->columns[c];
      // Tested before the list or the dialog is touched, so a field type without ranges leaves
      // everything as it was.
      if (!FieldAllowsRanges(column.desc)) return TV_BAD_FIELD_TYPE;
      const BYTE* range = reinterpret_cast<const BYTE*>(lParam);
      hZqeLd ld = ViewLd(v);
      // A reference to the column's list head, because the list functions return a new head that
      // has to replace the old one. With a plain copy of the pointer the column would keep
      // pointing at the former first node.
      RangeNode*& list = column.props.ranges;
      // Without a range, adding returns through the dialog and does not reach the marking and
      // repainting at the end of this case.
      if (message == TVM_ADD_RANGE) {
        // Without a range the user edits the column's list in the Data Dependent dialog.
        if (!range) return RunDataDependentDialog(v, c);
        list = RangeListInsert(list, range, column.desc, ld, nullptr);
      } else {
        // Removing with a null lParam drops the complete list of the column; with a range it takes
        // out that range.
        list = range ? RangeListRemove(list, range, column.desc, ld) : RangeListFree(list);
      }
      v->layoutState |= TV_LAYOUT_CHANGED;
      InvalidateFromColumn(v, c);
      return 0;
    }
    // The odd numbers set and the even numbers read the four preferred names. Both halves map to a
    // slot by subtracting their base and halving: 1271 gives (1271 - 1267) / 2 = 2, and its reader
    // 1272 gives (1272 - 1268) / 2 = 2.
    case 1267:
    case 1269:
    case 1271:
    case 1273: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // Measured before the slot is touched, so a name of 261 characters or more leaves the old
      // one in place. A null or empty text is accepted and clears the slot.
      if (text && std::strlen(text) > 260) return TV_BAD_FILE_NAME;
      char* slot = v->preferred[(message - 1267) / 2];
      if (!text || !text[0])
        slot[0] = 0;
      else
        VNMlogicalName(v->session, text, slot);
      v->layoutState |= TV_LAYOUT_CHANGED;
      return 0;
    }
    case 1268:
    case 1270:
    case 1272:
    case 1274:
      // No size comes with the message: the caller's buffer has to hold the whole stored name and
      // its terminator. A cleared slot copies as an empty string.
      if (lParam) std::strcpy(reinterpret_cast<char*>(lParam), v->preferred[(message - 1268) / 2]);
      return 0;
    case TVM_GET_COLUMN_COUNT: Out(lParam, LONG(v->columnCount)); return 0;
    // This is the number of rows the view shows at the moment, not the size of the table, which
    // TVM_RECORD_COUNT answers.
    case TVM_GET_ROW_COUNT: Out(lParam, LONG(v->rowsInView)); return 0;
    case TVM_GET_FIELD_DESC: {
      LONG c = OneColumn(v, wParam);
      if (c >= v->columnCount) return TV_BAD_COLUMN;
      if (lParam) std::memcpy(reinterpret_cast<void*>(lParam), &v->columns[c].desc, sizeof(ZqeFieldDesc));
      return 0;
    }
    // The descriptor of the current column. The result is 0 whether or not anything was copied, so
    // it does not tell the caller if the buffer was filled.
    case 1428:
      if (lParam && v->currentColumn < v->columnCount)
        std::memcpy(reinterpret_cast<void*>(lParam), &v->columns[v->currentColumn].desc, sizeof(ZqeFieldDesc));
      return 0;
    default: *handled = false; return 0;
  }
}

// Moving the current cell and scrolling.
static LRESULT DispatchMoveMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case TVM_GO_TO_CELL: {
      const TVCellAddress* a = reinterpret_cast<const TVCellAddress*>(lParam);
      // A missing address is reported as a bad row, and an empty view is told apart from it before
      // GoToRowColumn checks the row and column themselves.
      if (!a) return TV_BAD_ROW;
      if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
      return GoToRowColumn(v, a->row, a->column);
    }
    case TVM_GET_CELL: Out(lParam, TVCellAddress{v->currentRow, v->currentColumn}); return 0;
    // The second argument is a mask of columns to pass over: 1 skips those that cannot be
    // selected, 2 those of zero width. So 2 visits every visible column and 3 just the visible
    // selectable ones.
    case TVM_NEXT_FIELD: return NextField(v, 2, true, true);
    case TVM_NEXT_SELECTABLE: return NextField(v, 3, true, true);
    case TVM_PRIOR_FIELD: return PriorField(v, 2);
    case TVM_PRIOR_SELECTABLE: return PriorField(v, 3);
    // The last argument says where the column goes: 0 to the first, 1 stays, 2 to the last. The
    // row messages further down use the same three values.
    case TVM_FIRST_RECORD: return FirstRecord(v, 1);
    case TVM_FIRST_RECORD_FIRST_COLUMN: return FirstRecord(v, 0);
    case TVM_FIRST_RECORD_LAST_COLUMN: return FirstRecord(v, 2);
    case TVM_LAST_RECORD: return LastRecord(v, 1);
    case TVM_LAST_RECORD_FIRST_COLUMN: return LastRecord(v, 0);
    case TVM_LAST_RECORD_LAST_COLUMN: return LastRecord(v, 2);
    case TVM_FIRST_COLUMN: return GoToColumn(v, 0, true);
    case TVM_LAST_COLUMN: return GoToColumn(v, v->columnCount - 1, true);
    case TVM_GO_TO_FIELD: {
      // The leftmost column that shows the field wins if a field appears more than once.
      for (LONG i = 0; i < v->columnCount; ++i)
        if (v->columns[i].fieldNumber == WORD(wParam)) return GoToColumn(v, i, true);
      return TV_BAD_FIELD_NUMBER;
    }
    case TVM_PRIOR_RECORD: return PriorRecord(v, 1, false);
    // The last argument allows a move past the final record to append a new one, which NextRecord
    // does in edit mode alone.
    case TVM_NEXT_RECORD: return NextRecord(v, 1, false, true);
    case TVM_PAGE_UP: return PageUp(v);
    case TVM_PAGE_DOWN: return PageDown(v);
    case TVM_TOP_ROW: return FirstRowInView(v, 1);
    case TVM_TOP_ROW_FIRST: return FirstRowInView(v, 0);
    case TVM_TOP_ROW_LAST: return FirstRowInView(v, 2);
    case TVM_BOTTOM_ROW: return LastRowInView(v, 1);
    case TVM_BOTTOM_ROW_FIRST: return LastRowInView(v, 0);
    case TVM_BOTTOM_ROW_LAST: return LastRowInView(v, 2);
    case TVM_PAGE_LEFT:
    case TVM_PAGE_RIGHT:
      // A scroll step is followed by SB_ENDSCROLL, the code Windows sends when a scroll bar action
      // ends, so ScrollColumns gets the same sequence as from the mouse. The line and record
      // scrolls below do likewise.
      ScrollColumns(v, message == TVM_PAGE_LEFT ? SB_PAGELEFT : SB_PAGERIGHT, 0);
      ScrollColumns(v, SB_ENDSCROLL, 0);
      return 0;
    case TVM_SCROLL_LEFT:
    case TVM_SCROLL_RIGHT:
      ScrollColumns(v, message == TVM_SCROLL_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
      ScrollColumns(v, SB_ENDSCROLL, 0);
      return 0;
    case TVM_SCROLL_UP:
    case TVM_SCROLL_DOWN:
      ScrollRecords(v, message == TVM_SCROLL_UP ? SB_LINEUP : SB_LINEDOWN, 0);
      ScrollRecords(v, SB_ENDSCROLL, 0);
      return 0;
    case TVM_SYNC_TO_CURSOR: return SyncToCursor(v, WORD(wParam), hZqeCur(lParam));
    case TVM_GO_TO_SEQ_NO: return GoToSequenceNumber(v, LONG(lParam));
    // wParam is the column and lParam the record's sequence number, not a row of the view.
    case TVM_SELECT_TO_CELL:
    case TVM_EXTEND_TO_CELL: return SelectToCell(v, LONG(wParam), LONG(lParam), message == TVM_EXTEND_TO_CELL);
    default: *handled = false; return 0;
  }
}

// The current record's sequence number, field texts, cursor, table and headings.
static LRESULT DispatchRecordMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  [[maybe_unused]] EngineCalls& e = Engine();
  switch (message) {
    case TVM_GET_SEQ_NO: {
      // The number is written even when the engine fails; starting from 0 gives the caller a
      // defined value beside the error code in the result.
      DWORD n = 0;
      int r = e.getSeqNo(v->cursor, &n);
      Out(lParam, n);
      return r;
    }
    case TVM_GET_FIELD_TEXT: return GetCurrentFieldText(v, LONG(wParam), reinterpret_cast<char*>(lParam));
    case TVM_FIELD_TEXT_OF: {
      // Field and size share wParam, one byte each: 0x2805 asks for field 5 with a buffer of 40
      // bytes. Neither can exceed 255 this way.
      WORD field = WORD(wParam & 0xFF);
      LONG size = LONG((wParam >> 8) & 0xFF);
      for (LONG i = 0; i < v->columnCount; ++i) {
        if (v->columns[i].fieldNumber != field) continue;
        // The current column may be under edit, so its text comes from the open editor or the
        // pending record. Other columns are formatted from the record at the cursor, read afresh
        // below.
        if (i == v->currentColumn) return GetCurrentFieldText(v, size, reinterpret_cast<char*>(lParam));
        int r = e.getRecord(v->cursor, 0, v->record, nullptr);
        if (r) return r;
        // FieldTextOf answers nothing for a buffer under 256 bytes, so the text is formatted in
        // full here and cut to the caller's size afterwards.
        char text[512];
        FieldTextOf(v, i, v->record, text, sizeof text);
        CopyLimited(text, size, reinterpret_cast<char*>(lParam));
        return 0;
      }
      return TV_BAD_COLUMN;
    }
    // The caller receives the view's own cursor, not a clone: moving it also moves the record the
    // view stands on.
    case TVM_GET_CURSOR: return LRESULT(v->cursor);
    case TVM_GET_TABLE_LINK: return LRESULT(v->link);
    case TVM_RECORD_COUNT: return RecordCount(v);
    case TVM_GET_TABLE_NAME: return CopyLimited(v->logicalName, LONG(wParam), reinterpret_cast<char*>(lParam));
    case TVM_SET_HEADING: return SetHeadingText(v, LONG(wParam), reinterpret_cast<LPCSTR>(lParam));
    case TVM_GET_HEADING: {
      LONG c = OneColumn(v, wParam);
      if (c >= v->columnCount) return TV_BAD_COLUMN;
      // As with the preferred names, no size is given and the caller's buffer must have room for
      // the entire heading.
      if (lParam) std::strcpy(reinterpret_cast<char*>(lParam), v->columns[c].heading);
      return 0;
    }
    default: *handled = false; return 0;
  }
}

// The frame, grid and background colours and the scroll bars.
static LRESULT DispatchFrameMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case TVM_SET_FRAME_COLOR: return SetViewColor(v, &v->frameColor, DWORD(wParam));
    case TVM_GET_FRAME_COLOR: Out(lParam, v->frameColor); return 0;
    case TVM_SET_GRID_COLOR: return SetViewColor(v, &v->gridColor, DWORD(wParam));
    case TVM_GET_GRID_COLOR: Out(lParam, v->gridColor); return 0;
    case TVM_SET_BACK_COLOR: return SetViewColor(v, &v->backgroundColor, DWORD(wParam));
    case TVM_GET_BACK_COLOR: Out(lParam, v->backgroundColor); return 0;
    case TVM_SHOW_SCROLL_BAR: {
      // wParam picks the bar, vertical for nonzero (bit 4) and horizontal for zero (bit 2); lParam
      // shows or hides it. With wParam 1 and lParam 0, bit 4 is cleared and the vertical bar goes.
      // The flag is set first, so UpdateScrollBars works with the new choice.
      DWORD bit = wParam ? 4 : 2;
      if (lParam)
        v->displayFlags |= bit;
      else
        v->displayFlags &= ~bit;
      ShowScrollBar(v->window, wParam ? SB_VERT : SB_HORZ, lParam ? TRUE : FALSE);
      UpdateScrollBars(v);
      return 0;
    }
    default: *handled = false; return 0;
  }
}

// Settings, status, searches, deleted records and the links the view hands over.
static LRESULT DispatchViewMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case TVM_SETTINGS_CHANGED: return (v->layoutState & TV_LAYOUT_CHANGED) ? 1 : 0;
    case TVM_SAVE_SETTINGS: return SaveViewProperties(v, reinterpret_cast<LPCSTR>(lParam));
    case TVM_LOAD_SETTINGS:
      return LoadViewProperties(v, reinterpret_cast<LPCSTR>(lParam), false) ? 0 : TV_CANNOT_OPEN_PROPERTIES;
    case TVM_SHOW_STATUS:
      // A viewer clears its hint with no string: the record pane says which record it is again
      // (typing into a cell clears it, as the lock comes).
      if (LOWORD(lParam) == 0)
        ShowRecordStatus(v);
      else
        ShowStatusMessage(v, LOWORD(lParam), wParam ? 3 : 1);
      return 0;
    case TVM_REPORT_ERROR: return ReportViewError(v, int(wParam));
    case TVM_REORDER_COLUMNS:
      // The order matters: the columns are first put back into the table's order, then their
      // positions are laid out for that order, and the repaint comes last.
      ReorderToTable(v);
      RelayoutColumns(v);
      if (v->window) InvalidateRect(v->window, nullptr, FALSE);
      return 0;
    case TVM_REFRESH_RECORD: return RefreshRecordNumbers(v);
    // Writes a whole SIZE through lParam. A wParam of 0 lets BestWindowSize choose the number of
    // rows.
    case TVM_BEST_SIZE: Out(lParam, BestWindowSize(v, LONG(wParam))); return 0;
    case TVM_WIDEN_CURRENT: return WidenCurrentColumn(v);
    case TVM_REFRESH: return RefreshFromTable(v);
    case 1418: ShowRecordStatus(v); return 0;
    case TVM_CLOSE_REQUEST: return CloseRequest(v, wParam);
    case TVM_COPY_FIELD_TEXT:
    case TVM_FIELD_TEXT_LENGTH: {
      // Nothing for a BLOB field (a memo leaves the buffer untouched).
      if (v->currentColumn < 0 || v->currentColumn >= v->columnCount) return 0;
      if (v->columns[v->currentColumn].desc.type == ZQE_FLD_BLOB) return 0;
      // The copying message answers 0 whatever was copied; its twin exists to answer the length.
      if (message == TVM_COPY_FIELD_TEXT) {
        GetCurrentFieldText(v, LONG(wParam), reinterpret_cast<char*>(lParam));
        return 0;
      }
      // With field view on the editor answers with its selection.
      if ((v->editorFlags & ES_FIELD_VIEW) && v->child) return SendMessageA(v->child, 1506, wParam, lParam);
      // The length is counted through a 256-byte buffer, so the answer stops at 255: a text of 300
      // characters also gives 255.
      char text[256];
      return GetCurrentFieldText(v, sizeof text, text);
    }
    case TVM_ALIGN_BRUSH:
      if (wParam) AlignBrushOrigin(v, HDC(wParam));
      return 0;
    case TVM_SET_LANGUAGE_DRIVER:
      if (lParam) v->languageDriver = hZqeLd(lParam);  // the caller keeps it open
      return 0;
    case TVM_IN_EDIT_MODE: return (v->modeFlags & TV_MODE_EDIT) ? 1 : 0;
    case TVM_CHILD_HOLDS_MOUSE: return v->child && SendMessageA(v->child, 1504, 0, 0) ? 1 : 0;
    case TVM_SET_CURSOR_OVERRIDE:
      // The view keeps the override for itself and passes the same message on, so that an open
      // child window shows the same mouse cursor.
      v->cursorOverride = HCURSOR(wParam);
      if (v->child) SendMessageA(v->child, TVM_SET_CURSOR_OVERRIDE, wParam, lParam);
      return 0;
    case TVM_ASK_HELP: SendMessageA(v->window, TV_HELP_REQUEST, 0, 0); return 0;
    case TVM_VIEWER_KEY:
      // Not built: writing the pending field value (the editing part); nothing is pending in view mode.
      NoteViewerActivity(v, true);
      return 0;
    case 1345: return ShowDeletedRecords(v, 0);
    case 1346: return ShowDeletedRecords(v, 1);
    case 1347: return ShowDeletedRecords(v, 2);
    case 1239: return UndeleteCurrentRecord(v);
    case 1371: return TableFilter(v);
    case 1372: return LookupHelp(v);
    case 1373: return MasterLookup(v);
    case 1339: return PrepareSearchMessage(v, reinterpret_cast<const TVSearchRequest*>(lParam));
    // A nonzero wParam runs the search in mode 3, zero in mode 2.
    case 1340: return RunSearch(v, wParam ? 3 : 2);
    case 1341: return LocateValue(v);
    case 1342: return LocateNext(v);
    case 1343: return LocateAndReplace(v);
    case TVM_TAKE_OVER_LINK: return TakeOverTableLink(v, WORD(wParam), reinterpret_cast<TableLink*>(lParam));
    case TVM_TAKE_SETTINGS: return LRESULT(TakeViewSettings(v));
    case TVM_RESTORE_SETTINGS: return RestoreViewSettings(v, reinterpret_cast<ViewSettings*>(lParam));
    case TVM_SAVE_LIVE_VIEW: return SaveLiveQueryView(v, wParam == 1, reinterpret_cast<char*>(lParam));
    case 1344: return LocateRecordNumber(v);
    // These numbers are refused with a code of their own. Left to the default they would answer 0,
    // which a caller could take for success.
    case 1326:
    case 1327:
    case 1329:
    case 1330:
    case 1351: return TV_DDE_NOT_ALLOWED;
    default: *handled = false; return 0;
  }
}

// The steps are tried in the order listed and the first that keeps handled set ends the search, so
// a number placed in two steps would be answered by the earlier one.
LRESULT DispatchTableViewMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam) {
  using Step = LRESULT (*)(TVWindow*, UINT, WPARAM, LPARAM, bool*);
  for (Step step : {DispatchLookMessage, DispatchColumnMessage, DispatchMoveMessage, DispatchRecordMessage,
                    DispatchFrameMessage, DispatchViewMessage}) {
    // Set again for each step, because the step before has just cleared it.
    bool handled = true;
    LRESULT r = step(v, message, wParam, lParam, &handled);
    if (handled) return r;
  }
  // The editing messages come last and work the other way round: handled starts as false, so
  // DispatchEditMessage has to set it for its result to count.
  bool handled = false;
  LRESULT r = DispatchEditMessage(v, message, wParam, lParam, &handled);
  return handled ? r : 0;
}

}  // namespace tablegrid
