// Dock areas: the four edges of the frame's client area and the floating area, in which the
// desk bar's toolbars are placed in rows or columns, the dock bar window class that shows the
// edge docks, and the docks of tab groups and hosted pages.
#include "deskbarint.h"
#include "coresvc/resload.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

using namespace coresvc::desk;

namespace coresvc::desk {

namespace {

// Keeps the toolbars of each dock in a linked list and works out window positions from the list
// order and the row marks on its nodes. An edge dock's Attach creates the window on first use,
// inserts a node near the given point, and calls Arrange, which moves the neighbours and reports
// where the new toolbar belongs. Release takes the node out again, and an emptied edge dock gives
// up its window. The window procedure finds its dock through a pointer in the window's extra bytes
// at offset 0, so code that drops a dock or a window must clear that slot first. Floating, tab and
// page docks share the list but override the placement.
LRESULT CALLBACK DockbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dock = reinterpret_cast<DockArea*>(GetWindowLongPtrA(window, 0));
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // The slot at offset 0 is still zero here, so the dock arrives through the creation
      // parameter. Messages sent before WM_CREATE, WM_NCCALCSIZE among them, see a null dock,
      // which is why the other cases test it.
      auto* given = static_cast<DockArea*>(create->lpCreateParams);
      return given ? given->WindowCreated(window) : 0;
    }
    case WM_DESTROY:
      ShowWindow(window, SW_HIDE);
      UpdateWindow(window);
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // The notification doesn't carry the new index, so it is read from the tab control.
      // Comparing hwndFrom with each group's page dock finds the right strip when one dock holds
      // several tab groups.
      if (dock && header && header->code == TCN_SELCHANGE)
        for (DockNode* n = dock->head; n; n = n->next)
          if (n->toolbar->IsTabGroup()) {
            auto* group = static_cast<TabGroupToolbar*>(n->toolbar);
            if (group->pageDock && group->pageDock->window == header->hwndFrom)
              group->pageDock->SelectTabPage(static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
          }
      return 0;
    }
    case WM_NCCALCSIZE:
      if (dock) return dock->NcCalcSize(window, wParam, lParam);
      break;
    case WM_NCPAINT:
      if (dock && dock->NcPaint(window)) return 0;
      break;
    case WM_NCLBUTTONDOWN:
      // For this message wParam is the hit-test code and lParam holds screen coordinates. The
      // SHORT casts keep the sign, since a monitor left of or above the primary one gives negative
      // values.
      if (dock && dock->NcLButtonDown(static_cast<LRESULT>(wParam), POINT{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)}))
        return 0;
      break;
    case WM_NCLBUTTONDBLCLK:
      if (dock && dock->head && (dock->head->toolbar->flags & TBF_FLOATING)) {
        Toolbar* t = dock->head->toolbar;
        t->ChangePlacement(t->flags & ~TBF_FLOATING, 0, POINT{0, 0});
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself, so they are masked off before the
      // comparison. Returning 0 keeps DefWindowProcA from turning the command into WM_CLOSE.
      if (dock && dock->head && (wParam & 0xFFF0) == SC_CLOSE) {
        ToolbarCloseStep(dock->head->toolbar);
        return 0;
      }
      break;
    case WM_COMMAND:
      // A zero high word means a menu choice or a control notification with code 0, such as a
      // button click. Other notification codes fall through to the default procedure.
      if (dock && wParam < 0x10000) {
        if (LOWORD(wParam) == DESKCMD_TOOLBARS)
          ShowToolbarProperties(dock->deskBar, -1);
        else
          SendMessageA(dock->deskBar->ownerWindow, WM_COMMAND, wParam, lParam);
        return 0;
      }
      break;
    case WM_RBUTTONUP:
      if (dock) {
        // WM_RBUTTONUP gives client coordinates, so the point is converted to screen coordinates
        // before it goes to the menu.
        POINT p = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
        ClientToScreen(window, &p);
        ToolbarContextMenu(dock->deskBar, -1, window, p);
      }
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool HasTracerToolbar(DockArea* dock) {
  for (DockNode* n = dock->head; n && n->toolbar; n = n->next)
    if (IsTracerToolbar(n->toolbar->id)) return true;
  return false;
}

// A null window yields an empty rectangle, so callers can go on calculating with zeros.
RECT ClientRectOf(HWND window) {
  RECT r = {};
  if (window) GetClientRect(window, &r);
  return r;
}

RECT WindowRectIn(HWND window, HWND in) {
  RECT r = {};
  if (!window) return r;
  GetWindowRect(window, &r);
  // Passing the rectangle as two points converts both corners from screen to client coordinates of
  // the given window in one call.
  MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

ATOM RegisterDockbarWindowClass(HINSTANCE module) { return RegisterBarClass(module, kDockbarClass, DockbarWndProc); }

HWND CreateDockbarWindow(DockArea* dock, HWND parent, int x, int y) {
  // A dock that already has toolbars, none of them a tracer toolbar, gets its window far outside
  // the visible area. An empty dock keeps the position it was given.
  if (dock->count > 0 && !HasTracerToolbar(dock)) x = y = -10000;
  return CreateWindowExA(0, kDockbarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, x, y, 0, 0, parent, nullptr,
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), dock);
}

// ---- the base ----

DockArea::~DockArea() {
  // Deletes the nodes and leaves the toolbars they point to alone. The next pointer is read before
  // its node goes.
  while (head) {
    DockNode* next = head->next;
    delete head;
    head = next;
  }
  // Some docks borrow a window: the floating dock uses the command window and a page dock its
  // parent toolbar's. The slot is therefore cleared only if it holds this very dock, so another
  // dock's pointer survives. IsWindow covers a window that was destroyed earlier.
  if (window && window != deskBar->commandWindow && IsWindow(window) &&
      GetWindowLongPtrA(window, 0) == reinterpret_cast<LONG_PTR>(this))
    SetWindowLongPtrA(window, 0, 0);
}

// A null predecessor puts the node at the head. Neighbours' row marks stay as they are and
// duplicates aren't checked, so both are the caller's business.
DockNode* DockArea::InsertNode(DockNode* after, Toolbar* toolbar, bool newRow) {
  auto* node = new DockNode{toolbar, 0, nullptr, newRow ? 1u : 0u};
  if (after) {
    node->next = after->next;
    after->next = node;
  } else {
    node->next = head;
    head = node;
  }
  ++count;
  return node;
}

DockNode* DockArea::RemoveNode(Toolbar* toolbar) {
  // The link is the address of the pointer that leads to the node, either head or a next field, so
  // removing the first node needs no special case. Nodes match by toolbar id, not by address.
  DockNode** link = &head;
  while (*link && (*link)->toolbar->id != toolbar->id) link = &(*link)->next;
  DockNode* node = *link;
  // Null comes back both when the toolbar isn't in the list and when the removed node was the last
  // one, so the result doesn't tell the two apart.
  if (!node) return nullptr;
  DockNode* next = node->next;
  // The successor inherits the row start. With rows A B and C, removing A must make B the start of
  // the first row, and C keeps its own mark.
  if (node->newRow && next) next->newRow = 1;
  *link = next;
  delete node;
  --count;
  return next;
}

DockNode* DockArea::Last() const {
  DockNode* n = head;
  while (n && n->next) n = n->next;
  return n;
}

RECT DockArea::NodeRect(DockNode* node) const {
  RECT r = {};
  Toolbar* t = node->toolbar;
  if (t->window && t->dockArea) r = WindowRectIn(t->window, t->dockArea->window);
  // A hidden toolbar collapses to a point at its top left corner, so it adds no thickness and
  // ArrangeLines gives it no place.
  if (t->flags & TBF_HIDDEN) r.right = r.left, r.bottom = r.top;
  return r;
}

// Adds up the thickest toolbar of each line. Heights 24 and 30 in the first row and 26 in the
// second give 30 + 26 + 4 = 60. If nothing has any thickness the result is 0, without the extra 4.
int DockArea::LinesThickness(bool columns) const {
  if (!window) return 0;
  int sum = 0, line = 0;
  for (DockNode* n = head; n; n = n->next) {
    RECT r = NodeRect(n);
    if (n->newRow) {
      sum += line;
      line = 0;
    }
    int thickness = columns ? r.right - r.left : r.bottom - r.top;
    if (thickness > line) line = thickness;
  }
  sum += line;
  return sum ? sum + 4 : 0;
}

// The toolbars in lines: rows for the top and bottom docks (a row runs along x and the rows
// follow one another down y), columns for the left and right ones (x and y exchanged).
void DockArea::ArrangeLines(bool columns, DockNode* placed, const RECT* placedRect, POINT* out) {
  // Here along is the offset within the current line, across the offset where that line starts,
  // line its greatest thickness so far and total the sum of the finished lines. Take A (100 x 24)
  // and B (50 x 30) in one row and C (80 x 26) in the next: A goes to (0, 0), B to (100, 0), C to
  // (0, 30), and the extent becomes 30 + 26 + 4 = 60.
  int along = 0, across = 0, line = 0, total = 0;
  for (DockNode* n = head; n; n = n->next) {
    // The toolbar being placed is measured by the rectangle passed in, because its window may not
    // exist yet or may still have its former size. Only the rectangle's width and height count.
    RECT r = n == placed && placedRect ? *placedRect : NodeRect(n);
    int length = columns ? r.bottom - r.top : r.right - r.left;
    int thickness = columns ? r.right - r.left : r.bottom - r.top;
    if (thickness == 0) continue;
    if (n->newRow) {
      total += line;
      along = 0;
      line = thickness;
    } else if (thickness > line) {
      line = thickness;
    }
    POINT at = columns ? POINT{across, along} : POINT{along, across};
    // The placed toolbar isn't moved here. Its position goes back through out, and the caller acts
    // on it.
    if (n == placed) {
      if (out) *out = at;
    } else if (n->toolbar->window) {
      SetWindowPos(n->toolbar->window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (n->next && n->next->newRow)
      across += line;
    else
      along += length;
  }
  if (window) {
    RECT wr;
    // Only the thickness of the dock window changes. Its length is read back from the current
    // rectangle and passed on unaltered.
    GetWindowRect(window, &wr);
    int extent = total + line + 4;
    SetWindowPos(window, nullptr, 0, 0, columns ? extent : wr.right - wr.left, columns ? wr.bottom - wr.top : extent,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  NotifyDeskBarLayout(deskBar);
}

void DockArea::ShowDocked(bool visible) {
  for (DockNode* n = head; n; n = n->next) n->toolbar->ShowBar(visible);
}

int DockArea::StatusBarHeight() const {
  return static_cast<int>(SendMessageA(deskBar->ownerWindow, WM_GETDESKINFO, DESKINFO_STATUSBAR, 0));
}

// On false the rectangle is left untouched, so a caller with an uninitialized RECT must test the
// result before reading it.
bool DockArea::EdgeArea(RECT* area) const {
  if (!deskBar || !deskBar->edgeAreaSet) return false;
  *area = deskBar->edgeArea;
  return true;
}

// Measures the window as it stands now, not the toolbars in it. A dock without a window counts as
// 0, so the side docks then start right at the edge of the area.
int DockArea::WindowThickness(bool columns) const {
  RECT r;
  if (!window || !GetWindowRect(window, &r)) return 0;
  return columns ? r.right - r.left : r.bottom - r.top;
}

void DockArea::Release(Toolbar* toolbar) {
  RemoveNode(toolbar);
  // The window isn't destroyed on the spot but handed to the frame by a posted message, so it
  // outlives this call. Clearing the slot makes messages that arrive until then find no dock, and
  // the null window makes the next Attach create a new one.
  if (count == 0 && window) {
    PostMessageA(deskBar->ownerWindow, WM_DESTROYLATER, reinterpret_cast<WPARAM>(window), 0);
    SetWindowLongPtrA(window, 0, 0);
    window = nullptr;
  }
  // Runs even if the list is now empty, so that remaining toolbars close the gap and the desk bar
  // hears of the new layout.
  Arrange(nullptr, nullptr, nullptr);
}

LRESULT DockArea::WindowCreated(HWND created) {
  // Runs inside CreateWindowExA, so the window field is set by the time CreateDockbarWindow
  // returns, and the Attach methods can ignore its result. Returning 0 lets the creation continue;
  // -1 would cancel it.
  SetWindowLongPtrA(created, 0, reinterpret_cast<LONG_PTR>(this));
  window = created;
  SetWindowPos(created, nullptr, -10000, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

SIZE DockArea::AvailableSize() {
  if (!deskBar) return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r = ClientRectOf(deskBar->commandWindow);
  return {r.right - r.left, r.bottom - r.top};
}

LRESULT DockArea::NcCalcSize(HWND w, WPARAM wParam, LPARAM lParam) {
  // Reserves the two pixel rows at the top that NcPaint draws. With a nonzero wParam, lParam
  // points to NCCALCSIZE_PARAMS, whose first rectangle is the proposed window; with zero the
  // rectangle is passed on unadjusted.
  if (wParam) reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0].top += 2;
  return DefWindowProcA(w, WM_NCCALCSIZE, wParam, lParam);
}

BOOL DockArea::NcPaint(HWND w) {
  HDC dc = GetWindowDC(w);
  if (!dc) return 1;
  RECT r;
  GetWindowRect(w, &r);
  // A window DC has its origin at the window's own corner, so the screen rectangle is shifted to
  // start at (0, 0).
  OffsetRect(&r, -r.left, -r.top);
  RECT line = {r.left, r.top, r.right, r.top + 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  OffsetRect(&line, 0, 1);
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  ReleaseDC(w, dc);
  return 1;
}

void DockArea::ShowToolbar(Toolbar* toolbar, bool visible) {
  toolbar->ShowBar(visible);
  // Hidden toolbars measure as empty, so showing or hiding one shifts its neighbours and can
  // change the thickness of the dock.
  Arrange(nullptr, nullptr, nullptr);
}

// ---- rows: the top and bottom docks ----

BOOL TopDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  if (!window) {
    // Zeroed because the result of EdgeArea is ignored here: without a set area the window is
    // created at (0, 0).
    RECT a = {};
    EdgeArea(&a);
    CreateDockbarWindow(this, deskBar->commandWindow, a.left, a.top);
  }
  return PlaceInRows(toolbar, point, width, height);
}

// The point comes in as screen coordinates and goes out as a position within the dock. A null
// point or (-1, -1) asks for a new row at the end.
BOOL TopDockArea::PlaceInRows(Toolbar* toolbar, POINT* point, int width, int height) {
  POINT p = point ? *point : POINT{-1, -1};
  DockNode* node = nullptr;
  POINT placedAt = {0, 0};
  // With nothing visible to measure against, the point is ignored and the toolbar gets a row of
  // its own, after the hidden toolbar if there is one.
  if (!head || (count == 1 && (head->toolbar->flags & TBF_HIDDEN))) {
    node = InsertNode(head, toolbar, true);
  } else {
    if (p.x == -1 && p.y == -1)
      p = {1000000, 1000000};
    else if (window)
      ScreenToClient(window, &p);
    DockNode* previous = nullptr;
    for (DockNode* n = head; n; previous = n, n = n->next) {
      RECT r = NodeRect(n);
      // Skips toolbars that end above or to the left of the point, so the first one left over
      // decides the place. The default point of 1000000 lies past them all and ends up in the
      // branch after the loop.
      if (r.bottom < p.y || r.right < p.x) continue;
      if (p.y < r.top) {
        // a new row before T
        node = InsertNode(previous, toolbar, true);
        if (previous == nullptr) {
          // at the head: T no longer starts the dock's first row on its own
        }
        placedAt = {r.left, r.top};
      } else if (!n->toolbar->IsTabGroup() && p.y - r.top <= 9) {
        // The first ten pixels of a toolbar's height mean the same row. For a toolbar from y 0 to
        // 28, a drop at y 9 joins its row, while y 10 opens a new one.
        if (p.x <= r.left) {
          bool mark = previous ? !previous->newRow : true;
          node = InsertNode(previous, toolbar, mark);
          if (previous) previous->newRow = 0;
          placedAt = {r.left, r.top};
        } else {
          node = InsertNode(n, toolbar, false);
          placedAt = {r.right, r.top};
        }
      } else if (n->toolbar->IsTabGroup()) {
        // Walks to the end of the group's row so that the new row follows the whole of it and
        // doesn't split it.
        DockNode* last = n;
        while (last->next && !last->next->newRow) last = last->next;
        RECT lr = NodeRect(last);
        node = InsertNode(last, toolbar, true);
        placedAt = {lr.left, lr.bottom};
      } else {
        // The new row begins right after this toolbar, so whatever stood to its right follows the
        // new one down. Dropping X on the lower part of A in row A B gives the rows A and X B.
        node = InsertNode(n, toolbar, true);
        placedAt = {r.left, r.bottom};
      }
      break;
    }
    if (!node) {
      DockNode* last = Last();
      RECT lr = NodeRect(last);
      node = InsertNode(last, toolbar, true);
      placedAt = {lr.left, lr.bottom};
    }
  }
  // Set before Arrange, since NodeRect needs the toolbar's dock to measure its window.
  toolbar->dockArea = this;
  RECT rect = {placedAt.x, placedAt.y, placedAt.x + width, placedAt.y + height};
  // The starting value survives only if Arrange leaves it alone, as it does for a toolbar of zero
  // thickness. Otherwise the position worked out from the list replaces it.
  POINT out = placedAt;
  Arrange(node, &rect, &out);
  if (point) *point = out;
  return 1;
}

void TopDockArea::Arrange(DockNode* placed, const RECT* placedRect, POINT* out) {
  ArrangeLines(false, placed, placedRect, out);
  // The side docks begin below the top dock, so a change in the number or height of rows must move
  // them as well.
  deskBar->leftDock->Reposition();
  deskBar->rightDock->Reposition();
}

void TopDockArea::Reposition() {
  if (!window) return;
  RECT a;
  if (EdgeArea(&a)) {
    SetWindowPos(window, nullptr, a.left, a.top, a.right - a.left, RowsHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  SetWindowPos(window, nullptr, 0, 0, AvailableSize().cx, RowsHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TopDockArea::FrameResized(int w, int h) {
  if (!window) return;
  RECT a;
  // Without a usable width, or with a fixed edge area, the size passed in is of no use and the
  // dock is placed from scratch. Otherwise the current height is kept and only the width follows
  // the frame.
  if (w <= 0 || EdgeArea(&a)) return Reposition();
  RECT r;
  GetWindowRect(window, &r);
  SetWindowPos(window, nullptr, 0, 0, w, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL BottomDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  if (!window) {
    RECT a;
    if (EdgeArea(&a)) {
      CreateDockbarWindow(this, deskBar->commandWindow, a.left, a.bottom - 32);
    } else {
      RECT c = ClientRectOf(deskBar->ownerWindow);
      // The 32 is a provisional height for the new window. A client bottom of 600 and a status bar
      // of 20 put it at y 548; Reposition later uses the real height of the rows.
      CreateDockbarWindow(this, deskBar->commandWindow, 0, c.bottom - StatusBarHeight() - 32);
    }
  }
  return PlaceInRows(toolbar, point, width, height);
}

void BottomDockArea::Reposition() {
  if (!window) return;
  int h = RowsHeight();
  RECT a;
  if (EdgeArea(&a)) {
    // Anchored at the bottom, so the dock grows upwards: with an area bottom of 700 and 60 of rows
    // it starts at y 640.
    SetWindowPos(window, nullptr, a.left, a.bottom - h, a.right - a.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT c = ClientRectOf(deskBar->commandWindow);
  SetWindowPos(window, nullptr, 0, c.bottom - h - StatusBarHeight(), AvailableSize().cx, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void BottomDockArea::FrameResized(int w, int h) {
  if (!window) return;
  RECT a;
  if (w <= 0 || EdgeArea(&a)) return Reposition();
  RECT r;
  GetWindowRect(window, &r);
  SetWindowPos(window, nullptr, 0, h - (r.bottom - r.top) - StatusBarHeight(), w, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT BottomDockArea::NcCalcSize(HWND w, WPARAM wParam, LPARAM lParam) {
  // Skips the base class's two pixel margin, so the client area reaches the top of the window.
  return DefWindowProcA(w, WM_NCCALCSIZE, wParam, lParam);
}

// ---- columns: the left and right docks ----

BOOL LeftDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  if (!window) {
    RECT a;
    if (EdgeArea(&a)) {
      CreateDockbarWindow(this, deskBar->commandWindow, a.left, a.top + deskBar->topDock->WindowThickness(false));
    } else {
      // Without a client window the rectangle is empty, and the dock starts at y 2.
      RECT client = WindowRectIn(deskBar->clientWindow, deskBar->commandWindow);
      CreateDockbarWindow(this, deskBar->commandWindow, 0, client.top + 2);
    }
  }
  return PlaceInColumns(toolbar, point, width, height);
}

BOOL RightDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  if (!window) {
    RECT a;
    if (EdgeArea(&a)) {
      CreateDockbarWindow(this, deskBar->commandWindow, a.right - 32, a.top + deskBar->topDock->WindowThickness(false));
    } else {
      RECT c = ClientRectOf(deskBar->commandWindow);
      RECT client = WindowRectIn(deskBar->clientWindow, deskBar->ownerWindow);
      CreateDockbarWindow(this, deskBar->commandWindow, c.right - 32, client.top + 2);
    }
  }
  return PlaceInColumns(toolbar, point, width, height);
}

// The same scheme as PlaceInRows with x and y exchanged, and with no special treatment of tab
// groups. The point follows the same convention on the way in and out.
BOOL LeftDockArea::PlaceInColumns(Toolbar* toolbar, POINT* point, int width, int height) {
  POINT p = point ? *point : POINT{-1, -1};
  DockNode* node = nullptr;
  POINT placedAt = {0, 0};
  if (!head) {
    node = InsertNode(nullptr, toolbar, true);
  } else {
    if (p.x == -1 && p.y == -1)
      p = {1000000, 1000000};
    else if (window)
      ScreenToClient(window, &p);
    DockNode* previous = nullptr;
    for (DockNode* n = head; n; previous = n, n = n->next) {
      RECT r = NodeRect(n);
      if (r.right < p.x || r.bottom < p.y) continue;
      // Distances of 1 to 9 pixels from the left edge join this toolbar's column, below it or
      // above it depending on y. From 10 on a new column opens to the right, and at the edge or
      // left of it a new column goes in before.
      if (p.x > r.left && p.x - r.left < 10) {
        if (p.y > r.top) {
          node = InsertNode(n, toolbar, false);
          placedAt = {r.left, r.bottom};
        } else {
          bool mark = previous ? !previous->newRow : true;
          node = InsertNode(previous, toolbar, mark);
          if (previous) previous->newRow = 0;
          placedAt = {r.left, r.top};
        }
      } else if (p.x - r.left >= 10) {
        node = InsertNode(n, toolbar, true);
        placedAt = {r.right, r.top};
      } else {
        node = InsertNode(previous, toolbar, true);
        placedAt = {r.left, r.top};
      }
      break;
    }
    if (!node) {
      DockNode* last = Last();
      RECT lr = NodeRect(last);
      node = InsertNode(last, toolbar, true);
      placedAt = {lr.right - 2, lr.top};
    }
  }
  toolbar->dockArea = this;
  RECT rect = {placedAt.x, placedAt.y, placedAt.x + width, placedAt.y + height};
  POINT out = placedAt;
  Arrange(node, &rect, &out);
  if (point) *point = out;
  return 1;
}

void LeftDockArea::Arrange(DockNode* placed, const RECT* placedRect, POINT* out) {
  ArrangeLines(true, placed, placedRect, out);
}

SIZE LeftDockArea::AvailableSize() {
  // Only the height means anything here; the width is reported as 0 once the dock has a window
  // with toolbars.
  if (window && count > 0) return {0, ClientRectOf(window).bottom};
  return DockArea::AvailableSize();
}

int LeftDockArea::EdgeHeight(int h) const {
  // When the frame itself holds the docks, the client window's present height is used and h is
  // ignored. Otherwise the status bar is taken off h, unless nothing would remain: h 15 with a
  // status bar of 20 stays 15.
  if (deskBar->commandWindow == deskBar->ownerWindow) {
    RECT r = {};
    if (deskBar->clientWindow) GetWindowRect(deskBar->clientWindow, &r);
    return r.bottom - r.top;
  }
  int edge = h - StatusBarHeight();
  return edge > 0 ? edge : h;
}

void LeftDockArea::Reposition() {
  if (!window) return;
  RECT a;
  if (EdgeArea(&a)) {
    // Between the top and bottom docks, along the area's left edge.
    int top = a.top + deskBar->topDock->WindowThickness(false);
    // An area from 0 to 600 with a top dock of 30 and a bottom dock of 50 gives top 30 and height
    // 520. If the two docks leave no room the result is negative, and the call below clamps it to
    // 0.
    int height = a.bottom - deskBar->bottomDock->WindowThickness(false) - top;
    SetWindowPos(window, nullptr, a.left, top, ColumnsWidth(), height > 0 ? height : 0, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT c = ClientRectOf(deskBar->commandWindow);
  SetWindowPos(window, nullptr, 0, deskBar->topDock->RowsHeight(), ColumnsWidth(), EdgeHeight(c.bottom),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void LeftDockArea::FrameResized(int w, int h) {
  if (!window) return;
  RECT a;
  if (h <= 0 || EdgeArea(&a)) return Reposition();
  RECT r;
  GetWindowRect(window, &r);
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, EdgeHeight(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RightDockArea::Reposition() {
  if (!window) return;
  // Needed before the position, because the dock hangs on the right edge: a wider dock has to
  // start further left.
  int width = ColumnsWidth();
  RECT a;
  if (EdgeArea(&a)) {
    int top = a.top + deskBar->topDock->WindowThickness(false);
    int height = a.bottom - deskBar->bottomDock->WindowThickness(false) - top;
    SetWindowPos(window, nullptr, a.right - width, top, width, height > 0 ? height : 0, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT c = ClientRectOf(deskBar->commandWindow);
  SetWindowPos(window, nullptr, c.right - width, deskBar->topDock->RowsHeight(), width, EdgeHeight(c.bottom),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void RightDockArea::FrameResized(int w, int h) {
  if (!window) return;
  RECT a;
  if (h <= 0 || EdgeArea(&a)) return Reposition();
  RECT r;
  GetWindowRect(window, &r);
  int top = deskBar->commandWindow == deskBar->ownerWindow
                ? WindowRectIn(deskBar->clientWindow, deskBar->commandWindow).top
                : 0;
  SetWindowPos(window, nullptr, w - (r.right - r.left), top, r.right - r.left, EdgeHeight(h),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- floating ----

BOOL FloatDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  // Order and row marks have no effect here, since floating toolbars aren't arranged in lines.
  InsertNode(head, toolbar, true);
  // Borrowed, not owned. The destructor and Release must leave the command window and its slot
  // alone.
  window = deskBar->commandWindow;
  toolbar->dockArea = this;
  // The point (-1, -1) asks for a default: 32 pixels above the client window's top left corner, in
  // screen coordinates. An origin of (100, 120) gives (100, 88).
  if (point && point->x == -1 && point->y == -1 && deskBar->clientWindow) {
    POINT origin = {0, 0};
    ClientToScreen(deskBar->clientWindow, &origin);
    *point = {origin.x, origin.y - 32};
  }
  return 1;
}

void FloatDockArea::Release(Toolbar* toolbar) { RemoveNode(toolbar); }

LRESULT FloatDockArea::NcCalcSize(HWND w, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(w, WM_NCCALCSIZE, wParam, lParam);
}

void FloatDockArea::ShowToolbar(Toolbar* toolbar, bool visible) { toolbar->ShowBar(visible); }

BOOL FloatFrameDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  InsertNode(head, toolbar, true);
  toolbar->dockArea = this;
  // Whatever was asked for, the toolbar is sent far off the screen at first. A null point is
  // accepted.
  if (point) *point = {-10000, -10000};
  return 1;
}

void FloatFrameDockArea::Release(Toolbar* toolbar) {
  RemoveNode(toolbar);
  if (window) {
    // Cleared before DestroyWindow, whose messages would otherwise reach a dock that is going
    // away. The window is destroyed here only while the toolbar is being rebuilt; in other cases
    // it stays, without a dock.
    SetWindowLongPtrA(window, 0, 0);
    if (toolbar->rebuilding) {
      HWND w = window;
      window = nullptr;
      DestroyWindow(w);
    }
  }
  // The dock holds one toolbar's frame and ends with it, so callers mustn't touch this object
  // after Release returns.
  delete this;
}

LRESULT FloatFrameDockArea::WindowCreated(HWND created) {
  LRESULT r = DockArea::WindowCreated(created);
  StripSystemMenu(created);
  return r;
}

BOOL FloatFrameDockArea::NcLButtonDown(LRESULT hit, POINT point) {
  // With no toolbar the result is 0, and the window procedure goes on to the default handling of
  // the click.
  return head ? TrackToolbarDrag(head->toolbar, window, point.x, point.y, hit) : 0;
}

void FloatFrameDockArea::Reposition() {
  if (!window || !head || !head->toolbar->window) return;
  RECT r;
  GetWindowRect(head->toolbar->window, &r);
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FloatFrameDockArea::ShowToolbar(Toolbar* toolbar, bool visible) {
  // Acts on the frame window instead of the toolbar, and only on a real change. SW_SHOWNOACTIVATE
  // leaves the focus where it is.
  if (window && (IsWindowVisible(window) != 0) != visible) ShowWindow(window, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// ---- tab groups and hosted pages ----

BOOL TabDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  Toolbar* group = FindToolbar(deskBar, toolbar->parentId);
  if (!group) return 0;
  if (!window) window = group->CreateBarWindow(savedX, savedY);
  // A tab group gets no window in this edition, so its pages have no tab strip to join.
  if (!window) return 0;
  TCITEMA item = {};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = toolbar->name;
  item.iImage = -1;
  // The tab carries the toolbar's address, and the other methods cast it back. The tab must
  // therefore be deleted before the toolbar is.
  item.lParam = reinterpret_cast<LPARAM>(toolbar);
  int count = static_cast<int>(SendMessageA(window, TCM_GETITEMCOUNT, 0, 0));
  // The tab goes in before the node, so a failed insertion leaves the list and the toolbar
  // unchanged. The local count is the number of tabs and hides the dock's own count of nodes.
  if (SendMessageA(window, TCM_INSERTITEMA, count, reinterpret_cast<LPARAM>(&item)) < 0) return 0;
  InsertNode(head, toolbar, true);
  toolbar->dockArea = this;
  return 1;
}

void TabDockArea::Release(Toolbar* toolbar) {
  if (window) {
    int tabs = static_cast<int>(SendMessageA(window, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < tabs; ++i) {
      TCITEMA item = {};
      item.mask = TCIF_PARAM;
      if (SendMessageA(window, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item)) &&
          item.lParam == reinterpret_cast<LPARAM>(toolbar)) {
        SendMessageA(window, TCM_DELETEITEM, i, 0);
        // Stops at the match, since deleting a tab shifts the indexes of those after it.
        break;
      }
    }
  }
  RemoveNode(toolbar);
}

BOOL TabDockArea::SelectTabPage(int index) {
  if (!window) return 0;
  TCITEMA item = {};
  item.mask = TCIF_PARAM;
  // Fails for an index without a tab, and then no page is shown or hidden.
  if (!SendMessageA(window, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item))) return 0;
  reinterpret_cast<Toolbar*>(item.lParam)->ShowBar(true);
  // The new page is shown before the old one is hidden, so there is no moment without a page.
  // Selecting the same index again mustn't hide it.
  if (selected >= 0 && selected != index) {
    TCITEMA old = {};
    old.mask = TCIF_PARAM;
    if (SendMessageA(window, TCM_GETITEMA, selected, reinterpret_cast<LPARAM>(&old)))
      reinterpret_cast<Toolbar*>(old.lParam)->ShowBar(false);
  }
  selected = index;
  return 1;
}

BOOL TabDockArea::SelectTabPageById(LONG toolbarId) {
  if (Toolbar* current = GetSelectedTabPage())
    if (current->id == toolbarId) return 1;
  if (!window) return 0;
  int tabs = static_cast<int>(SendMessageA(window, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < tabs; ++i) {
    TCITEMA item = {};
    item.mask = TCIF_PARAM;
    if (SendMessageA(window, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item)) &&
        reinterpret_cast<Toolbar*>(item.lParam)->id == toolbarId) {
      // TCM_SETCURSEL sends no TCN_SELCHANGE, so the pages have to be switched by the explicit
      // call that follows.
      SendMessageA(window, TCM_SETCURSEL, i, 0);
      return SelectTabPage(i);
    }
  }
  return 0;
}

Toolbar* TabDockArea::GetSelectedTabPage() {
  if (!window) return nullptr;
  // Asks the control, whose selection can already have moved on before SelectTabPage updates the
  // selected field.
  int current = static_cast<int>(SendMessageA(window, TCM_GETCURSEL, 0, 0));
  TCITEMA item = {};
  item.mask = TCIF_PARAM;
  if (current < 0 || !SendMessageA(window, TCM_GETITEMA, current, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<Toolbar*>(item.lParam);
}

BOOL PageDockArea::Attach(Toolbar* toolbar, POINT* point, int width, int height) {
  Toolbar* parent = FindToolbar(deskBar, parentId);
  if (!parent || !parent->window) return 0;
  // The page lives in its parent toolbar's window, which must already exist; this dock borrows it
  // and creates none.
  window = parent->window;
  InsertNode(head, toolbar, true);
  toolbar->dockArea = this;
  if (point) *point = {GroupStart(group), 0};
  return 1;
}

void PageDockArea::Release(Toolbar* toolbar) {
  RemoveNode(toolbar);
  if (Toolbar* parent = FindToolbar(deskBar, parentId)) {
    SIZE size;
    // Measured after the node is gone, so the parent takes a size without this page. The top and
    // bottom docks follow, as the parent's new size can change their rows.
    parent->GetSize(parent->position, parent->flags, &size, false);
    ApplyToolbarSize(parent, size);
  }
  deskBar->topDock->Reposition();
  deskBar->bottomDock->Reposition();
  NotifyDeskBarLayout(deskBar);
}

void PageDockArea::Reposition() {
  if (!window) return;
  // Passes the window's own client width back in, so the height is what follows the rows.
  SetWindowPos(window, nullptr, 0, 0, ClientRectOf(window).right, RowsHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace coresvc::desk
