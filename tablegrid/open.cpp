// Binding a table to a view and releasing it: the numbered open steps, whose number the
// window keeps so that release undoes exactly what opening reached; the engine's change
// call-backs and the refreshes they post; the record count; the error texts of the view.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "tgdesign.h"
#include "tgole.h"
#include "tgedit.h"
#include "tglookup.h"
#include "tgsearch.h"
#include "tgview.h"

namespace tablegrid {

namespace {

int gFailStep = -1;

// Whether a test asked step n to fail.
bool Injected(int step) { return gFailStep == step; }

void SetState(HWND window, LONG state) { SetWindowLongPtrA(window, TV_WORD_STATE, state); }

char* NewBuffer(DWORD size) { return static_cast<char*>(calloc(1, size)); }

DWORD WINAPI TableChanged(DWORD, ULONG_PTR client, void*) {
  TVWindow* v = reinterpret_cast<TVWindow*>(client);
  if (!(v->modeFlags & (TV_MODE_TABLE_REFRESHING | TV_MODE_TABLE_REFRESH_POSTED))) {
    v->modeFlags |= TV_MODE_TABLE_REFRESH_POSTED;
    PostMessageA(v->window, TVM_REFRESH, 0, 0);
  }
  return 0;
}

DWORD WINAPI RecordNumbersChanged(DWORD, ULONG_PTR client, void*) {
  TVWindow* v = reinterpret_cast<TVWindow*>(client);
  if (!(v->modeFlags & (TV_MODE_NUMBERS_REFRESHING | TV_MODE_NUMBERS_REFRESH_POSTED))) {
    v->modeFlags |= TV_MODE_NUMBERS_REFRESH_POSTED;
    PostMessageA(v->window, TVM_REFRESH_RECORD, 0, 0);
  }
  return 0;
}

// Opens or adopts the table of the bind record (step 2).
int OpenOrAdopt(TVWindow* v, const TableViewBind* b) {
  EngineCalls& e = Engine();
  switch (b->kind) {
    case 0: {
      if (!b->tableName || std::strlen(b->tableName) > 259) return 33066;
      v->givenName = strdup(b->tableName);
      if (!v->givenName) return 33025;
      VNMlogicalName(v->session, b->tableName, v->logicalName);
      return VNMopenDBandTableEx(v->session, v->logicalName[0] ? v->logicalName : b->tableName, nullptr, &v->database,
                                 &v->cursor, 0, 0, LONG(b->askPassword));
    }
    case 1:
    case 2:
    case 4: {
      if (!b->cursor) return 33026;
      // Not built: engine call 866 (the database of a cursor); the view adopts the cursor
      // without a database of its own and closes only the cursor.
      v->cursor = b->cursor;
      if (b->kind != 1) {
        if (b->queryText && !(v->queryText = strdup(b->queryText))) return 33025;
        v->statement = b->statement;
        v->queryWord1 = b->queryWord1;
        v->queryWord2 = b->queryWord2;
        if (b->kind == 4 && b->live == 0) v->queryViewFlag = 1;
      }
      ZqeCursorProps p;
      if (!v->logicalName[0] && e.cursorProps(v->cursor, &p) == 0) lstrcpynA(v->logicalName, p.tableName, 261);
      return 0;
    }
    default: return 33026;
  }
}

// Takes the table's name from the engine into the logical name (step 3).
int TakeTableName(TVWindow* v) {
  if (VNMisServer(v->session, v->database)) return 0;
  char name[262] = "";
  WORD length = 0;
  if (Engine().getProp(v->cursor, 0x50004, name, 261, &length) != 0 || !name[0]) return 0;
  char ansi[262];
  VNMoemToAnsi(name, ansi);
  if (v->logicalName[0]) {
    const char* file = ansi;
    for (const char* p = ansi; *p; ++p)
      if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
    char* at = v->logicalName;
    for (char* p = v->logicalName; *p; ++p)
      if (*p == '\\' || *p == '/' || *p == ':') at = p + 1;
    if (size_t(at - v->logicalName) + std::strlen(file) > 259) return 33066;
    std::strcpy(at, file);
  } else {
    VNMlogicalName(v->session, ansi, v->logicalName);
  }
  return 0;
}

int SizeBuffers(TVWindow* v) {
  ZqeCursorProps p;
  int r = Engine().cursorProps(v->cursor, &p);
  if (r) return r;
  if (p.recBufSize != v->recordSize || !v->record) {
    void* grown = realloc(v->record, p.recBufSize ? p.recBufSize : 1);
    if (!grown) return 33025;
    v->record = static_cast<BYTE*>(grown);
    v->recordSize = p.recBufSize;
  }
  if (p.bookMarkSize != v->bookmarkSize || !v->bookmarks[0]) {
    for (BYTE*& b : v->bookmarks) {
      void* grown = realloc(b, p.bookMarkSize ? p.bookMarkSize : 1);
      if (!grown) return 33025;
      b = static_cast<BYTE*>(grown);
    }
    v->bookmarkSize = p.bookMarkSize;
  }
  return 0;
}

// Step 15: settings, range, count, first record, layout, activation and status.
int FinishOpening(TVWindow* v) {
  EngineCalls& e = Engine();
  LoadViewProperties(v, nullptr, true);
  // Lookup tables are made whole when they are used; a desktop table window reads the links
  // to master tables for move help.
  BuildMasterLinks(v);
  FMsetRangeCursor(v->link);
  RefreshCount(v);
  int r = e.setToBegin(v->cursor);
  if (r) return r;
  r = e.nextRecord(v->cursor, 0, v->record, nullptr);
  if (r != 0 && r != ZQE_BOF && r != ZQE_EOF) return r;
  v->rowsInView = r == 0 ? 1 : 0;
  if (r == 0) NumberFirstRecord(v);
  if (int made = MakeDesignObjects(v)) return made;
  RelayoutColumns(v);
  v->firstVisibleColumn = v->frozenCount;
  v->scrollOffset = 0;
  v->displayFlags |= TV_DISPLAY_DRAWING;
  if (!(v->style & TV_STYLE_NOHSCROLL)) v->displayFlags |= TV_DISPLAY_HSCROLL;
  if (!(v->style & TV_STYLE_FORM)) v->displayFlags |= TV_DISPLAY_VSCROLL;
  v->markerShow = v->selectionShow = v->stripShow = 1;
  v->dragMode = -1;
  v->savedDc = SaveDC(v->dc);
  RECT client;
  GetClientRect(v->window, &client);
  if (client.right > 0 && client.bottom > 0) SizeTableView(v, client.right, client.bottom);
  if (GetFocus() == v->window) SendMessageA(v->window, WM_ACTIVATE, 1, (LPARAM)v->window);
  ShowRecordStatus(v);
  if (HeadingsAnimate(v)) {
    v->animationFrame = GRID_BITMAP_TURN_FIRST;
    SetTimer(v->window, TV_ANIMATION_TIMER, TV_ANIMATION_MS, nullptr);
  }
  return 0;
}

}  // namespace

void SetOpenFailureStep(int step) { gFailStep = step; }

int OpenBoundTable(HWND window, HWND desktop, const TableViewBind* bind) {
  HCURSOR busy = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  DWORD style = DWORD(GetWindowLongA(window, GWL_STYLE)) & 0xFFFF;
  if (!desktop) desktop = APgetDesktop(window);
  APInfo* app = AppGetInfo();
  if (app) {
    RegisterErrorCallback(app, 134, ViewErrorCB);
    OpenErrorStack(app);
  }
  int cause = 0;
  TVWindow* v = nullptr;
  auto fail = [&](int code) {
    SetCursor(busy);
    if (code == TV_PASSWORD_CANCELLED) {
      if (app) {
        ClearErrorStack(app);
        CloseErrorStackNoShow(app, nullptr);
      }
      return int(TV_PASSWORD_CANCELLED);
    }
    if (app) {
      LogErrorStack(app, DWORD(code), 1);
      LogErrorStack(app, TV_CANNOT_OPEN_TABLE, 1);
      CloseErrorStack(app);
    }
    return int(TV_CANNOT_OPEN_TABLE);
  };
  if (!bind) return fail(33026);
  if (int registered = RegisterTableViewClasses(desktop)) return fail(registered);
  LoadViewFonts(nullptr);
  if (!LoadGridCursors() || !LoadGridBitmaps()) return fail(33025);
  v = Injected(0) ? nullptr : new (std::nothrow) TVWindow{};
  if (!v) return fail(33025);
  // 1: the record and the name buffers.
  SetState(window, 1);
  SetWindowLongPtrA(window, TV_WORD_RECORD, LONG_PTR(v));
  v->logicalName = NewBuffer(261);
  v->nameBuffer2 = NewBuffer(261);
  for (char*& p : v->preferred) p = NewBuffer(261);
  if (Injected(1) || !v->logicalName || !v->nameBuffer2 || !v->preferred[0] || !v->preferred[1] || !v->preferred[2] ||
      !v->preferred[3])
    return fail(33025);
  // 2: window, desktop, session; the table.
  SetState(window, 2);
  v->window = window;
  v->parent = GetParent(window);
  v->desktop = desktop;
  v->style = style;
  v->app = app;
  RECT client;
  GetClientRect(window, &client);
  v->clientWidth = client.right;
  v->clientHeight = client.bottom;
  if (desktop) SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_SESSION, (LPARAM)&v->session);
  if (!v->session) v->session = AppGetDefaultSession();
  v->bindKind = bind->kind;
  cause = Injected(2) ? 33025 : OpenOrAdopt(v, bind);
  if (cause == TV_PASSWORD_CANCELLED) return fail(cause);
  if (cause) return fail(cause);
  EngineCalls& e = Engine();
  // 3: the table name; co-editing.
  SetState(window, 3);
  if ((cause = Injected(3) ? 33025 : TakeTableName(v)) != 0) return fail(cause);
  if ((cause = e.beginCoed(v->cursor)) != 0) return fail(cause);
  // 4: refresh tracking.
  SetState(window, 4);
  if ((cause = Injected(4) ? 33025 : e.beginRefresh(v->cursor)) != 0) return fail(cause);
  // 5: the change call-backs; a failed second registration takes the first back.
  SetState(window, 5);
  cause = Injected(5) ? 33025
                      : e.registerCallback(v->cursor, ZQE_CB_RECORDSCHANGED, ULONG_PTR(v), 0, nullptr, TableChanged);
  if (!cause && (cause = e.registerCallback(v->cursor, ZQE_CB_STRUCTCHANGED, ULONG_PTR(v), 0, nullptr,
                                            RecordNumbersChanged)) != 0)
    e.registerCallback(v->cursor, ZQE_CB_RECORDSCHANGED, 0, 0, nullptr, nullptr);
  if (cause) return fail(cause);
  // 6: the table link over the cursor.
  SetState(window, 6);
  e.setProp(v->cursor, 0x50005, 2);
  if (Injected(6)) return fail(33025);
  cause = FMcreateTableLinkFromCursor(window, v->database, v->cursor, v->logicalName, &v->link);
  if (cause) {
    FMdestroyTableLink(v->link);
    v->link = nullptr;
    return fail(cause);
  }
  // A view that is not a child of the desktop still belongs to its session: the clones of
  // its link (the locate's search cursor) open their tables through it.
  if (!v->link->session) TLsetTableSession(v->session, v->link);
  // Not built: the forms engine's table-link call-backs (FLinitTableVtable).
  // 7: query marks and the field descriptors.
  SetState(window, 7);
  if (v->bindKind == 2) {
    v->link->linkOptions |= TLO_QBE;
    v->link->qbeStatement = v->statement;
  } else if (v->bindKind == 4) {
    v->link->linkOptions |= TLO_SQL;
    v->link->sqlStatement = v->statement;
  }
  if ((v->bindKind == 2 || (v->bindKind == 4 && !v->queryViewFlag)) && v->link->cursorProps.tempTable == 0 &&
      v->link->cursorProps.tableName[0] != '_')
    v->link->linkState |= TLL_LIVE_ANSWER;
  v->fieldCount = v->link->cursorProps.fields;
  if (lstrcmpiA(v->link->cursorProps.tableType, "DBASE") == 0) {
    for (DWORD i = 0; v->link->fieldDescs && i < v->fieldCount; ++i)
      if (v->link->fieldDescs[i].subType == 25) v->link->fieldDescs[i].subType = 27;
  }
  v->fields = Injected(7) ? nullptr : static_cast<ZqeFieldDesc*>(calloc(v->fieldCount + 1, sizeof(ZqeFieldDesc)));
  if (!v->fields) return fail(33025);
  // The descriptors in the logical types, which every part of the view reads.
  cause = e.fieldDescs(v->cursor, v->fields);
  if (cause) {
    free(v->fields);
    v->fields = nullptr;
    return fail(cause);
  }
  // 8: record and bookmark buffers.
  SetState(window, 8);
  if ((cause = Injected(8) ? 33025 : SizeBuffers(v)) != 0) {
    free(v->record);
    v->record = nullptr;
    for (BYTE*& b : v->bookmarks) free(std::exchange(b, nullptr));
    return fail(cause);
  }
  // 9: the table link's record buffer.
  SetState(window, 9);
  if (!v->link->recordBuffer)
    v->link->recordBuffer = Injected(9) ? nullptr : static_cast<BYTE*>(fastmalloc(v->recordSize ? v->recordSize : 1));
  if (!v->link->recordBuffer) return fail(33025);
  // 10, 11: the work buffers.
  SetState(window, 10);
  v->work1 = Injected(10) ? nullptr : reinterpret_cast<BYTE*>(NewBuffer(256));
  if (!v->work1) return fail(33025);
  SetState(window, 11);
  v->work2 = Injected(11) ? nullptr : reinterpret_cast<BYTE*>(NewBuffer(256));
  if (!v->work2) return fail(33025);
  // 12: the columns.
  SetState(window, 12);
  v->hasRecordNumberColumn = (style & TV_STYLE_FORM) ? 0 : 1;
  v->columnCapacity = LONG(v->fieldCount) + v->hasRecordNumberColumn;
  v->columnCount = v->columnCapacity;
  v->columns = Injected(12) ? nullptr : static_cast<TVColumn*>(calloc(size_t(v->columnCapacity) + 1, sizeof(TVColumn)));
  if (!v->columns) return fail(33025);
  // 13: the selection.
  SetState(window, 13);
  v->selectionMode = 0;
  v->selectedColumns = Injected(13) ? nullptr : static_cast<LONG*>(calloc(size_t(v->columnCapacity) + 1, sizeof(LONG)));
  if (!v->selectedColumns) return fail(33025);
  // 14: the device contexts.
  SetState(window, 14);
  v->dc = GetDC(window);
  if (v->dc) SetBkMode(v->dc, TRANSPARENT);
  v->memoryDc = Injected(14) || !v->dc ? nullptr : CreateCompatibleDC(v->dc);
  if (!v->memoryDc) return fail(33025);
  // 15: settings, first record, layout.
  SetState(window, 15);
  if ((cause = Injected(15) ? 33025 : FinishOpening(v)) != 0) return fail(cause);
  // 16: open.
  SetState(window, 16);
  if (Injected(16)) return fail(33025);
  // Scroll bars the layout showed took their room from the client area while the sizes they
  // sent were not yet the view's to take: size to what is left now.
  RECT now;
  GetClientRect(window, &now);
  if (now.right != v->clientWidth || now.bottom != v->clientHeight) SizeTableView(v, now.right, now.bottom);
  if (app) CloseErrorStack(app);
  SetCursor(busy);
  return 0;
}

void CloseBoundTable(HWND window) {
  LONG state = OpenState(window);
  TVWindow* v = ViewOf(window);
  SetState(window, 0);
  SetWindowLongPtrA(window, TV_WORD_RECORD, 0);
  if (!v) return;
  DetachOleContainer(v);
  EngineCalls& e = Engine();
  if (state >= 16) {
    if (HeadingsAnimate(v)) KillTimer(window, TV_ANIMATION_TIMER);
    if (v->savedDc) RestoreDC(v->dc, v->savedDc);
    v->modeFlags &= ~TV_MODE_EDIT;
    if (v->child) DestroyWindow(v->child);
    v->child = nullptr;
  }
  if (state >= 15) {
    if (v->memoryDc) DeleteDC(v->memoryDc);
    v->memoryDc = nullptr;
  }
  if (state >= 14) free(v->selectedColumns);
  DestroyDesignObjects(v);
  if (state >= 13) FreeColumns(v);
  if (state >= 12) free(v->work2);
  if (state >= 11) free(v->work1);
  if (state >= 10 && v->link) {
    fastfree(v->link->recordBuffer);
    v->link->recordBuffer = nullptr;
  }
  if (state >= 9) {
    for (BYTE* b : v->bookmarks) free(b);
    free(v->record);
    free(v->pendingRecord);
    free(v->dragBookmark);
    v->dragBookmark = v->dropBookmark = nullptr;
  }
  if (state >= 8) free(v->fields);
  EndSearch(v);
  if (state >= 7) FMdestroyTableLink(v->link);
  if (state >= 6) {
    e.registerCallback(v->cursor, ZQE_CB_STRUCTCHANGED, 0, 0, nullptr, nullptr);
    e.registerCallback(v->cursor, ZQE_CB_RECORDSCHANGED, 0, 0, nullptr, nullptr);
  }
  if (state >= 5) e.endRefresh(&v->cursor);
  if (state >= 4) e.endCoed(&v->cursor);
  if (state >= 3) {
    e.closeCursor(&v->cursor);
    if (v->statement) v->bindKind == 4 ? e.sqlFreeStmt(v->statement) : e.qryFree(&v->statement);
    if (v->database) VNMcloseDatabase(v->session, v->database);
    VNMcloseClientDBs(v->session, window);
  }
  free(v->queryText);
  free(v->givenName);
  if (state >= 1) {
    free(v->logicalName);
    free(v->nameBuffer2);
    for (char* p : v->preferred) free(p);
  }
  delete v;
}

// ---- Record count and refresh ----------------------------------------------------------------------
bool IsServer(TVWindow* v) { return v->database && VNMisServer(v->session, v->database); }

LONG RecordCount(TVWindow* v) {
  if (v->countFlags & TV_COUNT_KNOWN) return v->recordCount;
  DWORD n = 0;
  if (Engine().recordCount(v->cursor, &n) == 0) {
    v->recordCount = LONG(n);
    v->countFlags |= TV_COUNT_KNOWN;
  }
  return LONG(n);
}

void RefreshCount(TVWindow* v) {
  bool live = IsLiveQueryView(v);
  v->countFlags &= ~TV_COUNT_KNOWN;
  if (!v->link->filter && !live) RecordCount(v);
}

LRESULT RefreshFromTable(TVWindow* v) {
  v->modeFlags &= ~TV_MODE_TABLE_REFRESH_POSTED;
  v->modeFlags |= TV_MODE_TABLE_REFRESHING;
  v->number = 0;  // records before the current one may have come or gone
  ++v->refreshes;
  ShowStatusMessage(v, 10149, 4);
  EngineCalls& e = Engine();
  // A record being edited that another user deleted meanwhile: its edit is cancelled, which
  // refreshes the view in turn.
  BOOL held = FALSE;
  if (v->pendingRecord && !(v->viewFlags & RS_INSERTED) && e.isRecordLocked(v->cursor, &held) == ZQE_DELETED) {
    v->modeFlags &= ~TV_MODE_TABLE_REFRESHING;
    CancelRecord(v);
    return 0;
  }
  LONG rowsBefore = v->rowsInView;
  RefreshCount(v);
  const bool noRecords = RecordCount(v) == 0 && (v->countFlags & TV_COUNT_KNOWN);
  if (HasNewRow(v) && (noRecords || v->newRowSide == NEW_ROW_ALONE)) {
    // The new row not yet written stays; the records it stands among may have come or gone.
    if (noRecords) {
      v->newRowSide = NEW_ROW_ALONE;
      v->rowsInView = 1;
      v->currentRow = 0;
    } else {
      e.setToEnd(v->cursor);
      v->newRowSide = e.priorRecord(v->cursor, 0, v->record, nullptr) == 0 ? NEW_ROW_AFTER_CURSOR : NEW_ROW_ALONE;
    }
  } else if (noRecords) {
    v->rowsInView = 0;
    v->currentRow = 0;
  } else {
    if (v->rowsInView == 0) {
      e.setToBegin(v->cursor);
      if (e.nextRecord(v->cursor, 0, v->record, nullptr) == 0) v->rowsInView = 1;
    } else {
      ResyncCursor(v);
    }
  }
  v->link->recordState &= ~DWORD(TLR_MOVED);
  SizeTableView(v, v->clientWidth, v->clientHeight);
  if (v->rowsInView != rowsBefore)
    InvalidateRect(v->window, nullptr, FALSE);
  else {
    RECT grid = GridRect(v, true);
    grid.top = Band(v);
    InvalidateRect(v->window, &grid, FALSE);
  }
  UpdateScrollBars(v);
  ShowRecordStatus(v);
  v->modeFlags &= ~TV_MODE_TABLE_REFRESHING;
  return 0;
}

LRESULT RefreshRecordNumbers(TVWindow* v) {
  v->modeFlags &= ~TV_MODE_NUMBERS_REFRESH_POSTED;
  v->modeFlags |= TV_MODE_NUMBERS_REFRESHING;
  v->number = 0;
  RefreshCount(v);
  ShowRecordStatus(v);
  if (TableKind(v) == 1 && v->columnCount > 0) {
    RECT r = CellRect(v, 0, 0, true);
    r.bottom = Band(v) + Pitch(v) * v->rowsInView;
    InvalidateRect(v->window, &r, FALSE);
  }
  v->modeFlags &= ~TV_MODE_NUMBERS_REFRESHING;
  return 0;
}

const BYTE kTypeCharacters[18] = {4, 0, 11, 20, 5, 6, 11, 12, 12, 10, 12, 21, 5, 10, 14, 14, 0, 0};

}  // namespace tablegrid

using namespace tablegrid;

TGAPI LONG EstimateDataWidth(const ZqeFieldDesc* field) {
  if (!field) return 0;
  if (field->type == 1) return field->length ? LONG(field->length) - 1 : 0;
  if (field->type > 17) return 0;
  return kTypeCharacters[field->type];
}

TGAPI LONG WINAPI ViewErrorCB(ErrorCallbackInfo* info) {
  DWORD low = info->code & 0xFF;
  if ((info->code & 0xFF00) != 0x8600 || low < 1 || low > 95) return 33026;
  info->text = nullptr;
  info->textModule = LONG(reinterpret_cast<LONG_PTR>(GetResourceInst()));
  if (!info->textModule) info->textModule = 1;
  info->stringId = LONG(10300 + low);
  return 0;
}
