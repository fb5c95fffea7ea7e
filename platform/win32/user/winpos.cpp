// Window geometry and state: non-client borders, SetWindowPos and its messages, z-order,
// ShowWindow with minimised and maximised states, placement, coordinate mapping, finding
// and enumerating windows, enabling, re-parenting; focus, activation and capture.
//
// Window and client rectangles are kept in the parent's client coordinates; the
// desktop's client area is the screen. Focus, activation and capture are kept for the
// process as a whole.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include "menubar.h"
#include "userinternal.h"
#include "win32/sysinfo.h"
#include "heldlock.h"

namespace vruser {
namespace {

using Record = std::shared_ptr<Window>;

// These are bare handles, so they keep no window alive. They can outlive their window unless
// ForgetWindowFocus clears them, which is why several readers below test IsWindow before sending
// to one.
struct InputState {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};

// One instance serves the process and is built on first use. Callers get a reference, so a value
// changed by a window procedure during a nested SendMessageA is seen on the next read.
InputState& Input() {
  static InputState state;
  return state;
}

// The shared pointer keeps the Window record alive even if a message handler destroys the window
// meanwhile. A non-null Record therefore does not prove that the window still exists; after
// sending a message, test IsWindow or look the handle up again.
Record Rec(HWND handle) { return FindWindowRecord(handle); }

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }
void ShiftRect(RECT* r, LONG dx, LONG dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}
// The right and bottom edges are outside, so two windows that share an edge do not both claim its
// points. RECT{0, 0, 10, 10} holds (9, 9) but not (10, 9), and an empty rectangle holds nothing.
bool RectHas(const RECT* r, POINT p) { return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }

// The thickness of the non-client area on each side for a style.
RECT Borders(DWORD style, DWORD exStyle, bool menu) {
  RECT b{0, 0, 0, 0};
  int frame = 0;
  int frameY = 0;
  // One frame kind applies, the first that matches: sizing frame, then dialog frame, then thin
  // border. The widths are not added together, so a window with both WS_THICKFRAME and WS_BORDER
  // gets the sizing frame alone.
  if (style & WS_THICKFRAME) {
    frame = GetSystemMetrics(SM_CXFRAME);
    frameY = GetSystemMetrics(SM_CYFRAME);
  } else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME)) {
    frame = GetSystemMetrics(SM_CXDLGFRAME);
    frameY = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    frame = GetSystemMetrics(SM_CXBORDER);
    frameY = GetSystemMetrics(SM_CYBORDER);
  }
  b.left = b.right = frame;
  b.top = b.bottom = frameY;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared. A
  // plain test for non-zero would give a title bar to a window that has just a border.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    b.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  }
  // This allows for a single menu row. The WM_NCCALCSIZE default passes false here and adds
  // MenuBarHeight itself, because a real bar may wrap onto more rows.
  if (menu) b.top += GetSystemMetrics(SM_CYMENU);
  if (exStyle & WS_EX_CLIENTEDGE) {
    b.left += GetSystemMetrics(SM_CXEDGE);
    b.right += GetSystemMetrics(SM_CXEDGE);
    b.top += GetSystemMetrics(SM_CYEDGE);
    b.bottom += GetSystemMetrics(SM_CYEDGE);
  }
  if (exStyle & WS_EX_STATICEDGE) {
    b.left += GetSystemMetrics(SM_CXBORDER);
    b.right += GetSystemMetrics(SM_CXBORDER);
    b.top += GetSystemMetrics(SM_CYBORDER);
    b.bottom += GetSystemMetrics(SM_CYBORDER);
  }
  if (style & WS_VSCROLL) b.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) b.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return b;
}

// The screen position of a window's client origin.
POINT ClientOrigin(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  POINT origin{0, 0};
  Record window = Rec(handle);
  // The client offsets are summed on the way up to the desktop, whose client area is the screen
  // itself. A top-level client at (104, 130) holding a child client at (10, 20) gives (114, 150)
  // for the child. A handle with no record gives (0, 0).
  while (window && window->handle != GetDesktopWindow()) {
    origin.x += window->client.left;
    origin.y += window->client.top;
    window = Rec(window->parent);
  }
  return origin;
}

// What counts is the parent and not WS_CHILD, so a popup with an owner is top-level too: owners
// are kept apart from parents.
bool IsTopLevel(const Record& window) { return window && window->parent == GetDesktopWindow(); }

// Whether `owner` owns `window`, directly or through the windows that own it.
bool OwnedBy(HWND window, HWND owner) {
  Record at = Rec(window);
  // The depth limit ends the walk even if the owner links should form a ring.
  for (int depth = 0; at && at->owner != nullptr && depth < 64; ++depth) {
    if (at->owner == owner) return true;
    at = Rec(at->owner);
  }
  return false;
}

// The windows `owner` owns stand directly above it, in the order they had: a raised
// owner takes its owned windows (a modeless dialog, a palette) up with it.
void KeepOwnedAbove(std::vector<HWND>& list, HWND owner) {
  // The front of the list is the top of the z-order. If B owns P and Q and the list is A, P, B, Q,
  // then P and Q are taken out, leaving A, B, and put back before B: A, P, Q, B.
  std::vector<HWND> owned;
  for (HWND other : list) {
    if (other != owner && OwnedBy(other, owner)) owned.push_back(other);
  }
  if (owned.empty()) return;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](HWND h) { return std::find(owned.begin(), owned.end(), h) != owned.end(); }),
             list.end());
  // The search comes after the erase because erasing shifts the elements and makes earlier
  // iterators useless. Reorder has already put the owner in the list when it calls this.
  auto at = std::find(list.begin(), list.end(), owner);
  list.insert(at, owned.begin(), owned.end());
}

// Places `handle` among its siblings; topmost top-level windows stay above the others, and
// the windows it owns above it.
void Reorder(HWND handle, HWND after) {
  // UserLock is recursive, so a function that holds it can call others that take it again, as
  // GetWindowRect does with ClientOrigin.
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record window = Rec(handle);
  if (!window) return;
  Record parent = Rec(window->parent);
  if (!parent) return;
  auto& list = parent->children;
  // The window leaves the list before its new index is worked out. The index then counts its
  // siblings alone and needs no correction for the window's old place.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == handle) {
      list.erase(it);
      break;
    }
  }
  bool topLevel = IsTopLevel(window);
  // The topmost bit is changed before the place is chosen, because the search below reads it.
  // HWND_TOP and a sibling handle leave the bit as it was.
  if (topLevel && after == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
  if (topLevel && (after == HWND_NOTOPMOST || after == HWND_BOTTOM)) window->exStyle &= ~DWORD(WS_EX_TOPMOST);
  // At the bottom there is nothing to do for owned windows: the rest of the list already stands
  // above this one.
  if (after == HWND_BOTTOM) {
    list.push_back(handle);
    return;
  }
  size_t position = 0;
  // HWND_TOP is the null handle, so a null `after` means the top. A top-level window without the
  // topmost bit goes below the leading run of topmost ones: with T1, T2, A in the list, raising B
  // gives position 2 and the order T1, T2, B, A. Topmost windows and children go to position 0.
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    if (topLevel && !(window->exStyle & WS_EX_TOPMOST)) {
      while (position < list.size()) {
        Record other = Rec(list[position]);
        if (!other || !(other->exStyle & WS_EX_TOPMOST)) break;
        ++position;
      }
    }
  } else {
    // The window goes directly below `after`. If `after` is not among the siblings, the position
    // stays 0 and the window comes to the top.
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == after) position = i + 1;
    }
  }
  list.insert(list.begin() + static_cast<long>(position), handle);
  if (topLevel) KeepOwnedAbove(list, handle);
}

// Declared ahead because Position and Activate call each other: Position activates a window it has
// placed, and Activate raises one through Position. The flags each passes keep this from going
// round again.
void Activate(HWND handle, bool bringToTop, WORD how = WA_ACTIVE);

// The minimised bit wins if both bits are set.
WORD SizeKind(DWORD style) {
  if (style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

// The core of SetWindowPos. `activate` is false for calls that must not change the active
// window whatever the flags say.
BOOL Position(HWND handle, HWND after, int x, int y, int cx, int cy, UINT flags) {
  // The old geometry is copied under the lock, and the lock is given up before messages go out. A
  // window procedure may run at length, call back into this code or destroy the window, so the
  // record is looked up again before it is written.
  RECT oldRect, oldClient;
  DWORD style;
  bool topLevel;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record window = Rec(handle);
    if (!window) return FALSE;
    if (handle == GetDesktopWindow()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    oldRect = window->rect;
    oldClient = window->client;
    style = window->style;
    topLevel = IsTopLevel(window);
  }
  WINDOWPOS pos{handle, after, x, y, cx, cy, flags};
  // The parts the caller leaves unchanged are filled with the present values, so that a
  // WM_WINDOWPOSCHANGING handler sees real numbers and not the caller's unused arguments.
  if (flags & SWP_NOMOVE) {
    pos.x = oldRect.left;
    pos.y = oldRect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = Width(oldRect);
    pos.cy = Height(oldRect);
  }
  if (pos.cx < 0) pos.cx = 0;
  if (pos.cy < 0) pos.cy = 0;
  // From here the flags are reduced to what really changes: showing a visible window, hiding a
  // hidden one, or moving or sizing to the same values becomes no request. An unchanged size then
  // also skips WM_NCCALCSIZE, unless SWP_FRAMECHANGED asks for it.
  if ((flags & SWP_SHOWWINDOW) && (style & WS_VISIBLE)) pos.flags &= ~UINT(SWP_SHOWWINDOW);
  if ((flags & SWP_HIDEWINDOW) && !(style & WS_VISIBLE)) pos.flags &= ~UINT(SWP_HIDEWINDOW);
  if (pos.x == oldRect.left && pos.y == oldRect.top) pos.flags |= SWP_NOMOVE;
  if (pos.cx == Width(oldRect) && pos.cy == Height(oldRect)) pos.flags |= SWP_NOSIZE;
  if (!topLevel) pos.flags |= SWP_NOACTIVATE;

  if (!(pos.flags & SWP_NOSENDCHANGING)) {
    // The handler may rewrite `pos`, including its flags. The steps after this read pos.flags and
    // not the `flags` argument, or the handler's changes would be lost.
    SendMessageA(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!IsWindow(handle)) return FALSE;
  }
  RECT newRect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  // The flags win over the numbers: if SWP_NOMOVE or SWP_NOSIZE is still set after the handler
  // ran, the old origin or size is put back, whatever the handler left in the coordinates.
  if (pos.flags & SWP_NOMOVE) ShiftRect(&newRect, oldRect.left - newRect.left, oldRect.top - newRect.top);
  if (pos.flags & SWP_NOSIZE) {
    newRect.right = newRect.left + Width(oldRect);
    newRect.bottom = newRect.top + Height(oldRect);
  }
  // Without a new calculation the client area keeps its size and its offset in the window. A
  // window at (10, 10) with the client rectangle (14, 30, 106, 106) that moves to (50, 60) gets a
  // client area at (54, 80), still 92 by 76.
  RECT newClient{newRect.left + (oldClient.left - oldRect.left), newRect.top + (oldClient.top - oldRect.top),
                 newRect.left + (oldClient.left - oldRect.left) + Width(oldClient),
                 newRect.top + (oldClient.top - oldRect.top) + Height(oldClient)};
  // The first rectangle goes in as the proposed window rectangle and comes back as the client
  // rectangle. The other two carry the old window and client rectangles for the handler's use.
  if (!(pos.flags & SWP_NOSIZE) || (pos.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.rgrc[2] = oldClient;
    params.lppos = &pos;
    SendMessageA(handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!IsWindow(handle)) return FALSE;
    newClient = params.rgrc[0];
  }
  {
    // Rectangles and visibility are written together under one lock, so another holder of the lock
    // does not see a new window rectangle with an old client rectangle.
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record window = Rec(handle);
    if (!window) return FALSE;
    window->rect = newRect;
    window->client = newClient;
    if (pos.flags & SWP_SHOWWINDOW) window->style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW) window->style &= ~DWORD(WS_VISIBLE);
  }
  // The record already holds the new state, so the old rectangles and the old visibility are
  // handed over from the copies made at the start.
  WindowPositionChanged(handle, oldRect, oldClient, (style & WS_VISIBLE) != 0, pos.flags);
  if (!(pos.flags & SWP_NOZORDER)) {
    // The sibling above is compared before and after, so a child that was already in the requested
    // place causes no WindowOrderChanged call.
    HWND above = GetWindow(handle, GW_HWNDPREV);
    Reorder(handle, pos.hwndInsertAfter);
    if (!topLevel && !(pos.flags & SWP_NOREDRAW) && GetWindow(handle, GW_HWNDPREV) != above) WindowOrderChanged(handle);
  }
  // The order was settled just above, so Activate is told not to raise the window. IsWindowVisible
  // also looks at the ancestors and reads the style written in the locked step, so a window that
  // this call shows can be activated.
  if (!(pos.flags & SWP_NOACTIVATE) && !(pos.flags & SWP_HIDEWINDOW) && IsWindowVisible(handle)) {
    Activate(handle, false);
    if (!IsWindow(handle)) return FALSE;
  }
  // These two flags tell the WM_WINDOWPOSCHANGED default whether to send WM_MOVE and WM_SIZE. They
  // compare client rectangles, so a change of frame alone can bring a WM_SIZE.
  if (newClient.left == oldClient.left && newClient.top == oldClient.top) pos.flags |= SWP_NOCLIENTMOVE;
  if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient)) pos.flags |= SWP_NOCLIENTSIZE;
  pos.x = newRect.left;
  pos.y = newRect.top;
  pos.cx = Width(newRect);
  pos.cy = Height(newRect);
  // This goes out even if nothing changed, and the coordinates are refreshed first, so the handler
  // gets the final rectangle and not the requested one.
  SendMessageA(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

// The windows manager's defaults for WM_GETMINMAXINFO, before the window may change them.
void DefaultMinMax(HWND handle, MINMAXINFO& info) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record window = Rec(handle);
  if (!window) return;
  Record parent = Rec(window->parent);
  RECT area = parent ? parent->client : RECT{0, 0, 0, 0};
  // A maximised window is larger than its parent's client area, so that its frame falls outside.
  // With a 1920 by 1080 area and 4 for both b.left and b.bottom, the size is 1928 by 1088 at (-4,
  // -4). The bottom value is used because b.top may include the caption.
  RECT b = Borders(window->style, window->exStyle, false);
  int frameX = b.left, frameY = b.bottom;
  info.ptMaxSize = POINT{Width(area) + 2 * frameX, Height(area) + 2 * frameY};
  info.ptMaxPosition = POINT{-frameX, -frameY};
  // A position of (-1, -1) means that none was set; a difference in either coordinate counts as a
  // real position.
  if (window->maxPosition.x != -1 || window->maxPosition.y != -1) info.ptMaxPosition = window->maxPosition;
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

// The rectangle of a window in a new state, and the state bits; the normal rectangle is
// kept when it leaves the normal state.
RECT StateRect(HWND handle, int command) {
  RECT result{};
  MINMAXINFO info{};
  // The message is sent before the lock is taken, so that the window procedure does not run with
  // it held. The answer is kept in `info` for the maximise case below.
  if (command == SW_MAXIMIZE) SendGetMinMaxInfo(handle, info);
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record window = Rec(handle);
  if (!window) return result;
  bool wasMin = (window->style & WS_MINIMIZE) != 0;
  bool wasMax = (window->style & WS_MAXIMIZE) != 0;
  // The normal rectangle is saved only on leaving the normal state. From minimised to maximised
  // the older one stays, since the present rectangle is then the icon's and would be useless for a
  // later restore.
  if (!wasMin && !wasMax) window->normal = window->rect;
  switch (command) {
    // The state bits are changed here, before the caller applies the rectangle with Position, so
    // the WM_NCCALCSIZE handler already sees the new state.
    case SW_MINIMIZE: {
      window->restoreToMaximized = wasMax;
      window->style = (window->style & ~DWORD(WS_MAXIMIZE)) | WS_MINIMIZE;
      int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
      // A minimised top-level window is parked far off the screen. A minimised child sits at the
      // bottom left of its parent instead: with a parent client height of 400 and a minimised
      // height of 30 it goes to (0, 370). A minimised position that was set replaces either one.
      POINT at{-32000, -32000};
      if (!IsTopLevel(window)) {
        Record parent = Rec(window->parent);
        at = POINT{0, parent ? Height(parent->client) - cy : 0};
      }
      if (window->minPosition.x != -1 || window->minPosition.y != -1) at = window->minPosition;
      result = RECT{at.x, at.y, at.x + cx, at.y + cy};
      break;
    }
    case SW_MAXIMIZE:
      window->style = (window->style & ~DWORD(WS_MINIMIZE)) | WS_MAXIMIZE;
      // The position is remembered, so DefaultMinMax offers it again the next time and
      // GetWindowPlacement can report it.
      window->maxPosition = info.ptMaxPosition;
      result = RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                    info.ptMaxPosition.y + info.ptMaxSize.y};
      break;
    default:  // restore
      window->style &= ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
      result = window->normal;
      break;
  }
  return result;
}

// The next window to activate when `leaving` gives it up: its owner, else the top
// visible, enabled top-level window.
HWND NextToActivate(HWND leaving) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record window = Rec(leaving);
  if (window && window->owner && IsWindowVisible(window->owner) && IsWindowEnabled(window->owner)) {
    return window->owner;
  }
  // The list runs from the top down, so the first match is the highest window. A window being
  // destroyed may still be in the list and is passed over, as are minimised ones. If none fits,
  // the result is null and Activate leaves the process with no active window.
  for (HWND top : ChildList(GetDesktopWindow())) {
    Record other = Rec(top);
    if (top == leaving || !other || other->state == WindowState::Destroying) continue;
    if ((other->style & WS_VISIBLE) && !(other->style & WS_DISABLED) && !(other->style & WS_MINIMIZE)) return top;
  }
  return nullptr;
}

// The result is whether the window was visible before the call, not whether the call worked.
// `style` is a copy of the state at entry, and the later tests depend on that, because StateRect
// changes the record.
BOOL Show(HWND handle, int command, bool sendShowWindow) {
  Record window = Rec(handle);
  if (!window) return FALSE;
  DWORD style = window->style;
  bool wasVisible = (style & WS_VISIBLE) != 0;
  bool topLevel = IsTopLevel(window);
  if (command == SW_HIDE) {
    if (!wasVisible) return FALSE;
    if (sendShowWindow) SendMessageA(handle, WM_SHOWWINDOW, FALSE, 0);
    // This is noted before the window is hidden. Position is told not to activate, so handing
    // activation on is done here, once the window is already out of sight.
    bool wasActive = Input().active == handle;
    Position(handle, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (wasActive && IsWindow(handle)) Activate(NextToActivate(handle), true);
    return TRUE;
  }
  UINT flags = SWP_SHOWWINDOW;
  // -1 is used because SW_HIDE is 0 and the other commands are positive. A state already reached
  // leaves it at -1, and then the window is shown without touching its rectangle.
  int state = -1;  // no change of state
  switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      if (!(style & WS_MINIMIZE)) state = SW_MINIMIZE;
      if (command != SW_SHOWMINIMIZED) flags |= SWP_NOACTIVATE;
      break;
    case SW_SHOWMAXIMIZED:
      if (!(style & WS_MAXIMIZE)) state = SW_MAXIMIZE;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      // An icon goes back to the state it came from. A maximised window that was minimised becomes
      // maximised on the first SW_RESTORE, and takes its normal rectangle on the second.
      if (style & WS_MINIMIZE) {
        state = window->restoreToMaximized ? SW_MAXIMIZE : SW_RESTORE;
      } else if (style & WS_MAXIMIZE) {
        state = SW_RESTORE;
      }
      if (command == SW_SHOWNOACTIVATE) flags |= SWP_NOACTIVATE;
      break;
    case SW_SHOW: break;
    case SW_SHOWNA: flags |= SWP_NOACTIVATE; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  // Showing a child neither activates it nor moves it among its siblings.
  if (!topLevel) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  if (!wasVisible && sendShowWindow) {
    SendMessageA(handle, WM_SHOWWINDOW, TRUE, 0);
    if (!IsWindow(handle)) return FALSE;
  }
  if (state != -1) {
    const bool restoring = (style & WS_MINIMIZE) && state != SW_MINIMIZE;
    const bool activeBefore = Input().active == handle;
    RECT r = StateRect(handle, state);
    // SWP_FRAMECHANGED makes Position ask for the client area again even if the size happens to
    // stay the same: a minimised window has an empty client area, so the old one cannot be carried
    // over.
    Position(handle, HWND_TOP, r.left, r.top, Width(r), Height(r), flags | SWP_FRAMECHANGED | SWP_STATECHANGED);
    // A window restored from its icon shows nothing of what it showed before: it and every
    // child paint again (children whose place did not change would not be told otherwise).
    if (restoring && IsWindow(handle))
      RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // A top-level window that was made active while it was an icon was told so as a minimised
    // one, which takes no focus: restored, it is told again, so that the focus comes back to it
    // (and to the window within it that had it).
    if (restoring && topLevel && activeBefore && IsWindow(handle) && Input().active == handle)
      SendMessageA(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  } else {
    Position(handle, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE);
  }
  // Of the minimising commands, only SW_MINIMIZE gives activation to the next window here. After
  // the others, a window that was active stays active as an icon.
  if (command == SW_MINIMIZE && IsWindow(handle) && Input().active == handle) Activate(NextToActivate(handle), true);
  return wasVisible ? TRUE : FALSE;
}

void SendActivateApp(BOOL active) {
  for (HWND top : ChildList(GetDesktopWindow())) {
    SendMessageA(top, WM_ACTIVATEAPP, static_cast<WPARAM>(active), static_cast<LPARAM>(GetCurrentThreadId()));
  }
}

// Makes a top-level window (or none) the active one, with WM_NCACTIVATE and WM_ACTIVATE to
// the window losing it and the window gaining it.
void Activate(HWND handle, bool bringToTop, WORD how) {
  HWND old = Input().active;
  // This early return stops recursion: a handler that asks for the window already active, or
  // SetFocus called from the WM_ACTIVATE default, does not start a second round.
  if (old == handle) return;
  // Raising comes before the activation messages and uses SWP_NOACTIVATE, because Position would
  // otherwise call Activate again. The window already at the front is left alone.
  if (handle != nullptr && bringToTop) {
    std::vector<HWND> tops = ChildList(GetDesktopWindow());
    if (tops.empty() || tops.front() != handle) {
      Position(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // The window losing activation is told while Input().active still names it. The high word of
  // WM_ACTIVATE carries the minimised state.
  if (old != nullptr && IsWindow(old)) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(handle));
  }
  Input().active = handle;
  // WM_ACTIVATEAPP goes out only when the process passes between having an active window and
  // having none. Moving from one of its windows to another does not send it.
  if ((old == nullptr) != (handle == nullptr)) SendActivateApp(handle != nullptr);
  // A handler called above may have destroyed the window or activated another. In that case the
  // messages for gaining activation are left out.
  if (handle != nullptr && IsWindow(handle) && Input().active == handle) {
    SendMessageA(handle, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(handle, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(handle) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  // With no active window there can be no focus. The null path of SetFocus does not activate
  // anything, so this call does not come back here.
  if (handle == nullptr && Input().focus != nullptr) SetFocus(nullptr);
}

}  // namespace

void ActivateByClick(HWND handle) { Activate(handle, true, WA_CLICKACTIVE); }

// The structure is cleared and filled with the defaults before the message is sent, so a handler
// needs to change just the members it cares about.
void SendGetMinMaxInfo(HWND handle, MINMAXINFO& info) {
  info = MINMAXINFO{};
  DefaultMinMax(handle, info);
  SendMessageA(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
}

// With wParam FALSE the message carries a single RECT: the window rectangle goes in and the client
// rectangle comes out. The default handler serves this form and the NCCALCSIZE_PARAMS form alike,
// because rgrc[0] is the first thing in that structure.
void CalcClientAtCreation(HWND handle) {
  Record window = Rec(handle);
  if (!window) return;
  RECT r = window->rect;
  SendMessageA(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  if ((window = Rec(handle))) {
    // A window smaller than its borders, or a handler's answer, may turn the rectangle inside out.
    // It is made empty so that the client width and height are not negative.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    window->client = r;
  }
}

// The first WM_SIZE and WM_MOVE go out here, then the parents are notified, and the initial show
// or state change comes last. A handler may destroy the window at each step, hence the repeated
// IsWindow tests.
void FinishCreation(HWND handle) {
  Record window = Rec(handle);
  if (!window) return;
  DWORD style = window->style;
  SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(window->client), Height(window->client)));
  if (!IsWindow(handle)) return;
  {
    RECT client = window->client;
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  }
  if (!IsWindow(handle)) return;
  // Children tell their parents, up to a window that does not want to know.
  if ((style & WS_CHILD) && !(window->exStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND parent = window->parent;
    WPARAM what = MAKEWPARAM(WM_CREATE, window->idOrMenu);
    // The direct parent is told first. The walk goes on only while the window just told is itself
    // a child without WS_EX_NOPARENTNOTIFY, and it stops before the desktop.
    while (parent != nullptr && parent != GetDesktopWindow()) {
      SendMessageA(parent, WM_PARENTNOTIFY, what, reinterpret_cast<LPARAM>(handle));
      Record p = Rec(parent);
      if (!p || !(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
      parent = p->parent;
    }
    if (!IsWindow(handle)) return;
  }
  bool overlapped = (style & (WS_CHILD | WS_POPUP)) == 0;
  int state = (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
  if (state != SW_SHOW) {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    // The window is put back in the normal state first. Otherwise Show would find the bit already
    // set and change nothing, and StateRect would not save the creation rectangle as the one to
    // restore to.
    window->style &= ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
  }
  if (window->pendingVisible) {
    window->pendingVisible = false;
    // WM_SHOWWINDOW is left out for an overlapped window created minimised or maximised, and sent
    // in the other cases.
    Show(handle, state, !(overlapped && state != SW_SHOW));
  } else if (state != SW_SHOW) {
    // A window that is not to be visible yet still gets its minimised or maximised rectangle,
    // without being shown or activated.
    RECT r = StateRect(handle, state == SW_SHOWMINIMIZED ? SW_MINIMIZE : SW_MAXIMIZE);
    Position(handle, nullptr, r.left, r.top, Width(r), Height(r),
             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_STATECHANGED);
  }
}

// The window is hidden before activation, focus and capture are taken away, so the next active
// window is chosen with this one out of sight. The order of the tests matters, since each message
// may end the window early.
void BeforeDestroy(HWND handle) {
  Record window = Rec(handle);
  if (!window) return;
  if ((window->style & WS_CHILD) && !(window->exStyle & WS_EX_NOPARENTNOTIFY)) {
    SendMessageA(window->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, window->idOrMenu),
                 reinterpret_cast<LPARAM>(handle));
  }
  if (!IsWindow(handle)) return;
  if (window->style & WS_VISIBLE) {
    Position(handle, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!IsWindow(handle)) return;
  if (Input().active == handle) Activate(NextToActivate(handle), true);
  // Focus inside the window counts as well. For a child it goes to the parent; for other windows
  // it is dropped.
  if (Input().focus != nullptr && (Input().focus == handle || IsChild(handle, Input().focus))) {
    HWND parent = (window->style & WS_CHILD) ? window->parent : nullptr;
    SetFocus(parent);
  }
  if (Input().capture == handle) ReleaseCapture();
}

// This clears the handles without sending messages, unlike BeforeDestroy, which tells the windows
// concerned.
void ForgetWindowFocus(HWND handle) {
  InputState& input = Input();
  if (input.focus == handle) input.focus = nullptr;
  if (input.active == handle) input.active = nullptr;
  if (input.capture == handle) input.capture = nullptr;
}

// Returns true if the message was dealt with here, with the answer in `result`, and false to leave
// it to the caller's other defaults.
bool DefaultPositionMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_NCCALCSIZE: {
      if (lParam == 0) return true;
      Record window = Rec(handle);
      if (!window) return true;
      RECT r;
      std::memcpy(&r, reinterpret_cast<void*>(lParam), sizeof r);
      // A minimised window has an empty client area at its top left corner, whatever its borders
      // are.
      if (window->style & WS_MINIMIZE) {
        r.right = r.left;
        r.bottom = r.top;
      } else {
        RECT b = Borders(window->style, window->exStyle, false);
        r.left += b.left;
        r.top += b.top;
        r.right -= b.right;
        r.bottom -= b.bottom;
        // The menu bar's height depends on its items and the width they wrap at.
        RECT frame = Borders(window->style & ~DWORD(WS_VSCROLL | WS_HSCROLL),
                             window->exStyle & ~DWORD(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
        // The sum goes back to the window's outer edges and takes off the plain frame alone, since
        // the bar lies above the scroll bars and the client edge. For a window from 0 to 300 with
        // a frame of 4 and a vertical scroll bar of 16, r runs from 4 to 280 and b.right is 20:
        // (280 + 20 - 4) - (4 - 4 + 4) = 292.
        r.top += MenuBarHeight(handle, (r.right + b.right - frame.right) - (r.left - b.left + frame.left));
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
      }
      std::memcpy(reinterpret_cast<void*>(lParam), &r, sizeof r);
      return true;
    }
    // The defaults were filled in by SendGetMinMaxInfo before it sent the message, so nothing is
    // left to do.
    case WM_GETMINMAXINFO: return true;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      Record window = Rec(handle);
      if (!window || pos == nullptr) return true;
      RECT client = window->client;
      // WM_MOVE and WM_SIZE come from this default. A window procedure that handles
      // WM_WINDOWPOSCHANGED without passing it on gets neither from here.
      if (!(pos->flags & SWP_NOCLIENTMOVE)) SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
      if (!(pos->flags & SWP_NOCLIENTSIZE) && IsWindow(handle)) {
        SendMessageA(handle, WM_SIZE, SizeKind(window->style), MAKELPARAM(Width(client), Height(client)));
      }
      return true;
    }
    case WM_NCACTIVATE: result = NonClientActivate(handle, wParam != FALSE); return true;
    case WM_ACTIVATE:
      // A window activated as an icon takes no focus: the high word is then non-zero. Activate has
      // already recorded the window as active when it sends this, so SetFocus does not activate it
      // again.
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(handle);
      return true;
    default: return false;
  }
}

}  // namespace vruser

using namespace vruser;

WINBASEAPI BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  return Position(window, insertAfter, x, y, width, height, flags);
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // The null second argument has no effect because SWP_NOZORDER is set.
  return Position(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

WINBASEAPI BOOL WINAPI ShowWindow(HWND window, int command) {
  if (window == GetDesktopWindow()) return TRUE;
  return Show(window, command, true);
}

WINBASEAPI BOOL WINAPI IsIconic(HWND window) {
  Record record = Rec(window);
  return record && (record->style & WS_MINIMIZE) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI IsZoomed(HWND window) {
  Record record = Rec(window);
  return record && (record->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  if (placement == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record record = Rec(window);
  if (!record) return FALSE;
  WINDOWPLACEMENT result{};
  result.length = sizeof(WINDOWPLACEMENT);
  bool minimised = (record->style & WS_MINIMIZE) != 0;
  bool maximised = (record->style & WS_MAXIMIZE) != 0;
  result.flags = minimised && record->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  result.showCmd = minimised ? SW_SHOWMINIMIZED : maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // While the window is an icon its real position is reported; otherwise the stored one, which is
  // (-1, -1) if none was set.
  result.ptMinPosition = minimised ? POINT{record->rect.left, record->rect.top} : record->minPosition;
  result.ptMaxPosition = record->maxPosition;
  // The stored normal rectangle is up to date only while the window is minimised or maximised. In
  // the normal state the current rectangle is the right answer.
  result.rcNormalPosition = (minimised || maximised) ? record->normal : record->rect;
  std::memcpy(placement, &result, sizeof result);
  return TRUE;
}

// The normal rectangle is set first (and applied when the window is in the normal state),
// then the window is shown with the placement's command.
WINBASEAPI BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
  if (placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool normalState;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record record = Rec(window);
    if (!record) return FALSE;
    record->normal = placement->rcNormalPosition;
    if (placement->flags & WPF_SETMINPOSITION) record->minPosition = placement->ptMinPosition;
    record->maxPosition = placement->ptMaxPosition;
    record->restoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
    // Read before anything is applied. A minimised or maximised window keeps its present
    // rectangle, and the new normal one takes effect when it is restored.
    normalState = !(record->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  const RECT& r = placement->rcNormalPosition;
  if (normalState) Position(window, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
  // The return value is ignored, because it tells whether the window was visible before and not
  // whether the call succeeded.
  ShowWindow(window, static_cast<int>(placement->showCmd));
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record record = Rec(window);
  if (!record) return FALSE;
  // The rectangle is relative to the parent's client area, so the parent's origin is added and not
  // the window's own. With a parent origin of (114, 150), the rectangle (5, 5, 25, 15) becomes
  // (119, 155, 139, 165).
  POINT origin = ClientOrigin(record->parent);
  RECT r = record->rect;
  ShiftRect(&r, origin.x, origin.y);
  *rect = r;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record record = Rec(window);
  if (!record) return FALSE;
  *rect = RECT{0, 0, Width(record->client), Height(record->client)};
  return TRUE;
}

WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The borders are added outwards, so the origin may become negative. A client area of (0, 0,
  // 200, 100) with borders of 4 left, right and bottom and 24 on top gives (-4, -24, 204, 104).
  RECT b = Borders(style, exStyle, menu != FALSE);
  rect->left -= b.left;
  rect->top -= b.top;
  rect->right += b.right;
  rect->bottom += b.bottom;
  return TRUE;
}

WINBASEAPI BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

WINBASEAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  if (!Rec(window)) return FALSE;
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINT origin = ClientOrigin(window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  if (!Rec(window)) return FALSE;
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The reverse of ClientToScreen: the same origin is taken away, so converting there and back
  // returns the same point.
  POINT origin = ClientOrigin(window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null window stands for the screen. On failure 0 with the last error set; a success
// that happens to be 0 leaves the last error at 0.
WINBASEAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if ((from != nullptr && !Rec(from)) || (to != nullptr && !Rec(to))) return 0;
  SetLastError(0);
  POINT a = from ? ClientOrigin(from) : POINT{0, 0};
  POINT b = to ? ClientOrigin(to) : POINT{0, 0};
  // The offset is the difference of the two origins: from (114, 150) to (100, 100) it is (14, 50).
  // The result packs the low 16 bits of each part, x in the low word, and is given even if there
  // are no points.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

namespace {
// The deepest visible (and, for children, enabled) window under a screen point.
HWND Hit(HWND parent, POINT screen) {
  POINT origin = ClientOrigin(parent);
  // The first visible child that holds the point decides; siblings below it are not tried, even if
  // nothing is found within it.
  for (HWND child : ChildList(parent)) {
    Record record = Rec(child);
    if (!record || !(record->style & WS_VISIBLE)) continue;
    RECT r = record->rect;
    ShiftRect(&r, origin.x, origin.y);
    if (!RectHas(&r, screen)) continue;
    // A disabled child gives its place to the parent, and its own children are not searched.
    if ((record->style & WS_CHILD) && (record->style & WS_DISABLED)) return parent;
    HWND deeper = Hit(child, screen);
    return deeper ? deeper : child;
  }
  return nullptr;
}
}  // namespace

WINBASEAPI HWND WINAPI WindowFromPoint(POINT point) {
  HWND found = Hit(GetDesktopWindow(), point);
  return found ? found : GetDesktopWindow();
}

WINBASEAPI HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  Record record = Rec(parent);
  if (!record) return nullptr;
  // The point is in the parent's client coordinates, and so are the children's rectangles, so
  // neither needs shifting. Outside the client area the result is null; inside it but over no
  // child, it is the parent itself.
  RECT area{0, 0, Width(record->client), Height(record->client)};
  if (!RectHas(&area, point)) return nullptr;
  for (HWND child : ChildList(parent)) {
    Record c = Rec(child);
    if (!c) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (RectHas(&c->rect, point)) return child;
  }
  return parent;
}

WINBASEAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
  // CWP_ALL skips nothing, so hidden, disabled and transparent children can be returned too.
  return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

WINBASEAPI BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (HWND top : ChildList(GetDesktopWindow())) {
    // The callback may destroy windows that are still to come, so each is tested just before its
    // turn.
    if (IsWindow(top) && !proc(top, lParam)) return FALSE;
  }
  return TRUE;
}

namespace {
bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND child : ChildList(parent)) {
    if (!IsWindow(child)) continue;
    if (!proc(child, lParam)) return false;
    // A false result from the callback passes up through the recursion and ends the whole
    // enumeration, not just the current branch.
    if (!EnumDescendants(child, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

// Every descendant, each child followed by its own descendants.
WINBASEAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (parent == nullptr) parent = GetDesktopWindow();
  if (!Rec(parent)) return FALSE;
  return EnumDescendants(parent, proc, lParam) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lParam) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (HWND top : ChildList(GetDesktopWindow())) {
    Record record = Rec(top);
    if (record && record->thread == thread && !proc(top, lParam)) return FALSE;
  }
  return TRUE;
}

// The class is a name or an atom; names compare without case; null matches any. Without a
// parent, the top-level windows of other processes follow this process's own (a class given
// by an atom is this process's, so it finds none of theirs).
WINBASEAPI HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR windowName) {
  if (parent == nullptr && (after == nullptr || !IsRemoteWindow(after))) {
    // The search calls itself with the desktop as parent, so this branch is not taken twice.
    // `after` is then cleared, because a window of this process marks no place in the list of the
    // others.
    HWND own = FindWindowExA(GetDesktopWindow(), after, className, windowName);
    if (own != nullptr || (className != nullptr && IS_INTRESOURCE(className))) return own;
    after = nullptr;
  }
  if (parent == nullptr) {
    HWND other = FindRemoteWindow(after, className, windowName);
    if (!other) SetLastError(ERROR_FILE_NOT_FOUND);
    return other;
  }
  if (parent == HWND_MESSAGE) parent = MessageRoot();
  if (!Rec(parent)) return nullptr;
  ATOM atom = 0;
  if (className != nullptr) {
    if (IS_INTRESOURCE(className)) {
      atom = LOWORD(reinterpret_cast<ULONG_PTR>(className));
    } else {
      atom = ClassAtomTable().Find(className);
      // A name that no class here carries ends the search at once, since no record could match it.
      if (atom == 0) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
      }
    }
  }
  std::string wanted = windowName ? FoldName(windowName) : std::string();
  std::vector<HWND> list = ChildList(parent);
  size_t start = 0;
  if (after != nullptr) {
    // Starting from the end means that an `after` that is not a child of this parent finds
    // nothing. Otherwise the search starts just past it, so a caller can walk through the matches
    // by passing back the last one found.
    start = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == after) start = i + 1;
    }
  }
  for (size_t i = start; i < list.size(); ++i) {
    // The lock is taken for each record and not for the whole walk, so a window may vanish after
    // the list was taken. Its missing record is skipped.
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record record = Rec(list[i]);
    if (!record) continue;
    if (atom != 0 && (!record->cls || record->cls->atom != atom)) continue;
    if (windowName != nullptr && FoldName(record->text) != wanted) continue;
    return list[i];
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

WINBASEAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
  return FindWindowExA(nullptr, nullptr, className, windowName);
}

WINBASEAPI HWND WINAPI GetWindow(HWND window, UINT command) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record record = Rec(window);
  if (!record) return nullptr;
  // These commands need just the window's own record. The sibling commands below go through the
  // parent's child list, which runs from top to bottom.
  if (command == GW_CHILD) return record->children.empty() ? nullptr : record->children.front();
  if (command == GW_OWNER) return record->owner;
  if (command == GW_ENABLEDPOPUP) return nullptr;
  if (command > GW_ENABLEDPOPUP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Record parent = Rec(record->parent);
  if (!parent) return nullptr;
  const auto& list = parent->children;
  if (command == GW_HWNDFIRST) return list.front();
  if (command == GW_HWNDLAST) return list.back();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != window) continue;
    if (command == GW_HWNDNEXT) return i + 1 < list.size() ? list[i + 1] : nullptr;
    // What is left is GW_HWNDPREV, the sibling directly above; the topmost has none. Position
    // relies on this to notice a change of order.
    return i > 0 ? list[i - 1] : nullptr;
  }
  return nullptr;
}

WINBASEAPI HWND WINAPI GetTopWindow(HWND window) { return GetWindow(window ? window : GetDesktopWindow(), GW_CHILD); }

WINBASEAPI HWND WINAPI GetAncestor(HWND window, UINT kind) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record record = Rec(window);
  if (!record) return nullptr;
  HWND desktop = GetDesktopWindow();
  if (window == desktop) return nullptr;
  switch (kind) {
    case GA_PARENT: return record->parent;
    case GA_ROOT:
    case GA_ROOTOWNER: {
      // The climb ends just below the desktop or below the root of message-only windows. SetFocus
      // and SetForegroundWindow use this to find the window to activate.
      while (record->parent != desktop && record->parent != MessageRoot()) {
        Record up = Rec(record->parent);
        if (!up) break;
        record = up;
      }
      if (kind == GA_ROOTOWNER) {
        // From the root the walk follows owners, so a dialog leads to the main window that owns
        // it. GA_ROOT stops at the dialog.
        while (record->owner != nullptr) {
          Record up = Rec(record->owner);
          if (!up) break;
          record = up;
        }
      }
      return record->handle;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

WINBASEAPI BOOL WINAPI IsWindowVisible(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record record = Rec(window);
  if (!record) return FALSE;
  // A window counts as visible only if its ancestors below the desktop are visible too. The
  // WS_VISIBLE bit alone says what it would be if they were shown.
  while (record && record->handle != GetDesktopWindow()) {
    if (!(record->style & WS_VISIBLE)) return FALSE;
    record = Rec(record->parent);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND window) {
  Record record = Rec(window);
  // Only the window's own bit is read, so a child of a disabled window can still be reported as
  // enabled.
  return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}

// Whether `window` is a descendant of `parent` through a chain of child windows.
WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  // The last error is put back on both ways out, so an error left by a failed lookup does not
  // reach the caller.
  DWORD saved = GetLastError();
  Record record = Rec(window);
  while (record && (record->style & WS_CHILD)) {
    if (record->parent == parent) {
      SetLastError(saved);
      return TRUE;
    }
    record = Rec(record->parent);
  }
  SetLastError(saved);
  return FALSE;
}

// Disabling sends WM_CANCELMODE and takes the focus away from the window itself (a child that
// holds it keeps it, so that enabling the window again hands the keyboard back where it was);
// a change of state sends WM_ENABLE.
WINBASEAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  Record record = Rec(window);
  if (!record) return FALSE;
  bool wasDisabled = (record->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      record->style &= ~DWORD(WS_DISABLED);
    }
    SendMessageA(window, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // WM_CANCELMODE goes out while the window is still enabled, and its handler may destroy the
    // window. The result of the function is whether the window was disabled before.
    SendMessageA(window, WM_CANCELMODE, 0, 0);
    if (!IsWindow(window)) return FALSE;
    {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      record->style |= WS_DISABLED;
    }
    if (Input().focus == window) SetFocus(nullptr);
    if (Input().capture == window) ReleaseCapture();
    SendMessageA(window, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

// The window keeps its position numbers, now in the new parent's client coordinates, and
// comes to the top of its new siblings. A window cannot become its own descendant.
WINBASEAPI HWND WINAPI SetParent(HWND window, HWND parent) {
  HWND desktop = GetDesktopWindow();
  if (parent == nullptr) parent = desktop;
  if (parent == HWND_MESSAGE) parent = MessageRoot();
  Record record = Rec(window);
  Record newParent = Rec(parent);
  if (!record || !newParent) return nullptr;
  // The IsChild test keeps the tree free of rings; with one, the walks up through parents in this
  // code would not end.
  if (window == desktop || parent == window || IsChild(window, parent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool visible = (record->style & WS_VISIBLE) != 0;
  // A visible window is hidden in its old place and shown again in the new one, so both places go
  // through the normal position handling. SWP_NOACTIVATE keeps activation out of it.
  if (visible)
    Position(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND old;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    // Hiding may have destroyed the window, so it is looked up again before the lists are changed.
    if (!(record = Rec(window))) return nullptr;
    old = record->parent;
    if (Record oldParent = Rec(old)) {
      auto& list = oldParent->children;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == window) {
          list.erase(it);
          break;
        }
      }
    }
    record->parent = parent;
    // A window that moves below another one loses its owner; a window that goes to the desktop
    // keeps the one it has.
    if (parent != desktop) record->owner = nullptr;
    newParent->children.insert(newParent->children.begin(), window);
  }
  if (visible)
    Position(window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return old;
}

WINBASEAPI BOOL WINAPI BringWindowToTop(HWND window) {
  // SWP_NOACTIVATE is not given, so a visible top-level window is also activated, while a child
  // just moves above its siblings.
  return Position(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process) {
  if (IsRemoteWindow(window)) {
    // The other process's threads are not known here: its id stands for its thread.
    DWORD id = RemoteWindowProcess(window);
    if (process != nullptr) *process = id;
    return id;
  }
  Record record = Rec(window);
  if (!record) return 0;
  if (process != nullptr) *process = GetCurrentProcessId();
  return record->thread;
}

// Focus on a window of another top-level window activates that one first.
WINBASEAPI HWND WINAPI SetFocus(HWND window) {
  InputState& input = Input();
  HWND old = input.focus;
  if (window == nullptr) {
    if (old != nullptr) {
      // The focus is cleared before the message, so GetFocus gives null in the WM_KILLFOCUS
      // handler. When focus passes to another window, the old one still holds it during that
      // message.
      input.focus = nullptr;
      SendMessageA(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  Record record = Rec(window);
  if (!record) return nullptr;
  HWND root = GetAncestor(window, GA_ROOT);
  if (root != input.active) {
    Activate(root, true);
    // Activation may itself have moved the focus, as the WM_ACTIVATE default gives it to the root.
    // The value is read again so that WM_KILLFOCUS goes to the present holder, or nothing is sent
    // if that is already this window.
    old = input.focus;
    if (!IsWindow(window)) return nullptr;
  }
  if (old == window) return old;
  if (old != nullptr && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (!IsWindow(window)) return nullptr;
  input.focus = window;
  SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

WINBASEAPI HWND WINAPI GetFocus(void) { return Input().focus; }

// Only top-level windows can be active.
WINBASEAPI HWND WINAPI SetActiveWindow(HWND window) {
  HWND old = Input().active;
  if (window != nullptr) {
    Record record = Rec(window);
    if (!record) return nullptr;
    if (!IsTopLevel(record)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  Activate(window, true);
  return old;
}

WINBASEAPI HWND WINAPI GetActiveWindow(void) { return Input().active; }

WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND window) {
  HWND root = GetAncestor(window, GA_ROOT);
  if (root == nullptr) return FALSE;
  Activate(root, true);
  return TRUE;
}

WINBASEAPI HWND WINAPI GetForegroundWindow(void) { return Input().active; }

WINBASEAPI HWND WINAPI SetCapture(HWND window) {
  HWND old = Input().capture;
  if (window != nullptr && !Rec(window)) return nullptr;
  if (old == window) return old;
  // The new capture is recorded before the old window is told, so a handler that asks for the
  // capture sees the new holder. Setting the same window again sends nothing.
  Input().capture = window;
  if (old != nullptr && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

WINBASEAPI BOOL WINAPI ReleaseCapture(void) {
  // Clearing first means that a handler calling ReleaseCapture again finds no holder and sends no
  // second message.
  HWND old = Input().capture;
  Input().capture = nullptr;
  if (old != nullptr && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

WINBASEAPI HWND WINAPI GetCapture(void) { return Input().capture; }

// ---------------------------------------------------------------------------------------
// Deferred positions: collected, then applied in the order given.

namespace {
struct DeferredPositions {
  std::vector<WINDOWPOS> positions;
};
// The open lists by handle. Handles are numbers of this table, never addresses, so that they
// stay within 32 bits; a handle is not given again while the process lives.
struct DeferState {
  std::map<HDWP, std::unique_ptr<DeferredPositions>> lists;
  ULONG_PTR next = 0x00C00010;
};
// This guards the deferred lists and is separate from UserLock. It is not recursive, so
// FindDeferred and FreeDeferred leave the locking to their callers.
std::mutex deferMutex;
DeferState& Deferred() {
  static auto* state = new DeferState;  // lives as long as the process
  return *state;
}
// The list of a handle, or null with ERROR_INVALID_HANDLE. Call with deferMutex held.
DeferredPositions* FindDeferred(HDWP handle) {
  auto it = Deferred().lists.find(handle);
  if (it != Deferred().lists.end()) return it->second.get();
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}
// The list is deleted with its entry, so a pointer from FindDeferred must not be used afterwards.
void FreeDeferred(HDWP handle) { Deferred().lists.erase(handle); }
}  // namespace

WINBASEAPI HDWP WINAPI BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  vruser::HeldLock<std::mutex> guard(deferMutex);
  auto list = std::make_unique<DeferredPositions>();
  // The count is just a hint. The reservation is capped at 64 so that a huge count does not claim
  // memory, and the vector grows if more positions come.
  list->positions.reserve(static_cast<size_t>(std::min(count, 64)));
  DeferState& state = Deferred();
  if (state.next > 0x7FFFFFF0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HDWP handle = reinterpret_cast<HDWP>(state.next);
  // Handles go up in steps of four: 0x00C00010, then 0x00C00014. The test above stops handing them
  // out before they pass the 32-bit range.
  state.next += 4;
  state.lists[handle] = std::move(list);
  return handle;
}

// A second position for the same window replaces the parts the new flags give. On a bad
// window the whole list is given up (freed) and null returned, as Windows does.
WINBASEAPI HDWP WINAPI DeferWindowPos(HDWP handle, HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                                      UINT flags) {
  vruser::HeldLock<std::mutex> guard(deferMutex);
  DeferredPositions* list = FindDeferred(handle);
  if (list == nullptr) return nullptr;
  if (!Rec(window) || window == GetDesktopWindow()) {
    FreeDeferred(handle);
    return nullptr;
  }
  // If a window is first deferred to (10, 20) with SWP_NOSIZE and then to 300 by 200 with
  // SWP_NOMOVE, one entry remains that does both, with both flags cleared. It keeps its first
  // place in the order.
  for (WINDOWPOS& pos : list->positions) {
    if (pos.hwnd != window) continue;
    if (!(flags & SWP_NOMOVE)) {
      pos.x = x;
      pos.y = y;
      pos.flags &= ~UINT(SWP_NOMOVE);
    }
    if (!(flags & SWP_NOSIZE)) {
      pos.cx = cx;
      pos.cy = cy;
      pos.flags &= ~UINT(SWP_NOSIZE);
    }
    if (!(flags & SWP_NOZORDER)) {
      pos.hwndInsertAfter = insertAfter;
      pos.flags &= ~UINT(SWP_NOZORDER);
    }
    // The remaining flags add up: one given by an earlier call is not taken back by a later call
    // without it.
    pos.flags |= flags & ~UINT(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return handle;
  }
  list->positions.push_back(WINDOWPOS{window, insertAfter, x, y, cx, cy, flags});
  return handle;
}

WINBASEAPI BOOL WINAPI EndDeferWindowPos(HDWP handle) {
  std::vector<WINDOWPOS> positions;
  {
    vruser::HeldLock<std::mutex> guard(deferMutex);
    DeferredPositions* list = FindDeferred(handle);
    if (list == nullptr) return FALSE;
    // The positions are moved out and the handle freed under the mutex, and they are applied after
    // it is released. Position sends messages, and a handler may open a deferred list of its own,
    // which would block on the mutex if it were still held.
    positions.swap(list->positions);
    FreeDeferred(handle);
  }
  BOOL all = TRUE;
  for (const WINDOWPOS& pos : positions) {
    if (!IsWindow(pos.hwnd)) continue;  // destroyed meanwhile
    // A failure is remembered but does not stop the rest, so the later windows still get their
    // positions.
    if (!Position(pos.hwnd, pos.hwndInsertAfter, pos.x, pos.y, pos.cx, pos.cy, pos.flags)) all = FALSE;
  }
  return all;
}
