// Commands of the table view that are not moves, edits or searches: showing deleted records,
// undeleting one, the preferred-document dialogs, lookup and move help from the menu, and the
// commands handed to the in-place editor or viewer of the current cell.
#include <cstring>

#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/fltstruct.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "tglookup.h"
#include "tgselect.h"

namespace tablegrid {

namespace {

constexpr LONG kDeletedMarkWidth = 16;
constexpr WORD kNotDeleted = 34372;

bool HasSoftDeletes(TVWindow* v) { return v->link && v->link->cursorProps.softDeletes; }

}  // namespace

int ShowDeletedRecords(TVWindow* v, int mode) {
  if (!HasSoftDeletes(v)) return TV_NO_SOFT_DELETES;
  ClearSelection(v);
  if (int r = PostIfLocked(v)) return r;
  const bool shown = (v->link->linkOptions & TLO_SHOW_DELETED) != 0;
  const bool show = mode == 0 ? true : mode == 1 ? false : !shown;
  if (show == shown) return 0;
  if (show)
    v->link->linkOptions |= TLO_SHOW_DELETED;
  else
    v->link->linkOptions &= ~DWORD(TLO_SHOW_DELETED);
  // The record-number column makes room for the deleted mark; the settings stay unchanged.
  if (v->hasRecordNumberColumn && v->columnCount > 0) {
    LONG width = LONG(v->columns[0].props.width) + (show ? kDeletedMarkWidth : -kDeletedMarkWidth);
    v->columns[0].props.width = DWORD(width > 0 ? width : 0);
    RelayoutColumns(v);
  }
  int r = FMsetRangeCursor(v->link);
  RefreshFromTable(v);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  return r;
}

int UndeleteCurrentRecord(TVWindow* v) {
  if (!HasSoftDeletes(v)) return TV_NO_SOFT_DELETES;
  if (v->rowsInView <= 0) return TV_TABLE_EMPTY;
  ZqeRecProps props{};
  EngineCalls& e = Engine();
  if (int r = e.getRecord(v->cursor, 0, v->record, &props)) return r;
  if (!props.deleted) return kNotDeleted;
  int r = e.undeleteRecord(v->cursor);
  if (r == 0) {
    ResyncCursor(v);
    RepaintRows(v);
    ShowRecordStatus(v);
  }
  return r;
}

int TableFilter(TVWindow* v) {
  if (!v->link) return TV_TABLE_EMPTY;
  ClearSelection(v);
  if (int r = PostIfLocked(v)) return r;
  // The display formats of the fields, in field order, from the columns that show them.
  std::vector<WORD> formats(v->fieldCount + 1, 0);
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber && v->columns[i].fieldNumber <= v->fieldCount)
      formats[v->columns[i].fieldNumber - 1] = WORD(v->columns[i].props.format);
  HWND owner = v->desktop ? VNMgetFocusWindow(v->desktop) : nullptr;
  if (!owner) owner = v->window;
  const bool changed = FMtableFilterDlg(nullptr, owner, v->window, v->link, formats.data(), 1) != 0;
  if (changed) {
    v->cursor = v->link->cursor;
    Engine().cursorProps(v->cursor, &v->link->cursorProps);
  }
  RefreshFromTable(v);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  return changed ? 0 : TV_USER_CANCELLED;
}

int ChoosePreferredDocument(TVWindow* v, int which) {
  static const LONG kKinds[] = {3, 4, 3, 3};
  static const UINT kTitles[] = {10120, 10121, 10122, 10123};
  static const LONG kHelp[] = {84, 88, 86, 80};
  if (which < 0 || which > 3) return 0;
  FSINFO* record = FScreateFSinfo(v->desktop, 6, 1, 0, 0);
  if (!record) return ReportViewError(v, TV_OUT_OF_MEMORY);
  if (record->types) record->types[0] = kKinds[which];
  record->curKind = 0;
  char title[128] = "";
  APloadStringA(nullptr, kTitles[which], title, sizeof title);
  record->title = title;
  record->titleOwned = 0;
  record->helpId = kHelp[which];
  lstrcpynA(record->fileName, v->preferred[which] ? v->preferred[which] : "", sizeof record->fileName);
  int r = 0;
  if (FSfileSelect(v->desktop ? v->desktop : v->window, record))
    r = int(SendMessageA(v->window, UINT(TVM_SET_PREFERRED_FORM + 2 * which), 0, (LPARAM)record->fileName));
  record->title = nullptr;
  FSdestroyFSinfo(record);
  return r ? ReportViewError(v, r) : 0;
}

int HelpCommand(TVWindow* v, bool master) {
  if (!(v->style & TV_STYLE_WINDOW)) return 0;
  if (int r = CommitFieldEdit(v)) return r;
  int r = master ? MasterLookup(v) : LookupHelp(v);
  // The refusals the help gives without reporting them are reported here, as the menu's answer.
  if (r == TV_NO_LOOKUP || r == TV_NO_MASTER_LOOKUP || r == TV_CANNOT_EDIT_FIELD) ReportViewError(v, r);
  return r;
}

LRESULT PassToCellWindow(TVWindow* v, WPARAM id) {
  if (!InEditMode(v) && (id == 30656 || (id >= 30662 && id <= 30664))) return ReportViewError(v, TV_NOT_IN_EDIT), 1;
  if (id >= 30665 && id <= 30669) {
    if (v->child) SendMessageA(v->child, 1500, id - 30665, 0);
    return 0;
  }
  if (CommitFieldEdit(v) != 0) return 1;
  if (OpenEditor(v) && v->child && SendMessageA(v->child, FVM_COMMAND_AVAILABLE, id, 1))
    SendMessageA(v->child, TV_MENU_COMMAND, id, 0);
  return 1;
}

}  // namespace tablegrid
