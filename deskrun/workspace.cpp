// The workspace, the MDI client window inside the desktop window: it learns of document windows,
// paints the background picture and scrolls the document windows itself.
#include "workspace.h"
#include "taskhelp.h"

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/startup.h"
#include "mainframe.h"
#include "toolbars.h"
#include "win32/controls.h"
#include "win32/user.h"
#include "deskproto/messages.h"

namespace deskrun {

namespace {

constexpr char kOldProc[] = "VrWorkspaceProc";
constexpr char kDeskProp[] = "VrWorkspaceDesk";
constexpr char kPictureProp[] = "b";
constexpr UINT kChildNotify = WM_CHILDNOTIFY;
constexpr UINT kErrNoBitmapRecord = 33025, kErrNoBitmap = 36365;

// The background picture record.
struct Picture {
  HPALETTE palette = nullptr;
  HBITMAP bitmap = nullptr;
  LONG width = 0, height = 0;
};

Picture* pictureOf(HWND client) {
  HANDLE p = GetPropA(client, kPictureProp);
  if (!p || p == reinterpret_cast<HANDLE>(1)) return nullptr;
  return static_cast<Picture*>(p);
}

void freePicture(HWND client) {
  if (Picture* p = pictureOf(client)) {
    if (p->bitmap) DeleteObject(p->bitmap);
    if (p->palette) DeleteObject(p->palette);
    delete p;
  }
}

DesktopRecord* deskOf(HWND client) { return static_cast<DesktopRecord*>(GetPropA(client, kDeskProp)); }

LRESULT callOld(HWND client, UINT message, WPARAM w, LPARAM l) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(client, kOldProc));
  return old ? CallWindowProcA(old, client, message, w, l) : DefWindowProcA(client, message, w, l);
}

LRESULT loadPicture(HWND client, LPCSTR file) {
  freePicture(client);
  LRESULT error = 0;
  if (file) {
    auto* p = new (std::nothrow) Picture;
    if (!p) {
      error = kErrNoBitmapRecord;
    } else {
      p->bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
      BITMAP info{};
      if (!p->bitmap || !GetObjectA(p->bitmap, sizeof info, &info)) {
        if (p->bitmap) DeleteObject(p->bitmap);
        delete p;
        error = kErrNoBitmap;
      } else {
        p->width = info.bmWidth;
        p->height = info.bmHeight;
        SetPropA(client, kPictureProp, p);
      }
    }
    if (error) {
      SetPropA(client, kPictureProp, reinterpret_cast<HANDLE>(1));
      LogErrorStack(AppGetInfo(), static_cast<WORD>(error), 0);
    }
  } else {
    SetPropA(client, kPictureProp, reinterpret_cast<HANDLE>(1));
  }
  InvalidateRect(client, nullptr, TRUE);
  return error;
}

bool paintPicture(HWND client, HDC dc) {
  Picture* p = pictureOf(client);
  if (!p) return false;
  DesktopRecord* d = deskOf(client);
  std::optional<std::string> tile;
  if (d && d->project) tile = d->project->settings().Get("Properties", "Tile");
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, p->bitmap);
  if (BackgroundTiles(tile)) {
    RECT client_{};
    GetClientRect(client, &client_);
    for (LONG y = 0; y < client_.bottom; y += p->height)
      for (LONG x = 0; x < client_.right; x += p->width) BitBlt(dc, x, y, p->width, p->height, memory, 0, 0, SRCCOPY);
  } else {
    RECT wr;
    GetWindowRect(client, &wr);
    int W = wr.right - wr.left, H = wr.bottom - wr.top;
    POINT at = CentredPicturePosition(W, H, p->width, p->height);
    HBRUSH brush = GetSysColorBrush(COLOR_APPWORKSPACE);
    RECT bands[4] = {{0, 0, W, at.y},
                     {0, at.y, at.x, H},
                     {at.x + p->width, at.y, W, H},
                     {at.x, at.y + p->height, at.x + p->width, H}};
    for (const RECT& r : bands)
      if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, brush);
    BitBlt(dc, at.x, at.y, p->width, p->height, memory, 0, 0, SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  return true;
}

bool scroll(HWND client, int bar, int request, int thumb) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(client, bar, &si);
  int unit = GetSystemMetrics(SM_CXICON) / 8;
  if (request == SB_ENDSCROLL) {
    PostMessageA(client, kWorkspaceEndScroll, bar == SB_VERT ? 1 : 0, 0);
    return true;
  }
  int amount = 0;
  if (!ScrollAmount(request, unit, si.nPos, thumb, si.nMin, si.nMax, amount)) return false;
  if (si.nMin == 0 && si.nMax == 0) return true;
  amount = ClampScroll(si.nPos, amount, si.nMin, si.nMax, static_cast<int>(si.nPage));
  SetScrollPos(client, bar, si.nPos + amount, TRUE);
  if (amount == 0) return true;
  int count = 0;
  for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) count++;
  HDWP batch = BeginDeferWindowPos(count);
  for (HWND w = GetWindow(client, GW_CHILD); w && batch; w = GetWindow(w, GW_HWNDNEXT)) {
    if (IsZoomed(w)) continue;
    RECT r;
    GetWindowRect(w, &r);
    POINT at{r.left, r.top};
    ScreenToClient(client, &at);
    if (bar == SB_HORZ)
      at.x -= 8 * amount;
    else
      at.y -= 8 * amount;
    batch = DeferWindowPos(batch, w, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) EndDeferWindowPos(batch);
  return true;
}

LRESULT CALLBACK workspaceProc(HWND client, UINT message, WPARAM w, LPARAM l) {
  DesktopRecord* d = deskOf(client);
  switch (message) {
    case WM_MDICREATE: {
      auto* cs = reinterpret_cast<MDICREATESTRUCTA*>(l);
      if (d && cs && d->window && IsIconic(d->window)) {
        SIZE size = MinimisedDocumentSize(d->placement.width, d->placement.height);
        cs->x = cs->y = 0;
        cs->cx = size.cx;
        cs->cy = size.cy;
      }
      LRESULT made = callOld(client, message, w, l);
      if (made && d && d->window) SendMessageA(d->window, kChildNotify, 1, made);
      return made;
    }
    case WM_MDIDESTROY: {
      HWND gone = reinterpret_cast<HWND>(w);
      bool window = IsWindow(gone);
      if (window && d && d->window) SendMessageA(d->window, kChildNotify, 16, w);
      LRESULT r = callOld(client, message, w, l);
      if (window && d && d->window) SendMessageA(d->window, kChildNotify, 2, w);
      return r;
    }
    case WM_LOADDATA:  // kMsgLoadData: the background picture
      return loadPicture(client, reinterpret_cast<LPCSTR>(l));
    case WM_ERASEBKGND:
      if (paintPicture(client, reinterpret_cast<HDC>(w))) return 1;
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (scroll(client, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(w), static_cast<short>(HIWORD(w)))) return 0;
      break;
    case kWorkspaceEndScroll: {
      int bar = w ? SB_VERT : SB_HORZ;
      int minimum = 0, maximum = 0;
      GetScrollRange(client, bar, &minimum, &maximum);
      if (minimum == maximum) {
        SetScrollRange(client, bar, 0, 1, FALSE);
        SetScrollRange(client, bar, 0, 0, TRUE);
      }
      RECT r;
      GetClientRect(client, &r);
      if (bar == SB_HORZ)
        r.top = r.bottom - GetSystemMetrics(SM_CYHSCROLL);
      else
        r.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
      RedrawWindow(client, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    }
    case WM_DESTROY: {
      freePicture(client);
      RemovePropA(client, kPictureProp);
      LRESULT r = callOld(client, message, w, l);
      auto old = reinterpret_cast<WNDPROC>(RemovePropA(client, kOldProc));
      RemovePropA(client, kDeskProp);
      if (old) SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      return r;
    }
  }
  return callOld(client, message, w, l);
}

}  // namespace

void InstallWorkspace(HWND client, DesktopRecord* desk) {
  if (!client || GetPropA(client, kOldProc)) return;
  SetPropA(client, kDeskProp, desk);
  LONG_PTR old = SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&workspaceProc));
  SetPropA(client, kOldProc, reinterpret_cast<HANDLE>(old));
}

bool BackgroundTiles(const std::optional<std::string>& tile) { return !tile || (!tile->empty() && (*tile)[0] == 'T'); }

POINT CentredPicturePosition(int W, int H, int width, int height) { return POINT{(W - width) / 2, (H - height) / 2}; }

bool ScrollAmount(int request, int unit, int position, int thumb, int minimum, int maximum, int& amount) {
  switch (request) {
    case SB_LINEUP: amount = -unit; return true;
    case SB_LINEDOWN: amount = unit; return true;
    case SB_PAGEUP: amount = -8 * unit; return true;
    case SB_PAGEDOWN: amount = 8 * unit; return true;
    case SB_THUMBPOSITION: amount = thumb - position; return true;
    case SB_TOP: amount = minimum - position; return true;
    case SB_BOTTOM: amount = maximum - position; return true;
  }
  return false;
}

int ClampScroll(int position, int amount, int minimum, int maximum, int page) {
  int last = maximum - (page <= 1 ? 0 : page - 1);
  if (position + amount > last) amount = last - position;
  if (position + amount < minimum) amount = minimum - position;
  return amount;
}

SIZE MinimisedDocumentSize(int width, int height) { return SIZE{width * 3 / 4, height * 4 / 5}; }

void SetInset(DesktopRecord& d, const RECT* rect) {
  if (rect) {
    d.insetMargins = *rect;
    d.inset = true;
  } else {
    d.insetMargins = RECT{};
    d.inset = false;
  }
  d.statusPanesWidth = d.clientWidth;
  auto* frame = static_cast<CMainFrame*>(d.frame);
  if (d.inset)
    HideDesktopToolbars(frame);
  else
    RestoreDesktopToolbars(frame);
  // The task-help panel leaves the area while the in-place host holds it; its going lays the
  // frame out, so the workspace takes its place after that.
  if (d.inset)
    if (TaskHelp* help = CurrentTaskHelp()) help->InsetChanged(true);
  if (d.inset && d.mdiClient) {
    const RECT& m = d.insetMargins;
    if (m.left || m.top || m.right || m.bottom)
      MoveWindow(d.mdiClient, m.left, m.top, d.clientWidth - m.left - m.right,
                 d.clientHeight - m.top - d.statusHeight - m.bottom, TRUE);
    else
      InvalidateRect(d.mdiClient, nullptr, TRUE);
  }
  if (!d.inset)
    if (TaskHelp* help = CurrentTaskHelp()) help->InsetChanged(false);
}

void RealiseBackgroundPalette(DesktopRecord& d) {
  if (d.mdiClient) {
    Picture* p = pictureOf(d.mdiClient);
    if (p && p->palette) {
      HDC dc = GetDC(d.mdiClient);
      HPALETTE old = SelectPalette(dc, p->palette, FALSE);
      if (RealizePalette(dc) > 0) InvalidateRect(d.mdiClient, nullptr, TRUE);
      SelectPalette(dc, old, FALSE);
      ReleaseDC(d.mdiClient, dc);
    }
  }
  if (d.project)
    for (HWND w : d.project->windows()) SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0);
}

}  // namespace deskrun
