// The toolbar window: its class and procedure, giving a toolbar window its size, and dragging
// a toolbar to another dock place or to a floating window.
#include "deskbarint.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

using namespace coresvc::desk;

namespace coresvc::desk {

namespace {

// Handles the messages of a toolbar window and lets the user drag it to another place. WM_CREATE
// takes the toolbar object from the creation parameters and stores it in the window's extra bytes;
// later messages fetch it there and call its methods. A press on the caption runs a modal loop
// that moves an outline over the screen, tests it against four dock rectangles and hands the
// outcome to ChangePlacement. That may destroy and remake the window while the object lives on,
// which depends on the rebuilding flag: without it, destroying the window deletes the toolbar.
constexpr UINT_PTR kHotTimer = 1;

// Compares instance handles, so a foreground window of another module turns off hot tracking and
// dragging by the client area. No foreground window also counts as false.
bool SameModuleForeground(HWND window) {
  HWND foreground = GetForegroundWindow();
  return foreground && GetWindowLongPtrA(foreground, GWLP_HINSTANCE) == GetWindowLongPtrA(window, GWLP_HINSTANCE);
}

void WindowGone(HWND window, Toolbar* t) {
  // Clearing the pointer first sends messages that arrive during the release to DefWindowProc, not
  // to a toolbar about to be deleted.
  if (!t->rebuilding) SetWindowLongPtrA(window, 0, 0);
  if (t->dockArea) t->dockArea->Release(t);
  // In a rebuild only the dock link is dropped; DestroyWindowForRebuild is still running on this
  // object and resets its window field.
  if (t->rebuilding) {
    t->dockArea = nullptr;
    return;
  }
  t->window = nullptr;
  t->dockArea = nullptr;
  if (!t->IsTabGroup()) {
    auto* buttons = static_cast<ButtonToolbar*>(t);
    if (buttons->callback) buttons->callback(window, WM_DESTROY, 0, 0);
  }
  delete t;
}

LRESULT Fallthrough(HWND window, Toolbar* t, UINT message, WPARAM wParam, LPARAM lParam) {
  if (t && !t->IsTabGroup()) {
    auto* buttons = static_cast<ButtonToolbar*>(t);
    if (buttons->callback && buttons->callback(window, message, wParam, lParam)) return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Toolbar* t = ToolbarOfWindow(window);
  if (message == WM_CREATE) {
    SetTimer(window, kHotTimer, 100, nullptr);
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    t = static_cast<Toolbar*>(create->lpCreateParams);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(t));
    if (t) {
      t->window = window;
      if (t->flags & TBF_FLOATING) StripSystemMenu(window);
    }
    return 0;
  }
  // Messages sent before WM_CREATE, such as WM_NCCREATE, or after the pointer is cleared have no
  // toolbar to go to.
  if (!t) return DefWindowProcA(window, message, wParam, lParam);
  auto* buttons = t->IsTabGroup() ? nullptr : static_cast<ButtonToolbar*>(t);
  POINT point = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  switch (message) {
    case WM_DESTROY:
      KillTimer(window, kHotTimer);
      ShowWindow(window, SW_HIDE);
      UpdateWindow(window);
      WindowGone(window, t);
      // After a rebuild the pointer is still set here; otherwise t is already deleted, so only the
      // window may be touched.
      SetWindowLongPtrA(window, 0, 0);
      return 0;
    case WM_SIZE:
      t->Arrange();
      return Fallthrough(window, t, message, wParam, lParam);
    case WM_ENABLE:
      if (wParam) t->flags &= ~TBF_DISABLED;
      // The system has already set WS_DISABLED when this message comes. Taking it off keeps mouse
      // input coming, and the item code tests the toolbar's own TBF_DISABLED flag instead.
      if (GetWindowLongA(window, GWL_STYLE) & WS_DISABLED)
        SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~WS_DISABLED);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      t->Paint(dc, ps.rcPaint);
      EndPaint(window, &ps);
      return 0;
    }
    // Paint fills the background itself after the items, so erasing here would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->deskBar->font);
    case WM_NOTIFY:
      t->Notify(reinterpret_cast<NMHDR*>(lParam));
      return Fallthrough(window, t, message, wParam, lParam);
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
      // Empty space between items answers as caption, which makes the system send WM_NCLBUTTONDOWN
      // there and so starts a drag.
      if (hit == HTCLIENT && SameModuleForeground(window) && !(t->deskBar->flags & 0x2) && !t->IsPage()) {
        POINT client = point;
        ScreenToClient(window, &client);
        if (!buttons || !buttons->HitTest(client.x, client.y)) return HTCAPTION;
      }
      return hit;
    }
    case WM_NCMOUSEMOVE:
      if (wParam != HTCLIENT && buttons) {
        buttons->ClearStatusHelp();
        if (buttons->hotItem) {
          buttons->hotItem->hot = 0;
          buttons->InvalidateItem(buttons->hotItem);
          buttons->hotItem = nullptr;
        }
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      // The drag may have replaced this window, so nothing more is done with it after a nonzero
      // result.
      if (TrackToolbarDrag(t, window, point.x, point.y, static_cast<LRESULT>(wParam))) return 0;
      return Fallthrough(window, t, message, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      if (t->flags & TBF_FLOATING) t->ChangePlacement(t->flags & ~TBF_FLOATING, 0, POINT{0, 0});
      return 0;
    case WM_MOUSEMOVE:
      t->MouseMove(point.x, point.y);
      t->RelayToTooltip(message, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      t->RelayToTooltip(message, wParam, lParam);
      if (buttons) buttons->PassMouseToItem(message, wParam, point.x, point.y);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
      t->RelayToTooltip(message, wParam, lParam);
      return 0;
    case WM_RBUTTONUP:
      t->RelayToTooltip(message, wParam, lParam);
      if (buttons) t->ContextMenu(message, point);
      return 0;
    case WM_NCRBUTTONUP:
      if (buttons) t->ContextMenu(message, point);
      return 0;
    case WM_COMMAND:
      // Only control notifications with code 0, such as BN_CLICKED, are passed on; the callback
      // below receives the others too.
      if (lParam && HIWORD(wParam) == 0) {
        if (LOWORD(wParam) == DESKCMD_TOOLBARS)
          ShowToolbarProperties(t->deskBar, t->id);
        else
          SendMessageA(t->deskBar->ownerWindow, WM_COMMAND, wParam, lParam);
      }
      if (buttons && buttons->callback) buttons->callback(window, WM_COMMAND, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        ToolbarCloseStep(t);
        return 0;
      }
      return Fallthrough(window, t, message, wParam, lParam);
    case WM_TIMER:
      // Polling every 100 ms notices a cursor that left the window without a further mouse
      // message; HitTest then gives null and the hot item is cleared.
      if (buttons && SameModuleForeground(window)) {
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        buttons->SetHotItem(buttons->HitTest(cursor.x, cursor.y));
      }
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      t->SelectPage(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
      return 0;
    case WM_SETTOOLBAR:
      SetToolbarMsg(t->deskBar, t->id, static_cast<UINT>(wParam), lParam, 0);
      return 0;
  }
  return Fallthrough(window, t, message, wParam, lParam);
}

bool Meets(const RECT& a, const RECT& b) {
  RECT scratch;
  return IntersectRect(&scratch, &a, &b) != 0;
}

void Ordered(RECT& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// PATINVERT inverts the screen through the brush, so a second call with the same rectangle, brush
// and thickness removes the frame.
void DrawDragFrame(HDC dc, HBRUSH brush, RECT r, bool thick) {
  Ordered(r);
  int cx = thick ? GetSystemMetrics(SM_CXFRAME) : 1, cy = thick ? GetSystemMetrics(SM_CYFRAME) : 1;
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, r.left, r.top, r.right - r.left, cy, PATINVERT);
  PatBlt(dc, r.left, r.bottom - cy, r.right - r.left, cy, PATINVERT);
  // The side strips leave out the rows already drawn at top and bottom; a corner drawn twice would
  // invert back and vanish.
  PatBlt(dc, r.left, r.top + cy, cx, r.bottom - r.top - 2 * cy, PATINVERT);
  PatBlt(dc, r.right - cx, r.top + cy, cx, r.bottom - r.top - 2 * cy, PATINVERT);
  SelectObject(dc, old);
}

RECT DockTarget(DockArea* dock, const RECT& client, int side, int statusHeight) {
  RECT r;
  if (dock->window && IsWindowVisible(dock->window) && GetWindowRect(dock->window, &r)) {
    // IntersectRect reports no meeting with an empty rectangle, so a dock without width or height
    // is grown by one pixel: a bottom dock with top and bottom both at 580 becomes 579 to 580.
    if (side == 1) {
      if (r.right == r.left) r.right++;
      if (r.bottom == r.top) r.top--;
    } else if (side == 3) {
      if (r.right == r.left) r.left--;
      if (r.bottom == r.top) r.bottom++;
    }
    return r;
  }
  // Without a visible dock window the target is a one-pixel strip at the client edge. For a client
  // bottom of 600 and a status height of 20, side 1 runs from 579 to 580.
  switch (side) {
    case 0: return {client.left, client.top - 1, client.right, client.top};
    case 1: return {client.left, client.bottom - statusHeight - 1, client.right, client.bottom - statusHeight};
    case 2: return {client.left - 1, client.top, client.left, client.bottom};
    default: return {client.right, client.top, client.right + 1, client.bottom};
  }
}

}  // namespace

Toolbar* ToolbarOfWindow(HWND window) { return reinterpret_cast<Toolbar*>(GetWindowLongPtrA(window, 0)); }

ATOM RegisterBarClass(HINSTANCE module, const char* name, WNDPROC procedure) {
  WNDCLASSA wc = {};
  // CS_GLOBALCLASS lets a window of the class be created under another module's instance;
  // CreateBarWindow passes the client window's.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = module;
  wc.hCursor = APloadCursor(0, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

ATOM RegisterToolbarWindowClass(HINSTANCE module) { return RegisterBarClass(module, kToolbarClass, ToolbarWndProc); }

void StripSystemMenu(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  // Positions are deleted before commands, and the higher position first, because each deletion
  // shifts the entries after it.
  DeleteMenu(menu, 8, MF_BYPOSITION);
  DeleteMenu(menu, 7, MF_BYPOSITION);
  for (UINT c : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) DeleteMenu(menu, c, MF_BYCOMMAND);
}

// Position 8 makes ChangePlacement ask for the window to be destroyed later, while toolbar 0 only
// has its hidden flag switched.
void ToolbarCloseStep(Toolbar* t) {
  if (t->id != 0)
    t->ChangePlacement(0, 8, POINT{-1, -1});
  else
    t->ChangePlacement(t->flags ^ TBF_HIDDEN, t->position, POINT{-1, -1});
}

void ApplyToolbarSize(Toolbar* t, SIZE size) {
  if (!t->window) return;
  RECT r;
  GetWindowRect(t->window, &r);
  if (t->flags & TBF_FLOATING) {
    // SetWindowPos sends no WM_SIZE when the size stays the same, so the items are arranged
    // directly in that case.
    if (r.right - r.left == size.cx && r.bottom - r.top == size.cy)
      t->Arrange();
    else
      SetWindowPos(t->window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    SetActiveWindow(t->deskBar->commandWindow);
  } else {
    SetWindowPos(t->window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (t->dockArea) {
      t->dockArea->FrameResized(-1, -1);
    }
  }
}

// Docking wins over floating, and the first match counts, in the order top, bottom, left, right.
// *position is written only on a dock match; when nothing matches and floating is barred, the
// previous choice and the earlier position both stay.
DragChoice ChooseDragFrame(const RECT& h, const RECT& v, const RECT& f, const DragTargets& targets, bool horizontalOnly,
                           bool mayFloat, bool haveV, DragChoice previous, LONG* position) {
  if (Meets(h, targets.top)) return *position = 4, DragChoice::H;
  if (Meets(h, targets.bottom)) return *position = 6, DragChoice::H;
  if (!horizontalOnly && haveV && Meets(v, targets.left)) return *position = 2, DragChoice::V;
  if (!horizontalOnly && haveV && Meets(v, targets.right)) return *position = 7, DragChoice::V;
  if (mayFloat) return DragChoice::F;
  return previous;
}

// The joined rectangle grows with movement and with a change of shape. A 100 by 30 toolbar moved
// by 3 and 2 joins to 103 by 32 and stays; moved 5 to the right it joins to 105 and does not.
bool DragKeepsPlace(const RECT& start, const RECT& end) {
  RECT joined;
  UnionRect(&joined, &start, &end);
  return (joined.right - joined.left) - (start.right - start.left) <= 4 &&
         (joined.bottom - joined.top) - (start.bottom - start.top) <= 4;
}

// Returns nonzero when the press has been dealt with, which includes the corners, where no drag
// starts, and 0 for a hit the caller should handle. The loop runs inside the WM_NCLBUTTONDOWN
// handler.
BOOL TrackToolbarDrag(Toolbar* t, HWND window, int x, int y, LRESULT hit) {
  bool anchorCursor;
  switch (hit) {
    case HTCAPTION: case HTLEFT: case HTTOP: anchorCursor = true; break;
    case HTRIGHT: case HTBOTTOM: anchorCursor = false; break;
    case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOMLEFT: case HTBOTTOMRIGHT: return 1;
    default: return 0;
  }
  DeskBar* bar = t->deskBar;
  RECT client;
  GetClientRect(bar->commandWindow, &client);
  MapWindowPoints(bar->commandWindow, nullptr, reinterpret_cast<POINT*>(&client), 2);
  int status = static_cast<int>(SendMessageA(bar->ownerWindow, WM_GETDESKINFO, DESKINFO_STATUSBAR, 0));
  DragTargets targets = {DockTarget(bar->topDock, client, 0, status), DockTarget(bar->bottomDock, client, 1, status),
                         DockTarget(bar->leftDock, client, 2, status), DockTarget(bar->rightDock, client, 3, status)};
  RECT start;
  GetWindowRect(window, &start);
  // For the right or bottom border the offset inside the window becomes zero, so the frame's top
  // left corner follows the cursor.
  if (!anchorCursor) x = start.left, y = start.top;
  int dx = x - start.left, dy = y - start.top;
  SIZE hs, vs, fs;
  t->GetSize(4, t->flags & ~TBF_FLOATING, &hs, false);
  t->GetSize(2, t->flags & ~TBF_FLOATING, &vs, false);
  t->GetSize(IsHorizontalPosition(t->position) ? 4 : 2, t->flags | TBF_FLOATING, &fs, false);
  bool floating = (t->flags & TBF_FLOATING) != 0, horizontal = IsHorizontalPosition(t->position);
  int caption = GetToolbarCaptionHeight();
  // The shape of the toolbar's orientation keeps the anchor under the cursor; the other one
  // hangs from the cursor, across it.
  RECT h, v;
  if (horizontal) {
    h = {x - dx, y - dy, x - dx + hs.cx, y - dy + hs.cy};
    v = {x - vs.cx / 2, y - caption, x - vs.cx / 2 + vs.cx, y - caption + vs.cy};
  } else {
    v = {x - dx, y - dy, x - dx + vs.cx, y - dy + vs.cy};
    h = {x - caption, y - hs.cy / 2, x - caption + hs.cx, y - hs.cy / 2 + hs.cy};
  }
  RECT f = {x - dx, y - dy, x - dx + fs.cx, y - dy + fs.cy};
  // The current shape starts from the real window rectangle, so a drag that returns to its start
  // compares equal in DragKeepsPlace.
  if (floating)
    f = start;
  else if (horizontal)
    h = start;
  else
    v = start;
  bool haveV = !t->IsTabGroup(), mayFloat = !(bar->flags & 0x1);
  DragChoice choice = floating ? DragChoice::F : (horizontal ? DragChoice::H : DragChoice::V);
  LONG newPosition = t->position;
  auto frameOf = [&](DragChoice c) -> RECT& { return c == DragChoice::H ? h : c == DragChoice::V ? v : f; };
  HBRUSH brush = hBmpOutline ? CreatePatternBrush(hBmpOutline) : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  HDC screen = GetDC(nullptr);
  DrawDragFrame(screen, brush, frameOf(choice), choice == DragChoice::F);
  SetCapture(window);
  POINT last = {x, y};
  for (bool done = false; !done;) {
    MSG msg;
    // Takes only this window's mouse messages. With none waiting, loss of the capture ends the
    // loop; otherwise WaitMessage sleeps until something arrives.
    if (!PeekMessageA(&msg, window, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
      if (GetCapture() != window) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_MOUSEMOVE) {
      POINT now;
      GetCursorPos(&now);
      // The old frame is inverted away before the rectangles move, because it disappears only when
      // drawn again at exactly the same place.
      DrawDragFrame(screen, brush, frameOf(choice), choice == DragChoice::F);
      OffsetRect(&h, now.x - last.x, now.y - last.y);
      OffsetRect(&v, now.x - last.x, now.y - last.y);
      OffsetRect(&f, now.x - last.x, now.y - last.y);
      last = now;
      choice = ChooseDragFrame(h, v, f, targets, (t->flags & TBF_HORZONLY) != 0, mayFloat, haveV, choice, &newPosition);
      DrawDragFrame(screen, brush, frameOf(choice), choice == DragChoice::F);
    } else if (msg.message == WM_LBUTTONUP) {
      DrawDragFrame(screen, brush, frameOf(choice), choice == DragChoice::F);
      done = true;
    }
  }
  ReleaseCapture();
  ReleaseDC(nullptr, screen);
  if (hBmpOutline) DeleteObject(brush);
  RECT end = frameOf(choice);
  if (!floating && DragKeepsPlace(start, end)) return 1;
  if (choice == DragChoice::F) newPosition = horizontal ? 4 : 2;
  // ChangePlacement can destroy the window being dragged, so the capture and the screen DC are
  // given up before it.
  t->ChangePlacement(choice == DragChoice::F ? TBF_FLOATING : 0, newPosition, POINT{end.left, end.top});
  return 1;
}

}  // namespace coresvc::desk
