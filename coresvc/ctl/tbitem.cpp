// Toolbar items: the common item, the button (measuring, drawing, press tracking with
// auto-repeat, radio and toggle behaviour, the command notification) and the child-window
// items (combo box, edit box, static text, tab strip and up-down control).
#include <cstring>
#include "deskbarint.h"
#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/bitmap.h"
#include "coresvc/bmpcache.h"
#include "coresvc/drawprim.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"

using namespace coresvc::desk;


namespace coresvc::desk {

int GroupStart(int k) {
  static const int cumulative[kGroups] = {0, 1, 4, 6, 8, 10, 14, 15, 18, 20, 21, 23, 24};
  if (k < 0) k = 0;
  if (k > 12) k = 12;
  return cumulative[k] * 23 + k * 10 + 5;
}

bool RepeatSchedule::Due(DWORD now) {
  if (!first && interval != 0 && now - last < interval) return false;
  first = false;
  last = now;
  if (counter == 8) {
    counter = 1;
    interval = static_cast<BYTE>(interval / 2);
  } else {
    counter *= 2;
  }
  return true;
}

DWORD RepeatSchedule::Wait(DWORD now) const {
  if (first || interval == 0) return 1;
  DWORD gone = now - last;
  return gone >= interval ? 1 : interval - gone;
}

// ---- the base ----

ToolbarItem::ToolbarItem(const ToolbarItemDef& def, Toolbar* owner, bool copy)
    : deskBar(owner->deskBar), toolbar(owner), definition(def) {
  if (copy) {
    itemFlags = 1;
    return;
  }
  ToolbarItem::Measure();
  if (definition.style & kStyleOwnTexts) {
    definition.tooltipText = reinterpret_cast<ULONG_PTR>(P_Strdup(reinterpret_cast<LPCSTR>(def.tooltipText)));
    definition.statusText = reinterpret_cast<ULONG_PTR>(P_Strdup(reinterpret_cast<LPCSTR>(def.statusText)));
  }
}

ToolbarItem::~ToolbarItem() {
  if ((definition.style & kStyleOwnTexts) && !(itemFlags & 1)) {
    fastfree(reinterpret_cast<void*>(definition.tooltipText));
    fastfree(reinterpret_cast<void*>(definition.statusText));
  }
}

void ToolbarItem::Measure() {
  rect = {0, 0, definition.width, 22};
  hot = 0;
  itemFlags &= ~1u;
}

LPCSTR ToolbarItem::TooltipText() {
  if (definition.style & kStyleOwnTexts) return reinterpret_cast<LPCSTR>(definition.tooltipText);
  if (!definition.tooltipText) return nullptr;
  if (!APloadStringA(definition.module, LOWORD(definition.tooltipText), textBuffer[0], sizeof textBuffer[0]))
    return nullptr;
  return textBuffer[0];
}

LPCSTR ToolbarItem::StatusText() {
  if (definition.style & kStyleOwnTexts) return reinterpret_cast<LPCSTR>(definition.statusText);
  if (!definition.statusText) return nullptr;
  if (!APloadStringA(definition.module, LOWORD(definition.statusText), textBuffer[1], sizeof textBuffer[1]))
    return nullptr;
  return textBuffer[1];
}

void ToolbarItem::NotifyCommand(DWORD extra, bool synchronous) {
  HWND to = definition.target ? definition.target : toolbar->window;
  LPARAM l = static_cast<LPARAM>((DWORD(LOWORD(definition.style)) << 16) | LOWORD(definition.state | extra));
  if (synchronous)
    SendMessageA(to, WM_TOOLBUTTON, definition.commandId, l);
  else
    PostMessageA(to, WM_TOOLBUTTON, definition.commandId, l);
}

// ---- the button ----

ButtonItem::ButtonItem(const ToolbarItemDef& def, Toolbar* owner) : ToolbarItem(def, owner) {
  Measure();
  forceInside = 0;
}

ButtonItem::ButtonItem(const ButtonItem& other) : ToolbarItem(other.definition, other.toolbar, true) {
  rect = other.rect;
  deskBar = other.deskBar;
  handle = other.handle;
  forceInside = other.forceInside;
}

ButtonItem::~ButtonItem() {
  if (!(itemFlags & 1) && handle && (definition.style & (kStyleText | kStylePicture)))
    DeleteObject(static_cast<HBITMAP>(handle));
  handle = nullptr;
}

namespace {

void DrawTextFrame(HDC dc, int x, int w, LPCSTR text, bool sunken, int thickness, bool pushed) {
  RECT frame = {x, 0, x + w, 22};
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT inner = {x + 1, 1, x + w - 1, 21};
  FillRect(dc, &inner, pushed ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : GetSysColorBrush(COLOR_BTNFACE));
  for (int i = 0; i < thickness; ++i) {
    RECT e = {inner.left + i, inner.top + i, inner.right - i, inner.bottom - i};
    DrawEdge(dc, &e, sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, pushed ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, text, -1, &frame, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

void ButtonItem::Measure() {
  if (definition.style & kStyleOwnerTarget) definition.target = deskBar->ownerWindow;
  SIZE size = {0, 0};
  DWORD style = definition.style;
  bool toggle = (style & 0xFF) == 3;
  if (style & kStyleText) {
    auto text = reinterpret_cast<LPCSTR>(definition.image);
    HDC screen = GetDC(nullptr);
    HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
    if (dc) {
      HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
      SIZE extent = {};
      if (text) GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
      int w = extent.cx + 8, n = toggle ? 3 : 2;
      size = {w, 22};
      HBITMAP strip = CreateCompatibleBitmap(screen, w * n - n + 1, 22);
      if (strip) {
        HGDIOBJ oldBitmap = SelectObject(dc, strip);
        int thickness = toggle ? 2 : 1;
        DrawTextFrame(dc, 0, w, text ? text : "", false, thickness, false);
        DrawTextFrame(dc, w - 1, w, text ? text : "", true, thickness, true);
        if (toggle) DrawTextFrame(dc, 2 * (w - 1), w, text ? text : "", true, thickness, false);
        SelectObject(dc, oldBitmap);
        handle = strip;
      }
      SelectObject(dc, oldFont);
      DeleteDC(dc);
    }
    if (screen) ReleaseDC(nullptr, screen);
  } else if (style & kStyleImageTable) {
    size = {23, 22};
  } else if (style & kStylePicture) {
    size = {23, 22};
    HDC screen = GetDC(nullptr);
    HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP bitmap = dc ? CreateCompatibleBitmap(screen, 23, 22) : nullptr;
    if (bitmap) {
      HGDIOBJ old = SelectObject(dc, bitmap);
      RECT box = {0, 0, 23, 22};
      Bitmap_draw(reinterpret_cast<BitmapRec*>(definition.image), dc, &box, POINT{0, 0}, 1024, 1024, SRCCOPY);
      SelectObject(dc, old);
      handle = bitmap;
    }
    if (dc) DeleteDC(dc);
    if (screen) ReleaseDC(nullptr, screen);
  } else if (style & kStyleBlank) {
    size = {22, 22};
  } else {
    handle = reinterpret_cast<HANDLE>(definition.image);
    BITMAP info = {};
    if (handle && GetObjectA(handle, sizeof info, &info))
      size = {toggle ? (info.bmWidth + 2) / 3 : (info.bmWidth + 1) / 2, info.bmHeight};
  }
  rect.right = rect.left + size.cx;
  rect.bottom = rect.top + size.cy;
}

BOOL ButtonItem::Draw(HDC dc) {
  DWORD command = definition.commandId;
  if (command < 15156 || command > 15177) return 1;
  for (DWORD skipped : {15162u, 15163u, 15165u, 15167u, 15168u, 15169u, 15172u, 15175u})
    if (command == skipped) return 1;
  int inset = 2;
  DWORD type = definition.style & 0xFF;
  DWORD state = definition.state;
  if (state & kStatePushed) {
    inset = 3;
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
  } else if (!((type == 2 || type == 3) && (state & kStateChecked))) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (hot) DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
  } else {
    RECT inner = {rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    HBRUSH pattern = hBmpOutline ? CreatePatternBrush(hBmpOutline) : nullptr;
    COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    int oldMode = SetBkMode(dc, OPAQUE);
    FillRect(dc, &inner, pattern ? pattern : GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    if (pattern) DeleteObject(pattern);
    inset = 3;
    RECT edge = rect;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_SOFT | BF_RECT);
  }
  int x = rect.left + inset, y = rect.top + inset;
  if (definition.style & kStyleImageTable) {
    ButtonImageRef found = {};
    if (FindButtonImage(LOWORD(definition.image), &found) && found.imageList)
      return ImageList_Draw(found.imageList, found.imageIndex, dc, x, y, ILD_TRANSPARENT);
    return 0;
  }
  if (definition.style & kStylePicture) {
    if (!handle) return 0;
    int b = (state & kStatePushed) ? 5 : 3;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, handle);
    BOOL done = BitBlt(dc, x, y, rect.right - rect.left - b, rect.bottom - rect.top - b, source, 2, 2, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return done;
  }
  int index = OcxImageIndex(deskBar, command);
  auto list = static_cast<HIMAGELIST>(GetImageList(kOcxImageKey));
  if (index < 0 || !list) return 0;
  return ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT);
}

namespace {

void DrawCopy(ButtonItem& copy, bool pushed) {
  if (pushed)
    copy.definition.state |= kStatePushed;
  else
    copy.definition.state &= ~kStatePushed;
  HWND window = copy.toolbar->window;
  if (!window) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  copy.Draw(dc);
  ReleaseDC(window, dc);
}

bool PointerInside(const ButtonItem& item) {
  if (item.forceInside) return true;
  HWND window = item.toolbar->window;
  if (!window) return false;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  return PtInRect(&item.rect, p) != 0;
}

}  // namespace

bool ButtonItem::TrackPress(bool right) {
  auto* owner = static_cast<ButtonToolbar*>(toolbar);
  DWORD type = definition.style & 0xFF;
  bool releaseNotify = false, repeat = false;
  if (!right) {
    if (type == 1 || type == 3) releaseNotify = true;
    if (type == 5 || type == 6) releaseNotify = repeat = true;
  }
  ButtonItem copy(*this);
  DrawCopy(copy, true);
  owner->BeginCapture();
  UINT upMessage = right ? WM_RBUTTONUP : WM_LBUTTONUP;
  int key = right ? VK_RBUTTON : VK_LBUTTON;
  RepeatSchedule schedule;
  bool inside = PointerInside(copy);
  for (;;) {
    DWORD now = GetTickCount();
    if (repeat && schedule.Due(now)) {
      if (inside) copy.NotifyCommand(0, true);
    }
    MSG msg;
    HWND window = toolbar->window;
    if (window && PeekMessageA(&msg, window, upMessage, upMessage, PM_REMOVE)) {
      owner->RelayToTooltip(msg.message, msg.wParam, msg.lParam);
      break;
    }
    if (!(GetAsyncKeyState(key) & 0x8000)) break;
    bool nowInside = PointerInside(copy);
    if (nowInside != inside) {
      inside = nowInside;
      DrawCopy(copy, inside);
    }
    // Wait for the next input or the next repeat, never spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, repeat ? schedule.Wait(GetTickCount()) : 10, QS_INPUT);
  }
  inside = PointerInside(copy);
  bool counts = false;
  if ((copy.definition.state & kStatePushed) && inside) {
    if (releaseNotify || right) {
      if (type == 3) {
        copy.definition.state ^= kStateChecked;
        definition.state ^= kStateChecked;
      }
      DrawCopy(copy, false);
    } else {
      definition.state |= kStateChecked;
      if (type == 2) {
        copy.definition.state |= kStateChecked;
        DrawCopy(copy, false);
      }
    }
    counts = true;
  } else {
    DrawCopy(copy, false);
  }
  if (repeat && type == 5) counts = false;
  owner->EndCapture();
  if (owner->tooltip) {
    TOOLINFOA info = {};
    info.cbSize = sizeof info;
    info.hwnd = toolbar->window;
    info.uId = definition.image;
    if (SendMessageA(owner->tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) {
      SendMessageA(owner->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
      info.lpszText = definition.style & kStyleOwnTexts ? reinterpret_cast<LPSTR>(definition.tooltipText)
                                                        : MAKEINTRESOURCEA(LOWORD(definition.tooltipText));
      SendMessageA(owner->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
  }
  return counts;
}

void ButtonItem::Mouse(UINT message, WPARAM keys) {
  if (definition.state & kStateDisabled) return;
  if (!APcbtAllowMsg(125, 0, 0, static_cast<LONG>(definition.commandId), 0))
    return;
  auto* owner = static_cast<ButtonToolbar*>(toolbar);
  DWORD type = definition.style & 0xFF;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    if (!TrackPress(false)) return;
    DWORD extra = (keys & MK_SHIFT) ? 0x10 : 0;
    if (!APcbtAllowMsg(126, 0, 0, static_cast<LONG>(definition.commandId), 0)) return;
    if (type == 2) {
      owner->UncheckOthers(this);
      NotifyCommand(extra, false);
    } else if (type == 1 || type == 3 || type == 5 || type == 6) {
      NotifyCommand(extra, true);
    } else {
      NotifyCommand(extra, false);
    }
  } else if (message == WM_RBUTTONDOWN && (definition.style & kStyleRightClick)) {
    if (!TrackPress(true)) return;
    if (APcbtAllowMsg(126, 0, 0, static_cast<LONG>(definition.commandId), 0)) NotifyCommand(0x4, false);
  }
}

// ---- child-window items ----

ChildWindowItem::~ChildWindowItem() {
  if (handle && IsWindow(static_cast<HWND>(handle))) DestroyWindow(static_cast<HWND>(handle));
  handle = nullptr;
}

HWND ChildWindowItem::MakeControl(HWND parent, LPCSTR cls, DWORD exStyle, int height) {
  if (handle && IsWindow(static_cast<HWND>(handle))) return static_cast<HWND>(handle);
  if (!parent) return nullptr;
  HWND w = CreateWindowExA(exStyle, cls, "", definition.windowStyle | WS_CHILD, rect.left, rect.top,
                           rect.right - rect.left, height ? height : rect.bottom - rect.top, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(definition.commandId)),
                           coresvc::LibraryInstance(), nullptr);
  handle = w;
  return w;
}

HWND ComboItem::CreateItemWindow(HWND parent) {
  bool existed = handle && IsWindow(static_cast<HWND>(handle));
  HWND w = MakeControl(parent, "combobox", WS_EX_CLIENTEDGE, 150);
  if (!w || existed) return w;
  SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(deskBar->font), 0);
  if (Toolbar* formatting = FindToolbar(deskBar, 3015)) EnableWindow(w, formatting->comboState != 0);
  RECT r;
  GetWindowRect(w, &r);
  rect.bottom = rect.top + (r.bottom - r.top);
  return w;
}

HWND EditItem::CreateItemWindow(HWND parent) {
  bool existed = handle && IsWindow(static_cast<HWND>(handle));
  HWND w = MakeControl(parent, "edit", WS_EX_CLIENTEDGE, 0);
  if (w && !existed) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(deskBar->font), 0);
  return w;
}

HWND StaticItem::CreateItemWindow(HWND parent) {
  bool existed = handle && IsWindow(static_cast<HWND>(handle));
  HWND w = MakeControl(parent, "static", WS_EX_STATICEDGE, 0);
  if (w && !existed) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(deskBar->font), 0);
  return w;
}

void TabItem::Measure() {
  ToolbarItem::Measure();
  if (definition.width == -1) {
    int g = definition.group;
    definition.width = g < 12 ? GroupStart(g + 1) - GroupStart(g) : 22;
  }
  rect.right = rect.left + definition.width;
  rect.bottom = rect.top + 22;
}

HWND TabItem::CreateItemWindow(HWND parent) {
  bool existed = handle && IsWindow(static_cast<HWND>(handle));
  HWND w = MakeControl(parent, "SysTabControl32", 0, 0);
  if (!w || existed) return w;
  RECT r = {0, 0, 22, 22};
  SendMessageA(w, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  RECT p;
  GetWindowRect(parent, &p);
  SetWindowPos(parent, nullptr, 0, 0, p.right - p.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return w;
}

HWND UpDownItem::CreateItemWindow(HWND parent) {
  if (handle && IsWindow(static_cast<HWND>(handle))) return static_cast<HWND>(handle);
  if (!parent) return nullptr;
  DWORD style = definition.windowStyle | WS_CHILD;
  if (IsHorizontalPosition(toolbar->position))
    style &= ~UDS_HORZ;
  else
    style |= UDS_HORZ;
  int top = static_cast<ButtonToolbar*>(toolbar)->groups[definition.group].paged;
  HWND w = CreateUpDownControl(style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                               static_cast<int>(definition.commandId),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr, top, 0, 0);
  handle = w;
  if (w) {
    RECT r;
    GetWindowRect(w, &r);
    rect.right = rect.left + (r.right - r.left);
    rect.bottom = rect.top + (r.bottom - r.top);
  }
  return w;
}

}  // namespace coresvc::desk
