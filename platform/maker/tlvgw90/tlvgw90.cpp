// The task-help library's window manager: it keeps what the application gives it and shows
// the panel's pane in the carrier the application's site gives.
#include "maker/tlvgw90.h"

#include <cstdlib>
#include <cstring>

#include "win32/gditext.h"

namespace {

// The assistants the pane lists under its title.
const char* const kAssistants[] = {"Create a table", "Create a form", "Create a report", "Create a query",
                                   "Create mailing labels", "Import text"};

// Keeps no state of its own: the title is read back from the window's text at each paint and the
// list comes from the constant table. Messages other than erase and paint get the default
// handling.
LRESULT CALLBACK paneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the background as erased, because WM_PAINT fills the whole client area itself;
      // erasing first would only flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it and its EndPaint, WM_PAINT would
      // keep coming.
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
      // The height of a text row in pixels. With the client top at 0 the title band ends at 18 + 4
      // = 22, the first item starts at 28, the next at 46.
      const int line = 18;
      RECT band = {client.left, client.top, client.right, client.top + line + 4};
      FillRect(dc, &band, GetSysColorBrush(COLOR_ACTIVECAPTION));
      SetBkMode(dc, TRANSPARENT);
      char title[128] = {0};
      // A title longer than 127 characters is cut to fit the buffer with its terminator.
      GetWindowTextA(window, title, sizeof title);
      SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
      RECT text = {band.left + 4, band.top, band.right - 4, band.bottom};
      DrawTextA(dc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      int y = band.bottom + 6;
      for (const char* item : kAssistants) {
        RECT r = {client.left + 8, y, client.right - 4, y + line};
        DrawTextA(dc, item, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        y += line;
      }
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Registers the pane's class at the first showing. A class that already exists counts as success,
// and a failure is not remembered, so the next call tries again.
bool registerPane() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &paneProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = GUIDEWELL_PANE_CLASS;
  registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return registered;
}

}  // namespace

const BYTE IID_IGWAppObject[16] = {0x3a, 0x51, 0x7c, 0x12, 0x94, 0x2e, 0x4b, 0x0d,
                                   0x9e, 0x61, 0x47, 0xa2, 0x10, 0xc8, 0x5f, 0x03};

// Compares the id as 16 raw bytes, so iid must point at that many. A failed query leaves null in
// *object; a successful one adds a reference that the caller must release.
HRESULT IGWAppObject::QueryInterface(const void* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!iid || std::memcmp(iid, IID_IGWAppObject, sizeof IID_IGWAppObject) != 0) return E_NOINTERFACE;
  *object = this;
  AddRef();
  return S_OK;
}
ULONG IGWAppObject::AddRef() { return ++m_nRefs; }
ULONG IGWAppObject::Release() {
  if (m_nRefs == 0) return 0;
  // The count is copied first, because m_nRefs is gone once the object has deleted itself.
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}
HRESULT IGWAppObject::PlayBufferMacro(LPCSTR) { return E_FAIL; }
HRESULT IGWAppObject::AuthorActivate() { return S_OK; }
HRESULT IGWAppObject::ScreenUpdate() { return S_OK; }

WTolvoGWWindowManager::WTolvoGWWindowManager() = default;
WTolvoGWWindowManager::~WTolvoGWWindowManager() { OldUAExiting(); }

// Checks the record before touching anything, so a refused call leaves an earlier initialization
// in force. An accepted one first ends the earlier one, with its pane and its application
// reference.
BOOL WTolvoGWWindowManager::Initialize(const GW_MANAGER_INIT* init) {
  if (!init || !init->pDockingManager) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  OldUAExiting();
  m_init = *init;
  m_title = init->pszTitle ? init->pszTitle : "";
  m_language = init->pszLanguage ? init->pszLanguage : "";
  m_product = init->pszProduct ? init->pszProduct : "";
  // The copied record still points at the caller's texts; these lines turn it to the manager's own
  // copies, which stay when the caller's are gone.
  m_init.pszTitle = m_title;
  m_init.pszLanguage = m_language;
  m_init.pszProduct = m_product;
  if (m_init.pApp) m_init.pApp->AddRef();
  m_bInitialized = TRUE;
  return TRUE;
}

void WTolvoGWWindowManager::_SetCULayerObj(CUALayer* layer) { m_pLayer = layer; }

// The result is emptied first, so it is defined on failure too. The area is given by its edges and
// MoveWindow wants a size: (10, 20, 110, 70) becomes 100 by 50 at (10, 20).
HRESULT WTolvoGWWindowManager::OldUAResize(RECT area, RECT* result) {
  if (result) SetRectEmpty(result);
  if (!m_bInitialized) return E_FAIL;
  if (m_pane && IsWindow(m_pane)) {
    MoveWindow(m_pane, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    if (result) *result = area;
  }
  return S_OK;
}
// Serves the destructor, Initialize and the application alike, so it can be called repeatedly:
// each thing released is also cleared. The site and the layer stay set for a later Initialize.
void WTolvoGWWindowManager::OldUAExiting() {
  // A child window is destroyed with its parent, so the handle may already be dead when the
  // carrier went first.
  if (m_pane && IsWindow(m_pane)) DestroyWindow(m_pane);
  m_pane = nullptr;
  m_bVisible = FALSE;
  if (m_bInitialized && m_init.pApp) m_init.pApp->Release();
  m_init.pApp = nullptr;
  m_bInitialized = FALSE;
}
// Hiding does its work even without initialization, though it then answers E_FAIL. Showing sets
// the visible flag only at the end, so a failure on the way does not set it.
HRESULT WTolvoGWWindowManager::OldUAShowAssistant(int show) {
  if (!show) {
    if (m_pane && IsWindow(m_pane)) ShowWindow(m_pane, SW_HIDE);
    const BOOL was = m_bVisible;
    m_bVisible = FALSE;  // hidden before the carrier goes, so that its site lays out without it
    // Only a change from shown to hidden closes the carrier; hiding twice calls the site once.
    if (was && m_pSite) m_pSite->ClosePanelCarrier();
    return m_bInitialized ? S_OK : E_FAIL;
  }
  // Checked before the site is asked, so that no empty carrier opens for a pane that cannot be
  // shown.
  if (!m_bInitialized || !m_pSite || !registerPane()) return E_FAIL;
  HWND carrier = m_pSite->OpenPanelCarrier();
  if (!carrier) return E_FAIL;
  if (m_pane && !IsWindow(m_pane)) m_pane = nullptr;  // went with an earlier carrier
  RECT client;
  GetClientRect(carrier, &client);
  if (!m_pane) {
    // Made without WS_VISIBLE, so it appears only once it has been placed below.
    m_pane = CreateWindowExA(0, GUIDEWELL_PANE_CLASS, m_title, WS_CHILD | WS_CLIPSIBLINGS, client.left, client.top,
                             client.right - client.left, client.bottom - client.top, carrier, nullptr, nullptr, nullptr);
    if (!m_pane) return E_FAIL;
  } else if (GetParent(m_pane) != carrier) {
    // The site may answer with another carrier than last time; the living pane moves there instead
    // of being made anew.
    SetParent(m_pane, carrier);
  }
  MoveWindow(m_pane, client.left, client.top, client.right - client.left, client.bottom - client.top, FALSE);
  // Shows the pane without activating it, so the user's work in the document is not interrupted.
  ShowWindow(m_pane, SW_SHOWNA);
  InvalidateRect(m_pane, nullptr, TRUE);
  m_bVisible = TRUE;
  return S_OK;
}
// Answers the flag kept by OldUAShowAssistant and OldUAExiting, not the state of the window
// itself.
BOOL WTolvoGWWindowManager::IsOldUAVisible() { return m_bVisible; }
HRESULT WTolvoGWWindowManager::OldUAOpenAssistant(LPCSTR, long* id) {
  if (id) *id = 0;
  return E_FAIL;
}
HRESULT WTolvoGWWindowManager::OldUACloseAssistant(long) { return E_FAIL; }
// The block is zeroed. A size of 0 is raised to 1, so a null answer means that memory ran out. It
// must go back through OldUAFree.
void* WTolvoGWWindowManager::OldUAAlloc(ULONG size) { return std::calloc(1, size ? size : 1); }
void WTolvoGWWindowManager::OldUAFree(void* block) { std::free(block); }
HRESULT WTolvoGWWindowManager::OldUACreating(LPCSTR, LPSTR result) {
  // Leaves an empty text, so the caller's buffer needs room for at least one character.
  if (result) result[0] = '\0';
  return E_FAIL;
}
HRESULT WTolvoGWWindowManager::OldUAEditing(LPCSTR, LPCSTR) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUASelecting(DWORD_PTR, DWORD_PTR) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUASwitchAssistant(long) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUAContextHelp(long) { return E_FAIL; }
HRESULT WTolvoGWWindowManager::OldUAGetDocumentData(void** block, long* size) {
  // Both outputs are cleared despite the failure, so a caller finds no stale block or size.
  if (block) *block = nullptr;
  if (size) *size = 0;
  return E_FAIL;
}
void WTolvoGWWindowManager::DestroyTutorContextWnd(void*) {}
HWND WTolvoGWWindowManager::_GetTutorContextWnd() { return nullptr; }
