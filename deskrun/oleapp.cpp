// The desktop's application object of the OLE bridge.
#include "oleapp.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"
#include "desktop.h"
#include "workspace.h"
#include "win32/gdi.h"
#include "win32/menus.h"
#include "win32/string.h"
#include "win32/user.h"

namespace deskrun {

namespace {

constexpr UINT kMergeMenu = 14002, kTextFrameWindowMenu = 14022;
constexpr int kMergeTextLength = 31;
constexpr LONG kHimetricPerInch = 2540;

// The help request kinds of objects and the desktop's help context each opens at.
LPARAM helpContext(DWORD kind) {
  switch (kind) {
    case 0: return 285;
    case 3: return 47;
    case 4: return 73;
    case 5:
    case 7: return 15;
    case 6: return 74;
    default: return -1;
  }
}

bool sameTextIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The pop-up of a menu bar whose text is the desktop's window-menu text.
HMENU windowPopupOf(HMENU bar) {
  if (!bar) return nullptr;
  const char* name = GetRCString(nullptr, kTextFrameWindowMenu);
  if (!name) return nullptr;
  const std::string wanted = name;
  const int count = GetMenuItemCount(bar);
  for (int i = 0; i < count; i++) {
    char text[64] = "";
    GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (sameTextIgnoringCase(text, wanted.c_str())) return GetSubMenu(bar, i);
  }
  return nullptr;
}

std::string ansiStatusText(LPCOLESTR text) {
  if (!text) return std::string();
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}

const char16_t kEmptyTitle[] = u"";

}  // namespace

appVndl::appVndl(HWND desktop, IKClassMgr* manager) : m_desktop(desktop), m_manager(manager) {
  // The base name has its own 12 bytes: a longer name keeps its first eleven characters.
  char name[MAX_PATH] = "";
  ::GetAppName(desktop, name);
  std::strncpy(m_name, name, sizeof m_name - 1);
  m_name[sizeof m_name - 1] = 0;
  const int size = MultiByteToWideChar(CP_ACP, 0, m_name, -1, nullptr, 0);
  if (size > 0) {
    m_wideName.assign(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, m_name, -1, m_wideName.data(), size);
    m_wideName.resize(static_cast<size_t>(size - 1));
  }
  if (HDC screen = GetDC(nullptr)) {
    m_resolutionX = GetDeviceCaps(screen, LOGPIXELSX);
    m_resolutionY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  if (m_manager && SUCCEEDED(m_manager->CreateObject(kVnkService, this, &m_inner)) && m_inner) {
    void* service = nullptr;
    if (SUCCEEDED(m_inner->QueryInterface(IID_IKService, &service)) && service) {
      m_service = static_cast<IKService*>(service);
      // The aggregated answer counted this object; the service is held without a reference.
      m_service->Release();
      m_service->SetApplication(this);
    }
  }
}

appVndl::~appVndl() {
  // The service goes with its outer object when the shut-down did not let go of it first.
  ReleaseService();
  if (m_mergeMenu) DestroyMenu(m_mergeMenu);
}

HRESULT STDMETHODCALLTYPE appVndl::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IKApplication || iid == IID_IUnknown) {
    *out = static_cast<IKApplication*>(this);
    AddRef();
    return S_OK;
  }
  return m_inner ? m_inner->QueryInterface(iid, out) : E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE appVndl::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG STDMETHODCALLTYPE appVndl::Release() {
  const LONG n = --m_refs;
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

HWND STDMETHODCALLTYPE appVndl::GetWindow() { return m_desktop; }

HRESULT STDMETHODCALLTYPE appVndl::GetWindowRect(RECT* rect) {
  if (!rect) return E_POINTER;
  GetClientRect(m_desktop, rect);
  if (const DesktopRecord* d = RecordOf(m_desktop)) rect->bottom -= d->statusHeight;
  return S_OK;
}

LPCOLESTR STDMETHODCALLTYPE appVndl::GetWindowTitle() { return reinterpret_cast<LPCOLESTR>(kEmptyTitle); }

HRESULT STDMETHODCALLTYPE appVndl::AppendWindowTitle(LPCOLESTR) { return S_OK; }

HRESULT STDMETHODCALLTYPE appVndl::SetStatusText(LPCOLESTR text) {
  const std::string ansi = ansiStatusText(text);
  SendMessageA(m_desktop, WM_SETSTATUS2, 1, reinterpret_cast<LPARAM>(ansi.c_str()));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE appVndl::RequestBorderSpace(const RECT*) { return S_OK; }

HRESULT STDMETHODCALLTYPE appVndl::SetBorderSpace(const RECT* widths) {
  // Border space is a reservation of margins: without one there is nothing to lay out.
  if (!widths) return E_INVALIDARG;
  if (DesktopRecord* d = RecordOf(m_desktop)) SetInset(*d, widths);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE appVndl::InsertMenus(HMENU shared, LONG* widths) {
  if (!m_mergeMenu) m_mergeMenu = LoadMenuA(GetResourceInst(), MAKEINTRESOURCEA(kMergeMenu));
  SendMessageA(m_desktop, WM_INITMENU, reinterpret_cast<WPARAM>(m_mergeMenu), 0);
  const int count = m_mergeMenu ? GetMenuItemCount(m_mergeMenu) : 0;
  for (int i = 0; i < count && shared; i++) {
    char text[kMergeTextLength + 1] = "";
    GetMenuStringA(m_mergeMenu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    AppendMenuA(shared, MF_POPUP, reinterpret_cast<UINT_PTR>(GetSubMenu(m_mergeMenu, i)), text);
  }
  if (widths) {
    widths[0] = 1;  // File
    widths[2] = 0;  // Container
    widths[4] = 1;  // Window
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE appVndl::SetMenu(HMENU menu, HWND) {
  if (!menu) {
    restoreDesktopMenu();
    return S_OK;
  }
  HMENU previous = reinterpret_cast<HMENU>(SendMessageA(GetMDIClient(m_desktop), WM_MDISETMENU,
                                                        reinterpret_cast<WPARAM>(menu),
                                                        reinterpret_cast<LPARAM>(windowPopupOf(menu))));
  if (!m_savedMenu) m_savedMenu = previous;
  m_currentMenu = menu;
  DrawMenuBar(m_desktop);
  return S_OK;
}

void appVndl::restoreDesktopMenu() {
  if (!m_savedMenu) return;
  SendMessageA(GetMDIClient(m_desktop), WM_MDISETMENU, reinterpret_cast<WPARAM>(m_savedMenu),
               reinterpret_cast<LPARAM>(windowPopupOf(m_savedMenu)));
  DrawMenuBar(m_desktop);
  m_savedMenu = nullptr;
  m_currentMenu = nullptr;
}

HRESULT STDMETHODCALLTYPE appVndl::RestoreUI() {
  restoreDesktopMenu();
  if (DesktopRecord* d = RecordOf(m_desktop)) SetInset(*d, nullptr);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE appVndl::Accelerator(const MSG* message) {
  if (!message) return E_FAIL;
  MSG copy = *message;
  return TranslateMDISysAccel(GetMDIClient(m_desktop), &copy) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE appVndl::GetAccelerators(HACCEL* table) {
  if (table) *table = nullptr;
  return E_FAIL;
}

LPCOLESTR STDMETHODCALLTYPE appVndl::GetAppName() { return reinterpret_cast<LPCOLESTR>(m_wideName.c_str()); }

HRESULT STDMETHODCALLTYPE appVndl::AllowInPlace() { return S_OK; }
LONG STDMETHODCALLTYPE appVndl::Reserved17() { return 0; }
LONG STDMETHODCALLTYPE appVndl::Reserved18() { return 0; }
LONG STDMETHODCALLTYPE appVndl::Reserved19() { return 0; }
LONG STDMETHODCALLTYPE appVndl::Reserved20() { return 0; }

HRESULT STDMETHODCALLTYPE appVndl::Help(DWORD kind) {
  const LPARAM context = helpContext(kind);
  if (context >= 0) SendMessageA(m_desktop, WM_DOHELP, 0, context);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE appVndl::Reserved22() { return S_OK; }

LONG STDMETHODCALLTYPE appVndl::PreTranslate(const MSG* message) {
  return m_service && m_service->TranslateAccelerator(message) == S_OK ? 1 : 0;
}

HRESULT STDMETHODCALLTYPE appVndl::ModalState(LONG begins) {
  if (m_service) m_service->ModalState(begins);
  return S_OK;
}

LONG STDMETHODCALLTYPE appVndl::DeviceToHimetric(LONG a, LONG b) {
  // 32-bit arithmetic as the frame has always done it; a zero resolution or the one quotient
  // that does not fit answers 0 instead of trapping.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(kHimetricPerInch));
  if (b == 0 || (product == std::numeric_limits<std::int32_t>::min() && b == -1)) return 0;
  return product / b;
}

LONG STDMETHODCALLTYPE appVndl::HimetricToDevice(LONG a, LONG b) {
  const double units = std::trunc(static_cast<double>(a) * static_cast<double>(b) / kHimetricPerInch);
  // Beyond the 32-bit range the nearest end stands for it.
  if (units >= 2147483647.0) return std::numeric_limits<LONG>::max();
  if (units <= -2147483648.0) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(units);
}

void appVndl::ReleaseService() {
  if (!m_inner) return;
  m_service = nullptr;
  IUnknown* inner = m_inner;
  m_inner = nullptr;
  inner->Release();
}

void CreateOleApplication(APInfo* app, HWND desktop) {
  if (!app || !app->oleClassManager) return;
  app->oleApplication = new (std::nothrow) appVndl(desktop, static_cast<IKClassMgr*>(app->oleClassManager));
}

appVndl* OleApplicationOf(const APInfo* app) { return app ? static_cast<appVndl*>(app->oleApplication) : nullptr; }

void ReleaseOleApplication(APInfo* app) {
  if (!app) return;
  if (appVndl* object = OleApplicationOf(app)) {
    object->ReleaseService();
    app->oleApplication = nullptr;
    object->Release();
  }
  if (app->oleClassManager) static_cast<IUnknown*>(app->oleClassManager)->Release();
  app->oleClassManager = nullptr;
  if (app->oleBridge) static_cast<IUnknown*>(app->oleBridge)->Release();
  app->oleBridge = nullptr;
}

}  // namespace deskrun
