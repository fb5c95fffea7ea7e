// The memo editor: a window over a memo viewer in memo view that edits a memo's rich-text
// store with its formatting (typing, deleting, caret moves and selection through the Text
// library's editing actions), hands the grid's own keys back to the viewer, and drops the
// commands that make no sense outside edit mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "objsvc/props.h"
#include "richtext/richtext.h"
#include "textobj/textobj.h"
#include "tgviewer.h"
#include "deskproto/commands.h"

namespace tablegrid {

struct MemoEditor {
  HWND window;
  RichTextStore* store;  // owned
  bool editable;
  bool plain;            // a plain memo, shown in the grid's font and colour
  LONG fontId;
  COLORREF textColor, background;
  bool caret;
};

namespace {

constexpr char kEditorClass[] = "TGMEMOEDIT";
constexpr int kEditorId = 1882;

MemoEditor* EditorOf(HWND w) { return reinterpret_cast<MemoEditor*>(GetWindowLongPtrA(w, 0)); }

int Dpi(HDC dc, int which) { return std::max(1, GetDeviceCaps(dc, which)); }

// Anchor and caret put back (a selection stays one only while the store is selecting).
void Reselect(RichTextStore* s, std::int32_t anchor, std::int32_t caret) {
  esMoveCaretTo(s, 0, anchor);
  if (caret != anchor) esMoveCaretTo(s, 1, caret);
}

// A plain memo's text takes the grid's font and colour throughout (a plain memo keeps no
// formatting of its own when it is stored).
void ApplyPlainLook(MemoEditor* e) {
  if (!e->plain || !e->store) return;
  const std::int32_t caret = esCaretPos(e->store), anchor = esAnchorPos(e->store);
  esMoveCaretTo(e->store, 0, 0);
  esMoveCaretTo(e->store, 1, esTextSize(e->store));
  if (e->fontId) esSetFont(e->store, FontId(e->fontId), 0);
  esSetColour(e->store, e->textColor);
  Reselect(e->store, anchor, caret);
}

void LayOut(MemoEditor* e, HDC dc) {
  RECT r;
  GetClientRect(e->window, &r);
  LayOutMemo(e->store, dc, std::max<LONG>(r.right - r.left - 4, 1));
}

void PlaceCaret(MemoEditor* e) {
  if (GetFocus() != e->window || !e->store) {
    if (e->caret) DestroyCaret();
    e->caret = false;
    return;
  }
  HDC dc = GetDC(e->window);
  LayOut(e, dc);
  std::int32_t x = 0, y = 0, h = 0;
  const bool known = esCaretPoint(e->store, &x, &y, &h) == 0;
  const int px = Dpi(dc, LOGPIXELSX), py = Dpi(dc, LOGPIXELSY);
  ReleaseDC(e->window, dc);
  if (!known) return;
  if (e->caret) DestroyCaret();
  CreateCaret(e->window, nullptr, 1, std::max(1, int(std::int64_t(h) * py / 1440)));
  SetCaretPos(2 + int(std::int64_t(x) * px / 1440), int(std::int64_t(y) * py / 1440));
  ShowCaret(e->window);
  e->caret = true;
}

void Changed(MemoEditor* e) {
  InvalidateRect(e->window, nullptr, TRUE);
  PlaceCaret(e);
}

std::string SelectedText(MemoEditor* e) {
  const std::int32_t a = esAnchorPos(e->store), c = esCaretPos(e->store);
  const std::int32_t from = std::min(a, c), count = std::max(a, c) - from;
  std::string text(std::size_t(count), '\0');
  if (count > 0) text.resize(std::size_t(std::max<std::int32_t>(esGetText(e->store, from, text.data(), count), 0)));
  return text;
}

bool CopySelection(MemoEditor* e) {
  const std::string text = SelectedText(e);
  if (text.empty() || !OpenClipboard(e->window)) return false;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (memory) {
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
  return memory != nullptr;
}

void Paste(MemoEditor* e) {
  if (!OpenClipboard(e->window)) return;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    const char* text = static_cast<const char*>(GlobalLock(data));
    if (text) {
      if (esHasSelection(e->store)) txtDeleteSelection(e->store);
      esInsertText(e->store, text, std::int32_t(std::strlen(text)), 0);
      esSetSelecting(e->store, 0);
    }
    GlobalUnlock(data);
  }
  CloseClipboard();
  ApplyPlainLook(e);
}

// Commands that need edit mode, and those never taken in a memo.
bool CommandDropped(const MemoEditor* e, WORD id) {
  static const WORD kEditOnly[] = {2000,
                                   2002,
                                   7212,
                                   DESKCMD_EDIT_UNDO,
                                   DESKCMD_EDIT_CUT,
                                   DESKCMD_EDIT_PASTE,
                                   DESKCMD_EDIT_DELETE,
                                   DESKCMD_EDIT_PASTE_LINK,
                                   DESKCMD_EDIT_CUT_TO,
                                   DESKCMD_EDIT_PASTE_FROM};
  static const WORD kNever[] = {7201,
                                7202,
                                7213,
                                7214,
                                7215,
                                7217,
                                7218,
                                7220,
                                7221,
                                7223,
                                7224,
                                7300,
                                7317,
                                7318,
                                7328,
                                7341,
                                7400,
                                7402,
                                7404,
                                7405,
                                7408,
                                7451,
                                7452,
                                7453,
                                7454,
                                7455,
                                7456,
                                7457,
                                7458,
                                7462,
                                7520,
                                7610,
                                DESKCMD_FILE_PRINT,
                                DESKCMD_EDIT_SELECT_ALL};
  if (id >= 7203 && id <= 7210) return true;
  for (WORD n : kNever)
    if (n == id) return true;
  if (e->editable) return false;
  if (id >= 10240 && id <= 10539) return true;
  for (WORD n : kEditOnly)
    if (n == id) return true;
  return false;
}

LRESULT Command(MemoEditor* e, WORD id) {
  if (CommandDropped(e, id)) return 0;
  switch (id) {
    case DESKCMD_EDIT_COPY: CopySelection(e); return 0;
    case DESKCMD_EDIT_CUT:
      if (CopySelection(e)) txtDeleteSelection(e->store);
      break;
    case DESKCMD_EDIT_DELETE:
      if (esHasSelection(e->store)) txtDeleteSelection(e->store);
      break;
    case DESKCMD_EDIT_PASTE: Paste(e); break;
    default: return 0;
  }
  Changed(e);
  return 0;
}

// The grid's own keys: they go back to the viewer (and on to the grid).
bool GridKey(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const int mods = (shift ? 1 : 0) | (ctrl ? 2 : 0);
  static const struct {
    WORD key;
    BYTE mods;  // 1 Shift, 2 Ctrl
  } kKeys[] = {{VK_F2, 0},       {VK_F2, 1},       {VK_F2, 2},       {VK_F3, 2},  {VK_F5, 0},  {VK_F5, 1},
               {VK_F5, 2},       {VK_F7, 0},       {VK_F7, 1},       {VK_F7, 2},  {VK_F9, 0},  {VK_F11, 0},
               {VK_F11, 1},      {VK_F11, 2},      {VK_F12, 0},      {VK_F12, 1}, {VK_F12, 2}, {VK_ESCAPE, 0},
               {'A', 2},         {'C', 2},         {'D', 2},         {'F', 2},    {'L', 2},    {'L', 3},
               {'T', 2},         {'V', 2},         {'X', 2},         {'Z', 2},    {'Z', 3},    {VK_INSERT, 1},
               {VK_INSERT, 2},   {VK_DELETE, 1},   {VK_DELETE, 2},   {VK_SPACE, 2}};
  for (const auto& k : kKeys)
    if (k.key == key && k.mods == mods) return true;
  return false;
}

// The editing action of a key (kinds 8 move, 9 extend, 10 delete), or 0.
int KeyAction(WPARAM key, bool shift, bool ctrl) {
  int code = -1;
  switch (key) {
    case VK_LEFT: code = ctrl ? 4 : 0; break;
    case VK_RIGHT: code = ctrl ? 5 : 1; break;
    case VK_UP: code = 2; break;
    case VK_DOWN: code = 3; break;
    case VK_HOME: code = ctrl ? 10 : 6; break;
    case VK_END: code = ctrl ? 11 : 7; break;
    case VK_PRIOR: code = 18; break;
    case VK_NEXT: code = 19; break;
    case VK_BACK: return 0xA00;
    case VK_DELETE: return 0xA01;
    default: return 0;
  }
  return (shift ? 0x900 : 0x800) | code;
}

void Key(MemoEditor* e, WPARAM key, int character) {
  HWND viewer = GetParent(e->window);
  if (GridKey(key)) {
    SendMessageA(viewer, WM_KEYDOWN, key, 0);
    return;
  }
  if (GetCapture() == e->window) return;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const int action = KeyAction(key, shift, ctrl);
  const bool moves = (action & 0xF00) == 0x800 || (action & 0xF00) == 0x900;
  if (!moves && !e->editable) {
    // A change asked for outside edit mode: the viewer is told first (it may begin editing).
    SendMessageA(viewer, WM_COMMAND, 0, (LPARAM)e->window);
    if (!e->editable) return;
  }
  TxtEvent event{0};
  if (action) {
    txtActionEdit(e->store, action, &event, nullptr, nullptr, 9, e->editable ? 1 : 0);
  } else if (character == '\r') {
    txtNewLine(e->store);
  } else if (character >= 32 || character == '\t') {
    txtTypeChar(e->store, character);
  } else {
    return;
  }
  if (!moves) ApplyPlainLook(e);
  Changed(e);
}

void Paint(MemoEditor* e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(e->window, &ps);
  RECT r;
  GetClientRect(e->window, &r);
  HBRUSH back = CreateSolidBrush(e->background);
  FillRect(dc, &r, back);
  DeleteObject(back);
  if (e->store) {
    RECT area = r;
    InflateRect(&area, -2, 0);
    TVpaintMemo(e->window, &area, dc, e->store, nullptr, nullptr);
    // The selection inverted line by line.
    const std::int32_t a = esAnchorPos(e->store), c = esCaretPos(e->store);
    if (a != c) {
      std::int32_t x0, y0, h0, x1, y1, h1;
      esMoveCaretTo(e->store, 0, std::min(a, c));
      const int r0 = esCaretPoint(e->store, &x0, &y0, &h0);
      esMoveCaretTo(e->store, 0, std::max(a, c));
      const int r1 = esCaretPoint(e->store, &x1, &y1, &h1);
      Reselect(e->store, a, c);
      if (r0 == 0 && r1 == 0) {
        const int px = Dpi(dc, LOGPIXELSX), py = Dpi(dc, LOGPIXELSY);
        auto X = [&](std::int32_t t) { return area.left + int(std::int64_t(t) * px / 1440); };
        auto Y = [&](std::int32_t t) { return area.top + int(std::int64_t(t) * py / 1440); };
        for (std::int32_t y = y0; y <= y1;) {
          const std::int32_t h = y == y0 ? h0 : h1;
          RECT line{y == y0 ? X(x0) : area.left, Y(y), y >= y1 ? X(x1) : area.right, Y(y + std::max(h, 1))};
          InvertRect(dc, &line);
          if (y >= y1 || h <= 0) break;
          y = std::min(y + h, y1);
        }
      }
    }
  }
  EndPaint(e->window, &ps);
}

LRESULT WINAPI EditorProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  MemoEditor* e = EditorOf(w);
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(w, 0, (LONG_PTR)cs->lpCreateParams);
    static_cast<MemoEditor*>(cs->lpCreateParams)->window = w;
    return DefWindowProcA(w, m, wp, lp);
  }
  if (!e) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_PAINT: Paint(e); PlaceCaret(e); return 0;
    case WM_ERASEBKGND: return 1;
    // The window's text is the memo's plain text.
    case WM_GETTEXTLENGTH: return LRESULT(MemoPlainText(e->store).size());
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      const std::string text = MemoPlainText(e->store);
      lstrcpynA(reinterpret_cast<char*>(lp), text.c_str(), int(wp));
      return LRESULT(std::min<std::size_t>(text.size(), wp - 1));
    }
    case WM_SETFOCUS: PlaceCaret(e); return 0;
    case WM_KILLFOCUS:
      if (e->caret) DestroyCaret();
      e->caret = false;
      return 0;
    case WM_SIZE: Changed(e); return 0;
    case WM_SYSCOLORCHANGE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_GETDLGCODE: return SendMessageA(GetParent(w), m, wp, lp);
    case WM_COMMAND: return Command(e, LOWORD(wp));
    case WM_INITMENU: return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_BACK || (wp >= VK_END && wp <= VK_DOWN)) return SendMessageA(GetParent(w), WM_SYSKEYDOWN, wp, lp);
      return DefWindowProcA(w, m, wp, lp);
    case WM_KEYDOWN: {
      if (wp == VK_RETURN) {
        // Enter restores a minimised table window before anything else.
        HWND top = GetTopMDIChild(w);
        if (top && IsIconic(top)) {
          SendMessageA(GetParent(top), WM_MDIRESTORE, WPARAM(top), 0);
          return 0;
        }
      }
      if (wp == VK_SHIFT || wp == VK_CONTROL || wp == VK_MENU) return 0;
      // The character of the key, when it has one, comes with it.
      MSG msg;
      int character = 0;
      if (PeekMessageA(&msg, w, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD)) character = int(BYTE(msg.wParam));
      if (!character && wp == VK_RETURN) character = '\r';
      Key(e, wp, character);
      return 0;
    }
    case WM_CHAR:
      if (GetKeyState(VK_CONTROL) < 0) return 0;
      Key(e, 0, int(BYTE(wp)));
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      HDC dc = GetDC(w);
      LayOut(e, dc);
      const int px = Dpi(dc, LOGPIXELSX), py = Dpi(dc, LOGPIXELSY);
      ReleaseDC(w, dc);
      esCaretToPoint(e->store, (wp & MK_SHIFT) ? 1 : 0, 1, std::int32_t((SHORT(LOWORD(lp)) - 2) * 1440 / px),
                     std::int32_t(SHORT(HIWORD(lp)) * 1440 / py));
      Changed(e);
      return 0;
    }
    case WM_LBUTTONDBLCLK: return SendMessageA(GetParent(w), m, wp, lp);
    case WM_NCDESTROY:
      SetWindowLongPtrA(w, 0, 0);
      return DefWindowProcA(w, m, wp, lp);
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

bool RegisterEditor() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, kEditorClass, &wc)) return true;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditorProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
  wc.lpszClassName = kEditorClass;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

void CloseMemoStore(RichTextStore* s) {
  if (const PRmemoCalls* calls = PRmemoCallsOf(); calls && s) calls->close(s);
}

MemoEditor* TVbeginEditMemo(HWND parent, const RECT* area, RichTextStore* store, int editable, COLORREF background,
                            const char* name, int subType, const MemoFontAttributes* look, HWND desktop) {
  (void)desktop;
  if (!store || !area || !RegisterEditor()) {
    CloseMemoStore(store);
    return nullptr;
  }
  auto* e = new MemoEditor{};
  e->store = store;
  e->editable = editable != 0;
  e->background = background;
  e->plain = look != nullptr && subType != 24;
  if (look) {
    e->fontId = look->fontId;
    e->textColor = look->colour;
  }
  ApplyPlainLook(e);
  (void)name;  // Not built: the editor's name for the property palette (the Text object's)
  HWND w = CreateWindowExA(0, kEditorClass, "", WS_CHILD, area->left, area->top,
                           area->right - area->left, area->bottom - area->top, parent, (HMENU)(INT_PTR)kEditorId,
                           nullptr, e);
  if (!w) {
    CloseMemoStore(store);
    delete e;
    return nullptr;
  }
  esMoveCaretTo(store, 0, 0);
  ShowWindow(w, SW_SHOW);
  SetFocus(w);
  return e;
}

HWND TVmemoEditorWindow(MemoEditor* e) { return e ? e->window : nullptr; }
RichTextStore* TVmemoEditorStore(MemoEditor* e) { return e ? e->store : nullptr; }

void TVsetMemo(MemoEditor* e, RichTextStore* store, int keepCaret) {
  if (!e) return CloseMemoStore(store);
  const std::int32_t caret = e->store ? esCaretPos(e->store) : 0, anchor = e->store ? esAnchorPos(e->store) : 0;
  CloseMemoStore(e->store);
  e->store = store;
  ApplyPlainLook(e);
  if (store) {
    const std::int32_t end = esTextSize(store);
    if (keepCaret)
      Reselect(store, std::min(anchor, end), std::min(caret, end));
    else
      esMoveCaretTo(store, 0, 0);
  }
  Changed(e);
}

int TVendEditMemo(MemoEditor* e) {
  if (!e) return 0;
  HWND w = e->window;
  if (w && IsWindow(w)) {
    if (e->caret && GetFocus() == w) DestroyCaret();
    DestroyWindow(w);
  }
  CloseMemoStore(e->store);
  delete e;
  return 1;
}

void TVallowEditMemo(MemoEditor* e, int allow) {
  if (e) e->editable = allow != 0;
}

int TVactionMemo(MemoEditor* e, LONG action, LPARAM argument, LPARAM second) {
  if (!e || !e->store) return TV_ACTION_DOES_NOT_APPLY;
  TxtEvent event{0};
  txtActionEdit(e->store, int(action), &event, reinterpret_cast<const char*>(second),
                reinterpret_cast<void*>(argument), 9, 1);
  ApplyPlainLook(e);
  Changed(e);
  return event.error;
}

}  // namespace tablegrid
