// Dialog routines shared by the dialogs of the system, and the list box whose horizontal
// extent always follows its widest item (the widths kept sorted, widest first).
#include "coresvc/dlgutil.h"

#include <cstring>

#include "coresvc/fastmem.h"
#include "coresvc/startup.h"

namespace {

constexpr char kWidthsProp[] = "B_EXTLO";
constexpr DWORD kStep = 128;
constexpr DWORD kFirstBytes = 2048;
constexpr int kNoMemory = 33025;
constexpr UINT kWarningCaption = 25001;

struct WidthList {
  DWORD count;
  DWORD capacity;
  DWORD* widths;  // widest first
};

WidthList* WidthsOf(HWND list) { return list ? static_cast<WidthList*>(GetPropA(list, kWidthsProp)) : nullptr; }

// The pixel width of an item: its text up to the first tab in the list's font, plus the
// font's average character width.
DWORD ItemWidth(HWND list, LPCSTR text) {
  HDC dc = GetDC(list);
  if (!dc) return 0;
  HGDIOBJ font = (HGDIOBJ)SendMessageA(list, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  int length = 0;
  while (text && text[length] && text[length] != '\t') length++;
  SIZE size = {};
  DWORD width = DWORD(tm.tmAveCharWidth);
  if (text && GetTextExtentPoint32A(dc, text, length, &size)) width += DWORD(size.cx);
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  return width;
}

// The position of a width in the descending list: an equal width counts as found.
DWORD Find(const WidthList* w, DWORD width, bool* found) {
  DWORD low = 0, high = w->count;
  *found = false;
  while (low < high) {
    DWORD mid = (low + high) / 2;
    if (w->widths[mid] == width) {
      *found = true;
      return mid;
    }
    if (w->widths[mid] > width)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void Record(HWND list, LPCSTR text) {
  WidthList* w = WidthsOf(list);
  if (!w) return;
  if (w->count >= w->capacity) {
    DWORD bytes = (w->capacity + kStep) * sizeof(DWORD);
    if (bytes < kFirstBytes) bytes = kFirstBytes;
    auto* grown = static_cast<DWORD*>(w->widths ? fastrealloc(w->widths, bytes) : fastmalloc(bytes));
    if (!grown) {
      // Without room the widths are forgotten; the item is still added.
      if (w->widths) fastfree(w->widths);
      w->widths = nullptr;
      w->count = w->capacity = 0;
      return;
    }
    w->widths = grown;
    w->capacity += kStep;
  }
  DWORD width = ItemWidth(list, text);
  bool found = false;
  DWORD at = Find(w, width, &found);
  std::memmove(w->widths + at + 1, w->widths + at, (w->count - at) * sizeof(DWORD));
  w->widths[at] = width;
  w->count++;
  if (at == 0 && !found) SendMessageA(list, LB_SETHORIZONTALEXTENT, width, 0);
}

}  // namespace

SRVAPI int UpdateText(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  char current[81] = {};
  GetWindowTextA(item, current, sizeof current);
  if (std::strcmp(current, text ? text : "") == 0) return 0;
  SetWindowTextA(item, text ? text : "");
  return 1;
}

SRVAPI int SetTextIDS(HWND dialog, HINSTANCE module, int id, int stringId) {
  (void)module;
  if (stringId == -1) return UpdateText(dialog, id, nullptr);
  char text[512] = {};
  if (LPSTR s = GetRCString(nullptr, UINT(stringId))) lstrcpynA(text, s, sizeof text);
  return UpdateText(dialog, id, text);
}

SRVAPI int DLGwarnUser(HWND owner, HINSTANCE module, UINT stringId, LPCSTR text) {
  (void)module;
  char caption[80] = {};
  if (LPSTR s = GetRCString(nullptr, kWarningCaption)) lstrcpynA(caption, s, sizeof caption);
  char message[512] = {};
  if (text)
    lstrcpynA(message, text, sizeof message);
  else if (LPSTR s = GetRCString(nullptr, stringId))
    lstrcpynA(message, s, sizeof message);
  return MessageBoxA(owner, message, caption, MB_OK | MB_ICONEXCLAMATION);
}

SRVAPI int DLGfindStringExact(HWND control, LPCSTR text, int kind) {
  if (kind == 0) return int(SendMessageA(control, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text));
  if (kind == 1) return int(SendMessageA(control, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text));
  return 0;
}

SRVAPI int ShowDlgItem(HWND dialog, int id, int show) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return -1;
  return ShowWindow(item, show) ? 1 : 0;
}

SRVAPI int DLGgetControlClass(HWND window) {
  if (!window) return 5;
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (lstrcmpiA(name, "Combobox") == 0) return 1;
  if (std::strcmp(name, "STATIC") == 0 || std::strcmp(name, "Static") == 0) return 2;
  return 5;
}

SRVAPI int DLGmeasureList(HWND window, MEASUREITEMSTRUCT* item) {
  if (!item) return 0;
  HDC dc = GetDC(window);
  HGDIOBJ font = window ? (HGDIOBJ)SendMessageA(window, WM_GETFONT, 0, 0) : nullptr;
  if (!font) font = GetStockObject(SYSTEM_FONT);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  item->itemHeight = UINT(tm.tmHeight);
  return 0;
}

SRVAPI int DLGinitHLB(HWND list) {
  if (!list) return 0;
  auto* w = static_cast<WidthList*>(fastmalloc(sizeof(WidthList)));
  DWORD* widths = static_cast<DWORD*>(fastmalloc(kFirstBytes));
  if (!w || !widths) {
    if (w) fastfree(w);
    if (widths) fastfree(widths);
    return kNoMemory;
  }
  w->count = 0;
  w->capacity = kStep;
  w->widths = widths;
  SetPropA(list, kWidthsProp, w);
  return 0;
}

SRVAPI int DLGresetHLB(HWND list) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  if (WidthList* w = WidthsOf(list); w && w->count) {
    DWORD* fresh = static_cast<DWORD*>(fastmalloc(kFirstBytes));
    if (!fresh) return kNoMemory;
    if (w->widths) fastfree(w->widths);
    w->widths = fresh;
    w->capacity = kStep;
    w->count = 0;
  }
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 0, 0);
  return 0;
}

SRVAPI LRESULT DLGaddStringHLB(HWND list, LPCSTR text) {
  Record(list, text);
  return SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text);
}

SRVAPI LRESULT DLGinsertStringHLB(HWND list, int index, LPCSTR text) {
  Record(list, text);
  return SendMessageA(list, LB_INSERTSTRING, WPARAM(index), (LPARAM)text);
}

SRVAPI LRESULT DLGinsertIconStringHLB(HWND list, int index, LPSTR text, int icon) {
  Record(list, text);
  size_t n = std::strlen(text);
  text[n] = '\t';
  text[n + 1] = char(icon);
  text[n + 2] = 0;
  return SendMessageA(list, LB_INSERTSTRING, WPARAM(index), (LPARAM)text);
}

SRVAPI LRESULT DLGdeleteStringHLB(HWND list, int index) {
  WidthList* w = WidthsOf(list);
  LRESULT length = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length == LB_ERR) return LB_ERR;
  if (w && w->count) {
    auto* text = static_cast<char*>(fastmalloc(DWORD(length + 1)));
    if (!text) return -1;
    SendMessageA(list, LB_GETTEXT, WPARAM(index), (LPARAM)text);
    DWORD width = ItemWidth(list, text);
    fastfree(text);
    bool found = false;
    DWORD at = Find(w, width, &found);
    if (found) {
      std::memmove(w->widths + at, w->widths + at + 1, (w->count - at - 1) * sizeof(DWORD));
      w->count--;
      if (at == 0 && w->count) {
        SendMessageA(list, WM_HSCROLL, SB_TOP, 0);
        SendMessageA(list, LB_SETHORIZONTALEXTENT, w->widths[0], 0);
      }
    }
  }
  return SendMessageA(list, LB_DELETESTRING, WPARAM(index), 0);
}

SRVAPI void DLGdestroyHLB(HWND list) {
  WidthList* w = WidthsOf(list);
  if (!w) return;
  if (w->widths) fastfree(w->widths);
  fastfree(w);
  RemovePropA(list, kWidthsProp);
}
