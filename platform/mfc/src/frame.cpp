// Frame windows, the MDI frame and its children: creation, menus (the MDI children's own
// menus in the frame's bar), command routing, and the layout and idle update of the
// frame's control bars.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "mfc/bars.h"
#include "internal.h"

// Implements the frame windows of an application: a plain frame, an MDI frame with its document
// children, and small tool frames. Creation loads menu, accelerators and title, and OnCreate then
// builds the client area and lays out the bars around it. Commands go from the active MDI child to
// the frame and then to the application. The MDI frame's bar shows either the active child's menu
// or the default one, and the code puts the default back before a menu or window goes away. Frames
// delete themselves in PostNcDestroy, so after a failed creation the caller no longer has an
// object.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

namespace {

// COLOR_WINDOW + 1 is the form in which a window class takes a system colour as its background
// brush. The redraw styles repaint the whole frame on a size change; the MDI class below leaves
// them out.
LPCSTR FrameClass() {
  return AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
}
LPCSTR MDIFrameClass() {
  return AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1)));
}

// An empty rectangle asks for the default size: left 10 and right 10 give width 0, which becomes
// CW_USEDEFAULT.
int DefaultOrSize(int value) { return value == 0 ? CW_USEDEFAULT : value; }

bool IsTopLevel(HWND window) { return !(::GetWindowLongA(window, GWL_STYLE) & WS_CHILD); }

// A mini frame of the framework, owned by `owner`, whose caption follows its owner's.
bool IsSyncedMiniFrame(HWND window, HWND owner) {
  // The owner test comes first, so the object lookup and the cast run just for windows that
  // `owner` really owns. It also turns down null handles, which WM_ACTIVATE can pass as the other
  // window.
  if (!window || !owner || ::GetWindow(window, GW_OWNER) != owner) return false;
  auto* mini = dynamic_cast<CMiniFrameWnd*>(CWnd::FromHandlePermanent(window));
  return mini && (mini->GetMiniFrameStyle() & MFS_SYNCACTIVE);
}

// The synced mini frames that `owner` owns.
std::vector<HWND> SyncedMiniFrames(HWND owner) {
  // The handles are gathered before anything is sent to them. A message handler could change the Z
  // order or close a window, which would upset a walk still under way.
  std::vector<HWND> minis;
  for (HWND top = ::GetWindow(::GetDesktopWindow(), GW_CHILD); top; top = ::GetWindow(top, GW_HWNDNEXT)) {
    if (IsSyncedMiniFrame(top, owner)) minis.push_back(top);
  }
  return minis;
}

// Draws the captions of `windows` active or inactive (their activation stays as it is).
void ShowCaptions(const std::vector<HWND>& windows, BOOL active, HWND except = nullptr) {
  for (HWND w : windows) {
    // The handles were collected earlier and a handler may have destroyed one since, hence the
    // IsWindow test before each send. `except` leaves out the window whose caption is already
    // right.
    if (w != except && ::IsWindow(w)) ::SendMessageA(w, WM_NCACTIVATE, active, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMessage)
ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() {
  // The list can still exist when the frame dies while disabled. The pop-ups in it are not enabled
  // here; just the memory is released.
  std::free(m_phWndDisabled);
  // A menu that never went to a window (creation failed) is the frame's to free; the
  // window's own menu went with the window.
  if (m_hMenuDefault && ::IsMenu(m_hMenuDefault)) ::DestroyMenu(m_hMenuDefault);
  // The table may have been loaded by LoadFrame or put there by a derived class; it is released
  // here in either case.
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // m_bSettingCaption tells the frame's own SetCaption from a rename by the program. Without it
  // the text set by SetCaption would come back here as a new title, and an MDI caption such as
  // "App - Doc" would become the title to which "Doc" is added again.
  if (message == WM_SETTEXT && !m_bSettingCaption && m_hWnd && (GetStyle() & FWS_ADDTOTITLE) &&
      !(GetStyle() & WS_CHILD)) {
    // The program renames the frame: the document's title is added to the new name.
    SetTitle(reinterpret_cast<LPCSTR>(lParam));
    // The message ends here, because SetTitle has already set the composed caption through
    // SetCaption; the default handling would overwrite it with the bare name.
    return TRUE;
  }
  if (message == WM_ENABLE && m_hWnd && IsTopLevel(m_hWnd)) {
    // The owned pop-ups follow the frame, before the frame's own handling.
    if (wParam)
      EnableOwnedPopups();
    else
      DisableOwnedPopups();
  }
  // Mini frames are left out because CMiniFrameWnd::WindowProc does its own caption work for the
  // same message. The default handling runs first, so the captions drawn afterwards are the ones
  // that stay.
  if (message == WM_ACTIVATE && m_hWnd && IsTopLevel(m_hWnd) && !IsKindOf(RUNTIME_CLASS(CMiniFrameWnd))) {
    LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (!m_hWnd) return result;
    // The captions of the synced mini frames show the frame's activation; activating one
    // of them leaves the frame's caption active.
    HWND other = reinterpret_cast<HWND>(lParam);
    // On deactivation lParam names the window that becomes active. If it is one of the synced mini
    // frames, the frame's caption is drawn active again; for another window the mini frames'
    // captions go inactive together with the frame's.
    std::vector<HWND> minis = SyncedMiniFrames(m_hWnd);
    if (LOWORD(wParam) == WA_INACTIVE) {
      if (IsSyncedMiniFrame(other, m_hWnd))
        ::SendMessageA(m_hWnd, WM_NCACTIVATE, TRUE, 0);
      else
        ShowCaptions(minis, FALSE);
    } else {
      ShowCaptions(minis, TRUE);
    }
    return result;
  }
  if (message == WM_DESTROY) {
    // The window destroys the menu it shows: the default menu goes back in first, so that
    // a child's menu shown at the time stays its owner's.
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault) && ::GetMenu(m_hWnd) != m_hMenuDefault) {
      // An MDI frame changes its menu through the client, so that the window list moves to the
      // default menu's popup as well. The SetMenu below covers plain frames, and an MDI frame
      // whose client is gone or did not make the change.
      auto* mdi = dynamic_cast<CMDIFrameWnd*>(this);
      if (mdi && mdi->m_hWndMDIClient && ::IsWindow(mdi->m_hWndMDIClient)) {
        ::SendMessageA(mdi->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(m_hMenuDefault),
                       reinterpret_cast<LPARAM>(mdi->GetWindowMenuPopup(m_hMenuDefault)));
      }
      if (::GetMenu(m_hWnd) != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
    }
    // The window now destroys this menu together with itself. Clearing the handle keeps the
    // destructor from destroying it a second time.
    m_hMenuDefault = nullptr;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A class given by the caller or by a derived frame is kept; FALSE stops the creation when
  // registration fails.
  if (!cs.lpszClass) {
    cs.lpszClass = FrameClass();
    if (!cs.lpszClass) return FALSE;
  }
  return TRUE;
}

// Title, default menu and context are stored before CreateEx, because OnCreate runs inside that
// call and reads them. A menu name that cannot be loaded is an error here, while LoadFrame accepts
// a missing menu.
BOOL CFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR menuName, DWORD exStyle, CCreateContext* context) {
  HMENU menu = nullptr;
  if (menuName) {
    menu = ::LoadMenuA(AfxGetResourceHandle(), menuName);
    if (!menu) {
      // Deletes the frame, so that this early failure leaves the caller in the same position as a
      // failed CreateEx: no object to use or delete.
      PostNcDestroy();
      return FALSE;
    }
  }
  m_strTitle = windowName;
  m_hMenuDefault = menu;
  m_pCreateContext = context;
  // rectDefault has CW_USEDEFAULT at the left and 0 at the right, so a subtraction would overflow.
  // The left edge alone decides, for the width and for the height.
  int width = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  int height = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  // A failed creation has run PostNcDestroy: the frame is gone.
  if (!CreateEx(exStyle, className, windowName, style, rect.left, rect.top, DefaultOrSize(width), DefaultOrSize(height),
                parent ? parent->m_hWnd : nullptr, menu, context)) {
    return FALSE;
  }
  // The context belongs to the caller and is needed just while the window is being created; the
  // frame must not keep the pointer.
  m_pCreateContext = nullptr;
  return TRUE;
}

// One id names the title string, the menu, the accelerator table and the help topic. The fields
// are filled before CreateEx, since OnCreate and the client creation use them.
BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  CString title;
  title.LoadString(id);
  // The string may hold several parts separated by line breaks, of which the first is the title:
  // "Editor\nText" gives "Editor".
  int newline = title.Find('\n');
  if (newline >= 0) title = title.Left(newline);
  HINSTANCE resources = AfxGetResourceHandle();
  HMENU menu = ::LoadMenuA(resources, MAKEINTRESOURCEA(id));
  m_nIDHelp = id;
  m_strTitle = title;
  m_hMenuDefault = menu;
  // A table that is already set is kept, so a derived frame can supply its own before calling
  // this.
  if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsA(resources, MAKEINTRESOURCEA(id));
  m_pCreateContext = context;
  if (!CreateEx(0, nullptr, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                parent ? parent->m_hWnd : nullptr, menu, context)) {
    return FALSE;  // the frame is gone
  }
  m_pCreateContext = nullptr;
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  // A result of -1 makes the system destroy the new window and the creation fail. The same goes
  // for a client that cannot be made, below.
  if (CWnd::OnCreate(cs) == -1) return -1;
  // A frame made by CreateEx takes its caption as its own title.
  if (m_strTitle.IsEmpty() && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) m_strTitle = cs->lpszName;
  CCreateContext* context = m_pCreateContext;
  if (!context && cs) context = static_cast<CCreateContext*>(cs->lpCreateParams);
  if (!OnCreateClient(cs, context)) return -1;
  // The client window or view has to exist by now, because the layout gives it the area that the
  // bars leave.
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) { return TRUE; }
CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

// Shrinks `rect` to what the bars leave. In a 400 by 300 area, a top bar 28 high takes 0,0 to
// 400,28; a left bar 50 wide added after it takes 0,28 to 50,300; 50,28 to 400,300 remains. With
// the left bar first in the list, that bar would have the full height and the top bar would start
// at 50.
void CFrameWnd::RepositionControlBars(RECT& rect) {
  // In list order: a bar at the top takes the top of what is left, and so on; the bars
  // of one side stack inwards.
  for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
    auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    // Hidden bars and bars whose parent is another window take no space, so showing or hiding a
    // bar needs a new layout.
    if (!bar->m_hWnd || !bar->IsVisible() || ::GetParent(bar->m_hWnd) != m_hWnd) continue;
    DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
    BOOL horizontal = !(align & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT));
    SIZE size = bar->CalcFixedLayout(TRUE, horizontal);
    RECT r = rect;
    if (align & CBRS_ALIGN_TOP) {
      r.bottom = r.top + size.cy;
      rect.top = r.bottom;
    } else if (align & CBRS_ALIGN_BOTTOM) {
      r.top = r.bottom - size.cy;
      rect.bottom = r.top;
    } else if (align & CBRS_ALIGN_LEFT) {
      r.right = r.left + size.cx;
      rect.left = r.right;
    } else if (align & CBRS_ALIGN_RIGHT) {
      r.left = r.right - size.cx;
      rect.right = r.left;
    } else {
      continue;  // a bar without a side stays where it is
    }
    // A bar larger than the remaining area would turn the rectangle inside out. With 20 left and a
    // top bar of 28, top becomes 28 and bottom is raised from 20 to 28, which leaves a height of 0
    // rather than -8.
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    if (rect.right < rect.left) rect.right = rect.left;
    ::MoveWindow(bar->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

// The bars must be placed first, since RepositionControlBars cuts their space out of the rectangle
// the pane then gets. With no bars the pane fills the client area.
void CFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  RECT rect;
  GetClientRect(&rect);
  RepositionControlBars(rect);
  // The pane (a view) takes what the bars leave.
  if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
    ::MoveWindow(pane, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  }
}

void CFrameWnd::OnSize(UINT type, int, int) {
  // A minimised frame has no useful client area; laying out then would squeeze the bars and the
  // pane to nothing.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}
void CFrameWnd::ActivateFrame(int command) {
  // -1 stands for no particular wish: an iconic frame is restored, another is just shown in its
  // current state.
  if (command == -1) command = IsIconic() ? SW_RESTORE : SW_SHOW;
  ShowWindow(command);
  ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::OnClose() {
  // The main window's close ends the program (its destruction posts the quit message).
  DestroyWindow();
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable) {
    // The accelerator's command is sent to this frame and so takes the OnCmdMsg route. TRUE tells
    // the message loop that the key is used up and must not be dispatched as well.
    return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg) != 0;
  }
  return FALSE;
}

// The frame's own map is asked first and the application second, so a handler in the frame hides
// one in the application for the same id.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

// The object ends with its window, so a frame must be made with new. The creation functions also
// call this when they fail before there is a window.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
  // The system menu's items belong to the platform and get no command update.
  if (sysMenu || !popup) return;
  CCmdUI state;
  state.m_pMenu = popup;
  // The count is kept in the state object and read again after each update, because handlers can
  // change the menu they are updating.
  state.m_nIndexMax = popup->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // a separator
    if (state.m_nID == static_cast<UINT>(-1)) {
      // A popup entry: its commands are updated when it opens.
      continue;
    }
    state.m_pSubMenu = nullptr;
    // System and window-list commands are the platform's own: never disabled for a lack
    // of handlers.
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    // A handler may have removed or added items.
    UINT count = popup->GetMenuItemCount();
    if (count < state.m_nIndexMax) {
      state.m_nIndex -= state.m_nIndexMax - count;
      while (state.m_nIndex < count && popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID) {
        ++state.m_nIndex;
      }
    }
    state.m_nIndexMax = count;
  }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // The bars' buttons and panes follow the same automatic disabling as the menu items.
  UpdateControlBars(m_bAutoMenuEnable);
  // A child frame's caption is its document's title, so the idle pass composes captions for
  // top-level frames alone.
  if (!(GetStyle() & WS_CHILD)) OnUpdateFrameTitle(TRUE);
  return 0;
}

void CFrameWnd::SetCaption(const CString& text) {
  if (!m_hWnd) return;
  CString now;
  GetWindowText(now);
  // This runs on each idle pass, so an unchanged caption is left alone; setting it again would
  // repaint the title bar for nothing.
  if (now == text) return;
  // The flag must surround the call, since SetWindowTextA sends WM_SETTEXT to this same frame
  // before it returns.
  m_bSettingCaption = TRUE;
  ::SetWindowTextA(m_hWnd, text);
  m_bSettingCaption = FALSE;
}

void CFrameWnd::SetTitle(LPCSTR title) {
  m_strTitle = title ? title : "";
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL) {
  // A single-document frame has no documents of its own here: its title alone.
  if (GetStyle() & FWS_ADDTOTITLE) SetCaption(m_strTitle);
}

void CFrameWnd::UpdateControlBars(BOOL disableIfNoHandler) {
  // A bar's update may add or remove bars: each is looked up again before it is asked.
  CPtrArray bars;
  // The loop works on a copy of the list, so a bar may leave or join during the updates without
  // spoiling the position. Find compares just the pointer, so a bar that was removed and deleted
  // meanwhile is never touched. Bars added during the pass wait for the next one.
  for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) bars.Add(m_listControlBars.GetNext(pos));
  for (INT_PTR i = 0; i < bars.GetSize(); ++i) {
    auto* bar = static_cast<CControlBar*>(bars[i]);
    if (!m_listControlBars.Find(bar) || !bar->m_hWnd) continue;
    bar->OnUpdateCmdUI(this, disableIfNoHandler);
  }
}

void CFrameWnd::OnUpdateFrameMenu(HMENU alternate) {
  HMENU menu = alternate ? alternate : m_hMenuDefault;
  // SetMenu redraws the bar, so it is skipped when the right menu is already there.
  if (menu && ::GetMenu(m_hWnd) != menu) ::SetMenu(m_hWnd, menu);
}

// Records which pop-ups it disables, so that EnableOwnedPopups gives back just those. A pop-up
// that the program had disabled itself fails the style test, is not listed and stays disabled
// afterwards.
void CFrameWnd::DisableOwnedPopups() {
  // An existing list means that the frame is already in the disabled state. Starting again would
  // lose the record of the first pass.
  if (m_bFollowingEnable || m_phWndDisabled || !m_hWnd) return;
  m_bFollowingEnable = TRUE;
  // The list exists, empty or not, until the frame is enabled again.
  constexpr int kGrowth = 32;
  m_phWndDisabled = static_cast<HWND*>(std::malloc(kGrowth * sizeof(HWND)));
  m_nDisabled = 0;
  m_nDisabledCapacity = m_phWndDisabled ? kGrowth : 0;
  // The active window is spared: a dialog owned by the frame can be the very window for which the
  // frame is being disabled, and it must still take input.
  HWND active = ::GetActiveWindow();
  std::vector<HWND> owned;
  for (HWND top = ::GetWindow(::GetDesktopWindow(), GW_CHILD); top; top = ::GetWindow(top, GW_HWNDNEXT)) {
    if (top == m_hWnd || top == active || ::GetWindow(top, GW_OWNER) != m_hWnd) continue;
    DWORD style = static_cast<DWORD>(::GetWindowLongA(top, GWL_STYLE));
    if ((style & (WS_POPUP | WS_VISIBLE | WS_DISABLED)) == (WS_POPUP | WS_VISIBLE)) owned.push_back(top);
  }
  // The owned windows were gathered beforehand because EnableWindow sends messages, whose handlers
  // may close pop-ups or reorder them. IsWindow is therefore tested again before each one.
  for (HWND window : owned) {
    if (!m_phWndDisabled) break;
    // The list grows in steps of 32: the 33rd pop-up finds 32 of 32 places used and makes it 64.
    // The result of realloc goes to a separate pointer, so the old list survives a failure.
    if (m_nDisabled == m_nDisabledCapacity) {
      // When the list cannot grow, the rest stay as they are.
      auto* grown = static_cast<HWND*>(std::realloc(m_phWndDisabled, (m_nDisabledCapacity + kGrowth) * sizeof(HWND)));
      if (!grown) break;
      m_phWndDisabled = grown;
      m_nDisabledCapacity += kGrowth;
    }
    if (!::IsWindow(window)) continue;
    ::EnableWindow(window, FALSE);
    // The window is recorded after it was disabled, so the list holds just what EnableOwnedPopups
    // has to undo.
    m_phWndDisabled[m_nDisabled++] = window;
  }
  m_bFollowingEnable = FALSE;
}

void CFrameWnd::EnableOwnedPopups() {
  if (m_bFollowingEnable || !m_phWndDisabled) return;
  m_bFollowingEnable = TRUE;
  // The list is taken out of the frame before the first window is enabled, so the frame is already
  // in its normal state when the handlers run. The windows may have closed in the meantime, hence
  // the IsWindow test.
  HWND* list = m_phWndDisabled;
  int count = m_nDisabled;
  m_phWndDisabled = nullptr;
  m_nDisabled = m_nDisabledCapacity = 0;
  for (int i = 0; i < count; ++i) {
    if (::IsWindow(list[i])) ::EnableWindow(list[i], TRUE);
  }
  std::free(list);
  m_bFollowingEnable = FALSE;
}

void CFrameWnd::AddControlBar(CControlBar* bar) {
  // A bar is listed once at most; a second entry would take its space twice in the layout. New
  // bars go to the end, so the order of adding decides which bar lies further out.
  if (bar && !m_listControlBars.Find(bar)) m_listControlBars.AddTail(bar);
}
void CFrameWnd::RemoveControlBar(CControlBar* bar) {
  if (POSITION pos = m_listControlBars.Find(bar)) m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
  // Walking the list changes nothing in it, but the const_cast is needed to use its position
  // functions from a const method.
  auto& bars = const_cast<CPtrList&>(m_listControlBars);
  for (POSITION pos = bars.GetHeadPosition(); pos;) {
    auto* bar = static_cast<CControlBar*>(bars.GetNext(pos));
    if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
  }
  return nullptr;
}

CWnd* CFrameWnd::GetMessageBar() { return GetControlBar(AFX_IDW_STATUS_BAR); }

void CFrameWnd::SetMessageText(LPCSTR text) {
  CWnd* bar = GetMessageBar();
  if (!bar) return;
  if (auto* status = dynamic_cast<CStatusBar*>(bar)) {
    // The prompt goes to the pane with the id ID_SEPARATOR. A status bar without such a pane shows
    // no prompts, and its other panes are left alone.
    int pane = status->CommandToIndex(ID_SEPARATOR);
    if (pane >= 0) status->SetPaneText(pane, text ? text : "");
    return;
  }
  bar->SetWindowText(text ? text : "");
}

void CFrameWnd::SetMessageText(UINT id) {
  CString text;
  GetMessageString(id, text);
  SetMessageText(text);
}

void CFrameWnd::GetMessageString(UINT id, CString& text) const {
  // Emptied first, so that id 0 or a missing string gives an empty text, which clears the old
  // prompt from the bar.
  text.Empty();
  if (!id) return;
  CString whole;
  if (!whole.LoadString(id)) return;
  // Only the part before the line break is the prompt: "Opens a file\nOpen" gives "Opens a file".
  int newline = whole.Find('\n');
  text = newline >= 0 ? whole.Left(newline) : whole;
}

CString CFrameWnd::GetIdleMessage() {
  CString text;
  // A program may replace the idle text with a string of its own; a missing or empty one falls
  // back to "Ready".
  if (!text.LoadString(AFX_IDS_IDLEMESSAGE) || text.IsEmpty()) text = "Ready";
  return text;
}

LRESULT CFrameWnd::OnMenuSelectMessage(WPARAM wParam, LPARAM lParam) {
  UINT item = LOWORD(wParam);
  UINT flags = HIWORD(wParam);
  // The system reports a closed menu with all flag bits set and no menu handle. This must be
  // tested first, because 0xFFFF also contains MF_POPUP and MF_SEPARATOR and would otherwise just
  // clear the text.
  if (flags == 0xFFFF && lParam == 0) {
    SetMessageText(GetIdleMessage());  // the menu closed
  } else if (flags & (MF_POPUP | MF_SEPARATOR)) {
    SetMessageText("");
  } else {
    // System commands and the window list have no prompts of the program.
    SetMessageText(item < 0xF000 ? item : 0u);
  }
  return 0;
}

LRESULT CFrameWnd::OnExitMenuLoop(WPARAM, LPARAM) {
  // Brings the idle text back when the menu loop ends, whichever item was selected last.
  SetMessageText(GetIdleMessage());
  return 0;
}

// ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
ON_COMMAND(AFX_IDM_FIRST_MDICHILD + AFX_MDI_LISTED_WINDOWS, OnWindowMore)
END_MESSAGE_MAP()

namespace {

// The id right after those of the listed windows: the client numbers its children from
// AFX_IDM_FIRST_MDICHILD upwards.
constexpr UINT kMoreWindows = AFX_IDM_FIRST_MDICHILD + AFX_MDI_LISTED_WINDOWS;
constexpr WORD kMoreList = 100;

CString CaptionOf(HWND window) {
  // Longer captions are cut to 511 characters; a window without a caption gives an empty string.
  char text[512] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return CString(text);
}

// Looks at the popup's direct items alone; an entry that opens a submenu reports -1 as its id and
// so does not match.
bool HasItem(HMENU menu, UINT id) {
  int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (::GetMenuItemID(menu, i) == id) return true;
  }
  return false;
}

// A dialog template in memory: the header, then items of predefined classes.
class TemplateWords {
 public:
  TemplateWords(LPCSTR title, DWORD style, int cx, int cy) {
    style |= DS_SETFONT;
    // The order of these words is the fixed layout of DLGTEMPLATE: style, extended style, item
    // count, position, size, then no menu and the default dialog class. The count is the fifth
    // word, index 4, which Item raises.
    Add({LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, static_cast<WORD>(cx), static_cast<WORD>(cy), 0, 0});
    Text(title);
    // Point size and face name have to follow the title because DS_SETFONT is set; without that
    // style the system would read them as the start of the first item.
    m_words.push_back(8);
    Text("MS Sans Serif");
  }
  void Item(WORD classAtom, LPCSTR text, DWORD style, int x, int y, int cx, int cy, WORD id) {
    // Each item has to start on a DWORD boundary. After an odd count, say 37 words, one filler
    // word brings the item to word 38.
    if (m_words.size() % 2) m_words.push_back(0);
    style |= WS_CHILD | WS_VISIBLE;
    // 0xFFFF announces that the class is given as a number instead of a name, here one of the
    // predefined controls.
    Add({LOWORD(style), HIWORD(style), 0, 0, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx),
         static_cast<WORD>(cy), id, 0xFFFF, classAtom});
    Text(text);
    m_words.push_back(0);  // no creation data
    ++m_words[4];          // the item count
  }
  LPCDLGTEMPLATEA Get() {
    if (m_words.size() % 2) m_words.push_back(0);
    // The pointer leads into the vector, so it is valid just as long as this object lives and no
    // further item is added.
    return reinterpret_cast<LPCDLGTEMPLATEA>(m_words.data());
  }

 private:
  void Add(std::initializer_list<WORD> words) { m_words.insert(m_words.end(), words); }
  void Text(LPCSTR text) {
    // Each byte is widened to one 16-bit word, which is right for the plain ASCII texts used here.
    // The cast through unsigned char prevents sign extension.
    for (const char* p = text; *p; ++p) m_words.push_back(static_cast<WORD>(static_cast<unsigned char>(*p)));
    m_words.push_back(0);
  }
  std::vector<WORD> m_words;  // DWORD-aligned: the items start on even word counts
};

// Shared by OnWindowMore and the dialog procedure. It lives on OnWindowMore's stack, which is
// enough because the dialog is modal. `chosen` stays null unless OK finds a selected window.
struct MoreWindowsState {
  std::vector<HWND> windows;
  HWND active = nullptr;
  HWND chosen = nullptr;
};

INT_PTR CALLBACK MoreWindowsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, which is why the OK branch tests it.
  auto* state = reinterpret_cast<MoreWindowsState*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<MoreWindowsState*>(lParam);
      ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      HWND list = ::GetDlgItem(dialog, kMoreList);
      int selected = 0;
      for (size_t i = 0; i < state->windows.size(); ++i) {
        ::SendMessageA(list, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<LPCSTR>(CaptionOf(state->windows[i]))));
        if (state->windows[i] == state->active) selected = static_cast<int>(i);
      }
      ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
      ::SetFocus(list);
      // FALSE keeps the focus on the list, where it was just set; TRUE would let the dialog
      // manager choose the control.
      return FALSE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      // A double-click on a row is treated as OK. LBS_NOTIFY in the list's style is what makes the
      // list box send it.
      if (id == kMoreList && HIWORD(wParam) == LBN_DBLCLK) id = IDOK;
      if (id == IDOK && state) {
        LRESULT index = ::SendDlgItemMessageA(dialog, kMoreList, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives -1 when no row is selected; `chosen` then stays null and the caller
        // activates nothing.
        if (index >= 0 && static_cast<size_t>(index) < state->windows.size()) state->chosen = state->windows[index];
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

// Collects the client's document windows in the order of their ids. The Z order in which they are
// found changes with each activation, so a list in that order would keep jumping. Windows found
// with ids 3, 1 and 2 above the base come out as 1, 2, 3.
void CMDIFrameWnd::GetMDIWindows(CPtrArray& windows) const {
  windows.RemoveAll();
  if (!m_hWndMDIClient) return;
  std::vector<std::pair<UINT, HWND>> found;
  for (HWND w = ::GetWindow(m_hWndMDIClient, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    UINT id = static_cast<UINT>(::GetWindowLongA(w, GWL_ID));
    // The client can have children that are not documents; the ids handed out to documents start
    // at this value.
    if (id >= AFX_IDM_FIRST_MDICHILD) found.emplace_back(id, w);
  }
  std::sort(found.begin(), found.end());
  for (auto& [id, w] : found) windows.Add(w);
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  // The MDI client lists the first windows in the popup that holds its list.
  if (!sysMenu && popup && popup->m_hMenu && m_hWndMDIClient && HasItem(popup->m_hMenu, AFX_IDM_FIRST_MDICHILD)) {
    // The extra entry is decided anew whenever the popup opens: added when there are more windows
    // than the client lists, taken out once there are not. Testing `shown` prevents a second copy.
    CPtrArray windows;
    GetMDIWindows(windows);
    bool more = windows.GetSize() > AFX_MDI_LISTED_WINDOWS;
    bool shown = HasItem(popup->m_hMenu, kMoreWindows);
    if (more && !shown) ::AppendMenuA(popup->m_hMenu, MF_STRING, kMoreWindows, "&More windows...");
    if (!more && shown) ::DeleteMenu(popup->m_hMenu, kMoreWindows, MF_BYCOMMAND);
  }
  // The base runs last, so an entry just added takes part in the command update.
  CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

void CMDIFrameWnd::OnWindowMore() {
  MoreWindowsState state;
  CPtrArray windows;
  GetMDIWindows(windows);
  for (INT_PTR i = 0; i < windows.GetSize(); ++i) state.windows.push_back(static_cast<HWND>(windows[i]));
  // With no document windows there is nothing to choose, and the dialog does not appear.
  if (state.windows.empty()) return;
  state.active = reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
  TemplateWords dialog("Select Window", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 180, 120);
  // 0x0083 is the predefined class number of a list box and 0x0080 that of a button. Positions and
  // sizes are in dialog units, not pixels.
  dialog.Item(0x0083, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 8, 8, 164, 84, kMoreList);
  dialog.Item(0x0080, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 66, 98, 50, 14, IDOK);
  dialog.Item(0x0080, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 122, 98, 50, 14, IDCANCEL);
  // The dialog runs its own message loop, in which the chosen window may close. It is therefore
  // checked again: it must still exist and still be a child of this client.
  if (::DialogBoxIndirectParamA(AfxGetInstanceHandle(), dialog.Get(), m_hWnd, MoreWindowsProc,
                                reinterpret_cast<LPARAM>(&state)) != IDOK ||
      !state.chosen || !::IsWindow(state.chosen) || ::GetParent(state.chosen) != m_hWndMDIClient) {
    return;
  }
  // Activation alone leaves a minimised document as an icon, so it is restored first.
  if (::IsIconic(state.chosen))
    ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(state.chosen), 0);
  ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(state.chosen), 0);
}

// Joins the frame's title and the active document's. With "App" and "Doc" the result is "App -
// Doc", with FWS_PREFIXTITLE "Doc - App", and for a maximised document "App - [Doc]" under either
// style. Without a document, or with addToTitle FALSE, it is "App".
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CString caption = m_strTitle;
  BOOL maximized = FALSE;
  HWND active = m_hWndMDIClient && addToTitle
                    ? reinterpret_cast<HWND>(
                          ::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)))
                    : nullptr;
  CString document = active ? CaptionOf(active) : CString();
  if (!document.IsEmpty()) {
    if (maximized) document = "[" + document + "]";
    if (m_strTitle.IsEmpty())
      caption = document;
    else if ((GetStyle() & FWS_PREFIXTITLE) && !maximized)
      caption = document + " - " + m_strTitle;
    else
      caption = m_strTitle + " - " + document;
  }
  SetCaption(caption);
}

void CMDIFrameWnd::OnSize(UINT type, int, int) {
  // Not the default frame procedure's: it would give the MDI client the whole area.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alternate) {
  // The active child decides, since its own menu may take the place of the default one. Going
  // straight to the default here would remove that menu while its document is still active.
  if (CMDIChildWnd* child = MDIGetActive()) {
    child->OnUpdateFrameMenu(TRUE, child, alternate);
    return;
  }
  HMENU menu = alternate ? alternate : m_hMenuDefault;
  if (!menu || !m_hWndMDIClient) return;
  ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                 reinterpret_cast<LPARAM>(GetWindowMenuPopup(menu)));
  ::DrawMenuBar(m_hWnd);
}

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    // The class is filled in before the base is called, because the base would put the plain
    // frame's class into an empty field.
    cs.lpszClass = MDIFrameClass();
    if (!cs.lpszClass) return FALSE;
  }
  return CFrameWnd::PreCreateWindow(cs);
}

// Finds the popup in which the client keeps its window list, recognised by a standard window
// command among its direct items. The search runs from the right, so with two such popups the
// rightmost is taken. Null means that the menu has none.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar) {
  if (!menuBar) return nullptr;
  int count = ::GetMenuItemCount(menuBar);
  for (int i = count - 1; i >= 0; --i) {
    HMENU popup = ::GetSubMenu(menuBar, i);
    if (!popup) continue;
    int items = ::GetMenuItemCount(popup);
    for (int j = 0; j < items; ++j) {
      UINT id = ::GetMenuItemID(popup, j);
      if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT + 1) return popup;
    }
  }
  return nullptr;
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu, DWORD style, DWORD exStyle) {
  CLIENTCREATESTRUCT ccs{};
  ccs.hWindowMenu = windowMenu ? static_cast<HANDLE>(windowMenu->m_hMenu) : nullptr;
  ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
  (void)cs;
  // Created with no size, as the RecalcLayout at the end of OnCreate gives the client its area.
  // The frame's own window must exist by now, since it is the parent.
  m_hWndMDIClient = ::CreateWindowExA(exStyle, "MDICLIENT", nullptr, style, 0, 0, 0, 0, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                      AfxGetInstanceHandle(), &ccs);
  return m_hWndMDIClient != nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) {
  // The stored default menu is preferred; a frame created without one falls back to the menu its
  // window has.
  HMENU popup = GetWindowMenuPopup(m_hMenuDefault ? m_hMenuDefault : ::GetMenu(m_hWnd));
  return CreateClient(cs, CMenu::FromHandle(popup));
}

void CMDIFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  RECT rect;
  GetClientRect(&rect);
  RepositionControlBars(rect);
  if (m_hWndMDIClient)
    ::MoveWindow(m_hWndMDIClient, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The MDI frame procedure has to see what is not handled, because it passes on menu, focus and
  // activation work to the client.
  return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

// Gives a document window that was created elsewhere a framework object without replacing its
// window procedure. A window already known returns its existing object, so repeated calls make no
// second one. Null means that the window is not a child of this client or that the class does not
// fit.
CMDIChildWnd* CMDIFrameWnd::AttachDocumentWindow(HWND window, CRuntimeClass* childClass) {
  if (!window || !::IsWindow(window) || !m_hWndMDIClient || ::GetParent(window) != m_hWndMDIClient) return nullptr;
  if (CWnd* known = FromHandlePermanent(window))
    return known->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(known) : nullptr;
  if (!childClass) childClass = RUNTIME_CLASS(CMDIChildWnd);
  if (!childClass->IsDerivedFrom(RUNTIME_CLASS(CMDIChildWnd))) return nullptr;
  CObject* made = childClass->CreateObject();
  auto* child = dynamic_cast<CMDIChildWnd*>(made);
  if (!child) {
    delete made;
    return nullptr;
  }
  // Attach just links object and handle. After a failure the new object has no window that could
  // end it, so it is deleted here.
  if (!child->Attach(window)) {
    delete child;
    return nullptr;
  }
  CString title;
  child->GetWindowText(title);
  child->m_strTitle = title;
  return child;
}

BOOL CMDIFrameWnd::DetachDocumentWindow(HWND window) {
  auto* child = dynamic_cast<CMDIChildWnd*>(FromHandlePermanent(window));
  if (!child) return FALSE;
  // Only objects that are merely attached: the framework's own children go with their
  // windows.
  if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC)) == AfxWndProc) return FALSE;
  // Detached before the delete, so the object goes and the window lives on.
  child->Detach();
  delete child;
  return TRUE;
}

// Asks the client for the active document. The result is null also when that window has no
// CMDIChildWnd object; `maximized` still tells its state then, so null with TRUE is possible.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
  if (!m_hWndMDIClient) {
    if (maximized) *maximized = FALSE;
    return nullptr;
  }
  BOOL max = FALSE;
  HWND active =
      reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&max)));
  if (maximized) *maximized = active ? max : FALSE;
  CWnd* w = FromHandlePermanent(active);
  if (w && w->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) return static_cast<CMDIChildWnd*>(w);
  return nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // The active document window sees every command first.
  if (CMDIChildWnd* child = MDIGetActive()) {
    if (child->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  }
  return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
    CMDIChildWnd* child = MDIGetActive();
    // The active child's system keys (Ctrl+F4, Ctrl+F6) and accelerators come first.
    if (child && m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, msg)) return TRUE;
    if (child && child->m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, child->m_hAccelTable, msg)) return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
  if (child) ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
void CMDIFrameWnd::MDIMaximize(CWnd* child) {
  if (child) ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
// The last argument gives the direction: 0 goes to the next window, 1 to the previous one.
void CMDIFrameWnd::MDIPrev() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
void CMDIFrameWnd::MDIRestore(CWnd* child) {
  if (child) ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}
// Returns the menu that was replaced. The bar is not redrawn here; OnUpdateFrameMenu calls
// DrawMenuBar after the same message.
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* frameMenu, CMenu* windowMenu) {
  HMENU old = reinterpret_cast<HMENU>(
      ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(frameMenu ? frameMenu->m_hMenu : nullptr),
                     reinterpret_cast<LPARAM>(windowMenu ? windowMenu->m_hMenu : nullptr)));
  return CMenu::FromHandle(old);
}
void CMDIFrameWnd::MDITile(int how) { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(how), 0); }
void CMDIFrameWnd::MDICascade(int how) { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(how), 0); }

// ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // The child style also has a meaning for CFrameWnd, which leaves out its handling of renames,
  // enabling and idle titles for frames that have it.
  cs.style |= WS_CHILD;
  return CFrameWnd::PreCreateWindow(cs);
}

// Makes the child by WM_MDICREATE to the client instead of CreateWindowEx, so the client numbers
// it and lists it. After FALSE the object has been deleted, as with the other frames.
BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context) {
  if (!parent) parent = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  if (!parent || !parent->m_hWndMDIClient || m_hWnd) {
    PostNcDestroy();
    return FALSE;
  }
  CREATESTRUCT cs{};
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  cs.cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  // A zero size means the default here too, as in DefaultOrSize.
  if (cs.cx == 0) cs.cx = CW_USEDEFAULT;
  if (cs.cy == 0) cs.cy = CW_USEDEFAULT;
  cs.hwndParent = parent->m_hWndMDIClient;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = context;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  m_strTitle = windowName;
  m_pCreateContext = context;
  MDICREATESTRUCTA mcs{};
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  // Both styles are held back and applied at the end, once the object is attached and its client
  // area exists. The child is then shown in its final state.
  mcs.style = static_cast<DWORD>(cs.style) & ~static_cast<DWORD>(WS_MAXIMIZE | WS_VISIBLE);
  mcs.lParam = reinterpret_cast<LPARAM>(context);
  // The framework's procedure attaches this object to the new window.
  CWnd* previous = VrCreatingWindow();
  VrCreatingWindow() = this;
  HWND window =
      reinterpret_cast<HWND>(::SendMessageA(parent->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  // The slot no longer holding this object shows that the new window has taken it. The failure
  // path needs to know this: a window that took the object also deletes it when destroyed, and
  // PostNcDestroy would then delete it twice.
  bool met = VrCreatingWindow() != this;
  VrCreatingWindow() = previous;
  if (!window) {
    // When the window met this object, its destruction has already deleted it.
    if (!met) PostNcDestroy();
    return FALSE;
  }
  m_pCreateContext = nullptr;
  // A window whose class has another procedure did not attach the object by itself, so it is
  // subclassed now.
  if (!m_hWnd) SubclassWindow(window);
  if (style & WS_MAXIMIZE) parent->MDIMaximize(this);
  if (style & WS_VISIBLE) {
    ::ShowWindow(window, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    parent->MDIActivate(this);
  }
  return TRUE;
}

// Like the frame's version, one id names title, menu, accelerators and help topic. The menu is
// stored apart from m_hMenuDefault because it is shown in the MDI frame's bar, not in the child.
BOOL CMDIChildWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  CString title;
  title.LoadString(id);
  int newline = title.Find('\n');
  if (newline >= 0) title = title.Left(newline);
  HINSTANCE resources = AfxGetResourceHandle();
  m_nIDHelp = id;
  if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsA(resources, MAKEINTRESOURCEA(id));
  // The child's own menu, when the resources have one of its id.
  if (!m_hMenuShared) {
    m_hMenuShared = ::LoadMenuA(resources, MAKEINTRESOURCEA(id));
    m_bOwnMenu = m_hMenuShared != nullptr;
  }
  CMDIFrameWnd* frame = parent ? dynamic_cast<CMDIFrameWnd*>(parent) : nullptr;
  return Create(nullptr, title, style, rectDefault, frame, context);
}

CMDIChildWnd::~CMDIChildWnd() {
  if (m_bOwnMenu && m_hMenuShared && ::IsMenu(m_hMenuShared)) ::DestroyMenu(m_hMenuShared);
}

void CMDIChildWnd::SetHandles(HMENU menu, HACCEL accelerators) {
  // A menu loaded by the child is destroyed when another replaces it. If the frame's bar shows it,
  // the default menu goes back in first, as the bar must not hold a destroyed menu.
  if (m_bOwnMenu && m_hMenuShared && m_hMenuShared != menu) {
    CMDIFrameWnd* frame = m_hWnd ? GetMDIFrame() : nullptr;
    if (frame && ::GetMenu(frame->m_hWnd) == m_hMenuShared) OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    ::DestroyMenu(m_hMenuShared);
  }
  m_hMenuShared = menu;
  // From now on the menu belongs to the caller, even when it is the same handle the child had
  // loaded itself.
  m_bOwnMenu = FALSE;
  m_hAccelTable = accelerators;
}

// Picks the menu for the frame's bar: the alternate one if given, then on activation the child's
// own, else the frame's default. Called with FALSE and no next window, it therefore brings the
// default back, which the clean-up paths rely on.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, HMENU alternate) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame || !frame->m_hWndMDIClient) return;
  // A window made elsewhere sets the frame's menu itself, unless its object has a menu.
  if (!alternate && !m_hMenuShared && IsAttachedOnly()) return;
  HMENU menu = alternate;
  if (!menu && activate && m_hMenuShared && ::IsMenu(m_hMenuShared)) menu = m_hMenuShared;
  if (!menu) {
    // Another child that comes next puts its own menu in place.
    if (!activate && activateWnd) return;
    menu = frame->m_hMenuDefault;
  }
  if (!menu) return;
  ::SendMessageA(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                 reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(menu)));
  ::DrawMenuBar(frame->m_hWnd);
}

LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIACTIVATE) {
    HWND deactivating = reinterpret_cast<HWND>(wParam);
    HWND activating = reinterpret_cast<HWND>(lParam);
    // The default handling runs first and may end with the window gone, hence the test of m_hWnd
    // after it.
    LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
    if (m_hWnd) {
      // Both the window losing activation and the one gaining it receive this message; comparing
      // the handles tells which of the two this child is. When the last child closes, `activating`
      // is null and the default menu returns.
      BOOL activate = activating == m_hWnd;
      CWnd* next = activate ? this : FromHandlePermanent(activating);
      // A next window that is not a framework child gets the frame's default menu.
      if (!activate && activating && !(next && next->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))) next = nullptr;
      if (activate || deactivating == m_hWnd) OnUpdateFrameMenu(activate, next, nullptr);
      if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(TRUE);
    }
    return result;
  }
  if (message == WM_SIZE || message == WM_SETTEXT) {
    // Maximised, restored or renamed: the frame's title shows it.
    LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
    // A maximised document is shown in brackets in the frame's title, so a size change alone can
    // alter the caption.
    if (m_hWnd) {
      if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(TRUE);
    }
    return result;
  }
  if (message == WM_DESTROY) {
    // The child's own menu leaves the frame's bar before it goes.
    CMDIFrameWnd* frame = GetMDIFrame();
    if (m_bOwnMenu && frame && m_hMenuShared && ::GetMenu(frame->m_hWnd) == m_hMenuShared)
      OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
    // The last child gone leaves the frame's own title.
    if (frame && frame->m_hWnd) frame->OnUpdateFrameTitle(TRUE);
    return result;
  }
  if (message == WM_NCDESTROY && m_bOwnMenu && m_hMenuShared) {
    if (::IsMenu(m_hMenuShared)) {
      CMDIFrameWnd* frame = GetMDIFrame();
      // A menu still in the frame's bar is not destroyed, as the frame would be left with a dead
      // handle. Clearing the fields below keeps the destructor from freeing the menu again.
      if (!(frame && frame->m_hWnd && ::GetMenu(frame->m_hWnd) == m_hMenuShared)) ::DestroyMenu(m_hMenuShared);
    }
    m_hMenuShared = nullptr;
    m_bOwnMenu = FALSE;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A window of another class keeps its own procedure, which does the MDI child's defaults.
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  // The MDI child procedure is required for unhandled messages; it looks after maximising, the
  // system menu and the keys for changing windows.
  return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

// Tells a window that merely has an object attached from one whose messages go through the
// framework. The window procedure is the mark: AttachDocumentWindow leaves it unchanged.
BOOL CMDIChildWnd::IsAttachedOnly() const {
  return m_hWnd && ::IsWindow(m_hWnd) &&
         reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) != AfxWndProc;
}

BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  CMDIFrameWnd* frame = GetMDIFrame();
  if (frame && frame->m_hWndMDIClient) {
    // The client must do the destroying, so that it drops the window from its list and activates
    // another. The object may be deleted when this returns, so no member is used afterwards.
    MDIDestroy();
    return TRUE;
  }
  return CWnd::DestroyWindow();
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG*) {
  // The MDI frame translates the active child's accelerators (in its own pass).
  return FALSE;
}

BOOL CMDIChildWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // The child's own map only: the frame that asked goes on to itself and the application.
  return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CMDIChildWnd::ActivateFrame(int command) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (command == -1) command = SW_SHOW;
  ShowWindow(command);
  // Showing the window is not enough: the activation through the client also brings the child's
  // menu and title to the frame.
  if (frame) frame->MDIActivate(this);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  // The frame is two levels up, since the child's parent is the client and the client's parent is
  // the frame. Null comes back when the window there has no MDI frame object.
  HWND client = ::GetParent(m_hWnd);
  if (!client) return nullptr;
  CWnd* frame = FromHandlePermanent(::GetParent(client));
  return frame ? dynamic_cast<CMDIFrameWnd*>(frame) : nullptr;
}
void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIActivate(this);
}
void CMDIChildWnd::MDIDestroy() {
  HWND client = ::GetParent(m_hWnd);
  ::SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIMaximize() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIMaximize(this);
}
void CMDIChildWnd::MDIRestore() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIRestore(this);
}

// ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMiniFrameWnd, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMiniFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CMiniFrameWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                             CWnd* parent, UINT) {
  // The MFS_ bits are the framework's own and are taken out of the style given to the system. They
  // are stored before the window is created, because WindowProc reads them from the first messages
  // on.
  m_dwMiniStyle = style & (MFS_SYNCACTIVE | MFS_THICKFRAME);
  style &= ~static_cast<DWORD>(MFS_SYNCACTIVE | MFS_THICKFRAME | WS_CHILD);
  style |= WS_POPUP | WS_CAPTION;
  // MFS_THICKFRAME is turned into the real sizing border here, the one of the two bits that has a
  // window style to match.
  if (m_dwMiniStyle & MFS_THICKFRAME) style |= WS_THICKFRAME;
  // The owner is the parent's top-level window: a tool window stays a top-level window.
  HWND owner = parent && parent->m_hWnd ? ::GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
  m_strTitle = windowName;
  int width = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  int height = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  return CWnd::CreateEx(exStyle | WS_EX_TOOLWINDOW, className, windowName, style, rect.left, rect.top,
                        DefaultOrSize(width), DefaultOrSize(height), owner, nullptr, nullptr);
}

// Lets the owner and its synced mini frames look active or inactive as one group.
// CFrameWnd::WindowProc does the owner's half; this does the same when a mini frame gains or loses
// the activation.
LRESULT CMiniFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_ACTIVATE || !(m_dwMiniStyle & MFS_SYNCACTIVE) || !m_hWnd)
    return CFrameWnd::WindowProc(message, wParam, lParam);
  LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
  if (!m_hWnd) return result;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (!owner) return result;
  HWND other = reinterpret_cast<HWND>(lParam);
  // Looked up anew for each message, since mini frames come and go; the owner is added because its
  // caption has to follow too.
  std::vector<HWND> family = SyncedMiniFrames(owner);
  family.push_back(owner);
  if (LOWORD(wParam) == WA_INACTIVE) {
    if (other == owner || IsSyncedMiniFrame(other, owner)) {
      // The activation stays in the family: this caption stays active.
      ::SendMessageA(m_hWnd, WM_NCACTIVATE, TRUE, 0);
    } else {
      // The activation leaves the group, so the captions all go inactive, this one's included.
      ShowCaptions(family, FALSE, other);
    }
  } else {
    // The owner and its other synced mini frames show active with this one.
    ShowCaptions(family, TRUE, m_hWnd);
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Help commands.
void CFrameWnd::OnHelpFinder() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_FINDER);
}

void CFrameWnd::OnHelp() {
  // The active window of the frame may know the command's help; else the finder opens.
  HWND focus = ::GetFocus();
  // The search starts at the focus window if it lies in this frame, otherwise at the frame itself,
  // so another window's focus has no influence.
  HWND asked = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) ? focus : m_hWnd;
  // Goes up from parent to parent and stops at the first window that answers with a nonzero
  // result. The frame is the last one asked, so its own parents or owner are not reached.
  for (HWND w = asked; w; w = w == m_hWnd ? nullptr : ::GetParent(w))
    if (::SendMessageA(w, WM_COMMANDHELP, 0, 0)) return;
  OnHelpFinder();
}

// Runs a message loop of its own until a click or a key ends the mode. The capture brings the
// mouse messages to the frame, wherever in its windows the pointer is.
void CFrameWnd::OnContextHelp() {
  CWinApp* app = AfxGetApp();
  if (!app || !::IsWindow(m_hWnd)) return;
  HWND previousCapture = ::SetCapture(m_hWnd);
  HCURSOR previousCursor = ::SetCursor(::LoadCursorA(nullptr, IDC_HELP));
  HWND hit = nullptr;
  POINT at{0, 0};
  MSG msg;
  for (;;) {
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    const UINT m = msg.message;
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_NCLBUTTONDOWN) {
      // The halves are read as signed, since coordinates can be negative, as on a monitor to the
      // left of the main one: 0xFFF6 means -10, not 65526.
      at = POINT{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      // Client messages carry positions relative to their window, but non-client ones are in
      // screen coordinates already and must not be converted.
      if (m != WM_NCLBUTTONDOWN) ::ClientToScreen(msg.hwnd, &at);
      // Because of the capture the message names the frame as its window, so the window really
      // under the pointer is looked up. The click is not dispatched, so a button clicked for help
      // is not pressed.
      hit = ::WindowFromPoint(at);
      break;
    }
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_CANCELMODE) break;
    // Other input is swallowed while the mode lasts; everything else is handled as usual.
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  // The capture is released only if the frame still has it; another window may have taken it
  // during the loop.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (previousCapture && ::IsWindow(previousCapture)) ::SetCapture(previousCapture);
  ::SetCursor(previousCursor);
  // Only a click on the frame or one of its windows gives help.
  if (!hit || !(hit == m_hWnd || ::IsChild(m_hWnd, hit))) return;
  DWORD_PTR context = 0;
  // Asks the clicked window and then its parents up to the frame, and stops at the first context
  // found. Each gets the point in its own client coordinates.
  for (HWND w = hit; w && !context; w = w == m_hWnd ? nullptr : ::GetParent(w)) {
    POINT client = at;
    ::ScreenToClient(w, &client);
    context = static_cast<DWORD_PTR>(::SendMessageA(w, WM_HELPHITTEST, 0, MAKELPARAM(client.x, client.y)));
    const int id = w == m_hWnd ? 0 : ::GetDlgCtrlID(w);
    // A window that gives no answer but has a control id still yields a topic: id 5 becomes
    // HID_BASE_RESOURCE + 5. The frame itself counts as id 0 and adds none, so the finder opens
    // when nothing else matched.
    if (!context && id > 0) context = HID_BASE_RESOURCE + static_cast<DWORD_PTR>(id);
  }
  if (context)
    app->WinHelp(context, HELP_CONTEXT);
  else
    OnHelpFinder();
}
