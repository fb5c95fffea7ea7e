// A document window's size and position from its contents and properties, and pop-up dialog
// windows: made, their system menu trimmed, opened.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "internal.h"

namespace lrdialogs {
constexpr std::uint32_t kFromDocument = 0x2000, kHidden = 0x4000;
constexpr std::uint32_t kModalFrame = 0x80, kModal = 0x2;
constexpr std::int32_t kDefault = std::int32_t(CW_USEDEFAULT);

FormDocument* docOf(UIManager* m) {
  return FMrecord(m) ? static_cast<FormDocument*>(static_cast<UIObject*>(m)) : nullptr;
}
HWND desktopClient(HWND desktop) {
  HWND client = nullptr;
  if (desktop) SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
  return client ? client : desktop;
}
}  // namespace lrdialogs

FMplacement* FMwinSizeAndStyle(UIManager* document, FMplacement* at, HWND parent, int useScreen) {
  FormDocument* d = lrdialogs::docOf(document);
  if (!d || !at) return at;
  FormMgr* f = d->record;
  const std::uint32_t style = FMwinStyle(document, std::uint32_t(at->style));
  at->style = std::int32_t(style);
  const bool popup = (f->windowState & kFMWinPopup) != 0;
  // The contents: the origin and every top-level object.
  LongRect all{0, 0, 0, 0}, b;
  for (UIObject* c = document->first; c; c = c->next) {
    ObjectBounds(c, &b);
    UnionLongRect(&all, &all, &b);
  }
  document->width = all.right - all.left;
  document->height = all.bottom - all.top;
  document->extentW = document->width;
  document->extentH = document->height;
  HWND window = document->window;
  const bool standIn = parent || !window;
  if (standIn && parent) document->window = parent;
  HDC dc = document->window ? GetDC(document->window) : GetDC(nullptr);
  UIMcomputeScaleFactors(document, dc, 1024);
  LongPoint extent{document->width, document->height}, px{};
  UIop<UIMpointsOp>(document, kSlotPos2Pix)(document, &px, &extent, 1);
  auto finish = [&] {
    ReleaseDC(document->window, dc);
    document->window = window;
    return at;
  };
  if (at->left != lrdialogs::kDefault && at->width != lrdialogs::kDefault) return finish();
  RECT area{};
  if (useScreen) {
    area = RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  } else {
    HWND host = popup && parent ? parent : lrdialogs::desktopClient(d->owner);
    GetClientRect(host, &area);
  }
  std::int32_t availW = area.right - area.left, availH = area.bottom - area.top;
  if (px.y >= availH) availW -= GetSystemMetrics(SM_CXVSCROLL);
  bool overW = false, overH = false;
  if (at->width == lrdialogs::kDefault) {
    std::int32_t w = px.x - 1, h = px.y - 1;
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_CHILD))
      h += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    if ((document->scrollFlags & (kUICBarH | kUICBarShownH)) == (kUICBarH | kUICBarShownH))
      h += GetSystemMetrics(SM_CYHSCROLL);
    if ((document->scrollFlags & (kUICBarV | kUICBarShownV)) == (kUICBarV | kUICBarShownV))
      w += GetSystemMetrics(SM_CXVSCROLL);
    if (d->documentType == DOCKIND_LIBRARY && !document->first) {
      char title[80];
      UIOgetName(document, title);
      const LONG units = GetDialogBaseUnits();
      w += std::int32_t(std::strlen(title)) * LOWORD(units) * 3 / 2;
      h += HIWORD(units) * 8;
    }
    if (style & WS_CHILD) {
      w += 2 * GetSystemMetrics(SM_CXFRAME);
      h += 2 * GetSystemMetrics(SM_CYFRAME);
    }
    if (popup) {
      if (f->windowStyle & lrdialogs::kModalFrame) {
        w += 2 * GetSystemMetrics(SM_CXDLGFRAME);
        h += 2 * GetSystemMetrics(SM_CYDLGFRAME);
      } else if ((style & WS_BORDER) && !(style & WS_THICKFRAME)) {
        w += 2 * GetSystemMetrics(SM_CXBORDER);
        h += 2 * GetSystemMetrics(SM_CYBORDER);
      } else if ((style & WS_BORDER) && (style & WS_THICKFRAME)) {
        w += 2 * GetSystemMetrics(SM_CXFRAME);
        h += 2 * GetSystemMetrics(SM_CYFRAME);
      } else {
        w = std::min(w, availW);
        h = std::min(h, availH);
      }
    }
    const bool report = (f->documentFlags & kFMDocReport) != 0;
    if (w > availW) {
      overW = true;
      if (report) w = availW;
    }
    if (h > availH) {
      overH = true;
      if (report) h = availH;
    }
    at->width = w;
    at->height = h;
  }
  if (at->left == lrdialogs::kDefault) at->left = overW ? 0 : std::max(0, (availW - at->width) / 2);
  if (at->top == lrdialogs::kDefault) at->top = overH ? 0 : std::max(0, (availH - at->height) / 2);
  return finish();
}

void TrimDialogSystemMenu(UIManager* document, std::uint32_t style) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->windowState & kFMWinPopup) || !(style & WS_SYSMENU) || !document->window) return;
  HMENU menu = GetSystemMenu(document->window, FALSE);
  if (!menu) return;
  if (!(style & WS_MINIMIZEBOX)) DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
  if (!(style & WS_MAXIMIZEBOX)) DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  if (!(style & (WS_MINIMIZE | WS_MAXIMIZE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
  DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
    if (GetMenuItemID(menu, i) == 0) DeleteMenu(menu, UINT(i), MF_BYPOSITION);
}

HWND CreateDialogWindow(UIManager* document, const FMplacement* placement, FMplacement* copy) {
  FormDocument* d = lrdialogs::docOf(document);
  if (!d) return nullptr;
  FormMgr* f = d->record;
  f->windowState |= kFMWinPopup | kFMWinTopLevel;
  FMplacement at = placement ? *placement
                             : FMplacement{std::int32_t(lrdialogs::kFromDocument), lrdialogs::kDefault,
                                           lrdialogs::kDefault, lrdialogs::kDefault, lrdialogs::kDefault};
  FMwinSizeAndStyle(document, &at, d->owner, 1);
  at.style &= ~std::int32_t(WS_HSCROLL | WS_VSCROLL | lrdialogs::kModal);
  if (copy) *copy = at;
  f->windowState |= kFMWinCreating;
  f->showWord |= lrdialogs::kHidden;
  char title[128] = {};
  if (f->title) std::snprintf(title, sizeof title, "%s", f->title);
  const DWORD style = (DWORD(at.style) & ~DWORD(lrdialogs::kFromDocument | lrdialogs::kHidden)) | WS_CLIPCHILDREN;
  HWND window =
      CreateWindowExA((f->windowStyle & lrdialogs::kModalFrame) ? WS_EX_DLGMODALFRAME : 0, "RT-FormMgr32", title, style,
                      at.left, at.top, at.width, at.height, d->owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  f->windowState &= ~kFMWinCreating;
  if (window && !(DWORD(at.style) & WS_MAXIMIZE))
    SetWindowPos(window, nullptr, at.left, at.top, at.width, at.height, SWP_NOOWNERZORDER | SWP_NOZORDER);
  return window;
}

HWND FMopenAsDialog(UIManager* document, const FMplacement* placement) {
  FormDocument* d = lrdialogs::docOf(document);
  if (!d) return nullptr;
  FormMgr* f = d->record;
  const bool hidden = placement && (placement->style & lrdialogs::kHidden);
  FMplacement used{};
  HWND window = CreateDialogWindow(document, placement, &used);
  if (!window) {
    UIOdestroy(document);
    return nullptr;
  }
  // Not built: the table links' session.
  f->windowState |= kFMWinPopup | kFMWinTopLevel;
  UIMattachWindow(document, window);
  f->frame = window;
  layoutrt::registerWithDesktop(document, window);
  f->windowState |= kFMWinMade;
  FMzoom(document, 0);
  TrimDialogSystemMenu(document, std::uint32_t(used.style));
  SetWindowLongPtrA(window, FORM_WORD_MODAL, 0);  // no modal-dialog record yet
  const bool modal = (f->windowStyle & lrdialogs::kModal) && !(f->runState & (0x10 | 0x2000));
  if (layoutrt::enterRunMode(document) != 0) {
    // The window goes, and with it the document.
    DestroyWindow(window);
    return nullptr;
  }
  if (modal) return nullptr;
  layoutrt::syncDesktopRecord(document);
  if (!hidden && (f->showWord & lrdialogs::kHidden)) {
    if (used.style & WS_MINIMIZE)
      ShowWindow(window, SW_SHOWMINIMIZED);
    else
      ShowWindow(window, (used.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    BringWindowToTop(window);
    SetFocus(window);
  }
  f->showWord &= ~lrdialogs::kHidden;
  return window;
}
