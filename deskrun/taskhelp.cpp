// The task-help panel around the maker's window manager: start, the UA functions, the
// experts the panel asks for, the panel's settings and its docking carrier.
#include "taskhelp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "deskproto/messages.h"
#include "deskrun/watcher.h"
#include "win32/registry.h"

namespace deskrun {

namespace {

constexpr char kLanguageKey[] = "Software\\Tolvo\\Stowage\\11";
constexpr int kDefaultDockWidth = 180;

TaskHelp* g_current = nullptr;
UAVisibilityCache g_visibility = {0, 0};

// The UA object of the process.
struct UAObject {
  DWORD word;
  RECT first;
  RECT second;
  IGWAppObject* app;
  CUALayer* layer;
  DWORD value;
};
UAObject* g_ua = nullptr;

struct ExpertKey {
  const char* name;
  const char* key;
};
const ExpertKey kExpertKeys[] = {
    {"_ExpertChart", "Graph"},      {"_ExpertDatabase", "Database"}, {"_ExpertForm", "Form"},
    {"_ExpertLauncher", "Launcher"}, {"_ExpertMailing", "Label"},     {"_ExpertMerge", "Merge"},
    {"_ExpertReport", "Report"},    {"_ExpertTable", "Table"},       {"_ExpertTextImport", "Import"},
    {"_ExpertCrosstab", "Crosstab"}, {"_ExpertDoc", "Doc"},           {"_ExpertUtils", "Utils"},
    {"_ExpertSearch", "Search"},    {"_ExpertDup", "Duplicate"},     {"_ExpertQuery", "Query"},
};
#define EXPERT_KEY_BASE "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document\\"
const char* const kExpertFullKeys[] = {
    EXPERT_KEY_BASE "Graph",    EXPERT_KEY_BASE "Database", EXPERT_KEY_BASE "Form",     EXPERT_KEY_BASE "Launcher",
    EXPERT_KEY_BASE "Label",    EXPERT_KEY_BASE "Merge",    EXPERT_KEY_BASE "Report",   EXPERT_KEY_BASE "Table",
    EXPERT_KEY_BASE "Import",   EXPERT_KEY_BASE "Crosstab", EXPERT_KEY_BASE "Doc",      EXPERT_KEY_BASE "Utils",
    EXPERT_KEY_BASE "Search",   EXPERT_KEY_BASE "Duplicate", EXPERT_KEY_BASE "Query",
};
static_assert(sizeof kExpertKeys / sizeof kExpertKeys[0] == sizeof kExpertFullKeys / sizeof kExpertFullKeys[0]);

WTolvoGWWindowManager* manager() { return g_current ? &g_current->Manager() : nullptr; }

int width(const RECT& r) { return r.right - r.left; }

RECT inParent(HWND window, HWND parent) {
  RECT r{0, 0, 0, 0};
  if (!window) return r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings.

int ReadPanelSetting(const char* name, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPanelSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0, got = size;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return 0;
  buffer[got < size ? got : size - 1] = '\0';
  return 1;
}

int WritePanelSetting(const char* name, const char* text) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kPanelSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 0;
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>(std::strlen(text)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

int ReadPanelPlacement(PanelPlacement& p) {
  char display[2] = {0};
  if (!ReadPanelSetting("GUADisplay", display, sizeof display)) return 1;
  if (strcasecmp(display, "1") == 0) {
    p.floating = 1;
    char pos[30] = {0};
    if (ReadPanelSetting("GUAFloatPos", pos, sizeof pos)) {
      RECT r{0, 0, 0, 0};
      if (std::sscanf(pos, "%d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) == 4) {
        p.rect = r;
        p.rectRead = true;
      }
    }
    return 1;
  }
  p.floating = 0;
  char flag[15] = {0};
  ReadPanelSetting("GUADockFlag", flag, sizeof flag);
  p.side = strcasecmp(flag, "DOCK_RIGHT") == 0 ? kDockSideRight : kDockSideLeft;
  char size[15] = {0};
  p.width = ReadPanelSetting("GUADockSize", size, sizeof size) && size[0] ? std::atoi(size) : kDefaultDockWidth;
  return 1;
}

const char* ExpertKeyFor(const char* name) {
  if (!name) return nullptr;
  for (size_t i = 0; i < sizeof kExpertKeys / sizeof kExpertKeys[0]; i++)
    if (std::strcmp(kExpertKeys[i].name, name) == 0) return kExpertFullKeys[i];
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The application object.

HRESULT CAppInterface::CreateObject(LPCSTR type, LPCSTR name, long) {
  if (m_desktop && GetWindowLongPtrA(m_desktop, GWLP_USERDATA)) {
    char text[512];
    std::snprintf(text, sizeof text, " ObjectType = %s  Object Name = %s ", type ? type : "", name ? name : "");
    MessageBoxA(m_desktop, text, "Create", MB_OK);
  }
  return S_OK;
}

HRESULT CAppInterface::SetProperty(LPCSTR object, LPCSTR property, LPCSTR value) {
  char text[768];
  std::snprintf(text, sizeof text, " ObjectName = %s PropertyName = %s PropertyValue = %s", object ? object : "",
                property ? property : "", value ? value : "");
  MessageBoxA(m_desktop, text, "SetProperty", MB_OK);
  return E_FAIL;
}

BOOL CUADockWindow::LayoutContent(int left, int top, int right, int bottom) {
  RECT answer{0, 0, 0, 0};
  UAPSetUASize(RECT{left, top, right, bottom}, &answer);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The panel of the frame.

TaskHelp::TaskHelp() = default;

TaskHelp::~TaskHelp() {
  Stop();
  m_manager.OldUAExiting();
  if (m_app) m_app->Release();
  delete m_layer;
  if (g_current == this) g_current = nullptr;
}

bool TaskHelp::Start(HWND frame, WTolvoDockingManager* docking) {
  m_frame = frame;
  if (!m_app) m_app = new CAppInterface(frame);
  if (!m_layer) m_layer = new CUALayer{0};
  GW_MANAGER_INIT init{};
  init.pDockingManager = docking;
  init.dwKind = 2;
  init.dwReserved1 = 0;
  init.pszTitle = "Guidewell";
  init.pApp = m_app;
  m_manager._SetCULayerObj(m_layer);
  char language[5] = "EN";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLanguageKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[5] = {0};
    DWORD type = 0, size = sizeof value;
    if (RegQueryValueExA(key, "PreferredLanguage", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      value[sizeof value - 1] = '\0';
      std::memcpy(language, value, sizeof language);
    }
    RegCloseKey(key);
  }
  init.pszLanguage = language;
  init.pszProduct = "Vandrel";
  if (!m_manager.Initialize(&init)) return false;
  m_manager.SetPanelSite(this);
  g_current = this;
  return true;
}

void TaskHelp::Stop() {
  if (m_dock) {
    KeepFloatingPlace();
    m_manager.OldUAShowAssistant(0);
    m_dock.reset();
  }
  m_manager.SetPanelSite(nullptr);
}

void TaskHelp::KeepFloatingPlace() {
  CMainDockWnd* w = m_dock ? m_dock->Current() : nullptr;
  if (!w || w->Kind() != kDockKindFloating || !w->Window() || !IsWindowVisible(w->Window())) return;
  RECT r;
  GetWindowRect(w->Window(), &r);
  char pos[64];
  std::snprintf(pos, sizeof pos, "%d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom));
  WritePanelSetting("GUADisplay", "1");
  WritePanelSetting("GUAFloatPos", pos);
}

void TaskHelp::Relayout() {
  if (!m_frame || !IsWindow(m_frame)) return;
  RECT c;
  GetClientRect(m_frame, &c);
  SendMessageA(m_frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
}

HWND TaskHelp::OpenPanelCarrier() {
  if (!m_frame) return nullptr;
  if (!m_dock) m_dock = std::make_unique<CUADockWindow>(m_frame, nullptr);
  CMainDockWnd* w = m_dock->Current();
  if (w && w->Window()) {
    ShowWindow(w->Window(), SW_SHOWNA);
    if (w->Kind() == kDockKindDocked) Relayout();
    return w->Window();
  }
  // Without saved settings the panel docks on the left at its usual width.
  PanelPlacement p;
  p.side = kDockSideLeft;
  p.width = kDefaultDockWidth;
  ReadPanelPlacement(p);
  if (p.floating) {
    RECT r = p.rect;
    if (!p.rectRead || width(r) < 20 || r.bottom - r.top < 20) {
      POINT origin{40, 40};
      ClientToScreen(m_frame, &origin);
      r = RECT{origin.x, origin.y, origin.x + 220, origin.y + 360};
    }
    if (!m_dock->Switch(r.left, r.top, r.right, r.bottom, kDockKindFloating, 0)) {
      MessageBoxA(nullptr, "failed to create float window", "", MB_OK);
      return nullptr;
    }
  } else {
    HWND client = reinterpret_cast<HWND>(SendMessageA(m_frame, WM_GETMDICLIENT, 0, 0));
    RECT c = inParent(client, m_frame);
    const int w = p.width > 0 ? p.width : kDefaultDockWidth;
    RECT r = p.side == kDockSideRight ? RECT{c.right - w, c.top, c.right, c.bottom} : RECT{c.left, c.top, c.left + w, c.bottom};
    if (!m_dock->Switch(r.left, r.top, r.right, r.bottom, kDockKindDocked, p.side)) {
      MessageBoxA(nullptr, "failed to create dock window", "", MB_OK);
      return nullptr;
    }
    ShowWindow(m_dock->Current()->Window(), SW_SHOWNA);
    Relayout();
  }
  return m_dock->Current() ? m_dock->Current()->Window() : nullptr;
}

void TaskHelp::ClosePanelCarrier() {
  CMainDockWnd* w = m_dock ? m_dock->Current() : nullptr;
  if (!w || !w->Window()) return;
  KeepFloatingPlace();
  ShowWindow(w->Window(), SW_HIDE);
  if (w->Kind() == kDockKindDocked) Relayout();
}

void TaskHelp::FrameLaidOut(HWND frame, HWND mdiClient) {
  CMainDockWnd* w = m_dock ? m_dock->Current() : nullptr;
  if (!w || !w->Window() || !mdiClient) return;
  if (!m_dock->Ready()) {
    // A switch is under way; the frame lays out again once it is done.
    if (!m_relayoutPosted) {
      RECT c;
      GetClientRect(frame, &c);
      PostMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
      m_relayoutPosted = true;
    }
    return;
  }
  m_relayoutPosted = false;
  // A strip that a switch made is not shown yet, but the panel is.
  if (w->Kind() != kDockKindDocked || (!IsWindowVisible(w->Window()) && !m_manager.IsOldUAVisible())) return;
  RECT area = inParent(mdiClient, frame);
  RECT client = area;
  RECT strip;
  GetWindowRect(w->Window(), &strip);
  const int stripWidth = width(strip);
  if (w->Side() == kDockSideRight) {
    client.right = area.right - stripWidth < area.left ? area.left : area.right - stripWidth;
  } else {
    client.left = area.left + stripWidth > area.right ? area.right : area.left + stripWidth;
  }
  MoveWindow(mdiClient, client.left, client.top, width(client), client.bottom - client.top, TRUE);
  SendMessageA(w->Window(), WM_DOCKLAYOUT, reinterpret_cast<WPARAM>(&area), reinterpret_cast<LPARAM>(&client));
}

void TaskHelp::Toggle() { UAPShowUA(m_manager.IsOldUAVisible() ? 0 : 1); }

void TaskHelp::InsetChanged(bool reserved) {
  if (reserved) {
    if (UAIsUAVisible()) UAPShowUA(0);
    return;
  }
  if (UAWasUAVisible()) UAPShowUA(1);
  // The next reservation asks the panel again, whether it was shown this time or not.
  UAMiniMgrRestart();
}

TaskHelp* CurrentTaskHelp() { return g_current; }
bool TaskHelpShown() { return g_current && g_current->Manager().IsOldUAVisible(); }
const UAVisibilityCache& UAVisibility() { return g_visibility; }

}  // namespace deskrun

// ---------------------------------------------------------------------------------------------
// The UA functions.

using deskrun::g_current;
using deskrun::g_ua;
using deskrun::g_visibility;
using deskrun::manager;

extern "C" {

BOOL UAPInitializeUA(DWORD value) {
  if (!g_ua) return 0;
  g_ua->value = value;
  if (g_current) {
    if (!g_ua->app) g_ua->app = g_current->App();
    if (!g_ua->layer) g_ua->layer = g_current->Layer();
  }
  return 1;
}

HRESULT UAPSetUASize(RECT rect, RECT* result) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUAResize(rect, result) : E_FAIL;
}

HRESULT UAPResizeUA(RECT rect, RECT* result) { return UAPSetUASize(rect, result); }

void UAPDestroyUA(void) {
  if (!g_ua) return;
  if (WTolvoGWWindowManager* m = manager()) m->OldUAExiting();
  g_ua->app = nullptr;
  g_ua->layer = nullptr;
  delete g_ua;
  g_ua = nullptr;
}

BOOL UAPCreateUAObject(void) {
  UAPDestroyUA();
  g_ua = new (std::nothrow) deskrun::UAObject{};
  return g_ua != nullptr;
}

HRESULT UAPShowUA(BOOL show) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUAShowAssistant(show ? 1 : 0) : E_FAIL;
}

BOOL UAIsUAVisible(void) {
  if (!g_visibility.asked) {
    WTolvoGWWindowManager* m = manager();
    g_visibility.visible = m && m->IsOldUAVisible() ? 1 : 0;
    g_visibility.asked = 1;
  }
  return static_cast<BOOL>(g_visibility.visible);
}

BOOL UAWasUAVisible(void) { return static_cast<BOOL>(g_visibility.visible); }

void UAMiniMgrRestart(void) { g_visibility.asked = 0; }

HRESULT UAPOpenAssistant(LPCSTR name, long* id) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUAOpenAssistant(name, id) : E_FAIL;
}
HRESULT UAPCloseAssistant(long id) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUACloseAssistant(id) : E_FAIL;
}
void* UAPAlloc(ULONG size) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUAAlloc(size) : nullptr;
}
void UAPFree(void* block) {
  if (WTolvoGWWindowManager* m = manager()) m->OldUAFree(block);
}
HRESULT UAPCreating(LPCSTR text, LPSTR result) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUACreating(text, result) : E_FAIL;
}
HRESULT UAPEditing(LPCSTR first, LPCSTR second) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUAEditing(first, second) : E_FAIL;
}
HRESULT UAPSelecting(DWORD_PTR first, DWORD_PTR second) {
  if (g_current && g_current->Frame())
    PostMessageA(g_current->Frame(), WM_TASKHELPSELECT, static_cast<WPARAM>(second), static_cast<LPARAM>(first));
  return E_FAIL;
}
HRESULT UAPSwitchAssistant(long id) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUASwitchAssistant(id) : E_FAIL;
}
HRESULT UAPContextHelp(long id) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUAContextHelp(id) : E_FAIL;
}
HRESULT UAPGetDocumentData(void** block, long* size) {
  WTolvoGWWindowManager* m = manager();
  return m ? m->OldUAGetDocumentData(block, size) : E_FAIL;
}
void UAPCloseGWWindow(void) {
  if (WTolvoGWWindowManager* m = manager()) m->DestroyTutorContextWnd(nullptr);
}
BOOL UAPVerifyGWWindow(void) {
  WTolvoGWWindowManager* m = manager();
  return m && m->_GetTutorContextWnd() ? 1 : 0;
}

}  // extern "C"
