// Registration of the common control classes, and the helpers every control shares.
#include <mutex>
#include "comctl_internal.h"

namespace vrcomctl {

LRESULT SendNotify(HWND from, UINT code, NMHDR* header) {
  header->hwndFrom = from;
  header->idFrom = static_cast<UINT_PTR>(GetWindowLongA(from, GWL_ID));
  header->code = code;
  HWND parent = vrctl::NotifyWindow(from);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT SendNotify(HWND from, UINT code) {
  NMHDR header{};
  return SendNotify(from, code, &header);
}

HFONT ControlFont(HFONT set) { return set ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int FontHeight(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(font));
  TEXTMETRICA metrics{};
  int height = GetTextMetricsA(dc, &metrics) ? metrics.tmHeight : 13;
  SelectObject(dc, old);
  DeleteDC(dc);
  return height > 0 ? height : 13;
}

int TextWidth(HFONT font, const char* text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(font));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

namespace {
HINSTANCE libraryInstance = nullptr;  // set by the library's entry
}  // namespace

void RegisterControlClass(const char* name, WNDPROC proc, UINT style, int backgroundColor) {
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  info.style = style | CS_GLOBALCLASS;
  info.lpfnWndProc = proc;
  info.cbWndExtra = sizeof(LONG_PTR);  // the state pointer
  info.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  info.hbrBackground = backgroundColor >= 0 ? reinterpret_cast<HBRUSH>(backgroundColor + 1) : nullptr;
  info.lpszClassName = name;
  info.hInstance = libraryInstance;
  RegisterClassExA(&info);
}

namespace {

struct ControlClass {
  const char* name;
  WNDPROC proc;
  UINT style;
};

constexpr ControlClass kClasses[] = {
    {PROGRESS_CLASSA, ProgressProc, CS_HREDRAW | CS_VREDRAW},
    {TRACKBAR_CLASSA, TrackbarProc, 0},
    {UPDOWN_CLASSA, UpDownProc, CS_HREDRAW | CS_VREDRAW},
    {STATUSCLASSNAMEA, StatusProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {WC_TABCONTROLA, TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {TOOLTIPS_CLASSA, ToolTipProc, CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW},
    {WC_TREEVIEWA, TreeViewProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {WC_LISTVIEWA, ListViewProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
};

void RegisterAll() {
  for (const ControlClass& cls : kClasses) RegisterControlClass(cls.name, cls.proc, cls.style, -1);
}

std::once_flag registered;

}  // namespace

// All classes are registered at once: the cost is small and every ICC_ group the
// system asks for is then present.
void EnsureRegistered() { std::call_once(registered, RegisterAll); }

namespace {

// As on Windows, the classes exist from the moment the library is loaded, and go with it
// when FreeLibrary unloads it (their procedures go with it).
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    libraryInstance = instance;
    EnsureRegistered();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    for (const ControlClass& cls : kClasses) UnregisterClassA(cls.name, libraryInstance);
  }
  return TRUE;
}

}  // namespace
}  // namespace vrcomctl

VR_DLL_ENTRY(vrcomctl::DllMain)

WINBASEAPI VOID WINAPI InitCommonControls(void) { vrcomctl::EnsureRegistered(); }

WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vrcomctl::EnsureRegistered();
  return TRUE;
}
