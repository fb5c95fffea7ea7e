// The multiple-document interface: the "MDIClient" window class, the default procedures of
// frame and child windows, the window menu of children and the arrangement of windows.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "ctl_scrollbar.h"
#include "menu_internal.h"
#include "userinternal.h"
#include "win32/gdi.h"
#include "heldlock.h"

namespace {

// Caps the window menu's list, which also keeps the "&1" to "&9" mnemonics to a single digit. A
// tenth child gets no entry, though its id still selects it in DefFrameProcA.
constexpr int kWindowMenuItems = 9;
// Posted to the client when its children moved: the scroll bars are worked out again.
constexpr UINT kCalcChildScroll = 0x003F;

// What is remembered for one client window. The window procedures and helpers work on a copy taken
// by GetState and write changes back through Update, so no window call needs to run with the lock
// held. A copy goes stale as soon as a message is sent, because that message can activate, create
// or destroy children.
struct ClientState {
  HWND frame = nullptr;
  HMENU windowMenu = nullptr;
  UINT idFirst = 0;
  // A null entry is the place of a child whose CreateWindowExA call has not returned yet.
  std::vector<HWND> children;  // by id: children[i] has id idFirst + i
  HWND active = nullptr;
  // A count, not a flag, since activations can nest. While it is above zero, a child that gains
  // the focus does not start another activation.
  int busy = 0;                 // inside an activation of our own
  bool listed = false;          // the window menu carries the list of children
  HMENU buttonsMenu = nullptr;  // the frame menu that carries a maximised child's buttons
  // The child whose buttons are on buttonsMenu, or null. AddButtons compares against it so the
  // same buttons are not added twice.
  HWND buttonsFor = nullptr;
  HMENU childSystemMenu = nullptr;
  DWORD scrollStyles = 0;    // the bars the client was created with (WS_HSCROLL, WS_VSCROLL)
  // Lets a burst of moves share one posted message.
  bool calcPending = false;  // a kCalcChildScroll is on its way
  // Set while CalcChildScroll runs. Showing or hiding a bar resizes the client, and its WM_SIZE
  // calls CalcChildScroll again.
  bool calculating = false;
};

// The mutex is allocated on first use and not destroyed, so it outlives static destruction. It is
// not recursive: a thread that holds it must not reach GetState or Update again.
std::mutex& StateLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
// Access needs StateLock. An entry lives from the client's WM_CREATE to its WM_NCDESTROY.
std::map<HWND, ClientState>& States() {
  static auto* states = new std::map<HWND, ClientState>;
  return *states;
}

// Copies the state under the lock. For a window that is not a known client it returns false and
// leaves out untouched, so a fresh ClientState keeps its null and empty defaults.
bool GetState(HWND client, ClientState& out) {
  vruser::HeldLock<std::mutex> guard(StateLock());
  auto it = States().find(client);
  if (it == States().end()) return false;
  out = it->second;
  return true;
}

// Runs change on the live state under the lock, or does nothing if the client is already gone. The
// callback must not send messages or call window functions that do, as their handlers would take
// the same lock again.
template <typename F>
void Update(HWND client, F change) {
  vruser::HeldLock<std::mutex> guard(StateLock());
  auto it = States().find(client);
  if (it != States().end()) change(it->second);
}

// Children are created with WS_CHILD, so their parent is the client itself.
HWND ClientOf(HWND child) { return GetParent(child); }

// Titles are cut at 255 characters. The zeroed buffer yields an empty string when no text can be
// read.
std::string TitleOf(HWND window) {
  char buffer[256] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

// The window menu's list: a separator and "&1 Title" ... with the active child checked.
void RemoveList(const ClientState& s) {
  // The application may have destroyed the menu in the meantime, hence the IsMenu test.
  if (!s.windowMenu || !s.listed || !IsMenu(s.windowMenu)) return;
  // Goes one id past the current children because ChildGone shortens the vector before the menu is
  // refreshed. With three children listed and one gone, size is 2 and i runs over 0, 1 and 2, so
  // the third entry is still deleted.
  for (size_t i = 0; i < s.children.size() + 1 && i < kWindowMenuItems + 1; ++i) {
    // Repeats until the id is no longer found, so duplicates of an entry go as well.
    while (DeleteMenu(s.windowMenu, s.idFirst + static_cast<UINT>(i), MF_BYCOMMAND)) {}
  }
  // With the entries gone, the separator that RefreshList put before them is the last item.
  int count = GetMenuItemCount(s.windowMenu);
  if (count > 0 && (GetMenuState(s.windowMenu, count - 1, MF_BYPOSITION) & MF_SEPARATOR))
    DeleteMenu(s.windowMenu, count - 1, MF_BYPOSITION);
}

// Rebuilds the list from scratch, since a removed child, a new title or another active child can
// change numbers, labels and the check mark. With no children, not even the separator is added.
void RefreshList(HWND client) {
  ClientState s;
  if (!GetState(client, s)) return;
  RemoveList(s);
  bool listed = false;
  if (s.windowMenu && IsMenu(s.windowMenu) && !s.children.empty()) {
    AppendMenuA(s.windowMenu, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < s.children.size() && i < kWindowMenuItems; ++i) {
      // Large enough for the longest label: 3 characters of "&9 ", 255 of title and the
      // terminating zero make 259.
      char label[300];
      std::snprintf(label, sizeof label, "&%u %s", static_cast<unsigned>(i + 1), TitleOf(s.children[i]).c_str());
      UINT flags = MF_STRING | (s.children[i] == s.active ? MF_CHECKED : 0);
      AppendMenuA(s.windowMenu, flags, s.idFirst + static_cast<UINT>(i), label);
    }
    listed = true;
  }
  // Written back so that the next RemoveList knows whether there is anything to take off.
  Update(client, [&](ClientState& st) { st.listed = listed; });
}

// A maximised child's system menu and buttons on the frame's menu bar.
void RemoveButtons(HWND client) {
  ClientState s;
  if (!GetState(client, s) || !s.buttonsMenu) return;
  // A menu that was destroyed needs no cleaning, but the state below is still cleared.
  if (IsMenu(s.buttonsMenu)) {
    for (UINT id : {UINT(SC_MINIMIZE), UINT(SC_RESTORE), UINT(SC_CLOSE)}) {
      int count = GetMenuItemCount(s.buttonsMenu);
      // Searches from the end, where AddButtons appended the buttons. The bitmap test spares text
      // items of the application that carry the same command id.
      for (int i = count - 1; i >= 0; --i) {
        if (GetMenuItemID(s.buttonsMenu, i) == id && (GetMenuState(s.buttonsMenu, i, MF_BYPOSITION) & MF_BITMAP)) {
          RemoveMenu(s.buttonsMenu, i, MF_BYPOSITION);
          break;
        }
      }
    }
    // RemoveMenu detaches the popup without destroying it. DeleteMenu would destroy the child's
    // system menu along with the item.
    if (GetMenuItemCount(s.buttonsMenu) > 0 && GetSubMenu(s.buttonsMenu, 0) == s.childSystemMenu)
      RemoveMenu(s.buttonsMenu, 0, MF_BYPOSITION);
  }
  Update(client, [](ClientState& st) {
    st.buttonsMenu = nullptr;
    st.buttonsFor = nullptr;
    st.childSystemMenu = nullptr;
  });
  if (IsWindow(s.frame)) DrawMenuBar(s.frame);
}

void AddButtons(HWND client, HWND child) {
  ClientState s;
  if (!GetState(client, s)) return;
  // Reached from both activation and WM_SIZE, so the buttons may already be there.
  if (s.buttonsFor == child) return;
  // One child at a time has its buttons on the frame, so those of a previous child come off first.
  RemoveButtons(client);
  HMENU menu = s.frame ? GetMenu(s.frame) : nullptr;
  // A frame without a menu bar shows no buttons, and buttonsFor stays null.
  if (!menu) return;
  HMENU system = GetSystemMenu(child, FALSE);
  if (system) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU | MIIM_BITMAP | MIIM_ID | MIIM_FTYPE;
    info.fType = MFT_BITMAP;
    info.hSubMenu = system;
    info.hbmpItem = HBMMENU_SYSTEM;
    info.wID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(system));  // menu handles fit in 32 bits
    info.dwTypeData = reinterpret_cast<LPSTR>(HBMMENU_SYSTEM);
    // Inserted at position 0, which moves the frame's own menus one place to the right while the
    // child is maximised.
    InsertMenuItemA(menu, 0, TRUE, &info);
  }
  // Right justification carries over to the items that follow, so the flag is needed on the first
  // button alone.
  AppendMenuA(menu, MF_BITMAP | MF_RIGHTJUSTIFY, SC_MINIMIZE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_MINIMIZE));
  AppendMenuA(menu, MF_BITMAP, SC_RESTORE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_RESTORE));
  AppendMenuA(menu, MF_BITMAP, SC_CLOSE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_CLOSE));
  // The menu itself is stored, not looked up again later, so RemoveButtons finds the right one
  // even if the frame has since been given another.
  Update(client, [&](ClientState& st) {
    st.buttonsMenu = menu;
    st.buttonsFor = child;
    st.childSystemMenu = system;
  });
  DrawMenuBar(s.frame);
}

// The children of the client in z-order (top first) that can be activated.
std::vector<HWND> ZOrder(HWND client, bool skipDisabled) {
  ClientState s;
  // The result can be ignored: an unknown client leaves children empty, and then no window passes
  // the test below.
  GetState(client, s);
  std::vector<HWND> order;
  for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    // Skips windows placed in the client by other means than WM_MDICREATE, and a child that is
    // still being created.
    if (std::find(s.children.begin(), s.children.end(), w) == s.children.end()) continue;
    if (!IsWindowVisible(w)) continue;
    if (skipDisabled && !IsWindowEnabled(w)) continue;
    order.push_back(w);
  }
  return order;
}

// The client's scroll bars show only while a child lies (partly) outside its area; their
// range then spans the client and every visible child, with the client's own place at
// position 0. A maximised child covers the client: no bars.
void SetChildBar(HWND client, int bar, bool needed, LONG low, LONG high, LONG page) {
  // Left at zero when the bar is not needed: an empty range with no page hides it.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (needed) {
    si.nMin = low;
    // The range is inclusive. For a client 400 wide and a child reaching to 500, nMax is 499 and
    // the page 400, so the last position is 499 - 400 + 1 = 100, just enough to bring the child's
    // edge into view.
    si.nMax = high - 1;
    si.nPage = static_cast<UINT>(std::max<LONG>(page, 0));
  }
  // Unchanged, the bar is not drawn again.
  vrctl::ScrollBarData now;
  DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  bool shown = (static_cast<DWORD>(GetWindowLongA(client, GWL_STYLE)) & bit) != 0;
  if (shown == needed && vrctl::GetBar(client, bar, now) && now.min == si.nMin && now.max == si.nMax &&
      now.page == si.nPage && now.pos == si.nPos)
    return;
  SetScrollInfo(client, bar, &si, TRUE);
}

// While a thumb of the client's is dragged, its range stays as it is.
bool ThumbTracked(HWND client) {
  vrctl::ScrollBarData data;
  return (vrctl::GetBar(client, SB_HORZ, data) && data.tracking) ||
         (vrctl::GetBar(client, SB_VERT, data) && data.tracking);
}

void CalcChildScroll(HWND client) {
  ClientState s;
  // Nothing to do for a client created without bars. During a thumb drag the work is put off until
  // SB_ENDSCROLL, when ScrollClient calls this again.
  if (!GetState(client, s) || !s.scrollStyles || s.calculating || ThumbTracked(client)) return;
  Update(client, [](ClientState& st) { st.calculating = true; });
  DWORD style = static_cast<DWORD>(GetWindowLongA(client, GWL_STYLE));
  const LONG cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  RECT area;
  // The client rectangle leaves out bars that are showing, so their thickness is added back below.
  // The result then does not depend on which bars happen to be visible now.
  GetClientRect(client, &area);
  // The area without bars: the window less its borders.
  LONG fullWidth = area.right + ((style & WS_VSCROLL) ? cx : 0);
  LONG fullHeight = area.bottom + ((style & WS_HSCROLL) ? cy : 0);
  RECT extent{0, 0, 0, 0};
  bool any = false, maximized = false;
  for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsWindowVisible(w)) continue;
    if (IsZoomed(w)) {
      maximized = true;
      break;
    }
    RECT r;
    GetWindowRect(w, &r);
    // Window rectangles are in screen coordinates; the extent must be relative to the client's
    // origin, which is position 0 of the bars.
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
    if (any) {
      UnionRect(&extent, &extent, &r);
    } else {
      extent = r;
      any = true;
    }
  }
  bool needH = false, needV = false;
  if (any && !maximized) {
    // A bar takes room from the other direction, which can make the other bar needed too.
    for (int pass = 0; pass < 3; ++pass) {
      // Example with a full area of 400 x 300, bars 16 thick and children reaching to 390 x 310.
      // Pass one needs only the vertical bar. Pass two has a width of 384, so the horizontal one
      // is needed too. Pass three confirms both. Room only shrinks, so a bar once needed stays
      // needed and three passes settle it.
      LONG width = fullWidth - (needV ? cx : 0), height = fullHeight - (needH ? cy : 0);
      needH = (s.scrollStyles & WS_HSCROLL) && (extent.left < 0 || extent.right > width);
      needV = (s.scrollStyles & WS_VSCROLL) && (extent.top < 0 || extent.bottom > height);
    }
  }
  LONG width = fullWidth - (needV ? cx : 0), height = fullHeight - (needH ? cy : 0);
  // A child from -50 to 300 in a client 400 wide gives a range of -50 to 399 at position 0, so the
  // user can scroll back by 50.
  if (s.scrollStyles & WS_HSCROLL)
    SetChildBar(client, SB_HORZ, needH, std::min<LONG>(extent.left, 0), std::max<LONG>(extent.right, width), width);
  if (s.scrollStyles & WS_VSCROLL)
    SetChildBar(client, SB_VERT, needV, std::min<LONG>(extent.top, 0), std::max<LONG>(extent.bottom, height), height);
  Update(client, [](ClientState& st) { st.calculating = false; });
}

// Asks for a recalculation later instead of doing it inside the child's move. The pending flag is
// tested and set under one lock, so several moves before the message arrives lead to one
// calculation.
void PostCalcChildScroll(HWND client) {
  bool post = false;
  Update(client, [&](ClientState& st) {
    if (st.scrollStyles && !st.calcPending) post = st.calcPending = true;
  });
  // Posted after Update has released the lock.
  if (post) PostMessageA(client, kCalcChildScroll, 0, 0);
}

// WM_HSCROLL and WM_VSCROLL of the client's own bars: the children move the other way. A line
// is an eighth of the page (at least 8 pixels); the ranges are worked out again at the end.
void ScrollClient(HWND client, int bar, int code, int thumb) {
  if (code == SB_ENDSCROLL) {
    CalcChildScroll(client);
    return;
  }
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  // An empty range means there is nothing to scroll.
  if (!GetScrollInfo(client, bar, &si) || si.nMax <= si.nMin) return;
  RECT area;
  GetClientRect(client, &area);
  int page = bar == SB_HORZ ? area.right : area.bottom;
  int line = std::max(8, page / 8);
  // The highest position that still shows a full page. The outer max keeps it from falling below
  // nMin, which std::clamp below requires.
  int last = std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage), 1) + 1);
  int pos = si.nPos;
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = last; break;
    default: return;
  }
  pos = std::clamp(pos, si.nMin, last);
  if (pos == si.nPos) return;
  SetScrollPos(client, bar, pos, TRUE);
  // Going from position 0 to 30 gives -30: the children move 30 pixels left or up.
  int moved = si.nPos - pos;
  // SW_SCROLLCHILDREN moves the child windows themselves, not just the client's pixels.
  ScrollWindowEx(client, bar == SB_HORZ ? moved : 0, bar == SB_VERT ? moved : 0, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

// The core of activation, run by the child's WM_CHILDACTIVATE default.
void ChildActivate(HWND client, HWND child) {
  ClientState s;
  // Activating the active child again does nothing, which also ends repeated or nested requests
  // for it.
  if (!GetState(client, s) || s.active == child) return;
  // A child still being created is not listed yet, so an activation that arrives during its
  // creation is ignored. Create activates it afterwards.
  if (child && std::find(s.children.begin(), s.children.end(), child) == s.children.end()) return;
  HWND old = s.active;
  // Read before any message is sent, as the handlers can change the old child's state.
  bool oldMaximized = old && IsZoomed(old);
  // The new child is recorded before the messages go out, so handlers that ask for the active
  // child already get the new one.
  Update(client, [&](ClientState& st) {
    st.active = child;
    ++st.busy;
  });
  // Both children get the same pair, old in wParam and new in lParam. Each can tell from it
  // whether it is losing or gaining activation.
  if (old && IsWindow(old)) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (child) {
    if (oldMaximized && !IsZoomed(child)) {
      // The maximised state passes on to the newly active child.
      ShowWindow(child, SW_SHOWMAXIMIZED);
      if (IsWindow(old)) ShowWindow(old, SW_SHOWNOACTIVATE);
    }
    SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // The focus moves only if the frame is the active window. Activating a child in a background
    // frame does not take the keyboard from another window.
    HWND root = GetAncestor(client, GA_ROOT);
    if (GetActiveWindow() == root) SetFocus(child);
  }
  Update(client, [](ClientState& st) { --st.busy; });
  RefreshList(client);
  // A child maximised before it became active got no buttons from its WM_SIZE, so they are added
  // here.
  if (child && IsZoomed(child)) AddButtons(client, child);
}

// WM_MDIACTIVATE to the client: the child comes to the top and is activated.
void Activate(HWND client, HWND child) {
  ClientState s;
  if (!GetState(client, s) || s.active == child) return;
  if (std::find(s.children.begin(), s.children.end(), child) == s.children.end()) return;
  // Raises the child without activating it through the window manager; activation is left to the
  // message below.
  SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Goes through the child's own window procedure, which hands it to DefMDIChildProcA and so to
  // ChildActivate. A child that does not pass the message on is raised but not activated.
  SendMessageA(child, WM_CHILDACTIVATE, 0, 0);
}

// Steps through the visible, enabled children in z-order, starting at from or, if that is null, at
// the active child. With fewer than two candidates nothing happens.
void Next(HWND client, HWND from, bool previous) {
  ClientState s;
  if (!GetState(client, s)) return;
  HWND current = from ? from : s.active;
  std::vector<HWND> order = ZOrder(client, true);
  if (!current || order.size() < 2) return;
  auto it = std::find(order.begin(), order.end(), current);
  if (it == order.end()) return;
  if (previous) {
    // Backwards takes the bottom child to the top: A, B, C becomes C, A, B. This undoes one
    // forward step.
    Activate(client, order.back());
  } else {
    size_t index = static_cast<size_t>(it - order.begin());
    HWND target = order[(index + 1) % order.size()];
    Activate(client, target);
    // Sending the current child to the bottom makes repeated steps visit all candidates. From A,
    // B, C, activating B gives B, A, C, and this call makes it B, C, A. Without it the next step
    // would return to A.
    SetWindowPos(current, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// A child that is going away: off the list; the child with the highest id takes its id.
void ChildGone(HWND client, HWND child) {
  ClientState s;
  if (!GetState(client, s)) return;
  auto it = std::find(s.children.begin(), s.children.end(), child);
  // Makes a second call harmless: Destroy calls this first, and the WM_DESTROY that follows from
  // DestroyWindow calls it again.
  if (it == s.children.end()) return;
  if (s.buttonsFor == child) RemoveButtons(client);
  size_t slot = static_cast<size_t>(it - s.children.begin());
  HWND moved = nullptr;
  Update(client, [&](ClientState& st) {
    // With first id 100 and children A, B, C, D, losing B moves D into slot 1, giving A, D, C with
    // ids 100 to 102. The ids stay without gaps, which DefFrameProcA relies on to turn a command
    // id into an index.
    if (slot + 1 < st.children.size()) {
      moved = st.children.back();
      st.children[slot] = moved;
    }
    st.children.pop_back();
    if (st.active == child) st.active = nullptr;
  });
  // The moved child's window id must follow its new slot.
  if (moved) SetWindowLongA(moved, GWL_ID, static_cast<LONG>(s.idFirst + slot));
  RefreshList(client);
  // The lost child may have been the one that needed the scroll bars.
  PostCalcChildScroll(client);
}

// Hands activation on, takes the child off the list and then destroys it, in that order. The next
// child can take over the maximised state only while the old window still exists.
void Destroy(HWND client, HWND child) {
  ClientState s;
  if (!GetState(client, s)) return;
  if (std::find(s.children.begin(), s.children.end(), child) == s.children.end()) return;
  bool wasMaximized = IsZoomed(child);
  if (s.active == child) {
    HWND next = nullptr;
    // The topmost other child that is visible and enabled takes over.
    for (HWND w : ZOrder(client, true))
      if (w != child) {
        next = w;
        break;
      }
    if (next) {
      if (wasMaximized) {
        RemoveButtons(client);
      }
      Activate(client, next);
    } else {
      // No successor, so ChildActivate does not run and the deactivation messages are sent here,
      // with a null new child.
      Update(client, [](ClientState& st) { st.active = nullptr; });
      SendMessageA(child, WM_NCACTIVATE, FALSE, 0);
      SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    }
  }
  ChildGone(client, child);
  DestroyWindow(child);
  // Read again, because the messages sent above may have changed the state or destroyed the
  // client.
  if (!GetState(client, s)) return;
  // With no active child left, the client takes the focus so that keyboard input still reaches the
  // MDI windows.
  if (!s.active) SetFocus(client);
}

HWND Create(HWND client, const MDICREATESTRUCTA* create) {
  ClientState s;
  if (!GetState(client, s) || create == nullptr) return nullptr;
  DWORD clientStyle = static_cast<DWORD>(GetWindowLongA(client, GWL_STYLE));
  DWORD style = create->style;
  // Without MDIS_ALLCHILDSTYLES the caller decides only on minimised, maximised and the scroll
  // bars; the usual frame styles and visibility are forced on.
  if (!(clientStyle & MDIS_ALLCHILDSTYLES)) {
    style = (style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL)) | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
            WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;
  }
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  bool visible = (style & WS_VISIBLE) != 0;
  // A new child also opens maximised when the active one is, so the maximised view carries on.
  bool maximize = (style & WS_MAXIMIZE) || (s.active && IsZoomed(s.active));
  // Created hidden and at normal size. It is shown further down, once it is in the list and can be
  // activated.
  style &= ~DWORD(WS_VISIBLE | WS_MAXIMIZE);
  int x = create->x, y = create->y, cx = create->cx, cy = create->cy;
  RECT area;
  GetClientRect(client, &area);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  int n = static_cast<int>(s.children.size());
  if (x == CW_USEDEFAULT) {
    // The number of cascade steps before starting over at the corner. With a height of 400 and a
    // step of 25 there are 300 / 25 = 12 places, so a child created when 13 exist lands at 13 % 12
    // = 1 step, or 25 pixels.
    int spots = std::max(1, static_cast<int>((area.bottom - area.top) * 3 / 4) / std::max(1, step));
    // A default x sets y as well; the caller's y is then ignored.
    x = y = (n % spots) * step;
  }
  if (cx == CW_USEDEFAULT || cx == 0) {
    cx = (area.right - area.left) * 3 / 4;
    cy = (area.bottom - area.top) * 3 / 4;
  }
  // The id matches the slot appended below, keeping children[i] at idFirst + i.
  UINT id = s.idFirst + static_cast<UINT>(n);
  HINSTANCE instance = static_cast<HINSTANCE>(create->hOwner);
  // Holds the slot while the window is created. It is replaced by the handle on success and erased
  // on failure.
  Update(client, [&](ClientState& st) { st.children.push_back(nullptr); });
  // The MDICREATESTRUCTA is passed as the creation parameter, so the child finds it in
  // lpCreateParams during WM_CREATE.
  HWND child = CreateWindowExA(WS_EX_MDICHILD, create->szClass, create->szTitle, style, x, y, cx, cy, client,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance,
                               const_cast<MDICREATESTRUCTA*>(create));
  Update(client, [&](ClientState& st) {
    auto it = std::find(st.children.begin(), st.children.end(), nullptr);
    if (it == st.children.end()) return;
    if (child)
      *it = child;
    else
      st.children.erase(it);
  });
  if (!child) return nullptr;
  if (visible) {
    ShowWindow(child, maximize ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    Activate(client, child);
  } else {
    // A hidden child is not activated, so the list that ChildActivate would have refreshed is
    // refreshed here.
    RefreshList(client);
  }
  return child;
}

// Procedure of the client window. It owns the state's lifetime and turns the WM_MDI messages into
// calls of the helpers above; messages it does not handle go to DefWindowProcA.
LRESULT CALLBACK MdiClientProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      ClientState state;
      state.frame = GetParent(client);
      // Without a CLIENTCREATESTRUCT there is no window menu and child ids start at 0.
      if (cs && cs->lpCreateParams) {
        const CLIENTCREATESTRUCT* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        state.windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
        state.idFirst = ccs->idFirstChild;
      }
      state.scrollStyles = cs ? static_cast<DWORD>(cs->style) & (WS_HSCROLL | WS_VSCROLL) : 0;
      {
        vruser::HeldLock<std::mutex> guard(StateLock());
        // From here on the helpers recognise the window as a client; until then GetState fails for
        // it.
        States()[client] = state;
      }
      CalcChildScroll(client);  // no children yet: no bars
      return 0;
    }
    case kCalcChildScroll:
      // Cleared before the calculation, so a child that moves while it runs can post a new
      // request.
      Update(client, [](ClientState& st) { st.calcPending = false; });
      CalcChildScroll(client);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A nonzero lParam names a scroll bar control; only the client's own bars scroll the
      // children. The thumb position is read as signed because the range can start below zero.
      if (lParam == 0)
        ScrollClient(client, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam),
                     static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_NCDESTROY: {
      {
        vruser::HeldLock<std::mutex> guard(StateLock());
        // Not done at WM_DESTROY, because the children are destroyed after that message and their
        // ChildGone still needs the state.
        States().erase(client);
      }
      return DefWindowProcA(client, message, wParam, lParam);
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(client, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_APPWORKSPACE));
      return 1;
    }
    case WM_SETFOCUS: {
      ClientState s;
      // The client passes the focus on to the active child, but keeps it when that child is
      // minimised.
      if (GetState(client, s) && s.active && IsWindow(s.active) && !IsIconic(s.active)) SetFocus(s.active);
      return 0;
    }
    case WM_SIZE: {
      ClientState s;
      if (GetState(client, s) && s.active && IsZoomed(s.active)) {
        // The maximised child follows the client's size.
        MINMAXINFO info{};
        // The child's WM_GETMINMAXINFO default works out the maximised place from the client's new
        // size.
        vruser::SendGetMinMaxInfo(s.active, info);
        MoveWindow(s.active, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x, info.ptMaxSize.y, TRUE);
      }
      CalcChildScroll(client);
      return DefWindowProcA(client, message, wParam, lParam);
    }
    case WM_MDICREATE:
      return reinterpret_cast<LRESULT>(Create(client, reinterpret_cast<const MDICREATESTRUCTA*>(lParam)));
    case WM_MDIDESTROY: Destroy(client, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDIACTIVATE: Activate(client, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDIGETACTIVE: {
      ClientState s;
      // For an unknown client s keeps its defaults, so the answer is null and not maximised.
      GetState(client, s);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = s.active && IsZoomed(s.active);
      return reinterpret_cast<LRESULT>(s.active);
    }
    case WM_MDINEXT: Next(client, reinterpret_cast<HWND>(wParam), lParam != 0); return 0;
    case WM_MDIMAXIMIZE: ShowWindow(reinterpret_cast<HWND>(wParam), SW_SHOWMAXIMIZED); return 0;
    case WM_MDIRESTORE: ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE); return 0;
    case WM_MDITILE:
    case WM_MDICASCADE: {
      ClientState s;
      GetState(client, s);
      // Restored first, as a maximised child would cover the arrangement.
      if (s.active && IsZoomed(s.active)) ShowWindow(s.active, SW_RESTORE);
      if (message == WM_MDITILE) return TileWindows(client, static_cast<UINT>(wParam), nullptr, 0, nullptr);
      return CascadeWindows(client, static_cast<UINT>(wParam), nullptr, 0, nullptr);
    }
    case WM_MDIICONARRANGE: ArrangeIconicWindows(client); return 0;
    case WM_MDISETMENU: {
      ClientState s;
      if (!GetState(client, s)) return 0;
      HMENU oldFrame = s.frame ? GetMenu(s.frame) : nullptr;
      HMENU frameMenu = reinterpret_cast<HMENU>(wParam);
      HMENU windowMenu = reinterpret_cast<HMENU>(lParam);
      // Kept from the copy because RemoveButtons clears buttonsFor, and AddButtons needs the child
      // again below.
      HWND maximized = s.buttonsFor;
      if (windowMenu && windowMenu != s.windowMenu) {
        // The entries must leave the old menu while the state still names it. Clearing listed then
        // stops RefreshList from deleting items or a final separator from the new menu.
        RemoveList(s);
        Update(client, [&](ClientState& st) {
          st.windowMenu = windowMenu;
          st.listed = false;
        });
      }
      if (frameMenu && frameMenu != oldFrame) {
        // The order matters: the buttons come off the old menu, so it is handed back without them,
        // and AddButtons takes whatever menu the frame has after SetMenu.
        if (maximized) RemoveButtons(client);
        SetMenu(s.frame, frameMenu);
        if (maximized) AddButtons(client, maximized);
      }
      RefreshList(client);
      return reinterpret_cast<LRESULT>(oldFrame);
    }
    case WM_MDIREFRESHMENU: {
      RefreshList(client);
      ClientState s;
      GetState(client, s);
      return reinterpret_cast<LRESULT>(s.frame ? GetMenu(s.frame) : nullptr);
    }
    default: return DefWindowProcA(client, message, wParam, lParam);
  }
}

// The system's "MDIClient" class runs the client procedure from the moment the library is
// loaded.
[[maybe_unused]] const bool clientInstalled = [] {
  // The system classes have to exist before the lookup below can find "MDIClient".
  vruser::RegisterSystemClasses();
  vruser::HeldLock<std::recursive_mutex> guard(vruser::UserLock());
  std::shared_ptr<vruser::WindowClass> cls = vruser::FindClass(nullptr, "MDIClient", ERROR_CLASS_DOES_NOT_EXIST);
  if (cls) cls->proc = MdiClientProc;
  return true;
}();

// The windows that TileWindows and CascadeWindows arrange.
std::vector<HWND> Arranged(HWND parent, UINT how, UINT count, const HWND* windows) {
  std::vector<HWND> list;
  // A list given by the caller is used as it is, including hidden, minimised or disabled windows.
  if (windows && count) {
    list.assign(windows, windows + count);
  } else {
    // Without a parent, the desktop's children are arranged, that is the top-level windows.
    for (HWND w = GetWindow(parent ? parent : GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsWindowVisible(w) || IsIconic(w)) continue;
      if ((how & MDITILE_SKIPDISABLED) && !IsWindowEnabled(w)) continue;
      list.push_back(w);
    }
  }
  return list;
}

// A given rectangle wins over the parent's client area; with neither, it is the primary screen.
RECT AreaOf(HWND parent, const RECT* rect) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (rect)
    area = *rect;
  else if (parent)
    GetClientRect(parent, &area);
  return area;
}

}  // namespace

WINBASEAPI HWND WINAPI CreateMDIWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                                        int height, HWND client, HINSTANCE instance, LPARAM lParam) {
  MDICREATESTRUCTA create{className, title, instance, x, y, width, height, style, lParam};
  ClientState s;
  if (!GetState(client, s)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Sent as a message so the client's window procedure handles it like any other WM_MDICREATE.
  // SendMessageA returns after handling, so the structure on the stack lives long enough.
  return reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
}

// Default procedure of the frame. With no client, or one without state, it is plain
// DefWindowProcA; otherwise it passes menu commands, activation, focus and size on to the MDI
// windows.
WINBASEAPI LRESULT WINAPI DefFrameProcA(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  ClientState s;
  if (!client || !GetState(client, s)) return DefWindowProcA(frame, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND: {
      UINT id = LOWORD(wParam);
      // With first id 100 and three children, ids 100 to 102 choose children[0] to children[2].
      if (id >= s.idFirst && id < s.idFirst + s.children.size()) {
        // A window chosen from the window list comes up; a minimised one is restored.
        HWND chosen = s.children[id - s.idFirst];
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(chosen), 0);
        if (IsWindow(chosen) && IsIconic(chosen)) SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(chosen), 0);
        return 0;
      }
      // System commands such as SC_CLOSE start at 0xF000.
      if (id >= 0xF000 && s.active && IsZoomed(s.active)) {
        // A command from the maximised child's buttons or system menu on the frame's bar.
        SendMessageA(s.active, WM_SYSCOMMAND, id, lParam);
        return 0;
      }
      return 0;
    }
    case WM_NCACTIVATE:
      // The active child's caption is drawn active or inactive together with the frame's; it
      // remains the active child either way.
      if (s.active) SendMessageA(s.active, WM_NCACTIVATE, wParam, lParam);
      return DefWindowProcA(frame, message, wParam, lParam);
    case WM_SETFOCUS: SetFocus(client); return 0;
    // The client fills the frame. A frame with a toolbar or status bar has to place the client
    // itself and not pass WM_SIZE on to here.
    case WM_SIZE: MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
    default: return DefWindowProcA(frame, message, wParam, lParam);
  }
}

WINBASEAPI LRESULT WINAPI DefMDIChildProcA(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND client = ClientOf(child);
  ClientState s;
  if (!client || !GetState(client, s)) return DefWindowProcA(child, message, wParam, lParam);
  switch (message) {
    case WM_CHILDACTIVATE: ChildActivate(client, child); return 0;
    case WM_SETFOCUS:
      // The busy test keeps the SetFocus inside ChildActivate from starting a second activation.
      if (s.active != child && !s.busy) Activate(client, child);
      return DefWindowProcA(child, message, wParam, lParam);
    case WM_MOUSEACTIVATE:
      if (s.active != child) Activate(client, child);
      return MA_ACTIVATE;
    // The client destroys the child, so that another one is activated first.
    case WM_CLOSE: SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0); return 0;
    // Covers a child destroyed directly with DestroyWindow, without WM_MDIDESTROY.
    case WM_DESTROY: ChildGone(client, child); return DefWindowProcA(child, message, wParam, lParam);
    case WM_SETTEXT: {
      // The default runs first so the new title is stored when the list reads it.
      LRESULT result = DefWindowProcA(child, message, wParam, lParam);
      RefreshList(client);
      return result;
    }
    case WM_WINDOWPOSCHANGED: {
      LRESULT result = DefWindowProcA(child, message, wParam, lParam);
      const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      // Changes of z-order alone carry both SWP_NOMOVE and SWP_NOSIZE, as in Activate, and leave
      // the scroll ranges as they are. Moving, sizing, showing or hiding can change them.
      if (pos && ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) ||
                  (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))))
        PostCalcChildScroll(client);
      return result;
    }
    case WM_GETMINMAXINFO: {
      // Maximised, the child's frame lies just outside the client area.
      DefWindowProcA(child, message, wParam, lParam);
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      RECT area;
      GetClientRect(client, &area);
      RECT frame = area;
      // For a client of 400 x 300, borders of 4 and a caption of 20, the frame is -4, -24, 404,
      // 304: position (-4, -24) and size 408 x 328. The child's own client area then covers the
      // MDI client exactly.
      AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)));
      info->ptMaxPosition = POINT{frame.left, frame.top};
      info->ptMaxSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
      // Raised if necessary, as a smaller tracking limit would hold the maximised window below
      // this size.
      info->ptMaxTrackSize.x = std::max<LONG>(info->ptMaxTrackSize.x, info->ptMaxSize.x);
      info->ptMaxTrackSize.y = std::max<LONG>(info->ptMaxTrackSize.y, info->ptMaxSize.y);
      return 0;
    }
    case WM_SIZE: {
      LRESULT result = DefWindowProcA(child, message, wParam, lParam);
      if (wParam == SIZE_MAXIMIZED) {
        // A child that is maximised but not active gets its buttons later, from ChildActivate.
        if (s.active == child) AddButtons(client, child);
      } else if (s.buttonsFor == child) {
        // Restored or minimised, the child shows its own caption buttons again.
        RemoveButtons(client);
      }
      return result;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND code itself, so they are masked off.
      switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 0); return 0;
        case SC_PREVWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 1); return 0;
        case SC_KEYMENU:
          // Alt+'-' is the child's own system menu; other keys belong to the frame's bar.
          if ((lParam & 0xFF) != '-' && s.frame) return SendMessageA(s.frame, WM_SYSCOMMAND, wParam, lParam);
          // The space is the key that opens a window's system menu.
          return DefWindowProcA(child, WM_SYSCOMMAND, wParam, ' ');
        default: return DefWindowProcA(child, message, wParam, lParam);
      }
    default: return DefWindowProcA(child, message, wParam, lParam);
  }
}

// Meant for the message loop: TRUE says the key was used and the message needs no further
// handling. Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab go to the next one, and with
// Shift to the previous.
WINBASEAPI BOOL WINAPI TranslateMDISysAccel(HWND client, LPMSG msg) {
  if (msg == nullptr) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  ClientState s;
  if (!GetState(client, s) || !s.active) return FALSE;
  // Ctrl must be down and Alt up, so Alt+F4 and Alt+Tab keep their system meaning.
  if (!(GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) return FALSE;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  UINT command;
  switch (msg->wParam) {
    case VK_F4: command = SC_CLOSE; break;
    case VK_F6:
    case VK_TAB: command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
    default: return FALSE;
  }
  // Next and previous come back to the client as WM_MDINEXT through DefMDIChildProcA.
  SendMessageA(s.active, WM_SYSCOMMAND, command, static_cast<LPARAM>(msg->wParam));
  return TRUE;
}

WINBASEAPI UINT WINAPI ArrangeIconicWindows(HWND parent) {
  RECT area = AreaOf(parent, nullptr);
  int cx = GetSystemMetrics(SM_CXMINSPACING), cy = GetSystemMetrics(SM_CYMINSPACING);
  // Rows are filled from left to right, starting at the bottom edge and going up.
  int x = area.left, y = area.bottom - cy;
  bool any = false;
  for (HWND w = GetWindow(parent ? parent : GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsIconic(w) || !IsWindowVisible(w)) continue;
    // With a width of 400 and a spacing of 160, windows go to 0 and 160; the third would end at
    // 480 and starts a new row. The second condition keeps one window in a row even if the area is
    // narrower than the spacing.
    if (x + cx > area.right && x > area.left) {
      x = area.left;
      y -= cy;
    }
    // Puts the window at the bottom of its cell when the spacing is larger than the window's
    // height.
    SetWindowPos(w, nullptr, x, y + cy - GetSystemMetrics(SM_CYMINIMIZED), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    x += cx;
    any = true;
  }
  return any ? static_cast<UINT>(cy) : 0;
}

WINBASEAPI WORD WINAPI TileWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* windows) {
  std::vector<HWND> list = Arranged(parent, how, count, windows);
  if (list.empty()) return 0;
  RECT area = AreaOf(parent, rect);
  // Leave a row for minimised windows at the bottom when there are any.
  for (HWND w = GetWindow(parent ? parent : GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (IsIconic(w) && IsWindowVisible(w)) {
      area.bottom -= GetSystemMetrics(SM_CYMINSPACING);
      break;
    }
  }
  int n = static_cast<int>(list.size());
  bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
  // Columns (rows for horizontal tiling) of nearly equal counts.
  int lines = 1;
  while (lines * lines < n) ++lines;
  // Up to three windows get one column each, or, tiled horizontally, share one line in which index
  // picks the row.
  if (n <= 3) lines = horizontal ? 1 : n;
  if (horizontal && n <= 3) lines = 1;
  int index = 0;
  int width = area.right - area.left, height = area.bottom - area.top;
  for (int line = 0; line < lines; ++line) {
    // The remainder goes to the first lines. Five windows make three lines, since 2 x 2 is less
    // than 5, holding 2, 2 and 1.
    int inLine = n / lines + (line < n % lines ? 1 : 0);
    for (int k = 0; k < inLine; ++k, ++index) {
      int x, y, cx, cy;
      if (!horizontal) {
        x = area.left + width * line / lines;
        // The size is the difference of two rounded edges, so rounding leaves no gaps: 100 pixels
        // in three columns have edges at 0, 33, 66 and 100, and widths of 33, 33 and 34.
        cx = width * (line + 1) / lines - width * line / lines;
        y = area.top + height * k / inLine;
        cy = height * (k + 1) / inLine - height * k / inLine;
      } else {
        // Up to three windows are stacked as rows of full width; with more, line is the row and k
        // the place within it.
        y = area.top + height * (horizontal && n <= 3 ? index : line) / (n <= 3 ? n : lines);
        cy = height / (n <= 3 ? n : lines);
        x = area.left + (n <= 3 ? 0 : width * k / inLine);
        cx = n <= 3 ? width : width / inLine;
      }
      SetWindowPos(list[static_cast<size_t>(index)], nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return static_cast<WORD>(n);
}

WINBASEAPI WORD WINAPI CascadeWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* windows) {
  std::vector<HWND> list = Arranged(parent, how, count, windows);
  if (list.empty()) return 0;
  RECT area = AreaOf(parent, rect);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  int width = (area.right - area.left) * 3 / 4, height = (area.bottom - area.top) * 3 / 4;
  int n = static_cast<int>(list.size());
  // The bottom window of the z-order goes first, so the top one ends front and last.
  for (int i = 0; i < n; ++i) {
    // For A, B, C from the top, C is placed at the corner, B one step in and A two steps in.
    // HWND_TOP raises each in turn, so the z-order ends as it began.
    HWND w = list[static_cast<size_t>(n - 1 - i)];
    int offset = step * i;
    SetWindowPos(w, HWND_TOP, area.left + offset, area.top + offset, width, height, SWP_NOACTIVATE);
  }
  return static_cast<WORD>(n);
}
