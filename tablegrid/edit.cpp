// The edit state of a view: edit mode, the lock on the current record (held through the
// co-editing library while the record is edited), posting, inserting, appending, deleting,
// cancelling and ditto; and the editor over the current cell.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmttyped.h"
#include "coresvc/pix.h"
#include "maker/menuflags.h"
#include "tglookup.h"
#include "tgviewers.h"
#include "deskproto/messages.h"

namespace tablegrid {

namespace {

void PostDesktop(TVWindow* v) {
  if (v->desktop) PostMessageA(v->desktop, WM_UPDATEVOICE, 0, 0);
}

void NotifyParentCommand(TVWindow* v, WORD code) {
  if (v->quietFlags & TV_QUIET || !v->parent) return;
  SendMessageA(v->parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(v->window), code), (LPARAM)v->window);
}

void NotifyParent(TVWindow* v, UINT message, LPARAM lParam = 0) {
  if (!IsQuiet(v)) SendMessageA(v->parent, message, (WPARAM)v->window, lParam);
}

bool TableIsEmpty(TVWindow* v) { return v->rowsInView <= 0; }

// Memo, graphic and OLE fields are seen in field view over the whole grid.
bool CoversGrid(const ZqeFieldDesc& d) {
  return d.type == ZQE_FLD_BLOB && (IsMemo(d) || d.subType == 25 || d.subType == 26 || d.subType == 27);
}

// The bars come back as the ranges ask for them: a bar whose range is empty stays hidden.
void ShowScrollBarsAgain(TVWindow* v) {
  if (!v->window) return;
  for (int bar : {SB_HORZ, SB_VERT}) {
    int low = 0, high = 0;
    GetScrollRange(v->window, bar, &low, &high);
    ShowScrollBar(v->window, bar, high > low);
  }
  UpdateScrollBars(v);
}

// Whether the current alpha field holds characters that the table's language cannot store.
bool CurrentFieldLossy(TVWindow* v) {
  const TVColumn& c = v->columns[v->currentColumn];
  if (c.fieldNumber == 0 || c.desc.type != ZQE_FLD_ALPHA) return false;
  BYTE* record = v->pendingRecord;
  if (!record) {
    if (Engine().getRecord(v->cursor, 0, v->record, nullptr) != 0) return false;
    record = v->record;
  }
  std::vector<char> text(size_t(c.desc.length) + 1, 0);
  WORD blank = 0;
  return FPgetField(v->link, c.fieldNumber, record, text.data(), &blank) == 0 && (blank & VNM_BLANK_UNTRANSLATED);
}

void FreeEditBuffer(TVWindow* v) {
  std::free(v->pendingRecord);
  v->pendingRecord = nullptr;
  v->newRowSide = 0;
}

// Gives up a new row that was never written: the table is as it was, and the rows close up
// round the place the new row took.
void DiscardNewRow(TVWindow* v) {
  const LONG side = v->newRowSide;
  FreeEditBuffer(v);
  v->viewFlags = 0;
  v->editorFlags &= ~DWORD(ES_CHANGED | ES_COMMIT_FAILED);
  if (side == NEW_ROW_ALONE) {
    v->rowsInView = 0;
    v->currentRow = 0;
  } else if (side == NEW_ROW_AFTER_CURSOR && v->currentRow > 0) {
    --v->currentRow;  // the cursor's record was the row above
  }
  // The cursor's record takes the new row's place: the next move towards it re-reads it.
  v->bookEndState = side == NEW_ROW_BEFORE_CURSOR ? 2 : side == NEW_ROW_AFTER_CURSOR ? 1 : 0;
  RefreshCount(v);
  SizeTableView(v, v->clientWidth, v->clientHeight);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  UpdateScrollBars(v);
  ShowRecordStatus(v);
}

}  // namespace

const ZqeValCheckDesc* Validity(TVWindow* v, WORD field) {
  if (!v->link || !v->link->validityChecks) return nullptr;
  for (DWORD i = 0; i < v->link->validityCheckCount; ++i)
    if (v->link->validityChecks[i] && v->link->validityChecks[i]->fieldNum == field) return v->link->validityChecks[i];
  return nullptr;
}

namespace {

bool IsDbase(TVWindow* v) { return v->link && lstrcmpiA(v->link->cursorProps.tableType, "DBASE") == 0; }
bool IsNative(TVWindow* v) { return v->link && lstrcmpiA(v->link->cursorProps.tableType, "VANDREL") == 0; }

// The record's row, or the whole view for other drivers.
void RepaintCurrentRecord(TVWindow* v) {
  if (!v->window) return;
  if (IsNative(v)) {
    RECT r = RowRect(v, v->currentRow, true);
    InvalidateRect(v->window, &r, FALSE);
  } else {
    RefreshFromTable(v);
  }
}

void PutOnValidRecord(TVWindow* v) {
  RefreshCount(v);
  if (RecordCount(v) != 0) ResyncCursor(v);
}

// A record that went past an end of the range it was edited in is re-read by the next move
// towards that end. An answer of 2 means no end could be compared (the record stood first or
// last, so one end is missing) and leaves the state alone: taking it for "past the last end"
// would keep the next move on the record just posted.
void SetBookEnds(TVWindow* v, bool appended) {
  if (!v->link) return;
  int check = FMcheckBookEnds(v->link);
  if (!v->link->cursorProps.indexed)
    v->bookEndState = appended ? 1 : 2;
  else if (check < 0)
    v->bookEndState = 1;
  else if (check == 1)
    v->bookEndState = 2;
}

bool ViewIsReadOnly(TVWindow* v) {
  // Rights of read only (a password that reads only) beside the table's own read-only state.
  return v->link->cursorProps.rights == 1 || FMisReadOnly(v->link);
}

bool AnyColumnEditable(TVWindow* v) {
  for (LONG i = 0; i < v->columnCount; ++i)
    if (ColumnEditable(v, i)) return true;
  return false;
}

// Pending mouse messages of the desktop and key messages of the view, typed while the lock
// was being asked for.
// Clicks made while the lock was pending are not applied to the record. Keys typed meanwhile
// are what the user goes on typing into the record once it is locked: they stay queued, and go
// only when the lock failed (each would otherwise try the lock again behind its own error box).
void DiscardPendingInput(TVWindow* v, bool locked) {
  MSG m;
  if (v->desktop)
    while (PeekMessageA(&m, v->desktop, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
    }
  if (locked) return;
  while (PeekMessageA(&m, v->window, WM_KEYDOWN, 0x0108, PM_REMOVE)) {
  }
}

}  // namespace

bool IsMemo(const ZqeFieldDesc& d) { return d.type == ZQE_FLD_BLOB && (d.subType == 22 || d.subType == 24); }

bool ColumnEditable(TVWindow* v, LONG column) {
  if (column < 0 || column >= v->columnCount) return false;
  const TVColumn& c = v->columns[column];
  return c.selectable && c.fieldNumber != 0;
}

// ---- Edit mode ------------------------------------------------------------------------------------
int BeginEdit(TVWindow* v) {
  if (InEditMode(v)) return 0;
  if (ViewIsReadOnly(v)) return ReportViewError(v, TV_TABLE_READ_ONLY);
  if ((v->viewState & VS_READ_ONLY) || !AnyColumnEditable(v)) return ReportViewError(v, TV_ALL_READ_ONLY);
  v->modeFlags |= TV_MODE_EDIT;
  ShowRecordStatus(v);
  NotifyParentCommand(v, 4);
  if (TableIsEmpty(v)) AppendRecord(v);
  RefreshFromTable(v);
  if (v->child && ColumnEditable(v, v->currentColumn)) SendMessageA(v->child, FVM_SET_EDITABLE, 1, 0);
  PostDesktop(v);
  return 0;
}

int EndEdit(TVWindow* v) {
  if (!InEditMode(v)) return 0;
  int r = PostIfLocked(v);
  if (r) {
    PostDesktop(v);
    return r;
  }
  if (!v->link || !v->link->filter) Engine().endRecordEdits(v->cursor);
  v->modeFlags &= ~TV_MODE_EDIT;
  ShowRecordStatus(v);
  if (v->child) SendMessageA(v->child, FVM_SET_EDITABLE, 0, 0);
  NotifyParentCommand(v, 5);
  PostDesktop(v);
  return 0;
}

void ToggleEditMode(TVWindow* v) {
  bool entering = !InEditMode(v);
  if (entering)
    BeginEdit(v);
  else
    EndEdit(v);
  SetMenuFlag(7394, entering ? MFLAG_CHECKED : 0);
  SetMenuFlag(7410, entering ? 0 : MFLAG_CHECKED);
  if (APInfo* app = v->app ? v->app : AppGetInfo()) app->tableViewFlag = entering ? 1 : 0;
}

// ---- Locking ----------------------------------------------------------------------------------------
int LockRecord(TVWindow* v) {
  if (v->pendingRecord) return 0;
  if (!InEditMode(v)) return TV_NOT_IN_EDIT;
  EngineCalls& e = Engine();
  if (TableIsEmpty(v)) return AppendRecord(v);
  int r = e.getRecord(v->cursor, 0, v->record, nullptr);
  if (r) {
    RefreshFromTable(v);
    return r;
  }
  // A lock this session holds elsewhere (a form or a script's cursor on the same record).
  BOOL held = FALSE;
  if (e.isRecordLocked(v->cursor, &held) == 0 && held) return ReportViewError(v, TV_ALREADY_LOCKED);
  ClearSelection(v);
  v->pendingRecord = static_cast<BYTE*>(std::calloc(1, v->recordSize ? v->recordSize : 1));
  if (!v->pendingRecord) return ReportViewError(v, TV_OUT_OF_MEMORY);
  v->bookEndState = 0;
  if (v->link) FMbookEnds(v->link, 0);
  r = e.editCoed(v->cursor, v->pendingRecord);
  DiscardPendingInput(v, r == 0);
  if (r == 0) {
    ShowRecordStatus(v);
    RepaintCurrentRecord(v);
    return 0;
  }
  FreeEditBuffer(v);
  if (r == ZQE_LOCKEDSESSION) return ReportViewError(v, TV_ALREADY_LOCKED);
  // The engine's text (the user who holds the lock) is taken before the message box: the box's
  // loop repaints the view and counts its records, and the engine forgets a failure at its next
  // call. It is shown after the box.
  APInfo* app = v->app ? v->app : AppGetInfo();
  OpenErrorStack(app);
  ReportViewError(v, r);
  char text[256] = "";
  APloadStringA(nullptr, 10396, text, sizeof text);
  MessageBoxA(v->window, text, "Vandrel", MB_OK);
  CloseErrorStack(app);
  if (r == ZQE_DELETED) RefreshFromTable(v);
  return r;
}

// ---- Committing the field --------------------------------------------------------------------------
namespace {

// Today (and the time of day in milliseconds) as the engine counts them: days from the first of
// January of the year 1, in local time.
LONG Today(LONG* ms) {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  const time_t seconds = now + local.tm_gmtoff;
  if (ms) *ms = LONG((seconds % 86400) * 1000);
  return LONG(719163 + seconds / 86400);  // 1 January 1970 is day 719163
}

// The validity limit a value broke, as the column shows values: "today" and "now" come from the
// clock, a BCD limit is made a number first. False when it cannot be told.
bool LimitText(const TVColumn& c, const ZqeValCheckDesc& check, bool minimum, char* out) {
  const WORD kind = minimum ? check.hasMin : check.hasMax;
  const BYTE* stored = minimum ? check.minValue : check.maxValue;
  union {
    BYTE raw[256];
    double d;
    LONG l;
  } value;
  std::memset(&value, 0, sizeof value);
  if (kind == ZQE_VCHK_NONE) return false;
  if (kind >= ZQE_VCHK_TODAY) {
    LONG ms = 0;
    const LONG day = Today(&ms);
    if (c.desc.type == ZQE_FLD_DATE)
      value.l = day;
    else if (c.desc.type == ZQE_FLD_TIME)
      value.l = ms;
    else if (c.desc.type == ZQE_FLD_TIMESTAMP)
      value.d = double(day) * 86400000.0 + (kind == ZQE_VCHK_TODAY ? 0 : ms);
    else
      return false;
  } else if (c.desc.type == ZQE_FLD_BCD) {
    if (Engine().bcdToFloat(reinterpret_cast<const ZqeBcd*>(stored), &value.d) != 0) return false;
  } else {
    std::memcpy(value.raw, stored, sizeof value.raw);
  }
  return FormatFieldValue(c.desc, WORD(c.props.format), &value, out, 256, nullptr) == 0 && out[0];
}

}  // namespace

int StoreFieldText(TVWindow* v, LONG column, const char* text) {
  const TVColumn& c = v->columns[column];
  if (c.desc.type == 0 || !c.selectable) return TV_CANNOT_EDIT_FIELD;
  const ZqeValCheckDesc* check = Validity(v, c.fieldNumber);
  BYTE value[512];
  std::memset(value, 0, sizeof value);
  const void* put = nullptr;
  if (text[0]) {
    int r = ParseFieldText(c.desc, WORD(c.props.format), text, value, v->desktop);
    if (r) {
      APInfo* app = v->app ? v->app : AppGetInfo();
      if (app && !(v->style & TV_STYLE_DIALOG_BITS)) {
        OpenErrorStack(app);
        LogErrorStack(app, DWORD(r), 1);
        CloseErrorStack(app);
      }
      return r;
    }
    put = value;
  } else if (IsDbase(v) && check) {
    if (check->required) return ReportViewError(v, ZQE_REQUIRED);
  }
  int r = FPputField(v->link, c.fieldNumber, v->pendingRecord, put);
  if (r == 0) return 0;
  if ((r == ZQE_MINVALERR || r == ZQE_MAXVALERR) && check) {
    char limit[256] = "";
    if (LimitText(c, *check, r == ZQE_MINVALERR, limit)) {
      MessageBeep(MB_OK);
      return ReportViewErrorWithText(v, r, r == ZQE_MINVALERR ? 10156 : 10157, limit);
    }
  }
  return ReportViewError(v, r);
}

int CommitFieldEdit(TVWindow* v) {
  LONG column = v->currentColumn;
  if (column < 0 || column >= v->columnCount) return 0;
  const TVColumn& c = v->columns[column];
  if (c.fieldNumber == 0) {
    v->editorFlags &= ~DWORD(ES_COMMIT_FAILED);
    return 0;
  }
  bool newUnchanged = (v->viewFlags & (RS_INSERTED | RS_CHANGED)) == RS_INSERTED;
  if (!newUnchanged && InEditMode(v) && !(v->editorFlags & ES_CHANGED) && ColumnEditable(v, column) &&
      c.desc.type != ZQE_FLD_BLOB) {
    const ZqeValCheckDesc* check = Validity(v, c.fieldNumber);
    if (check && check->required) {
      WORD blank = 0;
      Engine().getField(v->cursor, c.fieldNumber, v->pendingRecord ? v->pendingRecord : v->record, nullptr, &blank);
      if (blank && LockRecord(v) == 0) {
        OpenEditor(v);
        v->editorFlags |= ES_CHANGED;
        v->viewFlags |= RS_CHANGED;
      }
    }
  }
  if (!v->pendingRecord || !v->child || !(v->editorFlags & ES_CHANGED)) return 0;
  v->editorFlags |= ES_COMMITTING;
  int r = 0;
  if (c.desc.type == ZQE_FLD_BLOB) {
    ViewerRecordArgs args{v->link, v->pendingRecord};
    r = int(SendMessageA(v->child, FVM_WRITE_VALUE, 0, (LPARAM)&args));
  } else {
    char text[256] = "";
    GetWindowTextA(v->child, text, sizeof text);
    const ZqeValCheckDesc* check = Validity(v, c.fieldNumber);
    if (check && check->picture[0] && text[0]) {
      char out[PIX_TEXT_LIMIT + 1] = "";
      DWORD mode = v->link && (v->link->linkOptions & 0x1000) ? 10 : 9;
      int m = pixMatchPicture(ViewLd(v), check->picture, out, text, mode, TRUE);
      if (m != 0) {
        r = ReportViewError(v, TV_PICTURE_FAILS);
      } else {
        SetWindowTextA(v->child, out);
        lstrcpynA(text, out, sizeof text);
      }
    }
    const ZqeValCheckDesc* lookup = Validity(v, c.fieldNumber);
    if (r == 0 && text[0] && lookup && lookup->lookupType && lookup->lookupTable[0]) {
      char table[261] = "";
      if (VNMfullNameOf2nd(v->session, v->logicalName, lookup->lookupTable, table) != 0)
        lstrcpynA(table, lookup->lookupTable, sizeof table);
      r = FillService(v->session, table, &c.desc, text, WORD(c.props.format), LookupCB, v);
      if (r) ReportViewError(v, r);
    } else if (r == 0) {
      r = StoreFieldText(v, column, text);
    }
  }
  v->editorFlags &= ~DWORD(ES_COMMITTING);
  if (r) {
    v->editorFlags |= ES_COMMIT_FAILED;
    return r;
  }
  SendMessageA(v->child, FVM_END_CHANGE, 0, 0);
  v->editorFlags &= ~DWORD(ES_CHANGED | ES_COMMIT_FAILED);
  if (v->style & TV_STYLE_DIALOG) return 0;
  if (!IsMemo(c.desc) && !(v->editorFlags & ES_FIELD_VIEW)) CloseEditor(v);
  return 0;
}

int BlankField(TVWindow* v, LONG column) {
  if (column < 0 || column >= v->columnCount || v->columns[column].fieldNumber == 0) return 0;
  int r = LockRecord(v);
  if (r) return r;
  r = Engine().putField(v->cursor, v->columns[column].fieldNumber, v->pendingRecord, nullptr);
  if (r) return ReportViewError(v, r);
  v->viewFlags |= RS_CHANGED;
  return 0;
}

// ---- Posting --------------------------------------------------------------------------------------
int CommitRecord(TVWindow* v, DWORD flags) {
  if (!v->pendingRecord) return 0;
  bool inserted = v->viewFlags & RS_INSERTED, changed = v->viewFlags & RS_CHANGED;
  if ((flags & POST_CLOSE_BLANK) && inserted && !changed) {
    bool appended = v->viewFlags & RS_APPENDED;
    if (HasNewRow(v)) {
      DiscardNewRow(v);
    } else {
      DeleteRecord(v, false);
      if (v->link) SetBookEnds(v, appended);
    }
    ShowStatusMessage(v, 10142, 1);
    return 0;
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  EngineCalls& e = Engine();
  WORD moved = 0;
  int r;
  const bool newRow = HasNewRow(v);
  if (newRow) {
    // A new record is written now, under the table's key: a key that is taken is refused and
    // the row stays as typed, to be corrected or cancelled. The cursor stands on the record
    // written, which is locked again when the post keeps the lock.
    r = e.insertRecord(v->cursor, 0, v->pendingRecord);
    if (r == 0) {
      v->newRowSide = 0;
      moved = 1;  // the record sits where its key puts it
      if (flags & POST_KEEP_LOCK) r = e.editCoed(v->cursor, v->pendingRecord);
    }
  } else {
    r = e.commitCoed(v->cursor, (flags & POST_QUIET_ENDS) ? 0 : 1, (flags & POST_KEEP_LOCK) ? 1 : 0, &moved);
    if (r == COED_ERR_RETRY)
      r = e.commitCoed(v->cursor, (flags & POST_QUIET_ENDS) ? 0 : 1, (flags & POST_KEEP_LOCK) ? 1 : 0, &moved);
  }
  SetCursor(old);
  if (newRow && r && !v->newRowSide) {
    // Written, but the lock it was to keep could not be had: the post itself stands.
    ReportViewError(v, r);
    r = 0;
    flags &= ~DWORD(POST_KEEP_LOCK);
  }
  if (r == ZQE_DELETED) {
    CancelRecord(v);
    return ReportViewError(v, r);
  }
  if (r) {
    v->viewFlags |= RS_POST_FAILED;
    APInfo* app = v->app ? v->app : AppGetInfo();
    if (!app || !ExistErrorStack(app)) MessageBeep(MB_OK);
    return ReportViewError(v, r);
  }
  if (changed) v->viewState |= VS_MODIFIED;
  if (v->link) bioCloseOpenBlobs(reinterpret_cast<void*>(uintptr_t(v->cursor)), v->pendingRecord);
  if (!(flags & POST_KEEP_LOCK)) {
    FreeEditBuffer(v);
    ShowStatusMessage(v, 10143, 1);
    ShowRecordStatus(v);
  } else {
    ShowStatusMessage(v, 10144, 1);
  }
  LONG rows = v->rowsInView;
  PutOnValidRecord(v);
  if (rows != v->rowsInView || moved)
    RefreshFromTable(v);
  else
    RepaintCurrentRecord(v);
  v->viewFlags &= ~DWORD(RS_INSERTED | RS_CHANGED | RS_APPENDED | RS_POST_FAILED);
  if (!(flags & POST_QUIET_ENDS)) {
    if (v->link && v->link->cursorProps.indexed) SetBookEnds(v, false);
  } else {
    v->bookEndState = 0;
  }
  if ((flags & POST_KEEP_LOCK) && v->link) FMbookEnds(v->link, 0);
  return 0;
}

// A closed new row that was never written keeps the re-read of the neighbour that took its
// place, for the move that follows; any other post clears it.
int PostBeforeMove(TVWindow* v) {
  if (!v->pendingRecord) return 0;
  const bool blankNewRow = HasNewRow(v) && !(v->viewFlags & RS_CHANGED);
  int r = CommitFieldEdit(v);
  if (!r) r = CommitRecord(v, POST_CLOSE_BLANK);
  if (r || !blankNewRow || v->pendingRecord) v->bookEndState = 0;
  return r;
}

int PostIfLocked(TVWindow* v) {
  int r = PostBeforeMove(v);
  v->bookEndState = 0;
  return r;
}

int PostOrCancel(TVWindow* v) {
  if (!v->pendingRecord) return 0;
  if (PostIfLocked(v)) return CancelRecord(v);
  return 0;
}

int PostAndUnlock(TVWindow* v) {
  int r = CommitFieldEdit(v);
  if (!r) r = CommitRecord(v, 0);
  v->bookEndState = 0;
  return r;
}

int PostThenUnlock(TVWindow* v) {
  int r = CommitFieldEdit(v);
  if (!r) r = CommitRecord(v, POST_QUIET_ENDS | POST_KEEP_LOCK);
  if (!r) r = CommitRecord(v, 0);
  return r;
}

bool IsLoneBlankRecord(TVWindow* v) {
  return v->pendingRecord && (v->viewFlags & (RS_INSERTED | RS_CHANGED)) == RS_INSERTED &&
         (HasNewRow(v) ? v->newRowSide == NEW_ROW_ALONE : RecordCount(v) == 1);
}

bool IsRecordBlank(TVWindow* v) {
  // A new row not yet written is its edit buffer.
  BYTE* record = HasNewRow(v) ? v->pendingRecord : v->record;
  ZqeRecProps props{};
  if (!HasNewRow(v) && (Engine().getRecord(v->cursor, 0, v->record, &props) != 0 || props.deleted)) return false;
  for (LONG i = v->hasRecordNumberColumn ? 1 : 0; i < v->columnCount; ++i) {
    if (v->columns[i].fieldNumber == 0) continue;
    WORD blank = 0;
    if (Engine().getField(v->cursor, v->columns[i].fieldNumber, record, nullptr, &blank) != 0 || !blank) return false;
  }
  return true;
}

// ---- Inserting and appending -----------------------------------------------------------------------
namespace {

int NewRecord(TVWindow* v, bool append) {
  if (!InEditMode(v)) return append ? int(TV_NOT_IN_EDIT) : ReportViewError(v, TV_NOT_IN_EDIT);
  if (!append && TableIsEmpty(v)) append = true;
  UINT status = append ? 10148 : 10147;
  if (v->pendingRecord && (v->viewFlags & (RS_INSERTED | RS_CHANGED)) == RS_INSERTED) {
    GoToFirstSelectable(v);
    ShowStatusMessage(v, status, 1);
    return 0;
  }
  if (!TableIsEmpty(v)) {
    int r = PrepareMove(v, true, v->currentColumn);
    if (r) return r;
  } else {
    CloseEditor(v);
  }
  EngineCalls& e = Engine();
  v->pendingRecord = static_cast<BYTE*>(std::calloc(1, v->recordSize ? v->recordSize : 1));
  int r = v->pendingRecord ? int(e.initRecord(v->cursor, v->pendingRecord)) : int(TV_OUT_OF_MEMORY);
  if (r) {
    ReportViewError(v, r);
    FreeEditBuffer(v);
    FinishMove(v);
    return r;
  }
  v->bookEndState = 0;
  if (v->link) FMbookEnds(v->link, 1);
  // The new record is only the edit buffer until it is posted; it is drawn at the current row.
  // An insert puts it before the current record, an append after the last one.
  if (TableIsEmpty(v)) {
    v->newRowSide = NEW_ROW_ALONE;
    v->currentRow = 0;
  } else if (append) {
    e.setToEnd(v->cursor);
    v->newRowSide = e.priorRecord(v->cursor, 0, v->record, nullptr) == 0 ? NEW_ROW_AFTER_CURSOR : NEW_ROW_ALONE;
    v->number = 0;
  } else {
    v->newRowSide = NEW_ROW_BEFORE_CURSOR;
  }
  v->viewFlags = RS_INSERTED | (append ? RS_APPENDED : 0);
  RefreshCount(v);
  if (v->rowsInView <= 0) v->rowsInView = 1;
  SizeTableView(v, v->clientWidth, v->clientHeight);
  if (append) {
    v->currentRow = v->rowsInView - 1;
    FitRows(v);
  }
  RepaintRows(v);
  UpdateScrollBars(v);
  FinishMove(v);
  GoToFirstSelectable(v);
  ShowStatusMessage(v, status, 1);
  ShowRecordStatus(v);
  NotifyParent(v, append ? TVN_APPENDED : TVN_INSERTED);
  return 0;
}

}  // namespace

int InsertRecord(TVWindow* v) { return NewRecord(v, false); }
int AppendRecord(TVWindow* v) { return NewRecord(v, true); }

// ---- Deleting ---------------------------------------------------------------------------------------
int DeleteRecord(TVWindow* v, bool confirm) {
  if (!InEditMode(v)) return ReportViewError(v, TV_NOT_IN_EDIT);
  if (TableIsEmpty(v)) return ReportViewError(v, TV_TABLE_EMPTY);
  if (HasNewRow(v)) {
    // A new row not yet written: deleting it gives up the buffer; no stored record is touched.
    bioCloseOpenBlobs(reinterpret_cast<void*>(uintptr_t(v->cursor)), v->pendingRecord);
    CloseEditor(v);
    HideMarker(v);
    DiscardNewRow(v);
    FinishMove(v);
    if (TableIsEmpty(v) && confirm) AppendRecord(v);
    return 0;
  }
  EngineCalls& e = Engine();
  bool undelete = false;
  if (v->link && v->link->cursorProps.softDeletes) {
    ZqeRecProps props{};
    if (e.getRecord(v->cursor, 0, v->record, &props) == 0) undelete = props.deleted != 0;
  }
  bool newUnchanged = v->pendingRecord && (v->viewFlags & (RS_INSERTED | RS_CHANGED)) == RS_INSERTED;
  if (v->pendingRecord) {
    if (v->link && (v->link->linkOptions & 0x0200) && !newUnchanged) {
      int r = PostThenUnlock(v);
      if (r) return r;
    } else {
      bioCloseOpenBlobs(reinterpret_cast<void*>(uintptr_t(v->cursor)), v->pendingRecord);
    }
  }
  int r = PrepareMove(v, false, v->currentColumn);
  if (r) return r;
  DWORD seq = GetSequenceNumber(v);
  if ((v->style & TV_STYLE_DIALOG) && !IsQuiet(v)) {
    LONG allow = 1;
    SendMessageA(v->parent, TVN_CAN_DELETE, WPARAM(seq), (LPARAM)&allow);
    if (!allow) {
      FinishMove(v);
      return 0;
    }
  }
  if (undelete) {
    r = e.undeleteRecord(v->cursor);
  } else if (confirm && (v->style & TV_STYLE_WINDOW)) {
    r = int(ConfirmDeleteRecord(v->desktop, v->cursor, v->record));
  } else {
    r = e.deleteRecord(v->cursor, nullptr);
  }
  if (r) {
    ReportViewError(v, r);
    FinishMove(v);
    return r;
  }
  if (v->pendingRecord) e.undoCoed(v->cursor);  // the lock of a record that is gone
  if (!newUnchanged) v->viewState |= VS_MODIFIED;
  FreeEditBuffer(v);
  v->viewFlags = 0;
  v->number = 0;
  LONG rows = v->rowsInView;
  RefreshCount(v);
  if (RecordCount(v) != 0) {
    ResyncCursor(v);
  } else {
    v->rowsInView = 0;
    v->currentRow = 0;
  }
  SizeTableView(v, v->clientWidth, v->clientHeight);
  if (v->currentRow >= v->rowsInView && v->rowsInView > 0) v->currentRow = v->rowsInView - 1;
  if (rows != v->rowsInView && v->window) InvalidateRect(v->window, nullptr, FALSE);
  RepaintRows(v);
  UpdateScrollBars(v);
  FinishMove(v);
  NotifyParent(v, TVN_DELETED, LPARAM(seq));
  if (TableIsEmpty(v) && confirm) AppendRecord(v);
  return 0;
}

// ---- Cancelling ---------------------------------------------------------------------------------
int CancelRecord(TVWindow* v) {
  if (!InEditMode(v)) return TV_NOT_IN_EDIT;
  if (!v->pendingRecord || IsLoneBlankRecord(v)) return 0;
  bool inserted = v->viewFlags & RS_INSERTED;
  EngineCalls& e = Engine();
  if (inserted) {
    // The leaving phase without its checks: nothing is committed or posted.
    v->targetColumn = v->currentColumn;
    CloseEditor(v);
    HideMarker(v);
    v->previousColumn = v->currentColumn;
    v->previousRow = v->currentRow;
  }
  bool fieldView = v->editorFlags & ES_FIELD_VIEW;
  if (HasNewRow(v)) {
    // Never written: giving up the buffer is all there is to undo.
    DiscardNewRow(v);
  } else {
    int r = e.undoCoed(v->cursor);
    if (r) ReportViewError(v, r);
    FreeEditBuffer(v);
    v->viewFlags = 0;
    v->editorFlags &= ~DWORD(ES_CHANGED | ES_COMMIT_FAILED);
  }
  if (fieldView && !inserted && v->columns[v->currentColumn].desc.type != ZQE_FLD_BLOB)
    ReloadEditor(v);
  else
    CloseEditor(v);
  ShowRecordStatus(v);
  PutOnValidRecord(v);
  RefreshFromTable(v);
  ShowStatusMessage(v, 10145, 1);
  if (v->link) FMcheckBookEnds(v->link);
  if (inserted) FinishMove(v);
  if (TableIsEmpty(v)) AppendRecord(v);
  return 0;
}

int CancelFieldEdit(TVWindow* v) {
  if (!InEditMode(v) || !v->child || !(v->editorFlags & ES_CHANGED)) return 0;
  ScrollColumnIntoView(v, v->currentColumn, 0);
  v->editorFlags &= ~DWORD(ES_CHANGED | ES_COMMIT_FAILED);
  if (v->editorFlags & ES_FIELD_VIEW)
    ReloadEditor(v);
  else
    CloseEditor(v);
  return 0;
}

// ---- Ditto -------------------------------------------------------------------------------------------
int DittoField(TVWindow* v) {
  if (!InEditMode(v)) return ReportViewError(v, TV_NOT_IN_EDIT);
  if (!ColumnEditable(v, v->currentColumn)) return ReportViewError(v, TV_CANNOT_EDIT_FIELD);
  ScrollColumnIntoView(v, v->currentColumn, 0);
  if (!OpenEditor(v) || LockRecord(v) != 0) return ReportViewError(v, TV_CANNOT_DUPLICATE);
  EngineCalls& e = Engine();
  hZqeCur clone = 0;
  if (e.cloneCursor(v->cursor, 1, 0, &clone) != 0) return ReportViewError(v, TV_CANNOT_DUPLICATE);
  int result = 0;
  BYTE* record = static_cast<BYTE*>(std::calloc(1, v->recordSize ? v->recordSize : 1));
  const TVColumn& c = v->columns[v->currentColumn];
  // The row above: the record before the cursor's, or the cursor's own above a new row
  // appended after it.
  const bool above = HasNewRow(v) && v->newRowSide == NEW_ROW_AFTER_CURSOR;
  if (!record || (above ? e.getRecord(clone, 0, record, nullptr) : e.priorRecord(clone, 0, record, nullptr)) != 0) {
    result = TV_CANNOT_DUPLICATE;
  } else if (c.desc.type == ZQE_FLD_BLOB) {
    // The viewer reads the prior record's value as it reads its own, with the link on the clone.
    ViewerRecordArgs args{v->link, record};
    const hZqeCur own = v->link->cursor;
    v->link->cursor = clone;
    const LRESULT read = v->child ? SendMessageA(v->child, FVM_READ_VALUE, 1, (LPARAM)&args) : 0;
    v->link->cursor = own;
    if (!read) {
      result = TV_CANNOT_DUPLICATE;
    } else {
      v->editorFlags |= ES_CHANGED;
      v->viewFlags |= RS_CHANGED;
    }
  } else {
    char text[256] = "";
    DWORD number = v->paintNumber;
    if (FieldTextOf(v, v->currentColumn, record, text, sizeof text) != 0) {
      result = TV_CANNOT_DUPLICATE;
    } else if (v->child) {
      SendMessageA(v->child, FVM_SET_TEXT, 0, (LPARAM)text);
      v->editorFlags |= ES_CHANGED;
      v->viewFlags |= RS_CHANGED;
    }
    v->paintNumber = number;
  }
  std::free(record);
  e.closeCursor(&clone);
  return result ? ReportViewError(v, result) : 0;
}

// ---- The viewers' notices -----------------------------------------------------------------------------
LRESULT ViewerNotice(TVWindow* v, WORD code, HWND viewer) {
  switch (code) {
    case VN_CREATING: v->child = viewer; return 0;
    case VN_BEGIN_CHANGE: {
      if (LockRecord(v) != 0) return 0;
      v->editorFlags |= ES_CHANGED;
      v->viewFlags |= RS_CHANGED;
      return 1;
    }
    case VN_FIELD_VIEW_ON: {
      v->editorFlags |= ES_FIELD_VIEW;
      const ZqeFieldDesc& d = v->columns[v->currentColumn].desc;
      if (!(v->editorFlags & ES_PERSISTENT)) ShowStatusMessage(v, IsMemo(d) ? 10146 : 10140, 3);
      ShowFieldViewPane(v);
      ClearSelection(v);
      // Typed-in text kept its format; from field view on the column's format applies.
      if ((v->editorFlags & ES_CHANGED) && v->child)
        SendMessageA(v->child, FVM_DISPLAY_WORD, WPARAM(v->columns[v->currentColumn].props.format), 0);
      if ((v->link->linkOptions & TLO_STRICT_TRANSLATION) && CurrentFieldLossy(v)) {
        MessageBeep(MB_OK);
        ReportViewError(v, TV_CHARS_NOT_SUPPORTED);
      }
      if (CoversGrid(d)) {
        v->editorFlags |= ES_COVERS;
        if (v->window) ShowScrollBar(v->window, SB_BOTH, FALSE);
      }
      PlaceEditor(v);
      NotifyParentCommand(v, 6);
      return 0;
    }
    case VN_FIELD_VIEW_OFF:
      v->editorFlags &= ~DWORD(ES_FIELD_VIEW);
      ShowFieldViewPane(v);
      if (v->editorFlags & ES_COVERS) {
        v->editorFlags &= ~DWORD(ES_COVERS);
        ShowScrollBarsAgain(v);
      }
      PlaceEditor(v);
      NotifyParentCommand(v, 7);
      return 0;
    case VN_READ_ONLY:
      if (InEditMode(v)) {
        if (!ColumnEditable(v, v->currentColumn)) ShowStatusMessage(v, 10151, 1);
      } else if (ViewIsReadOnly(v)) {
        ReportViewError(v, TV_TABLE_READ_ONLY);
      } else if ((v->viewState & VS_READ_ONLY) || !AnyColumnEditable(v)) {
        ReportViewError(v, TV_ALL_READ_ONLY);
      } else {
        ReportViewError(v, TV_NOT_IN_EDIT);
      }
      return 0;
    default: return 0;
  }
}

// ---- Hosting the editor over the current cell --------------------------------------------------------
bool OpenEditor(TVWindow* v, bool draw) {
  if (v->child) return true;
  if (v->rowsInView <= 0 || v->currentColumn < 0 || v->currentColumn >= v->columnCount) return false;
  const TVColumn& c = v->columns[v->currentColumn];
  const char* cls = ViewerClassFor(c.desc);
  if (c.fieldNumber == 0 || !cls) return false;
  bool blob = c.desc.type == ZQE_FLD_BLOB;
  ViewerCreateInfo info{};
  info.editable = InEditMode(v) && ColumnEditable(v, v->currentColumn);
  info.alignment = c.props.dataTextFlags & 0x0F;
  info.formatId = WORD(c.props.format);
  info.magnification = c.props.magnification;
  info.field = c.desc;
  info.fieldNumber = c.fieldNumber;
  info.link = v->link;
  info.desktop = v->desktop;
  if (const ZqeValCheckDesc* check = Validity(v, c.fieldNumber)) lstrcpynA(info.picture, check->picture, sizeof info.picture);
  BYTE* record = v->pendingRecord ? v->pendingRecord : v->record;
  if (!v->pendingRecord) Engine().getRecord(v->cursor, 0, v->record, nullptr);
  char text[256] = "";
  bool inexact = false;
  union {
    BYTE raw[512];
    double d;
  } value;
  std::memset(&value, 0, sizeof value);
  WORD blank = 0;
  if (!blob && FPgetField(v->link, c.fieldNumber, record, &value, &blank) == 0 && !(blank & 1))
    FormatFieldValue(c.desc, WORD(c.props.format), &value, text, sizeof text, &inexact);
  info.inexactText = inexact;
  if (inexact)
    v->editorFlags |= ES_INEXACT;
  else
    v->editorFlags &= ~DWORD(ES_INEXACT);
  CellLook look = ResolveCellLook(v, c, record);
  info.textColor = blob ? c.props.dataTextColor : look.textColor;
  info.color = blob ? c.props.dataColor : look.color;
  info.fontId = c.props.dataFontId;
  RECT r = CellRect(v, v->currentRow, v->currentColumn, true);
  HWND w = CreateWindowExA(0, cls, text, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, v->window, (HMENU)VIEWER_CONTROL_ID, nullptr, &info);
  if (!w || !IsWindow(w)) {
    v->child = nullptr;
    return false;
  }
  v->child = w;
  if (blob) {
    Engine().getRecord(v->cursor, 0, v->record, nullptr);
    ViewerRecordArgs args{v->link, record};
    SendMessageA(w, FVM_READ_VALUE, info.editable ? 0 : 1, (LPARAM)&args);
  }
  SendMessageA(w, WM_SETREDRAW, draw && (v->displayFlags & TV_DISPLAY_DRAWING) ? 1 : 0, 0);
  if (draw) {
    PlaceEditor(v);
    ShowWindow(w, SW_SHOW);
    if (v->active) SetFocus(w);
    if (v->cursorOverride) SendMessageA(w, TVM_SET_CURSOR_OVERRIDE, WPARAM(v->cursorOverride), 0);
  }
  return true;
}

void PlaceEditor(TVWindow* v) {
  if (!v->child) return;
  RECT r = CellRect(v, v->currentRow, v->currentColumn, true);
  if (v->editorFlags & ES_COVERS) r = RECT{0, 0, v->clientWidth, v->clientHeight};
  MoveWindow(v->child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void ReloadEditor(TVWindow* v) {
  if (!v->child) return;
  CloseEditor(v);
  OpenEditor(v);
}

void CloseEditor(TVWindow* v) {
  if (!v->child) return;
  HWND w = v->child;
  v->child = nullptr;
  bool focus = GetFocus() == w;
  DestroyWindow(w);
  v->editorFlags &= ~DWORD(ES_CHANGED | ES_INEXACT | ES_FIELD_VIEW | ES_COMMIT_FAILED);
  if (focus && v->window) SetFocus(v->window);
  InvalidateCell(v, v->currentRow, v->currentColumn);
}

}  // namespace tablegrid
