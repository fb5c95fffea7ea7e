// The panel's docking windows: the docked strip with its splitter, the floating tool window,
// the moving frame that snaps to the document area's edges, and the controller that switches
// the content between them.
#include "dockpanel.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "coresvc/resload.h"
#include "deskproto/messages.h"
#include "taskhelp.h"

namespace deskrun {

namespace {

constexpr char kDockClass[] = "DockWndClass4";
constexpr char kFloatClass[] = "FloatWindowClass";
constexpr int kSnapZone = 50;
constexpr int kSmallest = 20;
constexpr UINT kDragCursor = 28001;
constexpr UINT_PTR kEscapeTimer = 1;  // looks at the Escape key while a drag goes on
constexpr UINT kEscapeTicks = 50;
const BYTE kFrameRows[4] = {0x55, 0xAA, 0x55, 0xAA};
const BYTE kBarRows[4] = {0x77, 0xFF, 0xDD, 0xFF};

// Stop a layout arriving from inside a layout on the same thread.
bool g_placeGuard = true;
bool g_followGuard = true;

bool registerClass(HINSTANCE instance, const char* name, bool arrow) {
  WNDCLASSA existing{};
  if (GetClassInfoA(instance, name, &existing)) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &DockWindowProc;
  wc.hInstance = instance;
  wc.hCursor = arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

void showAt(HWND window, const RECT& r) {
  SetWindowPos(window, nullptr, r.left, r.top, width(r), height(r), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool inZone(POINT p, int edge, const RECT& area) {
  return p.x >= edge - kSnapZone && p.x <= edge + kSnapZone && p.y >= area.top - kSnapZone && p.y <= area.bottom;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The carrier window base.

CMainDockWnd::CMainDockWnd(HWND parent, HINSTANCE instance, CDock* owner)
    : m_parent(parent), m_instance(instance), m_owner(owner) {}

CMainDockWnd::~CMainDockWnd() {
  m_kind = 0;
  DeletePattern();
  if (m_hWnd) {
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    if (m_capture) ReleaseCapture();
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    if (m_parent && IsWindow(m_parent)) {
      RECT c;
      GetClientRect(m_parent, &c);
      SendMessageA(m_parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(c), height(c)));
    }
  }
}

BOOL CMainDockWnd::PlaceAt(int, int, int, int) { return 0; }
LRESULT CMainDockWnd::OnSize() { return 0; }

BOOL CMainDockWnd::LayoutContent() {
  if (!m_hWnd || !m_owner) return 0;
  RECT c;
  GetClientRect(m_hWnd, &c);
  return m_owner->NotifyLayout(c);
}

BOOL CMainDockWnd::RequestSwitch(const RECT& r, int kind, int side) {
  return m_owner ? m_owner->Switch(r.left, r.top, r.right, r.bottom, kind, side) : 0;
}

void CMainDockWnd::SetSide(int side) {
  m_side = side;
  if (side != kDockSideLeft && side != kDockSideRight) return;
  WritePanelSetting("GUADisplay", "0");
  WritePanelSetting("GUADockFlag", side == kDockSideLeft ? "DOCK_LEFT" : "DOCK_RIGHT");
  char size[16];
  std::snprintf(size, sizeof size, "%d", m_hWnd ? width(ScreenRect()) : 0);
  WritePanelSetting("GUADockSize", size);
}

HWND CMainDockWnd::DocumentClient() const {
  if (!m_parent) return nullptr;
  if (HWND client = reinterpret_cast<HWND>(SendMessageA(m_parent, WM_GETMDICLIENT, 0, 0))) return client;
  for (HWND child = GetWindow(m_parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[101] = {0};
    GetClassNameA(child, name, sizeof name);
    if (strcasecmp(name, "MDIClient") == 0) return child;
  }
  return nullptr;
}

RECT CMainDockWnd::ScreenRect() const {
  RECT r{0, 0, 0, 0};
  if (m_hWnd) GetWindowRect(m_hWnd, &r);
  return r;
}

RECT CMainDockWnd::ClientRectInParent(HWND window) const {
  RECT r{0, 0, 0, 0};
  if (!window) return r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, m_parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void CMainDockWnd::ShowDragCursor() {
  if (!m_dragCursor) {
    HINSTANCE resources = GetResourceInst();
    m_dragCursor = resources ? LoadCursorA(resources, MAKEINTRESOURCEA(kDragCursor)) : nullptr;
    if (!m_dragCursor) m_dragCursor = LoadCursorA(nullptr, IDC_SIZEALL);
  }
  HCURSOR old = SetCursor(m_dragCursor);
  if (!m_cursorShown) m_oldCursor = old;
  m_cursorShown = true;
}

void CMainDockWnd::RestoreCursor() {
  if (!m_cursorShown) return;
  SetCursor(m_oldCursor);
  m_cursorShown = false;
}

void CMainDockWnd::BeginTracking(int mode) {
  m_dragMode = mode;
  if (mode == 2) ShowDragCursor();
  SetCapture(m_hWnd);
  m_capture = true;
  // A press of Escape before the drag does not cancel it.
  GetAsyncKeyState(VK_ESCAPE);
  SetTimer(m_hWnd, kEscapeTimer, kEscapeTicks, nullptr);
}

bool CMainDockWnd::EscapePressed() const { return m_dragMode != 0 && (GetAsyncKeyState(VK_ESCAPE) & 0x8001) != 0; }

void CMainDockWnd::CancelTracking() {
  EndTracking();
  DeletePattern();
}

void CMainDockWnd::EndTracking() {
  if (m_hWnd) KillTimer(m_hWnd, kEscapeTimer);
  // The frame or bar drawn last goes first.
  if (m_moving) DrawFrame(m_drag);
  RestoreCursor();
  if (m_capture) ReleaseCapture();
  m_capture = false;
  m_dragMode = 0;
  m_moving = m_sizing = false;
  m_dockPending = false;
}

HBRUSH CMainDockWnd::PatternBrush(const BYTE rows[4]) {
  if (m_patternBrush) return m_patternBrush;
  WORD bits[8];
  for (int i = 0; i < 8; i++) bits[i] = rows[i % 4];
  m_patternBitmap = CreateBitmap(8, 8, 1, 1, bits);
  m_patternBrush = m_patternBitmap ? CreatePatternBrush(m_patternBitmap) : nullptr;
  return m_patternBrush;
}

void CMainDockWnd::DeletePattern() {
  if (m_patternBrush) DeleteObject(m_patternBrush);
  if (m_patternBitmap) DeleteObject(m_patternBitmap);
  m_patternBrush = nullptr;
  m_patternBitmap = nullptr;
}

void CMainDockWnd::DrawFrame(const RECT& r) {
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, PatternBrush(kFrameRows));
  const int cy = GetSystemMetrics(SM_CYFRAME), cx = GetSystemMetrics(SM_CXFRAME);
  const int w = width(r), h = height(r);
  PatBlt(dc, r.left, r.top, w, cy, PATINVERT);
  PatBlt(dc, r.left, r.top + cy, cx, h - 2 * cy, PATINVERT);
  PatBlt(dc, r.left, r.bottom - cy, w, cy, PATINVERT);
  PatBlt(dc, r.right - cx, r.top + cy, cx, h - 2 * cy, PATINVERT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

void CMainDockWnd::DrawBar(int x) {
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, PatternBrush(kBarRows));
  RECT area = ScreenRect();
  if (HWND client = DocumentClient()) GetWindowRect(client, &area);
  PatBlt(dc, x, area.top, GetSystemMetrics(SM_CXFRAME) + 2, height(area), PATINVERT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

void CMainDockWnd::TrackFrame(POINT p) {
  RECT window = ScreenRect();
  const int w = width(window), h = height(window);
  POINT at{p.x - m_grab.x, p.y - m_grab.y};
  RECT area{0, 0, 0, 0};
  if (HWND client = DocumentClient()) GetWindowRect(client, &area);
  if (m_kind == kDockKindDocked) {
    // The strip the panel takes counts as part of the area.
    if (m_side == kDockSideLeft) area.left -= w;
    if (m_side == kDockSideRight) area.right += w;
  }
  const bool ctrl = GetAsyncKeyState(VK_CONTROL) != 0;
  m_dockPending = false;
  if (!ctrl && inZone(at, area.left, area)) {
    m_drag = RECT{area.left, area.top, area.left + w, area.bottom};
    m_targetSide = kDockSideLeft;
    m_dockPending = true;
  } else if (!ctrl && inZone(POINT{at.x + w, at.y}, area.right, area)) {
    m_drag = RECT{area.right - w, area.top, area.right, area.bottom};
    m_targetSide = kDockSideRight;
    m_dockPending = true;
  } else {
    m_drag = RECT{at.x, at.y, at.x + w, at.y + h};
  }
  DrawFrame(m_drag);
}

void CMainDockWnd::OnMouseMove(POINT screen, bool leftDown) {
  if (!leftDown || m_dragMode != 2) return;
  if (EscapePressed()) {
    CancelTracking();
    return;
  }
  if (!m_moving) {
    RECT window = ScreenRect();
    m_grab = POINT{screen.x - window.left, screen.y - window.top};
    m_drag = window;
    m_moving = true;
  } else {
    DrawFrame(m_drag);  // erases the frame drawn last
  }
  TrackFrame(screen);
}

void CMainDockWnd::FinishMove() {
  const bool pending = m_dockPending;
  const int target = m_targetSide;
  EndTracking();
  DeletePattern();
  m_placed = m_drag;
  RECT drag = m_drag;
  if (pending && target != m_side) {
    SetSide(target);
    RequestSwitch(drag, kDockKindDocked, target);
  } else if (!pending) {
    RequestSwitch(drag, kDockKindFloating, target);
  }
}

void CMainDockWnd::OnLButtonUp(POINT) {
  if (EscapePressed()) {
    CancelTracking();
    return;
  }
  if (m_moving) {
    FinishMove();
    return;
  }
  EndTracking();
  DeletePattern();
}

// ---------------------------------------------------------------------------------------------
// The docked strip.

BOOL CDockWnd::CreatePanelWindow(int x, int y, int w, int h) {
  if (!registerClass(m_instance, kDockClass, true)) return 0;
  m_hWnd = CreateWindowExA(WS_EX_STATICEDGE | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW, kDockClass, "",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_THICKFRAME, x, y, w, h,
                           m_parent, nullptr, m_instance, nullptr);
  if (!m_hWnd) return 0;
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_kind = kDockKindDocked;
  return 1;
}

BOOL CDockWnd::SetDockedWidth(int w) {
  HWND client = DocumentClient();
  if (!client) return 0;
  RECT c = ClientRectInParent(client);
  if (w == 0) w = width(ScreenRect());
  RECT panel = c;
  if (m_side == kDockSideRight) {
    panel.left = c.right - w;
    c.right -= w;
    if (c.right < c.left) {
      c.right = c.left;
      panel.left = c.left;
    }
  } else {
    panel.right = c.left + w;
    c.left += w;
    if (c.left > c.right) {
      c.left = c.right;
      panel.right = c.right;
    }
  }
  MoveWindow(client, c.left, c.top, width(c), height(c), TRUE);
  showAt(m_hWnd, panel);
  m_placed = panel;
  return 1;
}

BOOL CDockWnd::PlaceAt(int left, int, int right, int) {
  if (!g_placeGuard) return 1;
  g_placeGuard = false;
  SetDockedWidth(right - left);
  g_placeGuard = true;
  return 1;
}

void CDockWnd::FollowClient(const RECT& client, const RECT& area) {
  if (!g_followGuard || !m_hWnd) return;
  g_followGuard = false;
  if (client.left == 0 && client.right == 0) {
    ShowWindow(m_hWnd, SW_HIDE);
    g_followGuard = true;
    return;
  }
  const int w = width(ScreenRect());
  RECT panel{0, client.top, 0, client.bottom};
  if (m_side == kDockSideLeft) {
    panel.left = area.left;
    panel.right = client.left;
    if (width(panel) > w) panel.right = panel.left + w;
  } else if (m_side == kDockSideRight) {
    if (client.left == client.right) {
      panel.left = client.right;
      panel.right = area.right;
    } else {
      panel.left = client.right;
      panel.right = client.right + w;
    }
  } else {
    panel = client;
  }
  showAt(m_hWnd, panel);
  LayoutContent();
  g_followGuard = true;
}

void CDockWnd::SwapDockedSide() {
  HWND client = DocumentClient();
  RECT c = ClientRectInParent(client);
  const int w = width(ScreenRect());
  RECT panel{0, c.top, 0, c.bottom};
  if (m_side == kDockSideLeft) {
    panel.left = c.left;
    panel.right = c.left + w;
    OffsetRect(&c, w, 0);
  } else {
    OffsetRect(&c, -w, 0);
    panel.left = c.right;
    panel.right = c.right + w;
  }
  if (client) MoveWindow(client, c.left, c.top, width(c), height(c), TRUE);
  showAt(m_hWnd, panel);
  LayoutContent();
}

BOOL CDockWnd::OnNcLButtonDown(int hit, POINT) {
  const int inner = m_side == kDockSideLeft ? HTRIGHT : HTLEFT;
  if (hit == inner)
    BeginTracking(1);
  else if (hit >= HTTOP && hit <= HTBORDER)
    BeginTracking(2);
  return 1;
}

void CDockWnd::OnMouseMove(POINT screen, bool leftDown) {
  if (m_dragMode != 1) {
    CMainDockWnd::OnMouseMove(screen, leftDown);
    return;
  }
  if (!leftDown) return;
  if (EscapePressed()) {
    CancelTracking();
    return;
  }
  RECT strip = ScreenRect();
  int x = screen.x;
  if (!m_sizing) {
    m_area = RECT{0, 0, 0, 0};
    if (HWND client = DocumentClient()) GetWindowRect(client, &m_area);
    m_sizing = true;
  } else {
    DrawBar(m_barX);  // erases the bar drawn last
  }
  if (m_side == kDockSideLeft) {
    if (x < strip.right) {
      if (x < strip.left + kSmallest) x = strip.left + kSmallest;
    } else if (x > m_area.right - kSmallest) {
      x = m_area.right - kSmallest;
    }
  } else {
    if (x > strip.left) {
      if (x > strip.right - kSmallest) x = strip.right - kSmallest;
    } else if (x < m_area.left + kSmallest) {
      x = m_area.left + kSmallest;
    }
  }
  m_barX = x;
  m_barTop = m_area.top;
  m_barHeight = height(m_area);
  m_barRight = x + GetSystemMetrics(SM_CXFRAME) + 2;
  DrawBar(m_barX);
}

void CDockWnd::FinishSizing() {
  DrawBar(m_barX);
  m_sizing = false;
  EndTracking();
  DeletePattern();
  RECT strip = ScreenRect();
  const int w = m_side == kDockSideLeft ? m_barX - strip.left : strip.right - m_barX;
  HWND client = DocumentClient();
  RECT c = ClientRectInParent(client);
  RECT panel = ClientRectInParent(m_hWnd);
  if (m_side == kDockSideLeft) {
    panel.right = panel.left + w;
    c.left = panel.right;
  } else {
    panel.left = panel.right - w;
    c.right = panel.left;
  }
  if (client) MoveWindow(client, c.left, c.top, width(c), height(c), TRUE);
  showAt(m_hWnd, panel);
  LayoutContent();
  m_placed = panel;
}

void CDockWnd::CancelTracking() {
  if (m_sizing) DrawBar(m_barX);  // erases the bar drawn last
  m_sizing = false;
  CMainDockWnd::CancelTracking();
}

void CDockWnd::OnLButtonUp(POINT client) {
  if (EscapePressed()) {
    CancelTracking();
    return;
  }
  // Under the capture the release of a sizing drag arrives here too.
  if (m_sizing) {
    FinishSizing();
    return;
  }
  CMainDockWnd::OnLButtonUp(client);
}

BOOL CDockWnd::OnNcLButtonUp(int, POINT) {
  if (EscapePressed())
    CancelTracking();
  else if (m_sizing)
    FinishSizing();
  else
    EndTracking();
  return 1;
}

BOOL CDockWnd::OnNcMouseMove(int hit, POINT) {
  const int inner = m_side == kDockSideLeft ? HTRIGHT : HTLEFT;
  const int outer = m_side == kDockSideLeft ? HTLEFT : HTRIGHT;
  if (hit == inner) {
    RestoreCursor();
    return 1;
  }
  if (hit >= HTTOP && hit <= HTBOTTOMRIGHT) {
    ShowDragCursor();
    return 1;
  }
  if (hit == outer || hit == HTBORDER) return 1;
  RestoreCursor();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The floating window.

BOOL CFloatWnd::CreatePanelWindow(int x, int y, int w, int h) {
  if (!registerClass(m_instance, kFloatClass, false)) return 0;
  m_hWnd = CreateWindowExA(WS_EX_TOOLWINDOW, kFloatClass, "Guidewell", WS_POPUP | WS_CAPTION | WS_THICKFRAME, x, y, w,
                           h, m_parent, nullptr, m_instance, nullptr);
  if (!m_hWnd) return 0;
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_kind = kDockKindFloating;
  return 1;
}

BOOL CFloatWnd::PlaceAt(int left, int top, int right, int bottom) {
  RECT r{left, top, right, bottom};
  showAt(m_hWnd, r);
  m_placed = r;
  return 1;
}

LRESULT CFloatWnd::OnSize() {
  LayoutContent();
  m_placed = ScreenRect();
  return 0;
}

BOOL CFloatWnd::OnNcLButtonDown(int hit, POINT) {
  if (hit != HTCAPTION) return 0;
  BeginTracking(2);
  return 1;
}

void CFloatWnd::OnNcLButtonDblClk(int hit, POINT) {
  if (hit != HTCAPTION) return;
  char flag[15] = {0};
  int side = kDockSideLeft;
  if (ReadPanelSetting("GUADockFlag", flag, sizeof flag) && strcasecmp(flag, "DOCK_RIGHT") == 0) side = kDockSideRight;
  RequestSwitch(ScreenRect(), kDockKindDocked, side);
}

BOOL CFloatWnd::OnNcLButtonUp(int hit, POINT screen) {
  (void)hit;
  if (EscapePressed()) {
    CancelTracking();
    return 1;
  }
  if (m_moving) {
    OnLButtonUp(screen);
    return 1;
  }
  EndTracking();
  return 0;
}

BOOL CFloatWnd::OnNcMouseMove(int hit, POINT) {
  if (hit == HTCAPTION) {
    ShowDragCursor();
    return 1;
  }
  RestoreCursor();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The window procedure of both classes.

LRESULT CALLBACK DockWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CMainDockWnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  const bool docked = self->Kind() == kDockKindDocked;
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDOWN:
      self->OnLButtonDown(at);
      return 0;
    case WM_LBUTTONUP:
      self->OnLButtonUp(at);
      return 0;
    case WM_MOUSEMOVE: {
      POINT cursor;
      GetCursorPos(&cursor);
      self->OnMouseMove(cursor, (wParam & MK_LBUTTON) != 0);
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      if (self->OnNcLButtonDown(static_cast<int>(wParam), at)) return 0;
      break;
    case WM_NCLBUTTONUP:
      if (self->OnNcLButtonUp(static_cast<int>(wParam), at)) return 0;
      break;
    case WM_NCMOUSEMOVE:
      if (self->OnNcMouseMove(static_cast<int>(wParam), at)) return 0;
      break;
    case WM_TIMER:
      if (wParam == kEscapeTimer) {
        if (self->EscapePressed()) self->CancelTracking();
        return 0;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = POINT{kSmallest, kSmallest};
      if (!docked && GetParent(window)) {
        RECT c;
        GetClientRect(GetWindow(window, GW_OWNER) ? GetWindow(window, GW_OWNER) : GetParent(window), &c);
        info->ptMaxTrackSize = POINT{c.right - c.left, c.bottom - c.top};
      }
      return 0;
    }
    case WM_PAINT:
      if (docked) self->OnPaint();
      break;
    case WM_NCPAINT:
      if (docked) self->OnNcPaint();
      break;
    case WM_ERASEBKGND:
      if (docked) return 1;
      break;
    case WM_SIZE:
      if (!docked && self->OnSize()) return 0;
      break;
    case WM_NCLBUTTONDBLCLK:
      if (!docked) self->OnNcLButtonDblClk(static_cast<int>(wParam), at);
      break;
    default:
      if (message == WM_DOCKLAYOUT && docked) {
        self->FollowClient(*reinterpret_cast<const RECT*>(lParam), *reinterpret_cast<const RECT*>(wParam));
        return 1;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// The controller.

CDock::CDock(HWND parent, HINSTANCE instance) : m_parent(parent), m_instance(instance) {}

CDock::~CDock() { delete m_current; }

void CDock::Replace(CMainDockWnd* next) {
  CMainDockWnd* old = m_current;
  m_current = next;
  delete old;
}

BOOL CDock::CreateDocked(int x, int y, int w, int h, int side) {
  auto* window = new CDockWnd(m_parent, m_instance, this);
  Replace(window);
  if (!window->CreatePanelWindow(x, y, w, h)) return 0;
  window->SetSide(side);
  return 1;
}

BOOL CDock::CreateFloating(int x, int y, int w, int h) {
  auto* window = new CFloatWnd(m_parent, m_instance, this);
  Replace(window);
  return window->CreatePanelWindow(x, y, w, h);
}

BOOL CDock::Switch(int left, int top, int right, int bottom, int kind, int side) {
  RECT r{left, top, right, bottom};
  if (kind == kDockKindDocked) {
    if (m_current && m_current->Kind() == kDockKindDocked) {
      auto* docked = static_cast<CDockWnd*>(m_current);
      docked->SetSide(side);
      docked->SwapDockedSide();
      return 1;
    }
    m_ready = false;
    auto* window = new CDockWnd(m_parent, m_instance, this);
    const BOOL made = window->CreatePanelWindow(left, top, right - left, bottom - top);
    HWND content = m_current && m_current->Window() ? GetWindow(m_current->Window(), GW_CHILD) : nullptr;
    if (made && content) SetParent(content, window->Window());
    Replace(window);
    window->SetSide(side);
    m_ready = true;
    if (!made) return 0;
    window->StorePlaced(r);
    return 1;
  }
  if (!m_current || m_current->Kind() != kDockKindFloating) {
    m_ready = false;
    auto* window = new CFloatWnd(m_parent, m_instance, this);
    const BOOL made = window->CreatePanelWindow(left, top, right - left, bottom - top);
    HWND content = m_current && m_current->Window() ? GetWindow(m_current->Window(), GW_CHILD) : nullptr;
    if (made && content) SetParent(content, window->Window());
    Replace(window);
    if (!made) return 0;
    m_ready = true;
  }
  PlaceFloating(r);
  return 1;
}

BOOL CDock::PlaceFloating(const RECT& r) {
  if (!m_current || !m_current->Window()) return 0;
  showAt(m_current->Window(), r);
  m_current->StorePlaced(r);
  RECT c;
  GetClientRect(m_current->Window(), &c);
  return NotifyLayout(c);
}

BOOL CDock::NotifyLayout(const RECT& c) {
  if (!m_ready) return 1;
  return LayoutContent(c.left, c.top, c.right, c.bottom);
}

BOOL CDock::SetPanelRect(int flag, const RECT& r) {
  if (flag && m_current) return m_current->PlaceAt(r.left, r.top, r.right, r.bottom);
  return 0;
}

}  // namespace deskrun
