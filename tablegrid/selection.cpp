// Block selections of a view: cells, whole columns, whole records or everything, anchored by
// two engine bookmarks; their copies to the clipboard (the view's own "Vandrel" block, text
// and a picture of the grid) and the deletion of selected records.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "maker/menuflags.h"
#include "tgselect.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {

BYTE* MarkA(TVWindow* v) { return v->bookmarks[0]; }
BYTE* MarkB(TVWindow* v) { return v->bookmarks[1]; }

void Repaint(TVWindow* v) {
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
}

// Bookmarks of the table's first and last records, on a clone.
int EndBookmark(TVWindow* v, bool last, BYTE* out) {
  EngineCalls& e = Engine();
  hZqeCur clone = 0;
  int r = e.cloneCursor(v->cursor, 1, 0, &clone);
  if (r) return r;
  r = last ? e.setToEnd(clone) : e.setToBegin(clone);
  if (!r) r = last ? e.priorRecord(clone, 0, nullptr, nullptr) : e.nextRecord(clone, 0, nullptr, nullptr);
  if (!r) r = e.getBookMark(clone, out);
  e.closeCursor(&clone);
  return r;
}

// 0 first record of the table, 2 the last, 1 inside.
LONG PositionOf(TVWindow* v, const BYTE* mark) {
  std::vector<BYTE> end(v->bookmarkSize ? v->bookmarkSize : 1);
  SHORT order = 1;
  if (EndBookmark(v, false, end.data()) == 0 &&
      Engine().compareBookMarks(v->cursor, const_cast<BYTE*>(mark), end.data(), &order) == 0 && order == 0)
    return 0;
  if (EndBookmark(v, true, end.data()) == 0 &&
      Engine().compareBookMarks(v->cursor, const_cast<BYTE*>(mark), end.data(), &order) == 0 && order == 0)
    return 2;
  return 1;
}

bool AllColumnsFlagged(TVWindow* v) {
  for (LONG i = v->hasRecordNumberColumn ? 1 : 0; i < v->columnCount; ++i)
    if (!v->selectedColumns[i]) return false;
  return true;
}

void FlagRange(TVWindow* v) {
  LONG a = v->selFirstColumn, b = v->selLastColumn;
  if (a > b) std::swap(a, b);
  for (LONG i = 0; i < v->columnCount; ++i) v->selectedColumns[i] = i >= a && i <= b && v->columns[i].fieldNumber != 0;
  if (a == 0 && v->hasRecordNumberColumn)
    for (LONG i = 0; i < v->columnCount; ++i) v->selectedColumns[i] = v->columns[i].fieldNumber != 0;
}

// A and B at the table's first and last records.
void AnchorAtEnds(TVWindow* v) {
  EndBookmark(v, false, MarkA(v));
  EndBookmark(v, true, MarkB(v));
  v->selPosA = 0;
  v->selPosB = 2;
  v->selCompare = -1;
}

}  // namespace

void ClearSelection(TVWindow* v) {
  if (v->selectionMode == 0) return;
  v->selectionMode = 0;
  if (v->selectedColumns) std::memset(v->selectedColumns, 0, sizeof(LONG) * size_t(v->columnCount));
  Repaint(v);
}

void StartRecordSelection(TVWindow* v) {
  if (v->selectionMode != 0) return;
  v->selFirstColumn = v->selLastColumn = v->currentColumn;
  Engine().getBookMark(v->cursor, MarkA(v));
  std::memcpy(MarkB(v), MarkA(v), v->bookmarkSize);
  v->selPosA = v->selPosB = PositionOf(v, MarkA(v));
  v->selCompare = 0;
}

void ExtendSelection(TVWindow* v, bool rereadB) {
  LONG previous = v->selectionMode;
  if (previous == 0) StartRecordSelection(v);
  v->selLastColumn = v->currentColumn;
  FlagRange(v);
  if (rereadB || previous == 0 || previous == 2) {
    Engine().getBookMark(v->cursor, MarkB(v));
    v->selPosB = PositionOf(v, MarkB(v));
    SHORT order = 0;
    Engine().compareBookMarks(v->cursor, MarkA(v), MarkB(v), &order);
    v->selCompare = order;
  }
  LONG earlyPos = v->selCompare <= 0 ? v->selPosA : v->selPosB;
  LONG latePos = v->selCompare <= 0 ? v->selPosB : v->selPosA;
  LONG covered = 0;
  for (LONG i = 0; i < v->columnCount; ++i) covered += v->selectedColumns[i] ? 1 : 0;
  if (AllColumnsFlagged(v))
    v->selectionMode = earlyPos == 0 && latePos == 2 ? 4 : 3;
  else if (covered == 1 && v->selCompare == 0)
    v->selectionMode = 5;
  else
    v->selectionMode = 1;
  Repaint(v);
}

int ToggleColumn(TVWindow* v, LONG column) {
  if (v->rowsInView <= 0) return ReportViewError(v, TV_TABLE_EMPTY);
  if (int r = PostIfLocked(v)) return r;
  if (column == 0) return SelectAll(v);
  if (column < 0 || column >= v->columnCount) return TV_BAD_COLUMN;
  if (v->selectionMode != 2) {
    ClearSelection(v);
    AnchorAtEnds(v);
    v->selectionMode = 2;
  }
  v->selectedColumns[column] = !v->selectedColumns[column];
  Repaint(v);
  return 0;
}

int SelectRecord(TVWindow* v) {
  if (v->rowsInView <= 0) return ReportViewError(v, TV_TABLE_EMPTY);
  if (int r = PostIfLocked(v)) return r;
  ClearSelection(v);
  LONG current = v->currentColumn;
  v->currentColumn = v->columnCount - 1;
  StartRecordSelection(v);
  v->currentColumn = 0;
  ExtendSelection(v, false);
  v->currentColumn = current;
  return 0;
}

int SelectAll(TVWindow* v) {
  if (v->rowsInView <= 0) return ReportViewError(v, TV_TABLE_EMPTY);
  if (v->selectionMode == 4) return 0;
  AnchorAtEnds(v);
  v->selFirstColumn = 0;
  v->selLastColumn = v->columnCount - 1;
  for (LONG i = 0; i < v->columnCount; ++i) v->selectedColumns[i] = v->columns[i].fieldNumber != 0;
  v->selectionMode = 4;
  Repaint(v);
  return 0;
}

// ---- Renderings -------------------------------------------------------------------------------------
WORD NativeValueSize(const ZqeFieldDesc& d) {
  if (d.type == ZQE_FLD_BLOB || d.type == 9 || d.type == 15) return 0;
  return d.length;
}

namespace {

void PlaceholderText(const ZqeFieldDesc& d, char* out, LONG size) {
  UINT id = 10110;
  switch (d.subType) {
    case 22: id = 10100; break;
    case 23:
    case 28: id = 10101; break;
    case 24: id = 10102; break;
    case 25:
    case 27: id = 10103; break;
    case 26: id = 10104; break;
    default: break;
  }
  APloadStringA(nullptr, id, out, size < 51 ? size : 51);
}

void AppendField(TVWindow* v, LONG column, const BYTE* record, std::string& text, std::vector<BYTE>& native) {
  const TVColumn& c = v->columns[column];
  char cell[512] = "";
  if (c.desc.type == ZQE_FLD_BLOB)
    PlaceholderText(c.desc, cell, sizeof cell);
  else
    FieldTextOf(v, column, const_cast<BYTE*>(record), cell, 256);
  cell[256] = 0;
  text += cell[0] ? cell : " ";
  WORD size = NativeValueSize(c.desc);
  if (!size) return;
  std::vector<BYTE> value(size_t(size) + 64, 0);
  WORD blank = 0;
  if (Engine().getField(v->cursor, c.fieldNumber, const_cast<BYTE*>(record), value.data(), &blank) != 0 || blank) {
    native.push_back(1);
    return;
  }
  native.push_back(0);
  native.insert(native.end(), value.begin(), value.begin() + size);
}

}  // namespace

bool RenderSelection(TVWindow* v, std::string& text, std::vector<BYTE>& native) {
  text.clear();
  native.clear();
  std::vector<LONG> columns;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->selectedColumns[i] && v->columns[i].fieldNumber != 0) columns.push_back(i);
  auto put16 = [&](WORD w) { native.insert(native.end(), {BYTE(w), BYTE(w >> 8)}); };
  put16(WORD(columns.size()));
  native.insert(native.end(), 4, 0);  // the record count, written at the end
  for (LONG i : columns) {
    const ZqeFieldDesc& d = v->columns[i].desc;
    char name[32] = {};
    std::strncpy(name, d.name, sizeof name - 1);
    native.insert(native.end(), name, name + 32);
    put16(d.type == 8 ? 7 : d.type);
    put16(d.subType);
    put16(NativeValueSize(d));
  }
  if (v->rowsInView <= 0) return true;
  EngineCalls& e = Engine();
  hZqeCur clone = 0;
  if (e.cloneCursor(v->cursor, 1, 0, &clone) != 0) return false;
  BYTE* early = v->selCompare <= 0 ? MarkA(v) : MarkB(v);
  BYTE* late = v->selCompare <= 0 ? MarkB(v) : MarkA(v);
  std::vector<BYTE> record(v->recordSize ? v->recordSize : 1), mark(v->bookmarkSize ? v->bookmarkSize : 1);
  bool ok = e.setToBookMark(clone, early) == 0 && e.getRecord(clone, 0, record.data(), nullptr) == 0;
  DWORD count = 0;
  while (ok) {
    ++count;
    for (size_t k = 0; k < columns.size(); ++k) {
      AppendField(v, columns[k], record.data(), text, native);
      if (k + 1 < columns.size()) text += '\t';
    }
    SHORT order = 0;
    if (e.getBookMark(clone, mark.data()) != 0 || e.compareBookMarks(clone, mark.data(), late, &order) != 0) {
      ok = false;
      break;
    }
    if (order >= 0) break;
    text += "\r\n";
    if (e.nextRecord(clone, 0, record.data(), nullptr) != 0) break;
  }
  e.closeCursor(&clone);
  if (!ok) {
    text.clear();
    native.clear();
    return false;
  }
  std::memcpy(native.data() + 2, &count, 4);
  return true;
}

namespace {

HGLOBAL ToGlobal(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (size) std::memcpy(p, bytes, size);
  GlobalUnlock(h);
  return h;
}

// A picture of the selected cells: the grid painted into a memory bitmap.
HBITMAP SelectionBitmap(TVWindow* v) {
  if (!v->window || v->rowsInView <= 0) return nullptr;
  RECT area = GridRect(v, true);
  area.top = Band(v);
  area.bottom = area.top + v->rowsInView * Pitch(v);
  HDC screen = GetDC(v->window);
  if (!screen) return nullptr;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right - area.left, area.bottom - area.top);
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    SetViewportOrgEx(memory, -area.left, -area.top, nullptr);
    PaintArea(v, area, memory);
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(v->window, screen);
  return bitmap;
}

}  // namespace

UINT NativeClipboardFormat() {
  static UINT format = RegisterClipboardFormatA("Vandrel");
  return format;
}

int CopySelection(TVWindow* v) {
  std::string text;
  std::vector<BYTE> native;
  bool walked = RenderSelection(v, text, native);
  HGLOBAL hNative = walked ? ToGlobal(native.data(), native.size()) : nullptr;
  HGLOBAL hText = walked ? ToGlobal(text.c_str(), text.size() + 1) : nullptr;
  HBITMAP bitmap = v->selectionMode != 2 ? SelectionBitmap(v) : nullptr;
  if (!OpenClipboard(v->window)) {
    if (hNative) GlobalFree(hNative);
    if (hText) GlobalFree(hText);
    if (bitmap) DeleteObject(bitmap);
    SetMenuFlag(DESKCMD_EDIT_PASTE, 0);
    return 0;
  }
  EmptyClipboard();
  if (hNative) SetClipboardData(NativeClipboardFormat(), hNative);
  if (hText) SetClipboardData(CF_TEXT, hText);
  if (bitmap) SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  return 1;
}

// ---- Deleting selected records ------------------------------------------------------------------
int DeleteSelectedRecords(TVWindow* v) {
  if (v->selectionMode != 3 && v->selectionMode != 4) return 0;
  if (!ConfirmDelMsg(0, v->desktop, v->cursor)) return 0;
  EngineCalls& e = Engine();
  if (PrepareMove(v, true, v->currentColumn) != 0) return 0;
  BYTE* early = v->selCompare <= 0 ? MarkA(v) : MarkB(v);
  BYTE* late = v->selCompare <= 0 ? MarkB(v) : MarkA(v);
  std::vector<BYTE> mark(v->bookmarkSize ? v->bookmarkSize : 1);
  int r = e.setToBookMark(v->cursor, late);
  if (r) {
    ReportViewError(v, r);
    FinishMove(v);
    return r;
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  LONG deleted = 0;
  char lockText[256] = "", deleteText[256] = "";
  APloadStringA(nullptr, 25567, lockText, sizeof lockText);
  APloadStringA(nullptr, 10097, deleteText, sizeof deleteText);
  for (;;) {
    bool retry = false;
    SHORT order = 0;
    if (e.getBookMark(v->cursor, mark.data()) != 0) break;
    e.compareBookMarks(v->cursor, mark.data(), early, &order);
    e.getRecord(v->cursor, 0, v->record, nullptr);
    BOOL held = FALSE;
    r = e.isRecordLocked(v->cursor, &held);
    if (r == 0 && !held) r = e.deleteRecord(v->cursor, nullptr);
    if (held || r == ZQE_LOCKEDSESSION) {
      int answer = MessageBoxA(v->window, lockText, "Vandrel", MB_ABORTRETRYIGNORE);
      if (answer == IDABORT) break;
      retry = answer == IDRETRY;
    } else if (r) {
      APInfo* app = v->app ? v->app : AppGetInfo();
      LPSTR t = app ? ErrorToString(app, DWORD(r)) : nullptr;
      int answer = MessageBoxA(v->window, t ? t : deleteText, v->logicalName ? v->logicalName : "", MB_RETRYCANCEL);
      if (answer == IDCANCEL) break;
      retry = answer == IDRETRY;
    } else {
      ++deleted;
    }
    if (!retry) {
      if (order <= 0) break;
      // A deleted record leaves the cursor between its neighbours: the prior one is next.
      if (e.priorRecord(v->cursor, 0, nullptr, nullptr) != 0) break;
    }
  }
  SetCursor(old);
  RefreshCount(v);
  ClearSelection(v);
  if (deleted) v->viewState |= VS_MODIFIED;
  if (!(v->embedFlags & TV_EMBEDDED) && v->parent) SendMessageA(v->parent, 1729, (WPARAM)v->window, LPARAM(-deleted));
  RefreshFromTable(v);
  FinishMove(v);
  return 0;
}

}  // namespace tablegrid
