// The MDI frame with the library's bars, and the docking manager.
#include <algorithm>

#include "tlvui_internal.h"

using namespace tlvui;

// Divides a frame's client area among its status bar, its docked toolbars and the MDI client
// window, and holds the frame's docking manager. RecalcLayout starts with the whole client area,
// lets each visible bar cut its strip off and gives the MDI client what remains; it runs when
// docking is enabled and after each WM_SIZE. The frame finds its toolbars in the shared list
// Set().bars by the frame pointer each one carries, so WindowProc has to clear those pointers when
// the window is destroyed. The docking manager remembers its frame and owns its data source.
IMPLEMENT_DYNCREATE(WTolvoMDIFrameWnd, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(WTolvoMDIFrameWnd, CMDIFrameWnd)
  ON_MESSAGE(WM_CUSTOMIZENOTIFY, OnCustomizeNotify)
END_MESSAGE_MAP()

WTolvoMDIFrameWnd::WTolvoMDIFrameWnd() = default;
WTolvoMDIFrameWnd::~WTolvoMDIFrameWnd() = default;

void WTolvoMDIFrameWnd::EnableDocking(DWORD sides) {
  m_dwDockSides = sides & CBRS_ALIGN_ANY;
  RecalcLayout();
}

RECT WTolvoMDIFrameWnd::GetDockArea(int side) const {
  return side >= 0 && side < 6 ? m_dockAreas[side] : RECT{0, 0, 0, 0};
}

LRESULT WTolvoMDIFrameWnd::OnCustomizeNotify(WPARAM, LPARAM) { return 1; }

void WTolvoMDIFrameWnd::RecalcLayout(BOOL) {
  // Moving a bar can send messages that lead back here; the nested call returns at once and the
  // outer one finishes the placing. The flag is shared by all frames of the thread.
  static thread_local bool busy = false;  // bars that change size while being placed
  if (!m_hWnd || busy) return;
  busy = true;
  RECT c;
  GetClientRect(&c);
  for (RECT& area : m_dockAreas) area = RECT{0, 0, 0, 0};
  if (m_pStatusBar && m_pStatusBar->m_hWnd && m_pStatusBar->IsBarVisible()) {
    // The status bar is placed first, so it gets the full width and the toolbars share what is
    // left.
    int h = m_pStatusBar->GetBarHeight();
    RECT r = m_pStatusBar->IsPositionedBottom() ? RECT{c.left, c.bottom - h, c.right, c.bottom}
                                                 : RECT{c.left, c.top, c.right, c.top + h};
    if (m_pStatusBar->IsPositionedBottom())
      c.bottom -= h;
    else
      c.top += h;
    ::MoveWindow(m_pStatusBar->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    m_pStatusBar->LayoutItems();
  }
  // The docked toolbars of this frame, by row and then in creation order.
  std::vector<WTolvoToolBar*> bars;
  for (WTolvoToolBar* bar : Set().bars) {
    if (bar->GetFrame() != this || bar == m_pStatusBar || bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) continue;
    if (!bar->m_hWnd || bar->IsFloating() || !bar->IsBarVisible()) continue;
    bars.push_back(bar);
  }
  // A stable sort is needed to keep bars of the same row in the order of the list.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const WTolvoToolBar* a, const WTolvoToolBar* b) { return a->GetRow() < b->GetRow(); });
  RECT start = c;
  // The order decides the corners: top and bottom bars run the full width, side bars fit between
  // them. In an area of 800 by 600, a top bar 30 high and a left bar 50 wide put the left bar at
  // (0, 30) to (50, 600) and leave (50, 30) to (800, 600).
  for (int side : {TBD_TOP, TBD_BOTTOM, TBD_LEFT, TBD_RIGHT}) {
    RECT before = c;
    for (WTolvoToolBar* bar : bars) {
      if (bar->GetDockSide() != side) continue;
      SIZE size = bar->CalcSize();
      RECT r{};
      switch (side) {
        case TBD_TOP:
          r = {c.left, c.top, c.right, c.top + size.cy};
          c.top += size.cy;
          break;
        case TBD_BOTTOM:
          r = {c.left, c.bottom - size.cy, c.right, c.bottom};
          c.bottom -= size.cy;
          break;
        case TBD_LEFT:
          r = {c.left, c.top, c.left + size.cx, c.bottom};
          c.left += size.cx;
          break;
        default:
          r = {c.right - size.cx, c.top, c.right, c.bottom};
          c.right -= size.cx;
          break;
      }
      ::MoveWindow(bar->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    // The area of a side is the strip between the rectangle before and after its bars; a side
    // without bars gets one of zero thickness.
    switch (side) {
      case TBD_TOP: m_dockAreas[side] = {before.left, before.top, before.right, c.top}; break;
      case TBD_BOTTOM: m_dockAreas[side] = {before.left, c.bottom, before.right, before.bottom}; break;
      case TBD_LEFT: m_dockAreas[side] = {before.left, before.top, c.left, before.bottom}; break;
      default: m_dockAreas[side] = {c.right, before.top, before.right, before.bottom}; break;
    }
  }
  (void)start;
  // Bars can need more room than a small window has; the client window then gets size 0 rather
  // than a negative one.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  if (m_hWndMDIClient) ::MoveWindow(m_hWndMDIClient, c.left, c.top, c.right - c.left, c.bottom - c.top, TRUE);
  busy = false;
}

BOOL WTolvoMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  if ((msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
      (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MBUTTONDBLCLK))
    WTolvoToolBar::CancelToolTips();
  return CMDIFrameWnd::PreTranslateMessage(msg);
}

void WTolvoMDIFrameWnd::OnUpdateFrameMenu(HMENU alternate) {
  CMDIFrameWnd::OnUpdateFrameMenu(alternate);
  // Updating items can run handlers that add or remove bars, so the loop walks a copy and looks
  // each pointer up in the live list before using it.
  std::vector<WTolvoToolBar*> bars = Set().bars;
  for (WTolvoToolBar* bar : bars) {
    if (std::find(Set().bars.begin(), Set().bars.end(), bar) == Set().bars.end()) continue;
    if (bar->GetFrame() == this && bar->m_hWnd) bar->UpdateItems(TRUE);
  }
}

LRESULT WTolvoMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // This has to come before the base class handles the message, because an MFC frame deletes
  // itself at the end of WM_NCDESTROY. After that call m_hWnd is read only for WM_SIZE.
  if (message == WM_NCDESTROY) {
    // The bars outlive their windows; they forget the frame.
    for (WTolvoToolBar* bar : Set().bars) {
      if (bar->GetFrame() != this) continue;
      if (bar->m_hFloat) ::DestroyWindow(bar->m_hFloat);
      bar->m_hFloat = nullptr;
      bar->m_pFrame = nullptr;
    }
  }
  LRESULT result = CMDIFrameWnd::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE && m_hWnd) RecalcLayout();
  return result;
}

// ---------------------------------------------------------------------------------------
WTolvoDockingManager::WTolvoDockingManager() = default;
WTolvoDockingManager::~WTolvoDockingManager() { delete m_pSource; }

BOOL WTolvoDockingManager::Initialize(CFrameWnd* frame) {
  if (!frame || !frame->m_hWnd) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  m_pFrame = frame;
  return TRUE;
}

BOOL WTolvoDockingManager::LoadDockingConfiguration(int) { return m_pFrame != nullptr; }

void WTolvoDockingManager::SetDocTabDataSource(WDocTabCtrlDataSrc* source) {
  // Setting the current source again must not delete it. Any other source passes into the
  // manager's ownership and has to come from new; null just drops the old one.
  if (source == m_pSource) return;
  delete m_pSource;
  m_pSource = source;
}
