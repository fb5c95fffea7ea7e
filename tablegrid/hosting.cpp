// The view's side of the child window over the current cell: field view on and off, the raw
// field access messages, text set through the editor, and the editing messages that owners
// (forms, scripts) drive the grid with.
#include <cstring>
#include <vector>

#include "coresvc/dbsvc.h"
#include "tgedit.h"
#include "tgselect.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {

// Handlers give these back as the message's answer, where 0 means done. GetRawField returns
// kFieldBlank after a read that itself succeeded.
constexpr WORD kNotMemoColumn = 33804, kNotOleField = 33840, kCannotSearchField = 34344, kFieldBlank = 34316,
               kCannotSetValue = 34317, kRecordDeleted = 34371;

// Searches by field number because columns can be moved, so a position says nothing about the
// field. Field 0 marks a column without a field and never matches; the first match wins.
LONG ColumnOfField(TVWindow* v, WORD field) {
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == field && field != 0) return i;
  return -1;
}

// The field's rights as the engine gives them out: 1 read only, 2 none.
DWORD FieldRights(const ZqeFieldDesc& d) {
  DWORD rights = 0;
  // The rights are copied out of the byte area with memcpy, so the address need not be aligned for
  // a DWORD.
  std::memcpy(&rights, d.reserved + 4, sizeof rights);
  return rights;
}

bool CurrentIsMemo(TVWindow* v) {
  return v->currentColumn >= 0 && v->currentColumn < v->columnCount && IsMemo(v->columns[v->currentColumn].desc);
}

bool CurrentIsDeleted(TVWindow* v) {
  // The read below overwrites v->record. A failed read counts as not deleted, so the delete
  // messages then go on to DeleteRecord.
  if (!v->link || !v->link->cursorProps.softDeletes || v->rowsInView <= 0) return false;
  ZqeRecProps props{};
  return Engine().getRecord(v->cursor, 0, v->record, &props) == 0 && props.deleted != 0;
}

}  // namespace

bool CellKeepsViewer(TVWindow* v) { return CellAccepts(v, 1502, 0, 0); }

int EnterFieldView(TVWindow* v) {
  if (v->editorFlags & ES_FIELD_VIEW) return 0;
  // The answer is 0 even when no editor opens. A caller that must know whether field view came on
  // tests ES_FIELD_VIEW afterwards, as message 1392 does.
  if (!OpenEditor(v, false)) return 0;
  SendMessageA(v->child, FVM_FIELD_VIEW, 1, 0);
  // A sent message runs the child's code before it returns and may change v->child, so the handle
  // is tested again before each later use.
  if (v->child) SendMessageA(v->child, WM_SETREDRAW, (v->displayFlags & TV_DISPLAY_DRAWING) ? 1 : 0, 0);
  if (v->child) {
    ShowWindow(v->child, SW_SHOW);
    InvalidateRect(v->child, nullptr, TRUE);
  }
  return 0;
}

int LeaveFieldView(TVWindow* v) {
  if (!(v->editorFlags & ES_FIELD_VIEW) || !v->child) return 0;
  SendMessageA(v->child, FVM_FIELD_VIEW, 0, 0);
  // An editor holding changed text stays open even when the cell would not keep its viewer, so the
  // text is still there for CommitFieldEdit or CancelFieldEdit.
  if (!CellKeepsViewer(v) && !(v->editorFlags & ES_CHANGED)) CloseEditor(v);
  ShowRecordStatus(v);
  return 0;
}

// 1303 (on) and 1304 (off): with memoOnly set only on memo columns.
int SetFieldView(TVWindow* v, bool on, bool memoOnly) {
  if (memoOnly && !CurrentIsMemo(v)) return kNotMemoColumn;
  // Cleared in both directions: switching on through here is for this time only, while 1415 and
  // 1416 set the flag.
  v->editorFlags &= ~DWORD(ES_PERSISTENT);
  return on ? EnterFieldView(v) : LeaveFieldView(v);
}

int ToggleFieldView(TVWindow* v) {
  // The field is committed first; if that fails, the view mode and the persistent flag stay as
  // they were and the sender gets the error.
  if (int r = CommitFieldEdit(v)) return r;
  if (v->editorFlags & ES_FIELD_VIEW) {
    if (!CurrentIsMemo(v)) v->editorFlags &= ~DWORD(ES_PERSISTENT);
    return LeaveFieldView(v);
  }
  return EnterFieldView(v);
}

int TogglePersistentFieldView(TVWindow* v) {
  // The switch follows ES_PERSISTENT, not ES_FIELD_VIEW. With field view already on but not
  // persistent, the first call only sets the flag, and the second one leaves field view.
  if (v->editorFlags & ES_PERSISTENT) {
    v->editorFlags &= ~DWORD(ES_PERSISTENT);
    return LeaveFieldView(v);
  }
  v->editorFlags |= ES_PERSISTENT;
  return EnterFieldView(v);
}

int PutRawField(TVWindow* v, WORD field, const void* value) {
  const LONG column = ColumnOfField(v, field);
  if (column < 0) return TV_BAD_COLUMN;
  const DWORD rights = FieldRights(v->columns[column].desc);
  if (rights == 1 || rights == 2) return TV_CANNOT_EDIT_FIELD;
  // The lock must come before the write, because the value goes into v->pendingRecord, the edit
  // buffer of a locked record. Nothing is posted here; the change waits there for a commit.
  if (int r = LockRecord(v)) return r;
  int r = FPputField(v->link, field, v->pendingRecord, value);
  if (r == 0) {
    v->viewFlags |= RS_CHANGED;
    InvalidateCell(v, v->currentRow, column);
  }
  return r;
}

int GetRawField(TVWindow* v, WORD field, void* buffer) {
  if (ColumnOfField(v, field) < 0) return TV_BAD_COLUMN;
  // A locked record is read from its edit buffer, so that a value just written is read back.
  BYTE* record = v->pendingRecord;
  if (!record) {
    if (int r = Engine().getRecord(v->cursor, 0, v->record, nullptr)) return r;
    record = v->record;
  }
  WORD blank = 0;
  if (int r = FPgetField(v->link, field, record, buffer, &blank)) return r;
  return (blank & 1) ? kFieldBlank : 0;
}

// There is one child window, over the current cell, so the view has to visit each column and open
// its editor in turn. Drawing is off meanwhile, and everything is repainted at the end.
int SendToAllEditors(TVWindow* v, WPARAM wParam) {
  if (!(v->style & TV_STYLE_FORM)) return 0;
  // Only the bit's former value is kept and later OR-ed back, so a view that was not drawing
  // before the call does not start drawing after it.
  const DWORD drawing = v->displayFlags & TV_DISPLAY_DRAWING;
  v->displayFlags &= ~TV_DISPLAY_DRAWING;
  int r = LockRecord(v);
  if (r == 0) {
    const LONG start = v->currentColumn;
    auto tell = [&] {
      if (OpenEditor(v, false) && v->child) SendMessageA(v->child, 1493, wParam, 0);
    };
    // The starting column is told last, so the walk ends where it began. With four columns and
    // column 2 current, the order is 1, 3, 2. A column that GoToColumn refuses is passed over.
    for (LONG column = 1; column < v->columnCount; ++column)
      if (column != start && GoToColumn(v, column, true) == 0) tell();
    if (v->currentColumn != start) GoToColumn(v, start, true);
    tell();
  }
  v->displayFlags |= drawing;
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  UpdateScrollBars(v);
  if (v->child) PlaceEditor(v);
  return r;
}

int SetCurrentFieldText(TVWindow* v, const char* text) {
  if (!OpenEditor(v) || !v->child) return kCannotSetValue;
  if (int r = LockRecord(v)) return r;
  const LONG length = GetWindowTextLengthA(v->child);
  // The old text has to be selected before the action below sends the new one, so that it is
  // replaced whole. A null text is sent as an empty string.
  SendMessageA(v->child, 1507, WPARAM(length), 0);  // select the whole text
  if (SendMessageA(v->child, FVM_ACTION, 2600, (LPARAM)(text ? text : "")) != 0) return kCannotSetValue;
  v->editorFlags |= ES_CHANGED;
  v->viewFlags |= RS_CHANGED;
  return 0;
}

LRESULT DispatchEditMessage(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case 1298: return BeginEdit(v);
    case 1302: return EndEdit(v);
    case 1380:
      // A field that cannot be committed leaves the mode unchanged, and the answer is 0 in either
      // case.
      if (CommitFieldEdit(v) == 0) InEditMode(v) ? EndEdit(v) : BeginEdit(v);
      return 0;
    case 1427: return InEditMode(v) ? EndEdit(v) : 0;
    case 1299: return InsertRecord(v);
    case 1300: return AppendRecord(v);
    case 1395: return v->rowsInView <= 0 ? AppendRecord(v) : 0;
    case 1301:
      if (CurrentIsDeleted(v)) return kRecordDeleted;
      return DeleteRecord(v, false);
    case 1240:
      if (!v->link || !v->link->cursorProps.softDeletes) return TV_NO_SOFT_DELETES;
      if (CurrentIsDeleted(v)) return kRecordDeleted;
      return DeleteRecord(v, false);
    case 1396: return IsRecordBlank(v) ? DeleteRecord(v, false) : 0;
    case 1311: return LockRecord(v);
    case 1381:
      if (!InEditMode(v)) return TV_NOT_IN_EDIT;
      // This works as a lock toggle: a locked record is posted and released, an unlocked one is
      // locked.
      return v->pendingRecord ? PostAndUnlock(v) : LockRecord(v);
    case 1312:
      if (int r = CommitFieldEdit(v)) return r;
      return CommitRecord(v, wParam ? POST_KEEP_LOCK : 0);
    case 1370:
      if (int r = CommitFieldEdit(v)) return r;
      // Unlike 1312, this keeps the lock whatever wParam holds, and answers 0 when no record is
      // locked.
      return v->pendingRecord ? CommitRecord(v, POST_KEEP_LOCK) : 0;
    case 1393: return CommitFieldEdit(v);
    case 1319: return CancelRecord(v);
    case 1356: return CancelFieldEdit(v);
    case 1276: return DittoField(v);
    case 1322: return SetCurrentFieldText(v, reinterpret_cast<const char*>(lParam));
    case 1364: return PutRawField(v, WORD(wParam), reinterpret_cast<const void*>(lParam));
    case 1365: return GetRawField(v, WORD(wParam), reinterpret_cast<void*>(lParam));
    case 1358: return OpenEditor(v) ? LRESULT(v->child) : 0;
    case TVM_SEND_TO_ALL_EDITORS: return SendToAllEditors(v, wParam);
    case 1303: return SetFieldView(v, true, wParam != 0);
    case 1304: return SetFieldView(v, false, wParam != 0);
    case 1390:
      if (wParam && !CurrentIsMemo(v)) return kNotMemoColumn;
      return ToggleFieldView(v);
    case 1331: return (v->editorFlags & ES_FIELD_VIEW) ? 1 : 0;
    case 1415: return TogglePersistentFieldView(v);
    case 1416:
      v->editorFlags |= ES_PERSISTENT;
      return EnterFieldView(v);
    case 1417:
      v->editorFlags &= ~DWORD(ES_PERSISTENT);
      return LeaveFieldView(v);
    case 1391: {
      const ZqeFieldDesc& d = v->columns[v->currentColumn].desc;
      if (d.type != ZQE_FLD_BLOB || (d.subType != 25 && d.subType != 27 && d.subType != 26)) return kNotOleField;
      if (!OpenEditor(v) || !v->child) return kNotOleField;
      if (d.subType == 26) return EnterFieldView(v);
      SendMessageA(v->child, 1489, 0, 0);  // open the object
      return 0;
    }
    case 1392: {
      if (!CurrentIsMemo(v)) return kCannotSearchField;
      // Remembers whether this message switched field view on, so that a field view that was on
      // before is still on afterwards.
      const bool entered = !(v->editorFlags & ES_FIELD_VIEW);
      EnterFieldView(v);
      int r = kCannotSearchField;
      if (v->child && SendMessageA(v->child, FVM_COMMAND_AVAILABLE, DESKCMD_EDIT_SEARCH_TEXT, 1)) {
        SendMessageA(v->child, TV_MENU_COMMAND, DESKCMD_EDIT_SEARCH_TEXT, 0);
        r = 0;
      }
      // The flag is tested again because the search command may itself have ended field view.
      if (entered && (v->editorFlags & ES_FIELD_VIEW)) LeaveFieldView(v);
      return r;
    }
    // Only here does handled become false, which lets the caller tell an unknown message from one
    // whose answer is 0.
    default: *handled = false; return 0;
  }
}

}  // namespace tablegrid
