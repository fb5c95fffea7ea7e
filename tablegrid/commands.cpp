// Commands of the table view that are not moves, edits or searches: showing deleted records,
// undeleting one, the preferred-document dialogs, lookup and move help from the menu, the
// commands handed to the in-place editor or viewer of the current cell, and the view's
// settings of its table link: the snapshot an owner takes and puts back, and taking over
// another link's filter, range and index.
#include <cstdlib>
#include <cstring>

#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "coresvc/fsselect.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "tglookup.h"
#include "tgselect.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {

constexpr LONG kDeletedMarkWidth = 16;
constexpr WORD kNotDeleted = 34372;

bool HasSoftDeletes(TVWindow* v) { return v->link && v->link->cursorProps.softDeletes; }

}  // namespace

namespace {

// The display formats of the fields, in field order, from the columns that show them.
std::vector<WORD> FieldFormats(TVWindow* v) {
  std::vector<WORD> formats(v->fieldCount + 1, 0);
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber && v->columns[i].fieldNumber <= v->fieldCount)
      formats[v->columns[i].fieldNumber - 1] = WORD(v->columns[i].props.format);
  return formats;
}

// The record-number column makes room for the deleted marks or gives it back; the settings
// stay unchanged.
void FitDeletedMarks(TVWindow* v, bool shown) {
  if (!v->hasRecordNumberColumn || v->columnCount <= 0) return;
  LONG width = LONG(v->columns[0].props.width) + (shown ? kDeletedMarkWidth : -kDeletedMarkWidth);
  v->columns[0].props.width = DWORD(width > 0 ? width : 0);
  RelayoutColumns(v);
}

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
  FitDeletedMarks(v, show);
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

int TableFilter(TVWindow* v, WORD field) {
  if (!v->link) return TV_TABLE_EMPTY;
  ClearSelection(v);
  if (int r = PostIfLocked(v)) return r;
  std::vector<WORD> formats = FieldFormats(v);
  HWND owner = v->desktop ? VNMgetFocusWindow(v->desktop) : nullptr;
  if (!owner) owner = v->window;
  // The dialog filters the link's cursor before it closes; the grid draws nothing until it has
  // taken that cursor, since what it would read meanwhile belongs to the cursor it held.
  const DWORD drawing = v->displayFlags & TV_DISPLAY_DRAWING;
  v->displayFlags &= ~TV_DISPLAY_DRAWING;
  const bool changed =
      field ? FMfieldFilterDialog(nullptr, v->link, field, v->desktop ? v->desktop : v->window, formats.data()) != 0
            : FMtableFilterDlg(nullptr, owner, v->window, v->link, formats.data(), 1) != 0;
  if (changed) {
    v->cursor = v->link->cursor;
    Engine().cursorProps(v->cursor, &v->link->cursorProps);
  }
  v->displayFlags |= drawing;
  RefreshFromTable(v);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  if (field) return 0;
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
  if (!InEditMode(v) && (id == DESKCMD_EDIT_PASTE_LINK || (id >= DESKCMD_EDIT_PASTE_FROM && id <= 30664)))
    return ReportViewError(v, TV_NOT_IN_EDIT), 1;
  if (id >= DESKCMD_EDIT_FIRST_VERB && id <= DESKCMD_EDIT_LAST_VERB) {
    if (v->child) SendMessageA(v->child, 1500, id - DESKCMD_EDIT_FIRST_VERB, 0);
    return 0;
  }
  if (CommitFieldEdit(v) != 0) return 1;
  if (OpenEditor(v) && v->child && SendMessageA(v->child, FVM_COMMAND_AVAILABLE, id, 1))
    SendMessageA(v->child, TV_MENU_COMMAND, id, 0);
  return 1;
}

// ---- The view-settings snapshot, and taking over another link -------------------------------

struct ViewSettings {
  DWORD linkOptions;  // the show-deleted and partial-range bits are what restoring looks at
  DWORD rangeState;   // the link's marks that go with its range
  ZqeIndexDesc indexDesc;
  DWORD keyFieldCount;
  BYTE* range;  // a copy of the range values, or null
  DWORD rangeSize;
  FilterStruct* filter;  // a copy of the filter, or null
  ZqeFieldDesc* fields;  // the fields the filter was made with
  DWORD fieldCount;
};

namespace {

constexpr DWORD kRangeMarks = TLL_RANGE_VALUES | TLL_DERIVED_RANGE | TLL_LOADED_RANGE;

void FreeViewSettings(ViewSettings* s) {
  if (!s) return;
  if (s->range) fastfree(s->range);
  if (s->filter) FLfreeFilterStruct(s->filter);
  free(s->fields);
  free(s);
}

// The range and index of a link put in place of its own (a borrowed link's range is its
// source's and is left to it).
bool PutRange(TableLink* link, const ZqeIndexDesc& index, DWORD keys, const BYTE* range, DWORD size, DWORD options,
              DWORD marks) {
  BYTE* copy = nullptr;
  if (range && size) {
    if (!(copy = static_cast<BYTE*>(fastmalloc(size)))) return false;
    std::memcpy(copy, range, size);
  }
  if (link->rangeValues && !(link->openState & TLS_BORROWED)) fastfree(link->rangeValues);
  link->rangeValues = copy;
  link->rangeValuesSize = copy ? size : 0;
  link->indexDesc = index;
  link->keyFieldCount = keys;
  link->linkOptions = (link->linkOptions & ~DWORD(TLO_PARTIAL_RANGE)) | (options & TLO_PARTIAL_RANGE);
  link->linkState = (link->linkState & ~kRangeMarks) | (marks & kRangeMarks);
  return true;
}

// An old field of the snapshot's filter is the field of the same name now, else the one of
// the same number, else none.
WORD MapSnapshotField(LONG_PTR user, TableLink*, TableLink* link, WORD old) {
  const ViewSettings* s = reinterpret_cast<const ViewSettings*>(user);
  if (!s->fields || old == 0 || old > s->fieldCount) return 0;
  const char* name = s->fields[old - 1].name;
  for (DWORD i = 0; i < link->cursorProps.fields; ++i)
    if (lstrcmpiA(link->fieldDescs[i].name, name) == 0) return WORD(i + 1);
  return old <= link->cursorProps.fields ? old : 0;
}

void Reread(TVWindow* v) {
  v->cursor = v->link->cursor;
  Engine().cursorProps(v->cursor, &v->link->cursorProps);
  RefreshFromTable(v);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
}

}  // namespace

ViewSettings* TakeViewSettings(TVWindow* v) {
  TableLink* link = v->link;
  if (!link) return nullptr;
  ViewSettings* s = static_cast<ViewSettings*>(calloc(1, sizeof(ViewSettings)));
  if (!s) return nullptr;
  s->linkOptions = link->linkOptions;
  s->rangeState = link->linkState & kRangeMarks;
  s->indexDesc = link->indexDesc;
  s->keyFieldCount = link->keyFieldCount;
  bool ok = true;
  if (link->rangeValues && link->rangeValuesSize) {
    ok = (s->range = static_cast<BYTE*>(fastmalloc(link->rangeValuesSize))) != nullptr;
    if (ok) {
      std::memcpy(s->range, link->rangeValues, link->rangeValuesSize);
      s->rangeSize = link->rangeValuesSize;
    }
  }
  if (ok && link->filter) {
    s->filter = FLgetFilterStruct(link, -1);
    s->fieldCount = link->cursorProps.fields;
    s->fields = static_cast<ZqeFieldDesc*>(malloc(sizeof(ZqeFieldDesc) * (s->fieldCount ? s->fieldCount : 1)));
    ok = s->filter && s->fields;
    if (ok && s->fieldCount) std::memcpy(s->fields, link->fieldDescs, sizeof(ZqeFieldDesc) * s->fieldCount);
  }
  if (!ok) {
    FreeViewSettings(s);
    return nullptr;
  }
  return s;
}

int RestoreViewSettings(TVWindow* v, ViewSettings* s) {
  TableLink* link = v->link;
  if (!s) return 0;
  if (!link) {
    FreeViewSettings(s);
    return TV_TABLE_EMPTY;
  }
  int result = 0;
  const bool shown = (link->linkOptions & TLO_SHOW_DELETED) != 0, wanted = (s->linkOptions & TLO_SHOW_DELETED) != 0;
  if (shown != wanted && HasSoftDeletes(v)) result = ShowDeletedRecords(v, wanted ? 0 : 1);
  // The snapshot's filter, fitted to the fields as they are now (none when it held none); it
  // goes onto the cursor with the index.
  if (s->filter) {
    std::vector<WORD> formats = FieldFormats(v);
    if (WORD r = FLuserRestructureFilter(v->window, s->filter, link, MapSnapshotField, LONG_PTR(s), formats.data()))
      if (!result) result = r;
  } else if (link->filter) {
    FLdropFilterStruct(link);
  }
  // The snapshot's range and index; when the index cannot be switched back, the kept ones.
  ViewSettings kept{};
  kept.linkOptions = link->linkOptions;
  kept.rangeState = link->linkState & kRangeMarks;
  kept.indexDesc = link->indexDesc;
  kept.keyFieldCount = link->keyFieldCount;
  std::vector<BYTE> keptRange(link->rangeValues, link->rangeValues + (link->rangeValues ? link->rangeValuesSize : 0));
  if (!PutRange(link, s->indexDesc, s->keyFieldCount, s->range, s->rangeSize, s->linkOptions, s->rangeState)) {
    result = TV_OUT_OF_MEMORY;
  } else if (int r = FMswitchIndex(link, 0)) {
    ReportViewError(v, r);
    result = r;
    PutRange(link, kept.indexDesc, kept.keyFieldCount, keptRange.empty() ? nullptr : keptRange.data(),
             DWORD(keptRange.size()), kept.linkOptions, kept.rangeState);
    FMswitchIndex(link, 0);
  }
  Reread(v);
  FreeViewSettings(s);
  return result;
}

int TakeOverTableLink(TVWindow* v, WORD field, TableLink* other) {
  TableLink* link = v->link;
  if (!link || !other || other == link) return TV_TABLE_EMPTY;
  v->displayFlags &= ~TV_DISPLAY_DRAWING;
  ClearSelection(v);
  int result = PostIfLocked(v);
  if (!result) {
    const bool shown = (link->linkOptions & TLO_SHOW_DELETED) != 0;
    const bool theirs = (other->linkOptions & TLO_SHOW_DELETED) != 0;
    result = FMinheritFilter(link, other, 1, 1);  // takes their show-deleted bit too
    if (shown != theirs) FitDeletedMarks(v, theirs);
    if (!result) result = FMswitchIndex(link, 0);
    Reread(v);
    // To the other cursor's record and the column of the field.
    if (!result && other->cursor) result = SyncToCursor(v, field, other->cursor);
  }
  v->displayFlags |= TV_DISPLAY_DRAWING;
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  if (v->child) InvalidateRect(v->child, nullptr, FALSE);
  return result;
}

// ---- Saving a live query view ---------------------------------------------------------------

int SaveLiveQueryView(TVWindow* v, bool ask, char* name) {
  if (!v->link || !(v->link->linkOptions & TLO_QUERY_KINDS) || !v->statement) return TV_NOT_LIVE_QUERY_VIEW;
  EngineCalls& e = Engine();
  char ansi[MAX_PATH + 1] = "", oem[MAX_PATH + 1] = "";  // the engine writes names of 260 and their end
  int r = 0;
  if (ask) {
    FSINFO* record = FScreateFSinfo(v->desktop, 6, 1, 0, 0);
    if (!record) return ReportViewError(v, TV_OUT_OF_MEMORY);
    if (record->types) record->types[0] = FILEOBJ_TABLES;
    record->curKind = 0;
    char title[128] = "";
    APloadStringA(nullptr, 10013, title, sizeof title);
    record->title = title;
    record->titleOwned = 0;
    record->helpId = 263;
    if (!FSfileSave(v->desktop ? v->desktop : v->window, record) || !record->fileName[0]) {
      r = TV_USER_CANCELLED;
    } else {
      char chosen[MAX_PATH] = "";
      lstrcpynA(chosen, record->fileName, sizeof chosen);
      if (VNMfullPathname(v->session, chosen, ansi) != 0) lstrcpynA(ansi, chosen, sizeof ansi);
      CharToOemA(ansi, oem);
    }
    record->title = nullptr;
    FSdestroyFSinfo(record);
  } else {
    char type[32] = "";
    r = e.qryGetAnswer(v->statement, oem, type, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!r && !oem[0]) r = TV_BAD_FILE_NAME;
    if (!r) OemToCharA(oem, ansi);
  }
  if (r) return r == TV_USER_CANCELLED ? r : ReportViewError(v, r);
  // The driver follows the extension: a native or a dBASE table, else the engine's choice.
  const char* dot = std::strrchr(ansi, '.');
  const char* slash = std::strrchr(ansi, '\\');
  const char* extension = dot && (!slash || dot > slash) ? dot + 1 : "";
  const char* driver = VNMmatchFileObjExtension(11, extension)   ? "VANDREL"
                       : VNMmatchFileObjExtension(12, extension) ? "DBASE"
                                                                 : nullptr;
  hZqeCur clone = 0;
  if ((r = e.cloneCursor(v->cursor, 1, 0, &clone)) == 0) {
    r = e.qryInstantiate(v->statement, clone, oem, driver, 1, nullptr);
    e.closeCursor(&clone);
  }
  if (r) return ReportViewError(v, r);
  if (name) lstrcpynA(name, ansi, MAX_PATH);
  FileSystemNotifyChange(v->desktop, 1, 0, ansi);
  return 0;
}

}  // namespace tablegrid
