// The MDI frame with the library's bars, and the docking manager.
#include <algorithm>

#include "tlvui_internal.h"

using namespace tlvui;

// Divides an MDI frame's client area among its bars: the layout peels strips off the client
// rectangle for the framework's bars, the status bar and the docked toolbars, and gives what is
// left to the MDI client window. The rows and dock areas it records are then read by painting, hit
// testing and the dock queries, so those answers are as fresh as the last layout. Toolbars come
// from the process-wide set and are filtered by the frame they belong to. The docking manager at
// the end remembers a frame and owns the data source of the document tabs.
IMPLEMENT_DYNCREATE(WTolvoMDIFrameWnd, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(WTolvoMDIFrameWnd, CMDIFrameWnd)
ON_MESSAGE(WM_CUSTOMIZENOTIFY, OnCustomizeNotify)
END_MESSAGE_MAP()

WTolvoMDIFrameWnd::WTolvoMDIFrameWnd() = default;
WTolvoMDIFrameWnd::~WTolvoMDIFrameWnd() = default;

CWnd* WTolvoMDIFrameWnd::GetMessageBar() {
  if (m_pStatusBar && m_pStatusBar->m_hWnd) return m_pStatusBar;
  return CMDIFrameWnd::GetMessageBar();
}

// Bits outside CBRS_ALIGN_ANY are dropped. Before the window exists the layout call returns at
// once, so the sides can be set early.
void WTolvoMDIFrameWnd::EnableDocking(DWORD sides) {
  m_dwDockSides = sides & CBRS_ALIGN_ANY;
  RecalcLayout();
}

// The side is used directly as an index into the six areas; anything else gives an empty
// rectangle.
RECT WTolvoMDIFrameWnd::GetDockArea(int side) const {
  return side >= 0 && side < 6 ? m_dockAreas[side] : RECT{0, 0, 0, 0};
}

// Answers 1 to every notification, which a sender can tell from the 0 that Notify returns when
// there is no frame window.
LRESULT WTolvoMDIFrameWnd::OnCustomizeNotify(WPARAM, LPARAM) { return 1; }

// The pointer leads into m_rows, which RecalcLayout clears and refills; do not keep it across a
// layout.
const WTolvoMDIFrameWnd::DockRow* WTolvoMDIFrameWnd::GetDockRow(int index) const {
  return index >= 0 && index < GetDockRowCount() ? &m_rows[static_cast<size_t>(index)] : nullptr;
}

// The point is in client coordinates, like the rows. PtInRect leaves out the right and bottom
// edges, so a point on the border of two adjoining rows belongs to just one of them.
const WTolvoMDIFrameWnd::DockRow* WTolvoMDIFrameWnd::DockRowFromPoint(POINT point) const {
  for (const DockRow& row : m_rows)
    if (::PtInRect(&row.rect, point)) return &row;
  return nullptr;
}

void WTolvoMDIFrameWnd::RecalcLayout(BOOL) {
  static thread_local bool busy = false;  // bars that change size while being placed
  // A nested call is dropped, not queued. The flag belongs to the thread, not to one frame, and
  // has to be reset at the end of the function.
  if (!m_hWnd || busy) return;
  busy = true;
  RECT c;
  GetClientRect(&c);
  for (RECT& area : m_dockAreas) area = RECT{0, 0, 0, 0};
  // The framework's own control bars first, at the outer edges.
  RepositionControlBars(c);
  if (m_pStatusBar && m_pStatusBar->m_hWnd && m_pStatusBar->IsBarVisible()) {
    int h = m_pStatusBar->GetBarHeight();
    // The rectangle is taken before c shrinks. With a client area of 800 by 600 and a bar 20 high
    // at the bottom, the bar gets 580 to 600 and c.bottom becomes 580.
    RECT r = m_pStatusBar->IsPositionedBottom() ? RECT{c.left, c.bottom - h, c.right, c.bottom}
                                                : RECT{c.left, c.top, c.right, c.top + h};
    if (m_pStatusBar->IsPositionedBottom())
      c.bottom -= h;
    else
      c.top += h;
    ::MoveWindow(m_pStatusBar->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    // A move that keeps the size sends no WM_SIZE, so the items are laid out explicitly.
    m_pStatusBar->LayoutItems();
  }
  // The docked toolbars of this frame, by row and then in creation order.
  std::vector<WTolvoToolBar*> bars;
  for (WTolvoToolBar* bar : Set().bars) {
    // Status bars are left out, both the frame's own, which is already placed, and any other,
    // recognised by its runtime class.
    if (bar->GetFrame() != this || bar == m_pStatusBar || bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) continue;
    if (!bar->m_hWnd || bar->IsFloating() || !bar->IsBarVisible()) continue;
    bars.push_back(bar);
  }
  std::stable_sort(bars.begin(), bars.end(),
                   [](const WTolvoToolBar* a, const WTolvoToolBar* b) { return a->GetRow() < b->GetRow(); });
  m_rows.clear();
  RECT start = c;
  // The order of the sides decides the corners: top and bottom rows take the full width, and left
  // and right rows get the height that remains between them.
  for (int side : {TBD_TOP, TBD_BOTTOM, TBD_LEFT, TBD_RIGHT}) {
    RECT before = c;
    bool horizontal = side == TBD_TOP || side == TBD_BOTTOM;
    // Each pass either steps over a bar of another side or takes a whole row out of the list and
    // starts again at 0. A row holds at least one bar, so the list shrinks and the loop ends.
    for (size_t first = 0; first < bars.size();) {
      if (bars[first]->GetDockSide() != side) {
        ++first;
        continue;
      }
      // One row: the bars of this side with the same row number, by their offsets.
      std::vector<WTolvoToolBar*> row;
      for (size_t k = first; k < bars.size(); ++k)
        if (bars[k]->GetDockSide() == side && bars[k]->GetRow() == bars[first]->GetRow()) row.push_back(bars[k]);
      // Copied before the erase, which moves other bars into bars[first] while the predicate still
      // needs the number.
      int number = bars[first]->GetRow();
      bars.erase(std::remove_if(bars.begin(), bars.end(),
                                [&](WTolvoToolBar* b) { return b->GetDockSide() == side && b->GetRow() == number; }),
                 bars.end());
      std::stable_sort(row.begin(), row.end(), [](const WTolvoToolBar* a, const WTolvoToolBar* b) {
        return a->GetRowOffset() < b->GetRowOffset();
      });
      int thickness = 0;
      for (WTolvoToolBar* bar : row) {
        SIZE size = bar->CalcSize();
        thickness = std::max<int>(thickness, horizontal ? size.cy : size.cx);
      }
      RECT r{};
      switch (side) {
        case TBD_TOP:
          r = {c.left, c.top, c.right, c.top + thickness};
          c.top += thickness;
          break;
        case TBD_BOTTOM:
          r = {c.left, c.bottom - thickness, c.right, c.bottom};
          c.bottom -= thickness;
          break;
        case TBD_LEFT:
          r = {c.left, c.top, c.left + thickness, c.bottom};
          c.left += thickness;
          break;
        default:
          r = {c.right - thickness, c.top, c.right, c.bottom};
          c.right -= thickness;
          break;
      }
      m_rows.push_back(DockRow{side, number, r});
      // Along the row: each bar at its offset, pushed along past its neighbour; the last
      // one reaches the row's end.
      int from = horizontal ? r.left : r.top;
      int end = horizontal ? r.right : r.bottom;
      int pos = from;
      for (size_t k = 0; k < row.size(); ++k) {
        WTolvoToolBar* bar = row[k];
        SIZE size = bar->CalcSize();
        int length = horizontal ? size.cx : size.cy;
        int at = std::max(pos, from + bar->GetRowOffset());
        // Bars that would run past the row's end move back as far as their neighbours let.
        int room = end - at;
        int rest = 0;
        for (size_t m = k + 1; m < row.size(); ++m) {
          SIZE other = row[m]->CalcSize();
          rest += horizontal ? other.cx : other.cy;
        }
        // Example: a row from 0 to 500 with A (offset 0, length 200) and B (offset 400, length
        // 150). A stays at 0 and pos becomes 200. B would end at 550, so it moves back to max(200,
        // 350) = 350 and ends at 500.
        if (at + length + rest > end) at = std::max(pos, end - length - rest);
        room = end - at;
        // The last bar takes all the room left, the others at most their own length. With no room
        // a bar gets extent 0, never a negative one.
        int extent = k + 1 == row.size() ? std::max(room, 0) : std::min(length, std::max(room, 0));
        RECT b = horizontal ? RECT{at, r.top, at + extent, r.bottom} : RECT{r.left, at, r.right, at + extent};
        ::MoveWindow(bar->m_hWnd, b.left, b.top, b.right - b.left, b.bottom - b.top, TRUE);
        pos = at + extent;
      }
      first = 0;
    }
    // The area of a side is the strip between the rectangle before and after its rows; a side
    // without rows gets an empty strip.
    switch (side) {
      case TBD_TOP: m_dockAreas[side] = {before.left, before.top, before.right, c.top}; break;
      case TBD_BOTTOM: m_dockAreas[side] = {before.left, c.bottom, before.right, before.bottom}; break;
      case TBD_LEFT: m_dockAreas[side] = {before.left, before.top, c.left, before.bottom}; break;
      default: m_dockAreas[side] = {c.right, before.top, before.right, before.bottom}; break;
    }
  }
  (void)start;
  // Bars that need more than the client area would leave a negative size for the MDI client.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  if (m_hWndMDIClient) ::MoveWindow(m_hWndMDIClient, c.left, c.top, c.right - c.left, c.bottom - c.top, TRUE);
  for (const DockRow& row : m_rows) ::InvalidateRect(m_hWnd, &row.rect, FALSE);
  busy = false;
}

BOOL WTolvoMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  // Keys and button clicks hide the tips. WM_MOUSEMOVE lies below this range, so mere movement
  // does not.
  if ((msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
      (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MBUTTONDBLCLK))
    WTolvoToolBar::CancelToolTips();
  return CMDIFrameWnd::PreTranslateMessage(msg);
}

void WTolvoMDIFrameWnd::UpdateControlBars(BOOL disableIfNoHandler) {
  CMDIFrameWnd::UpdateControlBars(disableIfNoHandler);
  // Works on a copy, because updating items can run code that creates or deletes toolbars; each
  // pointer is looked up in the live list before it is used.
  std::vector<WTolvoToolBar*> bars = Set().bars;
  for (WTolvoToolBar* bar : bars) {
    if (std::find(Set().bars.begin(), Set().bars.end(), bar) == Set().bars.end()) continue;
    if (bar->GetFrame() == this && bar->m_hWnd) bar->UpdateItems(TRUE);
  }
}

LRESULT WTolvoMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && !FindEntry(WM_PAINT, 0, 0)) {
    // The parts of the docking rows that no bar covers show the bars' face.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // Taking the bars' rectangles out of the clip region keeps the row fill below from painting
    // over them.
    for (WTolvoToolBar* bar : Set().bars) {
      if (bar->GetFrame() != this || !bar->m_hWnd || bar->IsFloating() || !::IsWindowVisible(bar->m_hWnd)) continue;
      RECT r;
      ::GetWindowRect(bar->m_hWnd, &r);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
      ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    for (const DockRow& row : m_rows) {
      RECT r = row.rect;
      ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
      ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
  }
  // Done before the base class sees the message, since an MFC frame normally deletes itself while
  // handling WM_NCDESTROY. For the same reason the conditions after the base call test the message
  // before they read m_hWnd.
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
  if (message == WM_NCACTIVATE && m_hWnd) {
    // The floating bars' captions show the frame's activation.
    for (WTolvoToolBar* bar : Set().bars)
      if (bar->GetFrame() == this && bar->m_hFloat)
        ::SendMessageA(bar->m_hFloat, WM_NCACTIVATE, wParam, kCaptionFromFrame);
  }
  return result;
}

// ---------------------------------------------------------------------------------------
WTolvoDockingManager::WTolvoDockingManager() = default;
WTolvoDockingManager::~WTolvoDockingManager() { delete m_pSource; }

// A failed call leaves a frame set earlier in place.
BOOL WTolvoDockingManager::Initialize(CFrameWnd* frame) {
  if (!frame || !frame->m_hWnd) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  m_pFrame = frame;
  return TRUE;
}

BOOL WTolvoDockingManager::LoadDockingConfiguration(int) { return m_pFrame != nullptr; }

// Takes ownership: the source is deleted when another replaces it or when the manager goes.
// Passing the current one again must do nothing, or it would be deleted while still in use.
void WTolvoDockingManager::SetDocTabDataSource(WDocTabCtrlDataSrc* source) {
  if (source == m_pSource) return;
  delete m_pSource;
  m_pSource = source;
}
