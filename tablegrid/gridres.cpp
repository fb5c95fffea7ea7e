// What the table views of a process share: the grid's cursors and bitmaps, loaded at the
// first binding and freed with the last view (a view whose set cannot be loaded does not
// bind; the cursors of the resource library are its own, the others the system's), and the
// two tooltip windows, of the cells and of the freeze boxes.
#include <algorithm>
#include <mutex>

#include "coresvc/resload.h"
#include "tgview.h"
#include "win32/commctrl.h"

namespace tablegrid {
namespace {

// Entries 0-6 the hover cursors of the drag modes 0-6, 7-13 their cursors while dragging,
// 14 the cursor when no mode applies. Ids below 32000 are the resource library's.
constexpr WORD kCursorIds[GRID_CURSORS] = {10003, 10001, 10003, 10005, 10001, 32512, 32512, 10004,
                                           10002, 10004, 10006, 10002, 32646, 32645, 32512};
constexpr bool OwnCursor(WORD id) { return id < 32000; }

struct Resources {
  std::mutex lock;
  HCURSOR cursors[GRID_CURSORS] = {};
  bool cursorsLoaded = false;
  GridBitmap bitmaps[GRID_BITMAP_LAST - GRID_BITMAP_FIRST + 1] = {};
  bool bitmapsLoaded = false;
};

Resources& Shared() {
  static Resources r;
  return r;
}

void DropCursors(Resources& r) {
  for (int i = 0; i < GRID_CURSORS; ++i) {
    if (r.cursors[i] && OwnCursor(kCursorIds[i])) {
      // Entries share the resource library's cursors: each is destroyed once.
      bool earlier = false;
      for (int j = 0; j < i; ++j) earlier = earlier || r.cursors[j] == r.cursors[i];
      if (!earlier) DestroyCursor(r.cursors[i]);
    }
  }
  for (HCURSOR& c : r.cursors) c = nullptr;
  r.cursorsLoaded = false;
}

void DropBitmaps(Resources& r) {
  for (GridBitmap& b : r.bitmaps) {
    if (b.handle) DeleteObject(b.handle);
    b = GridBitmap{};
  }
  r.bitmapsLoaded = false;
}

}  // namespace

bool LoadGridCursors() {
  Resources& r = Shared();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.cursorsLoaded) return true;
  for (int i = 0; i < GRID_CURSORS; ++i) {
    const WORD id = kCursorIds[i];
    for (int j = 0; j < i && !r.cursors[i]; ++j)
      if (kCursorIds[j] == id) r.cursors[i] = r.cursors[j];
    if (!r.cursors[i])
      r.cursors[i] = OwnCursor(id) ? APloadCursor(1, MAKEINTRESOURCEA(id)) : LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
    if (!r.cursors[i]) {
      DropCursors(r);
      return false;
    }
  }
  r.cursorsLoaded = true;
  return true;
}

void FreeGridCursors() {
  Resources& r = Shared();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.cursorsLoaded) return;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  DropCursors(r);
}

HCURSOR GridCursor(int entry) {
  Resources& r = Shared();
  std::lock_guard<std::mutex> guard(r.lock);
  return entry >= 0 && entry < GRID_CURSORS ? r.cursors[entry] : nullptr;
}

bool LoadGridBitmaps() {
  Resources& r = Shared();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.bitmapsLoaded) return true;
  for (int id = GRID_BITMAP_FIRST; id <= GRID_BITMAP_LAST; ++id) {
    GridBitmap& b = r.bitmaps[id - GRID_BITMAP_FIRST];
    b.handle = static_cast<HBITMAP>(APloadBitmap(HINSTANCE(1), MAKEINTRESOURCEA(id)));
    BITMAP info{};
    if (!b.handle || !GetObjectA(b.handle, sizeof info, &info)) {
      DropBitmaps(r);
      return false;
    }
    b.width = info.bmWidth;
    b.height = info.bmHeight;
  }
  r.bitmapsLoaded = true;
  return true;
}

void FreeGridBitmaps() {
  Resources& r = Shared();
  std::lock_guard<std::mutex> guard(r.lock);
  DropBitmaps(r);
}

GridBitmap GridBitmapOf(int id) {
  Resources& r = Shared();
  std::lock_guard<std::mutex> guard(r.lock);
  return id >= GRID_BITMAP_FIRST && id <= GRID_BITMAP_LAST ? r.bitmaps[id - GRID_BITMAP_FIRST] : GridBitmap{};
}

void DrawGridBitmap(HDC dc, HDC memory, int id, int x, int y, int maxWidth, int maxHeight, DWORD rop) {
  GridBitmap b = GridBitmapOf(id);
  if (!b.handle || maxWidth <= 0 || maxHeight <= 0) return;
  HDC source = memory ? memory : CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, b.handle);
  BitBlt(dc, x, y, std::min<LONG>(b.width, maxWidth), std::min<LONG>(b.height, maxHeight), source, 0, 0, rop);
  SelectObject(source, old);
  if (!memory) DeleteDC(source);
}

// ---- Tooltip windows ------------------------------------------------------------------------

namespace {
HWND gTips[2] = {};  // the cells', the freeze boxes'; the views' thread only

HWND MakeTipWindow() {
  return CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// One tool of `window` with the id, over the rectangle; the text is copied by the tip window.
void PutTool(HWND tip, HWND window, UINT_PTR id, const RECT& r, const char* text) {
  if (!tip) return;
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = window;
  info.uId = id;
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  if (!text) return;
  info.rect = r;
  info.hinst = GetModuleHandleA(nullptr);
  info.lpszText = const_cast<char*>(text);
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}
}  // namespace

void EnsureTipWindows() {
  InitCommonControls();
  for (HWND& tip : gTips)
    if (!tip || !IsWindow(tip)) tip = MakeTipWindow();
}

void DestroyTipWindows() {
  for (HWND& tip : gTips) {
    if (tip && IsWindow(tip)) DestroyWindow(tip);
    tip = nullptr;
  }
}

HWND TipWindow(int which) { return which >= 0 && which < 2 ? gTips[which] : nullptr; }

void RelayToTips(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{window, message, wParam, lParam, GetMessageTime(), {}};
  msg.pt.x = SHORT(LOWORD(lParam));
  msg.pt.y = SHORT(HIWORD(lParam));
  for (HWND tip : gTips)
    if (tip) SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void SetFreezeBoxTip(TVWindow* v, const RECT& boxes) {
  char text[128] = {};
  if (APloadStringA(nullptr, 10249, text, sizeof text) <= 0) return;
  PutTool(gTips[1], v->window, 1, boxes, text);
}

void SetCellTip(TVWindow* v, LONG row, LONG column, const RECT& cell, const char* text) {
  PutTool(gTips[0], v->window, UINT_PTR(column) | UINT_PTR(row) << 16, cell, text);
}

}  // namespace tablegrid
