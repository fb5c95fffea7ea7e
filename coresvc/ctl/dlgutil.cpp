// Dialog routines shared by the dialogs of the system, and the list box whose horizontal
// extent always follows its widest item (the widths kept sorted, widest first).
#include "coresvc/dlgutil.h"

#include <cstring>

#include "win32/commctrl.h"

#include "coresvc/bmpcache.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"

namespace {

// Sets and looks up control texts, shows warnings, draws owner-drawn items, and keeps a list box's
// horizontal scroll range matched to its contents. For the last, DLGinitHLB hangs a WidthList on
// the window as a property; adding, inserting and deleting then measure the text with ItemWidth,
// find its place with Find and update the record and the extent, until DLGdestroyHLB frees it.
// Without that property the calls still change the list but track nothing. The drawing routines
// look up image lists by bitmap id and load them only when the lookup gives none.
constexpr char kWidthsProp[] = "B_EXTLO";
constexpr DWORD kStep = 128;
constexpr DWORD kFirstBytes = 2048;
constexpr int kNoMemory = 33025;
constexpr UINT kWarningCaption = 25001;
constexpr UINT kDeviceIcons = 24740;
constexpr int kInternal = 33026;
constexpr int kDeviceIconWidth = 20, kDeviceIconHeight = 12;

// Holds one entry per recorded item, so equal widths repeat and deleting one of two widest items
// leaves the other to justify the extent. The capacity counts entries and can be less than the
// block really holds.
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
  // Stopping at the tab leaves out the icon code that DLGinsertIconStringHLB appends, so the text
  // read back on deletion measures the same as when it was recorded. With an average width of 6
  // and a text of 50 pixels the result is 56.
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
  // For widths 120, 90, 60 and a search for 100, mid 1 (90) lowers high to 1, then mid 0 (120)
  // raises low to 1, and 1 is the place to insert. Among equal widths whichever is hit first will
  // do, as they are interchangeable.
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
    // The floor of 2048 bytes is room for 512 entries, so growing from 128, 256 or 384 asks for
    // the same size again; from 512 the request becomes 640 * 4 = 2560 bytes.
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
  // An equal width already at the front means the extent is right, so only a new widest item
  // changes it.
  if (at == 0 && !found) SendMessageA(list, LB_SETHORIZONTALEXTENT, width, 0);
}

}  // namespace

// Returns 1 only when the text was written; a missing control and a text taken as unchanged both
// give 0. Null counts as the empty string.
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
  // An id of -1 clears the control; so does a string that GetRCString can't supply, since the
  // buffer then stays empty.
  if (stringId == -1) return UpdateText(dialog, id, nullptr);
  char text[512] = {};
  if (LPSTR s = GetRCString(nullptr, UINT(stringId))) lstrcpynA(text, s, sizeof text);
  return UpdateText(dialog, id, text);
}

// A given text wins over stringId, which is looked up only when text is null.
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
  // Starting at -1 searches the whole list from its first item; a miss comes back as -1.
  if (kind == 0) return int(SendMessageA(control, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text));
  if (kind == 1) return int(SendMessageA(control, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text));
  return 0;
}

// Passes show straight to ShowWindow, so it is an SW_ value. The result tells whether the control
// was visible before the call, not after it; -1 means there is no such control.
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

// A null window measures the system font on the screen's DC. The font must be selected first,
// because a fresh DC doesn't carry the window's own font.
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
  // A fresh block of the starting size replaces one that may have grown; a record without entries
  // keeps its block.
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

// Writes into the caller's buffer, which needs room for two more characters before the terminator
// and keeps the added tab and icon code afterwards. Only the low byte of icon is stored.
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
    // The width is measured anew, so it is found only if the list still has the font it had when
    // the item was recorded. When it isn't found the record stays as it is and the item is still
    // deleted.
    DWORD width = ItemWidth(list, text);
    fastfree(text);
    bool found = false;
    DWORD at = Find(w, width, &found);
    if (found) {
      std::memmove(w->widths + at, w->widths + at + 1, (w->count - at - 1) * sizeof(DWORD));
      w->count--;
      if (at == 0 && w->count) {
        // Scrolls back to the left edge before the extent may shrink, so the view isn't left
        // beyond the new range.
        SendMessageA(list, WM_HSCROLL, SB_TOP, 0);
        SendMessageA(list, LB_SETHORIZONTALEXTENT, w->widths[0], 0);
      }
    }
  }
  return SendMessageA(list, LB_DELETESTRING, WPARAM(index), 0);
}

// Must run while the window still exists, since the record is reached through its property. A
// second call finds no property and does nothing.
SRVAPI void DLGdestroyHLB(HWND list) {
  WidthList* w = WidthsOf(list);
  if (!w) return;
  if (w->widths) fastfree(w->widths);
  fastfree(w);
  RemovePropA(list, kWidthsProp);
}

namespace {

// A monochrome mask of one half of a strip: white where the half shows its transparent colour.
void MaskHalf(HDC mask, HDC strip, int width, int top, int height, COLORREF transparent) {
  // A blit from colour to monochrome turns pixels of the source's background colour white and the
  // rest black. The old colour has to be restored, because DLGcreateBitmapMask later blits the
  // mask back into this DC, where white bits take its background colour.
  COLORREF oldBack = SetBkColor(strip, transparent);
  BitBlt(mask, 0, top, width, height, strip, 0, top, SRCCOPY);
  SetBkColor(strip, oldBack);
}

}  // namespace

// Paints a strip of two stacked pictures onto solid backgrounds: the upper half on the given
// colour, the lower on the highlight colour. The caller owns the returned bitmap; null means the
// strip didn't load.
SRVAPI HBITMAP DLGcreateBitmapMask(HWND window, COLORREF colour, UINT bitmapId, SIZE* size) {
  HBITMAP strip = LoadBitmapA(GetResourceInst(), MAKEINTRESOURCEA(bitmapId));
  if (!strip) return nullptr;
  BITMAP info{};
  GetObjectA(strip, sizeof info, &info);
  int w = info.bmWidth, h = info.bmHeight, half = h / 2;
  HDC screen = GetDC(window);
  HDC stripDc = CreateCompatibleDC(screen), maskDc = CreateCompatibleDC(screen), resultDc = CreateCompatibleDC(screen);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP result = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ oldStrip = SelectObject(stripDc, strip), oldMask = SelectObject(maskDc, mask),
          oldResult = SelectObject(resultDc, result);
  MaskHalf(maskDc, stripDc, w, 0, half, RGB(0, 0, 255));
  MaskHalf(maskDc, stripDc, w, half, h - half, RGB(255, 0, 255));
  RECT upper{0, 0, w, half}, lower{0, half, w, h};
  HBRUSH back = CreateSolidBrush(colour);
  FillRect(resultDc, &upper, back);
  DeleteObject(back);
  FillRect(resultDc, &lower, GetSysColorBrush(COLOR_HIGHLIGHT));
  // The background stays where the mask is white; the strip's picture where it is black.
  BitBlt(resultDc, 0, 0, w, h, maskDc, 0, 0, SRCAND);
  BitBlt(maskDc, 0, 0, w, h, nullptr, 0, 0, DSTINVERT);
  // Blacks out the strip's transparent pixels so that the final OR leaves the background there. A
  // blue pixel in the upper half ends as colour OR black, a red one as black OR red.
  BitBlt(stripDc, 0, 0, w, h, maskDc, 0, 0, SRCAND);
  BitBlt(resultDc, 0, 0, w, h, stripDc, 0, 0, SRCPAINT);
  // A bitmap can't be deleted while selected into a DC, so the old objects go back first.
  SelectObject(stripDc, oldStrip);
  SelectObject(maskDc, oldMask);
  SelectObject(resultDc, oldResult);
  DeleteDC(stripDc);
  DeleteDC(maskDc);
  DeleteDC(resultDc);
  DeleteObject(mask);
  DeleteObject(strip);
  ReleaseDC(window, screen);
  // Reports one picture, not the whole strip: a 16 by 32 strip gives 16 by 16.
  if (size) *size = {w, half};
  return result;
}

SRVAPI void DLGdrawDeviceIcon(const DRAWITEMSTRUCT* d, LPCSTR text, LONG kind) {
  if (!d) return;
  // An empty list box sends itemID -1, which has no text to draw but can still show the focus.
  if ((d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && int(d->itemID) >= 0) {
    bool selected = (d->itemState & ODS_SELECTED) != 0;
    COLORREF oldBack = SetBkColor(d->hDC, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(d->hDC));
    COLORREF oldText = SetTextColor(d->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // ETO_OPAQUE fills the whole item rectangle, erasing the earlier state; the offset of 20
    // leaves room for the icon.
    ExtTextOutA(d->hDC, d->rcItem.left + 20, d->rcItem.top, ETO_OPAQUE | ETO_CLIPPED, &d->rcItem, text ? text : "",
                UINT(text ? std::strlen(text) : 0), nullptr);
    SetBkColor(d->hDC, oldBack);
    SetTextColor(d->hDC, oldText);
    // The kind counts from 1, with 0 for no icon, so kind 3 draws image 2. In an item 16 high the
    // icon sits (16 - 12) / 2 = 2 pixels down.
    if (kind != 0) {
      auto icons = static_cast<HIMAGELIST>(GetImageList(kDeviceIcons));
      if (!icons) {
        icons = ImageList_LoadImageA(GetResourceInst(), MAKEINTRESOURCEA(kDeviceIcons), kDeviceIconWidth, 0,
                                     RGB(255, 0, 255), IMAGE_BITMAP, 0);
        if (icons) SetImageList(kDeviceIcons, icons);
      }
      int height = d->rcItem.bottom - d->rcItem.top;
      if (icons)
        ImageList_Draw(icons, int(kind - 1), d->hDC, d->rcItem.left, d->rcItem.top + (height - kDeviceIconHeight) / 2,
                       ILD_TRANSPARENT);
    }
  } else if (d->itemAction & ODA_FOCUS) {
    // The rectangle is drawn with XOR, so the next focus action erases it.
    DrawFocusRect(d->hDC, &d->rcItem);
  }
}

SRVAPI int DLGdrawButton(const DRAWITEMSTRUCT* d) {
  if (!d) return kInternal;
  struct Arrow {
    char caption;
    UINT bitmap;
    int width;
  };
  // The first character of the button's caption picks the strip and the width of one image in it;
  // other captions are refused before anything is drawn.
  static const Arrow kArrows[] = {{'<', 24550, 15}, {'^', 24551, 12}, {'>', 24552, 15}, {'V', 24553, 12}, {'D', 24558, 20}};
  char caption[4] = {};
  GetWindowTextA(d->hwndItem, caption, sizeof caption);
  const Arrow* arrow = nullptr;
  for (const Arrow& a : kArrows)
    if (caption[0] == a.caption) arrow = &a;
  if (!arrow) return kInternal;
  auto images = static_cast<HIMAGELIST>(GetImageList(arrow->bitmap));
  if (!images) {
    images = ImageList_LoadImageA(GetResourceInst(), MAKEINTRESOURCEA(arrow->bitmap), arrow->width, 0,
                                  RGB(192, 192, 192), IMAGE_BITMAP, 0);
    if (images) SetImageList(arrow->bitmap, images);
  }
  bool pushed = (d->itemState & ODS_SELECTED) != 0;
  RECT frame = d->rcItem;
  // Drawn before the images are checked, so a button whose strip fails to load still shows its
  // face.
  DrawFrameControl(d->hDC, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  int cx = 0, cy = 0;
  if (!images || !ImageList_GetIconSize(images, &cx, &cy)) return kInternal;
  RECT inner = d->rcItem;
  InflateRect(&inner, -2, -2);
  // The disabled image takes precedence over the pushed one.
  int image = (d->itemState & (ODS_DISABLED | ODS_GRAYED)) ? 2 : pushed ? 1 : 0;
  // Centres the image: a button 30 wide from 0 has an inner width of 26, so a 15 pixel image
  // starts at 2 + 11 / 2 = 7.
  int x = inner.left + (inner.right - inner.left - cx) / 2, y = inner.top + (inner.bottom - inner.top - cy) / 2;
  if (!ImageList_Draw(images, image, d->hDC, x, y, ILD_TRANSPARENT)) return kInternal;
  if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &inner);
  return 0;
}
